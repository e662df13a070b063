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

// Belongs before the window is first shown: Qt hides a visible window when its flags change, as
// they do below.
void UpgradeWindowController::windowDidLoad() {
  OrbMacWindowController::windowDidLoad();
  auto* page = OrbViewController::shareInstance<UpgradeViewController>();
  setContentViewController(page);
  setMovableByWindowBackground(true);
  // A title and a close button only, no resizing, above every other window.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  const std::string appName = orb::NDVersionUtil::getAppName();
  setWindowTitle(QString::fromStdString(appName));
  // Reads the page's size once, with the page already set as content; a later resize of the page
  // does not pass through here.
  setFixedSize(page->size());
}

UpgradeViewController* UpgradeWindowController::upgradeViewController() const {
  // Null while there is no content or it is another type of controller; closeEvent then closes
  // without asking.
  return qobject_cast<UpgradeViewController*>(contentViewController());
}

void UpgradeWindowController::closeEvent(QCloseEvent* event) {
  UpgradeViewController* page = upgradeViewController();
  // More than a query: a true answer has also ended the presentation, so ask once per close.
  if (page != nullptr && !page->windowShouldClose()) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace orbui
