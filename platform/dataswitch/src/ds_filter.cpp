// Frame filters of a source (SSRC-change detector, key-frame switch), the
// RTCP key-frame-request filter, the destination's key-frame gate, and the
// key-frame tests they rest on. All run on the instance task.

#include <cstring>

#include "ds_internal.h"

namespace {

constexpr uint64_t kDsSsrcChgT1Ms = 5000;
constexpr uint64_t kDsSsrcChgT2Ms = 15000;


void dsFilterFillEvt(TDSFrameEvt* evt, uint32_t type, const TDSSrcItem* item, const TDSPktInfo* pkt) {
  std::memset(evt, 0, sizeof(*evt));
  evt->type = type;
  dsEpHead(&item->src, &evt->src);
  evt->src.addr = pkt->src;
  evt->srcAddr = pkt->src;
  evt->dsRtpSId = pkt->grp ? pkt->grp->id : 0;
  evt->payloadType = pkt->pt;
  evt->timestamp = pkt->timestamp;
  evt->ssrc = pkt->ssrc;
  evt->seq = pkt->seq;
  evt->one = 1;
}

int dsFilterKeyFrame(TDSSrcItem* item, TDSPktInfo* pkt) {
  TDSSrcFilterState& f = item->filt;
  const TDSFrameCbAttr* a = item->src.ptFrameCbAttr;
  if ((f.kfSwitched && f.kfSsrc == pkt->ssrc) || !a || !a->pdsFrameEvtCB) return 0;
  TDSFrameEvt evt;
  dsFilterFillEvt(&evt, 2, item, pkt);
  evt.isKeyFrame = IsKeyFrame(pkt) ? 1 : 0;
  uint32_t out = 0;
  a->pdsFrameEvtCB(a->pAppData, &evt, &out);
  dsLog(11, "filterKeyFrame dsRtpSId[%x] bIFrame[%d] curSSRC[%d] ssrc[%d] cb bIsSwitch [%d]!\n", evt.dsRtpSId,
        static_cast<int>(evt.isKeyFrame), static_cast<int>(f.kfSsrc), static_cast<int>(pkt->ssrc),
        static_cast<int>(out));
  if (out == 0) return 1;
  f.kfSsrc = pkt->ssrc;
  f.kfSwitched = 1;
  return 0;
}

void dsFilterSsrcReset(TDSSrcFilterState& f, uint64_t nowUs) {
  f.scStatus = 0;
  f.scLastRecvUs = nowUs;
  f.scDetectStartUs = 0;
  f.scPrevSsrc = 0;
  f.scPrevSsrcUs = 0;
}

// Times kept in microseconds, compared and printed in milliseconds.
void dsFilterSsrcChg(TDSSrcItem* item, TDSPktInfo* pkt) {
  TDSSrcFilterState& f = item->filt;
  const uint64_t nowUs = pkt->recvUs;
  const uint64_t nowMs = nowUs / 1000;
  auto ms = [](uint64_t us) { return static_cast<unsigned long long>(us / 1000); };
  if (!f.scStarted) {
    dsLog(11, "filterSSRCChg set ssrc chg start ssrc[%x]!\n", pkt->ssrc);
    f.scStarted = 1;
    f.scCurSsrc = pkt->ssrc;
    dsFilterSsrcReset(f, nowUs);
    return;
  }
  if (pkt->ssrc == f.scCurSsrc) {
    dsLog(11,
          "filterSSRCChg ssrc not chn curSSRC[%x] preSSRC[%x] status[%d] recvTime[%llu] detectStartMs[%llu] "
          "preSSRCMs[%llu]!\n",
          f.scCurSsrc, f.scPrevSsrc, f.scStatus, static_cast<unsigned long long>(nowMs), ms(f.scDetectStartUs),
          ms(f.scPrevSsrcUs));
    if (f.scStatus == 0) {
      f.scLastRecvUs = nowUs;
      return;
    }
    if (nowMs - ms(f.scPrevSsrcUs) > kDsSsrcChgT1Ms) {
      dsFilterSsrcReset(f, nowUs);
      return;
    }
    f.scLastRecvUs = nowUs;
    if (f.scStatus == 1 && nowMs - ms(f.scDetectStartUs) > kDsSsrcChgT2Ms) f.scStatus = 2;
    if (f.scStatus != 2) return;
  } else {
    dsLog(11,
          "filterSSRCChg ssrc chn curSSRC[%x] preSSRC[%x] status[%d] recvTime[%llu] detectStartMs[%llu] "
          "preSSRCMs[%llu]!\n",
          f.scCurSsrc, f.scPrevSsrc, f.scStatus, static_cast<unsigned long long>(nowMs), ms(f.scDetectStartUs),
          ms(f.scPrevSsrcUs));
    f.scPrevSsrc = f.scCurSsrc;
    f.scPrevSsrcUs = f.scLastRecvUs;
    f.scCurSsrc = pkt->ssrc;
    f.scLastRecvUs = nowUs;
    if (f.scStatus == 0) {
      f.scStatus = 1;
      f.scDetectStartUs = nowUs;
      return;
    }
    if (f.scStatus == 1) {
      if (nowMs - ms(f.scDetectStartUs) > kDsSsrcChgT2Ms) {
        f.scStatus = 2;
      } else {
        return;
      }
    }
  }
  // Confirmed: the source keeps alternating between SSRCs.
  const TDSFrameCbAttr* a = item->src.ptFrameCbAttr;
  if (a && a->pdsFrameEvtCB) {
    dsLog(11,
          "filterSSRCChg cb invoke curSSRC[%x] preSSRC[%x] status[%d] recvTime[%llu] detectStartMs[%llu] "
          "preSSRCMs[%llu]!\n",
          f.scCurSsrc, f.scPrevSsrc, f.scStatus, static_cast<unsigned long long>(nowMs), ms(f.scDetectStartUs),
          ms(f.scPrevSsrcUs));
    TDSFrameEvt evt;
    dsFilterFillEvt(&evt, 1, item, pkt);
    uint32_t out = 0;
    a->pdsFrameEvtCB(a->pAppData, &evt, &out);
  }
  dsFilterSsrcReset(f, nowUs);
}

}  // namespace

