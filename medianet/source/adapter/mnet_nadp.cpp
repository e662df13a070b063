/*
 * Routes media packets between the layer above and the transport through per-instance operation
 * tables, and keeps the list of implementations those tables come from. Initialisation has to run
 * first, because creating or registering anything needs the registry mutex. An instance then gets
 * its owner, channel and callbacks before traffic flows. Outgoing packets are counted on entry and
 * either go straight to the remotes or wait in the implementation until a drain sends them;
 * incoming ones are filtered for keep-alives, counted and passed up. Senders share the instance's
 * read lock while setters of callbacks, channel and owner take it for writing; the counters are
 * atomic and need no lock.
 */
#include "source/adapter/mnet_nadp.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "core/mnet_api.h"
#include "source/adapter/mnet_adapter_clock.h"
#include "source/transport/mnet_transport.h"
#include "source/adapter/netadapter_v1.h"

namespace mnet_nadp {

// Null until mnet_init_nadp has run. Creating, registering and unregistering read a null mutex as
// an uninitialised registry and fail.
mnet_os_mutex_t* g_reg_mutex = nullptr;
// Head of a circular list, linked to itself when empty. No link in the ring is null, so inserting
// and unlinking need no case for the first or last record. The head is not part of a record and
// must not be given to record_of.
mnet_nadp_link_t g_registry = {&g_registry, &g_registry};

// These three switches are shared by the whole process and are read and written with relaxed
// atomics, so they order no other memory.
int g_fec_fs = 1;
int g_fec_mp = 1;
int g_fec_mp_decodable_only = 1;

class ReadLock {
 public:
  // A null lock, as while an adapter is still being created, turns the guard into a no-op. The
  // pointer is kept in the guard, so the destructor releases the same lock that was taken.
  explicit ReadLock(mnet_nadp_t* n) : lock_(n->lock) {
    if (lock_) mnet_os_rwlock_rdlock(lock_);
  }
  ~ReadLock() {
    if (lock_) mnet_os_rwlock_unlock(lock_);
  }
  // A copy would release the same lock a second time.
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;

 private:
  mnet_os_rwlock_t* lock_;
};

// Exclusive counterpart of ReadLock. It waits until the senders holding the lock for reading are
// done, so it must not be taken on an adapter from inside that adapter's send callback: nadp_send
// and nadp_app_send hold the read lock around it.
class WriteLock {
 public:
  explicit WriteLock(mnet_nadp_t* n) : lock_(n->lock) {
    if (lock_) mnet_os_rwlock_wrlock(lock_);
  }
  ~WriteLock() {
    if (lock_) mnet_os_rwlock_unlock(lock_);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  mnet_os_rwlock_t* lock_;
};

// A reference on the adapter's owning entry for the span of a call: the
// entry, and with it the adapter, stays until the call is done. Declared
// before a lock of the adapter, so that it is dropped after the lock.
class OwnerHold {
 public:
  explicit OwnerHold(mnet_nadp_t* n) : owner_(n->owner) { mnet_hold_entry(owner_); }
  ~OwnerHold() {
    if (owner_) mnet_put_entry(owner_);
  }
  // A copy would give back one reference twice.
  OwnerHold(const OwnerHold&) = delete;
  OwnerHold& operator=(const OwnerHold&) = delete;

