// The adapter's debug-shell commands.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "adapter_fixture.h"
#include "adapter_state.h"

namespace {

using adaptertest::AdapterFixture;
using adaptertest::ClientCfg;
using adaptertest::RunCommand;

// Runs the debug-shell commands as command lines and checks both the text they print and the
// fields they change in g_tRtcAdapter. Before each test SetUp initialises an adapter in client
// mode with room for three calls and three registrations, and the inherited teardown destroys it.
// TakeTelnet hands over the captured console output and empties it, so a check sees only what was
// printed since the last take.
class AdapterCmdsTest : public AdapterFixture {
 protected:
  // The base SetUp goes first because it starts the platform and the console capture. The last
  // TakeTelnet drops what initialisation printed, which lets the tests compare whole outputs.
  void SetUp() override {
    AdapterFixture::SetUp();
    TRtcAdapterCfg cfg = ClientCfg(3, 3);
    ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
    TakeTelnet();
  }
};

TEST_F(AdapterCmdsTest, LogLevelCommandTakesZeroToFourElseFallsBackToFour) {
  RunCommand("rtcalog 2");
  EXPECT_EQ(TakeTelnet(), "rtcalog: m_dwLevel = 2.\n");
  EXPECT_EQ(g_tRtcAdapter.LogLevel, 2);
  RunCommand("rtcalog 7");
  EXPECT_EQ(TakeTelnet(),
            "rtcalog: input param is out of range! Enter 0: LOG_EXP, 1: LOG_INFO, 2: LOG_DEBUG, 4: LOG_DETAIL\n");
  // A refused value does not keep the level set before (2); it puts the level at 4.
  EXPECT_EQ(g_tRtcAdapter.LogLevel, 4);
}

// 259 is 0x103, so its low byte 3 is taken and accepted. 9 is out of range and sets the filter to
// 1, not back to the earlier 3.
TEST_F(AdapterCmdsTest, LogFilterCommandUsesTheLowByte) {
  RunCommand("rtcalogto 259");
  EXPECT_EQ(TakeTelnet(), "rtcalogto: m_emRtcAdptFilter = 3.\n");
  EXPECT_EQ(g_tRtcAdapter.LogFilter, 3);
  RunCommand("rtcalogto 9");
  EXPECT_EQ(TakeTelnet(), "Filter is out of range! Enter 0: Null, 1: Telnet, 2: Stdout, 3:LogAll.\n");
  EXPECT_EQ(g_tRtcAdapter.LogFilter, 1);
}

// Both ends of the range, 0 and 255, are accepted without output. 256 is judged as a whole number
// here: cut to its low byte it would be 0 and pass silently.
TEST_F(AdapterCmdsTest, WebSocketLogCommandRangeMessage) {
  RunCommand("wsslog 0");
  RunCommand("wsslog 255");
  EXPECT_EQ(TakeTelnet(), "");
  RunCommand("wsslog 256");
  EXPECT_EQ(TakeTelnet(), "wsslog: input param is out of range! Enter 1 ~ 255 for log, 0 for close.\n");
}

TEST_F(AdapterCmdsTest, ConnectIntervalUsesTheLowSixteenBits) {
  RunCommand("rtcaconnect 2500");
  EXPECT_EQ(g_tRtcAdapter.ConnectInterval, 2500);
  RunCommand("rtcaconnect 70000");
  // 70000 - 65536 = 4464; the value is cut without a message.
  EXPECT_EQ(g_tRtcAdapter.ConnectInterval, 4464);
  EXPECT_EQ(TakeTelnet(), "");
}

// With argument 0 the three map commands print a count, with 1 the entries, or a fixed text when
// there are none.
TEST_F(AdapterCmdsTest, MapsPrintCountsOrEmptyMessages) {
  RunCommand("rtcatpmap 0");
  EXPECT_EQ(TakeTelnet(), "rtcatpmap: tp count=0\n");
  RunCommand("rtcatpmap 1");
  EXPECT_EQ(TakeTelnet(), "The map is empty !\n");
  RunCommand("rtcacallmap 0");
  EXPECT_EQ(TakeTelnet(), "rtcacallmap: call count=0\n");
  RunCommand("rtcacallmap 1");
  EXPECT_EQ(TakeTelnet(), "The Call map is empty !\n");
  RunCommand("rtcaregmap 0");
  EXPECT_EQ(TakeTelnet(), "rtcaregmap: reg count=0\n");
  RunCommand("rtcaregmap 1");
  EXPECT_EQ(TakeTelnet(), "The Reg map is empty !\n");

  g_tRtcAdapter.g_mapReg["reg-callid"] = 2;  // as a sent register_req leaves it
  RunCommand("rtcaregmap 1");
  EXPECT_EQ(TakeTelnet(), "hReg = 2, callid = reg-callid\n");
  // The entry was put in by hand with no registration behind it, so the test also takes it out
  // before the teardown.
  g_tRtcAdapter.g_mapReg.clear();
}

TEST_F(AdapterCmdsTest, ConfigListsEveryItemRightAligned) {
  RunCommand("rtcaconfig");
  const std::string out = TakeTelnet();
  EXPECT_EQ(out.rfind("-----------------Rtcadapter config information----------------\n", 0), 0u) << out;
  // Names are padded on the left to 19 columns: "IsInited" has 8 characters and gets 11 blanks.
  // The ports read 7961 because the configuration left them at zero.
  for (const char* line : {"           IsInited: 1\n", "          IsSaveLog: 0\n", "    ConnectInterval: 1000\n",
                           "          MaxRegNum: 3\n", "         MaxCallNum: 3\n", "     LocalAddr ipv4: 0.0.0.0:7961\n",
                           "     LocalAddr ipv6: :: | 7961\n", "           IsUseTls: 0\n", "            LogPath: \n",
                           "        MaxLogfiles: 0\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line;
  }
  // The password is empty in this configuration, so the test looks for the item's name, which must
  // not be listed at all.
  EXPECT_EQ(out.find("KeyPassword"), std::string::npos);
}

TEST_F(AdapterCmdsTest, HelpAndVersion) {
  RunCommand("rtcahelp");
  const std::string help = TakeTelnet();
  EXPECT_EQ(help.rfind("---------------Rtcadapter help-----------------\n[rtcalog] dwLevel\n", 0), 0u);
  // Counts the lines of the whole help text, so a command added to the help changes this number.
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 21);
  EXPECT_NE(help.find("\t\t\t wTime: default 1000ms, the interval to reconnect(reconnect 3 times).\n"), std::string::npos);
  RunCommand("rtcaver");
  EXPECT_EQ(TakeTelnet().rfind("show Rtcadapter version zrtrtcadapter_v2.2.1.r19065", 0), 0u);
}

TEST_F(AdapterCmdsTest, RecordListingsShowRecordsInUse) {
  int hReg = -1;
  int hCall = -1;
  ASSERT_EQ(zrtCreateNewRegist(11, &hReg), 0);
  ASSERT_EQ(zrtCreateNewCall(22, &hCall), 0);
  ASSERT_EQ(zrtCreateNewCall(23, &hCall), 0);
  TakeTelnet();

  RunCommand("rtcashownum");
  // The calls have no transport yet, hence the zero in the last line.
  EXPECT_EQ(TakeTelnet(), "Reg resource num  : \t 1\nCall resource num : \t 2\nTp resource num   : \t 0\n");

  RunCommand("rtcashowreg");
  const std::string regs = TakeTelnet();
  // The two numbers differ in meaning: the map stays empty until a register_req is sent, while the
  // used count rises as soon as a handle is created.
  EXPECT_EQ(regs.rfind("g_mapReg.size = 0, m_swUsedNum = 1 !\n", 0), 0u) << regs;
  EXPECT_NE(regs.find("********************* RegInfo Index=0 *****************\n"), std::string::npos);
  EXPECT_NE(regs.find("hAppReg:    11\n"), std::string::npos);
  EXPECT_NE(regs.find("Src Addr:   0.0.0.0:0\n"), std::string::npos);

  RunCommand("rtcashowcall");
  const std::string calls = TakeTelnet();
  EXPECT_NE(calls.find("********************* CallInfo Index=0 *****************\n"), std::string::npos) << calls;
  EXPECT_NE(calls.find("********************* CallInfo Index=1 *****************\n"), std::string::npos);
  EXPECT_NE(calls.find("hAppCall:     23\n"), std::string::npos);

  RunCommand("rtcashowtp");
  EXPECT_EQ(TakeTelnet(), "");
}

// Without the adapter there is no lock to enter, so the command returns -1 and prints the lock
// line under its own name.
TEST_F(AdapterCmdsTest, RecordCommandsNeedTheAdapter) {
  ASSERT_EQ(zrtDestroyRtcAdapter(), 0);
  TakeTelnet();
  EXPECT_EQ(RunCommand("rtcashowreg"), -1);
  EXPECT_NE(TakeTelnet().find("[rtcadapter][LOCK] rtcashowreg -- enter sem failed\n"), std::string::npos);
}

}  // namespace
