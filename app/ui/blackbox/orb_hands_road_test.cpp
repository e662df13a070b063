// The meeting as a user walks it with the pointer and the keyboard, on a
// desktop with a window manager (openbox, click to focus), in the demo's
// plain room as ./run.sh starts it. On the roads under test the input is
// XTest only: clicks at a control's place on the screen and key events,
// never an accessibility action (an action can succeed where a click
// fails). The roads:
// - the meeting window's menus (the layout chooser, the participant
//   button's menu) answer the pointer; a press on the background closes
//   them;
// - the space bar held to talk presses none of the controls the keyboard
//   can focus in the meeting window;
// - the keyboard alone: Tab's order through the login form, the main window
//   and the meeting window with a focus mark one sees; mute, share and
//   leave; the statistics and the upgrade window take the keyboard and
//   answer Return and Escape;
// - the accessibility tree: every window a frame or a dialog, every control
//   named by what it shows (never a picture's or a developer's name), every
//   two-state button's state true, every menu item listed once;
// - while the screen is shared: the application's quit from the sharing
//   toolbar (its shortcut, its context menu) asks, leaves and ends orb.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "orb_meeting_road_fixture.h"

namespace orbbb {
namespace orbmeetingroad {
namespace orbhandsroad {

bool HasState(const Json::Value& object, const char* state) {
  for (const Json::Value& s : object["states"]) {
    if (s.asString() == state) return true;
  }
  return false;
}

// An object as one line: its role, name and place.
std::string HandsId(const Json::Value& object) {
  std::ostringstream out;
  out << object["role"].asString() << " \"" << object["name"].asString() << "\" at";
  for (const Json::Value& e : object["extents"]) out << " " << e.asInt();
  return out.str();
}

class OrbHandsRoad : public OrbMeetingRoad {
 protected:
  OrbHandsRoad() { demoArgs_.clear(); }

  // ---- the pointer (XTest)

  // A click of `button` at the middle of the object's place on the screen.
  bool ClickOn(const Json::Value& object, int button = 1) {
    const Json::Value& e = object["extents"];
    if (e.size() != 4u || e[2].asInt() <= 0 || e[3].asInt() <= 0) {
      ADD_FAILURE() << "no place on the screen: " << object;
      return false;
    }
    return RunToEnd({"xdotool", "mousemove", std::to_string(e[0].asInt() + e[2].asInt() / 2),
                     std::to_string(e[1].asInt() + e[3].asInt() / 2), "click", std::to_string(button)}) == 0;
  }
  // The showing object of `match` (within the time) clicked at its place.
  bool ClickAt(const Json::Value& match, int button = 1, double timeoutSeconds = 20) {
    const Json::Value object = Showing(match, timeoutSeconds);
    if (object.isNull()) {
      ADD_FAILURE() << "nothing to click shows: " << match << "\n" << Texts();
      return false;
    }
    return ClickOn(object, button);
  }

  // ---- the keys (XTest)

  bool Key(const std::string& keys) { return driver_.Key(keys); }
  static bool KeyDown(const std::string& key) { return RunToEnd({"xdotool", "keydown", key}) == 0; }
  static bool KeyUp(const std::string& key) { return RunToEnd({"xdotool", "keyup", key}) == 0; }

  // The object that has the keyboard focus (null when none has it within the time).
  Json::Value Focus(double timeoutSeconds = 20) { return Showing(RoadMatchOf({{"state", "focused"}}), timeoutSeconds); }
  // `keys` pressed (Tab, Shift+Tab), then the focus once it has left `from` (bounded); null if it stays.
  Json::Value MoveFocus(const Json::Value& from, const std::string& keys = "Tab") {
    if (!Key(keys)) return Json::Value();
    const auto until = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      const Json::Value now = Focus(2);
      if (!now.isNull() && HandsId(now) != HandsId(from)) return now;
      if (std::chrono::steady_clock::now() >= until) return Json::Value();
    }
  }
  // Tab until the focus is on `name` (at most `most` presses); the object, or null.
  Json::Value TabTo(const std::string& name, int most = 40) {
    Json::Value at = Focus(10);
    for (int i = 0; i < most && !at.isNull(); ++i) {
      if (at["name"].asString() == name) return at;
      at = MoveFocus(at);
    }
    ADD_FAILURE() << "Tab never reaches \"" << name << "\":\n" << Texts();
    return Json::Value();
  }

  // ---- the screen

