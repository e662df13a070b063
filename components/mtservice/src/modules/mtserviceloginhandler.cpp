// Module 8: the login module: the module frame (routes, timers, subscription),
// the request and result handlers and the server-state table. The address
// selection and the APS client's responses are in mtserviceloginaps.cpp.

#include "modules/mtserviceloginhandler.h"

#include <algorithm>
#include <string>

#include "conf/mtreg.h"
#include "modules/mtserviceagenthandler.h"
#include "modules/mtserviceloginsvraddr.h"
#include "mtabstractinstance/mtapps.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/appinskey.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "mtservicelog.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structim.pb.h"

// The message map, in registration order.
const TMtMsgRoute<CMtServiceLoginHandler> CMtServiceLoginHandler::kRoutes[] = {
    {ev::Ev_MT_BLL_Login_Cmd, &CMtServiceLoginHandler::OnSvrLoginFromSdkCmd},
    {ev::Ev_MT_BLL_Logout_Cmd, &CMtServiceLoginHandler::OnSvrLogoutFromSdkCmd},
    {ev::Ev_MT_BLL_Domain_Translation_Rsp, &CMtServiceLoginHandler::OnSvrDomainTranslateRsp},
    {ev::Ev_MT_LoginApsSvr_Req, &CMtServiceLoginHandler::OnLoginApsServer},
    {ev::Ev_MT_ChangeAps_Ntf, &CMtServiceLoginHandler::OnChangeApsNtf},
    {ev::Ev_MT_BLL_LoginApsSvr_Cmd, &CMtServiceLoginHandler::OnLoginApsServerWithParam},
    {ev::Ev_MT_BLL_LogoutApsSvr_Cmd, &CMtServiceLoginHandler::OnLogoutApsServer},
    {ev::Ev_MT_Svr_State_Ntf, &CMtServiceLoginHandler::OnSvrStateNtfFromService},
    {ev::Ev_MT_Svr_Login_Cmd, &CMtServiceLoginHandler::OnSvrLoginFromSelf},
    {ev::Ev_MT_Svr_Logout_Cmd, &CMtServiceLoginHandler::OnSvrLogoutFromSelf},
    {ev::Ev_MT_LoginApsSvr_Rsp, &CMtServiceLoginHandler::OnLoginApsServerRsp},
    {ev::Ev_MT_AgentLogInResult_Ntf, &CMtServiceLoginHandler::OnLoginNMSResultNtf},
    {ev::Ev_MT_BLL_AgentLogOut_Cmd, &CMtServiceLoginHandler::OnLogoutNMSCmd},
    {ev::Ev_MT_AgentLogOutResult_Ntf, &CMtServiceLoginHandler::OnLogoutNMSNtf},
    {ev::Ev_MT_BLL_AgentLogIn_Cmd, &CMtServiceLoginHandler::OnLoginNMSCmd},
    {ev::Ev_MT_BLL_RestPlatformAPILogin_Req, &CMtServiceLoginHandler::OnLoginPlatformAPIReq},
    {ev::Ev_MT_RestPlatformAPILogin_Rsp, &CMtServiceLoginHandler::OnLoginPlatformAPIRsp},
    {ev::Ev_MT_BLL_RestPlatformAPILogOut_Cmd, &CMtServiceLoginHandler::OnLogOutPlatformAPICmd},
    {ev::Ev_MT_BLL_ImLogin_Req, &CMtServiceLoginHandler::OnLoginXMPPReq},
    {ev::Ev_MT_BLL_ImLogOut_Cmd, &CMtServiceLoginHandler::OnLogoutXMPPReq},
    {ev::Ev_MT_ImLogin_Rsp, &CMtServiceLoginHandler::OnLoginXMPPRsp},
    {ev::Ev_MT_BLL_BandwidthTest_Cmd, &CMtServiceLoginHandler::OnLoginNtsCmd},
    {ev::Ev_MT_SetSvrLoginTacticsCfg_Ntf, &CMtServiceLoginHandler::OnSvSvrLoginTacticsCfgNtf},
    {ev::Ev_MT_ServerState_Ntf, &CMtServiceLoginHandler::OnServerState_Ntf},
    {ev::Ev_MT_GotoLoginAps, &CMtServiceLoginHandler::OnGotoLoginAps},
    {ev::Ev_MT_LoginBackUp, &CMtServiceLoginHandler::OnLoginBackUp},
    {ev::Ev_MT_BLL_SrvAddrsChanged_Ntf, &CMtServiceLoginHandler::OnLogoutBussService},
    {ev::Ev_MT_BLL_GetAPSPlatformInfo_Req, &CMtServiceLoginHandler::OnGetAPSPlatformInfo},
    {ev::Ev_MT_ApsKeepAliveCB_Cmd, &CMtServiceLoginHandler::OnApsKeepAliveCBCmd},
    {ev::Ev_MT_ApsLoginResult_Ntf, &CMtServiceLoginHandler::OnApsLoginResultNtf},
    {ev::Ev_MT_ApsLoginCB_Cmd, &CMtServiceLoginHandler::OnApsLoginCBCmd},
    {ev::Ev_MT_ApsPlatInfoCB_Cmd, &CMtServiceLoginHandler::OnApsPlatInfoCBCmd},
    {ev::Ev_MT_ApsRegisterCB_Cmd, &CMtServiceLoginHandler::OnApsRegisterCBCmd},
};

