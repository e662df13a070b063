// Switch statistics: counting packets into records as they pass, sequence
// tracking of the sources, and the periodic tick of an instance that turns
// the counts into rates, averages and loss.
#include <cstring>

#include "ds_internal.h"

namespace {

// The tuning values are single words that the debug commands write while the
// tasks run.
uint32_t dsStatsSetting(const volatile uint32_t& v) { return __atomic_load_n(&v, __ATOMIC_RELAXED); }

// Every counter is off with all three skip bits set.
bool dsStatsOff() { return (dsStatsSetting(g_dsSkipStatis) & 7u) == 7u; }

bool dsStatsIsRtp(const TDSPktInfo* pkt) {
  if (pkt->bRtcp) return false;
  switch (pkt->kind) {
    case DS_PKT_RTCP_HOLE:
    case DS_PKT_RTCP:
    case DS_PKT_RTCP_HOLE_EPID:
    case DS_PKT_SIP:
    case DS_PKT_SIP_HUB:
      return false;
    default:
      return true;
  }
}

void dsStatsRestartWindow(TDSStatRec* rec, const TDSPktInfo* pkt) {
  rec->lowsn = pkt->seq;
  rec->highsn = pkt->seq;
  rec->recv = 1;
  rec->lastRecvUs = pkt->recvUs;
  rec->pub.reorderPkts = 0;
}

// Sequence tracking with the SSRC-changed flag of the counting step.
void dsStatsTrackSeq(TDSStatRec* rec, const TDSPktInfo* pkt, bool ssrcChanged) {
  if (!dsStatsIsRtp(pkt) || pkt->bFec || pkt->bRtx || pkt->bRed) return;
  const uint16_t n = pkt->seq;
  const uint64_t t = pkt->recvUs;
  if (ssrcChanged || (rec->lastRecvUs < t && t - rec->lastRecvUs >= 30000)) {
    dsStatsRestartWindow(rec, pkt);
    return;
  }
  const uint16_t fromHigh = static_cast<uint16_t>(n - rec->highsn);
  const uint16_t fromLow = static_cast<uint16_t>(n - rec->lowsn);
  if (n != rec->highsn && fromHigh < 32768) {
    rec->highsn = n;
    rec->recv += 1;
    rec->lastRecvUs = t;
  } else if (n != rec->lowsn && fromLow >= 32768) {
    // older than the window: not counted
  } else {
    rec->pub.reorderPkts += 1;
  }
}

uint32_t dsStatsAvg(uint32_t avg, uint32_t now) {
  return static_cast<uint32_t>((static_cast<uint64_t>(avg) * 90 + static_cast<uint64_t>(now) * 10) / 100);
}

void dsStatsTickList(TDSFwList* list, uint64_t intervalMs) {
  if (list->count == 0 || DsListEmpty(&list->rules)) return;
  dsStatTickRec(&list->stat, intervalMs);
  for (DsList* l = list->rules.next; l != &list->rules; l = l->next) {
    TDSRule* rule = DsListEntry<TDSRule, &TDSRule::link>(l);
    if (rule->bindStatus == DS_BIND_DST || rule->bindStatus == DS_BIND_DST_PAUSE) continue;
    if (rule->dstInfo) dsStatTickRec(&rule->dstInfo->stat, intervalMs);
  }
}

void dsStatsTickHash(DsHashTable* t, uint64_t intervalMs) {
  if (!t->Created() || t->count == 0) return;
  for (DsHashBucket& b : t->buckets) {
    for (DsList* l = b.head.next; l != &b.head; l = l->next) {
      dsStatsTickList(&DsListEntry<TDSSrcItem, &TDSSrcItem::link>(l)->list, intervalMs);
    }
  }
}

void dsStatsTickSlot(TDSRule* rule, TDSStatRec* srcStat, uint64_t intervalMs) {
  dsStatTickRec(srcStat, intervalMs);
  if (rule->bindStatus == DS_BIND_DST || rule->bindStatus == DS_BIND_DST_PAUSE) return;
  if (rule->dstInfo) dsStatTickRec(&rule->dstInfo->stat, intervalMs);
}

void dsStatsTickGroup(TDSRcvGrp* grp, uint64_t intervalMs) {
  if (grp->bMux) {
    for (TDSMuxItem* item : {grp->rtpMux, grp->rtcpMux}) {
      if (!item) continue;
      dsStatsTickList(&item->up.list, intervalMs);
      dsStatsTickList(&item->down.list, intervalMs);
    }
  } else if (grp->pGrpCipherRtpSrc || grp->pGrpCipherRtcpSrc) {
    if (grp->rtpDecrypt) dsStatsTickList(&grp->rtpDecrypt->list, intervalMs);
    if (grp->rtcpDecrypt) dsStatsTickList(&grp->rtcpDecrypt->list, intervalMs);
  } else {
    dsStatsTickHash(&grp->rtpById, intervalMs);
    dsStatsTickHash(&grp->rtpByAddr, intervalMs);
    dsStatsTickList(&grp->rtpAny.list, intervalMs);
    if (grp->bRtpDstUnknow) dsStatsTickSlot(&grp->rtpDstUnknown, &grp->rtpDstUnknownStat, intervalMs);
    dsStatsTickHash(&grp->rtcpById, intervalMs);
    dsStatsTickHash(&grp->rtcpByAddr, intervalMs);
    dsStatsTickList(&grp->rtcpAny.list, intervalMs);
    if (grp->bRtcpDstUnknow) dsStatsTickSlot(&grp->rtcpDstUnknown, &grp->rtcpDstUnknownStat, intervalMs);
  }
  if (dsStatsSetting(g_dsGrpStatisOn)) {
    dsStatTickRec(&grp->srcStat, intervalMs);
    dsStatTickRec(&grp->dstStat, intervalMs);
  }
}

// The record printer's text, printed to the screen.
void dsStatsPrintRec(const char* prefix, const char* title, const TDSStatRec* rec) {
  TDSText text;
  dsTextInit(&text);
  dsPrintStat(rec, prefix, title, &text);
  dsScreenPrint("%s", dsTextGet(&text));
}

}  // namespace

