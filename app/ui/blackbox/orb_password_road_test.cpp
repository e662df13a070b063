// The password road in the black box: the real orb (build/bin/orb --demo)
// on the demo platform (tools/demo/orb_demo.py), driven from outside only.
// A login with the password saved, "修改密码" from the personal information
// panel, "密码修改成功", logout, and the saved user's new password (read
// from the Secret Service by the login page) logs in again; the platform
// took the change, the keyring holds the new password and no file under
// HOME holds the old or the new one.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "screen_fixture.h"
#include "session_fixture.h"

namespace orbbb {
namespace orbpasswordroad {

constexpr char kPasswordRoadLoginTitle[] = "QuorvanOrb通用版";
// What a login may take on a loaded machine.
constexpr double kPasswordRoadStep = 60;
// The new password: letters, digits, "_" and ".", within the page's 16.
constexpr char kPasswordRoadNew[] = "Pw_new.2027";
// The pictures' ink at rest (the buttons' named pictures), 0..255.
constexpr int kPasswordRoadInk[3] = {84, 84, 92};

class OrbPasswordRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.Start());
    ASSERT_TRUE(StartDemoPlatform(demo_, session_, {}, &profilePath_, &profile_));
    password_ = profile_["account"]["password"].asString();
    ASSERT_FALSE(password_.empty());
    ASSERT_NE(password_, kPasswordRoadNew);
    ASSERT_TRUE(driver_.Start());
  }

  void TearDown() override {
    if (HasFailure()) {
      std::cerr << "---- the platform ----\n" << PlatformState().toStyledString().substr(0, 6000) << "\n";
      const std::string folder = profile_["services"]["folder"].asString();
      for (const char* log : {"aps.log", "web.log"}) {
        const std::string text = ReadFile(folder + "/" + log);
        std::cerr << "---- " << log << " ----\n" << (text.size() > 12000 ? text.substr(text.size() - 12000) : text);
      }
    }
  }

  // The meeting platform's state (its password changes among it).
  Json::Value PlatformState() {
    std::string out;
    (void)RunToEnd({"timeout", "10", "curl", "-s", "--cacert", profile_["ca_file"].asString(),
                    "https://127.0.0.1:" + profile_["services"]["web_port"].asString() + "/__fake/platform/state"},
                   &out);
    return ParseJson(out);
  }

  std::optional<std::string> Keyring() {
    std::string output;
    const std::string user = profile_["account"]["user"].asString();
    const std::string server = profile_["aps"]["address"].asString();
    if (RunToEnd({"timeout", "20", "secret-tool", "lookup", "server", server, "user", user}, &output) != 0) {
      return std::nullopt;
    }
    return output;
  }

  // The login window holding the demo account, "保存密码" ticked when asked,
  // the login, up to the main window.
  void LogIn(bool tickSavePassword) {
    ASSERT_FALSE(driver_.Wait({{"name", kPasswordRoadLoginTitle}, {"window", "true"}}, kPasswordRoadStep).isNull());
    const std::string user = profile_["account"]["user"].asString();
    ASSERT_FALSE(driver_.Wait({{"name", user}, {"role", "text"}}).isNull()) << "the login page holds the account";
    if (tickSavePassword) {
      ASSERT_TRUE(driver_.Click({{"name", "保存密码"}, {"role", "check box"}}));
    }
    const Json::Value box = driver_.Wait({{"name", "保存密码"}, {"role", "check box"}});
    bool checked = false;
    for (const Json::Value& state : box["states"]) checked = checked || state.asString() == "checked";
    ASSERT_TRUE(checked) << box;
    ASSERT_TRUE(driver_.Click({{"name", "登录"}, {"role", "push button"}}));
    ASSERT_FALSE(driver_.Wait({{"name", "加入会议"}, {"role", "push button"}}, kPasswordRoadStep).isNull())
        << "the main window after the login";
  }

  Session session_;
  zurtest::PeerProcess demo_;
  Driver driver_;
  zurtest::PeerProcess orb_;
  std::string profilePath_;
  Json::Value profile_;
  std::string password_;
};

