#pragma once
// The engine glue: the flat functions through which the media layer and the
// RTP packetizers reach the media engine. It starts the engine once (engine
// trace, video engine with id 0, voice engine with id 1), keeps two tables
// of 512 slots (audio and video) that map a library handle to an engine
// channel, and hands channels out by handle with reference counts: the put
// that drops a slot's count to 0 destroys its channel. It also sets payload
// types on channels, binds a video channel to an audio channel for lip
// synchronisation, mirrors library log lines into the engine trace and
// offers the debug shell commands "mnwc", "mnwl", "mnwd", "mnwt", "mnwg"
// (active only in the library's hidden debug mode).
//
// Any thread may call any function. One read-write lock guards both tables:
// look-ups and queries read, everything else writes; a channel is destroyed
// under the write lock. Results are the glue's codes below unless stated.

#include "common/mnet_log.h"
#include "common/mnet_types.h"

namespace webrtc {
class MnetVie;
class MnetVoe;
class MnetVoc;
class MnetVic;
}  // namespace webrtc

// Slots per table; valid handles are 0 .. 511.
#define MNET_WEBRTC_MAX_CHANNELS 512
// The engine trace file in the library log directory, with the library
// log's slot index.
#define MNET_WEBRTC_TRACE_FILE_FORMAT "%s/mnet_engine%d.log"
#define MNET_WEBRTC_TRACE_FILE_SIZE 256

// The glue's result codes.
enum : s32 {
  WEBRTC_WRAPPER_OK = MNET_OK,
  WEBRTC_WRAPPER_FAILED = MNET_ERROR,           // engine or channel operation failed; start failed
  WEBRTC_WRAPPER_NOT_READY = MNET_ENOTINITED,   // engine not started, slot free, channel gone from the engine
  WEBRTC_WRAPPER_BAD_ARGUMENT = MNET_EINVAL,    // handle outside 0..511, null output, slot in the wrong state
  WEBRTC_WRAPPER_UNKNOWN_PTYPE = MNET_ENOTSUPP, // payload type the glue does not know
  WEBRTC_WRAPPER_DISABLED = MNET_EBUSY,         // slot disabled, or a receive create of a live slot
  WEBRTC_WRAPPER_CONFLICT = MNET_EMISMATCH,     // slot created concurrently, sync binding conflict
};

// ---- library start-up ----------------------------------------------------------
// What the library's start (mnet_init) calls once: registers the five debug
// shell commands, routes the library log's engine-trace destination to
// webrtc_trace_log_line, and remembers the hidden-debug-mode query (null:
// the commands stay inactive). The engine itself starts with
// webrtc_wrapper_init, or at the first channel creation. 0.
s32 webrtc_wrapper_startup(mnet_log_debug_mode_fn debug_mode);

// ---- start and engines -----------------------------------------------------------
// Starts the engine once: 0 when ready (also when another caller finished
// the start), -1 when the start failed and was rolled back (a later call
// starts again).
s32 webrtc_wrapper_init();

// The RTP clock in kHz of an audio payload type, from the engine's audio
// payload table: 0 with *freq set, -1 (and *freq 0) for a type the engine
// does not know or a null freq.
s32 mnet_audio_ptype_freq(u32 pt, int* freq);
// The engines while the glue is ready, else null.
webrtc::MnetVie* mnet_video_engine();
webrtc::MnetVoe* mnet_audio_engine();

// ---- channels by handle (audio: MnetVoc, video: MnetVic) --------------------------
// Creates the channel of a free slot, starting the engine first when needed.
// A live slot gives 0 for send and -8 for receive, keeping the old channel.
// The creator holds no reference.
s32 mnet_create_audio_channel(s32 handle, BOOL32 send);
s32 mnet_create_video_channel(s32 handle, BOOL32 send);
// The channel with one more reference, or null.
webrtc::MnetVoc* mnet_get_audio_channel(s32 handle);
webrtc::MnetVic* mnet_get_video_channel(s32 handle);
// Drops one reference; the last one destroys the channel and frees the slot.
s32 mnet_put_audio_channel(s32 handle);
s32 mnet_put_video_channel(s32 handle);
// Wakes the channel's playout wait (Abort).
s32 mnet_abort_audio_channel(s32 handle);
s32 mnet_abort_video_channel(s32 handle);
// No new references from now on; existing ones stay valid.
s32 mnet_disable_audio_channel(s32 handle);
s32 mnet_disable_video_channel(s32 handle);
s32 mnet_audio_channel_disabled(s32 handle, BOOL32* out);
s32 mnet_video_channel_disabled(s32 handle, BOOL32* out);
// *out = TRUE when the slot is free.
s32 mnet_audio_channel_destroyed(s32 handle, BOOL32* out);
s32 mnet_video_channel_destroyed(s32 handle, BOOL32* out);
// *out = TRUE while the slot holds a channel made for receiving (FALSE for
// a free slot or a send channel).
s32 mnet_audio_channel_receiving(s32 handle, BOOL32* out);
s32 mnet_video_channel_receiving(s32 handle, BOOL32* out);

// ---- payload types and lip sync ----------------------------------------------------
// A payload type of the glue's audio table as the send codec (send) or a
// receive payload type of the voice channel; samples (per packet) other
// than 0 sets the packet time.
s32 webrtc_set_audio_ptype_ex(s32 handle, u32 ptype, BOOL32 send, u32 samples);
s32 webrtc_set_audio_ptype(s32 handle, u32 ptype, BOOL32 send);
// H.264 (106) or H.265 (108) on the video channel.
s32 webrtc_set_video_ptype(s32 handle, u32 ptype, BOOL32 send);
// Binds a receiving video slot to a receiving audio slot; with one handle
// -1, unbinds the other one.
s32 webrtc_avsync_channels(s32 video_handle, s32 audio_handle);
// The slot the other table's slot is bound to, -1 when none or not live.
s32 webrtc_audio_sync_index(s32 handle);
s32 webrtc_video_sync_index(s32 handle);

// ---- debugging and logging ------------------------------------------------------------
// One library log line into the engine trace (STATEINFO, module 23, id
// 0x20000); null is ignored.
void webrtc_trace_log_line(const char* line);
// The debug shell commands; each does nothing and returns 0 outside the
// hidden debug mode.
int mnwc(u32 print_flag);
int mnwl(s32 engine, s32 channel, u32 level);
int mnwd(s32 trace_dst);
int mnwt();
int mnwg();

// ---- for tests --------------------------------------------------------------------------
// Stops the engine: destroys every channel still in a table, both engines
// and the lock, gives the trace back and returns to "not started". The
// library itself never stops the engine. 0.
s32 webrtc_wrapper_fini();
// Starts (successful ones) and stops since the program began.
s32 webrtc_wrapper_start_count();
s32 webrtc_wrapper_stop_count();
// Makes the next start fail at a stage: 1 the table lock, 2 the video
// engine, 3 the voice engine; 0 none.
void webrtc_wrapper_fail_next_start(s32 stage);
