#pragma once
// The safety settings page (before and after login): one check box that
// switches the terminal's telnet debug shell on or off. The box shows the
// stack's switch each time the page appears; its image follows only the
// stack's reports (event 1188), not the click.

#include <memory>

#include "base/orbviewcontroller.h"
#include "settings/loginsettingviewcontroller.h"

class QCheckBox;
class QWidget;

namespace orb {
class SafetySettingModel;
}

namespace orbui {

class SafetySettingViewController : public OrbMacViewController, public SettingPageAppearing {
  Q_OBJECT

 public:
  explicit SafetySettingViewController(QWidget* parent = nullptr);
  ~SafetySettingViewController() override;

  void viewWillAppear() override;
  void remoteDebugButtonClicked();
  // The stack's report of the switch (main thread).
  void showTelnetState(bool enabled);
  void setModelCallback() override;
  void freshUIByLanguage() override {}

  std::shared_ptr<orb::SafetySettingModel> safetySettingModel;
  QCheckBox* telnetButton = nullptr;

 protected:
  void loadView() override;
};

}  // namespace orbui
