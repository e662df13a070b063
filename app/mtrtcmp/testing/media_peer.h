// MediaPeer: the far end of the bridge's peer connections in the tests, on
// the layer rtcframework. It plays the conference server's media side:
//
// - the publish connection receives what the bridge sends: it answers the
//   bridge's offers, selective-forwarding style (every simulcast layer kept
//   and decoded on a section of its own, see sdp_text.h) or plainly, and
//   counts the decoded frames of each layer (of each video mid when the
//   offer had no simulcast);
// - the subscribe connection sends to the bridge: it offers synthetic tracks
//   (a moving pattern, the test tone) under given stream ids, takes them
//   away again, and applies the bridge's answers.
//
// Descriptions leave complete: every call that sets a local description
// waits until the candidates of new ICE credentials are gathered, and by
// default only the candidates on 127.0.0.1 are handed out.
//
// Calls block the calling thread (never a library thread) for at most the
// given limit. Header only: the peer program and the benchmark include it.

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rtcframework/rtcframework.h"
#include "sdp_text.h"

namespace mtrtcmp_testing {

using Clock = std::chrono::steady_clock;

// One value handed over from a library thread, awaited with a bound.
template <class T>
class Handover {
 public:
  void Set(T value) {
    std::lock_guard<std::mutex> lock(mu_);
    if (!value_) value_.emplace(std::move(value));
    cv_.notify_all();
  }
  std::optional<T> Wait(Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait_until(lock, deadline, [&] { return value_.has_value(); });
    return value_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<T> value_;
};

// The average colour of a part of a picture, 0..255 a channel.
struct FrameColour {
  int r = 0;
  int g = 0;
  int b = 0;
};

// Frames decoded per key (a layer, or a mid), with the last frame's size
// and the average colours of its quadrants (top left, top right, bottom
// left, bottom right; each over the middle half of the quadrant, away from
// the edges the encoder blurs). No colours when the frame had no pixels.
struct FrameCount {
  uint64_t frames = 0;
  int width = 0;
  int height = 0;
  std::vector<FrameColour> quadrants;
};

// The quadrants' average colours of an I420 frame (BT.601 studio range, as
// the library converts), every second pixel of every second row.
inline std::vector<FrameColour> QuadrantColours(const rtcf::VideoFrameInfo& info) {
  std::vector<FrameColour> colours;
  if (!info.y || !info.u || !info.v || info.width < 8 || info.height < 8) return colours;
  const int qw = info.width / 2;
  const int qh = info.height / 2;
  for (int q = 0; q < 4; ++q) {
    const int x0 = (q % 2) * qw + qw / 4;
    const int y0 = (q / 2) * qh + qh / 4;
    double sy = 0, su = 0, sv = 0;
    int n = 0;
    for (int y = y0; y < y0 + qh / 2; y += 2) {
      for (int x = x0; x < x0 + qw / 2; x += 2) {
        sy += info.y[static_cast<size_t>(y) * info.strideY + x];
        su += info.u[static_cast<size_t>(y / 2) * info.strideU + x / 2];
        sv += info.v[static_cast<size_t>(y / 2) * info.strideV + x / 2];
        ++n;
      }
    }
    if (n == 0) return {};
    const double yy = 1.164 * (sy / n - 16);
    const double uu = su / n - 128;
    const double vv = sv / n - 128;
    auto clamp = [](double c) { return c < 0 ? 0 : (c > 255 ? 255 : static_cast<int>(c + 0.5)); };
    colours.push_back({clamp(yy + 1.596 * vv), clamp(yy - 0.392 * uu - 0.813 * vv), clamp(yy + 2.017 * uu)});
  }
  return colours;
}

class FrameCounters {
 public:
  void Add(const std::string& key, const rtcf::VideoFrameInfo& info) {
    // The colours are read off the frame before the lock: the waiters and
    // the other tracks' decoders do not wait on the pixels.
    std::vector<FrameColour> quadrants = QuadrantColours(info);
    std::lock_guard<std::mutex> lock(mu_);
    FrameCount& count = counts_[key];
    ++count.frames;
    count.width = info.width;
    count.height = info.height;
    count.quadrants = std::move(quadrants);
    cv_.notify_all();
  }
  std::map<std::string, FrameCount> Snapshot() const {
    std::lock_guard<std::mutex> lock(mu_);
    return counts_;
  }
  // Waits until every key has at least its number of frames; false at the
  // deadline.
  bool WaitAtLeast(const std::map<std::string, uint64_t>& wanted, Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_until(lock, deadline, [&] {
      for (const auto& [key, frames] : wanted) {
        auto it = counts_.find(key);
        if (it == counts_.end() || it->second.frames < frames) return false;
      }
      return true;
    });
  }
  // Waits until one of the keys has a frame; false at the deadline.
  bool WaitAny(const std::vector<std::string>& keys, Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_until(lock, deadline, [&] {
      for (const std::string& key : keys) {
        auto it = counts_.find(key);
        if (it != counts_.end() && it->second.frames > 0) return true;
      }
      return false;
    });
  }
  // Wakes the waiters (the counts of another source changed).
  void Poke() { cv_.notify_all(); }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, FrameCount> counts_;
};

// A track the subscribe connection sends.
struct OfferedTrack {
  std::string kind;    // "video" or "audio"
  std::string stream;  // the stream id it is offered under
  // The synthetic video's picture: "gradient", "quadrants"; empty: the
  // peer's default (SetPattern).
  std::string pattern = {};
  // An audio track's sound: false sends silence (the track disabled).
  bool sound = true;
};

// The capturer's pattern by its name; false for an unknown name.
inline bool PatternByName(const std::string& name, rtcf::SyntheticPattern* pattern) {
  if (name == "gradient") {
    *pattern = rtcf::SyntheticPattern::kGradient;
  } else if (name == "quadrants") {
    *pattern = rtcf::SyntheticPattern::kQuadrants;
  } else {
    return false;
  }
  return true;
}

// A section of the subscribe connection, as the media list names it.
struct OfferedSection {
  std::string mid;
  std::string stream;
  std::string kind;
  bool active = true;
};

struct PeerResult {
  bool ok = false;
  std::string error;
  std::string sdp;
  std::vector<OfferedSection> media;  // subscribe offers
};

class MediaPeer {
 public:
  struct Options {
    bool loopbackOnly = true;  // hand out only the candidates on 127.0.0.1
    int videoWidth = 640;      // the synthetic video of offered tracks
    int videoHeight = 360;
    int videoFps = 15;
  };

