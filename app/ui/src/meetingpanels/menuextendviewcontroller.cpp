#include "meetingpanels/menuextendviewcontroller.h"

namespace orbui {

MenuExtendViewController::MenuExtendViewController() : StandInPanel() {
  resize(200, 120);
}
void MenuExtendViewController::setDelegate(MeetingViewController*) { logCall("setDelegate"); }
void MenuExtendViewController::initMenuExtendViewWithMenuExtendType(int32_t type) {
  menuType_ = type;
  logCall("initMenuExtendViewWithMenuExtendType", QString::number(type));
}
void MenuExtendViewController::closeMenuExtendView() {
  logCall("closeMenuExtendView");
  removeFromSuperview();
}
void MenuExtendViewController::setMicrophoneSliderValueIsZero(bool zero, int64_t volume) {
  sliderValue_ = zero ? 0 : volume;
  logCall("setMicrophoneSliderValueIsZero", QStringLiteral("%1 %2").arg(zero).arg(volume));
}
void MenuExtendViewController::selectFirstInputDevice() { logCall("selectFirstInputDevice"); }
void MenuExtendViewController::selectFirstOutputDevice() { logCall("selectFirstOutputDevice"); }
void MenuExtendViewController::selectFirstCameraDevice() { logCall("selectFirstCameraDevice"); }

}  // namespace orbui
