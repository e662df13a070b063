// MeetingListModel: the platform's side of the list. The list requests and
// their pages (ongoing meetings, virtual rooms, today's booked meetings), the
// details and share link of the meeting the user is in, the creation answers,
// the start of a virtual room, and the dynamic password and strong
// authentication events.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "meetingtext.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/box.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/modeldata.h"
#include "orb/timeutil.h"

namespace orb {

namespace mlistplatform {

using meetingtext::fieldText;
using meetingtext::setField;

// Success is 1000, not 0. Since errorIdOf gives 0 for a missing record, an answer without one is
// handled as a failure.
constexpr uint32_t kRestSuccess = 1000;
// The share link's carrier ("StringStruct").
constexpr size_t kShareLinkWidth = 256;
constexpr uint32_t kRefusedName = 27506;  // both refusals are reported as 1022
constexpr uint32_t kRefusedOther = 21758;
constexpr int32_t kRefusedCode = 1022;
constexpr int32_t kConfTypeSfu = 2;  // EmRestMeetingSafeType
constexpr int32_t kConfTypeMix = 3;
constexpr uint16_t kAgendaCallRate = 1024;
constexpr uint32_t kProtocolRtc = 5;       // EmConfProtocol emrtc
constexpr int32_t kSafeConfOpen = 1;       // emMt_OPEN
constexpr int32_t kAccountE164 = 1;        // emAddrE164
constexpr int32_t kCreateVirtualConf = 1;  // emCreateVirtualConf
constexpr int32_t kAuthTimeout = 3;        // EmMtCancelAuth
constexpr int32_t kAuthFailedTooOften = 2;
constexpr int32_t kAuthCancelled = 1;

// The error id of a platform answer (0 when the record is missing).
uint32_t errorIdOf(const MeetingListModel::Note& note) {
  return apirecords::readLargeRecord<TRestErrorInfo_Api>(note, "TRestErrorInfo_Api")->dwErrorid;
}

// The int under key (0 when it is missing or of another size).
int32_t intOf(const MeetingListModel::Note& note, const char* key) {
  // For strongAuthEndNotify a 0 matches none of the known codes, so an absent record ends up as
  // reason 0 there.
  int32_t value = 0;
  (void)apirecords::readRecord(note, key, &value);
  return value;
}

CMtEntityCtrl* owner() { return MtEntityPtr(); }

// Null when there is no entity, so a caller needs just one test before sending a request.
CMeetingCtrl* meetingCtrl() { return owner() ? owner()->GetMeetingCtrl() : nullptr; }

std::string withNumber(const char* format, long long n) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, n);
  return buf;
}

// Two characters of the text from position at read as a number (0-99), or
// nothing when the text is too short there or they are no digits.
std::optional<int64_t> twoDigitsAt(const std::string& text, size_t at) {
  // The length is checked before the two characters are read. In "YYYY-05-06 09:30", position 11
  // gives 0 * 10 + 9 = 9 and position 14 gives 30. The value is not checked as a time: "75" comes
  // back as 75.
  if (text.size() < at + 2) return std::nullopt;
  const char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
  return int64_t(a - '0') * 10 + int64_t(b - '0');
}

// "MM-DD" of a text "YYYY-MM-DD ...", or nothing when it is too short.
std::optional<std::string> monthDayOf(const std::string& text) {
  // Ten characters are enough for both substr calls, so neither can throw. "YYYY-05-06 09:30"
  // gives "05-06"; the separators themselves are not checked.
  if (text.size() < 10) return std::nullopt;
  return text.substr(5, 2) + "-" + text.substr(8, 2);
}

}  // namespace mlistplatform

bool MeetingListModel::confTypeFits(int32_t confType) const {
  // With an RTC registration just types 2 and 3 fit; without it everything but 2 does. Type 3 is
  // thus listed in both cases, while a type such as 1 is hidden from RTC users.
  if (isRtcRegistration()) {
    return confType == mlistplatform::kConfTypeSfu || confType == mlistplatform::kConfTypeMix;
  }
  return confType != mlistplatform::kConfTypeSfu;
}

