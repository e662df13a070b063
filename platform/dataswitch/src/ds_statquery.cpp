// Statistics queries: the task side of the three statistics commands, the
// lookup of a rule's records (following a bind destination to the bind source
// that really forwards its traffic), the caller side of the rule query, and
// the merge of two records.
#include <netinet/in.h>

#include <cstring>
#include <type_traits>

#include "ds_internal.h"

namespace {

constexpr uint32_t kDsStatqNoId = 0xFFFFFFFFu;

// An endpoint view of a command counts as given when it carries anything.
bool dsStatqGiven(const TDSNetAddr* ep) { return ep && (ep->id != 0 || ep->addr.ss_family != 0 || ep->flags != 0); }

TDSFwList* dsStatqListIfRules(TDSSrcItem* item) {
  if (!item || item->list.count == 0 || DsListEmpty(&item->list.rules)) return nullptr;
  return &item->list;
}

// The mux variant: the down or up list of the group's RTP mux item.
TDSRule* dsStatqFindMux(TDSRcvGrp* grp, const TDSNetAddr* mod, const TDSNetAddr* dst, TDSStatRec** statOut,
                        int srcOnly, uint64_t ruleType) {
  if (!(ruleType & DS_RULE_RTP)) {
    dsLog(DS_LOG_ERR, "[CSockSwitch::FindMuxRtpSrcAndRule]invalid rule type:%llu[%llx]\n",
          static_cast<unsigned long long>(ruleType), static_cast<unsigned long long>(ruleType));
    return nullptr;
  }
  TDSMuxItem* item = grp->rtpMux;
  if (!item) {
    dsLog(DS_LOG_ERR, "[CSockSwitch::FindMuxRtpSrcAndRule]grp:%p, item:%p, invalid\n", static_cast<void*>(grp),
          static_cast<void*>(item));
    return nullptr;
  }
  TDSFwList* list = nullptr;
  bool down = false;
  if (ruleType & DS_RULE_DOWN) {
    list = dsStatqListIfRules(&item->down);
    down = true;
  } else if (ruleType & DS_RULE_UP) {
    list = dsStatqListIfRules(&item->up);
  }
  if (!list) return nullptr;
  *statOut = &list->stat;
  // The down side of a mux group has its destination whether or not one was
  // asked for, so its rule is looked up for source-side queries as well.
  if (srcOnly && !down) return nullptr;
  return dsFwListMatch(list, mod, dst);
}

void dsStatqCopy(TDSStatis* out, const TDSStatRec* rec) {
  if (out && rec) *out = rec->pub;
}

uint32_t dsStatqRuleStat(CSockSwitch* inst, uint32_t grpId, const TDSNetAddr* src, const TDSNetAddr* mod,
                         const TDSNetAddr* dst, uint64_t ruleType, uint64_t ctrlFlags, int srcOnly, TDSStatis* outSrc,
                         TDSStatis* outDst, uint32_t* foundSrc) {
  if (grpId == kDsStatqNoId) {
    dsLog(DS_LOG_ERR, "[CSockSwitch::GetRtpRuleStat]invalid rtpsid : %u[%x]\n", grpId, grpId);
    return 0;
  }
  if (!outSrc || !outDst) {
    dsLog(DS_LOG_ERR, "[CSockSwitch::GetRtpRuleStat]invalid stat, src:%p, dst:%p\n", static_cast<void*>(outSrc),
          static_cast<void*>(outDst));
    return 0;
  }
  TDSStatRec* stat = nullptr;
  int mux = 0;
  TDSRule* rule = CSockSwitchFindRtpSrcAndRule(inst, grpId, src, mod, dst, &stat, srcOnly, &mux, ruleType, ctrlFlags);
  if (!stat) {
    dsLog(DS_LOG_ERR, "[CSockSwitch::GetRtpRuleStat]not found src stat:%p\n", static_cast<void*>(stat));
    return 0;
  }
  if (foundSrc) *foundSrc = 1;
  dsStatqCopy(outSrc, stat);
  const bool muxDown = mux && (ruleType & DS_RULE_DOWN);
  if (srcOnly && !muxDown) return 1;
  if (!rule) {
    dsLog(DS_LOG_ERR, "[CSockSwitch::GetRtpRuleStat]not find rule[%p]\n", static_cast<void*>(rule));
    return 0;
  }
  const bool redirected = (ctrlFlags & DS_CTRL_REDIRECT) != 0;
  if (rule->bindStatus == DS_BIND_SRC && !redirected) {
    dsLog(DS_LOG_ERR, "[CSockSwitch::GetRtpRuleStat]not allow get stat from source side for bind rule\n");
    return 0;
  }
  if (rule->bindStatus == DS_BIND_DST_PAUSE) {
    dsLog(DS_LOG_ERR, "[CSockSwitch::GetRtpRuleStat]ignore dst pause rule\n");
    return 0;
  }
  if (rule->bindStatus == DS_BIND_NONE || rule->bindStatus == DS_BIND_SRC) {
    if (!rule->dstInfo) {
      dsLog(DS_LOG_ERR, "[CSockSwitch::GetRtpRuleStat]not find rule[%p]\n", static_cast<void*>(rule));
      return 0;
    }
    dsStatqCopy(outDst, &rule->dstInfo->stat);
    return 1;
  }
  // A bind destination: its packets are sent by the bind source, whose
  // records are the ones that count.
  TDSStatis srcBuf{};
  uint32_t r = 0;
  const uint32_t bindId = rule->dsBindRtpSId;
  if (!dsStatqGiven(dst)) dst = nullptr;
  if (static_cast<int32_t>(bindId >> 16) == inst->m_Id) {
    r = dsStatqRuleStat(inst, bindId, &rule->bindEp, &rule->mod, dst, rule->ruleType, ctrlFlags | DS_CTRL_REDIRECT,
                        dst ? 0 : 1, &srcBuf, outDst, nullptr);
  } else {
    TDSRuleStatReq req{};
    req.dsRtpSId = bindId;
    req.src = &rule->bindEp;
    req.mod = &rule->mod;
    req.dst = dst;
    req.ruleType = rule->ruleType;
    req.ctrlFlags = ctrlFlags | DS_CTRL_REDIRECT;
    req.out1 = &srcBuf;
    req.out2 = outDst;
    r = _dsGetRtpRuleStat(&req);
  }
  if (r) *outSrc = *outDst;
  dsLog(DS_LOG_STAT, "[CSockSwitch::GetRtpRuleStat]redirect done\n");
  return r;
}

}  // namespace

