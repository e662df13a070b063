// Timestamp extrapolation: the wrap tracking, the start-up path, the
// least-squares fit against drifting sender clocks (also across the 32-bit
// wrap), the delay-change test; and the timestamp ring with the decoded
// picture router that keeps its decode records in it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kit/clock.h"
#include "kit/i420_video_frame.h"
#include "modules/video_coding/main/source/generic_decoder.h"
#include "modules/video_coding/main/source/timestamp_extrapolator.h"
#include "modules/video_coding/main/source/timestamp_map.h"
#include "modules/video_coding/main/source/timing.h"
#include "rtpbase_trace_capture.h"

namespace vcmtiming_extrapolator_test {

using webrtc::SimulatedClock;
using webrtc::VCMTsExtrapolator;

constexpr int64_t kStartMs = 5000000;

class VcmTimingExtrapolator : public ::testing::Test {
 protected:
  VcmTimingExtrapolator() : clock_(kStartMs * 1000), ex_(&clock_, 3, 1) {}

  SimulatedClock clock_;
  VCMTsExtrapolator ex_;
};

TEST_F(VcmTimingExtrapolator, StartsReset) {
  const VCMTsExtrapolator::State s = ex_.Snapshot();
  EXPECT_EQ(90.0, s.w0);
  EXPECT_EQ(0.0, s.w1);
  EXPECT_EQ(1.0, s.p[0][0]);
  EXPECT_EQ(0.0, s.p[0][1]);
  EXPECT_EQ(0.0, s.p[1][0]);
  EXPECT_EQ(1e10, s.p[1][1]);
  EXPECT_EQ(kStartMs, s.start_ms);
  EXPECT_EQ(kStartMs, s.prev_ms);
  EXPECT_EQ(-1, s.prev_unwrapped_timestamp);
  EXPECT_EQ(-1, s.prev_timestamp);
  EXPECT_EQ(0u, s.packet_count);
}

TEST_F(VcmTimingExtrapolator, WrapTracking) {
  struct Row {
    uint32_t first;
    uint32_t second;
    int32_t wraps;
    int64_t unwrapped;  // of the second, when it is accepted (-2: refused)
  };
  const Row rows[] = {
      {0xFFFFFF00u, 0x00000100u, 1, 0x100LL + 4294967295LL},  // forward over the wrap
      {0x00000100u, 0xFFFFFF00u, -1, -2},                     // back over the wrap: older
      {0x00001000u, 0x00002000u, 0, 0x2000},                  // plain step
      {0x7FFFFFF0u, 0x80000010u, 0, 0x80000010LL},            // across the half range, no wrap
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.first);
    VCMTsExtrapolator ex(&clock_, 3, 1);
    ex.Update(kStartMs + 10, row.first, false);
    ex.Update(kStartMs + 20, row.second, false);
    const VCMTsExtrapolator::State s = ex.Snapshot();
    EXPECT_EQ(row.wraps, s.wrap_count);
    EXPECT_EQ(static_cast<int64_t>(row.second), s.prev_timestamp);
    if (row.unwrapped == -2) {
      EXPECT_EQ(static_cast<int64_t>(row.first), s.prev_unwrapped_timestamp);
      EXPECT_EQ(1u, s.packet_count);
    } else {
      EXPECT_EQ(row.unwrapped, s.prev_unwrapped_timestamp);
      EXPECT_EQ(2u, s.packet_count);
    }
  }
}

TEST_F(VcmTimingExtrapolator, FirstUpdateOnlyMovesTheCovariance) {
  rtpbase_trace::TraceCapture trace;
  ex_.Update(kStartMs + 40, 123456, true);
  const VCMTsExtrapolator::State s = ex_.Snapshot();
  EXPECT_EQ(90.0, s.w0);
  EXPECT_EQ(-90.0 * 40, s.w1);
  EXPECT_EQ(123456u, s.first_timestamp);
  EXPECT_NE(1.0, s.p[0][0]);
  EXPECT_LT(s.p[1][1], 1e10);
  EXPECT_EQ(1u, s.packet_count);
  EXPECT_EQ(1, trace.Count("VCMTsExtrapolator: Update (curTS=123456 curMs=", webrtc::kTraceDebug));
  EXPECT_EQ(1, trace.Count("VCMTsExtrapolator: Delay (g1=0.000000 g2=0.000000 alarm=0)", webrtc::kTraceDebug));
  // Without the trace flag the update writes nothing.
  trace.Clear();
  ex_.Update(kStartMs + 73, 123456 + 3000, false);
  EXPECT_EQ(0, trace.Count("VCMTsExtrapolator: "));
}

