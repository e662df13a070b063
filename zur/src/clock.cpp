// The platform clock: monotonic time, or a manual clock moved by tests.

#include "zur/clock.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

uint64_t MonoNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}
uint64_t MonoMs() { return MonoNs() / 1000000ull; }

// The monotonic clock as the system keeps it at its last tick: no time-stamp
// counter read (in a virtual machine one costs about 20 ns and waits for the
// processor's outstanding loads), a few milliseconds of resolution.
uint64_t CoarseMonoMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000ull + static_cast<uint64_t>(ts.tv_nsec) / 1000000ull;
}

int64_t RealtimeMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t RealtimeUs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// The calendar's lead over the monotonic clock (us), from a calendar read
// between two monotonic ones that lie close together: a thread preempted
// between its two clocks' reads would see a lead off by the time it lost,
// which the manual clock's wall reads would take for a calendar step.
int64_t WallSkewUs() {
  constexpr int64_t kCloseUs = 50;
  int64_t best = 0;
  int64_t bestWindow = INT64_MAX;
  for (int attempt = 0; attempt < 5 && bestWindow > kCloseUs; ++attempt) {
    const int64_t before = static_cast<int64_t>(MonoNs() / 1000ull);
    const int64_t real = RealtimeUs();
    const int64_t after = static_cast<int64_t>(MonoNs() / 1000ull);
    if (after - before < bestWindow) {
      bestWindow = after - before;
      best = real - (before + (after - before) / 2);
    }
  }
  return best;
}

// Clock state. Reads are lock-free; changes and the waiter list go under mu.
std::atomic<bool> g_manual{false};
std::atomic<uint64_t> g_manual_ms{0};
std::atomic<int64_t> g_offset_ms{0};  // platform ms = monotonic ms + offset in real mode
// The manual value real time continued from at the last switch: the coarse
// clock, behind the fine one by up to a system tick, never reads less.
std::atomic<uint64_t> g_resumed_ms{0};
std::atomic<uint64_t> g_generation{0};
// Calendar minus monotonic time (us) as the manual clock's wall reads keep
// it; kWallSkewUnset until the first read after a switch to manual.
constexpr int64_t kWallSkewUnset = INT64_MIN;
constexpr int64_t kWallStepUs = 100000;
std::atomic<int64_t> g_wall_skew_us{kWallSkewUnset};

pthread_mutex_t g_mu = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_cv;        // sleepers, on CLOCK_MONOTONIC
pthread_cond_t g_count_cv;  // ZurClockWaitForWaiters, on CLOCK_MONOTONIC
size_t g_count_watchers = 0;
ZurClockWaiter* g_waiters = nullptr;
size_t g_waiter_count = 0;

struct CondInit {
  CondInit() {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&g_cv, &attr);
    pthread_cond_init(&g_count_cv, &attr);
    pthread_condattr_destroy(&attr);
  }
};
const CondInit g_cond_init;

timespec NsToTimespec(uint64_t ns) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1000000000ull);
  ts.tv_nsec = static_cast<long>(ns % 1000000000ull);
  return ts;
}

void AddLocked(ZurClockWaiter* w) {
  w->prev = nullptr;
  w->next = g_waiters;
  if (g_waiters) g_waiters->prev = w;
  g_waiters = w;
  ++g_waiter_count;
  if (g_count_watchers) pthread_cond_broadcast(&g_count_cv);
}

void RemoveLocked(ZurClockWaiter* w) {
  if (w->prev) {
    w->prev->next = w->next;
  } else if (g_waiters == w) {
    g_waiters = w->next;
  } else {
    return;  // not listed
  }
  if (w->next) w->next->prev = w->prev;
  w->prev = w->next = nullptr;
  --g_waiter_count;
}

// Called with g_mu held after every change of time or mode.
void WakeAllLocked() {
  g_generation.fetch_add(1, std::memory_order_acq_rel);
  pthread_cond_broadcast(&g_cv);
  for (ZurClockWaiter* w = g_waiters; w; w = w->next) {
    if (w->wake) w->wake(w->arg);
  }
}

void NotifyCv(void*) { pthread_cond_broadcast(&g_cv); }

// One eventfd per polling thread, written by ZurClockAdvance.
struct PollWake {
  int fd = -1;
  ~PollWake() {
    if (fd >= 0) close(fd);
  }
};
thread_local PollWake t_poll_wake;

void WriteEventFd(void* arg) {
  const uint64_t one = 1;
  ssize_t r = write(*static_cast<int*>(arg), &one, sizeof one);
  (void)r;
}

}  // namespace

