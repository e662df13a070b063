// The whole stack in one process: MtStackStart brings the stack up in its
// fixed order, the registered components start on the service manager's
// requests and report their start results and keep-alives (virtual clock),
// and MtStackStop ends every registered component in registration order and
// then the stack's own applications.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtmsg/msgnames.h"
#include "mtrpcserver/mtrpcserver.h"
#include "mtstackctrl/mtstackctrl.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "zur/app.h"
#include "zur/clock.h"
#include "zur/shell.h"
#include "zurtest/telnet_capture.h"
#include "zurtest/temp_dir.h"
#include "mtpbtest/records.h"

namespace {

using namespace std::chrono_literals;
using mtbustest::BusHarness;
using mtbustest::BusHarnessOptions;
using mtbustest::FakePeer;
using ::testing::HasSubstr;

// ---- what the stack's step observer saw, in order
std::mutex g_stepsMu;
std::vector<std::string> g_steps;

void RecordStep(const char* step) {
  std::lock_guard lock(g_stepsMu);
  g_steps.emplace_back(step);
}
std::vector<std::string> TakeSteps() {
  std::lock_guard lock(g_stepsMu);
  return std::exchange(g_steps, {});
}

// What a debug command printed on the telnet screen.
std::string ShellOutput(const char* line) {
  zurlog::SetTelnetSink(&zurtest::Sink);
  zurtest::TakeTelnet();
  int result = -1;
  EXPECT_EQ(ZurShellRunLine(line, &result), 0) << line;
  std::string out = zurtest::TakeTelnet();
  zurlog::SetTelnetSink(nullptr);
  return out;
}

bool Running(uint16_t appId) { return static_cast<bool>(CAppRef(appId)); }

using mtpbtest::Str;

// The service manager's saved row of an alias (empty when absent).
mt::TServiceInfo SavedRow(const std::string& alias) {
  mt::TMutiTServiceInfoRtData all;
  if (mtDscGetData("emMt_Rt_SysCtrlSrvInfo", &all) != 0) return {};
  for (const auto& e : all.tserviceinfo()) {
    if (e.sysalias() == alias) return e;
  }
  return {};
}

template <size_t N>
void Fill(char (&field)[N], const char* text) {
  std::strncpy(field, text, N - 1);
}

class StackStartStop : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    base_ = zurtest::MakeTempDir("mtstackctrl");
    ASSERT_FALSE(base_.empty());
  }
  static void TearDownTestSuite() {
    mtDscQuit();
    QuitDSS();
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  void SetUp() override {
    // With its "/", as mtstack gives it: the path table appends some rows
    // without one ("./conf/netlog/").
    MtStackSetBaseDir((base_ + "/").c_str(), 0);
    MtStackSetBaseDir((base_ + "/").c_str(), 1);
    MtStackSetStepObserver(&RecordStep);
    TakeSteps();
  }
  void TearDown() override { MtStackSetStepObserver(nullptr); }

  static TTerminalInfo_Api Record() {
    TTerminalInfo_Api r{};
    r.emModel = 1;  // emOrbWindows
    Fill(r.achModelName, "OrbDesk");
    Fill(r.achSoftwareVer, "V7.0.0.1.20261217");
    std::memset(r.achHardwareVer, 'H', sizeof r.achHardwareVer);  // no terminating NUL
    return r;
  }

  // MtStackStart on a helper thread while the test thread runs the bus. Its
  // one pause (500 ms for the subscriptions to reach the bus) is passed in
  // real time: nothing marks the moment the start begins to wait in it.
  static int StartStack(BusHarness& bus) {
    ZurClockSetManual(false);
    const int result = bus.Call([] { return MtStackStart(Record()); });
    ZurClockSetManual(true);
    return result;
  }

  static std::string base_;
};
std::string StackStartStop::base_;

TEST_F(StackStartStop, AModelOutsideTheTerminalModelsStartsNothing) {
  BusHarness bus(BusHarnessOptions{true, false});
  TTerminalInfo_Api r = Record();
  r.emModel = 100000;
  EXPECT_EQ(MtStackStart(r), 1);
  EXPECT_TRUE(TakeSteps().empty());
  EXPECT_FALSE(Running(102));
  EXPECT_FALSE(Running(107));
  // A stop without a running stack ends nothing.
  EXPECT_EQ(MtStackStop(), 0);
  EXPECT_TRUE(TakeSteps().empty());
}

