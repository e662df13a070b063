// The login by keyboard only, on a desktop with a window manager (openbox,
// click to focus), on the demo's plain room as ./run.sh starts it: the
// login window opens with the focus in the account field (filled with the
// demo account); its context menu, opened with the Menu key, is in the
// accessibility tree and in Chinese; Tab walks every control of the form in
// order and Shift+Tab back; the space bar on "登录" logs in.
#include <gtest/gtest.h>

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

}  // namespace orbkeyboardroad
}  // namespace orbmeetingroad
}  // namespace orbbb
