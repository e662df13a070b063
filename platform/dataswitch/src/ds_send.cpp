// The send path: every copy of a received packet that the forwarding loop
// hands to one destination rule is filtered, rewritten, optionally encrypted
// and wrapped in a hand-built IP/UDP header, sent with one gathered sendmsg
// and counted. Also the forwarding along one rule, the hand-over of packets
// to the instance of a bound rule, and the learning of destination addresses
// from pinhole packets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <zur/os.h>

#include "ds_internal.h"

// ---------------------------------------------------------------------------
// Small helpers.

static bool dsSendEpPresent(const TDSNetAddr* ep) {
  return ep->id != 0 || ep->addr.ss_family == AF_INET || ep->addr.ss_family == AF_INET6;
}

static void dsSendStatDrop(TDSStatRec* rec, uint16_t TDSStatis::*counter) {
  if (!rec) return;
  rec->pub.*counter = static_cast<uint16_t>(rec->pub.*counter + 1);
  ++rec->pub.totalDrops;
}

static CSockSwitch* dsSendInst(int32_t instIdx) {
  return instIdx >= 0 && instIdx < static_cast<int32_t>(DS_MAX_INSTANCES) ? &DsInstances()[instIdx] : nullptr;
}

// The three places a copy's drops, errors and sends are counted in.
struct TDSSendStats {
  TDSStatRec* dst;
  TDSStatRec* inst;
  TDSStatRec* grp;
};

static int dsSendDrop(const TDSSendStats& s, uint16_t TDSStatis::*counter, const char* text) {
  dsLog(DS_LOG_SEND, "%s", text);
  dsSendStatDrop(s.dst, counter);
  dsSendStatDrop(s.inst, counter);
  dsSendStatDrop(s.grp, counter);
  return 0;
}

// Counts an error (the caller has logged it).
static int dsSendError(const TDSSendStats& s) {
  for (TDSStatRec* r : {s.dst, s.inst, s.grp})
    if (r) ++r->pub.totalErrors;
  return 0;
}

// ---------------------------------------------------------------------------