TEST_F(StackStartStop, StartsInOrderAndStopsEveryRegisteredComponentInOrder) {
  BusHarness bus(BusHarnessOptions{true, false});

  // ---- start
  ASSERT_EQ(StartStack(bus), 0);
  EXPECT_EQ(TakeSteps(), (std::vector<std::string>{"InitDSS", "MtSysCtrlAppStart", "MtDispatchStart", "SetMtInfo",
                                                     "ConfigServiceStart", "InitRpcServer", "RPC_InitClient",
                                                     "MtServiceStart", "SubscribeMsg", "MtSecureStart",
                                                     "MtAccessStart", "MtApsStart"}));
  for (uint16_t app : {102, 107, 126, 131, 136, 137, 106, 148}) EXPECT_TRUE(Running(app)) << app;
  // The registered components are not started by the stack.
  for (uint16_t app : {108, 109, 116, 121, 123, 125, 128, 138, 145}) EXPECT_FALSE(Running(app)) << app;
  EXPECT_NE(DssPort(), 0);
  // The media RPC server runs (on 8000 or where it settled), the shared
  // client calls it, and the service manager shows both ports.
  const uint16_t rpcPort = RpcServerPort();
  EXPECT_NE(rpcPort, 0);
  EXPECT_EQ(RpcClientPort(), rpcPort);
  EXPECT_THAT(ShellOutput("mtsysctrlhelp"), HasSubstr("dssPort:" + std::to_string(DssPort()) +
                                                          ", rpcServerPort:" + std::to_string(rpcPort) + "\n"));
  EXPECT_TRUE(std::filesystem::exists(base_ + "/log/mtlog.txt"));
  // The owner's tools find the data store through its two files while it runs.
  EXPECT_TRUE(std::filesystem::exists(base_ + "/conf/" + kMtDssTokenFileName));
  EXPECT_TRUE(std::filesystem::exists(base_ + "/conf/" + kMtDssPortFileName));
  // Started once per run.
  EXPECT_EQ(StartMtSysCtrl(nullptr, nullptr), 0);

  mt::TTerminalInfo info;
  ASSERT_EQ(mtDscGetData("emMt_Rt_TerlInfo", &info), 0);
  EXPECT_EQ(info.model(), 1);
  EXPECT_EQ(info.model_name(), "OrbDesk");
  EXPECT_EQ(info.main_model_name(), "OrbDesk");  // empty: the model name
  EXPECT_EQ(info.software_ver(), "V7.0.0.1.20261217");
  EXPECT_EQ(info.hardware_ver(), std::string(33, 'H'));  // cut at the field's end
  mt::TInnerMCRunInfo mc;
  ASSERT_EQ(mtDscGetData("emMt_Rt_MCInfo", &mc), 0);
  EXPECT_TRUE(mc.has_mc_is_exist());
  EXPECT_FALSE(mc.mc_is_exist());
  mt::TBOOL32 soft;
  ASSERT_EQ(mtDscGetData("emMt_Rt_IsBusiSecSoftMt", &soft), 0);
  EXPECT_TRUE(soft.value());

  // The eight registered components take the first slots, in registration
  // order, bound and not started (the bus's start result saved the table).
  {
    mt::TMutiTServiceInfoRtData all;
    ASSERT_EQ(mtDscGetData("emMt_Rt_SysCtrlSrvInfo", &all), 0);
    const std::vector<std::string> order = {"agent", "misc", "rest", "upgrade",
                                            "record", "im", "dcs", "mtrtcservice"};
    ASSERT_GE(all.tserviceinfo_size(), 8);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(all.tserviceinfo(i).sysalias(), order[i]) << i;
      EXPECT_EQ(all.tserviceinfo(i).srvstate(), mt::emSysSrvState_Binded) << i;
    }
  }

  // ---- the desktop asks for its services, as after its session is up
  FakePeer desktop = bus.Fake("desktop");
  FakePeer watcher = bus.Fake("watcher");
  watcher.Subscribe({ev::Ev_MT_SrvKeepAlive_Ntf});
  bus.RunUntilIdle();
  const std::vector<std::string> requested = {"agent", "misc", "rest", "im", "mtrtcservice", "vod", "dcs", "upgrade"};
  for (const std::string& alias : requested) desktop.Send(ev::Ev_MT_SrvStart_Cmd, Str(alias));
  bus.RunUntilIdle();
  EXPECT_EQ(TakeSteps(), (std::vector<std::string>{"AgentStart", "MiscStart", "RestStart", "ImStart",
                                                     "MtRtcServiceStart", "StartMtDcs", "UpgradeStart"}));

  struct Reported {
    const char* alias;
    uint32_t mtaid;
    uint32_t time;
    const char* version;
  };
  const Reported reported[] = {
      {"agent", 108, 10000, "mtagent-1.1.20140317"}, {"misc", 116, 15000, "1.0"},         {"rest", 121, 5000, ""},
      {"im", 123, 5000, "mtim-1.1.20140317"}, {"mtrtcservice", 145, 15000, nullptr}, {"upgrade", 125, 15000, "1.0"},
  };
  // The RTC service reports the terminal's software version (null above).
  mt::TTerminalInfo terminal;
  ASSERT_EQ(mtDscGetData("emMt_Rt_TerlInfo", &terminal), 0);
  uint32_t startStamp = 0;
  for (const Reported& r : reported) {
    const mt::TServiceInfo row = SavedRow(r.alias);
    EXPECT_EQ(row.mtaid(), r.mtaid) << r.alias;
    EXPECT_EQ(row.time(), r.time) << r.alias;
    EXPECT_EQ(row.version(), r.version != nullptr ? r.version : terminal.software_ver()) << r.alias;
    EXPECT_EQ(row.srvstate(), mt::emSysSrvState_Running) << r.alias;
    EXPECT_EQ(row.srvklstate(), mt::emSysKLState_Alive) << r.alias;
    EXPECT_EQ(row.startmod(), mt::emSysStartMod_By_lib) << r.alias;
    startStamp = std::max(startStamp, row.timestamp());
  }
  // dcs reports nothing: running, keep-alive state still "ready".
  EXPECT_EQ(SavedRow("dcs").srvstate(), mt::emSysSrvState_Running);
  EXPECT_EQ(SavedRow("dcs").srvklstate(), mt::emSysKLState_Ready);
  EXPECT_EQ(SavedRow("record").srvstate(), mt::emSysSrvState_Binded);

  // ---- keep-alives on the virtual clock
  bus.AdvanceBy(5100ms);
  while (watcher.Allow(ev::Ev_MT_SrvKeepAlive_Ntf)) {
  }
  watcher.ExpectNothingElse();
  bus.AdvanceBy(15s);
  // Every reporting component but mtrtcservice (which sends none) and the
  // agent (whose keep-alive carries no application id, so the manager
  // cannot tell it is the agent's) has refreshed its row's time stamp by now; the manager saves the table on
  // the next start result, here record's.
  desktop.Send(ev::Ev_MT_SrvStart_Cmd, Str("record"));
  bus.RunUntilIdle();
  EXPECT_EQ(TakeSteps(), std::vector<std::string>{"RecordStart"});
  EXPECT_EQ(SavedRow("record").mtaid(), 128u);
  EXPECT_EQ(SavedRow("record").srvklstate(), mt::emSysKLState_Alive);
  for (const char* alias : {"misc", "rest", "im", "upgrade"}) {
    EXPECT_GE(SavedRow(alias).timestamp(), startStamp + 15) << alias;
  }
  EXPECT_LE(SavedRow("mtrtcservice").timestamp(), startStamp);
  EXPECT_LE(SavedRow("agent").timestamp(), startStamp);

  // ---- stop (every application ends when told: no time passes on the clock)
  const auto stopBegin = std::chrono::steady_clock::now();
  EXPECT_EQ(bus.Call([] { return MtStackStop(); }), 0);
  const auto stopTime = std::chrono::steady_clock::now() - stopBegin;
  EXPECT_LT(stopTime, 2s);
  EXPECT_EQ(TakeSteps(), (std::vector<std::string>{"MtSysCtrlAppStop", "AgentStop", "MiscStop", "RestStop",
                                                     "UpgradeStop", "RecordStop", "ImStop", "StopMtDcs",
                                                     "MtRtcServiceStop", "StopRpcServer", "MtDispatchStop",
                                                     "ConfigServiceStop",
                                                     "MtSecureStop", "MtServiceStop", "QuitDSS", "mtLogStop"}));
  for (uint16_t app : {102, 107, 126, 131, 136, 137, 108, 109, 116, 121, 123, 128, 138, 145}) {
    EXPECT_FALSE(Running(app)) << app;
  }
  // The gateway and the APS client end with the process; the upgrade
  // application keeps running on purpose.
  for (uint16_t app : {106, 148, 125}) EXPECT_TRUE(Running(app)) << app;
  EXPECT_EQ(RpcServerPort(), 0);
  // The data store ends with the stack, and its files go with it: nothing
  // names a store that no longer listens (nor its token).
  EXPECT_EQ(DssPort(), 0);
  EXPECT_FALSE(std::filesystem::exists(base_ + "/conf/" + kMtDssTokenFileName));
  EXPECT_FALSE(std::filesystem::exists(base_ + "/conf/" + kMtDssPortFileName));
}

}  // namespace