  // The part of the screen around an object, `margin` pixels wider on each side.
  Shot Around(const Json::Value& object, int margin, const std::function<bool(const Shot&)>& done,
              std::chrono::milliseconds within) {
    const Json::Value& e = object["extents"];
    return GrabUntil(session_.DisplayName(), e[0].asInt() - margin, e[1].asInt() - margin,
                     e[2].asInt() + 2 * margin, e[3].asInt() + 2 * margin, done, within);
  }
  // The share of the pixels in the frame 1 to kMarkBand pixels outside the
  // object (`margin` the shots' own) that differ clearly between two shots.
  static constexpr int kMarkMargin = 8;
  static constexpr int kMarkBand = 4;
  static double BandChange(const Shot& a, const Shot& b) {
    if (a.empty() || b.empty() || a.width != b.width || a.height != b.height) return 0;
    int band = 0;
    int changed = 0;
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        // Distance outside the object's own rectangle.
        const int dx = std::max({kMarkMargin - x, x - (a.width - 1 - kMarkMargin), 0});
        const int dy = std::max({kMarkMargin - y, y - (a.height - 1 - kMarkMargin), 0});
        const int out = std::max(dx, dy);
        if (out < 1 || out > kMarkBand) continue;
        ++band;
        const uint32_t p = a.pixels[static_cast<size_t>(y) * a.width + x];
        const uint32_t q = b.pixels[static_cast<size_t>(y) * b.width + x];
        bool differs = false;
        for (int shift : {16, 8, 0}) {
          differs = differs || std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff)) > 48;
        }
        changed += differs ? 1 : 0;
      }
    }
    return band == 0 ? 0 : static_cast<double>(changed) / band;
  }
  // The focus moved onto `target` (by `keys` from where it is) shows a mark
  // around it that one sees: the frame about the control changes on the
  // screen, and comes back as it was once the focus moves on.
  void ExpectAVisibleMarkWhenTabbedOnto(const std::string& target, const std::string& where) {
    Json::Value at = Focus(10);
    ASSERT_FALSE(at.isNull()) << where << ": no focus";
    // Up to the control before it: the control's screen without the mark.
    Json::Value object;
    for (int i = 0; i < 40; ++i) {
      const Json::Value next = MoveFocus(at);
      ASSERT_FALSE(next.isNull()) << where << ": Tab moves no focus from " << HandsId(at);
      if (next["name"].asString() == target) {
        object = next;
        break;
      }
      at = next;
    }
    ASSERT_FALSE(object.isNull()) << where << ": Tab never reaches " << target;
    // Back once (Shift+Tab), shot, forward again.
    const Json::Value before = MoveFocus(object, "shift+Tab");
    ASSERT_FALSE(before.isNull());
    const Shot plain = Around(object, kMarkMargin, [](const Shot&) { return true; }, 0ms);
    ASSERT_FALSE(MoveFocus(before).isNull());
    const Shot marked =
        Around(object, kMarkMargin, [&](const Shot& s) { return BandChange(plain, s) > 0.25; }, 5000ms);
    EXPECT_GT(BandChange(plain, marked), 0.25) << where << ": no mark one sees around the focused " << target;
    // The focus moves on: the mark goes.
    ASSERT_FALSE(MoveFocus(object).isNull());
    const Shot after = Around(object, kMarkMargin, [&](const Shot& s) { return BandChange(plain, s) < 0.02; }, 5000ms);
    EXPECT_LT(BandChange(plain, after), 0.02) << where << ": the mark stays around " << target;
  }

  // ---- the meeting

  // The toolbar's participant button, as the participant or the chair reads it.
  Json::Value ParticipantsOnTheBar(double timeoutSeconds = kMeetingRoadStep) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<int64_t>(timeoutSeconds * 1000));
    for (;;) {
      for (const char* text : {"与会方(", "与会方管理("}) {
        const Json::Value b = Showing(RoadMatchOf({{"contains", text}, {"role", "push button"}}), 1);
        if (!b.isNull()) return b;
      }
      if (std::chrono::steady_clock::now() >= until) return Json::Value();
    }
  }
  // A control of the meeting's toolbar by its name (the toolbar's, not a floating window's).
  static Json::Value OnTheBar(const std::string& name) {
    return RoadMatchOf({{"name", name},
                       {"role", RoadRolesOf({"push button", "check box", "toggle button"})},
                       {"near", RoadMatchOf({{"name", "离开会议"}, {"role", "label"}})}});
  }
  // The width of terminal 3's picture against the meeting window's.
  double RoomPictureShare() {
    const Json::Value picture = Showing(RoadMatchOf({{"name", "terminal 3"}, {"role", "image"}}), 5);
    if (picture.isNull()) return 0;
    // The meeting window: the one shown at its size (944 x 646 or more).
    for (const Json::Value& f : driver_.Frames()) {
      if (f["showing"].asBool() && f["extents"][2].asInt() >= 900 && f["extents"][3].asInt() >= 600) {
        return picture["extents"][2].asDouble() / f["extents"][2].asDouble();
      }
    }
    return 0;
  }
  // Waits (bounded) until the share of terminal 3's picture satisfies `want`; the last share seen.
  double RoomPictureShareOnce(const std::function<bool(double)>& want) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    double share = RoomPictureShare();
    while (!want(share) && std::chrono::steady_clock::now() < until) share = RoomPictureShare();
    return share;
  }
  // The microphone off by the pointer (while the room's floor settles, a switch may only ask for the floor:
  // clicked again until the room hears it muted).
  void MuteByThePointer() {
    bool muted = false;
    for (int round = 0; round < 3 && !muted; ++round) {
      const size_t statuses = SentMessages("termStatus_ind").size();
      ASSERT_TRUE(ClickAt(OnTheBar("麦克风"))) << Texts();
      muted = !AwaitSent("termStatus_ind", TerminalMuteIs(true, statuses), 10).isNull();
    }
    ASSERT_TRUE(muted) << "the room never heard the terminal muted";
  }

  // Every showing control of orb's named windows and every named window as
  // lines ("window | role | name | checked"), sorted: what a press would
  // change. The floating windows without a title (the current speaker, the
  // talk indicator, tips) come and go with the talk itself.
  std::string Controls() {
    Json::Value cmd;
    cmd["cmd"] = "actions";
    cmd["role"] = RoadRolesOf({"push button", "check box", "toggle button", "menu item", "radio button", "page tab"});
    const Json::Value answer = driver_.Call(cmd);
    std::vector<std::string> lines;
    // A count in a name ("与会方(2)") follows the room, not a press.
    static const std::regex count("\\([0-9]+\\)");
    for (const Json::Value& o : answer["objects"]) {
      if (o["window"].asString().empty()) continue;
      lines.push_back(o["window"].asString() + " | " + o["role"].asString() + " | " +
                      std::regex_replace(o["name"].asString(), count, "(n)") +
                      (HasState(o, "checked") ? " | checked" : ""));
    }
    for (const Json::Value& f : driver_.Frames()) {
      if (f["showing"].asBool() && !f["name"].asString().empty()) lines.push_back("window | " + f["name"].asString());
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }
  // The controls once they are `want` again (bounded: what a press changed stays changed); the last seen.
  std::string ControlsOnceThey(const std::string& want) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    std::string now = Controls();
    while (now != want && std::chrono::steady_clock::now() < until) now = Controls();
    return now;
  }

  // The screen shared from the toolbar by the pointer: the prompt's "共享"; the sharing toolbar's "停止共享".
  void ShareByThePointer() {
    ASSERT_TRUE(ClickAt(OnTheBar("共享")));
    constexpr char kPrompt[] = "正在准备共享您的屏幕，请注意保护个人敏感信息";
    ASSERT_FALSE(driver_.Wait({{"name", kPrompt}, {"role", "label"}}).isNull());
    ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "共享"},
                                    {"role", "push button"},
                                    {"near", RoadMatchOf({{"name", kPrompt}, {"role", "label"}})}})));
    ASSERT_FALSE(StopSharing(kMeetingRoadStep).isNull()) << "no sharing toolbar:\n" << Texts();
  }
  // The sharing toolbar's "停止共享" once it shows (the pointer at the top of the screen brings a hidden
  // toolbar back, as a user's hand does).
  Json::Value StopSharing(double timeoutSeconds = 20) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<int64_t>(timeoutSeconds * 1000));
    for (int nudge = 0;; ++nudge) {
      (void)PointerTo(Session::kScreenWidth / 2 + nudge % 3, 8);
      const Json::Value stop =
          Showing(RoadMatchOf({{"name", "停止共享"}, {"role", RoadRolesOf({"push button", "check box"})}}), 2);
      if (!stop.isNull() || std::chrono::steady_clock::now() >= until) return stop;
    }
  }

  // The room's server got the terminal's bye (bounded).
  void ExpectTheRoomSawTheTerminalLeave() {
    Json::Value bye;
    bye["cmd"] = "wait";
    bye["msgid"] = "bye";
    bye["timeout"] = 30;
    EXPECT_TRUE(Rtc(bye, 40000)["ok"].asBool()) << "the room saw no bye";
  }
  // Orb ends by itself within the bound, with exit 0, its group and the bridge gone.
  void ExpectOrbEnded() {
    const int pid = orb_.pid();
    const std::optional<int> status = orb_.WaitExit(30s);
    ASSERT_TRUE(status.has_value()) << "orb still runs 30 s after the quit";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_EQ(GroupMembers(pid), std::vector<int>{}) << "a process is left in orb's group";
    if (bridgePid_ > 0) EXPECT_FALSE(ProcessAlive(bridgePid_)) << "the bridge outlived orb";
  }
};