 private:
  mnet_entry_t* owner_;
};

// The caller holds g_reg_mutex. Records are compared by the address of their link, so two records
// with equal contents still count as different.
bool registered(const mnet_nadp_t* impl) {
  for (mnet_nadp_link_t* l = g_registry.next; l != &g_registry; l = l->next)
    if (l == &impl->link) return true;
  return false;
}

mnet_nadp_t* record_of(mnet_nadp_link_t* l) {
  // The link is embedded in the record, so stepping back by its offset gives the record's start.
  // This holds only for links that sit inside a mnet_nadp_t.
  return reinterpret_cast<mnet_nadp_t*>(reinterpret_cast<u8*>(l) - offsetof(mnet_nadp_t, link));
}

// Whether a remote slot can be sent to: a type, a non-zero port, and for
// IPv4 a non-zero address; a keep-alive also never goes to IPv4 multicast.
bool usable(const mnet_netaddr_t* a, bool keepalive) {
  if (a->type == MNET_NETADDR_NONE) return false;
  if (mnet_netaddr_port(a) <= 0) return false;
  if (a->type == MNET_NETADDR_IPV4) {
    // Converted to host order so that the first octet lands in the top byte whatever the machine's
    // byte order.
    u32 ip = ntohl(reinterpret_cast<const sockaddr_in*>(&a->addr)->sin_addr.s_addr);
    if (ip == 0) return false;
    u32 first = ip >> 24;
    if (keepalive && first >= 224 && first <= 239) return false;
  }
  return true;
}

// Calls the send callback for one remote, again while it answers -5.
s32 send_to_one(mnet_nadp_t* nadp, mnet_pkt_t* pkt, s32 flags) {
  s32 rc = MNET_EAGAIN;
  // Starting at MNET_EAGAIN lets the first call through. Retries follow at once, without a pause:
  // two MNET_EAGAIN answers and then success make three calls and return success, while a third
  // MNET_EAGAIN is returned to the caller.
  for (int i = 0; i < MNET_NADP_SEND_TRIES && rc == MNET_EAGAIN; i++) rc = nadp->sendto.func(nadp->sendto.data, pkt, flags);
  return rc;
}

// The queue's packets that may go now: each sent (out null), or the first
// handed to *out. Under the adapter's read lock.
s32 send_queued(mnet_nadp_t* nadp, mnet_pkt_t** out, s32 flags);

}  // namespace mnet_nadp


// ---- statistics ----------------------------------------------------------------------

void nadp_statis_update(netmodules_statis_t* s, const mnet_pkt_t* pkt) {
  // The packet's gap must already be set from nadp_statis_gap, since this call moves last_time on
  // to the packet's own time.
  u32 gap = pkt->nadp.intv;
  u32 cur = __atomic_load_n(&s->max_gap, __ATOMIC_RELAXED);
  // Raises the maximum without a lock. A failed exchange reloads cur, so with a gap of 40 and a
  // cur of 25, another thread storing 50 first makes cur 50 and ends the loop, and the larger
  // value stays.
  while (gap > cur && !__atomic_compare_exchange_n(&s->max_gap, &cur, gap, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
  }
  __atomic_store_n(&s->last_time, pkt->nadp.layer_ts, __ATOMIC_RELEASE);
  __atomic_add_fetch(&s->count, 1ull, __ATOMIC_RELAXED);
  // A negative length counts as no bytes; cast directly to u64 it would add a huge number to the
  // total.
  u64 len = pkt->nadp.datalen > 0 ? static_cast<u64>(pkt->nadp.datalen) : 0;
  __atomic_add_fetch(&s->bytes, len, __ATOMIC_RELAXED);
}

u32 nadp_statis_gap(const netmodules_statis_t* s, u64 time) {
  u64 last = __atomic_load_n(&s->last_time, __ATOMIC_ACQUIRE);
  // A last time of 0 means no packet since the block was cleared. A last time after the given one,
  // possible when threads update the block out of order, would wrap the unsigned subtraction.
  if (last == 0 || last > time) return 0;
  u64 gap = time - last;
  // Times are in microseconds, so 1000 followed by 21000 gives 20000. The 32-bit result tops out
  // at about 71 minutes; longer gaps are held at the maximum instead of wrapping to a small value.
  return gap > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(gap);
}

// Each word is read atomically, but the block as a whole is not a snapshot: an update running
// alongside may show in count and not yet in bytes.
void nadp_statis_copy(const netmodules_statis_t* s, netmodules_statis_t* out) {
  out->count = __atomic_load_n(&s->count, __ATOMIC_RELAXED);
  out->bytes = __atomic_load_n(&s->bytes, __ATOMIC_RELAXED);
  out->last_time = __atomic_load_n(&s->last_time, __ATOMIC_RELAXED);
  out->max_gap = __atomic_load_n(&s->max_gap, __ATOMIC_RELAXED);
  out->errors = __atomic_load_n(&s->errors, __ATOMIC_RELAXED);
}

// Zeroing last_time also makes the next packet's gap 0, so the pause across a reset does not enter
// max_gap.
void nadp_statis_clear(netmodules_statis_t* s) {
  __atomic_store_n(&s->count, 0ull, __ATOMIC_RELAXED);
  __atomic_store_n(&s->bytes, 0ull, __ATOMIC_RELAXED);
  __atomic_store_n(&s->last_time, 0ull, __ATOMIC_RELAXED);
  __atomic_store_n(&s->max_gap, 0u, __ATOMIC_RELAXED);
  __atomic_store_n(&s->errors, 0u, __ATOMIC_RELAXED);
}

namespace mnet_nadp {
void count_error(netmodules_statis_t* s) { __atomic_add_fetch(&s->errors, 1u, __ATOMIC_RELAXED); }
}  // namespace mnet_nadp

// ---- life ------------------------------------------------------------------------------

mnet_nadp_t* nadp_create_instance(mnet_nadp_create_cfg_t* cfg) {
  mnet_nadp_t* impl = nullptr;
  // The mutex covers the search only. The implementation's constructor runs after it is released.
  if (mnet_nadp::g_reg_mutex) {
    mnet_os_mutex_lock(mnet_nadp::g_reg_mutex);
    for (mnet_nadp_link_t* l = mnet_nadp::g_registry.next; l != &mnet_nadp::g_registry; l = l->next) {
      mnet_nadp_t* r = mnet_nadp::record_of(l);
      // All requested bits must be present; extra ones do no harm. A request for 0x623 matches a
      // record with 0xF7B, but not one with 0x57B, where the common bits are only 0x423. The first
      // match wins, and as new records go in at the front, that is the one registered last. A null
      // cfg takes the first record.
      if (!cfg || (r->features & cfg->features) == cfg->features) {
        impl = r;
        break;
      }
    }
    mnet_os_mutex_unlock(mnet_nadp::g_reg_mutex);
  }
  if (!impl || !impl->ops.create_instance) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return nullptr;
  }
  mnet_nadp_t* n = impl->ops.create_instance(cfg);
  if (!n) {
    MNET_LOG_TRACE_RET(-1, MNET_ERROR);
    return nullptr;
  }
  // The instance gets its own copy of the table, which later calls go through. It has to be in
  // place before the lock is made, because the failure path below finds the destructor in it.
  n->ops = impl->ops;
  n->lock = mnet_os_rwlock_create();
  if (!n->lock) {
    nadp_destroy_instance(n);
    MNET_LOG_E(nullptr, -1, "[adapter]create rwlock failed\n");
    MNET_LOG_TRACE_RET(-1, MNET_ENOTINITED);
    return nullptr;
  }
  return n;
}

s32 nadp_destroy_instance(mnet_nadp_t* nadp) {
  if (!nadp || !nadp->ops.destroy_instance) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  // The implementation stops the keep-alive timer (whose callback takes this
  // lock) before it frees the adapter, so the lock goes only afterwards, and
  // only when the adapter really went.
  mnet_os_rwlock_t* lock = nadp->lock;
  s32 rc = nadp->ops.destroy_instance(nadp);
  if (rc < 0) {
    MNET_LOG_TRACE_RET(-1, rc);
    return rc;
  }
  if (lock) mnet_os_rwlock_destroy(lock);
  return rc;
}

// The three values change under one write lock, so a reader holding the lock cannot see one
// owner's handle with another's pool. Owner and pool are kept as pointers, and nadp_send refuses
// to run while the owner is null.
s32 nadp_set_owner(mnet_nadp_t* nadp, mnet_entry_t* owner, s32 handle, mnet_pkt_pool_t* pool) {
  if (!nadp) return MNET_EINVAL;
  mnet_nadp::WriteLock l(nadp);
  nadp->owner = owner;
  nadp->owner_handle = handle;
  nadp->owner_pool = pool;
  return MNET_OK;
}

s32 nadp_set_channel(mnet_nadp_t* nadp, mnet_chan_addr_t* channel) {
  if (!nadp) return MNET_EINVAL;
  mnet_nadp::WriteLock l(nadp);
  nadp->channel = channel;
  return MNET_OK;
}

// Returns from the enclosing function when the condition fails, so it fits only functions that
// return s32.
#define MNET_NADP_NULL_TRACE(cond)            \
  do {                                        \
    if (!(cond)) {                            \
      MNET_LOG_TRACE_RET(-1, MNET_EINVAL);    \
      return MNET_EINVAL;                     \
    }                                         \
  } while (0)

// A slot the implementation leaves empty counts as success here, since it has nothing to start or
// stop; the settings macros further down answer MNET_ENOTSUPP instead. The slot is called without
// the adapter's lock.
#define MNET_NADP_SLOT_OR_ZERO(nadp, slot)           \
  do {                                               \
    MNET_NADP_NULL_TRACE(nadp);                      \
    if (!(nadp)->ops.slot) return MNET_OK;           \
    s32 rc_ = (nadp)->ops.slot(nadp);                \
    if (rc_ < 0) MNET_LOG_TRACE_RET(-1, rc_);        \
    return rc_;                                      \
  } while (0)

s32 nadp_start_send(mnet_nadp_t* nadp) { MNET_NADP_SLOT_OR_ZERO(nadp, start_send); }
s32 nadp_stop_send(mnet_nadp_t* nadp) { MNET_NADP_SLOT_OR_ZERO(nadp, stop_send); }
s32 nadp_start_recv(mnet_nadp_t* nadp) { MNET_NADP_SLOT_OR_ZERO(nadp, start_recv); }
s32 nadp_stop_recv(mnet_nadp_t* nadp) { MNET_NADP_SLOT_OR_ZERO(nadp, stop_recv); }

// The implementation is reset first, and if it fails the counters keep their values.
s32 nadp_reset_send(mnet_nadp_t* nadp) {
  MNET_NADP_NULL_TRACE(nadp);
  s32 rc = nadp->ops.reset_send ? nadp->ops.reset_send(nadp) : MNET_OK;
  if (rc < 0) {
    MNET_LOG_TRACE_RET(-1, rc);
    return rc;
  }
  nadp_statis_clear(&nadp->app_send_statis);
  nadp_statis_clear(&nadp->send_statis);
  return rc;
}

s32 nadp_reset_recv(mnet_nadp_t* nadp) {
  MNET_NADP_NULL_TRACE(nadp);
  s32 rc = nadp->ops.reset_recv ? nadp->ops.reset_recv(nadp) : MNET_OK;
  if (rc < 0) {
    MNET_LOG_TRACE_RET(-1, rc);
    return rc;
  }
  nadp_statis_clear(&nadp->recv_statis);
  return rc;
}

// Function and argument change together under the write lock, so a sender never calls the new
// function with the old argument. Once this returns, no sender that holds the read lock is still
// inside the old callback. A null function also drops the argument, and sending then fails with
// MNET_ENOTINITED.
s32 nadp_set_sendto_cb(mnet_nadp_t* nadp, data_flow_fn func, void* user) {
  MNET_NADP_NULL_TRACE(nadp);
  mnet_nadp::WriteLock l(nadp);
  nadp->sendto.func = func;
  nadp->sendto.data = func ? user : nullptr;
  return MNET_OK;
}

// Unlike the send callback, this one is called after the lock is released, so the old function may
// still be running on another thread when this returns.
s32 nadp_set_recvto_cb(mnet_nadp_t* nadp, data_flow_fn func, void* user) {
  MNET_NADP_NULL_TRACE(nadp);
  mnet_nadp::WriteLock l(nadp);
  nadp->recvto.func = func;
  nadp->recvto.data = func ? user : nullptr;
  return MNET_OK;
}

// ---- the data paths ----------------------------------------------------------------------

s32 nadp_send(mnet_nadp_t* nadp, mnet_pkt_t** out, s32 flags) {
  if (!nadp || !nadp->owner) return MNET_EINVAL;
  if (!nadp->ops.send) return MNET_ENOTSUPP;
  // Held for the whole drain, because nadp_send_packet reads the callback and the channel without
  // locking for itself.
  mnet_nadp::ReadLock l(nadp);
  if (out) return mnet_nadp::send_queued(nadp, out, flags);
  // What the queue lets go now leaves in as few system calls as the
  // transport can make of it, in the queue's order.
  transport_send_batch_begin();
  // The result is kept until the batch has been ended. A return between begin and end would leave
  // the batch open.
  const s32 rc = mnet_nadp::send_queued(nadp, nullptr, flags);
  (void)transport_send_batch_end();
  return rc;
}

namespace mnet_nadp {

// With out null the loop ends only when the implementation stops handing over packets, so a drain
// does not end with MNET_OK: its result is the code that stopped it, for example MNET_EAGAIN when
// nothing may go now.
s32 send_queued(mnet_nadp_t* nadp, mnet_pkt_t** out, s32 flags) {
  for (;;) {
    mnet_pkt_t* pkt = nullptr;
    s32 rc = nadp->ops.send(nadp, &pkt, flags);
    if (rc != MNET_OK) return rc;
    // Success without a packet ends the loop as an error.
    if (!pkt) return MNET_ERROR;
    if (out) {
      // A packet handed out gets its addresses here, as it does not pass through nadp_send_packet.
      // Only the first remote is filled in, and with no usable set the packet keeps the remote
      // address it came with. It is neither counted in send_statis nor dropped; that is left to
      // the caller.
      mnet_chan_addr_t* ch = nadp->channel;
      if (ch) {
        pkt->local_addr = &ch->local;
        if (ch->mode == MNET_CHAN_ADDR_INLINE) {
          pkt->remote_addr = &ch->send.inline_addr;
        } else if (ch->mode != MNET_CHAN_ADDR_NONE && ch->send.num > 0 && ch->send.slots) {
          pkt->remote_addr = &ch->send.slots[0];
        }
      }
      *out = pkt;
      return MNET_OK;
    }
    u64 now = mnet_adapter_now_us();
    pkt->nadp.layer_ts = now;
    // Taken before nadp_statis_update, which overwrites the last time this gap is measured from.
    pkt->nadp.intv = nadp_statis_gap(&nadp->send_statis, now);
    // A failed send does not stop the drain. It adds one error, and the packet still counts in
    // count and bytes.
    s32 sent = nadp_send_packet(nadp, pkt, flags);
    nadp_statis_update(&nadp->send_statis, pkt);
    // Comes after the statistics, which still read the packet's time and length.
    mnet_adp_pkt_drop(pkt);
    if (sent < 0) count_error(&nadp->send_statis);
  }
}

}  // namespace mnet_nadp

// Takes no lock and touches no statistics, so both remain with the caller. The packet is not
// dropped here either.
s32 nadp_send_packet(mnet_nadp_t* nadp, mnet_pkt_t* pkt, s32 flags) {
  if (!nadp || !pkt) return MNET_EINVAL;
  const bool keepalive = mnet_pkt_kind(pkt) == MNET_PKT_KIND_KEEPALIVE;
  if (!nadp->sendto.func) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOTINITED);
    return MNET_ENOTINITED;
  }
  mnet_chan_addr_t* ch = nadp->channel;
  if (!ch || ch->mode == MNET_CHAN_ADDR_NONE) return MNET_ENOTINITED;
  // Keep-alives have their own set of remotes, so they can go to other places than the media.
  mnet_chan_remotes_t* set = keepalive ? &ch->keepalive : &ch->send;
  mnet_netaddr_t* slots;
  // count is how many usable remotes are still to be served, avail how many slots may be looked
  // at. The used slots need not be adjacent, so the two can differ.
  s32 count, avail;
  if (ch->mode == MNET_CHAN_ADDR_INLINE) {
    slots = &set->inline_addr;
    count = avail = 1;
  } else {
    slots = set->slots;
    count = set->num;
    // A missing slot array leaves nothing to scan, and the call ends with MNET_ENOTINITED.
    avail = slots ? set->avail_num : 0;
  }
  if (count <= 0) return MNET_ENOTINITED;
  pkt->local_addr = &ch->local;
  // Stays as it is when no slot is usable. Otherwise the result is that of the last remote served.
  s32 rc = MNET_ENOTINITED;
  // With num 2 and avail_num 4 and the first slot empty, slot 0 is skipped without using up count,
  // slots 1 and 2 are sent to, and the loop ends before slot 3. A remote that fails does not keep
  // the next from being tried.
  for (s32 i = 0; i < avail && count > 0; i++) {
    if (!mnet_nadp::usable(&slots[i], keepalive)) continue;
    count--;
    pkt->remote_addr = &slots[i];
    rc = mnet_nadp::send_to_one(nadp, pkt, flags);
  }
  // A missing remote and a consumed packet are returned without a trace.
  if (rc < 0 && rc != MNET_ENOTINITED && rc != MNET_ECONSUMED) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

