// Two peer connections of the layer in one process, on 127.0.0.1: offer and
// answer, candidates through the delegates, video and Opus audio decoded,
// three send encodings switched without renegotiation, libsrtp kept set up
// past a call's end, and the library's threads gone after everything is
// released.

#include <gtest/gtest.h>
#include <sched.h>
#include <srtp2/srtp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "layer_pair_fixture.h"
#include "rtcframework/rtcframework.h"
#include "zurtest/threads.h"

namespace {

using namespace std::chrono_literals;
using rtcf::IceConnectionState;
using rtcf::MediaConstraints;
using rtcf::PeerConnection;
using rtcf::SessionDescription;
using layer_pair::ApplyDescription;
using layer_pair::MadeDescription;
using layer_pair::MakeDescription;
using layer_pair::StreamStats;

// The LayerCall tests build connections A and B from one factory, let layer_pair::Connect carry
// descriptions and candidates across, and judge the result by delegate calls and statistics.
// LayerDelegate writes what it hears into its side's LayerEvents; both sides and the captured
// frame counter share one mutex and condition variable. MakePair comes first, then AddSendMedia,
// which needs A, then Negotiate, whose offer describes that media. Waiting goes by captured frames
// rather than fixed sleeps, with this constant as the bound. The LayerLifetime tests do without
// the fixture and look at the process's threads and mapped libraries.
constexpr auto kLayerLongWait = 30s;

// Everything one side's delegate heard, under the test's one lock.
struct LayerEvents : layer_pair::IceSide {
  LayerEvents(std::mutex& mutex, std::condition_variable& changed) : mutex(mutex), changed(changed) {}
  // Borrowed, not owned: whoever creates a LayerEvents keeps the mutex and the condition variable
  // alive longer than it.
  std::mutex& mutex;
  std::condition_variable& changed;
  IceConnectionState ice = IceConnectionState::kNew;
  std::vector<std::shared_ptr<rtcf::RtpTransceiver>> receiving;
  std::vector<std::string> removedReceivers;
  int negotiationRequests = 0;
  int callsAfterClose = 0;
  // Raised by a test, not by the connection. From then on Note adds each arriving call to
  // callsAfterClose.
  bool closed = false;
  // Stays true once gathering has completed, even if a later state change reports gathering again.
  bool gathered = false;
  // Kept to compare addresses with the factory's objects; the pointers are not followed.
  std::vector<const PeerConnection*> callers;  // the connection each call named
};

class LayerDelegate : public rtcf::PeerConnectionDelegate {
 public:
  explicit LayerDelegate(LayerEvents& events) : events_(events) {}

  void didChangeSignalingState(PeerConnection& pc, rtcf::SignalingState) override { Note(pc, [] {}); }
  void shouldNegotiate(PeerConnection& pc) override { Note(pc, [this] { ++events_.negotiationRequests; }); }
  void didChangeIceConnectionState(PeerConnection& pc, IceConnectionState state) override {
    Note(pc, [&] {
      // ice follows the latest state, while connected is set once and not cleared here, so a later
      // disconnect leaves it true.
      events_.ice = state;
      if (layer_pair::IsConnected(state)) events_.connected = true;
    });
  }
  void didChangeConnectionState(PeerConnection& pc, rtcf::PeerConnectionState) override { Note(pc, [] {}); }
  void didChangeIceGatheringState(PeerConnection& pc, rtcf::IceGatheringState state) override {
    Note(pc, [&] { events_.gathered |= state == rtcf::IceGatheringState::kComplete; });
  }
  void didGenerateIceCandidate(PeerConnection& pc, const rtcf::IceCandidate& candidate) override {
    Note(pc, [&] { events_.candidates.push_back(candidate); });
  }
  void didStartReceivingOnTransceiver(PeerConnection& pc, std::shared_ptr<rtcf::RtpTransceiver> transceiver) override {
    Note(pc, [&] { events_.receiving.push_back(transceiver); });
  }
  void didRemoveReceiver(PeerConnection& pc, std::shared_ptr<rtcf::RtpReceiver> receiver) override {
    // The id is enough to recognise the receiver later, and storing it does not keep the removed
    // object alive.
    Note(pc, [&] { events_.removedReceivers.push_back(receiver->receiverId()); });
  }

