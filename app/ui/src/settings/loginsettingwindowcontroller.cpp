#include "settings/loginsettingwindowcontroller.h"

namespace orbui {

LoginSettingWindowController::LoginSettingWindowController(QWidget* parent) : OrbMacWindowController(parent) {}

}  // namespace orbui
