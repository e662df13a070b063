// Start and stop of the agent component: the applications "agent" (108) and
// "guard" (109), then the NMS adapter; the agent's instance, its
// subscription and the bus posts of the agent and the guard.

#include "agent/agent_app.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "adp/agentadp.h"
#include "agent/agent_handler.h"
#include "agent/guard_ins.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtagent/start.h"
#include "mtblock/mtblock.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtsysctrl/mtsysctrl.h"
#include "structbase.pb.h"
#include "zur/os.h"
#include "zur/post.h"

const char* const kAgentSubscribed[36] = {
    ev::Ev_MT_AgentLogIn_Cmd,
    ev::Ev_MT_AgentLogOut_Cmd,
    ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd,
    ev::Ev_MT_Agent_Report_ConSrvs_Cmd,
    ev::Ev_Mtpa_RegResult_Ntf,
    ev::Ev_MT_Agent_Report_Alarm_Cmd,
    ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd,
    ev::Ev_MT_Agent_Report_Exception_Log_Cmd,
    ev::Ev_MT_Agent_ConfStatus_Cmd,
    ev::Ev_MT_Agent_Bandwidth_Cmd,
    ev::Ev_MT_Agent_NetInfo_Cmd,
    ev::Ev_MT_Agent_MTPFMInfo_Ntf,
    ev::Ev_MT_ExportLogProgress_Ntf,
    ev::Ev_MT_Agent_SetPackLogInfo_Cmd,
    ev::Ev_MT_NetCaptureState_Ntf,
    ev::Ev_MT_Agent_ReportDevicePerformance_Req,
    ev::Ev_MT_Agent_StartUploadLog_Req,
    ev::Ev_MT_Agent_BluntCount_Ntf,
    ev::Ev_MT_Agent_PackFileState_Req,
    ev::Ev_MT_DeviceWarn_Ntf,
    ev::Ev_MT_SetLostPktResendCfg_Cmd,
    ev::Ev_MT_SetFECCfg_Cmd,
    ev::Ev_MT_SetAudioPrecedenceCfg_Cmd,
    ev::Ev_MT_SetLoadAdaptiveVideoCfg_Cmd,
    ev::Ev_MT_SetEnableSecureCfg_Cmd,
    ev::Ev_MT_OpsCollectAlarmData_Ntf,
    ev::Ev_MT_GetOpsCollectData_Ntf,
    ev::Ev_MT_BLL_Conf_CallLinkState_Ntf,
    ev::Ev_MT_Agent_WebRtcStatis_Ntf,
    ev::Ev_MT_Agent_Report_OperateInfo_Ntf,
    ev::Ev_MT_Agent_GetCameraList_Ntf,
    ev::Ev_MT_Agent_GetMicphoneList_Ntf,
    ev::Ev_MT_Agent_UpgradeVidCapDevList_Ntf,
    ev::Ev_MT_Agent_UpgradeAudCapDevList_Ntf,
    ev::Ev_MT_Agent_GetLoudspeakerList_Ntf,
    ev::Ev_MT_Agent_ReportConfInfo_Cmd,
};

namespace {

using CMtAgentApp = zTemplate<CMtAgentIns, 1, CAppNoData, static_cast<unsigned char>(0)>;
using CMtGuardApp = zTemplate<CMtGuardIns, 1, CAppNoData, static_cast<unsigned char>(0)>;
CMtAgentApp g_cMtAgentApp;
CMtGuardApp g_cMtGuardApp;

// A subscription record of this encoded size or more is refused.
constexpr size_t kAgentSubsLimit = 4097;

std::atomic<bool> g_bAgentCmdsRegistered{false};

constexpr char kAgentDumpCommand[] = "agentshow";

int AgentCreateApp(CApp* app, const TMtAppRow& row) {
  return MtStartApp(app, row.name, row.appId, row.priority, row.queueSize, row.stackSize, 0);
}

}  // namespace

