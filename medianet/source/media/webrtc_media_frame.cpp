// Frame extraction of the engine media: one RTP packet of a voice channel
// becomes one audio frame, one decodable frame of a video channel's jitter
// buffer becomes one video frame. Delivered frames are numbered, lost
// packets counted into the media's receive-packet statistics.
//
// Version 11 leaves the timing to the engine and never sleeps; it releases
// the media's read lock around the engine's extraction and afterwards
// checks that neither the instance, nor its channel, nor its frame number
// changed meanwhile. Version 10 sleeps first (10 ms audio, 20 ms video) and
// decides itself, from its playout clock, when a packet or frame is due.

#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "modules/video_coding/main/source/frame_buffer.h"
#include "modules/video_coding/main/source/video_coding_types.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/media/webrtc_media_wrapper.h"

namespace webrtc_media_frame {

constexpr u32 kAudioMinPackets = 10;        // buffered before version 10 takes any
// Both drain limits are milliseconds; get_audio_frame_v10 multiplies them by the clock rate in kHz
// to compare them with a timestamp span. At 32 kHz they become 820 x 32 = 26240 and 320 x 32 =
// 10240 ticks.
constexpr u32 kAudioDrainHighMs = 820;      // 200 + 100 + 500 + 20
constexpr u32 kAudioDrainLowMs = 320;       // 200 + 100 + 20
constexpr u64 kAudioLateAfterGapMs = 100;
constexpr int kVideoBacklogFrames = 8;      // 300 ms x 25 frames/s / 1000 + 1
constexpr u32 kVideoWaitLimitMs = 1600;     // 4 x 400
constexpr u32 kVideoWaitLimitFastMs = 100;  // 400 - 300
constexpr u64 kRateClassifyAfterMs = 4499;
// 15000 ticks are about 167 ms between frames. A step of 3600 (25 frames/s) counts as high rate,
// one of 18000 (5 frames/s) as low.
constexpr u32 kHighRateStep = 15000;        // 90 kHz ticks
constexpr u32 kVideoTicksPerMs = 90;

// One value for the whole process: when get_video_frame_v10 classifies one channel as high rate,
// the shorter limit holds for the other version 10 video media too.
u32 g_video_wait_limit_ms = kVideoWaitLimitMs;

inline u64 now_ms() { return mnet_time_us() / 1000ull; }

inline webrtc::MnetVoc* voc_of(webrtc_media_ins_t* i) { return static_cast<webrtc::MnetVoc*>(i->channel); }
inline webrtc::MnetVic* vic_of(webrtc_media_ins_t* i) { return static_cast<webrtc::MnetVic*>(i->channel); }

inline void count_lost(mnet_media_t* m, u32 n) {
  if (n != 0) __atomic_add_fetch(&m->recv_pkts_statis.base.errors, n, __ATOMIC_RELAXED);
}
inline void count_received(mnet_media_t* m, u32 n) {
  __atomic_add_fetch(&m->recv_pkts_statis.base.count, static_cast<u64>(n), __ATOMIC_RELAXED);
}
// The timestamp in the statistics is also working state. Version 10 paces audio by it, and the
// video paths read 0 as "nothing delivered yet".
inline u32 last_rtp_ts(mnet_media_t* m) { return m->recv_pkts_statis.rtp_ts; }
inline void set_last_rtp_ts(mnet_media_t* m, u32 ts) { m->recv_pkts_statis.rtp_ts = ts; }

// One audio packet delivered as a frame; the packet is freed in every case.
s32 deliver_audio(webrtc_media_ins_t* i, webrtc::Packet* p, mnet_frame_t** out) {
  mnet_media_t* m = i->media;
  const webrtc::RtpHeader& h = p->header;
  // The first packet settles an undecided media type. Later packets are not checked against it;
  // each frame carries the type of its own packet.
  if (m->cfg.media_type == MNET_MEDIA_PTYPE_UNKNOWN) {
    if (!mnet_is_audio_ptype(h.payloadType)) {
      MNET_LOG_E(m->entry, m->cfg.id, "audio channel received not audio frame type %d, discard", (int)h.payloadType);
      delete p;
      return MNET_ENOTSUPP;
    }
    m->cfg.media_type = h.payloadType;
    m->cfg.audio = TRUE;
  }
  const u16 seq = h.sequenceNumber;
  // Both fields are zeroed when the channel is let go, so the first packet after a new bind gets
  // frame number 1 and counts no loss.
  if (i->last_seq == 0 && i->frame_seq == 0) {
    i->frame_seq = 1;
  } else {
    // The 16-bit cast keeps the count right across the wrap: last 65534 and now 1 gives 2, the
    // missing 65535 and 0.
    const u32 gap = static_cast<u16>(seq - i->last_seq - 1);
    const bool newer = webrtc::rtp_seq_newer(seq, i->last_seq);
    if (i->aj_ver == WEBRTC_MEDIA_AJ_VER_OLD) {
      i->frame_seq += static_cast<u16>(seq - i->last_seq);
      if (newer) count_lost(m, gap);
    } else if (newer) {
      count_lost(m, gap);
      i->frame_seq += gap + 1;
    } else {
      MNET_LOG_E(m->entry, m->cfg.id, "Audio SN is wrong. Current %u(%u), last %u(%u)\n", (unsigned)seq,
                 h.timestamp, (unsigned)i->last_seq, last_rtp_ts(m));
      // An old or repeated packet adds no loss, yet the frame number must still rise. The step of
      // 2 leaves one number unused, which shows the consumer a break.
      i->frame_seq += 2;
    }
  }
  // The sequence state moves on before the frame is allocated. If the pool is empty the packet is
  // gone but its number is used, so the next frame shows a hole in the numbering and not a counted
  // loss.
  i->last_seq = seq;
  set_last_rtp_ts(m, h.timestamp);
  const u32 len = p->payload_length > 0 ? static_cast<u32>(p->payload_length) : 0;
  mnet_frame_t* f = webrtc_media_get_frame(m, len);
  if (f == nullptr) {
    delete p;
    return MNET_ENOMEM;
  }
  f->media_type = h.payloadType;
  f->source_id = h.ssrc;
  f->capture_ms = p->ntp_time_ms > 0 ? static_cast<u64>(p->ntp_time_ms) : 0;
  f->capture_ts = h.timestamp;
  f->frame_id = i->frame_seq;
  f->ali = h.extension.audioLevel.present ? 1 : 0;
  f->vad = h.extension.audioLevel.voiceActivity ? 1 : 0;
  f->level = h.extension.audioLevel.level;
  if (len != 0 && p->payload) std::memcpy(f->data, p->payload.get(), len);
  count_received(m, 1);
  delete p;
  *out = f;
  return MNET_OK;
}

// Sequence numbers, loss and the frame record of a delivered video frame.
s32 deliver_video(webrtc_media_ins_t* i, webrtc::VCMEncodedFrame* ef, u32 ssrc, bool with_extras, bool distinct,
                  mnet_frame_t** out) {
  mnet_media_t* m = i->media;
  const u32 len = ef->SizeBytes();
  // The frame is allocated before any state changes. When this fails, last_seq and frame_seq stay
  // as they were, and the next frame delivered counts this one's packets as lost.
  mnet_frame_t* f = webrtc_media_get_frame(m, len);
  if (f == nullptr) return MNET_ENOMEM;
  f->media_type = ef->PayloadNumber();
  f->source_id = ssrc;
  f->capture_ms = ef->NtpCaptureMs() > 0 ? static_cast<u64>(ef->NtpCaptureMs()) : 0;
  f->capture_ts = ef->TimeStamp();
  f->capture_ts_raw = ef->RtpTimestamp();
  f->key_frame = ef->FrameKind() == webrtc::kFrameKindKey ? 1 : 0;
  f->complete = ef->AllPacketsReceived() ? 1 : 0;
  f->width = static_cast<u16>(ef->EncodedWidth());
  f->height = static_cast<u16>(ef->EncodedHeight());
  if (with_extras) {
    f->overlimit = ef->RenderOverLimit() ? 1 : 0;
    f->checksum_checked = ef->ChecksumPlacementOk() ? 1 : 0;
    f->checksum_present = ef->HasFrameChecksum() ? 1 : 0;
    f->checksum = ef->FrameChecksum();
  }
  if (len != 0 && ef->PayloadData() != nullptr) std::memcpy(f->data, ef->PayloadData(), len);

  const auto* fb = static_cast<const webrtc::FrameBuffer*>(ef);
  const u16 low = static_cast<u16>(fb->GetLowSeqNum());
  const u16 high = static_cast<u16>(fb->GetHighSeqNum());
  u32 n = fb->PacketCount();
  // Counting distinct sequence numbers stops a duplicate from hiding a loss: ten packets with one
  // repeated in a span of ten give n = 9, so one is lost.
  if (distinct) {
    std::set<uint16_t> seqs;
    fb->CollectSeqNums(&seqs);
    n = static_cast<u32>(seqs.size());
  }
  u32 seq;
  if (i->frame_seq == 0 && last_rtp_ts(m) == 0) {
    seq = 1;
  } else {
    seq = i->frame_seq + 1;
    // A break before this frame skips one frame number, however many frames are missing. With
    // last_seq 100, frame_seq 7 and low 104, the frame gets number 9 and 3 packets count as lost
    // (101 to 103).
    if (ef->PrevFrameMissing() || low != static_cast<u16>(i->last_seq + 1)) seq += 1;
    // For a frame that starts at or before last_seq the 16-bit difference would come out as a huge
    // loss, so the count is made only when low is newer.
    if (webrtc::rtp_seq_newer(low, i->last_seq)) count_lost(m, static_cast<u16>(low - i->last_seq - 1));
  }
  if (!ef->AllPacketsReceived()) {
    // Packets missing inside the frame: its sequence span less what came.
    const u32 span = low <= high ? static_cast<u32>(high - low) + 1u : static_cast<u32>(high) + 65536u - low + 1u;
    if (span > n) count_lost(m, span - n);
  }
  count_received(m, n);
  i->frame_seq = seq;
  f->frame_id = seq;
  set_last_rtp_ts(m, ef->RtpTimestamp());
  // The next frame is expected to begin at high + 1; the continuity test above and the rate check
  // of version 10 both rely on this.
  i->last_seq = high;
  *out = f;
  return MNET_OK;
}

// The media's payload type against a video frame's. 0 to deliver; -6 when
// the frame is dropped (logged).
s32 check_video_type(webrtc_media_ins_t* i, u32 frame_pt, bool adopt_change) {
  mnet_media_t* m = i->media;
  if (m->cfg.media_type == MNET_MEDIA_PTYPE_UNKNOWN) {
    if (!mnet_is_video_ptype(frame_pt)) {
      MNET_LOG_E(m->entry, m->cfg.id, "video channel received not video frame type %d, discard\n", (int)frame_pt);
      return MNET_ENOTSUPP;
    }
    m->cfg.media_type = frame_pt;
    m->cfg.audio = FALSE;
  }
  // The two versions differ here: 11 passes adopt_change and follows the new type, while 10 keeps
  // the type it has and drops the frame.
  if (m->cfg.media_type != frame_pt) {
    if (!adopt_change) {
      MNET_LOG_E(m->entry, m->cfg.id, "video channel %d type %d received not support frame type %d, drop\n",
                 m->cfg.id, (int)m->cfg.media_type, (int)frame_pt);
      return MNET_ENOTSUPP;
    }
    MNET_LOG_I(m->entry, m->cfg.id, "video channel %d type %d changed to type %d\n", m->cfg.id,
               (int)m->cfg.media_type, (int)frame_pt);
    m->cfg.media_type = frame_pt;
  }
  return MNET_OK;
}

}  // namespace webrtc_media_frame


