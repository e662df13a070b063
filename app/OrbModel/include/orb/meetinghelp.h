#pragma once
// MeetingHelp: the conversions of rates that the models use when they make a
// meeting or a meeting template (class operations only, no state).

#include <cstdint>

namespace orb {

class MeetingHelp {
 public:
  MeetingHelp() = delete;

  // The resolution (EmMtResolution) for a call rate in kbit/s: below 193
  // CIF (3), up to 512 4CIF (5), up to 2048 720p (17), above 1080p (21).
  static int32_t getNormalResolutionByCallRate(int64_t rate);
  // The bit rate in kbit/s of a picture quality index: 0 -> 2048, 1 -> 1024,
  // 2 -> 256, any other (negative ones too) -> 192.
  static uint32_t getBitRateByPictureQuality(int32_t quality);
};

}  // namespace orb
