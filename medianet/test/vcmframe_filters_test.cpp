// The decode-time maximum filter's buckets and 20-second window, and the
// content metrics' long-term and short-term averages.

#include <gtest/gtest.h>

#include "modules/video_coding/main/source/codec_timer.h"
#include "modules/video_coding/main/source/content_metrics_processing.h"

namespace vcmframe_filters_test {

using namespace webrtc;

TEST(VcmFrameDecodeTimeFilter, FirstSampleAndBuckets) {
  DecodeTimeMaxFilter f;
  EXPECT_EQ(12, f.AddDecodeTime(100, 112));
  EXPECT_EQ(0, f.MaxDecodeTimeMs());
  EXPECT_EQ(10, f.AddDecodeTime(-10, 0));
  EXPECT_EQ(10, f.MaxDecodeTimeMs());  // first entry (10, 0)
  f.AddDecodeTime(470, 500);           // same bucket
  EXPECT_EQ(30, f.MaxDecodeTimeMs(kFrameKindKey));
  f.AddDecodeTime(1195, 1200);  // writes (30, 1200); the 5 is dropped
  EXPECT_EQ(30, f.MaxDecodeTimeMs());
  f.AddDecodeTime(2195, 2199);  // 999 ms after: joins the bucket
  EXPECT_EQ(30, f.MaxDecodeTimeMs());
  f.AddDecodeTime(2197, 2200);  // 1000 ms after: writes (4, 2200)
  EXPECT_EQ(30, f.MaxDecodeTimeMs());
  // Negative durations are returned and recorded as they are.
  EXPECT_EQ(-5, f.AddDecodeTime(2305, 2300));
}

TEST(VcmFrameDecodeTimeFilter, TwentySecondWindow) {
  struct Case {
    int64_t now;
    int32_t expected;
  };
  // (50, 0) is the newest entry, then a bucket with 7 is written at 1000.
  const Case cases[] = {{20000, 50}, {20001, 7}};
  for (const auto& c : cases) {
    DecodeTimeMaxFilter f;
    f.AddDecodeTime(0, 0);
    f.AddDecodeTime(-50, 0);   // entry (50, 0)
    f.AddDecodeTime(993, 1000);  // entry (7, 1000)
    f.AddDecodeTime(c.now - 1, c.now);
    EXPECT_EQ(c.expected, f.MaxDecodeTimeMs()) << c.now;
  }

  DecodeTimeMaxFilter f;
  f.AddDecodeTime(0, 0);
  f.AddDecodeTime(-99, 0);  // entry (99, 0), the oldest
  for (int i = 1; i <= 20; ++i) f.AddDecodeTime(i * 1000 - 1, i * 1000);
  // 21 entries written: the 99 has dropped out though 20000 ms is within
  // the window.
  EXPECT_EQ(1, f.MaxDecodeTimeMs());

  f.Clear();
  EXPECT_EQ(0, f.MaxDecodeTimeMs());
  EXPECT_EQ(40, f.AddDecodeTime(0, 40));
  EXPECT_EQ(0, f.MaxDecodeTimeMs());
}

TEST(VcmFrameContentMetrics, Averages) {
  ContentMetricsAverager a;
  EXPECT_EQ(nullptr, a.ShortTermAverage());
  const ContentMetrics* lt = a.LongTermAverage();
  ASSERT_NE(nullptr, lt);
  EXPECT_EQ(0.0f, lt->m0);
  EXPECT_EQ(0, a.AddMetrics(nullptr));
  EXPECT_EQ(nullptr, a.ShortTermAverage());

  ContentMetrics big{150, 150, 150, 150};
  a.AddMetrics(&big);
  EXPECT_FLOAT_EQ(1.0f, lt->m0);
  EXPECT_FLOAT_EQ(1.0f, lt->m1);
  EXPECT_FLOAT_EQ(1.0f, lt->m2);
  EXPECT_FLOAT_EQ(1.0f, lt->m3);

  EXPECT_EQ(0, a.Clear());
  EXPECT_EQ(0.0f, lt->m0);
  ContentMetrics s1{1, 2, 3, 4}, s2{3, 6, 5, 8};
  a.AddMetrics(&s1);
  a.AddMetrics(&s2);
  const ContentMetrics* st = a.ShortTermAverage();
  ASSERT_NE(nullptr, st);
  EXPECT_FLOAT_EQ(2.0f, st->m0);
  EXPECT_FLOAT_EQ(4.0f, st->m1);
  EXPECT_EQ(0.0f, st->m2);
  EXPECT_EQ(0.0f, st->m3);
  a.ClearShortTerm();
  EXPECT_EQ(nullptr, a.ShortTermAverage());
  EXPECT_EQ(lt, a.LongTermAverage());

  ContentMetricsAverager b;
  b.SetFrameRate(30);
  EXPECT_FLOAT_EQ(1.0f / 300.0f, b.RecursiveFactor());
  ContentMetrics m{300, 0, 0, 0};
  b.AddMetrics(&m);
  EXPECT_FLOAT_EQ(1.0f, b.LongTermAverage()->m0);
  b.SetFrameRate(15);
  EXPECT_FLOAT_EQ(1.0f / 150.0f, b.RecursiveFactor());
  b.SetFrameRate(0);
  EXPECT_FLOAT_EQ(1.0f / 150.0f, b.RecursiveFactor());
}

}  // namespace vcmframe_filters_test
