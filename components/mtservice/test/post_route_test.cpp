// The service's posting operations: what reaches the bus (a fake in its
// place, so the header is seen exactly as posted), and the protocol-side
// target read from the data store.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtserviceabstracthandler.h"
#include "mtservicetest/service_fixture.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

using mtbustest::BusHarness;
using mtbustest::BusHarnessOptions;
using mtbustest::FakePeer;

constexpr uint32_t kServiceInsId = 0x830001;

// The bus replaced by a fake: every post of the service lands in its inbox.
class PostRouteTest : public testing::Test {
 protected:
  PostRouteTest() : bus_(BusHarnessOptions{true, false}) { dispatch_ = bus_.Fake(kMtDispatchApp); }

  static CMtMsg Make(const std::string& session, const std::vector<std::string>& path) {
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_BLL_SrvStart_Cmd);
    msg.SetSessionId(session);
    msg.SetReqPath(path);
    msg.AddBody(mtpbtest::Str("mtrest"));
    return msg;
  }

  BusHarness bus_;
  FakePeer dispatch_;
};

struct RouteCase {
  const char* name;
  bool postTo;  // CMtServiceAbstractHandler::PostTo, else PostMsgToDispatch
  uint32_t mode;
  const char* session;
  std::vector<std::string> path;
  const char* wantSession;
  std::vector<std::string> wantPath;
};

TEST_F(PostRouteTest, RouteModesOfBothPostsSetSessionAndPath) {
  const RouteCase cases[] = {
      {"dispatch request pushes the session and empties it", false, 0, "7*0", {"1*0"}, "", {"1*0", "7*0"}},
      {"dispatch request without a session leaves the path", false, 0, "", {"1*0"}, "", {"1*0"}},
      {"dispatch reply pops the last hop", false, 1, "9*0", {"1*0", "2*0"}, "2*0", {"1*0"}},
      {"dispatch reply on an empty path: subscribers only", false, 1, "9*0", {}, "", {}},
      {"dispatch notify empties the session", false, 2, "7*0", {"1*0"}, "", {"1*0"}},
      {"dispatch other modes notify", false, 5, "7*0", {}, "", {}},
      {"postto request pushes and keeps the session", true, 0, "7*0", {"1*0"}, "7*0", {"1*0", "7*0"}},
      {"postto reply pops the last hop", true, 1, "9*0", {"1*0", "2*0"}, "2*0", {"1*0"}},
      {"postto reply on an empty path", true, 1, "9*0", {}, "", {}},
      {"postto forward keeps the sender", true, 2, "7*0", {"1*0"}, "7*0", {"1*0"}},
      {"postto other modes forward", true, 5, "7*0", {}, "7*0", {}},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMtMsg msg = Make(c.session, c.path);
    const uint32_t posted = c.postTo ? CMtServiceAbstractHandler::PostTo(msg, c.mode) : PostMsgToDispatch(msg, c.mode, 0);
    EXPECT_EQ(posted, 1u);
    bus_.RunUntilIdle();
    dispatch_.Expect(ev::Ev_MT_BLL_SrvStart_Cmd)
        .From(kServiceInsId)
        .WithSession(c.wantSession)
        .WithPath(c.wantPath)
        .WithUserData("")
        .With(mtpbtest::Str("mtrest"));
    dispatch_.ExpectNothingElse();
  }
}

TEST_F(PostRouteTest, ProtocolTargetIsThePaWhenTheMcInfoCannotBeRead) {
  // No data store runs here: emMt_Rt_MCInfo cannot be read.
  CMtMsg cmd = Make("7*0", {});
  PostMsgToPa(cmd);
  CMtMsg viaFlag = Make("7*0", {});
  EXPECT_EQ(PostMsgToDispatch(viaFlag, emRouteNotify, 1), 1u);
  bus_.RunUntilIdle();
  dispatch_.Expect(ev::Ev_MT_BLL_SrvStart_Cmd).WithUserData(kMtpaUserId).WithSession("7*0");
  dispatch_.Expect(ev::Ev_MT_BLL_SrvStart_Cmd).WithUserData(kMtpaUserId).WithSession("");
  dispatch_.ExpectNothingElse();
}

