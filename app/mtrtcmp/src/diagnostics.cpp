// Diagnostics: the bridge's debug commands, the framework log, the
// echo-canceller dump, snapshots, send-buffer dumps, network capture and
// media collection.

#include "rtclog.h"
#include "webrtchelper.h"

namespace mtrtcmp {

void WebRTCHelper::mediaCollect(bool start, uint32_t interval, int32_t codecKind) {
  RtcLog("WebRTCHelper mediaCollect start:%d interval:%u codecKind:%d", start ? 1 : 0, interval, codecKind);
}

}  // namespace mtrtcmp
