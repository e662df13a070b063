/*
 * Guards a send queue instance with its lock, checks arguments and capability bits, and forwards
 * the work to the implementation's ops slots. Setters call the slot first and store the settings
 * here once it has succeeded, so a refusal leaves the stored record as it was. Changes to the
 * burst records go through running_mode_adjust, which derives the mode, ratio and delay limit in
 * force. On enqueue, dync_bw_strategy uses those values to move max_bw, and its changes reach the
 * queue through set_dync_bw and set_bw_locked. An instance must come from aqos_create_instance,
 * which makes the lock the later calls rely on.
 */
#include "source/adapter/mnet_aqos.h"

#include "common/mnet_log.h"
#include "source/adapter/aqos_impl_v1.h"

namespace mnet_aqos {

mnet_aqos_t* g_impl = nullptr;
// Shared by all instances and accessed with relaxed atomics, since the switch and the value are
// independent settings. A change re-rates no instance by itself; it counts from the next
// set_dync_bw.
u32 g_ceiling_on = 1;
u32 g_ceiling = MNET_AQOS_DEFAULT_BW_CEILING;

// Takes the instance lock for reading or writing and releases it at the end
// of the scope.
class InsLock {
 public:
  InsLock(mnet_aqos_t* ins, bool write) : lock_(ins->lock) {
    // A null lock means no locking at all, here and in the destructor.
    if (lock_) write ? mnet_os_rwlock_wrlock(lock_) : mnet_os_rwlock_rdlock(lock_);
  }
  ~InsLock() {
    if (lock_) mnet_os_rwlock_unlock(lock_);
  }
  // A copy would unlock the same lock a second time.
  InsLock(const InsLock&) = delete;
  InsLock& operator=(const InsLock&) = delete;