// A clock supplied through deps_ takes the place of the system's. The test for today's booked
// meetings depends on this value.
double MeetingListModel::nowSeconds() const { return deps_.now ? deps_.now() : TimeUtil::systemNow(); }

void MeetingListModel::reportListUpdate() {
  // Emptiness is read under the lock, but the listener is called after its release. The mutex is
  // not recursive, so a listener that reads the list from its callback would otherwise block
  // itself.
  bool empty = false;
  {
    std::lock_guard<std::mutex> guard(meetingListCondition_);
    empty = meetingListArray_.empty();
  }
  if (auto block = meetingListUpdateBlock()) block(1, empty);
}

// The page is moved into a queued job, so the entries are not yet in the list when this returns. A
// caller that wants the listener told about them must pass reportUpdate instead of reporting on
// its own.
void MeetingListModel::addListPage(std::vector<MeetingDataPtr> page, bool askDetails, bool reportUpdate) {
  std::weak_ptr<MeetingListModel> weak = weak_from_this();
  runOnGlobalQueue([weak, page = std::move(page), askDetails, reportUpdate] {
    std::shared_ptr<MeetingListModel> self = weak.lock();
    if (!self) return;
    for (const MeetingDataPtr& data : page) {
      self->addMeetingData(data);
      // Details are requested just for lists without an RTC registration; the answers come back
      // one by one to getConfDetailInfoNotify, which stores the rate.
      if (!askDetails) continue;
      const std::string e164 = data->e164Text();
      if (CMtEntityCtrl* o = mlistplatform::owner()) (void)o->GetConfCtrl()->GetConfDetailCmd(e164.c_str());
    }
    // Reported after the loop in the same job, so the listener finds the whole page in the list.
    if (reportUpdate) self->reportListUpdate();
  });
}

// ---------------------------------------------------------------- requests

void MeetingListModel::queryMeetingList() {
  log("queryMeetingList begin");
  // Emptied before the request goes out, because the answers' pages are added to whatever the list
  // holds. The refresh then runs on by itself: the pages of ongoing meetings, their finish event,
  // and the virtual rooms it asks for.
  removeAllMeetings();
  TMTGetIntanceConfList_Api request;
  std::memset(&request, 0, sizeof request);
  if (CMeetingCtrl* mc = mlistplatform::meetingCtrl()) (void)mc->RestGetConferenceListReq(request);
  log("queryMeetingList end");
}

void MeetingListModel::queryVirtualMeeting() {
  // Without a platform login nothing is sent, so no answer follows to trigger a list update.
  if (!OrbModel::getLoginPlatformApiSuccess()) return;
  TMTVConfListReq_Api request;
  std::memset(&request, 0, sizeof request);
  if (CMeetingCtrl* mc = mlistplatform::meetingCtrl()) (void)mc->RestGetVConfListReq(&request);
}

// Does not empty the list, unlike queryMeetingList: today's booked meetings join the entries
// already there.
void MeetingListModel::queryBookMeeting() {
  TMTConditionOfConfList_Api condition;
  std::memset(&condition, 0, sizeof condition);
  if (CMeetingCtrl* mc = mlistplatform::meetingCtrl()) (void)mc->RestGetBookConferenceListReq(condition);
}

