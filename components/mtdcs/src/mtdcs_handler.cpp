// The data-conference service's handler: its one object, its route tables
// (message names and timers), its subscription and its posts.

#include "mtdcs_handler.h"

#include <mutex>

#include "dcsadp.h"
#include "mtdcs_results.h"
#include "mtdcs_shared.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"

namespace {

std::mutex g_dcsHandlerMutex;
CMtDcsMsgHandler* g_pcDcsHandler = nullptr;

// The subscription, in this order. Ev_MT_DCS_LoginSrv_KeepAlive_Rsp and
// Ev_MT_DCS_SetUserRole_Req have no route: they arrive and are dropped.
constexpr const char* kDcsSubscription[] = {
    ev::Ev_MT_DCS_LoginSrv_Req,          ev::Ev_MT_DCS_LoginSrv_KeepAlive_Rsp, ev::Ev_MT_DCS_Logout_Req,
    ev::Ev_MT_DCS_CreateConf_Req,        ev::Ev_MT_DCS_RejectJoinConf_Cmd,     ev::Ev_MT_DCS_QuitConf_Req,
    ev::Ev_MT_DCS_ReleaseConf_Req,       ev::Ev_MT_DCS_AddMember_Req,          ev::Ev_MT_DCS_DelMember_Req,
    ev::Ev_MT_DCS_SetConfInfo_Req,       ev::Ev_MT_DCS_SetUserRole_Req,        ev::Ev_MT_DCS_ApplyOper_Req,
    ev::Ev_MT_DCS_CancelOper_Req,        ev::Ev_MT_DCS_GetUserList_Req,        ev::Ev_MT_DCS_NewWhiteBoard_Req,
    ev::Ev_MT_DCS_DelWhiteBoard_Req,     ev::Ev_MT_DCS_GetAllWhiteBoard_Req,   ev::Ev_MT_DCS_GetWhiteBoard_Req,
    ev::Ev_MT_DCS_Switch_Req,            ev::Ev_MT_DCS_Oper_Cmd,               ev::Ev_MT_DCS_DownloadImage_Req,
    ev::Ev_MT_DCS_GetConfAddr_Req,       ev::Ev_MT_DCS_UploadImage_Req,        ev::Ev_MT_DCS_RejectOperator_Cmd,
    ev::Ev_MT_DCS_Add_Operator_Req,      ev::Ev_MT_DCS_Del_Operator_Req,       ev::Ev_MT_DCS_LoginResult_Ntf,
    ev::Ev_MT_DCS_LoginSrv_Rsp,          ev::Ev_MT_DCS_RetryLogin_Cmd,         ev::Ev_MT_DCS_ConfResult_Ntf,
    ev::Ev_MT_DCS_GetConfAddr_Rsp,       ev::Ev_MT_DCS_CreateConf_Result_Rsp,  ev::Ev_MT_DCS_JoinConf_Result_Rsp,
    ev::Ev_MT_DCS_InviteUser_Cmd,        ev::Ev_MT_DCS_QuitConf_Rsp,           ev::Ev_MT_DCS_ReleaseConf_Rsp,
    ev::Ev_MT_DCS_JoinConf_Domain_Rsp,   ev::Ev_Mtpa_CallDisconnected_Ntf,     ev::Ev_MT_BLL_MTCLogin_Rsp,
    ev::Ev_MT_BLL_NewMtcLogin_Rsp,       ev::Ev_MT_DCS_GetCurWhiteBoard_Req,   ev::Ev_MT_DCS_DelAllWhiteBoard_Req,
};

using H = CMtDcsMsgHandler;

const TMtMsgRoute<H> kDcsRoutes[] = {
    {ev::Ev_MT_DCS_LoginSrv_Req, &H::OnDCSLoginSrvReq},
    {ev::Ev_MT_DCS_Logout_Req, &H::OnDCSLogoutReq},
    {ev::Ev_MT_DCS_CreateConf_Req, &H::OnDCSCreateConfReq},
    {ev::Ev_MT_BLL_MTCLogin_Rsp, &H::OnMtcLoginRsp},
    {ev::Ev_MT_BLL_NewMtcLogin_Rsp, &H::OnMtcLoginRsp},
    {ev::Ev_MT_DCS_GetConfAddr_Req, &H::OnDCSGetConfAddrReq},
    {ev::Ev_MT_DCS_RejectJoinConf_Cmd, &H::OnDCSRejectJoinConfCmd},
    {ev::Ev_MT_DCS_QuitConf_Req, &H::OnDCSQuitConfReq},
    {ev::Ev_MT_DCS_ReleaseConf_Req, &H::OnDCSReleaseConfReq},
    {ev::Ev_MT_DCS_AddMember_Req, &H::OnDCSAddMemberReq},
    {ev::Ev_MT_DCS_DelMember_Req, &H::OnDCSDelMemberReq},
    {ev::Ev_MT_DCS_SetConfInfo_Req, &H::OnDCSSetConfInfoReq},
    {ev::Ev_MT_DCS_Add_Operator_Req, &H::OnDCSAddOperatorReq},
    {ev::Ev_MT_DCS_Del_Operator_Req, &H::OnDCSDelOperatorReq},
    {ev::Ev_MT_DCS_ApplyOper_Req, &H::OnDCSApplyOperReq},
    {ev::Ev_MT_DCS_CancelOper_Req, &H::OnDCSCancelOperReq},
    {ev::Ev_MT_DCS_GetUserList_Req, &H::OnDCSGetUserListReq},
    {ev::Ev_MT_DCS_NewWhiteBoard_Req, &H::OnDCSNewWhiteBoardReq},
    {ev::Ev_MT_DCS_DelWhiteBoard_Req, &H::OnDCSDelWhiteBoardReq},
    {ev::Ev_MT_DCS_DelAllWhiteBoard_Req, &H::OnDCSDelAllWhiteBoardReq},
    {ev::Ev_MT_DCS_GetAllWhiteBoard_Req, &H::OnDCSGetAllWhiteBoardReq},
    {ev::Ev_MT_DCS_GetWhiteBoard_Req, &H::OnDCSGetWhiteBoardReq},
    {ev::Ev_MT_DCS_GetCurWhiteBoard_Req, &H::OnDCSGetCurWhiteBoardReq},
    {ev::Ev_MT_DCS_Switch_Req, &H::OnDCSSwitchReq},
    {ev::Ev_MT_DCS_Oper_Cmd, &H::OnDCSOperCmd},
    {ev::Ev_MT_DCS_DownloadImage_Req, &H::OnDCSDownloadImageReq},
    {ev::Ev_MT_DCS_UploadImage_Req, &H::OnDCSUploadImageReq},
    {ev::Ev_MT_DCS_RejectOperator_Cmd, &H::OnDCSRejectOperatorCmd},
    {ev::Ev_MT_DCS_LoginResult_Ntf, &H::OnDCSLoginResultNtf},
    {ev::Ev_MT_DCS_ConfResult_Ntf, &H::OnDCSConfResultNtf},
    {ev::Ev_MT_DCS_LoginSrv_Rsp, &H::OnDCSLoginSrvRsp},
    {ev::Ev_MT_DCS_JoinConf_Result_Rsp, &H::OnDCSJoinConfResultRsp},
    {ev::Ev_MT_DCS_GetConfAddr_Rsp, &H::OnDCSGetConfRsp},
    {ev::Ev_MT_DCS_CreateConf_Result_Rsp, &H::OnDCSCreateConfResultRsp},
    {ev::Ev_MT_DCS_RetryLogin_Cmd, &H::OnDCSRetryLoginCmd},
    {ev::Ev_MT_DCS_InviteUser_Cmd, &H::OnDCSInviteUserCmd},
    {ev::Ev_MT_DCS_QuitConf_Rsp, &H::OnDCSConfEnd},
    {ev::Ev_MT_DCS_ReleaseConf_Rsp, &H::OnDCSConfEnd},
    {ev::Ev_Mtpa_CallDisconnected_Ntf, &H::OnDCSConfEnd},
    {ev::Ev_MT_DCS_JoinConf_Domain_Rsp, &H::OnJoinConfDomainRsp},
};

const TMtTimerRoute<H> kDcsTimers[] = {
    {kDcsTimerRetryLogin, &H::OnRetryLogin},          {kDcsTimerRetryLoginSrv, &H::OnRetryLoginSrv},
    {kDcsTimerJoinConf, &H::OnJoinConfOverTime},      {kDcsTimerGetConfAddr, &H::OnGetConfAddrOverTime},
    {kDcsTimerKeepAlive, &H::OnKeepAliveTime},        {kDcsTimerLogout, &H::OnLogoutTime},
};

}  // namespace

