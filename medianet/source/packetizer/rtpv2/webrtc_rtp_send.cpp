// The send side of the webrtc_rtp packetizer. Packets come from two places:
// the application hands in RTP and RTCP it built (webrtc_rtp_app_send), and
// the engine channel's RTP/RTCP module sends the RTP and RTCP it builds
// through the instance, which is the channel's transport. Both end in
// send_packet: the bytes are copied into a packet of the entry's send pool,
// tagged, given the remote payload type, offered to the ALFEC encoder (media
// only), protected on a copy when the packetizer has a send crypt object, run
// past the entry's send hooks and handed to the send callback, the media
// packet before the repair packets the encoder made for it.
//
// Under SRTP the order of protection and FEC is the other way round: a media
// packet is protected first and the encoder takes the protected packet, the
// bytes that go on the wire, and its repair packets go out as the encoder
// made them, not protected again. A repair combines ciphertexts and cleartext
// headers, so it shows nothing the wire does not, and SRTP's packet index of
// the media's SSRC sees the media sequence numbers only. The receiver rebuilds
// protected packets and unprotects them like any arrival (see
// webrtc_rtp_recv.cpp).
//
// About once a second the application path also puts a sender report with
// the CNAME into the RTP header extension (element 101 of the two-byte form):
// a receiver that sees no separate RTCP still learns the sender's NTP and RTP
// time pairing and its CNAME.
//
// Locking: webrtc_rtp_app_send runs under the front end's read lock; module
// RTP without retransmission takes the packetizer lock for writing around
// send_packet (waiting a bounded time for it, see take_module_write_lock);
// retransmissions and module RTCP take no packetizer lock.

#include <arpa/inet.h>

#include <time.h>

#include <cstring>

#include "common/mnet_log.h"
#include "common/timer/mnet_timer.h"
#include "core/mnet_entry.h"
#include "kit/clock.h"
#include "mnet_engine/mnet_vie.h"
#include "mnet_engine/mnet_voe.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "packetizer/security/mnet_security.h"
#include "source/adapter/mnet_aqos.h"
#include "source/adapter/mnet_nadp.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/mnet_pktz_tag.h"
#include "source/packetizer/rtp_alfec.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"

