#pragma once
// The packetizer front end. A packetizer turns the media packets of one
// direction of an entry into RTP/RTCP (sending) or RTP/RTCP back into media
// packets (receiving). The core holds one instance per direction and talks
// to it only through the functions below; each forwards to the
// implementation that owns the instance through a table of 64 operation
// slots, under the instance's read-write lock, and the front end keeps what
// must survive a change of implementation (configuration, callbacks,
// counters, crypt objects, statistics).
//
// Three implementations register at start-up, in this order: dynamic_rtp
// (holds a stream until its payload type is known), webrtc_rtp (RTP over the
// engine channel's RTP/RTCP module) and zrt_rtp (the legacy RTP stack). A new
// instance is offered to them in registration order; the first create
// operation that returns 0 wins and its table is copied into the instance.
//
// Results: 0 success (sends: the length sent); -1 general failure; -2 not
// ready or nothing to report; -3 bad argument; -4 out of memory; -6 not
// supported or refused; -7 packet consumed; -8 busy (destroy while
// referenced, sync type conflict); -9 already exists, or the instance moved
// to another implementation (callers treat it as success); -10 no FEC
// encoder; -11 not known yet; -13 caller's table too small; -14 rate
// limited; -15 drop silently after unprotect.
//
// Locks: one read-write lock per instance (data paths and getters read,
// configuration writes; a reader may take it for reading again while a
// writer waits); the registry mutex is always taken after an instance lock.
// A media's lock is taken before an instance lock (the media sends through
// the packetizer), never after: received packets go up to the media with
// the instance lock released, each up-call counted in the instance, and
// the receive-to setter and the destruction wait for the up-calls that
// read the callback before them.

#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "common/mnet_types.h"
#include "mnet_engine/mnet_engine_types.h"
#include "packetizer/security/mnet_security.h"
#include "source/packetizer/mnet_pktz_list.h"
#include "source/packetizer/rtp_alfec.h"
#include "source/transport/data_flow_cb.h"

struct mnet_entry_t;
struct mnet_packetizer_t;
struct mnet_network_status_t;  // the webrtc_rtp receive network status

// Result codes of the packetizer layer beyond the library's own.
#define MNET_PKTZ_ESWITCHED (-9)  // the instance moved to another implementation
#define MNET_PKTZ_ENOFEC (-10)
#define MNET_PKTZ_ESMALL (-13)
#define MNET_PKTZ_ERATELIMIT (-14)
#define MNET_PKTZ_EDROP (-15)
// An implementation's receive operation returns this for a packet that goes
// on to the media: the front end hands it to the receive-to callback once
// the instance lock is released. packetizer_recv never returns it.
#define MNET_PKTZ_HANDUP (-16)

#define MNET_PKTZ_TYPE_RTP 1u
#define MNET_PKTZ_MEDIA_UNKNOWN 255u  // payload type not known yet
#define MNET_PKTZ_PTYPE_NONE 255u
#define MNET_PKTZ_MAX_CSRC 15
#define MNET_PKTZ_MAP_SET_MAX 32
#define MNET_PKTZ_SYNC_ID_SIZE 256
#define MNET_PKTZ_OPS 64

// Packet flags the packetizers read and set.
#define MNET_PKT_FLAG_MEDIA_RTP 0x2u
#define MNET_PKT_FLAG_RTCP_PKT 0x8u
#define MNET_PKT_FLAG_EXTRA_RTCP 0x20u  // selects the "epid" APP subtype 30
#define MNET_PKT_FLAG_RETRANSMIT 0x40u
#define MNET_PKT_FLAG_ALFEC_REPAIR 0x80u
// A received packet whose protection is already removed: set while a packet
// that moved the packetizer to another implementation is handed in again,
// so that the new one does not unprotect it a second time.
#define MNET_PKT_FLAG_UNPROTECTED 0x00010000u
// Type tags of packets the packetizers make.
#define MNET_PKT_TYPE_PACKETIZER 10u
#define MNET_PKT_TYPE_REBUILT 13u

