// Semaphores: a count (taken without a lock while positive), a mutex and a
// condition variable on CLOCK_MONOTONIC for the waits.

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "os_log.h"
#include "zur/clock.h"
#include "zur/os.h"

struct ZurSem {
  pthread_cond_t cond;
  pthread_mutex_t mutex;
  // Taken without the mutex (a compare-and-swap while positive), given
  // under it. A give therefore always sees a waiter that announced itself,
  // and a take that succeeds cannot delete the semaphore before the giver is
  // out of it (ZurSemDelete passes through the mutex first).
  std::atomic<int32_t> count;
  uint32_t max_count;
  uint32_t marker;
  std::atomic<int32_t> waiters;  // tasks waiting on the condition variable (changed under the mutex)
};

namespace {

// Diagnostic statistics, updated without a lock on purpose.
// (Relaxed loads and stores, not read-modify-write: updates may be missed
// under contention, which diagnostics accept.)
std::atomic<int32_t> g_sem_total{0};
std::atomic<int32_t> g_sem_max{0};
std::atomic<uint64_t> g_extra_total{0};
std::atomic<uint64_t> g_extra_max{0};

template <typename T>
void Add(std::atomic<T>& v, T d) {
  v.store(v.load(std::memory_order_relaxed) + d, std::memory_order_relaxed);
}

void NoteExtraWakeups(uint64_t extra) {
  if (extra == 0) return;
  Add<uint64_t>(g_extra_total, extra);
  if (extra > g_extra_max.load(std::memory_order_relaxed)) g_extra_max.store(extra, std::memory_order_relaxed);
}

int Create(ZurSemHandle* out, int32_t initial, uint32_t max_count) {
  if (!out) return 0;
  void* mem = std::malloc(sizeof(ZurSem));
  if (!mem) return 0;
  auto* sem = new (mem) ZurSem;
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // Waits must not follow changes of the wall clock.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&sem->cond, &attr);
  pthread_condattr_destroy(&attr);
  // The mutex is held for a few instructions at a time: spinning briefly on
  // it costs less than sleeping in the kernel and being woken.
  pthread_mutexattr_t mattr;
  pthread_mutexattr_init(&mattr);
  pthread_mutexattr_settype(&mattr, PTHREAD_MUTEX_ADAPTIVE_NP);
  pthread_mutex_init(&sem->mutex, &mattr);
  pthread_mutexattr_destroy(&mattr);
  sem->count.store(initial, std::memory_order_relaxed);
  sem->max_count = max_count;
  sem->marker = kZurSemMarker;
  sem->waiters.store(0, std::memory_order_relaxed);
  *out = sem;
  Add<int32_t>(g_sem_total, 1);
  if (g_sem_total.load() > g_sem_max.load()) g_sem_max.store(g_sem_total.load());
  return 1;
}

// Wake-up of a timed take by the platform clock (Advance or mode switch).
void WakeSem(void* arg) {
  auto* sem = static_cast<ZurSem*>(arg);
  pthread_mutex_lock(&sem->mutex);
  pthread_cond_broadcast(&sem->cond);
  pthread_mutex_unlock(&sem->mutex);
}

// A task cancelled inside a wait (ZurTaskTerminate) leaves
// pthread_cond_wait with the mutex held and unwinds: these guards give the
// mutex back and take the task off the lists, so the semaphore stays usable.
struct WaitGuard {
  ZurSem* sem;
  bool locked = true;
  bool waiting = false;
  explicit WaitGuard(ZurSem* s) : sem(s) { pthread_mutex_lock(&sem->mutex); }
  ~WaitGuard() {
    if (waiting) sem->waiters.fetch_sub(1, std::memory_order_relaxed);
    if (locked) pthread_mutex_unlock(&sem->mutex);
  }
  void Unlock() {
    pthread_mutex_unlock(&sem->mutex);
    locked = false;
  }
  void Lock() {
    pthread_mutex_lock(&sem->mutex);
    locked = true;
  }
};

struct ListedGuard {
  ZurClockWaiter* waiter;
  bool listed = false;
  ~ListedGuard() {
    if (listed) ZurClockRemoveWaiter(waiter);
  }
  void List() {
    ZurClockAddWaiter(waiter);
    listed = true;
  }
};

// Takes one count if the count is positive; never waits.
bool TryTake(ZurSem* sem) {
  int32_t c = sem->count.load(std::memory_order_relaxed);
  while (c > 0) {
    if (sem->count.compare_exchange_weak(c, c - 1, std::memory_order_acquire, std::memory_order_relaxed))
      return true;
  }
  return false;
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

// Most takes of a binary semaphore used as a lock meet a holder that gives
// it back within a few hundred nanoseconds: wait that long on the count
// before going to sleep on the condition variable (a sleep and a wake-up
// cost microseconds each).
constexpr int kTakeSpins = 100;

bool SpinTake(ZurSem* sem) {
  for (int i = 0; i < kTakeSpins; ++i) {
    if (sem->count.load(std::memory_order_relaxed) > 0 && TryTake(sem)) return true;
    CpuRelax();
  }
  return false;
}

// Announces the caller as a waiter (mutex held); false when a count came in
// meanwhile and was taken instead. Gives happen under the mutex, so a give
// after this sees the waiter and signals.
bool AnnounceWaiter(ZurSem* sem, WaitGuard& guard) {
  sem->waiters.fetch_add(1, std::memory_order_relaxed);
  guard.waiting = true;
  if (!TryTake(sem)) return true;
  sem->waiters.fetch_sub(1, std::memory_order_relaxed);
  guard.waiting = false;
  return false;
}

void LeaveWaiters(ZurSem* sem, WaitGuard& guard) {
  guard.waiting = false;
  sem->waiters.fetch_sub(1, std::memory_order_relaxed);
}

timespec NsToTimespec(uint64_t ns) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1000000000ull);
  ts.tv_nsec = static_cast<long>(ns % 1000000000ull);
  return ts;
}

}  // namespace

