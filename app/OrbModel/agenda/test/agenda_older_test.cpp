// The older scheduled-meeting list: its request window, the rooms, the
// short meetings sorted into listed and declined ones, the unanswered
// groups with their recurring series, and the end of list with its
// reminder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agenda_fixture.h"
#include "mtmsg/msgnames.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"

namespace orbagendatest {

// RunOlder plays a complete list answer into the model, and Listed and Declined then flatten the
// model's groups to subject texts, so a test compares only which meetings were kept. The tests of
// the unanswered groups hand Agenda records straight to addNoFeedbackAgenda instead. Checks on
// state or posted requests come after Drain, which lets the queued work run first.
class AgendaOlderTest : public MeetingAgendaModelTest {
 protected:
  // Style 1 is the bare date, so callers can append a clock time such as "T10:00:00+08:00" to make
  // a full start.
  static std::string Day(double seconds) { return orb::TimeUtil::timeStringWithStamp(seconds, 1); }
  bool ExpectOlderRequest(const std::string& startDay, const std::string& endDay,
                          mtbustest::Where loc = mtbustest::Where::Here()) {
    // The body is in protobuf text form, so the dates need their own quotes; the fixed fields are
    // spelled out even where they are zero.
    const std::string body = "startday: \"" + startDay + "\" endday: \"" + endDay +
                             "\" isconfirm: false start: 0 count: 0 order: 0";
    return ExpectPosted(ev::Ev_MT_BLL_RestGetMeetingList_Req, {{"mt.TMTMeetingList", body}}, 1, loc);
  }
  static ShortEntry Short(int32_t id, const std::string& start, const std::string& end, int32_t status,
                          int32_t feedback, int32_t regularId = 0) {
    ShortEntry e;
    e.id = id;
    e.subject = "meeting " + std::to_string(id);
    e.start = start;
    e.end = end;
    e.status = status;
    e.feedback = feedback;
    e.regularId = regularId;
    // A foreign organizer by default; the tests of own meetings overwrite it with the signed-in
    // niid.
    e.organizer = "someone";
    return e;
  }
  // The older list whole: rooms (state 1 -> 4, lists cleared), meetings, end.
  void RunOlder(const std::vector<ShortEntry>& meetings) {
    // kServerTime becomes the model's "now"; which meetings count as today's or as running is
    // judged against it, not against the machine's clock.
    LoginPlatform(kServerTime);
    model->queryAgendaList();
    Drain();
    ClearPosted();
    // An empty room page is enough to clear the lists, so a table test can call RunOlder row after
    // row on one model without adding up earlier rows.
    Feed(4073, *ShortRooms({}));
    Feed(4079, *ShortMeetings(meetings));
    // The end event brings the state back to 0. Without it the query of the next RunOlder would be
    // refused as still running.
    FeedEmpty(4082);
    Drain();
  }
  // A regularId of 0 means no series: several such meetings stand side by side, while equal
  // non-zero ids compete for one place.
  static orb::MeetingAgendaDataPtr Agenda(const std::string& id, const std::string& start, int32_t regularId,
                                          uint32_t status = 1) {
    auto a = std::make_shared<orb::MeetingAgendaData>();
    a->setMeetingID(id);
    a->setStartTime(start);
    a->setRegularId(regularId);
    a->setStatus(status);
    return a;
  }
  // The result counts meetings, not groups: two meetings in one group give two texts, and an empty
  // group gives none.
  std::vector<std::string> Listed() {
    std::vector<std::string> out;
    for (const auto& g : model->participantMeetingArray()) {
      for (const auto& m : g) out.push_back(m->subjectText());
    }
    return out;
  }
  std::vector<std::string> Declined() {
    std::vector<std::string> out;
    for (const auto& g : model->rejectMeetingArray()) {
      for (const auto& m : g) out.push_back(m->subjectText());
    }
    return out;
  }
};

// ---- the request

TEST_F(AgendaOlderTest, RequestWindowTable) {
  struct Row {
    const char* what;
    uint32_t serverTime;
    std::string deadLine;
    std::string startDay, endDay;
  };
  // The day the model falls back to when the server time is 0, read back through style 1 so that
  // it starts at that day's beginning.
  const double compiled = double(orb::TimeUtil::timeStampWithString(orb::TimeUtil::getCurrentDate(), 1));
  // The window runs from 30 days back (2592000 = 30 * 86400) to 8 days ahead (691200 = 8 * 86400).
  // A deadline replaces only the end, and one day is added to it: 2026-04-30 is sent as
  // 2026-05-01.
  const Row rows[] = {
      {"no deadline", kServerTime, "", Day(kServerTime - 2592000.0), Day(kServerTime + 691200.0)},
      {"a deadline", kServerTime, "2026-04-30", Day(kServerTime - 2592000.0),
       Day(orb::TimeUtil::timeStampWithString("2026-04-30", 1) + 86400.0)},
      {"server time 0", 0, "", Day(compiled - 2592000.0), Day(compiled + 691200.0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LoginPlatform(row.serverTime);
    // Set for each row because one model serves them all; otherwise the last row would inherit the
    // deadline of the second.
    model->setDeadLineTime(row.deadLine);
    model->queryAgendaList();
    Drain();
    EXPECT_EQ(model->restGetState(), 1);
    EXPECT_TRUE(ExpectServerTimeRequest());
    EXPECT_TRUE(ExpectOlderRequest(row.startDay, row.endDay));
    ExpectNothingPosted();
    // Refused silently while it runs.
    model->queryAgendaList();
    Drain();
    ExpectNothingPosted();
    // Ends the query without an answer. If the state stayed 1, the next row's query would be
    // refused and post nothing.
    model->changeQueryMeetingAgendaState();
  }
}

// ---- rooms

TEST_F(AgendaOlderTest, FirstRoomStepClearsTheListsAndStoresTheRoomsById) {
  // Leaves one listed meeting behind, so that the empty list further down proves a clearing and
  // not just a fresh model.
  RunOlder({Short(1, Day(kServerTime) + "T10:00:00+08:00", "", 1, 2)});
  ASSERT_EQ(Listed().size(), 1u);
  model->queryAgendaList();
  Drain();
  std::vector<ShortRoomEntry> rooms;
  // Ids 100 to 150, one more than a page holds: 100 to 149 are stored and 150 is dropped.
  for (int32_t i = 0; i < 51; ++i) rooms.push_back({100 + i, "room " + std::to_string(i), "north"});
  Feed(4073, *ShortRooms(rooms, 51));
  Drain();
  EXPECT_EQ(model->restGetState(), 4);
  EXPECT_TRUE(Listed().empty());
  auto map = model->meetingRoomDictionary();
  EXPECT_EQ(map.size(), 50u);
  // Must stop the test here, since operator[] on an absent key would insert a null entry that the
  // next lines dereference.
  ASSERT_TRUE(map.count("100"));
  EXPECT_EQ(map["100"]->nameText(), "room 0");
  EXPECT_EQ(map["100"]->regionNameText(), "north");
  EXPECT_EQ(map["100"]->roomId(), 100);
  EXPECT_FALSE(map.count("150"));
  // A later room of the same id replaces it; the state stays 4 and nothing is cleared.
  Feed(4073, *ShortRooms({{100, "renamed", "south"}}));
  Drain();
  // Fetched again because map is a copy taken before the rename.
  map = model->meetingRoomDictionary();
  EXPECT_EQ(map.size(), 50u);
  EXPECT_EQ(map["100"]->nameText(), "renamed");
  FeedEmpty(4076);
  FeedEmpty(4082);
  Drain();
  EXPECT_EQ(model->restGetState(), 0);
}

// ---- meetings

TEST_F(AgendaOlderTest, MeetingSortingTable) {
  // Own meetings are recognised by comparing the organizer with this id, so it has to be set
  // before the rows are fed.
  SetLoginUser("me-niid");
  const std::string today = Day(kServerTime);
  const std::string yesterday = QueryTimeText(kServerTime - 86400);
  const std::string later = QueryTimeText(kServerTime + 3600);
  const std::string inTwoDays = QueryTimeText(kServerTime + 2 * 86400);
  struct Row {
    const char* what;
    ShortEntry entry;
    bool listed;
    bool declined;
  };
  ShortEntry own = Short(9, inTwoDays, "", 1, 0);
  own.organizer = "me-niid";
  // Carries answer 1, which would be a refusal from an invited person; for the organizer it is
  // overridden and the meeting is still listed.
  ShortEntry ownToday = Short(10, today + "T23:00:00+08:00", "", 1, 1);
  ownToday.organizer = "me-niid";
  // The answer is 0 for none, 1 for declined, 2 for accepted. A meeting is listed if it starts
  // today or is running: a start yesterday with an end one hour ahead is listed, the same start
  // with an end yesterday is not. A declined one is kept only while it has not begun or ended.
  // Rows with both flags false appear in neither list.
  const Row rows[] = {
      {"accepted today", Short(1, today + "T10:00:00+08:00", "", 1, 2), true, false},
      {"unanswered today", Short(2, today + "T10:00:00+08:00", "", 1, 0), true, false},
      {"accepted another day", Short(3, inTwoDays, "", 1, 2), false, false},
      {"accepted, started yesterday, running", Short(4, yesterday, later, 2, 2), true, false},
      {"accepted, started yesterday, ended", Short(5, yesterday, yesterday, 2, 2), false, false},
      {"accepted, ended state", Short(6, today + "T10:00:00+08:00", "", 3, 2), false, false},
      {"id -1 skipped", Short(-1, today + "T10:00:00+08:00", "", 1, 2), false, false},
      {"status 5 skipped", Short(7, today + "T10:00:00+08:00", "", 5, 2), false, false},
      {"status 6 skipped", Short(8, today + "T10:00:00+08:00", "", 6, 2), false, false},
      {"status 7 skipped", Short(11, today + "T10:00:00+08:00", "", 7, 1), false, false},
      {"a start under 11 characters is never today", Short(12, today, "", 1, 2), false, false},
      {"declined, not started", Short(13, inTwoDays, "", 1, 1), false, true},
      {"declined, running", Short(14, yesterday, later, 2, 1), false, false},
      {"declined, ended state", Short(15, inTwoDays, "", 3, 1), false, false},
      {"answer 4 not listed", Short(16, today + "T10:00:00+08:00", "", 1, 4), false, false},
      {"own, another day", own, false, false},
      {"own today, stored as 3", ownToday, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RunOlder({row.entry});
    EXPECT_EQ(Listed().size(), row.listed ? 1u : 0u);
    EXPECT_EQ(Declined().size(), row.declined ? 1u : 0u);
    EXPECT_EQ(model->rejectCount(), row.declined ? 1u : 0u);
  }
  // Run once more by itself, so the check below does not depend on which row came last.
  RunOlder({ownToday});
  ASSERT_EQ(model->participantMeetingArray().size(), 1u);
  EXPECT_EQ(model->participantMeetingArray()[0][0]->participatResponseType(), 3);
}

TEST_F(AgendaOlderTest, TranslationFillsEveryFieldAndClipsTheRooms) {
  auto list = ShortMeetings({Short(42, "2026-03-03T10:00:00+08:00", "2026-03-03T11:00:00+08:00", 2, 2, 7)});
  TMTShortMeeting_Api& m = list->atItems[0];
  // The count claims 1001 ids but only 1000 are filled. The translation must limit its loop to the
  // array: the last id is 5000 + 999 = 5999.
  m.tRoomIds.iCount = 1001;  // more than the array holds
  for (int32_t i = 0; i < 1000; ++i) m.tRoomIds.aiItems[i] = 5000 + i;
  // A value other than 0 and 1, to show that the number is turned into a plain true.
  m.iIsvideomeeting = 3;
  orb::MeetingAgendaData data;
  model->translateTMTShortMeeting(m, data);
  EXPECT_EQ(data.agendaId(), 42);
  EXPECT_EQ(data.subjectText(), "meeting 42");
  EXPECT_EQ(data.startTimeText(), "2026-03-03T10:00:00+08:00");
  EXPECT_EQ(data.endTimeText(), "2026-03-03T11:00:00+08:00");
  EXPECT_EQ(data.organizerNiidText(), "someone");
  EXPECT_EQ(data.status(), 2u);
  EXPECT_TRUE(data.isVideoMeeting());
  EXPECT_EQ(data.participatResponseType(), 2);
  EXPECT_EQ(data.regularId(), 7);
  ASSERT_NE(data.roomIds(), nullptr);
  EXPECT_EQ(data.roomIds()->size(), 1000u);
  EXPECT_EQ(data.roomIds()->front(), "5000");
  EXPECT_EQ(data.roomIds()->back(), "5999");
  // No rooms: no list.
  m.tRoomIds.iCount = 0;
  // A new record, so the list of the first translation cannot linger. Readers have to expect a
  // null list here, not an empty one.
  orb::MeetingAgendaData none;
  model->translateTMTShortMeeting(m, none);
  EXPECT_EQ(none.roomIds(), nullptr);
}

TEST_F(AgendaOlderTest, OrganizerPortraitFromTheLocalStore) {
  orb::MeetingAgendaModel::Deps deps;
  deps.contactByNiid = [](const std::string& niid) {
    std::optional<orb::ContactData> c;
    if (niid == "someone") {
      c.emplace();
      c->niid = niid;
      c->portrait64 = orb::Bytes{1, 2};
    }
    return c;
  };
  // Replaces the fixture's model, so it has to come before RunOlder feeds anything.
  MakeModel(std::move(deps));
  // One hour after the other meeting: both share a group, and the organizer known to the store
  // comes first.
  ShortEntry stranger = Short(2, Day(kServerTime) + "T11:00:00+08:00", "", 1, 2);
  stranger.organizer = "stranger";
  RunOlder({Short(1, Day(kServerTime) + "T10:00:00+08:00", "", 1, 2), stranger});
  const auto groups = model->participantMeetingArray();
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].size(), 2u);
  ASSERT_NE(groups[0][0]->portrait64(), nullptr);
  EXPECT_EQ(*groups[0][0]->portrait64(), (orb::Bytes{1, 2}));
  EXPECT_EQ(groups[0][1]->portrait64(), nullptr);
}

TEST_F(AgendaOlderTest, MeetingCountIsClippedToFifty) {
  std::vector<ShortEntry> many;
  for (int32_t i = 0; i < 50; ++i) many.push_back(Short(i + 1, Day(kServerTime) + "T10:00:00+08:00", "", 1, 2));
  LoginPlatform(kServerTime);
  // Announces 51 entries while 50 are filled. No query is running, yet the meetings are taken in
  // all the same.
  Feed(4079, *ShortMeetings(many, 51));
  Drain();
  EXPECT_EQ(model->participantCount(), 50u);
}

// ---- unanswered groups (no handler feeds them: direct calls)

TEST_F(AgendaOlderTest, UnansweredDaysThreeThenOneGiveTwoGroupsDayOneFirst) {
  LoginPlatform(kServerTime);
  // Added out of order on purpose of the check: day 13, then 11 three times at 09:00, 15:00 and
  // 08:00. Groups are ordered by day and the meetings inside a group by start.
  model->addNoFeedbackAgenda(Agenda("d3", "2026-03-13T09:00:00+08:00", 0));
  model->addNoFeedbackAgenda(Agenda("d1", "2026-03-11T09:00:00+08:00", 0));
  model->addNoFeedbackAgenda(Agenda("d1-late", "2026-03-11T15:00:00+08:00", 0));
  model->addNoFeedbackAgenda(Agenda("d1-early", "2026-03-11T08:00:00+08:00", 0));
  const auto groups = model->noFeedbackMeetingArray();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]->startDayText(), "2026-03-11");
  EXPECT_EQ(groups[1]->startDayText(), "2026-03-13");
  std::vector<std::string> ids;
  for (const auto& a : *groups[0]->agendaArray()) ids.push_back(a->meetingIDText());
  EXPECT_EQ(ids, (std::vector<std::string>{"d1-early", "d1", "d1-late"}));
  EXPECT_EQ(model->noFeedbackCount(), 4u);
  EXPECT_EQ(model->notRejectMeetingArray().size(), 4u);
}

