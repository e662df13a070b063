// The login by keyboard only, on a desktop with a window manager (openbox,
// click to focus), on the demo's plain room as ./run.sh starts it: the
// login window opens with the focus in the account field (filled with the
// demo account); its context menu, opened with the Menu key, is in the
// accessibility tree and in Chinese; Tab walks every control of the form in
// order and Shift+Tab back; the space bar on "登录" logs in. And while the
// screen is shared, a click on the sharing toolbar gives orb the keyboard:
// the space bar held to talk unmutes the terminal toward the room.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orb_meeting_road_fixture.h"

namespace orbbb {
namespace orbmeetingroad {
namespace orbkeyboardroad {

// A driver match with lists and nested matches (for Showing).
Json::Value KeyboardMatch(std::initializer_list<std::pair<const char*, Json::Value>> pairs) {
  Json::Value m(Json::objectValue);
  for (const auto& [key, value] : pairs) m[key] = value;
  return m;
}

Json::Value KeyboardRoles(std::initializer_list<const char*> roles) {
  Json::Value list(Json::arrayValue);
  for (const char* r : roles) list.append(r);
  return list;
}

class OrbKeyboardRoad : public OrbMeetingRoad {
 protected:
  OrbKeyboardRoad() { demoArgs_.clear(); }

  // The object of `match` that has the keyboard focus, within the bound;
  // null (with a failure naming `what`) otherwise.
  Json::Value Focused(Driver::Match match, const std::string& what) {
    match.emplace_back("state", "focused");
    const Json::Value focused = driver_.Wait(match, 20);
    EXPECT_FALSE(focused.isNull()) << "the focus is not on " << what;
    return focused;
  }

  // A terminal status sent to the room, later than the first `after` of them, whose microphone is `muted`.
  static std::function<bool(const Json::Value&)> MuteIs(bool muted, size_t after) {
    auto index = std::make_shared<size_t>(0);
    return [muted, after, index](const Json::Value& sent) {
      const Json::Value& mute = sent["data"]["mtstatus"]["bmute"];
      return (*index)++ >= after && mute.isBool() && mute.asBool() == muted;
    };
  }

