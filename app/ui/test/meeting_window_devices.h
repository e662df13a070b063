#pragma once
// The devices the meeting toolbar's tests give it through its own port (the
// window's other reads go through the bridge's devices: RtcDevicesDouble).
#include <optional>
#include <string>
#include <vector>

#include "meeting/meetingtabbarviewcontroller.h"

namespace orbuitest {

// The toolbar's devices: one microphone, one loudspeaker, one camera.
class MeetingWindowDevices : public orbui::MeetingTabBarDevices {
 public:
  int audioDevicesNumber(int) override { return 1; }
  std::optional<std::string> audioDeviceName(int index, int type) override {
    if (index != 0) return std::nullopt;
    return std::string(type == 0 ? "Mic" : "Speaker");
  }
  int audioDeviceIndexWithType(int) override { return 0; }
  std::vector<std::string> cameraCapturerDevices() override { return {"Camera"}; }
  int cameraCapturerDeviceIndex() override { return 0; }
};

}  // namespace orbuitest
