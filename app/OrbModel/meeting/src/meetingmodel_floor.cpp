// MeetingModel: chair, speaker and floor requests: the applications and their
// answers, handing over the chair, muting and quieting, audio states,
// invitation failures and the drawing-right applications.
//
// The three application lists live under meetingMemberCondition_: every
// check-and-append and every take-and-empty is one critical section, and the
// requests and blocks follow once the lock is released.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "meetingtext.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/dcsctrl.h"
#include "orb/configfile.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"

namespace orb {

namespace floor_local {

// The application kinds receiveApplyBlock reports.
constexpr int32_t kApplyChair = 0;
constexpr int32_t kApplySpeak = 1;
constexpr int32_t kApplyCooperation = 3;
// meetingDetailDataChangeBlock's change kinds.
constexpr int32_t kChangeChair = 0;
constexpr int32_t kChangeMute = 3;
constexpr int32_t kChangeQuiet = 4;
// meetingMessageBlock: an invitation failed without naming the invitee.
constexpr int32_t kMessageInviteFailedUnnamed = 8;
// The registration protocol of RTC.
constexpr int32_t kFloorProtocolRtc = 2;
// A multi-party conference (MeetingConfigData::currentMemberNumberType).
constexpr int32_t kMultiParty = 0;
// The audio-status query: every terminal's status.
constexpr uint32_t kAudioStatusAll = 1;
// How many audio-status entries an answer holds.
constexpr size_t kAudioStatusMax = 20;
// The users one drawing-right request holds, and the widths copied into it.
constexpr size_t kOperatorUsersMax = 193;
constexpr size_t kOperatorConfNumberMax = 64;
constexpr size_t kOperatorUserNumberMax = 32;
constexpr size_t kOperatorUserNameMax = 256;
// The delayed steps on the main queue.
constexpr std::chrono::seconds kReleaseChairDelay{2};
constexpr std::chrono::seconds kNamedInviteRefreshDelay{2};
constexpr std::chrono::seconds kUnnamedInviteRefreshDelay{5};
// The local configuration keys of the microphone and loudspeaker.
constexpr const char* kMicrophoneStateKey = "MicrophoneState";
constexpr const char* kSpeakerStateKey = "SpeakerState";

using meetingtext::fieldText;
using meetingtext::formatText;

// A 32-bit flag of a payload read by its first byte.
inline bool floorLowByte(int32_t v) { return (static_cast<uint32_t>(v) & 0xffu) != 0; }

inline TMtId_Api floorIdOf(const MeetingMemberData& m) { return TMtId_Api{m.mcuId(), m.terminalId()}; }

// The text an application is shown by: the name, or the number without one.
inline std::string floorShownName(const MeetingMemberData& m) {
  std::string name = m.nameText();
  return name.empty() ? m.e164Text() : name;
}

// One user of a drawing-right request.
void floorFillOperatorUser(TDCSConfUserInfo_Api& out, const DcsUserInfoData& user) {
  std::memset(&out, 0, sizeof out);
  meetingtext::setField(out.achE164, user.e164Text(), kOperatorUserNumberMax);
  meetingtext::setField(out.achName, user.nameText(), kOperatorUserNameMax);
  out.emMttype = user.deviceType();
  out.bOnline = user.isOnline() ? 1 : 0;
  out.bIsoper = user.isOperator() ? 1 : 0;
  out.bIsconfadmin = user.isAdmin() ? 1 : 0;
}

bool floorHasE164(const std::vector<DcsUserInfoDataPtr>& list, const std::string& e164) {
  return std::any_of(list.begin(), list.end(), [&](const DcsUserInfoDataPtr& u) { return u->e164Text() == e164; });
}

}  // namespace floor_local

// ---- applications for the chair and the floor

void MeetingModel::applyChairNotify(const Note& note) {
  const auto id = payloadOf<TMtId_Api>(note, "TMtId_Api");
  logLine(floor_local::formatText("MeetingModel applyChairNotify mcuId=%u terId=%u", id.dwMcuId, id.dwTerId));
  MeetingMemberDataPtr member = selectMeetingMemberByMcuId(id.dwMcuId, id.dwTerId);
  if (!member) return;
  if (NDVersionUtil::versionIsOrbH323() && !meetingDetailData_->isManager()) {
    meetingDetailData_->setIsManager(true);
    meetingDetailDataChangeBlock_.raise(meetingDetailData_->meetingType(), floor_local::kChangeChair, true);
  }
  addApplication(applyChairMemberArray_, member, floor_local::kApplyChair);
}

void MeetingModel::applySpeakNotify(const Note& note) {
  const auto id = payloadOf<TMtId_Api>(note, "TMtId_Api");
  logLine(floor_local::formatText("MeetingModel applySpeakNotify mcuId=%u terId=%u", id.dwMcuId, id.dwTerId));
  MeetingMemberDataPtr member = selectMeetingMemberByMcuId(id.dwMcuId, id.dwTerId);
  if (!member) return;
  addApplication(applySpeakMemberArray_, member, floor_local::kApplySpeak);
}

void MeetingModel::addApplication(std::vector<MeetingMemberDataPtr>& list, const MeetingMemberDataPtr& member,
                                  int32_t kind) {
  // Pending means the same terminal: both the MCU id and the terminal id.
  bool pending = false;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    pending = std::any_of(list.begin(), list.end(), [&](const MeetingMemberDataPtr& m) {
      return m->hasId(member->mcuId(), member->terminalId());
    });
    if (!pending) list.push_back(member);
  }
  if (pending) {
    receiveApplyBlock_.raise(kind, std::nullopt, false);
    return;
  }
  receiveApplyBlock_.raise(kind, floor_local::floorShownName(*member), true);
}

