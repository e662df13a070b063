// The component bases on a real platform: a component application built on
// CAbstractIns and CAbstractMsgHandler beside a fake bus (application 107).
// Start and subscription, routing by name and by timer id (virtual clock),
// posting with session id and request path, the instance states, the
// message history, the trace and the application stop.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "absins_platform.h"
#include "mtmsg/msgnames.h"
#include "zur/app.h"
#include "zur/shell.h"
#include "zur/timer.h"
#include "zurtest/file_environment.h"

using namespace abstest;

namespace {

constexpr uint16_t kAppId = 200;
constexpr uint32_t kInsId = ZurMakeIID(kAppId, 1);
constexpr uint32_t kTimerA = 29412;
constexpr uint32_t kTimerB = 29413;

// What the component under test did, in order.
struct Call {
  std::string what;    // "init", "exit", "proc", "timerA", "timerB", "echo", ...
  std::string name;    // message name for "proc"
  uint32_t value = 0;  // init parameter, proc result, source id
  uint32_t node = 0;
};
Recorder<Call>& Calls() {
  static Recorder<Call> r;
  return r;
}
std::vector<Call> CallsOf(const std::string& what) {
  std::vector<Call> out;
  for (const Call& c : Calls().All()) {
    if (c.what == what) out.push_back(c);
  }
  return out;
}

std::atomic<uint32_t> g_initResult{1};

class CTestHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;
  bool Init();
  void Exit() { ExitRoutes(); }

 private:
  uint32_t OnEcho(CMtMsg* req, uint32_t srcId, uint32_t srcNode) {
    Calls().Add({"echo", req->GetMsgId(), srcId, srcNode});
    CMtMsg rsp;
    rsp.SetMsgId(ev::Ev_MT_Echo_Rsp);
    if (const auto* v = req->GetBody<mt::TU32>(0)) rsp.AddBody(*v);
    EXPECT_EQ(1, Reply(*req, rsp));
    return 1;
  }
  uint32_t OnForward(CMtMsg* req, uint32_t, uint32_t) {
    req->SetMsgId(ev::Ev_MT_Fwd2_Req);
    EXPECT_EQ(1, PostRequest(*req));
    return 1;
  }
  uint32_t OnAnswer(CMtMsg* rsp, uint32_t, uint32_t) {
    rsp->SetMsgId(ev::Ev_MT_Final_Rsp);
    EXPECT_EQ(1, PostReply(*rsp));
    return 1;
  }
  uint32_t OnNotify(CMtMsg*, uint32_t, uint32_t) {
    CMtMsg ntf;
    ntf.SetMsgId(ev::Ev_MT_Thing_Ntf);
    ntf.SetSessionId("1*0");
    EXPECT_EQ(1, PostNotify(ntf));
    return 1;
  }
  uint32_t OnZero(CMtMsg*, uint32_t, uint32_t) { return 0; }
  uint32_t OnSetTimers(CMtMsg*, uint32_t, uint32_t) {
    SetTimer(kTimerA, 5000);
    SetTimer(kTimerB, 300);
    return 1;
  }
  uint32_t OnKillTimer(CMtMsg*, uint32_t, uint32_t) {
    KillTimer(kTimerA);
    return 1;
  }
  uint32_t OnUnsubscribe(CMtMsg*, uint32_t, uint32_t) {
    const std::vector<std::string> names = {ev::Ev_MT_Echo_Req, ev::Ev_MT_Zero_Cmd};
    EXPECT_EQ(1, UnSubscribeMsgs(names));
    return 1;
  }
  int OnTimerA(CMessage* m) {
    Calls().Add({"timerA", "", m->event, 0});
    return 1;
  }
  int OnTimerB(CMessage* m) {
    Calls().Add({"timerB", "", m->event, 0});
    return 1;
  }

  static const TMtMsgRoute<CTestHandler> kRoutes[];
  static const TMtTimerRoute<CTestHandler> kTimers[];
};

