// The bitrate plan of the send streams, from the meeting band.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "webrtchelper.h"

namespace mtrtcmp {
namespace {

// Checks the bitrate plan that is calculated from a meeting band given in kbit/s, with results in
// bit/s. A record is made with initWithMeetingBand, which already fills in the values for camera
// on and no second stream; calculateWithSecondStream then changes the same record in place. The
// tests cover published rows, the bands where limits switch, the camera being off, and bands so
// small that subtraction or unsigned conversion would otherwise go wrong.
struct CorePlanRow {
  int32_t band;
  uint32_t lowMax, lowMin;
  uint32_t midMax, midMin;
  bool highActive;
  uint32_t highMax, highMin;
  uint32_t pcMin, pcCur, pcMax;              // main send connection, no second stream
  uint32_t pcSecMin, pcSecCur, pcSecMax;     // main send connection, second stream on
  uint32_t secEncMax, secEncMin;             // the second stream's encoding
  uint32_t secPcMin, secPcCur, secPcMax;     // the second send connection
};

// The published examples, camera on.
constexpr CorePlanRow kCorePlanRows[] = {
    {512, 120000, 30000, 300000, 90000, false, 0, 0, 200000, 356000, 512000, 100000, 106000, 112000, 400000, 30000,
     300000, 350000, 400000},
    {768, 120000, 30000, 300000, 90000, false, 0, 0, 200000, 484000, 768000, 100000, 234000, 368000, 400000, 30000,
     300000, 350000, 400000},
    {1024, 120000, 30000, 300000, 90000, true, 614400, 200000, 200000, 612000, 1024000, 100000, 357200, 614400,
     409600, 30000, 300000, 354800, 409600},
    {2048, 204800, 30000, 512000, 150000, true, 1228800, 350000, 200000, 1124000, 2048000, 100000, 664400, 1228800,
     819200, 30000, 300000, 559600, 819200},
    {4096, 409600, 30000, 1024000, 150000, true, 2457600, 350000, 200000, 2148000, 4096000, 100000, 1278800, 2457600,
     1600000, 30000, 300000, 969200, 1638400},
    {8192, 500000, 30000, 1200000, 150000, true, 4915200, 350000, 200000, 4196000, 8192000, 100000, 2507600, 4915200,
     1600000, 30000, 300000, 1788400, 3276800},
};

// The rows follow simple proportions. At 2048 the high encoding gets 0.6 of the band, 1228800, and
// the second stream 0.4, 819200. Each connection's current value is the midpoint of its minimum
// and maximum, for example (200000 + 2048000) / 2 = 1124000.
TEST(CorePlan, PublishedExamplesEveryColumn) {
  for (const CorePlanRow& row : kCorePlanRows) {
    SCOPED_TRACE("band " + std::to_string(row.band));
    auto plan = RtcEncodingParametersData::initWithMeetingBand(row.band);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->meetingBand, row.band);
    EXPECT_TRUE(plan->minEncodingParametersIsActive);
    // A tenth of the band, held between 120000 and 500000: 2048 gives 204800, 512 is raised from
    // 51200, and 8192 is cut from 819200.
    EXPECT_EQ(plan->minEncodingParametersMaxBitrate, row.lowMax);
    EXPECT_EQ(plan->minEncodingParametersMinBitrate, row.lowMin);
    EXPECT_TRUE(plan->midEncodingParametersIsActive);
    // A quarter of the band, held between 300000 and 1200000: 4096 gives 1024000, while 8192 would
    // give 2048000 and is cut.
    EXPECT_EQ(plan->midEncodingParametersMaxBitrate, row.midMax);
    EXPECT_EQ(plan->midEncodingParametersMinBitrate, row.midMin);
    EXPECT_EQ(plan->maxEncodingParametersIsActive, row.highActive);
    EXPECT_EQ(plan->maxEncodingParametersMaxBitrate, row.highMax);
    EXPECT_EQ(plan->maxEncodingParametersMinBitrate, row.highMin);
    // the initial values are the maxima of the first plan
    EXPECT_EQ(plan->minEncodingParametersInitBitrate, row.lowMax);
    EXPECT_EQ(plan->midEncodingParametersInitBitrate, row.midMax);
    EXPECT_EQ(plan->maxEncodingParametersInitBitrate, row.highMax);
    EXPECT_EQ(plan->mainStreamSendPeerConnectionMinBitrate, row.pcMin);
    EXPECT_EQ(plan->mainStreamSendPeerConnectionCurrentBitrate, row.pcCur);
    EXPECT_EQ(plan->mainStreamSendPeerConnectionMaxBitrate, row.pcMax);
    // The encoding stops at 1600000, but its connection's maximum does not: at 8192 they are
    // 1600000 and 3276800. Both start from at least 400000.
    EXPECT_EQ(plan->secondStreamEncodingParametersMaxBitrate, row.secEncMax);
    EXPECT_EQ(plan->secondStreamEncodingParametersMinBitrate, row.secEncMin);
    EXPECT_EQ(plan->secondStreamSendPeerConnectionMinBitrate, row.secPcMin);
    EXPECT_EQ(plan->secondStreamSendPeerConnectionCurrentBitrate, row.secPcCur);
    EXPECT_EQ(plan->secondStreamSendPeerConnectionMaxBitrate, row.secPcMax);

    // With the second stream on, the main connection gives up that stream's share: 2048000 -
    // 819200 = 1228800, and at 512 it is 512000 - 400000 = 112000. Its minimum drops from 200000
    // to 100000.
    plan->calculateWithSecondStream(true, true);
    EXPECT_EQ(plan->mainStreamSendPeerConnectionMinBitrate, row.pcSecMin);
    EXPECT_EQ(plan->mainStreamSendPeerConnectionCurrentBitrate, row.pcSecCur);
    EXPECT_EQ(plan->mainStreamSendPeerConnectionMaxBitrate, row.pcSecMax);
    // the second stream's values are made once, with the record
    EXPECT_EQ(plan->secondStreamEncodingParametersMaxBitrate, row.secEncMax);
    EXPECT_EQ(plan->secondStreamSendPeerConnectionMaxBitrate, row.secPcMax);
  }
}

// The result is cut to an integer, not rounded. Rounding, or multiplying in another order, can
// turn 921599 into 921600 and fail this test.
TEST(CorePlan, HighMaximumIsTruncatedAsComputed) {
  // (0.6 x 1536) x 1000 is just below 921600 in double precision.
  EXPECT_EQ(RtcEncodingParametersData::initWithMeetingBand(1536)->maxEncodingParametersMaxBitrate, 921599u);
}

TEST(CorePlan, HighAndMiddleMinimumsChangeAt1024And2048) {
  // Each limit is tried on both sides. At 1024 the high encoding comes on with a minimum of
  // 200000; at 2048 that minimum rises to 350000, and the middle one moves from 90000 to 150000.
  struct Edge {
    int32_t band;
    bool highActive;
    uint32_t highMax, highMin, midMin;
  };
  constexpr Edge kEdges[] = {
      {1023, false, 0, 0, 90000},
      {1024, true, 614400, 200000, 90000},
      {2047, true, 1228200, 200000, 90000},
      {2048, true, 1228800, 350000, 150000},
  };
  for (const Edge& e : kEdges) {
    SCOPED_TRACE("band " + std::to_string(e.band));
    auto plan = RtcEncodingParametersData::initWithMeetingBand(e.band);
    EXPECT_EQ(plan->maxEncodingParametersIsActive, e.highActive);
    EXPECT_EQ(plan->maxEncodingParametersMaxBitrate, e.highMax);
    EXPECT_EQ(plan->maxEncodingParametersMinBitrate, e.highMin);
    EXPECT_EQ(plan->midEncodingParametersMinBitrate, e.midMin);
    EXPECT_TRUE(plan->midEncodingParametersIsActive);
  }
}

TEST(CorePlan, CameraOffGivesFixedEncodingsAndKeepsConnectionValues) {
  for (int32_t band : {384, 1024, 8192}) {
    SCOPED_TRACE("band " + std::to_string(band));
    auto plan = RtcEncodingParametersData::initWithMeetingBand(band);
    // Copied before the recalculation, because it overwrites the record in place.
    const uint32_t pcMin = plan->mainStreamSendPeerConnectionMinBitrate;
    const uint32_t pcCur = plan->mainStreamSendPeerConnectionCurrentBitrate;
    const uint32_t pcMax = plan->mainStreamSendPeerConnectionMaxBitrate;
    // The second stream is on in this call, which with the camera on would lower the connection
    // minimum. With the camera off the connection values stay as they were, and the encodings no
    // longer depend on the band.
    plan->calculateWithSecondStream(true, false);
    EXPECT_TRUE(plan->maxEncodingParametersIsActive);
    EXPECT_TRUE(plan->midEncodingParametersIsActive);
    EXPECT_TRUE(plan->minEncodingParametersIsActive);
    EXPECT_EQ(plan->maxEncodingParametersMaxBitrate, 210000u);
    EXPECT_EQ(plan->maxEncodingParametersMinBitrate, 50000u);
    EXPECT_EQ(plan->midEncodingParametersMaxBitrate, 80000u);
    EXPECT_EQ(plan->midEncodingParametersMinBitrate, 30000u);
    EXPECT_EQ(plan->minEncodingParametersMaxBitrate, 50000u);
    EXPECT_EQ(plan->minEncodingParametersMinBitrate, 20000u);
    EXPECT_EQ(plan->mainStreamSendPeerConnectionMinBitrate, pcMin);
    EXPECT_EQ(plan->mainStreamSendPeerConnectionCurrentBitrate, pcCur);
    EXPECT_EQ(plan->mainStreamSendPeerConnectionMaxBitrate, pcMax);
    // back on: the camera values again
    plan->calculateWithSecondStream(false, true);
    // 30000 belongs to the camera plan and 20000 to the fixed one, so this value tells which of
    // the two is in force.
    EXPECT_EQ(plan->minEncodingParametersMinBitrate, 30000u);
  }
}

TEST(CorePlan, SmallBandWithoutSecondStreamUsesTheBandThroughout) {
  auto plan = RtcEncodingParametersData::initWithMeetingBand(150);
  // The usual minimum of 200000 would exceed the 150000 available, so it is lowered to the band;
  // minimum, current and maximum then meet in one value.
  EXPECT_EQ(plan->mainStreamSendPeerConnectionMinBitrate, 150000u);
  EXPECT_EQ(plan->mainStreamSendPeerConnectionCurrentBitrate, 150000u);
  EXPECT_EQ(plan->mainStreamSendPeerConnectionMaxBitrate, 150000u);
}

// With the second stream on below 1024 the estimator's values come from
// subtractions that leave the order below 500 kbit/s and would wrap below
// 400: they stay in order and never fall below the minimum.
TEST(CorePlan, SecondStreamOnSmallBandsKeepsEstimatorValuesInOrder) {
  for (int32_t band : {0, 150, 299, 384, 399, 499, 500, 512, 1023}) {
    SCOPED_TRACE("band " + std::to_string(band));
    auto plan = RtcEncodingParametersData::initWithMeetingBand(band);
    plan->calculateWithSecondStream(true, true);
    const uint32_t mn = plan->mainStreamSendPeerConnectionMinBitrate;
    const uint32_t cur = plan->mainStreamSendPeerConnectionCurrentBitrate;
    const uint32_t mx = plan->mainStreamSendPeerConnectionMaxBitrate;
    EXPECT_EQ(mn, 100000u);
    EXPECT_LE(mn, cur);
    EXPECT_LE(cur, mx);
    // For very small bands the ceiling is the fixed minimum: band 0 allows 100000, band 150 allows
    // 150000. The larger value is picked in signed arithmetic before the cast, so it cannot be
    // negative.
    EXPECT_LE(mx, static_cast<uint32_t>(std::max(band * 1000, 100000)));
  }
  // from 500 on the published values stand unchanged
  auto at500 = RtcEncodingParametersData::initWithMeetingBand(500);
  at500->calculateWithSecondStream(true, true);
  // 500000 - 400000 leaves exactly the minimum of 100000, so all three values coincide; this is
  // the lowest band at which the plain subtraction keeps the order.
  EXPECT_EQ(at500->mainStreamSendPeerConnectionMaxBitrate, 100000u);
  EXPECT_EQ(at500->mainStreamSendPeerConnectionCurrentBitrate, 100000u);
  auto at1023 = RtcEncodingParametersData::initWithMeetingBand(1023);
  at1023->calculateWithSecondStream(true, true);
  // 1023000 - 400000 = 623000, and the midpoint with 100000 is 361500.
  EXPECT_EQ(at1023->mainStreamSendPeerConnectionMaxBitrate, 623000u);
  EXPECT_EQ(at1023->mainStreamSendPeerConnectionCurrentBitrate, 361500u);
}

// The results are unsigned: -5000 converted directly to 32 bits would read as 4294962296. A
// negative band therefore has to count as 0 before the conversion.
TEST(CorePlan, NegativeBandGivesNoBitrateAndNoWrap) {
  auto plan = RtcEncodingParametersData::initWithMeetingBand(-5);
  EXPECT_EQ(plan->maxEncodingParametersMaxBitrate, 0u);
  EXPECT_EQ(plan->mainStreamSendPeerConnectionMinBitrate, 0u);
  EXPECT_EQ(plan->mainStreamSendPeerConnectionCurrentBitrate, 0u);
  EXPECT_EQ(plan->mainStreamSendPeerConnectionMaxBitrate, 0u);
  // The second connection's maximum has its own floor of 400000, which holds even when the band
  // offers nothing.
  EXPECT_EQ(plan->secondStreamSendPeerConnectionMaxBitrate, 400000u);
}

}  // namespace
}  // namespace mtrtcmp