 private:
  // The overrides all pass through here, those with an empty action too, so that callers and
  // callsAfterClose cover them. The action runs with the lock held and must not take the mutex
  // again, which is not recursive. The notify wakes waits on either side's events, as both share
  // the condition variable.
  template <typename F>
  void Note(PeerConnection& pc, F&& f) {
    std::lock_guard<std::mutex> lock(events_.mutex);
    if (events_.closed) ++events_.callsAfterClose;
    events_.callers.push_back(&pc);
    f();
    events_.changed.notify_all();
  }
  LayerEvents& events_;
};

class LayerCall : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before Create, so that the factory is made with this kind in effect.
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
    factory_ = rtcf::PeerConnectionFactory::Create();
    ASSERT_TRUE(factory_);
  }

  void TearDown() override {
    // The capturer stops before the connections close, so no new frames are fed to them while they
    // end. The null checks cover tests that made no pair or have already released it.
    if (capturer_) capturer_->Stop();
    if (a_) a_->close();
    if (b_) b_->close();
  }

  static rtcf::Configuration Config() {
    rtcf::Configuration config;
    config.cryptoOptions.srtpEnableGcmCryptoSuites = true;
    config.tcpCandidatePolicy = 1;
    config.continualGatheringPolicy = 1;
    config.enablePeriodicAlrBandwidthProbing = true;
    config.allowLoopbackCandidates = true;
    return config;
  }

  static MediaConstraints PcConstraints() {
    MediaConstraints constraints;
    constraints.optional["DtlsSrtpKeyAgreement"] = "true";
    return constraints;
  }

  void MakePair() {
    // The delegates are passed by address, so they have to outlive the connections; the order of
    // the fixture's members sees to that.
    a_ = factory_->peerConnectionWithConfiguration(Config(), PcConstraints(), &a_delegate_);
    b_ = factory_->peerConnectionWithConfiguration(Config(), PcConstraints(), &b_delegate_);
    ASSERT_TRUE(a_ && b_);
  }

  // Camera stand-in and microphone on A, sent with `encodings` (none: one).
  void AddSendMedia(int width, int height, int fps, const std::vector<rtcf::RtpEncodingParameters>& encodings = {}) {
    video_source_ = factory_->videoSource(false);
    ASSERT_TRUE(video_source_);
    video_track_ = factory_->videoTrackWithSource(video_source_, "ARDAMSv0");
    ASSERT_TRUE(video_track_);
    // Added before the capturer starts, so counting begins with the first frame. The counter is
    // raised under the fixture's mutex because WaitCaptured reads it on the test's thread.
    capture_sink_ = video_track_->AddFrameSink([this](const rtcf::VideoFrameInfo&) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++captured_;
      changed_.notify_all();
    });
    capturer_ = std::make_unique<rtcf::SyntheticVideoCapturer>(video_source_);
    capturer_->Start(width, height, fps);

    audio_track_ = factory_->audioTrackWithSource(factory_->audioSourceWithConstraints({}), "ARDAMSa0");
    ASSERT_TRUE(audio_track_);
    audio_sender_ = a_->addTrack(audio_track_, {"ARDAMS"});
    ASSERT_TRUE(audio_sender_);

    // Video goes in as a transceiver because the init carries the send encodings; audio needs none
    // and uses the simpler addTrack.
    rtcf::RtpTransceiverInit init;
    init.direction = rtcf::TransceiverDirection::kSendOnly;
    init.streamIds = {"ARDAMS"};
    init.sendEncodings = encodings;
    video_transceiver_ = a_->addTransceiverWithTrack(video_track_, init);
    ASSERT_TRUE(video_transceiver_);
  }

  // A offers, B answers, then the candidates cross until both report ICE
  // connected (with `forward_layers` B takes each simulcast layer on a
  // receive section of its own, as a forwarding server does).
  void Negotiate(bool forward_layers = false) {
    // Connect returns a text that is empty on success, so a failed comparison prints what went
    // wrong. It also fills offer_sdp_, which the tests search afterwards.
    ASSERT_EQ(layer_pair::Connect(Pair(), forward_layers, &split_, &offer_sdp_), "");
  }

  // Dereferences both connections, so MakePair must have succeeded.
  layer_pair::Pair Pair() { return {*a_, *b_, mutex_, changed_, a_events_, b_events_}; }

  // Waits for `count` more frames captured on A: the test's clock.
  bool WaitCaptured(uint64_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The target counts from the moment of the call: with 40 frames captured and a count of 3 it
    // waits for 43. Frames captured earlier do not shorten the wait. False means the bound ran
    // out, as it would with a stopped capturer.
    const uint64_t target = captured_ + count;
    return changed_.wait_for(lock, kLayerLongWait, [&] { return captured_ >= target; });
  }

  // Polls statistics of `pc` until `done` accepts them (bounded), one poll
  // every few captured frames.
  bool StatsUntil(PeerConnection& pc, const std::function<bool(const std::vector<rtcf::RtpStreamStats>&)>& done,
                  std::vector<rtcf::RtpStreamStats>* last = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + kLayerLongWait;
    while (std::chrono::steady_clock::now() < deadline) {
      std::vector<rtcf::RtpStreamStats> stats = StreamStats(pc);
      // Stored before done judges it: on success the caller holds exactly the statistics that were
      // accepted, on failure the latest ones read.
      if (last) *last = stats;
      if (done(stats)) return true;
      // The capturer has to be running, as the pause between polls is three of its frames, about
      // 200 ms at 15 frames per second. When frames stop coming, polling ends here with false.
      if (!WaitCaptured(3)) return false;
    }
    return false;
  }

  static const rtcf::RtpStreamStats* Find(const std::vector<rtcf::RtpStreamStats>& stats, bool inbound,
                                          const std::string& kind, const std::string& rid = "") {
    // Returns the first stream that matches all three. The default rid is matched literally, so it
    // finds streams without a rid and not a simulcast layer. The result points into the given
    // vector and is good as long as that vector is unchanged; null means no match.
    for (const auto& s : stats) {
      if (s.inbound == inbound && s.kind == kind && s.rid == rid) return &s;
    }
    return nullptr;
  }

  // The order of the members matters, since they are destroyed from last to first: connections go
  // before their delegates, delegates before the events they write, and events before the mutex
  // and condition variable they refer to.
  std::mutex mutex_;
  std::condition_variable changed_;
  LayerEvents a_events_{mutex_, changed_};
  LayerEvents b_events_{mutex_, changed_};
  LayerDelegate a_delegate_{a_events_};
  LayerDelegate b_delegate_{b_events_};
  // Guarded by mutex_, like the events of both sides.
  uint64_t captured_ = 0;

  std::shared_ptr<rtcf::PeerConnectionFactory> factory_;
  std::shared_ptr<PeerConnection> a_;
  std::shared_ptr<PeerConnection> b_;
  std::shared_ptr<rtcf::VideoSource> video_source_;
  std::shared_ptr<rtcf::VideoTrack> video_track_;
  int capture_sink_ = 0;
  std::unique_ptr<rtcf::SyntheticVideoCapturer> capturer_;
  std::shared_ptr<rtcf::AudioTrack> audio_track_;
  std::shared_ptr<rtcf::RtpSender> audio_sender_;
  std::shared_ptr<rtcf::RtpTransceiver> video_transceiver_;
  std::string offer_sdp_;
  mtrtcmp_testing::SimulcastSplit split_;  // how B was given the offer
};

