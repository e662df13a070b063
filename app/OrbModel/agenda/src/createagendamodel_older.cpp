// CreateAgendaModel: the older booking interface (meeting templates, locked
// meeting rooms, the older add request with its video parameters).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "agendashared.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/notification.h"
#include "orb/agenda/createagendamodel.h"
#include "orb/apirecords.h"
#include "orb/chat/chatlookups.h"
#include "orb/meetinghelp.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/secretbuffer.h"
#include "orb/timeutil.h"
#include "orb/versionutil.h"

namespace orb {

namespace createagendaolder_local {

// Turns a picked template, locked rooms and the form's texts into one add-meeting request, and
// reports results by raising blocks. Choosing a template selects it, rebuilds the participants and
// asks the meeting control for the template's details; the answer is stored and read back when the
// request is built. Booking makes a zeroed record, lets translateData fill it from the form, sends
// it and wipes its secrets. A template's details must therefore have arrived before a booking that
// uses it. The control look-up below can give null, so callers test the pointer before each
// request.
CMeetingCtrl* meetingCtrl() {
  CMtEntityCtrl* owner = MtEntityPtr();
  return owner != nullptr ? owner->GetMeetingCtrl() : nullptr;
}

// A template look-up's answer (4087, 4096): its error record, then the
// template under its record's name, on the heap; null (the failure logged)
// when the look-up failed or a record does not read.
template <class Info>
std::unique_ptr<Info> templateOfAnswer(const mtc::platform::Notification& note, const char* recordName,
                                       const char* handler) {
  ConsoleLog(handler);
  TRestErrorInfo_Api error;
  // The error record is read first: only a 1000 in it makes the template record worth reading.
  if (!apirecords::readRecord(note, "TRestErrorInfo_Api", &error, handler)) return nullptr;
  if (error.dwErrorid != 1000) {
    ConsoleLog(apirecords::format("%s:fail=%u", handler, error.dwErrorid));
    return nullptr;
  }
  auto info = std::make_unique<Info>();
  if (!apirecords::readRecord(note, recordName, info.get(), handler)) return nullptr;
  return info;
}

// "yyyy-MM-dd HH:mm:ss" -> "yyyy-MM-dd" for a text longer than 10
// characters (empty when it does not read); a shorter one as it is.
std::string dayOf(const std::string& text) {
  // Ten characters is the length of "yyyy-MM-dd", so such a text is already a day and needs no
  // parsing.
  if (text.size() <= 10) return text;
  const uint32_t stamp = TimeUtil::timeStampWithString(text, 4);
  if (stamp == 0) return {};
  return TimeUtil::timeStringWithStamp(static_cast<double>(stamp), 1);
}

// Characters 12 to 16 ("HH:mm") of a date and time; empty for a text of 15
// characters or fewer.
std::string shortTimeOf(const std::string& text) {
  // substr throws when its start lies past the end, and a text of 16 characters is the shortest
  // that holds all five from index 11.
  if (text.size() <= 15) return {};
  return text.substr(11, 5);
}

// Both array sizes are deduced, so a plain pointer does not compile here. The source goes through
// fieldText into a string first, and limit is passed on to copyField.
template <size_t N, size_t M>
void copyTextField(char (&to)[N], const char (&from)[M], size_t limit) {
  apirecords::copyField(to, apirecords::fieldText(from), limit);
}

// The dynamic picture with the names shown, broadcast, no members; no poll.
void setDynamicPicture(TVMeetingParam_Api& p) {
  p.tVmp.bEnable = 1;
  p.tVmp.emStyle = 1;  // emMt_VMP_STYLE_DYNAMIC
  p.tVmp.bShowMTName = 1;
  p.tVmp.bIsBroadcast = 1;
  p.tVmp.dwMemberCount = 0;
  p.tPoll.bEnable = 0;
  p.tPoll.dwMemberCount = 0;
}

}  // namespace createagendaolder_local

// Gives the end time for a start and a length in hours, or empty text when either is missing or
// the length is unusable. With "1.5" the value is 15 tenths, so the end is asked for 90 minutes
// after the start. "0.25" is 2.5 tenths, which lround takes to 3, hence 18 minutes.
std::string AgendaEndShortTime(const std::string& startHHmm, const std::string& hours) {
  if (startHHmm.empty() || hours.empty()) return {};
  char* end = nullptr;
  const double value = std::strtod(hours.c_str(), &end);
  // No digits read, an infinity, a NaN or a negative value all end here. The upper bound keeps the
  // product small: 10000 hours are 600000 minutes, well inside int32_t.
  if (end == hours.c_str() || !std::isfinite(value) || value < 0 || value > 10'000) return {};
  // Tenths of an hour, six minutes each.
  const long tenths = std::lround(value * 10.0);
  return TimeUtil::getMeetingEndTimeFrom(startHHmm, static_cast<int32_t>(tenths * 6));
}

// ---- templates

void CreateAgendaModel::addMeetingAgendaTemplateWithTemplateData(TemplateDataPtr t) {
  CMeetingCtrl* ctrl = createagendaolder_local::meetingCtrl();
  const bool nationalSecret = OrbModel::getNationalSecretTLS();
  if (t) {
    // The selection is stored before anything is requested, because translateData later reads the
    // template type and id from it.
    setSelectedTemplate(t);
    setPictureQuality(PictureQualityOfTemplateRate(t->bitRate));
    // A public template is requested by its text key, a personal one by its number. The national
    // secret setting picks a different request for each, and its personal variant wants the number
    // as text. A template of another type sends no request but still sets quality and
    // participants.
    if (t->templateType == 1) {
      const std::string key = t->templateKey.value_or(std::string());
      ConsoleLog("addMeetingAgendaTemplateWithTemplateData: public template");
      if (ctrl != nullptr) {
        if (nationalSecret) {
          (void)ctrl->RestGetCommonTemplateByIDReq(key.c_str());
        } else {
          (void)ctrl->RestGetPublicTemplateByIDReq(key.c_str());
        }
      }
    } else if (t->templateType == 0) {
      if (const CreateAgendaDataPtr form = createAgendaData()) form->setSubject(t->name);
      ConsoleLog("addMeetingAgendaTemplateWithTemplateData: personal template");
      if (ctrl != nullptr) {
        if (nationalSecret) {
          (void)ctrl->RestGetPerTemplateByIDReq(std::to_string(t->templateId).c_str());
        } else {
          (void)ctrl->RestGetPersonalTemplateByIDReq(t->templateId);
        }
      }
    }
    setParticipantArrayBySelecteArray(getContactsDataWithtemplateMembersArray(t->members));
  } else {
    // No template means a fresh form: the subject is built from the user's own name, which is
    // empty text when the login contact is unknown.
    setSelectedTemplate(nullptr);
    const std::shared_ptr<const ContactData> me = OrbModel::getLoginUserContactData();
    const std::string myName = me ? me->name.value_or(std::string()) : std::string();
    if (const CreateAgendaDataPtr form = createAgendaData()) form->setSubject(myName + "召集的会议");
    // The list is emptied before setDefaultMember runs; in the reverse order the clearing would
    // undo what that call added.
    setParticipantArrayBySelecteArray({});
    setDefaultMember();
    setPictureQuality(NDVersionUtil::versionIsOrb() ? 0 : 1);
  }
  // Raised once for both branches, after the state is set, so that a listener reads the new
  // values. The template's details may still be on their way then.
  createAgendaUpdateBlock.raise();
}

std::vector<ParticipantDataPtr> CreateAgendaModel::getContactsDataWithtemplateMembersArray(
    const std::vector<TemplateMemberData>& members) {
  setParticipantArray({});
  const std::shared_ptr<ContactsLookup> contacts = contactsModel().lock();
  const std::string ownNiid = OrbModel::getLoginUserNiid();
  const std::string ownE164 = OrbModel::getLoginUserE164();
  const std::shared_ptr<const ContactData> me = OrbModel::getLoginUserContactData();
  std::vector<ParticipantDataPtr> out;
  bool queuedNiid = false;
  bool queuedE164 = false;
  for (const TemplateMemberData& m : members) {
    const bool byNiid = templatemembers::byNiid(m);
    // A member that is addressed neither by niid nor by E164 cannot be looked up and is left out.
    if (!byNiid && !templatemembers::byE164(m)) continue;
    const std::string account = m.account.value_or(std::string());
    ContactDataPtr contact = templatemembers::knownContactOf(m, account, contacts, ownNiid, ownE164, me);
    if (!contact) {
      contact = templatemembers::standInContactOf(m, account);
      if (byNiid) {
        addContactNeedQueryByNiid(contact, true);
        queuedNiid = true;
      } else {
        addContactNeedQueryByE164(contact, true);
        queuedE164 = true;
      }
    }
    auto p = std::make_shared<ParticipantData>();
    p->setName(contact->sort);
    p->setEmail(contact->email);
    // The portrait is copied into its own shared buffer, so the participant does not depend on the
    // contact's lifetime.
    if (contact->portrait64) p->setPortrait64(std::make_shared<const Bytes>(*contact->portrait64));
    // A missing or empty niid is replaced by the account. For a member known by E164 only, the
    // account is thus what translateData later writes as the participant.
    const bool hasNiid = contact->niid.has_value() && !contact->niid->empty();
    p->setNiid(hasNiid ? contact->niid : OptText(account));
    out.push_back(std::move(p));
  }
  // The contacts are queued in the loop and each kind of query is started at most once after it,
  // instead of once per member.
  if (queuedNiid) queryContactsWeiboInfoByNiid();
  if (queuedE164) queryContactsWeiboInfoByE164();
  return out;
}

// An answer is dropped unless viewControllerIsFirstResponse holds. Otherwise the details are
// stored for createPersonalTemplateMeetingAgenda to read when the booking is made.
void CreateAgendaModel::restGetPersonalTemplateById(const Note& note) {
  if (!viewControllerIsFirstResponse()) return;
  auto info = createagendaolder_local::templateOfAnswer<TMTPerTemplateInfo_Api>(note, "TMTPerTemplateInfo_Api",
                                                                                "restGetPersonalTemplateById");
  if (!info) return;
  setPersonalTemplateInfo(*info);
  // Wiped only after the details were stored; the other order would store an empty password. The
  // wipe keeps the password out of the heap memory freed on return.
  WipeField(info->achPassword);
}

// The public counterpart of restGetPersonalTemplateById, with the same guard and the same
// store-then-wipe order; createPublicTemplateMeetingAgenda uses the result.
void CreateAgendaModel::restGetPublicTemplateById(const Note& note) {
  if (!viewControllerIsFirstResponse()) return;
  auto info = createagendaolder_local::templateOfAnswer<TMTPubTemplateInfo_Api>(note, "TMTPubTemplateInfo_Api",
                                                                                "restGetPublicTemplateById");
  if (!info) return;
  setPublicTemplateInfo(*info);
  WipeField(info->achPassword);
}

// ---- locked meeting rooms

void CreateAgendaModel::lockedMeetingRoomDataWithRoomDataArray(const std::vector<MeetingRoomDataPtr>& rooms,
                                                               std::optional<std::string> meetingFormKey) {
  std::string names;
  const CreateAgendaDataPtr form = createAgendaData();
  // The list is held by shared pointer, so ids pushed below land in the form. A form without a
  // list gets a new one first; without a form only the names are collected.
  AgendaTextListPtr ids = form ? form->roomIds() : nullptr;
  if (form && !ids) {
    ids = std::make_shared<AgendaTextList>();
    form->setRoomIds(ids);
  }
  // A flag marks the first room, not an empty text, because a room's name may itself be empty: ""
  // and "B" give ",B". Null rooms leave no comma.
  bool first = true;
  for (const MeetingRoomDataPtr& room : rooms) {
    if (!room) continue;
    if (!first) names += ",";
    names += room->nameText();
    first = false;
    if (ids) ids->push_back(std::to_string(room->roomId()));
  }
  setSelectedMeetingRoomName(names);
  // The key is stored even when it has no value. translateData sends the room ids only together
  // with a key that is not empty.
  if (form) form->setMeetingFormKey(std::move(meetingFormKey));
  createAgendaLockedRoomBlock.raise();
}

// Gives up the locked rooms. The key is read from the form before it is cleared, since the unlock
// request needs it; without a key no request goes out, but the name, key and ids are still reset.
void CreateAgendaModel::unlockedSelectedMeetingRoom() {
  const CreateAgendaDataPtr form = createAgendaData();
  const std::string key = form ? form->meetingFormKeyText() : std::string();
  if (!key.empty()) {
    // Room for 64 characters and the terminator, the same width translateData allows for this key.
    char field[65];
    apirecords::copyField(field, key);
    if (CMeetingCtrl* ctrl = createagendaolder_local::meetingCtrl()) (void)ctrl->RestMeetingUnlockReq(field);
  }
  setSelectedMeetingRoomName(std::string());
  if (form) {
    form->setMeetingFormKey(std::string());
    if (AgendaTextListPtr ids = form->roomIds()) {
      ids->clear();
    }
  }
}

// ---- the older booking

std::unique_ptr<TMTAddMeeting_Api> CreateAgendaModel::makeAddMeeting() {
  auto record = std::make_unique<TMTAddMeeting_Api>();
  // translateData writes several fields only when it has a value, so the rest must already read as
  // zero or empty text.
  std::memset(static_cast<void*>(record.get()), 0, sizeof *record);
  CreateAgendaDataPtr form = createAgendaData();
  // The result is a zeroed record and not null when there is no form, so the caller may use it
  // without a test.
  if (!form) return record;
  const std::shared_ptr<const ContactData> me = OrbModel::getLoginUserContactData();
  // The mobile number is refreshed from the login contact before translateData, which copies it
  // out of the form.
  form->setMobile(me ? me->phoneNo : OptText());
  translateData(*form, *record);
  return record;
}

// Builds and sends the booking. The outcome arrives later in restAddMeetingResponse, not from this
// call.
void CreateAgendaModel::createMeetingAgenda() {
  std::unique_ptr<TMTAddMeeting_Api> record = makeAddMeeting();
  ConsoleLog(apirecords::format("createMeetingAgenda: %u participants, start %s, end %s", record->dwParticipantCnt,
                                record->achStartShortTime, record->achEndShortTime));
  if (CMeetingCtrl* ctrl = createagendaolder_local::meetingCtrl()) (void)ctrl->RestAddMeetingReq(record.get());
  // The record is wiped after the request call has had it, and also when there was no control to
  // send it to.
  WipeField(record->tVMeetingParam.achPassword);
  WipeField(record->tVMeetingParam.achEncryptedKey);
}

// Fills the record from the form, the participants and the chosen template. It also writes to the
// form, which gets the template id back. The record must come in zeroed, because empty texts are
// skipped and not written.
void CreateAgendaModel::translateData(CreateAgendaData& form, TMTAddMeeting_Api& r) {
  namespace local = createagendaolder_local;
  apirecords::copyField(r.achSubject, form.subjectText(), 100);
  apirecords::copyField(r.achDay, local::dayOf(form.dayText()), 32);
  // The end is worked out from this shortened start, so a start text too short to hold "HH:mm"
  // leaves both times empty.
  const std::string start = local::shortTimeOf(form.startShortTimeText());
  apirecords::copyField(r.achStartShortTime, start, 32);
  // Without a start there is no end either.
  apirecords::copyField(r.achEndShortTime, AgendaEndShortTime(start, hourString().value_or(std::string())), 32);
  const std::string phone = form.phoneText();
  if (!phone.empty()) apirecords::copyField(r.achPhone, phone, 32);
  const std::string mobile = form.mobileText();
  if (!mobile.empty()) apirecords::copyField(r.achMobile, mobile, 32);
  const std::string formKey = form.meetingFormKeyText();
  if (!formKey.empty()) {
    apirecords::copyField(r.achMeetingFormKey, formKey, 64);
    uint32_t rooms = 0;
    if (const AgendaTextListPtr ids = form.roomIds()) {
      for (const std::string& id : *ids) {
        // Ids beyond the record's room array are dropped, and the count is that of the ids really
        // written.
        if (rooms >= kMaxAddRooms) break;
        r.adwRooms[rooms++] = static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 10));
      }
    }
    r.dwRoomNum = rooms;
  }
  const std::string brief = form.briefText();
  if (!brief.empty()) apirecords::copyField(r.achBrief, brief, 1500);
  const std::vector<ParticipantDataPtr> participants = participantArray();
  // Participants past the record's capacity are left off, which keeps the index inside
  // achParticipants.
  const size_t count = std::min(participants.size(), kMaxAddParticipants);
  for (size_t i = 0; i < count; ++i) {
    // A null participant or one without a niid leaves its slot as empty text and is still counted,
    // so slots and list positions stay the same.
    const std::string niid = participants[i] ? participants[i]->niidText() : std::string();
    if (!niid.empty()) apirecords::copyField(r.achParticipants[i], niid, 64);
  }
  r.dwParticipantCnt = static_cast<uint32_t>(count);
  const bool video = createAgendaType() == 1;
  r.dwIsVideoMeeting = video ? 1 : 0;
  if (video) {
    r.dwIsAutoCall = form.isAutoCall() ? 1 : 0;
    const TemplateDataPtr t = selectedTemplate();
    // A selected template of any other type is handled like none: no template id is written and
    // the built-in parameters are used.
    if (t && (t->templateType == 0 || t->templateType == 1)) {
      const std::string id =
          t->templateType == 1 ? t->templateKey.value_or(std::string()) : std::to_string(t->templateId);
      apirecords::copyField(r.achTemplateId, id, 20);
      // The form keeps the id it was sent with (the record's width).
      form.setTemplateId(apirecords::fieldText(r.achTemplateId));
      if (t->templateType == 1) {
        createPublicTemplateMeetingAgenda(r.tVMeetingParam);
      } else {
        createPersonalTemplateMeetingAgenda(r.tVMeetingParam);
      }
    } else {
      createNullTemplateMeetingAgenda(r.tVMeetingParam);
    }
    // A template may leave this value at 0. It becomes 1 here, so each path through this method
    // ends with a value other than 0.
    if (r.tVMeetingParam.emMeetingSafe == 0) r.tVMeetingParam.emMeetingSafe = 1;
  } else {
    r.tVMeetingParam.emMeetingSafe = 1;
  }
  r.bIsSendSms = form.isMessageNotify() ? 1 : 0;
}

