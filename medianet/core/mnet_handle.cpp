// Handles and entries: the handle table, the lookup that takes a reference
// on an entry, the entry's construction from a scheme with the data-flow
// links between its layers, its tear-down, and the three creation functions
// with mnet_destroy_instance.
//
// Lock order: the handle table's lock, then an entry's lock. The reference
// taken by mnet_get_entry is added under the table's read lock, so an entry
// found in the table cannot be torn down before the increment; every
// operation releases the entry's lock before it drops its reference.

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "common/mnet_slab.h"
#include "core/mnet_api.h"
#include "core/mnet_policy.h"
#include "core/mnet_task.h"
#include "hook/mnet_hook.h"
#include "qoe/mnet_qoe.h"
#include "source/adapter/mnet_nadp.h"
#include "source/media/mnet_media.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/transport/mnet_transport.h"

namespace mnet_handle {

// One handle is one index into the table. A slot is free, reserved (in_use set, entry null) or
// bound (both set); alloc_entry_handle reserves it, set_entry_handle binds it and
// free_entry_handle clears it from either state.
struct slot_t {
  u32 in_use;
  mnet_entry_t* entry;
  u64 stamp;  // us: when bound and when freed; 0 for a slot never used
};

// Everything but the lock pointer is read and written under the lock. The slots array can move
// when the table grows, so a slot pointer or reference must not be kept past the unlock.
struct table_t {
  // Also the sign that the table is ready: null until mnet_init_handle_manager has filled in the
  // other fields, and every table function checks it before use.
  std::atomic<mnet_os_rwlock_t*> lock{nullptr};
  slot_t* slots = nullptr;
  s32 count = 0;
  // Counts reserved slots as well as bound ones.
  s32 used = 0;
  u32 reuse_ms = MNET_HANDLE_REUSE_DELAY_MS;
};

table_t g_table;
mnet_scheme_t g_schemes[3];

// The packet pools' blocks of an entry's two sides, and its frame pools'.
constexpr u32 kSendPktBlocks = 3;
constexpr u32 kRecvPktBlocks = 4;
constexpr u32 kEntryFrameBlocks = 1;
constexpr u32 kAuxBlockSize = 160;

// A side is built for a payload type that, taken as 16 bits, is at most 127,
// or that is exactly 255.
bool side_built(u32 ptype) {
  // The mask applies to the range test but not to the test for 255. So 0x10060 masks to 96 and
  // builds the side, while 0x100FF masks to 255, fails both tests and leaves the side out.
  const u32 v = ptype & 0xFFFFu;
  return v <= 127 || ptype == MNET_PTYPE_DYNAMIC;
}

// The payload type a side's objects are made for.
u32 side_ptype(u32 ptype) { return ptype == MNET_PTYPE_DYNAMIC ? MNET_PTYPE_DYNAMIC : (ptype & 0xFFFFu); }

// Returns the new count. A delta of -1 becomes 0xFFFFFFFF, and the unsigned addition wraps to one
// less, so the caller that gets 0 is the one that dropped the last reference.
s32 ref_add(u32* counter, s32 delta) {
  return static_cast<s32>(__atomic_add_fetch(counter, static_cast<u32>(delta), __ATOMIC_ACQ_REL));
}

// ---- links ---------------------------------------------------------------------------

// The receive media's frames to the application.
s32 deliver_link(void* data, mnet_frame_t* frame, s32 /*flags*/) {
  return mnet_deliver_recv_frame(static_cast<mnet_entry_t*>(data), frame);
}

// The receive packetizer's output (receiver reports, NACKs, keyframe
// requests) to the receive channels' adapters: hook point 6, then the RTCP
// channel's adapter for packets flagged for it, the RTP channel's otherwise.
s32 recv_packetizer_send_link(void* link, mnet_pkt_t* pkt, s32 arg) {
  auto* entry = static_cast<mnet_entry_t*>(link);
  if (!entry || !pkt) return MNET_EINVAL;
  // The channel is chosen per packet, which is why this link carries the entry and not one fixed
  // channel as the send side's link does.
  mnet_netchannel_t* out =
      (pkt->flags & MNET_PKT_FLAG_RTCP_CHANNEL) ? entry->recv_rtcp_channel : entry->recv_rtp_channel;
  if (!out || !out->nadp) return MNET_EINVAL;
  // The hook runs after the adapter check, so it sees only packets that have an adapter to go to.
  // A consumed packet stops here, and the caller gets MNET_ECONSUMED instead of a send result.
  if (hook_call(MNET_HOOK_SEND_PACKETIZER, entry, pkt, 0) == MNET_ECONSUMED) return MNET_ECONSUMED;
  return nadp_app_send(out->nadp, pkt, arg);
}

// ---- building ---------------------------------------------------------------------------

mnet_mem_pool_t* new_pkt_pool(u32 blocks) {
  auto* pool = static_cast<mnet_mem_pool_t*>(std::calloc(1, sizeof(mnet_mem_pool_t)));
  if (!pool) return nullptr;
  // The record was zeroed by calloc, so after a failed init a non-null var_m means that init had
  // already obtained memory, which must be given back before the record itself.
  if (mnet_init_pkt_pool(pool, blocks) != MNET_OK) {
    if (pool->var_m) mnet_destroy_pkt_pool(pool);
    std::free(pool);
    return nullptr;
  }
  return pool;
}

mnet_frame_pool_t* new_frame_pool(u32 blocks) {
  auto* pool = static_cast<mnet_frame_pool_t*>(std::calloc(1, sizeof(mnet_frame_pool_t)));
  if (!pool) return nullptr;
  if (frame_init_entry_pool(pool, blocks) != MNET_OK) {
    if (pool->var_m) mnet_destroy_memory(pool);
    std::free(pool);
    return nullptr;
  }
  return pool;
}

// Takes null, and a pool whose var_m is null, so it serves half-built entries too. The record is
// freed separately because new_pkt_pool and new_frame_pool allocate it with calloc.
void free_pool(mnet_mem_pool_t* pool) {
  if (!pool) return;
  if (pool->var_m) mnet_destroy_memory(pool);
  std::free(pool);
}

// Writes the payload type, handle and direction into the scheme it is given, so the scheme must be
// a private copy; create_instance passes one. The reference taken here is the entry's own, and
// release_parts gives it back.
mnet_media_t* make_media(mnet_entry_t* entry, mnet_scheme_media_cfg_t* sc, u32 ptype, BOOL32 send) {
  sc->ptype = ptype;
  sc->handle = static_cast<u32>(entry->handle);
  sc->direction = send ? 1u : 0u;
  media_create_cfg_t cfg{};
  cfg.media_type = sc->ptype;
  cfg.id = static_cast<s32>(sc->handle);
  cfg.send = send;
  mnet_media_t* m = media_create_instance(&cfg);
  if (!m) return nullptr;
  m->entry = entry;
  media_ref(m);
  return m;
}

// Fills in the configuration inside the caller's scheme copy, as make_media does. The entry's
// reference is added last; release_parts drops it and destroys the packetizer if the count reaches
// 0.
mnet_packetizer_t* make_packetizer(mnet_entry_t* entry, mnet_packetizer_cfg_t* cfg, u32 ptype, BOOL32 send) {
  cfg->media_type = ptype;
  cfg->packetizer_type = 1;
  cfg->version = 14;
  cfg->channel_id = static_cast<s32>(entry->handle);
  cfg->send = send;
  mnet_packetizer_t* p = packetizer_create_instance(cfg);
  if (!p) return nullptr;
  p->owner = entry;
  const char* id = mnet_avsync_id_text();
  packetizer_set_avsync_id(p, const_cast<char*>(id), static_cast<s32>(std::strlen(id)));
  packetizer_set_rtcp_status(p, 1);
  ref_add(&p->ref, 1);
  return p;
}

// Creates a channel's adapter and attaches it: the channel holds one
// reference, the adapter sees the channel's address block, sends through
// the channel's transport and receives into `packetizer`.
s32 attach_nadp(mnet_entry_t* entry, mnet_core_channel_t* ch, mnet_nadp_create_cfg_t* cfg,
                mnet_packetizer_t* packetizer, mnet_mem_pool_t* pool) {
  // If this fails the channel's adapter stays null, which take_parts and release_parts accept, so
  // the caller need only report the failure and let the entry's tear-down clean up.
  mnet_nadp_t* n = nadp_create_instance(cfg);
  if (!n) return MNET_ERROR;
  nadp_set_owner(n, entry, static_cast<s32>(entry->handle), pool);
  nadp_set_channel(n, &ch->base.addr);
  __atomic_add_fetch(&n->refcount, 1, __ATOMIC_ACQ_REL);
  ch->base.nadp = n;
  // Both callbacks get plain pointers into the entry and its packetizer. They are valid only until
  // the tear-down, which is why release_parts clears them before it drops the channel's reference.
  nadp_set_sendto_cb(n, mnet_nadp_send_cb, &ch->base);
  nadp_set_recvto_cb(n, mnet_nadp_recv_cb, packetizer);
  return MNET_OK;
}

// What a tear-down takes out of an entry, released after the entry's lock.
struct parts_t {
  void* aux = nullptr;
  mnet_policy_t* policy = nullptr;
  mnet_qoe_t* qoe = nullptr;
  mnet_media_t* send_media = nullptr;
  mnet_media_t* recv_media = nullptr;
  mnet_packetizer_t* send_pktz = nullptr;
  mnet_packetizer_t* recv_pktz = nullptr;
  mnet_nadp_t* nadp[4] = {};
  mnet_transport_t* transport[4] = {};
  // Three address lists for each of the four channels, at i * 3 (send), i * 3 + 1 (keepalive) and
  // i * 3 + 2 (receive remotes). Channel 2, the receive RTP channel, therefore uses 6, 7 and 8.
  mnet_netaddr_t* lists[12] = {};
  mnet_mem_pool_t* pools[4] = {};
};

// Numbers the four channels in one run: 0 and 1 are send_channels[0] and [1], 2 and 3 are
// recv_channels[0] and [1]. The index must be 0 to 3.
mnet_core_channel_t* chan(mnet_entry_t* e, s32 i) { return i < 2 ? &e->send_channels[i] : &e->recv_channels[i - 2]; }

// Moves ownership from the entry to the parts record and nulls each pointer behind it, so that
// nothing is released twice. The caller holds the entry's write lock. Parts that were never built
// are simply moved as null.
void take_parts(mnet_entry_t* e, parts_t* p) {
  p->aux = e->aux_ctx;
  e->aux_ctx = nullptr;
  p->policy = e->policy;
  e->policy = nullptr;
  p->qoe = e->qoe;
  e->qoe = nullptr;
  p->send_media = e->send_media;
  e->send_media = nullptr;
  p->recv_media = e->recv_media;
  e->recv_media = nullptr;
  const bool had_send = e->send_packetizer != nullptr;
  const bool had_recv = e->recv_packetizer != nullptr;
  p->send_pktz = e->send_packetizer;
  e->send_packetizer = nullptr;
  p->recv_pktz = e->recv_packetizer;
  e->recv_packetizer = nullptr;
  for (s32 i = 0; i < 4; i++) {
    mnet_core_channel_t* c = chan(e, i);
    p->nadp[i] = c->base.nadp;
    c->base.nadp = nullptr;
    p->transport[i] = c->transport;
    c->transport = nullptr;
    p->lists[i * 3] = c->base.addr.send.slots;
    p->lists[i * 3 + 1] = c->base.addr.keepalive.slots;
    p->lists[i * 3 + 2] = c->recv_remotes;
    // Resetting the whole list, not just its slots pointer, keeps its other fields from describing
    // an array that now belongs to the parts record.
    c->base.addr.send = {};
    c->base.addr.keepalive = {};
    c->recv_remotes = nullptr;
    c->recv_remote_count = c->recv_remote_cap = 0;
  }
  // A pool goes with the side that owned it (a half-built side may have
  // pools without its packetizer).
  (void)had_send;
  (void)had_recv;
  p->pools[0] = e->send_pkt_pool;
  p->pools[1] = e->send_frame_pool;
  p->pools[2] = e->recv_pkt_pool;
  p->pools[3] = e->recv_frame_pool;
  e->send_pkt_pool = e->recv_pkt_pool = nullptr;
  e->send_frame_pool = e->recv_frame_pool = nullptr;
}

// Runs without the entry's lock and skips null parts, so it serves a complete entry and one whose
// construction stopped halfway. Callbacks are cut before each reference is dropped, since another
// holder may keep the object alive after its neighbours are gone.
void release_parts(parts_t* p) {
  std::free(p->aux);
  if (p->policy && __atomic_add_fetch(&p->policy->ref, -1, __ATOMIC_ACQ_REL) == 0) policy_destroy_instance(p->policy);
  if (p->qoe) qoe_ref(p->qoe, -1);
  if (p->send_media) {
    media_set_sendto_cb(p->send_media, nullptr, nullptr);
    media_unref(p->send_media);
  }
  if (p->recv_media) {
    // The receive media has two links to cut: frames go up to the application through the entry,
    // and its own packets go down to the receive packetizer.
    media_set_recvto_cb(p->recv_media, nullptr, nullptr);
    media_set_sendto_cb(p->recv_media, nullptr, nullptr);
    media_unref(p->recv_media);
  }
  for (mnet_packetizer_t* pk : {p->send_pktz, p->recv_pktz}) {
    if (!pk) continue;
    packetizer_set_sendto_cb(pk, nullptr, nullptr);
    packetizer_set_recvto_cb(pk, nullptr, nullptr);
    // Destroyed only when this was the last reference; otherwise the packetizer lives on for its
    // other holder, with no links left into this entry.
    if (ref_add(&pk->ref, -1) == 0) packetizer_destroy_instance(pk);
  }
  for (mnet_nadp_t* n : p->nadp) {
    if (!n) continue;
    nadp_set_sendto_cb(n, nullptr, nullptr);
    nadp_set_recvto_cb(n, nullptr, nullptr);
    if (__atomic_add_fetch(&n->refcount, -1, __ATOMIC_ACQ_REL) == 0) nadp_destroy_instance(n);
  }
  for (mnet_transport_t* t : p->transport)
    if (t) transport_put_instance(t);
  for (mnet_netaddr_t* l : p->lists) std::free(l);
  // The pools go last because the adapters were given the packet pools in attach_nadp, so they
  // must not outlive them on this path.
  free_pool(p->pools[0]);
  free_pool(p->pools[1]);
  free_pool(p->pools[2]);
  free_pool(p->pools[3]);
}

MNET_HANDLE create_instance(mnet_scheme_kind kind, u32 send_ptype, u32 recv_ptype) {
  // The handle is reserved before the entry exists because the media, packetizers and adapters are
  // all created with the handle as their id. Until set_entry_handle succeeds, lookups of this
  // handle return null.
  MNET_HANDLE handle = alloc_entry_handle();
  if (handle == MNET_INVALID_HANDLE) {
    MNET_LOG_TRACE_RET(-1, MNET_ERROR);
    return MNET_INVALID_HANDLE;
  }
  // A copy on the stack: make_media and make_packetizer write the handle and payload type into it,
  // and the shared g_schemes entry must not pick up one instance's values.
  mnet_scheme_t scheme = g_schemes[kind];
  mnet_entry_t* entry = create_entry_by_scheme(handle, &scheme, send_ptype, recv_ptype);
  if (!entry) {
    free_entry_handle(handle);
    MNET_LOG_TRACE_RET(handle, MNET_ERROR);
    return MNET_INVALID_HANDLE;
  }
  // On failure the slot is unbound, so freeing the handle does not touch the entry. The send
  // task's reference has to be returned before mnet_destroy_entry, which refuses an entry whose
  // count is not 0.
  if (set_entry_handle(handle, entry) != MNET_OK) {
    free_entry_handle(handle);
    if (__atomic_exchange_n(&entry->in_send_task, 0u, __ATOMIC_ACQ_REL)) mnet_send_del_entry(mnet_send_task_pool(), entry);
    mnet_destroy_entry(entry);
    MNET_LOG_TRACE_RET(handle, MNET_ERROR);
    return MNET_INVALID_HANDLE;
  }
  hook_apply_defaults(entry);
  return handle;
}

}  // namespace mnet_handle

