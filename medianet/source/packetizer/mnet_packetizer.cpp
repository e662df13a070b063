// The packetizer front end: the registry of implementations, instance
// creation and destruction, and the forwarding operations. Each forwarding
// call checks its arguments (-3 at once, without a lock), takes the instance
// lock in its mode, calls the slot when it is filled (else the slot's empty
// result), applies its side effects, releases the lock and traces a failing
// code unless the operation excepts it. A received packet for the media is
// handed up after the lock is released (see the up-calls below).

#include "source/packetizer/mnet_packetizer.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/mnet_log.h"
#include "core/mnet_entry.h"

// A failing code's trace line: negative codes with bit 30 set. An excepted
// code is passed with that bit cleared, so it never traces.
#define PKTZ_TRACE(rc)                                                     \
  do {                                                                     \
    const s32 pktz_rc_ = (rc);                                             \
    if (pktz_rc_ < 0 && (pktz_rc_ & 0x40000000)) MNET_LOG_TRACE_RET(-1, pktz_rc_); \
  } while (0)
// Clearing bit 30 leaves the code negative but makes PKTZ_TRACE skip it: -3 is 0xFFFFFFFD, becomes
// 0xBFFFFFFD, and fails the macro's second test. The altered value is only for the trace; callers
// still return the untouched rc.
#define PKTZ_QUIET(rc) static_cast<s32>(static_cast<u32>(rc) & 0xBFFFFFFFu)

namespace mnet_packetizer {

// A head linked to itself is an empty list, and a walk ends when it comes back to the head.
// Records sit here in the order they registered, which is also the order in which they are offered
// an instance.
list_head g_registry = {&g_registry, &g_registry};
// Atomic because registration and instance creation read it without g_init_guard. Null means that
// start-up has not made the registry yet, and both then answer MNET_ENOTINITED.
std::atomic<mnet_os_mutex_t*> g_registry_mutex{nullptr};
std::mutex g_init_guard;
bool g_inited = false;

// The shared hold for calls that read the instance or move packets. An operation may release the
// lock and take it again in the same mode, as dynamic_rtp does around a switch, so the
// destructor's unlock still matches. What was read from the instance before such a call may be out
// of date after it.
struct ReadHold {
  explicit ReadHold(mnet_packetizer_t* ins) : lock(ins->lock) { mnet_os_rwlock_rdlock(lock); }
  ~ReadHold() { mnet_os_rwlock_unlock(lock); }
  mnet_os_rwlock_t* lock;
};
// The exclusive hold for calls that change the instance. Code running under it must not enter
// another front-end call on the same instance unless it first releases the lock, since those calls
// take the lock themselves.
struct WriteHold {
  explicit WriteHold(mnet_packetizer_t* ins) : lock(ins->lock) { mnet_os_rwlock_wrlock(lock); }
  ~WriteHold() { mnet_os_rwlock_unlock(lock); }
  mnet_os_rwlock_t* lock;
};

// A start, stop or reset: the implementation's operation (0 when it has
// none) under the write lock, then `always` whatever it returned and
// `on_success` only when it succeeded, both under the same hold.
using lifecycle_slot = s32 (*mnet_packetizer_ops_t::*)(mnet_packetizer_t*);
template <typename OnSuccess, typename Always>
s32 run_lifecycle(mnet_packetizer_t* ins, lifecycle_slot slot, OnSuccess on_success, Always always) {
  WriteHold hold(ins);
  // The pointer is copied out before the call because a start on dynamic_rtp can replace the whole
  // ins->ops table while the old operation is still running.
  s32 (*op)(mnet_packetizer_t*) = ins->ops.*slot;
  const s32 rc = op ? op(ins) : MNET_OK;
  // This runs before on_success although it is the later parameter, so a caller passes its success
  // part first and its unconditional part second.
  always();
  if (rc == MNET_OK) on_success();
  return rc;
}
template <typename OnSuccess>
s32 run_lifecycle(mnet_packetizer_t* ins, lifecycle_slot slot, OnSuccess on_success) {
  return run_lifecycle(ins, slot, on_success, [] {});
}

// ---- up-calls: received packets handed to the media without the instance lock ----
//
// The media sends through the packetizer with its own lock held, so the
// packetizer must not hold its lock while it calls into the media. An
// up-call reads the callback and counts itself under the instance lock,
// runs without it, and counts itself out under `up_mutex`; whoever waits
// for the count (a setter of the callback, the destruction) sees it drop
// only after the up-call's last touch of the instance.

std::mutex& up_mutex() {
  // One mutex and one condition serve the up-calls of all instances. As function-local statics
  // they are built on first use, and C++ makes that construction thread-safe.
  static std::mutex m;
  return m;
}
std::condition_variable& up_cond() {
  static std::condition_variable c;
  return c;
}

// A snapshot of one up-call, taken under the instance lock and used after its release. It keeps
// the generation so that up_call_end lowers the same counter that up_call_begin raised, even if
// the callback was changed in between.
struct UpCall {
  data_flow_fn cb = nullptr;
  void* ctx = nullptr;
  u32 gen = 0;
};

// Under the instance lock, either mode. False without a callback.
bool up_call_begin(mnet_packetizer_t* ins, UpCall* up) {
  if (!ins->recvto_cb) return false;
  up->cb = ins->recvto_cb;
  up->ctx = ins->recvto_ctx;
  // The low bit of up_gen picks one of two counters. A relaxed load is enough here: the setter
  // changes up_gen under the write lock, so the instance lock already orders the two.
  up->gen = __atomic_load_n(&ins->up_gen, __ATOMIC_RELAXED) & 1u;
  // The count must rise before the instance lock is released. Otherwise a setter could replace the
  // callback, find the counter at zero and return while this call was still about to use the old
  // context. It is atomic because several readers can get here together under the shared lock.
  __atomic_add_fetch(&ins->up_calls[up->gen], 1u, __ATOMIC_ACQ_REL);
  return true;
}

void up_call_end(mnet_packetizer_t* ins, const UpCall& up) {
  // The counter drops with the mutex held, so a waiter cannot test it, miss the notification and
  // then sleep. It also keeps a destroying thread from going on until this function has finished
  // with the instance.
  std::lock_guard<std::mutex> hold(up_mutex());
  if (__atomic_sub_fetch(&ins->up_calls[up.gen], 1u, __ATOMIC_ACQ_REL) == 0) up_cond().notify_all();
}

// Without the instance lock: until no up-call of the generation runs.
void up_calls_wait(mnet_packetizer_t* ins, u32 gen) {
  // The caller must not be inside an up-call of this instance and generation: its own count could
  // not drop while it waits here.
  std::unique_lock<std::mutex> hold(up_mutex());
  // The condition is shared, so a wake-up may belong to another instance or generation; the
  // predicate is tested again after each one.
  up_cond().wait(hold, [&] { return __atomic_load_n(&ins->up_calls[gen], __ATOMIC_ACQUIRE) == 0; });
}

}  // namespace mnet_packetizer

