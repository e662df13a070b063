// Test support of the agenda models (see agenda_fixture.h).
#include "agenda_fixture.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "mtapi/mtapi_structs.h"
#include "mtc/platform/notification.h"
#include "mtmsg/msgnames.h"
#include "orb/orbmodel.h"
#include "orb/store/storehub.h"
#include "orb/timeutil.h"

namespace orbagendatest {

// ---- payload records

TMTMeetingsElement_Api MeetingsElement(const MeetingsEntry& e) {
  TMTMeetingsElement_Api m;
  // Zeroing first gives each field not set below a known value and leaves the texts terminated.
  std::memset(&m, 0, sizeof m);
  SetApiText(m.achName, e.name);
  SetApiText(m.achConfID, e.confId);
  SetApiText(m.achMeetingId, e.meetingId);
  SetApiText(m.achStarTime, e.start);
  SetApiText(m.achEndTime, e.end);
  m.emState = e.state;
  m.bVideo = e.video ? 1 : 0;
  SetApiText(m.tConfInitiator.achAccount, e.account);
  return m;
}

// Fills as many entries as the page holds. A negative count announces the number filled; any other
// count is sent as it is, even if it is wrong: 3 entries with count 9 announce 9, which lets a
// test check how the receiver limits it.
std::unique_ptr<TMTMeetingsList_Api> MeetingsPage(const std::vector<MeetingsEntry>& entries, int64_t count,
                                                  uint32_t total) {
  auto page = std::make_unique<TMTMeetingsList_Api>();
  // The cast to void* states that the raw fill of the structure is intended.
  std::memset(static_cast<void*>(page.get()), 0, sizeof *page);
  const size_t cap = std::size(page->atMeetings);
  for (size_t i = 0; i < entries.size() && i < cap; ++i) page->atMeetings[i] = MeetingsElement(entries[i]);
  page->dwCount = uint32_t(count < 0 ? std::min(entries.size(), cap) : size_t(count));
  // The total belongs to the whole list and not to this page, so the caller gives it separately.
  page->dwTotal = total;
  return page;
}

// Follows the same rule for the count as MeetingsPage.
std::unique_ptr<TMTShortMeetings_Api> ShortMeetings(const std::vector<ShortEntry>& entries, int64_t count) {
  auto list = std::make_unique<TMTShortMeetings_Api>();
  std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
  const size_t cap = std::size(list->atItems);
  for (size_t i = 0; i < entries.size() && i < cap; ++i) {
    const ShortEntry& e = entries[i];
    TMTShortMeeting_Api& m = list->atItems[i];
    m.iId = e.id;
    SetApiText(m.achSubject, e.subject);
    SetApiText(m.achStarttime, e.start);
    SetApiText(m.achEndtime, e.end);
    SetApiText(m.achOrganizerniid, e.organizer);
    m.iStatus = e.status;
    m.iIsvideomeeting = e.video;
    m.emFeedbackStatus = e.feedback;
    m.iRegularid = e.regularId;
    const size_t roomCap = std::size(m.tRoomIds.aiItems);
    // The number of rooms is limited to the array here, so it always agrees with the ids copied
    // below; only the outer count can be falsified.
    m.tRoomIds.iCount = int32_t(std::min(e.roomIds.size(), roomCap));
    for (size_t r = 0; r < e.roomIds.size() && r < roomCap; ++r) m.tRoomIds.aiItems[r] = e.roomIds[r];
  }
  list->dwCount = uint32_t(count < 0 ? std::min(entries.size(), cap) : size_t(count));
  return list;
}

std::unique_ptr<TMTShortRooms_Api> ShortRooms(const std::vector<ShortRoomEntry>& rooms, int64_t count) {
  auto list = std::make_unique<TMTShortRooms_Api>();
  std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
  const size_t cap = std::size(list->atItems);
  for (size_t i = 0; i < rooms.size() && i < cap; ++i) {
    list->atItems[i].iId = rooms[i].id;
    SetApiText(list->atItems[i].achName, rooms[i].name);
    SetApiText(list->atItems[i].achRegionname, rooms[i].region);
  }
  // The field is signed, unlike the counts of the other lists, so a very large count such as
  // 0xFFFFFFFF arrives as -1.
  list->iCount = int32_t(count < 0 ? std::min(rooms.size(), cap) : size_t(count));
  return list;
}

// Each pair is a message type followed by a notify id. A number of 0 or more replaces the real
// count, as in the lists above.
std::unique_ptr<TMTCometdMessageList_Api> CometdList(const std::vector<std::pair<int32_t, uint32_t>>& entries,
                                                     int64_t number) {
  auto list = std::make_unique<TMTCometdMessageList_Api>();
  std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
  const size_t cap = std::size(list->atCometdMessageList);
  for (size_t i = 0; i < entries.size() && i < cap; ++i) {
    list->atCometdMessageList[i].emMessagetype = entries[i].first;
    list->atCometdMessageList[i].dwNotifyid = entries[i].second;
    list->atCometdMessageList[i].dwNum = 1;
  }
  list->dwCometdMessageNum = uint32_t(number < 0 ? std::min(entries.size(), cap) : size_t(number));
  return list;
}

// The first part of a notification answer: the result code and the message type, with a fixed id
// of 1.
TGetNotifyById_Api NotifyHead(uint32_t messageType, uint32_t errorId) {
  TGetNotifyById_Api head;
  std::memset(&head, 0, sizeof head);
  head.tErrorInfo.dwErrorid = errorId;
  head.tCommonConfInfo.dwMessagetype = messageType;
  head.tCommonConfInfo.dwId = 1;
  return head;
}

// ---- the logged-in user and the roster

void LoginUser(const std::string& storeAccount, const orb::ContactDataPtr& self) {
  // A store left open by an earlier login is closed before the one for this account is opened.
  orb::store::StoreHub::shared().closeForTest();
  orb::store::StoreHub::shared().open(storeAccount);
  TMTUserInfoFromAps_Api aps{};
  // An id the contact lacks becomes an empty text in the login record.
  SetApiText(aps.achJid, self->jid.value_or(std::string()));
  SetApiText(aps.achE164, self->e164.value_or(std::string()));
  SetApiText(aps.achNiid, self->niid.value_or(std::string()));
  orb::OrbModel::setLoginUserInfoFromAps(aps);
  // The login is kept in two places, the platform's record with the ids and the contact with the
  // portrait; both are set from the same contact so that they agree.
  orb::OrbModel::setLoginUserContactData(self);
}

void FormRoster::Add(orb::ContactDataPtr c) {
  // The lock is taken here and in both lookups, so contacts can be added while another thread
  // searches.
  std::lock_guard<std::mutex> g(lock_);
  contacts_.push_back(std::move(c));
}

std::shared_ptr<orb::ContactData> FormRoster::selectContactByE164(const std::string& e164) {
  std::lock_guard<std::mutex> g(lock_);
  for (const auto& c : contacts_) {
    // The number is optional, and an absent one never equals a text, not even an empty one. If
    // several contacts match, the one added first is returned.
    if (c->e164 == e164) return c;
  }
  return nullptr;
}

std::shared_ptr<orb::ContactData> FormRoster::selectContactByNiid(const std::string& niid) {
  std::lock_guard<std::mutex> g(lock_);
  for (const auto& c : contacts_) {
    if (c->niid == niid) return c;
  }
  return nullptr;
}

// ---- AgendaModelTest

void AgendaModelTest::SetUp() {
  orbtest::ModelTest::SetUp();
  // A fatal failure in the base setup returns only from that function, so it has to be checked
  // before going on.
  if (HasFatalFailure()) return;
  // These values are static and would otherwise carry over from the test before; each test starts
  // with no platform login and a server time of 0.
  orb::OrbModel::setLoginPlatformApiSuccess(false);
  orb::OrbModel::setServerTime(0);
  orb::OrbModel::setImHandle(7);
}

void AgendaModelTest::TearDown() {
  (void)Drain();
  orbtest::ModelTest::TearDown();
}

// The buffers are parameters by value, so they belong to this call. Overwriting them after the
// feed makes a receiver that kept a pointer, and not a copy, read the poison and fail its test.
void AgendaModelTest::FeedPoisoned(uint32_t event, std::vector<uint8_t> p1, std::vector<uint8_t> p2) {
  ctrltest::FeedBytes(event, p1, p2);
  std::fill(p1.begin(), p1.end(), kAgendaPoison);
  std::fill(p2.begin(), p2.end(), kAgendaPoison);
}

void AgendaModelTest::FeedText(uint32_t event, uint32_t errorId, const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  // The receiver reads a zero-terminated text, so the terminator is sent with it.
  bytes.push_back(0);
  FeedPoisoned(event, ctrltest::BytesOf(RestError(errorId)), std::move(bytes));
}

void AgendaModelTest::FeedMeetingsPage(const TMTMeetingsList_Api& page, uint32_t errorId) {
  Feed(4170, RestError(errorId), page);
}

void AgendaModelTest::LoginPlatform(uint32_t serverTime, bool success) {
  orb::OrbModel::setLoginPlatformApiSuccess(success);
  orb::OrbModel::setServerTime(serverTime);
}

// Replaces the login contact only; unlike LoginUser it opens no store and sets no login record. An
// empty portrait leaves the field unset.
void AgendaModelTest::SetLoginUser(const std::string& niid, std::vector<uint8_t> portrait64) {
  auto contact = std::make_shared<orb::ContactData>();
  contact->niid = niid;
  if (!portrait64.empty()) contact->portrait64 = std::move(portrait64);
  orb::OrbModel::setLoginUserContactData(contact);
}

void AgendaModelTest::PostLogout() { mtc::platform::NotificationCenter::defaultCenter().post("ImLogout"); }

std::string AgendaModelTest::QueryTimeText(int64_t seconds) {
  // The expected text is made by TimeUtil itself, so a request check compares the points in time
  // and does not test the formatter.
  return orb::TimeUtil::timeStringWithStamp(double(seconds), 6);
}

bool AgendaModelTest::ExpectListRequest(int64_t from, int64_t to, uint32_t state, mtbustest::Where loc) {
  // The request in text form. Start, count and order are fixed at 0, so only the two times and the
  // state vary between calls.
  const std::string body = "starTime: \"" + QueryTimeText(from) + "\" endTime: \"" + QueryTimeText(to) +
                           "\" start: 0 count: 0 order: 0 state: " + std::to_string(state);
  return ExpectPosted(ev::Ev_MT_BLL_RestGetMeetingsList_Req, {{"mt.TMTMeetingListParam", body}}, 1, loc);
}

bool AgendaModelTest::ExpectServerTimeRequest(mtbustest::Where loc) {
  return ExpectPosted(ev::Ev_MT_BLL_ImGetServerTime_Req, {}, -1, loc);
}

size_t AgendaModelTest::CountPosted(std::string_view name) {
  const std::vector<std::string> names = PostedNames();
  return size_t(std::count(names.begin(), names.end(), std::string(name)));
}

}  // namespace orbagendatest