// Atomic because media locks are per media: one media may store a new limit while another, under
// its own lock, reads it.
u32 webrtc_media_video_wait_limit_ms() { return __atomic_load_n(&webrtc_media_frame::g_video_wait_limit_ms, __ATOMIC_RELAXED); }
void webrtc_media_set_video_wait_limit_ms(u32 ms) { __atomic_store_n(&webrtc_media_frame::g_video_wait_limit_ms, ms, __ATOMIC_RELAXED); }

// Clock rate in kHz for a payload type, used by version 10 to turn timestamp differences into
// milliseconds. The result is at least 8, so it can be divided by.
u32 webrtc_media_recv_khz(u32 pt) {
  if (pt == 120 || pt == 127) return 48;
  if (pt == 0) return 8;
  return 32;
}

// The entry's own receive pool goes first; a media without an entry, or an entry without a pool,
// draws from the shared one. The callers treat a null result as MNET_ENOMEM.
mnet_frame_t* webrtc_media_get_frame(mnet_media_t* media, u32 length) {
  mnet_frame_pool_t* pool = &mnet_shared_frame_pool;
  if (media->entry != nullptr && media->entry->recv_frame_pool != nullptr) pool = media->entry->recv_frame_pool;
  return mnet_get_frame(pool, static_cast<s32>(length));
}

