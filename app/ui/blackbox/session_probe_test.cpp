// The black box's session proved on a window of its own (orbbb_probe): the
// driver finds controls by their visible texts, types through XTest, clicks
// through AT-SPI, reads the answer; the root-window shots see the probe's
// quadrants with a moving bar; the keyring answers on the private bus.
#include <gtest/gtest.h>

#include "screen_fixture.h"
#include "session_fixture.h"

namespace orbbb {
namespace {

class SessionProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.Start());
    ASSERT_TRUE(probe_.StartWhen({ORBBB_PROBE_BIN}, [] { return true; }));
    ASSERT_TRUE(driver_.Start());
    ASSERT_FALSE(driver_.Wait({{"name", "探针窗口"}, {"window", "true"}}).isNull());
  }

  Session session_;
  zurtest::PeerProcess probe_;
  Driver driver_{"orbbb_probe"};
};

TEST_F(SessionProbe, TheDriverTypesClicksAndReadsByVisibleText) {
  // Capitals, digits and punctuation come through XTest as typed.
  ASSERT_TRUE(driver_.Type({{"name", "账号"}, {"role", "text"}}, "Pw-aps-4711_X"));
  ASSERT_FALSE(driver_.Wait({{"name", "Pw-aps-4711_X"}, {"role", "text"}}, 5).isNull());
  ASSERT_TRUE(driver_.Type({{"name", "账号"}, {"role", "text"}}, "alice"));
  ASSERT_FALSE(driver_.Wait({{"name", "alice"}, {"role", "text"}}).isNull()) << "the typed text is the field's";
  ASSERT_TRUE(driver_.Type({{"name", "密码"}, {"role", "password text"}}, "Pw-aps-4711"));
  ASSERT_TRUE(driver_.Click({{"name", "保存密码"}, {"role", "check box"}}));
  const Json::Value box = driver_.Wait({{"name", "保存密码"}, {"role", "check box"}});
  bool checked = false;
  for (const Json::Value& state : box["states"]) checked = checked || state.asString() == "checked";
  EXPECT_TRUE(checked) << box;
  ASSERT_TRUE(driver_.Click({{"name", "登录"}, {"role", "push button"}}));
  EXPECT_FALSE(driver_.Wait({{"name", "已登录：alice/Pw-aps-4711（保存密码）"}, {"role", "label"}}).isNull());
  // XTest where a control has no action: a click in the middle of the button.
  ASSERT_TRUE(driver_.Type({{"name", "账号"}, {"role", "text"}}, "bob"));
  ASSERT_TRUE(driver_.Click({{"name", "登录"}, {"role", "push button"}}, "xtest"));
  EXPECT_FALSE(driver_.Wait({{"contains", "已登录：bob"}, {"role", "label"}}).isNull());
  EXPECT_TRUE(driver_.Gone({{"name", "未登录"}}, 5));

  // One text in several places: the one near an anchor, the one in a window.
  ASSERT_TRUE(driver_.Click({{"name", "确定"}, {"role", "push button"}, {"near_name", "乙"}, {"near_role", "label"}}));
  EXPECT_FALSE(driver_.Wait({{"name", "乙确定"}, {"role", "label"}}).isNull());
  ASSERT_TRUE(driver_.Click({{"name", "确定"}, {"role", "push button"}, {"near_name", "甲"}, {"near_role", "label"}}));
  EXPECT_FALSE(driver_.Wait({{"name", "甲确定"}, {"role", "label"}}).isNull());
  ASSERT_TRUE(driver_.Click({{"name", "确定"}, {"role", "push button"}, {"in_window_of_name", "第二窗口"}}));
  EXPECT_FALSE(driver_.Wait({{"name", "第二窗口确定"}, {"role", "label"}}).isNull());

  // What shows for 30 ms only is seen by a watch set before.
  ASSERT_TRUE(driver_.Watch("flash", {{"contains", "一闪"}, {"role", "label"}}));
  ASSERT_TRUE(driver_.Click({{"name", "闪现"}, {"role", "push button"}}));
  const Json::Value seen = driver_.Seen("flash", 10);
  EXPECT_EQ(seen["name"].asString(), "一闪而过") << seen;
  EXPECT_TRUE(driver_.Gone({{"name", "一闪而过"}}, 5));
  // And in a window made and closed again within 200 ms.
  ASSERT_TRUE(driver_.Watch("popup", {{"contains", "正在呼叫"}}));
  ASSERT_TRUE(driver_.Click({{"name", "弹窗"}, {"role", "push button"}}));
  EXPECT_EQ(driver_.Seen("popup", 10)["name"].asString(), "正在呼叫“1239990001”");
  EXPECT_TRUE(driver_.Gone({{"name", "短暂窗口"}, {"window", "true"}}, 5));

  // The applications on the bus, by name: the probe once.
  Json::Value apps;
  apps["cmd"] = "apps";
  const Json::Value listed = driver_.Call(apps);
  int probes = 0;
  for (const Json::Value& name : listed["apps"]) probes += name.asString() == "orbbb_probe" ? 1 : 0;
  EXPECT_EQ(probes, 1) << listed;
}