TDSRule* CSockSwitchFindRtpSrcAndRule(CSockSwitch* inst, uint32_t grpId, const TDSNetAddr* src, const TDSNetAddr* mod,
                                      const TDSNetAddr* dst, TDSStatRec** statOut, int srcOnly, int* muxOut,
                                      uint64_t ruleType, uint64_t ctrlFlags) {
  TDSStatRec* dummyStat = nullptr;
  int dummyMux = 0;
  if (!statOut) statOut = &dummyStat;
  if (!muxOut) muxOut = &dummyMux;
  *statOut = nullptr;
  *muxOut = 0;
  if (!inst) return nullptr;
  TDSRcvGrp* grp = nullptr;
  if (grpId != kDsStatqNoId && static_cast<int32_t>(grpId >> 16) == inst->m_Id) grp = dsFindGrp(inst, grpId);
  if (!grp || grp->emSwitchmode != DS_MODE_RTP) {
    dsLog(DS_LOG_ERR, "[CSockSwitch::FindRtpSrcAndRule]group:%p, mode:%hhu\n", static_cast<void*>(grp),
          static_cast<unsigned char>(grp ? grp->emSwitchmode : 0));
    return nullptr;
  }
  if (!dsStatqGiven(src)) src = nullptr;
  if (!dsStatqGiven(mod)) mod = nullptr;
  if (!dsStatqGiven(dst)) dst = nullptr;
  const bool dstKnown = dst && dsEpDstKnown(dst);
  if (dstKnown) mod = nullptr;
  if (!dstKnown && !srcOnly && !(mod && dsAddrIsSpecific(&mod->addr))) {
    dsLog(DS_LOG_ERR, "[CSockSwitch::FindRtpSrcAndRule]find nondst without mod\n");
    return nullptr;
  }
  if (grp->bMux) {
    *muxOut = 1;
    return dsStatqFindMux(grp, mod, dst, statOut, srcOnly, ruleType);
  }
  if (grp->pGrpCipherRtpSrc && grp->rtpDecrypt) {
    TDSFwList* list = &grp->rtpDecrypt->list;
    *statOut = &list->stat;
    return srcOnly ? nullptr : dsFwListMatch(list, mod, dst);
  }
  if (!(ctrlFlags & DS_CTRL_REDIRECT) && !dstKnown) {
    if (grp->bRtpDstUnknow) {
      TDSRule* slot = &grp->rtpDstUnknown;
      bool srcMatch = dsEpIsAny(&slot->src);
      if (!srcMatch && src) {
        srcMatch = src->id ? src->id == slot->src.id : dsAddrEqual(&src->addr, &slot->src.addr);
      }
      if (srcMatch && mod && !dsEpEqual(&slot->mod, mod)) srcMatch = false;
      if (!srcMatch) return nullptr;
      *statOut = &grp->rtpDstUnknownStat;
      return slot;
    }
    if (!srcOnly) return nullptr;
  }
  TDSFwList* list = nullptr;
  if (src && dsEpById(src)) {
    list = dsStatqListIfRules(dsFindSrcById(&grp->rtpById, src->id));
  } else if (src && dsEpByAddr(src) && !(ctrlFlags & DS_CTRL_REDIRECT)) {
    list = dsStatqListIfRules(dsFindSrcByAddr(&grp->rtpByAddr, &src->addr));
  } else if (src && dsEpByAddr(src)) {
    // A redirect looks for a bind source, and bind sources given by address
    // are kept in the any-source entry, never in the address hash.
    list = dsStatqListIfRules(&grp->rtpAny);
  } else {
    list = dsStatqListIfRules(&grp->rtpAny);
  }
  if (!list) return nullptr;
  *statOut = &list->stat;
  return srcOnly ? nullptr : dsFwListMatch(list, mod, dst);
}

