#pragma once
// The handle API of the media network library.
//
// One handle (MNET_HANDLE, 1..511) names one instance: a media stream that
// sends, receives or both. Behind each handle stands an entry
// (mnet_entry_t, core/mnet_entry.h) that owns the instance's media objects,
// packetizers, four net channels with their adapters and transports, pools,
// send policy, QoE object and hook lists.
//
// Every handle operation follows one pattern: look the handle up and take a
// reference on its entry (mnet_get_entry), check the arguments, take the
// entry's read-write lock (write for changes, read for reads), call the
// lower layer, release the lock, drop the reference (mnet_put_entry), and
// trace a negative result. Lock order: the handle table's lock before an
// entry's lock; an entry's lock is released before its reference is
// dropped.
//
// Results are s32: 0 (MNET_OK) or one of the negative codes of
// common/mnet_types.h (-1 .. -14). Operations that hand out a handle return
// it, or -1.
//
// The file that defines each group is named in its heading: core/mnet_handle*,
// mnet_ctrl*, mnet_addr*, mnet_init* (the handle spine, control, addresses,
// initialisation); core/mnet_send*, mnet_recvcfg*, mnet_conf* (frame
// sending, receive settings, conference mode and keyframe requests);
// core/mnet_recv_task*, mnet_send_task* and qoe/ (tasks, data-path links,
// statistics).

#include "common/mnet_pool.h"
#include "common/mnet_types.h"
#include "core/mnet_entry.h"
#include "source/adapter/mnet_aqos.h"
#include "source/adapter/mnet_nadp.h"
#include "source/common/mnet_netaddr.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/transport/data_flow_cb.h"
#include "source/transport/mnet_netchannel.h"
#include "source/transport/mnet_transport.h"
#include "core/mnet_task.h"
#include "hook/mnet_hook.h"
#include "qoe/mnet_qoe.h"

// ---- channel types ------------------------------------------------------------------
#define MNET_CHANNEL_SEND_RTP 1
#define MNET_CHANNEL_SEND_RTCP 2
#define MNET_CHANNEL_RECV_RTP 3
#define MNET_CHANNEL_RECV_RTCP 4

// Net parameters of a channel (the transport protocol).
#define MNET_NETPARAM_UDP 17
#define MNET_NETPARAM_TCP 6

// The handle table: 16 slots at first, never more than 512; slot 0 is never
// handed out; a freed slot rests 100 ms before it is reserved again.
#define MNET_HANDLE_TABLE_INITIAL 16
#define MNET_HANDLE_TABLE_MAX 512
#define MNET_HANDLE_TABLE_GROW 100
#define MNET_HANDLE_REUSE_DELAY_MS 100

// A payload type that leaves a side out of an instance.
#define MNET_PTYPE_NONE 128
// The payload type of a side whose media type is learnt from the stream.
#define MNET_PTYPE_DYNAMIC 255

// The keep-alive interval (ms) and packet lengths.
#define MNET_KEEPALIVE_INTERVAL_MS 20000
#define MNET_KEEPALIVE_RTP_LEN 12
#define MNET_KEEPALIVE_RTP_EPID_LEN 28
#define MNET_KEEPALIVE_RTCP_EPID_LEN 20
#define MNET_KEEPALIVE_RTCP_SR_LEN 28

// The endpoint id carried by the keep-alives.
typedef u64 dsRtpEndpointId;

// ---- records ---------------------------------------------------------------------------
// The media part of a scheme: payload type, handle, direction (1 send,
// 0 receive). The core hands it to the media layer's create call.
struct mnet_scheme_media_cfg_t {
  u32 ptype;
  u32 handle;
  u32 direction;
};

