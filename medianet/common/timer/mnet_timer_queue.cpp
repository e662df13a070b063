#include "common/timer/mnet_timer_queue.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace mnet_timer_queue {

// The monotonic clock (the library clock's source), so that a change of
// the wall clock neither holds timers back nor fires them early.
void mono_clock(struct timeval* now) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  now->tv_sec = ts.tv_sec;
  now->tv_usec = static_cast<suseconds_t>(ts.tv_nsec / 1000);
}

std::atomic<tm_clock_fn> g_clock{mono_clock};
std::atomic<u32> g_lib_inited{0};

inline s64 expiry_key(const tm_timer_t* t) { return t->expire.sec * 1000000 + static_cast<s64>(t->expire.usec); }

// tm_timer_cmp, inlined for the queue's own heaps.
inline s32 expiry_cmp(const tm_timer_t* a, const tm_timer_t* b) {
  if (a->expire.sec == b->expire.sec) return static_cast<s32>(b->expire.usec) - static_cast<s32>(a->expire.usec);
  return static_cast<s32>(b->expire.sec - a->expire.sec);
}

inline const tm_timer_t* timer_at(const tm_heap_t* h, u32 i) { return h->owner[h->slots[i].id]->timer; }

inline bool cmp_first(const tm_heap_t* h, const tm_timer_t* a, const tm_timer_t* b) {
  return (h->cmp == tm_timer_cmp ? expiry_cmp(a, b) : h->cmp(a, b)) > 0;
}

// Moves place `from` to place `to`.
inline void move_place(tm_heap_slot_t* slots, u32* where, u32 from, u32 to) {
  slots[to] = slots[from];
  where[slots[to].id] = to;
}

inline void put_place(tm_heap_slot_t* slots, u32* where, u32 at, const tm_heap_slot_t& slot) {
  slots[at] = slot;
  where[slot.id] = at;
}

// Both sifts move the node through a hole: each place passed is moved once
// and the moving node is written once, at its place. Equal expiries stay
// in the order they are in. With keys they touch only the heap's arrays.
void sift_up(tm_heap_t* h, u32 pos) {
  tm_heap_slot_t* slots = h->slots;
  u32* where = h->where;
  const bool keyed = h->keyed != 0;
  const tm_heap_slot_t moving = slots[pos];
  const tm_timer_t* t = keyed ? nullptr : h->owner[moving.id]->timer;
  while (pos >= 2) {
    const u32 parent = pos / 2;
    // The parent stays above unless the node comes strictly before it.
    if (!(keyed ? moving.key < slots[parent].key : cmp_first(h, t, timer_at(h, parent)))) break;
    move_place(slots, where, parent, pos);
    pos = parent;
  }
  put_place(slots, where, pos, moving);
}

void sift_down(tm_heap_t* h, u32 pos) {
  tm_heap_slot_t* slots = h->slots;
  u32* where = h->where;
  const bool keyed = h->keyed != 0;
  const u32 n = h->count;
  const tm_heap_slot_t moving = slots[pos];
  const tm_timer_t* t = keyed ? nullptr : h->owner[moving.id]->timer;
  for (;;) {
    u32 c = pos * 2;
    if (c > n) break;
    if (c + 1 <= n &&
        (keyed ? slots[c + 1].key < slots[c].key : cmp_first(h, timer_at(h, c + 1), timer_at(h, c))))
      c++;
    // The child stays below unless it comes strictly before the node.
    if (!(keyed ? slots[c].key < moving.key : cmp_first(h, timer_at(h, c), t))) break;
    move_place(slots, where, c, pos);
    pos = c;
  }
  put_place(slots, where, pos, moving);
}

bool valid_node(const tm_heap_t* h, const tm_heap_node_t* n) {
  return n && n->id >= 1 && n->id <= h->count && h->owner[n->id] == n;
}

