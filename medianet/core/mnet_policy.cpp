// The send policy: the conference mode of an entry, the burst-mode report
// and the automatic VBR decision (see mnet_policy.h).

#include "core/mnet_policy.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "common/mnet_os.h"
#include "core/mnet_entry.h"
#include "core/mnet_api.h"
#include "core/mnet_send.h"
#include "source/packetizer/rtp_alfec.h"

namespace mnet_policy {

// Stores an entry's conference settings and, on periodic calls, turns its receiver count and
// losses into a policy mode. policy_process_send_timers runs the burst report and then, while the
// switch below is on, _policy_process_vbr_timers, which applies its choice through
// set_policy_mode_unlocked. policy_set_owner must have named an entry first, or the timers answer
// MNET_ENOTINITED. The policy's own fields are mostly plain and rely on the entry's write lock,
// whereas this switch is shared by all policies and is atomic.
std::atomic<u32> g_vbr_protect{0};

// The handle printed for a policy: its owner's, else -1.
s32 owner_handle(const mnet_policy_t* policy) {
  // Accepts a null policy, so error paths can log a handle before they know which argument was
  // null.
  return (policy && policy->owner) ? static_cast<s32>(policy->owner->handle) : -1;
}

const char* burst_name(s32 burst_mode) {
  switch (burst_mode) {
    case MNET_BURST_MODE_RISKY:
      return "RISKY";
    case MNET_BURST_MODE_DANGEROUS:
      return "DANGEROUS";
    case MNET_BURST_MODE_LEGACY:
      return "LEGACY";
    default:
      // Null means there is nothing to report, as for burst modes 0 and 1.
      return nullptr;
  }
}

// mnet_set_policy_mode with the owner's write lock (held by the caller)
// released around the call, which takes the lock itself.
s32 set_policy_mode_unlocked(mnet_entry_t* entry, s32 mode, u32 value) {
  // Other threads may change the entry until the lock is taken back, so state read before this
  // call can be out of date after it. The lock is retaken on failure too, which keeps the caller's
  // own unlock balanced.
  mnet_os_rwlock_unlock(entry->lock);
  const s32 rc = mnet_set_policy_mode(static_cast<MNET_HANDLE>(entry->handle), mode, value);
  mnet_os_rwlock_wrlock(entry->lock);
  return rc;
}

}  // namespace mnet_policy

namespace mpol = mnet_policy;

// ---- the object --------------------------------------------------------------------

mnet_policy_t* policy_create_instance() {
  // The zero fill also sets the reference count, the owner and the VBR block. Memory from calloc
  // has to go back through free, as policy_destroy_instance does.
  auto* policy = static_cast<mnet_policy_t*>(std::calloc(1, sizeof(mnet_policy_t)));
  if (!policy) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
    return nullptr;
  }
  policy->conf_cloud_mode = 1;
  policy->conf_call_mode = 2;
  policy->conf_buffer_mode = 1;
  policy->conf_burst_mode = 0;
  return policy;
}

s32 policy_destroy_instance(mnet_policy_t* policy) {
  if (!policy) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  // A new policy has count 0, so it can be destroyed without ever having been referenced.
  if (__atomic_load_n(&policy->ref, __ATOMIC_ACQUIRE) != 0) {
    MNET_LOG_TRACE_RET(mpol::owner_handle(policy), MNET_EBUSY);
    return MNET_EBUSY;
  }
  std::free(policy);
  return MNET_OK;
}

s32 policy_set_owner(mnet_policy_t* policy, mnet_entry_t* owner) {
  if (!policy) return MNET_EINVAL;
  // Only the pointer is stored and no reference is counted here, so the owner must outlive the
  // policy or be replaced by null.
  policy->owner = owner;
  return MNET_OK;
}

// ---- settings ----------------------------------------------------------------------

s32 policy_set_conf_mode(mnet_policy_t* policy, const mnet_conf_mode_t* mode) {
  if (!policy || !mode) {
    MNET_LOG_TRACE_RET(mpol::owner_handle(policy), MNET_EINVAL);
    return MNET_EINVAL;
  }
  policy->conf_cloud_mode = mode->cloud_mode;
  policy->conf_call_mode = mode->call_mode;
  policy->conf_total_bw = mode->total_bw;
  policy->conf_buffer_mode = mode->buffer_mode;
  policy->conf_burst_mode = mode->burst_mode;
  policy->conf_channel_type = mode->channel_type;
  return MNET_OK;
}

