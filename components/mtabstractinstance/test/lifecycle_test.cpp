// The lifecycle of a component's application: platform bring-up, the kernel
// connection at the kernel port, start with its start result, keep-alives on
// the virtual clock and end report, and the failures of each step; the
// application table; the state helper.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "absins_platform.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtapps.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtabstractinstance/mtstate.h"
#include "mtlog/logclient.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/clock.h"
#include "zur/node.h"
#include "zur/post.h"
#include "zur/timer.h"
#include "zur/zur.h"
#include "zurtest/file_environment.h"
#include "zurtest/loopback.h"
#include "zurtest/temp_dir.h"

namespace {

using abstest::Recorder;
using abstest::WaitFor;

constexpr char kModule[] = "MDL_LCTEST";

// A bus that keeps every message it gets, whole (encoded: messages do not
// copy).
struct Got {
  std::string name;
  std::string encoded;
  uint32_t srcId = 0;
};
Recorder<Got>& BusGot() {
  static Recorder<Got> r;
  return r;
}
class CRecordingBusIns : public CAbstractIns {
 public:
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t) override {
    std::string encoded;
    (void)msg->Encode(encoded);
    BusGot().Add({msg->GetMsgId(), encoded, srcId});
    return 1;
  }
};
using CRecordingBusApp = zTemplate<CRecordingBusIns, 1>;

std::unique_ptr<CMtMsg> Decoded(const Got& g) {
  auto msg = std::make_unique<CMtMsg>();
  EXPECT_TRUE(msg->Decode(g.encoded.data(), static_cast<uint16_t>(g.encoded.size())));
  return msg;
}

std::vector<Got> GotNamed(const std::string& name) {
  std::vector<Got> out;
  for (const Got& g : BusGot().All()) {
    if (g.name == name) out.push_back(g);
  }
  return out;
}

// A component of the test: its own application row.
constexpr uint16_t kTestApp = 3201;
constexpr TMtAppRow kTestAppRow = {"lctest", kTestApp, 80, 200, 0};
constexpr TMtComponentRow kTestRow = {
    kTestApp, kModule, {"lctest", 7000, "lctest-2.0", 1000, true, 29499, true}, &kTestAppRow};

// Its instance refuses to end its daemon: QuitApp times out.
class CStubbornReportingIns : public CMtReportingIns {
 public:
  void DaemonInsExit() override {}
};
using CStubbornApp = zTemplate<CStubbornReportingIns, 1>;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The component log written into a file of a fresh directory, read back
// once the log is stopped.
class TestLog {
 public:
  explicit TestLog(const std::string& prefix) : dir_(prefix), file_(dir_.path() + "/mtlog.txt") {
    started_ = !dir_.path().empty() && mtLogInit(file_.c_str(), 0, "") == 0;
    mtLogRegModule(kModule, "lctest", 0);
    mtLogEnableAll(1);  // the file output
  }
  bool Started() const { return started_; }
  // Stops the log (it returns once what was logged is in the file).
  std::string StopAndRead() {
    mtLogStop();
    return ReadFile(file_);
  }

 private:
  zurtest::TempDir dir_;
  std::string file_;
  bool started_ = false;
};

// With stepping on: moves the manual clock in steps of 100 ms, running every
// due timer and every handler after each, until the bus has n keep-alives
// (at most 3000 ms); the time moved.
uint64_t AdvanceUntilKeepAlives(size_t n) {
  uint64_t moved = 0;
  while (GotNamed(ev::Ev_MT_SrvKeepAlive_Ntf).size() < n && moved < 3000) {
    ZurClockAdvance(100);
    moved += 100;
    ZurTimerRunOnce();
    if (!abstest::Stepping::RunUntilIdle()) break;
  }
  return moved;
}

