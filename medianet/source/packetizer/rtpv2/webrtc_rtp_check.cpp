// The receive stream checks of the webrtc_rtp packetizer. A receiving
// instance carries one RTP stream at a time; every parsed packet is checked
// against the stream the engine channel's receive stack was built for
// (media kind, SSRC, payload type, timestamps and arrival times), and when
// the stream has changed the stack is torn down and built again for the
// stream of the packet. Streams that carry no usable timestamps can have
// them made up from the marker bit, or repaired inside a frame.

#include "source/packetizer/rtpv2/webrtc_rtp_check.h"

#include <atomic>
#include <cstdint>
#include <chrono>
#include <thread>

#include "common/mnet_log.h"
#include "core/mnet_entry.h"
#include "modules/video_coding/main/source/video_coding_types.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/mnet_pktz_tag.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"

namespace webrtc_rtp_check_cpp {

std::atomic<u64> g_timeout_us{WEBRTC_RTP_RECV_TIMEOUT_DEFAULT_US};
std::atomic<BOOL32> g_fix_by_marker{0};
std::atomic<BOOL32> g_simulate_by_marker{0};
std::atomic<u32> g_simulate_step{90000u / WEBRTC_RTP_SIMULATE_FPS_DEFAULT};
std::atomic<u64> g_rebuilds{0};

constexpr u32 kZeroTsFrames = 10;
constexpr u64 kFpsCheckUs = 2000000;
constexpr u32 kVideoKhz = 90;
constexpr int kWaitRetryMs = 10;
// A rebuild waits this many retries at most (1 s) for the old engine
// channel to go and for the new one to be made, then gives up with -8: a
// holder that never lets the channel go must not hold the receive task
// (and every transport it serves, and a destroy that waits for it) for
// ever.
constexpr int kWaitTries = 100;
constexpr u64 kRetryAfterUs = 1000000;

// The RTP clock in kHz of an audio payload type (0 for types the engine
// does not know).
u32 audio_clock_khz(u32 pt) {
  int khz = 0;
  return mnet_audio_ptype_freq(pt, &khz) == 0 ? static_cast<u32>(khz) : 0;
}

enum class Rebuild { kNone, kInit, kSsrc, kOther, kTimeJump };

void trace_ret(s32 handle, s32 ret, const char* func, int line) {
  if (ret == 0 || ret == MNET_PKTZ_ERATELIMIT || ret == MNET_PKTZ_EDROP) return;
  if ((static_cast<u32>(ret) & 0x40000000u) == 0) return;
  if (!mnet_log_errortr_enabled()) return;
  mnet_log(nullptr, MNET_LOG_ERRORTR, "[h=%-10d][ERRORTR] %s:%d ret=%d\n", handle, func, line, ret);
}

#define WEBRTC_RTP_CHECK_TRACE(h, ret) webrtc_rtp_check_cpp::trace_ret((h), (ret), MNET_LOG_FUNC, __LINE__)

void write_ts(mnet_pkt_t* pkt, u32 ts) {
  u8* p = pkt->pktz.data + 4;
  p[0] = static_cast<u8>(ts >> 24);
  p[1] = static_cast<u8>(ts >> 16);
  p[2] = static_cast<u8>(ts >> 8);
  p[3] = static_cast<u8>(ts);
}

// The largest timestamp distance the time-jump limit allows at the
// stream's clock; 0 when the clock is not known (no check then).
u64 ts_bound(u32 freq) {
  const u64 ms = webrtc_rtp_recv_timeout_us() / 1000;
  if (freq != 0 && ms > UINT64_MAX / freq) return UINT64_MAX;
  return ms * freq;
}

void sleep_retry() { std::this_thread::sleep_for(std::chrono::milliseconds(kWaitRetryMs)); }

void lock_entry_write(mnet_entry_t* e) {
  if (e && e->lock) mnet_os_rwlock_wrlock(e->lock);
}
void unlock_entry(mnet_entry_t* e) {
  if (e && e->lock) mnet_os_rwlock_unlock(e->lock);
}

// Whether a wait for the engine channel is still wanted: not once the
// entry's destroy has begun (it removes the entry's transports next, which
// waits for this very task).
bool still_wanted(mnet_entry_t* e) { return !e || __atomic_load_n(&e->closing, __ATOMIC_ACQUIRE) == 0; }

// The running mean of the timestamp step and, for PCMU and G.722, the
// measured step per packet handed to the voice channel.
void update_mean(webrtc_rtp_ins* ins, const webrtc::RtpHeader* hdr, u32 step, u64 arrival) {
  webrtc_rtp_recv_param_t& rp = ins->RecvParam;
  if (ins->IsAudio) {
    const u32 gap = static_cast<u16>(hdr->sequenceNumber - rp.lastsn);
    if (gap != 1 && gap != 0) step /= gap;
    if (rp.average_ts_per_frame == 0)
      rp.average_ts_per_frame = step;
    else
      rp.average_ts_per_frame = static_cast<u32>((static_cast<u64>(step) + 63ull * rp.average_ts_per_frame) >> 6);
    const u32 pt = hdr->payloadType;
    if (pt != 0 && pt != 9) return;
    if (rp.last_fps_check == 0) {
      rp.last_fps_check = arrival;
      return;
    }
    if (arrival <= rp.last_fps_check || arrival - rp.last_fps_check <= kFpsCheckUs) return;
    const u32 cur = rp.average_ts_per_frame;
    const s32 h = ins->packetizer->cfg.channel_id;
    if (rp.pacts == 0) {
      rp.pacts = cur;
      webrtc_set_audio_ptype_ex(h, pt, 0, rp.pacts);
      MNET_LOG_I(nullptr, -1, "audio set fps: pt=%u pacts=%u\n", pt, rp.pacts);
    } else if (cur > static_cast<u64>(rp.pacts) * 6 / 5 || cur < static_cast<u64>(rp.pacts) * 4 / 5) {
      MNET_LOG_W(nullptr, -1, "audio check fps: pt=%u pacts=%u pacts_cur=%u\n", pt, rp.pacts, cur);
    }
    rp.average_ts_per_frame = 0;
    rp.last_fps_check = arrival;
    return;
  }
  if (rp.average_ts_per_frame == 0)
    rp.average_ts_per_frame = step;
  else if (step != 0)
    rp.average_ts_per_frame = static_cast<u32>((static_cast<u64>(step) + 63ull * rp.average_ts_per_frame) >> 6);
}

// A rebuild that waited its bound for the engine channel: the instance is
// left without a stream (its next packet starts a rebuild) and no rebuild
// is tried again for a second of arrivals. -8, traced.
s32 give_up(webrtc_rtp_ins* ins, u64 arrival) {
  webrtc_rtp_recv_param_t& rp = ins->RecvParam;
  rp.ssrc = 0;
  rp.ptype = WEBRTC_RTP_NO_PTYPE;
  ins->rebuild_retry_us = arrival + kRetryAfterUs;
  WEBRTC_RTP_CHECK_TRACE(ins->packetizer->cfg.channel_id, MNET_EBUSY);
  return MNET_EBUSY;
}

// Tears the receive stack down and builds it again for the stream of this
// packet. Called with the entry lock and the packetizer lock (read) held;
// both are held again on return.
s32 rebuild(webrtc_rtp_ins* ins, const webrtc::RtpHeader* hdr, mnet_pkt_t* pkt, Rebuild why) {
  mnet_packetizer_t* pk = ins->packetizer;
  mnet_entry_t* entry = pk->owner;
  webrtc_rtp_recv_param_t& rp = ins->RecvParam;
  const s32 h = pk->cfg.channel_id;
  const u64 arrival = pkt->pktz.layer_ts;
  const u32 pt = hdr->payloadType;

  if (ins->rebuild_retry_us != 0 && arrival < ins->rebuild_retry_us) return MNET_PKTZ_ERATELIMIT;
  mnet_os_rwlock_unlock(pk->lock);
  if (rp.ssrc != 0) {
    const s32 r = packetizer_check_switch_limit(pk, arrival, hdr->ssrc, pt);
    if (r != 0) {
      mnet_os_rwlock_rdlock(pk->lock);
      if (r != MNET_PKTZ_ERATELIMIT) WEBRTC_RTP_CHECK_TRACE(h, r);
      return r;
    }
  }
  if (why == Rebuild::kSsrc) MNET_LOG_W(nullptr, -1, "handle %d ssrc changed, 0x%x ---> 0x%x\n", h, rp.ssrc, hdr->ssrc);
  g_rebuilds.fetch_add(1, std::memory_order_relaxed);
  const u32 timeout_cnt = rp.timeout_cnt + 1;

  unlock_entry(entry);
  s32 r;
  int tries = 0;
  while ((r = ins->DestroyRtpStackSync()) == MNET_EBUSY) {
    if (++tries == kWaitTries) {
      MNET_LOG_E(nullptr, -1, "wait too long for channel %ld destroy\n", static_cast<long>(h));
      break;
    }
    if (!still_wanted(entry)) break;
    sleep_retry();
  }
  lock_entry_write(entry);
  mnet_os_rwlock_rdlock(pk->lock);
  if (r == MNET_EBUSY) return give_up(ins, arrival);
  if (r != 0) {
    WEBRTC_RTP_CHECK_TRACE(h, r);
    return r;
  }

  rp.ssrc = hdr->ssrc;
  rp.lastsn = hdr->sequenceNumber;
  rp.recv_window = ~0ull;
  rp.last_ts = hdr->timestamp;
  rp.last_marker = hdr->markerBit ? 1 : 0;
  rp.average_ts_per_frame = 0;
  if (mnet_is_video_ptype(pt)) {
    rp.ptype = pt;
  } else {
    if (pt == WEBRTC_RTP_CN_PTYPE)
      rp.nptype = pt;
    else
      rp.ptype = pt;
    if (pt == WEBRTC_RTP_RED_PTYPE) rp.redtype = pt;
    rp.pacts = 0;
    rp.last_fps_check = 0;
  }
  if (!ins->IsAudio) {
    if (!webrtc_rtp_simulate_video_ts_by_marker()) {
      rp.zero_ts_mode = hdr->timestamp != 0 ? 3 : 1;
      rp.zero_ts_cnt = 0;
    }
    rp.zero_ts_base = arrival;
  }
  rp.last_recv_time = arrival;
  if (why == Rebuild::kTimeJump) rp.timeout_cnt = timeout_cnt;
  rp.freq = ins->IsAudio ? audio_clock_khz(rp.ptype) : kVideoKhz;

  tries = 0;
  while ((r = ins->CreateRtpStack()) == MNET_EBUSY) {
    if (++tries == kWaitTries) {
      MNET_LOG_E(nullptr, -1, "Wait too long for channel %d create\n", h);
      break;
    }
    if (!still_wanted(entry)) break;
    mnet_os_rwlock_unlock(pk->lock);
    unlock_entry(entry);
    sleep_retry();
    lock_entry_write(entry);
    mnet_os_rwlock_rdlock(pk->lock);
  }
  if (r == MNET_EBUSY) return give_up(ins, arrival);
  ins->rebuild_retry_us = 0;
  if (r != 0) {
    WEBRTC_RTP_CHECK_TRACE(h, r);
    return r;
  }
  return MNET_OK;
}

}  // namespace webrtc_rtp_check_cpp

