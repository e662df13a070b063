// MeetingModel: the conference information and the member lists (online
// members, invitees who are not online, just-joined members, the VIP list),
// the member look-ups the other parts of the model use, the invitations and
// terminal requests, and the one-second refresh of the invitees' calling
// marks.
//
// Every entry of a list event is copied out of the notification before the
// handler returns (the entries are the API's only for the call); the
// handlers never hold meetingMemberCondition_ while they call an operation
// that takes it, nor while a block runs.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/meeting/meetingmodel.h"
#include "meetingtext.h"
#include "orb/modeldata.h"
#include "orb/pinyin.h"
#include "orb/timeutil.h"

namespace orb {

namespace mlists {
namespace {

// EmMtType: a recorder never enters a member list.
constexpr int32_t kRecorderType = 5;
// EmMtAliasType
constexpr int32_t kAliasE164 = 1;
constexpr int32_t kAliasName = 2;
// Caps the alias loop of translateEntityFields, so a record that claims 200 aliases is still read
// for ten at most.
constexpr size_t kAliasMax = 10;
// EmMtAddrType of an invitation.
constexpr int32_t kAddrE164 = 1;
// Selects dialling by telephone number instead of E.164. addMembersByPhoneNumber and
// addTelephoneMembers use it; the other invitations go out with kAddrE164.
constexpr int32_t kAddrDialNum = 3;
// The widest number an invitation carries (the alias field less its NUL).
constexpr size_t kInviteNumberMax = 128;
// The range request's status: online or offline terminals.
constexpr uint32_t kRangeOnline = 1;
constexpr uint32_t kRangeOffline = 2;
// The VIP list's capacity.
constexpr uint32_t kVipMax = 256;
// The registration protocol of RTC.
constexpr int32_t kProtocolRtc = 2;
// From the member list's position on which a member's status may re-sort
// the played list, and the fewest played streams for that.
constexpr size_t kStatusSortFrom = 6;
// From the played list's position on which the new speaker's stream is
// moved up.
constexpr size_t kSpeakerSortFrom = 9;

using meetingtext::formatText;

template <size_t N>
std::string fieldText(const char (&field)[N]) {
  // strnlen keeps the read inside the field: an array of N characters filled to the last byte,
  // with no closing zero, gives a string of N characters instead of running on into the next
  // field.
  return std::string(field, strnlen(field, N));
}

// The model's texts in log lines: a missing text as "(null)".
std::string logText(const OptText& t) { return t ? *t : std::string("(null)"); }

// isNone and isKnown are not opposites. An id with just one half zero, such as mcu 3 and terminal
// 0, is neither, so test for the state that is really meant.
bool isNone(const TMtId_Api& id) { return id.dwMcuId == 0 && id.dwTerId == 0; }
bool isKnown(const TMtId_Api& id) { return id.dwMcuId != 0 && id.dwTerId != 0; }
TMtId_Api idOf(const MeetingMemberData& m) { return TMtId_Api{m.mcuId(), m.terminalId()}; }

// Two numbers that name the same terminal: both present, not empty, equal.
bool sameNumber(const OptText& a, const OptText& b) { return a && b && !a->empty() && *a == *b; }

// The same terminal by identity or by number.
bool sameTerminal(const MeetingMemberData& a, const MeetingMemberData& b) {
  // A match of both ids is enough on its own. The number decides where the ids differ, for
  // instance when a terminal comes back under a new terminal id, and an empty number matches
  // nobody.
  return (a.mcuId() == b.mcuId() && a.terminalId() == b.terminalId()) || sameNumber(a.e164(), b.e164());
}

// The name a member is announced by: its name, or its number when it has none.
OptText announcedName(const MeetingMemberData& m) {
  // The number steps in for an absent name; a name that is present but empty is returned as it is.
  // For a newly listed member addMeetingMember has already put the number in place of an empty
  // name.
  OptText name = m.name();
  return name ? name : m.e164();
}

// The low byte of a 32-bit flag.
bool lowByte(int32_t flag) { return (uint32_t(flag) & 0xffu) != 0; }

// An invitation: the record zeroed, at most kInviteNumberMax bytes of the
// number, so the alias always ends with a zero byte.
TMtAddr_Api invitation(int32_t type, const std::string& number) {
  TMtAddr_Api addr;
  std::memset(&addr, 0, sizeof addr);
  addr.emType = type;
  // A longer number is cut without a word to the caller: of 130 characters the first 128 go out.
  std::memcpy(addr.achAlias, number.data(), std::min(number.size(), kInviteNumberMax));
  return addr;
}

// Without a conference controller the call does nothing and the caller is not told. The record
// lives on this stack frame, so the pointer handed to the API is good for the duration of the call
// and no longer.
void invite(CConfCtrl* conf, int32_t type, const std::string& number) {
  const TMtAddr_Api addr = invitation(type, number);
  if (conf != nullptr) conf->InviteTerCmd(&addr);
}

void rangeRequest(CConfCtrl* conf, uint32_t status) {
  const uint32_t range[3] = {status, 0, 0};
  if (conf != nullptr) conf->GetMtRangeTerReq(range);
}

// The dotted form of an IPv4 address, its bytes in memory order.
std::string dottedIpv4(uint32_t ip) {
  uint8_t b[4];
  std::memcpy(b, &ip, sizeof b);
  return formatText("%u.%u.%u.%u", unsigned(b[0]), unsigned(b[1]), unsigned(b[2]), unsigned(b[3]));
}

// The terminal's status as the API last cached it (zero when it has none).
TMtEntityStatus_Api cachedStatus(CConfCtrl* conf, const TMtId_Api& id) {
  // Zeroed first, so with no controller the result carries the id 0/0 and cleared flags. The
  // callers therefore look the member up by the id inside the status, not by the id they asked
  // for.
  TMtEntityStatus_Api status;
  std::memset(&status, 0, sizeof status);
  if (conf != nullptr) conf->GetMtStatusByMtID(&status, &id);
  return status;
}

}  // namespace
}  // namespace mlists

// ---- conference information

void MeetingModel::confSimpleInfoNotify(const Note& note) {
  const auto info = payloadOf<TMtSimpConfInfo_Api>(note, "TMtSimpConfInfo_Api");
  const TMtId_Api speaker = info.tSpeaker;
  const TMtId_Api chairman = info.tChairman;
  logLine(mlists::formatText("confSimpleInfoNotify SpeakerMcuId=%d terId=%d,ChairmanMcuId=%d  terId=%d",
                             int(speaker.dwMcuId), int(speaker.dwTerId), int(chairman.dwMcuId), int(chairman.dwTerId)));
  // Runs while the model still keeps the previous speaker and chairman; the setters follow below.
  getMeetingHasSpeakerMtId(mtIdToU64(speaker), mtIdToU64(chairman));

  // Must be worked out before setMeetingSpeakerId overwrites the kept id, or the comparison would
  // be of the new speaker with itself and playedRtcStreamsUpdateBlock_ would stay silent at the
  // end.
  const bool speakerChanged = !equalMtId(speaker, meetingSpeakerId());
  setMeetingManagerId(chairman);
  setMeetingSpeakerId(speaker);

  const TMtId_Api mine = myMeetingMemberId();
  const bool amChair = equalMtId(mine, chairman);
  const bool amSpeaker = equalMtId(mine, speaker);
  const auto& detail = meetingDetailData_;
  // The old roles are read before the setters below, for the same reason. The manager flag is
  // compared again on each simple information, so one that agrees with an earlier confInfoNotify
  // clears the changed mark and the chair is not reported twice.
  const bool wasSpeaker = detail->isSpeaker();
  const bool wasManager = detail->isManager();
  setIsManagerChanged(wasManager != amChair);
  detail->setIsManager(amChair);
  detail->setIsSpeaker(amSpeaker);

  // The member list's own marks follow the new ids. This has to come before the levels are worked
  // out again and the played list is sorted further down.
  changeMemberManager(mtIdToU64(chairman));
  changeMemberSpeaker(mtIdToU64(speaker));

  // Tells a terminal that has just lost the chair who holds it now: the role changed and the own
  // terminal is not the chairman, so it was before. If the new chairman is not in the member list
  // there is no name to show and no message is raised.
  if (meetingMessageBlock_.isSet() && !amChair && isManagerChanged()) {
    if (MeetingMemberDataPtr chair = selectMeetingMemberByMcuId(chairman.dwMcuId, chairman.dwTerId)) {
      meetingMessageBlock_.raise(9, mlists::formatText("%s成为管理方", chair->nameText().c_str()));
    }
  }

  setMeetingSpeakerName();
  if (!meetingMemberArray().empty()) saveManagerNameAndSpeakerName();
  refreshMeetingSpeakerBlock_.raise();

  // Codes 1 and 11 go out on a change of the own speaker role alone, in either direction. Code 11
  // is held back while a composed picture is shown.
  if (wasSpeaker != amSpeaker) {
    meetingDetailDataChangeBlock_.raise(detail->meetingType(), 1, detail->isSpeaker());
    if (!detail->isMulitImage()) meetingDetailDataChangeBlock_.raise(detail->meetingType(), 11, false);
  }

  // Besides the VIP marks this sets the stream level of every listed member again, which the level
  // sorts below depend on.
  matchVipListAndMeetingMemberArray();

  // Two ways to bring the speaker forward. In the speaker view the list is sorted each time, and a
  // changed order leads to rtcPlay below. Otherwise a sort happens just for a speaker whose stream
  // stands at index 9 or later: index 8 stays where it is, index 9, the tenth stream, starts the
  // sort, and needSort stays false.
  bool needSort = false;
  if (detail->isSpeakerViewStyle()) {
    needSort = sortPlayStreamArrayByLevel();
  } else if (mlists::isKnown(speaker)) {
    if (RtcStreamDataPtr stream = getRtcStreamDataByMcuId(speaker.dwMcuId, speaker.dwTerId)) {
      const std::vector<RtcStreamDataPtr> played = playedRtcStreamsArray();
      const auto at = std::find(played.begin(), played.end(), stream);
      if (at != played.end() && size_t(at - played.begin()) >= mlists::kSpeakerSortFrom) sortPlayStreamArrayByLevel();
    }
  }

  isNeedRtcPlay(speaker);
  if (needSort) {
    logLine("confSimpleInfoNotify isNeedSort == YES rtcPlay:");
    rtcPlay(false);
  }
  // Raised for a new speaker even when the order did not change, since the display has to move the
  // speaker's mark.
  if (speakerChanged) playedRtcStreamsUpdateBlock_.raise();

  if (OrbModel::getRegisterProtocol() == mlists::kProtocolRtc) {
    // Code 15 below goes out for each simple information on RTC, the chair report just when the
    // role really changed.
    if (isManagerChanged()) reportOwnChairChange();
    meetingDetailDataChangeBlock_.raise(detail->meetingType(), 15, true);
  }
}

// The caller must have stored the new role with setIsManager first, because both the branch and
// the reported value read it from the detail. Gaining the chair fetches the record list; losing it
// resets the record type to 0, as the recording state is kept up to date for the chair alone.
void MeetingModel::reportOwnChairChange() {
  const auto& detail = meetingDetailData_;
  if (detail->isManager()) {
    getRecordList();
  } else {
    detail->setRecordType(0);
  }
  meetingDetailDataChangeBlock_.raise(detail->meetingType(), 0, detail->isManager());
}

void MeetingModel::myTerminalInfo(const Note& note) {
  const auto id = payloadOf<TMtId_Api>(note, "TMtId_Api");
  // The online lists that came first, each entry as the room sent it.
  std::vector<TMTEntityInfo_Api> waiting;
  {
    // The own id is stored and the waiting entries are taken under one lock, the same one under
    // which confOnlineTerminalNotify tests the id and appends. A list thus either sees the known
    // id or is in the waiting vector before the swap. With two separate steps a list could be put
    // aside just after the swap and stay there.
    std::lock_guard<std::mutex> guard(onlineListWaitLock_);
    setMyMeetingMemberId(id);
    // An id with a zero half does not release the list: the entries go on waiting for a complete
    // one.
    if (mlists::isKnown(id)) waiting.swap(onlineListBeforeOwnTerminal_);
  }
  logLine(mlists::formatText("myTerminalInfo _myMeetingMemberId.dwMcuId:%d _myMeetingMemberId.dwTerId:%d",
                             int(id.dwMcuId), int(id.dwTerId)));
  // The local stream may exist before the conference has given the own terminal its ids, so they
  // are filled in here.
  if (RtcStreamDataPtr local = localRtcStreamData()) {
    local->setMcuId(id.dwMcuId);
    local->setTerminalId(id.dwTerId);
  }
  // The adapters post 2049 and 2051 from different threads: the online
  // lists that came first waited for the own terminal.
  if (!waiting.empty()) {
    logLine(mlists::formatText("myTerminalInfo the online list came first: %d entries taken now", int(waiting.size())));
    // Called with onlineListWaitLock_ released: the work takes the member lock, calls the API and
    // raises blocks. The id is passed along, so the own entry is recognised by the id that
    // released the list.
    takeOnlineTerminals(waiting, id);
  }
  // On RTC a password meeting reports code 13 as soon as the own terminal is announced; on the
  // other protocols confInfoNotify reports it.
  if (OrbModel::getRegisterProtocol() == mlists::kProtocolRtc && OrbModel::getPasswordMeeting()) {
    meetingDetailDataChangeBlock_.raise(meetingDetailData_->meetingType(), 13, true);
  }
}

void MeetingModel::confInfoNotify(const Note& note) {
  logLine("confInfoNotify");
  const auto info = payloadOf<TMtConfInfo_Api>(note, "TMtConfInfo_Api");
  const auto& detail = meetingDetailData_;

  // The old values must be read before translateConfInfo overwrites the detail; the comparisons
  // further down decide from them which blocks are raised.
  const int32_t oldAssistantMode = detail->assistantStreamMode();
  const bool oldWaterMark = detail->isWaterMarkOn();
  const int32_t oldMemberNum = detail->totalMemberNum();
  const bool oldAllMute = detail->isAllMute();
  const int32_t oldMixType = detail->mixType();
  // The first information of a meeting tells its mode even where it
  // matches the one kept from before.
  const bool modeLearnt = !roomModeKnown_.exchange(true);
  const std::string confName = mlists::fieldText(info.achConfName);
  const OptText oldName = detail->name();
  // An RTC platform's information carries no name: the name the meeting is
  // known by (from the list or the platform's details) stays.
  const bool keepName = confName.empty() && oldName && !oldName->empty();
  // With "Weekly" kept, an incoming "Daily" is a change, a repeated "Weekly" is not, and an empty
  // name keeps "Weekly" without reporting anything.
  const bool nameChanged = !keepName && !(oldName && *oldName == confName);
  // A change needs a duration known from before and a new one that differs: 60 kept and 90
  // incoming is a change, 0 kept and 90 incoming is the first information and not one. It too has
  // to be computed before the translation.
  const bool durationChanged = detail->startTimeHour() != 0 && detail->durationTime() != 0 && info.wDuration != 0 &&
                               detail->durationTime() != int64_t(info.wDuration);

  translateConfInfo(info, *detail);
  // translateConfInfo has just stored the incoming empty name, so the kept one is put back before
  // anything below reads it.
  if (keepName) detail->setName(*oldName);

  setMeetingManagerId(info.tChairman);
  setMeetingSpeakerId(info.tSpeaker);
  setStartTime(info.tStartTime);
  const TMtId_Api mine = myMeetingMemberId();
  const bool wasManager = detail->isManager();
  // The test for an empty id matters: while the own terminal is still 0/0 it would equal a
  // chairman of 0/0, and a meeting without a chairman would make this terminal its manager. The
  // speaker is guarded in the same way.
  detail->setIsManager(!mlists::isNone(info.tChairman) && equalMtId(info.tChairman, mine));
  detail->setIsSpeaker(!mlists::isNone(info.tSpeaker) && equalMtId(info.tSpeaker, mine));
  detail->setMeetingBitRate(info.wBitrate);
  // An RTC platform's grant (or loss) of the chair may come in this
  // information before any simple one: the change is this one's to report,
  // and a simple information that agrees later finds nothing changed.
  const bool chairChanged = wasManager != detail->isManager();
  // The changed mark is set to true here but not cleared; confSimpleInfoNotify clears it when its
  // information agrees with the role stored now.
  if (chairChanged) {
    setIsManagerChanged(true);
    changeMemberManager(mtIdToU64(info.tChairman));
    if (!meetingMemberArray().empty()) saveManagerNameAndSpeakerName();
  }

  // What counts is whether the mode is 1. Going from 0 to 1 or from 1 to 2 is reported, going from
  // 0 to 2 is not.
  if ((oldAssistantMode == 1) != (info.emDualMode == 1)) {
    meetingDetailDataChangeBlock_.raise(detail->meetingType(), 12, detail->assistantStreamMode() == 1);
  }

  const int32_t protocol = OrbModel::getRegisterProtocol();
  // Comes before the record handling below. After a lost chair the record type is 0 and the next
  // condition fails, so the platform's record mode does not overwrite it.
  if (protocol == mlists::kProtocolRtc && chairChanged) reportOwnChairChange();
  if (protocol == mlists::kProtocolRtc && detail->isManager()) {
    // The record mode as a recording state: none (0) and live only (2) as
    // they are, every recording mode as "recording".
    const int32_t mode = info.dwRecordMode;
    // Modes 0 and 2 pass through unchanged; 1, 3 or anything else becomes 1.
    const int32_t wanted = (mode == 0 || mode == 2) ? mode : 1;
    if (wanted != detail->recordType() && OrbModel::getisEnableVideo()) {
      detail->setRecordType(wanted);
      // The list is fetched again while a recording is on and a record id is already held. Without
      // an id this step is skipped and just the change is raised.
      if (mode != 0 && mode != 2 && detail->recordId().has_value()) getRecordList();
      recordInfomationChangeBlock_.raise(true);
    }
  }

  if (detail->isPortMode()) {
    // The layout is copied into the task, because info is local to this handler and long gone when
    // the task runs two seconds later.
    const TMtVmpParam_Api vmp = info.tVmpParam;
    runOnMainAfter(std::chrono::seconds(2), [this, vmp] { getVmpMembersFrom(vmp); });
  }

  if (nameChanged) {
    meetingDetailDataChangeBlock_.raise(detail->meetingType(), 5, true);
    OrbModel::changeMeetingChatroomName(confName);
  }

  if (protocol != mlists::kProtocolRtc && OrbModel::getPasswordMeeting()) {
    meetingDetailDataChangeBlock_.raise(detail->meetingType(), 13, true);
  }

  // Every platform's first information tells the window the meeting's mode.
  if (protocol != mlists::kProtocolRtc && modeLearnt) meetingInfoUpdateBlock_.raise(false, false, false, true);
  // Each difference is raised by itself with one flag set. In order the flags stand for the
  // watermark, the member count, the mute of all and the mix mode.
  if (protocol == mlists::kProtocolRtc) {
    if (detail->isWaterMarkOn() != oldWaterMark) meetingInfoUpdateBlock_.raise(true, false, false, false);
    if (detail->totalMemberNum() != oldMemberNum) meetingInfoUpdateBlock_.raise(false, true, false, false);
    if (detail->isAllMute() != oldAllMute) meetingInfoUpdateBlock_.raise(false, false, true, false);
    if (detail->mixType() != oldMixType || modeLearnt) meetingInfoUpdateBlock_.raise(false, false, false, true);

    // Pads to two digits: 9 becomes "09", 12 stays "12". With hour 9 and minute 5 the start text
    // is "09:05", from which the end time is computed with the duration.
    const auto twoDigits = [](int64_t v) {
      return v > 9 ? mlists::formatText("%ld", long(v)) : mlists::formatText("0%ld", long(v));
    };
    const std::string start = twoDigits(detail->startTimeHour()) + ":" + twoDigits(detail->startTimeMinute());
    detail->setMeetingEndTime(TimeUtil::getMeetingEndTimeFrom(start, int32_t(detail->durationTime())));

    // The platform is asked for the meeting's details, and the message waits half a second. The
    // task reads the end date and time from the detail when it runs, not now, so values stored in
    // between are the ones shown.
    if (durationChanged) {
      if (CMeetingCtrl* meeting = meetingCtrl()) meeting->RestGetInstantConfInfoByIDReq(detail->e164Text().c_str());
      runOnMainAfter(std::chrono::milliseconds(500), [this] {
        const auto& d = meetingDetailData_;
        meetingMessageBlock_.raise(3, d->endTimeDateText() + " " + d->meetingEndTimeText());
      });
    }
  }
}

// Overwrites its fields without looking at the old values, an empty name included. Callers that
// need the old state must save it first. The chair and speaker roles are not touched here, as they
// depend on the own terminal's id.
void MeetingModel::translateConfInfo(const TMtConfInfo_Api& info, MeetingDetailData& detail) {
  detail.setName(mlists::fieldText(info.achConfName));
  detail.setE164(mlists::fieldText(info.achConfE164));
  detail.setStartTimeHour(info.tStartTime.byHour);
  detail.setStartTimeMinute(info.tStartTime.byMinute);
  detail.setDurationTime(info.wDuration);
  detail.setAssistantStreamMode(info.emDualMode);
  // A composed picture counts only when a layout mode is set and it is broadcast; a layout that is
  // not broadcast leaves this false.
  detail.setIsMulitImage(info.tVmpParam.emVmpMode != 0 && info.tVmpParam.bBvmpBroadcast != 0);
  detail.setIsPortMode(mlists::lowByte(info.bIsPortMode));
  detail.setTotalMemberNum(int32_t(info.dwAudienceNum));
  detail.setIsWaterMarkOn(mlists::lowByte(info.bIsWatermark));
  detail.setIsAllMute(mlists::lowByte(info.bIsAllInitDumb));
  detail.setIsCancelMute(mlists::lowByte(info.bIsBanmtcancelmute));
  detail.setMixType(info.tMixParam.emDiscussMode);
  detail.setIsOpenModel(info.emOpenMode == 1);
  detail.setIsPureSfuType(info.emConfType == 2);
}

void MeetingModel::queryContactsWeiboInfoByE164Finish(int64_t /*unused*/) {
  logLine("MeetingModel queryContactsWeiboInfoByE164Finish");
  // Contact details have arrived, so the composed picture's members are drawn again if there are
  // some.
  if (!vmpMemberArray().empty()) vmpMemberUpdateBlock_.raise(true);
}

// ---- terminals

void MeetingModel::translateEntityInfo(const TMTEntityInfo_Api& entity, MeetingMemberData& member, bool withCsrc) {
  translateEntityFields(entity, member, withCsrc);
  // Without the member's handle the sender link cannot be kept here: the
  // handlers translate through translateEntityInfoToMember.
  member.setIsAssistantStreamSender(isAssistantSenderId(entity));
}

// The kept sender id counts just while there is a sender; without the first test an entry could
// match an id that no longer means anything.
bool MeetingModel::isAssistantSenderId(const TMTEntityInfo_Api& entity) const {
  return isHaveStreameSender() && equalMtId(TMtId_Api{entity.dwMcuId, entity.dwTerId}, assistantStreameSenderId());
}

// Fills what the entry carries and leaves the rest of the member alone: with no name alias the
// name keeps its value, and of two aliases of one type the later one wins. Mute, quiet and VIP are
// not part of an entry; the status and VIP handlers set them.
void MeetingModel::translateEntityFields(const TMTEntityInfo_Api& entity, MeetingMemberData& member, bool withCsrc) {
  const size_t aliases = std::min<size_t>(entity.tAlias.byAliasNum, mlists::kAliasMax);
  for (size_t i = 0; i < aliases; ++i) {
    const TMtAlias_Api& alias = entity.tAlias.atAlias[i];
    if (alias.emType == mlists::kAliasE164) {
      member.setE164(mlists::fieldText(alias.achAlias));
    } else if (alias.emType == mlists::kAliasName) {
      const std::string name = mlists::fieldText(alias.achAlias);
      // The name and its two pinyin forms are set together, so that a search by pinyin does not
      // run on an older name.
      member.setName(name);
      member.setNamePinyin(PinyinMatchUtil::chineseNameToPinYin(name));
      member.setNamePinyinHead(PinyinMatchUtil::wordChineseUTF8ToPinYin(name));
    }
  }
  member.setMemberType(entity.emType);
  member.setMcuId(entity.dwMcuId);
  member.setTerminalId(entity.dwTerId);
  // The range and offline lists pass false, so their members do not take an audio source from the
  // entry.
  if (withCsrc) member.setAudioCsrc(entity.dwAudssrc);
  member.setIsAudioMember(mlists::lowByte(entity.bIsOnlyAud));
  const TMtId_Api id{entity.dwMcuId, entity.dwTerId};
  // The roles come from the ids kept at this moment. When the chairman or speaker changes later,
  // changeMemberManager and changeMemberSpeaker bring the listed members up to date.
  member.setIsManager(equalMtId(id, meetingManagerId()));
  member.setIsSpeaker(equalMtId(id, meetingSpeakerId()));
}

// Makes a new member for each entry, not yet in a list. If the entry is the desktop sharing
// sender, the model's link to the sender is pointed at this new object, which is why the handlers
// use this and not translateEntityInfo.
MeetingMemberDataPtr MeetingModel::translateEntityInfoToMember(const TMTEntityInfo_Api& entity, bool withCsrc) {
  auto member = std::make_shared<MeetingMemberData>();
  translateEntityFields(entity, *member, withCsrc);
  if (isAssistantSenderId(entity)) {
    member->setIsAssistantStreamSender(true);
    setAssistantStreameSender(member);
  } else {
    member->setIsAssistantStreamSender(false);
  }
  return member;
}

void MeetingModel::confOnlineTerminalNotify(const Note& note) {
  const std::vector<TMTEntityInfo_Api> entries = entityEntries(note);
  TMtId_Api mine;
  {
    // Testing the id and putting the entries aside are one step under the lock, the counterpart of
    // the swap in myTerminalInfo. Entries are appended, so several early lists add up.
    std::lock_guard<std::mutex> guard(onlineListWaitLock_);
    mine = myMeetingMemberId();
    if (!mlists::isKnown(mine)) {
      onlineListBeforeOwnTerminal_.insert(onlineListBeforeOwnTerminal_.end(), entries.begin(), entries.end());
    }
  }
  logLine(mlists::formatText(
      "confOnlineTerminalNotify _myMeetingMemberId.dwMcuId:%d _myMeetingMemberId.dwTerId:%d , count = %d",
      int(mine.dwMcuId), int(mine.dwTerId), int(entries.size())));
  if (!mlists::isKnown(mine)) {
    // Whose list it is shows only with the own terminal: the list waits.
    logLine("confOnlineTerminalNotify the own terminal is not known yet: the list waits for it");
    return;
  }
  takeOnlineTerminals(entries, mine);
}

// Shared by the online list that arrives in order and the one that waited. Members are added
// first, then statuses, names, VIP marks and sorting run once over the full list, and the display
// is told at the end.
void MeetingModel::takeOnlineTerminals(const std::vector<TMTEntityInfo_Api>& entries, const TMtId_Api& mine) {
  bool needUpdate = false;
  bool renamed = false;
  for (const TMTEntityInfo_Api& entry : entries) {
    MeetingMemberDataPtr member = translateEntityInfoToMember(entry, true);
    logLine(mlists::formatText(
        "confOnlineTerminalNotify MemberData.name = %s,e164=%s,mcuId=%d,terId=%d,isaudio = %d,audiocsrc=%d",
        mlists::logText(member->name()).c_str(), mlists::logText(member->e164()).c_str(), int(member->mcuId()),
        int(member->terminalId()), int(member->isAudioMember()), int(member->audioCsrc())));
    // A recorder stays out of the member list and the played streams.
    if (member->memberType() != mlists::kRecorderType) {
      addMeetingMember(member);
      bool named = false;
      // Two separate results: true means a stream has to be played, named means an already played
      // stream has just got its member's name. The first needs rtcPlay, the second only a redraw.
      if (addPlayedRtcStreamDataByMeetingMember(member, &named)) needUpdate = true;
      renamed = renamed || named;
    }
    // Finding the own terminal in the list is the sign that it is in the conference, and the chat
    // room is joined then. This is why the list has to wait for the own id.
    if (entry.dwMcuId == mine.dwMcuId && entry.dwTerId == mine.dwTerId) {
      logLine("[self joinMeetingChatroom];");
      joinMeetingChatroom();
    }
  }

  // After the loop, because it walks the member list and would miss members added later. The names
  // below are looked up in the same list.
  getAllTerminalStatus();
  setMeetingManagerName();
  setMeetingSpeakerName();
  saveManagerNameAndSpeakerName();

  // The sender is held weakly and may be gone by now; lock keeps it alive while its name and
  // number are read.
  if (MeetingMemberDataPtr sender = assistantStreameSender().lock()) {
    const std::string name = sender->nameText();
    const std::string e164 = sender->e164Text();
    if (!name.empty() || !e164.empty()) {
      addMeetingHistoryData(mlists::formatText("当前%s(号码:%s)正在发送桌面共享", name.c_str(), e164.c_str()));
    }
  }

  // Must precede the sort: it sets the levels the sort goes by.
  matchVipListAndMeetingMemberArray();
  sortPlayStreamArrayByLevel();

  if (needUpdate) {
    logLine("confOnlineTerminalNotify needUpdate==YES rtcPlay:");
    rtcPlay(false);
    playedRtcStreamsUpdateBlock_.raise();
  } else if (renamed) {
    // Nothing to play anew, but a played stream has its member's name now.
    logLine("confOnlineTerminalNotify played stream named");
    playedRtcStreamsUpdateBlock_.raise();
  }
  if (!vmpMemberArray().empty()) {
    getVmpMembersContactInfo();
    if (!vmpMemberArray().empty()) vmpMemberUpdateBlock_.raise(true);
  }
}

void MeetingModel::terminalJoinNotify(const Note& note) {
  const auto entity = payloadOf<TMTEntityInfo_Api>(note, "TMTEntityInfo_Api");
  logLine(mlists::formatText("terminalJoinNotify byCnt = %d", int(entity.tAlias.byAliasNum)));
  // An entry without aliases has neither name nor number to show, so it is dropped before a member
  // is made of it.
  if (entity.tAlias.byAliasNum == 0) return;

  MeetingMemberDataPtr member = translateEntityInfoToMember(entity, true);
  logLine(mlists::formatText("terminalJoinNotify name=%s e164=%s mcuID=%d terID=%d memberType=%d",
                             mlists::logText(member->name()).c_str(), mlists::logText(member->e164()).c_str(),
                             int(member->mcuId()), int(member->terminalId()), int(member->memberType())));

  if (member->memberType() == mlists::kRecorderType) {
    // A recorder that joins means a recording is starting. The chair fetches the record list a
    // second later, and nothing is announced.
    if (meetingDetailData_->isManager()) runOnMainAfter(std::chrono::seconds(1), [this] { getRecordList(); });
    return;
  }

  // Before the messages below, since adding a new member puts its number in place of an empty
  // name.
  addMeetingMember(member);
  addMeetingHistoryData(mlists::formatText("[%s]加入会议", member->nameText().c_str()));
  meetingMessageBlock_.raise(0, mlists::announcedName(*member));

  bool renamed = false;
  const bool played = addPlayedRtcStreamDataByMeetingMember(member, &renamed);
  // True when some VIP is in the meeting, not just when the newcomer is one. Without a VIP the
  // played order is left alone.
  if (matchVipListAndMeetingMemberArray()) {
    logLine("terminalJoinNotify sort");
    sortPlayStreamArrayByLevel();
  }
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    // The just-joined list takes the same object as the member list; terminalLeftNotify removes it
    // from both.
    terminalJoinMemberArray_.push_back(member);
  }
  // A new stream is reported half a second later, a mere naming at once. The two conditions
  // exclude each other, so one join does not raise both.
  if (played) runOnMainAfter(std::chrono::milliseconds(500), [this] { playedRtcStreamsUpdateBlock_.raise(); });
  if (!played && renamed) playedRtcStreamsUpdateBlock_.raise();

