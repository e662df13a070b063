// The windows and popups of a day's use on a small screen (1024x768) and a
// wide one (1600x1000), under openbox: the login, the main window, the
// personal popover, the join dialog, the meeting window, its participant
// column, its statistics and its layout chooser, each opened by a click of
// the mouse at its button's place (XTest). Each frame, window manager's
// decoration included, stands whole on the screen; every object shown
// stands on it too, and no text is cut short with an ellipsis.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "orb_meeting_road_fixture.h"

namespace orbbb {
namespace orbmeetingroad {
namespace orbscreensizesroad {

struct ScreenSize {
  int width = 0;
  int height = 0;
  // The road opens the participant list beside the video (the meeting window keeps within the screen).
  bool holdsTheParticipantList = false;
};

std::ostream& operator<<(std::ostream& out, const ScreenSize& s) { return out << s.width << "x" << s.height; }

class OrbScreenSizesRoad : public OrbMeetingRoad {
 protected:
  explicit OrbScreenSizesRoad(ScreenSize screen) : screen_(screen) {
    demoArgs_.clear();
    session_.SetScreenSize(screen.width, screen.height);
  }

  // The road (below).
  void WalkEveryWindowAndPopup();

  // A click of the mouse in the middle of the match.
  bool ClickAt(const Driver::Match& match) { return driver_.Click(match, "xtest"); }

  // The frames of orb's shown windows (their decoration included) that do not stand whole on the
  // screen, one line each.
  std::string FramesOffTheScreen() {
    std::string off;
    for (const std::string& id : OrbsShownWindows()) {
      std::map<std::string, int> g = WindowGeometry(id);
      if (g.empty()) continue;
      // The window manager's frame: left, right, top, bottom.
      int extents[4] = {0, 0, 0, 0};
      std::string prop;
      if (RunToEnd({"timeout", "10", "xprop", "-id", id, "_NET_FRAME_EXTENTS"}, &prop) == 0) {
        const size_t eq = prop.find('=');
        if (eq != std::string::npos) {
          std::istringstream numbers(prop.substr(eq + 1));
          std::string number;
          for (int& e : extents) {
            if (!std::getline(numbers, number, ',')) break;
            e = std::atoi(number.c_str());
          }
        }
      }
      // The window's place on the screen: xdotool's counts the frame's left and top twice, xwininfo's not.
      std::string info;
      if (RunToEnd({"timeout", "10", "xwininfo", "-id", id}, &info) == 0) {
        for (const auto& [key, label] : {std::pair{"X", "Absolute upper-left X:"}, {"Y", "Absolute upper-left Y:"}}) {
          const size_t at = info.find(label);
          if (at != std::string::npos) g[key] = std::atoi(info.c_str() + at + std::string(label).size());
        }
      }
      const int left = g["X"] - extents[0];
      const int top = g["Y"] - extents[2];
      const int right = g["X"] + g["WIDTH"] + extents[1];
      const int bottom = g["Y"] + g["HEIGHT"] + extents[3];
      if (left < 0 || top < 0 || right > session_.ScreenWidth() || bottom > session_.ScreenHeight()) {
        off += "window " + id + " framed at " + std::to_string(left) + "," + std::to_string(top) + " to " +
               std::to_string(right) + "," + std::to_string(bottom) + "\n";
      }
    }
    return off;
  }

  // The shown objects that reach past the screen's edge, and the texts cut short ("…"), one line each.
  std::string ObjectsOffTheScreenOrCut() {
    Json::Value texts;
    texts["cmd"] = "texts";
    const Json::Value answer = driver_.Call(texts);
    std::string bad;
    for (const Json::Value& o : answer["objects"]) {
      const std::string name = o["name"].asString();
      const std::string text = o["text"].asString();
      const std::string what = o["role"].asString() + " \"" + name + "\"";
      if (name.find("…") != std::string::npos || text.find("…") != std::string::npos) {
        bad += what + " is cut short: \"" + text + "\"\n";
      }
      const Json::Value& e = o["extents"];
      if (e.size() != 4u || e[2].asInt() <= 0 || e[3].asInt() <= 0) continue;
      const int x = e[0].asInt();
      const int y = e[1].asInt();
      if (x < 0 || y < 0 || x + e[2].asInt() > session_.ScreenWidth() || y + e[3].asInt() > session_.ScreenHeight()) {
        bad += what + " at " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(e[2].asInt()) +
               "x" + std::to_string(e[3].asInt()) + "\n";
      }
    }
    return bad;
  }