TEST_F(LayerCall, VideoAndOpusFlowOverLoopback) {
  MakePair();
  AddSendMedia(320, 240, 30);
  Negotiate();
  // VP8 and VP9 only, and Opus.
  EXPECT_NE(offer_sdp_.find("VP8/90000"), std::string::npos);
  EXPECT_NE(offer_sdp_.find("VP9/90000"), std::string::npos);
  EXPECT_EQ(offer_sdp_.find("H264"), std::string::npos);
  EXPECT_NE(offer_sdp_.find("opus/48000/2"), std::string::npos);

  {
    std::lock_guard<std::mutex> lock(mutex_);
    bool loopback = false;
    for (const auto& c : a_events_.candidates) loopback |= c.sdp.find(" 127.0.0.1 ") != std::string::npos;
    EXPECT_TRUE(loopback) << "no host candidate on 127.0.0.1";
    // Every delegate call named the very object the factory returned.
    for (const PeerConnection* pc : a_events_.callers) EXPECT_EQ(pc, a_.get());
    for (const PeerConnection* pc : b_events_.callers) EXPECT_EQ(pc, b_.get());
  }

  // B starts receiving audio and video; the tracks carry A's ids.
  std::shared_ptr<rtcf::VideoTrack> received;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // One transceiver for audio and one for video, in either order; the loop tells them apart by
    // media type.
    ASSERT_TRUE(changed_.wait_for(lock, kLayerLongWait, [this] { return b_events_.receiving.size() >= 2; }));
    for (const auto& transceiver : b_events_.receiving) {
      auto track = transceiver->receiver()->track();
      ASSERT_TRUE(track);
      if (transceiver->mediaType() == rtcf::MediaType::kVideo) {
        // The receiver returns the base track type. The cast gives null for anything but a video
        // track, which the assertion after this block catches.
        received = std::dynamic_pointer_cast<rtcf::VideoTrack>(track);
        EXPECT_EQ(track->kind(), "video");
        EXPECT_FALSE(transceiver->mid().empty());
        EXPECT_EQ(track.get(), transceiver->receiver()->track().get());  // one wrapper per track
      } else {
        EXPECT_EQ(transceiver->mediaType(), rtcf::MediaType::kAudio);
        EXPECT_EQ(track->kind(), "audio");
      }
    }
  }
  ASSERT_TRUE(received);

  // The frame callback gets a lock of its own, as the counters are local to this test and
  // unrelated to the delegates' events.
  std::mutex frames_mutex;
  std::condition_variable frames_changed;
  int frames = 0;
  int width = 0;
  const int sink = received->AddFrameSink([&](const rtcf::VideoFrameInfo& frame) {
    std::lock_guard<std::mutex> lock(frames_mutex);
    ++frames;
    width = frame.width;
    frames_changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(frames_mutex);
    ASSERT_TRUE(frames_changed.wait_for(lock, kLayerLongWait, [&] { return frames >= 10; }));
    EXPECT_GT(width, 0);
  }
  // The sink writes to local variables by reference, so it has to be removed before they go out of
  // scope.
  received->RemoveFrameSink(sink);

  std::vector<rtcf::RtpStreamStats> stats;
  ASSERT_TRUE(StatsUntil(
      *b_,
      [](const std::vector<rtcf::RtpStreamStats>& s) {
        const auto* video = Find(s, true, "video");
        const auto* audio = Find(s, true, "audio");
        return video && video->frames > 0 && audio && audio->packets > 0;
      },
      &stats));
  // Neither pointer is null: stats is the very poll in which the condition above found both
  // streams.
  const auto* video_in = Find(stats, true, "video");
  const auto* audio_in = Find(stats, true, "audio");
  EXPECT_EQ(video_in->codec, "video/VP8");
  EXPECT_EQ(video_in->trackIdentifier, received->trackId());
  EXPECT_EQ(audio_in->codec, "audio/opus");
  EXPECT_GT(audio_in->bytes, 0u);

  // The track id given in AddSendMedia ties the outbound stream to the track it was made from.
  ASSERT_TRUE(StatsUntil(*a_, [](const std::vector<rtcf::RtpStreamStats>& s) {
    const auto* video = Find(s, false, "video");
    return video && video->frames > 0 && video->trackIdentifier == "ARDAMSv0";
  }));

  // The sender gives back the very track object it was given.
  EXPECT_EQ(video_transceiver_->sender()->track().get(), video_track_.get());
  EXPECT_EQ(audio_sender_->track().get(), audio_track_.get());
}