  if (OrbModel::getRegisterProtocol() == mlists::kProtocolRtc) {
    (void)setTerminalStatusByEntityStatus(mlists::cachedStatus(confCtrl(), mlists::idOf(*member)));
  } else {
    // Off RTC the status arrives later through getTerminalStatusResult; on RTC it is read from the
    // API's cache right away.
    requestTerminalStatus(mlists::idOf(*member));
  }

  if (!vmpMemberArray().empty()) vmpMemberUpdateBlock_.raise(true);
}

void MeetingModel::terminalLeftNotify(const Note& note) {
  const auto id = payloadOf<TMtId_Api>(note, "TMtId_Api");
  logLine(mlists::formatText("terminalLeftNotify dwMcuId=%d dwTerId=%d", int(id.dwMcuId), int(id.dwTerId)));
  const auto& detail = meetingDetailData_;
  // The composed picture belongs to a terminal of its own; when that one leaves, the custom layout
  // is stopped before its member is removed.
  if (detail->isPortMode() && equalMtId(id, customVMPID())) stopCustomVMP();

  // The departed terminal for two seconds; a later departure keeps its own
  // two seconds.
  setExistmemberId(id);
  runOnMainAfter(std::chrono::seconds(2), [this, id] {
    // The comparison protects a later departure. If A leaves at 0 s and B at 1 s, A's task at 2 s
    // finds B and leaves it, and B's own task clears it at 3 s.
    if (equalMtId(existmemberId(), id)) setExistmemberId(TMtId_Api{0, 0});
  });

  removeMemberFromTerminalJoinMemberArrayByMtId(id);
  // The removed member is handed back so that its name can still be logged and announced after it
  // has left the list.
  MeetingMemberDataPtr removed = removeMeetingMemberByMtId(id);
  logLine(mlists::formatText("terminalLeftNotify name=%s e164=%s mcuID=%d terID=%d",
                             removed ? mlists::logText(removed->name()).c_str() : "(null)",
                             removed ? mlists::logText(removed->e164()).c_str() : "(null)", int(id.dwMcuId),
                             int(id.dwTerId)));
  // A terminal that was not listed leaves without a message, but its stream is still looked for
  // below.
  if (removed) {
    matchVipListAndMeetingMemberArray();
    addMeetingHistoryData(mlists::formatText("[%s]离开会议", removed->nameText().c_str()));
    meetingMessageBlock_.raise(1, mlists::announcedName(*removed));
  }

  if (removePlayedRtcStreamDataByMtId(id) >= 0) {
    logLine("terminalLeftNotify needUpdate");
    // While a single terminal is being viewed, a departure matters to the display only if the
    // composed picture's terminal is the one that left; the forced broadcast ends with it.
    if (detail->isViewMt()) {
      if (equalMtId(id, customVMPID())) {
        detail->setIsForceBroadcast(false);
        playedRtcStreamsUpdateBlock_.raise();
      }
    } else {
      playedRtcStreamsUpdateBlock_.raise();
    }
  }
}