s32 policy_get_conf_mode(mnet_policy_t* policy, mnet_conf_mode_t* out) {
  if (!policy || !out) {
    MNET_LOG_TRACE_RET(mpol::owner_handle(policy), MNET_EINVAL);
    return MNET_EINVAL;
  }
  out->cloud_mode = policy->conf_cloud_mode;
  out->call_mode = policy->conf_call_mode;
  out->total_bw = policy->conf_total_bw;
  out->buffer_mode = policy->conf_buffer_mode;
  out->burst_mode = policy->conf_burst_mode;
  out->channel_type = policy->conf_channel_type;
  return MNET_OK;
}

s32 policy_reset_vbr(mnet_policy_t* policy) {
  if (!policy) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  // This also lifts the vbr_protect latch and forgets the largest audience, so decisions start
  // afresh. The mode already applied to the entry is not changed.
  std::memset(&policy->vbr, 0, sizeof(policy->vbr));
  return MNET_OK;
}

s32 policy_reset(mnet_policy_t* policy) {
  if (!policy) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  policy->last_capture_ms = 0;
  policy->last_check_ms = 0;
  policy->last_report_ms = 0;
  return policy_reset_vbr(policy);
}

s32 policy_set_expect_latency(mnet_policy_t* policy, u32 latency) {
  (void)policy;
  (void)latency;
  return MNET_OK;
}

s32 policy_get_current_latency(mnet_policy_t* policy, u32* out) {
  (void)policy;
  // The policy is not read, so a null one is accepted here.
  if (!out) return MNET_EINVAL;
  *out = 0;
  return MNET_OK;
}

// ---- timers ------------------------------------------------------------------------

s32 policy_process_send_timers(mnet_policy_t* policy, u64 now_ms) {
  if (!policy) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (!policy->owner) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOTINITED);
    return MNET_ENOTINITED;
  }
  // The burst report: one check per 120 s of clock; the first once the clock
  // is past 120 s after creation or a reset.
  if (now_ms - policy->last_report_ms > MNET_POLICY_REPORT_PERIOD_MS) {
    // The comparison is strict: after a reset, a clock of 120000 is not yet due and 120001 is.
    if (policy->conf_buffer_mode == 2) {
      const char* name = mpol::burst_name(policy->conf_burst_mode);
      if (name) {
        mnet_printf_error("[h=%d] Current conference burst mode is %s!!!\n", mpol::owner_handle(policy), name);
      }
    }
    // Stamped even when nothing was printed, so a risky mode set just after a check waits for the
    // next period.
    policy->last_report_ms = now_ms;
  }
  s32 rc = MNET_OK;
  if (mnet_policy_vbr_protect()) {
    if (now_ms - policy->vbr.last_vbr_ms > MNET_POLICY_VBR_PERIOD_MS) {
      rc = _policy_process_vbr_timers(policy);
      // Stamped on failure too, so a failing decision is retried after the period and not on every
      // timer call.
      policy->vbr.last_vbr_ms = now_ms;
    }
  } else if (policy->vbr.last_vbr_ms != 0) {
    // A nonzero stamp shows that the decision has run. The reset clears the stamp, so this happens
    // once after the switch goes off.
    policy_reset_vbr(policy);
  }
  // These two codes still reach the caller but are not logged, since they could recur every
  // period.
  if (rc < 0 && rc != MNET_ENOTSUPP && rc != MNET_ENOTINITED) MNET_LOG_TRACE_RET(mpol::owner_handle(policy), rc);
  return rc;
}

