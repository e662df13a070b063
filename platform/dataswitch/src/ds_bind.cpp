// Bind rules, endpoint mute and silence, and the two rule lookups.
//
// A bind joins a rule of group B (the bind destination, whose destination is
// learned from hole packets) with a rule of group A (the bind source), which
// refers to B's destination record instead of owning one. While bound, B's
// packets go to A's instance and are sent by A, and the address B learns is
// carried to A with DSCMD_DST_INFO_UPDATE. Everything here runs on the task of
// the instance the command addresses.

#include <netinet/in.h>
#include <sys/socket.h>

#include "ds_internal.h"

namespace {

// An endpoint view that names neither an id nor an address with a port is not
// given: lookups then match any rule on that side (as the rules' own
// matching does).
const TDSNetAddr* dsBindGiven(const TDSNetAddr* ep) { return rulesGiven(ep) ? ep : nullptr; }

// A Mod equal to the group's own address is no modification at all.
const TDSNetAddr* dsBindClearGrpMod(const TDSRcvGrp* grp, const TDSNetAddr* mod) {
  if (mod && dsAddrEqual(&mod->addr, &grp->sock.addr)) return nullptr;
  return mod;
}

bool dsBindGrpOk(const TDSRcvGrp* grp) { return grp && grp->inUse && grp->emSwitchmode == DS_MODE_RTP; }

uint32_t dsBindInstOf(uint32_t grpId) { return grpId >> 16; }

// The given endpoint's address line, or the none line.
void dsBindLogAddrOr(const TDSNetAddr* ep, const char* prefix, const char* noneFmt) {
  if (ep)
    dsLogAddr(DS_LOG_DBG, &ep->addr, prefix);
  else
    dsLog(DS_LOG_DBG, noneFmt, static_cast<const void*>(ep));
}

// Ordinary match (rule lookups by destination as given) and bind match (by
// the bind destination endpoint); the source is not compared, the list was
// chosen by source.
TDSRule* dsBindMatchList(TDSFwList* list, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                         bool bindMatch) {
  if (!list) return nullptr;
  const char* idFmt = bindMatch ? "getbind : id[%lld][%lld]\n" : "get : id[%lld][%lld]\n";
  for (DsList* l = list->rules.next; l != &list->rules; l = l->next) {
    TDSRule* rule = DsListEntry<TDSRule, &TDSRule::link>(l);
    const TDSNetAddr* ruleDst = bindMatch ? &rule->bindDst : &rule->dstRaw;
    dsLog(DS_LOG_DBG, idFmt, static_cast<long long>(src ? src->id : 0), static_cast<long long>(rule->src.id));
    if (bindMatch) {
      dsBindLogAddrOr(mod, "getbind mod addr", "getbind : mod[%p]\n");
      dsLogAddr(DS_LOG_DBG, &rule->mod.addr, "getbind Mod addr");
      dsBindLogAddrOr(dst, "getbind dst addr", "getbind : dst[%p]\n");
      dsLogAddr(DS_LOG_DBG, &ruleDst->addr, "getbind Dst addr");
    } else {
      dsBindLogAddrOr(mod, "get mod addr", "get : mod[%p]\n");
      dsLogAddr(DS_LOG_DBG, &rule->mod.addr, "get Mod addr");
      dsBindLogAddrOr(dst, "get dst addr", "get : dst[%p]\n");
      dsLogAddr(DS_LOG_DBG, &ruleDst->addr, "get Dst addr");
    }
    if (mod && !dsEpEqual(&rule->mod, mod)) continue;
    if (dst && !dsEpEqual(ruleDst, dst)) continue;
    return rule;
  }
  return nullptr;
}

TDSRule* dsBindGetRtpRule(CSockSwitch* inst, TDSRcvGrp* grp, uint32_t grpId, const TDSNetAddr* src,
                          const TDSNetAddr* mod, const TDSNetAddr* dst, uint64_t ruleType, TDSFwList** listOut) {
  (void)inst;
  if (listOut) *listOut = nullptr;
  dsLog(DS_LOG_DBG, "CSockSwitch::GetRtpRule\n");
  if (!dsBindGrpOk(grp)) {
    dsLog(DS_LOG_DBG, "Get RtpId.%u Rcv grp fail or switch mode is wrong.\n", grpId);
    return nullptr;
  }
  const bool decryptSrc = dsEpIsDecryptSrc(src);
  const bool dstKnown = dsEpDstKnown(dst);
  const TDSNetAddr* srcIn = src;
  src = dsBindGiven(src);
  mod = dsBindClearGrpMod(grp, dsBindGiven(mod));
  dst = dsBindGiven(dst);
  auto notFound = [] {
    dsLog(DS_LOG_DBG, "CSockSwitch::GetRtpRule : 3 rule[%p]\n", static_cast<void*>(nullptr));
    dsLog(DS_LOG_DBG, "CSockSwitch::GetRtpRule : no found rule!\n");
    return static_cast<TDSRule*>(nullptr);
  };
  if (!(ruleType & DS_RULE_RTP)) {
    // Only RTP rules can be looked up.
    if (!(ruleType & DS_RULE_RTCP))
      dsLog(DS_LOG_DBG, "CSockSwitch::GetRtpRule scope is err ! ruleType[%0xllx]\n", static_cast<unsigned>(ruleType));
    return notFound();
  }
  TDSFwList* list = nullptr;
  if (grp->bMux) {
    if (!grp->rtpMux) return nullptr;
    if (ruleType & DS_RULE_UP)
      list = &grp->rtpMux->up.list;
    else if (ruleType & DS_RULE_DOWN)
      list = &grp->rtpMux->down.list;
    else
      return nullptr;
    TDSRule* rule = dsBindMatchList(list, src, mod, dst, false);
    if (rule && listOut) *listOut = list;
    return rule;
  }
  if (decryptSrc) {
    if (!grp->rtpDecrypt) return nullptr;
    list = &grp->rtpDecrypt->list;
    TDSRule* rule = dsBindMatchList(list, src, mod, dst, false);
    if (rule && listOut) *listOut = list;
    return rule;
  }
  if (dstKnown) {
    TDSSrcItem* item = nullptr;
    if (src && dsEpById(src))
      item = dsFindSrcById(&grp->rtpById, src->id);
    else if (src && dsEpByAddr(src))
      item = dsFindSrcByAddr(&grp->rtpByAddr, &src->addr);
    else
      item = &grp->rtpAny;
    if (!item) return notFound();
    list = &item->list;
    TDSRule* rule = dsBindMatchList(list, src, mod, dst, false);
    dsLog(DS_LOG_DBG, "CSockSwitch::GetRtpRule : 3 rule[%p]\n", static_cast<void*>(rule));
    if (!rule) {
      dsLog(DS_LOG_DBG, "CSockSwitch::GetRtpRule : no found rule!\n");
      return nullptr;
    }
    if (listOut) *listOut = list;
    return rule;
  }
  if (!grp->bRtpDstUnknow) return nullptr;
  TDSRule* slot = &grp->rtpDstUnknown;
  TDSNetAddr none;
  rulesNoneEp(&none);
  const TDSNetAddr* s = srcIn ? srcIn : &none;
  char a[64], b[64];
  dsLog(DS_LOG_DBG, "CSockSwitch::GetRtpRule : bRtpDstUnknow[%d]  id[%lld][%lld]\n", grp->bRtpDstUnknow,
        static_cast<long long>(s->id), static_cast<long long>(slot->src.id));
  dsLog(DS_LOG_DBG, "CSockSwitch::GetRtpRule : ip[%s][%s] sin_family[%d][%d]\n", dsAddrToStr(&s->addr, a, sizeof a),
        dsAddrToStr(&slot->src.addr, b, sizeof b), s->addr.ss_family, slot->src.addr.ss_family);
  if (dsEpEqual(&slot->src, s)) {
    dsLog(DS_LOG_DBG, "CSockSwitch::GetRtpRule : 1 rule[%p]\n", static_cast<void*>(slot));
    return slot;
  }
  dsLog(DS_LOG_DBG, "CSockSwitch::GetRtpRule : 2 rule[%p]\n", static_cast<void*>(nullptr));
  return nullptr;
}

}  // namespace