const TMtMsgRoute<CTestHandler> CTestHandler::kRoutes[] = {
    {ev::Ev_MT_Echo_Req, &CTestHandler::OnEcho},
    {ev::Ev_MT_Fwd_Req, &CTestHandler::OnForward},
    {ev::Ev_MT_Answer_Rsp, &CTestHandler::OnAnswer},
    {ev::Ev_MT_Notify_Cmd, &CTestHandler::OnNotify},
    {ev::Ev_MT_Zero_Cmd, &CTestHandler::OnZero},
    {ev::Ev_MT_Timer_Cmd, &CTestHandler::OnSetTimers},
    {ev::Ev_MT_Kill_Cmd, &CTestHandler::OnKillTimer},
    {ev::Ev_MT_Unsub_Cmd, &CTestHandler::OnUnsubscribe},
};
const TMtTimerRoute<CTestHandler> CTestHandler::kTimers[] = {
    {kTimerA, &CTestHandler::OnTimerA},
    {kTimerB, &CTestHandler::OnTimerB},
};

// After the tables: InitRoutes takes them with their bounds.
bool CTestHandler::Init() { return InitRoutes(kRoutes, kTimers) == 1; }

class CTestIns : public CAbstractIns {
 public:
  uint32_t InsInit(uint32_t initParam) override {
    const uint32_t result = g_initResult.load();  // read before the test sees the record
    Calls().Add({"init", "", initParam, GetInsID()});
    if (result == 0) return 0;
    return handler_.Init() ? 1 : 0;
  }
  void InsExit() override {
    handler_.Exit();
    Calls().Add({"exit", "", 0, GetInsID()});
  }
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override {
    const uint32_t ret = handler_.HandleMsg(msg, srcId, srcNode);
    Calls().Add({"proc", msg->GetMsgId(), ret, 0});
    return ret;
  }
  uint32_t MessageProc(CMessage* msg) override { return static_cast<uint32_t>(handler_.HandleMsg(msg)); }

 private:
  CTestHandler handler_{this};
};
using CTestApp = zTemplate<CTestIns, 1>;

// An application whose daemon never ends it.
class CStubbornIns : public CAbstractIns {
 public:
  void DaemonInsExit() override {}
};
using CStubbornApp = zTemplate<CStubbornIns, 1>;

CMtMsg Named(const char* name, const char* session = "", std::vector<std::string> path = {}) {
  CMtMsg m;
  m.SetMsgId(name);
  m.SetSessionId(session);
  m.SetReqPath(path);
  return m;
}

class AbstractInsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls().Clear();
    BusSeen().Clear();
    g_initResult = 1;
    bus_ = new CFakeBusApp;
    ASSERT_EQ(1, MtStartApp(bus_, "dispatch", MT_DISPATCH_APPID, 80, 200, 0, 0));
  }
  void TearDown() override {
    if (app_ != nullptr) {
      EXPECT_EQ(1, QuitApp(app_));
      EXPECT_TRUE(WaitAppGone(app_, kAppId));
      delete app_;
    }
    EXPECT_EQ(1, QuitApp(bus_));
    EXPECT_TRUE(WaitAppGone(bus_, MT_DISPATCH_APPID));
    delete bus_;
  }
  void StartComponent(uint32_t initParam = 0) {
    app_ = new CTestApp;
    ASSERT_EQ(1, MtStartApp(app_, "mtest", kAppId, 80, 200, 0, initParam));
  }
  // Waits for the n-th "proc" record (the component handled n bus messages).
  bool WaitProcs(size_t n) {
    return WaitFor([&] { return CallsOf("proc").size() >= n; });
  }
  Seen LastBus(const char* name) {
    Seen found;
    for (const Seen& s : BusSeen().All()) {
      if (s.name == name) found = s;
    }
    return found;
  }
  bool WaitBus(const char* name) {
    return WaitFor([&] { return LastBus(name).name == name; });
  }

  CFakeBusApp* bus_ = nullptr;
  CTestApp* app_ = nullptr;
};

