#pragma once
// netadapter_v1, the implementation behind the net adapter front end. To
// every adapter it adds a send queue (an adaptive QoS instance, made at the
// first QoS setting), the rule that sends RTCP, FEC repair, keep-alive and
// bypassed media packets at once and queues the rest, and the keep-alive: a
// periodic timer on the library's timer task, a prepared packet and the
// payload the core gives it. A keep-alive leaves only when the channel has
// drained nothing through its queue for 0.8 of the interval.
//
// The keep-alive payloads (all fields big-endian):
// - data, 12 bytes: 0x80, payload type, sequence number (from 0), timestamp 0,
//   SSRC 0; with the RTP endpoint id, 28 bytes: 0x90, payload type, sequence,
//   timestamp 0, SSRC 0, then the extension 0x1000, 3 words, element 110 of
//   10 bytes: two zero bytes and the 8-byte endpoint id;
// - feedback with the RTCP endpoint id, 20 bytes: an RTCP APP packet 0x9F,
//   204, length 4, SSRC 0, "epid", the 8-byte id; without one, 28 bytes: an
//   empty sender report 0x80, 200, length 6 and 24 zero bytes.

#include "common/timer/mnet_timer.h"
#include "source/adapter/mnet_nadp.h"

#define NETADAPTER_V1_NAME "netadapter_v1"
#define NETADAPTER_V1_FEATURES 0xF7Bu
#define MNET_KPALIVE_INTERVAL_MS 20000u
#define MNET_KPALIVE_BURST 3
#define MNET_KPALIVE_BURST_GAP_MS 20u

#define MNET_KPALIVE_DATA_LEN 12u
#define MNET_KPALIVE_DATA_EPID_LEN 28u
#define MNET_KPALIVE_FB_EPID_LEN 20u
#define MNET_KPALIVE_FB_LEN 28u

// The running keep-alive of one adapter.
struct mnet_kpalive_t {
  mnet_kpalive_cfg_t* cfg;  // the adapter's own copy
  mnet_timer_t* timer;      // periodic, on the library's timer manager
  mnet_pkt_t* pkt;          // kind 16, data pointing at cfg's payload
  // Serialises the sends of the timer callback with the keep-alives sent at
  // once and the payload copies of a new configuration.
  mnet_os_mutex_t* send_lock;
};

// The per-adapter block around the front end's record.
struct nadp_v1_block_t {
  mnet_kpalive_t* keepalive;  // atomic pointer
  mnet_aqos_t* aqos;          // atomic pointer
  mnet_os_mutex_t* lock;      // guards the two above and what they point to
  mnet_nadp_t nadp;
};

// Fills and registers the "netadapter_v1" record; idempotent (0 when it is
// registered already).
s32 netadapter_v1_init();
// The implementation record.
mnet_nadp_t* netadapter_v1_record();
// The block of an adapter made by netadapter_v1.
nadp_v1_block_t* netadapter_v1_block(mnet_nadp_t* nadp);
// The keep-alive timer's function (arg: the adapter's block): sends a
// keep-alive unless the channel drained a packet within 0.8 of the interval.
s32 netadapter_v1_send_keepalive(void* arg, u64 late_us);

// The keep-alive payloads the core builds: the bytes written to out (room
// bytes at least 28), or -3.
s32 mnet_kpalive_build_data(u8 payload_type, u64 rtp_endpoint_id, u8* out, u32 room);
s32 mnet_kpalive_build_fb(u64 rtcp_endpoint_id, u8* out, u32 room);
// Adds 1 to the big-endian sequence number at offset 2: 0, or -3 below 12
// bytes.
s32 update_data_keepalive(u8* payload, u32 length);
s32 update_fb_keepalive(u8* payload, u32 length);
// -7 for a received 12-byte data keep-alive (second byte not an RTCP type
// 192, 195, 200-207; timestamp and SSRC 0), else 0. Reads only `length`
// bytes of data.
s32 mnet_kpalive_is_data_keepalive(const u8* data, s32 length);
