// The service table, its start modes, the keep-alive watch and the
// definition list, driven directly on a handler without an application.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "mtmsg/msgnames.h"
#include "mtsysctrl/mtsysctrl.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "sysctrl_fixture.h"
#include "sysctrl_handler.h"
#include "mtdsc/mtdsc.h"
#include "mtrpcserver/mtrpcserver.h"
#include "zur/clock.h"
#include "mtpbtest/records.h"

namespace {

// ---- stand-in components
int g_recordStarts = 0;
uint64_t g_recordParam = 1;
int g_recordStops = 0;
int g_restStops = 0;
int g_failStops = 0;

int RecordStart(void* p) {
  ++g_recordStarts;
  g_recordParam = *static_cast<uint64_t*>(p);
  return 1;
}
int RecordStop() { return ++g_recordStops, 1; }
int RestStart(void*) { return 1; }
int RestStop() { return ++g_restStops, 1; }
int StuckStop() { return ++g_failStops, 0; }  // as a stop whose QuitApp timed out

constexpr uint32_t kRegistered = 3;  // record, rest, stuck: slots 0..2
constexpr uint32_t kBuiltIn = 5;     // slots 3..7

using mtpbtest::Str;

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_recordStarts = g_recordStops = g_restStops = g_failStops = 0;
    g_recordParam = 1;
    auto* reg = CSysCtrlLoadLib::GetInstance();
    reg->Clear();
    ASSERT_EQ(1, reg->OnAdd("record", RecordStart, RecordStop));
    ASSERT_EQ(1, reg->OnAdd("rest", RestStart, RestStop));
    ASSERT_EQ(1, reg->OnAdd("stuck", RestStart, StuckStop));
    h_ = std::make_unique<CMtSysCtrlMsgHandler>(nullptr);
    h_->InitServiceTable();
  }
  void TearDown() override {
    h_.reset();
    CSysCtrlLoadLib::GetInstance()->Clear();
    MtSysCtrlSetLoadDir(nullptr);
  }

  void Start(const std::string& alias) {
    mt::TString s = Str(alias);
    auto m = MakeMsg(ev::Ev_MT_SrvStart_Cmd, {&s});
    EXPECT_EQ(1u, h_->HandleMsg(&m, 0, 0));
  }
  void End(const std::string& alias) {
    mt::TString s = Str(alias);
    auto m = MakeMsg(ev::Ev_MT_SrvEnd_Cmd, {&s});
    EXPECT_EQ(1u, h_->HandleMsg(&m, 0, 0));
  }
  void StartResult(bool ok, const std::string& alias, uint32_t aid, uint32_t time, const std::string& ver = "v1") {
    mt::TBOOL32 r;
    r.set_value(ok);
    mt::TSrvKeepLiveInfo info;
    info.set_sysalias(alias);
    info.set_mtaid(aid);
    info.set_time(time);
    mt::TString v = Str(ver);
    auto m = MakeMsg(ev::Ev_MT_SrvStartResult_Ntf, {&r, &info, &v});
    EXPECT_EQ(1u, h_->HandleMsg(&m, 0, 0));
  }
  void KeepAlive(uint32_t aid) {
    mt::TU32 id;
    id.set_value(aid);
    auto m = MakeMsg(ev::Ev_MT_SrvKeepAlive_Ntf, {&id});
    EXPECT_EQ(1u, h_->HandleMsg(&m, 0, 0));
  }
  void Bind(const std::vector<mt::TServiceInfoFromUI>& items) {
    mt::TMutiTServiceInfo list;
    for (const auto& i : items) *list.add_tserviceinfo() = i;
    auto m = MakeMsg(ev::Ev_MT_SrvBind_Cmd, {&list});
    EXPECT_EQ(1u, h_->HandleMsg(&m, 0, 0));
  }
  static mt::TServiceInfoFromUI Item(uint32_t aid, const std::string& alias, const std::string& path,
                                     mt::EmMtSysStartModFromUI mode = mt::emSysStart_By_Dll,
                                     const std::string& srt = "S", const std::string& end = "E") {
    mt::TServiceInfoFromUI i;
    i.set_mtaid(aid);
    i.set_sysalias(alias);
    i.set_path(path);
    i.set_startmod(mode);
    i.set_srtfuncname(srt);
    i.set_endfuncname(end);
    return i;
  }
  const mt::TServiceInfo& Slot(const std::string& alias) {
    const int s = h_->FindSlotByAlias(alias);
    EXPECT_GE(s, 0) << alias;
    return h_->GetServiceInfo(s < 0 ? 39 : static_cast<uint32_t>(s));
  }

  std::unique_ptr<CMtSysCtrlMsgHandler> h_;
};