TDSRule* dsGetRtpRule(CSockSwitch* inst, uint32_t grpId, const TDSNetAddr* src, const TDSNetAddr* mod,
                      const TDSNetAddr* dst, uint64_t ruleType, TDSFwList** listOut) {
  return dsBindGetRtpRule(inst, inst ? dsFindGrpMode(inst, grpId, DS_MODE_RTP) : nullptr, grpId, src, mod, dst,
                          ruleType, listOut);
}

TDSRule* dsFindBindSrcRule(CSockSwitch* inst, uint32_t grpId, const TDSNetAddr* src, const TDSNetAddr* mod,
                           const TDSNetAddr* dst, uint64_t ruleType, TDSRcvGrp** grpOut) {
  dsLog(DS_LOG_DBG, "CSockSwitch::GetBindSrcRule\n");
  TDSRcvGrp* grp = inst ? dsFindGrpMode(inst, grpId, DS_MODE_RTP) : nullptr;
  if (grpOut) *grpOut = nullptr;
  if (!dsBindGrpOk(grp)) {
    dsLog(DS_LOG_ERR, "Get RtpId.%u Rcv grp fail or switch mode is wrong. ptRcvGrp[%p]\n", grpId,
          static_cast<void*>(grp));
    return nullptr;
  }
  if (grpOut) *grpOut = grp;
  const bool decryptSrc = dsEpIsDecryptSrc(src);
  src = dsBindGiven(src);
  mod = dsBindClearGrpMod(grp, dsBindGiven(mod));
  dst = dsBindGiven(dst);
  if (!(ruleType & (DS_RULE_RTP | DS_RULE_RTCP))) {
    dsLog(DS_LOG_DBG, "remove rule type %lld not support.\n", static_cast<long long>(ruleType));
    return nullptr;
  }
  auto notFound = [](TDSRule* r) {
    dsLog(DS_LOG_DBG, "CSockSwitch::GetBindSrcRule : 3 rule[%p]\n", static_cast<void*>(r));
    dsLog(DS_LOG_DBG, "CSockSwitch::GetBindSrcRule : no found rule!\n");
    return static_cast<TDSRule*>(nullptr);
  };
  if (!(ruleType & DS_RULE_RTP)) {
    if (!(ruleType & DS_RULE_RTCP))
      dsLog(DS_LOG_DBG, "CSockSwitch::GetBindSrcRule scope is err ! ruleType[%0xllx]\n",
            static_cast<unsigned>(ruleType));
    return notFound(nullptr);
  }
  if (decryptSrc) {
    if (!grp->rtpDecrypt) return notFound(nullptr);
    return dsBindMatchList(&grp->rtpDecrypt->list, src, mod, dst, true);
  }
  TDSSrcItem* item = nullptr;
  if (!src || src->id == 0) {
    dsLog(DS_LOG_DBG, "CSockSwitch::GetBindSrcRule 111111111\n");
    item = &grp->rtpAny;
  } else {
    item = dsFindSrcById(&grp->rtpById, src->id);
    if (!item) return notFound(nullptr);
  }
  TDSRule* rule = dsBindMatchList(&item->list, src, mod, dst, true);
  dsLog(DS_LOG_DBG, "CSockSwitch::GetBindSrcRule : 3 rule[%p]\n", static_cast<void*>(rule));
  if (!rule) {
    dsLog(DS_LOG_DBG, "CSockSwitch::GetBindSrcRule : no found rule!\n");
    return nullptr;
  }
  if (rule->bindStatus != DS_BIND_SRC) {
    dsLog(DS_LOG_DBG, "CSockSwitch::GetBindSrcRule : rule status[%p] err\n", static_cast<void*>(rule));
    return nullptr;
  }
  return rule;
}

