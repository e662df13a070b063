// The facade's devices and capture: the mirror of the bridge's device lists
// and the bounded commands. First forms: nothing is bound to the bridge yet
// (the reads answer "none", the commands false).
#include <string>
#include <vector>

#include "mtrtcmphost/rtchelper.h"

namespace mtrtcmphost {

int16_t RtcHelper::audioDevicesNumber(int32_t /*type*/) { return -1; }
std::string RtcHelper::audioDeviceName(int16_t /*index*/, int32_t /*type*/) { return {}; }
int16_t RtcHelper::audioDeviceIndexWithType(int32_t /*type*/) { return 0; }
bool RtcHelper::changeAudioDevice(int16_t /*index*/, int32_t /*type*/) { return false; }
bool RtcHelper::setAudioDeviceVolume(uint32_t /*volume*/, int32_t /*type*/) { return false; }
bool RtcHelper::audioDeviceVolume(uint32_t* /*volume*/, int32_t /*type*/) { return false; }
std::vector<RtcCameraDevice> RtcHelper::cameraCapturerDevices() { return {}; }
int16_t RtcHelper::cameraCapturerDeviceIndex() { return 0; }
bool RtcHelper::setCameraCapturerDevice(int16_t /*index*/) { return false; }
void RtcHelper::restartCameraCapturerDevice() {}
void RtcHelper::setAudioDeviceTestDelegate(RtcAudioDeviceTestDelegate* /*delegate*/) {}
bool RtcHelper::setStaticImage(const std::string& /*path*/) { return false; }
bool RtcHelper::startDesktopCapturerWithExcludedWindowId(uint64_t /*windowId*/) { return false; }
void RtcHelper::stopDesktopCapturer() {}

}  // namespace mtrtcmphost