// The recipe from which create_entry_by_scheme builds an entry. The creation
// functions copy one of three process-wide templates (rt, live, data) and
// fill in the handle and the payload types.
struct mnet_scheme_t {
  u32 with_rtcp;  // non-zero: the RTCP adapters of both directions
  mnet_scheme_media_cfg_t send_media;
  mnet_packetizer_cfg_t send_packetizer;
  mnet_nadp_create_cfg_t send_rtp_nadp;
  mnet_nadp_create_cfg_t send_rtcp_nadp;
  mnet_scheme_media_cfg_t recv_media;
  mnet_packetizer_cfg_t recv_packetizer;
  mnet_nadp_create_cfg_t recv_rtp_nadp;
  mnet_nadp_create_cfg_t recv_rtcp_nadp;
  u32 aux_cfg[2];  // passed to the auxiliary per-entry objects, which ignore them
};

// Which template an instance is made from.
enum mnet_scheme_kind { MNET_SCHEME_RT = 0, MNET_SCHEME_LIVE = 1, MNET_SCHEME_DATA = 2 };

// The application's callbacks (core/mnet_entry.h has the two receive ones):
//   mnet_recv_frame_cb  void (frame, user data): a received frame;
//   mnet_recv_packet_cb s32 (user data, bytes, length in/out): a received
//                       RTP packet before the packetizer, -7 consumes it.
typedef mnet_recv_packet_cb recv_rtp_cb;

// Bandwidth of the send queue: nominal, drain rate, burst (the adapter's
// QoS record).
typedef mnet_aqos_cfg_t mnet_bw_cfg_t;
// The VBR state of the send queue.
typedef mnet_aqos_vbr_status_t mnet_vbr_status_t;

// The application's send BWE configuration: four values and two
// pointer-sized values, copied after the direction and the enable flag into
// the packetizer's record.
struct mnet_bwe_cfg_t {
  u32 max;
  u32 min;
  u32 start;
  u32 reserved;
  u32 share;
  void* cbctx;
  mnet_bwe_notify_cb cbfunc;
};

// The statistics and QoE records (mnet_statistic_t, mnet_qoe_status,
// mnet_statis_t, mnet_qoe_api_type) are in qoe/mnet_qoe.h.

// ---- initialisation (core/mnet_init*.cpp) --------------------------------------------------
// Lazy and counted: the first call builds everything (clock, timer manager,
// pools, handle table, log and debug commands, transport, adapters,
// packetizers, media, schemes, 4+4+4 tasks, the A/V sync id, the payload-type
// sets); later calls take one more reference; concurrent callers wait. A
// failed initialisation is remembered (-2 for the waiters). Nothing is torn
// down before the process ends.
s32 mnet_init();
// Drops one reference: 1 while references remain, 0 at zero.
s32 mnet_uninit();
// The state of the initialisation: 0 none or running, 1 done, 2 failed.
u32 mnet_get_init_state();
// The number of library references.
u32 mnet_get_init_count();
s32 mnet_set_auto_avsync(BOOL32 enable);
s32 mnet_get_auto_avsync();
s32 mnet_get_avsync_id(char* buf, s32 len);
// The process's A/V sync id (24 bytes, 8 or 20 characters and a zero).
const char* mnet_avsync_id_text();
// The log directory before initialisation: -8 once the library is
// referenced, -3 for null or 128 characters or more.
s32 mnet_set_log_dir(const char* dir);
// The default key of the debug shell's encryption command: the setting
// MNET_DEBUG_KEY, exactly 92 hexadecimal digits, converted into `out` (room
// for `size` bytes, at least 46). 46; 0 when the setting is missing or
// malformed (the library holds no key of its own). Never logged.
#define MNET_DEBUG_KEY_BYTES 46u
u32 mnet_debug_default_key(u8* out, u32 size);
// Task scheduling flags read by the tasks (set at task start; the affinity
// switch is in core/mnet_task.h).
u32 mnet_task_normal_prio();
u32 mnet_task_sched_fifo();
// 1 little-endian host, 2 big-endian.
u32 mnet_byte_order();
// The library timer manager (one reference held by the library).
struct mnet_timer_manager_t;
mnet_timer_manager_t* mnet_get_timer_manager();