void MeetingListModel::createVirtualMeeting(std::string_view roomId) {
  log("createVirtualMeeting");
  auto conference = std::make_unique<TMTInstantConference_Api>();
  std::memset(static_cast<void*>(conference.get()), 0, sizeof *conference);
  conference->emSafeConf = mlistplatform::kSafeConfOpen;
  // The user is the single invited member, so the count of 1 must match the one slot filled below.
  conference->dwInviteMemberNum = 1;
  TMTInviteMember_Api& user = conference->atInviteMembers[0];
  const std::shared_ptr<const ContactData> contact = OrbModel::getLoginUserContactData();
  // A contact may lack either field. The slot then stays empty from the memset, and the request is
  // sent all the same.
  if (contact && contact->sort) mlistplatform::setField(user.achName, *contact->sort, 128);
  if (contact && contact->e164) mlistplatform::setField(user.achAccount, *contact->e164, 64);
  user.emAccountType = mlistplatform::kAccountE164;
  conference->emVConfCreateType = mlistplatform::kCreateVirtualConf;
  mlistplatform::setField(conference->achVConfId, roomId, 64);
  if (CMeetingCtrl* mc = mlistplatform::meetingCtrl()) (void)mc->RestCreateConferenceReq(conference.get());
}

// ---------------------------------------------------------------- the list's pages

void MeetingListModel::restGetConferenceList(const Note& note) {
  log("restGetConferenceList");
  const uint32_t errorId = mlistplatform::errorIdOf(note);
  if (errorId != mlistplatform::kRestSuccess) {
    log(mlistplatform::withNumber("restGetConferenceList:fail=%lld", errorId));
    return;
  }
  const auto list = apirecords::readLargeRecord<TMTInstantConferenceList_Api>(note, "TMTInstantConferenceList_Api");
  // An empty answer is reported at once, so the listener learns of it without waiting for the
  // virtual rooms.
  if (list->dwCount == 0) {
    reportListUpdate();
    return;
  }
  // The announced count is limited to the array's size, so a larger number cannot lead the loop
  // past its end.
  const size_t count = std::min<size_t>(list->dwCount, std::size(list->atInstantConfList));
  std::vector<MeetingDataPtr> page;
  for (size_t i = 0; i < count; ++i) {
    const TMTInstantConfElement_Api& element = list->atInstantConfList[i];
    if (!confTypeFits(element.emConfType)) continue;
    auto data = std::make_shared<MeetingData>();
    translateInstantConfElement(element, *data);
    page.push_back(std::move(data));
  }
  // No update is reported for these entries. The finish event asks for the virtual rooms next, and
  // the handlers of that answer do the reporting.
  if (!page.empty()) addListPage(std::move(page), !isRtcRegistration(), false);
}

void MeetingListModel::restGetConferenceListFinish(const Note&) {
  log("restGetConferenceListFinish");
  // Links the two halves of a refresh: virtual rooms are requested after the ongoing meetings have
  // all been delivered.
  queryVirtualMeeting();
}

void MeetingListModel::restGetVConfListResponse(const Note& note) {
  log("restGetVConfListResponse");
  const auto result = apirecords::readLargeRecord<TMTVConfResult_Api>(note, "TMTVConfResult_Api");
  // This answer has a success flag and an error code of its own, so errorIdOf and the value 1000
  // play no part here.
  if (result->bSuccess == 0) {
    log(mlistplatform::withNumber("restGetVConfListResponse:fail=%lld", result->dwErrorcode));
    return;
  }
  const auto list = apirecords::readLargeRecord<TMTVConfList_Api>(note, "TMTVConfList_Api");
  const size_t count = std::min<size_t>(list->dwConfinfoNum, std::size(list->atConfinfo));
  std::vector<MeetingDataPtr> page;
  for (size_t i = 0; i < count; ++i) {
    const TMTVConfInfo_Api& room = list->atConfinfo[i];
    if (!confTypeFits(room.emConftype)) continue;
    auto data = std::make_shared<MeetingData>();
    translateMtVConfInfo(room, *data);
    // The status exists just after the translation, so this test cannot move ahead of it. A room
    // must have status 0 and also be visible to be listed.
    if (data->statusType() == 0 && virtualMeetingIsVisible(room)) page.push_back(std::move(data));
  }
  // Checked after the filters, so a page whose rooms were all dropped still produces a report. It
  // describes the whole list, which may hold ongoing meetings even though this page added nothing.
  if (page.empty()) {
    reportListUpdate();
    return;
  }
  addListPage(std::move(page), false, true);
}

