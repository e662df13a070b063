// Semaphores: a mutex, a condition variable on CLOCK_MONOTONIC and a count.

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
  int32_t count;
  uint32_t max_count;
  uint32_t marker;
  int32_t waiters;  // tasks waiting on the condition variable (under the mutex)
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
  auto* sem = static_cast<ZurSem*>(std::malloc(sizeof(ZurSem)));
  if (!sem) return 0;
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // Waits must not follow changes of the wall clock.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&sem->cond, &attr);
  pthread_condattr_destroy(&attr);
  pthread_mutex_init(&sem->mutex, nullptr);
  sem->count = initial;
  sem->max_count = max_count;
  sem->marker = kZurSemMarker;
  sem->waiters = 0;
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
    if (waiting) --sem->waiters;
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
  WaitGuard guard(sem);
  int err = 0;
  uint64_t extra = 0;
  bool waited = false;
  while (sem->count <= 0) {
    if (waited) ++extra;
    ++sem->waiters;
    guard.waiting = true;
    err = pthread_cond_wait(&sem->cond, &sem->mutex);
    guard.waiting = false;
    --sem->waiters;
    waited = true;
    if (err != 0) break;
  }
  NoteExtraWakeups(extra);
  if (err != 0) return 0;
  --sem->count;
  return 1;
}

int ZurSemTakeByTime(ZurSemHandle sem, uint32_t ms) {
  if (!sem) return 0;
  if (sem->marker != kZurSemMarker) {
    std::printf("sem take by time magic error\n");
    return 0;
  }
  // Fast path: the count is positive, nothing to wait for.
  pthread_mutex_lock(&sem->mutex);
  if (sem->count > 0) {
    --sem->count;
    pthread_mutex_unlock(&sem->mutex);
    return 1;
  }
  pthread_mutex_unlock(&sem->mutex);
  if (ms == 0) return 0;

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
  while (sem->count <= 0) {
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
    if (waited) ++extra;
    ++sem->waiters;
    guard.waiting = true;
    if (manual) {
      pthread_cond_wait(&sem->cond, &sem->mutex);
    } else {
      const timespec ts = NsToTimespec(ZurClockRealDeadlineNs(deadline));
      pthread_cond_timedwait(&sem->cond, &sem->mutex, &ts);
    }
    guard.waiting = false;
    --sem->waiters;
    waited = true;
  }
  NoteExtraWakeups(extra);
  if (!timed_out) --sem->count;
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
  if (sem->count < 0 || static_cast<uint32_t>(sem->count) < sem->max_count) {
    ++sem->count;
    // Signalled under the mutex: a waiter that takes the count and deletes
    // the semaphore (a completion signal) cannot do so before we are done
    // with it.
    if (sem->waiters > 0) pthread_cond_signal(&sem->cond);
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
  pthread_cond_destroy(&sem->cond);
  pthread_mutex_destroy(&sem->mutex);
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
                static_cast<void*>(&sem->cond), static_cast<void*>(&sem->mutex), sem->count, sem->max_count,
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
