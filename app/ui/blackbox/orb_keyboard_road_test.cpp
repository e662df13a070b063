// The login by keyboard only, on a desktop with a window manager (openbox,
// click to focus), on the demo's plain room as ./run.sh starts it: the
// login window opens with the focus in the account field (filled with the
// demo account); its context menu, opened with the Menu key, is in the
// accessibility tree and in Chinese; Tab walks every control of the form in
// order and Shift+Tab back; the space bar on "登录" logs in; an invitation
// from the conference comes up with the keyboard on 接受: Escape refuses
// it, Return on a second one opens the meeting. And while the
// screen is shared, a click on the sharing toolbar gives orb the keyboard:
// the space bar held to talk unmutes the terminal toward the room.
#include <gtest/gtest.h>

#include <cctype>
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
    return TerminalMuteIs(muted, after);
  }

  // Every showing, enabled push button of orb's windows offers its press
  // and every showing, enabled check box or two-state button its toggle
  // (AT-SPI actions): those
  // that do not are failures, named with `where`.
  void ExpectEveryButtonActs(const std::string& where) {
    Json::Value cmd;
    cmd["cmd"] = "actions";
    cmd["role"] = RoadRolesOf({"push button", "toggle button", "check box"});
    const Json::Value answer = driver_.Call(cmd);
    ASSERT_TRUE(answer["ok"].asBool()) << answer;
    int buttons = 0;
    for (const Json::Value& object : answer["objects"]) {
      bool enabled = false;
      bool checkable = false;
      for (const Json::Value& state : object["states"]) {
        enabled = enabled || state.asString() == "enabled";
        checkable = checkable || state.asString() == "checkable";
      }
      if (!enabled) continue;
      ++buttons;
      // A two-state button's press is its toggle.
      const bool checkBox = object["role"].asString() == "check box" || checkable;
      bool acts = false;
      for (const Json::Value& action : object["actions"]) {
        std::string name = action.asString();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        acts = acts || name == "press" || name == "click" || (checkBox && name == "toggle");
      }
      EXPECT_TRUE(acts) << where << ": the " << object["role"].asString() << " \"" << object["name"].asString()
                        << "\" of \"" << object["window"].asString() << "\" offers no "
                        << (checkBox ? "toggle" : "press") << " action: " << object["actions"] << " "
                        << object["states"];
    }
    EXPECT_GT(buttons, 0) << where << ": no enabled button showing:\n" << Texts();
  }

  // The demo's conference calls the signed-in terminal in (the RTC server's
  // control channel), named `name` on the invitation card.
  bool CallIn(const std::string& name) {
    Json::Value call;
    call["cmd"] = "call_conference";
    call["conference"] = profile_["meeting"].asString();
    call["name"] = name;
    const Json::Value answer = Rtc(call);
    EXPECT_TRUE(answer["ok"].asBool()) << answer;
    return answer["ok"].asBool();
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

  // Tab walks the form (each filled field's clear button after it), and comes round to the account field.
  const std::vector<std::pair<Driver::Match, std::string>> order = {
      {{{"name", "清除帐号"}, {"role", "push button"}}, "清除帐号"},
      {{{"role", "password text"}}, "the password field"},
      {{{"name", "清除密码"}, {"role", "push button"}}, "清除密码"},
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

  // The conference calls orb in: the card comes up with the keyboard on
  // 接受, Tab goes to 拒绝 and back; Escape refuses (no meeting opens).
  const Json::Value accept = RoadMatchOf({{"name", "接受"}, {"role", "push button"}});
  ASSERT_TRUE(CallIn("键盘周会"));
  ASSERT_FALSE(Focused({{"name", "接受"}, {"role", "push button"}}, "the card's 接受").isNull()) << Texts();
  ASSERT_TRUE(driver_.Key("Tab"));
  ASSERT_FALSE(Focused({{"name", "拒绝"}, {"role", "push button"}}, "the card's 拒绝").isNull()) << Texts();
  ASSERT_TRUE(driver_.Key("shift+Tab"));
  ASSERT_FALSE(Focused({{"name", "接受"}, {"role", "push button"}}, "the card's 接受 (back)").isNull()) << Texts();
  ASSERT_TRUE(driver_.Key("Escape"));
  EXPECT_TRUE(driver_.Gone({{"name", "接受"}, {"role", "push button"}})) << "Escape left the card up";
  EXPECT_TRUE(Showing(RoadMatchOf({{"contains", "与会方"}, {"role", "push button"}}), 1).isNull())
      << "the refused invitation opened the meeting";

  // A second invitation: Return on 接受 takes it, the meeting window opens.
  ASSERT_TRUE(CallIn("键盘周会"));
  ASSERT_FALSE(Focused({{"name", "接受"}, {"role", "push button"}}, "the second card's 接受").isNull()) << Texts();
  ASSERT_FALSE(Showing(accept, 1).isNull());
  ASSERT_TRUE(driver_.Key("Return"));
  const Json::Value bar = driver_.Wait({{"contains", "与会方"}, {"role", "push button"}}, kMeetingRoadStep);
  ASSERT_FALSE(bar.isNull()) << "Return on 接受 opened no meeting:\n" << Texts();
  LeaveAndQuit(bar["name"].asString().find("与会方管理(") != std::string::npos);
}

// Along the demo's roads every enabled button offers its action to a screen
// reader: the login window, the wrong password's notice (in the tree with
// its text), the main window's pages, the settings window (Tab down its
// pages' buttons, Return opens the video page; closed by Escape), the join dialog (which answers Escape
// with "取消" and Return with "加入会议") and the meeting window.
TEST_F(OrbKeyboardRoad, EveryButtonOffersItsActionAndTheJoinDialogAnswersItsKeys) {
  ASSERT_TRUE(session_.StartWindowManager());
  ASSERT_TRUE(StartOrb());
  ASSERT_FALSE(driver_.Wait({{"name", "QuorvanOrb通用版"}, {"window", "true"}}, kMeetingRoadStep).isNull());
  const std::string user = profile_["account"]["user"].asString();
  ASSERT_FALSE(driver_.Wait({{"name", user}, {"role", "text"}}).isNull());
  ExpectEveryButtonActs("the login window");

  // A wrong password: its notice is in the tree with its text.
  ASSERT_TRUE(driver_.Type({{"role", "password text"}}, "not-" + password_));
  ASSERT_TRUE(driver_.Click({{"name", "登录"}, {"role", "push button"}}));
  ASSERT_FALSE(driver_.Wait({{"name", "用户名或密码错误！"}, {"role", "label"}}, kMeetingRoadStep).isNull())
      << "the wrong password's notice is not in the accessibility tree:\n"
      << Texts();
  ASSERT_TRUE(driver_.Type({{"role", "password text"}}, password_));
  ASSERT_TRUE(driver_.Click({{"name", "登录"}, {"role", "push button"}}));
  ASSERT_FALSE(driver_.Wait({{"name", "加入会议"}, {"role", "push button"}}, kMeetingRoadStep).isNull()) << Texts();
  ExpectEveryButtonActs("the home page");
  for (const char* page : {"消息", "通讯录", "会议"}) {
    if (Showing(RoadMatchOf({{"name", page}, {"role", "push button"}}), 1).isNull()) continue;
    ASSERT_TRUE(driver_.Click({{"name", page}, {"role", "push button"}}));
    ExpectEveryButtonActs(std::string("the page ") + page);
  }
  // The settings window, its first page; Escape closes it.
  ASSERT_TRUE(driver_.Click({{"name", "设置"}, {"role", "push button"}}));
  ASSERT_FALSE(driver_.Wait({{"name", "设置"}, {"window", "true"}}, kMeetingRoadStep).isNull()) << Texts();
  ExpectEveryButtonActs("the settings window");
  // Tab goes down the pages' buttons; Return on "视频设置" opens its page.
  const Json::Value video = RoadMatchOf({{"name", "视频设置"}, {"role", "push button"}, {"state", "focused"}});
  bool onVideo = false;
  for (int i = 0; i < 12 && !onVideo; ++i) {
    ASSERT_TRUE(driver_.Key("Tab"));
    onVideo = !Showing(video, 2).isNull();
  }
  ASSERT_TRUE(onVideo) << "Tab never reaches 视频设置:\n" << Texts();
  ASSERT_TRUE(driver_.Key("Return"));
  EXPECT_FALSE(driver_.Wait({{"name", "视频镜像"}}, kMeetingRoadStep).isNull())
      << "Return on 视频设置 opened no video page:\n"
      << Texts();
  ASSERT_TRUE(driver_.Key("Escape"));
  EXPECT_TRUE(driver_.Gone({{"name", "设置"}, {"window", "true"}})) << "Escape left the settings window up";
  ASSERT_TRUE(driver_.Click({{"name", "首页"}, {"role", "push button"}}));

  // The join dialog: Escape is its "取消".
  ASSERT_TRUE(driver_.Click({{"name", "加入会议"}, {"role", "push button"}}));
  ASSERT_TRUE(driver_.Click({{"name", "会议号入会"}, {"role", "push button"}}));
  ASSERT_FALSE(Focused({{"name", "会议号"}, {"role", "text"}}, "the meeting number").isNull()) << Texts();
  ASSERT_TRUE(driver_.Key("Escape"));
  EXPECT_TRUE(driver_.Gone({{"name", "会议号"}, {"role", "text"}})) << "Escape left the join dialog up";

  // With a number its "加入会议" offers its press, and Return (the focus on
  // the camera switch, off the number field) joins. The meetings page is up.
  ASSERT_TRUE(driver_.Click({{"name", "会议号入会"}, {"role", "push button"}}));
  const std::string meeting = profile_["meeting"].asString();
  ASSERT_TRUE(driver_.Type({{"name", "会议号"}, {"role", "text"}}, meeting));
  ASSERT_FALSE(driver_.Wait({{"name", meeting}, {"role", "text"}}).isNull());
  ExpectEveryButtonActs("the join dialog");
  ASSERT_TRUE(driver_.Key("Tab"));
  ASSERT_TRUE(driver_.Key("Return"));
  const Json::Value bar = driver_.Wait({{"contains", "与会方"}, {"role", "push button"}}, kMeetingRoadStep);
  ASSERT_FALSE(bar.isNull()) << "Return in the join dialog joined no meeting:\n" << Texts();
  ExpectEveryButtonActs("the meeting window");
  LeaveAndQuit(bar["name"].asString().find("与会方管理(") != std::string::npos);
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
  const bool named = !Showing(RoadMatchOf({{"name", "共享"}, {"role", "push button"},
                                              {"near", RoadMatchOf({{"name", kPrompt}, {"role", "label"}})}}),
                              1)
                          .isNull();
  ASSERT_TRUE(driver_.Click(
      {{"name", named ? "共享" : "确定"}, {"role", "push button"}, {"near_name", kPrompt}, {"near_role", "label"}}));
  // A click on the toolbar (its own speaker line: the small-video column
  // beside the share shows one too, in a window that never takes the focus),
  // then the space bar: the room hears the terminal unmuted. The toolbar
  // hides itself 5 s after the share starts; as a user does, the pointer
  // brought to the top of the screen brings it back before the click (and
  // again should it hide between the look and the click on a slow machine).
  const Json::Value stopRoles = RoadRolesOf({"push button", "check box"});
  const Json::Value onToolbar = RoadMatchOf({{"contains", "当前发言"},
                                               {"role", "label"},
                                               {"in_window_of", RoadMatchOf({{"name", "停止共享"}, {"role", stopRoles}})}});
  bool heard = false;
  for (int round = 0; round < 3 && !heard; ++round) {
    ASSERT_TRUE(PointerTo(orbbb::Session::kScreenWidth / 2 + round, 8));
    const Json::Value speaker = Showing(onToolbar, kMeetingRoadStep);
    ASSERT_FALSE(speaker.isNull()) << "no speaker line on the sharing toolbar:\n" << Texts();
    ASSERT_TRUE(ClickInTheMiddle(speaker)) << speaker;
    const size_t statuses = SentMessages("termStatus_ind").size();
    ASSERT_TRUE(driver_.Key("space"));
    heard = !AwaitSent("termStatus_ind", MuteIs(false, statuses), 10).isNull();
  }
  EXPECT_TRUE(heard) << "the space bar did not reach orb while sharing";

  // The share stopped from its toolbar (brought back again first).
  ASSERT_TRUE(PointerTo(orbbb::Session::kScreenWidth / 2 - 1, 8));
  const Json::Value stop = Showing(RoadMatchOf({{"name", "停止共享"}, {"role", stopRoles}}), 20);
  ASSERT_FALSE(stop.isNull()) << Texts();
  Json::Value click;
  click["cmd"] = "click";
  click["match"] = RoadMatchOf({{"name", "停止共享"}, {"role", stop["role"]}});
  ASSERT_TRUE(driver_.Call(click)["ok"].asBool()) << "停止共享";
  EXPECT_FALSE(TwoState("共享", kMeetingRoadStep).isNull()) << "the bar's 共享 after the stop";
  LeaveAndQuit(chair);
}

}  // namespace orbkeyboardroad
}  // namespace orbmeetingroad
}  // namespace orbbb
