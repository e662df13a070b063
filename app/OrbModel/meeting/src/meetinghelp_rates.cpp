// The bit rate of a picture quality index (orb/meeting/meetinghelp.h).
#include "orb/meeting/meetinghelp.h"

namespace orb {

uint32_t getBitRateByPictureQuality(int32_t quality) {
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