TEST_F(LayerCall, ThreeEncodingsSwitchWithoutRenegotiation) {
  MakePair();
  std::vector<rtcf::RtpEncodingParameters> encodings(3);
  // Index i becomes layer i, from small to large: 960 x 540 divided by 4 is 240 x 135, by 2 it is
  // 480 x 270, and by 1 the full picture.
  const double scale[] = {4, 2, 1};
  const int max_bitrate[] = {150000, 500000, 1200000};
  for (int i = 0; i < 3; ++i) {
    encodings[i].scaleResolutionDownBy = scale[i];
    encodings[i].maxBitrateBps = max_bitrate[i];
    encodings[i].numTemporalLayers = 3;
    encodings[i].maxFramerate = 15;
  }
  AddSendMedia(960, 540, 15, encodings);
  Negotiate(/*forward_layers=*/true);

  // The encodings were given no rid, yet the offer names them 0, 1 and 2 in their order. The
  // checks below look the layers up by these names.
  EXPECT_NE(offer_sdp_.find("a=simulcast:send 0;1;2"), std::string::npos) << rtcf::MaskSdpSecrets(offer_sdp_);
  for (const char* rid : {"a=rid:0 send", "a=rid:1 send", "a=rid:2 send"}) {
    EXPECT_NE(offer_sdp_.find(rid), std::string::npos) << rid;
  }
  // The layers' maxima add up to 150000 + 500000 + 1200000 = 1850000, which fits under the upper
  // limit of 3000000, so this limit does not force a layer out.
  a_->setBweMinBitrateBps(300000, 1500000, 3000000);

  // All three layers go out.
  std::vector<rtcf::RtpStreamStats> sent;
  ASSERT_TRUE(StatsUntil(
      *a_,
      [](const std::vector<rtcf::RtpStreamStats>& s) {
        for (const char* rid : {"0", "1", "2"}) {
          const auto* layer = Find(s, false, "video", rid);
          // A layer may have no statistics entry yet; that counts as not sending and leads to
          // another poll.
          if (!layer || layer->frames == 0) return false;
        }
        return true;
      },
      &sent));
  // B decodes each layer on its own section, from that layer's SSRC alone,
  // and no section ever takes another layer's SSRC.
  std::map<std::string, uint32_t> layer_ssrc;
  // The receive sections on B have the layer's rid as their mid, so one key finds both a layer's
  // SSRC on A and its section on B.
  for (const char* rid : {"0", "1", "2"}) layer_ssrc[rid] = Find(sent, false, "video", rid)->ssrc;
  // With two equal SSRCs the check for foreign streams could not tell those layers apart.
  ASSERT_EQ(std::set<uint32_t>({layer_ssrc["0"], layer_ssrc["1"], layer_ssrc["2"]}).size(), 3u);
  std::set<std::string> foreign;  // "<section> <ssrc>" of a stream on another layer's section
  // Returns true when as many streams as `needed` has entries have shown a picture. It also adds
  // to foreign on each call, including polls that are not accepted, so a short mix-up is
  // remembered. With an empty `needed` the result is true at once (0 of 0) and the foreign check
  // is all that remains.
  auto each_layer_decoded = [&](const std::vector<rtcf::RtpStreamStats>& s, const std::set<std::string>& needed) {
    size_t found = 0;
    for (const auto& in : s) {
      if (!in.inbound || in.kind != "video") continue;
      auto own = layer_ssrc.find(in.mid);
      // A section whose mid is no layer's name counts as foreign too.
      if (own == layer_ssrc.end() || in.ssrc != own->second) {
        foreign.insert(in.mid + " " + std::to_string(in.ssrc));
      }
      // The size arrives with the first frame rendered, a little after the
      // first decoded.
      if (needed.count(in.mid) != 0 && in.frames > 0 && in.frameWidth > 0) ++found;
    }
    return found == needed.size();
  };
  std::vector<rtcf::RtpStreamStats> received;
  ASSERT_TRUE(StatsUntil(
      *b_, [&](const std::vector<rtcf::RtpStreamStats>& s) { return each_layer_decoded(s, {"0", "1", "2"}); },
      &received));
  // Reads the poll accepted above, in which the three sections had a width over 0, so the fallback
  // of 0 is not reached for them.
  const auto width_of = [&](const std::string& mid) {
    for (const auto& in : received) {
      if (in.inbound && in.kind == "video" && in.mid == mid) return in.frameWidth;
    }
    return 0u;
  };
  EXPECT_LT(width_of("0"), width_of("1"));
  EXPECT_LT(width_of("1"), width_of("2"));
  // The first entry is read when the check fails, that is, when the set is not empty.
  EXPECT_TRUE(foreign.empty()) << *foreign.begin();

  std::shared_ptr<rtcf::RtpSender> sender = video_transceiver_->sender();
  // A copy to edit: changes reach the encoder through setParameters, which returns an empty string
  // on success and a reason otherwise.
  rtcf::RtpParameters parameters = sender->parameters();
  ASSERT_EQ(parameters.encodings.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(parameters.encodings[i].rid.value_or(""), std::to_string(i));
    // An unset value turns into 0 here and fails the comparison, as the three maxima are above 0.
    EXPECT_EQ(parameters.encodings[i].maxBitrateBps.value_or(0), max_bitrate[i]);
    EXPECT_TRUE(parameters.encodings[i].active);
  }
  int negotiations_before = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken after the first negotiation and before the switch, so that a higher count later can
    // come from the switch.
    negotiations_before = a_events_.negotiationRequests;
  }

  // The high layer off: no new negotiation, its frames stop.
  parameters.encodings[2].active = false;
  ASSERT_EQ(sender->setParameters(parameters), "");
  EXPECT_FALSE(sender->parameters().encodings[2].active);
  EXPECT_TRUE(sender->parameters().encodings[0].active);
  ASSERT_TRUE(WaitCaptured(5));  // frames already in the encoder drain
  std::vector<rtcf::RtpStreamStats> before = StreamStats(*a_);
  const auto* high_before = Find(before, false, "video", "2");
  const auto* low_before = Find(before, false, "video", "0");
  ASSERT_TRUE(low_before);
  // No entry for the high layer counts as 0 frames sent.
  const uint64_t high_frames = high_before ? high_before->frames : 0;
  const uint64_t low_frames = low_before->frames;
  std::vector<rtcf::RtpStreamStats> after;
  ASSERT_TRUE(StatsUntil(
      *a_,
      [&](const std::vector<rtcf::RtpStreamStats>& s) {
        const auto* low = Find(s, false, "video", "0");
        // The low layer serves as the clock: 20 more of its frames take about 1.3 seconds at 15
        // per second. A high layer still running would send about as many in that time, far more
        // than the 2 allowed below.
        return low && low->frames >= low_frames + 20;
      },
      &after));
  const auto* high_after = Find(after, false, "video", "2");
  // A stream that has vanished from the statistics has stopped as well, so its absence passes.
  if (high_after) {
    EXPECT_LE(high_after->frames, high_frames + 2);
  }
  EXPECT_EQ(a_->signalingState(), rtcf::SignalingState::kStable);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    EXPECT_EQ(a_events_.negotiationRequests, negotiations_before);
  }

  // And back on.
  parameters = sender->parameters();
  parameters.encodings[2].active = true;
  ASSERT_EQ(sender->setParameters(parameters), "");
  ASSERT_TRUE(StatsUntil(*a_, [&](const std::vector<rtcf::RtpStreamStats>& s) {
    const auto* high = Find(s, false, "video", "2");
    // More than 5 frames beyond the old count is out of reach for the 2 stragglers allowed above,
    // so the layer must really be encoding again.
    return high && high->frames > high_frames + 5;
  }));
  // B's high section takes it up again, still from its own SSRC.
  uint64_t high_received = 0;
  for (const auto& in : received) {
    if (in.inbound && in.kind == "video" && in.mid == "2") high_received = in.frames;
  }
  ASSERT_TRUE(StatsUntil(*b_, [&](const std::vector<rtcf::RtpStreamStats>& s) {
    // Called for its entries in foreign; with nothing needed its result says nothing and is
    // dropped.
    each_layer_decoded(s, {});
    for (const auto& in : s) {
      if (in.inbound && in.kind == "video" && in.mid == "2" && in.frames > high_received + 5) return true;
    }
    return false;
  }));
  EXPECT_TRUE(foreign.empty()) << *foreign.begin();

  // A parameter set of another shape is refused with a reason.
  rtcf::RtpParameters wrong = sender->parameters();
  // Two encodings for a sender that has three.
  wrong.encodings.pop_back();
  EXPECT_NE(sender->setParameters(wrong), "");
}

