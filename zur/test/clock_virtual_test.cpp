#include "zur/clock.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "zur/os.h"

namespace {

using namespace std::chrono_literals;

TEST(Clock, ManualClockStandsStillAndMovesOnlyByAdvance) {
  ZurManualClock clock;
  const uint64_t start = ZurClockNowMs();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(ZurClockNowMs(), start);
  clock.Advance(1234);
  EXPECT_EQ(ZurClockNowMs(), start + 1234);
  EXPECT_EQ(ZurClockNowTicks(), (start + 1234) / 10);
}

TEST(Clock, SwitchingModesKeepsTimeContinuous) {
  const uint64_t before = ZurClockNowMs();
  uint64_t manual_end = 0;
  {
    ZurManualClock clock;
    EXPECT_GE(ZurClockNowMs(), before);
    clock.Advance(60000);
    manual_end = ZurClockNowMs();
  }
  EXPECT_FALSE(ZurClockIsManual());
  // Back on real time, the clock continues from the manual value, never back.
  const uint64_t after = ZurClockNowMs();
  EXPECT_GE(after, manual_end);
  EXPECT_LT(after, manual_end + 1000);
}

// The coarse ticks time every message handled: the fine clock's ticks (with
// its offset after manual stretches), a system tick behind at most (a few
// ms; the bound leaves room for a late tick on a loaded machine), never
// ahead, and never back.
TEST(Clock, CoarseTicksFollowTheFineOnesAtMostATickBehind) {
  uint64_t last = 0;
  for (int i = 0; i < 20000; ++i) {
    const uint64_t before = ZurClockNowTicks();
    const uint64_t coarse = ZurClockCoarseTicks();
    const uint64_t after = ZurClockNowTicks();
    ASSERT_LE(coarse, after) << "read " << i;
    ASSERT_GE(coarse + 5, before) << "read " << i;
    ASSERT_GE(coarse, last) << "read " << i;
    last = coarse;
  }
  ZurManualClock clock;
  clock.Advance(25);
  EXPECT_EQ(ZurClockCoarseTicks(), ZurClockNowTicks());
  const uint64_t at = ZurClockCoarseTicks();
  clock.Advance(30);
  EXPECT_EQ(ZurClockCoarseTicks(), at + 3);
}

// Back on real time the fine clock continues from the manual value and the
// coarse one, a few ms behind the fine one, would read a tick less when the
// manual value stood on a tick's first millisecond.
TEST(Clock, CoarseTicksNeverStepBackWhenTheManualClockEnds) {
  for (int round = 0; round < 50; ++round) {
    uint64_t manualTicks = 0;
    {
      ZurManualClock clock;
      clock.Advance(kZurMsPerTick - ZurClockNowMs() % kZurMsPerTick);
      ASSERT_EQ(0u, ZurClockNowMs() % kZurMsPerTick);
      manualTicks = ZurClockCoarseTicks();
    }
    ASSERT_GE(ZurClockCoarseTicks(), manualTicks) << "round " << round;
  }
}

TEST(Clock, AdvanceIsIgnoredInRealMode) {
  const uint64_t gen = ZurClockGeneration();
  const uint64_t before = ZurClockNowMs();
  ZurClockAdvance(100000);
  EXPECT_LT(ZurClockNowMs(), before + 50000);
  EXPECT_EQ(ZurClockGeneration(), gen);
}

TEST(Clock, WallClockMovesWithTheManualClock) {
  ZurManualClock clock;
  const int64_t wall = ZurClockWallNowMs();
  std::this_thread::sleep_for(20ms);
  EXPECT_NEAR(ZurClockWallNowMs(), wall, 5);
  clock.Advance(3600 * 1000);
  EXPECT_NEAR(ZurClockWallNowMs(), wall + 3600 * 1000, 5);
}

TEST(Clock, WallMicrosecondsStandStillUnderTheManualClock) {
  ZurManualClock clock;
  const int64_t start = ZurClockWallNowUs();
  // Read across many real microsecond and millisecond boundaries: not one step.
  uint32_t steps = 0;
  for (int i = 0; i < 300000; ++i) {
    if (ZurClockWallNowUs() != start) ++steps;
  }
  EXPECT_EQ(steps, 0u);
  clock.Advance(7);
  EXPECT_EQ(ZurClockWallNowUs(), start + 7000);
  // The millisecond form tells the same time.
  EXPECT_NEAR(static_cast<double>(ZurClockWallNowUs() / 1000), static_cast<double>(ZurClockWallNowMs()), 2.0);
}

TEST(Clock, WallMicrosecondsAreCalendarTimeAndContinueAfterTheManualClock) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const int64_t calendar_us = static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  const int64_t before = ZurClockWallNowUs();
  EXPECT_NEAR(static_cast<double>(before / 1000), static_cast<double>(ZurClockWallNowMs()), 2.0);
  // An earlier test of this process may have moved the platform clock on:
  // never behind the calendar.
  EXPECT_GE(before, calendar_us);
  {
    ZurManualClock clock;
    clock.Advance(3600 * 1000);
  }
  // Back on real time, the wall clock goes on from where the manual one stood.
  const int64_t after = ZurClockWallNowUs();
  EXPECT_GE(after, before + 3600ll * 1000 * 1000 - 2000);
  EXPECT_LT(after, before + 3601ll * 1000 * 1000);
  EXPECT_NEAR(static_cast<double>(after / 1000), static_cast<double>(ZurClockWallNowMs()), 2.0);
  int64_t prev = after;
  for (int i = 0; i < 2000; ++i) {
    const int64_t now = ZurClockWallNowUs();
    ASSERT_GE(now, prev);
    prev = now;
  }
}