namespace webrtc_rtp_send {

constexpr s32 kMaxPacket = 1500;
constexpr u8 kRtcpInRtpElementId = 101;
constexpr u8 kRtxElementId = 100;
constexpr u16 kTwoByteProfile = 0x1000;
constexpr u32 kAudioCapability = 0x80000000u;
constexpr u32 kVideoCapability = 0x20000000u;
constexpr u64 kReportIntervalUs = 1000000;
constexpr u32 kSenderReportSize = 28;
// The largest element a two-byte-form extension can describe: its length
// byte holds 28 + S.
constexpr u32 kMaxElementData = 255;
constexpr u32 kHookSend = MNET_HOOK_SEND_MEDIA;

inline bool is_rtcp_kind(u32 kind) { return (kind & MNET_PKT_FLAG_RTCP_PKT) != 0; }

// The version gate every packet passes on both paths.
bool passes_gate(const u8* d, s32 len) { return packetizer_pkt_invalid(d, len) == FALSE; }

// The room from the packet view's first byte to the end of the data area,
// less the reserved head room; 0 when the view lies outside the area.
s32 room_of(const mnet_pkt_t* pkt) {
  const u8* d = pkt->pktz.data;
  if (!d || d < pkt->data || d > pkt->data + pkt->capacity) return 0;
  const s64 room = static_cast<s64>(pkt->capacity) - (d - pkt->data) - static_cast<s64>(pkt->headroom);
  return room > 0 ? static_cast<s32>(room) : 0;
}

// Plain counters, changed atomically: the module's RTCP runs without the
// packetizer lock beside the application path.
inline void add_u64(u64* word, u64 v) { __atomic_add_fetch(word, v, __ATOMIC_RELAXED); }
inline u64 load_u64(const u64* word) { return __atomic_load_n(word, __ATOMIC_RELAXED); }
inline void store_u64(u64* word, u64 v) { __atomic_store_n(word, v, __ATOMIC_RELAXED); }

// Points every view of a packet at its packetizer view.
void sync_views(mnet_pkt_t* pkt) {
  for (mnet_pkt_view_t* v : {&pkt->trans, &pkt->nadp, &pkt->media}) *v = pkt->pktz;
}

// The sender report and the SDES with the CNAME, as element 101 first in
// the packet's two-byte-form header extension. 0 when added; -1 (packet
// unchanged) when it does not fit in `capacity` bytes, when the header or
// extension is cut short, when an extension of another form is there (its
// elements would be misread once the profile changed) or when the CNAME is
// too long for the element's length byte.
s32 embed_rtcp_in_rtp(webrtc_rtp_ins* ins, mnet_pkt_t* pkt, s32 capacity) {
  u8* d = pkt->pktz.data;
  const s32 len = pkt->pktz.datalen;
  if (!d || len < 12) return MNET_ERROR;
  const s32 h = 12 + 4 * (d[0] & 0x0F);
  if (len < h) return MNET_ERROR;
  const bool has_ext = (d[0] & 0x10) != 0;
  u16 words = 0;
  if (has_ext) {
    if (len < h + 4) return MNET_ERROR;
    if (webrtc::ReadU16BigEndian(d + h) != kTwoByteProfile) return MNET_ERROR;
    words = webrtc::ReadU16BigEndian(d + h + 2);
    if (h + 4 + 4 * words > len) return MNET_ERROR;
  }
  const u32 n = static_cast<u32>(strnlen(ins->cname, WEBRTC_RTP_CNAME_LEN));
  const u32 sdes = ((10 + n) / 4 + 1) * 4;  // one zero byte at least, then to a word
  if (kSenderReportSize + sdes > kMaxElementData) return MNET_ERROR;
  const s32 f = static_cast<s32>(sdes + 32);  // id, length, SR, SDES, two zero bytes
  const s32 grow = f + (has_ext ? 0 : 4);
  if (len + grow > capacity) return MNET_ERROR;

  mnet_pktz_statis_t* st = &ins->packetizer->send_data_statis;
  const u32 ssrc = webrtc::ReadU32BigEndian(d + 8);
  const u32 rtp_ts = webrtc::ReadU32BigEndian(d + 4);
  uint32_t ntp_s = 0, ntp_f = 0;
  webrtc::Clock::GetRealTimeClock()->CurrentNtp(ntp_s, ntp_f);

  // Make room: after the extension header when there is one, else at h for
  // a new extension header and the element.
  const s32 at = h + 4;
  if (has_ext)
    std::memmove(d + at + f, d + at, static_cast<size_t>(len - at));
  else
    std::memmove(d + h + grow, d + h, static_cast<size_t>(len - h));
  d[0] |= 0x10;
  webrtc::WriteU16BigEndian(d + h, kTwoByteProfile);
  webrtc::WriteU16BigEndian(d + h + 2, static_cast<u16>(words + f / 4));

  u8* e = d + at;
  e[0] = kRtcpInRtpElementId;
  e[1] = static_cast<u8>(kSenderReportSize + sdes);
  u8* sr = e + 2;
  sr[0] = 0x80;
  sr[1] = 200;
  webrtc::WriteU16BigEndian(sr + 2, 6);
  webrtc::WriteU32BigEndian(sr + 4, ssrc);
  webrtc::WriteU32BigEndian(sr + 8, ntp_s);
  webrtc::WriteU32BigEndian(sr + 12, ntp_f);
  webrtc::WriteU32BigEndian(sr + 16, rtp_ts);
  webrtc::WriteU32BigEndian(sr + 20, static_cast<u32>(load_u64(&st->count)));
  webrtc::WriteU32BigEndian(sr + 24, static_cast<u32>(load_u64(&st->bytes)));
  u8* sd = sr + kSenderReportSize;
  std::memset(sd, 0, sdes + 2);  // the SDES padding and the two bytes after the element
  sd[0] = 0x81;
  sd[1] = 202;
  webrtc::WriteU16BigEndian(sd + 2, static_cast<u16>(sdes / 4 - 1));
  webrtc::WriteU32BigEndian(sd + 4, ssrc);
  sd[8] = 1;
  sd[9] = static_cast<u8>(n);
  std::memcpy(sd + 10, ins->cname, n);

  pkt->pktz.datalen = len + grow;
  return MNET_OK;
}

// The RTP header's length with its CSRCs and extension; the extension only
// when its length word lies inside the packet.
u16 rtp_header_length(const u8* d, s32 len) {
  if (!d || len < 12) return 0;
  s32 h = 12 + 4 * (d[0] & 0x0F);
  if ((d[0] & 0x10) && len >= h + 4) h += 4 + 4 * webrtc::ReadU16BigEndian(d + h + 2);
  return static_cast<u16>(h);
}

// True when the packet's two-byte-form extension holds element 100 (the
// retransmission element).
bool has_rtx_extension(const u8* d, s32 len) {
  if (!d || len < 12) return false;
  const s32 h = 12 + 4 * (d[0] & 0x0F);
  if (len < h + 4 || !(d[0] & 0x10)) return false;
  const s32 e = 4 * webrtc::ReadU16BigEndian(d + h + 2);
  if (len < h + e + 4 || d[h] != 0x10 || d[h + 1] != 0x00) return false;
  const u8* p = d + h + 4;
  s32 left = e;
  while (left >= 2) {
    if (p[0] == kRtxElementId) return true;
    const s32 step = p[1] + 2;
    p += step;
    left -= step;
  }
  return false;
}

// The packet with the configured CSRC list in `work` (1500 bytes); a list
// already in the packet is replaced rather than left behind the new one,
// where the peer would read it as extension or payload. The new length.
s32 insert_csrc_list(u8* work, const u8* d, s32 len, u8 count, const u32* csrcs) {
  const s32 old = 12 + 4 * (d[0] & 0x0F);
  std::memcpy(work, d, 12);
  work[0] = static_cast<u8>((d[0] & 0xF0) | (count & 0x0F));
  for (u8 i = 0; i < count; ++i) webrtc::WriteU32BigEndian(work + 12 + 4 * i, csrcs[i]);
  const s32 h = 12 + 4 * count;
  std::memcpy(work + h, d + old, static_cast<size_t>(len - old));
  return h + (len - old);
}

// A media packet to the encoder, which keeps a reference while the packet
// is in an open block and may close the block into `out`.
void fec_encode_pkt(webrtc_rtp_ins* ins, mnet_pkt_t* pkt, mnet_pkt_list_t* out) {
  if (ins->fec_encoder) ins->fec_encoder->cache_source_pkt(pkt, out);
}

void release_rest(mnet_pkt_list_t* list) { alfec_pkt_list_release(list); }

// The send crypt object held for one stretch of protection work: the
// engine's RTCP and retransmissions send without the packetizer lock, and a
// re-key (protection off, then on with a new key) replaces the object
// meanwhile. Released before the packets go to the send callback.
class SecOut {
 public:
  explicit SecOut(mnet_packetizer_t* pk) : pk_(pk), sec_(packetizer_hold_sec_out(pk, &gen_)) {}
  ~SecOut() { Release(); }
  SecOut(const SecOut&) = delete;
  SecOut& operator=(const SecOut&) = delete;
  mnet_sec_t* get() const { return sec_; }
  void Release() {
    if (!pk_) return;
    packetizer_release_sec_out(pk_, gen_);
    pk_ = nullptr;
    sec_ = nullptr;
  }

