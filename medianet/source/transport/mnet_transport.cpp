// The transport front end: the implementation registry, shared instances
// counted by reference, the sockets, the datagram send and the batch
// receive that hands each datagram to the instance's receive callback.

#include "source/transport/mnet_transport.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <netinet/udp.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "common/mnet_log.h"
#include "common/timer/mnet_timer.h"
#include "source/transport/mnet_net_mux.h"
#include "source/transport/trans_udp_impl.h"

// Ends the enclosing function with the value of expr, tracing it first when it is negative. The
// expression is evaluated once into a local, so a call with side effects can be passed. The
// do-while form makes it one statement, which lets it stand as an unbraced if or else branch.
#define MNET_TRANS_RET(expr)                     \
  do {                                           \
    s32 trans_ret_ = (expr);                     \
    if (trans_ret_ < 0) MNET_LOG_TRACE_RET(-1, trans_ret_); \
    return trans_ret_;                           \
  } while (0)

// The front end's receive area and bookkeeping of one instance. The receive
// area belongs to whoever holds the mux packet (see take_rx_pkt).
struct transport_rx_t {
  std::mutex stat_mu;      // statistics and the previous send and receive times
  u64 prev_send_ts = 0;
  u64 prev_recv_ts = 0;
  mnet_netaddr_t src{};    // sender of the packet being delivered
  mnet_netaddr_t dst{};    // local address the packet was sent to
  // The batch receive.
  mmsghdr msgs[MNET_TRANS_RECV_BATCH]{};
  iovec iov[MNET_TRANS_RECV_BATCH]{};
  sockaddr_storage names[MNET_TRANS_RECV_BATCH]{};
  // Control data for one datagram. On a 64-bit platform the larger of the two records asked for,
  // the IPv6 one, takes CMSG_SPACE(20) = 40 bytes, so 64 hold either.
  alignas(cmsghdr) u8 ctrl[MNET_TRANS_RECV_BATCH][64]{};
  // recvmmsg writes here first; each datagram is then copied into the mux's single packet for
  // delivery.
  u8 bufs[MNET_TRANS_RECV_BATCH][MNET_TRANS_MAX_DGRAM]{};
  // The receive task pool the instance joined at its creation and the
  // function that takes it out again: the instance leaves the pool it is
  // in, whatever pool is set when it goes (null: it joined none).
  void* pool = nullptr;
  transport_pool_fn pool_del = nullptr;
  // Batched sends join a run of equal datagrams for one address into one
  // segmented send (UDP_SEGMENT) while the socket takes it: runs of
  // datagrams this long or longer go one by one (0: every datagram does).
  std::atomic<u32> segment_limit{~0u};
};