s32 nadp_app_send(mnet_nadp_t* nadp, mnet_pkt_t* pkt, s32 flags) {
  if (!nadp || !pkt) return MNET_EINVAL;
  // The adapter works on its own view of the packet, here the packetizer's data, length and time
  // taken over. The view must be filled before the gap and the counters are computed from it.
  pkt->nadp.data = pkt->pktz.data;
  pkt->nadp.datalen = pkt->pktz.datalen;
  pkt->nadp.layer_ts = pkt->pktz.layer_ts;
  mnet_nadp::ReadLock l(nadp);
  pkt->nadp.intv = nadp_statis_gap(&nadp->app_send_statis, pkt->nadp.layer_ts);
  nadp_statis_update(&nadp->app_send_statis, pkt);
  // Without an app_send slot there is no queue in between and the packet goes straight to the
  // remotes. The read lock stays held either way, so the slot must not take the write lock.
  s32 rc = nadp->ops.app_send ? nadp->ops.app_send(nadp, pkt, flags) : nadp_send_packet(nadp, pkt, flags);
  if (rc < 0) mnet_nadp::count_error(&nadp->app_send_statis);
  return rc;
}

s32 nadp_recv(mnet_nadp_t* nadp, mnet_pkt_t* pkt, s32 flags) {
  if (!nadp || !pkt) return MNET_EINVAL;
  // Same step as in nadp_app_send, but from the transport's view of the packet.
  pkt->nadp.data = pkt->trans.data;
  pkt->nadp.datalen = pkt->trans.datalen;
  pkt->nadp.layer_ts = pkt->trans.layer_ts;
  if (nadp->ops.is_keepalive) {
    s32 k = nadp->ops.is_keepalive(nadp, pkt);
    // Any non-zero answer ends the packet's way here, before the counters, so keep-alives neither
    // add to recv_statis nor shorten the measured gaps between media packets.
    if (k != 0) {
      MNET_LOG_E(nullptr, nadp->owner_handle, "(adapter: is_recv=%d, is_data=%d) keep alive packets received!\n",
                 static_cast<int>(nadp->features & MNET_NADP_FEATURE_RECV),
                 static_cast<int>(nadp->features & MNET_NADP_FEATURE_DATA));
      return k;
    }
  }
  pkt->nadp.intv = nadp_statis_gap(&nadp->recv_statis, pkt->nadp.layer_ts);
  nadp_statis_update(&nadp->recv_statis, pkt);
  s32 rc;
  if (nadp->ops.recv) {
    rc = nadp->ops.recv(nadp, pkt, flags);
  } else {
    // The callback is read under the lock and called outside it: the layer above may take its
    // entry's lock again on the way (a receive stack rebuilt for a new stream), and entries take
    // their lock before an adapter's. The caller's entry lock keeps the callback's owner in place.
    data_flow_cb to;
    {
      mnet_nadp::ReadLock l(nadp);
      // Copies function and argument as a pair, so a change of callback after the lock is released
      // cannot mix the two.
      to = nadp->recvto;
    }
    if (!to.func) return MNET_ENOTINITED;
    rc = to.func(to.data, pkt, flags);
  }
  // Any non-zero result counts as an error here, positive ones included, while the send paths
  // count only negative ones.
  if (rc != 0) mnet_nadp::count_error(&nadp->recv_statis);
  return rc;
}