TEST_F(LayerCall, CandidatesThatCannotBeUsedAreRefused) {
  MakePair();
  AddSendMedia(160, 120, 15);
  rtcf::IceCandidate valid;
  valid.sdp = "candidate:1 1 udp 2122260223 127.0.0.1 40000 typ host generation 0";
  valid.sdpMid = "0";
  valid.sdpMLineIndex = 0;
  // Before any remote description nothing can be applied.
  EXPECT_FALSE(b_->addIceCandidate(valid));

  Negotiate();
  struct Case {
    const char* name;
    rtcf::IceCandidate candidate;
  };
  // The candidate is filled by position: text, section index, mid. The last row uses the valid
  // text, so section 7, which the description does not have, is what gets it refused.
  const Case cases[] = {
      {"garbage", {"candidate:garbage", 0, "0"}},
      {"empty", {"", 0, "0"}},
      {"unknown section", {valid.sdp, 7, "7"}},
  };
  for (const Case& c : cases) EXPECT_FALSE(b_->addIceCandidate(c.candidate)) << c.name;
  // The same candidate was refused before the negotiation, so what it lacked then was the remote
  // description. It also shows that the refused ones did no harm to the connection.
  EXPECT_TRUE(b_->addIceCandidate(valid));
}

std::string LayerIceUfrag(const std::string& sdp) {
  // Returns the first such line whole, prefix included and line end excluded, which is enough to
  // compare two descriptions. If no line end follows, the length computed from npos is still
  // larger than the rest and substr stops at the end of the text.
  const size_t at = sdp.find("a=ice-ufrag:");
  if (at == std::string::npos) return std::string();
  return sdp.substr(at, sdp.find_first_of("\r\n", at) - at);
}