// Each test brings the platform up through the lifecycle and ends it.
class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(1, MtEnsurePlatform(kModule, "LifecycleTest"));
    BusGot().Clear();
    bus_ = new CRecordingBusApp;
    ASSERT_EQ(1, MtStartApp(bus_, "dispatch", MT_DISPATCH_APPID, 80, 200, 0, 0));
  }
  void TearDown() override {
    ZurClockSetManual(false);
    EXPECT_EQ(1, QuitApp(bus_));
    EXPECT_TRUE(abstest::WaitAppGone(bus_, MT_DISPATCH_APPID));
    delete bus_;
  }
  CRecordingBusApp* bus_ = nullptr;
};

// Lowering the limit of open files makes the platform's socket pair fail.
TEST(LifecyclePlatform, FailedInitGivesZeroAndABringUpHappensOnce) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizer runtime opens descriptors of its own on first use (its
  // memory checks) and keeps a failure made while none are left.
  GTEST_SKIP() << "no file descriptors to spare under a sanitizer";
#endif
  ASSERT_FALSE(ZurIsInitialized());
  rlimit saved{};
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
  int open = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++open;
  }
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(open);
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &low));
  const int failed = MtEnsurePlatform(kModule, "LifecycleTest");
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &saved));
  EXPECT_EQ(0, failed);
  EXPECT_FALSE(ZurIsInitialized());

  EXPECT_EQ(1, MtEnsurePlatform(kModule, "LifecycleTest"));
  EXPECT_TRUE(ZurIsInitialized());
  EXPECT_EQ(1, MtEnsurePlatform(kModule, "LifecycleTest"));  // already up: nothing done
}

TEST_F(Lifecycle, ReportsStartKeepAlivesOnTheClockAndTheEnd) {
  ZurManualClock clk;
  // Timers fall due on 100 ms steps of the platform clock: start on a step.
  if (const uint64_t intoStep = clk.NowMs() % 100; intoStep != 0) clk.Advance(100 - intoStep);
  ZurTimerRunOnce();
  // The test thread runs every handler: after RunUntilIdle, what the
  // applications would do is done.
  abstest::Stepping stepping;
  ASSERT_EQ(1, MtComponentStartApp(kTestRow));
  EXPECT_TRUE(MtComponentIsRunning(kTestRow));
  EXPECT_EQ(&kTestRow, MtFindComponentRow(kTestApp));
  ASSERT_TRUE(abstest::Stepping::RunUntilIdle());

  const std::vector<Got> start = GotNamed(ev::Ev_MT_SrvStartResult_Ntf);
  ASSERT_EQ(1u, start.size());
  const std::unique_ptr<CMtMsg> decoded = Decoded(start[0]);
  const CMtMsg& s = *decoded;
  EXPECT_EQ(MtAppInsId(kTestApp), start[0].srcId);
  ASSERT_EQ(3u, s.GetBodyCount());
  ASSERT_NE(nullptr, s.GetBody<mt::TBOOL32>(0));
  EXPECT_TRUE(s.GetBody<mt::TBOOL32>(0)->value());
  const auto* info = s.GetBody<mt::TSrvKeepLiveInfo>(1);
  ASSERT_NE(nullptr, info);
  EXPECT_EQ("lctest", info->sysalias());
  EXPECT_EQ(kTestApp, info->mtaid());
  EXPECT_EQ(7000u, info->time());
  ASSERT_NE(nullptr, s.GetBody<mt::TString>(2));
  EXPECT_EQ("lctest-2.0", s.GetBody<mt::TString>(2)->value());
  EXPECT_EQ(1u, BusGot().Count());

  // Exactly one keep-alive per period (1000 ms), none before; the timer is
  // re-armed when one goes out.
  for (size_t n : {1u, 2u}) {
    EXPECT_EQ(1000u, AdvanceUntilKeepAlives(n)) << n;
    EXPECT_EQ(n, GotNamed(ev::Ev_MT_SrvKeepAlive_Ntf).size());
  }
  for (const Got& g : GotNamed(ev::Ev_MT_SrvKeepAlive_Ntf)) {
    const std::unique_ptr<CMtMsg> alive = Decoded(g);
    ASSERT_EQ(1u, alive->GetBodyCount());
    ASSERT_NE(nullptr, alive->GetBody<mt::TU32>(0));
    EXPECT_EQ(kTestApp, alive->GetBody<mt::TU32>(0)->value());
  }

  // A second start while it runs changes nothing.
  EXPECT_EQ(1, MtComponentStartApp(kTestRow));
  ASSERT_TRUE(abstest::Stepping::RunUntilIdle());
  EXPECT_EQ(1u, GotNamed(ev::Ev_MT_SrvStartResult_Ntf).size());

  // The stop waits for the application's end (stepping it here).
  ASSERT_EQ(1, MtComponentStopApp(kTestRow));
  EXPECT_FALSE(MtComponentIsRunning(kTestRow));
  // The report is on its way to the bus's task when the stop returns.
  ASSERT_TRUE(abstest::Stepping::RunUntilIdle());
  const std::vector<Got> end = GotNamed(ev::Ev_MT_SrvEndtResult_Ntf);
  ASSERT_EQ(1u, end.size());
  const std::unique_ptr<CMtMsg> e = Decoded(end[0]);
  ASSERT_EQ(2u, e->GetBodyCount());
  ASSERT_NE(nullptr, e->GetBody<mt::TBOOL32>(0));
  EXPECT_TRUE(e->GetBody<mt::TBOOL32>(0)->value());
  ASSERT_NE(nullptr, e->GetBody<mt::TU32>(1));
  EXPECT_EQ(kTestApp, e->GetBody<mt::TU32>(1)->value());
  EXPECT_EQ(1u, GotNamed(ev::Ev_MT_SrvStartResult_Ntf).size());

  // No keep-alive outlives the application; stopping again is harmless.
  const size_t got = BusGot().Count();
  clk.Advance(3000);
  ZurTimerRunOnce();
  ASSERT_TRUE(abstest::Stepping::RunUntilIdle());
  EXPECT_EQ(got, BusGot().Count());
  EXPECT_EQ(1, MtComponentStopApp(kTestRow));
}

