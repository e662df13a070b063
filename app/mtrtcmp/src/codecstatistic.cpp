// The guard's codec statistic and the media-collect reports.

#include "rtclog.h"
#include "webrtchelper.h"

namespace mtrtcmp {

void WebRTCHelper::statisticForMediaCollect() {}

void WebRTCHelper::requestCodecStatistic() { RtcLog("WebRTCHelper requestCodecStatistic"); }

}  // namespace mtrtcmp
