// Statistics ticks: per-stream quality records, losses, audio activity,
// mixed-audio sources and the no-received-bytes detector.

#include "rtclog.h"
#include "webrtchelper.h"

namespace mtrtcmp {

void WebRTCHelper::statistic() {}

}  // namespace mtrtcmp
