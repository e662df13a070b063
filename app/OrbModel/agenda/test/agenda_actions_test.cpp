// Actions on listed meetings and the pushed notifications: share links,
// deletion, answers with their results, pushed lists and their look-ups,
// and the agenda-history entries (built, and stored by direct call).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agenda_fixture.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "orb/orbmodel.h"
#include "orb/store/agendahistorystore.h"
#include "orb/store/storehub.h"

namespace orbagendatest {

// Checks the model from outside: a test calls one of its methods or feeds an answer by event
// number, drains, and then looks at the requests posted, the record, the history entries or the
// log. ExpectPosted followed by ExpectNothingPosted pins both that a request went out and that no
// other did. LoginPlatform sets the server time and the login that requests such as the share link
// need. Capture collects log text, and the tests stop it before reading.
class AgendaActionsTest : public MeetingAgendaModelTest {
 protected:
  std::unique_ptr<mtlogtest::DebugLogCapture> Capture(const char* name) {
    return std::make_unique<mtlogtest::DebugLogCapture>(::testing::TempDir() + name,
                                                        std::initializer_list<mtlogtest::LogModule>{
                                                            {"MDL_MTAPI_BS", "mtapi"}},
                                                        [this] { bus_.RunUntilIdle(); });
  }
  static std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
};

// ---- share link

TEST_F(AgendaActionsTest, ShareLinkTable) {
  auto log = Capture("agenda_share.txt");
  auto agenda = std::make_shared<orb::MeetingAgendaData>();
  agenda->setMeetingID("m-77");
  // Before the platform login: nothing.
  LoginPlatform(kServerTime, false);
  model->getShareConfLinkStringBySelectAgenda(agenda);
  Drain();
  ExpectNothingPosted();
  // A refused call must not remember the record either, or a later answer would be written into
  // it.
  EXPECT_TRUE(model->getConfLinkAgendaData().expired());

  LoginPlatform(kServerTime);
  model->getShareConfLinkStringBySelectAgenda(agenda);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_GetShareConfLink_Req, {{"mt.TString", "value: \"m-77\""}}));
  // A failed answer leaves the link empty.
  FeedText(4159, 20333, "");
  Drain();
  EXPECT_EQ(agenda->shareConfLinkStringText(), "");
  FeedText(4159, kRestOk, "https://meet.example/j/77");
  Drain();
  EXPECT_EQ(agenda->shareConfLinkStringText(), "https://meet.example/j/77");
  // Filled meanwhile: a later answer leaves it.
  FeedText(4159, kRestOk, "https://meet.example/other");
  Drain();
  EXPECT_EQ(agenda->shareConfLinkStringText(), "https://meet.example/j/77");
  // The record gone: the answer is ignored (the model kept it weakly).
  auto second = std::make_shared<orb::MeetingAgendaData>();
  second->setMeetingID("m-78");
  model->getShareConfLinkStringBySelectAgenda(second);
  Drain();
  ClearPosted();
  std::weak_ptr<orb::MeetingAgendaData> weak = second;
  second.reset();
  // Checks the premise: with the test's own pointer gone nothing holds the record, so the answer
  // for j/78 has no target.
  EXPECT_TRUE(weak.expired());
  FeedText(4159, kRestOk, "https://meet.example/j/78");
  Drain();
  log->Stop();
  EXPECT_NE(log->Text().find("MeetingAgendaModel:getShareConfLinkResponse:fail=20333"), std::string::npos);
  EXPECT_NE(log->Text().find("MeetingAgendaModel:getShareConfLinkResponse:shareConfLink=https://meet.example/j/77"),
            std::string::npos);
  // The link for the vanished record must not even reach the log, so the answer has to be dropped
  // before its success line is written.
  EXPECT_EQ(log->Text().find("j/78"), std::string::npos);
}