 private:
  mnet_packetizer_t* pk_;
  u32 gen_ = 0;
  mnet_sec_t* sec_;
};

// The copy of a packet at `send_us` protected by `sec`, in *out: 0, or the
// pool's or the protection's code. The packet loses its reference either
// way.
s32 protect_on_copy(webrtc_rtp_ins* ins, mnet_sec_t* sec, mnet_pkt_t* pkt, u64 send_us, mnet_pkt_t** out) {
  mnet_packetizer_t* pk = ins->packetizer;
  const s32 handle = ins->handle();
  *out = nullptr;
  mnet_pkt_t* copy = mnet_entry_alloc_pkt(pk->owner, kMaxPacket);
  if (!copy) {
    MNET_LOG_TRACE_RET(handle, MNET_ENOMEM);
    alfec_pkt_drop(pkt);
    return MNET_ENOMEM;
  }
  const s32 n = pkt->pktz.datalen;
  copy->headroom = 0;
  alfec_pkt_set_data(copy, n, send_us);
  std::memcpy(copy->pktz.data, pkt->pktz.data, static_cast<size_t>(n));
  copy->flags = pkt->flags;
  copy->injected_at = MNET_PKT_TYPE_PACKETIZER;
  mnet_pkt_set_frame_end(copy, mnet_pkt_frame_end(pkt));
  const s32 r = is_rtcp_kind(pkt->flags) ? sec_protect_rtcp(sec, copy) : sec_protect(sec, copy);
  alfec_pkt_drop(pkt);
  if (r != MNET_OK) {
    alfec_pkt_drop(copy);
    MNET_LOG_TRACE_RET(handle, r);
    return r;
  }
  *out = copy;
  return MNET_OK;
}

// Whether a listed packet still needs the send crypt object `sec`: not when
// the list's packets were protected before the encoder took them, and never
// an SRTP stream's repair packet (it combines protected packets already).
bool needs_protection(const mnet_sec_t* sec, const mnet_pkt_t* pkt, bool protected_before) {
  if (!sec || protected_before) return false;
  return !((pkt->flags & ALFEC_PKT_FLAG_REPAIR) && webrtc_rtp_is_srtp(sec));
}

// Sends every listed packet in order at `send_us`: protected on a copy when
// it needs protection, past the entry's send hooks, to the send callback.
// The packets are protected first, all with the one send crypt object held
// for that, then sent. The last hook result (0 normally), or the failure
// that ended the protection (the packets protected before it are sent, the
// ones behind it released).
s32 _send_packets(webrtc_rtp_ins* ins, mnet_pkt_list_t* list, u64 send_us, bool protected_before) {
  mnet_packetizer_t* pk = ins->packetizer;
  mnet_entry_t* entry = pk->owner;
  const s32 handle = ins->handle();
  s32 result = MNET_OK;
  mnet_pkt_list_t ready;
  alfec_pkt_list_init(&ready);
  {
    SecOut sec(pk);
    while (mnet_pkt_t* pkt = alfec_pkt_list_pop(list)) {
      mnet_pkt_t* out = pkt;
      if (needs_protection(sec.get(), pkt, protected_before)) {
        const s32 r = protect_on_copy(ins, sec.get(), pkt, send_us, &out);
        if (r != MNET_OK) {
          release_rest(list);
          result = r;
          break;
        }
      }
      alfec_pkt_list_append(&ready, out);
    }
  }
  const s32 failed = result;
  while (mnet_pkt_t* out = alfec_pkt_list_pop(&ready)) {
    out->pktz.layer_ts = send_us;
    sync_views(out);
    add_u64(&pk->send_data_statis.period_bits, 8ull * static_cast<u64>(out->pktz.datalen));
    if (pk->sendto_cb) {
      const s32 h = hook_call(kHookSend, entry, out, MNET_HOOK_FILTER_PACKETIZER);
      if (h == MNET_ECONSUMED) {
        result = MNET_OK;
      } else {
        result = h;
        pk->sendto_cb(pk->sendto_ctx, out, 0);
      }
      alfec_pkt_drop(out);
    } else {
      alfec_pkt_drop(out);
      MNET_LOG_TRACE_RET(handle, MNET_ERROR);
    }
  }
  return failed != MNET_OK ? failed : result;
}

}  // namespace webrtc_rtp_send