// Takes the node at place pos out: the last place fills the hole and the
// node holding the highest id takes over the leaving node's id, so that the
// ids stay 1..count.
tm_heap_node_t* take_out(tm_heap_t* h, u32 pos) {
  const u32 id = h->slots[pos].id;
  tm_heap_node_t* node = h->owner[id];
  const u32 last = h->count;
  if (pos != last) move_place(h->slots, h->where, last, pos);
  if (id != last) {
    tm_heap_node_t* high = h->owner[last];
    const u32 at = h->where[last];
    high->id = id;
    h->owner[id] = high;
    h->where[id] = at;
    h->slots[at].id = id;
  }
  h->owner[last] = nullptr;
  h->count--;
  node->id = 0;
  if (pos <= h->count) {
    const u32 moved = h->slots[pos].id;
    sift_up(h, pos);
    sift_down(h, h->where[moved]);
  }
  return node;
}

// Grows every array of the heap to cap places; false without memory (the
// arrays grown so far stay larger, the capacity stays).
bool grow(tm_heap_t* h, u32 cap) {
  // A line's start for the places: a place's two children (2i, 2i + 1) then
  // share a line.
  void* p = std::aligned_alloc(64, cap * sizeof(tm_heap_slot_t));
  if (!p) return false;
  if (h->slots) std::memcpy(p, h->slots, h->capacity * sizeof(tm_heap_slot_t));
  std::free(h->slots);
  h->slots = static_cast<tm_heap_slot_t*>(p);
  p = std::realloc(h->where, cap * sizeof(u32));
  if (!p) return false;
  h->where = static_cast<u32*>(p);
  p = std::realloc(h->owner, cap * sizeof(tm_heap_node_t*));
  if (!p) return false;
  h->owner = static_cast<tm_heap_node_t**>(p);
  h->capacity = cap;
  return true;
}

tm_time_t add_time(const struct timeval& now, const struct timeval& d) {
  tm_time_t t;
  t.sec = static_cast<s64>(now.tv_sec) + d.tv_sec;
  s64 us = static_cast<s64>(now.tv_usec) + d.tv_usec;
  if (us > 999999) {
    t.sec += us / 1000000;
    us %= 1000000;
  }
  t.usec = static_cast<u32>(us);
  return t;
}

// a - b in microseconds.
s64 diff_us(const tm_time_t& a, const struct timeval& b) {
  return (a.sec - static_cast<s64>(b.tv_sec)) * 1000000 + (static_cast<s64>(a.usec) - b.tv_usec);
}

struct timeval late_of(const struct timeval& now, const tm_time_t& expire) {
  struct timeval late;
  s64 sec = static_cast<s64>(now.tv_sec) - expire.sec;
  s64 usec = static_cast<s64>(now.tv_usec) - static_cast<s64>(expire.usec);
  if (usec < 0) {
    sec -= 1;
    usec += 1000000;
  }
  late.tv_sec = static_cast<time_t>(sec);
  late.tv_usec = static_cast<suseconds_t>(usec);
  return late;
}

bool valid_time(const struct timeval* t) { return t->tv_sec >= 0 && t->tv_usec >= 0 && t->tv_usec <= 999999; }

bool on_queue_thread(const tm_queue_t* q) { return !q->tq_nothr && pthread_equal(q->thread_self, pthread_self()); }

bool stop_requested(tm_queue_t* q) { return __atomic_load_n(&q->stop, __ATOMIC_ACQUIRE) != 0; }

void cancel(tm_timer_t* timer, bool wait) {
  if (!timer || !timer->queue) return;
  tm_queue_t* q = timer->queue;
  mnet_os_mutex_lock(q->lock);
  // Also for a timer that is no longer added: a one-shot timer's callback
  // runs after it left the heap, and the caller may free what it uses.
  if (!q->tq_nothr && wait && !on_queue_thread(q)) {
    while (q->running == timer) mnet_os_cond_wait(q->done_cond, q->lock);
  }
  if (!timer->added) {
    mnet_os_mutex_unlock(q->lock);
    return;
  }
  tm_heap_remove(q->heap, &timer->node);
  timer->added = 0;
  mnet_os_mutex_unlock(q->lock);
  // A threaded queue's thread is not woken: it wakes at the time it
  // computed, finds the next timer and sleeps again. A threadless waiter is
  // woken so that it looks at the new earliest timer.
  if (q->tq_nothr && q->wakeable) mnet_os_sem_post(q->wake_sem);
}

}  // namespace mnet_timer_queue

using namespace mnet_timer_queue;

void tm_set_clock(tm_clock_fn fn) { g_clock.store(fn ? fn : mono_clock); }

