// The login page over the real login model: its fields and their limits,
// the login and its cancel, the failure texts, the main window's road and
// back, the saved-password options with and without a Secret Service.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ndalertviewcontroller.h"
#include "geometry_faults.h"
#include "golden.h"
#include "keyboard_controls.h"
#include "keyring_fixture.h"
#include "login/hotkeyregistrar.h"
#include "login/loginviewcontroller.h"
#include "login/loginwindowcontroller.h"
#include "login_fixture.h"
#include "master/masterviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "mtc/platform/notification.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/logindata.h"
#include "orb/loginmodel.h"
#include "orb/orbmodel.h"
#include "orb/passwordstore.h"
#include "orb/plist.h"
#include "orb/secretbuffer.h"
#include "shell/appdelegate.h"
#include "zurtest/scoped_env.h"

namespace login_view_test {

using orbui::LoginViewController;

class LoginPageTest : public orbuitest::LoginTest {};

// With a private session bus (and a keyring on it when asked): the page and
// its model are made on it, and go before it (the stores' connections close
// with their objects, not under them).
class LoginKeyringTest : public orbuitest::LoginTest {
 protected:
  void UseBus(bool withKeyring) {
    bus_ = std::make_unique<orbtest::PrivateSessionBus>(withKeyring);
    ASSERT_TRUE(bus_->error().empty()) << bus_->error();
    busEnv_ = std::make_unique<zurtest::ScopedEnv>();
    busEnv_->Set("DBUS_SESSION_BUS_ADDRESS", bus_->address());
    MakePage();
  }
  void TearDown() override {
    orbuitest::LoginTest::TearDown();
    busEnv_.reset();
    bus_.reset();
  }
  std::unique_ptr<orbtest::PrivateSessionBus> bus_;
  std::unique_ptr<zurtest::ScopedEnv> busEnv_;
};

// A text of n characters.
QString Chars(int n, char c = 'a') { return QString(n, QLatin1Char(c)); }

// Pastes `text` into the field as the user does (Ctrl+V of the clipboard).
void Paste(QWidget* field, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

TEST_F(LoginPageTest, TheWindowIsTitledAndHoldsThePage) {
  EXPECT_EQ(window()->windowTitle(), QStringLiteral("QuorvanOrb通用版"));
  EXPECT_EQ(window()->loginViewController(), page());
  EXPECT_EQ(page()->loginButton->text(), QStringLiteral("登录"));
  EXPECT_EQ(page()->savePasswordLabel->text(), QStringLiteral("保存密码"));
  EXPECT_EQ(page()->autoLoginLabel->text(), QStringLiteral("自动登录"));
  EXPECT_EQ(page()->doingLoginLabel->text(), QStringLiteral("正在登录，请稍后..."));
  EXPECT_FALSE(page()->loginButton->isEnabled()) << "both fields are empty";
  // Every outlet is found by its name.
  for (const char* name :
       {"settingButton", "portraitImageView", "usernameTextField", "usernameUnderline", "clearUsernameButton",
        "passwordTextField", "passwordUnderline", "clearPasswordButton", "savePasswordButton", "savePasswordLabel",
        "autoLoginButton", "autoLoginLabel", "loginButton", "doingLoginView", "doingLoginImageView",
        "doingLoginLabel", "loginErrorImageView", "loginErrorLabel", "disconnectNetworkView"}) {
    EXPECT_NE(page()->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  }
  EXPECT_TRUE(page()->usernameTextField->hasFocus()) << "the account field has the first focus";
}

TEST_F(LoginPageTest, AtItsSizeTheFormsControlsFitWithNothingOverlapping) {
  window()->showWindow();
  drain();
  EXPECT_EQ(geometryfaults::Lines(geometryfaults::Faults(window())), "");
  // With the typed fields' clear buttons shown too.
  page()->usernameTextField->setText(QStringLiteral("alice"));
  page()->passwordTextField->setText(QStringLiteral("secret"));
  drain();
  EXPECT_EQ(geometryfaults::Lines(geometryfaults::Faults(window())), "");
}

// The account field's cap is 40 characters and the password's 32, for
// pastes and for typing; the password takes only letters, digits, _ and .
TEST_F(LoginPageTest, TheFieldsKeepTheirLimits) {
  const struct {
    const char* what;
    const char* field;
    QString before;  // typed first
    QString pasted;  // then pasted (empty: none)
    QString typed;   // then typed
    QString expected;
  } cases[] = {
      {"a 50-character paste into the account keeps 40", "usernameTextField", {}, Chars(50), {}, Chars(40)},
      {"a 40-character paste into the account keeps all", "usernameTextField", {}, Chars(40, 'b'), {}, Chars(40, 'b')},
      {"a paste after 30 characters fills to 40", "usernameTextField", Chars(30), Chars(20, 'b'), {},
       Chars(30) + Chars(10, 'b')},
      {"a 41st typed account character is taken out", "usernameTextField", Chars(40), {}, QStringLiteral("z"),
       Chars(40)},
      {"a 33rd typed password character is refused", "passwordTextField", Chars(32, 'p'), {}, QStringLiteral("q"),
       Chars(32, 'p')},
      {"a refused typed password character restores the text", "passwordTextField", QStringLiteral("abc"), {},
       QStringLiteral("#"), QStringLiteral("abc")},
      {"a pasted password keeps its allowed characters", "passwordTextField", {}, QStringLiteral("a#b c_d.e!"), {},
       QStringLiteral("abc_d.e")},
      {"a 40-character pasted password keeps 32", "passwordTextField", {}, Chars(40, 'x'), {}, Chars(32, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    page()->clearUsernameButtonClicked();
    drain();
    auto* field = find<QLineEdit>(QString::fromLatin1(c.field));
    ASSERT_NE(field, nullptr);
    if (!c.before.isEmpty()) {
      ASSERT_TRUE(typeInto(QString::fromLatin1(c.field), c.before));
    }
    if (!c.pasted.isEmpty()) {
      Paste(field, c.pasted);
      drain();
    }
    if (!c.typed.isEmpty()) {
      QGuiApplication::clipboard()->clear();
      ASSERT_TRUE(typeInto(QString::fromLatin1(c.field), c.typed));
    }
    EXPECT_EQ(field->text(), c.expected);
  }
}

// The name goes out without its leading and trailing blanks (the field keeps
// them); the password goes out as typed.
TEST_F(LoginPageTest, TheNameIsSentTrimmed) {
  ASSERT_NO_FATAL_FAILURE(FillAndLogIn(QStringLiteral("  alice "), QStringLiteral("Pw_1.x")));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_NetInfo_Ntf));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LogoutApsSvr_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetAPSListCfg_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LoginApsSvr_Cmd,
                           {{"mt.TMtApsLoginParam", "username: \"alice\" password: \"Pw_1.x\""}}));
  EXPECT_EQ(page()->usernameTextField->text(), QStringLiteral("  alice "));
  EXPECT_TRUE(page()->doingLoginView->isVisible());
  EXPECT_EQ(page()->loginButton->text(), QStringLiteral("取消"));
}

// Return or keypad Enter while logging in cancels the login: the model's
// cancel goes out and the page is idle again.
TEST_F(LoginPageTest, ReturnCancelsALogin) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Enter");
    page()->clearUsernameButtonClicked();
    ASSERT_NO_FATAL_FAILURE(FillAndLogIn(QStringLiteral("alice"), QStringLiteral("secret1")));
    ASSERT_NO_FATAL_FAILURE(ExpectApsLogin("alice"));
    ASSERT_EQ(page()->loginButton->text(), QStringLiteral("取消"));
    QTest::keyClick(page()->passwordTextField, key);
    drain();
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestPlatformAPILogOut_Cmd));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LogoutApsSvr_Cmd));
    ExpectNothingPosted();
    EXPECT_EQ(model().loginState(), orb::LoginModel::kStateCancelled);
    EXPECT_FALSE(page()->doingLoginView->isVisible());
    EXPECT_EQ(page()->loginButton->text(), QStringLiteral("登录"));
    EXPECT_TRUE(page()->passwordTextField->hasFocus()) << "Return keeps the field's focus";
  }
  // On the idle page, with both fields filled, Return logs in.
  QTest::keyClick(page()->passwordTextField, Qt::Key_Return);
  drain();
  EXPECT_NO_FATAL_FAILURE(ExpectApsLogin("alice"));
}