// ---- the path every outgoing packet takes ------------------------------------------------

s32 send_fec_packet(webrtc_rtp_ins* ins, mnet_pkt_list_t& list, bool now) {
  using namespace webrtc_rtp_send;
  mnet_packetizer_t* pk = ins ? ins->packetizer : nullptr;
  mnet_entry_t* entry = pk ? pk->owner : nullptr;
  if (!entry || !pk->sendto_cb) {
    MNET_LOG_TRACE_RET(ins ? ins->handle() : -1, MNET_ERROR);
    alfec_pkt_list_release(&list);
    return MNET_ERROR;
  }
  if (!pk->cfg.strip && entry->data_epid != 0) {
    for (mnet_pkt_t* p = list.head; p; p = p->next)
      if (!is_rtcp_kind(p->flags)) packetizer_add_epid(p, entry->data_epid, FALSE, 0);
  }
  if (now) return _send_packets(ins, &list, mnet_time_us(), false);
  return MNET_OK;
}

s32 send_packet(webrtc_rtp_ins* ins, const int8_t* data, s32 len, u32 flags) {
  using namespace webrtc_rtp_send;
  mnet_packetizer_t* pk = ins ? ins->packetizer : nullptr;
  mnet_entry_t* entry = pk ? pk->owner : nullptr;
  const s32 handle = ins ? ins->handle() : -1;
  if (!entry || !pk->sendto_cb) {
    MNET_LOG_TRACE_RET(handle, MNET_ERROR);
    return MNET_ERROR;
  }
  // Nothing longer than a pool packet is copied.
  if (!data || len <= 0 || len > kMaxPacket) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_pkt_t* pkt = mnet_entry_alloc_pkt(entry, kMaxPacket);
  if (!pkt) {
    MNET_LOG_TRACE_RET(handle, MNET_ENOMEM);
    return MNET_ERROR;
  }
  const bool rtcp = is_rtcp_kind(flags);
  const u8* src = reinterpret_cast<const u8*>(data);
  s32 n = len;
  u8 work[kMaxPacket];
  const mnet_csrc_set_t& cs = pk->cfg.csrc;
  const u8 count = cs.num > MNET_PKTZ_MAX_CSRC ? MNET_PKTZ_MAX_CSRC : cs.num;
  // CSRCs go into RTP only: an RTCP packet has no CSRC list.
  if (!rtcp && count != 0 && mnet_is_audio_ptype(pk->cfg.media_type) && len >= 12 &&
      len >= 12 + 4 * (src[0] & 0x0F)) {
    if (len - 4 * (src[0] & 0x0F) + 4 * count > kMaxPacket) {
      alfec_pkt_drop(pkt);
      MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
      return MNET_EINVAL;
    }
    n = insert_csrc_list(work, src, len, count, cs.csrc);
    src = work;
  }

  const u64 now_us = mnet_time_us();
  pkt->flags = flags;
  pkt->headroom = 0;
  alfec_pkt_set_data(pkt, n, now_us);
  u8* d = pkt->pktz.data;
  std::memcpy(d, src, static_cast<size_t>(n));
  mnet_pkt_set_frame_end(pkt, (!rtcp && !ins->IsAudio && n >= 2 && (d[1] & 0x80)) ? MNET_PKT_FRAME_END : 0);

  if (!pk->cfg.strip) {
    if (rtcp) {
      // Called from the module's own process step: the module lives while it runs, but the
      // receive side may unbind it from this record meanwhile.
      webrtc::ModuleRtpRtcpImpl* module = __atomic_load_n(&ins->rtp_rtcp, __ATOMIC_ACQUIRE);
      const u32 ssrc = module != nullptr ? module->SSRC() : ins->SendParam.ssrc;
      packetizer_add_rtcp_app(pk, pkt, ssrc, ins->IsAudio ? kAudioCapability : kVideoCapability, 0);
      if (entry->fb_epid != 0) packetizer_add_epid(pkt, entry->fb_epid, TRUE, ssrc);
    } else if (entry->data_epid != 0) {
      packetizer_add_epid(pkt, entry->data_epid, FALSE, 0);
    }
  } else if (!rtcp) {
    packetizer_strip_rtp_ext(pkt);
  }
  d = pkt->pktz.data;
  if (!rtcp && pkt->pktz.datalen >= 2) {
    const u8 to = pk->cfg.ptmap[d[1] & 0x7F];
    if (to != MNET_PKTZ_PTYPE_NONE) d[1] = static_cast<u8>((d[1] & 0x80) | (to & 0x7F));
  }
  pkt->injected_at = MNET_PKT_TYPE_PACKETIZER;
  sync_views(pkt);

  mnet_pkt_list_t repairs;
  alfec_pkt_list_init(&repairs);
  // Retransmissions stay out of the encoder: it took their packets the first
  // time (or they carry another SSRC), and out of order they would end the
  // block it has open.
  const bool encode = !rtcp && !(flags & MNET_PKT_FLAG_RETRANSMIT) && ins->fec_encoder;
  // Under SRTP the encoder takes the packet as it goes on the wire.
  bool protect_first;
  {
    SecOut sec(pk);
    protect_first = encode && webrtc_rtp_is_srtp(sec.get());
    if (encode && ins->fec_over_srtp != (protect_first ? 1u : 0u)) {
      // The open block holds packets of the other kind.
      ins->fec_encoder->clear_source_cache();
      ins->fec_over_srtp = protect_first ? 1u : 0u;
    }
    if (protect_first) {
      const s32 r = protect_on_copy(ins, sec.get(), pkt, now_us, &pkt);
      if (r != MNET_OK) return r;
    }
  }
  if (encode) fec_encode_pkt(ins, pkt, &repairs);
  send_fec_packet(ins, repairs, false);

  mnet_pkt_list_t all;
  alfec_pkt_list_init(&all);
  alfec_pkt_list_append(&all, pkt);
  while (mnet_pkt_t* r = alfec_pkt_list_pop(&repairs)) alfec_pkt_list_append(&all, r);
  const s32 r = _send_packets(ins, &all, now_us, protect_first);
  return r == MNET_OK ? len : r;
}

