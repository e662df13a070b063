#pragma once
// The media layer front end: one media record per direction of an entry (a
// send media or a receive media). The front end keeps the media's settings
// and statistics, checks arguments and direction, takes the media's lock and
// hands every operation to the implementation that the registry chose for
// the media's payload type:
//   "zrt_media_impl" the legacy media over the legacy RTP stack (video 31,
//                   33, 34, 97, 101, 107; audio 2, 4, 8, 15, 18, 96, 99,
//                   102, 103),
//   "WEBRTC_MEDIA"  the engine media over the engine channels (video 106,
//                   108; audio 0, 9, 11, 13, 98, 100, 109, 120, 127),
//   "DYN_MEDIA"     the dynamic switcher, standing in while the payload type
//                   is 255 (not known yet).
// The registry offers a media to the registered implementations from the
// last registered to the first; the first whose create accepts wins.
//
// Also here: the per-frame timing and statistics steps (RTP timestamps,
// audio frame-rate and video bit-rate checks, counters), the audio codec
// table, MTU tuning and the pace receive tasks that pull received frames
// out at a steady rate and hand them to the media's receive-to callback.
//
// Lock order: an entry's lock, then a media's lock, then the registry's
// mutex. An implementation that switches the media to another one releases
// the media lock its caller holds before it asks the registry and takes it
// again in the same mode before it returns.
//
// Results are s32: 0 success, -2 missing link or wrong direction, -3 bad
// argument, -4 no memory or lock, -5 nothing now, -6 not supported, -7 a
// debug hook consumed the frame, -8 not allowed now, -9 implementation
// switched or kind mismatch.

#include "common/mnet_ipc.h"
#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "common/mnet_types.h"
#include "core/mnet_entry.h"
#include "source/adapter/mnet_nadp.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/mnet_pktz_list.h"
#include "source/transport/data_flow_cb.h"

// ---- records ----------------------------------------------------------------------

#define MNET_MEDIA_PTYPE_UNKNOWN 255u
#define MNET_MEDIA_DEFAULT_MTU 1300u
#define MNET_MEDIA_SYNC_GROUP_SIZE 256u
// Operation slots of an implementation table (named and reserved).
#define MNET_MEDIA_OPS_SLOTS 38

// Sync types.
#define MNET_MEDIA_SYNC_NONE 0u
#define MNET_MEDIA_SYNC_SSRCTS 1u     // by start timestamp and sequence number
#define MNET_MEDIA_SYNC_CNAMENTP 2u   // by CNAME and NTP
#define MNET_MEDIA_SYNC_RECVPARAM 3u  // receive sync parameter

struct media_create_cfg_t {
  u32 media_type;  // payload type, 255 while unknown
  s32 id;          // handle of the owning entry
  BOOL32 send;     // 1 send media, 0 receive media
};

struct media_red_cfg_t {
  u32 red_ptype;
};

// The sync configuration record is the packetizer layer's mnet_sync_cfg_t
// (type, sync_group_id: a NUL-terminated text).

// A statistics block of the media layer: the common block first (what the
// read-outs copy), then the words only the send-frame block and the
// receive-packet block use.
struct mnet_media_statis_t {
  netmodules_statis_t base;  // count, bytes, last time (us), max gap (us), errors
  u32 rtp_ts;                // send frames: RTP timestamp of the last frame; receive
                             // packets: last received RTP timestamp
  u32 win_frames;            // audio frames in the current one-second window
  u64 win_bits;              // video bits in the current window
  u64 win_start;             // us, start of the current window
  u32 rate_changed;          // 1 once the audio frame rate differed from the set one
};