// The failure codes and their texts; the line goes after 2 s.
TEST_F(LoginPageTest, FailureCodesShowTheirTexts) {
  const struct {
    uint32_t code;
    const char* text;
  } cases[] = {
      {22001, "用户名或密码错误！"}, {22002, "用户名或密码错误！"}, {22007, "用户名或密码错误！"},
      {22003, "登录失败，请稍后再试。"}, {30001, "登录失败，请稍后再试。"},
  };
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    if (first) {
      ASSERT_NO_FATAL_FAILURE(FillAndLogIn(QStringLiteral("alice"), QStringLiteral("secret1")));
      first = false;
    } else {
      ASSERT_TRUE(click("loginButton"));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectApsLogin("alice"));
    ApsResult(0, 200, c.code);
    drain();
    EXPECT_FALSE(page()->doingLoginView->isVisible());
    EXPECT_EQ(page()->loginButton->text(), QStringLiteral("登录"));
    EXPECT_TRUE(page()->loginErrorLabel->isVisible());
    EXPECT_EQ(page()->loginErrorLabel->text(), QString::fromUtf8(c.text));
    advance(1999);
    EXPECT_TRUE(page()->loginErrorLabel->isVisible());
    advance(1);
    EXPECT_FALSE(page()->loginErrorLabel->isVisible());
    EXPECT_TRUE(page()->loginErrorLabel->text().isEmpty());
    EXPECT_FALSE(orbui::OrbViewController::getIsOnMasterView());
  }
  EXPECT_EQ(LoginViewController::loginFailText(60000), QStringLiteral("租赁终端无法登录自建平台。"));
}

