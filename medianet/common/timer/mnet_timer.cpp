#include "common/timer/mnet_timer.h"

#include <time.h>

#include <cstdlib>

#include "common/mnet_log.h"

mnet_timer_manager_t* mnet_lib_timer_manager = nullptr;

namespace mnet_timer {

mnet_os_mutex_t* g_reg_mutex = nullptr;
mnet_timer_manager_t* g_registry = nullptr;
mnet_timer_manager_t g_v1;

void link_init(mnet_timer_link_t* h) { h->next = h->prev = h; }
bool linked(const mnet_timer_link_t* l) { return l->next != l; }
void link_add_tail(mnet_timer_link_t* n, mnet_timer_link_t* h) {
  n->prev = h->prev;
  n->next = h;
  h->prev->next = n;
  h->prev = n;
}
void link_del(mnet_timer_link_t* n) {
  n->prev->next = n->next;
  n->next->prev = n->prev;
  n->next = n->prev = n;
}

// A one-shot timer that fired is stopped unless it was started again
// meanwhile (from its callback or another thread).
void stop_fired(mnet_timer_t* t) {
  mnet_timer_manager_t* m = t->manager;
  // The manager lock is its queue's lock (see v1_tm_create_instance).
  mnet_os_mutex_lock(m->lock);
  bool again = t->tm->added != 0;
  if (!again && linked(&t->link)) link_del(&t->link);
  mnet_os_mutex_unlock(m->lock);
}

}  // namespace mnet_timer

using namespace mnet_timer;

u64 mnet_clock_us() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<u64>(ts.tv_sec) * 1000000ull + static_cast<u64>(ts.tv_nsec) / 1000ull;
}

s32 mnet_timer_init() {
  if (!g_reg_mutex) {
    g_reg_mutex = mnet_os_mutex_create();
    if (!g_reg_mutex) return MNET_ENOMEM;
  }
  mnet_os_mutex_lock(g_reg_mutex);
  g_registry = nullptr;
  mnet_os_mutex_unlock(g_reg_mutex);
  return v1_timer_init();
}

s32 mnet_timer_impl_register(mnet_timer_manager_t* impl) {
  if (!impl) return MNET_EINVAL;
  if (!g_reg_mutex) return MNET_ENOTINITED;
  mnet_os_mutex_lock(g_reg_mutex);
  impl->reg_next = nullptr;
  mnet_timer_manager_t** p = &g_registry;
  while (*p) p = &(*p)->reg_next;
  *p = impl;
  mnet_os_mutex_unlock(g_reg_mutex);
  return MNET_OK;
}

mnet_timer_manager_t* mnet_create_timer_manager(mnet_timer_cfg_t* cfg) {
  if (!cfg) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return nullptr;
  }
  mnet_timer_manager_t* impl = nullptr;
  if (g_reg_mutex) {
    mnet_os_mutex_lock(g_reg_mutex);
    for (mnet_timer_manager_t* i = g_registry; i; i = i->reg_next) {
      if ((i->flags & cfg->flags) == cfg->flags && i->resolution <= cfg->resolution) {
        impl = i;
        break;
      }
    }
    mnet_os_mutex_unlock(g_reg_mutex);
  }
  if (!impl || !impl->ops.create_instance) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOTSUPP);
    return nullptr;
  }
  mnet_timer_manager_t* m = nullptr;
  if (impl->ops.create_instance(cfg, &m) != MNET_OK || !m) {
    MNET_LOG_E(nullptr, -1, "[timer]create manager instance failed\n");
    MNET_LOG_TRACE_RET(-1, MNET_ERROR);
    return nullptr;
  }
  return m;
}