int dsIsH261KeyFrame(const uint8_t* p, uint32_t n) { return (p && n >= 1 && (p[0] & 0x02)) ? 1 : 0; }

int dsIsH263KeyFrame(const uint8_t* p, uint32_t n) {
  if (!p || n < 1) return 0;
  if (p[0] & 0x80) return (n >= 8 && !(p[0] & 0x40) && !(p[4] & 0x80)) ? 1 : 0;
  return (n >= 2 && !(p[1] & 0x10)) ? 1 : 0;
}

int dsIsH264KeyFrame(const uint8_t* p, uint32_t n) {
  if (!p || n < 1) return 0;
  uint8_t nal = p[0] & 0x1F;
  if (nal == 28) {  // FU-A: the FU header names the NAL
    if (n < 2) return 0;
    nal = p[1] & 0x1F;
  }
  return (nal == 5 || nal == 7 || nal == 8) ? 1 : 0;
}

int dsIsH265KeyFrame(const uint8_t* p, uint32_t n) {
  if (!p || n < 1) return 0;
  uint8_t nal = (p[0] >> 1) & 0x3F;
  if (nal == 49) {  // FU: the third byte names the NAL
    if (n < 3) return 0;
    nal = p[2] & 0x3F;
  }
  return (nal == 19 || nal == 20 || (nal >= 32 && nal <= 34)) ? 1 : 0;
}

int dsIsExtKeyFrame(const uint8_t* ext, uint32_t extLen) { return (ext && extLen >= 4 && ext[2] == 1) ? 1 : 0; }

int IsKeyFrame(uint32_t payloadType, const uint8_t* pkt, uint32_t len) {
  if (!pkt || len <= 11) return 0;
  uint32_t off = 12 + 4u * (pkt[0] & 0x0F);
  if (len < off) {
    dsLog(DS_LOG_ERR, "IsKeyFrame offset[%d] nSize[%d] ", static_cast<int>(off), static_cast<int>(len));
    return 0;
  }
  const uint8_t* ext = nullptr;
  uint32_t extLen = 0;
  if (pkt[0] & 0x10) {
    if (len - off < 8) return 0;
    extLen = 4u * dsRd16(pkt + off + 2);
    if (extLen > len - off - 4) return 0;  // an extension past the packet: nothing to test
    ext = pkt + off + 4;
    off += 4 + extLen;
  }
  const uint8_t* p = pkt + off;
  const uint32_t n = len - off;
  switch (payloadType) {
    case 31: return dsIsH261KeyFrame(p, n);
    case 33:
    case 97: return dsIsExtKeyFrame(ext, extLen);
    case 34: return dsIsH263KeyFrame(p, n);
    case 105:
    case 106: return dsIsH264KeyFrame(p, n);
    case 108: return dsIsH265KeyFrame(p, n);
    default: return 1;
  }
}

