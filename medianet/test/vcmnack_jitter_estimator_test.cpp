/*
 * Checks how frame delay samples and round-trip samples turn into one jitter estimate, with a
 * simulated clock so that timeouts are exact. AddFrameSample maintains an average and a timed
 * maximum, SetRoundTripMs feeds an inner RttFilter, and EstimateMs combines both with the
 * retransmission settings, optionally holding the highest result. The later tests drive RttFilter
 * alone through its start, its cap and its jump and drift detection. Both classes depend on sample
 * order, so tests either build new objects or call ResetState between rows; ResetState leaves the
 * hold mode and the held maximum in place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/clock.h"
#include "modules/video_coding/main/source/jitter_estimator.h"
#include "modules/video_coding/main/source/rtt_filter.h"
#include "test/rtpbase_trace_capture.h"

namespace vcmnack_jitter_estimator_test {

using webrtc::JitterEstimator;
using webrtc::RttFilter;
using webrtc::SimulatedClock;

constexpr int64_t kStartUs = 1000000;  // the clock starts at 1000 ms

class VcmNackJitterEstimator : public ::testing::Test {
 protected:
  SimulatedClock clock_{kStartUs};
  JitterEstimator estimator_{3, 4, &clock_};
};

TEST_F(VcmNackJitterEstimator, NewEstimatorIsEmpty) {
  EXPECT_EQ(1, estimator_.est_mode());
  EXPECT_EQ(0, estimator_.est_max());
  EXPECT_EQ(0, estimator_.max_update_time_ms());
  EXPECT_EQ(0u, estimator_.MaxFrameDelayMs());
  EXPECT_EQ(0.0, estimator_.avg_frame_delay_ms());
  EXPECT_EQ(0u, estimator_.new_max_count());
  EXPECT_FALSE(estimator_.rtt_filter().got_non_zero_update());
  EXPECT_EQ(0u, estimator_.FilteredRoundTripMs());
}

TEST(VcmNackJitterEstimatorTrace, EveryResetTracesOnce) {
  rtpbase_trace::TraceCapture trace;
  SimulatedClock clock(kStartUs);
  // Construction runs two resets of the filter: its own and the estimator's.
  JitterEstimator estimator(3, 4, &clock);
  EXPECT_EQ(2, trace.Count("RttFilter: Reset", webrtc::kTraceDebug));
  trace.Clear();
  estimator.ResetState();
  EXPECT_EQ(1, trace.Count("RttFilter: Reset", webrtc::kTraceDebug));
  trace.Clear();
  estimator = estimator;  // self-assignment: nothing, no trace
  EXPECT_EQ(0u, trace.Size());
}

TEST_F(VcmNackJitterEstimator, ZeroSizeIsIgnored) {
  rtpbase_trace::TraceCapture trace;
  // A frame of size 0 is traced and then dropped, so neither the average nor the maximum sees its
  // 40 ms.
  estimator_.AddFrameSample(40, 0, false);
  EXPECT_EQ(0u, estimator_.MaxFrameDelayMs());
  EXPECT_EQ(0.0, estimator_.avg_frame_delay_ms());
  EXPECT_EQ(1u, trace.Size());
  EXPECT_EQ(1, trace.Count("Jitter estimate updated with: frameSize=0 frameDelayMS=40"));
}

TEST_F(VcmNackJitterEstimator, AverageAndMaximum) {
  // The first sample becomes the average outright; blending it with the initial 0 would give 2
  // instead of 40. It also sets the maximum without counting as a new one.
  estimator_.AddFrameSample(40, 1000, false);
  EXPECT_EQ(40.0, estimator_.avg_frame_delay_ms());
  EXPECT_EQ(40u, estimator_.MaxFrameDelayMs());
  EXPECT_EQ(1000, estimator_.max_update_time_ms());
  EXPECT_EQ(0u, estimator_.new_max_count());
  clock_.AdvanceTimeMilliseconds(10);
  estimator_.AddFrameSample(80, 1000, false);
  // The average creeps to 42, while the maximum goes straight to 80 and takes the time of that
  // sample.
  EXPECT_DOUBLE_EQ(0.95 * 40 + 0.05 * 80, estimator_.avg_frame_delay_ms());
  EXPECT_EQ(80u, estimator_.MaxFrameDelayMs());
  EXPECT_EQ(1010, estimator_.max_update_time_ms());
  EXPECT_EQ(1u, estimator_.new_max_count());
}

TEST_F(VcmNackJitterEstimator, ZeroDelayLeavesNoMaximum) {
  estimator_.AddFrameSample(0, 1000, false);
  EXPECT_EQ(0u, estimator_.MaxFrameDelayMs());
  estimator_.AddFrameSample(30, 1000, false);
  EXPECT_EQ(30u, estimator_.MaxFrameDelayMs());
  EXPECT_EQ(0u, estimator_.new_max_count());  // taken as the first maximum, not a new one
}

TEST_F(VcmNackJitterEstimator, RefreshWithin50Ms) {
  struct Row {
    int64_t delay_ms;
    bool refreshes;
  };
  // The time is renewed when a sample lies less than 50 ms below the maximum: 100 - 51 = 49 renews
  // it, 100 - 50 = 50 does not. The maximum itself stays 100 in all four rows.
  for (const Row& row : {Row{100, true}, Row{51, true}, Row{50, false}, Row{0, false}}) {
    SCOPED_TRACE(row.delay_ms);
    // The rows share the fixture's estimator, so the previous maximum and its time must be cleared
    // first.
    estimator_.ResetState();
    estimator_.AddFrameSample(100, 1000, false);
    const int64_t set_at = clock_.TimeInMilliseconds();
    clock_.AdvanceTimeMilliseconds(1000);
    estimator_.AddFrameSample(row.delay_ms, 1000, false);
    EXPECT_EQ(100u, estimator_.MaxFrameDelayMs());
    EXPECT_EQ(row.refreshes ? set_at + 1000 : set_at, estimator_.max_update_time_ms());
  }
}

TEST_F(VcmNackJitterEstimator, MaximumTimesOut) {
  struct Row {
    const char* name;
    std::vector<int64_t> before;  // samples before the wait
    int64_t wait_ms;
    int64_t sample;  // the sample after the wait
    uint32_t max_after;
  };
  // After more than 120000 ms the maximum falls to three quarters, but not under the average. For
  // {100, 400} the average is 115, then 109.25 after the 0 sample, so 400 * 0.75 = 300 stands. For
  // {100} the average ends at 95, which wins over 75.
  const std::vector<Row> rows = {
      {"three quarters", {100, 400}, 120001, 0, 300},
      {"not below the rounded average", {100}, 120001, 0, 95},
      {"exactly 120000 ms does not decay", {100}, 120000, 0, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rtpbase_trace::TraceCapture trace;
    estimator_.ResetState();
    for (int64_t d : row.before) estimator_.AddFrameSample(d, 500, false);
    clock_.AdvanceTimeMilliseconds(row.wait_ms);
    estimator_.AddFrameSample(row.sample, 500, false);
    EXPECT_EQ(row.max_after, estimator_.MaxFrameDelayMs());
    EXPECT_EQ(row.wait_ms > 120000 ? 1 : 0, trace.Count("Jitter estimate max timeout: max=("));
    if (row.wait_ms > 120000) {
      // The decay stamps the current time, just as a newly set maximum does.
      EXPECT_EQ(clock_.TimeInMilliseconds(), estimator_.max_update_time_ms());
    }
  }
}

TEST_F(VcmNackJitterEstimator, NewMaximumIsAWarning) {
  rtpbase_trace::TraceCapture trace;
  estimator_.AddFrameSample(40, 1000, false);
  estimator_.AddFrameSample(90, 1000, false);
  // A new maximum is traced twice, at warning and at debug level. The very first maximum, 40, is
  // traced with newMax=0.
  EXPECT_EQ(1, trace.Count("Jitter estimate update state: cur=90 max=90 newMax=1 newMaxCount=1", webrtc::kTraceWarning));
  EXPECT_EQ(1, trace.Count("Jitter estimate update state: cur=90 max=90 newMax=1 newMaxCount=1", webrtc::kTraceDebug));
  EXPECT_EQ(1, trace.Count("Jitter estimate update state: cur=40 max=40 newMax=0 newMaxCount=0", webrtc::kTraceDebug));
}

TEST_F(VcmNackJitterEstimator, EstimateFigures) {
  struct Row {
    const char* name;
    int64_t max_delay_ms;  // 0: no sample
    uint32_t rtt_ms;       // 0: no round trip
    uint8_t allowance;
    bool wait_rtt;
    bool wait_reorder;
    double multiplier;
    uint32_t expected;
  };
  // Without retransmission the figures fit (maximum delay + 10) * 1.02, rounded: no sample gives
  // 10.2 and so 10, a maximum of 100 gives 112.2 and so 112. The other rows build on the same 110:
  // 357 is 350 * 1.02, and 255 is 102 lower because multiplier 0 removes one round trip of 100
  // before the factor. The reorder wait adds 110 once more: 460 * 1.02 = 469.2.
  const std::vector<Row> rows = {
      {"nothing known", 0, 0, 0, false, false, 1.0, 10},
      {"allowance 0 ignores rtt and flags", 100, 100, 0, true, true, 1.0, 112},
      {"retransmission with rtt wait", 100, 100, 2, true, false, 1.0, 357},
      {"retransmission with rtt and reorder waits", 100, 100, 2, true, true, 1.0, 469},
      {"multiplier 0 drops the first rtt term", 100, 100, 2, true, false, 0.0, 255},
      {"one round without waits", 100, 100, 1, false, false, 1.0, 235},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new estimator per row keeps an earlier row's delay or round trip out of the figures.
    SimulatedClock clock(kStartUs);
    JitterEstimator estimator(3, 4, &clock);
    if (row.max_delay_ms != 0) estimator.AddFrameSample(row.max_delay_ms, 1000, false);
    if (row.rtt_ms != 0) estimator.SetRoundTripMs(row.rtt_ms);
    EXPECT_EQ(row.expected,
              estimator.EstimateMs(row.allowance, row.wait_rtt, row.wait_reorder, webrtc::kTraceDebug, row.multiplier));
  }
}

TEST_F(VcmNackJitterEstimator, EstimateTraceAtCallersLevel) {
  rtpbase_trace::TraceCapture trace;
  estimator_.AddFrameSample(100, 1000, false);
  estimator_.SetRoundTripMs(100);
  estimator_.EstimateMs(2, true, false, webrtc::kTraceStateInfo, 1.0);
  // jitterCur is the maximum of 100 plus 10, before the factor that leads to 357. With peak hold
  // off the estimate is not stored, so estMax remains 0.
  EXPECT_EQ(1, trace.Count("Video JB status: base jitterCur=110.000000 jitterFilter=0.000000 rtt=100 "
                           "rttMulti=1.000000 rtxCount=2 rtxWaitRTT=1 rtxWaitReorder=0 estMode=1 estMax=0 estCur=357",
                           webrtc::kTraceStateInfo));
}

TEST_F(VcmNackJitterEstimator, PeakHold) {
  estimator_.SetPeakHold(true);
  EXPECT_EQ(0, estimator_.est_mode());
  estimator_.AddFrameSample(284, 1000, false);
  // (284 + 10) * 1.02 is 299.88, rounded to 300, and mode 0 stores the result as the held maximum.
  EXPECT_EQ(300u, estimator_.EstimateMs(0, false, false, webrtc::kTraceDebug, 1.0));
  EXPECT_EQ(300, estimator_.est_max());
  estimator_.ResetState();
  estimator_.AddFrameSample(108, 1000, false);  // a current estimate of 120
  // ResetState dropped the 284 ms sample but not the held 300, which outranks the current 120.
  EXPECT_EQ(300u, estimator_.EstimateMs(0, false, false, webrtc::kTraceDebug, 1.0));
  estimator_.SetPeakHold(false);
  // With the hold off the current estimate is returned and est_max is left alone, so switching the
  // hold on again brings back 300 instead of starting over from 120.
  EXPECT_EQ(120u, estimator_.EstimateMs(0, false, false, webrtc::kTraceDebug, 1.0));
  EXPECT_EQ(300, estimator_.est_max());
  estimator_.SetPeakHold(true);
  EXPECT_EQ(300u, estimator_.EstimateMs(0, false, false, webrtc::kTraceDebug, 1.0));
}

TEST_F(VcmNackJitterEstimator, ResetKeepsModeAndHeldMaximum) {
  estimator_.SetPeakHold(true);
  estimator_.AddFrameSample(68, 1000, false);
  ASSERT_EQ(80u, estimator_.EstimateMs(0, false, false, webrtc::kTraceDebug, 1.0));
  // The round trip and the NACK give the reset something to clear, while the held 80, from (68 +
  // 10) * 1.02, has to survive it.
  estimator_.SetRoundTripMs(50);
  estimator_.CountNack();
  estimator_.ResetState();
  EXPECT_EQ(0, estimator_.est_mode());
  EXPECT_EQ(80, estimator_.est_max());
  EXPECT_EQ(0u, estimator_.MaxFrameDelayMs());
  EXPECT_EQ(0, estimator_.max_update_time_ms());
  EXPECT_EQ(0.0, estimator_.avg_frame_delay_ms());
  EXPECT_EQ(0u, estimator_.new_max_count());
  EXPECT_EQ(0u, estimator_.nack_count());
  EXPECT_EQ(0u, estimator_.FilteredRoundTripMs());
}

TEST_F(VcmNackJitterEstimator, CopyTakesSettingsAndRoundTripOnly) {
  // This clock stands at 50000 ms against the target's 1000 ms, so a copied clock or a copied
  // maximum time would show up below.
  SimulatedClock other_clock(50 * kStartUs);
  JitterEstimator other(7, 8, &other_clock);
  other.SetPeakHold(true);
  other.AddFrameSample(200, 1000, false);
  other.EstimateMs(0, false, false, webrtc::kTraceDebug, 1.0);  // held maximum 214
  other.SetRoundTripMs(120);
  other.CountNack();
  other.CountDroppedNack();

  // Two rising samples give the target an average, a maximum of 60 and a new maximum count of 1 of
  // its own, which the assignment must not touch.
  estimator_.AddFrameSample(40, 1000, false);
  estimator_.AddFrameSample(60, 1000, false);
  const double own_avg = estimator_.avg_frame_delay_ms();
  estimator_ = other;
  // From here down to the NACK counts the values come from other; the delay statistics after them
  // are still the target's.
  EXPECT_EQ(7, estimator_.trace_module_id());
  EXPECT_EQ(8, estimator_.trace_receiver_id());
  EXPECT_EQ(0, estimator_.est_mode());
  EXPECT_EQ(214, estimator_.est_max());
  EXPECT_EQ(120u, estimator_.FilteredRoundTripMs());
  EXPECT_EQ(1u, estimator_.nack_count());
  EXPECT_EQ(1u, estimator_.dropped_nack_count());
  EXPECT_EQ(60u, estimator_.MaxFrameDelayMs());
  EXPECT_EQ(own_avg, estimator_.avg_frame_delay_ms());
  EXPECT_EQ(1u, estimator_.new_max_count());
  EXPECT_EQ(1000, estimator_.max_update_time_ms());
  // The clock stays the target's own.
  clock_.AdvanceTimeMilliseconds(5);
  estimator_.AddFrameSample(90, 1000, false);
  EXPECT_EQ(1005, estimator_.max_update_time_ms());
}

TEST_F(VcmNackJitterEstimator, NackCountsStopAtLimit) {
  // The counts saturate: five calls leave both exactly at kNackLimit.
  for (int i = 0; i < 5; ++i) {
    estimator_.CountNack();
    estimator_.CountDroppedNack();
  }
  EXPECT_EQ(JitterEstimator::kNackLimit, estimator_.nack_count());
  EXPECT_EQ(JitterEstimator::kNackLimit, estimator_.dropped_nack_count());
  estimator_.ResetNackCounts();
  EXPECT_EQ(0u, estimator_.nack_count());
  EXPECT_EQ(0u, estimator_.dropped_nack_count());
}

// Round-trip filter.

void Feed(RttFilter& filter, const std::vector<uint32_t>& samples) {
  for (uint32_t s : samples) filter.Update(s);
}

TEST(VcmNackRttFilter, LeadingZerosAreIgnored) {
  rtpbase_trace::TraceCapture trace;
  RttFilter filter(1, 2);
  // Building the filter traces a reset, which has to be gone before the check for an empty trace
  // below.
  trace.Clear();
  Feed(filter, {0, 0, 0});
  EXPECT_FALSE(filter.got_non_zero_update());
  // The count starts at 1 and ignored zeros do not raise it, so the first real sample still gets
  // full weight and the 80 is not diluted.
  EXPECT_EQ(1u, filter.filter_count());
  EXPECT_EQ(0u, trace.Size());
  filter.Update(80);
  EXPECT_EQ(80.0, filter.average_rtt_ms());
  EXPECT_EQ(0.0, filter.variance());
  EXPECT_EQ(80u, filter.max_rtt_ms());
  EXPECT_EQ(0, filter.jump_count());
  EXPECT_EQ(0, filter.drift_count());
  filter.Update(0);  // now an ordinary sample
  // The second sample weighs one half: 80 / 2 + 0 / 2 = 40.
  EXPECT_DOUBLE_EQ(40.0, filter.average_rtt_ms());
}

TEST(VcmNackRttFilter, SamplesAreCapped) {
  RttFilter filter(1, 2);
  // The sample is limited to 3000 before it reaches either the average or the maximum.
  filter.Update(5000);
  EXPECT_EQ(3000u, filter.AverageRttMs());
  EXPECT_EQ(3000u, filter.max_rtt_ms());
}

TEST(VcmNackRttFilter, AverageRoundsHalfUp) {
  RttFilter filter(1, 2);
  Feed(filter, {99, 100});
  EXPECT_DOUBLE_EQ(99.5, filter.average_rtt_ms());
  EXPECT_EQ(100u, filter.AverageRttMs());
}

TEST(VcmNackRttFilter, JumpRuns) {
  const std::vector<uint32_t> settled(6, 100);  // variance 0, weight 6/7 next
  struct Row {
    const char* name;
    std::vector<uint32_t> samples;
    double avg;
    uint32_t max;
    int32_t jump_count;
    uint32_t filter_count;
  };
  // Samples above the average count downwards, from -1 to -4, and the fifth in a row on one side
  // rebuilds the filter from those five alone: (200 + 210 + 200 + 220 + 200) / 5 = 206 with
  // maximum 220. The filter count then is 1 + 5 = 6, whereas an undetected run keeps adding to the
  // 7 left by the settled samples. The rebuild can also lower the maximum, from 100 to 50 in the
  // row of samples below.
  const std::vector<Row> rows = {
      {"a jump sample keeps the average but raises the maximum", {200}, 100.0, 200, -1, 8},
      {"four samples above are not yet a jump", {200, 200, 200, 200}, 100.0, 200, -4, 11},
      {"the fifth is detected", {200, 210, 200, 220, 200}, 206.0, 220, 0, 6},
      {"five below as well", {40, 40, 30, 40, 50}, 40.0, 50, 0, 6},
      {"a sample on the other side restarts the run", {200, 200, 50, 200, 200, 200, 200}, 100.0, 200, -4, 14},
      {"a sample within the band ends the run", {200, 200, 100}, 100.0, 200, 0, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RttFilter filter(1, 2);
    Feed(filter, settled);
    Feed(filter, row.samples);
    EXPECT_DOUBLE_EQ(row.avg, filter.average_rtt_ms());
    EXPECT_EQ(row.max, filter.max_rtt_ms());
    EXPECT_EQ(row.jump_count, filter.jump_count());
    EXPECT_EQ(row.filter_count, filter.filter_count());
  }
}

TEST(VcmNackRttFilter, DriftRebuildsFromItsSamples) {
  RttFilter filter(1, 2);
  Feed(filter, std::vector<uint32_t>(6, 100));
  filter.Update(300);  // a jump sample: the maximum alone moves
  // With the maximum pushed to 300, samples of 100 leave the average far below it and count as
  // drift. The fifth one rebuilds average and maximum from the drift samples, which is how an
  // outlier's maximum is forgotten; the filter count is again 1 + 5 = 6.
  Feed(filter, {100, 100, 100, 100});
  EXPECT_EQ(4, filter.drift_count());
  EXPECT_EQ(300u, filter.max_rtt_ms());
  filter.Update(100);
  EXPECT_EQ(0, filter.drift_count());
  EXPECT_EQ(100u, filter.max_rtt_ms());
  EXPECT_DOUBLE_EQ(100.0, filter.average_rtt_ms());
  EXPECT_EQ(6u, filter.filter_count());
}

TEST(VcmNackRttFilter, ResetAndCopy) {
  RttFilter a(1, 2);
  Feed(a, {100, 200});
  RttFilter b(5, 6);
  b = a;
  EXPECT_EQ(a.average_rtt_ms(), b.average_rtt_ms());
  EXPECT_EQ(a.variance(), b.variance());
  EXPECT_EQ(a.max_rtt_ms(), b.max_rtt_ms());
  EXPECT_EQ(a.filter_count(), b.filter_count());
  rtpbase_trace::TraceCapture trace;
  b.Reset();
  // The copy kept its own ids: the reset is traced under 5:6.
  EXPECT_EQ(1, trace.Count("RttFilter: Reset"));
  EXPECT_EQ(1, trace.Count(" 5:6 "));
  EXPECT_FALSE(b.got_non_zero_update());
  EXPECT_EQ(0.0, b.average_rtt_ms());
  EXPECT_EQ(0u, b.max_rtt_ms());
  EXPECT_EQ(1u, b.filter_count());
  b.Update(0);
  EXPECT_EQ(0u, b.AverageRttMs());
}

}  // namespace vcmnack_jitter_estimator_test
