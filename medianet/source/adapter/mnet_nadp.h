#pragma once
// The net adapter front end. A net adapter stands between the packetizer of
// one entry channel and the transport that carries it; every entry has four
// (send data, send feedback, receive data, receive feedback). The front end
// checks arguments, holds the adapter's read-write lock, keeps three
// statistics blocks, links the data-flow callbacks and hands every other
// operation to the table of the registered implementation
// ("netadapter_v1", netadapter_v1.h).
//
// Sending: the packetizer's packets enter at nadp_app_send; the
// implementation sends them at once (nadp_send_packet: the send callback
// once per remote) or queues them in the adaptive QoS queue, which the
// core's send task drains with nadp_send. Receiving: nadp_recv drops
// keep-alives and hands the rest to the receive callback.
//
// Results: 0, or -1 failure, -2 a missing link (no send or receive
// callback, no remote, no queue), -3 bad argument, -4 no memory, -5 nothing
// now, -6 not supported, -7 consumed (a received keep-alive), -8 still
// referenced, -9 registered twice, -10 queue empty or full.
//
// Lock order: the adapter's read-write lock, then the implementation's
// per-adapter mutex, then the keep-alive's send lock and the QoS queue's
// lock, then the transport.

#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "common/mnet_types.h"
#include "source/adapter/mnet_aqos.h"
#include "source/transport/data_flow_cb.h"
#include "source/common/mnet_netaddr.h"
#include "source/transport/mnet_netchannel.h"

struct mnet_entry_t;
struct mnet_nadp_t;

// Feature bits named by the adapter itself.
#define MNET_NADP_FEATURE_RECV 0x200u
#define MNET_NADP_FEATURE_DATA 0x400u
// The masks the core asks for its four adapters.
#define MNET_NADP_FEATURES_SEND_DATA 0x57Bu
#define MNET_NADP_FEATURES_SEND_FB 0x923u
#define MNET_NADP_FEATURES_RECV_DATA 0x623u
#define MNET_NADP_FEATURES_RECV_FB 0xA23u
#define MNET_NADP_DEFAULT_TOS 0xB8u
#define MNET_NADP_RECORD_SIZE 160u
// Calls of the send callback per remote while it answers -5.
#define MNET_NADP_SEND_TRIES 3

// One statistics block; every word is changed atomically.
struct netmodules_statis_t {
  u64 count;
  u64 bytes;
  u64 last_time;  // us
  u32 max_gap;    // us
  u32 errors;
};

// The adapter creation record: the feature word that picks the
// implementation, the transport protocol number (17 UDP) and three further
// values whose meaning is the implementation's (128, 3, 3 in the rt scheme).
struct mnet_nadp_create_cfg_t {
  u32 features;
  u16 protocol;
  u32 params[3];
};

// Called after each keep-alive sent, to prepare the next payload.
typedef s32 (*mnet_kpalive_update_fn)(u8* payload, u32 length);

// The head of a keep-alive configuration.
struct mnet_kpalive_head_t {
  u32 interval;  // ms; 0 with a null update: keep-alive off
  u32 data_len;  // payload bytes
  mnet_kpalive_update_fn update;
};

// A keep-alive configuration: the head followed by data_len payload bytes,
// always copied whole.
struct mnet_kpalive_cfg_t {
  u32 interval;
  u32 data_len;
  mnet_kpalive_update_fn update;
  u8 data[];
};
static_assert(sizeof(mnet_kpalive_cfg_t) == sizeof(mnet_kpalive_head_t), "the configuration's head");

struct mnet_nadp_link_t {
  mnet_nadp_link_t* next;
  mnet_nadp_link_t* prev;
};

