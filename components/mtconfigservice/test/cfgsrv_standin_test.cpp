// The configuration service stand-in: the keys it seeds into a real data
// store, its start report and keep-alives to a fake bus (application 107),
// driven by the platform's manual clock.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cfg_test_util.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtconfigservice/start.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/clock.h"
#include "zur/zur.h"

namespace {

// Starts and stops the service against a real data store and a small application that takes the
// dispatch id and records what it is sent. Messages pass through one static log, on which the test
// thread waits in real time, while platform timers follow a manual clock that the tests advance.
// The start report is the first message of a run and keep-alives follow it, so the tests reason in
// message counts.
constexpr uint32_t kCfgSrvIid = 0x7E0001;
// 126 is 0x7E, the upper 16 bits of kCfgSrvIid; the lower 16 bits hold 1.
constexpr uint16_t kCfgSrvAppId = 126;

// What the fake bus received, in order.
struct Received {
  std::string name;
  uint32_t srcId = 0;
  // Type names in body order, so a missing or differently typed body shows even where the fields
  // below kept their defaults.
  std::vector<std::string> bodyTypes;
  bool result = false;          // start result: body 0
  mt::TSrvKeepLiveInfo info;    // start result: body 1
  std::string version;          // start result: body 2
  uint32_t u32 = 0;             // keep-alive: body 0
};

class BusLog {
 public:
  void Add(Received r) {
    {
      // The inner scope releases the lock before the notify, so a woken waiter does not block on
      // it at once.
      std::lock_guard lock(mu_);
      items_.push_back(std::move(r));
    }
    cv_.notify_all();
  }
  // Waits in real time until n messages are in.
  bool WaitCount(size_t n, int ms = 3000) {
    std::unique_lock lock(mu_);
    // The condition is tested before sleeping, so messages that are already in count. More than n
    // also passes, which is why tests that need an exact number check the size too. Expecting
    // false costs the full ms of real time.
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return items_.size() >= n; });
  }
  // Returns a copy, so the caller can index it while more messages arrive.
  std::vector<Received> All() {
    std::lock_guard lock(mu_);
    return items_;
  }
  void Clear() {
    std::lock_guard lock(mu_);
    items_.clear();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Received> items_;
};

BusLog& Bus() {
  static BusLog log;
  return log;
}

class CFakeBusIns : public CAbstractIns {
 public:
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t /*srcNode*/) override {
    Received r;
    r.name = msg->GetMsgId();
    r.srcId = srcId;
    for (uint32_t i = 0; i < msg->GetBodyCount(); ++i) r.bodyTypes.emplace_back(msg->GetBodyTypeName(i));
    // Each body is used only if GetBody returns a pointer; otherwise the field keeps its default.
    // Body 0 is asked for as TBOOL32 here and as TU32 below, because the two messages differ in
    // it.
    if (const auto* b = msg->GetBody<mt::TBOOL32>(0)) r.result = b->value();
    if (const auto* i = msg->GetBody<mt::TSrvKeepLiveInfo>(1)) r.info = *i;
    if (const auto* v = msg->GetBody<mt::TString>(2)) r.version = v->value();
    if (const auto* u = msg->GetBody<mt::TU32>(0)) r.u32 = u->value();
    Bus().Add(std::move(r));
    return 1;
  }
};
using CFakeBusApp = zTemplate<CFakeBusIns, 1>;

// QuitApp polls in steps of platform time: move the manual clock meanwhile.
template <class F>
int Driving(F&& quit) {
  // The quit call blocks, so it runs on a second thread while this one moves the time it is
  // waiting for.
  auto done = std::async(std::launch::async, std::forward<F>(quit));
  while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    // Each round waits up to 1 ms of real time and adds 100 ms of platform time, so ten rounds
    // make one platform second. How far the clock moves in total therefore varies from run to run.
    if (ZurClockIsManual()) ZurClockAdvance(100);
  }
  return done.get();
}

bool AppExists(uint16_t appId) { return static_cast<bool>(CAppRef(appId)); }

