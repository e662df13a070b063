// The lip-sync binding of a video channel: ConfigureSync refuses
// inconsistent pairs and gives an old pair's delays back when it rebinds or
// unbinds, the periodic pass with a voice side that has no delay estimate,
// the registration on the channel's process thread (refused during the
// start-up key-frame wait), and two streams whose network delays differ by
// 100 ms brought into step by the delays the module sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "test/mnvic_test_util.h"

namespace mnvic_sync_test {

using namespace mnvic_util;

// The voice engine's side as the sync module sees it: one audio channel
// whose delay is its jitter (at least its minimum playout delay) plus a
// fixed playout delay.
class StandInVoice : public webrtc::VoiceSyncInterface {
 public:
  int SetMinimumPlayoutDelay(int channel, int delay_ms) override {
    min_delays.push_back({channel, delay_ms});
    min_delay_[channel] = delay_ms;
    return refuse_min_delay ? -1 : 0;
  }
  int SetStartPlayoutDelay(int channel, int delay_ms) override {
    start_delays.push_back({channel, delay_ms});
    return 0;
  }
  int GetDelayEstimate(int channel, int* jitter_ms, int* playout_ms) override {
    if (!has_estimate) return -1;
    *jitter_ms = std::max(base_jitter_ms, min_delay_[channel]);
    *playout_ms = playout_ms_;
    return 0;
  }
  int GetVoiceRtpModule(int, webrtc::ModuleRtpRtcpImpl** rtp_rtcp) override {
    if (module == nullptr) return -1;
    *rtp_rtcp = module;
    return 0;
  }

  bool has_estimate = true;
  bool refuse_min_delay = false;
  int base_jitter_ms = 40;
  int playout_ms_ = 20;
  webrtc::ModuleRtpRtcpImpl* module = nullptr;
  std::vector<std::pair<int, int>> min_delays;
  std::vector<std::pair<int, int>> start_delays;

 private:
  std::map<int, int> min_delay_;
};

// A process thread that only keeps the list of its modules.
class ListThread : public webrtc::ProcessThread {
 public:
  void SetThreadIndex(int32_t) override {}
  void SetPooled(bool) override {}
  int32_t Start() override { return 0; }
  int32_t Stop() override { return 0; }
  int32_t RegisterModule(webrtc::Module* m) override {
    if (m == nullptr || Has(m)) return -1;
    modules.push_back(m);
    return 0;
  }
  int32_t DeRegisterModule(webrtc::Module* m) override {
    auto it = std::find(modules.begin(), modules.end(), m);
    if (it == modules.end()) return -1;
    modules.erase(it);
    return 0;
  }
  bool Has(webrtc::Module* m) const { return std::find(modules.begin(), modules.end(), m) != modules.end(); }
  std::vector<webrtc::Module*> modules;
};

TEST(MnvicSync, ConfigureSyncBindsRebindsAndUnbinds) {
  TraceLines trace;
  webrtc::SimulatedClock clock(1'000'000'000);
  Group group(&clock);
  StandInVoice voice;  // outlives the channel, which unbinds on destruction
  auto ch = MakeChannel(2, false, &clock, &group);
  webrtc::VicAvSyncModule* sync = ch->SyncModule();
  // Inconsistent pairs change nothing.
  EXPECT_EQ(-1, sync->ConfigureSync(5, nullptr));
  EXPECT_EQ(-1, sync->ConfigureSync(-1, &voice));
  EXPECT_EQ(-1, ch->BoundAudioChannel());
  EXPECT_EQ(0, trace.Count("AVS: Bind channel"));
  EXPECT_EQ(-1, sync->SetPlayoutDelayTarget(100));
  EXPECT_EQ(1, trace.Count("voe_sync_interface_ NULL, can't set playout delay.", webrtc::kTraceDebugInfo));

  EXPECT_EQ(0, sync->ConfigureSync(5, &voice));
  EXPECT_EQ(1, trace.Count("AVS: Bind channel(v=2 a=5 a_old=-1)", webrtc::kTraceStateInfo));
  EXPECT_TRUE(voice.min_delays.empty()) << "binding changes no delay";
  EXPECT_EQ(5, ch->BoundAudioChannel());
  EXPECT_EQ(0, sync->ConfigureSync(5, &voice));
  EXPECT_EQ(1, trace.Count("AVS: Bind channel")) << "the same pair again";
  EXPECT_EQ(0, sync->SetPlayoutDelayTarget(100));
  EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 100}}), voice.start_delays);

  // Rebinding gives channel 5 and the video channel their delays back.
  ch->SetVideoMinimumDelay(500);
  EXPECT_GE(ch->CurrentVideoDelay(), 500);
  EXPECT_EQ(0, sync->ConfigureSync(6, &voice));
  EXPECT_EQ(1, trace.Count("AVS: Bind channel(v=2 a=6 a_old=5)"));
  EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 0}}), voice.min_delays);
  EXPECT_LT(ch->CurrentVideoDelay(), 500);
  EXPECT_EQ(6, ch->BoundAudioChannel());

  ch->SetVideoMinimumDelay(300);
  EXPECT_EQ(0, sync->ConfigureSync(-1, nullptr));
  EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 0}, {6, 0}}), voice.min_delays);
  EXPECT_LT(ch->CurrentVideoDelay(), 300);
  EXPECT_EQ(-1, ch->BoundAudioChannel());
  EXPECT_FALSE(sync->Bound());
}

