#include "meetingpresenters/devicepresenter.h"

#include <cstddef>

namespace meetingpresenters {

DeviceCountChanges pollDeviceCounts(DeviceCounts& kept, const DeviceCounts& seen) {
  DeviceCountChanges changes;
  if (seen.cameras != kept.cameras) {
    kept.cameras = seen.cameras;
    changes.cameras = true;
  }
  if (seen.outputs != kept.outputs) {
    kept.outputs = seen.outputs;
    changes.outputs = true;
  }
  if (seen.inputs != kept.inputs) {
    kept.inputs = seen.inputs;
    changes.inputs = true;
  }
  return changes;
}

std::optional<int> indexOfKeptDevice(const std::vector<std::string>& names, const std::string& kept, int64_t limit) {
  if (kept.empty() || limit <= 0) return std::nullopt;
  const size_t end = static_cast<size_t>(limit) < names.size() ? static_cast<size_t>(limit) : names.size();
  for (size_t i = 0; i < end; ++i) {
    if (!names[i].empty() && names[i] == kept) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::string nameAfterFirstDeviceFallback(const std::string& kept, bool switched, const std::string& firstName) {
  return switched ? firstName : kept;
}

bool menuRefreshActs(bool menuOpen, int menuType, int changedKind) { return menuOpen && menuType == changedKind; }

MicrophoneLook microphoneLookAfterDefaultInputChange(bool pointerOnMicrophone, bool inputExists, int buttonState) {
  const char* suffix = pointerOnMicrophone ? "-hover" : "-normal";
  MicrophoneLook look;
  if (!inputExists) {
    look.image = std::string("静音-开启") + suffix;
    look.state = 1;
    look.animationShown = false;
    look.keptNameToNone = !pointerOnMicrophone;
    return look;
  }
  const bool muted = buttonState != 0;
  look.image = std::string(muted ? "静音-开启" : "静音-关闭") + suffix;
  look.animationShown = !muted;
  return look;
}

CameraLook cameraLookAfterCountChange(bool cameraExists, int buttonState, bool pointerOnCamera) {
  const char* suffix = pointerOnCamera ? "-hover" : "-normal";
  CameraLook look;
  if (!cameraExists) {
    look.state = 1;
    look.image = std::string("摄像头-关闭") + suffix;
    look.tellMeetingView = false;
    return look;
  }
  if (buttonState == 0) {
    look.image = std::string("摄像头-开启") + suffix;
    look.tellMeetingView = true;
  }
  look.tellSharingToolbar = true;
  return look;
}

}  // namespace meetingpresenters