TEST_F(AbstractInsTest, StartInitialisesOnceAndSubscribesEveryRouteNameInOneCommand) {
  StartComponent(0x12345678);
  ASSERT_TRUE(WaitBus(ev::Ev_MT_Subscribe_Cmd));
  const auto inits = CallsOf("init");
  ASSERT_EQ(1u, inits.size());
  EXPECT_EQ(0x12345678u, inits[0].value);

  const auto subs = BusSeen().All();
  ASSERT_EQ(1u, subs.size());
  EXPECT_EQ(kInsId, subs[0].srcId);
  EXPECT_EQ(0u, subs[0].srcNode);
  EXPECT_EQ(std::vector<std::string>{"mt.TSubsMsgID"}, subs[0].bodyTypes);
  const std::vector<std::string> ascending = {
      ev::Ev_MT_Answer_Rsp, ev::Ev_MT_Echo_Req,  ev::Ev_MT_Fwd_Req,   ev::Ev_MT_Kill_Cmd,
      ev::Ev_MT_Notify_Cmd, ev::Ev_MT_Timer_Cmd, ev::Ev_MT_Unsub_Cmd, ev::Ev_MT_Zero_Cmd};
  EXPECT_EQ(ascending, subs[0].subsNames);
}

TEST_F(AbstractInsTest, RoutesByNameAndRepliesToTheRequesterKeepingThePath) {
  StartComponent();
  ASSERT_TRUE(WaitBus(ev::Ev_MT_Subscribe_Cmd));

  CMtMsg req = Named(ev::Ev_MT_Echo_Req, "6684673*0", {"7012353*0"});
  mt::TU32 v;
  v.set_value(77);
  req.AddBody(v);
  ASSERT_EQ(1, Deliver(req, kInsId));
  ASSERT_EQ(1, Deliver(Named(ev::Ev_MT_Unknown_Ntf), kInsId));
  ASSERT_EQ(1, Deliver(Named(ev::Ev_MT_Zero_Cmd), kInsId));
  ASSERT_TRUE(WaitProcs(3));

  const auto echo = CallsOf("echo");
  ASSERT_EQ(1u, echo.size());
  EXPECT_EQ(MT_DISPATCH_IID, echo[0].value);  // the source the platform reports
  EXPECT_EQ(0u, echo[0].node);

  const auto procs = CallsOf("proc");
  struct Row {
    const char* name;
    uint32_t result;
  } rows[] = {{ev::Ev_MT_Echo_Req, 1}, {ev::Ev_MT_Unknown_Ntf, 0}, {ev::Ev_MT_Zero_Cmd, 0}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i].name, procs[i].name);
    EXPECT_EQ(rows[i].result, procs[i].value) << rows[i].name;
  }

  ASSERT_TRUE(WaitBus(ev::Ev_MT_Echo_Rsp));
  const Seen rsp = LastBus(ev::Ev_MT_Echo_Rsp);
  EXPECT_EQ("6684673*0", rsp.session);  // back to the requester first
  EXPECT_EQ(std::vector<std::string>{"7012353*0"}, rsp.path);
  EXPECT_EQ(77u, rsp.u32);
  EXPECT_EQ(kInsId, rsp.srcId);
}

