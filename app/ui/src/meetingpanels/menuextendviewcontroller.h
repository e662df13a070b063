#pragma once
// The device menu (microphone, loudspeaker, camera), shared by the meeting
// view, the toolbar and the sharing toolbar. The lists, the marks of the
// devices in use, the sliders and the first-device choices work on the
// media bridge's devices (orbui::rtcDevices()); its own rows and looks come
// with the in-meeting panels. Each call is also written down as
// "MenuExtendViewController <method> <arguments>" (panelcalls::calls()).

#include <string>
#include <vector>

#include "meetingpanels/meetingpanel.h"

namespace orbui {

class MeetingViewController;

class MenuExtendViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(MenuExtendViewController)

 public:
  static constexpr int kRowHeight = 30;
  static constexpr int kMenuWidth = 200;
  static constexpr int kEmptyMenuHeight = 58;
  static constexpr int kAudioMenuExtraHeight = 200;
  static constexpr int kCameraMenuExtraHeight = 125;

  MenuExtendViewController();
  void setDelegate(MeetingViewController* delegate);
  // 0 microphone, 1 loudspeaker, 2 camera: fills the menu with that kind's
  // devices and sizes it.
  void initMenuExtendViewWithMenuExtendType(int32_t type);
  // Takes the view out of its superview and drops the lists (the type stays).
  void closeMenuExtendView();
  void clearViewController();
  int32_t menuType() const { return menuType_; }
  // The microphone slider to 0 (zero) or to the value, then the input
  // volume to the slider's value.
  void setMicrophoneSliderValueIsZero(bool zero, int64_t volume);
  int64_t sliderValue() const { return microphoneSliderValue_; }
  int64_t speakerSliderValue() const { return speakerSliderValue_; }
  // The first device of the kind made current; true when the switch
  // succeeded (nothing is switched when the bridge cannot count).
  bool selectFirstInputDevice();
  bool selectFirstOutputDevice();
  bool selectFirstCameraDevice();
  // Shows an audio device (switching to it first with isChange): its volume
  // on the slider. False when the switch (or, for the speaker, the volume
  // read) failed.
  bool displayMicrophoneDevice(int64_t index, bool isChange);
  bool displaySpeakerDevice(int64_t index, bool isChange);

  // ---- what the menu holds
  const std::vector<std::string>& audioInputDevicesArray() const { return audioInputDevicesArray_; }
  const std::vector<std::string>& audioOutputDevicesArray() const { return audioOutputDevicesArray_; }
  const std::vector<std::string>& cameraDevicesArray() const { return cameraDevicesArray_; }
  int64_t audioInputDeviceSelectedItemIndex() const { return audioInputDeviceSelectedItemIndex_; }
  int64_t audioOutputDeviceSelectedItemIndex() const { return audioOutputDeviceSelectedItemIndex_; }
  int64_t cameraDeviceSelectedItemIndex() const { return cameraDeviceSelectedItemIndex_; }
  bool isInitAudioSetting() const { return isInitAudioSetting_; }

 private:
  void initAudioMenuExtendView();
  void initInputDevice();
  void initOutputDevice();
  void sizeMenu(int rows, int extra);

  int32_t menuType_ = 0;
  int64_t microphoneSliderValue_ = 0;
  int64_t speakerSliderValue_ = 0;
  std::vector<std::string> audioInputDevicesArray_;
  std::vector<std::string> audioOutputDevicesArray_;
  std::vector<std::string> cameraDevicesArray_;
  int64_t audioInputDeviceSelectedItemIndex_ = -1;
  int64_t audioOutputDeviceSelectedItemIndex_ = -1;
  int64_t cameraDeviceSelectedItemIndex_ = -1;
  bool isInitAudioSetting_ = false;
};

}  // namespace orbui
