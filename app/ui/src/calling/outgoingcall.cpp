// The shared steps of an outgoing call.
#include "calling/outgoingcall.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <mutex>
#include <utility>

#include "base/orbmacwindowcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/configfile.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace outgoingcall_local {

std::mutex& outgoingCallSinkLock() {
  static std::mutex lock;
  return lock;
}

std::function<void(const mtrtcmphost::RtcConfigData&)>& outgoingCallSink() {
  static std::function<void(const mtrtcmphost::RtcConfigData&)> sink;
  return sink;
}

bool outgoingCallSettingOn(const char* key) {
  const auto value = orb::ConfigFileController::getSystemSettingPathValueWithKey(key);
  return value && value->boolValue();
}

}  // namespace outgoingcall_local

bool outgoingCallAllowed(const std::function<void(const QString&)>& tell) {
  if (!orb::NetworkStatesUtil::isEnableNetwork()) {
    if (tell) tell(QStringLiteral("网络异常，请检查网络设置。"));
    return false;
  }
  if (!orb::OrbModel::getRegisterMeetingServerSuccess()) return false;
  if (orb::OrbModel::getIsInMeeting()) {
    if (tell) {
      tell(orb::OrbModel::getIsMeetingInComing() ? QStringLiteral("当前已有一路通话")
                                                 : QStringLiteral("当前正在会议中"));
    }
    return false;
  }
  return true;
}

void showOutgoingCallWindow(QWidget* view) {
  if (view != nullptr) {
    if (QWidget* holder = view->window(); holder != nullptr && holder != view) holder->hide();
  }
  OrbMacWindowController::shareInstance<MeetingCallingWidonwController>()->showCentred();
}

OutgoingCallMedia outgoingCallSettings() {
  OutgoingCallMedia media;
  media.camera = outgoingcall_local::outgoingCallSettingOn("LocalCameraState");
  media.microphone = outgoingcall_local::outgoingCallSettingOn("MicrophoneState");
  return media;
}

void startOutgoingCallMedia(const OutgoingCallMedia& media) {
  mtrtcmphost::RtcConfigData config;
  config.isCameraOn = orb::PrivacyUtil::cameraPermissionCheck() && media.camera;
  config.isMicrophoneOn = orb::PrivacyUtil::microphonePermissionCheck() && media.microphone;
  config.staticImageWidth = 1280;
  config.staticImageHeight = 704;
  std::function<void(const mtrtcmphost::RtcConfigData&)> sink;
  {
    std::lock_guard<std::mutex> guard(outgoingcall_local::outgoingCallSinkLock());
    sink = outgoingcall_local::outgoingCallSink();
  }
  if (sink) {
    sink(config);
  } else {
    mtrtcmphost::RtcHelper::sharedInstance().initWithConfig(config);
  }
}

void setOutgoingCallRtcSink(std::function<void(const mtrtcmphost::RtcConfigData&)> sink) {
  std::lock_guard<std::mutex> guard(outgoingcall_local::outgoingCallSinkLock());
  outgoingcall_local::outgoingCallSink() = std::move(sink);
}

}  // namespace orbui