const TMtTimerRoute<CMtServiceLoginHandler> CMtServiceLoginHandler::kTimers[] = {
    {CMtServiceLoginHandler::kLoginApsAgainTimer, &CMtServiceLoginHandler::OnLoginApsTimeOut},
    {CMtServiceLoginHandler::kLoginNextApsTimer, &CMtServiceLoginHandler::OnLoginNextApsTimeOut},
    {CMtServiceLoginHandler::kApsKeepAliveTimer, &CMtServiceLoginHandler::OnApsKeepAliveTimer},
    {CMtServiceLoginHandler::kLoginApsSelectTimer, &CMtServiceLoginHandler::LoginApsAfterCloseSockets},
    {CMtServiceLoginHandler::kLoginApsTryIfNetTimer, &CMtServiceLoginHandler::OnLoginApsTryIfNetConnect},
    {CMtServiceLoginHandler::kApsDelayLogoutTimer, &CMtServiceLoginHandler::OnAPSDelayLogoutTimeOut},
};

namespace {

// A notification the address test ("pingtest") posted: it comes under the
// poster's key.
bool LoginIsFromAddressTest(const CMtMsg& msg) {
  int node = 0;
  int instance = 0;
  return MtParseAppInsKey(msg.GetSessionId(), node, instance) &&
         static_cast<uint32_t>(instance) == MtAppInsId(kMtPingTestApp);
}

// The subscription, in its own order. It differs from the map:
// Ev_MT_GetCsuSipSvrReg_Cmd has no handler (the module answers 0), and
// Ev_MT_RestPlatformAPILogin_Rsp arrives as the reply of a request.
constexpr const char* kLoginSubscription[] = {
    ev::Ev_MT_BLL_Login_Cmd,
    ev::Ev_MT_BLL_Logout_Cmd,
    ev::Ev_MT_BLL_Domain_Translation_Rsp,
    ev::Ev_MT_Svr_State_Ntf,
    ev::Ev_MT_Svr_Login_Cmd,
    ev::Ev_MT_Svr_Logout_Cmd,
    ev::Ev_MT_LoginApsSvr_Req,
    ev::Ev_MT_LoginApsSvr_Rsp,
    ev::Ev_MT_ChangeAps_Ntf,
    ev::Ev_MT_BLL_AgentLogOut_Cmd,
    ev::Ev_MT_AgentLogOutResult_Ntf,
    ev::Ev_MT_BLL_RestPlatformAPILogin_Req,
    ev::Ev_MT_BLL_RestPlatformAPILogOut_Cmd,
    ev::Ev_MT_BLL_ImLogin_Req,
    ev::Ev_MT_BLL_ImLogOut_Cmd,
    ev::Ev_MT_BLL_AgentLogIn_Cmd,
    ev::Ev_MT_AgentLogInResult_Ntf,
    ev::Ev_MT_ImLogin_Rsp,
    ev::Ev_MT_SetSvrLoginTacticsCfg_Ntf,
    ev::Ev_MT_BLL_LoginApsSvr_Cmd,
    ev::Ev_MT_BLL_LogoutApsSvr_Cmd,
    ev::Ev_MT_BLL_BandwidthTest_Cmd,
    ev::Ev_MT_GetCsuSipSvrReg_Cmd,
    ev::Ev_MT_ServerState_Ntf,
    ev::Ev_MT_LoginBackUp,
    ev::Ev_MT_GotoLoginAps,
    ev::Ev_MT_BLL_GetAPSPlatformInfo_Req,
    ev::Ev_MT_BLL_SrvAddrsChanged_Ntf,
    ev::Ev_MT_ApsKeepAliveCB_Cmd,
    ev::Ev_MT_ApsLoginResult_Ntf,
    ev::Ev_MT_ApsLoginCB_Cmd,
    ev::Ev_MT_ApsPlatInfoCB_Cmd,
    ev::Ev_MT_ApsRegisterCB_Cmd,
};

// A subscription record this large is not posted.
constexpr size_t kLoginSubscriptionMaxBytes = 4097;
// The number part of an error code (mtGetErrCodeNum).
constexpr uint32_t kLoginErrNumBase = 10000;
// Number part of a successful platform API login.
constexpr uint32_t kLoginPlatformApiOk = 1000;
// The token the keep-alive test runs with (a placeholder, no credential).
constexpr char kLoginTestToken[] = "ptest";
constexpr uint32_t kLoginTestKeepAliveMs = 35000;

}  // namespace