TEST_F(TableTest, InitPutsRegisteredServicesFirstThenTheBuiltInRows) {
  struct Row {
    uint32_t slot;
    const char* alias;
    uint32_t mtaid;
    mt::EmMtSysSrvState state;
    mt::EmMtSysKeepLiveState kl;
  } const rows[] = {
      {0, "record", 0, mt::emSysSrvState_Binded, mt::emSysKLState_Ready},
      {1, "rest", 0, mt::emSysSrvState_Binded, mt::emSysKLState_Ready},
      {2, "stuck", 0, mt::emSysSrvState_Binded, mt::emSysKLState_Ready},
      {3, "sysctrl", 102, mt::emSysSrvState_Running, mt::emSysKLState_Alive},
      {4, "dispatch", 107, mt::emSysSrvState_Running, mt::emSysKLState_Alive},
      {5, "config", 126, mt::emSysSrvState_Running, mt::emSysKLState_Alive},
      {6, "mtservice", 131, mt::emSysSrvState_Running, mt::emSysKLState_Alive},
      {7, "mtsecure", 137, mt::emSysSrvState_Running, mt::emSysKLState_Alive},
  };
  EXPECT_EQ(kRegistered + kBuiltIn, h_->GetBindCount());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.alias);
    const mt::TServiceInfo& e = h_->GetServiceInfo(r.slot);
    EXPECT_EQ(r.alias, e.sysalias());
    EXPECT_EQ(r.mtaid, e.mtaid());
    EXPECT_EQ(mt::emSysStartMod_By_lib, e.startmod());
    EXPECT_EQ(r.state, e.srvstate());
    EXPECT_EQ(r.kl, e.srvklstate());
  }
  EXPECT_EQ(5000u, h_->GetServiceInfo(3).time());
  EXPECT_EQ("mtconfigservice.a", h_->GetServiceInfo(5).path());
  EXPECT_EQ("ConfigServiceStart", h_->GetServiceInfo(5).srtfuncname());
}

