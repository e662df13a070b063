// MeetingAgendaModel: the booking deadline, the two-phase list query, the
// day groups with their header rows, clash detection, running-now and the
// clearing at logout.
#include <algorithm>
#include <cstring>
#include <utility>

#include "agendatext.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/agenda/meetingagendamodel.h"
#include "orb/modelhelpers.h"

namespace orb {

namespace agendalist {

// Fetches the agenda in two phases and keeps it as day groups, with restGetState_ steering the
// walk. A refresh first needs the booking deadline, then asks for started meetings; the first
// finish note moves the state on and asks for booked ones, and the second runs clash detection and
// reports through the list block. Pages append to containers guarded by agendaCondition_, while
// blockLock_ guards the deadline. Methods ending in Locked expect agendaCondition_ to be held;
// createClashedMeetingArray and reportList take it themselves, so they must be called without it.
constexpr uint32_t kStateStart = 2;  // emRestMeetingState_Start
constexpr uint32_t kStateBook = 1;   // emRestMeetingState_Book
constexpr size_t kDeadLineWidth = 256;

CMeetingCtrl* MeetingCtrl() {
  CMtEntityCtrl* owner = MtEntityPtr();
  return owner != nullptr ? owner->GetMeetingCtrl() : nullptr;
}

// Two meetings clash when either starts while the other runs ([start, end):
// a start at the other's end does not clash). The pairs (i < j, by list
// position) in ascending order: the meetings sorted by start once, each
// one's partners are those starting while it runs (and those of an equal
// start while the other runs), so the work follows the number of clashes,
// not the square of the meetings.
std::vector<std::pair<uint32_t, uint32_t>> ClashingPairs(const std::vector<double>& starts,
                                                         const std::vector<double>& ends) {
  const size_t n = starts.size();
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = uint32_t(i);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return starts[a] < starts[b]; });
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  auto add = [&](uint32_t a, uint32_t b) { pairs.emplace_back(std::min(a, b), std::max(a, b)); };
  for (size_t p = 0; p < n; ++p) {
    const uint32_t a = order[p];
    // The sorted starts let the walk stop at the first meeting that starts at or after this end.
    // With starts 0, 5, 10 and ends 10, 8, 20 the first meeting pairs with the second (5 < 10) and
    // stops at the third (10 < 10 fails), so the result is just (0, 1).
    for (size_t q = p + 1; q < n && starts[order[q]] < ends[a]; ++q) add(a, order[q]);
    // Needed for a meeting of no length that is sorted first: for [10, 10) then [10, 20) the
    // forward loop of the first takes nothing, since 10 < 10 fails, and this look back from the
    // second finds the pair.
    for (size_t q = p; q-- > 0 && starts[order[q]] == starts[a] && starts[order[q]] < ends[a];) add(a, order[q]);
  }
  std::sort(pairs.begin(), pairs.end());
  // Two meetings of equal start and positive length are added twice, once by each loop; the sort
  // puts the twins side by side, which unique needs.
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

// Listed meetings without clash detection: ended (3) and state 4.
bool TakesNoPartInClashes(uint32_t status) { return status == 3 || status == 4; }

}  // namespace agendalist

// ---- the refresh and the deadline

void MeetingAgendaModel::queryMeetingAgendaList() {
  if (!OrbModel::getLoginPlatformApiSuccess()) {
    log("queryMeetingAgendaList LoginPlatformApiSuccess = NO");
    return;
  }
  log("queryMeetingAgendaList");
  // The deadline comes first: with none stored, just its request goes out, and
  // restGetMeetingDeadLine starts the list query when the answer arrives.
  if (!deadLineTime().empty()) {
    queryAgendaListByNewInterface();
  } else {
    queryDeadLine();
  }
}

void MeetingAgendaModel::queryDeadLine() {
  log("queryDeadLine");
  if (CMeetingCtrl* ctrl = agendalist::MeetingCtrl()) (void)ctrl->RestGetMeetingDeadLineReq();
}

void MeetingAgendaModel::restGetMeetingDeadLine(const Note& note) {
  log("restGetMeetingDeadLine");
  const uint32_t errorId = agendatext::RestErrorId(note);
  if (errorId != 1000) {
    log("restGetMeetingDeadLine:fail = " + std::to_string(errorId));
    return;
  }
  log("restGetMeetingDeadLine:success");
  const std::string deadLine = apirecords::carriedText(note, "DeadLine", agendalist::kDeadLineWidth);
  bool wasEmpty;
  {
    std::lock_guard<std::mutex> guard(blockLock_);
    // Read under the same lock as the write, so an answer starts a query only if it finds the
    // deadline empty; a later one just replaces the text. An empty answer leaves the deadline
    // empty, so the next still counts as the first.
    wasEmpty = deadLineTime_.empty();
    deadLineTime_ = deadLine;
  }
  log("restGetMeetingDeadLine=" + deadLine);
  if (wasEmpty) queryAgendaListByNewInterface();
}