// ---------------------------------------------------------------- frame

void CMtServiceLoginHandler::Init() {
  RegRoutes(kRoutes, kTimers);
  for (uint32_t t = 0; t < kSvrTypeCount; ++t) {
    m_atSvrLoginInfo[t] = TSvrLoginInfo{};
    m_atSvrLoginInfo[t].emSvrType = static_cast<mt::EmServerType>(t);
  }
  (void)LoadSvrLoginTactics();
  (void)SubscribeMsg();  // a failure is logged
  m_bChangingApsByUnreachable = 0;
  g_bBussMt = 0;
  m_bChangeAps = 0;
  m_bOwnApsTest = 0;
  m_bRecoverAps = 0;
  m_bQueueHeadStored = 0;
  (void)LoadLastSuccessApsAddrCfg();
}

uint32_t CMtServiceLoginHandler::SubscribeMsg() {
  mt::TSubsMsgID ids;
  for (const char* name : kLoginSubscription) ids.add_msgid(name);
  if (ids.ByteSizeLong() >= kLoginSubscriptionMaxBytes) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::SubscribeMsg] buffer size too small!");
    return 0;
  }
  return SubscribeMsg(ids);
}

uint32_t CMtServiceLoginHandler::LoadLastSuccessApsAddrCfg() {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::LoadLastSuccessApsAddrCfg] ...\n");
  mt::TMtAPSAddrCfgs cfgs;
  (void)mtDscGetData("emMt_Cfg_BackUpAPSList", &cfgs);  // nothing stored: no backups
  // Every entry is read (no 16-bit count); the first one per address wins.
  for (const mt::TMtAPSAddrCfg& cfg : cfgs.cfg_svr_list()) m_mapLastSuccessAps.try_emplace(cfg.aps_cfg_ip(), cfg);
  return 1;
}