// Fields filled by the program (the demo profile, the accessibility layer)
// enable the button as typing does.
// Each field's clear button stands next in the Tab order while it shows;
// Return or the space bar on it empties its field and gives the keyboard
// back to the field. A click leaves the keyboard in the field.
TEST_F(LoginPageTest, TheClearButtonsTakeTheKeyboard) {
  using namespace orbuitest::keyboardcontrols;
  window()->show();
  window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
  page()->usernameTextField->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  QTest::keyClicks(page()->usernameTextField, QStringLiteral("alice"));
  KeyTo(window(), Qt::Key_Tab);
  ExpectAKeyboardControl(page()->clearUsernameButton, QStringLiteral("清除帐号"));
  KeyTo(window(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), page()->passwordTextField);
  EXPECT_TRUE(page()->clearUsernameButton->isHidden());
  QTest::keyClicks(page()->passwordTextField, QStringLiteral("secret1"));
  KeyTo(window(), Qt::Key_Tab);
  ExpectAKeyboardControl(page()->clearPasswordButton, QStringLiteral("清除密码"));
  KeyTo(window(), Qt::Key_Return);
  EXPECT_TRUE(page()->passwordTextField->text().isEmpty()) << "Return on 清除密码";
  EXPECT_EQ(QApplication::focusWidget(), page()->passwordTextField);
  EXPECT_EQ(page()->usernameTextField->text(), QStringLiteral("alice"));
  // Shift+Tab passes the hidden clear button of the account.
  KeyTo(window(), Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), page()->usernameTextField);
  KeyTo(window(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), page()->clearUsernameButton);
  KeyTo(window(), Qt::Key_Space);
  EXPECT_TRUE(page()->usernameTextField->text().isEmpty()) << "the space bar on 清除帐号";
  EXPECT_EQ(QApplication::focusWidget(), page()->usernameTextField);
  // The pointer: the keyboard stays in the field.
  page()->passwordTextField->setFocus(Qt::MouseFocusReason);
  QCoreApplication::processEvents();
  QTest::keyClicks(page()->passwordTextField, QStringLiteral("secret1"));
  ASSERT_TRUE(page()->clearPasswordButton->isVisible());
  QTest::mouseClick(page()->clearPasswordButton, Qt::LeftButton);
  EXPECT_TRUE(page()->passwordTextField->text().isEmpty());
  EXPECT_EQ(QApplication::focusWidget(), page()->passwordTextField);
}