bool webrtc_rtp_is_srtp(const mnet_sec_t* sec) {
  return sec && sec->pkt && sec->pkt->head.type == MNET_CRYPT_PKT_SRTP;
}

// ---- transport operations of the record -----------------------------------------------------

namespace webrtc_rtp_send {

// The module calls its transport with the engine channel's lock held, while
// configuration calls into that channel with the packetizer lock held for
// writing: a wait without bound for the lock could deadlock the two. The
// module's RTP waits for it at most this long (real time, whatever clock the
// library reads) and is dropped with -8 when it stays taken; the module
// sends the next packet as usual.
constexpr u64 kModuleLockWaitUs = 50000;

bool take_module_write_lock(mnet_os_rwlock_t* lock) {
  if (mnet_os_rwlock_trywrlock(lock) == 0) return true;
  const u64 until = mnet_clock_us() + kModuleLockWaitUs;
  const timespec pause{0, 20000};
  while (mnet_clock_us() < until) {
    nanosleep(&pause, nullptr);
    if (mnet_os_rwlock_trywrlock(lock) == 0) return true;
  }
  return false;
}

}  // namespace webrtc_rtp_send

s32 webrtc_rtp_ins::send_rtp_packet(const void* data, s32 len, s32) {
  using namespace webrtc_rtp_send;
  mnet_packetizer_t* pk = packetizer;
  if (!pk || pk == WEBRTC_RTP_POISON) return MNET_ERROR;
  const int8_t* bytes = static_cast<const int8_t*>(data);
  if (has_rtx_extension(reinterpret_cast<const u8*>(data), len))
    return send_packet(this, bytes, len, MNET_PKT_FLAG_RETRANSMIT);
  if (!take_module_write_lock(pk->lock)) {
    MNET_LOG_TRACE_RET(handle(), MNET_EBUSY);
    return MNET_EBUSY;
  }
  const s32 r = send_packet(this, bytes, len, MNET_PKT_FLAG_MEDIA_RTP);
  mnet_os_rwlock_unlock(pk->lock);
  return r;
}

