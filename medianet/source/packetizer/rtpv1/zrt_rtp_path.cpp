// The legacy packetizer's data paths: the send adjustments and protection,
// the receive checks, unprotect, loss counting and key-frame requests, the
// report-block scans, the key-frame request it sends, and the payload-type
// switches to another implementation.
#include <cstring>

#include "core/mnet_entry.h"
#include "packetizer/security/mnet_security.h"
#include "source/adapter/mnet_aqos.h"
#include "source/common/mnet_bits.h"
#include "source/packetizer/mnet_pktz_tag.h"
#include "source/packetizer/rtpv1/zrt_rtp.h"
#include "source/packetizer/rtpv1/zrt_rtp_local.h"

namespace zrt_rtp_path {


constexpr s32 kMaxPkt = 1500;
constexpr u32 kRtcpRr = 201;
constexpr u32 kRtcpPsfb = 206;
constexpr u8 kFmtPli = 1;
constexpr u8 kFmtFir = 4;
constexpr s32 kReportBlock = 24;

bool same_kind(u32 a, u32 b) {
  return (zrt_rtp_is_video_ptype(a) && zrt_rtp_is_video_ptype(b)) ||
         (zrt_rtp_is_audio_ptype(a) && zrt_rtp_is_audio_ptype(b));
}

// A packet the paths can work on: it passes the validity test and is long
// enough for the header fields read below (the SSRC: 12 bytes of RTP, 8 of
// RTCP).
bool usable(const u8* d, s32 len) {
  if (d == nullptr || zrt_rtp_pkt_invalid(d, len)) return false;
  return len >= (zrt_rtp_pkt_is_rtcp(d, len) ? 8 : 12);
}

// Walks a compound RTCP packet and calls visit(block) for every report
// block of every receiver report, as far as both the packet's own length
// and the bytes at hand reach. visit returns false to stop the walk.
template <typename Visit>
void scan_report_blocks(u8* d, s32 len, Visit visit) {
  s32 off = 0;
  while (len - off >= 4) {
    const u32 w = zrt_rtp::rd32(d + off);
    const u32 count = mnet_get_bits(w, 24, 5);
    const u32 type = mnet_get_bits(w, 16, 8);
    const u32 words = mnet_get_bits(w, 0, 16);
    const s32 size = static_cast<s32>(4 * words + 4);
    if (size > len - off) return;
    if (type == kRtcpRr && words != 0) {
      for (u32 i = 0; i < count; ++i) {
        const s32 b = off + 8 + kReportBlock * static_cast<s32>(i);
        if (b + kReportBlock > off + size) break;
        if (!visit(d + b)) return;
      }
    }
    off += size;
  }
}

// Our own report about the remote stream, on its way out: keep its loss
// figures for the network status.
void scan_sent_report(zrt_rtp_ins* zi, u8* d, s32 len) {
  scan_report_blocks(d, len, [zi](u8* b) {
    if (zrt_rtp::rd32(b) != zi->remote_ssrc) return true;
    const u32 lost = zrt_rtp::rd32(b + 4);
    zi->fraction_lost = static_cast<u8>(lost >> 24);
    zi->cum_lost = lost & 0xFFFFFFu;
    zi->jitter = zrt_rtp::rd32(b + 12);
    return false;
  });
}

// Reports that came back about the sync SSRC are turned into reports about
// the SSRC the layer above used.
void scan_received_report(zrt_rtp_ins* zi, u8* d, s32 len) {
  scan_report_blocks(d, len, [zi](u8* b) {
    if (zrt_rtp::rd32(b) == zi->ssrc) zrt_rtp::wr32(b, zi->orig_ssrc);
    return true;
  });
}

// Puts the configured contributing sources into an RTP packet after its
// fixed header. -3 when the packet would outgrow 1500 bytes or its buffer.
s32 insert_csrcs(mnet_packetizer_t* ins, mnet_pkt_t* pkt) {
  const packetizer_cfg_t& c = ins->cfg;
  const s32 n = c.csrc.num;
  u8* d = pkt->pktz.data;
  const s32 len = pkt->pktz.datalen;
  if (n > MNET_PKTZ_MAX_CSRC) return MNET_EINVAL;
  if (len + 4 * n > kMaxPkt || 4 * n > mnet_sec_pkt_tailroom(pkt)) return MNET_EINVAL;
  std::memmove(d + 12 + 4 * n, d + 12, static_cast<size_t>(len - 12));
  for (s32 i = 0; i < n; ++i) zrt_rtp::wr32(d + 12 + 4 * i, c.csrc.csrc[i]);
  d[0] = static_cast<u8>((d[0] & 0xF0) | n);
  pkt->pktz.datalen = len + 4 * n;
  return MNET_OK;
}

// RTP loss counting on the receive side.
void count_received(mnet_packetizer_t* ins, zrt_rtp_ins* zi, const u8* d, s32 len, u64 time_us) {
  mnet_pktz_statis_t& st = ins->recv_data_statis;
  st.last_time = time_us;
  const u16 seq = zrt_rtp::rd16(d + 2);
  if (zi->seq_valid) {
    const u16 diff = static_cast<u16>(seq - zi->last_seq);
    if (diff == 0 || diff >= 32768) return;  // older or repeated
    st.lost += static_cast<s32>(diff) - 1;
  }
  st.count += 1;
  st.bytes += static_cast<u64>(len);
  zi->last_seq = seq;
  zi->seq_valid = TRUE;
}

// The legacy video stack's own FEC packets of the stream being received:
// its XOR groups (107, every packet of a frame once XOR FEC is on) and its
// RS parity (127, carrying the stream's SSRC). They belong to the legacy
// receive media, which repairs from them, so they are handed on as they
// are instead of being dropped or moving the stream.
bool fec_of_stream(const zrt_rtp_ins* zi, u32 p, u32 ssrc) {
  if (!zrt_rtp_is_video_ptype(zi->recv_ptype)) return false;
  return p == 107 || (p == 127 && ssrc == zi->remote_ssrc);
}

// ---- what a received RTP packet does to the stream ------------------------------------------

// Packets in a row that move a playing stream, and how long the stream's
// own packets must have been missing for it to count as stopped.
constexpr u32 kRunToMove = 16;
constexpr u64 kQuietUs = 1000000;
constexpr u32 kOwnTypes = MNET_PKTZ_PTYPE_NONE;  // a run's type: the stream's own

bool newer_seq(u16 seq, u16 than) {
  const u16 diff = static_cast<u16>(seq - than);
  return diff != 0 && diff < 32768;
}

enum class Verdict {
  kStream,  // one of the stream's packets: delivered
  kDrop,    // ignored (not delivered)
  kMove,    // the stream moves to `target` (same kind: stays here; else another implementation)
};
struct Judgement {
  Verdict verdict;
  u32 target;
};

// Counts the packet in the run of packets that would move the stream
// (with `commit`; otherwise only tells): true when it is the run's last.
bool run_ends(zrt_rtp_ins* zi, u32 ssrc, u32 type, u16 seq, bool commit) {
  const bool same = zi->run_count != 0 && zi->run_ssrc == ssrc && zi->run_ptype == type;
  const u32 count = same ? zi->run_count + (newer_seq(seq, zi->run_seq) ? 1 : 0) : 1;
  if (commit) {
    if (!same || count != zi->run_count) zi->run_seq = seq;
    zi->run_ssrc = ssrc;
    zi->run_ptype = type;
    zi->run_count = count >= kRunToMove ? 0 : count;
  }
  return count >= kRunToMove;
}

// What a received RTP packet (payload type p, from ssrc, at now_us) does to
// the stream; with `commit` the stream's state follows.
//   1. The stream's own packets (its type, its XOR groups and RS parity)
//      from its source play on.
//   2. Media of the configured type takes the stream back at once.
//   3. The stream's types from another source: taken at once once the
//      stream is quiet, while it plays only as the last of a run.
//   4. The types the legacy stack drops (FEC of others, repairs) are dropped.
//   5. Another type moves the stream at once once it is quiet, while it
//      plays only as the last of a run.
Judgement judge(zrt_rtp_ins* zi, const u8* d, u64 now_us, bool commit) {
  const u32 p = d[1] & 0x7Fu;
  const u32 ssrc = zrt_rtp::rd32(d + 8);
  const u16 seq = zrt_rtp::rd16(d + 2);
  const bool playing = zi->stream_seen && now_us < zi->stream_us + kQuietUs;
  const bool video = zrt_rtp_is_video_ptype(zi->recv_ptype) != 0;
  const bool own_source = zi->remote_ssrc == 0 || ssrc == zi->remote_ssrc;
  if (own_source && (p == zi->recv_ptype || fec_of_stream(zi, p, ssrc))) return {Verdict::kStream, p};
  const u32 home = zi->home_ptype;
  if (home != MNET_PKTZ_PTYPE_NONE && home != zi->recv_ptype &&
      (p == home || (p == 107 && !video && zrt_rtp_is_video_ptype(home)))) {
    return {Verdict::kMove, home};
  }
  if (!own_source && (p == zi->recv_ptype || (video && (p == 107 || p == 127)))) {
    if (!playing && p != 127) return {Verdict::kStream, p};
    if (playing) return {run_ends(zi, ssrc, kOwnTypes, seq, commit) ? Verdict::kStream : Verdict::kDrop, p};
    // RS parity of another source while nothing plays: another stream's.
  }
  if (p == 107 || p == 109 || p == ALFEC_REPAIR_PT) return {Verdict::kDrop, p};
  if (playing && !run_ends(zi, ssrc, p, seq, commit)) return {Verdict::kDrop, p};
  return {Verdict::kMove, p};
}

// The packet belongs to the stream: it plays on, and what was counted
// against it starts again.
void note_stream(zrt_rtp_ins* zi, u64 now_us) {
  if (!zi->stream_seen || now_us > zi->stream_us) zi->stream_us = now_us;
  zi->stream_seen = TRUE;
  zi->run_count = 0;
}

// Whether match_recv_rtp_impl would move the stream to another
// implementation for this RTP packet.
bool would_switch(zrt_rtp_ins* zi, const u8* d, u64 now_us) {
  const Judgement j = judge(zi, d, now_us, false);
  return j.verdict == Verdict::kMove && !(zrt_rtp_is_supported_ptype(j.target) && same_kind(j.target, zi->last_ptype));
}

void report_keyframe_request(mnet_packetizer_t* ins, zrt_rtp_ins* zi, const u8* d, s32 len) {
  if (d[1] != kRtcpPsfb) return;
  const u8 fmt = d[0] & 0x1F;
  u32 media_ssrc;
  if (fmt == kFmtFir && len >= 16) {
    media_ssrc = zrt_rtp::rd32(d + 12);
  } else if (fmt == kFmtPli && len >= 12) {
    media_ssrc = zrt_rtp::rd32(d + 8);
  } else {
    return;
  }
  if (media_ssrc == 0 || media_ssrc == zi->ssrc) {
    packetizer_keyframe_request_received(ins);
  } else {
    MNET_LOG_I(ins->owner, packetizer_log_handle(ins), "[h=%d] other keyframe request received!!!\n",
               static_cast<int>(ins->cfg.channel_id));
  }
}

}  // namespace zrt_rtp_path

