/*
 * Ties one check box to the remote debugging switch in safetySettingModel. A click writes the
 * box's state to the model, the model's result comes back through a callback on the main queue,
 * and each appearance reads the current value again.
 */
#include "settings/safetysettingviewcontroller.h"

#include <QCheckBox>
#include <QPalette>
#include <QPointer>

#include "chat/chatimages.h"
#include "mtc/platform/dispatch.h"
#include "orb/modelhelpers.h"
#include "orb/settings/settingmodel.h"

namespace orbui {

namespace safetysettingvc_local {
constexpr const char* kTickedImage = "勾选框_已勾选";
constexpr const char* kUntickedImage = "勾选框_未勾选";
}  // namespace safetysettingvc_local

namespace l_sfvc = safetysettingvc_local;

SafetySettingViewController::SafetySettingViewController(QWidget* parent)
    : OrbMacViewController(parent), safetySettingModel(orb::SafetySettingModel::create()) {
  setObjectName(QStringLiteral("SafetySettingViewController"));
}

SafetySettingViewController::~SafetySettingViewController() {
  // Takes the callback off the model before the view goes; a result already queued is caught by
  // the weak pointer.
  if (safetySettingModel) safetySettingModel->setTelnetResultBlock(nullptr);
}

void SafetySettingViewController::loadView() {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  telnetButton = named(new QCheckBox(QStringLiteral("开启远程调试"), this), "telnetButton");
  telnetButton->setGeometry(40, 40, 240, 24);
  setCheckBoxImages(telnetButton, QString::fromUtf8(l_sfvc::kTickedImage), QString::fromUtf8(l_sfvc::kUntickedImage));
  // clicked fires for the user's action but not for setCheckState, so viewWillAppear and
  // showTelnetState can set the box without writing to the model.
  connect(telnetButton, &QCheckBox::clicked, this, [this] { remoteDebugButtonClicked(); });
}

void SafetySettingViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  QPointer<SafetySettingViewController> weak(this);
  // The callback touches no widget itself: it queues the work to the main queue, and the view is
  // checked there, just before use.
  safetySettingModel->setTelnetResultBlock([weak](bool enabled) {
    mtc::platform::MainQueue::async([weak, enabled] {
      if (weak) weak->showTelnetState(enabled);
    });
  });
}

void SafetySettingViewController::viewWillAppear() {
  loadViewIfNeeded();
  // The switch as the stack holds it now.
  const bool on = safetySettingModel->getUseTelnetDebug();
  telnetButton->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  showCheckBoxImage(telnetButton, on);
}

void SafetySettingViewController::remoteDebugButtonClicked() {
  // The box has already changed when clicked arrives, so this is the new state.
  switch (telnetButton->checkState()) {
    case Qt::Checked:
      safetySettingModel->setUseTelnetDebug(true);
      break;
    case Qt::Unchecked:
      safetySettingModel->setUseTelnetDebug(false);
      break;
    default:
      break;
  }
}

// The reported state wins over the click: if the user ticks the box and false comes back, it is
// unticked again.
void SafetySettingViewController::showTelnetState(bool enabled) {
  if (!enabled) {
    orb::ConsoleLog("telnet关闭");
    telnetButton->setCheckState(Qt::Unchecked);
    showCheckBoxImage(telnetButton, false);
  } else {
    orb::ConsoleLog("telnet开启");
    telnetButton->setCheckState(Qt::Checked);
    showCheckBoxImage(telnetButton, true);
  }
}

}  // namespace orbui
