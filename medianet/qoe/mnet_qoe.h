#pragma once
// Statistics and quality of experience of an entry. The plain statistics
// (mnet_get_statis) are counters read on demand from the entry's media,
// packetizer and adapter. The QoE record is an optional per-entry record
// (mnet_enable_qoe) that a receive entry refreshes every QoE period (20 s by
// default) from its receive media, packetizer and transport: counter
// differences become rates, first-packet and first-keyframe latencies are
// kept, loss and round-trip figures copied; each refresh is written to the
// log in the TIMER-QOE class.

#include "common/mnet_types.h"

typedef s32 MNET_HANDLE;
struct mnet_entry_t;
struct netmodules_statis_t;
struct transport_statis_t;
struct packetizer_cfg_t;
struct mnet_pktz_statis_t;
struct mnet_network_status_t;

// The call counters an entry keeps (raised by mnet_update_statis).
struct mnet_statis_t {
  u32 create;
  u32 start;
  u32 reset;
};

enum mnet_qoe_api_type : s32 {
  MNET_QOE_API_CREATE = 1,
  MNET_QOE_API_START = 2,
  MNET_QOE_API_RESET = 3,
};

// Filled by mnet_get_statis; the fields marked "not filled" keep what the
// caller put there.
struct mnet_statistic_t {
  u32 send_frames;
  u32 send_frame_errors;
  u32 sync_frames;
  u32 sync_frame_errors;
  u32 send_packets;
  u32 send_lost;
  u32 recv_frames;
  u32 reserved7;  // not filled
  u32 recv_packets;
  u32 recv_lost;
  u32 reserved10;  // not filled
  u32 reserved11;  // not filled
  u32 recv_expected;
  u32 reserved13;  // not filled
  u32 reserved14;  // not filled
};

// The QoE record (zero at creation).
struct mnet_qoe_t {
  u32 ref;  // atomic: the entry's reference, a dump in progress another
  u32 create;
  u32 start;
  u32 reset;
  u32 first_pkt_ms;       // ms from the receive transport's start to its first packet; set once
  u32 first_keyframe_ms;  // from the receive media's configuration; set once
  u32 bps;                // bits per second over the last period
  u32 pps;                // packets per second over the last period
  u64 byte_base;
  u32 pkt_base;
  u32 kf_req_flag;   // 1 when the second key-frame-request counter rose by >= 1 per second
  u32 kf_req_base;   // that counter at the last refresh
  u32 kf_req_count;  // rise of the first counter over the last period
  u32 kf_cnt_base;   // that counter at the last refresh
  u32 fps;
  u32 rebuffer;  // rise of the media's error counter over the last period
  u8 fraction_lost;
  u32 loss_count;  // rise of the network loss counter over the last period
  u32 loss_base;
  u64 frame_base;
  u32 error_base;
  u32 rtt;
  u64 last_pull_us;  // 0 before the first refresh
  mnet_entry_t* owner;
};

// Copied out by mnet_get_qoe_stat: the record's figures from the create
// count through the round-trip time.
struct mnet_qoe_status {
  u32 create;
  u32 start;
  u32 reset;
  u32 first_pkt_ms;
  u32 first_keyframe_ms;
  u32 bps;
  u32 pps;
  u64 byte_base;
  u32 pkt_base;
  u32 kf_req_flag;
  u32 kf_req_base;
  u32 kf_req_count;
  u32 kf_cnt_base;
  u32 fps;
  u32 rebuffer;
  u8 fraction_lost;
  u32 loss_count;
  u32 loss_base;
  u64 frame_base;
  u32 error_base;
  u32 rtt;
};

// What the refresh reads of the receive media: its receive statistics
// (frames, bytes, errors) and the first-keyframe figure of its
// configuration (0 until known).
struct mnet_qoe_media_in_t {
  u64 frames;
  u64 bytes;
  u32 errors;
  u32 first_keyframe_ms;
};

// The QoE period in ms (20000 at load; the shell command mnpq_interval sets
// it to seconds x 1000, 0 giving 20000).
u32 mnet_qoe_period_ms();
void mnet_set_qoe_period_ms(u32 ms);
s32 mnpq_interval(u32 seconds);

// ---- the record ------------------------------------------------------------------
// A zeroed record (ref 0), or null with -4 traced.
mnet_qoe_t* qoe_create();
s32 qoe_destroy(mnet_qoe_t* q);
// Adds delta to the record's reference count; destroys it at 0; the new count.
s32 qoe_ref(mnet_qoe_t* q, s32 delta);
s32 qoe_get_recv_stat(const mnet_qoe_t* q, mnet_qoe_status* out);
s32 qoe_get_last_pull_us(const mnet_qoe_t* q, u64* out);
s32 qoe_update_entry_stat(mnet_qoe_t* q, const mnet_statis_t* st);
s32 qoe_update_media_stat(mnet_qoe_t* q, const mnet_qoe_media_in_t* media);
s32 qoe_update_packetizer_stat(mnet_qoe_t* q, const packetizer_cfg_t* cfg, const mnet_pktz_statis_t* data,
                               const mnet_network_status_t* net);
s32 qoe_update_nadp_stat(mnet_qoe_t* q, const netmodules_statis_t* st);
s32 qoe_update_transport_stat(mnet_qoe_t* q, const transport_statis_t* st);
s32 qoe_update_last_pull_us(mnet_qoe_t* q, u64 now_us);
// Zeroes every figure from the first-packet latency through the round-trip
// time and the last pull time; call counters, reference count and owner stay.
s32 qoe_reset(mnet_qoe_t* q);
// The six lines through mnet_printf, and through the owner's log (TIMER-QOE).
s32 qoe_dump_instance(const mnet_qoe_t* q);
s32 qoe_dump_period(const mnet_qoe_t* q);

// ---- by handle ----------------------------------------------------------------------
s32 mnet_get_statis(MNET_HANDLE handle, mnet_statistic_t* out);
s32 mnet_update_statis(MNET_HANDLE handle, mnet_qoe_api_type type);
s32 _mnet_get_qoe_statis(mnet_entry_t* entry, mnet_statis_t* out);
s32 mnet_enable_qoe(MNET_HANDLE handle, BOOL32 enable);
s32 mnet_get_qoe_stat(MNET_HANDLE handle, mnet_qoe_status* out);
s32 mnet_dump_qoe(MNET_HANDLE handle);
// The pace tasks' periodic call for a receive entry (now in microseconds).
s32 _mnet_process_recv_timers(MNET_HANDLE handle, u64 now_us);
// The refresh itself, on an entry whose lock the caller holds for writing.
s32 _mnet_update_qoe_stat(mnet_entry_t* entry, u64 now_us);
