// The set-up the road tests over the real media bridge share: a private
// PulseAudio server of null sinks, the bridge program as the desktop's child
// (BridgeProcess, its log in a directory of the test's own), the desktop's
// facade bound to it, the audio settings page over it; at the end the page
// let go, then the facade unbound before the child stops.

#pragma once

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "settings/audiosettingviewcontroller.h"

// The message layer's headers name a parameter "signals", which Qt's
// keyword macro would replace.
#pragma push_macro("signals")
#undef signals
#include "mtrtcmphost/bridge_process.h"
#include "mtrtcmphost/rtchelper.h"
#include "mtstacktest/whole_stack.h"
#include "pulse_server_fixture.h"
#include "zur/zur.h"
#include "zurtest/temp_dir.h"
#pragma pop_macro("signals")

namespace bridgeroadfixture {

// Over the window fixture Base (the plain sandbox, or one with the
// models and the bus harness).
template <class Base>
class BridgeRoadTestOn : public Base {
 protected:
  explicit BridgeRoadTestOn(const char* logName) : logDir_{logName} {}

  static mtrtcmphost::RtcHelper& Facade() { return mtrtcmphost::RtcHelper::sharedInstance(); }

  static void SetUpTestSuite() {
    // The bridge's node is reached through the process's message layer.
    if (!ZurIsInitialized()) {
      ASSERT_EQ(ZurInit(0, 0, nullptr, 512, 1024), 1);
    }
  }

  // The sound server with these null sinks, the bridge started (synthetic
  // camera, loopback candidates) and the facade bound to it.
  void StartBridge(const std::vector<pulsetest::NullSink>& sinks) {
    using namespace std::chrono_literals;
    ASSERT_TRUE(env_.ok());
    ASSERT_TRUE(server_.Start(sinks));
    mtrtcmphost::BridgeProcessOptions options;
    options.program = mtstacktest::WholeStack::BridgeProgram();
    options.args = {"--test-camera", "--loopback-candidates"};
    options.logDir = logDir_.path();
    options.firstDelay = 10ms;
    bridge_ = std::make_unique<mtrtcmphost::BridgeProcess>(options);
    ASSERT_TRUE(bridge_->Start()) << BridgeLog();
    Facade().bind(*bridge_);
    ASSERT_TRUE(Facade().bound());
  }

  // A new audio settings page, shown.
  void ShowAudioPage() {
    page_ = orbui::OrbViewController::newInstance<orbui::AudioSettingViewController>();
    page_->show();
  }

  // The page cleared, hidden and let go.
  void ReleaseAudioPage() {
    if (page_ == nullptr) return;
    page_->clearViewController();
    page_->hide();
    // The next test's page starts anew (its sliders and rows hold this
    // bridge's devices otherwise).
    orbui::OrbViewController::releaseInstance<orbui::AudioSettingViewController>();
    page_ = nullptr;
  }

  // The facade unbound (its test delegate let go), then the bridge stopped.
  void StopBridge() {
    Facade().unbind();
    Facade().setAudioDeviceTestDelegate(nullptr);
    if (bridge_) {
      EXPECT_TRUE(bridge_->Stop());
    }
  }

  std::string BridgeLog() const {
    std::ifstream in(logDir_.path() + "/mtrtcmp.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  pulsetest::PulseTestEnv env_;
  pulsetest::PulseServer server_{env_};
  zurtest::TempDir logDir_;
  std::unique_ptr<mtrtcmphost::BridgeProcess> bridge_;
  orbui::AudioSettingViewController* page_ = nullptr;
};

class BridgeRoadTest : public BridgeRoadTestOn<orbuitest::PlainGuiTest> {
 protected:
  using BridgeRoadTestOn::BridgeRoadTestOn;
};

}  // namespace bridgeroadfixture