class CfgSrvStandIn : public ::testing::Test {
 protected:
  // Runs before the first fixture object is built, so the platform is up when clock_ is
  // constructed. An already initialised platform is reused.
  static void SetUpTestSuite() {
    if (!ZurIsInitialized()) {
      TZurInitParam param;
      ASSERT_EQ(ZurInitParamDefault(&param), 1);
      ASSERT_EQ(ZurInitEx(&param), 0u);
    }
  }
  void SetUp() override {
    uint16_t port = 0;
    ASSERT_EQ(InitDSS(&port, dir_.path().c_str()), 1);
    InitMtDsc(port);
    // The bus has to run before a test starts the service, whose start report goes to it.
    ASSERT_EQ(MtStartApp(&bus_, "dispatch", MT_DISPATCH_APPID, 80, 500, 819200, 0), 1);
    // The log is static and outlives each test, so the previous test's messages are dropped here.
    Bus().Clear();
  }
  void TearDown() override {
    // Also runs after tests that stopped the service themselves; a repeated stop returns 1. The
    // service ends before the bus it reports to.
    Driving([] { return ConfigServiceStop(); });
    Driving([this] { return QuitApp(&bus_); });
    // The application object must outlive its task's teardown.
    for (int i = 0; i < 3000 && (AppExists(MT_DISPATCH_APPID) || bus_.IsExiting()); ++i) {
      // At most 3000 sleeps of 1 ms, about 3 s of real time.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    mtDscQuit();
    QuitDSS();
  }
  template <class T>
  static T Read(const char* key) {
    T rec;
    // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function that
    // returns a value. After a failure the caller still gets rec.
    EXPECT_EQ(mtDscGetData(key, &rec), 0) << key;
    return rec;
  }

  cfg_test::TempDir dir_;
  CFakeBusApp bus_;
  // Constructed before SetUp and destroyed after TearDown, so it spans everything the two start
  // and stop.
  ZurManualClock clock_;
};

TEST_F(CfgSrvStandIn, SeedsTheKeysTheFrameworkReads) {
  ASSERT_EQ(ConfigServiceStart(nullptr), 1);

  const auto defs = Read<mt::TMutiTServiceDefInfo>("emMt_Cfg_SysCtrlDefSrvInfo");
  ASSERT_EQ(defs.tservicedefinfo_size(), 1);
  const mt::TServiceDefInfo& def = defs.tservicedefinfo(0);
  EXPECT_TRUE(def.has_index());
  // An unset index would read as 0 too, so only the has_index check above shows that the zero was
  // stored.
  EXPECT_EQ(def.index(), 0u);
  EXPECT_FALSE(def.has_path());
  EXPECT_FALSE(def.has_sysalias());
  EXPECT_FALSE(def.has_startmod());
  EXPECT_FALSE(def.has_srtfuncname());
  EXPECT_FALSE(def.has_endfuncname());

  const auto num = Read<mt::TU32>("emMt_Cfg_SysCtrlDefSrvNum");
  EXPECT_TRUE(num.has_value());
  EXPECT_EQ(num.value(), 0u);

  const auto strategy = Read<mt::TLoginStrategy>("emMt_Cfg_LoginStrategy");
  EXPECT_EQ(strategy.login_count(), 10u);
  EXPECT_EQ(strategy.wait_time(), 5u);

  const auto busiSec = Read<mt::TBOOL32>("emMt_Rt_IsBusiSecMt");
  EXPECT_TRUE(busiSec.has_value());
  EXPECT_FALSE(busiSec.value());

  const auto stream = Read<mt::TU32>("emHD_Rt_MtStreamStatus");
  EXPECT_TRUE(stream.has_value());
  EXPECT_EQ(stream.value(), 0u);

  const auto key = Read<mt::TString>("emMt_Rt_SecRandKey");
  ASSERT_EQ(key.value().size(), 32u);
  // The cast matters because isalnum is undefined for negative char values.
  for (char c : key.value()) {
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << c;
  }
}

TEST_F(CfgSrvStandIn, EveryStartMakesANewRandomKey) {
  ASSERT_EQ(ConfigServiceStart(nullptr), 1);
  const std::string first = Read<mt::TString>("emMt_Rt_SecRandKey").value();
  ASSERT_EQ(Driving([] { return ConfigServiceStop(); }), 1);
  ASSERT_EQ(ConfigServiceStart(nullptr), 1);
  const std::string second = Read<mt::TString>("emMt_Rt_SecRandKey").value();
  EXPECT_EQ(second.size(), 32u);
  EXPECT_NE(first, second);
}

TEST_F(CfgSrvStandIn, ReportsItsStartToTheBus) {
  ASSERT_EQ(ConfigServiceStart(nullptr), 1);
  ASSERT_TRUE(Bus().WaitCount(1));
  const std::vector<Received> got = Bus().All();
  ASSERT_EQ(got.size(), 1u);
  const Received& r = got[0];
  EXPECT_EQ(r.name, "Ev_MT_SrvStartResult_Ntf");
  EXPECT_EQ(r.srcId, kCfgSrvIid);
  EXPECT_EQ(r.bodyTypes, (std::vector<std::string>{"mt.TBOOL32", "mt.TSrvKeepLiveInfo", "mt.TString"}));
  EXPECT_TRUE(r.result);
  EXPECT_EQ(r.info.sysalias(), "ConfigService");
  EXPECT_EQ(r.info.mtaid(), 126u);
  EXPECT_EQ(r.info.time(), 15000u);
  EXPECT_EQ(r.version, "ConfigServiceVer:");
}

TEST_F(CfgSrvStandIn, SendsAKeepAliveEvery15Seconds) {
  ASSERT_EQ(ConfigServiceStart(nullptr), 1);
  ASSERT_TRUE(Bus().WaitCount(1));
  // 14000 and then 900 make 14900 ms, just short of the 15000 ms interval.
  clock_.Advance(14000);
  EXPECT_FALSE(Bus().WaitCount(2, 200));  // nothing well before 15 s
  clock_.Advance(900);
  EXPECT_FALSE(Bus().WaitCount(2, 200));
  // Platform timers fire on the first 100 ms step after their time.
  for (size_t n = 2; n <= 4; ++n) {
    // The first step reaches 14900 + 200 = 15100 ms; the later ones reach 30200 and 45300, each
    // past one more interval.
    clock_.Advance(n == 2 ? 200 : 15100);
    ASSERT_TRUE(Bus().WaitCount(n)) << n;
    const Received r = Bus().All().back();
    EXPECT_EQ(r.name, "Ev_MT_SrvKeepAlive_Ntf");
    EXPECT_EQ(r.srcId, kCfgSrvIid);
    EXPECT_EQ(r.bodyTypes, std::vector<std::string>{"mt.TU32"});
    EXPECT_EQ(r.u32, 126u);
  }
  // One start report and three keep-alives, with no extra message along the way.
  EXPECT_EQ(Bus().All().size(), 4u);
}

TEST_F(CfgSrvStandIn, StopEndsTheApplicationAndItsKeepAlives) {
  ASSERT_EQ(ConfigServiceStart(nullptr), 1);
  ASSERT_TRUE(Bus().WaitCount(1));
  EXPECT_TRUE(AppExists(kCfgSrvAppId));
  EXPECT_EQ(Driving([] { return ConfigServiceStop(); }), 1);
  EXPECT_FALSE(AppExists(kCfgSrvAppId));
  const size_t before = Bus().All().size();
  // Two full intervals, so a surviving timer would have fired.
  clock_.Advance(30000);
  EXPECT_FALSE(Bus().WaitCount(before + 1, 300));
  // A second stop finds nothing to end.
  EXPECT_EQ(Driving([] { return ConfigServiceStop(); }), 1);
}

TEST_F(CfgSrvStandIn, RestartKeepsOneKeepAliveTimer) {
  ASSERT_EQ(ConfigServiceStart(nullptr), 1);
  ASSERT_TRUE(Bus().WaitCount(1));
  clock_.Advance(5000);
  ASSERT_EQ(Driving([] { return ConfigServiceStop(); }), 1);
  ASSERT_EQ(ConfigServiceStart(nullptr), 1);
  ASSERT_TRUE(Bus().WaitCount(2));
  // The first run's timer (due 10 s from now) is gone with its run.
  clock_.Advance(12000);
  // The first run's timer had 10 s left, so 12 s would have set it off, while the second run's
  // needs 15 s.
  EXPECT_FALSE(Bus().WaitCount(3, 300));
  // 12000 + 3200 = 15200 ms since the second start, enough for its first keep-alive including the
  // 100 ms step.
  clock_.Advance(3200);
  ASSERT_TRUE(Bus().WaitCount(3));
  EXPECT_FALSE(Bus().WaitCount(4, 300));
  // Entries 0 and 1 are the two start reports.
  EXPECT_EQ(Bus().All()[2].name, "Ev_MT_SrvKeepAlive_Ntf");
}

TEST_F(CfgSrvStandIn, StartsEvenWhenTheDataStoreIsDown) {
  // Ends only the client; the data store server runs until TearDown. Start must still return 1 and
  // send its report.
  mtDscQuit();
  ASSERT_EQ(ConfigServiceStart(nullptr), 1);  // each failed write is logged
  ASSERT_TRUE(Bus().WaitCount(1));
  EXPECT_EQ(Bus().All()[0].name, "Ev_MT_SrvStartResult_Ntf");
}

}  // namespace