TEST_F(LoginPageTest, FieldsSetByTheProgramEnableTheButton) {
  page()->usernameTextField->setText(QStringLiteral("alice"));
  EXPECT_FALSE(page()->loginButton->isEnabled());
  page()->passwordTextField->setText(QStringLiteral("secret1"));
  EXPECT_TRUE(page()->loginButton->isEnabled());
  ASSERT_TRUE(click("loginButton"));
  EXPECT_NO_FATAL_FAILURE(ExpectApsLogin("alice"));
  // Logging in: the button cancels, whatever the fields hold.
  page()->passwordTextField->clear();
  EXPECT_TRUE(page()->loginButton->isEnabled());
}

// The platform's 100004 to 100006 open the forced password change through
// the main window, on the login page as on the main window; no error line.
TEST_F(LoginPageTest, PasswordChangeCodesOpenTheForcedChange) {
  for (bool onMaster : {false, true}) {
    for (uint32_t code : {100004u, 100005u, 100006u}) {
      SCOPED_TRACE(std::string(onMaster ? "main window, " : "login page, ") + std::to_string(code));
      auto* master = orbui::OrbViewController::shareInstance<orbui::MasterViewController>();
      master->showModifyLoginPasswordResult(true);  // no prompt from the case before
      drain();
      ASSERT_FALSE(master->isModifyingPassword());
      if (onMaster) {
        ASSERT_NO_FATAL_FAILURE(LogInToMaster(QStringLiteral("alice"), QStringLiteral("secret1")));
        // A reconnection that the platform answers with the code.
        model().login(false, false);
        drain();
      } else {
        page()->clearUsernameButtonClicked();
        ASSERT_NO_FATAL_FAILURE(FillAndLogIn(QStringLiteral("alice"), QStringLiteral("secret1")));
      }
      ASSERT_NO_FATAL_FAILURE(ExpectApsLogin("alice"));
      RestResult(1406, code);
      drain();
      ClearPosted();
      EXPECT_TRUE(master->isModifyingPassword());
      EXPECT_FALSE(page()->loginErrorLabel->isVisible());
      EXPECT_FALSE(page()->doingLoginView->isVisible());
      master->showModifyLoginPasswordResult(true);
      drain();
      if (onMaster) {
        ASSERT_NO_FATAL_FAILURE(LogOut());
      }
    }
  }
}

// The account logged in on another device: a sheet on the main window;
// its "确定" logs out and brings the login window back.
TEST_F(LoginPageTest, ALoginElsewhereAsksAndLogsOut) {
  ASSERT_NO_FATAL_FAILURE(LogInToMaster(QStringLiteral("alice"), QStringLiteral("secret1")));
  orbui::NDAlertViewController::setNextAnswer(0);
  model().perform([](orb::LoginModel& m) { m.imUserDisconnect(mtc::platform::Notification{}); });
  drain();
  ClearPosted();
  EXPECT_TRUE(orbui::OrbViewController::getIsOnMasterView()) << "the sheet comes 6 s later";
  advance(6000);
  EXPECT_EQ(orbui::NDAlertViewController::lastShownText(), QStringLiteral("退出登录"));
  EXPECT_FALSE(orbui::OrbViewController::getIsOnMasterView());
  EXPECT_TRUE(window()->isVisible());
  EXPECT_FALSE(page()->isScreenCaptureHotKeyRegistered());
}

// The account's store name goes to the application delegate.
TEST_F(LoginPageTest, TheStoreNameGoesToTheDelegate) {
  orbui::AppDelegate::releaseForTesting();
  model().perform([](orb::LoginModel& m) { m.setLoginCoreDataName("alice_0512110001"); });
  drain();
  EXPECT_EQ(orbui::AppDelegate::sharedDelegate().sqliteName(), std::optional<std::string>("alice_0512110001"));
  orbui::AppDelegate::releaseForTesting();
}

TEST_F(LoginPageTest, DeviceNamesOfOnlineChanges) {
  const struct {
    int type;
    const char* name;
  } cases[] = {{0, "Unknown"}, {1, "PC"},    {2, "移动设备"}, {3, "移动设备"}, {4, "Lumasens"}, {5, "移动设备"},
               {6, "移动设备"}, {7, "Unknown"}, {8, "TV盒子"},   {9, "Unknown"}};
  for (const auto& c : cases) {
    EXPECT_EQ(LoginViewController::deviceNameForType(c.type), QString::fromUtf8(c.name)) << c.type;
  }
}

