// Flow control from the server, the microphone's mute and the speaker's
// quiet.

#include "rtclog.h"
#include "webrtchelper.h"

namespace mtrtcmp {

// Applies three controls to the connections WebRTCHelper holds: playout on the receiving one, the
// audio track's enabled state, and the encodings of one sent video stream. Quiet acts on the
// calling thread, while mute and stream control go through the serial queue when there is one.
// Stream control maps a stream id to a mid under its lock, then finds the transceiver with that
// mid on the queue.
void WebRTCHelper::setQuiet(bool on) {
  RtcLog("mtrtcmp setQuiet:%d begin", on ? 1 : 0);
  if (on != isQuiet.load()) {
    std::shared_ptr<rtcf::PeerConnection> receiving = selectPeerConnection(EmSub);
    if (receiving) {
      // The audio keeps being received and decoded; only its playout stops.
      receiving->setAudioPlayout(!on);
      // Recorded only after a connection took the change, so a call that found none leaves the old
      // value and the same request can be tried again.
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
    // Kept even when no track exists yet.
    isMute = on;
  };
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (queue) {
    // Sync waits for the block, so the raw `this` it captured stays in use only during this call.
    queue->Sync(apply);
  } else {
    apply();
  }
}

void WebRTCHelper::flowControlStream(const std::string& streamId, bool isOpen) {
  std::string findMid;
  {
    // The lock covers only the lookup; the mid is copied out, and nothing is queued while it is
    // held.
    std::lock_guard<std::mutex> lock(midCondition);
    if (mainStreamSendMidToStreamIdDictionary) {
      for (const auto& [mid, stream] : *mainStreamSendMidToStreamIdDictionary) {
        if (stream == streamId) {
          findMid = mid;
          break;
        }
      }
    }
  }
  if (findMid.empty()) {
    RtcLog("flowControlStream findMid==nil");
    return;
  }
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (!queue) {
    RtcLog("flowControlStream DispatchQueue==nil");
    return;
  }
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  // Holds a weak reference, so a waiting block does not keep the helper alive and does nothing
  // once it is gone.
  queue->Async([weak, findMid, isOpen] {
    std::shared_ptr<WebRTCHelper> self = weak.lock();
    if (!self) return;
    std::shared_ptr<rtcf::PeerConnection> pc = self->selectPeerConnection(EmPub);
    if (!pc) return;
    const std::vector<std::shared_ptr<rtcf::RtpTransceiver>> transceivers = pc->transceivers();
    RtcLog("flowControlStream transceivers count:%d", static_cast<int>(transceivers.size()));
    std::shared_ptr<rtcf::RtpTransceiver> transceiver;
    for (const std::shared_ptr<rtcf::RtpTransceiver>& t : transceivers) {
      if (t && t->mid() == findMid) {
        transceiver = t;
        break;
      }
    }
    if (!transceiver) return;
    std::shared_ptr<rtcf::RtpSender> sender = transceiver->sender();
    std::shared_ptr<rtcf::MediaStreamTrack> track = sender ? sender->track() : nullptr;
    if (!track || track->kind() != "video") return;

    // Stored before the SDP check, so a request that arrives too early to change the sender still
    // leaves its wish in the flag.
    self->isMainSendStreamEncodingEnable = isOpen;
    const bool sdpFinished = self->isMainSendStreamVideoAudioSdpFinished.load();
    if (sdpFinished) {
      rtcf::RtpParameters parameters = sender->parameters();
      if (isOpen) {
        self->enableMainSendStreamEncoding(parameters);
      } else {
        self->disableMainSendStreamEncoding(parameters);
      }
      const std::string error = sender->setParameters(parameters);
      if (!error.empty()) RtcLog("flowControlStream setParameters error:%s", error.c_str());
      RtcLog(isOpen ? "flowControlStream video is enable" : "flowControlStream video is disable");
    } else {
      RtcLog(isOpen ? "flowControlStream video is enable\uFF0Csdp not finish"
                    : "flowControlStream video is disable\uFF0Csdp not finish");
    }
    // Bitrates are worked out again only for an open stream with a finished SDP; a closed one
    // keeps the disabled parameters set above.
    if (self->isMainSendStreamVideoAudioSdpFinished && self->isMainSendStreamEncodingEnable) {
      self->changeMainSendStreamBitrateBps();
    }
  });
}

}  // namespace mtrtcmp