  // The subscribe connection's estimate: minimum, start and maximum, bits
  // per second.
  static constexpr int kSubscribeMinBps = 30000;
  static constexpr int kSubscribeStartBps = 1500000;
  static constexpr int kSubscribeMaxBps = 4000000;

  MediaPeer(std::shared_ptr<rtcf::PeerConnectionFactory> factory, Options options)
      : factory_(std::move(factory)), options_(options), frames_(std::make_shared<FrameCounters>()) {}
  explicit MediaPeer(std::shared_ptr<rtcf::PeerConnectionFactory> factory) : MediaPeer(std::move(factory), Options()) {}
  ~MediaPeer() {
    Close(Side::kPublish);
    Close(Side::kSubscribe);
  }
  MediaPeer(const MediaPeer&) = delete;
  MediaPeer& operator=(const MediaPeer&) = delete;

  enum class Side { kPublish, kSubscribe };

  // Answers an offer of the bridge's send connection: `sfu` keeps every
  // simulcast layer, else the offer is answered as it stands. Re-offers
  // (audio added, ICE restarts) go to the same connection.
  PeerResult AnswerPublish(const std::string& offer, bool sfu, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    Connection& conn = Ensure(Side::kPublish);
    SimulcastSplit split;
    std::string error;
    if (sfu) {
      if (!SplitSimulcastOffer(offer, &split, &error)) return Fail("the offer cannot be split: " + error);
    } else {
      split.localOffer = offer;
    }
    if (!SetDescription(conn, {rtcf::SessionDescription::Type::kOffer, split.localOffer}, false, deadline, &error)) {
      return Fail("setRemoteDescription(offer): " + error);
    }
    AttachFrameSinks(conn);
    auto answer = Create(conn, false, {}, deadline, &error);
    if (!answer) return Fail("answer: " + error);
    auto local = SetLocalAndGather(conn, *answer, options_.loopbackOnly, deadline, &error);
    if (!local) return Fail(error);
    std::string joined;
    if (!JoinSimulcastAnswer(*local, split, &joined, &error)) return Fail("the answer cannot be joined: " + error);
    PeerResult result;
    result.ok = true;
    result.sdp = options_.loopbackOnly ? KeepLoopbackCandidates(joined) : joined;
    return result;
  }