void dsStatCount(TDSStatRec* rec, const TDSPktInfo* pkt, uint32_t len, int ssrcCheck, int seqTrack) {
  if (!rec || dsStatsOff()) return;
  if (!pkt) {
    rec->periodPkts += 1;
    rec->periodBytes += len;
    return;
  }
  const bool rtp = dsStatsIsRtp(pkt);
  bool changed = false;
  if (ssrcCheck && rtp && pkt->ssrc != rec->periodSsrc) {
    rec->periodSsrc = pkt->ssrc;
    rec->periodPkts = 0;
    rec->periodBytes = 0;
    dsStatsRestartWindow(rec, pkt);
    changed = true;
  }
  rec->periodPkts += 1;
  rec->periodBytes += len ? len : pkt->len;
  if (rtp) {
    if (pkt->bFec) {
      rec->pub.fecPkts++;
    } else if (pkt->bRtx) {
      rec->pub.rtxPkts++;
    } else if (pkt->bRed) {
      rec->pub.redPkts++;
    }
  }
  // The window already restarted with this packet when its SSRC was new.
  if (seqTrack && !changed) dsStatsTrackSeq(rec, pkt, false);
}

void dsStatTickRec(TDSStatRec* rec, uint64_t intervalMs) {
  if (!rec || dsStatsOff()) return;
  if (intervalMs == 0) intervalMs = 1000;
  TDSStatis& s = rec->pub;
  // 1. The public part belongs to one stream.
  if (rec->periodSsrc != s.ssrc) {
    std::memset(&s, 0, sizeof(s));
    s.ssrc = rec->periodSsrc;
  }
  // 2. Rates.
  const uint32_t pps = static_cast<uint32_t>(rec->periodPkts * 1000 / intervalMs);
  s.ppsCur = pps;
  if (pps > s.ppsMax) s.ppsMax = pps;
  s.ppsAvg = dsStatsAvg(s.ppsAvg, pps);
  const uint32_t bps = static_cast<uint32_t>(rec->periodBytes * 1000 / intervalMs);
  s.bpsCur = bps;
  if (bps > s.bpsMax) s.bpsMax = bps;
  s.bpsAvg = dsStatsAvg(s.bpsAvg, bps);
  // 3. Loss over the window.
  uint8_t lossNow = 0;
  uint32_t expected = 0;
  if (rec->lowsn || rec->highsn || rec->recv || rec->expected) {
    if (rec->lowsn < rec->highsn) {
      expected = static_cast<uint32_t>(rec->highsn - rec->lowsn);
    } else if (rec->lowsn > rec->highsn) {
      // wrapped past 65535
      expected = static_cast<uint32_t>(rec->highsn) + 65536u - rec->lowsn;
    } else {
      // A window of one sequence number (a stream restarted by a new SSRC or
      // a pause, with nothing after it yet) expects nothing beyond its start.
      expected = 0;
    }
    rec->expected = expected;
    const uint32_t lost = expected > rec->recv ? expected - rec->recv : 0;
    s.lostPkts += lost;
    s.expectedPkts += expected;
    if (expected) {
      uint32_t pct = static_cast<uint32_t>(static_cast<uint64_t>(lost) * 100 / expected);
      if (pct == 0 && lost) pct = 1;
      lossNow = static_cast<uint8_t>(pct);
    }
    s.lossCur = lossNow;
    if (lossNow > s.lossMax) s.lossMax = lossNow;
    rec->lossAcc = (rec->lossAcc * 90 + 10.0 * lossNow) / 100;
    uint8_t avg = static_cast<uint8_t>(static_cast<uint32_t>(rec->lossAcc));
    if (avg == 0 && lossNow) avg = 1;
    s.lossAvg = avg;
  }
  // 4. Totals; the next window starts where this one ended.
  s.totalBytes += rec->periodBytes;
  s.totalPkts += rec->periodPkts;
  if (expected) rec->lowsn = rec->highsn;
  rec->recv = 0;
  rec->expected = 0;
  rec->periodPkts = 0;
  rec->periodBytes = 0;
  // 5. The loss report.
  if (dsStatsSetting(g_dsHrEnable) &&
      (!dsStatsSetting(g_dsHrFilter) || lossNow >= dsStatsSetting(g_dsHrParam))) {
    char line[65];
    std::memset(line, '>', 64);
    line[64] = 0;
    dsScreenPrint("%s\n", line);
    dsStatsPrintRec("dshr:", "", rec);
    std::memset(line, '<', 64);
    dsScreenPrint("%s\n", line);
  }
}