void MeetingModel::vipListNotify(const Note& note) {
  const auto list = payloadOf<TMtIdList_Api>(note, "TMtIdList_Api");
  logLine(mlists::formatText("vipListNotify dwCount = %d", int(list.dwMtIdNum)));
  // Limits the copy to the array's capacity: a count of 300 copies 256 ids.
  const uint32_t n = std::min(list.dwMtIdNum, mlists::kVipMax);
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    // The new list replaces the old one as a whole. The lock is released before the next line,
    // because matchVipListAndMeetingMemberArray takes it itself.
    vipListArray_.assign(list.atMtId, list.atMtId + n);
  }
  // Evaluated from left to right: no listed VIP means no sort, and an unchanged order means no
  // replay.
  if (matchVipListAndMeetingMemberArray() && sortPlayStreamArrayByLevel()) rtcPlay(false);
  meetingDetailDataChangeBlock_.raise(0, 14, false);
}

// ---- terminal statuses

void MeetingModel::getAllTerminalStatus() {
  if (OrbModel::getRegisterProtocol() == mlists::kProtocolRtc) {
    for (const MeetingMemberDataPtr& m : meetingMemberArray()) {
      const TMtEntityStatus_Api status = mlists::cachedStatus(confCtrl(), mlists::idOf(*m));
      // The status names the terminal it belongs to. When the cache had nothing, the id is 0/0, no
      // member is found and the current marks stay.
      MeetingMemberDataPtr answered = selectMeetingMemberByMcuId(status.tMtId.dwMcuId, status.tMtId.dwTerId);
      if (!answered) continue;
      answered->setIsQuiet(mlists::lowByte(status.tStatus.bBquiet));
      answered->setIsMute(mlists::lowByte(status.tStatus.bBmute));
      // Taken after the look-up, which locks the same plain mutex; holding it across both would be
      // a deadlock. Setting the level requires it.
      std::lock_guard<std::mutex> guard(meetingMemberCondition_);
      setRtcStreamDataLevelWithMeetingMemberData(*answered);
    }
    return;
  }
  for (const MeetingMemberDataPtr& m : meetingMemberArray()) requestTerminalStatus(mlists::idOf(*m));
}