using mnet_packetizer::ReadHold;
using mnet_packetizer::WriteHold;

s32 packetizer_log_handle(const mnet_packetizer_t* ins) {
  // The handle is -1 while the instance has no owner, which is the case for the log lines written
  // during packetizer_create_instance.
  if (!ins || !ins->owner) return -1;
  return static_cast<s32>(ins->owner->handle);
}

// ---- start-up and registry ----------------------------------------------------------

s32 mnet_init_packetizer() {
  std::lock_guard<std::mutex> guard(mnet_packetizer::g_init_guard);
  if (mnet_packetizer::g_inited) return MNET_OK;
  // The mutex has to exist before the implementations start, because packetizer_register_impl
  // refuses to work without it.
  if (!mnet_packetizer::g_registry_mutex.load()) {
    mnet_list_init(&mnet_packetizer::g_registry);
    mnet_os_mutex_t* m = mnet_os_mutex_create();
    if (!m) {
      PKTZ_TRACE(MNET_ENOMEM);
      return MNET_ENOMEM;
    }
    mnet_packetizer::g_registry_mutex.store(m);
  }
  // dynamic_rtp registers first and so is asked first about each instance. It refuses those whose
  // media type is already known, which leaves them to the records behind it.
  s32 rc = dyn_rtp_init();
  if (rc != MNET_OK) {
    mnet_dump_printf("init dynamic rtp stack failed with %d\n", rc);
    return rc;
  }
  rc = webrtc_rtp_init();
  if (rc != MNET_OK) {
    mnet_dump_printf("init webrtc rtp stack failed with %d\n", rc);
    return rc;
  }
  rc = zrt_rtp_init();
  if (rc != MNET_OK) {
    mnet_dump_printf("init zrt rtp stack failed with %d\n", rc);
    return rc;
  }
  rc = mnet_init_sec();
  if (rc != MNET_OK) {
    mnet_dump_printf("init security failed with %d\n", rc);
    return rc;
  }
  mnet_packetizer::g_inited = true;
  return MNET_OK;
}

s32 packetizer_init_record(mnet_packetizer_t* record, const char* name) {
  if (!record) return MNET_EINVAL;
  record->name = name;
  record->word0 = 0;
  mnet_list_init(&record->list);
  // A count of 1 sets a registry record apart from an instance, which starts at 0:
  // packetizer_destroy_instance answers MNET_EBUSY for a count other than zero.
  record->ref = 1;
  if (!record->lock) record->lock = mnet_os_rwlock_create();
  if (!record->lock) return MNET_ERROR;
  record->word1 = 0;
  record->word2 = 1;
  return MNET_OK;
}

s32 packetizer_register_impl(mnet_packetizer_t* record) {
  mnet_os_mutex_t* m = mnet_packetizer::g_registry_mutex.load();
  if (!m) {
    PKTZ_TRACE(MNET_ENOTINITED);
    return MNET_ENOTINITED;
  }
  // Creation and destruction are the two slots a record must fill. Other slots may stay null, as
  // the forwarding calls test them before use.
  if (!record || !record->ops.create_instance || !record->ops.destroy_instance) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  // A record already in the registry stays where it is (linking it twice
  // would break the list); a start-up that is run again finds it there.
  bool linked = false;
  mnet_os_mutex_lock(m);
  for (list_head* l = mnet_packetizer::g_registry.next; l != &mnet_packetizer::g_registry; l = l->next)
    if (l == &record->list) linked = true;
  if (!linked) mnet_list_add_tail(&record->list, &mnet_packetizer::g_registry);
  mnet_os_mutex_unlock(m);
  return MNET_OK;
}

