/*
 * Exercises two independent pieces of retransmission logic: the NACK retry limit with its
 * round-trip wait, and the chain that smooths retransmission round-trip samples. Time is handed in
 * as plain millisecond arguments, so the tests can probe one millisecond on either side of a
 * deadline. The retry limit rises when an incomplete frame has used up its requests and falls at a
 * check due 60000 ms later, which judges the answered requests collected in between. A round-trip
 * sample passes through a level check, a rate limit, a rounding step and a smoother, and the tests
 * drive these stages both singly and chained. Trace text is compared literally, so rewording a
 * trace line breaks tests here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "modules/video_coding/main/source/nack_list.h"
#include "modules/video_coding/main/source/rtx_rtt_smoother.h"
#include "modules/video_coding/main/source/rtx_wait.h"
#include "test/rtpbase_trace_capture.h"

namespace vcmnack_rtx_test {

using webrtc::NackEntry;
using webrtc::NackMap;
using webrtc::RtxFrameInfo;
using webrtc::RtxRttSmoother;
using webrtc::RtxWait;

// Comes to 9 * 65536 + 2 = 589826: the 9 sits above the low 16 bits and the 2 within them.
constexpr int32_t kTraceId = (9 << 16) + 2;

// Builds the missing-packet list from pairs of sequence number and times requested. The entries
// get time 0, since the increase path tested with them depends on the counts.
NackMap Missing(std::initializer_list<std::pair<uint16_t, uint8_t>> numbers) {
  NackMap map;
  for (const auto& [seq_num, nacks] : numbers) {
    NackEntry entry(0);
    entry.nack_count = nacks;
    map.emplace(seq_num, entry);
  }
  return map;
}

// The frame ends at number 120, its last packet is present, and its timestamp is 3600. Listed
// numbers above 120 therefore do not count against it.
const RtxFrameInfo kEndedFrame{120, true, 3600};

TEST(VcmNackRtxWait, ResetState) {
  RtxWait rtx(kTraceId, 1000);
  EXPECT_EQ(2, rtx.rtx_retry_count());
  EXPECT_EQ(1000, rtx.rtx_count_changed_ms());
  EXPECT_EQ(61000, rtx.rtx_count_check_ms());
  EXPECT_EQ(0u, rtx.rtx_count_mode());
  EXPECT_FALSE(rtx.rtx_wait_rtt());
  EXPECT_EQ(0, rtx.rtt_wait_nack_count());
  EXPECT_DOUBLE_EQ(1.78e-5, rtx.residual_loss_target());
  // The queries answer nothing while NACK is off.
  rtx.UpdateRtxWait(10);
  EXPECT_EQ(0, rtx.RtxRetryCount(false));
  EXPECT_FALSE(rtx.RtxWaitRtt(false));
  EXPECT_EQ(0, rtx.RttWaitNackCount(false));
  // The state is the same as in the queries above and just the argument differs. UpdateRtxWait(10)
  // had already switched the wait on, so the earlier refusals came from the argument.
  EXPECT_EQ(2, rtx.RtxRetryCount(true));
  EXPECT_TRUE(rtx.RtxWaitRtt(true));
  EXPECT_EQ(1, rtx.RttWaitNackCount(true));
  EXPECT_FALSE(rtx.RtxWaitReorder());
}

TEST(VcmNackRtxWait, IncreaseOnExhaustedIncompleteFrame) {
  rtpbase_trace::TraceCapture trace;
  RtxWait rtx(kTraceId, 0);
  // Puts one entry in the map first, so that finding it empty after the raise proves that the
  // raise cleared it.
  rtx.AddAnsweredNack(true, 50, NackEntry(0));
  // 110 and 115 were both requested twice, which equals the starting limit of 2, so the frame
  // counts as exhausted and the limit goes to 4.
  const NackMap missing = Missing({{110, 2}, {115, 2}, {121, 0}});  // 121 lies beyond the frame
  rtx.UpdateRtxRetryCount(true, true, kEndedFrame, missing, 100, 1000);
  EXPECT_EQ(4, rtx.rtx_retry_count());
  EXPECT_EQ(1u, rtx.rtx_count_mode());
  EXPECT_EQ(1000, rtx.rtx_count_changed_ms());
  EXPECT_EQ(61000, rtx.rtx_count_check_ms());
  EXPECT_TRUE(rtx.answered_nacks().empty());
  EXPECT_EQ(1, trace.Count("JB RTX: Incomplete (Add. New TS=3600)"));
  // The trace shows the limit and mode from before the raise, hence count=2 and mode=0 although
  // the getters already return 4 and 1.
  EXPECT_EQ(1, trace.Count("JB RTX: Count (Increase. count=2 mode=0)"));

  // A second one within 5000 ms of the raise: no raise, the map still empties.
  rtx.AddAnsweredNack(true, 51, NackEntry(0));
  const NackMap again = Missing({{110, 4}});
  // 5999 - 1000 = 4999 ms since the raise, one short of the hold. The call at 6000 makes it
  // exactly 5000 and raises again; a request count of 4 meets the limit of 4 both times.
  rtx.UpdateRtxRetryCount(true, true, kEndedFrame, again, 100, 5999);
  EXPECT_EQ(4, rtx.rtx_retry_count());
  EXPECT_TRUE(rtx.answered_nacks().empty());
  rtx.UpdateRtxRetryCount(true, true, kEndedFrame, again, 100, 6000);
  EXPECT_EQ(6, rtx.rtx_retry_count());
}

// Each row breaks one condition for the raise. In the first, 111 was requested once against a
// limit of 2, and a single such number is enough to block the raise even though 110 is exhausted.
TEST(VcmNackRtxWait, NoIncrease) {
  struct Row {
    const char* name;
    NackMap missing;
    RtxFrameInfo frame;
    const char* trace;
  };
  const std::vector<Row> rows = {
      {"one number requested once", Missing({{110, 2}, {111, 1}}), kEndedFrame,
       "JB RTX: Incomplete (Add. Ignore sn=111 nack=1 retry=2)"},
      {"last packet missing", Missing({{110, 2}}), {120, false, 3600},
       "JB RTX: Incomplete (Add. Skip,don't have last packet)"},
      {"nothing listed up to the frame's end", Missing({{121, 2}}), kEndedFrame,
       "JB RTX: Incomplete (Add. Skip,nack list is empty)"},
      {"a frame without packets", Missing({{110, 2}}), {-1, true, 0}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh capture per row keeps the lines of earlier rows out of the exact counts below.
    rtpbase_trace::TraceCapture trace;
    RtxWait rtx(kTraceId, 0);
    rtx.UpdateRtxRetryCount(true, true, row.frame, row.missing, 100, 1000);
    EXPECT_EQ(2, rtx.rtx_retry_count());
    EXPECT_EQ(0u, rtx.rtx_count_mode());
    // A null trace marks the row whose frame has -1 as its highest number: it is turned away
    // before any incomplete-frame line is written.
    if (row.trace != nullptr) {
      EXPECT_EQ(1, trace.Count(row.trace));
    } else {
      EXPECT_EQ(0, trace.Count("JB RTX: Incomplete"));
    }
  }
}

// A raise adds 2 and stops at 40, so 39 gives 40 and 40 stays. It happens 100 ms after the limit
// was set, which shows that the 5000 ms hold follows a raise and not a value set by the owner.
TEST(VcmNackRtxWait, IncreaseSteps) {
  struct Row {
    uint8_t before;
    uint8_t after;
  };
  for (const Row& row : {Row{0, 2}, Row{2, 4}, Row{38, 40}, Row{39, 40}, Row{40, 40}}) {
    SCOPED_TRACE(static_cast<int>(row.before));
    RtxWait rtx(kTraceId, 0);
    rtx.SetRtxRetryCount(row.before, 0, 100);
    rtx.UpdateRtxRetryCount(true, true, kEndedFrame, Missing({{110, 40}}), 100, 100);
    EXPECT_EQ(row.after, rtx.rtx_retry_count());
  }
}

// Setting the limit also restarts the minute (500 + 60000 = 60500) and drops the answered entries,
// so the next check judges only what arrived under the new limit.
TEST(VcmNackRtxWait, SetCutsAt40AndClears) {
  RtxWait rtx(kTraceId, 0);
  rtx.AddAnsweredNack(true, 9, NackEntry(0));
  rtx.SetRtxRetryCount(200, 500, 31);
  EXPECT_EQ(40, rtx.rtx_retry_count());
  EXPECT_EQ(500, rtx.rtx_count_changed_ms());
  EXPECT_EQ(60500, rtx.rtx_count_check_ms());
  EXPECT_TRUE(rtx.answered_nacks().empty());
  EXPECT_FALSE(rtx.rtx_wait_rtt());
}

// Lost counts the request copies that did not arrive: nack_count + 1 sent, minus arrivals, not
// below 0. The worst packet decides. The new limit is lost + 2, taken only if that reaches the
// need and is lower than the present limit. With {3, 2}, 4 sent minus 2 arrived is 2 lost, giving
// 4.
TEST(VcmNackRtxWait, DecreaseCheck) {
  struct Answered {
    uint8_t nack_count;
    int arrivals;
  };
  struct Row {
    const char* name;
    float loss;
    uint8_t limit;
    std::vector<Answered> answered;
    uint8_t after;
  };
  // The needs quoted here agree with ln(1.78e-5) / ln(1 - (1 - loss)^2). For loss 0.1 that is
  // -10.94 / -1.66 = 6.59, so lost 5 (5 + 2 = 7) meets it and lost 4 (6) does not. For loss 0.01
  // it is 2.79, met by 1 + 2 = 3.
  const std::vector<Row> rows = {
      {"loss 0.1, lost 5 meets need 6.59", 0.1f, 10, {{5, 1}}, 7},
      {"loss 0.1, lost 4 does not", 0.1f, 10, {{4, 1}}, 10},
      {"loss 0.1, lost 5 but the limit is 6", 0.1f, 6, {{5, 1}}, 6},
      {"loss 0.01, lost 1 meets need 2.79", 0.01f, 10, {{1, 1}}, 3},
      {"no loss report, nothing answered", 0.0f, 10, {}, 2},
      {"no loss report, the worst packet counts", 0.0f, 10, {{1, 1}, {3, 2}, {2, 3}}, 4},
      {"arrived more often than sent", 0.0f, 10, {{3, 5}}, 2},
      {"the limit is below actual + 2", 0.0f, 1, {}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RtxWait rtx(kTraceId, 0);
    if (row.loss > 0) rtx.UpdateLossRate(row.loss);
    // Must come before the answered entries are added, because setting the limit empties that map.
    rtx.SetRtxRetryCount(row.limit, 0, 100);
    uint16_t seq_num = 300;
    for (const Answered& a : row.answered) {
      NackEntry entry(0);
      entry.nack_count = a.nack_count;
      rtx.AddAnsweredNack(true, seq_num, entry);
      // Starts at 1 because AddAnsweredNack already counts the first arrival.
      for (int i = 1; i < a.arrivals; ++i) rtx.CountAnsweredDuplicate(true, seq_num);
      ++seq_num;
    }
    rtx.UpdateRtxRetryCount(true, false, kEndedFrame, {}, 100, 59999);  // not yet due
    EXPECT_EQ(row.limit, rtx.rtx_retry_count());
    EXPECT_EQ(row.answered.size(), rtx.answered_nacks().size());
    rtx.UpdateRtxRetryCount(true, false, kEndedFrame, {}, 100, 60000);
    EXPECT_EQ(row.after, rtx.rtx_retry_count());
    // Mode 2 marks a decrease. A check that leaves the limit alone leaves the mode at 0, yet it
    // still books the next check and empties the map.
    EXPECT_EQ(row.after != row.limit ? 2u : 0u, rtx.rtx_count_mode());
    EXPECT_EQ(120000, rtx.rtx_count_check_ms());
    EXPECT_TRUE(rtx.answered_nacks().empty());
  }
}

// The limit moves only by the reset, the owner's value, the increase and
// the decrease check: a value the owner set stands through complete frames
// (nothing wears it off) until the minute's check or an exhausted
// incomplete frame moves it, and the mode is always 0, 1 or 2.
TEST(VcmNackRtxWait, TheOwnersLimitStandsUntilTheIncreaseOrTheCheck) {
  rtpbase_trace::TraceCapture trace;
  RtxWait rtx(kTraceId, 0);
  rtx.UpdateLossRate(0.05f);  // need about 4.70
  rtx.AddAnsweredNack(true, 40, NackEntry(0));
  rtx.SetRtxRetryCount(5, 10000, 100);
  EXPECT_EQ(5, rtx.RtxRetryCount(true));
  EXPECT_EQ(0u, rtx.rtx_count_mode());
  EXPECT_EQ(10000, rtx.rtx_count_changed_ms());
  EXPECT_EQ(70000, rtx.rtx_count_check_ms());
  EXPECT_TRUE(rtx.answered_nacks().empty());
  EXPECT_EQ(1, trace.Count("JB RTX: Count (Set. count=5)"));
  // The last value is one millisecond before the check due at 10000 + 60000 = 70000.
  for (int64_t now : {10033, 12000, 14000, 20000, 45000, 69999}) {
    rtx.UpdateRtxRetryCount(true, false, kEndedFrame, {}, 100, now);
    EXPECT_EQ(5, rtx.rtx_retry_count()) << now;
    EXPECT_EQ(0u, rtx.rtx_count_mode()) << now;
  }
  // The check: nothing answered, 0 + 2 does not meet the need.
  rtx.UpdateRtxRetryCount(true, false, kEndedFrame, {}, 100, 70000);
  EXPECT_EQ(5, rtx.rtx_retry_count());
  EXPECT_EQ(130000, rtx.rtx_count_check_ms());
  EXPECT_EQ(1, trace.Count("JB RTX: Count (Check. count=5 mode=0 actual=0)"));
  // NACK off moves nothing.
  rtx.UpdateRtxRetryCount(false, true, kEndedFrame, Missing({{110, 5}}), 100, 71000);
  EXPECT_EQ(5, rtx.rtx_retry_count());
  // An incomplete frame whose number was asked for five times: 7.
  rtx.UpdateRtxRetryCount(true, true, kEndedFrame, Missing({{110, 5}}), 100, 71000);
  EXPECT_EQ(7, rtx.rtx_retry_count());
  EXPECT_EQ(1u, rtx.rtx_count_mode());
  // The raise at 71000 moved the check from 130000 to 131000, so 130999 is still too early for a
  // decrease.
  for (int64_t now : {72000, 100000, 130999}) {
    rtx.UpdateRtxRetryCount(true, false, kEndedFrame, {}, 100, now);
    EXPECT_EQ(7, rtx.rtx_retry_count()) << now;
  }
  RtxWait copy(kTraceId, 0);
  copy.CopyFrom(rtx);
  EXPECT_EQ(7, copy.rtx_retry_count());
  EXPECT_EQ(1u, copy.rtx_count_mode());
  EXPECT_EQ(71000, copy.rtx_count_changed_ms());
  rtx.ResetRtx(140000);
  EXPECT_EQ(2, rtx.rtx_retry_count());
  EXPECT_EQ(0u, rtx.rtx_count_mode());
  EXPECT_EQ(0, trace.Count("Wear off")) << trace.All();
  EXPECT_EQ(0, trace.Count("Raise")) << trace.All();
}

// An entry younger than 10000 ms is kept for a later check, since more copies may still arrive.
// From 10000 up to 119999 ms it is judged and removed; at 120000 it is removed unjudged. Numbers 1
// and 4 carry a count of 9, so judging either by mistake would push the result far above 2.
TEST(VcmNackRtxWait, AnsweredAges) {
  rtpbase_trace::TraceCapture trace;
  RtxWait rtx(kTraceId, 0);
  const int64_t now = 200000;
  struct Row {
    uint16_t seq_num;
    int64_t age_ms;
    uint8_t nack_count;
  };
  for (const Row& row : {Row{1, 9999, 9}, Row{2, 10000, 1}, Row{3, 119999, 2}, Row{4, 120000, 9}}) {
    NackEntry entry(now - row.age_ms);
    entry.nack_count = row.nack_count;
    rtx.AddAnsweredNack(true, row.seq_num, entry);
  }
  EXPECT_EQ(2, rtx.CheckAnsweredNacks(now));  // from number 3: 3 sent, 1 arrived
  // Stops the test here on a mismatch, as the lookup that follows would say little about a map of
  // the wrong size.
  ASSERT_EQ(1u, rtx.answered_nacks().size());
  EXPECT_EQ(1u, rtx.answered_nacks().count(1));
  EXPECT_EQ(1, trace.Count("JB RTX: Complete (Check. count=2 drop=2)"));
  EXPECT_EQ(1, trace.Count("JB RTX: Complete (Check. sn=3 drop=2 retry=2 receive=1"));
}

TEST(VcmNackRtxWait, NackOffKeepsNothing) {
  RtxWait rtx(kTraceId, 0);
  rtx.AddAnsweredNack(false, 5, NackEntry(0));
  EXPECT_TRUE(rtx.answered_nacks().empty());
  rtx.AddAnsweredNack(true, 5, NackEntry(0));
  rtx.CountAnsweredDuplicate(false, 5);
  EXPECT_EQ(1, rtx.answered_nacks().at(5).receive_count);
  rtx.CountAnsweredDuplicate(true, 5);
  rtx.CountAnsweredDuplicate(true, 6);  // not answered: nothing
  EXPECT_EQ(2, rtx.answered_nacks().at(5).receive_count);
  EXPECT_EQ(1u, rtx.answered_nacks().size());
  rtx.UpdateRtxRetryCount(false, true, kEndedFrame, Missing({{110, 9}}), 100, 1000);
  EXPECT_EQ(2, rtx.rtx_retry_count());
  EXPECT_EQ(1u, rtx.answered_nacks().size());
}

// At the limit of 2, a value of 30 still allows the wait and 31 ends it. Ending the wait leaves
// its NACK count at 1; the reset is what returns it to 0.
TEST(VcmNackRtxWait, RoundTripWait) {
  rtpbase_trace::TraceCapture trace;
  RtxWait rtx(kTraceId, 0);
  rtx.UpdateRtxWait(30);
  EXPECT_TRUE(rtx.rtx_wait_rtt());
  EXPECT_EQ(1, rtx.rtt_wait_nack_count());
  rtx.UpdateRtxWait(31);
  EXPECT_FALSE(rtx.rtx_wait_rtt());
  EXPECT_EQ(1, rtx.rtt_wait_nack_count());
  EXPECT_EQ(1, trace.Count("JB RTX: Wait (Update. Low loss, high RTT, waitRTT=0)"));
  // Setting the limit re-evaluates the wait with the third argument. At 31 the limit of 2 was
  // traced as low loss, while 4 is traced as high loss.
  rtx.SetRtxRetryCount(4, 0, 31);
  EXPECT_EQ(1, trace.Count("JB RTX: Wait (Update. High loss, waitRTT=0)"));
  rtx.ResetRtx(10);
  EXPECT_EQ(0, rtx.rtt_wait_nack_count());
}

TEST(VcmNackRtxWait, LossRateAndCopy) {
  RtxWait rtx(kTraceId, 0);
  rtx.UpdateLossRate(0.2f);
  EXPECT_DOUBLE_EQ(static_cast<double>(0.2f), rtx.loss_rate());
  rtx.UpdateLossRate(0.0f);
  // The first report is taken whole and later ones are blended in: 0.9 * 0.2 + 0.1 * 0 = 0.18.
  EXPECT_NEAR(0.18, rtx.loss_rate(), 1e-7);
  rtx.SetRtxRetryCount(9, 70, 10);
  rtx.AddAnsweredNack(true, 12, NackEntry(3));

  RtxWait copy(kTraceId, 5);
  copy.CopyFrom(rtx);
  EXPECT_EQ(9, copy.rtx_retry_count());
  EXPECT_EQ(70, copy.rtx_count_changed_ms());
  EXPECT_EQ(60070, copy.rtx_count_check_ms());
  EXPECT_EQ(1u, copy.answered_nacks().size());
  EXPECT_TRUE(copy.rtx_wait_rtt());
  EXPECT_EQ(0.0, copy.loss_rate());  // the loss rate stays the target's own
  rtx.ResetRtx(100);
  EXPECT_EQ(0.0, rtx.loss_rate());
  EXPECT_EQ(2, rtx.rtx_retry_count());
}

// Retransmission round-trip smoothing.

TEST(VcmNackRtxRtt, FirstSampleThroughAllStages) {
  rtpbase_trace::TraceCapture trace;
  RtxRttSmoother smoother(kTraceId);
  EXPECT_EQ(400, smoother.rtx_rtt_ms());
  smoother.UpdateFromSpread(120, 0);
  EXPECT_EQ(250, smoother.rtx_rtt_ms());
  for (const char* line : {"JB RTT: RTX RTT raw is 120", "JB RTT: RTX RTT levelcheck is 240",
                           "JB RTT: RTX RTT ratelimit is 240", "JB RTT: RTX RTT levelshape is 250",
                           "JB RTT: RTX RTT smooth is 250"}) {
    EXPECT_EQ(1, trace.Count(line, webrtc::kTraceDebug)) << line;
  }
  smoother.Reset();
  EXPECT_EQ(400, smoother.rtx_rtt_ms());
  EXPECT_EQ(0, smoother.smooth_ms());
}

// The check clamps to 240..5000. The shape step rounds up to a multiple of 50, so 251 becomes 300
// while 250 stays.
TEST(VcmNackRtxRtt, LevelCheckAndShape) {
  RtxRttSmoother smoother(kTraceId);
  struct Row {
    uint16_t in, out;
  };
  for (const Row& row : {Row{0, 240}, Row{239, 240}, Row{240, 240}, Row{5000, 5000}, Row{5001, 5000}, Row{7000, 5000}}) {
    EXPECT_EQ(row.out, smoother.RtxRttLevelCheck(row.in)) << row.in;
  }
  for (const Row& row : {Row{240, 250}, Row{250, 250}, Row{251, 300}, Row{4999, 5000}, Row{5000, 5000}}) {
    EXPECT_EQ(row.out, smoother.RtxRttLevelShape(row.in)) << row.in;
  }
}

// A result of 0 means the sample is held. The first sample passes and opens a window; the first
// one at least 400 ms later releases the window's maximum and opens the next. From 450, 849 is 399
// ms on and held, while 850 passes with 280, so the earlier 500 was not carried over.
TEST(VcmNackRtxRtt, RateLimitWindows) {
  RtxRttSmoother smoother(kTraceId);
  struct Row {
    uint16_t sample;
    int64_t now_ms;
    uint16_t passed;
  };
  const std::vector<Row> rows = {
      {300, 0, 300}, {500, 100, 0}, {350, 450, 500},  // the window's maximum, a new window at 450
      {260, 600, 0}, {270, 849, 0}, {280, 850, 280},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.passed, smoother.RtxRttRateLimit(row.sample, row.now_ms)) << row.now_ms;
  }
}

// A result of 0 means no new value, and smooth_after is what the smoother then holds. The samples
// and results of a row must be equally long, because one index walks both.
TEST(VcmNackRtxRtt, Smoothing) {
  struct Row {
    const char* name;
    std::vector<uint16_t> samples;
    std::vector<uint16_t> results;
    uint16_t smooth_after;
  };
  const std::vector<Row> rows = {
      {"within 50 is ignored", {300, 340}, {300, 0}, 300},
      {"a rise is taken at once", {300, 400}, {300, 400}, 400},
      {"a fall needs five samples", {400, 300, 300, 300, 300, 300}, {400, 0, 0, 0, 0, 300}, 300},
      {"the fall is their average", {400, 300, 250, 300, 250, 200}, {400, 0, 0, 0, 0, 260}, 260},
      {"a sample within 50 cancels a pending fall", {400, 300, 300, 380, 300, 300, 300, 300}, {400, 0, 0, 0, 0, 0, 0, 0},
       400},
      {"a rise after a pending fall restarts the count under the fall",
       {400, 300, 300, 500, 300, 300, 300, 300},
       {400, 0, 0, 0, 0, 0, 0, 340},  // the fall completes with the 500 in its average
       340},
      {"equal is nothing", {300, 300}, {300, 0}, 300},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RtxRttSmoother smoother(kTraceId);
    for (size_t i = 0; i < row.samples.size(); ++i) {
      EXPECT_EQ(row.results[i], smoother.RtxRttSmooth(row.samples[i])) << i;
    }
    EXPECT_EQ(row.smooth_after, smoother.smooth_ms());
  }
}

// Looks inside the last mixed case above: while a fall is pending, a higher sample is not adopted
// at once but sets the count back to 1 and stays in the average, with the direction still down
// (2).
TEST(VcmNackRtxRtt, RiseAfterPendingFallKeepsDownDirection) {
  RtxRttSmoother smoother(kTraceId);
  smoother.RtxRttSmooth(400);
  smoother.RtxRttSmooth(300);
  smoother.RtxRttSmooth(300);
  EXPECT_EQ(2, smoother.jump_count());
  EXPECT_EQ(0, smoother.RtxRttSmooth(500));
  EXPECT_EQ(1, smoother.jump_count());
  EXPECT_EQ(2u, smoother.jump_dir());
  // Four falling samples complete the pending fall; its average holds the 500.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0, smoother.RtxRttSmooth(300));
  EXPECT_EQ(340, smoother.RtxRttSmooth(300));  // (500 + 4 * 300) / 5
}

// Checks that held or ignored samples leave the reported value alone. At 900 the sample is 500 ms
// into the window opened at 400, so it passes the rate limit and is dropped only by the smoother,
// which ignores a difference of exactly 50.
TEST(VcmNackRtxRtt, EndToEnd) {
  RtxRttSmoother smoother(kTraceId);
  smoother.UpdateFromSpread(500, 0);     // 500
  smoother.UpdateFromSpread(900, 100);   // held by the rate limit
  EXPECT_EQ(500, smoother.rtx_rtt_ms());
  smoother.UpdateFromSpread(620, 400);   // window max 900: a rise
  EXPECT_EQ(900, smoother.rtx_rtt_ms());
  smoother.UpdateFromSpread(910, 900);   // 910 -> 950: within 50 of 900
  EXPECT_EQ(900, smoother.rtx_rtt_ms());
}

}  // namespace vcmnack_rtx_test
