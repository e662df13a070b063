// Every stand-in component against the real bus: the applications it makes,
// the start result, keep-alives and end result that a peer subscribed to them
// receives on the virtual clock, and what its stop leaves behind.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtaps/start.h"
#include "mtbustest/bus_harness.h"
#include "mtbustest/no_kernel.h"
#include "mtdcs/start.h"
#include "mtdispatch/mtdispatch.h"
#include "mtim/start.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtrecord/start.h"
#include "mtrest/start.h"
#include "mtrtcservice/start.h"
#include "mtsecure/start.h"
#include "mtservice/start.h"
#include "mtsuc/start.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/app.h"
#include "zur/clock.h"
#include "zurtest/temp_dir.h"
#include "mtpbtest/records.h"

namespace {

using namespace std::chrono_literals;
using mtbustest::BusHarness;
using mtbustest::FakePeer;

struct StandInCase {
  const char* name;
  int (*start)(void*);
  int (*stop)();                // every stand-in has one
  std::vector<uint16_t> apps;   // applications its start makes
  const char* alias;            // start result's alias; null: none is reported
  uint16_t reportId;            // application that reports
  uint32_t time;                // start result's keep-alive time
  const char* version;
  uint32_t keepAliveMs;         // 0: no keep-alives
  bool reportsEnd;
  bool stopEndsApps;
  bool endResult = true;        // body 0 of the end result
};
void PrintTo(const StandInCase& c, std::ostream* os) { *os << c.name; }

const StandInCase kCases[] = {
    {"mtservice", &MtServiceStart, &MtServiceStop, {131, 136}, nullptr, 0, 0, "", 0, false, true},
    // Its end result goes straight to the service manager, not over the bus.
    {"mtrtcservice", &MtRtcServiceStart, &MtRtcServiceStop, {145}, "mtrtcservice", 145, 15000, "", 0, false, true},
    {"rest", &RestStart, &RestStop, {121}, "rest", 121, 5000, "", 5000, false, true},
    // Its end report says false, as the service's stop posts it.
    {"im", &ImStart, &ImStop, {123}, "im", 123, 5000, "mtim-1.1.20140317", 5000, true, true, false},
    {"MtDcs", &StartMtDcs, &StopMtDcs, {138}, nullptr, 0, 0, "", 0, false, true},
    {"mtsec", &MtSecureStart, &MtSecureStop, {137}, nullptr, 0, 0, "", 0, false, true},
    {"upgrade", &UpgradeStart, &UpgradeStop, {125}, "upgrade", 125, 15000, "1.0", 15000, false, false},
    {"record", &RecordStart, &RecordStop, {128}, "record", 128, 5000, "mtrecord-1.1.20140620", 5000, true, true, false},
};

// The bus names a sender by its instance 1 and node 0.
std::string Key(uint16_t appId) { return std::to_string(ZurMakeIID(appId, 1)) + "*0"; }

bool Running(uint16_t appId) { return static_cast<bool>(CAppRef(appId)); }

using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;

class StandIn : public testing::TestWithParam<StandInCase> {
 protected:
  void SetUp() override {
    // Not the service manager's own id: the bus reports its own keep-alives
    // straight to that instance; this peer sees only what is routed by name.
    watcher_ = bus_.Fake("watcher");
    watcher_.Subscribe({ev::Ev_MT_SrvStartResult_Ntf, ev::Ev_MT_SrvKeepAlive_Ntf, ev::Ev_MT_SrvEndtResult_Ntf});
    bus_.RunUntilIdle();
  }
  void TearDown() override {
    // The component's own stop (it may have run already: a second one is
    // harmless) ends what its start made beyond its applications (the IM
    // service's XMPP client); applications a stop leaves running end here,
    // so the next case starts clean.
    ZurClockSetManual(false);
    (void)GetParam().stop();
    for (uint16_t id : GetParam().apps) {
      CApp* app = nullptr;
      {
        CAppRef ref(id);  // released before the wait: QuitApp waits for the last reference
        app = ref.get();
      }
      if (app != nullptr) (void)QuitApp(app);
    }
  }

