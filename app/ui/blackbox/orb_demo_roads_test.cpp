// The roads a newcomer walks on the platform ./run.sh starts (the demo's
// plain room, no arguments): the account's portrait on the personal page, a
// meeting of their own from the home page, the
// microphone off and on again in it, and the screen shared, seen by the
// room's slides peer; beneath it the terminal's agent registered with the
// platform's network-management server; and the demo's meeting by its
// number (named, its invitation, Ctrl+Q out of it). Driven from outside
// only, as the other roads.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orb_meeting_road_fixture.h"

namespace orbbb {
namespace orbmeetingroad {
namespace orbdemoroads {

// The colour of the demo account's portrait (tools/demo/orb_demo.py).
constexpr uint32_t kDemoPortraitRgb[3] = {0xE0, 0x40, 0x30};

class OrbDemoRoad : public OrbMeetingRoad {
 protected:
  OrbDemoRoad() { demoArgs_.clear(); }

  // The microphone button of the meeting's bar, clicked; the room hears the
  // terminal's new mute state (its "mute" status toward the server).
  void ClickTheMicrophone() { ASSERT_TRUE(ClickTwoState("麦克风")) << Texts(); }

  // A terminal status sent to the room, later than the first `after` of them, whose microphone is `muted`.
  static std::function<bool(const Json::Value&)> MuteIs(bool muted, size_t after) {
    return TerminalMuteIs(muted, after);
  }

  // Whether the demo's network-management server received a frame holding `text` within the time
  // (its log, read until then).
  bool NmsSaw(const std::string& text, double timeoutSeconds) {
    const std::string log = profile_["services"]["folder"].asString() + "/nms.log";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(
                                                                 static_cast<int64_t>(timeoutSeconds * 1000));
    for (;;) {
      // The frames it received are logged whole after "recv conn=N len=L" (its answers carry other
      // event names).
      const std::string seen = ReadFile(log);
      const size_t received = seen.find("recv conn=");
      if (received != std::string::npos && seen.find(text, received) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      (void)::poll(nullptr, 0, 100);
    }
  }

  // Whether a watched text showed within the time (no failure when it did not).
  bool SeenQuietly(const std::string& id, double timeoutSeconds) {
    Json::Value seen;
    seen["cmd"] = "seen";
    seen["id"] = id;
    seen["timeout"] = timeoutSeconds;
    return driver_.Call(seen)["ok"].asBool();
  }
};

TEST_F(OrbDemoRoad, AMeetingOfItsOwnTheMicrophoneOffAndOnAndTheScreenShared) {
  ASSERT_TRUE(StartOrb());
  LogIn();
  ASSERT_FALSE(HasFatalFailure());
  // The personal page shows the account's portrait, fetched from the platform's web server.
  ASSERT_TRUE(driver_.Click({{"name", "个人信息"}, {"role", "push button"}}));
  const Json::Value portrait = driver_.Wait({{"name", "头像"}}, kMeetingRoadStep);
  ASSERT_FALSE(portrait.isNull()) << "no personal page:\n" << Texts();
  const auto portraitShown = [](const Shot& s) {
    if (s.empty()) return false;
    const uint32_t p = s.pixels[s.pixels.size() / 2 + static_cast<size_t>(s.width) / 2];
    const auto near = [](uint32_t a, uint32_t b) { return (a > b ? a - b : b - a) <= 12; };
    return near((p >> 16) & 0xff, kDemoPortraitRgb[0]) && near((p >> 8) & 0xff, kDemoPortraitRgb[1]) &&
           near(p & 0xff, kDemoPortraitRgb[2]);
  };
  EXPECT_TRUE(portraitShown(ShotOf(portrait, portraitShown, 30s))) << "the personal page shows no portrait";
  ASSERT_TRUE(driver_.Click({{"name", "个人信息"}, {"role", "push button"}}));

  // The terminal's agent registers with the platform's network-management server.
  EXPECT_TRUE(NmsSaw("\"EV_REG_REQ\"", kMeetingRoadStep)) << "the agent never registered with the NMS";

  // "发起会议" on the home page lays the form over it; its own "发起会议" starts the meeting.
  ASSERT_TRUE(driver_.Click({{"name", "发起会议"}, {"role", "push button"}}));
  ASSERT_FALSE(driver_.Wait({{"name", "会议名称"}, {"role", "label"}}, kMeetingRoadStep).isNull())
      << "the start-meeting form:\n"
      << Texts();
  ASSERT_TRUE(driver_.Watch("refused", {{"contains", "无自主创会权限"}}));
  ASSERT_TRUE(driver_.Click(
      {{"name", "发起会议"}, {"role", "push button"}, {"near_name", "会议名称"}, {"near_role", "label"}}));
  // The platform makes the conference and calls its creator in: the meeting window.
  const Json::Value bar = driver_.Wait({{"contains", "与会方"}, {"role", "push button"}}, kMeetingRoadStep);
  ASSERT_FALSE(bar.isNull()) << "no meeting window after 发起会议:\n" << Texts();
  EXPECT_FALSE(SeenQuietly("refused", 0.5)) << "the account may not make a meeting of its own";
  const bool chair = bar["name"].asString().find("与会方管理(") != std::string::npos;
  // The meeting's number, in the title "<name>(<number>)", fits the join field's twelve digits.
  const Json::Value title = driver_.Wait({{"contains", "的会议("}, {"role", "label"}});
  ASSERT_FALSE(title.isNull()) << Texts();
  const std::string text = title["name"].asString();
  const std::string number = text.substr(text.find('(') + 1);
  EXPECT_EQ(std::count_if(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }), 12) << text;

