// Conference creation through the REST bridge, coupled with call control:
// the requests from idle (instant with and without its record, personal
// room), refusal while a call or a creation is in progress, the results in
// time and late, the 20-second time-out answered to the asker alone, and
// whether the conference being created includes this terminal.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_rest_create_env.h"
#include "mtpbtest/records.h"
#include "service_test_util.h"
#include "structcontacts.pb.h"

namespace {

using namespace std::chrono_literals;
using bridgetest::kServiceIid;
using restcreatetest::Conf;
using restcreatetest::RestCreateEnv;
using restcreatetest::Result;

// The 20-second wait, and a step of the platform's timer resolution (100
// ms) to let it fire.
constexpr auto kRestCreateWait = 20100ms;

constexpr char kRestCreateOverTimeLine[] = "[CMtServiceRestHandler::OnCreateConfOverTime]...";
constexpr char kRestCreateIdleTimeoutLine[] = "[CMtServiceRestHandler::OnCreateConfOverTime] call idle, not post to ui ";

// The e164 a call record carries.
std::string RestCreateRecordE164(const mtbustest::Expectation& got) {
  const auto* record = got.Found() ? got.Msg().GetBody<mt::TMTCallRecord>(0) : nullptr;
  return record != nullptr ? record->e164() : std::string("<no record>");
}

TEST(BridgeRestCreate, InstantRequestFromIdleIsForwardedRecordedAndSetsCreating) {
  RestCreateEnv f;
  restcreatetest::SetSelf("0512001", "niid-1");
  mt::TMTInstantConference conf = Conf("weekly", {{"Bob", "0512777"}, {"Me", "0512001"}}, 1024);
  conf.set_password("conf-secret-7");

  svctest::LevelLogCapture log(f.env.Fixture().Base() + "/rest_create_instant.log");
  f.env.A().Send(ev::Ev_MT_BLL_RestCreateConference_Req, conf);
  auto req = f.env.rest.Expect(ev::Ev_MT_RestCreateConference_Req);
  req.From(kServiceIid).WithBodyCount(1).With(conf).WithPath(RestCreateEnv::RouteOf(f.env.A()));
  ASSERT_TRUE(req.Found());

  EXPECT_EQ(f.State(), mt::emCallRasConfCreating);
  EXPECT_EQ(f.rest->m_bCreatConfIncludeSelf, 1u);
  // The route of the answer: the path as posted, the session emptied.
  EXPECT_EQ(f.rest->m_cCreateConfMsg.GetReqPath(), RestCreateEnv::RouteOf(f.env.A()));
  EXPECT_EQ(f.rest->m_cCreateConfMsg.GetSessionId(), "");
  EXPECT_EQ(f.rest->m_cCreateConfMsg.GetBodyCount(), 0u);
  // The call record: the conference's name and rate.
  auto record = f.records.Expect(ev::Ev_MT_RecordInsert_Req);
  ASSERT_TRUE(record.Found());
  const auto* rec = record.Msg().GetBody<mt::TMTCallRecord>(0);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->describe(), "weekly");
  EXPECT_EQ(rec->rate(), 1024u);
  EXPECT_EQ(rec->confmode(), mt::emMCCConf);
  f.records.ExpectNothingElse();
  f.env.A().ExpectNothingElse();

  log.Stop();
  const std::string info = log.InfoUp();
  EXPECT_NE(info.find("[CMtServiceRestHandler::OnRestCreateConferenceReq]..."), std::string::npos) << info;
  EXPECT_NE(info.find("[CMtServiceRestHandler::OnRestCreateConferenceReq]m_bCreatConfIncludeSelf =1"),
            std::string::npos)
      << info;
  // The conference is logged through the redacting printer.
  const std::string all = log.All();
  EXPECT_NE(all.find("name: \"weekly\""), std::string::npos) << all;
  EXPECT_EQ(all.find("conf-secret-7"), std::string::npos) << all;
}

