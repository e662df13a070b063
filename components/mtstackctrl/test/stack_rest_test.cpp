// The whole stack at rest, as the desktop leaves it after its session is up:
// every service it asks for runs and nothing happens for two minutes of
// virtual time. No row of the service table is flagged (mtrtcservice names a
// keep-alive time in its start result but sends no keep-alives), and the
// component log of a start on an empty base, the rest and the stop has no
// ERROR line. (A program of its own: the bus keeps its tables for the life of
// the process, so fake peers of other tests would be stale subscribers here.)

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtmsg/msgnames.h"
#include "mtstackctrl/mtstackctrl.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/clock.h"
#include "zurtest/temp_dir.h"
#include "mtpbtest/records.h"

namespace {

using namespace std::chrono_literals;
using mtbustest::BusHarness;
using mtbustest::BusHarnessOptions;
using mtbustest::FakePeer;

using mtpbtest::Str;

// The service manager's table as it saved it.
mt::TMutiTServiceInfoRtData SavedTable() {
  mt::TMutiTServiceInfoRtData all;
  EXPECT_EQ(mtDscGetData("emMt_Rt_SysCtrlSrvInfo", &all), 0);
  return all;
}

mt::TServiceInfo SavedRow(const std::string& alias) {
  const mt::TMutiTServiceInfoRtData all = SavedTable();
  for (const auto& e : all.tserviceinfo()) {
    if (e.sysalias() == alias) return e;
  }
  return {};
}

TTerminalInfo_Api Record() {
  TTerminalInfo_Api r{};
  r.emModel = 1;  // emOrbWindows
  std::strncpy(r.achModelName, "OrbDesk", sizeof r.achModelName - 1);
  return r;
}

TEST(StackAtRest, TwoMinutesFlagNoServiceAndTheLogHasNoError) {
  const std::string base = zurtest::MakeTempDir("mtstackrest");  // empty
  ASSERT_FALSE(base.empty());
  // With its "/", as mtstack gives it: the path table appends some rows
  // without one ("./conf/netlog/").
  MtStackSetBaseDir((base + "/").c_str(), 0);
  MtStackSetBaseDir((base + "/").c_str(), 1);
  {
    BusHarness bus(BusHarnessOptions{true, false});
    // On a helper thread while the test thread runs the bus; the start's one
    // pause (500 ms for the subscriptions to reach the bus) is passed in real
    // time: nothing marks the moment the start begins to wait in it.
    ZurClockSetManual(false);
    ASSERT_EQ(bus.Call([] { return MtStackStart(Record()); }), 0);
    ZurClockSetManual(true);
    FakePeer desktop = bus.Fake("desktop");
    for (const char* alias : {"agent", "misc", "rest", "im", "mtrtcservice", "vod", "dcs", "upgrade"}) {
      desktop.Send(ev::Ev_MT_SrvStart_Cmd, Str(alias));
    }
    bus.RunUntilIdle();
    ASSERT_EQ(SavedRow("mtrtcservice").time(), 15000u);

    bus.AdvanceBy(120s);
    // The bus's keep-alives have the manager save its table again and again.
    const mt::TMutiTServiceInfoRtData all = SavedTable();
    ASSERT_GE(all.tserviceinfo_size(), 8);
    for (const auto& row : all.tserviceinfo()) {
      EXPECT_NE(row.srvklstate(), mt::emSysKLState_Err) << row.sysalias();
    }
    EXPECT_EQ(SavedRow("mtrtcservice").srvklstate(), mt::emSysKLState_Alive);
    EXPECT_EQ(SavedRow("dispatch").srvklstate(), mt::emSysKLState_Alive);

    // Every application ends when told; after the call the bus has run until
    // idle, so the file log has written every record.
    EXPECT_EQ(bus.Call([] { return MtStackStop(); }), 0);
  }
  std::ifstream in(base + "/log/mtlog.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  int lines = 0;
  bool sawStop = false;
  while (std::getline(in, line)) {
    ++lines;
    EXPECT_EQ(line.find(" ERROR - "), std::string::npos) << line;
    sawStop = sawStop || line.find("[StopMtSysCtrl] mtLogStop") != std::string::npos;
  }
  EXPECT_GT(lines, 10);
  EXPECT_TRUE(sawStop);
  EXPECT_FALSE(std::filesystem::exists(base + ".")) << "nothing is made beside the base";
  mtDscQuit();
  QuitDSS();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

}  // namespace
