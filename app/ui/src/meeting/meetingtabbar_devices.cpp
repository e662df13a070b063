// The toolbar's devices: the counts of microphones, speakers and cameras,
// the name of the device in use of each kind, the meeting clock's poll and
// the reactions to devices that come and go (the kept device found again by
// its name, else the first one), and the system's default-device changes
// the bridge reports on its own thread.
#include <QPointer>
#include <string>
#include <vector>

#include "base/uitimer.h"
#include "meeting/devicecalls.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/rtcdevices.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpresenters/devicepresenter.h"
#include "mtc/platform/dispatch.h"
#include "mtrtcmphost/rtcdevices_api.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace tabbardevices_local {

// The console log and, as the same text, the application log.
void deviceLog(const std::string& text) {
  orb::ConsoleLog(text);
  orb::OrbModel::saveLog(text);
}

std::string num(int64_t value) { return std::to_string(value); }

// The bridge calls on its own thread: a default-device change goes on to
// the bar on the main queue (nothing once the bar is gone).
class DefaultDeviceListener : public mtrtcmphost::RtcAudioDeviceTestDelegate {
 public:
  explicit DefaultDeviceListener(MeetingTabbarViewController* bar) : bar_(bar) {}
  // The meter's readings are not needed by the bar: nothing is queued.
  void receiveAudioPower(mtrtcmphost::RtcDeviceApi& /*helper*/, double /*power*/, int32_t /*type*/) override {}
  void audioDeviceChangedWithType(mtrtcmphost::RtcDeviceApi& /*helper*/, int32_t type) override {
    QPointer<MeetingTabbarViewController> bar = bar_;
    mtc::platform::MainQueue::async([bar, type] {
      if (bar) bar->rtcHelperAudioDeviceChangedWithType(type);
    });
  }

 private:
  const QPointer<MeetingTabbarViewController> bar_;
};

}  // namespace tabbardevices_local

// ---- the devices read

mtrtcmphost::RtcDeviceApi& MeetingTabbarViewController::devices() { return rtcDevices(); }

// ---- the bridge's listener

void MeetingTabbarViewController::registerDeviceListener() {
  if (!deviceListener_) deviceListener_ = std::make_unique<tabbardevices_local::DefaultDeviceListener>(this);
  deviceListenerApi_ = &rtcDevices();
  deviceListenerApi_->setAudioDeviceTestDelegate(deviceListener_.get());
}

void MeetingTabbarViewController::unregisterDeviceListener() {
  // Only the device set it was given to, while that is still the one in use
  // (a test's stand-in may be gone already).
  if (deviceListenerApi_ != nullptr && deviceListenerApi_ == &rtcDevices()) {
    deviceListenerApi_->setAudioDeviceTestDelegate(nullptr);
  }
  deviceListenerApi_ = nullptr;
}

MenuExtendViewController* MeetingTabbarViewController::deviceMenu() {
  if (menuExtendViewController == nullptr) menuExtendViewController = MenuExtendViewController::shareInstance();
  return menuExtendViewController;
}

// ---- counts and names

int MeetingTabbarViewController::checkExistInputDevice() {
  tabbardevices_local::deviceLog("MeetingTabbar checkExistInputDevice");
  const int count = devices().audioDevicesNumber(0);
  existInputDevice = count > 0;
  return count;
}

bool MeetingTabbarViewController::checkIsExistCamera() {
  if (!devices().cameraCapturerDevices().empty()) return true;
  for (MeetingTabbarButton* camera : {cameraButton, rtcLargeMeetingCameraButton}) {
    camera->setImageName(QStringLiteral("摄像头-关闭-normal"));
    camera->setState(1);
  }
  return false;
}

void MeetingTabbarViewController::getCurrentMicrophoneNameWithIndex(int index) {
  selectedMicNameString = devices().audioDeviceName(static_cast<int16_t>(index), 0);
}

void MeetingTabbarViewController::getCurrentSpeakerNameWithIndex(int index) {
  selectedSpeakerNameString = devices().audioDeviceName(static_cast<int16_t>(index), 1);
  tabbardevices_local::deviceLog("MeetingTabbar getCurrentSpeakerNameWithIndex = " + selectedSpeakerNameString);
}