int SendDatamsg(int32_t instIdx, int32_t sock, msghdr* msg, int flags, uint32_t* outLen) {
  if (sock < 0) {
    dsLog(DS_LOG_ERR, "SendDatamsg failed, sock is INVALID_SOCKET\n");
    return 0;
  }
  dsBeforeSendHook();
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ssize_t n = sendmsg(sock, msg, flags | MSG_NOSIGNAL);
    if (n >= 0) {
      if (outLen) *outLen = static_cast<uint32_t>(n);
      if (CSockSwitch* inst = dsSendInst(instIdx)) __atomic_fetch_add(&inst->sendBytes, static_cast<uint64_t>(n), __ATOMIC_RELAXED);
      return 1;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Destination address learning.

static void dsSendLearnApply(TDSRule* rule, uint32_t ssrc, const sockaddr_storage* addr, uint8_t cls) {
  TDSBindRtpDstInfo* d = rule->dstInfo;
  d->learnState = DS_LEARN_DONE;
  d->learnSsrc = ssrc;
  d->learnClass = cls;
  d->appliedClass = cls;
  if (rule->dst) rule->dst->addr = *addr;
}

void dsLearnDstAddr(TDSRule* rule, const TDSPktInfo* pkt, uint8_t cls) {
  if (!rule || !rule->dstInfo || !pkt) return;
  TDSBindRtpDstInfo* d = rule->dstInfo;
  if (cls != DS_LEARN_NONSTD && (!d->firstRecorded || pkt->ssrc == d->firstSsrc)) {
    // Not yet sending, or the hole carries what we send: wait for the stream.
    d->learnState = DS_LEARN_PENDING;
    d->learnSsrc = pkt->ssrc;
    d->learnClass = cls;
    d->pendingAddr = pkt->src;
    return;
  }
  if (d->learnState == DS_LEARN_DONE && d->appliedClass < cls) return;  // a stronger class holds
  dsSendLearnApply(rule, pkt->ssrc, &pkt->src, cls);
}

// Step 10's record of what is being sent, which settles a pending address.
static void dsSendRecordSendInfo(TDSRule* rule, const TDSPktInfo* pkt) {
  TDSBindRtpDstInfo* d = rule->dstInfo;
  d->firstRecorded = 1;
  d->firstSsrc = pkt->ssrc;
  d->firstPt = pkt->pt & 0x7F;
  if (d->learnState == DS_LEARN_PENDING && d->learnSsrc != pkt->ssrc) {
    const sockaddr_storage addr = d->pendingAddr;
    dsSendLearnApply(rule, d->learnSsrc, &addr, d->learnClass);
  }
}

// ---------------------------------------------------------------------------
// Payload modification test (flag 0x8).

static void dsSendScheduleMod(TDSBindRtpDstInfo* d) {
  d->nextModTick = ZurTickGet() + g_mdyPacketTick + static_cast<uint32_t>(rand() % 10);
}

static void dsSendModPayload(CSockSwitch* inst, TDSBindRtpDstInfo* d, const TDSPktInfo* pkt, TDSIoList* io,
                             uint8_t* work) {
  ++d->stat.pub.totalModified;
  if (pkt->payloadLen <= 63 || io->count == 0 || !work || !inst) return;
  if (!d->nextModTick) {
    dsSendScheduleMod(d);
    return;
  }
  const uint64_t now = ZurTickGet();
  if (now < d->nextModTick) return;
  iovec& last = io->v[io->count - 1];
  const uint32_t pieceLen = static_cast<uint32_t>(last.iov_len);
  const uint32_t payLen = pkt->payloadLen < pieceLen ? pkt->payloadLen : pieceLen;
  memcpy(work, last.iov_base, pieceLen);
  const uint32_t p = static_cast<uint32_t>(rand()) % payLen;
  for (uint32_t i = pieceLen - payLen + p; i < payLen; ++i) work[i] = static_cast<uint8_t>(work[i] + 5);
  last.iov_base = work;
  dsLog(DS_LOG_DBG, "MdyRtpData cur[%d] sn[%d] data_iov->iov_len[%d] data_len[%d] pos[%d]\n",
        static_cast<int>(now), pkt->seq, static_cast<int>(pieceLen), static_cast<int>(payLen), static_cast<int>(p));
  dsSendScheduleMod(d);
}

static uint8_t* dsSendWork(CSockSwitch* inst) {
  if (inst->sendWork.size() < 2 * kDsRecvBufSize) inst->sendWork.assign(2 * kDsRecvBufSize, 0);
  return inst->sendWork.data();
}

// ---------------------------------------------------------------------------

int SendRtpRtcpPacket(int32_t instIdx, TDSRule* rule, TDSPktInfo* pkt) {
  CSockSwitch* inst = dsSendInst(instIdx);
  if (!inst || !rule || !rule->dst || !rule->dstInfo || !pkt || !pkt->data) return 0;
  TDSNetAddr* dst = rule->dst;
  TDSBindRtpDstInfo* d = rule->dstInfo;
  const bool rtcp = pkt->bRtcp != 0;
  const bool hole = dsIsHoleKind(pkt->kind);
  const TDSSendStats st{&d->stat, &inst->dstStat, (g_dsGrpStatisOn && pkt->grp) ? &pkt->grp->dstStat : nullptr};

  // 2-6: drops before anything is touched.
  if (hole && !(rule->ruleType & DS_RULE_PASSTHROUGH_HOLEPKG)) {
    dsLog(DS_LOG_SEND,
          "SendRtpRtcpPacket drop a hole pkg , the rule is not a DS_RULE_PASSTHROUGH_HOLEPKG rule!!\n");
    return 1;
  }
  if ((dst->flags & DS_EP_SILENT) && dst->ptSilentAttr && dst->ptSilentAttr->enable)
    return dsSendDrop(st, &TDSStatis::dropSub3, "SendRtpRtcpPacket drop a pkg, the ep is silent !!\n");
  if (rule->bindStatus == DS_BIND_DST_PAUSE)
    return dsSendDrop(st, &TDSStatis::dropSub4, "SendRtpRtcpPacket DS_BIND_DST_PAUSE drop_bind!!\n");
  if (rule->bindStatus == DS_BIND_DST) {
    if (SendInterUdpData(inst, rule, pkt)) return 1;
    return dsSendDrop(st, &TDSStatis::dropSub4, "SendRtpRtcpPacket DS_BIND_DST drop_bind!!\n");
  }
  if (!rtcp && pkt->bFec && !d->bAcceptFec)
    return dsSendDrop(st, &TDSStatis::dropFec, "SendRtpRtcpPacket filter FEC!!\n");

  // 7-8: what is sent (own-media check) and the mute-timer count.
  if (!rtcp && !d->firstRecorded) {
    d->firstRecorded = 1;
    d->firstSsrc = pkt->ssrc;
    d->firstPt = pkt->pt & 0x7F;
  }
  if (!pkt->bGenerated) d->restCount = g_max_rest_count_timer;

  // 9-11: the destination itself.
  if (dst->flags & DS_EP_DUMP) {
    dsLog(DS_LOG_DBG, "the rule is dump rule!!\n");
    return dsSendError(st);
  }
  if (!d->bAddrValid) {
    const TDSRcvGrp* holeGrp = rule->hole.grp;
    const uint32_t holeMode = holeGrp ? (rule->ruleType & DS_RULE_RTP ? holeGrp->rtpHoleMode : holeGrp->rtcpHoleMode) : 0;
    if (!rtcp && !(holeMode & 0x4)) dsSendRecordSendInfo(rule, pkt);
    if (!dsAddrIsSpecific(&dst->addr)) {
      dsLog(DS_LOG_SEND, "the rule dst addr is not a valid addr!!\n");
      return dsSendError(st);
    }
    d->bAddrValid = 1;
  }
  if (rule->sendSock < 0) {
    dsLog(DS_LOG_ERR, "the send socket is invalid socket!!\n");
    return dsSendError(st);
  }

  // 12: duplicates.
  if (!rtcp && !pkt->bFec && !pkt->bRtx && (dst->flags & DS_EP_FILTER_RED) && dsDupFilter(inst, d, pkt))
    return dsSendDrop(st, &TDSStatis::dropRed, "SendRtpRtcpPacket filter RED!!\n");

  // 13-15: the gather list, the raw header, the identifier rewriting.
  TDSIoList io{};
  io.v[0] = {pkt->data, pkt->len};
  io.count = 1;
  TDSSendCopies copies{};
  const TDSNetAddr* mod = &rule->mod;
  const int modPresent = dsSendEpPresent(mod) ? 1 : 0;
  TDSRawHdr raw{};
  const bool rawPath = modPresent && rule->bRawSend && dsAddrIsSpecific(&mod->addr);
  bool rawFamilyOk = false;
  if (rawPath) {
    rawFamilyOk = dsRawHdrBuild(&raw, &mod->addr, &dst->addr) != 0;
    if (rtcp) (void)dsCutRtcpId(pkt, &io, &copies);
  }
  if (rule->bRawSend && !rawPath) {
    // A raw socket sends what it is given as an IP datagram: without a
    // header of our own (no Mod with a specific address) it must not send.
    dsLog(DS_LOG_ERR, "SendRtpRtcpPacket raw send without a mod address!!\n");
    return dsSendError(st);
  }
  dsRewriteByMod(mod, modPresent, pkt, &io, &copies, &d->stat);

  // 16: fixed SSRC and payload type.
  if (!rtcp && !pkt->bFec && (dst->flags & (DS_EP_FIXSSRC | DS_EP_FIXPT))) {
    const bool fixSsrc = (dst->flags & DS_EP_FIXSSRC) && dst->ptFixSsrcAttr;
    if (fixSsrc && !dsKeyFrameGate(rule, pkt)) {
      dsLog(DS_LOG_ERR, "dst filter ssrc[0x%x] sn[%d] filter!\n", pkt->ssrc, pkt->seq);
      return dsSendError(st);
    }
    setRtpHdr((dst->flags & DS_EP_FIXPT) ? 1 : 0, dst->ptFixPtAttr, fixSsrc ? 1 : 0, dst->ptFixSsrcAttr, &d->rw, pkt,
              &io, &copies.hdr, pkt->data);
  }

  // 17: payload modification test.
  uint8_t* work = nullptr;
  if (dst->flags & DS_EP_MOD_PAYLOAD) {
    work = dsSendWork(inst);
    dsSendModPayload(inst, d, pkt, &io, work + kDsRecvBufSize);
  }

  // 18: encryption.
  if ((dst->flags & DS_EP_CIPHER) && dst->ptCipherAttr && !hole &&
      (dst->ptCipherAttr->policy == DS_CIPHERPOLICY_H235 || dst->ptCipherAttr->policy == DS_CIPHERPOLICY_SRTP) &&
      dst->ptCipherAttr->isCipher) {
    if (!work) work = dsSendWork(inst);
    const uint32_t n = iovec2buf(io.v, io.count, work, kDsRecvBufSize);
    uint32_t outLen = kDsRecvBufSize;
    if (n == 0 || !dsEncryptPacket(rule, dst, work, n, work, &outLen) || outLen == 0 || outLen > kDsRecvBufSize) {
      for (TDSStatRec* r : {st.dst, st.inst, st.grp})
        if (r) r->pub.cipherErrors = static_cast<uint16_t>(r->pub.cipherErrors + 1);
      if (rawPath) {
        char text[128];
        dsLog(DS_LOG_ERR, "encrypted error 1!\n");
        dsLog(DS_LOG_DBG, "SendRtpRtcpPacket encrypted 1 failed! rtcp[%d] dst info add[%s] \n", rtcp ? 1 : 0,
              dsAddrToStr(&dst->addr, text, sizeof(text)));
      } else {
        dsLog(DS_LOG_ERR, "encrypted error 2!\n");
      }
      return dsSendError(st);
    }
    io.v[0] = {work, outLen};
    io.count = 1;
  }

  // 19: send.
  if (rawPath && !rawFamilyOk) {
    dsLog(DS_LOG_ERR, "socket family error!\n");
    for (TDSStatRec* r : {st.dst, st.inst, st.grp})
      if (r) r->pub.errorSub2 = static_cast<uint16_t>(r->pub.errorSub2 + 1);
    return dsSendError(st);
  }
  uint32_t sent = 0;
  const int sendRc = dsSendPieces(instIdx, rule->sendSock, &dst->addr, rawPath ? &raw : nullptr, io.v, io.count, &sent);
  if (sendRc < 0) {
    dsLog(DS_LOG_ERR, "%s", raw.len == 28 ? "calculate ipv4 udp checksum error\n" : "calculate ipv6 udp checksum error\n");
    for (TDSStatRec* r : {st.dst, st.inst, st.grp})
      if (r) r->pub.errorSub2 = static_cast<uint16_t>(r->pub.errorSub2 + 1);
    return dsSendError(st);
  }
  if (sendRc == 0) {
    d->bAddrValid = 0;
    if (rawPath)
      dsLog(DS_LOG_ERR, "SendRtpRtcpPacket Send Raw data failed!!\n");
    else
      dsLog(DS_LOG_ALWAYS, "SendRtpRtcpPacket Send data failed!!\n");
    return dsSendError(st);
  }

  // 20: what was sent.
  if (!rtcp && !pkt->bGenerated) {
    rule->lastSentSsrc = pkt->ssrc;
    d->lastValid = 1;
    d->lastSsrc = pkt->ssrc;
    d->lastPt = pkt->pt & 0x7F;
  }
  dsStatCount(&d->stat, pkt, sent, 1, 0);
  if (st.grp) dsStatCount(st.grp, pkt, sent, 0, 0);
  dsStatCount(&inst->dstStat, pkt, sent, 0, 0);
  return 1;
}

// ---------------------------------------------------------------------------

int ForwardRtpRtcpOne(CSockSwitch* inst, TDSRule* rule, TDSPktInfo* pkt, TDSStatRec* stat, int* filterDrop) {
  if (filterDrop) *filterDrop = 0;
  if (!inst || !pkt) return 0;
  if (!rule) {
    if (dsLogLevelOn(DS_LOG_DBG)) {
      char grpText[128], srcText[128];
      const sockaddr_storage* grpAddr = pkt->grp ? &pkt->grp->sock.addr : &pkt->dst;
      dsLog(DS_LOG_DBG, "ForwardRtpRtcp rule not src! addr[%s] src info addr[%s]\n",
            dsAddrToStr(grpAddr, grpText, sizeof(grpText)), dsAddrToStr(&pkt->src, srcText, sizeof(srcText)));
    }
    return 0;
  }
  // The group's slot rule (dst unknown) has no source item: no frame or kfr
  // filter of its own runs, but a request the source's list withheld stays
  // withheld.
  const TDSNetAddr* src = rule->srcItem ? &rule->srcItem->src : &rule->src;
  const int gate = dsForwardGate(inst, src, rule->srcItem, pkt, "rule", filterDrop);
  if (gate != DS_GATE_PASS) return gate == DS_GATE_HELD ? 1 : 0;
  if (stat) dsStatCount(stat, pkt, pkt->len, 1, 1);
  (void)SendRtpRtcpPacket(inst->m_Id, rule, pkt);
  return 1;
}

// ---------------------------------------------------------------------------
// Inter-instance frames.

static void dsSendEpHeadOf(const TDSNetAddr* ep, TDSEpHead* out) {
  memset(out, 0, sizeof(*out));
  if (!ep) return;
  out->id = ep->id;
  out->addr = ep->addr;
  out->ifindex = ep->ifindex;
  out->flags = ep->flags;
}

static void dsSendPut32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
static uint32_t dsSendGet32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

int SendInterUdpData(CSockSwitch* inst, TDSRule* rule, TDSPktInfo* pkt) {
  if (!inst || !rule || !pkt || !pkt->data) return 0;
  if (!pkt->buf || pkt->data < pkt->buf || static_cast<size_t>(pkt->data - pkt->buf) < kDsInterHdrSize ||
      static_cast<size_t>(pkt->data - pkt->buf) + pkt->len > kDsRecvBufSize) {
    dsLog(DS_LOG_ERR, "SendInterUdpData err reserve no set!\n");
    return 0;
  }
  const int32_t target = static_cast<int32_t>(rule->dsBindRtpSId >> 16);
  uint8_t* h = pkt->data - kDsInterHdrSize;
  memset(h, 0, kDsInterHdrSize);
  dsSendPut32(h + 0, static_cast<uint32_t>(inst->m_Id));
  dsSendPut32(h + 4, rule->dsBindRtpSId >> 16);
  dsSendPut32(h + 8, 0);
  dsSendPut32(h + 12, pkt->len + kDsInterHdrSize - 16);
  dsSendPut32(h + 16, rule->dsBindRtpSId);
  dsSendPut32(h + 20, pkt->grp ? pkt->grp->id : 0);
  TDSEpHead ep;
  dsSendEpHeadOf(&rule->bindEp, &ep);
  memcpy(h + 24, &ep, kDsInterEpSize);
  dsSendEpHeadOf(&rule->src, &ep);
  memcpy(h + 328, &ep, kDsInterEpSize);
  dsSendEpHeadOf(&rule->mod, &ep);
  memcpy(h + 632, &ep, kDsInterEpSize);
  dsSendEpHeadOf(rule->bindDst.addr.ss_family || rule->bindDst.id ? &rule->bindDst : &rule->dstRaw, &ep);
  memcpy(h + 936, &ep, kDsInterEpSize);
  dsSendPut32(h + 1240, pkt->len);
  const size_t total = static_cast<size_t>(pkt->len) + kDsInterHdrSize;
  iovec v{h, total};
  msghdr msg{};
  msg.msg_iov = &v;
  msg.msg_iovlen = 1;
  const int n = dsInterPeerSendMsg(target, &msg, 0);
  if (n < 0) {
    dsLog(DS_LOG_ERR, "SendInterUdpData udp socket send failed with error %d\n", errno);
    return 0;
  }
  if (static_cast<size_t>(n) != total) {
    dsLog(DS_LOG_ERR, "SendInterUdpData udp socket send less : %d/%d\n", static_cast<int>(n),
          static_cast<int>(total));
    return 0;
  }
  return 1;
}

// An endpoint of the frame (all zero: not given) against one of a rule.
static bool dsSendEpHeadGiven(const TDSEpHead* h) {
  static const TDSEpHead zero{};
  return memcmp(h, &zero, sizeof(zero)) != 0;
}
static bool dsSendEpHeadMatch(const TDSEpHead* h, const TDSNetAddr* ep) {
  return h->id == ep->id && dsAddrEqual(&h->addr, &ep->addr);
}

// The bind source rule of a list that the frame names (bind match).
static TDSRule* dsSendFindBindSrc(TDSFwList* list, const TDSEpHead* mod, const TDSEpHead* dst) {
  if (!list || list->rules.next == nullptr) return nullptr;
  for (DsList* l = list->rules.next; l != &list->rules; l = l->next) {
    TDSRule* r = DsListEntry<TDSRule, &TDSRule::link>(l);
    if (r->bindStatus != DS_BIND_SRC) continue;
    if (dsSendEpHeadGiven(mod) && !dsSendEpHeadMatch(mod, &r->mod)) continue;
    if (dsSendEpHeadGiven(dst) && !dsSendEpHeadMatch(dst, &r->bindDst)) continue;
    return r;
  }
  return nullptr;
}

void dsHandleForwardedPacket(CSockSwitch* inst, uint8_t* buf, uint32_t len) {
  if (!inst || !buf || len < kDsInterHdrSize) return;
  const uint32_t pktLen = dsSendGet32(buf + 1240);
  if (pktLen == 0 || pktLen != len - kDsInterHdrSize || dsSendGet32(buf + 12) != pktLen + kDsInterHdrSize - 16 ||
      dsSendGet32(buf + 8) != 0)
    return;
  const uint32_t boundId = dsSendGet32(buf + 16);
  if (static_cast<int32_t>(boundId >> 16) != inst->m_Id) return;
  TDSEpHead bindEp, src, mod, dst;
  memcpy(&bindEp, buf + 24, sizeof(bindEp));
  memcpy(&src, buf + 328, sizeof(src));
  memcpy(&mod, buf + 632, sizeof(mod));
  memcpy(&dst, buf + 936, sizeof(dst));

  TDSRcvGrp* grp = dsFindGrpMode(inst, boundId, DS_MODE_RTP);
  if (!grp) return;
  TDSRule* rule = nullptr;
  if (grp->rtpDecrypt) rule = dsSendFindBindSrc(&grp->rtpDecrypt->list, &mod, &dst);
  if (!rule && bindEp.id != 0 && grp->rtpById.Created()) {
    TDSSrcItem* item = dsFindSrcById(&grp->rtpById, bindEp.id);
    if (item) rule = dsSendFindBindSrc(&item->list, &mod, &dst);
  }
  if (!rule && bindEp.id == 0) rule = dsSendFindBindSrc(&grp->rtpAny.list, &mod, &dst);
  if (!rule) return;

  TDSPktInfo pkt{};
  pkt.data = buf + kDsInterHdrSize;
  pkt.buf = buf;
  pkt.len = pktLen;
  pkt.src = src.addr;
  pkt.dst = grp->sock.addr;
  pkt.grp = grp;
  pkt.bDecrypted = 1;
  pkt.recvUs = dsNowUs();
  (void)dsClassifyDatagram(grp, &pkt);
  if (!pkt.bRtcp && pkt.bPadding && (g_ds_assert_rtp_padding & 1)) {
    char text[128];
    dsLog(DS_LOG_ALWAYS, "1rcv a padding packet rtp[%d] dst[%s]!\n", 1,
          dsAddrToStr(rule->dst ? &rule->dst->addr : &pkt.dst, text, sizeof(text)));
  }
  (void)SendRtpRtcpPacket(inst->m_Id, rule, &pkt);
}
