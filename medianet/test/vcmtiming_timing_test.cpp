// Render timing: the total delay and its limits, how the current delay
// steps and jumps towards it, render times with the soft limit and the
// overlimit flag, wait budgets, late decodes, the decode-time reports, the
// master and its follower sharing one extrapolator, and the process timer.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

#include "kit/clock.h"
#include "modules/video_coding/main/source/timing.h"
#include "rtpbase_trace_capture.h"

namespace vcmtiming_timing_test {

using webrtc::SimulatedClock;
using webrtc::VCMTiming;

constexpr int64_t kClockStartMs = 1000;

// Makes the decode-time filter report ms: the first decode after a reset
// only primes it.
void SetDecodeTime(VCMTiming& timing, SimulatedClock& clock, int32_t ms) {
  for (int i = 0; i < 2; ++i) {
    const int64_t now = clock.TimeInMilliseconds();
    timing.StopDecodeTimer(1234, now - ms, now);
  }
  ASSERT_EQ(ms, timing.DecodeTimeValueMs());
}

class VcmTimingRender : public ::testing::Test {
 protected:
  VcmTimingRender() : clock_(kClockStartMs * 1000), timing_(&clock_, 5, 1) {}

  // Puts the current delay at current and the total at total (decode time
  // 0 and render delay 10 unless changed) with the previous frame
  // timestamp at prev_ts.
  void Prepare(uint32_t current, uint32_t total, uint32_t prev_ts) {
    timing_.ResetDelay(current);
    timing_.SetTargetDelay(current - timing_.RenderDelayMs());
    timing_.StepCurrentDelay(prev_ts);  // total == current: only the timestamp moves
    ASSERT_EQ(current, timing_.CurrentDelayMs());
    ASSERT_EQ(prev_ts, timing_.PrevFrameTimestamp());
    timing_.SetTargetDelay(total - timing_.RenderDelayMs());
  }

