// The delay detector of one stream, driven by synthetic arrival traces:
// frame grouping (the filter first runs when the third group starts),
// reordered and wrapped timestamps, the over-use rule (at least two
// samples beyond the threshold with a positive, non-falling offset and
// more than 100 ms of accumulated over-use), under-use as soon as a
// negative offset passes the threshold, the threshold's adaptation, the
// noise floor and a filter that stays finite on extreme input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "modules/remote_bitrate_estimator/overuse_detector.h"
#include "test/rtpbase_trace_capture.h"

namespace bwerecv_detector_test {

using webrtc::DelayDetectorSettings;
using webrtc::DelayOveruseDetector;
using webrtc::kBwNormal;
using webrtc::kBwOverusing;
using webrtc::kBwUnderusing;
using webrtc::UsageSignal;

// A stream of one 1000-byte packet per frame group: groups `period_ms`
// apart on the sender's clock, arriving `period_ms + extra` apart, where
// extra is the queue's growth (positive) or drain (negative) per group.
class Trace {
 public:
  Trace(DelayOveruseDetector* detector, int period_ms) : detector_(detector), period_ms_(period_ms) {}

  void Group(double extra_ms) {
    arrival_ += period_ms_ + extra_ms;
    rtp_ += static_cast<uint32_t>(period_ms_ * 90);
    detector_->Update(1000, rtp_, static_cast<int64_t>(std::floor(arrival_)));
  }

