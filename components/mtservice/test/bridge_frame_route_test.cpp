// The bridge frame on the real bus: a row's post routine and route mode
// decide which session a forwarded message reaches and which path it
// carries; a name without a row is declined; a handler that declines after
// the rename hands the renamed message to the later modules; the entry line
// of a row at INFO, at DEBUG or not at all; a module's life after Exit.

#include <memory>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <log4cplus/logger.h>

#include "modules/mtservicebridge.h"
#include "modules/mtservicedcshandler.h"
#include "mtbustest/bus_harness.h"
#include "mtlog/logclient.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservicehandlermgr.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"

namespace {

using mtbustest::FakePeer;

const uint32_t kBridgeFrameServiceIid = MtAppInsId(kMtServiceApp);

// A bridge module whose rows a test sets; a row with a handler of its own
// forwards and then answers the handler's fixed result.
class BridgeFrameProbe : public CMtServiceBridgeModule<BridgeFrameProbe> {
 public:
  static constexpr char kClassName[] = "BridgeFrameProbe";
  static constexpr char kSourceFile[] = "bridgeframeprobe.cpp";
  // No rows or subscription of its own (the test binds what it needs).
  static std::span<const TBridgeRow> Rows() { return {}; }
  static std::span<const char* const> Subscription() { return {}; }

  void SetRows(std::vector<TBridgeRow> rows) {
    m_vecRows = std::move(rows);
    BindRows(m_vecRows);
  }
  // Forwards (log, rename, post), then declines.
  uint32_t OnForwardThenDecline(CMtMsg* msg, uint32_t, uint32_t) {
    (void)Forward(*msg);
    return 0;
  }

 private:
  friend class CMtServiceModule<BridgeFrameProbe>;
  BridgeFrameProbe() : CMtServiceBridgeModule(nullptr) {}
  std::vector<TBridgeRow> m_vecRows;
};

// A later module of the table: notes the names it was offered.
class BridgeFrameLater : public CMtServiceBridgeModule<BridgeFrameLater> {
 public:
  static constexpr char kClassName[] = "BridgeFrameLater";
  static constexpr char kSourceFile[] = "bridgeframelater.cpp";
  // No rows or subscription of its own (the test binds what it needs).
  static std::span<const TBridgeRow> Rows() { return {}; }
  static std::span<const char* const> Subscription() { return {}; }

  void Bind(const char* name) { (void)RegMsgHandler(name, &BridgeFrameLater::OnAny); }
  uint32_t OnAny(CMtMsg* msg, uint32_t, uint32_t) {
    offered.push_back(msg->GetMsgId());
    return 1;
  }
  std::vector<std::string> offered;

 private:
  friend class CMtServiceModule<BridgeFrameLater>;
  BridgeFrameLater() : CMtServiceBridgeModule(nullptr) {}
};

// The frame's modules and the handler manager, outside the service: the
// test offers messages itself; the posts reach the real bus.
class BridgeFrameTest : public testing::Test {
 protected:
  BridgeFrameTest() {
    named_ = fx_.Bus().Fake("named");
    hop_ = fx_.Bus().Fake("hop");
    watch_ = fx_.Bus().Fake("watch");
    watch_.Subscribe({ev::Ev_MT_SrvStart_Cmd});
    fx_.Bus().RunUntilIdle();
    probe_ = BridgeFrameProbe::GetInstance();
  }
  ~BridgeFrameTest() override {
    for (uint32_t i = 0; i < kMtServiceModuleNum; ++i) CMtServiceModulesMgr::SetModuleForTest(i, nullptr);
    if (CMtServiceMsgHandlerMgr::Exists()) CMtServiceMsgHandlerMgr::GetInstance()->Release();
    BridgeFrameProbe::GetInstance()->Exit();
    BridgeFrameLater::GetInstance()->Exit();
  }

  static TBridgeRow Row(EmBridgePost post, uint32_t mode, EmBridgeLog log = EmBridgeLog::kInfo,
                        const char* text = nullptr) {
    return TBridgeRow{ev::Ev_MT_BLL_SrvStart_Cmd, ev::Ev_MT_SrvStart_Cmd, post, mode, log, "OnProbeSrvStartCmd",
                      nullptr, text};
  }
  static CMtMsg Incoming(const std::string& session, const std::vector<std::string>& path) {
    CMtMsg msg = svctest::Msg(ev::Ev_MT_BLL_SrvStart_Cmd, mtpbtest::Str("whiteboard"), mtpbtest::U32(7));
    msg.SetSessionId(session);
    msg.SetReqPath(path);
    msg.SetUserData("ud");
    msg.SetSeqId(41);
    return msg;
  }

