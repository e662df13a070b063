// The settings window at its size, page by page: no shown control cut by
// its page or the window, none over another, and each page as drawn
// (golden pictures).

#include <gtest/gtest.h>

#include <QAbstractButton>

#include "geometry_faults.h"
#include "golden.h"
#include "settings_gui_fixture.h"
#include "orb/orbmodel.h"
#include "settings/loginsettingviewcontroller.h"
#include "settings/loginsettingwindowcontroller.h"

namespace orbuitest {
namespace settings_geometry_test_local {

using orbui::LoginSettingViewController;
using orbui::LoginSettingWindowController;

class SettingsGeometryTest : public SettingsWindowTest {};

TEST_F(SettingsGeometryTest, EveryPageFitsItsColumnWithNothingOverlapping) {
  orb::OrbModel::setIsInFocusMode(false);
  auto* view = orbui::OrbViewController::shareInstance<LoginSettingViewController>();
  LoginSettingWindowController::frontSettingWindow();
  view->initLoginSettingViewWithLoginSuccess(true, false);
  drain();
  int pages = 0;
  for (int i = 0; i < LoginSettingViewController::kPageCount; ++i) {
    QAbstractButton* button = view->settingButton(i);
    if (button->isHidden()) continue;
    button->click();
    drain();
    orbui::OrbViewController* page = view->settingPage(i);
    ASSERT_NE(page, nullptr);
    ++pages;
    SCOPED_TRACE(page->className().toStdString());
    EXPECT_EQ(page->geometry(), QRect(QPoint(0, 0), view->contentView->size())) << "the page fills its column";
    EXPECT_EQ(geometryfaults::Lines(geometryfaults::Faults(page)), "");
    // The page as drawn (the About page carries the build's version and date: its own test).
    if (i != LoginSettingViewController::kAbout) {
      const std::string golden = "settings_" + page->className().toStdString();
      expectMatchesGolden(page, golden.c_str());
    }
  }
  EXPECT_EQ(pages, 6);
  EXPECT_EQ(geometryfaults::Lines(geometryfaults::Faults(view)), "");
}

}  // namespace settings_geometry_test_local
}  // namespace orbuitest