void MeetingListModel::restGetVConfListFinish(const Note&) {
  log("restGetVConfListFinish");
  // This runs directly, while pages go through the queue. A page still queued at this moment is
  // missing from this report, but its own job reports again once the rooms are added.
  reportListUpdate();
}

void MeetingListModel::restGetBookConferenceList(const Note& note) {
  log("restGetBookConferenceList");
  const uint32_t errorId = mlistplatform::errorIdOf(note);
  if (errorId != mlistplatform::kRestSuccess) {
    log(mlistplatform::withNumber("restGetBookConferenceList:fail=%lld", errorId));
    return;
  }
  const auto list = apirecords::readLargeRecord<TMTBookConferenceList_Api>(note, "TMTBookConferenceList_Api");
  if (list->dwCount == 0) return;
  const size_t count = std::min<size_t>(list->dwCount, std::size(list->atBookConfList));
  // Read once, so the whole page is measured against the same moment even if midnight passes
  // during the loop.
  const double now = nowSeconds();
  std::vector<MeetingDataPtr> page;
  for (size_t i = 0; i < count; ++i) {
    const TMTConferenceElement_Api& element = list->atBookConfList[i];
    // The server's answer may hold other days as well; an entry that does not start today is
    // skipped before it is translated.
    if (!TimeUtil::isTodayFromTimeString(mlistplatform::fieldText(element.achStarTime), now)) continue;
    auto data = std::make_shared<MeetingData>();
    translateConferenceElement(element, *data);
    page.push_back(std::move(data));
  }
  if (!page.empty()) addListPage(std::move(page), !isRtcRegistration(), false);
}

void MeetingListModel::restGetBookConferenceListFinish(const Note&) { log("restGetBookConferenceListFinish"); }

// ---------------------------------------------------------------- the meeting the user is in

void MeetingListModel::getInstantConfInfoByIDResponse(const Note& note) {
  log("getInstantConfInfoByIDResponse");
  const uint32_t errorId = mlistplatform::errorIdOf(note);
  if (errorId != mlistplatform::kRestSuccess) {
    log(mlistplatform::withNumber("getInstantConfInfoByIDResponse:fail=%lld", errorId));
    // The details will not come, so the waiting history line is written now, with the meeting's
    // number in place of a name.
    writeWaitingJoiningLine();
    return;
  }
  const auto info = apirecords::readLargeRecord<TMTInstantConferenceInfo_Api>(note, "TMTInstantConferenceInfo_Api");
  // The call named the meeting by its number alone and the list knew it
  // not: the platform's details name it, and the window's title follows.
  MeetingDetailData& detail = *meetingDetailData_;
  const std::string confId = mlistplatform::fieldText(info->achConfID);
  const std::string name = mlistplatform::fieldText(info->achName);
  // The name is taken just when the call has none yet and the answer's id equals the number of the
  // current call. A late answer for an earlier meeting therefore cannot rename this one.
  if (!name.empty() && detail.nameText().empty() && !confId.empty() && confId == detail.e164Text()) {
    detail.setName(name);
    if (std::shared_ptr<MeetingModel> model = meetingModel().lock()) model->meetingNameKnown();
  }
  // Must follow setName, otherwise the history line would show the number although the name has
  // just arrived.
  writeWaitingJoiningLine();
  addMeetingInfo(*info, confId);
  const std::string meetingId = mlistplatform::fieldText(info->achMeetingid);
  // The link is asked for with the meeting id, not with the conference id used above, and it
  // arrives in getShareConfLinkResponse.
  if (CMeetingCtrl* mc = mlistplatform::meetingCtrl()) (void)mc->MGGetShareConfLinkReq(meetingId.c_str());
}