void MeetingModel::requestTerminalStatus(const TMtId_Api& id) {
  // Off RTC the conference answers with the terminal's status (event 2089).
  logLine(mlists::formatText("MeetingModel GetSpecTerStatusCmd mcuId=%d terId=%d", int(id.dwMcuId), int(id.dwTerId)));
  // The command gets the address of a local copy, so the caller's id stays as it is.
  TMtId_Api asked = id;
  if (CConfCtrl* conf = confCtrl()) (void)conf->GetSpecTerStatusCmd(&asked);
}

void MeetingModel::getTerStatusListResult(const Note& /*note*/) { logLine("getTerStatusListResult"); }

void MeetingModel::getTerminalStatusResult(const Note& note) {
  logLine("getTerminalStatusResult");
  const auto status = payloadOf<TMtEntityStatus_Api>(note, "TMtEntityStatus_Api");
  if (setTerminalStatusByEntityStatus(status)) {
    // Gathers bursts. If three statuses change the order within 100 ms, three tasks are queued,
    // but the first one plays and clears the mark and the other two return at once.
    setIsNeedReplay(true);
    runOnMainAfter(std::chrono::milliseconds(500), [this] {
      if (!isNeedReplay()) return;
      logLine("getTerminalStatusResult rtcPlay:");
      rtcPlay(false);
      setIsNeedReplay(false);
    });
  }
  // Raised for a status of an unknown terminal as well; the text tells the receiver whether the
  // own terminal is meant.
  meetingMessageBlock_.raise(2, std::string(equalMtId(status.tMtId, myMeetingMemberId()) ? "IsLocal" : ""));
}

