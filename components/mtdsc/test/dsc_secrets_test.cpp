// Values (passwords, keys) never reach a log line, a trace or a debug dump,
// on the success and the failure paths of the store and its clients.

#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"
#include "log_internal.h"  // zur's log: the telnet sink, to read what the shell shows
#include "structcfg.pb.h"
#include "zur/log.h"
#include "zur/shell.h"
#include "zur/zur.h"
#include "zurtest/temp_dir.h"

namespace {

// What the platform sends to the telnet output (debug commands, traces).
std::mutex g_telnetMu;
std::string g_telnet;
int TelnetSink(const char* text) {
  std::lock_guard<std::mutex> lock(g_telnetMu);
  g_telnet += text;
  return 1;
}

constexpr const char kSecret[] = "Pa55w0rd-SECRET";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The log file is written by its own task: waits (bounded, real time) until
// it holds `needle`, and returns the file.
std::string WaitForFileText(const std::string& path, const std::string& needle) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string text = ReadFile(path);
  while (text.find(needle) == std::string::npos && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    text = ReadFile(path);
  }
  return text;
}

std::string HexDump(const std::string& s) {
  std::string out;
  char b[8];
  for (unsigned char c : s) {
    snprintf(b, sizeof b, "0x%02X ", c);
    out += b;
  }
  return out;
}

TEST(DscSecrets, ValuesNeverReachLogsTracesOrDumps) {
  const std::string dir = zurtest::MakeTempDir("mtdsc_secret");
  ASSERT_FALSE(dir.empty());
  const std::string logFile = dir + "/mtlog.txt";

  uint16_t port = 0;
  ASSERT_EQ(InitDSS(&port, dir.c_str()), 1);  // also brings the platform up
  ASSERT_EQ(mtLogInit(logFile.c_str(), 0, ""), 0);
  mtLogRegModule("MDL_DSSERVER", "mtdss", 0);
  mtLogEnableAll(1);  // every INFO line of every module
  auto* cap = new mtlogtest::LogCapture();
  // The test holds a reference of its own: removing the appender from the
  // root must not free it before its text is read.
  const log4cplus::SharedAppenderPtr capRef(cap);
  log4cplus::Logger::getRoot().addAppender(capRef);
  InitMtDsc(port);
  mtdsclog(1);

  zurlog::SetTelnetSink(&TelnetSink);
  testing::internal::CaptureStdout();
  mt::TTerminalInfo info;
  info.set_model_name(kSecret);
  EXPECT_EQ(mtDscSetData("emMt_Cfg_SecretKey", &info), 0);
  mt::TTerminalInfo back;
  EXPECT_EQ(mtDscGetData("emMt_Cfg_SecretKey", &back), 0);
  // Failure paths: a value too large, a too-small buffer, one that does not parse.
  std::string big(17000, 'x');
  big.replace(0, sizeof kSecret - 1, kSecret);
  EXPECT_EQ(mtDscSet("emMt_Cfg_SecretKey2", reinterpret_cast<const uint8_t*>(big.data()),
                     static_cast<int>(big.size())),
            1);
  std::string broken("\x0A\x40", 2);  // a length past the end: no parse
  broken.append(kSecret, sizeof kSecret - 1);
  ASSERT_EQ(mtDscSet("emMt_Cfg_SecretKey3", reinterpret_cast<const uint8_t*>(broken.data()),
                     static_cast<int>(broken.size())),
            0);
  EXPECT_EQ(mtDscGetData("emMt_Cfg_SecretKey3", &back), 1);
  uint8_t small[4];
  uint32_t size = sizeof small;
  EXPECT_EQ(mtDscGet("emMt_Cfg_SecretKey", small, &size), 2u);
  // The debug dump of a value.
  int result = -1;
  ASSERT_EQ(ZurShellRunLine("dssshowvalue \"emMt_Cfg_SecretKey\"", &result), 0);
  ASSERT_EQ(ZurShellRunLine("dssshownodeset", &result), 0);
  // The last line of the test: once it is in the file, every earlier one is.
  mtLogWarn("MDL_DSSERVER", "[DscSecrets] end of the secret paths");
  ZurLogFlush(2000);
  zurlog::SetTelnetSink(nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  {
    std::lock_guard<std::mutex> lock(g_telnetMu);
    out += g_telnet;
  }

  const std::string file = WaitForFileText(logFile, "end of the secret paths");
  mtLogEnableAll(0);
  mtdsclog(0);
  mtDscQuit();
  QuitDSS();
  const std::string logs = cap->Text();
  log4cplus::Logger::getRoot().removeAppender(capRef);

  // Every output was on and saw the calls: the keys show up, the values do not.
  struct Output {
    const char* name;
    const std::string& text;
    const char* seen;  // what proves the output saw the calls
  } outputs[] = {
      {"log records", logs, "[mtDscGetData] emMt_Cfg_SecretKey3 parse failed"},
      {"log file", file, "[mtDscGetData] emMt_Cfg_SecretKey3 parse failed"},
      {"console and shell", out, "[MTDSC] SetData emMt_Cfg_SecretKey3"},
  };
  EXPECT_NE(out.find("content not shown"), std::string::npos) << out;
  for (const Output& o : outputs) {
    SCOPED_TRACE(o.name);
    EXPECT_NE(o.text.find(o.seen), std::string::npos) << o.text;
    EXPECT_EQ(o.text.find(kSecret), std::string::npos) << o.text;
    EXPECT_EQ(o.text.find(HexDump("Pa55")), std::string::npos) << o.text;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