TEST_F(Lifecycle, RefusedCreationAndStuckStopGiveZeroAndAreLogged) {
  TestLog log("lifecycle_log");
  ASSERT_TRUE(log.Started());

  // An id the platform refuses; one the table does not know.
  static constexpr TMtAppRow kBadAppRow = {"lcbad", 0xFFFF, 80, 200, 0};
  static constexpr TMtComponentRow kBadRow = {0xFFFF, kModule, {"lcbad", 1, "", 1000}, &kBadAppRow};
  static constexpr TMtComponentRow kUnknownRow = {3299, kModule, {}};
  EXPECT_EQ(0, MtComponentStartApp(kBadRow, nullptr, "LcStart"));
  EXPECT_EQ(0, MtComponentStartApp(kUnknownRow, nullptr, "LcStart"));
  EXPECT_FALSE(MtComponentIsRunning(kUnknownRow));

  // Its daemon never ends: the stop times out after 101 polls.
  ZurManualClock clk;
  auto* stuck = new CStubbornApp;
  static constexpr TMtAppRow kStuckAppRow = {"lcstuck", kTestApp + 1, 80, 200, 0};
  static constexpr TMtComponentRow kStuckRow = {kStuckAppRow.appId, kModule, {}, &kStuckAppRow};
  ASSERT_EQ(1, MtComponentStartApp(kStuckRow, stuck, "LcStart"));
  uint64_t moved = 0;
  EXPECT_EQ(0, abstest::RunWhileMovingClock([&] { return MtComponentStopApp(kStuckRow, stuck, "LcStop"); }, 100,
                                            &moved));
  EXPECT_GE(moved, 101u * 100u);
  EXPECT_TRUE(MtComponentIsRunning(kStuckRow));
  ASSERT_EQ(0, ZurPost(ZurMakeIID(kStuckRow.appId, CINSTANCE_DAEMON), ZUR_QUIT, nullptr, 0, 0, CINSTANCE_ALIAS, 0,
                       2000));
  EXPECT_TRUE(abstest::WaitAppGone(stuck, kStuckRow.appId));
  delete stuck;

  const std::string text = log.StopAndRead();
  EXPECT_NE(std::string::npos, text.find("[LcStart] create app lcbad(65535) failed")) << text;
  EXPECT_NE(std::string::npos, text.find("[LcStart] application 3299 is not in the table")) << text;
  EXPECT_NE(std::string::npos, text.find("[LcStop] lcstuck(3202) did not quit in time")) << text;
  // Nothing was reported for the refused application.
  EXPECT_TRUE(GotNamed(ev::Ev_MT_SrvStartResult_Ntf).empty());
}