  // An XTest click of the pointer's first button at the middle of an object.
  bool ClickInTheMiddle(const Json::Value& object) {
    const Json::Value& e = object["extents"];
    if (e.size() != 4u) return false;
    return RunToEnd({"xdotool", "mousemove", std::to_string(e[0].asInt() + e[2].asInt() / 2),
                     std::to_string(e[1].asInt() + e[3].asInt() / 2), "click", "1"}) == 0;
  }
};

TEST_F(OrbKeyboardRoad, TheLoginFormByKeyboardOnly) {
  ASSERT_TRUE(session_.StartWindowManager());
  ASSERT_TRUE(StartOrb());
  ASSERT_FALSE(driver_.Wait({{"name", "QuorvanOrb通用版"}, {"window", "true"}}, kMeetingRoadStep).isNull());
  const std::string user = profile_["account"]["user"].asString();

  // The first focus: the account field.
  ASSERT_FALSE(Focused({{"name", user}, {"role", "text"}}, "the account field").isNull()) << Texts();

  // The field's own menu, from the keyboard: Qt's texts in Chinese; Escape closes it.
  ASSERT_TRUE(driver_.Key("Menu"));
  EXPECT_FALSE(driver_.Wait({{"contains", "全选"}, {"role", "menu item"}}).isNull()) << "the edit menu:\n" << Texts();
  ASSERT_TRUE(driver_.Key("Escape"));
  EXPECT_TRUE(driver_.Gone({{"contains", "全选"}, {"role", "menu item"}}));
  ASSERT_FALSE(Focused({{"name", user}, {"role", "text"}}, "the account field after the menu").isNull());

  // Tab walks the form, and comes round to the account field.
  const std::vector<std::pair<Driver::Match, std::string>> order = {
      {{{"role", "password text"}}, "the password field"},
      {{{"name", "保存密码"}, {"role", "check box"}}, "保存密码"},
      {{{"name", "自动登录"}, {"role", "check box"}}, "自动登录"},
      {{{"name", "登录"}, {"role", "push button"}}, "登录"},
      {{{"name", "设置"}, {"role", "push button"}}, "设置"},
      {{{"name", user}, {"role", "text"}}, "the account field again"},
  };
  for (const auto& [match, what] : order) {
    ASSERT_TRUE(driver_.Key("Tab"));
    ASSERT_FALSE(Focused(match, what).isNull()) << Texts();
  }
  // Shift+Tab goes back: "设置", then "登录".
  ASSERT_TRUE(driver_.Key("shift+Tab"));
  ASSERT_FALSE(Focused({{"name", "设置"}, {"role", "push button"}}, "设置 (back)").isNull());
  ASSERT_TRUE(driver_.Key("shift+Tab"));
  ASSERT_FALSE(Focused({{"name", "登录"}, {"role", "push button"}}, "登录 (back)").isNull());

  // The space bar presses "登录": the main window.
  ASSERT_TRUE(driver_.Key("space"));
  ASSERT_FALSE(driver_.Wait({{"name", "加入会议"}, {"role", "push button"}}, kMeetingRoadStep).isNull())
      << "no main window after 登录 by keyboard:\n"
      << Texts();
}

TEST_F(OrbKeyboardRoad, HoldToTalkWhileSharingAfterAClickOnTheToolbar) {
  ASSERT_TRUE(session_.StartWindowManager());
  ASSERT_TRUE(StartOrb());
  LogIn();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(driver_.Click({{"name", "发起会议"}, {"role", "push button"}}));
  ASSERT_FALSE(driver_.Wait({{"name", "会议名称"}, {"role", "label"}}, kMeetingRoadStep).isNull()) << Texts();
  ASSERT_TRUE(driver_.Click(
      {{"name", "发起会议"}, {"role", "push button"}, {"near_name", "会议名称"}, {"near_role", "label"}}));
  const Json::Value bar = driver_.Wait({{"contains", "与会方"}, {"role", "push button"}}, kMeetingRoadStep);
  ASSERT_FALSE(bar.isNull()) << "no meeting window:\n" << Texts();
  const bool chair = bar["name"].asString().find("与会方管理(") != std::string::npos;

  // The microphone off (while the room's floor settles, a switch may only
  // ask for the floor: switched again until the room hears it muted).
  bool muted = false;
  for (int round = 0; round < 3 && !muted; ++round) {
    ASSERT_TRUE(ClickTwoState("麦克风")) << Texts();
    muted = !AwaitSent("termStatus_ind", MuteIs(true, 0), 10).isNull();
  }
  ASSERT_TRUE(muted) << "the room never heard the terminal muted";

  // The screen shared: the toolbar's "停止共享".
  ASSERT_TRUE(ClickTwoState("共享"));
  constexpr char kPrompt[] = "正在准备共享您的屏幕，请注意保护个人敏感信息";
  ASSERT_FALSE(driver_.Wait({{"name", kPrompt}, {"role", "label"}}).isNull());
  const bool named = !Showing(KeyboardMatch({{"name", "共享"}, {"role", "push button"},
                                              {"near", KeyboardMatch({{"name", kPrompt}, {"role", "label"}})}}),
                              1)
                          .isNull();
  ASSERT_TRUE(driver_.Click(
      {{"name", named ? "共享" : "确定"}, {"role", "push button"}, {"near_name", kPrompt}, {"near_role", "label"}}));
  const Json::Value speaker = Showing(KeyboardMatch({{"contains", "当前发言"}, {"role", "label"}}), kMeetingRoadStep);
  ASSERT_FALSE(speaker.isNull()) << "no sharing toolbar:\n" << Texts();

  // A click on the toolbar (its speaker line), then the space bar: the room hears the terminal unmuted.
  ASSERT_TRUE(ClickInTheMiddle(speaker)) << speaker;
  const size_t statuses = SentMessages("termStatus_ind").size();
  ASSERT_TRUE(driver_.Key("space"));
  EXPECT_FALSE(AwaitSent("termStatus_ind", MuteIs(false, statuses)).isNull())
      << "the space bar did not reach orb while sharing";

  // The share stopped from its toolbar.
  const Json::Value stop =
      Showing(KeyboardMatch({{"name", "停止共享"}, {"role", KeyboardRoles({"push button", "check box"})}}), 20);
  ASSERT_FALSE(stop.isNull()) << Texts();
  Json::Value click;
  click["cmd"] = "click";
  click["match"] = KeyboardMatch({{"name", "停止共享"}, {"role", stop["role"]}});
  ASSERT_TRUE(driver_.Call(click)["ok"].asBool()) << "停止共享";
  EXPECT_FALSE(TwoState("共享", kMeetingRoadStep).isNull()) << "the bar's 共享 after the stop";
  LeaveAndQuit(chair);
}

}  // namespace orbkeyboardroad
}  // namespace orbmeetingroad
}  // namespace orbbb