  // The pattern of the video tracks offered later without one of their own
  // ("gradient" at first); false for an unknown name.
  bool SetPattern(const std::string& name) {
    rtcf::SyntheticPattern pattern;
    if (!PatternByName(name, &pattern)) return false;
    defaultPattern_ = pattern;
    return true;
  }

  // Offers on the subscribe connection, with these tracks added (none: a
  // re-offer of what is there). With `extmapIds` (URI -> number) the offer
  // numbers its header extensions so, leaving out those without a number,
  // and the packets carry those numbers: the ones a server relaying the
  // offer names (the library keeps the numbers of the first offer for the
  // later ones).
  PeerResult OfferSubscribe(const std::vector<OfferedTrack>& add, bool iceRestart, std::chrono::milliseconds limit,
                            const std::map<std::string, int>& extmapIds = {}) {
    const auto deadline = Clock::now() + limit;
    Connection& conn = Ensure(Side::kSubscribe);
    for (const OfferedTrack& track : add) {
      std::string error;
      if (!AddTrack(conn, track, &error)) return Fail(error);
    }
    std::string error;
    rtcf::MediaConstraints constraints;
    if (iceRestart) constraints.mandatory["IceRestart"] = "true";
    auto offer = Create(conn, true, constraints, deadline, &error);
    if (!offer) return Fail("offer: " + error);
    if (!extmapIds.empty()) offer->sdp = SdpWithExtmapIds(offer->sdp, extmapIds);
    auto local = SetLocalAndGather(conn, *offer, options_.loopbackOnly, deadline, &error);
    if (!local) return Fail(error);
    PeerResult result;
    result.ok = true;
    result.sdp = options_.loopbackOnly ? KeepLoopbackCandidates(*local) : *local;
    result.media = SubscribeMedia();
    return result;
  }

  // The sound of the audio tracks sent under `stream`: off sends silence (a
  // muted terminal, as the room forwards it). Tracks offered later carry
  // their own (OfferedTrack::sound).
  void SetSound(const std::string& stream, bool on) {
    for (Sending& sending : sending_) {
      if (sending.kind == "audio" && sending.stream == stream && sending.track) sending.track->setEnabled(on);
    }
  }

  // The pictures of the video tracks sent under `stream`: off stops them
  // (the track stays on the connection, no frame goes out: a terminal whose
  // camera or sender stalled), on starts them again. False when no video
  // track is sent under it.
  bool SetVideo(const std::string& stream, bool on) {
    bool found = false;
    for (Sending& sending : sending_) {
      if (sending.kind != "video" || sending.stream != stream || !sending.active || !sending.capturer) continue;
      found = true;
      if (on) {
        sending.capturer->Start(options_.videoWidth, options_.videoHeight, options_.videoFps);
      } else {
        sending.capturer->Stop();
      }
    }
    return found;
  }

  // Takes the tracks of a stream off the subscribe connection and offers
  // again.
  PeerResult RemoveSubscribeStream(const std::string& stream, std::chrono::milliseconds limit) {
    Connection* conn = subscribe_.get();
    if (conn == nullptr) return Fail("no subscribe connection");
    bool found = false;
    for (Sending& sending : sending_) {
      if (sending.stream != stream || !sending.active) continue;
      found = true;
      sending.active = false;
      if (sending.capturer) sending.capturer->Stop();
      if (!conn->pc->removeTrack(sending.transceiver->sender())) return Fail("removeTrack refused");
    }
    if (!found) return Fail("no track is sent under stream " + stream);
    return OfferSubscribe({}, false, limit);
  }

  PeerResult ApplySubscribeAnswer(const std::string& answer, std::chrono::milliseconds limit) {
    Connection* conn = subscribe_.get();
    if (conn == nullptr) return Fail("no subscribe connection");
    std::string error;
    if (!SetDescription(*conn, {rtcf::SessionDescription::Type::kAnswer, answer}, false, Clock::now() + limit,
                        &error)) {
      return Fail("setRemoteDescription(answer): " + error);
    }
    // A video track this answer negotiated has its sender now: its first
    // picture goes to the encoder at once, not at the capturer's next tick.
    for (Sending& sending : sending_) {
      if (sending.kind != "video" || !sending.active || sending.negotiated) continue;
      sending.negotiated = true;
      if (sending.capturer) sending.capturer->DeliverNow();
    }
    PeerResult result;
    result.ok = true;
    return result;
  }

