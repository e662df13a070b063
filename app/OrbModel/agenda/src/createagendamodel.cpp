// CreateAgendaModel: set-up, the participants, the properties, the new
// booking and its answer.
#include "orb/agenda/createagendamodel.h"

#include <cstring>
#include <utility>

#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/notification.h"
#include "orb/apirecords.h"
#include "orb/meetinghelp.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/secretbuffer.h"
#include "orb/timeutil.h"
#include "orb/versionutil.h"

namespace orb {

namespace createagenda_local {

using Handler = void (CreateAgendaModel::*)(const CreateAgendaModel::Note&);

struct ObservedEvent {
  uint32_t id;
  Handler handler;
};

const ObservedEvent kObserved[] = {
    {4164, &CreateAgendaModel::restCreateBookConferenceResponse},
    {4034, &CreateAgendaModel::restAddMeetingResponse},
    {4087, &CreateAgendaModel::restGetPersonalTemplateById},
    {4096, &CreateAgendaModel::restGetPublicTemplateById},
};

// The record as its structure starts: zero, every video format's profile
// 1 (emBaseline).
template <class T>
std::unique_ptr<T> defaultTemplateRecord() {
  auto r = apirecords::zeroedRecord<T>();
  for (TMTVideoFormatList_Api& f : r->atVideoFormatList) f.emVideoProfile = 1;
  return r;
}

// A time text of one form in another (TimeUtil's types; empty when it does
// not read).
std::string convertTimeText(const std::string& text, int32_t fromType, int32_t toType) {
  if (text.empty()) return {};
  const uint32_t stamp = TimeUtil::timeStampWithString(text, fromType);
  if (stamp == 0) return {};
  return TimeUtil::timeStringWithStamp(static_cast<double>(stamp), toType);
}

constexpr int32_t kTimeTypeDateTime = 4;  // "yyyy-MM-dd HH:mm:ss"
constexpr int32_t kTimeTypeIso = 6;       // "yyyy-MM-dd'T'HH:mm:ssXXX"

}  // namespace createagenda_local

int32_t BitRateOfPictureQuality(int32_t quality) {
  return static_cast<int32_t>(MeetingHelp::getBitRateByPictureQuality(quality));
}

const std::vector<uint32_t>& CreateAgendaModel::observedEvents() {
  static const std::vector<uint32_t> ids = [] {
    std::vector<uint32_t> v;
    for (const createagenda_local::ObservedEvent& e : createagenda_local::kObserved) v.push_back(e.id);
    return v;
  }();
  return ids;
}

CreateAgendaModel::CreateAgendaModel()
    : publicTemplateInfo_(createagenda_local::defaultTemplateRecord<TMTPubTemplateInfo_Api>()),
      personalTemplateInfo_(createagenda_local::defaultTemplateRecord<TMTPerTemplateInfo_Api>()) {}

CreateAgendaModel::~CreateAgendaModel() {
  for (const createagenda_local::ObservedEvent& e : createagenda_local::kObserved) UnregisterEventObserver(e.id, this);
}

std::shared_ptr<CreateAgendaModel> CreateAgendaModel::create() {
  std::shared_ptr<CreateAgendaModel> model(new CreateAgendaModel());
  model->init();
  return model;
}

void CreateAgendaModel::init() {
  {
    std::lock_guard<std::mutex> guard(stateLock_);
    createAgendaData_ = std::make_shared<CreateAgendaData>();
    hourString_ = "4";
    selectedMeetingRoomName_ = std::string();
  }
  {
    std::lock_guard<std::mutex> guard(createAgendaCondition);
    participantArray_.clear();
  }
  setSelectHour(4);
  setSelectMinute(0);
  setPictureQuality(NDVersionUtil::versionIsOrb() ? 0 : 1);
  std::weak_ptr<CreateAgendaModel> weak =
      std::static_pointer_cast<CreateAgendaModel>(UserInformationModel::shared_from_this());
  for (const createagenda_local::ObservedEvent& e : createagenda_local::kObserved) {
    const createagenda_local::Handler handler = e.handler;
    RegisterEventObserver(e.id, this, [weak, handler](const Note& note) {
      if (auto self = weak.lock()) ((*self).*handler)(note);
    });
  }
}

// ---- participants

std::string CreateAgendaModel::joinParticipantNames(const std::vector<ParticipantDataPtr>& participants) {
  std::string text;
  for (size_t i = 0; i < participants.size(); ++i) {
    if (i > 0) text += ",";
    if (participants[i]) text += participants[i]->nameText();
  }
  return text;
}

std::vector<ParticipantDataPtr> CreateAgendaModel::participantArray() const {
  std::lock_guard<std::mutex> guard(createAgendaCondition);
  return participantArray_;
}

void CreateAgendaModel::setParticipantArray(std::vector<ParticipantDataPtr> v) {
  std::lock_guard<std::mutex> guard(createAgendaCondition);
  participantArray_ = std::move(v);
}

void CreateAgendaModel::addMembers(std::vector<ContactDataPtr> contacts) {
  std::vector<ParticipantDataPtr> made;
  for (const ContactDataPtr& c : contacts) {
    if (!c) continue;
    auto p = std::make_shared<ParticipantData>();
    p->setNiid(c->niid);
    p->setEmail(c->email);
    p->setName(c->name);
    if (c->portrait64) p->setPortrait64(std::make_shared<const Bytes>(*c->portrait64));
    if (p->niid()) made.push_back(std::move(p));
  }
  if (!contacts.empty()) {
    std::lock_guard<std::mutex> guard(createAgendaCondition);
    participantArray_ = std::move(made);
  }
  createAgendaUpdateBlock.raise();
}

void CreateAgendaModel::setDefaultMember() {
  const std::shared_ptr<const ContactData> me = OrbModel::getLoginUserContactData();
  auto p = std::make_shared<ParticipantData>();
  if (me) {
    const bool hasName = me->name.has_value() && !me->name->empty();
    p->setName(hasName ? me->name : me->e164);
    p->setEmail(me->email);
    p->setNiid(me->niid);
    if (me->portrait64) p->setPortrait64(std::make_shared<const Bytes>(*me->portrait64));
  }
  const std::string name = p->nameText();
  std::lock_guard<std::mutex> guard(createAgendaCondition);
  participantArray_.push_back(std::move(p));
  if (!name.empty()) participantString_ = name;
}

void CreateAgendaModel::setParticipantArrayBySelecteArray(std::vector<ParticipantDataPtr> participants) {
  std::lock_guard<std::mutex> guard(createAgendaCondition);
  participantString_ = joinParticipantNames(participants);
  participantArray_ = std::move(participants);
}

void CreateAgendaModel::addAgendaParticipantWithMembersArray(std::vector<ParticipantDataPtr> participants) {
  {
    std::lock_guard<std::mutex> guard(createAgendaCondition);
    participantArray_.clear();
    for (ParticipantDataPtr& p : participants) participantArray_.push_back(std::move(p));
    participantString_ = joinParticipantNames(participantArray_);
  }
  createAgendaUpdateBlock.raise();
}

void CreateAgendaModel::addMeetingQuality(int32_t quality) {
  setPictureQuality(quality);
  createAgendaUpdateBlock.raise();
}

// ---- the page's modes

void CreateAgendaModel::initWithType(int32_t type) {
  setCreateAgendaType(type);
  bool empty = false;
  {
    std::lock_guard<std::mutex> guard(createAgendaCondition);
    empty = participantArray_.empty();
  }
  if (empty) setDefaultMember();
  setSelectHour(4);
  setSelectMinute(0);
}

void CreateAgendaModel::initWithTypeAndDetail(int32_t type, std::weak_ptr<AgendaDetailModel> detailModel,
                                              const MeetingAgendaDetailData& detail,
                                              std::vector<ParticipantDataPtr> participants,
                                              std::vector<MeetingRoomDataPtr> rooms) {
  setCreateAgendaType(type);
  setAgendaDetailModel(std::move(detailModel));
  CreateAgendaDataPtr form = createAgendaData();
  if (!form) {
    form = std::make_shared<CreateAgendaData>();
    setCreateAgendaData(form);
  }
  translateMeetingAgendaDetailData(detail, *form);
  setParticipantArray(std::move(participants));
  setMeetingRoomArray(std::move(rooms));
  createAgendaUpdateBlock.raise();
}

void CreateAgendaModel::translateMeetingAgendaDetailData(const MeetingAgendaDetailData& detail,
                                                         CreateAgendaData& form) {
  form.setSubject(detail.subject());
  form.setMeetingDuration(detail.meetingDuration());
  const SecretBuffer password = detail.password();
  form.setPassword(password);
  form.setIsInitMute(detail.isInitMute());
  form.setBrief(detail.brief());
  form.setIsManualend(detail.isManualend());
  form.setStartShortTime(createagenda_local::convertTimeText(detail.startTimeText(), createagenda_local::kTimeTypeIso,
                                                             createagenda_local::kTimeTypeDateTime));
  form.setHasPassword(!password.empty());
  const uint32_t minutes = detail.meetingDuration();
  if (minutes < 60) {
    setSelectHour(0);
    setSelectMinute(minutes);
  } else {
    setSelectHour(minutes / 60);
    setSelectMinute(minutes % 60);
  }
}

// ---- the new booking

std::unique_ptr<TMTBookConference_Api> CreateAgendaModel::makeBookConference() const {
  auto record = std::make_unique<TMTBookConference_Api>();
  std::memset(static_cast<void*>(record.get()), 0, sizeof *record);
  record->emSafeConf = 1;  // the structure's default, emMt_OPEN
  const CreateAgendaDataPtr form = createAgendaData();
  if (form) translateData(*form, *record);
  return record;
}

void CreateAgendaModel::createMeetingAgendaByNewInterface() {
  std::unique_ptr<TMTBookConference_Api> record = makeBookConference();
  ConsoleLog(apirecords::format("createMeetingAgendaByNewInterface: %u invited, duration %u", record->dwInviteMemberNum,
                                record->dwDuration));
  if (CMtEntityCtrl* owner = MtEntityPtr()) (void)owner->GetMeetingCtrl()->RestCreateBookConferenceReq(record.get());
  WipeField(record->achPassword);
}

void CreateAgendaModel::translateData(const CreateAgendaData& form, TMTBookConference_Api& r) const {
  namespace local = createagenda_local;
  apirecords::copyField(r.achName, form.subjectText(), 128);
  apirecords::copyField(
      r.achStartTime, local::convertTimeText(form.startShortTimeText(), local::kTimeTypeDateTime, local::kTimeTypeIso),
      32);
  r.dwDuration = form.isManualend() ? 0 : selectHour() * 60 + selectMinute();
  const std::string brief = form.briefText();
  if (!brief.empty()) apirecords::copyField(r.achBrief, brief, 1500);
  std::memset(r.achMeetingFormKey, 0, sizeof r.achMeetingFormKey);
  r.emSafeConf = 1;  // emMt_OPEN
  {
    const SecretBuffer password = form.password();
    if (!password.empty()) apirecords::copyField(r.achPassword, password.reveal(), 32);
  }
  r.emEncryptedType = 0;  // emEncryptNone
  r.emMeetingType = 4;    // emRestMeetingType_Auto
  r.bInitMute = form.isInitMute() ? 1 : 0;
  r.emVidoQuality = 0;  // emRestQualityPrecedence
  std::memset(r.achEncryptedKey, 0, sizeof r.achEncryptedKey);
  r.dwMaxJoinMt = 0;
  const std::shared_ptr<const ContactData> me = OrbModel::getLoginUserContactData();
  apirecords::copyField(r.tChairman.achName, me ? me->name.value_or(std::string()) : std::string(), 128);
  apirecords::copyField(r.tChairman.achAccount, OrbModel::getLoginUserE164(), 64);
  OrbModel::fillSharedMeetingFields(r);
  r.tMix.dwMixMemberCount = 0;
  if (!OrbModel::getCreateMeetingSupportAutoType()) {
    r.dwVideoFormatCount = 1;
    TMTVideoFormatList_Api& f = r.atVideoFormatList[0];
    f.emVideoFormat = 4;   // emVH264
    f.emVideoProfile = 1;  // emBaseline
    f.dwFrame = 30;
    f.dwRate = r.dwBitrate;
    f.emResolution = MeetingHelp::getNormalResolutionByCallRate(r.dwBitrate);
  }
  const std::vector<ParticipantDataPtr> participants = participantArray();
  uint32_t written = 0;
  for (const ParticipantDataPtr& p : participants) {
    if (written >= kMaxBookMembers) break;
    TMTInviteMember_Api& entry = r.atInviteMembers[written++];
    std::memset(static_cast<void*>(&entry), 0, sizeof entry);
    if (p) {
      apirecords::copyField(entry.achName, p->nameText(), 128);
      apirecords::copyField(entry.achAccount, p->niidText(), 64);
    }
    entry.emAccountType = 5;  // emAddrNiid
  }
  r.dwInviteMemberNum = written;
  r.tVmp.bEnable = 0;
  r.tPoll.bEnable = 0;
  r.bEncryptedAuth = 0;
  r.emCallMode = 0;  // emMannualCall
  r.tDcsAttr.emDCSMode = 0;
  r.tRecordAttr.emPublishMode = 0;
  r.tRecordAttr.emRecordMode = 0;
  r.tRecordAttr.bAnonymous = 0;
}

void CreateAgendaModel::restCreateBookConferenceResponse(const Note& note) {
  ConsoleLog("restCreateBookConferenceResponse");
  TRestErrorInfo_Api error;
  (void)apirecords::readRecord(note, "TRestErrorInfo_Api", &error, "restCreateBookConferenceResponse");
  if (error.dwErrorid == 1000) {
    ConsoleLog("restCreateBookConferenceResponse:success");
    createAgendaBlock.raise(true, 1000u);
  } else {
    ConsoleLog(apirecords::format("restCreateBookConferenceResponse:fail=%d", static_cast<int>(error.dwErrorid)));
    createAgendaBlock.raise(false, error.dwErrorid);
  }
}

void CreateAgendaModel::queryContactsWeiboInfoByNiidFinish(int64_t) { createAgendaUpdateBlock.raise(); }

void CreateAgendaModel::queryContactsWeiboInfoByE164Finish(int64_t) { createAgendaUpdateBlock.raise(); }

// ---- properties

CreateAgendaDataPtr CreateAgendaModel::createAgendaData() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return createAgendaData_;
}
void CreateAgendaModel::setCreateAgendaData(CreateAgendaDataPtr v) {
  std::lock_guard<std::mutex> guard(stateLock_);
  createAgendaData_ = std::move(v);
}
std::vector<MeetingRoomDataPtr> CreateAgendaModel::meetingRoomArray() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return meetingRoomArray_;
}
void CreateAgendaModel::setMeetingRoomArray(std::vector<MeetingRoomDataPtr> v) {
  std::lock_guard<std::mutex> guard(stateLock_);
  meetingRoomArray_ = std::move(v);
}
OptText CreateAgendaModel::selectedMeetingRoomName() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return selectedMeetingRoomName_;
}
void CreateAgendaModel::setSelectedMeetingRoomName(OptText v) {
  std::lock_guard<std::mutex> guard(stateLock_);
  selectedMeetingRoomName_ = std::move(v);
}
TemplateDataPtr CreateAgendaModel::selectedTemplate() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return selectedTemplate_;
}
void CreateAgendaModel::setSelectedTemplate(TemplateDataPtr v) {
  std::lock_guard<std::mutex> guard(stateLock_);
  selectedTemplate_ = std::move(v);
}
OptText CreateAgendaModel::participantString() const {
  std::lock_guard<std::mutex> guard(createAgendaCondition);
  return participantString_;
}
void CreateAgendaModel::setParticipantString(OptText v) {
  std::lock_guard<std::mutex> guard(createAgendaCondition);
  participantString_ = std::move(v);
}
OptText CreateAgendaModel::hourString() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return hourString_;
}
void CreateAgendaModel::setHourString(OptText v) {
  std::lock_guard<std::mutex> guard(stateLock_);
  hourString_ = std::move(v);
}
std::weak_ptr<ContactsLookup> CreateAgendaModel::contactsModel() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return contactsModel_;
}
void CreateAgendaModel::setContactsModel(std::weak_ptr<ContactsLookup> v) {
  std::lock_guard<std::mutex> guard(stateLock_);
  contactsModel_ = std::move(v);
}
void CreateAgendaModel::initWithContactsModel(std::weak_ptr<ContactsLookup> contactsModel) {
  setContactsModel(std::move(contactsModel));
}
std::weak_ptr<AgendaDetailModel> CreateAgendaModel::agendaDetailModel() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return agendaDetailModel_;
}
void CreateAgendaModel::setAgendaDetailModel(std::weak_ptr<AgendaDetailModel> v) {
  std::lock_guard<std::mutex> guard(stateLock_);
  agendaDetailModel_ = std::move(v);
}

