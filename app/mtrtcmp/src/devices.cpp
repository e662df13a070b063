// Cameras, the still image, the audio devices and the device lists of the
// device agent.

#include "rtclog.h"
#include "webrtchelper.h"

namespace mtrtcmp {

void WebRTCHelper::requestCameraList() { RtcLog("WebRTCHelper requestCameraList"); }

void WebRTCHelper::requestUpdateCameraList() { RtcLog("WebRTCHelper requestUpdateCameraList"); }

void WebRTCHelper::requestMicphoneList() { RtcLog("WebRTCHelper requestMicphoneList"); }

void WebRTCHelper::requestUpdateMicphoneList() { RtcLog("WebRTCHelper requestUpdateMicphoneList"); }

}  // namespace mtrtcmp