 private:
  mnet_os_rwlock_t* lock_;
};

u32 ratio_or_100(u32 r) { return r ? r : 100u; }

u64 ceiling_bps() {
  u32 c = __atomic_load_n(&g_ceiling, __ATOMIC_RELAXED);
  // The default of 21 gives 22,020,096 bit/s. The 64-bit product keeps large ceilings from
  // wrapping.
  return static_cast<u64>(c ? c : MNET_AQOS_DEFAULT_BW_CEILING) * 1048576ull;
}

// The rate that ratio percent of bw allows: 2,000,000 at 150 gives 3,000,000. The product is
// formed in 64 bits and saturates, because 40,000,000 * 150 already exceeds 32 bits.
u32 cap_of(u32 bw, u32 ratio) {
  u64 c = static_cast<u64>(bw) * ratio / 100u;
  return c > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(c);
}

// Applies a bandwidth record under the caller's lock. A record whose max_bw
// is below its bw has max_bw raised to bw first (written back), so the
// invariant max_bw >= bw always holds and the queue is never re-rated below
// the nominal rate.
s32 set_bw_locked(mnet_aqos_t* ins, mnet_aqos_cfg_t* cfg) {
  if (cfg->max_bw < cfg->bw) cfg->max_bw = cfg->bw;
  if (ins->ops.set_bw) {
    s32 rc = ins->ops.set_bw(ins, cfg);
    // Returning here keeps cfg, history and burst status describing the rate the queue still runs
    // at.
    if (rc != MNET_OK) return rc;
  }
  ins->cfg.bw = cfg->bw;
  ins->cfg.max_burst_bw = cfg->max_burst_bw;
  ins->cfg.max_bw = cfg->max_bw;
  ins->pkt_overhead = MNET_AQOS_PKT_OVERHEAD;
  if (cfg->max_bw > ins->history_max_bw) ins->history_max_bw = cfg->max_bw;
  // Nonzero exactly while max_bw stands above bw; dync_bw_strategy reads it to know whether there
  // is a burst to end.
  ins->burst_status = cfg->max_bw != cfg->bw ? 1u : 0u;
  return MNET_OK;
}

// Changes max_bw alone, under the caller's write lock. The ceiling limits bursts, not the nominal
// rate: with bw at 30,000,000 and the default ceiling, the value is cut to 22,020,096 and
// set_bw_locked lifts it back to 30,000,000.
s32 set_dync_bw(mnet_aqos_t* ins, u32 new_bw) {
  u64 n = new_bw;
  if (__atomic_load_n(&g_ceiling_on, __ATOMIC_RELAXED) && n > ceiling_bps()) n = ceiling_bps();
  if (static_cast<u32>(n) == ins->cfg.max_bw) return MNET_OK;
  mnet_aqos_cfg_t rec{ins->cfg.bw, static_cast<u32>(n), ins->cfg.max_burst_bw};
  return set_bw_locked(ins, &rec);
}

// For callers already holding the instance lock, such as dync_bw_strategy; aqos_get_status would
// take it again.
s32 get_status_locked(mnet_aqos_t* ins, mnet_aqos_status_t* out) {
  if (!ins->ops.get_status) return MNET_ENOTSUPP;
  return ins->ops.get_status(ins, out);
}

// Recomputes the running fields from the stored records and pulls max_bw back if the new mode
// allows less. It needs the write lock and must run after a change to vbr, workaround or policy.
s32 running_mode_adjust(mnet_aqos_t* ins) {
  // A workaround in force replaces the vbr record, while a policy can only lower the result: vbr
  // mode 2 with policy mode 1 runs as mode 1, and vbr mode 1 with policy mode 2 stays at 1.
  s32 mode = ins->workaround_set ? ins->workaround.vbr_mode : ins->vbr.vbr_mode;
  if (ins->policy_set && ins->policy.vbr_mode < mode) mode = ins->policy.vbr_mode;
  ins->running_mode = mode;
  ins->running_limit = 0;
  if (mode == 1 || mode == 2) {
    // The policy's limit counts only when its own mode is the one running. With policy mode 2 but
    // a running mode of 1, the default of 100 ms applies.
    ins->running_limit = (ins->policy_set == 1 && ins->policy.limit_queue_size != 0 && ins->policy.vbr_mode == mode)
                             ? ins->policy.limit_queue_size
                             : MNET_AQOS_DEFAULT_LIMIT_QUEUE_SIZE;
  }
  ins->running_ratio = 0;
  s32 rc = MNET_OK;
  if (mode == 0) {
    // A bw of 0 means no bandwidth has been set yet, so there is no rate to return to.
    if (ins->cfg.bw != 0 && ins->cfg.max_bw != ins->cfg.bw) rc = set_dync_bw(ins, ins->cfg.bw);
  } else if (mode == 1) {
    ins->running_ratio = ratio_or_100(ins->workaround_set ? ins->workaround.vbr_ratio : ins->vbr.vbr_ratio);
    u32 cap = cap_of(ins->cfg.bw, ins->running_ratio);
    // With bw 1,000,000 and ratio 150, a max_bw of 1,800,000 drops to 1,500,000. A ratio below 100
    // ends at bw, since set_bw_locked does not go lower.
    if (ins->cfg.bw != 0 && ins->cfg.max_bw > cap) rc = set_dync_bw(ins, cap);
  }
  MNET_LOG_I(nullptr, -1, "[h=%d] Current running status: mode=%ld, ratio=%lu, limit=%lu\n",
             static_cast<int>(ins->id), static_cast<long>(ins->running_mode),
             static_cast<unsigned long>(ins->running_ratio), static_cast<unsigned long>(ins->running_limit));
  return rc;
}

// For each frame-end packet before it is queued: raises max_bw while the
// queue (with this packet) is longer than the running limit, and ends the
// burst after five packets in a row that would stay within the limit at the
// nominal rate.
s32 dync_bw_strategy(mnet_aqos_t* ins, mnet_pkt_t* pkt) {
  if (ins->running_mode != 1 && ins->running_mode != 2) return MNET_OK;
  // These guards also protect the divisions by max_bw, limit and bw below.
  if (ins->cfg.bw == 0 || ins->cfg.max_bw == 0 || ins->running_limit == 0) return MNET_OK;
  mnet_aqos_status_t st{};
  s32 rc = get_status_locked(ins, &st);
  if (rc != MNET_OK) return rc;
  u64 len = pkt->nadp.datalen > 0 ? static_cast<u64>(pkt->nadp.datalen) : 0;
  // Bytes * 8000 / (bit/s) gives milliseconds: a 1208-byte payload plus 42 bytes of overhead takes
  // 10 ms at 1,000,000 bit/s.
  u64 pkt_delay = (len + ins->pkt_overhead) * 8000ull / ins->cfg.max_bw;
  u64 expected = st.cur_queue_delay + pkt_delay;
  const u64 limit = ins->running_limit;
  if (expected == limit) return MNET_OK;
  if (expected > limit) {
    // The rate rises by the percentage the delay exceeds the limit, and by at least 10. With a
    // limit of 100 and 150 ms expected, 1,000,000 becomes 1,500,000; with 103 ms expected it
    // becomes 1,100,000.
    u64 over = (expected - limit) * 100u / limit;
    if (over < 10) over = 10;
    ins->under_limit_count = 0;
    u64 n = static_cast<u64>(ins->cfg.max_bw) * (100u + over) / 100u;
    if (ins->running_mode == 1) {
      // Constrained burst stops at the ratio's cap; mode 2 is held only by the ceiling, if that is
      // on, and the 32-bit range.
      u64 cap = cap_of(ins->cfg.bw, ins->running_ratio);
      if (n > cap) n = cap;
    }
    if (n > 0xFFFFFFFFull) n = 0xFFFFFFFFull;
    return set_dync_bw(ins, static_cast<u32>(n));
  }
  if (ins->burst_status == 0) return MNET_OK;
  // Rescales the delay to the nominal rate: 60 ms at 1,500,000 would be 90 ms at 1,000,000.
  // Testing this value rather than expected avoids ending a burst that would at once be needed
  // again.
  u64 at_bw = expected * ins->cfg.max_bw / ins->cfg.bw;
  if (at_bw > limit) {
    ins->under_limit_count = 0;
    return MNET_OK;
  }
  // One packet over the limit at the nominal rate restarts the count, so a brief dip in the queue
  // does not end the burst.
  if (++ins->under_limit_count >= 5) {
    ins->under_limit_count = 0;
    return set_dync_bw(ins, ins->cfg.bw);
  }
  return MNET_OK;
}

// Leaves the vbr, workaround and policy records alone; running_mode_adjust can rebuild the mode,
// ratio and limit from them.
void clear_running(mnet_aqos_t* ins) {
  ins->running_mode = 0;
  ins->running_ratio = 0;
  ins->running_limit = 0;
  ins->history_max_bw = 0;
  ins->under_limit_count = 0;
  ins->burst_status = 0;
}

}  // namespace mnet_aqos