TEST_F(LayerCall, ConstraintsShapeTheOffer) {
  struct Case {
    const char* name;
    MediaConstraints constraints;
    bool audio;
    bool video;
  };
  // Constraints are filled by position, with the optional ones in the second list. The last row
  // sets audio to false and video to true, so its offer must have m=video and no m=audio.
  const Case cases[] = {
      {"none", {}, false, false},
      {"audio", {{{"OfferToReceiveAudio", "true"}}, {}}, true, false},
      {"video as optional", {{}, {{"OfferToReceiveVideo", "true"}}}, false, true},
      {"both, audio off", {{{"OfferToReceiveAudio", "false"}, {"OfferToReceiveVideo", "true"}}, {}}, false, true},
  };
  for (const Case& c : cases) {
    // A fresh connection for each row, with no tracks, so that media sections can come from the
    // constraints alone. It is made without a delegate.
    auto pc = factory_->peerConnectionWithConfiguration(Config(), PcConstraints(), nullptr);
    ASSERT_TRUE(pc);
    MadeDescription offer = MakeDescription(*pc, true, c.constraints);
    ASSERT_TRUE(offer.sdp) << c.name << ": " << offer.error;
    EXPECT_EQ(offer.sdp->type, SessionDescription::Type::kOffer);
    EXPECT_EQ(offer.sdp->sdp.find("m=audio") != std::string::npos, c.audio) << c.name;
    EXPECT_EQ(offer.sdp->sdp.find("m=video") != std::string::npos, c.video) << c.name;
    // With nothing to send, a section that was asked for has to be receive-only.
    if (c.audio || c.video) {
      EXPECT_NE(offer.sdp->sdp.find("a=recvonly"), std::string::npos) << c.name;
    }
    pc->close();
  }
}

TEST_F(LayerCall, IceRestartOfferHasNewCredentials) {
  MakePair();
  AddSendMedia(160, 120, 15);
  Negotiate();
  const std::string first = LayerIceUfrag(offer_sdp_);
  ASSERT_FALSE(first.empty());

  // A plain second offer has to keep the credentials; this shows that the change further down
  // comes from the constraint and not from making another offer. Neither new offer is applied, so
  // both start from the same negotiated state.
  MadeDescription again = MakeDescription(*a_, true);
  ASSERT_TRUE(again.sdp) << again.error;
  EXPECT_EQ(LayerIceUfrag(again.sdp->sdp), first);

  MadeDescription restart = MakeDescription(*a_, true, {{{"IceRestart", "true"}}, {}});
  ASSERT_TRUE(restart.sdp) << restart.error;
  EXPECT_NE(LayerIceUfrag(restart.sdp->sdp), first);
}

TEST_F(LayerCall, RemovedTrackReachesTheOtherSide) {
  MakePair();
  AddSendMedia(160, 120, 15);
  Negotiate();
  std::string audio_receiver;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, kLayerLongWait, [this] { return b_events_.receiving.size() >= 2; }));
    for (const auto& transceiver : b_events_.receiving) {
      // The id is noted before the removal, to be compared with the one didRemoveReceiver reports.
      if (transceiver->mediaType() == rtcf::MediaType::kAudio) audio_receiver = transceiver->receiver()->receiverId();
    }
  }
  ASSERT_FALSE(audio_receiver.empty());

  ASSERT_TRUE(a_->removeTrack(audio_sender_));
  EXPECT_FALSE(a_->removeTrack(nullptr));
  // The negotiation is done by hand in the one order that works: A applies its offer, B applies it
  // as remote and can then make an answer, B applies that answer and A takes it last. The removal
  // reaches B with the offer.
  MadeDescription offer = MakeDescription(*a_, true);
  ASSERT_TRUE(offer.sdp) << offer.error;
  ASSERT_EQ(ApplyDescription(*a_, true, *offer.sdp), "");
  ASSERT_EQ(ApplyDescription(*b_, false, *offer.sdp), "");
  MadeDescription answer = MakeDescription(*b_, false);
  ASSERT_TRUE(answer.sdp) << answer.error;
  ASSERT_EQ(ApplyDescription(*b_, true, *answer.sdp), "");
  ASSERT_EQ(ApplyDescription(*a_, false, *answer.sdp), "");

  std::unique_lock<std::mutex> lock(mutex_);
  ASSERT_TRUE(changed_.wait_for(lock, kLayerLongWait, [this] { return !b_events_.removedReceivers.empty(); }));
  EXPECT_EQ(b_events_.removedReceivers.front(), audio_receiver);
}

TEST_F(LayerCall, LoopbackCandidatesOnlyWhenAllowed) {
  struct Case {
    const char* name;
    bool everywhere;
    bool this_connection;
    bool loopback;
  };
  const Case cases[] = {
      {"not allowed", false, false, false},
      {"allowed for all", true, false, true},
      {"allowed for this one", false, true, true},
  };
  for (const Case& c : cases) {
    // Events and delegate are new for each row, so candidates of an earlier connection cannot
    // count. They live until the end of the loop body, after the connection is closed.
    LayerEvents events{mutex_, changed_};
    LayerDelegate delegate(events);
    rtcf::SetLoopbackCandidatesAllowed(c.everywhere);
    EXPECT_EQ(rtcf::LoopbackCandidatesAllowed(), c.everywhere);
    rtcf::Configuration config;
    config.allowLoopbackCandidates = c.this_connection;
    auto pc = factory_->peerConnectionWithConfiguration(config, PcConstraints(), &delegate);
    // The switch is process-wide, so it is put back at once, before an assertion could leave the
    // test with it still on. It has to hold while the connection is made, not during gathering.
    rtcf::SetLoopbackCandidatesAllowed(false);
    ASSERT_TRUE(pc);
    MadeDescription offer = MakeDescription(*pc, true, {{{"OfferToReceiveAudio", "true"}}, {}});
    ASSERT_TRUE(offer.sdp) << offer.error;
    ASSERT_EQ(ApplyDescription(*pc, true, *offer.sdp), "");
    std::unique_lock<std::mutex> lock(mutex_);
    // That no loopback candidate came can be judged once gathering is complete, not before.
    ASSERT_TRUE(changed_.wait_for(lock, kLayerLongWait, [&] { return events.gathered; })) << c.name;
    bool loopback = false;
    for (const auto& candidate : events.candidates) loopback |= candidate.sdp.find(" 127.0.0.1 ") != std::string::npos;
    EXPECT_EQ(loopback, c.loopback) << c.name;
    // Delegate calls take this mutex in Note, and close may have to wait for the thread that makes
    // them, so the lock is given up first.
    lock.unlock();
    pc->close();
  }
}

