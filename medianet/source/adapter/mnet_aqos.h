#pragma once
// The adaptive QoS front end: the send queue between a net adapter and its
// transport. The front end keeps an instance's settings (bandwidth, delay
// limits, interleave, variable-bit-rate records), runs the dynamic bandwidth
// strategy that lets a congested queue drain faster than its nominal rate,
// and hands every queue operation to the registered implementation ("AQOS_V1").
//
// Bandwidths are bit/s, delays ms, ratios percent. Every operation answers
// 0 or a negative code; failures write the library's error-trace line.
// Lock order: the net adapter's locks come before an instance's lock; the
// implementation's slots run under the instance lock (create and destroy
// excepted).

#include <cstring>

#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "common/mnet_types.h"

typedef mnet_mem_pool_t mnet_pkt_pool_t;

// The packet's kind: the low byte of its kind word (0 to 4 media, 8 RTCP,
// 16 keep-alive, 128 FEC repair).
#define MNET_PKT_KIND_RTCP 8u
#define MNET_PKT_KIND_KEEPALIVE 16u
#define MNET_PKT_KIND_FEC 128u
inline u32 mnet_pkt_kind(const mnet_pkt_t* pkt) { return pkt->flags & 0xFFu; }
inline void mnet_pkt_set_kind(mnet_pkt_t* pkt, u32 kind) { pkt->flags = (pkt->flags & ~0xFFu) | (kind & 0xFFu); }

// The packetizer's frame-end mark (3 on the last RTP packet of a video
// frame, else 0): the first word of the packetizer's fields.
#define MNET_PKT_FRAME_END 3u
inline u32 mnet_pkt_frame_end(const mnet_pkt_t* pkt) {
  u32 v;
  std::memcpy(&v, pkt->layer_fields_b, sizeof(v));
  return v;
}
inline void mnet_pkt_set_frame_end(mnet_pkt_t* pkt, u32 mark) {
  std::memcpy(pkt->layer_fields_b, &mark, sizeof(mark));
}

// A packet's references, changed atomically: the holder that drops the last
// one gives the packet back to its pool.
inline void mnet_adp_pkt_hold(mnet_pkt_t* pkt) { __atomic_add_fetch(&pkt->ref, 1u, __ATOMIC_ACQ_REL); }
inline void mnet_adp_pkt_drop(mnet_pkt_t* pkt) {
  if (__atomic_sub_fetch(&pkt->ref, 1u, __ATOMIC_ACQ_REL) == 0) mnet_free_pkt(pkt);
}

// The bytes the queue adds to each packet's payload once a bandwidth is set.
#define MNET_AQOS_PKT_OVERHEAD 42u
// The delay limits used while none is set.
#define MNET_AQOS_DEFAULT_WARN_DELAY 300u
#define MNET_AQOS_DEFAULT_MAX_DELAY 4000u
// The queue-delay limit of the burst modes while the policy gives none.
#define MNET_AQOS_DEFAULT_LIMIT_QUEUE_SIZE 100u
// The dynamic-bandwidth ceiling, in units of 1,048,576 bit/s.
#define MNET_AQOS_DEFAULT_BW_CEILING 21u
#define MNET_AQOS_MIN_BW_CEILING 16u

// Capability bits of an implementation.
#define MNET_AQOS_FEATURE_BW 0x2u
#define MNET_AQOS_FEATURE_REORDER 0x8u

struct mnet_aqos_create_cfg_t {
  u64 handle;  // the owning entry's handle; the instance keeps its low 32 bits
  mnet_pkt_pool_t* pkt_pool;
};

struct mnet_aqos_cfg_t {
  u32 bw;            // nominal bandwidth
  u32 max_bw;        // the rate the queue drains at; never below bw
  u32 max_burst_bw;  // kept and reported
};

struct mnet_delay_cfg_t {
  u32 warn_delay;
  u32 max_delay;
};

struct mnet_reorder_cfg_t {
  u32 intv_cols;
  u32 intv_rows;
};

struct mnet_vbr_cfg_t {
  s32 vbr_mode;   // 0 no burst, 1 constrained burst, 2 free burst
  u32 vbr_ratio;  // percent; 0 means 100
};
typedef mnet_vbr_cfg_t mnet_workaround_cfg_t;

struct mnet_aqos_policy_cfg_t {
  s32 vbr_mode;
  u32 limit_queue_size;  // queue-delay limit in ms; 0 means 100
};

struct mnet_aqos_vbr_status_t {
  s32 running_mode;
  u32 history_max_bw;
  u32 burst_status;
};

struct mnet_aqos_status_t {
  u32 failed_num;
  u32 peak_pkt_delay;
  u32 peak_cpu_delay;
  u32 cur_queue_delay;
};

struct mnet_aqos_t;

struct mnet_aqos_link_t {
  mnet_aqos_link_t* next;
  mnet_aqos_link_t* prev;
};