void MeetingListModel::addMeetingInfo(const TMTInstantConferenceInfo_Api& info, std::optional<std::string_view> e164) {
  // Without a number nothing is updated; an empty one would otherwise match list entries whose own
  // number is empty.
  if (!e164 || e164->empty()) return;
  if (isRtcRegistration()) {
    MeetingDetailData& detail = *meetingDetailData_;
    const std::string start = mlistplatform::fieldText(info.achStarTime);
    const std::string end = mlistplatform::fieldText(info.achEndTime);
    if (!start.empty()) {
      // A text too short for a position leaves that field as it was.
      if (auto date = mlistplatform::monthDayOf(start)) detail.setStartTimeDate(*date);
      // For a start of "YYYY-05-06 09:30:00" the details get the date "05-06", hour 9 and minute
      // 30.
      if (auto hour = mlistplatform::twoDigitsAt(start, 11)) detail.setStartTimeHour(*hour);
      if (auto minute = mlistplatform::twoDigitsAt(start, 14)) detail.setStartTimeMinute(*minute);
      // substr(11, 5) covers positions 11 to 15, hence the minimum of 16 characters. An end of
      // "YYYY-05-06 11:05:00" is stored as the text "11:05", not as numbers like the start.
      if (end.size() >= 16) detail.setMeetingEndTime(end.substr(11, 5));
    }
    if (start.size() > 11) {
      if (auto date = mlistplatform::monthDayOf(end)) detail.setEndTimeDate(*date);
    }
    detail.setIsbEnableAudience(info.bEnableAudience != 0);
  }
  // The list is updated with or without an RTC registration. The loop has no break, so every entry
  // with this number gets the encryption type and rate, and an entry without a number is passed
  // over.
  std::lock_guard<std::mutex> guard(meetingListCondition_);
  for (const MeetingDataPtr& d : meetingListArray_) {
    const std::optional<std::string> own = d->e164();
    if (!own || *own != *e164) continue;
    d->setEncryptType(info.emEncryptedtype);
    d->setBitRate(info.dwBitrate);
  }
}

void MeetingListModel::getShareConfLinkResponse(const Note& note) {
  log("getShareConfLinkResponse");
  MeetingDetailData& detail = *meetingDetailData_;
  // An ended conference has had its details cleared, so a link arriving after that finds no number
  // and is dropped.
  if (detail.e164Text().empty()) return;
  const uint32_t errorId = mlistplatform::errorIdOf(note);
  if (errorId != mlistplatform::kRestSuccess) {
    log(mlistplatform::withNumber("getShareConfLinkResponse:fail=%lld", errorId));
    return;
  }
  const std::string text = apirecords::carriedText(note, "StringStruct", mlistplatform::kShareLinkWidth);
  log("getShareConfLinkResponse:shareConfLink=" + text);
  // The first link stays: a repeated answer does not replace it while the details are in use.
  if (detail.shareConfLinkStringText().empty()) detail.setShareConfLinkString(text);
}

// ---------------------------------------------------------------- creation answers

void MeetingListModel::reportCreateFailure(uint32_t errorId) {
  // 27506 and 21758 both reach the listener as 1022; another id goes out unchanged, so 500 stays
  // 500.
  const bool refused = errorId == mlistplatform::kRefusedName || errorId == mlistplatform::kRefusedOther;
  if (auto block = createMeetingResultBlock()) block(false, refused ? mlistplatform::kRefusedCode : int32_t(errorId));
}