// ---- the kernel connection

// The kernel of a test: nodes it accepted, with the peer's port.
std::atomic<uint32_t> g_kernelAccepted{0};
std::atomic<uint16_t> g_kernelPeerPort{0};
int KernelAccept(uint32_t node, uint16_t* /*app*/, uint32_t /*ip*/, uint16_t port) {
  g_kernelPeerPort.store(port);
  g_kernelAccepted.store(node);
  abstest::NotifyRecorded();  // ends the test's WaitFor at once
  return 1;
}

uint16_t LocalPortOf(int sock) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

// Puts the kernel port back to its default and forgets the kernel node when
// a test ends, however it ends.
struct KernelDefaults {
  ~KernelDefaults() {
    MtSetKernelPort(kMtDefaultKernelPort);
    MtSetKernelNodeId(0);
  }
};

TEST_F(Lifecycle, KernelNodeConnectsToTheSetPortOnly) {
  EXPECT_EQ(kMtDefaultKernelPort, MtKernelPort());
  const KernelDefaults restore;
  MtSetKernelNodeId(0);

  // A kernel listening on a port of its own choosing.
  g_kernelAccepted.store(0);
  const int kernel = ZurCreateTcpNode(0, 0, true, &KernelAccept);  // loopback, ephemeral port
  ASSERT_GE(kernel, 0);
  const uint16_t port = LocalPortOf(kernel);
  ASSERT_NE(0, port);
  MtSetKernelPort(port);
  EXPECT_EQ(port, MtKernelPort());

  // Without keepNode the node is made but posts keep their kernel node.
  ASSERT_EQ(1, MtConnectKernelNode(kModule, "[LcKernel] connect failed", false));
  EXPECT_EQ(0u, MtGetKernelNodeId());
  ASSERT_TRUE(WaitFor([] { return g_kernelAccepted.load() != 0; }));
  const uint32_t first = g_kernelAccepted.exchange(0);

  const uint32_t mode = 1;
  ASSERT_EQ(1, MtConnectKernel(&mode, kModule, "[LcKernel] connect failed"));
  const uint32_t node = MtGetKernelNodeId();
  ASSERT_NE(0u, node);
  TZurNodeAddr addr{};
  ASSERT_EQ(1, ZurGetNodeAddr(node, &addr));
  EXPECT_EQ(htonl(INADDR_LOOPBACK), addr.dwPeerIp);
  EXPECT_EQ(port, addr.wPeerPort);
  // The kernel accepted this very connection.
  ASSERT_TRUE(WaitFor([] { return g_kernelAccepted.load() != 0; }));
  EXPECT_EQ(addr.wLocalPort, g_kernelPeerPort.load());

  (void)ZurDisconnectTcpNode(first);
  (void)ZurDisconnectTcpNode(node);
  MtSetKernelNodeId(0);
  EXPECT_EQ(1, ZurCloseTcpNode(kernel));

  // Nothing listens at the kernel port: a port held bound only, so that the
  // connect is refused at once and nobody else can take the port meanwhile.
  TestLog log("lifecycle_kernel");
  ASSERT_TRUE(log.Started());
  const zurtest::HeldPort refusing(zurtest::PortUse::kBoundOnly);
  ASSERT_NE(0, refusing.port());
  MtSetKernelPort(refusing.port());
  EXPECT_EQ(0, MtConnectKernelNode(kModule, "[LcKernel] kept node refused\n", true));
  EXPECT_EQ(0, MtConnectKernel(&mode, kModule, "[LcKernel] run mode 1 refused\n"));
  EXPECT_EQ(0u, MtGetKernelNodeId());
  const uint32_t apart = 0;  // run mode 0: the kernel is in this process, no connect
  EXPECT_EQ(1, MtConnectKernel(&apart, kModule, "[LcKernel] not tried\n"));
  EXPECT_EQ(1, MtConnectKernel(nullptr, kModule, "[LcKernel] not tried\n"));

  const std::string text = log.StopAndRead();
  EXPECT_NE(std::string::npos, text.find("[LcKernel] kept node refused")) << text;
  EXPECT_NE(std::string::npos, text.find("[LcKernel] run mode 1 refused")) << text;
  EXPECT_EQ(std::string::npos, text.find("[LcKernel] not tried")) << text;
}

