// Classification of received datagrams: the RTP header, the RTP header
// extension elements, the RTCP compound walk and the switch's SIP-mode
// header with its identity element. Every read is bounded by pkt->len.

#include <cstring>

#include "ds_internal.h"

namespace {

// An endpoint id: network order unless the module's byte-order switch is set.
inline uint64_t dsClassifyRdEpId(const uint8_t* p) {
  uint64_t v = 0;
  if (__atomic_load_n(&g_dsByteOrderSwitch, __ATOMIC_RELAXED)) {
    std::memcpy(&v, p, sizeof(v));
    return v;
  }
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

constexpr uint16_t kDsExtProfileIds = 0x1000;
constexpr uint8_t kDsExtRed = 99;
constexpr uint8_t kDsExtRtx = 100;
constexpr uint8_t kDsExtFec = 105;
constexpr uint8_t kDsExtEpId1 = 110;
constexpr uint8_t kDsExtEpId2 = 111;
constexpr uint8_t kDsRtcpSr = 200;
constexpr uint8_t kDsRtcpApp = 204;
constexpr uint8_t kDsRtcpPsfb = 206;
constexpr uint8_t kDsSipIdentity1 = 42;
constexpr uint8_t kDsSipIdentity2 = 43;

void dsClassifyResetParse(TDSPktInfo* pkt) {
  pkt->epId = 0;
  pkt->epIdOffset = 0;
  pkt->bFec = pkt->bRtx = pkt->bRed = 0;
  pkt->bFir = 0;
  pkt->rtcpCount = 0;
  pkt->payloadLen = 0;
  pkt->pt = pkt->marker = 0;
  pkt->timestamp = pkt->ssrc = 0;
  pkt->seq = 0;
  pkt->bPadding = pkt->bExt = 0;
  pkt->extProfile = 0;
  pkt->extLen = pkt->extOffset = 0;
  pkt->hdrLen = 0;
}

// The extension elements of profile 0x1000: id, length L, L bytes, then
// zero padding. An element running past the extension ends the walk.
void dsClassifyWalkExt(TDSPktInfo* pkt) {
  const uint8_t* d = pkt->data;
  uint32_t pos = pkt->extOffset + 4;
  const uint32_t end = pos + pkt->extLen;
  while (pos < end) {
    const uint8_t id = d[pos];
    if (id == 0) {  // padding
      ++pos;
      continue;
    }
    if (pos + 2 > end) break;
    const uint32_t l = d[pos + 1];
    if (pos + 2 + l > end) break;
    switch (id) {
      case kDsExtRed: pkt->bRed = 1; break;
      case kDsExtRtx: pkt->bRtx = 1; break;
      case kDsExtFec: pkt->bFec = 1; break;
      case kDsExtEpId1:
      case kDsExtEpId2:
        // The id sits 4 bytes into the element; a shorter element carries none.
        if (pkt->epIdOffset == 0 && 4 + 8 <= 2 + l) {
          pkt->epId = dsClassifyRdEpId(d + pos + 4);
          pkt->epIdOffset = pos;
        }
        break;
      default: break;
    }
    pos += 2 + l;
  }
}

uint8_t dsClassifyRtcp(TDSPktInfo* pkt) {
  const uint8_t* d = pkt->data;
  const uint32_t len = pkt->len;
  uint32_t pos = 0;
  bool appEpId = false;
  while (pos + 4 <= len && pkt->rtcpCount < kDsMaxRtcpPkts) {
    const uint32_t size = 4u * (static_cast<uint32_t>(dsRd16(d + pos + 2)) + 1u);
    if (size > len - pos) break;
    TDSRtcpPktInfo& r = pkt->rtcp[pkt->rtcpCount++];
    r.type = d[pos + 1];
    r.fmt = d[pos] & 0x1F;
    r.size = static_cast<uint16_t>(size);
    r.offset = static_cast<uint16_t>(pos);
    if (r.type == kDsRtcpPsfb && r.fmt == 4 && size >= 20) pkt->bFir = 1;
    if (r.type == kDsRtcpApp && (r.fmt == 30 || r.fmt == 31) && size == 20) {
      // The first identifier packet of the compound names the endpoint; the
      // send side cuts or rewrites that one (at epIdOffset).
      if (!appEpId) {
        pkt->epId = dsClassifyRdEpId(d + pos + 12);
        pkt->epIdOffset = pos + 12;  // the id's own offset (never 0)
      }
      if (r.fmt == 30) pkt->bFec = 1;
      appEpId = true;
    }
    pos += size;
  }
  if (pkt->rtcpCount == 0) return DS_PKT_RTCP_HOLE;
  if (pkt->rtcpCount == 1 && len == 20 && appEpId) return DS_PKT_RTCP_HOLE_EPID;
  if (pkt->rtcpCount == 1 && len == 28 && pkt->rtcp[0].type == kDsRtcpSr && pkt->rtcp[0].size == 28)
    return DS_PKT_RTCP_HOLE;
  return DS_PKT_RTCP;
}

bool dsClassifyStreamMatch(const TDSRule* rule, const TDSPktInfo* pkt) {
  if (!rule || !rule->dstInfo) return false;
  const TDSBindRtpDstInfo* di = rule->dstInfo;
  return di->lastValid && di->lastSsrc == pkt->ssrc && di->lastPt == pkt->pt;
}

const TDSRule* dsClassifyFirstRule(const TDSFwList* list) {
  if (!list || DsListEmpty(&list->rules)) return nullptr;
  return DsListEntry<TDSRule, &TDSRule::link>(list->rules.next);
}

// Copies a SIP identity value with its terminating NUL, cut to 63 characters.
void dsClassifyCopyIdent(char* out, const uint8_t* v, uint32_t n) {
  if (n > 63) n = 63;
  std::memcpy(out, v, n);
  out[n] = '\0';
}

}  // namespace

bool dsIsRtcpPt(uint8_t pt) { return pt == 192 || pt == 195 || (pt >= 200 && pt <= 207); }

int ParseRtpHdr(TDSPktInfo* pkt) {
  if (!pkt || !pkt->data || pkt->len < 12) return 0;
  const uint8_t* d = pkt->data;
  const uint32_t len = pkt->len;
  pkt->bPadding = (d[0] & 0x20) ? 1 : 0;
  pkt->bExt = (d[0] & 0x10) ? 1 : 0;
  uint32_t off = 12 + 4u * (d[0] & 0x0F);
  if (len < off) {
    dsLog(DS_LOG_ERR, "ParseRtpHdr offset[%d] DataLen[%d] ", static_cast<int>(off), static_cast<int>(len));
    return 0;
  }
  pkt->pt = d[1] & 0x7F;
  pkt->marker = (d[1] & 0x80) ? 1 : 0;
  pkt->seq = dsRd16(d + 2);
  pkt->timestamp = dsRd32(d + 4);
  pkt->ssrc = dsRd32(d + 8);
  pkt->extProfile = 0;
  pkt->extLen = 0;
  pkt->extOffset = 0;
  if (pkt->bExt) {
    // The extension header itself must be there before its length is read.
    const uint32_t extLen = (len >= off + 4) ? 4u * dsRd16(d + off + 2) : 0;
    if (len < off + 4 || len < off + 4 + extLen) {
      dsLog(DS_LOG_ERR, "ParseRtpHdr ext_len[%d] offset[%d] DataLen[%d] ", static_cast<int>(extLen),
            static_cast<int>(off), static_cast<int>(len));
      return 0;
    }
    pkt->extOffset = off;
    pkt->extProfile = dsRd16(d + off);
    pkt->extLen = extLen;
    off += 4 + extLen;
  }
  pkt->hdrLen = off;
  pkt->payloadLen = len - off;
  return 1;
}

bool dsIsForwardedStream(TDSRcvGrp* grp, const TDSPktInfo* pkt) {
  if (!grp || !pkt) return false;
  if (grp->rtpDecrypt && dsClassifyStreamMatch(dsClassifyFirstRule(&grp->rtpDecrypt->list), pkt)) return true;
  if (grp->bRtpDstUnknow) {
    const TDSRule* r = &grp->rtpDstUnknown;
    const uint64_t dstId = r->dst ? r->dst->id : r->dstRaw.id;
    if (dstId == 0 && (dsAddrEqual(&r->src.addr, &pkt->src) || dsEpIsAny(&r->src)) &&
        dsClassifyStreamMatch(r, pkt))
      return true;
  }
  if (grp->rtpByAddr.Created()) {
    TDSSrcItem* item = dsFindSrcByAddr(&grp->rtpByAddr, &pkt->src);
    if (item && dsClassifyStreamMatch(dsClassifyFirstRule(&item->list), pkt)) return true;
  }
  return dsClassifyStreamMatch(dsClassifyFirstRule(&grp->rtpAny.list), pkt);
}

bool dsIsSingleSr28(const TDSPktInfo* pkt) {
  return pkt && pkt->data && pkt->len == 28 && pkt->data[1] == kDsRtcpSr && dsRd16(pkt->data + 2) == 6;
}

int dsClassifyHeader(TDSPktInfo* pkt) {
  if (!pkt || !pkt->data) return 0;
  dsClassifyResetParse(pkt);
  pkt->bRtcp = 0;
  const uint8_t* d = pkt->data;
  if (pkt->len < 4 || (d[0] & 0xC0) != 0x80) return 0;
  if (dsIsRtcpPt(d[1])) {
    pkt->bRtcp = 1;
    return 1;
  }
  return ParseRtpHdr(pkt);
}

int dsClassifyKind(TDSRcvGrp* grp, TDSPktInfo* pkt) {
  if (!pkt || !pkt->data) return 0;
  if (pkt->bRtcp) {
    pkt->kind = dsClassifyRtcp(pkt);
    return pkt->kind;
  }
  if (pkt->bExt && pkt->extProfile == kDsExtProfileIds && pkt->extLen > 0) dsClassifyWalkExt(pkt);
  if (pkt->payloadLen > 0) {
    pkt->kind = DS_PKT_RTP;
  } else if (pkt->epIdOffset != 0) {
    pkt->kind = (grp && dsIsOwnMedia(grp, pkt)) ? DS_PKT_RTP : DS_PKT_RTP_HOLE_EPID;
  } else {
    pkt->kind = dsIsForwardedStream(grp, pkt) ? DS_PKT_RTP : DS_PKT_RTP_HOLE;
  }
  return pkt->kind;
}

int dsClassifyDatagram(TDSRcvGrp* grp, TDSPktInfo* pkt) {
  if (!dsClassifyHeader(pkt)) return 0;
  dsClassifyKind(grp, pkt);
  return 1;
}

int dsParsePacketKind(TDSRcvGrp* grp, TDSPktInfo* pkt) {
  if (!pkt || !pkt->data) return 0;
  dsClassifyResetParse(pkt);
  if (!pkt->bRtcp && !ParseRtpHdr(pkt)) {
    pkt->kind = DS_PKT_UNKNOWN;
    return 0;
  }
  return dsClassifyKind(grp, pkt);
}

int dsParseSipPacket(TDSPktInfo* pkt) {
  if (!pkt || !pkt->data) return 0;
  const uint8_t* d = pkt->data;
  const uint32_t len = pkt->len;
  pkt->identityOffset = 0;
  pkt->bHasE164 = pkt->bHasCallId = 0;
  pkt->e164[0] = pkt->callId[0] = '\0';
  if (len <= 11 || (d[0] & 0xE0) != 0x20) return 0;
  pkt->confId = dsRd32(d + 4);
  pkt->userId = dsRd16(d + 10);
  pkt->kind = (d[1] == 11) ? DS_PKT_SIP_HUB : DS_PKT_SIP;
  uint32_t pos = 12;
  while (pos + 2 <= len) {
    const uint32_t elen = ((static_cast<uint32_t>(d[pos + 1]) + 3u) % 256u) & ~3u;
    if (elen == 0 || elen > len - pos) break;
    const uint8_t type = d[pos];
    if (type != kDsSipIdentity1 && type != kDsSipIdentity2) {
      pos += elen;
      continue;
    }
    pkt->identityOffset = pos;
    if (elen > 7) {
      uint32_t count = dsRd16(d + pos + 2);
      const uint32_t end = pos + elen;
      uint32_t ip = pos + 4;
      while (count > 0 && ip + 3 <= end) {
        const uint8_t itype = d[ip];
        const uint32_t ilen = dsRd16(d + ip + 1);
        if (ilen > end - (ip + 3)) break;  // an item may not run past its element
        const uint8_t* v = d + ip + 3;
        if (itype == 2 && !pkt->bHasE164) {
          dsClassifyCopyIdent(pkt->e164, v, ilen);
          pkt->bHasE164 = 1;
        } else if (itype == 1 && !pkt->bHasCallId) {
          dsClassifyCopyIdent(pkt->callId, v, ilen);
          pkt->bHasCallId = 1;
        }
        ip += 3 + ilen;
        --count;
      }
    }
    break;
  }
  return 1;
}