namespace mnet_transport {

// Held for the whole of mnet_init_transport, so two first callers cannot both build the locks and
// register the UDP module.
std::mutex g_init_mu;
bool g_inited = false;
// Guards g_registry. It stays null until initialisation, which is how register_transport and
// unregister_transport tell that they were called too early.
mnet_os_mutex_t* g_reg_mutex = nullptr;
// Sentinel of a circular list: an empty registry points at itself, so insertion and removal need
// no case for the ends.
mnet_trans_link_t g_registry = {&g_registry, &g_registry};
// Covers the reference counts against teardown. Lookups add a reference under the read lock, while
// transport_put_instance drops one and destroys at zero under the write lock, so an instance found
// cannot vanish before it is counted.
mnet_os_rwlock_t* g_trans_lock = nullptr;
// Serialises instance creation, so that two requests for one port never
// make two sockets.
std::mutex g_create_mu;

// The next instance's number.
std::atomic<u32> g_next_seq{0};

// The pool that later creations join. An instance keeps its own copy of the pool and of the delete
// function, so changing these does not affect instances that already joined.
std::atomic<void*> g_pool{nullptr};
std::atomic<transport_pool_fn> g_pool_add{nullptr};
std::atomic<transport_pool_fn> g_pool_del{nullptr};

// Holds a read lock for a scope. unlock() gives it up early, as the receive paths do before they
// call out, and clears the pointer so that the destructor does not unlock a second time. The lock
// passed in must exist; callers check t->lock first.
struct rd_guard {
  explicit rd_guard(mnet_os_rwlock_t* l) : l_(l) { mnet_os_rwlock_rdlock(l_); }
  ~rd_guard() { unlock(); }
  void unlock() {
    if (l_) mnet_os_rwlock_unlock(l_);
    l_ = nullptr;
  }
  mnet_os_rwlock_t* l_;
};
// The exclusive counterpart, for changes to an instance's settings, callback or channels.
struct wr_guard {
  explicit wr_guard(mnet_os_rwlock_t* l) : l_(l) { mnet_os_rwlock_wrlock(l_); }
  ~wr_guard() { unlock(); }
  void unlock() {
    if (l_) mnet_os_rwlock_unlock(l_);
    l_ = nullptr;
  }
  mnet_os_rwlock_t* l_;
};

// Returns the value after the addition, so a result of 0 marks the release of the last reference.
s32 atomic_add(s32* v, s32 d) { return std::atomic_ref<s32>(*v).fetch_add(d) + d; }
// Also returns the new count. A negative step works through unsigned wraparound: 2 plus 0xFFFFFFFF
// gives 1.
u32 pkt_ref_add(mnet_pkt_t* p, s32 d) {
  return std::atomic_ref<u32>(p->ref).fetch_add(static_cast<u32>(d)) + static_cast<u32>(d);
}

s32 errno_code() { return errno; }

// The local port of an address (0 when it has none).
u32 local_port(const mnet_netaddr_t* a) {
  // Port 0 and the -1 for an invalid address both become 0, so callers have a single value for "no
  // port to look up".
  s32 p = mnet_netaddr_port(a);
  return p > 0 ? static_cast<u32>(p) : 0;
}

BOOL32 is_ipv4_multicast(const sockaddr_storage* ss) {
  if (ss->ss_family != AF_INET) return FALSE;
  u32 a = ntohl(reinterpret_cast<const sockaddr_in*>(ss)->sin_addr.s_addr);
  return (a >> 28) == 0xE;
}

// The address as a mux key: the socket address with its padding, and for
// IPv6 its flow information and scope id, cleared.
void normalise(mnet_netaddr_t* a) {
  // The mux is handed the address as raw bytes, so fields that can differ between two forms of one
  // peer must be zeroed. The same step has to run when a channel is added, removed or looked up,
  // or the keys would not match.
  if (a->addr.ss_family == AF_INET) {
    std::memset(reinterpret_cast<sockaddr_in*>(&a->addr)->sin_zero, 0, sizeof(sockaddr_in::sin_zero));
  } else if (a->addr.ss_family == AF_INET6) {
    auto* s6 = reinterpret_cast<sockaddr_in6*>(&a->addr);
    s6->sin6_flowinfo = 0;
    s6->sin6_scope_id = 0;
  }
}

// Counts system calls, not datagrams: a batch of many datagrams that goes out in one sendmmsg adds
// 1 here.
void count_send_call(mnet_transport_t* t) {
  if (!t->rx) return;
  std::lock_guard<std::mutex> lock(t->rx->stat_mu);
  t->statis.send.calls++;
}

// A datagram counted as sent when it joined a batch, then not sent.
void uncount_send(mnet_transport_t* t, u32 len) {
  // Reverses what update_statistic added when the datagram was accepted into the batch and books a
  // failure instead. Both subtractions stop at 0, so a counter cannot wrap.
  if (!t->rx) return;
  std::lock_guard<std::mutex> lock(t->rx->stat_mu);
  transport_dir_statis_t* d = &t->statis.send;
  if (d->pkts > 0) d->pkts--;
  d->bytes = d->bytes > len ? d->bytes - len : 0;
  d->fails++;
}

// The calling thread's send batch: copies of the datagrams, all for one
// transport, in the order they were sent, and the messages of one sendmmsg
// call over them.
struct send_batch_t {
  // Begin and end calls nest; datagrams are gathered while this is above 0 and sent when it
  // returns to 0.
  s32 depth = 0;  // open begin calls
  // A plain pointer that holds no reference, so the transport must stay alive until the batch has
  // been flushed.
  mnet_transport_t* t = nullptr;
  u32 count = 0;
  iovec iov[MNET_TRANS_SEND_BATCH]{};
  sockaddr_storage names[MNET_TRANS_SEND_BATCH]{};
  socklen_t name_lens[MNET_TRANS_SEND_BATCH]{};
  // The batch owns copies of the payloads, so the caller may reuse its packet as soon as the send
  // call returns.
  u8 bufs[MNET_TRANS_SEND_BATCH][MNET_TRANS_MAX_DGRAM]{};
  // Message g carries the datagrams from first[g] up to first[g + 1].
  mmsghdr msgs[MNET_TRANS_SEND_BATCH]{};
  // One entry more than the messages, because the end of the last message is stored as well.
  u32 first[MNET_TRANS_SEND_BATCH + 1]{};
  alignas(cmsghdr) u8 ctl[MNET_TRANS_SEND_BATCH][CMSG_SPACE(sizeof(u16))]{};
};

// One batch per thread, so gathering needs no lock. It is allocated at the thread's first begin
// call and kept for reuse until the thread ends.
thread_local std::unique_ptr<send_batch_t> t_batch;

// Null outside a begin and end pair, even though the storage from an earlier batch still exists.
send_batch_t* open_batch() { return t_batch && t_batch->depth > 0 ? t_batch.get() : nullptr; }

// A segmented send holds at most 64 segments (the kernel's limit) and one
// IP datagram's worth of bytes.
constexpr u32 kMaxSegments = 64;
// This is 65535 less a 20-byte IPv4 header and the 8-byte UDP header.
constexpr size_t kMaxSegmentedBytes = 65507;

// Compares the raw bytes of the addresses. Forms of one address that differ in padding count as
// different, which only splits a run into two messages.
bool same_address(const send_batch_t* b, u32 i, u32 j) {
  return b->name_lens[i] == b->name_lens[j] && std::memcmp(&b->names[i], &b->names[j], b->name_lens[i]) == 0;
}

// Lays the datagrams from off on out as the messages of one sendmmsg: a run
// of datagrams for one address, all of one length but the last, which may be
// shorter, goes as one message segmented at that length when the length is
// below limit; every other datagram is a message of its own. Returns the
// number of messages.
u32 lay_out(send_batch_t* b, u32 off, u32 limit) {
  // Traced for lengths 1200, 1200, 300, 1200 to one address and no limit reached: message 0 takes
  // the first three (2700 bytes), message 1 the last, first becomes 0, 3, 4 and the result is 2.
  u32 g = 0;
  for (u32 i = off; i < b->count; g++) {
    const size_t seg = b->iov[i].iov_len;
    size_t bytes = seg;
    u32 j = i + 1;
    if (seg < limit) {
      // The test on the previous length ends a run after a shorter datagram, since the kernel cuts
      // at fixed steps and only the final piece may be short. The byte cap also bites: at 1400
      // bytes, 46 datagrams (64400) fit and a 47th (65800) does not.
      while (j < b->count && j - i < kMaxSegments && b->iov[j - 1].iov_len == seg && b->iov[j].iov_len <= seg &&
             bytes + b->iov[j].iov_len <= kMaxSegmentedBytes && same_address(b, i, j)) {
        bytes += b->iov[j].iov_len;
        j++;
      }
    }
    mmsghdr& m = b->msgs[g];
    // The message array is reused between layouts, so a control block left by an earlier segmented
    // message must not reach a single datagram.
    m = {};
    m.msg_hdr.msg_name = &b->names[i];
    m.msg_hdr.msg_namelen = b->name_lens[i];
    // A run is consecutive in the batch, so its buffers are already a consecutive slice of the
    // iovec array and nothing is copied.
    m.msg_hdr.msg_iov = &b->iov[i];
    m.msg_hdr.msg_iovlen = j - i;
    // Only a joined run carries the segment size; a single datagram goes out as an ordinary
    // message.
    if (j - i > 1) {
      m.msg_hdr.msg_control = b->ctl[g];
      m.msg_hdr.msg_controllen = sizeof(b->ctl[g]);
      cmsghdr* c = CMSG_FIRSTHDR(&m.msg_hdr);
      c->cmsg_level = SOL_UDP;
      c->cmsg_type = UDP_SEGMENT;
      c->cmsg_len = CMSG_LEN(sizeof(u16));
      const u16 s16 = static_cast<u16>(seg);
      std::memcpy(CMSG_DATA(c), &s16, sizeof(s16));
    }
    // Lets flush_batch turn a number of messages sent back into a position among the datagrams.
    b->first[g] = i;
    i = j;
  }
  b->first[g] = b->count;
  return g;
}

// A segmented send the socket refused: a length the path cannot carry in
// one segment (EINVAL) leaves runs that long to single sends from now on;
// a socket or device without segmentation leaves every run to them.
void note_refused_segments(mnet_transport_t* t, int err, size_t seg) {
  // Reached only after a joined run, and runs are joined only when t->rx exists, so the pointer is
  // not checked here.
  std::atomic<u32>& limit = t->rx->segment_limit;
  // These codes concern the socket or device rather than one length, so the limit drops to 0 and
  // every later layout for this transport makes single messages.
  if (err == EIO || err == EOPNOTSUPP || err == ENOPROTOOPT) {
    limit.store(0, std::memory_order_relaxed);
    return;
  }
  u32 cur = limit.load(std::memory_order_relaxed);
  // Only ever lowers the limit, also when threads race: a failed exchange reloads cur and the test
  // runs again. After a refusal at 1200 the limit is 1200, so 1200-byte runs go singly while
  // 1000-byte runs are still joined.
  while (seg < cur && !limit.compare_exchange_weak(cur, static_cast<u32>(seg), std::memory_order_relaxed)) {
  }
}

// Sends what the batch holds, in order, with the retries of a single send:
// 0, or -1 when a datagram could not go (the rest still go).
s32 flush_batch(send_batch_t* b) {
  mnet_transport_t* t = b->t;
  s32 rc = MNET_OK;
  u32 off = 0;
  // Counts the tries for the message at the head and is refilled whenever the head changes. With
  // send_retry_times of 3, three EAGAIN results in a row use it up.
  u32 budget = t ? t->send_retry_times : 0;
  bool singles = false;  // this flush sends one datagram a message
  while (t && off < b->count) {
    // The limit is read again on each round, so a refusal noted a moment ago already shapes the
    // next layout.
    const u32 limit = singles || !t->rx ? 0 : t->rx->segment_limit.load(std::memory_order_relaxed);
    const u32 groups = lay_out(b, off, limit);
    // sendmmsg stops at the first message that fails and reports how many went before it. An error
    // is returned only when the very first one failed, so errno below concerns the datagrams at
    // off.
    const int n = sendmmsg(t->socket, b->msgs, groups, 0);
    count_send_call(t);
    if (n > 0) {
      // Translates messages into datagrams: with first holding 0, 5, 6, 9 and two messages sent,
      // the next round starts at datagram 6.
      off = b->first[n];
      budget = t->send_retry_times;
      continue;
    }
    // A call that sent nothing without an error is treated like a full socket buffer and uses the
    // same retries.
    const int err = n == 0 ? EAGAIN : errno;
    if (err == EINTR && budget != 0) continue;
    if (err == EAGAIN || err == ENOBUFS) {
      if (t->send_retry_times == 0) continue;  // no budget: until it goes
      if (--budget != 0) continue;
    }
    // The layout starts at off, so first[1] - off is the number of datagrams in the message that
    // failed.
    if (b->first[1] - off > 1) {
      // The head went as a segmented send: its datagrams go again one by
      // one, and the reason decides whether later runs are joined.
      if (err != EAGAIN && err != ENOBUFS && err != EINTR) note_refused_segments(t, err, b->iov[off].iov_len);
      // Stays set for the rest of this flush, so the same run cannot be joined and refused again.
      // Later flushes go by segment_limit.
      singles = true;
      budget = t->send_retry_times;
      continue;
    }
    // The datagram at the head could not go: it is dropped, the rest go on.
    MNET_LOG_E(nullptr, -1, "[transport] sendmmsg failed socket=%d error=%d\n", t->socket, err);
    // The send was already reported as successful when the datagram joined the batch, so its
    // failure can be booked only now.
    uncount_send(t, static_cast<u32>(b->iov[off].iov_len));
    rc = MNET_ERROR;
    // Skipping the head guarantees progress: one datagram the socket will not take does not hold
    // back those behind it.
    off++;
    budget = t->send_retry_times;
  }
  // Leaves the batch empty with its depth untouched, so an early flush in the middle of an open
  // batch can go on gathering.
  b->count = 0;
  b->t = nullptr;
  return rc;
}

// Copies a datagram into the open batch, sending the batch first when it is
// full or holds another transport's datagrams.
void batch_datagram(send_batch_t* b, mnet_transport_t* t, const u8* data, s32 len, const mnet_netaddr_t* to) {
  // A batch serves one socket, so a change of transport forces the earlier datagrams out. What
  // this early flush drops shows up in the log and statistics, not in the result of the later end
  // call.
  if (b->count > 0 && (b->t != t || b->count == MNET_TRANS_SEND_BATCH)) (void)flush_batch(b);
  const u32 i = b->count++;
  b->t = t;
  std::memcpy(b->bufs[i], data, static_cast<size_t>(len));
  // The caller has checked both lengths against the slot sizes: the payload against
  // MNET_TRANS_MAX_DGRAM and the address against its storage.
  std::memcpy(&b->names[i], &to->addr, to->len);
  b->name_lens[i] = to->len;
  b->iov[i] = {b->bufs[i], static_cast<size_t>(len)};
}

// Books one packet for one direction. Only a result equal to the full data length is a success; a
// short count or a negative code is one failure and adds no bytes. The interval maximum is updated
// in both cases.
void update_statistic(mnet_transport_t* t, bool recv, mnet_pkt_t* pkt, s32 result) {
  std::lock_guard<std::mutex> lock(t->rx->stat_mu);
  transport_dir_statis_t* d = recv ? &t->statis.recv : &t->statis.send;
  if (pkt->trans.intv > d->max_intv) d->max_intv = pkt->trans.intv;
  if (result == pkt->trans.datalen) {
    d->pkts++;
    d->bytes += static_cast<u64>(pkt->trans.datalen);
    d->last_ts = pkt->trans.layer_ts;
    // Zero means that no packet has been seen since the start or the last receive reset, so only
    // the first one sets the time.
    if (recv && t->statis.first_pkt_ts == 0) t->statis.first_pkt_ts = pkt->trans.layer_ts;
  } else {
    d->fails++;
  }
}

// Called for a receive call that failed and also for an empty datagram within a batch.
void count_recv_failure(mnet_transport_t* t) {
  std::lock_guard<std::mutex> lock(t->rx->stat_mu);
  t->statis.recv.fails++;
}

// Buffers only grow: instances are shared, and a later request for less must not shrink what an
// earlier user asked for.
s32 set_buffer(mnet_transport_t* t, int optname, s32 want, s32* have, const char* what) {
  if (want <= *have) return MNET_OK;
  // Halves the request until the kernel accepts it: 1000000, then 500000, then 250000. The
  // accepted request is recorded; if all are refused the record becomes 0, so a later request
  // tries again. Failure is logged but not returned, since the socket still works with its default
  // size.
  for (s32 size = want; size > 0; size /= 2) {
    int v = size;
    if (setsockopt(t->socket, SOL_SOCKET, optname, &v, sizeof(v)) == 0) {
      *have = size;
      return MNET_OK;
    }
  }
  MNET_LOG_W(nullptr, -1, "set port %d %s buffer size %d failed\n", static_cast<int>(t->port), what, want);
  *have = 0;
  return MNET_OK;
}

// IPv6 keeps this value in the traffic class under another level and option, so the family of the
// bound address decides. t->tos changes only after the kernel took the value and so mirrors the
// socket.
s32 apply_tos(mnet_transport_t* t, u8 tos) {
  int v = tos;
  int rc;
  if (t->opt_head.local_addr.addr.ss_family == AF_INET6)
    rc = setsockopt(t->socket, IPPROTO_IPV6, IPV6_TCLASS, &v, sizeof(v));
  else
    rc = setsockopt(t->socket, IPPROTO_IP, IP_TOS, &v, sizeof(v));
  if (rc != 0) {
    MNET_LOG_E(nullptr, -1, "[transport]set socket error with errno = %d\n", errno_code());
    return MNET_ERROR;
  }
  t->tos = tos;
  return MNET_OK;
}

// Merges a sharing request's settings into the instance (under its write
// lock).
s32 update_option(mnet_transport_t* t, const trans_create_option_t* opt) {
  // The port and protocol identify a shared instance, so a request that differs in either may not
  // alter it.
  if (local_port(&opt->local_addr) != t->port || opt->transport_type != t->transport_type) {
    MNET_LOG_W(nullptr, -1, "update transport with non-compatiable option\n");
    return MNET_EMISMATCH;
  }
  // Only switches towards non-blocking; a request for blocking mode leaves a non-blocking instance
  // as it is, because other users may rely on it.
  if (!t->nonblock && opt->nonblock) {
    int on = 1;
    if (t->socket >= 0 && ioctl(t->socket, FIONBIO, &on) == 0) t->nonblock = 1;
  }
  if (t->socket >= 0) {
    set_buffer(t, SO_SNDBUF, opt->send_buffer_size, &t->send_buffer_size, "send");
    set_buffer(t, SO_RCVBUF, opt->recv_buffer_size, &t->recv_buffer_size, "recv");
  }
  // Flags are united, so sharing adds behaviour and does not remove what another user set.
  if (t->send_flags != opt->send_flags) t->send_flags |= opt->send_flags;
  if (t->recv_flags != opt->recv_flags) t->recv_flags |= opt->recv_flags;
  // The larger retry budget wins, for sending and receiving alike.
  if (opt->send_retry_times > t->send_retry_times) t->send_retry_times = opt->send_retry_times;
  if (static_cast<s32>(opt->recv_retry_times) > t->recv_retry_times)
    t->recv_retry_times = static_cast<s32>(opt->recv_retry_times);
  // Unlike the settings above, the type of service follows the latest request, whether higher or
  // lower.
  if (opt->tos != t->tos && t->socket >= 0) apply_tos(t, opt->tos);
  return MNET_OK;
}

// Needs g_reg_mutex, so it may run only after initialisation. New modules are inserted at the
// head, so of two with the same type the one registered last is found.
mnet_transport_t* find_impl(u16 transport_type) {
  mnet_transport_t* found = nullptr;
  mnet_os_mutex_lock(g_reg_mutex);
  for (mnet_trans_link_t* l = g_registry.next; l != &g_registry; l = l->next) {
    // The list threads through a member of each module, so the module's address is the link's
    // address less the member's offset.
    auto* impl = reinterpret_cast<mnet_transport_t*>(reinterpret_cast<u8*>(l) - offsetof(mnet_transport_t, link));
    if (impl->transport_type == transport_type) {
      found = impl;
      break;
    }
  }
  mnet_os_mutex_unlock(g_reg_mutex);
  return found;
}

// Shares an existing instance: one more reference (taken under the
// transport lock by the caller), then the request's settings merged in.
mnet_transport_t* share(mnet_transport_t* t, const trans_create_option_t* opt) {
  // Creation calls this after releasing the transport lock; the reference already taken keeps the
  // instance alive while this thread waits for the instance's own lock.
  wr_guard g(t->lock);
  update_option(t, opt);
  return t;
}

// The instance's socket options for receiving: the destination address of
// each datagram.
void enable_pktinfo(mnet_socket_t s, sa_family_t family) {
  // The results are not checked: without the option, datagrams arrive with no destination record
  // and read_dst falls back to the bound address.
  int on = 1;
  if (family == AF_INET6)
    setsockopt(s, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof(on));
  else
    setsockopt(s, IPPROTO_IP, IP_PKTINFO, &on, sizeof(on));
}

// The local address of a received datagram: the instance's, with the
// destination address of the datagram when the socket told it.
void read_dst(mnet_transport_t* t, msghdr* msg, mnet_netaddr_t* dst) {
  // Starts from the bound address because the control record holds an IP address but no port; the
  // port always comes from here. On a socket bound to any address, the record turns the wildcard
  // into the address the peer really used.
  const mnet_netaddr_t& local = t->opt_head.local_addr;
  dst->type = local.type;
  dst->len = local.len;
  std::memcpy(&dst->addr, &local.addr, local.len <= sizeof(local.addr) ? local.len : sizeof(local.addr));
  for (cmsghdr* c = CMSG_FIRSTHDR(msg); c; c = CMSG_NXTHDR(msg, c)) {
    // The family test keeps an IPv4 record from being written into an IPv6 socket address, and the
    // other way round.
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO && dst->addr.ss_family == AF_INET) {
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof(info));
      reinterpret_cast<sockaddr_in*>(&dst->addr)->sin_addr = info.ipi_addr;
    } else if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO && dst->addr.ss_family == AF_INET6) {
      in6_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof(info));
      reinterpret_cast<sockaddr_in6*>(&dst->addr)->sin6_addr = info.ipi6_addr;
    }
  }
}

