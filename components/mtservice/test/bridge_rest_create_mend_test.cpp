// Creation results that cannot be read (no TRestErrorInfo, or a success
// without the conference id): a creation still waiting ends as on the
// time-out (call control idle, the asker answered with errorid 1004 under
// the answer's own name), so the terminal can create or call again; a
// result that finds no creation waiting is dropped.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "bridge_rest_create_env.h"
#include "mtpbtest/records.h"
#include "service_test_util.h"

namespace {

using namespace std::chrono_literals;
using restcreatetest::Conf;
using restcreatetest::RestCreateEnv;
using restcreatetest::Result;

constexpr auto kRestMendWait = 20100ms;  // the 20-second wait and one timer step

struct RestMendCase {
  const char* name;
  bool personal;
  std::function<void(CMtMsg&)> bodies;
};

const RestMendCase kRestMendCases[] = {
    {"instant without a body", false, [](CMtMsg&) {}},
    {"instant with another record first", false, [](CMtMsg& m) { m.AddBody(mtpbtest::Str("conf-1")); }},
    {"instant success without the id", false, [](CMtMsg& m) { m.AddBody(Result(1000)); }},
    {"instant success with another record as the id", false,
     [](CMtMsg& m) {
       m.AddBody(Result(1000));
       m.AddBody(mtpbtest::U32(42));
     }},
    {"personal room without a body", true, [](CMtMsg&) {}},
    {"personal room with another record first", true, [](CMtMsg& m) { m.AddBody(mtpbtest::U32(1000)); }},
    {"personal room success without the id", true, [](CMtMsg& m) { m.AddBody(Result(1000)); }},
};

// Sends the case's request from A and returns the request as the REST
// service got it.
mtbustest::Expectation RestMendRequest(RestCreateEnv& f, const RestMendCase& c) {
  if (c.personal) {
    f.env.A().Send(svctest::Msg(ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req, mtpbtest::Str(""),
                                mtpbtest::Str("room")));
    return f.env.rest.Expect(ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Req);
  }
  f.env.A().Send(ev::Ev_MT_BLL_RestCreateConference_Req, Conf("mend", {}));  // includes this terminal
  auto req = f.env.rest.Expect(ev::Ev_MT_RestCreateConference_Req);
  f.records.Expect(ev::Ev_MT_RecordInsert_Req);
  return req;
}

// The case's result, on the request's route.
void RestMendReply(RestCreateEnv& f, const RestMendCase& c, const mtbustest::Expectation& req) {
  CMtMsg rsp;
  rsp.SetMsgId(c.personal ? ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Rsp : ev::Ev_MT_RestCreateConference_Rsp);
  rsp.SetSessionId(req.Msg().GetSessionId());
  rsp.SetReqPath(req.Msg().GetReqPath());
  c.bodies(rsp);
  f.env.rest.Send(rsp);
  f.env.Bus().RunUntilIdle();
}

TEST(BridgeRestCreateMend, UnreadableResultEndsTheCreationAndAnswersTheAsker) {
  for (const RestMendCase& c : kRestMendCases) {
    SCOPED_TRACE(c.name);
    RestCreateEnv f;
    auto req = RestMendRequest(f, c);
    ASSERT_TRUE(req.Found());
    ASSERT_EQ(f.State(), mt::emCallRasConfCreating);

    svctest::ServiceLogCapture log(f.env.Fixture().Base() + "/rest_create_mend.log");
    RestMendReply(f, c, req);
    EXPECT_EQ(f.State(), mt::emCallIdle);
    const mt::TRestErrorInfo failed = Result(1004);
    RestCreateEnv::ExpectAnswer(f.env.A(), c.personal ? ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Rsp
                                                      : ev::Ev_MT_BLL_RestCreateConference_Rsp,
                                {failed});
    f.env.B().ExpectNothingElse();
    f.records.ExpectNothingElse();  // call control got no id
    log.Stop();
    EXPECT_NE(log.Text().find("creation ended, the asker gets errorid 1004"), std::string::npos) << log.Text();

    // The timer was stopped: no second answer.
    f.env.Bus().AdvanceBy(kRestMendWait);
    f.env.A().ExpectNothingElse();

    // The terminal can create again.
    f.env.A().Send(ev::Ev_MT_BLL_RestCreateConference_Req, Conf("again", {}));
    f.env.rest.Expect(ev::Ev_MT_RestCreateConference_Req).WithPath(RestCreateEnv::RouteOf(f.env.A()));
    EXPECT_EQ(f.State(), mt::emCallRasConfCreating);
  }
}

// After the time-out (idle), or once call control has moved on to a call of
// its own, an unreadable result is dropped: no answer, the state stays.
TEST(BridgeRestCreateMend, UnreadableResultWithoutAWaitingCreationIsDropped) {
  for (const RestMendCase& c : kRestMendCases) {
    for (const bool timedOut : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (timedOut ? ", after the time-out" : ", during a call"));
      RestCreateEnv f;
      auto req = RestMendRequest(f, c);
      ASSERT_TRUE(req.Found());
      if (timedOut) {
        f.env.Bus().AdvanceBy(kRestMendWait);
        const mt::TRestErrorInfo timeout = Result(1004);
        RestCreateEnv::ExpectAnswer(f.env.A(), ev::Ev_MT_BLL_RestCreateConference_Rsp, {timeout});
      } else {
        f.call->EnterCallState(mt::emCallMCC);
      }
      const mt::EmMtCallState before = f.State();

      svctest::ServiceLogCapture log(f.env.Fixture().Base() + "/rest_create_mend_drop.log");
      RestMendReply(f, c, req);
      EXPECT_EQ(f.State(), before);
      f.env.A().ExpectNothingElse();
      f.env.B().ExpectNothingElse();
      f.records.ExpectNothingElse();
      log.Stop();
      EXPECT_NE(log.Text().find(", dropped"), std::string::npos) << log.Text();
    }
  }
}

}  // namespace