mnet_packetizer_t* packetizer_create_instance(mnet_packetizer_cfg_t* cfg) {
  if (!cfg) {
    PKTZ_TRACE(MNET_EINVAL);
    return nullptr;
  }
  // The zeroed memory matters: the operation slots, the implementation record, the callbacks and
  // both up-call counters must start as null or zero, since later code tests them to see whether
  // they were set.
  auto* ins = static_cast<mnet_packetizer_t*>(std::calloc(1, sizeof(mnet_packetizer_t)));
  if (!ins) {
    PKTZ_TRACE(MNET_ENOMEM);
    return nullptr;
  }
  ins->lock = mnet_os_rwlock_create();
  ins->bwe_lock = mnet_os_mutex_create();
  // If just one of the two locks was made, it has to be given back before the memory goes, hence
  // the separate tests.
  if (!ins->lock || !ins->bwe_lock) {
    if (ins->lock) mnet_os_rwlock_destroy(ins->lock);
    if (ins->bwe_lock) mnet_os_mutex_destroy(ins->bwe_lock);
    std::free(ins);
    PKTZ_TRACE(MNET_ENOMEM);
    return nullptr;
  }
  mnet_list_init(&ins->list);
  ins->ref = 0;
  ins->cfg.simulate_fec_error = 0;
  ins->cfg.remote_ptype = MNET_PKTZ_PTYPE_NONE;
  ins->cfg.keyframe_request_type = 1;
  ins->cfg.media_type = cfg->media_type;
  ins->cfg.packetizer_type = cfg->packetizer_type;
  ins->cfg.version = cfg->version;
  ins->cfg.channel_id = cfg->channel_id;
  ins->cfg.send = cfg->send;
  // A receiving instance starts with its configured type as home_ptype, and
  // packetizer_set_recv_ptype may replace it later. A sending instance has none.
  ins->home_ptype = cfg->send ? MNET_PKTZ_PTYPE_NONE : cfg->media_type;
  // 0xFF in ptmap means that no mapping is set for that payload type;
  // packetizer_set_send_remote_ptset resets the map to the same value.
  std::memset(ins->cfg.ptmap, 0xFF, sizeof(ins->cfg.ptmap));
  std::memset(&ins->cfg.rtp_ext, 0, sizeof(ins->cfg.rtp_ext));
  // The failing code has been traced inside the call, so nothing is traced here. No implementation
  // owns the instance at this point, and the locks and the memory are all there is to release.
  if (packetizer_create_instance_impl(ins) != MNET_OK) {
    mnet_os_rwlock_destroy(ins->lock);
    mnet_os_mutex_destroy(ins->bwe_lock);
    std::free(ins);
    return nullptr;
  }
  return ins;
}

s32 packetizer_create_instance_impl(mnet_packetizer_t* ins) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_os_mutex_t* m = mnet_packetizer::g_registry_mutex.load();
  if (!m) {
    PKTZ_TRACE(MNET_ENOTINITED);
    return MNET_ENOTINITED;
  }
  // The caller must not hold the instance lock, which is why dynamic_rtp releases it before a
  // switch. The order is instance lock first, registry mutex second. A record's create_instance
  // runs under both, so it must not call the front end for this instance or register an
  // implementation.
  mnet_os_rwlock_wrlock(ins->lock);
  mnet_packetizer_t* winner = nullptr;
  mnet_os_mutex_lock(m);
  for (list_head* l = mnet_packetizer::g_registry.next; l != &mnet_packetizer::g_registry; l = l->next) {
    auto* rec = mnet_list_entry(l, mnet_packetizer_t, list);
    // Any code but MNET_OK just moves on to the next record, lack of memory included. For example,
    // a receiver created with type 255 goes to dynamic_rtp; once a packet has taught it type 96,
    // dynamic_rtp refuses the instance here and the search goes on behind it.
    if (rec->ops.create_instance && rec->ops.create_instance(ins) == MNET_OK) {
      winner = rec;
      break;
    }
  }
  mnet_os_mutex_unlock(m);
  // ins->ops has not been touched on this path, so in a failed switch the previous implementation
  // stays in charge.
  if (!winner) {
    mnet_os_rwlock_unlock(ins->lock);
    PKTZ_TRACE(MNET_ENOTSUPP);
    return MNET_ENOTSUPP;
  }
  // The table is copied by value and under the write lock, so a forwarding call that holds the
  // lock sees either the old set of operations or the new one, not a mixture.
  ins->ops = winner->ops;
  mnet_os_rwlock_unlock(ins->lock);
  return MNET_OK;
}