u64 webrtc_rtp_recv_rebuilds() { return webrtc_rtp_check_cpp::g_rebuilds.load(std::memory_order_relaxed); }
u64 webrtc_rtp_recv_timeout_us() { return webrtc_rtp_check_cpp::g_timeout_us.load(std::memory_order_relaxed); }
BOOL32 webrtc_rtp_fix_video_ts_by_marker() { return webrtc_rtp_check_cpp::g_fix_by_marker.load(std::memory_order_relaxed); }
BOOL32 webrtc_rtp_simulate_video_ts_by_marker() {
  return webrtc_rtp_check_cpp::g_simulate_by_marker.load(std::memory_order_relaxed);
}
u32 webrtc_rtp_simulate_video_ts_step() { return webrtc_rtp_check_cpp::g_simulate_step.load(std::memory_order_relaxed); }

s32 mncc_timeout(u64 timeout) {
  const u64 us = timeout > UINT64_MAX / 1000000ull ? UINT64_MAX : timeout * 1000000ull;
  webrtc_rtp_check_cpp::g_timeout_us.store(us, std::memory_order_relaxed);
  return 0;
}

s32 mnvi_fixvideotsbymarker(BOOL32 enable) {
  webrtc_rtp_check_cpp::g_fix_by_marker.store(enable ? 1 : 0, std::memory_order_relaxed);
  return 0;
}

