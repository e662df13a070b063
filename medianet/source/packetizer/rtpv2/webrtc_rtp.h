#pragma once
// webrtc_rtp: the packetizer implementation that carries one media stream,
// in one direction, over an engine channel of the media engine: a voice
// channel (MnetVoc) for the audio payload types it serves, a video channel
// (MnetVic) for H.264 and H.265. The channel's RTP/RTCP module builds and
// parses the RTP and RTCP; the per-instance record webrtc_rtp_ins is the
// channel's transport, so everything the module sends comes back through
// the record to the packetizer's send callback.
//
// Files:
//   webrtc_rtp.cpp        registration, the record, the RTP stack, the
//                         lifecycle, bandwidth, extension-id and key-frame
//                         method operations
//   webrtc_rtp_cfg.cpp    configuration and status operations, the FEC
//                         send timer and FEC/BWE status queries, the dump
//   webrtc_rtp_recv.cpp   the receive path
//   webrtc_rtp_check.cpp  the receive stream checks and statistics
//   webrtc_rtp_send.cpp   the send path and the record's transport queries
//
// Locking: the packetizer front end calls every operation with the
// instance's read-write lock held (mnet_packetizer.h says in which mode);
// nothing here takes a lock of its own, except where a function says so.

#include "common/mnet_pool.h"
#include "core/mnet_entry.h"
#include "common/mnet_types.h"
#include "mnet_engine/mnet_engine_types.h"
#include "mnet_engine/mnet_voe.h"
#include "modules/rtp_rtcp/source/rtp_header_reader.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/rtp_alfec.h"

namespace webrtc {
class MnetVic;
class ModuleRtpRtcpImpl;
}  // namespace webrtc

// ---- payload types --------------------------------------------------------------
// The types this implementation serves: video 106 (H.264), 108 (H.265);
// audio 0, 98, 100, 120, 127, 11, 13, 9, 109. False above 127.
bool is_webrtc_video_ptype(u32 pt);
bool is_webrtc_audio_ptype(u32 pt);
bool is_webrtc_ptype(u32 pt);
// The library's media kind of a payload type (low 8 bits; the library-wide
// video and audio sets).
bool is_video_ptype(u32 pt);
bool is_audio_ptype(u32 pt);

// Fixed payload types a voice stack installs.
#define WEBRTC_RTP_RED_PTYPE 127u
#define WEBRTC_RTP_CN_PTYPE 100u
#define WEBRTC_RTP_DTMF_PTYPE 109u
#define WEBRTC_RTP_OPUS_PTYPE 120u
#define WEBRTC_RTP_NO_PTYPE 255u
// Longest local CNAME (A/V-sync id), terminating NUL not counted.
#define WEBRTC_RTP_CNAME_LEN 256
// The value the owner pointer gets just before the record is deleted.
#define WEBRTC_RTP_POISON ((mnet_packetizer_t*)(uintptr_t)0xdeaddeadu)

// ---- receive network status ------------------------------------------------------
struct mnet_network_status_t {
  u8 loss;           // fraction lost in percent (a non-zero fraction is at least 1)
  u32 cum_lost;      // cumulative lost packets
  u32 rtt;           // round-trip time, ms
  u32 jitter;        // interarrival jitter, RTP units
  u32 jb_bytes;      // video: bytes held in the jitter buffer (when bit 0 of flags is set)
  u32 target_delay;  // video: the jitter buffer's target delay, ms
  u32 flags;         // in: bit 0 asks for jb_bytes
};

// A fraction lost (0..255) in percent; a non-zero fraction gives at least 1.
u8 webrtc_rtp_loss_percent(u8 fraction);

// ---- the per-instance record -----------------------------------------------------
struct webrtc_rtp_send_param_t {
  u32 ptype;     // main send payload type
  u32 nptype;    // comfort-noise payload type, 255 none
  u32 redtype;   // RED payload type, 255 none
  u32 dtmftype;  // telephone-event payload type, 0 none
  u32 ssrc;      // local SSRC, 0 not chosen yet
  u32 rtx_ssrc;  // RTX SSRC, 0 not chosen yet
  u32 rtx_ptype;
  u32 enabled;  // 1 while sending is started
  u16 lastsn;
  u64 fec_policy_time;  // ms: when the next FEC policy step is due, 0 at once
};

