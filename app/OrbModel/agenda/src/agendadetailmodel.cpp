// AgendaDetailModel: construction, the observed events and the detail queue,
// the state's getters and setters, and the reset.
#include "orb/agenda/agendadetailmodel.h"

#include <utility>

#include "agendadetailmodel_private.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"

namespace orb {

namespace agendadetail_setup {

using Handler = void (AgendaDetailModel::*)(const AgendaDetailModel::Note&);

// Pairs a notification id with the member function that answers it. The constructor's setup, the
// destructor and the public id list each walk the same table, so one new row is enough to have an
// event registered, released and listed.
struct ObservedEvent {
  uint32_t id;
  Handler handler;
};

// The current interface first, then the older one.
const ObservedEvent kObserved[] = {
    {4169, &AgendaDetailModel::restGetConferenceInfoByIDResponse},
    {4120, &AgendaDetailModel::restGetBookConferenceInfoByIDResponse},
    {4159, &AgendaDetailModel::getShareConfLinkResponse},
    {4166, &AgendaDetailModel::restUpdateBookConferenceResponse},
    {4168, &AgendaDetailModel::restDeleteBookConferenceResponse},
    {4067, &AgendaDetailModel::restStartMeetingNowResponse},
    {4029, &AgendaDetailModel::restGetMeetingInfo},
    {4030, &AgendaDetailModel::restGetParticipants},
    {4031, &AgendaDetailModel::restGetParticipantsFinishResponse},
    {4035, &AgendaDetailModel::restModifyMeetingResponse},
    {4036, &AgendaDetailModel::deleteMeetingResponse},
    {4037, &AgendaDetailModel::restStartMeetingResponse},
    {4038, &AgendaDetailModel::restEndMeetingResponse},
    {4060, &AgendaDetailModel::restGetRegularResponse},
};

// Made when the program loads, before any model exists; never released.
const std::shared_ptr<mtc::platform::DispatchQueue>& theDetailQueue() {
  // The shared_ptr itself sits on the heap, so no destructor runs for it at exit and a late caller
  // still gets a valid queue. The static is initialised once even when several threads arrive
  // together.
  static const std::shared_ptr<mtc::platform::DispatchQueue>* queue = new std::shared_ptr<mtc::platform::DispatchQueue>(
      mtc::platform::DispatchQueue::serial("com.quorvan.agendaDetail"));
  return *queue;
}
// The comma expression calls the function for its side effect and yields true. Nothing reads the
// constant, hence the attribute against an unused warning.
[[maybe_unused]] const bool kDetailQueueMade = (theDetailQueue(), true);

}  // namespace agendadetail_setup

namespace agendadetail_shared {

// Counts UTF-8 characters rather than bytes by skipping continuation bytes, whose top two bits are
// 10. The text "周一" is 6 bytes long and gives 2. The encoding is not checked, so each byte that is
// not a continuation counts as one character.
size_t characterCount(std::string_view text) {
  size_t n = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// The outcome of the read is dropped: a note without the record is not reported apart, and callers
// see only the id left in the local record, which they compare with kSuccess.
uint32_t restErrorId(const mtc::platform::Notification& note) {
  TRestErrorInfo_Api error;
  (void)apirecords::readRecord(note, "TRestErrorInfo_Api", &error);
  return error.dwErrorid;
}

// Here the error sits one level deeper, inside the pair's tErrorInfo. Which of the two readers
// fits depends on the event, so a new handler must pick the one that matches its reply.
uint32_t keyPairErrorId(const mtc::platform::Notification& note) {
  TMgErrKeyPair_Api pair;
  (void)apirecords::readRecord(note, "TMgErrKeyPair_Api", &pair);
  return pair.tErrorInfo.dwErrorid;
}

}  // namespace agendadetail_shared

// ---- construction

const std::vector<uint32_t>& AgendaDetailModel::observedEvents() {
  // Built on the first call in table order and kept for the life of the program, so the returned
  // reference stays valid.
  static const std::vector<uint32_t> ids = [] {
    std::vector<uint32_t> v;
    for (const agendadetail_setup::ObservedEvent& e : agendadetail_setup::kObserved) v.push_back(e.id);
    return v;
  }();
  return ids;
}

// One serial queue serves all models, so the handlers of two models do not overlap and a slow
// handler delays those behind it.
const std::shared_ptr<mtc::platform::DispatchQueue>& AgendaDetailModel::detailQueue() {
  return agendadetail_setup::theDetailQueue();
}

// No observer is registered here: registration needs a weak pointer to the model, and no
// shared_ptr owns it yet during construction. The detail record is made at once, so its getter
// gives a non-null pointer until clearModel or a null set.
AgendaDetailModel::AgendaDetailModel() : records_(std::make_unique<Records>()) {
  resetToDefaults(records_->conference);
  resetToDefaults(records_->booking);
  resetToDefaults(records_->video);
  meetingAgendaDetailData_ = std::make_shared<MeetingAgendaDetailData>();
}

// Uses the same pair of id and this that init registered, so the key must stay the same in both
// places.
AgendaDetailModel::~AgendaDetailModel() {
  for (const agendadetail_setup::ObservedEvent& e : agendadetail_setup::kObserved) UnregisterEventObserver(e.id, this);
}

// The shared_ptr has to own the model before init runs, since init reaches shared_from_this, which
// throws std::bad_weak_ptr on an object without an owner.
std::shared_ptr<AgendaDetailModel> AgendaDetailModel::create() {
  std::shared_ptr<AgendaDetailModel> model(new AgendaDetailModel());
  model->init();
  return model;
}

void AgendaDetailModel::init() {
  for (const agendadetail_setup::ObservedEvent& e : agendadetail_setup::kObserved) {
    const Handler handler = e.handler;
    // A strong pointer here would let the registration keep the model alive; its destructor, which
    // removes the registration, would then not run.
    std::weak_ptr<AgendaDetailModel> weak = weakSelf();
    // The observer does no work of its own. It passes the note on to the detail queue, so the
    // thread that posts the notification is not held up by the handler.
    RegisterEventObserver(e.id, this, [weak, handler](const Note& note) {
      if (auto self = weak.lock()) self->enqueue(handler, note);
    });
  }
}

std::weak_ptr<AgendaDetailModel> AgendaDetailModel::weakSelf() {
  return std::static_pointer_cast<AgendaDetailModel>(shared_from_this());
}

void AgendaDetailModel::enqueue(Handler handler, const Note& note) {
  std::weak_ptr<AgendaDetailModel> weak = weakSelf();
  // The note is captured by value because the reference may be gone when the task runs. The model
  // can also go while the task waits; the lock then fails and the note is dropped. When it
  // succeeds, self keeps the model alive until the handler returns.
  detailQueue()->async([weak, handler, note] {
    if (auto self = weak.lock()) ((*self).*handler)(note);
  });
}

// ---- record defaults

void AgendaDetailModel::resetToDefaults(TMTConferenceInfo_Api& info) {
  // The whole structure is cleared as raw bytes, so the defaults that are not zero must be written
  // after this line. It works only as long as the structure holds plain data with no members that
  // manage memory.
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  info.emSafeConf = 1;
  for (auto& f : info.atVideoFormatList) f.emVideoProfile = 1;
}

void AgendaDetailModel::resetToDefaults(TMTBookConferenceInfo_Api& info) {
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  info.emSafeConf = 1;
  for (auto& f : info.atVideoFormatList) f.emVideoProfile = 1;
}

// This record gets no safe-conference default, unlike the other two; just the profile of its
// formats differs from zero.
void AgendaDetailModel::resetToDefaults(TMTVideoConferenceInfo_Api& info) {
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  for (auto& f : info.atVideoFormatList) f.emVideoProfile = 1;
}

// ---- state

std::vector<MeetingRoomDataPtr> AgendaDetailModel::meetingRoomNameArray() const {
  // The caller gets a copy of the list, but the elements are shared pointers: a change to a room
  // object shows in the model too. The lock guards the list, not the objects in it.
  std::lock_guard<std::mutex> guard(agendaDetailCondition_);
  return meetingRoomNameArray_;
}

void AgendaDetailModel::setMeetingRoomNameArray(std::vector<MeetingRoomDataPtr> rooms) {
  std::lock_guard<std::mutex> guard(agendaDetailCondition_);
  meetingRoomNameArray_ = std::move(rooms);
}

std::vector<ParticipantDataPtr> AgendaDetailModel::participantsArray() const {
  std::lock_guard<std::mutex> guard(agendaDetailCondition_);
  return participantsArray_;
}

void AgendaDetailModel::setParticipantsArray(std::vector<ParticipantDataPtr> participants) {
  std::lock_guard<std::mutex> guard(agendaDetailCondition_);
  participantsArray_ = std::move(participants);
}

// The returned pointer keeps the record alive even if clearModel drops it meanwhile. It can be
// null, so callers test it before use.
std::shared_ptr<MeetingAgendaDetailData> AgendaDetailModel::meetingAgendaDetailData() const {
  std::lock_guard<std::mutex> guard(agendaDetailCondition_);
  return meetingAgendaDetailData_;
}

void AgendaDetailModel::setMeetingAgendaDetailData(std::shared_ptr<MeetingAgendaDetailData> data) {
  std::lock_guard<std::mutex> guard(agendaDetailCondition_);
  meetingAgendaDetailData_ = std::move(data);
}

// The test and the creation happen under one lock, so two callers cannot each make a record. An
// existing record is reused, and views that hold the pointer see the newly loaded values.
std::shared_ptr<MeetingAgendaDetailData> AgendaDetailModel::detailForLoad() {
  std::lock_guard<std::mutex> guard(agendaDetailCondition_);
  if (!meetingAgendaDetailData_) meetingAgendaDetailData_ = std::make_shared<MeetingAgendaDetailData>();
  return meetingAgendaDetailData_;
}

// The stranger list has a mutex of its own, apart from the one for the detail data, so work on one
// does not block the other.
std::vector<std::string> AgendaDetailModel::strangerNiidsArray() const {
  std::lock_guard<std::mutex> guard(agendaStrangerCondition_);
  return strangerNiidsArray_;
}

void AgendaDetailModel::setStrangerNiidsArray(std::vector<std::string> ids) {
  std::lock_guard<std::mutex> guard(agendaStrangerCondition_);
  strangerNiidsArray_ = std::move(ids);
}

// Appends without looking for duplicates; an id added twice is stored twice.
void AgendaDetailModel::appendStranger(const std::string& id) {
  std::lock_guard<std::mutex> guard(agendaStrangerCondition_);
  strangerNiidsArray_.push_back(id);
}

std::string AgendaDetailModel::regularMeetingTime() const {
  std::lock_guard<std::mutex> guard(agendaDetailCondition_);
  return regularMeetingTime_;
}

void AgendaDetailModel::setRegularMeetingTime(std::string_view text) {
  std::lock_guard<std::mutex> guard(agendaDetailCondition_);
  regularMeetingTime_ = std::string(text);
}

std::string AgendaDetailModel::agendaMeetingId() const {
  std::lock_guard<std::mutex> guard(agendaDetailCondition_);
  return agendaMeetingId_;
}

void AgendaDetailModel::setAgendaMeetingId(std::string_view text) {
  std::lock_guard<std::mutex> guard(agendaDetailCondition_);
  agendaMeetingId_ = std::string(text);
}

// The copy is allocated before the lock is taken, which keeps the locked part down to the memcpy.
// The caller owns the copy and should wipe it after use, as the booking update does, because it
// carries the password.
std::unique_ptr<TMTConferenceInfo_Api> AgendaDetailModel::tMTConferenceInfo() const {
  auto out = std::make_unique<TMTConferenceInfo_Api>();
  std::lock_guard<std::mutex> guard(recordsLock_);
  std::memcpy(static_cast<void*>(out.get()), &records_->conference, sizeof *out);
  return out;
}

// Copies the whole structure, so the caller may wipe its own record right after the call.
void AgendaDetailModel::setTMTConferenceInfo(const TMTConferenceInfo_Api& info) {
  std::lock_guard<std::mutex> guard(recordsLock_);
  std::memcpy(static_cast<void*>(&records_->conference), &info, sizeof info);
}

std::unique_ptr<TMTBookConferenceInfo_Api> AgendaDetailModel::tMTBookConferenceInfo() const {
  auto out = std::make_unique<TMTBookConferenceInfo_Api>();
  std::lock_guard<std::mutex> guard(recordsLock_);
  std::memcpy(static_cast<void*>(out.get()), &records_->booking, sizeof *out);
  return out;
}

void AgendaDetailModel::setTMTBookConferenceInfo(const TMTBookConferenceInfo_Api& info) {
  std::lock_guard<std::mutex> guard(recordsLock_);
  std::memcpy(static_cast<void*>(&records_->booking), &info, sizeof info);
}

std::unique_ptr<TMTVideoConferenceInfo_Api> AgendaDetailModel::tMTVideoConfInfo() const {
  auto out = std::make_unique<TMTVideoConferenceInfo_Api>();
  std::lock_guard<std::mutex> guard(recordsLock_);
  std::memcpy(static_cast<void*>(out.get()), &records_->video, sizeof *out);
  return out;
}

void AgendaDetailModel::setTMTVideoConfInfo(const TMTVideoConferenceInfo_Api& info) {
  std::lock_guard<std::mutex> guard(recordsLock_);
  std::memcpy(static_cast<void*>(&records_->video), &info, sizeof info);
}

// ---- the reset

void AgendaDetailModel::clearModel() {
  {
    // The three mutexes are taken one after the other and never nested, so no lock order has to be
    // kept between them.
    std::lock_guard<std::mutex> guard(recordsLock_);
    std::memset(static_cast<void*>(records_.get()), 0, sizeof *records_);
  }
  {
    std::lock_guard<std::mutex> guard(agendaStrangerCondition_);
    strangerNiidsArray_.clear();
  }
  {
    std::lock_guard<std::mutex> guard(agendaDetailCondition_);
    // Drops just the model's own reference; a caller that still holds the pointer keeps a usable
    // record. The next load makes a new one through detailForLoad.
    meetingAgendaDetailData_.reset();
    meetingRoomNameArray_.clear();
    participantsArray_.clear();
    agendaMeetingId_.clear();
  }
  // These flags are atomics and need no mutex.
  isQueryByE164_.store(false);
  isQueryByNiid_.store(false);
  isRealInMeeting_.store(false);
  isStartNormal_.store(false);
}

// The callback is fetched into a local first, so the one tested is the one called. None of the
// model's mutexes is taken here, and callers must not hold one either, since the callback may use
// the getters. An unset callback is skipped.
void AgendaDetailModel::raiseUpdate(bool ok) {
  if (auto block = agendaDetailUpdateBlock()) block(ok);
}

}  // namespace orb
