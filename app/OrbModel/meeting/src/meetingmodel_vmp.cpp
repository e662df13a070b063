// MeetingModel: the video-mix layouts: the conference's composition, custom
// layouts, the views the conference orders, what the terminal sees, the
// composed members, the forced lists and the look-ups of the composed
// picture's stream.
//
// Locks: every change of the forced lists (forceBroadcastRtcStreamsArray_,
// forceBroadcastTmtIDArray_) and of vmpMemberArray_ happens under
// meetingMemberCondition_, since playback and the views read them under it;
// a forced list is rebuilt in one section, so a reader never sees it half
// made. Operations that take the lock themselves (the member and stream
// look-ups, rtcPlay, addPlayedRtcStreamInfoData,
// addAssistantStreameDataToForceArray) are called outside it; log lines and
// blocks come after it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "meetingtext.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtc/ctrl/confctrl.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"

namespace orb {

namespace vmp_local {

using meetingtext::formatText;

// The registration protocol under which custom layouts are followed (RTC).
constexpr int32_t kVmpProtocolRtc = 2;
// A layout holds at most this many items.
constexpr uint32_t kVmpItemsMax = 25;
// meetingDetailDataChangeBlock's kind for the composed picture's state.
constexpr int32_t kVmpDetailKind = 11;
// EmMtVmpMode
constexpr int32_t kVmpModeNone = 0;
// The one mode in which getCustomVMPResultNotify brings in the composed picture without a forced
// broadcast.
constexpr int32_t kVmpModeCtrl = 1;
constexpr int32_t kVmpModeAuto = 2;
// EmMtVmpStyle
constexpr int32_t kVmpStyleDynamic = 1;
// Sent by startCustomVMPWithIndex together with exactly one layout item.
constexpr int32_t kVmpStyleOne = 2;

// Item counts come from received messages and bound loops over atMtItem, so they are clamped
// before use: 3 stays 3, while 30 becomes 25.
uint32_t VmpItemCount(uint32_t n) { return std::min(n, kVmpItemsMax); }

// A null entry, or one without video data, counts as not composed, so the searches below can run
// over lists that hold such entries.
bool VmpIsComposedEntry(const RtcStreamDataPtr& e) {
  if (!e) return false;
  const RtcStreamVideoDataPtr v = e->videoData();
  return v && v->isConfVmp();
}

// Gives the position of the first composed entry, or -1 when there is none. It takes no lock, so
// the caller holds meetingMemberCondition_ for as long as it uses the index on the list.
int64_t VmpIndexOfComposed(const std::vector<RtcStreamDataPtr>& list) {
  const auto it = std::find_if(list.begin(), list.end(), VmpIsComposedEntry);
  return it == list.end() ? -1 : int64_t(it - list.begin());
}

// Removes one entry at most and keeps the order of the rest; a list without a composed picture is
// left as it is.
void VmpEraseFirstComposed(std::vector<RtcStreamDataPtr>& list) {
  const auto it = std::find_if(list.begin(), list.end(), VmpIsComposedEntry);
  if (it != list.end()) list.erase(it);
}

std::string VmpAddedLine(const char* head, const RtcStreamData& e) {
  // The local copy keeps the text alive while formatText reads its c_str().
  const OptText name = e.name();
  return formatText("%s terminalId = %u name = %s", head, unsigned(e.terminalId()),
                    name.has_value() ? name->c_str() : "(null)");
}

}  // namespace vmp_local

// ---- the conference's composition (2108)

void MeetingModel::getConfVMPResult(const Note& note) {
  // About 4 KB: kept on the heap for the delayed step.
  auto p = std::make_shared<const TMtVmpParam_Api>(payloadOf<TMtVmpParam_Api>(note, "TMtVmpParam_Api"));
  logLine(vmp_local::formatText("getConfVMPResult emStyle=%d, emVmpMode=%d, bIsBroadcast =%d", int(p->emVmpStyle),
                                int(p->emVmpMode), int(p->bBvmpBroadcast)));
  // The local shared_ptr keeps one detail object for the whole handler, even if the member pointer
  // is replaced meanwhile.
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  detail->setVmpParam(p->emVmpStyle);
  const bool composing = p->emVmpMode != vmp_local::kVmpModeNone;
  // Read before the setter below overwrites it; the comparison that follows needs the former
  // value.
  const bool old = detail->isMulitImage();
  detail->setIsMulitImage(composing && p->bBvmpBroadcast != 0);
  if (old != composing && detail->isVMPViewMember()) {
    meetingDetailDataChangeBlock_.raise(detail->meetingType(), vmp_local::kVmpDetailKind, composing);
  }
  // The lambda shares ownership of p, so the parameters outlive this handler and are not copied
  // again for the delayed call.
  if (detail->isPortMode()) runOnMainAfter(std::chrono::seconds(1), [this, p] { getVmpMembersFrom(*p); });
}

// ---- what the terminal sees (2078)

void MeetingModel::youAreSeeing_Ntf(const Note& note) {
  const auto s = payloadOf<TMTChanVidSrcList_Api>(note, "TMTChanVidSrcList_Api");
  logLine(vmp_local::formatText("youAreSeeing_Ntf byCount = %d", int(s.byChanVidSrcNum)));
  // An empty list says nothing about the picture, and entry 0 read below would hold no source.
  if (s.byChanVidSrcNum == 0) return;
  // Only the first source decides what the terminal is taken to see.
  const uint32_t t = s.atChanVidSrc[0].tMtId.dwTerId;
  logLine(vmp_local::formatText("youAreSeeing_Ntf dwTerId = %u", unsigned(t)));
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  // Terminal id 0 is the composed picture.
  detail->setIsMulitImage(t == 0);
  if (t == 0) detail->setIsViewMember(false);
  runOnMainAfter(std::chrono::seconds(1), [this, t] {
    // The detail object is fetched again, since it may have been replaced during the one-second
    // delay.
    const std::shared_ptr<MeetingDetailData> d = meetingDetailData_;
    if (t != 0 && d->isPortMode()) {
      std::lock_guard<std::mutex> guard(meetingMemberCondition_);
      vmpMemberArray_.clear();
    }
    // Raised after the guard's block has closed, so a handler that reads the member list can take
    // the lock.
    if (d->isVMPViewMember()) meetingDetailDataChangeBlock_.raise(d->meetingType(), vmp_local::kVmpDetailKind, t == 0);
  });
}

// ---- custom layout started or stopped (2105, 2106)

void MeetingModel::startCustomVMPResult_Ntf(const Note& note) {
  const int32_t r = payloadOf<int32_t>(note, "int");
  logLine(vmp_local::formatText("startCustomVMPResult_Ntf success = %d", int(r)));
  // Only the low byte carries the result: 1 gives true, while 0x100 would give false.
  const bool success = (r & 0xff) != 0;
  meetingDetailData_->setIsVMPViewMember(success);
  seeTerminalStateBlock_.raise(1, success);
}

void MeetingModel::stopCustomVMPResult_Ntf(const Note& note) {
  const int32_t r = payloadOf<int32_t>(note, "int");
  logLine(vmp_local::formatText("stopCustomVMPResult_Ntf success = %d", int(r)));
  // The chosen member is forgotten whatever the result says.
  setCustomVMPID(TMtId_Api{0, 0});
  // A failed stop (r is 0) leaves the terminal a viewer of the custom layout; with 1 it ceases to
  // be one.
  meetingDetailData_->setIsVMPViewMember(r == 0);
  // The first argument tells the two events apart: 0 for a stop here, 1 for a start above.
  seeTerminalStateBlock_.raise(0, (r & 0xff) != 0);
}

// ---- the view the conference orders (2129)

void MeetingModel::viewMtParamNotify(const Note& note) {
  bool view = payloadOf<int32_t>(note, "BOOL32") != 0;
  const auto w = payloadOf<TViewTerParam_Api>(note, "TViewTerParam_Api");
  logLine("viewMtParamNotify");
  logLine(vmp_local::formatText("viewMtParamNotify isView = %d ,dwTerId = %u ,isForce = %d", int(view),
                                unsigned(w.tMt.dwTerId), int(w.bIsForce)));
  // A forced view of terminal 0 ends the view.
  if (w.bIsForce != 0 && w.tMt.dwTerId == 0) view = false;
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  // Ending a view has two steps. The flags fall at once, but the streams stay for 500 ms; if
  // another view is ordered in that time it sets the force flag again, and vmpRecheckViewEnd then
  // leaves the screen alone.
  if (!view) {
    detail->setIsForceBroadcast(false);
    setCustomVMPID(TMtId_Api{0, 0});
    detail->setIsViewMt(false);
    const TMtId_Api viewed = w.tMt;
    runOnMainAfter(std::chrono::milliseconds(500), [this, viewed] { vmpRecheckViewEnd(viewed); });
    return;
  }
  setCustomVMPID(w.tMt);
  detail->setIsViewMt(true);
  detail->setIsForceBroadcast(true);
  const TMtId_Api me = myMeetingMemberId();
  // Own id and own stream are fetched before the guard below, because std::mutex must not be
  // locked twice by one thread.
  const RtcStreamDataPtr local = localRtcStreamData();
  std::string added;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    forceBroadcastRtcStreamsArray_.clear();
    forceBroadcastTmtIDArray_.clear();
    // Three cases: the own terminal is forced through its local stream, with its id recorded too;
    // another terminal that has a stream is forced by that stream alone; one without a stream
    // leaves just its id. If terminal 7 has no stream yet, the stream list ends up empty and the
    // id list holds 7.
    if (equalMtId(w.tMt, me)) {
      if (local) {
        forceBroadcastRtcStreamsArray_.push_back(local);
        forceBroadcastTmtIDArray_.push_back(me);
      }
    } else if (const RtcStreamDataPtr q = ordinaryEntryLocked(w.tMt.dwMcuId, w.tMt.dwTerId)) {
      // A dual stream is never forced as the viewed terminal.
      if (!q->isAssistant()) {
        forceBroadcastRtcStreamsArray_.push_back(q);
        // The text is built while the entry is protected, but logged only after the lock is
        // released.
        added = vmp_local::VmpAddedLine("viewMtParamNotify forceBroadcastRtcStreamsArray addObject", *q);
      }
    } else {
      // Resolved when the terminal's stream arrives.
      forceBroadcastTmtIDArray_.push_back(w.tMt);
    }
  }
  if (!added.empty()) logLine(added);
  // This has to follow the rebuild above, whose clear() would otherwise throw the dual stream out
  // again.
  if (isRtcPlayAssistantStream()) addAssistantStreameDataToForceArray();
  logLine("viewMtParamNotify isViewMt == YES rtcPlay:");
  // Playback is redone only once the forced lists are complete, since it reads them.
  rtcPlay(false);
  forceBroadcastBlock_.raise(true);
}

