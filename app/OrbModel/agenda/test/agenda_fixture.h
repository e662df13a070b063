#pragma once
// Test support of the agenda models: the real adapters and client API over
// the bus harness (orbtest::ModelTest: temporary folders, manual clock,
// drained queues), meeting-management events fed by number with their
// payload records as the client API delivers them (the adapter boxes them
// under the records' names), the requests read as the bus messages session 1
// posts, and the process state a query looks at (platform login, server
// time, the logged-in user).
//
//   class MyAgendaTest : public orbagendatest::AgendaModelTest {};
//   TEST_F(MyAgendaTest, Deadline) {
//     LoginPlatform(kServerTime);
//     model->queryMeetingAgendaList();
//     Drain();
//     EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetMeetingDeadLine_Req));
//     FeedText(4054, 1000, "2027-01-31");
//     Drain();
//     EXPECT_TRUE(ExpectListRequest(kServerTime - 2592000, kServerTime + 86400, 2));
//   }

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "meeting_fixture.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "orb/agenda/meetingagendamodel.h"
#include "orb/chat/chatlookups.h"
#include "orb/contacts/contactrecords.h"
#include "orbmodel_fixture.h"

namespace orbagendatest {

// The byte the fed buffers are overwritten with once the post returned.
inline constexpr uint8_t kAgendaPoison = 0xA5;
// The platform's success.
inline constexpr uint32_t kRestOk = 1000;

// ---- payload records (zero-filled, texts cut to the field's width less one)

// (the meeting fixture's record helpers)
inline TRestErrorInfo_Api RestError(uint32_t errorId = kRestOk) { return orbmeetingtest::RestError(errorId); }
template <size_t N>
void SetApiText(char (&field)[N], const std::string& text) {
  orbmeetingtest::Put(field, text);
}
using orbmeetingtest::Zeroed;

// One meeting of a list page (4170).
struct MeetingsEntry {
  std::string name, confId, meetingId, start, end;
  int32_t state = 2;
  bool video = true;
  std::string account;  // the initiator's account (niid)
};
TMTMeetingsElement_Api MeetingsElement(const MeetingsEntry& e);
// A page: count = entries (at most 4 stored) unless given.
std::unique_ptr<TMTMeetingsList_Api> MeetingsPage(const std::vector<MeetingsEntry>& entries, int64_t count = -1,
                                                  uint32_t total = 0);

// One meeting of the older list (4079).
struct ShortEntry {
  int32_t id = 1;
  std::string subject, start, end, organizer;
  int32_t status = 1;
  int32_t video = 1;
  int32_t feedback = 2;  // EmParticipantResponse
  int32_t regularId = 0;
  std::vector<int32_t> roomIds;
};
std::unique_ptr<TMTShortMeetings_Api> ShortMeetings(const std::vector<ShortEntry>& entries, int64_t count = -1);
// The rooms of the older list (4073): (id, name, region).
struct ShortRoomEntry {
  int32_t id;
  std::string name, region;
};
std::unique_ptr<TMTShortRooms_Api> ShortRooms(const std::vector<ShortRoomEntry>& rooms, int64_t count = -1);

// A pushed list (4103): (messagetype, notifyid) entries, the number as given
// (the entries' count by default).
std::unique_ptr<TMTCometdMessageList_Api> CometdList(const std::vector<std::pair<int32_t, uint32_t>>& entries,
                                                     int64_t number = -1);
// The head of a notification look-up (4057).
TGetNotifyById_Api NotifyHead(uint32_t messageType, uint32_t errorId = kRestOk);

// ---- the logged-in user and the roster (the forms' and the detail page's
// tests)

// The logged-in user as the models read them: the account's store opened
// afresh, the APS record with the contact's jid, E.164 and account id, and
// the contact itself.
void LoginUser(const std::string& storeAccount, const orb::ContactDataPtr& self);

// The contacts model as a form looks a template's members up in it.
class FormRoster : public orb::NullContactsLookup {
 public:
  void Add(orb::ContactDataPtr c);
  std::shared_ptr<orb::ContactData> selectContactByE164(const std::string& e164) override;
  std::shared_ptr<orb::ContactData> selectContactByNiid(const std::string& niid) override;