// ---- the two phases

void MeetingAgendaModel::requestServerTime() {
  CMtEntityCtrl* owner = MtEntityPtr();
  if (owner != nullptr) (void)owner->GetImCtrl()->ImGetServerTimeReq(OrbModel::getImHandle());
}

void MeetingAgendaModel::sendListRequest(int64_t from, int64_t to, uint32_t state) {
  TMTMeetingListParam_Api param;
  std::memset(&param, 0, sizeof param);
  agendatext::PutText(param.achStarTime, agendatext::QueryTimeText(double(from)));
  agendatext::PutText(param.achEndTime, agendatext::QueryTimeText(double(to)));
  param.dwStart = 0;
  param.dwCount = 0;
  param.dwOrder = 0;
  param.dwState = state;
  if (CMeetingCtrl* ctrl = agendalist::MeetingCtrl()) (void)ctrl->RestGetMeetingsListReq(param);
}

namespace agendalist {

// Now for the list query: the server's time, else the local clock read back
// from its text (whole seconds).
int64_t QueryNow(TimeUtil::Seconds local) {
  const uint32_t server = OrbModel::getServerTime();
  if (server != 0) return int64_t(server);
  return int64_t(agendatext::QueryTimeSeconds(agendatext::QueryTimeText(local)));
}

}  // namespace agendalist

void MeetingAgendaModel::queryAgendaListByNewInterface() {
  int32_t expected = kRestIdle;
  // One query runs at a time: the exchange succeeds from idle alone. On failure it writes the
  // actual state into expected, which is the value logged.
  if (!restGetState_.compare_exchange_strong(expected, kRestRequested)) {
    log("queryAgendaListByNewInterface restGetState = " + std::to_string(expected) + " , return");
    return;
  }
  log("queryAgendaListByNewInterface");
  armQueryStallGuard();
  // Taken before a new server time is requested, so this query's window rests on the time already
  // known.
  const int64_t now = agendalist::QueryNow(localNow());
  requestServerTime();
  sendListRequest(now - kThirtyDays, now + kOneDay, agendalist::kStateStart);
}

void MeetingAgendaModel::queryScheduledStateMeetingList() {
  log("queryScheduledStateMeetingList");
  const int64_t now = agendalist::QueryNow(localNow());
  requestServerTime();
  sendListRequest(now, now + kThirtyDays, agendalist::kStateBook);
}

void MeetingAgendaModel::restGetMeetingsListResponse(const Note& note) {
  log("restGetMeetingsListResponse");
  runOnAgendaQueue(note, &MeetingAgendaModel::meetingsPageStep);
}

void MeetingAgendaModel::restGetMeetingsListFinish(const Note& note) {
  log("restGetMeetingsListFinish");
  runOnAgendaQueue(note, &MeetingAgendaModel::meetingsFinishStep);
}

void MeetingAgendaModel::translateTMTMeetingsElement(const TMTMeetingsElement_Api& element, MeetingAgendaData& data) {
  data.setSubject(agendatext::FieldText(element.achName));
  data.setConfID(agendatext::FieldText(element.achConfID));
  data.setMeetingID(agendatext::FieldText(element.achMeetingId));
  data.setStartTime(agendatext::FieldText(element.achStarTime));
  data.setEndTime(agendatext::FieldText(element.achEndTime));
  data.setOrganizerNiid(agendatext::FieldText(element.tConfInitiator.achAccount));
  data.setStatus(uint32_t(element.emState));
  data.setIsVideoMeeting(element.bVideo != 0);
}