// ---- settings ---------------------------------------------------------------------------

s32 nadp_set_keepalive(mnet_nadp_t* nadp, mnet_kpalive_cfg_t* cfg) {
  MNET_NADP_NULL_TRACE(nadp && cfg);
  if (!nadp->ops.set_keepalive) return MNET_ENOTSUPP;
  // Held for reading so that the keep-alives sent at once see stable
  // callbacks; the implementation's own mutex comes after it.
  mnet_nadp::ReadLock l(nadp);
  return nadp->ops.set_keepalive(nadp, cfg);
}

s32 nadp_get_keepalive(mnet_nadp_t* nadp, mnet_kpalive_cfg_t* cfg) {
  if (!nadp || !cfg) return MNET_EINVAL;
  if (!nadp->ops.get_keepalive) return MNET_ENOTSUPP;
  // Keeps the adapter in place through its owner; the read-write lock is not taken for this call.
  mnet_nadp::OwnerHold hold(nadp);
  return nadp->ops.get_keepalive(nadp, cfg);
}

s32 nadp_set_tos(mnet_nadp_t* nadp, const u8* tos) {
  if (!nadp || !tos) return MNET_EINVAL;
  mnet_nadp::OwnerHold hold(nadp);
  mnet_nadp::WriteLock l(nadp);
  nadp->tos = *tos;
  return MNET_OK;
}