// ---------------------------------------------------------------- the menus by the pointer

class OrbMenusByMouseRoad : public OrbHandsRoad {};

// "画面切换" → "画廊视图" and "演讲者视图", "与会方(…)" → "申请管理权" and
// "与会方列表", each entry clicked at its place: the layout changes, the
// chair is asked for, the participant panel opens. A press beside an open
// menu closes it.
TEST_F(OrbMenusByMouseRoad, TheMeetingWindowsMenusAnswerThePointer) {
  ASSERT_TRUE(session_.StartWindowManager());
  JoinTheMeeting();
  ASSERT_FALSE(HasFatalFailure());
  // The speaker layout: the room's picture takes most of the window.
  EXPECT_GT(RoomPictureShareOnce([](double s) { return s > 0.7; }), 0.7) << Texts();

  // The gallery: the room's picture is one tile of two.
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "画面切换"}, {"role", "push button"}})));
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "画廊视图"}, {"role", "push button"}})));
  EXPECT_LT(RoomPictureShareOnce([](double s) { return s > 0 && s < 0.6; }), 0.6)
      << "画廊视图 clicked: the layout stayed";
  EXPECT_TRUE(driver_.Gone({{"name", "画廊视图"}, {"role", "push button"}})) << "the chooser stays open";
  // And back to the speaker layout.
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "画面切换"}, {"role", "push button"}})));
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "演讲者视图"}, {"role", "push button"}})));
  EXPECT_GT(RoomPictureShareOnce([](double s) { return s > 0.7; }), 0.7) << "演讲者视图 clicked: the layout stayed";

  // A press on the background (the meeting's number in the title bar) closes the open chooser; its own
  // button closes it too.
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "画面切换"}, {"role", "push button"}})));
  ASSERT_FALSE(driver_.Wait({{"name", "画廊视图"}, {"role", "push button"}}).isNull());
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"contains", "9990001"}, {"role", "label"}})));
  EXPECT_TRUE(driver_.Gone({{"name", "画廊视图"}, {"role", "push button"}})) << "a press beside the chooser";
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "画面切换"}, {"role", "push button"}})));
  ASSERT_FALSE(driver_.Wait({{"name", "画廊视图"}, {"role", "push button"}}).isNull());
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "画面切换"}, {"role", "push button"}})));
  EXPECT_TRUE(driver_.Gone({{"name", "画廊视图"}, {"role", "push button"}})) << "a second click on 画面切换";

  // The participant button's menu: "申请管理权" asks the room for the chair.
  Json::Value members = ParticipantsOnTheBar();
  ASSERT_FALSE(members.isNull()) << Texts();
  ASSERT_TRUE(ClickOn(members));
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "申请管理权"}, {"role", "push button"}})));
  EXPECT_FALSE(AwaitSent("applyChair_req", [](const Json::Value&) { return true; }, 20).isNull())
      << "申请管理权 clicked: the room got no applyChair_req";
  // "与会方列表": the participant panel, its title beside the toolbar's label.
  members = ParticipantsOnTheBar();
  ASSERT_FALSE(members.isNull()) << Texts();
  ASSERT_TRUE(ClickOn(members));
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "与会方列表"}, {"role", "push button"}})));
  EXPECT_FALSE(Showing(RoadMatchOf({{"contains", "与会方"}, {"role", "label"}, {"index", 1}}), 20).isNull())
      << "与会方列表 clicked: no participant panel:\n"
      << Texts();
  LeaveAndQuit(!Showing(RoadMatchOf({{"contains", "与会方管理("}, {"role", "push button"}}), 5).isNull());
}