struct mnet_nadp_ops_t {
  mnet_nadp_t* (*create_instance)(mnet_nadp_create_cfg_t* cfg);                          // 0
  s32 (*destroy_instance)(mnet_nadp_t* nadp);                                            // 1
  s32 (*start_send)(mnet_nadp_t* nadp);                                                  // 2
  s32 (*stop_send)(mnet_nadp_t* nadp);                                                   // 3
  s32 (*reset_send)(mnet_nadp_t* nadp);                                                  // 4
  s32 (*start_recv)(mnet_nadp_t* nadp);                                                  // 5
  s32 (*stop_recv)(mnet_nadp_t* nadp);                                                   // 6
  s32 (*reset_recv)(mnet_nadp_t* nadp);                                                  // 7
  s32 (*send)(mnet_nadp_t* nadp, mnet_pkt_t** out, s32 flags);                           // 8
  s32 (*recv)(mnet_nadp_t* nadp, mnet_pkt_t* pkt, s32 flags);                            // 9
  s32 (*app_send)(mnet_nadp_t* nadp, mnet_pkt_t* pkt, s32 flags);                        // 10
  void* unused_11_13[3];                                                                 // 11-13
  s32 (*set_keepalive)(mnet_nadp_t* nadp, mnet_kpalive_cfg_t* cfg);                      // 14
  s32 (*get_keepalive)(mnet_nadp_t* nadp, mnet_kpalive_cfg_t* cfg);                      // 15
  s32 (*is_keepalive)(mnet_nadp_t* nadp, mnet_pkt_t* pkt);                               // 16
  s32 (*get_aqos_vbr_status)(mnet_nadp_t* nadp, mnet_aqos_vbr_status_t* out);            // 17
  s32 (*set_aqos_vbr)(mnet_nadp_t* nadp, mnet_vbr_cfg_t* cfg);                           // 18
  s32 (*get_aqos_vbr)(mnet_nadp_t* nadp, mnet_vbr_cfg_t* out);                           // 19
  s32 (*set_aqos_workaround)(mnet_nadp_t* nadp, mnet_workaround_cfg_t* cfg);             // 20
  s32 (*set_aqos_policy)(mnet_nadp_t* nadp, mnet_aqos_policy_cfg_t* cfg);                // 21
  s32 (*set_aqos)(mnet_nadp_t* nadp, mnet_aqos_cfg_t* cfg);                              // 22
  s32 (*get_aqos)(mnet_nadp_t* nadp, mnet_aqos_cfg_t* out);                              // 23
  s32 (*get_aqos_capacity)(mnet_nadp_t* nadp, u32* out);                                 // 24
  s32 (*set_aqos_delay)(mnet_nadp_t* nadp, mnet_delay_cfg_t* cfg);                       // 25
  s32 (*get_aqos_delay)(mnet_nadp_t* nadp, mnet_delay_cfg_t* out);                       // 26
  s32 (*get_aqos_status)(mnet_nadp_t* nadp, mnet_aqos_status_t* out);                    // 27
  s32 (*set_send_reorder)(mnet_nadp_t* nadp, mnet_reorder_cfg_t* cfg);                   // 28
  s32 (*get_send_reorder)(mnet_nadp_t* nadp, mnet_reorder_cfg_t* out);                   // 29
  void* unused_30_33[4];                                                                 // 30-33
  void (*dump)(mnet_nadp_t* nadp);                                                       // 34
};

// An implementation record (one static record per implementation) and an
// instance.
struct mnet_nadp_t {
  const char* name;  // implementation name; unset in instances
  s32 id;            // -1 in the record; an instance's number within its implementation
  mnet_nadp_link_t link;  // record: link in the adapter registry
  s32 refcount;           // references held by the core (atomic)
  data_flow_cb sendto;    // where outgoing packets go
  data_flow_cb recvto;    // where received packets go
  u32 features;
  u32 skip_aqos;        // media packets bypass the queue
  u32 skip_aqos_force;  // the same, forced
  mnet_nadp_ops_t ops;
  netmodules_statis_t app_send_statis;
  netmodules_statis_t send_statis;
  netmodules_statis_t recv_statis;
  mnet_os_rwlock_t* lock;
  void* reserved_obj;
  mnet_entry_t* owner;  // the owning entry; null for none
  // The owner's handle and send packet pool, set with the owner.
  s32 owner_handle;
  mnet_pkt_pool_t* owner_pool;
  mnet_chan_addr_t* channel;  // the address block of the adapter's channel (the core's)
  u8 tos;
  mnet_kpalive_head_t kpalive;  // the keep-alive settings last set
};