uint64_t ZurClockNowMs() {
  if (g_manual.load(std::memory_order_acquire)) return g_manual_ms.load(std::memory_order_acquire);
  return static_cast<uint64_t>(static_cast<int64_t>(MonoMs()) + g_offset_ms.load(std::memory_order_relaxed));
}

uint64_t ZurClockNowTicks() { return ZurClockNowMs() / kZurMsPerTick; }

uint64_t ZurClockCoarseTicks() {
  if (g_manual.load(std::memory_order_acquire)) return g_manual_ms.load(std::memory_order_acquire) / kZurMsPerTick;
  uint64_t ms =
      static_cast<uint64_t>(static_cast<int64_t>(CoarseMonoMs()) + g_offset_ms.load(std::memory_order_relaxed));
  const uint64_t resumed = g_resumed_ms.load(std::memory_order_relaxed);
  if (ms < resumed) ms = resumed;
  return ms / kZurMsPerTick;
}

int64_t ZurClockWallNowMs() {
  // Calendar time shifted by how far the platform clock is from the monotonic
  // one: the offset itself while the clock is not manual (one clock read).
  if (!g_manual.load(std::memory_order_acquire)) return RealtimeMs() + g_offset_ms.load(std::memory_order_relaxed);
  const int64_t skew = static_cast<int64_t>(ZurClockNowMs()) - static_cast<int64_t>(MonoMs());
  return RealtimeMs() + skew;
}

int64_t ZurClockWallNowUs() {
  if (!g_manual.load(std::memory_order_acquire)) {
    // Platform time is monotonic time plus the offset: calendar time moves by it too.
    return RealtimeUs() + g_offset_ms.load(std::memory_order_relaxed) * 1000;
  }
  const int64_t manual_us = static_cast<int64_t>(g_manual_ms.load(std::memory_order_acquire)) * 1000;
  // Two reads a moment apart differ by a microsecond now and then; only a
  // calendar step replaces the difference kept.
  const int64_t skew = WallSkewUs();
  int64_t kept = g_wall_skew_us.load(std::memory_order_relaxed);
  if (kept == kWallSkewUnset || skew - kept > kWallStepUs || kept - skew > kWallStepUs) {
    g_wall_skew_us.store(skew, std::memory_order_relaxed);
    kept = skew;
  }
  return manual_us + kept;
}