// ---- the table ------------------------------------------------------------------------

s32 mnet_init_handle_manager() {
  using namespace mnet_handle;
  // A second call leaves the working table untouched and answers MNET_EBUSY.
  if (g_table.lock.load(std::memory_order_acquire)) return MNET_EBUSY;
  mnet_os_rwlock_t* lock = mnet_os_rwlock_create();
  if (!lock) return MNET_ENOMEM;
  auto* slots = static_cast<slot_t*>(std::calloc(MNET_HANDLE_TABLE_INITIAL, sizeof(slot_t)));
  if (!slots) {
    mnet_os_rwlock_destroy(lock);
    return MNET_ENOMEM;
  }
  mnet_os_rwlock_wrlock(lock);
  g_table.slots = slots;
  g_table.count = MNET_HANDLE_TABLE_INITIAL;
  g_table.used = 0;
  g_table.reuse_ms = MNET_HANDLE_REUSE_DELAY_MS;
  mnet_os_rwlock_unlock(lock);
  // Published last, with release order paired with the acquire loads elsewhere: a thread that sees
  // the lock also sees the slots and count stored above.
  g_table.lock.store(lock, std::memory_order_release);
  return MNET_OK;
}

// Reserves the lowest qualifying slot and returns its index, growing the table when there is none.
// The slot has no entry yet; the caller must go on to bind it or free it.
MNET_HANDLE alloc_entry_handle() {
  using namespace mnet_handle;
  const s32 rc = mnet_init();
  if (rc != MNET_OK) {
    MNET_LOG_E(nullptr, -1, "[core]mnet_init() failed with error = %d\n", rc);
    return MNET_INVALID_HANDLE;
  }
  mnet_os_rwlock_t* lock = g_table.lock.load(std::memory_order_acquire);
  if (!lock) return MNET_INVALID_HANDLE;
  mnet_os_rwlock_wrlock(lock);
  const u64 now = mnet_time_us();
  // The table keeps milliseconds and the stamps are microseconds. With reuse_ms at 5 the delay is
  // 5000: a slot freed at 1000 is still skipped at 6000, where the difference equals the delay,
  // and is taken at 6001.
  const u64 delay = static_cast<u64>(g_table.reuse_ms) * 1000u;
  // The search starts at 1, so handle 0 is never given out; slot 0 stays unused and lookups of 0
  // find nothing.
  s32 i = 1;
  for (;;) {
    for (; i < g_table.count; i++) {
      slot_t& s = g_table.slots[i];
      if (s.in_use) continue;
      // A slot never used qualifies at once; a freed one after the delay.
      if (s.stamp != 0 && now >= s.stamp && now - s.stamp <= delay) continue;
      s.in_use = 1;
      g_table.used++;
      mnet_os_rwlock_unlock(lock);
      return i;
    }
    s32 grow = MNET_HANDLE_TABLE_GROW;
    // Trims the last step to what still fits. For example, with a count of 1000, a step of 256 and
    // a maximum of 1024, the table grows by 24; at the maximum the step is 0 and the allocation
    // fails.
    if (g_table.count + grow > MNET_HANDLE_TABLE_MAX) grow = MNET_HANDLE_TABLE_MAX - g_table.count;
    if (grow <= 0) {
      mnet_os_rwlock_unlock(lock);
      return MNET_INVALID_HANDLE;
    }
    const s32 size = g_table.count + grow;
    // The result goes into a separate variable because a failed realloc leaves the old block
    // valid, and the table keeps working with it.
    auto* bigger = static_cast<slot_t*>(std::realloc(g_table.slots, static_cast<size_t>(size) * sizeof(slot_t)));
    if (!bigger) {
      MNET_LOG_E(nullptr, -1, "[core]enlarge handle pool to %d failed\n", size);
      mnet_os_rwlock_unlock(lock);
      return MNET_INVALID_HANDLE;
    }
    // realloc does not clear the added part. Zeroing it makes the new slots free, unbound and,
    // with a stamp of 0, exempt from the reuse delay.
    std::memset(bigger + g_table.count, 0, static_cast<size_t>(grow) * sizeof(slot_t));
    g_table.slots = bigger;
    // Resumes at the first new slot, so the next pass of the outer loop succeeds at once without
    // searching the old slots again.
    i = g_table.count;
    g_table.count = size;
  }
}