// ---------------------------------------------------------------- the space bar held to talk

class OrbHoldToTalkRoad : public OrbHandsRoad {};

// Muted, the space bar held with the focus on each control the keyboard
// reaches in the meeting window in turn: the room hears the terminal
// unmuted while it is held and muted again after; nothing else changes (no
// panel, prompt or window opens, no switch turns).
TEST_F(OrbHoldToTalkRoad, TheSpaceBarHeldToTalkPressesNoControl) {
  ASSERT_TRUE(session_.StartWindowManager());
  JoinTheMeeting();
  ASSERT_FALSE(HasFatalFailure());
  MuteByThePointer();
  ASSERT_FALSE(HasFatalFailure());
  Json::Value at = Focus();
  ASSERT_FALSE(at.isNull()) << "the meeting window has no focus:\n" << Texts();
  std::set<std::string> held;
  for (int step = 0; step < 40 && held.insert(HandsId(at)).second; ++step) {
    const std::string id = HandsId(at);
    const std::string before = Controls();
    const size_t statuses = SentMessages("termStatus_ind").size();
    size_t unmutedAt = 0;
    ASSERT_TRUE(KeyDown("space"));
    const bool talked = !AwaitSent("termStatus_ind", TerminalMuteIs(false, statuses, &unmutedAt), 20).isNull();
    ASSERT_TRUE(KeyUp("space"));
    EXPECT_TRUE(talked) << "the space bar held (focus on " << id << ") did not unmute";
    if (talked) {
      EXPECT_FALSE(AwaitSent("termStatus_ind", TerminalMuteIs(true, unmutedAt + 1), 20).isNull())
          << "the space bar released (focus on " << id << ") did not mute again";
    }
    EXPECT_EQ(ControlsOnceThey(before), before) << "the space bar held with the focus on " << id << " pressed it";
    if (HasFailure()) break;
    at = MoveFocus(at);
    ASSERT_FALSE(at.isNull()) << "Tab moves no focus from " << id;
  }
  EXPECT_GT(held.size(), 3u) << "the keyboard reaches hardly a control";
  LeaveAndQuit(false);
}

// ---------------------------------------------------------------- the keyboard alone

class OrbKeyboardOnlyRoad : public OrbHandsRoad {};

// The login form's "登录" and the main window's controls show a mark one
// sees when Tab brings the focus to them; Tab walks the side bar, then the
// home page, and comes round; Shift+Tab goes back; the space bar presses a
// focused tab.
TEST_F(OrbKeyboardOnlyRoad, TabWalksTheSideBarAndTheHomePageWithAVisibleMark) {
  ASSERT_TRUE(session_.StartWindowManager());
  ASSERT_TRUE(StartOrb());
  ASSERT_FALSE(driver_.Wait({{"name", "QuorvanOrb通用版"}, {"window", "true"}}, kMeetingRoadStep).isNull());
  const std::string user = profile_["account"]["user"].asString();
  ASSERT_FALSE(driver_.Wait({{"name", user}, {"role", "text"}, {"state", "focused"}}).isNull()) << Texts();
  ExpectAVisibleMarkWhenTabbedOnto("登录", "the login form");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(TabTo("登录").isNull());
  ASSERT_TRUE(Key("space"));
  ASSERT_FALSE(driver_.Wait({{"name", "加入会议"}, {"role", "push button"}}, kMeetingRoadStep).isNull()) << Texts();

  // Round the main window: the side bar top down, then the home page's buttons.
  const std::vector<std::string> round = {"首页", "会议", "消息", "通讯录", "设置", "注销登录",
                                          "发起会议", "加入会议", "预约会议", "个人信息"};
  Json::Value at = TabTo("首页");
  ASSERT_FALSE(at.isNull());
  for (size_t i = 1; i <= round.size(); ++i) {
    at = MoveFocus(at);
    ASSERT_FALSE(at.isNull()) << "Tab from " << round[i - 1] << " moves no focus";
    EXPECT_EQ(at["name"].asString(), round[i % round.size()]) << "after " << round[i - 1];
    EXPECT_EQ(at["role"].asString(), "push button");
  }
  at = MoveFocus(at, "shift+Tab");
  ASSERT_FALSE(at.isNull());
  EXPECT_EQ(at["name"].asString(), "个人信息") << "Shift+Tab from 首页";
  for (const char* control : {"会议", "发起会议"}) {
    ExpectAVisibleMarkWhenTabbedOnto(control, "the main window");
    ASSERT_FALSE(HasFatalFailure());
  }
  // The space bar on a focused tab opens its page.
  ASSERT_FALSE(TabTo("会议").isNull());
  ASSERT_TRUE(Key("space"));
  EXPECT_FALSE(driver_.Wait({{"name", "会议号入会"}, {"role", "push button"}}, 20).isNull())
      << "the space bar on 会议 opened no meetings page:\n"
      << Texts();
  ASSERT_TRUE(Key("ctrl+q"));
  const std::optional<int> status = orb_.WaitExit(30s);
  ASSERT_TRUE(status.has_value()) << "orb still runs 30 s after Ctrl+Q";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
}