TEST(BridgeRestCreate, PersonalRoomRequestSetsCreatingWithoutRecordOrFlag) {
  RestCreateEnv f;
  f.rest->m_bCreatConfIncludeSelf = 0;  // as the last instant conference left it

  CMtMsg msg = svctest::Msg(ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req, mtpbtest::Str("tpl-3"),
                            mtpbtest::Str("my room"));
  f.env.A().Send(msg);
  f.env.rest.Expect(ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Req)
      .From(kServiceIid)
      .WithBodyCount(2)
      .With(mtpbtest::Str("tpl-3"))
      .With(mtpbtest::Str("my room"))
      .WithPath(RestCreateEnv::RouteOf(f.env.A()));
  EXPECT_EQ(f.State(), mt::emCallRasConfCreating);
  EXPECT_EQ(f.rest->m_bCreatConfIncludeSelf, 0u);
  EXPECT_EQ(f.rest->m_cCreateConfMsg.GetReqPath(), RestCreateEnv::RouteOf(f.env.A()));
  f.records.ExpectNothingElse();  // no call record
}

// Without its record the instant request still goes out and the timer runs,
// but call control stays idle: the time-out finds nothing to end. A request
// after it replaces the kept route, and its time-out (a personal room's
// too) answers that asker under the instant conference's name.
TEST(BridgeRestCreate, InstantRequestWithoutItsRecordLeavesIdleAndTheNextRequestTakesTheRoute) {
  RestCreateEnv f;
  f.rest->m_bCreatConfIncludeSelf = 0;

  svctest::ServiceLogCapture log(f.env.Fixture().Base() + "/rest_create_nobody.log");
  f.env.A().Send(ev::Ev_MT_BLL_RestCreateConference_Req);
  f.env.rest.Expect(ev::Ev_MT_RestCreateConference_Req).WithBodyCount(0).WithPath(RestCreateEnv::RouteOf(f.env.A()));
  EXPECT_EQ(f.State(), mt::emCallIdle);
  EXPECT_EQ(f.rest->m_bCreatConfIncludeSelf, 0u);
  f.records.ExpectNothingElse();

  f.env.Bus().AdvanceBy(kRestCreateWait);
  f.env.A().ExpectNothingElse();
  f.env.B().ExpectNothingElse();
  log.Stop();
  EXPECT_NE(log.Text().find(kRestCreateIdleTimeoutLine), std::string::npos) << log.Text();

  // B's personal-room request now takes the route and the timer.
  f.env.B().Send(svctest::Msg(ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req, mtpbtest::Str(""),
                              mtpbtest::Str("B's room")));
  f.env.rest.Expect(ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Req).WithPath(RestCreateEnv::RouteOf(f.env.B()));
  EXPECT_EQ(f.rest->m_cCreateConfMsg.GetReqPath(), RestCreateEnv::RouteOf(f.env.B()));
  f.env.Bus().AdvanceBy(kRestCreateWait);
  const mt::TRestErrorInfo timeout = Result(1004);
  RestCreateEnv::ExpectAnswer(f.env.B(), ev::Ev_MT_BLL_RestCreateConference_Rsp, {timeout});
  EXPECT_EQ(f.State(), mt::emCallIdle);
  f.env.A().ExpectNothingElse();
  f.env.B().ExpectNothingElse();
}

// While a call or a creation is in progress both requests are refused: 0,
// nothing posted, nothing kept, no timer.
TEST(BridgeRestCreate, RequestsAreRefusedWhileACallIsInProgress) {
  RestCreateEnv f;
  const mt::TMTInstantConference conf = Conf("refused", {});
  const struct {
    const char* name;
    const char* request;
  } requests[] = {
      {"instant", ev::Ev_MT_BLL_RestCreateConference_Req},
      {"personal room", ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req},
  };
  for (const mt::EmMtCallState state : {mt::emCallOuting, mt::emCallMCC, mt::emCallRasConfJoining}) {
    for (const auto& r : requests) {
      SCOPED_TRACE(std::string(r.name) + " in state " + std::to_string(state));
      f.call->EnterCallState(state);
      f.rest->m_cCreateConfMsg.Clear();
      f.rest->m_cCreateConfMsg.SetReqPath({"kept*0"});
      svctest::ServiceLogCapture log(f.env.Fixture().Base() + "/rest_create_refused.log");

      // Through the bus from A, and directly: the later modules get it.
      f.env.A().Send(svctest::Msg(r.request, conf));
      f.env.Bus().RunUntilIdle();
      CMtMsg direct = svctest::Msg(r.request, conf);
      EXPECT_EQ(f.rest->HandleMsg(&direct, 0, 0), 0u);
      f.env.Bus().AdvanceBy(kRestCreateWait);

      f.env.rest.ExpectNothingElse();
      f.records.ExpectNothingElse();
      f.env.A().ExpectNothingElse();
      EXPECT_EQ(f.State(), state);
      EXPECT_EQ(f.rest->m_cCreateConfMsg.GetReqPath(), std::vector<std::string>{"kept*0"});
      log.Stop();
      const std::string method = std::string_view(r.request) == ev::Ev_MT_BLL_RestCreateConference_Req
                                     ? "OnRestCreateConferenceReq"
                                     : "OnCreatePersonalMeetingRoomConfReq";
      EXPECT_NE(log.Text().find("[CMtServiceRestHandler::" + method + "] current call state is not idle, return "),
                std::string::npos)
          << log.Text();
      EXPECT_EQ(log.Text().find(kRestCreateOverTimeLine), std::string::npos) << log.Text();
    }
  }
}