// recvmsg may report an address length larger than the buffer when it cut the address, so the
// length is clamped before it is used for the copy.
void set_src(mnet_netaddr_t* src, const sockaddr_storage* name, socklen_t len) {
  if (len > sizeof(src->addr)) len = sizeof(src->addr);
  std::memcpy(&src->addr, name, len);
  src->len = static_cast<u16>(len);
  src->type = mnet_sockaddr_type(&src->addr);
}

// Takes the mux's receive packet for one receive: its count goes from 1 (the
// mux's own reference) to 2. Null while another receive or a caller that was
// given the packet still holds it.
mnet_pkt_t* take_rx_pkt(mnet_transport_t* t) {
  mnet_net_mux_t* mux = t->mux;
  if (!mux || !mux->recv_pkt) return nullptr;
  mnet_pkt_t* p = mux->recv_pkt;
  u32 expect = 1;
  // A compare-and-exchange instead of a plain increment makes the claim exclusive. If the count is
  // 2 or more, someone still uses the packet and its buffers, and the receive must not overwrite
  // them.
  if (!std::atomic_ref<u32>(p->ref).compare_exchange_strong(expect, 2)) return nullptr;
  // Clear the head but the pool bookkeeping, the count and the capacity.
  u8* head = reinterpret_cast<u8*>(p);
  // The range runs from next up to, but not including, ref, so it relies on the order of the
  // fields in mnet_pkt_t. A field that must be reset for each receive has to lie between the two.
  std::memset(head + offsetof(mnet_pkt_t, next), 0, offsetof(mnet_pkt_t, ref) - offsetof(mnet_pkt_t, next));
  p->headroom = 0;
  return p;
}

// A received packet's views and the receive statistics; `now` is the
// arrival time (one reading for all datagrams of a batch).
void fill_rx_pkt(mnet_transport_t* t, mnet_pkt_t* p, s32 len, u64 now) {
  // The transport layer's view starts after the headroom, where the receive paths place the
  // payload.
  p->trans.data = p->data + p->headroom;
  p->trans.datalen = len;
  p->trans.layer_ts = now;
  p->injected_at = MNET_PKT_INJECTED_SOCKET;
  std::lock_guard<std::mutex> lock(t->rx->stat_mu);
  transport_rx_t* rx = t->rx;
  // The first packet has no predecessor and gets 0, as does one whose clock reading is not later.
  // In a batch sharing one reading, with the previous arrival at 1000 and now at 1500, three
  // datagrams get 500, 0 and 0.
  p->trans.intv = rx->prev_recv_ts && now > rx->prev_recv_ts ? static_cast<u32>(now - rx->prev_recv_ts) : 0;
  rx->prev_recv_ts = now;
  transport_dir_statis_t* d = &t->statis.recv;
  if (p->trans.intv > d->max_intv) d->max_intv = p->trans.intv;
  d->pkts++;
  d->bytes += static_cast<u64>(len);
  d->last_ts = now;
  if (t->statis.first_pkt_ts == 0) t->statis.first_pkt_ts = now;
}

// Runs when the last reference is gone, with g_trans_lock held for writing by
// transport_put_instance.
s32 destroy_instance(mnet_transport_t* t) {
  if (!t || !t->ops.destroy_instance) return MNET_EINVAL;
  s32 rc = MNET_OK;
  // Leaving the receive pool comes first, while the mux, the lock and the receive area still exist
  // for a receive that is under way. The delete function saved at joining is used, not the one set
  // now.
  transport_pool_fn del = t->rx ? t->rx->pool_del : nullptr;
  if (del) {
    s32 r = del(t->rx->pool, t);
    if (r != MNET_OK) {
      MNET_LOG_E(nullptr, -1, "remove transport from recv task failed with %d\n", r);
      rc = r;
    }
  }
  if (t->mux) {
    rc = mux_destroy_instance(t->mux);
    if (rc == MNET_OK) t->mux = nullptr;
  }
  if (t->lock) {
    mnet_os_rwlock_destroy(t->lock);
    t->lock = nullptr;
  }
  if (rc != MNET_OK) return rc;
  // The receive area is detached before the module destroys the instance and deleted afterwards
  // through the local pointer, so nothing reads t after that call.
  transport_rx_t* rx = t->rx;
  t->rx = nullptr;
  rc = t->ops.destroy_instance(t);
  delete rx;
  return rc;
}

// Each lock is created only if it is still missing, so a failed initialisation can be repeated
// without leaking what the first attempt made. Both must exist before udp_trans_init runs, because
// registering a module needs the registry mutex.
s32 init_locked() {
  if (!g_reg_mutex) g_reg_mutex = mnet_os_mutex_create();
  if (!g_reg_mutex) return MNET_ENOMEM;
  if (!g_trans_lock) g_trans_lock = mnet_os_rwlock_create();
  if (!g_trans_lock) return MNET_ENOMEM;
  s32 rc = udp_trans_init();
  if (rc != MNET_OK) {
    MNET_LOG_E(nullptr, -1, "init UDP transport failed with %d\n", rc);
    return rc;
  }
  rc = mnet_net_mux_init();
  if (rc != MNET_OK) {
    MNET_LOG_E(nullptr, -1, "init transport mux failed with %d\n", rc);
    return rc;
  }
  return MNET_OK;
}

}  // namespace mnet_transport