  // The width of the room's picture (terminal 3's) on the screen, once it satisfies `want` (bounded); the
  // last width seen, 0 while it does not show.
  int RoomPictureWidthOnce(const std::function<bool(int)>& want) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      const Json::Value picture = Showing(RoadMatchOf({{"name", "terminal 3"}, {"role", "image"}}), 2);
      const int width = picture.isNull() ? 0 : picture["extents"][2].asInt();
      if (want(width) || std::chrono::steady_clock::now() >= until) return width;
    }
  }

  // Each window and object of what shows now on the screen, `step` naming it in a failure.
  void ExpectOnTheScreen(const std::string& step) {
    EXPECT_EQ(FramesOffTheScreen(), "") << step << " on " << screen_;
    EXPECT_EQ(ObjectsOffTheScreenOrCut(), "") << step << " on " << screen_;
  }

  const ScreenSize screen_;
};

void OrbScreenSizesRoad::WalkEveryWindowAndPopup() {
  ASSERT_TRUE(session_.StartWindowManager());
  ASSERT_TRUE(StartOrb());
  ASSERT_FALSE(driver_.Wait({{"name", "登录"}, {"role", "push button"}}, kMeetingRoadStep).isNull());
  // The demo account filled in.
  ASSERT_FALSE(driver_.Wait({{"name", profile_["account"]["user"].asString()}, {"role", "text"}}).isNull());
  ExpectOnTheScreen("the login window");
  ASSERT_TRUE(ClickAt({{"name", "登录"}, {"role", "push button"}}));
  ASSERT_FALSE(driver_.Wait({{"name", "加入会议"}, {"role", "push button"}}, kMeetingRoadStep).isNull())
      << "the main window after the login:\n" << Texts();
  ExpectOnTheScreen("the main window");

  // The personal popover, opened and closed by its button.
  ASSERT_TRUE(ClickAt({{"name", "个人信息"}, {"role", "push button"}}));
  ASSERT_FALSE(driver_.Wait({{"name", "头像"}}, kMeetingRoadStep).isNull()) << "no popover:\n" << Texts();
  ExpectOnTheScreen("the personal popover");
  ASSERT_TRUE(ClickAt({{"name", "个人信息"}, {"role", "push button"}}));
  ASSERT_TRUE(driver_.Gone({{"name", "头像"}}, kMeetingRoadStep)) << Texts();

  // The join dialog, then the meeting by its number.
  ASSERT_TRUE(ClickAt({{"name", "加入会议"}, {"role", "push button"}}));
  ASSERT_FALSE(driver_.Wait({{"name", "会议号入会"}, {"role", "push button"}}, kMeetingRoadStep).isNull())
      << Texts();
  ExpectOnTheScreen("the join dialog");
  ASSERT_TRUE(ClickAt({{"name", "会议号入会"}, {"role", "push button"}}));
  const std::string meeting = profile_["meeting"].asString();
  ASSERT_TRUE(driver_.Type({{"name", "会议号"}, {"role", "text"}}, meeting));
  ASSERT_FALSE(driver_.Wait({{"name", meeting}, {"role", "text"}}).isNull());
  ASSERT_TRUE(ClickAt({{"name", "加入会议"}, {"role", "push button"}, {"near_name", "会议号"}, {"near_role", "text"}}));
  ASSERT_FALSE(ParticipantButton(false).isNull()) << "the meeting window:\n" << Texts();
  ExpectOnTheScreen("the meeting window");

  BarLaidOutForTheDemoRoom();
  ASSERT_FALSE(HasFatalFailure());

  // The participant column: the window widens within the screen.
  ASSERT_TRUE(ClickAt(ParticipantButtonMatch(false)));
  ASSERT_FALSE(driver_.Wait({{"name", "申请管理权"}, {"role", "push button"}}, kMeetingRoadStep).isNull())
      << "no participant column:\n" << Texts();
  ExpectOnTheScreen("the participant column");

  // The statistics over the meeting window.
  ASSERT_TRUE(ClickAt({{"name", "通话统计"}, {"role", "push button"}}));
  ASSERT_FALSE(driver_.Wait({{"name", "通话统计"}, {"role", "label"}}, kMeetingRoadStep).isNull()) << Texts();
  ExpectOnTheScreen("the statistics");
  // Its close button clicked at its place.
  ASSERT_TRUE(ClickAt({{"name", "关闭"}, {"role", "push button"}, {"near_name", "通话统计"}, {"near_role", "label"}}))
      << Texts();
  ASSERT_TRUE(driver_.Gone({{"name", "通话统计"}, {"role", "label"}}, kMeetingRoadStep))
      << "a click on the statistics' 关闭 left them open:\n"
      << Texts();

  // The participant list beside the video, from the participant button's menu.
  if (screen_.holdsTheParticipantList) {
    ASSERT_TRUE(ClickAt(ParticipantButtonMatch(false)));
    ASSERT_TRUE(ClickAt({{"name", "与会方列表"}, {"role", "push button"}})) << Texts();
    ASSERT_FALSE(
        Showing(RoadMatchOf({{"contains", "与会方"}, {"role", "label"}, {"index", 1}}), kMeetingRoadStep).isNull())
        << "no participant list:\n"
        << Texts();
    ExpectOnTheScreen("the participant list");
  }

  // The layout chooser under its button (over the participant list), with nothing over its first item.
  ASSERT_TRUE(ClickAt({{"name", "画面切换"}, {"role", "push button"}}));
  const Json::Value gallery = driver_.Wait({{"name", "画廊视图"}, {"role", "push button"}}, kMeetingRoadStep);
  ASSERT_FALSE(gallery.isNull()) << Texts();
  ExpectOnTheScreen("the layout chooser");
  EXPECT_TRUE(driver_.Gone({{"name", "画面风格"}}, 5)) << "the layout button's tip stands over its chooser";
  // Its entries stand whole in the meeting window (the window's own part of the screen).
  const Json::Value bar = ParticipantButton(false);
  ASSERT_FALSE(bar.isNull());
  // The meeting window: the smallest shown frame that holds the participant button.
  Json::Value meetingWindow;
  const Json::Value& b = bar["extents"];
  for (const Json::Value& frame : driver_.Frames()) {
    const Json::Value& f = frame["extents"];
    if (!frame["showing"].asBool() || f.size() != 4u) continue;
    const bool holds = b[0].asInt() >= f[0].asInt() && b[0].asInt() + b[2].asInt() <= f[0].asInt() + f[2].asInt() &&
                       b[1].asInt() >= f[1].asInt() && b[1].asInt() + b[3].asInt() <= f[1].asInt() + f[3].asInt();
    if (holds && (meetingWindow.isNull() || f[2].asInt() * f[3].asInt() < meetingWindow["extents"][2].asInt() *
                                                                            meetingWindow["extents"][3].asInt())) {
      meetingWindow = frame;
    }
  }
  ASSERT_FALSE(meetingWindow.isNull()) << "no frame holds " << bar;
  const Json::Value& w = meetingWindow["extents"];
  for (const char* entry : {"画廊视图", "演讲者视图"}) {
    const Json::Value shown = driver_.Wait({{"name", entry}, {"role", "push button"}});
    ASSERT_FALSE(shown.isNull()) << entry;
    const Json::Value& e = shown["extents"];
    EXPECT_TRUE(e[0].asInt() >= w[0].asInt() && e[0].asInt() + e[2].asInt() <= w[0].asInt() + w[2].asInt() &&
                e[1].asInt() >= w[1].asInt() && e[1].asInt() + e[3].asInt() <= w[1].asInt() + w[3].asInt())
        << entry << " " << shown << " cut off by the meeting window " << meetingWindow;
  }
  // A second click on its button closes it.
  ASSERT_TRUE(ClickAt({{"name", "画面切换"}, {"role", "push button"}}));
  EXPECT_TRUE(driver_.Gone({{"name", "画廊视图"}, {"role", "push button"}}, kMeetingRoadStep))
      << "a second click on 画面切换 left the chooser open";
  // Two quick clicks on it (a double click) open and close it, and leave the window as it is (no full
  // screen, which would put the title bar away and the button with it).
  const int speakerWidth = RoomPictureWidthOnce([](int w) { return w > 0; });
  ASSERT_GT(speakerWidth, 0) << "no room's picture:\n" << Texts();
  const Json::Value layoutButton = driver_.Wait({{"name", "画面切换"}, {"role", "push button"}});
  ASSERT_FALSE(layoutButton.isNull());
  const Json::Value& lb = layoutButton["extents"];
  ASSERT_EQ(RunToEnd({"xdotool", "mousemove", std::to_string(lb[0].asInt() + lb[2].asInt() / 2),
                      std::to_string(lb[1].asInt() + lb[3].asInt() / 2), "click", "--repeat", "2", "--delay", "60",
                      "1"}),
            0);
  // An entry picked at its place takes effect and closes it: the room's picture goes from most of the
  // window to one tile of the gallery, and back.
  ASSERT_TRUE(ClickAt({{"name", "画面切换"}, {"role", "push button"}})) << "after a double click on it:\n" << Texts();
  ASSERT_TRUE(ClickAt({{"name", "画廊视图"}, {"role", "push button"}}));
  EXPECT_LT(RoomPictureWidthOnce([&](int w) { return w > 0 && w < speakerWidth * 3 / 4; }), speakerWidth * 3 / 4)
      << "画廊视图 clicked: the layout stayed (" << speakerWidth << " wide before)";
  ASSERT_TRUE(driver_.Gone({{"name", "画廊视图"}, {"role", "push button"}}, kMeetingRoadStep)) << Texts();
  ASSERT_TRUE(ClickAt({{"name", "画面切换"}, {"role", "push button"}}));
  ASSERT_TRUE(ClickAt({{"name", "演讲者视图"}, {"role", "push button"}}));
  EXPECT_GT(RoomPictureWidthOnce([&](int w) { return w > speakerWidth * 3 / 4; }), speakerWidth * 3 / 4)
      << "演讲者视图 clicked: the layout stayed";
  ASSERT_TRUE(driver_.Gone({{"name", "画廊视图"}, {"role", "push button"}}, kMeetingRoadStep)) << Texts();
  // The clicks on the button left the window as it was: no window covers the whole screen.
  for (const Json::Value& frame : driver_.Frames()) {
    const Json::Value& f = frame["extents"];
    if (!frame["showing"].asBool() || f.size() != 4u) continue;
    EXPECT_FALSE(f[2].asInt() >= session_.ScreenWidth() && f[3].asInt() >= session_.ScreenHeight())
        << "the double click on 画面切换 put the window " << frame << " in full screen";
  }

  LeaveAndQuit(false);
}

// One suite a screen: each road a test process of its own, within its time.
class OrbSmallScreenRoad : public OrbScreenSizesRoad {
 protected:
  OrbSmallScreenRoad() : OrbScreenSizesRoad({1024, 768, true}) {}
};

class OrbWideScreenRoad : public OrbScreenSizesRoad {
 protected:
  OrbWideScreenRoad() : OrbScreenSizesRoad({1600, 1000, true}) {}
};

TEST_F(OrbSmallScreenRoad, EveryWindowAndPopupStandsOnTheScreenWithItsTextsWhole) { WalkEveryWindowAndPopup(); }

TEST_F(OrbWideScreenRoad, EveryWindowAndPopupStandsOnTheScreenWithItsTextsWhole) { WalkEveryWindowAndPopup(); }

}  // namespace orbscreensizesroad
}  // namespace orbmeetingroad
}  // namespace orbbb
