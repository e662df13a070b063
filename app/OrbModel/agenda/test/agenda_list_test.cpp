// The scheduled-meeting list: the refresh and the deadline, the two phases
// of the query with their windows, the pages, the day groups with their
// header rows, clashes, running-now, the logout reset and the stall guard.
#include <gtest/gtest.h>

#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include "agenda_fixture.h"
#include "mtc/platform/box.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/userinfo.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "orb/orbmodel.h"

namespace orbagendatest {

// Drives the list model by hand: a test feeds events, drains the queues and reads back the lists,
// the posted requests and the state. In these tests restGetState is 1 once the first phase is
// asked, 2 once one of its pages has come, 3 once the booked phase is asked, and 0 after the end
// of that phase, a failed page, a logout or the stall guard. A refresh is refused in states 1 and
// 2.
class AgendaListTest : public MeetingAgendaModelTest {
 protected:
  // One short id gives every identifying text: "1" becomes conference c1, meeting m1 and "subject
  // 1", so an expected list can be written as m-ids. The account is a fixed "organizer", which a
  // test must replace to make the meeting the user's own.
  static MeetingsEntry Meeting(const std::string& id, const std::string& start, const std::string& end,
                               int32_t state = 2) {
    MeetingsEntry e;
    e.name = "subject " + id;
    e.confId = "c" + id;
    e.meetingId = "m" + id;
    e.start = start;
    e.end = end;
    e.state = state;
    e.account = "organizer";
    return e;
  }
  // Both phases: in progress, then booked; the list block called once.
  void RunQuery(const std::vector<MeetingsEntry>& inProgress, const std::vector<MeetingsEntry>& booked) {
    StartQueryWithDeadline();
    FeedPhase(inProgress);
    // The end of the first phase posts the second phase's requests; they are dropped here so that
    // a test checking the bus after the query sees just what came later.
    ClearPosted();
    FeedPhase(booked);
  }
  // Flattens a list to comparable texts. Header rows carry no meeting id, so they appear as "H"; a
  // day with two meetings reads H, m1, m2.
  std::vector<std::string> Ids(const orb::MeetingAgendaArray& list) {
    std::vector<std::string> out;
    for (const auto& a : list) out.push_back(a->isMeetingTimeGroupHeader() ? "H" : a->meetingIDText());
    return out;
  }
  // The log goes to a file of the given name in the temporary folder. The callback holds this
  // fixture, so the capture must not outlive the test body.
  std::unique_ptr<mtlogtest::DebugLogCapture> Capture(const char* name) {
    return std::make_unique<mtlogtest::DebugLogCapture>(::testing::TempDir() + name,
                                                        std::initializer_list<mtlogtest::LogModule>{
                                                            {"MDL_MTAPI_BS", "mtapi"}},
                                                        [this] { bus_.RunUntilIdle(); });
  }
};

// ---- refresh and deadline

TEST_F(AgendaListTest, RefreshBeforePlatformLoginSendsNothing) {
  auto log = Capture("agenda_list_nologin.txt");
  // The server time is valid here, so the failed login alone is what stops the refresh.
  LoginPlatform(kServerTime, false);
  model->queryMeetingAgendaList();
  Drain();
  log->Stop();
  ExpectNothingPosted();
  EXPECT_NE(log->Text().find("queryMeetingAgendaList LoginPlatformApiSuccess = NO"), std::string::npos);
  EXPECT_EQ(model->restGetState(), 0);
}

TEST_F(AgendaListTest, FirstRefreshAsksTheDeadlineWhichStartsTheQuery) {
  LoginPlatform(kServerTime);
  model->queryMeetingAgendaList();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetMeetingDeadLine_Req));
  ExpectNothingPosted();

  // The answer itself starts the query; no second refresh is needed. This works because no
  // deadline was known when it arrived.
  FeedText(4054, kRestOk, "2026-04-30");
  Drain();
  EXPECT_EQ(model->deadLineTime(), "2026-04-30");
  EXPECT_EQ(model->restGetState(), 1);
  EXPECT_TRUE(ExpectServerTimeRequest());
  // The first phase asks for meetings in progress (state 2) from 30 days back to one day ahead:
  // 1772503200 gives 1769911200 to 1772589600.
  EXPECT_TRUE(ExpectListRequest(int64_t(kServerTime) - 2592000, int64_t(kServerTime) + 86400, 2));
  ExpectNothingPosted();

  // A second answer while a deadline is known sends no query.
  model->changeQueryMeetingAgendaState();
  // The state change just before has to leave the model idle, or the refresh further down would be
  // refused. The new deadline is still stored, although it triggers no request.
  FeedText(4054, kRestOk, "2026-05-31");
  Drain();
  EXPECT_EQ(model->deadLineTime(), "2026-05-31");
  ExpectNothingPosted();
  // With the deadline known, a refresh goes straight to the first phase.
  model->queryMeetingAgendaList();
  Drain();
  EXPECT_TRUE(ExpectServerTimeRequest());
  EXPECT_TRUE(ExpectListRequest(int64_t(kServerTime) - 2592000, int64_t(kServerTime) + 86400, 2));
}

