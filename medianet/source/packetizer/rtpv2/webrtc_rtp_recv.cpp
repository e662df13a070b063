// The receive path of the webrtc_rtp packetizer: every datagram of the
// entry's RTP and RTCP ports comes in through webrtc_rtp_recv with the
// packetizer lock held for reading. RTCP goes straight to the engine
// channel once unprotected; RTP passes the entry's hooks, the ALFEC decoder
// (repair packets end there, rebuilt packets come out of it), the payload
// type check that may move the packetizer to another implementation, the
// header parse and the stream checks, and then goes to the channel.
//
// Under SRTP a sender's repair packets combine the protected media packets
// and are not protected themselves (webrtc_rtp_send.cpp): a repair is told
// by its cleartext payload type and goes to the decoder as it came, the
// decoder takes the protected bytes of every media packet that passed
// authentication, and every packet it rebuilds is unprotected like an
// arrival, so that authentication and the replay window decide what is
// delivered. A repair that no decoder takes is dropped: unauthenticated
// bytes go nowhere.

#include <cstring>

#include "common/mnet_log.h"
#include "core/mnet_entry.h"
#include "mnet_engine/mnet_vie.h"
#include "mnet_engine/mnet_voe.h"
#include "modules/rtp_rtcp/source/rtp_header_reader.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "packetizer/security/mnet_security.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/mnet_pktz_tag.h"
#include "source/packetizer/rtp_alfec.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"
#include "source/packetizer/rtpv2/webrtc_rtp_check.h"

namespace webrtc_rtp_recv_cpp {

constexpr s32 kMaxPacket = 1500;
constexpr s32 kRtpHeaderLen = 12;

// The payload types a receiving instance drops when they are not the one
// it expects: telephone events of the legacy form, DTMF and ALFEC repair.
constexpr u32 kDroppedTypes[] = {107u, 109u, ALFEC_REPAIR_PT};


// Traced error codes of this path; -14 and -15 are normal outcomes.
void trace_ret(s32 handle, s32 ret, const char* func, int line) {
  if (ret == 0 || ret == MNET_PKTZ_ERATELIMIT || ret == MNET_PKTZ_EDROP) return;
  if ((static_cast<u32>(ret) & 0x40000000u) == 0) return;
  if (!mnet_log_errortr_enabled()) return;
  mnet_log(nullptr, MNET_LOG_ERRORTR, "[h=%-10d][ERRORTR] %s:%d ret=%d\n", handle, func, line, ret);
}

#define WEBRTC_RTP_RECV_TRACE(h, ret) webrtc_rtp_recv_cpp::trace_ret((h), (ret), MNET_LOG_FUNC, __LINE__)

u32 rd32(const u8* p) {
  return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) | p[3];
}
u16 rd16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }

bool same_kind(u32 a, u32 b) {
  return (is_webrtc_video_ptype(a) && is_webrtc_video_ptype(b)) ||
         (is_webrtc_audio_ptype(a) && is_webrtc_audio_ptype(b));
}

// Inverting a byte of the test aid: 0 becomes 1, anything else 0.
void invert_region(u8* region, u32 len, u32 start, u32 count) {
  for (u32 i = 0; i < count; i++) {
    u8& b = region[(start + i) % len];
    b = b == 0 ? 1 : 0;
  }
}

// One RTP packet from the FEC hand-over to the channel; *switched is set
// when the packet moved the packetizer to another implementation, after
// which this instance no longer exists.
s32 recv_one(mnet_packetizer_t* pk, mnet_pkt_t* pkt, u32 flags, bool* switched);

// An SRTP stream's repair packet, told by its cleartext payload type.
bool is_clear_repair(const mnet_pkt_t* pkt) {
  return pkt->pktz.data && pkt->pktz.datalen >= kRtpHeaderLen && (pkt->pktz.data[1] & 0x7Fu) == ALFEC_REPAIR_PT;
}