// Sets the video parameters for a booking without a template. The rate, and the resolution that
// follows from it, come from the chosen picture quality; most other values are fixed.
void CreateAgendaModel::createNullTemplateMeetingAgenda(TVMeetingParam_Api& p) const {
  p.emClosedMeeting = 0;
  p.emDualMode = 1;
  std::memset(p.achEncryptedKey, 0, sizeof p.achEncryptedKey);
  p.emEncryptedType = 0;
  p.bInitMute = 0;
  p.emMeetingSafe = 1;
  p.emMeetingType = OrbModel::getServerPortMeetingEnable() ? 1 : 0;  // emRestMeetingType_Port
  p.bPublicMeeting = 0;
  p.tSatellite.bEnable = 0;
  p.dwOneReforming = 0;
  p.bVoiceInspireEnable = 0;
  p.dwVoiceInspireTime = 0;
  std::memset(p.achPassword, 0, sizeof p.achPassword);
  // One rate feeds both dwRate and the resolution look-up, so the two cannot disagree.
  const int32_t rate = BitRateOfPictureQuality(pictureQuality());
  p.dwVideoFormatCount = 1;
  p.atVideoFormatList[0].emVideoFormat = 4;   // emVH264
  p.atVideoFormatList[0].emVideoProfile = 1;  // emBaseline
  p.atVideoFormatList[0].dwRate = static_cast<uint32_t>(rate);
  p.atVideoFormatList[0].emResolution = MeetingHelp::getNormalResolutionByCallRate(rate);
  p.atVideoFormatList[0].dwFrame = 30;
  p.dwAudioFormatCount = 1;
  p.atAudioFormatList[0].emAudioFormat = NDVersionUtil::versionIsOrbH323() ? 8 : 12;  // emAG7221 : emAOpus
  p.atAudioFormatList[0].emAaccnnlNum = 0;
  p.tMixInfo.bEnable = 1;
  p.tMixInfo.emMode = 1;  // emMcuWholeMix
  createagendaolder_local::setDynamicPicture(p);
}

