// The outgoing-call window's default surroundings: the media bridge's
// camera and its preview, the application's ring, the main window.
#include <QWidget>

#include <memory>

#include "calling/meetingcallingviewcontroller.h"
#include "mtrtcmphost/rtchelper.h"

namespace orbui {

namespace callingports {

class BridgePorts : public MeetingCallingPorts {
 public:
  bool isCameraCapturerRunning() override { return rtc().isCameraCapturerRunning(); }
  void startCameraCapturerDevice() override { rtc().startCameraCapturerDevice(); }
  void stopCameraCapturerDevice() override { rtc().stopCameraCapturerDevice(); }
  QWidget* makeCameraPreviewView(QWidget* parent) override {
    if (!rtc().localPreviewTrack()) return nullptr;
    auto* view = new QWidget(parent);
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, QColor(20, 20, 20));
    view->setPalette(palette);
    return view;
  }
  void playSound(const std::string& name, const std::string& type, bool loop) override {
    (void)name;
    (void)type;
    (void)loop;
  }
  void stopPlaySound() override {}
  void bringMainWindowToFront() override {}

 private:
  static mtrtcmphost::RtcHelper& rtc() { return mtrtcmphost::RtcHelper::sharedInstance(); }
};

}  // namespace callingports

std::shared_ptr<MeetingCallingPorts> makeDefaultCallingPorts() { return std::make_shared<callingports::BridgePorts>(); }

}  // namespace orbui