// By keyboard alone, from the login to the quit: log in, join by the
// meeting's number; in the meeting window Tab reaches the title bar and the
// whole toolbar (its mark one sees), Return on "麦克风" mutes, on "共享" (and
// the prompt's "共享") shares, the sharing toolbar has the keyboard and
// Return on its "停止共享" stops; the statistics open with the keyboard and
// Escape closes them; Return on "离开会议" and the prompt's "确定" leave;
// Ctrl+Q ends orb.
TEST_F(OrbKeyboardOnlyRoad, MuteShareAndLeaveByTheKeyboardAlone) {
  ASSERT_TRUE(session_.StartWindowManager());
  ASSERT_TRUE(StartOrb());
  const std::string user = profile_["account"]["user"].asString();
  ASSERT_FALSE(driver_.Wait({{"name", user}, {"role", "text"}, {"state", "focused"}}, kMeetingRoadStep).isNull())
      << Texts();
  ASSERT_FALSE(TabTo("登录").isNull());
  ASSERT_TRUE(Key("space"));
  ASSERT_FALSE(driver_.Wait({{"name", "加入会议"}, {"role", "push button"}}, kMeetingRoadStep).isNull()) << Texts();
  ASSERT_FALSE(TabTo("加入会议").isNull());
  ASSERT_TRUE(Key("space"));
  ASSERT_FALSE(TabTo("会议号入会").isNull());
  ASSERT_TRUE(Key("space"));
  ASSERT_FALSE(driver_.Wait({{"name", "会议号"}, {"role", "text"}, {"state", "focused"}}).isNull()) << Texts();
  const std::string meeting = profile_["meeting"].asString();
  ASSERT_EQ(RunToEnd({"xdotool", "type", "--delay", "1", "--", meeting}), 0);
  ASSERT_FALSE(driver_.Wait({{"name", meeting}, {"role", "text"}}).isNull());
  ASSERT_TRUE(Key("Tab"));
  ASSERT_TRUE(Key("Return"));
  ASSERT_FALSE(ParticipantsOnTheBar().isNull()) << "no meeting window:\n" << Texts();

  // The meeting window: Tab reaches the title bar and every control of the toolbar, in its order.
  std::vector<std::string> reached;
  Json::Value at = Focus();
  ASSERT_FALSE(at.isNull()) << "the meeting window opens without the focus:\n" << Texts();
  std::set<std::string> seen;
  for (int i = 0; i < 40 && seen.insert(HandsId(at)).second; ++i) {
    reached.push_back(at["name"].asString());
    at = MoveFocus(at);
    ASSERT_FALSE(at.isNull());
  }
  const auto pos = [&](const std::string& name) {
    return std::find(reached.begin(), reached.end(), name) - reached.begin();
  };
  std::string members;
  for (const std::string& n : reached) {
    if (n.rfind("与会方(", 0) == 0) members = n;
  }
  std::string walked;
  for (const std::string& n : reached) walked += n + " ";
  ASSERT_FALSE(members.empty()) << "Tab never reaches the participant button: " << walked;
  const std::vector<std::string> bar = {"麦克风", "扬声器", "摄像头", members, "邀请", "共享", "离开会议"};
  for (size_t i = 0; i + 1 < bar.size(); ++i) {
    EXPECT_LT(pos(bar[i]), pos(bar[i + 1])) << bar[i] << " before " << bar[i + 1] << " in: " << walked;
  }
  EXPECT_LT(pos(bar.back()), static_cast<long>(reached.size())) << walked;
  for (const char* title : {"会议记录", "画面切换"}) {
    EXPECT_LT(pos(title), static_cast<long>(reached.size())) << title << " not in: " << walked;
  }
  // (A button with a device arrow on its corner has the arrow's mark beside it next: 邀请 has none.)
  ExpectAVisibleMarkWhenTabbedOnto("邀请", "the meeting's toolbar");
  ASSERT_FALSE(HasFatalFailure());

  // Return on "麦克风": the room hears the terminal muted (again while the room's floor settles).
  bool muted = false;
  for (int round = 0; round < 3 && !muted; ++round) {
    ASSERT_FALSE(TabTo("麦克风").isNull());
    const size_t statuses = SentMessages("termStatus_ind").size();
    ASSERT_TRUE(Key("Return"));
    muted = !AwaitSent("termStatus_ind", TerminalMuteIs(true, statuses), 10).isNull();
  }
  EXPECT_TRUE(muted) << "Return on 麦克风 did not mute";

  // Return on "共享", then on the prompt's "共享" (the prompt has the keyboard): the screen is shared and
  // the sharing toolbar has the keyboard, on its "停止共享".
  ASSERT_FALSE(TabTo("共享").isNull());
  ASSERT_TRUE(Key("Return"));
  const Json::Value confirm = driver_.Wait({{"name", "共享"}, {"role", "push button"}, {"state", "focused"},
                                             {"near_name", "正在准备共享您的屏幕，请注意保护个人敏感信息"},
                                             {"near_role", "label"}});
  ASSERT_FALSE(confirm.isNull()) << "the share prompt has not the keyboard";
  ASSERT_TRUE(Key("Return"));
  const Json::Value stop = Showing(
      RoadMatchOf({{"name", "停止共享"}, {"role", RoadRolesOf({"push button", "check box"})}, {"state", "focused"}}),
      kMeetingRoadStep);
  ASSERT_FALSE(stop.isNull()) << "sharing, the keyboard is not on the toolbar's 停止共享:\n" << Texts();
  ASSERT_TRUE(Key("Return"));
  const Json::Value back = driver_.Wait({{"name", "共享"}, {"role", "push button"}, {"state", "focused"}}, 30);
  EXPECT_FALSE(back.isNull()) << "after the share the keyboard is not back on the meeting's 共享";

  // The statistics: opened with the keyboard they have it; Escape closes them.
  ASSERT_FALSE(TabTo("通话统计").isNull());
  ASSERT_TRUE(Key("Return"));
  ASSERT_FALSE(driver_.Wait({{"name", "通话统计"}, {"window", "true"}}).isNull()) << Texts();
  EXPECT_FALSE(driver_.Wait({{"state", "focused"}, {"in_window_of_name", "通话统计"}, {"in_window_of_window", "true"}})
                   .isNull())
      << "the statistics opened without the keyboard";
  ASSERT_TRUE(Key("Escape"));
  EXPECT_TRUE(driver_.Gone({{"name", "通话统计"}, {"window", "true"}})) << "Escape left the statistics up";

  // Return on "离开会议" and on the prompt's default: the meeting is left.
  ASSERT_FALSE(TabTo("离开会议").isNull());
  ASSERT_TRUE(Key("Return"));
  EXPECT_FALSE(driver_.Wait({{"name", "确定"}, {"role", "push button"}, {"state", "focused"},
                             {"near_name", "确定要离开会议吗？"}, {"near_role", "label"}})
                   .isNull())
      << "the leave prompt has not the keyboard";
  ASSERT_TRUE(Key("Return"));
  ExpectTheRoomSawTheTerminalLeave();
  ASSERT_FALSE(driver_.Wait({{"name", "首页"}, {"role", "push button"}}, kMeetingRoadStep).isNull());
  ASSERT_TRUE(Key("ctrl+q"));
  ExpectOrbEnded();
}

