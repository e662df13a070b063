#pragma once
// Short, bounded busy waits before a thread goes to sleep.
//
// A sleep and its wake-up cost tens of microseconds on a virtual machine (a
// futex or pipe wake, an idle processor brought back); a thread that expects
// its condition within that time looks for it a while instead. The waits are
// bounded in time, use the processor's pause instruction, give the
// processor away now and then (sched_yield), and are skipped altogether
// where the process has at most two processors to run on.

#include <sched.h>
#include <time.h>

#include <cstdint>

namespace zurspin {

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

inline uint64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// True when the process may run on more than two processors (read once).
// With one or two, the thread being waited for and the one that feeds it
// need them both: a busy wait there takes the processor from the work it
// waits for (and more so beside other busy processes).
inline bool Worthwhile() {
  static const bool many = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return false;
    return CPU_COUNT(&set) > 2;
  }();
  return many;
}

// Calls done() until it is true or about `ns` nanoseconds have passed; true
// when done() was. Never sleeps.
template <typename Done>
bool SpinFor(uint64_t ns, Done&& done) {
  if (done()) return true;
  if (!Worthwhile()) return false;
  const uint64_t end = NowNs() + ns;
  for (int round = 1;; ++round) {
    for (int i = 0; i < 16; ++i) {
      CpuRelax();
      if (done()) return true;
    }
    if (NowNs() >= end) return done();
    // Every microsecond or two, let a thread that was woken onto this
    // processor (the very one being waited for, perhaps) run first.
    if (round % 4 == 0) sched_yield();
  }
}

}  // namespace zurspin
