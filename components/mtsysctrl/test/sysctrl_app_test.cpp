// The service manager as an application: bus messages reach it on its own
// task, start functions run there, results and keep-alives land in the data
// store, the watch runs on the platform's virtual clock, and a quit that
// times out is reported as a failure. The test thread runs the applications
// one handler at a time (the bus harness's pump); no bus is started: the
// tests post as the bus themselves.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtsysctrl/mtsysctrl.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "sysctrl_fixture.h"
#include "zur/app.h"
#include "zur/clock.h"
#include "zur/post.h"
#include "zur/shell.h"
#include "zur/step.h"

namespace {

using namespace std::chrono_literals;

constexpr uint16_t kStandInAppId = 150;
constexpr uint32_t kStandInTime = 3000;

// ---- a stand-in component: its start function reports its start as a real
// component does (straight to the manager's instance).
std::mutex g_mu;
std::string g_startThread;
std::atomic<int> g_starts{0};
std::atomic<int> g_stops{0};

int PostToManager(const CMtMsg& msg) { return MtPostMsgToIns(msg, kMtSysCtrlInsId, 0, ZurMakeIID(kStandInAppId, 1)); }

int StandInStart(void*) {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_startThread = name;
  }
  ++g_starts;
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_SrvStartResult_Ntf);
  mt::TBOOL32 ok;
  ok.set_value(true);
  mt::TSrvKeepLiveInfo info;
  info.set_sysalias("standin");
  info.set_mtaid(kStandInAppId);
  info.set_time(kStandInTime);
  mt::TString ver;
  ver.set_value("standin-1.0");
  ntf.AddBody(ok);
  ntf.AddBody(info);
  ntf.AddBody(ver);
  PostToManager(ntf);
  return 1;
}
int StandInStop() { return ++g_stops, 1; }
int FailingStop() { return 0; }

// ---- a component that does not quit: its task blocks until released (it
// waits for the test, so the pump counts it as settled meanwhile).
constexpr uint16_t kStuckAppId = 151;
constexpr uint16_t kEvBlock = 40001;
std::mutex g_gateMu;
std::condition_variable g_gateCv;
std::atomic<bool> g_gateOpen{false};
std::atomic<bool> g_blocked{false};

class StuckIns : public CAbstractIns {
 public:
  uint32_t MessageProc(CMessage* msg) override {
    if (msg->event != kEvBlock) return 0;
    g_blocked = true;
    ZurStepWaitScope waiting([] { return g_gateOpen.load(); });
    std::unique_lock<std::mutex> lock(g_gateMu);
    g_gateCv.wait(lock, [] { return g_gateOpen.load(); });
    return 1;
  }
};
zTemplate<StuckIns, 1> g_stuckApp;
int StuckStart(void*) { return 1; }
int StuckStop() { return QuitApp(&g_stuckApp); }

void OpenGate() {
  {
    std::lock_guard<std::mutex> lock(g_gateMu);
    g_gateOpen = true;
  }
  g_gateCv.notify_all();
}

// ---- a fake bus that records the names posted to it.
std::mutex g_busMu;
std::vector<std::string> g_busNames;
std::vector<std::string> g_subscribed;

class FakeBusIns : public CAbstractIns {
 public:
  uint32_t MessageProc(CMtMsg* m, uint32_t, uint32_t) override {
    std::lock_guard<std::mutex> lock(g_busMu);
    g_busNames.push_back(m->GetMsgId());
    if (const auto* s = m->GetBody<mt::TSubsMsgID>(0)) g_subscribed.assign(s->msgid().begin(), s->msgid().end());
    return 1;
  }
};
zTemplate<FakeBusIns, 1> g_fakeBus;

// ---- helpers
void PostCmd(const std::string& name, const std::string& alias) {
  CMtMsg m;
  m.SetMsgId(name);
  mt::TString s;
  s.set_value(alias);
  m.AddBody(s);
  ASSERT_EQ(1, MtPostMsgToIns(m, kMtSysCtrlInsId, 0, MT_DISPATCH_IID));
}

void PostKeepAlive(uint32_t aid) {
  CMtMsg m;
  m.SetMsgId(ev::Ev_MT_SrvKeepAlive_Ntf);
  mt::TU32 id;
  id.set_value(aid);
  m.AddBody(id);
  ASSERT_EQ(1, MtPostMsgToIns(m, kMtSysCtrlInsId, 0, MT_DISPATCH_IID));
}

// The saved row of an alias (empty when absent or nothing is saved).
mt::TServiceInfo SavedRow(const std::string& alias) {
  mt::TMutiTServiceInfoRtData all;
  if (mtDscGetData("emMt_Rt_SysCtrlSrvInfo", &all) != 0) return {};
  for (const auto& e : all.tserviceinfo()) {
    if (e.sysalias() == alias) return e;
  }
  return {};
}

class SysCtrlAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartDataStoreOnce();
    bus_ = std::make_unique<mtbustest::BusHarness>(mtbustest::BusHarnessOptions{true, false});
    mt::TMutiTServiceInfoRtData reset;  // one blank row (an empty value is not stored)
    reset.add_tserviceinfo();
    ASSERT_EQ(0, mtDscSetData("emMt_Rt_SysCtrlSrvInfo", &reset));
    g_starts = g_stops = 0;
    auto* reg = CSysCtrlLoadLib::GetInstance();
    reg->Clear();
    ASSERT_EQ(1, reg->OnAdd("standin", StandInStart, StandInStop));
  }
  void TearDown() override {
    if (running_) {
      EXPECT_EQ(stopResult_, MtSysCtrlAppStop());
    }
    CSysCtrlLoadLib::GetInstance()->Clear();
  }
  void StartManager() {
    ASSERT_EQ(1, bus_->Call([] { return MtSysCtrlAppStart(); }));
    running_ = true;
  }
  void StartStandIn() {
    PostCmd(ev::Ev_MT_SrvStart_Cmd, "standin");
    bus_->RunUntilIdle();
    ASSERT_EQ(kStandInAppId, SavedRow("standin").mtaid());
  }

  // After TearDown: the manager's stop runs while the bus is still pumped.
  std::unique_ptr<mtbustest::BusHarness> bus_;
  bool running_ = false;
  int stopResult_ = 1;
};

TEST_F(SysCtrlAppTest, StartCommandRunsTheStartFunctionOnTheManagersTask) {
  StartManager();
  StartStandIn();
  EXPECT_EQ(1, g_starts.load());
  {
    std::lock_guard<std::mutex> lock(g_mu);
    EXPECT_EQ("MtSysCtrl", g_startThread);
  }
  const mt::TServiceInfo row = SavedRow("standin");
  EXPECT_EQ(mt::emSysSrvState_Running, row.srvstate());
  EXPECT_EQ(mt::emSysKLState_Alive, row.srvklstate());
  EXPECT_EQ(kStandInTime, row.time());
  EXPECT_EQ("standin-1.0", row.version());
  EXPECT_EQ(mt::emSysStartMod_By_lib, row.startmod());
  // The manager stops the component when it ends.
  ASSERT_EQ(1, MtSysCtrlAppStop());
  running_ = false;
  EXPECT_EQ(1, g_stops.load());
}

TEST_F(SysCtrlAppTest, ShellDumpsRunOnTheManagersTask) {
  StartManager();
  StartStandIn();
  static std::atomic<int> onManager{0};
  static std::atomic<int> elsewhere{0};
  onManager = elsewhere = 0;
  MtSetDumpHook([](uint32_t insId, uint32_t) {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    ++(std::string(name) == "MtSysCtrl" && insId == kMtSysCtrlInsId ? onManager : elsewhere);
  });
  for (const char* line : {"mtsysctrlshowservice", "mtsysctrlshowdefservice", "mtsysctrllastmsg"}) {
    int result = -1;
    EXPECT_EQ(0, bus_->Call([&] { return ZurShellRunLine(line, &result); })) << line;
    EXPECT_EQ(0, result) << line;
  }
  bus_->RunUntilIdle();
  EXPECT_EQ(3, onManager.load());
  MtSetDumpHook(nullptr);
  EXPECT_EQ(0, elsewhere.load());
}

TEST_F(SysCtrlAppTest, KeepAlivesAreStoredAndASilentComponentIsFlagged) {
  StartManager();
  StartStandIn();
  const uint32_t started = SavedRow("standin").timestamp();
  bus_->AdvanceBy(2000ms);
  PostKeepAlive(kStandInAppId);
  bus_->RunUntilIdle();
  ASSERT_EQ(started + 2, SavedRow("standin").timestamp());
  EXPECT_EQ(mt::emSysKLState_Alive, SavedRow("standin").srvklstate());
  // Silent from now on: the watch (every 5000 ms, then every 3000 ms, the
  // component's own time) flags it once its time and one period (6000 ms)
  // have passed without a word.
  for (int i = 0; i < 15 && SavedRow("standin").srvklstate() != mt::emSysKLState_Err; ++i) {
    bus_->AdvanceBy(1000ms);
  }
  const mt::TServiceInfo row = SavedRow("standin");
  EXPECT_EQ(mt::emSysKLState_Err, row.srvklstate());
  EXPECT_EQ(mt::emSysSrvState_Running, row.srvstate());
  // Built-in rows that never report are not flagged.
  EXPECT_EQ(mt::emSysKLState_Alive, SavedRow("mtservice").srvklstate());
  EXPECT_EQ(mt::emSysKLState_Alive, SavedRow("dispatch").srvklstate());
}