s32 packetizer_destroy_instance(mnet_packetizer_t* ins) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (__atomic_load_n(&ins->ref, __ATOMIC_ACQUIRE) != 0) {
    PKTZ_TRACE(MNET_EBUSY);
    return MNET_EBUSY;
  }
  // A packet still on its way up may have the media send through this
  // instance: the implementation stays until it is back.
  mnet_packetizer::up_calls_wait(ins, 0);
  // Both counters are waited for, because an up-call stays in the generation it began in even
  // after a change of callback has moved new calls to the other. The wait comes before the write
  // lock, as the media may need this lock to finish its up-call.
  mnet_packetizer::up_calls_wait(ins, 1);
  mnet_os_rwlock_wrlock(ins->lock);
  if (ins->ops.destroy_instance) ins->ops.destroy_instance(ins);
  if (ins->sec_in) sec_destroy_instance(ins->sec_in);
  ins->sec_in = nullptr;
  packetizer_swap_sec_out(ins, nullptr);
  // The lock must be released before it is destroyed, and the instance memory goes last because it
  // holds the pointers to both locks.
  mnet_os_rwlock_unlock(ins->lock);
  mnet_os_rwlock_destroy(ins->lock);
  mnet_os_mutex_destroy(ins->bwe_lock);
  std::free(ins);
  return MNET_OK;
}

// ---- start, stop, reset ---------------------------------------------------------------

s32 packetizer_start_send(mnet_packetizer_t* ins) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  // A missing slot counts as success and also sets running. On a dynamic instance without a
  // payload type, success means only that the start was noted; the switch later clears running and
  // starts the new implementation for real.
  const s32 rc = mnet_packetizer::run_lifecycle(ins, &mnet_packetizer_ops_t::start_send, [&] { ins->running = TRUE; });
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_stop_send(mnet_packetizer_t* ins) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  // If the implementation refuses to stop, running keeps its value.
  const s32 rc = mnet_packetizer::run_lifecycle(ins, &mnet_packetizer_ops_t::stop_send, [&] { ins->running = FALSE; });
  PKTZ_TRACE(rc);
  return rc;
}

// A reset clears the direction's key-frame counters whatever the
// implementation answers; the statistics and the rest only when it succeeded.
s32 packetizer_reset_send(mnet_packetizer_t* ins) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  // The first lambda is the success part and the second the unconditional one, but they run the
  // other way round.
  const s32 rc = mnet_packetizer::run_lifecycle(ins, &mnet_packetizer_ops_t::reset_send, [&] {
    std::memset(&ins->send_data_statis, 0, sizeof(ins->send_data_statis));
    std::memset(&ins->send_fb_statis, 0, sizeof(ins->send_fb_statis));
    ins->cfg.reserved_word = 0;
    ins->cfg.min_rtt = 0;
  }, [&] {
    __atomic_store_n(&ins->cfg.kf_rsp_total, 0u, __ATOMIC_RELAXED);
    __atomic_store_n(&ins->cfg.kf_rsp_ratelimit, 0u, __ATOMIC_RELAXED);
  });
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_start_recv(mnet_packetizer_t* ins) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  const s32 rc = mnet_packetizer::run_lifecycle(ins, &mnet_packetizer_ops_t::start_recv, [&] { ins->running = TRUE; });
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_stop_recv(mnet_packetizer_t* ins) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  const s32 rc = mnet_packetizer::run_lifecycle(ins, &mnet_packetizer_ops_t::stop_recv, [&] { ins->running = FALSE; });
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_reset_recv(mnet_packetizer_t* ins) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  const s32 rc = mnet_packetizer::run_lifecycle(ins, &mnet_packetizer_ops_t::reset_recv, [&] {
    std::memset(&ins->recv_data_statis, 0, sizeof(ins->recv_data_statis));
    std::memset(&ins->recv_fb_statis, 0, sizeof(ins->recv_fb_statis));
    __atomic_store_n(&ins->cfg.app_time, 0ull, __ATOMIC_RELAXED);
  }, [&] {
    __atomic_store_n(&ins->cfg.kf_req_total, 0u, __ATOMIC_RELAXED);
    __atomic_store_n(&ins->cfg.kf_req_ratelimit, 0u, __ATOMIC_RELAXED);
  });
  PKTZ_TRACE(rc);
  return rc;
}

// ---- callbacks and the data path -------------------------------------------------------

s32 packetizer_set_sendto_cb(mnet_packetizer_t* ins, data_flow_fn cb, void* ctx) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  WriteHold hold(ins);
  // Callback and context change under one hold, so a reader under the lock cannot pair a new
  // callback with the old context. Unlike the setter below, this one does not wait for calls in
  // progress.
  ins->sendto_cb = cb;
  ins->sendto_ctx = ctx;
  return MNET_OK;
}

s32 packetizer_set_recvto_cb(mnet_packetizer_t* ins, data_flow_fn cb, void* ctx) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  // The generation to wait for is carried out of the block, so that the lock is free during the
  // wait: an up-call in progress may have the media send through this instance, which needs the
  // lock.
  u32 before;
  {
    WriteHold hold(ins);
    ins->recvto_cb = cb;
    ins->recvto_ctx = ctx;
    // This moves new up-calls to the other counter. With up_gen at 4 the old value gives
    // generation 0 to wait for, while later calls count in generation 1. Overflow does no harm, as
    // the low bit still alternates from 0xFFFFFFFF to 0.
    before = __atomic_fetch_add(&ins->up_gen, 1u, __ATOMIC_RELAXED) & 1u;
  }
  // After this wait the replaced callback is no longer running, so the caller may release its
  // context.
  mnet_packetizer::up_calls_wait(ins, before);
  return MNET_OK;
}

