// The rate conversions of the meeting models.
#include "orb/meetinghelp.h"

namespace orb {

int32_t MeetingHelp::getNormalResolutionByCallRate(int64_t rate) {
  if (rate < 193) return 3;    // emMtCIF
  if (rate < 513) return 5;    // emMt4CIF
  if (rate < 2049) return 17;  // emMtHD720p1280x720
  return 21;                   // emMtHD1080p1920x1080
}

uint32_t MeetingHelp::getBitRateByPictureQuality(int32_t quality) {
  switch (quality) {
    case 0:
      return 2048;
    case 1:
      return 1024;
    case 2:
      return 256;
    default:
      return 192;
  }
}

}  // namespace orb