// Handle slots and entry records.
MNET_HANDLE alloc_entry_handle();
mnet_entry_t* mnet_alloc_entry();
s32 frame_init_pool(mnet_frame_pool_t* pool, u32 blocks);
s32 frame_size_to_index(s32 size);
s32 frame_init_entry_pool(mnet_frame_pool_t* pool, u32 blocks);
s32 entry_frame_size_to_index(s32 size);
s32 mnet_start_tasks();
// The task pools that mnet_init starts are mnet_recv_task_pool(),
// mnet_send_task_pool() (core/mnet_task.h) and mnet_media_pace_pool()
// (source/media/mnet_media.h).

// ---- handles and entries (core/mnet_handle*.cpp) -------------------------------------------
MNET_HANDLE mnet_create_rt_instance(u32 send_ptype, u32 recv_ptype);
MNET_HANDLE mnet_create_live_instance(u32 send_ptype, u32 recv_ptype);
MNET_HANDLE mnet_create_data_instance(u32 send_ptype, u32 recv_ptype);
s32 mnet_destroy_instance(MNET_HANDLE handle);
mnet_entry_t* create_entry_by_scheme(MNET_HANDLE handle, mnet_scheme_t* scheme, u32 send_ptype, u32 recv_ptype);
// Tears an entry down at once (an entry that holds no reference); -8 while
// referenced.
s32 mnet_destroy_entry(mnet_entry_t* entry);
s32 set_entry_handle(MNET_HANDLE handle, mnet_entry_t* entry);
s32 free_entry_handle(MNET_HANDLE handle);
// The bound entry with one reference taken for the caller, or null.
mnet_entry_t* mnet_get_entry(MNET_HANDLE handle);
// Drops one reference; the last one tears the entry down (its result, or 0).
s32 mnet_put_entry(mnet_entry_t* entry);
// Takes one more reference on an entry the caller already holds.
void mnet_hold_entry(mnet_entry_t* entry);
// The table's figures: slots, slots in use.
s32 mnet_handle_table_size();
s32 mnet_handle_table_used();
// Calls fn for each bound entry (a reference held during the call, the
// table's lock not held). Returns the number of entries visited.
typedef void (*mnet_entry_visit_fn)(mnet_entry_t* entry, void* ctx);
s32 mnet_for_each_entry(mnet_entry_visit_fn fn, void* ctx);
// The template of a kind (the process-wide copy; the callers copy it).
const mnet_scheme_t* mnet_get_scheme(mnet_scheme_kind kind);
s32 mnet_init_schemes();
s32 mnet_init_handle_manager();

// Lock helpers of the access pattern: 0, or the lock's failure.
s32 mnet_entry_rdlock(mnet_entry_t* entry);
s32 mnet_entry_wrlock(mnet_entry_t* entry);
s32 mnet_entry_unlock(mnet_entry_t* entry);

// Small operations.
s32 mnet_atomic_add(s32* value, s32 delta);
s32 mnet_atomic_read(const s32* value);

// ---- send and receive control, net channels (core/mnet_ctrl*.cpp) ------------------------
s32 mnet_start_send(MNET_HANDLE handle);
s32 mnet_stop_send(MNET_HANDLE handle);
s32 mnet_reset_send(MNET_HANDLE handle);
s32 mnet_stop_recv(MNET_HANDLE handle);
s32 mnet_reset_recv(MNET_HANDLE handle);
s32 netchannel_start_send(mnet_core_channel_t* channel);
s32 netchannel_stop_send(mnet_core_channel_t* channel);
s32 mnet_get_send_bitstream_ver(MNET_HANDLE handle, u32* ver);
s32 mnet_set_send_bitstream_ver(MNET_HANDLE handle, u32 ver);
// Installs a packetizer made from `cfg` as the entry's send packetizer, in
// place of the one it has (the caller holds the entry's write lock): the new
// one takes a reference, receives from the send media and the send channels'
// adapters and sends to the send channels; the old one is let go of and
// released. 0; -3 without a send packetizer or configuration; -6 when no
// packetizer can be made from `cfg` (nothing changes then).
s32 mnet_replace_send_packetizer(mnet_entry_t* entry, mnet_packetizer_cfg_t* cfg);
s32 mnet_set_netparam(MNET_HANDLE handle, s32 type, u32 value);
s32 mnet_clear_addr(MNET_HANDLE handle, s32 type);
// The channel of a type (1..4), or null for another type or a null entry.
mnet_core_channel_t* mnet_get_netchannel(mnet_entry_t* entry, s32 type);

