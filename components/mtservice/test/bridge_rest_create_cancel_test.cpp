// A creation that no longer waits: cancelled by a hang-up while creating, or
// overtaken by a call of call control's own. The 20-second wait stops with
// the cancel, so the next call is not set idle and the cancelled asker gets
// no late answer; a result that arrives during a call neither hands its
// conference id to call control (the call's record and conference number
// stay) nor ends the call: its asker, when still waiting, gets it, else it
// is dropped with a log line.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "bridge_rest_create_env.h"
#include "mtpbtest/records.h"
#include "service_test_util.h"

namespace {

using namespace std::chrono_literals;
using restcreatetest::Conf;
using restcreatetest::RestCreateEnv;
using restcreatetest::Result;

constexpr auto kRestCancelWait = 20100ms;  // the 20-second wait and one timer step

// An instant creation from A (this terminal among the members); returns
// the request as the REST service got it.
mtbustest::Expectation RestCancelCreate(RestCreateEnv& f) {
  f.env.A().Send(ev::Ev_MT_BLL_RestCreateConference_Req, Conf("cancelled", {}));
  auto req = f.env.rest.Expect(ev::Ev_MT_RestCreateConference_Req);
  f.records.Expect(ev::Ev_MT_RecordInsert_Req);
  return req;
}

void RestCancelHangup(RestCreateEnv& f) {
  f.env.A().Send(svctest::Msg(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, mtpbtest::U32(mt::emDisconnect_Normal)));
  f.env.Bus().RunUntilIdle();
}

TEST(BridgeRestCreateCancel, CancelStopsTheWaitAndTheNextCallKeepsItsState) {
  RestCreateEnv f;
  auto req = RestCancelCreate(f);
  ASSERT_TRUE(req.Found());
  ASSERT_EQ(f.State(), mt::emCallRasConfCreating);
  RestCancelHangup(f);
  ASSERT_EQ(f.State(), mt::emCallIdle);

  // A call of its own is under way when the old wait would have run out.
  f.call->EnterCallState(mt::emCallMCC);
  svctest::ServiceLogCapture log(f.env.Fixture().Base() + "/rest_create_cancel.log");
  f.env.Bus().AdvanceBy(kRestCancelWait);
  EXPECT_EQ(f.State(), mt::emCallMCC);
  f.env.A().ExpectNothingElse();  // no late answer to the cancelled request
  f.env.B().ExpectNothingElse();
  log.Stop();
  EXPECT_EQ(log.Text().find("[CMtServiceRestHandler::OnCreateConfOverTime]"), std::string::npos) << log.Text();

  // Once the call is over, a new creation waits and times out as usual.
  f.call->EnterCallState(mt::emCallIdle);
  auto again = RestCancelCreate(f);
  ASSERT_TRUE(again.Found());
  f.env.Bus().AdvanceBy(kRestCancelWait);
  const mt::TRestErrorInfo timeout = Result(1004);
  RestCreateEnv::ExpectAnswer(f.env.A(), ev::Ev_MT_BLL_RestCreateConference_Rsp, {timeout});
  EXPECT_EQ(f.State(), mt::emCallIdle);
}

// The timer alone, should it still fire with a call under way (a creation
// overtaken by call control), leaves the call and answers nobody.
TEST(BridgeRestCreateCancel, TimeoutDuringACallLeavesItAndAnswersNobody) {
  RestCreateEnv f;
  auto req = RestCancelCreate(f);
  ASSERT_TRUE(req.Found());
  f.call->EnterCallState(mt::emCallMCC);
  svctest::ServiceLogCapture log(f.env.Fixture().Base() + "/rest_create_cancel_timer.log");
  f.env.Bus().AdvanceBy(kRestCancelWait);
  EXPECT_EQ(f.State(), mt::emCallMCC);
  f.env.A().ExpectNothingElse();
  f.env.B().ExpectNothingElse();
  log.Stop();
  EXPECT_NE(log.Text().find("[CMtServiceRestHandler::OnCreateConfOverTime] call state"), std::string::npos)
      << log.Text();
}

// A late result during a call, after a cancel or with a creation overtaken
// by call control, success or failure: dropped and logged.
TEST(BridgeRestCreateCancel, LateResultDuringACallChangesNeitherTheCallNorItsRecord) {
  // A creation still waiting for its result is answered, whatever call
  // control did meanwhile (the created conference may call in before the
  // result, and call control accepts it); a cancelled one is not.
  struct Case {
    const char* name;
    bool cancelled;
    mt::EmMtCallState during;
    uint32_t errorid;
  };
  const Case cases[] = {
      {"success after a cancel", true, mt::emCallMCC, 1000},
      {"failure after a cancel", true, mt::emCallMCC, 1001},
      {"success while call control places a call", false, mt::emCallMCC, 1000},
      {"failure while call control places a call", false, mt::emCallMCC, 1001},
      {"success after the created conference called in", false, mt::emCallAccepted, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestCreateEnv f;
    auto req = RestCancelCreate(f);
    ASSERT_TRUE(req.Found());
    if (c.cancelled) RestCancelHangup(f);
    f.call->EnterCallState(c.during);
    const mt::TString confBefore = f.call->m_tConfE164;

    svctest::ServiceLogCapture log(f.env.Fixture().Base() + "/rest_create_cancel_late.log");
    const mt::TRestErrorInfo info = Result(c.errorid);
    const mt::TString confId = mtpbtest::Str("conf-late");
    const mt::TString meetingId = mtpbtest::Str("meeting-late");
    f.env.rest.Reply(req, ev::Ev_MT_RestCreateConference_Rsp, {info, confId, meetingId});
    f.env.Bus().RunUntilIdle();
    if (!c.cancelled) {
      RestCreateEnv::ExpectAnswer(f.env.A(), ev::Ev_MT_BLL_RestCreateConference_Rsp, {info, confId, meetingId});
    }
    EXPECT_EQ(f.State(), c.during);
    EXPECT_EQ(f.call->m_tConfE164.value(), confBefore.value());
    f.records.ExpectNothingElse();  // the call history is not rewritten
    f.env.A().ExpectNothingElse();
    f.env.B().ExpectNothingElse();
    // Answered once: the creation's wait is over, no time-out follows.
    f.env.Bus().AdvanceBy(kRestCancelWait);
    f.env.A().ExpectNothingElse();
    EXPECT_EQ(f.State(), c.during);
    log.Stop();
    const std::string text = log.Text();
    EXPECT_NE(text.find("[CMtServiceRestHandler::OnRestCreateConferenceRsp] result errorid " +
                        std::to_string(c.errorid) + ", call state "),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("no creation waits, dropped") != std::string::npos, c.cancelled) << text;
    EXPECT_EQ(text.find("[CMtCall::SetCreateJoinParam]"), std::string::npos) << text;
  }
}

// Call control itself takes a created conference's id only while creating
// or idle: during a call the number and the record stay.
TEST(BridgeRestCreateCancel, CallControlTakesACreatedIdOnlyWhileCreatingOrIdle) {
  RestCreateEnv f;
  auto req = RestCancelCreate(f);
  ASSERT_TRUE(req.Found());
  f.call->EnterCallState(mt::emCallMCC);
  const std::string before = f.call->m_tConfE164.value();
  svctest::ServiceLogCapture log(f.env.Fixture().Base() + "/rest_create_cancel_id.log");
  f.call->SetCreateJoinParam(mtpbtest::Str("conf-direct"));
  f.env.Bus().RunUntilIdle();
  EXPECT_EQ(f.call->m_tConfE164.value(), before);
  f.records.ExpectNothingElse();
  log.Stop();
  EXPECT_NE(log.Text().find("[CMtCall::SetCreateJoinParam] call state emCallMCC, no creation waits: id conf-direct "
                            "dropped"),
            std::string::npos)
      << log.Text();

  // Creating: the id is taken and the record follows it.
  f.call->EnterCallState(mt::emCallRasConfCreating);
  f.call->SetCreateJoinParam(mtpbtest::Str("conf-taken"));
  f.env.Bus().RunUntilIdle();
  EXPECT_EQ(f.call->m_tConfE164.value(), "conf-taken");
  f.records.Expect(ev::Ev_MT_RecordModify_Req);
}

}  // namespace