// A second request while the first waits is refused: the first keeps its
// route, and the time-out answers its asker alone.
TEST(BridgeRestCreate, SecondRequestWhilePendingIsRefusedAndTheTimeoutAnswersTheFirstAskerOnly) {
  RestCreateEnv f;
  f.env.A().Send(ev::Ev_MT_BLL_RestCreateConference_Req, Conf("first", {}));
  f.env.rest.Expect(ev::Ev_MT_RestCreateConference_Req).WithPath(RestCreateEnv::RouteOf(f.env.A()));
  f.records.Expect(ev::Ev_MT_RecordInsert_Req);
  ASSERT_EQ(f.State(), mt::emCallRasConfCreating);

  for (const char* second : {ev::Ev_MT_BLL_RestCreateConference_Req, ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req}) {
    SCOPED_TRACE(second);
    f.env.B().Send(svctest::Msg(second, Conf("second", {})));
    f.env.Bus().RunUntilIdle();
    CMtMsg direct = svctest::Msg(second, Conf("second", {}));
    EXPECT_EQ(f.rest->HandleMsg(&direct, 0, 0), 0u);
    f.env.Bus().RunUntilIdle();
  }
  f.env.rest.ExpectNothingElse();
  f.records.ExpectNothingElse();
  EXPECT_EQ(f.rest->m_cCreateConfMsg.GetReqPath(), RestCreateEnv::RouteOf(f.env.A()));

  // 20 seconds after the first request, not before.
  f.env.Bus().AdvanceBy(19900ms);
  f.env.A().ExpectNothingElse();
  EXPECT_EQ(f.State(), mt::emCallRasConfCreating);
  f.env.Bus().AdvanceBy(200ms);
  const mt::TRestErrorInfo timeout = Result(1004);
  RestCreateEnv::ExpectAnswer(f.env.A(), ev::Ev_MT_BLL_RestCreateConference_Rsp, {timeout});
  EXPECT_EQ(f.State(), mt::emCallIdle);
  // B subscribed the answer: it still gets none.
  f.env.B().ExpectNothingElse();
  f.env.A().ExpectNothingElse();
  // Exactly one answer.
  f.env.Bus().AdvanceBy(kRestCreateWait);
  f.env.A().ExpectNothingElse();
  f.env.rest.ExpectNothingElse();
}

// The results, in time and after the time-out, of both requests.
enum class RestCreateKind { kInstantSelf, kInstantOthers, kPersonal };

struct RestCreateResultCase {
  const char* name;
  RestCreateKind kind;
  uint32_t errorid;
  bool late;            // after the time-out answered
  bool passedOn;        // the asker gets the result
  bool idHanded;        // call control gets the conference id
  mt::EmMtCallState after;
};