s32 set_entry_handle(MNET_HANDLE handle, mnet_entry_t* entry) {
  using namespace mnet_handle;
  mnet_os_rwlock_t* lock = g_table.lock.load(std::memory_order_acquire);
  if (!entry || !lock || handle < 0) return MNET_EINVAL;
  mnet_os_rwlock_wrlock(lock);
  if (handle >= g_table.count) {
    mnet_os_rwlock_unlock(lock);
    return MNET_EINVAL;
  }
  slot_t& s = g_table.slots[handle];
  // Binding needs a slot that is reserved and still empty. Rejecting an occupied slot keeps a
  // second entry from replacing the first, whose table reference would then be lost.
  if (!s.in_use || s.entry) {
    mnet_os_rwlock_unlock(lock);
    return MNET_ENOTINITED;
  }
  s.entry = entry;
  s.stamp = mnet_time_us();
  // The table's reference, taken while the slot is locked so that a lookup
  // never finds the entry without it.
  mnet_atomic_add(&entry->ref, 1);
  mnet_os_rwlock_unlock(lock);
  return MNET_OK;
}

// Ends a handle whether or not it was bound. From here on lookups fail, but threads that already
// hold a reference keep a valid entry until they put it back.
s32 free_entry_handle(MNET_HANDLE handle) {
  using namespace mnet_handle;
  mnet_os_rwlock_t* lock = g_table.lock.load(std::memory_order_acquire);
  if (!lock || handle < 0) return MNET_EINVAL;
  mnet_os_rwlock_wrlock(lock);
  if (handle >= g_table.count || !g_table.slots[handle].in_use) {
    mnet_os_rwlock_unlock(lock);
    return MNET_EINVAL;
  }
  slot_t& s = g_table.slots[handle];
  s.in_use = 0;
  g_table.used--;
  mnet_entry_t* entry = s.entry;
  // A slot that was reserved but never bound keeps its old stamp. No entry was ever reachable
  // through that reservation, so it may be reused without a fresh delay.
  if (entry) {
    s.entry = nullptr;
    s.stamp = mnet_time_us();
    // A stamp of 0 means never used and would skip the reuse delay, so a clock reading of 0 is
    // stored as 1.
    if (s.stamp == 0) s.stamp = 1;
  }
  mnet_os_rwlock_unlock(lock);
  // Dropped outside the table's lock because this may be the last reference, and the tear-down
  // takes the entry's lock and can wait for other tasks.
  if (entry) mnet_put_entry(entry);
  return MNET_OK;
}

