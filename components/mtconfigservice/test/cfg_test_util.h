#pragma once
// Test helpers: a temporary directory and what the platform print wrote.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "log_internal.h"  // zur's log: the telnet sink for tests
#include "zur/log.h"

namespace cfg_test {

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mtcfgXXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (made != nullptr) path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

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

// Stops the platform log after the last test, before the process ends.
class LogEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    zurlog::SetTelnetSink(nullptr);
    if (ZurLogIsRunning()) LogSysQuit();
  }
};
inline const bool kLogEnvironmentAdded = (::testing::AddGlobalTestEnvironment(new LogEnvironment()), true);

// Starts the platform log once and routes its telnet output (the screen of
// ZurPrintf) into the test.
class PrintFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZurLogIsRunning()) {
      ASSERT_TRUE(LogSysInit());
    }
    zurlog::SetTelnetSink(&Sink);
    TakePrinted();
  }
  void TearDown() override { zurlog::SetTelnetSink(nullptr); }
  static std::string TakePrinted() {
    ZurLogFlush(2000);
    std::lock_guard lock(Mu());
    std::string out;
    out.swap(Telnet());
    return out;
  }
};

}  // namespace cfg_test
