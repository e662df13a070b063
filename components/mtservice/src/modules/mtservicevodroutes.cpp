// The video-on-demand bridge's rows. Toward the VOD and VRS component the
// desktop side's Ev_MT_BLL_ + X goes out as Ev_MT_ + X: requests ("_Req")
// and every VRS command on the request route, the other commands on the
// forward route. Toward the desktop side Ev_MT_ + X goes out as
// Ev_MT_BLL_ + X: the three answers on the reply route, every notification
// on the forward route.
//
// The routes as rows: forward = session id emptied, PostTo in forward mode
// (kPostToNoSession); reply = PostTo in reply mode (the last hop of the path
// becomes the session id); request = OnVodRequest pushes the session id onto
// the path, then the row's forward post empties it. The two VRS login
// notifications post through PostMsgToDispatch in forward mode.

#include "modules/mtservicevodhandler.h"

#include "mtmsg/msgnames.h"

using enum EmBridgePost;
using enum EmBridgeLog;

namespace {

const BridgeHandlerFn kVodRequestRoute = BridgeFn(&CMtServiceVodHandler::OnVodRequest);

}  // namespace

// clang-format off
const TBridgeRow CMtServiceVodHandler::kRows[] = {
    // ---- toward the VOD and VRS component
    {ev::Ev_MT_BLL_VODPlay_Cmd, ev::Ev_MT_VODPlay_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVODPlayCmd", BridgeFn(&CMtServiceVodHandler::OnVODPlayCmd)},
    {ev::Ev_MT_BLL_GetRunVODInfo_Req, ev::Ev_MT_GetRunVODInfo_Req, kPostToNoSession, emRouteNotify, kInfo, "OnGetRunVODInfoReq", kVodRequestRoute},
    {ev::Ev_MT_BLL_GetVODInfo_Req, ev::Ev_MT_GetVODInfo_Req, kPostToNoSession, emRouteNotify, kInfo, "OnGetVODInfoReq", kVodRequestRoute},
    {ev::Ev_MT_BLL_VODOver_Cmd, ev::Ev_MT_VODOver_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVODOverCmd", BridgeFn(&CMtServiceVodHandler::OnVODOverCmd)},
    {ev::Ev_MT_BLL_VODPause_Cmd, ev::Ev_MT_VODPause_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVODPauseCmd"},
    {ev::Ev_MT_BLL_VODResume_Cmd, ev::Ev_MT_VODResume_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVODResumeCmd"},
    {ev::Ev_MT_BLL_VODChangeSpeed_Cmd, ev::Ev_MT_VODChangeSpeed_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVODChangeSpeedCmd"},
    {ev::Ev_MT_BLL_VODChangeProcess_Cmd, ev::Ev_MT_VODChangeProcess_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVODChangeProcessCmd"},
    {ev::Ev_MT_BLL_VODStreamPlay_Cmd, ev::Ev_MT_VODStreamPlay_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVODStreamPlayCmd"},
    {ev::Ev_MT_BLL_GetVODStreamInfo_Req, ev::Ev_MT_GetVODStreamInfo_Req, kPostToNoSession, emRouteNotify, kInfo, "OnGetVODStreamInfoReq", kVodRequestRoute},
    {ev::Ev_MT_BLL_VODStreamOver_Cmd, ev::Ev_MT_VODStreamOver_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVODStreamOverCmd"},
    {ev::Ev_MT_BLL_VODStreamPause_Cmd, ev::Ev_MT_VODStreamPause_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVODStreamPauseCmd"},
    {ev::Ev_MT_BLL_VODStreamResume_Cmd, ev::Ev_MT_VODStreamResume_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVODStreamResumeCmd"},
    {ev::Ev_MT_BLL_VODStreamChangeSpeed_Cmd, ev::Ev_MT_VODStreamChangeSpeed_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVODStreamChangeSpeedCmd"},
    {ev::Ev_MT_BLL_VODStreamChangeProcess_Cmd, ev::Ev_MT_VODStreamChangeProcess_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVODStreamChangeProcessCmd"},
    {ev::Ev_MT_BLL_VrsLogin_Cmd, ev::Ev_MT_VrsLogin_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVrsLoginReq", BridgeFn(&CMtServiceVodHandler::OnVrsLoginReq), "[CMtServiceVodHandler::OnVrsLoginCmd]...\n"},
    {ev::Ev_MT_BLL_VrsLogout_Cmd, ev::Ev_MT_VrsLogout_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVrsLogoutCmd", kVodRequestRoute},
    {ev::Ev_MT_BLL_VrsGetFolderInfo_Cmd, ev::Ev_MT_VrsGetFolderInfo_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVrsGetFolderInfoCmd", kVodRequestRoute},
    {ev::Ev_MT_BLL_VrsGetPrgsInfo_Cmd, ev::Ev_MT_VrsGetPrgsInfo_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVrsGetPrgsInfoCmd", kVodRequestRoute},
    {ev::Ev_MT_BLL_VrsGetRoomListInfo_Cmd, ev::Ev_MT_VrsGetRoomListInfo_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVrsGetRoomListInfoCmd", kVodRequestRoute},
    {ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Cmd, ev::Ev_MT_VrsGetReserveRoomListInfo_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVrsGetReserveRoomListInfoCmd", kVodRequestRoute},
    {ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Cmd, ev::Ev_MT_VrsNewGetResRoomInfo_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVrsGetReserveRoomListInfoCmd", kVodRequestRoute},
    {ev::Ev_MT_BLL_VrsSearchFilesInfo_Cmd, ev::Ev_MT_VrsSearchFilesInfo_Cmd, kPostToNoSession, emRouteNotify, kInfo, "OnVrsSearchFilesInfoCmd", kVodRequestRoute},
    // ---- toward the desktop side
    {ev::Ev_MT_VODPlay_Ntf, ev::Ev_MT_BLL_VODPlay_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVODPlayNtf", BridgeFn(&CMtServiceVodHandler::OnVODPlayNtf)},
    {ev::Ev_MT_VODStatus_Ntf, ev::Ev_MT_BLL_VODStatus_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVODStatusNtf"},
    {ev::Ev_MT_GetRunVODInfo_Rsp, ev::Ev_MT_BLL_GetRunVODInfo_Rsp, kPostTo, emRouteReply, kInfo, "OnGetRunVODInfoRsp"},
    {ev::Ev_MT_GetVODInfo_Rsp, ev::Ev_MT_BLL_GetVODInfo_Rsp, kPostTo, emRouteReply, kInfo, "OnGetVODInfoRsp"},
    {ev::Ev_MT_VODOver_Ntf, ev::Ev_MT_BLL_VODOver_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVODOverNtf", BridgeFn(&CMtServiceVodHandler::OnVODOverNtf)},
    {ev::Ev_MT_VODPause_Ntf, ev::Ev_MT_BLL_VODPause_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVODPauseNtf"},
    {ev::Ev_MT_VODResume_Ntf, ev::Ev_MT_BLL_VODResume_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVODResumeNtf"},
    {ev::Ev_MT_VODChangeSpeed_Ntf, ev::Ev_MT_BLL_VODChangeSpeed_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVODChangeSpeedNtf"},
    {ev::Ev_MT_VODChangeProcess_Ntf, ev::Ev_MT_BLL_VODChangeProcess_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVODChangeProcessNtf"},
    {ev::Ev_MT_VODStreamPlay_Ntf, ev::Ev_MT_BLL_VODStreamPlay_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVODStreamPlayNtf"},
    {ev::Ev_MT_VODStreamStatus_Ntf, ev::Ev_MT_BLL_VODStreamStatus_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVODStreamStatusNtf"},
    {ev::Ev_MT_GetVODStreamInfo_Rsp, ev::Ev_MT_BLL_GetVODStreamInfo_Rsp, kPostTo, emRouteReply, kInfo, "OnGetVODStreamInfoRsp"},
    {ev::Ev_MT_VODStreamOver_Ntf, ev::Ev_MT_BLL_VODStreamOver_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVODStreamOverNtf"},
    {ev::Ev_MT_VODStreamPause_Ntf, ev::Ev_MT_BLL_VODStreamPause_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVODStreamPauseNtf"},
    {ev::Ev_MT_VODStreamResume_Ntf, ev::Ev_MT_BLL_VODStreamResume_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVODStreamResumeNtf"},
    {ev::Ev_MT_VODStreamChangeSpeed_Ntf, ev::Ev_MT_BLL_VODStreamChangeSpeed_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVODStreamChangeSpeedNtf"},
    {ev::Ev_MT_VODStreamChangeProcess_Ntf, ev::Ev_MT_BLL_VODStreamChangeProcess_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVODStreamChangeProcessNtf"},
    {ev::Ev_MT_VrsLogin_Ntf, ev::Ev_MT_BLL_VrsLogin_Ntf, kDispatch, emRouteNotify, kInfo, "OnVrsLoginNtf", BridgeFn(&CMtServiceVodHandler::OnVrsLoginNtf)},
    {ev::Ev_MT_VrsLogout_Ntf, ev::Ev_MT_BLL_VrsLogout_Ntf, kDispatch, emRouteNotify, kInfo, "OnVrsLogoutNtf", BridgeFn(&CMtServiceVodHandler::OnVrsLogoutNtf)},
    {ev::Ev_MT_VrsGetFolderInfo_Ntf, ev::Ev_MT_BLL_VrsGetFolderInfo_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVrsGetFolderInfoNtf"},
    {ev::Ev_MT_VrsGetFolderInfo_Fin_Ntf, ev::Ev_MT_BLL_VrsGetFolderInfo_Fin_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVrsGetFolderInfoFinNtf"},
    {ev::Ev_MT_VrsGetPrgsInfo_Ntf, ev::Ev_MT_BLL_VrsGetPrgsInfo_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVrsGetPrgsInfoNtf"},
    {ev::Ev_MT_VrsGetPrgsDetailInfo_Ntf, ev::Ev_MT_BLL_VrsGetPrgsDetailInfo_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVrsGetPrgsInfoNtf"},
    {ev::Ev_MT_VrsGetPrgsInfo_Fin_Ntf, ev::Ev_MT_BLL_VrsGetPrgsInfo_Fin_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVrsGetPrgsInfoFinNtf"},
    {ev::Ev_MT_VrsGetRoomListInfo_Ntf, ev::Ev_MT_BLL_VrsGetRoomListInfo_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVrsGetRoomListInfoNtf"},
    {ev::Ev_MT_VrsGetRoomListInfo_Fin_Ntf, ev::Ev_MT_BLL_VrsGetRoomListInfo_Fin_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVrsGetRoomListInfoFinNtf"},
    {ev::Ev_MT_VrsGetReserveRoomListInfo_Ntf, ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVrsGetReserveRoomListInfoNtf"},
    {ev::Ev_MT_VrsNewGetResRoomInfo_Ntf, ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVrsGetReserveRoomListInfoNtf"},
    {ev::Ev_MT_VrsGetReserveRoomListInfo_Fin_Ntf, ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Fin_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVrsGetReserveRoomListInfoFinNtf"},
    {ev::Ev_MT_VrsNewGetResRoomInfo_Fin_Ntf, ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Fin_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVrsGetReserveRoomListInfoFinNtf"},
    {ev::Ev_MT_VrsGetListTimerOut_Ntf, ev::Ev_MT_BLL_VrsGetListTimerOut_Ntf, kPostToNoSession, emRouteNotify, kInfo, "OnVrsVrsGetListTimerOutNtf"},
};

// The subscription: the three answers (Ev_MT_GetRunVODInfo_Rsp,
// Ev_MT_GetVODInfo_Rsp, Ev_MT_GetVODStreamInfo_Rsp) are left out, they come
// back by their session; the three stream commands are in.
const char* const CMtServiceVodHandler::kSubscription[] = {
    ev::Ev_MT_BLL_VODPlay_Cmd,
    ev::Ev_MT_BLL_GetRunVODInfo_Req,
    ev::Ev_MT_BLL_GetVODInfo_Req,
    ev::Ev_MT_BLL_VODOver_Cmd,
    ev::Ev_MT_BLL_VODPause_Cmd,
    ev::Ev_MT_BLL_VODResume_Cmd,
    ev::Ev_MT_BLL_VODChangeSpeed_Cmd,
    ev::Ev_MT_BLL_VODChangeProcess_Cmd,
    ev::Ev_MT_BLL_VODStreamPlay_Cmd,
    ev::Ev_MT_VODSwitchStream_Cmd,
    ev::Ev_MT_BLL_GetVODStreamInfo_Req,
    ev::Ev_MT_BLL_VODStreamOver_Cmd,
    ev::Ev_MT_BLL_VODStreamPause_Cmd,
    ev::Ev_MT_BLL_VODStreamResume_Cmd,
    ev::Ev_MT_BLL_VODStreamChangeSpeed_Cmd,
    ev::Ev_MT_BLL_VODStreamChangeProcess_Cmd,
    ev::Ev_MT_BLL_VrsLogin_Cmd,
    ev::Ev_MT_BLL_VrsLogout_Cmd,
    ev::Ev_MT_BLL_VrsGetFolderInfo_Cmd,
    ev::Ev_MT_BLL_VrsGetPrgsInfo_Cmd,
    ev::Ev_MT_BLL_VrsGetRoomListInfo_Cmd,
    ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Cmd,
    ev::Ev_MT_BLL_VrsSearchFilesInfo_Cmd,
    ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Cmd,
    ev::Ev_MT_VODPlay_Ntf,
    ev::Ev_MT_VODStatus_Ntf,
    ev::Ev_MT_VODOver_Ntf,
    ev::Ev_MT_VODPause_Ntf,
    ev::Ev_MT_VODResume_Ntf,
    ev::Ev_MT_VODChangeSpeed_Ntf,
    ev::Ev_MT_VODChangeProcess_Ntf,
    ev::Ev_MT_VODStreamPlay_Ntf,
    ev::Ev_MT_VODStreamStatus_Ntf,
    ev::Ev_MT_VODStreamOver_Ntf,
    ev::Ev_MT_VODStreamPause_Ntf,
    ev::Ev_MT_VODStreamResume_Ntf,
    ev::Ev_MT_VODStreamChangeSpeed_Ntf,
    ev::Ev_MT_VODStreamChangeProcess_Ntf,
    ev::Ev_MT_VODStreamStartRecieve_Cmd,
    ev::Ev_MT_VODStreamStopRecieve_Cmd,
    ev::Ev_MT_VrsLogin_Ntf,
    ev::Ev_MT_VrsLogout_Ntf,
    ev::Ev_MT_VrsGetFolderInfo_Ntf,
    ev::Ev_MT_VrsGetFolderInfo_Fin_Ntf,
    ev::Ev_MT_VrsGetPrgsInfo_Ntf,
    ev::Ev_MT_VrsGetPrgsDetailInfo_Ntf,
    ev::Ev_MT_VrsGetPrgsInfo_Fin_Ntf,
    ev::Ev_MT_VrsGetRoomListInfo_Ntf,
    ev::Ev_MT_VrsGetRoomListInfo_Fin_Ntf,
    ev::Ev_MT_VrsGetReserveRoomListInfo_Ntf,
    ev::Ev_MT_VrsGetReserveRoomListInfo_Fin_Ntf,
    ev::Ev_MT_VrsNewGetResRoomInfo_Ntf,
    ev::Ev_MT_VrsNewGetResRoomInfo_Fin_Ntf,
    ev::Ev_MT_VrsGetListTimerOut_Ntf,
};
// clang-format on

std::span<const TBridgeRow> CMtServiceVodHandler::Rows() { return kRows; }
std::span<const char* const> CMtServiceVodHandler::Subscription() { return kSubscription; }