TEST_F(AgendaActionsTest, ShareLinkLongerThanItsFieldIsCut) {
  LoginPlatform(kServerTime);
  auto agenda = std::make_shared<orb::MeetingAgendaData>();
  agenda->setMeetingID("m-1");
  model->getShareConfLinkStringBySelectAgenda(agenda);
  Drain();
  FeedText(4159, kRestOk, std::string(400, 'x'));
  Drain();
  // 400 characters go in and 255 come out; the answer still counts as a success and the start of
  // the link is kept.
  EXPECT_EQ(agenda->shareConfLinkStringText(), std::string(255, 'x'));
}

// ---- deletion

TEST_F(AgendaActionsTest, DeleteSendsTheMeetingIdAndNothingWhenEmpty) {
  model->deleteMeetingAgendaWithAgendaId("");
  Drain();
  // An empty id sends nothing at all, rather than a request with an empty value.
  ExpectNothingPosted();
  model->deleteMeetingAgendaWithAgendaId("bk-2");
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestDeleteBookConference_Req, {{"mt.TString", "value: \"bk-2\""}}));
  ExpectNothingPosted();
}

// ---- answers

TEST_F(AgendaActionsTest, AnswerRequestTable) {
  // Seventy characters, six over the 64 that the long-phone rows expect to remain. The lambdas
  // capture their own copy, so the string_view stays valid during the call.
  const std::string long70(70, '7');
  struct Row {
    const char* what;
    std::function<void(orb::MeetingAgendaModel&)> call;
    const char* name;
    std::string body;
  };
  // A body may name just some of a message's fields, as in the long-phone rows. A decline sends
  // accept 0 or false and join type 0 with its reason, and a missing phone goes out as empty text.
  const Row rows[] = {
      {"accept one", [](orb::MeetingAgendaModel& m) { m.attendAgendaWithType(1, 42, std::string_view("12345")); },
       ev::Ev_MT_BLL_RestMeetingFeed_Req,
       "meetingid: 42 accept: 1 jointype: 1 reasonid: 0 participateno: \"12345\""},
      {"decline one", [](orb::MeetingAgendaModel& m) { m.rejectAgendaWithReason(2, 42); },
       ev::Ev_MT_BLL_RestMeetingFeed_Req, "meetingid: 42 accept: 0 jointype: 0 reasonid: 2 participateno: \"\""},
      {"accept one without a phone", [](orb::MeetingAgendaModel& m) { m.attendAgendaWithType(3, 9, std::nullopt); },
       ev::Ev_MT_BLL_RestMeetingFeed_Req, "meetingid: 9 accept: 1 jointype: 3 participateno: \"\""},
      {"a long phone is cut to 64",
       [long70](orb::MeetingAgendaModel& m) { m.attendAgendaWithType(1, 5, std::string_view(long70)); },
       ev::Ev_MT_BLL_RestMeetingFeed_Req, "participateno: " + Quoted(std::string(64, '7'))},
      {"accept a series",
       [](orb::MeetingAgendaModel& m) { m.attendRegularAgendaWithType(2, 31, std::string_view("555")); },
       ev::Ev_MT_BLL_RestMeetingRegularFeed_Req, "regularid: 31 jointype: 2 accept: true participantno: \"555\""},
      {"decline a series", [](orb::MeetingAgendaModel& m) { m.rejectRegularAgendaWithReason(4, 31); },
       ev::Ev_MT_BLL_RestMeetingRegularFeed_Req, "regularid: 31 jointype: 0 accept: false rejectreason: 4"},
      {"a long series phone is cut to 64",
       [long70](orb::MeetingAgendaModel& m) { m.attendRegularAgendaWithType(1, 8, std::string_view(long70)); },
       ev::Ev_MT_BLL_RestMeetingRegularFeed_Req, "participantno: " + Quoted(std::string(64, '7'))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.call(*model);
    Drain();
    // The message type follows from the event name; wrapping row.name in std::string compares the
    // text, where two plain pointers would compare addresses.
    const std::string type = std::string(row.name) == ev::Ev_MT_BLL_RestMeetingFeed_Req ? "mt.TMTMeetingFeed"
                                                                                          : "mt.TRegularFeed";
    EXPECT_TRUE(ExpectPosted(row.name, {{type, row.body}}, 1));
    ExpectNothingPosted();
  }
}

TEST_F(AgendaActionsTest, AnswerResultsRefreshAndReportFailures) {
  LoginPlatform(kServerTime);
  TMTMeetingFeed_Api feed{};
  feed.dwMeetingId = 42;
  TRegularFeedAck_Api ack{};
  ack.dwRegularid = 31;
  struct Row {
    const char* what;
    uint32_t event;
    uint32_t errorId;
    std::vector<bool> feedbacks;
  };
  // A series answer reports false once whatever its result and once more on failure, so success
  // gives one call and failure two. A single answer reports on failure alone.
  const Row rows[] = {
      {"single ok", 4039, kRestOk, {}},
      {"single failed", 4039, 20400, {false}},
      {"series ok", 4062, kRestOk, {false}},
      {"series failed", 4062, 20401, {false, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.event == 4039) {
      Feed(4039, RestError(row.errorId), feed);
    } else {
      Feed(4062, RestError(row.errorId), ack);
    }
    Drain();
    // The rows list their own calls, so FeedbackCalls must not carry over those of the row before.
    EXPECT_EQ(FeedbackCalls(), row.feedbacks);
    // The refresh (no deadline yet: the deadline request) follows either way.
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetMeetingDeadLine_Req));
    ExpectNothingPosted();
  }
}

