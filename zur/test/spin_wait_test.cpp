// The bounded busy waits of the bus (src/spin_internal.h): a condition met
// ends a wait at once; a mailbox waiter does not share its processor with
// another waiter (it gives up at once), and it gives the processor up to a
// wait of stepped running. Where the process has at most two processors,
// nothing waits awake at all: the same checks hold, the waits just end at
// once.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "spin_internal.h"

namespace {

using SpinClock = std::chrono::steady_clock;

constexpr uint64_t kSpinLongNs = 5'000'000'000ull;  // far beyond what a test waits

// The first processor this process may run on.
int SpinFirstCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return -1;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) return c;
  return -1;
}

bool SpinPinSelf(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0 && sched_getcpu() == cpu;
}

// Waits (bounded, real time) until cond() holds.
template <typename Cond>
bool SpinEventually(Cond cond) {
  const auto end = SpinClock::now() + std::chrono::seconds(10);
  while (!cond()) {
    if (SpinClock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

TEST(SpinWait, AConditionAlreadyMetEndsTheWaitAtOnce) {
  int looks = 0;
  EXPECT_TRUE(zurspin::SpinFor(kSpinLongNs, [&] { return ++looks > 0; }));
  EXPECT_EQ(looks, 1);
  EXPECT_TRUE(zurspin::SpinFor(kSpinLongNs, [] { return true; }, zurspin::Kind::kStep));
}

TEST(SpinWait, AWaitThatSeesNothingEndsAfterItsBoundAndSaysSo) {
  const auto t0 = SpinClock::now();
  EXPECT_FALSE(zurspin::SpinFor(2'000'000, [] { return false; }));
  EXPECT_LT(SpinClock::now() - t0, std::chrono::seconds(5));
}

TEST(SpinWait, AMailboxWaiterDoesNotShareItsProcessorWithAnother) {
  const int cpu = SpinFirstCpu();
  ASSERT_GE(cpu, 0);
  std::atomic<bool> release{false};
  std::atomic<bool> firstSaw{false};
  std::atomic<bool> pinned{true};
  std::thread first([&] {
    pinned = SpinPinSelf(cpu);
    firstSaw = zurspin::SpinFor(kSpinLongNs, [&] { return release.load(); });
  });
  if (zurspin::Worthwhile()) {
    // The first waiter holds the processor once its claim is seen.
    ASSERT_TRUE(SpinEventually([&] {
      return !pinned.load() || zurspin::CpuClaims()[cpu].load(std::memory_order_relaxed) != 0;
    }));
  }
  std::thread second([&] {
    if (!SpinPinSelf(cpu)) return;
    const auto t0 = SpinClock::now();
    EXPECT_FALSE(zurspin::SpinFor(kSpinLongNs, [] { return false; }));
    // It gave up instead of waiting out its bound beside the first.
    EXPECT_LT(SpinClock::now() - t0, std::chrono::seconds(2));
  });
  second.join();
  release = true;
  first.join();
  // The first saw its condition (a machine without busy waits ends every
  // wait at once: seen or not, depending on when the thread ran).
  if (zurspin::Worthwhile() && pinned.load()) {
    EXPECT_TRUE(firstSaw.load());
  }
  EXPECT_EQ(zurspin::CpuClaims()[cpu].load(), 0u);  // nothing left claimed
  EXPECT_EQ(zurspin::MailboxWaiters().load(), 0);
}

TEST(SpinWait, AWaitOfSteppedRunningTakesTheProcessorFromAMailboxWaiter) {
  const int cpu = SpinFirstCpu();
  ASSERT_GE(cpu, 0);
  std::atomic<bool> mailboxEnded{false};
  std::atomic<bool> mailboxSaw{true};
  std::atomic<bool> pinned{true};
  std::thread mailbox([&] {
    pinned = SpinPinSelf(cpu);
    mailboxSaw = zurspin::SpinFor(kSpinLongNs, [] { return false; });
    mailboxEnded = true;
  });
  if (zurspin::Worthwhile()) {
    ASSERT_TRUE(SpinEventually([&] {
      return !pinned.load() || mailboxEnded.load() ||
             zurspin::CpuClaims()[cpu].load(std::memory_order_relaxed) != 0;
    }));
  }
  std::thread step([&] {
    if (!SpinPinSelf(cpu)) return;
    // Bounded by the test's own limit: the mailbox waiter ends long before.
    (void)zurspin::SpinFor(kSpinLongNs, [&] { return mailboxEnded.load(); }, zurspin::Kind::kStep);
  });
  step.join();
  ASSERT_TRUE(SpinEventually([&] { return mailboxEnded.load(); }));
  mailbox.join();
  EXPECT_FALSE(mailboxSaw.load());
  EXPECT_EQ(zurspin::CpuClaims()[cpu].load(), 0u);
  EXPECT_EQ(zurspin::MailboxWaiters().load(), 0);
}

}  // namespace
