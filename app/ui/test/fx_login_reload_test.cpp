// After a logout the login page's password field holds the saved user's
// entry as the Secret Service has it now, not the password of the last
// login: a password changed during the session (by the real password model,
// its answer fed as event 6093) is what the field holds and what the next
// login sends; with "SavePassword" NO the field is empty.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "keyring_fixture.h"
#include "login/loginviewcontroller.h"
#include "login_fixture.h"
#include "mtapi/mtapi_structs.h"
#include "mtmsg/msgnames.h"
#include "orb/logindata.h"
#include "orb/loginmodel.h"
#include "orb/orbmodel.h"
#include "orb/passwordstore.h"
#include "orb/secretbuffer.h"
#include "orb/settings/modifypasswordmodel.h"
#include "zurtest/scoped_env.h"

namespace fx_login_reload_test {

constexpr char kFxReloadUser[] = "alice";
constexpr char kFxReloadE164[] = "0512110000007";
constexpr char kFxReloadOld[] = "Old_pass1";
constexpr char kFxReloadNew[] = "New_pass2";

// The login page on a private session bus with a keyring.
class FxLoginReloadTest : public orbuitest::LoginTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orbuitest::LoginTest::SetUp());
    bus_ = std::make_unique<orbtest::PrivateSessionBus>(true);
    ASSERT_TRUE(bus_->error().empty()) << bus_->error();
    busEnv_ = std::make_unique<zurtest::ScopedEnv>();
    busEnv_->Set("DBUS_SESSION_BUS_ADDRESS", bus_->address());
    MakePage();
  }
  void TearDown() override {
    if (change_) {
      EXPECT_TRUE(change_->waitIdle());
      change_.reset();
    }
    orbuitest::LoginTest::TearDown();
    busEnv_.reset();
    bus_.reset();
  }

  // Logs in with the old password, "保存密码" as `save` asks.
  void LogInSaving(bool save) {
    ASSERT_TRUE(page()->savePasswordButton->isEnabled());
    ASSERT_TRUE(typeInto("usernameTextField", QString::fromUtf8(kFxReloadUser)));
    ASSERT_TRUE(typeInto("passwordTextField", QString::fromUtf8(kFxReloadOld)));
    if (save) {
      QAccessibleInterface* box = QAccessible::queryAccessibleInterface(page()->savePasswordButton);
      ASSERT_NE(box, nullptr);
      ASSERT_NE(box->actionInterface(), nullptr);
      box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
      drain();
    }
    ASSERT_EQ(page()->savePasswordButton->isChecked(), save);
    ASSERT_NO_FATAL_FAILURE(LogInToMaster(QString::fromUtf8(kFxReloadUser), QString::fromUtf8(kFxReloadOld)));
    // The platform's web login is up: the change needs no re-login after it.
    orb::OrbModel::setLoginPlatformApiSuccess(true);
    TMTUserInfoFromAps_Api aps;
    std::memset(static_cast<void*>(&aps), 0, sizeof aps);
    std::strncpy(aps.achE164, kFxReloadE164, sizeof aps.achE164 - 1);
    orb::OrbModel::setLoginUserInfoFromAps(aps);
  }

  // The password changed during the session through the real model and the
  // platform's success (event 6093).
  void ChangePassword() {
    change_ = orb::ModifyPasswordModel::create();
    change_->setLoginModel(page()->loginModel());
    ASSERT_TRUE(change_->modifyPassword(kFxReloadOld, kFxReloadNew));
    ASSERT_TRUE(waitFor([this] { return !PostedNames().empty(); }));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdatePassword_Req,
                             {{"mt.TModifyPwd", std::string("username: '") + kFxReloadE164 + "' oldpwd: '" +
                                                    kFxReloadOld + "' newpwd: '" + kFxReloadNew + "'"}},
                             1));
    TRestErrorInfo_Api answer;
    std::memset(static_cast<void*>(&answer), 0, sizeof answer);
    answer.dwErrorid = 1000;
    ctrltest::FeedBytes(orb::ModifyPasswordModel::kUpdatePasswordEvent, ctrltest::BytesOf(answer));
    ASSERT_TRUE(waitFor([this] { return !change_->isWaiting(); }));
    ASSERT_TRUE(change_->waitIdle());
    ASSERT_TRUE(page()->loginModel()->waitIdle());
    drain();
    ClearPosted();
    const auto login = orb::OrbModel::getLoginData();
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(std::string(login->password().reveal()), kFxReloadNew);
  }

  std::vector<std::string> Items() const { return bus_->loginPasswordItems(); }

  std::unique_ptr<orbtest::PrivateSessionBus> bus_;
  std::unique_ptr<zurtest::ScopedEnv> busEnv_;
  std::shared_ptr<orb::ModifyPasswordModel> change_;
};

// Saved: the keyring holds the new password, the field after the logout too,
// and the next login goes out with it.
TEST_F(FxLoginReloadTest, AChangedSavedPasswordIsInTheFieldAfterTheLogout) {
  ASSERT_NO_FATAL_FAILURE(LogInSaving(true));
  ASSERT_NO_FATAL_FAILURE(ChangePassword());
  orb::PasswordStore store;
  orb::SecretBuffer read;
  ASSERT_TRUE(store.readPassword(kServer, kFxReloadUser, read));
  EXPECT_EQ(read.reveal(), kFxReloadNew);
  ASSERT_NO_FATAL_FAILURE(LogOut());
  ASSERT_TRUE(page()->loginModel()->waitIdle());
  drain();
  EXPECT_EQ(page()->usernameTextField->text(), QString::fromUtf8(kFxReloadUser));
  EXPECT_EQ(page()->passwordTextField->text(), QString::fromUtf8(kFxReloadNew));
  EXPECT_TRUE(page()->savePasswordButton->isChecked());
  EXPECT_TRUE(page()->loginButton->isEnabled());
  // The next login takes the field as it stands.
  ASSERT_NO_FATAL_FAILURE(LogInToMaster(QString::fromUtf8(kFxReloadUser), QString::fromUtf8(kFxReloadNew)));
  const auto login = orb::OrbModel::getLoginData();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(std::string(login->password().reveal()), kFxReloadNew);
  ASSERT_NO_FATAL_FAILURE(LogOut());
}

// Not saved: the change writes no item and the field is empty after the
// logout (the old password does not come back either).
TEST_F(FxLoginReloadTest, AChangedUnsavedPasswordLeavesTheFieldEmpty) {
  ASSERT_NO_FATAL_FAILURE(LogInSaving(false));
  ASSERT_NO_FATAL_FAILURE(ChangePassword());
  EXPECT_TRUE(Items().empty());
  ASSERT_NO_FATAL_FAILURE(LogOut());
  ASSERT_TRUE(page()->loginModel()->waitIdle());
  drain();
  EXPECT_EQ(page()->usernameTextField->text(), QString::fromUtf8(kFxReloadUser));
  EXPECT_EQ(page()->passwordTextField->text(), QString());
  EXPECT_FALSE(page()->savePasswordButton->isChecked());
  EXPECT_FALSE(page()->loginButton->isEnabled());
  EXPECT_TRUE(Items().empty());
}

}  // namespace fx_login_reload_test
