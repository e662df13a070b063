#pragma once
// The settings window's tests: focus mode off around each test, and the
// shared settings window closed after it.

#include "gui_fixture.h"
#include "orb/orbmodel.h"
#include "settings/loginsettingwindowcontroller.h"

namespace orbuitest {

class SettingsWindowTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;
    orb::OrbModel::setIsInFocusMode(false);
  }
  void TearDown() override {
    orb::OrbModel::setIsInFocusMode(false);
    if (auto* window = orbui::OrbMacWindowController::registeredInstance<orbui::LoginSettingWindowController>()) {
      window->close();
    }
    drain();
    GuiTest::TearDown();
  }
};

}  // namespace orbuitest
