// The loss-rate calculator's two filter speeds and its maximum, and the
// bitrate calculator's measurement windows, averages, steps and targets
// (which never pass the start bitrate, whatever the configured maximum).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/clock.h"
#include "modules/bitrate_controller/loss_rate_calc.h"
#include "modules/bitrate_controller/send_side_bandwidth_fsm.h"
#include "modules/bitrate_controller/send_side_bitrate_calc.h"

namespace bwesend_calc_test {

using webrtc::LossRateCalcImpl;
using webrtc::SendSideBitrateCalcImpl;
using webrtc::SimulatedClock;

TEST(BweSendLossRate, FirstReportIsTheFilteredAndMaximumValue) {
  SimulatedClock clock(50000 * 1000);
  for (const uint8_t loss : {0, 4, 77, 255}) {
    LossRateCalcImpl calc(1, &clock);
    calc.UpdateLoss(loss, 50000);
    EXPECT_EQ(loss, calc.GetLoss(webrtc::kLossTypeFiltered));
    EXPECT_EQ(loss, calc.GetLoss(webrtc::kLossTypeMax));
    // A full reset and a report behave as the first report after creation.
    calc.UpdateLoss(200, 51000);
    calc.Reset(webrtc::kBweResetFull);
    calc.UpdateLoss(loss, 52000);
    EXPECT_EQ(loss, calc.FilteredLoss());
    EXPECT_EQ(loss, calc.MaxLoss());
  }
}

TEST(BweSendLossRate, FastForEightSecondsThenSlow) {
  SimulatedClock clock(1000 * 1000);
  LossRateCalcImpl calc(1, &clock);
  struct Step {
    int64_t at_ms;
    uint8_t loss;
    double filtered;
    uint8_t truncated;
  };
  const Step steps[] = {
      {1000, 255, 255.0, 255},
      {2000, 0, 102.0, 102},  // 0.4 of the old value
      {3000, 0, 40.8, 40},
      {4000, 0, 16.32, 16},
      {8999, 0, 6.528, 6},           // still inside the first 8000 ms
      {9000, 0, 6.528 * 0.83, 5},    // from 8000 ms on: 0.83 of the old value
      {10000, 0, 6.528 * 0.83 * 0.83, 4},
  };
  for (const Step& s : steps) {
    calc.UpdateLoss(s.loss, static_cast<uint64_t>(s.at_ms));
    EXPECT_NEAR(s.filtered, calc.FilteredLoss(), 1e-9) << s.at_ms;
    EXPECT_EQ(s.truncated, calc.GetLoss(webrtc::kLossTypeFiltered)) << s.at_ms;
    EXPECT_EQ(255, calc.GetLoss(webrtc::kLossTypeMax));
  }
}

TEST(BweSendLossRate, RestartKeepsTheValueAndForgetsTheMaximum) {
  SimulatedClock clock(1000 * 1000);
  LossRateCalcImpl calc(1, &clock);
  calc.UpdateLoss(100, 1000);
  calc.UpdateLoss(100, 20000);  // slow phase
  clock.AdvanceTimeMilliseconds(29000);  // 30000
  calc.Reset(webrtc::kBweResetRestart);
  // The fast weights again, blended with the old value; the maximum is the
  // new filtered value though it is lower than the old maximum.
  calc.UpdateLoss(0, 30000);
  EXPECT_NEAR(40.0, calc.FilteredLoss(), 1e-9);
  EXPECT_NEAR(40.0, calc.MaxLoss(), 1e-9);
  calc.UpdateLoss(0, 37994);  // 7999 ms after the restart point (clock - 5)
  EXPECT_NEAR(16.0, calc.FilteredLoss(), 1e-9);
  calc.UpdateLoss(0, 37995);
  EXPECT_NEAR(16.0 * 0.83, calc.FilteredLoss(), 1e-9);
}

// Frames of bytes every period_ms from first_ms up to last_ms.
void Feed(SendSideBitrateCalcImpl* calc, uint32_t bytes, int64_t first_ms, int64_t last_ms, int64_t period_ms) {
  for (int64_t t = first_ms; t <= last_ms; t += period_ms) calc->UpdateBitrate(bytes, static_cast<uint64_t>(t));
}

TEST(BweSendBitrate, FirstWindowMeasuresAndAverages) {
  SimulatedClock clock(1000 * 1000);
  SendSideBitrateCalcImpl calc(1, &clock);
  calc.SetCodecBitrate(300000);
  Feed(&calc, 1250, 1000, 1000 + 33 * 30, 33);  // 31 frames, no window closed yet
  EXPECT_EQ(0u, calc.MeasuredBitrate());
  calc.UpdateBitrate(1250, 2023);  // elapsed 1023 ms: 310000 bits
  EXPECT_EQ(303030u, calc.MeasuredBitrate());
  EXPECT_EQ(151515u, calc.GetCurrentBitrate());
  EXPECT_NEAR(1.0101, calc.OvershootRatio(), 1e-4);
  EXPECT_EQ(151515u, calc.CurrentBitrate());  // what the RTP sender reads
}

TEST(BweSendBitrate, AverageWeightsAndRestart) {
  SimulatedClock clock(100 * 1000);
  SendSideBitrateCalcImpl calc(1, &clock);
  // 1000000 bit/s in 1100 ms windows (frames of 12500 bytes every 100 ms).
  Feed(&calc, 12500, 100, 1200, 100);
  EXPECT_EQ(500000u, calc.GetCurrentBitrate());  // half the first measurement
  Feed(&calc, 12500, 1300, 2300, 100);
  EXPECT_EQ(750000u, calc.GetCurrentBitrate());  // fast: 0.5 of the old value
  Feed(&calc, 12500, 2400, 9900, 100);           // windows close at 3400 ... 8900
  const uint32_t fast = calc.GetCurrentBitrate();
  Feed(&calc, 12500, 10000, 11000, 100);  // the window at 10000 is past 8000 ms
  EXPECT_EQ(static_cast<uint32_t>(1000000 * 0.15 + fast * 0.85), calc.GetCurrentBitrate());
  // Restart: the next average runs at the fast weight again.
  clock.AdvanceTimeMilliseconds(11000 - 100);
  calc.ResetBitrate(webrtc::kBweResetRestart);
  const uint32_t before = calc.GetCurrentBitrate();
  Feed(&calc, 25000, 11100, 12100, 100);  // 2000000 bit/s
  EXPECT_EQ(static_cast<uint32_t>(calc.MeasuredBitrate() * 0.5 + before * 0.5), calc.GetCurrentBitrate());
}

TEST(BweSendBitrate, IncreaseStepIsATenthOfTheCodecBitrateBounded) {
  struct Case {
    uint32_t codec;
    uint32_t step;
  };
  const Case cases[] = {{800000, 102400}, {3000000, 300000}, {8000000, 512000}, {0, 102400}};
  for (const Case& c : cases) {
    SimulatedClock clock(1000);
    SendSideBitrateCalcImpl calc(1, &clock);
    calc.SetCodecBitrate(c.codec);
    EXPECT_EQ(c.step, calc.CalcBitrate(webrtc::kFsmStateIncrease, 0)) << c.codec;
    EXPECT_EQ(c.step, calc.CalcBitrate(webrtc::kFsmStateUnderuse, 0)) << c.codec;  // the stored step
    EXPECT_EQ(0u, calc.CalcBitrate(webrtc::kFsmStateNormal, 0));
  }
}

// A calculator whose averaged bitrate is half of a first measurement of
// twice the given value (frames of bitrate / 40 bytes every 100 ms).
void MakeCurrent(SendSideBitrateCalcImpl* calc, uint32_t current) {
  Feed(calc, current / 40, 100, 1200, 100);
  ASSERT_EQ(current, calc->GetCurrentBitrate());
}

TEST(BweSendBitrate, DecreaseTargets) {
  struct Case {
    uint32_t current;
    uint8_t loss;
    uint32_t step;
    uint32_t target;
  };
  const Case cases[] = {
      {1000000, 64, 278431, 721569},  // scaled loss 71
      {1000000, 228, 1000000, 100000},  // scaled loss 255: the whole bitrate, then the minimum
      {80000, 10, 102400, 100000},    // a step larger than the bitrate: 0, then the minimum
      {1000000, 0, 102400, 897600},   // at least 102400
  };
  for (const Case& c : cases) {
    SimulatedClock clock(1000);
    SendSideBitrateCalcImpl calc(1, &clock);
    calc.SetBitrateRange(3000000, 3000000, 100000);
    MakeCurrent(&calc, c.current);
    calc.SetCodecBitrate(2 * c.current);  // no overshoot
    EXPECT_EQ(c.step, calc.CalcBitrate(webrtc::kFsmStateOveruse, c.loss)) << c.current << " " << int{c.loss};
    EXPECT_EQ(c.target, calc.GetTargetBitrate()) << c.current << " " << int{c.loss};
  }
}

// The start bitrate is the ceiling of every target, even when the maximum
// is higher: the maximum is only reported.
TEST(BweSendBitrate, IncreaseTargetNeverPassesTheStart) {
  struct Case {
    uint32_t start;
    uint32_t max;
    uint32_t target;
  };
  const Case cases[] = {
      {1000000, 1500000, 1000000},  // a maximum above the start: still the start
      {1000000, 1050000, 1000000},
      {1000000, 0, 1000000},        // no maximum
      {1200000, 1500000, 1102400},  // room below the start: the step
      {1200000, 1000000, 1102400},  // a maximum below the target does not cut it
      {900000, 900000, 900000},
  };
  for (const Case& c : cases) {
    SimulatedClock clock(1000);
    SendSideBitrateCalcImpl calc(1, &clock);
    calc.SetBitrateRange(c.start, c.max, 300000);
    MakeCurrent(&calc, 1000000);
    calc.SetCodecBitrate(1000000);
    EXPECT_EQ(102400u, calc.CalcBitrate(webrtc::kFsmStateIncrease, 0));
    EXPECT_EQ(c.target, calc.GetTargetBitrate()) << c.start << " " << c.max;
    EXPECT_EQ(c.target, calc.GetTargetBitrate()) << "confirming reuses the trial's step";
  }
}

TEST(BweSendBitrate, OvershootCorrectionComesAfterTheClamps) {
  SimulatedClock clock(1000);
  SendSideBitrateCalcImpl calc(1, &clock);
  calc.SetBitrateRange(3000000, 3000000, 300000);
  calc.SetCodecBitrate(500000);
  MakeCurrent(&calc, 1000000);  // measured 2000000 against 500000: ratio 4
  EXPECT_NEAR(4.0, calc.OvershootRatio(), 1e-12);
  calc.CalcBitrate(webrtc::kFsmStateOveruse, 0);
  EXPECT_EQ(224400u, calc.GetTargetBitrate());  // (1000000 - 102400) / 4, below the minimum
  // A full reset forgets the ratio and the steps but keeps the average.
  calc.ResetBitrate(webrtc::kBweResetFull);
  EXPECT_EQ(1.0, calc.OvershootRatio());
  EXPECT_EQ(webrtc::kFsmStateNormal, calc.StateType());
  EXPECT_EQ(1000000u, calc.GetCurrentBitrate());
  // Type 3 keeps the last target, now raised to the minimum: no ratio left
  // to divide by.
  EXPECT_EQ(300000u, calc.GetTargetBitrate());
}

}  // namespace bwesend_calc_test