s32 mnvi_simulatevideotsbymarker(BOOL32 enable, u32 fps) {
  if (enable) {
    if (fps > 0 && fps < 100) webrtc_rtp_check_cpp::g_simulate_step.store(90000u / fps, std::memory_order_relaxed);
  } else {
    webrtc_rtp_check_cpp::g_simulate_step.store(90000u / WEBRTC_RTP_SIMULATE_FPS_DEFAULT, std::memory_order_relaxed);
  }
  webrtc_rtp_check_cpp::g_simulate_by_marker.store(enable ? 1 : 0, std::memory_order_relaxed);
  return 0;
}

s32 handle_audio_ptype_change(webrtc_rtp_ins* ins, webrtc::RtpHeader* hdr) {
  if (!ins || !hdr) return MNET_EINVAL;
  mnet_packetizer_t* pk = ins->packetizer;
  webrtc_rtp_recv_param_t& rp = ins->RecvParam;
  const s32 h = pk->cfg.channel_id;
  const u32 pt = hdr->payloadType;
  if (pt == WEBRTC_RTP_RED_PTYPE || pt == WEBRTC_RTP_CN_PTYPE) {
    u32& known = pt == WEBRTC_RTP_RED_PTYPE ? rp.redtype : rp.nptype;
    if (pt == known) return MNET_OK;
    const s32 r = webrtc_set_audio_ptype(h, pt, pk->cfg.send);
    if (r != 0) {
      MNET_LOG_W(nullptr, -1, "handle %d set PT failed, PT %u\n", h, pt);
      return r;
    }
    known = pt;
    return MNET_OK;
  }
  if (rp.ptype != WEBRTC_RTP_RED_PTYPE) {
    MNET_LOG_E(nullptr, -1, "handle %d audio payload type changes, %d ---> %d\n", h, static_cast<int>(rp.ptype),
               static_cast<int>(pt));
    return MNET_PKTZ_ESWITCHED;
  }
  // The stream began with RED: its primary type joins the channel.
  const s32 r = webrtc_set_audio_ptype(h, pt, pk->cfg.send);
  if (r != 0) {
    MNET_LOG_W(nullptr, -1, "handle %d set PT failed, PT %u\n", h, pt);
    return r;
  }
  rp.ptype = pt;
  return MNET_OK;
}