// ---- pushed notifications

TEST_F(AgendaActionsTest, PushedListTable) {
  LoginPlatform(kServerTime);
  struct Row {
    const char* what;
    std::vector<std::pair<int32_t, uint32_t>> entries;
    int64_t number;
    std::vector<uint32_t> lookups;
    bool refresh;
    bool created;
  };
  std::vector<std::pair<int32_t, uint32_t>> full;
  std::vector<uint32_t> fullIds;
  // Ids 500 to 531, one for each of the 32 entries, so the number 33 in the table lies just past
  // them.
  for (uint32_t i = 0; i < 32; ++i) {
    full.push_back({103, 500 + i});
    fullIds.push_back(500 + i);
  }
  // The announced number may differ from the entries present. With 33 announced and 32 present, 32
  // look-ups go out; with 1 announced and three present, just the first id is looked up. The empty
  // list brings no refresh, and type 102 is what sets the create flag.
  const Row rows[] = {
      {"two entries", {{103, 16}, {104, 17}}, -1, {16, 17}, true, false},
      {"empty", {}, 0, {}, false, false},
      {"a created meeting", {{102, 21}}, -1, {21}, true, true},
      {"number above the array", full, 33, fullIds, true, false},
      {"number below the entries", {{103, 1}, {104, 2}, {105, 3}}, 1, {1}, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The row with type 102 sets the flag, which could otherwise still be set in the rows after
    // it.
    model->setIsReceiveCreateNotify(false);
    Feed(4103, *CometdList(row.entries, row.number));
    Drain();
    for (uint32_t id : row.lookups) {
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetNotifyById_Req, {{"mt.TU32", "value: " + std::to_string(id)}}));
    }
    if (row.refresh) {
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetMeetingDeadLine_Req));
    }
    // Also catches look-ups beyond the ones the row names.
    ExpectNothingPosted();
    EXPECT_EQ(model->isReceiveCreateNotify(), row.created);
  }
}