// The old content of out is lost even on failure, when it is left with type MNET_NETADDR_NONE.
s32 mnet_netaddr_set(mnet_netaddr_t* out, const char* ip, u16 port) {
  if (!out || !ip) return MNET_EINVAL;
  std::memset(out, 0, sizeof(*out));
  auto* s4 = reinterpret_cast<sockaddr_in*>(&out->addr);
  auto* s6 = reinterpret_cast<sockaddr_in6*>(&out->addr);
  // inet_pton returns 1 only for a complete numeric address, so host names and trailing characters
  // are refused and no name lookup takes place.
  if (inet_pton(AF_INET, ip, &s4->sin_addr) == 1) {
    s4->sin_family = AF_INET;
    s4->sin_port = htons(port);
    out->type = MNET_NETADDR_IPV4;
    out->len = MNET_NETADDR_IPV4_LEN;
    return MNET_OK;
  }
  // The IPv4 and IPv6 views share the same storage, so it is cleared again before the second
  // attempt.
  std::memset(out, 0, sizeof(*out));
  if (inet_pton(AF_INET6, ip, &s6->sin6_addr) == 1) {
    s6->sin6_family = AF_INET6;
    s6->sin6_port = htons(port);
    out->type = MNET_NETADDR_IPV6;
    out->len = MNET_NETADDR_IPV6_LEN;
    return MNET_OK;
  }
  return MNET_EINVAL;
}

// May be called any number of times. The flag is set only after full success, so a call after a
// failure tries again.
s32 mnet_init_transport() {
  std::lock_guard<std::mutex> lock(mnet_transport::g_init_mu);
  if (mnet_transport::g_inited) return MNET_OK;
  s32 rc = mnet_transport::init_locked();
  if (rc != MNET_OK) MNET_TRANS_RET(rc);
  mnet_transport::g_inited = true;
  return MNET_OK;
}

// The UDP module is registered as part of initialisation, so asking for it means running that.
s32 mnet_transport_register_udp() { return mnet_init_transport(); }

// The three values are stored one after another, so call this before creating the instances that
// should join the pool. A null add function means that new instances join none.
void transport_set_recv_pool(void* pool, transport_pool_fn add, transport_pool_fn del) {
  mnet_transport::g_pool.store(pool);
  mnet_transport::g_pool_add.store(add);
  mnet_transport::g_pool_del.store(del);
}

// Links the caller's own structure into the list without copying it, so it must outlive its
// registration and must not be in the list already. Modules need at least the create and destroy
// operations; the other slots are checked for null where they are used.
s32 register_transport(mnet_transport_t* tmpl) {
  if (!tmpl) MNET_TRANS_RET(MNET_EINVAL);
  if (tmpl->type != MNET_TRANS_DGRAM && tmpl->type != MNET_TRANS_STREAM) {
    MNET_LOG_E(nullptr, -1, "transport type not correct %d\n", tmpl->type);
    MNET_TRANS_RET(MNET_EINVAL);
  }
  if (!tmpl->ops.create_instance || !tmpl->ops.destroy_instance) MNET_TRANS_RET(MNET_EINVAL);
  if (!mnet_transport::g_reg_mutex) MNET_TRANS_RET(MNET_ENOTINITED);
  if (tmpl->name) MNET_LOG_I(nullptr, -1, "register %s transport module\n", tmpl->name);
  mnet_os_mutex_lock(mnet_transport::g_reg_mutex);
  // The new element's links are set before its neighbours are pointed at it, all under the mutex
  // that find_impl takes.
  tmpl->link.next = mnet_transport::g_registry.next;
  tmpl->link.prev = &mnet_transport::g_registry;
  mnet_transport::g_registry.next->prev = &tmpl->link;
  mnet_transport::g_registry.next = &tmpl->link;
  mnet_os_mutex_unlock(mnet_transport::g_reg_mutex);
  return MNET_OK;
}

s32 unregister_transport(mnet_transport_t* tmpl) {
  if (!tmpl) MNET_TRANS_RET(MNET_EINVAL);
  if (tmpl->type != MNET_TRANS_DGRAM && tmpl->type != MNET_TRANS_STREAM) {
    MNET_LOG_E(nullptr, -1, "transport %s type not correct %d\n", tmpl->name ? tmpl->name : "", tmpl->type);
    MNET_TRANS_RET(MNET_EINVAL);
  }
  if (!mnet_transport::g_reg_mutex) MNET_TRANS_RET(MNET_ENOTINITED);
  MNET_LOG_I(nullptr, -1, "unregister transport %s\n", tmpl->name ? tmpl->name : "");
  mnet_os_mutex_lock(mnet_transport::g_reg_mutex);
  // A module that was never registered can have null links; there is then nothing to take out.
  if (tmpl->link.next && tmpl->link.prev) {
    tmpl->link.prev->next = tmpl->link.next;
    tmpl->link.next->prev = tmpl->link.prev;
  }
  // Pointing the link at itself makes a second unregister harmless: it only rewrites its own two
  // pointers.
  tmpl->link.next = tmpl->link.prev = &tmpl->link;
  mnet_os_mutex_unlock(mnet_transport::g_reg_mutex);
  return MNET_OK;
}

// Covers null and the small negative values from -100 to -1 that a module may return in place of a
// pointer. Such a value must not be dereferenced.
BOOL32 transport_is_err(const mnet_transport_t* t) {
  intptr_t v = reinterpret_cast<intptr_t>(t);
  return v == 0 || (v >= -100 && v <= -1);
}

mnet_transport_t* transport_create_instance(trans_create_option_t* opt) {
  if (!opt) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return nullptr;
  }
  if (!mnet_transport::g_trans_lock) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOTINITED);
    return nullptr;
  }
  // Held until the function returns. Without it, two requests for one port could both find no mux
  // and both go on to create a socket.
  std::lock_guard<std::mutex> create_lock(mnet_transport::g_create_mu);
  mnet_net_mux_cfg_t key{};
  key.local_addr = opt->local_addr;
  key.transport_type = opt->transport_type;

  // A mux on the port: its transport is shared.
  mnet_os_rwlock_rdlock(mnet_transport::g_trans_lock);
  // A request for port 0 skips the lookup: it asks for a fresh port from the kernel and has
  // nothing to share.
  mnet_net_mux_t* mux = mnet_transport::local_port(&opt->local_addr) > 0 ? mux_find_instance(&key) : nullptr;
  if (mux) {
    mnet_transport_t* t = mux->transport;
    if (!t) {
      mnet_os_rwlock_unlock(mnet_transport::g_trans_lock);
      MNET_LOG_E(nullptr, -1, "[trans]find port %d multiplex,but transport = NULL\n", mux->port);
      MNET_LOG_TRACE_RET(-1, MNET_ERROR);
      return nullptr;
    }
    // The reference must be taken before the lock is released; otherwise a put on another thread
    // could destroy the instance in between.
    mnet_transport::atomic_add(&t->refcount, 1);
    mnet_os_rwlock_unlock(mnet_transport::g_trans_lock);
    return mnet_transport::share(t, opt);
  }
  mnet_os_rwlock_unlock(mnet_transport::g_trans_lock);

  mnet_transport_t* impl = mnet_transport::find_impl(opt->transport_type);
  if (!impl) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOTSUPP);
    return nullptr;
  }
  // The module may know an instance by other means than the port's mux. The same rule holds: find
  // and count under one hold of the lock.
  if (impl->ops.find_instance) {
    mnet_os_rwlock_rdlock(mnet_transport::g_trans_lock);
    mnet_transport_t* found = impl->ops.find_instance(opt);
    if (found) {
      mnet_transport::atomic_add(&found->refcount, 1);
      mnet_os_rwlock_unlock(mnet_transport::g_trans_lock);
      return mnet_transport::share(found, opt);
    }
    mnet_os_rwlock_unlock(mnet_transport::g_trans_lock);
  }

  mnet_transport_t* t = impl->ops.create_instance(opt);
  // Passed through as its own value, so the caller can tell a port in use, where another port may
  // work, from other failures, which give null.
  if (t == MNET_TRANS_ADDRINUSE) {
    MNET_LOG_TRACE_RET(-1, MNET_EADDRINUSE);
    return MNET_TRANS_ADDRINUSE;
  }
  if (transport_is_err(t)) {
    MNET_LOG_TRACE_RET(-1, MNET_ERROR);
    return nullptr;
  }
  // The mux must be keyed by the real port, or later requests for that port would not find this
  // instance.
  key.local_addr = opt->local_addr;  // with the port the kernel picked for a request of port 0
  t->lock = mnet_os_rwlock_create();
  // Both parts are needed by the send and receive paths. If the lock failed the receive area is
  // not even allocated, and the cleanup below handles either one missing.
  t->rx = t->lock ? new (std::nothrow) transport_rx_t() : nullptr;
  if (!t->lock || !t->rx) {
    if (t->lock) mnet_os_rwlock_destroy(t->lock);
    t->lock = nullptr;
    impl->ops.destroy_instance(t);
    MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
    return nullptr;
  }
  // The instance gets the module's operations, so later calls go through t->ops without searching
  // the registry.
  t->ops = impl->ops;
  t->opt_head.transport_type = opt->transport_type;
  t->opt_head.local_addr = opt->local_addr;
  t->opt_head.remote_addr = opt->remote_addr;
  t->transport_type = opt->transport_type;
  if (t->socket >= 0 && t->type == MNET_TRANS_DGRAM) mnet_transport::enable_pktinfo(t->socket, opt->local_addr.addr.ss_family);
  {
    // The same merge as for a shared instance applies the options to the new socket, so both ways
    // of getting an instance treat buffers, flags and retries alike.
    mnet_transport::wr_guard g(t->lock);
    mnet_transport::update_option(t, opt);
  }

  // Exclusive, because creating the mux changes the set that the lookups above search.
  mnet_os_rwlock_wrlock(mnet_transport::g_trans_lock);
  t->mux = mux_create_instance(t, &key);
  mnet_os_rwlock_unlock(mnet_transport::g_trans_lock);
  if (!t->mux) {
    mnet_os_rwlock_destroy(t->lock);
    t->lock = nullptr;
    delete t->rx;
    t->rx = nullptr;
    impl->ops.destroy_instance(t);
    MNET_LOG_TRACE_RET(-1, MNET_ERROR);
    return nullptr;
  }

  t->handle = opt->handle;
  t->seq = mnet_transport::g_next_seq.fetch_add(1, std::memory_order_relaxed);
  // Joining the pool comes last, since a pool may start receiving at once and needs the socket,
  // the mux, the lock and the receive area in place.
  transport_pool_fn add = mnet_transport::g_pool_add.load();
  if (add) {
    void* pool = mnet_transport::g_pool.load();
    transport_pool_fn del = mnet_transport::g_pool_del.load();
    s32 r = add(pool, t);
    // Undoes the steps in reverse order. The mux goes first, under the transport lock, so that no
    // lookup can reach an instance that is being taken down.
    if (r != MNET_OK) {
      MNET_LOG_E(nullptr, -1, "add transport to recv task failed with %d\n", r);
      mnet_os_rwlock_wrlock(mnet_transport::g_trans_lock);
      mux_destroy_instance(t->mux);
      mnet_os_rwlock_unlock(mnet_transport::g_trans_lock);
      t->mux = nullptr;
      mnet_os_rwlock_destroy(t->lock);
      t->lock = nullptr;
      delete t->rx;
      t->rx = nullptr;
      impl->ops.destroy_instance(t);
      MNET_LOG_TRACE_RET(-1, r);
      return nullptr;
    }
    t->rx->pool = pool;
    t->rx->pool_del = del;
  }
  // The caller owns this reference and returns it with transport_put_instance. The mux can already
  // be found at this point, but other creators are still waiting on g_create_mu and cannot count a
  // reference before this store.
  std::atomic_ref<s32>(t->refcount).store(1);
  return t;
}