TEST_F(TableTest, BindCheckCodes) {
  struct Case {
    const char* name;
    uint32_t mtaid;
    const char* alias;
    const char* path;
    int startmod;
    const char* srt;
    const char* end;
    uint32_t code;
  } const cases[] = {
      {"complete", 500, "a", "p", 1, "S", "E", 0},
      {"mtaid 0 skips the duplicate check", 0, "a", "p", 1, "S", "E", 0},
      {"start mode above 2", 500, "a", "p", 3, "S", "E", 12},
      {"no alias, no path", 500, "", "", 1, "S", "E", 2},
      {"path only", 500, "", "p", 1, "S", "E", 0},
      {"no start function", 500, "a", "p", 1, "", "E", 3},
      {"no end function", 500, "a", "p", 1, "S", "", 4},
      {"mtaid of a bound row", 107, "a", "p", 1, "S", "E", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mt::TServiceInfo e;
    e.set_mtaid(c.mtaid);
    e.set_sysalias(c.alias);
    e.set_path(c.path);
    e.set_startmod(static_cast<mt::EmMtSysStartMod>(c.startmod));
    e.set_srtfuncname(c.srt);
    e.set_endfuncname(c.end);
    EXPECT_EQ(c.code, h_->BindCheck(e));
  }
}

TEST_F(TableTest, BindAcceptsOnlyRegisteredServicesWhileLoadingIsOff) {
  Bind({Item(300, "record", "/usr/lib/librecord.so"),           // registered: bound, run by its functions
        Item(301, "evil", "/tmp/evil.so"),                      // neither registered nor allowed: refused
        Item(302, "prog", "/bin/true", mt::emSysStart_By_Process),  // refused as well
        Item(303, "noend", "/x.so", mt::emSysStart_By_Dll, "S", "")});  // code 4
  EXPECT_EQ(kRegistered + kBuiltIn + 1, h_->GetBindCount());
  const int slot = h_->FindSlotByAlias("evil");
  EXPECT_EQ(-1, slot);
  EXPECT_EQ(-1, h_->FindSlotByAlias("prog"));
  const mt::TServiceInfo& bound = h_->GetServiceInfo(kRegistered + kBuiltIn);
  EXPECT_EQ("record", bound.sysalias());
  EXPECT_EQ(300u, bound.mtaid());
  EXPECT_EQ(mt::emSysStartMod_By_lib, bound.startmod());
  EXPECT_EQ(mt::emSysSrvState_Binded, bound.srvstate());
  EXPECT_EQ(kRegistered + kBuiltIn, bound.index());
}

TEST_F(TableTest, BindSkipsBadItemsAndRefusesDuplicateIds) {
  TempDir dir;
  const std::string lib = dir.path() + "/a.so";
  std::filesystem::copy_file("/bin/true", lib);
  MtSysCtrlSetLoadDir(dir.path().c_str());
  Bind({Item(400, "a", lib), Item(401, "b", lib, mt::emSysStart_By_Dll, "S", ""), Item(402, "c", lib),
        Item(400, "d", lib)});
  EXPECT_EQ(kRegistered + kBuiltIn + 2, h_->GetBindCount());
  EXPECT_EQ(mt::emSysStartMod_By_Dll, Slot("a").startmod());
  EXPECT_EQ(-1, h_->FindSlotByAlias("b"));
  EXPECT_EQ(402u, Slot("c").mtaid());
  EXPECT_EQ(-1, h_->FindSlotByAlias("d"));
  Bind({Item(410, "outside", "/bin/true", mt::emSysStart_By_Process)});
  EXPECT_EQ(-1, h_->FindSlotByAlias("outside"));
}

TEST_F(TableTest, BindStopsWhenTheTableIsFull) {
  std::vector<mt::TServiceInfoFromUI> items;
  for (uint32_t i = 0; i < 40; ++i) items.push_back(Item(0, "record", "p"));
  Bind(items);
  EXPECT_EQ(40u, h_->GetBindCount());
  uint32_t pos = 99;
  EXPECT_EQ(5u, h_->FindPostion(&pos));
}

TEST_F(TableTest, UnBindKeepsRunningServices) {
  Start("record");
  mt::TMultiStr list;
  list.add_str("record");
  list.add_str("rest");
  list.add_str("unknown");
  auto m = MakeMsg(ev::Ev_MT_SrvUnBind_Cmd, {&list});
  h_->HandleMsg(&m, 0, 0);
  EXPECT_EQ(mt::emSysSrvState_Running, Slot("record").srvstate());
  EXPECT_EQ(-1, h_->FindSlotByAlias("rest"));
  EXPECT_EQ(kRegistered + kBuiltIn - 1, h_->GetBindCount());
  uint32_t pos = 99;
  EXPECT_EQ(0u, h_->FindPostion(&pos));
  EXPECT_EQ(1u, pos);
}

TEST_F(TableTest, StartAndEndFollowTheStateMachine) {
  struct Step {
    const char* name;
    bool start;  // else end
    const char* alias;
    int starts;
    int stops;
    mt::EmMtSysSrvState state;
  } const steps[] = {
      {"start a registered service", true, "record", 1, 0, mt::emSysSrvState_Running},
      {"a second start while it runs does nothing", true, "record", 1, 0, mt::emSysSrvState_Running},
      {"end calls its end function", false, "record", 1, 1, mt::emSysSrvState_Stop},
      {"a stopped service starts again", true, "record", 2, 1, mt::emSysSrvState_Running},
      {"an unknown alias starts nothing", true, "vod", 2, 1, mt::emSysSrvState_Running},
      {"an empty alias starts nothing", true, "", 2, 1, mt::emSysSrvState_Running},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.start) Start(s.alias); else End(s.alias);
    EXPECT_EQ(s.starts, g_recordStarts);
    EXPECT_EQ(s.stops, g_recordStops);
    EXPECT_EQ(s.state, Slot("record").srvstate());
  }
  EXPECT_EQ(0u, g_recordParam);  // run mode 0
  EXPECT_EQ(mt::emSysKLState_Ready, Slot("record").srvklstate());
  End("dispatch");  // built-in: nothing to call
  EXPECT_EQ(mt::emSysSrvState_Stop, Slot("dispatch").srvstate());
}

TEST_F(TableTest, FailedEndIsReportedAsFailure) {
  Start("stuck");
  End("stuck");
  EXPECT_EQ(1, g_failStops);
  EXPECT_EQ(mt::emSysSrvState_Err, Slot("stuck").srvstate());
  EXPECT_EQ(mt::emSysKLState_Err, Slot("stuck").srvklstate());
  Start("stuck");  // not startable while its end failed
  EXPECT_EQ(mt::emSysSrvState_Err, Slot("stuck").srvstate());
  // The manager's exit ends every service, reports the failure and still
  // calls the others' end functions.
  EXPECT_FALSE(h_->ExitAllServices());
  EXPECT_EQ(2, g_failStops);
  EXPECT_EQ(1, g_recordStops);
  EXPECT_EQ(1, g_restStops);
  EXPECT_EQ(0u, CSysCtrlLoadLib::GetInstance()->Count());
}