void MeetingModel::applyChairResponse(const Note& note) {
  const auto success = payloadOf<int32_t>(note, "int");
  logLine(floor_local::formatText("MeetingModel applyChairResponse success=%d", int(success)));
  if (!meetingDetailData_->isManager() && success != 0) getAllTerminalStatus();
  if (OrbModel::getRegisterProtocol() == floor_local::kFloorProtocolRtc) return;
  if (!NDVersionUtil::versionIsOrbH323()) {
    runOnMainAfter(floor_local::kReleaseChairDelay, [this] { releaseChairman(); });
  }
  meetingDetailDataChangeBlock_.raise(meetingDetailData_->meetingType(), floor_local::kChangeChair,
                                      meetingDetailData_->isManager());
}

void MeetingModel::releaseChairResponse(const Note& note) {
  const auto id = payloadOf<TMtId_Api>(note, "TMtId_Api");
  logLine(floor_local::formatText("MeetingModel releaseChairResponse mcuId=%u terId=%u", id.dwMcuId, id.dwTerId));
  if (!NDVersionUtil::versionIsOrbH323()) return;
  meetingDetailDataChangeBlock_.raise(meetingDetailData_->meetingType(), floor_local::kChangeChair,
                                      meetingDetailData_->isManager());
}

void MeetingModel::releaseSpeakResponse(const Note& note) {
  const auto id = payloadOf<TMtId_Api>(note, "TMtId_Api");
  logLine(floor_local::formatText("MeetingModel releaseSpeakResponse mcuId=%u terId=%u", id.dwMcuId, id.dwTerId));
}

void MeetingModel::isSpeakerNotify(const Note& /*note*/) {
  logLine("MeetingModel isSpeakerNotify");
  meetingDetailData_->setIsSpeaker(true);
}

// ---- the local microphone and loudspeaker as the conference reports them

void MeetingModel::muteNotify(const Note& note) {
  const bool mute = floor_local::floorLowByte(payloadOf<int32_t>(note, "int"));
  logLine(floor_local::formatText("MeetingModel muteNotify mute=%d", mute ? 1 : 0));
  meetingDetailData_->setIsMute(mute);
  meetingConfigData_->setIsMute(mute);
  meetingDetailDataChangeBlock_.raise(meetingDetailData_->meetingType(), floor_local::kChangeMute, mute);
  const TMtId_Api me = myMeetingMemberId();
  if (MeetingMemberDataPtr local = selectMeetingMemberByMcuId(me.dwMcuId, me.dwTerId)) local->setIsMute(mute);
}

void MeetingModel::quietNotify(const Note& note) {
  const bool quiet = floor_local::floorLowByte(payloadOf<int32_t>(note, "int"));
  logLine(floor_local::formatText("MeetingModel quietNotify quiet=%d", quiet ? 1 : 0));
  meetingDetailData_->setIsQuiet(quiet);
  meetingConfigData_->setIsQuiet(quiet);
  meetingDetailDataChangeBlock_.raise(meetingDetailData_->meetingType(), floor_local::kChangeQuiet, quiet);
  if (!OrbModel::getIsInMeeting()) return;
  const TMtId_Api me = myMeetingMemberId();
  if (MeetingMemberDataPtr local = selectMeetingMemberByMcuId(me.dwMcuId, me.dwTerId)) local->setIsQuiet(quiet);
}

