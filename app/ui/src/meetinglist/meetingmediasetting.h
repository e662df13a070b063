#pragma once
// The camera and microphone choices the meetings tab's forms share: stored
// at once in the system settings ("LocalCameraState", "MicrophoneState"),
// read back as on / off (a missing key reads off).

namespace orbui {

inline constexpr const char* kMeetingCameraSettingKey = "LocalCameraState";
inline constexpr const char* kMeetingMicrophoneSettingKey = "MicrophoneState";

// Whether the stored choice under `key` is on.
bool meetingMediaSettingOn(const char* key);
// Stores the choice under `key`.
void storeMeetingMediaSetting(const char* key, bool on);

}  // namespace orbui