TEST_F(TableTest, ExitEndsEveryRegisteredServiceStartedOrNot) {
  Start("rest");
  EXPECT_TRUE([&] {
    CSysCtrlLoadLib::GetInstance()->Clear();
    EXPECT_EQ(1, CSysCtrlLoadLib::GetInstance()->OnAdd("record", RecordStart, RecordStop));
    EXPECT_EQ(1, CSysCtrlLoadLib::GetInstance()->OnAdd("rest", RestStart, RestStop));
    return h_->ExitAllServices();
  }());
  EXPECT_EQ(1, g_recordStops);
  EXPECT_EQ(1, g_restStops);
}

TEST_F(TableTest, StartResultRecordsTheServiceAndFindsTheConfigServiceAlias) {
  Start("record");
  StartResult(true, "record", 140, 8000, "rec-1.0");
  const mt::TServiceInfo& r = Slot("record");
  EXPECT_EQ(140u, r.mtaid());
  EXPECT_EQ(8000u, r.time());
  EXPECT_EQ("rec-1.0", r.version());
  EXPECT_EQ(mt::emSysKLState_Alive, r.srvklstate());
  EXPECT_NE(0u, r.timestamp());

  StartResult(true, "ConfigService", 126, 15000, "ConfigServiceVer:");
  EXPECT_EQ(15000u, Slot("config").time());
  EXPECT_EQ("ConfigServiceVer:", Slot("config").version());

  StartResult(false, "rest", 141, 5000);
  EXPECT_EQ(mt::emSysKLState_Err, Slot("rest").srvklstate());

  StartResult(true, "nobody", 150, 1000);  // matches no slot: nothing changes
  EXPECT_EQ(5000u, h_->GetKeepAlivePeriod());
}

TEST_F(TableTest, StartResultLowersThePeriodOnly) {
  struct Case {
    uint32_t time;
    uint32_t period;
  } const cases[] = {{3000, 3000}, {10000, 3000}, {0, 3000}, {2000, 2000}};
  for (const Case& c : cases) {
    StartResult(true, "record", 140, c.time);
    EXPECT_EQ(c.period, h_->GetKeepAlivePeriod()) << c.time;
  }
}

TEST_F(TableTest, MissingOrWrongBodiesAreIgnored) {
  mt::TU32 wrong;
  wrong.set_value(1);
  const char* names[] = {ev::Ev_MT_SrvBind_Cmd, ev::Ev_MT_SrvUnBind_Cmd, ev::Ev_MT_SrvStart_Cmd, ev::Ev_MT_SrvEnd_Cmd,
                         ev::Ev_MT_SrvStartResult_Ntf, ev::Ev_MT_SrvEndtResult_Ntf, ev::Ev_MT_SrvAddSrvDefListCmd,
                         ev::Ev_MT_SrvModifySrvDefListCmd, ev::Ev_MT_SrvDelSrvDefListCmd};
  for (const char* n : names) {
    auto none = MakeMsg(n);
    auto other = MakeMsg(n, {&wrong});
    EXPECT_EQ(1u, h_->HandleMsg(&none, 0, 0)) << n;
    EXPECT_EQ(1u, h_->HandleMsg(&other, 0, 0)) << n;
  }
  EXPECT_EQ(kRegistered + kBuiltIn, h_->GetBindCount());
  EXPECT_EQ(0, g_recordStarts + g_recordStops + g_restStops);
  auto unbound = MakeMsg(ev::Ev_MT_Something_Ntf);
  EXPECT_EQ(0u, h_->HandleMsg(&unbound, 0, 0));
}

// ---------------------------------------------------------------- keep-alive watch

class WatchTest : public TableTest {
 protected:
  ZurManualClock clk_;
};