s32 nadp_get_tos(mnet_nadp_t* nadp, u8* out) {
  if (!nadp || !out) return MNET_EINVAL;
  mnet_nadp::ReadLock l(nadp);
  *out = nadp->tos;
  return MNET_OK;
}

// Runs the setter with senders shut out. The guard lives until the return, so the lock is released
// only after the slot is done; the slot must therefore not take the adapter's lock again or call
// front-end functions that do.
#define MNET_NADP_WSLOT(nadp, slot, arg)            \
  do {                                              \
    if (!(nadp) || !(arg)) return MNET_EINVAL;      \
    if (!(nadp)->ops.slot) return MNET_ENOTSUPP;    \
    mnet_nadp::WriteLock l_(nadp);                             \
    return (nadp)->ops.slot(nadp, arg);             \
  } while (0)

// Same checks, but no lock: whatever protection the slot's data needs has to come from the
// implementation.
#define MNET_NADP_SLOT(nadp, slot, arg)             \
  do {                                              \
    if (!(nadp) || !(arg)) return MNET_EINVAL;      \
    if (!(nadp)->ops.slot) return MNET_ENOTSUPP;    \
    return (nadp)->ops.slot(nadp, arg);             \
  } while (0)

s32 nadp_set_aqos_vbr(mnet_nadp_t* nadp, mnet_vbr_cfg_t* cfg) { MNET_NADP_WSLOT(nadp, set_aqos_vbr, cfg); }
s32 nadp_set_aqos_workaround(mnet_nadp_t* nadp, mnet_workaround_cfg_t* cfg) {
  MNET_NADP_WSLOT(nadp, set_aqos_workaround, cfg);
}
s32 nadp_set_aqos_policy(mnet_nadp_t* nadp, mnet_aqos_policy_cfg_t* cfg) { MNET_NADP_WSLOT(nadp, set_aqos_policy, cfg); }
s32 nadp_set_aqos(mnet_nadp_t* nadp, mnet_aqos_cfg_t* cfg) { MNET_NADP_WSLOT(nadp, set_aqos, cfg); }
s32 nadp_set_aqos_delay(mnet_nadp_t* nadp, mnet_delay_cfg_t* cfg) { MNET_NADP_WSLOT(nadp, set_aqos_delay, cfg); }
s32 nadp_get_aqos_vbr_status(mnet_nadp_t* nadp, mnet_aqos_vbr_status_t* out) {
  MNET_NADP_SLOT(nadp, get_aqos_vbr_status, out);
}
s32 nadp_get_aqos_vbr(mnet_nadp_t* nadp, mnet_vbr_cfg_t* out) { MNET_NADP_SLOT(nadp, get_aqos_vbr, out); }
s32 nadp_get_aqos(mnet_nadp_t* nadp, mnet_aqos_cfg_t* out) { MNET_NADP_SLOT(nadp, get_aqos, out); }
s32 nadp_get_aqos_delay(mnet_nadp_t* nadp, mnet_delay_cfg_t* out) { MNET_NADP_SLOT(nadp, get_aqos_delay, out); }
s32 nadp_get_aqos_status(mnet_nadp_t* nadp, mnet_aqos_status_t* out) { MNET_NADP_SLOT(nadp, get_aqos_status, out); }
s32 nadp_set_send_reorder(mnet_nadp_t* nadp, mnet_reorder_cfg_t* cfg) { MNET_NADP_SLOT(nadp, set_send_reorder, cfg); }
s32 nadp_get_send_reorder(mnet_nadp_t* nadp, mnet_reorder_cfg_t* out) { MNET_NADP_SLOT(nadp, get_send_reorder, out); }

