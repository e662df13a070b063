#pragma once
// Test helpers: what the platform print and the registry's print function wrote.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "log_internal.h"  // zur's log: the telnet sink for tests
#include "zur/log.h"

namespace mtblock_test {

inline std::mutex& Mu() {
  static std::mutex mu;
  return mu;
}
inline std::string& Telnet() {
  static std::string text;
  return text;
}
inline std::string& Printed() {
  static std::string text;
  return text;
}

inline int Sink(const char* text) {
  std::lock_guard lock(Mu());
  Telnet() += text;
  return 1;
}

// A print function for the registry.
inline void Print(const char* format, ...) {
  char buf[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  std::lock_guard lock(Mu());
  Printed() += buf;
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
class OutputFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZurLogIsRunning()) {
      ASSERT_TRUE(LogSysInit());
    }
    zurlog::SetTelnetSink(&Sink);
    TakeTelnet();
    TakePrinted();
  }
  void TearDown() override { zurlog::SetTelnetSink(nullptr); }
  static std::string TakeTelnet() {
    ZurLogFlush(2000);
    std::lock_guard lock(Mu());
    std::string out;
    out.swap(Telnet());
    return out;
  }
  static std::string TakePrinted() {
    std::lock_guard lock(Mu());
    std::string out;
    out.swap(Printed());
    return out;
  }
};

}  // namespace mtblock_test
