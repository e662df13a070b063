// The send tasks: the pool, the 10 ms task loop that runs every held
// entry's periodic send work (a task without entries sleeps), the task's
// commands, the links of an entry's send chain with their hook points, the
// re-injection of items into any point of an entry's chain, and two
// forwards into the send media.

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "core/mnet_api.h"
#include "core/mnet_task.h"
#include "source/adapter/mnet_nadp.h"
#include "source/media/mnet_media.h"
#include "source/packetizer/mnet_packetizer.h"

namespace mnet_send_task_cpp {

// The process-wide pool handed out by mnet_send_task_pool. It starts as all zero, and with
// task_num 0 add_or_del answers MNET_EINVAL until mnet_init_send_tasks has run.
send_task_pool_t g_pool{};
// Null selects _mnet_process_send_timers. It is atomic because the task threads load it on their
// passes while another thread may store a replacement.
std::atomic<mnet_send_timers_fn> g_timers{nullptr};

// One below 99, the highest real-time priority Linux accepts.
constexpr int kRtPriority = 98;

// An unset or empty variable gives the default. "0" and text without leading digits both parse as
// 0 and give 1, so the result can serve as a modulus; "6x" gives 6.
u32 env_count(const char* name, u32 dflt) {
  const char* v = std::getenv(name);
  if (!v || !*v) return dflt;
  const u32 n = static_cast<u32>(std::strtoul(v, nullptr, 10));
  return n == 0 ? 1 : n;
}

// The mutex covers the command together with its answer. All callers share one reply channel, so
// without it two concurrent callers could read each other's results.
s32 send_to_task(send_task* task, s32 cmd, void* arg) {
  mnet_os_mutex_lock(task->mutex);
  s32 rc = mnet_send_cmd(task->cmd, task->reply, cmd, arg);
  mnet_os_mutex_unlock(task->mutex);
  return rc;
}

// Runs on the task's own thread, called through mnet_ipc_serve between two passes. That is why it
// can change the table without a lock while the loop in mnet_send_task walks it unlocked.
s32 handle_cmd(void* p, s32 cmd, void* arg) {
  auto* task = static_cast<send_task*>(p);
  auto* entry = static_cast<mnet_entry_t*>(arg);
  switch (cmd) {
    case MNET_IPC_CMD_ADD: {
      if (!entry) return MNET_EINVAL;
      // The duplicate check comes before the capacity check, so an entry already in a full table
      // answers MNET_EMISMATCH, not MNET_EFULL. One slot per entry also means one reference per
      // entry.
      for (s32 i = 0; i < task->entry_num; i++)
        if (task->entries[i] == entry) return MNET_EMISMATCH;
      if (task->entry_num >= MAX_ENTRY_ONE_TASK) return MNET_EFULL;
      mnet_hold_entry(entry);
      task->entries[task->entry_num++] = entry;
      std::atomic_ref<u32>(entry->in_send_task).store(1);
      return MNET_OK;
    }
    case MNET_IPC_CMD_REMOVE: {
      s32 at = -1;
      for (s32 i = 0; i < task->entry_num; i++)
        if (task->entries[i] == entry) at = i;
      if (at < 0) return MNET_ENOENT;
      // Closes the gap and keeps the order: removing B from A, B, C leaves A, C, null with
      // entry_num 2. ADD depends on the table being dense, as it writes at entry_num.
      for (s32 i = at + 1; i < task->entry_num; i++) task->entries[i - 1] = task->entries[i];
      task->entries[--task->entry_num] = nullptr;
      std::atomic_ref<u32>(entry->in_send_task).store(0);
      // Dropped last, since this may be the final reference and the entry must not be touched
      // afterwards.
      mnet_put_entry(entry);
      return MNET_OK;
    }
    case MNET_IPC_CMD_STOP:
      task->running = 0;
      return MNET_OK;
    case MNET_IPC_CMD_QUERY:
      return task->running;
    default:
      return MNET_ENOTSUPP;
  }
}

// Applies to the calling thread, so it has to run inside the task thread. Round robin is the
// default and FIFO the option; a refusal, typical without real-time privileges, is only logged and
// the task runs on at its old priority.
void raise_priority(send_task* task) {
  if (mnet_task_normal_prio() || mnet_os_env_flag("MNET_NORMAL_PRIO_TASK")) return;
  const bool fifo = mnet_task_sched_fifo() || mnet_os_env_flag("MNET_SCHED_FIFO");
  sched_param sp{};
  sp.sched_priority = kRtPriority;
  const int err = pthread_setschedparam(pthread_self(), fifo ? SCHED_FIFO : SCHED_RR, &sp);
  if (err != 0) MNET_LOG_W(nullptr, -1, "set %s prority failed: %d\n", task->name, err);
}

// Also takes a half-built task from a failed start, which is why each part is tested before it is
// released. The order matters: the thread is stopped and joined first, and only then are the
// table, channels and mutex it uses taken down.
void destroy_task(send_task* task) {
  if (!task) return;
  if (task->thread) {
    if (send_to_task(task, MNET_IPC_CMD_STOP, nullptr) != MNET_OK)
      MNET_LOG_E(nullptr, -1, "[core]kill task %s failed\n", task->name);
    mnet_os_thread_wait(task->thread, nullptr);
    task->thread = nullptr;
  }
  // Entries still held lose the task's reference.
  for (s32 i = 0; i < task->entry_num; i++) {
    mnet_entry_t* e = task->entries[i];
    task->entries[i] = nullptr;
    if (e) {
      std::atomic_ref<u32>(e->in_send_task).store(0);
      mnet_put_entry(e);
    }
  }
  task->entry_num = 0;
  if (task->cmd) mnet_destroy_ipc(task->cmd);
  if (task->reply) mnet_destroy_ipc(task->reply);
  if (task->mutex) mnet_os_mutex_destroy(task->mutex);
  std::free(task);
}

// The handle alone picks the task, so a later removal reaches the task that took the entry as long
// as task_num stays the same. With 4 tasks, handle 6 goes to task 2. The cast to unsigned keeps
// the index from being negative.
s32 add_or_del(send_task_pool_t* pool, mnet_entry_t* entry, s32 cmd) {
  if (!pool || !entry || pool->task_num == 0 || !pool->tasks) return MNET_EINVAL;
  const u32 index = static_cast<u32>(entry->handle) % pool->task_num;
  send_task* task = pool->tasks[index];
  if (!task) return MNET_EINVAL;
  MNET_LOG_I(entry, entry->handle, "task:%d\n", static_cast<int>(index));
  return send_to_task(task, cmd, entry);
}

mnet_entry_t* entry_of_channel(mnet_netchannel_t* ch) { return ch ? mnet_core_channel_of(ch)->entry : nullptr; }

}  // namespace mnet_send_task_cpp