void dsStatTick(CSockSwitch* inst) {
  if (!inst || dsStatsOff()) return;
  const uint64_t start = dsNowUs();
  const uint64_t intervalMs = inst->statIntervalMs ? inst->statIntervalMs : 1000;
  if (start < inst->statLastUs) {
    // The clock stepped back: the interval starts again from now.
    inst->statLastUs = start;
    return;
  }
  if (start - inst->statLastUs < intervalMs * 1000) return;
  unsigned long groups = 0;
  for (DsList* l = inst->rtpGrps.next; l != &inst->rtpGrps; l = l->next) {
    dsStatsTickGroup(DsListEntry<TDSRcvGrp, &TDSRcvGrp::grpLink>(l), intervalMs);
    ++groups;
  }
  dsStatTickRec(&inst->srcStat, intervalMs);
  dsStatTickRec(&inst->dstStat, intervalMs);
  inst->statLastUs = start;
  const uint64_t end = dsNowUs();
  dsLog(DS_LOG_STAT, "%lu groups, start: %llu(ms), end: %llu(ms), diff: %llu(ms)\n", groups,
        static_cast<unsigned long long>(start / 1000), static_cast<unsigned long long>(end / 1000),
        static_cast<unsigned long long>((end > start ? end - start : 0) / 1000));
}