// A non-null result carries a reference that the caller must return with mnet_put_entry. Null
// covers a negative or too large handle, a free slot, a reserved slot not yet bound, and a table
// not yet set up.
mnet_entry_t* mnet_get_entry(MNET_HANDLE handle) {
  using namespace mnet_handle;
  if (handle < 0) return nullptr;
  mnet_os_rwlock_t* lock = g_table.lock.load(std::memory_order_acquire);
  if (!lock) return nullptr;
  mnet_entry_t* entry = nullptr;
  mnet_os_rwlock_rdlock(lock);
  if (handle < g_table.count && g_table.slots[handle].in_use && g_table.slots[handle].entry) {
    entry = g_table.slots[handle].entry;
    mnet_atomic_add(&entry->ref, 1);
  }
  mnet_os_rwlock_unlock(lock);
  return entry;
}

s32 mnet_put_entry(mnet_entry_t* entry) {
  if (!entry) return MNET_EINVAL;
  // The thread that brings the count to 0 tears the entry down right here, so the caller must hold
  // no lock on the entry and must not use the pointer afterwards.
  if (mnet_atomic_add(&entry->ref, -1) == 0) return mnet_destroy_entry(entry);
  return MNET_OK;
}

// Adds a reference without a table lookup, so the caller must already be sure the entry is alive,
// for instance through a reference of its own.
void mnet_hold_entry(mnet_entry_t* entry) {
  if (entry) mnet_atomic_add(&entry->ref, 1);
}