s32 check_recv_state_consistent(webrtc_rtp_ins* ins, webrtc::RtpHeader* hdr, mnet_pkt_t* pkt) {
  using webrtc_rtp_check_cpp::Rebuild;
  if (!ins || !hdr || !pkt) return MNET_EINVAL;
  mnet_packetizer_t* pk = ins->packetizer;
  webrtc_rtp_recv_param_t& rp = ins->RecvParam;
  const s32 h = pk->cfg.channel_id;
  const u32 pt = hdr->payloadType;
  const u16 seq = hdr->sequenceNumber;
  const u64 arrival = pkt->pktz.layer_ts;
  const bool video = !ins->IsAudio;
  const bool simulate = webrtc_rtp_simulate_video_ts_by_marker() != 0;

  if (rp.ptype > 127) {
    MNET_LOG_W(nullptr, -1, "channel init h=%d pt=%lu ssrc=0x%x\n", h, static_cast<unsigned long>(pt), hdr->ssrc);
    return webrtc_rtp_check_cpp::rebuild(ins, hdr, pkt, Rebuild::kInit);
  }
  if ((ins->IsAudio != 0) != (mnet_is_audio_ptype(pt) != 0)) {
    MNET_LOG_W(nullptr, -1, "handle %d type %d  rtp stack received %d type packet drop\n", h,
               static_cast<int>(rp.ptype), static_cast<int>(pt));
    return MNET_PKTZ_ESWITCHED;
  }
  if (hdr->ssrc == 0) {
    MNET_LOG_W(nullptr, -1, "h=%d pt=%u recv wrong ssrc:0\n ", h, pt);
    return MNET_ENOTSUPP;
  }
  if (hdr->ssrc != rp.ssrc) return webrtc_rtp_check_cpp::rebuild(ins, hdr, pkt, Rebuild::kSsrc);
  if (pt != rp.ptype) {
    if (video) {
      MNET_LOG_E(nullptr, -1, "handle %d video payload type changes, %d ---> %d\n", h, static_cast<int>(rp.ptype),
                 static_cast<int>(pt));
      return webrtc_rtp_check_cpp::rebuild(ins, hdr, pkt, Rebuild::kOther);
    }
    if (handle_audio_ptype_change(ins, hdr) != 0) return webrtc_rtp_check_cpp::rebuild(ins, hdr, pkt, Rebuild::kOther);
  }

  // Timestamp repair.
  if (!simulate) {
    if (hdr->timestamp != 0) {
      if (rp.zero_ts_mode == 2) {
        MNET_LOG_E(nullptr, -1, "handle %d recv packet with no-zero ts(%lu) when runing in zero ts mode.\n", h,
                   static_cast<unsigned long>(hdr->timestamp));
        return webrtc_rtp_check_cpp::rebuild(ins, hdr, pkt, Rebuild::kOther);
      }
      rp.zero_ts_mode = 3;
    } else if (rp.last_marker && rp.zero_ts_mode == 1 && webrtc::rtp_seq_newer(seq, rp.lastsn)) {
      if (++rp.zero_ts_cnt == webrtc_rtp_check_cpp::kZeroTsFrames) {
        rp.zero_ts_mode = 2;
        MNET_LOG_I(nullptr, -1, "handle %d enter into zero ts mode.\n", h);
      }
    }
  }
  if ((simulate || rp.zero_ts_mode == 2) && rp.last_recv_time && video) {
    if (!webrtc::rtp_seq_newer(seq, rp.lastsn)) {
      MNET_LOG_E(nullptr, -1, "handle %d drop sn %d ts %d", h, static_cast<int>(seq), static_cast<int>(hdr->timestamp));
      return MNET_ENOTSUPP;
    }
    u32 ts;
    if (!rp.last_marker)
      ts = rp.last_ts;
    else if (simulate)
      ts = rp.last_ts + webrtc_rtp_simulate_video_ts_step();
    else
      ts = static_cast<u32>(((arrival > rp.zero_ts_base ? arrival - rp.zero_ts_base : 0) / 1000) * 90);
    hdr->timestamp = ts;
    webrtc_rtp_check_cpp::write_ts(pkt, ts);
  }
  if (webrtc_rtp_fix_video_ts_by_marker() && rp.last_recv_time && video && hdr->timestamp != rp.last_ts &&
      !rp.last_marker && seq == static_cast<u16>(rp.lastsn + 1)) {
    hdr->timestamp = rp.last_ts;
    webrtc_rtp_check_cpp::write_ts(pkt, rp.last_ts);
    rp.fixbymark_cnt++;
  }

  // Arrival time and order.
  const u32 ts = hdr->timestamp;
  if (rp.last_recv_time) {
    const u64 limit = webrtc_rtp_recv_timeout_us();
    if (arrival > rp.last_recv_time && arrival - rp.last_recv_time > limit) {
      MNET_LOG_W(nullptr, -1,
                 "h=%d pt=%u recv time jump too large,us(%llu->%llu diff=%llu) ts(%u->%u) sn(%d->%d)\n", h, pt,
                 static_cast<unsigned long long>(rp.last_recv_time), static_cast<unsigned long long>(arrival),
                 static_cast<unsigned long long>(arrival - rp.last_recv_time), rp.last_ts, ts,
                 static_cast<int>(rp.lastsn), static_cast<int>(seq));
      return webrtc_rtp_check_cpp::rebuild(ins, hdr, pkt, Rebuild::kTimeJump);
    }
    rp.last_recv_time = arrival;
  } else {
    rp.last_recv_time = arrival;
    if (video) {
      if (!simulate) {
        rp.zero_ts_mode = ts != 0 ? 3 : 1;
        rp.zero_ts_cnt = 0;
      }
      rp.zero_ts_base = arrival;
    }
  }
  if (rp.lastsn == 0 && rp.last_ts == 0) return MNET_OK;

  // Without a known clock the timestamp distances cannot be judged.
  const u64 bound = webrtc_rtp_check_cpp::ts_bound(rp.freq);
  if (webrtc::rtp_seq_newer(seq, rp.lastsn)) {
    if (!webrtc::rtp_timestamp_newer(rp.last_ts, ts)) {
      const u32 step = ts - rp.last_ts;
      if (rp.freq != 0 && step > bound) {
        MNET_LOG_W(nullptr, -1, "h=%d pt=%u timestamp jump too large, ts(%u -> %u), sn(%d -> %d) freq(%d)\n", h, pt,
                   rp.last_ts, ts, static_cast<int>(rp.lastsn), static_cast<int>(seq), static_cast<int>(rp.freq));
        return webrtc_rtp_check_cpp::rebuild(ins, hdr, pkt, Rebuild::kOther);
      }
      webrtc_rtp_check_cpp::update_mean(ins, hdr, step, arrival);
      return MNET_OK;
    }
    MNET_LOG_W(nullptr, -1, "h=%d pt=%u timestamp error(small), ts(%u -> %u), sn(%d -> %d)\n", h, pt, rp.last_ts, ts,
               static_cast<int>(rp.lastsn), static_cast<int>(seq));
    return webrtc_rtp_check_cpp::rebuild(ins, hdr, pkt, Rebuild::kOther);
  }
  if (seq == rp.lastsn) return MNET_OK;
  if (!webrtc::rtp_timestamp_newer(ts, rp.last_ts)) {
    const u32 back = rp.last_ts - ts;
    if (rp.freq == 0 || back <= bound) return MNET_OK;
    MNET_LOG_W(nullptr, -1, "h=%d pt=%u timestamp jump backward too large, ts(%u -> %u), sn(%d -> %d) freq(%d)\n", h,
               pt, rp.last_ts, ts, static_cast<int>(rp.lastsn), static_cast<int>(seq), static_cast<int>(rp.freq));
    return MNET_ENOTSUPP;
  }
  MNET_LOG_W(nullptr, -1, "h=%d pt=%u timestamp error(large), ts(%u -> %u), sn(%d -> %d)\n", h, pt, rp.last_ts, ts,
             static_cast<int>(rp.lastsn), static_cast<int>(seq));
  return webrtc_rtp_check_cpp::rebuild(ins, hdr, pkt, Rebuild::kOther);
}

