// MeetingListModel: placing and answering calls, the call's link-state
// events, the join and creation results, presence and the hang-ups.
#include <cstdio>
#include <cstring>
#include <memory>

#include "meetingtext.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modelhelpers.h"
#include "orb/safename.h"
#include "orb/secretbuffer.h"

namespace orb {

namespace mlistcalls {

using meetingtext::fieldText;
using meetingtext::setField;

constexpr int32_t kProtocolRtc = 5;          // EmConfProtocol emrtc
constexpr int32_t kAliasE164 = 1;            // EmMtAliasType emE164
constexpr int32_t kAliasName = 2;            // emAlias
constexpr int32_t kEndpointTerminal = 1;     // EmEndpointType
constexpr int32_t kEndpointMcu = 2;
// These codes steer the ending handlers. confCanceled stays silent on 1, or on 2 and 26 after an
// incoming call; multiConfEndedNotify passes 22, 23 and 39 on as failed joins and treats 30 as the
// end of the conference itself.
constexpr int32_t kReasonNormal = 1;         // EmMtCallDisReason
constexpr int32_t kReasonRejected = 2;
constexpr int32_t kReasonNoMediaResource = 22;
constexpr int32_t kReasonExceedMaxInConf = 23;
constexpr int32_t kReasonP2pTimeout = 26;
constexpr int32_t kReasonConfRelease = 30;
constexpr int32_t kReasonCallNumExceed = 39;
constexpr int32_t kReasonSecEncTypeError = 47;
constexpr int32_t kReasonCancelInputPwd = 57;
constexpr int32_t kJoinConfNotExist = 9;     // EmMtJoinCreateConfRsp

// The int under key (0 when it is missing or of another size).
int32_t intPayload(const MeetingListModel::Note& note, const char* key) {
  // The status of the read is dropped, so the starting 0 is what a caller gets for an absent
  // record. A caller cannot tell that from a real 0; createConfResultNotify, for one, returns
  // quietly on both.
  int32_t value = 0;
  (void)apirecords::readRecord(note, key, &value);
  return value;
}

// May be null. The callers here test the pointer first, and without an entity the command is
// dropped without a message.
CMtEntityCtrl* owner() { return MtEntityPtr(); }

// The text is a printf format and must hold exactly one %lld, because n is passed as long long;
// the int32_t reasons are widened on the way in. Longer results are cut to 159 characters plus the
// terminator.
std::string withNumber(const char* text, long long n) {
  char buf[160];
  std::snprintf(buf, sizeof buf, text, n);
  return buf;
}

// Makes a fresh copy of the bytes, so the portrait handed to a listener lives on independently of
// the contact. No contact, or a contact without a portrait, gives null.
std::shared_ptr<const Bytes> portraitOf(const std::shared_ptr<const ContactData>& contact) {
  if (!contact || !contact->portrait64) return nullptr;
  return std::make_shared<const Bytes>(*contact->portrait64);
}

// An alias text: "" when it is not well-formed UTF-8.
std::string aliasText(const TMtAlias_Api& alias) {
  // A malformed name is dropped whole, not repaired. It then counts as no name, which lets
  // nameMeetingFromList fill the gap.
  std::string text = fieldText(alias.achAlias);
  return IsValidUtf8(text) ? text : std::string();
}

// The count comes from the record, so it is capped at the array's size; the loops over atAlias
// rely on this to stay inside the array.
size_t aliasCount(const TMultMtAlias_Api& aliases) {
  return std::min<size_t>(aliases.byAliasNum, std::size(aliases.atAlias));
}

}  // namespace mlistcalls

// ---------------------------------------------------------------- calls

void MeetingListModel::joinMeetingByIndex(uint64_t index, int32_t meetingType) {
  if (MeetingDataPtr data = selectMeetingDataByIndex(index)) joinMeeting(data, meetingType, true);
}

void MeetingListModel::joinMeeting(const MeetingDataPtr& data, int32_t meetingType, bool needDelay) {
  if (!data) return;
  joinMeetingByE164(data->e164(), data->bitRate(), meetingType, needDelay);
}

// The number is stored before the job is queued, and the job reads it back instead of capturing
// it. If two joins follow each other quickly, a job that runs after both stores calls the later
// number.
void MeetingListModel::joinMeetingByE164(std::optional<std::string> e164, int64_t, int32_t meetingType, bool) {
  {
    std::lock_guard<std::mutex> guard(linkLock_);
    realMeetingE164_ = std::move(e164);
  }
  // The weak pointer keeps a queued job from prolonging the model's life; if the model is gone by
  // then, no call is made.
  std::weak_ptr<MeetingListModel> weak = weak_from_this();
  runOnGlobalQueue([weak, meetingType] {
    std::shared_ptr<MeetingListModel> self = weak.lock();
    if (!self) return;
    if (OrbModel::getCallingViewClosed()) return;  // the user gave up meanwhile
    // Choosing the protocol also records it in OrbModel, so this comes after the closed-view test:
    // a user who gave up leaves the setting as it was.
    if (OrbModel::setCallProtocol(meetingType) != mlistcalls::kProtocolRtc) return;  // calls go over RTC only
    // An absent number and an empty one are treated alike, and both are refused before the command
    // is sent.
    const std::string number = self->realMeetingE164().value_or(std::string());
    if (number.empty()) {
      self->log("joinMeetingByE164: no meeting number, no call");
      return;
    }
    // A new call: a timeout announced for an earlier one no longer counts.
    self->isCallingTimeout_.store(false);
    // The second argument depends on the type alone: type 1 calls with 64, other types with 1024.
    if (CMtEntityCtrl* o = mlistcalls::owner()) {
      (void)o->GetConfCtrl()->MakeCallCmd(number.c_str(), meetingType == 1 ? 64 : 1024, mlistcalls::kProtocolRtc);
    }
  });
}

namespace mlistcalls {

// Both phone paths end here and differ just in where the conference number comes from. The record
// is zeroed first, so fields not set below go out as 0, and it is freed once JoinConfCmd has
// returned.
void joinByPhone(const std::string& e164, std::string_view phone) {
  auto param = std::make_unique<TMtJoinConfParam_Api>();
  std::memset(static_cast<void*>(param.get()), 0, sizeof *param);
  setField(param->achConfE164, e164, 32);
  param->bIsDial = 1;
  setField(param->achDialNum, phone, 32);
  if (CMtEntityCtrl* o = owner()) (void)o->GetConfCtrl()->JoinConfCmd(param.get());
}

}  // namespace mlistcalls

void MeetingListModel::joinMeetingByIndexWithPhoneNumber(uint64_t index, std::string_view phoneNumber) {
  MeetingDataPtr data = selectMeetingDataByIndex(index);
  if (!data) return;
  mlistcalls::joinByPhone(data->e164Text(), phoneNumber);
}

// confCanceled saves the number in meetingE164_ before it clears the call's details, so the number
// can still be used after the incoming call itself has ended.
void MeetingListModel::acceptMeetingByPhone(std::string_view phoneNumber) {
  mlistcalls::joinByPhone(meetingE164().value_or(std::string()), phoneNumber);
}

// The passwords' terminated copies are wiped buffers: gone once the call
// returned.
void MeetingListModel::setMeetingPassword(std::string_view password) {
  const SecretBuffer text(password);
  if (CMtEntityCtrl* o = mlistcalls::owner()) (void)o->GetConfCtrl()->SetConfPwdCmd(text.c_str());
}

void MeetingListModel::setDynamicPassword(std::string_view password) {
  const SecretBuffer text(password);
  if (CMtEntityCtrl* o = mlistcalls::owner()) (void)o->GetConfigCtrl()->EnterDynamicPasswordCmd(text.c_str());
}

// This sends the command and changes no local flag. Code that needs the flags cleared at once must
// do so itself, as hangupWhenNetDisconnect does.
void MeetingListModel::quitMeeting() {
  if (CMtEntityCtrl* o = mlistcalls::owner()) (void)o->GetConfCtrl()->HangupConfCmd(mlistcalls::kReasonNormal);
}

// Differs from quitMeeting in the reason alone: 57 instead of 1, so a hang-up at the password
// prompt can be told from an ordinary one.
void MeetingListModel::quitMeetingWithNoPassword() {
  if (CMtEntityCtrl* o = mlistcalls::owner()) (void)o->GetConfCtrl()->HangupConfCmd(mlistcalls::kReasonCancelInputPwd);
}

void MeetingListModel::rejectConfIn2GNetWork() {
  if (CMtEntityCtrl* o = mlistcalls::owner()) (void)o->GetConfCtrl()->RejectConfCmd();
}

// Announces the user's presence and then sets the local flags. The flags change even when there is
// no entity to send the request, and the incoming flag is cleared in both directions, since a call
// that started or ended is no longer ringing.
void MeetingListModel::modifyMeetingState(bool inMeeting) {
  auto state = std::make_unique<TImSetUserState_Api>();
  std::memset(static_cast<void*>(state.get()), 0, sizeof *state);
  const bool imLoggedIn = OrbModel::getLoginImSuccess();
  const bool registered = OrbModel::getRegisterMeetingServerSuccess();
  meetingtext::setField(state->achNo, OrbModel::getLoginUserJid(), 64);
  // Being in a meeting outranks the login state. In a meeting the value is 5 even without an IM
  // login, but bStatevalid is then 0; outside a meeting it is 3 with a login and 1 without.
  state->emState = inMeeting ? 5 : imLoggedIn ? 3 : 1;  // conference, online, offline
  state->bStatevalid = imLoggedIn ? 1 : 0;
  state->bGkconnected = registered ? 1 : 0;
  state->bGkconnectedvalid = registered ? 1 : 0;
  if (CMtEntityCtrl* o = mlistcalls::owner()) (void)o->GetImCtrl()->ImModifySelfStateReq(OrbModel::getImHandle(), state.get());
  OrbModel::setIsInMeeting(inMeeting);
  OrbModel::setIsMeetingInComing(false);
}

// Leaves the room on the server and then removes it from the local list. Without a room id it does
// nothing, so the ending handlers may call it unconditionally.
void MeetingListModel::quitMeetingChatroom() {
  const std::string roomId = OrbModel::getMeetingChatroomId();
  if (roomId.empty()) return;
  auto room = std::make_unique<TRoomId_Api>();
  meetingtext::setField(room->achRoomId, roomId, 128);
  if (CMtEntityCtrl* o = mlistcalls::owner()) (void)o->GetImCtrl()->ImMulitChatQuitReq(OrbModel::getImHandle(), 1, room.get());
  std::shared_ptr<MeetingChatrooms> chatrooms;
  {
    // The lock covers just the step from weak to shared pointer. The deletion runs after its
    // release, so the other model's code is not executed while linkLock_ is held.
    std::lock_guard<std::mutex> guard(linkLock_);
    chatrooms = chatroomsModel_.lock();
  }
  if (chatrooms) chatrooms->deleteMeetingChatroomByRoomId(roomId);
}

void MeetingListModel::markMeetingChatroomEnded() {
  std::shared_ptr<const ChatroomData> room = OrbModel::getMeetingChatroomData();
  if (!room) return;
  // The shared data is const, so a changed copy replaces it; whoever still holds the old pointer
  // keeps seeing an unchanged room.
  auto ended = std::make_shared<ChatroomData>(*room);
  ended->setIsMeetingEnd(true);
  OrbModel::setMeetingChatroomData(std::move(ended));
}

void MeetingListModel::armMeetingModel() {
  if (std::shared_ptr<MeetingModel> model = meetingModel().lock()) model->initWithType(OrbModel::getMeetingType(), 0);
}

// ---------------------------------------------------------------- local notifications

void MeetingListModel::quitMeetingWhenImUserDisconnect(const Note&) {
  log("quitMeetingWhenImUserDisconnect");
  // Without this test a hang-up would be sent even when no call is up.
  if (OrbModel::getIsInMeeting()) quitMeeting();
}

void MeetingListModel::hangupWhenNetDisconnect(const Note&) {
  log("hangupWhenNetDisconnect");
  // A network loss ends the call here just for registrations other than RTC. The flags are cleared
  // before the block runs, so the listener already finds the model out of the meeting.
  if (isRtcRegistration() || !OrbModel::getIsInMeeting()) return;
  quitMeeting();
  OrbModel::setIsInMeeting(false);
  OrbModel::setIsMeetingInComing(false);
  if (auto block = hangupWhenNetDisconnectBlock()) block();
}

void MeetingListModel::callingTimeout(const Note&) {
  log("callingTimeout");
  // This is just a mark. confCanceled takes it to choose the failure code, and a new call or an
  // ended one resets it so that it cannot colour a later cancellation.
  isCallingTimeout_.store(true);
}

// ---------------------------------------------------------------- call flows

void MeetingListModel::confCallingNotify(const Note& note) {
  log("confCallingNotify");
  const auto link = apirecords::readLargeRecord<TMtCallLinkSate_Api>(note, "TMtCallLinkSate_Api");
  // confCanceled compares this state with 2031, the value confInComing stores. With 2030 here, a
  // later cancellation follows the rules for an outgoing call.
  currentState_.store(2030);
  const size_t count = mlistcalls::aliasCount(link->tPeerAlias);
  // Without an alias there is nobody to show: the listener is not told and the in-meeting flag
  // stays as it was.
  if (count == 0) return;
  // 1 stands for a terminal as the peer, 0 for everything else. The same number goes to the
  // listener and decides whether the meeting list may supply the name.
  const int32_t numberType = link->emPeerEndpointType == mlistcalls::kEndpointTerminal ? 1 : 0;
  MeetingDetailData& detail = *meetingDetailData_;
  detail.setMemberNumberType(numberType);
  for (size_t i = 0; i < count; ++i) {
    const TMtAlias_Api& alias = link->tPeerAlias.atAlias[i];
    // Each alias overwrites the one before, so the last of a type wins.
    if (alias.emType == mlistcalls::kAliasName) detail.setName(mlistcalls::aliasText(alias));
    else if (alias.emType == mlistcalls::kAliasE164) detail.setE164(meetingtext::fieldText(alias.achAlias));
  }
  // This has to follow the loop, because the lookup needs the number the aliases just delivered.
  if (numberType == 0) nameMeetingFromList(detail);
  OrbModel::setIsInMeeting(true);
  if (auto block = meetingStateChangeBlock()) {
    block(kStateCalling, OrbModel::getMeetingType(), numberType, detail.name(), mlistcalls::portraitOf(p2pMeetingContactData()));
  }
}

void MeetingListModel::confInComing(const Note& note) {
  log("confInComing");
  const auto link = apirecords::readLargeRecord<TMtCallLinkSate_Api>(note, "TMtCallLinkSate_Api");
  // Stored before the rejection below, so a cancellation that follows a rejected call is still
  // judged as the end of an incoming one.
  currentState_.store(2031);
  // While the user is creating a meeting, an incoming call is turned away, leaving the details and
  // the flags untouched.
  if (OrbModel::getIsCreatingMeeting()) {
    log("confInComing RejectConfCmd");
    if (CMtEntityCtrl* o = mlistcalls::owner()) (void)o->GetConfCtrl()->RejectConfCmd();
    return;
  }
  MeetingDetailData& detail = *meetingDetailData_;
  int32_t numberType = 0;
  const size_t count = mlistcalls::aliasCount(link->tPeerAlias);
  if (count != 0) {
    if (link->emPeerEndpointType == mlistcalls::kEndpointTerminal) {
      numberType = 1;
    } else if (link->emPeerEndpointType == mlistcalls::kEndpointMcu) {
      const std::string product = meetingtext::fieldText(link->achPeerProductid);
      // An MCU endpoint counts as a conference (0) just when its product text contains "MCU" or
      // "mcu". The search is case-sensitive: "X-MCU" gives 0, while "Mcu" or an empty text gives
      // 1.
      numberType = (product.find("MCU") == std::string::npos && product.find("mcu") == std::string::npos) ? 1 : 0;
    }
    detail.setMemberNumberType(numberType);
    detail.setIsIncomingCalling(true);
    detail.setCalledRate(link->dwCallRate);
    // For RTC calls the aliases supply the name alone; the number and portrait are taken for other
    // protocols.
    const bool rtc = link->emConfProtocol == mlistcalls::kProtocolRtc;
    for (size_t i = 0; i < count; ++i) {
      const TMtAlias_Api& alias = link->tPeerAlias.atAlias[i];
      if (alias.emType == mlistcalls::kAliasName) {
        detail.setName(mlistcalls::aliasText(alias));
      } else if (!rtc && alias.emType == mlistcalls::kAliasE164) {
        detail.setE164(meetingtext::fieldText(alias.achAlias));
        // The portrait goes into the details because the listener below is given
        // detail.p2pPortrait64(), not the contact's.
        if (numberType == 1) detail.setP2pPortrait64(mlistcalls::portraitOf(p2pMeetingContactData()));
      }
      if (!rtc) detail.setCalledRate(link->dwCallRate);
    }
  }
  // Unlike confCallingNotify, a call without aliases is announced too, with numberType 0. The
  // flags are set first, so the listener sees the model in its new state.
  OrbModel::setIsMeetingInComing(true);
  OrbModel::setIsInMeeting(true);
  const std::optional<std::string> name = detail.name();
  log("meetingStateChangeBlock = " + name.value_or("(null)") + "  numberType = " + std::to_string(numberType));
  if (auto block = meetingStateChangeBlock()) block(kStateIncoming, 0, numberType, name, detail.p2pPortrait64());
}

void MeetingListModel::p2pStartedNotify(const Note& note) {
  log("p2pStartedNotify");
  const auto link = apirecords::readLargeRecord<TMtCallLinkSate_Api>(note, "TMtCallLinkSate_Api");
  modifyMeetingState(true);
  const bool rtc = link->emConfProtocol == mlistcalls::kProtocolRtc;
  // An RTC call is handled like a conference even between two parties: the meeting model is
  // prepared and the listener gets 0 instead of 1.
  if (rtc) armMeetingModel();
  if (auto block = meetingStateChangeBlock()) {
    MeetingDetailData& detail = *meetingDetailData_;
    detail.setIsMeetingStart(true);
    detail.setMeetingBitRate(link->dwCallAvialUpRate);
    block(kStateStarted, OrbModel::getMeetingType(), rtc ? 0 : 1, detail.name(), mlistcalls::portraitOf(p2pMeetingContactData()));
  }
}

void MeetingListModel::multiConfStartedNotify(const Note& note) {
  log("multiConfStartedNotify");
  const auto link = apirecords::readLargeRecord<TMtCallLinkSate_Api>(note, "TMtCallLinkSate_Api");
  modifyMeetingState(true);
  armMeetingModel();
  MeetingDetailData& detail = *meetingDetailData_;
  if (auto block = meetingStateChangeBlock()) {
    detail.setIsMeetingStart(true);
    detail.setTerminalRate(link->dwCallRate);
    block(kStateStarted, OrbModel::getMeetingType(), 0, std::nullopt, nullptr);
  }
  // One copy of the number serves the details request, the history line and the search for the
  // capacity below.
  const std::optional<std::string> e164 = detail.e164();
  if (isRtcRegistration()) {
    if (!e164 || e164->empty()) {
      log("multiConfStartedNotify _meetingDetailData.e164==nil");
    } else if (CMtEntityCtrl* o = mlistcalls::owner()) {
      (void)o->GetMeetingCtrl()->RestGetInstantConfInfoByIDReq(e164->c_str());
    }
    nameMeetingFromList(detail);
    // With a number but still no name, the history line waits for the answer to the request above.
    // Without a number no such answer can come, so the line is written at once.
    if (detail.nameText().empty() && e164 && !e164->empty()) {
      // The details asked for above name the meeting.
      joiningLineWaits_.store(true);
    } else if (std::shared_ptr<MeetingModel> model = meetingModel().lock()) {
      model->addMeetingHistoryData("参加[" + detail.nameText() + "]会议成功");
    }
  }
  // -1 means that no listed meeting matched. The value is found under the list's lock and applied
  // after its release, and a result of 0 or less leaves the details unchanged.
  int32_t capacity = -1;
  if (e164) {
    std::lock_guard<std::mutex> guard(meetingListCondition_);
    for (const MeetingDataPtr& d : meetingListArray_) {
      if (d->e164() == e164) {
        capacity = maxJoinMtCountOfCode(d->maxJoinMt());
        break;
      }
    }
  }
  if (capacity > 0) detail.setMaxJoinMt(capacity);
}

void MeetingListModel::nameMeetingFromList(MeetingDetailData& detail) const {
  // A name the call brought itself has precedence; the list just fills a gap. It needs the number
  // to be set already, and a listed meeting without a name changes nothing.
  if (!detail.nameText().empty()) return;
  const std::optional<std::string> e164 = detail.e164();
  if (!e164 || e164->empty()) return;
  if (MeetingDataPtr listed = selectMeetingDataByE164(*e164)) {
    if (!listed->nameText().empty()) detail.setName(listed->nameText());
  }
}

void MeetingListModel::writeWaitingJoiningLine() {
  // The exchange takes the waiting mark in one step, so one joining gives at most one line, even
  // if two answers arrive.
  if (!joiningLineWaits_.exchange(false)) return;
  const MeetingDetailData& detail = *meetingDetailData_;
  // The number stands in when the details brought no name: with number 0512 the line reads
  // 参加[0512]会议成功.
  const std::string name = detail.nameText().empty() ? detail.e164Text() : detail.nameText();
  if (std::shared_ptr<MeetingModel> model = meetingModel().lock()) {
    model->addMeetingHistoryData("参加[" + name + "]会议成功");
  }
}

void MeetingListModel::p2pEndedNotify(const Note& note) {
  const int32_t reason = mlistcalls::intPayload(note, "EmMtCallDisReason_Api");
  log(mlistcalls::withNumber("p2pEndedNotify reason = %lld", reason));
  isCallingTimeout_.store(false);
  if (OrbModel::getIsInMeeting()) modifyMeetingState(false);
  if (auto block = meetingStateChangeBlock()) {
    // Reason 47 travels as the text "SecEncTypeError" in the argument that otherwise carries the
    // name, so a listener must not display it as one.
    block(kStateEnded, OrbModel::getMeetingType(), 1,
          reason == mlistcalls::kReasonSecEncTypeError ? std::optional<std::string>("SecEncTypeError") : std::nullopt, nullptr);
  }
}

void MeetingListModel::multiConfEndedNotify(const Note& note) {
  const int32_t reason = mlistcalls::intPayload(note, "EmMtCallDisReason_Api");
  log(mlistcalls::withNumber("multiConfEndedNotify reason = %lld", reason));
  isCallingTimeout_.store(false);
  // Drops a history line still waiting for its name, so a late details answer cannot record the
  // joining of a meeting that is already over.
  joiningLineWaits_.store(false);
  if (OrbModel::getIsInMeeting()) modifyMeetingState(false);
  // With an RTC registration just reason 30 is reported as the end, so a hang-up with reason 1
  // gives no ended state; without it every reason is reported.
  const bool report = !isRtcRegistration() || reason == mlistcalls::kReasonConfRelease;
  if (isRtcRegistration() && reason == mlistcalls::kReasonConfRelease) markMeetingChatroomEnded();
  if (report) {
    if (auto block = meetingStateChangeBlock()) block(kStateEnded, OrbModel::getMeetingType(), 0, std::nullopt, nullptr);
  }
  // These three are also reported as failed joins, whatever was decided above. Adding 1000 gives
  // 22 as 1022, 23 as 1023 and 39 as 1039.
  if (reason == mlistcalls::kReasonNoMediaResource || reason == mlistcalls::kReasonExceedMaxInConf || reason == mlistcalls::kReasonCallNumExceed) {
    if (auto block = joinMeetingResultBlock()) block(false, reason + 1000);
  }
  quitMeetingChatroom();
  // Clearing comes last, so the blocks above run while the details are still filled.
  meetingDetailData_->clearProperties();
}

void MeetingListModel::confCanceled(const Note& note) {
  const int32_t reason = mlistcalls::intPayload(note, "EmMtCallDisReason_Api");
  log(mlistcalls::withNumber("confCanceled reason = %lld", reason));
  MeetingDetailData& detail = *meetingDetailData_;
  const bool afterIncoming = currentState_.load() == 2031;
  // A calling timeout belongs to the call that ends here: the next call
  // reports its own end.
  const bool timedOut = isCallingTimeout_.exchange(false);
  // Three cases are told apart. After an incoming call, 2 and 26 are silent and others give reason
  // + 1000. After a timeout the reason is ignored: 1040 for a terminal, 1020 otherwise. In the
  // remaining case 1 is silent and, say, 23 gives 1023.
  if (auto block = joinMeetingResultBlock()) {
    if (afterIncoming) {
      if (reason != mlistcalls::kReasonRejected && reason != mlistcalls::kReasonP2pTimeout) block(false, reason + 1000);
    } else if (timedOut) {
      block(false, detail.memberNumberType() == 1 ? 1040 : 1020);
    } else if (reason != mlistcalls::kReasonNormal) {
      block(false, reason + 1000);
    }
  }
  {
    // The number must be saved before clearProperties, because acceptMeetingByPhone may still dial
    // with it. The contact is dropped at the same time, so its portrait cannot show up on the next
    // call.
    const std::optional<std::string> e164 = detail.e164();
    std::lock_guard<std::mutex> guard(linkLock_);
    meetingE164_ = e164;
    p2pMeetingContactData_ = nullptr;
  }
  detail.clearProperties();
  OrbModel::setIsInMeeting(false);
  OrbModel::setIsMeetingInComing(false);
  if (auto block = meetingStateChangeBlock()) {
    if (OrbModel::getIsAcceptMeetingByPhone()) {
      block(kStateEndedAcceptedByPhone, OrbModel::getMeetingType(), detail.memberNumberType(), detail.name(), nullptr);
    } else {
      // "CalledReject" again uses the name's argument as a marker, and just for an incoming call
      // that ended with reason 2.
      block(kStateCancelled, OrbModel::getMeetingType(), 1,
            afterIncoming && reason == mlistcalls::kReasonRejected ? std::optional<std::string>("CalledReject") : std::nullopt,
            nullptr);
    }
  }
  quitMeetingChatroom();
}

// ---------------------------------------------------------------- results

void MeetingListModel::joinConfResultNotify(const Note& note) {
  const int32_t reason = mlistcalls::intPayload(note, "EmMtJoinCreateConfRsp_Api");
  log(mlistcalls::withNumber("joinConfResultNotify reason = %lld", reason));
  // The meeting no longer exists, so the list showing it is out of date and is fetched anew; the
  // listener still gets the 9.
  if (reason == mlistcalls::kJoinConfNotExist) queryMeetingList();
  // The code goes out unchanged here, whereas the ending handlers add 1000 to theirs.
  if (auto block = joinMeetingResultBlock()) block(reason == 0, reason);
}

void MeetingListModel::createConfResultNotify(const Note& note) {
  const int32_t result = mlistcalls::intPayload(note, "EmMtJoinCreateConfRsp_Api");
  log(mlistcalls::withNumber("createConfResultNotify result = %lld", result));
  // Success is not announced from here; createConfResultResponse reports it once the platform has
  // answered.
  if (result == 0) return;
  if (auto block = createMeetingResultBlock()) block(false, result);
}

void MeetingListModel::getConfDetailInfoNotify(const Note& note) {
  log("getConfDetailInfoNotify");
  if (mlistcalls::intPayload(note, "EmMtConfDetailErr_Api") != 0) return;
  const auto info = apirecords::readLargeRecord<TMtConfDetailInfo_Api>(note, "TMtConfDetailInfo_Api");
  // addListPage sends one request per entry, so the number in the answer is needed to tell which
  // meeting the rate belongs to.
  addMeetingBitRate(info->dwBitrate, meetingtext::fieldText(info->tNewConfBaseInfo.achConfE164));
}

void MeetingListModel::meetingNeedPasswordNotify(const Note&) {
  log("meetingNeedPasswordNotify");
  // Set before the listener runs, so it already finds the meeting marked as one with a password.
  OrbModel::setPasswordMeeting(true);
  if (auto block = meetingStateChangeBlock()) block(kStatePassword, OrbModel::getMeetingType(), 0, std::nullopt, nullptr);
}

}  // namespace orb