int64_t ZurClockWallNowSec() {
  const int64_t ms = ZurClockWallNowMs();
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

void ZurClockSetManual(bool manual) {
  pthread_mutex_lock(&g_mu);
  if (manual != g_manual.load()) {
    if (manual) {
      g_wall_skew_us.store(kWallSkewUnset, std::memory_order_relaxed);
      g_manual_ms.store(ZurClockNowMs());
      g_manual.store(true, std::memory_order_release);
    } else {
      // Continue from the manual value; never step back.
      const uint64_t now = g_manual_ms.load();
      int64_t offset = static_cast<int64_t>(now) - static_cast<int64_t>(MonoMs());
      if (offset < g_offset_ms.load()) offset = g_offset_ms.load();
      g_offset_ms.store(offset);
      g_resumed_ms.store(now, std::memory_order_relaxed);
      g_manual.store(false, std::memory_order_release);
    }
    WakeAllLocked();
  }
  pthread_mutex_unlock(&g_mu);
}

bool ZurClockIsManual() { return g_manual.load(std::memory_order_acquire); }

void ZurClockAdvance(uint64_t ms) {
  pthread_mutex_lock(&g_mu);
  if (g_manual.load()) {
    g_manual_ms.fetch_add(ms, std::memory_order_acq_rel);
    WakeAllLocked();
  }
  pthread_mutex_unlock(&g_mu);
}

uint64_t ZurClockGeneration() { return g_generation.load(std::memory_order_acquire); }

uint64_t ZurClockRealDeadlineNs(uint64_t deadline_ms) {
  const uint64_t now_ms = ZurClockNowMs();
  const uint64_t mono = MonoNs();
  if (deadline_ms <= now_ms) return mono;
  uint64_t remaining_ms = deadline_ms - now_ms;
  // Keep far deadlines representable.
  constexpr uint64_t kMaxMs = 1000ull * 3600 * 24 * 365 * 100;
  if (remaining_ms > kMaxMs) remaining_ms = kMaxMs;
  return mono + remaining_ms * 1000000ull;
}

namespace {
// A task cancelled while it waits (ZurTaskTerminate) unwinds through these:
// the clock's mutex is given back and the waiter leaves the list.
struct SleepGuard {
  ZurClockWaiter* self;
  SleepGuard(ZurClockWaiter* w) : self(w) {
    pthread_mutex_lock(&g_mu);
    AddLocked(self);
  }
  ~SleepGuard() {
    RemoveLocked(self);
    pthread_mutex_unlock(&g_mu);
  }
};

struct ListedWaiter {
  ZurClockWaiter* self;
  explicit ListedWaiter(ZurClockWaiter* w) : self(w) { ZurClockAddWaiter(self); }
  ~ListedWaiter() { ZurClockRemoveWaiter(self); }
};
}  // namespace

void ZurClockSleepUntil(uint64_t deadline_ms) {
  ZurClockWaiter self;
  self.wake = &NotifyCv;
  SleepGuard guard(&self);
  while (ZurClockNowMs() < deadline_ms) {
    if (g_manual.load()) {
      pthread_cond_wait(&g_cv, &g_mu);
    } else {
      const timespec ts = NsToTimespec(ZurClockRealDeadlineNs(deadline_ms));
      pthread_cond_timedwait(&g_cv, &g_mu, &ts);
    }
  }
}

// Polls until a descriptor is ready (> 0), the platform deadline passes (0)
// or poll fails (-1). The last entry is the thread's clock wake-up.
static int PollLoop(std::vector<pollfd>* fds, bool forever, uint64_t deadline) {
  std::vector<pollfd>& all = *fds;
  int result = 0;
  for (;;) {
    int wait_ms = -1;
    if (!forever) {
      const uint64_t now = ZurClockNowMs();
      if (now >= deadline) {
        result = 0;
        break;
      }
      if (!ZurClockIsManual()) {
        const uint64_t left = deadline - now;
        wait_ms = left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
      }
    }
    for (auto& p : all) p.revents = 0;
    int r = poll(all.data(), all.size(), wait_ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      result = -1;
      break;
    }
    if (all.back().revents) {
      uint64_t v;
      ssize_t n = read(t_poll_wake.fd, &v, sizeof v);
      (void)n;
      --r;
    }
    if (r > 0) {
      result = r;
      break;
    }
  }
  return result;
}

int ZurClockPoll(pollfd* fds, unsigned long nfds, int64_t timeout_ms) {
  if (timeout_ms == 0) {
    int r;
    do {
      r = poll(fds, nfds, 0);
    } while (r < 0 && errno == EINTR);
    return r;
  }
  if (t_poll_wake.fd < 0) {
    t_poll_wake.fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (t_poll_wake.fd < 0) return -1;
  }
  const bool forever = timeout_ms < 0;
  const uint64_t deadline = forever ? 0 : ZurClockNowMs() + static_cast<uint64_t>(timeout_ms);

  std::vector<pollfd> all(fds, fds + nfds);
  all.push_back(pollfd{t_poll_wake.fd, POLLIN, 0});

  ZurClockWaiter self;
  self.wake = &WriteEventFd;
  self.arg = &t_poll_wake.fd;
  int result = 0;
  {
    ListedWaiter listed(&self);
    result = PollLoop(&all, forever, deadline);
  }
  const int saved_errno = errno;
  for (unsigned long i = 0; i < nfds; ++i) fds[i].revents = all[i].revents;
  errno = saved_errno;
  return result;
}

void ZurClockAddWaiter(ZurClockWaiter* waiter) {
  if (!waiter) return;
  pthread_mutex_lock(&g_mu);
  AddLocked(waiter);
  pthread_mutex_unlock(&g_mu);
}

void ZurClockRemoveWaiter(ZurClockWaiter* waiter) {
  if (!waiter) return;
  pthread_mutex_lock(&g_mu);
  RemoveLocked(waiter);
  pthread_mutex_unlock(&g_mu);
}

size_t ZurClockWaiterCount() {
  pthread_mutex_lock(&g_mu);
  const size_t n = g_waiter_count;
  pthread_mutex_unlock(&g_mu);
  return n;
}

bool ZurClockWaitForWaiters(size_t n, uint32_t real_timeout_ms) {
  const timespec ts = NsToTimespec(MonoNs() + static_cast<uint64_t>(real_timeout_ms) * 1000000ull);
  pthread_mutex_lock(&g_mu);
  ++g_count_watchers;
  while (g_waiter_count < n) {
    if (pthread_cond_timedwait(&g_count_cv, &g_mu, &ts) == ETIMEDOUT) break;
  }
  --g_count_watchers;
  const bool ok = g_waiter_count >= n;
  pthread_mutex_unlock(&g_mu);
  return ok;
}