s32 _policy_process_vbr_timers(mnet_policy_t* policy) {
  if (!policy) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_entry_t* entry = policy->owner;
  if (!entry) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOTINITED);
    return MNET_ENOTINITED;
  }
  const s32 handle = static_cast<s32>(entry->handle);
  mnet_policy_vbr_t* vbr = &policy->vbr;
  if (mnet_entry_carries_audio(entry) || vbr->vbr_protect) return MNET_OK;

  // The receivers of the stream (a table per send task thread: 1024 records
  // are too many for a task's stack).
  static thread_local mnet_send_receiver_t table[MNET_POLICY_MAX_RECEIVERS];
  // Passed in as the table's capacity and read back as the receiver count; the clamp below keeps
  // the loop over the table inside its bounds.
  u32 n = MNET_POLICY_MAX_RECEIVERS;
  s32 rc = mnet_entry_send_receivers(entry, &n, table);
  if (rc != MNET_OK) {
    if (rc != MNET_ENOTSUPP && rc != MNET_ENOTINITED) MNET_LOG_TRACE_RET(handle, rc);
    return rc;
  }
  if (n > MNET_POLICY_MAX_RECEIVERS) n = MNET_POLICY_MAX_RECEIVERS;

  // A decision at once when the audience grows, else after ten quiet runs.
  if (n > vbr->max_history_receiver) {
    // With a maximum of 12, a count of 15 raises it to 15 and decides in this run. Nine runs at 15
    // or fewer then return early, and the tenth decides again.
    vbr->max_history_receiver = n;
    vbr->stable_count = 0;
  } else {
    // The counter is not cleared after a decision, so later quiet runs all decide. If it wraps to
    // 0 it is put back at the threshold, which avoids another ten-run wait.
    if (++vbr->stable_count == 0) vbr->stable_count = MNET_POLICY_VBR_STABLE_RUNS;
    if (vbr->stable_count < MNET_POLICY_VBR_STABLE_RUNS) return MNET_OK;
  }

  rc = MNET_OK;
  // The band follows the largest audience since the last reset, not the current one: 25 receivers
  // shrinking to 5 stay out of this branch.
  if (vbr->max_history_receiver < 20) {
    if (!vbr->yet_set) {
      rc = mpol::set_policy_mode_unlocked(entry, 2, 50);
      if (rc == MNET_OK) {
        vbr->vbr_mode = 2;
        vbr->limit_queue_size = 50;
        // Set only on success, so a failed call is tried again at a later decision. It also tells
        // a chosen mode 0 from the zero-filled start.
        vbr->yet_set = 1;
      }
    }
  } else {
    u32 lossy = 0;
    for (u32 i = 0; i < n; ++i) {
      // Counts receivers with any loss, whatever its size. With 30 receivers, 14 lossy ones give
      // 1400 / 30 = 46 and mode 1, while 15 give 50 and mode 0.
      if (table[i].loss != 0) ++lossy;
    }
    // No receiver reported now (the audience shrank to none): no loss share.
    const u32 share = n ? lossy * 100u / n : 0u;
    // The peak is recorded for the listing; the choice below uses the share of this run.
    if (share > vbr->max_history_loss_percent) vbr->max_history_loss_percent = share;
    if (share <= 49 && vbr->max_history_receiver < 50) {
      // Skips the call when mode 1 is already in force, but lets an entry that began in mode 2
      // move over as its audience grows.
      if (!(vbr->yet_set && vbr->vbr_mode == 1)) {
        rc = mpol::set_policy_mode_unlocked(entry, 1, 0);
        if (rc == MNET_OK) {
          vbr->vbr_mode = 1;
          vbr->limit_queue_size = 0;
          vbr->yet_set = 1;
        }
      }
    } else {
      rc = mpol::set_policy_mode_unlocked(entry, 0, 0);
      if (rc == MNET_OK) {
        vbr->vbr_mode = 0;
        vbr->limit_queue_size = 0;
        // Latches the choice: later runs return before reading the receivers, even if losses fall,
        // until the VBR block is reset.
        vbr->vbr_protect = 1;
        vbr->yet_set = 1;
      }
    }
  }
  if (rc < 0) MNET_LOG_TRACE_RET(handle, rc);
  return rc;
}

// ---- library-wide ------------------------------------------------------------------

s32 mnet_init_policy() { return MNET_OK; }

// Relaxed order is enough because the flag publishes no other data; a send task simply sees the
// change at a later timer call.
void mnet_policy_set_vbr_protect(BOOL32 on) { mpol::g_vbr_protect.store(on ? 1u : 0u, std::memory_order_relaxed); }

BOOL32 mnet_policy_vbr_protect() { return mpol::g_vbr_protect.load(std::memory_order_relaxed) != 0; }

// Takes no lock itself, so a consistent listing needs the caller to keep writers out.
void policy_print(mnet_policy_t* policy) {
  if (!policy) return;
  mnet_printf("policy info --------------------------------\n");
  mnet_printf("conf_cloud_mode=%d conf_call_mode=%d conf_buffer_mode=%d conf_burst_mode=%d conf_total_bw=%u\n",
              policy->conf_cloud_mode, policy->conf_call_mode, policy->conf_buffer_mode, policy->conf_burst_mode,
              policy->conf_total_bw);
  mnet_printf("vbr_mode=%d limit_queue_size=%d vbr_protect=%u yet_set=%u\n", policy->vbr.vbr_mode,
              policy->vbr.limit_queue_size, policy->vbr.vbr_protect, policy->vbr.yet_set);
  mnet_printf("max_history_receiver=%d max_history_loss_percent=%d\n",
              static_cast<int>(policy->vbr.max_history_receiver),
              static_cast<int>(policy->vbr.max_history_loss_percent));
  // These percentages are constants and do not reflect the policy's state.
  mnet_printf("wr=%d%% wr640k=%d%% wr192k=%d%%  wrmp4=%d%% wrh263=%d%% wrh263plus=%d%%\n", 100, 100, 100, 100, 100,
              100);
}