TEST_F(AbstractInsTest, ForwardPushesTheRequesterAndTheAnswerPopsItBack) {
  StartComponent();
  ASSERT_TRUE(WaitBus(ev::Ev_MT_Subscribe_Cmd));

  ASSERT_EQ(1, Deliver(Named(ev::Ev_MT_Fwd_Req, "100*0", {"1*0"}), kInsId));
  ASSERT_TRUE(WaitBus(ev::Ev_MT_Fwd2_Req));
  const Seen fwd = LastBus(ev::Ev_MT_Fwd2_Req);
  EXPECT_EQ("", fwd.session);  // to the subscribers of the new name
  EXPECT_EQ((std::vector<std::string>{"1*0", "100*0"}), fwd.path);

  // The answer comes back from whoever served it, carrying the path.
  ASSERT_EQ(1, Deliver(Named(ev::Ev_MT_Answer_Rsp, "300*0", {"1*0", "100*0"}), kInsId));
  ASSERT_TRUE(WaitBus(ev::Ev_MT_Final_Rsp));
  const Seen fin = LastBus(ev::Ev_MT_Final_Rsp);
  EXPECT_EQ("100*0", fin.session);
  EXPECT_EQ(std::vector<std::string>{"1*0"}, fin.path);

  ASSERT_EQ(1, Deliver(Named(ev::Ev_MT_Notify_Cmd, "9*0"), kInsId));
  ASSERT_TRUE(WaitBus(ev::Ev_MT_Thing_Ntf));
  EXPECT_EQ("", LastBus(ev::Ev_MT_Thing_Ntf).session);

  ASSERT_EQ(1, Deliver(Named(ev::Ev_MT_Unsub_Cmd), kInsId));
  ASSERT_TRUE(WaitBus(ev::Ev_MT_UnSubscribe_Cmd));
  EXPECT_EQ((std::vector<std::string>{ev::Ev_MT_Echo_Req, ev::Ev_MT_Zero_Cmd}),
            LastBus(ev::Ev_MT_UnSubscribe_Cmd).subsNames);
}

TEST_F(AbstractInsTest, TimersReachTheirRoutesByIdOnTheVirtualClock) {
  ZurManualClock clk;
  StartComponent();
  ASSERT_TRUE(WaitBus(ev::Ev_MT_Subscribe_Cmd));

  ASSERT_EQ(1, Deliver(Named(ev::Ev_MT_Timer_Cmd), kInsId));
  ASSERT_TRUE(WaitProcs(1));
  // After each move the due timers run here: the timer task may have read
  // the clock just before the move and then sleep past it.
  clk.Advance(400);  // B (300 ms) is due, A (5000 ms) is not
  ZurTimerRunOnce();
  ASSERT_TRUE(WaitFor([] { return CallsOf("timerB").size() == 1; }));
  EXPECT_EQ(kTimerB, CallsOf("timerB")[0].value);
  EXPECT_TRUE(CallsOf("timerA").empty());

  clk.Advance(4700);  // 5100 ms in all
  ZurTimerRunOnce();
  ASSERT_TRUE(WaitFor([] { return CallsOf("timerA").size() == 1; }));
  EXPECT_EQ(kTimerA, CallsOf("timerA")[0].value);

  // A killed timer never fires.
  ASSERT_EQ(1, Deliver(Named(ev::Ev_MT_Timer_Cmd), kInsId));
  ASSERT_EQ(1, Deliver(Named(ev::Ev_MT_Kill_Cmd), kInsId));
  ASSERT_TRUE(WaitProcs(3));
  clk.Advance(6000);
  ZurTimerRunOnce();
  ASSERT_TRUE(WaitFor([] { return CallsOf("timerB").size() == 2; }));
  // The timer pass that posted B is over once the wheel can be run here; a
  // message posted after it queues behind anything that pass posted.
  ZurTimerRunOnce();
  ASSERT_EQ(1, Deliver(Named(ev::Ev_MT_Zero_Cmd), kInsId));
  ASSERT_TRUE(WaitProcs(4));
  EXPECT_EQ(1u, CallsOf("timerA").size());
}