uint32_t dsCmdGetRtpRuleStatis(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) {
  if (!inst || !cmd || !v) return 0;
  uint32_t found = 0;
  const uint32_t r = dsStatqRuleStat(inst, cmd->RtpId, &v->src, &v->mod, &v->dst, cmd->ruleType, cmd->ctrlFlags,
                                     inst->statSrcOnly, inst->statOutSrc, inst->statOutDst, &found);
  if (cmd->ctrlFlags & DS_CTRL_SCREEN) {
    dsLog(DS_LOG_STAT,
          "CSockSwitch(%u)::ProcessInterMsg : DSCMD_GET_RTP_RULE_STATIS[id:%x]\n\tctrlFlag:%llu[%llx]\n\tfound "
          "source:%u, ruleType:%llu[%llx]\nresult:%u",
          static_cast<unsigned>(inst->m_Id), cmd->RtpId, static_cast<unsigned long long>(cmd->ctrlFlags),
          static_cast<unsigned long long>(cmd->ctrlFlags), found, static_cast<unsigned long long>(cmd->ruleType),
          static_cast<unsigned long long>(cmd->ruleType), r);
  }
  return r;
}

uint32_t dsCmdGetRtpRtcpSwitchStatis(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) {
  (void)v;
  if (!inst || !cmd) return 0;
  const uint32_t id = cmd->RtpId;
  if (id == kDsStatqNoId || static_cast<int32_t>(id >> 16) != inst->m_Id) {
    dsScreenPrint("INVALID RTPSID:%u\n", id);
    return 0;
  }
  if (!inst->statOutSrc) {
    dsScreenPrint("target pointer is NULL %p %p\n", static_cast<void*>(inst->statOutSrc),
                  static_cast<void*>(inst->statOutDst));
    return 0;
  }
  TDSRcvGrp* grp = dsFindGrp(inst, id);
  if (!grp || grp->emSwitchmode != DS_MODE_RTP) {
    dsScreenPrint("get group error:%p mode:%u\n", static_cast<void*>(grp), grp ? grp->emSwitchmode : 0u);
    return 0;
  }
  dsStatqCopy(inst->statOutSrc, &grp->srcStat);
  dsStatqCopy(inst->statOutDst, &grp->dstStat);
  return 1;
}

uint32_t dsCmdGetDsStatis(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) {
  (void)cmd;
  (void)v;
  if (!inst || !inst->statOutSrc || !inst->statOutDst) return 0;
  dsStatqCopy(inst->statOutSrc, &inst->srcStat);
  dsStatqCopy(inst->statOutDst, &inst->dstStat);
  return 1;
}