  // Ends a connection: the peer falls silent on it. The next offer or
  // answer on that side makes a new one.
  void Close(Side side) {
    std::unique_ptr<Connection>& conn = side == Side::kPublish ? publish_ : subscribe_;
    if (!conn) return;
    conn->pc->close();
    if (side == Side::kSubscribe) {
      for (Sending& sending : sending_) {
        if (sending.capturer) sending.capturer->Stop();
      }
      sending_.clear();
    } else {
      for (auto& [track, handle] : sinks_) track->RemoveFrameSink(handle);
      sinks_.clear();
      sinkedMids_.clear();
    }
    conn.reset();
  }

  bool HasConnection(Side side) const { return (side == Side::kPublish ? publish_ : subscribe_) != nullptr; }

  std::optional<rtcf::IceConnectionState> IceState(Side side) const {
    const Connection* conn = (side == Side::kPublish ? publish_ : subscribe_).get();
    if (conn == nullptr) return std::nullopt;
    std::lock_guard<std::mutex> lock(conn->mu);
    return conn->ice;
  }

  // Frames decoded on the publish connection: per layer after a split offer,
  // per video mid otherwise.
  std::map<std::string, FrameCount> PublishFrames() const { return frames_->Snapshot(); }
  bool WaitPublishFrames(const std::map<std::string, uint64_t>& wanted, Clock::time_point deadline) {
    return frames_->WaitAtLeast(wanted, deadline);
  }
  // Until a frame of one of the layers has been decoded.
  bool WaitAnyPublishFrame(const std::vector<std::string>& layers, Clock::time_point deadline) {
    return frames_->WaitAny(layers, deadline);
  }

  // The standard statistics of a connection; nullopt without one or when
  // they do not come in time.
  std::optional<std::vector<rtcf::RtpStreamStats>> Stats(Side side, std::chrono::milliseconds limit) {
    Connection* conn = (side == Side::kPublish ? publish_ : subscribe_).get();
    if (conn == nullptr) return std::nullopt;
    auto done = std::make_shared<Handover<std::vector<rtcf::RtpStreamStats>>>();
    conn->pc->statistics([done](std::vector<rtcf::RtpStreamStats> stats) { done->Set(std::move(stats)); });
    return done->Wait(Clock::now() + limit);
  }

  std::vector<OfferedSection> SubscribeMedia() const {
    std::vector<OfferedSection> media;
    for (const Sending& sending : sending_) {
      media.push_back({sending.transceiver->mid(), sending.stream, sending.kind, sending.active});
    }
    return media;
  }

  std::shared_ptr<rtcf::PeerConnection> connection(Side side) const {
    const Connection* conn = (side == Side::kPublish ? publish_ : subscribe_).get();
    return conn == nullptr ? nullptr : conn->pc;
  }

 private:
  // A connection with the states its delegate hears.
  struct Connection : rtcf::PeerConnectionDelegate {
    std::shared_ptr<rtcf::PeerConnection> pc;
    mutable std::mutex mu;
    std::condition_variable cv;
    rtcf::IceGatheringState gathering = rtcf::IceGatheringState::kNew;
    uint64_t gatheringsDone = 0;
    uint64_t candidatesGathered = 0;
    rtcf::IceConnectionState ice = rtcf::IceConnectionState::kNew;

    void didGenerateIceCandidate(rtcf::PeerConnection&, const rtcf::IceCandidate&) override {
      std::lock_guard<std::mutex> lock(mu);
      ++candidatesGathered;
      cv.notify_all();
    }

    void didChangeIceGatheringState(rtcf::PeerConnection&, rtcf::IceGatheringState state) override {
      std::lock_guard<std::mutex> lock(mu);
      gathering = state;
      if (state == rtcf::IceGatheringState::kComplete) ++gatheringsDone;
      cv.notify_all();
    }
    void didChangeIceConnectionState(rtcf::PeerConnection&, rtcf::IceConnectionState state) override {
      std::lock_guard<std::mutex> lock(mu);
      ice = state;
      cv.notify_all();
    }
  };