// Carries a personal template's stored details into the request. Beyond the public variant it
// takes over the VIP list, the picture layout and the poll.
void CreateAgendaModel::createPersonalTemplateMeetingAgenda(TVMeetingParam_Api& p) const {
  namespace local = createagendaolder_local;
  const std::unique_ptr<TMTPerTemplateInfo_Api> t = personalTemplateInfo();
  meetingparams::copySettings(p, *t);
  local::copyTextField(p.achEncryptedKey, t->achEncryptedKey, 32);
  local::copyTextField(p.achPassword, t->achPassword, 32);
  // The count comes from the template, so it is capped to the request's own array before the loop
  // writes there.
  const uint32_t vips = std::min<uint32_t>(t->dwVipCount, std::size(p.atVipList));
  for (uint32_t i = 0; i < vips; ++i) {
    local::copyTextField(p.atVipList[i].achAccount, t->atVipList[i].achAccount, 64);
    p.atVipList[i].emAccountType = t->atVipList[i].emAccountType;
  }
  p.dwVipCount = vips;
  p.tRecord = t->tRecord;
  p.tSatellite = t->tSatellite;
  // The struct is assigned as raw characters, so the last byte is set to end the text whatever
  // arrived. The public variant does the same.
  p.tSatellite.achMulticastAddr[sizeof p.tSatellite.achMulticastAddr - 1] = '\0';
  meetingparams::copyFormatLists(p, *t);
  p.tMixInfo.emMode = t->tMixInfo.emMode;
  // The bytes are copied as they are, which needs the same layout on both sides. The member count
  // came along with them and is capped afterwards, as is the poll's.
  std::memcpy(static_cast<void*>(&p.tVmp), &t->tVmp, sizeof p.tVmp);
  p.tVmp.dwMemberCount = std::min<uint32_t>(p.tVmp.dwMemberCount, std::size(p.tVmp.atMemberList));
  p.tPoll = t->tPoll;
  p.tPoll.dwMemberCount = std::min<uint32_t>(p.tPoll.dwMemberCount, std::size(p.tPoll.atMemberList));
  // Clears this method's own copy. The one in the request stays until createMeetingAgenda has sent
  // it.
  WipeField(t->achPassword);
}

