#pragma once
// The entry record behind a library handle and the few core services that
// the packetizers, the FEC and the security objects call: packets from the
// entry's pools, the debug hook dispatcher over the entry's hook lists, the
// library clock with a replaceable time source, random numbers and string
// hashing, the payload-type sets and the process-wide settings of the
// packetizer layer (the dump outputs and the key-frame periods).
//
// The handle table, the entry's construction and tear-down and the hook
// registry live with the rest of the core; this header fixes the record they
// build on.

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "common/mnet_log.h"
#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "common/mnet_slab.h"
#include "common/mnet_types.h"
#include "qoe/mnet_qoe.h"
#include "source/packetizer/mnet_pktz_list.h"
#include "source/transport/mnet_netchannel.h"

struct mnet_transport_t;

typedef s32 MNET_HANDLE;
#define MNET_INVALID_HANDLE (-1)

struct mnet_entry_t;
struct mnet_media_t;
struct mnet_packetizer_t;
struct mnet_policy_t;
struct mnet_qoe_t;

// ---- debug hooks ------------------------------------------------------------------
// Hook points: 1-4 on the receive path, 5-8 on the send path (index 0 unused).
#define MNET_HOOK_RECV_TRANSPORT 1
#define MNET_HOOK_RECV_ADAPTER 2
#define MNET_HOOK_RECV_PACKETIZER 3
#define MNET_HOOK_RECV_FRAME 4
#define MNET_HOOK_SEND_ADAPTER 5
#define MNET_HOOK_SEND_PACKETIZER 6
#define MNET_HOOK_SEND_MEDIA 7
#define MNET_HOOK_SEND_FRAME 8
#define MNET_HOOK_LISTS 9
// The filter value of the calls inside the RTP packetizers (the generic
// points pass 0).
#define MNET_HOOK_FILTER_PACKETIZER 1

// A hook callback: (entry, item (packet or frame), the registration's
// parameter record). -7 drops the item at that point.
typedef s32 (*mnet_hook_cb)(mnet_entry_t* entry, void* item, void* ext);

// One registration's parameter record (owned by its node).
struct mnet_hook_ext_t {
  u32 hook_id;
  union {
    u64 last_time;
    void* inject_mutex;
  };
  union {
    u32 last_frame_id;
    void* inject_cond;
  };
  list_head queue;
  u16 filter_id;  // the callback runs only for calls with this filter value
  u32 reader_running;
  u32 filter_flags;
  u32 size_threshold;
  u8 stop;
  u64 pkt_count;
  u64 last_report;
  u64 byte_total;
  u64 frame_count;
  u64 period;
  u32 bitrate_threshold;
  u32 fps_target;
  char path[128];
  FILE* file;
  char ref_path[128];
  u8 ptype;
  u32 raw;
  u8 loss_model;
  u8 loss_percent;
  u32 loss_burst;
  u64 drop_counter;
  u32 span;
};

// One registration, linked into the entry's list of its hook point. A
// dispatch walks the list without the entry's lock: the registry links and
// unlinks under the write lock with release stores of the forward links, an
// unlinked node keeps its own forward link, and it is freed only when no
// dispatch of the entry runs (until then it waits on the entry's retired
// list).
struct mnet_hook_node_t {
  list_head link;
  mnet_hook_cb callback;
  mnet_hook_ext_t* ext;
  mnet_hook_node_t* retired_next;  // the entry's retired list
};

// ---- the entry's net channels ---------------------------------------------------------
// One of the four net channels of an entry. The first member is the part
// the net adapter and the port multiplexer see (the adapter, the kind and
// the address block with the local address, the send remotes and the
// keep-alive remotes, always in table mode); the rest is the core's: the
// transport, the net parameter and the receive remotes registered with the
// transport's multiplexer.
struct mnet_core_channel_t {
  mnet_netchannel_t base;
  mnet_transport_t* transport;  // one reference; null until a local address is set
  u16 netparam;                 // 17 UDP, 6 TCP, 0 not set
  u16 type;                     // the channel type given with the last mnet_set_netparam
  s16 recv_remote_count;
  s16 recv_remote_cap;
  mnet_netaddr_t* recv_remotes;
  mnet_entry_t* entry;  // the entry the channel is embedded in
};

static_assert(offsetof(mnet_core_channel_t, base) == 0, "the adapter's part comes first");
// The address mode of every channel of an entry: remotes in tables.
#define MNET_CHAN_ADDR_TABLE 1

// The core record of a channel the adapter or the multiplexer handed out
// (every mnet_netchannel_t of the library is embedded in one).
inline mnet_core_channel_t* mnet_core_channel_of(mnet_netchannel_t* ch) {
  return reinterpret_cast<mnet_core_channel_t*>(ch);
}

// ---- the entry --------------------------------------------------------------------
// The application's callbacks. The packet callback may change the bytes and
// the length in place; -7 means it consumed the packet.
typedef s32 (*mnet_recv_packet_cb)(void* ctx, u8* bytes, s32* length);
typedef void (*mnet_recv_frame_cb)(mnet_frame_t* frame, void* ctx);

