// Receive groups: one local address (a switch node) with its sockets, the
// containers of its rules and its id. Created, found and destroyed on the
// instance's task.

#include <netinet/in.h>

#include <cstring>

#include "ds_internal.h"

namespace {

bool dsGrpInstLive(const CSockSwitch* inst, int32_t DsId) {
  return DsId >= 1 && DsId <= static_cast<int32_t>(DS_MAX_INSTANCES) && inst->m_Id + 1 == DsId &&
         !inst->grps.empty();
}

void dsGrpTakeHoleMode(TDSRcvGrp* grp, bool rtp, TDSHoleItem* item) {
  const uint32_t f = item->rule ? item->rule->dstRaw.flags : 0;
  const uint32_t mode = 1u | ((f & DS_EP_PAYLOAD_HOLE) ? 2u : 0u) | ((f & DS_EP_BIT9) ? 8u : 0u);
  if (rtp) {
    grp->rtpHoleMode = mode;
    grp->rtpHoleRule = item->rule;
  } else {
    grp->rtcpHoleMode = mode;
    grp->rtcpHoleRule = item->rule;
  }
  item->grp = grp;
}

uint32_t dsGrpCreate(CSockSwitch* inst, TDSCommand* cmd, uint8_t mode) {
  if (!dsGrpInstLive(inst, cmd->DsId) || !dsAddrHasPort(&cmd->Local)) return static_cast<uint32_t>(-1);
  TDSRcvGrp* grp = nullptr;
  for (TDSRcvGrp& g : inst->grps) {
    if (g.inUse && dsAddrEqual(&g.sock.addr, &cmd->Local)) {
      grp = &g;
      break;
    }
  }
  if (!grp) {
    grp = AllocGrp(inst, &cmd->Local, mode);
    if (!grp) {
      dsLog(DS_LOG_DBG, "[CreateRtpSwitch] Alloc recv group failed!\n");
      return static_cast<uint32_t>(-1);
    }
  }
  grp->DsId = cmd->DsId;
  if (mode == DS_MODE_RTP && grp->emSwitchmode == DS_MODE_RTP) {
    grp->bMux = cmd->type ? 1 : 0;
    grp->inst = inst;
  }
  return grp->id;
}

uint32_t dsGrpDestroy(CSockSwitch* inst, TDSCommand* cmd, uint8_t mode, const char* name) {
  TDSRcvGrp* grp = nullptr;
  // The group is this instance's (the id chose it); DsId need only name a
  // live instance.
  const bool live = dsGrpInstLive(inst, cmd->DsId) || (dsIsInstNo(cmd->DsId) && !inst->grps.empty());
  if (cmd->RtpId != 0xFFFFFFFFu && live)
    grp = dsFindGrpMode(inst, cmd->RtpId, mode);
  if (!grp) {
    dsFilePrint("%s get rcv grp fail.\n", name);
    return 0;
  }
  const uint32_t id = grp->id;
  dsReleaseGrp(inst, grp);
  dsFilePrint("%s Destroy DsId.%u rtpS(%u)\n", name, static_cast<uint32_t>(cmd->DsId), id);
  return 1;
}

}  // namespace

void dsGrpSlotReset(TDSRcvGrp* grp) {
  *grp = TDSRcvGrp{};
  grp->DsId = -1;
  dsGrpSockInit(&grp->sock);
  grp->sock.sock4 = -1;
  grp->sock.sock6 = -1;
  grp->rtpHoleMode = 1;
  grp->rtcpHoleMode = 1;
  dsSrcItemInit(&grp->rtpAny, grp);
  dsSrcItemInit(&grp->rtcpAny, grp);
  dsRuleSlotReset(&grp->rtpDstUnknown);
  dsRuleSlotReset(&grp->rtcpDstUnknown);
  DsListInit(&grp->sipAny);
  DsListInit(&grp->grpLink);
  grp->sipInstIdx = -1;
}

TDSRcvGrp* dsFindGrpMode(CSockSwitch* inst, uint32_t id, uint8_t mode) {
  if (id == 0 || id == 0xFFFFFFFFu) return nullptr;
  for (TDSRcvGrp& g : inst->grps)
    if (g.inUse && g.id == id && g.emSwitchmode == mode) return &g;
  return nullptr;
}

TDSRcvGrp* dsFindGrp(CSockSwitch* inst, uint32_t id) {
  if (id == 0 || id == 0xFFFFFFFFu) return nullptr;
  TDSRcvGrp* other = nullptr;
  for (TDSRcvGrp& g : inst->grps) {
    if (!g.inUse || g.id != id) continue;
    if (g.emSwitchmode == DS_MODE_RTP) return &g;
    if (!other) other = &g;
  }
  return other;
}