TEST_F(LayerCall, CloseEndsDelegateCalls) {
  MakePair();
  AddSendMedia(160, 120, 15);
  Negotiate();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before close, so that calls made from within close are counted too. The block ends first
    // because a delegate call needs the mutex.
    a_events_.closed = true;
  }
  a_->close();  // the library reports its closing states: the delegate hears none of them
  EXPECT_EQ(a_->signalingState(), rtcf::SignalingState::kClosed);
  std::lock_guard<std::mutex> lock(mutex_);
  EXPECT_EQ(a_events_.callsAfterClose, 0);
}

TEST_F(LayerCall, DescriptionsThatCannotBeParsedFailTheCompletionOnce) {
  MakePair();
  const std::string error = ApplyDescription(*a_, false, SessionDescription{SessionDescription::Type::kOffer, "not sdp"});
  EXPECT_NE(error, "");
  // This is the text the helper gives when no completion came, so the check tells a reported
  // failure from silence.
  EXPECT_NE(error, "no completion in time");
  EXPECT_FALSE(a_->remoteDescription());
  EXPECT_FALSE(a_->localDescription());
}

TEST_F(LayerCall, Sm4Sm3SuiteIsRefused) {
  // The rest is the configuration the other tests connect with, which leaves the added suite as
  // the reason for the null result.
  rtcf::Configuration config = Config();
  config.cryptoOptions.srtpEnableSm4Sm3CryptoSuite = true;
  EXPECT_FALSE(factory_->peerConnectionWithConfiguration(config, PcConstraints(), &a_delegate_));
}

// libsrtp set up: it makes a session of its own (shut down, it refuses).
bool LibsrtpIsSetUp() {
  // Zeroed, so the policy's link to a next one is null and srtp_create reads a single policy.
  srtp_policy_t policy{};
  srtp_crypto_policy_set_rtp_default(&policy.rtp);
  srtp_crypto_policy_set_rtcp_default(&policy.rtcp);
  policy.ssrc.type = ssrc_any_outbound;
  // The contents do not matter, as nothing is enciphered with it; the length has to fit the
  // default policy. The policy keeps a pointer to this array, so the array must exist until
  // srtp_create has returned.
  unsigned char key[SRTP_MASTER_KEY_LEN] = {1};
  policy.key = key;
  policy.window_size = 128;
  srtp_t session = nullptr;
  if (srtp_create(&session, &policy) != srtp_err_status_ok) return false;
  srtp_dealloc(session);
  return true;
}

// A call's SRTP sessions end with it; libsrtp stays set up for the next
// call, which then does not set it up again between its DTLS handshake and
// its first media.
TEST_F(LayerCall, LibsrtpStaysSetUpAfterTheCallEnds) {
  MakePair();
  AddSendMedia(160, 120, 15);
  Negotiate();
  // A decoded frame proves that SRTP was in use; without it the checks below would say nothing
  // about a call's end.
  ASSERT_TRUE(StatsUntil(*b_, [](const std::vector<rtcf::RtpStreamStats>& s) {
    const auto* video = Find(s, true, "video");
    return video && video->frames >= 1;
  })) << "no media through SRTP";
  EXPECT_TRUE(LibsrtpIsSetUp());
  // The capturer goes first, as it feeds the video source, and the factory last. TearDown finds
  // null pointers afterwards and skips them.
  capturer_->Stop();
  capturer_.reset();
  a_->close();
  b_->close();
  a_.reset();
  b_.reset();
  video_transceiver_.reset();
  audio_sender_.reset();
  audio_track_.reset();
  video_track_.reset();
  video_source_.reset();
  factory_.reset();
  EXPECT_TRUE(LibsrtpIsSetUp()) << "the call's end shut libsrtp down";
}