// Returns true when the played order changed and the streams need to be played again. It is false
// for an unknown terminal and for a member near the front, though the marks of the latter are
// updated.
bool MeetingModel::setTerminalStatusByEntityStatus(const TMtEntityStatus_Api& status) {
  MeetingMemberDataPtr member = selectMeetingMemberByMcuId(status.tMtId.dwMcuId, status.tMtId.dwTerId);
  logLine(mlists::formatText("setTerminalStatus memberName=%s",
                             member ? mlists::logText(member->name()).c_str() : "(null)"));
  if (!member) return false;
  // Stays 0 when the member has no number or is not found by it, which the limit below treats as a
  // place at the front, so no sort follows.
  size_t position = 0;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    const OptText number = member->e164();
    for (size_t i = 0; i < meetingMemberArray_.size(); ++i) {
      if (number && meetingMemberArray_[i]->e164() == number) {
        position = i;
        break;
      }
    }
  }
  member->setIsQuiet(mlists::lowByte(status.tStatus.bBquiet));
  member->setIsMute(mlists::lowByte(status.tStatus.bBmute));
  logLine(mlists::formatText("setTerminalStatus memberName=%s e164=%s terID=%d isMute=%d",
                             mlists::logText(member->name()).c_str(), mlists::logText(member->e164()).c_str(),
                             int(member->terminalId()), int(member->isMute())));
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    setRtcStreamDataLevelWithMeetingMemberData(*member);
  }
  // Both limits must be reached. With eight streams played, a change of the member at index 6
  // sorts and one at index 5 does not; with five streams played nothing is sorted.
  if (playedRtcStreamsArray().size() < mlists::kStatusSortFrom || position < mlists::kStatusSortFrom) return false;
  return sortPlayStreamArrayByLevel();
}

