// The engine's four peer connections: selection, creation with their
// configuration, the constraints, deletion, and the connections' callbacks
// (remote tracks started and removed, ICE failures, local candidates).
//
// The callbacks arrive on the library's signalling thread. They read what
// they need of their arguments there and only move the work onto the
// engine's queues: candidates and ICE restarts to the serial queue, remote
// tracks to the concurrent queue, which also calls the delegate. The mid and
// stream maps are touched only under midCondition; the peer-connection
// properties only under pcMutex, never held across a library call.

#include <algorithm>
#include <climits>
#include <utility>

#include "mtrtcmp/mtrtcmp.h"
#include "rtclog.h"
#include "webrtchelper.h"

namespace mtrtcmp {

namespace {

// The four connections in emConnection order: property and log name.
using PcMember = std::shared_ptr<rtcf::PeerConnection> WebRTCHelper::*;
// Both tables are indexed by the connection type, so their order and length must change together
// with kPcCount. Type 2, for example, picks the second stream's send connection here and its log
// name below.
constexpr PcMember kPcMembers[] = {
    &WebRTCHelper::mainStreamSendPeerConnection,
    &WebRTCHelper::mainStreamReceivePeerConnection,
    &WebRTCHelper::secondStreamSendPeerConnection,
    &WebRTCHelper::secondStreamReceivePeerConnection,
};
constexpr const char* kPcNames[] = {
    "_mainStreamSendPeerConnection",
    "_mainStreamReceivePeerConnection",
    "_secondStreamSendPeerConnection",
    "_secondStreamReceivePeerConnection",
};
// The bound that callers' types are checked against before they index the tables.
constexpr int64_t kPcCount = 4;

// The plan holds unsigned rates and the library takes int: 3000000000 becomes 2147483647 here,
// where a plain cast would turn it negative.
int PcBps(uint32_t bps) { return static_cast<int>(std::min<uint32_t>(bps, INT_MAX)); }

// A remote track as its callback showed it (read on the signalling thread).
struct PcRemoteTrack {
  // PcReadReceiver leaves this and mid at their defaults; only the start callback fills them, from
  // the transceiver.
  rtcf::MediaType mediaType = rtcf::MediaType::kUnsupported;
  std::string receiverId;
  std::string mid;
  std::string trackId;
  std::string kind;
  // Shared ownership keeps the track alive until the queued report has run, even if the library
  // drops its receiver first.
  std::shared_ptr<rtcf::MediaStreamTrack> track;
};

// A null receiver gives a record of empty strings, and a receiver without a track gives its id
// alone, so callers can log and queue the result without checking it.
PcRemoteTrack PcReadReceiver(const std::shared_ptr<rtcf::RtpReceiver>& receiver) {
  PcRemoteTrack remote;
  if (!receiver) return remote;
  remote.receiverId = receiver->receiverId();
  remote.track = receiver->track();
  if (remote.track) {
    remote.trackId = remote.track->trackId();
    remote.kind = remote.track->kind();
  }
  return remote;
}

// On the concurrent queue: ties a started receiver to the stream id of its
// mid and tells the delegate.
void PcReportStartedTrack(WebRTCHelper& self, const PcRemoteTrack& remote) {
  // Stays empty when the mid is unknown; found, not the string, tells whether a stream was
  // matched.
  std::string streamId;
  bool found = false;
  // The lock's own trace lines: the inner two are written while it is held.
  RtcLog("didStartReceivingOnTransceiver _midCondition lock start");
  {
    std::lock_guard<std::mutex> lock(self.midCondition);
    RtcLog("didStartReceivingOnTransceiver _midCondition lock end");
    // The dictionaries are created on first use, so a null one is normal and counts as "mid not
    // found".
    if (self.midToStreamIdDictionary) {
      auto it = self.midToStreamIdDictionary->find(remote.mid);
      if (it != self.midToStreamIdDictionary->end()) {
        streamId = it->second;
        found = true;
      }
    }
    if (found) {
      // PcReportRemovedTrack later finds the stream through this entry, by receiver id, because a
      // removal carries no mid. A second start for the same stream replaces the earlier receiver.
      if (!self.streamIdToReceiveriIdDictionary) {
        self.streamIdToReceiveriIdDictionary = std::make_unique<std::map<std::string, std::string>>();
      }
      (*self.streamIdToReceiveriIdDictionary)[streamId] = remote.receiverId;
      if (!self.assistantStreamId.empty() && self.assistantStreamId == streamId) self.assistantTrackId = remote.trackId;
    }
    // Done whether or not the mid was found: the kind belongs to the track, not to the stream.
    if (!self.receiverTrackIdToKindDictionary) {
      self.receiverTrackIdToKindDictionary = std::make_unique<std::map<std::string, std::string>>();
    }
    if (!remote.trackId.empty() && !remote.kind.empty()) {
      (*self.receiverTrackIdToKindDictionary)[remote.trackId] = remote.kind;
    }
    RtcLog("didStartReceivingOnTransceiver _midCondition unlock start");
  }
  RtcLog("didStartReceivingOnTransceiver _midCondition unlock end");

  // The delegate part runs after midCondition is released. The mutex is not recursive, so a
  // delegate that came back into code taking it would deadlock if it were still held.
  if (!found) {
    RtcLog("this play does not contain mid:%s", remote.mid.c_str());
    // Two bridges talk without stream ids: the track is reported anyway.
    if (!MtRtcMpGetSettings().bRemoteNode) return;
  }
  // With bRemoteNode set, an unknown mid gets this far too, and the delegate then receives an
  // empty stream id.
  WebRTCHelperDelegate* delegate = self.delegate();
  if (delegate == nullptr) return;
  if (remote.mediaType == rtcf::MediaType::kVideo) {
    // The cast gives null for a missing track or one of another class, and then nothing is
    // reported even though the maps above are already updated.
    if (auto video = std::dynamic_pointer_cast<rtcf::VideoTrack>(remote.track)) {
      delegate->didReceiveRemoteVideoTrack(self, video, streamId);
    }
  } else if (remote.mediaType == rtcf::MediaType::kAudio) {
    if (auto audio = std::dynamic_pointer_cast<rtcf::AudioTrack>(remote.track)) {
      delegate->didReceiveRemoteAudioTrack(self, audio, streamId);
    }
  }
}

// On the concurrent queue: forgets a removed receiver and tells the delegate
// which stream it played.
void PcReportRemovedTrack(WebRTCHelper& self, const PcRemoteTrack& remote) {
  std::string streamId;
  bool found = false;
  RtcLog("didRemoveReceiver _midCondition lock start");
  {
    std::lock_guard<std::mutex> lock(self.midCondition);
    RtcLog("didRemoveReceiver _midCondition lock end");
    // Erased before the stream is looked up, so the kind entry goes even when the receiver turns
    // out to belong to no known stream.
    if (!remote.trackId.empty() && self.receiverTrackIdToKindDictionary) {
      self.receiverTrackIdToKindDictionary->erase(remote.trackId);
    }
    if (self.streamIdToReceiveriIdDictionary) {
      auto& map = *self.streamIdToReceiveriIdDictionary;
      // The map is keyed by stream id, so the receiver id has to be searched for among the values.
      // With {"s1": "r7", "s2": "r9"}, a removal of r9 yields stream s2 and leaves s1 alone.
      auto it = std::find_if(map.begin(), map.end(), [&](const auto& entry) { return entry.second == remote.receiverId; });
      if (it != map.end()) {
        // The key is copied before the erase, which invalidates the iterator.
        streamId = it->first;
        found = true;
        map.erase(it);
        // Both assistant ids are cleared together, so the track id never outlives the stream id it
        // was recorded for.
        if (streamId == self.assistantStreamId) {
          self.assistantStreamId.clear();
          self.assistantTrackId.clear();
        }
      }
    }
    RtcLog("didRemoveReceiver _midCondition unlock start");
  }
  RtcLog("didRemoveReceiver _midCondition unlock end");

  // PcReportStartedTrack enters a receiver only when its mid was known; the removal of one it left
  // out ends here without a delegate call.
  if (!found) {
    RtcLog("this play does not contain receiverId:%s", remote.receiverId.c_str());
    return;
  }
  RtcLog("didRemoveReceiver streamId:%s", streamId.c_str());
  WebRTCHelperDelegate* delegate = self.delegate();
  if (delegate == nullptr) return;
  // The choice rests on the kind string because mediaType is not filled for a removal. Any kind
  // other than "audio", an empty one included, takes the video callback. The track is passed on
  // uncast and may be null.
  if (remote.kind == "audio") {
    delegate->didRemoveRemoteAudioTrack(self, remote.track, streamId);
  } else {
    delegate->didRemoveRemoteVideoTrack(self, remote.track, streamId);
  }
}

}  // namespace

// ---------------------------------------------------------------- selection

std::shared_ptr<rtcf::PeerConnection> WebRTCHelper::selectPeerConnection(int64_t type) const {
  // Checked before the table is indexed; an out-of-range type gives null, as does a connection not
  // created yet.
  if (type < 0 || type >= kPcCount) return nullptr;
  std::lock_guard<std::mutex> lock(pcMutex);
  // The pointer is copied under the lock, so the caller's connection object survives
  // deleteAllPeerConnection resetting the property, though it may be closed by then.
  return this->*kPcMembers[type];
}

// Looks, creates without the lock, then looks again before storing. Creation calls the library,
// whose callbacks may need pcMutex through selectPeerConnectionType. If threads A and B both find
// the slot empty, both create; when A stores first, B closes its own connection and returns A's,
// so each slot holds one connection.
std::shared_ptr<rtcf::PeerConnection> WebRTCHelper::selectOrCreatePeerConnection(int64_t type) {
  if (type < 0 || type >= kPcCount) return nullptr;
  const PcMember member = kPcMembers[type];
  {
    std::lock_guard<std::mutex> lock(pcMutex);
    if (this->*member) return this->*member;
  }
  RtcLog("%s createPeerConnection", kPcNames[type]);
  std::shared_ptr<rtcf::PeerConnection> pc = createPeerConnection();
  if (!pc) return nullptr;
  std::shared_ptr<rtcf::PeerConnection> existing;
  {
    // The second look and the store share one lock; separated, two threads could both see an empty
    // slot and one would overwrite the other's connection.
    std::lock_guard<std::mutex> lock(pcMutex);
    if (this->*member) {
      existing = this->*member;
    } else {
      this->*member = pc;
    }
  }
  if (existing) {
    // Made meanwhile on another thread: that one stays.
    pc->close();
    return existing;
  }
  // Only the sending connections take bitrates from the plan. Without a plan the connection keeps
  // the estimator settings it was created with.
  if (type == EmPub || type == EmAssPub) {
    if (std::shared_ptr<RtcEncodingParametersData> plan = encodingParametersData()) {
      if (type == EmPub) {
        // Despite its name the call takes three rates, in the order minimum, current, maximum.
        pc->setBweMinBitrateBps(PcBps(plan->mainStreamSendPeerConnectionMinBitrate),
                                PcBps(plan->mainStreamSendPeerConnectionCurrentBitrate),
                                PcBps(plan->mainStreamSendPeerConnectionMaxBitrate));
      } else {
        pc->setBweMinBitrateBps(PcBps(plan->secondStreamSendPeerConnectionMinBitrate),
                                PcBps(plan->secondStreamSendPeerConnectionCurrentBitrate),
                                PcBps(plan->secondStreamSendPeerConnectionMaxBitrate));
      }
    }
  }
  return pc;
}

// Callbacks receive only a reference, so the type is found by comparing addresses. EmConnEnd means
// the engine does not hold this connection: null, already deleted, or the loser of a creation race
// in selectOrCreatePeerConnection.
uint32_t WebRTCHelper::selectPeerConnectionType(const rtcf::PeerConnection* pc) const {
  if (pc == nullptr) return EmConnEnd;
  std::lock_guard<std::mutex> lock(pcMutex);
  for (int64_t type = 0; type < kPcCount; ++type) {
    if ((this->*kPcMembers[type]).get() == pc) return static_cast<uint32_t>(type);
  }
  return EmConnEnd;
}

// ---------------------------------------------------------------- creation

std::shared_ptr<rtcf::PeerConnection> WebRTCHelper::createPeerConnection() {
  // A reference of its own keeps the factory alive until the connection is made.
  std::shared_ptr<rtcf::PeerConnectionFactory> factory = peerConnectionFactory;
  if (!factory) {
    RtcLog("createPeerConnection peerConnectionFactory==nil");
    return nullptr;
  }
  rtcf::Configuration configuration;
  configuration.sdpSemantics = 1;  // unified plan
  configuration.cryptoOptions.srtpEnableGcmCryptoSuites = true;
  configuration.cryptoOptions.srtpEnableAes128Sha1_32CryptoCipher = false;
  configuration.cryptoOptions.srtpEnableEncryptedRtpHeaderExtensions = false;
  // Media frames pass without a frame encryptor being attached; SRTP still protects the packets.
  configuration.cryptoOptions.sframeRequireFrameEncryption = false;
  configuration.cryptoOptions.srtpEnableSm4Sm3CryptoSuite = false;
  configuration.tcpCandidatePolicy = 1;        // no TCP candidates
  // Gathering does not end after the first round, so didGenerateIceCandidate can be called at any
  // time in the connection's life, for instance after a network change.
  configuration.continualGatheringPolicy = 1;  // gather continually
  // Probes while the sender produces less than the link could carry, so that the bandwidth
  // estimate can still rise.
  configuration.enablePeriodicAlrBandwidthProbing = true;
  // No ICE servers: the candidates travel inside the SDP, and no outside
  // server is contacted.
  std::shared_ptr<rtcf::PeerConnection> pc =
      factory->peerConnectionWithConfiguration(configuration, peerConnectionConstraints(), this);
  // The null goes back to selectOrCreatePeerConnection, which then stores nothing; a later call
  // tries again.
  if (!pc) RtcLog("createPeerConnection failed");
  return pc;
}

rtcf::MediaConstraints WebRTCHelper::peerConnectionConstraints() {
  rtcf::MediaConstraints constraints;
  constraints.optional["DtlsSrtpKeyAgreement"] = "true";
  return constraints;
}

rtcf::MediaConstraints WebRTCHelper::defaultMediaConstraints() { return rtcf::MediaConstraints(); }

// An offer made with this constraint carries new ICE credentials, which makes both sides start
// connectivity checks afresh.
rtcf::MediaConstraints WebRTCHelper::iceRestartMediaConstraints() {
  rtcf::MediaConstraints constraints;
  constraints.mandatory["IceRestart"] = "true";
  return constraints;
}

// Asks for an audio section even when no local audio is sent; video is left to the library's
// default.
rtcf::MediaConstraints WebRTCHelper::offerOranswerConstraint() {
  rtcf::MediaConstraints constraints;
  constraints.mandatory["OfferToReceiveAudio"] = "true";
  return constraints;
}

// Each connection is copied out under the lock, closed without it and only then cleared. Closing
// may wait for callbacks that take pcMutex, so holding it across close could deadlock. Until the
// reset, such callbacks can still resolve their connection's type.
void WebRTCHelper::deleteAllPeerConnection() {
  RtcLog("deleteAllPeerConnection");
  for (int64_t type = 0; type < kPcCount; ++type) {
    const PcMember member = kPcMembers[type];
    std::shared_ptr<rtcf::PeerConnection> pc;
    {
      std::lock_guard<std::mutex> lock(pcMutex);
      pc = this->*member;
    }
    // Empty slots are skipped, so a repeated call does no harm.
    if (!pc) continue;
    RtcLog("deleteAllPeerConnection %s close", kPcNames[type]);
    pc->close();
    {
      std::lock_guard<std::mutex> lock(pcMutex);
      // Cleared only if the slot still holds the connection just closed; one stored there
      // meanwhile by another thread is kept.
      if (this->*member == pc) (this->*member).reset();
    }
    RtcLog("deleteAllPeerConnection %s nil", kPcNames[type]);
  }
  RtcLog("deleteAllPeerConnection _secondStreamReceivePeerConnection nil end");
}

// ---------------------------------------------------------------- callbacks

void WebRTCHelper::didChangeSignalingState(rtcf::PeerConnection& pc, rtcf::SignalingState state) {
  RtcLog("didChangeSignalingState :%d", static_cast<int>(state));
}

void WebRTCHelper::didAddStream(rtcf::PeerConnection& pc, const std::string& streamId) {
  RtcLog("didAddStream streamId:%s", streamId.c_str());
}

void WebRTCHelper::didRemoveStream(rtcf::PeerConnection& pc, const std::string& streamId) {
  RtcLog("didRemoveStream streamId:%s", streamId.c_str());
}

// Only logged: no offer is started from this callback.
void WebRTCHelper::shouldNegotiate(rtcf::PeerConnection& pc) { RtcLog("peerConnectionShouldNegotiate"); }

void WebRTCHelper::didChangeIceConnectionState(rtcf::PeerConnection& pc, rtcf::IceConnectionState state) {
  RtcLog("didChangeIceConnectionState :%d", static_cast<int>(state));
  // Only a failure leads to a restart; a disconnected state may recover by itself and is just
  // logged.
  if (state != rtcf::IceConnectionState::kFailed) return;
  // Resolved here and not in the queued task: pc is a reference that need not outlive the
  // callback, while the type is a plain number.
  const uint32_t type = selectPeerConnectionType(&pc);
  if (type == EmConnEnd) {
    RtcLog("didChangeIceConnectionState type:%u is no connection of the engine", type);
    return;
  }
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (!queue) {
    RtcLog("didChangeIceConnectionState Queue==nil");
    return;
  }
  // The task holds the engine weakly, so pending work does not keep it alive; once the engine is
  // gone the task does nothing.
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  queue->Async([weak, type] {
    if (std::shared_ptr<WebRTCHelper> self = weak.lock()) self->sendIceRestart(static_cast<int32_t>(type));
  });
}

void WebRTCHelper::didChangeIceGatheringState(rtcf::PeerConnection& pc, rtcf::IceGatheringState state) {
  RtcLog("didChangeIceGatheringState :%d", static_cast<int>(state));
}

void WebRTCHelper::didGenerateIceCandidate(rtcf::PeerConnection& pc, const rtcf::IceCandidate& candidate) {
  RtcLog("candidate.sdpMid:%s,candidate.sdpMLineIndex:%d,candidate.sdp:%s", candidate.sdpMid.c_str(),
         candidate.sdpMLineIndex, candidate.sdp.c_str());
  const uint32_t type = selectPeerConnectionType(&pc);
  // A candidate of a connection the engine does not hold is dropped, since there is no type to
  // send it under.
  if (type == EmConnEnd) return;
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (!queue) {
    RtcLog("didGenerateIceCandidate Queue==nil");
    return;
  }
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  // The candidate is captured by value because the argument is only lent for the duration of the
  // callback.
  queue->Async([weak, candidate, type] {
    if (std::shared_ptr<WebRTCHelper> self = weak.lock()) {
      self->sendGenerateIceCandidate(candidate, static_cast<int32_t>(type));
    }
  });
}

// Removals are counted in the log and not passed on to the other side.
void WebRTCHelper::didRemoveIceCandidates(rtcf::PeerConnection& pc, const std::vector<rtcf::IceCandidate>& candidates) {
  RtcLog("didRemoveIceCandidates count:%zu", candidates.size());
}

void WebRTCHelper::didOpenDataChannel(rtcf::PeerConnection& pc, const std::string& label) {
  RtcLog("didOpenDataChannel label:%s", label.c_str());
}

void WebRTCHelper::didChangeConnectionState(rtcf::PeerConnection& pc, rtcf::PeerConnectionState state) {
  RtcLog("didChangeConnectionState :%d", static_cast<int>(state));
}

void WebRTCHelper::didStartReceivingOnTransceiver(rtcf::PeerConnection& pc,
                                                  std::shared_ptr<rtcf::RtpTransceiver> transceiver) {
  RtcLog("didStartReceivingOnTransceiver");
  if (!transceiver) return;
  // A transceiver without a receiver still goes on, with empty ids; its media type and mid come
  // from the transceiver itself.
  PcRemoteTrack remote = PcReadReceiver(transceiver->receiver());
  remote.mediaType = transceiver->mediaType();
  remote.mid = transceiver->mid();
  RtcLog("transceiver.mediaType:%d ,transceiver.receiverId:%s, trackid:%s,mid:%s", static_cast<int>(remote.mediaType),
         remote.receiverId.c_str(), remote.trackId.c_str(), remote.mid.c_str());
  std::shared_ptr<ConcurrentQueue> queue = concurrentQueue();
  if (!queue) {
    RtcLog("didStartReceivingOnTransceiver Queue==nil");
    return;
  }
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  // Moved only after the log line above has read its strings.
  queue->Async([weak, remote = std::move(remote)] {
    if (std::shared_ptr<WebRTCHelper> self = weak.lock()) PcReportStartedTrack(*self, remote);
  });
}

// Logging only. The stream is tied to the receiver in didStartReceivingOnTransceiver, where the
// transceiver supplies the mid that this callback lacks.
void WebRTCHelper::didAddReceiver(rtcf::PeerConnection& pc, std::shared_ptr<rtcf::RtpReceiver> receiver,
                                  const std::vector<std::string>& streamIds) {
  const PcRemoteTrack remote = PcReadReceiver(receiver);
  RtcLog("didAddReceiver receiverId:%s ,trackid:%s", remote.receiverId.c_str(), remote.trackId.c_str());
  RtcLog("didAddReceiver peerConnection.receivers.count:%u", static_cast<unsigned>(pc.receivers().size()));
}

void WebRTCHelper::didRemoveReceiver(rtcf::PeerConnection& pc, std::shared_ptr<rtcf::RtpReceiver> receiver) {
  RtcLog("didRemoveReceiver");
  // The ids and the kind are read now, because PcReportRemovedTrack works from them alone and the
  // receiver itself is not queued.
  PcRemoteTrack remote = PcReadReceiver(receiver);
  RtcLog("didRemoveReceiver receiverId:%s ,trackid:%s", remote.receiverId.c_str(), remote.trackId.c_str());
  RtcLog("didRemoveReceiver peerConnection.receivers.count:%u", static_cast<unsigned>(pc.receivers().size()));
  std::shared_ptr<ConcurrentQueue> queue = concurrentQueue();
  if (!queue) {
    RtcLog("didRemoveReceiver Queue==nil");
    return;
  }
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  queue->Async([weak, remote = std::move(remote)] {
    if (std::shared_ptr<WebRTCHelper> self = weak.lock()) PcReportRemovedTrack(*self, remote);
  });
}

}  // namespace mtrtcmp