// ---- the application table

TEST(MtApps, IdsAreUniqueAndBothLookupsFindEveryRowAndAlias) {
  std::set<uint16_t> ids;
  std::set<std::string> names;
  for (const TMtAppRow& row : kMtApps) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(ids.insert(row.appId).second) << "id used twice";
    EXPECT_TRUE(names.insert(row.name).second) << "name used twice";
    EXPECT_EQ(&row, MtFindApp(std::string_view(row.name)));
    EXPECT_EQ(&row, MtFindApp(row.appId));
  }
  for (const TMtAppAlias& alias : kMtAppAliases) {
    SCOPED_TRACE(alias.name);
    EXPECT_FALSE(names.count(alias.name)) << "an alias is not a row";
    ASSERT_NE(nullptr, MtFindApp(std::string_view(alias.name)));
    EXPECT_EQ(alias.appId, MtFindApp(std::string_view(alias.name))->appId);
  }

  struct Case {
    const char* name;
    uint16_t appId;  // 0: not found
  };
  const Case cases[] = {
      {"mtservice", 131}, {"mtsec", 137},   {"mtsecure", 137},  {"MtSysCtrl", 102}, {"mtsysctrl", 102},
      {"dispatch", 107},  {"access", 106},  {"mtapi5.0", 110},  {"cfgsrv", 126},    {"FileLog", 300},
      {"MTSERVICE", 0},   {"", 0},          {"mtserv", 0},
  };
  for (const Case& c : cases) {
    const TMtAppRow* row = MtFindApp(std::string_view(c.name));
    EXPECT_EQ(c.appId, row != nullptr ? row->appId : 0) << c.name;
  }
  EXPECT_EQ(nullptr, MtFindApp(uint16_t{0}));
  EXPECT_EQ(nullptr, MtFindApp(uint16_t{3001}));
  // The log client lies below the table and carries the id as its default.
  EXPECT_EQ(kMtFileLogApp, TMtLogInitParam{}.wFileLogAppId);
  EXPECT_EQ(MT_DISPATCH_IID, MtAppInsId(kMtDispatchApp));
  static_assert(MtAppRow(kMtDispatchApp).stackSize == 0x200000);
}

// ---- a list of names bound to one handler

class CListHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;
  uint32_t OnFixed(CMtMsg*, uint32_t, uint32_t) { return 1; }
  uint32_t OnKey(CMtMsg* msg, uint32_t, uint32_t) {
    keys.push_back(msg->GetMsgId());
    return 1;
  }
  int OnTick(CMessage*) { return 1; }
  std::vector<std::string> keys;
};
const TMtMsgRoute<CListHandler> kListRoutes[] = {{ev::Ev_MT_Fixed_Cmd, &CListHandler::OnFixed}};
const TMtTimerRoute<CListHandler> kListTimers[] = {{77, &CListHandler::OnTick}};