struct webrtc_rtp_recv_param_t {
  u32 ptype;  // main receive payload type, 255 none
  u32 nptype;
  u32 redtype;
  u32 ssrc;  // remote SSRC, 0 accept any
  u32 rtx_ssrc;
  u32 rtx_ptype;
  u32 enabled;  // 1 while receiving is started
  u16 lastsn;   // sequence number of the last accepted packet
  u32 last_ts;
  u32 last_marker;
  u32 zero_ts_cnt;
  u32 zero_ts_mode;  // 0 unknown, 1 first packet had timestamp 0, 2 zero mode, 3 non-zero seen
  u64 zero_ts_base;  // µs
  u32 fixbymark_cnt;
  u64 last_recv_time;  // µs, 0 none yet
  u32 timeout_cnt;
  u32 last_ptype;
  u32 average_ts_per_frame;
  u32 pacts;            // audio timestamp step fixed in automatic mode, 0 default
  u64 last_fps_check;   // µs
  u32 freq;             // RTP clock rate, kHz
  // Which of the 64 sequence numbers up to lastsn were counted received
  // (bit i: lastsn - i); numbers before the stream's first count as seen.
  u64 recv_window;
};

// The front end's bandwidth try handler as the record keeps it.
typedef void (*webrtc_rtp_bwe_cb)(void* ctx, const mnet_pkt_bwe_try_info_t* info);

struct webrtc_rtp_send_bwe_t {
  u32 enabled;
  u32 max;
  u32 min;
  u32 start;
  void* cb_ctx;
  webrtc_rtp_bwe_cb cb;
};

struct webrtc_rtp_recv_bwe_t {
  u32 enabled;
};

// The packet input of a video channel (a voice channel is one itself).
class webrtc_rtp_vic_input : public webrtc::RtpPacketReceiver {
 public:
  webrtc::MnetVic* channel = nullptr;
  void InsertRTPPacket(const uint8_t* data, int32_t length, const void* from, uint16_t from_port, int64_t now_ms,
                       uint32_t rebuilt, const webrtc::RtpHeader* header) override;
  void InsertRTCPPacket(const uint8_t* data, int32_t length, const void* from, uint16_t from_port, int64_t now_ms,
                        uint32_t flag) override;
};

class webrtc_rtp_ins : public webrtc::MnetRtpIns {
 public:
  // The construction values of the packetizer's direction; the other
  // direction's record starts all zero. (webrtc_rtp.cpp)
  explicit webrtc_rtp_ins(mnet_packetizer_t* owner);
  ~webrtc_rtp_ins() override;
  webrtc_rtp_ins(const webrtc_rtp_ins&) = delete;
  webrtc_rtp_ins& operator=(const webrtc_rtp_ins&) = delete;

  // ---- transport of the engine channel (webrtc_rtp.cpp: forwarders) ----
  int32_t SendRtp(int32_t channel, const uint8_t* data, int32_t length) override;
  int32_t SendRtcp(int32_t channel, const uint8_t* data, int32_t length) override;
  int32_t SendRtcpEx(int32_t channel, const uint8_t* data, int32_t length, int32_t flag) override;
  int SendPacket(int channel, const void* data, int len);
  int SendRTCPPacket(int channel, const void* data, int len);
  int SendRTCPPacketEx(int channel, const void* data, int len, int flags);
  s32 SendRtpData(const void* data, s32 len);
  s32 SendRtcpData(const void* data, s32 len);
  // Stores a non-null packet input (0); null gives -1. (webrtc_rtp.cpp)
  s32 SetChannelInput(webrtc::RtpPacketReceiver* input);

  // ---- send path and transport queries (webrtc_rtp_send.cpp) ----
  s32 send_rtp_packet(const void* data, s32 len, s32 unused = 0);
  s32 send_rtcp_packet(const void* data, s32 len, s32 unused = 0);
  s32 send_rtcp_packet_ex(const void* data, s32 len, s32 unused, s32 flags);
  s32 GetLocalAddress(char* ip_text, u16* rtp_port, u16* rtcp_port);
  s32 IsSendChannelBound();
  s32 IsRecvChannelBound();

  // ---- the RTP stack (webrtc_rtp.cpp) ----
  // Builds the engine channel and configures it and its module.
  s32 CreateRtpStack();
  // Drops the stack's channel reference; 0.
  s32 DestroyRtpStack();
  // The receive checks' teardown before a new stack: disables the channel,
  // resets the packetizer's and the media's receive side and waits for the
  // channel to go (-8 while it still exists). Call without the packetizer
  // lock: it takes it through packetizer_reset_recv.
  s32 DestroyRtpStackSync();

  // The channel id of the owner (the handle), -1 without one.
  s32 handle() const;

