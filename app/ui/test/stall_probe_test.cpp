// The event loop's stall probe: time the thread spends waiting for a
// processor (other programs running) is no stall of the window's, so a loop
// that only turns measures short stalls however busy its processor is, while
// a turn that took long on its own counts whole. The probe's arithmetic is
// checked on times the test gives it; on a real busy processor its figure is
// checked against the times the clock and the kernel gave it (the machine
// may also stop a thread outside the run queue, which the probe cannot tell
// from the window's own stall).

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "stall_probe.h"

namespace stall_probe_test {

using namespace std::chrono_literals;

// The calling thread on one processor of its set while the object lives.
class OnOneProcessor {
 public:
  OnOneProcessor() {
    ok_ = pthread_getaffinity_np(pthread_self(), sizeof before_, &before_) == 0;
    // The last of the set: the first ones take more of the machine's
    // interrupts.
    for (int cpu = 0; ok_ && cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &before_)) cpu_ = cpu;
    }
    if (cpu_ < 0) ok_ = false;
    if (ok_) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu_, &one);
      ok_ = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
    }
  }
  ~OnOneProcessor() {
    if (ok_) (void)pthread_setaffinity_np(pthread_self(), sizeof before_, &before_);
  }
  bool ok() const { return ok_; }
  int cpu() const { return cpu_; }

 private:
  cpu_set_t before_{};
  int cpu_ = -1;
  bool ok_ = false;
};

// One turn of the loop as the test drives it: the time since the last turn
// and the run-queue wait meanwhile.
struct Turn {
  qint64 gapMs;
  qint64 waitMs;
};

struct DrivenCase {
  const char* name;
  std::vector<Turn> turns;  // the last one ends at the finish
  qint64 longestMs;
};

TEST(StallProbeTest, TheWaitForAProcessorIsLeftOutOfTheStall) {
  const std::vector<DrivenCase> cases = {
      {"a processor busy with others: only the turns' own time", {{4, 0}, {72, 69}, {75, 72}, {3, 0}}, 4},
      {"the loop's own stall counts whole", {{4, 0}, {96, 0}, {5, 0}}, 96},
      {"a stall partly behind others: its own part", {{2, 0}, {120, 40}, {2, 0}}, 80},
      {"no wait told: the whole time between turns", {{72, 0}, {3, 0}}, 72},
      {"the time after the last turn up to the finish", {{2, 0}, {2, 0}, {60, 0}}, 60},
  };
  for (const DrivenCase& c : cases) {
    SCOPED_TRACE(c.name);
    qint64 nowMs = 0;
    int64_t waitNs = 0;
    size_t next = 0;
    const orbuitest::StallRun run = orbuitest::MeasureStalls(
        [&] {
          if (next == c.turns.size()) return;
          nowMs += c.turns[next].gapMs;
          waitNs += c.turns[next].waitMs * 1'000'000;
          ++next;
        },
        [&] { return next == c.turns.size(); }, 10s,
        {[&] { return nowMs; }, [&] { return waitNs; }});
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.longestMs, c.longestMs);
  }
  // A run that never finishes ends at the bound of the probe's clock.
  qint64 nowMs = 0;
  const orbuitest::StallRun run = orbuitest::MeasureStalls([&] { nowMs += 10; }, [] { return false; }, 100ms,
                                                           {[&] { return nowMs; }, [] { return int64_t{0}; }});
  EXPECT_FALSE(run.finished);
  EXPECT_GE(nowMs, 100);
  EXPECT_EQ(run.longestMs, 10);
}

TEST(StallProbeTest, TheWaitForABusyProcessorIsNoStall) {
  if (!orbuitest::RunQueueWait().Told()) GTEST_SKIP() << "the kernel does not tell the run-queue wait";
  OnOneProcessor pinned;
  ASSERT_TRUE(pinned.ok());
  // Threads that keep the thread's one processor busy for the run.
  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (int i = 0; i < 24; ++i) {
    busy.emplace_back([&stop, cpu = pinned.cpu()] {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      (void)pthread_setaffinity_np(pthread_self(), sizeof one, &one);
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  }
  // The real clock and run-queue wait, each reading of the wait kept with
  // the clock's reading before it (the probe reads the clock, then the wait).
  QElapsedTimer wall;
  wall.start();
  const orbuitest::RunQueueWait queue;
  struct Reading {
    qint64 nowMs;
    int64_t waitNs;
  };
  std::vector<Reading> readings;
  qint64 lastNow = 0;
  const orbuitest::StallSources real = {[&] { return lastNow = wall.elapsed(); },
                                        [&] {
                                          const int64_t ns = queue.Ns();
                                          readings.push_back({lastNow, ns});
                                          return ns;
                                        }};
  int turns = 0;
  const orbuitest::StallRun run =
      orbuitest::MeasureStalls([&] { ++turns; }, [&] { return wall.elapsed() >= 1500; }, 10s, real);
  stop.store(true);
  for (std::thread& t : busy) t.join();
  ASSERT_TRUE(run.finished);
  ASSERT_GT(turns, 0);
  ASSERT_GE(readings.size(), 2u);
  // What the readings say: the longest time between two turns on the wall,
  // the longest less the wait meanwhile, and the wait in all.
  qint64 longestWall = 0;
  qint64 longestOwn = 0;
  for (size_t i = 1; i < readings.size(); ++i) {
    const qint64 gap = readings[i].nowMs - readings[i - 1].nowMs;
    const qint64 waited = static_cast<qint64>((readings[i].waitNs - readings[i - 1].waitNs) / 1'000'000);
    longestWall = std::max(longestWall, gap);
    longestOwn = std::max(longestOwn, gap - waited);
  }
  const qint64 runMs = readings.back().nowMs - readings.front().nowMs;
  const qint64 waitedMs = static_cast<qint64>((readings.back().waitNs - readings.front().waitNs) / 1'000'000);
  std::printf("on one busy processor: %d turns in %lld ms, %lld ms of it waiting for the processor; the longest gap "
              "%lld ms on the wall, %lld ms of the loop's own\n",
              turns, static_cast<long long>(runMs), static_cast<long long>(waitedMs),
              static_cast<long long>(longestWall), static_cast<long long>(run.longestMs));
  // The 24 other threads kept the loop waiting for most of the run: the
  // kernel's wait is what the probe leaves out...
  EXPECT_GE(waitedMs, runMs / 2);
  // ...and the probe's figure is the longest time between turns less that
  // wait, as the clock and the kernel gave them.
  EXPECT_EQ(run.longestMs, longestOwn);
}

}  // namespace stall_probe_test
