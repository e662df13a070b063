// The set-up the tests of the facade share: the bridge program started as a
// child under BridgeProcess (its log in a directory of the test's own), the
// desktop's facade bound to it and unbound before the child is stopped.

#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "mtrtcmphost/bridge_process.h"
#include "mtrtcmphost/rtchelper.h"
#include "zur/zur.h"
#include "zurtest/temp_dir.h"

namespace bridgechildfixture {

// A bounded wait for a condition that no notification tells of.
template <class Pred>
bool WaitUntil(std::chrono::milliseconds limit, std::chrono::milliseconds poll, Pred pred) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(poll);
  }
  return true;
}

class BridgeChildTest : public ::testing::Test {
 protected:
  explicit BridgeChildTest(const char* logName) : logDir_{logName} {}

  static mtrtcmphost::RtcHelper& Facade() { return mtrtcmphost::RtcHelper::sharedInstance(); }

  static void SetUpTestSuite() {
    if (!ZurIsInitialized()) {
      ASSERT_EQ(ZurInit(0, 0, nullptr, 512, 1024), 1);
    }
  }

  // The bridge program with these arguments, started.
  void StartBridge(std::initializer_list<std::string> args) {
    using namespace std::chrono_literals;
    mtrtcmphost::BridgeProcessOptions options;
    options.program = MTRTCMP_BIN;
    options.args = args;
    options.logDir = logDir_.path();
    options.firstDelay = 10ms;
    bridge_ = std::make_unique<mtrtcmphost::BridgeProcess>(options);
    ASSERT_TRUE(bridge_->Start());
  }

  void BindFacade() {
    Facade().bind(*bridge_);
    ASSERT_TRUE(Facade().bound());
  }

  // What a test hung on the facade goes after the facade is unbound and
  // before the child stops.
  virtual void ReleaseFacade() {}

  void TearDown() override {
    Facade().unbind();
    ReleaseFacade();
    if (bridge_) {
      EXPECT_TRUE(bridge_->Stop());
    }
  }

  std::string BridgeLog() {
    std::ifstream in(logDir_.path() + "/mtrtcmp.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  zurtest::TempDir logDir_;
  std::unique_ptr<mtrtcmphost::BridgeProcess> bridge_;
};

}  // namespace bridgechildfixture
