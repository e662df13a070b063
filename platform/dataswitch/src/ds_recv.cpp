// The receive side of an instance task: one datagram of a readable RTP,
// SIP-mode or inter-instance socket is read, classified, lets hole packets
// teach rules where their destinations are, and is handed along every rule
// that applies to the send path.

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>

#include "ds_internal.h"

namespace {

constexpr uint32_t kDsRecvMaxLen = 32768;  // datagrams this long or longer are abnormal
constexpr uint32_t kDsRecvRtpRoom = kDsRecvBufSize - kDsRtpHeadroom;  // 64288
constexpr uint32_t kDsRecvSipRoom = kDsRecvBufSize - kDsSipHeadroom;

int32_t dsRecvInstIdx(const CSockSwitch* inst) { return inst ? inst->m_Id : -1; }

// Tuning values are single words that the debug commands write while tasks
// run: read them as such.
template <class T>
T dsRecvTuning(const volatile T& v) {
  return __atomic_load_n(&v, __ATOMIC_RELAXED);
}

// A dropped datagram: counted in the instance's (and the group's) source
// statistics.
void dsRecvCountDrop(CSockSwitch* inst, TDSRcvGrp* grp, bool oversize) {
  if (inst) {
    ++inst->srcStat.pub.totalDrops;
    if (oversize) ++inst->srcStat.pub.dropOversize;
  }
  if (grp && dsRecvTuning(g_dsGrpStatisOn)) {
    ++grp->srcStat.pub.totalDrops;
    if (oversize) ++grp->srcStat.pub.dropOversize;
  }
}

void dsRecvCountCipherError(CSockSwitch* inst, TDSRcvGrp* grp, TDSStatRec* rec) {
  for (TDSStatRec* r : {rec, grp ? &grp->srcStat : nullptr, inst ? &inst->srcStat : nullptr}) {
    if (!r) continue;
    ++r->pub.totalErrors;
    ++r->pub.cipherErrors;
  }
}

// The group's address with the family of the socket that received.
void dsRecvGrpDst(const TDSRcvGrp* grp, uint32_t sockIdx, sockaddr_storage* out) {
  *out = grp->sock.addr;
  const int want = sockIdx ? AF_INET6 : AF_INET;
  if (out->ss_family == want) return;
  const uint16_t port = dsAddrPort(&grp->sock.addr);
  std::memset(out, 0, sizeof(*out));
  if (want == AF_INET) {
    auto* a = reinterpret_cast<sockaddr_in*>(out);
    a->sin_family = AF_INET;
    a->sin_port = port;
  } else {
    auto* a = reinterpret_cast<sockaddr_in6*>(out);
    a->sin6_family = AF_INET6;
    a->sin6_port = port;
  }
}

// Reads one datagram into buf + room; returns its length, 0 when it is to be
// dropped (error, empty or abnormal length; logged and counted).
uint32_t dsRecvRead(CSockSwitch* inst, TDSRcvGrp* grp, uint32_t sockIdx, uint8_t* buf, uint32_t headroom,
                    uint32_t room, sockaddr_storage* from) {
  const int32_t sock = sockIdx ? grp->sock.sock6 : grp->sock.sock4;
  if (sock < 0) return 0;
  socklen_t flen = sizeof(*from);
  std::memset(from, 0, sizeof(*from));
  const ssize_t n =
      recvfrom(sock, buf + headroom, room, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(from), &flen);
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) dsLog(DS_LOG_RECV, "udp socket recvfrom fail with error %d)\n", errno);
    return 0;
  }
  ++grp->sock.pkts;
  grp->bytes += static_cast<uint64_t>(n);
  if (n == 0 || static_cast<uint64_t>(n) >= kDsRecvMaxLen) {
    dsLog(DS_LOG_DBG, "rcv data abnormal(rtpid.%llu).\n", static_cast<unsigned long long>(grp->id));
    dsRecvCountDrop(inst, grp, n != 0);
    return 0;
  }
  __atomic_fetch_add(&inst->recvBytes, static_cast<uint64_t>(n), __ATOMIC_RELAXED);
  return static_cast<uint32_t>(n);
}