TEST_F(VcmTimingExtrapolator, OlderTimestampChangesNothingMore) {
  ex_.Update(kStartMs + 0, 90000, false);
  ex_.Update(kStartMs + 33, 93000, false);
  ex_.Update(kStartMs + 66, 96000, false);
  const VCMTsExtrapolator::State before = ex_.Snapshot();
  ex_.Update(kStartMs + 80, 93000, false);
  const VCMTsExtrapolator::State after = ex_.Snapshot();
  EXPECT_EQ(before.w0, after.w0);
  EXPECT_EQ(before.w1, after.w1);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) EXPECT_EQ(before.p[i][j], after.p[i][j]);
  }
  EXPECT_EQ(before.packet_count, after.packet_count);
  EXPECT_EQ(96000, after.prev_unwrapped_timestamp);
  // The time and the wrap tracking have moved on.
  EXPECT_EQ(kStartMs + 80, after.prev_ms);
  EXPECT_EQ(93000, after.prev_timestamp);
}

TEST_F(VcmTimingExtrapolator, LongGapResets) {
  struct Row {
    int64_t gap_ms;
    bool resets;
  };
  for (const Row row : {Row{10000, false}, Row{10001, true}}) {
    SCOPED_TRACE(row.gap_ms);
    SimulatedClock clock(kStartMs * 1000);
    VCMTsExtrapolator ex(&clock, 3, 1);
    ex.Update(kStartMs, 1000, false);
    ex.Update(kStartMs + 33, 4000, false);
    clock.AdvanceTimeMilliseconds(33 + row.gap_ms);
    ex.Update(kStartMs + 33 + row.gap_ms, 4000 + 90 * static_cast<uint32_t>(row.gap_ms), false);
    const VCMTsExtrapolator::State s = ex.Snapshot();
    if (row.resets) {
      // The new origin is the clock at the reset, and the update was the
      // first of the new fit.
      EXPECT_EQ(kStartMs + 33 + row.gap_ms, s.start_ms);
      EXPECT_EQ(kStartMs + 33 + row.gap_ms, s.prev_ms);
      EXPECT_EQ(1u, s.packet_count);
      EXPECT_EQ(4000u + 90u * static_cast<uint32_t>(row.gap_ms), s.first_timestamp);
    } else {
      EXPECT_EQ(kStartMs, s.start_ms);
      EXPECT_EQ(2u, s.packet_count);
      EXPECT_EQ(1000u, s.first_timestamp);
    }
  }
}

TEST_F(VcmTimingExtrapolator, StartUpPath) {
  rtpbase_trace::TraceCapture trace;
  // Before any update: the time of the first extrapolation, whatever comes
  // after.
  EXPECT_EQ(kStartMs + 7, ex_.Extrapolate(50000, kStartMs + 7));
  EXPECT_EQ(kStartMs + 7, ex_.Extrapolate(99000, kStartMs + 500));
  EXPECT_EQ(2, trace.Count("VCMTsExtrapolator: Extrapolate (count=0 firstTS=", webrtc::kTraceDebug));
  // One update: 90 ticks per ms from it, rounded.
  ex_.Update(kStartMs + 100, 60000, false);
  EXPECT_EQ(kStartMs + 200, ex_.Extrapolate(69000, kStartMs + 150));
  EXPECT_EQ(kStartMs + 101, ex_.Extrapolate(60045, kStartMs + 150));
  EXPECT_EQ(kStartMs + 100, ex_.Extrapolate(60044, kStartMs + 150));
  EXPECT_EQ(3, trace.Count("VCMTsExtrapolator: Extrapolate (count=1 prevTS=60000", webrtc::kTraceDebug));
  // Two updates: the fitted line.
  ex_.Update(kStartMs + 200, 69000, false);
  EXPECT_NEAR(static_cast<double>(kStartMs + 300), static_cast<double>(ex_.Extrapolate(78000, kStartMs + 250)),
              1.0);
  EXPECT_EQ(1, trace.Count("VCMTsExtrapolator: Extrapolate (wrap=0 curTS=(78000,", webrtc::kTraceDebug));
}