  rtpbase_trace::TraceCapture trace_;
  SimulatedClock clock_;
  VCMTiming timing_;
};

TEST_F(VcmTimingRender, TotalDelay) {
  struct Row {
    const char* name;
    int32_t decode_ms;
    uint32_t min_ms;
    uint32_t max_ms;
    uint32_t soft_ms;
    bool soft_flag;
    uint32_t total;
    int overlimit;
  };
  const Row rows[] = {
      {"sum", 20, 0, 2000, 2000, false, 130, 0},
      {"minimum", 20, 200, 2000, 2000, false, 200, -1},
      {"hard limit", 20, 0, 100, 2000, false, 100, 1},
      {"soft limit asked", 20, 0, 2000, 120, true, 120, 0},
      {"soft limit not asked", 20, 0, 2000, 120, false, 130, 0},
      {"no decode yet", 0, 0, 2000, 2000, false, 110, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimulatedClock clock(kClockStartMs * 1000);
    VCMTiming timing(&clock, 5, 1);
    if (row.decode_ms > 0) SetDecodeTime(timing, clock, row.decode_ms);
    timing.SetMaxDelay(row.max_ms);
    timing.SetSoftLimit(row.soft_ms);
    timing.SetMinDelayBound(row.min_ms);
    timing.SetTargetDelay(100);
    trace_.Clear();
    EXPECT_EQ(row.total, timing.TargetDelayMs(webrtc::kTraceStateInfo, row.soft_flag));
    const std::string line = "Video JB status: decode=" + std::to_string(row.decode_ms) +
                             " render_delay=10 min=" + std::to_string(row.min_ms) +
                             " max=" + std::to_string(row.max_ms) + " softlimit=" + std::to_string(row.soft_ms) +
                             " target=100(overlimit=" + std::to_string(row.overlimit) +
                             ") render=" + std::to_string(row.total) + " cur=100";
    EXPECT_EQ(1, trace_.Count(line, webrtc::kTraceStateInfo)) << line;
  }
}

TEST_F(VcmTimingRender, LimitsAreBounded) {
  timing_.SetSoftLimit(300);
  timing_.SetMinDelayBound(500);
  EXPECT_EQ(300u, timing_.MinDelayMs());
  timing_.SetSoftLimit(2000);
  timing_.SetMaxDelay(250);
  timing_.SetMinDelayBound(500);
  EXPECT_EQ(250u, timing_.MinDelayMs());
  timing_.SetMaxDelay(5000);
  EXPECT_EQ(2000u, timing_.MaxDelayMs());
  timing_.SetSoftLimit(2001);
  EXPECT_EQ(2000u, timing_.SoftLimitMs());
}

TEST_F(VcmTimingRender, FirstStepStartsTheCurrentDelay) {
  timing_.StepCurrentDelay(3000);
  EXPECT_EQ(10u, timing_.CurrentDelayMs());
  EXPECT_EQ(1, trace_.Count("VCMTiming: Update (render=10 cur=10)", webrtc::kTraceDebug));
  EXPECT_EQ(3000u, timing_.PrevFrameTimestamp());
  // A target delay given before any step starts it too.
  VCMTiming other(&clock_, 5, 2);
  other.SetTargetDelay(80);
  EXPECT_EQ(80u, other.CurrentDelayMs());
  EXPECT_EQ(1, trace_.Count("VCMTiming: Set (target=80)", webrtc::kTraceDebug));
  other.SetTargetDelay(80);  // unchanged: no line
  EXPECT_EQ(1, trace_.Count("VCMTiming: Set (target=80)", webrtc::kTraceDebug));
  other.SetTargetDelay(90);
  EXPECT_EQ(80u, other.CurrentDelayMs());
}

TEST_F(VcmTimingRender, CurrentDelaySteps) {
  struct Row {
    const char* name;
    uint32_t current;
    uint32_t total;
    uint32_t prev_ts;
    uint32_t ts;
    uint32_t expected;
    const char* line;
  };
  const Row rows[] = {
      {"jump", 200, 700, 3000, 6000, 700, "VCMTiming: Jump (render=700 cur=200 diff=500)"},
      {"largest jump", 1, 2000, 3000, 6000, 2000, "VCMTiming: Jump (render=2000 cur=1 diff=1999)"},
      {"rise of 100 per second of media", 200, 500, 3000, 93000, 300, "VCMTiming: Step (render=500 cur=200 TS=93000 prevTS=3000 max=100 diff=100)"},
      {"rise by media time", 200, 400, 3000, 12000, 210,
       "VCMTiming: Step (render=400 cur=200 TS=12000 prevTS=3000 max=10 diff=10)"},
      {"fall within a second", 200, 150, 3000, 93000, 150,
       "VCMTiming: Step (render=150 cur=200 TS=93000 prevTS=3000 max=100 diff=-50)"},
      {"wrap", 200, 400, 0xFFFF8000u, 0x00008000u, 272,
       "VCMTiming: Step (render=400 cur=200 TS=32768 prevTS=4294934528 max=72 diff=72)"},
      {"one tick older", 200, 400, 90000, 89999, 400,
       "VCMTiming: Step (render=400 cur=200 TS=89999 prevTS=90000 max=47721 diff=200)"},
      {"one tick older, falling", 200, 150, 90000, 89999, 150,
       "VCMTiming: Step (render=150 cur=200 TS=89999 prevTS=90000 max=47721 diff=-50)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimulatedClock clock(kClockStartMs * 1000);
    VCMTiming timing(&clock, 5, 1);
    timing.ResetDelay(row.current);
    timing.SetTargetDelay(row.current - 10);
    timing.StepCurrentDelay(row.prev_ts);
    ASSERT_EQ(row.current, timing.CurrentDelayMs());
    timing.SetTargetDelay(row.total - 10);
    trace_.Clear();
    timing.StepCurrentDelay(row.ts);
    EXPECT_EQ(row.expected, timing.CurrentDelayMs());
    EXPECT_EQ(row.ts, timing.PrevFrameTimestamp());
    EXPECT_EQ(1, trace_.Count(row.line, webrtc::kTraceDebug)) << row.line;
  }
}

TEST_F(VcmTimingRender, TooLittleMediaTimeIsIgnored) {
  for (const uint32_t advance : {0u, 1u, 899u}) {
    SCOPED_TRACE(advance);
    Prepare(200, 400, 45000);
    trace_.Clear();
    timing_.StepCurrentDelay(45000 + advance);
    EXPECT_EQ(200u, timing_.CurrentDelayMs());
    EXPECT_EQ(45000u, timing_.PrevFrameTimestamp());
    EXPECT_EQ(1, trace_.Count("VCMTiming: Ignore (TS=" + std::to_string(45000 + advance) + " prevTS=45000)",
                              webrtc::kTraceDebug));
  }
  // 900 ticks are the first that allow a step of 1 ms.
  Prepare(200, 400, 45000);
  timing_.StepCurrentDelay(45900);
  EXPECT_EQ(201u, timing_.CurrentDelayMs());
}

class VcmTimingRenderTime : public VcmTimingRender {
 protected:
  // A frame completed at 1000 ms: with one update the extrapolator answers
  // the update's time for its timestamp.
  static constexpr uint32_t kTs = 90000;
  void SetUp() override { timing_.AddFrameTimestamp(kTs, 1000); }
};

TEST_F(VcmTimingRenderTime, RenderTimes) {
  struct Row {
    const char* name;
    uint32_t current;
    uint32_t target;
    uint32_t min_ms;
    uint32_t soft_ms;
    bool soft_flag;
    int64_t render;
    bool enforced;
  };
  const Row rows[] = {
      {"current delay", 150, 140, 0, 2000, true, 1150, false},
      {"soft limit enforced", 250, 290, 0, 100, true, 1100, true},
      {"soft limit not asked", 250, 290, 0, 100, false, 1250, false},
      {"soft limit above the current delay", 80, 290, 0, 100, true, 1080, false},
      {"soft limit above the total", 250, 50, 0, 100, true, 1250, false},
      {"minimum delay", 50, 40, 300, 2000, true, 1300, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    timing_.Reset(true);
    timing_.AddFrameTimestamp(kTs, 1000);
    timing_.SetSoftLimit(row.soft_ms);
    timing_.SetMinDelayBound(row.min_ms);
    timing_.ResetDelay(row.current);
    timing_.SetTargetDelay(row.target);
    trace_.Clear();
    EXPECT_EQ(row.render, timing_.FrameRenderTime(kTs, 1005, row.soft_flag));
    EXPECT_EQ(row.enforced ? 1 : 0, trace_.Count("VCMTiming: Render (TS=90000 enforce softlimit)"));
    EXPECT_EQ(1, trace_.Count("VCMTiming: Render (TS=90000 complete=1000 now=1005)", webrtc::kTraceDebug));
    EXPECT_EQ(1, trace_.Count("VCMTiming: Render (TS=90000 playout=" + std::to_string(row.render) + " now=1005 "));
  }
}

TEST_F(VcmTimingRenderTime, Overlimit) {
  struct Row {
    uint32_t soft_ms;
    int64_t now;
    bool over;
  };
  for (const Row row : {Row{100, 1111, true}, Row{100, 1110, false}, Row{0, 5000, false}, Row{2000, 3011, true}}) {
    SCOPED_TRACE(row.now);
    timing_.SetSoftLimit(row.soft_ms);
    trace_.Clear();
    bool over = false;
    timing_.FrameRenderTime(kTs, row.now, true, &over);
    EXPECT_EQ(row.over, over);
    EXPECT_EQ(row.over ? 1 : 0, trace_.Count("VCMTiming: Render TS=90000 overlimit delay_ms=1"));
  }
  // Never cleared here.
  timing_.SetSoftLimit(100);
  bool over = true;
  timing_.FrameRenderTime(kTs, 1001, true, &over);
  EXPECT_TRUE(over);
}

TEST_F(VcmTimingRender, WaitBudget) {
  SetDecodeTime(timing_, clock_, 30);
  EXPECT_EQ(160u, timing_.WaitBudgetMs(1200, 1000));
  EXPECT_EQ(0u, timing_.WaitBudgetMs(1030, 1000));
  EXPECT_EQ(0u, timing_.WaitBudgetMs(1040, 1000));
  EXPECT_EQ(1u, timing_.WaitBudgetMs(1041, 1000));
  timing_.SetRenderDelay(0);
  EXPECT_EQ(170u, timing_.WaitBudgetMs(1200, 1000));
}

TEST_F(VcmTimingRender, LateDecodeDelay) {
  struct Row {
    int64_t actual_decode_ms;
    uint32_t current;
    uint32_t expected;
  };
  // Decode time 30, render delay 10: the decode was due at 960 for a frame
  // rendered at 1000. Total delay 300.
  const Row rows[] = {
      {980, 200, 220},  // 20 late
      {950, 200, 200},  // early: nothing
      {960, 200, 200},  // on time
      {980, 290, 300},  // capped at the total
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.actual_decode_ms);
    SimulatedClock clock(kClockStartMs * 1000);
    VCMTiming timing(&clock, 5, 1);
    SetDecodeTime(timing, clock, 30);
    timing.ResetDelay(row.current);
    timing.SetTargetDelay(260);
    timing.AddLateDecodeDelay(1000, row.actual_decode_ms);
    EXPECT_EQ(row.expected, timing.CurrentDelayMs());
  }
}

TEST_F(VcmTimingRender, AtTarget) {
  struct Row {
    uint32_t current;
    uint32_t total;
    bool at_target;
  };
  for (const Row row : {Row{100, 120, true}, Row{100, 121, false}, Row{140, 120, true}, Row{141, 120, false},
                        Row{120, 120, true}}) {
    SCOPED_TRACE(row.current * 1000 + row.total);
    timing_.ResetDelay(row.current);
    timing_.SetTargetDelay(row.total - 10);
    EXPECT_EQ(row.at_target, timing_.IsCurrentDelayAtTarget());
  }
}

TEST_F(VcmTimingRender, DecodeTimeReports) {
  // The first report after a reset only primes the filter.
  EXPECT_EQ(0, timing_.StopDecodeTimer(3000, 990, 1000));
  EXPECT_EQ(0, timing_.DecodeTimeValueMs());
  EXPECT_EQ(1, trace_.Count("VCMTiming: Frame decoded time_stamp=3000 dec_time=10 max_dec_time=0, at 1000",
                            webrtc::kTraceDebug));
  EXPECT_EQ(0, timing_.StopDecodeTimer(6000, 1000, 1025));
  EXPECT_EQ(25, timing_.DecodeTimeValueMs());
  EXPECT_EQ(0, timing_.StopDecodeTimer(9000, 1030, 1040));
  EXPECT_EQ(25, timing_.DecodeTimeValueMs());
  EXPECT_EQ(1, trace_.Count("dec_time=10 max_dec_time=25, at 1040"));
  // The decode time joins the total delay.
  timing_.SetTargetDelay(100);
  EXPECT_EQ(135u, timing_.TargetDelayMs(webrtc::kTraceDebug, false));
  // A decode that ends before it starts is reported and still answers 0.
  EXPECT_EQ(0, timing_.StopDecodeTimer(12000, 1050, 1045));
  EXPECT_EQ(1, trace_.Count("VCMTiming: Codec timer error -5", webrtc::kTraceError));
  timing_.ResetDecodeTime();
  EXPECT_EQ(0, timing_.DecodeTimeValueMs());
}

TEST_F(VcmTimingRender, ResetKeepsOrRestoresTheLimits) {
  for (const bool reset_limits : {false, true}) {
    SCOPED_TRACE(reset_limits);
    timing_.SetMaxDelay(700);
    timing_.SetSoftLimit(400);
    timing_.SetMinDelayBound(100);
    timing_.SetRenderDelay(30);
    timing_.ResetDelay(500);
    timing_.StepCurrentDelay(3000);
    SetDecodeTime(timing_, clock_, 15);
    timing_.Reset(reset_limits);
    EXPECT_EQ(reset_limits ? 2000u : 700u, timing_.MaxDelayMs());
    EXPECT_EQ(reset_limits ? 2000u : 400u, timing_.SoftLimitMs());
    EXPECT_EQ(0u, timing_.MinDelayMs());
    EXPECT_EQ(10u, timing_.RenderDelayMs());
    EXPECT_EQ(0u, timing_.CurrentDelayMs());
    EXPECT_EQ(0u, timing_.TargetDelayValueMs());
    EXPECT_EQ(0u, timing_.PrevFrameTimestamp());
    EXPECT_EQ(0, timing_.DecodeTimeValueMs());
    EXPECT_EQ(0u, timing_.Extrapolator()->Snapshot().packet_count);
  }
  trace_.Clear();
  timing_.ResetDelay(2000);
  EXPECT_EQ(1, trace_.Count("VCMTiming: Reset (target=2000 cur=2000)", webrtc::kTraceDebug));
  EXPECT_EQ(2000u, timing_.TargetDelayValueMs());
}

TEST_F(VcmTimingRender, FollowerSharesTheMastersExtrapolator) {
  VCMTiming follower(&clock_, 5, 2, &timing_);
  EXPECT_TRUE(timing_.IsMaster());
  EXPECT_FALSE(follower.IsMaster());
  EXPECT_EQ(timing_.Extrapolator(), follower.Extrapolator());
  trace_.Clear();
  // A completion fed through the follower moves the master's render times.
  follower.AddFrameTimestamp(180000, 1500);
  follower.SetTargetDelay(50);
  timing_.ResetDelay(40);
  EXPECT_EQ(1540, timing_.FrameRenderTime(180000, 1500, true));
  EXPECT_EQ(1550, follower.FrameRenderTime(180000, 1500, true));
  // Only the master writes its own lines.
  EXPECT_EQ(0, trace_.Count("VCMTiming: Set (target=50)"));
  EXPECT_EQ(1, trace_.Count("VCMTiming: Render (TS=180000 complete=1500 now=1500)"));
  EXPECT_EQ(0, trace_.Count("VCMTsExtrapolator: Update"));
  timing_.AddFrameTimestamp(183000, 1533);
  EXPECT_EQ(1, trace_.Count("VCMTsExtrapolator: Update (curTS=183000 curMs=1533"));
}

TEST_F(VcmTimingRender, MasterAndFollowerFromTwoThreads) {
  // The receive path feeds completions through the master while a second
  // decode path reads render times through the follower: both reach the
  // shared extrapolator under its own lock.
  VCMTiming follower(&clock_, 5, 2, &timing_);
  timing_.SetTargetDelay(60);
  follower.SetTargetDelay(60);
  constexpr int kFrames = 2000;
  std::thread feeder([&] {
    for (int i = 0; i < kFrames; ++i) {
      timing_.AddFrameTimestamp(3000u * static_cast<uint32_t>(i), 1000 + 33 * i);
      timing_.StepCurrentDelay(3000u * static_cast<uint32_t>(i));
    }
  });
  int64_t last = 0;
  for (int i = 0; i < kFrames; ++i) {
    last = follower.FrameRenderTime(3000u * static_cast<uint32_t>(kFrames - 1), 1000 + 33 * i, true);
    follower.StepCurrentDelay(3000u * static_cast<uint32_t>(i));
  }
  feeder.join();
  (void)last;
  // Once every completion is in, the fit answers the last frame's time.
  EXPECT_NEAR(1000 + 33 * (kFrames - 1) + 70,
              static_cast<double>(follower.FrameRenderTime(3000u * (kFrames - 1), 0, false)), 2.0);
}

TEST(VcmTimingProcessTimer, Period) {
  SimulatedClock clock(kClockStartMs * 1000);
  webrtc::PeriodicProcessTimer timer(1000, &clock);
  clock.AdvanceTimeMilliseconds(400);
  EXPECT_EQ(600, timer.TimeUntilProcess());
  clock.AdvanceTimeMilliseconds(1100);
  EXPECT_EQ(0, timer.TimeUntilProcess());
  timer.Processed();
  EXPECT_EQ(1000, timer.TimeUntilProcess());
}

}  // namespace vcmtiming_timing_test