// ---- records ---------------------------------------------------------------------
// The creation request, copied into the instance.
struct mnet_packetizer_cfg_t {
  u32 media_type;       // RTP payload type; 255: not known yet (only dynamic_rtp takes it)
  u32 packetizer_type;  // 1: RTP; every implementation refuses other values
  u32 version;          // dynamic_rtp, zrt_rtp: bit 2; webrtc_rtp: any of 2, 4, 8
  s32 channel_id;       // printed as [h=%d]
  BOOL32 send;          // 1 sending, 0 receiving
};

// RTP header-extension ids: types 1 transmission time offset, 2 audio
// level, 3 absolute send time.
struct mnet_rtp_ext_set {
  u32 type[3];
  u8 id[3];
  u8 count;  // valid entries
};

struct mnet_csrc_set_t {
  u8 num;
  u32 csrc[MNET_PKTZ_MAX_CSRC];
};

// num pairs (local payload type, remote payload type).
struct mnet_map_set_t {
  u8 num;
  u8 map[MNET_PKTZ_MAP_SET_MAX][2];
};

struct mnet_sync_cfg_t {
  u32 type;  // 0 none, 1 SSRC/timestamp, 2 CNAME/NTP
  char sync_group_id[MNET_PKTZ_SYNC_ID_SIZE];
};

struct mnet_pkt_rtx_cfg_t {
  u8* id;  // the 4-byte RTX source id
  s32 len;
  u32 word;
};

// What a bandwidth notification tells the application, passed by value:
// the current bitrate; the other fields are 0.
struct mnet_bwe_notify_t {
  u16 reserved0;
  u64 reserved1;
  u32 bitrate;
  u32 reserved2;
  u32 reserved3;
};
// The application's bandwidth notification: its user data, the value 0 and
// the record.
typedef void (*mnet_bwe_notify_cb)(void* ctx, u32 reserved, mnet_bwe_notify_t note);

struct mnet_pkt_bwe_cfg_t {
  u32 send;
  u32 enable;
  u32 max;
  u32 min;
  u32 start;
  u32 reserved;
  u32 share;
  void* cbctx;
  mnet_bwe_notify_cb cbfunc;
};

// The video engine's try-increase notification.
using mnet_pkt_bwe_try_info_t = webrtc::mnet_pkt_bwe_try_info_t;

// What packetizer_check_bwe_cb hands out.
struct mnet_pkt_bwe_cb_info_t {
  void* cbctx;
  mnet_bwe_notify_cb cbfunc;
  u32 cur;
  u32 delta;
};

// The video send side's retransmission state.
struct mnet_send_nack_status_t {
  u32 packets;  // sent packets the module keeps for retransmission
};

// The application's key-frame request callback.
typedef void (*mnet_keyframe_request_cb)(void* ctx);

// One statistics block of a packetizer direction. The data paths add to the
// counters; the send timers keep the rates in the send data block.
struct mnet_pktz_statis_t {
  u64 count;        // packets
  u64 bytes;
  u64 last_time;    // time of the last packet or statistics pass
  s32 lost;         // signed additions
  u64 period_bits;  // bits sent in the current period (send path: 8 x length)
  float smooth_loss;  // smoothed worst receiver loss, percent
  u64 peak_bits;      // peak bits per period
  u64 smooth_bits;    // smoothed bits per period
  u32 smooth_rtt;     // smoothed receiver round-trip time, ms
};

// Configuration and per-instance state, embedded in the instance.
struct packetizer_cfg_t {
  u32 media_type;
  u32 packetizer_type;
  u32 version;
  s32 channel_id;
  BOOL32 send;
  u32 reserved[5];
  BOOL32 strip;  // strip the RTP header extension of received packets
  mnet_rtp_ext_set rtp_ext;
  s32 rtcp_status;
  u32 remote_ptype;  // 255 at creation
  u8 ptmap[128];     // local -> remote payload type; 255: not mapped
  mnet_csrc_set_t csrc;
  u64 app_time;  // us: last capability report added to a sent receiver report
  BOOL32 fec_enable;
  u64 reserved_word;  // cleared by a successful reset_send
  u16 min_rtt;
  u32 simulate_fec_error;
  u32 sync_type;
  char sync_groupid[MNET_PKTZ_SYNC_ID_SIZE];
  u16 switch_cnt;
  u64 switch_time;  // us
  mnet_keyframe_request_cb keyframe_request_cb;
  void* keyframe_request_ctx;
  u64 kf_req_time;  // ms
  u64 kf_rsp_time;  // ms
  u32 kf_req_total;
  u32 kf_req_ratelimit;
  u32 kf_rsp_total;
  u32 kf_rsp_ratelimit;
  s32 keyframe_request_type;  // 1 at creation; 1 or 2
  u32 bwe_send;
  u32 bwe_enable;
  u32 bwe_max;
  u32 bwe_min;
  u32 bwe_start;
  u32 bwe_bitrate;
  u32 bwe_share;
  void* bwe_cbctx;
  mnet_bwe_notify_cb bwe_cbfunc;
};

