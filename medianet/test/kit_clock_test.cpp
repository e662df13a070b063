#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdint>

#include "kit/clock.h"
#include "kit/tick_time.h"

namespace kit_clock_test {

using webrtc::MsToNtp;
using webrtc::NtpToMs;

// Worked values of RFC 5905 (section 6, figure 4: the era-0 dates) and the
// fraction's unit: 2^32 fractions make one second.
TEST(KitClockTest, NtpToMillisecondsWorkedValues) {
  struct Case {
    const char* name;
    uint32_t seconds;
    uint32_t fraction;
    int64_t ms;
  } cases[] = {
      {"era 0 epoch 1900-01-01", 0, 0, 0},
      {"Unix epoch 1970-01-01", 2208988800u, 0, 2208988800000},
      {"2000-01-01", 3155673600u, 0, 3155673600000},
      {"half a second", 0, 0x80000000u, 500},
      {"a quarter second", 10, 0x40000000u, 10250},
      {"one millisecond is 4294967.296 fractions", 0, 4294967u, 1},
      {"0.4999 ms rounds down", 0, 2147483u, 0},
      {"0.5000001 ms rounds up", 0, 2147484u, 1},
      {"exactly 62.5 ms rounds up", 0, 0x10000000u, 63},
      {"last fraction of a second rounds to the next", 5, 0xFFFFFFFFu, 6000},
      {"last second of era 0", 0xFFFFFFFFu, 0, 4294967295000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.ms, NtpToMs(c.seconds, c.fraction));
  }
}

TEST(KitClockTest, MillisecondsToNtpAndBack) {
  uint32_t seconds = 0, fraction = 0;
  MsToNtp(2208988800500, &seconds, &fraction);
  EXPECT_EQ(2208988800u, seconds);
  EXPECT_EQ(0x80000000u, fraction);
  MsToNtp(250, &seconds, &fraction);
  EXPECT_EQ(0u, seconds);
  EXPECT_EQ(0x40000000u, fraction);

  const int64_t values[] = {0, 1, 2, 499, 500, 501, 999, 1000, 1001, 123456789, 2208988800999, 3155673600001};
  for (int64_t ms : values) {
    SCOPED_TRACE(ms);
    MsToNtp(ms, &seconds, &fraction);
    EXPECT_EQ(ms, NtpToMs(seconds, fraction));
  }
  for (int64_t ms = 0; ms < 1000; ++ms) {
    MsToNtp(ms, &seconds, &fraction);
    ASSERT_EQ(ms, NtpToMs(seconds, fraction)) << ms;
  }
}

TEST(KitClockTest, SimulatedClockMovesOnlyWhenAdvanced) {
  // 2000-01-01 00:00:00.5 UTC as microseconds since the Unix epoch.
  webrtc::SimulatedClock clock(946684800LL * 1000000 + 500000);
  EXPECT_EQ(946684800500, clock.TimeInMilliseconds());
  EXPECT_EQ(946684800500000, clock.TimeInMicroseconds());
  uint32_t seconds = 0, fraction = 0;
  clock.CurrentNtp(seconds, fraction);
  EXPECT_EQ(3155673600u, seconds);
  EXPECT_EQ(0x80000000u, fraction);
  EXPECT_EQ(3155673600500, clock.CurrentNtpInMilliseconds());

  clock.AdvanceTimeMilliseconds(250);
  EXPECT_EQ(946684800750, clock.TimeInMilliseconds());
  clock.CurrentNtp(seconds, fraction);
  EXPECT_EQ(3155673600u, seconds);
  EXPECT_EQ(0xC0000000u, fraction);
  clock.AdvanceTimeMicroseconds(250999);
  EXPECT_EQ(946684801000, clock.TimeInMilliseconds());  // 0.999 ms short of the next millisecond
  EXPECT_EQ(3155673601001, clock.CurrentNtpInMilliseconds());
}

TEST(KitClockTest, RealTimeClockNtpFollowsTheWallClock) {
  webrtc::Clock* clock = webrtc::Clock::GetRealTimeClock();
  ASSERT_EQ(clock, webrtc::Clock::GetRealTimeClock());
  timeval before, after;
  gettimeofday(&before, nullptr);
  const int64_t ntp_ms = clock->CurrentNtpInMilliseconds();
  gettimeofday(&after, nullptr);
  const int64_t before_ms = static_cast<int64_t>(before.tv_sec) * 1000 + before.tv_usec / 1000;
  const int64_t after_ms = static_cast<int64_t>(after.tv_sec) * 1000 + after.tv_usec / 1000 + 1;
  EXPECT_GE(ntp_ms, before_ms + 2208988800000);
  EXPECT_LE(ntp_ms, after_ms + 2208988800000);

  const int64_t t0 = clock->TimeInMilliseconds();
  const int64_t t1 = clock->TimeInMilliseconds();
  EXPECT_LE(t0, t1);
  EXPECT_LE(clock->TimeInMicroseconds() / 1000 - t1, 1000);
}

TEST(KitClockTest, TickCountHasAMillionTicksPerMillisecond) {
  EXPECT_EQ(1000000, webrtc::TickTime::kTicksPerMillisecond);
  EXPECT_EQ(3000000, webrtc::TickTime::MillisecondsToTicks(3));
  EXPECT_EQ(3, webrtc::TickTime::TicksToMilliseconds(3999999));
  EXPECT_EQ(3999, webrtc::TickTime::TicksToMicroseconds(3999999));

  webrtc::TickTime::UseFakeClock(5000);
  EXPECT_EQ(5000, webrtc::TickTime::MillisecondTimestamp());
  EXPECT_EQ(5000, webrtc::Clock::GetRealTimeClock()->TimeInMilliseconds());
  webrtc::TickTime::AdvanceFakeClock(40);
  EXPECT_EQ(5040, webrtc::TickTime::MillisecondTimestamp());
  EXPECT_EQ(5040000, webrtc::TickTime::MicrosecondTimestamp());
  EXPECT_EQ(5040 * webrtc::TickTime::kTicksPerMillisecond, webrtc::TickTime::Now().Ticks());
  webrtc::TickTime::UseRealClock();
  const int64_t a = webrtc::TickTime::Now().Ticks();
  const int64_t b = webrtc::TickTime::Now().Ticks();
  EXPECT_LE(a, b);
}

}  // namespace kit_clock_test