// Success: the login window goes, the main-window flag is set, the model's
// focus flag cleared and the hot key held once, however many successes come;
// the logout reverses all of it; the next login's hot key has the next id.
TEST_F(LoginPageTest, SuccessGoesToTheMainWindowAndLogoutComesBack) {
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  ASSERT_NO_FATAL_FAILURE(LogInToMaster(QStringLiteral("alice"), QStringLiteral("secret1")));
  EXPECT_FALSE(window()->isVisible());
  EXPECT_FALSE(model().viewControllerIsFirstResponse());
  EXPECT_TRUE(page()->isScreenCaptureHotKeyRegistered());
  EXPECT_EQ(page()->screenCaptureHotKeyId(), 0u);
  EXPECT_EQ(center.observerCount(LoginViewController::kHotKeyScreenCapture), 1u);
  // A second success of the same login (a reconnection): nothing more.
  Registration(5, 100);
  drain();
  EXPECT_EQ(orbui::NDHotKeyEquivalentUtil::registryCount(), 1u);
  EXPECT_EQ(center.observerCount(LoginViewController::kHotKeyScreenCapture), 1u);

  ASSERT_NO_FATAL_FAILURE(LogOut());
  EXPECT_TRUE(window()->isVisible());
  EXPECT_TRUE(model().viewControllerIsFirstResponse());
  EXPECT_FALSE(page()->isScreenCaptureHotKeyRegistered());
  EXPECT_FALSE(orbui::NDHotKeyEquivalentUtil::isActive(0));
  EXPECT_EQ(center.observerCount(LoginViewController::kHotKeyScreenCapture), 0u);
  EXPECT_TRUE(page()->passwordTextField->text().isEmpty()) << "no saved password: the field is emptied";
  EXPECT_FALSE(page()->loginButton->isEnabled());

  ASSERT_NO_FATAL_FAILURE(LogInToMaster(QStringLiteral("alice"), QStringLiteral("secret1")));
  EXPECT_EQ(page()->screenCaptureHotKeyId(), 1u) << "ids are never reused";
  EXPECT_EQ(orbui::NDHotKeyEquivalentUtil::registryCount(), 2u);
  EXPECT_EQ(center.observerCount(LoginViewController::kHotKeyScreenCapture), 1u);
}

// A failure after the main window is up (a failed reconnection) shows no
// error line on the hidden page.
TEST_F(LoginPageTest, AFailureOnTheMainWindowShowsNoErrorLine) {
  ASSERT_NO_FATAL_FAILURE(LogInToMaster(QStringLiteral("alice"), QStringLiteral("secret1")));
  auto* list = orbui::OrbViewController::shareInstance<orbui::MeetingListViewController>();
  list->showDisconnectServerView(false, false);
  // A reconnection the platform refuses.
  model().login(false, false);
  drain();
  ASSERT_NO_FATAL_FAILURE(ExpectApsLogin("alice"));
  ApsResult(0, 200, 22001);
  drain();
  EXPECT_FALSE(page()->loginErrorLabel->isVisible());
  EXPECT_TRUE(page()->loginErrorLabel->text().isEmpty());
  EXPECT_FALSE(list->loginFailView->isHidden()) << "the meeting list's login-failure banner";
  EXPECT_TRUE(orbui::OrbViewController::getIsOnMasterView());
  list->showDisconnectServerView(false, false);
}

// No server address, or one that does not resolve (the model's preparation
// fails): the error line, the idle page, no APS login.
TEST_F(LoginPageTest, NoServerAddressShowsTheConnectLine) {
  for (const char* address : {"", "nowhere.example"}) {
    SCOPED_TRACE(address);
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("ServerAddress", orb::PlistValue(std::string(address)));
    MakePage();
    ASSERT_NO_FATAL_FAILURE(FillAndLogIn(QStringLiteral("alice"), QStringLiteral("secret1")));
    const std::vector<std::string> sent = PostedNames();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string(ev::Ev_MT_BLL_LoginApsSvr_Cmd)), 0);
    ClearPosted();
    EXPECT_FALSE(page()->doingLoginView->isVisible());
    EXPECT_EQ(page()->loginButton->text(), QStringLiteral("登录"));
    EXPECT_EQ(page()->loginErrorLabel->text(), QStringLiteral("连接失败，请检查网络或服务器地址"));
  }
}

