// Peer connections of the layer: configuration, descriptions, candidates,
// senders, receivers and transceivers, the delegate calls, the statistics
// (their conversions in rtcf_stats.cpp) and the playout switch.

#include <algorithm>
#include <atomic>
#include <mutex>

#include "api/jsep.h"
#include "api/peer_connection_interface.h"
#include "api/stats/rtc_stats_collector_callback.h"
#include "api/stats/rtc_stats_report.h"
#include "api/stats/rtcstats_objects.h"
#include "rtc_base/logging.h"
#include "rtc_base/network_constants.h"
#include "rtc_base/thread.h"
#include "rtcf_internal.h"
#include "rtcf_packets.h"
#include "rtcf_stats.h"

namespace rtcf::internal {
namespace {

// ---------------------------------------------------------------------------
// Plain conversions (both sides number their values alike)

template <typename To, typename From>
To Numbered(From value, To last) {
  // Both values go through int because the two enumerations are unrelated types. The caller passes
  // the highest-numbered value of the target as `last`, which also serves as the catch-all. With a
  // `last` numbered 4, a 2 stays 2, while 7 and -1 both become 4, so no value outside the
  // enumeration is ever cast.
  const int n = static_cast<int>(value);
  return (n >= 0 && n <= static_cast<int>(last)) ? static_cast<To>(n) : last;
}

webrtc::SdpType ToLibrary(SessionDescription::Type type) {
  // No default label, so a compiler that checks switches can point out an enumerator added later
  // without a case here. The return below the switch is reached only by a number that is none of
  // the enumerators.
  switch (type) {
    case SessionDescription::Type::kOffer: return webrtc::SdpType::kOffer;
    case SessionDescription::Type::kPrAnswer: return webrtc::SdpType::kPrAnswer;
    case SessionDescription::Type::kAnswer: return webrtc::SdpType::kAnswer;
    case SessionDescription::Type::kRollback: return webrtc::SdpType::kRollback;
  }
  return webrtc::SdpType::kOffer;
}

SessionDescription::Type FromLibrary(webrtc::SdpType type) {
  switch (type) {
    case webrtc::SdpType::kOffer: return SessionDescription::Type::kOffer;
    case webrtc::SdpType::kPrAnswer: return SessionDescription::Type::kPrAnswer;
    case webrtc::SdpType::kAnswer: return SessionDescription::Type::kAnswer;
    case webrtc::SdpType::kRollback: return SessionDescription::Type::kRollback;
  }
  return SessionDescription::Type::kOffer;
}

// Copies type and text out of the library's object, so the result stays usable after that object
// is gone. The caller must make sure the pointer is valid during the call: localDescription() and
// remoteDescription() do it by running this on the signalling thread, CreateSdpObserver by owning
// the object. A null pointer means no description has been set.
std::optional<SessionDescription> Describe(const webrtc::SessionDescriptionInterface* description) {
  if (!description) return std::nullopt;
  SessionDescription out;
  out.type = FromLibrary(description->GetType());
  description->ToString(&out.sdp);
  return out;
}

MediaType FromLibrary(cricket::MediaType type) { return Numbered(type, MediaType::kUnsupported); }

TransceiverDirection FromLibrary(webrtc::RtpTransceiverDirection direction) {
  return Numbered(direction, TransceiverDirection::kStopped);
}

webrtc::RtpTransceiverDirection ToLibrary(TransceiverDirection direction) {
  return Numbered(direction, webrtc::RtpTransceiverDirection::kStopped);
}

// The completions and setParameters() report success as an empty string, so a failure must never
// come out empty. An error of type INVALID_STATE without a message, met in "setLocalDescription",
// becomes "setLocalDescription failed: INVALID_STATE".
std::string ErrorText(const webrtc::RTCError& error, const char* what) {
  if (error.ok()) return std::string();
  std::string text = error.message();
  if (text.empty()) text = std::string(what) + " failed: " + webrtc::ToString(error.type());
  return text;
}

// Tests whether a value is held, not what it is: a held 0 or false stays held, and only an empty
// optional becomes nullopt.
template <typename T>
absl::optional<T> ToAbsl(const std::optional<T>& value) {
  return value ? absl::optional<T>(*value) : absl::nullopt;
}

template <typename T>
std::optional<T> FromAbsl(const absl::optional<T>& value) {
  return value ? std::optional<T>(*value) : std::nullopt;
}

// An empty rid counts as none, so callers can tell a plain encoding from a simulcast layer by
// `rid` alone. The library's frame rate is a double and is cut to whole frames: 29.97 is read as
// 29.
RtpEncodingParameters FromLibrary(const webrtc::RtpEncodingParameters& in) {
  RtpEncodingParameters out;
  if (!in.rid.empty()) out.rid = in.rid;
  out.active = in.active;
  out.maxBitrateBps = FromAbsl(in.max_bitrate_bps);
  out.minBitrateBps = FromAbsl(in.min_bitrate_bps);
  if (in.max_framerate) out.maxFramerate = static_cast<int>(*in.max_framerate);
  out.numTemporalLayers = FromAbsl(in.num_temporal_layers);
  out.scaleResolutionDownBy = FromAbsl(in.scale_resolution_down_by);
  out.ssrc = FromAbsl(in.ssrc);
  return out;
}

// The fields a caller may change, bounded; rid and ssrc are the library's.
void ApplyChangeable(const RtpEncodingParameters& given, webrtc::RtpEncodingParameters* out) {
  // Bounding happens here so that setParameters() and the transceiver init share the same limits.
  // Every field below is overwritten, also by an unset one: a caller that leaves maxBitrateBps
  // empty removes the library's limit instead of keeping it. To change one field, start from what
  // parameters() returned.
  const RtpEncodingParameters in = BoundedEncoding(given);
  out->active = in.active;
  out->max_bitrate_bps = ToAbsl(in.maxBitrateBps);
  out->min_bitrate_bps = ToAbsl(in.minBitrateBps);
  out->max_framerate = in.maxFramerate ? absl::optional<double>(*in.maxFramerate) : absl::nullopt;
  out->num_temporal_layers = ToAbsl(in.numTemporalLayers);
  out->scale_resolution_down_by = ToAbsl(in.scaleResolutionDownBy);
}

// The encodings keep their order. The rid can be chosen only here, when the transceiver is made,
// and is set outside ApplyChangeable, which leaves it alone. An ssrc given by the caller is not
// passed on.
webrtc::RtpTransceiverInit ToLibrary(const RtpTransceiverInit& in) {
  webrtc::RtpTransceiverInit out;
  out.direction = ToLibrary(in.direction);
  out.stream_ids = in.streamIds;
  for (const RtpEncodingParameters& encoding : in.sendEncodings) {
    webrtc::RtpEncodingParameters library;
    if (encoding.rid) library.rid = *encoding.rid;
    ApplyChangeable(encoding, &library);
    out.send_encodings.push_back(std::move(library));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Senders, receivers, transceivers

class SenderImpl final : public RtpSender {
 public:
  // A thin handle: it holds a counted reference to the library's sender and one to the core, and
  // no state of its own. Several handles may stand for the same sender.
  SenderImpl(std::shared_ptr<Core> core, rtc::scoped_refptr<webrtc::RtpSenderInterface> sender)
      : core_(std::move(core)), sender_(std::move(sender)) {}

  std::string senderId() const override { return sender_->id(); }
  std::shared_ptr<MediaStreamTrack> track() const override { return core_->WrapTrack(core_, sender_->track()); }

  // A snapshot: later changes in the library do not show in it. `opaque` shares ownership of the
  // library's full structure, while setParameters() takes back only the encodings, matched by
  // position.
  RtpParameters parameters() const override {
    auto library = std::make_shared<webrtc::RtpParameters>(sender_->GetParameters());
    RtpParameters out;
    out.transactionId = library->transaction_id;
    for (const webrtc::RtpEncodingParameters& encoding : library->encodings) out.encodings.push_back(FromLibrary(encoding));
    out.opaque = library;
    return out;
  }

  // Returns an empty string on success, otherwise the reason. Blocks until the signalling thread
  // has done the work, so it must not be called from a thread that the signalling thread is itself
  // waiting for.
  std::string setParameters(const RtpParameters& parameters) override {
    // Read and written in one step on the signalling thread: the library's
    // transaction id of a read is valid only until its next task.
    std::string error;
    // The lambda may capture locals by reference because BlockingCall returns only after it has
    // run. A caller already on the signalling thread runs it in place.
    core_->signaling()->BlockingCall([&] {
      webrtc::RtpParameters current = sender_->GetParameters();
      // The loop below indexes the given encodings by the sender's count, so unequal sizes have to
      // stop here. Two encodings for a sender with three simulcast layers give "setParameters: 2
      // encodings given, the sender has 3", and nothing is changed.
      if (current.encodings.size() != parameters.encodings.size()) {
        error = "setParameters: " + std::to_string(parameters.encodings.size()) + " encodings given, the sender has " +
                std::to_string(current.encodings.size());
        return;
      }
      // The freshly read parameters are edited, not replaced, so the transaction id, codecs, rid
      // and ssrc go back to the library as it gave them. Encodings are matched by index: a caller
      // that reorders its list applies the settings to other layers.
      for (size_t i = 0; i < current.encodings.size(); ++i) ApplyChangeable(parameters.encodings[i], &current.encodings[i]);
      error = ErrorText(sender_->SetParameters(current), "setParameters");
    });
    if (!error.empty()) RTC_LOG(LS_WARNING) << "sender " << sender_->id() << ": " << error;
    return error;
  }

  // The pointer is borrowed and lives as long as this handle. removeTrack() and
  // statisticsForSender() put it into a scoped_refptr of their own before they hand it on.
  webrtc::RtpSenderInterface* library() const { return sender_.get(); }

 private:
  std::shared_ptr<Core> core_;
  rtc::scoped_refptr<webrtc::RtpSenderInterface> sender_;
};

// The receiving counterpart of SenderImpl: a stateless handle whose library() lets
// statisticsForReceiver() get back to the library's object.
class ReceiverImpl final : public RtpReceiver {
 public:
  ReceiverImpl(std::shared_ptr<Core> core, rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver)
      : core_(std::move(core)), receiver_(std::move(receiver)) {}

  std::string receiverId() const override { return receiver_->id(); }
  std::shared_ptr<MediaStreamTrack> track() const override { return core_->WrapTrack(core_, receiver_->track()); }
  std::vector<RtpSource> sources() const override { return ConvertSources(receiver_->GetSources()); }

  webrtc::RtpReceiverInterface* library() const { return receiver_.get(); }

 private:
  std::shared_ptr<Core> core_;
  rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver_;
};

// Makes a new handle on every call, so two handles of one sender are different objects. Compare
// senders by senderId(), not by pointer. A null library sender gives a null handle.
std::shared_ptr<RtpSender> WrapSender(const std::shared_ptr<Core>& core,
                                      rtc::scoped_refptr<webrtc::RtpSenderInterface> sender) {
  return sender ? std::make_shared<SenderImpl>(core, std::move(sender)) : nullptr;
}

std::shared_ptr<RtpReceiver> WrapReceiver(const std::shared_ptr<Core>& core,
                                          rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver) {
  return receiver ? std::make_shared<ReceiverImpl>(core, std::move(receiver)) : nullptr;
}

// Every getter asks the library anew, so one handle shows the current mid and direction after each
// negotiation.
class TransceiverImpl final : public RtpTransceiver {
 public:
  TransceiverImpl(std::shared_ptr<Core> core, rtc::scoped_refptr<webrtc::RtpTransceiverInterface> transceiver)
      : core_(std::move(core)), transceiver_(std::move(transceiver)) {}

  MediaType mediaType() const override { return FromLibrary(transceiver_->media_type()); }
  // The library has no mid until the transceiver is tied to a media section; that state is
  // reported as an empty string.
  std::string mid() const override { return transceiver_->mid().value_or(std::string()); }
  TransceiverDirection direction() const override { return FromLibrary(transceiver_->direction()); }
  std::shared_ptr<RtpSender> sender() const override { return WrapSender(core_, transceiver_->sender()); }
  std::shared_ptr<RtpReceiver> receiver() const override { return WrapReceiver(core_, transceiver_->receiver()); }

 private:
  std::shared_ptr<Core> core_;
  rtc::scoped_refptr<webrtc::RtpTransceiverInterface> transceiver_;
};

std::shared_ptr<RtpTransceiver> WrapTransceiver(const std::shared_ptr<Core>& core,
                                                rtc::scoped_refptr<webrtc::RtpTransceiverInterface> transceiver) {
  return transceiver ? std::make_shared<TransceiverImpl>(core, std::move(transceiver)) : nullptr;
}

// ---------------------------------------------------------------------------
// Completions

class CreateSdpObserver : public webrtc::CreateSessionDescriptionObserver {
 public:
  explicit CreateSdpObserver(PeerConnection::SdpCompletion done) : done_(std::move(done)) {}

  void OnSuccess(webrtc::SessionDescriptionInterface* description) override {
    // The library passes ownership of the description to OnSuccess. Describe() copies the text
    // out, and the unique_ptr then frees the object when this function ends.
    std::unique_ptr<webrtc::SessionDescriptionInterface> owned(description);
    Finish(Describe(owned.get()), std::string());
  }
  void OnFailure(webrtc::RTCError error) override {
    Finish(std::nullopt, ErrorText(error, "create description"));
  }

 private:
  void Finish(std::optional<SessionDescription> sdp, const std::string& error) {
    // The completion is moved out before it runs. A second result then finds done_ empty and does
    // nothing, and what the completion captured is freed here instead of staying alive until the
    // library drops the observer. The explicit nullptr is needed because a moved-from
    // std::function has no specified state.
    PeerConnection::SdpCompletion done = std::move(done_);
    done_ = nullptr;
    if (done) done(std::move(sdp), error);
  }
  PeerConnection::SdpCompletion done_;
};

// Runs a description completion once with the library's result.
class OnceCompletion {
 public:
  explicit OnceCompletion(PeerConnection::Completion done) : done_(std::move(done)) {}
  void Finish(const webrtc::RTCError& error, const char* what) {
    // Emptied before the call, as in CreateSdpObserver::Finish, so a completion that leads back
    // here cannot run twice.
    PeerConnection::Completion done = std::move(done_);
    done_ = nullptr;
    if (done) done(ErrorText(error, what));
  }

 private:
  PeerConnection::Completion done_;
};

// The library has separate observer interfaces for local and remote descriptions, hence two small
// classes around one OnceCompletion. The completion held here is already the one from
// TapDescriptions, so the tap knows the new sections before the caller's own completion runs.
class SetLocalObserver : public webrtc::SetLocalDescriptionObserverInterface {
 public:
  explicit SetLocalObserver(PeerConnection::Completion done) : once_(std::move(done)) {}
  void OnSetLocalDescriptionComplete(webrtc::RTCError error) override { once_.Finish(error, "setLocalDescription"); }

 private:
  OnceCompletion once_;
};

class SetRemoteObserver : public webrtc::SetRemoteDescriptionObserverInterface {
 public:
  explicit SetRemoteObserver(PeerConnection::Completion done) : once_(std::move(done)) {}
  void OnSetRemoteDescriptionComplete(webrtc::RTCError error) override { once_.Finish(error, "setRemoteDescription"); }

 private:
  OnceCompletion once_;
};

// Turns the library's report into one flat record per RTP stream. A report is a set of objects
// that refer to each other by id, so codec and track names are looked up through those ids. Only
// inbound and outbound streams yield records; other entries, such as candidate pairs, are left
// out.
class StatsCallback : public webrtc::RTCStatsCollectorCallback {
 public:
  explicit StatsCallback(std::function<void(std::vector<RtpStreamStats>)> done) : done_(std::move(done)) {}

  void OnStatsDelivered(const rtc::scoped_refptr<const webrtc::RTCStatsReport>& report) override {
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) done(Convert(*report));
  }

 private:
  template <typename T>
  static const T* Find(const webrtc::RTCStatsReport& report, const webrtc::RTCStatsMember<std::string>& id) {
    // An id may be unset, may name nothing in this report, or may name an object of another type;
    // each case gives null. The type has to be compared before cast_to, which checks it only in
    // debug builds. Wrapping in std::string compares the characters, not the addresses of two char
    // arrays.
    if (!id.is_defined()) return nullptr;
    const webrtc::RTCStats* stats = report.Get(*id);
    if (!stats || std::string(stats->type()) != T::kType) return nullptr;
    return &stats->cast_to<T>();
  }

  // Returns the MIME type, such as "video/VP8", or an empty string while the stream has no codec
  // entry.
  static std::string CodecOf(const webrtc::RTCStatsReport& report, const webrtc::RTCStatsMember<std::string>& id) {
    const auto* codec = Find<webrtc::RTCCodecStats>(report, id);
    return codec ? codec->mime_type.ValueOrDefault(std::string()) : std::string();
  }

  static std::string TrackOf(const webrtc::RTCStatsReport& report, const webrtc::RTCRTPStreamStats& stream) {
    const auto* track = Find<webrtc::RTCMediaStreamTrackStats>(report, stream.track_id);
    return track ? track->track_identifier.ValueOrDefault(std::string()) : std::string();
  }

  static std::vector<RtpStreamStats> Convert(const webrtc::RTCStatsReport& report) {
    std::vector<RtpStreamStats> out;
    // A value the library did not report becomes 0 or an empty string, so in these records a 0 can
    // mean "none yet" as well as "not known".
    for (const auto* in : report.GetStatsOfType<webrtc::RTCInboundRTPStreamStats>()) {
      RtpStreamStats s;
      s.inbound = true;
      // `kind` is preferred, with the older media_type as second choice and an empty string as
      // last.
      s.kind = in->kind.ValueOrDefault(in->media_type.ValueOrDefault(std::string()));
      s.trackIdentifier = in->track_identifier.ValueOrDefault(std::string());
      // Second way to the same name: the separate track object that the stream refers to, asked
      // only when the stream does not name its track itself.
      if (s.trackIdentifier.empty()) s.trackIdentifier = TrackOf(report, *in);
      s.mid = in->mid.ValueOrDefault(std::string());
      s.ssrc = in->ssrc.ValueOrDefault(0u);
      s.packets = in->packets_received.ValueOrDefault(0u);
      s.bytes = in->bytes_received.ValueOrDefault(uint64_t{0});
      s.frames = in->frames_decoded.ValueOrDefault(0u);
      // Signed, unlike the counters around it: the library derives losses from sequence numbers,
      // and duplicated packets can push the figure below zero.
      s.packetsLost = in->packets_lost.ValueOrDefault(0);
      s.frameWidth = in->frame_width.ValueOrDefault(0u);
      s.frameHeight = in->frame_height.ValueOrDefault(0u);
      s.framesPerSecond = in->frames_per_second.ValueOrDefault(0.0);
      s.codec = CodecOf(report, in->codec_id);
      out.push_back(std::move(s));
    }
    // Simulcast sends each layer as a stream with its own SSRC, so one video track with three
    // layers gives three records here, told apart by `rid` and `ssrc`. Inbound records leave `rid`
    // and the quality limitation reason unset.
    for (const auto* in : report.GetStatsOfType<webrtc::RTCOutboundRTPStreamStats>()) {
      RtpStreamStats s;
      s.inbound = false;
      s.kind = in->kind.ValueOrDefault(in->media_type.ValueOrDefault(std::string()));
      if (const auto* source = Find<webrtc::RTCMediaSourceStats>(report, in->media_source_id)) {
        s.trackIdentifier = source->track_identifier.ValueOrDefault(std::string());
      }
      if (s.trackIdentifier.empty()) s.trackIdentifier = TrackOf(report, *in);
      s.mid = in->mid.ValueOrDefault(std::string());
      s.rid = in->rid.ValueOrDefault(std::string());
      s.ssrc = in->ssrc.ValueOrDefault(0u);
      s.packets = in->packets_sent.ValueOrDefault(0u);
      s.bytes = in->bytes_sent.ValueOrDefault(uint64_t{0});
      s.frames = in->frames_encoded.ValueOrDefault(0u);
      s.frameWidth = in->frame_width.ValueOrDefault(0u);
      s.frameHeight = in->frame_height.ValueOrDefault(0u);
      s.framesPerSecond = in->frames_per_second.ValueOrDefault(0.0);
      s.codec = CodecOf(report, in->codec_id);
      s.qualityLimitationReason = in->quality_limitation_reason.ValueOrDefault(std::string());
      out.push_back(std::move(s));
    }
    return out;
  }

  std::function<void(std::vector<RtpStreamStats>)> done_;
};

// ---------------------------------------------------------------------------
// The delegate side

// What the library's observer reaches: the layer's connection and its
// delegate until close() or the connection's end. Delegate calls hold the
// lock, so close() returns only when no call is running on another thread.
struct DelegateLink {
  // Recursive because a delegate may call close() from inside one of its own calls: Cut() then
  // takes the lock again on the same thread, where a plain mutex would deadlock.
  std::recursive_mutex mutex;
  // Both pointers are borrowed and start out null. MakePeerConnection fills them in last, so
  // events raised while the connection is being made are dropped.
  PeerConnection* pc = nullptr;
  PeerConnectionDelegate* delegate = nullptr;

  template <typename F>
  void Call(F&& call) {
    // The lock is held for the whole delegate call. Another thread that destroys the connection
    // waits in Cut() until the call returns, which keeps `pc` valid meanwhile. A delegate must
    // therefore not wait for a thread that is closing this connection.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (pc && delegate) call(*pc, *delegate);
  }
  void Cut() {
    // After this returns no new delegate call starts. When it runs inside a delegate call on the
    // same thread, that outer call is still on the stack and goes on afterwards.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    pc = nullptr;
    delegate = nullptr;
  }
};

IceCandidate FromLibrary(const webrtc::IceCandidateInterface& candidate) {
  IceCandidate out;
  candidate.ToString(&out.sdp);
  out.sdpMLineIndex = candidate.sdp_mline_index();
  out.sdpMid = candidate.sdp_mid();
  return out;
}

// Translates the library's events into delegate calls. It knows the connection only through the
// link, so it may outlive the PeerConnectionImpl and then simply reaches nobody. Ids and handles
// are prepared before the lock is taken. Streams and data channels are passed on by name only, and
// a null one gives an empty name.
class Observer final : public webrtc::PeerConnectionObserver {
 public:
  Observer(std::shared_ptr<Core> core, std::shared_ptr<DelegateLink> link)
      : core_(std::move(core)), link_(std::move(link)) {}

  void OnSignalingChange(webrtc::PeerConnectionInterface::SignalingState state) override {
    link_->Call([&](PeerConnection& pc, PeerConnectionDelegate& d) {
      // A state number beyond ours is reported as closed, the highest one. The ICE and connection
      // states below follow the same rule.
      d.didChangeSignalingState(pc, Numbered(state, SignalingState::kClosed));
    });
  }
  void OnAddStream(rtc::scoped_refptr<webrtc::MediaStreamInterface> stream) override {
    const std::string id = stream ? stream->id() : std::string();
    link_->Call([&](PeerConnection& pc, PeerConnectionDelegate& d) { d.didAddStream(pc, id); });
  }
  void OnRemoveStream(rtc::scoped_refptr<webrtc::MediaStreamInterface> stream) override {
    const std::string id = stream ? stream->id() : std::string();
    link_->Call([&](PeerConnection& pc, PeerConnectionDelegate& d) { d.didRemoveStream(pc, id); });
  }
  void OnDataChannel(rtc::scoped_refptr<webrtc::DataChannelInterface> channel) override {
    const std::string label = channel ? channel->label() : std::string();
    link_->Call([&](PeerConnection& pc, PeerConnectionDelegate& d) { d.didOpenDataChannel(pc, label); });
  }
  void OnRenegotiationNeeded() override {
    link_->Call([&](PeerConnection& pc, PeerConnectionDelegate& d) { d.shouldNegotiate(pc); });
  }
  void OnIceConnectionChange(webrtc::PeerConnectionInterface::IceConnectionState state) override {
    link_->Call([&](PeerConnection& pc, PeerConnectionDelegate& d) {
      d.didChangeIceConnectionState(pc, Numbered(state, IceConnectionState::kClosed));
    });
  }
  void OnConnectionChange(webrtc::PeerConnectionInterface::PeerConnectionState state) override {
    link_->Call([&](PeerConnection& pc, PeerConnectionDelegate& d) {
      d.didChangeConnectionState(pc, Numbered(state, PeerConnectionState::kClosed));
    });
  }
  void OnIceGatheringChange(webrtc::PeerConnectionInterface::IceGatheringState state) override {
    link_->Call([&](PeerConnection& pc, PeerConnectionDelegate& d) {
      // Here the catch-all is kComplete, the last of the gathering states.
      d.didChangeIceGatheringState(pc, Numbered(state, IceGatheringState::kComplete));
    });
  }
  void OnIceCandidate(const webrtc::IceCandidateInterface* candidate) override {
    // Also keeps the dereference on the next line valid.
    if (!candidate) return;
    const IceCandidate ours = FromLibrary(*candidate);
    link_->Call([&](PeerConnection& pc, PeerConnectionDelegate& d) { d.didGenerateIceCandidate(pc, ours); });
  }
  void OnIceCandidatesRemoved(const std::vector<cricket::Candidate>& candidates) override {
    // Removed candidates arrive as bare cricket candidates without section data. Each is put into
    // a candidate line so that the delegate gets the same form as in didGenerateIceCandidate, but
    // with an sdpMLineIndex of -1: match them by sdpMid.
    std::vector<IceCandidate> ours;
    for (const cricket::Candidate& candidate : candidates) {
      // The mid of the section that gathered it; its index is not known here.
      std::unique_ptr<webrtc::IceCandidateInterface> line =
          webrtc::CreateIceCandidate(candidate.transport_name(), -1, candidate);
      if (line) ours.push_back(FromLibrary(*line));
    }
    link_->Call([&](PeerConnection& pc, PeerConnectionDelegate& d) { d.didRemoveIceCandidates(pc, ours); });
  }
  void OnTrack(rtc::scoped_refptr<webrtc::RtpTransceiverInterface> transceiver) override {
    // With unified plan the library announces a new remote track through both OnTrack and
    // OnAddTrack. The two calls hand out separate handles for the same receiver, so a delegate
    // that handles both should compare receiverId().
    std::shared_ptr<RtpTransceiver> ours = WrapTransceiver(core_, transceiver);
    if (!ours) return;
    link_->Call([&](PeerConnection& pc, PeerConnectionDelegate& d) { d.didStartReceivingOnTransceiver(pc, ours); });
  }
  void OnAddTrack(rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver,
                  const std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>>& streams) override {
    std::shared_ptr<RtpReceiver> ours = WrapReceiver(core_, receiver);
    if (!ours) return;
    // Stays empty for a track that the peer put in no stream; the receiver is reported all the
    // same.
    std::vector<std::string> ids;
    for (const auto& stream : streams) {
      if (stream) ids.push_back(stream->id());
    }
    link_->Call([&](PeerConnection& pc, PeerConnectionDelegate& d) { d.didAddReceiver(pc, ours, ids); });
  }
  void OnRemoveTrack(rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver) override {
    std::shared_ptr<RtpReceiver> ours = WrapReceiver(core_, receiver);
    if (!ours) return;
    link_->Call([&](PeerConnection& pc, PeerConnectionDelegate& d) { d.didRemoveReceiver(pc, ours); });
  }

 private:
  std::shared_ptr<Core> core_;
  std::shared_ptr<DelegateLink> link_;
};

// ---------------------------------------------------------------------------
// The connection

class PeerConnectionImpl final : public PeerConnection {
 public:
  PeerConnectionImpl(std::shared_ptr<Core> core, std::shared_ptr<DelegateLink> link, std::unique_ptr<Observer> observer,
                     rtc::scoped_refptr<webrtc::PeerConnectionInterface> pc, std::shared_ptr<PacketTap> packets)
      : core_(std::move(core)),
        link_(std::move(link)),
        observer_(std::move(observer)),
        pc_(std::move(pc)),
        packets_(std::move(packets)) {}

  ~PeerConnectionImpl() override {
    // Comes first: from here on no delegate call can reach an object that is being destroyed.
    link_->Cut();
    // The connection and its observer are moved out of the object, so the lambda can run after the
    // destructor has ended. It is `mutable` because it resets what it captured.
    auto release = [pc = std::move(pc_), observer = std::move(observer_)]() mutable {
      pc->Close();
      pc = nullptr;  // the observer is not called after Close() and outlives the connection
      observer.reset();
    };
    // Closing waits for work on the library's threads, so it must not start in the middle of a
    // call on one of them. The posted task carries its own reference to the core, which keeps the
    // core alive until the release has run, even if this connection held the last one.
    if (core_->signaling()->IsCurrent() || core_->worker()->IsCurrent() || core_->network()->IsCurrent()) {
      // Released from inside one of the library's calls: finish after it,
      // on the signalling thread.
      core_->signaling()->PostTask([release = std::move(release), core = core_]() mutable { release(); });
    } else {
      release();
    }
  }

  // The observer is reference counted. The temporary reference lasts until CreateOffer returns,
  // and the library takes one of its own to keep the observer until the result comes.
  void offerForConstraints(const MediaConstraints& constraints, SdpCompletion done) override {
    pc_->CreateOffer(rtc::make_ref_counted<CreateSdpObserver>(std::move(done)).get(), Options(constraints));
  }

  void answerForConstraints(const MediaConstraints& constraints, SdpCompletion done) override {
    pc_->CreateAnswer(rtc::make_ref_counted<CreateSdpObserver>(std::move(done)).get(), Options(constraints));
  }

  void setLocalDescription(const SessionDescription& sdp, Completion done) override {
    // Wrapped before parsing, so both ways out use the same completion. On an error the wrapper
    // leaves the tap's sections as they were and only passes the error on. The wrapper is never
    // empty, even when the caller gave no completion.
    done = TapDescriptions(packets_, pc_.get(), std::move(done));
    std::unique_ptr<webrtc::SessionDescriptionInterface> description = Parse(sdp, done);
    // Parse() has already moved `done` into a posted task, so nothing may touch it after this
    // point.
    if (!description) return;
    pc_->SetLocalDescription(std::move(description), rtc::make_ref_counted<SetLocalObserver>(std::move(done)));
  }

  void setRemoteDescription(const SessionDescription& sdp, Completion done) override {
    // The wrapper reads both descriptions again after every success, whichever side was set. The
    // tap therefore ends up with the same sections whether this peer offers or answers.
    done = TapDescriptions(packets_, pc_.get(), std::move(done));
    std::unique_ptr<webrtc::SessionDescriptionInterface> description = Parse(sdp, done);
    if (!description) return;
    pc_->SetRemoteDescription(std::move(description), rtc::make_ref_counted<SetRemoteObserver>(std::move(done)));
  }

  std::optional<SessionDescription> localDescription() const override {
    // The library's description is only valid on its signalling thread.
    return core_->signaling()->BlockingCall([this] { return Describe(pc_->local_description()); });
  }

  std::optional<SessionDescription> remoteDescription() const override {
    // The library's pointer could be replaced by a later negotiation, so the text is copied within
    // the same task that reads it.
    return core_->signaling()->BlockingCall([this] { return Describe(pc_->remote_description()); });
  }

  // False means the candidate could not be parsed or the library refused it, for instance because
  // no remote description is set yet. Callers that receive candidates early have to hold them back
  // until then. The parsed object stays ours and is freed on return.
  bool addIceCandidate(const IceCandidate& candidate) override {
    webrtc::SdpParseError error;
    std::unique_ptr<webrtc::IceCandidateInterface> parsed(
        webrtc::CreateIceCandidate(candidate.sdpMid, candidate.sdpMLineIndex, candidate.sdp, &error));
    if (!parsed) {
      RTC_LOG(LS_WARNING) << "candidate refused: " << error.description;
      return false;
    }
    return pc_->AddIceCandidate(parsed.get());
  }

  std::shared_ptr<RtpSender> addTrack(std::shared_ptr<MediaStreamTrack> track,
                                      const std::vector<std::string>& streamIds) override {
    // Null covers a missing track as well as one with no library track behind it. The
    // scoped_refptr built below adds a reference of its own, so the caller's handle may go
    // afterwards.
    webrtc::MediaStreamTrackInterface* library = LibraryTrack(track.get());
    if (!library) return nullptr;
    auto result = pc_->AddTrack(rtc::scoped_refptr<webrtc::MediaStreamTrackInterface>(library), streamIds);
    // The library refuses, for example, a track that already has a sender on this connection, or
    // any track once the connection is closed.
    if (!result.ok()) {
      RTC_LOG(LS_WARNING) << "addTrack: " << result.error().message();
      return nullptr;
    }
    return WrapSender(core_, result.MoveValue());
  }

  bool removeTrack(std::shared_ptr<RtpSender> sender) override {
    // The cast gives null for a null sender and for any RtpSender that is not one of our handles.
    // Any handle of the right sender will do, since the library's object is what counts. With
    // unified plan a removed sender stays in senders(), without its track.
    auto* impl = dynamic_cast<SenderImpl*>(sender.get());
    if (!impl) return false;
    webrtc::RTCError error = pc_->RemoveTrackOrError(rtc::scoped_refptr<webrtc::RtpSenderInterface>(impl->library()));
    if (!error.ok()) RTC_LOG(LS_WARNING) << "removeTrack: " << error.message();
    return error.ok();
  }

  std::shared_ptr<RtpTransceiver> addTransceiverWithTrack(std::shared_ptr<MediaStreamTrack> track,
                                                          const RtpTransceiverInit& init) override {
    webrtc::MediaStreamTrackInterface* library = LibraryTrack(track.get());
    if (!library) return nullptr;
    auto result =
        pc_->AddTransceiver(rtc::scoped_refptr<webrtc::MediaStreamTrackInterface>(library), ToLibrary(init));
    if (!result.ok()) {
      RTC_LOG(LS_WARNING) << "addTransceiver: " << result.error().message();
      return nullptr;
    }
    return WrapTransceiver(core_, result.MoveValue());
  }

  std::shared_ptr<RtpTransceiver> addTransceiverOfType(MediaType type, const RtpTransceiverInit& init) override {
    // Only audio and video have transceivers. Turning away the rest here also lets the two-way
    // choice below treat "not audio" as video.
    if (type != MediaType::kAudio && type != MediaType::kVideo) return nullptr;
    auto result = pc_->AddTransceiver(type == MediaType::kAudio ? cricket::MEDIA_TYPE_AUDIO : cricket::MEDIA_TYPE_VIDEO,
                                      ToLibrary(init));
    if (!result.ok()) {
      RTC_LOG(LS_WARNING) << "addTransceiver: " << result.error().message();
      return nullptr;
    }
    return WrapTransceiver(core_, result.MoveValue());
  }

  std::vector<std::shared_ptr<RtpSender>> senders() const override {
    std::vector<std::shared_ptr<RtpSender>> out;
    // The handles are new on every call and follow the library's order; the receivers and
    // transceivers below are listed the same way.
    for (auto& sender : pc_->GetSenders()) out.push_back(WrapSender(core_, sender));
    return out;
  }

  std::vector<std::shared_ptr<RtpReceiver>> receivers() const override {
    std::vector<std::shared_ptr<RtpReceiver>> out;
    for (auto& receiver : pc_->GetReceivers()) out.push_back(WrapReceiver(core_, receiver));
    return out;
  }

  std::vector<std::shared_ptr<RtpTransceiver>> transceivers() const override {
    std::vector<std::shared_ptr<RtpTransceiver>> out;
    for (auto& transceiver : pc_->GetTransceivers()) out.push_back(WrapTransceiver(core_, transceiver));
    return out;
  }

  SignalingState signalingState() const override { return Numbered(pc_->signaling_state(), SignalingState::kClosed); }

  IceConnectionState iceConnectionState() const override {
    return Numbered(pc_->ice_connection_state(), IceConnectionState::kClosed);
  }

  void setBweMinBitrateBps(int minBps, int currentBps, int maxBps) override {
    // A negative argument means "not given" and reaches the library as an unset value. Despite the
    // name, all three bounds are set, with currentBps as the start bitrate.
    const BitrateBounds bounds = BoundedBitrates(minBps, currentBps, maxBps);
    webrtc::BitrateSettings settings;
    settings.min_bitrate_bps = ToAbsl(bounds.minBps);
    settings.start_bitrate_bps = ToAbsl(bounds.startBps);
    settings.max_bitrate_bps = ToAbsl(bounds.maxBps);
    // The caller gets no result, so the log is the only sign of a refusal. It shows the numbers as
    // given, before bounding.
    webrtc::RTCError error = pc_->SetBitrate(settings);
    if (!error.ok()) {
      RTC_LOG(LS_WARNING) << "setBweMinBitrateBps " << minBps << "/" << currentBps << "/" << maxBps << ": "
                          << error.message();
    }
  }

  void statistics(std::function<void(std::vector<RtpStreamStats>)> done) override {
    pc_->GetStats(rtc::make_ref_counted<StatsCallback>(std::move(done)).get());
  }

  // The requests are made on the signalling thread, so that no caller waits
  // for the library's collection (the legacy one blocks on the worker and
  // network threads) and every completion comes from there.
  void legacyStatistics(std::function<void(std::vector<LegacyStatsReport>)> done) override {
    // Captures references to the core and the connection but not `this`, so the task stays valid
    // when the PeerConnectionImpl is gone before it runs. In that case the destructor has closed
    // the connection.
    core_->signaling()->PostTask([core = core_, pc = pc_, done = std::move(done)]() mutable {
      // A closed connection is answered at once with an empty list, so the caller still gets its
      // completion.
      if (pc->signaling_state() == webrtc::PeerConnectionInterface::kClosed) {
        done({});
        return;
      }
      rtc::scoped_refptr<webrtc::StatsObserver> observer = MakeLegacyStatsObserver(std::move(done));
      // Refused: the observer, released here unanswered, hands an empty list.
      pc->GetStats(observer.get(), nullptr, webrtc::PeerConnectionInterface::kStatsOutputLevelStandard);
    });
  }

  void statisticsForSender(std::shared_ptr<RtpSender> sender,
                           std::function<void(std::shared_ptr<const StatisticsReport>)> done) override {
    // A null or foreign sender becomes a null library sender, which StatisticsOf answers with a
    // null report. The answer comes from the signalling thread in this case too, never from inside
    // this call.
    auto* impl = dynamic_cast<SenderImpl*>(sender.get());
    StatisticsOf(rtc::scoped_refptr<webrtc::RtpSenderInterface>(impl ? impl->library() : nullptr),
                 &webrtc::PeerConnectionInterface::GetSenders, std::move(done));
  }

  void statisticsForReceiver(std::shared_ptr<RtpReceiver> receiver,
                             std::function<void(std::shared_ptr<const StatisticsReport>)> done) override {
    auto* impl = dynamic_cast<ReceiverImpl*>(receiver.get());
    StatisticsOf(rtc::scoped_refptr<webrtc::RtpReceiverInterface>(impl ? impl->library() : nullptr),
                 &webrtc::PeerConnectionInterface::GetReceivers, std::move(done));
  }

  // The factory's audio state (Core::setAudioPlayout); decoding goes on,
  // polled by the library.
  void setAudioPlayout(bool playout) override {
    // The core is told first and the flag follows. The flag only remembers the last value asked of
    // this connection; it is not read back from the core.
    core_->setAudioPlayout(*pc_, playout);
    playout_ = playout;
  }
  bool audioPlayout() const override { return playout_; }

  void setPacketObserver(std::shared_ptr<PacketObserver> observer) override {
    SetTapObserver(*packets_, std::move(observer));
  }

  void close() override {
    // Cut before Close(), so the state changes that closing sets off are not delivered: the
    // delegate sees no "closed" event from its own close(). The destructor calls Close() again,
    // which the library ignores on a closed connection.
    link_->Cut();  // waits for a delegate call running on another thread
    pc_->Close();
  }

 private:
  static webrtc::PeerConnectionInterface::RTCOfferAnswerOptions Options(const MediaConstraints& constraints) {
    webrtc::PeerConnectionInterface::RTCOfferAnswerOptions options;
    // Looks in the mandatory constraints first, and the first map that has the key decides. Only
    // the exact text "true" counts as true: "1" or "True" read as false. An absent key gives
    // nullopt, so the library's default stays.
    auto lookup = [&](const char* key) -> std::optional<bool> {
      for (const auto* map : {&constraints.mandatory, &constraints.optional}) {
        auto it = map->find(key);
        if (it != map->end()) return it->second == "true";
      }
      return std::nullopt;
    };
    if (auto restart = lookup("IceRestart")) options.ice_restart = *restart;
    // The library's field is a number, not a flag: 1 asks to receive, 0 declines, and its default
    // of -1 means undefined. That is why an absent constraint must not be written as 0.
    if (auto audio = lookup("OfferToReceiveAudio")) options.offer_to_receive_audio = *audio ? 1 : 0;
    if (auto video = lookup("OfferToReceiveVideo")) options.offer_to_receive_video = *video ? 1 : 0;
    return options;
  }

  // The report of one sender or receiver, asked on the signalling thread.
  // The library answers for one of another connection (not among `members`
  // of this one) with an empty report; the layer's answer is null.
  template <typename Library, typename Members>
  void StatisticsOf(rtc::scoped_refptr<Library> library, Members members,
                    std::function<void(std::shared_ptr<const StatisticsReport>)> done) {
    // Shared by senders and receivers: `members` is a pointer to GetSenders or GetReceivers,
    // called below through the connection. The task owns all it needs, so it may run after this
    // object is gone.
    core_->signaling()->PostTask([core = core_, pc = pc_, library = std::move(library), members,
                                  done = std::move(done)]() mutable {
      // Stays false for a null object and for a closed connection, so both get a null report like
      // an object of another connection. The comparison is by library object, so it does not
      // matter which of our handles the caller used.
      bool ours = false;
      if (library && pc->signaling_state() != webrtc::PeerConnectionInterface::kClosed) {
        for (const auto& member : (pc.get()->*members)()) ours |= member == library;
      }
      if (!ours) {
        done(nullptr);
        return;
      }
      pc->GetStats(library, MakeStatisticsReportCallback(std::move(done)));
    });
  }

  // The parsed description, or null after handing the parse error to the
  // completion (on the signalling thread, like every completion).
  std::unique_ptr<webrtc::SessionDescriptionInterface> Parse(const SessionDescription& sdp, Completion& done) {
    // The library fills this in only on failure, with a description and, when it can tell, the
    // offending line.
    webrtc::SdpParseError error;
    std::unique_ptr<webrtc::SessionDescriptionInterface> description =
        webrtc::CreateSessionDescription(ToLibrary(sdp.type), sdp.sdp, &error);
    if (description) return description;
    std::string text = "cannot parse the " + std::string(SdpTypeName(sdp.type)) + ": " + error.description;
    // The line is quoted in the text, so the log and the caller's error both show which part of
    // the SDP was not understood.
    if (!error.line.empty()) text += " (line \"" + error.line + "\")";
    RTC_LOG(LS_WARNING) << text;
    // Posted instead of called, so the completion never runs inside the caller's own
    // setLocalDescription() or setRemoteDescription(). Moving out of the reference empties the
    // caller's `done`. The text is copied because the task outlives this function.
    if (done) core_->signaling()->PostTask([done = std::move(done), text]() { done(text); });
    return nullptr;
  }

  // Declared first and so destroyed last: the core outlives the other members.
  std::shared_ptr<Core> core_;
  std::shared_ptr<DelegateLink> link_;
  // The library holds only a bare pointer to it, so it must live until pc_ has been closed and
  // released. The destructor sees to that order.
  std::unique_ptr<Observer> observer_;
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> pc_;
  // Atomic because audioPlayout() may be read on another thread than the one that sets it.
  std::atomic<bool> playout_{true};
  // Shared with the connection's sockets and with completions still under way, which may use the
  // tap after this object is gone.
  std::shared_ptr<PacketTap> packets_;
};

}  // namespace

std::shared_ptr<PeerConnection> MakePeerConnection(std::shared_ptr<Core> core, const Configuration& configuration,
                                                   const MediaConstraints& constraints,
                                                   PeerConnectionDelegate* delegate) {
  // Refused outright, before anything is made, so a caller that asked for this suite does not end
  // up with a connection using another one. Callers have to expect null, here and when the library
  // refuses.
  if (configuration.cryptoOptions.srtpEnableSm4Sm3CryptoSuite) {
    RTC_LOG(LS_ERROR) << "peer connection refused: the SM4/SM3 SRTP suite is not available";
    return nullptr;
  }
  // Any number but 1 is only logged, and the connection is made with unified plan all the same.
  if (configuration.sdpSemantics != 1) {
    RTC_LOG(LS_WARNING) << "sdp semantics " << configuration.sdpSemantics << " unknown: unified plan is used";
  }
  webrtc::PeerConnectionInterface::RTCConfiguration config;
  config.sdp_semantics = webrtc::SdpSemantics::kUnifiedPlan;
  webrtc::CryptoOptions crypto;
  // Crypto options set on a connection take the place of the factory's, so all of them are filled
  // in here.
  crypto.srtp.enable_gcm_crypto_suites = configuration.cryptoOptions.srtpEnableGcmCryptoSuites;
  crypto.srtp.enable_aes128_sha1_32_crypto_cipher = configuration.cryptoOptions.srtpEnableAes128Sha1_32CryptoCipher;
  // Once this is negotiated, the packet tap can no longer read the MID extension. SSRCs that no
  // description names then reach the packet observer without a mid and as kUnsupported.
  crypto.srtp.enable_encrypted_rtp_header_extensions =
      configuration.cryptoOptions.srtpEnableEncryptedRtpHeaderExtensions;
  crypto.sframe.require_frame_encryption = configuration.cryptoOptions.sframeRequireFrameEncryption;
  config.crypto_options = crypto;
  // Only 1 disables TCP candidates; any other number, 0 included, enables them. The packet
  // observer sees nothing of media that goes over TCP.
  config.tcp_candidate_policy = configuration.tcpCandidatePolicy == 1
                                    ? webrtc::PeerConnectionInterface::kTcpCandidatePolicyDisabled
                                    : webrtc::PeerConnectionInterface::kTcpCandidatePolicyEnabled;
  // The same reading: 1 gathers continually, any other number gathers once.
  config.continual_gathering_policy = configuration.continualGatheringPolicy == 1
                                          ? webrtc::PeerConnectionInterface::GATHER_CONTINUALLY
                                          : webrtc::PeerConnectionInterface::GATHER_ONCE;
  config.media_config.video.periodic_alr_bandwidth_probing = configuration.enablePeriodicAlrBandwidthProbing;
  config.set_cpu_adaptation(CpuAdaptationEnabled());
  // Each URL becomes a server entry of its own that holds nothing but the URL. One that the
  // library cannot parse makes the creation below fail as a whole.
  for (const std::string& url : configuration.iceServerUrls) {
    webrtc::PeerConnectionInterface::IceServer server;
    server.urls.push_back(url);
    config.servers.push_back(server);
  }
  // The mandatory constraints are looked at first, and the first map with the key ends the search.
  // No other constraint is read here; those for offers and answers are read by Options().
  for (const auto* map : {&constraints.mandatory, &constraints.optional}) {
    auto it = map->find("DtlsSrtpKeyAgreement");
    if (it != map->end()) {
      // DTLS-SRTP is always on: a request to turn it off is not followed.
      if (it->second != "true") RTC_LOG(LS_WARNING) << "DtlsSrtpKeyAgreement=" << it->second << " ignored: DTLS stays on";
      break;
    }
  }

  // The link comes first, then the observer that uses it, because the library needs the observer
  // at creation, when there is no PeerConnectionImpl yet. Until the link is filled in at the end,
  // events go nowhere.
  auto link = std::make_shared<DelegateLink>();
  auto observer = std::make_unique<Observer>(core, link);
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> pc;
  std::shared_ptr<PacketTap> packets = MakePacketTap();
  {
    // The factory's options apply to the next connection it makes.
    std::lock_guard<std::mutex> lock(core->creationMutex());
    // Starts from the defaults each time, so a connection that allowed loopback does not pass this
    // on to the next. By default the mask ignores just the loopback adapter: 16 & ~16 leaves 0,
    // and no adapter is ignored.
    webrtc::PeerConnectionFactoryInterface::Options options;
    if (LoopbackCandidatesAllowed() || configuration.allowLoopbackCandidates) {
      options.network_ignore_mask &= ~rtc::ADAPTER_TYPE_LOOPBACK;
    }
    // Setting the options and creating the connection must stay under one lock. Otherwise a
    // creation on another thread could replace the options between the two steps. The same mask
    // goes to our own port allocator below.
    core->factory()->SetOptions(options);
    webrtc::PeerConnectionDependencies dependencies(observer.get());
    // UDP sockets of our own factory: the packet observer's tap.
    dependencies.allocator = MakeTappedPortAllocator(core, packets, options.network_ignore_mask);
    auto result = core->factory()->CreatePeerConnectionOrError(config, std::move(dependencies));
    // Nothing has to be undone: the link is still empty, and the observer and the tap go with the
    // locals.
    if (!result.ok()) {
      RTC_LOG(LS_ERROR) << "peer connection refused: " << result.error().message();
      return nullptr;
    }
    pc = result.MoveValue();
  }
  auto ours = std::make_shared<PeerConnectionImpl>(core, link, std::move(observer), std::move(pc), std::move(packets));
  {
    // Both pointers are set under the lock, so an event on the signalling thread finds either none
    // or both. From here on the delegate may be called, even before this function returns. It is
    // not owned and must stay alive until close() or the end of the connection.
    std::lock_guard<std::recursive_mutex> lock(link->mutex);
    link->pc = ours.get();
    link->delegate = delegate;
  }
  return ours;
}

}  // namespace rtcf::internal

namespace rtcf {

// Works on its own copy. A value out of range is dropped, not moved to the nearest limit, so the
// library's default applies; the one exception is a minimum above the maximum.
RtpEncodingParameters BoundedEncoding(RtpEncodingParameters encoding) {
  const auto atLeast = [](std::optional<int>& value, int least) {
    // For a bitrate, -1 is dropped and 0 is kept. For the frame rate the least is 1, so 0 is
    // dropped too.
    if (value && *value < least) value.reset();
  };
  atLeast(encoding.maxBitrateBps, 0);
  atLeast(encoding.minBitrateBps, 0);
  atLeast(encoding.maxFramerate, 1);
  // 1 to 4 layers are kept; 0 or 5 counts as not given.
  if (encoding.numTemporalLayers && (*encoding.numTemporalLayers < 1 || *encoding.numTemporalLayers > 4)) {
    encoding.numTemporalLayers.reset();
  }
  // Not a number fails the comparison too.
  if (encoding.scaleResolutionDownBy && !(*encoding.scaleResolutionDownBy >= 1.0)) {
    // Below 1.0 the picture would be enlarged: 0.5 is dropped, while 1.0, the original size, is
    // kept.
    encoding.scaleResolutionDownBy.reset();
  }
  // Must follow the single checks. With a minimum of 500000 and a maximum of 300000, both become
  // 300000. With a maximum of -1, that maximum is already gone and the minimum stays 500000.
  if (encoding.minBitrateBps && encoding.maxBitrateBps && *encoding.minBitrateBps > *encoding.maxBitrateBps) {
    encoding.minBitrateBps = encoding.maxBitrateBps;
  }
  return encoding;
}

// Negative arguments stay unset. For the others the order of the steps counts: the minimum is
// settled first, then the maximum against it, then the start bitrate against both. (-1, 300000,
// -1) sets only the start bitrate.
BitrateBounds BoundedBitrates(int minBps, int startBps, int maxBps) {
  BitrateBounds bounds;
  if (minBps >= 0) bounds.minBps = minBps;
  const int least = bounds.minBps.value_or(0);
  // The minimum wins over a lower maximum: (300000, -1, 100000) gives a maximum of 300000.
  if (maxBps >= 0) bounds.maxBps = std::max(maxBps, least);
  if (startBps >= 0) {
    // Raised to the minimum, then cut to the maximum. The maximum is never below the minimum, so
    // the cut cannot undo the raise. With 100000 and 2000000 as bounds, a start of 50000 becomes
    // 100000 and one of 5000000 becomes 2000000.
    int start = std::max(startBps, least);
    if (bounds.maxBps && *bounds.maxBps > 0) start = std::min(start, *bounds.maxBps);
    bounds.startBps = start;
  }
  return bounds;
}

}  // namespace rtcf