// The delayed half of ending a view. It goes on only if no forced broadcast has begun since and no
// other member's departure is being handled.
void MeetingModel::vmpRecheckViewEnd(const TMtId_Api& viewed) {
  // A member that has just left, other than the viewed one: its own
  // departure handles the screen.
  const TMtId_Api left = existmemberId();
  // Id 0 means that nobody has just left. With viewed terminal 7, a departed 9 stops here, while a
  // departed 7 or 0 goes on.
  if (left.dwTerId != 0 && !equalMtId(left, viewed)) return;
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  // A new view came meanwhile: it stays.
  if (detail->isForceBroadcast()) return;
  detail->setIsViewMt(false);
  // The composed picture must be out of both played lists before rtcPlay below works from them.
  removeConfVmpData();
  logLine("viewMtParamNotify isViewMt == NO rtcPlay:");
  rtcPlay(false);
  forceBroadcastBlock_.raise(true);
}

// ---- the conference's custom layout (2109)

void MeetingModel::getCustomVMPResultNotify(const Note& note) {
  const auto c =
      std::make_unique<const TMtCustomVmpParam_Api>(payloadOf<TMtCustomVmpParam_Api>(note, "TMtCustomVmpParam_Api"));
  logLine("getCustomVMPResultNotify");
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  const int32_t mode = c->emVmpMode;
  const bool force = c->bIsForce != 0;
  setMeetingVmpMode(mode);
  // Automatic composition counts as a layout only when forced: mode 2 without force gives true,
  // mode 2 with force gives false, mode 1 gives false either way, and mode 0 gives true.
  const bool modeNone = mode == vmp_local::kVmpModeNone || (mode == vmp_local::kVmpModeAuto && !force);
  detail->setIsVmpModeNone(modeNone);
  const bool publish = (c->bVmpPublish & 0xff) != 0;
  detail->setIsVmpPublish(publish);
  logLine(vmp_local::formatText("getCustomVMPResultNotify isVmpPublish = %d  emVmpMode = %d", int(publish), int(mode)));

  if (force) {
    logLine("开启强制广播");
    // The mode and publish flags above are kept for every protocol; the stream lists and playback
    // are changed only under RTC.
    if (OrbModel::getRegisterProtocol() != vmp_local::kVmpProtocolRtc) return;
    // Taken before the branches below set the flag, so that flag can tell the start of a forced
    // broadcast from a repeated notice.
    const bool wasForced = detail->isForceBroadcast();
    bool flag = false;
    bool play = false;
    // A published layout is shown as the one composed picture. The forced list is built only on
    // entering the forced state, and playback is redone only if the picture was found; a repeated
    // notice gives flag false and play false.
    if (!modeNone && publish) {
      flag = !wasForced;
      play = wasForced ? false : addVmpStreamDataToForceArray();
      detail->setIsForceBroadcast(true);
    } else if (mode != vmp_local::kVmpModeNone || detail->isViewMt()) {
      // An unpublished layout is shown as the separate streams of its items. They may differ from
      // notice to notice, so playback is redone even when already forced.
      flag = !wasForced;
      // While a single terminal is being viewed, its forced list stays; the sort would clear it
      // and put the layout's items there.
      if (!detail->isViewMt()) sortRTCStreamByCustomVMPResult(*c);
      detail->setIsForceBroadcast(true);
      play = true;
    } else {
      detail->setIsForceBroadcast(false);
    }
    // The list builders above start by clearing the forced list, so the dual stream is added after
    // them.
    if (isRtcPlayAssistantStream()) addAssistantStreameDataToForceArray();
    if (play) {
      logLine("getCustomVMPResultNotify tMtCustomVmpParam.bForce == YES rtcPlay:");
      rtcPlay(false);
    }
    // True only when this notice started the forced state; a repeated notice, or one that ends it,
    // passes false.
    forceBroadcastBlock_.raise(flag);
    return;
  }

  logLine("关闭强制广播");
  if (OrbModel::getRegisterProtocol() != vmp_local::kVmpProtocolRtc) return;
  // A view ordered through viewMtParamNotify outlives the layout: only the force flag falls, and
  // no stream list is touched.
  if (detail->isViewMt()) {
    detail->setIsForceBroadcast(false);
    return;
  }
  if (detail->isVmpModeNone() || !detail->isVmpPublish()) {
    removeConfVmpData();
    // Automatic mode gets no replay here; its block is raised once, just below.
    if (mode != vmp_local::kVmpModeAuto) {
      logLine("getCustomVMPResultNotify tMtCustomVmpParam.bForce == NO rtcPlay:");
      rtcPlay(false);
      forceBroadcastBlock_.raise(true);
    }
  }
  if (mode == vmp_local::kVmpModeAuto) {
    forceBroadcastBlock_.raise(true);
  } else if (mode == vmp_local::kVmpModeCtrl) {
    // The composed picture is brought in only when the layout is published and the audience mode
    // is off; otherwise this mode changes nothing here.
    if (detail->isVmpPublish() && !detail->isbEnableAudience()) {
      // This call goes first: it puts the composed picture near the front of the played streams,
      // and the next call takes the forced entry from that list.
      addVmpStreamDataToRtcStreamsArray();
      addVmpStreamDataToForceArray();
      // The picture can still be missing, for instance when vmpConfVideoData() gives null. Then no
      // forced broadcast starts, and if other streams are playing the layout is marked as none.
      if (getIndexByAllMemberListConfVmpData() == -1) {
        if (!playedRtcStreamsArray().empty()) detail->setIsVmpModeNone(true);
      } else {
        detail->setIsForceBroadcast(true);
        logLine("getCustomVMPResultNotify emVmpMode == emMt_VMP_MODE_CTRL_Api rtcPlay:");
        rtcPlay(false);
        forceBroadcastBlock_.raise(true);
      }
    }
    return;
  }
  // The forced view ends: back to the pages.
  if (detail->isForceBroadcast()) {
    // Dropped before the page is fetched and played, so both steps run outside the forced state.
    detail->setIsForceBroadcast(false);
    getPlayedRtcStreamsUIArrayByPage(int32_t(currentUIPage()));
    logLine("getCustomVMPResultNotify emVmpMode != emMt_VMP_MODE_CTRL_Api rtcPlay:");
    rtcPlay(false);
    forceBroadcastBlock_.raise(true);
  }
}