s32 transport_put_instance(mnet_transport_t* t) {
  // Initialisation is also required here, because the count is changed under the lock that it
  // creates.
  if (!t || !mnet_transport::g_trans_lock) MNET_TRANS_RET(MNET_EINVAL);
  mnet_os_rwlock_wrlock(mnet_transport::g_trans_lock);
  s32 rc = MNET_OK;
  // The count reaching zero and the teardown happen under one hold of the write lock, so a
  // creation cannot pick the instance up in between. A teardown error is traced, but the caller
  // still gets success, since its reference is gone.
  if (mnet_transport::atomic_add(&t->refcount, -1) == 0) rc = mnet_transport::destroy_instance(t);
  mnet_os_rwlock_unlock(mnet_transport::g_trans_lock);
  if (rc < 0) MNET_LOG_TRACE_RET(-1, rc);
  return MNET_OK;
}

// Returns the descriptor, or a negative code after closing whatever was opened. A stream socket
// needs a remote, and the local address must have the exact length for its type: 16 for IPv4, 28
// for IPv6.
s32 transport_create_socket(s32 type, s32 protocol, const mnet_netaddr_t* local, const mnet_netaddr_t* remote) {
  if (!local || (type == SOCK_STREAM && !remote)) MNET_TRANS_RET(MNET_ERROR);
  bool v4 = local->type == MNET_NETADDR_IPV4 && local->len == MNET_NETADDR_IPV4_LEN;
  bool v6 = local->type == MNET_NETADDR_IPV6 && local->len == MNET_NETADDR_IPV6_LEN;
  if (!v4 && !v6) {
    MNET_LOG_E(nullptr, -1, "[transport]local addr type %d not support yet\n", local->type);
    MNET_TRANS_RET(MNET_ERROR);
  }
  s32 lport = mnet_netaddr_port(local);
  int s = socket(v4 ? AF_INET : AF_INET6, type, protocol);
  if (s < 0) {
    MNET_LOG_E(nullptr, -1, "[transport] create socket failed with %d lport=%u\n", mnet_transport::errno_code(), lport);
    MNET_TRANS_RET(MNET_ERROR);
  }
  MNET_LOG_I(nullptr, -1, "[transport]create socket %d lport=%u\n", s, lport);
  int last_err = 0;
  bool ok = true;
  // A datagram socket asked for port 0 is bound to a port the kernel picks.
  if (lport > 0 || (lport == 0 && type == SOCK_DGRAM)) {
    sockaddr_storage bind_addr = local->addr;
    bool mcast = mnet_transport::is_ipv4_multicast(&local->addr);
    // For a multicast group the socket is bound to the port on any address; joining the group is a
    // separate step in transport_set_multicast. The change is made on a copy, so the caller's
    // address keeps the group.
    if (mcast) reinterpret_cast<sockaddr_in*>(&bind_addr)->sin_addr.s_addr = htonl(INADDR_ANY);
    int on = 1;
    // Address reuse only for a multicast group: on this platform it would
    // also let a second unicast socket bind a port that is in use.
    if (mcast && setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) {
      last_err = errno;
      MNET_LOG_E(nullptr, -1, "[transport]setsockopt socket %d failed with %d lport=%u\n", s, last_err, lport);
      ok = false;
    }
    // Keeps an IPv6 socket from also claiming the IPv4 side of the port, so one socket of each
    // family can use the same number.
    if (ok && v6 && setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on)) != 0) {
      last_err = errno;
      MNET_LOG_E(nullptr, -1, "[transport]setsockopt ipv6_v6only socket %d failed with %d lport=%u\n", s, last_err,
                 lport);
      ok = false;
    }
    if (ok && bind(s, reinterpret_cast<sockaddr*>(&bind_addr), local->len) != 0) {
      last_err = errno;
      if (last_err == EADDRINUSE)
        MNET_LOG_W(nullptr, -1, "[transport]bind socket %d failed with %d lport=%u\n", s, last_err, lport);
      else
        MNET_LOG_E(nullptr, -1, "[transport]bind socket %d failed with %d lport=%u\n", s, last_err, lport);
      ok = false;
    }
  }
  // A datagram socket with a remote is connected as well: the kernel then fixes its peer and
  // delivers only datagrams from there.
  if (ok && remote && mnet_netaddr_port(remote) > 0) {
    if (type != SOCK_STREAM) MNET_LOG_I(nullptr, -1, "[transport]: non-streaming socket connect to peer\n");
    u32 alen = remote->len ? remote->len : sizeof(remote->addr);
    if (connect_with_timeout(s, &remote->addr, alen, 5000) != 0) {
      last_err = errno;
      ok = false;
    }
  }
  // The single exit for failures after the socket exists. Only a port in use keeps its own code,
  // which creation can report separately; every other cause becomes the general error.
  if (!ok) {
    close(s);
    MNET_TRANS_RET(last_err == EADDRINUSE ? MNET_EADDRINUSE : MNET_ERROR);
  }
  return s;
}

s32 transport_destroy_socket(mnet_socket_t s) {
  if (close(s) != 0) {
    MNET_LOG_E(nullptr, -1, "[transport]close socket %d failed with %d\n", s, mnet_transport::errno_code());
    MNET_TRANS_RET(MNET_ERROR);
  }
  MNET_LOG_I(nullptr, -1, "[transport]close socket %d\n", s);
  return MNET_OK;
}

// With ms of 0 this is a plain blocking connect. Otherwise the socket is made non-blocking for the
// attempt, and its original flags are restored on every outcome of the connect.
s32 connect_with_timeout(mnet_socket_t s, const void* addr, u32 length, u32 ms) {
  if (!addr) MNET_TRANS_RET(MNET_EINVAL);
  const sockaddr* sa = static_cast<const sockaddr*>(addr);
  if (ms == 0) {
    if (connect(s, sa, length) != 0) {
      MNET_LOG_E(nullptr, -1, "[transport]connect socket %d failed with %d\n", s, mnet_transport::errno_code());
      MNET_TRANS_RET(MNET_ERROR);
    }
    return MNET_OK;
  }
  int flags = fcntl(s, F_GETFL, 0);
  if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) {
    MNET_LOG_E(nullptr, -1, "[transport]: socket %d set nonblock failed with %d\n", s, mnet_transport::errno_code());
    MNET_TRANS_RET(MNET_ERROR);
  }
  s32 rc = MNET_OK;
  if (connect(s, sa, length) != 0) {
    // EINPROGRESS is the normal answer of a non-blocking connect; any other error is final. An
    // immediate success skips the wait altogether.
    if (errno != EINPROGRESS) {
      MNET_LOG_E(nullptr, -1, "[transport]: connect socket %d failed with %d\n", s, mnet_transport::errno_code());
      rc = MNET_ERROR;
    } else {
      int n;
      do {
        fd_set wr;
        FD_ZERO(&wr);
        FD_SET(s, &wr);
        // Built anew on every round because Linux select changes the time it is given. For example
        // 1500 ms becomes 1 second and 500000 microseconds.
        timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
        n = select(s + 1, nullptr, &wr, nullptr, &tv);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) {
        MNET_LOG_E(nullptr, -1, "[transport]: select socket %d failed with %d\n", s, n == 0 ? ETIMEDOUT : mnet_transport::errno_code());
        rc = MNET_ERROR;
      } else {
        // Writable only means that the attempt has ended, not that it worked; SO_ERROR tells
        // which. Its value is put into errno for transport_create_socket, which reads errno after
        // a failure.
        int err = 0;
        socklen_t len = sizeof(err);
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
          MNET_LOG_E(nullptr, -1, "[transport]: getsockopt socket %d failed with %d\n", s, err ? err : mnet_transport::errno_code());
          if (err) errno = err;
          rc = MNET_ERROR;
        }
      }
    }
  }
  // Restoring the flags could overwrite errno, so it is saved around the call.
  int saved = errno;
  fcntl(s, F_SETFL, flags);
  errno = saved;
  MNET_TRANS_RET(rc);
}

// ---- send -------------------------------------------------------------------------

s32 transport_app_send(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags) {
  if (!t || !pkt || !t->lock) MNET_TRANS_RET(MNET_EINVAL);
  // A read lock, so several threads may send on one instance at once, while changes to its
  // settings wait.
  mnet_transport::rd_guard g(t->lock);
  // The transport layer sends what the net adapter layer left in the packet, so that layer's view
  // must be filled before this call.
  pkt->trans.data = pkt->nadp.data;
  pkt->trans.datalen = pkt->nadp.datalen;
  pkt->trans.layer_ts = pkt->nadp.layer_ts;
  {
    // The mutex is released before the send and taken again afterwards. Holding it across would
    // deadlock, as update_statistic and count_send_call lock it too.
    std::lock_guard<std::mutex> lock(t->rx->stat_mu);
    // The first packet is compared with itself and so gets an interval of 0.
    if (t->rx->prev_send_ts == 0) t->rx->prev_send_ts = pkt->trans.layer_ts;
    u64 prev = t->rx->prev_send_ts;
    pkt->trans.intv = pkt->trans.layer_ts > prev ? static_cast<u32>(pkt->trans.layer_ts - prev) : 0;
  }
  // A module's own app_send takes over the whole path; otherwise the default counts the result and
  // sends the datagram.
  s32 rc = t->ops.app_send ? t->ops.app_send(t, pkt, flags) : transport_net_send(t, pkt, flags);
  {
    // Recorded whether or not the send worked, so the next interval is measured from the last
    // attempt.
    std::lock_guard<std::mutex> lock(t->rx->stat_mu);
    t->rx->prev_send_ts = pkt->trans.layer_ts;
  }
  MNET_TRANS_RET(rc);
}