// The operation table. Every implementation fills the slots it serves;
// the reserved slots are never filled or called.
struct mnet_packetizer_ops_t {
  s32 (*create_instance)(mnet_packetizer_t* ins);   // 0: accepted (sets impl)
  s32 (*destroy_instance)(mnet_packetizer_t* ins);  // 1
  void* reserved2_7[6];
  s32 (*request_keyframe)(mnet_packetizer_t* ins);           // 8
  s32 (*set_keyframe_request_type)(mnet_packetizer_t* ins);  // 9
  s32 (*set_keyframe_request_cb)(mnet_packetizer_t* ins);    // 10
  s32 (*app_send)(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 flags);  // 11
  void* reserved12;
  s32 (*set_sourceid)(mnet_packetizer_t* ins, char* id, s32 len);    // 13
  s32 (*get_sourceid)(mnet_packetizer_t* ins, char* buf, s32* len);  // 14
  s32 (*set_send_ptype)(mnet_packetizer_t* ins, u32 pt, u32 noise_pt);    // 15
  s32 (*get_send_ptype)(mnet_packetizer_t* ins, u32* pt, u32* noise_pt);  // 16
  void* reserved17;
  s32 (*set_rtx)(mnet_packetizer_t* ins, mnet_pkt_rtx_cfg_t* cfg);  // 18
  s32 (*get_rtx)(mnet_packetizer_t* ins, mnet_pkt_rtx_cfg_t* cfg);  // 19
  s32 (*set_rtp_ext_id)(mnet_packetizer_t* ins, mnet_rtp_ext_set* set);  // 20
  void* reserved21;
  s32 (*set_send_fec)(mnet_packetizer_t* ins, mnet_alfec_param_t* param);  // 22
  void* reserved23;
  s32 (*enable_send_fec)(mnet_packetizer_t* ins, BOOL32 enable);  // 24
  s32 (*enable_recv_fec)(mnet_packetizer_t* ins, BOOL32 enable);  // 25
  s32 (*process_send_timers)(mnet_packetizer_t* ins, u64 now_ms);  // 26
  s32 (*get_send_receivers)(mnet_packetizer_t* ins, u32* count, mnet_send_receiver_t* table);  // 27
  s32 (*get_send_fec_state)(mnet_packetizer_t* ins, mnet_send_fec_status_t* st);  // 28
  s32 (*get_recv_fec_state)(mnet_packetizer_t* ins, mnet_recv_fec_status_t* st);  // 29
  s32 (*get_send_nack_state)(mnet_packetizer_t* ins, mnet_send_nack_status_t* st);  // 30
  // The receive side's periodic work (the FEC decoder's held blocks).
  s32 (*process_recv_timers)(mnet_packetizer_t* ins, u64 now_ms);  // 31
  void* reserved32_36[5];
  s32 (*recv)(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 flags);  // 37
  s32 (*set_remote_sourceid)(mnet_packetizer_t* ins, char* id, s32 len);    // 38
  s32 (*get_remote_sourceid)(mnet_packetizer_t* ins, char* buf, s32* len);  // 39
  s32 (*set_recv_ptype)(mnet_packetizer_t* ins, u32 pt, u32 noise_pt);    // 40
  s32 (*get_recv_ptype)(mnet_packetizer_t* ins, u32* pt, u32* noise_pt);  // 41
  s32 (*enable_send_bwe)(mnet_packetizer_t* ins, mnet_pkt_bwe_cfg_t* cfg);  // 42
  s32 (*set_send_bwe_bitrate)(mnet_packetizer_t* ins, u32 bitrate);        // 43
  s32 (*get_send_bwe_status)(mnet_packetizer_t* ins, u32* count, mnet_bwe_receiver_t* table);  // 44
  s32 (*enable_recv_bwe)(mnet_packetizer_t* ins, mnet_pkt_bwe_cfg_t* cfg);  // 45
  void* reserved46;
  s32 (*start_send)(mnet_packetizer_t* ins);  // 47
  s32 (*stop_send)(mnet_packetizer_t* ins);   // 48
  s32 (*reset_send)(mnet_packetizer_t* ins);  // 49
  s32 (*start_recv)(mnet_packetizer_t* ins);  // 50
  s32 (*stop_recv)(mnet_packetizer_t* ins);   // 51
  s32 (*reset_recv)(mnet_packetizer_t* ins);  // 52
  void* reserved53_57[5];
  s32 (*get_recv_network_status)(mnet_packetizer_t* ins, mnet_network_status_t* st);  // 58
  s32 (*set_csum_status)(mnet_packetizer_t* ins, BOOL32 on);                          // 59
  s32 (*set_avsync_id)(mnet_packetizer_t* ins, void* id, s32 len);                    // 60
  s32 (*get_remote_avsync_id)(mnet_packetizer_t* ins, char* buf, s32* len);           // 61
  s32 (*set_rtcp_status)(mnet_packetizer_t* ins, s32 status);                         // 62
  void (*dump)(mnet_packetizer_t* ins);                                               // 63
};
static_assert(sizeof(mnet_packetizer_ops_t) == MNET_PKTZ_OPS * sizeof(void*), "64 operation slots");