void MeetingModel::getMtListAudStatusNotify(const Note& note) {
  const auto list = payloadOf<TerAudStatusList_Api>(note, "TerAudStatusList_Api");
  const size_t count = std::min<size_t>(list.dwTerstatuslistNum, floor_local::kAudioStatusMax);
  logLine(floor_local::formatText("MeetingModel getMtListAudStatusNotify count=%u", list.dwTerstatuslistNum));
  for (size_t i = 0; i < count; ++i) {
    const TerminalStatus_Api& entry = list.atTerstatuslist[i];
    MeetingMemberDataPtr member = selectMeetingMemberByMcuId(entry.tMtid.dwMcuId, entry.tMtid.dwTerId);
    if (member) member->setIsMute((entry.dwDwmute & 0xffu) != 0);
  }
  getMemberAudioStatusBlock_.raise();
}

void MeetingModel::makeTerMuteNotify(const Note& note) {
  const bool mute = floor_local::floorLowByte(payloadOf<int32_t>(note, "BOOL32"));
  logLine(floor_local::formatText("MeetingModel makeTerMuteNotify mute=%d", mute ? 1 : 0));
  microphoneStateChangeBlock_.raise(mute);
}

// ---- failed invitations

void MeetingModel::chairInviteMtFailedResult(const Note& note) {
  const auto addr = payloadOf<TMtAddr_Api>(note, "TMtAddr_Api");
  const auto reason = payloadOf<int32_t>(note, "EmMtCallDisReason_Api");
  const std::string alias = floor_local::fieldText(addr.achAlias);
  logLine("MeetingModel chairInviteMtFailedResult alias=" + alias + " reason=" + std::to_string(reason));
  if (alias.empty()) {
    meetingMessageBlock_.raise(floor_local::kMessageInviteFailedUnnamed, std::nullopt);
    startInviteFailedRefresh(floor_local::kUnnamedInviteRefreshDelay, false);
    return;
  }
  bool matched = false;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    for (const MemberDetailDataPtr& row : notMeetingMemberArray_) {
      MeetingMemberDataPtr m = row->meetingMemberData();
      if (!m || (m->nameText() != alias && m->e164Text() != alias)) continue;
      row->setIsCalling(false);
      row->setIsCallingTimer(false);
      row->setIsCallingCount(0);
      row->setIsRejectCall(true);
      row->setIsRejectCallTimer(true);
      row->setIsRejectCallCount(0);
      matched = true;
      break;
    }
  }
  if (matched) {
    meetingChairInviteFailedBlock_.raise(true);
    return;
  }
  startInviteFailedRefresh(floor_local::kNamedInviteRefreshDelay, true);
}

void MeetingModel::startInviteFailedRefresh(Clock::Ms delay, bool endFlag) {
  if (!meetingDetailData_->isManager()) return;
  // One refresh at a time: the flag is taken here and given back when it ends.
  bool idle = false;
  if (!isChairInviteMtFailed_.compare_exchange_strong(idle, true)) return;
  getOfflineMtRangeTerReq();
  runOnMainAfter(delay, [this, endFlag] {
    setIsChairInviteMtFailed(false);
    meetingChairInviteFailedBlock_.raise(endFlag);
  });
}

// ---- drawing rights

