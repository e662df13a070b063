// MeetingAgendaModel: construction, the observed events, the agenda queue,
// the properties and their snapshots, the stall guard of the list query, and
// the readers of agendatext.h.
#include "orb/agenda/meetingagendamodel.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "agendatext.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/platform/dispatch.h"
#include "mtlog/mtlog.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"

namespace orb {

namespace agendatext {

// Holds the model's frame: time parsing for queries, the table of observed events, the serial
// agenda queue, the stall guard and the locked accessors. create() builds the model and then calls
// init(), which registers a handler for each table row; the destructor takes them out again.
// Handlers, queued steps and timers hold only weak pointers, so none of them keeps the model
// alive. While a list query runs, the guard measures the time since the last activity and sets a
// silent query back to idle. Blocks and texts are guarded by blockLock_, agenda lists and counts
// by agendaCondition_, the timer and its generation by stallLock_.
uint32_t RestErrorId(const mtc::platform::Notification& note) {
  TRestErrorInfo_Api error;
  (void)apirecords::readRecord(note, "TRestErrorInfo_Api", &error);
  return error.dwErrorid;
}

}  // namespace agendatext

namespace agendatimeparse {

// Digits at text[at, at + n) as a number; -1 when one is no digit.
int Digits(std::string_view text, size_t at, size_t n) {
  // There is no bounds check here: the caller makes sure that at + n lies within the text, as
  // ParseStrict does by testing the size first. A sign counts as no digit, so "07" gives 7 and
  // "+7" gives -1.
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February are counted to the year before, which puts the leap day at the very end
  // of the counted year.
  y -= m <= 2;
  // Rounds down for negative years as well: January of year 0 has become -1 here and must land in
  // era -1, not 0, or yoe would leave its range of 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // Day of the year counted from 1 March, which is 0. The -3 wraps in unsigned arithmetic, but the
  // sum comes out right because m is at least 3 in that case.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  // For 2024-03-01: era 5, yoe 24, doy 0, doe 8766, so 730485 + 8766 - 719468 = 19783.
  return era * 146097 + int64_t(doe) - 719468;
}

// So 2000 is a leap year and 1900 is not.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The strict form "yyyy-MM-ddTHH:mm:ss" + "Z" or "+HH:mm" / "-HH:mm": the
// text carries its own offset, so no zone is needed. False for any other
// text (the ICU reader then decides).
bool ParseStrict(std::string_view t, double& out) {
  // Also the guard for the fixed positions read below: 20 characters for the form with "Z", 25 for
  // the one with an offset.
  if (t.size() != 20 && t.size() != 25) return false;
  if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') return false;
  const int y = Digits(t, 0, 4), mo = Digits(t, 5, 2), d = Digits(t, 8, 2);
  const int h = Digits(t, 11, 2), mi = Digits(t, 14, 2), s = Digits(t, 17, 2);
  // Digits gives -1 for a non-digit, and each lower bound here catches it. A seconds value of 60
  // is refused too and so goes to the fallback reader. The month must be checked before it indexes
  // kDays.
  if (y < 0 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int dim = kDays[mo - 1] + (mo == 2 && IsLeap(y) ? 1 : 0);
  if (d > dim) return false;
  int offset = 0;
  if (t.size() == 20) {
    if (t[19] != 'Z') return false;
  } else {
    if ((t[19] != '+' && t[19] != '-') || t[22] != ':') return false;
    const int oh = Digits(t, 20, 2), om = Digits(t, 23, 2);
    if (oh < 0 || oh > 23 || om < 0 || om > 59) return false;
    // Signed seconds east of UTC: "+08:00" gives 28800, "-01:30" gives -5400.
    offset = (oh * 3600 + om * 60) * (t[19] == '-' ? -1 : 1);
  }
  // The offset is subtracted to get from local time to UTC: 2024-03-01T08:00:00+08:00 is 19783 *
  // 86400 + 28800 - 28800 = 1709251200.
  const int64_t secs = DaysFromCivil(y, unsigned(mo), unsigned(d)) * 86400 + h * 3600 + mi * 60 + s - offset;
  // A well-formed time that does not fit 32 unsigned bits counts as read, with the value 0, so the
  // fallback is not asked. 1970-01-01T00:00:00+01:00 would be -3600 and gives 0.
  if (secs < 0 || secs > int64_t(UINT32_MAX)) {
    out = 0;
    return true;
  }
  out = double(secs);
  return true;
}

}  // namespace agendatimeparse

// The strict reader goes first; only text it refuses reaches TimeUtil, with the same format number
// that QueryTimeText uses for the way back.
double agendatext::QueryTimeSeconds(std::string_view text) {
  double seconds = 0;
  if (agendatimeparse::ParseStrict(text, seconds)) return seconds;
  return double(TimeUtil::timeStampWithString(text, 6));
}

std::string agendatext::QueryTimeText(double seconds) { return TimeUtil::timeStringWithStamp(seconds, 6); }

namespace agendasetup {

using Handler = void (MeetingAgendaModel::*)(const MeetingAgendaModel::Note&);

// One row ties an event id to its handler. Registration, removal and observedEvents() all walk the
// same table, so a new event needs only a new row.
struct ObservedEvent {
  uint32_t id;
  Handler handler;
};

// In the order of the event table.
const ObservedEvent kObserved[] = {
    {4054, &MeetingAgendaModel::restGetMeetingDeadLine},
    {4073, &MeetingAgendaModel::restGetMeetingShortRoom},
    {4076, &MeetingAgendaModel::restGetMeetingRoomId},
    {4079, &MeetingAgendaModel::restGetShortMeeting},
    {4082, &MeetingAgendaModel::restGetMeetingListFinish},
    {4039, &MeetingAgendaModel::restMeetingFeedbackResult},
    {4068, &MeetingAgendaModel::restMeetingNotify},
    {4103, &MeetingAgendaModel::getCometdMessageNotify},
    {4057, &MeetingAgendaModel::restGetNotifyByIdResponse},
    {4062, &MeetingAgendaModel::restMeetingRegularFeedResult},
    {4170, &MeetingAgendaModel::restGetMeetingsListResponse},
    {4171, &MeetingAgendaModel::restGetMeetingsListFinish},
    {4159, &MeetingAgendaModel::getShareConfLinkResponse},
};

}  // namespace agendasetup

// One for the process, made at its first use and never released (made
// before any model's first task).
const std::shared_ptr<mtc::platform::DispatchQueue>& MeetingAgendaModel::agendaQueue() {
  // The static is a plain pointer, so no destructor runs on the queue handle at process exit. The
  // language makes the first call initialise it once, even with several threads.
  static const auto* queue =
      new std::shared_ptr<mtc::platform::DispatchQueue>(mtc::platform::DispatchQueue::serial(kQueueLabel));
  return *queue;
}

const std::vector<uint32_t>& MeetingAgendaModel::observedEvents() {
  static const std::vector<uint32_t> ids = [] {
    std::vector<uint32_t> v;
    for (const agendasetup::ObservedEvent& e : agendasetup::kObserved) v.push_back(e.id);
    return v;
  }();
  return ids;
}

// Registers nothing: weak_from_this() gives an empty pointer until a shared_ptr owns the object,
// so this is left to init().
MeetingAgendaModel::MeetingAgendaModel(Deps deps) : deps_(std::move(deps)) {}

MeetingAgendaModel::~MeetingAgendaModel() {
  for (const agendasetup::ObservedEvent& e : agendasetup::kObserved) UnregisterEventObserver(e.id, this);
  mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
  cancelQueryStallGuard();
}

std::shared_ptr<MeetingAgendaModel> MeetingAgendaModel::create(Deps deps) {
  (void)agendaQueue();
  // The shared_ptr has to exist before init() runs, otherwise the weak pointers taken there would
  // stay empty and no handler would ever be called.
  std::shared_ptr<MeetingAgendaModel> model(new MeetingAgendaModel(std::move(deps)));
  model->init();
  return model;
}

void MeetingAgendaModel::init() {
  std::weak_ptr<MeetingAgendaModel> weak = weak_from_this();
  for (const agendasetup::ObservedEvent& e : agendasetup::kObserved) {
    const agendasetup::Handler handler = e.handler;
    // lock() keeps the model alive for the length of the handler; once the model is gone the event
    // is dropped. The this pointer only serves as the key for removal.
    RegisterEventObserver(e.id, this, [weak, handler](const Note& note) {
      if (auto self = weak.lock()) ((*self).*handler)(note);
    });
  }
  mtc::platform::NotificationCenter::defaultCenter().addObserver(this, kImLogout, [weak](const Note& note) {
    if (auto self = weak.lock()) self->removeAllAgenda(note);
  });
}

void MeetingAgendaModel::log(const std::string& text) const { ConsoleLog(text); }

TimeUtil::Seconds MeetingAgendaModel::localNow() const {
  return deps_.now ? deps_.now() : TimeUtil::systemNow();
}

void MeetingAgendaModel::runOnAgendaQueue(const Note& note, void (MeetingAgendaModel::*step)(const Note&)) {
  std::weak_ptr<MeetingAgendaModel> weak = weak_from_this();
  // The note is captured by value because the step runs later, when the caller's reference may no
  // longer be valid.
  agendaQueue()->async([weak, note, step] {
    if (auto self = weak.lock()) ((*self).*step)(note);
  });
}

// ---- the stall guard

void MeetingAgendaModel::armQueryStallGuard() {
  // Stored before the timer starts, so the quiet time is measured from this query and not from an
  // earlier one.
  lastQueryActivityMs_.store(Clock::instance().nowMs());
  std::lock_guard<std::mutex> guard(stallLock_);
  // A new generation makes any expiry still queued for an earlier query return without effect.
  const uint64_t generation = ++stallGeneration_;
  startStallTimerLocked(generation, kQueryStallMs);
}

// Only moves the time stamp and leaves the timer running; queryStalled works out the remaining
// wait when it fires. That keeps the call cheap and free of stallLock_.
void MeetingAgendaModel::touchQueryStallGuard() { lastQueryActivityMs_.store(Clock::instance().nowMs()); }

// The caller holds stallLock_, which guards stallTimer_.
void MeetingAgendaModel::startStallTimerLocked(uint64_t generation, int64_t delayMs) {
  std::weak_ptr<MeetingAgendaModel> weak = weak_from_this();
  // The old timer (if any) is cancelled as its handle goes.
  stallTimer_ = MainTimer::once(Clock::Ms(delayMs), [weak, generation] {
    if (!weak.lock()) return;
    // The timer callback does no checking itself; the decision is made on the agenda queue.
    agendaQueue()->async([weak, generation] {
      if (auto model = weak.lock()) model->queryStalled(generation);
    });
  });
}

void MeetingAgendaModel::cancelQueryStallGuard() {
  std::shared_ptr<MainTimer> timer;
  {
    std::lock_guard<std::mutex> guard(stallLock_);
    // Cancelling the timer alone would not be enough: its callback may already have queued
    // queryStalled, and the raised generation stops that one.
    ++stallGeneration_;
    timer = std::move(stallTimer_);
  }
  // Called after stallLock_ is released, through the handle moved out above.
  if (timer) timer->cancel();
}

void MeetingAgendaModel::queryStalled(uint64_t generation) {
  // Remembered for the exchange at the end, which resets the state only if it still has this
  // value.
  const int32_t state = restGetState_.load();
  {
    std::lock_guard<std::mutex> guard(stallLock_);
    if (generation != stallGeneration_) return;
    if (state == kRestIdle) {
      stallTimer_.reset();
      return;
    }
    // A page came meanwhile: wait out the rest from that page on.
    const int64_t quiet = Clock::instance().nowMs() - lastQueryActivityMs_.load();
    // Example with the 30 s limit: the last page came 12 s after the start, so quiet is 18 s when
    // the timer fires and it is started again for 12 s. The generation stays the same, since it is
    // still the same query.
    if (quiet < kQueryStallMs) {
      startStallTimerLocked(generation, kQueryStallMs - quiet);
      return;
    }
    stallTimer_.reset();
  }
  const std::string line = "queryMeetingAgendaList: no page for 30 s, restGetState = " + std::to_string(state) +
                           " -> 0";
  MT_LOG_WARN("MDL_MTAPI_BS", "%s", line.c_str());
  log(line);
  // Only the stalled query's state: a logout or a new query meanwhile keeps its own.
  int32_t expected = state;
  (void)restGetState_.compare_exchange_strong(expected, kRestIdle);
}

// Going idle also ends the guard; any other state leaves it as it is, so starting it is up to
// armQueryStallGuard.
void MeetingAgendaModel::setRestGetState(int32_t state) {
  restGetState_.store(state);
  if (state == kRestIdle) cancelQueryStallGuard();
}

void MeetingAgendaModel::changeQueryMeetingAgendaState() { setRestGetState(kRestIdle); }

// ---- properties

MeetingAgendaModel::MeetingAgendaListBlock MeetingAgendaModel::meetingAgendaListBlock() const {
  // Returns a copy, so the caller runs the block without blockLock_ and the block may itself use
  // these accessors.
  std::lock_guard<std::mutex> guard(blockLock_);
  return meetingAgendaListBlock_;
}
void MeetingAgendaModel::setMeetingAgendaListBlock(MeetingAgendaListBlock block) {
  std::lock_guard<std::mutex> guard(blockLock_);
  meetingAgendaListBlock_ = std::move(block);
}
MeetingAgendaModel::FeedbackResultBlock MeetingAgendaModel::feedbackResultBlock() const {
  std::lock_guard<std::mutex> guard(blockLock_);
  return feedbackResultBlock_;
}
void MeetingAgendaModel::setFeedbackResultBlock(FeedbackResultBlock block) {
  std::lock_guard<std::mutex> guard(blockLock_);
  feedbackResultBlock_ = std::move(block);
}
std::string MeetingAgendaModel::deadLineTime() const {
  std::lock_guard<std::mutex> guard(blockLock_);
  return deadLineTime_;
}
void MeetingAgendaModel::setDeadLineTime(std::string_view text) {
  std::lock_guard<std::mutex> guard(blockLock_);
  deadLineTime_ = std::string(text);
}
std::string MeetingAgendaModel::phoneNumber() const {
  std::lock_guard<std::mutex> guard(blockLock_);
  return phoneNumber_;
}
void MeetingAgendaModel::setPhoneNumber(std::string_view text) {
  std::lock_guard<std::mutex> guard(blockLock_);
  phoneNumber_ = std::string(text);
}
// Weak on purpose of use: the model does not keep the agenda alive, and callers must expect lock()
// to give null.
std::weak_ptr<MeetingAgendaData> MeetingAgendaModel::getConfLinkAgendaData() const {
  std::lock_guard<std::mutex> guard(blockLock_);
  return getConfLinkAgendaData_;
}

std::map<std::string, MeetingRoomDataPtr> MeetingAgendaModel::meetingRoomDictionary() const {
  // Despite its name agendaCondition_ is a plain mutex. The getters below return copies of the
  // containers made under it, so a caller can walk them without the lock.
  std::lock_guard<std::mutex> guard(agendaCondition_);
  return meetingRoomDictionary_;
}
SelectedMeetingAgendaArray MeetingAgendaModel::noFeedbackMeetingArray() const {
  std::lock_guard<std::mutex> guard(agendaCondition_);
  SelectedMeetingAgendaArray out;
  out.reserve(noFeedbackMeetingArray_.size());
  for (const SelectedMeetingAgendaDataPtr& g : noFeedbackMeetingArray_) {
    // Goes deeper than the other getters: each group becomes a new object with its own list, so
    // later changes to a group's day, count or list in the model do not show in the snapshot.
    auto copy = std::make_shared<SelectedMeetingAgendaData>();
    copy->setStartDay(g->startDay());
    copy->setRegularCount(g->regularCount());
    if (MeetingAgendaArrayPtr list = g->agendaArray()) *copy->agendaArray() = *list;
    out.push_back(std::move(copy));
  }
  return out;
}
MeetingAgendaModel::DayGroups MeetingAgendaModel::participantMeetingArray() const {
  std::lock_guard<std::mutex> guard(agendaCondition_);
  return participantMeetingArray_;
}
MeetingAgendaModel::DayGroups MeetingAgendaModel::rejectMeetingArray() const {
  std::lock_guard<std::mutex> guard(agendaCondition_);
  return rejectMeetingArray_;
}
MeetingAgendaArray MeetingAgendaModel::clashedMeetingArray() const {
  std::lock_guard<std::mutex> guard(agendaCondition_);
  return clashedMeetingArray_;
}
MeetingAgendaArray MeetingAgendaModel::notRejectMeetingArray() const {
  std::lock_guard<std::mutex> guard(agendaCondition_);
  return notRejectMeetingArray_;
}
MeetingAgendaArray MeetingAgendaModel::meetingAgendaListArray() const {
  std::lock_guard<std::mutex> guard(agendaCondition_);
  return meetingAgendaListArray_;
}
uint64_t MeetingAgendaModel::noFeedbackNumber() const {
  std::lock_guard<std::mutex> guard(agendaCondition_);
  return noFeedbackNumber_;
}
void MeetingAgendaModel::setNoFeedbackNumber(uint64_t n) {
  std::lock_guard<std::mutex> guard(agendaCondition_);
  noFeedbackNumber_ = n;
}
// A separate field from noFeedbackNumber_; setNoFeedbackNumber does not change it.
uint64_t MeetingAgendaModel::noFeedbackCount() const {
  std::lock_guard<std::mutex> guard(agendaCondition_);
  return noFeedbackCount_;
}
uint64_t MeetingAgendaModel::participantCount() const {
  std::lock_guard<std::mutex> guard(agendaCondition_);
  return participantCount_;
}
uint64_t MeetingAgendaModel::rejectCount() const {
  std::lock_guard<std::mutex> guard(agendaCondition_);
  return rejectCount_;
}

}  // namespace orb
