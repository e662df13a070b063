#pragma once
// The platform clock: the one time source of the platform. Ticks are 10 ms.
//
// Normally platform time follows CLOCK_MONOTONIC. A test may switch the
// process to a manual clock: time then stands still and moves only by
// ZurClockAdvance, which wakes every waiter whose deadline it reaches. Every
// wait on platform time (ZurDelay, ZurSemTakeByTime, ZurClockSleepUntil,
// ZurClockPoll and custom waiters below) follows the manual clock.
//
// Switching modes keeps time continuous: the manual clock starts where the
// monotonic one stood, and going back to real time continues from the manual
// value.

#include <cstddef>
#include <cstdint>

struct pollfd;

inline constexpr uint64_t kZurMsPerTick = 10;

uint64_t ZurClockNowMs();
uint64_t ZurClockNowTicks();  // ZurClockNowMs() / 10
// The same ticks read from the system's coarse clock, for timing every
// message a task handles: a few nanoseconds a read where a fine one costs
// about 20 and stalls the processor. Never ahead of ZurClockNowTicks, at
// most a system tick (a few ms) behind it, and it never steps back, across
// switches of the manual clock too; under the manual clock the two are equal.
uint64_t ZurClockCoarseTicks();
// Calendar time (CLOCK_REALTIME) moved along with the platform clock: under
// the manual clock it advances only by ZurClockAdvance.
int64_t ZurClockWallNowMs();
int64_t ZurClockWallNowSec();
// The same calendar time in microseconds. Real mode: one calendar read
// shifted by the platform clock's offset. Manual clock: the manual value
// plus the calendar-to-monotonic difference, kept from one read to the next
// so that the value stands still to the microsecond; a calendar step (a
// change of that difference by more than 100 ms) is followed.
int64_t ZurClockWallNowUs();

void ZurClockSetManual(bool manual);
bool ZurClockIsManual();
// Moves the manual clock forward and wakes the waiters. Ignored in real mode.
void ZurClockAdvance(uint64_t ms);
// Counts every Advance and every mode switch.
uint64_t ZurClockGeneration();

// Blocks the caller until platform time reaches deadline_ms.
void ZurClockSleepUntil(uint64_t deadline_ms);

// poll(2) whose time-out (ms, -1 = none) is measured in platform time; with the
// manual clock it returns 0 once ZurClockAdvance has moved past the deadline.
// Returns as poll: > 0 ready descriptors, 0 time-out, -1 error (errno set).
// EINTR is retried.
int ZurClockPoll(pollfd* fds, unsigned long nfds, int64_t timeout_ms);

// Custom waiters. A waiter's wake(arg) is called (with the clock's lock held)
// on every Advance and mode switch; it typically locks the waiter's own mutex
// and notifies its condition variable. Rule, to keep the lock order
// clock -> waiter: add the waiter BEFORE locking your own mutex and remove it
// AFTER unlocking it; never add or remove while holding a lock that wake takes.
// In real mode wait on the monotonic clock (ZurClockRealDeadline helps).
struct ZurClockWaiter {
  void (*wake)(void* arg) = nullptr;
  void* arg = nullptr;
  ZurClockWaiter* prev = nullptr;  // managed by the clock
  ZurClockWaiter* next = nullptr;
};
void ZurClockAddWaiter(ZurClockWaiter* waiter);
void ZurClockRemoveWaiter(ZurClockWaiter* waiter);

// Absolute CLOCK_MONOTONIC time, in ns, at which platform time reaches
// deadline_ms if the real clock runs (for pthread_cond_clockwait and friends).
uint64_t ZurClockRealDeadlineNs(uint64_t deadline_ms);

// Tests: number of threads currently waiting on platform time, and a helper
// that waits (in real time, at most real_timeout_ms) until at least n are
// waiting, so that an Advance reaches them. True when they are.
size_t ZurClockWaiterCount();
bool ZurClockWaitForWaiters(size_t n, uint32_t real_timeout_ms);

// Tests: switches to the manual clock for the scope and back to real time.
class ZurManualClock {
 public:
  ZurManualClock() { ZurClockSetManual(true); }
  ~ZurManualClock() { ZurClockSetManual(false); }
  ZurManualClock(const ZurManualClock&) = delete;
  ZurManualClock& operator=(const ZurManualClock&) = delete;
  void Advance(uint64_t ms) { ZurClockAdvance(ms); }
  uint64_t NowMs() const { return ZurClockNowMs(); }
};