// ---- the range lists

void MeetingModel::onMianConfTerminalInfo(const Note& note) {
  logLine("onMianConfTerminalInfo");
  // Read here, on the client API's thread: the entries are the API's only
  // for this call.
  const std::vector<TMTEntityInfo_Api> entries = entityEntries(note);
  logLine(mlists::formatText("onMianConfTerminalInfo:count=%d", int(entries.size())));
  std::vector<MeetingMemberDataPtr> collected;
  collected.reserve(entries.size());
  for (const TMTEntityInfo_Api& entry : entries) {
    MeetingMemberDataPtr member = translateEntityInfoToMember(entry, false);
    logLine(mlists::formatText("onMianConf MemberData.name = %s,e164=%s,mcuId=%d,terId=%d,isaudio = %d,audiocsrc=%d",
                               mlists::logText(member->name()).c_str(), mlists::logText(member->e164()).c_str(),
                               int(member->mcuId()), int(member->terminalId()), int(member->isAudioMember()),
                               int(member->audioCsrc())));
    // An entry carries no mute state, so the member takes over that of the listed member with the
    // same ids.
    if (MeetingMemberDataPtr online = selectMeetingMemberByMcuId(member->mcuId(), member->terminalId())) {
      member->setIsMute(online->isMute());
    }
    collected.push_back(std::move(member));
  }

  // The list work off the API's thread (the pool knows no priorities).
  std::weak_ptr<const int> alive = memberListsAlive_;
  // The task owns the collected members; the notification is not needed any more.
  runLowPriority([this, alive, collected = std::move(collected)] {
    // The token is tested before the model is touched: once its owner has let it go, the list is
    // dropped.
    if (!alive.lock()) return;
    const auto& detail = meetingDetailData_;
    // For an audience terminal the new list replaces the old members. Those whose number is the
    // conference's own stay, which is how addMeetingMember recognises the composed picture's
    // member.
    if (detail->isbEnableAudience() && detail->isAudience()) {
      const OptText confNumber = detail->e164();
      // The lock ends with this block. addMeetingMember below takes it again for each member and
      // would block forever if it were still held.
      std::lock_guard<std::mutex> guard(meetingMemberCondition_);
      // Runs from the back, so an erase does not move the entries still to be looked at: after
      // erasing index 4, indexes 3 to 0 are where they were.
      for (size_t i = meetingMemberArray_.size(); i-- > 0;) {
        if (meetingMemberArray_[i]->e164() != confNumber) meetingMemberArray_.erase(meetingMemberArray_.begin() + i);
      }
    }
    bool renamed = false;
    for (const MeetingMemberDataPtr& member : collected) {
      if (member->memberType() == mlists::kRecorderType) continue;
      addMeetingMember(member);
      bool named = false;
      addPlayedRtcStreamDataByMeetingMember(member, &named);
      renamed = renamed || named;
    }
    meetingInfoUpdateBlock_.raise(false, true, false, false);
    if (renamed) playedRtcStreamsUpdateBlock_.raise();
  });
}

