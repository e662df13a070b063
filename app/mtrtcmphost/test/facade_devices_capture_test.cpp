// The shared screen without the sharing panel on the whole road: the whole
// stack with the real bridge program as its child process (on a private X
// server with windows of four colours and a plain window, the panel, over
// the red one), the meeting joined, the slides published to the fake RTC
// server's slides peer, and the desktop capture started through the
// desktop's facade with the panel's window left out. The slides peer
// decodes the red quarter where the panel stands.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtcmphost/bridge_process.h"
#include "mtrtcmphost/rtchelper.h"
#include "mtstacktest/whole_stack.h"
#include "quadrants_check.h"
#include "structbase.pb.h"
#include "xvfb_display.h"

namespace facadedevicescapturetest {

using namespace std::chrono_literals;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

constexpr int kRoadWidth = 640;
constexpr int kRoadHeight = 480;
constexpr uint32_t kRoadQuarter[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
constexpr uint32_t kRoadPanel = 0xff00ff;
// The media peer's numbering of ICE connection states: connected, completed.
constexpr int kRoadIceConnected = 2;
constexpr int kRoadIceCompleted = 3;

bool RoadNear(const Json::Value& colour, uint32_t rgb) {
  if (!colour.isObject()) return false;
  const quadtest::Rgb got{colour["r"].asInt(), colour["g"].asInt(), colour["b"].asInt()};
  const quadtest::Rgb want{static_cast<int>((rgb >> 16) & 0xff), static_cast<int>((rgb >> 8) & 0xff),
                           static_cast<int>(rgb & 0xff)};
  return quadtest::Near(got, want);
}

class CaptureExcludeRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mtstacktest::kMediaRuns) GTEST_SKIP() << mtstacktest::kNoMediaReason;
    // The bridge child takes this display.
    ASSERT_TRUE(display_.Start());
    display_.UseAsDisplay();
    const int w = kRoadWidth / 2;
    const int h = kRoadHeight / 2;
    ASSERT_TRUE(windows_.Start(display_.name(), {{0, 0, w, h, kRoadQuarter[0]},
                                                 {w, 0, w, h, kRoadQuarter[1]},
                                                 {0, h, w, h, kRoadQuarter[2]},
                                                 {w, h, w, h, kRoadQuarter[3]},
                                                 {20, 20, w - 40, h - 40, kRoadPanel}}));
    ASSERT_TRUE(windows_.Command("warp 636 476"));
    mtstacktest::WholeStackOptions options;
    options.bridge = false;
    options.bridgeProcess = true;
    stack_.emplace(options);
    ASSERT_TRUE(stack_->Up());
    mtrtcmphost::RtcHelper::sharedInstance().bind(*stack_->BridgeProc());
  }

  void TearDown() override {
    mtrtcmphost::RtcHelper::sharedInstance().unbind();
    if (stack_) {
      EXPECT_EQ(stack_->StopAll(), 0);
    }
  }

  // The slides connection is up at the slides peer (ICE connected or
  // completed).
  bool SlidesConnected(Json::Value* peer) {
    return stack_->PumpUntil(
        [&] {
          Json::Value request;
          request["cmd"] = "ice_state";
          request["pc"] = "publish";
          *peer = stack_->Rtc().SlidesPeer(request);
          const int state = peer->get("state", -1).asInt();
          return state == kRoadIceConnected || state == kRoadIceCompleted;
        },
        kWait, 100ms);
  }

  // The slides peer's last frame once its quadrants are these (null, with
  // the last answer in *last, when not within the wait).
  std::optional<Json::Value> SlidesFrameWith(const uint32_t (&quadrants)[4], Json::Value* last) {
    std::optional<Json::Value> found;
    (void)stack_->PumpUntil(
        [&] {
          Json::Value request;
          request["cmd"] = "frames";
          *last = stack_->Rtc().SlidesPeer(request);
          for (const Json::Value& frame : (*last)["frames"]) {
            const Json::Value& q = frame["quadrants"];
            if (q.size() == 4 && RoadNear(q[0], quadrants[0]) && RoadNear(q[1], quadrants[1]) &&
                RoadNear(q[2], quadrants[2]) && RoadNear(q[3], quadrants[3])) {
              found = frame;
              return true;
            }
          }
          return false;
        },
        kWait, 100ms);
    return found;
  }

  // Declared first: the server outlives the bridge.
  xvfbtest::XvfbDisplay display_{kRoadWidth, kRoadHeight};
  xvfbtest::XWindows windows_;
  std::optional<WholeStack> stack_;
};

TEST_F(CaptureExcludeRoad, TheSlidesPeerDecodesTheRedQuarterWhereThePanelStands) {
  WholeStack& stack = *stack_;
  stack.LogInAndRegister();
  stack.Watch().Clear();
  stack.Session().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, WholeStack::CallParam());
  ASSERT_TRUE(stack.ArrivedInOrder(stack.Watch(), {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
  stack.Session().Send(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, mtpbtest::Bool(true));
  Json::Value slides;
  ASSERT_TRUE(SlidesConnected(&slides)) << "the slides peer: " << slides;

  // The call waits for the bridge's answer, which this thread's pumping of
  // the stack's platform delivers: it is made on a thread of its own.
  mtrtcmphost::RtcHelper& facade = mtrtcmphost::RtcHelper::sharedInstance();
  const uint64_t panel = windows_.ids()[4];
  std::future<bool> started = std::async(
      std::launch::async, [&facade, panel] { return facade.startDesktopCapturerWithExcludedWindowId(panel); });
  ASSERT_TRUE(stack.PumpUntil([&] { return started.wait_for(0s) == std::future_status::ready; }, kWait));
  ASSERT_TRUE(started.get());
  Json::Value last;
  const std::optional<Json::Value> frame = SlidesFrameWith(kRoadQuarter, &last);
  ASSERT_TRUE(frame) << "the slides peer's frames: " << last;
  EXPECT_EQ((*frame)["width"].asInt(), kRoadWidth);
  EXPECT_EQ((*frame)["height"].asInt(), kRoadHeight);

  facade.stopDesktopCapturer();
  stack.Session().Send(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, mtpbtest::Bool(false));
  // The call ends before the stack stops: no negotiation is left on its way
  // to a bridge that is gone.
  stack.Watch().Clear();
  stack.Session().Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, mtpbtest::U32(mt::emDisconnect_Normal));
  EXPECT_TRUE(stack.ArrivedInOrder(stack.Watch(), {ev::Ev_Mtpa_Hangup_Cmd, ev::Ev_Mtpa_CallDisconnected_Ntf}))
      << stack.Rtc().Log();
  EXPECT_EQ(stack.LinkStatesUntil(mt::emCallIdle).back(), static_cast<uint32_t>(mt::emCallIdle));
}

}  // namespace facadedevicescapturetest