TEST_F(OrbPasswordRoad, ChangeLogOutAndTheSavedNewPasswordLogsIn) {
  ASSERT_TRUE(orb_.StartWhen({ORBBB_ORB_BIN, "--demo", profilePath_}, [] { return true; }));
  LogIn(true);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(Keyring(), std::optional<std::string>(password_));

  // "修改密码" from the personal information panel, in its edit mode.
  ASSERT_TRUE(driver_.Click({{"name", "个人信息"}, {"role", "push button"}}));
  ASSERT_TRUE(driver_.Click({{"name", "编辑"}, {"role", "push button"}}));
  ASSERT_TRUE(driver_.Click({{"name", "修改密码"}, {"role", "push button"}}));
  ASSERT_FALSE(driver_.Wait({{"name", "请输入原密码"}, {"role", "password text"}}).isNull()) << "the page";
  // The show-password button draws its picture (the eye in the pictures'
  // dark ink) on the screen, not a glyph.
  const Json::Value eye = driver_.Wait({{"name", "显示密码"}, {"role", "push button"}});
  ASSERT_FALSE(eye.isNull()) << "no show-password button";
  const Json::Value& extents = eye["extents"];
  ASSERT_EQ(extents.size(), 4u) << eye;
  const auto inked = [](const Shot& shot) {
    for (const uint32_t pixel : shot.pixels) {
      const int r = static_cast<int>((pixel >> 16) & 0xff);
      const int g = static_cast<int>((pixel >> 8) & 0xff);
      const int b = static_cast<int>(pixel & 0xff);
      if (std::abs(r - kPasswordRoadInk[0]) <= 20 && std::abs(g - kPasswordRoadInk[1]) <= 20 &&
          std::abs(b - kPasswordRoadInk[2]) <= 20) {
        return true;
      }
    }
    return false;
  };
  const Shot eyeShot = GrabUntil(session_.DisplayName(), extents[0].asInt(), extents[1].asInt(), extents[2].asInt(),
                                 extents[3].asInt(), inked, 10s);
  EXPECT_TRUE(inked(eyeShot)) << "the eye picture is not on the screen: " << eye;
  // The secure fields give the accessibility layer no text.
  ASSERT_TRUE(driver_.Type({{"name", "请输入原密码"}, {"role", "password text"}}, password_));
  const Json::Value old = driver_.Wait({{"name", "请输入原密码"}, {"role", "password text"}});
  EXPECT_EQ(old["text"].asString().find(password_), std::string::npos) << old;
  ASSERT_TRUE(driver_.Type({{"name", "请输入新密码"}, {"role", "password text"}}, kPasswordRoadNew));
  ASSERT_TRUE(driver_.Type({{"name", "请再次输入新密码"}, {"role", "password text"}}, kPasswordRoadNew));
  ASSERT_TRUE(driver_.Watch("changed", {{"contains", "密码修改成功"}}));
  ASSERT_TRUE(driver_.Click({{"name", "确定"}, {"role", "push button"}}));
  const Json::Value changed = driver_.Seen("changed", kPasswordRoadStep);
  EXPECT_FALSE(changed.isNull()) << "密码修改成功";
  EXPECT_TRUE(driver_.Gone({{"name", "请输入原密码"}, {"role", "password text"}})) << "the page closed";

  // The platform took it, the keyring holds the new one.
  const Json::Value changes = PlatformState()["password_changes"];
  ASSERT_EQ(changes.size(), 1u) << changes;
  EXPECT_TRUE(changes[0]["ok"].asBool()) << changes;
  EXPECT_EQ(Keyring(), std::optional<std::string>(kPasswordRoadNew));

  // Logout; the login page takes the saved user's password from the keyring.
  ASSERT_TRUE(driver_.Click({{"name", "注销登录"}, {"role", "push button"}}));
  LogIn(false);
  ASSERT_FALSE(HasFatalFailure()) << "the saved new password logs in";

  // No file under HOME holds either password.
  const int pid = orb_.pid();
  ASSERT_TRUE(driver_.Click({{"name", "退出"}, {"role", "menu item"}, {"showing", "false"}}));
  const std::optional<int> status = orb_.WaitExit(10s);
  ASSERT_TRUE(status.has_value()) << "orb still runs 10 s after 退出";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
  EXPECT_EQ(GroupMembers(pid), std::vector<int>{});
  EXPECT_EQ(FilesHolding(session_.Home(), password_), std::vector<std::string>{}) << "the old password";
  EXPECT_EQ(FilesHolding(session_.Home(), kPasswordRoadNew), std::vector<std::string>{}) << "the new password";
}

}  // namespace orbpasswordroad
}  // namespace orbbb