send_task_pool_t* mnet_send_task_pool() { return &mnet_send_task_cpp::g_pool; }

void mnet_set_send_timers_fn(mnet_send_timers_fn fn) { mnet_send_task_cpp::g_timers.store(fn); }

s32 mnet_init_send_tasks(send_task_pool_t* pool) {
  using namespace mnet_send_task_cpp;
  if (!pool) return MNET_EINVAL;
  pool->task_num = env_count("MNET_SEND_TASK_NUM", MNET_SEND_TASK_DEFAULT_NUM);
  pool->tasks = static_cast<send_task**>(std::calloc(pool->task_num, sizeof(send_task*)));
  if (!pool->tasks) {
    MNET_LOG_E(nullptr, -1, "[core]alloc memory for send task pool failed\n");
    // With the count back at 0, add_or_del and the pool loops treat the pool as not started.
    pool->task_num = 0;
    return MNET_ENOMEM;
  }
  s32 rc = MNET_OK;
  for (u32 i = 0; i < pool->task_num && rc == MNET_OK; i++) {
    auto* task = static_cast<send_task*>(std::calloc(1, sizeof(send_task)));
    if (!task) {
      rc = MNET_ENOMEM;
      break;
    }
    // Stored before its parts are created, so that the cleanup after the loop finds and frees a
    // task that failed halfway.
    pool->tasks[i] = task;
    snprintf(task->name, sizeof task->name, "send_task_%u", i);
    task->core = i % 1u;
    task->mutex = mnet_os_mutex_create();
    if (!task->mutex) {
      rc = MNET_ENOMEM;
      break;
    }
    task->cmd = mnet_create_ipc();
    task->reply = mnet_create_ipc();
    if (!task->cmd || !task->reply) {
      rc = MNET_ERROR;
      break;
    }
    task->thread = mnet_os_thread_create(mnet_send_task, task, 0);
    // The query doubles as the start handshake: it is answered from inside the task's loop, after
    // running was set to 1, so a positive answer shows that the thread is serving commands.
    if (!task->thread || !mnet_send_task_query(task)) {
      MNET_LOG_E(nullptr, -1, "[core]send task %s start failed\n", task->name);
      rc = MNET_ERROR;
    }
  }
  if (rc != MNET_OK) mnet_destory_send_tasks(pool);
  return rc;
}

