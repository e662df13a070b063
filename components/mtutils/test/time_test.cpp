#include <gtest/gtest.h>

#include <ctime>

#include "mtutils/mtutils.h"

namespace {

TEST(MtTimeTest, SysTimeIsLocalCalendarTime) {
  TMtSysTime t{};
  mtGetSysTime(&t);
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(t.nYear, local.tm_year + 1900);
  EXPECT_GE(t.nMonth, 1);
  EXPECT_LE(t.nMonth, 12);
  EXPECT_GE(t.nDay, 1);
  EXPECT_LE(t.nDay, 31);
  EXPECT_GE(t.nMilliSecond, 0);
  EXPECT_LE(t.nMilliSecond, 999);
  mtGetSysTime(nullptr);
}

TEST(MtTimeTest, UptimeFromProc) {
  EXPECT_GT(mtGetSysUpTime(), 0u);
  mtGetSysIdleTime();
  EXPECT_GE(mtGetTick() + 1, mtGetTick());
}

TEST(MtTimeTest, RandomIndexNeverRepeatsThePreviousOne) {
  uint32_t previous = mtGetRandomIndex(5);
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