s32 aqos_register_impl(mnet_aqos_t* impl) {
  if (!impl) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  __atomic_store_n(&mnet_aqos::g_impl, impl, __ATOMIC_RELEASE);
  return MNET_OK;
}

mnet_aqos_t* aqos_registered_impl() { return __atomic_load_n(&mnet_aqos::g_impl, __ATOMIC_ACQUIRE); }

s32 mnet_init_aqos() { return aqos_v1_init(); }

// Returns an instance with shaping off and all settings zeroed, or null on failure. The create
// slot runs before the instance has a lock, so the pointer must not be shared until this returns.
mnet_aqos_t* aqos_create_instance(mnet_aqos_t* impl, mnet_aqos_create_cfg_t* create_cfg) {
  if (!impl || !impl->ops.create_instance || !create_cfg) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return nullptr;
  }
  mnet_aqos_t* ins = impl->ops.create_instance(create_cfg->pkt_pool);
  if (!ins) {
    MNET_LOG_TRACE_RET(-1, MNET_ERROR);
    return nullptr;
  }
  ins->id = static_cast<u32>(create_cfg->handle & 0xFFFFFFFFull);
  ins->enabled = 0;
  ins->cfg = mnet_aqos_cfg_t{};
  ins->delay = mnet_delay_cfg_t{};
  ins->reorder = mnet_reorder_cfg_t{};
  ins->pkt_overhead = 0;
  ins->vbr = mnet_vbr_cfg_t{};
  ins->workaround = mnet_workaround_cfg_t{};
  ins->workaround_set = 0;
  ins->policy = mnet_aqos_policy_cfg_t{};
  ins->policy_set = 0;
  mnet_aqos::clear_running(ins);
  ins->lock = mnet_os_rwlock_create();
  if (!ins->lock) {
    // The instance already belongs to the implementation, so it is given back through the destroy
    // slot; the null lock is skipped there.
    aqos_destroy_instance(ins);
    MNET_LOG_E(nullptr, -1, "[aqos]create rwlock failed\n");
    MNET_LOG_TRACE_RET(-1, MNET_ENOTINITED);
    return nullptr;
  }
  return ins;
}