// ---- requests

void MeetingModel::getIsMulitImageComposing() {
  logLine("MeetingModel getIsMulitImageComposing");
  if (CConfCtrl* conf = confCtrl()) (void)conf->GetConfVMPParamCmd();
}

void MeetingModel::setMultiImageComposingState(bool on) {
  logLine(vmp_local::formatText("MeetingModel setMultiImageComposingState:%d", int(on)));
  CConfCtrl* conf = confCtrl();
  if (on) {
    // make_unique value-initialises the struct, so fields not set below do not carry stray memory.
    auto param = std::make_unique<TMtVmpParam_Api>();
    param->emVmpMode = vmp_local::kVmpModeAuto;
    param->emVmpStyle = vmp_local::kVmpStyleDynamic;
    param->bBvmpBroadcast = 1;
    param->bBaddMmbAlias = 1;
    // No items are listed: the automatic mode goes out without a choice of members.
    param->dwMtItemNum = 0;
    if (conf != nullptr) (void)conf->StartConfVMPCmd(param.get());
    return;
  }
  if (conf != nullptr) (void)conf->StopConfVMPCmd();
  // Ending the conference's composition also ends the custom layout this terminal follows, if it
  // follows one.
  if (meetingDetailData_->isVMPViewMember()) stopCustomVMP();
}