  int Start(uint64_t runMode = 0) { return GetParam().start(&runMode); }

  BusHarness bus_;
  FakePeer watcher_;
};

TEST_P(StandIn, MakesItsApplicationsAndReportsItsStart) {
  const StandInCase& c = GetParam();
  ASSERT_EQ(Start(), 1);
  bus_.RunUntilIdle();
  for (uint16_t app : c.apps) EXPECT_TRUE(Running(app)) << app;
  if (c.alias != nullptr) {
    mt::TSrvKeepLiveInfo info;
    info.set_sysalias(c.alias);
    info.set_mtaid(c.reportId);
    info.set_time(c.time);
    watcher_.Expect(ev::Ev_MT_SrvStartResult_Ntf)
        .WithSession(Key(c.reportId))
        .WithBodyCount(3)
        .With(Bool(true))
        .With(info)
        .With(Str(c.version));
  }
  watcher_.ExpectNothingElse();
}

TEST_P(StandIn, SendsKeepAlivesOnItsPeriod) {
  const StandInCase& c = GetParam();
  ASSERT_EQ(Start(), 1);
  bus_.RunUntilIdle();
  watcher_.Allow(ev::Ev_MT_SrvStartResult_Ntf);
  if (c.keepAliveMs == 0) {
    bus_.AdvanceBy(60s);
    watcher_.ExpectNothingElse();
    return;
  }
  const std::chrono::milliseconds period(c.keepAliveMs);
  bus_.AdvanceBy(period - 200ms);
  watcher_.ExpectNothingElse();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("keep-alive " + std::to_string(i + 1));
    // A timer fires on the first 100 ms step after it is due and is armed
    // again from there, so each later one comes a period and a step after.
    bus_.AdvanceBy(i == 0 ? 300ms : period + 100ms);
    watcher_.Expect(ev::Ev_MT_SrvKeepAlive_Ntf).WithSession(Key(c.reportId)).WithBodyCount(1).With(U32(c.reportId));
    watcher_.ExpectNothingElse();
  }
}

TEST_P(StandIn, StopEndsItsApplicationsAndTheirKeepAlives) {
  const StandInCase& c = GetParam();
  ASSERT_NE(c.stop, nullptr) << c.name << " has no stop function";
  ASSERT_EQ(Start(), 1);
  bus_.RunUntilIdle();
  watcher_.Allow(ev::Ev_MT_SrvStartResult_Ntf);
  ZurClockSetManual(false);  // the stop waits in platform time
  EXPECT_EQ(c.stop(), 1);
  for (uint16_t app : c.apps) EXPECT_EQ(Running(app), !c.stopEndsApps) << app;
  if (c.reportsEnd) {
    watcher_.Expect(ev::Ev_MT_SrvEndtResult_Ntf).WithBodyCount(2).With(Bool(c.endResult)).With(U32(c.reportId));
  }
  watcher_.ExpectNothingElse();
  if (!c.stopEndsApps) return;
  ZurClockSetManual(true);
  bus_.AdvanceBy(30s);
  watcher_.ExpectNothingElse();
  // A second stop finds nothing to end.
  ZurClockSetManual(false);
  EXPECT_EQ(c.stop(), 1);
}

TEST_P(StandIn, SecondStartWhileRunningIsHarmless) {
  const StandInCase& c = GetParam();
  ASSERT_EQ(Start(), 1);
  bus_.RunUntilIdle();
  EXPECT_EQ(Start(), 1);
  bus_.RunUntilIdle();
  if (c.alias != nullptr) watcher_.Expect(ev::Ev_MT_SrvStartResult_Ntf);
  watcher_.ExpectNothingElse();  // reported once, not twice
  for (uint16_t app : c.apps) EXPECT_TRUE(Running(app)) << app;
}

INSTANTIATE_TEST_SUITE_P(Components, StandIn, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StandInCase>& info) { return std::string(info.param.name); });