void MeetingAgendaModel::meetingsPageStep(const Note& note) {
  const uint32_t errorId = agendatext::RestErrorId(note);
  if (errorId != 1000) {
    log("restGetMeetingsListResponse:fail = " + std::to_string(errorId));
    // Back to idle, so a finish note that still follows finds neither kRestInProgress nor
    // kRestBooked and ends without a report. Meetings from earlier pages stay listed.
    setRestGetState(kRestIdle);
    return;
  }
  const auto page = agendatext::Payload<TMTMeetingsList_Api>(note, "TMTMeetingsList_Api");
  int32_t expected = kRestRequested;
  // The first page of the first phase clears the old list; later pages and the second phase find
  // another state and append. Clearing here and not at the request keeps the old meetings in place
  // until an answer has come.
  if (restGetState_.compare_exchange_strong(expected, kRestInProgress)) removeAllAgendaArray();
  touchQueryStallGuard();
  const std::shared_ptr<const ContactData> user = OrbModel::getLoginUserContactData();
  // The count comes from the message, so it is cut to the size of the fixed array before it bounds
  // the loop.
  const size_t count = std::min<size_t>(page->dwCount, std::size(page->atMeetings));
  MeetingAgendaArray listed;
  listed.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const TMTMeetingsElement_Api& element = page->atMeetings[i];
    // Meetings in states 3, 6 and 7 get neither a row nor a count. State 4 passes here and is
    // listed, yet addConfirmedAgendaLocked keeps it out of clash detection.
    if (element.emState == 3 || element.emState == 6 || element.emState == 7) continue;
    auto agenda = std::make_shared<MeetingAgendaData>();
    translateTMTMeetingsElement(element, *agenda);
    if (user && user->niid && agenda->organizerNiidText() == *user->niid && user->portrait64) {
      agenda->setPortrait64(std::make_shared<const Bytes>(*user->portrait64));
    }
    listed.push_back(std::move(agenda));
  }
  if (listed.empty()) return;
  std::lock_guard<std::mutex> guard(agendaCondition_);
  for (const MeetingAgendaDataPtr& agenda : listed) addConfirmedAgendaLocked(agenda);
}

void MeetingAgendaModel::meetingsFinishStep(const Note&) {
  // The state moves on only from what this step read (a logout meanwhile
  // keeps its reset).
  int32_t state = kRestInProgress;
  // A full query passes here twice: kRestInProgress becomes kRestBooked and the second request
  // goes out, then the second finish falls through to the clash step. On failure the exchange
  // writes the current state into state, so after a reset to idle the next test returns.
  if (restGetState_.compare_exchange_strong(state, kRestBooked)) {
    armQueryStallGuard();
    queryScheduledStateMeetingList();
    return;
  }
  if (state != kRestBooked) return;
  bool any;
  {
    // Kept in its own scope, because createClashedMeetingArray locks the same std::mutex and would
    // deadlock if this lock were still held.
    std::lock_guard<std::mutex> guard(agendaCondition_);
    any = !notRejectMeetingArray_.empty();
  }
  if (any) createClashedMeetingArray();
  // Idle before the report, so a block that starts a new query at once is not refused.
  setRestGetState(kRestIdle);
  bool empty;
  {
    std::lock_guard<std::mutex> guard(agendaCondition_);
    empty = participantMeetingArray_.empty();
  }
  reportList(empty);
}

void MeetingAgendaModel::reportList(bool empty) {
  uint64_t noFeedback, participant, reject;
  {
    std::lock_guard<std::mutex> guard(agendaCondition_);
    noFeedback = noFeedbackCount_;
    participant = participantCount_;
    reject = rejectCount_;
  }
  if (auto block = meetingAgendaListBlock()) block(true, empty, noFeedback, participant, reject);
}

// ---- day groups

void MeetingAgendaModel::addConfirmedAgenda(const MeetingAgendaDataPtr& agenda) {
  std::lock_guard<std::mutex> guard(agendaCondition_);
  addConfirmedAgendaLocked(agenda);
}

void MeetingAgendaModel::addConfirmedAgendaLocked(const MeetingAgendaDataPtr& agenda) {
  if (!agenda) return;
  ++participantCount_;
  const std::string start = agenda->startTimeText();
  const std::string_view day = agendatext::DayKey(start);
  // The last group's day key (its last meeting's), kept beside the groups.
  if (!participantMeetingArray_.empty() && !participantMeetingArray_.back().empty() && lastParticipantDay_ == day) {
    // The order of arrival decides the groups, as just the last one is compared. Days 3, 3, 4 give
    // the flat list header, meeting, meeting, header, meeting and groups of two and one; a further
    // meeting of day 3 would open a second group for that day.
    meetingAgendaListArray_.push_back(agenda);
    participantMeetingArray_.back().push_back(agenda);
  } else {
    meetingAgendaListArray_.push_back(MeetingAgendaData::makeGroupHeader(start));
    meetingAgendaListArray_.push_back(agenda);
    participantMeetingArray_.push_back(MeetingAgendaArray{agenda});
    lastParticipantDay_.assign(day);
  }
  if (!agendalist::TakesNoPartInClashes(agenda->status())) notRejectMeetingArray_.push_back(agenda);
}

// ---- clashes