s32 nadp_get_aqos_capacity(mnet_nadp_t* nadp, u32* out) {
  if (!nadp || !out) return MNET_EINVAL;
  // Written out instead of using MNET_NADP_SLOT, because the caller gets a capacity of 0 along
  // with MNET_ENOTSUPP.
  if (!nadp->ops.get_aqos_capacity) {
    *out = 0;
    return MNET_ENOTSUPP;
  }
  return nadp->ops.get_aqos_capacity(nadp, out);
}

// This and the two getters below need no lock, since the words are read atomically, and they may
// run while packets flow.
s32 nadp_get_send_statis(mnet_nadp_t* nadp, netmodules_statis_t* out) {
  MNET_NADP_NULL_TRACE(nadp && out);
  nadp_statis_copy(&nadp->send_statis, out);
  return MNET_OK;
}

s32 nadp_get_app_send_statis(mnet_nadp_t* nadp, netmodules_statis_t* out) {
  MNET_NADP_NULL_TRACE(nadp && out);
  nadp_statis_copy(&nadp->app_send_statis, out);
  return MNET_OK;
}

s32 nadp_get_recv_statis(mnet_nadp_t* nadp, netmodules_statis_t* out) {
  MNET_NADP_NULL_TRACE(nadp && out);
  nadp_statis_copy(&nadp->recv_statis, out);
  return MNET_OK;
}

