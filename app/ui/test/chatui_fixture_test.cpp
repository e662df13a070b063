/*
 * Checks that the chat fixture starts with its account logged in and idle, then the unread badge
 * and presence helpers as plain functions, without the fixture.
 */
#include <string>

#include "chat/chatui.h"
#include "chatui_fixture.h"
#include "orb/orbmodel.h"

namespace {

class ChatUiFixtureTest : public orbuitest::ChatGuiTest {};

TEST_F(ChatUiFixtureTest, TheAccountIsLoggedIn) {
  EXPECT_EQ(std::string(orb::OrbModel::getLoginUserJid()), kLoginJid);
  EXPECT_EQ(drain(), 0u);
}

TEST(ChatUiShared, UnreadBadgeAndPresence) {
  struct Case {
    uint64_t count;
    const char* text;
    const char* image;
  };
  // 99 and 100 straddle the cap: 99 keeps its digits, 100 turns to "99+" and changes the image
  // too. Zero gives empty text but still an image name.
  for (const Case& c : {Case{0, "", "消息提示"}, Case{1, "1", "消息提示"}, Case{99, "99", "消息提示"},
                        Case{100, "99+", "消息提示99+"}, Case{12345, "99+", "消息提示99+"}}) {
    EXPECT_EQ(orbui::unreadBadgeText(c.count), QString::fromUtf8(c.text)) << c.count;
    EXPECT_EQ(orbui::unreadBadgeImageName(c.count), QString::fromUtf8(c.image)) << c.count;
  }
  for (int32_t state : {2, 5}) EXPECT_EQ(orbui::presenceText(state), QStringLiteral("在线"));
  for (int32_t state : {3, 4}) EXPECT_EQ(orbui::presenceText(state), QStringLiteral("会议中"));
  // States on both sides of 2 to 5 read as offline.
  for (int32_t state : {0, 1, 6, 9}) EXPECT_EQ(orbui::presenceText(state), QStringLiteral("离线"));
  EXPECT_FALSE(orbui::presenceDrawsGrey(5));
  EXPECT_TRUE(orbui::presenceDrawsGrey(6));
}

}  // namespace