void MeetingModel::startCustomVMPWithIndex(int64_t index) {
  logLine(vmp_local::formatText("MeetingModel startCustomVMPWithIndex:%lld", static_cast<long long>(index)));
  // A shared pointer is copied out under the lock, so the row stays alive even if vmpMemberArray_
  // is cleared right after.
  MemberDetailDataPtr entry;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    // With three rows, 0 to 2 pick one; -1 and 3 leave entry null, and the call ends below without
    // a command.
    if (index >= 0 && uint64_t(index) < vmpMemberArray_.size()) entry = vmpMemberArray_[size_t(index)];
  }
  const MeetingMemberDataPtr member = entry ? entry->meetingMemberData() : nullptr;
  if (!member) {
    // Nothing to compose: the index names no member of the list.
    logLine("MeetingModel startCustomVMPWithIndex no such member");
    return;
  }
  const TMtId_Api id{member->mcuId(), member->terminalId()};
  auto param = std::make_unique<TMtCustomVmpParam_Api>();
  param->emVmpMode = vmp_local::kVmpModeCtrl;
  param->emVmpStyle = vmp_local::kVmpStyleOne;
  param->atMtItem[0].tMtId = id;
  param->dwMtItemNum = 1;
  // Neither forced nor published.
  param->bIsForce = 0;
  param->bVmpPublish = 0;
  // Recorded before the command goes out, so the id is in place when the result arrives.
  setCustomVMPID(id);
  if (CConfCtrl* conf = confCtrl()) (void)conf->StartCustomVMPCmd(param.get());
}