void MeetingTabbarViewController::getCurrentCameraNameWithIndex(int index) {
  const std::vector<mtrtcmphost::RtcCameraDevice> cameras = devices().cameraCapturerDevices();
  if (index < 0 || static_cast<size_t>(index) >= cameras.size()) return;
  selectedCameraNameString = cameras[static_cast<size_t>(index)].localizedName;
  tabbardevices_local::deviceLog("getCurrentCameraNameWithIndex _selectedCameraNameString = " +
                                 selectedCameraNameString);
}

// ---- the poll

void MeetingTabbarViewController::checkHardwareDeviceCount() {
  mtrtcmphost::RtcDeviceApi& bridge = devices();
  const std::vector<mtrtcmphost::RtcCameraDevice> cameras = bridge.cameraCapturerDevices();
  existCameraDevice = !cameras.empty();
  meetingpresenters::DeviceCounts kept{microphoneDeviceCount, outputDeviceCount, cameraDeviceCount};
  const meetingpresenters::DeviceCounts seen{bridge.audioDevicesNumber(0), bridge.audioDevicesNumber(1),
                                             static_cast<int64_t>(cameras.size())};
  const meetingpresenters::DeviceCountChanges changes = meetingpresenters::pollDeviceCounts(kept, seen);
  // Each new count is stored before its reaction is scheduled: a second
  // poll inside the delay schedules nothing more.
  microphoneDeviceCount = kept.inputs;
  outputDeviceCount = kept.outputs;
  cameraDeviceCount = kept.cameras;
  const int delay = static_cast<int>(meetingpresenters::kDeviceCountReactionDelayMs);
  if (changes.cameras) cameraDeviceCountChange();
  if (changes.outputs) uitimer::after(delay, this, [this] { outputCountChange(); });
  if (changes.inputs) uitimer::after(delay, this, [this] { inputCountChange(); });
}

// ---- reactions

void MeetingTabbarViewController::refreshDeviceMenu(int kind) {
  MenuExtendViewController* menu = deviceMenu();
  if (menu == nullptr || !meetingpresenters::menuRefreshActs(menu->isViewInSuperview(), menu->menuType(), kind)) return;
  if (kind == meetingpresenters::kDeviceKindInput)
    tabbardevices_local::deviceLog("MeetingTabbarViewController inputCountChange");
  menu->closeMenuExtendView();
  // The arrow's action reports its tag: the meeting view opens the menu
  // again with the fresh list.
  if (kind == meetingpresenters::kDeviceKindInput) {
    microphoneArrowButtonClicked();
  } else if (kind == meetingpresenters::kDeviceKindOutput) {
    speakerArrowButtonClicked();
  } else {
    cameraArrowButtonClicked();
  }
}

void MeetingTabbarViewController::inputCountChange() {
  using tabbardevices_local::deviceLog;
  const int refresh = static_cast<int>(meetingpresenters::kDeviceMenuRefreshDelayMs);
  uitimer::after(refresh, this, [this] { refreshDeviceMenu(meetingpresenters::kDeviceKindInput); });
  deviceLog("_selectedMicNameString = " + selectedMicNameString);
  mtrtcmphost::RtcDeviceApi& bridge = devices();
  std::vector<std::string> names;
  for (int i = 0; i < microphoneDeviceCount; ++i) {
    names.push_back(bridge.audioDeviceName(static_cast<int16_t>(i), 0));
    deviceLog("i = " + tabbardevices_local::num(i) + "  micName = " + names.back());
  }
  const std::optional<int> kept =
      meetingpresenters::indexOfKeptDevice(names, selectedMicNameString, microphoneDeviceCount);
  if (kept) {
    deviceLog("MeetingTabbarViewController microphoneDevice isExist");
    const auto index = static_cast<int16_t>(*kept);
    DeviceCalls::shared().run("", [index](mtrtcmphost::RtcDeviceApi& d) { (void)d.changeAudioDevice(index, 0); });
    return;
  }
  // The first device's name is kept only once the switch to it succeeded.
  QPointer<MeetingTabbarViewController> self(this);
  deviceMenu()->selectFirstInputDevice([self](bool ok) {
    if (ok && self != nullptr) self->getCurrentMicrophoneNameWithIndex(0);
  });
}