// A message too large to encode is dropped with an ERROR line: the global
// post's under the service's module, the handler base's under the record
// module.
TEST_F(PostRouteTest, AMessageTooLargeToEncodeIsNotPosted) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "post_route_encode.log");
  ASSERT_TRUE(errors.started());
  (void)mtLogRegModule("MDL_MTSERVICE", "mtservice", 0);  // as the service registers it at its start
  (void)mtLogRegModule("MDL_RECORD", "mtservice", 0);  // as the service registers it at its start
  CMtMsg big = Make("7*0", {"1*0"});
  big.AddBody(mtpbtest::Str(std::string(70000, 'x')));
  EXPECT_EQ(PostMsgToDispatch(big, emRouteNotify, 0), 0u);
  CMtMsg big2 = Make("7*0", {});
  big2.AddBody(mtpbtest::Str(std::string(70000, 'x')));
  EXPECT_EQ(CMtServiceAbstractHandler::PostTo(big2, emRouteNotify), 0u);
  bus_.RunUntilIdle();
  dispatch_.ExpectNothingElse();
  const std::string text = errors.Text();
  errors.Stop();
  EXPECT_NE(text.find("MDL_MTSERVICE [::PostMsgToDispatch] msg encode failed, msg=Ev_MT_BLL_SrvStart_Cmd\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("MDL_RECORD [CMtServiceAbstractHandler::PostToDispatch] msg encode failed, "
                      "msg=Ev_MT_BLL_SrvStart_Cmd\n"),
            std::string::npos)
      << text;
}

TEST_F(PostRouteTest, SubscribeMsgMapPostsOneCommandWithTheNamesAscending) {
  class Handler : public CMtServiceAbstractHandler {
   public:
    Handler() : CMtServiceAbstractHandler(nullptr) {}
    uint32_t On(CMtMsg*, uint32_t, uint32_t) { return 1; }
  } handler;
  const char* names[] = {
      ev::Ev_MT_SrvStartResult_Ntf,     ev::Ev_MT_BLL_SrvBind_Cmd,        ev::Ev_MT_UnSubscribe_Cmd,
      ev::Ev_MT_BLL_SrvEnd_Cmd,         ev::Ev_MT_SrvKeepAlive_Ntf,       ev::Ev_MT_BLL_SrvUnBind_Cmd,
      ev::Ev_MT_BLL_SrvStart_Cmd,       ev::Ev_MT_SrvEndtResult_Ntf,      ev::Ev_MT_BLL_GetDataShareSrvCmd,
      ev::Ev_MT_BLL_SrvDelSrvDefListCmd, ev::Ev_MT_Subscribe_Cmd,         ev::Ev_MT_BLL_SrvAddSrvDefListCmd,
      ev::Ev_MT_BLL_SrvModifySrvDefListCmd,
  };
  ASSERT_EQ(std::size(names), 13u);
  for (const char* name : names) ASSERT_EQ(handler.RegMsgHandler(name, &Handler::On), 1);
  EXPECT_EQ(SubscribeMsgMap(handler), 1u);
  bus_.RunUntilIdle();

  std::vector<std::string> sorted(std::begin(names), std::end(names));
  std::sort(sorted.begin(), sorted.end());
  mt::TSubsMsgID want;
  for (const std::string& name : sorted) want.add_msgid(name);
  dispatch_.Expect(ev::Ev_MT_Subscribe_Cmd).From(kServiceInsId).WithSession("").WithBodyCount(1).With(want);
  dispatch_.ExpectNothingElse();

  // The base's own posts of a handler without an owner leave from the service too.
  EXPECT_EQ(handler.GetPostSrcId(), kServiceInsId);
  mt::TSubsMsgID one;
  one.add_msgid(ev::Ev_MT_BLL_SrvBind_Cmd);
  EXPECT_EQ(handler.SubscribeMsg(one), 1u);
  bus_.RunUntilIdle();
  dispatch_.Expect(ev::Ev_MT_Subscribe_Cmd).From(kServiceInsId).WithSession("").With(one);
  dispatch_.ExpectNothingElse();
}