// The upgrade window (设置 → 关于 → 检查更新; the demo has no upgrade
// server): it opens with the keyboard, Escape closes it, and so does Return
// (its one button, "关闭").
TEST_F(OrbKeyboardOnlyRoad, TheUpgradeWindowAnswersReturnAndEscape) {
  ASSERT_TRUE(session_.StartWindowManager());
  ASSERT_TRUE(StartOrb());
  LogIn();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "设置"}, {"role", "push button"}})));
  ASSERT_FALSE(driver_.Wait({{"name", "设置"}, {"window", "true"}}, kMeetingRoadStep).isNull()) << Texts();
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"contains", "关于"}, {"role", "push button"}})));
  constexpr char kResult[] = "无法连接到服务器，请稍后再试。";
  for (const char* key : {"Escape", "Return"}) {
    ASSERT_TRUE(ClickAt(RoadMatchOf({{"contains", "检查更新"}, {"role", "push button"}})));
    ASSERT_FALSE(driver_.Wait({{"name", kResult}, {"role", "label"}}, kMeetingRoadStep).isNull()) << Texts();
    const Json::Value focus = Focus(20);
    ASSERT_FALSE(focus.isNull()) << "the upgrade window opened without the keyboard";
    EXPECT_FALSE(Showing(RoadMatchOf({{"state", "focused"}, {"in_window_of", RoadMatchOf({{"name", kResult}})}}), 5)
                     .isNull())
        << "the keyboard is not in the upgrade window: " << HandsId(focus);
    ASSERT_TRUE(Key(key));
    EXPECT_TRUE(driver_.Gone({{"name", kResult}, {"role", "label"}})) << key << " left the upgrade window up";
  }
  ASSERT_TRUE(Key("Escape"));
  EXPECT_TRUE(driver_.Gone({{"name", "设置"}, {"window", "true"}}));
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "首页"}, {"role", "push button"}})));
  ASSERT_TRUE(Key("ctrl+q"));
  ExpectOrbEnded();
}

// ---------------------------------------------------------------- what the pointer reveals, by the keyboard

// The room of terminals (the chair's list has rows with controls).
class OrbKeyboardReachRoad : public OrbHandsRoad {
 protected:
  OrbKeyboardReachRoad() { demoArgs_ = {"--room", "full"}; }

  // The focus, once it is on the object of that name and role (within the bound).
  Json::Value FocusedOn(const std::string& name, const char* role, double timeoutSeconds = 20) {
    return Showing(RoadMatchOf({{"name", name}, {"role", role}, {"state", "focused"}}), timeoutSeconds);
  }
};

// With the keyboard: the personal-information card opens from 个人信息 with
// the keyboard on 编辑 and Escape closes it back to 个人信息; in the meeting,
// Tab reaches the microphone's device arrow (its mark one sees), Return
// opens its menu with the keyboard on the device list and Escape closes it
// back to the arrow; in the chair's participant list the arrow keys move a
// row whose 静音 and 更多 Tab reaches: Return on 静音 mutes the terminal at
// the room, Return on 更多 opens the row's menu with the keyboard, Escape
// closes it back to 更多.
TEST_F(OrbKeyboardReachRoad, TheDeviceMenuTheCardAndTheParticipantsRowsByTheKeys) {
  ASSERT_TRUE(session_.StartWindowManager());
  ASSERT_TRUE(StartOrb());
  LogIn();
  ASSERT_FALSE(HasFatalFailure());

  // The personal-information card.
  ASSERT_FALSE(TabTo("个人信息").isNull());
  ASSERT_TRUE(Key("space"));
  ASSERT_FALSE(FocusedOn("编辑", "push button").isNull()) << "the card opened without the keyboard:\n" << Texts();
  ASSERT_FALSE(driver_.Wait({{"name", "头像"}}).isNull());
  ASSERT_TRUE(Key("Tab"));
  EXPECT_FALSE(FocusedOn("注销", "push button").isNull()) << "Tab from the card's 编辑";
  ASSERT_TRUE(Key("Escape"));
  EXPECT_TRUE(driver_.Gone({{"name", "头像"}})) << "Escape left the card up";
  EXPECT_FALSE(FocusedOn("个人信息", "push button").isNull()) << "the keyboard is not back on 个人信息";

  // Into the meeting of the room.
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "加入会议"}, {"role", "push button"}})));
  JoinByNumber("the meeting window");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(ParticipantsOnTheBar().isNull()) << "no meeting window:\n" << Texts();

  // The microphone's device arrow and its menu.
  // The arrow lies on its button's corner: its mark is read against the
  // screen with the focus on the next button (both marks away from it).
  const Json::Value arrow = TabTo("麦克风设备");
  ASSERT_FALSE(arrow.isNull());
  const Json::Value next = MoveFocus(arrow);
  ASSERT_FALSE(next.isNull());
  const Shot plain = Around(arrow, kMarkMargin, [](const Shot&) { return true; }, 0ms);
  ASSERT_FALSE(MoveFocus(next, "shift+Tab").isNull());
  const Shot marked = Around(arrow, kMarkMargin, [&](const Shot& s) { return BandChange(plain, s) > 0.25; }, 5000ms);
  EXPECT_GT(BandChange(plain, marked), 0.25) << "no mark one sees around the focused 麦克风设备";
  ASSERT_FALSE(FocusedOn("麦克风设备", "push button").isNull());
  ASSERT_TRUE(Key("Return"));
  ASSERT_FALSE(FocusedOn("选择麦克风", "list").isNull()) << "the device menu has not the keyboard:\n" << Texts();
  ASSERT_TRUE(Key("Tab"));
  EXPECT_FALSE(FocusedOn("麦克风音量", "slider").isNull()) << "Tab from the device list";
  ASSERT_TRUE(Key("Escape"));
  EXPECT_TRUE(driver_.Gone({{"name", "选择麦克风"}, {"role", "list"}})) << "Escape left the device menu up";
  EXPECT_FALSE(FocusedOn("麦克风设备", "push button").isNull()) << "the keyboard is not back on the arrow";

  // The chair's participant list.
  TakeTheChair();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(TabTo("与会方列表", 80).isNull());
  ASSERT_TRUE(Key("Down"));
  ASSERT_FALSE(Showing(RoadMatchOf({{"name", "更多"}, {"role", "push button"}}), 20).isNull())
      << "the keyboard's row shows no 更多:\n" << Texts();
  ASSERT_TRUE(Key("Tab"));
  ASSERT_FALSE(Showing(RoadMatchOf({{"name", "静音"}, {"state", "focused"}}), 20).isNull())
      << "Tab from the list misses the row's 静音:\n" << Texts();
  ASSERT_TRUE(Key("Return"));
  EXPECT_FALSE(AwaitSent("makeTerMute_cmd", [](const Json::Value& m) { return m["data"]["bturnon"].asBool(); })
                   .isNull())
      << "Return on the row's 静音: the room got no makeTerMute_cmd";
  ASSERT_TRUE(Key("Tab"));
  ASSERT_FALSE(FocusedOn("更多", "push button").isNull()) << "Tab from the row's 静音";
  ASSERT_TRUE(Key("Return"));
  ASSERT_FALSE(FocusedOn("指定管理方", "push button").isNull()) << "the row's menu has not the keyboard";
  ASSERT_TRUE(Key("Escape"));
  EXPECT_TRUE(driver_.Gone({{"name", "指定管理方"}, {"role", "push button"}})) << "Escape left the row's menu up";
  EXPECT_FALSE(FocusedOn("更多", "push button").isNull()) << "the keyboard is not back on 更多";
  LeaveAndQuit(true);
}