s32 webrtc_rtp_ins::send_rtcp_packet(const void* data, s32 len, s32) {
  using namespace webrtc_rtp_send;
  if (!packetizer || packetizer == WEBRTC_RTP_POISON) return MNET_ERROR;
  return send_packet(this, static_cast<const int8_t*>(data), len, MNET_PKT_FLAG_RTCP_PKT);
}

s32 webrtc_rtp_ins::send_rtcp_packet_ex(const void* data, s32 len, s32, s32 flags) {
  using namespace webrtc_rtp_send;
  if (!packetizer || packetizer == WEBRTC_RTP_POISON) return MNET_ERROR;
  const u32 kind = (flags & 2) ? (MNET_PKT_FLAG_RTCP_PKT | MNET_PKT_FLAG_EXTRA_RTCP) : MNET_PKT_FLAG_RTCP_PKT;
  return send_packet(this, static_cast<const int8_t*>(data), len, kind);
}

namespace webrtc_rtp_send {

// The port and text of a net channel's local address: 0, or -1 when the
// channel is missing or its address is not IPv4/IPv6 with a port.
s32 local_address_of(const mnet_netchannel_t* ch, char* text, u16* port) {
  if (!ch) return MNET_ERROR;
  const mnet_netaddr_t& a = ch->addr.local;
  if (a.type != MNET_NETADDR_IPV4 && a.type != MNET_NETADDR_IPV6) return MNET_ERROR;
  const s32 p = mnet_netaddr_port(&a);
  if (p < 0) return MNET_ERROR;
  *port = static_cast<u16>(p);
  if (text) {
    const void* raw = a.type == MNET_NETADDR_IPV4
                          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&a.addr)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(&a.addr)->sin6_addr);
    if (!inet_ntop(a.addr.ss_family, raw, text, INET6_ADDRSTRLEN)) text[0] = '\0';
  }
  return MNET_OK;
}