void MeetingModel::onConfOffTerminalInfoResponse(const Note& note) {
  logLine("onConfOffTerminalInfoResponse");
  const std::vector<TMTEntityInfo_Api> entries = entityEntries(note);
  logLine(mlists::formatText("onConfOffTerminalInfoResponse:count=%d", int(entries.size())));
  std::vector<MemberDetailDataPtr> previous;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    // The list starts empty and is rebuilt from the entries, so an empty answer leaves it empty.
    // The old rows live on in previous, from which addNotMeetingMember takes the contacts and
    // calling marks.
    previous.swap(notMeetingMemberArray_);
  }
  for (const TMTEntityInfo_Api& entry : entries) {
    MeetingMemberDataPtr member = translateEntityInfoToMember(entry, false);
    logLine(mlists::formatText("OnConfOffTerminal MemberData.name=%s,e164=%s,mcuId=%d,terId=%d",
                               mlists::logText(member->name()).c_str(), mlists::logText(member->e164()).c_str(),
                               int(member->mcuId()), int(member->terminalId())));
    // A terminal without name and number would be a blank row, so its IPv4 address becomes the
    // name.
    if (member->nameText().empty() && member->e164Text().empty() && entry.tIp.emIpType == 0) {
      const std::string ip = mlists::dottedIpv4(entry.tIp.dwIp);
      member->setName(ip);
      logLine(mlists::formatText("OnConfOffTerminal ipString = %s", ip.c_str()));
    }
    if (member->memberType() != mlists::kRecorderType) addNotMeetingMember(member, previous);
  }
  meetingInfoUpdateBlock_.raise(false, true, false, false);
}

// ---- adding members

void MeetingModel::addMeetingMember(const MeetingMemberDataPtr& member) {
  if (!member) return;
  const OptText confNumber = meetingDetailData_->e164();
  bool replacedCsrc = false;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    // The incoming member's composed-picture mark is still unset here.
    const auto found = std::find_if(meetingMemberArray_.begin(), meetingMemberArray_.end(), [&](const auto& m) {
      return m->mcuId() == member->mcuId() && m->terminalId() == member->terminalId() &&
             m->isVmpMeetingMember() == member->isVmpMeetingMember();
    });
    if (found != meetingMemberArray_.end()) {
      // Known already: only a new audio source is taken over.
      if (member->audioCsrc() != 0) {
        (*found)->setAudioCsrc(member->audioCsrc());
        // Just noted here and logged after the lock is released.
        replacedCsrc = true;
      }
    } else {
      const OptText number = member->e164();
      // A member whose number is the conference's own is the composed picture and not a
      // participant. The mark is set before the member enters the list, so readers do not see it
      // without.
      member->setIsVmpMeetingMember(number && confNumber && *number == *confNumber);
      if (member->nameText().empty()) member->setName(number);
      meetingMemberArray_.push_back(member);
    }
  }
  if (replacedCsrc) logLine("meetingModel memberIsExist = YES replace audioCsrc value");
}

// A new object, so changes to a row's contact do not reach the directory's record. The name serves
// as the sort key as well.
std::shared_ptr<ContactData> MeetingModel::contactOfDirectoryUser(const ContactData& user) {
  auto contact = std::make_shared<ContactData>();
  contact->niid = user.niid;
  contact->jid = user.jid;
  contact->name = user.name;
  contact->e164 = user.e164;
  contact->sort = user.name;
  contact->portrait64 = user.portrait64;
  contact->email = user.email;
  contact->phoneNo = user.phoneNo;
  contact->department = user.department;
  contact->sortNamePinyin = user.sortNamePinyin;
  contact->sortMarkNamePinyin = user.sortMarkNamePinyin;
  return contact;
}

void MeetingModel::addNotMeetingMember(const MeetingMemberDataPtr& member,
                                       const std::vector<MemberDetailDataPtr>& tempArray) {
  if (!member) return;
  auto row = std::make_shared<MemberDetailData>();
  row->setMeetingMemberData(member);

  // The contact: the contacts model's (none is linked), else the one the
  // previous list lent, else one made from the directory or the member.
  MemberDetailDataPtr lender;
  // The first old row with the same number or the same ids lends its contact, which spares the
  // directory look-up when a list is refreshed.
  for (const MemberDetailDataPtr& d : tempArray) {
    MeetingMemberDataPtr m = d->meetingMemberData();
    if (m && (mlists::sameNumber(m->e164(), member->e164()) ||
              (m->mcuId() == member->mcuId() && m->terminalId() == member->terminalId()))) {
      lender = d;
      break;
    }
  }
  if (lender) {
    // Old and new row share this contact object; it is not copied.
    row->setContactData(lender->contactData());
  } else {
    std::shared_ptr<ContactData> contact;
    // The directory is asked by number. If it does not know the terminal, the contact is made from
    // the member, with the number as its sort key.
    if (std::shared_ptr<ContactData> user = deps_.orgUserLookup->contactByE164(member->e164Text())) {
      contact = contactOfDirectoryUser(*user);
    } else {
      contact = std::make_shared<ContactData>();
      contact->e164 = member->e164();
      contact->sort = member->e164();
      contact->name = member->name();
    }
    row->setContactData(std::move(contact));
  }
  row->setIsFriend(false);
  row->setIsNotMeetingMember(true);

  // The calling marks: the previous row moves from calling to rejected and
  // from rejected to idle; a terminal new to a list that was there calls.
  MemberDetailDataPtr before;
  for (const MemberDetailDataPtr& d : tempArray) {
    MeetingMemberDataPtr m = d->meetingMemberData();
    if (m && mlists::sameTerminal(*m, *member)) {
      before = d;
      break;
    }
  }
  if (before) {
    // The old row is advanced and its marks are then copied. A terminal missing from one list and
    // new in the next is calling; in the list after that it is rejected, then idle. With no old
    // rows at all the first list starts idle.
    if (before->isCalling()) {
      before->setIsRejectCall(true);
      before->setIsCalling(false);
    } else if (before->isRejectCall()) {
      before->setIsRejectCall(false);
    }
    row->setIsCalling(before->isCalling());
    row->setIsRejectCall(before->isRejectCall());
  } else if (!tempArray.empty()) {
    row->setIsCalling(true);
  }

  size_t count = 0;
  const void* list = nullptr;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    // One answer may name a terminal twice; the first row stays and the later one is dropped.
    const bool listed = std::any_of(notMeetingMemberArray_.begin(), notMeetingMemberArray_.end(), [&](const auto& d) {
      MeetingMemberDataPtr m = d->meetingMemberData();
      return m && mlists::sameTerminal(*m, *member);
    });
    if (!listed) notMeetingMemberArray_.push_back(std::move(row));
    // Count and address are taken under the lock, so the log line can be written outside it.
    count = notMeetingMemberArray_.size();
    list = &notMeetingMemberArray_;
  }
  logLine(mlists::formatText("notMeetingMemberArray.count = %lu notMeetingMemberArray = %p",
                             static_cast<unsigned long>(count), list));
}

// Works in two passes under the member lock, so callers must not hold it. The first clears the
// marks of all members, so one dropped from the VIP list loses its rank; the second marks those
// listed. Returns true if at least one VIP is in the meeting.
bool MeetingModel::matchVipListAndMeetingMemberArray() {
  bool marked = false;
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  for (const MeetingMemberDataPtr& m : meetingMemberArray_) {
    m->setIsVip(false);
    setRtcStreamDataLevelWithMeetingMemberData(*m);
  }
  for (const TMtId_Api& id : vipListArray_) {
    for (const MeetingMemberDataPtr& m : meetingMemberArray_) {
      if (!m->hasId(id.dwMcuId, id.dwTerId)) continue;
      m->setIsVip(true);
      setRtcStreamDataLevelWithMeetingMemberData(*m);
      marked = true;
      // One member per VIP id is marked, the first found; ids with no member in the meeting are
      // passed over.
      break;
    }
  }
  return marked;
}

// ---- look-ups

bool MeetingModel::isLocalTerMinalByMcuId(uint32_t mcuId, uint32_t terId) const {
  return equalMtId(TMtId_Api{mcuId, terId}, myMeetingMemberId());
}