s32 transport_net_send(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags) {
  if (!t || !pkt || !t->rx) MNET_TRANS_RET(MNET_EINVAL);
  s32 r;
  // The module's own sender comes first, then the datagram default. Streams have no default and
  // are refused before anything is counted.
  if (t->ops.net_send)
    r = t->ops.net_send(t, pkt, flags);
  else if (t->type == MNET_TRANS_DGRAM)
    r = transport_datagram_send(t, pkt, flags & MNET_TRANS_DONTWAIT);
  else
    MNET_TRANS_RET(MNET_ENOTSUPP);
  mnet_transport::update_statistic(t, false, pkt, r);
  // Both kinds of sender return the number of bytes taken, so success means exactly the data
  // length. A datagram placed in an open batch also returns its full length and passes here.
  if (r == pkt->trans.datalen) return MNET_OK;
  MNET_LOG_E(nullptr, -1, "[transport] send return %d != expect %d socket=%d\n", r, pkt->trans.datalen, t->socket);
  MNET_TRANS_RET(MNET_ERROR);
}

s32 transport_datagram_send(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags) {
  if (!t || !pkt) MNET_TRANS_RET(MNET_EINVAL);
  if (t->socket < 0) {
    MNET_LOG_E(nullptr, -1, "socket not create yet\n");
    MNET_TRANS_RET(MNET_ENOTINITED);
  }
  const auto* to = static_cast<const mnet_netaddr_t*>(pkt->remote_addr);
  // Everything the batch copies rely on is checked at this point: a positive length within one
  // slot, data, and an address that fits its storage.
  s32 len = pkt->trans.datalen;
  if (len <= 0 || len > MNET_TRANS_MAX_DGRAM || !pkt->trans.data || !to || to->len == 0 ||
      to->len > sizeof(to->addr))
    MNET_TRANS_RET(MNET_EINVAL);
  // Only a send without flags joins the batch. With don't-wait set, the datagram goes to the
  // socket at once, ahead of what the batch still holds, and the result is the socket's own
  // answer.
  if (flags == 0) {
    if (mnet_transport::send_batch_t* b = mnet_transport::open_batch()) {
      mnet_transport::batch_datagram(b, t, pkt->trans.data, len, to);
      return len;
    }
  }
  u32 budget = t->send_retry_times;
  bool dontwait = (flags & MNET_TRANS_DONTWAIT) != 0;
  for (;;) {
    ssize_t n = sendto(t->socket, pkt->trans.data, static_cast<size_t>(len), flags,
                       reinterpret_cast<const sockaddr*>(&to->addr), to->len);
    mnet_transport::count_send_call(t);
    if (n >= 0) return static_cast<s32>(n);
    int err = errno;
    if (err == EINTR && budget != 0) continue;
    // Don't-wait turns a full buffer into an immediate failure; otherwise only a full buffer is
    // worth another try.
    if (dontwait || (err != EAGAIN && err != ENOBUFS)) {
      MNET_LOG_E(nullptr, -1, "[transport] sendto failed socket=%d error=%d\n", t->socket, err);
      MNET_TRANS_RET(MNET_ERROR);
    }
    if (t->send_retry_times == 0) continue;  // no budget: until it goes
    // With send_retry_times of 3, the third full buffer in a row gives MNET_EAGAIN. The loop does
    // not sleep between tries, so the budget counts calls, not time.
    if (--budget == 0) MNET_TRANS_RET(MNET_EAGAIN);
  }
}

// Affects only the calling thread, and each call needs a matching transport_send_batch_end on the
// same thread. Until then a successful send may mean only that the datagram was gathered.
void transport_send_batch_begin() {
  auto& b = mnet_transport::t_batch;
  if (!b) b = std::make_unique<mnet_transport::send_batch_t>();
  b->depth++;
}

s32 transport_send_batch_end() {
  mnet_transport::send_batch_t* b = mnet_transport::open_batch();
  // An end without a begin is harmless.
  if (!b) return MNET_OK;
  // Only the outermost end sends; inner ones merely close their level. The batch no longer counts
  // as open here, but flush_batch works from the datagrams held, not from the depth.
  if (--b->depth > 0) return MNET_OK;
  return mnet_transport::flush_batch(b);
}

// ---- receive ------------------------------------------------------------------------

s32 transport_datagram_recv(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags) {
  if (!t || !pkt || !t->rx) MNET_TRANS_RET(MNET_EINVAL);
  if (t->socket < 0) MNET_TRANS_RET(MNET_ENOTINITED);
  s32 budget = t->recv_retry_times;
  if (budget < 0) {
    MNET_LOG_W(nullptr, -1, "transport 0x%x recv retry error setting to %d\n",
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(t)), budget);
    budget = 3;
  }
  transport_rx_t* rx = t->rx;
  // The payload goes after the headroom, so only what is left of the capacity is offered to the
  // kernel.
  s32 room = pkt->capacity - static_cast<s32>(pkt->headroom);
  if (room <= 0) MNET_TRANS_RET(MNET_EINVAL);
  bool dontwait = (flags & MNET_TRANS_DONTWAIT) != 0;
  for (;;) {
    // The structures are set up again for each try because recvmsg overwrites the address and
    // control lengths.
    sockaddr_storage name;
    alignas(cmsghdr) u8 ctrl[64];
    iovec iov{pkt->data + pkt->headroom, static_cast<size_t>(room)};
    msghdr msg{};
    msg.msg_name = &name;
    msg.msg_namelen = sizeof(name);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = ctrl;
    msg.msg_controllen = sizeof(ctrl);
    ssize_t n = recvmsg(t->socket, &msg, flags);
    if (n > 0) {
      // The packet points at address records in the instance's receive area, not at copies of its
      // own. They stay valid until the next receive, which cannot start while the packet is held.
      mnet_transport::set_src(&rx->src, &name, msg.msg_namelen);
      mnet_transport::read_dst(t, &msg, &rx->dst);
      pkt->remote_addr = &rx->src;
      pkt->local_addr = &rx->dst;
      return static_cast<s32>(n);
    }
    // An empty datagram also gives 0 here and is reported as an error, since the layers above need
    // data.
    if (n == 0) {
      MNET_LOG_E(nullptr, -1, "[transport] recv failed socket=%d ret=%d\n", t->socket, 0);
      MNET_TRANS_RET(MNET_ERROR);
    }
    int err = errno;
    if (err == EINTR && budget > 0) {
      budget--;
      continue;
    }
    // Interrupted calls and an empty socket draw on the same budget. With 3, the third empty try
    // returns MNET_EAGAIN; with 0, the first one does.
    if (dontwait && (err == EAGAIN || err == ENOBUFS)) {
      if (--budget <= 0) MNET_TRANS_RET(MNET_EAGAIN);
      continue;
    }
    MNET_LOG_E(nullptr, -1, "[transport] recv failed socket=%d ret=%d error=%d\n", t->socket, static_cast<int>(n), err);
    MNET_TRANS_RET(MNET_ERROR);
  }
}

s32 transport_net_recv(mnet_transport_t* t, mnet_pkt_t** out, s32 flags) {
  if (!t || !t->lock) MNET_TRANS_RET(MNET_EINVAL);
  mnet_transport::rd_guard g(t->lock);
  // The packet now carries the mux's reference and this call's. Every way out below must drop one,
  // or all later receives on the instance would fail with MNET_ENOMEM.
  mnet_pkt_t* pkt = mnet_transport::take_rx_pkt(t);
  if (!pkt) MNET_TRANS_RET(MNET_ENOMEM);
  // Copied while the lock is held, so the function and its data belong together even if they are
  // replaced during the receive.
  data_flow_cb cb = t->recvto;
  s32 r;
  if (t->ops.net_recv) {
    // Released before the module's receiver runs, so it does not keep writers waiting for as long
    // as it blocks.
    g.unlock();
    r = t->ops.net_recv(t, pkt, flags);
  } else if (t->type == MNET_TRANS_DGRAM) {
    r = transport_datagram_recv(t, pkt, flags & (MNET_TRANS_DONTWAIT | MNET_TRANS_PEEK));
  } else {
    mnet_transport::pkt_ref_add(pkt, -1);
    MNET_TRANS_RET(MNET_ENOTSUPP);
  }
  if (r < 0) mnet_transport::count_recv_failure(t);
  // Nothing was received, so the claim is dropped and the module's or socket's result goes back
  // unchanged.
  if (r <= 0) {
    mnet_transport::pkt_ref_add(pkt, -1);
    return r;
  }
  mnet_transport::fill_rx_pkt(t, pkt, r, mnet_clock_us());
  if (out) {
    // Handing the packet out adds a reference for the caller, which must drop it when done; until
    // then no other receive can claim the packet.
    mnet_transport::pkt_ref_add(pkt, 1);
    *out = pkt;
  } else {
    // The callback runs without the instance lock, so it may call functions that take it for
    // writing, such as those that add or remove channels.
    g.unlock();
    if (cb.func) cb.func(cb.data, pkt, 0);
  }
  // Ends this call's claim. The count is back at 1 unless the packet was handed out or the
  // callback added a reference.
  mnet_transport::pkt_ref_add(pkt, -1);
  return 1;
}