uint32_t _dsGetRtpRuleStat(const TDSRuleStatReq* req) {
  if (!req || !req->out1 || req->dsRtpSId > 0x40FFFFu || !req->out2) return 0;
  const uint32_t instIdx = req->dsRtpSId >> 16;
  if (instIdx >= DS_MAX_INSTANCES) return 0;
  std::memset(req->out1, 0, sizeof(*req->out1));
  std::memset(req->out2, 0, sizeof(*req->out2));
  TDSCommand cmd;
  dsCmdInit(&cmd, DSCMD_GET_RTP_RULE_STATIS);
  cmd.DsId = -1;
  cmd.RtpId = req->dsRtpSId;
  cmd.ruleType = req->ruleType;
  const uint32_t mask = __atomic_load_n(&g_dsLogMask, __ATOMIC_RELAXED);
  cmd.ctrlFlags = ((mask & 0x40u) ? DS_CTRL_SCREEN : DS_CTRL_NO_PRINT) | req->ctrlFlags;
  if (req->src) dsNetAddrToCmd(req->src, &cmd.Src);
  if (req->mod) dsNetAddrToCmd(req->mod, &cmd.Mod);
  if (req->dst) dsNetAddrToCmd(req->dst, &cmd.Dst);
  const int32_t idx = static_cast<int32_t>(instIdx);
  if (!dsTakeInstSem(idx)) return 0;
  CSockSwitch& inst = DsInstances()[instIdx];
  inst.statOutSrc = req->out1;
  inst.statOutDst = req->out2;
  inst.statSrcOnly = req->dst ? 0 : 1;
  // Increments the sequence number and sends with CSockSwitch::SetCmd.
  const uint32_t r = dsSendCmdHeld(idx, &cmd);
  inst.statSrcOnly = 0;
  inst.statOutSrc = nullptr;
  inst.statOutDst = nullptr;
  dsGiveInstSem(idx);
  return r == 2 ? 1 : r;
}

uint32_t dsGetRtpSwitchRuleStatistics(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* dst, TDSStatis* out1,
                                      TDSStatis* out2, uint64_t ruleType, const TDSNetAddr* mod) {
  if (dst && !dsAddrHasPort(&dst->addr)) {
    if (!mod || !dsAddrHasPort(&mod->addr)) {
      dsLog(DS_LOG_ERR, "[dsGetRtpSwitchRuleStatistics]get statis for nonedst, please pass valid mod in\n");
      return 0;
    }
  }
  TDSRuleStatReq req{};
  req.dsRtpSId = dsRtpSId;
  req.src = src;
  req.dst = dst;
  req.mod = mod;
  req.ruleType = ruleType;
  req.ctrlFlags = 0;
  req.out1 = out1;
  req.out2 = out2;
  return _dsGetRtpRuleStat(&req);
}

uint32_t _dsMergeStatFromBtoA(TDSStatis* a, const TDSStatis* b) {
  if (!a || !b) {
    dsLog(DS_LOG_ERR, "[_dsMergeStatFromBtoA]a:%p, b:%p, invalid\n", static_cast<void*>(a),
          static_cast<const void*>(b));
    return 0;
  }
  // Each field with its own width (sums wrap); the SSRC word is left alone.
  auto add = [](auto& x, auto y) { x = static_cast<std::remove_reference_t<decltype(x)>>(x + y); };
  add(a->totalPkts, b->totalPkts);
  add(a->ppsCur, b->ppsCur);
  add(a->ppsAvg, b->ppsAvg);
  add(a->ppsMax, b->ppsMax);
  add(a->totalBytes, b->totalBytes);
  add(a->bpsCur, b->bpsCur);
  add(a->bpsAvg, b->bpsAvg);
  add(a->bpsMax, b->bpsMax);
  add(a->counterA, b->counterA);
  for (int i = 0; i < 3; ++i) add(a->counterASub[i], b->counterASub[i]);
  add(a->counterB, b->counterB);
  add(a->counterBSub, b->counterBSub);
  add(a->counterC, b->counterC);
  add(a->counterCSub, b->counterCSub);
  add(a->fecPkts, b->fecPkts);
  add(a->rtxPkts, b->rtxPkts);
  add(a->redPkts, b->redPkts);
  add(a->lostPkts, b->lostPkts);
  add(a->expectedPkts, b->expectedPkts);
  add(a->lossCur, b->lossCur);
  add(a->lossAvg, b->lossAvg);
  add(a->lossMax, b->lossMax);
  add(a->totalErrors, b->totalErrors);
  add(a->cipherErrors, b->cipherErrors);
  add(a->errorSub2, b->errorSub2);
  add(a->errorSub3, b->errorSub3);
  add(a->totalDrops, b->totalDrops);
  add(a->dropFec, b->dropFec);
  add(a->dropRed, b->dropRed);
  add(a->dropSub3, b->dropSub3);
  add(a->dropSub4, b->dropSub4);
  add(a->dropOversize, b->dropOversize);
  add(a->dropSub6, b->dropSub6);
  add(a->totalModified, b->totalModified);
  add(a->removedExtHdrs, b->removedExtHdrs);
  add(a->removedIds, b->removedIds);
  add(a->reorderPkts, b->reorderPkts);
  add(a->counterD, b->counterD);
  return 1;
}