// ---- addresses, remotes and keep-alive (core/mnet_addr*.cpp) ------------------------------
s32 mnet_set_entry_addr(MNET_HANDLE handle, s32 type, mnet_netaddr_t* local, mnet_netaddr_t* send_remotes,
                        mnet_netaddr_t* recv_remotes, s32 send_count, s32 recv_count);
s32 set_entry_addr(mnet_entry_t* entry, s32 type, mnet_netaddr_t* local, mnet_netaddr_t* send_remotes,
                   mnet_netaddr_t* recv_remotes, s32 send_count, s32 recv_count);
s32 mnet_get_send_addr(MNET_HANDLE handle, s32 type, mnet_netaddr_t* local_out, mnet_netaddr_t* remotes_out,
                       s32* count);
// The routine behind mnet_get_send_addr and mnet_get_recv_addr (recv: the
// receive remote list), on an entry already found.
s32 mnet_get_channel_addr(mnet_entry_t* entry, s32 type, BOOL32 recv, mnet_netaddr_t* local_out,
                          mnet_netaddr_t* remotes_out, s32* count);
s32 mnet_add_send_remote(MNET_HANDLE handle, s32 type, mnet_netaddr_t* addrs, s32 count);
s32 mnet_del_send_remote(MNET_HANDLE handle, s32 type, mnet_netaddr_t* addrs, s32 count);
s32 add_send_remotes(mnet_core_channel_t* channel, s32 type, mnet_netaddr_t* addrs, s32 count);
s32 del_send_remotes(mnet_core_channel_t* channel);
s32 mnet_set_keepalive_addr(MNET_HANDLE handle, s32 type, mnet_netaddr_t* local, mnet_netaddr_t* addrs, s32 count);
s32 add_keepalive_remotes(mnet_core_channel_t* channel, mnet_netaddr_t* addrs, s32 count);
s32 mnet_clear_keepalive_addr(MNET_HANDLE handle, s32 type);
s32 del_keepalive_remotes(mnet_core_channel_t* channel);
s32 enable_channel_keepalive(mnet_nadp_t* nadp, BOOL32 rtp, u32 ptype);
s32 disable_channel_keepalive(mnet_nadp_t* nadp);
// Builds the keep-alive bytes of a channel into buf (at least 28 bytes):
// the length, or -3.
s32 mnet_build_keepalive(mnet_entry_t* entry, BOOL32 rtp, u32 ptype, u8* buf, s32 size);
s32 mnet_process_workaround(MNET_HANDLE handle, u8 value, u32 value2);
// Appends addresses to a channel's send remote table (grown to a multiple
// of 8, new space zeroed): 0, -3, -4.
s32 _add_send_remote_addrs(mnet_core_channel_t* channel, mnet_netaddr_t* addrs, s32 count);
// IPv4 224.0.0.0 .. 239.255.255.255.
BOOL32 mnet_is_multicast_addr(const mnet_netaddr_t* addr);

