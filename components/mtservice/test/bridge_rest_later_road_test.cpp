// The REST bridge's later request groups between desktop sessions and a fake
// REST service on the real bus: paged answers reach the asker in order; the
// user domain's whole user list suspends the address-server keep-alive until
// its final page (also when a post fails); the public groups' shared
// handlers; the feedback's result reaches the subscribers and is followed by
// the request that ends the REST service's pending feedback.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge_env.h"
#include "modules/mtserviceloginhandler.h"
#include "modules/mtserviceresthandler.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservicehandlermgr.h"
#include "structrest.pb.h"
#include "zur/timer.h"

namespace {

using bridgetest::BridgeEnv;
using bridgetest::kServiceIid;
using mtbustest::FakePeer;

// A desktop session's request as it reaches the REST service: the session,
// then the gateway that posted it for the session.
std::vector<std::string> RestLaterRoadRoute(const mtapitest::ApiSession& session) {
  return {std::to_string(session.InsId()) + "*0", std::to_string(mtapitest::kGatewayIid) + "*0"};
}

mt::TRestErrorInfo RestLaterRoadOk() {
  mt::TRestErrorInfo info;
  info.set_errorid(1000);
  return info;
}

CMtServiceRestHandler& RestLaterRoadModule() {
  auto* rest = dynamic_cast<CMtServiceRestHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleRest));
  EXPECT_NE(rest, nullptr);
  return *rest;
}

// The platform's queued timers: the keep-alive is one of them while it runs
// (nothing else starts or stops one while the clock stands still).
uint32_t RestLaterRoadTimers() { return ZurTimerGetStats().active; }

// The login module with a token and a keep-alive period, as after an
// address-server login: the keep-alive runs. Cleared again at the end.
class RestLaterKeepAlive {
 public:
  RestLaterKeepAlive() { EXPECT_EQ(CMtServiceLoginHandler::GetInstance()->SetPlatformKeepAliveTest(1), 1u); }
  ~RestLaterKeepAlive() { (void)CMtServiceLoginHandler::GetInstance()->SetPlatformKeepAliveTest(0); }
  RestLaterKeepAlive(const RestLaterKeepAlive&) = delete;
  RestLaterKeepAlive& operator=(const RestLaterKeepAlive&) = delete;
};

// Pages of a paged answer leave in the order they came, each in reply mode
// to the asker alone.
TEST(BridgeRestLaterRoad, RecordListPagesReachTheAskerInOrder) {
  BridgeEnv env;
  env.rest.Subscribe({ev::Ev_MT_RestGetRecordList_Req});
  env.Bus().RunUntilIdle();

  const mt::TString conf = mtpbtest::Str("conf-4411");
  env.A().Send(ev::Ev_MT_BLL_RestGetRecordList_Req, conf);
  auto req = env.rest.Expect(ev::Ev_MT_RestGetRecordList_Req);
  req.From(kServiceIid).WithBodyCount(1).With(conf).WithPath(RestLaterRoadRoute(env.A()));
  ASSERT_TRUE(req.Found());

  const mt::TRestErrorInfo ok = RestLaterRoadOk();
  for (uint32_t page = 1; page <= 4; ++page) {
    const mt::TU32 pageNo = mtpbtest::U32(page);
    env.rest.Reply(req, ev::Ev_MT_RestGetRecordList_Rsp, {ok, pageNo});
  }
  env.rest.Reply(req, ev::Ev_MT_RestGetRecordList_Fin_Rsp, {ok});

  for (uint32_t page = 1; page <= 4; ++page) {
    SCOPED_TRACE(page);
    env.A()
        .Expect(ev::Ev_MT_BLL_RestGetRecordList_Rsp)
        .From(kServiceIid)
        .WithBodyCount(2)
        .With(ok)
        .With(mtpbtest::U32(page))
        .WithPath({});
  }
  env.A().Expect(ev::Ev_MT_BLL_RestGetRecordList_Fin_Rsp).WithBodyCount(1).With(ok).WithPath({});
  env.A().ExpectNothingElse();
  env.B().ExpectNothingElse();
  env.rest.ExpectNothingElse();
}

