#pragma once
// The video codec settings record of the video coding module: a plain
// fixed-size record, copied as a whole and compared field by field. A
// value-made record is all zero.

#include <cstdint>
#include <cstring>

#include "modules/video_coding/main/source/video_coding_types.h"

namespace webrtc {

constexpr int kVideoPayloadNameSize = 32;
constexpr int kVideoMaxStreams = 4;

// VP8 encoder settings; only compared by the codec database.
struct VideoCodecVP8Settings {
  bool pictureLossIndicationOn = false;
  bool feedbackModeOn = false;
  int32_t complexity = 0;
  int32_t resilience = 0;
  uint8_t numberOfTemporalLayers = 0;
  bool denoisingOn = false;
  bool errorConcealmentOn = false;
  bool automaticResizeOn = false;
  bool frameDroppingOn = false;
  int32_t keyFrameInterval = 0;
  bool operator==(const VideoCodecVP8Settings&) const = default;
};

// Codec-specific settings: the VP8 settings for kVideoCodecVP8, one byte
// for kVideoCodecOneByte.
struct VideoCodecSpecific {
  VideoCodecVP8Settings VP8;
  uint8_t oneByte = 0;
};

// One stream of a multi-stream send codec; only compared.
struct VideoStreamDescription {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t numberOfTemporalLayers = 0;
  uint32_t maxBitrate = 0;
  uint32_t targetBitrate = 0;
  uint32_t minBitrate = 0;
  uint32_t qpMax = 0;
  bool operator==(const VideoStreamDescription&) const = default;
};

struct VideoCodecRecord {
  VideoCodecKind kind = kVideoCodecVP8;  // 0 in an all-zero record
  char plName[kVideoPayloadNameSize] = {};
  uint8_t plType = 0;  // 0: none
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t startBitrate = 0;  // kbit/s
  uint32_t maxBitrate = 0;    // kbit/s; 0: derive
  uint32_t minBitrate = 0;    // kbit/s
  uint8_t maxFramerate = 0;
  VideoCodecSpecific codecSpecific;
  int32_t codecParameter = 0;
  uint8_t numberOfStreams = 0;  // at most kVideoMaxStreams
  VideoStreamDescription streams[kVideoMaxStreams];
  int32_t mode = 0;
  const void* extraOptions = nullptr;  // compared by identity

  void SetName(const char* name) {
    std::memset(plName, 0, sizeof(plName));
    if (name != nullptr) std::strncpy(plName, name, sizeof(plName) - 1);
  }
};

}  // namespace webrtc
