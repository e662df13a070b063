// The in-meeting notices on a desktop with a window manager (openbox, click
// to focus): a meeting of the user's own from the home page, on the demo's
// plain room, and the floating notice that the microphone's first switch
// off brings ("请申请发言") shows over the active meeting
// window: the accessibility tree holds its text while it lasts and a
// root-window shot of it sees its dark backdrop with the light text.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "orb_meeting_road_fixture.h"

namespace orbbb {
namespace orbmeetingroad {
namespace orbnoticesroad {

class OrbNoticesRoad : public OrbMeetingRoad {
 protected:
  OrbNoticesRoad() { demoArgs_.clear(); }

  // The meeting of the user's own, started from the home page: the meeting
  // window is up; whether the user holds the chair.
  bool StartOwnMeeting() {
    EXPECT_TRUE(driver_.Click({{"name", "发起会议"}, {"role", "push button"}}));
    EXPECT_FALSE(driver_.Wait({{"name", "会议名称"}, {"role", "label"}}, kMeetingRoadStep).isNull()) << Texts();
    EXPECT_TRUE(driver_.Click(
        {{"name", "发起会议"}, {"role", "push button"}, {"near_name", "会议名称"}, {"near_role", "label"}}));
    const Json::Value bar = driver_.Wait({{"contains", "与会方"}, {"role", "push button"}}, kMeetingRoadStep);
    EXPECT_FALSE(bar.isNull()) << "no meeting window after 发起会议:\n" << Texts();
    return bar["name"].asString().find("与会方管理(") != std::string::npos;
  }

  // Whether a shot shows the notice: a dark backdrop carrying light text.
  static bool DarkWithLightText(const Shot& s) {
    if (s.empty()) return false;
    size_t dark = 0;
    size_t light = 0;
    for (uint32_t p : s.pixels) {
      const uint32_t r = (p >> 16) & 0xff;
      const uint32_t g = (p >> 8) & 0xff;
      const uint32_t b = p & 0xff;
      if (r < 90 && g < 90 && b < 90) ++dark;
      if (r > 200 && g > 200 && b > 200) ++light;
    }
    return dark * 2 > s.pixels.size() && light > 20;
  }
};

TEST_F(OrbNoticesRoad, TheMicrophonesNoticeShowsOverTheActiveMeetingWindow) {
  ASSERT_TRUE(session_.StartWindowManager());
  ASSERT_TRUE(StartOrb());
  LogIn();
  ASSERT_FALSE(HasFatalFailure());
  const bool chair = StartOwnMeeting();
  ASSERT_FALSE(HasFatalFailure());

  // The microphone's switch answers with one notice or the other, as the
  // room's floor stands when it is pressed: for a participant who may not
  // speak yet "请申请发言", else, on the first switch off, the hint of the
  // space bar.
  ASSERT_TRUE(driver_.Watch("floor", {{"name", "请申请发言"}, {"role", "label"}}));
  ASSERT_TRUE(driver_.Watch("space", {{"name", "按住空格键暂时开启麦克风"}, {"role", "label"}}));
  ASSERT_TRUE(ClickTwoState("麦克风")) << Texts();
  Json::Value notice;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(kMeetingRoadStep));
  while (notice.isNull() && std::chrono::steady_clock::now() < deadline) {
    for (const char* id : {"floor", "space"}) {
      Json::Value seen;
      seen["cmd"] = "seen";
      seen["id"] = id;
      seen["timeout"] = 0.5;
      const Json::Value answer = driver_.Call(seen);
      if (answer["ok"].asBool() && notice.isNull()) notice = answer["seen"];
    }
  }
  ASSERT_FALSE(notice.isNull()) << "no notice showed:\n" << Texts();
  EXPECT_TRUE(DarkWithLightText(ShotOf(notice, DarkWithLightText, 3s))) << "the notice is not on the screen: " << notice;

  LeaveAndQuit(chair);
}

}  // namespace orbnoticesroad
}  // namespace orbmeetingroad
}  // namespace orbbb
