// The A/V sync module's once-a-second cycle over real parts: the voice and
// video streams are RTP/RTCP module pairs talking over UDP on the simulated
// clock, the video delay is a real video coding module's, and the voice
// engine is a stand-in that plays with its natural delay or the minimum the
// module set. A 200 ms skew is worked down; missing inputs end a cycle
// quietly.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/clock.h"
#include "kit/event.h"
#include "kit/trace_event.h"
#include "modules/video_coding/main/source/video_coding.h"
#include "test/avsync_test_util.h"
#include "test/rtpbase_trace_capture.h"
#include "video_engine/vie_sync_module.h"

namespace avsync_sync_module_test {

using webrtc::AvSyncModule;

class FakeVoice : public webrtc::VoiceSyncInterface {
 public:
  explicit FakeVoice(webrtc::ModuleRtpRtcpImpl* rtp) : rtp_(rtp) {}
  int SetMinimumPlayoutDelay(int channel, int delay_ms) override {
    min_delays.push_back(delay_ms);
    last_channel = channel;
    if (refuse_delay) return -1;
    min_delay_ms = delay_ms;
    return 0;
  }
  int SetStartPlayoutDelay(int channel, int delay_ms) override {
    start_delays.push_back(delay_ms);
    last_channel = channel;
    return 0;
  }
  int GetDelayEstimate(int, int* jitter_buffer_delay_ms, int* playout_buffer_delay_ms) override {
    if (fail_estimate) return -1;
    *playout_buffer_delay_ms = kPlayoutMs;
    *jitter_buffer_delay_ms = std::max(natural_jitter_ms, min_delay_ms - kPlayoutMs);
    return 0;
  }
  int GetVoiceRtpModule(int, webrtc::ModuleRtpRtcpImpl** rtp_rtcp) override {
    if (rtp_ == nullptr) return -1;
    *rtp_rtcp = rtp_;
    return 0;
  }
  int CurrentDelay() {
    int jb = 0, playout = 0;
    GetDelayEstimate(0, &jb, &playout);
    return jb + playout;
  }

  static constexpr int kPlayoutMs = 10;
  int natural_jitter_ms = 30;
  int min_delay_ms = 0;
  bool refuse_delay = false;
  bool fail_estimate = false;
  int last_channel = -99;
  std::vector<int> min_delays;
  std::vector<int> start_delays;

 private:
  webrtc::ModuleRtpRtcpImpl* rtp_;
};

class CounterSink : public webrtc::TraceEventSink {
 public:
  bool CategoryEnabled(const char* category) override { return std::string(category) == "webrtc"; }
  void OnTraceEvent(webrtc::TraceEventPhase phase, const char*, const char* name, uint64_t,
                    const webrtc::TraceEventArg* args, int num_args) override {
    if (phase != webrtc::kTraceEventCounter || num_args < 1) return;
    std::lock_guard<std::mutex> lock(mutex_);
    counters.push_back(std::string(name) + "=" + std::to_string(args[0].value));
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.swap(counters);
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> counters;
};

// Installs the sink for the scope.
class SinkInstalled {
 public:
  explicit SinkInstalled(webrtc::TraceEventSink* sink) { webrtc::SetTraceEventSink(sink); }
  ~SinkInstalled() { webrtc::SetTraceEventSink(nullptr); }
};

struct VcmDeleter {
  void operator()(webrtc::VideoCodingModule* vcm) const { webrtc::VideoCodingModule::Destroy(vcm); }
};

class AvsyncSyncModule : public ::testing::Test {
 protected:
  AvsyncSyncModule()
      : clock_(1000000LL * 1000000),
        vcm_(webrtc::VideoCodingModule::Create(1, &clock_, &events_)),
        audio_(&clock_, 8000, 40),
        video_(&clock_, 16000, 50),
        voice_(audio_.receiver.get()),
        sync_(vcm_.get(), 5, &clock_) {}

  // The seconds below run the module half a second into each: start half a
  // second after its construction.
  void SetUp() override { clock_.AdvanceTimeMilliseconds(500); }

