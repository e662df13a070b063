#pragma once
// The "AQOS_V1" send queue behind the adaptive QoS front end: four priority
// classes of packet pointers, released at the front end's max_bw by a byte
// budget refreshed every 10 ms, bounded in bytes derived from the delay
// limits. A packet is never held back once the interval has budget left: the
// overdraft is a debt paid from the next refresh. A send task that falls
// behind gets at most three intervals' budget at one refresh; the rest is
// counted as lost budget and logged.

#include "common/mnet_ringbuf.h"
#include "source/adapter/mnet_aqos.h"

#define AQOS_V1_NAME "AQOS_V1"
#define AQOS_V1_CLASSES 4
#define AQOS_V1_QUEUE_SIZE 4000u
#define AQOS_V1_WARN_BYTES 37500u
#define AQOS_V1_MAX_BYTES 500000u
#define AQOS_V1_REFRESH_MS 10u
#define AQOS_V1_MAX_CATCHUP 3u
#define AQOS_V1_MAX_PAYLOAD 1500
#define AQOS_V1_FEATURE 0x0Eu

struct aqos_v1_status_t {
  u32 failed_num;
  u64 max_deq_intv;  // us
  u64 last_deq_time;
  u64 last_warn_time;
  u32 cur_bytes_count;
  u32 cur_queue_delay;
  u32 peak_queue_delay;
  u32 peak_pkt_delay;
  u32 peak_cpu_delay;
  // Budget that a late refresh could not grant (beyond three intervals).
  u64 lost_intervals;
  u64 lost_bytes;
  u64 last_lost_log;
};

// A v1 instance: the front-end fields first.
struct aqos_v1_t {
  mnet_aqos_t base;
  mnet_pkt_pool_t* pool;
  mnet_ringbuffer_t rings[AQOS_V1_CLASSES];
  aqos_v1_status_t status;
  u32 queue_size;
  u32 warn_bytes_count;
  u32 max_bytes_count;
  u32 refresh_interval;  // ms
  u32 quota;             // bytes per refresh interval
  u32 debt;
  u32 budget;
  u64 refresh_base;  // us; 0 until the first enqueue
};

// Fills and registers the "AQOS_V1" record; idempotent.
s32 aqos_v1_init();
// The class of a packet kind: 1 -> 0; 2, 8, 32 -> 1; 4 -> 2; others -> 3
// (served first).
s32 aqos_v1_class_of(u32 kind);