TEST_F(WatchTest, SilentServiceIsFlaggedAfterItsKeepAliveTimeAndOnePeriod) {
  Start("record");
  StartResult(true, "record", 140, 5000);  // time 5000 ms, check period 5000 ms
  KeepAlive(140);                          // watched from its first keep-alive
  struct Step {
    uint64_t advanceMs;
    bool keepAlive;
    mt::EmMtSysKeepLiveState expect;
  } const steps[] = {
      {10000, false, mt::emSysKLState_Alive},  // exactly time + period: not yet
      {1000, true, mt::emSysKLState_Alive},    // 11 s silent but a keep-alive arrives first
      {9000, false, mt::emSysKLState_Alive},
      {1010, false, mt::emSysKLState_Err},     // 10.01 s since the keep-alive
      {1000, true, mt::emSysKLState_Alive},    // a later keep-alive revives it
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    clk_.Advance(s.advanceMs);
    if (s.keepAlive) KeepAlive(140);
    h_->OnKeepAliveTimer(nullptr);
    EXPECT_EQ(s.expect, Slot("record").srvklstate());
  }
}

TEST_F(WatchTest, SecondsAreComparedWithMillisecondsInOneUnit) {
  Start("record");
  StartResult(true, "record", 140, 5000);
  KeepAlive(140);
  clk_.Advance(100000);  // 100 s silent with a time of 5000 ms
  h_->OnKeepAliveTimer(nullptr);
  EXPECT_EQ(mt::emSysKLState_Err, Slot("record").srvklstate());
}

TEST_F(WatchTest, ServicesThatNeverReportedAreNotFlagged) {
  clk_.Advance(60000);
  h_->OnKeepAliveTimer(nullptr);
  for (const char* alias : {"dispatch", "config", "mtservice", "mtsecure", "sysctrl"}) {
    EXPECT_EQ(mt::emSysKLState_Alive, Slot(alias).srvklstate()) << alias;
  }
  // Started but silent since: still Ready, never judged before a result.
  Start("rest");
  clk_.Advance(60000);
  h_->OnKeepAliveTimer(nullptr);
  EXPECT_EQ(mt::emSysKLState_Ready, Slot("rest").srvklstate());
}

// A start result names a keep-alive time, but only a service that has sent
// keep-alives since its start is watched: mtrtcservice names 15000 ms and
// sends none by design. Once a service has sent one, its silence counts.
TEST_F(WatchTest, OnlyServicesThatSentAKeepAliveSinceTheirStartAreWatched) {
  Start("record");
  StartResult(true, "record", 140, 15000);
  for (int i = 0; i < 24; ++i) {  // two minutes of checks
    clk_.Advance(5000);
    h_->OnKeepAliveTimer(nullptr);
  }
  EXPECT_EQ(mt::emSysKLState_Alive, Slot("record").srvklstate());

  KeepAlive(140);  // it speaks once, then falls silent
  clk_.Advance(20000);
  h_->OnKeepAliveTimer(nullptr);
  EXPECT_EQ(mt::emSysKLState_Alive, Slot("record").srvklstate());  // time + period: not yet
  clk_.Advance(100);
  h_->OnKeepAliveTimer(nullptr);
  EXPECT_EQ(mt::emSysKLState_Err, Slot("record").srvklstate());

  // A new start forgets the keep-alives of the run before.
  End("record");
  Start("record");
  StartResult(true, "record", 140, 15000);
  clk_.Advance(60000);
  h_->OnKeepAliveTimer(nullptr);
  EXPECT_EQ(mt::emSysKLState_Alive, Slot("record").srvklstate());
}

TEST_F(WatchTest, ConfigServiceKeepAlivesKeepItsRowAlive) {
  StartResult(true, "ConfigService", 126, 15000);
  for (int i = 0; i < 4; ++i) {
    clk_.Advance(10000);
    KeepAlive(126);
    h_->OnKeepAliveTimer(nullptr);
    EXPECT_EQ(mt::emSysKLState_Alive, Slot("config").srvklstate());
  }
  clk_.Advance(15100);  // its timer's step late: still alive
  h_->OnKeepAliveTimer(nullptr);
  EXPECT_EQ(mt::emSysKLState_Alive, Slot("config").srvklstate());
  clk_.Advance(5000);  // silent for more than 15000 + 5000 ms
  h_->OnKeepAliveTimer(nullptr);
  EXPECT_EQ(mt::emSysKLState_Err, Slot("config").srvklstate());
}

TEST_F(WatchTest, KeepAliveWithoutIdOrFromUnknownIdChangesNothing) {
  Start("record");
  StartResult(true, "record", 140, 5000);
  KeepAlive(140);
  clk_.Advance(10001);
  auto bare = MakeMsg(ev::Ev_MT_SrvKeepAlive_Ntf);
  h_->HandleMsg(&bare, 0, 0);
  KeepAlive(0);
  KeepAlive(999);
  h_->OnKeepAliveTimer(nullptr);
  EXPECT_EQ(mt::emSysKLState_Err, Slot("record").srvklstate());
}