TEST_F(AgendaOlderTest, UnansweredFilterTable) {
  LoginPlatform(kServerTime);
  struct Row {
    const char* what;
    std::string start, end;
    uint32_t status;
    bool added;
  };
  // For status 2 the clock decides: a meeting from 60 seconds ago to 60 seconds ahead is running
  // and left out, while one that starts in 600 seconds is still open for an answer.
  const Row rows[] = {
      {"booked", "2026-03-13T09:00:00+08:00", "", 1, true},
      {"ended", "2026-03-13T09:00:00+08:00", "", 3, false},
      {"state 4", "2026-03-13T09:00:00+08:00", "", 4, false},
      {"running", QueryTimeText(kServerTime - 60), QueryTimeText(kServerTime + 60), 2, false},
      {"started state, not begun", QueryTimeText(kServerTime + 600), "", 2, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Empties the groups between rows, so each count is 1 or 0 for that row alone.
    model->removeAllAgendaArray();
    auto a = Agenda("x", r.start, 0, r.status);
    a->setEndTime(r.end);
    model->addNoFeedbackAgenda(a);
    EXPECT_EQ(model->noFeedbackCount(), r.added ? 1u : 0u);
  }
}

TEST_F(AgendaOlderTest, RecurringSeriesKeepsOnlyItsEarliestMeeting) {
  LoginPlatform(kServerTime);
  // Day 2 first: the day-1 meeting removes it; the day-2 group stays empty.
  model->addNoFeedbackAgenda(Agenda("s-day2", "2026-03-12T09:00:00+08:00", 77));
  model->addNoFeedbackAgenda(Agenda("s-day1", "2026-03-11T09:00:00+08:00", 77));
  auto groups = model->noFeedbackMeetingArray();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]->startDayText(), "2026-03-11");
  EXPECT_EQ(groups[0]->agendaArray()->size(), 1u);
  EXPECT_EQ(groups[0]->regularCount(), 1u);
  // The emptied group is kept with its day, so a reader of the groups must cope with a day that
  // has no meetings.
  EXPECT_EQ(groups[1]->startDayText(), "2026-03-12");
  EXPECT_TRUE(groups[1]->agendaArray()->empty());
  EXPECT_EQ(groups[1]->regularCount(), 0u);

  // Day 1 first: the day-2 meeting is not added and not counted.
  model->removeAllAgendaArray();
  model->addNoFeedbackAgenda(Agenda("s-day1", "2026-03-11T09:00:00+08:00", 77));
  model->addNoFeedbackAgenda(Agenda("s-day2", "2026-03-12T09:00:00+08:00", 77));
  groups = model->noFeedbackMeetingArray();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->agendaArray()->size(), 1u);
  EXPECT_EQ(model->noFeedbackCount(), 1u);
  // Another series on day 2 is added.
  model->addNoFeedbackAgenda(Agenda("t-day2", "2026-03-12T09:00:00+08:00", 78));
  EXPECT_EQ(model->noFeedbackMeetingArray().size(), 2u);
}

