// Per-frame work of the media front end: the RTP timestamps of outgoing
// frames, the audio frame-rate and video bit-rate checks, the frame
// counters of both directions, the audio codec table behind
// media_set_send_ptype, the send-side reset and MTU tuning.
//
// The send steps run under the media's read lock together with the
// implementation's send, so a send media is fed by one thread at a time;
// the same holds for the receive steps. The statistics words are written
// with atomic stores because the read-outs take no lock.

#include <cstring>

#include "source/media/mnet_media.h"

// Ties together the timing data of a media. Setting a payload type copies a codec's clock and
// packet time from this table into the media's cfg, and the send steps then turn those values into
// RTP timestamps and rate checks. The send steps come before the send, and media_frame_send_count
// afterwards records its result. The receive path has its own counters and takes its intervals
// from the local clock. Resetting the send side zeroes the timing, so a payload type has to be set
// again before audio timestamps advance.
const mnet_audio_codec_t mnet_audio_codec_table[MNET_AUDIO_CODEC_ROWS] = {
    {8, "pcma", 8, 1, 64000, 30, 240, 0},
    {0, "pcmu", 8, 1, 64000, 30, 240, 0},
    {15, "g728", 8, 1, 16000, 30, 240, 0},
    {9, "g722", 8, 1, 64000, 30, 240, 16},
    {13, "g7221", 32, 1, 24000, 20, 640, 0},
    {98, "g7221c", 32, 1, 24000, 20, 640, 0},
    {96, "mp3", 32, 2, 48000, 36, 1152, 0},
    {18, "g729", 8, 1, 8000, 10, 80, 0},
    {99, "g719", 48, 1, 24000, 20, 960, 0},
    {120, "opus", 48, 1, 56000, 20, 960, 0},
    {103, "ld", 32, 1, 96000, 16, 512, 0},
    {102, "lc", 32, 1, 96000, 32, 1024, 0},
    {100, "cn", 16, 1, 0, 20, 320, 0},
    {127, "red", 48, 1, 0, 20, 960, 0},
    {11, "L16_1ch", 48, 1, 0, 12, 576, 0},
    {109, "telephone-event", 8, 1, 0, 50, 400, 0},
    {128, "null", 0, 0, 0, 0, 0, 0},
};

// Scans in table order and returns a pointer into the static table, which the caller must not
// free. Null means the type has no row, so callers need a fallback clock.
const mnet_audio_codec_t* mnet_audio_codec_find(u32 ptype) {
  for (const mnet_audio_codec_t& row : mnet_audio_codec_table) {
    if (row.ptype == ptype && row.name[0] != '\0') return &row;
  }
  return nullptr;
}

namespace mnet_media_frame {

// The clock of an audio payload type that has no table row (the library's
// audio set holds two of them): the narrow-band 8 units per ms.
constexpr u32 kUnknownAudioFreq = 8;
constexpr u32 kVideoFreq = 90;
constexpr u64 kWindowUs = 1000000ull;
constexpr u32 kMinVideoIntervalMs = 5;
constexpr u32 kExtraTimeWarn = 50;

// Relaxed order keeps each word whole but does not order one word against another, so a reader may
// see a new count beside an old byte total.
inline u64 ld64(const u64* p) { return __atomic_load_n(p, __ATOMIC_RELAXED); }
inline u32 ld32(const u32* p) { return __atomic_load_n(p, __ATOMIC_RELAXED); }
inline void st64(u64* p, u64 v) { __atomic_store_n(p, v, __ATOMIC_RELAXED); }
inline void st32(u32* p, u32 v) { __atomic_store_n(p, v, __ATOMIC_RELAXED); }
inline void add64(u64* p, u64 v) { __atomic_add_fetch(p, v, __ATOMIC_RELAXED); }
inline void add32(u32* p, u32 v) { __atomic_add_fetch(p, v, __ATOMIC_RELAXED); }

// The gap from the block's last time to now (0 for the first frame, and 0
// when the time went backwards), with the block's max gap raised to it.
u64 gap_of(netmodules_statis_t* b, u64 now) {
  const u64 last = ld64(&b->last_time);
  const u64 gap = (last == 0 || now < last) ? 0 : now - last;
  const u32 g32 = gap > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(gap);
  // Load and store are separate steps, so raising the maximum relies on one thread feeding each
  // direction.
  if (g32 > ld32(&b->max_gap)) st32(&b->max_gap, g32);
  return gap;
}

void count_ok(mnet_media_statis_t* s, u32 bytes) {
  add64(&s->base.count, 1);
  add64(&s->base.bytes, bytes);
}

}  // namespace mnet_media_frame