namespace orbagendatest {

// ---- MeetingAgendaModelTest

void MeetingAgendaModelTest::SetUp() {
  AgendaModelTest::SetUp();
  if (HasFatalFailure()) return;
  MakeModel();
  // Creating the model may post messages and queue work; both are cleared so that the test starts
  // with an empty outbox.
  Drain();
  ClearPosted();
}

void MeetingAgendaModelTest::TearDown() {
  (void)Drain();
  // The first drain delivers pending answers while the model is still there, the second runs what
  // is left once it has gone.
  model.reset();
  (void)Drain();
  AgendaModelTest::TearDown();
}

void MeetingAgendaModelTest::MakeModel(orb::MeetingAgendaModel::Deps deps) {
  // The old model goes before the new one is made, so two models never answer the same event.
  model.reset();
  auto now = localNow;
  // Only what the caller left empty is filled in. The clock is read at each call, so a test can
  // move the time after the model was made.
  if (!deps.now) deps.now = [now] { return now->load(); };
  // The callbacks hold copies of shared pointers and not the fixture, so a late call still finds
  // its counters and lists.
  auto reminders = reminders_;
  if (!deps.playReminder) deps.playReminder = [reminders] { ++*reminders; };
  // By default no contact is found for any niid.
  if (!deps.contactByNiid) deps.contactByNiid = [](const std::string&) { return std::optional<orb::ContactData>(); };
  auto r = reports_;
  if (!deps.historyBuilt) {
    deps.historyBuilt = [r](const orb::AgendaHistoryData& e) {
      // The reports are locked on writing and on reading because a callback may come from another
      // thread than the test's.
      std::lock_guard<std::mutex> g(r->lock);
      r->history.push_back(e);
    };
  }
  model = orb::MeetingAgendaModel::create(std::move(deps));
  model->setMeetingAgendaListBlock([r](bool ok, bool empty, uint64_t nf, uint64_t p, uint64_t rj) {
    std::lock_guard<std::mutex> g(r->lock);
    r->lists.push_back({ok, empty, nf, p, rj});
  });
  model->setFeedbackResultBlock([r](bool ok) {
    std::lock_guard<std::mutex> g(r->lock);
    r->feedbacks.push_back(ok);
  });
}

// Returns a copy made under the lock, so the caller can look through it while further calls
// arrive.
std::vector<AgendaListCall> MeetingAgendaModelTest::ListCalls() {
  std::lock_guard<std::mutex> g(reports_->lock);
  return reports_->lists;
}

std::vector<bool> MeetingAgendaModelTest::FeedbackCalls() {
  std::lock_guard<std::mutex> g(reports_->lock);
  return reports_->feedbacks;
}

std::vector<orb::AgendaHistoryData> MeetingAgendaModelTest::HistoryEntries() {
  std::lock_guard<std::mutex> g(reports_->lock);
  return reports_->history;
}

void MeetingAgendaModelTest::StartQueryWithDeadline(const std::string& deadLine) {
  // The platform login and the deadline have to be in place before the query starts. The request
  // it posts is cleared at the end, so the test goes on from the point where the answer is
  // awaited.
  LoginPlatform(kServerTime);
  model->setDeadLineTime(deadLine);
  model->queryMeetingAgendaList();
  Drain();
  ClearPosted();
}

void MeetingAgendaModelTest::FeedPhase(const std::vector<MeetingsEntry>& meetings) {
  // The meetings go out in pages of 4, each with the total of all: 10 meetings make pages of 4, 4
  // and 2, and each of them says 10.
  for (size_t i = 0; i < meetings.size(); i += 4) {
    std::vector<MeetingsEntry> part(meetings.begin() + std::ptrdiff_t(i),
                                    meetings.begin() + std::ptrdiff_t(std::min(meetings.size(), i + 4)));
    FeedMeetingsPage(*MeetingsPage(part, -1, uint32_t(meetings.size())));
  }
  // With no meetings the loop sends nothing, so one empty page is fed in its place.
  if (meetings.empty()) FeedMeetingsPage(*MeetingsPage({}, 0, 0));
  // This event comes after the last page and closes the phase; the pages alone do not end it.
  FeedEmpty(4171);
  Drain();
}

}  // namespace orbagendatest
