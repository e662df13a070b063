// The login model's personal meeting room: the query after the account
// information, the default room created when the platform has none, and the
// two answers (4162, 4160) that fill the process state's template and room.
//
// Both answers run on the model's queue. The process state hands out
// snapshots, so every change makes a new template or room from the current
// one and hands that back.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "modeltext.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/notification.h"
#include "mtxml/utf8_cut.h"
#include "orb/loginmodel.h"
#include "orb/meetinghelp.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"

namespace orb {

namespace {

constexpr uint32_t kLrSuccess = 1000;
constexpr uint32_t kLrNoRoom = 99987;
// The query's text argument: the platform does not read it.
constexpr char kLrQueryText[] = "personal_meeting_room";

CMeetingCtrl* lrMeetingCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetMeetingCtrl() : nullptr; }

// At most maxBytes of the text into the field, cut before a UTF-8 character
// that would not fit whole; always zero-terminated.
template <size_t N>
void lrCopyText(char (&field)[N], const std::string& text, size_t maxBytes = N - 1) {
  XmlUtf8CopyCut(text.c_str(), field, std::min(maxBytes, N - 1) + 1);
}

// "<name>的会议": the login user's meeting.
std::string lrRoomName() {
  const auto contact = OrbModel::getLoginUserContactData();
  const std::string name = contact && contact->name ? *contact->name : std::string();
  return name + "的会议";
}

// A new template: all zero except safeConf 1.
std::shared_ptr<TMTPeronalTemplate_Api> lrNewTemplate() {
  auto t = std::make_shared<TMTPeronalTemplate_Api>();
  std::memset(static_cast<void*>(t.get()), 0, sizeof *t);
  t->emSafeConf = 1;
  return t;
}

}  // namespace

void LoginModel::askPersonalMeetingRoom() {
  if (CMeetingCtrl* mc = lrMeetingCtrl()) mc->RestGetPersonalMeetingRoomReq(kLrQueryText);
}

std::shared_ptr<TMTPeronalTemplate_Api> LoginModel::makeDefaultPersonalTemplate() {
  auto t = lrNewTemplate();
  lrCopyText(t->achName, lrRoomName(), 128);
  t->emMeetingType = 2;
  t->bInitMute = 0;
  t->dwAnonymousMt = 0;
  t->bEnableAudience = 0;
  t->bJoinConfBeforeOwner = 0;
  t->bWaterMark = 0;
  t->achPassword[0] = '\0';
  t->emDualMode = 1;
  t->dwBitrate = 4096;
  t->dwVideoFormatCount = 1;
  TMTVideoFormatList_Api& format = t->atVideoFormatList[0];
  format.emVideoFormat = 4;  // H.264
  format.emVideoProfile = 1;
  format.emResolution = MeetingHelp::getNormalResolutionByCallRate(4096);
  format.dwFrame = 30;
  format.dwRate = 4096;
  t->emCloseConf = 0;
  t->emSafeConf = 1;
  t->emEncryptedType = 2;
  t->dwCallTimes = 3;
  t->dwCallInterval = 10;
  t->bInitSilence = 0;
  t->emVidoQuality = 1;
  t->dwOneReforming = 0;
  t->bVoiceActivityDetection = 0;
  t->emCascadeMode = 1;
  t->bCascadeUpload = 1;
  t->bCascadeReturn = 0;
  t->bPublicConf = 0;
  t->dwMaxJoinMt = 192;
  t->bAutoEnd = 1;
  t->bPreoccpuyResouce = 0;
  t->tVmp.bEnable = 1;
  t->tVmp.emMode = 2;
  t->tVmp.emStyle = 1;
  t->tVmp.bVoiceHint = 1;
  t->tVmp.bShowMTName = 1;
  t->tVmp.bIsBroadcast = 1;
  t->tPoll.dwNum = 0;
  t->bEncryptedAuth = 0;
  t->emCallMode = 1;
  t->tRecordAttr.emPublishMode = 0;
  t->tRecordAttr.emRecordMode = 0;
  t->tRecordAttr.bAnonymous = 0;
  const std::string niid = OrbModel::getLoginUserNiid();
  for (TMTCreateConfMember_Api* member : {&t->tSpeaker, &t->tChairman}) {
    lrCopyText(member->achAccount, niid, 64);
    member->emAccountType = 5;
  }
  const auto contact = OrbModel::getLoginUserContactData();
  t->dwInviteMembersNum = 1;
  TMTInviteMember_Api& invited = t->atInviteMembers[0];
  lrCopyText(invited.achName, contact && contact->sort ? *contact->sort : std::string(), 128);
  lrCopyText(invited.achAccount, contact && contact->niid ? *contact->niid : std::string(), 64);
  invited.emAccountType = 5;
  invited.emProtocol = 5;  // emrtc
  t->bBindE164 = 1;
  t->tMix.emMode = 1;
  return t;
}