// A restart after a stop: the keep-alive timer of the first run went with it.
TEST(StandInRestart, KeepsOneKeepAliveTimer) {
  for (const StandInCase& c : kCases) {
    if (!c.stopEndsApps || c.keepAliveMs == 0) continue;
    SCOPED_TRACE(c.name);
    BusHarness bus;
    FakePeer watcher = bus.Fake("watcher");
    watcher.Subscribe({ev::Ev_MT_SrvKeepAlive_Ntf});
    bus.RunUntilIdle();
    uint64_t runMode = 0;
    ASSERT_EQ(c.start(&runMode), 1);
    bus.RunUntilIdle();
    bus.AdvanceBy(std::chrono::milliseconds(c.keepAliveMs / 2));
    ZurClockSetManual(false);  // the stop waits in platform time
    ASSERT_EQ(c.stop(), 1);
    ZurClockSetManual(true);
    ASSERT_EQ(c.start(&runMode), 1);
    bus.RunUntilIdle();
    watcher.Clear();
    // The first run's timer would fire half a period from now.
    bus.AdvanceBy(std::chrono::milliseconds(c.keepAliveMs - 200));
    watcher.ExpectNothingElse();
    bus.AdvanceBy(300ms);
    watcher.Expect(ev::Ev_MT_SrvKeepAlive_Ntf).With(U32(c.reportId));
    watcher.ExpectNothingElse();
    ZurClockSetManual(false);
    EXPECT_EQ(c.stop(), 1);
  }
}

// upgrade keeps running after the stack's stop, the bus does not: its later
// keep-alives have nobody to go to, and that is not logged as an error.
TEST(StandInAfterTheBus, KeepAlivesWithNoBusLeftLogNoError) {
  const std::string dir = zurtest::MakeTempDir("standin_log");
  ASSERT_FALSE(dir.empty());
  const std::string logFile = dir + "/mtlog.txt";
  BusHarness bus;
  ASSERT_EQ(mtLogInit(logFile.c_str(), 0, ""), 0);
  mtLogEnableAll(1);
  uint64_t runMode = 0;
  ASSERT_EQ(UpgradeStart(&runMode), 1);
  bus.RunUntilIdle();
  ZurClockSetManual(false);  // the stop waits in platform time
  ASSERT_EQ(MtDispatchStop(), 1);
  ZurClockSetManual(true);
  bus.AdvanceBy(16s);  // upgrade's keep-alive falls due
  MT_LOG_WARN("MDL_UPGRADE", "last line");
  bus.RunUntilIdle();

  ZurClockSetManual(false);
  CApp* app = nullptr;
  {
    CAppRef ref(125);
    app = ref.get();
  }
  if (app != nullptr) (void)QuitApp(app);
  mtLogStop();  // what was logged is in the file now
  std::ifstream in(logFile);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(text.find("last line"), std::string::npos) << text;
  EXPECT_NE(text.find("[UpgradeStart]"), std::string::npos) << text;
  EXPECT_EQ(text.find(" ERROR - "), std::string::npos) << text;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// Components that may run apart from the kernel connect to the kernel port
// (MtKernelPort, 60001 by default) first; with nothing accepting there they
// refuse to start and make nothing.
struct KernelCase {
  const char* name;
  int (*start)(void*);
  std::vector<uint16_t> apps;
};

TEST(StandInKernel, RunModeOneWithoutAKernelStartsNothing) {
  const KernelCase cases[] = {
      {"mtservice", &MtServiceStart, {131, 136}},
      {"mtaps", &MtApsStart, {148}},
      {"mtsec", &MtSecureStart, {137}},
  };
  // No kernel: connects to the kernel port are refused.
  const mtbustest::NoKernel kernel;
  ASSERT_NE(kernel.port(), 0);
  BusHarness bus(mtbustest::BusHarnessOptions{false, true});
  for (const KernelCase& c : cases) {
    uint64_t runMode = 1;
    EXPECT_EQ(c.start(&runMode), 0) << c.name;
    for (uint16_t app : c.apps) EXPECT_FALSE(Running(app)) << c.name << " " << app;
  }
}

}  // namespace
