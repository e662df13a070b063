// Jitter control of a voice channel: the buffer-level filter, the delay
// peak detector and the delay manager, against values worked out by hand
// from their fixed-point rules (Q8 levels, Q15 forgetting factor, Q30
// histogram).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/audio_coding/neteq4/buffer_level_filter.h"
#include "modules/audio_coding/neteq4/delay_manager.h"
#include "modules/audio_coding/neteq4/delay_peak_detector.h"
#include "rtpbase_trace_capture.h"

namespace neteq_jitter_test {

using webrtc::BufferLevelFilter;
using webrtc::DelayManager;
using webrtc::DelayPeakDetector;

constexpr int kOneQ30 = 1 << 30;

// ---- buffer-level filter ----------------------------------------------------

// 'T': SetTargetLevel (factor 245); 'U': Update(buffer, stretched, length);
// 'R': Reset.
struct FilterOp {
  char op;
  int buffer = 0;
  int stretched = 0;
  int length = 160;
};

std::vector<FilterOp> Repeat(FilterOp op, int n) { return std::vector<FilterOp>(static_cast<size_t>(n), op); }

std::vector<FilterOp> Concat(std::vector<FilterOp> a, const std::vector<FilterOp>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(NeteqBufferLevelFilter, StepsFromReset) {
  // Paths to the levels of interest: T U7 U11 U5 gives 77, 194, 240; T U9
  // U0 U1 gives 99, 94, 100; 130 steps of U10 at factor 245 settle on 2560
  // (step 121: 2537 would stay put by truncation, so it snaps).
  const std::vector<FilterOp> to240 = {{'T'}, {'U', 7}, {'U', 11}, {'U', 5}};
  const std::vector<FilterOp> to100 = {{'T'}, {'U', 9}, {'U', 0}, {'U', 1}};
  const std::vector<FilterOp> to2560 = Concat({{'T'}}, Repeat({'U', 10}, 130));
  struct Case {
    const char* name;
    std::vector<FilterOp> ops;
    int level;
    int factor;
  };
  const Case cases[] = {
      {"reset, empty buffer", {{'U', 0}}, 0, 200},
      {"factor 200 keeps 200/256 and adds 56 per packet", {{'U', 1}, {'U', 1}}, 99, 200},
      {"factor 245 adds 11 per packet", {{'T'}, {'U', 7}}, 77, 245},
      {"path to 240", to240, 240, 245},
      {"240 would stay 240: snaps to 256", Concat(to240, {{'U', 1}}), 256, 245},
      {"at the input already: unchanged", Concat(to240, {{'U', 1}, {'U', 1}}), 256, 245},
      {"settles on 2560", to2560, 2560, 245},
      {"time-stretch correction: 2560 - 480 * 256 / 160", Concat(to2560, {{'U', 10, 480, 160}}), 1792, 245},
      {"path to 100", to100, 100, 245},
      {"correction larger than the level gives 0", Concat(to100, {{'U', 0, 480, 160}}), 0, 245},
      {"no correction with a packet length of 0", Concat(to240, {{'U', 1}, {'U', 1, 480, 0}}), 256, 245},
      {"negative stretch (acceleration) raises", Concat(to240, {{'U', 1}, {'U', 1, -80, 160}}), 384, 245},
      {"reset", Concat(to2560, {{'R'}}), 0, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BufferLevelFilter filter(7);
    for (const FilterOp& op : c.ops) {
      if (op.op == 'T') filter.SetTargetLevel(1);
      if (op.op == 'R') filter.Reset();
      if (op.op == 'U') filter.Update(op.buffer, op.stretched, op.length);
    }
    EXPECT_EQ(filter.FilteredLevel(), c.level);
    EXPECT_EQ(filter.LevelFactor(), c.factor);
  }
}

TEST(NeteqBufferLevelFilter, TraceAndTargetArgument) {
  rtpbase_trace::TraceCapture trace;
  BufferLevelFilter filter(0x10003);
  filter.Update(0, 0, 160);
  EXPECT_EQ(
      trace.Count("BufferLevel: buffer=0 factor=200 current=(0,0) stretched=0 frame_sample=160", webrtc::kTraceDebug),
      1)
      << trace.All();
  filter.SetTargetLevel(20);
  EXPECT_EQ(filter.LevelFactor(), 245);
  filter.SetTargetLevel(1);
  EXPECT_EQ(filter.LevelFactor(), 245);
  filter.Update(3, 0, 160);
  EXPECT_EQ(trace.Count("BufferLevel: buffer=3 factor=245 current=(0,33) stretched=0 frame_sample=160"), 1);
}

// ---- delay peak detector -----------------------------------------------------

TEST(NeteqDelayPeakDetector, ThresholdFromPacketLength) {
  struct Case {
    int length_ms;
    int threshold;
  };
  const Case cases[] = {{10, 7}, {20, 3}, {30, 2}, {40, 1}, {78, 1}, {79, 0}, {0, 0}, {-20, 0}};
  DelayPeakDetector detector(1);
  EXPECT_EQ(detector.PeakDetectionThreshold(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length_ms);
    detector.SetPacketAudioLength(c.length_ms);
    EXPECT_EQ(detector.PeakDetectionThreshold(), c.threshold);  // 0 and below keep the previous
  }
  detector.SetPacketAudioLength(20);
  detector.SetPacketAudioLength(0);
  EXPECT_EQ(detector.PeakDetectionThreshold(), 3);
}

TEST(NeteqDelayPeakDetector, PeakAtTheThresholds) {
  struct Case {
    int length_ms;
    int iat;
    int target;
    bool peak;
  };
  const Case cases[] = {
      {20, 7, 4, false},                    // not above 4 + 3, not above 8
      {20, 8, 4, true},                     // above 4 + 3
      {20, 4, 2, false},                    // not above 2 + 3, not above 4
      {20, 5, 2, true},                     // above 2 x 2
      {10, 8, 4, false},                    // threshold 7: not above 11, not above 8
      {10, 9, 4, true},                     // above 2 x 4
      {80, 4, 4, false},                    // threshold 0
      {80, 5, 4, true},                     // above 4 + 0
      {20, 1, 0, true},                     // a target of 0: anything above 3 or 0
      {20, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length_ms << " ms, iat " << c.iat << ", target " << c.target);
    DelayPeakDetector detector(1);
    detector.SetPacketAudioLength(c.length_ms);
    EXPECT_FALSE(detector.Update(c.iat, c.target));
    // A first peak after a reset only starts the period counter.
    EXPECT_EQ(detector.PeakPeriodCounterMs(), c.peak ? 0 : -1);
    EXPECT_TRUE(detector.History().empty());
  }
}

TEST(NeteqDelayPeakDetector, PeakConditionOverTime) {
  rtpbase_trace::TraceCapture trace;
  DelayPeakDetector detector(0x10001);
  detector.SetPacketAudioLength(20);
  // (elapsed ms before the update, inter-arrival time, expected condition,
  // recorded peaks, counter after). Target level 4 throughout: 8 is a peak.
  struct Step {
    int elapsed;
    int iat;
    bool found;
    size_t recorded;
    int counter;
  };
  const Step steps[] = {
      {100, 1, false, 0, -1},    // idle: the counter does not run
      {0, 8, false, 0, 0},       // first peak starts the counter
      {500, 8, false, 1, 0},     // second recorded, period 500
      {500, 8, true, 2, 0},      // third: two records, 0 <= 1000
      {1000, 1, true, 2, 1000},  // no peak; still within 2 x 500
      {1, 1, false, 2, 1001},    // past it
      {0, 8, true, 3, 0},        // the next recorded peak (period 1001) brings it back
      {15000, 8, true, 3, 0},    // 10 s < 15000 <= 20 s: restarts the counter, not recorded
      {25000, 8, false, 0, -1},  // more than 20 s: everything reset
      {500, 8, false, 0, 0},     // the counter was idle; this peak starts it again
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "elapsed " << step.elapsed << ", iat " << step.iat);
    detector.AddElapsedTime(step.elapsed);
    EXPECT_EQ(detector.Update(step.iat, 4), step.found);
    EXPECT_EQ(detector.PeakFound(), step.found);
    EXPECT_EQ(detector.History().size(), step.recorded);
    EXPECT_EQ(detector.PeakPeriodCounterMs(), step.counter);
  }
  EXPECT_EQ(trace.Count("DelayPeakDetector: Detect (iat=8 base=4 threshold=3 period=500)"), 2);
  EXPECT_EQ(trace.Count("DelayPeakDetector: Add (iat=8 period=1001)"), 1);
  EXPECT_EQ(trace.Count("DelayPeakDetector: Reset"), 1);
}

TEST(NeteqDelayPeakDetector, HistoryKeepsTheLastEight) {
  DelayPeakDetector detector(1);
  detector.SetPacketAudioLength(20);
  EXPECT_EQ(detector.MaxPeakHeight(), -1);
  EXPECT_EQ(detector.AveragePeakHeight(), -1);
  EXPECT_EQ(detector.MaxPeakPeriod(), -1);
  detector.Update(10, 1);  // starts the counter
  // Eight records: the first 20 high after 300 ms, then seven of 10 after
  // 100 ms each.
  detector.AddElapsedTime(300);
  detector.Update(20, 1);
  for (int i = 0; i < 7; ++i) {
    detector.AddElapsedTime(100);
    detector.Update(10, 1);
  }
  EXPECT_EQ(detector.History().size(), 8u);
  EXPECT_EQ(detector.MaxPeakHeight(), 20);
  EXPECT_EQ(detector.AveragePeakHeight(), 90 / 8);
  EXPECT_EQ(detector.MaxPeakPeriod(), 300);
  // The ninth drops the first.
  detector.AddElapsedTime(100);
  detector.Update(12, 1);
  EXPECT_EQ(detector.History().size(), 8u);
  EXPECT_EQ(detector.MaxPeakHeight(), 12);
  EXPECT_EQ(detector.AveragePeakHeight(), (7 * 10 + 12) / 8);
  EXPECT_EQ(detector.MaxPeakPeriod(), 100);
  detector.Reset();
  EXPECT_EQ(detector.MaxPeakHeight(), -1);
  EXPECT_EQ(detector.PeakPeriodCounterMs(), -1);
  EXPECT_FALSE(detector.PeakFound());
}

// ---- delay manager -----------------------------------------------------------

// A delay manager of a voice channel with its own detector.
struct Jitter {
  explicit Jitter(int max_packets = 640) : detector(0x10001), manager(0x10001, max_packets, &detector) {}
  // One counted arrival after `first`: the packet `seq` (20 ms packets at
  // 16 kHz, timestamps 320 per sequence number) elapsed_ms after the last.
  void Arrive(uint16_t seq, int elapsed_ms, uint16_t weight = 1) {
    manager.AddElapsedTime(elapsed_ms);
    EXPECT_EQ(manager.Update(seq, seq * 320u, 16000, weight), 0);
  }
  DelayPeakDetector detector;
  DelayManager manager;
};

TEST(NeteqDelayManager, InitialStateAndQuantile) {
  Jitter j;
  DelayManager& dm = j.manager;
  const DelayManager::HistogramVector& h = dm.Histogram();
  ASSERT_EQ(h.size(), 65u);
  EXPECT_EQ(h[0], 8193 << 16);
  EXPECT_EQ(h[1], 4096 << 16);
  EXPECT_EQ(h[13], 1 << 16);
  EXPECT_EQ(h[14], 0);
  long long sum = 0;
  for (int b : h) sum += b;
  EXPECT_EQ(sum, kOneQ30);
  EXPECT_EQ(dm.BaseTargetLevel(), 4);
  EXPECT_EQ(dm.TargetLevel(0), 1024);
  EXPECT_EQ(dm.CngOrDtmfState(), 1);
  EXPECT_EQ(dm.MaximumDelayMs(), 150);
  // Mean of the geometric histogram minus one, in ppm: S = 16369 x 1024,
  // ((S - 2^24) >> 7) x 15625 >> 11 = -916.
  EXPECT_EQ(dm.AverageIAT(), -916);
  // On it the 0.5 % walk stops at 7, the streaming 0.05 % walk at 10.
  EXPECT_EQ(dm.ComputeTargetLevel(0), 7 * 256);
  EXPECT_EQ(dm.BaseTargetLevel(), 7);
  dm.SetStreamingMode(true);
  EXPECT_EQ(dm.ComputeTargetLevel(0), 10 * 256);
}

TEST(NeteqDelayManager, InterArrivalTimeOfOneArrival) {
  // After a reset the forgetting factor is 0: the first counted arrival
  // puts the whole 2^30 into its own bucket, and the quantile is that
  // bucket (at least 1).
  struct Case {
    const char* name;
    int stored_length_ms;  // 0: the length comes from the timestamps
    uint16_t last_seq;
    int elapsed_ms;
    uint16_t seq;
    int iat;
    int base;
    int average_iat;
  };
  const Case cases[] = {
      {"length from the timestamps, 40 ms", 0, 1, 40, 2, 2, 2, 1000000},
      {"two packets missing", 20, 7, 60, 10, 1, 1, 0},
      {"gap longer than the wait", 20, 7, 60, 20, 0, 1, -1000000},
      {"reordered", 20, 7, 60, 5, 6, 6, 5000000},
      {"repeated sequence number", 20, 7, 60, 7, 3, 3, 2000000},
      {"across the sequence wrap", 20, 65535, 40, 0, 2, 2, 1000000},
      {"the longest bucket", 20, 7, 1280, 8, 64, 64, 63000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Jitter j;
    if (c.stored_length_ms > 0) {
      ASSERT_EQ(j.manager.SetPacketAudioLength(c.stored_length_ms), 0);
    }
    ASSERT_EQ(j.manager.Update(c.last_seq, c.last_seq * 320u, 16000, 1), 0);  // only remembered
    EXPECT_EQ(j.manager.Histogram()[0], 8193 << 16);
    j.Arrive(c.seq, c.elapsed_ms);
    EXPECT_EQ(j.manager.Histogram()[static_cast<size_t>(c.iat)], kOneQ30);
    EXPECT_EQ(j.manager.BaseTargetLevel(), c.base);
    EXPECT_EQ(j.manager.AverageIAT(), c.average_iat);
    EXPECT_EQ(j.manager.ArrivalCountMs(), 0);
    EXPECT_EQ(j.manager.ForgettingFactor(), 8187);
  }
}

TEST(NeteqDelayManager, LongIntervalIsWarnedAndClamped) {
  rtpbase_trace::TraceCapture trace;
  Jitter j;
  j.manager.SetPacketAudioLength(20);
  j.manager.Update(1, 320, 16000, 1);
  j.Arrive(2, 2000);  // 100 packet times, at least 1500 / 20
  EXPECT_EQ(trace.Count("DelayManager:intv too long sn=(2,1) ts=(640,320) frame_ms=20 packet_ms=20 max=150 "
                        "iat_ms=2000 iat=100 weight=1",
                        webrtc::kTraceWarning),
            1)
      << trace.All();
  EXPECT_EQ(j.manager.Histogram()[64], kOneQ30);
  EXPECT_EQ(j.manager.BaseTargetLevel(), 64);
  EXPECT_EQ(j.manager.TargetLevel(0), 1920);  // the 150 ms maximum
  // 74 packet times is not warned about.
  trace.Clear();
  j.Arrive(3, 1480);
  EXPECT_EQ(trace.Count("intv too long"), 0);
}

TEST(NeteqDelayManager, WeightedArrivals) {
  {
    SCOPED_TRACE("right after a reset the unweighted 2^30 is added");
    Jitter j;
    j.manager.SetPacketAudioLength(20);
    j.manager.Update(0, 0, 16000, 1);
    j.Arrive(1, 60, 16);
    EXPECT_EQ(j.manager.Histogram()[3], kOneQ30);
  }
  {
    SCOPED_TRACE("at the settled factor the mass is 16 x 753664");
    Jitter j;
    j.manager.SetPacketAudioLength(20);
    j.manager.Update(0, 0, 16000, 1);
    for (uint16_t seq = 1; seq <= 40; ++seq) j.Arrive(seq, 20);
    ASSERT_EQ(j.manager.ForgettingFactor(), 32745);
    ASSERT_EQ(j.manager.Histogram()[1], kOneQ30);
    j.Arrive(41, 60, 16);
    EXPECT_EQ(j.manager.Histogram()[3], 12058624);
    EXPECT_EQ(j.manager.Histogram()[1], kOneQ30 - 12058624);
  }
  {
    // Update 9 runs with the factor at 29469: 16 x (32768 - 29469) << 15
    // fits in 32 bits, but on top of the bucket's decayed 2^30 it reaches
    // 2695266304. The histogram still comes back to exactly 2^30.
    SCOPED_TRACE("weighted mass on a full bucket");
    Jitter j;
    j.manager.SetPacketAudioLength(20);
    j.manager.Update(0, 0, 16000, 1);
    for (uint16_t seq = 1; seq <= 8; ++seq) j.Arrive(seq, 20);
    ASSERT_EQ(j.manager.ForgettingFactor(), 29469);
    j.Arrive(9, 20, 16);
    const DelayManager::HistogramVector& h = j.manager.Histogram();
    EXPECT_EQ(h[1], kOneQ30);
    for (size_t i = 0; i < h.size(); ++i) {
      if (i != 1) {
        EXPECT_EQ(h[i], 0) << "bucket " << i;
      }
    }
    EXPECT_EQ(j.manager.BaseTargetLevel(), 1);
  }
}

TEST(NeteqDelayManager, DelayLimits) {
  rtpbase_trace::TraceCapture trace;
  struct Case {
    const char* name;
    int min_ms;
    int max_ms;
    int16_t extra_ms;
    int max_packets;
    int elapsed_ms;  // 20 ms packets: elapsed / 20 packet times
    int target;      // TargetLevel(0)
    const char* line;
  };
  const Case cases[] = {
      {"minimum raises 2 packets to 5", 100, 150, 0, 640, 40, 1280, "target_unlimit=512(overlimit=-1) target=1280"},
      {"maximum lowers 8 packets to 3", 0, 60, 0, 640, 160, 768, "target_unlimit=2048(overlimit=1) target=768"},
      {"maximum below the minimum wins", 100, 60, 0, 640, 40, 768, "target_unlimit=512(overlimit=1) target=768"},
      {"buffer bound: 3/4 of 640 packets", 20000, 0, 0, 640, 40, 122880,
       "target=122880 min=20000 max=0 extra=0 packet_ms=20 maxbuffer=122880"},
      {"buffer bound of a small buffer", 0, 150, 0, 10, 160, 1920, "target_unlimit=2048(overlimit=1) target=1920"},
      {"extra delay shrinks the bound, adds to the target", 0, 150, 100, 10, 160, 960 + 1280,
       "target=960 min=0 max=150 extra=100 packet_ms=20 maxbuffer=960"},
      {"negative extra delay only lowers the target", 0, 150, -20, 640, 80, 1024 - 256,
       "target_unlimit=1024(overlimit=0) target=1024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace.Clear();
    Jitter j(c.max_packets);
    j.manager.SetMinDelay(c.min_ms);
    j.manager.SetMaxDelay(c.max_ms);
    j.manager.SetExtraDelay(c.extra_ms);
    j.manager.SetPacketAudioLength(20);
    j.manager.Update(0, 0, 16000, 1);
    j.Arrive(1, c.elapsed_ms);
    EXPECT_EQ(j.manager.TargetLevel(0), c.target);
    EXPECT_EQ(trace.Count(c.line), 1) << trace.All();
  }
}

TEST(NeteqDelayManager, BufferLimits) {
  struct Case {
    const char* name;
    int length_ms;
    int16_t extra_ms;
    int elapsed_ms;  // 0: no counted arrival (target 1024)
    int lower;
    int higher;
  };
  const Case cases[] = {
      {"no packet length: window 32767", 0, 0, 0, 768, 768 + 32767 + 512},
      {"target 1024, 20 ms", 20, 0, 0, 768, 1792},
      {"target 256, 20 ms", 20, 0, 20, 192, 1024},
      {"40 ms extra delay", 20, 40, 0, 768 + 512, 2048},
      {"10 ms packets: window 2 packets", 10, 0, 0, 768, 768 + 512 + 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Jitter j;
    j.manager.SetExtraDelay(c.extra_ms);
    if (c.length_ms > 0) j.manager.SetPacketAudioLength(c.length_ms);
    if (c.elapsed_ms > 0) {
      j.manager.Update(0, 0, 16000, 1);
      j.Arrive(1, c.elapsed_ms);
    }
    int lower = 0;
    int higher = 0;
    j.manager.BufferLimits(&lower, &higher);
    EXPECT_EQ(lower, c.lower);
    EXPECT_EQ(higher, c.higher);
  }
}

TEST(NeteqDelayManager, StatusLineAndDecoderTypes) {
  rtpbase_trace::TraceCapture trace;
  Jitter j;
  EXPECT_EQ(j.manager.TargetLevel(0), 1024);
  EXPECT_EQ(trace.Count("Audio JB status"), 0);
  j.manager.TargetLevel(webrtc::kTraceStateInfo);
  EXPECT_EQ(trace.Count("Audio JB status: base=4 peak=0 extra=0 min=0(overlimit=0) max=150", webrtc::kTraceStateInfo),
            1)
      << trace.All();
  // 150 ms / 20 ms = 7 packets, the target held at 1920 >> 8 = 7.
  j.manager.SetPacketAudioLength(20);
  j.manager.SetExtraDelay(30);
  j.manager.Update(0, 0, 16000, 1);
  j.Arrive(1, 200);
  j.manager.TargetLevel(webrtc::kTraceHealthInfo);
  EXPECT_EQ(
      trace.Count("Audio JB status: base=10 peak=0 extra=30 min=0(overlimit=1) max=150", webrtc::kTraceHealthInfo), 1)
      << trace.All();

  struct Case {
    int state;
    int type;
    int result;
  };
  const Case cases[] = {{0, 5, 0},  {1, 5, -1}, {-1, 5, -1}, {0, 24, 1}, {-1, 23, 1},
                        {0, 27, 1}, {0, 28, 0}, {1, 22, -1}, {1, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << ", type " << c.type);
    j.manager.SetCngOrDtmfState(c.state);
    j.manager.NoteDecoderType(c.type);
    EXPECT_EQ(j.manager.CngOrDtmfState(), c.result);
  }
  j.manager.SetCngOrDtmfState(0);
  j.manager.SetPacketAudioLength(30);
  EXPECT_EQ(j.manager.CngOrDtmfState(), 1);
}

TEST(NeteqDelayManager, RefusedInputChangesNothing) {
  Jitter j;
  EXPECT_EQ(j.manager.SetPacketAudioLength(0), -1);
  EXPECT_EQ(j.manager.SetPacketAudioLength(-20), -1);
  EXPECT_EQ(j.manager.PacketAudioLengthMs(), 0);
  EXPECT_EQ(j.manager.CngOrDtmfState(), 1);
  EXPECT_EQ(j.manager.Update(1, 320, 0, 1), -1);
  EXPECT_EQ(j.manager.Update(1, 320, -8000, 1), -1);
  // Still no packet remembered: this one is the first.
  j.manager.AddElapsedTime(500);
  EXPECT_EQ(j.manager.Update(5, 5 * 320, 16000, 1), 0);
  EXPECT_EQ(j.manager.Histogram()[0], 8193 << 16);
  EXPECT_EQ(j.manager.ArrivalCountMs(), 0);
  // Without a stored length, an arrival whose timestamp does not advance
  // gives no length: only the last packet and the count move on.
  j.manager.AddElapsedTime(40);
  EXPECT_EQ(j.manager.Update(6, 5 * 320, 16000, 1), 0);
  EXPECT_EQ(j.manager.Histogram()[0], 8193 << 16);
  EXPECT_EQ(j.manager.ArrivalCountMs(), 0);
  EXPECT_EQ(j.manager.TargetLevel(0), 1024);
}

TEST(NeteqDelayManager, ResetAndSoftReset) {
  for (bool soft : {false, true}) {
    SCOPED_TRACE(soft ? "soft reset" : "reset");
    Jitter j;
    j.manager.SetStoredMinDelay(60);
    j.manager.SetStoredMaxDelay(100);
    j.manager.SetMinDelay(0);
    j.manager.SetMaxDelay(200);
    j.manager.SetExtraDelay(40);
    j.manager.SetPacketAudioLength(20);
    j.manager.SetStreamingMode(true);
    j.manager.Update(0, 0, 16000, 1);
    j.Arrive(1, 20);
    j.Arrive(2, 30);
    j.detector.Update(20, 1);  // a peak: the detector's counter runs
    j.manager.SetCngOrDtmfState(0);
    ASSERT_EQ(j.detector.PeakPeriodCounterMs(), 0);
    ASSERT_NE(j.manager.DriftSum(), 0);
    if (soft) {
      j.manager.SoftReset();
    } else {
      j.manager.Reset();
    }
    EXPECT_EQ(j.manager.Histogram()[0], 8193 << 16);
    EXPECT_EQ(j.manager.BaseTargetLevel(), 4);
    EXPECT_EQ(j.manager.ForgettingFactor(), 0);
    EXPECT_EQ(j.manager.DriftSum(), 0);
    EXPECT_EQ(j.manager.MaxDriftSum(), 0);
    EXPECT_EQ(j.detector.PeakPeriodCounterMs(), -1);
    EXPECT_EQ(j.manager.MinimumDelayMs(), 60);
    EXPECT_EQ(j.manager.MaximumDelayMs(), 100);
    EXPECT_EQ(j.manager.PacketAudioLengthMs(), soft ? 20 : 0);
    EXPECT_EQ(j.manager.StreamingMode(), soft);
    EXPECT_EQ(j.manager.CngOrDtmfState(), soft ? 0 : 1);
    // The extra delay and the last packet stay: the next arrival is
    // counted (its length from the timestamps), on the fresh histogram.
    EXPECT_EQ(j.manager.TargetLevel(0), soft ? 1024 + 512 : 1024);
    j.Arrive(3, 60);
    EXPECT_EQ(j.manager.Histogram()[3], kOneQ30);
  }
}

TEST(NeteqDelayManager, StreamingDriftRaisesTheTarget) {
  // 20 ms packets every 30 ms: each arrival adds (30 << 8) / 20 - 256 - 2 =
  // 126 to the drift sum; the base target stays at 1 packet (256).
  struct Case {
    bool streaming;
    int arrivals;
    int target;
  };
  const Case cases[] = {{true, 1, 256}, {true, 2, 256}, {true, 3, 378}, {true, 10, 1260}, {false, 10, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.streaming ? "streaming" : "normal") << ", " << c.arrivals);
    Jitter j;
    j.manager.SetPacketAudioLength(20);
    j.manager.SetStreamingMode(c.streaming);
    j.manager.Update(0, 0, 16000, 1);
    for (int n = 1; n <= c.arrivals; ++n) j.Arrive(static_cast<uint16_t>(n), 30);
    EXPECT_EQ(j.manager.BaseTargetLevel(), 1);
    EXPECT_EQ(j.manager.DriftSum(), c.streaming ? 126 * c.arrivals : 0);
    EXPECT_EQ(j.manager.TargetLevel(0), c.target);
  }
}

TEST(NeteqDelayManager, TargetFollowsA60MsJitterTrace) {
  // 20 ms packets. Packets 0..99 arrive every 20 ms; from 100 to 299 every
  // tenth (5, 15, ...) is held up 60 ms and the three behind it arrive with
  // it (inter-arrival 80, 0, 0, 0 ms); from 300 on the arrivals are even
  // again. Each delayed packet is a peak (4 > 2 x 1): the third one
  // (packet 125, two recorded periods of 200 ms) raises the target to 4
  // packets; the histogram's own quantile reaches 4 at packet 175 (bucket 4
  // above 0.5 %), after which 4 is no peak and the peak condition ends once
  // 400 ms pass (packet 189); after the jitter stops bucket 4 fades by the
  // forgetting factor 32745/32768 per arrival until it is no more than
  // 0.5 % at packet 1672.
  struct Row {
    int packet;
    int base;
    int target;
    bool peak;
  };
  const Row rows[] = {
      {1, 1, 256, false},     {104, 1, 256, false},  {105, 1, 256, false},  {115, 1, 256, false},
      {124, 1, 256, false},   {125, 1, 1024, true},  {174, 1, 1024, true},  {175, 4, 1024, true},
      {188, 4, 1024, true},   {189, 4, 1024, false}, {299, 4, 1024, false}, {1000, 4, 1024, false},
      {1671, 4, 1024, false}, {1672, 1, 256, false}, {2000, 1, 256, false},
  };
  Jitter j;
  j.manager.SetPacketAudioLength(20);
  int previous_arrival = 0;
  size_t row = 0;
  for (int n = 0; n <= 2000; ++n) {
    const bool jitter = n >= 100 && n < 300;
    int arrival = 20 * n + (jitter && n % 10 == 5 ? 60 : 0);
    if (n > 0) {
      arrival = std::max(arrival, previous_arrival);
      j.Arrive(static_cast<uint16_t>(n), arrival - previous_arrival);
    } else {
      ASSERT_EQ(j.manager.Update(0, 0, 16000, 1), 0);
    }
    previous_arrival = arrival;
    if (row < std::size(rows) && rows[row].packet == n) {
      SCOPED_TRACE(testing::Message() << "packet " << n);
      EXPECT_EQ(j.manager.BaseTargetLevel(), rows[row].base);
      EXPECT_EQ(j.manager.TargetLevel(0), rows[row].target);
      EXPECT_EQ(j.manager.PeakFound(), rows[row].peak);
      ++row;
    }
  }
  EXPECT_EQ(row, std::size(rows));
}

}  // namespace neteq_jitter_test
