// The stand-alone send estimator: reports collected up to 20 packets,
// increase, hold and decrease at their intervals, the near-max region that
// stretches the wait before an increase, REMB caps and the limits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "kit/clock.h"
#include "modules/bitrate_controller/bwe_send_estimator.h"

namespace bwesend_estimator_test {

using webrtc::BweSendEstimator;
using webrtc::SimulatedClock;

struct Rig {
  Rig() : clock(5000 * 1000), estimator(1, 2, 0x99, &clock) {}
  // One evaluated report (packets <= 0: the loss is used as it is).
  uint32_t Report(uint32_t now_ms, uint8_t loss) {
    uint32_t bitrate = 0;
    EXPECT_TRUE(estimator.UpdateLossReport(0, 40, now_ms, &loss, &bitrate));
    return bitrate;
  }
  SimulatedClock clock;
  BweSendEstimator estimator;
};

TEST(BweSendEstimator, UnusableUntilTheCurrentBitrateIsSet) {
  Rig rig;
  uint8_t loss = 3;
  uint32_t bitrate = 7;
  EXPECT_FALSE(rig.estimator.UpdateLossReport(100, 40, 60000, &loss, &bitrate));
  EXPECT_FALSE(rig.estimator.GetTarget(&bitrate));
  EXPECT_EQ(0u, rig.estimator.LastUpdateTime());
  uint8_t remb_loss = 0;
  uint16_t rtt = 0;
  EXPECT_FALSE(rig.estimator.UpdateRemb(500000, &bitrate, &remb_loss, &rtt));
  EXPECT_EQ(0u, bitrate);
}

TEST(BweSendEstimator, ReportsAreCollectedUntilTwentyPackets) {
  Rig rig;
  rig.estimator.SetBitrateLimits(0, 0);
  rig.estimator.SetCurrentBitrate(1000000);
  uint8_t loss = 0;
  uint32_t bitrate = 0;
  EXPECT_FALSE(rig.estimator.UpdateLossReport(10, 40, 40000, &loss, &bitrate));
  loss = 30;
  ASSERT_TRUE(rig.estimator.UpdateLossReport(10, 40, 41000, &loss, &bitrate));
  EXPECT_EQ(15, loss);  // (0 x 10 + 30 x 10) / 20: high, and 41 s since the start
  EXPECT_EQ(static_cast<uint32_t>(1000000 * (512.0 - 15) / 512.0), bitrate);
  EXPECT_EQ(5000u, rig.estimator.LastUpdateTime());
}

TEST(BweSendEstimator, ActionsAtTheirIntervals) {
  struct Case {
    uint8_t loss;
    uint32_t now_ms;
    uint32_t target;
  };
  const Case cases[] = {
      {0, 30000, 1102400},   // low: increase after 30000 ms
      {0, 29999, 102400},    // not yet: the target stays 0, raised to the floor
      {10, 30000, 1000000},  // normal: hold after 30000 ms
      {64, 10000, 875000},   // high: decrease after 10000 ms
      {64, 9999, 102400},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.estimator.SetBitrateLimits(0, 0);
    rig.estimator.SetCurrentBitrate(1000000);
    EXPECT_EQ(c.target, rig.Report(c.now_ms, c.loss)) << int{c.loss} << " at " << c.now_ms;
  }
}

TEST(BweSendEstimator, DecreasesNearTheSameRateStretchTheIncreaseWait) {
  Rig rig;
  rig.estimator.SetBitrateLimits(0, 0);
  rig.estimator.SetCurrentBitrate(1000000);
  uint32_t now = 30000;
  EXPECT_EQ(1102400u, rig.Report(now, 0));  // an increase
  now += 10000;
  EXPECT_EQ(875000u, rig.Report(now, 64));  // a decrease after it sets the near-max rate
  EXPECT_EQ(1000000u, rig.estimator.NearMaxRate());
  EXPECT_EQ(1u, rig.estimator.NearMaxCount());
  // The sender follows; its next increase near that rate waits
  // 30000 + 60000 x 1^2. A pass without an action keeps the target.
  rig.estimator.SetCurrentBitrate(875000);
  EXPECT_EQ(875000u, rig.Report(now + 89999, 0));
  EXPECT_EQ(977400u, rig.Report(now + 90000, 0));
  now += 90000;
  // Each decrease near the rate counts; the wait grows to 900000 at most.
  const uint32_t waits[] = {270000, 570000, 900000, 900000};
  uint32_t count = 1;
  for (const uint32_t wait : waits) {
    rig.estimator.SetCurrentBitrate(977400);
    now += 10000;
    EXPECT_EQ(855225u, rig.Report(now, 64));  // 977400 x 448 / 512
    EXPECT_EQ(++count, rig.estimator.NearMaxCount());
    rig.estimator.SetCurrentBitrate(875000);
    EXPECT_EQ(855225u, rig.Report(now + wait - 1, 0)) << wait;
    EXPECT_EQ(977400u, rig.Report(now + wait, 0)) << wait;
    now += wait;
  }
  EXPECT_EQ(1000000u, rig.estimator.NearMaxRate());
  // A decrease more than 102400 below the rate moves it there and restarts
  // the count.
  rig.estimator.SetCurrentBitrate(700000);
  now += 10000;
  EXPECT_EQ(612500u, rig.Report(now, 64));
  EXPECT_EQ(700000u, rig.estimator.NearMaxRate());
  EXPECT_EQ(1u, rig.estimator.NearMaxCount());
  // An increase at or above the rate clears it.
  EXPECT_EQ(802400u, rig.Report(now + 90000, 0));
  EXPECT_EQ(0u, rig.estimator.NearMaxRate());
  EXPECT_EQ(0u, rig.estimator.NearMaxCount());
}

TEST(BweSendEstimator, RembCapsTheTarget) {
  Rig rig;
  rig.estimator.SetBitrateLimits(0, 0);
  rig.estimator.SetCurrentBitrate(700000);
  rig.Report(30000, 0);  // target 802400
  uint32_t bitrate = 0;
  uint8_t loss = 9;
  uint16_t rtt = 0;
  EXPECT_TRUE(rig.estimator.UpdateRemb(500000, &bitrate, &loss, &rtt));
  EXPECT_EQ(500000u, bitrate);
  EXPECT_EQ(0, loss);
  EXPECT_EQ(40, rtt);
  EXPECT_FALSE(rig.estimator.UpdateRemb(600000, &bitrate, &loss, &rtt));
  EXPECT_EQ(0u, bitrate);
  EXPECT_FALSE(rig.estimator.UpdateRemb(0, &bitrate, &loss, &rtt));
  // The REMB caps the next action too.
  EXPECT_TRUE(rig.estimator.UpdateRemb(400000, &bitrate, &loss, &rtt));
  EXPECT_EQ(400000u, rig.Report(60000, 0));
}

TEST(BweSendEstimator, LimitsAndFloor) {
  struct Case {
    uint32_t min;
    uint32_t max;
    uint32_t current;
    uint32_t target;
  };
  const Case cases[] = {
      {0, 0, 50000, 204800},        // the current bitrate is at least 102400
      {0, 900000, 1000000, 900000},  // at most the max
      {2000000, 0, 1000000, 2000000},
      {0, 0, 4000000000u, 1000000000u},  // a max of 0 means 1000000000
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.estimator.SetBitrateLimits(c.min, c.max);
    rig.estimator.SetCurrentBitrate(c.current);
    EXPECT_EQ(c.target, rig.Report(30000, 0)) << c.current;
  }
  // Without limits ever set the maximum is the default as well.
  Rig bare;
  bare.estimator.SetCurrentBitrate(1000000);
  EXPECT_EQ(1102400u, bare.Report(30000, 0));
}

TEST(BweSendEstimator, TfrcRate) {
  EXPECT_EQ(0u, BweSendEstimator::CalcTfrcRate(0, 10));
  EXPECT_EQ(0u, BweSendEstimator::CalcTfrcRate(100, 0));
  uint32_t last = UINT32_MAX;
  for (const uint8_t loss : {1, 5, 25, 100, 255}) {
    const uint32_t rate = BweSendEstimator::CalcTfrcRate(100, loss);
    EXPECT_LT(rate, last) << int{loss};
    last = rate;
  }
  // p = 25/255, R = 0.1 s: the equation of RFC 5348 in bytes per second x 8.
  const double p = 25 / 255.0, r = 0.1;
  const double x = 1000 / (r * std::sqrt(2 * p / 3) + 12 * r * std::sqrt(3 * p / 8) * p * (1 + 32 * p * p));
  EXPECT_NEAR(x * 8, BweSendEstimator::CalcTfrcRate(100, 25), 1.0);
}

}  // namespace bwesend_estimator_test