void MeetingModel::dcsUserApplyOperNotify(const Note& note) {
  // The payload is half a page: read from the heap.
  auto info = std::make_unique<TDCSUserInfo_Api>(payloadOf<TDCSUserInfo_Api>(note, "TDCSUserInfo_Api"));
  auto user = std::make_shared<DcsUserInfoData>();
  translateConfUserInfo(*info, *user);
  const std::string e164 = user->e164Text();
  logLine("MeetingModel dcsUserApplyOperNotify e164=" + e164);

  bool wasEmpty = false;
  bool pending = false;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    wasEmpty = applyCooperationMemberArray_.empty();
    pending = floor_local::floorHasE164(applyCooperationMemberArray_, e164);
  }
  if (pending) {
    receiveApplyBlock_.raise(floor_local::kApplyCooperation, std::nullopt, false);
    return;
  }

  // The name, when the application has none: from the participant with that
  // number (first application only), else from the organisation.
  std::string shown;
  if (wasEmpty) {
    if (user->nameText().empty()) {
      MeetingMemberDataPtr member = selectMeetingMemberByE164(e164);
      if (member && !member->nameText().empty()) user->setName(member->nameText());
    }
    if (user->nameText().empty()) {
      if (std::shared_ptr<ContactData> contact = deps_.orgUserLookup->contactByE164(e164);
          contact && contact->name.has_value()) {
        user->setName(*contact->name);
      }
      shown = e164;
    } else {
      shown = user->nameText();
    }
  } else {
    if (user->nameText().empty()) {
      if (std::shared_ptr<ContactData> contact = deps_.orgUserLookup->contactByE164(e164);
          contact && contact->name.has_value()) {
        user->setName(*contact->name);
      }
    }
    shown = user->nameText().empty() ? e164 : user->nameText();
  }

  {
    // Another application of that number may have come in meanwhile.
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    pending = floor_local::floorHasE164(applyCooperationMemberArray_, e164);
    if (!pending) applyCooperationMemberArray_.push_back(user);
  }
  if (pending) {
    receiveApplyBlock_.raise(floor_local::kApplyCooperation, std::nullopt, false);
    return;
  }
  receiveApplyBlock_.raise(floor_local::kApplyCooperation, shown, true);
}

void MeetingModel::sendOperatorUsers(const std::vector<DcsUserInfoDataPtr>& users, bool grant) {
  CDcsCtrl* dcs = dcsCtrl();
  if (dcs == nullptr) return;
  const std::string confNumber = meetingDetailData_->e164Text();
  auto req = std::make_unique<TDCSOperator_Api>();
  // At least one request (an empty list too), then one per 193 users.
  size_t from = 0;
  do {
    const size_t n = std::min(users.size() - from, floor_local::kOperatorUsersMax);
    std::memset(req.get(), 0, sizeof *req);
    meetingtext::setField(req->achConfe164, confNumber, floor_local::kOperatorConfNumberMax);
    req->dwUserlistNum = uint32_t(n);
    for (size_t i = 0; i < n; ++i) floor_local::floorFillOperatorUser(req->atUserlist[i], *users[from + i]);
    if (grant) {
      (void)dcs->DCSAddOperatorReq(req.get());
    } else {
      (void)dcs->DCSRejectOperatorCmd(req.get());
    }
    from += n;
  } while (from < users.size());
}

DcsUserInfoDataPtr MeetingModel::cooperationAt(uint64_t index) const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  if (index >= applyCooperationMemberArray_.size()) return nullptr;
  return applyCooperationMemberArray_[size_t(index)];
}

std::vector<DcsUserInfoDataPtr> MeetingModel::takeCooperations() {
  std::vector<DcsUserInfoDataPtr> users;
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  users.swap(applyCooperationMemberArray_);
  return users;
}

void MeetingModel::acceptApplyCooperationAtIndex(uint64_t index) {
  logLine(floor_local::formatText("MeetingModel acceptApplyCooperationAtIndex index=%llu", (unsigned long long)index));
  if (DcsUserInfoDataPtr user = cooperationAt(index)) sendOperatorUsers({user}, true);
}

void MeetingModel::rejectApplyCooperationAtIndex(uint64_t index) {
  logLine(floor_local::formatText("MeetingModel rejectApplyCooperationAtIndex index=%llu", (unsigned long long)index));
  if (DcsUserInfoDataPtr user = cooperationAt(index)) sendOperatorUsers({user}, false);
}

void MeetingModel::acceptApplyCooperationWithIndexArray(const std::vector<uint64_t>& indices) {
  logLine(floor_local::formatText("MeetingModel acceptApplyCooperationWithIndexArray count=%zu", indices.size()));
  const std::vector<DcsUserInfoDataPtr> pending = takeCooperations();
  // In the given order; an index outside the list names nobody.
  std::vector<DcsUserInfoDataPtr> users;
  for (uint64_t i : indices) {
    if (i < pending.size()) users.push_back(pending[size_t(i)]);
  }
  if (!users.empty()) sendOperatorUsers(users, true);
}

void MeetingModel::acceptAllApplyCooperation() {
  logLine("MeetingModel acceptAllApplyCooperation");
  sendOperatorUsers(takeCooperations(), true);
}

void MeetingModel::rejectAllApplyCooperation() {
  logLine("MeetingModel rejectAllApplyCooperation");
  sendOperatorUsers(takeCooperations(), false);
}