BOOL32 tm_clock_is_monotonic() { return g_clock.load(std::memory_order_relaxed) == mono_clock ? TRUE : FALSE; }

void tm_get_time(struct timeval* now) { g_clock.load(std::memory_order_relaxed)(now); }

s32 tm_timer_cmp(const tm_timer_t* a, const tm_timer_t* b) { return expiry_cmp(a, b); }

tm_heap_t* tm_heap_create(tm_heap_cmp_fn cmp) {
  if (!cmp) return nullptr;
  auto* h = static_cast<tm_heap_t*>(std::calloc(1, sizeof(tm_heap_t)));
  if (!h) return nullptr;
  h->cmp = cmp;
  h->keyed = cmp == tm_timer_cmp ? 1u : 0u;
  if (!grow(h, TM_HEAP_INITIAL_CAPACITY)) {
    tm_heap_destroy(h, nullptr);
    return nullptr;
  }
  return h;
}

s32 tm_heap_insert(tm_heap_t* h, tm_heap_node_t* node) {
  if (!h || !node) return -1;
  if (h->count + 1 == h->capacity) {
    u64 cap = static_cast<u64>(h->capacity) * 2;
    if (cap > 0x7FFFFFFFu || !grow(h, static_cast<u32>(cap))) return -1;
  }
  h->count++;
  const u32 id = h->count;
  h->owner[id] = node;
  node->id = id;
  put_place(h->slots, h->where, h->count, tm_heap_slot_t{h->keyed ? expiry_key(node->timer) : 0, id});
  sift_up(h, h->count);
  return 0;
}

tm_heap_node_t* tm_heap_pop(tm_heap_t* h) {
  if (!h || h->count == 0) return nullptr;
  return take_out(h, 1);
}

s32 tm_heap_remove(tm_heap_t* h, tm_heap_node_t* node) {
  if (!h || !valid_node(h, node)) return -1;
  take_out(h, h->where[node->id]);
  return 0;
}

s32 tm_heap_update(tm_heap_t* h, tm_heap_node_t* node) {
  if (!h || !valid_node(h, node)) return -1;
  const u32 id = node->id;
  if (h->keyed) h->slots[h->where[id]].key = expiry_key(node->timer);
  sift_up(h, h->where[id]);
  sift_down(h, h->where[id]);
  return 0;
}

tm_heap_node_t* tm_heap_peek(tm_heap_t* h) { return h && h->count > 0 ? h->owner[h->slots[1].id] : nullptr; }

s32 tm_heap_pos(const tm_heap_t* h, const tm_heap_node_t* node) {
  return h && valid_node(h, node) ? static_cast<s32>(h->where[node->id]) : 0;
}

void tm_heap_walk(tm_heap_t* h, tm_walk_fn fn, void* arg) {
  if (!h || !fn) return;
  for (u32 i = 1; i <= h->count; i++) {
    tm_heap_node_t* n = h->owner[h->slots[i].id];
    fn(n->timer, arg, static_cast<s32>(i), n);
  }
}

u32 tm_heap_count(const tm_heap_t* h) { return h ? h->count : 0; }

void tm_heap_destroy(tm_heap_t* h, tm_heap_destroy_fn fn) {
  if (!h) return;
  if (fn)
    for (u32 i = 1; i <= h->count; i++) fn(h->owner[h->slots[i].id]->timer);
  std::free(h->slots);
  std::free(h->where);
  std::free(h->owner);
  std::free(h);
}

