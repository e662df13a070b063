#pragma once
// What the shared windows show: the text of the toast the views show
// (empty while none is up), and whether the calling window is up.

#include <QString>

#include "base/ndshowmessagewindowcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"

namespace orbuitest {

inline QString ToastText() {
  auto* toast = orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
  return toast->isShowMessage() ? toast->messageText() : QString();
}

inline bool CallingShown() {
  return orbui::OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>()->isVisible();
}

}  // namespace orbuitest