 private:
  std::mutex lock_;
  std::vector<orb::ContactDataPtr> contacts_;
};

// The base of a form's or the detail page's tests (the test logs its user
// in): the queues drained to the end, the bodies of the requests posted.
class AgendaPageTest : public orbtest::ModelTest {
 protected:
  // Drains until nothing is left to run (at most 100 rounds).
  void DrainAll() {
    for (int round = 0; round < 100 && Drain() > 0; ++round) {
    }
  }
  // After a drain: the body of the first message of that name posted and
  // not taken yet, taken (the others stay).
  template <class Body>
  std::optional<Body> Take(const char* name, int body = 0) {
    DrainAll();
    mtbustest::Expectation got = access_.Prepone(name);
    if (!got.Found()) return std::nullopt;
    const auto* b = got.Msg().GetBody<Body>(body);
    if (b == nullptr) return std::nullopt;
    return *b;
  }
};

// ---- the test base

class AgendaModelTest : public orbtest::ModelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Feeds the event through the owner's callback (an empty payload as a
  // null pointer); the buffers are overwritten with kAgendaPoison as soon as
  // the callback returned.
  void FeedPoisoned(uint32_t event, std::vector<uint8_t> p1, std::vector<uint8_t> p2 = {});
  void FeedEmpty(uint32_t event) { FeedPoisoned(event, {}); }
  template <class A>
  void Feed(uint32_t event, const A& a) {
    FeedPoisoned(event, ctrltest::BytesOf(a));
  }
  template <class A, class B>
  void Feed(uint32_t event, const A& a, const B& b) {
    FeedPoisoned(event, ctrltest::BytesOf(a), ctrltest::BytesOf(b));
  }
  // An error record and a text (4054 "DeadLine", 4159 "StringStruct", ...):
  // the text zero-terminated.
  void FeedText(uint32_t event, uint32_t errorId, const std::string& text);
  // A list page (4170) with its error record.
  void FeedMeetingsPage(const TMTMeetingsList_Api& page, uint32_t errorId = kRestOk);
  // A notification look-up (4057) with the content record of its type.
  template <class C>
  void FeedNotify(uint32_t messageType, const C& content) {
    Feed(4057, NotifyHead(messageType), content);
  }

  // The platform login done (or not) and the IM server's time (seconds).
  void LoginPlatform(uint32_t serverTime, bool success = true);
  // The logged-in user's contact: niid and 64-pixel portrait.
  void SetLoginUser(const std::string& niid, std::vector<uint8_t> portrait64 = {});
  // Posts the local "ImLogout" notification on this thread.
  void PostLogout();

  // The time text the list query sends ("yyyy-MM-dd'T'HH:mm:ssXXX").
  static std::string QueryTimeText(int64_t seconds);
  // The next posted message is the list request of this window and state
  // (start 0, count 0, order 0).
  bool ExpectListRequest(int64_t from, int64_t to, uint32_t state,
                         mtbustest::Where loc = mtbustest::Where::Here());
  // The next posted message is the server-time request.
  bool ExpectServerTimeRequest(mtbustest::Where loc = mtbustest::Where::Here());
  // How many of the posted messages not taken yet have this name (takes
  // none).
  size_t CountPosted(std::string_view name);
};

}  // namespace orbagendatest

// ---- the scheduled-meeting list model on that base

namespace orbagendatest {

// What the list block reported.
struct AgendaListCall {
  bool ok, empty;
  uint64_t noFeedback, participant, reject;
  bool operator==(const AgendaListCall&) const = default;
};

class MeetingAgendaModelTest : public AgendaModelTest {
 protected:
  // The server's time of the tests: 2026-03-03 02:00:00 UTC.
  static constexpr uint32_t kServerTime = 1772503200;

  void SetUp() override;
  void TearDown() override;
  // A new model in place of the test's, with these deps (now, reminder,
  // contact look-up and history observer filled in where null).
  void MakeModel(orb::MeetingAgendaModel::Deps deps = {});

  std::vector<AgendaListCall> ListCalls();
  std::vector<bool> FeedbackCalls();
  std::vector<orb::AgendaHistoryData> HistoryEntries();
  size_t Reminders() const { return reminders_->load(); }

  // The deadline known and the first phase asked (its requests taken).
  void StartQueryWithDeadline(const std::string& deadLine = "2026-04-30");
  // One page then the end of pages.
  void FeedPhase(const std::vector<MeetingsEntry>& meetings);

  std::shared_ptr<orb::MeetingAgendaModel> model;
  // The local wall clock the model reads (seconds).
  std::shared_ptr<std::atomic<double>> localNow = std::make_shared<std::atomic<double>>(double(kServerTime));

 private:
  struct Reports {
    std::mutex lock;
    std::vector<AgendaListCall> lists;
    std::vector<bool> feedbacks;
    std::vector<orb::AgendaHistoryData> history;
  };
  std::shared_ptr<Reports> reports_ = std::make_shared<Reports>();
  std::shared_ptr<std::atomic<size_t>> reminders_ = std::make_shared<std::atomic<size_t>>(0);
};

}  // namespace orbagendatest