tm_queue_t* tm_queue_create(const char* name, u32 flags) {
  if (!name) return nullptr;
  if ((flags & TM_QUEUE_WAKEABLE) && !(flags & TM_QUEUE_NOTHREAD)) return nullptr;
  auto* q = static_cast<tm_queue_t*>(std::calloc(1, sizeof(tm_queue_t)));
  if (!q) return nullptr;
  std::strncpy(q->name, name, TM_QUEUE_NAME_MAX);
  q->name[TM_QUEUE_NAME_MAX] = '\0';
  q->tq_nothr = (flags & TM_QUEUE_NOTHREAD) ? 1 : 0;
  q->wakeable = q->tq_nothr && (flags & TM_QUEUE_WAKEABLE) ? 1 : 0;
  q->heap = tm_heap_create(tm_timer_cmp);
  if (!q->heap) goto fail_heap;
  q->lock = mnet_os_mutex_create();
  if (!q->lock) goto fail_lock;
  if (q->tq_nothr) {
    if (q->wakeable) {
      q->wake_sem = mnet_os_sem_create(0);
      if (!q->wake_sem) goto fail_sem;
    }
    return q;
  }
  q->wake_sem = mnet_os_sem_create(0);
  if (!q->wake_sem) goto fail_sem;
  q->ctl_cond = mnet_os_cond_create();
  if (!q->ctl_cond) goto fail_ctl_cond;
  q->ctl_mutex = mnet_os_mutex_create();
  if (!q->ctl_mutex) goto fail_ctl_mutex;
  q->done_cond = mnet_os_cond_create();
  if (!q->done_cond) goto fail_done_cond;
  q->thread = mnet_os_thread_create(tm_queue_thr, q, 0);
  if (!q->thread) goto fail_thread;
  mnet_os_mutex_lock(q->ctl_mutex);
  while (!q->started) mnet_os_cond_wait(q->ctl_cond, q->ctl_mutex);
  mnet_os_mutex_unlock(q->ctl_mutex);
  return q;

fail_thread:
  mnet_os_cond_destroy(q->done_cond);
fail_done_cond:
  mnet_os_mutex_destroy(q->ctl_mutex);
fail_ctl_mutex:
  mnet_os_cond_destroy(q->ctl_cond);
fail_ctl_cond:
  mnet_os_sem_destroy(q->wake_sem);
fail_sem:
  mnet_os_mutex_destroy(q->lock);
fail_lock:
  tm_heap_destroy(q->heap, nullptr);
fail_heap:
  std::free(q);
  return nullptr;
}

void tm_queue_destroy(tm_queue_t* q) {
  if (!q) return;
  if (!q->tq_nothr) {
    mnet_os_mutex_lock(q->ctl_mutex);
    __atomic_store_n(&q->stop, 1u, __ATOMIC_RELEASE);
    mnet_os_mutex_unlock(q->ctl_mutex);
    mnet_os_sem_post(q->wake_sem);
    mnet_os_mutex_lock(q->ctl_mutex);
    while (!q->stopped) mnet_os_cond_wait(q->ctl_cond, q->ctl_mutex);
    mnet_os_mutex_unlock(q->ctl_mutex);
    // The thread still leaves its function after the handshake: join it
    // before its mutex and condition go.
    mnet_os_thread_wait(q->thread, nullptr);
    q->thread = nullptr;
    mnet_os_cond_destroy(q->done_cond);
    mnet_os_cond_destroy(q->ctl_cond);
    mnet_os_mutex_destroy(q->ctl_mutex);
    mnet_os_sem_destroy(q->wake_sem);
  } else if (q->wakeable) {
    mnet_os_sem_destroy(q->wake_sem);
  }
  mnet_os_mutex_destroy(q->lock);
  tm_heap_destroy(q->heap, nullptr);
  std::free(q);
}

tm_timer_t* tm_timer_create(tm_queue_t* queue) {
  if (!queue) return nullptr;
  auto* t = static_cast<tm_timer_t*>(std::calloc(1, sizeof(tm_timer_t)));
  if (!t) return nullptr;
  t->queue = queue;
  t->node.timer = t;
  return t;
}

void tm_timer_destroy(tm_timer_t* timer) {
  if (!timer) return;
  cancel(timer, false);
  std::free(timer);
}

s32 tm_timer_add(tm_timer_t* timer, const struct timeval* delay, tm_timer_fn fn, void* arg, u32 periodic,
                 const struct timeval* period) {
  return tm_timer_add_internal(timer, delay, fn, arg, periodic, period);
}

s32 tm_timer_add_internal(tm_timer_t* timer, const struct timeval* delay, tm_timer_fn fn, void* arg, u32 periodic,
                          const struct timeval* period) {
  if (!timer || !timer->queue) return TM_EINVAL;
  tm_queue_t* q = timer->queue;
  BOOL32 earliest = FALSE;
  mnet_os_mutex_lock(q->lock);
  s32 rc = tm_timer_add_locked(timer, nullptr, delay, fn, arg, periodic, period, &earliest);
  mnet_os_mutex_unlock(q->lock);
  if (earliest) tm_queue_wakeup(q);
  return rc;
}

