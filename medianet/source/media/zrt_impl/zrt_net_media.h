#pragma once
// The legacy media implementation "zrt_media_impl" of the media front end.
// It serves the older codecs' payload types by handing the media operations
// to the legacy RTP stack: a send media gets a CZrtNetSnd, a receive media a
// CZrtNetRcv, both sending their datagrams through the media's data-flow
// callback. It maps the library's frame record to FRAMEHDR and back,
// delivers assembled frames straight to the media's receive-to callback,
// routes incoming RTP and RTCP to the stack's sessions, keeps a list of the
// media it serves for one thread that makes every started sender and
// receiver send its RTCP report every 5 s, and hands a media to another
// implementation when the payload type leaves its family.
//
// The registry offers every media to this implementation first (it is
// registered last). Lock order: the media's lock is released before the
// list lock is taken for a switch; the RTCP thread takes the list lock for
// reading only, to collect the started instances (each with a use), and
// sends their reports after releasing it. An instance unlinked from the
// list is freed once no pass uses it; the media lock is released for that
// wait.

#include "common/mnet_types.h"
#include "source/media/mnet_media.h"

namespace zrt {
class CZrtNetSnd;
class CZrtNetRcv;
}  // namespace zrt

#define ZRT_MEDIA_IMPL_NAME "zrt_media_impl"
#define ZRT_MEDIA_MAX_FRAME 524288u
#define ZRT_MEDIA_RTCP_PERIOD_US 5000000ull

// One per media, in the media's impl_data.
struct zrt_media_ins_t {
  mnet_media_t* media;
  s32 send_started;  // 1 after the first start_send; never cleared
  s32 recv_started;  // 1 between start_recv and stop_recv
  zrt::CZrtNetRcv* receiver;
  zrt::CZrtNetSnd* sender;
  u32 start_ts;
  u16 start_seq;
  s32 fec_on;  // 1 while the stack's FEC is switched on through set_fec
  s32 rtcp_users;  // RTCP passes sending this instance's report now (atomic)
};

// Registration (the media front end's start calls it): the list lock, the
// RTCP thread (once per process), the slots and the payload-type sets.
// -4 without the lock, -1 when the thread cannot start, else the registry's
// answer.
s32 zrt_media_init();

// The payload types served: video {31, 33, 34, 97, 101, 107}, audio {2, 4,
// 8, 15, 18, 96, 99, 102, 103}; the first two test pt as u16 (at most 127),
// the third its low 8 bits.
BOOL32 zrt_media_video_ptype(u32 pt);
BOOL32 zrt_media_audio_ptype(u32 pt);
BOOL32 zrt_media_ptype_supported(u32 pt);

// One pass of the RTCP thread over the served media (the thread runs it
// every 5 s; tests call it to drive the reports).
void zrt_media_rtcp_pass();
// The number of media the implementation serves now.
u32 zrt_media_count();

// The slots.
s32 zrt_media_create_instance(mnet_media_t* media);
s32 zrt_media_destroy_instance(mnet_media_t* media);
s32 zrt_media_start_send(mnet_media_t* media);
s32 zrt_media_stop_send(mnet_media_t* media);
s32 zrt_media_reset_send(mnet_media_t* media);
s32 zrt_media_start_recv(mnet_media_t* media);
s32 zrt_media_stop_recv(mnet_media_t* media);
s32 zrt_media_reset_recv(mnet_media_t* media);
s32 zrt_media_recv(mnet_media_t* media, mnet_pkt_t* pkt, u32 flags);
s32 zrt_media_app_send(mnet_media_t* media, mnet_frame_t* frame, u32 flags);
s32 zrt_media_app_recv(mnet_media_t* media, mnet_frame_t** out, u32 flags);
s32 zrt_media_set_send_ptype(mnet_media_t* media, u32 ptype, u32 wire_ptype);
s32 zrt_media_set_nack(mnet_media_t* media, BOOL32 enable, u32 mode);
s32 zrt_media_set_red(mnet_media_t* media, BOOL32 enable, media_red_cfg_t* cfg);
s32 zrt_media_set_red_count(mnet_media_t* media, u32 count);
s32 zrt_media_set_uep(mnet_media_t* media, BOOL32 enable);
// The stack's FEC on a video media: a sender sends XOR groups (107) with RS
// parity (127) over its packets, a receiver arms its session's RS filter
// (the XOR groups it repairs whenever they come). An audio media: 0, no
// change. -1 when the stack refuses.
s32 zrt_media_set_fec(mnet_media_t* media, BOOL32 enable);
s32 zrt_media_get_recv_statis(mnet_media_t* media, netmodules_statis_t* out);
s32 zrt_media_set_send_start_ts(mnet_media_t* media, u32 ts);
s32 zrt_media_set_send_seq_number(mnet_media_t* media, u16 seq);
s32 zrt_media_set_send_sync_type(mnet_media_t* media, u32 sync_type);
s32 zrt_media_dump(mnet_media_t* media);

// The implementation switches: 0 keeps the media here; -9 once another
// implementation serves it (this instance is then freed); else the bind's
// failure with everything as it was.
s32 match_send_media_impl(zrt_media_ins_t* ins, u32 pt);
s32 match_recv_media_impl(zrt_media_ins_t* ins);
