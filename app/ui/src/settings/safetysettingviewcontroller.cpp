#include "settings/safetysettingviewcontroller.h"

namespace orbui {

SafetySettingViewController::SafetySettingViewController(QWidget* parent) : MasterStandInPage("SafetySettingViewController", parent) {}

}  // namespace orbui
