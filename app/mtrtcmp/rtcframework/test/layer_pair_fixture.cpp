/*
 * Brings up a call between two peer connections and blocks the test thread until it runs.
 * Asynchronous library callbacks become bounded waits: a promise for descriptions and statistics,
 * a shared mutex and condition variable for ICE. Candidates pile up in the delegates during the
 * offer and answer and cross only afterwards, with their mids translated when the offer was split.
 * A test makes the pair first, then adds tracks, then negotiates.
 */
#include "layer_pair_fixture.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>

namespace layer_pair {

namespace {
using namespace std::chrono_literals;
// Bounds each wait, not a whole negotiation: Connect makes two descriptions, applies four and
// exchanges candidates once, so it can take up to 7 x 30 = 210 s before it gives up.
constexpr auto kPairWait = 30s;
}  // namespace

void SideDelegate::didChangeIceConnectionState(rtcf::PeerConnection&, rtcf::IceConnectionState state) {
  // Sticky: once connected, a later disconnected or failed state does not clear the flag.
  Note([&] { connected |= IsConnected(state); });
}

void SideDelegate::didGenerateIceCandidate(rtcf::PeerConnection&, const rtcf::IceCandidate& candidate) {
  // Append-only, so the `taken` index into the list stays valid.
  Note([&] { candidates.push_back(candidate); });
}

void SideDelegate::didStartReceivingOnTransceiver(rtcf::PeerConnection&,
                                                  std::shared_ptr<rtcf::RtpTransceiver> transceiver) {
  Note([&] { receiving.push_back(std::move(transceiver)); });
}

bool IsConnected(rtcf::IceConnectionState state) {
  return state == rtcf::IceConnectionState::kConnected || state == rtcf::IceConnectionState::kCompleted;
}

MadeDescription MakeDescription(rtcf::PeerConnection& pc, bool offer, const rtcf::MediaConstraints& constraints) {
  // Shared with the callback, which may still run after the wait below has timed out; a promise on
  // this stack frame would be gone by then.
  auto promise = std::make_shared<std::promise<MadeDescription>>();
  auto future = promise->get_future();
  auto done = [promise](std::optional<rtcf::SessionDescription> sdp, const std::string& error) {
    promise->set_value(MadeDescription{std::move(sdp), error});
  };
  if (offer) {
    pc.offerForConstraints(constraints, done);
  } else {
    pc.answerForConstraints(constraints, done);
  }
  // The default value has no sdp and carries the error "no answer in time".
  if (future.wait_for(kPairWait) != std::future_status::ready) return {};
  return future.get();
}

std::string ApplyDescription(rtcf::PeerConnection& pc, bool local, const rtcf::SessionDescription& sdp) {
  auto promise = std::make_shared<std::promise<std::string>>();
  auto future = promise->get_future();
  auto done = [promise](const std::string& error) { promise->set_value(error); };
  if (local) {
    pc.setLocalDescription(sdp, done);
  } else {
    pc.setRemoteDescription(sdp, done);
  }
  // Must not be empty, since callers read an empty string as success.
  if (future.wait_for(kPairWait) != std::future_status::ready) return "no completion in time";
  return future.get();
}

std::vector<rtcf::RtpStreamStats> StreamStats(rtcf::PeerConnection& pc) {
  auto promise = std::make_shared<std::promise<std::vector<rtcf::RtpStreamStats>>>();
  auto future = promise->get_future();
  pc.statistics([promise](std::vector<rtcf::RtpStreamStats> stats) { promise->set_value(std::move(stats)); });
  if (future.wait_for(kPairWait) != std::future_status::ready) return {};
  return future.get();
}

// A's video mid maps to the first layer's section; other mids are looked up backwards, as
// `remoteMidOf` goes from B's mid to A's. With videoMid "1" and layers "x", "y", "z", a candidate
// for "1" goes to "x". An unlisted mid passes unchanged.
std::string MidOnB(const mtrtcmp_testing::SimulcastSplit& split, const std::string& mid) {
  if (!split.split) return mid;
  if (mid == split.videoMid) return split.layers.front();
  for (const auto& [local, offered] : split.remoteMidOf) {
    if (offered == mid) return local;
  }
  return mid;
}

std::string MidOnA(const mtrtcmp_testing::SimulcastSplit& split, const std::string& mid) {
  if (!split.split) return mid;
  // Tested before the search below, which would also find the first layer and drop its candidates.
  // With the layers "x", "y", "z", "x" gives the video mid while "y" and "z" give an empty one.
  if (mid == split.layers.front()) return split.videoMid;
  if (std::find(split.layers.begin(), split.layers.end(), mid) != split.layers.end()) return {};
  auto it = split.remoteMidOf.find(mid);
  return it == split.remoteMidOf.end() ? mid : it->second;
}

bool ExchangeCandidates(const Pair& pair, const mtrtcmp_testing::SimulcastSplit& split) {
  // One deadline for all rounds, so a steady trickle of candidates cannot extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + kPairWait;
  IceSide& a = pair.aIce;
  IceSide& b = pair.bIce;
  while (true) {
    std::vector<rtcf::IceCandidate> to_b, to_a;
    {
      std::unique_lock<std::mutex> lock(pair.mutex);
      // The result is ignored because the state is read again under the same lock. Success is
      // tested before the deadline, so a connection made at the last moment still counts.
      pair.changed.wait_until(lock, deadline, [&] {
        return (a.connected && b.connected) || a.taken < a.candidates.size() || b.taken < b.candidates.size();
      });
      if (a.connected && b.connected) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      // Copies just the new tail: with 5 candidates and 3 taken, the last two go over and `taken`
      // becomes 5. Copies also leave the stored mids untouched when they are translated below.
      to_b.assign(a.candidates.begin() + static_cast<std::ptrdiff_t>(a.taken), a.candidates.end());
      to_a.assign(b.candidates.begin() + static_cast<std::ptrdiff_t>(b.taken), b.candidates.end());
      a.taken = a.candidates.size();
      b.taken = b.candidates.size();
    }
    // Outside the lock: the library's delegate calls take it.
    for (auto& c : to_b) {
      c.sdpMid = MidOnB(split, c.sdpMid);
      pair.b.addIceCandidate(c);
    }
    for (auto& c : to_a) {
      c.sdpMid = MidOnA(split, c.sdpMid);
      if (!c.sdpMid.empty()) pair.a.addIceCandidate(c);
    }
  }
}

std::string Connect(const Pair& pair, bool split_layers, mtrtcmp_testing::SimulcastSplit* split,
                    std::string* offer_sdp) {
  *split = mtrtcmp_testing::SimulcastSplit();
  MadeDescription offer = MakeDescription(pair.a, true);
  if (!offer.sdp) return "offer: " + offer.error;
  if (offer_sdp) *offer_sdp = offer.sdp->sdp;
  if (std::string error = ApplyDescription(pair.a, true, *offer.sdp); !error.empty()) return "A's offer: " + error;
  // Copied whole so that the description keeps its type; a split replaces the text alone.
  rtcf::SessionDescription for_b = *offer.sdp;
  if (split_layers) {
    std::string error;
    if (!mtrtcmp_testing::SplitSimulcastOffer(offer.sdp->sdp, split, &error)) return "split: " + error;
    // A split can succeed and still find nothing to split, which would leave the test without the
    // layers it asked for.
    if (!split->split) return "the offer has no simulcast layers to split";
    for_b.sdp = split->localOffer;
  }
  if (std::string error = ApplyDescription(pair.b, false, for_b); !error.empty()) return "B's offer: " + error;
  MadeDescription answer = MakeDescription(pair.b, false);
  if (!answer.sdp) return "answer: " + answer.error;
  if (std::string error = ApplyDescription(pair.b, true, *answer.sdp); !error.empty()) return "B's answer: " + error;
  rtcf::SessionDescription for_a = *answer.sdp;
  if (split_layers) {
    std::string error;
    // Needs the split filled in above to turn B's answer back into one that fits A's own offer.
    if (!mtrtcmp_testing::JoinSimulcastAnswer(answer.sdp->sdp, *split, &for_a.sdp, &error)) return "join: " + error;
  }
  if (std::string error = ApplyDescription(pair.a, false, for_a); !error.empty()) return "A's answer: " + error;
  // Both sides have their local and remote descriptions by now, so no candidate is added ahead of
  // the description it belongs to.
  if (!ExchangeCandidates(pair, *split)) return "ICE did not connect";
  return "";
}

void PairTest::SetUp() {
  rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
  factory_ = rtcf::PeerConnectionFactory::Create();
  // A fatal assertion leaves this function alone; a derived SetUp has to check HasFatalFailure()
  // before it goes on.
  ASSERT_TRUE(factory_);
}

void PairTest::TearDown() {
  // The null checks matter because GoogleTest runs TearDown even after SetUp failed fatally.
  // Frames stop before the connections close.
  if (capturer_) capturer_->Stop();
  if (a_) a_->close();
  if (b_) b_->close();
}

void PairTest::MakePair(const rtcf::Configuration& config, const rtcf::MediaConstraints& constraints,
                        rtcf::PeerConnectionFactory* b_factory) {
  // The delegates are passed by raw pointer, so they must outlive the connections; the fixture
  // declares them earlier and thus destroys them later.
  a_ = factory_->peerConnectionWithConfiguration(config, constraints, &a_side_);
  b_ = (b_factory ? *b_factory : *factory_).peerConnectionWithConfiguration(config, constraints, &b_side_);
  ASSERT_TRUE(a_ && b_);
}

void PairTest::AddAudio(const std::string& track_id, const std::string& stream_id) {
  audio_track_ = factory_->audioTrackWithSource(factory_->audioSourceWithConstraints({}), track_id);
  ASSERT_TRUE(audio_track_);
  audio_sender_ = a_->addTrack(audio_track_, {stream_id});
  ASSERT_TRUE(audio_sender_);
}

void PairTest::AddVideo(const std::string& track_id, const std::string& stream_id, int width, int height, int fps,
                        const std::vector<rtcf::RtpEncodingParameters>& encodings) {
  auto source = factory_->videoSource(false);
  ASSERT_TRUE(source);
  video_track_ = factory_->videoTrackWithSource(source, track_id);
  ASSERT_TRUE(video_track_);
  capturer_ = std::make_unique<rtcf::SyntheticVideoCapturer>(source);
  capturer_->Start(width, height, fps);
  rtcf::RtpTransceiverInit init;
  init.direction = rtcf::TransceiverDirection::kSendOnly;
  init.streamIds = {stream_id};
  init.sendEncodings = encodings;
  auto transceiver = a_->addTransceiverWithTrack(video_track_, init);
  ASSERT_TRUE(transceiver);
  video_sender_ = transceiver->sender();
}

void PairTest::Negotiate(bool split_layers) {
  // Needs MakePair first, as both pointers are dereferenced. The caller must not hold `mutex_`:
  // the delegates and the exchange lock it. Comparing with "" prints the failed step.
  ASSERT_EQ(Connect({*a_, *b_, mutex_, changed_, a_side_, b_side_}, split_layers, &split_), "");
}

}  // namespace layer_pair
