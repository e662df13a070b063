#pragma once
// Shared test helpers: the platform brought up for one test, a temp base
// directory, a capturing log4cplus appender and the log file reader.

#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mtlog/logclient.h"
#include "mtlog/mtlog.h"
#include "zur/shell.h"
#include "zur/zur.h"
#include "zurtest/temp_dir.h"

namespace mtlog_test {

// Collects every event that reaches the root logger (no filter).
class CaptureAppender : public log4cplus::Appender {
 public:
  struct Event {
    std::string logger;
    int level;
    std::string message;
  };
  ~CaptureAppender() override { destructorImpl(); }
  void close() override {}
  std::vector<Event> Events() {
    std::lock_guard lock(mu_);
    return events_;
  }
  void Clear() {
    std::lock_guard lock(mu_);
    events_.clear();
  }

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& e) override {
    std::lock_guard lock(mu_);
    events_.push_back({e.getLoggerName(), e.getLogLevel(), e.getMessage()});
  }

 private:
  std::mutex mu_;
  std::vector<Event> events_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Waits (real time, bounded) until the file holds `needle`: the FileLog task
// writes asynchronously.
inline bool WaitForText(const std::string& path, const std::string& needle, int timeout_ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (ReadFile(path).find(needle) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Stops the client and the platform once, after the last test of the
// process, so that no platform task runs while the process ends.
class PlatformEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    CLogClient::Instance().Quit();
    if (ZurIsInitialized()) ZurQuit();
  }
};
inline const bool kPlatformEnvironmentAdded =
    (::testing::AddGlobalTestEnvironment(new PlatformEnvironment()), true);

// Platform up, a fresh temp base directory and the client stopped, so that
// each test initialises the client with its own parameters.
class PlatformFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // One platform start per test process; it stays up until the process ends.
    if (!ZurIsInitialized()) {
      TZurInitParam param;
      ZurInitParamDefault(&param);
      ASSERT_EQ(ZurInitEx(&param), 0u);
    }
    base_ = zurtest::MakeTempDir("mtlog_test");
    ASSERT_FALSE(base_.empty());
    CLogClient::Instance().Quit();
  }
  void TearDown() override {
    mtLogEnableAll(0);
    CLogClient::Instance().Quit();
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  // Starts the client on <base>/log/mtlog.txt with the given file size.
  void StartLocal(uint32_t max_size = 0x200000, uint16_t backups = 50) {
    std::filesystem::create_directories(base_ + "/log");
    TMtLogInitParam p;
    p.strLocalFile = LogFile();
    p.dwMaxFileSize = max_size;
    p.wMaxBackups = backups;
    ASSERT_TRUE(CLogClient::Instance().Init(p));
    // The commands mtLogInit registers.
    mtLogRegClientCommands();
    ZurRegCommand("lcprintfon", ZUR_CMD_FN(&lcprintfon), "");
    ZurRegCommand("lcprintfoff", ZUR_CMD_FN(&lcprintfoff), "");
  }
  std::string LogFile() const { return base_ + "/log/mtlog.txt"; }
  // Adds the capturing appender to the root logger (after Init).
  CaptureAppender* Capture() {
    auto* cap = new CaptureAppender();
    log4cplus::Logger::getRoot().addAppender(log4cplus::SharedAppenderPtr(cap));
    return cap;
  }

  std::string base_;
};

}  // namespace mtlog_test

#include "zur/shell.h"

namespace mtlog_test {

// Runs one command line through the shell's parser and dispatch on this
// thread, as the telnet shell does. false when the line or name is not valid.
inline bool RunShell(const std::string& line) {
  int result = 0;
  return ZurShellRunLine(line.c_str(), &result) == 0;
}

}  // namespace mtlog_test

#include "log_internal.h"  // zur's log: the telnet sink for tests
#include "zur/log.h"

namespace mtlog_test {

// Collects what the platform sends to the telnet output while alive.
class TelnetCapture {
 public:
  TelnetCapture() {
    Text().clear();
    zurlog::SetTelnetSink(&Sink);
  }
  ~TelnetCapture() { zurlog::SetTelnetSink(nullptr); }
  std::string Take() {
    ZurLogFlush(2000);
    std::lock_guard lock(Mu());
    std::string out;
    out.swap(Text());
    return out;
  }

 private:
  static std::mutex& Mu() {
    static std::mutex mu;
    return mu;
  }
  static std::string& Text() {
    static std::string text;
    return text;
  }
  static int Sink(const char* text) {
    std::lock_guard lock(Mu());
    Text() += text;
    return 1;
  }
};

}  // namespace mtlog_test