s32 zrt_rtp::fill_network_status(const zrt_rtp_ins* zi, mnet_network_status_t* st) {
  u32 loss = static_cast<u32>(zi->fraction_lost) * 100u / 255u;
  if (zi->fraction_lost != 0 && loss == 0) loss = 1;
  st->loss = static_cast<u8>(loss);
  st->cum_lost = zi->cum_lost;
  st->jitter = zi->jitter;
  return MNET_OK;
}

// ---- send ---------------------------------------------------------------------------------------

s32 zrt_rtp_app_send(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 flags) {
  (void)flags;
  if (ins == nullptr || pkt == nullptr || pkt->pktz.data == nullptr || pkt->pktz.datalen < 0) return MNET_EINVAL;
  auto* zi = static_cast<zrt_rtp_ins*>(ins->impl);
  if (zi == nullptr) return MNET_EINVAL;
  const s32 h = packetizer_log_handle(ins);
  packetizer_cfg_t& c = ins->cfg;

  // 1. Contributing sources of an audio stream (RTP only: an RTCP header
  // has no CSRC list).
  if (c.csrc.num != 0 && mnet_is_audio_ptype(c.media_type) && pkt->pktz.datalen >= 12 &&
      !zrt_rtp_pkt_is_rtcp(pkt->pktz.data, pkt->pktz.datalen) &&
      !zrt_rtp_pkt_invalid(pkt->pktz.data, pkt->pktz.datalen)) {
    const s32 ret = zrt_rtp_path::insert_csrcs(ins, pkt);
    if (ret != 0) {
      MNET_LOG_TRACE_RET(h, ret);
      return ret;
    }
  }
  // 2. Checks.
  u8* d = pkt->pktz.data;
  s32 len = pkt->pktz.datalen;
  if (len > zrt_rtp_path::kMaxPkt) {
    MNET_LOG_TRACE_RET(h, MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (!zrt_rtp_path::usable(d, len)) {
    MNET_LOG_TRACE_RET(h, MNET_ENOTSUPP);
    return MNET_ENOTSUPP;
  }
  const bool rtcp = zrt_rtp_pkt_is_rtcp(d, len) != 0;
  // 3. Frame-end mark of a video packet with the marker bit.
  mnet_pkt_set_frame_end(pkt, (!mnet_is_audio_ptype(zi->send_ptype) && (d[1] & 0x80) != 0) ? MNET_PKT_FRAME_END : 0u);
  // 4. SSRC: the sync SSRC of a lip-sync group replaces the packet's own.
  u8* ssrc_at = d + (rtcp ? 4 : 8);
  if (mnet_is_audio_ptype(zi->send_ptype) && c.sync_type == 1) {
    zi->orig_ssrc = zrt_rtp::rd32(ssrc_at);
    zrt_rtp::wr32(ssrc_at, zi->ssrc);
  } else {
    const u32 s = zrt_rtp::rd32(ssrc_at);
    if (s != zi->ssrc) zi->ssrc = s;
  }
  const u32 ssrc = zrt_rtp::rd32(ssrc_at);
  // 5. A receiver's own report about the remote stream.
  if (rtcp && !c.send) zrt_rtp_path::scan_sent_report(zi, d, len);
  // 6. Header extensions and tags.
  mnet_entry_t* owner = ins->owner;
  if (c.strip) {
    if (!rtcp) (void)packetizer_strip_rtp_ext(pkt);
  } else if (rtcp) {
    (void)packetizer_add_rtcp_app(ins, pkt, ssrc, 0x80000000u, 0u);
    if (owner != nullptr && owner->fb_epid != 0) (void)packetizer_add_epid(pkt, owner->fb_epid, TRUE, ssrc);
  } else if (owner != nullptr && owner->data_epid != 0) {
    (void)packetizer_add_epid(pkt, owner->data_epid, FALSE, 0);
  }
  d = pkt->pktz.data;
  len = pkt->pktz.datalen;
  // 7. Payload-type override from the remote payload-type map.
  if (c.remote_ptype != MNET_PKTZ_PTYPE_NONE && !rtcp) {
    d[1] = static_cast<u8>((d[1] & 0x80) | (c.remote_ptype & 0x7F));
  }
  // 8. RTCP mark.
  if (rtcp) pkt->flags |= MNET_PKT_FLAG_RTCP_PKT;
  // 9. Protection (the object held for the one protection, as on every
  // path that may meet a re-key).
  u32 sec_gen = 0;
  mnet_sec_t* sec = packetizer_hold_sec_out(ins, &sec_gen);
  const s32 sec_ret = sec == nullptr ? 0 : rtcp ? sec_protect_rtcp(sec, pkt) : sec_protect(sec, pkt);
  packetizer_release_sec_out(ins, sec_gen);
  if (sec_ret != 0) {
    if (rtcp) {
      MNET_LOG_W(owner, h, "encrypt for rtcp callback failed ret = %d\n", static_cast<int>(sec_ret));
    } else {
      MNET_LOG_W(owner, h, "encrypt for rtp callback failed ret = %d\n", static_cast<int>(sec_ret));
    }
    return sec_ret;
  }
  // 10. Out.
  if (ins->sendto_cb == nullptr) {
    MNET_LOG_TRACE_RET(h, MNET_ERROR);
    return MNET_ERROR;
  }
  if (owner != nullptr &&
      hook_call(MNET_HOOK_SEND_MEDIA, owner, pkt, MNET_HOOK_FILTER_PACKETIZER) == MNET_ECONSUMED) {
    return MNET_ECONSUMED;
  }
  const s32 ret = ins->sendto_cb(ins->sendto_ctx, pkt, 0);
  if (ret != 0 && ret != MNET_ENOTINITED) MNET_LOG_TRACE_RET(h, ret);
  return ret;
}

// ---- receive ------------------------------------------------------------------------------------

s32 zrt_rtp_recv(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 flags) {
  if (ins == nullptr || pkt == nullptr) return MNET_EINVAL;
  auto* zi = static_cast<zrt_rtp_ins*>(ins->impl);
  if (zi == nullptr || pkt->pktz.datalen < 0 || pkt->pktz.datalen > zrt_rtp_path::kMaxPkt) return MNET_EINVAL;
  const s32 h = packetizer_log_handle(ins);
  u8* d = pkt->pktz.data;
  s32 len = pkt->pktz.datalen;
  if (!zrt_rtp_path::usable(d, len)) {
    MNET_LOG_E(ins->owner, h, "Handle %d received invalid rtp_rtcp packet!(length=%d)\n",
               static_cast<int>(ins->cfg.channel_id), static_cast<int>(len));
    return MNET_ENOTSUPP;
  }
  if (ins->running != 1) return MNET_ENOTINITED;
  const bool rtcp = zrt_rtp_pkt_is_rtcp(d, len) != 0;
  mnet_entry_t* owner = ins->owner;

  // Loss counting and receive statistics.
  if (!rtcp) zrt_rtp_path::count_received(ins, zi, d, len, pkt->pktz.layer_ts);

  // A protected packet that moves the stream to another implementation
  // goes to it as it arrived: that implementation unprotects it (a second
  // unprotect of the same packet would be refused as a replay) and shows it
  // to the application.
  if (!rtcp && !ins->cfg.send && ins->sec_in != nullptr && zrt_rtp_path::would_switch(zi, d, pkt->pktz.layer_ts)) {
    zi->recv_cb_unseen = TRUE;
    const s32 ret = match_recv_rtp_impl(zi, pkt, flags);
    if (ret == MNET_PKTZ_ESWITCHED) return MNET_OK;  // zi is gone
    zi->recv_cb_unseen = FALSE;
    if (ret == MNET_PKTZ_ERATELIMIT) return ret;
    MNET_LOG_TRACE_RET(h, ret);
    return ret;
  }

  if (ins->sec_in != nullptr && (pkt->flags & MNET_PKT_FLAG_UNPROTECTED) == 0) {
    const s32 ret = rtcp ? sec_unprotect_rtcp(ins->sec_in, pkt) : sec_unprotect(ins->sec_in, pkt);
    if (ret != 0) {
      if (rtcp) {
        MNET_LOG_W(owner, h, "decrypt for rtcp callback failed ret = %d\n", static_cast<int>(ret));
        return ret;
      }
      if (ret == MNET_PKTZ_EDROP) return ret;
      MNET_LOG_W(owner, h, "decrypt for rtp callback failed ret = %d\n", static_cast<int>(ret));
      return ret;
    }
    d = pkt->pktz.data;
    len = pkt->pktz.datalen;
    if (d == nullptr || len < (rtcp ? 8 : 12)) {
      MNET_LOG_E(owner, h, "Handle %d received invalid rtp_rtcp packet!(length=%d)\n",
                 static_cast<int>(ins->cfg.channel_id), static_cast<int>(len));
      return MNET_ENOTSUPP;
    }
  } else if (!rtcp && (d[0] & 0x20) != 0) {
    mnet_kf_printf("h=%d not encrypt but has padding bit\n", static_cast<int>(ins->cfg.channel_id));
  }

  // The application's RTP packet callback sees every RTP packet first.
  if (!rtcp && owner != nullptr && owner->recv_packet_cb != nullptr) {
    s32 copy_len = len;
    if (owner->recv_packet_cb(owner->recv_packet_ctx, d, &copy_len) == MNET_ECONSUMED) return MNET_ECONSUMED;
  }

  if (rtcp) {
    pkt->flags |= MNET_PKT_FLAG_RTCP_PKT;
  } else if (!ins->cfg.send) {
    const s32 ret = match_recv_rtp_impl(zi, pkt, flags);
    if (ret == MNET_PKTZ_ESWITCHED || ret == MNET_ECONSUMED) return MNET_OK;  // switched (zi is gone) or ignored
    if (ret == MNET_PKTZ_ERATELIMIT) return ret;
    if (ret != 0) {
      MNET_LOG_TRACE_RET(h, ret);
      return ret;
    }
  }

  if (ins->recvto_cb == nullptr) {
    MNET_LOG_TRACE_RET(h, MNET_ENOTINITED);
    return MNET_ENOTINITED;
  }
  if (!rtcp) {
    zi->last_ptype = d[1] & 0x7Fu;
    zi->remote_ssrc = zrt_rtp::rd32(d + 8);
  } else if (ins->cfg.send) {
    zrt_rtp_path::report_keyframe_request(ins, zi, d, len);
  }
  if (owner != nullptr &&
      hook_call(MNET_HOOK_RECV_PACKETIZER, owner, pkt, MNET_HOOK_FILTER_PACKETIZER) == MNET_ECONSUMED) {
    return MNET_ECONSUMED;
  }
  if (rtcp && zi->send_enabled && mnet_is_audio_ptype(zi->send_ptype) && ins->cfg.sync_type == 1) {
    zrt_rtp_path::scan_received_report(zi, d, len);
  }
  // The front end hands it to the media once the instance lock is released.
  return MNET_PKTZ_HANDUP;
}

// ---- key-frame request --------------------------------------------------------------------------

s32 zrt_rtp_request_keyframe(mnet_packetizer_t* ins) {
  if (ins == nullptr) return MNET_EINVAL;
  const s32 h = packetizer_log_handle(ins);
  if (ins->owner == nullptr || ins->sendto_cb == nullptr) {
    MNET_LOG_TRACE_RET(h, MNET_ERROR);
    return MNET_ERROR;
  }
  auto* zi = static_cast<zrt_rtp_ins*>(ins->impl);
  if (zi == nullptr) return MNET_ENOTINITED;
  const s32 type = ins->cfg.keyframe_request_type;
  if (type != 1 && type != 2) {
    MNET_LOG_TRACE_RET(h, MNET_ENOTSUPP);
    return MNET_ENOTSUPP;
  }
  mnet_pkt_t* pkt = mnet_entry_alloc_pkt(ins->owner, zrt_rtp_path::kMaxPkt);
  if (pkt == nullptr) {
    MNET_LOG_TRACE_RET(h, MNET_ENOMEM);
    return MNET_ENOMEM;
  }
  const s32 len = type == 1 ? 20 : 12;
  alfec_pkt_set_data(pkt, len, mnet_time_us());
  u8* b = pkt->pktz.data;
  std::memset(b, 0, static_cast<size_t>(len));
  if (type == 1) {  // full intra request
    b[0] = 0x84;
    b[1] = zrt_rtp_path::kRtcpPsfb;
    b[3] = 4;
    zrt_rtp::wr32(b + 4, zi->ssrc);
    zrt_rtp::wr32(b + 12, zi->remote_ssrc);
    b[16] = zi->fir_seq;
  } else {  // picture loss indication
    b[0] = 0x81;
    b[1] = zrt_rtp_path::kRtcpPsfb;
    b[3] = 2;
    zrt_rtp::wr32(b + 4, zi->ssrc);
    zrt_rtp::wr32(b + 8, zi->remote_ssrc);
  }
  pkt->flags |= MNET_PKT_FLAG_RTCP_PKT;
  const s32 ret = zrt_rtp_app_send(ins, pkt, 0);
  alfec_pkt_drop(pkt);
  if (ret == 0) {
    zi->fir_seq = static_cast<u8>(zi->fir_seq + 1);
  } else if (ret != MNET_ENOTINITED) {
    MNET_LOG_TRACE_RET(h, ret);
  }
  return ret;
}

// ---- payload-type switches ----------------------------------------------------------------------

s32 match_send_rtp_impl(zrt_rtp_ins* zi, u32 ptype, u32 nptype) {
  if (zi == nullptr || zi->packetizer == nullptr) return MNET_EINVAL;
  mnet_packetizer_t* ins = zi->packetizer;
  const s32 h = packetizer_log_handle(ins);
  const u32 p = ptype & 0xFFu;
  if (p == zi->send_ptype) return MNET_OK;
  if ((zrt_rtp_is_supported_ptype(p) && zrt_rtp_path::same_kind(p, zi->send_ptype)) || (ptype & 0x80u) != 0) {
    if (ptype <= 127) {
      zi->send_ptype = ptype;
      ins->cfg.media_type = ptype;
    }
    if (nptype <= 127) zi->send_nptype = nptype;
    return MNET_OK;
  }
  MNET_LOG_I(ins->owner, h, "switch send rtp impl: h=%d pt(old=%u new=%u)\n", static_cast<int>(ins->cfg.channel_id),
             zi->send_ptype, p);
  const u32 old_media = ins->cfg.media_type;
  ins->cfg.media_type = p;
  mnet_os_rwlock_unlock(ins->lock);
  s32 ret = packetizer_create_instance_impl(ins);
  if (ret != 0) {
    mnet_os_rwlock_wrlock(ins->lock);
    ins->cfg.media_type = old_media;
    MNET_LOG_E(ins->owner, h, "create new instance fail %ld\n", static_cast<long>(ret));
    return ret;
  }
  // The instance now runs the new implementation; `zi` is only ours.
  ret = packetizer_set_send_ptype(ins, ptype, nptype);
  if (ret == 0 && zi->send_enabled) {
    ins->running = 0;
    ret = packetizer_start_send(ins);
  }
  if (ret == 0 && zi->cname[0] != '\0') {
    ret = packetizer_set_avsync_id(ins, zi->cname, static_cast<s32>(std::strlen(zi->cname)));
  }
  if (ret == 0) {
    // The stored callback goes to the new implementation as it stands (the
    // front-end setter would see an unchanged pair and do nothing).
    mnet_os_rwlock_wrlock(ins->lock);
    if (ins->ops.set_keyframe_request_cb != nullptr) (void)ins->ops.set_keyframe_request_cb(ins);
    mnet_os_rwlock_unlock(ins->lock);
    (void)packetizer_enable_send_fec(ins, ins->cfg.fec_enable);
  }
  mnet_os_rwlock_wrlock(ins->lock);
  zrt_rtp::free_ins(ins, zi);
  return ret != 0 ? ret : MNET_PKTZ_ESWITCHED;
}

s32 match_recv_rtp_impl(zrt_rtp_ins* zi, mnet_pkt_t* pkt, u32 flags) {
  if (zi == nullptr || zi->packetizer == nullptr || pkt == nullptr || pkt->pktz.data == nullptr ||
      pkt->pktz.datalen < 12) {
    return MNET_EINVAL;
  }
  mnet_packetizer_t* ins = zi->packetizer;
  const s32 h = packetizer_log_handle(ins);
  const u8* d = pkt->pktz.data;
  const u32 ssrc = zrt_rtp::rd32(d + 8);
  const u64 when = pkt->pktz.layer_ts;
  const zrt_rtp_path::Judgement j = zrt_rtp_path::judge(zi, d, when, true);
  if (j.verdict == zrt_rtp_path::Verdict::kStream) {
    zrt_rtp_path::note_stream(zi, when);
    return MNET_OK;
  }
  if (j.verdict == zrt_rtp_path::Verdict::kDrop) return MNET_ECONSUMED;
  const u32 p = j.target;
  mnet_entry_t* owner = ins->owner;
  if (zrt_rtp_is_supported_ptype(p) && zrt_rtp_path::same_kind(p, zi->last_ptype)) {
    zi->recv_ptype = p;
    ins->cfg.media_type = p;
    if (owner != nullptr) owner->recv_ptype = p;
    zrt_rtp_path::note_stream(zi, when);
    return MNET_OK;
  }
  MNET_LOG_I(owner, h, "switch recv rtp impl: h=%d pt(old=%u new=%u)\n", static_cast<int>(ins->cfg.channel_id),
             zi->recv_ptype, p);
  mnet_os_rwlock_unlock(ins->lock);
  s32 ret = packetizer_check_switch_limit(ins, when, ssrc, p);
  if (ret != 0) {
    mnet_os_rwlock_rdlock(ins->lock);
    return ret;
  }
  const u32 old_media = ins->cfg.media_type;
  ins->cfg.media_type = p;
  ret = packetizer_create_instance_impl(ins);
  if (ret != 0) {
    ins->cfg.media_type = old_media;
    mnet_os_rwlock_rdlock(ins->lock);
    MNET_LOG_E(owner, h, "create new instance fail %ld\n", static_cast<long>(ret));
    return ret;
  }
  if (zi->recv_enabled) {
    ins->running = 0;
    ret = packetizer_start_recv(ins);
  }
  if (ret == 0 && zi->cname[0] != '\0') {
    ret = packetizer_set_avsync_id(ins, zi->cname, static_cast<s32>(std::strlen(zi->cname)));
  }
  if (ret == 0) {
    if (ins->cfg.fec_enable) (void)packetizer_enable_recv_fec(ins, TRUE);
    if (ins->ops.recv == zrt_rtp_recv && ins->impl != nullptr) {
      // A new record of this implementation goes on counting where this one
      // stopped (and does not count the handed-over packet a second time).
      auto* next = static_cast<zrt_rtp_ins*>(ins->impl);
      next->last_seq = zi->last_seq;
      next->seq_valid = zi->seq_valid;
      // It keeps the configured type, and its stream starts with this packet.
      next->home_ptype = zi->home_ptype;
      zrt_rtp_path::note_stream(next, when);
    }
    // The application's packet callback has seen this packet already
    // (unless it was left protected for the new implementation).
    mnet_recv_packet_cb saved = nullptr;
    const bool mute = owner != nullptr && !zi->recv_cb_unseen;
    if (mute) {
      saved = owner->recv_packet_cb;
      owner->recv_packet_cb = nullptr;
    }
    (void)packetizer_recv(ins, pkt, flags);
    if (mute) owner->recv_packet_cb = saved;
  }
  mnet_os_rwlock_rdlock(ins->lock);
  zrt_rtp::free_ins(ins, zi);
  if (owner != nullptr) owner->recv_ptype = p;
  return ret != 0 ? ret : MNET_PKTZ_ESWITCHED;
}