TEST_F(AgendaActionsTest, LookUpAnswersBuildHistoryEntriesByType) {
  auto log = Capture("agenda_lookup.txt");
  // A fixed server time gives the entries a time that can be compared exactly.
  orb::OrbModel::setServerTimeString("2026-03-03 10:11:12");
  TMTContentOutMeeting_Api out{};
  out.dwId = 4242;
  SetApiText(out.achSubject, "Budget review");
  TMTContentUpdateMeeting_Api update{};
  update.dwId = 7;
  SetApiText(update.achSubject, "Moved");
  TMTContentStartMeeting_Api start{};
  start.dwId = 8;
  SetApiText(start.achSubject, "Soon");
  TMTContentCreateMeeting_Api created{};
  created.dwId = 9;
  SetApiText(created.achSubject, "New");
  FeedNotify(104, out);
  FeedNotify(108, out);
  FeedNotify(103, update);
  FeedNotify(118, start);
  FeedNotify(119, start);
  FeedNotify(102, created);
  // Types 111 and 130 come as a head alone; they are expected in the log but leave no entry.
  Feed(4057, NotifyHead(111));
  Feed(4057, NotifyHead(130));
  // The error id is not examined.
  Feed(4057, NotifyHead(104, 20999), out);
  Drain();
  log->Stop();
  const auto entries = HistoryEntries();
  struct Want {
    int64_t agendaId;
    int64_t type;
    const char* name;
  };
  // Nine answers are fed and six entries expected: 102, 111 and 130 leave none, and the last row
  // is the 104 answer fed with error 20999.
  const Want want[] = {{4242, 104, "Budget review"}, {4242, 108, "Budget review"}, {7, 103, "Moved"},
                       {8, 118, "Soon"},             {8, 119, "Soon"},             {4242, 104, "Budget review"}};
  ASSERT_EQ(entries.size(), std::size(want));
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].agendaId, want[i].agendaId);
    EXPECT_EQ(entries[i].type, want[i].type);
    EXPECT_EQ(entries[i].name, std::optional<std::string>(want[i].name));
    EXPECT_EQ(entries[i].time, std::optional<std::string>("2026-03-03 10:11:12"));
    // The context id is not set yet when an entry is handed on.
    EXPECT_FALSE(entries[i].contextId.has_value());
  }
  const std::string text = log->Text();
  EXPECT_NE(text.find("restGetNotifyByIdResponse:tGetNotifyById.tConfInfo.dwMessgaeType=111"), std::string::npos);
  EXPECT_NE(text.find("emDeadLineChanged_Api"), std::string::npos);
  EXPECT_NE(text.find("emCreateMeeting_Api"), std::string::npos);
  EXPECT_NE(text.find("emParticipant_Meeting_Remind_Api"), std::string::npos);
  EXPECT_NE(text.find("dwMessgaeType=130"), std::string::npos);
  // Type 130 is logged, but not as an error.
  EXPECT_EQ(log->Errors(), "");
  ExpectNothingPosted();
}

TEST_F(AgendaActionsTest, MeetingNotifyChangesNothing) {
  TMeetingNotify_Api notify{};
  notify.emNotifytype = 3;
  Feed(4068, uint32_t(1), notify);
  FeedEmpty(4076);
  Drain();
  ExpectNothingPosted();
  EXPECT_TRUE(HistoryEntries().empty());
  // Neither event may start a list query, so the state stays at 0.
  EXPECT_EQ(model->restGetState(), 0);
}

// ---- builders (direct calls)

