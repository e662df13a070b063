#pragma once
// The engine media implementation "WEBRTC_MEDIA": a media whose payload type
// is an engine type is served by one engine channel of its handle, a voice
// channel (MnetVoc) for audio and a video channel (MnetVic) for video.
// Outgoing frames go straight into the channel's send path; received packets
// never pass through here (the packetizer feeds the channel), so the
// receive side pulls finished frames out of the channel's buffers
// (webrtc_media_frame.cpp). A change of the payload type to send or to
// receive that leaves the engine kind switches the media to another
// implementation through the registry.
//
// Every operation is called with the media's lock held by the front end
// (read for the data path, write for the settings); the pulls and the
// switches release it for a while and take it again in the same mode.

#include "mnet_engine/mnet_vie.h"
#include "mnet_engine/mnet_voe.h"
#include "modules/audio_coding/neteq4/packet.h"
#include "source/media/mnet_media.h"

#define WEBRTC_MEDIA_AJ_VER_OLD 10u
#define WEBRTC_MEDIA_AJ_VER 11u

struct webrtc_media_ins_t {
  mnet_media_t* media;
  void* channel;                 // the bound MnetVoc (audio) or MnetVic (video); null while unbound
  void* recv_buf;                // the voice channel's packet buffer or the video jitter buffer
  u16 last_seq;                  // sequence number of the last delivered packet
  u32 frame_seq;                 // number of the last delivered frame; 0 nothing yet
  // audio playout run (version 10)
  u32 run_base_stamp;
  u32 run_wraps;
  u64 run_start_ms;
  u64 last_extract_ms;
  u32 drain;
  u32 drain_high;
  u32 drain_low;
  // video wait (version 10)
  u32 wait_stamp;
  u64 wait_start_ms;
  u32 wait_credit_ms;
  u32 rate_pending;
  u64 first_frame_ms;
  u32 no_backlog;
  webrtc::PacketList pending;    // audio packets extracted but not yet delivered
  u32 ptype;                     // payload type this instance serves
  u32 aj_ver;                    // 10 or 11 (0 reads as 11)
  u32 send_enabled;
  u32 recv_enabled;
  u32 recv_khz;                  // audio receive clock (version 10)
  u16 start_seq;
};

// Registers the table, reads MNET_AJ_VER and fills the payload-type sets.
s32 webrtc_media_init();
// The global anti-jitter version new instances copy (11 unless MNET_AJ_VER
// says 10).
u32 webrtc_media_antijit_ver();
// True for a payload type of the engine sets (at most 127).
bool webrtc_ptype_known(u32 pt);
bool webrtc_ptype_is_audio(u32 pt);
bool webrtc_ptype_is_video(u32 pt);
// Gives the instance's channel back and clears the receive state.
s32 webrtc_media_destroy_channel(webrtc_media_ins_t* ins);
// Resets the receive state as stopping or resetting reception does.
void webrtc_media_reset_recv_state(webrtc_media_ins_t* ins);

// ---- frame extraction (webrtc_media_frame.cpp) ----------------------------------------
// Called with the media's read lock held and the channel bound. 0 with *out
// a new frame the caller owns; -4 no frame memory, -5 none due, -6 wrong kind
// (discarded) or unknown version, -8 the channel is gone, -9 the channel or
// the instance changed while the lock was released.
s32 get_audio_frame(webrtc_media_ins_t* ins, mnet_frame_t** out);
s32 get_video_frame(webrtc_media_ins_t* ins, mnet_frame_t** out);
s32 get_audio_frame_v10(webrtc_media_ins_t* ins, mnet_frame_t** out);
s32 get_audio_frame_v11(webrtc_media_ins_t* ins, mnet_frame_t** out);
s32 get_video_frame_v10(webrtc_media_ins_t* ins, mnet_frame_t** out);
s32 get_video_frame_v11(webrtc_media_ins_t* ins, mnet_frame_t** out);
// The wait limit for an incomplete video frame shared by every engine video
// media in version 10: 1600 ms, 100 ms once a high frame rate was found.
u32 webrtc_media_video_wait_limit_ms();
void webrtc_media_set_video_wait_limit_ms(u32 ms);
// The recv_khz of an audio payload type: 48 for 120 and 127, 8 for 0, else 32.
u32 webrtc_media_recv_khz(u32 pt);
// A frame of the entry's receive frame pool (the library's shared pool for a
// media without an entry pool).
mnet_frame_t* webrtc_media_get_frame(mnet_media_t* media, u32 length);