// The driver off the application's events (as a benchmark's timed part
// has it, with no listener for the application to serve) still clicks and
// waits; listening again, its watches see what shows briefly once more.
TEST_F(SessionProbe, TheDriverStopsListeningAndListensAgain) {
  ASSERT_TRUE(driver_.Listen(false));
  ASSERT_TRUE(driver_.Click({{"name", "确定"}, {"role", "push button"}, {"near_name", "乙"}, {"near_role", "label"}}));
  EXPECT_FALSE(driver_.Wait({{"name", "乙确定"}, {"role", "label"}}).isNull());
  ASSERT_TRUE(driver_.Listen(true));
  ASSERT_TRUE(driver_.Watch("flash", {{"contains", "一闪"}, {"role", "label"}}));
  ASSERT_TRUE(driver_.Click({{"name", "闪现"}, {"role", "push button"}}));
  EXPECT_EQ(driver_.Seen("flash", 10)["name"].asString(), "一闪而过");
  // Anything but true or false is refused.
  Json::Value listen;
  listen["cmd"] = "listen";
  listen["on"] = "no";
  const Json::Value refused = driver_.Call(listen);
  EXPECT_FALSE(refused["ok"].asBool()) << refused;
  EXPECT_EQ(refused["error"].asString(), "on: true or false");
}

TEST_F(SessionProbe, TwoRootShotsSeeTheQuadrantsAndTheMovedBar) {
  const Json::Value picture = driver_.Wait({{"name", "terminal 3"}, {"largest", "true"}});
  ASSERT_FALSE(picture.isNull());
  const Json::Value& e = picture["extents"];
  ASSERT_EQ(e.size(), 4u) << picture;
  EXPECT_EQ(e[2].asInt(), 480) << "the larger of the two pictures of that name";
  const Shot first = Picture(GrabRoot(session_.DisplayName(), e[0].asInt(), e[1].asInt(), e[2].asInt(), e[3].asInt()));
  ASSERT_EQ(QuadrantsMismatch(first), "");
  const int firstBar = BarColumn(first);
  ASSERT_GE(firstBar, 0);
  // The next shots as the screen changes, until the bar has moved.
  const Shot second = Picture(GrabUntil(
      session_.DisplayName(), e[0].asInt(), e[1].asInt(), e[2].asInt(), e[3].asInt(),
      [&](const Shot& s) {
        const Shot p = Picture(s);
        return QuadrantsMismatch(p).empty() && BarColumn(p) >= 0 && BarColumn(p) != firstBar;
      },
      10s));
  EXPECT_EQ(QuadrantsMismatch(second), "");
  EXPECT_NE(BarColumn(second), firstBar);
}

TEST_F(SessionProbe, TheKeyringAnswersOnThePrivateBus) {
  EXPECT_TRUE(session_.KeyringUp());
  std::string output;
  ASSERT_EQ(RunToEnd({"/bin/sh", "-c",
                 "printf %s probe-secret | timeout 20 secret-tool store --label=orbbb server 127.0.0.1 user probe"},
                &output),
            0)
      << output;
  EXPECT_EQ(RunToEnd({"timeout", "20", "secret-tool", "lookup", "server", "127.0.0.1", "user", "probe"}, &output), 0);
  EXPECT_EQ(output, "probe-secret");
}

}  // namespace
}  // namespace orbbb