  mnet_packetizer_t* packetizer;
  webrtc::RtpHeaderReader* header_parser;
  u32 IsAudio;
  char cname[WEBRTC_RTP_CNAME_LEN + 1];
  webrtc::RtpPacketReceiver* channel_input;
  webrtc_rtp_send_param_t SendParam;
  webrtc_rtp_recv_param_t RecvParam;
  webrtc_rtp_send_bwe_t SendBwe;
  webrtc_rtp_recv_bwe_t RecvBwe;
  webrtc::ModuleRtpRtcpImpl* rtp_rtcp;  // non-null while the stack exists
  rtp_alfec_encoder* fec_encoder;
  rtp_alfec_decoder* fec_decoder;
  // 1 while this direction's FEC coder works on SRTP-protected packets; a
  // change drops what the coder holds, since it combines packets of one
  // kind only.
  u32 fec_over_srtp = 0;
  // The packet input that stands for a bound video channel.
  webrtc_rtp_vic_input vic_input;
  // After a receive-stack rebuild that gave up waiting for the engine
  // channel: the arrival time (us) before which no rebuild is tried again.
  u64 rebuild_retry_us = 0;
};

// ---- registration (webrtc_rtp.cpp) -------------------------------------------------
// Registers "webrtc_rtp" with the front end and marks the payload-type sets;
// sets the FEC force-start switch when MNET_FEC_FORCESTART holds a non-zero
// integer. 0, -1 when the record's lock cannot be made, else the
// registration's result.
s32 webrtc_rtp_init();

// ---- operations: instance, stack, lifecycle (webrtc_rtp.cpp) -----------------------
s32 webrtc_rtp_create_instance(mnet_packetizer_t* pk);
s32 webrtc_rtp_destroy_instance(mnet_packetizer_t* pk);
s32 webrtc_rtp_set_keyframe_request_type(mnet_packetizer_t* pk);
s32 webrtc_rtp_set_ext_id(mnet_packetizer_t* pk, mnet_rtp_ext_set* ext);
s32 webrtc_rtp_enable_send_bwe(mnet_packetizer_t* pk, mnet_pkt_bwe_cfg_t* cfg);
s32 webrtc_rtp_set_send_bwe_bitrate(mnet_packetizer_t* pk, u32 bitrate);
s32 webrtc_rtp_enable_recv_bwe(mnet_packetizer_t* pk, mnet_pkt_bwe_cfg_t* cfg);
s32 webrtc_rtp_start_send(mnet_packetizer_t* pk);
s32 webrtc_rtp_stop_send(mnet_packetizer_t* pk);
s32 webrtc_rtp_reset_send(mnet_packetizer_t* pk);
s32 webrtc_rtp_start_recv(mnet_packetizer_t* pk);
s32 webrtc_rtp_stop_recv(mnet_packetizer_t* pk);
s32 webrtc_rtp_reset_recv(mnet_packetizer_t* pk);

// ---- operations: configuration and status (webrtc_rtp_cfg.cpp) ---------------------
s32 webrtc_rtp_request_keyframe(mnet_packetizer_t* pk);
s32 webrtc_rtp_set_keyframe_request_cb(mnet_packetizer_t* pk);
s32 webrtc_rtp_set_sourceid(mnet_packetizer_t* pk, char* id, s32 len);
s32 webrtc_rtp_get_sourceid(mnet_packetizer_t* pk, char* buf, s32* len);
s32 webrtc_rtp_set_send_ptype(mnet_packetizer_t* pk, u32 pt, u32 npt);
s32 webrtc_rtp_get_send_ptype(mnet_packetizer_t* pk, u32* pt, u32* npt);
s32 webrtc_rtp_set_rtx(mnet_packetizer_t* pk, mnet_pkt_rtx_cfg_t* cfg);
s32 webrtc_rtp_get_rtx(mnet_packetizer_t* pk, mnet_pkt_rtx_cfg_t* cfg);
s32 webrtc_rtp_set_remote_sourceid(mnet_packetizer_t* pk, char* id, s32 len);
s32 webrtc_rtp_get_remote_sourceid(mnet_packetizer_t* pk, char* buf, s32* len);
s32 webrtc_rtp_set_recv_ptype(mnet_packetizer_t* pk, u32 pt, u32 npt);
s32 webrtc_rtp_get_recv_ptype(mnet_packetizer_t* pk, u32* pt, u32* npt);
s32 webrtc_rtp_get_recv_network_status(mnet_packetizer_t* pk, mnet_network_status_t* st);
s32 webrtc_rtp_set_csum_status(mnet_packetizer_t* pk, BOOL32 on);
s32 webrtc_rtp_set_avsync_id(mnet_packetizer_t* pk, void* id, s32 len);
s32 webrtc_rtp_get_remote_avsync_id(mnet_packetizer_t* pk, char* buf, s32* len);
s32 webrtc_rtp_set_rtcp_status(mnet_packetizer_t* pk, s32 status);
void webrtc_rtp_dump(mnet_packetizer_t* pk);