TEST_F(AgendaActionsTest, SeriesBuilderTable) {
  orb::OrbModel::setServerTimeString("2026-03-03 08:00:00");
  // Held on the heap, as the struct has room for at least 5000 ids.
  auto series = std::make_unique<TMTContentRegularMeeting_Api>();
  std::memset(static_cast<void*>(series.get()), 0, sizeof *series);
  SetApiText(series->achSubject, "Weekly");
  for (uint32_t i = 0; i < 5000; ++i) series->adwMeetingid[i] = 100 + i;
  struct Row {
    uint16_t count;
    size_t entries;
  };
  // 5000 is the bound: 5001 and 65535, the largest uint16_t, still give 5000 entries, so too large
  // a count must not carry the builder past the ids.
  for (const Row& r : {Row{0, 0}, Row{3, 3}, Row{5000, 5000}, Row{5001, 5000}, Row{65535, 5000}}) {
    SCOPED_TRACE(r.count);
    series->wMeetingidNum = r.count;
    const auto built = model->saveTMTContentRegularMeeting(*series, 105);
    ASSERT_EQ(built.size(), r.entries);
    if (!built.empty()) {
      EXPECT_EQ(built.front().agendaId, 100);
      // The ids start at 100, so for a count of 3 the last one is 102 and for 5000 it is 5099.
      EXPECT_EQ(built.back().agendaId, int64_t(100 + r.entries - 1));
      EXPECT_EQ(built.front().name, std::optional<std::string>("Weekly"));
      EXPECT_EQ(built.front().type, 105);
    }
  }
}

TEST_F(AgendaActionsTest, SingleBuildersAndTheFeedbackEntry) {
  orb::OrbModel::setServerTimeString("2026-03-03 09:00:00");
  TMTContentCreateMeeting_Api created{};
  created.dwId = 1;
  SetApiText(created.achSubject, "Created");
  TMTContentNotStartMeeting_Api notStarted{};
  notStarted.dwId = 2;
  SetApiText(notStarted.achSubject, std::string(200, 's'));  // longer than its field
  // at(0) throws if the builder returned nothing, so the test fails instead of reading past the
  // end.
  EXPECT_EQ(model->saveTMTContentCreateMeeting(created, 102).at(0).name, std::optional<std::string>("Created"));
  const auto ns = model->saveTMTContentNotStartMeeting(notStarted, 110);
  // 200 characters were given and 100 come back; the rest is cut.
  EXPECT_EQ(ns.at(0).name, std::optional<std::string>(std::string(100, 's')));
  // The two builder calls have handed on one entry each.
  EXPECT_EQ(HistoryEntries().size(), 2u);
  TMTContentFeedback_Api feedback{};
  feedback.dwId = 3;
  // Unlike the builders above, this one returns a single entry rather than a list, and feedback
  // content gives it no name.
  const orb::AgendaHistoryData entry = model->saveTMTContentFeedback(feedback, 112);
  EXPECT_EQ(entry.agendaId, 3);
  EXPECT_EQ(entry.type, 112);
  EXPECT_EQ(entry.time, std::optional<std::string>("2026-03-03 09:00:00"));
  EXPECT_FALSE(entry.name.has_value());
  // Not handed on.
  EXPECT_EQ(HistoryEntries().size(), 2u);
}

TEST_F(AgendaActionsTest, SaveInOperationStoresTheEntry) {
  // Starts from a closed store and then opens one for this test's user, so the outcome does not
  // rest on a store that another test left open.
  orb::store::StoreHub::shared().closeForTest();
  orb::store::StoreHub::shared().open("agenda-user@orb");
  orb::AgendaHistoryData entry;
  entry.contextId = 11;
  entry.agendaId = 4242;
  entry.type = 104;
  entry.name = "Budget review";
  entry.time = "2026-03-03 10:11:12";
  model->saveAgendaInOperation(entry);
  model->saveAgendaHistory(entry);  // keeps nothing
  // The store work has to be finished before the entries are read back.
  Drain();
  const auto stored = orb::AgendaHistoryEntitiyController::selectAllAgendaHistory();
  // Ends the test here on a failed read, since the lines below dereference the result.
  ASSERT_TRUE(stored.has_value());
  // One entry after two calls: the one from saveAgendaInOperation.
  ASSERT_EQ(stored->size(), 1u);
  EXPECT_EQ((*stored)[0].agendaId, 4242);
  EXPECT_EQ((*stored)[0].name, std::optional<std::string>("Budget review"));
  EXPECT_EQ((*stored)[0].type, 104);
  orb::store::StoreHub::shared().closeForTest();
}

}  // namespace orbagendatest
