// End to end, the screen share: a private X server with windows of known
// colours, the bridge on the bus publishing its second stream to the second
// media peer over 127.0.0.1, and the desktop capture started through the
// capture manager. The peer reports the colours of the frames it decodes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "xvfb_display.h"
#include "e2e_bridge_flows.h"
#include "e2e_peer_channel.h"
#include "mtrtcmp_fixture.h"
#include "rtccapturer.h"
#include "webrtchelper.h"

namespace mtrtcmptest {
namespace {

using mtrtcmp::RtcCapturer;

constexpr int kCapmShareWidth = 640;
constexpr int kCapmShareHeight = 480;
// The quarters of the screen, and a panel over the top left one.
constexpr uint32_t kCapmQuarter[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
constexpr uint32_t kCapmPanel = 0xff00ff;

// A colour of the peer's report near the expected one (after VP8 and two
// conversions).
bool CapmNear(const Json::Value& colour, uint32_t rgb, int tolerance = 48) {
  if (!colour.isObject()) return false;
  return std::abs(colour["r"].asInt() - static_cast<int>((rgb >> 16) & 0xff)) <= tolerance &&
         std::abs(colour["g"].asInt() - static_cast<int>((rgb >> 8) & 0xff)) <= tolerance &&
         std::abs(colour["b"].asInt() - static_cast<int>(rgb & 0xff)) <= tolerance;
}

class CapmShareTest : public BridgeTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.Start());
    display_.UseAsDisplay();
    const int w = kCapmShareWidth / 2;
    const int h = kCapmShareHeight / 2;
    ASSERT_TRUE(windows_.Start(display_.name(), {{0, 0, w, h, kCapmQuarter[0]},
                                                 {w, 0, w, h, kCapmQuarter[1]},
                                                 {0, h, w, h, kCapmQuarter[2]},
                                                 {w, h, w, h, kCapmQuarter[3]},
                                                 {0, 0, w, h, kCapmPanel}}));
    // The pointer in a corner, away from the quarters' middles.
    ASSERT_TRUE(windows_.Command("warp 636 476"));
    E2eSendCallConnected(bridge_, 2048);
    ASSERT_TRUE(bridge_.WaitCallConnected());
  }
  void TearDown() override {
    if (auto manager = RtcCapturer::sharedInstance()) manager->stopDesktopCapturer();
  }

  bool PublishSecondStream(E2ePeerChannel& peer) { return E2ePublishShareStream(bridge_, peer); }

  template <class Done>
  std::optional<Json::Value> FramesUntil(E2ePeerChannel& peer, Done done, Json::Value* last) {
    return E2eShareFramesUntil(peer, done, last);
  }

  xvfbtest::XvfbDisplay display_{kCapmShareWidth, kCapmShareHeight};
  xvfbtest::XWindows windows_;
  BridgeLog log_;
};

TEST_F(CapmShareTest, SharedScreenReachesThePeerWithTheWindowsColours) {
  E2ePeerChannel peer;
  ASSERT_TRUE(peer.StartMediaPeer());
  ASSERT_TRUE(PublishSecondStream(peer));
  auto manager = RtcCapturer::sharedInstance();
  ASSERT_TRUE(manager);
  ASSERT_TRUE(manager->imageCapturer());  // the engine's screen-share capturer
  const uint64_t panel = windows_.ids()[4];

  // Shared without the sharing panel: the X11 capturer cannot leave it out,
  // says so, and the panel is in the picture over the top left quarter.
  manager->startDesktopCapturerWithExcludedWindowId(static_cast<int64_t>(panel));
  Json::Value last;
  const bool excludes = [&] {
    // the backend's answer arrives with the first tick
    return log_.WaitFor("RtcCapturer desktopScreenShot capturer:") && manager->desktopCapturerExcludesWindows();
  }();
  const uint32_t topLeft = excludes ? kCapmQuarter[0] : kCapmPanel;
  auto frame = FramesUntil(peer, [&](const Json::Value& f) {
    const Json::Value& q = f["quadrants"];
    return CapmNear(q[0], topLeft) && CapmNear(q[1], kCapmQuarter[1]) && CapmNear(q[2], kCapmQuarter[2]) &&
           CapmNear(q[3], kCapmQuarter[3]);
  }, &last);
  ASSERT_TRUE(frame) << E2eLine(last);
  // 640 x 480 fits the stream's 1920 x 1080: sent at its own size.
  EXPECT_EQ((*frame)["width"].asInt(), kCapmShareWidth);
  EXPECT_EQ((*frame)["height"].asInt(), kCapmShareHeight);
  if (!excludes) {
    std::ostringstream note;
    note << "RtcCapturer desktopScreenShot the x11 capturer cannot leave windows out: window " << panel
         << " stays in";
    EXPECT_TRUE(log_.HasLine(note.str()));
  }

  // The picture follows the screen: with the panel gone the red quarter shows.
  std::ostringstream hide;
  hide << "hide " << panel;
  ASSERT_TRUE(windows_.Command(hide.str()));
  frame = FramesUntil(peer, [&](const Json::Value& f) { return CapmNear(f["quadrants"][0], kCapmQuarter[0]); },
                      &last);
  ASSERT_TRUE(frame) << E2eLine(last);

  manager->stopDesktopCapturer();
  EXPECT_FALSE(manager->isDesktopCapturerRunning());
}

}  // namespace
}  // namespace mtrtcmptest