// ---- operations: FEC and feedback status (webrtc_rtp_cfg.cpp) ----------------------
s32 webrtc_rtp_set_send_fec(mnet_packetizer_t* pk, mnet_alfec_param_t* param);
s32 webrtc_rtp_enable_send_fec(mnet_packetizer_t* pk, BOOL32 on);
s32 webrtc_rtp_enable_recv_fec(mnet_packetizer_t* pk, BOOL32 on);
s32 webrtc_rtp_process_send_timers(mnet_packetizer_t* pk, u64 now_ms);
s32 webrtc_rtp_get_send_receivers(mnet_packetizer_t* pk, u32* count, mnet_send_receiver_t* table);
s32 webrtc_rtp_get_send_fec_state(mnet_packetizer_t* pk, mnet_send_fec_status_t* st);
s32 webrtc_rtp_get_recv_fec_state(mnet_packetizer_t* pk, mnet_recv_fec_status_t* st);
s32 webrtc_rtp_get_send_nack_state(mnet_packetizer_t* pk, mnet_send_nack_status_t* st);
s32 webrtc_rtp_get_send_bwe_status(mnet_packetizer_t* pk, u32* count, mnet_bwe_receiver_t* table);
// Building blocks of the FEC operations.
s32 fec_enable_encode(webrtc_rtp_ins* ins);
s32 fec_enable_decode(webrtc_rtp_ins* ins, bool enable);
s32 fec_update_send_policy(mnet_packetizer_t* pk, u64 now_ms);
s32 get_send_receivers(webrtc_rtp_ins* ins, u32* count, mnet_send_receiver_t* table);
s32 get_send_bwe_status(webrtc_rtp_ins* ins, u32* count, mnet_bwe_receiver_t* table);

// ---- send path (webrtc_rtp_send.cpp) -------------------------------------------------
s32 webrtc_rtp_app_send(mnet_packetizer_t* pk, mnet_pkt_t* pkt, u32 flags);
// Moves the packetizer to another implementation when the send payload type
// changes media kind: 0, -9 (this record was replaced and deleted), or an
// error. Called with the packetizer lock held for writing.
s32 match_send_rtp_impl(webrtc_rtp_ins* ins, u32 ptype, u32 nptype);
// One packet of the module: copies it into a packet of the entry's send
// pool, tags, protects and sends it. The given length, -1, or an error.
s32 send_packet(webrtc_rtp_ins* ins, const int8_t* data, s32 len, u32 flags);
// Tags repair packets and, when `now`, sends them; the list is emptied.
s32 send_fec_packet(webrtc_rtp_ins* ins, mnet_pkt_list_t& list, bool now);
// True for a crypt object that protects with SRTP. Under SRTP the ALFEC
// encoder takes the protected media packets and the repair packets go out
// unprotected; the receive side rebuilds protected packets and unprotects
// them like any arrival.
bool webrtc_rtp_is_srtp(const mnet_sec_t* sec);

// ---- receive path (webrtc_rtp_recv.cpp) ------------------------------------------------
s32 webrtc_rtp_recv(mnet_packetizer_t* pk, mnet_pkt_t* pkt, u32 flags);
s32 _rtp_recv_pkt(mnet_packetizer_t* pk, mnet_pkt_t* pkt, u32 flags);
s32 match_recv_rtp_impl(webrtc_rtp_ins* ins, mnet_pkt_t* pkt, u32 flags);
s32 simulate_fec_error(mnet_packetizer_t* pk, mnet_pkt_t* pkt, u32 error_bits);

// ---- receive stream checks (webrtc_rtp_check.cpp) ----------------------------------------
// 0 to deliver the packet, else an error to drop it. The caller holds the
// entry lock and the packetizer lock.
s32 check_recv_state_consistent(webrtc_rtp_ins* ins, webrtc::RtpHeader* header, mnet_pkt_t* pkt);
// The receive counters and the last-packet members for a delivered packet.
s32 update_recv_stats(webrtc_rtp_ins* ins, webrtc::RtpHeader* header, mnet_pkt_t* pkt);