TEST(MnvicSync, PassWithoutAnAudioDelayEstimateChangesNothing) {
  TraceLines trace;
  webrtc::SimulatedClock clock(1'000'000'000);
  Group group(&clock);
  StandInVoice voice;  // outlives the channel, which unbinds on destruction
  auto ch = MakeChannel(2, false, &clock, &group);
  webrtc::VicAvSyncModule* sync = ch->SyncModule();
  voice.has_estimate = false;
  EXPECT_EQ(1000, sync->TimeUntilNextProcess()) << "a second after construction";
  // Unbound: the pass only reads the video delay.
  EXPECT_EQ(0, sync->Process());
  EXPECT_EQ(0, trace.Count("AVS: Process for channel"));
  ASSERT_EQ(0, sync->ConfigureSync(5, &voice));
  for (int pass = 1; pass <= 3; ++pass) {
    EXPECT_EQ(0, sync->Process());
    EXPECT_EQ(pass, trace.Count("AVS: Process for channel(v=2 a=5)"));
    EXPECT_EQ(pass, trace.Count("AVS: Audio GetDelayEstimate fail"));
    EXPECT_EQ(1000, sync->TimeUntilNextProcess());
    clock.AdvanceTimeMilliseconds(1500);
    EXPECT_EQ(-500, sync->TimeUntilNextProcess());
  }
  EXPECT_TRUE(voice.min_delays.empty());
  // With an estimate but no RTP/RTCP module for the audio channel the pass
  // ends silently.
  voice.has_estimate = true;
  EXPECT_EQ(0, sync->Process());
  EXPECT_TRUE(voice.min_delays.empty());
}

// Sends a key frame and a delta from a sending channel into ch and pulls
// them, which ends ch's start-up key-frame wait.
void EndKeyFrameWait(webrtc::SimulatedClock* clock, Group* group, webrtc::MnetVic* ch) {
  auto sender = MakeChannel(9, true, clock, group);
  SimWire wire(clock, 0);
  wire.Connect(ch);
  sender->SetRtpIns(&wire);
  sender->Start();
  const Bytes key = KeyFrame(1, 2000), delta = DeltaFrame(1, 200);
  sender->SendFrame(90000, clock->TimeInMilliseconds(), key.data(), static_cast<uint32_t>(key.size()), nullptr,
                    webrtc::kVideoFrameKey);
  sender->SendFrame(93000, clock->TimeInMilliseconds(), delta.data(), static_cast<uint32_t>(delta.size()), nullptr,
                    webrtc::kVideoFrameDelta);
  wire.Deliver();
  for (int i = 0; i < 500 && ch->KeyFrameWaitActive(); ++i) {
    int64_t render = 0;
    if (webrtc::VCMEncodedFrame* f = ch->ExtractFrame(0, render, false)) ch->ReleaseFrame(f);
    clock->AdvanceTimeMilliseconds(1);
  }
  sender->SetRtpIns(nullptr);
}

TEST(MnvicSync, BindingRegistersTheModuleOnceTheKeyFrameWaitIsOver) {
  webrtc::SimulatedClock clock(1'000'000'000);
  Group group(&clock);
  ListThread thread;
  StandInVoice voice;
  {
    auto ch = MakeChannel(2, false, &clock, &group, &thread);
    EXPECT_EQ(2u, thread.modules.size()) << "the channel and its module";
    EXPECT_TRUE(thread.Has(ch.get()));
    EXPECT_TRUE(thread.Has(ch->GetVideoRtpRtcp()));
    EXPECT_EQ(-1, ch->BindVoiceChannel(5, &voice));
    EXPECT_FALSE(thread.Has(ch->SyncModule()));
    EXPECT_EQ(-1, ch->BoundAudioChannel());

    EndKeyFrameWait(&clock, &group, ch.get());
    ASSERT_FALSE(ch->KeyFrameWaitActive());
    EXPECT_EQ(0, ch->BindVoiceChannel(5, &voice));
    EXPECT_TRUE(thread.Has(ch->SyncModule()));
    EXPECT_EQ(5, ch->BoundAudioChannel());
    // A second binding with an interface leaves one registration.
    EXPECT_EQ(0, ch->BindVoiceChannel(5, &voice));
    EXPECT_EQ(3u, thread.modules.size());
    EXPECT_EQ(0, ch->BindVoiceChannel(-1, nullptr));
    EXPECT_FALSE(thread.Has(ch->SyncModule()));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 0}}), voice.min_delays);
    EXPECT_EQ(0, ch->BindVoiceChannel(6, &voice));
  }
  EXPECT_TRUE(thread.modules.empty()) << "the destructor takes everything off";
  EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 0}, {6, 0}}), voice.min_delays);
}

