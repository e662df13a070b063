// The pace receive tasks: a small pool of threads, each serving up to 256
// receiving media. Every 10 ms, or at once when a command arrives, a task
// pulls at most one frame from each of its media, hands it to the media's
// receive-to callback and runs the entry's receive timers. Media come and go
// by commands over the task's pipe, so a task's table is touched by its own
// thread only.
//
// Lock order: the entry lock (write) around each pull, inside it the media's
// lock. A thread that holds an entry lock releases it before it asks a task
// to remove a media (the task may be waiting for that very lock).

#include <poll.h>
#include <sched.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "source/media/mnet_media.h"

namespace mnet_media_pace {

pace_recv_task_pool_t g_pool = {nullptr, 0};
mnet_pace_core_ops_t g_core_ops = {};
mnet_os_mutex_t* core_ops_mutex() {
  static mnet_os_mutex_t* m = mnet_os_mutex_create();
  return m;
}
s32 g_gap_check = 1;
s32 g_cpu_bind = 0;

inline s32 traced(s32 rc) {
  if (rc < 0) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

mnet_pace_core_ops_t core_ops() {
  mnet_pace_core_ops_t ops{};
  mnet_os_mutex_t* m = core_ops_mutex();
  if (m != nullptr) mnet_os_mutex_lock(m);
  ops = g_core_ops;
  if (m != nullptr) mnet_os_mutex_unlock(m);
  return ops;
}

// Real-time priority 98 unless MNET_NORMAL_PRIO_TASK asks for the normal
// policy: round-robin, or FIFO with MNET_SCHED_FIFO. A refused raise is
// logged once, at the task's start, and the task goes on at the default.
void set_priority(pace_task* t) {
  if (mnet_os_env_flag("MNET_NORMAL_PRIO_TASK")) return;
  const bool fifo = mnet_os_env_flag("MNET_SCHED_FIFO") != 0;
  sched_param sp{};
  sp.sched_priority = MNET_PACE_TASK_PRIORITY;
  const int rc = pthread_setschedparam(pthread_self(), fifo ? SCHED_FIFO : SCHED_RR, &sp);
  if (rc != 0) MNET_LOG_W(nullptr, -1, "set %s prority failed: %d\n", t->name, rc);
}

s32 on_command(void* task, s32 cmd, void* arg) {
  auto* t = static_cast<pace_task*>(task);
  auto* media = static_cast<mnet_media_t*>(arg);
  switch (cmd) {
    case MNET_IPC_CMD_ADD: {
      if (media == nullptr) return MNET_EINVAL;
      s32 rc = mnet_ipc_table_add(reinterpret_cast<void**>(t->media), &t->media_count, MNET_PACE_TASK_MAX_MEDIA, media);
      if (rc == MNET_OK) media_ref(media);
      return rc;
    }
    case MNET_IPC_CMD_REMOVE: {
      if (media == nullptr) return MNET_EINVAL;
      s32 rc = mnet_ipc_table_remove(reinterpret_cast<void**>(t->media), &t->media_count, MNET_PACE_TASK_MAX_MEDIA,
                                     media);
      if (rc == MNET_OK) media_unref(media);
      return rc;
    }
    case MNET_IPC_CMD_STOP:
      __atomic_store_n(&t->running, 0, __ATOMIC_RELEASE);
      return MNET_OK;
    case MNET_IPC_CMD_QUERY:
      return __atomic_load_n(&t->running, __ATOMIC_ACQUIRE);
    default:
      return MNET_ENOTSUPP;
  }
}

// One pull of one media, under its entry's write lock.
void serve_media(pace_task* t, mnet_media_t* m, u64* last_avsync, const mnet_pace_core_ops_t& ops) {
  mnet_entry_t* e = m->entry;
  if (e != nullptr && e->lock != nullptr) mnet_os_rwlock_wrlock(e->lock);
  mnet_frame_t* f = nullptr;
  const s32 rc = media_app_recv(m, &f, 0);
  mnet_os_rwlock_rdlock(m->lock);
  const bool video = !m->cfg.audio;
  const media_frame_cb cb = m->recvto_cb;
  mnet_os_rwlock_unlock(m->lock);
  if (rc == MNET_OK && f != nullptr) {
    if (cb.func != nullptr) {
      if (video && (f->width == 0 || f->height == 0)) {
        mnet_os_rwlock_rdlock(m->lock);
        f->width = m->cfg.width;
        f->height = m->cfg.height;
        f->profile_type = m->cfg.profile_type;
        mnet_os_rwlock_unlock(m->lock);
      }
      cb.func(cb.data, f, 0);
      if (video && f->width != 0 && f->height != 0) {
        mnet_os_rwlock_wrlock(m->lock);
        m->cfg.width = f->width;
        m->cfg.height = f->height;
        m->cfg.profile_type = f->profile_type;
        mnet_os_rwlock_unlock(m->lock);
      }
    }
    mnet_put_frame(f);
  }
  const u64 last_frame = __atomic_load_n(&m->recv_frames_statis.base.last_time, __ATOMIC_RELAXED);
  if (rc == MNET_OK && video && e != nullptr) {
    if (last_frame < *last_avsync || last_frame > *last_avsync + MNET_PACE_AVSYNC_RECHECK_US) {
      if (ops.auto_avsync_enabled != nullptr && ops.auto_avsync_enabled()) {
        if (ops.entry_auto_avsync != nullptr) ops.entry_auto_avsync(e);
      } else if (ops.entry_cancel_avsync != nullptr) {
        ops.entry_cancel_avsync(e);
      }
      *last_avsync = last_frame;
    }
  }
  if (ops.process_recv_timers != nullptr && e != nullptr) ops.process_recv_timers(static_cast<MNET_HANDLE>(e->handle), last_frame);
  if (e != nullptr && e->lock != nullptr) mnet_os_rwlock_unlock(e->lock);
  (void)t;
}

void free_task(pace_task* t) {
  if (t == nullptr) return;
  if (t->cmd != nullptr) mnet_destroy_ipc(t->cmd);
  if (t->reply != nullptr) mnet_destroy_ipc(t->reply);
  if (t->lock != nullptr) mnet_os_mutex_destroy(t->lock);
  std::free(t);
}

s32 send_locked(pace_task* t, s32 cmd, void* arg) {
  mnet_os_mutex_lock(t->lock);
  const s32 rc = mnet_send_cmd(t->cmd, t->reply, cmd, arg);
  mnet_os_mutex_unlock(t->lock);
  return rc;
}

bool on_task_thread(pace_task* t) {
  return __atomic_load_n(&t->self_known, __ATOMIC_ACQUIRE) != 0 && pthread_equal(t->self, pthread_self()) != 0;
}

// The task serving a media: index entry handle mod tasks; null with rc set.
pace_task* task_for(pace_recv_task_pool_t* pool, mnet_media_t* media, s32* rc) {
  *rc = MNET_EINVAL;
  if (pool == nullptr || media == nullptr || pool->tasks == nullptr || pool->num == 0 || media->entry == nullptr) {
    return nullptr;
  }
  const s64 h = media->entry->handle;
  const u32 idx = static_cast<u32>((h < 0 ? -h : h) % pool->num);
  pace_task* t = pool->tasks[idx];
  if (t == nullptr || t->lock == nullptr) return nullptr;
  *rc = MNET_OK;
  return t;
}

}  // namespace mnet_media_pace


void mnet_pace_set_core_ops(const mnet_pace_core_ops_t* ops) {
  mnet_os_mutex_t* m = mnet_media_pace::core_ops_mutex();
  if (m != nullptr) mnet_os_mutex_lock(m);
  mnet_media_pace::g_core_ops = ops != nullptr ? *ops : mnet_pace_core_ops_t{};
  if (m != nullptr) mnet_os_mutex_unlock(m);
}

pace_recv_task_pool_t* mnet_media_pace_pool() { return &mnet_media_pace::g_pool; }

void mnet_pace_set_gap_check(BOOL32 on) { __atomic_store_n(&mnet_media_pace::g_gap_check, on ? 1 : 0, __ATOMIC_RELAXED); }
BOOL32 mnet_pace_gap_check() { return __atomic_load_n(&mnet_media_pace::g_gap_check, __ATOMIC_RELAXED); }
void mnet_pace_set_cpu_bind(BOOL32 on) { __atomic_store_n(&mnet_media_pace::g_cpu_bind, on ? 1 : 0, __ATOMIC_RELAXED); }
BOOL32 mnet_pace_cpu_bind() { return __atomic_load_n(&mnet_media_pace::g_cpu_bind, __ATOMIC_RELAXED); }

s32 pace_process_msg(pace_task* task) {
  if (task == nullptr) return mnet_media_pace::traced(MNET_EINVAL);
  return mnet_ipc_serve(task->cmd, task->reply, &mnet_media_pace::on_command, task);
}

s32 mnet_jitbuf_out(void* arg) {
  auto* t = static_cast<pace_task*>(arg);
  if (t == nullptr || t->cmd == nullptr || t->reply == nullptr) return mnet_media_pace::traced(MNET_EINVAL);
  t->self = pthread_self();
  __atomic_store_n(&t->self_known, 1u, __ATOMIC_RELEASE);
  mnet_media_pace::set_priority(t);
  if (t->cmd->rfd <= 0) {
    __atomic_store_n(&t->running, 0, __ATOMIC_RELEASE);
    return mnet_media_pace::traced(MNET_EINVAL);
  }
  u64 last_avsync = mnet_time_us();
  __atomic_store_n(&t->running, 1, __ATOMIC_RELEASE);
  while (__atomic_load_n(&t->running, __ATOMIC_ACQUIRE)) {
    if (mnet_pace_gap_check()) {
      const u64 now = mnet_time_us();
      if (t->last_cycle_time != 0 && now > t->last_cycle_time &&
          now - t->last_cycle_time > MNET_PACE_TASK_GAP_LIMIT_US) {
        mnet_printf_error("%s dejitter time gap too long:%llu\n", t->name,
                          (unsigned long long)((now - t->last_cycle_time) / 1000ull));
      }
      t->last_cycle_time = now;
    }
    pollfd pfd{t->cmd->rfd, POLLIN, 0};
    const int wait = t->media_count > 0 ? static_cast<int>(MNET_PACE_TASK_PERIOD_MS) : -1;
    const int pr = poll(&pfd, 1, wait);
    if (pr < 0 && errno != EINTR) {
      MNET_LOG_E(nullptr, -1, "[core]pace task %s poll failed: %d\n", t->name, errno);
      break;
    }
    pace_process_msg(t);
    if (t->media_count == 0 || !__atomic_load_n(&t->running, __ATOMIC_ACQUIRE)) continue;
    const mnet_pace_core_ops_t ops = mnet_media_pace::core_ops();
    for (u32 k = 0; k < t->media_count; ++k) mnet_media_pace::serve_media(t, t->media[k], &last_avsync, ops);
  }
  // A stopped task gives up the references of the media it still serves.
  while (t->media_count > 0) {
    mnet_media_t* m = t->media[t->media_count - 1];
    t->media[--t->media_count] = nullptr;
    media_unref(m);
  }
  return MNET_OK;
}

s32 mnet_media_destroy_pace(pace_recv_task_pool_t* pool) {
  if (pool == nullptr) return mnet_media_pace::traced(MNET_EINVAL);
  if (pool->tasks != nullptr) {
    for (u32 i = 0; i < pool->num; ++i) {
      pace_task* t = pool->tasks[i];
      pool->tasks[i] = nullptr;
      if (t == nullptr) continue;
      if (t->thread != nullptr) {
        if (mnet_media_pace::send_locked(t, MNET_IPC_CMD_STOP, nullptr) != MNET_OK) {
          MNET_LOG_E(nullptr, -1, "[core]kill task %s failed\n", t->name);
        }
        // The answer comes before the thread has left its loop: wait for it
        // before the task's memory goes.
        mnet_os_thread_wait(t->thread, nullptr);
        t->thread = nullptr;
      }
      mnet_media_pace::free_task(t);
    }
    std::free(pool->tasks);
  }
  pool->tasks = nullptr;
  pool->num = 0;
  return MNET_OK;
}

s32 init_media_pace_recv(pace_recv_task_pool_t* pool) {
  if (pool == nullptr) return mnet_media_pace::traced(MNET_EINVAL);
  if (pool->tasks != nullptr) return MNET_OK;  // started already
  u32 num = MNET_PACE_TASK_DEFAULT_NUM;
  if (const char* v = std::getenv("MNET_PACE_TASK_NUM")) {
    const long n = std::strtol(v, nullptr, 10);
    num = n <= 0 ? 1u : (n > 64 ? 64u : static_cast<u32>(n));
  }
  pool->tasks = static_cast<pace_task**>(std::calloc(num, sizeof(pace_task*)));
  if (pool->tasks == nullptr) return mnet_media_pace::traced(MNET_ENOMEM);
  pool->num = num;
  s32 rc = MNET_OK;
  for (u32 i = 0; i < num && rc == MNET_OK; ++i) {
    auto* t = static_cast<pace_task*>(std::calloc(1, sizeof(pace_task)));
    if (t == nullptr) {
      rc = MNET_ENOMEM;
      break;
    }
    std::snprintf(t->name, sizeof t->name, "pace_task_%u", i);
    t->lock = mnet_os_mutex_create();
    if (t->lock == nullptr) {
      mnet_media_pace::free_task(t);
      rc = MNET_ENOMEM;
      break;
    }
    t->cmd = mnet_create_ipc();
    t->reply = mnet_create_ipc();
    t->cpu = 0;  // index modulo the CPUs this platform binds to (one)
    if (t->cmd == nullptr || t->reply == nullptr) {
      mnet_media_pace::free_task(t);
      rc = MNET_ERROR;
      break;
    }
    t->thread = mnet_os_thread_create(&mnet_jitbuf_out, t, 0);
    if (t->thread == nullptr) {
      mnet_media_pace::free_task(t);
      rc = MNET_ERROR;
      break;
    }
    pool->tasks[i] = t;
    if (mnet_media_pace::send_locked(t, MNET_IPC_CMD_QUERY, nullptr) != 1) {
      MNET_LOG_E(nullptr, -1, "[core]pace task %s start failed\n", t->name);
      rc = MNET_ERROR;
    }
  }
  if (rc != MNET_OK) {
    mnet_media_destroy_pace(pool);
    return mnet_media_pace::traced(rc);
  }
  return MNET_OK;
}

s32 mnet_media_enable_pace(pace_recv_task_pool_t* pool, mnet_media_t* media) {
  s32 rc;
  pace_task* t = mnet_media_pace::task_for(pool, media, &rc);
  if (t == nullptr) return mnet_media_pace::traced(rc);
  return mnet_media_pace::traced(mnet_media_pace::send_locked(t, MNET_IPC_CMD_ADD, media));
}

s32 mnet_media_disable_pace(pace_recv_task_pool_t* pool, mnet_media_t* media, BOOL32 entry_locked) {
  s32 rc;
  pace_task* t = mnet_media_pace::task_for(pool, media, &rc);
  if (t == nullptr) return mnet_media_pace::traced(rc);
  // On the task's own thread (a media destroyed by its last reference
  // there) the media has left the table already.
  if (mnet_media_pace::on_task_thread(t)) return MNET_ENOENT;
  mnet_entry_t* e = media->entry;
  const bool relock = entry_locked && e->lock != nullptr;
  if (relock) mnet_os_rwlock_unlock(e->lock);
  rc = mnet_media_pace::send_locked(t, MNET_IPC_CMD_REMOVE, media);
  if (relock) mnet_os_rwlock_wrlock(e->lock);
  return rc;
}

s32 mnet_pace_bind_cpus(pace_recv_task_pool_t* pool) {
  if (pool == nullptr || pool->tasks == nullptr) return mnet_media_pace::traced(MNET_EINVAL);
  const bool want = mnet_pace_cpu_bind() != 0;
  for (u32 i = 0; i < pool->num; ++i) {
    pace_task* t = pool->tasks[i];
    if (t == nullptr) continue;
    mnet_os_mutex_lock(t->lock);
    // Binding a thread to its CPU is left to the scheduler on this platform:
    // only the mark changes.
    if (want && !t->bound) {
      t->bound = 1;
    } else if (!want && t->bound) {
      t->bound = 0;
    }
    mnet_os_mutex_unlock(t->lock);
  }
  return MNET_OK;
}

s32 mnet_pace_dump_taskset(pace_recv_task_pool_t* pool) {
  if (pool == nullptr) return mnet_media_pace::traced(MNET_EINVAL);
  mnet_printf("pace task set:\n");
  for (u32 i = 0; pool->tasks != nullptr && i < pool->num; ++i) {
    pace_task* t = pool->tasks[i];
    if (i != 0 && i % 5 == 4) mnet_printf("\n");
    if (t != nullptr && t->bound) mnet_printf("%s:%u\t\t", t->name, t->cpu);
  }
  mnet_printf("\n");
  return MNET_OK;
}

s32 mnet_pace_dump_taskinfo(pace_recv_task_pool_t* pool) {
  if (pool == nullptr) return mnet_media_pace::traced(MNET_EINVAL);
  mnet_printf("pace task info num:%d\n", (int)pool->num);
  for (u32 i = 0; pool->tasks != nullptr && i < pool->num; ++i) {
    pace_task* t = pool->tasks[i];
    if (t == nullptr) continue;
    mnet_printf("%s: running:%d media_num:%d\n", t->name, (int)__atomic_load_n(&t->running, __ATOMIC_ACQUIRE),
                (int)__atomic_load_n(&t->media_count, __ATOMIC_ACQUIRE));
  }
  mnet_printf("\n");
  return MNET_OK;
}
