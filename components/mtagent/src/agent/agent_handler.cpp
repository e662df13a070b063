// The agent handler's frame: its route tables, the singleton, the start and
// end reports, the keep-alive and the posts.

#include "agent/agent_handler.h"

#include "mtabstractinstance/mtlifecycle.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "zur/post.h"

// Bus messages, in the order they are registered.
const TMtMsgRoute<CMtAgentMsgHandler> CMtAgentMsgHandler::kRoutes[] = {
    {ev::Ev_MT_AgentLogIn_Cmd, &CMtAgentMsgHandler::OnLogInCmd},
    {ev::Ev_MT_AgentLogOut_Cmd, &CMtAgentMsgHandler::OnLogOutCmd},
    {ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd, &CMtAgentMsgHandler::OnReportShouldConSrvsCmd},
    {ev::Ev_MT_Agent_Report_ConSrvs_Cmd, &CMtAgentMsgHandler::OnReportConSrvsCmd},
    {ev::Ev_Mtpa_RegResult_Ntf, &CMtAgentMsgHandler::OnGKRegistResult},
    {ev::Ev_MT_Agent_Report_Alarm_Cmd, &CMtAgentMsgHandler::OnReportAlarmCmd},
    {ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd, &CMtAgentMsgHandler::OnReportIsRecommandCmd},
    {ev::Ev_MT_Agent_Report_Exception_Log_Cmd, &CMtAgentMsgHandler::OnReportExceptionLogCmd},
    {ev::Ev_MT_Agent_ConfStatus_Cmd, &CMtAgentMsgHandler::OnConfStatusCmd},
    {ev::Ev_MT_Agent_Bandwidth_Cmd, &CMtAgentMsgHandler::OnBandwidthCmd},
    {ev::Ev_MT_Agent_NetInfo_Cmd, &CMtAgentMsgHandler::OnNetInfoCmd},
    {ev::Ev_MT_Agent_MTPFMInfo_Ntf, &CMtAgentMsgHandler::OnMtPfmInfoNtf},
    {ev::Ev_MT_Agent_ReportDevicePerformance_Req, &CMtAgentMsgHandler::OnReportDevicePerformanceReq},
    {ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Rsp, &CMtAgentMsgHandler::OnReportDevicePerformanceReq},
    {ev::Ev_MT_Agent_GetRtcCodecStatistic_Rsp, &CMtAgentMsgHandler::OnReportDevicePerformanceReq},
    {ev::Ev_MT_Agent_PfmCodecStatistic_Rsp, &CMtAgentMsgHandler::OnReportDevicePerformanceReq},
    {ev::Ev_MT_DeviceWarn_Ntf, &CMtAgentMsgHandler::OnDeviceWarnNtf},
    {ev::Ev_MT_DeviceDetectCpuAndMem_Rsp, &CMtAgentMsgHandler::OnIgnoredRsp},
    {ev::Ev_MT_MicrophoneConnectStatus_Rsp, &CMtAgentMsgHandler::OnIgnoredRsp},
    {ev::Ev_MT_DeviceNetCardStatis_Rsp, &CMtAgentMsgHandler::OnIgnoredRsp},
    {ev::Ev_MT_ExportAllLogFile_Rsp, &CMtAgentMsgHandler::OnExportAllLogFileRsp},
    {ev::Ev_MT_ExportNetCapture_Rsp, &CMtAgentMsgHandler::OnExportNetCaptureRsp},
    {ev::Ev_MT_Agent_StartUploadLog_Req, &CMtAgentMsgHandler::OnStartUploadLogReq},
    {ev::Ev_MT_NetCaptureState_Ntf, &CMtAgentMsgHandler::OnNetCaptureStateNtf},
    {ev::Ev_MT_Agent_SetPackLogInfo_Cmd, &CMtAgentMsgHandler::OnSetPackLogInfoCmd},
    {ev::Ev_MT_Agent_BluntCount_Ntf, &CMtAgentMsgHandler::OnBluntInfoNtf},
    {ev::Ev_MT_Agent_PackFileState_Req, &CMtAgentMsgHandler::OnPackFileStateReq},
    {ev::Ev_MT_GetSianal_Rsp, &CMtAgentMsgHandler::OnGetAudVidStatusRsp},
    {ev::Ev_MT_SetLostPktResendCfg_Cmd, &CMtAgentMsgHandler::OnNetworkCfgUpdNtf},
    {ev::Ev_MT_SetFECCfg_Cmd, &CMtAgentMsgHandler::OnNetworkCfgUpdNtf},
    {ev::Ev_MT_SetAudioPrecedenceCfg_Cmd, &CMtAgentMsgHandler::OnNetworkCfgUpdNtf},
    {ev::Ev_MT_SetLoadAdaptiveVideoCfg_Cmd, &CMtAgentMsgHandler::OnNetworkCfgUpdNtf},
    {ev::Ev_MT_SetEnableSecureCfg_Cmd, &CMtAgentMsgHandler::OnStateSecretUpdNtf},
    {ev::Ev_MT_GetOpsCollectData_Ntf, &CMtAgentMsgHandler::OnGetOpsCollectDataNtf},
    {ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, &CMtAgentMsgHandler::OnConfCallLinkStateNtf},
    {ev::Ev_MT_Agent_WebRtcStatis_Ntf, &CMtAgentMsgHandler::OnWebRtcStatisNtf},
    {ev::Ev_MT_Agent_Report_OperateInfo_Ntf, &CMtAgentMsgHandler::OnReportOperateInfoNtf},
    {ev::Ev_MT_Agent_ReportConfInfo_Cmd, &CMtAgentMsgHandler::OnReportConfInfoCmd},
    {ev::Ev_MT_Agent_GetCameraList_Ntf, &CMtAgentMsgHandler::OnAgentLogin},
    {ev::Ev_MT_Agent_GetMicphoneList_Ntf, &CMtAgentMsgHandler::OnAgentLogin},
    {ev::Ev_MT_Agent_UpgradeAudCapDevList_Ntf, &CMtAgentMsgHandler::OnUpdateMicrophonesNtf},
    {ev::Ev_MT_Agent_UpgradeVidCapDevList_Ntf, &CMtAgentMsgHandler::OnUpdateCamerasNtf},
};

