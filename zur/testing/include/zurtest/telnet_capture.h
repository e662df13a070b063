#pragma once
// Test support: what the platform log wrote to the telnet screen (ZurPrintf
// with the screen on), captured for the test to read.
//
//   class MyTest : public zurtest::TelnetFixture {};
//   TEST_F(MyTest, PrintsIt) { Foo(); EXPECT_NE(TakeTelnet().find("..."), npos); }
//
// The platform log is started on first use and stopped after the last test.

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "log_internal.h"  // zur's log: the telnet sink for tests
#include "zur/log.h"

namespace zurtest {

inline std::mutex& Mu() {
  static std::mutex mu;
  return mu;
}
inline std::string& Telnet() {
  static std::string text;
  return text;
}
inline int Sink(const char* text) {
  std::lock_guard lock(Mu());
  Telnet() += text;
  return 1;
}
// Everything written so far (after the log task has written it out).
inline std::string TakeTelnet() {
  ZurLogFlush(2000);
  std::lock_guard lock(Mu());
  std::string out;
  out.swap(Telnet());
  return out;
}

// Stops the platform log after the last test, before the process ends.
class LogEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    zurlog::SetTelnetSink(nullptr);
    if (ZurLogIsRunning()) LogSysQuit();
  }
};
inline const bool kLogEnvironmentAdded = (::testing::AddGlobalTestEnvironment(new LogEnvironment()), true);

// Starts the platform log once and routes its telnet output here.
class TelnetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZurLogIsRunning()) {
      ASSERT_TRUE(LogSysInit());
    }
    zurlog::SetTelnetSink(&Sink);
    zurtest::TakeTelnet();
  }
  void TearDown() override { zurlog::SetTelnetSink(nullptr); }
  static std::string TakeTelnet() { return zurtest::TakeTelnet(); }
};

// The same for one scope (a test of another fixture, or a part of a test).
class TelnetCapture {
 public:
  TelnetCapture() {
    if (!ZurLogIsRunning()) {
      EXPECT_TRUE(LogSysInit());
    }
    zurlog::SetTelnetSink(&Sink);
    (void)zurtest::TakeTelnet();
  }
  ~TelnetCapture() { zurlog::SetTelnetSink(nullptr); }
  TelnetCapture(const TelnetCapture&) = delete;
  TelnetCapture& operator=(const TelnetCapture&) = delete;
  std::string Take() { return zurtest::TakeTelnet(); }
};

}  // namespace zurtest
