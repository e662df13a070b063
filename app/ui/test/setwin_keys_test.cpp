// The settings window by keyboard: Escape closes it as its close button
// does (the switcher is cleared), from the window or from a control of its
// page that has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "base/ndalertviewcontroller.h"
#include "keyboard_controls.h"
#include "settings_gui_fixture.h"
#include "orb/orbmodel.h"
#include "settings/loginsettingviewcontroller.h"
#include "settings/loginsettingwindowcontroller.h"

namespace orbuitest {
namespace setwin_keys_test {

using orbui::LoginSettingViewController;
using orbui::LoginSettingWindowController;

class SetwinKeysTest : public SettingsWindowTest {};

TEST_F(SetwinKeysTest, EscapeClosesTheWindow) {
  auto* view = orbui::OrbViewController::shareInstance<LoginSettingViewController>();
  for (bool fromAControl : {false, true}) {
    SCOPED_TRACE(fromAControl ? "from a control" : "from the window");
    LoginSettingWindowController* window = LoginSettingWindowController::frontSettingWindow();
    view->initLoginSettingViewWithLoginSuccess(true, false);
    drain();
    ASSERT_TRUE(window->isVisible());
    ASSERT_TRUE(view->getSettingViewIsDisplayed());
    QWidget* target = window;
    if (fromAControl) {
      target = view->settingButton(LoginSettingViewController::kGeneral);
      target->setFocus();
    }
    QTest::keyClick(target, Qt::Key_Escape);
    drain();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(view->getSettingViewIsDisplayed()) << "the closing steps did not run";
  }
}

// The settings pages' prompt (the General page's "清理" asks over the
// settings view) answers the keyboard as a dialog: the focus is in it,
// Escape is "取消" (the window stays), Return or Enter is "确定".
TEST_F(SetwinKeysTest, ThePagesPromptAnswersEscapeAndReturn) {
  auto* view = orbui::OrbViewController::shareInstance<LoginSettingViewController>();
  LoginSettingWindowController* window = LoginSettingWindowController::frontSettingWindow();
  view->initLoginSettingViewWithLoginSuccess(true, false);
  drain();
  ASSERT_TRUE(window->isVisible());
  auto* alert = orbui::OrbViewController::shareInstance<orbui::NDAlertViewController>();
  const struct {
    Qt::Key key;
    int confirmed;
  } cases[] = {{Qt::Key_Escape, 0}, {Qt::Key_Return, 1}, {Qt::Key_Enter, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QTest::toString(c.key));
    int confirmed = 0;
    alert->showInView(view);
    alert->initWithAlertTitleString(QStringLiteral("您确定要清理全部日志文件吗？"), QStringLiteral("确定"),
                                    QStringLiteral("取消"), [&confirmed] { ++confirmed; });
    drain();
    ASSERT_TRUE(alert->isVisible());
    QWidget* focus = window->focusWidget();
    ASSERT_NE(focus, nullptr) << "nothing has the focus";
    EXPECT_TRUE(alert->isAncestorOf(focus)) << "the focus is outside the prompt: " << focus->objectName().toStdString();
    QTest::keyClick(focus, c.key);
    drain();
    EXPECT_FALSE(alert->isShown()) << "the prompt stays up";
    EXPECT_EQ(confirmed, c.confirmed);
    EXPECT_TRUE(window->isVisible()) << "the key closed the settings window";
    alert->disminssNDAlertViewController();
  }
}

// The pages' buttons down the side take the keyboard in their order, each
// with the mark; Return (and the space bar) opens the page.
TEST_F(SetwinKeysTest, TabReachesThePageButtonsAndReturnOpensThePage) {
  namespace kc = keyboardcontrols;
  auto* view = orbui::OrbViewController::shareInstance<LoginSettingViewController>();
  LoginSettingWindowController* window = LoginSettingWindowController::frontSettingWindow();
  view->initLoginSettingViewWithLoginSuccess(true, false);
  drain();
  ASSERT_TRUE(window->isVisible());
  ASSERT_TRUE(kc::ActivateForKeys(window));
  // The keyboard in use (a key typed), it comes onto the first page's button.
  kc::KeyTo(window, Qt::Key_F20);
  QPushButton* general = view->settingButton(LoginSettingViewController::kGeneral);
  ASSERT_TRUE(kc::TabOnto(window, general, 30)) << "Tab never reaches 通用设置";
  kc::ExpectAKeyboardControl(general, QStringLiteral("通用设置"));
  // Signed in, the server's page has no button: Tab goes down the others.
  ASSERT_TRUE(view->settingButton(LoginSettingViewController::kServer)->isHidden());
  const struct {
    int page;
    const char* name;
    int key;
  } rows[] = {{LoginSettingViewController::kVideo, "视频设置", Qt::Key_Return},
              {LoginSettingViewController::kAudio, "音频设置", Qt::Key_Space},
              {LoginSettingViewController::kSafety, "安全设置", Qt::Key_Enter},
              {LoginSettingViewController::kAbout, "关于", Qt::Key_Return}};
  QPushButton* before = general;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    kc::KeyTo(window, Qt::Key_Tab);
    QPushButton* button = view->settingButton(row.page);
    kc::ExpectAKeyboardControl(button, QString::fromUtf8(row.name));
    kc::KeyTo(window, row.key);
    drain();
    EXPECT_TRUE(button->property("highlighted").toBool()) << "the key opened no page";
    EXPECT_FALSE(before->property("highlighted").toBool());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), button) << "the keyboard left the page's button";
    before = button;
  }
}

}  // namespace setwin_keys_test
}  // namespace orbuitest