// Version 0 means "not chosen" and is replaced by 11 for good. Other unknown values, which
// set_antijit_ver accepts, end in MNET_ENOTSUPP here.
s32 get_audio_frame(webrtc_media_ins_t* i, mnet_frame_t** out) {
  if (i->aj_ver == 0) i->aj_ver = WEBRTC_MEDIA_AJ_VER;
  if (i->aj_ver == WEBRTC_MEDIA_AJ_VER) return get_audio_frame_v11(i, out);
  if (i->aj_ver == WEBRTC_MEDIA_AJ_VER_OLD) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return get_audio_frame_v10(i, out);
  }
  return MNET_ENOTSUPP;
}

s32 get_video_frame(webrtc_media_ins_t* i, mnet_frame_t** out) {
  if (i->aj_ver == 0) i->aj_ver = WEBRTC_MEDIA_AJ_VER;
  if (i->aj_ver == WEBRTC_MEDIA_AJ_VER) return get_video_frame_v11(i, out);
  if (i->aj_ver == WEBRTC_MEDIA_AJ_VER_OLD) {
    // The media's lock stays held during this sleep, whereas version 11 gives it up while the
    // engine works.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return get_video_frame_v10(i, out);
  }
  return MNET_ENOTSUPP;
}

// One extraction may return several packets. The first is delivered, the rest wait in pending and
// serve the following calls one at a time without going to the engine. The caller must hold the
// read lock and holds it again on return.
s32 get_audio_frame_v11(webrtc_media_ins_t* i, mnet_frame_t** out) {
  mnet_media_t* m = i->media;
  if (!i->pending.empty()) {
    webrtc::Packet* p = i->pending.front();
    i->pending.pop_front();
    return webrtc_media_frame::deliver_audio(i, p, out);
  }
  const u32 seq_before = i->frame_seq;
  const s32 h = m->cfg.id;
  // The get is paired with the put below and keeps a hold on the channel while the lock is
  // released, when another thread may stop or replace this media.
  webrtc::MnetVoc* ch = mnet_get_audio_channel(h);
  if (ch == nullptr) return MNET_EBUSY;
  webrtc::PacketList list;
  mnet_os_rwlock_unlock(m->lock);
  int32_t budget = 0;
  const int32_t r = ch->ExtractAudioFrame(&list, &budget);
  mnet_os_rwlock_rdlock(m->lock);
  mnet_put_audio_channel(h);
  // The order matters: if impl_data is no longer i, the instance may have been freed, and the
  // short circuit avoids reading its fields. A changed frame_seq shows that another pull delivered
  // in between.
  if (m->impl_data != i || i->channel != ch || i->frame_seq != seq_before) {
    MNET_LOG_E(m->entry, h, "audio channel changed during wait for frame\n");
    for (webrtc::Packet* p : list) delete p;
    return MNET_EMISMATCH;
  }
  if (r != 0 || list.empty()) {
    for (webrtc::Packet* p : list) delete p;
    return MNET_EAGAIN;
  }
  webrtc::Packet* first = list.front();
  list.pop_front();
  i->pending.splice(i->pending.end(), list);
  return webrtc_media_frame::deliver_audio(i, first, out);
}