void MeetingTabbarViewController::outputCountChange() {
  using tabbardevices_local::deviceLog;
  const int refresh = static_cast<int>(meetingpresenters::kDeviceMenuRefreshDelayMs);
  uitimer::after(refresh, this, [this] { refreshDeviceMenu(meetingpresenters::kDeviceKindOutput); });
  deviceLog("_selectedSpeakerNameString = " + selectedSpeakerNameString);
  mtrtcmphost::RtcDeviceApi& bridge = devices();
  std::vector<std::string> names;
  for (int i = 0; i < outputDeviceCount; ++i) {
    names.push_back(bridge.audioDeviceName(static_cast<int16_t>(i), 1));
    deviceLog("i = " + tabbardevices_local::num(i) + "  speakerName = " + names.back());
  }
  const std::optional<int> kept =
      meetingpresenters::indexOfKeptDevice(names, selectedSpeakerNameString, outputDeviceCount);
  if (kept) {
    deviceLog("ieExistSelectedSpeaker = YES");
    const auto index = static_cast<int16_t>(*kept);
    DeviceCalls::shared().run("", [index](mtrtcmphost::RtcDeviceApi& d) { (void)d.changeAudioDevice(index, 1); });
    return;
  }
  QPointer<MeetingTabbarViewController> self(this);
  deviceMenu()->selectFirstOutputDevice([self](bool ok) {
    if (ok && self != nullptr) self->getCurrentSpeakerNameWithIndex(0);
  });
}

void MeetingTabbarViewController::cameraDeviceCountChange() {
  using tabbardevices_local::deviceLog;
  deviceLog("MeetingTabbar cameraDeviceCountChange");
  const int refresh = static_cast<int>(meetingpresenters::kDeviceMenuRefreshDelayMs);
  uitimer::after(refresh, this, [this] { refreshDeviceMenu(meetingpresenters::kDeviceKindCamera); });
  deviceLog("cameraDeviceCountChange _selectedCameraNameString = " + selectedCameraNameString);
  // One enumeration of the cameras serves every name.
  const std::vector<mtrtcmphost::RtcCameraDevice> cameras = devices().cameraCapturerDevices();
  std::vector<std::string> names;
  for (int64_t i = 0; i < cameraDeviceCount; ++i) {
    names.push_back(static_cast<size_t>(i) < cameras.size() ? cameras[static_cast<size_t>(i)].localizedName
                                                            : std::string());
    deviceLog("cameraDeviceCountChange i = " + tabbardevices_local::num(i) + "  cameraName = " + names.back());
  }
  if (meetingpresenters::indexOfKeptDevice(names, selectedCameraNameString, cameraDeviceCount)) {
    deviceLog("cameraDeviceCountChange ieExistSelectedCamera = YES");
  } else {
    QPointer<MeetingTabbarViewController> self(this);
    deviceMenu()->selectFirstCameraDevice([self](bool ok) {
      if (ok && self != nullptr) self->getCurrentCameraNameWithIndex(0);
    });
  }

  const meetingpresenters::CameraLook look =
      meetingpresenters::cameraLookAfterCountChange(existCameraDevice, cameraButton->state(), isMouseOnCamera);
  if (look.state) cameraButton->setState(*look.state);
  if (look.image) cameraButton->setImageName(QString::fromStdString(*look.image));
  if (look.tellMeetingView && *look.tellMeetingView && delegate != nullptr) delegate->cameraDeviceCountChange(true);
  if (look.tellSharingToolbar) MeetingSharingViewController::shareInstance()->setExistCamera(true);
  if (look.tellMeetingView && !*look.tellMeetingView && delegate != nullptr) delegate->cameraDeviceCountChange(false);
}

// ---- the system's default device

void MeetingTabbarViewController::rtcHelperAudioDeviceChangedWithType(int type) {
  using tabbardevices_local::deviceLog;
  deviceLog("MeetingTabbarViewController audioDeviceChangedWithType");
  if (!orb::OrbModel::getIsInMeeting()) {
    deviceLog("MeetingTabbarViewController NotInMeeting Return");
    return;
  }
  if (type != meetingpresenters::kDeviceKindInput) return;
  // The flag of the last checkExistInputDevice: nothing is counted here.
  microphoneGifImageView->setVisible(existInputDevice);
  if (delegate != nullptr) delegate->microphoneDeviceCountChange(existInputDevice);
  const meetingpresenters::MicrophoneLook look = meetingpresenters::microphoneLookAfterDefaultInputChange(
      isMouseOnMicrophone, existInputDevice, microphoneButton->state());
  microphoneButton->setImageName(QString::fromStdString(look.image));
  if (look.state) microphoneButton->setState(*look.state);
  if (look.animationShown) microphoneGifImageView->setVisible(*look.animationShown);
  if (look.keptNameToNone) selectedMicNameString = meetingpresenters::kNoDeviceName;
}

}  // namespace orbui