TEST_F(AgendaOlderTest, SnapshotOfTheUnansweredGroupsIsACopy) {
  LoginPlatform(kServerTime);
  model->addNoFeedbackAgenda(Agenda("a", "2026-03-11T09:00:00+08:00", 0));
  const auto snap = model->noFeedbackMeetingArray();
  model->addNoFeedbackAgenda(Agenda("b", "2026-03-11T10:00:00+08:00", 0));
  // The group's list must be copied too. A snapshot that only shared the group pointers would show
  // 2 here.
  EXPECT_EQ(snap[0]->agendaArray()->size(), 1u);
  EXPECT_EQ(model->noFeedbackMeetingArray()[0]->agendaArray()->size(), 2u);
}

// ---- the end of list and the reminder

TEST_F(AgendaOlderTest, EndOfListReportsAndClashes) {
  const std::string today = Day(kServerTime);
  // The first two overlap from 10:30 to 11:00, so both count as clashed. The third is declined and
  // three days ahead, which puts it among the declined ones.
  RunOlder({Short(1, today + "T10:00:00+08:00", today + "T11:00:00+08:00", 1, 2),
            Short(2, today + "T10:30:00+08:00", today + "T12:00:00+08:00", 1, 0),
            Short(3, QueryTimeText(kServerTime + 3 * 86400), "", 1, 1)});
  EXPECT_EQ(model->restGetState(), 0);
  EXPECT_EQ(model->clashedMeetingArray().size(), 2u);
  ASSERT_EQ(ListCalls().size(), 1u);
  // The 2 and the 1 are the listed and the declined meetings; the unanswered second meeting is
  // counted as listed.
  EXPECT_EQ(ListCalls()[0], (AgendaListCall{true, false, 0, 2, 1}));
  EXPECT_EQ(Reminders(), 0u);
}