TEST_F(SysCtrlAppTest, BindOfAnUnregisteredLibraryIsRefused) {
  StartManager();
  CMtMsg bind;
  bind.SetMsgId(ev::Ev_MT_SrvBind_Cmd);
  mt::TMutiTServiceInfo list;
  auto* item = list.add_tserviceinfo();
  item->set_mtaid(160);
  item->set_sysalias("evil");
  item->set_path("/tmp/evil.so");
  item->set_startmod(mt::emSysStart_By_Dll);
  item->set_srtfuncname("EvilStart");
  item->set_endfuncname("EvilStop");
  bind.AddBody(list);
  ASSERT_EQ(1, MtPostMsgToIns(bind, kMtSysCtrlInsId, 0, MT_DISPATCH_IID));
  PostCmd(ev::Ev_MT_SrvStart_Cmd, "evil");
  StartStandIn();  // handled after both: the table is saved now
  mt::TMutiTServiceInfoRtData all;
  ASSERT_EQ(0, mtDscGetData("emMt_Rt_SysCtrlSrvInfo", &all));
  for (const auto& e : all.tserviceinfo()) EXPECT_NE("evil", e.sysalias());
  mt::TU32 num;  // saved right after the table
  ASSERT_EQ(0, mtDscGetData("emMt_Rt_SysCtrlSrvNum", &num));
  EXPECT_EQ(6u, num.value());  // standin and the five built-in rows
}

TEST_F(SysCtrlAppTest, QuitTimeOutOfAComponentIsReportedAsFailure) {
  ASSERT_EQ(1, CSysCtrlLoadLib::GetInstance()->OnAdd("stuck", StuckStart, StuckStop));
  ASSERT_EQ(1, MtStartApp(&g_stuckApp, "stuck", kStuckAppId, 80, 16, 204800, 0));
  ASSERT_EQ(0, ZurPost(ZurMakeIID(kStuckAppId, 1), kEvBlock, nullptr, 0, 0, 0, 0, 2000));
  bus_->RunUntilIdle();
  ASSERT_TRUE(g_blocked.load());
  StartManager();
  PostCmd(ev::Ev_MT_SrvStart_Cmd, "stuck");
  PostCmd(ev::Ev_MT_SrvEnd_Cmd, "stuck");
  bus_->RunUntilIdle();
  // The end waits 101 x 100 ms of platform time for "stuck" to quit.
  bus_->AdvanceBy(10000ms);
  EXPECT_NE(mt::emSysSrvState_Err, SavedRow("stuck").srvstate());
  bus_->AdvanceBy(100ms);
  ASSERT_EQ(mt::emSysSrvState_Err, SavedRow("stuck").srvstate());
  EXPECT_EQ(mt::emSysKLState_Err, SavedRow("stuck").srvklstate());
  OpenGate();  // now it quits (its quit event is queued)
  bus_->RunUntilIdle();
  EXPECT_TRUE(ZurAppWaitEnded(kStuckAppId, &g_stuckApp, 5000));
}

TEST_F(SysCtrlAppTest, StopReportsAComponentThatDidNotEnd) {
  ASSERT_EQ(1, CSysCtrlLoadLib::GetInstance()->OnAdd("failing", StandInStart, FailingStop));
  StartManager();
  stopResult_ = 0;
}

TEST_F(SysCtrlAppTest, SubscribesItsNamesAtTheBus) {
  ASSERT_EQ(1, MtStartApp(&g_fakeBus, "dispatch", MT_DISPATCH_APPID, 80, 64, 204800, 0));
  StartManager();
  ASSERT_EQ(1, MtSysCtrlSubscribeMsg());
  bus_->RunUntilIdle();
  const std::vector<std::string> expected = {
      ev::Ev_MT_SrvBind_Cmd,         ev::Ev_MT_SrvUnBind_Cmd,          ev::Ev_MT_SrvStart_Cmd,
      ev::Ev_MT_SrvEnd_Cmd,          ev::Ev_MT_SrvStartResult_Ntf,     ev::Ev_MT_SrvEndtResult_Ntf,
      ev::Ev_MT_SrvKeepAlive_Ntf,    ev::Ev_MT_GetDataShareSrvCmd,     ev::Ev_MT_SrvAddSrvDefListCmd,
      ev::Ev_MT_SrvModifySrvDefListCmd, ev::Ev_MT_SrvDelSrvDefListCmd, ev::Ev_MT_BLL_ReInitDss_Cmd,
      ev::Ev_SysCtrl_Timer_KeepAlive};
  {
    std::lock_guard<std::mutex> lock(g_busMu);
    EXPECT_EQ(expected, g_subscribed);
  }
  EXPECT_EQ(1, QuitApp(&g_fakeBus));
}

}  // namespace
