#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>

#include <chrono>
#include <string>
#include <thread>

#include "zur/clock.h"
#include "zur/os.h"

namespace {

using namespace std::chrono_literals;

TEST(OsTime, ClockRateIsOneHundred) { EXPECT_EQ(ZurClkRateGet(), 100u); }

TEST(OsTime, TickGrowsByOneHundredPerSecond) {
  ZurManualClock clock;
  const uint64_t t0 = ZurTickGet();
  const uint32_t ms0 = ZurMonoMsGet();
  clock.Advance(1000);
  EXPECT_EQ(ZurTickGet() - t0, 100u);
  EXPECT_EQ(ZurMonoMsGet() - ms0, 1000u);
  clock.Advance(9);
  EXPECT_EQ(ZurTickGetLocked(), static_cast<uint32_t>(ZurTickGet()));
}

TEST(OsTime, RealTickFollowsTheMonotonicClock) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t expected = (static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + ts.tv_nsec) / 10000000ull;
  const uint64_t tick = ZurTickGet();
  EXPECT_GE(tick, expected);  // equal unless an earlier manual clock moved it ahead
  EXPECT_EQ(tick, ZurClockNowMs() / 10);
  const uint64_t t0 = ZurTickGet();
  std::this_thread::sleep_for(110ms);
  EXPECT_GE(ZurTickGet() - t0, 10u);
}

TEST(OsTime, TickGetLockedUsesTheTickSemaphore) {
  ZurSemHandle sem = nullptr;
  ASSERT_EQ(ZurSemBCreate(&sem), 1);
  ZurOsSetTickSem(sem);
  const uint32_t tick = ZurTickGetLocked();
  EXPECT_NEAR(static_cast<double>(tick), static_cast<double>(static_cast<uint32_t>(ZurTickGet())), 2.0);
  EXPECT_EQ(ZurSemTakeByTime(sem, 0), 1);  // given back
  ZurSemGive(sem);
  ZurOsSetTickSem(nullptr);
  ZurSemDelete(sem);
}

TEST(OsTime, LocalTimeIsFilledAndMovesWithThePlatformClock) {
  EXPECT_EQ(ZurGetLocalTime(nullptr), 0);
  ZurManualClock clock;
  TZurLocalTime a{};
  ASSERT_EQ(ZurGetLocalTime(&a), 1);
  EXPECT_GE(a.wYear, 2020);
  EXPECT_GE(a.wMonth, 1);
  EXPECT_LE(a.wMonth, 12);
  EXPECT_GE(a.wDay, 1);
  EXPECT_LE(a.wHour, 23);
  clock.Advance(24ull * 3600 * 1000 * 400);  // 400 days later
  TZurLocalTime b{};
  ASSERT_EQ(ZurGetLocalTime(&b), 1);
  EXPECT_GE(b.wYear, a.wYear + 1);
}

// The local time and the wall second it was taken in (read again until the
// second is the same before and after: the wall clock under the manual clock
// may still move by a millisecond).
bool LocalTimeAt(TZurLocalTime* out, time_t* second) {
  for (int i = 0; i < 100; ++i) {
    const int64_t before = ZurClockWallNowSec();
    if (ZurGetLocalTime(out) != 1) return false;
    if (ZurClockWallNowSec() == before) {
      *second = static_cast<time_t>(before);
      return true;
    }
  }
  return false;
}

// The conversion of one second is kept, but a second later, or in another
// zone set with tzset() within the same second, is made anew.
TEST(OsTime, LocalTimeFollowsTheSecondAndAChangeOfZone) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  ZurManualClock clock;
  const auto check = [](const char* zone, long eastSeconds) {
    setenv("TZ", zone, 1);
    tzset();
    TZurLocalTime got{};
    time_t second = 0;
    ASSERT_TRUE(LocalTimeAt(&got, &second));
    const time_t shifted = second + eastSeconds;
    tm expect{};
    ASSERT_NE(gmtime_r(&shifted, &expect), nullptr);
    EXPECT_EQ(got.wYear, expect.tm_year + 1900) << zone;
    EXPECT_EQ(got.wDay, expect.tm_mday) << zone;
    EXPECT_EQ(got.wHour, expect.tm_hour) << zone;
    EXPECT_EQ(got.wMinute, expect.tm_min) << zone;
    EXPECT_EQ(got.wSecond, expect.tm_sec) << zone;
  };
  check("UTC0", 0);
  check("FIVE-5", 5 * 3600);  // five hours east, within the same second
  check("UTC0", 0);
  clock.Advance(1000);
  check("UTC0", 0);
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(OsTime, SetTimeInfoRefusesNull) { EXPECT_EQ(ZurSetTimeInfo(nullptr), 0); }

TEST(OsTime, TimebaseDumpPrintsItsLines) {
  testing::internal::CaptureStdout();
  ZurTimebaseDump();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\ttimebase(numer:1, denom:1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\tmach_absolute_time:"), std::string::npos) << out;
  EXPECT_NE(out.find("\tCLOCL_UPTIME_RAW:"), std::string::npos) << out;
}

}  // namespace