// May run on a partly filled pool or a second time: empty slots are skipped by destroy_task, and a
// null array is neither walked nor a problem for free. The pool structure itself stays with the
// caller.
s32 mnet_destory_send_tasks(send_task_pool_t* pool) {
  if (!pool) return MNET_OK;
  for (u32 i = 0; pool->tasks && i < pool->task_num; i++) {
    send_task* task = pool->tasks[i];
    pool->tasks[i] = nullptr;
    mnet_send_task_cpp::destroy_task(task);
  }
  std::free(pool->tasks);
  pool->tasks = nullptr;
  pool->task_num = 0;
  return MNET_OK;
}

s32 mnet_send_add_entry(send_task_pool_t* pool, mnet_entry_t* entry) {
  return mnet_send_task_cpp::add_or_del(pool, entry, MNET_IPC_CMD_ADD);
}

s32 mnet_send_del_entry(send_task_pool_t* pool, mnet_entry_t* entry) {
  return mnet_send_task_cpp::add_or_del(pool, entry, MNET_IPC_CMD_REMOVE);
}

// Ends the loop only. The thread is not joined, and the entries keep their references until
// destroy_task runs.
s32 mnet_send_task_stop(send_task* task) {
  if (!task) return MNET_EINVAL;
  return mnet_send_task_cpp::send_to_task(task, MNET_IPC_CMD_STOP, nullptr);
}

BOOL32 mnet_send_task_query(send_task* task) {
  if (!task) return FALSE;
  // A failed exchange gives a negative code, which the comparison with 1 turns into FALSE.
  return mnet_send_task_cpp::send_to_task(task, MNET_IPC_CMD_QUERY, nullptr) == 1 ? TRUE : FALSE;
}

s32 mnet_send_task(void* p) {
  using namespace mnet_send_task_cpp;
  auto* task = static_cast<send_task*>(p);
  if (!task || !task->cmd || !task->reply) return MNET_EINVAL;
  raise_priority(task);
  task->running = 1;
  while (task->running) {
    // poll, not select: the channel's descriptor may be above 1023.
    // A task without entries has no periodic work: it sleeps until a command
    // comes.
    pollfd pfd{task->cmd->rfd, POLLIN, 0};
    // The wait restarts on each pass and a command cuts it short: one that arrives 3 ms into a
    // wait makes the timers run then, and the next wait is a full 10 ms again. Timer work must
    // therefore not count passes as exact 10 ms steps.
    const int n = poll(&pfd, 1, task->entry_num > 0 ? MNET_TASK_WAIT_MS : -1);
    std::atomic_ref<u64>(task->passes).fetch_add(1, std::memory_order_relaxed);
    // A failed poll, for instance one interrupted by a signal, skips this pass's timers and waits
    // again.
    if (n < 0) continue;
    if (n > 0 && mnet_ipc_pending(task->cmd) == 0) {
      MNET_LOG_W(nullptr, -1, "[core]send ipc activate, but no msg mark in ipc\n");
      continue;
    }
    if (mnet_ipc_pending(task->cmd) > 0) mnet_ipc_serve(task->cmd, task->reply, handle_cmd, task);
    // Leaves at once after a STOP, so no timers run once the stop has been handled.
    if (!task->running) break;
    // Loaded once per pass, so all entries of a pass get the same function even if it is replaced
    // meanwhile.
    const mnet_send_timers_fn fn = g_timers.load();
    for (s32 i = 0; i < task->entry_num; i++) {
      mnet_entry_t* e = task->entries[i];
      if (!e) continue;
      if (fn)
        fn(e);
      else
        _mnet_process_send_timers(e);
    }
  }
  return MNET_OK;
}