// ---------------------------------------------------------------- start by library and by process

TEST_F(TableTest, StartByDllLoadsOnlyFromTheLoadDirectory) {
  const std::string built = TestBinaryDir() + "/mtsysctrl_testsrv.so";
  ASSERT_TRUE(std::filesystem::exists(built)) << built;
  TempDir dir;
  const std::string lib = dir.path() + "/testsrv.so";
  std::filesystem::copy_file(built, lib);
  MtSysCtrlSetLoadDir(dir.path().c_str());
  Bind({Item(500, "dllsrv", lib, mt::emSysStart_By_Dll, "TestSrvStart", "TestSrvStop")});
  ASSERT_EQ(mt::emSysStartMod_By_Dll, Slot("dllsrv").startmod());
  Start("dllsrv");
  void* probe = dlopen(lib.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  ASSERT_NE(nullptr, probe);  // the manager keeps it open
  auto starts = reinterpret_cast<int (*)()>(dlsym(probe, "TestSrvStartCount"));
  auto stops = reinterpret_cast<int (*)()>(dlsym(probe, "TestSrvStopCount"));
  EXPECT_EQ(1, starts());
  End("dllsrv");
  EXPECT_EQ(1, stops());
  EXPECT_EQ(mt::emSysSrvState_Stop, Slot("dllsrv").srvstate());

  // The setting switched off after the bind: a new start loads nothing.
  MtSysCtrlSetLoadDir(nullptr);
  Start("dllsrv");
  EXPECT_EQ(1, starts());
  dlclose(probe);
}

TEST_F(TableTest, StartByProcessRunsOnlyProgramsInTheLoadDirectory) {
  TempDir dir;
  const std::string prog = dir.path() + "/true";
  std::filesystem::copy_file("/bin/true", prog);
  MtSysCtrlSetLoadDir(dir.path().c_str());
  Bind({Item(600, "proc", prog, mt::emSysStart_By_Process)});
  Start("proc");
  const uint32_t pid = Slot("proc").processpid();
  ASSERT_NE(0u, pid);
  int status = 0;
  ASSERT_EQ(static_cast<pid_t>(pid), waitpid(static_cast<pid_t>(pid), &status, 0));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  End("proc");
  EXPECT_EQ(mt::emSysSrvState_Stop, Slot("proc").srvstate());
}

// ---------------------------------------------------------------- definition list

mt::TServiceDefInfo Def(const std::string& alias, const std::string& path, const std::string& end = "E",
                        int mode = 0) {
  mt::TServiceDefInfo d;
  d.set_sysalias(alias);
  d.set_path(path);
  d.set_startmod(static_cast<mt::EmMtSysStartMod>(mode));
  d.set_srtfuncname("S");
  d.set_endfuncname(end);
  return d;
}

class DefListTest : public TableTest {
 protected:
  void Add(const std::vector<mt::TServiceDefInfo>& defs) { Send(ev::Ev_MT_SrvAddSrvDefListCmd, defs); }
  void Modify(const std::vector<mt::TServiceDefInfo>& defs) { Send(ev::Ev_MT_SrvModifySrvDefListCmd, defs); }
  void Del(const std::string& alias) {
    mt::TString s = Str(alias);
    auto m = MakeMsg(ev::Ev_MT_SrvDelSrvDefListCmd, {&s});
    h_->HandleMsg(&m, 0, 0);
  }
  void Send(const char* name, const std::vector<mt::TServiceDefInfo>& defs) {
    mt::TMutiTServiceDefInfo list;
    for (const auto& d : defs) *list.add_tservicedefinfo() = d;
    auto m = MakeMsg(name, {&list});
    h_->HandleMsg(&m, 0, 0);
  }
};

TEST_F(DefListTest, AddChecksEachDefinition) {
  struct Case {
    const char* name;
    mt::TServiceDefInfo def;
    uint32_t code;
  } const cases[] = {
      {"complete", Def("a", "pa"), 8},
      {"no alias, no path", Def("", ""), 9},
      {"no end function", Def("b", "pb", ""), 11},
      {"start mode 3", Def("c", "pc", "E", 3), 12},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, CMtSysCtrlMsgHandler::SrvInfoAvailableCheck(c.def)) << c.name;

  Add({Def("a", "pa"), Def("b", "pa"), Def("c", "pc", ""), Def("a", "px"), Def("d", "pd")});
  ASSERT_EQ(2u, h_->GetDefCount());
  EXPECT_EQ("a", h_->GetDefServiceInfo(0).sysalias());
  EXPECT_EQ("d", h_->GetDefServiceInfo(1).sysalias());
  EXPECT_EQ(1u, h_->GetDefServiceInfo(1).index());
  EXPECT_EQ(7u, h_->AddDefSrvInfoCheck(Def("z", "pd")));
}

TEST_F(DefListTest, AddKeepsAtMostForty) {
  std::vector<mt::TServiceDefInfo> defs;
  for (int i = 0; i < 45; ++i) defs.push_back(Def("s" + std::to_string(i), "p" + std::to_string(i)));
  Add(defs);
  EXPECT_EQ(40u, h_->GetDefCount());
  EXPECT_EQ("s39", h_->GetDefServiceInfo(39).sysalias());
}

TEST_F(DefListTest, ModifyReplacesEveryMatchByAliasOrPath) {
  Add({Def("a", "pa"), Def("b", "pb"), Def("c", "pc")});
  mt::TServiceDefInfo repl = Def("a", "pb");
  repl.set_index(9);
  Modify({repl, Def("x", "")});
  EXPECT_EQ(3u, h_->GetDefCount());
  EXPECT_EQ("pb", h_->GetDefServiceInfo(0).path());
  EXPECT_EQ("a", h_->GetDefServiceInfo(1).sysalias());
  EXPECT_EQ(9u, h_->GetDefServiceInfo(1).index());
  EXPECT_EQ("c", h_->GetDefServiceInfo(2).sysalias());
}

TEST_F(DefListTest, DeleteMovesTheRestDownKeepingTheirIndex) {
  Add({Def("a", "pa"), Def("b", "pb"), Def("c", "pc")});
  Del("a");
  ASSERT_EQ(2u, h_->GetDefCount());
  EXPECT_EQ("b", h_->GetDefServiceInfo(0).sysalias());
  EXPECT_EQ(1u, h_->GetDefServiceInfo(0).index());
  EXPECT_EQ("c", h_->GetDefServiceInfo(1).sysalias());
  EXPECT_EQ(2u, h_->GetDefServiceInfo(1).index());
  EXPECT_EQ("", h_->GetDefServiceInfo(2).sysalias());
  Del("none");
  Del("");
  EXPECT_EQ(2u, h_->GetDefCount());
}

// ---------------------------------------------------------------- with the data store

class StoreTest : public DefListTest {
 protected:
  void SetUp() override {
    StartDataStoreOnce();
    DefListTest::SetUp();
  }
  static mt::TMutiTServiceInfoRtData Saved() {
    mt::TMutiTServiceInfoRtData all;
    EXPECT_EQ(0, mtDscGetData("emMt_Rt_SysCtrlSrvInfo", &all));
    return all;
  }
  void SetDefaults(const std::vector<mt::TServiceDefInfo>& defs, uint32_t num) {
    mt::TMutiTServiceDefInfo list;
    for (const auto& d : defs) *list.add_tservicedefinfo() = d;
    mt::TU32 n;
    n.set_value(num);
    ASSERT_EQ(0, mtDscSetData("emMt_Cfg_SysCtrlDefSrvInfo", &list));
    ASSERT_EQ(0, mtDscSetData("emMt_Cfg_SysCtrlDefSrvNum", &n));
  }
  void GetDataShare() {
    auto m = MakeMsg(ev::Ev_MT_GetDataShareSrvCmd);
    EXPECT_EQ(1u, h_->HandleMsg(&m, 0, 0));
  }
};

TEST_F(StoreTest, StartResultIsSavedWithEveryBoundSlot) {
  Start("record");
  StartResult(true, "record", 140, 8000, "rec-2");
  const auto all = Saved();
  ASSERT_EQ(static_cast<int>(kRegistered + kBuiltIn), all.tserviceinfo_size());
  EXPECT_EQ("record", all.tserviceinfo(0).sysalias());
  EXPECT_EQ(140u, all.tserviceinfo(0).mtaid());
  EXPECT_EQ(mt::emSysKLState_Alive, all.tserviceinfo(0).srvklstate());
  EXPECT_EQ(mt::emSysSrvState_Running, all.tserviceinfo(0).srvstate());
  EXPECT_EQ("mtsecure", all.tserviceinfo(7).sysalias());
  mt::TU32 num;
  ASSERT_EQ(0, mtDscGetData("emMt_Rt_SysCtrlSrvNum", &num));
  EXPECT_EQ(kRegistered + kBuiltIn, num.value());
}

TEST_F(StoreTest, DefaultsOfTheConfigurationBindNothing) {
  mt::TServiceDefInfo only;
  only.set_index(0);
  SetDefaults({only}, 0);
  GetDataShare();
  EXPECT_EQ(kRegistered + kBuiltIn, h_->GetBindCount());
  EXPECT_EQ(0u, h_->GetDefCount());
}

TEST_F(StoreTest, DefaultServicesAreBoundAndStartable) {
  // "rest" is a registered component; "plugin" names a library outside any
  // load directory and is refused.
  SetDefaults({Def("rest", "librest.so", "E", 1), Def("plugin", "/tmp/plugin.so", "E", 1), Def("record", "")}, 3);
  GetDataShare();
  EXPECT_EQ(kRegistered + kBuiltIn + 2, h_->GetBindCount());
  const mt::TServiceInfo& rest = h_->GetServiceInfo(kRegistered + kBuiltIn);
  EXPECT_EQ("rest", rest.sysalias());
  EXPECT_EQ(mt::emSysStartMod_By_lib, rest.startmod());
  EXPECT_EQ(mt::emSysSrvState_Binded, rest.srvstate());
  EXPECT_EQ("record", h_->GetServiceInfo(kRegistered + kBuiltIn + 1).sysalias());
  EXPECT_EQ(-1, h_->FindSlotByAlias("plugin"));
  EXPECT_EQ(0u, h_->GetDefCount());  // the list's count is not changed
}

TEST_F(StoreTest, WatchSavesTheFlaggedService) {
  ZurManualClock clk;
  Start("record");
  StartResult(true, "record", 140, 3000);  // the period drops to 3000 as well
  KeepAlive(140);
  clk.Advance(6001);
  h_->OnKeepAliveTimer(nullptr);
  EXPECT_EQ(mt::emSysKLState_Err, Saved().tserviceinfo(0).srvklstate());
  clk.Advance(1000);
  KeepAlive(140);
  const auto all = Saved();
  EXPECT_EQ(mt::emSysKLState_Alive, all.tserviceinfo(0).srvklstate());
  EXPECT_EQ(static_cast<uint32_t>(ZurClockWallNowSec()), all.tserviceinfo(0).timestamp());
}

TEST_F(StoreTest, ReInitOfTheDataStoreKeepsItsValues) {
  Start("record");
  StartResult(true, "record", 140, 8000);
  // No bus runs here, so the closing notification cannot be posted (0).
  auto m = MakeMsg(ev::Ev_MT_BLL_ReInitDss_Cmd);
  EXPECT_EQ(0u, h_->HandleMsg(&m, 0, 0));
  EXPECT_EQ(0, mtDscIsReInit());
  EXPECT_EQ(140u, Saved().tserviceinfo(0).mtaid());
}

int g_nReInitHookCalls = 0;
int g_nReInitStateSeen = -1;
int CountReInitHook() {
  ++g_nReInitHookCalls;
  g_nReInitStateSeen = mtDscIsReInit();
  return 1;
}

TEST_F(StoreTest, ReInitOfTheDataStoreCallsTheRestartHookWhileTheStoreIsBeingReInitialised) {
  g_nReInitHookCalls = 0;
  MtSysCtrlSetReInitHook(&CountReInitHook);
  auto m = MakeMsg(ev::Ev_MT_BLL_ReInitDss_Cmd);
  h_->HandleMsg(&m, 0, 0);
  EXPECT_EQ(1, g_nReInitHookCalls);
  EXPECT_EQ(1, g_nReInitStateSeen);  // before the store leaves its re-init
  MtSysCtrlSetReInitHook(nullptr);
  h_->HandleMsg(&m, 0, 0);
  EXPECT_EQ(1, g_nReInitHookCalls);
}

TEST_F(StoreTest, ReInitOfTheDataStoreRestartsTheRpcServerAndPointsItsClient) {
  uint16_t port = 0;
  ASSERT_EQ(1, InitRpcServer(&port));
  RPC_InitClient(1);  // somewhere else before
  auto m = MakeMsg(ev::Ev_MT_BLL_ReInitDss_Cmd);
  h_->HandleMsg(&m, 0, 0);
  EXPECT_NE(0, RpcServerPort());
  EXPECT_EQ(RpcServerPort(), RpcClientPort());
  StopRpcServer();
}

}  // namespace