TEST_F(VcmTimingExtrapolator, FlatTimestampsGiveTheStartTime) {
  rtpbase_trace::TraceCapture trace;
  // A sender whose timestamp stands still: the slope falls to nothing.
  for (int i = 0; i < 300; ++i) ex_.Update(kStartMs + 33 * i, 777, false);
  EXPECT_LT(ex_.Snapshot().w0, 1e-3);
  EXPECT_EQ(kStartMs, ex_.Extrapolate(777, kStartMs + 9999));
  EXPECT_EQ(kStartMs, ex_.Extrapolate(900000, kStartMs + 9999));
  EXPECT_EQ(2, trace.Count("VCMTsExtrapolator: Extrapolate (w[0] too small)", webrtc::kTraceDebug));
}

TEST_F(VcmTimingExtrapolator, DelayChangeTest) {
  rtpbase_trace::TraceCapture trace;
  // +20000 is clipped to 7000: g1 grows by 400 a call and passes 60000 on
  // the 151st.
  for (int i = 1; i <= 150; ++i) ASSERT_FALSE(ex_.DetectDelayChange(20000, false)) << i;
  EXPECT_DOUBLE_EQ(60000.0, ex_.Snapshot().g1);
  EXPECT_TRUE(ex_.DetectDelayChange(20000, true));
  EXPECT_EQ(1, trace.Count("VCMTsExtrapolator: Delay (g1=60400.000000 g2=0.000000 alarm=1)"));
  EXPECT_EQ(0.0, ex_.Snapshot().g1);
  EXPECT_EQ(0.0, ex_.Snapshot().g2);
  // The negative side, clipped the same way.
  for (int i = 1; i <= 150; ++i) ASSERT_FALSE(ex_.DetectDelayChange(-9000, false)) << i;
  EXPECT_DOUBLE_EQ(-60000.0, ex_.Snapshot().g2);
  EXPECT_TRUE(ex_.DetectDelayChange(-9000, false));
  // Residuals within the drift allowance never accumulate.
  for (int i = 0; i < 1000; ++i) ASSERT_FALSE(ex_.DetectDelayChange(i % 2 ? 6600 : -6600, false));
  EXPECT_EQ(0.0, ex_.Snapshot().g1);
  EXPECT_EQ(0.0, ex_.Snapshot().g2);
}

TEST_F(VcmTimingExtrapolator, AlarmReopensTheOffsetOnlyAfterStartUp) {
  // The same late frame with and without a delay alarm. During start-up
  // (the second update, packet count 1) the alarm leaves the fit as it
  // would have been; after it (the third update) it re-opens the offset's
  // variance, so the offset takes up most of the lateness at once.
  struct Outcome {
    double w1_move = 0.0;
    double g2 = 0.0;
  };
  auto run = [](int late_update, bool alarm) {
    SimulatedClock clock(kStartMs * 1000);
    VCMTsExtrapolator ex(&clock, 3, 1);
    ex.Update(kStartMs + 0, 90000, false);
    ex.Update(kStartMs + 33, 93000, false);
    if (late_update == 4) ex.Update(kStartMs + 66, 96000, false);
    if (alarm) {
      // Just short of the alarm: a late frame's residual is negative, and
      // its clipped -7000 passes the threshold.
      while (ex.Snapshot().g2 - 7000 + 6600 >= -60000) EXPECT_FALSE(ex.DetectDelayChange(-7000, false));
    }
    const double w1_before = ex.Snapshot().w1;
    // Timestamp due 33 ms after the previous frame, arriving 400 ms late.
    const uint32_t ts = late_update == 4 ? 99000u : 96000u;
    const int64_t due_ms = kStartMs + (late_update == 4 ? 99 : 66);
    ex.Update(due_ms + 400, ts, false);
    Outcome out;
    out.w1_move = std::fabs(ex.Snapshot().w1 - w1_before);
    out.g2 = ex.Snapshot().g2;
    return out;
  };
  // Third update: packet count 2 has been reached.
  const Outcome quiet = run(4, false);
  const Outcome alarmed = run(4, true);
  EXPECT_EQ(0.0, alarmed.g2);  // the alarm fired and cleared
  EXPECT_LT(quiet.g2, 0.0);
  EXPECT_GT(alarmed.w1_move, 10.0 * quiet.w1_move);
  // Second update with two updates before it is the same test at count 2;
  // at count 1 the alarm must not re-open anything.
  auto run_early = [](bool alarm) {
    SimulatedClock clock(kStartMs * 1000);
    VCMTsExtrapolator ex(&clock, 3, 1);
    ex.Update(kStartMs + 0, 90000, false);
    if (alarm) {
      while (ex.Snapshot().g2 - 7000 + 6600 >= -60000) EXPECT_FALSE(ex.DetectDelayChange(-7000, false));
    }
    ex.Update(kStartMs + 33 + 400, 93000, false);
    return ex.Snapshot();
  };
  const VCMTsExtrapolator::State early_quiet = run_early(false);
  const VCMTsExtrapolator::State early_alarmed = run_early(true);
  EXPECT_EQ(0.0, early_alarmed.g2);
  EXPECT_LT(early_quiet.g2, 0.0);
  EXPECT_EQ(early_quiet.w0, early_alarmed.w0);
  EXPECT_EQ(early_quiet.w1, early_alarmed.w1);
  EXPECT_EQ(early_quiet.p[1][1], early_alarmed.p[1][1]);
}