// Refuses with MNET_EBUSY while references remain, leaving the instance untouched. The lock is
// destroyed before the slot runs, so no other call on this instance may be running or waiting.
s32 aqos_destroy_instance(mnet_aqos_t* ins) {
  if (!ins || !ins->ops.destroy_instance) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (__atomic_load_n(&ins->refcount, __ATOMIC_ACQUIRE) != 0) {
    MNET_LOG_TRACE_RET(-1, MNET_EBUSY);
    return MNET_EBUSY;
  }
  if (ins->lock) {
    mnet_os_rwlock_destroy(ins->lock);
    ins->lock = nullptr;
  }
  s32 rc = ins->ops.destroy_instance(ins);
  if (rc < 0) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

// Used before InsLock is built, because the lock is read through ins.
#define MNET_AQOS_CHECK(cond)          \
  do {                                 \
    if (!(cond)) {                     \
      MNET_LOG_TRACE_RET(-1, MNET_EINVAL); \
      return MNET_EINVAL;              \
    }                                  \
  } while (0)

// Evaluates its argument once, logs negative results and returns; an InsLock in scope still
// unlocks. The local is rc_ because callers pass a variable named rc, which would otherwise
// initialize itself.
#define MNET_AQOS_RET(rc)                        \
  do {                                           \
    s32 rc_ = (rc);                              \
    if (rc_ < 0) MNET_LOG_TRACE_RET(-1, rc_);    \
    return rc_;                                  \
  } while (0)

s32 aqos_get_vbr_status(mnet_aqos_t* ins, mnet_aqos_vbr_status_t* out) {
  MNET_AQOS_CHECK(ins && out);
  mnet_aqos::InsLock l(ins, false);
  out->running_mode = ins->running_mode;
  out->history_max_bw = ins->history_max_bw;
  out->burst_status = ins->burst_status;
  return MNET_OK;
}

s32 aqos_set_vbr(mnet_aqos_t* ins, mnet_vbr_cfg_t* cfg) {
  MNET_AQOS_CHECK(ins && cfg);
  mnet_aqos::InsLock l(ins, true);
  ins->vbr = *cfg;
  MNET_AQOS_RET(mnet_aqos::running_mode_adjust(ins));
}

s32 aqos_get_vbr(mnet_aqos_t* ins, mnet_vbr_cfg_t* out) {
  MNET_AQOS_CHECK(ins && out);
  mnet_aqos::InsLock l(ins, false);
  *out = ins->vbr;
  return MNET_OK;
}

s32 aqos_set_workaround(mnet_aqos_t* ins, mnet_workaround_cfg_t* cfg) {
  MNET_AQOS_CHECK(ins && cfg);
  mnet_aqos::InsLock l(ins, true);
  ins->workaround = *cfg;
  // Both fields must be nonzero for the workaround to take over. Mode 2 with ratio 0 is stored but
  // not in force, and the vbr record decides again.
  ins->workaround_set = (cfg->vbr_mode != 0 && cfg->vbr_ratio != 0) ? 1u : 0u;
  MNET_AQOS_RET(mnet_aqos::running_mode_adjust(ins));
}

s32 aqos_set_policy(mnet_aqos_t* ins, mnet_aqos_policy_cfg_t* cfg) {
  MNET_AQOS_CHECK(ins && cfg);
  mnet_aqos::InsLock l(ins, true);
  // Once a policy is set, a new one may only lower the mode, or keep it with an equal or larger
  // delay limit. After mode 1 with limit 200, mode 1 with 100 is refused while mode 1 with 300 or
  // mode 0 is accepted. aqos_reset lifts this restriction.
  if (ins->policy_set) {
    bool ok = cfg->vbr_mode < ins->policy.vbr_mode ||
              (cfg->vbr_mode == ins->policy.vbr_mode && cfg->limit_queue_size >= ins->policy.limit_queue_size);
    if (!ok) MNET_AQOS_RET(MNET_EINVAL);
  }
  ins->policy = *cfg;
  ins->policy_set = 1;
  MNET_AQOS_RET(mnet_aqos::running_mode_adjust(ins));
}

s32 aqos_set_bw(mnet_aqos_t* ins, mnet_aqos_cfg_t* cfg) {
  MNET_AQOS_CHECK(ins && cfg);
  mnet_aqos::InsLock l(ins, true);
  if (!(ins->feature & MNET_AQOS_FEATURE_BW)) MNET_AQOS_RET(MNET_ENOTSUPP);
  if (ins->running_mode == 2 || ins->running_mode == 1) {
    // A burst already under way survives a new nominal rate. In mode 1 with ratio 150, a max_bw of
    // 1,500,000 meeting a new bw of 800,000 is first kept, then cut to the cap of 1,200,000.
    if (ins->cfg.max_bw > cfg->max_bw) cfg->max_bw = ins->cfg.max_bw;
    if (ins->running_mode == 1) {
      u32 cap = mnet_aqos::cap_of(cfg->bw, ins->running_ratio);
      if (cfg->max_bw > cap) cfg->max_bw = cap;
    }
  } else {
    // Without a burst mode the caller's max_bw is ignored.
    cfg->max_bw = cfg->bw;
  }
  MNET_AQOS_RET(mnet_aqos::set_bw_locked(ins, cfg));
}

s32 aqos_get_bw(mnet_aqos_t* ins, mnet_aqos_cfg_t* out) {
  MNET_AQOS_CHECK(ins && out);
  mnet_aqos::InsLock l(ins, false);
  if (!(ins->feature & MNET_AQOS_FEATURE_BW)) MNET_AQOS_RET(MNET_ENOTSUPP);
  // An implementation with its own getter answers from its own state; otherwise the record kept
  // here is copied.
  if (ins->ops.get_bw) MNET_AQOS_RET(ins->ops.get_bw(ins, out));
  *out = ins->cfg;
  return MNET_OK;
}

s32 aqos_set_delay(mnet_aqos_t* ins, mnet_delay_cfg_t* cfg) {
  MNET_AQOS_CHECK(ins && cfg);
  mnet_aqos::InsLock l(ins, true);
  if (!(ins->feature & MNET_AQOS_FEATURE_BW)) MNET_AQOS_RET(MNET_ENOTSUPP);
  if (ins->ops.set_delay) {
    s32 rc = ins->ops.set_delay(ins, cfg);
    if (rc != MNET_OK) MNET_AQOS_RET(rc);
  }
  ins->delay = *cfg;
  return MNET_OK;
}

s32 aqos_get_delay(mnet_aqos_t* ins, mnet_delay_cfg_t* out) {
  MNET_AQOS_CHECK(ins && out);
  mnet_aqos::InsLock l(ins, false);
  if (!(ins->feature & MNET_AQOS_FEATURE_BW)) MNET_AQOS_RET(MNET_ENOTSUPP);
  if (ins->ops.get_delay) MNET_AQOS_RET(ins->ops.get_delay(ins, out));
  *out = ins->delay;
  return MNET_OK;
}

s32 aqos_get_status(mnet_aqos_t* ins, mnet_aqos_status_t* out) {
  MNET_AQOS_CHECK(ins && out);
  mnet_aqos::InsLock l(ins, false);
  MNET_AQOS_RET(mnet_aqos::get_status_locked(ins, out));
}

s32 aqos_set_reorder(mnet_aqos_t* ins, mnet_reorder_cfg_t* cfg) {
  MNET_AQOS_CHECK(ins && cfg);
  mnet_aqos::InsLock l(ins, true);
  if (!(ins->feature & MNET_AQOS_FEATURE_REORDER)) MNET_AQOS_RET(MNET_ENOTSUPP);
  if (ins->ops.set_reorder) {
    s32 rc = ins->ops.set_reorder(ins, cfg);
    if (rc != MNET_OK) MNET_AQOS_RET(rc);
  }
  ins->reorder = *cfg;
  return MNET_OK;
}

s32 aqos_get_reorder(mnet_aqos_t* ins, mnet_reorder_cfg_t* out) {
  MNET_AQOS_CHECK(ins && out);
  mnet_aqos::InsLock l(ins, false);
  if (!(ins->feature & MNET_AQOS_FEATURE_REORDER)) MNET_AQOS_RET(MNET_ENOTSUPP);
  if (ins->ops.get_reorder) MNET_AQOS_RET(ins->ops.get_reorder(ins, out));
  *out = ins->reorder;
  return MNET_OK;
}

void aqos_dump(mnet_aqos_t* ins) {
  if (!ins) return;
  mnet_aqos::InsLock l(ins, false);
  if (ins->ops.dump) ins->ops.dump(ins);
}

s32 aqos_enable(mnet_aqos_t* ins) {
  MNET_AQOS_CHECK(ins);
  mnet_aqos::InsLock l(ins, true);
  if (ins->ops.enable) {
    s32 rc = ins->ops.enable(ins);
    if (rc != MNET_OK) MNET_AQOS_RET(rc);
  }
  // Stored after the slot has succeeded, and with release order to pair with the lock-free acquire
  // read in aqos_is_enabled.
  __atomic_store_n(&ins->enabled, 1u, __ATOMIC_RELEASE);
  return MNET_OK;
}

s32 aqos_disable(mnet_aqos_t* ins) {
  MNET_AQOS_CHECK(ins);
  mnet_aqos::InsLock l(ins, true);
  if (ins->ops.disable) {
    s32 rc = ins->ops.disable(ins);
    if (rc != MNET_OK) MNET_AQOS_RET(rc);
  }
  __atomic_store_n(&ins->enabled, 0u, __ATOMIC_RELEASE);
  return MNET_OK;
}

s32 aqos_get_capability(mnet_aqos_t* ins, u32* out) {
  MNET_AQOS_CHECK(ins && out);
  mnet_aqos::InsLock l(ins, false);
  *out = ins->feature;
  return MNET_OK;
}

s32 aqos_get_capacity(mnet_aqos_t* ins, u32* out) {
  MNET_AQOS_CHECK(ins && out);
  mnet_aqos::InsLock l(ins, false);
  // Without a slot the capacity is reported as 0 with success, not as an error.
  if (ins->ops.get_capacity) MNET_AQOS_RET(ins->ops.get_capacity(ins, out));
  *out = 0;
  return MNET_OK;
}

s32 aqos_enqueue(mnet_aqos_t* ins, mnet_pkt_t* pkt) {
  MNET_AQOS_CHECK(ins && pkt && ins->ops.enqueue);
  mnet_aqos::InsLock l(ins, true);
  // Runs before the packet is queued and at most once per video frame. Its result is dropped on
  // purpose: a failed rate change must not cost the packet.
  if (mnet_pkt_frame_end(pkt) == MNET_PKT_FRAME_END) (void)mnet_aqos::dync_bw_strategy(ins, pkt);
  // Returned without a trace line, as in aqos_dequeue, where a spent budget or an empty queue is
  // an ordinary answer.
  return ins->ops.enqueue(ins, pkt);
}

s32 aqos_dequeue(mnet_aqos_t* ins, mnet_pkt_t** out) {
  MNET_AQOS_CHECK(ins && out && ins->ops.dequeue);
  mnet_aqos::InsLock l(ins, true);
  return ins->ops.dequeue(ins, out);
}

s32 aqos_flush(mnet_aqos_t* ins) {
  MNET_AQOS_CHECK(ins);
  mnet_aqos::InsLock l(ins, true);
  if (!ins->ops.flush) MNET_AQOS_RET(MNET_ENOTINITED);
  MNET_AQOS_RET(ins->ops.flush(ins));
}

// Drops the policy and any burst, then empties the running state before the implementation resets
// its own. The vbr and workaround records survive and decide the mode again. An error on the way
// returns early, before the reset slot is called.
s32 aqos_reset(mnet_aqos_t* ins) {
  MNET_AQOS_CHECK(ins);
  mnet_aqos::InsLock l(ins, true);
  ins->policy = mnet_aqos_policy_cfg_t{};
  ins->policy_set = 0;
  mnet_aqos::clear_running(ins);
  s32 rc = mnet_aqos::set_dync_bw(ins, ins->cfg.bw);
  if (rc != MNET_OK) MNET_AQOS_RET(rc);
  // Needed because clear_running zeroed the history and set_dync_bw returns early, without
  // recording it, when max_bw already equals bw.
  ins->history_max_bw = ins->cfg.bw;
  rc = mnet_aqos::running_mode_adjust(ins);
  if (rc != MNET_OK) MNET_AQOS_RET(rc);
  if (!ins->ops.reset) MNET_AQOS_RET(MNET_ENOTINITED);
  MNET_AQOS_RET(ins->ops.reset(ins));
}

// A ceiling of 0 changes the switch and keeps the stored value. With enable set, 10 is refused and
// nothing changes, while 16 is accepted.
s32 aqos_set_bw_ceiling(BOOL32 enable, u32 ceiling_mbps) {
  if (enable && ceiling_mbps != 0 && ceiling_mbps < MNET_AQOS_MIN_BW_CEILING) {
    mnet_printf("bw_ceiling(%lu) should not less than %luMbps\n", static_cast<unsigned long>(ceiling_mbps),
                static_cast<unsigned long>(MNET_AQOS_MIN_BW_CEILING));
    return MNET_EINVAL;
  }
  __atomic_store_n(&mnet_aqos::g_ceiling_on, enable ? 1u : 0u, __ATOMIC_RELAXED);
  if (ceiling_mbps != 0) __atomic_store_n(&mnet_aqos::g_ceiling, ceiling_mbps, __ATOMIC_RELAXED);
  return MNET_OK;
}

// Either pointer may be null when the caller wants just one value.
void aqos_get_bw_ceiling(BOOL32* enable, u32* ceiling_mbps) {
  if (enable) *enable = __atomic_load_n(&mnet_aqos::g_ceiling_on, __ATOMIC_RELAXED) ? TRUE : FALSE;
  if (ceiling_mbps) *ceiling_mbps = __atomic_load_n(&mnet_aqos::g_ceiling, __ATOMIC_RELAXED);
}

#undef MNET_AQOS_CHECK
#undef MNET_AQOS_RET