void LoginModel::translateTMTPeronalTemplate(const TMTPeronalTemplate_Api& t, PersonalMeetingRoomData* room) {
  if (room == nullptr) return;
  room->name = std::string(FieldText(t.achName));
  room->roomId = std::string(FieldText(t.achTemplateID));
  room->meetingE164 = std::string(FieldText(t.achConfE164));
  room->isInitMute = t.bInitMute != 0;
  room->isAllowAnonymousJoin = t.dwAnonymousMt != 0;
  room->isAllowJoinBeforeOwner = t.bJoinConfBeforeOwner != 0;
  room->meetingProtocolType = t.emMeetingType;
  room->meetingDualMode = t.emDualMode;
  room->isVideoWaterMark = t.bWaterMark != 0;
  const std::string_view password = FieldText(t.achPassword);
  room->hasPassword = !password.empty();
  room->password.assign(password);
}

void LoginModel::getPersonalMeetingRoomNotify(const mtc::platform::Notification& note) {
  log("getPersonalMeetingRoomNotify");
  TRestErrorInfo_Api result{};
  if (!readRecord(note, "TRestErrorInfo_Api", &result)) return;
  if (result.dwErrorid == kLrSuccess) {
    log("getPersonalMeetingRoomNotify sucess");
    auto received = std::make_shared<TMTPeronalTemplate_Api>();
    if (!readRecord(note, "TMTPeronalTemplate_Api", received.get())) return;
    // The received record replaces the whole template.
    OrbModel::setLoginUserPersonalMeetingRoomTemplate(received);
    const auto held = OrbModel::getPersonalMeetingRoom();
    auto room = held ? std::make_shared<PersonalMeetingRoomData>(*held) : std::make_shared<PersonalMeetingRoomData>();
    if (!held) room->meetingProtocolType = 2;
    translateTMTPeronalTemplate(*received, room.get());
    OrbModel::setPersonalMeetingRoom(room);
    if (personalMeetingRoomBlock) personalMeetingRoomBlock();
    return;
  }
  if (result.dwErrorid == kLrNoRoom) {
    auto created = makeDefaultPersonalTemplate();
    OrbModel::setLoginUserPersonalMeetingRoomTemplate(created);
    if (CMeetingCtrl* mc = lrMeetingCtrl()) mc->RestCreatePersonalMeetingRoomReq(created.get());
    return;
  }
  log(FormatText("getPersonalMeetingRoomNotify fail=%d", static_cast<int>(result.dwErrorid)));
  if (personalMeetingRoomBlock) personalMeetingRoomBlock();
}

void LoginModel::createPersonalMeetingRoomNotify(const mtc::platform::Notification& note) {
  log("createPersonalMeetingRoomNotify");
  TRestErrorInfo_Api result{};
  if (!readRecord(note, "TRestErrorInfo_Api", &result)) return;
  if (result.dwErrorid != kLrSuccess) {
    log(FormatText("createPersonalMeetingRoomNotify fail=%d", static_cast<int>(result.dwErrorid)));
    return;
  }
  log("createPersonalMeetingRoomNotify sucess");
  TConfE164TemplateId ids{};
  if (!readRecord(note, "TConfE164TemplateId_Api", &ids)) return;
  const auto held = OrbModel::getPersonalMeetingRoom();
  std::shared_ptr<PersonalMeetingRoomData> room;
  if (held) {
    room = std::make_shared<PersonalMeetingRoomData>(*held);
  } else {
    room = std::make_shared<PersonalMeetingRoomData>();
    room->meetingProtocolType = 2;
    room->meetingDualMode = 1;
    room->name = lrRoomName();
  }
  room->roomId = std::string(FieldText(ids.achTemplateId));
  room->meetingE164 = std::string(FieldText(ids.achConfE164));
  OrbModel::setPersonalMeetingRoom(room);
  if (const auto held_template = OrbModel::getLoginUserPersonalMeetingRoomTemplate()) {
    auto t = std::make_shared<TMTPeronalTemplate_Api>(*held_template);
    lrCopyText(t->achTemplateID, std::string(FieldText(ids.achTemplateId)), 128);
    lrCopyText(t->achConfE164, std::string(FieldText(ids.achConfE164)), 32);
    OrbModel::setLoginUserPersonalMeetingRoomTemplate(t);
  }
  if (personalMeetingRoomBlock) personalMeetingRoomBlock();
}

}  // namespace orb
