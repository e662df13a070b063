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
};

}  // namespace orb