// No network: the overlay for 2 s, no request.
TEST_F(LoginPageTest, NoNetworkShowsTheOverlay) {
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kNotReachable; });
  ASSERT_NO_FATAL_FAILURE(FillAndLogIn(QStringLiteral("alice"), QStringLiteral("secret1")));
  ExpectNothingPosted();
  EXPECT_TRUE(page()->disconnectNetworkView->isVisible());
  EXPECT_FALSE(page()->doingLoginView->isVisible());
  advance(LoginViewController::kNoNetworkOverlayMs);
  EXPECT_FALSE(page()->disconnectNetworkView->isVisible());
}

// Without a Secret Service on the session bus: both options off and
// disabled, and the page says why.
TEST_F(LoginKeyringTest, WithoutAKeyringNothingCanBeSaved) {
  ASSERT_NO_FATAL_FAILURE(UseBus(false));
  EXPECT_FALSE(page()->savePasswordButton->isEnabled());
  EXPECT_FALSE(page()->autoLoginButton->isEnabled());
  EXPECT_FALSE(page()->savePasswordButton->isChecked());
  EXPECT_TRUE(page()->savePasswordUnavailableLabel->isVisible());
  EXPECT_EQ(page()->savePasswordUnavailableLabel->text(), QStringLiteral("未找到系统密钥环，不能保存密码"));
  // The login still goes.
  ASSERT_NO_FATAL_FAILURE(FillAndLogIn(QStringLiteral("alice"), QStringLiteral("secret1")));
  EXPECT_NO_FATAL_FAILURE(ExpectApsLogin("alice"));
  EXPECT_FALSE(page()->savePasswordButton->isEnabled()) << "stays disabled through the login";
}

// With the keyring: "保存密码" ticked, the password is stored under the
// server and account, where the store (and the next page) finds it; no file
// holds it.
TEST_F(LoginKeyringTest, ASavedPasswordIsInTheKeyring) {
  ASSERT_NO_FATAL_FAILURE(UseBus(true));
  ASSERT_TRUE(page()->savePasswordButton->isEnabled());
  EXPECT_FALSE(page()->savePasswordUnavailableLabel->isVisible());
  const QString password = QStringLiteral("Kr_secret.42");
  ASSERT_TRUE(typeInto("usernameTextField", QStringLiteral("alice")));
  ASSERT_TRUE(typeInto("passwordTextField", password));
  // Ticked as the accessibility layer does it (its toggle action, no click).
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(page()->savePasswordButton);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->actionInterface(), nullptr);
  ASSERT_TRUE(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  drain();
  ASSERT_TRUE(page()->savePasswordButton->isChecked());
  ASSERT_NO_FATAL_FAILURE(LogInToMaster(QStringLiteral("alice"), password));
  // Saved with the login's success (a user who quits now keeps it).
  EXPECT_EQ(bus_->loginPasswordItems(), std::vector<std::string>{std::string(kServer) + "/alice"});
  const auto list = orb::ConfigFileController::getSystemAllLoginUserArray();
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 1u);
  ASSERT_NO_FATAL_FAILURE(LogOut());
  EXPECT_EQ(page()->passwordTextField->text(), password) << "a saved password stays in the field";

  EXPECT_EQ(bus_->loginPasswordItems(), std::vector<std::string>{std::string(kServer) + "/alice"});
  orb::PasswordStore store;
  orb::SecretBuffer read;
  ASSERT_TRUE(store.readPassword(kServer, "alice", read));
  EXPECT_EQ(read.reveal(), password.toStdString());
  EXPECT_TRUE(orbtest::FilesHolding(Home(), password.toStdString()).empty());
  EXPECT_TRUE(orbtest::FilesHolding(ConfigHome(), password.toStdString()).empty());
  EXPECT_TRUE(orbtest::FilesHolding(DataHome(), password.toStdString()).empty());
  EXPECT_TRUE(orbtest::FilesHolding(StateHome(), password.toStdString()).empty());

  // A new page shows the saved account with its password; typing another
  // name empties it, typing the saved one back fills it again.
  MakePage();
  EXPECT_EQ(page()->usernameTextField->text(), QStringLiteral("alice"));
  EXPECT_EQ(page()->passwordTextField->text(), password);
  EXPECT_TRUE(page()->savePasswordButton->isChecked());
  page()->usernameTextField->setFocus();
  QTest::keyClick(page()->usernameTextField, Qt::Key_Backspace);
  drain();
  EXPECT_TRUE(page()->passwordTextField->text().isEmpty());
  EXPECT_FALSE(page()->savePasswordButton->isChecked());
  ASSERT_TRUE(typeInto("usernameTextField", QStringLiteral("e")));
  EXPECT_EQ(page()->passwordTextField->text(), password);
  EXPECT_TRUE(page()->savePasswordButton->isChecked());
}