// An audio RTP/RTCP module pair on the driven clock: 20 ms packets from the
// sender reach the receiver delay_ms later.
class AudioPath : public webrtc::Transport {
 public:
  AudioPath(webrtc::SimulatedClock* clock, int delay_ms) : clock_(clock), delay_ms_(delay_ms) {
    reader_.reset(webrtc::RtpHeaderReader::Create(7));
    sender = Make(71, this);
    receiver = Make(72, &back_);
    sender->SetSendingMediaStatus(true);
    sender->SetSendingStatus(true);
  }
  int SendPacket(int, const void* data, int len) override { return Queue(data, len); }
  int SendRTCPPacket(int, const void* data, int len) override { return Queue(data, len); }
  int SendRTCPPacketEx(int, const void* data, int len, int) override { return Queue(data, len); }

  void Tick() {
    const int64_t now = clock_->TimeInMilliseconds();
    if (now - last_send_ >= 20) {
      last_send_ = now;
      uint8_t payload[160] = {};
      sender->SendOutgoingData(webrtc::kAudioFrameSpeech, 0, static_cast<uint32_t>(now * 8), now, payload,
                               sizeof payload);
    }
    while (!queue_.empty() && queue_.front().first <= now) {
      Bytes p = std::move(queue_.front().second);
      queue_.pop_front();
      if (webrtc::RtpHeaderReader::IsRtcp(p.data(), static_cast<int32_t>(p.size()))) {
        receiver->IncomingRtcpPacket(p.data(), static_cast<uint16_t>(p.size()));
        continue;
      }
      webrtc::RtpHeader header;
      if (reader_->Parse(p.data(), static_cast<int32_t>(p.size()), &header)) {
        receiver->IncomingRtpPacket(p.data(), static_cast<uint16_t>(p.size()), &header, now, 0);
      }
    }
    RunIfDue(sender.get());
    RunIfDue(receiver.get());
  }

  std::unique_ptr<webrtc::ModuleRtpRtcpImpl> sender;
  std::unique_ptr<webrtc::ModuleRtpRtcpImpl> receiver;

 private:
  // The receiver's reports are not needed by the sync module.
  class Sink : public webrtc::Transport {
   public:
    int SendPacket(int, const void*, int len) override { return len; }
    int SendRTCPPacket(int, const void*, int len) override { return len; }
    int SendRTCPPacketEx(int, const void*, int len, int) override { return len; }
  };
  std::unique_ptr<webrtc::ModuleRtpRtcpImpl> Make(int32_t id, webrtc::Transport* out) {
    webrtc::RtpRtcp::Config config;
    config.id = id;
    config.audio = true;
    config.clock = clock_;
    config.outgoing_transport = out;
    std::unique_ptr<webrtc::ModuleRtpRtcpImpl> m(
        static_cast<webrtc::ModuleRtpRtcpImpl*>(webrtc::RtpRtcp::CreateModule(config)));
    webrtc::VoiceCodec pcmu{};
    pcmu.pltype = 0;
    std::snprintf(pcmu.plname, sizeof pcmu.plname, "%s", "PCMU");
    pcmu.plfreq = 8000;
    pcmu.pacsize = 160;
    pcmu.channels = 1;
    pcmu.rate = 64000;
    EXPECT_EQ(0, m->RegisterSendPayload(pcmu));
    EXPECT_EQ(0, m->RegisterReceivePayload(pcmu));
    m->SetRTCPStatus(webrtc::kRtcpMethodCompound);
    return m;
  }
  int Queue(const void* data, int len) {
    const uint8_t* b = static_cast<const uint8_t*>(data);
    queue_.push_back({clock_->TimeInMilliseconds() + delay_ms_, Bytes(b, b + len)});
    return len;
  }