TEST_F(Lifecycle, AListOfNamesBindsToOneHandlerAndIsSubscribedWithTheTable) {
  CListHandler h;
  h.SetPostSrcId(MtAppInsId(kTestApp));
  const char* const keys[] = {ev::Ev_MT_SetB_Cmd, ev::Ev_MT_SetA_Cmd};
  ASSERT_EQ(1, h.InitRoutes(kListRoutes, kListTimers, std::span(keys), &CListHandler::OnKey));
  EXPECT_EQ((std::vector<std::string>{ev::Ev_MT_Fixed_Cmd, ev::Ev_MT_SetA_Cmd, ev::Ev_MT_SetB_Cmd}), h.GetMsgNames());
  EXPECT_TRUE(h.IsTimerRegistered(77));
  ASSERT_TRUE(WaitFor([] { return !GotNamed(ev::Ev_MT_Subscribe_Cmd).empty(); }));
  const std::unique_ptr<CMtMsg> sub = Decoded(GotNamed(ev::Ev_MT_Subscribe_Cmd)[0]);
  const auto* subs = sub->GetBody<mt::TSubsMsgID>(0);
  ASSERT_NE(nullptr, subs);
  EXPECT_EQ((std::vector<std::string>{ev::Ev_MT_Fixed_Cmd, ev::Ev_MT_SetA_Cmd, ev::Ev_MT_SetB_Cmd}),
            std::vector<std::string>(subs->msgid().begin(), subs->msgid().end()));

  for (const char* name : {ev::Ev_MT_SetA_Cmd, ev::Ev_MT_SetB_Cmd}) {
    CMtMsg m;
    m.SetMsgId(name);
    EXPECT_EQ(1u, h.HandleMsg(&m, 0, 0));
  }
  EXPECT_EQ((std::vector<std::string>{ev::Ev_MT_SetA_Cmd, ev::Ev_MT_SetB_Cmd}), h.keys);

  // A std::string list without subscribing.
  const std::vector<std::string> more = {ev::Ev_MT_SetC_Cmd};
  EXPECT_EQ(1, h.RegMsgHandlers(more, &CListHandler::OnKey));
  EXPECT_TRUE(h.IsMsgRegistered(ev::Ev_MT_SetC_Cmd));
  h.ExitRoutes();
  EXPECT_TRUE(h.GetMsgNames().empty());
}

// ---- states

enum class Login { kIdle, kWaiting, kIn };
constexpr const char* kLoginNames[] = {"idle", "waiting", "logged in"};

TEST_F(Lifecycle, EnterStateLogsOldAndNewAndReturnsThePrevious) {
  TestLog log("lifecycle_state");
  ASSERT_TRUE(log.Started());

  TMtState<Login, 3> state{kModule, "CLoginTest", kLoginNames, Login::kIdle};
  EXPECT_TRUE(state.Is(Login::kIdle));
  EXPECT_EQ(Login::kIdle, state.EnterState(Login::kWaiting));
  EXPECT_TRUE(state.Is(Login::kWaiting));
  EXPECT_FALSE(state.Is(Login::kIdle));
  EXPECT_EQ(Login::kWaiting, state.EnterState(Login::kIn));
  EXPECT_EQ(Login::kIn, state.Get());
  EXPECT_EQ(Login::kIn, state.EnterState(Login::kIn));  // re-entering is a change too
  EXPECT_STREQ("logged in", state.Name(Login::kIn));
  EXPECT_STREQ("?", state.Name(static_cast<Login>(7)));

  const std::string text = log.StopAndRead();
  const size_t first = text.find("[CLoginTest] state idle -> waiting");
  const size_t second = text.find("[CLoginTest] state waiting -> logged in");
  EXPECT_NE(std::string::npos, first) << text;
  EXPECT_NE(std::string::npos, second) << text;
  EXPECT_LT(first, second);
  EXPECT_NE(std::string::npos, text.find("[CLoginTest] state logged in -> logged in")) << text;
}

}  // namespace

namespace {

// Stops the platform's tasks before the process tears its statics down.
class QuitPlatformEnv : public ::testing::Environment {
 public:
  void TearDown() override {
    if (ZurIsInitialized()) ZurQuit();
  }
};
const ::testing::Environment* const kQuitPlatform = zurtest::AddFileEnvironment(__FILE__, new QuitPlatformEnv);

}  // namespace
