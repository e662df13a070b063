#pragma once
// The toolbar's device rules: the poll of the device counts, finding the
// kept device again by its name, what the kept name becomes after falling
// back to the first device, the looks of the microphone and camera buttons
// after a device change, and when the delayed menu refresh acts.
//
// Device kinds: 0 audio input (microphone), 1 audio output (speaker),
// 2 camera (the device menu's types are the same numbers).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace meetingpresenters {

inline constexpr int kDeviceKindInput = 0;
inline constexpr int kDeviceKindOutput = 1;
inline constexpr int kDeviceKindCamera = 2;

// A changed audio count is acted on this long after the poll saw it; the
// open menu of the changed kind is refreshed this long after the reaction.
inline constexpr int64_t kDeviceCountReactionDelayMs = 1500;
inline constexpr int64_t kDeviceMenuRefreshDelayMs = 1000;

// The kept name once the last input device is gone.
inline constexpr const char* kNoDeviceName = "None";

struct DeviceCounts {
  int inputs = 0;
  int outputs = 0;
  int64_t cameras = 0;
};

// Which counts the poll found changed. The cameras are acted on at once,
// the audio kinds kDeviceCountReactionDelayMs later.
struct DeviceCountChanges {
  bool cameras = false;
  bool outputs = false;
  bool inputs = false;
  bool any() const { return cameras || outputs || inputs; }
};

// The poll: every count seen that differs from the kept one is stored in
// `kept` at once (so a second poll inside the delay schedules nothing more)
// and reported as changed.
DeviceCountChanges pollDeviceCounts(DeviceCounts& kept, const DeviceCounts& seen);

// The first index below `limit` (and below the list's size) whose name is
// not empty and equals `kept` exactly; nullopt when none does (also for a
// limit of 0 or less). Two devices of one name: the first.
std::optional<int> indexOfKeptDevice(const std::vector<std::string>& names, const std::string& kept, int64_t limit);

// The kept name after falling back to the first device: the first device's
// name only when the switch to it succeeded, the old name otherwise.
std::string nameAfterFirstDeviceFallback(const std::string& kept, bool switched, const std::string& firstName);

// The delayed menu refresh of a changed kind acts only while the menu is
// open and shows that kind.
bool menuRefreshActs(bool menuOpen, int menuType, int changedKind);

// The microphone button after a change of the system's default input
// device (the bar's image; the state and the animation where they change;
// whether the kept microphone name becomes kNoDeviceName).
struct MicrophoneLook {
  std::string image;
  std::optional<int> state;
  std::optional<bool> animationShown;
  bool keptNameToNone = false;
};
MicrophoneLook microphoneLookAfterDefaultInputChange(bool pointerOnMicrophone, bool inputExists, int buttonState);

// The normal bar's camera button after a change of the camera count: the
// image and state where they change, what the meeting view is told
// (cameraDeviceCountChange: nullopt for nothing), and whether the sharing
// toolbar learns that a camera exists.
struct CameraLook {
  std::optional<std::string> image;
  std::optional<int> state;
  std::optional<bool> tellMeetingView;
  bool tellSharingToolbar = false;
};
CameraLook cameraLookAfterCountChange(bool cameraExists, int buttonState, bool pointerOnCamera);

}  // namespace meetingpresenters