// The keep-alive stops with the request, stays stopped over the pages and
// runs again once the final page is passed on.
TEST(BridgeRestLaterRoad, UserDomainUserListSuspendsTheKeepAliveUntilItsFinalPage) {
  BridgeEnv env;
  env.rest.Subscribe({ev::Ev_MT_RestGetAllUserDomainUser_Req});
  env.Bus().RunUntilIdle();
  RestLaterKeepAlive keepAlive;
  const uint32_t running = RestLaterRoadTimers();

  svctest::ServiceLogCapture log(env.Fixture().Base() + "/bridge_rest_later_keepalive.log");
  env.A().Send(ev::Ev_MT_BLL_RestGetAllUserDomainUser_Req, mtpbtest::Str("domain-7"));
  auto req = env.rest.Expect(ev::Ev_MT_RestGetAllUserDomainUser_Req);
  req.WithPath(RestLaterRoadRoute(env.A())).With(mtpbtest::Str("domain-7"));
  ASSERT_TRUE(req.Found());
  EXPECT_EQ(RestLaterRoadTimers(), running - 1) << "keep-alive still running";

  const mt::TRestErrorInfo ok = RestLaterRoadOk();
  for (uint32_t page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    const mt::TU32 pageNo = mtpbtest::U32(page);
    env.rest.Reply(req, ev::Ev_MT_RestGetAllUserDomainUser_Rsp, {ok, pageNo});
    env.A().Expect(ev::Ev_MT_BLL_RestGetAllUserDomainUser_Rsp).With(ok).With(pageNo).WithPath({});
    EXPECT_EQ(RestLaterRoadTimers(), running - 1) << "a page restarted the keep-alive";
  }
  env.rest.Reply(req, ev::Ev_MT_RestGetAllUserDomainUser_Fin_Rsp, {ok});
  env.A().Expect(ev::Ev_MT_BLL_RestGetAllUserDomainUser_Fin_Rsp).WithBodyCount(1).With(ok).WithPath({});
  EXPECT_EQ(RestLaterRoadTimers(), running) << "keep-alive not restarted";
  env.A().ExpectNothingElse();
  log.Stop();

  // The request's line, then the stop, in that order.
  const std::string text = log.Text();
  const size_t entry = text.find("[CMtServiceRestHandler::OnRestGetAllUserDomainUserReq] \n");
  const size_t kill = text.find("[CMtServiceLoginHandler::KillAPSKeepAliveTimer] \n");
  ASSERT_NE(entry, std::string::npos) << text;
  ASSERT_NE(kill, std::string::npos) << text;
  EXPECT_LT(entry, kill);
  EXPECT_NE(text.find("[CMtServiceRestHandler::OnRestGetAllUserDomainUserFinRsp]...\n"), std::string::npos) << text;
}

// Stopping and restarting do not depend on the post: a message too large to
// encode is not posted, and the keep-alive still stops with the request and
// runs again with the final page. (The log stays off: the post routine
// reports the failure at ERROR level.)
TEST(BridgeRestLaterRoad, KeepAliveStopsAndRestartsAlsoWhenThePostFails) {
  BridgeEnv env;
  env.rest.Subscribe({ev::Ev_MT_RestGetAllUserDomainUser_Req});
  FakePeer watch = env.Bus().Fake("watch");
  watch.Subscribe({ev::Ev_MT_BLL_RestGetAllUserDomainUser_Fin_Rsp});
  env.Bus().RunUntilIdle();
  RestLaterKeepAlive keepAlive;
  const uint32_t running = RestLaterRoadTimers();
  CMtServiceRestHandler& rest = RestLaterRoadModule();
  const mt::TString tooLarge = mtpbtest::Str(std::string(70000, 'u'));

  CMtMsg req;
  req.SetMsgId(ev::Ev_MT_BLL_RestGetAllUserDomainUser_Req);
  req.AddBody(tooLarge);
  EXPECT_EQ(rest.HandleMsg(&req, 0, 0), 1u);
  env.Bus().RunUntilIdle();
  env.rest.ExpectNothingElse();  // the post failed
  EXPECT_EQ(req.GetMsgId(), ev::Ev_MT_RestGetAllUserDomainUser_Req);
  EXPECT_EQ(RestLaterRoadTimers(), running - 1) << "keep-alive still running";

  CMtMsg fin;
  fin.SetMsgId(ev::Ev_MT_RestGetAllUserDomainUser_Fin_Rsp);
  fin.AddBody(tooLarge);
  EXPECT_EQ(rest.HandleMsg(&fin, 0, 0), 1u);
  env.Bus().RunUntilIdle();
  watch.ExpectNothingElse();
  EXPECT_EQ(RestLaterRoadTimers(), running) << "keep-alive not restarted";
}

