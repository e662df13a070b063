// The bitrate meter on a simulated clock.

#include <gtest/gtest.h>

#include "kit/clock.h"
#include "modules/rtp_rtcp/source/bitrate_meter.h"

namespace rtpbase_bitrate_test {

using namespace webrtc;

class RtpBaseBitrateTest : public ::testing::Test {
 protected:
  RtpBaseBitrateTest() : clock_(0), meter_(&clock_) {}

  // Starts the first interval (the first tick finds more than 10 s since 0).
  void Start() {
    clock_.AdvanceTimeMilliseconds(20000);
    meter_.Tick();
  }
  // The bytes go in before the clock moves, so they belong to the interval that the closing tick
  // ends.
  void Interval(int64_t ms, int packets, int32_t bytes_each) {
    for (int i = 0; i < packets; ++i) meter_.AddBytes(bytes_each);
    clock_.AdvanceTimeMilliseconds(ms);
    meter_.Tick();
  }

  // The clock is declared first because the meter is constructed with its address.
  SimulatedClock clock_;
  BitrateMeter meter_;
};

TEST_F(RtpBaseBitrateTest, FirstTickOnlyStartsAnInterval) {
  meter_.AddBytes(5000);
  Start();
  EXPECT_EQ(0u, meter_.AverageBitrate());
  EXPECT_EQ(0u, meter_.PacketsPerSecond());
  EXPECT_EQ(0u, meter_.LastBitrate());
  Interval(1000, 0, 0);
  EXPECT_EQ(0u, meter_.AverageBitrate());  // the bytes before the start are lost
}

TEST_F(RtpBaseBitrateTest, OneInterval) {
  Start();
  Interval(1000, 50, 1000);
  EXPECT_EQ(50u, meter_.PacketsPerSecond());
  // 50 packets of 1000 bytes in one second are 50000 bytes/s, times 8 = 400000 bit/s.
  EXPECT_EQ(400000u, meter_.AverageBitrate());
  EXPECT_EQ(400000u, meter_.BitsPerSecond());
  EXPECT_EQ(400000u, meter_.LastBitrate());
}

TEST_F(RtpBaseBitrateTest, ShortTicksKeepTheIntervalOpen) {
  Start();
  meter_.AddBytes(600);
  // A tick after 99 ms must not close the interval. The 600 bytes stay pending until 99 + 901 =
  // 1000 ms have passed, and then give 600 x 8 = 4800 bit/s.
  clock_.AdvanceTimeMilliseconds(99);
  meter_.Tick();
  EXPECT_EQ(0u, meter_.AverageBitrate());
  Interval(901, 0, 0);
  EXPECT_EQ(4800u, meter_.AverageBitrate());
  EXPECT_EQ(1u, meter_.PacketsPerSecond());
}

TEST_F(RtpBaseBitrateTest, WeightedByIntervalLength) {
  Start();
  Interval(1000, 50, 1000);  // 400000
  Interval(500, 50, 1000);   // 800000
  // (400000 x 1000 + 800000 x 500) / 1500 = 533333.3, truncated. An unweighted mean would be
  // 600000.
  EXPECT_EQ(533333u, meter_.AverageBitrate());
  EXPECT_EQ(800000u, meter_.LastBitrate());
  EXPECT_EQ(66u, meter_.PacketsPerSecond());  // (50 x 1000 + 100 x 500) / 1500
}

TEST_F(RtpBaseBitrateTest, TenIntervalsInTheRing) {
  Start();
  Interval(1000, 1, 1000);  // 8000, overwritten below
  // Ten more intervals push the first one out of the ring. If it were still counted, the average
  // would be (8000 + 10 x 16000) / 11 = 15272.
  for (int i = 0; i < 10; ++i) Interval(1000, 1, 2000);
  EXPECT_EQ(16000u, meter_.AverageBitrate());
  // A gap of more than 10 s starts afresh and keeps the rates.
  meter_.AddBytes(99999);
  clock_.AdvanceTimeMilliseconds(10001);
  meter_.Tick();
  EXPECT_EQ(16000u, meter_.AverageBitrate());
  EXPECT_EQ(16000u, meter_.LastBitrate());
}

TEST_F(RtpBaseBitrateTest, TruncatesRates) {
  Start();
  Interval(300, 1, 1);  // 1 x 1000 / 300 = 3 bytes/s, x 8 = 24 bit/s
  EXPECT_EQ(24u, meter_.AverageBitrate());
  EXPECT_EQ(3u, meter_.PacketsPerSecond());
}

TEST_F(RtpBaseBitrateTest, CurrentBitrate) {
  Start();
  Interval(1000, 50, 1000);
  meter_.AddBytes(25000);
  clock_.AdvanceTimeMilliseconds(1000);
  // No tick has closed the second interval, yet it counts: 25000 bytes in 1000 ms are 200000
  // bit/s, and the mean with the stored 400000 is 300000.
  EXPECT_EQ(300000u, meter_.CurrentBitrate());
  clock_.AdvanceTimeMilliseconds(9001);
  // The open interval is now 1000 + 9001 = 10001 ms long, past the 10 s limit, so only the stored
  // rate is left.
  EXPECT_EQ(400000u, meter_.CurrentBitrate());
}

}  // namespace rtpbase_bitrate_test
