// Flow control from the server, the microphone's mute and the speaker's
// quiet.

#include "rtclog.h"
#include "webrtchelper.h"

namespace mtrtcmp {

void WebRTCHelper::setQuiet(bool on) {
  RtcLog("mtrtcmp setQuiet:%d begin", on ? 1 : 0);
  if (on != isQuiet) {
    bool receiving = false;
    {
      std::lock_guard<std::mutex> lock(pcMutex);
      receiving = mainStreamReceivePeerConnection != nullptr;
    }
    if (receiving) {
      isQuiet = on;
      RtcLog("mtrtcmp setQuiet:%d succeed", on ? 1 : 0);
    } else {
      RtcLog("mtrtcmp setQuiet:%d failed", on ? 1 : 0);
    }
  }
  RtcLog("mtrtcmp setQuiet:%d end", on ? 1 : 0);
}

void WebRTCHelper::setMute(bool on) {
  // The track is made and released on the serial queue: change it there.
  auto apply = [this, on] {
    if (mainSendAudioTrack) mainSendAudioTrack->setEnabled(!on);
    isMute = on;
  };
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (queue) {
    queue->Sync(apply);
  } else {
    apply();
  }
}

void WebRTCHelper::flowControlStream(const std::string& streamId, bool isOpen) {
  RtcLog("WebRTCHelper flowControlStream streamId:%s isOpen:%d", streamId.c_str(), isOpen ? 1 : 0);
}

}  // namespace mtrtcmp
