// The receive rate control: when its estimate starts, how a stored
// over-use waits for the next rate-change step, the round-trip rule for
// cutting again, the increase (a step of 1000 bps right after a hold, then
// the time-scaled multiplicative factor, tripled while the largest rate is
// unknown and halved near it), the decrease to beta times the incoming rate
// (0.9, then 0.95 near the largest rate), the floor of 30000 bps, the
// max-hold recovery and the sender-too-far-off rule.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "modules/remote_bitrate_estimator/remote_rate_control.h"
#include "test/rtpbase_trace_capture.h"

namespace bwerecv_rate_control_test {

using webrtc::kBwNormal;
using webrtc::kBwOverusing;
using webrtc::kBwUnderusing;
using webrtc::kRcAboveMax;
using webrtc::kRcDecrease;
using webrtc::kRcHold;
using webrtc::kRcIncrease;
using webrtc::kRcMaxUnknown;
using webrtc::kRcNearMax;
using webrtc::ReceiveRateControl;
using webrtc::UsageReport;
using webrtc::UsageSignal;

void Report(ReceiveRateControl& rc, UsageSignal signal, uint32_t incoming, int64_t now, double noise = 1.0) {
  const UsageReport report{signal, incoming, noise};
  rc.Update(&report, now);
}

// Initialised from an incoming rate: a first report at 0 and one 600 ms
// later.
void Initialise(ReceiveRateControl& rc, uint32_t incoming) {
  Report(rc, kBwNormal, incoming, 0);
  Report(rc, kBwNormal, incoming, 600);
  ASSERT_TRUE(rc.HasEstimate());
  ASSERT_EQ(incoming, rc.CurrentBitrate());
}

TEST(BwerecvRateControl, EstimateStartsFromTheIncomingRateAfterMoreThan500Ms) {
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, uint32_t>> reports;  // (time, incoming)
    bool has_estimate;
    uint32_t bitrate;
  };
  const Case cases[] = {
      {"nothing yet", {}, false, 30000000},
      {"one report", {{0, 400000}}, false, 30000000},
      {"exactly 500 ms later", {{0, 400000}, {500, 420000}}, false, 30000000},
      {"501 ms later", {{0, 400000}, {501, 420000}}, true, 420000},
      {"zero rates do not start the wait", {{0, 0}, {600, 0}, {900, 300000}}, false, 30000000},
      {"zero rate does not complete it", {{0, 300000}, {600, 0}, {700, 250000}}, true, 250000},
      {"first non-zero report starts it", {{0, 0}, {100, 300000}, {601, 310000}, {602, 320000}}, true, 310000},
      {"estimate kept once started", {{0, 300000}, {600, 310000}, {1600, 900000}}, true, 310000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReceiveRateControl rc(1, 2);
    for (const auto& [time, incoming] : c.reports) Report(rc, kBwNormal, incoming, time);
    EXPECT_EQ(c.has_estimate, rc.HasEstimate());
    EXPECT_EQ(c.bitrate, rc.CurrentBitrate());
  }
}

TEST(BwerecvRateControl, StoredOveruseWaitsForTheNextStep) {
  ReceiveRateControl rc(0, 0);
  Initialise(rc, 500000);
  rc.RecomputeTarget(600);  // consumes the normal report
  Report(rc, kBwOverusing, 480000, 700, 2.0);
  Report(rc, kBwNormal, 470000, 750, 3.0);
  Report(rc, kBwUnderusing, 460000, 800, 4.0);
  EXPECT_EQ(kBwOverusing, rc.StoredReport().signal);
  EXPECT_EQ(460000u, rc.StoredReport().incoming_bitrate);
  EXPECT_EQ(4.0, rc.StoredReport().noise_variance);
  // The step consumes it: beta 0.9 of the incoming rate.
  EXPECT_EQ(414000u, rc.RecomputeTarget(800));
  EXPECT_EQ(kRcHold, rc.State());
  EXPECT_EQ(kRcDecrease, rc.CameFromState());
  Report(rc, kBwNormal, 400000, 900);
  EXPECT_EQ(kBwNormal, rc.StoredReport().signal);
  // Without a report since the last step nothing moves.
  rc.RecomputeTarget(1000);
  const uint32_t after = rc.CurrentBitrate();
  const auto state = rc.State();
  EXPECT_EQ(after, rc.RecomputeTarget(5000));
  EXPECT_EQ(state, rc.State());
}

TEST(BwerecvRateControl, ShouldReduceAgainAfterARoundTripOrWhenFarAbove) {
  struct Case {
    const char* name;
    uint32_t rtt;
    bool initialise;      // estimate 500000 at 600 ms
    bool change_at_1000;  // a bitrate change made at 1000 ms
    int64_t now;
    uint32_t incoming;
    bool expected;
  };
  const Case cases[] = {
      {"no change yet, rtt 200: 199 ms", 200, false, false, 199, 0, true},
      {"no change yet, rtt 200: 198 ms", 200, false, false, 198, 0, false},
      {"no change yet, rtt 5 counts as 10", 5, false, false, 9, 0, true},
      {"no change yet, rtt 5: 8 ms", 5, false, false, 8, 0, false},
      {"rtt 300 counts as 200", 300, false, true, 1200, 0, true},
      {"rtt 300: 199 ms after", 300, false, true, 1199, 0, false},
      {"rtt 50: 50 ms after", 50, false, true, 1050, 0, true},
      {"within the interval, estimate far above", 200, true, true, 1100, 200000, true},
      {"within the interval, estimate not far enough", 200, true, true, 1100, 250000, false},
      {"within the interval, no estimate", 200, false, true, 1100, 200000, false},
      // Rates beyond 2^31 bps: a 32-bit difference would wrap and say yes.
      {"incoming beyond the 32-bit signed range", 200, true, true, 1100, 3000000000u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReceiveRateControl rc(0, 0);
    rc.SetRoundTripTime(c.rtt);
    if (c.initialise) {
      Report(rc, kBwNormal, 500000, 0);
      Report(rc, kBwNormal, 500000, 600);
    }
    if (c.change_at_1000) {
      // A decrease at 1000 ms records the change time.
      Report(rc, kBwOverusing, 500000, 1000);
      rc.RecomputeTarget(1000);
      ASSERT_EQ(1000, rc.LastBitrateChangeMs());
      if (c.initialise) {
        ASSERT_EQ(450000u, rc.CurrentBitrate());
      }
    }
    EXPECT_EQ(c.expected, rc.ShouldReduceAgain(c.now, c.incoming));
  }
}

// Steps of (time, signal, incoming) after an estimate of 300000 at 600 ms
// (noise 1.0 and RTT 200 ms throughout).
struct Step {
  int64_t time;
  UsageSignal signal;
  uint32_t incoming;
};

struct StepCase {
  const char* name;
  std::vector<Step> steps;
  uint32_t target;
  webrtc::RateControlMode state;
  webrtc::MaxRateRegion region;
};

TEST(BwerecvRateControl, IncreaseAndDecreaseSteps) {
  const StepCase cases[] = {
      // Hold -> increase: the change time is the step itself, so the factor
      // is 1 and only 1000 bps are added.
      {"first increase adds 1000", {{600, kBwNormal, 300000}}, 301000, kRcIncrease, kRcMaxUnknown},
      // One second later: average change period 910 ms, response time
      // 910 + 200 + 300 = 1410 ms, factor 1.015853 tripled to 1.047559.
      {"second increase, largest rate unknown",
       {{600, kBwNormal, 300000}, {1600, kBwNormal, 300000}},
       316315,
       kRcIncrease,
       kRcMaxUnknown},
      {"decrease to 0.9 of the incoming rate", {{600, kBwOverusing, 280000}}, 252000, kRcHold, kRcNearMax},
      {"decrease never raises the estimate", {{600, kBwOverusing, 400000}}, 300000, kRcHold, kRcNearMax},
      {"decrease below the floor", {{600, kBwOverusing, 20000}}, 30000, kRcHold, kRcMaxUnknown},
      {"near the largest rate: 0.95",
       {{600, kBwOverusing, 280000}, {700, kBwOverusing, 260000}},
       247000,
       kRcHold,
       kRcNearMax},
      // Near the largest rate the factor's distance from 1 is halved: after
      // 252000 and the 1000 of the first increase, 253000 x 1.0085567 +
      // 1000 (average change period 900 -> 820 -> 838 ms, response time
      // 838 + 200 + 300 ms, factor 1.0171134 before the halving).
      {"increase near the largest rate",
       {{600, kBwOverusing, 280000}, {700, kBwNormal, 280000}, {1700, kBwNormal, 280000}},
       256164,
       kRcIncrease,
       kRcNearMax},
      // An under-use holds and remembers the largest incoming rate; the
      // next increase recovers to beta times it.
      {"max-hold recovery",
       {{600, kBwOverusing, 200000}, {700, kBwUnderusing, 290000}, {800, kBwNormal, 210000}},
       275500,
       kRcIncrease,
       kRcNearMax},
      // The same with an incoming rate more than 3 deviations above the
      // average: the region is unknown again first, so beta is 0.9.
      {"max-hold recovery after the largest rate was lost",
       {{600, kBwOverusing, 200000}, {700, kBwUnderusing, 290000}, {800, kBwNormal, 250000}},
       261000,
       kRcIncrease,
       kRcNearMax},
      // Incoming 200000 and a target above 300000: the sender is too far
      // off and the estimate stays.
      {"sender too far off", {{600, kBwNormal, 200000}}, 300000, kRcIncrease, kRcMaxUnknown},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReceiveRateControl rc(0, 0);
    Initialise(rc, 300000);
    for (const Step& step : c.steps) {
      Report(rc, step.signal, step.incoming, step.time);
      rc.RecomputeTarget(step.time);
    }
    EXPECT_EQ(c.target, rc.CurrentBitrate());
    EXPECT_EQ(c.state, rc.State());
    EXPECT_EQ(c.region, rc.Region());
  }
}

TEST(BwerecvRateControl, TooFarOffRuleNeedsEitherLimit) {
  // Incoming 80000: a target of 140000 passes neither 100000 (incoming)
  // nor 150000 (target), so the increase stands although it is 1.75 times
  // the incoming rate.
  ReceiveRateControl rc(0, 0);
  Initialise(rc, 139000);
  Report(rc, kBwNormal, 80000, 600);
  EXPECT_EQ(140000u, rc.RecomputeTarget(600));
  // Incoming 200000 and 400000 after the increase: kept at the estimate.
  ReceiveRateControl high(0, 0);
  Initialise(high, 399000);
  Report(high, kBwNormal, 200000, 600);
  EXPECT_EQ(399000u, high.RecomputeTarget(600));
}

TEST(BwerecvRateControl, IncreaseFactorStaysInItsBandAndScalesByRegion) {
  ReceiveRateControl unknown(0, 0);
  ReceiveRateControl near(0, 0);
  Initialise(near, 300000);
  Report(near, kBwOverusing, 280000, 600);
  near.RecomputeTarget(600);
  ASSERT_EQ(kRcNearMax, near.Region());
  ASSERT_EQ(kRcMaxUnknown, unknown.Region());
  for (uint32_t response : {0u, 500u, 1500u, 5000u, 100000u}) {
    for (double noise : {0.0, 1.0, 100.0, 1e4}) {
      SCOPED_TRACE(testing::Message() << "response " << response << " noise " << noise);
      const double tripled = unknown.IncreaseFactor(0, -1, response, noise);
      const double halved = near.IncreaseFactor(0, -1, response, noise);
      const double base = 1 + (tripled - 1) / 3;
      EXPECT_GE(base, 1.005 - 1e-12);
      EXPECT_LE(base, 1.3);
      EXPECT_NEAR(1 + (base - 1) / 2, halved, 1e-12);
    }
  }
  // The time since the last change is the exponent: two seconds square
  // the factor (before the region scaling).
  const double one = 1 + (unknown.IncreaseFactor(1000, 0, 1500, 1.0) - 1) / 3;
  const double two = 1 + (unknown.IncreaseFactor(2000, 0, 1500, 1.0) - 1) / 3;
  EXPECT_NEAR(1.0144002, one, 1e-6);
  EXPECT_NEAR(one * one, two, 1e-9);
}

TEST(BwerecvRateControl, HugeIncreaseSaturatesInsteadOfWrapping) {
  // Over 200 s the factor grows far past what 32 bits hold; the estimate
  // stops at the limit.
  ReceiveRateControl rc(0, 0);
  Initialise(rc, 3000000000u);
  Report(rc, kBwNormal, 3000000000u, 600);
  rc.RecomputeTarget(600);
  Report(rc, kBwNormal, 3000000000u, 200600);
  EXPECT_EQ(std::numeric_limits<uint32_t>::max(), rc.RecomputeTarget(200600));
}

TEST(BwerecvRateControl, MaxRateStatisticsAndRegions) {
  ReceiveRateControl rc(0, 0);
  Initialise(rc, 1000000);
  // A decrease starts the average of the incoming rate at decreases.
  Report(rc, kBwOverusing, 800000, 600);
  rc.RecomputeTarget(600);
  EXPECT_FLOAT_EQ(800.0f, rc.AvgMaxBitrateKbps());
  EXPECT_FLOAT_EQ(0.4f, rc.VarMaxBitrate());  // clamped up
  EXPECT_FLOAT_EQ(0.95f, rc.Beta());
  // A second decrease moves it by 5 %, and the normalised variance with
  // it.
  Report(rc, kBwOverusing, 780000, 700);
  rc.RecomputeTarget(700);
  EXPECT_FLOAT_EQ(799.0f, rc.AvgMaxBitrateKbps());
  EXPECT_NEAR(0.4025907, rc.VarMaxBitrate(), 1e-6);
  // One more than 3 deviations below the average starts it anew.
  Report(rc, kBwOverusing, 700000, 750);
  rc.RecomputeTarget(750);
  EXPECT_FLOAT_EQ(700.0f, rc.AvgMaxBitrateKbps());
  // An increase far beyond the average (more than 3 deviations) forgets
  // it: the largest rate is unknown again.
  Report(rc, kBwNormal, 900000, 800);
  rc.RecomputeTarget(800);
  EXPECT_EQ(kRcMaxUnknown, rc.Region());
  EXPECT_FLOAT_EQ(-1.0f, rc.AvgMaxBitrateKbps());
  EXPECT_FLOAT_EQ(0.9f, rc.Beta());
  // Between 2.5 and 3 deviations above: above the largest rate.
  ReceiveRateControl above(0, 0);
  Initialise(above, 1000000);
  Report(above, kBwOverusing, 800000, 600);
  above.RecomputeTarget(600);  // average 800 kbps, deviation sqrt(0.4 x 800) = 17.9
  Report(above, kBwNormal, 848000, 700);
  above.RecomputeTarget(700);  // hold -> increase, 800 + 2.5 x 17.9 = 844.7 < 848 < 853.7
  EXPECT_EQ(kRcAboveMax, above.Region());
  EXPECT_FLOAT_EQ(0.9f, above.Beta());
}

TEST(BwerecvRateControl, ResetAndBounds) {
  ReceiveRateControl rc(7, 9);
  Initialise(rc, 500000);
  rc.SetRoundTripTime(50);
  Report(rc, kBwOverusing, 500000, 700);
  rc.RecomputeTarget(700);
  rc.Reset();
  EXPECT_FALSE(rc.HasEstimate());
  EXPECT_EQ(30000000u, rc.CurrentBitrate());
  EXPECT_EQ(200u, rc.RoundTripTime());
  EXPECT_EQ(kRcHold, rc.State());
  EXPECT_EQ(kRcHold, rc.CameFromState());  // a fresh object comes from kRcDecrease
  EXPECT_EQ(kRcDecrease, ReceiveRateControl(7, 9).CameFromState());
  EXPECT_EQ(kRcMaxUnknown, rc.Region());
  {
    // The trace id parts survive: (7 << 16) + 9.
    rtpbase_trace::TraceCapture trace;
    Report(rc, kBwNormal, 1, 0);
    EXPECT_EQ(1, trace.Count("BWE: recv ratectl(signal=0 incoming=1 noise=1.000000)", webrtc::kTraceStateInfo));
    EXPECT_EQ(1, trace.Count(" 7:9 "));
  }

  struct Case {
    uint32_t min, max;
    int32_t result;
    uint32_t bitrate;
  };
  const Case cases[] = {
      {100000, 50000, -1, 30000000}, {30000, 1000000, 0, 1000000}, {40000000, 50000000, 0, 40000000},
      {0, 30000000, 0, 30000000},
  };
  for (const Case& c : cases) {
    ReceiveRateControl bounded(0, 0);
    EXPECT_EQ(c.result, bounded.SetBitrateBounds(c.min, c.max));
    EXPECT_EQ(c.bitrate, bounded.CurrentBitrate());
  }
  // The floor of a decrease follows the configured minimum.
  ReceiveRateControl floor(0, 0);
  Initialise(floor, 500000);
  ASSERT_EQ(0, floor.SetBitrateBounds(100000, 1000000));
  Report(floor, kBwOverusing, 90000, 700);
  EXPECT_EQ(100000u, floor.RecomputeTarget(700));
}

}  // namespace bwerecv_rate_control_test
