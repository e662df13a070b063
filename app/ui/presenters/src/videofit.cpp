/*
 * Derives a tile's microphone state and mark; muting outranks being heard, and having no input
 * device counts as muted.
 */
#include "meetingpresenters/videofit.h"

namespace meetingpresenters {

TileMicState localMicState(int inputDevices, bool meetingMute, bool localCanBeHeard) {
  if (inputDevices == 0) return {false, true};
  return {meetingMute ? false : localCanBeHeard, meetingMute};
}

MicMark micMark(bool heard, bool muted) {
  if (muted) return MicMark::kOff;
  return heard ? MicMark::kSpeaking : MicMark::kOn;
}

}  // namespace meetingpresenters
