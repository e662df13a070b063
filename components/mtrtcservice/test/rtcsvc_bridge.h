#pragma once
// The real media bridge "MtRtcMp" in this process, for the service's tests:
// a paced fake 720p camera in place of the V4L2 module, the bridge's
// configuration and its start on the harness (the harness stops it).
//
//   std::optional<mtrtcmptest::ScopedCameraModule> camera_;
//   rtcsvctest::StartRealBridge(bus, camera_, "env-camera", "Env Camera");

#include <optional>

#include "fake_camera_module.h"
#include "mtbustest/bus_harness.h"

namespace rtcsvctest {

// Installs the camera into `camera` (the program's module comes back when
// it ends, after the harness stopped the bridge) and starts the bridge.
void StartRealBridge(mtbustest::BusHarness& bus, std::optional<mtrtcmptest::ScopedCameraModule>& camera,
                     const char* cameraId, const char* cameraName);

}  // namespace rtcsvctest