// ---------------------------------------------------------------- the accessibility tree

class OrbAccessibleTreeRoad : public OrbHandsRoad {
 protected:
  // Each showing object's role, name and states from the driver's list.
  Json::Value Objects(std::initializer_list<const char*> roles) {
    Json::Value cmd;
    cmd["cmd"] = "actions";
    Json::Value list(Json::arrayValue);
    for (const char* r : roles) list.append(r);
    cmd["role"] = list;
    return driver_.Call(cmd)["objects"];
  }
  // A name that is no text one sees: a picture's name ("…-normal",
  // "…台标…") or a developer's word ("cameraCapturerPreviewLayer", "logo").
  static bool IsAPicturesName(const std::string& name) {
    static const std::regex pictures("(-normal|-hover|-down|-disable|_normal|_hover|台标)");
    return std::regex_search(name, pictures);
  }
  static bool NotAVisibleName(const std::string& name) {
    static const std::regex developers("^[a-z][A-Za-z0-9]*$");
    return IsAPicturesName(name) || std::regex_match(name, developers);
  }
  // Every window of orb is a frame or a dialog; every showing control is
  // named by its text; `where` names the step in a failure.
  void ExpectRolesAndNames(const std::string& where) {
    for (const Json::Value& f : driver_.Frames()) {
      const std::string role = f["role"].asString();
      if (role == "popup menu" || role == "tool tip") continue;
      EXPECT_TRUE(role == "frame" || role == "dialog") << where << ": the window \"" << f["name"].asString()
                                                       << "\" is a " << role;
    }
    const Json::Value objects = Objects({"push button", "check box", "toggle button", "menu item", "image", "label",
                                         "text", "password text", "page tab", "list", "table", "filler"});
    for (const Json::Value& o : objects) {
      const std::string name = o["name"].asString();
      const std::string role = o["role"].asString();
      const bool control = role == "push button" || role == "check box" || role == "toggle button" ||
                           role == "menu item";
      // A label's or a field's text is the user's (an account "alice"): only pictures' names are wrong there.
      EXPECT_FALSE(control || role == "image" ? NotAVisibleName(name) : IsAPicturesName(name))
          << where << ": the " << role << " \"" << name << "\" of \"" << o["window"].asString() << "\"";
      if (control && HasState(o, "enabled")) {
        EXPECT_FALSE(name.empty()) << where << ": a " << role << " without a name in \"" << o["window"].asString()
                                   << "\"";
      }
    }
  }
  // The toolbar's two-state button `name` tells "checked" exactly when its function is on.
  void ExpectOnIs(const std::string& name, bool on) {
    const Json::Value b = Showing(OnTheBar(name), 20);
    ASSERT_FALSE(b.isNull()) << name << ":\n" << Texts();
    EXPECT_EQ(HasState(b, "checked"), on) << "the toolbar's " << name << " while " << (on ? "on" : "off") << ": "
                                          << b["states"];
  }
};