// ---- frame sending and send settings (core/mnet_send*.cpp, mnsend) ---------------------------
s32 mnet_send_frame(MNET_HANDLE handle, mnet_frame_t* frame);
s32 mnet_send_rtp_packet(MNET_HANDLE handle, char* packet, s32 length);
s32 mnet_send_telephone_event(MNET_HANDLE handle, u8 event, u16 duration, u8 level);
s32 mnet_skip_aqos(MNET_HANDLE handle, BOOL32 skip);
s32 mnet_check_send_bwe(MNET_HANDLE handle, u64 capture_ms);
void mnet_set_frame_csum(mnet_entry_t* entry, mnet_frame_t* frame);
s32 mnet_set_send_ptype(MNET_HANDLE handle, u32 ptype, u32 ptype2, s32 ptime);
s32 mnet_get_send_ptype(MNET_HANDLE handle, u32* ptype, u32* ptype2);
s32 mnet_set_send_sourceid(MNET_HANDLE handle, char* id, s32 length);
s32 mnet_get_send_sourceid(MNET_HANDLE handle, char* out, s32* length);
s32 mnet_set_send_rtx_sourceid(MNET_HANDLE handle, char* id, s32 length);
s32 mnet_set_send_nack(MNET_HANDLE handle, BOOL32 enable, u32 mode);
s32 mnet_set_send_red(MNET_HANDLE handle, BOOL32 enable, u32 value);
s32 mnet_set_send_red_count(MNET_HANDLE handle, u32 count);
s32 mnet_set_rtp_ext_id(MNET_HANDLE handle, mnet_rtp_ext_set* set);
s32 mnet_get_rtp_ext_id(MNET_HANDLE handle, mnet_rtp_ext_set* set);
s32 mnet_set_send_mtu(MNET_HANDLE handle, u16 mtu);
s32 mnet_set_expect_latency(MNET_HANDLE handle, u32 latency);
s32 mnet_get_current_latency(MNET_HANDLE handle, u32* out);
s32 mnet_set_send_bwe(MNET_HANDLE handle, BOOL32 enable, mnet_bwe_cfg_t* cfg);
s32 mnet_set_send_bwe_bitrate(MNET_HANDLE handle, u32 bitrate);
s32 mnet_get_send_bwe_status(MNET_HANDLE handle, u32* count, mnet_bwe_receiver_t* table);
s32 mnet_set_recv_bwe(MNET_HANDLE handle, BOOL32 enable);
s32 mnet_enable_send_crypt(MNET_HANDLE handle, BOOL32 enable, mnet_crypt_channel_cfg_t* cfg);
s32 mnet_get_send_crypt_cfg(MNET_HANDLE handle, BOOL32* enabled, mnet_crypt_channel_cfg_t* cfg);
s32 mnet_get_recv_state(MNET_HANDLE handle, BOOL32* receiving);
s32 set_packetizer_sourceid(mnet_packetizer_t* packetizer, char* id, s32 length, BOOL32 remote, BOOL32 rtx);
s32 mnet_ptype_clock_rate(u32 ptype, s32* khz);

// ---- receive settings and receive-side operations (core/mnet_recvcfg*.cpp, mnsend) ----------
s32 mnet_start_recv(MNET_HANDLE handle);
s32 netchannel_start_recv(mnet_core_channel_t* channel);
s32 netchannel_stop_recv(mnet_core_channel_t* channel);
s32 mnet_set_recv_bitstream_ver(MNET_HANDLE handle, u32 ver);
s32 mnet_get_recv_bitstream_ver(MNET_HANDLE handle, u32* ver);
s32 mnet_get_recv_addr(MNET_HANDLE handle, s32 type, mnet_netaddr_t* local_out, mnet_netaddr_t* remotes_out,
                       s32* count);
s32 mnet_add_recv_remote(MNET_HANDLE handle, s32 type, mnet_netaddr_t* addrs, s32 count);
s32 add_recv_remotes(mnet_core_channel_t* channel, s32 type, mnet_netaddr_t* addrs, s32 count);
s32 mnet_del_recv_remote(MNET_HANDLE handle, s32 type, mnet_netaddr_t* addrs, s32 count);
s32 del_recv_remotes(mnet_core_channel_t* channel, s32 type);
s32 _add_recv_remote_addrs(mnet_core_channel_t* channel, mnet_netaddr_t* addrs, s32 count);
// Local address (creates the transport; the caller holds the entry's write
// lock, which set_local_addr releases around the transport's creation),
// then send remotes, then receive remotes.
s32 mnet_set_channel_addrs(mnet_core_channel_t* channel, s32 type, mnet_netaddr_t* local,
                           mnet_netaddr_t* send_remotes, s32 send_count, mnet_netaddr_t* recv_remotes,
                           s32 recv_count);