s32 tm_timer_add_locked(tm_timer_t* timer, const struct timeval* now, const struct timeval* delay, tm_timer_fn fn,
                        void* arg, u32 periodic, const struct timeval* period, BOOL32* earliest) {
  if (earliest) *earliest = FALSE;
  if (!timer || !timer->queue || !delay || !fn || !valid_time(delay)) return TM_EINVAL;
  if (periodic && (!period || !valid_time(period) || (period->tv_sec == 0 && period->tv_usec == 0))) return TM_EINVAL;
  if (!periodic && period) return TM_EINVAL;
  tm_queue_t* q = timer->queue;
  timer->fn = fn;
  timer->arg = arg;
  timer->periodic = periodic ? 1 : 0;
  if (periodic) timer->period = *period;
  u32 was_added = timer->added;
  timer->added = 1;
  struct timeval clock;
  if (!now) {
    tm_get_time(&clock);
    now = &clock;
  }
  timer->delay = *delay;
  timer->expire = add_time(*now, *delay);
  if (was_added) {
    tm_heap_update(q->heap, &timer->node);
  } else if (tm_heap_insert(q->heap, &timer->node) != 0) {
    timer->added = 0;
    return TM_EFAIL;
  }
  // Only a new earliest timer changes when the waiter must wake.
  if (earliest) *earliest = tm_heap_pos(q->heap, &timer->node) == 1 && q->wake_sem ? TRUE : FALSE;
  return TM_OK;
}

void tm_timer_cancel(tm_timer_t* timer) { cancel(timer, true); }

void tm_timer_cancel_nowait(tm_timer_t* timer) { cancel(timer, false); }

void tm_queue_wakeup(tm_queue_t* queue) {
  if (queue && queue->wake_sem) mnet_os_sem_post(queue->wake_sem);
}

s32 tm_queue_peek(tm_queue_t* queue, tm_time_t* expire, tm_timer_t** timer) {
  if (!queue || !expire || !timer) return TM_EINVAL;
  mnet_os_mutex_lock(queue->lock);
  tm_heap_node_t* n = tm_heap_peek(queue->heap);
  s32 rc = TM_ENOTIMER;
  if (n) {
    *expire = n->timer->expire;
    *timer = n->timer;
    rc = TM_OK;
  }
  mnet_os_mutex_unlock(queue->lock);
  return rc;
}

s32 tm_timer_requeue(tm_timer_t* timer, const struct timeval* period) {
  if (!timer || !timer->queue || !period || !valid_time(period)) return TM_EINVAL;
  tm_queue_t* q = timer->queue;
  mnet_os_mutex_lock(q->lock);
  if (!timer->added) {
    mnet_os_mutex_unlock(q->lock);
    return TM_EINVAL;
  }
  struct timeval now;
  tm_get_time(&now);
  timer->expire = add_time(now, *period);
  tm_heap_update(q->heap, &timer->node);
  mnet_os_mutex_unlock(q->lock);
  return TM_OK;
}

// Hands the due timer t out of the heap: a periodic one moves to now +
// period, a one-shot one leaves. Called under the queue lock.
namespace mnet_timer_queue {
void take_due(tm_queue_t* q, tm_timer_t* t, const struct timeval& now) {
  if (t->periodic) {
    t->expire = add_time(now, t->period);
    tm_heap_update(q->heap, &t->node);
  } else {
    tm_heap_pop(q->heap);
    t->added = 0;
  }
}
}  // namespace mnet_timer_queue