void MeetingListModel::createConfResultResponse(const Note& note) {
  log("createConfResultResponse");
  const uint32_t errorId = mlistplatform::errorIdOf(note);
  if (errorId != mlistplatform::kRestSuccess) {
    log(mlistplatform::withNumber("createConfResultResponse:failed errorId = %lld", errorId));
    reportCreateFailure(errorId);
    return;
  }
  // From here on confInComing no longer rejects calls on account of a meeting being created.
  OrbModel::setIsCreatingMeeting(false);
  log("createConfResultResponse:success");
  const auto ids = apirecords::readLargeRecord<RestConfInfo_Api>(note, "TRestConfInfo_Api");
  const std::string meetingId = mlistplatform::fieldText(ids->achMeetingId);
  const std::string agendaId = OrbModel::getMeetingAgendaId();
  // A scheduled meeting started from the agenda: called at once.
  if (!agendaId.empty() && meetingId == agendaId) {
    const std::string confId = mlistplatform::fieldText(ids->achConfId);
    if (!isRtcRegistration()) {
      log("createConfResultResponse: no RTC registration, the agenda's meeting is not called");
    } else if (CMtEntityCtrl* o = mlistplatform::owner()) {
      (void)o->GetConfCtrl()->MakeCallCmd(confId.c_str(), mlistplatform::kAgendaCallRate, mlistplatform::kProtocolRtc);
    }
    // Cleared whether or not the call was made, so a further answer with the same id does not call
    // a second time.
    OrbModel::setMeetingAgendaId("");
  }
  // Success carries the platform's 1000, not 0, and is reported for agenda meetings that were not
  // called as well.
  if (auto block = createMeetingResultBlock()) block(true, int32_t(mlistplatform::kRestSuccess));
}

void MeetingListModel::createPersonalMeetingRoomConfResponse(const Note& note) {
  const uint32_t errorId = mlistplatform::errorIdOf(note);
  if (errorId == mlistplatform::kRestSuccess) {
    log("createPersonalMeetingRoomConfResponse success");
    // Success is just logged here; the listener hears of it from createConfResultResponse.
    // Failures share the mapping of reportCreateFailure.
    return;
  }
  log(mlistplatform::withNumber("createPersonalMeetingRoomConfResponse failed:%lld", errorId));
  reportCreateFailure(errorId);
}

// ---------------------------------------------------------------- dynamic password, strong authentication

void MeetingListModel::peerNeedDynPwdNotify(const Note&) {
  log("peerNeedDynPwdNotify");
  // True after a failed check, which verifyDynamicPwdNotify has already reported. The repeated
  // request is then not announced as a new password state; a passed check or the end of the
  // authentication lifts this.
  if (isDynamic_.load()) {
    log("peerNeedDynPwdNotify fail");
    return;
  }
  if (auto block = meetingStateChangeBlock()) {
    block(kStateDynamicPassword, OrbModel::getMeetingType(), 0, std::nullopt, nullptr);
  }
}

void MeetingListModel::verifyDynamicPwdNotify(const Note& note) {
  log("verifyDynamicPwdNotify");
  const auto result = apirecords::readLargeRecord<TMTSecDynPwdCerRet_Api>(note, "TMTSecDynPwdCerRet_Api");
  if (result->nLocal == 0) return;  // another party's check
  const bool passed = result->nResult != 0;
  log(passed ? "动态口令验证成功" : "动态口令验证失败");
  isDynamic_.store(!passed);
  // The first argument tells the two events apart: 1 for a finished check, with the outcome
  // second, and 0 for the end of the authentication, with the reason third.
  if (auto block = strongAuthenticationMeetingBlock()) block(1, passed ? 1 : 0, 0);
}

void MeetingListModel::strongAuthEndNotify(const Note& note) {
  log("strongAuthEndNotify");
  const int32_t value = mlistplatform::intOf(note, "EmMtCancelAuth_Api");
  // Reset whatever the cause, so the next meeting's password request is announced again.
  isDynamic_.store(false);
  // The listener's numbering differs from the platform's: 3 (timeout) becomes 2 and 2 (too many
  // failures) becomes 1. A cancellation by the user, 1, stays at 0, as does an unknown value.
  int32_t reason = 0;
  if (value == mlistplatform::kAuthTimeout) {
    log("口令-认证超时");
    reason = 2;
  } else if (value == mlistplatform::kAuthFailedTooOften) {
    log("口令-认证失败超次数");
    reason = 1;
  } else if (value == mlistplatform::kAuthCancelled) {
    log("口令-主动取消");
  }
  // The call is hung up for every cause, including an unknown one, and before the listener is
  // told.
  quitMeeting();
  if (auto block = strongAuthenticationMeetingBlock()) block(0, 0, reason);
}

}  // namespace orb