// Only sends the request; the stored id is reset in stopCustomVMPResult_Ntf when the answer comes.
void MeetingModel::stopCustomVMP() {
  logLine("MeetingModel stopCustomVMP");
  if (CConfCtrl* conf = confCtrl()) (void)conf->StopCustomVMPCmd();
}

// ---- look-ups and list operations

int64_t MeetingModel::getIndexByConfVmpData() const {
  // The lock ends with the call, so the index describes the list at that moment only; to use it on
  // the list, search again under the same lock, as addVmpStreamDataToForceArray does.
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  return vmp_local::VmpIndexOfComposed(playedRtcStreamsUIArray_);
}

int64_t MeetingModel::getIndexByAllMemberListConfVmpData() const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  return vmp_local::VmpIndexOfComposed(playedRtcStreamsArray_);
}

void MeetingModel::removeConfVmpData() {
  // Both lists lose the picture in one section, so no reader finds it in one and not in the other.
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  vmp_local::VmpEraseFirstComposed(playedRtcStreamsUIArray_);
  vmp_local::VmpEraseFirstComposed(playedRtcStreamsArray_);
}

bool MeetingModel::isExistVmpMemberInEnableAudience() const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  return std::any_of(meetingMemberArray_.begin(), meetingMemberArray_.end(),
                     [](const MeetingMemberDataPtr& m) { return m && m->isVmpMeetingMember(); });
}