void mnet_show_send_tasks(send_task_pool_t* pool) {
  if (!pool) return;
  mnet_printf("send task info num:%d\n", static_cast<int>(pool->task_num));
  for (u32 i = 0; pool->tasks && i < pool->task_num; i++) {
    send_task* task = pool->tasks[i];
    if (!task) continue;
    // Commands are sent under this mutex, so no ADD, REMOVE or STOP is in progress while the
    // values are printed.
    mnet_os_mutex_lock(task->mutex);
    mnet_printf("%s: running:%d entry_num:%d\n", task->name, task->running, task->entry_num);
    mnet_os_mutex_unlock(task->mutex);
  }
  mnet_printf("\n");
}

void mnet_show_send_task_set(send_task_pool_t* pool) {
  if (!pool) return;
  mnet_printf("send task set:\n");
  for (u32 i = 0; pool->tasks && i < pool->task_num; i++) {
    send_task* task = pool->tasks[i];
    if (!task || !task->bound) continue;
    if (i > 0 && i % 5 == 0) mnet_printf("\n");
    mnet_printf("%s:%u\t\t", task->name, task->core);
  }
  mnet_printf("\n");
}

// Only flips the bound mark, which mnet_show_send_task_set uses to choose what it lists; no
// thread's processor mask is changed here.
void mnet_send_tasks_update_affinity(send_task_pool_t* pool) {
  if (!pool) return;
  const bool on = mnet_task_affinity() != 0;
  for (u32 i = 0; pool->tasks && i < pool->task_num; i++) {
    send_task* task = pool->tasks[i];
    if (!task) continue;
    mnet_os_mutex_lock(task->mutex);
    if (on && !task->bound) task->bound = 1;
    if (!on && task->bound) task->bound = 0;
    mnet_os_mutex_unlock(task->mutex);
  }
}

// ---- the send chain -------------------------------------------------------------------

s32 mnet_media_send_cb(void* link, mnet_pkt_t* pkt, s32 arg) {
  // The link is the packetizer itself; the entry handed to the hook is its owner, so a packetizer
  // without an owner is refused.
  auto* pktz = static_cast<mnet_packetizer_t*>(link);
  if (!pktz || !pkt || !pktz->owner) return MNET_EINVAL;
  if (hook_call(MNET_HOOK_SEND_MEDIA, pktz->owner, pkt, 0) == MNET_ECONSUMED) return MNET_ECONSUMED;
  return packetizer_app_send(pktz, pkt, static_cast<u32>(arg));
}

s32 mnet_packetizer_send_cb(void* link, mnet_pkt_t* pkt, s32 arg) {
  auto* ch = static_cast<mnet_netchannel_t*>(link);
  if (!ch || !pkt) return MNET_EINVAL;
  mnet_entry_t* entry = mnet_send_task_cpp::entry_of_channel(ch);
  mnet_netchannel_t* out = ch;
  // RTCP packets move to the entry's RTCP channel if it has one; otherwise they stay on the
  // channel given as link, together with the RTP packets.
  if ((pkt->flags & MNET_PKT_FLAG_RTCP_CHANNEL) && entry && entry->send_rtcp_channel) out = entry->send_rtcp_channel;
  if (!out->nadp) return MNET_EINVAL;
  // The adapter was checked first, so a hook does not see a packet that has nowhere to go. A
  // channel without an entry skips the hook and still sends.
  if (entry && hook_call(MNET_HOOK_SEND_PACKETIZER, entry, pkt, 0) == MNET_ECONSUMED) return MNET_ECONSUMED;
  return nadp_app_send(out->nadp, pkt, arg);
}

s32 mnet_nadp_send_cb(void* link, mnet_pkt_t* pkt, s32 arg) {
  auto* ch = static_cast<mnet_netchannel_t*>(link);
  if (!ch || !pkt || !ch->nadp) return MNET_EINVAL;
  mnet_core_channel_t* cc = mnet_core_channel_of(ch);
  if (!cc->transport) return MNET_ENOTINITED;
  if (cc->entry && hook_call(MNET_HOOK_SEND_ADAPTER, cc->entry, pkt, 0) == MNET_ECONSUMED) return MNET_ECONSUMED;
  return transport_app_send(cc->transport, pkt, arg);
}

