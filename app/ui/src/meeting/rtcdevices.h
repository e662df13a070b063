#pragma once
// The media bridge's devices and capture as the meeting window reaches them:
// the desktop's facade (mtrtcmphost::RtcHelper) unless a test put a stand-in
// in its place.

#include "mtrtcmphost/rtcdevices_api.h"

namespace orbui {

// The devices in use (never null).
mtrtcmphost::RtcDeviceApi& rtcDevices();
// A stand-in in place of the facade (null: the facade again). Not owned.
void setRtcDevices(mtrtcmphost::RtcDeviceApi* devices);

}  // namespace orbui
