// The bridge's watch of the devices against the real bridge program on a
// private PulseAudio server: the reads that only look for a change (every
// second while bound) write no line of their own; the binding's read and a
// change found are logged.

#include <gtest/gtest.h>

#include <string>

#include "bridge_child_fixture.h"
#include "pulse_server_fixture.h"

namespace reviewdevicesbridgetest {

using namespace std::chrono_literals;
using mtrtcmphost::RtcHelper;

RtcHelper& ReviewHelper() { return RtcHelper::sharedInstance(); }

template <class Pred>
bool ReviewEventually(Pred pred) {
  return bridgechildfixture::WaitUntil(20s, 5ms, pred);
}

size_t ReviewCount(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class ReviewDevicesBridgeTest : public bridgechildfixture::BridgeChildTest {
 protected:
  ReviewDevicesBridgeTest() : BridgeChildTest("reviewdevices") {}

  void SetUp() override {
    ASSERT_TRUE(env_.ok());
    ASSERT_TRUE(server_.Start({{"pulsetest", "PulseTest"}}));
    ASSERT_NO_FATAL_FAILURE(StartBridge({"--test-camera", "--loopback-candidates"}));
    ASSERT_NO_FATAL_FAILURE(BindFacade());
    ASSERT_TRUE(ReviewEventually([] { return ReviewHelper().audioDevicesNumber(1) == 2; }));
  }

  pulsetest::PulseTestEnv env_;
  pulsetest::PulseServer server_{env_};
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