// Gives the shared row itself, not a copy: a change made through the result shows in the composed
// members. Null means that no row has this id.
MemberDetailDataPtr MeetingModel::selectVmpMemberByMcuId(uint32_t mcuId, uint32_t terId) const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  for (const MemberDetailDataPtr& d : vmpMemberArray_) {
    const MeetingMemberDataPtr m = d ? d->meetingMemberData() : nullptr;
    if (m && m->hasId(mcuId, terId)) return d;
  }
  return nullptr;
}

// True means that a placeholder contact was put in the row and the caller should run
// vmpQueryContactsByE164; false means that the held contact or a directory user serves. Callers
// collect the answers and query once for all rows.
bool MeetingModel::vmpContactForMember(const MeetingMemberData& member, MemberDetailData& row) const {
  const OptText number = member.e164();
  // The row keeps the contact it has for the same number.
  if (const std::shared_ptr<ContactData> held = row.contactData()) {
    // The has_value() test matters because two absent numbers compare equal, which would keep a
    // contact for a member that has no number.
    if (number.has_value() && held->e164 == number) return false;
  }
  std::shared_ptr<ContactData> user =
      deps_.orgUserLookup && number.has_value() ? deps_.orgUserLookup->contactByE164(*number) : nullptr;
  row.setIsFriend(false);
  if (user) {
    row.setContactData(contactOfDirectoryUser(*user));
    return false;
  }
  // One object is shared by the row and the query queue, so an answer written into it appears in
  // the row without another look-up.
  auto contact = std::make_shared<ContactData>();
  contact->e164 = number;
  contact->sort = number;
  contact->name = member.name();
  // The platform is asked for the number; its answer fills this contact.
  if (deps_.contactQuery && number.has_value() && !number->empty()) deps_.contactQuery->queueContactByE164(contact);
  row.setContactData(std::move(contact));
  return true;
}

void MeetingModel::vmpQueryContactsByE164() {
  if (!deps_.contactQuery) {
    logLine("MeetingModel getVmpMembers queryContactsWeiboInfoByE164: no platform query");
    return;
  }
  // The callback holds life_ only weakly, so an answer that comes after the model has gone is
  // dropped before this is touched.
  deps_.contactQuery->queryQueuedByE164([this, life = std::weak_ptr<Life>(life_)] {
    const std::shared_ptr<Life> alive = life.lock();
    if (alive == nullptr) return;
    runOnMain([this] { queryContactsWeiboInfoByE164Finish(0); });
  });
}

