// The receive tasks: the pool, the task loop over an epoll wait set (no limit
// on descriptor numbers, unlike a select set), the task's commands, and the
// multiplexing of a received datagram to the entries whose channels take it.

#include <errno.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "core/mnet_api.h"
#include "core/mnet_task.h"
#include "source/adapter/mnet_nadp.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/transport/mnet_transport.h"

namespace mnet_recv_task_cpp {

recv_task_pool_t g_pool{};
std::atomic<bool> g_affinity{false};


// The epoll tag of the command channel; a transport's is its place in the
// task's table plus one, so that a pass reads its ready sockets in table
// order.
constexpr u64 kCmdTag = 0;
constexpr int kEventsPerWait = 64;

u32 env_count(const char* name, u32 dflt) {
  const char* v = std::getenv(name);
  if (!v || !*v) return dflt;
  const u32 n = static_cast<u32>(std::strtoul(v, nullptr, 10));
  return n == 0 ? 1 : n;
}

void sleep_ms(u32 ms) { usleep(ms * 1000u); }

void destroy_task(recv_task* task) {
  if (!task) return;
  if (task->thread) {
    mnet_os_mutex_lock(task->mutex);
    s32 rc = mnet_send_cmd(task->cmd, task->reply, MNET_IPC_CMD_STOP, nullptr);
    mnet_os_mutex_unlock(task->mutex);
    if (rc != MNET_OK) MNET_LOG_E(nullptr, -1, "[core]kill task %s failed\n", task->name);
    // The thread reads its record until its loop ends: wait for it before
    // the record goes.
    mnet_os_thread_wait(task->thread, nullptr);
    task->thread = nullptr;
  }
  if (task->epfd >= 0) close(task->epfd);
  if (task->cmd) mnet_destroy_ipc(task->cmd);
  if (task->reply) mnet_destroy_ipc(task->reply);
  if (task->mutex) mnet_os_mutex_destroy(task->mutex);
  std::free(task);
}

// The task's answer to one command.
s32 handle_cmd(void* p, s32 cmd, void* arg) {
  auto* task = static_cast<recv_task*>(p);
  auto* t = static_cast<mnet_transport_t*>(arg);
  switch (cmd) {
    case MNET_IPC_CMD_ADD: {
      if (task->trans_num >= MAX_TRANS_ONE_TASK) {
        MNET_LOG_E(nullptr, -1, "[core] add transport failed. Too much transport %d\n", task->trans_num);
        return MNET_EFULL;
      }
      if (!t || t->socket < 0) return MNET_EINVAL;
      for (s32 i = 0; i < task->trans_num; i++)
        if (task->trans[i] == t) return MNET_EMISMATCH;
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u64 = static_cast<u64>(task->trans_num) + 1;
      if (epoll_ctl(task->epfd, EPOLL_CTL_ADD, t->socket, &ev) != 0) {
        if (errno == EEXIST) {
          MNET_LOG_W(nullptr, -1, "[core]socket %d already in select sets\n", t->socket);
          return MNET_EMISMATCH;
        }
        MNET_LOG_E(nullptr, -1, "[core] add transport failed. No empty slot\n");
        return MNET_EFULL;
      }
      task->trans[task->trans_num++] = t;
      return MNET_OK;
    }
    case MNET_IPC_CMD_REMOVE: {
      s32 at = -1;
      for (s32 i = 0; i < task->trans_num; i++)
        if (task->trans[i] == t) at = i;
      if (at < 0) return MNET_ENOENT;
      if (t->socket < 0 || epoll_ctl(task->epfd, EPOLL_CTL_DEL, t->socket, nullptr) != 0) {
        MNET_LOG_W(nullptr, -1, "[core]socket %d not in select sets\n", t ? t->socket : -1);
        return MNET_ENOENT;
      }
      for (s32 i = at + 1; i < task->trans_num; i++) task->trans[i - 1] = task->trans[i];
      task->trans[--task->trans_num] = nullptr;
      // The sockets after the gap moved up one place: their tags follow.
      for (s32 i = at; i < task->trans_num; i++) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = static_cast<u64>(i) + 1;
        if (epoll_ctl(task->epfd, EPOLL_CTL_MOD, task->trans[i]->socket, &ev) != 0)
          MNET_LOG_W(nullptr, -1, "[core]socket %d not in select sets\n", task->trans[i]->socket);
      }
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

s32 send_to_task(recv_task* task, s32 cmd, void* arg) {
  mnet_os_mutex_lock(task->mutex);
  s32 rc = mnet_send_cmd(task->cmd, task->reply, cmd, arg);
  mnet_os_mutex_unlock(task->mutex);
  return rc;
}

recv_task* task_of(recv_task_pool_t* pool, mnet_transport_t* t, u32* index) {
  const u32 i = mnet_recv_task_index(pool, t->seq);
  *index = i;
  return pool->tasks ? pool->tasks[i] : nullptr;
}

s32 pool_add(void* pool, mnet_transport_t* t) { return mnet_recv_add_entry(static_cast<recv_task_pool_t*>(pool), t); }
s32 pool_del(void* pool, mnet_transport_t* t) { return mnet_recv_del_entry(static_cast<recv_task_pool_t*>(pool), t); }

s32 add_or_del(recv_task_pool_t* pool, mnet_transport_t* t, s32 cmd) {
  if (!pool || !t || pool->task_num == 0 || t->socket < 0) return MNET_EINVAL;
  u32 index = 0;
  recv_task* task = task_of(pool, t, &index);
  if (!task) return MNET_EINVAL;
  if (pool->scheme == MNET_RECV_SCHEME_TRANSPORT) {
    if (t->port == 0) return MNET_EINVAL;
    MNET_LOG_I(nullptr, t->handle, "port:%d task:%d\n", static_cast<int>(t->port), static_cast<int>(index));
  }
  return send_to_task(task, cmd, t);
}

void print_addr_v4(const u8* a, char* out, size_t n) { snprintf(out, n, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]); }
void print_addr_v6(const u8* a, char* out, size_t n) {
  snprintf(out, n, "%x%x:%x%x:%x%x:%x%x:%x%x:%x%x:%x%x:%x%x", a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
           a[9], a[10], a[11], a[12], a[13], a[14], a[15]);
}

// Address bytes and port (host order) of a socket address; false when the
// record is missing or of another family.
bool addr_parts(const void* p, u16 type, const u8** bytes, int* port) {
  if (!p) return false;
  const auto* a = static_cast<const mnet_netaddr_t*>(p);
  if (type == MNET_NETADDR_IPV4 && a->addr.ss_family == AF_INET) {
    const auto* s = reinterpret_cast<const sockaddr_in*>(&a->addr);
    *bytes = reinterpret_cast<const u8*>(&s->sin_addr);
    *port = ntohs(s->sin_port);
    return true;
  }
  if (type == MNET_NETADDR_IPV6 && a->addr.ss_family == AF_INET6) {
    const auto* s = reinterpret_cast<const sockaddr_in6*>(&a->addr);
    *bytes = reinterpret_cast<const u8*>(&s->sin6_addr);
    *port = ntohs(s->sin6_port);
    return true;
  }
  return false;
}

void log_undefined(mnet_transport_t* t, const mnet_pkt_t* pkt, bool rtcp) {
  const char* kind = rtcp ? "rtcp" : "rtp";
  const u16 family = pkt->local_addr ? static_cast<const mnet_netaddr_t*>(pkt->local_addr)->type : MNET_NETADDR_NONE;
  static const u8 kZero[16] = {};
  const u8 *lb = kZero, *rb = kZero;
  int lp = 0, rp = 0;
  if (family == MNET_NETADDR_IPV6) {
    addr_parts(pkt->local_addr, MNET_NETADDR_IPV6, &lb, &lp);
    addr_parts(pkt->remote_addr, MNET_NETADDR_IPV6, &rb, &rp);
    char l[64], r[64];
    print_addr_v6(lb, l, sizeof l);
    print_addr_v6(rb, r, sizeof r);
    MNET_LOG_E(nullptr, t->handle, "[transport=%p] Rcv undefine %s packet: lip=%s lport=%d rip=%s rport=%d\n",
               static_cast<void*>(t), kind, l, lp, r, rp);
    return;
  }
  addr_parts(pkt->local_addr, MNET_NETADDR_IPV4, &lb, &lp);
  addr_parts(pkt->remote_addr, MNET_NETADDR_IPV4, &rb, &rp);
  char l[32], r[32];
  print_addr_v4(lb, l, sizeof l);
  print_addr_v4(rb, r, sizeof r);
  MNET_LOG_E(nullptr, t->handle, "[transport=%p] Rcv undefine %s packet: lip=%s lport=%d rip=%s rport=%d\n",
             static_cast<void*>(t), kind, l, lp, r, rp);
}

// A view's data pointer moved from the source packet's data area into the
// copy's (views pointing elsewhere are cleared).
void rebase_view(mnet_pkt_view_t* v, const mnet_pkt_t* from, mnet_pkt_t* to) {
  if (!v->data) return;
  const u8* lo = from->data;
  const u8* hi = from->data + from->capacity;
  if (v->data >= lo && v->data <= hi)
    v->data = to->data + (v->data - lo);
  else
    v->data = nullptr;
}

// The entry's copy of a received datagram (reference count 1), or null.
mnet_pkt_t* copy_for(mnet_entry_t* entry, const mnet_pkt_t* pkt) {
  const s32 cap = pkt->capacity > 0 ? pkt->capacity : MNET_PKT_MAX_CAPACITY;
  mnet_pkt_t* c = mnet_entry_alloc_pkt(entry, cap);
  if (!c) return nullptr;
  const u32 magic = c->magic, site = c->alloc_site;
  const s32 own_cap = c->capacity;
  std::memcpy(c, pkt, MNET_PKT_HEAD_SIZE);
  c->magic = magic;
  c->alloc_site = site;
  c->capacity = own_cap;
  c->next = c->prev = nullptr;
  s32 len = pkt->trans.datalen;
  const u32 head = pkt->headroom <= static_cast<u32>(own_cap) ? pkt->headroom : 0;
  if (len < 0) len = 0;
  if (len > own_cap - static_cast<s32>(head)) len = own_cap - static_cast<s32>(head);
  // Never read past the end of the source's data area.
  const u8* src_end = pkt->data + (pkt->capacity > 0 ? pkt->capacity : 0);
  if (pkt->trans.data >= pkt->data && pkt->trans.data <= src_end && len > src_end - pkt->trans.data)
    len = static_cast<s32>(src_end - pkt->trans.data);
  if (pkt->trans.data && len > 0) std::memcpy(c->data + head, pkt->trans.data, static_cast<size_t>(len));
  c->headroom = head;
  rebase_view(&c->nadp, pkt, c);
  rebase_view(&c->pktz, pkt, c);
  rebase_view(&c->media, pkt, c);
  c->trans.data = c->data + head;
  c->trans.datalen = len;
  std::atomic_ref<u32>(c->ref).store(1);
  return c;
}

void drop_pkt(mnet_pkt_t* p) {
  if (std::atomic_ref<u32>(p->ref).fetch_sub(1) == 1) mnet_free_pkt(p);
}

// The entries of one datagram's channels, each held by a reference for the
// whole pass (taken while the transport still keeps the channel): one of
// them may be destroyed while another's receive chain runs.
struct pass_entries_t {
  mnet_entry_t* entries[MNET_RECV_MAX_CHANNELS];
  s32 count;
};

void hold_entry_of(void* ctx, mnet_netchannel_t* ch) {
  auto* pass = static_cast<pass_entries_t*>(ctx);
  mnet_entry_t* e = ch && ch->nadp ? ch->nadp->owner : nullptr;
  if (e) mnet_hold_entry(e);
  if (pass->count < MNET_RECV_MAX_CHANNELS) pass->entries[pass->count++] = e;
}

}  // namespace mnet_recv_task_cpp

recv_task_pool_t* mnet_recv_task_pool() { return &mnet_recv_task_cpp::g_pool; }

void mnet_set_task_affinity(BOOL32 on) { mnet_recv_task_cpp::g_affinity.store(on != 0); }
BOOL32 mnet_task_affinity() { return mnet_recv_task_cpp::g_affinity.load() ? TRUE : FALSE; }

u32 mnet_recv_task_index(const recv_task_pool_t* pool, u32 number) {
  if (!pool || pool->task_num == 0) return 0;
  return number % pool->task_num;
}

s32 mnet_init_recv_tasks(recv_task_pool_t* pool) {
  using namespace mnet_recv_task_cpp;
  if (!pool) return MNET_EINVAL;
  pool->task_num = env_count("MNET_RECV_TASK_NUM", MNET_RECV_TASK_DEFAULT_NUM);
  pool->scheme = MNET_RECV_SCHEME_TRANSPORT;
  pool->tasks = static_cast<recv_task**>(std::calloc(pool->task_num, sizeof(recv_task*)));
  if (!pool->tasks) {
    pool->task_num = 0;
    return MNET_ENOMEM;
  }
  s32 rc = MNET_OK;
  for (u32 i = 0; i < pool->task_num && rc == MNET_OK; i++) {
    auto* task = static_cast<recv_task*>(std::calloc(1, sizeof(recv_task)));
    if (!task) {
      rc = MNET_ENOMEM;
      break;
    }
    task->epfd = -1;
    pool->tasks[i] = task;
    snprintf(task->name, sizeof task->name, "recv_task_%u", i);
    task->core = i % 1u;
    task->mutex = mnet_os_mutex_create();
    if (!task->mutex) {
      rc = MNET_ENOMEM;
      break;
    }
    task->cmd = mnet_create_ipc();
    task->reply = mnet_create_ipc();
    task->epfd = epoll_create1(EPOLL_CLOEXEC);
    if (!task->cmd || !task->reply || task->epfd < 0) {
      rc = MNET_ERROR;
      break;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kCmdTag;
    if (task->cmd->rfd <= 0 || epoll_ctl(task->epfd, EPOLL_CTL_ADD, task->cmd->rfd, &ev) != 0) {
      rc = MNET_ERROR;
      break;
    }
    task->thread = mnet_os_thread_create(mnet_recv_task, task, 0);
    if (!task->thread) {
      rc = MNET_ERROR;
      break;
    }
    if (!mnet_recv_task_query(task)) {
      MNET_LOG_E(nullptr, -1, "[core]recv task %s start failed\n", task->name);
      rc = MNET_ERROR;
    }
  }
  if (rc != MNET_OK) mnet_destory_recv_tasks(pool);
  return rc;
}

s32 mnet_destory_recv_tasks(recv_task_pool_t* pool) {
  if (!pool) return MNET_OK;
  for (u32 i = 0; pool->tasks && i < pool->task_num; i++) {
    recv_task* task = pool->tasks[i];
    pool->tasks[i] = nullptr;
    mnet_recv_task_cpp::destroy_task(task);
  }
  std::free(pool->tasks);
  pool->tasks = nullptr;
  pool->task_num = 0;
  return MNET_OK;
}

s32 mnet_recv_add_entry(recv_task_pool_t* pool, mnet_transport_t* t) {
  return mnet_recv_task_cpp::add_or_del(pool, t, MNET_IPC_CMD_ADD);
}

s32 mnet_recv_del_entry(recv_task_pool_t* pool, mnet_transport_t* t) {
  return mnet_recv_task_cpp::add_or_del(pool, t, MNET_IPC_CMD_REMOVE);
}

s32 mnet_recv_task_stop(recv_task* task) {
  if (!task) return MNET_EINVAL;
  return mnet_recv_task_cpp::send_to_task(task, MNET_IPC_CMD_STOP, nullptr);
}

BOOL32 mnet_recv_task_query(recv_task* task) {
  if (!task) return FALSE;
  return mnet_recv_task_cpp::send_to_task(task, MNET_IPC_CMD_QUERY, nullptr) == 1 ? TRUE : FALSE;
}

s32 recv_and_process_msg(recv_task* task) {
  if (!task) return MNET_EINVAL;
  s32 rc = mnet_ipc_serve(task->cmd, task->reply, mnet_recv_task_cpp::handle_cmd, task);
  return rc < 0 ? rc : MNET_OK;
}

s32 mnet_recv_task(void* p) {
  using namespace mnet_recv_task_cpp;
  auto* task = static_cast<recv_task*>(p);
  if (!task || !task->cmd || !task->reply) return MNET_EINVAL;
  if (task->cmd->rfd <= 0 || task->epfd < 0) {
    task->running = 0;
    recv_and_process_msg(task);
    return MNET_ERROR;
  }
  epoll_event events[kEventsPerWait];
  s32 ready[kEventsPerWait];
  task->running = 1;
  while (task->running) {
    // What is ready already (a burst still being read, more sockets than
    // one wait returns) is read at once. Only when nothing is, the task
    // sleeps, without a time-out: its work is its sockets and its command
    // channel, both in the wait set.
    int n = epoll_wait(task->epfd, events, kEventsPerWait, 0);
    if (n == 0) n = epoll_wait(task->epfd, events, kEventsPerWait, -1);
    std::atomic_ref<u64>(task->passes).fetch_add(1, std::memory_order_relaxed);
    if (n < 0) {
      if (errno == EINTR) continue;
      MNET_LOG_E(nullptr, -1, "[core]select return error %d\n", errno);
      sleep_ms(MNET_TASK_WAIT_MS);
      continue;
    }
    // The ready transports in table order, up to MNET_RECV_PKTS_PER_PASS
    // datagrams from each.
    int k = 0;
    for (int i = 0; i < n; i++) {
      const u64 tag = events[i].data.u64;
      if (tag == kCmdTag || tag > static_cast<u64>(task->trans_num)) continue;
      ready[k++] = static_cast<s32>(tag - 1);
    }
    std::sort(ready, ready + k);
    for (int i = 0; i < k; i++) {
      mnet_transport_t* t = task->trans[ready[i]];
      const s32 got = transport_recv_batch(t, nullptr, MNET_RECV_PKTS_PER_PASS, MNET_TRANS_DONTWAIT);
      if (got == MNET_ERROR) MNET_LOG_E(nullptr, -1, "[core]recv packet from socket %d failed\n", t->socket);
    }
    if (mnet_ipc_pending(task->cmd) > 0) recv_and_process_msg(task);
  }
  return MNET_OK;
}

void mnet_show_recv_tasks(recv_task_pool_t* pool) {
  if (!pool) return;
  mnet_printf("recv task info num:%d scheme:%u\n", static_cast<int>(pool->task_num), pool->scheme);
  for (u32 i = 0; pool->tasks && i < pool->task_num; i++) {
    recv_task* task = pool->tasks[i];
    if (!task) continue;
    mnet_os_mutex_lock(task->mutex);
    mnet_printf("%s: running:%d trans_num:%d\n", task->name, task->running, task->trans_num);
    mnet_os_mutex_unlock(task->mutex);
  }
  mnet_printf("\n");
}

void mnet_show_recv_task_set(recv_task_pool_t* pool) {
  if (!pool) return;
  mnet_printf("recv task set:\n");
  for (u32 i = 0; pool->tasks && i < pool->task_num; i++) {
    recv_task* task = pool->tasks[i];
    if (!task || !task->bound) continue;
    if (i > 0 && i % 5 == 0) mnet_printf("\n");
    mnet_printf("%s:%u\t\t", task->name, task->core);
  }
  mnet_printf("\n");
}

void mnet_recv_tasks_update_affinity(recv_task_pool_t* pool) {
  if (!pool) return;
  const bool on = mnet_task_affinity() != 0;
  for (u32 i = 0; pool->tasks && i < pool->task_num; i++) {
    recv_task* task = pool->tasks[i];
    if (!task) continue;
    mnet_os_mutex_lock(task->mutex);
    // Binding to a core is an empty operation in this system; only the
    // mark changes.
    if (on && !task->bound) task->bound = 1;
    if (!on && task->bound) task->bound = 0;
    mnet_os_mutex_unlock(task->mutex);
  }
}

void mnet_recv_tasks_attach_transports(recv_task_pool_t* pool) {
  if (pool)
    transport_set_recv_pool(pool, mnet_recv_task_cpp::pool_add, mnet_recv_task_cpp::pool_del);
  else
    transport_set_recv_pool(nullptr, nullptr, nullptr);
}

// ---- multiplexing -------------------------------------------------------------------

BOOL32 mnet_pkt_data_is_rtcp(const u8* data, s32 len) {
  if (!data || len < 2) return FALSE;
  const u8 b = data[1];
  return (b == 192 || b == 195 || (b >= 200 && b <= 207)) ? TRUE : FALSE;
}

s32 mnet_netadapter_recv(void* transport, mnet_pkt_t* pkt, s32 arg) {
  auto* t = static_cast<mnet_transport_t*>(transport);
  s32 rc = mnet_multiplex_recv(t, pkt, arg);
  if (rc != MNET_OK && rc != MNET_ENOTINITED && rc != MNET_ECONSUMED) MNET_LOG_TRACE_RET(t ? t->handle : -1, rc);
  return rc;
}

s32 mnet_multiplex_recv(void* transport, mnet_pkt_t* pkt, s32 arg) {
  using namespace mnet_recv_task_cpp;
  auto* t = static_cast<mnet_transport_t*>(transport);
  if (!t || !pkt) return MNET_EINVAL;
  const bool rtcp = mnet_pkt_data_is_rtcp(pkt->trans.data, pkt->trans.datalen);
  mnet_netchannel_t* channels[MNET_RECV_MAX_CHANNELS];
  s32 count = 0;
  pass_entries_t pass{};
  if (transport_find_channels_held(t, pkt, channels, MNET_RECV_MAX_CHANNELS, &count, hold_entry_of, &pass) !=
      MNET_OK) {
    log_undefined(t, pkt, rtcp);
    return MNET_ERROR;
  }
  s32 rc = MNET_OK;
  for (s32 i = 0; i < count; i++) {
    mnet_netchannel_t* ch = channels[i];
    if (!ch || !ch->nadp) {
      MNET_LOG_E(nullptr, t->handle, "[core] channel adapter = NULL\n");
      continue;
    }
    mnet_nadp_t* nadp = ch->nadp;
    mnet_entry_t* entry = i < pass.count ? pass.entries[i] : nullptr;
    if (!entry || !entry->lock) continue;
    mnet_os_rwlock_wrlock(entry->lock);
    // What the datagram makes the entry send at once (the resends answering
    // a NACK, feedback) leaves in order in as few system calls as the
    // transport can make of it, while the entry's lock still keeps its
    // transports.
    transport_send_batch_begin();
    mnet_pkt_t* c = copy_for(entry, pkt);
    if (c) {
      // A copy dropped at hook point 1 leaves the result as it was.
      if (hook_call(MNET_HOOK_RECV_TRANSPORT, entry, c, 0) != MNET_ECONSUMED) {
        const s32 r = nadp_recv(nadp, c, arg);
        if (r != MNET_OK && r != MNET_ENOTINITED && r != MNET_ECONSUMED)
          MNET_LOG_E(entry, entry->handle, "receive packet failed %ld\n", static_cast<long>(r));
        rc = r;
      }
      drop_pkt(c);
    }
    (void)transport_send_batch_end();
    mnet_os_rwlock_unlock(entry->lock);
  }
  // The last holder's put tears an entry destroyed meanwhile down, outside
  // every entry's lock.
  for (s32 i = 0; i < pass.count; i++)
    if (pass.entries[i]) mnet_put_entry(pass.entries[i]);
  return rc;
}

s32 mnet_nadp_recv_cb(void* link, mnet_pkt_t* pkt, s32 arg) {
  auto* pktz = static_cast<mnet_packetizer_t*>(link);
  if (!pktz || !pkt) return MNET_EINVAL;
  mnet_entry_t* entry = pktz->owner;
  if (entry && hook_call(MNET_HOOK_RECV_ADAPTER, entry, pkt, 0) == MNET_ECONSUMED) return MNET_ECONSUMED;
  return packetizer_recv(pktz, pkt, static_cast<u32>(arg));
}