  webrtc::SimulatedClock* clock_;
  int delay_ms_;
  Sink back_;
  std::unique_ptr<webrtc::RtpHeaderReader> reader_;
  std::deque<std::pair<int64_t, Bytes>> queue_;
  int64_t last_send_ = 0;
};

// The video and audio network delays; which stream is held back.
struct SyncCase {
  int video_delay_ms;
  int audio_delay_ms;
  bool audio_held;  // video arrives later: audio gets extra delay
};

class MnvicSyncConverge : public ::testing::TestWithParam<SyncCase> {};

// "current(v=.. a=..) rel=.." of an "AVS: Delay current" line: v - a + rel.
int DiffOf(const std::string& line) {
  long v = 0, a = 0, rel = 0;
  const size_t at = line.find("current(v=");
  if (at == std::string::npos) return 100000;
  std::sscanf(line.c_str() + at, "current(v=%ld a=%ld) rel=%ld", &v, &a, &rel);
  return static_cast<int>(v - a + rel);
}

TEST_P(MnvicSyncConverge, DelaysBringTheStreamsIntoStep) {
  const SyncCase k = GetParam();
  TraceLines trace;
  StandInVoice voice;
  SimPair pair(k.video_delay_ms);
  pair.to_sender().SetDelay(10);
  AudioPath audio(&pair.clock(), k.audio_delay_ms);
  voice.module = audio.receiver.get();

  // Media for a while so that the key-frame wait ends, then bind.
  int64_t last_frame = 0;
  int frames = 0;
  auto step = [&]() {
    const int64_t now = pair.clock().TimeInMilliseconds();
    if (now - last_frame >= 33) {
      last_frame = now;
      ASSERT_EQ(0, pair.Send(frames == 0 ? KeyFrame(1, 3000) : DeltaFrame(frames, 700), frames == 0));
      ++frames;
    }
    audio.Tick();
    int64_t render = 0;
    while (webrtc::VCMEncodedFrame* f = pair.receiver->ExtractFrame(0, render, false)) pair.receiver->ReleaseFrame(f);
    RunIfDue(pair.receiver->SyncModule());
    pair.Pump(1);
  };
  for (int i = 0; i < 3000; ++i) step();
  ASSERT_FALSE(pair.receiver->KeyFrameWaitActive());
  ASSERT_EQ(0, pair.receiver->BindVoiceChannel(5, &voice));
  for (int i = 0; i < 30000; ++i) step();

  // Both streams have sender reports: the module computes and sets delays.
  ASSERT_GE(trace.Count("AVS: Set delay current("), 1);
  const int first = DiffOf(trace.Nth("AVS: Delay current(", 0));
  const int last = DiffOf(trace.Last("AVS: Delay current("));
  EXPECT_GE(std::abs(first), 50) << "the streams start apart";
  EXPECT_LT(std::abs(last), 40) << "and end in step";
  int audio_max = 0;
  for (const auto& [channel, delay] : voice.min_delays) {
    EXPECT_EQ(5, channel);
    audio_max = std::max(audio_max, delay);
  }
  if (k.audio_held) {
    EXPECT_GE(audio_max, 60) << "audio held back";
  } else {
    EXPECT_EQ(0, audio_max) << "video held back instead";
    EXPECT_GE(pair.receiver->CurrentVideoDelay(), 80);
  }
  // The module tells what it set last, and how often it set delays.
  int32_t video_target = -1, audio_target = -1;
  uint32_t changes = 0;
  pair.receiver->SyncModule()->LastTargets(&video_target, &audio_target, &changes);
  EXPECT_EQ(static_cast<uint32_t>(trace.Count("AVS: Set delay current(")), changes);
  EXPECT_EQ(voice.min_delays.back().second, audio_target);
  if (!k.audio_held) EXPECT_GE(video_target, 80);
  // Unbound, both are given back.
  EXPECT_EQ(0, pair.receiver->BindVoiceChannel(-1, nullptr));
  pair.receiver->SyncModule()->LastTargets(&video_target, &audio_target, &changes);
  EXPECT_EQ(0, video_target);
  EXPECT_EQ(0, audio_target);
}

INSTANTIATE_TEST_SUITE_P(Mnvic, MnvicSyncConverge,
                         ::testing::Values(SyncCase{110, 10, true}, SyncCase{10, 110, false}),
                         [](const ::testing::TestParamInfo<SyncCase>& p) {
                           return std::string(p.param.audio_held ? "VideoLate" : "AudioLate");
                         });

}  // namespace mnvic_sync_test
