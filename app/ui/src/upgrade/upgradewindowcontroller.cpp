#include "upgrade/upgradewindowcontroller.h"

namespace orbui {

UpgradeWindowController::UpgradeWindowController(QWidget* parent) : OrbMacWindowController(parent) {}

}  // namespace orbui
