// Time, tick and uptime readers. The clocks behind them cannot be set from a
// test, so each reading is checked against the same clock read just before
// and just after the call, in a fixed time zone: the checks hold at any
// moment, across midnight and New Year included.

#include <gtest/gtest.h>

#include <sys/time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

#include "mtutils/mtutils.h"

namespace {

int64_t WallMs() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

uint64_t MonotonicTicks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec)) / 10000000ull;
}

// Sets TZ for the scope of one test and restores it.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

// The record read as calendar time of a zone offset_sec east of UTC, in
// milliseconds since the epoch.
int64_t RecordMs(const TMtSysTime& t, int offset_sec) {
  tm fields{};
  fields.tm_year = t.nYear - 1900;
  fields.tm_mon = t.nMonth - 1;
  fields.tm_mday = t.nDay;
  fields.tm_hour = t.nHour;
  fields.tm_min = t.nMinute;
  fields.tm_sec = t.nSecond;
  return (static_cast<int64_t>(timegm(&fields)) - offset_sec) * 1000 + t.nMilliSecond;
}

struct ZoneCase {
  const char* name;
  const char* tz;  // POSIX TZ text, no daylight saving
  int offset_sec;  // east of UTC
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name << " (TZ=" << c.tz << ")"; }

class SysTimeTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(SysTimeTest, RecordIsTheLocalCalendarTimeOfTheCall) {
  const ZoneCase& c = GetParam();
  ScopedTimeZone zone(c.tz);
  const int64_t before = WallMs();
  TMtSysTime t{};
  mtGetSysTime(&t);
  const int64_t after = WallMs();

  EXPECT_GE(t.nYear, 2000);
  EXPECT_GE(t.nMonth, 1);
  EXPECT_LE(t.nMonth, 12);
  EXPECT_GE(t.nDay, 1);
  EXPECT_LE(t.nDay, 31);
  EXPECT_GE(t.nHour, 0);
  EXPECT_LE(t.nHour, 23);
  EXPECT_GE(t.nMinute, 0);
  EXPECT_LE(t.nMinute, 59);
  EXPECT_GE(t.nSecond, 0);
  EXPECT_LE(t.nSecond, 60);
  EXPECT_GE(t.nMilliSecond, 0);
  EXPECT_LE(t.nMilliSecond, 999);
  // Every field, the milliseconds and the zone's offset included: the
  // record names an instant between the two readings.
  const int64_t at = RecordMs(t, c.offset_sec);
  EXPECT_LE(before, at) << t.nYear << "-" << t.nMonth << "-" << t.nDay << " " << t.nHour << ":" << t.nMinute << ":"
                        << t.nSecond << "." << t.nMilliSecond;
  EXPECT_LE(at, after) << t.nYear << "-" << t.nMonth << "-" << t.nDay << " " << t.nHour << ":" << t.nMinute << ":"
                       << t.nSecond << "." << t.nMilliSecond;
}

INSTANTIATE_TEST_SUITE_P(Zones, SysTimeTest,
                         ::testing::Values(ZoneCase{"Utc", "UTC0", 0},
                                           ZoneCase{"EastHalfHour", "XST-5:30", 5 * 3600 + 30 * 60},
                                           ZoneCase{"WestHalfHour", "YST3:30", -(3 * 3600 + 30 * 60)},
                                           ZoneCase{"EastAcrossTheDateLine", "ZST-14", 14 * 3600}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MtTimeTest, NullRecordIsIgnored) {
  mtGetSysTime(nullptr);  // returns without writing anywhere
  SUCCEED();
}

TEST(MtTimeTest, TickIsThePlatformTickOfTenMilliseconds) {
  const uint64_t before = MonotonicTicks();
  const uint64_t tick = mtGetTick();
  const uint64_t after = MonotonicTicks();
  EXPECT_LE(before, tick);
  EXPECT_LE(tick, after);
}

// Up and idle seconds as /proc/uptime tells them.
bool ReadProcUptime(double* up, double* idle) {
  FILE* file = std::fopen("/proc/uptime", "r");
  if (file == nullptr) return false;
  const bool ok = std::fscanf(file, "%lf %lf", up, idle) == 2;
  std::fclose(file);
  return ok;
}

TEST(MtTimeTest, UpAndIdleSecondsAreTheWholeSecondsOfProcUptime) {
  double up0 = 0, idle0 = 0, up1 = 0, idle1 = 0;
  ASSERT_TRUE(ReadProcUptime(&up0, &idle0));
  const uint32_t up = mtGetSysUpTime();
  const uint32_t idle = mtGetSysIdleTime();
  ASSERT_TRUE(ReadProcUptime(&up1, &idle1));
  EXPECT_GT(up, 0u);
  EXPECT_LE(static_cast<uint32_t>(std::floor(up0)), up);
  EXPECT_LE(up, static_cast<uint32_t>(std::floor(up1)));
  EXPECT_LE(static_cast<uint32_t>(std::floor(idle0)), idle);
  EXPECT_LE(idle, static_cast<uint32_t>(std::floor(idle1)));
}

TEST(MtTimeTest, RandomIndexNeverRepeatsThePreviousOne) {
  uint32_t previous = mtGetRandomIndex(5);
  EXPECT_LT(previous, 5u);
  for (int i = 0; i < 20; ++i) {
    const uint32_t next = mtGetRandomIndex(5);
    EXPECT_LT(next, 5u);
    EXPECT_NE(next, previous);
    previous = next;
  }
  EXPECT_EQ(mtGetRandomIndex(1), 0u);  // no other value exists
  EXPECT_EQ(mtGetRandomIndex(0), 0u);
}

}  // namespace
