#include "upgrade/upgradeviewcontroller.h"

namespace orbui {

UpgradeViewController::UpgradeViewController(QWidget* parent) : MasterStandInPage("UpgradeViewController", parent) {}
bool UpgradeViewController::checkUpgrade() { return false; }
void UpgradeViewController::orderFrontUpgradeWindowWithAppearType(int /*type*/) { logCall("orderFrontUpgradeWindowWithAppearType"); }
bool UpgradeViewController::isUpgrading() const { return false; }
bool UpgradeViewController::isManualUpgrade() const { return false; }
void UpgradeViewController::setIsManualUpgrade(bool /*manual*/) { logCall("setIsManualUpgrade"); }
bool UpgradeViewController::isRelunch() const { return false; }

}  // namespace orbui
