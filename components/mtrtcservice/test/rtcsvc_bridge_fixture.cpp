// The real media bridge for the service's tests (see rtcsvc_bridge.h).

#include "rtcsvc_bridge.h"

#include <memory>
#include <vector>

#include "mtrtcmp/mtrtcmp.h"

namespace rtcsvctest {

void StartRealBridge(mtbustest::BusHarness& bus, std::optional<mtrtcmptest::ScopedCameraModule>& camera,
                     const char* cameraId, const char* cameraName) {
  camera.emplace(std::make_shared<mtrtcmptest::FakeCameraModule>(
      std::vector<mtrtcmptest::FakeCameraModule::Camera>{
          mtrtcmptest::FakeCameraModule::Camera720p(cameraId, cameraName)},
      /*paced=*/true));
  MtRtcMpConfig(0, 0, 0);
  bus.Start(
      "MtRtcMp", [] { return MtRtcMpStart(); }, [] { return MtRtcMpStop(); });
}

}  // namespace rtcsvctest