int IsKeyFrame(const TDSPktInfo* pkt) { return pkt ? IsKeyFrame(pkt->pt, pkt->data, pkt->len) : 0; }

int dsRunFrameFilters(CSockSwitch*, TDSSrcItem* item, TDSPktInfo* pkt) {
  if (!item || !pkt || pkt->bRtcp) return 0;
  const TDSFrameCbAttr* a = item->src.ptFrameCbAttr;
  if (!(item->src.flags & DS_EP_FRAMECB) || !a || pkt->bFrameFiltered) return 0;
  pkt->bFrameFiltered = 1;
  if (a->type & DS_FRAMECB_SSRC_CHANGE) dsFilterSsrcChg(item, pkt);
  if (a->type & DS_FRAMECB_KEYFRAME_SWITCH) return dsFilterKeyFrame(item, pkt);
  return 0;
}

void dsRunRtcpKfrFilter(CSockSwitch*, TDSSrcItem* item, TDSPktInfo* pkt) {
  if (!item || !pkt) return;
  TDSKfrAttr* a = item->src.ptKfrAttr;
  if (!(item->src.flags & DS_EP_KFR) || !a || pkt->bKfrDone) return;
  pkt->bKfrDone = 1;
  if (!pkt->bRtcp) return;
  pkt->bDropKfr = 0;
  if (pkt->bFir) pkt->bDropKfr = a->isDropKFR ? 1 : 0;
  if (dsLogLevelOn(10)) {
    char g[128], s[128];
    const sockaddr_storage* ga = pkt->grp ? &pkt->grp->sock.addr : &pkt->dst;
    const char* gt = dsAddrToStr(ga, g, sizeof(g));
    const char* st = dsAddrToStr(&pkt->src, s, sizeof(s));
    dsLog(10, "filterRtcp kfr! grp info addr[%s] src info addr[%s]\n", gt ? gt : "", st ? st : "");
  }
  dsLog(10, "filterRtcp rtcp_num[%u] DataLen[%u]!!\n", static_cast<unsigned>(pkt->rtcpCount), pkt->len);
  for (uint32_t k = 0; k < pkt->rtcpCount && k < kDsMaxRtcpPkts; ++k) {
    const TDSRtcpPktInfo& r = pkt->rtcp[k];
    if (r.type != 206 || r.fmt != 4 || r.size < 12) continue;
    // The walk of the compound bounded offset + size by the datagram.
    if (static_cast<uint32_t>(r.offset) + r.size > pkt->len) continue;
    const uint8_t* p = pkt->data + r.offset;
    const uint32_t lenWord = dsRd16(p + 2);
    const uint32_t firNum = lenWord >= 2 ? (lenWord - 2) / 2 : 0;
    dsLog(10, "filterRtcp rtcp_pos[%d] fir_num[%u] !!\n", static_cast<int>(k), firNum);
    const uint32_t senderSsrc = dsRd32(p + 4);
    const uint32_t mediaSsrc = dsRd32(p + 8);
    for (uint32_t i = 0; i < firNum && 12 + 8 * i + 8 <= r.size; ++i) {
      const uint32_t ssrc = dsRd32(p + 12 + 8 * i);
      const uint8_t seq = p[16 + 8 * i];
      dsLog(10, "filterRtcp packet_ssrc[%x] media_ssrc[%x] ssrc[%x] sequence[%x]!!\n", senderSsrc, mediaSsrc, ssrc,
            static_cast<unsigned>(seq));
      if (a->pdsKFREvtCB) {
        TDSKfrEvt evt;
        std::memset(&evt, 0, sizeof(evt));
        evt.type = 1;
        dsEpHead(&item->src, &evt.src);
        evt.src.addr = pkt->src;
        evt.srcAddr = pkt->src;
        evt.dsRtpSId = pkt->grp ? pkt->grp->id : 0;
        evt.firSsrc = ssrc;
        evt.firSeq = seq;
        evt.senderSsrc = senderSsrc;
        evt.mediaSsrc = mediaSsrc;
        a->pdsKFREvtCB(a->pAppData, &evt);
      }
      ++a->cnt;
    }
  }
}

int dsKeyFrameGate(TDSRule* rule, TDSPktInfo* pkt) {
  if (!rule || !rule->dstInfo || !pkt) return 1;
  TDSRewrite& rw = rule->dstInfo->rw;
  if (!rw.kfGateOpen || rw.kfGateSsrc != pkt->ssrc) {
    if (!IsKeyFrame(pkt)) return 0;
    rw.kfGateOpen = 1;
    rw.kfGateSsrc = pkt->ssrc;
  }
  return 1;
}