TEST_F(AgendaOlderTest, ReminderOnlyWhenTheUnansweredNumberChangedAfterACreatedMeeting) {
  LoginPlatform(kServerTime);
  struct Step {
    const char* what;
    int added;       // unanswered meetings added before the end
    bool created;    // a created-meeting notice arrived
    size_t reminders;
  };
  // The unanswered count after each step is 1, 2, 2 and 4. The reminders column is a running
  // total, so the third step repeats the 1.
  const Step steps[] = {
      {"changed, no notice", 1, false, 0},
      {"changed with a notice", 1, true, 1},
      {"unchanged with a notice", 0, true, 1},
      {"changed again with a notice", 2, true, 2},
  };
  // Runs on across the steps, giving the days 10 to 13: two digits each, and a group of its own
  // for each meeting.
  int day = 10;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    for (int i = 0; i < s.added; ++i) {
      model->addNoFeedbackAgenda(Agenda("n", "2026-03-" + std::to_string(day++) + "T09:00:00+08:00", 0));
    }
    if (s.created) model->setIsReceiveCreateNotify(true);
    FeedEmpty(4082);
    Drain();
    EXPECT_EQ(Reminders(), s.reminders);
    // The end of list uses up the notice whether or not a reminder came of it, so an old notice
    // cannot trigger a later one.
    EXPECT_FALSE(model->isReceiveCreateNotify());
  }
  EXPECT_EQ(model->noFeedbackNumber(), 4u);
  // removeAllData resets the number and keeps the counts.
  model->removeAllData();
  EXPECT_EQ(model->noFeedbackNumber(), 0u);
  EXPECT_EQ(model->noFeedbackCount(), 4u);
}

}  // namespace orbagendatest