// A process confined to one core (taskset, a cpuset): the VP8 encoder of a
// 1280 x 720 picture is told of that core alone and starts no threads beside
// its queue. (Told of every online core it starts two more, which then wait
// for each other on the one core.)
class LayerCallOnOneCore : public LayerCall {
 protected:
  void SetUp() override {
    CPU_ZERO(&all_);
    ASSERT_EQ(::sched_getaffinity(0, sizeof all_, &all_), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the lowest core in the process's own mask rather than core 0, which a cpuset may
    // exclude and which sched_setaffinity could then refuse.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &all_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    // Set once both calls have succeeded, so TearDown restores a mask that was really read.
    confined_ = true;
    // The mask is that of the calling thread, and new threads inherit it from their creator, so
    // the factory has to be made after the change.
    LayerCall::SetUp();  // the library's threads start on that core
  }

  void TearDown() override {
    LayerCall::TearDown();
    // Gives the test's thread its cores back; otherwise threads started by later tests in this
    // process would inherit the single core.
    if (confined_) ::sched_setaffinity(0, sizeof all_, &all_);
  }

  cpu_set_t all_;
  bool confined_ = false;
};

TEST_F(LayerCallOnOneCore, VideoEncoderStartsNoThreadsBesideItsQueue) {
  MakePair();
  // A start high enough for the full picture (the library starts smaller
  // below it).
  a_->setBweMinBitrateBps(300000, 2000000, 3000000);
  AddSendMedia(1280, 720, 15);
  Negotiate();
  std::vector<rtcf::RtpStreamStats> stats;
  ASSERT_TRUE(StatsUntil(
      *a_,
      [](const std::vector<rtcf::RtpStreamStats>& s) {
        const auto* video = Find(s, false, "video");
        // Five encoded frames mean the encoder is set up and has started whatever threads it uses.
        return video && video->frames >= 5;
      },
      &stats));
  // Confirms the full width, because for a smaller picture the thread count below would not answer
  // the question.
  EXPECT_EQ(Find(stats, false, "video")->frameWidth, 1280u);
  // On Linux a new thread carries its creator's name until it is given another, so helpers started
  // from the queue show up under the same name: two more would make this 3.
  EXPECT_EQ(zurtest::ThreadNames().count("EncoderQueue"), 1u);
}

// The video codecs come without FFmpeg (a GPL build on Debian).
TEST(LayerLifetime, NoFfmpegLibraryIsLoaded) {
  // Held until the end of the test, so that libraries loaded for the factory are still mapped when
  // the list is read.
  auto factory = rtcf::PeerConnectionFactory::Create();
  ASSERT_TRUE(factory);
  // Lists the files mapped into this process, including libraries loaded at run time and not just
  // those linked in.
  std::ifstream maps("/proc/self/maps");
  ASSERT_TRUE(maps.good());
  std::string line;
  while (std::getline(maps, line)) {
    EXPECT_EQ(line.find("libavcodec"), std::string::npos) << line;
    EXPECT_EQ(line.find("libavutil"), std::string::npos) << line;
  }
}

TEST(LayerLifetime, NoThreadRemainsAfterEverythingIsReleased) {
  rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
  // The baseline is taken before the factory exists; the count has to come back to it.
  const size_t threads = zurtest::ThreadCount();
  {
    auto factory = rtcf::PeerConnectionFactory::Create();
    ASSERT_TRUE(factory);
    rtcf::Configuration config;
    config.allowLoopbackCandidates = true;
    auto pc = factory->peerConnectionWithConfiguration(config, {}, nullptr);
    ASSERT_TRUE(pc);
    auto source = factory->videoSource(false);
    auto track = factory->videoTrackWithSource(source, "v");
    rtcf::SyntheticVideoCapturer capturer(source);
    // Left running on purpose of the test: leaving the scope has to end it without a call to Stop.
    capturer.Start(160, 120, 15);
    auto audio = factory->audioTrackWithSource(factory->audioSourceWithConstraints({}), "a");
    ASSERT_TRUE(pc->addTrack(audio, {"s"}));
    ASSERT_TRUE(pc->addTransceiverWithTrack(track, {}));
    MadeDescription offer = MakeDescription(*pc, true);
    ASSERT_TRUE(offer.sdp);
    ASSERT_EQ(ApplyDescription(*pc, true, *offer.sdp), "");
    // Makes sure there were extra threads at all, as otherwise the final check would pass without
    // proving anything.
    EXPECT_GT(zurtest::ThreadCount(), threads);
    factory.reset();  // the connection and the tracks still hold the threads
    EXPECT_TRUE(pc->localDescription());
  }
  // Waits instead of comparing once, since a thread that is ending may still be counted for a
  // moment.
  EXPECT_TRUE(zurtest::WaitThreadCount(threads)) << zurtest::ThreadCount() << " threads, " << threads << " before";
}

TEST(LayerLifetime, LastHandleReleasedOnTheLibrarysThread) {
  rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
  const size_t threads = zurtest::ThreadCount();
  {
    auto factory = rtcf::PeerConnectionFactory::Create();
    ASSERT_TRUE(factory);
    // A shared box around the handle: the completion and the test refer to the same one, so
    // emptying the box drops the connection's handle for both.
    auto holder = std::make_shared<std::shared_ptr<PeerConnection>>(
        factory->peerConnectionWithConfiguration(rtcf::Configuration(), {}, nullptr));
    ASSERT_TRUE(*holder);
    factory.reset();
    // Shared because a promise cannot be copied, and a callable stored in a std::function has to
    // be copyable.
    auto released = std::make_shared<std::promise<void>>();
    auto done = released->get_future();
    // A raw pointer for the call, as a second shared handle here would keep the connection alive
    // past the reset in the completion. It is not used after that call.
    PeerConnection* pc = holder->get();
    // The completion drops the last handle of everything, on the
    // signalling thread.
    pc->offerForConstraints({}, [holder, released](std::optional<SessionDescription>, const std::string&) {
      holder->reset();
      // Signalled after the reset, so the test goes on when the release on that thread has been
      // done.
      released->set_value();
    });
    ASSERT_EQ(done.wait_for(kLayerLongWait), std::future_status::ready);
  }
  EXPECT_TRUE(zurtest::WaitThreadCount(threads)) << zurtest::ThreadCount() << " threads, " << threads << " before";
}

}  // namespace