s32 get_audio_frame_v10(webrtc_media_ins_t* i, mnet_frame_t** out) {
  mnet_media_t* m = i->media;
  webrtc::MnetVoc* ch = webrtc_media_frame::voc_of(i);
  if (ch == nullptr) return MNET_EBUSY;
  // The test includes equality, so extraction needs at least 11 buffered packets, on every call
  // and not just at the start.
  if (ch->BufferedPacketCount() <= static_cast<int32_t>(webrtc_media_frame::kAudioMinPackets)) return MNET_EAGAIN;
  // The two limits form a hysteresis: draining starts above the high one and lasts until the span
  // is down to the low one; in between the flag keeps its value. drain_high is 0 until a run has
  // set the clock rate.
  if (i->drain_high != 0) {
    const u32 span = static_cast<u32>(ch->BufferedTimestampSpan());
    if (span > i->drain_high) {
      i->drain = 1;
    } else if (span <= i->drain_low) {
      i->drain = 0;
    }
  }
  const u64 now = webrtc_media_frame::now_ms();
  u64 playout = now;
  bool wrapped = false;
  webrtc::Packet* p = nullptr;
  // Starts a new run whose timing is measured from this packet. While draining, every call does
  // so, and packets leave without waiting for their due time. The stored playout time is never
  // later than the clock was, so a smaller now means the clock went back.
  if (i->run_start_ms == 0 || now < i->last_extract_ms || i->drain) {
    p = ch->ExtractPacket();
    if (p == nullptr) return MNET_EAGAIN;
    i->recv_khz = webrtc_media_recv_khz(p->header.payloadType);
    i->drain_high = i->recv_khz * webrtc_media_frame::kAudioDrainHighMs;
    i->drain_low = i->recv_khz * webrtc_media_frame::kAudioDrainLowMs;
    i->run_start_ms = now;
    i->run_base_stamp = p->header.timestamp;
    i->run_wraps = 0;
    webrtc_media_frame::set_last_rtp_ts(m, 0);
  } else {
    webrtc::RtpHeader next;
    if (ch->PeekNextHeader(&next) != 0) return MNET_EAGAIN;
    const u32 last_ts = webrtc_media_frame::last_rtp_ts(m);
    // A timestamp that is numerically smaller but newer has passed the 32-bit wrap.
    wrapped = next.timestamp < last_ts && webrtc::rtp_timestamp_newer(next.timestamp, last_ts);
    if (m->cfg.rtx) {
      const u32 khz = i->recv_khz != 0 ? i->recv_khz : 32;
      const u64 elapsed = now - i->run_start_ms;
      const u64 wraps = i->run_wraps + (wrapped ? 1u : 0u);
      // Milliseconds from the start of the run at which the packet is due. With base 1000, 32 kHz
      // and timestamp 33000 that is 32000 / 32 = 1000.
      const u64 due = ((wraps << 32) + next.timestamp - i->run_base_stamp) / khz;
      if (next.sequenceNumber == static_cast<u16>(i->last_seq + 1)) {
        if (elapsed < due) return MNET_EAGAIN;
        const u64 since = now - i->last_extract_ms;
        const u64 step = static_cast<u32>(next.timestamp - last_ts) / khz;
        // Even an overdue packet waits half a step after the previous one, so a backlog does not
        // leave in a burst. With 20 ms packets that is 10 ms.
        if (step != 0 && since < step / 2) return MNET_EAGAIN;
        // A late poll must not shift the schedule: last 1000, step 20 and now 1027 store 1020, so
        // the next packet may follow from 1030.
        if (since > step) playout = i->last_extract_ms + step;
      } else if (elapsed <= due + webrtc_media_frame::kAudioLateAfterGapMs) {
        return MNET_EAGAIN;
      }
    }
    p = ch->ExtractPacket();
    if (p == nullptr) return MNET_EAGAIN;
  }
  i->last_extract_ms = playout;
  // Counted only once the packet is out. A waiting packet is peeked on many calls, and counting
  // there would add the same wrap repeatedly.
  if (wrapped) i->run_wraps += 1;
  return webrtc_media_frame::deliver_audio(i, p, out);
}