void nadp_dump(mnet_nadp_t* nadp) {
  if (nadp && nadp->ops.dump) nadp->ops.dump(nadp);
}

#undef MNET_NADP_NULL_TRACE
#undef MNET_NADP_SLOT_OR_ZERO
#undef MNET_NADP_WSLOT
#undef MNET_NADP_SLOT

// ---- the registry -------------------------------------------------------------------------

s32 nadp_register_impl(mnet_nadp_t* impl) {
  // The list points into the record itself, so the record must stay alive and in place until it is
  // unregistered.
  if (!impl || !mnet_nadp::g_reg_mutex) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_os_mutex_lock(mnet_nadp::g_reg_mutex);
  // Linking a record in twice would overwrite its pointers and break the ring, so a repeat is
  // refused.
  if (mnet_nadp::registered(impl)) {
    mnet_os_mutex_unlock(mnet_nadp::g_reg_mutex);
    MNET_LOG_TRACE_RET(-1, MNET_EMISMATCH);
    return MNET_EMISMATCH;
  }
  impl->link.next = mnet_nadp::g_registry.next;
  impl->link.prev = &mnet_nadp::g_registry;
  // Must come before the head's next is changed, as it reaches the old first record through it. In
  // an empty ring that is the head itself, whose prev then becomes the new link.
  mnet_nadp::g_registry.next->prev = &impl->link;
  mnet_nadp::g_registry.next = &impl->link;
  mnet_os_mutex_unlock(mnet_nadp::g_reg_mutex);
  return MNET_OK;
}