void dsRecvFillPkt(TDSPktInfo* pkt, TDSRcvGrp* grp, uint32_t sockIdx, uint8_t* buf, uint32_t headroom, uint32_t len,
                   const sockaddr_storage* from) {
  pkt->buf = buf;
  pkt->data = buf + headroom;
  pkt->len = len;
  pkt->grp = grp;
  pkt->bDecrypted = 1;
  pkt->recvUs = dsNowUs();
  pkt->src = *from;
  dsRecvGrpDst(grp, sockIdx, &pkt->dst);
}

const sockaddr_storage* dsRecvGrpAddr(const TDSRcvGrp* grp, const TDSPktInfo* pkt) {
  return grp ? &grp->sock.addr : &pkt->dst;
}

TDSSrcItem* dsRecvItemOfList(TDSFwList* list) {
  return reinterpret_cast<TDSSrcItem*>(reinterpret_cast<char*>(list) - offsetof(TDSSrcItem, list));
}

TDSRule* dsRecvFirstRule(TDSFwList* list) {
  if (!list || DsListEmpty(&list->rules)) return nullptr;
  return DsListEntry<TDSRule, &TDSRule::link>(list->rules.next);
}

TDSNetAddr* dsRecvRuleDst(TDSRule* rule) { return rule->dst ? rule->dst : &rule->dstRaw; }

void dsRecvAddrStr(const sockaddr_storage* a, char* out, uint32_t size) {
  if (!dsAddrToStr(a, out, size)) out[0] = '\0';
}

uint32_t dsRecvGrpHi(uint32_t id) { return (id >> 16) + 1; }
uint32_t dsRecvGrpLo(uint32_t id) { return id & 0xFFFF; }

}  // namespace

// ---------------------------------------------------------------------------
// Learning destinations from hole packets.

int UpdateRtpRule(TDSRcvGrp* grp, TDSRule* rule, TDSPktInfo* pkt, uint8_t cls) {
  if (!grp || !rule || !pkt) return 0;
  TDSNetAddr* dst = dsRecvRuleDst(rule);
  if (dst->id != 0 || !dsAddrHasPort(&rule->mod.addr)) return 0;
  if (!dsAddrEqual(&pkt->dst, &rule->mod.addr)) return 0;
  if (dsAddrEqual(&dst->addr, &pkt->src)) return 1;
  char a[128], m[128];
  dsRecvAddrStr(&pkt->src, a, sizeof(a));
  dsRecvAddrStr(&rule->mod.addr, m, sizeof(m));
  const uint32_t ruleGrpId = rule->hole.grp ? rule->hole.grp->id : grp->id;
  dsFilePrint("UpdateRtpRule update ds[%d] dsRtpSId[%d,%d] rule src dsRtpId[%d,%d] rtp addr[%s] mod addr[%s]\n",
              dsRecvInstIdx(grp->inst), dsRecvGrpHi(grp->id), dsRecvGrpLo(grp->id), dsRecvGrpHi(ruleGrpId),
              dsRecvGrpLo(ruleGrpId), a, m);
  if (rule->bindStatus != DS_BIND_DST && rule->bindStatus != DS_BIND_DST_PAUSE) {
    if (rule->ruleType & DS_RULE_DOWN) {
      TDSBindRtpDstInfo* di = rule->dstInfo;
      if (!di || di->learnState != DS_LEARN_DONE || di->learnClass >= cls) {
        dst->addr = pkt->src;
        if (di) {
          di->learnState = DS_LEARN_DONE;
          di->learnSsrc = pkt->ssrc;
          di->learnClass = cls;
        }
      }
    } else {
      dsLearnDstAddr(rule, pkt, cls);
    }
  }
  if (rule->bindStatus == DS_BIND_DST) CSockSwitchUpdateBindDstAddr(grp->inst, rule, pkt, cls);
  return 1;
}

