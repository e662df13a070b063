// The media optimiser on a driven clock: the split of the channel rate
// between video and protection, the FEC requests, the sent and incoming
// rate statistics, drop decisions through the encode completion, the
// quality-mode timeline and the reset.

#include <gtest/gtest.h>

#include <vector>

#include "kit/clock.h"
#include "modules/video_coding/main/source/generic_encoder.h"
#include "modules/video_coding/main/source/media_optimization.h"

namespace vcmopt_media_opt_test {

using namespace webrtc;

constexpr int64_t kStartUs = 10'000'000;  // 10 s

class FakeProtectionSink : public ProtectionSink {
 public:
  FakeProtectionSink(uint32_t video, uint32_t nack, uint32_t fec)
      : video_(video), nack_(nack), fec_(fec) {}
  int32_t RequestProtection(const FecRequest& delta, const FecRequest& key, uint32_t* video,
                            uint32_t* nack, uint32_t* fec) override {
    ++calls;
    last_delta = delta;
    last_key = key;
    *video = video_;
    *nack = nack_;
    *fec = fec_;
    return 0;
  }
  int calls = 0;
  FecRequest last_delta;
  FecRequest last_key;

 private:
  uint32_t video_, nack_, fec_;
};

struct QmCall {
  uint32_t frame_rate, width, height;
  int64_t at_ms;
};

class FakeQmSink : public QmSettingsSink {
 public:
  explicit FakeQmSink(const Clock& clock) : clock_(clock) {}
  int32_t ApplyQmSettings(uint32_t frame_rate, uint32_t width, uint32_t height) override {
    calls.push_back({frame_rate, width, height, clock_.TimeInMilliseconds()});
    return 0;
  }
  std::vector<QmCall> calls;