std::unique_ptr<TMTPubTemplateInfo_Api> CreateAgendaModel::publicTemplateInfo() const {
  auto out = std::make_unique<TMTPubTemplateInfo_Api>();
  std::lock_guard<std::mutex> guard(templateLock_);
  std::memcpy(static_cast<void*>(out.get()), publicTemplateInfo_.get(), sizeof *out);
  return out;
}
void CreateAgendaModel::setPublicTemplateInfo(const TMTPubTemplateInfo_Api& v) {
  std::lock_guard<std::mutex> guard(templateLock_);
  std::memcpy(static_cast<void*>(publicTemplateInfo_.get()), &v, sizeof v);
}
std::unique_ptr<TMTPerTemplateInfo_Api> CreateAgendaModel::personalTemplateInfo() const {
  auto out = std::make_unique<TMTPerTemplateInfo_Api>();
  std::lock_guard<std::mutex> guard(templateLock_);
  std::memcpy(static_cast<void*>(out.get()), personalTemplateInfo_.get(), sizeof *out);
  return out;
}
void CreateAgendaModel::setPersonalTemplateInfo(const TMTPerTemplateInfo_Api& v) {
  std::lock_guard<std::mutex> guard(templateLock_);
  std::memcpy(static_cast<void*>(personalTemplateInfo_.get()), &v, sizeof v);
}

}  // namespace orb