int ProcessNonStdPinhole(CSockSwitch*, TDSRcvGrp* grp, TDSPktInfo* pkt) {
  const sockaddr_storage* ga = dsRecvGrpAddr(grp, pkt);
  dsLogAddr(DS_LOG_HOLE, ga, "ProcessNonStdPinhole call! grp info ip:");
  dsLogAddr(DS_LOG_HOLE, &pkt->src, "ProcessNonStdPinhole call! src info ip:");
  if (pkt->len == 12) {
    bool zero = true;
    for (uint32_t i = 0; i < 12; ++i) zero = zero && pkt->data[i] == 0;
    if (zero) {
      pkt->kind = DS_PKT_NONSTD_PINHOLE;
      return UpdateRtpRule(grp, grp->rtpHoleRule, pkt, DS_LEARN_NONSTD);
    }
    dsLogAddr(DS_LOG_HOLE, ga, "ProcessNonStdPinhole 2 return DSERROR! grp info ip:");
    dsLogAddr(DS_LOG_HOLE, &pkt->src, "ProcessNonStdPinhole 2 return DSERROR! src info ip:");
    return 0;
  }
  dsLogAddr(DS_LOG_HOLE, ga, "ProcessNonStdPinhole 1 return DSERROR! grp info ip:");
  dsLogAddr(DS_LOG_HOLE, &pkt->src, "ProcessNonStdPinhole 1 return DSERROR! src info ip:");
  return 0;
}

