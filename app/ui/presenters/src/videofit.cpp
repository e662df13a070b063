#include "meetingpresenters/videofit.h"

namespace meetingpresenters {

MicMark micMark(bool heard, bool muted) {
  if (muted) return MicMark::kOff;
  return heard ? MicMark::kSpeaking : MicMark::kOn;
}

}  // namespace meetingpresenters
