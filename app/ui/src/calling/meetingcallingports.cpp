// The outgoing-call window's default surroundings: the media bridge's
// camera and the video tiles' local preview, and the main window.
#include <QWidget>

#include <memory>

#include "calling/meetingcallingviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "mtrtcmphost/rtchelper.h"
#include "video/videotile.h"

namespace orbui {

namespace callingports {

class BridgePorts : public MeetingCallingPorts {
 public:
  bool isCameraCapturerRunning() override { return rtc().isCameraCapturerRunning(); }
  void startCameraCapturerDevice() override { rtc().startCameraCapturerDevice(); }
  void stopCameraCapturerDevice() override { rtc().stopCameraCapturerDevice(); }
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
  // preview), else one of our own.
  static QtVideoViewFactory& factory() {
    if (auto installed = std::dynamic_pointer_cast<QtVideoViewFactory>(orb::VideoViewFactory::defaultFactory())) {
      held_ = installed;
    } else if (!held_) {
      held_ = std::make_shared<QtVideoViewFactory>();
    }
    return *held_;
  }
  static inline std::shared_ptr<QtVideoViewFactory> held_;
};

}  // namespace callingports

std::shared_ptr<MeetingCallingPorts> makeDefaultCallingPorts() { return std::make_shared<callingports::BridgePorts>(); }

}  // namespace orbui
