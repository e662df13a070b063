// The exponential filter's weighting and cap, and the frame dropper's
// leaky bucket: key-frame pay-back, drop ratio, drop patterns, budget
// changes and the disabled state.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/video_coding/main/source/exp_filter.h"
#include "modules/video_coding/main/source/frame_dropper.h"

namespace vcmopt_dropper_test {

using namespace webrtc;

TEST(VcmOptExpFilter, ApplyTable) {
  struct Case {
    float alpha;
    float start;  // -1: fresh filter
    float exponent;
    float sample;
    float expected;
  };
  const Case cases[] = {
      {0.5f, -1.0f, 1.0f, 7.0f, 7.0f},     // first sample whatever alpha
      {0.9999f, -1.0f, 30.0f, 3.0f, 3.0f},  // ... and whatever exponent
      {0.9f, 10.0f, 1.0f, 20.0f, 11.0f},    // 0.9 x 10 + 0.1 x 20
      {0.5f, 8.0f, 2.0f, 0.0f, 2.0f},       // 0.5^2 x 8
      {0.3f, 10.0f, 0.0f, 100.0f, 10.0f},   // exponent 0: unchanged
      {0.9999f, 2.0f, 1000.0f, 4.0f, 2.1903f},  // 0.9048 x 2 + 0.0952 x 4
  };
  for (const Case& c : cases) {
    ExpAvgFilter f(c.alpha);
    if (c.start != -1.0f) f.Apply(1.0f, c.start);
    EXPECT_NEAR(c.expected, f.Apply(c.exponent, c.sample), 1e-4) << c.alpha << " " << c.exponent;
  }
}

TEST(VcmOptExpFilter, CapResetAndAlpha) {
  ExpAvgFilter f(0.9f, 0.96f);
  EXPECT_EQ(-1.0f, f.Value());
  float last = 0.0f;
  for (int i = 0; i < 200; ++i) {
    last = f.Apply(1.0f, 1.0f);
    EXPECT_LE(last, 0.96f);
  }
  EXPECT_FLOAT_EQ(0.96f, last);

  // Reset keeps the cap: even a first sample is capped.
  f.Reset(0.5f);
  EXPECT_EQ(-1.0f, f.Value());
  EXPECT_FLOAT_EQ(0.96f, f.Apply(1.0f, 5.0f));
  f.Reset(0.5f);
  f.Apply(1.0f, 0.4f);
  f.SetAlpha(0.0f);  // all weight on the new sample
  EXPECT_FLOAT_EQ(0.2f, f.Apply(1.0f, 0.2f));
}

TEST(VcmOptFrameDropper, DefaultsDropNothing) {
  EncoderFrameDropper d;
  EXPECT_FALSE(d.ShouldDrop());
  EXPECT_FLOAT_EQ(30.0f, d.EffectiveFrameRate(30));
  EXPECT_NEAR(1.0f / 300.0f, d.KeyFrameRatio(), 1e-7);
  EXPECT_FLOAT_EQ(300.0f, d.TargetKbps());
  EXPECT_FLOAT_EQ(150.0f, d.BucketLimitKbit());
  EXPECT_EQ(0.0f, d.DropRatio());
  // Leaking an empty bucket keeps it empty and the ratio at 0.
  for (int i = 0; i < 10; ++i) {
    d.LeakFrameBudget(30);
    EXPECT_FALSE(d.ShouldDrop());
  }
  EXPECT_EQ(0.0f, d.BucketLevelKbit());
  // A frame rate of 0 leaks nothing.
  d.AddFrame(1000, true);  // 8 kbit
  d.LeakFrameBudget(0);
  EXPECT_FLOAT_EQ(8.0f, d.BucketLevelKbit());
}

TEST(VcmOptFrameDropper, KeyFramePaidBackOverSpread) {
  EncoderFrameDropper d;
  d.AddFrame(30000, false);  // 240 kbit: the average becomes 240, nothing above it
  EXPECT_EQ(0.0f, d.BucketLevelKbit());
  EXPECT_FLOAT_EQ(240.0f, d.KeyFrameSizeAverage());
  EXPECT_NEAR(0.99f / 300.0f + 0.01f, d.KeyFrameRatio(), 1e-6);  // 0.0133
  // 1 / 0.0133 = 75 is not below the spread 15: 15 frames pay it back.
  EXPECT_EQ(15, d.KeyFrameCompensationCount());
  // Each of the 15 leaks at 30 fps: budget 300 / 30 - 240 / 15 = -6.
  for (int i = 1; i <= 15; ++i) {
    d.LeakFrameBudget(30);
    EXPECT_NEAR(6.0f * i, d.BucketLevelKbit(), 1e-3) << i;
  }
  EXPECT_EQ(0, d.KeyFrameCompensationCount());
  d.LeakFrameBudget(30);  // a plain budget of 10 again
  EXPECT_NEAR(80.0f, d.BucketLevelKbit(), 1e-3);
  EXPECT_EQ(0.0f, d.DropRatio());  // never above the limit of 150

  // A key frame larger than the average charges the excess at once.
  d.AddFrame(60000, false);  // 480 kbit; average 0.9 x 240 + 0.1 x 480 = 264
  EXPECT_NEAR(80.0f + 480.0f - 264.0f, d.BucketLevelKbit(), 1e-3);
}

// Keeps the bucket above its limit and returns the drop pattern of the
// frames after the warm-up.
std::vector<bool> DropPattern(float incoming_fps, int frames) {
  EncoderFrameDropper d;
  d.SetBudget(100.0f, incoming_fps);  // limit 50 kbit, level cap 300 kbit
  std::vector<bool> pattern;
  for (int i = 0; i < 200 + frames; ++i) {
    d.LeakFrameBudget(30);
    const bool drop = d.ShouldDrop();
    if (!drop) d.AddFrame(25000, true);  // 200 kbit per encoded frame
    if (i >= 200) pattern.push_back(drop);
  }
  EXPECT_FLOAT_EQ(0.96f, d.DropRatio());
  EXPECT_GT(d.BucketLevelKbit(), d.BucketLimitKbit());
  return pattern;
}

TEST(VcmOptFrameDropper, SaturatedRatioDropsInRuns) {
  struct Case {
    float incoming_fps;
    int drops_per_kept;
  };
  // 0.96 gives (int)(1 / 0.04 - 1 + 0.5) = 24; incoming x 4 s lowers the
  // run only below 6 fps.
  const Case cases[] = {{30.0f, 24}, {6.0f, 24}, {5.0f, 20}};
  for (const Case& c : cases) {
    const std::vector<bool> p = DropPattern(c.incoming_fps, 3 * (c.drops_per_kept + 1) + 1);
    size_t first_keep = 0;
    while (first_keep < p.size() && p[first_keep]) ++first_keep;
    ASSERT_LT(first_keep + 2 * (c.drops_per_kept + 1), p.size());
    for (int cycle = 0; cycle < 2; ++cycle) {
      const size_t base = first_keep + 1 + cycle * (c.drops_per_kept + 1);
      for (int k = 0; k < c.drops_per_kept; ++k) {
        EXPECT_TRUE(p[base + k]) << c.incoming_fps << " cycle " << cycle << " k " << k;
      }
      EXPECT_FALSE(p[base + c.drops_per_kept]) << c.incoming_fps;
    }
  }
}

TEST(VcmOptFrameDropper, LowRatioKeepsFramesBetweenDrops) {
  struct Case {
    int leaks_above_limit;  // ratio 0.1, 0.19, 0.271
    int kept_per_drop;
  };
  const Case cases[] = {{1, 9}, {2, 4}, {3, 3}};
  for (const Case& c : cases) {
    EncoderFrameDropper d;
    d.SetBudget(100.0f, 30.0f);  // limit 50 kbit, 3.333 kbit leak per frame at 30 fps
    d.AddFrame(7000, true);      // 56 kbit
    for (int i = 0; i < c.leaks_above_limit; ++i) {
      if (i > 0) d.AddFrame(417, true);  // refills the leak: level stays near 52.7
      d.LeakFrameBudget(30);
      EXPECT_GT(d.BucketLevelKbit(), 50.0f);
      EXPECT_LE(d.BucketLevelKbit(), 65.0f);  // below 1.3 x limit: alpha 0.9
    }
    const float ratio = d.DropRatio();
    EXPECT_NEAR(1.0f - std::pow(0.9f, static_cast<float>(c.leaks_above_limit)), ratio, 1e-5);
    EXPECT_NEAR(30.0f * (1.0f - ratio), d.EffectiveFrameRate(30), 1e-4);
    // The first crossing restarted the counter: drop, then kept frames.
    for (int cycle = 0; cycle < 2; ++cycle) {
      EXPECT_TRUE(d.ShouldDrop()) << c.leaks_above_limit << " cycle " << cycle;
      for (int k = 0; k < c.kept_per_drop; ++k) {
        EXPECT_FALSE(d.ShouldDrop()) << c.leaks_above_limit << " k " << k;
      }
    }
  }
}

TEST(VcmOptFrameDropper, BudgetChangesScaleTheLevel) {
  struct Case {
    float new_rate;
    float expected_level;
  };
  // Level 200 kbit at 300 kbps. A lower rate with the level over the new
  // limit (rate x 0.5 s) scales it by new / old; a higher one leaves it.
  const Case cases[] = {
      {150.0f, 100.0f},
      {50.0f, 200.0f * 50.0f / 300.0f},
      {450.0f, 200.0f},
      {300.0f, 200.0f},
  };
  for (const Case& c : cases) {
    EncoderFrameDropper d;
    d.AddFrame(25000, true);
    ASSERT_FLOAT_EQ(200.0f, d.BucketLevelKbit());
    d.SetBudget(c.new_rate, 30.0f);
    EXPECT_NEAR(c.expected_level, d.BucketLevelKbit(), 1e-3) << c.new_rate;
    EXPECT_FLOAT_EQ(c.new_rate * 0.5f, d.BucketLimitKbit());
  }
  // A lower rate with the level under the new limit leaves it alone.
  EncoderFrameDropper d;
  d.AddFrame(12500, true);  // 100 kbit
  d.SetBudget(250.0f, 30.0f);
  EXPECT_FLOAT_EQ(100.0f, d.BucketLevelKbit());
  // The level never exceeds target x 3 s.
  d.AddFrame(125000, true);  // 1000 kbit
  EXPECT_FLOAT_EQ(750.0f, d.BucketLevelKbit());
}

TEST(VcmOptFrameDropper, DisabledIsNeutral) {
  EncoderFrameDropper d;
  d.SetBudget(10.0f, 30.0f);
  d.Enable(false);
  for (int i = 0; i < 50; ++i) {
    d.AddFrame(50000, i % 10 != 0);
    d.LeakFrameBudget(30);
    EXPECT_FALSE(d.ShouldDrop());
  }
  EXPECT_EQ(0.0f, d.BucketLevelKbit());
  EXPECT_EQ(0.0f, d.DropRatio());
  EXPECT_FLOAT_EQ(25.0f, d.EffectiveFrameRate(25));
  // Enabled again it works from the state it kept.
  d.Enable(true);
  d.AddFrame(50000, true);
  EXPECT_FLOAT_EQ(30.0f, d.BucketLevelKbit());  // capped at 10 x 3
}

}  // namespace vcmopt_dropper_test