// Own timers and the adapter's events, in the order they are registered.
const TMtTimerRoute<CMtAgentMsgHandler> CMtAgentMsgHandler::kTimers[] = {
    {AGT_TIMER_LOGIN_WAIT, &CMtAgentMsgHandler::OnAgentLoginTime},
    {AGT_TIMER_KEEPALIVE, &CMtAgentMsgHandler::OnKeepLiveTime},
    {EV_DISCONNECTED_IND, &CMtAgentMsgHandler::OnLogResultInd},
    {EV_REG_ACK, &CMtAgentMsgHandler::OnLogResultInd},
    {EV_REG_NACK, &CMtAgentMsgHandler::OnLogResultInd},
    {EV_LOGOUT_RESULT_IND, &CMtAgentMsgHandler::OnLogOutResultInd},
    {EV_PFMINFO_REQ, &CMtAgentMsgHandler::OnPfmInfoReq},
    {EV_GETLOG_REQ, &CMtAgentMsgHandler::OnGetLogReq},
    {EV_PACKETCAPTURE_START_REQ, &CMtAgentMsgHandler::OnPacketCaptureStartReq},
    {EV_PACKETCAPTURE_STOP_REQ, &CMtAgentMsgHandler::OnPacketCaptureStopReq},
    {EV_VOLUME_REQ, &CMtAgentMsgHandler::OnGetVolumeReq},
    {EV_AUDIO_VIDEO_STATUS_REQ, &CMtAgentMsgHandler::OnGetAudVidStatusReq},
    {EV_CONFIG_1ST_VIDEO_FORMAT_CMD, &CMtAgentMsgHandler::OnSetResOutputCfgCmd},
    {EV_CONFIG_REG_ADDR_CMD, &CMtAgentMsgHandler::OnSetRegAddrCmd},
    {EV_CONFIG_NETWORK_CMD, &CMtAgentMsgHandler::OnSetNetworkCmd},
    {EV_MEDIA_COLLECT_CONFIG_CMD, &CMtAgentMsgHandler::OnSetMediaCollectConfigCmd},
    {AGT_TIMER_OPS_COLLECT, &CMtAgentMsgHandler::OnGetOpsCollectDataTimer},
    {AGT_TIMER_CONF_INFO, &CMtAgentMsgHandler::OnReportConfInfoTimer},
};

const TMtDumpRoute<CMtAgentMsgHandler> CMtAgentMsgHandler::kDumps[] = {
    {kAgentDumpParam, &CMtAgentMsgHandler::OnDumpReq},
};

uint16_t g_wPfmReadyMask = 0;