s32 mnet_unregister_impl(mnet_nadp_t* impl) {
  if (!impl || !mnet_nadp::g_reg_mutex) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_os_mutex_lock(mnet_nadp::g_reg_mutex);
  // Looked up first because a record outside the ring has no valid neighbours to relink. Instances
  // already made from the record keep working through their own copy of the table.
  if (!mnet_nadp::registered(impl)) {
    mnet_os_mutex_unlock(mnet_nadp::g_reg_mutex);
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  impl->link.prev->next = impl->link.next;
  impl->link.next->prev = impl->link.prev;
  // Linked to itself, the record holds no pointers to its former neighbours.
  impl->link.next = impl->link.prev = &impl->link;
  mnet_os_mutex_unlock(mnet_nadp::g_reg_mutex);
  return MNET_OK;
}

s32 mnet_init_nadp() {
  // A repeated call keeps the mutex and the list, and with them the implementations already
  // registered.
  if (!mnet_nadp::g_reg_mutex) {
    mnet_nadp::g_reg_mutex = mnet_os_mutex_create();
    if (!mnet_nadp::g_reg_mutex) {
      MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
      return MNET_ENOMEM;
    }
    mnet_nadp::g_registry.next = mnet_nadp::g_registry.prev = &mnet_nadp::g_registry;
  }
  s32 rc = mnet_init_aqos();
  if (rc != MNET_OK) {
    MNET_LOG_E(nullptr, -1, "[adapter]init aqos failed with %d\n", rc);
    return rc;
  }
  // Needs the mutex made above, since nadp_register_impl refuses to work without it.
  rc = netadapter_v1_init();
  if (rc != MNET_OK) {
    MNET_LOG_E(nullptr, -1, "[adapter]init netadapter_v1 failed with %d\n", rc);
    return rc;
  }
  return MNET_OK;
}

s32 mnet_init_nadp_late() { return MNET_OK; }

// ---- network helpers -------------------------------------------------------------------------

s32 mnet_get_hwaddr(u8* buf, s32 len) {
  if (!buf || len < 6) return MNET_EINVAL;
  // The socket only serves as a handle for the interface queries; nothing is sent on it.
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return MNET_ERROR;
  char space[1024];
  ifconf ifc{};
  ifc.ifc_len = sizeof(space);
  ifc.ifc_buf = space;
  s32 rc = MNET_ERROR;
  if (ioctl(s, SIOCGIFCONF, &ifc) == 0) {
    // The call replaces ifc_len, the buffer size going in, with the bytes filled. On 64-bit Linux
    // an entry takes 40 bytes, so 80 means two interfaces and the buffer holds at most 25.
    const int n = ifc.ifc_len / static_cast<int>(sizeof(ifreq));
    for (int i = 0; i < n && rc != MNET_OK; i++) {
      ifreq req{};
      std::memcpy(req.ifr_name, ifc.ifc_req[i].ifr_name, IFNAMSIZ);
      // The flags must be tested before the next query, because flags and hardware address share
      // one union in ifreq and the later answer overwrites the earlier. The name lies outside it
      // and stays valid for both.
      if (ioctl(s, SIOCGIFFLAGS, &req) != 0 || (req.ifr_flags & IFF_LOOPBACK)) continue;
      if (ioctl(s, SIOCGIFHWADDR, &req) != 0) continue;
      static const u8 zero[6] = {0, 0, 0, 0, 0, 0};
      // Interfaces without a link-layer address can report all zeros; the search goes on past
      // them.
      if (std::memcmp(req.ifr_hwaddr.sa_data, zero, 6) == 0) continue;
      std::memcpy(buf, req.ifr_hwaddr.sa_data, 6);
      rc = MNET_OK;
    }
  }
  close(s);
  return rc;
}

// The zero fill means a new record starts with null callbacks, lock, owner and channel.
void* nadp_alloc_record() { return std::calloc(1, MNET_NADP_RECORD_SIZE); }
void nadp_free_record(void* p) { std::free(p); }

// ---- FEC switches ------------------------------------------------------------------------------

s32 mnaf_fs(BOOL32 enable) {
  // The value is stored as given, not reduced to 0 or 1, and returned unchanged.
  __atomic_store_n(&mnet_nadp::g_fec_fs, enable, __ATOMIC_RELAXED);
  return enable;
}

s32 mnaf_mp(BOOL32 enable, BOOL32 decodable_only) {
  // Two separate stores, so a reader may briefly see the new enable with the old decodable_only.
  // The result is the second argument, not the first.
  __atomic_store_n(&mnet_nadp::g_fec_mp, enable, __ATOMIC_RELAXED);
  __atomic_store_n(&mnet_nadp::g_fec_mp_decodable_only, decodable_only, __ATOMIC_RELAXED);
  return decodable_only;
}

s32 mnet_fec_get_fs() { return __atomic_load_n(&mnet_nadp::g_fec_fs, __ATOMIC_RELAXED); }
s32 mnet_fec_get_mp() { return __atomic_load_n(&mnet_nadp::g_fec_mp, __ATOMIC_RELAXED); }
s32 mnet_fec_get_mp_decodable_only() { return __atomic_load_n(&mnet_nadp::g_fec_mp_decodable_only, __ATOMIC_RELAXED); }
