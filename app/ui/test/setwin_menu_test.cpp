// The application menu's "偏好设置…" and "关于": the settings window in
// the mode of the window in use, the About page for the second.

#include <gtest/gtest.h>

#include <QAction>
#include <QVBoxLayout>

#include <memory>

#include "base/orbviewcontroller.h"
#include "settings/loginsettingviewcontroller.h"
#include "settings/loginsettingwindowcontroller.h"
#include "shell_fixture.h"

namespace setwin_menu_test_local {

using orbui::LoginSettingViewController;
using orbui::LoginSettingWindowController;

// Drives the menu entries against the shared settings controllers. Those controllers and the
// master-view flag outlive a single test, so the teardown closes the window and puts the flag
// back.
class SetwinMenuTest : public shelltest::ShellTest {
 protected:
  void TearDown() override {
    // The lookup may give null, as when a test ends before it has the window, so the close is
    // conditional.
    if (auto* window = orbui::OrbMacWindowController::registeredInstance<LoginSettingWindowController>()) {
      window->close();
    }
    // The flag is static state. Left true, it would make a later test open the pages for after
    // login.
    orbui::OrbViewController::setIsOnMasterView(false);
    shelltest::ShellTest::TearDown();
  }
};

TEST_F(SetwinMenuTest, TheSettingsAndAboutEntriesOpenTheSettingsWindowInTheModeOfTheWindowInUse) {
  // The menu bar is attached through the window's layout, so the plain widget gets one. It must be
  // in the ports before Started(), which launches the delegate that adds the menus.
  auto window = std::make_unique<QWidget>();
  new QVBoxLayout(window.get());
  Ports().windows.push_back(std::move(window));
  (void)Started();
  // A borrowed pointer: the ports keep the ownership of the window.
  QWidget* login = Ports().windows.front().get();
  auto* settings = orbui::OrbViewController::shareInstance<LoginSettingViewController>();
  auto* settingsWindow = orbui::OrbMacWindowController::shareInstance<LoginSettingWindowController>();

  // On the login window: the pages before login.
  orbui::OrbViewController::setIsOnMasterView(false);
  QAction* settingEntry = login->findChild<QAction*>(QStringLiteral("frontSettingWindow"));
  ASSERT_NE(settingEntry, nullptr);
  ASSERT_TRUE(settingEntry->isEnabled());
  settingEntry->trigger();
  drain();
  EXPECT_TRUE(settingsWindow->isVisible());
  EXPECT_EQ(settings->window(), settingsWindow);
  EXPECT_TRUE(settings->getSettingViewIsDisplayed());
  EXPECT_EQ(settings->shownPage(), settings->settingPage(LoginSettingViewController::kServer));
  settingsWindow->close();
  drain();

  // On the main window: the pages after login, then About.
  orbui::OrbViewController::setIsOnMasterView(true);
  // The entry comes from the login window's menu although the flag now says main window. The mode
  // follows the flag, not the window whose menu was used.
  QAction* aboutEntry = login->findChild<QAction*>(QStringLiteral("frontAboutWindow"));
  ASSERT_NE(aboutEntry, nullptr);
  ASSERT_TRUE(aboutEntry->isEnabled());
  aboutEntry->trigger();
  drain();
  EXPECT_TRUE(settingsWindow->isVisible());
  EXPECT_FALSE(settings->settingButton(LoginSettingViewController::kGeneral)->isHidden());
  EXPECT_TRUE(settings->settingButton(LoginSettingViewController::kServer)->isHidden());
  EXPECT_EQ(settings->shownPage(), settings->settingPage(LoginSettingViewController::kAbout));
}

}  // namespace setwin_menu_test_local