s32 transport_recv_batch(mnet_transport_t* t, void* unused, s32 count, s32 flags) {
  if (!t || count <= 0 || !t->lock) MNET_TRANS_RET(MNET_EINVAL);
  // The arrays have a fixed size, so a larger request is cut to one batch; the caller calls again
  // for more.
  s32 want = count < MNET_TRANS_RECV_BATCH ? count : MNET_TRANS_RECV_BATCH;
  // recvmmsg serves only the default datagram path. Other transports receive one packet at a time
  // through the same callback until one yields nothing.
  if (t->ops.net_recv || t->type != MNET_TRANS_DGRAM) {
    s32 got = 0;
    while (got < want && transport_net_recv(t, nullptr, flags) > 0) got++;
    return got;
  }
  mnet_transport::rd_guard g(t->lock);
  // The claim on the mux packet also protects the batch arrays: a second thread cannot get past
  // this point while the first still uses them.
  mnet_pkt_t* pkt = mnet_transport::take_rx_pkt(t);
  if (!pkt) MNET_TRANS_RET(MNET_ENOMEM);
  if (t->socket < 0) {
    mnet_transport::pkt_ref_add(pkt, -1);
    MNET_TRANS_RET(MNET_ENOTINITED);
  }
  transport_rx_t* rx = t->rx;
  // Set up for every batch, because the previous call replaced the address and control lengths
  // with the sizes it received.
  for (s32 i = 0; i < want; i++) {
    rx->iov[i].iov_base = rx->bufs[i];
    rx->iov[i].iov_len = sizeof(rx->bufs[i]);
    msghdr& m = rx->msgs[i].msg_hdr;
    m.msg_name = &rx->names[i];
    m.msg_namelen = sizeof(rx->names[i]);
    m.msg_iov = &rx->iov[i];
    m.msg_iovlen = 1;
    m.msg_control = rx->ctrl[i];
    m.msg_controllen = sizeof(rx->ctrl[i]);
    m.msg_flags = 0;
    rx->msgs[i].msg_len = 0;
  }
  s32 budget = t->recv_retry_times < 0 ? 3 : t->recv_retry_times;
  bool dontwait = (flags & MNET_TRANS_DONTWAIT) != 0;
  int n;
  for (;;) {
    n = recvmmsg(t->socket, rx->msgs, static_cast<unsigned>(want), dontwait ? MSG_DONTWAIT : 0, nullptr);
    if (n > 0) break;
    int err = n < 0 ? errno : 0;
    if (err == EINTR && budget > 0) {
      budget--;
      continue;
    }
    // Polling again is limited by the budget that interrupted calls use too; a budget of 0 or 1
    // means a single try.
    if (dontwait && (err == EAGAIN || err == ENOBUFS) && --budget > 0) continue;
    if (err != EAGAIN && err != ENOBUFS)
      MNET_LOG_E(nullptr, -1, "[transport] recv failed socket=%d ret=%d error=%d\n", t->socket, n, err);
    // The caller sees 0 for an empty socket as well as for an error; only unexpected errors are
    // logged, while both are counted.
    mnet_transport::count_recv_failure(t);
    mnet_transport::pkt_ref_add(pkt, -1);
    return 0;
  }
  data_flow_cb cb = t->recvto;
  // The callbacks run without the instance lock. The receive area stays reserved through the
  // packet's count, which is dropped only after the last delivery.
  g.unlock();
  u64 now = mnet_clock_us();
  s32 delivered = 0;
  s32 room = pkt->capacity - static_cast<s32>(pkt->headroom);
  for (int i = 0; i < n; i++) {
    msghdr& m = rx->msgs[i].msg_hdr;
    s32 len = static_cast<s32>(rx->msgs[i].msg_len);
    // The batch buffers may be larger than the packet, so the length is cut to what fits after the
    // headroom.
    if (len > room) len = room;
    if (len <= 0) {
      mnet_transport::count_recv_failure(t);
      continue;
    }
    // One packet serves the whole batch in turn, so the next datagram overwrites its data and
    // addresses. A callback must copy whatever it wants to keep beyond its return.
    std::memcpy(pkt->data + pkt->headroom, rx->bufs[i], static_cast<size_t>(len));
    mnet_transport::set_src(&rx->src, &rx->names[i], m.msg_namelen);
    mnet_transport::read_dst(t, &m, &rx->dst);
    pkt->remote_addr = &rx->src;
    pkt->local_addr = &rx->dst;
    mnet_transport::fill_rx_pkt(t, pkt, len, now);
    if (cb.func) cb.func(cb.data, pkt, 0);
    delivered++;
  }
  // The result counts delivered datagrams only, so it can be lower than the number taken from the
  // socket when some were empty.
  mnet_transport::pkt_ref_add(pkt, -1);
  return delivered;
}

s32 transport_app_recv(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags) {
  if (!t || !pkt || !t->lock) MNET_TRANS_RET(MNET_EINVAL);
  mnet_transport::rd_guard g(t->lock);
  // There is no default here: a module needs app_recv or at least net_recv. The read lock is held
  // while the module's function runs.
  if (t->ops.app_recv) MNET_TRANS_RET(t->ops.app_recv(t, pkt, flags));
  if (t->ops.net_recv) MNET_TRANS_RET(t->ops.net_recv(t, pkt, flags));
  MNET_TRANS_RET(MNET_ENOTSUPP);
}

s32 transport_set_recvto_cb(mnet_transport_t* t, data_flow_fn func, void* data) {
  if (!t || !t->lock) MNET_TRANS_RET(MNET_EINVAL);
  // The write lock makes the pair change as one. A receive that copied the old pair before can
  // still call it after this returns, so the old data must stay valid until such receives are
  // done.
  mnet_transport::wr_guard g(t->lock);
  t->recvto.func = func;
  t->recvto.data = data;
  return MNET_OK;
}

// ---- channels ------------------------------------------------------------------------

s32 transport_add_channel(mnet_transport_t* t, mnet_netchannel_t* ch, const mnet_netaddr_t* addr) {
  if (!t || !ch || !addr || !t->lock) MNET_TRANS_RET(MNET_EINVAL);
  // Normalised as a copy, so the caller's address keeps its scope id and flow information.
  mnet_netaddr_t key = *addr;
  mnet_transport::normalise(&key);
  mnet_transport::wr_guard g(t->lock);
  if (!t->mux) MNET_TRANS_RET(MNET_ENOTINITED);
  MNET_TRANS_RET(mux_add_channel(t->mux, ch, reinterpret_cast<const u8*>(&key.addr), key.len));
}

s32 transport_del_channel(mnet_transport_t* t, mnet_netchannel_t* ch, const mnet_netaddr_t* addr) {
  if (!t || !ch || !addr || !t->lock) MNET_TRANS_RET(MNET_EINVAL);
  mnet_netaddr_t key = *addr;
  // Must produce the same bytes as when the channel was added, hence the same normalising step.
  mnet_transport::normalise(&key);
  mnet_transport::wr_guard g(t->lock);
  if (!t->mux) MNET_TRANS_RET(MNET_ENOTINITED);
  MNET_TRANS_RET(mux_del_channel(t->mux, ch, reinterpret_cast<const u8*>(&key.addr), key.len));
}

s32 transport_set_channel_remote(mnet_transport_t* t, mnet_netchannel_t* ch, const mnet_netaddr_t* remote) {
  if (!t || !ch || !t->lock) MNET_TRANS_RET(MNET_EINVAL);
  // A null remote is passed to the mux as a null key of length 0, and the cleared local record is
  // not used.
  mnet_netaddr_t key{};
  if (remote) {
    key = *remote;
    mnet_transport::normalise(&key);
  }
  mnet_transport::wr_guard g(t->lock);
  if (!t->mux) MNET_TRANS_RET(MNET_ENOTINITED);
  MNET_TRANS_RET(mux_set_remote(t->mux, ch, remote ? reinterpret_cast<const u8*>(&key.addr) : nullptr,
                                remote ? key.len : 0));
}

s32 transport_find_channels(mnet_transport_t* t, mnet_pkt_t* pkt, mnet_netchannel_t** channels, s32 capacity,
                            s32* count) {
  // Without a hold function the channels are protected only during the lookup; use the other form
  // when they are needed after it returns.
  return transport_find_channels_held(t, pkt, channels, capacity, count, nullptr, nullptr);
}

s32 transport_find_channels_held(mnet_transport_t* t, mnet_pkt_t* pkt, mnet_netchannel_t** channels, s32 capacity,
                                 s32* count, transport_channel_fn hold, void* ctx) {
  if (!t || !pkt || !t->lock || !count) MNET_TRANS_RET(MNET_EINVAL);
  mnet_transport::rd_guard g(t->lock);
  if (!t->mux) MNET_TRANS_RET(MNET_ENOTINITED);
  // The mux reads the sender from the packet, so the packet points at a normalised local copy
  // during the lookup. The original pointer must be put back before returning, since the copy
  // lives on this stack frame.
  void* saved = pkt->remote_addr;
  mnet_netaddr_t key;
  if (saved) {
    const auto* from = static_cast<const mnet_netaddr_t*>(saved);
    key.type = from->type;
    key.len = from->len;
    std::memcpy(&key.addr, &from->addr, from->len <= sizeof(key.addr) ? from->len : sizeof(key.addr));
    mnet_transport::normalise(&key);
    pkt->remote_addr = &key;
  }
  // The count is also an input: channels already in the array are left alone, and hold is called
  // only for those added by this lookup. The hold function runs under the instance's read lock, so
  // it must not ask for the write lock.
  const s32 before = *count;
  s32 rc = mux_find_channels(t->mux, pkt, channels, capacity, count);
  pkt->remote_addr = saved;
  // Still under the lock: no channel found can leave the mux before its
  // holder has taken what keeps it.
  if (rc == MNET_OK && hold)
    for (s32 i = before; i < *count; i++) hold(ctx, channels[i]);
  return rc;  // -1 (nothing found) is an answer, not a failure to trace
}

mnet_net_mux_t* transport_get_mux(mnet_transport_t* t) {
  if (!t) return nullptr;
  // Without a lock, as before creation has finished, the pointer is read directly. The mux belongs
  // to the instance, so the result is valid only while the caller keeps a reference.
  if (!t->lock) return t->mux;
  mnet_transport::rd_guard g(t->lock);
  return t->mux;
}

// ---- options -------------------------------------------------------------------------

