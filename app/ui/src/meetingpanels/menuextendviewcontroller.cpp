#include "meetingpanels/menuextendviewcontroller.h"

#include <algorithm>

#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/rtcdevices.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace menuextend_local {

// The console log and, as the same text, the application log.
void menuLog(const std::string& text) {
  orb::ConsoleLog(text);
  orb::OrbModel::saveLog(text);
}

std::string str(int64_t value) { return std::to_string(value); }

// The slider's range.
constexpr int64_t kSliderMax = 255;

int64_t toSlider(int64_t value) { return std::clamp<int64_t>(value, 0, kSliderMax); }

MeetingTabbarViewController* toolbar() { return OrbViewController::registeredInstance<MeetingTabbarViewController>(); }

}  // namespace menuextend_local

MenuExtendViewController::MenuExtendViewController() : MeetingPanel() {
  setObjectName(QStringLiteral("MenuExtendViewController"));
  resize(kMenuWidth, kEmptyMenuHeight);
}

void MenuExtendViewController::setDelegate(MeetingViewController*) { logCall("setDelegate"); }

void MenuExtendViewController::sizeMenu(int rows, int extra) {
  resize(width(), rows > 0 ? rows * kRowHeight + extra : kEmptyMenuHeight);
}

void MenuExtendViewController::initMenuExtendViewWithMenuExtendType(int32_t type) {
  menuType_ = type;
  logCall("initMenuExtendViewWithMenuExtendType", QString::number(type));
  if (type == 2) {
    cameraDevicesArray_.clear();
    for (const mtrtcmphost::RtcCameraDevice& camera : rtcDevices().cameraCapturerDevices()) {
      if (!camera.localizedName.empty()) cameraDevicesArray_.push_back(camera.localizedName);
    }
    cameraDeviceSelectedItemIndex_ = -1;
    if (MeetingTabbarViewController* bar = menuextend_local::toolbar()) {
      const std::string kept = bar->getCurrentSelectedCameraName();
      const auto it = std::find(cameraDevicesArray_.begin(), cameraDevicesArray_.end(), kept);
      if (it != cameraDevicesArray_.end()) cameraDeviceSelectedItemIndex_ = it - cameraDevicesArray_.begin();
    }
    sizeMenu(static_cast<int>(cameraDevicesArray_.size()), kCameraMenuExtraHeight);
  } else if (type == 0 || type == 1) {
    initAudioMenuExtendView();
    const std::vector<std::string>& list = type == 0 ? audioInputDevicesArray_ : audioOutputDevicesArray_;
    sizeMenu(static_cast<int>(list.size()), kAudioMenuExtraHeight);
  }
}

void MenuExtendViewController::initAudioMenuExtendView() {
  if (isInitAudioSetting_) return;
  initInputDevice();
  initOutputDevice();
  isInitAudioSetting_ = true;
}

void MenuExtendViewController::initInputDevice() {
  mtrtcmphost::RtcDeviceApi& devices = rtcDevices();
  const int n = devices.audioDevicesNumber(0);
  if (n < 0) return;
  audioInputDevicesArray_.clear();
  for (int i = 0; i < n; ++i) {
    std::string name = devices.audioDeviceName(static_cast<int16_t>(i), 0);
    if (!name.empty()) audioInputDevicesArray_.push_back(std::move(name));
  }
  const int k = devices.audioDeviceIndexWithType(0);
  if (k < 0 || k >= n) {
    if (displayMicrophoneDevice(0, true)) {
      audioInputDeviceSelectedItemIndex_ = 0;
    } else {
      menuextend_local::menuLog("initAudioSettingViewController displayMicrophoneDevice 0 failed");
    }
  } else if (displayMicrophoneDevice(k, false)) {
    audioInputDeviceSelectedItemIndex_ = k;
  } else {
    menuextend_local::menuLog(
        "initAudioSettingViewController displayMicrophoneDevice index:" + menuextend_local::str(k) + " failed");
  }
}

void MenuExtendViewController::initOutputDevice() {
  using menuextend_local::menuLog;
  using menuextend_local::str;
  mtrtcmphost::RtcDeviceApi& devices = rtcDevices();
  const int n = devices.audioDevicesNumber(1);
  if (n < 0) return;
  audioOutputDevicesArray_.clear();
  for (int i = 0; i < n; ++i) {
    std::string name = devices.audioDeviceName(static_cast<int16_t>(i), 1);
    menuLog("MenuExtendView OutputDevice  i = " + str(i) + "  name = " + name);
    if (!name.empty()) audioOutputDevicesArray_.push_back(std::move(name));
  }
  int k = devices.audioDeviceIndexWithType(1);
  menuLog("MenuExtendView index= " + str(k));
  if (k < 0 || k >= n) {
    if (!displaySpeakerDevice(0, true)) menuLog("initAudioSettingViewController displaySpeakerDevice 0 failed");
    audioOutputDeviceSelectedItemIndex_ = 0;
    return;
  }
  if (MeetingTabbarViewController* bar = menuextend_local::toolbar()) {
    const std::string kept = bar->getCurrentSelectedSpeakerName();
    const auto it = std::find(audioOutputDevicesArray_.begin(), audioOutputDevicesArray_.end(), kept);
    if (!kept.empty() && it != audioOutputDevicesArray_.end()) {
      k = static_cast<int>(it - audioOutputDevicesArray_.begin());
      menuLog("MenuExtendView index = " + str(k) + " speakerName = " + kept);
    }
  }
  if (!displaySpeakerDevice(k, false)) {
    menuLog("initAudioSettingViewController displaySpeakerDevice index:" + str(k) + " failed");
  }
  audioOutputDeviceSelectedItemIndex_ = k;
}

