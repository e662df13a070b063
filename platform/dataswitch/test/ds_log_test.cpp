// The switch's log: the level mask, the prefixes, the 255-character cut, the
// address lines and the log file.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <zur/log.h>
#include <zur/shell.h>
#include <zurtest/print_capture.h>
#include <zurtest/telnet_capture.h>
#include <zurtest/temp_dir.h>

#include "ds_internal.h"

namespace ds_log_test {

// Keeps the log mask and the init record of a test from the next one.
class DsLogTest : public zurtest::TelnetFixture {
 protected:
  void SetUp() override {
    zurtest::TelnetFixture::SetUp();
    savedMask_ = g_dsLogMask;
    savedParam_ = g_dsInitParam;
    savedSet_ = g_bSetInitParam;
  }
  void TearDown() override {
    ZurCloseLogFile();
    g_dsLogMask = savedMask_;
    g_dsInitParam = savedParam_;
    g_bSetInitParam = savedSet_;
    zurtest::TelnetFixture::TearDown();
  }
  uint32_t savedMask_ = 2;
  TDSInitParam savedParam_{};
  int savedSet_ = 0;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct LevelCase {
  uint32_t mask;
  int level;
  bool printed;
  const char* prefix;
};

TEST_F(DsLogTest, LevelMaskDecidesWhatIsPrinted) {
  const LevelCase cases[] = {
      {2, DS_LOG_ERR, true, "[DS] "},       {2, DS_LOG_DBG, false, ""},
      {2, DS_LOG_RECV, false, ""},          {0x4, DS_LOG_DBG, true, "[DS] "},
      {0x4, DS_LOG_ERR, false, ""},         {0, DS_LOG_SYS, true, "[DS][DS_LOG_SYS] "},
      {0, DS_LOG_ALWAYS, true, "[DS] "},    {0xFFFFFFFF, 31, true, "[DS] "},
      {0xFFFFFFFF, 32, false, ""},          {0xFFFFFFFF, -2, false, ""},
      {0x80000000u, 31, true, "[DS] "},     {0x40, DS_LOG_STAT, true, "[DS] "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask << " level " << c.level);
    g_dsLogMask = c.mask;
    zurtest::PrintCapture print(&dsSetPrintHookForTest);
    dsLog(c.level, "line %d\n", 7);
    if (c.printed) {
      ASSERT_EQ(print.lines.size(), 1u);
      EXPECT_EQ(print.lines[0], std::string(c.prefix) + "line 7\n");
    } else {
      EXPECT_TRUE(print.lines.empty());
    }
  }
}

TEST_F(DsLogTest, ConsoleGetsThePrefixedText) {
  dsLog(DS_LOG_ERR, "to the console %s\n", "now");
  EXPECT_NE(TakeTelnet().find("[DS] to the console now\n"), std::string::npos);
  dsLog(DS_LOG_SYS, "system line\n");
  EXPECT_NE(TakeTelnet().find("[DS][DS_LOG_SYS] system line\n"), std::string::npos);
}

TEST_F(DsLogTest, RecordIsCutAt255Characters) {
  zurtest::PrintCapture print(&dsSetPrintHookForTest);
  const std::string exact(255, 'a');
  dsLog(DS_LOG_ALWAYS, "%s", exact.c_str());
  const std::string longer = std::string(255, 'b') + "XYZ";
  dsLog(DS_LOG_ALWAYS, "%s", longer.c_str());
  dsLog(DS_LOG_SYS, "%s", longer.c_str());
  ASSERT_EQ(print.lines.size(), 3u);
  EXPECT_EQ(print.lines[0], "[DS] " + exact);
  EXPECT_EQ(print.lines[1], "[DS] " + std::string(255, 'b'));
  EXPECT_EQ(print.lines[2], "[DS][DS_LOG_SYS] " + std::string(255, 'b'));
}

TEST_F(DsLogTest, FileAndScreenPrintsKeepTheirWholeText) {
  zurtest::PrintCapture print(&dsSetPrintHookForTest);
  const std::string big(3000, 'c');
  dsScreenPrint("%s\n", big.c_str());
  dsFilePrint("%u(%s)\n", 25u, "Success");
  ASSERT_EQ(print.lines.size(), 2u);
  EXPECT_EQ(print.lines[0], big + "\n");
  EXPECT_EQ(print.lines[1], "25(Success)\n");
  EXPECT_NE(TakeTelnet().find(big), std::string::npos);
}

TEST_F(DsLogTest, AddressLinesForBothFamilies) {
  zurtest::PrintCapture print(&dsSetPrintHookForTest);
  sockaddr_storage a4{};
  auto* in4 = reinterpret_cast<sockaddr_in*>(&a4);
  in4->sin_family = AF_INET;
  in4->sin_port = htons(5004);
  inet_pton(AF_INET, "192.0.2.1", &in4->sin_addr);
  sockaddr_storage a6{};
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&a6);
  in6->sin6_family = AF_INET6;
  in6->sin6_port = htons(6000);
  in6->sin6_scope_id = 3;
  inet_pton(AF_INET6, "fe80::1", &in6->sin6_addr);
  sockaddr_storage other{};
  other.ss_family = AF_UNIX;
  dsLogAddr(DS_LOG_ALWAYS, &a4, "Ip[0]:");
  dsLogAddr(DS_LOG_ALWAYS, &a6, "Ip[1]:");
  dsLogAddr(DS_LOG_ALWAYS, &other, "Ip[2]:");
  dsLogAddr(DS_LOG_DBG, &a4, "hidden");  // level 2 is off by default
  ASSERT_EQ(print.lines.size(), 2u);
  EXPECT_EQ(print.lines[0], "[DS] Ip[0]: ipv4 ip = 192.0.2.1, port = 5004\n");
  EXPECT_EQ(print.lines[1], "[DS] Ip[1]: ipv6 ip = fe80::1, port = 6000 scope_id = 3\n");
}

TEST_F(DsLogTest, LogFileFromTheInitRecordTakesSystemLines) {
  zurtest::TempDir dir("dslog");
  ASSERT_FALSE(dir.path().empty());
  g_dsInitParam = TDSInitParam{};
  std::snprintf(g_dsInitParam.LogPath, sizeof g_dsInitParam.LogPath, "%s", dir.path().c_str());
  std::snprintf(g_dsInitParam.LogFile, sizeof g_dsInitParam.LogFile, "%s", "ds_test.log");
  g_bSetInitParam = 1;
  dslogtofile(1);
  dsLog(DS_LOG_SYS, "into the file\n");
  dsLog(DS_LOG_ERR, "console only\n");
  dsFilePrint("%u(%s)\n", 25u, "Success");
  ZurLogFlush(2000);
  const std::string path = dir.path() + "/ds_test.log";
  ASSERT_EQ(access(path.c_str(), F_OK), 0);
  std::string text = ReadFile(path);
  EXPECT_NE(text.find("[DS][DS_LOG_SYS] into the file"), std::string::npos);
  EXPECT_EQ(text.find("console only"), std::string::npos);
  EXPECT_NE(text.find("25(Success)\n"), std::string::npos);

  // Closed: system lines reach only the console.
  dslogtofile(0);
  TakeTelnet();
  dsLog(DS_LOG_SYS, "after the close\n");
  ZurLogFlush(2000);
  text = ReadFile(path);
  EXPECT_EQ(text.find("after the close"), std::string::npos);
  EXPECT_NE(TakeTelnet().find("[DS][DS_LOG_SYS] after the close\n"), std::string::npos);
}

TEST_F(DsLogTest, LogFileWithoutARecordIsDataswitchLogInThePlatformDirectory) {
  zurtest::TempDir dir("dslogdef");
  ASSERT_FALSE(dir.path().empty());
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  g_bSetInitParam = 0;
  dslogtofile(1);
  dsLog(DS_LOG_SYS, "default file\n");
  ZurLogFlush(2000);
  dslogtofile(0);
  ASSERT_EQ(chdir(cwd), 0);
  const std::string path = dir.path() + "/dataswitch.log";
  ASSERT_EQ(access(path.c_str(), F_OK), 0);
  EXPECT_NE(ReadFile(path).find("[DS][DS_LOG_SYS] default file"), std::string::npos);
}

TEST_F(DsLogTest, TheStacksOpenLogFileTakesTheLinesAndStaysOpen) {
  zurtest::TempDir dir("dslogstack");
  ASSERT_FALSE(dir.path().empty());
  ASSERT_EQ(ZurOpenLogFileEx(dir.path().c_str(), "stack.log", 64, 2), 0);
  g_bSetInitParam = 0;
  dslogtofile(1);
  dsLog(DS_LOG_SYS, "into the stack's file\n");
  ZurLogFlush(2000);
  // Off again: the switch closes only a file it opened itself.
  dslogtofile(0);
  EXPECT_TRUE(ZurLogFileIsOpen());
  EXPECT_NE(ReadFile(dir.path() + "/stack.log").find("[DS][DS_LOG_SYS] into the stack's file"), std::string::npos);
  EXPECT_NE(access((dir.path() + "/dataswitch.log").c_str(), F_OK), 0);
}

TEST_F(DsLogTest, ModuleStart) {
  zurtest::TempDir dir("dsinit");
  ASSERT_FALSE(dir.path().empty());
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  g_bSetInitParam = 0;
  g_dsPinholeFilterTable[5] = 1;
  g_dsPinholeFilterTable[102] = 0;
  DsInstances()[3].recvBytes = 9;
  DsInstances()[3].sendBytes = 9;
  testing::internal::CaptureStdout();
  dsInitModule();
  const std::string out = testing::internal::GetCapturedStdout();
  dsLog(DS_LOG_SYS, "after the start\n");
  ZurLogFlush(2000);
  dslogtofile(0);
  ASSERT_EQ(chdir(cwd), 0);
  // The start prints nothing of its own on the terminal: its line is in the log.
  EXPECT_EQ(out.find("TDSCommand"), std::string::npos) << out;
  EXPECT_EQ(g_dsPinholeFilterTable[5], 0);
  EXPECT_EQ(g_dsPinholeFilterTable[102], 1);
  EXPECT_EQ(DsInstances()[3].recvBytes, 0u);
  EXPECT_EQ(DsInstances()[3].sendBytes, 0u);
  EXPECT_NE(ReadFile(dir.path() + "/dataswitch.log").find("after the start"), std::string::npos);
  EXPECT_NE(ReadFile(dir.path() + "/dataswitch.log").find("TDSCommand sizeof[7176]\n"), std::string::npos);
  int result = -1;
  zurtest::PrintCapture print(&dsSetPrintHookForTest);
  EXPECT_EQ(ZurShellRunLine("dsver", &result), 0);
  ASSERT_EQ(print.lines.size(), 1u);
  EXPECT_EQ(print.lines[0].find("DataSwitch Version: "), 0u);
}

TEST_F(DsLogTest, TuningValuesStartAtTheirDefaults) {
  EXPECT_EQ(g_ds_chgssrc_seqinc, 6u);
  EXPECT_EQ(g_mdyPacketTick, 150u);
  EXPECT_EQ(g_dsSkipStatis, 2u);
  EXPECT_EQ(g_max_rest_count_timer, 2000u);
  EXPECT_EQ(g_dsTransLimit[0], -1);
  EXPECT_EQ(g_dsTransLimit[1], 0);
  EXPECT_EQ(g_dsTransLimit[63], 0);
  EXPECT_EQ(g_dsPinholeFilterTable[102], 1);
  EXPECT_EQ(g_dsPinholeFilterTable[101], 0);
}

}  // namespace ds_log_test