struct mnet_entry_t {
  s64 handle;
  mnet_os_rwlock_t* lock;
  // send side (absent when send_packetizer is null)
  mnet_media_t* send_media;
  mnet_packetizer_t* send_packetizer;
  mnet_core_channel_t send_channels[2];
  mnet_netchannel_t* send_rtp_channel;   // kind 1
  mnet_netchannel_t* send_rtcp_channel;  // kind 2
  u32 send_started;
  u32 send_ptype;  // 128: none yet
  mnet_mem_pool_t* send_pkt_pool;
  mnet_frame_pool_t* send_frame_pool;
  // receive side (absent when recv_packetizer is null)
  mnet_media_t* recv_media;
  mnet_packetizer_t* recv_packetizer;
  mnet_core_channel_t recv_channels[2];
  mnet_netchannel_t* recv_rtp_channel;   // kind 3
  mnet_netchannel_t* recv_rtcp_channel;  // kind 4
  u32 recv_started;
  u32 recv_ptype;  // 128: none yet; the dynamic packetizer writes the type it learnt
  mnet_mem_pool_t* recv_pkt_pool;
  mnet_frame_pool_t* recv_frame_pool;
  s64 avsync_peer;  // -1: none
  u32 avsync_paired;
  mnet_policy_t* policy;
  mnet_qoe_t* qoe;  // null until QoE is enabled
  u64 statis_snapshot;
  u32 statis_counter;
  mnet_statis_t statis;  // creations, starts, resets (mnet_update_statis)
  mnet_recv_frame_cb recv_frame_cb;
  void* recv_frame_ctx;
  mnet_recv_packet_cb recv_packet_cb;
  void* recv_packet_ctx;
  u32 log_mask;  // MNET_LOG_ENTRY_DEFAULT_MASK when allocated
  s32 ref;       // changed only atomically
  u64 data_epid;  // endpoint id tagged on sent RTP packets, 0: none
  u64 fb_epid;    // endpoint id tagged on sent RTCP packets, 0: none
  list_head hooks[MNET_HOOK_LISTS];  // index = hook point, 0 unused
  u32 verify_data;
  // The entry's own state, beyond the record above.
  void* aux_ctx;          // the auxiliary context block (reference-counted with the entry)
  u32 in_send_task;       // 1 while a send task holds the entry
  u32 closing;            // 1 once mnet_destroy_instance has begun (atomic): waits for the entry give up
  u32 torn_down;          // 1 once the tear-down has begun (debug aid)
  u32 hook_users;         // hook dispatches running on the entry (atomic)
  mnet_hook_node_t* hook_retired;  // unlinked hook nodes not yet freed (under the write lock)
};

// Prepares a zeroed record's lists and defaults (empty hook lists, handle and
// peer -1, payload types 128, the default log mask, channel kinds and
// pointers); the lock is the caller's.
void mnet_entry_init_record(mnet_entry_t* entry);

// A zeroed packet with one reference from the entry's send pool when the
// entry sends, else from its receive pool; every view points at the
// packet's own data area with length 0. Null without an entry, for a size
// outside 1..1500 or when the pool is exhausted.
mnet_pkt_t* mnet_entry_alloc_pkt(mnet_entry_t* entry, s32 size);

// Runs the entry's hooks of one point in registration order, for
// registrations whose filter id equals `filter`; stops at the first -7 and
// returns it, else the last result (0 when none ran). Returns 0 at once when
// the list is empty or the packet was re-injected at this very point
// (packet points only). It takes no lock: it counts itself in the entry's
// hook users for the walk, and the registry frees no node while a dispatch
// runs (a node removed meanwhile, the callback's own included, may still be
// called by a walk that had reached it).
s32 hook_call(s32 hook_id, mnet_entry_t* entry, void* item, u16 filter);
// The number of hook dispatches of the entry the calling thread is inside
// (a callback's own thread): the registry must not wait for those.
u32 hook_dispatching_here(const mnet_entry_t* entry);

// ---- clock, random numbers, hashing --------------------------------------------------
// The library clock in microseconds (mnet_clock_us unless a time source was
// put in its place); milliseconds are this value divided by 1000.
typedef u64 (*mnet_time_fn)();
u64 mnet_time_us();
// Replaces the time source (tests drive it); null restores the clock.
void mnet_set_time_source(mnet_time_fn fn);
// Seeds the C generator with the clock and returns one value 0..2^31-1.
s32 mnet_rand();
// h = h * 131 + c over the characters (signed bytes), masked to 31 bits.
u32 mnet_str_hash(const char* s);

// ---- payload-type sets ---------------------------------------------------------------
// Video {31, 33, 34, 97, 101, 106, 107, 108}; audio {0, 2, 4, 8, 9, 11, 13,
// 15, 18, 96, 98, 99, 100, 102, 103, 109, 120, 127}; the low 8 bits of the
// value are tested, values above 127 are members of neither.
BOOL32 mnet_is_audio_ptype(u32 pt);
BOOL32 mnet_is_video_ptype(u32 pt);

// ---- process-wide settings of the packetizer layer --------------------------------------
// The two destination words of the dump lines and of the key-frame and FEC
// statistics lines (mnet_log_output destination sets; both 6 at start).
u32 mnet_dump_output_dst();
void mnet_set_dump_output_dst(u32 dst);
u32 mnet_kf_output_dst();
void mnet_set_kf_output_dst(u32 dst);
// Unprefixed lines to those destinations.
void mnet_dump_printf(const char* format, ...) MNET_PRINTF_FMT(1, 2);
void mnet_kf_printf(const char* format, ...) MNET_PRINTF_FMT(1, 2);
// The key-frame periods: minimum spacing of forwarded requests (1000 ms at
// start) and of key-frame callback calls (500 ms at start).
u32 mnet_kf_request_period_ms();
u32 mnet_kf_response_period_ms();
// The shell command: each non-zero argument replaces its period; two zeros
// print "kf Period(request=%dms, response=%dms)\n". Returns 0.
s32 mnak_ratelimit(u32 req_period, u32 rsp_period);