 private:
  const Clock& clock_;
};

class CountingPacketizer : public PacketizationSink {
 public:
  int32_t SendEncoded(FrameKind, uint8_t, uint32_t, int64_t, const uint8_t*, uint32_t,
                      const FragmentationInfo*, const SendVideoHeader*) override {
    ++sent;
    return 0;
  }
  int sent = 0;
};

TEST(VcmOptMediaOpt, ChannelRateSplit) {
  struct Case {
    const char* name;
    int32_t max_bps;
    LossProtectionKind kind;  // kLossProtNone: no method
    bool sink;
    uint32_t video, nack, fec;
    uint32_t target;
    uint32_t expected;
  };
  const Case cases[] = {
      {"no method", 0, kLossProtNone, true, 800000, 100000, 100000, 800000, 800000},
      {"capped", 500000, kLossProtNone, false, 0, 0, 0, 800000, 500000},
      {"20 % protection", 0, kLossProtNackFec, true, 800000, 100000, 100000, 1000000, 800000},
      {"at most half", 0, kLossProtNackFec, true, 100000, 500000, 400000, 1000000, 500000},
      {"no sink", 0, kLossProtFec, false, 0, 0, 0, 1000000, 1000000},
      {"nothing reported", 0, kLossProtFec, true, 0, 0, 0, 1000000, 1000000},
      {"cap first, then split", 600000, kLossProtNack, true, 800000, 100000, 100000, 1000000,
       480000},
  };
  for (const Case& c : cases) {
    SimulatedClock clock(kStartUs);
    VCMSendOptimizer opt(1, &clock);
    FakeProtectionSink sink(c.video, c.nack, c.fec);
    ASSERT_EQ(0, opt.ConfigureEncoding(kVideoCodecVP8, c.max_bps, 30, 300000, 640, 480, 1));
    if (c.kind != kLossProtNone) opt.EnableProtection(true, c.kind);
    if (c.sink) opt.SetProtectionSink(&sink);
    const uint8_t loss = 25;
    EXPECT_EQ(c.expected, opt.SetChannelRate(c.target, loss, 50)) << c.name;
    EXPECT_EQ(c.expected, opt.TargetBitRateBps()) << c.name;
    EXPECT_FLOAT_EQ(c.expected / 1000.0f, opt.FrameDropper().TargetKbps()) << c.name;
    EXPECT_EQ(25, opt.FractionLost());
    EXPECT_EQ(c.sink && c.kind != kLossProtNone ? 1 : 0, sink.calls) << c.name;
  }
}

TEST(VcmOptMediaOpt, FecRequestsFollowTheMethod) {
  struct Case {
    LossProtectionKind kind;
    uint32_t rtt;
    int32_t key_rate, delta_rate, max_fec_frames;
    bool delta_uep;
  };
  // 600 kbps at 30 frames sent per second, 704 x 576, 20 % loss. The
  // delta flag of unequal protection starts set and only an FEC
  // computation with loss clears it.
  const Case cases[] = {
      {kLossProtFec, 50, 255, 117, 1, false},
      {kLossProtNackFec, 50, 255, 117, 3, false},
      {kLossProtNackFec, 10, 255, 0, 1, false},
      {kLossProtNack, 50, 0, 0, 1, true},
  };
  for (const Case& c : cases) {
    SimulatedClock clock(kStartUs);
    VCMSendOptimizer opt(1, &clock);
    FakeProtectionSink sink(480000, 60000, 60000);
    opt.ConfigureEncoding(kVideoCodecVP8, 0, 30, 600000, 704, 576, 1);
    opt.EnableProtection(true, c.kind);
    EXPECT_EQ(c.kind, opt.SelectedProtection());
    opt.SetProtectionSink(&sink);
    for (int i = 0; i < 30; ++i) {
      opt.OnEncodedFrame(2500, 3000u * i, kFrameKindDelta);
      if (i < 29) clock.AdvanceTimeMilliseconds(33);
    }
    ASSERT_EQ(30u, opt.SentFramesPerSecond());
    const uint8_t loss = 51;
    EXPECT_EQ(480000u, opt.SetChannelRate(600000, loss, c.rtt)) << c.kind;
    ASSERT_EQ(1, sink.calls);
    EXPECT_EQ(c.key_rate, sink.last_key.rate) << c.kind << " " << c.rtt;
    EXPECT_EQ(c.delta_rate, sink.last_delta.rate) << c.kind << " " << c.rtt;
    EXPECT_EQ(c.max_fec_frames, sink.last_key.max_fec_frames);
    EXPECT_EQ(c.max_fec_frames, sink.last_delta.max_fec_frames);
    EXPECT_FALSE(sink.last_key.unequal_protection);
    EXPECT_EQ(c.delta_uep, sink.last_delta.unequal_protection);
    EXPECT_EQ(0, sink.last_key.mask_type);
    EXPECT_EQ(0, sink.last_delta.mask_type);
    // Switching protection off leaves no method and no split.
    opt.EnableProtection(false, c.kind);
    EXPECT_EQ(kLossProtNone, opt.SelectedProtection());
    EXPECT_EQ(600000u, opt.SetChannelRate(600000, loss, c.rtt));
    EXPECT_EQ(1, sink.calls);
  }
}

TEST(VcmOptMediaOpt, SentRateStatistics) {
  SimulatedClock clock(kStartUs);
  VCMSendOptimizer opt(1, &clock);
  // 40000-byte frames at 30 fps: 1.2 MB over 957 ms, no 32-bit overflow.
  for (int i = 0; i < 30; ++i) {
    opt.OnEncodedFrame(40000, 3000u * i, kFrameKindDelta);
    if (i < 29) clock.AdvanceTimeMilliseconds(33);
  }
  EXPECT_EQ(10031348u, opt.SentBitrateBps());  // 1.2e6 x 8000 / 957
  EXPECT_EQ(30u, opt.SentFramesPerSecond());    // (90000 x 29 + 43500) / 87000
  // Samples older than a second fall out.
  clock.AdvanceTimeMilliseconds(1000);
  EXPECT_EQ(40000u * 8000u / 1000u, opt.SentBitrateBps());  // the newest alone, 1000 ms old
  EXPECT_EQ(1u, opt.SentFramesPerSecond());
  clock.AdvanceTimeMilliseconds(1);
  EXPECT_EQ(0u, opt.SentBitrateBps());
  EXPECT_EQ(0u, opt.SentFramesPerSecond());

  // Parts of one frame share its timestamp: one sample, sizes added, the
  // completion time moved to the last part.
  opt.OnEncodedFrame(1000, 90000, kFrameKindKey);
  EXPECT_EQ(8000u, opt.SentBitrateBps());  // span below 1 ms: bytes x 8
  clock.AdvanceTimeMilliseconds(5);
  opt.OnEncodedFrame(1000, 90000, kFrameKindKey);
  EXPECT_EQ(1u, opt.SentFramesPerSecond());
  clock.AdvanceTimeMilliseconds(28);
  opt.OnEncodedFrame(500, 93000, kFrameKindDelta);
  EXPECT_EQ(30u, opt.SentFramesPerSecond());      // (90000 + 1500) / 3000
  EXPECT_EQ(714286u, opt.SentBitrateBps());       // 2500 x 8000 / 28

  struct KindCase {
    int32_t type;
    int32_t length;
    uint32_t key, delta;
  };
  const KindCase kinds[] = {{kFrameKindKey, 100, 1, 0},    {kFrameKindGolden, 100, 1, 0},
                            {kFrameKindDelta, 100, 0, 1},  {kFrameKindAltRef, 100, 0, 1},
                            {kFrameKindDelta, 0, 0, 0}};
  for (const KindCase& k : kinds) {
    SimulatedClock c2(kStartUs);
    VCMSendOptimizer o(1, &c2);
    o.OnEncodedFrame(k.length, 0, k.type);
    SentFrameCounts counts;
    EXPECT_EQ(0, o.SentFrameCounts(&counts));
    EXPECT_EQ(k.key, counts.key_frames) << k.type;
    EXPECT_EQ(k.delta, counts.delta_frames) << k.type;
  }
}

TEST(VcmOptMediaOpt, IncomingFrameRate) {
  struct Case {
    int64_t interval_ms;
    int frames;
    float expected;
  };
  const Case cases[] = {
      {33, 31, 30.0f},   // 30 intervals over 990 ms: 30.3
      {40, 26, 25.0f},
      {100, 31, 10.0f},  // over 3 s: only the last 2000 ms count
      {50, 1, 0.0f},     // a single frame leaves the rate as it was
  };
  for (const Case& c : cases) {
    SimulatedClock clock(kStartUs);
    VCMSendOptimizer opt(1, &clock);
    for (int i = 0; i < c.frames; ++i) {
      if (i > 0) clock.AdvanceTimeMilliseconds(c.interval_ms);
      opt.NoteIncomingFrame();
    }
    EXPECT_FLOAT_EQ(c.expected, opt.IncomingFrameRate()) << c.interval_ms;
  }
}

TEST(VcmOptMediaOpt, DropDecisionsThroughTheEncodeCompletion) {
  struct Case {
    bool dropper_enabled;
    int min_drops, max_drops;  // of the last 150 frames
  };
  // 2500-byte frames (20 kbit) at 30 fps against 100 kbps: only about one
  // frame in six fits.
  const Case cases[] = {{true, 110, 135}, {false, 0, 0}};
  for (const Case& c : cases) {
    SimulatedClock clock(kStartUs);
    VCMSendOptimizer opt(1, &clock);
    opt.ConfigureEncoding(kVideoCodecVP8, 0, 30, 100000, 640, 480, 1);
    opt.EnableDropper(c.dropper_enabled);
    CountingPacketizer packetizer;
    EncodeCompletion completion;
    completion.SetSendSink(&packetizer);
    completion.SetOptimizer(&opt);
    std::vector<uint8_t> payload(2500, 0x5a);
    EncodedPicture picture;
    picture._buffer = payload.data();
    picture._length = static_cast<uint32_t>(payload.size());
    picture._frameType = kPictureDelta;
    int drops = 0;
    int encoded = 0;
    for (int i = 0; i < 300; ++i) {
      clock.AdvanceTimeMilliseconds(i % 3 == 2 ? 34 : 33);
      opt.NoteIncomingFrame();
      const bool drop = opt.ShouldDropFrame();
      if (i >= 150 && drop) ++drops;
      if (drop) continue;
      picture._timeStamp = 3000u * i;
      ASSERT_EQ(0, completion.OnEncoded(picture, nullptr, nullptr));
      ++encoded;
    }
    EXPECT_GE(drops, c.min_drops) << c.dropper_enabled;
    EXPECT_LE(drops, c.max_drops) << c.dropper_enabled;
    SentFrameCounts counts;
    opt.SentFrameCounts(&counts);
    EXPECT_EQ(static_cast<uint32_t>(encoded), counts.delta_frames);
    EXPECT_EQ(encoded, packetizer.sent);

    // An encoder with its own source learns after each frame whether to
    // skip the next one.
    completion.SetSourceInternal(true);
    picture._timeStamp = 3000u * 1000;
    const int32_t answer = completion.OnEncoded(picture, nullptr, nullptr);
    EXPECT_EQ(c.dropper_enabled ? 1 : 0, answer) << c.dropper_enabled;
  }
}

// Frames every 50 ms with the given content metrics, 400 bytes each, and
// a channel update of 100 kbps every second; returns the QM decisions.
std::vector<QmCall> RunQmTimeline(const ContentMetrics& metrics, int seconds, bool qm_sink,
                                  bool drop_metrics_once, bool configure_ok,
                                  std::vector<float>* rates_after = nullptr) {
  SimulatedClock clock(kStartUs);
  VCMSendOptimizer opt(1, &clock);
  FakeQmSink qm(clock);
  // The encoder's output matches the target: a stable encoder.
  FakeProtectionSink protection(100000, 0, 0);
  if (configure_ok) {
    EXPECT_EQ(0, opt.ConfigureEncoding(kVideoCodecVP8, 0, 20, 100000, 640, 480, 1));
  } else {
    EXPECT_EQ(kQmInitBadArgument, opt.ConfigureEncoding(kVideoCodecNone, 0, 0, 0, 0, 0, 0));
  }
  opt.EnableProtection(true, kLossProtNack);
  opt.SetProtectionSink(&protection);
  if (qm_sink) opt.SetQmSink(&qm);
  uint32_t timestamp = 0;
  for (int tick = 0; tick <= seconds * 20; ++tick) {
    if (tick > 0) clock.AdvanceTimeMilliseconds(50);
    opt.NoteIncomingFrame();
    EXPECT_FALSE(opt.ShouldDropFrame());
    opt.SetContentMetrics(drop_metrics_once && tick == 3 ? nullptr : &metrics);
    opt.OnEncodedFrame(400, timestamp, kFrameKindDelta);
    timestamp += 4500;
    if (tick > 0 && tick % 20 == 0) {
      const size_t before = qm.calls.size();
      const uint8_t loss = 0;
      EXPECT_EQ(100000u, opt.SetChannelRate(100000, loss, 50));
      if (rates_after != nullptr && qm.calls.size() > before) {
        rates_after->push_back(opt.IncomingFrameRate());
        for (int k = 0; k < 2; ++k) {
          clock.AdvanceTimeMilliseconds(50);
          ++tick;
          opt.NoteIncomingFrame();
          rates_after->push_back(opt.IncomingFrameRate());
        }
      }
      if (!qm.calls.empty()) {
        EXPECT_EQ(qm.calls.back().width, opt.CodecWidth());
        EXPECT_EQ(qm.calls.back().height, opt.CodecHeight());
      }
    }
  }
  return qm.calls;
}

ContentMetrics TestMetrics(float motion, float spatial) {
  ContentMetrics m;
  m.m0 = motion;
  m.m1 = m.m2 = m.m3 = spatial;
  return m;
}

TEST(VcmOptMediaOpt, QualityModeTimeline) {
  // Averaged over 200 frames the long-term metrics reach 63 % of the
  // input: (0.08, 0.043) lands in default motion and detail.
  const std::vector<QmCall> calls =
      RunQmTimeline(TestMetrics(0.08f, 0.043f), 25, true, false, true);
  ASSERT_EQ(2u, calls.size());
  // 10 s after the configuration: 3/4 size.
  EXPECT_EQ(20000, calls[0].at_ms);
  EXPECT_EQ(20u, calls[0].frame_rate);
  EXPECT_EQ(480u, calls[0].width);
  EXPECT_EQ(360u, calls[0].height);
  // 10 s later the second 3/4 step is merged into 1/2 of 640 x 480.
  EXPECT_EQ(30000, calls[1].at_ms);
  EXPECT_EQ(20u, calls[1].frame_rate);
  EXPECT_EQ(320u, calls[1].width);
  EXPECT_EQ(240u, calls[1].height);
}

TEST(VcmOptMediaOpt, FrameRateDecisionRestartsIncomingRate) {
  std::vector<float> rates;
  const std::vector<QmCall> calls =
      RunQmTimeline(TestMetrics(0.5f, 0.5f), 10, true, false, true, &rates);
  ASSERT_EQ(1u, calls.size());
  // High motion and detail at 100 kbps: 2/3 of 20 fps = 13.83.
  EXPECT_EQ(13u, calls[0].frame_rate);
  EXPECT_EQ(640u, calls[0].width);
  EXPECT_EQ(480u, calls[0].height);
  // The QM rate holds until two new frames have arrived.
  ASSERT_EQ(3u, rates.size());
  EXPECT_FLOAT_EQ(14.0f, rates[0]);
  EXPECT_FLOAT_EQ(14.0f, rates[1]);
  EXPECT_FLOAT_EQ(20.0f, rates[2]);
}

TEST(VcmOptMediaOpt, QualityModeGating) {
  struct Case {
    const char* name;
    bool qm_sink;
    bool drop_metrics_once;
    bool configure_ok;
  };
  const Case cases[] = {
      {"no QM sink", false, false, true},
      {"metrics withdrawn", true, true, true},
      {"selector not initialised", true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(RunQmTimeline(TestMetrics(0.08f, 0.043f), 21, c.qm_sink, c.drop_metrics_once,
                              c.configure_ok)
                    .empty())
        << c.name;
  }
}

TEST(VcmOptMediaOpt, ConfigureAndReset) {
  SimulatedClock clock(kStartUs);
  VCMSendOptimizer opt(1, &clock);
  EXPECT_EQ(kQmInitBadArgument, opt.ConfigureEncoding(kVideoCodecVP8, 500000, 0, 300000, 640, 480, 3));
  // The rest of the configuration stands.
  EXPECT_EQ(300000u, opt.TargetBitRateBps());
  EXPECT_EQ(640, opt.CodecWidth());
  EXPECT_EQ(3, opt.LayerCount());
  EXPECT_FLOAT_EQ(300.0f, opt.FrameDropper().TargetKbps());

  FakeProtectionSink sink(800000, 100000, 100000);
  opt.SetProtectionSink(&sink);
  opt.EnableProtection(true, kLossProtNackFec);
  opt.OnEncodedFrame(1000, 0, kFrameKindKey);
  opt.NoteIncomingFrame();
  EXPECT_EQ(0, opt.Reset());
  EXPECT_EQ(kLossProtNone, opt.SelectedProtection());
  EXPECT_EQ(0u, opt.TargetBitRateBps());
  EXPECT_EQ(0, opt.CodecWidth());
  EXPECT_EQ(1, opt.LayerCount());
  EXPECT_EQ(0u, opt.SentBitrateBps());
  SentFrameCounts counts;
  opt.SentFrameCounts(&counts);
  EXPECT_EQ(0u, counts.key_frames);
  EXPECT_FLOAT_EQ(0.0f, opt.IncomingFrameRate());
  // The maximum bit rate and the sink stay; without a method no split.
  const uint8_t loss = 10;
  EXPECT_EQ(500000u, opt.SetChannelRate(800000, loss, 50));
  EXPECT_EQ(0, sink.calls);
  opt.EnableProtection(true, kLossProtNackFec);
  EXPECT_EQ(400000u, opt.SetChannelRate(800000, loss, 50));
  EXPECT_EQ(1, sink.calls);
}

}  // namespace vcmopt_media_opt_test