TEST(BridgeRestCreate, ResultsEndOrHandOnTheCreation) {
  const RestCreateResultCase cases[] = {
      {"instant success with this terminal", RestCreateKind::kInstantSelf, 1000, false, true, true, mt::emCallRasConfCreating},
      {"personal success", RestCreateKind::kPersonal, 1000, false, true, true, mt::emCallRasConfCreating},
      {"instant failure", RestCreateKind::kInstantSelf, 1001, false, true, false, mt::emCallIdle},
      {"personal failure", RestCreateKind::kPersonal, 20003, false, true, false, mt::emCallIdle},
      {"instant success without this terminal", RestCreateKind::kInstantOthers, 1000, false, true, false, mt::emCallIdle},
      {"late instant failure", RestCreateKind::kInstantSelf, 1001, true, false, false, mt::emCallIdle},
      {"late instant success without this terminal", RestCreateKind::kInstantOthers, 1000, true, false, false, mt::emCallIdle},
      {"late personal failure", RestCreateKind::kPersonal, 1001, true, false, false, mt::emCallIdle},
      {"late instant success with this terminal", RestCreateKind::kInstantSelf, 1000, true, true, true, mt::emCallIdle},
      {"late personal success", RestCreateKind::kPersonal, 1000, true, true, true, mt::emCallIdle},
  };
  for (const RestCreateResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    RestCreateEnv f;
    restcreatetest::SetSelf("0512001", "niid-1");
    const bool personal = c.kind == RestCreateKind::kPersonal;
    const char* request = personal ? ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req
                                   : ev::Ev_MT_BLL_RestCreateConference_Req;
    const char* forwarded = personal ? ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Req
                                     : ev::Ev_MT_RestCreateConference_Req;
    const char* result = personal ? ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Rsp : ev::Ev_MT_RestCreateConference_Rsp;
    const char* answer = personal ? ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Rsp
                                  : ev::Ev_MT_BLL_RestCreateConference_Rsp;
    const std::string method = personal ? "OnCreatePersonalMeetingRoomConfRsp" : "OnRestCreateConferenceRsp";

    if (personal) {
      f.env.A().Send(svctest::Msg(request, mtpbtest::Str(""), mtpbtest::Str("room")));
    } else {
      const std::string self = c.kind == RestCreateKind::kInstantSelf ? "0512001" : "0512999";
      f.env.A().Send(request, Conf("c", {{"Other", "0512888"}, {"M", self}}));
      f.records.Expect(ev::Ev_MT_RecordInsert_Req);
    }
    auto req = f.env.rest.Expect(forwarded);
    ASSERT_TRUE(req.Found());
    ASSERT_EQ(f.State(), mt::emCallRasConfCreating);
    if (c.late) {
      f.env.Bus().AdvanceBy(kRestCreateWait);
      const mt::TRestErrorInfo timeout = Result(1004);
      RestCreateEnv::ExpectAnswer(f.env.A(), ev::Ev_MT_BLL_RestCreateConference_Rsp, {timeout});
      ASSERT_EQ(f.State(), mt::emCallIdle);
    }

    svctest::ServiceLogCapture log(f.env.Fixture().Base() + "/rest_create_result.log");
    const mt::TRestErrorInfo info = Result(c.errorid);
    const mt::TString confId = mtpbtest::Str("conf-0042");
    const mt::TString meetingId = mtpbtest::Str("meeting-9");
    f.env.rest.Reply(req, result, {info, confId, meetingId});
    f.env.Bus().RunUntilIdle();

    if (c.passedOn) {
      RestCreateEnv::ExpectAnswer(f.env.A(), answer, {info, confId, meetingId});
    }
    if (c.idHanded) {
      EXPECT_EQ(RestCreateRecordE164(f.records.Expect(ev::Ev_MT_RecordModify_Req)), "conf-0042");
    }
    EXPECT_EQ(f.State(), c.after);
    f.records.ExpectNothingElse();
    f.env.A().ExpectNothingElse();
    f.env.B().ExpectNothingElse();
    log.Stop();
    const std::string text = log.Text();
    const std::string first = personal ? "[CMtServiceRestHandler::OnCreatePersonalMeetingRoomConfRsp] "
                                       : "[CMtServiceRestHandler::OnRestCreateConferenceRsp]m_bCreatConfIncludeSelf=" +
                                             std::string(c.kind == RestCreateKind::kInstantSelf ? "1" : "0");
    EXPECT_NE(text.find(first), std::string::npos) << text;
    const bool dropped = text.find("[CMtServiceRestHandler::" + method + "] call idle, not post to ui ") != std::string::npos;
    EXPECT_EQ(dropped, !c.passedOn) << text;

    // The result stopped the timer: no time-out follows (call control's own
    // wait, restarted by the id, is left alone).
    if (!c.idHanded) {
      svctest::ServiceLogCapture later(f.env.Fixture().Base() + "/rest_create_result_later.log");
      f.env.Bus().AdvanceBy(kRestCreateWait);
      f.env.A().ExpectNothingElse();
      later.Stop();
      EXPECT_EQ(later.Text().find(kRestCreateOverTimeLine), std::string::npos) << later.Text();
    }
  }
}