CMtDcsMsgHandler::CMtDcsMsgHandler(CInstance* owner) : CAbstractMsgHandler(owner) {}
CMtDcsMsgHandler::~CMtDcsMsgHandler() = default;

CMtDcsMsgHandler* CMtDcsMsgHandler::GetInstance(CInstance* owner) {
  std::lock_guard<std::mutex> lock(g_dcsHandlerMutex);
  if (g_pcDcsHandler == nullptr) g_pcDcsHandler = new CMtDcsMsgHandler(owner);
  return g_pcDcsHandler;
}

void CMtDcsMsgHandler::ReleaseInstance() {
  std::lock_guard<std::mutex> lock(g_dcsHandlerMutex);
  delete g_pcDcsHandler;
  g_pcDcsHandler = nullptr;
}

bool CMtDcsMsgHandler::Alive() {
  std::lock_guard<std::mutex> lock(g_dcsHandlerMutex);
  return g_pcDcsHandler != nullptr;
}

void CMtDcsMsgHandler::StopLogoutTimer() {
  std::lock_guard<std::mutex> lock(g_dcsHandlerMutex);
  if (g_pcDcsHandler != nullptr) g_pcDcsHandler->KillTimer(kDcsTimerLogout);
}

bool CMtDcsMsgHandler::ReadStates(uint32_t* loginState, uint32_t* confState) {
  std::lock_guard<std::mutex> lock(g_dcsHandlerMutex);
  if (g_pcDcsHandler == nullptr) return false;
  if (loginState != nullptr) *loginState = g_pcDcsHandler->m_emLoginState;
  if (confState != nullptr) *confState = g_pcDcsHandler->m_emConfState;
  return true;
}