s32 set_local_addr(mnet_core_channel_t* channel, s32 type, mnet_netaddr_t* addr);
s32 mnet_clear_local_addr(mnet_core_channel_t* channel);
s32 mnet_set_recv_frame_cb(MNET_HANDLE handle, mnet_recv_frame_cb cb, void* user);
s32 mnet_set_recv_packet_cb(MNET_HANDLE handle, recv_rtp_cb cb, void* user);
s32 mnet_set_recv_sourceid(MNET_HANDLE handle, char* id, s32 length);
s32 mnet_set_recv_rtx_sourceid(MNET_HANDLE handle, char* id, s32 length);
s32 mnet_get_recv_sourceid(MNET_HANDLE handle, char* buf, s32* length);
s32 mnet_get_recv_remote_sourceid(MNET_HANDLE handle, char* buf, s32* length);
s32 mnet_set_recv_ptype(MNET_HANDLE handle, u32 ptype, u32 ptype2);
s32 mnet_get_recv_ptype(MNET_HANDLE handle, u32* ptype, u32* ptype2);
s32 mnet_set_recv_nack(MNET_HANDLE handle, BOOL32 enable, u32 mode);
s32 mnet_skip_aqos_force(MNET_HANDLE handle, BOOL32 skip);
s32 mnet_set_send_bandwidth(MNET_HANDLE handle, mnet_bw_cfg_t* cfg);
s32 mnet_get_send_bandwidth(MNET_HANDLE handle, mnet_bw_cfg_t* out);
s32 mnet_set_send_media_bitrate(MNET_HANDLE handle, u32 bitrate);
s32 mnet_set_send_maxdelay(MNET_HANDLE handle, u32 warn_delay, u32 max_delay);
s32 mnet_set_antijit_ver(MNET_HANDLE handle, u32 ver);
s32 mnet_set_recv_maxdelay(MNET_HANDLE handle, u8 policy, u32 soft_limit, u32 hard_limit);
s32 mnet_set_recv_syncparam(MNET_HANDLE handle, char param);
s32 mnet_get_recv_frame(MNET_HANDLE handle, BOOL32* out);
s32 mnet_get_remote_avsync_id(MNET_HANDLE handle, char* buf, s32* length);
s32 mnet_enable_recv_crypt(MNET_HANDLE handle, BOOL32 enable, mnet_crypt_channel_cfg_t* cfg);
s32 mnet_get_recv_crypt_cfg(MNET_HANDLE handle, BOOL32* enabled, mnet_crypt_channel_cfg_t* cfg);
s32 mnet_set_send_fec(MNET_HANDLE handle, mnet_alfec_param_t* param);
s32 mnet_set_simulate_recv_fec_error_status(MNET_HANDLE handle, u32 value);
s32 mnet_get_epid(MNET_HANDLE handle, dsRtpEndpointId* data_epid, dsRtpEndpointId* fb_epid);
s32 _mnet_get_recv_network_status(MNET_HANDLE handle, mnet_network_status_t* out);
s32 mnet_strip_rtp_ex(MNET_HANDLE handle, BOOL32 enable);
s32 mnet_set_rtcp_status(MNET_HANDLE handle, s32 status);
s32 mnet_set_send_csrcset(MNET_HANDLE handle, mnet_csrc_set_t* set);
s32 mnet_set_send_remote_ptset(MNET_HANDLE handle, mnet_map_set_t* set);
s32 mnet_set_recv_postprocess_flag(MNET_HANDLE handle, u16 flags);
s32 mnet_enable_send_fec(MNET_HANDLE handle, BOOL32 enable);
s32 mnet_enable_recv_fec(MNET_HANDLE handle, BOOL32 enable);
s32 _mnet_get_send_receivers(MNET_HANDLE handle, u32* count, mnet_send_receiver_t* table);
s32 _mnet_get_send_fec_state(MNET_HANDLE handle, mnet_send_fec_status_t* out);
s32 _mnet_get_send_nack_state(MNET_HANDLE handle, mnet_send_nack_status_t* out);
s32 _mnet_get_recv_fec_state(MNET_HANDLE handle, mnet_recv_fec_status_t* out);
s32 _mnet_set_recv_avsync(MNET_HANDLE handle, MNET_HANDLE peer);
s32 mnet_verify_data(MNET_HANDLE handle, BOOL32 enable);
s32 mnet_set_tos(MNET_HANDLE handle, u8 tos);
s32 mnet_get_tos(MNET_HANDLE handle, u8* tos);
// The receive media's frame output: checksum check, hook point 4, then the
// application's frame callback while receiving is started.
s32 mnet_deliver_recv_frame(mnet_entry_t* entry, mnet_frame_t* frame);
// The keep-alive packet updates the adapter calls after each keep-alive.
s32 update_data_keepalive(u8* packet, u32 length);
s32 update_fb_keepalive(u8* packet, u32 length);