void CMtServiceLoginHandler::StartApsLogin(const mt::TMtSvrType& /*svr*/) {
  m_queApsLogin.clear();
  mt::TMtAPSSvrList list;
  (void)mtDscGetData("emMt_Cfg_APSList", &list);  // unreadable: nothing queued
  if (list.is_auto_select()) {
    for (const mt::TMtAPSSvr& svr : list.srv_addr_list()) {
      if (svr.addr_type() == mt::emSrvAddrTypeDefault) m_queApsLogin.push_back(svr);
    }
  } else if (list.cur_index() < static_cast<uint32_t>(list.srv_addr_list_size())) {
    m_queApsLogin.push_back(list.srv_addr_list(static_cast<int>(list.cur_index())));
  }
  m_vecApsLoginSvr.assign(m_queApsLogin.begin(), m_queApsLogin.end());
  m_bChangeAps = 0;
  LoginApsServer();
}

void CMtServiceLoginHandler::FillPlatformInfo(mt::TMtPlatformInfo& info) {
  mt::TMtAPSSvrAddr cur;
  (void)mtDscGetData("emMt_Rt_CurAPS", &cur);  // unreadable: no address
  info.set_version(g_strPlatformVersion);
  info.set_ip(cur.aps_login_ip());
  info.set_protocol(g_emPlatform == mt::emCOMM_PLATFORM ? mt::emHTTPS : mt::emHTTP);
  info.set_resource_type(static_cast<mt::EmResourceType>(g_emResourceType));
}

uint32_t CMtServiceLoginHandler::OnSvrStateNtfFromService(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_DEBUG(kMdlMtService, "[CMtServiceLoginHandler::OnSvrStateNtfFromService]...\n");
  if (msg == nullptr) return 0;
  const auto* type = msg->GetBody<mt::TU32>(0);
  const auto* state = msg->GetBody<mt::TU32>(1);
  if (type != nullptr && state != nullptr) (void)SetSvrState(type->value(), state->value());
  return 1;
}

uint32_t CMtServiceLoginHandler::OnSvrLoginFromSelf(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnSvrLoginFromSelf]...\n");
  const auto* svr = msg != nullptr ? msg->GetBody<mt::TMtSvrType>(0) : nullptr;
  if (svr == nullptr || svr->server_type() != mt::emAPS) return 0;
  StartApsLogin(*svr);
  return 1;
}

uint32_t CMtServiceLoginHandler::OnSvrLogoutFromSelf(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnSvrLogoutFromSelf]...\n");
  const auto* svr = msg != nullptr ? msg->GetBody<mt::TMtSvrType>(0) : nullptr;
  if (svr == nullptr || svr->server_type() != mt::emAPS) return 0;
  return 1;
}

uint32_t CMtServiceLoginHandler::OnSvSvrLoginTacticsCfgNtf(CMtMsg*, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnSvSvrLoginTacticsCfgNtf]...\n");
  (void)LoadSvrLoginTactics();
  return 1;
}

uint32_t CMtServiceLoginHandler::OnServerState_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnServerState_Ntf] ...\n");
  const auto* type = msg != nullptr ? msg->GetBody<mt::TU32>(0) : nullptr;
  const auto* state = msg != nullptr ? msg->GetBody<mt::TU32>(1) : nullptr;
  if (type != nullptr && state != nullptr) (void)OnServerDisConnectNtf(type->value(), state->value());
  return 1;
}

// ---------------------------------------------------------------- address server: requests and results

uint32_t CMtServiceLoginHandler::OnLoginApsServer(CMtMsg*, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginApsServer]...\n");
  mt::TMtSvrType svr;
  svr.set_req_sqn(0);
  svr.set_server_type(mt::emAPS);
  StartApsLogin(svr);
  return 1;
}

