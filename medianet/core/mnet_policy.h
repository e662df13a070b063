#pragma once
// The send policy of an entry. Every entry holds one policy object: it
// keeps the conference mode the application sets (mnet_set_conf_mode, which
// a receive-only entry needs for its delay policy), and, on an entry that
// sends, the state of the automatic variable-bit-rate choice and the
// redundancy level that the periodic send work picked for audio.
//
// Two timers run in policy_process_send_timers, called from the entry's
// periodic send work (_mnet_process_send_timers, every 10 ms on the entry's
// send task, with the entry's write lock held):
//   - every 120 s of library clock, a report of a risky burst mode;
//   - every 2 s, while the library's VBR-protect switch is on, the VBR
//     decision: the number of receivers of the stream and their losses pick
//     the adapter's policy mode (2 with a queue limit of 50 ms for fewer than
//     20 receivers, 1 for 20 to 49 receivers with at most 49 % reporting loss,
//     0 with the protection latched for more). The decision releases the
//     entry's lock around mnet_set_policy_mode, which takes it itself.
//
// Results: 0, -2 for a policy that belongs to no entry, -3 for a null
// argument, or the code of the adapter call.

#include "common/mnet_types.h"

struct mnet_entry_t;

// Burst modes named by the report.
#define MNET_BURST_MODE_RISKY 2
#define MNET_BURST_MODE_DANGEROUS 3
#define MNET_BURST_MODE_LEGACY 4

// The periods of the two timers, in milliseconds.
#define MNET_POLICY_REPORT_PERIOD_MS 120000u
#define MNET_POLICY_VBR_PERIOD_MS 2000u
// Quiet VBR runs (same or fewer receivers) before the decision is taken again.
#define MNET_POLICY_VBR_STABLE_RUNS 10u
// The receiver table one VBR decision reads.
#define MNET_POLICY_MAX_RECEIVERS 1024u

// The conference mode, one group of six values in this order.
struct mnet_conf_mode_t {
  s32 cloud_mode;    // 1..4
  s32 call_mode;     // 1 or 2
  u32 total_bw;      // at most 104857600
  s32 buffer_mode;   // 1 or 2
  s32 burst_mode;    // 0..4
  s32 channel_type;  // any; 2 has a meaning for the VBR ratio
};

// The VBR state, cleared as one block.
struct mnet_policy_vbr_t {
  s32 vbr_mode;
  s32 limit_queue_size;
  u32 vbr_protect;  // 1: the final mode 0 is set; the decision stops until a reset
  u32 yet_set;      // 1 once a mode was set
  u64 last_vbr_ms;  // library clock, ms
  u32 max_history_receiver;
  u32 max_history_loss_percent;
  u32 stable_count;
};

struct mnet_policy_t {
  s32 ref;  // references held (atomic); the holder that brings it to 0 destroys it
  // The per-frame check of sent frames (cleared by a reset): the last
  // capture time (refreshed every 200 ms of capture time) and the capture
  // time of the last QoS check (at most one per 1000 ms).
  u64 last_capture_ms;
  u64 last_check_ms;
  u64 last_report_ms;   // library clock, ms, of the last burst-mode check
  // the conference mode (defaults: cloud 1, call 2, buffer 1, burst 0)
  s32 conf_cloud_mode;
  s32 conf_call_mode;
  u32 conf_total_bw;
  s32 conf_buffer_mode;
  s32 conf_burst_mode;
  s32 conf_channel_type;
  mnet_policy_vbr_t vbr;
  mnet_entry_t* owner;  // the owning entry; null: none
  // The audio redundancy level (0..3) chosen by the periodic send work from
  // the send packetizer's smoothed loss; changes only when the media took the
  // matching redundancy count.
  u32 red_level;
};

// ---- the object ------------------------------------------------------------------
// Zero-filled with the defaults above (reference count 0); null when memory
// is short.
mnet_policy_t* policy_create_instance();
// Frees the policy: 0; -3 for null; -8 while it is still referenced.
s32 policy_destroy_instance(mnet_policy_t* policy);
// Sets the owning entry (null: none). 0, or -3 for a null policy.
s32 policy_set_owner(mnet_policy_t* policy, mnet_entry_t* owner);

// ---- settings --------------------------------------------------------------------
s32 policy_set_conf_mode(mnet_policy_t* policy, const mnet_conf_mode_t* mode);
s32 policy_get_conf_mode(mnet_policy_t* policy, mnet_conf_mode_t* out);
// Clears the two capture times, the last report time and the VBR block (the
// conference mode and the redundancy level stay). -3 for null.
s32 policy_reset(mnet_policy_t* policy);
// Clears the VBR block alone. -3 for null.
s32 policy_reset_vbr(mnet_policy_t* policy);
// The expected latency is accepted and not kept; the current latency is
// reported as 0. Both answer 0 (-3 for a null output).
s32 policy_set_expect_latency(mnet_policy_t* policy, u32 latency);
s32 policy_get_current_latency(mnet_policy_t* policy, u32* out);

// ---- timers ----------------------------------------------------------------------
// The two timers at `now_ms` (library clock). The caller holds the owning
// entry's write lock. The VBR result (0 when the decision did not run).
s32 policy_process_send_timers(mnet_policy_t* policy, u64 now_ms);
// The VBR decision, under the owner's write lock held by the caller.
s32 _policy_process_vbr_timers(mnet_policy_t* policy);

// ---- library-wide ----------------------------------------------------------------
// The policy module's start-up step; nothing to do, 0.
s32 mnet_init_policy();
// The VBR-protect switch (0 at start; the debug command mnaq_vbrprotect
// sets it). The VBR timer runs only while it is on.
void mnet_policy_set_vbr_protect(BOOL32 on);
BOOL32 mnet_policy_vbr_protect();

// Prints the policy through mnet_printf (a debug command's listing).
void policy_print(mnet_policy_t* policy);