  // A track the subscribe connection sends.
  struct Sending {
    std::string kind;
    std::string stream;
    bool active = true;
    std::shared_ptr<rtcf::RtpTransceiver> transceiver;
    std::shared_ptr<rtcf::MediaStreamTrack> track;
    std::unique_ptr<rtcf::SyntheticVideoCapturer> capturer;
    bool negotiated = false;  // an answer has taken it
  };

  static PeerResult Fail(std::string error) {
    PeerResult result;
    result.error = std::move(error);
    return result;
  }

  Connection& Ensure(Side side) {
    std::unique_ptr<Connection>& conn = side == Side::kPublish ? publish_ : subscribe_;
    if (!conn) {
      conn = std::make_unique<Connection>();
      rtcf::Configuration config;
      config.allowLoopbackCandidates = true;
      rtcf::MediaConstraints constraints;
      constraints.optional["DtlsSrtpKeyAgreement"] = "true";
      conn->pc = factory_->peerConnectionWithConfiguration(config, constraints, conn.get());
      // The subscribe side sends as a room's server on a local network does:
      // its estimate starts where the synthetic video fits, so the encoder
      // neither drops its first pictures nor scales them down for a start
      // rate meant for an unknown path.
      if (side == Side::kSubscribe) {
        conn->pc->setBweMinBitrateBps(kSubscribeMinBps, kSubscribeStartBps, kSubscribeMaxBps);
      }
    }
    return *conn;
  }

  static bool SetDescription(Connection& conn, const rtcf::SessionDescription& sdp, bool local,
                             Clock::time_point deadline, std::string* error) {
    auto done = std::make_shared<Handover<std::string>>();
    auto completion = [done](const std::string& e) { done->Set(e); };
    if (local) {
      conn.pc->setLocalDescription(sdp, completion);
    } else {
      conn.pc->setRemoteDescription(sdp, completion);
    }
    const auto result = done->Wait(deadline);
    if (!result) {
      *error = "no completion in time";
      return false;
    }
    *error = *result;
    return result->empty();
  }

  static std::optional<rtcf::SessionDescription> Create(Connection& conn, bool offer,
                                                        const rtcf::MediaConstraints& constraints,
                                                        Clock::time_point deadline, std::string* error) {
    using Outcome = std::pair<std::optional<rtcf::SessionDescription>, std::string>;
    auto done = std::make_shared<Handover<Outcome>>();
    auto completion = [done](std::optional<rtcf::SessionDescription> sdp, const std::string& e) {
      done->Set({std::move(sdp), e});
    };
    if (offer) {
      conn.pc->offerForConstraints(constraints, completion);
    } else {
      conn.pc->answerForConstraints(constraints, completion);
    }
    const auto result = done->Wait(deadline);
    if (!result) {
      *error = "no completion in time";
      return std::nullopt;
    }
    if (!result->second.empty() || !result->first) {
      *error = result->second.empty() ? "no description" : result->second;
      return std::nullopt;
    }
    return result->first;
  }

  // Sets the local description and, when it brings new ICE credentials,
  // waits for their candidates: until the gathering completes or, for a
  // peer that hands out only its loopback candidates (`loopbackOnly`),
  // until every transport has its loopback candidate (what the other
  // networks still gather would be left out anyway); the local description.
  static std::optional<std::string> SetLocalAndGather(Connection& conn, const rtcf::SessionDescription& sdp,
                                                     bool loopbackOnly, Clock::time_point deadline,
                                                     std::string* error) {
    const auto before = conn.pc->localDescription();
    const bool newCredentials = !before || SdpIceCredentials(before->sdp) != SdpIceCredentials(sdp.sdp);
    uint64_t gatherings;
    uint64_t candidates;
    {
      std::lock_guard<std::mutex> lock(conn.mu);
      gatherings = conn.gatheringsDone;
      candidates = conn.candidatesGathered;
    }
    if (!SetDescription(conn, sdp, true, deadline, error)) {
      *error = "setLocalDescription: " + *error;
      return std::nullopt;
    }
    while (newCredentials) {
      {
        std::unique_lock<std::mutex> lock(conn.mu);
        if (!conn.cv.wait_until(lock, deadline, [&] {
              return (conn.gatheringsDone > gatherings && conn.gathering == rtcf::IceGatheringState::kComplete) ||
                     (loopbackOnly && conn.candidatesGathered > candidates);
            })) {
          *error = "ICE gathering did not complete in time";
          return std::nullopt;
        }
        if (conn.gatheringsDone > gatherings && conn.gathering == rtcf::IceGatheringState::kComplete) break;
        candidates = conn.candidatesGathered;
      }
      // (The description is read without the lock: the library's threads
      // take it to report what they gather.)
      const auto gathered = conn.pc->localDescription();
      if (gathered && SdpEveryTransportHasLoopbackCandidate(gathered->sdp)) break;
    }
    const auto local = conn.pc->localDescription();
    if (!local) {
      *error = "no local description";
      return std::nullopt;
    }
    return local->sdp;
  }

