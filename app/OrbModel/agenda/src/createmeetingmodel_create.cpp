// CreateMeetingModel: the create requests (an instant meeting, the personal
// meeting room).
#include <cstring>
#include <utility>

#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/agenda/createmeetingmodel.h"
#include "orb/apirecords.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/secretbuffer.h"

namespace orb {

namespace createmeetingcreate_local {

// Builds and sends the two create requests. For an instant meeting, makeInstantConference fills
// one zeroed record from fixed defaults, the login user's data and the model's password and member
// list; createRtcMeetingWithName then logs its settings, sends it and wipes the password inside
// it. The overload that takes a password only stores name and password in the model, where the
// next instant request finds them. The personal room request needs no record, just the room id and
// a title.
bool present(const OptText& t) { return t.has_value() && !t->empty(); }

// The settings lines of a create request.
void logSettings(const TMTInstantConference_Api& r) {
  // The table holds no password, name or account, so none of these reaches the console through
  // this log.
  const struct {
    const char* name;
    int32_t value;
  } lines[] = {
      {"emCloseConf", r.emCloseConf},
      {"emSafeConf", r.emSafeConf},
      {"emEncryptedtype", r.emEncryptedType},
      {"emMeetingtype", r.emMeetingType},
      {"emVidoQuality", r.emVidoQuality},
      {"emDualmode", r.emDualMode},
      {"emCascadeMode", r.emCascadeMode},
      {"tMix.emMode", r.tMix.emMode},
      {"tPoll.bEnable", static_cast<int32_t>(r.tPoll.bEnable)},
      {"bEncryptedAuth", static_cast<int32_t>(r.bEncryptedAuth)},
      {"emCallMode", r.emCallMode},
      {"tDCSAttr.emDCSMode", r.tDcsAttr.emDCSMode},
  };
  for (const auto& line : lines) {
    ConsoleLog(apirecords::format("tMTInstantConference->%s = %d", line.name, line.value));
  }
}

}  // namespace createmeetingcreate_local

std::unique_ptr<TMTInstantConference_Api> CreateMeetingModel::makeInstantConference(
    const std::optional<std::string>& name) const {
  namespace local = createmeetingcreate_local;
  auto record = std::make_unique<TMTInstantConference_Api>();
  TMTInstantConference_Api& r = *record;
  // Has to come before the first field is written: later code relies on zeros, for example a
  // member without sort and e164 keeps an empty name.
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  const bool autoType = OrbModel::getCreateMeetingSupportAutoType();

  apirecords::copyField(r.achName, name.value_or(std::string()), 128);
  r.dwDuration = 240;
  // autoType is read once, so bitrate, meeting type and format list always agree: with it 0, type
  // 4 and no format entry written below, without it 4096, type 2 and one entry with the same rate.
  r.dwBitrate = autoType ? 0 : 4096;
  r.emSafeConf = 1;                    // emMt_OPEN
  r.emEncryptedType = 2;               // emAES
  r.emMeetingType = autoType ? 4 : 2;  // emRestMeetingType_Auto : emRestMeetingType_Sfu
  r.bInitMute = 0;
  r.emVidoQuality = 1;  // emRestSpeedPrecedence
  r.dwMaxJoinMt = 192;
  apirecords::copyField(r.tChairman.achAccount, OrbModel::getLoginUserE164(), 64);
  OrbModel::fillSharedMeetingFields(r);
  // Set after fillSharedMeetingFields, so this zero holds whatever that call wrote; the same goes
  // for the assignments below.
  r.tMix.dwMixMemberCount = 0;
  if (!autoType) {
    r.dwVideoFormatCount = 1;
    r.atVideoFormatList[0].emVideoFormat = 4;   // emVH264
    r.atVideoFormatList[0].emVideoProfile = 1;  // emBaseline
    r.atVideoFormatList[0].emResolution = 0;    // emMtResAuto
    r.atVideoFormatList[0].dwFrame = 30;
    r.atVideoFormatList[0].dwRate = 4096;
  }
  r.emCallMode = 0;  // emMannualCall
  r.tDcsAttr.emDCSMode = 0;
  r.emVConfCreateType = 0;  // emCreateNormalConf

  std::vector<ContactDataPtr> members;
  {
    // Password and member list are taken under one lock, so both belong to the same state of the
    // model. The loop below works on the copied list and needs no lock.
    std::lock_guard<std::mutex> guard(stateLock_);
    if (!meetingPassword_.empty()) apirecords::copyField(r.achPassword, meetingPassword_.reveal(), 32);
    members = meetingMemberArray_;
  }
  // At most 191 members, the user's own entry after them; the model's array
  // is left as it is.
  uint32_t written = 0;
  for (const ContactDataPtr& m : members) {
    if (written >= kMaxInvitedMembers) break;
    // A null entry is skipped without using up a slot, since written grows only at the end of the
    // loop body.
    if (!m) continue;
    TMTInviteMember_Api& entry = r.atInviteMembers[written];
    if (local::present(m->sort)) {
      apirecords::copyField(entry.achName, *m->sort, 128);
    } else if (local::present(m->e164)) {
      apirecords::copyField(entry.achName, *m->e164, 64);
    }
    // The account type has to match the kind of number stored: e164 goes with 1, the niid fallback
    // with 5.
    if (local::present(m->e164)) {
      apirecords::copyField(entry.achAccount, *m->e164, 64);
      entry.emAccountType = 1;  // emAddrE164
    } else {
      apirecords::copyField(entry.achAccount, m->niid.value_or(std::string()), 64);
      entry.emAccountType = 5;  // emAddrNiid
    }
    entry.emProtocol = 0;
    ++written;
  }
  // written is now the first free slot. With 200 valid members it is 191, the index the cap keeps
  // free for the user.
  TMTInviteMember_Api& self = r.atInviteMembers[written];
  if (const std::shared_ptr<const ContactData> me = OrbModel::getLoginUserContactData()) {
    apirecords::copyField(self.achName, me->sort.value_or(std::string()), 128);
    apirecords::copyField(self.achAccount, me->e164.value_or(std::string()), 64);
  }
  self.emAccountType = 1;  // emAddrE164
  // Counts the user's own entry too: three members of which one is null give written = 2 and a
  // count of 3.
  r.dwInviteMemberNum = written + 1;
  return record;
}

void CreateMeetingModel::createRtcMeetingWithName(std::optional<std::string> name) {
  (void)OrbModel::setCallProtocol(0);
  std::unique_ptr<TMTInstantConference_Api> record = makeInstantConference(name);
  ConsoleLog(apirecords::format("createRtcMeetingWithName: %u invited", record->dwInviteMemberNum));
  createmeetingcreate_local::logSettings(*record);
  if (CMtEntityCtrl* owner = MtEntityPtr()) (void)owner->GetMeetingCtrl()->RestCreateConferenceReq(record.get());
  // Wiped only after the request call, which is handed this record with the password in it.
  WipeField(record->achPassword);
}

void CreateMeetingModel::createRtcMeeting() { createRtcMeetingWithName(meetingName()); }

void CreateMeetingModel::createRtcMeetingWithName(std::optional<std::string> name,
                                                  std::optional<std::string> password) {
  setMeetingName(std::move(name));
  setMeetingPassword(password);
  // The parameter is this function's own copy, so the caller's string is untouched; the wipe must
  // follow setMeetingPassword, which reads it.
  if (password) WipeBytes(password->data(), password->size());
}

void CreateMeetingModel::createPersonalRoomMeetingWithName(std::optional<std::string> name) {
  const std::shared_ptr<const PersonalMeetingRoomData> room = OrbModel::getPersonalMeetingRoom();
  if (!room || !createmeetingcreate_local::present(room->roomId)) {
    // Nothing to start: the form offers the room only when the user has one.
    ConsoleLog("createPersonalRoomMeetingWithName: no personal meeting room");
    return;
  }
  ConsoleLog("createPersonalRoomMeetingWithName");
  // A missing name becomes an empty title, so c_str() below always has a string to point into.
  const std::string title = name.value_or(std::string());
  if (CMtEntityCtrl* owner = MtEntityPtr()) {
    (void)owner->GetMeetingCtrl()->RestCreatePersonalMeetingRoomConfReq(room->roomId->c_str(), title.c_str());
  }
}

}  // namespace orb