void CMtDcsMsgHandler::Init() {
  (void)DcsAdp::DcsAdpInit(&OnDcsAdpCallBack);
  SubscribeMsg();
  BuildMsgMap();
}

void CMtDcsMsgHandler::Exit() {
  for (const auto& timer : kDcsTimers) KillTimer(timer.id);
  // The sessions' ends while the service stops are not reported: the
  // service that would take them is going (Init installs the callback
  // again).
  DcsAdp::SetResultCallback(nullptr);
  DcsAdp::DcsAdpExit();
  m_emLoginState = emDcsLoginIdle;
  m_bOwnAddrTimeoutPending = false;
  ClearConfState();
}

int CMtDcsMsgHandler::PostToDispatch(const CMtMsg& msg) {
  return MtPostMsgToDispatch(msg, kMtDcsInsId, 0, MtGetKernelNodeId());
}

void CMtDcsMsgHandler::SubscribeMsg() {
  mt::TSubsMsgID names;
  for (const char* name : kDcsSubscription) names.add_msgid(name);
  CMtMsg sub;
  sub.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
  sub.AddBody(names);
  if (PostToDispatch(sub) != 1) {
    MT_LOG_ERROR(kMdlMtDcs, "[CMtDcsMsgHandler::SubscribeMsg] post msg failed");
    return;
  }
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::SubscribeMsg] post the subscribe msg success");
}

void CMtDcsMsgHandler::BuildMsgMap() { (void)RegRoutes(kDcsRoutes, kDcsTimers); }

void CMtDcsMsgHandler::ClearConfState() {
  m_strConfE164.clear();
  MtDcsSetCreator(false);
  m_dwConfPort = 0;
  m_emConfState = emDcsConfIdle;
  KillTimer(kDcsTimerJoinConf);
  MtDcsClearSavedConfResult();
}

bool CMtDcsMsgHandler::ConnectDcsWebSocket(const std::string& address, uint32_t port, uint32_t kind) {
  if (port > 0xFFFFu) {
    MT_LOG_ERROR(kMdlMtDcs, "[CMtDcsMsgHandler::ConnectDcsWebSocket] port %u out of range, no connection (kind %u)",
                 port, kind);
    return false;
  }
  char achAddress[129];
  DcsAdpCopyText(achAddress, address);
  (void)DcsAdp::DcsAdpConnectWebSocket(achAddress, static_cast<uint16_t>(port), kind);
  return true;
}

uint32_t CMtDcsMsgHandler::AdpTerminalType(uint32_t mtType) { return mtType <= 8 ? mtType : kDcsAdpTypeUnknown; }