// The number of slots, not of usable handles: slot 0 is included although it is never given out.
s32 mnet_handle_table_size() {
  using namespace mnet_handle;
  mnet_os_rwlock_t* lock = g_table.lock.load(std::memory_order_acquire);
  if (!lock) return 0;
  mnet_os_rwlock_rdlock(lock);
  const s32 n = g_table.count;
  mnet_os_rwlock_unlock(lock);
  return n;
}

s32 mnet_handle_table_used() {
  using namespace mnet_handle;
  mnet_os_rwlock_t* lock = g_table.lock.load(std::memory_order_acquire);
  if (!lock) return 0;
  mnet_os_rwlock_rdlock(lock);
  const s32 n = g_table.used;
  mnet_os_rwlock_unlock(lock);
  return n;
}

// Visits bound entries in rising handle order and returns how many it visited. It is not a
// snapshot: an entry bound at an index already passed is missed, while growth is noticed because
// the count is read again each round.
s32 mnet_for_each_entry(mnet_entry_visit_fn fn, void* ctx) {
  using namespace mnet_handle;
  mnet_os_rwlock_t* lock = g_table.lock.load(std::memory_order_acquire);
  if (!fn || !lock) return 0;
  s32 visited = 0;
  for (s32 h = 1;; h++) {
    mnet_entry_t* e = nullptr;
    mnet_os_rwlock_rdlock(lock);
    const s32 count = g_table.count;
    // The next bound slot at or above h.
    while (h < count && !(g_table.slots[h].in_use && g_table.slots[h].entry)) h++;
    if (h < count) {
      // The reference keeps the entry alive through the callback even if its handle is freed
      // meanwhile. With slots 1 and 4 bound, h goes 1, visit, 2 to 4, visit, then runs up to the
      // count and ends the loop.
      e = g_table.slots[h].entry;
      mnet_atomic_add(&e->ref, 1);
    }
    mnet_os_rwlock_unlock(lock);
    if (!e) break;
    // Called with no lock held, so the visitor may use functions that take the table's lock or the
    // entry's.
    fn(e, ctx);
    mnet_put_entry(e);
    visited++;
  }
  return visited;
}