// A copy of a packet's bytes as they arrived, for the decoder once the
// packet itself is unprotected; null when the pool is empty (the decoder
// then misses this one source).
mnet_pkt_t* copy_as_arrived(mnet_packetizer_t* pk, const mnet_pkt_t* pkt) {
  mnet_mem_pool_t* pool = pk->owner ? pk->owner->recv_pkt_pool : nullptr;
  const s32 n = pkt->pktz.datalen;
  if (!pool || !pkt->pktz.data || n <= 0 || n > kMaxPacket) return nullptr;
  mnet_pkt_t* c = mnet_alloc_pkt(pool, kMaxPacket);
  if (!c) return nullptr;
  c->ref = 1;
  c->headroom = 0;
  alfec_pkt_set_data(c, n, pkt->pktz.layer_ts);
  std::memcpy(c->pktz.data, pkt->pktz.data, static_cast<size_t>(n));
  c->flags = pkt->flags;
  c->injected_at = pkt->injected_at;
  std::memcpy(c->layer_fields_b, pkt->layer_fields_b, sizeof(c->layer_fields_b));
  return c;
}

// A rebuilt packet of an SRTP stream through authentication and the replay
// window: 0 to deliver it. A packet rebuilt from a forged or damaged repair
// fails here; one whose original came already is dropped silently.
s32 unprotect_rebuilt(mnet_packetizer_t* pk, mnet_pkt_t* pkt) {
  const s32 r = sec_unprotect(pk->sec_in, pkt);
  if (r != 0 && r != MNET_PKTZ_EDROP)
    MNET_LOG_W(nullptr, -1, "h=%d rebuilt packet failed authentication ret = %d\n", pk->cfg.channel_id, r);
  return r;
}

// Hands on the decoder's rebuilt packets in order and drops them.
void deliver_rebuilt(mnet_packetizer_t* pk, mnet_pkt_list_t* rebuilt, bool srtp, u32 flags, bool* switched) {
  const u32 error_bits = pk->cfg.simulate_fec_error;
  while (mnet_pkt_t* p = alfec_pkt_list_pop(rebuilt)) {
    // Once the packetizer moved to another implementation the packets
    // rebuilt by this instance's decoder have no stream to go to. Under
    // SRTP a rebuilt packet is delivered only once it is authenticated.
    if (!*switched && (!srtp || unprotect_rebuilt(pk, p) == 0)) {
      if (error_bits) simulate_fec_error(pk, p, error_bits);
      (void)recv_one(pk, p, flags, switched);
    }
    alfec_pkt_drop(p);
  }
}

}  // namespace webrtc_rtp_recv_cpp

// The FEC decoder's blocks held for sources on their way are rebuilt once
// their wait ran out, also when no packet comes after them (a loss just
// before a pause).
s32 webrtc_rtp_process_recv_timers(mnet_packetizer_t* pk, u64 now_ms) {
  auto* ins = pk ? static_cast<webrtc_rtp_ins*>(pk->impl) : nullptr;
  if (!ins || pk->running != 1 || !pk->cfg.fec_enable || !ins->fec_decoder) return MNET_OK;
  mnet_pkt_list_t rebuilt;
  alfec_pkt_list_init(&rebuilt);
  ins->fec_decoder->expire_holds(now_ms, &rebuilt);
  bool switched = false;
  webrtc_rtp_recv_cpp::deliver_rebuilt(pk, &rebuilt, ins->fec_over_srtp == 1, 0, &switched);
  return MNET_OK;
}

