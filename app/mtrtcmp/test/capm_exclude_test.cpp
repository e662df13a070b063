// The shared screen without the sharing panel, end to end: a private X
// server with four windows of known colours and a plain window (the panel)
// over the red one, the bridge on the bus publishing its second stream to
// the second media peer over 127.0.0.1, and the desktop capture started with
// the panel's window left out. With Composite the peer decodes the red
// quarter where the panel stands; on a server without Composite the panel
// stays in the picture, with the one line that says so.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_bridge_flows.h"
#include "e2e_peer_channel.h"
#include "mtrtcmp_fixture.h"
#include "quadrants_check.h"
#include "rtccapturer.h"
#include "webrtchelper.h"
#include "xvfb_display.h"

namespace mtrtcmptest {
namespace {

using mtrtcmp::RtcCapturer;

constexpr int kExclWidth = 640;
constexpr int kExclHeight = 480;
// Red, green, blue and white quarters; the panel over the top left one.
constexpr uint32_t kExclQuarter[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
constexpr uint32_t kExclPanel = 0xff00ff;

bool ExclNear(const Json::Value& colour, uint32_t rgb) {
  if (!colour.isObject()) return false;
  const quadtest::Rgb got{colour["r"].asInt(), colour["g"].asInt(), colour["b"].asInt()};
  const quadtest::Rgb want{static_cast<int>((rgb >> 16) & 0xff), static_cast<int>((rgb >> 8) & 0xff),
                           static_cast<int>(rgb & 0xff)};
  return quadtest::Near(got, want, quadtest::kColourTolerance);
}

std::string ExclColour(const Json::Value& colour) {
  std::ostringstream text;
  text << "(" << colour["r"].asInt() << "," << colour["g"].asInt() << "," << colour["b"].asInt() << ")";
  return text.str();
}

struct ExclCase {
  const char* name;
  std::vector<std::string> serverArgs;
  bool composite;
};

class CaptureExcludeTest : public BridgeTest, public ::testing::WithParamInterface<ExclCase> {
 protected:
  void SetUp() override {
    display_ = std::make_unique<xvfbtest::XvfbDisplay>(kExclWidth, kExclHeight, GetParam().serverArgs);
    ASSERT_TRUE(display_->Start());
    display_->UseAsDisplay();
    const int w = kExclWidth / 2;
    const int h = kExclHeight / 2;
    // The panel is smaller than the quarter and stands over its middle.
    ASSERT_TRUE(windows_.Start(display_->name(), {{0, 0, w, h, kExclQuarter[0]},
                                                  {w, 0, w, h, kExclQuarter[1]},
                                                  {0, h, w, h, kExclQuarter[2]},
                                                  {w, h, w, h, kExclQuarter[3]},
                                                  {20, 20, w - 40, h - 40, kExclPanel}}));
    ASSERT_TRUE(windows_.Command("warp 636 476"));
    E2eSendCallConnected(bridge_, 2048);
    ASSERT_TRUE(bridge_.WaitCallConnected());
  }
  void TearDown() override {
    if (auto manager = RtcCapturer::sharedInstance()) manager->stopDesktopCapturer();
    windows_.Stop();
    display_.reset();
  }

  bool PublishSecondStream(E2ePeerChannel& peer) { return E2ePublishShareStream(bridge_, peer); }

  template <class Done>
  std::optional<Json::Value> FramesUntil(E2ePeerChannel& peer, Done done, Json::Value* last) {
    return E2eShareFramesUntil(peer, done, last);
  }

  std::unique_ptr<xvfbtest::XvfbDisplay> display_;
  xvfbtest::XWindows windows_;
  BridgeLog log_;
};

TEST_P(CaptureExcludeTest, ThePanelIsLeftOutOfTheSharedScreenWhereTheServerComposes) {
  const bool composite = GetParam().composite;
  E2ePeerChannel peer;
  ASSERT_TRUE(peer.StartMediaPeer());
  ASSERT_TRUE(PublishSecondStream(peer));
  auto manager = RtcCapturer::sharedInstance();
  ASSERT_TRUE(manager);
  ASSERT_TRUE(manager->imageCapturer());
  const uint64_t panel = windows_.ids()[4];

  manager->startDesktopCapturerWithExcludedWindowId(static_cast<int64_t>(panel));
  std::ostringstream made;
  made << "RtcCapturer desktopScreenShot capturer:x11 excludedWindowId:" << panel;
  ASSERT_TRUE(log_.WaitFor(made.str()));
  EXPECT_EQ(manager->desktopCapturerExcludesWindows(), composite);

  // The peer's top left quadrant: red within 40 a channel with Composite,
  // the panel's colour without.
  const uint32_t topLeft = composite ? kExclQuarter[0] : kExclPanel;
  Json::Value last;
  auto frame = FramesUntil(
      peer,
      [&](const Json::Value& f) {
        const Json::Value& q = f["quadrants"];
        return ExclNear(q[0], topLeft) && ExclNear(q[1], kExclQuarter[1]) && ExclNear(q[2], kExclQuarter[2]) &&
               ExclNear(q[3], kExclQuarter[3]);
      },
      &last);
  ASSERT_TRUE(frame) << "top left " << ExclColour(last["frames"]["0"]["quadrants"][0]) << "; " << E2eLine(last);
  EXPECT_EQ((*frame)["width"].asInt(), kExclWidth);
  EXPECT_EQ((*frame)["height"].asInt(), kExclHeight);

  std::ostringstream staysIn;
  staysIn << "RtcCapturer desktopScreenShot the x11 capturer cannot leave windows out: window " << panel << " stays in";
  EXPECT_EQ(log_.CountLines(staysIn.str()), composite ? 0u : 1u);

  if (composite) {
    // The picture follows the windows under the panel: the red window moved
    // away, the screen's background (black) shows where it stood.
    std::ostringstream move;
    move << "move " << windows_.ids()[0] << " 0 " << kExclHeight;
    ASSERT_TRUE(windows_.Command(move.str()));
    frame = FramesUntil(
        peer, [&](const Json::Value& f) { return ExclNear(f["quadrants"][0], 0x000000); }, &last);
    ASSERT_TRUE(frame) << "top left " << ExclColour(last["frames"]["0"]["quadrants"][0]);
  }

  manager->stopDesktopCapturer();
  EXPECT_FALSE(manager->isDesktopCapturerRunning());
}

INSTANTIATE_TEST_SUITE_P(Servers, CaptureExcludeTest,
                         ::testing::Values(ExclCase{"Composite", {}, true},
                                           ExclCase{"NoComposite", {"-extension", "Composite"}, false}),
                         [](const ::testing::TestParamInfo<ExclCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mtrtcmptest
