// The upgrade window.
#include "upgrade/upgradewindowcontroller.h"

#include <QCloseEvent>

#include "base/orbviewcontroller.h"
#include "orb/versionutil.h"
#include "upgrade/upgradeviewcontroller.h"

namespace orbui {

UpgradeWindowController::UpgradeWindowController(QWidget* parent) : OrbMacWindowController(parent) {
  setObjectName(QStringLiteral("UpgradeWindowController"));
}

UpgradeWindowController::~UpgradeWindowController() = default;

void UpgradeWindowController::windowDidLoad() {
  OrbMacWindowController::windowDidLoad();
  upgradeViewController_ = OrbViewController::shareInstance<UpgradeViewController>();
  setContentViewController(upgradeViewController_);
  setMovableByWindowBackground(true);
  // A title and a close button only, no resizing, above every other window.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  const std::string appName = orb::NDVersionUtil::getAppName();
  setWindowTitle(QString::fromStdString(appName));
  setFixedSize(upgradeViewController_->size());
}

void UpgradeWindowController::closeEvent(QCloseEvent* event) {
  if (upgradeViewController_ != nullptr && !upgradeViewController_->windowShouldClose()) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace orbui
