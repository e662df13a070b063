// The event loop's stall probe on a busy machine: time the thread spends
// waiting for a processor (other programs running) is no stall of the
// window's, so a loop that only turns measures short stalls however busy its
// processor is.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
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

TEST(StallProbeTest, TheWaitForABusyProcessorIsNoStall) {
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
  // The loop only turns; the longest time between turns on the wall clock
  // beside the probe's figure.
  QElapsedTimer wall;
  wall.start();
  qint64 last = 0;
  qint64 longestWall = 0;
  int turns = 0;
  const orbuitest::StallRun run = orbuitest::MeasureStalls(
      [&] {
        const qint64 now = wall.elapsed();
        longestWall = std::max(longestWall, now - last);
        last = now;
        ++turns;
      },
      [&] { return wall.elapsed() >= 1500; }, 10s);
  stop.store(true);
  for (std::thread& t : busy) t.join();
  std::printf("on one busy processor: %d turns, the longest gap %lld ms on the wall, %lld ms of the loop's own\n",
              turns, static_cast<long long>(longestWall), static_cast<long long>(run.longestMs));
  EXPECT_TRUE(run.finished);
  EXPECT_GT(turns, 0);
  EXPECT_LT(run.longestMs, 50);
}

}  // namespace stall_probe_test