namespace mnet_transport {
// Finds the level from the option number alone, so the numbers listed must differ across levels.
// Linux numbers repeat: IP_TOS and TCP_NODELAY are both 1, and a 1 is taken as IP_TOS here. Check
// for such a clash before adding a case.
bool option_level(s32 option, int* level) {
  switch (option) {
    case IP_TOS:
      *level = IPPROTO_IP;
      return true;
    case SO_REUSEADDR:
    case SO_KEEPALIVE:
    case SO_SNDBUF:
    case SO_RCVBUF:
    case SO_SNDTIMEO:
    case SO_RCVTIMEO:
      *level = SOL_SOCKET;
      return true;
    case TCP_KEEPINTVL:
      *level = IPPROTO_TCP;
      return true;
    default:
      return false;
  }
}
}  // namespace mnet_transport

s32 transport_set_option(mnet_transport_t* t, s32 option, void* value, s32 length) {
  if (!t || !value || length <= 0 || !t->lock) MNET_TRANS_RET(MNET_EINVAL);
  mnet_transport::rd_guard g(t->lock);
  if (t->socket < 0) MNET_TRANS_RET(MNET_ENOTINITED);
  // A module with its own handler decides about every option, including ones that option_level
  // does not know.
  if (t->ops.set_option) MNET_TRANS_RET(t->ops.set_option(t, option, value, length));
  int level;
  if (!mnet_transport::option_level(option, &level)) MNET_TRANS_RET(MNET_ENOTSUPP);
  if (setsockopt(t->socket, level, option, value, static_cast<socklen_t>(length)) != 0) {
    MNET_LOG_E(nullptr, -1, "[transport]set socket error with errno = %d\n", mnet_transport::errno_code());
    MNET_TRANS_RET(MNET_ERROR);
  }
  return MNET_OK;
}

s32 transport_get_option(mnet_transport_t* t, s32 option, void* value, s32* length) {
  // On entry *length is the room at value and must be positive; on success it becomes the size
  // that the kernel wrote.
  if (!t || !value || !length || *length <= 0 || !t->lock) MNET_TRANS_RET(MNET_EINVAL);
  mnet_transport::rd_guard g(t->lock);
  if (t->socket < 0) MNET_TRANS_RET(MNET_ENOTINITED);
  if (t->ops.get_option) MNET_TRANS_RET(t->ops.get_option(t, option, value, length));
  int level;
  if (!mnet_transport::option_level(option, &level)) MNET_TRANS_RET(MNET_ENOTSUPP);
  socklen_t len = static_cast<socklen_t>(*length);
  if (getsockopt(t->socket, level, option, value, &len) != 0) {
    MNET_LOG_E(nullptr, -1, "[transport]set socket error with errno = %d\n", mnet_transport::errno_code());
    MNET_TRANS_RET(MNET_ERROR);
  }
  *length = static_cast<s32>(len);
  return MNET_OK;
}

// Takes the write lock because it also changes t->nonblock, which update_option reads. Unlike a
// sharing request, this call can switch back to blocking, for every user of the instance.
s32 transport_set_nonblock(mnet_transport_t* t, BOOL32 on) {
  if (!t || !t->lock) MNET_TRANS_RET(MNET_EINVAL);
  mnet_transport::wr_guard g(t->lock);
  if (t->socket < 0) MNET_TRANS_RET(MNET_ENOTINITED);
  int v = on ? 1 : 0;
  if (ioctl(t->socket, FIONBIO, &v) != 0) {
    MNET_LOG_E(nullptr, -1, "[transport]set nonblock error with errno = %d socket=%d\n", mnet_transport::errno_code(), t->socket);
    MNET_TRANS_RET(MNET_EBUSY);
  }
  t->nonblock = v;
  return MNET_OK;
}

s32 transport_set_tos(mnet_transport_t* t, u8 tos) {
  if (!t || !t->lock) MNET_TRANS_RET(MNET_EINVAL);
  mnet_transport::wr_guard g(t->lock);
  if (t->socket < 0) MNET_TRANS_RET(MNET_ENOTINITED);
  // Applies the value at once for all who share the socket; a later sharing request with a
  // different value replaces it.
  MNET_TRANS_RET(mnet_transport::apply_tos(t, tos));
}

s32 transport_set_multicast(mnet_transport_t* t, const mnet_netaddr_t* addr, BOOL32 send, BOOL32 enable) {
  if (!t || !addr || !t->lock) MNET_TRANS_RET(MNET_EINVAL);
  mnet_transport::wr_guard g(t->lock);
  if (t->socket < 0) MNET_TRANS_RET(MNET_EINVAL);
  // The options used below are the IPv4 ones, so an IPv6 address is refused instead of being
  // misread.
  if (t->transport_type != MNET_TRANS_PROTO_UDP || addr->type != MNET_NETADDR_IPV4 ||
      addr->addr.ss_family != AF_INET)
    MNET_TRANS_RET(MNET_ENOTSUPP);
  in_addr group = reinterpret_cast<const sockaddr_in*>(&addr->addr)->sin_addr;
  u32 group_h = ntohl(group.s_addr);
  // The lifetime is set for senders and receivers alike. A sender needs no membership, so it is
  // done after this step and its address is not tested for being a group.
  if (enable) {
    u8 ttl = 64;
    if (setsockopt(t->socket, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl)) != 0) {
      MNET_LOG_E(nullptr, -1, "[trans] socket %d set multicast ttl %d failed with %d\n", t->socket, ttl, mnet_transport::errno_code());
      MNET_TRANS_RET(MNET_ERROR);
    }
    if (send) return MNET_OK;
    if (!transport_is_multicast(addr)) MNET_TRANS_RET(MNET_EINVAL);
    ip_mreq mreq{};
    mreq.imr_multiaddr = group;
    // The kernel chooses the interface. Leaving must name the same group and interface as joining,
    // so both branches fill the request in the same way.
    mreq.imr_interface.s_addr = htonl(INADDR_ANY);
    if (setsockopt(t->socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq)) != 0) {
      MNET_LOG_E(nullptr, -1, "[trans] socket %d join multicast addr 0x%x failed with %d\n", t->socket, group_h,
                 mnet_transport::errno_code());
      MNET_TRANS_RET(MNET_ERROR);
    }
    return MNET_OK;
  }
  // A sender joined nothing, so there is nothing to undo; the lifetime keeps its value.
  if (send) return MNET_OK;
  if (!transport_is_multicast(addr)) MNET_TRANS_RET(MNET_EINVAL);
  ip_mreq mreq{};
  mreq.imr_multiaddr = group;
  mreq.imr_interface.s_addr = htonl(INADDR_ANY);
  if (setsockopt(t->socket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &mreq, sizeof(mreq)) != 0) {
    MNET_LOG_E(nullptr, -1, "[trans] socket %d leave multicast addr 0x%x failed with %d\n", t->socket, group_h,
               mnet_transport::errno_code());
    MNET_TRANS_RET(MNET_ERROR);
  }
  return MNET_OK;
}

// ---- start, stop, statistics --------------------------------------------------------------

#define MNET_TRANS_SLOT(fn, slot, pre)                  \
  s32 fn(mnet_transport_t* t) {                         \
    if (!t) MNET_TRANS_RET(MNET_EINVAL);                \
    pre;                                                \
    if (t->ops.slot) MNET_TRANS_RET(t->ops.slot(t));    \
    return MNET_OK;                                     \
  }

namespace mnet_transport {
void mark_recv_start(mnet_transport_t* t) {
  // A missing receive area means there is no mutex to guard the statistics, so the mark is skipped
  // and the module's slot still runs.
  if (!t->rx) return;
  std::lock_guard<std::mutex> lock(t->rx->stat_mu);
  t->statis.recv_start_ts = mnet_clock_us();
}
void clear_recv_start(mnet_transport_t* t) {
  if (!t->rx) return;
  std::lock_guard<std::mutex> lock(t->rx->stat_mu);
  t->statis.recv_start_ts = 0;
  // With this at zero, the next packet received sets the time of the first packet again. The
  // packet and byte counters are kept.
  t->statis.first_pkt_ts = 0;
}
}  // namespace mnet_transport

// Each of these functions forwards to the module's slot; a module without the slot has nothing to
// do and the call succeeds. For receiving, the start mark is set before the slot runs, so a packet
// that arrives at once is not earlier than it.
MNET_TRANS_SLOT(transport_start_send, start_send, (void)0)
MNET_TRANS_SLOT(transport_stop_send, stop_send, (void)0)
MNET_TRANS_SLOT(transport_reset_send, reset_send, (void)0)
MNET_TRANS_SLOT(transport_start_recv, start_recv, mnet_transport::mark_recv_start(t))
MNET_TRANS_SLOT(transport_stop_recv, stop_recv, (void)0)
MNET_TRANS_SLOT(transport_reset_recv, reset_recv, mnet_transport::clear_recv_start(t))
#undef MNET_TRANS_SLOT

s32 transport_get_recv_statis(mnet_transport_t* t, transport_statis_t* out) {
  if (!t || !out || !t->lock || !t->rx) MNET_TRANS_RET(MNET_EINVAL);
  mnet_transport::rd_guard g(t->lock);
  // The mutex makes the copy consistent: packets and bytes come from the same moment. The copy
  // holds both directions, not just receiving.
  std::lock_guard<std::mutex> lock(t->rx->stat_mu);
  *out = t->statis;
  return MNET_OK;
}

s32 transport_get_recv_data_statis(mnet_transport_t* t, transport_statis_t* out) {
  // Gives the same full copy under a second name.
  return transport_get_recv_statis(t, out);
}

void transport_dump(mnet_transport_t* t) {
  if (t && t->ops.dump) t->ops.dump(t);
}

BOOL32 transport_is_multicast(const mnet_netaddr_t* addr) {
  // IPv6 groups yield FALSE, in line with transport_set_multicast, which accepts IPv4 only. The
  // family in the socket address is tested as well as the type.
  if (!addr || addr->type != MNET_NETADDR_IPV4) return FALSE;
  return mnet_transport::is_ipv4_multicast(&addr->addr);
}

void transport_report_error(const char* format, ...) {
  char text[512];
  va_list ap;
  va_start(ap, format);
  // Longer messages are cut to 511 characters; vsnprintf always ends the text with a zero.
  vsnprintf(text, sizeof(text), format, ap);
  va_end(ap);
  // The finished text is passed as an argument, not as the format, so a percent sign in it is
  // printed as it stands.
  MNET_LOG_E(nullptr, -1, "%s", text);
}

#undef MNET_TRANS_RET
