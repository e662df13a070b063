#pragma once
// The process-wide switches of the webrtc_rtp receive stream checks, set
// from the debug shell:
//  - the receive time-jump limit: the largest arrival gap, and the largest
//    timestamp step (as that much time of the stream's clock), that a
//    stream may show before its receive stack is rebuilt (60 s at start);
//  - fix video ts by marker: a packet inside a frame (the previous packet
//    had no marker bit) that carries another timestamp than the frame gets
//    the frame's timestamp (off at start);
//  - simulate video ts by marker: video timestamps are made up from the
//    marker bit, one step of 90000 / fps per frame (off, 25 fps at start).
// The switches are plain words read without locking by the receive tasks.

#include "common/mnet_types.h"

class webrtc_rtp_ins;
namespace webrtc {
struct RtpHeader;
}  // namespace webrtc

#define WEBRTC_RTP_RECV_TIMEOUT_DEFAULT_US 60000000ull
#define WEBRTC_RTP_SIMULATE_FPS_DEFAULT 25u

// The receive time-jump limit in microseconds.
u64 webrtc_rtp_recv_timeout_us();
BOOL32 webrtc_rtp_fix_video_ts_by_marker();
BOOL32 webrtc_rtp_simulate_video_ts_by_marker();
// The made-up timestamp step of one frame, 90 kHz ticks (3600 at start).
u32 webrtc_rtp_simulate_video_ts_step();

// Receive stacks the stream checks began to rebuild since the process
// started (every instance; a rebuild refused by the switch limit is not
// counted).
u64 webrtc_rtp_recv_rebuilds();

// The shell commands. Each returns 0.
// Sets the receive time-jump limit in seconds.
s32 mncc_timeout(u64 timeout);
s32 mnvi_fixvideotsbymarker(BOOL32 enable);
// fps is taken only when 0 < fps < 100; switching off restores 25 fps.
s32 mnvi_simulatevideotsbymarker(BOOL32 enable, u32 fps);

// A new audio payload type inside the current stream: RED (127) and comfort
// noise (100) join the voice channel; another type is taken only by a
// stream that began with RED. 0 when the stream goes on, -9 when the type
// needs a new stack, or the voice channel's error.
s32 handle_audio_ptype_change(webrtc_rtp_ins* ins, webrtc::RtpHeader* hdr);
