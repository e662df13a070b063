// The bridge's watch of the devices against the real bridge program on a
// private PulseAudio server: the reads that only look for a change (every
// second while bound) write no line of their own; the binding's read and a
// change found are logged.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "mtrtcmphost/bridge_process.h"
#include "mtrtcmphost/rtchelper.h"
#include "pulse_server_fixture.h"
#include "zur/zur.h"
#include "zurtest/temp_dir.h"

namespace reviewdevicesbridgetest {

using namespace std::chrono_literals;
using mtrtcmphost::BridgeProcess;
using mtrtcmphost::BridgeProcessOptions;
using mtrtcmphost::RtcHelper;

constexpr auto kReviewWait = 20s;

RtcHelper& ReviewHelper() { return RtcHelper::sharedInstance(); }

template <class Pred>
bool ReviewEventually(Pred pred) {
  const auto end = std::chrono::steady_clock::now() + kReviewWait;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

size_t ReviewCount(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class ReviewDevicesBridgeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!ZurIsInitialized()) {
      ASSERT_EQ(ZurInit(0, 0, nullptr, 512, 1024), 1);
    }
  }

  void SetUp() override {
    ASSERT_TRUE(env_.ok());
    ASSERT_TRUE(server_.Start({{"pulsetest", "PulseTest"}}));
    BridgeProcessOptions options;
    options.program = MTRTCMP_BIN;
    options.args = {"--test-camera", "--loopback-candidates"};
    options.logDir = logDir_.path();
    options.firstDelay = 10ms;
    bridge_ = std::make_unique<BridgeProcess>(options);
    ASSERT_TRUE(bridge_->Start());
    ReviewHelper().bind(*bridge_);
    ASSERT_TRUE(ReviewHelper().bound());
    ASSERT_TRUE(ReviewEventually([] { return ReviewHelper().audioDevicesNumber(1) == 2; }));
  }

  void TearDown() override {
    ReviewHelper().unbind();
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

  pulsetest::PulseTestEnv env_;
  pulsetest::PulseServer server_{env_};
  zurtest::TempDir logDir_{"reviewdevices"};
  std::unique_ptr<BridgeProcess> bridge_;
};

TEST_F(ReviewDevicesBridgeTest, TheWatchReadsQuietlyAndLogsTheChangeItFinds) {
  // A sink plugged in is no change of the default: only the watch's read
  // finds it.
  ASSERT_TRUE(pulsetest::Pactl(
      {"load-module", "module-null-sink", "sink_name=second", "sink_properties=device.description=Second"}));
  ASSERT_TRUE(ReviewEventually([] { return ReviewHelper().audioDevicesNumber(1) == 3; }));
  ASSERT_TRUE(ReviewEventually(
      [this] { return BridgeLog().find("RtcRelay devices: 3 inputs, 3 outputs") != std::string::npos; }));
  const std::string log = BridgeLog();
  // The binding's read names its two inputs and two outputs; the watch's
  // reads since (at least the one that found the sink) add no line.
  EXPECT_EQ(ReviewCount(log, "WebRTCHelper audioDeviceName:"), 4u);
  EXPECT_EQ(ReviewCount(log, "RtcRelay devices: 2 inputs, 2 outputs"), 1u);
  EXPECT_EQ(ReviewCount(log, "RtcRelay devices: 3 inputs, 3 outputs"), 1u);
}

}  // namespace reviewdevicesbridgetest