uint32_t CMtServiceLoginHandler::OnChangeApsNtf(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnChangeApsNtf]...\n");
  const auto* addr = msg != nullptr ? msg->GetBody<mt::TMTServerAddress>(0) : nullptr;
  if (addr == nullptr) return 1;
  // The address test answers every client that listens (the APS client hears
  // the answers to its own checks as well): only the answers to a test or a
  // next-address request of this module and the module's own announcements
  // (sent by the service instance) are its own; taking the others too would
  // have two clients log in at once.
  if (m_bOwnApsTest == 0 && !MtServiceIsOwnSession(msg->GetSessionId())) {
    MT_LOG_INFO(kMdlMtService,
                "[CMtServiceLoginHandler::OnChangeApsNtf] no address test of this module runs, ignored\n");
    return 1;
  }
  m_queApsLogin.clear();
  if (!addr->is_new_aps()) {
    // The announced address moves to the first position not yet sorted. The
    // APS client writes the list too: one read-modify-write.
    const uint32_t ip = addr->ip();
    mt::TMtAPSAddrFromSrv list;
    const int rc = mtDscUpdate("emMt_Rt_APS", &list, [ip](mt::TMtAPSAddrFromSrv& l) {
      auto& entries = *l.mutable_srv_list();
      int found = -1;
      int unsorted = -1;
      for (int k = 0; k < entries.size(); ++k) {
        if (found < 0 && entries[k].aps_login_ip() == ip) found = k;
        if (unsorted < 0 && !entries[k].is_sort_fininsh()) unsorted = k;
      }
      if (found >= 0 && unsorted >= 0) {
        entries[unsorted].Swap(&entries[found]);
        entries[unsorted].set_priority(static_cast<uint32_t>(unsorted));
        entries[found].set_priority(static_cast<uint32_t>(found));
        entries[unsorted].set_is_sort_fininsh(true);
      }
      return true;  // written back, also unchanged
    });
    if (rc != 0) MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::OnChangeApsNtf] emMt_Rt_APS not updated\n");
  }
  LoginApsServer();
  return 1;
}

uint32_t CMtServiceLoginHandler::OnLoginApsServerWithParam(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginApsServerWithParam]\n");
  if (msg == nullptr || msg->GetBody(0) == nullptr) return 1;
  g_bApsExit = 0;
  RelayAs(*msg, ev::Ev_MT_LoginApsSvr_Cmd);
  return 1;
}

uint32_t CMtServiceLoginHandler::OnLogoutApsServer(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLogoutApsServer] begin ... \n");
  g_bApsExit = 1;
  // A change of server asked for before the logout ends with it.
  m_bChangingApsByUnreachable = 0;
  if (msg != nullptr) RelayAs(*msg, ev::Ev_MT_LogoutApsSvr_Cmd);
  return 1;
}

uint32_t CMtServiceLoginHandler::OnApsLoginResultNtf(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnApsLoginResultNtf] ...");
  if (msg == nullptr) return 1;
  // The address test found no address left for this module's login: the
  // login ends here, with the code of its last refusal.
  if (m_bOwnApsTest == 1 && LoginIsFromAddressTest(*msg)) {
    EndApsLoginWithoutAddress();
    return 1;
  }
  if (const auto* result = msg->GetBody<mt::TMtApsLoginErrcode>(0); result != nullptr) {
    if (result->is_sucess()) MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnApsLoginResultNtf] login success!");
    // Success or failure, the change of server asked for is over: the next
    // unreachable registration may ask again.
    m_bChangingApsByUnreachable = 0;
  }
  RelayAs(*msg, ev::Ev_MT_BLL_ApsLoginResult_Ntf);
  return 1;
}

uint32_t CMtServiceLoginHandler::OnGotoLoginAps(CMtMsg*, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnGotoLoginAps]... ");
  LoginApsServer();
  return 1;
}

uint32_t CMtServiceLoginHandler::OnLoginBackUp(CMtMsg*, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginBackUp]");
  LoginApsServer();
  return 1;
}

uint32_t CMtServiceLoginHandler::OnGetAPSPlatformInfo(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnGetAPSPlatformInfo]");
  if (msg == nullptr) return 0;
  msg->AddBody(m_tPlatformInfo);
  msg->SetMsgId(ev::Ev_MT_BLL_GetAPSPlatformInfo_Rsp);
  (void)PostTo(*msg, emRouteNotify);  // keeps the session: the asker gets it; a failure is logged
  return 1;
}

// ---------------------------------------------------------------- NMS