namespace {

// What the agent reports to the service manager: its start result and end
// report as every component's (the keep-alive, without a body, is the
// handler's own).
constexpr TMtComponentRow kAgentReportRow = {
    kMtAgentApp, kAgentModule, {.alias = "agent", .time = 10000, .version = kAgentVersion, .endResult = false}};

}  // namespace
CMtAgentMsgHandler* CMtAgentMsgHandler::s_pcInstance = nullptr;

CMtAgentMsgHandler::CMtAgentMsgHandler(CInstance* pcZurIns) : CAbstractMsgHandler(pcZurIns) {}

CMtAgentMsgHandler::~CMtAgentMsgHandler() = default;

CMtAgentMsgHandler* CMtAgentMsgHandler::Init(CInstance* pcZurIns) {
  if (s_pcInstance != nullptr) return s_pcInstance;
  if (pcZurIns == nullptr) MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::Init]pcZurIns is NULL！");
  // The ready mask outlives the handler: a new agent starts a new report.
  g_wPfmReadyMask = 0;
  s_pcInstance = new CMtAgentMsgHandler(pcZurIns);
  s_pcInstance->BuildMsgMap();
  s_pcInstance->ReportSrvStart();
  return s_pcInstance;
}

CMtAgentMsgHandler* CMtAgentMsgHandler::GetInstance() { return s_pcInstance; }

void CMtAgentMsgHandler::Release() {
  delete s_pcInstance;
  s_pcInstance = nullptr;
}

void CMtAgentMsgHandler::BuildMsgMap() {
  (void)RegRoutes(kRoutes, kTimers);
  InitDumps(kDumps);
}

void CMtAgentMsgHandler::OnDumpReq(const TMtDumpReq& /*req*/) { Dump(); }

void CMtAgentMsgHandler::ReportSrvStart() {
  PostToBus(MtMakeStartResult(kAgentReportRow));
  SetTimer(AGT_TIMER_KEEPALIVE, kAgtKeepAliveMs);
}

int CMtAgentMsgHandler::OnKeepLiveTime(CMessage* /*pcMsg*/) {
  MT_LOG_DEBUG(kAgentModule, "[CMtAgentMsgHandler::OnKeepLiveTime]");
  KillTimer(AGT_TIMER_KEEPALIVE);
  PostNamed(ev::Ev_MT_SrvKeepAlive_Ntf);  // the agent's keep-alive carries no body
  SetTimer(AGT_TIMER_KEEPALIVE, kAgtKeepAliveMs);
  return 1;
}

void CMtAgentMsgHandler::ReportSrvEnd() {
  KillTimer(AGT_TIMER_KEEPALIVE);
  PostToBus(MtMakeEndResult(kAgentReportRow));
}

void CMtAgentMsgHandler::PostToBus(const CMtMsg& msg) { (void)AgentPostToDispatch(msg); }

void CMtAgentMsgHandler::ReplyToBus(const CMtMsg& req, CMtMsg& rsp) {
  rsp.SetSessionId(req.GetSessionId());
  rsp.SetReqPath(req.GetReqPath());
  PostToBus(rsp);
}

void CMtAgentMsgHandler::ReplyU32(const CMtMsg& req, const char* name, uint32_t value) {
  mt::TU32 body;
  body.set_value(value);
  CMtMsg rsp = MtMakeMsg(name, {&body});
  ReplyToBus(req, rsp);
}

void CMtAgentMsgHandler::PostNamed(const char* name) { PostToBus(MtMakeMsg(name)); }

void CMtAgentMsgHandler::PostNamed(const char* name, const google::protobuf::Message& body) {
  PostToBus(MtMakeMsg(name, {&body}));
}

int CMtAgentMsgHandler::PostToGuard(const CMtMsg* pcMsg) {
  if (pcMsg == nullptr) {
    MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::PostToGuard]NULL == pcMsg\n");
    return 0;
  }
  const int ret = AgentPostEncoded(*pcMsg, kGuardIid, 0, kAgentIid);
  if (ret == -1) {
    MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::PostToGuard]Encode failed\n");
    return 0;
  }
  if (ret != 0) {
    MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::PostToGuard]ZurPost failed, code:%d\n", ret);
    return 0;
  }
  return 1;
}

int CMtAgentMsgHandler::PostToAgentAdp(uint16_t event, const void* content, uint16_t len) {
  return ZurPost(kAgentAdpIid, event, len != 0 ? content : nullptr, len, 0, kAgentIid, 0, kAgentPostTimeoutMs);
}