bool channel_bound(const mnet_netchannel_t* ch) { return ch && ch->nadp && ch->nadp->sendto.func; }

}  // namespace webrtc_rtp_send

s32 webrtc_rtp_ins::GetLocalAddress(char* ip_text, u16* rtp_port, u16* rtcp_port) {
  using namespace webrtc_rtp_send;
  mnet_entry_t* entry = (packetizer && packetizer != WEBRTC_RTP_POISON) ? packetizer->owner : nullptr;
  if (!entry || !ip_text || !rtp_port || !rtcp_port) return MNET_ERROR;
  if (local_address_of(entry->recv_rtp_channel, ip_text, rtp_port) != MNET_OK) return MNET_ERROR;
  if (local_address_of(entry->recv_rtcp_channel, nullptr, rtcp_port) != MNET_OK) return MNET_ERROR;
  return MNET_OK;
}

s32 webrtc_rtp_ins::IsSendChannelBound() {
  using namespace webrtc_rtp_send;
  mnet_entry_t* entry = (packetizer && packetizer != WEBRTC_RTP_POISON) ? packetizer->owner : nullptr;
  return entry && channel_bound(entry->send_rtp_channel) ? 1 : 0;
}

s32 webrtc_rtp_ins::IsRecvChannelBound() {
  using namespace webrtc_rtp_send;
  mnet_entry_t* entry = (packetizer && packetizer != WEBRTC_RTP_POISON) ? packetizer->owner : nullptr;
  return entry && channel_bound(entry->recv_rtp_channel) ? 1 : 0;
}

// ---- the application path ----------------------------------------------------------------------

s32 webrtc_rtp_app_send(mnet_packetizer_t* pk, mnet_pkt_t* pkt, u32) {
  using namespace webrtc_rtp_send;
  const s32 handle = pk ? packetizer_log_handle(pk) : -1;
  if (!pk || !pkt || pkt->pktz.datalen > kMaxPacket || pkt->pktz.datalen <= 0 || !pkt->pktz.data) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  const s32 room = room_of(pkt);
  if (room <= 0 || pkt->pktz.datalen > room) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  webrtc_rtp_ins* ins = static_cast<webrtc_rtp_ins*>(pk->impl);
  if (!ins) {
    MNET_LOG_TRACE_RET(handle, MNET_ENOTINITED);
    return MNET_ENOTINITED;
  }
  const u8* d = pkt->pktz.data;
  if (pkt->injected_at == MNET_PKT_TYPE_PACKETIZER || !passes_gate(d, pkt->pktz.datalen)) {
    MNET_LOG_TRACE_RET(handle, MNET_ENOTSUPP);
    return MNET_ENOTSUPP;
  }
  const u64 t = pkt->pktz.layer_ts;
  const bool rtcp = packetizer_pkt_is_rtcp(d, pkt->pktz.datalen) != FALSE;
  u32 kind = MNET_PKT_FLAG_RTCP_PKT;
  s32 payload = 0;
  bool embedded = false;
  if (!rtcp) {
    const s32 h = rtp_header_length(d, pkt->pktz.datalen);
    payload = pkt->pktz.datalen > h ? pkt->pktz.datalen - h : 0;
    if (t > load_u64(&pk->send_fb_statis.last_time) + kReportIntervalUs)
      embedded = embed_rtcp_in_rtp(ins, pkt, room < kMaxPacket ? room : kMaxPacket) == MNET_OK;
    kind = MNET_PKT_FLAG_MEDIA_RTP;
  }
  const s32 r = send_packet(ins, reinterpret_cast<const int8_t*>(pkt->pktz.data), pkt->pktz.datalen, kind);
  if (r != MNET_ERROR) {
    if (rtcp || embedded) store_u64(&pk->send_fb_statis.last_time, t);
    if (!rtcp) {
      add_u64(&pk->send_data_statis.count, 1);
      add_u64(&pk->send_data_statis.bytes, static_cast<u64>(payload));
    }
  }
  return r;
}