int ZurSemBCreate(ZurSemHandle* out) { return Create(out, 1, 1); }

int ZurSemCCreate(ZurSemHandle* out, int32_t initial, uint32_t max_count) { return Create(out, initial, max_count); }

int ZurSemTake(ZurSemHandle sem) {
  if (!sem) return 0;
  if (sem->marker != kZurSemMarker) {
    std::printf("sem take magic error\n");
    return 0;
  }
  if (TryTake(sem) || SpinTake(sem)) return 1;
  WaitGuard guard(sem);
  int err = 0;
  uint64_t extra = 0;
  bool waited = false;
  for (;;) {
    if (!AnnounceWaiter(sem, guard)) break;  // taken
    if (waited) ++extra;
    err = pthread_cond_wait(&sem->cond, &sem->mutex);
    LeaveWaiters(sem, guard);
    waited = true;
    if (err != 0) break;
  }
  NoteExtraWakeups(extra);
  return err != 0 ? 0 : 1;
}

int ZurSemTakeByTime(ZurSemHandle sem, uint32_t ms) {
  if (!sem) return 0;
  if (sem->marker != kZurSemMarker) {
    std::printf("sem take by time magic error\n");
    return 0;
  }
  // Fast path: the count is positive, nothing to wait for.
  if (TryTake(sem)) return 1;
  if (ms == 0) return 0;
  if (!ZurClockIsManual() && SpinTake(sem)) return 1;

  // The deadline is platform time (monotonic, or the manual clock of tests).
  // It is fixed before the waiter is listed, so an Advance that sees the
  // waiter always counts towards it.
  const uint64_t deadline = ZurClockNowMs() + ms;
  // Under the manual clock the waiter is listed with the clock so that
  // ZurClockAdvance wakes it; listing happens without our mutex held (lock
  // order clock -> semaphore). On the real clock nothing is listed: a switch
  // to the manual clock meanwhile is noticed at the real deadline, and the
  // wait then goes on under the manual clock.
  ZurClockWaiter waiter;
  waiter.wake = &WakeSem;
  waiter.arg = sem;
  ListedGuard listed{&waiter};  // destroyed after `guard`: removed without our mutex
  if (ZurClockIsManual()) listed.List();

  WaitGuard guard(sem);
  bool timed_out = false;
  uint64_t extra = 0;
  bool waited = false;
  for (;;) {
    if (TryTake(sem)) break;
    if (ZurClockNowMs() >= deadline) {
      timed_out = true;
      break;
    }
    const bool manual = ZurClockIsManual();
    if (manual && !listed.listed) {
      guard.Unlock();
      listed.List();
      guard.Lock();
      continue;  // look at the count and the clock again
    }
    if (!AnnounceWaiter(sem, guard)) break;  // taken
    if (waited) ++extra;
    if (manual) {
      pthread_cond_wait(&sem->cond, &sem->mutex);
    } else {
      const timespec ts = NsToTimespec(ZurClockRealDeadlineNs(deadline));
      pthread_cond_timedwait(&sem->cond, &sem->mutex, &ts);
    }
    LeaveWaiters(sem, guard);
    waited = true;
  }
  NoteExtraWakeups(extra);
  guard.Unlock();
  return timed_out ? 0 : 1;
}