// Whether the conference includes this terminal: a member whose name or
// account is the terminal's number or the account's niid, or no members.
TEST(BridgeRestCreate, IncludeSelfFlagComparesNamesAndAccountsWithNumberAndNiid) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> members;
    const char* e164;
    const char* niid;
    uint32_t flag;
  } cases[] = {
      {"no members", {}, "0512001", "niid-1", 1},
      {"only others", {{"Bob", "0512777"}, {"Ann", "ann@example.org"}}, "0512001", "niid-1", 0},
      {"number as account", {{"Bob", "0512777"}, {"Me", "0512001"}}, "0512001", "niid-1", 1},
      {"number as name", {{"0512001", "x"}}, "0512001", "niid-1", 1},
      {"niid as account, no member with the number", {{"Bob", "0512777"}, {"Me", "niid-1"}}, "0512001", "niid-1", 1},
      {"niid as name", {{"niid-1", "y"}}, "0512001", "niid-1", 1},
      {"empty number: a member without a name", {{"", "0512777"}}, "", "niid-1", 1},
      {"empty number: members all named", {{"Bob", "0512777"}}, "", "niid-1", 0},
      {"a later member that matches", {{"Bob", "0512777"}, {"Cy", "0512778"}, {"Me", "0512001"}}, "0512001", "", 1},
      {"prefix is not equal", {{"051200", "0512001x"}}, "0512001", "niid-1", 0},
  };
  RestCreateEnv f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restcreatetest::SetSelf(c.e164, c.niid);
    f.rest->m_bCreatConfIncludeSelf = 1 - c.flag;
    f.env.A().Send(ev::Ev_MT_BLL_RestCreateConference_Req, Conf("flags", c.members));
    auto req = f.env.rest.Expect(ev::Ev_MT_RestCreateConference_Req);
    ASSERT_TRUE(req.Found());
    EXPECT_EQ(f.rest->m_bCreatConfIncludeSelf, c.flag);
    f.records.Expect(ev::Ev_MT_RecordInsert_Req);
    // A failure ends the creation for the next case.
    const mt::TRestErrorInfo failed = Result(1001);
    f.env.rest.Reply(req, ev::Ev_MT_RestCreateConference_Rsp, {failed});
    RestCreateEnv::ExpectAnswer(f.env.A(), ev::Ev_MT_BLL_RestCreateConference_Rsp, {failed});
    ASSERT_EQ(f.State(), mt::emCallIdle);
    f.records.ExpectNothingElse();
  }
}

// An empty member list counts as this terminal: the success hands the id to
// call control, which stays creating for the server's call.
TEST(BridgeRestCreate, EmptyMemberListSuccessHandsTheIdToCallControl) {
  RestCreateEnv f;
  restcreatetest::SetSelf("0512001", "niid-1");
  f.env.A().Send(ev::Ev_MT_BLL_RestCreateConference_Req, Conf("solo", {}));
  auto req = f.env.rest.Expect(ev::Ev_MT_RestCreateConference_Req);
  f.records.Expect(ev::Ev_MT_RecordInsert_Req);
  const mt::TRestErrorInfo ok = Result(1000);
  const mt::TString confId = mtpbtest::Str("conf-solo");
  const mt::TString meetingId = mtpbtest::Str("m-solo");
  f.env.rest.Reply(req, ev::Ev_MT_RestCreateConference_Rsp, {ok, confId, meetingId});
  RestCreateEnv::ExpectAnswer(f.env.A(), ev::Ev_MT_BLL_RestCreateConference_Rsp, {ok, confId, meetingId});
  EXPECT_EQ(RestCreateRecordE164(f.records.Expect(ev::Ev_MT_RecordModify_Req)), "conf-solo");
  EXPECT_EQ(f.call->m_tConfE164.value(), "conf-solo");
  EXPECT_EQ(f.State(), mt::emCallRasConfCreating);
  f.env.B().ExpectNothingElse();
}

}  // namespace
