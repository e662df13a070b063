// The agent module's rows and subscription. Rows without a handler of their
// own are the shared forwarding (entry line, new name, post). For rows with
// a handler of their own the outgoing name is what that handler posts:
//   - the codec-statistics requests: the answer (a new message, reply mode);
//   - the exception time: what the configuration module announces;
//   - the capture-device changes (one handler for both): the list update
//     it posts, a new message;
//   - the capture answer: Ev_MT_StartNetCapture_Cmd when the desktop side
//     agrees (a refusal posts Ev_MT_NetCaptureState_Ntf instead).
// Every post goes through PostMsgToDispatch, not to the protocol side.

#include "modules/mtserviceagenthandler.h"

#include "mtmsg/msgnames.h"

using enum EmBridgePost;
using enum EmBridgeLog;

// clang-format off
const TBridgeRow CMtServiceAgentHandler::kRows[] = {
    {ev::Ev_MT_BLL_Agent_Report_Exception_Log_Cmd, ev::Ev_MT_Agent_Report_Exception_Log_Cmd, kDispatch, emRouteNotify, kInfo, "OnExceptionLogCmd"},
    {ev::Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd, ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd, kDispatch, emRouteNotify, kInfo, "OnShouldConSrvsCmd", BridgeFn(&CMtServiceAgentHandler::OnShouldConSrvsCmd)},
    {ev::Ev_MT_Agent_CodecStatistic_Req, ev::Ev_MT_Agent_CodecStatistic_Rsp, kDispatch, emRouteReply, kNone, "OnAgentGetCodecStatisticReq", BridgeFn(&CMtServiceAgentHandler::OnAgentGetCodecStatisticReq)},
    {ev::Ev_MT_Agent_PfmCodecStatistic_Req, ev::Ev_MT_Agent_PfmCodecStatistic_Rsp, kDispatch, emRouteReply, kNone, "OnAgentGetCodecStatisticReq", BridgeFn(&CMtServiceAgentHandler::OnAgentGetCodecStatisticReq)},
    {ev::Ev_MT_Agent_Report_Exception_Time_Ntf, ev::Ev_MT_SetNewExceptionTimeCfg_Cmd, kDispatch, emRouteNotify, kInfo, "OnAgentReportExceptionTimeNtf", BridgeFn(&CMtServiceAgentHandler::OnAgentReportExceptionTimeNtf)},
    {ev::Ev_MT_BLL_Agent_MTPFMInfo_Ntf, ev::Ev_MT_Agent_MTPFMInfo_Ntf, kDispatch, emRouteNotify, kInfo, "OnAgentUIMTPFMInfoNtf"},
    {ev::Ev_MT_Agent_PackLog_Ntf, ev::Ev_MT_BLL_Agent_PackLog_Ntf, kDispatch, emRouteNotify, kInfo, "OnAgentPackLogNtf"},
    {ev::Ev_MT_BLL_Agent_SetPackLogInfo_Cmd, ev::Ev_MT_Agent_SetPackLogInfo_Cmd, kDispatch, emRouteNotify, kInfo, "OnAgentSetPackLogInfoCmd", BridgeFn(&CMtServiceAgentHandler::OnAgentSetPackLogInfoCmd)},
    {ev::Ev_MT_BLL_Agent_StartUploadLog_Req, ev::Ev_MT_Agent_StartUploadLog_Req, kDispatch, emRouteRequest, kInfo, "OnAgentStartUploadLogReq"},
    {ev::Ev_MT_Agent_StartUploadLog_Rsp, ev::Ev_MT_BLL_Agent_StartUploadLog_Rsp, kDispatch, emRouteReply, kInfo, "OnAgentStartUploadLogRsp"},
    {ev::Ev_MT_Agent_DevicePerformance_Ntf, ev::Ev_MT_BLL_Agent_DevicePerformance_Ntf, kDispatch, emRouteNotify, kInfo, "OnAgentDevicePerformanceNtf"},
    {ev::Ev_MT_BLL_Agent_ReportDevicePerformance_Req, ev::Ev_MT_Agent_ReportDevicePerformance_Req, kDispatch, emRouteRequest, kInfo, "OnAgentReportDevicePerformanceReq"},
    {ev::Ev_MT_Agent_ReportDevicePerformance_Rsp, ev::Ev_MT_BLL_Agent_ReportDevicePerformance_Rsp, kDispatch, emRouteReply, kInfo, "OnAgentReportDevicePerformanceRsp"},
    {ev::Ev_MT_BLL_Agent_PackFileState_Req, ev::Ev_MT_Agent_PackFileState_Req, kDispatch, emRouteRequest, kInfo, "OnAgentPackFileStateReq"},
    {ev::Ev_MT_Agent_PackFileState_Rsp, ev::Ev_MT_BLL_Agent_PackFileState_Rsp, kDispatch, emRouteReply, kInfo, "OnAgentPackFileStateRsp"},
    {ev::Ev_MT_Agent_AudCapDevChange_Ntf, ev::Ev_MT_Agent_UpgradeAudCapDevList_Cmd, kDispatch, emRouteNotify, kInfo, "OnAgentAudCapDevChangeNtf", BridgeFn(&CMtServiceAgentHandler::OnAgentCapDevChangeNtf)},
    {ev::Ev_MT_Agent_VidCapDevChange_Ntf, ev::Ev_MT_Agent_UpgradeVidCapDevList_Cmd, kDispatch, emRouteNotify, kInfo, "OnAgentVidCapDevChangeNtf", BridgeFn(&CMtServiceAgentHandler::OnAgentCapDevChangeNtf)},
    {ev::Ev_MT_WebRtcStatis_Ntf, ev::Ev_MT_Agent_WebRtcStatis_Ntf, kDispatch, emRouteNotify, kNone, "OnWebRtcStatisNtf", BridgeFn(&CMtServiceAgentHandler::OnWebRtcStatisNtf)},
    {ev::Ev_MT_GetStartNetCapture_Cmd, ev::Ev_MT_BLL_GetStartNetCapture_Cmd, kDispatch, emRouteNotify, kInfo, "GetStartNetCapture_Cmd"},
    {ev::Ev_MT_BLL_GetStartNetCapture_Ntf, ev::Ev_MT_StartNetCapture_Cmd, kDispatch, emRouteNotify, kInfo, "GetStartNetCapture_Ntf", BridgeFn(&CMtServiceAgentHandler::GetStartNetCapture_Ntf)},
};
// clang-format on

