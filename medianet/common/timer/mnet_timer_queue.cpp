#include "common/timer/mnet_timer_queue.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace mnet_timer_queue {

void wall_clock(struct timeval* now) { gettimeofday(now, nullptr); }

std::atomic<tm_clock_fn> g_clock{wall_clock};
std::atomic<u32> g_lib_inited{0};

inline void swap_nodes(tm_heap_t* h, u32 i, u32 j) {
  tm_heap_node_t* a = h->nodes[i];
  h->nodes[i] = h->nodes[j];
  h->nodes[j] = a;
  h->nodes[i]->pos = static_cast<s32>(i);
  h->nodes[j]->pos = static_cast<s32>(j);
  if (h->keys) {
    const s64 k = h->keys[i];
    h->keys[i] = h->keys[j];
    h->keys[j] = k;
  }
}

inline s64 expiry_key(const tm_timer_t* t) { return t->expire.sec * 1000000 + static_cast<s64>(t->expire.usec); }

// The place's key from its timer (the expiry order's heaps).
inline void set_key(tm_heap_t* h, u32 i) {
  if (h->keys) h->keys[i] = expiry_key(h->nodes[i]->timer);
}

// tm_timer_cmp, inlined for the queue's own heaps.
inline s32 expiry_cmp(const tm_timer_t* a, const tm_timer_t* b) {
  if (a->expire.sec == b->expire.sec) return static_cast<s32>(b->expire.usec) - static_cast<s32>(a->expire.usec);
  return static_cast<s32>(b->expire.sec - a->expire.sec);
}

inline bool first(const tm_heap_t* h, u32 i, u32 j) {
  if (h->keys) return h->keys[i] < h->keys[j];
  const tm_timer_t* a = h->nodes[i]->timer;
  const tm_timer_t* b = h->nodes[j]->timer;
  return (h->cmp == tm_timer_cmp ? expiry_cmp(a, b) : h->cmp(a, b)) > 0;
}

// Whether place i comes before the sinking or rising node (its key, or its
// timer without keys).
inline bool before(const tm_heap_t* h, u32 i, s64 key, const tm_heap_node_t* node) {
  if (h->keys) return h->keys[i] < key;
  const tm_timer_t* a = h->nodes[i]->timer;
  return (h->cmp == tm_timer_cmp ? expiry_cmp(a, node->timer) : h->cmp(a, node->timer)) > 0;
}

// Moves place `from` to place `to` (the node learns its new place).
inline void move_node(tm_heap_t* h, u32 from, u32 to) {
  h->nodes[to] = h->nodes[from];
  h->nodes[to]->pos = static_cast<s32>(to);
  if (h->keys) h->keys[to] = h->keys[from];
}

inline void put_node(tm_heap_t* h, u32 at, tm_heap_node_t* node, s64 key) {
  h->nodes[at] = node;
  node->pos = static_cast<s32>(at);
  if (h->keys) h->keys[at] = key;
}

// Both sifts move the node through a hole: each node passed is moved once
// and the moving node is written once, at its place.
void sift_up(tm_heap_t* h, u32 pos) {
  tm_heap_node_t* node = h->nodes[pos];
  const s64 key = h->keys ? h->keys[pos] : 0;
  while (pos >= 2) {
    const u32 parent = pos / 2;
    // The parent stays above unless the node comes strictly before it.
    const bool nodeFirst = h->keys ? key < h->keys[parent]
                                   : (h->cmp == tm_timer_cmp ? expiry_cmp(node->timer, h->nodes[parent]->timer)
                                                             : h->cmp(node->timer, h->nodes[parent]->timer)) > 0;
    if (!nodeFirst) break;
    move_node(h, parent, pos);
    pos = parent;
  }
  put_node(h, pos, node, key);
}

void sift_down(tm_heap_t* h, u32 pos) {
  tm_heap_node_t* node = h->nodes[pos];
  const s64 key = h->keys ? h->keys[pos] : 0;
  for (;;) {
    u32 l = pos * 2;
    if (l > h->count) break;
    // The grandchildren are looked at next: start fetching them.
    if (l * 2 + 3 <= h->count) {
      if (h->keys) {
        __builtin_prefetch(&h->keys[l * 2]);
        __builtin_prefetch(&h->keys[l * 2 + 2]);
      } else {
        __builtin_prefetch(h->nodes[l * 2]);
        __builtin_prefetch(h->nodes[l * 2 + 2]);
      }
    }
    u32 c = l;
    if (l + 1 <= h->count && first(h, l + 1, l)) c = l + 1;
    if (!before(h, c, key, node)) break;
    move_node(h, c, pos);
    pos = c;
  }
  put_node(h, pos, node, key);
}

