#pragma once
// MeetingHelp's conversions of rates for the meeting and agenda models: the
// resolution of a call rate (MeetingHelp::getNormalResolutionByCallRate,
// orb/meetinghelp.h) and the bit rate of a picture quality index.

#include <cstdint>

#include "orb/meetinghelp.h"

namespace orb {

// The bit rate in kbit/s of a picture quality index: 0 -> 2048, 1 -> 1024,
// 2 -> 256, any other (negative ones too) -> 192. It belongs beside
// MeetingHelp's other operation and answers the same as its class form will.
uint32_t getBitRateByPictureQuality(int32_t quality);

}  // namespace orb
