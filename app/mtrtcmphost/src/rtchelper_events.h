#pragma once
// The bridge's event messages (Ev_MtRtcUi_*_Ntf) as the facade takes them:
// read from the decoded message, checked (ids at most 128 bytes, kinds,
// pairwise lists) and turned into one event. Nothing of the bridge's is
// trusted: a message that fails a check is refused whole, with the reason.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mtrtcmphost/rtcdevices_api.h"
#include "mtrtcmphost/rtchelper_api.h"

class CMtMsg;

namespace mtrtcmphost {

// The longest track or stream id the facade takes from the bridge.
inline constexpr size_t kMaxRtcIdBytes = 128;
// The most devices of one kind (audio inputs, outputs, cameras) the facade
// takes from the bridge; a device's name and id fit kMaxRtcIdBytes.
inline constexpr int kMaxRtcDevices = 64;

// The audio devices of one kind as the bridge listed them: count negative
// when it could not count them (no names then).
struct RtcUiAudioSide {
  int16_t count = -1;
  std::vector<std::string> names;
  int16_t index = 0;
};

struct RtcUiEvent {
  enum class Kind {
    kLog,
    kDidReceiveRemoteTrack,
    kDidRemoveRemoteTrack,
    kDidSetLocalTrack,
    kAudioTrackCanBeHeard,
    kVideoTrackHasFrame,
    kStatus,
    kMixAudioArray,
    kMixAudioMap,
    kStatistic,
    kNetAnomaly,
    kNeedRtcPlayAgain,
    kCameraCapturer,
    kDevices,             // the bridge's devices
    kAudioDeviceChanged,  // number: the type
    kDeviceAnswer,        // seq, flag (done), volume, the settings camera's preview
    kAudioPower,          // power, number: the type
  };
  Kind kind = Kind::kLog;
  std::string text;                        // kLog
  RtcTrack track;                          // the track events; kCameraCapturer's and kDeviceAnswer's preview
  bool hasTrack = false;                   // kCameraCapturer, kDeviceAnswer: a preview came
  uint64_t width = 0;                      // kDidSetLocalTrack
  uint64_t height = 0;
  std::map<std::string, bool> flags;       // heard, has frame
  bool hasList = false;                    // heard: a list came
  std::vector<std::string> list;
  bool flag = false;                       // isLocal, needRtcPlay, again, running
  int32_t number = 0;                      // status, data type
  std::vector<std::string> trackIds;       // kMixAudioArray
  std::vector<uint32_t> csrcs;
  std::map<std::string, uint32_t> csrcMap; // kMixAudioMap
  uint32_t seq = 0;
  bool hasRows = false;                    // kStatistic
  std::vector<RtcStatsData> rows;
  RtcUiAudioSide inputs;                   // kDevices
  RtcUiAudioSide outputs;
  std::vector<RtcCameraDevice> cameras;
  int16_t cameraIndex = 0;
  uint32_t volume = 0;                     // kDeviceAnswer
  double power = 0;                        // kAudioPower
};

// The event of one message; nullopt (why set) for a message that is not an
// event of the bridge or fails a check.
std::optional<RtcUiEvent> DecodeRtcUiEvent(const CMtMsg& msg, std::string* why);

}  // namespace mtrtcmphost