// ---- single entries of the request lists

namespace floor_local {

template <typename Entry>
size_t floorRemoveAt(std::vector<Entry>& list, uint64_t index) {
  if (index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  return list.size();
}

}  // namespace floor_local

size_t MeetingModel::removeApplySpeakMemberAtIndex(uint64_t index) {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  return floor_local::floorRemoveAt(applySpeakMemberArray_, index);
}

size_t MeetingModel::removeApplyChairMemberAtIndex(uint64_t index) {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  return floor_local::floorRemoveAt(applyChairMemberArray_, index);
}

size_t MeetingModel::removeApplyCooperationMemberAtIndex(uint64_t index) {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  return floor_local::floorRemoveAt(applyCooperationMemberArray_, index);
}

// ---- requests of the chair and the floor

void MeetingModel::applyChairman() {
  logLine("MeetingModel applyChairman");
  if (CConfCtrl* conf = confCtrl()) (void)conf->ApplyChairmanCmd();
}

void MeetingModel::releaseChairman() {
  logLine("MeetingModel releaseChairman");
  if (CConfCtrl* conf = confCtrl()) (void)conf->WithDrawChairmanCmd();
}

void MeetingModel::applySpeaker() {
  logLine("MeetingModel applySpeaker");
  if (CConfCtrl* conf = confCtrl()) (void)conf->ApplySpeakerCmd();
}

MeetingMemberDataPtr MeetingModel::takeApplicationAt(std::vector<MeetingMemberDataPtr>& list, uint64_t index) {
  MeetingMemberDataPtr chosen;
  std::vector<MeetingMemberDataPtr> old;
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  if (index < list.size()) chosen = list[size_t(index)];
  old.swap(list);
  return chosen;
}

void MeetingModel::acceptApplyChairAtIndex(uint64_t index) {
  logLine(floor_local::formatText("MeetingModel acceptApplyChairAtIndex index=%llu", (unsigned long long)index));
  MeetingMemberDataPtr member = takeApplicationAt(applyChairMemberArray_, index);
  if (!member) return;
  const TMtId_Api id = floor_local::floorIdOf(*member);
  if (CConfCtrl* conf = confCtrl()) (void)conf->ChairSpecNewChairCmd(&id);
}

void MeetingModel::rejectApplyChair() {
  logLine("MeetingModel rejectApplyChair");
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  applyChairMemberArray_.clear();
}

void MeetingModel::acceptApplySpeakAtIndex(uint64_t index) {
  logLine(floor_local::formatText("MeetingModel acceptApplySpeakAtIndex index=%llu", (unsigned long long)index));
  MeetingMemberDataPtr member = takeApplicationAt(applySpeakMemberArray_, index);
  if (!member) return;
  const TMtId_Api id = floor_local::floorIdOf(*member);
  setMeetingSpeakerId(id);
  if (CConfCtrl* conf = confCtrl()) (void)conf->ChairSpecSpeakerCmd(&id);
}

void MeetingModel::rejectAllApplySpeak() {
  logLine("MeetingModel rejectAllApplySpeak");
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  applySpeakMemberArray_.clear();
}

void MeetingModel::assignChairWithMemberData(const MeetingMemberData& member) {
  const TMtId_Api id = floor_local::floorIdOf(member);
  logLine(floor_local::formatText("MeetingModel assignChairWithMemberData mcuId=%u terId=%u", id.dwMcuId, id.dwTerId));
  if (CConfCtrl* conf = confCtrl()) (void)conf->ChairSpecNewChairCmd(&id);
}

void MeetingModel::setMemberMuteWith(const MeetingMemberData& member, bool isMute) {
  const TMtId_Api id = floor_local::floorIdOf(member);
  logLine(floor_local::formatText("MeetingModel setMemberMuteWith mcuId=%u terId=%u mute=%d", id.dwMcuId, id.dwTerId,
                                  isMute ? 1 : 0));
  if (CConfCtrl* conf = confCtrl()) (void)conf->SetTerMuteCmd(&id, isMute ? 1 : 0);
}

void MeetingModel::setAllMemberMute(bool mute) {
  logLine(floor_local::formatText("MeetingModel setAllMemberMute mute=%d", mute ? 1 : 0));
  if (CConfCtrl* conf = confCtrl()) (void)conf->SetConfDumb(mute ? 1 : 0);
}

void MeetingModel::changeTerminalMute() {
  // Toggled in one step: two quick clicks give two changes.
  bool mute = false;
  {
    std::lock_guard<std::mutex> guard(floorToggleLock_);
    mute = !meetingConfigData_->isMute();
    meetingConfigData_->setIsMute(mute);
  }
  logLine(floor_local::formatText("MeetingModel changeTerminalMute mute=%d", mute ? 1 : 0));
  if (CConfCtrl* conf = confCtrl()) (void)conf->MuteLocalMicCmd(mute ? 1 : 0);
  // "MicrophoneState" is the microphone's switch for the next meeting: on
  // unless muted here.
  if (meetingConfigData_->currentMemberNumberType() == floor_local::kMultiParty) {
    modifyLocalConfigValueOnKey(floor_local::kMicrophoneStateKey, !mute);
  }
}

void MeetingModel::changeTerminalQuiet() {
  bool quiet = false;
  {
    std::lock_guard<std::mutex> guard(floorToggleLock_);
    quiet = !meetingConfigData_->isQuiet();
    meetingConfigData_->setIsQuiet(quiet);
  }
  logLine(floor_local::formatText("MeetingModel changeTerminalQuiet quiet=%d", quiet ? 1 : 0));
  if (CConfCtrl* conf = confCtrl()) (void)conf->QuiteLocalSpeakerCmd(quiet ? 1 : 0);
  // "SpeakerState" says the loudspeaker is silenced.
  if (meetingConfigData_->currentMemberNumberType() == floor_local::kMultiParty) {
    modifyLocalConfigValueOnKey(floor_local::kSpeakerStateKey, quiet);
  }
}

void MeetingModel::changeLocalMute(bool mute) {
  logLine(floor_local::formatText("MeetingModel changeLocalMute mute=%d", mute ? 1 : 0));
  if (CConfCtrl* conf = confCtrl()) (void)conf->MuteLocalMicCmd(mute ? 1 : 0);
}

void MeetingModel::changeLocalQuiet(bool quiet) {
  logLine(floor_local::formatText("MeetingModel changeLocalQuiet quiet=%d", quiet ? 1 : 0));
  if (CConfCtrl* conf = confCtrl()) (void)conf->QuiteLocalSpeakerCmd(quiet ? 1 : 0);
}

void MeetingModel::getMemberAudioStatus() {
  logLine("MeetingModel getMemberAudioStatus");
  TRtcGetMtStatusParam_Api param;
  std::memset(&param, 0, sizeof param);
  param.dwDwassignmtidNum = 0;
  param.dwDwstatus = floor_local::kAudioStatusAll;
  param.dwDwstart = 0;
  param.dwDwend = 0;
  if (CConfCtrl* conf = confCtrl()) (void)conf->GetMtListStatusReq(&param);
}

void MeetingModel::modifyLocalConfigValueOnKey(const std::string& key, bool value) {
  ConfigFileController::modifyLocalConfigValueOnKey(key, PlistValue(value));
}

// ---- queries

bool MeetingModel::getMemberIsMuteByMcuId(uint32_t mcuId, uint32_t terId) const {
  MeetingMemberDataPtr member = selectMeetingMemberByMcuId(mcuId, terId);
  return member ? member->isMute() : false;
}

bool MeetingModel::geMemberIsAudioOnlyByMcuId(uint32_t mcuId, uint32_t terId) const {
  MeetingMemberDataPtr member = selectMeetingMemberByMcuId(mcuId, terId);
  return member ? member->isAudioMember() : false;
}

std::string MeetingModel::getFirstMembertNameWithNotMute() const {
  std::string speaker = meetingDetailData_->speakerNameText();
  if (!speaker.empty()) return speaker;
  for (const RtcStreamDataPtr& entry : playedRtcStreamsArray()) {
    if (entry->isAssistant()) continue;
    // A member whose video has stopped (the bridge sees no more frames)
    // and who cannot be heard is no longer taken for the one speaking.
    const RtcStreamVideoDataPtr video = entry->videoData();
    const std::shared_ptr<RtcStreamAudioData> audio = entry->audioData();
    if (video && !video->hasFrame() && !(audio && audio->canBeHeard())) continue;
    MeetingMemberDataPtr member = selectMeetingMemberByMcuId(entry->mcuId(), entry->terminalId());
    if (member && !member->isMute()) return member->nameText();
  }
  return {};
}

}  // namespace orb