  // The microphone off: its first time tells of the space bar; on again, with no request for the floor.
  ASSERT_TRUE(driver_.Watch("space", {{"name", "按住空格键暂时开启麦克风"}}));
  ASSERT_TRUE(driver_.Watch("floor", {{"name", "请申请发言"}}));
  ClickTheMicrophone();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(driver_.Seen("space", kMeetingRoadStep).isNull()) << "the microphone did not go off:\n" << Texts();
  EXPECT_FALSE(AwaitSent("termStatus_ind", MuteIs(true, 0)).isNull()) << "the room never heard the terminal muted";
  const size_t statuses = SentMessages("termStatus_ind").size();
  ClickTheMicrophone();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(AwaitSent("termStatus_ind", MuteIs(false, statuses)).isNull()) << "the room never heard it unmuted";
  EXPECT_FALSE(SeenQuietly("floor", 0.5)) << "a participant of the demo must ask for the floor";

  // The screen shared: the room's slides peer sees the four windows.
  ShareTheScreen();
  ASSERT_FALSE(HasFatalFailure());
  LeaveAndQuit(chair);
}

// The demo's own meeting, joined by its number as a newcomer does: the side
// bar shows the account's portrait (the one the personal page shows), the
// meeting is named (the platform knows its room meeting, and its conference
// information names it as well), the invitation carries its name and link and
// Escape closes it, the terminal carries no line of the web-socket library,
// and Ctrl+Q in the meeting window asks to leave, then quits.
TEST_F(OrbDemoRoad, TheDemoMeetingByItsNumberIsNamedItsInvitationClosesByEscapeAndCtrlQQuits) {
  ASSERT_TRUE(StartOrb());
  LogIn();
  ASSERT_FALSE(HasFatalFailure());
  const auto portraitShown = [](const Shot& s) {
    if (s.empty()) return false;
    const uint32_t p = s.pixels[s.pixels.size() / 2 + static_cast<size_t>(s.width) / 2];
    const auto near = [](uint32_t a, uint32_t b) { return (a > b ? a - b : b - a) <= 12; };
    return near((p >> 16) & 0xff, kDemoPortraitRgb[0]) && near((p >> 8) & 0xff, kDemoPortraitRgb[1]) &&
           near(p & 0xff, kDemoPortraitRgb[2]);
  };
  const Json::Value side = driver_.Wait({{"name", "个人信息"}, {"role", "push button"}}, kMeetingRoadStep);
  ASSERT_FALSE(side.isNull()) << Texts();
  EXPECT_TRUE(portraitShown(ShotOf(side, portraitShown, 30s))) << "the side bar shows another picture of the user";

  // 加入会议 → 会议号入会 → the number → 加入会议.
  ASSERT_TRUE(driver_.Click({{"name", "加入会议"}, {"role", "push button"}}, "xtest"));
  JoinByNumber("the meeting window");
  ASSERT_FALSE(HasFatalFailure());
  const std::string name = "演示会议";
  const std::string title = name + "(123 9990001)";
  ASSERT_FALSE(driver_.Wait({{"name", title}, {"role", "label"}}, kMeetingRoadStep).isNull())
      << "the meeting window names no meeting:\n" << Texts();

  // The invitation: the name, the link to copy; Escape closes it.
  BarLaidOutForTheDemoRoom();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(driver_.Click({{"name", "邀请"}, {"role", "push button"}}, "xtest"));
  const Json::Value infoTab = Showing(RoadMatchOf({{"name", "会议信息"}, {"role", "push button"}}), 20);
  if (!infoTab.isNull()) ASSERT_TRUE(driver_.Click({{"name", "会议信息"}, {"role", "push button"}}, "xtest"));
  EXPECT_FALSE(driver_.Wait({{"name", name}, {"role", "label"}, {"near_name", "会议名称"}, {"near_role", "label"}})
                   .isNull())
      << "the invitation names no meeting:\n" << Texts();
  EXPECT_FALSE(driver_.Wait({{"contains", "https://"}, {"role", "label"}, {"near_name", "入会链接"},
                             {"near_role", "label"}})
                   .isNull())
      << "the invitation has no link:\n" << Texts();
  EXPECT_FALSE(driver_.Wait({{"name", "复制链接"}, {"role", "push button"}}).isNull());
  ASSERT_TRUE(driver_.Key("Escape"));
  EXPECT_TRUE(driver_.Gone({{"name", "复制会议信息"}, {"role", "push button"}})) << "Escape left the invitation up";

  // Nothing of the web-socket library on orb's terminal.
  const std::string terminal = orb_.Log();
  EXPECT_EQ(terminal.find("LWS:"), std::string::npos) << "the library's lines on orb's terminal:\n" << terminal;

  // Ctrl+Q in the meeting window: its question; 确定 leaves, and orb ends.
  ASSERT_TRUE(driver_.Click({{"name", title}, {"role", "label"}}, "xtest"));
  ASSERT_TRUE(driver_.Key("ctrl+q"));
  ASSERT_FALSE(driver_.Wait({{"name", "确定要离开会议吗？"}, {"role", "label"}}).isNull())
      << "Ctrl+Q asked nothing in the meeting window:\n" << Texts();
  const int pid = orb_.pid();
  ASSERT_TRUE(driver_.Click(
      {{"name", "确定"}, {"role", "push button"}, {"near_name", "确定要离开会议吗？"}, {"near_role", "label"}}, "xtest"));
  Json::Value bye;
  bye["cmd"] = "wait";
  bye["msgid"] = "bye";
  bye["timeout"] = 30;
  EXPECT_TRUE(Rtc(bye, 40000)["ok"].asBool()) << "the room saw no bye";
  const std::optional<int> status = orb_.WaitExit(20s);
  ASSERT_TRUE(status.has_value()) << "orb still runs after leaving the meeting to quit";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
  EXPECT_EQ(GroupMembers(pid), std::vector<int>{}) << "a process is left in orb's group";
}

}  // namespace orbdemoroads
}  // namespace orbmeetingroad
}  // namespace orbbb