struct mnet_aqos_ops_t {
  mnet_aqos_t* (*create_instance)(mnet_pkt_pool_t* pool);
  s32 (*destroy_instance)(mnet_aqos_t* ins);
  s32 (*set_bw)(mnet_aqos_t* ins, mnet_aqos_cfg_t* cfg);
  s32 (*get_bw)(mnet_aqos_t* ins, mnet_aqos_cfg_t* out);
  s32 (*set_delay)(mnet_aqos_t* ins, mnet_delay_cfg_t* cfg);
  s32 (*get_delay)(mnet_aqos_t* ins, mnet_delay_cfg_t* out);
  s32 (*get_status)(mnet_aqos_t* ins, mnet_aqos_status_t* out);
  s32 (*set_reorder)(mnet_aqos_t* ins, mnet_reorder_cfg_t* cfg);
  s32 (*get_reorder)(mnet_aqos_t* ins, mnet_reorder_cfg_t* out);
  void (*dump)(mnet_aqos_t* ins);
  s32 (*enable)(mnet_aqos_t* ins);
  s32 (*disable)(mnet_aqos_t* ins);
  s32 (*get_capacity)(mnet_aqos_t* ins, u32* out);
  s32 (*enqueue)(mnet_aqos_t* ins, mnet_pkt_t* pkt);
  s32 (*dequeue)(mnet_aqos_t* ins, mnet_pkt_t** out);
  s32 (*flush)(mnet_aqos_t* ins);
  s32 (*reset)(mnet_aqos_t* ins);
};

// An implementation record (the template an implementation registers) and,
// as made by an implementation, an instance.
struct mnet_aqos_t {
  const char* name;  // "AQOS_V1" in the record; null in instances
  u32 id;            // the owning entry's handle; all ones until set
  mnet_aqos_link_t list;  // record: head of its instances; instance: link in it
  s32 refcount;
  u32 feature;
  mnet_aqos_ops_t ops;
  mnet_aqos_cfg_t cfg;
  mnet_delay_cfg_t delay;
  mnet_reorder_cfg_t reorder;
  u32 pkt_overhead;
  mnet_vbr_cfg_t vbr;
  mnet_workaround_cfg_t workaround;
  u32 workaround_set;
  mnet_aqos_policy_cfg_t policy;
  u32 policy_set;
  s32 running_mode;
  u32 running_ratio;
  u32 running_limit;
  u32 history_max_bw;
  u32 under_limit_count;
  u32 burst_status;
  u32 enabled;  // 1 while shaping is on; read without the lock by the net adapter (atomic)
  mnet_os_rwlock_t* lock;
};

// Whether shaping is on (an atomic read, for callers outside the lock).
inline BOOL32 aqos_is_enabled(const mnet_aqos_t* ins) {
  return ins && __atomic_load_n(&ins->enabled, __ATOMIC_ACQUIRE) ? TRUE : FALSE;
}

s32 aqos_register_impl(mnet_aqos_t* impl);
// The registered implementation record (null before mnet_init_aqos).
mnet_aqos_t* aqos_registered_impl();
// Registers the "AQOS_V1" queue; idempotent.
s32 mnet_init_aqos();

mnet_aqos_t* aqos_create_instance(mnet_aqos_t* impl, mnet_aqos_create_cfg_t* create_cfg);
s32 aqos_destroy_instance(mnet_aqos_t* ins);

s32 aqos_get_vbr_status(mnet_aqos_t* ins, mnet_aqos_vbr_status_t* out);
s32 aqos_set_vbr(mnet_aqos_t* ins, mnet_vbr_cfg_t* cfg);
s32 aqos_get_vbr(mnet_aqos_t* ins, mnet_vbr_cfg_t* out);
s32 aqos_set_workaround(mnet_aqos_t* ins, mnet_workaround_cfg_t* cfg);
s32 aqos_set_policy(mnet_aqos_t* ins, mnet_aqos_policy_cfg_t* cfg);
// Adjusts cfg's max_bw by the running mode (written back into cfg) and
// applies the record.
s32 aqos_set_bw(mnet_aqos_t* ins, mnet_aqos_cfg_t* cfg);
s32 aqos_get_bw(mnet_aqos_t* ins, mnet_aqos_cfg_t* out);
s32 aqos_set_delay(mnet_aqos_t* ins, mnet_delay_cfg_t* cfg);
s32 aqos_get_delay(mnet_aqos_t* ins, mnet_delay_cfg_t* out);
s32 aqos_get_status(mnet_aqos_t* ins, mnet_aqos_status_t* out);
s32 aqos_set_reorder(mnet_aqos_t* ins, mnet_reorder_cfg_t* cfg);
s32 aqos_get_reorder(mnet_aqos_t* ins, mnet_reorder_cfg_t* out);
void aqos_dump(mnet_aqos_t* ins);
s32 aqos_enable(mnet_aqos_t* ins);
s32 aqos_disable(mnet_aqos_t* ins);
s32 aqos_get_capability(mnet_aqos_t* ins, u32* out);
s32 aqos_get_capacity(mnet_aqos_t* ins, u32* out);
// 0, or the implementation's refusal (the packet stays with the caller).
s32 aqos_enqueue(mnet_aqos_t* ins, mnet_pkt_t* pkt);
// 0 with a packet (its reference passes to the caller), -5 when the current
// interval's budget is spent, -10 when nothing can be sent.
s32 aqos_dequeue(mnet_aqos_t* ins, mnet_pkt_t** out);
s32 aqos_flush(mnet_aqos_t* ins);
s32 aqos_reset(mnet_aqos_t* ins);

// The process-wide dynamic-bandwidth ceiling (the "mnaq_vbrceiling" shell
// command's operation): 0, or -3 with a console line for a ceiling below
// 16 Mbit/s while enabled.
s32 aqos_set_bw_ceiling(BOOL32 enable, u32 ceiling_mbps);
void aqos_get_bw_ceiling(BOOL32* enable, u32* ceiling_mbps);
