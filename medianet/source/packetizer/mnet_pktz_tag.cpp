// Packet tagging (the endpoint id on RTP and RTCP, the capability report on
// receiver reports), the removal of received RTP header extensions and the
// limiter of stack switches.

#include "source/packetizer/mnet_pktz_tag.h"

#include <cstring>

#include "core/mnet_entry.h"
#include "source/packetizer/mnet_packetizer.h"

namespace mnet_pktz_tag {

void put16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
void put32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}
void put64(u8* p, u64 v) {
  put32(p, static_cast<u32>(v >> 32));
  put32(p + 4, static_cast<u32>(v));
}
u16 get16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }

// The largest length the packet's view may reach: 1500 bytes, and no more
// than its data area holds after the view's start; -1 when the view lies
// outside the data area.
s32 limit_of(const mnet_pkt_t* pkt) {
  const u8* begin = pkt->data;
  const u8* at = pkt->pktz.data;
  if (!at || pkt->capacity <= 0 || at < begin || at > begin + pkt->capacity) return -1;
  const s32 room = static_cast<s32>(begin + pkt->capacity - at);
  return room < MNET_PKTZ_MAX_PKT ? room : MNET_PKTZ_MAX_PKT;
}

// Offset of the first byte after the fixed header and CSRC list; -1 when
// the packet is shorter.
s32 rtp_header_len(const u8* p, s32 len) {
  if (len < 12) return -1;
  const s32 h = 12 + 4 * (p[0] & 0x0F);
  return h <= len ? h : -1;
}

}  // namespace mnet_pktz_tag

s32 packetizer_add_epid(mnet_pkt_t* pkt, u64 id, BOOL32 rtcp, u32 ssrc) {
  using namespace mnet_pktz_tag;
  if (!pkt || !pkt->pktz.data || pkt->pktz.datalen < 0) return MNET_EINVAL;
  u8* p = pkt->pktz.data;
  const s32 len = pkt->pktz.datalen;
  const s32 limit = limit_of(pkt);
  if (limit < len) return MNET_EINVAL;
  if (rtcp) {
    if (len + MNET_PKTZ_EPID_APP_SIZE > limit) return MNET_ERROR;
    std::memmove(p + MNET_PKTZ_EPID_APP_SIZE, p, static_cast<size_t>(len));
    p[0] = (pkt->flags & MNET_PKT_FLAG_EXTRA_RTCP) ? 0x9E : 0x9F;
    p[1] = 204;
    put16(p + 2, 4);
    put32(p + 4, ssrc);
    std::memcpy(p + 8, "epid", 4);
    put64(p + 12, id);
    pkt->pktz.datalen = len + MNET_PKTZ_EPID_APP_SIZE;
    return MNET_OK;
  }
  const s32 h = rtp_header_len(p, len);
  if (h < 0) return MNET_EINVAL;
  if (p[0] & 0x10) {
    if (h + 4 > len) return MNET_EINVAL;
    const u16 words = get16(p + h + 2);
    const s32 end = h + 4 + 4 * words;
    if (end > len) return MNET_EINVAL;
    if (len + MNET_PKTZ_EPID_ELEM_SIZE > limit) return MNET_ERROR;
    std::memmove(p + end + MNET_PKTZ_EPID_ELEM_SIZE, p + end, static_cast<size_t>(len - end));
    u8* e = p + end;
    e[0] = MNET_PKTZ_EPID_EXT_ID;
    e[1] = 0x0A;
    e[2] = 0;
    e[3] = 0;
    put64(e + 4, id);
    put16(p + h + 2, static_cast<u16>(words + 3));
    pkt->pktz.datalen = len + MNET_PKTZ_EPID_ELEM_SIZE;
    return MNET_OK;
  }
  if (len + MNET_PKTZ_EPID_EXT_SIZE > limit) return MNET_ERROR;
  std::memmove(p + h + MNET_PKTZ_EPID_EXT_SIZE, p + h, static_cast<size_t>(len - h));
  u8* e = p + h;
  e[0] = 0x10;
  e[1] = 0x00;
  put16(e + 2, 3);
  e[4] = MNET_PKTZ_EPID_EXT_ID;
  e[5] = 0x0A;
  e[6] = 0;
  e[7] = 0;
  put64(e + 8, id);
  p[0] |= 0x10;
  pkt->pktz.datalen = len + MNET_PKTZ_EPID_EXT_SIZE;
  return MNET_OK;
}