TDSRcvGrp* AllocGrp(CSockSwitch* inst, const sockaddr_storage* local, uint8_t mode) {
  if (mode < DS_MODE_KEPT || mode > DS_MODE_SIP) {
    dsLog(DS_LOG_ERR, "switch mode %d not support\n", mode);
    return nullptr;
  }
  TDSRcvGrp* grp = nullptr;
  for (TDSRcvGrp& g : inst->grps) {
    if (!g.inUse) {
      grp = &g;
      break;
    }
  }
  if (!grp) return nullptr;
  if (!dsGrpSockOpen(&grp->sock, local)) {
    dsLog(DS_LOG_ERR, "create socket failed when AllocGrp!\n");
    return nullptr;
  }
  uint32_t id = 0;
  if (mode == DS_MODE_SIP || mode == DS_MODE_RTP) {
    // (instance index << 16) | (entry + 1), from the instance's row of the
    // library's id tables.
    const int32_t got = mode == DS_MODE_SIP ? dsAllocSipId(inst->m_Id) : dsAllocRtpId(inst->m_Id);
    if (got == -1) {
      dsLog(DS_LOG_ERR, mode == DS_MODE_SIP ? "create sip switch id failed\n" : "create rtp switch id failed\n");
      dsGrpSockClose(&grp->sock);
      return nullptr;
    }
    id = static_cast<uint32_t>(got);
  }
  TDSGrpSock sock = grp->sock;
  dsGrpSlotReset(grp);
  grp->sock = sock;
  grp->sock.pkts = 0;
  grp->inUse = 1;
  grp->id = id;
  grp->emSwitchmode = mode;
  grp->inst = inst;
  grp->sipInstIdx = inst->m_Id;
  if (grp->sock.sock4 >= 0) dsSockMapInsert(inst, grp, 0);
  if (grp->sock.sock6 >= 0) dsSockMapInsert(inst, grp, 1);
  if (mode == DS_MODE_RTP) {
    CheckGrpHoleMode(inst, grp);
    DsListAddTail(&inst->rtpGrps, &grp->grpLink);
  }
  return grp;
}

void CheckGrpHoleMode(CSockSwitch* inst, TDSRcvGrp* grp) {
  const uint16_t port = dsAddrPort(&grp->sock.addr);
  for (bool rtp : {true, false}) {
    TDSHoleItem* item = dsHoleFind(inst, rtp, port);
    if (item)
      dsGrpTakeHoleMode(grp, rtp, item);
    else
      dsLog(DS_LOG_DBG, "CheckGrpHoleMode not found Payload Hole!\n");
  }
}

void dsDetachGrpHoles(CSockSwitch* inst, TDSRcvGrp* grp) {
  const uint16_t port = dsAddrPort(&grp->sock.addr);
  for (bool rtp : {true, false}) {
    TDSHoleItem* item = dsHoleFind(inst, rtp, port);
    if (item && item->grp == grp) item->grp = nullptr;
  }
}

void dsReleaseGrp(CSockSwitch* inst, TDSRcvGrp* grp) {
  if (grp->rtcpMux) {
    dsFreeMuxItem(inst, grp->rtcpMux);
    grp->rtcpMux = nullptr;
  }
  if (grp->rtpMux) {
    dsFreeMuxItem(inst, grp->rtpMux);
    grp->rtpMux = nullptr;
  }
  if (grp->bRtpDstUnknow) dsReleaseSlotRule(inst, grp, true);
  if (grp->bRtcpDstUnknow) dsReleaseSlotRule(inst, grp, false);
  if (grp->emSwitchmode == DS_MODE_RTP) dsDetachGrpHoles(inst, grp);
  dsFreeDecryptContainer(inst, grp, true);
  dsFreeDecryptContainer(inst, grp, false);
  dsHashDestroy(inst, &grp->rtpById, DsRtpFwDbDelSrcInHash);
  dsHashDestroy(inst, &grp->rtpByAddr, DsRtpIpFwDbDelSrcInHash);
  dsHashDestroy(inst, &grp->rtcpById, DsRtpFwDbDelSrcInHash);
  dsHashDestroy(inst, &grp->rtcpByAddr, DsRtpIpFwDbDelSrcInHash);
  if (grp->emSwitchmode == DS_MODE_RTP) {
    dsSrcItemDestroy(inst, &grp->rtpAny);
    dsSrcItemDestroy(inst, &grp->rtcpAny);
  }
  dsFreeSipRules(inst, grp);
  dsSockMapRemove(inst, grp);
  dsGrpSockClose(&grp->sock);
  if (grp->emSwitchmode == DS_MODE_SIP) dsFreeSipId(static_cast<int32_t>(grp->id));
  if (grp->emSwitchmode == DS_MODE_RTP) {
    dsFreeRtpId(static_cast<int32_t>(grp->id));
    DsListDel(&grp->grpLink);
  }
  dsGrpSlotReset(grp);
}

// ---------------------------------------------------------------------------
// Command handlers.

uint32_t dsCmdCreateRtpSwitch(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews*) {
  return dsGrpCreate(inst, cmd, DS_MODE_RTP);
}

uint32_t dsCmdCreateSipSwitch(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews*) {
  return dsGrpCreate(inst, cmd, DS_MODE_SIP);
}

uint32_t dsCmdDestroyRtpSwitch(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews*) {
  return dsGrpDestroy(inst, cmd, DS_MODE_RTP, "FlushRtpRcvGrp");
}

uint32_t dsCmdDestroySipSwitch(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews*) {
  return dsGrpDestroy(inst, cmd, DS_MODE_SIP, "FlushSipRcvGrp");
}

uint32_t dsCmdFlush(CSockSwitch* inst, TDSCommand*, TDSCmdViews*) {
  for (TDSRcvGrp& g : inst->grps) {
    if (!g.inUse) continue;
    if (g.emSwitchmode == DS_MODE_RTP || g.emSwitchmode == DS_MODE_SIP)
      dsReleaseGrp(inst, &g);
    else if (g.emSwitchmode != DS_MODE_KEPT)
      dsLog(DS_LOG_ERR, "Flush emSwitchmode[%d] err!\n", g.emSwitchmode);
  }
  return 1;
}