int ProcessRtpRtcpPinhole(CSockSwitch* inst, TDSRcvGrp* grp, TDSPktInfo* pkt) {
  const bool rtp = !pkt->bRtcp;
  if (dsRecvTuning(g_filter_pinhole) && rtp && dsRecvTuning(g_dsPinholeFilterTable[pkt->pt & 0xFF])) {
    dsLog(DS_LOG_ERR, "ProcessRtpRtcpPinhole filter a pinhole pt[%d].\n", static_cast<int>(pkt->pt));
    return 1;
  }
  if (pkt->kind == DS_PKT_RTP_HOLE_EPID || pkt->kind == DS_PKT_RTCP_HOLE_EPID) {
    const unsigned long long e164 = (pkt->epId >> 14) & ((1ULL << 48) - 1);
    TDSHubItem* hub = dsHubFind(inst, pkt->epId);
    if (hub) {
      if (dsAddrEqual(&hub->dst.addr, &pkt->src)) return 1;
      char s[128], d[128];
      dsRecvAddrStr(&pkt->src, s, sizeof(s));
      dsRecvAddrStr(dsRecvGrpAddr(grp, pkt), d, sizeof(d));
      dsFilePrint("update ds[%d] item EpId[%llu] E164[%llu] rtp[%d] src addr[%s] dst addr[%s]\n",
                  dsRecvInstIdx(inst), static_cast<unsigned long long>(pkt->epId), e164, rtp ? 1 : 0, s, d);
      if (!rtp) {
        hub->dst.addr = pkt->src;
      } else {
        const uint8_t status = hub->rule ? hub->rule->bindStatus : static_cast<uint8_t>(DS_BIND_NONE);
        if (status != DS_BIND_DST && status != DS_BIND_DST_PAUSE) hub->dst.addr = pkt->src;
        if (status == DS_BIND_DST) CSockSwitchUpdateBindDstAddr(inst, hub->rule, pkt, DS_LEARN_HOLE);
      }
      return 1;
    }
    dsLog(DS_LOG_DBG, "no item EpId.%llu E164[%llu] found in hub, not update.\n",
          static_cast<unsigned long long>(pkt->epId), e164);
  }
  if (rtp) return UpdateRtpRule(grp, grp->rtpHoleRule, pkt, DS_LEARN_HOLE);

  TDSRule* rule = grp->rtcpHoleRule;
  if (!rule) return 0;
  TDSNetAddr* dst = dsRecvRuleDst(rule);
  if (dst->id != 0 || !dsAddrHasPort(&rule->mod.addr)) return 0;
  if (!dsAddrEqual(&pkt->dst, &rule->mod.addr)) return 0;
  if (dsAddrEqual(&dst->addr, &pkt->src)) return 1;
  char a[128], m[128];
  dsRecvAddrStr(&pkt->src, a, sizeof(a));
  dsRecvAddrStr(&rule->mod.addr, m, sizeof(m));
  const uint32_t ruleGrpId = rule->hole.grp ? rule->hole.grp->id : grp->id;
  dsFilePrint("UpdateRtcpRule update ds[%d] dsRtpSId[%d,%d] rule src dsRtpId[%d,%d] rctp addr[%s] mod addr[%s]\n",
              dsRecvInstIdx(inst), dsRecvGrpHi(grp->id), dsRecvGrpLo(grp->id), dsRecvGrpHi(ruleGrpId),
              dsRecvGrpLo(ruleGrpId), a, m);
  TDSBindRtpDstInfo* di = rule->dstInfo;
  if (di && di->learnState == DS_LEARN_DONE && di->learnClass == 0) return 1;
  dst->addr = pkt->src;
  if (di) {
    di->learnClass = DS_LEARN_HOLE;
    di->learnState = DS_LEARN_DONE;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Forwarding.

// The address texts of the grp/src pair that the forwarding logs print,
// built only when the level prints.
static void dsRecvLogPair(int level, const char* fmt, const TDSPktInfo* pkt, const char* what) {
  if (!dsLogLevelOn(level)) return;
  char g[128], s[128];
  dsRecvAddrStr(dsRecvGrpAddr(pkt->grp, pkt), g, sizeof(g));
  dsRecvAddrStr(&pkt->src, s, sizeof(s));
  dsLog(level, fmt, what, g, s);
}

int dsForwardGate(CSockSwitch* inst, const TDSNetAddr* src, TDSSrcItem* item, TDSPktInfo* pkt, const char* what,
                  int* filterDrop) {
  if (filterDrop) *filterDrop = 0;
  if ((src->flags & DS_EP_MUTE) && src->ptMuteAttr && src->ptMuteAttr->enable) {
    dsRecvLogPair(DS_LOG_DBG, "ForwardRtpRtcp %s drop a packet! src is mute grp info addr[%s] src info addr[%s]\n",
                  pkt, what);
    return DS_GATE_DROP;
  }
  if (!pkt->bRtcp) {
    if (item && dsRunFrameFilters(inst, item, pkt)) {
      dsRecvLogPair(11, "ForwardRtpRtcp %s filter drop a packet! grp info addr[%s] src info addr[%s]\n", pkt, what);
      if (filterDrop) *filterDrop = 1;
      return DS_GATE_DROP;
    }
    return DS_GATE_PASS;
  }
  if (item) dsRunRtcpKfrFilter(inst, item, pkt);
  // A full intra request that the source's kfr attr asks to withhold is
  // reported to the application only, along no rule of the packet (the mark
  // stays on the packet for every rule that follows).
  return pkt->bDropKfr ? DS_GATE_HELD : DS_GATE_PASS;
}

int ForwardRtpRtcpList(CSockSwitch* inst, TDSFwList* list, TDSPktInfo* pkt, int* filterDrop) {
  if (!list || list->count == 0 || DsListEmpty(&list->rules)) return 0;
  if (!list->src) {
    dsRecvLogPair(DS_LOG_DBG, "ForwardRtpRtcp %s not src! addr[%s] src info addr[%s]\n", pkt, "list");
    return 0;
  }
  const int gate = dsForwardGate(inst, list->src, dsRecvItemOfList(list), pkt, "list", filterDrop);
  if (gate != DS_GATE_PASS) return gate == DS_GATE_HELD ? 1 : 0;
  dsStatCount(&list->stat, pkt, pkt->len, 1, 1);
  const int32_t idx = dsRecvInstIdx(inst);
  for (DsList* l = list->rules.next; l != &list->rules;) {
    DsList* next = l->next;
    SendRtpRtcpPacket(idx, DsListEntry<TDSRule, &TDSRule::link>(l), pkt);
    l = next;
  }
  return 1;
}

int dsForwardRtpRtcp(CSockSwitch* inst, TDSRcvGrp* grp, TDSPktInfo* pkt) {
  const bool rtcp = pkt->bRtcp != 0;
  DsHashTable* byId = rtcp ? &grp->rtcpById : &grp->rtpById;
  DsHashTable* byAddr = rtcp ? &grp->rtcpByAddr : &grp->rtpByAddr;
  TDSSrcItem* any = rtcp ? &grp->rtcpAny : &grp->rtpAny;
  TDSRule* unk = rtcp ? &grp->rtcpDstUnknown : &grp->rtpDstUnknown;
  const bool hasUnk = (rtcp ? grp->bRtcpDstUnknow : grp->bRtpDstUnknow) != 0;
  TDSStatRec* unkStat = rtcp ? &grp->rtcpDstUnknownStat : &grp->rtpDstUnknownStat;

  TDSSrcItem* item = nullptr;
  if (pkt->epIdOffset != 0 && byId->Created()) item = dsFindSrcById(byId, pkt->epId);
  if (!item && byAddr->Created()) item = dsFindSrcByAddr(byAddr, &pkt->src);
  int drop = 0;
  if (item) {
    ForwardRtpRtcpList(inst, &item->list, pkt, &drop);
    if (drop && !rtcp) return 0;
  }
  bool match = false;
  if (hasUnk) {
    if (!rtcp) {
      match = (unk->src.id != 0 && unk->src.id == pkt->epId) ||
              (dsAddrHasPort(&unk->src.addr) && dsAddrEqual(&unk->src.addr, &pkt->src));
    } else {
      match = unk->src.id == pkt->epId || dsAddrEqual(&unk->src.addr, &pkt->src);
    }
  }
  if (!match) {
    if (item) return 1;
    drop = 0;
    ForwardRtpRtcpList(inst, &any->list, pkt, &drop);
    if (drop && !rtcp) return 0;
    if (!hasUnk || unk->src.id != 0 || dsAddrHasPort(&unk->src.addr)) return 1;
  }
  drop = 0;
  ForwardRtpRtcpOne(inst, unk, pkt, unkStat, &drop);
  return (drop && !rtcp) ? 0 : 1;
}

int dsForwardDecryptSrc(CSockSwitch* inst, TDSRcvGrp* grp, TDSPktInfo* pkt) {
  const bool rtcp = pkt->bRtcp != 0;
  // Payload-hole learning concerns the RTP destination: RTCP comes from
  // another port and must not move it.
  if (!rtcp && (grp->rtpHoleMode & 2)) UpdateRtpRule(grp, grp->rtpHoleRule, pkt, DS_LEARN_PAYLOAD);
  TDSSrcItem* c = rtcp ? grp->rtcpDecrypt : grp->rtpDecrypt;
  if (!c) return 0;
  if (dsEpIsDecryptSrc(&c->src) && c->cipher) {
    pkt->bDecrypted = 0;
    uint32_t outLen = pkt->len;
    if (!dsDecryptPacket(c->cipher, pkt->data, pkt->len, pkt->data, &outLen, &c->list, pkt)) {
      dsRecvCountCipherError(inst, grp, &c->list.stat);
      return 0;
    }
    pkt->len = outLen;
    pkt->bDecrypted = 1;
  }
  if (!pkt->bDecrypted) return 0;
  dsParsePacketKind(grp, pkt);
  bool applies;
  if (c->src.id != 0) {
    applies = pkt->epIdOffset != 0 && c->src.id == pkt->epId;
  } else if (dsAddrHasPort(&c->src.addr)) {
    applies = dsAddrEqual(&c->src.addr, &pkt->src);
  } else {
    applies = true;
  }
  if (!applies) return 0;
  int drop = 0;
  return ForwardRtpRtcpList(inst, &c->list, pkt, &drop);
}

int TransMuxRtpData(CSockSwitch* inst, TDSRcvGrp* grp, TDSPktInfo* pkt, int isRtp) {
  if (!isRtp) {
    dsRecvCountDrop(inst, grp, false);
    return 0;
  }
  const bool rtcp = pkt->bRtcp != 0;
  TDSMuxItem* mux = rtcp ? grp->rtcpMux : grp->rtpMux;
  TDSRule* down = mux ? dsRecvFirstRule(&mux->down.list) : nullptr;
  if (!down) {
    dsLog(DS_LOG_RECV, "TransMuxRtpData hdrType[%d] failed! rtcp[%d] down rule is null !\n",
          static_cast<int>(pkt->kind), rtcp ? 1 : 0);
    dsLogAddr(DS_LOG_RECV, &pkt->dst, "rcv addr");
    dsLogAddr(DS_LOG_RECV, &pkt->src, "src addr");
    dsRecvCountDrop(inst, grp, false);
    return 0;
  }
  // Hole packets.
  bool hole = false;
  if (!rtcp && pkt->payloadLen == 0 && pkt->ssrc == 0) {
    pkt->kind = DS_PKT_RTP_HOLE;
    hole = true;
  } else if (rtcp && dsIsSingleSr28(pkt)) {
    pkt->kind = DS_PKT_RTCP_HOLE;
    hole = true;
  }
  if (hole && mux->downPassthrough == 0) return ProcessRtpRtcpPinhole(inst, grp, pkt);

  // Direction.
  bool up;
  if ((down->ruleType & DS_RULE_BROADCAST) && dsAddrHasPort(&down->src.addr)) {
    up = !dsAddrEqual(&down->src.addr, &pkt->src);
  } else {
    const sockaddr_storage* known = nullptr;
    TDSNetAddr* d = dsRecvRuleDst(down);
    if (dsAddrHasPort(&d->addr)) {
      known = &d->addr;
    } else {
      TDSMuxItem* other = rtcp ? grp->rtpMux : grp->rtcpMux;
      TDSRule* od = other ? dsRecvFirstRule(&other->down.list) : nullptr;
      if (od && dsAddrHasPort(&dsRecvRuleDst(od)->addr)) known = &dsRecvRuleDst(od)->addr;
    }
    if (!known) {
      dsLog(DS_LOG_RECV, "TransMuxRtpData up failed! bMatchDownSrc[%d] rtcp[%d] dst Ip Is invalid !\n",
            (down->ruleType & DS_RULE_BROADCAST) ? 1 : 0, rtcp ? 1 : 0);
      dsLogAddr(DS_LOG_RECV, &grp->sock.addr, "grp info ");
      dsLogAddr(DS_LOG_RECV, &pkt->src, "src info ");
      dsRecvCountDrop(inst, grp, false);
      return 0;
    }
    up = dsAddrEqual(known, &pkt->src);
  }
  TDSSrcItem* side = up ? &mux->up : &mux->down;
  dsCipherProc* proc = up ? mux->upCipher : mux->downCipher;
  if (proc) {
    uint32_t outLen = pkt->len;
    if (!dsDecryptPacket(proc, pkt->data, pkt->len, pkt->data, &outLen, &side->list, pkt)) {
      dsRecvCountCipherError(inst, grp, &side->list.stat);
      return 0;
    }
    pkt->len = outLen;
  }
  dsParsePacketKind(grp, pkt);
  int drop = 0;
  return ForwardRtpRtcpList(inst, &side->list, pkt, &drop);
}

// ---------------------------------------------------------------------------
// RTP and RTCP.

int dsProcessRtpRtcpPacket(CSockSwitch* inst, TDSRcvGrp* grp, TDSPktInfo* pkt) {
  const bool isRtp = dsClassifyHeader(pkt) != 0;
  const bool rtcpHoleCand = isRtp && pkt->bRtcp && pkt->len == 28 && pkt->data[1] == 200;
  if (grp->bMux) return TransMuxRtpData(inst, grp, pkt, isRtp ? 1 : 0);
  if (!isRtp) {
    const int r = ProcessNonStdPinhole(inst, grp, pkt);
    if (!r) dsRecvCountDrop(inst, grp, false);
    return r;
  }

  if (pkt->bRtcp && grp->pGrpCipherRtcpSrc) {
    if (rtcpHoleCand && dsIsSingleSr28(pkt)) {
      pkt->kind = DS_PKT_RTCP_HOLE;
      if (grp->rtcpPassthrough == 0) return ProcessRtpRtcpPinhole(inst, grp, pkt);
    }
    return dsForwardDecryptSrc(inst, grp, pkt);
  }
  if (!pkt->bRtcp && grp->pGrpCipherRtpSrc) {
    if (pkt->payloadLen == 0 && !dsIsForwardedStream(grp, pkt)) {
      pkt->kind = DS_PKT_RTP_HOLE;
      if (grp->rtpPassthrough == 0) return ProcessRtpRtcpPinhole(inst, grp, pkt);
    }
    return dsForwardDecryptSrc(inst, grp, pkt);
  }

  dsClassifyKind(grp, pkt);
  if (!pkt->bRtcp && pkt->bPadding && (dsRecvTuning(g_ds_assert_rtp_padding) & 1)) {
    char s[128], g[128];
    dsRecvAddrStr(&pkt->src, s, sizeof(s));
    dsRecvAddrStr(&grp->sock.addr, g, sizeof(g));
    dsLog(DS_LOG_ALWAYS, "rcv a padding packet rtp[%d] src[%s] dst[%s]!\n", 1, s, g);
    dsFilePrint("rcv a padding packet rtp[%d] src[%s] dst[%s]!\n", 1, s, g);
  }
  switch (pkt->kind) {
    case DS_PKT_RTP_HOLE:
    case DS_PKT_RTP_HOLE_EPID:
      return grp->rtpPassthrough ? dsForwardRtpRtcp(inst, grp, pkt) : ProcessRtpRtcpPinhole(inst, grp, pkt);
    case DS_PKT_RTCP_HOLE:
    case DS_PKT_RTCP_HOLE_EPID:
      return grp->rtcpPassthrough ? dsForwardRtpRtcp(inst, grp, pkt) : ProcessRtpRtcpPinhole(inst, grp, pkt);
    case DS_PKT_RTP:
      if (grp->rtpHoleMode & 2) UpdateRtpRule(grp, grp->rtpHoleRule, pkt, DS_LEARN_PAYLOAD);
      return dsForwardRtpRtcp(inst, grp, pkt);
    case DS_PKT_RTCP: return dsForwardRtpRtcp(inst, grp, pkt);
    default:
      dsRecvCountDrop(inst, grp, false);
      return 0;
  }
}

int TransRtpRtcpData(CSockSwitch* inst, TDSRcvGrp* grp, uint32_t sockIdx, uint8_t* buf) {
  if (!inst || !grp || !buf) return 0;
  sockaddr_storage from;
  const uint32_t len = dsRecvRead(inst, grp, sockIdx, buf, kDsRtpHeadroom, kDsRecvRtpRoom, &from);
  if (len == 0) return 0;
  if (dsRecvTuning(g_bDsJustRecv)) {
    dsLog(DS_LOG_DBG, "TransRtpRtcpData  g_bDsJustRecv return!\n");
    return 1;
  }
  TDSPktInfo pkt{};
  dsRecvFillPkt(&pkt, grp, sockIdx, buf, kDsRtpHeadroom, len, &from);
  dsStatCount(&inst->srcStat, &pkt, len, 0, 0);
  if (dsRecvTuning(g_dsGrpStatisOn)) dsStatCount(&grp->srcStat, &pkt, len, 0, 0);
  const int r = dsProcessRtpRtcpPacket(inst, grp, &pkt);
  if (!r) dsLog(DS_LOG_SEND, "Process Rtp/Rtcp packet(type %d, len %d) failed\n", static_cast<int>(pkt.kind),
                static_cast<int>(pkt.len));
  return r;
}

// ---------------------------------------------------------------------------
// SIP mode.

int dsProcessSipPacket(CSockSwitch* inst, TDSRcvGrp* grp, TDSPktInfo* pkt) {
  if (!dsParseSipPacket(pkt)) {
    dsLog(DS_LOG_SEND, "Process Sip packet(type %d, len %d) failed\n", 0, static_cast<int>(pkt->len));
    dsRecvCountDrop(inst, grp, false);
    return 0;
  }
  TDSSipAddr key{};
  if (pkt->bHasE164 || pkt->bHasCallId) {
    key.action = DS_SIP_BY_E164_CALLID;
    std::memcpy(key.e164, pkt->e164, sizeof(key.e164));
    std::memcpy(key.callId, pkt->callId, sizeof(key.callId));
  } else {
    key.action = DS_SIP_BY_CONF_USER;
    key.confId = pkt->confId;
    key.userId = pkt->userId;
  }
  if (pkt->kind == DS_PKT_SIP_HUB) {
    if (!dsSipHubUpdateAddr(inst, &key, &pkt->src) && key.action == DS_SIP_BY_CONF_USER) {
      TDSSipAddr byAddr{};
      byAddr.action = DS_SIP_BY_ADDR;
      byAddr.addr = grp->sock.addr;
      dsSipHubUpdateAddr(inst, &byAddr, &pkt->src);
    }
  }
  const int32_t idx = dsRecvInstIdx(inst);
  if (TDSSipSrcItem* item = dsFindSipSrc(grp, &key)) {
    for (DsList* l = item->rules.next; l != &item->rules;) {
      DsList* next = l->next;
      SendSipPacket(idx, DsListEntry<TDSSipRule, &TDSSipRule::link>(l), pkt);
      l = next;
    }
  }
  for (DsList* l = grp->sipAny.next; l && l != &grp->sipAny;) {
    DsList* next = l->next;
    SendSipPacket(idx, DsListEntry<TDSSipRule, &TDSSipRule::link>(l), pkt);
    l = next;
  }
  return 1;
}

int TransSipData(CSockSwitch* inst, TDSRcvGrp* grp, uint32_t sockIdx, uint8_t* buf) {
  if (!inst || !grp || !buf) return 0;
  sockaddr_storage from;
  const uint32_t len = dsRecvRead(inst, grp, sockIdx, buf, kDsSipHeadroom, kDsRecvSipRoom, &from);
  if (len == 0) return 0;
  if (dsRecvTuning(g_bDsJustRecv)) return 1;
  TDSPktInfo pkt{};
  dsRecvFillPkt(&pkt, grp, sockIdx, buf, kDsSipHeadroom, len, &from);
  return dsProcessSipPacket(inst, grp, &pkt);
}

// ---------------------------------------------------------------------------
// Frames from other instances.

int ProcessInterUdpData(CSockSwitch* inst, uint8_t* buf) {
  if (!inst || !buf || inst->interSock < 0) return 0;
  const ssize_t n = recv(inst->interSock, buf, kDsRecvBufSize, MSG_DONTWAIT);
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      dsLog(DS_LOG_ERR, "ProcessInterUdpData udp socket recvfrom fail with error %d)\n", errno);
    return 0;
  }
  if (n == 0) return 0;
  uint32_t cmd = 0xFFFFFFFFu;
  if (n >= 12) std::memcpy(&cmd, buf + 8, sizeof(cmd));
  if (cmd != 0) {
    dsLog(DS_LOG_ERR, "ProcessInterUdpData no support cmd[%d])\n", static_cast<int>(cmd));
    return 0;
  }
  dsHandleForwardedPacket(inst, buf, static_cast<uint32_t>(n));
  return 1;
}
