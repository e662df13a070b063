// The settings window by keyboard: Escape closes it as its close button
// does (the switcher is cleared), from the window or from a control of its
// page that has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "gui_fixture.h"
#include "orb/orbmodel.h"
#include "settings/loginsettingviewcontroller.h"
#include "settings/loginsettingwindowcontroller.h"

namespace orbuitest {
namespace setwin_keys_test {

using orbui::LoginSettingViewController;
using orbui::LoginSettingWindowController;

class SetwinKeysTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;
    orb::OrbModel::setIsInFocusMode(false);
  }
  void TearDown() override {
    if (auto* window = orbui::OrbMacWindowController::registeredInstance<LoginSettingWindowController>()) {
      window->close();
    }
    drain();
    GuiTest::TearDown();
  }
};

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

}  // namespace setwin_keys_test
}  // namespace orbuitest
