// The bus's shell commands, run as the telnet shell runs them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "mtbustest/bus_harness.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdispatch/mtdispatch.h"
#include "mtmsg/msgnames.h"
#include "zur/app.h"
#include "zur/shell.h"

namespace {

using mtbustest::BusHarness;
using mtbustest::BusHarnessOptions;
using mtbustest::FakePeer;
using ::testing::HasSubstr;
using ::testing::Not;

// The shell line that lists the subscribers of one name.
std::string ShowSubsOf(const char* name) { return std::string("mtshowsubstring \"") + name + "\""; }

// Task of the last dump (the hook runs on the dumping task).
std::atomic<ZurTaskId> g_dumpTask{0};

class DispatchCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dumpTask = 0;
    MtSetDumpHook([](uint32_t, uint32_t) { g_dumpTask = ZurTaskSelf(); });
  }
  void TearDown() override { MtSetDumpHook(nullptr); }
  // Output of one command line: the command asks the bus's task, which
  // prints (to standard output) once it takes the request.
  std::string Shell(const char* line) {
    ::testing::internal::CaptureStdout();
    int result = -1;
    const int ran = ZurShellRunLine(line, &result);
    bus.RunUntilIdle();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(ran, 0) << line;
    return out;
  }
  // The task of the bus application.
  static ZurTaskId BusTask() {
    CAppRef app(107);
    return app ? app->m_hTask : 0;
  }

  // Real time: the listing commands pause between lines.
  BusHarness bus{BusHarnessOptions{.manualClock = false, .startDispatch = true}};
  FakePeer svc = bus.Fake("mtservice");
  FakePeer cfg = bus.Fake("cfgsrv");
};

TEST_F(DispatchCommands, SessionTableAndSubscriptions) {
  svc.Subscribe({ev::Ev_MT_A_Ntf});
  cfg.Subscribe({ev::Ev_MT_A_Ntf, ev::Ev_MT_B_Ntf});
  bus.RunUntilIdle();

  const std::string table = Shell("mtshowsubstab");
  EXPECT_EQ(g_dumpTask.load(), BusTask());  // printed by the bus's own task
  EXPECT_NE(g_dumpTask.load(), ZurTaskSelf());
  EXPECT_THAT(table, HasSubstr("App-inst-Node Session Table total count is 256\n"));
  EXPECT_THAT(table, HasSubstr("dwIndex 8585217,（0）AppID:131,InstId:1,NodeId:0\n"));
  EXPECT_THAT(table, HasSubstr("dwIndex 8257537,（1）AppID:126,InstId:1,NodeId:0\n"));
  EXPECT_THAT(table, HasSubstr("App-inst-Node Session Table used count is 2\n"));
  EXPECT_THAT(table, HasSubstr("App-inst-Node Session Table idel count is 254\n"));

  // Sessions 0 and 1: the first byte is 3.
  EXPECT_THAT(Shell(ShowSubsOf(ev::Ev_MT_A_Ntf).c_str()), HasSubstr("003  000  000  "));
  EXPECT_THAT(Shell(ShowSubsOf(ev::Ev_MT_B_Ntf).c_str()), HasSubstr("002  000  "));
  EXPECT_THAT(Shell(ShowSubsOf(ev::Ev_MT_None_Ntf).c_str()), Not(HasSubstr("000  ")));
  EXPECT_THAT(Shell("mtshowsubstring 12345"), Not(HasSubstr("000  ")));  // a number is no name

  const std::string all = Shell("mtshowsubs");
  EXPECT_THAT(all, HasSubstr("msgid:Ev_MT_A_Ntf,record:003  000  "));
  EXPECT_THAT(all, HasSubstr("msgid:Ev_MT_B_Ntf,record:002  000  "));
  EXPECT_THAT(all, HasSubstr("total count:2\n"));
}

TEST_F(DispatchCommands, DeliveryRecords) {
  svc.Subscribe({ev::Ev_MT_A_Ntf});
  bus.RunUntilIdle();
  Shell("mtsetdisprcount 3");
  for (int i = 0; i < 5; ++i) cfg.Send(ev::Ev_MT_A_Ntf);
  cfg.Send(ev::Ev_MT_Nobody_Ntf);
  bus.RunUntilIdle();

  const std::string ok = Shell("mtshowdisp 0");
  EXPECT_THAT(ok, HasSubstr("Msg dispatch record num is 3\n"));
  EXPECT_THAT(ok, HasSubstr("Msg dispatch record——msg:Ev_MT_A_Ntf,srcid:8257537,srcnode:0,dstid:8585217,dstnode:0,"
                            "dispatchtype:1\n"));
  const std::string failed = Shell("mtshowdisp 1");
  EXPECT_THAT(failed, HasSubstr("msg:Ev_MT_Nobody_Ntf,srcid:0,srcnode:-1,dstid:0,dstnode:-1,dispatchtype:1\n"));
  EXPECT_EQ(Shell("mtshowdisp 2"), "");

  Shell("mtsetdisprcount 0");
  EXPECT_THAT(Shell("mtshowdisp 0"), HasSubstr("Msg dispatch record num is 0\n"));
}

TEST_F(DispatchCommands, HelpAndVersion) {
  const std::string help = Shell("mtdispatchhelp");
  EXPECT_THAT(help, HasSubstr("mtdisptachver():print mtdispatch version\n"));
  EXPECT_THAT(help, HasSubstr("mtshowsubstab():display subscribe table info\n"));
  EXPECT_THAT(help, HasSubstr("mtshowsubs():display subscribe table record info\n"));
  EXPECT_THAT(help, HasSubstr("mtshowdisp( dwType):display dispatch msg record,param 0 is dispatch msg success，1 is "
                              "dispatch msg failed\n"));
  EXPECT_THAT(help, HasSubstr("mtsetdisprcount( dwCount):set dispatch msg reord's max num\n"));
  EXPECT_THAT(Shell("mtdispatchver"), HasSubstr("version: mtdispatch-1.1.20140411   compile time: "));
}

}  // namespace