// One handler serves a public-group query's pages and its final page (one
// more its users'); given any other name it passes the message on as the
// final page, and without a message it takes nothing.
TEST(BridgeRestLaterRoad, PublicGroupPagesAndFinalPageShareOneHandler) {
  const struct {
    const char* request;
    const char* outRequest;
    const char* page;
    const char* finalPage;
    const char* outPage;
    const char* outFinal;
    const char* pageLine;
    const char* finalLine;
    uint32_t (CMtServiceRestHandler::*handler)(CMtMsg*, uint32_t, uint32_t);
  } cases[] = {
      {ev::Ev_MT_BLL_RestGetPublicGroup_Req, ev::Ev_MT_RestGetPublicGroup_Req, ev::Ev_MT_RestGetPublicGroup_Rsp,
       ev::Ev_MT_RestGetPublicGroup_Fin_Rsp, ev::Ev_MT_BLL_RestGetPublicGroup_Rsp,
       ev::Ev_MT_BLL_RestGetPublicGroup_Fin_Rsp, "[CMtServiceRestHandler::Ev_MT_RestGetPublicGroup_Rsp]...\n",
       "[CMtServiceRestHandler::Ev_MT_RestGetPublicGroup_Fin_Rsp]...\n", &CMtServiceRestHandler::OnRestGetPublicGroupRsp},
      {ev::Ev_MT_BLL_RestGetPublicGroupUser_Req, ev::Ev_MT_RestGetPublicGroupUser_Req,
       ev::Ev_MT_RestGetPublicGroupUser_Rsp, ev::Ev_MT_RestGetPublicGroupUser_Fin_Rsp,
       ev::Ev_MT_BLL_RestGetPublicGroupUser_Rsp, ev::Ev_MT_BLL_RestGetPublicGroupUser_Fin_Rsp,
       "[CMtServiceRestHandler::Ev_MT_RestGetPublicGroupUser_Rsp]...\n",
       "[CMtServiceRestHandler::Ev_MT_RestGetPublicGroupUser_Fin_Rsp]...\n",
       &CMtServiceRestHandler::OnRestGetPublicGroupUserRsp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    BridgeEnv env;
    env.rest.Subscribe({c.outRequest});
    FakePeer watch = env.Bus().Fake("watch");
    watch.Subscribe({c.outFinal});
    env.Bus().RunUntilIdle();
    CMtServiceRestHandler& rest = RestLaterRoadModule();

    svctest::ServiceLogCapture log(env.Fixture().Base() + "/bridge_rest_later_public.log");
    env.A().Send(c.request, mtpbtest::Str("group-3"));
    auto req = env.rest.Expect(c.outRequest);
    req.WithPath(RestLaterRoadRoute(env.A()));
    ASSERT_TRUE(req.Found());
    const mt::TRestErrorInfo ok = RestLaterRoadOk();
    const mt::TU32 one = mtpbtest::U32(1);
    const mt::TU32 two = mtpbtest::U32(2);
    env.rest.Reply(req, c.page, {ok, one});
    env.rest.Reply(req, c.page, {ok, two});
    env.rest.Reply(req, c.finalPage, {ok});
    env.A().Expect(c.outPage).With(ok).With(one).WithPath({});
    env.A().Expect(c.outPage).With(ok).With(two).WithPath({});
    env.A().Expect(c.outFinal).WithBodyCount(1).With(ok).WithPath({});
    // The final page also went to its subscribers.
    watch.Expect(c.outFinal).From(kServiceIid).WithBodyCount(1);

    // Any other name leaves as the final page; no message, nothing taken.
    CMtMsg other;
    other.SetMsgId(ev::Ev_MT_RestGetGroup_Rsp);
    other.AddBody(mtpbtest::U32(9));
    EXPECT_EQ((rest.*c.handler)(&other, 0, 0), 1u);
    env.Bus().RunUntilIdle();
    watch.Expect(c.outFinal).From(kServiceIid).WithBodyCount(1).With(mtpbtest::U32(9));
    EXPECT_EQ((rest.*c.handler)(nullptr, 0, 0), 0u);
    env.Bus().RunUntilIdle();
    log.Stop();

    const std::string text = log.Text();
    size_t pages = 0;
    for (size_t at = text.find(c.pageLine); at != std::string::npos; at = text.find(c.pageLine, at + 1)) ++pages;
    EXPECT_EQ(pages, 2u) << text;
    size_t finals = 0;
    for (size_t at = text.find(c.finalLine); at != std::string::npos; at = text.find(c.finalLine, at + 1)) ++finals;
    EXPECT_EQ(finals, 2u) << text;
    env.A().ExpectNothingElse();
    env.rest.ExpectNothingElse();
    watch.ExpectNothingElse();
  }
}

// The REST service sends the feedback's result without a route: it goes to
// the subscribers of the desktop side's name, then the request that ends the
// pending feedback goes to the REST service, in that order; success and
// failure alike.
TEST(BridgeRestLaterRoad, FeedbackResultThenTheBodylessRequestThatEndsIt) {
  BridgeEnv env;
  FakePeer watch = env.Bus().Fake("watch");
  watch.Subscribe({ev::Ev_MT_BLL_CreateTerminalFeedback_Rsp, ev::Ev_MT_CreateTerminalFeedback_Req});
  env.rest.Subscribe({ev::Ev_MT_CreateTerminalFeedback_Req});
  for (mtapitest::ApiSession* s : {&env.A(), &env.B()}) s->Subscribe({ev::Ev_MT_BLL_CreateTerminalFeedback_Rsp});
  env.Bus().RunUntilIdle();

  const mt::TBOOL32 yes = mtpbtest::Bool(true);
  const mt::TBOOL32 no = mtpbtest::Bool(false);
  const mt::TString id = mtpbtest::Str("feedback-5530");
  const mt::TU32 code = mtpbtest::U32(20009);
  const struct {
    const char* name;
    const google::protobuf::Message* bodies[2];
  } cases[] = {
      {"success", {&yes, &id}},
      {"failure", {&no, &code}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMtMsg rsp;
    rsp.SetMsgId(ev::Ev_MT_CreateTerminalFeedback_Rsp);
    for (const google::protobuf::Message* body : c.bodies) rsp.AddBody(*body);
    env.rest.Send(rsp);
    env.Bus().RunUntilIdle();

    watch.Expect(ev::Ev_MT_BLL_CreateTerminalFeedback_Rsp)
        .From(kServiceIid)
        .WithBodyCount(2)
        .With(*c.bodies[0])
        .With(*c.bodies[1])
        .WithPath({});
    watch.Expect(ev::Ev_MT_CreateTerminalFeedback_Req).From(kServiceIid).WithBodyCount(0).WithPath({});
    for (mtapitest::ApiSession* s : {&env.A(), &env.B()}) {
      s->Expect(ev::Ev_MT_BLL_CreateTerminalFeedback_Rsp).WithBodyCount(2).With(*c.bodies[0]).With(*c.bodies[1]);
    }
    env.rest.Expect(ev::Ev_MT_CreateTerminalFeedback_Req).WithBodyCount(0).WithPath({});
    watch.ExpectNothingElse();
    env.rest.ExpectNothingElse();
    env.A().ExpectNothingElse();
    env.B().ExpectNothingElse();
  }
}

}  // namespace
