// The windows' timers on the manual clock.
#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <vector>

#include "base/uitimer.h"
#include "gui_fixture.h"

namespace {

using orbui::UiTimer;

class BaseUiTimerTest : public orbuitest::PlainGuiTest {};

TEST_F(BaseUiTimerTest, AfterRunsOnceWhenDue) {
  int ran = 0;
  orbui::uitimer::after(1500, nullptr, [&] { ++ran; });
  advance(1499);
  EXPECT_EQ(ran, 0);
  advance(1);
  EXPECT_EQ(ran, 1);
  advance(10'000);
  EXPECT_EQ(ran, 1);
}

TEST_F(BaseUiTimerTest, AfterSkipsAGoneGuard) {
  int ran = 0;
  auto guard = std::make_unique<QObject>();
  orbui::uitimer::after(100, guard.get(), [&] { ++ran; });
  orbui::uitimer::after(100, nullptr, [&] { ran += 10; });
  guard.reset();
  advance(100);
  EXPECT_EQ(ran, 10);
}

TEST_F(BaseUiTimerTest, RepeatingTicksPerPeriodUntilStopped) {
  UiTimer timer;
  std::vector<int64_t> ticks;
  const int64_t start = clock().nowMs();
  timer.startRepeating(1000, nullptr, [&] { ticks.push_back(clock().nowMs() - start); });
  EXPECT_TRUE(timer.isActive());
  for (int step = 0; step < 7; ++step) advance(500);
  EXPECT_EQ(ticks, (std::vector<int64_t>{1000, 2000, 3000}));
  timer.stop();
  EXPECT_FALSE(timer.isActive());
  advance(5000);
  EXPECT_EQ(ticks.size(), 3u);
}

TEST_F(BaseUiTimerTest, RestartAndDestructionCancel) {
  int first = 0, second = 0;
  {
    UiTimer timer;
    timer.startOnce(1000, nullptr, [&] { ++first; });
    advance(500);
    timer.startOnce(1000, nullptr, [&] { ++second; });  // the first is cancelled
    advance(999);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    advance(1);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(timer.isActive());
    timer.startRepeating(100, nullptr, [&] { ++first; });
  }
  advance(1000);
  EXPECT_EQ(first, 0);
}

TEST_F(BaseUiTimerTest, AGuardedRepeatingTimerStopsWithItsOwner) {
  int ticks = 0;
  UiTimer timer;
  {
    QObject owner;
    timer.startRepeating(100, &owner, [&] { ++ticks; });
    advance(250);
  }
  advance(1000);
  EXPECT_EQ(ticks, 2);
}

}  // namespace