// The configuration block (what media_get_recv_cfg copies out).
struct mnet_media_cfg_t {
  s32 id;
  BOOL32 send;
  u32 media_type;   // payload type; 255 while unknown
  u32 send_ptype;   // payload type last sent or set; 255 at creation
  u32 send_freq;    // RTP clock units per ms
  u32 pacms;        // audio packet duration, ms
  u32 pacts;        // RTP units per audio packet
  u32 max_frame_rate;
  u32 max_frame_size;
  u32 bitrate;      // video send limit, bit/s; 0 no check
  u32 max_bitrate;  // highest one-second video bit rate, bit/s
  BOOL32 audio;
  BOOL32 rtx;
  u32 nack_mode;
  BOOL32 uep;
  u32 ts_mod;
  u32 start_ts;
  u16 extra_time;   // video timestamp time owed, ms
  u8 maxdelay_policy;
  u32 softlimit;
  u32 hardlimit;
  BOOL32 red_enable;
  media_red_cfg_t red_cfg;
  u32 red_count;
  u16 mtu;
  u32 sync_type;
  char sync_groupid[MNET_MEDIA_SYNC_GROUP_SIZE];
  u16 width;
  u16 height;
  u32 profile_type;
  u16 postprocess;
  u32 keyframe_send_cnt;
  u32 keyframe_recv_cnt;
  u32 last_frame_seq;
  u64 recv_start_time;    // us
  u64 first_keyframe_ms;  // ms from recv_start_time to the first key frame
};

struct mnet_media_t;

// Where a receive media's frames go: (user data, frame, flags). The frame
// stays the caller's (the pace task frees it after the call).
typedef s32 (*media_frame_fn)(void* data, mnet_frame_t* frame, s32 flags);
struct media_frame_cb {
  media_frame_fn func;
  void* data;
};

// An implementation's operation table. An empty slot is answered by the
// front end as its operation says.
struct mnet_media_ops_t {
  s32 (*create_instance)(mnet_media_t* m);  // 0 accepts the media
  s32 (*destroy_instance)(mnet_media_t* m);
  s32 (*start_send)(mnet_media_t* m);
  s32 (*stop_send)(mnet_media_t* m);
  s32 (*reset_send)(mnet_media_t* m);
  s32 (*start_recv)(mnet_media_t* m);
  s32 (*stop_recv)(mnet_media_t* m);
  s32 (*reset_recv)(mnet_media_t* m);
  s32 (*recv)(mnet_media_t* m, mnet_pkt_t* pkt, u32 flags);
  s32 (*app_send)(mnet_media_t* m, mnet_frame_t* frame, u32 flags);
  s32 (*app_recv)(mnet_media_t* m, mnet_frame_t** out, u32 flags);
  s32 (*send_telephone_event)(mnet_media_t* m, u8 event, u16 duration, u8 volume);
  s32 (*set_antijit_ver)(mnet_media_t* m, u32 version);
  s32 (*set_send_ptype)(mnet_media_t* m, u32 ptype, u32 wire_ptype);
  s32 (*set_nack)(mnet_media_t* m, BOOL32 enable, u32 mode);
  s32 (*set_red)(mnet_media_t* m, BOOL32 enable, media_red_cfg_t* cfg);
  s32 (*set_red_count)(mnet_media_t* m, u32 count);
  s32 (*set_uep)(mnet_media_t* m, BOOL32 enable);
  s32 (*set_recv_avsync)(mnet_media_t* video, mnet_media_t* audio);
  s32 (*set_recv_maxdelay)(mnet_media_t* m, u8 policy, u32 soft, u32 hard);
  s32 (*get_recv_frame)(mnet_media_t* m, BOOL32* out);
  s32 (*set_recv_fixeddelay)(mnet_media_t* m, u32 delay_ms);
  s32 (*get_recv_statis)(mnet_media_t* m, netmodules_statis_t* out);
  s32 (*set_send_mtu)(mnet_media_t* m, u16 mtu);
  s32 (*set_send_overhead)(mnet_media_t* m, u8 bytes);
  u32 (*get_send_start_ts)(mnet_media_t* m);
  s32 (*set_send_start_ts)(mnet_media_t* m, u32 ts);
  s32 (*set_send_seq_number)(mnet_media_t* m, u16 seq);
  s32 (*set_send_sync_type)(mnet_media_t* m, u32 sync_type);
  s32 (*dump)(mnet_media_t* m);
  // The implementation's own FEC (the legacy stack's XOR groups and RS
  // parity), switched by the handle API's FEC calls; empty: nothing to do.
  s32 (*set_fec)(mnet_media_t* m, BOOL32 enable);
  void* reserved[MNET_MEDIA_OPS_SLOTS - 31];  // slots no implementation fills
};