// A request answered with a new message: the request's session pushed onto
// its path, then reply mode, so the session (or, without one, the path's
// last hop) becomes the answer's session and the answer keeps the request's
// own path; a request with neither gets no answer. The same for an answer the
// caller made itself.
TEST_F(PostRouteTest, AnswerRequestGoesBackAlongTheRequestsRoute) {
  const struct {
    const char* name;
    const char* session;
    std::vector<std::string> path;
    bool answered;
    const char* wantSession;
    std::vector<std::string> wantPath;
  } cases[] = {
      {"session, no path", "7*0", {}, true, "7*0", {}},
      {"session and path", "7*0", {"1*0", "2*0"}, true, "7*0", {"1*0", "2*0"}},
      {"path, no session: the last hop", "", {"1*0", "2*0"}, true, "2*0", {"1*0"}},
      {"neither", "", {}, false, "", {}},
  };
  const mt::TString first = mtpbtest::Str("call-7");
  const mt::TU32 second = mtpbtest::U32(3);
  for (const auto& c : cases) for (const bool built : {false, true}) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(built ? "an answer made by the caller (AnswerRequestWith)" : "bodies copied in (AnswerRequest)");
    CMtMsg req = Make(c.session, c.path);
    if (built) {
      CMtMsg rsp;
      rsp.SetMsgId(ev::Ev_MT_BLL_Conf_GetCallId_Rsp);
      rsp.AddBody(first);
      rsp.AddBody(second);
      AnswerRequestWith(req, rsp);
    } else {
      AnswerRequest(req, ev::Ev_MT_BLL_Conf_GetCallId_Rsp, {&first, &second});
    }
    bus_.RunUntilIdle();
    if (c.answered) {
      dispatch_.Expect(ev::Ev_MT_BLL_Conf_GetCallId_Rsp)
          .From(kServiceInsId)
          .WithSession(c.wantSession)
          .WithPath(c.wantPath)
          .WithUserData("")
          .WithBodyCount(2)
          .With(first)
          .With(second);
    }
    dispatch_.ExpectNothingElse();
  }
}

// On the real bus: an answer to a request that came without a session (a
// handler called directly) reaches the hop its path names, not every
// subscriber of the answer's name; without a path nobody gets one.
TEST(PostAnswerRequest, AnswerWithoutASessionGoesToThePathNotToTheSubscribers) {
  mtservicetest::ServiceFixture fx;
  FakePeer asker = fx.Bus().Fake("asker");
  FakePeer bystander = fx.Bus().Fake("bystander");
  bystander.Subscribe({ev::Ev_MT_BLL_Conf_GetCallId_Rsp});
  fx.Bus().RunUntilIdle();

  CMtMsg viaPath;
  viaPath.SetMsgId(ev::Ev_MT_BLL_Conf_GetCallId_Req);
  viaPath.SetReqPath({asker.Key()});
  const mt::TString body = mtpbtest::Str("call-8");
  AnswerRequest(viaPath, ev::Ev_MT_BLL_Conf_GetCallId_Rsp, {&body});
  fx.Bus().RunUntilIdle();
  asker.Expect(ev::Ev_MT_BLL_Conf_GetCallId_Rsp).From(kServiceInsId).WithPath({}).With(body);
  // The bus also hands a message addressed to a session to the name's subscribers.
  (void)bystander.Allow(ev::Ev_MT_BLL_Conf_GetCallId_Rsp);
  asker.ExpectNothingElse();
  bystander.ExpectNothingElse();

  CMtMsg neither;
  neither.SetMsgId(ev::Ev_MT_BLL_Conf_GetCallId_Req);
  AnswerRequest(neither, ev::Ev_MT_BLL_Conf_GetCallId_Rsp, {&body});
  fx.Bus().RunUntilIdle();
  asker.ExpectNothingElse();
  bystander.ExpectNothingElse();
}

// With the real bus and data store: the protocol-side target follows the
// inner MC's state.
TEST(PostPaTarget, TheInnerMcInAConferenceTakesTheProtocolCommands) {
  mtservicetest::ServiceFixture fx;
  FakePeer pa = fx.Bus().Fake("mtpa");
  pa.Subscribe({ev::Ev_MT_BLL_SrvStart_Cmd});
  fx.Bus().RunUntilIdle();

  struct Case {
    const char* name;
    bool write;
    bool inConf;
    const char* userData;
  } const cases[] = {
      {"no record", false, false, kMtpaUserId},
      {"inner mc in a conference", true, true, kMtmcUserId},
      {"inner mc idle", true, false, kMtpaUserId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.write) {
      mt::TInnerMCRunInfo mc;
      mc.set_mc_is_exist(true);
      mc.set_mc_is_inconf(c.inConf);
      ASSERT_EQ(mtDscSetData("emMt_Rt_MCInfo", &mc), 0);
    }
    CMtMsg cmd;
    cmd.SetMsgId(ev::Ev_MT_BLL_SrvStart_Cmd);
    PostMsgToPa(cmd);
    fx.Bus().RunUntilIdle();
    pa.Expect(ev::Ev_MT_BLL_SrvStart_Cmd).WithUserData(c.userData);
    pa.ExpectNothingElse();
  }
}

}  // namespace