int AgentPostEncoded(const CMtMsg& msg, uint32_t dstIid, uint32_t dstNode, uint32_t srcIid) {
  static thread_local uint8_t buf[kAgentEncodeBuf];
  std::memset(buf, 0, sizeof buf);
  uint16_t len = sizeof buf;
  if (!msg.Encode(buf, len)) return -1;
  return ZurPost(dstIid, EV_MTMSG, buf, len, dstNode, srcIid, 0, kAgentPostTimeoutMs);
}

int AgentPostToDispatch(const CMtMsg& msg) {
  return AgentPostEncoded(msg, MT_DISPATCH_IID, MtGetKernelNodeId(), kAgentIid);
}

int AgentDbgPostToDispatch(const CMtMsg& msg) { return AgentPostToDispatch(msg); }

// ---- the agent's instance

uint32_t CMtAgentIns::InsInit(uint32_t /*initParam*/) {
  SubscribeMsg();
  m_pcHandler = CMtAgentMsgHandler::Init(this);
  return 1;
}

void CMtAgentIns::InsExit() {
  if (m_pcHandler != nullptr) m_pcHandler->ReportSrvEnd();
  CMtAgentMsgHandler::Release();
  m_pcHandler = nullptr;
}

void CMtAgentIns::InstanceDump(uint32_t param) {
  // The platform calls this on the caller's task with the agent
  // application held: the request is posted once the call returned, and the
  // dump runs on the agent's task (MessageProc).
  TMtDumpReq req;
  req.dumpId = param;
  std::snprintf(req.command, sizeof req.command, "%s", kAgentDumpCommand);
  (void)MtPostDetached(kAgentIid, EV_MTINS_DUMP, &req, sizeof req);
}

uint32_t CMtAgentIns::MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (m_pcHandler == nullptr) return 0;
  return m_pcHandler->HandleMsg(msg, srcId, srcNode) != 0 ? 1 : 0;
}

uint32_t CMtAgentIns::MessageProc(CMessage* msg) {
  // Timers, the adapter's events and the shell's dump (the handler's dump table).
  if (m_pcHandler == nullptr) return 0;
  return m_pcHandler->HandleMsg(msg) != 0 ? 1 : 0;
}

void CMtAgentIns::SubscribeMsg() {
  mt::TSubsMsgID subs;
  for (const char* name : kAgentSubscribed) subs.add_msgid(name);
  if (subs.ByteSizeLong() >= kAgentSubsLimit) {
    MT_LOG_ERROR(kAgentModule, "[CMtAgentIns::SubscribeMsg]buffer size too small!\n");
    return;
  }
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
  msg.AddBody(subs);
  (void)AgentPostToDispatch(msg);
}

// ---- start and stop

int AgentStartApps() {
  if (AgentCreateApp(&g_cMtAgentApp, MtAppRow(kMtAgentApp)) != 1) return 0;
  if (AgentCreateApp(&g_cMtGuardApp, MtAppRow(kMtGuardApp)) != 1) {
    (void)QuitApp(&g_cMtAgentApp);
    return 0;
  }
  return 1;
}

int AgentStopApps() {
  int result = QuitApp(&g_cMtGuardApp);
  if (QuitApp(&g_cMtAgentApp) != 1) result = 0;
  return result;
}

int AgentStart(void* startParam) {
  (void)mtLogRegModule(kAgentModule, "agent", 0);
  if (MtEnsurePlatform(kAgentModule, "AgentStart") != 1) return 0;
  if (MtConnectKernel(startParam, kAgentModule, "[AgentStart]connect to kernel failed!\n") != 1) return 0;
  if (!g_bAgentCmdsRegistered.exchange(true)) AgentRegCommands();
  (void)mtUtilsInit(&mtPrintf);
  if (AgentStartApps() != 1) return 0;
  MT_LOG_INFO(kAgentModule, "[AgentStart]...\n");
  (void)AgentAdpStart();
  // The service manager restarts the adapter when it re-initialises the data store.
  MtSysCtrlSetReInitHook(&RestartAgentAdp);
  return 1;
}

int AgentStop() {
  const int result = AgentStopApps();
  MT_LOG_INFO(kAgentModule, "[AgentStop]...\n");
  MtSysCtrlSetReInitHook(nullptr);
  (void)AgentAdpStop();
  return result;
}