void MeetingModel::getVmpMembersFrom(const TMtVmpParam_Api& param) {
  logLine(vmp_local::formatText("MeetingModel getVmpMembersFrom count = %u", unsigned(param.dwMtItemNum)));
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    // The old members go at once; until the new list is installed whole at the end, readers see an
    // empty list rather than a half-built one.
    vmpMemberArray_.clear();
  }
  const uint32_t count = vmp_local::VmpItemCount(param.dwMtItemNum);
  const TMtId_Api me = myMeetingMemberId();
  // Members of the member list in the reverse order of the layout, then
  // the others in layout order.
  std::vector<MemberDetailDataPtr> found;
  std::vector<MemberDetailDataPtr> others;
  bool needQuery = false;
  // Tells whether a row with the same number is already collected. A member without a number is
  // not treated as a duplicate, so several of them can stand side by side.
  const auto sameNumberListed = [&](const OptText& number) {
    if (!number.has_value()) return false;
    const auto same = [&](const MemberDetailDataPtr& d) {
      const std::shared_ptr<ContactData> c = d->contactData();
      return c && c->e164 == number;
    };
    return std::any_of(found.begin(), found.end(), same) || std::any_of(others.begin(), others.end(), same);
  };
  for (uint32_t i = 0; i < count; ++i) {
    const TMtId_Api id = param.atMtItem[i].tMtId;
    if (equalMtId(id, me)) {
      // The layout holds nobody but this terminal, so there are no composed members to show.
      if (param.dwMtItemNum == 1) vmpMemberUpdateBlock_.raise(false);
      continue;
    }
    auto row = std::make_shared<MemberDetailData>();
    if (const MeetingMemberDataPtr m = selectMeetingMemberByMcuId(id.dwMcuId, id.dwTerId)) {
      row->setMeetingMemberData(m);
      // The call stands left of ||, so it runs for every member found; the other way round, the
      // first true would skip the contacts of the rest.
      needQuery = vmpContactForMember(*m, *row) || needQuery;
      // Inserting at the front reverses the order. Layout A, B, X, C with X unknown gives C, B, A,
      // X once the others are appended.
      if (!sameNumberListed(m->e164())) found.insert(found.begin(), std::move(row));
    } else {
      // A terminal missing from the member list still gets a row carrying its two ids, with which
      // getVmpMembersContactInfo can look it up later.
      auto stranger = std::make_shared<MeetingMemberData>();
      stranger->setMcuId(id.dwMcuId);
      stranger->setTerminalId(id.dwTerId);
      row->setMeetingMemberData(std::move(stranger));
      others.push_back(std::move(row));
    }
  }
  found.insert(found.end(), others.begin(), others.end());
  // Taken now, since the move below leaves found in an unspecified state.
  const bool any = !found.empty();
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    vmpMemberArray_ = std::move(found);
  }
  // Sent after the list is installed, so the rows are in place when the answer arrives.
  if (needQuery) vmpQueryContactsByE164();
  if (any) vmpMemberUpdateBlock_.raise(true);
}

void MeetingModel::getVmpMembersContactInfo() {
  // Works on the vector that vmpMemberArray() returns, without holding the lock, because the
  // member look-up in the loop takes it.
  const std::vector<MemberDetailDataPtr> rows = vmpMemberArray();
  if (rows.empty()) return;
  bool needQuery = false;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const MemberDetailDataPtr& row = *it;
    if (!row) continue;
    const MeetingMemberDataPtr current = row->meetingMemberData();
    const MeetingMemberDataPtr m =
        current ? selectMeetingMemberByMcuId(current->mcuId(), current->terminalId()) : nullptr;
    row->setMeetingMemberData(m);
    if (m) needQuery = vmpContactForMember(*m, *row) || needQuery;
  }
  if (needQuery) vmpQueryContactsByE164();
}