mnet_timer_t* mnet_create_timer(mnet_timer_manager_t* manager, BOOL32 periodic, u32 interval, mnet_timer_cb cb,
                                void* arg) {
  if (!manager || !cb || interval == 0 || !manager->ops.create_timer) return nullptr;
  mnet_timer_t* t = nullptr;
  if (manager->ops.create_timer(manager, &t) != MNET_OK || !t) return nullptr;
  __atomic_add_fetch(&manager->ref, 1u, __ATOMIC_ACQ_REL);
  t->manager = manager;
  __atomic_store_n(&t->running, 0u, __ATOMIC_RELAXED);
  __atomic_store_n(&t->calls, 0ull, __ATOMIC_RELAXED);
  if (manager->ops.mod_timer(t, periodic, interval, cb, arg) != MNET_OK) {
    manager->ops.destroy_timer(t);
    __atomic_sub_fetch(&manager->ref, 1u, __ATOMIC_ACQ_REL);
    return nullptr;
  }
  // mod_timer stored cb, arg, interval and periodic in the timer before
  // starting it; storing them again would race with a first call.
  return t;
}

mnet_timer_t* mnet_create_default_timer(BOOL32 periodic, u32 interval, mnet_timer_cb cb, void* arg) {
  return mnet_create_timer(mnet_lib_timer_manager, periodic, interval, cb, arg);
}

s32 mnet_modify_timer(mnet_timer_t* timer, BOOL32 periodic, u32 interval, mnet_timer_cb cb, void* arg) {
  if (!timer || !timer->manager || interval == 0 || !cb) return MNET_EINVAL;
  // mod_timer stores the four values in the timer before starting it again.
  return timer->manager->ops.mod_timer(timer, periodic, interval, cb, arg);
}

s32 mnet_start_timer(mnet_timer_t* timer) {
  if (!timer || !timer->manager) return MNET_EINVAL;
  return timer->manager->ops.add_timer(timer);
}

s32 mnet_stop_timer(mnet_timer_t* timer) {
  if (!timer || !timer->manager) return MNET_EINVAL;
  return timer->manager->ops.del_timer(timer);
}

s32 mnet_destroy_timer(mnet_timer_t* timer) {
  if (!timer || !timer->manager) return MNET_EINVAL;
  mnet_timer_manager_t* m = timer->manager;
  m->ops.del_timer(timer);
  m->ops.destroy_timer(timer);
  if (__atomic_sub_fetch(&m->ref, 1u, __ATOMIC_ACQ_REL) == 0) m->ops.destroy_instance(m);
  return MNET_OK;
}

u64 mnet_timer_calls(const mnet_timer_t* timer) {
  return timer ? __atomic_load_n(&timer->calls, __ATOMIC_ACQUIRE) : 0;
}

BOOL32 mnet_timer_started(mnet_timer_t* timer) {
  if (!timer || !timer->manager) return FALSE;
  mnet_os_mutex_lock(timer->manager->lock);
  BOOL32 on = linked(&timer->link) ? TRUE : FALSE;
  mnet_os_mutex_unlock(timer->manager->lock);
  return on;
}

