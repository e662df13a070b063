#include "settings/serversettingviewcontroller.h"

namespace orbui {

ServerSettingViewController::ServerSettingViewController(QWidget* parent) : MasterStandInPage("ServerSettingViewController", parent) {}

}  // namespace orbui