s32 media_set_send_ptype(mnet_media_t* media, u32 ptype, u32 wire_ptype, s32 pacms) {
  if (media == nullptr) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_os_rwlock_wrlock(media->lock);
  mnet_media_cfg_t& c = media->cfg;
  // A pacms of 0 means "keep the packet time in use". With opus at 20 ms, asking for opus with 0
  // or 20 returns here and leaves the counters alone, while 10 goes on.
  if (ptype == c.send_ptype &&
      ((pacms == 0 && c.pacms != 0) || (pacms != 0 && static_cast<u32>(pacms) == c.pacms))) {
    mnet_os_rwlock_unlock(media->lock);
    return MNET_OK;
  }
  media_statis_clear(&media->send_frames_statis);
  media_statis_clear(&media->sync_send_frames_statis);
  media_statis_clear(&media->send_pkts_statis);
  media_statis_clear(&media->recv_frames_statis);
  media_statis_clear(&media->recv_pkts_statis);
  if (mnet_is_audio_ptype(ptype)) {
    // Only the low byte is looked up; cfg keeps the full ptype.
    const mnet_audio_codec_t* row = mnet_audio_codec_find(ptype & 0xFFu);
    if (row != nullptr) {
      c.send_freq = row->freq;
      c.pacms = row->pacms;
      c.pacts = row->pacts;
    } else if (c.send_freq == 0 || c.send_freq == mnet_media_frame::kVideoFreq) {
      c.send_freq = mnet_media_frame::kUnknownAudioFreq;
    }
    // An explicit packet time overrides the row, and pacts must follow it: opus at 10 ms gives 10
    // * 48 = 480 units instead of 960.
    if (pacms > 0) {
      c.pacms = static_cast<u32>(pacms);
      c.pacts = static_cast<u32>(pacms) * c.send_freq;
      c.ts_mod = 1;
    }
  } else {
    c.send_freq = mnet_media_frame::kVideoFreq;
  }
  s32 rc = media->ops.set_send_ptype ? media->ops.set_send_ptype(media, ptype, wire_ptype) : MNET_OK;
  c.media_type = ptype;
  c.send_ptype = ptype;
  mnet_os_rwlock_unlock(media->lock);
  if (rc < 0) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

s32 media_frame_send_steps(mnet_media_t* media, mnet_frame_t* frame) {
  mnet_media_cfg_t& c = media->cfg;
  mnet_media_statis_t* s = &media->send_frames_statis;
  // Gaps and windows here run on the frame's capture time, not on the time of the call.
  const u64 now = frame->capture_ms * 1000ull;
  const u64 gap = mnet_media_frame::gap_of(&s->base, now);
  u32 interval = static_cast<u32>(gap / 1000ull);
  frame->recv_intv_ms = interval;
  if (frame->data_size > c.max_frame_size) c.max_frame_size = frame->data_size;

  if (mnet_is_audio_ptype(frame->media_type)) {
    s->win_frames += 1;
    // Audio advances by a fixed step per frame whatever the capture gap, so capture jitter never
    // reaches the RTP timestamp.
    s->rtp_ts += c.pacts;
    frame->capture_ts = s->rtp_ts;
    if (s->win_start == 0) s->win_start = now;
    // The first test keeps the unsigned subtraction from wrapping when capture time steps back.
    // The second also guarantees a nonzero divisor below.
    if (now >= s->win_start && now - s->win_start >= mnet_media_frame::kWindowUs) {
      // pacms divides below, so zero has to stop here. The window stays open, so later frames fail
      // too until a packet time is set.
      if (c.pacms == 0) {
        MNET_LOG_E(media->entry, c.id, "[h=%d] media check pacms = %lu freq = %lu pacts = %lu", c.id,
                   (unsigned long)c.pacms, (unsigned long)c.send_freq, (unsigned long)c.pacts);
        return MNET_EINVAL;
      }
      const u64 fps = 1000u / c.pacms;
      const u64 fps_cur = static_cast<u64>(s->win_frames) * mnet_media_frame::kWindowUs / (now - s->win_start);
      const u64 diff = fps_cur > fps ? fps_cur - fps : fps - fps_cur;
      // The tolerance is a fifth of the measured rate, not of the nominal one. At 20 ms the
      // nominal rate is 50: a measured 42 passes (8 > 8 is false), 41 is reported (9 > 8).
      if (diff > fps_cur / 5) {
        mnet_media_frame::st32(&s->rate_changed, 1);
        mnet_printf_error("media check audio fps: dynamic! h=%d pt=%u fps=%lu fps_cur=%lu feq=%lu pacms=%lu ts_mod=%lu\n",
                          c.id, frame->media_type, (unsigned long)fps, (unsigned long)fps_cur,
                          (unsigned long)c.send_freq, (unsigned long)c.pacms, (unsigned long)c.ts_mod);
      }
      s->win_frames = 0;
      s->win_start = now;
    }
  } else {
    // Video timestamps move at least 5 ms per frame, and the time added is kept as a debt in
    // extra_time. Gaps of 2 and 40 ms become 5 and 37, so the sum is still 42 and the RTP clock
    // stays in step with capture.
    if (interval < mnet_media_frame::kMinVideoIntervalMs) {
      c.extra_time = static_cast<u16>(c.extra_time + (mnet_media_frame::kMinVideoIntervalMs - interval));
      interval = mnet_media_frame::kMinVideoIntervalMs;
      if (c.extra_time >= mnet_media_frame::kExtraTimeWarn) {
        MNET_LOG_W(media->entry, c.id, "extra_time upto %u\n", (unsigned)c.extra_time);
      }
    } else if (c.extra_time > 0 && interval > mnet_media_frame::kMinVideoIntervalMs) {
      // Bounded both ways: the interval never drops below 5 ms and the debt never below zero.
      const u32 pay = std::min<u32>(interval - mnet_media_frame::kMinVideoIntervalMs, c.extra_time);
      c.extra_time = static_cast<u16>(c.extra_time - pay);
      interval -= pay;
    }
    frame->recv_intv_ms = interval;
    s->rtp_ts += interval * c.send_freq;
    frame->capture_ts = s->rtp_ts;
    s->win_bits += static_cast<u64>(frame->data_size) * 8ull;
    if (s->win_start == 0) s->win_start = now;
    if (now >= s->win_start && now - s->win_start >= mnet_media_frame::kWindowUs) {
      // Scales by the real window length: 2,000,000 bits over 1.25 s give 1,600,000 bps. Exceeding
      // the limit is only logged; the frame still goes on.
      const u64 bps_cur = s->win_bits * mnet_media_frame::kWindowUs / (now - s->win_start);
      if (c.bitrate != 0 && bps_cur > c.bitrate) {
        mnet_printf_error("media check video bps: overlimit! h=%d bps=%u bps_cur=%llu now=%llu\n", c.id, c.bitrate,
                          (unsigned long long)bps_cur, (unsigned long long)now);
      }
      const u32 b32 = bps_cur > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(bps_cur);
      if (b32 > c.max_bitrate) c.max_bitrate = b32;
      s->win_bits = 0;
      s->win_start = now;
    }
  }
  if (!c.audio && frame->key_frame) c.keyframe_send_cnt += 1;
  // Must come after gap_of, which needs the previous frame's time.
  mnet_media_frame::st64(&s->base.last_time, now);
  return MNET_OK;
}

// Takes the send's result. MNET_EAGAIN counts neither as a sent frame nor as an error.
void media_frame_send_count(mnet_media_t* media, const mnet_frame_t* frame, s32 rc) {
  const bool sync = media->cfg.sync_type == MNET_MEDIA_SYNC_SSRCTS;
  if (rc == MNET_OK) {
    mnet_media_frame::count_ok(&media->send_frames_statis, frame->data_size);
    if (sync) mnet_media_frame::count_ok(&media->sync_send_frames_statis, frame->data_size);
  } else if (rc != MNET_EAGAIN) {
    mnet_media_frame::add32(&media->send_frames_statis.base.errors, 1);
    if (sync) mnet_media_frame::add32(&media->sync_send_frames_statis.base.errors, 1);
  }
}

s32 media_update_recv_frames(mnet_media_t* media, mnet_frame_t* frame) {
  if (media == nullptr || frame == nullptr) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_media_cfg_t& c = media->cfg;
  mnet_media_statis_t* s = &media->recv_frames_statis;
  const u64 now = mnet_time_us();
  const u64 gap = mnet_media_frame::gap_of(&s->base, now);
  frame->recv_intv_ms = static_cast<u32>(gap / 1000ull);
  mnet_media_frame::add64(&s->base.bytes, frame->data_size);
  mnet_media_frame::st64(&s->base.last_time, now);
  mnet_media_frame::add64(&s->base.count, 1);
  if (!c.audio) {
    if (frame->key_frame) {
      c.keyframe_recv_cnt += 1;
      // Only the first key frame sets the delay since receiving began; it is 0 if the clock reads
      // earlier than the start.
      if (c.keyframe_recv_cnt == 1) {
        c.first_keyframe_ms = now >= c.recv_start_time ? (now - c.recv_start_time) / 1000ull : 0;
      }
    }
    if (!frame->complete) mnet_media_frame::add32(&s->base.errors, 1);
  }
  // Unsigned subtraction carries over the id wrap: 0 after 0xFFFFFFFF gives 1, no loss. Going from
  // 10 to 13 gives 3, which adds two errors; a repeated id adds none.
  const u32 d = frame->frame_id - c.last_frame_seq;
  // An id of 1 after a large jump is taken as a restarted numbering and costs one error instead of
  // the whole difference.
  if (d > 100 && frame->frame_id == 1) {
    mnet_media_frame::add32(&s->base.errors, 1);
  } else if (d > 1) {
    mnet_media_frame::add32(&s->base.errors, d - 1);
  }
  c.last_frame_seq = frame->frame_id;
  return MNET_OK;
}

s32 media_reset_send(mnet_media_t* media) {
  if (media == nullptr) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_os_rwlock_wrlock(media->lock);
  s32 rc = media->ops.reset_send ? media->ops.reset_send(media) : MNET_OK;
  media_statis_clear(&media->send_frames_statis);
  media_statis_clear(&media->sync_send_frames_statis);
  media_statis_clear(&media->send_pkts_statis);
  mnet_media_cfg_t& c = media->cfg;
  c.send_freq = 0;
  // send_ptype is kept, but a zero pacms defeats the early return in media_set_send_ptype, so
  // setting the same type again reloads the timing.
  c.pacms = 0;
  c.pacts = 0;
  c.ts_mod = 0;
  c.max_frame_size = 0;
  c.max_frame_rate = 0;
  c.max_bitrate = 0;
  c.start_ts = 0;
  c.extra_time = 0;
  c.keyframe_send_cnt = 0;
  mnet_os_rwlock_unlock(media->lock);
  if (rc < 0) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

// Fits the MTU to a frame of the given size, aiming at no fewer than 3 and no more than about 40
// packets, within 300 to 1300 bytes. From 3 to 39 packets the MTU stays as it is.
s32 media_tune_send_mtu(mnet_media_t* media, u32 ptype, u32 bytes) {
  if (media == nullptr) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (ptype == 31) {
    media_set_send_mtu(media, 1400);
    return MNET_OK;
  }
  const u32 mtu = __atomic_load_n(&media->cfg.mtu, __ATOMIC_RELAXED);
  const u32 m = mtu != 0 ? mtu : MNET_MEDIA_DEFAULT_MTU;
  // Rounds up: 2000 bytes at an MTU of 1200 make 2 packets, so the MTU becomes 2000 / 3 = 666. At
  // 1000, 45000 bytes make 45 packets and the MTU rises to 1125.
  const u32 n = (bytes + m - 1) / m;
  if (n < 3) {
    media_set_send_mtu(media, static_cast<u16>(std::max<u32>(bytes / 3, 300)));
  } else if (n >= 40) {
    media_set_send_mtu(media, static_cast<u16>(std::min<u32>(bytes / 40, 1300)));
  }
  return MNET_OK;
}