// Calls no hook itself; the frame goes straight to the media. The link is the entry here, unlike
// in the packet links above.
s32 mnet_media_send_frame(void* link, mnet_frame_t* frame, s32 arg) {
  auto* entry = static_cast<mnet_entry_t*>(link);
  if (!entry || !entry->send_media || !frame) return MNET_EINVAL;
  return media_app_send(entry->send_media, frame, static_cast<u32>(arg));
}

s32 mnet_media_send_dtmf(void* link, u8 event, u16 duration_ms, u8 level) {
  auto* entry = static_cast<mnet_entry_t*>(link);
  if (!entry || !entry->send_media) return MNET_EINVAL;
  return media_send_telephone_event(entry->send_media, event, duration_ms, level);
}

// A result of 0 does not tell FEC switched off from a missing entry or packetizer.
u32 mnet_get_send_fec_state(MNET_HANDLE handle) {
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (!entry) return 0;
  u32 state = 0;
  mnet_entry_rdlock(entry);
  if (entry->send_packetizer) state = entry->send_packetizer->cfg.fec_enable ? 1u : 0u;
  mnet_entry_unlock(entry);
  mnet_put_entry(entry);
  return state;
}

// Takes no reference of its own, so the caller must hold one for the whole call; the entry is
// still read after the unlock.
s32 mnet_hook_send(u32 hook_id, mnet_entry_t* entry, void* item, s32 arg) {
  if (hook_id >= MNET_HOOK_LISTS || !entry || !item) return MNET_EINVAL;
  if (hook_id == 0) return MNET_ENOTSUPP;
  auto* pkt = static_cast<mnet_pkt_t*>(item);
  // For the two frame ids the item is a mnet_frame_t, and writing a packet field would overwrite
  // part of the frame.
  if (hook_id != MNET_HOOK_RECV_FRAME && hook_id != MNET_HOOK_SEND_FRAME) pkt->injected_at = hook_id;
  s32 rc = MNET_EINVAL;
  // Held across the whole onward call, so that a holder of the write lock cannot exchange the
  // channels, packetizers or media while the item passes through them.
  mnet_entry_rdlock(entry);
  switch (hook_id) {
    case MNET_HOOK_RECV_TRANSPORT:
      // Enters the adapter directly, as no link function in this chain leads from the transport to
      // one entry's adapter.
      rc = entry->recv_rtp_channel && entry->recv_rtp_channel->nadp ? nadp_recv(entry->recv_rtp_channel->nadp, pkt, arg)
                                                                   : MNET_EINVAL;
      break;
    case MNET_HOOK_RECV_ADAPTER:
      rc = mnet_nadp_recv_cb(entry->recv_packetizer, pkt, arg);
      break;
    case MNET_HOOK_RECV_PACKETIZER:
      rc = mnet_packetizer_recv_cb(entry->recv_media, pkt, arg);
      break;
    case MNET_HOOK_RECV_FRAME:
      // Nothing follows this point in the chain, so the frame is left untouched and the call
      // succeeds.
      rc = MNET_OK;
      break;
    case MNET_HOOK_SEND_ADAPTER:
      // A missing channel gives a null link, which mnet_nadp_send_cb answers with MNET_EINVAL.
      rc = mnet_nadp_send_cb((pkt->flags & MNET_PKT_FLAG_RTCP_CHANNEL) ? entry->send_rtcp_channel : entry->send_rtp_channel,
                             pkt, arg);
      break;
    case MNET_HOOK_SEND_PACKETIZER:
      rc = mnet_packetizer_send_cb(entry->send_rtp_channel, pkt, arg);
      break;
    case MNET_HOOK_SEND_MEDIA:
      rc = mnet_media_send_cb(entry->send_packetizer, pkt, arg);
      break;
    case MNET_HOOK_SEND_FRAME:
      rc = mnet_media_send_frame(entry, static_cast<mnet_frame_t*>(item), arg);
      break;
    default:
      break;
  }
  mnet_entry_unlock(entry);
  // A packet consumed by a hook is a normal outcome, so it is returned to the caller but not
  // traced.
  if (rc < 0 && rc != MNET_ECONSUMED) MNET_LOG_TRACE_RET(entry->handle, rc);
  return rc;
}