TEST_F(AbstractInsTest, MessagesBeforeInitAndAfterQuitAreDroppedAndHooksRunOnce) {
  g_initResult = 0;  // the first init fails: the instance stays idle
  StartComponent(5);
  ASSERT_TRUE(WaitFor([] { return CallsOf("init").size() == 1; }));
  ASSERT_EQ(1, Deliver(Named(ev::Ev_MT_Zero_Cmd), kInsId));

  g_initResult = 1;
  uint32_t param = 6;
  ASSERT_EQ(0, ZurPost(kInsId, EV_MTINS_INIT, &param, sizeof(param), 0, CINSTANCE_ALIAS, 0, 2000));
  param = 7;  // running: a second init is ignored
  ASSERT_EQ(0, ZurPost(kInsId, EV_MTINS_INIT, &param, sizeof(param), 0, CINSTANCE_ALIAS, 0, 2000));
  ASSERT_EQ(1, Deliver(Named(ev::Ev_MT_Echo_Req), kInsId));
  ASSERT_TRUE(WaitProcs(1));
  const auto inits = CallsOf("init");
  ASSERT_EQ(2u, inits.size());
  EXPECT_EQ(6u, inits[1].value);
  EXPECT_EQ(ev::Ev_MT_Echo_Req, CallsOf("proc")[0].name);  // the early one was dropped

  ASSERT_EQ(0, ZurPost(kInsId, EV_MTINS_QUIT, nullptr, 0, 0, CINSTANCE_ALIAS, 0, 2000));
  ASSERT_EQ(0, ZurPost(kInsId, EV_MTINS_QUIT, nullptr, 0, 0, CINSTANCE_ALIAS, 0, 2000));  // idle: no hook
  ASSERT_EQ(1, Deliver(Named(ev::Ev_MT_Zero_Cmd), kInsId));
  // A marker after everything: a fresh init makes the instance take messages again.
  ASSERT_EQ(0, ZurPost(kInsId, EV_MTINS_INIT, &param, sizeof(param), 0, CINSTANCE_ALIAS, 0, 2000));
  ASSERT_EQ(1, Deliver(Named(ev::Ev_MT_Echo_Req), kInsId));
  ASSERT_TRUE(WaitProcs(2));
  EXPECT_EQ(1u, CallsOf("exit").size());
  const auto procs = CallsOf("proc");
  ASSERT_EQ(2u, procs.size());
  EXPECT_EQ(ev::Ev_MT_Echo_Req, procs[1].name);  // the one after the quit was dropped
}

// An instance that exposes its history to the test.
class CHistoryIns : public CAbstractIns {
 public:
  uint32_t MessageProc(CMtMsg* msg, uint32_t, uint32_t) override {
    if (msg->GetMsgId() == ev::Ev_MT_Show_Cmd) {
      for (const std::string& name : GetLastMsgs()) Calls().Add({"hist", name, 0, 0});
      ShowLastMsgs();
    }
    return 1;
  }
};
using CHistoryApp = zTemplate<CHistoryIns, 1>;

TEST_F(AbstractInsTest, HistoryKeepsTheThirtyMostRecentNames) {
  auto* app = new CHistoryApp;
  ASSERT_EQ(1, MtStartApp(app, "mthist", kAppId + 1, 80, 200, 0, 0));
  const uint32_t ins = ZurMakeIID(kAppId + 1, 1);
  const char* const names[] = {
      ev::Ev_MT_M1_Ntf, ev::Ev_MT_M2_Ntf, ev::Ev_MT_M3_Ntf, ev::Ev_MT_M4_Ntf, ev::Ev_MT_M5_Ntf,
      ev::Ev_MT_M6_Ntf, ev::Ev_MT_M7_Ntf, ev::Ev_MT_M8_Ntf, ev::Ev_MT_M9_Ntf, ev::Ev_MT_M10_Ntf,
      ev::Ev_MT_M11_Ntf, ev::Ev_MT_M12_Ntf, ev::Ev_MT_M13_Ntf, ev::Ev_MT_M14_Ntf, ev::Ev_MT_M15_Ntf,
      ev::Ev_MT_M16_Ntf, ev::Ev_MT_M17_Ntf, ev::Ev_MT_M18_Ntf, ev::Ev_MT_M19_Ntf, ev::Ev_MT_M20_Ntf,
      ev::Ev_MT_M21_Ntf, ev::Ev_MT_M22_Ntf, ev::Ev_MT_M23_Ntf, ev::Ev_MT_M24_Ntf, ev::Ev_MT_M25_Ntf,
      ev::Ev_MT_M26_Ntf, ev::Ev_MT_M27_Ntf, ev::Ev_MT_M28_Ntf, ev::Ev_MT_M29_Ntf, ev::Ev_MT_M30_Ntf,
  };
  for (const char* name : names) ASSERT_EQ(1, Deliver(Named(name), ins));
  ASSERT_EQ(1, Deliver(Named(ev::Ev_MT_Show_Cmd), ins));  // the 31st
  ASSERT_TRUE(WaitFor([] { return CallsOf("hist").size() == 30; }));
  const auto hist = CallsOf("hist");
  EXPECT_EQ(ev::Ev_MT_M2_Ntf, hist.front().name);
  EXPECT_EQ(ev::Ev_MT_M30_Ntf, hist[28].name);
  EXPECT_EQ(ev::Ev_MT_Show_Cmd, hist.back().name);
  EXPECT_EQ(1, QuitApp(app));
  EXPECT_TRUE(WaitAppGone(app, kAppId + 1));
  delete app;
}