// Rebuilds both forced lists in layout order. For the items self, 5 (has a stream) and 8 (has
// none), the streams become local, 5 and the ids become self, 8.
void MeetingModel::sortRTCStreamByCustomVMPResult(const TMtCustomVmpParam_Api& param) {
  logLine("sortRTCStreamByCustomVMPResult");
  const uint32_t count = vmp_local::VmpItemCount(param.dwMtItemNum);
  const TMtId_Api me = myMeetingMemberId();
  const RtcStreamDataPtr local = localRtcStreamData();
  // Log lines are gathered under the lock and written after it.
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    forceBroadcastRtcStreamsArray_.clear();
    forceBroadcastTmtIDArray_.clear();
    for (uint32_t i = 0; i < count; ++i) {
      const TMtId_Api id = param.atMtItem[i].tMtId;
      if (equalMtId(id, me)) {
        if (local) {
          forceBroadcastRtcStreamsArray_.push_back(local);
          forceBroadcastTmtIDArray_.push_back(id);
        }
      } else if (const RtcStreamDataPtr q = ordinaryEntryLocked(id.dwMcuId, id.dwTerId)) {
        if (!q->isAssistant()) {
          forceBroadcastRtcStreamsArray_.push_back(q);
          lines.push_back(
              vmp_local::VmpAddedLine("sortRTCStreamByCustomVMPResult orceBroadcastRtcStreamsArray addObject", *q));
        }
      } else {
        forceBroadcastTmtIDArray_.push_back(id);
      }
    }
  }
  for (const std::string& line : lines) logLine(line);
}

// Forces the composed picture alone, plus the dual stream if one plays. The result says whether
// the picture was found; the forced branch of getCustomVMPResultNotify replays only then.
bool MeetingModel::addVmpStreamDataToForceArray() {
  logLine("addVmpStreamDataToForceArray");
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  // The composed picture among the played streams first (that step does
  // not touch the forced lists), then the forced list made in one go.
  if (const RtcStreamVideoDataPtr vmp = vmpConfVideoData()) addPlayedRtcStreamInfoData(vmp);
  bool needSort = false;
  RtcStreamDataPtr composed;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    auto& forced = forceBroadcastRtcStreamsArray_;
    // Must be worked out before the clear() below, since it looks at the old list: exactly two
    // entries with the composed picture in front.
    needSort = detail->isVmpPublish() && !detail->isVmpModeNone() && isRtcPlayAssistantStream() && forced.size() == 2 &&
               vmp_local::VmpIsComposedEntry(forced.front());
    forceBroadcastTmtIDArray_.clear();
    forced.clear();
    const int64_t index = vmp_local::VmpIndexOfComposed(playedRtcStreamsArray_);
    if (index >= 0) {
      composed = playedRtcStreamsArray_[size_t(index)];
      // The forced list shares the entry of the played list rather than making a second one.
      forced.push_back(composed);
    }
  }
  if (needSort) logLine("addVmpStreamDataToForceArray isNeedSort == YES ");
  if (composed) {
    logLine(vmp_local::VmpAddedLine("addVmpStreamDataToForceArray forceBroadcastRtcStreamsArray addObject", *composed));
  }
  if (isRtcPlayAssistantStream()) addAssistantStreameDataToForceArray();
  if (needSort) {
    // The lock is taken anew because the step before runs without it, while the reordering needs
    // it held.
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    changeForceAssistantStreamToLastIndex();
  }
  return composed != nullptr;
}

void MeetingModel::addVmpStreamDataToRtcStreamsArray() {
  logLine("addVmpStreamDataToRtcStreamsArray");
  // If the picture is already among the played streams, the order stays as it is; the move to the
  // front happens only when it is newly added.
  if (getIndexByAllMemberListConfVmpData() >= 0) {
    logLine("addVmpStreamDataToRtcStreamsArray needAdd == NO");
    return;
  }
  if (const RtcStreamVideoDataPtr vmp = vmpConfVideoData()) addPlayedRtcStreamInfoData(vmp);
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  auto& played = playedRtcStreamsArray_;
  // Searched again under this lock, as the list may have changed since the first look and the swap
  // needs a current index.
  const int64_t k = vmp_local::VmpIndexOfComposed(played);
  if (k < 0) return;
  // The dual stream stays first.
  if (isRtcPlayAssistantStream()) {
    // A swap, not a shift: dual, A, B, composed becomes dual, composed, B, A. With a single entry
    // there is nothing to exchange.
    if (played.size() >= 2) std::swap(played[1], played[size_t(k)]);
  } else if (!played.empty()) {
    // Without a dual stream the picture takes the first place: A, B, composed becomes composed, B,
    // A.
    std::swap(played[0], played[size_t(k)]);
  }
}

}  // namespace orb
