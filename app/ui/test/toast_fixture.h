#pragma once
// The text of the toast the views show, empty while none is up.

#include <QString>

#include "base/ndshowmessagewindowcontroller.h"
#include "base/orbmacwindowcontroller.h"

namespace orbuitest {

inline QString ToastText() {
  auto* toast = orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
  return toast->isShowMessage() ? toast->messageText() : QString();
}

}  // namespace orbuitest