s32 packetizer_recv(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 flags) {
  if (!ins || !pkt) return MNET_EINVAL;
  // The packet's packetizer view is set again from its nadp view on each entry. A packet that
  // dynamic_rtp held back or passes on after a switch therefore starts from the same data the
  // first time and the second.
  pkt->pktz.data = pkt->nadp.data;
  pkt->pktz.datalen = pkt->nadp.datalen;
  pkt->pktz.layer_ts = pkt->nadp.layer_ts;
  mnet_packetizer::UpCall up;
  {
    ReadHold hold(ins);
    // Without a receive operation the packet goes straight up to the media.
    const s32 rc = ins->ops.recv ? ins->ops.recv(ins, pkt, flags) : MNET_PKTZ_HANDUP;
    // Any other code is final. After a switch dynamic_rtp answers MNET_OK, having already passed
    // the packet through a nested packetizer_recv, so it is not handed up a second time here.
    if (rc != MNET_PKTZ_HANDUP) return rc;
    if (!mnet_packetizer::up_call_begin(ins, &up)) return MNET_ENOTINITED;
  }
  const s32 rc = up.cb(up.ctx, pkt, static_cast<s32>(flags));
  // This is the last use of the instance: once the count has dropped, a waiting destruction may
  // free it.
  mnet_packetizer::up_call_end(ins, up);
  return rc;
}

s32 packetizer_app_send(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 flags) {
  if (!ins || !pkt) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  pkt->pktz.data = pkt->media.data;
  pkt->pktz.datalen = pkt->media.datalen;
  // A sent packet is stamped with the current time, whereas a received one keeps the time it came
  // with.
  pkt->pktz.layer_ts = mnet_time_us();
  s32 rc;
  {
    ReadHold hold(ins);
    rc = ins->ops.app_send ? ins->ops.app_send(ins, pkt, flags) : MNET_ENOTSUPP;
  }
  PKTZ_TRACE(rc == MNET_ENOTINITED || rc == MNET_ECONSUMED ? PKTZ_QUIET(rc) : rc);
  return rc;
}

// ---- source ids, payload types, retransmission, extensions --------------------------------

s32 packetizer_set_sourceid(mnet_packetizer_t* ins, char* id, s32 len) {
  if (!ins || !id || len <= 0) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    WriteHold hold(ins);
    rc = ins->ops.set_sourceid ? ins->ops.set_sourceid(ins, id, len) : MNET_ENOTSUPP;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_get_sourceid(mnet_packetizer_t* ins, char* buf, s32* len) {
  if (!ins || !buf || !len || *len <= 0) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    ReadHold hold(ins);
    // Without the slot the call succeeds and leaves buf and *len as the caller passed them, so a
    // caller that needs a default has to preset them. Most getters below behave the same way.
    rc = ins->ops.get_sourceid ? ins->ops.get_sourceid(ins, buf, len) : MNET_OK;
  }
  PKTZ_TRACE(rc == MNET_ENOTINITED ? PKTZ_QUIET(rc) : rc);
  return rc;
}

s32 packetizer_set_remote_sourceid(mnet_packetizer_t* ins, char* id, s32 len) {
  if (!ins || !id || len <= 0) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    WriteHold hold(ins);
    rc = ins->ops.set_remote_sourceid ? ins->ops.set_remote_sourceid(ins, id, len) : MNET_ENOTSUPP;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_get_remote_sourceid(mnet_packetizer_t* ins, char* buf, s32* len) {
  if (!ins || !buf || !len || *len <= 0) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    ReadHold hold(ins);
    rc = ins->ops.get_remote_sourceid ? ins->ops.get_remote_sourceid(ins, buf, len) : MNET_OK;
  }
  PKTZ_TRACE(rc == MNET_ENOTINITED ? PKTZ_QUIET(rc) : rc);
  return rc;
}

