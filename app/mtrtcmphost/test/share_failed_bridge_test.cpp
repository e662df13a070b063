// A screen share whose capture gives no pictures, on the whole road: the
// whole stack with the real bridge program as its child process, started
// without a display (no screen capturer can be made: the capture starts and
// every tick finds none), the meeting joined and the share published to the
// fake RTC server's slides peer. The share's connection then carries no
// media: only the bandwidth estimator's probes (the screen share's periodic
// probing) and their feedback, which the library's estimators take in. The
// bridge keeps running through it and the call goes on.
//
// The library's timers run in real time. Its estimator's loss-based
// controller, which the engine keeps off, overflowed on such a connection
// only after minutes (seven and a half of them on this road), longer than a
// test waits; the bounded run here has the probes and their feedback go
// through the estimator a few rounds (its probing of an idle share comes
// every few seconds) and checks that the bridge and the share survive them.
// The field trial itself is checked by the engine's tests (core_trials).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtcmphost/bridge_process.h"
#include "mtrtcmphost/rtchelper.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"

namespace sharefailedbridgetest {

using namespace std::chrono_literals;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

// The media peer's numbering of ICE connection states: connected, completed.
constexpr int kShareIceConnected = 2;
constexpr int kShareIceCompleted = 3;
// How long the share runs without pictures (see above).
constexpr auto kShareIdleRun = 20s;

// The variables that name a display, taken out while the bridge starts (it
// inherits the environment) and put back after.
class NoDisplay {
 public:
  NoDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) {
      const char* value = std::getenv(name);
      if (value != nullptr) saved_.emplace_back(name, value);
      ::unsetenv(name);
    }
  }
  ~NoDisplay() {
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  NoDisplay(const NoDisplay&) = delete;
  NoDisplay& operator=(const NoDisplay&) = delete;

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

class ShareWithoutPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mtstacktest::kMediaRuns) GTEST_SKIP() << mtstacktest::kNoMediaReason;
    mtstacktest::WholeStackOptions options;
    options.bridge = false;
    options.bridgeProcess = true;
    {
      NoDisplay none;
      stack_.emplace(options);
      ASSERT_TRUE(stack_->Up());
    }
    mtrtcmphost::RtcHelper::sharedInstance().bind(*stack_->BridgeProc());
  }

  void TearDown() override {
    mtrtcmphost::RtcHelper::sharedInstance().unbind();
    if (stack_) {
      EXPECT_EQ(stack_->StopAll(), 0);
    }
  }

  // The slides peer's answer to one command.
  Json::Value Slides(const char* cmd) {
    Json::Value request;
    request["cmd"] = cmd;
    if (std::string(cmd) == "ice_state") request["pc"] = "publish";
    return stack_->Rtc().SlidesPeer(request);
  }

  bool SlidesConnected(const Json::Value& state) {
    const int value = state.get("state", -1).asInt();
    return value == kShareIceConnected || value == kShareIceCompleted;
  }

  std::optional<WholeStack> stack_;
};

TEST_F(ShareWithoutPictures, TheBridgeAndTheShareOutliveTheEstimatorsRoundsOnAConnectionOfProbesOnly) {
  WholeStack& stack = *stack_;
  mtrtcmphost::BridgeProcess& bridge = *stack.BridgeProc();
  stack.LogInAndRegister();
  stack.Watch().Clear();
  stack.Session().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, WholeStack::CallParam());
  ASSERT_TRUE(stack.ArrivedInOrder(stack.Watch(), {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
  stack.Session().Send(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, mtpbtest::Bool(true));
  Json::Value slides;
  ASSERT_TRUE(stack.PumpUntil([&] { return SlidesConnected(slides = Slides("ice_state")); }, kWait, 100ms))
      << "the slides peer: " << slides;

  // The capture starts (its timer runs) though no capturer can be made.
  mtrtcmphost::RtcHelper& facade = mtrtcmphost::RtcHelper::sharedInstance();
  std::future<bool> started =
      std::async(std::launch::async, [&facade] { return facade.startDesktopCapturerWithExcludedWindowId(0); });
  ASSERT_TRUE(stack.PumpUntil([&] { return started.wait_for(0s) == std::future_status::ready; }, kWait));
  EXPECT_TRUE(started.get());

  // A bounded wait on the bridge's end, which does not come.
  EXPECT_FALSE(stack.PumpUntil([&] { return bridge.Ends() > 0; }, kShareIdleRun, 200ms)) << bridge.LastEnd();
  EXPECT_EQ(bridge.Ends(), 0u);
  EXPECT_EQ(bridge.Starts(), 1u);
  EXPECT_EQ(bridge.LastEnd(), "");
  slides = Slides("ice_state");
  EXPECT_TRUE(SlidesConnected(slides)) << "the share's connection is still up: " << slides;
  const Json::Value frames = Slides("frames");
  for (const Json::Value& frame : frames["frames"]) {
    EXPECT_EQ(frame.get("frames", 0).asUInt64(), 0u) << "no picture was shared: " << frames;
  }

  facade.stopDesktopCapturer();
  stack.Session().Send(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, mtpbtest::Bool(false));
  stack.Watch().Clear();
  stack.Session().Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, mtpbtest::U32(mt::emDisconnect_Normal));
  EXPECT_TRUE(stack.ArrivedInOrder(stack.Watch(), {ev::Ev_Mtpa_Hangup_Cmd, ev::Ev_Mtpa_CallDisconnected_Ntf}))
      << stack.Rtc().Log();
  EXPECT_EQ(stack.LinkStatesUntil(mt::emCallIdle).back(), static_cast<uint32_t>(mt::emCallIdle));
}

}  // namespace sharefailedbridgetest