TEST_F(OrbAccessibleTreeRoad, EveryWindowAndControlTellsItsRoleNameAndTrueState) {
  ASSERT_TRUE(session_.StartWindowManager());
  ASSERT_TRUE(StartOrb());
  ASSERT_FALSE(driver_.Wait({{"name", "QuorvanOrb通用版"}, {"window", "true"}}, kMeetingRoadStep).isNull());
  ExpectRolesAndNames("the login window");
  LogIn();
  ASSERT_FALSE(HasFatalFailure());
  ExpectRolesAndNames("the home page");
  // The application menu, opened by the pointer: each item once.
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "QuorvanOrb通用版"}, {"role", "menu item"}})));
  ASSERT_FALSE(driver_.Wait({{"name", "退出"}, {"role", "menu item"}}).isNull());
  std::map<std::string, int> items;
  for (const Json::Value& o : Objects({"menu item"})) ++items[o["name"].asString()];
  for (const char* item : {"显示主窗口", "偏好设置…", "关于", "退出"}) {
    EXPECT_EQ(items[item], 1) << "the application menu's " << item;
  }
  ASSERT_TRUE(Key("Escape"));
  ASSERT_TRUE(driver_.Gone({{"name", "退出"}, {"role", "menu item"}}));

  // The picker of contacts (a booking's "添加"): its controls named (its close button too); Escape closes it.
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "预约会议"}, {"role", "push button"}})));
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"contains", "添加 ("}, {"role", "push button"}})));
  ASSERT_FALSE(driver_.Wait({{"name", "添加与会成员"}, {"window", "true"}}, kMeetingRoadStep).isNull()) << Texts();
  ExpectRolesAndNames("the picker of contacts");
  EXPECT_FALSE(Showing(RoadMatchOf({{"name", "关闭"},
                                    {"role", "push button"},
                                    {"in_window_of", RoadMatchOf({{"name", "添加与会成员"}, {"window", true}})}}),
                       5)
                   .isNull())
      << "the picker's close button is not named 关闭:\n"
      << Texts();
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "添加与会成员"}, {"role", "label"}})));
  ASSERT_TRUE(Key("Escape"));
  EXPECT_TRUE(driver_.Gone({{"name", "添加与会成员"}, {"window", "true"}})) << "Escape left the picker up";
  // The booking's own "取消".
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "取消"},
                                   {"role", "push button"},
                                   {"near", RoadMatchOf({{"name", "预约"}, {"role", "push button"}})}})));
  ASSERT_TRUE(driver_.Gone({{"name", "预约"}, {"role", "push button"}}));

  // The meeting window: names and roles; the toggles' states.
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "加入会议"}, {"role", "push button"}})));
  JoinByNumber("the meeting window");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(Showing(RoadMatchOf({{"name", "terminal 3"}, {"role", "image"}}), kMeetingRoadStep).isNull())
      << Texts();
  ExpectRolesAndNames("the meeting window");
  ExpectOnIs("共享", false);
  ExpectOnIs("麦克风", true);
  if (!Showing(OnTheBar("数据协作"), 1).isNull()) ExpectOnIs("数据协作", false);
  MuteByThePointer();
  ASSERT_FALSE(HasFatalFailure());
  ExpectOnIs("麦克风", false);
  // The participant panel and the invitation's picker of contacts: their close buttons are named.
  const Json::Value members = ParticipantsOnTheBar();
  ASSERT_FALSE(members.isNull());
  ASSERT_TRUE(ClickOn(members));
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "与会方列表"}, {"role", "push button"}})));
  ASSERT_FALSE(Showing(RoadMatchOf({{"contains", "与会方"}, {"role", "label"}, {"index", 1}}), 20).isNull());
  ExpectRolesAndNames("the participant panel");
  LeaveAndQuit(false);
}

// ---------------------------------------------------------------- the quit while sharing

class OrbQuitWhileSharingRoad : public OrbHandsRoad {};

// While the screen is shared the main window and its menu are hidden; the
// sharing toolbar carries the application's quit: Ctrl+Q on it asks "确定要
// 离开会议吗？" (Escape keeps the meeting and the share), its context menu
// (a right click) offers "退出", which asks again; "确定" clicked leaves the
// meeting and ends orb.
TEST_F(OrbQuitWhileSharingRoad, TheSharingToolbarQuitsAfterAsking) {
  ASSERT_TRUE(session_.StartWindowManager());
  JoinTheMeeting();
  ASSERT_FALSE(HasFatalFailure());
  ShareByThePointer();
  ASSERT_FALSE(HasFatalFailure());
  constexpr char kAsk[] = "确定要离开会议吗？";
  // Ctrl+Q on the toolbar (clicked first: it takes the keyboard as the desktop's panels do).
  Json::Value stop = StopSharing();
  ASSERT_FALSE(stop.isNull());
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"contains", "当前发言"},
                                  {"role", "label"},
                                  {"in_window_of", RoadMatchOf({{"name", "停止共享"}})}})));
  ASSERT_TRUE(Key("ctrl+q"));
  ASSERT_FALSE(driver_.Wait({{"name", kAsk}, {"role", "label"}}).isNull()) << "Ctrl+Q while sharing asks nothing";
  ASSERT_TRUE(Key("Escape"));
  EXPECT_TRUE(driver_.Gone({{"name", kAsk}, {"role", "label"}})) << "Escape left the question up";
  EXPECT_FALSE(StopSharing().isNull()) << "Escape ended the share";

  // The context menu's "退出", then "确定": the room sees the terminal leave, orb ends.
  stop = StopSharing();
  ASSERT_FALSE(stop.isNull());
  ASSERT_TRUE(ClickOn(stop, 3));
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "退出"}, {"role", "menu item"}})));
  ASSERT_FALSE(driver_.Wait({{"name", kAsk}, {"role", "label"}}).isNull()) << "退出 while sharing asks nothing";
  ASSERT_TRUE(ClickAt(RoadMatchOf({{"name", "确定"},
                                  {"role", "push button"},
                                  {"near", RoadMatchOf({{"name", kAsk}, {"role", "label"}})}})));
  ExpectTheRoomSawTheTerminalLeave();
  ExpectOrbEnded();
  ExpectAQuietTerminalAndLeanLogs();
}

}  // namespace orbhandsroad
}  // namespace orbmeetingroad
}  // namespace orbbb