// A sender whose 90 kHz clock runs ppm parts per million fast (or slow),
// frames every 1000/30 ms of local time, completion times rounded to whole
// ms. Before each update the extrapolator predicts the frame's completion;
// from the third frame on (two updates: the start-up) the prediction must
// be within 1 ms of the exact completion time.
TEST_F(VcmTimingExtrapolator, DriftingSenderClock) {
  struct Row {
    const char* name;
    uint32_t first_timestamp;
    double ppm;
    int frames;
  };
  const Row rows[] = {
      {"steady", 1000u, 0.0, 900},
      {"100 ppm fast", 1000u, 100.0, 900},
      {"100 ppm slow", 1000u, -100.0, 900},
      {"100 ppm fast across the wrap", 0xFFFFFFFFu - 3000u * 300u, 100.0, 900},
      {"100 ppm slow across the wrap", 0xFFFFFFFFu - 3000u * 450u, -100.0, 900},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimulatedClock clock(kStartMs * 1000);
    VCMTsExtrapolator ex(&clock, 3, 1);
    double worst = 0.0;
    bool wrapped = false;
    uint32_t prev_ts = row.first_timestamp;
    for (int i = 0; i < row.frames; ++i) {
      const double exact_ms = static_cast<double>(kStartMs) + i * 1000.0 / 30.0;
      const uint32_t ts =
          row.first_timestamp + static_cast<uint32_t>(std::llround(i * 3000.0 * (1.0 + row.ppm * 1e-6)));
      wrapped = wrapped || ts < prev_ts;
      prev_ts = ts;
      const int64_t now_ms = static_cast<int64_t>(std::llround(exact_ms));
      if (i >= 2) {
        const double error = std::fabs(static_cast<double>(ex.Extrapolate(ts, now_ms)) - exact_ms);
        worst = std::max(worst, error);
      }
      ex.Update(now_ms, ts, false);
    }
    EXPECT_LT(worst, 1.0);
    EXPECT_EQ(wrapped ? 1 : 0, ex.Snapshot().wrap_count);
    EXPECT_EQ(row.first_timestamp > 0x80000000u, wrapped);
    // The fitted slope carries the drift.
    EXPECT_NEAR(90.0 * (1.0 + row.ppm * 1e-6), ex.Snapshot().w0, 90.0 * 20e-6);
  }
}

// ---------------------------------------------------------- timestamp ring

TEST(VcmTimingTimestampMap, FullRingLosesTheOldest) {
  webrtc::TimestampMap map(10);
  int records[10] = {};
  EXPECT_TRUE(map.IsEmpty());
  for (int i = 0; i < 9; ++i) EXPECT_EQ(0, map.Add(1000u + 10u * i, &records[i])) << i;
  EXPECT_EQ(-1, map.Add(1090u, &records[9]));
  EXPECT_EQ(nullptr, map.Pop(1000u));
  EXPECT_EQ(&records[1], map.Pop(1010u));
  EXPECT_EQ(&records[9], map.Pop(1090u));
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(nullptr, map.Pop(1090u));
}