uint32_t CMtServiceLoginHandler::OnLoginNMSResultNtf(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginNMSResultNtf]...\n");
  const auto* result = msg != nullptr ? msg->GetBody<mt::TNMSLogInResult>(0) : nullptr;
  if (result == nullptr) return 1;
  if (result->login_ok()) {
    (void)SetSvrState(mt::emNMS, mt::emLogin_Succ);
    CMtServiceAgentHandler::GetInstance()->ReportSrvsAfterLogIn();
    ReportAllSrvConnectInfoToAgent();
  } else {
    (void)SetSvrState(mt::emNMS, mt::emLogin_Err);
  }
  RelayAs(*msg, ev::Ev_MT_BLL_AgentLogInResult_Ntf);
  return 1;
}

uint32_t CMtServiceLoginHandler::OnLogoutNMSCmd(CMtMsg*, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLogoutNMSCmd]...\n");
  (void)CMtServiceAgentHandler::GetInstance()->OnLogOutCmd();  // a failed post is logged
  return 1;
}

uint32_t CMtServiceLoginHandler::OnLogoutNMSNtf(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLogoutNMSNtf]...\n");
  (void)SetSvrState(mt::emNMS, mt::emDisconnected);
  if (msg != nullptr) RelayAs(*msg, ev::Ev_MT_BLL_AgentLogOutResult_Ntf);
  return 1;
}

uint32_t CMtServiceLoginHandler::OnLoginNMSCmd(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginNMSCmd]...\n");
  if (const auto* nms = msg != nullptr ? msg->GetBody<mt::TMtNMSAddr>(0) : nullptr; nms != nullptr) {
    (void)CMtServiceAgentHandler::GetInstance()->OnLogInCmd(*nms);  // a failed post is logged
  }
  return 1;
}

// ---------------------------------------------------------------- platform API

uint32_t CMtServiceLoginHandler::OnLoginPlatformAPIReq(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginPlatformAPIReq]...\n");
  if (msg == nullptr) return 1;
  msg->SetMsgId(ev::Ev_MT_RestPlatformAPILogin_Req);
  (void)PostMsgToDispatch(*msg, emRouteRequest, 0);  // the reply comes back over the path; a failure is logged
  return 1;
}

uint32_t CMtServiceLoginHandler::OnLoginPlatformAPIRsp(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginPlatformAPIRsp]...\n");
  const auto* err = msg != nullptr ? msg->GetBody<mt::TRestErrorInfo>(0) : nullptr;
  if (err == nullptr) return 1;
  const uint32_t errId = err->errorid();
  const uint32_t subErr = errId % kLoginErrNumBase;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginPlatformAPIRsp] dwErrId=%d, wSubErrId=%d \n",
              static_cast<int>(errId), static_cast<int>(subErr));
  mt::TMtMeetingSvrAddr meeting;
  (void)mtDscGetData("emMt_Rt_MeetingCtrl", &meeting);  // unreadable: no address
  const bool ok = subErr == kLoginPlatformApiOk;
  mt::TServerInfos infos = LoginOneServer(mt::emNiPlatform, LoginAddrText(meeting.ip(), meeting.ipv6()), ok);
  (void)SetSvrState(mt::emNiPlatform, ok ? mt::emLogin_Succ : mt::emLogin_Err);
  msg->SetMsgId(ev::Ev_MT_BLL_RestPlatformAPILogin_Rsp);
  (void)PostMsgToDispatch(*msg, emRouteReply, 0);  // to the asking session; a failure is logged
  LoginReportToAgent(infos);
  infos.mutable_svr_infos(0)->set_svr_type(mt::emNiMeeting);
  LoginReportToAgent(infos);
  return 1;
}

uint32_t CMtServiceLoginHandler::OnLogOutPlatformAPICmd(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLogOutPlatformAPICmd]...\n");
  if (msg != nullptr) RelayAs(*msg, ev::Ev_MT_RestPlatformAPILogOut_Cmd);
  return 1;
}

// ---------------------------------------------------------------- IM, bandwidth test