s32 packetizer_set_send_ptype(mnet_packetizer_t* ins, u32 pt, u32 pt2) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    WriteHold hold(ins);
    rc = ins->ops.set_send_ptype ? ins->ops.set_send_ptype(ins, pt, pt2) : MNET_ENOTSUPP;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_get_send_ptype(mnet_packetizer_t* ins, u32* pt, u32* pt2) {
  if (!ins || !pt || !pt2) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    ReadHold hold(ins);
    rc = ins->ops.get_send_ptype ? ins->ops.get_send_ptype(ins, pt, pt2) : MNET_OK;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_set_recv_ptype(mnet_packetizer_t* ins, u32 pt, u32 pt2) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    WriteHold hold(ins);
    rc = ins->ops.set_recv_ptype ? ins->ops.set_recv_ptype(ins, pt, pt2) : MNET_ENOTSUPP;
    // A setter may succeed with only the second type valid. On a dynamic instance pt=255 with a
    // usable pt2 stores just pt2 and returns MNET_OK; the test against 128 then keeps 255 from
    // becoming the home type.
    if (rc == MNET_OK && !ins->cfg.send && pt < 128) ins->home_ptype = pt;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_get_recv_ptype(mnet_packetizer_t* ins, u32* pt, u32* pt2) {
  if (!ins || !pt || !pt2) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    ReadHold hold(ins);
    rc = ins->ops.get_recv_ptype ? ins->ops.get_recv_ptype(ins, pt, pt2) : MNET_OK;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_set_rtx(mnet_packetizer_t* ins, mnet_pkt_rtx_cfg_t* cfg) {
  if (!ins || !cfg) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    WriteHold hold(ins);
    rc = ins->ops.set_rtx ? ins->ops.set_rtx(ins, cfg) : MNET_ENOTSUPP;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_get_rtx(mnet_packetizer_t* ins, mnet_pkt_rtx_cfg_t* cfg) {
  if (!ins || !cfg) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    ReadHold hold(ins);
    rc = ins->ops.get_rtx ? ins->ops.get_rtx(ins, cfg) : MNET_OK;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_set_rtp_ext_id(mnet_packetizer_t* ins, mnet_rtp_ext_set* set) {
  if (!ins || !set) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    WriteHold hold(ins);
    // Stored before the slot is called and kept even if the slot fails, so an implementation that
    // reads ins->cfg during the call sees the new set.
    ins->cfg.rtp_ext = *set;
    rc = ins->ops.set_rtp_ext_id ? ins->ops.set_rtp_ext_id(ins, set) : MNET_OK;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_get_rtp_ext_id(mnet_packetizer_t* ins, mnet_rtp_ext_set* set) {
  if (!ins || !set) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  ReadHold hold(ins);
  *set = ins->cfg.rtp_ext;
  return MNET_OK;
}

s32 packetizer_set_rtcp_status(mnet_packetizer_t* ins, s32 status) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    WriteHold hold(ins);
    rc = ins->ops.set_rtcp_status ? ins->ops.set_rtcp_status(ins, status) : MNET_OK;
    // Here the order is reversed: during the call the configuration still holds the old status,
    // and afterwards it takes the new one whatever the slot returned.
    ins->cfg.rtcp_status = status;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_set_send_csrcset(mnet_packetizer_t* ins, mnet_csrc_set_t* set) {
  if (!ins || !set) return MNET_EINVAL;
  WriteHold hold(ins);
  ins->cfg.csrc = *set;
  // The whole set is copied first and the count cut afterwards, so the stored num stays within
  // MNET_PKTZ_MAX_CSRC.
  if (ins->cfg.csrc.num > MNET_PKTZ_MAX_CSRC) ins->cfg.csrc.num = MNET_PKTZ_MAX_CSRC;
  return MNET_OK;
}

s32 packetizer_set_send_remote_ptset(mnet_packetizer_t* ins, mnet_map_set_t* set) {
  if (!ins || !set) return MNET_EINVAL;
  WriteHold hold(ins);
  ins->cfg.remote_ptype = set->map[0][1];
  // The map is rebuilt from scratch, so pairs from an earlier set do not survive.
  std::memset(ins->cfg.ptmap, 0xFF, sizeof(ins->cfg.ptmap));
  const u32 n = set->num < MNET_PKTZ_MAP_SET_MAX ? set->num : MNET_PKTZ_MAP_SET_MAX;
  for (u32 i = 0; i < n; ++i) {
    const u8 local = set->map[i][0];
    const u8 remote = set->map[i][1];
    // Payload types have 7 bits, so a local type of 128 or more is skipped, and a pair that
    // changes nothing keeps the 0xFF mark. With the pairs 96 to 100, 97 to 97 and 200 to 98, only
    // ptmap[96] is set, to 100.
    if (local >= 128 || local == remote) continue;
    ins->cfg.ptmap[local] = remote;
  }
  return MNET_OK;
}

s32 packetizer_enable_strip_rtp_ex(mnet_packetizer_t* ins, BOOL32 enable) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  WriteHold hold(ins);
  ins->cfg.strip = enable;
  return MNET_OK;
}

s32 packetizer_set_simulate_recv_fec_error_status(mnet_packetizer_t* ins, u32 value) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  WriteHold hold(ins);
  ins->cfg.simulate_fec_error = value;
  return MNET_OK;
}

s32 packetizer_set_csum_status(mnet_packetizer_t* ins, BOOL32 on) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    WriteHold hold(ins);
    rc = ins->ops.set_csum_status ? ins->ops.set_csum_status(ins, on) : MNET_OK;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_get_recv_network_status(mnet_packetizer_t* ins, mnet_network_status_t* st) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    ReadHold hold(ins);
    rc = ins->ops.get_recv_network_status ? ins->ops.get_recv_network_status(ins, st) : MNET_OK;
  }
  PKTZ_TRACE(rc == MNET_ENOTINITED ? PKTZ_QUIET(rc) : rc);
  return rc;
}

s32 packetizer_set_avsync_id(mnet_packetizer_t* ins, void* id, s32 len) {
  // A null id is accepted when there is no length to go with it. On a dynamic instance a length of
  // 0 empties the stored name, and the switch then has no name to re-apply.
  if (!ins || (!id && len > 0)) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    WriteHold hold(ins);
    rc = ins->ops.set_avsync_id ? ins->ops.set_avsync_id(ins, id, len) : MNET_ENOTSUPP;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_get_remote_avsync_id(mnet_packetizer_t* ins, char* buf, s32* len) {
  if (!ins || !buf || !len) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    ReadHold hold(ins);
    if (ins->ops.get_remote_avsync_id) {
      rc = ins->ops.get_remote_avsync_id(ins, buf, len);
    } else {
      // The terminator is written only if the buffer has room for it; the reported length is 0
      // either way.
      if (*len > 0) buf[0] = '\0';
      *len = 0;
      rc = MNET_OK;
    }
  }
  PKTZ_TRACE(rc == MNET_ENOTINITED || rc == MNET_ENOENT ? PKTZ_QUIET(rc) : rc);
  return rc;
}

// ---- FEC and bandwidth ----------------------------------------------------------------------

s32 packetizer_set_send_fec(mnet_packetizer_t* ins, mnet_alfec_param_t* param) {
  if (!ins || !param) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    WriteHold hold(ins);
    rc = ins->ops.set_send_fec ? ins->ops.set_send_fec(ins, param) : MNET_ENOTSUPP;
  }
  // A missing slot is an ordinary answer here, since dynamic_rtp does not fill this one, and so it
  // is not traced.
  PKTZ_TRACE(rc == MNET_ENOTSUPP ? PKTZ_QUIET(rc) : rc);
  return rc;
}

