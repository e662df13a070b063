// RtcStatsData: one stream's statistics as the engine delivers them to the
// desktop's quality monitor, also used as the tracking entry that keeps a
// stream's last cumulative counters between statistics ticks.
//
// The two values whose names end in Percent are fractions (0.25 is a quarter
// of the packets). -1 marks a value not measured yet.

#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace mtrtcmp {

// The text values of one statistics report or object, by key.
using StatsValues = std::map<std::string, std::string>;

// A report's value by its key; null when the report does not carry it.
inline const std::string* StatsFind(const StatsValues& values, const char* key) {
  auto it = values.find(key);
  return it == values.end() ? nullptr : &it->second;
}

// A text's leading integer (0 when it has none), as the reports write them.
inline int64_t StatsInt(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// A report's integer value by its key; `otherwise` when the report does not
// carry it.
inline int64_t StatsIntOr(const StatsValues& values, const char* key, int64_t otherwise = 0) {
  const std::string* text = StatsFind(values, key);
  return text ? StatsInt(*text) : otherwise;
}

class RtcStatsData {
 public:
  std::string trackId;  // "googTrackId"; empty when the report has none
  int64_t ssrc = 0;     // standard statistics only
  int32_t rid = 0;      // simulcast layer, standard statistics only
  double jitter = -1.0;         // far end's jitter, seconds (standard only)
  double roundTripTime = -1.0;  // seconds (standard only)
  bool isRtpStats = false;      // built from standard statistics
  int64_t bitrate = 0;          // kbit/s
  int64_t transferBytes = 0;    // cumulative bytes sent or received
  int32_t mediaType = 0;        // 0 audio, 1 video
  uint32_t frameWidth = 0;
  uint32_t frameHeigth = 0;
  std::string protocol;  // codec name ("googCodecName")
  uint32_t frameRate = 0;
  int64_t frameCount = 0;
  long double packageLostPercent = 0;  // cumulative loss, 0..1
  int64_t packageLost = -1;            // cumulative packets lost
  int64_t package = 0;                 // cumulative packets sent or received
  long double realTimePackageLostPercent = -1;  // loss over the last tick, 0..1
};

// The tracking tables: key (track id, or an SSRC text) to entry.
using RtcStatsDictionary = std::map<std::string, RtcStatsData>;

}  // namespace mtrtcmp