bool MenuExtendViewController::displayMicrophoneDevice(int64_t index, bool isChange) {
  using menuextend_local::menuLog;
  using menuextend_local::str;
  mtrtcmphost::RtcDeviceApi& devices = rtcDevices();
  menuLog("MenuExtendView displayMicrophoneDevice index = " + str(index) + " isChange = " + str(isChange ? 1 : 0));
  if (isChange) {
    const bool changed = devices.changeAudioDevice(static_cast<int16_t>(index), 0);
    menuLog("MenuExtendView displayMicrophoneDevice result = " + str(changed ? 1 : 0));
    if (!changed) return false;
  }
  uint32_t volume = 0;
  const bool read = devices.audioDeviceVolume(&volume, 0);
  menuLog("MenuExtendView audioInputDeviceVolume result = " + str(read ? 1 : 0) +
          "  audioInputDeviceVolume = " + str(volume));
  if (read) microphoneSliderValue_ = menuextend_local::toSlider(volume);
  return true;
}

bool MenuExtendViewController::displaySpeakerDevice(int64_t index, bool isChange) {
  using menuextend_local::menuLog;
  using menuextend_local::str;
  mtrtcmphost::RtcDeviceApi& devices = rtcDevices();
  menuLog("MenuExtendView displaySpeakerDevice index = " + str(index) + " isChange = " + str(isChange ? 1 : 0));
  if (isChange) {
    const bool changed = devices.changeAudioDevice(static_cast<int16_t>(index), 1);
    menuLog("MenuExtendView displaySpeakerDevice  result = " + str(changed ? 1 : 0));
    if (!changed) return false;
  }
  uint32_t volume = 0;
  const bool read = devices.audioDeviceVolume(&volume, 1);
  menuLog("MenuExtendView audioOutputDeviceVolume result = " + str(read ? 1 : 0) +
          " audioOutputDeviceVolume = " + str(volume));
  if (!read) return false;
  speakerSliderValue_ = menuextend_local::toSlider(volume);
  return true;
}

void MenuExtendViewController::closeMenuExtendView() {
  logCall("closeMenuExtendView");
  removeFromSuperview();
  clearViewController();
}

void MenuExtendViewController::clearViewController() {
  audioInputDevicesArray_.clear();
  audioOutputDevicesArray_.clear();
  audioInputDeviceSelectedItemIndex_ = -1;
  audioOutputDeviceSelectedItemIndex_ = -1;
  isInitAudioSetting_ = false;
  cameraDevicesArray_.clear();
}

void MenuExtendViewController::setMicrophoneSliderValueIsZero(bool zero, int64_t volume) {
  logCall("setMicrophoneSliderValueIsZero",
          QStringLiteral("%1 %2").arg(QString::number(zero ? 1 : 0), QString::number(volume)));
  microphoneSliderValue_ = zero ? 0 : menuextend_local::toSlider(volume);
  // The result is not used: the slider keeps its value.
  (void)rtcDevices().setAudioDeviceVolume(static_cast<uint32_t>(microphoneSliderValue_), 0);
}

bool MenuExtendViewController::selectFirstInputDevice() {
  using menuextend_local::menuLog;
  logCall("selectFirstInputDevice");
  menuLog("MenuExtendView selectFirstInputDevice");
  if (rtcDevices().audioDevicesNumber(0) < 0) return false;
  const bool shown = displayMicrophoneDevice(0, true);
  menuLog("MenuExtendView selectFirstInputDevice result = " + menuextend_local::str(shown ? 1 : 0));
  if (shown) {
    audioInputDeviceSelectedItemIndex_ = 0;
  } else {
    menuLog("initAudioSettingViewController displayMicrophoneDevice 0 failed");
  }
  return shown;
}

bool MenuExtendViewController::selectFirstOutputDevice() {
  using menuextend_local::menuLog;
  logCall("selectFirstOutputDevice");
  menuLog("MenuExtendView selectFirstOutputDevice");
  if (rtcDevices().audioDevicesNumber(1) < 0) return false;
  // Whether the switch itself succeeded (a failed volume read after it
  // still leaves the first device in use).
  mtrtcmphost::RtcDeviceApi& devices = rtcDevices();
  const bool switched = devices.changeAudioDevice(0, 1);
  const bool shown = switched && displaySpeakerDevice(0, false);
  menuLog("MenuExtendView selectFirstOutputDevice result = " + menuextend_local::str(shown ? 1 : 0));
  if (switched) {
    audioOutputDeviceSelectedItemIndex_ = 0;
  } else {
    menuLog("speakerDevicePopUpButtonClicked displaySpeakerDevice index:0 failed");
  }
  return switched;
}

bool MenuExtendViewController::selectFirstCameraDevice() {
  logCall("selectFirstCameraDevice");
  mtrtcmphost::RtcDeviceApi& devices = rtcDevices();
  if (!devices.setCameraCapturerDevice(0)) return false;
  menuextend_local::menuLog("MenuExtendView selectFirstCameraDevice");
  devices.restartCameraCapturerDevice();
  return true;
}

}  // namespace orbui