 private:
  DelayOveruseDetector* detector_;
  int period_ms_;
  double arrival_ = 100000;
  uint32_t rtp_ = 12345;
};

// |min(n, 60) x offset| beyond the threshold, read from the outside.
bool BeyondThreshold(const DelayOveruseDetector& d) {
  return std::fabs(std::min<int>(d.DeltaCount(), 60) * d.Offset()) > d.Threshold();
}

TEST(BwerecvDetector, GroupsPacketsByTimestampAndFiltersFromTheThirdGroup) {
  rtpbase_trace::TraceCapture trace;
  DelayOveruseDetector d(0, 0, DelayDetectorSettings());
  EXPECT_EQ(-1, d.LastPacketTimeMs());
  // Group 1: three packets, the last one arriving first.
  d.Update(300, 9000, 1010);
  d.Update(200, 9000, 1000);
  d.Update(100, 9000, 1020);
  EXPECT_EQ(0, trace.Count("BWE: recv filter(TS="));
  // Group 2 starts: group 1 becomes the previous group, no filter yet.
  d.Update(500, 12000, 1040);
  EXPECT_EQ(1, trace.Count("BWE: recv filter(TS=9000 local=1020 size=600)"));
  EXPECT_EQ(0, trace.Count("BWE: recv filter(dTS="));
  EXPECT_EQ(0, d.DeltaCount());
  d.Update(700, 12000, 1055);
  // Group 3 starts: the filter compares group 2 with group 1.
  d.Update(100, 15000, 1075);
  EXPECT_EQ(1, trace.Count("BWE: recv filter(TS=12000 local=1055 size=1200)"));
  EXPECT_EQ(1, trace.Count("BWE: recv filter(dTS=33.333333 dLocal=35 dTime=1.666667 dSize=600.000000)"));
  EXPECT_EQ(1, d.DeltaCount());
  // With fewer than two deltas the detector says nothing.
  EXPECT_EQ(0, trace.Count("BWE: recv detector("));
  d.Update(100, 18000, 1108);
  EXPECT_EQ(2, d.DeltaCount());
  EXPECT_EQ(1, trace.Count("BWE: recv detector(offset="));
  EXPECT_EQ(1108, d.LastPacketTimeMs());
  // Every line is a stream-level RTP/RTCP line.
  EXPECT_EQ(trace.Count("BWE: recv "), trace.Count("BWE: recv ", webrtc::kTraceStream));
}

TEST(BwerecvDetector, ReorderedAndWrappedTimestamps) {
  struct Case {
    const char* name;
    uint32_t first;   // group 1's timestamp
    uint32_t second;  // group 2's timestamp
    uint32_t late;    // a late packet after group 2 started
    bool late_counts;
    const char* dts;  // the filter's timestamp delta, ms
  };
  const Case cases[] = {
      {"plain", 90000, 93000, 93000, true, "dTS=33.333333"},
      {"late packet of the previous group", 90000, 93000, 90000, false, "dTS=33.333333"},
      {"2^31 behind", 0x90000000u, 0x90000000u + 3000, 0x10000000u + 3000, false, "dTS=33.333333"},
      {"just under 2^31 ahead counts", 0x10000000u, 0x10000000u + 3000, 0x10000000u + 3000 + 0x7FFFFFFFu, true,
       nullptr},
      {"wrap", 0xFFFFFF00u, 0x00000100u, 0x00000100u, true, "dTS=5.688889"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtpbase_trace::TraceCapture trace;
    DelayOveruseDetector d(0, 0, DelayDetectorSettings());
    d.Update(1000, c.first, 5000);
    d.Update(1000, c.second, 5040);
    d.Update(400, c.late, 5050);
    EXPECT_EQ(5050, d.LastPacketTimeMs());  // even a dropped packet
    if (c.late == c.second || !c.late_counts) {
      // Start group 3 and read group 2's size and completion time.
      d.Update(1000, c.second + 6000, 5090);
      const char* expected = c.late_counts ? "local=5050 size=1400)" : "local=5040 size=1000)";
      EXPECT_EQ(1, trace.Count(expected));
      EXPECT_EQ(1, trace.Count(c.dts));
    } else {
      // An in-order jump: it started a new group.
      EXPECT_EQ(1, trace.Count("local=5040 size=1000)"));
      EXPECT_EQ(1, d.DeltaCount());
    }
  }
}

TEST(BwerecvDetector, GrowingQueueOverusesDrainingQueueUnderuses) {
  // Over-use needs more than 100 ms of accumulated over-use time: the
  // first sample beyond the threshold counts half a group period, each
  // further one a whole period; and at least two samples.
  struct Case {
    int period_ms;
    double growth_ms;  // queue growth per group
    int samples_to_overuse;
    bool drains_through_normal;  // slow groups can swing past it at once
  };
  const Case cases[] = {
      {30, 3.0, 4, true},     // 15 + 30 + 30 + 30 = 105
      {30, 10.0, 4, true},    // however steep the growth
      {60, 3.0, 3, true},     // 30 + 60 + 60 = 150
      {100, 5.0, 2, true},    // 50 + 100
      {250, 20.0, 2, false},  // 125 alone would do, but one sample never suffices
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.period_ms << " growth " << c.growth_ms);
    DelayOveruseDetector d(0, 0, DelayDetectorSettings());
    Trace t(&d, c.period_ms);
    for (int i = 0; i < 30; ++i) {
      t.Group(0);
      ASSERT_EQ(kBwNormal, d.Signal());
    }
    int beyond = 0;
    int groups = 0;
    while (d.Signal() != kBwOverusing && groups < 2000) {
      t.Group(c.growth_ms);
      ++groups;
      beyond = BeyondThreshold(d) ? beyond + 1 : 0;
      ASSERT_GE(d.Offset(), -1e-9);
      if (d.Signal() != kBwOverusing) {
        ASSERT_NE(kBwUnderusing, d.Signal());
      }
    }
    ASSERT_EQ(kBwOverusing, d.Signal());
    EXPECT_EQ(c.samples_to_overuse, beyond);
    // The queue drains: the offset falls back below the threshold
    // (normal), then passes it negatively (under-use).
    bool seen_normal = false;
    groups = 0;
    while (d.Signal() != kBwUnderusing && groups < 5000) {
      t.Group(-c.growth_ms);
      ++groups;
      if (d.Signal() == kBwNormal) seen_normal = true;
    }
    ASSERT_EQ(kBwUnderusing, d.Signal());
    EXPECT_EQ(c.drains_through_normal, seen_normal);
    EXPECT_LT(d.Offset(), 0);
    EXPECT_TRUE(BeyondThreshold(d));
    // A steady queue brings it back to normal.
    groups = 0;
    while (d.Signal() != kBwNormal && groups < 5000) {
      t.Group(0);
      ++groups;
    }
    EXPECT_EQ(kBwNormal, d.Signal());
  }
}

TEST(BwerecvDetector, SteadyOrJitteryArrivalStaysNormal) {
  for (const int jitter : {0, 2, 5}) {
    SCOPED_TRACE(jitter);
    DelayOveruseDetector d(0, 0, DelayDetectorSettings());
    Trace t(&d, 33);
    for (int i = 0; i < 3000; ++i) {
      // Zero-mean jitter: +j, -j, 0.
      t.Group(i % 3 == 0 ? jitter : (i % 3 == 1 ? -jitter : 0));
      ASSERT_NE(kBwOverusing, d.Signal()) << i;
    }
  }
}

TEST(BwerecvDetector, AdaptThresholdIsRelativeToTheStartValue) {
  DelayOveruseDetector d(0, 0, DelayDetectorSettings());
  EXPECT_EQ(25.0, d.Threshold());
  d.AdaptThreshold(webrtc::kRcNearMax);
  EXPECT_EQ(12.5, d.Threshold());
  d.AdaptThreshold(webrtc::kRcNearMax);
  EXPECT_EQ(12.5, d.Threshold());
  d.AdaptThreshold(webrtc::kRcAboveMax);
  EXPECT_EQ(12.5, d.Threshold());
  d.AdaptThreshold(webrtc::kRcMaxUnknown);
  EXPECT_EQ(25.0, d.Threshold());
  d.AdaptThreshold(static_cast<webrtc::MaxRateRegion>(7));
  EXPECT_EQ(25.0, d.Threshold());
  DelayDetectorSettings settings;
  settings.initial_threshold = 40.0;
  DelayOveruseDetector other(0, 0, settings);
  other.AdaptThreshold(webrtc::kRcAboveMax);
  EXPECT_EQ(20.0, other.Threshold());
}

TEST(BwerecvDetector, NoiseVarianceFloorAndFreezeAndDeltaCountCap) {
  DelayOveruseDetector d(0, 0, DelayDetectorSettings());
  Trace t(&d, 30);
  for (int i = 0; i < 20000; ++i) t.Group(0);
  // Perfectly regular arrival: the variance decays to its floor.
  EXPECT_EQ(1e-7, d.NoiseVariance());
  EXPECT_EQ(1000, d.DeltaCount());
  // Beyond the threshold the noise estimate is frozen.
  while (!BeyondThreshold(d)) t.Group(2.0);
  const double frozen = d.NoiseVariance();
  for (int i = 0; i < 5 && BeyondThreshold(d); ++i) {
    t.Group(2.0);
    EXPECT_EQ(frozen, d.NoiseVariance());
  }
}

TEST(BwerecvDetector, ExtremeInputKeepsTheFilterFinite) {
  // Huge size swings, long gaps and arrival times running backwards.
  struct Case {
    const char* name;
    uint16_t small, large;
    int64_t gap_ms;
  };
  const Case cases[] = {
      {"size swings", 1, 65535, 33},
      {"long gaps", 1000, 1000, 100000000},
      {"backwards", 50000, 10, -40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DelayOveruseDetector d(0, 0, DelayDetectorSettings());
    uint32_t rtp = 0;
    int64_t arrival = 1000000000;
    for (int i = 0; i < 3000; ++i) {
      rtp += 3000;
      arrival += (i % 7 == 0) ? c.gap_ms : 33;
      // Key-frame-like groups of many large packets between small ones.
      const int packets = (i % 10 == 0) ? 40 : 1;
      for (int p = 0; p < packets; ++p) d.Update(i % 10 == 0 ? c.large : c.small, rtp, arrival);
      ASSERT_TRUE(std::isfinite(d.Offset())) << i;
      ASSERT_TRUE(std::isfinite(d.NoiseVariance())) << i;
      ASSERT_GE(d.NoiseVariance(), 1e-7) << i;
    }
  }
}

TEST(BwerecvDetector, FilterStartsOverWhenRoundingBreaksItsCovariance) {
  // A sender whose timestamps leap 0x10000000 ticks (about 50 minutes) per
  // frame, frames of 0 and 65535 bytes alternating, all arriving at once:
  // rounding leaves the covariance without its positive semi-definite
  // form. The filter starts over from its start values instead of going on
  // from it (or stopping the program).
  DelayOveruseDetector d(0, 0, DelayDetectorSettings());
  uint32_t rtp = 0;
  int64_t arrival = 1000;
  for (int i = 0; i < 8; ++i) {
    rtp += 0x10000000u;
    d.Update(i % 2 ? 65535 : 0, rtp, arrival);
  }
  EXPECT_EQ(0.0, d.Offset());
  EXPECT_EQ(50.0, d.NoiseVariance());
  // And it goes on working: steady, then a growing queue.
  for (int i = 0; i < 200; ++i) {
    rtp += 2700;
    arrival += 30;
    d.Update(1000, rtp, arrival);
  }
  EXPECT_EQ(kBwNormal, d.Signal());
  for (int i = 0; i < 2000 && d.Signal() != kBwOverusing; ++i) {
    rtp += 2700;
    arrival += 33;
    d.Update(1000, rtp, arrival);
  }
  EXPECT_EQ(kBwOverusing, d.Signal());
}

}  // namespace bwerecv_detector_test