TEST_F(AgendaListTest, DeadlineFailureRequestsNoListAndTheNextRefreshAsksAgain) {
  auto log = Capture("agenda_list_deadline.txt");
  LoginPlatform(kServerTime);
  model->queryMeetingAgendaList();
  Drain();
  ClearPosted();
  // An error code other than 1000 makes the text worthless, so it must not be stored. Were
  // "ignored" kept as the deadline, the next refresh would skip the deadline request and go
  // straight to the list.
  FeedText(4054, 20151, "ignored");
  Drain();
  log->Stop();
  EXPECT_NE(log->Text().find("restGetMeetingDeadLine:fail = 20151"), std::string::npos);
  EXPECT_EQ(model->deadLineTime(), "");
  ExpectNothingPosted();
  model->queryMeetingAgendaList();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetMeetingDeadLine_Req));
}

// ---- the two phases

TEST_F(AgendaListTest, ServerTimeGivesBothPhasesWindows) {
  struct Row {
    uint32_t serverTime;
  };
  // The last value is one second before 2026 begins in UTC, so both windows cross a year boundary.
  // The same model runs all rows, which also shows that each query ends idle and lets the next one
  // start.
  for (const Row& row : {Row{kServerTime}, Row{1700000000u}, Row{1767225599u}}) {
    SCOPED_TRACE(row.serverTime);
    LoginPlatform(row.serverTime);
    // Setting the deadline directly lets the refresh skip event 4054, so the first message posted
    // is the server-time request.
    model->setDeadLineTime("2027-01-01");
    model->queryMeetingAgendaList();
    Drain();
    EXPECT_TRUE(ExpectServerTimeRequest());
    EXPECT_TRUE(ExpectListRequest(int64_t(row.serverTime) - 2592000, int64_t(row.serverTime) + 86400, 2));
    FeedMeetingsPage(*MeetingsPage({}, 0));
    FeedEmpty(4171);
    Drain();
    EXPECT_EQ(model->restGetState(), 3);
    EXPECT_TRUE(ExpectServerTimeRequest());
    // The booked phase (state 1) starts at the server time itself and looks 30 days ahead:
    // 1772503200 to 1775095200. It overlaps the first window by one day, so the state is what
    // keeps the two requests apart.
    EXPECT_TRUE(ExpectListRequest(int64_t(row.serverTime), int64_t(row.serverTime) + 2592000, 1));
    // The second phase gets its end without a single page, which must still finish the query.
    FeedEmpty(4171);
    Drain();
    EXPECT_EQ(model->restGetState(), 0);
    ExpectNothingPosted();
  }
  // The time text carries the "XXX" offset.
  const std::string text = QueryTimeText(kServerTime);
  ASSERT_GE(text.size(), 20u);
  EXPECT_EQ(text[10], 'T');
  // A UTC zone gives a trailing Z and exactly 20 characters; other zones end like +08:00, with the
  // colon third from the end. Both are accepted, so the test does not depend on the machine's time
  // zone.
  EXPECT_TRUE(text.back() == 'Z' || text[text.size() - 3] == ':') << text;
}

TEST_F(AgendaListTest, ZeroServerTimeCountsFromTheLocalClock) {
  LoginPlatform(0);
  // The fraction has to be dropped, not rounded: 1772503200.75 counts as 1772503200, while
  // rounding would shift both ends of the window by one second.
  localNow->store(1772503200.75);
  model->setDeadLineTime("2027-01-01");
  model->queryMeetingAgendaList();
  Drain();
  EXPECT_TRUE(ExpectServerTimeRequest());
  EXPECT_TRUE(ExpectListRequest(1772503200 - 2592000, 1772503200 + 86400, 2));
}

TEST_F(AgendaListTest, SecondRefreshWhileRunningIsRefusedWithItsState) {
  auto log = Capture("agenda_list_refused.txt");
  StartQueryWithDeadline();
  model->queryMeetingAgendaList();
  Drain();
  ExpectNothingPosted();
  // A page moves the state from 1 to 2, so the second refusal covers the time between the first
  // page and the end of the phase.
  FeedMeetingsPage(*MeetingsPage({Meeting("1", "2026-03-03T09:00:00+08:00", "2026-03-03T10:00:00+08:00")}));
  Drain();
  model->queryMeetingAgendaList();
  Drain();
  log->Stop();
  ExpectNothingPosted();
  EXPECT_NE(log->Text().find("queryAgendaListByNewInterface restGetState = 1 , return"), std::string::npos);
  EXPECT_NE(log->Text().find("queryAgendaListByNewInterface restGetState = 2 , return"), std::string::npos);
}