// ---- conference mode, VBR, keyframe requests (core/mnet_conf*.cpp, mnsend) -------------------
s32 mnet_set_conf_mode(MNET_HANDLE handle, s32 cloud_mode, s32 call_mode, s32 buffer_mode, s32 burst_mode,
                       u32 total_bw, s32 channel_type);
s32 mnet_get_conf_mode(MNET_HANDLE handle, s32* cloud_mode, s32* call_mode, s32* buffer_mode, s32* burst_mode,
                       u32* total_bw, s32* channel_type);
s32 mnet_set_vbr_mode(MNET_HANDLE handle, s32 mode, u32 ratio);
s32 mnet_get_vbr_mode(MNET_HANDLE handle, s32* mode, u32* ratio);
s32 mnet_set_policy_mode(MNET_HANDLE handle, s32 mode, u32 value);
s32 _mnet_get_vbr_status(MNET_HANDLE handle, mnet_vbr_status_t* out);
s32 mnet_set_sync_param(MNET_HANDLE handle, mnet_sync_cfg_t* cfg);
s32 mnet_request_keyframe(MNET_HANDLE handle);
s32 mnet_set_keyframe_request_cb(MNET_HANDLE handle, mnet_keyframe_request_cb cb, void* user);
s32 mnet_respond_keyframe_request(MNET_HANDLE handle);
s32 mnet_set_keyframe_request_type(MNET_HANDLE handle, s32 type);
// The periodic send work of an entry (run by its send task): 1 when it ran.
s32 _mnet_process_send_timers(mnet_entry_t* entry);

// ---- statistics and QoE (qoe/mnet_qoe.h, mntask) ---------------------------------------------
// mnet_get_statis, mnet_update_statis, _mnet_get_qoe_statis, mnet_enable_qoe,
// mnet_get_qoe_stat, mnet_dump_qoe, _mnet_process_recv_timers.

// ---- tasks and data-path links (core/mnet_task.h, mntask) ----------------------------------
// The receive and send task pools, mnet_netadapter_recv, mnet_multiplex_recv,
// the chain links mnet_nadp_recv_cb, mnet_packetizer_recv_cb,
// mnet_media_send_cb, mnet_packetizer_send_cb, mnet_nadp_send_cb,
// mnet_media_send_frame, mnet_media_send_dtmf, the re-injection
// mnet_hook_send, mnet_get_send_fec_state, mnet_verify_csum and the
// automatic A/V pairing.

// ---- debug hooks (hook/mnet_hook.h, mntask) -------------------------------------------------
// hook_register_func, hook_unregister, hook_apply_defaults and the hook
// commands.
