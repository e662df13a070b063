#pragma once
// The legacy RTP packetizer "zrt_rtp". The RTP and RTCP packets it handles
// are already built by the legacy media layer, so it does not packetize
// frames: on sending it adjusts each packet (contributing sources, the sync
// SSRC of a lip-sync group, header extensions, payload-type override),
// protects it with the instance's send security object and hands it to the
// send callback; on receiving it validates, unprotects and watches each
// packet (loss counting, key-frame requests, report blocks) and hands it to
// the receive callback.
//
// It serves a fixed set of legacy payload types. Asked to send, or
// receiving, a payload type of another kind, it moves the instance to the
// implementation the front end picks for that type and frees its own record.
//
// Locking: the front end calls every operation under the instance's lock
// (data paths for reading, set_send_ptype for writing); a switch releases
// it while the front end builds and configures the new implementation and
// takes it again in the same mode before it frees the old record.

#include "common/mnet_pool.h"
#include "common/mnet_types.h"
#include "source/packetizer/mnet_packetizer.h"

#define ZRT_RTP_CNAME_SIZE 256  // the A/V sync id, NUL included

// The per-instance record, hung on the instance as `impl`.
struct zrt_rtp_ins {
  mnet_packetizer_t* packetizer;  // the instance that owns this record
  char cname[ZRT_RTP_CNAME_SIZE];
  u32 ssrc;        // local SSRC: set, learned from sent packets, or derived from the sync group
  u32 send_ptype;  // a sending instance starts with its media type
  u32 send_nptype;
  u32 rtx_ssrc;
  u32 rtx_ptype;
  BOOL32 send_enabled;
  u8 fir_seq;        // sequence number of the next full intra request
  u32 orig_ssrc;     // the SSRC a sent packet carried before the sync SSRC replaced it
  u32 remote_ssrc;   // set, or learned from received RTP
  u32 recv_ptype;    // a receiving instance starts with its media type; 255 after reset_recv
  u32 recv_nptype;
  BOOL32 recv_enabled;
  u16 last_seq;      // sequence number of the last counted RTP packet
  u32 last_ptype;    // payload type of the last received RTP packet
  u8 fraction_lost;  // from the last report block this side sent about remote_ssrc
  u32 cum_lost;      // 24 bits
  u32 jitter;
  BOOL32 seq_valid;  // last_seq holds a received number (sequence 0 is a number like any other)
  // Set by the receive path while it hands match_recv_rtp_impl a packet
  // that the application's packet callback has not seen yet (a protected
  // packet that moves the stream is left protected for the new
  // implementation, which shows it to the callback itself).
  BOOL32 recv_cb_unseen;
  // The stream being received and what may take its place. While it plays
  // (a packet of it within the last second of the receive clock), a packet
  // of another payload type, or one of its own types from another source,
  // moves it only as the 16th such packet in a row with none of the stream
  // between (a sender that changed its codec or its source), and is dropped
  // until then: a few stray or forged packets never take the stream away.
  // Media of the configured type (`home_ptype`) always takes it back.
  u32 home_ptype;      // the configured receive type (255: none)
  BOOL32 stream_seen;  // a packet of the stream has arrived
  u64 stream_us;       // receive time of its newest packet
  u32 run_ssrc;        // the packets in a row that would move it: their source,
  u32 run_ptype;       // their payload type (255: the stream's own types),
  u16 run_seq;         // the newest sequence number counted
  u32 run_count;       // and how many (0: none)
};

// Registers the implementation and fills the payload-type sets; the
// packetizer start-up calls it once. -1 when the record's lock cannot be
// made, else the registry's result.
s32 zrt_rtp_init();

// The legacy payload types served: video {31, 33, 34, 97, 101, 107},
// audio {2, 4, 8, 15, 18, 96, 99, 102, 103}; values above 127 are members
// of neither.
BOOL32 zrt_rtp_is_video_ptype(u32 pt);
BOOL32 zrt_rtp_is_audio_ptype(u32 pt);
BOOL32 zrt_rtp_is_supported_ptype(u32 pt);

// The packet checks of both paths: invalid when the version is not 2 and
// the packet is 12 bytes or longer, 8-11 bytes with an RTCP type in byte 1,
// or 4-7 bytes with type 202; shorter or other packets pass this test.
BOOL32 zrt_rtp_pkt_invalid(const u8* data, s32 len);
// RTCP when byte 1 is 192, 195 or 200-207.
BOOL32 zrt_rtp_pkt_is_rtcp(const u8* data, s32 len);

// The operations (slots of the packetizer operation table).
s32 zrt_rtp_create_instance(mnet_packetizer_t* ins);
s32 zrt_rtp_destroy_instance(mnet_packetizer_t* ins);
s32 zrt_rtp_request_keyframe(mnet_packetizer_t* ins);
s32 zrt_rtp_set_keyframe_request_cb(mnet_packetizer_t* ins);
s32 zrt_rtp_app_send(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 flags);
s32 zrt_rtp_recv(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 flags);
s32 zrt_rtp_set_sourceid(mnet_packetizer_t* ins, char* id, s32 len);
s32 zrt_rtp_get_sourceid(mnet_packetizer_t* ins, char* buf, s32* len);
s32 zrt_rtp_set_remote_sourceid(mnet_packetizer_t* ins, char* id, s32 len);
s32 zrt_rtp_get_remote_sourceid(mnet_packetizer_t* ins, char* buf, s32* len);
s32 zrt_rtp_set_send_ptype(mnet_packetizer_t* ins, u32 pt, u32 noise_pt);
s32 zrt_rtp_get_send_ptype(mnet_packetizer_t* ins, u32* pt, u32* noise_pt);
s32 zrt_rtp_set_recv_ptype(mnet_packetizer_t* ins, u32 pt, u32 noise_pt);
s32 zrt_rtp_get_recv_ptype(mnet_packetizer_t* ins, u32* pt, u32* noise_pt);
s32 zrt_rtp_set_rtx(mnet_packetizer_t* ins, mnet_pkt_rtx_cfg_t* cfg);
s32 zrt_rtp_get_rtx(mnet_packetizer_t* ins, mnet_pkt_rtx_cfg_t* cfg);
s32 zrt_rtp_start_send(mnet_packetizer_t* ins);
s32 zrt_rtp_stop_send(mnet_packetizer_t* ins);
s32 zrt_rtp_reset_send(mnet_packetizer_t* ins);
s32 zrt_rtp_start_recv(mnet_packetizer_t* ins);
s32 zrt_rtp_stop_recv(mnet_packetizer_t* ins);
s32 zrt_rtp_reset_recv(mnet_packetizer_t* ins);
s32 zrt_rtp_get_recv_network_status(mnet_packetizer_t* ins, mnet_network_status_t* st);
s32 zrt_rtp_set_avsync_id(mnet_packetizer_t* ins, void* id, s32 len);
void zrt_rtp_dump(mnet_packetizer_t* ins);

// The payload-type switches. match_send_rtp_impl runs with the instance
// lock held for writing, match_recv_rtp_impl with it held for reading.
// 0: this implementation keeps the stream; -9: the instance now runs
// another implementation and `zi` is freed; -7 (receive): the packet is
// ignored; -14 (receive): the switch limiter refused; other codes: failure.
s32 match_send_rtp_impl(zrt_rtp_ins* zi, u32 ptype, u32 nptype);
s32 match_recv_rtp_impl(zrt_rtp_ins* zi, mnet_pkt_t* pkt, u32 flags);