// One record type serves as a registered implementation (name, list node,
// ops) and as an instance (everything else); an instance copies the table
// of the implementation that accepted it.
struct mnet_media_t {
  const char* name;  // implementation name; unused in instances
  list_head node;    // registry link of an implementation record
  s32 refcount;      // atomic; 0 at creation
  data_flow_cb sendto_cb;  // packets the implementation makes
  media_frame_cb recvto_cb;  // received frames (called by the pace tasks)
  mnet_media_ops_t ops;
  mnet_os_rwlock_t* lock;
  mnet_media_cfg_t cfg;
  mnet_media_statis_t send_frames_statis;
  mnet_media_statis_t sync_send_frames_statis;
  mnet_media_statis_t send_pkts_statis;
  mnet_media_statis_t recv_frames_statis;
  mnet_media_statis_t recv_pkts_statis;
  mnet_entry_t* entry;  // the owning entry (set by the core after creation); may be null
  void* impl_data;      // the implementation's own instance
  u32 impl_ptype;       // payload type the current implementation was made for
  u32 destroying;       // set once media_destroy_instance runs (atomic)
};

// ---- registry ----------------------------------------------------------------------
// Makes the registry and registers the dynamic and the engine
// implementations ("init dynamic media failed with %d\n" / "init webrtc media
// failed with %d\n" on the console on failure). Safe to call again: a second
// call after success answers 0 and registers nothing.
s32 mnet_init_media();
// Inserts an implementation record at the head of the registry; -3 for null,
// -9 when the record is registered already.
s32 media_register_impl(mnet_media_t* impl);
// Offers the media to every registered implementation from the head; the
// first create that answers 0 wins and its table is copied. The last answer
// when none accepts (-6 with an empty registry). Takes the media's write
// lock and the registry mutex: the caller holds neither.
s32 media_bind_impl(mnet_media_t* media);
// media_bind_impl for another media type: the type is set, and put back
// when no implementation takes it, under the same write lock as the offer
// (a receive reset on another thread writes it under that lock too).
s32 media_rebind_impl(mnet_media_t* media, u32 media_type);
// For tests: the registry emptied (records stay the implementations').
void mnet_media_registry_clear();

// ---- life cycle ----------------------------------------------------------------------
// A new media, or null for a null record, no memory or no implementation.
mnet_media_t* media_create_instance(const media_create_cfg_t* cfg);
s32 media_destroy_instance(mnet_media_t* media);
// References (atomic). media_unref destroys the media when it drops the last
// one and answers the references left (-3 for null).
s32 media_ref(mnet_media_t* media);
s32 media_unref(mnet_media_t* media);

s32 media_start_send(mnet_media_t* media);
s32 media_stop_send(mnet_media_t* media);
s32 media_reset_send(mnet_media_t* media);
s32 media_start_recv(mnet_media_t* media);
s32 media_stop_recv(mnet_media_t* media);
s32 media_reset_recv(mnet_media_t* media);
s32 media_set_sendto_cb(mnet_media_t* media, data_flow_fn func, void* user);
s32 media_set_recvto_cb(mnet_media_t* media, media_frame_fn func, void* user);

// ---- data path -----------------------------------------------------------------------
// The frame stays the caller's.
s32 media_app_send(mnet_media_t* media, mnet_frame_t* frame, u32 flags);
s32 media_send_telephone_event(mnet_media_t* media, u8 event, u16 duration, u8 volume);
// 0 with *out a frame the caller frees (mnet_put_frame); -5 no frame now.
s32 media_app_recv(mnet_media_t* media, mnet_frame_t** out, u32 flags);
s32 media_recv(mnet_media_t* media, mnet_pkt_t* pkt, u32 flags);