  mtservicetest::ServiceFixture fx_;
  FakePeer named_;  // the session id of the incoming message
  FakePeer hop_;    // the last hop of its path
  FakePeer watch_;  // subscribes the outgoing name
  BridgeFrameProbe* probe_ = nullptr;
};

TEST_F(BridgeFrameTest, PostRoutineAndModeDecideTheSessionReachedAndThePath) {
  using enum EmBridgePost;
  const std::string s = named_.Key();
  const std::string h = hop_.Key();
  enum Reach { kSubscribers, kNamed, kHop };
  struct Case {
    const char* name;
    EmBridgePost post;
    uint32_t mode;
    std::string session;
    std::vector<std::string> path;
    Reach reach;  // besides the subscribers
    std::vector<std::string> wantPath;
  } const cases[] = {
      {"dispatch request: the session becomes the last hop", kDispatch, 0, s, {h}, kSubscribers, {h, s}},
      {"dispatch request without a session: path as it was", kDispatch, 0, "", {h}, kSubscribers, {h}},
      {"dispatch request, empty session and path", kDispatch, 0, "", {}, kSubscribers, {}},
      {"dispatch reply: back to the last hop", kDispatch, 1, s, {"1*0", h}, kHop, {"1*0"}},
      {"dispatch reply on an empty path: subscribers only", kDispatch, 1, s, {}, kSubscribers, {}},
      {"dispatch forward: subscribers only, path kept", kDispatch, 2, s, {h}, kSubscribers, {h}},
      {"dispatch mode 7 is forward", kDispatch, 7, s, {h}, kSubscribers, {h}},
      {"postto request: pushed and still to the session", kPostTo, 0, s, {h}, kNamed, {h, s}},
      {"postto request without a session", kPostTo, 0, "", {h}, kSubscribers, {h}},
      {"postto reply: back to the last hop", kPostTo, 1, s, {h}, kHop, {}},
      {"postto reply on an empty path", kPostTo, 1, s, {}, kSubscribers, {}},
      {"postto forward keeps the session", kPostTo, 2, s, {h}, kNamed, {h}},
      {"postto mode 7 is forward", kPostTo, 7, s, {}, kNamed, {}},
      {"postto forward without a session", kPostTo, 2, "", {}, kSubscribers, {}},
      {"no session, request: nothing pushed", kPostToNoSession, 0, s, {h}, kSubscribers, {h}},
      {"no session, reply: back to the last hop", kPostToNoSession, 1, s, {h}, kHop, {}},
      {"no session, reply on an empty path", kPostToNoSession, 1, s, {}, kSubscribers, {}},
      {"no session, forward", kPostToNoSession, 2, s, {h}, kSubscribers, {h}},
      {"no session, mode 7", kPostToNoSession, 7, "", {}, kSubscribers, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    probe_->SetRows({Row(c.post, c.mode)});
    CMtMsg msg = Incoming(c.session, c.path);
    EXPECT_EQ(probe_->HandleMsg(&msg, 0, 0), 1u);
    fx_.Bus().RunUntilIdle();
    auto got = watch_.Expect(ev::Ev_MT_SrvStart_Cmd)
                   .From(kBridgeFrameServiceIid)
                   .WithPath(c.wantPath)
                   .WithUserData("ud")
                   .WithBodyCount(2)
                   .With(mtpbtest::Str("whiteboard"))
                   .With(mtpbtest::U32(7));
    if (got.Found()) {
      EXPECT_EQ(got.Msg().GetSeqId(), 41u);
    }
    if (c.reach == kNamed) named_.Expect(ev::Ev_MT_SrvStart_Cmd).WithPath(c.wantPath);
    if (c.reach == kHop) hop_.Expect(ev::Ev_MT_SrvStart_Cmd).WithPath(c.wantPath);
    named_.ExpectNothingElse();
    hop_.ExpectNothingElse();
    watch_.ExpectNothingElse();
  }
}

TEST_F(BridgeFrameTest, ANameWithoutARowIsDeclinedAndDropped) {
  probe_->SetRows({Row(EmBridgePost::kDispatch, emRouteNotify)});
  CMtServiceModulesMgr::SetModuleForTest(emMtModuleDcs, probe_);
  CMtMsg other = svctest::Msg(ev::Ev_MT_BLL_SrvEnd_Cmd, mtpbtest::Str("x"));
  EXPECT_EQ(probe_->HandleMsg(&other, 0, 0), 0u);
  EXPECT_EQ(probe_->OnForward(&other, 0, 0), 0u);  // the shared forwarding has no row for it either
  EXPECT_EQ(CMtServiceMsgHandlerMgr::GetInstance()->HandleMsg(&other, 0, 0), 0u);
  EXPECT_EQ(other.GetMsgId(), ev::Ev_MT_BLL_SrvEnd_Cmd);
  fx_.Bus().RunUntilIdle();
  watch_.ExpectNothingElse();
  named_.ExpectNothingElse();
}

TEST_F(BridgeFrameTest, AHandlerDecliningAfterTheRenameHandsTheNewNameOn) {
  TBridgeRow row = Row(EmBridgePost::kDispatch, emRouteNotify);
  row.fn = BridgeFn(&BridgeFrameProbe::OnForwardThenDecline);
  probe_->SetRows({row});
  BridgeFrameLater* later = BridgeFrameLater::GetInstance();
  later->Bind(ev::Ev_MT_SrvStart_Cmd);
  CMtServiceModulesMgr::SetModuleForTest(emMtModuleIm, probe_);
  CMtServiceModulesMgr::SetModuleForTest(emMtModuleRest, later);

  CMtMsg msg = Incoming(named_.Key(), {});
  EXPECT_EQ(CMtServiceMsgHandlerMgr::GetInstance()->HandleMsg(&msg, 0, 0), 1u);
  EXPECT_EQ(later->offered, std::vector<std::string>{ev::Ev_MT_SrvStart_Cmd});
  fx_.Bus().RunUntilIdle();
  watch_.Expect(ev::Ev_MT_SrvStart_Cmd).From(kBridgeFrameServiceIid);  // posted once, by the first
  watch_.ExpectNothingElse();
}

TEST_F(BridgeFrameTest, EntryLineAtInfoWithFileAtDebugWithoutOrNone) {
  struct Case {
    const char* name;
    EmBridgeLog log;
    const char* text;
  } const cases[] = {
      {"info", EmBridgeLog::kInfo, nullptr},
      {"debug", EmBridgeLog::kDebug, nullptr},
      {"none", EmBridgeLog::kNone, nullptr},
      {"a text of its own", EmBridgeLog::kInfo, "[BridgeFrameProbe::OnProbeSrvStartCmd] own text\n"},
  };
  svctest::LevelLogCapture log(fx_.Base() + "/bridge_frame.log");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    probe_->SetRows({Row(EmBridgePost::kDispatch, emRouteNotify, c.log, c.text)});
    const size_t allFrom = log.All().size();
    const size_t infoFrom = log.InfoUp().size();
    CMtMsg msg = Incoming("", {});
    EXPECT_EQ(probe_->HandleMsg(&msg, 0, 0), 1u);
    fx_.Bus().RunUntilIdle();
    watch_.Expect(ev::Ev_MT_SrvStart_Cmd);  // posted whatever the line

    const std::string usual = "[BridgeFrameProbe::OnProbeSrvStartCmd]...\n";
    const std::string allText = log.All().substr(allFrom);
    const std::string infoText = log.InfoUp().substr(infoFrom);
    switch (c.log) {
      case EmBridgeLog::kInfo: {
        const std::string line = c.text != nullptr ? c.text : usual;
        // File and line in front, once.
        const std::regex withFile(R"(\(bridgeframeprobe\.cpp:\d+\))" +
                                  std::regex_replace(line, std::regex(R"([\[\]\.\\])"), R"(\$&)"));
        EXPECT_TRUE(std::regex_search(infoText, withFile)) << infoText;
        EXPECT_EQ(infoText.find(line), infoText.rfind(line)) << infoText;
        if (c.text != nullptr) {
          EXPECT_EQ(allText.find(usual), std::string::npos) << allText;
        }
        break;
      }
      case EmBridgeLog::kDebug:
        EXPECT_NE(allText.find(usual), std::string::npos) << allText;
        EXPECT_EQ(allText.find("(bridgeframeprobe.cpp:"), std::string::npos) << allText;
        EXPECT_EQ(infoText.find(usual), std::string::npos) << infoText;
        break;
      case EmBridgeLog::kNone:
        EXPECT_EQ(allText.find("BridgeFrameProbe"), std::string::npos) << allText;
        break;
    }
  }
}

// The data-conference module's life: Exit deletes it, the next getter makes
// a new, uninitialised one that declines everything until Init.
TEST_F(BridgeFrameTest, AfterExitTheGetterMakesAnEmptyModule) {
  CMtServiceDcsHandler* first = CMtServiceDcsHandler::GetInstance();
  first->Init();
  fx_.Bus().RunUntilIdle();
  EXPECT_EQ(first->GetMsgNames().size(), CMtServiceDcsHandler::Rows().size());
  first->Exit();

  CMtServiceDcsHandler* second = CMtServiceDcsHandler::GetInstance();
  EXPECT_TRUE(second->GetMsgNames().empty());
  CMtMsg msg = svctest::Msg(ev::Ev_MT_DCS_Oper_Ntf, mtpbtest::Str("op"));
  EXPECT_EQ(second->HandleMsg(&msg, 0, 0), 0u);
  EXPECT_EQ(msg.GetMsgId(), ev::Ev_MT_DCS_Oper_Ntf);
  EXPECT_EQ(CMtServiceDcsHandler::GetInstance(), second);  // one module until the next Exit
  second->Init();
  EXPECT_EQ(second->GetMsgNames().size(), CMtServiceDcsHandler::Rows().size());
  second->Exit();
  // Exit of one module leaves the others alone.
  EXPECT_EQ(BridgeFrameProbe::GetInstance(), probe_);
  fx_.Bus().RunUntilIdle();
}

}  // namespace