  // One second of both streams: a packet of each captured now, the audio
  // arriving audio_late_ms and the video video_late_ms later, then a sender
  // report of each; the sync module runs half a second in.
  void Second(int audio_late_ms, int video_late_ms, bool audio_report = true) {
    const int64_t start = clock_.TimeInMilliseconds();
    audio_.SendOnly(start);
    video_.SendOnly(start);
    const bool audio_first = audio_late_ms <= video_late_ms;
    clock_.AdvanceTimeMilliseconds(std::min(audio_late_ms, video_late_ms));
    (audio_first ? audio_ : video_).DeliverToReceiver();
    clock_.AdvanceTimeMilliseconds(std::abs(audio_late_ms - video_late_ms));
    (audio_first ? video_ : audio_).DeliverToReceiver();
    clock_.AdvanceTimeMilliseconds(start + 300 - clock_.TimeInMilliseconds());
    if (audio_report) audio_.SendSenderReport();
    video_.SendSenderReport();
    clock_.AdvanceTimeMilliseconds(start + 500 - clock_.TimeInMilliseconds());
    ASSERT_LE(sync_.TimeUntilNextProcess(), 0);
    EXPECT_EQ(0, sync_.Process());
    EXPECT_EQ(1000, sync_.TimeUntilNextProcess());
    clock_.AdvanceTimeMilliseconds(start + 1000 - clock_.TimeInMilliseconds());
  }

  // Playout skew: how much later video plays a capture instant than audio.
  int Skew(int rel) { return vcm_->TargetDelayMs() - voice_.CurrentDelay() + rel; }