uint32_t CMtServiceLoginHandler::OnLoginXMPPReq(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginXMPPReq]...\n");
  const auto* login = msg != nullptr ? msg->GetBody<mt::TImUserLogin>(0) : nullptr;
  if (login == nullptr) return 1;
  // Kept for the server-login engine's own IM login.
  if (mtDscSetData("emMt_Cfg_LoginIMParam", login) != 0) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::OnLoginXMPPReq] emMt_Cfg_LoginIMParam not stored\n");
  }
  RelayAs(*msg, ev::Ev_MT_ImLogin_Req);
  return 1;
}

uint32_t CMtServiceLoginHandler::OnLogoutXMPPReq(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLogoutXMPPReq]...\n");
  if (msg != nullptr) RelayAs(*msg, ev::Ev_MT_ImLogOut_Cmd);
  return 1;
}

uint32_t CMtServiceLoginHandler::OnLoginXMPPRsp(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginXMPPRsp]...\n");
  const auto* code = msg != nullptr ? msg->GetBody<mt::TU32>(0) : nullptr;
  if (code == nullptr) return 1;
  const bool ok = code->value() % kLoginErrNumBase == 0;
  mt::TMtXMPPInfo xnu;
  (void)mtDscGetData("emMt_Rt_XNU", &xnu);  // unreadable: no address
  const mt::TServerInfos infos = LoginOneServer(mt::emXNU, LoginAddrText(xnu.ip(), xnu.ipv6()), ok);
  (void)SetSvrState(mt::emXNU, ok ? mt::emLogin_Succ : mt::emLogin_Err);
  RelayAs(*msg, ev::Ev_MT_BLL_ImLogin_Rsp);
  LoginReportToAgent(infos);
  return 1;
}

uint32_t CMtServiceLoginHandler::OnLoginNtsCmd(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginNtsCmd]...\n");
  if (msg != nullptr) RelayAs(*msg, ev::Ev_MT_BandwidthTest_Cmd);
  return 1;
}

// ---------------------------------------------------------------- timers

int CMtServiceLoginHandler::OnLoginApsTimeOut(CMessage*) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginApsTimeOut] ...!\n");
  LoginApsServer();
  return 1;
}

int CMtServiceLoginHandler::OnLoginNextApsTimeOut(CMessage*) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginNextApsTimeOut] ...!\n");
  KillTimer(kLoginNextApsTimer);
  mt::TMtCallLinkSate call;
  (void)mtDscGetData("emMt_Rt_CallInfo", &call);  // no record: no call
  if (call.call_state() == mt::emCallIdle) return static_cast<int>(LoginApsWhenRegUnreachable(1));
  mt::TMtAPSSvrAddr cur;
  (void)mtDscGetData("emMt_Rt_CurAPS", &cur);
  // Try again after the call; never sooner than kLoginNextApsMinMs.
  SetTimer(kLoginNextApsTimer, std::max(cur.timeout(), kLoginNextApsMinMs));
  return 1;
}

// ---------------------------------------------------------------- keep-alive

uint32_t CMtServiceLoginHandler::SetPlatformKeepAliveTest(uint32_t bTest) {
  if (bTest == 1) {
    g_strToken = kLoginTestToken;
    g_dwKeepAliveDuration = kLoginTestKeepAliveMs;
    SetAPSKeepAliveTimer();
  } else {
    g_strToken.clear();
  }
  return 1;
}

void CMtServiceLoginHandler::SetAPSKeepAliveTimer() {
  KillTimer(kApsKeepAliveTimer);
  if (g_dwKeepAliveDuration != 0 && !g_strToken.empty()) {
    SetTimer(kApsKeepAliveTimer, g_dwKeepAliveDuration);
    return;
  }
  MT_LOG_ERROR(kMdlMtService,
               "[CMtServiceLoginHandler::SetAPSKeepAliveTimer] g_strToken is empty or g_dwKeepAliveDuration <= 0!");
}

void CMtServiceLoginHandler::KillAPSKeepAliveTimer() {
  KillTimer(kApsKeepAliveTimer);
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::KillAPSKeepAliveTimer] ");
}

int CMtServiceLoginHandler::OnApsKeepAliveTimer(CMessage*) { return 1; }  // taken; nothing else