// ---- pages

TEST_F(AgendaListTest, PagesSkipEndedPendingAndRefusedMeetings) {
  struct Row {
    int32_t state;
    bool listed;
  };
  // States 1, 2, 4 and 5 are listed and 3, 6 and 7 are skipped, which gives the participant count
  // of 4. All the meetings share a day, so one header is expected.
  const Row rows[] = {{1, true}, {2, true}, {3, false}, {4, true}, {5, true}, {6, false}, {7, false}};
  std::vector<MeetingsEntry> meetings;
  for (const Row& r : rows) {
    meetings.push_back(Meeting(std::to_string(r.state), "2026-03-03T09:00:00+08:00", "2026-03-03T09:30:00+08:00",
                               r.state));
  }
  RunQuery(meetings, {});
  std::vector<std::string> want{"H"};
  for (const Row& r : rows) {
    if (r.listed) want.push_back("m" + std::to_string(r.state));
  }
  EXPECT_EQ(Ids(model->meetingAgendaListArray()), want);
  EXPECT_EQ(model->participantCount(), 4u);
  ASSERT_EQ(ListCalls().size(), 1u);
  EXPECT_EQ(ListCalls()[0], (AgendaListCall{true, false, 0, 4, 0}));
}

TEST_F(AgendaListTest, PageFillsTheRecordAndTheOwnPortrait) {
  SetLoginUser("me-niid", {9, 8, 7});
  MeetingsEntry own = Meeting("1", "2026-03-03T09:00:00+08:00", "2026-03-03T10:00:00+08:00", 2);
  own.account = "me-niid";
  own.video = false;
  // The empty end text must come through as it is. The account stays "organizer", which is not the
  // logged-in user, so no portrait is attached.
  MeetingsEntry other = Meeting("2", "2026-03-03T11:00:00+08:00", "", 1);
  RunQuery({own}, {other});
  const auto list = model->meetingAgendaListArray();
  // The booked phase adds to what the first phase listed instead of replacing it, and a meeting on
  // the same day joins the existing group, so there is one header for both.
  ASSERT_EQ(Ids(list), (std::vector<std::string>{"H", "m1", "m2"}));
  const auto& a = list[1];
  EXPECT_EQ(a->subjectText(), "subject 1");
  EXPECT_EQ(a->confIDText(), "c1");
  EXPECT_EQ(a->startTimeText(), "2026-03-03T09:00:00+08:00");
  EXPECT_EQ(a->endTimeText(), "2026-03-03T10:00:00+08:00");
  EXPECT_EQ(a->organizerNiidText(), "me-niid");
  EXPECT_EQ(a->status(), 2u);
  EXPECT_FALSE(a->isVideoMeeting());
  EXPECT_EQ(a->agendaId(), 0);
  ASSERT_NE(a->portrait64(), nullptr);
  EXPECT_EQ(*a->portrait64(), (orb::Bytes{9, 8, 7}));
  EXPECT_EQ(list[2]->portrait64(), nullptr);
  EXPECT_TRUE(list[2]->isVideoMeeting());
  EXPECT_EQ(list[2]->endTimeText(), "");
}

TEST_F(AgendaListTest, FailedPageGoesIdleKeepsTheListsAndCallsNothing) {
  auto log = Capture("agenda_list_fail.txt");
  RunQuery({Meeting("1", "2026-03-03T09:00:00+08:00", "2026-03-03T10:00:00+08:00")}, {});
  ASSERT_EQ(ListCalls().size(), 1u);
  model->queryMeetingAgendaList();
  Drain();
  // The failure arrives after a new query has started, when the lists still hold the result of the
  // earlier one.
  FeedMeetingsPage(*MeetingsPage({}), 20001);
  Drain();
  log->Stop();
  EXPECT_NE(log->Text().find("restGetMeetingsListResponse:fail = 20001"), std::string::npos);
  EXPECT_EQ(model->restGetState(), 0);
  // Starting a refresh must not clear the lists; otherwise a failed first page would leave the
  // user with an empty list and no report of it.
  EXPECT_EQ(Ids(model->meetingAgendaListArray()), (std::vector<std::string>{"H", "m1"}));
  EXPECT_EQ(ListCalls().size(), 1u);
  EXPECT_EQ(log->Errors(), "");
}