// The daemon instance takes bus messages through its own hook.
class CDaemonIns : public CAbstractIns {
 public:
  uint32_t DaemonMessageProc(CMtMsg* msg, CApp* app, uint32_t srcId, uint32_t) override {
    Calls().Add({"daemon", msg->GetMsgId(), srcId, app != nullptr ? app->m_wAppId : 0u});
    return 1;
  }
};
using CDaemonApp = zTemplate<CDaemonIns, 1>;

TEST_F(AbstractInsTest, DaemonTakesBusMessagesWithItsApplication) {
  auto* app = new CDaemonApp;
  const uint16_t id = kAppId + 4;
  ASSERT_EQ(1, MtStartApp(app, "mtdaemon", id, 80, 200, 0, 0));
  ASSERT_EQ(1, Deliver(Named(ev::Ev_MT_Daemon_Cmd), ZurMakeIID(id, CINSTANCE_DAEMON)));
  ASSERT_TRUE(WaitFor([] { return CallsOf("daemon").size() == 1; }));
  const Call c = CallsOf("daemon")[0];
  EXPECT_EQ(ev::Ev_MT_Daemon_Cmd, c.name);
  EXPECT_EQ(MT_DISPATCH_IID, c.value);
  EXPECT_EQ(id, c.node);  // the application the daemon was initialised with
  EXPECT_EQ(1, QuitApp(app));
  EXPECT_TRUE(WaitAppGone(app, id));
  delete app;
}

TEST_F(AbstractInsTest, AMessageLargerThan65535BytesIsNotPosted) {
  StartComponent();
  ASSERT_TRUE(WaitBus(ev::Ev_MT_Subscribe_Cmd));
  CMtMsg big = Named(ev::Ev_MT_Echo_Req);
  mt::TString text;
  text.set_value(std::string(kMtMsgMaxLen, 'x'));
  big.AddBody(text);
  EXPECT_EQ(0, Deliver(big, kInsId));
  EXPECT_EQ(0, MtPostMsgToDispatch(big, kInsId));
  // Just below the limit passes.
  CMtMsg fits = Named(ev::Ev_MT_Echo_Req);
  text.set_value(std::string(kMtMsgMaxLen - 64, 'x'));
  fits.AddBody(text);
  ASSERT_LE(fits.EncodedSize(), kMtMsgMaxLen);
  EXPECT_EQ(1, Deliver(fits, kInsId));
  ASSERT_TRUE(WaitProcs(1));
  EXPECT_EQ(ev::Ev_MT_Echo_Req, CallsOf("proc")[0].name);
}

TEST_F(AbstractInsTest, QuitRunsExitHooksAndReportsTheEnd) {
  StartComponent();
  ASSERT_TRUE(WaitBus(ev::Ev_MT_Subscribe_Cmd));
  EXPECT_EQ(1, QuitApp(app_));
  EXPECT_FALSE(CAppRef(kAppId));
  EXPECT_EQ(1u, CallsOf("exit").size());
  EXPECT_TRUE(WaitAppGone(app_, kAppId));
  delete app_;
  app_ = nullptr;
}

