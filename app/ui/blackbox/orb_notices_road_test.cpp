// The in-meeting notices on a desktop with a window manager (openbox, click
// to focus): a meeting of the user's own from the home page, on the demo's
// plain room, in which the room asks for requests to speak. The floating
// notices of the floor show over the active meeting window: "请申请发言"
// for the microphone and for the space bar, "正在申请发言" for the request;
// moved to the audience, the request to speak goes to the room's chair,
// whose refusal comes back at once: "管理方拒绝了您的发言申请".
// The accessibility tree holds each text while it lasts and a root-window
// shot of it sees its dark backdrop with the light text.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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

  // `act` brings the notice `text`: its label shows (AT-SPI) and a shot of
  // it sees it on the screen; then it goes by itself. A notice still up
  // from before is let go first. It shows within `within` seconds.
  void ExpectNoticeOnScreen(const std::string& text, const std::function<void()>& act,
                            double within = kMeetingRoadStep) {
    EXPECT_TRUE(driver_.Gone({{"name", text}, {"role", "label"}}, 20)) << text << " stays up";
    const std::string id = "notice" + std::to_string(++watches_);
    ASSERT_TRUE(driver_.Watch(id, {{"name", text}, {"role", "label"}}));
    act();
    ASSERT_FALSE(HasFatalFailure());
    const Json::Value notice = driver_.Seen(id, within);
    ASSERT_FALSE(notice.isNull()) << text << " never showed:\n" << Texts();
    EXPECT_TRUE(DarkWithLightText(ShotOf(notice, DarkWithLightText, 3s))) << text << " is not on the screen: " << notice;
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

  int watches_ = 0;
};

TEST_F(OrbNoticesRoad, TheFloorsNoticesShowOverTheActiveMeetingWindow) {
  ASSERT_TRUE(session_.StartWindowManager());
  ASSERT_TRUE(StartOrb());
  LogIn();
  ASSERT_FALSE(HasFatalFailure());
  const bool chair = StartOwnMeeting();
  ASSERT_FALSE(HasFatalFailure());

  // The room asks for requests to speak: the meeting's discussion mode 0,
  // terminal 3 the speaker and the chair. The toolbar offers "申请发言".
  Json::Value mode;
  mode["speaker"] = "192,3";
  mode["chair"] = "192,3";
  mode["data"]["mixMod"] = 0;
  ASSERT_TRUE(Play("simpleConfInfo_ind", mode));
  ASSERT_FALSE(driver_.Wait({{"name", "申请发言"}, {"role", "push button"}}, kMeetingRoadStep).isNull()) << Texts();

  // The microphone: "请申请发言".
  ExpectNoticeOnScreen("请申请发言", [&] { ASSERT_TRUE(ClickTwoState("麦克风")) << Texts(); });
  // The space bar on the focused meeting window: the same notice again.
  ExpectNoticeOnScreen("请申请发言", [&] { ASSERT_TRUE(driver_.Key("space")); });
  // The request to speak: "正在申请发言".
  ExpectNoticeOnScreen("正在申请发言",
                       [&] { ASSERT_TRUE(driver_.Click({{"name", "申请发言"}, {"role", "push button"}})); });

  // The room moves the terminal to the audience: the audience's bar with its own "申请发言".
  Json::Value audience;
  audience["type"] = "Audience";
  ASSERT_TRUE(Play("changeMeeting_cmd", audience));
  // That bar has no microphone and no sharing.
  ASSERT_TRUE(driver_.Gone({{"name", "共享"}}, kMeetingRoadStep)) << "no audience bar:\n" << Texts();
  ASSERT_FALSE(driver_.Wait({{"name", "申请发言"}, {"role", "push button"}}, kMeetingRoadStep).isNull()) << Texts();
  // Its request goes to the room as a request to join the meeting; the chair (terminal 3) refuses it
  // at once, well before the request's own minute is out.
  const size_t asked = SentMessages("changeMeeting_req").size();
  ExpectNoticeOnScreen(
      "管理方拒绝了您的发言申请",
      [&] { ASSERT_TRUE(driver_.Click({{"name", "申请发言"}, {"role", "push button"}})); }, 30);
  EXPECT_EQ(SentMessages("changeMeeting_req").size(), asked + 1) << "the request never reached the room";

  // The chair went to terminal 3.
  (void)chair;
  ASSERT_FALSE(driver_.Wait({{"contains", "与会方("}, {"role", "push button"}}, kMeetingRoadStep).isNull()) << Texts();
  LeaveAndQuit(false);
}

}  // namespace orbnoticesroad
}  // namespace orbmeetingroad
}  // namespace orbbb