// ---- a send payload type of another media kind -------------------------------------------------

s32 match_send_rtp_impl(webrtc_rtp_ins* ins, u32 ptype, u32 nptype) {
  using namespace webrtc_rtp_send;
  if (!ins || !ins->packetizer || ins->packetizer == WEBRTC_RTP_POISON) return MNET_EINVAL;
  mnet_packetizer_t* pk = ins->packetizer;
  const s32 h = ins->handle();
  const u32 pt = ptype & 0xFF;
  const u32 old = ins->SendParam.ptype;
  if (pt == old) return MNET_OK;
  const bool same_kind = (is_webrtc_video_ptype(pt) && is_webrtc_video_ptype(old)) ||
                         (is_webrtc_audio_ptype(pt) && is_webrtc_audio_ptype(old));
  if (same_kind || (pt & 0x80)) {
    if ((ptype & 0xFFFF) <= 127) {
      ins->SendParam.ptype = ptype & 0xFFFF;
      pk->cfg.media_type = ptype & 0xFFFF;
    }
    if (nptype <= 127) ins->SendParam.nptype = nptype;
    return MNET_OK;
  }

  MNET_LOG_I(nullptr, h, "switch send rtp impl: h=%d pt(old=%u new=%u)\n", h, old, pt);
  mnet_os_rwlock_unlock(pk->lock);
  const u32 old_media = pk->cfg.media_type;
  pk->cfg.media_type = pt;
  s32 r = packetizer_create_instance_impl(pk);
  if (r != MNET_OK) {
    pk->cfg.media_type = old_media & 0xFF;
    mnet_os_rwlock_wrlock(pk->lock);
    MNET_LOG_E(nullptr, h, "create new instance fail %ld\n", static_cast<long>(r));
    return r;
  }
  // The new implementation's record is in impl now; this one carries on
  // only until it is unbound and deleted below.
  r = packetizer_set_send_ptype(pk, ptype, nptype);
  if (r == MNET_OK && ins->SendParam.enabled == 1) {
    pk->running = 0;
    r = packetizer_start_send(pk);
  }
  if (r == MNET_OK && ins->cname[0] != '\0')
    r = packetizer_set_avsync_id(pk, ins->cname, static_cast<s32>(strnlen(ins->cname, WEBRTC_RTP_CNAME_LEN)));
  if (r == MNET_OK) {
    packetizer_set_keyframe_request_cb(pk, pk->cfg.keyframe_request_cb, pk->cfg.keyframe_request_ctx);
    packetizer_enable_send_fec(pk, pk->cfg.fec_enable);
  }
  if (r != MNET_OK) {
    mnet_os_rwlock_wrlock(pk->lock);
    MNET_LOG_TRACE_RET(h, r);
    return r;
  }
  mnet_os_rwlock_wrlock(pk->lock);

  const s32 ch_id = pk->cfg.channel_id;
  if (ins->IsAudio) {
    if (webrtc::MnetVoc* ch = mnet_get_audio_channel(ch_id)) {
      ch->SetRtpIns(nullptr);
      MNET_LOG_I(nullptr, h, "clear webrtc audio channel transport: h=%d\n", h);
      mnet_put_audio_channel(ch_id);
    }
  } else if (webrtc::MnetVic* ch = mnet_get_video_channel(ch_id)) {
    ch->SetRtpIns(nullptr);
    MNET_LOG_I(nullptr, h, "clear webrtc video channel transport: h=%d\n", h);
    mnet_put_video_channel(ch_id);
  }
  ins->DestroyRtpStack();
  delete ins->header_parser;
  ins->header_parser = nullptr;
  ins->packetizer = WEBRTC_RTP_POISON;
  MNET_LOG_I(nullptr, h, "delete rtp instance: type=webrtc h=%d ins=%p\n", h, static_cast<void*>(ins));
  delete ins;
  return MNET_PKTZ_ESWITCHED;
}