  webrtc::SimulatedClock clock_;
  webrtc::EventFactoryImpl events_;
  std::unique_ptr<webrtc::VideoCodingModule, VcmDeleter> vcm_;
  avsync_util::ModulePair audio_;
  avsync_util::ModulePair video_;
  FakeVoice voice_;
  AvSyncModule sync_;
};

TEST_F(AvsyncSyncModule, TimeUntilNextProcessFollowsTheLastRun) {
  EXPECT_EQ(500, sync_.TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(1000);
  EXPECT_EQ(-500, sync_.TimeUntilNextProcess());
  sync_.Process();
  EXPECT_EQ(1000, sync_.TimeUntilNextProcess());
  clock_.AdvanceTimeMicroseconds(999999);
  EXPECT_EQ(1, sync_.TimeUntilNextProcess());  // whole ms only
}

TEST_F(AvsyncSyncModule, ConfigureSyncAndBaseDelay) {
  rtpbase_trace::TraceCapture trace;
  EXPECT_EQ(-1, sync_.VoiceChannel());
  EXPECT_EQ(-1, sync_.ConfigureSync(3, nullptr, video_.receiver.get()));
  EXPECT_EQ(-1, sync_.VoiceChannel());
  EXPECT_EQ(0, sync_.ConfigureSync(-1, nullptr, video_.receiver.get()));
  EXPECT_EQ(-1, sync_.SetBaseTargetDelay(80));
  EXPECT_EQ(1, trace.Count("voe_sync_interface_ NULL, can't set playout delay."));

  // Unbound, a run only reads the video delay.
  clock_.AdvanceTimeMilliseconds(1000);
  EXPECT_EQ(0, sync_.Process());
  EXPECT_EQ(1, trace.Count("Video delay (JB + decoder) is "));
  EXPECT_TRUE(voice_.min_delays.empty());

  EXPECT_EQ(0, sync_.ConfigureSync(3, &voice_, video_.receiver.get()));
  EXPECT_EQ(3, sync_.VoiceChannel());
  EXPECT_EQ(0, sync_.SetBaseTargetDelay(80));
  EXPECT_EQ(std::vector<int>{80}, voice_.start_delays);
  EXPECT_EQ(3, voice_.last_channel);
  EXPECT_EQ(0, trace.CountLevel(webrtc::kTraceError));
}

// Video arriving 200 ms after its audio makes the audio wait: up to its cap
// of 150 ms; audio arriving 200 ms after its video makes the video wait
// until the skew is inside the dead band.
TEST_F(AvsyncSyncModule, SkewIsWorkedDown) {
  rtpbase_trace::TraceCapture trace;
  ASSERT_EQ(0, sync_.ConfigureSync(3, &voice_, video_.receiver.get()));
  const int rel = -200;
  const int initial_skew = Skew(rel);
  ASSERT_LT(initial_skew, -150);
  int converged_at = -1;
  for (int second = 0; second < 20; ++second) {
    SCOPED_TRACE(second);
    Second(/*audio_late_ms=*/200, /*video_late_ms=*/0);
    if (converged_at < 0 && std::abs(Skew(rel)) < 50) converged_at = second;
  }
  ASSERT_GE(converged_at, 0) << "skew " << Skew(rel) << "\n" << trace.All();
  EXPECT_LE(converged_at, 12);
  EXPECT_LT(std::abs(Skew(rel)), 50);
  // The video waits; the audio is asked for no extra delay.
  EXPECT_GE(vcm_->TargetDelayMs(), voice_.CurrentDelay() + 150);
  ASSERT_FALSE(voice_.min_delays.empty());
  for (int d : voice_.min_delays) EXPECT_EQ(0, d);
  EXPECT_TRUE(trace.Has("Set delay current(a=40 v="));
}

TEST_F(AvsyncSyncModule, LateVideoHoldsTheAudioBackUpToItsCap) {
  ASSERT_EQ(0, sync_.ConfigureSync(3, &voice_, video_.receiver.get()));
  for (int second = 0; second < 12; ++second) Second(0, 200);
  EXPECT_EQ(150, voice_.min_delays.back());
  EXPECT_EQ(150, voice_.CurrentDelay());
  // 50 ms remain past the cap, plus whatever the video delay is.
  EXPECT_EQ(50 + vcm_->TargetDelayMs(), Skew(200));
}

TEST_F(AvsyncSyncModule, MissingInputsEndTheCycleQuietly) {
  rtpbase_trace::TraceCapture trace;
  CounterSink sink;
  SinkInstalled installed(&sink);
  ASSERT_EQ(0, sync_.ConfigureSync(3, &voice_, video_.receiver.get()));

  // No sender report on the voice stream: the video stream's reports are
  // read, the voice stream's never, and no delay is set.
  for (int second = 0; second < 3; ++second) Second(0, 200, /*audio_report=*/false);
  EXPECT_EQ(3, trace.Count("AVS: RTCP(")) << trace.All();
  EXPECT_TRUE(voice_.min_delays.empty());
  EXPECT_TRUE(sink.Take().empty());

  // The voice engine's delay estimate fails.
  voice_.fail_estimate = true;
  Second(0, 200);
  EXPECT_EQ(1, trace.Count("Process: VE_GetDelayEstimate error for voice_channel 3", webrtc::kTraceStream));
  voice_.fail_estimate = false;

  // In step: the counters go out, but a skew under 30 ms sets nothing. The
  // first of these seconds gives the voice stream its first report (the
  // one of the failed cycle was never read): two cycles compare the
  // streams.
  for (int second = 0; second < 3; ++second) Second(0, 0);
  const std::vector<std::string> counters = sink.Take();
  ASSERT_EQ(6u, counters.size());
  EXPECT_EQ("SyncCurrentAudioDelay=40", counters[1]);
  EXPECT_EQ("SyncRelativeDelay=0", counters[2]);
  EXPECT_EQ(0u, counters[0].rfind("SyncCurrentVideoDelay=", 0));
  EXPECT_TRUE(voice_.min_delays.empty());
}

TEST_F(AvsyncSyncModule, RefusedVoiceDelayStillSetsTheVideoDelay) {
  rtpbase_trace::TraceCapture trace;
  ASSERT_EQ(0, sync_.ConfigureSync(3, &voice_, video_.receiver.get()));
  voice_.refuse_delay = true;
  const int video_before = vcm_->TargetDelayMs();
  for (int second = 0; second < 4; ++second) Second(300, 0);
  ASSERT_FALSE(voice_.min_delays.empty());
  EXPECT_GE(trace.Count("Error setting voice delay", webrtc::kTraceDebug), 1);
  EXPECT_GT(vcm_->TargetDelayMs(), video_before);
}

}  // namespace avsync_sync_module_test