// ---- settings ------------------------------------------------------------------------
s32 media_set_send_ptype(mnet_media_t* media, u32 ptype, u32 wire_ptype, s32 pacms);
s32 media_set_nack(mnet_media_t* media, BOOL32 enable, u32 mode);
s32 media_set_red(mnet_media_t* media, BOOL32 enable, media_red_cfg_t* cfg);
s32 media_set_red_count(mnet_media_t* media, u32 count);
s32 media_set_uep(mnet_media_t* media, BOOL32 enable);
// Switches the implementation's own FEC (W); 0 without the slot, whose
// implementation protects nothing itself (the packetizer may).
s32 media_set_fec(mnet_media_t* media, BOOL32 enable);
s32 media_set_recv_avsync(mnet_media_t* video, mnet_media_t* audio);
s32 media_set_recv_maxdelay(mnet_media_t* media, u8 policy, u32 soft, u32 hard);
s32 media_set_recv_syncparam(mnet_media_t* media, const char* text);
s32 media_get_recv_frame(mnet_media_t* media, BOOL32* out);
s32 media_set_antijit_ver(mnet_media_t* media, u32 version);
s32 media_set_send_mtu(mnet_media_t* media, u16 mtu);
s32 media_tune_send_mtu(mnet_media_t* media, u32 ptype, u32 bytes);
s32 media_set_send_overhead(mnet_media_t* media, u8 bytes);
s32 media_set_recv_postprocess_flag(mnet_media_t* media, u16 flags);
s32 media_set_send_bitrate(mnet_media_t* media, u32 bitrate);
s32 media_set_sync_cfg(mnet_media_t* media, const mnet_sync_cfg_t* cfg);
s32 media_get_sync_cfg(mnet_media_t* media, mnet_sync_cfg_t* out);
s32 media_dump(mnet_media_t* media);

// ---- statistics and configuration read-outs ------------------------------------------------
s32 media_get_send_frames_statis(mnet_media_t* media, netmodules_statis_t* out);
s32 media_get_sync_send_frames_statis(mnet_media_t* media, netmodules_statis_t* out);
s32 media_get_send_pkts_statis(mnet_media_t* media, netmodules_statis_t* out);
s32 media_get_recv_frames_statis(mnet_media_t* media, netmodules_statis_t* out);
s32 media_get_recv_pkts_statis(mnet_media_t* media, netmodules_statis_t* out);
s32 media_get_recv_statis(mnet_media_t* media, netmodules_statis_t* out);
s32 media_get_recv_cfg(mnet_media_t* media, mnet_media_cfg_t* out);

// ---- frame timing (run by the front end; the receive steps also by an
// implementation that delivers frames itself) --------------------------------------------
s32 media_update_recv_frames(mnet_media_t* media, mnet_frame_t* frame);
// The send steps before the hook and the implementation (timestamp, checks,
// windows): 0, or -3 when an audio window closes with no packet time set.
s32 media_frame_send_steps(mnet_media_t* media, mnet_frame_t* frame);
// The counters after the implementation answered rc.
void media_frame_send_count(mnet_media_t* media, const mnet_frame_t* frame, s32 rc);
void media_statis_clear(mnet_media_statis_t* s);

// ---- the audio codec table -------------------------------------------------------------
#define MNET_AUDIO_CODEC_ROWS 64
#define MNET_AUDIO_CODEC_NAME_SIZE 32
struct mnet_audio_codec_t {
  u32 ptype;
  char name[MNET_AUDIO_CODEC_NAME_SIZE];
  u32 freq;       // RTP clock units per ms
  u32 channels;
  u32 bitrate;    // bit/s
  u32 pacms;      // packet duration, ms
  u32 pacts;      // RTP units per packet
  u32 rate_khz;   // sampling rate where it differs from the clock, else 0
};
// 64 rows: the filled ones, the row of payload type 128 ("null"), then zeros.
extern const mnet_audio_codec_t mnet_audio_codec_table[MNET_AUDIO_CODEC_ROWS];
// The first row with this payload type among all 64, or null.
const mnet_audio_codec_t* mnet_audio_codec_find(u32 ptype);

