#pragma once
// The platform for a whole test program: registered from a file linked into
// every test program of a folder, it starts the platform before the first test
// (when asked) and stops it after the last one, after the folder's own stop
// steps.

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "zur/zur.h"

namespace zurtest {

class PlatformEnvironment : public ::testing::Environment {
 public:
  PlatformEnvironment(bool start, std::function<void()> beforeQuit)
      : start_(start), before_quit_(std::move(beforeQuit)) {}
  void SetUp() override {
    if (!start_ || ZurIsInitialized()) return;
    TZurInitParam param;
    ZurInitParamDefault(&param);
    ZurInitEx(&param);
  }
  void TearDown() override {
    if (before_quit_) before_quit_();
    if (ZurIsInitialized()) ZurQuit();
  }

 private:
  bool start_;
  std::function<void()> before_quit_;
};

// For a namespace-scope constant: const bool kAdded = RunPlatformForTheProgram(...);
inline bool RunPlatformForTheProgram(bool start, std::function<void()> beforeQuit = nullptr) {
  ::testing::AddGlobalTestEnvironment(new PlatformEnvironment(start, std::move(beforeQuit)));
  return true;
}

}  // namespace zurtest