s32 get_video_frame_v11(webrtc_media_ins_t* i, mnet_frame_t** out) {
  mnet_media_t* m = i->media;
  const u32 seq_before = i->frame_seq;
  const s32 h = m->cfg.id;
  webrtc::MnetVic* ch = mnet_get_video_channel(h);
  if (ch == nullptr) return MNET_EBUSY;
  mnet_os_rwlock_unlock(m->lock);
  int64_t render_ms = 0;
  webrtc::VCMEncodedFrame* ef = ch->ExtractFrame(0, render_ms, false);
  mnet_os_rwlock_rdlock(m->lock);
  s32 rc;
  if (m->impl_data != i || i->channel != ch || i->frame_seq != seq_before) {
    MNET_LOG_E(m->entry, h, "video channel changed during wait for frame\n");
    rc = MNET_EMISMATCH;
  } else if (ef == nullptr) {
    rc = MNET_EAGAIN;
  } else {
    rc = webrtc_media_frame::check_video_type(i, ef->PayloadNumber(), true);
    if (rc == MNET_OK) {
      uint32_t ssrc = 0;
      ch->GetRemoteSsrc(&ssrc);
      rc = webrtc_media_frame::deliver_video(i, ef, ssrc, true, false, out);
    }
  }
  // The frame goes back on every path, also after a mismatch, and before the channel's hold is
  // released.
  if (ef != nullptr) ch->ReleaseFrame(ef);
  mnet_put_video_channel(h);
  return rc;
}