// ---- pace receive tasks ------------------------------------------------------------------
#define MNET_PACE_TASK_DEFAULT_NUM 4u
#define MNET_PACE_TASK_MAX_MEDIA 256
#define MNET_PACE_TASK_PERIOD_MS 10u
#define MNET_PACE_TASK_GAP_LIMIT_US 20000ull
#define MNET_PACE_AVSYNC_RECHECK_US 5000000ull
#define MNET_PACE_TASK_PRIORITY 98

struct pace_task {
  char name[16];  // "pace_task_%u"
  s32 running;    // 1 while the loop runs
  u32 cpu;
  u32 bound;
  mnet_os_thread_t* thread;  // joinable: the pool waits for it when it stops the task
  u32 media_count;
  u64 last_cycle_time;    // us; 0 before the first cycle
  mnet_os_mutex_t* lock;  // serialises the commands other threads send
  mnet_ipc_t* cmd;
  mnet_ipc_t* reply;
  mnet_media_t* media[MNET_PACE_TASK_MAX_MEDIA];
  pthread_t self;   // the task's thread, once it runs
  u32 self_known;   // atomic
};

struct pace_recv_task_pool_t {
  pace_task** tasks;
  u32 num;
};

// The core's services the pace tasks call; the core fills them at start
// (unset ones are skipped).
struct mnet_pace_core_ops_t {
  void (*process_recv_timers)(MNET_HANDLE handle, u64 now);
  BOOL32 (*auto_avsync_enabled)();
  s32 (*entry_auto_avsync)(mnet_entry_t* entry);
  s32 (*entry_cancel_avsync)(mnet_entry_t* entry);  // -3 when it has no pairing
};
void mnet_pace_set_core_ops(const mnet_pace_core_ops_t* ops);

// The library's one pool (what the core starts and media_destroy_instance
// removes a media from).
pace_recv_task_pool_t* mnet_media_pace_pool();

// Starts the tasks: 4, or MNET_PACE_TASK_NUM (0 gives 1). 0; -3 null pool;
// -4 no memory or lock; -1 a channel, a thread or the start handshake failed.
s32 init_media_pace_recv(pace_recv_task_pool_t* pool);
// Stops and frees the tasks. 0.
s32 mnet_media_destroy_pace(pace_recv_task_pool_t* pool);
// Adds the media to the task at (entry handle mod tasks): 0, -9 already
// served, -10 the task is full, -3 bad argument or no entry.
s32 mnet_media_enable_pace(pace_recv_task_pool_t* pool, mnet_media_t* media);
// Removes it: 0, -11 not served, -3. A caller that holds the media's entry
// lock for writing passes entry_locked TRUE: the lock is released around the
// command and taken again for writing.
s32 mnet_media_disable_pace(pace_recv_task_pool_t* pool, mnet_media_t* media, BOOL32 entry_locked = TRUE);
// The thread body and the command handling (on the task's thread).
s32 mnet_jitbuf_out(void* task);
s32 pace_process_msg(pace_task* task);
// Settings the debug commands change: the loop-gap check (on at start) and
// the CPU binding (off at start).
void mnet_pace_set_gap_check(BOOL32 on);
BOOL32 mnet_pace_gap_check();
void mnet_pace_set_cpu_bind(BOOL32 on);
BOOL32 mnet_pace_cpu_bind();
// The CPU-binding pass and the two dumps of the debug commands.
s32 mnet_pace_bind_cpus(pace_recv_task_pool_t* pool);
s32 mnet_pace_dump_taskset(pace_recv_task_pool_t* pool);
s32 mnet_pace_dump_taskinfo(pace_recv_task_pool_t* pool);