s32 webrtc_rtp_recv(mnet_packetizer_t* pk, mnet_pkt_t* pkt, u32 flags) {
  if (!pk || !pkt || pkt->pktz.datalen > webrtc_rtp_recv_cpp::kMaxPacket) {
    WEBRTC_RTP_RECV_TRACE(pk ? pk->cfg.channel_id : -1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  const s32 h = pk->cfg.channel_id;
  if (packetizer_pkt_invalid(pkt->pktz.data, pkt->pktz.datalen)) {
    MNET_LOG_E(nullptr, -1, "Handle %d received invalid rtp_rtcp packet!(length=%d)", h, pkt->pktz.datalen);
    WEBRTC_RTP_RECV_TRACE(h, MNET_ENOTSUPP);
    return MNET_ENOTSUPP;
  }
  auto* ins = static_cast<webrtc_rtp_ins*>(pk->impl);
  if (!ins || pk->running != 1) return MNET_ENOTINITED;

  const bool rtcp = webrtc::RtpHeaderReader::IsRtcp(pkt->pktz.data, pkt->pktz.datalen);
  if (rtcp) pkt->flags |= MNET_PKT_FLAG_RTCP_PKT;

  const bool fec_on = pk->cfg.fec_enable && ins->fec_decoder;
  // SRTP with repairs over the protected packets (see the top of the file).
  // A packet handed in again after a move to this implementation is
  // unprotected already: it is delivered, but the decoder, which works on
  // protected packets under SRTP, does not take it.
  const bool unprotected = (pkt->flags & MNET_PKT_FLAG_UNPROTECTED) != 0;
  const bool srtp = !rtcp && webrtc_rtp_is_srtp(pk->sec_in);
  const bool clear_repair = srtp && !unprotected && webrtc_rtp_recv_cpp::is_clear_repair(pkt);
  if (!rtcp && fec_on && ins->fec_over_srtp != (srtp ? 1u : 0u)) {
    // The decoder holds packets of the other kind.
    ins->fec_decoder->clear_all();
    ins->fec_over_srtp = srtp ? 1u : 0u;
  }
  mnet_pkt_t* as_arrived = nullptr;

  if (pk->sec_in && !unprotected && !clear_repair) {
    if (!rtcp) {
      if (srtp && fec_on) as_arrived = webrtc_rtp_recv_cpp::copy_as_arrived(pk, pkt);
      const s32 r = sec_unprotect(pk->sec_in, pkt);
      if (r != 0) alfec_pkt_drop(as_arrived);
      if (r == MNET_PKTZ_EDROP) return r;
      if (r != 0) {
        MNET_LOG_W(nullptr, -1, "h=%d decrypt for rtp callback failed ret = %d\n", h, r);
        WEBRTC_RTP_RECV_TRACE(h, r);
        return r;
      }
    } else {
      const s32 r = sec_unprotect_rtcp(pk->sec_in, pkt);
      if (r != 0) {
        MNET_LOG_W(nullptr, -1, "decrypt for rtcp callback failed ret = %d\n", r);
        WEBRTC_RTP_RECV_TRACE(h, r);
        return r;
      }
    }
  } else if (!pk->sec_in && !rtcp && pkt->pktz.datalen > 0 && (pkt->pktz.data[0] & 0x20) != 0) {
    mnet_printf("h=%d not encrypt but has padding bit\n", h);
  }

  const s64 arrival_ms = static_cast<s64>(pkt->pktz.layer_ts / 1000);
  if (rtcp) {
    if (!ins->rtp_rtcp || !ins->channel_input) return MNET_ENOTINITED;
    ins->channel_input->InsertRTCPPacket(pkt->pktz.data, pkt->pktz.datalen, nullptr, 0, arrival_ms, 0);
    return MNET_OK;
  }

  // RTP: the entry's hooks first.
  if (pk->owner) {
    const s32 r = hook_call(MNET_HOOK_RECV_PACKETIZER, pk->owner, pkt, MNET_HOOK_FILTER_PACKETIZER);
    if (r == MNET_ECONSUMED) {
      alfec_pkt_drop(as_arrived);
      return r;
    }
  }

  mnet_pkt_list_t rebuilt;
  alfec_pkt_list_init(&rebuilt);
  s32 result = MNET_OK;
  bool switched = false;
  bool deliver = true;
  if (fec_on) {
    // Under SRTP the decoder works on the packets as they were protected.
    mnet_pkt_t* coded = srtp && !clear_repair ? as_arrived : pkt;
    if (srtp && unprotected) coded = nullptr;
    if (coded) result = ins->fec_decoder->decode(coded, &rebuilt);
    // A repair packet (the decoder keeps what it needs of it), or a media
    // packet the decoder already rebuilt and handed on.
    if (result == MNET_ECONSUMED || result == ALFEC_DEC_EHANDED_ON) {
      result = MNET_OK;
      deliver = false;
    }
  }
  alfec_pkt_drop(as_arrived);
  if (clear_repair) deliver = false;
  if (rebuilt.count == 0) {
    if (deliver) result = webrtc_rtp_recv_cpp::recv_one(pk, pkt, flags, &switched);
    return result;
  }
  // The rebuilt packets are older than a media packet that let them out (the
  // stream had passed them): they go first, so the frame they finish is
  // whole before the next one starts.
  webrtc_rtp_recv_cpp::deliver_rebuilt(pk, &rebuilt, srtp, flags, &switched);
  // A switch ends this instance; the packet goes nowhere then, as the packet
  // that makes the switch itself does.
  if (deliver && !switched) (void)webrtc_rtp_recv_cpp::recv_one(pk, pkt, flags, &switched);
  return MNET_OK;
}

s32 webrtc_rtp_recv_cpp::recv_one(mnet_packetizer_t* pk, mnet_pkt_t* pkt, u32 flags, bool* switched) {
  auto* ins = static_cast<webrtc_rtp_ins*>(pk->impl);
  const s32 h = pk->cfg.channel_id;
  webrtc::RtpHeader header;

  mnet_entry_t* entry = pk->owner;
  if (entry && entry->recv_packet_cb) {
    mnet_os_rwlock_unlock(pk->lock);
    const mnet_recv_packet_cb cb = entry->recv_packet_cb;
    s32 r = 0;
    if (cb) r = cb(entry->recv_packet_ctx, pkt->pktz.data, &pkt->pktz.datalen);
    if (r == MNET_ECONSUMED) {
      // Counted as received; the header was never read.
      update_recv_stats(ins, nullptr, pkt);
      mnet_os_rwlock_rdlock(pk->lock);
      WEBRTC_RTP_RECV_TRACE(h, MNET_ECONSUMED);
      return MNET_ECONSUMED;
    }
    mnet_os_rwlock_rdlock(pk->lock);
    // The callback may have shortened the packet; it never grows it.
    if (pkt->pktz.datalen < 0) pkt->pktz.datalen = 0;
  }

  if (!pk->cfg.send) {
    const s32 r = match_recv_rtp_impl(ins, pkt, flags);
    if (r == MNET_PKTZ_ESWITCHED) {
      *switched = true;
      return MNET_OK;
    }
    if (r == MNET_ECONSUMED) return MNET_OK;
    if (r == MNET_PKTZ_ERATELIMIT) return r;
    if (r != 0) {
      WEBRTC_RTP_RECV_TRACE(h, r);
      return r;
    }
  }

  if (!ins->header_parser || !ins->header_parser->Parse(pkt->pktz.data, pkt->pktz.datalen, &header)) {
    WEBRTC_RTP_RECV_TRACE(h, MNET_ENOTSUPP);
    return MNET_ENOTSUPP;
  }
  if (ins->RecvParam.enabled != 1) {
    WEBRTC_RTP_RECV_TRACE(h, MNET_ENOTINITED);
    return MNET_ENOTINITED;
  }
  const s32 r = check_recv_state_consistent(ins, &header, pkt);
  if (r != 0) {
    WEBRTC_RTP_RECV_TRACE(h, r);
    return r;
  }
  update_recv_stats(ins, &header, pkt);
  if (ins->rtp_rtcp && ins->channel_input) {
    ins->channel_input->InsertRTPPacket(pkt->pktz.data, pkt->pktz.datalen, nullptr, 0,
                                        static_cast<s64>(pkt->pktz.layer_ts / 1000),
                                        pkt->injected_at == MNET_PKT_TYPE_REBUILT ? 1u : 0u, nullptr);
  }
  return MNET_OK;
}

s32 _rtp_recv_pkt(mnet_packetizer_t* pk, mnet_pkt_t* pkt, u32 flags) {
  if (!pk || !pkt || !pk->impl) return MNET_EINVAL;
  bool switched = false;
  return webrtc_rtp_recv_cpp::recv_one(pk, pkt, flags, &switched);
}

s32 match_recv_rtp_impl(webrtc_rtp_ins* ins, mnet_pkt_t* pkt, u32 flags) {
  if (!ins || !pkt) return MNET_EINVAL;
  mnet_packetizer_t* pk = ins->packetizer;
  const u8* d = pkt->pktz.data;
  // The payload type and the SSRC are read before the header parse: a
  // packet too short for a fixed header goes no further.
  if (!d || pkt->pktz.datalen < webrtc_rtp_recv_cpp::kRtpHeaderLen) return MNET_ENOTSUPP;
  const u32 pt = d[1] & 0x7Fu;
  if (pt == ins->RecvParam.ptype) return MNET_OK;
  const u32 ssrc = webrtc_rtp_recv_cpp::rd32(d + 8);
  mnet_entry_t* entry = pk->owner;
  const s32 h = pk->cfg.channel_id;
  // Media of a configured type this implementation does not serve takes
  // the stream back when something else moved it here, and so does the XOR
  // FEC of a configured legacy video stream, which carries every packet of
  // that stream (type 107): neither is dropped as a stray type.
  const u32 home = pk->home_ptype;
  const bool home_back = home < 128 && !is_webrtc_ptype(home) &&
                         (pt == home || (pt == 107 && is_video_ptype(home)));
  if (!home_back) {
    for (u32 t : webrtc_rtp_recv_cpp::kDroppedTypes)
      if (pt == t) return MNET_ECONSUMED;
    if (pt == WEBRTC_RTP_RED_PTYPE && ssrc == ins->RecvParam.ssrc && is_webrtc_video_ptype(ins->RecvParam.ptype))
      return MNET_ECONSUMED;
  }
  const u32 target = home_back ? home : pt;

  if (!home_back && is_webrtc_ptype(pt) && webrtc_rtp_recv_cpp::same_kind(pt, ins->RecvParam.last_ptype)) {
    // Another type of the same kind: the stream checks deal with it.
    pk->cfg.media_type = pt;
    if (entry) entry->recv_ptype = pt;
    return MNET_OK;
  }

  // Another media kind: the packetizer moves to the implementation that
  // serves the type, and this instance ends.
  mnet_os_rwlock_unlock(pk->lock);
  s32 r = packetizer_check_switch_limit(pk, pkt->pktz.layer_ts, ssrc, target);
  if (r != 0) {
    mnet_os_rwlock_rdlock(pk->lock);
    if (r != MNET_PKTZ_ERATELIMIT) WEBRTC_RTP_RECV_TRACE(h, r);
    return r;
  }
  MNET_LOG_I(nullptr, -1, "switch recv rtp impl: h=%d pt(old=%u new=%u)\n", h, ins->RecvParam.last_ptype, target);
  const u32 old_type = pk->cfg.media_type;
  pk->cfg.media_type = target;
  r = packetizer_create_instance_impl(pk);
  if (r != 0) {
    pk->cfg.media_type = old_type & 0xFFu;
    mnet_os_rwlock_rdlock(pk->lock);
    MNET_LOG_E(nullptr, -1, "create new instance fail %ld\n", static_cast<long>(r));
    WEBRTC_RTP_RECV_TRACE(h, r);
    return r;
  }
  if (ins->RecvParam.enabled) {
    pk->running = 0;
    r = packetizer_start_recv(pk);
    if (r == 0 && ins->cname[0] != '\0')
      r = packetizer_set_avsync_id(pk, ins->cname, static_cast<s32>(std::strlen(ins->cname)));
    if (r != 0) {
      mnet_os_rwlock_rdlock(pk->lock);
      WEBRTC_RTP_RECV_TRACE(h, r);
      return r;
    }
  }
  if (pk->cfg.fec_enable) packetizer_enable_recv_fec(pk, 1);

  // The packet goes to the new implementation as this path left it: the
  // application's packet callback already saw it, and it is unprotected
  // already (the front end starts again from the adapter's view).
  mnet_recv_packet_cb hook = nullptr;
  if (entry) {
    hook = entry->recv_packet_cb;
    entry->recv_packet_cb = nullptr;
  }
  pkt->nadp.data = pkt->pktz.data;
  pkt->nadp.datalen = pkt->pktz.datalen;
  pkt->flags |= MNET_PKT_FLAG_UNPROTECTED;
  (void)packetizer_recv(pk, pkt, flags);
  pkt->flags &= ~MNET_PKT_FLAG_UNPROTECTED;
  if (entry) entry->recv_packet_cb = hook;
  mnet_os_rwlock_rdlock(pk->lock);

  if (ins->IsAudio) {
    if (webrtc::MnetVoc* ch = mnet_get_audio_channel(h)) {
      ch->SetRtpIns(nullptr);
      MNET_LOG_I(nullptr, -1, "clear webrtc audio channel transport: h=%d\n", h);
      mnet_put_audio_channel(h);
    }
  } else {
    if (webrtc::MnetVic* ch = mnet_get_video_channel(h)) {
      ch->SetRtpIns(nullptr);
      MNET_LOG_I(nullptr, -1, "clear webrtc video channel transport: h=%d\n", h);
      mnet_put_video_channel(h);
    }
  }
  ins->DestroyRtpStack();
  delete ins->header_parser;
  ins->header_parser = nullptr;
  ins->packetizer = WEBRTC_RTP_POISON;
  delete ins;
  MNET_LOG_I(nullptr, -1, "delete rtp instance: type=webrtc h=%d ins=%p\n", h, static_cast<void*>(ins));
  // The media follows the type the stream now has: the configured one when
  // it went home on its XOR FEC.
  if (entry) entry->recv_ptype = target;
  return MNET_PKTZ_ESWITCHED;
}

s32 simulate_fec_error(mnet_packetizer_t* pk, mnet_pkt_t* pkt, u32 error_bits) {
  if (!pk || !pkt) return MNET_EINVAL;
  u8* d = pkt->pktz.data;
  const s32 length = pkt->pktz.datalen;
  if (!d || length < webrtc_rtp_recv_cpp::kRtpHeaderLen) return MNET_OK;
  const s32 h = pk->cfg.channel_id;
  const u32 pt = d[1] & 0x7Fu;
  const u16 sn = webrtc_rtp_recv_cpp::rd16(d + 2);
  const unsigned long ts = webrtc_rtp_recv_cpp::rd32(d + 4);
  const unsigned long ssrc = webrtc_rtp_recv_cpp::rd32(d + 8);
  const s32 hlen = 12 + 4 * (d[0] & 0x0F);
  const bool has_x = (d[0] & 0x10) != 0;
  // The regions are taken only as far as the packet holds them.
  if (hlen > length) return MNET_OK;
  s32 e = 0;
  if (has_x && hlen + 4 <= length) e = 4 * webrtc_rtp_recv_cpp::rd16(d + hlen + 2);

  if (error_bits & 1u) {
    const u32 L = static_cast<u32>(hlen);
    const u32 r = static_cast<u32>(mnet_rand());
    MNET_LOG_E(pk->owner, h, "simulate header error pt=%u ts=%lu ssrc=%lu sn=%u pos=%u len=%d\n", pt, ts, ssrc, sn,
               sn % L, static_cast<int>(r % L));
    webrtc_rtp_recv_cpp::invert_region(d, L, sn % L + 1, r % L);
  }
  if ((error_bits & 2u) && has_x && e > 0 && hlen + e <= length) {
    const u32 L = static_cast<u32>(e);
    const u32 r = static_cast<u32>(mnet_rand());
    MNET_LOG_E(pk->owner, h, "simulate header ext error pt=%u ts=%lu ssrc=%lu sn=%u pos=%u len=%d ext_len=%u\n", pt,
               ts, ssrc, sn, sn % L, static_cast<int>(r % L), L);
    webrtc_rtp_recv_cpp::invert_region(d + hlen, L, sn % L + 1, r % L);
  }
  if (error_bits & 4u) {
    const s32 start = has_x ? hlen + 4 + e : hlen;
    const s32 L = length - hlen - e - 4;
    if (hlen + e < length && L > 0 && start + L <= length) {
      const u32 r = static_cast<u32>(mnet_rand());
      const u32 l = static_cast<u32>(L);
      MNET_LOG_E(pk->owner, h, "simulate payload error pt=%u ts=%lu ssrc=%lu sn=%u data_len=%u pos=%u len=%d\n", pt,
                 ts, ssrc, sn, l, sn % l, static_cast<int>(r % l));
      webrtc_rtp_recv_cpp::invert_region(d + start, l, sn % l + 1, r % l);
    }
  }
  return MNET_OK;
}

#undef WEBRTC_RTP_RECV_TRACE