// One record type for a registration record (one static record per
// implementation, filled by its init function) and an instance.
struct mnet_packetizer_t {
  const char* name;  // registration records: "dynamic_rtp", "webrtc_rtp", "zrt_rtp"
  u32 word0;         // 0
  list_head list;    // registry link (registration records)
  u32 ref;           // 1 in registration records, 0 in a new instance; destroy refuses while non-zero
  data_flow_fn sendto_cb;  // towards the network adapter
  void* sendto_ctx;
  data_flow_fn recvto_cb;  // towards the media layer
  void* recvto_ctx;
  mnet_os_rwlock_t* lock;
  u32 word1;  // 0
  u32 word2;  // 1
  mnet_packetizer_ops_t ops;
  BOOL32 running;
  packetizer_cfg_t cfg;
  mnet_pktz_statis_t send_data_statis;
  mnet_pktz_statis_t send_fb_statis;
  mnet_pktz_statis_t recv_data_statis;
  mnet_pktz_statis_t recv_fb_statis;
  mnet_entry_t* owner;  // set by the core after creation; null while the create operations run
  // Protects what this instance sends. The engine's RTCP and
  // retransmissions use it without the instance lock: they reach it only
  // through packetizer_hold_sec_out, and it is replaced only by
  // packetizer_swap_sec_out.
  mnet_sec_t* sec_out;
  mnet_sec_t* sec_in;  // unprotects what it receives (used under the instance lock)
  BOOL32 bwe_pending;
  u32 bwe_delta;
  u32 bwe_cur;
  u32 bwe_range[2];  // min, max
  // Guards the four notification fields above on their own: the
  // notifications arrive on the RTCP receive path, which holds the
  // instance lock for reading.
  mnet_os_mutex_t* bwe_lock;
  void* impl;        // the owning implementation's per-instance record
  // The configured receive type (255: none, and for a sending instance):
  // the creation's type or the last one set. It outlives a move of the
  // stream to another implementation, so that media of that type always
  // takes the stream back, whichever implementation holds it.
  u32 home_ptype;
  // Up-calls to the receive-to callback in flight, in two generations: a
  // change of the callback starts the other one and waits for its own.
  u32 up_gen;
  u32 up_calls[2];
  // Holders of sec_out, in two generations: a swap starts the other one
  // and frees the old object once no holder of its own generation is left.
  u32 sec_gen;
  u32 sec_users[2];
};