s32 get_video_frame_v10(webrtc_media_ins_t* i, mnet_frame_t** out) {
  mnet_media_t* m = i->media;
  webrtc::MnetVic* ch = webrtc_media_frame::vic_of(i);
  auto* jb = static_cast<webrtc::JitterBuffer*>(i->recv_buf);
  if (ch == nullptr || jb == nullptr) return MNET_EBUSY;
  const u64 now = webrtc_media_frame::now_ms();
  u32 ts = 0;
  u32 credit = 0;
  u32 waited = 0;
  webrtc::VCMEncodedFrame* ef = nullptr;
  jb->Lock();
  if (jb->NextCompleteTimestamp(0, &ts)) {
    // With no_backlog at 0 a complete frame stays in the buffer until 8 frames are listed, which
    // keeps a cushion against jitter.
    if (!i->no_backlog && jb->FrameListSize() < webrtc_media_frame::kVideoBacklogFrames) {
      jb->Unlock();
      return MNET_EAGAIN;
    }
    ef = jb->ExtractAndSetDecode(0, true, 0, 0, 0);
  } else if (webrtc_media_frame::last_rtp_ts(m) != 0 || i->last_seq != 0) {
    if (jb->NextMaybeIncompleteTimestamp(&ts)) {
      const u32 dist_ms = (ts > i->wait_stamp ? ts - i->wait_stamp : i->wait_stamp - ts) / webrtc_media_frame::kVideoTicksPerMs;
      // Time waited for the previous frame counts towards this one, less the distance between
      // them. After a wait of 1600 ms, a frame 3600 ticks (40 ms) later starts with 1560 and is
      // given up after 40 ms more, so a run of damaged frames does not wait in full each time.
      if (i->wait_credit_ms != 0 && i->wait_credit_ms >= dist_ms) credit = i->wait_credit_ms - dist_ms;
      if (i->wait_start_ms == 0) i->wait_start_ms = now;
      waited = static_cast<u32>(now - i->wait_start_ms) + credit;
      const u32 limit = webrtc_media_video_wait_limit_ms();
      if (waited >= limit) {
        ef = jb->ExtractAndSetDecode(0, true, 0, 0, 0);
        waited = limit;
      }
    } else {
      i->wait_start_ms = 0;
    }
  }
  jb->Unlock();
  if (ef == nullptr) return MNET_EAGAIN;
  s32 rc = MNET_OK;
  // The frame taken must be the one whose timestamp was peeked; otherwise it is returned
  // undelivered.
  if (ef->TimeStamp() != ts) {
    MNET_LOG_E(m->entry, m->cfg.id, "webrtc_frame->TimeStamp() == timestamp failed (%u != %u)\n", ef->TimeStamp(), ts);
    rc = MNET_EAGAIN;
  }
  const auto* fb = static_cast<const webrtc::FrameBuffer*>(ef);
  if (rc == MNET_OK && i->rate_pending) {
    if (i->first_frame_ms == 0) {
      i->first_frame_ms = now;
    } else if (now - i->first_frame_ms > webrtc_media_frame::kRateClassifyAfterMs && (webrtc_media_frame::last_rtp_ts(m) != 0 || i->last_seq != 0) &&
               static_cast<u16>(fb->GetLowSeqNum()) == static_cast<u16>(i->last_seq + 1)) {
      const u32 step = ts - webrtc_media_frame::last_rtp_ts(m);
      MNET_LOG_I(m->entry, m->cfg.id, "VIDEO JB: timestamp %lu last %lu step %lu\n", (unsigned long)ts,
                 (unsigned long)webrtc_media_frame::last_rtp_ts(m), (unsigned long)step);
      if (step < webrtc_media_frame::kHighRateStep) {
        MNET_LOG_I(m->entry, m->cfg.id, "VIDEO JB: Channel is high framerate. TS step %lu\n", (unsigned long)step);
        i->no_backlog = 0;
        webrtc_media_set_video_wait_limit_ms(webrtc_media_frame::kVideoWaitLimitFastMs);
      } else {
        MNET_LOG_I(m->entry, m->cfg.id, "VIDEO JB: Channel is low framerate. TS step %lu\n", (unsigned long)step);
      }
      i->rate_pending = 0;
    }
  }
  if (rc == MNET_OK && i->wait_start_ms != 0) {
    i->wait_stamp = ts;
    // Carries the time spent over to the next frame: the real time for a complete frame, the
    // capped value for one taken at the limit.
    i->wait_credit_ms =
        fb->IsComplete() ? static_cast<u32>(webrtc_media_frame::now_ms() + credit - i->wait_start_ms) : waited;
    i->wait_start_ms = 0;
  }
  if (rc == MNET_OK) rc = webrtc_media_frame::check_video_type(i, ef->PayloadNumber(), false);
  if (rc == MNET_OK) {
    uint32_t ssrc = 0;
    ch->GetRemoteSsrc(&ssrc);
    rc = webrtc_media_frame::deliver_video(i, ef, ssrc, false, true, out);
  }
  // deliver_video has copied the payload by now, so the buffer can have its frame back, whatever
  // the result was.
  jb->ReturnFrame(ef);
  return rc;
}