TEST(Clock, SleeperWakesOnlyWhenAdvancePassesItsDeadline) {
  ZurManualClock clock;
  const uint64_t deadline = ZurClockNowMs() + 5000;
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    ZurClockSleepUntil(deadline);
    woke = true;
  });
  ASSERT_TRUE(ZurClockWaitForWaiters(1, 2000));
  clock.Advance(4999);
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(woke);
  clock.Advance(1);
  sleeper.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(ZurClockWaiterCount(), 0u);
}

TEST(Clock, SleepOnRealClockLastsItsTime) {
  const auto start = std::chrono::steady_clock::now();
  ZurClockSleepUntil(ZurClockNowMs() + 50);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 45ms);
  EXPECT_LT(took, 1000ms);
}

TEST(Clock, SwitchingToManualHoldsARealSleeper) {
  // A sleeper that started on real time follows the manual clock once the
  // process switches: it does not wake on the real deadline.
  const uint64_t deadline = ZurClockNowMs() + 2000;
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    ZurClockSleepUntil(deadline);
    woke = true;
  });
  ASSERT_TRUE(ZurClockWaitForWaiters(1, 2000));
  ZurClockSetManual(true);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(woke);
  ZurClockAdvance(2000);
  sleeper.join();
  EXPECT_TRUE(woke);
  ZurClockSetManual(false);
}

TEST(Clock, PollTimesOutOnAdvance) {
  ZurManualClock clock;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::atomic<int> result{-2};
  std::thread poller([&] {
    pollfd p{fds[0], POLLIN, 0};
    result = ZurClockPoll(&p, 1, 300000);  // five minutes of platform time
  });
  ASSERT_TRUE(ZurClockWaitForWaiters(1, 2000));
  clock.Advance(299999);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(result, -2);
  clock.Advance(1);
  poller.join();
  EXPECT_EQ(result, 0);
  close(fds[0]);
  close(fds[1]);
}

TEST(Clock, PollReportsAReadyDescriptorAboveSelectsLimit) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int high = dup2(fds[0], 1500);  // poll, unlike select, takes any descriptor
  ASSERT_EQ(high, 1500);
  std::thread writer([&] {
    std::this_thread::sleep_for(20ms);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
  });
  pollfd p{high, POLLIN, 0};
  EXPECT_EQ(ZurClockPoll(&p, 1, -1), 1);
  EXPECT_TRUE(p.revents & POLLIN);
  writer.join();
  close(high);
  close(fds[0]);
  close(fds[1]);
}

TEST(Clock, PollOnRealClockTimesOut) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pollfd p{fds[0], POLLIN, 0};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ZurClockPoll(&p, 1, 40), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 35ms);
  EXPECT_EQ(ZurClockPoll(&p, 1, 0), 0);
  close(fds[0]);
  close(fds[1]);
}

struct FlagWaiter {
  std::atomic<int> wakes{0};
  static void Wake(void* arg) { static_cast<FlagWaiter*>(arg)->wakes++; }
};

TEST(Clock, CustomWaiterIsCalledOnEveryAdvanceUntilRemoved) {
  ZurManualClock clock;
  FlagWaiter flag;
  ZurClockWaiter waiter;
  waiter.wake = &FlagWaiter::Wake;
  waiter.arg = &flag;
  ZurClockAddWaiter(&waiter);
  EXPECT_EQ(ZurClockWaiterCount(), 1u);
  clock.Advance(10);
  clock.Advance(10);
  EXPECT_EQ(flag.wakes, 2);
  ZurClockRemoveWaiter(&waiter);
  ZurClockRemoveWaiter(&waiter);  // a second removal is harmless
  clock.Advance(10);
  EXPECT_EQ(flag.wakes, 2);
  EXPECT_EQ(ZurClockWaiterCount(), 0u);
}

TEST(Clock, WaitForWaitersGivesUpInRealTime) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ZurClockWaitForWaiters(1, 50));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
}

}  // namespace