  // Counts the decoded frames of every video section of the publish
  // connection, under its mid (a layer's id after a split).
  void AttachFrameSinks(Connection& conn) {
    for (const auto& transceiver : conn.pc->transceivers()) {
      if (transceiver->mediaType() != rtcf::MediaType::kVideo) continue;
      const std::string mid = transceiver->mid();
      if (mid.empty() || sinkedMids_.count(mid) != 0) continue;
      auto receiver = transceiver->receiver();
      auto track = receiver ? std::dynamic_pointer_cast<rtcf::VideoTrack>(receiver->track()) : nullptr;
      if (!track) continue;
      std::shared_ptr<FrameCounters> frames = frames_;
      const int handle = track->AddFrameSink([frames, mid](const rtcf::VideoFrameInfo& info) { frames->Add(mid, info); });
      sinks_.emplace_back(track, handle);
      sinkedMids_.insert(mid);
    }
  }

  bool AddTrack(Connection& conn, const OfferedTrack& offered, std::string* error) {
    Sending sending;
    sending.kind = offered.kind;
    sending.stream = offered.stream;
    if (offered.kind == "video") {
      auto source = factory_->videoSource(false);
      auto track = source ? factory_->videoTrackWithSource(source, "video-" + offered.stream) : nullptr;
      if (!track) {
        *error = "no video track";
        return false;
      }
      rtcf::SyntheticPattern pattern = defaultPattern_;
      if (!offered.pattern.empty() && !PatternByName(offered.pattern, &pattern)) {
        *error = "unknown pattern \"" + offered.pattern + "\"";
        return false;
      }
      sending.capturer = std::make_unique<rtcf::SyntheticVideoCapturer>(source, pattern);
      sending.capturer->Start(options_.videoWidth, options_.videoHeight, options_.videoFps);
      sending.track = track;
    } else if (offered.kind == "audio") {
      auto source = factory_->audioSourceWithConstraints({});
      auto track = source ? factory_->audioTrackWithSource(source, "audio-" + offered.stream) : nullptr;
      if (!track) {
        *error = "no audio track";
        return false;
      }
      if (!offered.sound) track->setEnabled(false);
      sending.track = track;
    } else {
      *error = "unknown track kind \"" + offered.kind + "\"";
      return false;
    }
    rtcf::RtpTransceiverInit init;
    init.direction = rtcf::TransceiverDirection::kSendOnly;
    init.streamIds = {offered.stream};
    sending.transceiver = conn.pc->addTransceiverWithTrack(sending.track, init);
    if (!sending.transceiver) {
      *error = "addTransceiverWithTrack refused the " + offered.kind + " track";
      return false;
    }
    sending_.push_back(std::move(sending));
    return true;
  }

  std::shared_ptr<rtcf::PeerConnectionFactory> factory_;
  Options options_;
  rtcf::SyntheticPattern defaultPattern_ = rtcf::SyntheticPattern::kGradient;
  std::shared_ptr<FrameCounters> frames_;
  std::unique_ptr<Connection> publish_;
  std::unique_ptr<Connection> subscribe_;
  std::vector<Sending> sending_;
  std::vector<std::pair<std::shared_ptr<rtcf::VideoTrack>, int>> sinks_;
  std::set<std::string> sinkedMids_;
};

}  // namespace mtrtcmp_testing