namespace {

// ---------------------------------------------------------------------------
// Containers of bind source rules: the RTP (RTCP) by-id hash for sources by
// id, the any-source entry for every other source, and the decrypt-source
// containers. Never the by-address hash.

// A by-id entry left without rules leaves its hash and goes back to the pool.
void dsBindIdEntryGiveIfEmpty(CSockSwitch* inst, DsHashTable* t, TDSSrcItem* item) {
  if (!item || item->list.count || !DsListEmpty(&item->list.rules)) return;
  rulesHashEntryGive(inst, t, item, true);
}

// AddRtpRtcpRuleBind: a bind source rule into its containers.
uint32_t dsBindAddRule(CSockSwitch* inst, uint32_t grpId, const TDSNetAddr* src, const TDSNetAddr* modIn,
                       const TDSNetAddr* dst, const TDSNetAddr* bindInfo, TDSBindRtpDstInfo* dstInfo, uint64_t ruleType,
                       uint32_t priority) {
  TDSRcvGrp* grp = dsFindGrpMode(inst, grpId, DS_MODE_RTP);
  if (!dsBindGrpOk(grp)) {
    dsLog(DS_LOG_ERR, "[AddRtpRtcpRuleBind] get rtp rcv group failed, creat first!\n");
    return 0;
  }
  TDSNetAddr mod;
  rulesNoneEp(&mod);
  if (modIn) mod = *modIn;
  // A bind source sends through the bind destination's record; without one
  // there is nothing to send to.
  if (!dstInfo || !dsCanAddRule(grp, src, &mod, dst, ruleType)) {
    dsLog(DS_LOG_ERR, "[AddRtpRtcpRuleBind] cannot add the rule!\n");
    return 0;
  }
  uint8_t raw = 0;
  const int32_t sock = dsChooseSendSock(inst, grp, dsEpDstKnown(dst), &dst->addr, &mod.addr, false,
                                        "[AddRtpRtcpRuleBind] sendsock is invalid!\n", &raw);
  if (sock < 0) return 0;
  if (dsAddrEqual(&mod.addr, &grp->sock.addr)) rulesNoneEp(&mod);
  if (dsEpIsDecryptSrc(src)) {
    for (bool rtp : {true, false}) {
      if (!(ruleType & (rtp ? DS_RULE_RTP : DS_RULE_RTCP))) continue;
      TDSSrcItem* c = rulesDecryptContainer(inst, grp, src, rtp);
      if (!c) return 0;
      const uint64_t half = rtp ? (ruleType & ~DS_RULE_RTCP) : (ruleType & ~DS_RULE_RTP);
      if (!dsFwListAddBindRule(inst, c, src, &mod, bindInfo, dst, dstInfo, priority, half, sock, raw)) {
        dsLog(DS_LOG_ERR, "%s",
              rtp ? "[AddRtpRtcpRuleBind] insert rtp rule failed\n" : "[AddRtpRtcpRuleBind] insert rtcp rule failed\n");
        if (c->list.count == 0) dsFreeDecryptContainer(inst, grp, rtp);
        return 0;
      }
      (rtp ? grp->pGrpCipherRtpSrc : grp->pGrpCipherRtcpSrc) = 1;
    }
    dsRecomputeSrcCounts(grp, ruleType);
    return 1;
  }
  for (bool rtp : {true, false}) {
    if (!(ruleType & (rtp ? DS_RULE_RTP : DS_RULE_RTCP))) continue;
    const uint64_t half = rtp ? (ruleType & ~DS_RULE_RTCP) : (ruleType & ~DS_RULE_RTP);
    DsHashTable* byId = rtp ? &grp->rtpById : &grp->rtcpById;
    TDSSrcItem* item = rtp ? &grp->rtpAny : &grp->rtcpAny;
    const char* allocText = rtp ? "[AddRtpRtcpRuleBind] alloc rtp send hash failed\n"
                                : "[AddRtpRtcpRuleBind] alloc rtcp send hash failed\n";
    if (dsEpById(src)) {
      bool made = false;
      item = dsHashCreate(byId, kDsHashBuckets) ? rulesHashEntry(inst, grp, byId, src, true, true, &made) : nullptr;
      if (!item) {
        dsLog(DS_LOG_ERR, "%s", allocText);
        dsRecomputeSrcCounts(grp, ruleType);
        return 0;
      }
    }
    if (!dsFwListAddBindRule(inst, item, src, &mod, bindInfo, dst, dstInfo, priority, half, sock, raw)) {
      dsLog(DS_LOG_ERR, "%s",
            rtp ? "[AddRtpRtcpRuleBind] insert rtp rule failed\n" : "[AddRtpRtcpRuleBind] insert rtcp rule failed\n");
      if (dsEpById(src))
        dsBindIdEntryGiveIfEmpty(inst, byId, item);
      else
        rulesEntryEmptied(inst, item);
      dsRecomputeSrcCounts(grp, ruleType);
      return 0;
    }
  }
  dsRecomputeSrcCounts(grp, ruleType);
  return 1;
}

// RemoveRtpRtcpRuleBind. Only bind source rules (status 1) are taken out this
// way: an ordinary rule that happens to match stays.
uint32_t dsBindRemoveRule(CSockSwitch* inst, uint32_t grpId, const TDSNetAddr* src, const TDSNetAddr* modIn,
                          const TDSNetAddr* dstIn, uint64_t ruleType) {
  if (!(ruleType & (DS_RULE_RTP | DS_RULE_RTCP))) {
    dsLog(DS_LOG_DBG, "RemoveRtpRtcpRuleBind remove rule type %lld not support.\n", static_cast<long long>(ruleType));
    return 0;
  }
  TDSRcvGrp* grp = dsFindGrpMode(inst, grpId, DS_MODE_RTP);
  if (!dsBindGrpOk(grp)) {
    dsLog(DS_LOG_DBG, "RemoveRtpRtcpRuleBind Get RtpId.%llu Rcv grp fail or switch mode is wrong.",
          static_cast<unsigned long long>(grpId));
    return 0;
  }
  const TDSNetAddr* mod = dsBindClearGrpMod(grp, dsBindGiven(modIn));
  const TDSNetAddr* dst = dsBindGiven(dstIn);
  uint32_t result = 0;
  auto removeFrom = [&](TDSSrcItem* item) {
    if (!item) return false;
    for (DsList* l = item->list.rules.next; l != &item->list.rules; l = l->next) {
      TDSRule* r = DsListEntry<TDSRule, &TDSRule::link>(l);
      if (r->bindStatus != DS_BIND_SRC) continue;
      if (mod && !dsEpEqual(&r->mod, mod)) continue;
      if (dst && !dsEpEqual(&r->bindDst, dst)) continue;
      dsFwListUnlink(&item->list, r);
      dsReleaseRule(inst, r);
      return true;
    }
    return false;
  };
  for (bool rtp : {true, false}) {
    if (!(ruleType & (rtp ? DS_RULE_RTP : DS_RULE_RTCP))) continue;
    if (dsEpIsDecryptSrc(src)) {
      TDSSrcItem* c = rtp ? grp->rtpDecrypt : grp->rtcpDecrypt;
      result = removeFrom(c) ? 1 : 0;
      if (result && (ruleType & DS_RULE_PASSTHROUGH_HOLEPKG)) {
        uint32_t& pass = rtp ? grp->rtpPassthrough : grp->rtcpPassthrough;
        if (pass) --pass;
      }
      if (c && c->list.count == 0) dsFreeDecryptContainer(inst, grp, rtp);
      continue;
    }
    if (dsEpById(src)) {
      DsHashTable* byId = rtp ? &grp->rtpById : &grp->rtcpById;
      bool made = false;
      TDSSrcItem* item = rulesHashEntry(inst, grp, byId, src, true, false, &made);
      result = removeFrom(item) ? 1 : 0;
      dsBindIdEntryGiveIfEmpty(inst, byId, item);
    } else {
      TDSSrcItem* item = rtp ? &grp->rtpAny : &grp->rtcpAny;
      result = removeFrom(item) ? 1 : 0;
      if (result) rulesEntryEmptied(inst, item);
    }
  }
  dsRecomputeSrcCounts(grp, ruleType);
  return result;
}

bool dsBindSamePartner(const TDSRule* rule, const TDSCommand* cmd, const TDSNetAddr* bindEp) {
  return rule->dsBindRtpSId == cmd->dsBindRtpSId && dsEpEqual(&rule->bindEp, bindEp);
}

// UpdateBindDstInf: the address learned for a bind destination reaches the
// bind source that sends there.
void dsBindUpdateDstInf(CSockSwitch* inst, TDSRule* rule, const sockaddr_storage* addr, uint32_t ssrc, uint8_t cls) {
  if (!rule || !rule->dst || !rule->dstInfo) return;
  if (dsAddrEqual(&rule->dst->addr, addr)) return;
  char a[64];
  dsFilePrint("UpdateBindDstInf update ds[%d] rtp addr[%s]\n", inst->m_Id, dsAddrToStr(addr, a, sizeof a));
  TDSBindRtpDstInfo* info = rule->dstInfo;
  if (info->ruleType & DS_RULE_DOWN) {
    if (info->learnState == DS_LEARN_DONE && info->learnClass < cls) return;
    info->learnState = DS_LEARN_DONE;
    info->learnSsrc = ssrc;
    info->learnClass = cls;
    rule->dst->addr = *addr;
    return;
  }
  TDSPktInfo pkt{};
  pkt.src = *addr;
  pkt.ssrc = ssrc;
  dsLearnDstAddr(rule, &pkt, cls);
}

// A command of this task to the task of another instance. The wait for that
// instance's semaphore is bounded: a task waiting for ever could wait on a
// task that waits for it (two bound instances forwarding to each other, or a
// destroyer holding the semaphore while it waits for a task that is itself
// ending and telling us something).
uint32_t dsBindSendToInst(uint32_t bindInst, TDSCommand* cmd) {
  if (bindInst >= DS_MAX_INSTANCES || !g_dsInstSem[bindInst]) {
    dsLog(DS_LOG_ERR, "DS[%d] is not running, cmd %u refused\n", static_cast<int>(bindInst) + 1, cmd->cmd);
    return 0;
  }
  if (!ZurSemTakeByTime(g_dsInstSem[bindInst], static_cast<uint32_t>(g_dsCmdTimeoutMs))) {
    dsLog(DS_LOG_ERR, "DS[%u] stays busy, cmd %u not sent\n", bindInst + 1, cmd->cmd);
    return 0;
  }
  const uint32_t result = dsSendCmdHeld(static_cast<int32_t>(bindInst), cmd);
  dsGiveInstSem(static_cast<int32_t>(bindInst));
  return result;
}

uint32_t dsBindSetSilent(TDSRule* rule, uint32_t on) {
  TDSNetAddr* d = rule->dst;
  if (!d || !(d->flags & DS_EP_SILENT) || !d->ptSilentAttr) return 0;
  d->ptSilentAttr->enable = on;
  if (on && rule->dstInfo && rule->dstInfo->timerBlk) rule->dstInfo->restCount = rule->dstInfo->timerBlk->countTimer;
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Command handlers.

uint32_t dsCmdBindRuleSrc(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) {
  dsLog(DS_LOG_DBG, "CSockSwitch::ProcessInterMsg : AddBindRuleSrc\n");
  if (v->src.flags != 0) {
    dsLog(DS_LOG_ERR, "CSockSwitch::AddBindRuleSrc no support src have attr!\n");
    return 0;
  }
  dsBindRemoveRule(inst, cmd->RtpId, &v->bind, &v->mod, &v->dst, DS_RULE_RTP);
  // The add's own result: a bind source that could not be made is reported as
  // such, so the caller rolls the bind back instead of binding B to nothing.
  return dsBindAddRule(inst, cmd->RtpId, &v->bind, dsBindGiven(&v->mod), &v->dst, &v->src, cmd->pBindRtpDstInfo,
                       DS_RULE_RTP, 0);
}

uint32_t dsCmdBindRuleDst(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) {
  dsLog(DS_LOG_DBG, "CSockSwitch::ProcessInterMsg : AddBindRuleDst\n");
  if (v->src.flags != 0) {
    dsLog(DS_LOG_ERR, "CSockSwitch::AddBindRuleDst no support src have attr!\n");
    return 0;
  }
  TDSRule* rule = dsGetRtpRule(inst, cmd->RtpId, &v->src, &v->mod, &v->dst, DS_RULE_RTP | DS_RULE_DOWN, nullptr);
  if (!rule) {
    dsLog(DS_LOG_ERR, "CSockSwitch::ProcessInterMsg : AddBindRuleDst rule is null!\n");
    return 0;
  }
  if (rule->bindStatus != DS_BIND_DST_PAUSE && !dsBindSamePartner(rule, cmd, &v->bind)) {
    dsLog(DS_LOG_ERR, "CSockSwitch::ProcessInterMsg : AddBindRuleDst dst rule bindStatus[%d] Err!\n", rule->bindStatus);
    return 0;
  }
  TDSNetAddr bindEp{}, bindDst{};
  dsNetAddrCopyPooled(inst->m_Id, &v->bind, &bindEp);
  dsNetAddrCopyPooled(inst->m_Id, &v->dst, &bindDst);
  rulesFreeEp(inst, &rule->bindEp);
  rulesFreeEp(inst, &rule->bindDst);
  rule->dsBindRtpSId = cmd->dsBindRtpSId;
  rule->bindEp = bindEp;
  rule->bindDst = bindDst;
  rule->bindSentValid = 0;
  rule->bindStatus = DS_BIND_DST;
  return 1;
}

uint32_t dsCmdDstInfoUpdate(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) {
  dsLog(DS_LOG_DBG, "CSockSwitch::ProcessInterMsg : UpdateBindRuleDstInf\n");
  TDSRcvGrp* grp = nullptr;
  TDSRule* rule = dsFindBindSrcRule(inst, cmd->RtpId, &v->src, &v->mod, &v->dst, DS_RULE_RTP, &grp);
  if (!grp) return 0;
  if (rule) dsBindUpdateDstInf(inst, rule, &cmd->Local, cmd->Priority, static_cast<uint8_t>(cmd->type));
  return 1;
}

uint32_t dsCmdBindRuleSrcRmv(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) {
  dsLog(DS_LOG_DBG, "CSockSwitch::ProcessInterMsg : RmvBindRuleSrc\n");
  return dsBindRemoveRule(inst, cmd->RtpId, &v->bind, &v->mod, &v->dst, DS_RULE_RTP);
}

uint32_t dsCmdBindRuleDstRmv(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) {
  dsLog(DS_LOG_DBG, "CSockSwitch::ProcessInterMsg : RmvBindRuleDst\n");
  TDSRcvGrp* grp = dsFindGrpMode(inst, cmd->RtpId, DS_MODE_RTP);
  TDSRule* rule =
      dsBindGetRtpRule(inst, grp, cmd->RtpId, &v->src, &v->mod, &v->dst, DS_RULE_RTP | DS_RULE_DOWN, nullptr);
  if (!dsBindGrpOk(grp)) return 0;
  if (rule && rule->bindStatus == DS_BIND_DST) {
    rule->dsBindRtpSId = 0;
    rule->bindStatus = DS_BIND_NONE;
    rulesFreeEp(inst, &rule->bindEp);
  rulesFreeEp(inst, &rule->bindDst);
  }
  return 1;
}

uint32_t dsCmdBindPauseDst(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v, TDSBindRtpDstInfo** out) {
  if (out) *out = nullptr;
  dsLog(DS_LOG_DBG, "CSockSwitch::ProcessInterMsg : PauseBindRuleDst\n");
  if (v->src.flags != 0) {
    dsLog(DS_LOG_ERR, "CSockSwitch::PauseBindRuleDst no support src have attr!\n");
    return 0;
  }
  TDSRule* rule = dsGetRtpRule(inst, cmd->RtpId, &v->src, &v->mod, &v->dst, DS_RULE_RTP | DS_RULE_DOWN, nullptr);
  if (!rule) {
    dsLog(DS_LOG_ERR, "CSockSwitch::ProcessInterMsg : PauseBindRuleDst rule is null!\n");
    return 0;
  }
  if (rule->bindStatus != DS_BIND_NONE && !dsBindSamePartner(rule, cmd, &v->bind)) {
    dsLog(DS_LOG_ERR, "CSockSwitch::ProcessInterMsg : PauseBindRuleDst dst rule bindStatus[%d] Err!\n",
          rule->bindStatus);
    return 0;
  }
  rule->bindStatus = DS_BIND_DST_PAUSE;
  dsLog(DS_LOG_DBG, "CSockSwitch::ProcessInterMsg : PauseBindRuleDst get ppdsRtpDst[%p] !\n",
        static_cast<void*>(rule->dstInfo));
  if (out) *out = rule->dstInfo;
  dsLog(DS_LOG_DBG, "DSCMD_BIND_PAUSE_DST get pdsRtpDst[%p] !\n", static_cast<void*>(rule->dstInfo));
  return 1;
}

uint32_t dsCmdBindContinueDst(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) {
  dsLog(DS_LOG_DBG, "CSockSwitch::ProcessInterMsg : ContinueBindRuleDst\n");
  TDSRcvGrp* grp = dsFindGrpMode(inst, cmd->RtpId, DS_MODE_RTP);
  TDSRule* rule =
      dsBindGetRtpRule(inst, grp, cmd->RtpId, &v->src, &v->mod, &v->dst, DS_RULE_RTP | DS_RULE_DOWN, nullptr);
  if (!dsBindGrpOk(grp)) return 0;
  if (rule && rule->bindStatus == DS_BIND_DST_PAUSE) rule->bindStatus = DS_BIND_NONE;
  return 1;
}

uint32_t dsCmdSetRtpEpMute(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) {
  dsLog(DS_LOG_DBG, "SetEpMute dsRtpSId[%u]!\n", cmd->RtpId);
  TDSNetAddr* src = GetRtpSrcInfo(inst, cmd->RtpId, &v->src, cmd->ruleType);
  if (!src) {
    dsLog(DS_LOG_ERR, "[SetEpMute] not get the src!\n");
    return 0;
  }
  if (!(src->flags & DS_EP_MUTE) || !src->ptMuteAttr) {
    dsLog(DS_LOG_ERR, "[SetEpMute] not set mute attr!\n");
    return 0;
  }
  src->ptMuteAttr->enable = cmd->Flags;
  return 1;
}

uint32_t dsCmdSetRtpEpSilent(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) {
  TDSRule* rule = dsGetRtpRule(inst, cmd->RtpId, &v->src, &v->mod, &v->dst, cmd->ruleType, nullptr);
  if (!rule) {
    dsLog(DS_LOG_ERR, "[SetEpSilent] not found rtp rule!\n");
    return 0;
  }
  if (rule->bindStatus == DS_BIND_SRC || rule->bindStatus == DS_BIND_DST_PAUSE) {
    dsLog(DS_LOG_ERR, "[SetEpSilent] not support bindStatus[%d]!\n", rule->bindStatus);
    return 0;
  }
  if (!(v->dst.flags & DS_EP_SILENT)) {
    dsLog(DS_LOG_ERR, "[SetEpSilent] not set silent attr!\n");
    return 0;
  }
  const uint32_t bindInst = dsBindInstOf(rule->dsBindRtpSId);
  if (rule->bindStatus == DS_BIND_DST && static_cast<int32_t>(bindInst) != inst->m_Id) {
    if (bindInst >= DS_MAX_INSTANCES) {
      dsLog(DS_LOG_ERR, "[SetEpSilent] not found rtp rule!\n");
      return 0;
    }
    TDSCommand fwd;
    dsCmdInit(&fwd, DSCMD_SET_RTP_EP_SILENT_BIND);
    fwd.DsId = -1;
    fwd.RtpId = rule->dsBindRtpSId;
    dsNetAddrToCmd(&rule->bindEp, &fwd.Src);
    dsNetAddrToCmd(&rule->mod, &fwd.Mod);
    fwd.Dst = cmd->Dst;
    dsNetAddrToCmd(&rule->src, &fwd.BindEp);
    fwd.ruleType = cmd->ruleType;
    fwd.Flags = cmd->Flags;
    // The bind source's answer: a silence that was not set is not reported
    // as set.
    return dsBindSendToInst(bindInst, &fwd) == 1 ? 1 : 0;
  }
  if (!dsBindSetSilent(rule, cmd->Flags)) {
    dsLog(DS_LOG_ERR, "[SetEpSilent] not set silent attr!\n");
    return 0;
  }
  return 1;
}

uint32_t dsCmdSetRtpEpSilentBind(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) {
  TDSRule* rule = dsFindBindSrcRule(inst, cmd->RtpId, &v->src, &v->mod, &v->dst, cmd->ruleType, nullptr);
  if (!rule) {
    dsLog(DS_LOG_ERR, "[SetBindEpSilent] not found rtp rule!\n");
    return 0;
  }
  if (rule->bindStatus != DS_BIND_SRC) {
    dsLog(DS_LOG_ERR, "[SetBindEpSilent] not support bindStatus[%d]!\n", rule->bindStatus);
    return 0;
  }
  if ((v->dst.flags & DS_EP_SILENT) && dsBindSetSilent(rule, cmd->Flags)) {
    dsLog(DS_LOG_DBG, "[SetBindEpSilent] set dst silent[%d]!\n", static_cast<int>(cmd->Flags));
    return 1;
  }
  dsLog(DS_LOG_ERR, "[SetBindEpSilent] not set silent attr!\n");
  return 0;
}

int CSockSwitchUpdateBindDstAddr(CSockSwitch* inst, TDSRule* rule, const TDSPktInfo* pkt, uint8_t cls) {
  if (!inst || !rule) return 0;
  if (!pkt) dsLog(DS_LOG_DBG, "CSockSwitch::UpdateBindDstAddr dst addr is invalid 1111!\n");
  const uint32_t ssrc = pkt ? pkt->ssrc : 0;
  const uint32_t bindInst = dsBindInstOf(rule->dsBindRtpSId);
  // The bind source matches on its bind destination endpoint, which is this
  // rule's copy of the bind's Dst (its own destination may be a hub copy whose
  // address was learned before the bind).
  const TDSNetAddr* learned = &rule->bindDst;
  if (static_cast<int32_t>(bindInst) == inst->m_Id) {
    TDSRule* src =
        dsFindBindSrcRule(inst, rule->dsBindRtpSId, &rule->bindEp, &rule->mod, learned, DS_RULE_RTP, nullptr);
    if (!src) {
      dsLog(DS_LOG_DBG, "CSockSwitch::UpdateBindDstAddr no found bind src rule!\n");
      return 0;
    }
    if (pkt) dsBindUpdateDstInf(inst, src, &pkt->src, ssrc, cls);
    return 1;
  }
  if (!pkt || bindInst >= DS_MAX_INSTANCES) return 0;
  // The bind source was handed this very address (with the same stream and
  // class) already: a second hand-over would change nothing there.
  if (rule->bindSentValid && rule->bindSentSsrc == ssrc && rule->bindSentClass == cls &&
      dsAddrEqual(&rule->bindSentAddr, &pkt->src))
    return 1;
  TDSCommand cmd;
  dsCmdInit(&cmd, DSCMD_DST_INFO_UPDATE);
  cmd.DsId = -1;
  cmd.RtpId = rule->dsBindRtpSId;
  cmd.type = cls;
  cmd.Local = pkt->src;
  cmd.Priority = ssrc;
  dsNetAddrToCmd(&rule->bindEp, &cmd.Src);
  dsNetAddrToCmd(&rule->src, &cmd.BindEp);
  dsNetAddrToCmd(&rule->mod, &cmd.Mod);
  dsNetAddrToCmd(learned, &cmd.Dst);
  if (!dsBindSendToInst(bindInst, &cmd)) {
    rule->bindSentValid = 0;
    return 0;
  }
  rule->bindSentAddr = pkt->src;
  rule->bindSentSsrc = ssrc;
  rule->bindSentClass = cls;
  rule->bindSentValid = 1;
  return 1;
}

void dsBindDstReleased(CSockSwitch* inst, TDSRule* rule) {
  // A paused rule of a re-bind still has its old bind source sending through
  // its destination record.
  if (!inst || !rule || rule->dsBindRtpSId == 0) return;
  if (rule->bindStatus != DS_BIND_DST && rule->bindStatus != DS_BIND_DST_PAUSE) return;
  const uint32_t bindInst = dsBindInstOf(rule->dsBindRtpSId);
  if (static_cast<int32_t>(bindInst) == inst->m_Id) {
    dsBindRemoveRule(inst, rule->dsBindRtpSId, &rule->bindEp, &rule->mod, &rule->bindDst, DS_RULE_RTP);
    return;
  }
  // An instance that is gone has taken its bind source along already.
  if (bindInst >= DS_MAX_INSTANCES || !dsInstLive(static_cast<int32_t>(bindInst))) return;
  TDSCommand cmd;
  dsCmdInit(&cmd, DSCMD_BIND_RULE_SRC_RMV);
  cmd.DsId = -1;
  cmd.RtpId = rule->dsBindRtpSId;
  dsNetAddrToCmd(&rule->bindEp, &cmd.BindEp);
  dsNetAddrToCmd(&rule->mod, &cmd.Mod);
  dsNetAddrToCmd(&rule->bindDst, &cmd.Dst);
  dsBindSendToInst(bindInst, &cmd);
}