s32 tm_queue_wait(tm_queue_t* queue, tm_timer_t** timer, struct timeval* late) {
  if (!queue || !timer) return TM_EINVAL;
  if (!queue->tq_nothr || !queue->wakeable) return TM_EKIND;
  s32 rc = TM_OK;
  mnet_os_mutex_lock(queue->lock);
  for (;;) {
    tm_heap_node_t* n = tm_heap_peek(queue->heap);
    if (!n) {
      rc = TM_ENOTIMER;
      break;
    }
    tm_timer_t* t = n->timer;
    struct timeval now;
    tm_get_time(&now);
    s64 left = diff_us(t->expire, now);
    if (left > 1000) {
      u64 ms = static_cast<u64>(left / 1000) + (left % 1000 ? 1 : 0);
      if (ms > 0xFFFFFFFEull) ms = 0xFFFFFFFEull;
      mnet_os_mutex_unlock(queue->lock);
      s32 w = mnet_os_sem_wait_timeout(queue->wake_sem, static_cast<u32>(ms));
      mnet_os_mutex_lock(queue->lock);
      if (w < 0) {
        rc = TM_EFAIL;
        break;
      }
      continue;  // woken, timed out or cancelled meanwhile: look again
    }
    *timer = t;
    if (late) *late = late_of(now, t->expire);
    take_due(queue, t, now);
    rc = TM_OK;
    break;
  }
  mnet_os_mutex_unlock(queue->lock);
  return rc;
}

void tm_queue_walk(tm_queue_t* queue, tm_walk_fn fn, void* arg) {
  if (!queue || !fn) return;
  mnet_os_mutex_lock(queue->lock);
  tm_heap_walk(queue->heap, fn, arg);
  mnet_os_mutex_unlock(queue->lock);
}

BOOL32 tm_queue_run(tm_queue_t* q, tm_time_t* next) {
  if (!q) return FALSE;
  BOOL32 have = FALSE;
  mnet_os_mutex_lock(q->lock);
  struct timeval pass;
  tm_get_time(&pass);
  for (;;) {
    if (!q->tq_nothr && stop_requested(q)) break;
    tm_heap_node_t* n = tm_heap_peek(q->heap);
    if (!n) {
      have = FALSE;
      break;
    }
    tm_timer_t* t = n->timer;
    struct timeval now;
    tm_get_time(&now);
    s64 left = diff_us(t->expire, now);
    if (left > 0) {
      if (next) *next = t->expire;
      have = TRUE;
      // A timer due within the next 1000 microseconds of the same second
      // fires now. The window is counted from the start of the pass, so
      // that a periodic timer of a millisecond, requeued at now + period,
      // waits for its time instead of firing again and again in one pass.
      if (t->expire.sec != static_cast<s64>(now.tv_sec) || left > 1000 || diff_us(t->expire, pass) >= 1000) break;
    }
    have = FALSE;
    struct timeval late = late_of(now, t->expire);
    take_due(q, t, now);
    tm_timer_fn fn = t->fn;
    void* arg = t->arg;
    q->running = t;
    mnet_os_mutex_unlock(q->lock);
    fn(t, arg, late);
    mnet_os_mutex_lock(q->lock);
    q->running = nullptr;
    if (q->done_cond) mnet_os_cond_broadcast(q->done_cond);
  }
  mnet_os_mutex_unlock(q->lock);
  return have;
}

s32 tm_queue_thr(void* arg) {
  auto* q = static_cast<tm_queue_t*>(arg);
  mnet_os_mutex_lock(q->ctl_mutex);
  q->thread_self = pthread_self();
  q->started = 1;
  mnet_os_cond_signal(q->ctl_cond);
  mnet_os_mutex_unlock(q->ctl_mutex);
  while (!stop_requested(q)) {
    tm_time_t next;
    if (tm_queue_run(q, &next)) {
      struct timeval now;
      tm_get_time(&now);
      s64 left = diff_us(next, now);
      if (left > 0) {
        u64 ms = static_cast<u64>((left + 999) / 1000);
        if (ms > 0xFFFFFFFEull) ms = 0xFFFFFFFEull;
        mnet_os_sem_wait_timeout(q->wake_sem, static_cast<u32>(ms));
      }
    } else if (!stop_requested(q)) {
      mnet_os_sem_wait(q->wake_sem);
    }
  }
  mnet_os_mutex_lock(q->ctl_mutex);
  q->stopped = 1;
  mnet_os_cond_signal(q->ctl_cond);
  mnet_os_mutex_unlock(q->ctl_mutex);
  return 0;
}

s32 tm_lib_init() {
  u32 expected = 0;
  if (!g_lib_inited.compare_exchange_strong(expected, 1u)) return TM_EALREADY;
  return TM_OK;
}

void tm_lib_fini() { g_lib_inited.store(0); }
