/*
 * Picks the device object anew on each call from one atomic pointer: the object set through
 * setRtcDevices, or RtcHelper's shared instance when null. References handed out earlier do not
 * follow a later switch.
 */
#include "meeting/rtcdevices.h"

#include <atomic>

#include "mtrtcmphost/rtchelper.h"

namespace orbui {

namespace rtcdevices_detail {
std::atomic<mtrtcmphost::RtcDeviceApi*> gRtcDevicesStandIn{nullptr};
}  // namespace rtcdevices_detail

mtrtcmphost::RtcDeviceApi& rtcDevices() {
  mtrtcmphost::RtcDeviceApi* standIn = rtcdevices_detail::gRtcDevicesStandIn.load();
  if (standIn != nullptr) return *standIn;
  return mtrtcmphost::RtcHelper::sharedInstance();
}

void setRtcDevices(mtrtcmphost::RtcDeviceApi* devices) { rtcdevices_detail::gRtcDevicesStandIn.store(devices); }

}  // namespace orbui