// ---- the front end -------------------------------------------------------------
mnet_nadp_t* nadp_create_instance(mnet_nadp_create_cfg_t* cfg);
s32 nadp_destroy_instance(mnet_nadp_t* nadp);
// Binds the adapter to its entry: the entry, its handle and its send packet
// pool (queue and keep-alive packets come from it). 0 or -3.
s32 nadp_set_owner(mnet_nadp_t* nadp, mnet_entry_t* owner, s32 handle, mnet_pkt_pool_t* pool);
// The address block of the adapter's channel (kept by pointer). 0 or -3.
s32 nadp_set_channel(mnet_nadp_t* nadp, mnet_chan_addr_t* channel);
s32 nadp_start_send(mnet_nadp_t* nadp);
s32 nadp_stop_send(mnet_nadp_t* nadp);
s32 nadp_reset_send(mnet_nadp_t* nadp);
s32 nadp_start_recv(mnet_nadp_t* nadp);
s32 nadp_stop_recv(mnet_nadp_t* nadp);
s32 nadp_reset_recv(mnet_nadp_t* nadp);
s32 nadp_set_sendto_cb(mnet_nadp_t* nadp, data_flow_fn func, void* user);
s32 nadp_set_recvto_cb(mnet_nadp_t* nadp, data_flow_fn func, void* user);
// Drains the send queue: every packet that may leave now goes to the
// channel's remotes; with out given, the next one is handed out instead.
s32 nadp_send(mnet_nadp_t* nadp, mnet_pkt_t** out, s32 flags);
// One packet to the channel's remotes (the keep-alive remotes for a
// keep-alive), under the caller's lock.
s32 nadp_send_packet(mnet_nadp_t* nadp, mnet_pkt_t* pkt, s32 flags);
s32 nadp_app_send(mnet_nadp_t* nadp, mnet_pkt_t* pkt, s32 flags);
s32 nadp_recv(mnet_nadp_t* nadp, mnet_pkt_t* pkt, s32 flags);
s32 nadp_set_keepalive(mnet_nadp_t* nadp, mnet_kpalive_cfg_t* cfg);
s32 nadp_get_keepalive(mnet_nadp_t* nadp, mnet_kpalive_cfg_t* cfg);
s32 nadp_set_tos(mnet_nadp_t* nadp, const u8* tos);
s32 nadp_get_tos(mnet_nadp_t* nadp, u8* out);
s32 nadp_get_aqos_vbr_status(mnet_nadp_t* nadp, mnet_aqos_vbr_status_t* out);
s32 nadp_set_aqos_vbr(mnet_nadp_t* nadp, mnet_vbr_cfg_t* cfg);
s32 nadp_get_aqos_vbr(mnet_nadp_t* nadp, mnet_vbr_cfg_t* out);
s32 nadp_set_aqos_workaround(mnet_nadp_t* nadp, mnet_workaround_cfg_t* cfg);
s32 nadp_set_aqos_policy(mnet_nadp_t* nadp, mnet_aqos_policy_cfg_t* cfg);
s32 nadp_set_aqos(mnet_nadp_t* nadp, mnet_aqos_cfg_t* cfg);
s32 nadp_get_aqos(mnet_nadp_t* nadp, mnet_aqos_cfg_t* out);
s32 nadp_get_aqos_capacity(mnet_nadp_t* nadp, u32* out);
s32 nadp_set_aqos_delay(mnet_nadp_t* nadp, mnet_delay_cfg_t* cfg);
s32 nadp_get_aqos_delay(mnet_nadp_t* nadp, mnet_delay_cfg_t* out);
s32 nadp_get_aqos_status(mnet_nadp_t* nadp, mnet_aqos_status_t* out);
s32 nadp_set_send_reorder(mnet_nadp_t* nadp, mnet_reorder_cfg_t* cfg);
s32 nadp_get_send_reorder(mnet_nadp_t* nadp, mnet_reorder_cfg_t* out);
s32 nadp_get_send_statis(mnet_nadp_t* nadp, netmodules_statis_t* out);
s32 nadp_get_app_send_statis(mnet_nadp_t* nadp, netmodules_statis_t* out);
s32 nadp_get_recv_statis(mnet_nadp_t* nadp, netmodules_statis_t* out);
void nadp_dump(mnet_nadp_t* nadp);

// ---- the registry ----------------------------------------------------------------
s32 nadp_register_impl(mnet_nadp_t* impl);
s32 mnet_unregister_impl(mnet_nadp_t* impl);
// Makes the registry and registers the QoS queue and netadapter_v1. Safe to
// call again. 0, or the first failing step's code: -4 when the registry's
// mutex cannot be made, else the QoS layer's or netadapter_v1's result.
s32 mnet_init_nadp();
// The initialiser the core runs after the media layer's; nothing to do.
s32 mnet_init_nadp_late();

// ---- statistics helpers ------------------------------------------------------------
// One packet (its net adapter view's time, gap and length) into a block.
void nadp_statis_update(netmodules_statis_t* s, const mnet_pkt_t* pkt);
// The gap of a packet at `time` after the block's last time (0 when that is
// 0 or later).
u32 nadp_statis_gap(const netmodules_statis_t* s, u64 time);
void nadp_statis_copy(const netmodules_statis_t* s, netmodules_statis_t* out);
void nadp_statis_clear(netmodules_statis_t* s);

// ---- network helpers ---------------------------------------------------------------
// The 6-byte hardware address of the first interface with a link-layer
// address that is not the loopback: 0, -3 when len is below 6, -1 when no
// such interface is found.
s32 mnet_get_hwaddr(u8* buf, s32 len);
// A zero-filled record of 160 bytes (null on failure) and its release.
void* nadp_alloc_record();
void nadp_free_record(void* p);

// ---- process-wide FEC switches (all 1 at start) -----------------------------------
s32 mnaf_fs(BOOL32 enable);
s32 mnaf_mp(BOOL32 enable, BOOL32 decodable_only);
s32 mnet_fec_get_fs();
s32 mnet_fec_get_mp();
s32 mnet_fec_get_mp_decodable_only();