// ---- schemes ------------------------------------------------------------------------------

const mnet_scheme_t* mnet_get_scheme(mnet_scheme_kind kind) {
  if (kind < MNET_SCHEME_RT || kind > MNET_SCHEME_DATA) return nullptr;
  // Points at the shared scheme itself. create_entry_by_scheme writes into the scheme it gets, so
  // pass it a copy of this.
  return &mnet_handle::g_schemes[kind];
}

s32 mnet_init_schemes() {
  mnet_scheme_t& s = mnet_handle::g_schemes[MNET_SCHEME_RT];
  std::memset(&s, 0, sizeof(s));
  // Makes create_entry_by_scheme give the second channel of each built side an adapter too;
  // without it only the RTP channel gets one.
  s.with_rtcp = 1;
  s.send_media.direction = 1;
  s.send_packetizer.send = 1;
  s.recv_media.direction = 0;
  s.recv_packetizer.send = 0;
  struct {
    mnet_nadp_create_cfg_t* cfg;
    u32 features;
  } const adapters[] = {{&s.send_rtp_nadp, MNET_NADP_FEATURES_SEND_DATA},
                        {&s.send_rtcp_nadp, MNET_NADP_FEATURES_SEND_FB},
                        {&s.recv_rtp_nadp, MNET_NADP_FEATURES_RECV_DATA},
                        {&s.recv_rtcp_nadp, MNET_NADP_FEATURES_RECV_FB}};
  for (const auto& a : adapters) *a.cfg = mnet_nadp_create_cfg_t{a.features, MNET_NETPARAM_UDP, {128, 3, 3}};
  return MNET_OK;
}

// ---- entries ------------------------------------------------------------------------------

mnet_entry_t* mnet_alloc_entry() {
  auto* e = static_cast<mnet_entry_t*>(std::calloc(1, sizeof(mnet_entry_t)));
  if (!e) return nullptr;
  e->lock = mnet_os_rwlock_create();
  if (!e->lock) {
    std::free(e);
    return nullptr;
  }
  mnet_entry_init_record(e);
  // The entry starts with no holder. The first reference comes from the send task or from
  // set_entry_handle, and an entry abandoned before either can be destroyed directly.
  e->ref = 0;
  return e;
}

s32 mnet_entry_rdlock(mnet_entry_t* entry) { return entry ? mnet_os_rwlock_rdlock(entry->lock) : MNET_EINVAL; }
s32 mnet_entry_wrlock(mnet_entry_t* entry) { return entry ? mnet_os_rwlock_wrlock(entry->lock) : MNET_EINVAL; }
s32 mnet_entry_unlock(mnet_entry_t* entry) { return entry ? mnet_os_rwlock_unlock(entry->lock) : MNET_EINVAL; }