// An account saved with auto-login: the next page shows the login under
// way with the saved password (the delegate starts it); typing the name
// again finds the entry, fills the password and holds the save box on.
TEST_F(LoginKeyringTest, AnAutoLoginAccountIsFilledAndHeld) {
  ASSERT_NO_FATAL_FAILURE(UseBus(true));
  const QString password = QStringLiteral("Auto_pw.7");
  ASSERT_TRUE(typeInto("usernameTextField", QStringLiteral("bob")));
  ASSERT_TRUE(typeInto("passwordTextField", password));
  ASSERT_TRUE(click("autoLoginButton"));
  ASSERT_NO_FATAL_FAILURE(LogInToMaster(QStringLiteral("bob"), password));
  ASSERT_NO_FATAL_FAILURE(LogOut());

  MakePage();
  EXPECT_TRUE(page()->isAutoLogin());
  EXPECT_EQ(page()->passwordTextField->text(), password);
  EXPECT_TRUE(page()->doingLoginView->isVisible()) << "the automatic login is under way";
  EXPECT_FALSE(page()->savePasswordButton->isEnabled());
  ASSERT_TRUE(click("loginButton"));  // cancel
  EXPECT_FALSE(page()->doingLoginView->isVisible());
  ASSERT_TRUE(typeInto("usernameTextField", QStringLiteral("x")));
  EXPECT_TRUE(page()->passwordTextField->text().isEmpty());
  EXPECT_FALSE(page()->autoLoginButton->isChecked());
  EXPECT_TRUE(page()->savePasswordButton->isEnabled());
  QTest::keyClick(page()->usernameTextField, Qt::Key_Backspace);
  drain();
  EXPECT_EQ(page()->passwordTextField->text(), password);
  EXPECT_TRUE(page()->autoLoginButton->isChecked());
  EXPECT_TRUE(page()->savePasswordButton->isChecked());
  EXPECT_FALSE(page()->savePasswordButton->isEnabled());
}

// Auto-login on switches the save box on and disables it; off enables it
// again and leaves it on.
TEST_F(LoginKeyringTest, AutoLoginHoldsTheSaveBox) {
  ASSERT_NO_FATAL_FAILURE(UseBus(true));
  ASSERT_TRUE(click("autoLoginButton"));
  EXPECT_TRUE(page()->autoLoginButton->isChecked());
  EXPECT_TRUE(page()->savePasswordButton->isChecked());
  EXPECT_FALSE(page()->savePasswordButton->isEnabled());
  ASSERT_TRUE(click("autoLoginButton"));
  EXPECT_FALSE(page()->autoLoginButton->isChecked());
  EXPECT_TRUE(page()->savePasswordButton->isChecked());
  EXPECT_TRUE(page()->savePasswordButton->isEnabled());
  bool save = false, autoLogin = true;
  model().perform([&](orb::LoginModel& m) {
    save = m.loginData()->isSavePassword();
    autoLogin = m.loginData()->isAutoLogin();
  });
  drain();
  EXPECT_TRUE(save);
  EXPECT_FALSE(autoLogin);
}

// The login page as the user first sees it.
TEST_F(LoginKeyringTest, GoldenLogin) {
  ASSERT_NO_FATAL_FAILURE(UseBus(false));
  ASSERT_TRUE(typeInto("usernameTextField", QStringLiteral("alice")));
  // No blinking cursor in the picture.
  page()->usernameTextField->clearFocus();
  drain();
  orbuitest::expectMatchesGolden(window(), "login");
}

}  // namespace login_view_test

