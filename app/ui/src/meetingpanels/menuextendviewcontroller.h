#pragma once
// Stand-in of the device menu (microphone, loudspeaker, camera), shared by
// the meeting view, the toolbar and the sharing toolbar.

#include "meetingpanels/standinpanel.h"

namespace orbui {

class MeetingViewController;

class MenuExtendViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(MenuExtendViewController)

 public:
  MenuExtendViewController();
  void setDelegate(MeetingViewController* delegate);
  // 0 microphone, 1 loudspeaker, 2 camera.
  void initMenuExtendViewWithMenuExtendType(int32_t type);
  void closeMenuExtendView();
  int32_t menuType() const { return menuType_; }
  void setMicrophoneSliderValueIsZero(bool zero, int64_t volume);
  int64_t sliderValue() const { return sliderValue_; }
  void selectFirstInputDevice();
  void selectFirstOutputDevice();
  void selectFirstCameraDevice();

 private:
  int32_t menuType_ = 0;
  int64_t sliderValue_ = 0;
};

}  // namespace orbui
