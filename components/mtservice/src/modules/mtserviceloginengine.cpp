// Module 8, the server-login engine: the login states of the platform's
// servers with their login tactics, the waiting set, the logins and logouts
// it issues and the desktop side's lists; the server states reported to the
// agent and the logout of the business services.

#include "modules/mtserviceloginhandler.h"

#include <string>

#include "conf/mtreg.h"
#include "modules/mtserviceagenthandler.h"
#include "modules/mtserviceloginstatic.h"
#include "modules/mtserviceloginsvraddr.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

// ---------------------------------------------------------------- server states

uint32_t CMtServiceLoginHandler::SetSvrState(uint32_t type, uint32_t state) {
  if (type >= kSvrTypeCount) return 0;
  if (!mt::EmServerState_IsValid(static_cast<int>(state))) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::SetSvrState] type %u: no such state %u\n", type, state);
    return 0;
  }
  m_atSvrLoginInfo[type].emSvrState = static_cast<mt::EmServerState>(state);
  (void)SaveSvrLoginStatus(type, state);  // a failure is logged
  return 1;
}

uint32_t CMtServiceLoginHandler::SaveSvrLoginStatus(uint32_t type, uint32_t state) {
  if (!mt::EmServerType_IsValid(static_cast<int>(type)) || !mt::EmServerState_IsValid(static_cast<int>(state))) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::SaveSvrLoginStatus] no such server type %u or state %u\n",
                 type, state);
    return 0;
  }
  const auto svrType = static_cast<mt::EmServerType>(type);
  const auto svrState = static_cast<mt::EmServerState>(state);
  mt::TMtSvrStateTable table;
  const int rc = mtDscUpdate("emMt_Rt_SvrLoginStatus", &table, [&](mt::TMtSvrStateTable& t) {
    for (mt::TMtSvrState& item : *t.mutable_state_items()) {
      if (item.svr_type() == svrType) {
        item.set_svr_state(svrState);
        return true;
      }
    }
    mt::TMtSvrState* item = t.add_state_items();
    item->set_svr_type(svrType);
    item->set_svr_state(svrState);
    return true;
  });
  if (rc != 0) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::SaveSvrLoginStatus] type %u state %u not stored\n", type,
                 state);
    return 0;
  }
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf);
  ntf.AddBody(table);
  return PostTo(ntf, emRouteNotify);
}

uint32_t CMtServiceLoginHandler::OnServerDisConnectNtf(uint32_t type, uint32_t state) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnServerDisConnectNtf] emServerType=%d\n",
              static_cast<int>(type));
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnServerDisConnectNtf] emState=%d\n", static_cast<int>(state));
  if (!mt::EmServerType_IsValid(static_cast<int>(type))) {
    // Neither the state table nor the agent's report can hold it.
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::OnServerDisConnectNtf] no such server type %u\n", type);
    return 1;
  }
  (void)SaveSvrLoginStatus(type, state);  // a failure is logged
  // The address of the server as the agent reports it; the types past the
  // data-conference server have none.
  std::string addr;
  if (type <= static_cast<uint32_t>(mt::emDCS)) {
    addr = LoginSvrAddrText(type).value_or(std::string());
  } else {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::SaveSvrStateAndReport] not have this server!\n");
  }
  LoginReportToAgent(LoginOneServer(static_cast<mt::EmServerType>(type), addr, state == mt::emLogin_Succ));
  return 1;
}

uint32_t CMtServiceLoginHandler::LoadSvrLoginTactics() {
  // The login tactics take effect with the server-login engine; until then
  // no server has predecessors.
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::LoadSvrLoginTactics]...\n");
  return 0;
}

void CMtServiceLoginHandler::ReportAllSrvConnectInfoToAgent() {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::ReportAllSrvConnectInfoToAgent]...\n");
}

uint32_t CMtServiceLoginHandler::OnLogoutAllServerCmd() {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLogoutAllServerCmd]...\n");
  return 1;
}

uint32_t CMtServiceLoginHandler::ChangeGk(uint32_t bEnable) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::ChangeGk] bEnable=%u\n", bEnable);
  return 1;
}

// ---------------------------------------------------------------- server-login engine

uint32_t CMtServiceLoginHandler::OnSvrLoginFromSdkCmd(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnSvrLoginFromSdkCmd]...\n");
  if (msg == nullptr || msg->GetBody<mt::TMtSvrListFromSDK>(0) == nullptr) return 0;
  return 1;  // the engine's logins come with its waiting set
}

uint32_t CMtServiceLoginHandler::OnSvrLogoutFromSdkCmd(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnSvrLogoutFromSdkCmd]...\n");
  if (msg == nullptr || msg->GetBody<mt::TMtSvrListFromSDK>(0) == nullptr) return 0;
  return 1;
}

uint32_t CMtServiceLoginHandler::OnSvrDomainTranslateRsp(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnSvrDomainTranslateRsp]...\n");
  const auto* rsp = msg != nullptr ? msg->GetBody<mt::TMTDomainTranslateRspFromUI>(0) : nullptr;
  if (rsp == nullptr || !rsp->has_query_id() || !rsp->has_ip()) return 0;
  if (rsp->query_id() > kMaxQueryId) return 0;
  const uint32_t type = rsp->query_id() >> 16;
  if (rsp->query_id() != m_atSvrLoginInfo[type].dwQueryId) return 0;  // stale, or never asked
  return 1;
}

uint32_t CMtServiceLoginHandler::OnLogoutBussService(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLogoutBussService]...\n");
  if (msg == nullptr || msg->GetBody<mt::TMTServerAddrs>(0) == nullptr) return 0;
  return 1;  // the logout of the changed services comes with the service logout
}