// Returns the value after the addition, which is how mnet_put_entry knows it dropped the last
// reference. A null counter also gives 0, so callers check their pointer first.
s32 mnet_atomic_add(s32* value, s32 delta) {
  if (!value) return 0;
  s32 cur = __atomic_load_n(value, __ATOMIC_ACQUIRE);
  // A failed exchange reloads cur with the present value, so the empty loop body retries with
  // fresh data. The weak form may also fail for no reason, which costs just another round.
  while (!__atomic_compare_exchange_n(value, &cur, cur + delta, true, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
  }
  return cur + delta;
}

s32 mnet_atomic_read(const s32* value) { return value ? __atomic_load_n(value, __ATOMIC_ACQUIRE) : 0; }

// Builds the sides asked for in order, each step running only if those before it succeeded.
// Finished parts stay in the entry, so one tear-down handles a failure at any point. On success
// the caller gets no reference of its own; create_instance passes the entry to the table.
mnet_entry_t* create_entry_by_scheme(MNET_HANDLE handle, mnet_scheme_t* scheme, u32 send_ptype, u32 recv_ptype) {
  using namespace mnet_handle;
  if (handle == MNET_INVALID_HANDLE || !scheme) return nullptr;
  const bool with_send = side_built(send_ptype);
  const bool with_recv = side_built(recv_ptype);
  if (!with_send && !with_recv) return nullptr;
  const s32 rc = mnet_init();
  if (rc != MNET_OK) {
    MNET_LOG_E(nullptr, handle, "[core]mnet_init() failed with error = %d\n", rc);
    return nullptr;
  }
  mnet_entry_t* e = mnet_alloc_entry();
  if (!e) return nullptr;
  // Held over the whole construction because the entry joins its send task before the receive side
  // and the policy exist.
  mnet_os_rwlock_wrlock(e->lock);
  e->handle = handle;
  bool ok = true;
  if (with_send) {
    const u32 pt = side_ptype(send_ptype);
    e->send_started = 0;
    e->send_pkt_pool = new_pkt_pool(kSendPktBlocks);
    e->send_frame_pool = new_frame_pool(kEntryFrameBlocks);
    ok = e->send_pkt_pool && e->send_frame_pool;
    if (ok) ok = (e->send_media = make_media(e, &scheme->send_media, pt, TRUE)) != nullptr;
    if (ok) ok = (e->send_packetizer = make_packetizer(e, &scheme->send_packetizer, pt, TRUE)) != nullptr;
    if (ok) {
      media_set_nack(e->send_media, 1, 1);
      // Outgoing data runs from media to packetizer to RTP channel; the receive callback on the
      // packetizer and the adapter's link in attach_nadp carry what comes back the other way.
      media_set_sendto_cb(e->send_media, mnet_media_send_cb, e->send_packetizer);
      packetizer_set_sendto_cb(e->send_packetizer, mnet_packetizer_send_cb, e->send_rtp_channel);
      packetizer_set_recvto_cb(e->send_packetizer, mnet_packetizer_recv_cb, e->send_media);
      ok = attach_nadp(e, &e->send_channels[0], &scheme->send_rtp_nadp, e->send_packetizer, e->send_pkt_pool) ==
           MNET_OK;
    }
    if (ok && scheme->with_rtcp)
      ok = attach_nadp(e, &e->send_channels[1], &scheme->send_rtcp_nadp, e->send_packetizer, e->send_pkt_pool) ==
           MNET_OK;
    if (ok) {
      // Joins the send task only once the send side is complete. The flag records that there is a
      // membership to undo, and whoever exchanges it back to 0 does the removal.
      ok = mnet_send_add_entry(mnet_send_task_pool(), e) == MNET_OK;
      if (ok) __atomic_store_n(&e->in_send_task, 1u, __ATOMIC_RELEASE);
    }
  }
  if (ok && with_recv) {
    const u32 pt = side_ptype(recv_ptype);
    e->recv_started = 0;
    e->recv_pkt_pool = new_pkt_pool(kRecvPktBlocks);
    e->recv_frame_pool = new_frame_pool(kEntryFrameBlocks);
    ok = e->recv_pkt_pool && e->recv_frame_pool;
    if (ok) ok = (e->recv_media = make_media(e, &scheme->recv_media, pt, FALSE)) != nullptr;
    if (ok) ok = (e->recv_packetizer = make_packetizer(e, &scheme->recv_packetizer, pt, FALSE)) != nullptr;
    if (ok) {
      media_set_nack(e->recv_media, 1, 1);
      packetizer_enable_recv_fec(e->recv_packetizer, 0);
      // The links hold the bare entry pointer, so they must be cut in release_parts before the
      // entry's memory is freed.
      media_set_recvto_cb(e->recv_media, deliver_link, e);
      media_set_sendto_cb(e->recv_media, mnet_media_send_cb, e->recv_packetizer);
      packetizer_set_recvto_cb(e->recv_packetizer, mnet_packetizer_recv_cb, e->recv_media);
      packetizer_set_sendto_cb(e->recv_packetizer, recv_packetizer_send_link, e);
      ok = attach_nadp(e, &e->recv_channels[0], &scheme->recv_rtp_nadp, e->recv_packetizer, e->recv_pkt_pool) ==
           MNET_OK;
    }
    if (ok && scheme->with_rtcp)
      ok = attach_nadp(e, &e->recv_channels[1], &scheme->recv_rtcp_nadp, e->recv_packetizer, e->recv_pkt_pool) ==
           MNET_OK;
  }
  if (ok) {
    e->aux_ctx = std::calloc(1, kAuxBlockSize);
    ok = e->aux_ctx != nullptr;
  }
  if (ok) {
    // Every entry has its policy: it keeps the conference mode, which a
    // receive-only entry needs for its delay policy too.
    e->policy = policy_create_instance();
    ok = e->policy != nullptr;
    if (ok) {
      policy_set_owner(e->policy, e);
      __atomic_add_fetch(&e->policy->ref, 1, __ATOMIC_ACQ_REL);
    }
  }
  // Released before the failure path, since mnet_destroy_entry takes this same write lock and
  // would block on it.
  mnet_os_rwlock_unlock(e->lock);
  if (!ok) {
    // A send task holding the half-built entry gives its reference back
    // first, so that the tear-down finds none left.
    if (__atomic_exchange_n(&e->in_send_task, 0u, __ATOMIC_ACQ_REL)) mnet_send_del_entry(mnet_send_task_pool(), e);
    mnet_destroy_entry(e);
    return nullptr;
  }
  return e;
}

s32 mnet_destroy_entry(mnet_entry_t* entry) {
  using namespace mnet_handle;
  if (!entry) return MNET_EINVAL;
  // An entry still referenced is left untouched and the caller gets MNET_EBUSY.
  if (mnet_atomic_read(&entry->ref) != 0) return MNET_EBUSY;
  mnet_os_rwlock_wrlock(entry->lock);
  entry->torn_down = 1;
  parts_t parts;
  take_parts(entry, &parts);
  mnet_os_rwlock_unlock(entry->lock);
  // The parts go after the entry's lock: the media's removal from the pace
  // tasks waits for a pace task that may be delivering into this entry.
  release_parts(&parts);
  hook_unregister_all(entry);
  mnet_os_rwlock_destroy(entry->lock);
  std::memset(entry, 0x0D, sizeof(*entry));
  std::free(entry);
  return MNET_OK;
}

// ---- the creation functions -----------------------------------------------------------------

MNET_HANDLE mnet_create_rt_instance(u32 send_ptype, u32 recv_ptype) {
  // A payload type that builds no side leaves that side out: 96 with 200 gives a send-only
  // instance. If neither side can be built the result is MNET_INVALID_HANDLE.
  return mnet_handle::create_instance(MNET_SCHEME_RT, send_ptype, recv_ptype);
}

MNET_HANDLE mnet_create_live_instance(u32 send_ptype, u32 recv_ptype) {
  return mnet_handle::create_instance(MNET_SCHEME_LIVE, send_ptype, recv_ptype);
}

MNET_HANDLE mnet_create_data_instance(u32 send_ptype, u32 recv_ptype) {
  return mnet_handle::create_instance(MNET_SCHEME_DATA, send_ptype, recv_ptype);
}

// Closes the channels, stops both sides, then gives up the handle. The order matters because the
// calls that clear, reset and stop take the handle and need it still bound. The reference from the
// lookup keeps the entry valid throughout.
s32 mnet_destroy_instance(MNET_HANDLE handle) {
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (!entry) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  // A receive task waiting on the entry's behalf (a stack rebuild) stops
  // waiting: the transports' removal below waits for that task.
  __atomic_store_n(&entry->closing, 1u, __ATOMIC_RELEASE);
  for (s32 type = MNET_CHANNEL_SEND_RTP; type <= MNET_CHANNEL_RECV_RTCP; type++) {
    // The lock covers just the look at the transport and is released before mnet_clear_addr, which
    // is given the handle rather than the locked entry.
    mnet_entry_rdlock(entry);
    mnet_core_channel_t* ch = mnet_get_netchannel(entry, type);
    const bool has_transport = ch && ch->transport;
    mnet_entry_unlock(entry);
    if (has_transport) mnet_clear_addr(handle, type);
  }
  if (entry->send_packetizer) {
    // One destroyer takes the entry out of its send task.
    if (__atomic_exchange_n(&entry->in_send_task, 0u, __ATOMIC_ACQ_REL)) mnet_send_del_entry(mnet_send_task_pool(), entry);
    mnet_reset_send(handle);
    mnet_stop_send(handle);
  }
  if (entry->recv_packetizer) {
    mnet_reset_recv(handle);
    mnet_stop_recv(handle);
  }
  // Drops the table's reference and makes the handle unfindable; the entry itself survives on the
  // reference taken at the top.
  free_entry_handle(handle);
  hook_unregister_all(entry);
  const s32 ref = mnet_atomic_read(&entry->ref);
  mnet_printf("handle %d entry ref = %d\n", handle, ref);
  // Only this function's reference should be left. A higher count is logged but not waited for:
  // the put below then just lowers it, and the last holder's put does the tear-down.
  if (ref != 1) MNET_LOG_E(entry, handle, "destroy channel reference is %d\n", ref);
  mnet_put_entry(entry);
  return MNET_OK;
}