// ---- what the implementations share -----------------------------------------------------------
// An RTCP packet type in the second byte (192, 195, 200-207).
BOOL32 packetizer_pkt_is_rtcp(const u8* data, s32 len);
// The version gate of every receive path: a packet that does not carry
// version 2 is refused when it is long enough to be read as RTP (12 bytes)
// or RTCP (8 bytes, an RTCP type; 4 bytes, type 202) of another version.
BOOL32 packetizer_pkt_invalid(const u8* data, s32 len);
// A configured id (the A/V-sync id, a CNAME) into a C string of `size`
// bytes, cut to size - 1; -3 for a negative length or missing bytes.
s32 packetizer_store_text(char* dst, size_t size, const void* text, s32 len);
// An RTX configuration into a record's id (its 4 bytes as they came) and
// word, -3 unless it carries a 4-byte id; and back out, -3 for room under 4.
s32 packetizer_store_rtx(const mnet_pkt_rtx_cfg_t* cfg, u32* id, u32* word);
// A source id (an SSRC's 4 bytes as they came; a shorter id padded with
// zero bytes) into a record, -3 without bytes; and back out into a buffer
// of at least 4 bytes (*len set to 4), -3 otherwise.
s32 packetizer_store_id(u32* dst, const char* id, s32 len);
s32 packetizer_load_id(u32 v, char* buf, s32* len);
s32 packetizer_load_rtx(mnet_pkt_rtx_cfg_t* cfg, u32 id, u32 word);

// ---- start-up and registry --------------------------------------------------------------
// The implementations' init functions (each fills its registration record
// and calls packetizer_register_impl).
s32 dyn_rtp_init();
s32 webrtc_rtp_init();
s32 zrt_rtp_init();

// Creates the registry and its mutex (-4), then runs dyn_rtp_init,
// webrtc_rtp_init, zrt_rtp_init and mnet_init_sec; the first failing step
// stops the sequence and its code is returned (records registered before it
// stay). A second call after success returns 0 at once.
s32 mnet_init_packetizer();
// -2 before mnet_init_packetizer; -3 for a null record or one whose
// create_instance or destroy_instance slot is empty; else appends it and
// returns 0 (a record already registered keeps its place).
s32 packetizer_register_impl(mnet_packetizer_t* record);
// Prepares a registration record: name, the zero word, a self-linked list,
// ref 1, its own lock (-1 when it cannot be made), the words 0 and 1. The
// caller fills ops and then registers it.
s32 packetizer_init_record(mnet_packetizer_t* record, const char* name);

// Null for a null cfg, no memory, or when no implementation accepts it.
mnet_packetizer_t* packetizer_create_instance(mnet_packetizer_cfg_t* cfg);
// Offers the instance to the registry (write lock, then the registry mutex);
// copies the accepting record's 64 slots; -6 when none accepts. The dynamic
// packetizer calls it again on a live instance, with the instance lock not
// held by the calling thread.
s32 packetizer_create_instance_impl(mnet_packetizer_t* ins);
// -3 null; -8 while ref is non-zero; else waits for the up-calls in flight,
// then destroys impl, sec_in, sec_out, the lock and the record.
s32 packetizer_destroy_instance(mnet_packetizer_t* ins);

