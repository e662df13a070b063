#include "settings/generalsettingviewcontroller.h"

namespace orbui {

GeneralSettingViewController::GeneralSettingViewController(QWidget* parent) : MasterStandInPage("GeneralSettingViewController", parent) {}

}  // namespace orbui