TEST_F(AgendaListTest, PageCountIsClippedToItsFourEntries) {
  StartQueryWithDeadline();
  // The page claims 5 meetings but its array holds 4, so trusting the count would read past the
  // array. The count is checked before any 4171, since meetings are listed as each page arrives.
  auto page = MeetingsPage({Meeting("1", "2026-03-03T09:00:00+08:00", "2026-03-03T09:10:00+08:00"),
                            Meeting("2", "2026-03-03T09:20:00+08:00", "2026-03-03T09:30:00+08:00"),
                            Meeting("3", "2026-03-03T09:40:00+08:00", "2026-03-03T09:50:00+08:00"),
                            Meeting("4", "2026-03-03T10:00:00+08:00", "2026-03-03T10:10:00+08:00")},
                           5);
  FeedMeetingsPage(*page);
  Drain();
  EXPECT_EQ(model->participantCount(), 4u);
  // A page without its record lists nothing.
  Feed(4170, RestError());
  Drain();
  EXPECT_EQ(model->participantCount(), 4u);
}

// ---- day groups

TEST_F(AgendaListTest, DayGroupsAndHeaderRows) {
  struct Row {
    const char* what;
    std::vector<std::string> starts;
    std::vector<std::string> flat;
    std::vector<size_t> groupSizes;
  };
  // Groups are runs of neighbours with the same day, in the order received. Days A, B, A therefore
  // make three groups, not two, because nothing is sorted or merged. Start texts too short to hold
  // a date are still compared, so two "2026" share a group and "2026-03-04" opens another.
  const Row rows[] = {
      {"three of one day", {"2026-03-04T09:00:00+08:00", "2026-03-04T11:00:00+08:00", "2026-03-04T15:00:00+08:00"},
       {"H", "m0", "m1", "m2"}, {3}},
      {"days A, B, A", {"2026-03-04T09:00:00+08:00", "2026-03-05T09:00:00+08:00", "2026-03-04T15:00:00+08:00"},
       {"H", "m0", "H", "m1", "H", "m2"}, {1, 1, 1}},
      {"A, A, B", {"2026-03-04T09:00:00+08:00", "2026-03-04T10:00:00+08:00", "2026-03-05T09:00:00+08:00"},
       {"H", "m0", "m1", "H", "m2"}, {2, 1}},
      {"short start texts", {"2026", "2026", "2026-03-04"}, {"H", "m0", "m1", "H", "m2"}, {2, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<MeetingsEntry> booked;
    for (size_t i = 0; i < row.starts.size(); ++i) booked.push_back(Meeting(std::to_string(i), row.starts[i], "", 1));
    // Each row queries the same model again, so these expectations also need a new query to
    // replace the meetings of the previous row.
    RunQuery({}, booked);
    const auto flat = model->meetingAgendaListArray();
    EXPECT_EQ(Ids(flat), row.flat);
    const auto groups = model->participantMeetingArray();
    ASSERT_EQ(groups.size(), row.groupSizes.size());
    for (size_t g = 0; g < groups.size(); ++g) EXPECT_EQ(groups[g].size(), row.groupSizes[g]);
    // Each header carries its group's first start and nothing else.
    size_t g = 0;
    for (size_t i = 0; i < flat.size(); ++i) {
      if (!flat[i]->isMeetingTimeGroupHeader()) continue;
      EXPECT_EQ(flat[i]->startTimeText(), groups[g][0]->startTimeText());
      EXPECT_FALSE(flat[i]->meetingID().has_value());
      EXPECT_FALSE(flat[i]->subject().has_value());
      // Moves on once per header, so the nth header is compared with the first meeting of the nth
      // group.
      ++g;
    }
  }
}

TEST_F(AgendaListTest, SnapshotsDoNotChangeWithTheModel) {
  RunQuery({Meeting("1", "2026-03-03T09:00:00+08:00", "2026-03-03T10:00:00+08:00")}, {});
  const auto flat = model->meetingAgendaListArray();
  const auto groups = model->participantMeetingArray();
  // Emptying the model must leave the two copies taken above intact: the flat one keeps its header
  // and its meeting, the grouped one its single day.
  model->removeAllAgendaArray();
  EXPECT_EQ(flat.size(), 2u);
  EXPECT_EQ(groups.size(), 1u);
  EXPECT_TRUE(model->meetingAgendaListArray().empty());
  EXPECT_EQ(model->participantCount(), 0u);
}

// ---- clashes

TEST_F(AgendaListTest, ClashTable) {
  struct Meet {
    const char* start;
    const char* end;
    int32_t state;
  };
  // The conflict flags follow the order of the listed meetings, and clashed is the size of the
  // separate clash list.
  struct Row {
    const char* what;
    std::vector<Meet> meetings;
    std::vector<bool> conflict;
    size_t clashed;
  };
  // Two meetings clash when one starts at or after the other's start and strictly before its end.
  // 10:30 lies within 10:00 to 11:00, but 11:00 does not, so touching meetings are free. 02:30Z is
  // 10:30+08:00 and clashes. An empty or unreadable end counts as 0, and no start lies before
  // that. In the row of three, the first and last do not overlap, yet both are flagged through the
  // middle one.
  const Row rows[] = {
      {"10-11 and 10:30-12 clash",
       {{"2026-03-04T10:00:00+08:00", "2026-03-04T11:00:00+08:00", 1},
        {"2026-03-04T10:30:00+08:00", "2026-03-04T12:00:00+08:00", 1}},
       {true, true}, 2},
      {"touching ones do not",
       {{"2026-03-04T10:00:00+08:00", "2026-03-04T11:00:00+08:00", 1},
        {"2026-03-04T11:00:00+08:00", "2026-03-04T12:00:00+08:00", 1}},
       {false, false}, 0},
      {"equal starts clash",
       {{"2026-03-04T10:00:00+08:00", "2026-03-04T11:00:00+08:00", 1},
        {"2026-03-04T10:00:00+08:00", "2026-03-04T10:15:00+08:00", 1}},
       {true, true}, 2},
      {"a later one starting earlier clashes too",
       {{"2026-03-04T10:30:00+08:00", "2026-03-04T12:00:00+08:00", 1},
        {"2026-03-04T10:00:00+08:00", "2026-03-04T11:00:00+08:00", 1}},
       {true, true}, 2},
      {"offsets compared as instants",
       {{"2026-03-04T10:00:00+08:00", "2026-03-04T11:00:00+08:00", 1},
        {"2026-03-04T02:30:00Z", "2026-03-04T04:00:00Z", 1}},
       {true, true}, 2},
      {"one of three clashes with both others",
       {{"2026-03-04T09:00:00+08:00", "2026-03-04T10:00:00+08:00", 1},
        {"2026-03-04T09:30:00+08:00", "2026-03-04T11:00:00+08:00", 1},
        {"2026-03-04T10:30:00+08:00", "2026-03-04T12:00:00+08:00", 1}},
       {true, true, true}, 3},
      {"status 4 is listed but takes no part",
       {{"2026-03-04T10:00:00+08:00", "2026-03-04T11:00:00+08:00", 1},
        {"2026-03-04T10:30:00+08:00", "2026-03-04T12:00:00+08:00", 4}},
       {false, false}, 0},
      {"a manual end never overlaps as the earlier one",
       {{"2026-03-04T10:00:00+08:00", "", 1}, {"2026-03-04T10:30:00+08:00", "2026-03-04T12:00:00+08:00", 1}},
       {false, false}, 0},
      {"unreadable texts count as 0",
       {{"soon", "later", 1}, {"2026-03-04T10:30:00+08:00", "2026-03-04T12:00:00+08:00", 1}}, {false, false}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<MeetingsEntry> booked;
    for (size_t i = 0; i < row.meetings.size(); ++i) {
      booked.push_back(Meeting(std::to_string(i), row.meetings[i].start, row.meetings[i].end, row.meetings[i].state));
    }
    RunQuery({}, booked);
    const auto groups = model->participantMeetingArray();
    std::vector<bool> got;
    for (const auto& g : groups) {
      // Flattening the groups keeps the order of the list, so the flags line up even where an
      // unreadable start puts a meeting in a day group of its own.
      for (const auto& m : g) got.push_back(m->isMeetingTimeConflict());
    }
    EXPECT_EQ(got, row.conflict);
    EXPECT_EQ(model->clashedMeetingArray().size(), row.clashed);
    EXPECT_EQ(got.size(), row.meetings.size());
  }
}

TEST_F(AgendaListTest, ClashSetOfOneIsEmptiedAndItsFlagCleared) {
  auto a = std::make_shared<orb::MeetingAgendaData>();
  a->setMeetingID("same");
  a->setStartTime(std::string("2026-03-04T10:00:00+08:00"));
  a->setEndTime(std::string("2026-03-04T11:00:00+08:00"));
  a->setStatus(1);
  // The same record listed twice clashes only with itself.
  model->addConfirmedAgenda(a);
  model->addConfirmedAgenda(a);
  // Compared with itself, the record overlaps, since its start lies before its own end, but it
  // enters the clash list once. A clash needs two meetings, so the list of one is dropped and the
  // flag it had set is taken back.
  model->createClashedMeetingArray();
  EXPECT_TRUE(model->clashedMeetingArray().empty());
  EXPECT_FALSE(a->isMeetingTimeConflict());
  // One meeting alone: the pairwise step is skipped.
  model->removeAllAgendaArray();
  model->addConfirmedAgenda(a);
  model->createClashedMeetingArray();
  EXPECT_TRUE(model->clashedMeetingArray().empty());
}

// ---- running now

TEST_F(AgendaListTest, RunningNowTable) {
  LoginPlatform(kServerTime);
  const std::string before = QueryTimeText(kServerTime - 60);
  const std::string after = QueryTimeText(kServerTime + 60);
  const std::string at = QueryTimeText(kServerTime);
  struct Row {
    std::string start, end;
    bool running;
  };
  // Both ends are inclusive, so a meeting that starts and ends right now is running. An empty end
  // means no limit, unlike in the clash check, where it counts as 0. An unreadable text does count
  // as 0: as a start it lies in the past and passes, as an end it is long over and fails.
  const Row rows[] = {
      {before, "", true},     {before, after, true}, {at, at, true},      {after, "", false},
      {before, before, false}, {"garbage", "", true}, {before, "junk", false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(model->judgeRealInMeetingStatusWithStartTime(r.start, r.end), r.running) << r.start << " / " << r.end;
  }
  // No local fallback: server time 0 is before every start.
  LoginPlatform(0);
  EXPECT_FALSE(model->judgeRealInMeetingStatusWithStartTime(before, ""));
}

// ---- logout

TEST_F(AgendaListTest, LogoutClearsEverythingAndTheNextRefreshFetchesTheDeadline) {
  RunQuery({Meeting("1", "2026-03-03T09:00:00+08:00", "2026-03-03T10:00:00+08:00")}, {});
  model->setPhoneNumber("5551234");
  ASSERT_EQ(ListCalls().size(), 1u);
  PostLogout();
  Drain();
  ASSERT_EQ(ListCalls().size(), 2u);
  // Logout reports through the same list block as a finished query: ok, empty and all counts zero,
  // so the listener drops its rows without a special case.
  EXPECT_EQ(ListCalls()[1], (AgendaListCall{true, true, 0, 0, 0}));
  EXPECT_TRUE(model->meetingAgendaListArray().empty());
  EXPECT_TRUE(model->participantMeetingArray().empty());
  EXPECT_EQ(model->deadLineTime(), "");
  EXPECT_EQ(model->phoneNumber(), "");
  EXPECT_EQ(model->restGetState(), 0);
  ClearPosted();
  model->queryMeetingAgendaList();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetMeetingDeadLine_Req));
  ExpectNothingPosted();
}

TEST_F(AgendaListTest, LogoutDuringAQueryUnblocksTheNextRefresh) {
  StartQueryWithDeadline();
  EXPECT_EQ(model->restGetState(), 1);
  // The clock is not advanced, so it is the logout that returns the state to 0, not the 30-second
  // guard.
  PostLogout();
  Drain();
  EXPECT_EQ(model->restGetState(), 0);
}

// ---- the stall guard

TEST_F(AgendaListTest, QueryWithoutItsEndGoesIdleAfterThirtySecondsWithAWarning) {
  auto log = Capture("agenda_list_stall.txt");
  StartQueryWithDeadline();
  FeedMeetingsPage(*MeetingsPage({Meeting("1", "2026-03-03T09:00:00+08:00", "2026-03-03T10:00:00+08:00")}));
  Drain();
  EXPECT_EQ(model->restGetState(), 2);
  Advance(20'000);
  // A page re-arms the guard.
  FeedMeetingsPage(*MeetingsPage({Meeting("2", "2026-03-03T11:00:00+08:00", "2026-03-03T12:00:00+08:00")}));
  Drain();
  // The page at 20 s moved the guard to 50 s, and this stops at 49.999 s. With the guard still set
  // from the first page it would have fired at 30 s.
  Advance(29'999);
  EXPECT_EQ(model->restGetState(), 2);
  model->queryMeetingAgendaList();
  Drain();
  ExpectNothingPosted();
  // Reaches exactly 50 s. The refused refresh just before must not re-arm the guard, or repeated
  // refreshes could keep a stalled query blocked.
  Advance(1);
  EXPECT_EQ(model->restGetState(), 0);
  log->Stop();
  EXPECT_NE(log->Text().find("no page for 30 s, restGetState = 2 -> 0"), std::string::npos);
  EXPECT_EQ(log->Errors(), "");
  // The refresh goes through again.
  model->queryMeetingAgendaList();
  Drain();
  EXPECT_TRUE(ExpectServerTimeRequest());
  EXPECT_TRUE(ExpectListRequest(int64_t(kServerTime) - 2592000, int64_t(kServerTime) + 86400, 2));
}

TEST_F(AgendaListTest, FinishedQueryLeavesNoGuardBehind) {
  RunQuery({}, {});
  EXPECT_EQ(model->restGetState(), 0);
  // A refresh started later is not cut short by the earlier query's guard.
  Advance(15'000);
  model->queryMeetingAgendaList();
  Drain();
  // 35 s after the first query ended, a leftover guard would already have fired at about 30 s and
  // set the state to 0. The new query's own guard is due at 45 s, which the next step reaches.
  Advance(20'000);
  EXPECT_EQ(model->restGetState(), 1);
  Advance(10'000);
  EXPECT_EQ(model->restGetState(), 0);
}

TEST_F(AgendaListTest, SecondPhaseRequestRearmsTheGuard) {
  StartQueryWithDeadline();
  Advance(29'000);
  FeedMeetingsPage(*MeetingsPage({}, 0));
  FeedEmpty(4171);
  Drain();
  EXPECT_EQ(model->restGetState(), 3);
  // The clock now stands at 58 s. The guard set at the start was due at 30 s; the events at 29 s
  // moved it to 59 s.
  Advance(29'000);
  EXPECT_EQ(model->restGetState(), 3);
  FeedEmpty(4171);
  Drain();
  EXPECT_EQ(model->restGetState(), 0);
  ASSERT_EQ(ListCalls().size(), 1u);
  EXPECT_EQ(ListCalls()[0], (AgendaListCall{true, true, 0, 0, 0}));
}

TEST_F(AgendaListTest, ObservesItsEventsInTableOrder) {
  // The vectors are compared whole, so a reordered, missing or repeated event fails the test.
  EXPECT_EQ(orb::MeetingAgendaModel::observedEvents(),
            (std::vector<uint32_t>{4054, 4073, 4076, 4079, 4082, 4039, 4068, 4103, 4057, 4062, 4170, 4171, 4159}));
  EXPECT_EQ(orb::MeetingAgendaModel::agendaQueue()->label(), "com.quorvan.meetingAgenda");
  // A serial queue runs its blocks one at a time in the order queued. The threading test below
  // relies on this for its marker block.
  EXPECT_TRUE(orb::MeetingAgendaModel::agendaQueue()->isSerial());
}

}  // namespace orbagendatest

namespace orbagendatest {

// The clash list against a plain pairwise walk over the list (each pair's
// times compared), for random meetings with many ties and touching ends.
TEST_F(AgendaListTest, ClashDetectionMatchesThePairwiseWalk) {
  uint32_t seed = 12345;
  // A fixed seed makes every run use the same meetings. The unsigned product wraps by definition,
  // and the shift discards the low bits, which repeat quickly in this kind of generator. Results
  // are 0 to 999.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % 1000;
  };
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    model->removeAllAgendaArray();
    // Gives 2 to 41 meetings for 24 possible quarter-hour starts, so equal starts and touching
    // ends are frequent.
    const size_t n = 2 + next() % 40;
    std::vector<orb::MeetingAgendaDataPtr> list;
    std::vector<double> s(n), e(n);
    for (size_t i = 0; i < n; ++i) {
      const double start = kServerTime + double(next() % 24) * 900;
      // A length of 0 is wanted: such a meeting contains no instant, so two of them at the same
      // start do not clash, but one still clashes with a longer meeting that covers its start.
      const double length = double(next() % 5) * 900;  // 0 to an hour, in quarters
      auto a = std::make_shared<orb::MeetingAgendaData>();
      a->setMeetingID("m" + std::to_string(i));
      a->setStartTime(QueryTimeText(int64_t(start)));
      a->setEndTime(QueryTimeText(int64_t(start + length)));
      a->setStatus(1);
      model->addConfirmedAgenda(a);
      // The model was given this same record, so the flags it sets can be read back through the
      // list at the end of the round.
      list.push_back(a);
      s[i] = start;
      e[i] = start + length;
    }
    model->createClashedMeetingArray();
    std::vector<std::string> want;
    std::vector<bool> flags(n, false);
    for (size_t i = 0; i + 1 < n; ++i) {
      for (size_t j = i + 1; j < n; ++j) {
        if (!((s[i] <= s[j] && s[j] < e[i]) || (s[j] <= s[i] && s[i] < e[j]))) continue;
        for (size_t k : {i, j}) {
          // A meeting is added when its first clash is found, so the expected order is that of
          // discovery. If 0 overlaps 2 and 1 overlaps 2, the list is m0, m2, m1, and the model
          // must produce the same order.
          if (!flags[k]) want.push_back("m" + std::to_string(k));
          flags[k] = true;
        }
      }
    }
    if (want.size() == 1) want.clear();
    std::vector<std::string> got;
    for (const auto& a : model->clashedMeetingArray()) got.push_back(a->meetingIDText());
    EXPECT_EQ(got, want);
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(list[i]->isMeetingTimeConflict(), flags[i] && !want.empty()) << i;
  }
}

}  // namespace orbagendatest

namespace orbagendatest {

// The pages on the real agenda queue while other threads log out, refresh
// and read the snapshots (run under ThreadSanitizer as well).
TEST_F(AgendaListTest, PagesLogoutAndSnapshotsOnSeveralThreads) {
  LoginPlatform(kServerTime);
  Drain();
  ClearPosted();
  auto page = MeetingsPage({Meeting("1", "2026-03-04T10:00:00+08:00", "2026-03-04T11:00:00+08:00", 1),
                            Meeting("2", "2026-03-04T10:30:00+08:00", "2026-03-04T12:00:00+08:00", 1),
                            Meeting("3", "2026-03-05T10:30:00+08:00", "2026-03-05T12:00:00+08:00", 1),
                            Meeting("4", "2026-03-05T11:30:00+08:00", "2026-03-05T12:00:00+08:00", 1)});
  // Boxes each record under its type name, as the adapter does, so the handlers can be called
  // directly without going through the bus.
  auto info = std::make_shared<mtc::platform::UserInfo>();
  const TRestErrorInfo_Api ok = RestError();
  info->set("TRestErrorInfo_Api", mtc::platform::Box::copy(&ok, sizeof ok, "?"));
  info->set("TMTMeetingsList_Api", mtc::platform::Box::copy(page.get(), sizeof *page, "?"));
  const mtc::platform::Notification note{"4170", info};
  const mtc::platform::Notification finish{"4171", nullptr};

  // From here the queues run on real threads instead of waiting for a drain, so the handlers, the
  // logouts and the reader can truly overlap.
  mtc::platform::DispatchQueue::setManual(false);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop.load()) {
      for (const auto& a : model->meetingAgendaListArray()) (void)a->startTimeText();
      for (const auto& g : model->participantMeetingArray()) (void)g.size();
      (void)model->clashedMeetingArray().size();
    }
  });
  std::thread logout([&] {
    for (int i = 0; i < 50; ++i) PostLogout();
  });
  for (int round = 0; round < 50; ++round) {
    // The state is set afresh each round, because the previous finish or a logout may have
    // returned it to 0. Even rounds take the path of the first phase, odd ones that of the booked
    // phase.
    model->setRestGetState(round % 2 == 0 ? orb::MeetingAgendaModel::kRestRequested
                                          : orb::MeetingAgendaModel::kRestBooked);
    model->restGetMeetingsListResponse(note);
    model->restGetMeetingsListFinish(finish);
  }
  // Joined before the marker is queued, so that no logout is posted behind it.
  logout.join();
  // The agenda queue idle: a marker block behind every task.
  auto idle = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
  auto done = std::make_shared<bool>(false);
  // The block holds shared ownership of the lock and the flag, so it stays valid even if the wait
  // below times out and the test ends first.
  orb::MeetingAgendaModel::agendaQueue()->async([idle, done] {
    std::lock_guard<std::mutex> g(idle->first);
    *done = true;
    idle->second.notify_all();
  });
  {
    std::unique_lock<std::mutex> g(idle->first);
    // Checking the flag covers a marker that ran before the wait began, whose notification would
    // otherwise be missed.
    EXPECT_TRUE(idle->second.wait_for(g, std::chrono::seconds(30), [&] { return *done; }));
  }
  // The reader loops until this is set, so it has to come before the join.
  stop.store(true);
  reader.join();
  mtc::platform::DispatchQueue::setManual(true);
  // Whatever the order, the lists agree with each other.
  const auto flat = model->meetingAgendaListArray();
  size_t meetings = 0;
  for (const auto& g : model->participantMeetingArray()) meetings += g.size();
  size_t rows = 0;
  for (const auto& a : flat) rows += a->isMeetingTimeGroupHeader() ? 0 : 1;
  // Which meetings remain depends on how the threads interleaved, so no fixed count is expected.
  // The rows without headers must still equal the sum of the group sizes, which fails if one list
  // was updated without the other.
  EXPECT_EQ(rows, meetings);
  EXPECT_FALSE(ListCalls().empty());
  ClearPosted();
}

}  // namespace orbagendatest
