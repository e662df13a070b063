// The settings window by keyboard: Escape closes it as its close button
// does (the switcher is cleared), from the window or from a control of its
// page that has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "base/ndalertviewcontroller.h"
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

}  // namespace setwin_keys_test
}  // namespace orbuitest