// Carries a public template's stored details into the request. The mix mode comes from a plain
// field here, and the picture is the fixed dynamic one with polling off.
void CreateAgendaModel::createPublicTemplateMeetingAgenda(TVMeetingParam_Api& p) const {
  namespace local = createagendaolder_local;
  const std::unique_ptr<TMTPubTemplateInfo_Api> t = publicTemplateInfo();
  meetingparams::copySettings(p, *t);
  local::copyTextField(p.achEncryptedKey, t->achEncryptedKey, 32);
  local::copyTextField(p.achPassword, t->achPassword, 32);
  p.tRecord = t->tRecord;
  p.tSatellite = t->tSatellite;
  p.tSatellite.achMulticastAddr[sizeof p.tSatellite.achMulticastAddr - 1] = '\0';
  meetingparams::copyFormatLists(p, *t);
  p.tMixInfo.emMode = t->emMixMode;
  createagendaolder_local::setDynamicPicture(p);
  WipeField(t->achPassword);
}

// Passes the answer on to createAgendaBlock: true with 1000, or false with the error id so that
// the listener can tell the reason.
void CreateAgendaModel::restAddMeetingResponse(const Note& note) {
  ConsoleLog("restAddMeetingResponse");
  TMgErrKeyPair_Api result;
  (void)apirecords::readRecord(note, "TMgErrKeyPair_Api", &result, "restAddMeetingResponse");
  const uint32_t id = result.tErrorInfo.dwErrorid;
  if (id == 1000) {
    createAgendaBlock.raise(true, 1000u);
  } else {
    createAgendaBlock.raise(false, id);
  }
}

}  // namespace orb