s32 v1_timer_init() {
  g_v1 = mnet_timer_manager_t{};
  g_v1.resolution = MNET_TIMER_V1_RESOLUTION;
  g_v1.flags = MNET_TIMER_V1_FLAGS;
  link_init(&g_v1.reserved);
  link_init(&g_v1.active);
  g_v1.ops = mnet_timer_ops_t{v1_tm_create_instance, v1_tm_destroy_instance, v1_tm_create_timer,
                              v1_tm_destroy_timer,   v1_tm_add_timer,        v1_tm_del_timer,
                              v1_tm_mod_timer,       v1_tm_next_timer,       v1_tm_wait_timer};
  s32 rc = mnet_timer_impl_register(&g_v1);
  if (rc != MNET_OK) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

s32 v1_tm_create_instance(mnet_timer_cfg_t* cfg, mnet_timer_manager_t** out) {
  if (!cfg || !out) return MNET_EINVAL;
  if ((cfg->flags & ~0x3u) != 0 || cfg->resolution < MNET_TIMER_V1_RESOLUTION) return MNET_ENOTSUPP;
  auto* m = static_cast<mnet_timer_manager_t*>(std::calloc(1, sizeof(mnet_timer_manager_t)));
  if (!m) return MNET_ENOMEM;
  link_init(&m->reserved);
  m->ref = 0;
  u32 qflags = (cfg->flags & MNET_TIMER_FLAG_THREAD) ? 0u : (TM_QUEUE_NOTHREAD | TM_QUEUE_WAKEABLE);
  m->queue = tm_queue_create("tmv1_ins", qflags);
  if (!m->queue) {
    std::free(m);
    return MNET_ERROR;
  }
  // The active list shares the queue's lock: a start takes one lock, and
  // the list and the heap change together.
  m->lock = m->queue->lock;
  m->ops = g_v1.ops;
  m->resolution = MNET_TIMER_V1_RESOLUTION;
  m->flags = MNET_TIMER_V1_FLAGS;
  link_init(&m->active);
  *out = m;
  return MNET_OK;
}

s32 v1_tm_destroy_instance(mnet_timer_manager_t* m) {
  if (!m) return MNET_EINVAL;
  if (__atomic_load_n(&m->ref, __ATOMIC_ACQUIRE) != 0) return MNET_EBUSY;
  tm_queue_destroy(m->queue);  // with it the manager lock
  std::free(m);
  return MNET_OK;
}

s32 v1_tm_create_timer(mnet_timer_manager_t* m, mnet_timer_t** out) {
  if (!m || !out) return MNET_EINVAL;
  auto* t = static_cast<mnet_timer_t*>(std::calloc(1, sizeof(mnet_timer_t)));
  if (!t) return MNET_ENOMEM;
  t->tm = tm_timer_create(m->queue);
  if (!t->tm) {
    std::free(t);
    return MNET_ENOMEM;
  }
  t->manager = m;
  link_init(&t->link);
  *out = t;
  return MNET_OK;
}

s32 v1_tm_destroy_timer(mnet_timer_t* t) {
  if (!t) return MNET_EINVAL;
  v1_tm_del_timer(t);
  // Also waits for a one-shot call still on its way out of the wrapper.
  tm_timer_cancel(t->tm);
  tm_timer_destroy(t->tm);
  std::free(t);
  return MNET_OK;
}

s32 v1_tm_add_timer(mnet_timer_t* t) {
  if (!t || !t->cb || !t->manager || !t->tm) return MNET_EINVAL;
  mnet_timer_manager_t* m = t->manager;
  struct timeval delay;
  delay.tv_sec = static_cast<time_t>(t->interval / 1000);
  delay.tv_usec = static_cast<suseconds_t>((t->interval % 1000) * 1000);
  // Under the manager lock (the queue's), so that a stop (from the
  // callback, which may run at once, or from another thread) sees the timer
  // linked once it is in the queue. A started timer is moved to its new
  // expiry in place: the same as a stop and a start, without taking it out
  // of the heap. On the monotonic clock the queue's time and the library
  // clock are one reading.
  mnet_os_mutex_lock(m->lock);
  const u64 clock = mnet_clock_us();
  t->expect_us = clock + static_cast<u64>(t->interval) * 1000ull;
  struct timeval now;
  now.tv_sec = static_cast<time_t>(clock / 1000000ull);
  now.tv_usec = static_cast<suseconds_t>(clock % 1000000ull);
  BOOL32 earliest = FALSE;
  s32 qrc = tm_timer_add_locked(t->tm, tm_clock_is_monotonic() ? &now : nullptr, &delay, timer_cb_wrapper, t,
                                t->periodic, t->periodic ? &delay : nullptr, &earliest);
  if (qrc == TM_OK && !linked(&t->link)) link_add_tail(&t->link, &m->active);
  if (qrc != TM_OK && linked(&t->link)) link_del(&t->link);
  mnet_os_mutex_unlock(m->lock);
  if (earliest) tm_queue_wakeup(m->queue);
  if (qrc != TM_OK) {
    MNET_LOG_TRACE_RET(-1, MNET_ERROR);
    return MNET_ERROR;
  }
  return MNET_OK;
}

s32 v1_tm_del_timer(mnet_timer_t* t) {
  if (!t || !t->manager || !t->tm) return MNET_EINVAL;
  mnet_timer_manager_t* m = t->manager;
  mnet_os_mutex_lock(m->lock);
  if (linked(&t->link)) {
    link_del(&t->link);
    mnet_os_mutex_unlock(m->lock);
    tm_timer_cancel(t->tm);
    return MNET_OK;
  }
  mnet_os_mutex_unlock(m->lock);
  MNET_LOG_TRACE_RET(-1, MNET_ENOTINITED);
  return MNET_ENOTINITED;
}

s32 v1_tm_mod_timer(mnet_timer_t* t, BOOL32 periodic, u32 interval, mnet_timer_cb cb, void* arg) {
  if (!t || !cb) return MNET_EINVAL;
  if (interval == 0) return MNET_EINVAL;
  s32 rc = v1_tm_del_timer(t);
  if (rc != MNET_OK && rc != MNET_ENOTINITED) {
    MNET_LOG_TRACE_RET(-1, rc);
    return rc;
  }
  t->arg = arg;
  t->cb = cb;
  t->periodic = periodic ? 1 : 0;
  t->interval = interval;
  return v1_tm_add_timer(t);
}

mnet_timer_t* v1_tm_next_timer(mnet_timer_manager_t* m) {
  if (!m) return nullptr;
  tm_time_t expire;
  tm_timer_t* qt = nullptr;
  if (tm_queue_peek(m->queue, &expire, &qt) != TM_OK || !qt) return nullptr;
  auto* t = static_cast<mnet_timer_t*>(qt->arg);
  if (!t) return nullptr;
  // The expiry time on the library clock.
  struct timeval now;
  tm_get_time(&now);
  s64 left = (expire.sec - static_cast<s64>(now.tv_sec)) * 1000000 + (static_cast<s64>(expire.usec) - now.tv_usec);
  u64 clock = mnet_clock_us();
  t->expect_us = left >= 0 ? clock + static_cast<u64>(left) : clock - static_cast<u64>(-left);
  return t;
}

mnet_timer_t* v1_tm_wait_timer(mnet_timer_manager_t* m) {
  if (!m) return nullptr;
  tm_timer_t* qt = nullptr;
  if (tm_queue_wait(m->queue, &qt, nullptr) != TM_OK || !qt) return nullptr;
  return static_cast<mnet_timer_t*>(qt->arg);
}

void timer_cb_wrapper(tm_timer_t* qt, void* timer, struct timeval late) {
  (void)qt;
  auto* t = static_cast<mnet_timer_t*>(timer);
  if (!t || !t->cb) return;
  // A timer fired up to 1 ms early has a negative lateness: 0.
  s64 l = static_cast<s64>(late.tv_sec) * 1000000 + late.tv_usec;
  u64 late_us = l > 0 ? static_cast<u64>(l) : 0;
  __atomic_add_fetch(&t->calls, 1ull, __ATOMIC_ACQ_REL);
  __atomic_store_n(&t->running, 1u, __ATOMIC_RELEASE);
  mnet_timer_cb cb = t->cb;
  void* arg = t->arg;
  u32 periodic = t->periodic;
  u64 begin = mnet_clock_us();
  s32 rc = cb(arg, late_us);
  u64 took = mnet_clock_us() - begin;
  if (rc != MNET_OK && rc != MNET_EAGAIN) {
    MNET_LOG_W(nullptr, -1, "timer cb 0x%p call (0x%p, %llu) return ret %d\n", reinterpret_cast<void*>(cb), arg,
               static_cast<unsigned long long>(late_us), static_cast<int>(rc));
  }
  if (took > MNET_TIMER_CB_WARN_US) {
    MNET_LOG_W(nullptr, -1, "timer cb 0x%p call (0x%p, %llu) return ret %dexecute exceed %lluus > 20,000us\n",
               reinterpret_cast<void*>(cb), arg, static_cast<unsigned long long>(late_us), static_cast<int>(rc),
               static_cast<unsigned long long>(took));
  }
  if (!periodic) stop_fired(t);
  __atomic_store_n(&t->running, 0u, __ATOMIC_RELEASE);
}