int ZurSemGive(ZurSemHandle sem) {
  if (!sem) return 0;
  if (sem->marker != kZurSemMarker) {
    std::printf("sem give magic error\n");
    return 0;
  }
  int result = 0;
  pthread_mutex_lock(&sem->mutex);
  // Takers only lower the count, so a check that passes stays true until
  // the increment (givers are serialised by the mutex).
  const int32_t c = sem->count.load(std::memory_order_relaxed);
  if (c < 0 || static_cast<uint32_t>(c) < sem->max_count) {
    sem->count.fetch_add(1, std::memory_order_release);
    // Signalled under the mutex: a waiter that takes the count and deletes
    // the semaphore (a completion signal) cannot free it before we are done
    // with it (the delete passes through the mutex).
    if (sem->waiters.load(std::memory_order_relaxed) > 0) pthread_cond_signal(&sem->cond);
    result = 1;
  }
  pthread_mutex_unlock(&sem->mutex);
  return result;
}

int ZurSemDelete(ZurSemHandle sem) {
  if (!sem) return 0;
  if (sem->marker != kZurSemMarker) {
    std::printf("sem DELETE magic error\n");
    return 0;
  }
  sem->marker = 0;
  // A giver whose count was taken at once may still be inside: wait for it
  // to leave the mutex.
  pthread_mutex_lock(&sem->mutex);
  pthread_mutex_unlock(&sem->mutex);
  pthread_cond_destroy(&sem->cond);
  pthread_mutex_destroy(&sem->mutex);
  sem->~ZurSem();
  std::free(sem);
  Add<int32_t>(g_sem_total, -1);
  return 1;
}

int ZurSemDesc(ZurSemHandle sem, char* buf, uint32_t size) {
  if (!sem || !buf || size == 0) return 0;
  if (sem->marker != kZurSemMarker) {
    buf[0] = '\0';
    return 1;
  }
  std::snprintf(buf, size, "SemL(%p, cond@%p, mutex@%p, c:%d, mc:%u, magic:%x)", static_cast<void*>(sem),
                static_cast<void*>(&sem->cond), static_cast<void*>(&sem->mutex), sem->count.load(std::memory_order_relaxed), sem->max_count,
                sem->marker);
  return 1;
}

void ZurSemShow() {
  const uint64_t total = g_extra_total.load();
  const uint64_t max = g_extra_max.load();
  ZUR_OS_PRINT("g_qwSemTakeTotalCycle(0x%x 0x%x) ", static_cast<uint32_t>(total >> 32), static_cast<uint32_t>(total));
  ZUR_OS_PRINT("g_qwSemTakeMaxCycle(0x%x 0x%x)\n", static_cast<uint32_t>(max >> 32), static_cast<uint32_t>(max));
  ZUR_OS_PRINT("g_dwZurSemTotalCount(%d) ", static_cast<int>(g_sem_total.load()));
  ZUR_OS_PRINT("g_dwMaxSemCount(%d)\n", static_cast<int>(g_sem_max.load()));
}

ZurSemStats ZurSemGetStats() {
  return ZurSemStats{g_sem_total.load(), g_sem_max.load(), g_extra_total.load(), g_extra_max.load()};
}