// ---- forwarding operations ---------------------------------------------------------------
s32 packetizer_start_send(mnet_packetizer_t* ins);
s32 packetizer_stop_send(mnet_packetizer_t* ins);
// Clears the key-frame response counters and, on success, the send
// statistics, the reserved word and min_rtt.
s32 packetizer_reset_send(mnet_packetizer_t* ins);
s32 packetizer_start_recv(mnet_packetizer_t* ins);
s32 packetizer_stop_recv(mnet_packetizer_t* ins);
// Clears the key-frame request counters and, on success, the receive
// statistics and app_time.
s32 packetizer_reset_recv(mnet_packetizer_t* ins);
s32 packetizer_set_sendto_cb(mnet_packetizer_t* ins, data_flow_fn cb, void* ctx);
// Returns once no up-call into the previous callback is running (so its
// context may go); not to be called from inside such an up-call.
s32 packetizer_set_recvto_cb(mnet_packetizer_t* ins, data_flow_fn cb, void* ctx);
// The packetizer view becomes the adapter view with the arrival time. A
// packet for the media (the implementation's MNET_PKTZ_HANDUP, or no
// receive slot) goes to the receive-to callback without the instance lock;
// the callback's result is returned.
s32 packetizer_recv(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 flags);
// The packetizer view becomes the media view with the current time.
s32 packetizer_app_send(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 flags);
s32 packetizer_set_sourceid(mnet_packetizer_t* ins, char* id, s32 len);
s32 packetizer_get_sourceid(mnet_packetizer_t* ins, char* buf, s32* len);
s32 packetizer_set_remote_sourceid(mnet_packetizer_t* ins, char* id, s32 len);
s32 packetizer_get_remote_sourceid(mnet_packetizer_t* ins, char* buf, s32* len);
s32 packetizer_set_send_ptype(mnet_packetizer_t* ins, u32 pt, u32 pt2);
s32 packetizer_get_send_ptype(mnet_packetizer_t* ins, u32* pt, u32* pt2);
s32 packetizer_set_recv_ptype(mnet_packetizer_t* ins, u32 pt, u32 pt2);
s32 packetizer_get_recv_ptype(mnet_packetizer_t* ins, u32* pt, u32* pt2);
s32 packetizer_set_rtx(mnet_packetizer_t* ins, mnet_pkt_rtx_cfg_t* cfg);
s32 packetizer_get_rtx(mnet_packetizer_t* ins, mnet_pkt_rtx_cfg_t* cfg);
s32 packetizer_set_rtp_ext_id(mnet_packetizer_t* ins, mnet_rtp_ext_set* set);
s32 packetizer_get_rtp_ext_id(mnet_packetizer_t* ins, mnet_rtp_ext_set* set);
s32 packetizer_set_rtcp_status(mnet_packetizer_t* ins, s32 status);
s32 packetizer_set_send_csrcset(mnet_packetizer_t* ins, mnet_csrc_set_t* set);
s32 packetizer_set_send_remote_ptset(mnet_packetizer_t* ins, mnet_map_set_t* set);
s32 packetizer_enable_strip_rtp_ex(mnet_packetizer_t* ins, BOOL32 enable);
s32 packetizer_set_simulate_recv_fec_error_status(mnet_packetizer_t* ins, u32 value);
s32 packetizer_set_csum_status(mnet_packetizer_t* ins, BOOL32 on);
s32 packetizer_get_recv_network_status(mnet_packetizer_t* ins, mnet_network_status_t* st);
s32 packetizer_set_avsync_id(mnet_packetizer_t* ins, void* id, s32 len);
s32 packetizer_get_remote_avsync_id(mnet_packetizer_t* ins, char* buf, s32* len);
s32 packetizer_set_send_fec(mnet_packetizer_t* ins, mnet_alfec_param_t* param);
s32 packetizer_enable_send_fec(mnet_packetizer_t* ins, BOOL32 enable);
s32 packetizer_enable_recv_fec(mnet_packetizer_t* ins, BOOL32 enable);
s32 packetizer_get_send_receivers(mnet_packetizer_t* ins, u32* count, mnet_send_receiver_t* table);
s32 packetizer_get_send_fec_state(mnet_packetizer_t* ins, mnet_send_fec_status_t* st);
s32 packetizer_get_send_nack_state(mnet_packetizer_t* ins, mnet_send_nack_status_t* st);
s32 packetizer_get_recv_fec_state(mnet_packetizer_t* ins, mnet_recv_fec_status_t* st);
s32 packetizer_enable_send_bwe(mnet_packetizer_t* ins, mnet_pkt_bwe_cfg_t* cfg);
s32 packetizer_enable_recv_bwe(mnet_packetizer_t* ins, mnet_pkt_bwe_cfg_t* cfg);
s32 packetizer_set_send_bwe_bitrate(mnet_packetizer_t* ins, u32 bitrate);
s32 packetizer_get_send_bwe_status(mnet_packetizer_t* ins, u32* count, mnet_bwe_receiver_t* table);
s32 packetizer_get_bitstream_ver(mnet_packetizer_t* ins);
// Offers a bitstream version: 0 keeps the packetizer (every packetizer of the
// library answers 0 and changes nothing); a non-zero answer asks for another
// packetizer, described in *replacement.
s32 packetizer_set_bitstream_ver(mnet_packetizer_t* ins, u32 ver, mnet_packetizer_cfg_t* replacement);