TEST_F(AbstractInsTest, QuitThatTimesOutIsReportedAsFailureAfter101Polls) {
  ZurManualClock clk;
  auto* app = new CStubbornApp;
  const uint16_t id = kAppId + 2;
  ASSERT_EQ(1, MtStartApp(app, "mtstubborn", id, 80, 200, 0, 0));
  const uint64_t before = clk.NowMs();
  ::testing::internal::CaptureStdout();
  uint64_t moved = 0;
  EXPECT_EQ(0, RunWhileMovingClock([app] { return QuitApp(app); }, 100, &moved));
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_GE(clk.NowMs() - before, 101u * 100u);
  EXPECT_EQ(clk.NowMs() - before, moved);
  EXPECT_NE(std::string::npos, out.find("dwTime=100...")) << out;  // the 101st poll
  EXPECT_EQ(std::string::npos, out.find("dwTime=101")) << out;
  EXPECT_NE(std::string::npos, out.find("[QuitApp 202] quit timeout")) << out;
  EXPECT_EQ(std::string::npos, out.find("quit success")) << out;
  EXPECT_TRUE(CAppRef(id));  // still there
  // End it for real.
  ASSERT_EQ(0, ZurPost(ZurMakeIID(id, CINSTANCE_DAEMON), ZUR_QUIT, nullptr, 0, 0, CINSTANCE_ALIAS, 0, 2000));
  EXPECT_TRUE(WaitAppGone(app, id));
  delete app;
}

TEST_F(AbstractInsTest, StartRefusesNullArgumentsAndCreatesNothing) {
  CTestApp app;
  EXPECT_EQ(0, MtStartApp(&app, nullptr, kAppId + 3, 80, 200, 0, 0));
  EXPECT_EQ(0, MtStartApp(nullptr, "x", kAppId + 3, 80, 200, 0, 0));
  EXPECT_FALSE(CAppRef(kAppId + 3));
  EXPECT_TRUE(CallsOf("init").empty());
}

TEST_F(AbstractInsTest, TraceWithThresholdZeroPrintsEveryBusMessageAndMaxPrintsNone) {
  StartComponent();
  ASSERT_TRUE(WaitBus(ev::Ev_MT_Subscribe_Cmd));
  // The trace line follows the handler; the instance takes its mailbox in
  // order: once a later request is in its handler, the line is out.
  size_t echoes = 0;
  const auto deliverZero = [&] {
    EXPECT_EQ(1, Deliver(Named(ev::Ev_MT_Zero_Cmd), kInsId));
    EXPECT_EQ(1, Deliver(Named(ev::Ev_MT_Echo_Req), kInsId));
    ++echoes;
    return WaitFor([&] { return CallsOf("echo").size() == echoes; });
  };

  EXPECT_EQ(0, mttracemsg(0xFFFFFFFFu, 0));
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(deliverZero());
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string::npos, out.find("msg->Ev_MT_Zero_Cmd")) << out;

  EXPECT_EQ(0, mttracemsg(0, 0));
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(deliverZero());
  out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, out.find("rcvapp:200, rcvins:1, msg->Ev_MT_Zero_Cmd, dwIntv->")) << out;

  EXPECT_EQ(0, mttracemsg(0, kAppId + 50));  // another application only
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(deliverZero());
  out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string::npos, out.find("msg->Ev_MT_Zero_Cmd")) << out;
  mttracemsg(10, 0);
}

TEST(AbstractInsCommands, RegisteredAndVersionPrinted) {
  MtAbsInsRegCmd();
  for (const char* cmd : {"mtabstractinstancehelp", "mtabstractinstancever", "mttracemsg 10 0"}) {
    int result = -1;
    EXPECT_EQ(0, ZurShellRunLine(cmd, &result)) << cmd;
    EXPECT_EQ(0, result) << cmd;
  }
  MtSetKernelNodeId(5);
  EXPECT_EQ(5u, MtGetKernelNodeId());
  MtSetKernelNodeId(0);
}

const ::testing::Environment* const kPlatform = zurtest::AddFileEnvironment(__FILE__, new PlatformEnv);

}  // namespace