bool valid_node(const tm_heap_t* h, const tm_heap_node_t* n) {
  return n && n->pos >= 1 && static_cast<u32>(n->pos) <= h->count && h->nodes[n->pos] == n;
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

void tm_set_clock(tm_clock_fn fn) { g_clock.store(fn ? fn : wall_clock); }

void tm_get_time(struct timeval* now) { g_clock.load(std::memory_order_relaxed)(now); }

s32 tm_timer_cmp(const tm_timer_t* a, const tm_timer_t* b) { return expiry_cmp(a, b); }

tm_heap_t* tm_heap_create(tm_heap_cmp_fn cmp) {
  if (!cmp) return nullptr;
  auto* h = static_cast<tm_heap_t*>(std::calloc(1, sizeof(tm_heap_t)));
  if (!h) return nullptr;
  h->nodes = static_cast<tm_heap_node_t**>(std::calloc(TM_HEAP_INITIAL_CAPACITY, sizeof(tm_heap_node_t*)));
  if (!h->nodes) {
    std::free(h);
    return nullptr;
  }
  if (cmp == tm_timer_cmp) {
    h->keys = static_cast<s64*>(std::calloc(TM_HEAP_INITIAL_CAPACITY, sizeof(s64)));
    if (!h->keys) {
      std::free(h->nodes);
      std::free(h);
      return nullptr;
    }
  }
  h->capacity = TM_HEAP_INITIAL_CAPACITY;
  h->cmp = cmp;
  return h;
}

s32 tm_heap_insert(tm_heap_t* h, tm_heap_node_t* node) {
  if (!h || !node) return -1;
  if (h->count + 1 == h->capacity) {
    u64 cap = static_cast<u64>(h->capacity) * 2;
    if (cap > 0x7FFFFFFFu) return -1;
    void* p = std::realloc(h->nodes, cap * sizeof(tm_heap_node_t*));
    if (!p) return -1;
    h->nodes = static_cast<tm_heap_node_t**>(p);
    if (h->keys) {
      void* k = std::realloc(h->keys, cap * sizeof(s64));
      if (!k) return -1;  // the nodes' array is larger now; the capacity stays
      h->keys = static_cast<s64*>(k);
    }
    h->capacity = static_cast<u32>(cap);
  }
  h->count++;
  h->nodes[h->count] = node;
  node->pos = static_cast<s32>(h->count);
  set_key(h, h->count);
  sift_up(h, h->count);
  return 0;
}

tm_heap_node_t* tm_heap_pop(tm_heap_t* h) {
  if (!h || h->count == 0) return nullptr;
  tm_heap_node_t* top = h->nodes[1];
  swap_nodes(h, 1, h->count);
  h->nodes[h->count] = nullptr;
  h->count--;
  if (h->count > 0) sift_down(h, 1);
  top->pos = 0;
  return top;
}

s32 tm_heap_remove(tm_heap_t* h, tm_heap_node_t* node) {
  if (!h || !valid_node(h, node)) return -1;
  u32 pos = static_cast<u32>(node->pos);
  swap_nodes(h, pos, h->count);
  h->nodes[h->count] = nullptr;
  h->count--;
  if (pos <= h->count) {
    tm_heap_node_t* moved = h->nodes[pos];
    sift_up(h, pos);
    sift_down(h, static_cast<u32>(moved->pos));
  }
  node->pos = 0;
  return 0;
}

s32 tm_heap_update(tm_heap_t* h, tm_heap_node_t* node) {
  if (!h || !valid_node(h, node)) return -1;
  set_key(h, static_cast<u32>(node->pos));
  sift_up(h, static_cast<u32>(node->pos));
  sift_down(h, static_cast<u32>(node->pos));
  return 0;
}

tm_heap_node_t* tm_heap_peek(tm_heap_t* h) { return h && h->count > 0 ? h->nodes[1] : nullptr; }

void tm_heap_walk(tm_heap_t* h, tm_walk_fn fn, void* arg) {
  if (!h || !fn) return;
  for (u32 i = 1; i <= h->count; i++) fn(h->nodes[i]->timer, arg, static_cast<s32>(i), h->nodes[i]);
}

u32 tm_heap_count(const tm_heap_t* h) { return h ? h->count : 0; }

void tm_heap_destroy(tm_heap_t* h, tm_heap_destroy_fn fn) {
  if (!h) return;
  if (fn)
    for (u32 i = 1; i <= h->count; i++) fn(h->nodes[i]->timer);
  std::free(h->nodes);
  std::free(h->keys);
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
  if (!timer || !timer->queue || !delay || !fn || !valid_time(delay)) return TM_EINVAL;
  if (periodic && (!period || !valid_time(period) || (period->tv_sec == 0 && period->tv_usec == 0))) return TM_EINVAL;
  if (!periodic && period) return TM_EINVAL;
  tm_queue_t* q = timer->queue;
  mnet_os_mutex_lock(q->lock);
  timer->fn = fn;
  timer->arg = arg;
  timer->periodic = periodic ? 1 : 0;
  if (periodic) timer->period = *period;
  u32 was_added = timer->added;
  timer->added = 1;
  struct timeval now;
  tm_get_time(&now);
  timer->delay = *delay;
  timer->expire = add_time(now, *delay);
  if (was_added) {
    tm_heap_update(q->heap, &timer->node);
  } else if (tm_heap_insert(q->heap, &timer->node) != 0) {
    timer->added = 0;
    mnet_os_mutex_unlock(q->lock);
    return TM_EFAIL;
  }
  // Only a new earliest timer changes when the waiter must wake.
  bool earliest = timer->node.pos == 1;
  mnet_os_mutex_unlock(q->lock);
  if (earliest && q->wake_sem) mnet_os_sem_post(q->wake_sem);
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
