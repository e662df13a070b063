#pragma once
// Short, bounded busy waits before a thread goes to sleep.
//
// A sleep and its wake-up cost tens of microseconds on a virtual machine (a
// futex or pipe wake, an idle processor brought back); a thread that expects
// its condition within that time looks for it a while instead. The waits are
// bounded in time, use the processor's pause instruction, give the
// processor away now and then (sched_yield), and are skipped altogether
// where the process has at most two processors to run on.
//
// Busy waiters never share a processor: two of them on one would take turns
// (each yield hands it to the other) and answer late, and a task woken onto
// that processor would wait for both. A waiter first claims the processor it
// runs on; a wait that finds it claimed sleeps at once instead. The waits of
// stepped running (the stepper and the task at its gate, zur/step.h) are the
// ones every message passes: they take their processor even when it is
// claimed, and the mailbox waiter there gives up at its next look. Mailbox
// waiters are also fewer than the processors, so one is left for the work.

#include <sched.h>
#include <time.h>

#include <atomic>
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

// The processors the process may run on (read once).
inline int CpuCount() {
  static const int n = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
    return CPU_COUNT(&set);
  }();
  return n;
}

// True when the process may run on more than two processors. With one or
// two, the thread being waited for and the one that feeds it need them
// both: a busy wait there takes the processor from the work it waits for
// (and more so beside other busy processes).
inline bool Worthwhile() { return CpuCount() > 2; }

// Who waits awake on which processor: a thread's token, 0 for none. The
// claims are hints (relaxed): a stale one costs a sleep or a shared
// processor for a moment, never a lost wake-up, since every waiter looks at
// its condition once more before it sleeps in its own primitive.
constexpr int kMaxCpus = 1024;
inline std::atomic<uint32_t>* CpuClaims() {
  static std::atomic<uint32_t> claims[kMaxCpus];
  return claims;
}

inline uint32_t ThreadToken() {
  static std::atomic<uint32_t> next{1};
  thread_local const uint32_t token = next.fetch_add(1, std::memory_order_relaxed);
  return token;
}

// Mailbox waiters awake now; at most CpuCount() - 1.
inline std::atomic<int>& MailboxWaiters() {
  static std::atomic<int> n{0};
  return n;
}

enum class Kind : uint8_t {
  kMailbox,  // a task looking for its next message: yields to the others
  kStep,     // the stepper or a task at its gate: takes its processor
};

// Calls done() until it is true or about `ns` nanoseconds have passed; true
// when done() was. Never sleeps; gives up early (false unless done()) where
// a wait of its kind has no processor of its own.
template <typename Done>
bool SpinFor(uint64_t ns, Done&& done, Kind kind = Kind::kMailbox) {
  if (done()) return true;
  if (!Worthwhile()) return false;
  const bool mailbox = kind == Kind::kMailbox;
  if (mailbox && MailboxWaiters().fetch_add(1, std::memory_order_relaxed) >= CpuCount() - 1) {
    MailboxWaiters().fetch_sub(1, std::memory_order_relaxed);
    return done();
  }
  const uint32_t me = ThreadToken();
  int cpu = -1;  // the processor claimed, -1 for none
  auto claim = [&]() -> bool {
    const int at = sched_getcpu();
    if (at < 0 || at >= kMaxCpus) return true;  // unknown: wait unclaimed
    std::atomic<uint32_t>& c = CpuClaims()[at];
    if (!mailbox) {
      c.store(me, std::memory_order_relaxed);
    } else {
      uint32_t none = 0;
      if (!c.compare_exchange_strong(none, me, std::memory_order_relaxed)) return false;
    }
    cpu = at;
    return true;
  };
  auto release = [&] {
    if (cpu < 0) return;
    uint32_t mine = me;
    CpuClaims()[cpu].compare_exchange_strong(mine, 0, std::memory_order_relaxed);
    cpu = -1;
  };
  struct Leave {
    bool mailbox;
    decltype(release)& rel;
    ~Leave() {
      rel();
      if (mailbox) MailboxWaiters().fetch_sub(1, std::memory_order_relaxed);
    }
  } leave{mailbox, release};
  if (!claim()) return done();
  const uint64_t end = NowNs() + ns;
  for (int round = 1;; ++round) {
    for (int i = 0; i < 16; ++i) {
      CpuRelax();
      if (done()) return true;
    }
    if (NowNs() >= end) return done();
    // Every microsecond or two, let a thread that was woken onto this
    // processor (the very one being waited for, perhaps) run first; then
    // make sure the processor is still this wait's own.
    if (round % 4 == 0) {
      sched_yield();
      if (mailbox && cpu >= 0 && CpuClaims()[cpu].load(std::memory_order_relaxed) != me) return done();
      if (cpu < 0 || sched_getcpu() != cpu) {
        release();
        if (!claim()) return done();
      }
    }
  }
}

// Locks mu; a lock held for a moment (the stepper's, a few microseconds at a
// time) is tried awake first: sleeping in it and being woken cost more than
// the hold.
template <typename Mutex>
void LockSoon(Mutex& mu) {
  constexpr int kTries = 1000;  // some tens of microseconds at most
  if (Worthwhile()) {
    for (int i = 0; i < kTries; ++i) {
      if (mu.try_lock()) return;
      CpuRelax();
    }
  }
  mu.lock();
}

}  // namespace zurspin
