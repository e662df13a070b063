// MeetingModel: the conference's smaller notices and the small commands that
// go with them: the meeting's end and its prolongation, encryption,
// audio-only conferences, short messages, audience and speaking mode with the
// meeting chat room, the password, the open mode, the static picture, the
// logo and the switch to another meeting.
//
// The meeting password the user types goes to the conference adapter only:
// it is never written to a log line.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "meetingtext.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"

namespace orb {

namespace meeting_notices_local {

// The minutes left that a will-end notice is acted on.
constexpr uint32_t kWillEndMinutes[] = {3, 5, 10, 15};
// receiveApplyBlock: the chair may prolong; meetingMessageBlock: the
// meeting ends soon.
constexpr int32_t kApplyProlong = 2;
constexpr int32_t kMessageWillEnd = 4;
// The encryption of an encrypted call when the exact type is not known
// (emSrtpCryptoAES_GCM_128), and none.
constexpr int64_t kEncryptFlagged = 4;
constexpr int64_t kEncryptNone = 0;
// EmMtConfType_Api: an audio-only conference and its bit rate.
constexpr int32_t kConfTypeAudio = 1;
constexpr int64_t kAudioBitRate = 64;
// EmMeetingType_Api: the audience.
constexpr int32_t kMeetingTypeAudience = 1;
// EmMtModifyConfInfoType_Api: the muting of everyone, which also carries a
// flag.
constexpr int32_t kModifyConfDumb = 7;
// EmMtOpenMode: open, hidden.
constexpr int32_t kOpenModeOpen = 1;
constexpr int32_t kOpenModeHide = 2;
// emDisconnect_CancleInputPwd: the user cancelled the password prompt.
constexpr uint32_t kHangupCancelPassword = 57;
// em_multichat_conf: the meeting's chat room.
constexpr int32_t kMultiChatConf = 2;
// The room request's text widths in characters.
constexpr size_t kChatNameChars = 128;
constexpr size_t kChatConfNumberChars = 32;
constexpr size_t kInviterChars = 64;
constexpr size_t kRoomIdChars = 128;
// Leaving a room: the value the IM adapter takes first.
constexpr uint32_t kQuitRoomValue = 1;
// The audience notice's report on the main queue.
constexpr std::chrono::milliseconds kAudienceReportDelay{500};

// The display texts of EmSrtpCryptoType 0-8.
constexpr const char* kEncryptTexts[] = {
    "未加密",     "AES_128",     "AES_192",     "AES_256",    "AES_GCM_128",
    "AES_GCM_192", "AES_GCM_256", "SM4_CM_128", "SM1_CM_128",
};
// The type number is the index into this table, so the order of the rows matters: type 4 gives
// AES_GCM_128, type 7 SM4_CM_128. A row added or dropped without adjusting the count breaks the
// build here instead of shifting the texts.
static_assert(std::size(kEncryptTexts) == 9);

using meetingtext::fieldText;
using meetingtext::formatText;
using meetingtext::setField;

}  // namespace meeting_notices_local

namespace mtgnot = meeting_notices_local;

// ---- notices

void MeetingModel::meetingWillEndNotify(const Note& note) {
  const uint32_t minutes = payloadOf<uint32_t>(note, "u32");
  const bool chair = meetingDetailData_->isManager();
  logLine(mtgnot::formatText("MeetingModel meetingWillEndNotify: %u minutes left, chair %d", unsigned(minutes),
                             chair ? 1 : 0));
  const auto& acted = mtgnot::kWillEndMinutes;
  // The minutes must match exactly: a notice with 10 is acted on, one with 9 or 14 is logged and
  // dropped.
  if (std::find(std::begin(acted), std::end(acted), minutes) == std::end(acted)) return;
  const std::string text = std::to_string(minutes);
  // The chair is asked whether to prolong, the others are just told. Both blocks get the minutes
  // as decimal text, for example "10".
  if (chair) {
    receiveApplyBlock_.raise(mtgnot::kApplyProlong, text, true);
  } else {
    meetingMessageBlock_.raise(mtgnot::kMessageWillEnd, text);
  }
}

void MeetingModel::meetingDelayNotify(const Note& note) {
  const uint32_t minutes = payloadOf<uint32_t>(note, "u32");
  logLine(mtgnot::formatText("MeetingModel meetingDelayNotify: %u", unsigned(minutes)));
  // The number replaces the stored duration as it stands; it is not added to the earlier value.
  meetingDetailData_->setDurationTime(int64_t(minutes));
}

void MeetingModel::prolongResultNotify(const Note& note) {
  // The result is logged and nothing more: no state changes and no block is raised.
  logLine(mtgnot::formatText("MeetingModel prolongResultNotify: %d", payloadOf<int32_t>(note, "BOOL32") != 0 ? 1 : 0));
}

void MeetingModel::callEncryptNotify(const Note& note) {
  const bool encrypted = payloadOf<int32_t>(note, "BOOL32") != 0;
  const bool nationalSecret = OrbModel::getNationalSecretTLS();
  logLine(mtgnot::formatText("MeetingModel callEncryptNotify: %d, national secret %d", encrypted ? 1 : 0,
                             nationalSecret ? 1 : 0));
  // The flag says just yes or no, so below it can store no more than 4 or 0. With national secret
  // TLS the handler stops here, because that coarse value would overwrite the encryption type
  // already stored.
  if (nationalSecret) return;
  meetingDetailData_->setMeetingEncrypt(encrypted ? mtgnot::kEncryptFlagged : mtgnot::kEncryptNone);
}

void MeetingModel::getEncryptTypeResponse(const Note& note) {
  const int32_t type = payloadOf<int32_t>(note, "EmSrtpCryptoType_Api");
  logLine(mtgnot::formatText("MeetingModel getEncryptTypeResponse: %d", int(type)));
  // The type is stored before the block is raised, so whoever the block reaches reads the new
  // value from the meeting data.
  meetingDetailData_->setMeetingEncrypt(type);
  meetingInfoUpdateBlock_.raise(false, false, false, false);
}

void MeetingModel::getEncryptTypeNotify(const Note& note) {
  const int32_t type = payloadOf<int32_t>(note, "EmSrtpCryptoType_Api");
  logLine(mtgnot::formatText("MeetingModel getEncryptTypeNotify: %d", int(type)));
  // Unlike the response above, this notice changes the display text alone: the stored type number
  // stays as it was and no update block is raised.
  changeEncryptTypeToString(type);
}

void MeetingModel::confTypeNotify(const Note& note) {
  const int32_t type = payloadOf<int32_t>(note, "EmMtConfType_Api");
  logLine(mtgnot::formatText("MeetingModel confTypeNotify: %d", int(type)));
  // Any type but audio-only ends here and leaves the bit rate untouched. Type 1 sets it to 64
  // first and then raises the block, so a listener finds the new rate.
  if (type != mtgnot::kConfTypeAudio) return;
  meetingDetailData_->setMeetingBitRate(mtgnot::kAudioBitRate);
  getConfTypeBlock_.raise();
}

void MeetingModel::smsNotify(const Note& note) {
  const auto message = apirecords::readLargeRecord<TShortMsg_Api>(note, "TShortMsg_Api");
  const std::string text = mtgnot::fieldText(message->achText);
  logLine("MeetingModel smsNotify: " + text);
  // An empty message leaves no line in the history, but the block below is raised for it all the
  // same, with an empty text.
  if (!text.empty()) addMeetingHistoryData(text);
  systemMessageBlock_.raise(text);
}

void MeetingModel::meetingTypeNotify(const Note& note) {
  const int32_t type = payloadOf<int32_t>(note, "EmMeetingType_Api");
  const bool audience = type == mtgnot::kMeetingTypeAudience;
  const bool admitsAudience = meetingDetailData_->isbEnableAudience();
  logLine(mtgnot::formatText("MeetingModel meetingTypeNotify: %d, admits audience %d", int(type),
                             admitsAudience ? 1 : 0));
  // The role is recorded whether or not the conference admits an audience; the chat room and the
  // member list follow it only where it does.
  meetingDetailData_->setIsAudience(audience);
  if (admitsAudience) {
    if (audience) {
      // A terminal that becomes audience drops the forced broadcast state, so page building and
      // play requests go back to the ordinary played list.
      meetingDetailData_->setIsForceBroadcast(false);
      quitMeetingChatroom();
    } else {
      joinMeetingChatroom();
      // The lock is taken after the chat room request and covers just the member list. It is held
      // until the erase is done, since the iterator found here is valid only as long as no one
      // else changes the list.
      std::lock_guard<std::mutex> guard(meetingMemberCondition_);
      auto& members = meetingMemberArray_;
      const auto it = std::find_if(members.begin(), members.end(),
                                   [](const MeetingMemberDataPtr& m) { return m && m->isVmpMeetingMember(); });
      // One entry at most goes per notice: the first one that stands for the VMP picture.
      if (it != members.end()) members.erase(it);
    }
  }
  const std::string number = meetingDetailData_->e164Text();
  // The conference details are requested for a speaking terminal that has no share link text yet.
  // Without a conference number there is nothing to ask by, so an empty number sends no request.
  if (!audience && meetingDetailData_->shareConfLinkStringText().empty() && !number.empty()) {
    if (CMeetingCtrl* meeting = meetingCtrl()) (void)meeting->RestGetInstantConfInfoByIDReq(number.c_str());
  }
  // The report is raised for both roles, 500 ms after the notice, and also where the conference
  // admits no audience.
  runOnMainAfter(mtgnot::kAudienceReportDelay, [this] { getAudienceMeetingTypeBlock_.raise(); });
}

void MeetingModel::meetingTypeRjkNotify(const Note& /*note*/) {
  logLine("MeetingModel meetingTypeRjkNotify");
  meetingTypeRjkBlock_.raise();
}

void MeetingModel::modifyConfResultNotify(const Note& note) {
  const int32_t type = payloadOf<int32_t>(note, "EmMtModifyConfInfoType_Api");
  // The second payload value is read for type 7 only, because the other types are not taken to
  // carry a flag.
  if (type == mtgnot::kModifyConfDumb) {
    logLine(mtgnot::formatText("MeetingModel modifyConfResultNotify: type %d, %d", int(type),
                               payloadOf<int32_t>(note, "BOOL32") != 0 ? 1 : 0));
  } else {
    logLine(mtgnot::formatText("MeetingModel modifyConfResultNotify: type %d", int(type)));
  }
}

void MeetingModel::changeMeetingCompleteNotify(const Note& /*note*/) {
  logLine("MeetingModel changeMeetingCompleteNotify");
  // While this flag is set, rtcPlay returns without sending anything. Clearing it lets requests
  // through again but sends none itself, so the next page or layout change has to bring the
  // pictures back.
  setIsChangeMeeting(false);
}

void MeetingModel::setStaticPicturNotify(const Note& note) {
  const bool on = payloadOf<int32_t>(note, "BOOL32") != 0;
  const bool wanted = meetingDetailData_->isStaticPicture();
  logLine(mtgnot::formatText("MeetingModel setStaticPicturNotify: %d, wanted %d", on ? 1 : 0, wanted ? 1 : 0));
  // The static picture was turned off behind the user's back: on again.
  if (wanted && !on) turnOnOrOffCamera(true);
}

// ---- commands

void MeetingModel::delayMeeting(uint16_t minutes) {
  logLine(mtgnot::formatText("MeetingModel delayMeeting: %u", unsigned(minutes)));
  // The controller is looked up anew for each command. Where there is none, the command is dropped
  // and the log line above is its only trace; the other commands below handle a null controller
  // the same way.
  if (CConfCtrl* conf = confCtrl()) (void)conf->ProlongConfTimeCmd(minutes);
}

void MeetingModel::getEncryptType() {
  logLine("MeetingModel getEncryptType");
  if (CConfCtrl* conf = confCtrl()) conf->GetEncryptTypeReq();
}

void MeetingModel::setSubMtList(bool sub) {
  logLine("MeetingModel setSubMtList");
  if (CConfCtrl* conf = confCtrl()) conf->SetSubMtList(sub ? 1 : 0);
}

void MeetingModel::modifyConfOpenModeCmd(int32_t mode) {
  logLine(mtgnot::formatText("MeetingModel modifyConfOpenModeCmd: %d", int(mode)));
  // The check comes before the cast to unsigned, where a mode of -1 would turn into 4294967295.
  // Modes 1 and 2 pass; 0 or 3, for example, is logged and not sent.
  if (mode != mtgnot::kOpenModeOpen && mode != mtgnot::kOpenModeHide) {
    logLine(mtgnot::formatText("MeetingModel modifyConfOpenModeCmd: no open mode %d, not sent", int(mode)));
    return;
  }
  if (CConfCtrl* conf = confCtrl()) (void)conf->ModifyConfOpenModeCmd(uint32_t(mode));
}

void MeetingModel::setConfPassword(const std::string& password) {
  // The password itself is never logged.
  logLine(mtgnot::formatText("MeetingModel setConfPassword: %zu bytes", password.size()));
  // An empty password is passed on as an empty string, not held back. Cancelling the prompt is a
  // separate path, quitConfWithNoPassword.
  if (CConfCtrl* conf = confCtrl()) (void)conf->SetConfPwdCmd(password.c_str());
}

void MeetingModel::quitConfWithNoPassword() {
  logLine("MeetingModel quitConfWithNoPassword");
  if (CConfCtrl* conf = confCtrl()) (void)conf->HangupConfCmd(mtgnot::kHangupCancelPassword);
}

void MeetingModel::applyChangeMeeting() {
  logLine("MeetingModel applyChangeMeeting");
  if (CConfCtrl* conf = confCtrl()) (void)conf->ApplyChangeMeetingReq(0);
}

void MeetingModel::hideLogo() {
  logLine("MeetingModel hideLogo");
  // The logo is taken away with the add-logo command itself, sent with zeros and a null pointer
  // where a logo would be.
  if (CConfCtrl* conf = confCtrl()) (void)conf->SetMobilAddLogoIntoEncStreamCmd(0, nullptr, 0);
}

void MeetingModel::restartMeetingVideo() {
  logLine("MeetingModel restartMeetingVideo");
  // The controller is fetched once, so both commands go to the same one. The order counts: 0 and
  // then 1 ends switched on, the reverse would end on 0.
  CConfCtrl* conf = confCtrl();
  if (conf == nullptr) return;
  (void)conf->AudioEnc_Cmd(0);
  (void)conf->AudioEnc_Cmd(1);
}

void MeetingModel::joinMeetingChatroom() {
  logLine("MeetingModel joinMeetingChatroom");
  TImMultiChatCreateInfo_Api room;
  // Zeroing the whole request first makes every field that is not filled below go out as zero or
  // as an empty text.
  std::memset(&room, 0, sizeof room);
  // Name and number come from the current meeting data and the inviter from the login, so those
  // have to be in place before meetingTypeNotify or another caller gets here.
  mtgnot::setField(room.achChatname, meetingDetailData_->nameText(), mtgnot::kChatNameChars);
  mtgnot::setField(room.achConfe164, meetingDetailData_->e164Text(), mtgnot::kChatConfNumberChars);
  mtgnot::setField(room.achInviterno, OrbModel::getLoginUserJid(), mtgnot::kInviterChars);
  room.dwSessionid = 0;
  room.dwClientid = 0;
  room.bPersistent = 0;
  room.bOwner = 0;
  room.emMultichattype = mtgnot::kMultiChatConf;
  if (CImCtrl* im = imCtrl()) (void)im->ImMulitChatCreateReq(OrbModel::getImHandle(), &room);
}

void MeetingModel::quitMeetingChatroom() {
  const std::string roomId = OrbModel::getMeetingChatroomId();
  logLine("MeetingModel quitMeetingChatroom: " + roomId);
  // An empty id means there is no room to leave, so no request is built. The id is only read here;
  // clearing it is not part of this method.
  if (roomId.empty()) return;
  TRoomId_Api room;
  std::memset(&room, 0, sizeof room);
  mtgnot::setField(room.achRoomId, roomId, mtgnot::kRoomIdChars);
  if (CImCtrl* im = imCtrl()) (void)im->ImMulitChatQuitReq(OrbModel::getImHandle(), mtgnot::kQuitRoomValue, &room);
}

void MeetingModel::changeEncryptTypeToString(int32_t type) {
  // Types 0 to 8 have a text. For a negative type or one from 9 up, the earlier display text stays
  // in place and the number is logged.
  if (type < 0 || size_t(type) >= std::size(mtgnot::kEncryptTexts)) {
    logLine(mtgnot::formatText("MeetingModel changeEncryptTypeToString: no text for %d", int(type)));
    return;
  }
  meetingDetailData_->setMeetingEncryptString(std::string(mtgnot::kEncryptTexts[type]));
}

}  // namespace orb