// The agent's three answers (..._Rsp) are left out: they come back along
// the request's route.
const char* const CMtServiceAgentHandler::kSubscription[] = {
    ev::Ev_MT_BLL_Agent_Report_Exception_Log_Cmd,
    ev::Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd,
    ev::Ev_MT_Agent_CodecStatistic_Req,
    ev::Ev_MT_Agent_Report_Exception_Time_Ntf,
    ev::Ev_MT_BLL_Agent_MTPFMInfo_Ntf,
    ev::Ev_MT_Agent_PackLog_Ntf,
    ev::Ev_MT_BLL_Agent_SetPackLogInfo_Cmd,
    ev::Ev_MT_BLL_Agent_StartUploadLog_Req,
    ev::Ev_MT_Agent_DevicePerformance_Ntf,
    ev::Ev_MT_BLL_Agent_ReportDevicePerformance_Req,
    ev::Ev_MT_BLL_Agent_PackFileState_Req,
    ev::Ev_MT_Agent_AudCapDevChange_Ntf,
    ev::Ev_MT_Agent_VidCapDevChange_Ntf,
    ev::Ev_MT_WebRtcStatis_Ntf,
    ev::Ev_MT_Agent_PfmCodecStatistic_Req,
    ev::Ev_MT_GetStartNetCapture_Cmd,
    ev::Ev_MT_BLL_GetStartNetCapture_Ntf,
};

std::span<const TBridgeRow> CMtServiceAgentHandler::Rows() { return kRows; }
std::span<const char* const> CMtServiceAgentHandler::Subscription() { return kSubscription; }
