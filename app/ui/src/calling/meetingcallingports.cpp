// The outgoing-call window's default surroundings: the media bridge's
// camera and the video tiles' local preview, and the main window.
#include <QWidget>

#include <memory>

#include "calling/meetingcallingviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/devicecalls.h"
#include "mtrtcmphost/rtchelper.h"
#include "video/videotile.h"

namespace orbui {

namespace callingports {

class BridgePorts : public MeetingCallingPorts {
 public:
  // The camera's start and stop go through the device thread, in order
  // with the meeting window's: the window never waits for the bridge.
  bool isCameraCapturerRunning() override { return DeviceCalls::shared().cameraCapturerRunning(); }
  void startCameraCapturerDevice() override { DeviceCalls::shared().setCameraCapturerRunning(true); }
  void stopCameraCapturerDevice() override { DeviceCalls::shared().setCameraCapturerRunning(false); }
  QWidget* cameraCapturerPreviewLayer() override {
    if (!rtc().localPreviewTrack()) return nullptr;
    return factory().cameraCapturerPreviewLayer();
  }
  void bringMainWindowToFront() override {
    OrbMacWindowController::shareInstance<MasterWindowController>()->showCentredAndActivate();
  }

 private:
  static mtrtcmphost::RtcHelper& rtc() { return mtrtcmphost::RtcHelper::sharedInstance(); }
  // The tiles' factory the application installed (it holds the one
  // preview the meeting window shares); installed here when the start did
  // not.
  static QtVideoViewFactory& factory() {
    std::shared_ptr<QtVideoViewFactory> installed = QtVideoViewFactory::installed();
    if (!installed) installed = QtVideoViewFactory::installApplicationFactory();
    return *installed;
  }
};

}  // namespace callingports

std::shared_ptr<MeetingCallingPorts> makeDefaultCallingPorts() { return std::make_shared<callingports::BridgePorts>(); }

}  // namespace orbui