std::string MeetingModel::getMeetingMemberNameByMcuId(uint32_t mcuId, uint32_t terId) const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  for (const MeetingMemberDataPtr& m : meetingMemberArray_) {
    if (!m->hasId(mcuId, terId)) continue;
    std::string name = m->nameText();
    // An empty name gives way to the number. An unknown terminal yields an empty string, which
    // looks the same as a member with neither.
    return name.empty() ? m->e164Text() : name;
  }
  return {};
}

bool MeetingModel::getCurrentMemberIsInMeeting(const MeetingMemberData& member) const {
  const uint32_t mcu = member.mcuId();
  const uint32_t ter = member.terminalId();
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  return std::any_of(meetingMemberArray_.begin(), meetingMemberArray_.end(),
                     [&](const MeetingMemberDataPtr& m) { return m->hasId(mcu, ter); });
}

// Returns a shared handle, which stays valid after the lock is released and even if the member is
// removed meanwhile. It may be null, so callers must test it.
MeetingMemberDataPtr MeetingModel::selectMeetingMemberByMcuId(uint32_t mcuId, uint32_t terId) const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  for (const MeetingMemberDataPtr& m : meetingMemberArray_) {
    if (m->hasId(mcuId, terId)) return m;
  }
  return nullptr;
}

MeetingMemberDataPtr MeetingModel::selectMeetingMemberByE164(const std::string& e164) const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  for (const MeetingMemberDataPtr& m : meetingMemberArray_) {
    const OptText number = m->e164();
    // A member without a number is passed over, even when the text looked for is empty.
    if (number && *number == e164) return m;
  }
  return nullptr;
}

MeetingMemberDataPtr MeetingModel::removeMeetingMemberByMtId(const TMtId_Api& id) {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  for (auto it = meetingMemberArray_.begin(); it != meetingMemberArray_.end(); ++it) {
    if (!(*it)->hasId(id.dwMcuId, id.dwTerId)) continue;
    // The handle is copied before the erase, which destroys the list's own and leaves the iterator
    // invalid.
    MeetingMemberDataPtr removed = *it;
    meetingMemberArray_.erase(it);
    return removed;
  }
  return nullptr;
}

bool MeetingModel::getMemberInTerminalJoinMemberArrayByMtId(const TMtId_Api& id) const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  return std::any_of(terminalJoinMemberArray_.begin(), terminalJoinMemberArray_.end(),
                     [&](const MeetingMemberDataPtr& m) { return m->hasId(id.dwMcuId, id.dwTerId); });
}

void MeetingModel::removeMemberFromTerminalJoinMemberArrayByMtId(const TMtId_Api& id) {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  auto it = std::find_if(terminalJoinMemberArray_.begin(), terminalJoinMemberArray_.end(),
                         [&](const MeetingMemberDataPtr& m) { return m->hasId(id.dwMcuId, id.dwTerId); });
  // A terminal that did not join during this time is simply not found, and nothing happens.
  if (it != terminalJoinMemberArray_.end()) terminalJoinMemberArray_.erase(it);
}

// ---- invitations and terminal requests

void MeetingModel::addMembers(const std::vector<InviteContact>& contacts) {
  for (const InviteContact& c : contacts) mlists::invite(confCtrl(), mlists::kAddrE164, c.e164);
  // The block is raised for an empty choice too, with an empty name and 0. Otherwise it gets the
  // first contact and the total: three contacts led by "Room A" give "Room A" and 3.
  if (contacts.empty()) {
    inviteMembersInMeetingBlock_.raise(std::string(), 0);
    return;
  }
  const InviteContact& first = contacts.front();
  inviteMembersInMeetingBlock_.raise(first.name.empty() ? first.e164 : first.name, uint64_t(contacts.size()));
}

void MeetingModel::addMemberByE164(const std::string& e164) {
  // Nothing is sent and no timer is started for an empty number.
  if (e164.empty()) return;
  mlists::invite(confCtrl(), mlists::kAddrE164, e164);
  startNotMeetingMemberTimer();
}

void MeetingModel::addMembersByPhoneNumber(const std::string& number) {
  mlists::invite(confCtrl(), mlists::kAddrDialNum, number);
}

void MeetingModel::addTelephoneMembers(const std::vector<InviteContact>& contacts) {
  // A telephone contact carries its number in jid, other contacts in phoneNo.
  for (const InviteContact& c : contacts)
    mlists::invite(confCtrl(), mlists::kAddrDialNum, c.isTelephoneContact ? c.jid : c.phoneNo);
}

void MeetingModel::callAllNotMeetingMembers() {
  for (const MemberDetailDataPtr& row : notMeetingMemberArray()) {
    // The mark is set before the timer starts, so the first tick already finds the row calling.
    row->setIsCalling(true);
    MeetingMemberDataPtr m = row->meetingMemberData();
    const std::string number = m ? m->e164Text() : std::string();
    if (!number.empty()) mlists::invite(confCtrl(), mlists::kAddrE164, number);
  }
  startNotMeetingMemberTimer();
}

void MeetingModel::startNotMeetingMemberTimer() {
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    // Repeated invitations find the timer running and leave it alone.
    if (notMeetingMemberTimer_) return;
  }
  // Made outside the lock (the timer list has a lock of its own); a timer
  // another thread made meanwhile wins.
  std::shared_ptr<MainTimer> timer =
      MainTimer::repeating(std::chrono::seconds(1), [this] { updateNotMeetingMember(); });
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  // Tested again, since the lock was free while the timer was made. Two running timers would
  // advance the calling marks twice a second, so the surplus one is cancelled.
  if (!notMeetingMemberTimer_) {
    notMeetingMemberTimer_ = std::move(timer);
  } else {
    timer->cancel();
  }
}

void MeetingModel::updateNotMeetingMember() {
  // For a terminal that is not the chair the timer keeps running, but the marks stand still.
  if (!meetingDetailData_->isManager()) return;
  bool changed = false;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    for (const MemberDetailDataPtr& row : notMeetingMemberArray_) {
      // Every row is advanced, whether or not an earlier one has changed; the result is merely
      // collected.
      if (row->advanceCallingTick()) changed = true;
    }
  }
  // Raised once per tick, after the lock is released, so the receiver may read the list.
  if (changed) meetingChairInviteFailedBlock_.raise(true);
}

void MeetingModel::deleteTerminalWith(const MeetingMemberData& member) {
  // Just the two ids are sent. The member stays listed here; terminalLeftNotify takes it out when
  // the departure is announced.
  const TMtId_Api id = mlists::idOf(member);
  if (CConfCtrl* conf = confCtrl()) conf->DropConfTerCmd(&id);
}

void MeetingModel::setConfWaterMark(bool on) {
  if (CConfCtrl* conf = confCtrl()) conf->SetWaterMark(on ? 1 : 0);
}

// Reports the name stored in the detail in the same two steps as a changed name in confInfoNotify:
// code 5, then the chat room. The caller has to store the name first.
void MeetingModel::meetingNameKnown() {
  const auto& detail = meetingDetailData_;
  meetingDetailDataChangeBlock_.raise(detail->meetingType(), 5, true);
  OrbModel::changeMeetingChatroomName(detail->nameText());
}

void MeetingModel::getConfInfo() {
  if (CConfCtrl* conf = confCtrl()) conf->GetConfInfoCmd();
}

void MeetingModel::getOnlineMtRangeTerReq() { mlists::rangeRequest(confCtrl(), mlists::kRangeOnline); }

void MeetingModel::getOfflineMtRangeTerReq() { mlists::rangeRequest(confCtrl(), mlists::kRangeOffline); }

}  // namespace orb