TEST(VcmTimingTimestampMap, PopBetweenEntriesKeepsTheNewer) {
  webrtc::TimestampMap map(0);  // 0 means the default length
  int a = 0;
  int b = 0;
  int c = 0;
  ASSERT_EQ(0, map.Add(100u, &a));
  ASSERT_EQ(0, map.Add(200u, &b));
  ASSERT_EQ(0, map.Add(300u, &c));
  EXPECT_EQ(nullptr, map.Pop(250u));  // drops 100 and 200
  EXPECT_FALSE(map.IsEmpty());
  EXPECT_EQ(nullptr, map.Pop(200u));  // gone
  EXPECT_EQ(&c, map.Pop(300u));
  EXPECT_TRUE(map.IsEmpty());
  // The default length: nine entries fit.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(0, map.Add(400u + i, &a));
  EXPECT_EQ(-1, map.Add(500u, &a));
}

TEST(VcmTimingTimestampMap, MatchesAcrossTheTimestampWrap) {
  // Frames on both sides of the 32-bit wrap: each pops its own record.
  webrtc::TimestampRing<int> ring(10);
  const uint32_t stamps[] = {0xFFFFF000u, 0xFFFFFBB8u, 0x00000770u, 0x00001328u};
  for (int i = 0; i < 4; ++i) ASSERT_EQ(0, ring.Add(stamps[i], i + 1));
  int got = 0;
  EXPECT_TRUE(ring.Pop(0xFFFFFBB8u, &got));  // drops the one before it
  EXPECT_EQ(2, got);
  EXPECT_TRUE(ring.Pop(0x00000770u, &got));
  EXPECT_EQ(3, got);
  // A picture from before the wrap that comes back late finds nothing and
  // leaves the newer record in place.
  EXPECT_FALSE(ring.Pop(0xFFFFF000u, &got));
  EXPECT_TRUE(ring.Pop(0x00001328u, &got));
  EXPECT_EQ(4, got);
  EXPECT_TRUE(ring.IsEmpty());
}

class RouterRender : public webrtc::RenderSink {
 public:
  int32_t RenderPicture(webrtc::I420VideoFrame& picture) override {
    rendered.push_back({picture.timestamp(), picture.render_time_ms()});
    return 0;
  }
  int32_t ReferencePictureDecoded(uint64_t) override { return 0; }
  std::vector<std::pair<uint32_t, int64_t>> rendered;
};

TEST(VcmTimingTimestampMap, RouterReportsDecodeTimesAcrossTheWrap) {
  // The decoded-picture router over a real render timing: the decode
  // durations reach the timing's decode-time filter and every picture is
  // rendered with its own render time, on both sides of the wrap.
  SimulatedClock clock(kStartMs * 1000);
  webrtc::VCMTiming timing(&clock, 3, 1);
  webrtc::DecodedPictureRouter router(&timing, &clock);
  RouterRender render;
  router.SetRenderSink(&render);
  uint32_t ts = 0xFFFFFFFFu - 3000u * 3u;
  for (int i = 0; i < 8; ++i, ts += 3000u) {
    webrtc::DecodeRecord record;
    record.decodeStartMs = clock.TimeInMilliseconds();
    record.renderTimeMs = clock.TimeInMilliseconds() + 100;
    ASSERT_EQ(0, router.Remember(ts, &record));
    clock.AdvanceTimeMilliseconds(12 + i);  // decode takes 12 + i ms
    webrtc::I420VideoFrame picture;
    picture.set_timestamp(ts);
    ASSERT_EQ(0, router.OnDecoded(picture)) << i;
    clock.AdvanceTimeMilliseconds(21 - i);
  }
  ASSERT_EQ(8u, render.rendered.size());
  EXPECT_EQ(0xFFFFFFFFu - 3000u * 3u, render.rendered[0].first);
  EXPECT_EQ(kStartMs + 100, render.rendered[0].second);
  EXPECT_EQ(0xFFFFFFFFu - 3000u * 3u + 3000u * 7u, render.rendered[7].first);
  EXPECT_EQ(kStartMs + 33 * 7 + 100, render.rendered[7].second);
  // The first decode after a reset only primes the filter; the largest of
  // the rest is 12 + 7.
  EXPECT_EQ(19, timing.DecodeTimeValueMs());
}

}  // namespace vcmtiming_extrapolator_test