void MeetingAgendaModel::createClashedMeetingArray() {
  std::lock_guard<std::mutex> guard(agendaCondition_);
  const size_t n = notRejectMeetingArray_.size();
  if (n >= 2) {
    // Each meeting's times are read once.
    std::vector<double> starts(n), ends(n);
    for (size_t i = 0; i < n; ++i) {
      notRejectMeetingArray_[i]->readTimes([&](std::string_view start, std::string_view end) {
        starts[i] = agendatext::QueryTimeSeconds(start);
        ends[i] = agendatext::QueryTimeSeconds(end);
      });
    }
    // Each record at most once in the clash list (by identity: the same
    // record may be listed twice): every position maps to the first
    // position of its record.
    std::vector<std::pair<const MeetingAgendaData*, uint32_t>> byRecord(n);
    for (size_t i = 0; i < n; ++i) byRecord[i] = {notRejectMeetingArray_[i].get(), uint32_t(i)};
    // Sorts by record and then by position, so the lowest position leads each run of the same
    // record. For the list A, B, A the runs are (A, 0), (A, 2) and (B, 1), and canonical becomes
    // 0, 1, 0.
    std::sort(byRecord.begin(), byRecord.end());
    std::vector<uint32_t> canonical(n);
    for (size_t k = 0; k < n; ++k) {
      canonical[byRecord[k].second] =
          (k > 0 && byRecord[k].first == byRecord[k - 1].first) ? canonical[byRecord[k - 1].second] : byRecord[k].second;
    }
    std::vector<char> listed(n, 0);
    // The clash list is not cleared at the start; entries left from an earlier run are ticked off
    // here so that mark does not add them again.
    if (!clashedMeetingArray_.empty()) {
      for (size_t i = 0; i < n; ++i) {
        for (const MeetingAgendaDataPtr& c : clashedMeetingArray_) {
          if (c == notRejectMeetingArray_[i]) listed[canonical[i]] = 1;
        }
      }
    }
    auto mark = [&](size_t i) {
      const MeetingAgendaDataPtr& m = notRejectMeetingArray_[i];
      m->setIsMeetingTimeConflict(true);
      if (!listed[canonical[i]]) {
        listed[canonical[i]] = 1;
        clashedMeetingArray_.push_back(m);
      }
    };
    // The clashing pairs (i < j in list order), taken in the order of a
    // pairwise walk over the list, so the clash list keeps that order.
    for (const std::pair<uint32_t, uint32_t>& pair : agendalist::ClashingPairs(starts, ends)) {
      mark(pair.first);
      mark(pair.second);
    }
  }
  // A record listed twice can clash with itself, and since it enters the list once, it leaves a
  // single entry. A clash needs two records, so the flag is taken back.
  if (clashedMeetingArray_.size() == 1) {
    clashedMeetingArray_.front()->setIsMeetingTimeConflict(false);
    clashedMeetingArray_.clear();
  }
}

double MeetingAgendaModel::agendaTimeSeconds(std::string_view text) { return agendatext::QueryTimeSeconds(text); }

// ---- running now

bool MeetingAgendaModel::judgeRealInMeetingStatusWithStartTime(std::string_view start, std::string_view end) const {
  const double now = double(OrbModel::getServerTime());
  // Both ends count as running: for 100 to 200, now = 100 and now = 200 give true and 201 gives
  // false. With no server time now is 0, so a meeting with a later start is not running. An empty
  // end sets no upper limit.
  if (now < agendatext::QueryTimeSeconds(start)) return false;
  if (!end.empty() && agendatext::QueryTimeSeconds(end) < now) return false;
  return true;
}

bool MeetingAgendaModel::isRunningNow(const MeetingAgendaData& agenda) const {
  return judgeRealInMeetingStatusWithStartTime(agenda.startTimeText(), agenda.endTimeText());
}

// ---- clearing

void MeetingAgendaModel::clearContainersLocked() {
  meetingRoomDictionary_.clear();
  noFeedbackMeetingArray_.clear();
  participantMeetingArray_.clear();
  rejectMeetingArray_.clear();
  clashedMeetingArray_.clear();
  notRejectMeetingArray_.clear();
  meetingAgendaListArray_.clear();
  lastParticipantDay_.clear();
}

void MeetingAgendaModel::removeAllData() {
  std::lock_guard<std::mutex> guard(agendaCondition_);
  clearContainersLocked();
  noFeedbackNumber_ = 0;
}

void MeetingAgendaModel::removeAllAgendaArray() {
  std::lock_guard<std::mutex> guard(agendaCondition_);
  clearContainersLocked();
  // The counts start anew with the cleared list, while noFeedbackNumber_ is left alone, unlike in
  // removeAllData: olderFinishStep compares the next sum of unanswered meetings with it.
  noFeedbackCount_ = 0;
  participantCount_ = 0;
  rejectCount_ = 0;
}

void MeetingAgendaModel::removeAllAgenda(const Note&) {
  log("removeAllAgenda");
  removeAllData();
  {
    std::lock_guard<std::mutex> guard(blockLock_);
    phoneNumber_.clear();
    // With no deadline stored, the next refresh asks for it again before the list.
    deadLineTime_.clear();
  }
  setRestGetState(kRestIdle);
  if (auto block = meetingAgendaListBlock()) block(true, true, 0, 0, 0);
}

}  // namespace orb