s32 packetizer_enable_send_fec(mnet_packetizer_t* ins, BOOL32 enable) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    WriteHold hold(ins);
    // Kept whatever the slot answers. dynamic_rtp has no FEC slots, so this field is what carries
    // the choice to the new implementation when the switch applies it again.
    ins->cfg.fec_enable = enable;
    rc = ins->ops.enable_send_fec ? ins->ops.enable_send_fec(ins, enable) : MNET_OK;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_enable_recv_fec(mnet_packetizer_t* ins, BOOL32 enable) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    WriteHold hold(ins);
    // This is the same field that packetizer_enable_send_fec writes, so the later of the two calls
    // decides its value.
    ins->cfg.fec_enable = enable;
    rc = ins->ops.enable_recv_fec ? ins->ops.enable_recv_fec(ins, enable) : MNET_OK;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_get_send_receivers(mnet_packetizer_t* ins, u32* count, mnet_send_receiver_t* table) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    ReadHold hold(ins);
    rc = ins->ops.get_send_receivers ? ins->ops.get_send_receivers(ins, count, table) : MNET_ENOTSUPP;
  }
  PKTZ_TRACE(rc == MNET_ENOTINITED || rc == MNET_ENOTSUPP ? PKTZ_QUIET(rc) : rc);
  return rc;
}

s32 packetizer_get_send_fec_state(mnet_packetizer_t* ins, mnet_send_fec_status_t* st) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    ReadHold hold(ins);
    rc = ins->ops.get_send_fec_state ? ins->ops.get_send_fec_state(ins, st) : MNET_OK;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_get_send_nack_state(mnet_packetizer_t* ins, mnet_send_nack_status_t* st) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    ReadHold hold(ins);
    rc = ins->ops.get_send_nack_state ? ins->ops.get_send_nack_state(ins, st) : MNET_OK;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_get_recv_fec_state(mnet_packetizer_t* ins, mnet_recv_fec_status_t* st) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    ReadHold hold(ins);
    rc = ins->ops.get_recv_fec_state ? ins->ops.get_recv_fec_state(ins, st) : MNET_OK;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_enable_send_bwe(mnet_packetizer_t* ins, mnet_pkt_bwe_cfg_t* cfg) {
  if (!ins || !cfg) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    WriteHold hold(ins);
    // The values are copied before the slot is called. dynamic_rtp accepts the call without
    // storing anything, so this copy is what remains of them after a switch.
    ins->cfg.bwe_send = 1;
    ins->cfg.bwe_enable = cfg->enable;
    ins->cfg.bwe_max = cfg->max;
    ins->cfg.bwe_min = cfg->min;
    ins->cfg.bwe_start = cfg->start;
    ins->cfg.bwe_share = cfg->share;
    ins->cfg.bwe_cbctx = cfg->cbctx;
    ins->cfg.bwe_cbfunc = cfg->cbfunc;
    rc = ins->ops.enable_send_bwe ? ins->ops.enable_send_bwe(ins, cfg) : MNET_ENOTSUPP;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_enable_recv_bwe(mnet_packetizer_t* ins, mnet_pkt_bwe_cfg_t* cfg) {
  if (!ins || !cfg) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    WriteHold hold(ins);
    // Only the direction and the enable flag change; limits and callback from an earlier send call
    // stay as they were.
    ins->cfg.bwe_send = 0;
    ins->cfg.bwe_enable = cfg->enable;
    rc = ins->ops.enable_recv_bwe ? ins->ops.enable_recv_bwe(ins, cfg) : MNET_ENOTSUPP;
  }
  PKTZ_TRACE(rc);
  return rc;
}