// ---- controls ----------------------------------------------------------------------------
// Crypt channels: the sending instance's RTP/RTCP object is sec_out and its
// feedback object sec_in; the receiving instance's the other way round.
s32 packetizer_enable_send_crypt(mnet_packetizer_t* ins, BOOL32 enable, mnet_crypt_channel_cfg_t* cfg);
s32 packetizer_enable_recv_crypt(mnet_packetizer_t* ins, BOOL32 enable, mnet_crypt_channel_cfg_t* cfg);
// sec_out for one use by any path, with or without the instance lock: the
// object (null when none) stays until the matching release, whatever
// replaces it meanwhile. The hold takes no lock; keep it short (one
// protection), and take no lock while holding it.
mnet_sec_t* packetizer_hold_sec_out(mnet_packetizer_t* ins, u32* gen);
void packetizer_release_sec_out(mnet_packetizer_t* ins, u32 gen);
// Installs `next` as sec_out (with the instance lock held for writing, or
// on an instance no one else reaches) and destroys the old object once
// every hold of it is released.
void packetizer_swap_sec_out(mnet_packetizer_t* ins, mnet_sec_t* next);
// Each stream part must offer a key buffer of at least 256 bytes (key_len
// on input); -2 with *enabled = 0 when no crypt object exists.
s32 packetizer_get_send_crypt_cfg(mnet_packetizer_t* ins, BOOL32* enabled, mnet_crypt_channel_cfg_t* cfg);
s32 packetizer_get_recv_crypt_cfg(mnet_packetizer_t* ins, BOOL32* enabled, mnet_crypt_channel_cfg_t* cfg);

s32 packetizer_set_sync_cfg(mnet_packetizer_t* ins, mnet_sync_cfg_t* cfg);

// Towards the remote sender, rate limited (-14) by the request period.
s32 packetizer_request_keyframe(mnet_packetizer_t* ins);
// A key-frame request for the stream this instance sends arrived (ctx is the
// instance); calls the application's callback, rate limited by the response
// period. Takes the instance lock for reading (nested reads are allowed).
void packetizer_keyframe_request_received(void* ctx);
s32 packetizer_set_keyframe_request_cb(mnet_packetizer_t* ins, mnet_keyframe_request_cb cb, void* ctx);
s32 packetizer_respond_keyframe_request(mnet_packetizer_t* ins);
s32 packetizer_set_keyframe_request_type(mnet_packetizer_t* ins, int type);

// The send task's once-a-second statistics pass, then the implementation's
// timers.
s32 packetizer_process_send_timers(mnet_packetizer_t* ins, u64 now_ms);
// The receive side's periodic work, on the receive path's side of the
// entry's lock (the pace task runs it every 10 ms with the library clock).
s32 packetizer_process_recv_timers(mnet_packetizer_t* ins, u64 now_ms);
BOOL32 packetizer_check_bwe_cb(mnet_packetizer_t* ins, u64 now, mnet_pkt_bwe_cb_info_t* info);
// The video engine's try-increase handlers (ctx is the instance).
void packetizer_bwe_try_cb(void* ctx, const mnet_pkt_bwe_try_info_t* info);
void packetizer_try_increase_bw(void* ctx, const mnet_pkt_bwe_try_info_t* info);

s32 packetizer_get_send_data_statis(mnet_packetizer_t* ins, mnet_pktz_statis_t* out);
s32 packetizer_get_send_fb_statis(mnet_packetizer_t* ins, mnet_pktz_statis_t* out);
s32 packetizer_get_recv_data_statis(mnet_packetizer_t* ins, mnet_pktz_statis_t* out);
s32 packetizer_get_recv_fb_statis(mnet_packetizer_t* ins, mnet_pktz_statis_t* out);
s32 packetizer_get_recv_statis(mnet_packetizer_t* ins, packetizer_cfg_t* out);
void packetizer_dump(mnet_packetizer_t* ins);

// The handle printed in the instance's log lines: the owner's, else -1.
s32 packetizer_log_handle(const mnet_packetizer_t* ins);