s32 update_recv_stats(webrtc_rtp_ins* ins, webrtc::RtpHeader* hdr, mnet_pkt_t* pkt) {
  if (!ins || !pkt) return MNET_EINVAL;
  mnet_packetizer_t* pk = ins->packetizer;
  webrtc_rtp_recv_param_t& rp = ins->RecvParam;
  mnet_pktz_statis_t& st = pk->recv_data_statis;
  st.last_time = pkt->pktz.layer_ts;
  if (!hdr) {
    // Taken by the application's packet callback before the header was
    // read: counted, the stream members stay as they are.
    st.count++;
    return MNET_OK;
  }
  const u16 seq = hdr->sequenceNumber;
  if (rp.lastsn != 0 || rp.last_ts != 0) {
    if (!webrtc::rtp_seq_newer(seq, rp.lastsn)) {
      // Older than the newest: a number counted lost when a later one came
      // first, here after all (reordered on the way, or resent), is
      // received and no longer lost; a repeat, or one too old to tell, is
      // not counted.
      const u16 back = static_cast<u16>(rp.lastsn - seq);
      if (back != 0 && back < 64 && (rp.recv_window & (1ull << back)) == 0) {
        rp.recv_window |= 1ull << back;
        if (st.lost > 0) st.lost--;
        st.count++;
      }
      return MNET_OK;
    }
    const u16 step = static_cast<u16>(seq - rp.lastsn);
    st.lost += static_cast<s32>(step) - 1;
    rp.recv_window = step >= 64 ? 0 : rp.recv_window << step;
    rp.recv_window |= 1;
  } else {
    rp.recv_window = ~0ull;
  }
  st.count++;
  rp.lastsn = seq;
  rp.last_ts = hdr->timestamp;
  rp.last_marker = hdr->markerBit ? 1 : 0;
  rp.last_ptype = hdr->payloadType;
  return MNET_OK;
}

#undef WEBRTC_RTP_CHECK_TRACE