s32 packetizer_set_send_bwe_bitrate(mnet_packetizer_t* ins, u32 bitrate) {
  if (!ins) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    WriteHold hold(ins);
    ins->cfg.bwe_bitrate = bitrate;
    rc = ins->ops.set_send_bwe_bitrate ? ins->ops.set_send_bwe_bitrate(ins, bitrate) : MNET_ENOTSUPP;
  }
  PKTZ_TRACE(rc == MNET_ENOTSUPP ? PKTZ_QUIET(rc) : rc);
  return rc;
}

s32 packetizer_get_send_bwe_status(mnet_packetizer_t* ins, u32* count, mnet_bwe_receiver_t* table) {
  if (!ins || !count || !table) {
    PKTZ_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    ReadHold hold(ins);
    if (ins->ops.get_send_bwe_status) {
      rc = ins->ops.get_send_bwe_status(ins, count, table);
    } else {
      *count = 0;
      // Without the slot the caller gets an empty table along with a failure, and unlike in
      // several other getters this code is traced.
      rc = MNET_ENOTINITED;
    }
  }
  PKTZ_TRACE(rc);
  return rc;
}

// Bitstream versions are not kept: both calls answer success without looking at their arguments, a
// null instance included.
s32 packetizer_get_bitstream_ver(mnet_packetizer_t*) { return MNET_OK; }
s32 packetizer_set_bitstream_ver(mnet_packetizer_t*, u32, mnet_packetizer_cfg_t*) { return MNET_OK; }

s32 packetizer_store_text(char* dst, size_t size, const void* text, s32 len) {
  if (dst == nullptr || size == 0 || len < 0 || (text == nullptr && len > 0)) return MNET_EINVAL;
  // One byte is reserved for the terminator, and longer text is cut without an error. With a size
  // of 257 and a length of 300, n is 256 and the terminator goes to dst[256]. The casts are sound
  // because a negative length was refused above.
  const size_t n = static_cast<size_t>(len) < size - 1 ? static_cast<size_t>(len) : size - 1;
  if (n > 0) std::memcpy(dst, text, n);
  dst[n] = '\0';
  return MNET_OK;
}

s32 packetizer_store_rtx(const mnet_pkt_rtx_cfg_t* cfg, u32* id, u32* word) {
  // Storing takes exactly 4 bytes, while loading accepts any buffer of at least 4. On failure the
  // outputs are left alone.
  if (cfg == nullptr || cfg->id == nullptr || cfg->len != 4) return MNET_EINVAL;
  std::memcpy(id, cfg->id, 4);
  *word = cfg->word;
  return MNET_OK;
}

s32 packetizer_load_rtx(mnet_pkt_rtx_cfg_t* cfg, u32 id, u32 word) {
  if (cfg == nullptr || cfg->id == nullptr || cfg->len < 4) return MNET_EINVAL;
  // The bytes go out in the memory order they were stored in, so an id survives a store and load
  // unchanged on either byte order. The caller supplies the buffer behind cfg->id, with cfg->len
  // as its size on entry and 4 on return.
  std::memcpy(cfg->id, &id, 4);
  cfg->word = word;
  cfg->len = 4;
  return MNET_OK;
}

s32 packetizer_store_id(u32* dst, const char* id, s32 len) {
  if (id == nullptr || len <= 0) return MNET_EINVAL;
  u32 v = 0;
  // Shorter ids are filled up with zero bytes and longer ones cut to their first 4: the two bytes
  // 12 34 are stored as 12 34 00 00. An id of zero bytes alone looks unset to dynamic_rtp, which
  // then does not pass it on at a switch.
  std::memcpy(&v, id, static_cast<size_t>(len < 4 ? len : 4));
  *dst = v;
  return MNET_OK;
}

s32 packetizer_load_id(u32 v, char* buf, s32* len) {
  // On entry *len is the size of the buffer; a smaller one is refused rather than given part of
  // the id.
  if (buf == nullptr || len == nullptr || *len < 4) return MNET_EINVAL;
  std::memcpy(buf, &v, 4);
  *len = 4;
  return MNET_OK;
}

BOOL32 packetizer_pkt_is_rtcp(const u8* data, s32 len) {
  if (data == nullptr || len < 2) return FALSE;
  // The whole byte is compared, with the RTP marker bit included. An RTP packet with the marker
  // set and payload type 72 has 128 + 72 = 200 here and counts as RTCP, so types 64, 67 and 72 to
  // 79 cannot be told apart from it.
  const u8 t = data[1];
  return (t == 192 || t == 195 || (t >= 200 && t <= 207)) ? TRUE : FALSE;
}

BOOL32 packetizer_pkt_invalid(const u8* data, s32 len) {
  // No data is reported as not invalid, so a caller has to check for null and for its own minimum
  // length, as dynamic_rtp does.
  if (data == nullptr || len < 1) return FALSE;
  // The top two bits are the version: 0x80 >> 6 is 2, and such a packet passes at any length.
  if ((data[0] >> 6) == 2) return FALSE;
  if (len >= 12) return TRUE;
  // With a wrong version, 10 bytes of type 200 are invalid, but 10 bytes of type 96 are not.
  if (len >= 8) return packetizer_pkt_is_rtcp(data, len);
  if (len >= 4) return data[1] == 202 ? TRUE : FALSE;
  return FALSE;
}