s32 packetizer_add_rtcp_app(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 ssrc, u32 word1, u32 word2) {
  using namespace mnet_pktz_tag;
  if (!ins || !pkt || !pkt->pktz.data || pkt->pktz.datalen < 0) return MNET_EINVAL;
  u8* p = pkt->pktz.data;
  const s32 len = pkt->pktz.datalen;
  const s32 limit = limit_of(pkt);
  if (limit < len) return MNET_EINVAL;
  if (len + MNET_PKTZ_QUOR_APP_SIZE > limit) return MNET_ERROR;
  if (len < 2 || p[1] != 201) return MNET_ERROR;
  const u64 now = pkt->pktz.layer_ts;
  u64 last = __atomic_load_n(&ins->cfg.app_time, __ATOMIC_ACQUIRE);
  do {
    if (now - last < MNET_PKTZ_APP_PERIOD_US) return MNET_ERROR;
  } while (!__atomic_compare_exchange_n(&ins->cfg.app_time, &last, now, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE));
  u8* a = p + len;
  a[0] = 0x9D;
  a[1] = 204;
  put16(a + 2, 4);
  put32(a + 4, ssrc);
  std::memcpy(a + 8, "quor", 4);
  put32(a + 12, word1);
  put32(a + 16, word2);
  pkt->pktz.datalen = len + MNET_PKTZ_QUOR_APP_SIZE;
  return MNET_OK;
}

s32 packetizer_strip_rtp_ext(mnet_pkt_t* pkt) {
  using namespace mnet_pktz_tag;
  if (!pkt || !pkt->pktz.data || pkt->pktz.datalen <= 0) return MNET_EINVAL;
  u8* p = pkt->pktz.data;
  const s32 len = pkt->pktz.datalen;
  if (!(p[0] & 0x10)) return MNET_OK;
  const s32 h = rtp_header_len(p, len);
  if (h < 0 || h + 4 > len) return MNET_EINVAL;
  const s32 ext = 4 + 4 * get16(p + h + 2);
  if (h + ext > len) return MNET_EINVAL;
  p[0] &= static_cast<u8>(~0x10);
  std::memmove(p + h, p + h + ext, static_cast<size_t>(len - h - ext));
  pkt->pktz.datalen = len - ext;
  return MNET_OK;
}

s32 packetizer_check_switch_limit(mnet_packetizer_t* ins, u64 now_us, u32 ssrc, u32 pt) {
  if (!ins || now_us == 0) return MNET_EINVAL;
  auto new_window = [&] {
    return ins->cfg.switch_time == 0 || now_us > ins->cfg.switch_time + MNET_PKTZ_SWITCH_WINDOW_US;
  };
  auto limited = [&] { return !new_window() && ins->cfg.switch_cnt >= MNET_PKTZ_SWITCH_MAX; };
  mnet_os_rwlock_rdlock(ins->lock);
  const bool refused = limited();
  mnet_os_rwlock_unlock(ins->lock);
  if (!refused) {
    mnet_os_rwlock_wrlock(ins->lock);
    // Another thread may have counted a switch between the two holds.
    const bool late_refusal = limited();
    if (!late_refusal) {
      if (new_window()) {
        ins->cfg.switch_time = now_us;
        ins->cfg.switch_cnt = 1;
      } else {
        ins->cfg.switch_cnt = static_cast<u16>(ins->cfg.switch_cnt + 1);
      }
    }
    mnet_os_rwlock_unlock(ins->lock);
    if (!late_refusal) return MNET_OK;
  }
  mnet_kf_printf("[h=%d] Switch channel limited (ssrc=0x%x pt=%d)!\n", ins->cfg.channel_id, ssrc,
                 static_cast<int>(static_cast<u8>(pt)));
  return MNET_PKTZ_ERATELIMIT;
}
