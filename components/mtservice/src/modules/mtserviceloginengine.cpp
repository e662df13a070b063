// Module 8, the server-login engine: the login states of the platform's
// servers with their login tactics, the waiting set, the logins and logouts
// it issues and the desktop side's lists; the server states reported to the
// agent and the logout of the business services.

#include "modules/mtserviceloginhandler.h"

#include <algorithm>
#include <set>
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
#include "mtutils/mterrcode.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structdcs.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

// Result numbers of the engine's own notification (module 14, submodule 0):
// no usable address at login, and after a resolution.
constexpr uint8_t kLoginEngineErrModule = 14;
constexpr uint32_t kLoginEngineNoAddr = 4;
constexpr uint32_t kLoginEngineNoAddrResolved = 6;
// The reason the desktop side gets for a registration given up at logout.
constexpr uint32_t kLoginEngineLogoutReason = 90;

// The servers of the full connection report, in their order.
constexpr mt::EmServerType kLoginEngineReported[] = {
    mt::emXNU, mt::emSUS, mt::emSIP, mt::emNiMeeting, mt::emNMS, mt::emStdH323, mt::emNonH323, mt::emNiPlatform,
    mt::emWebRtc,
};

using TLoginEngineEntry = CMtServiceLoginHandler::TSvrLoginInfo;

bool LoginEngineHasPre(const TLoginEngineEntry& entry, uint32_t pre) {
  for (uint32_t i = 0; i < entry.dwPreSvrNum; ++i) {
    if (static_cast<uint32_t>(entry.aemPreSvr[i]) == pre) return true;
  }
  return false;
}

// The address check lets the login go on: an address is held, or the domain
// was an address literal, which the check has just stored as the address.
bool LoginEngineAddrUsable(uint32_t result) { return result == kSvrAddrHeld || result == kSvrAddrLiteralDiffers; }

// The IM logout of the service logouts carries a TU32 0.
void LoginEngineImLogout() {
  mt::TU32 zero;
  zero.set_value(0);
  NotifySubscribers(ev::Ev_MT_ImLogOut_Cmd, {&zero});
}

bool LoginEngineReadBool(const char* key) {
  mt::TBOOL32 flag;
  (void)mtDscGetData(key, &flag);  // nothing stored: false
  return flag.value();
}

// Switches a registration server's record on or off. False when it could
// not be changed (logged): registration control is then not asked.
template <class R>
bool LoginEngineSetEnable(const char* key, bool enable) {
  R record;
  if (mtDscUpdate(key, &record, [enable](R& r) {
        r.set_is_enable(enable);
        return true;
      }) != 0) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler] %s not updated\n", key);
    return false;
  }
  return true;
}

// The H.323 call server's record switched on or off; registration control
// then judges the changed gatekeeper parameters.
void LoginEngineSwitchCsu(bool enable) {
  if (!LoginEngineSetEnable<mt::TMtCSUAddr>("emMt_Cfg_CSU", enable)) return;
  if (CMtReg* reg = CMtReg::GetInstance(nullptr); reg != nullptr) reg->OnGkParamChange(0);
}

}  // namespace

// ---------------------------------------------------------------- server states

uint32_t CMtServiceLoginHandler::SetSvrState(uint32_t type, uint32_t state) {
  if (type >= kSvrTypeCount) return 0;
  if (!mt::EmServerState_IsValid(static_cast<int>(state))) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::SetSvrState] type %u: no such state %u\n", type, state);
    return 0;
  }
  m_atSvrLoginInfo[type].emSvrState = static_cast<mt::EmServerState>(state);
  m_setWaitLoginSvr.erase(type);
  if (state != mt::emLogin_Succ) {
    // Whoever waits for this server will not be logged in now.
    std::erase_if(m_setWaitLoginSvr, [&](uint32_t waiting) { return LoginEngineHasPre(m_atSvrLoginInfo[waiting], type); });
  }
  (void)SaveSvrLoginStatus(type, state);  // a failure is logged
  (void)LoginWaitingSvrs(kSvrOprLogin);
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
  mt::TMtLoginTacticsTable tactics;
  (void)mtDscGetData("emMt_Cfg_SvrLoginTactics", &tactics);  // unreadable: no tactics, nothing changes
  for (const mt::TMtLoginTactic& tactic : tactics.tactic_items()) {
    const auto type = static_cast<uint32_t>(tactic.svr_type());
    if (type >= kSvrTypeCount) continue;
    TSvrLoginInfo& entry = m_atSvrLoginInfo[type];
    entry = TSvrLoginInfo{};
    entry.emSvrType = static_cast<mt::EmServerType>(type);
    // Only the first 18 values are read; values of 18 and above name no
    // server and are not counted.
    const int read = std::min(tactic.predecessor_svr_list_size(), static_cast<int>(kSvrTypeCount));
    for (int i = 0; i < read; ++i) {
      const auto pre = static_cast<uint32_t>(tactic.predecessor_svr_list(i));
      if (pre >= kSvrTypeCount) continue;
      entry.aemPreSvr[entry.dwPreSvrNum++] = static_cast<mt::EmServerType>(pre);
    }
  }
  return 0;
}

void CMtServiceLoginHandler::ReportAllSrvConnectInfoToAgent() {
  mt::TServerInfos infos;
  for (const mt::EmServerType type : kLoginEngineReported) {
    const mt::EmServerState state = m_atSvrLoginInfo[type].emSvrState;
    if (state == mt::emIdle) continue;
    if (type == mt::emWebRtc) {
      MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::ReportAllSrvConnectInfoToAgent]...\n");
    }
    mt::TServerInfo* info = infos.add_svr_infos();
    info->set_svr_type(type);
    info->set_svr_ip(LoginSvrAddrText(type).value_or(std::string()));
    info->set_is_svr_con(state == mt::emLogin_Succ);
  }
  LoginReportToAgent(infos);  // also when empty
}

uint32_t CMtServiceLoginHandler::OnLogoutAllServerCmd() {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLogoutAllServerCmd] ...!\n");
  LoginEngineImLogout();
  NotifySubscribers(ev::Ev_MT_AgentLogOut_Cmd, {});
  NotifySubscribers(ev::Ev_MT_RestPlatformAPILogOut_Cmd, {});
  if (LoginEngineReadBool("emMt_Rt_IsGkRigisted") || LoginEngineReadBool("emMt_Rt_IsSipRigisted") ||
      LoginEngineReadBool("emMt_Rt_IsRtcRigisted")) {
    (void)ChangeGk(0);
  } else {
    mt::TMTCallerProtocol protocol;
    (void)mtDscGetData("emMt_Cfg_CallProtocol", &protocol);  // unreadable: no protocol
    PostRegResultNtf(static_cast<uint32_t>(protocol.protocol()), false, kLoginEngineLogoutReason);
  }
  NotifySubscribers(ev::Ev_MT_VrsLogout_Cmd, {});
  NotifySubscribers(ev::Ev_MT_DCS_Logout_Req, {});
  return 1;
}

uint32_t CMtServiceLoginHandler::ChangeGk(uint32_t bEnable) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::ChangeGk] bEnable=%u\n", bEnable);
  mt::TMTCallerProtocol protocol;
  (void)mtDscGetData("emMt_Cfg_CallProtocol", &protocol);  // unreadable: no protocol, nothing changes
  const bool enable = bEnable != 0;
  CMtReg* reg = CMtReg::GetInstance(nullptr);
  switch (protocol.protocol()) {
    case mt::emrtc:
      if (LoginEngineSetEnable<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr", enable) && reg != nullptr) {
        reg->OnRtcRegParamChange(0);
      }
      break;
    case mt::emsip:
      if (LoginEngineSetEnable<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr", enable) && reg != nullptr) {
        reg->OnSipRegParamChanged(0);
      }
      break;
    case mt::em323:
      LoginEngineSwitchCsu(enable);
      break;
    default:
      break;
  }
  return 1;
}

uint32_t CMtServiceLoginHandler::OnLogoutBussService(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLogoutBussService]");
  const auto* addrs = msg != nullptr ? msg->GetBody<mt::TMTServerAddrs>(0) : nullptr;
  if (addrs == nullptr) return 0;
  mt::TMtCallLinkSate call;
  (void)mtDscGetData("emMt_Rt_CallInfo", &call);  // no record: no call
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLogoutBussService] callstate[%d]",
              static_cast<int>(call.call_state()));
  const bool idle = call.call_state() == mt::emCallIdle;
  // A registration server whose address changed: unregister it outside a
  // call, or tell the desktop side it is not registered.
  auto logoutReg = [&](const char* registered, uint32_t protocol) {
    if (!idle) return;
    if (LoginEngineReadBool(registered)) {
      (void)ChangeGk(0);
    } else {
      PostRegResultNtf(protocol, false, kLoginEngineLogoutReason);
    }
  };
  int idx = 0;
  // Every entry (no 8-bit count).
  for (const mt::TMTServerAddr& addr : addrs->server_addr()) {
    const mt::EmServerType type = addr.emtype();
    const std::string name = mt::EmServerType_IsValid(type) ? mt::EmServerType_Name(type) : std::string();
    MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLogoutBussService]byIdx[%d] switch emType[%s] ", idx++,
                name.c_str());
    switch (type) {
      case mt::emXNU:
        LoginEngineImLogout();
        break;
      case mt::emNMS:
        NotifySubscribers(ev::Ev_MT_AgentLogOut_Cmd, {});
        break;
      case mt::emSIP:
        logoutReg("emMt_Rt_IsSipRigisted", mt::emsip);
        break;
      case mt::emNonH323:
      case mt::emStdH323:
        logoutReg("emMt_Rt_IsGkRigisted", mt::em323);
        break;
      case mt::emNiPlatform:
        NotifySubscribers(ev::Ev_MT_RestPlatformAPILogOut_Cmd, {});
        break;
      case mt::emVRS:
        NotifySubscribers(ev::Ev_MT_VrsLogout_Cmd, {});
        break;
      case mt::emDCS: {
        mt::TDCSSrvState dcs;
        (void)mtDscGetData("emMt_Rt_DCSSrvState", &dcs);  // no record: no data conference
        if (dcs.in_conf()) {
          MT_LOG_WARN(kMdlMtService, "[OnLogoutBussService] there is a dcs_conf now!");
        } else {
          NotifySubscribers(ev::Ev_MT_DCS_Logout_Req, {});
        }
        break;
      }
      case mt::emWebRtc:
        logoutReg("emMt_Rt_IsRtcRigisted", mt::emrtc);
        break;
      default:
        MT_LOG_ERROR(kMdlMtService, "[LogoutBussService] Can't find the Type[%s]", name.c_str());
        break;
    }
  }
  return 1;
}

// ---------------------------------------------------------------- server-login engine

uint32_t CMtServiceLoginHandler::HandleSvrLoginOpr(uint32_t opr, uint32_t type) {
  if (type >= kSvrTypeCount) return 1;
  TSvrLoginInfo& entry = m_atSvrLoginInfo[type];
  switch (entry.emSvrState) {
    case mt::emIdle:
    case mt::emLogin_Err:
      if (opr == kSvrOprLogin) TryLoginSvr(entry);
      break;
    case mt::emDnsQuerying:
      entry.dwQueryId = kNoQueryId;
      if (opr == kSvrOprLogin) {
        TryLoginSvr(entry);
      } else if (opr == kSvrOprAddrResolved) {
        if (!IsPreSvrAllLoginSucc(type)) break;  // waits, still resolving
        mt::TMTServerAddress addr;
        if (LoginEngineAddrUsable(CheckSavedServerAddr(type, addr))) {
          (void)TakeReqSqn();
          LoginSvr(type);
          entry.emSvrState = mt::emLogging_In;
        } else {
          entry.emSvrState = mt::emIdle;
          PostSvrLoginResultToSdk(kLoginEngineNoAddrResolved, type, mt::emIdle);
        }
      } else if (opr == kSvrOprLogout) {
        (void)TakeReqSqn();
        LogoutSvr(type);
        entry.emSvrState = mt::emIdle;
      }
      break;
    case mt::emLogging_In:
    case mt::emLogin_Succ:
    case mt::emDisconnected:
      if (opr == kSvrOprLogin || opr == kSvrOprLogout) {
        (void)TakeReqSqn();
        LogoutSvr(type);
        entry.emSvrState = mt::emIdle;
        if (opr == kSvrOprLogin) TryLoginSvr(entry);
      }
      break;
    default:  // logging out
      break;
  }
  return 1;
}

uint32_t CMtServiceLoginHandler::LoginWaitingSvrs(uint32_t opr) {
  // A copy: nothing below changes the set, but a direct call into another
  // module must not be able to invalidate the walk.
  const std::set<uint32_t> waiting = m_setWaitLoginSvr;
  for (const uint32_t type : waiting) (void)HandleSvrLoginOpr(opr, type);
  return 1;
}

void CMtServiceLoginHandler::TryLoginSvr(TSvrLoginInfo& entry) {
  const auto type = static_cast<uint32_t>(entry.emSvrType);
  if (!IsPreSvrAllLoginSucc(type)) return;
  mt::TMTServerAddress addr;
  const uint32_t result = CheckSavedServerAddr(type, addr);
  if (LoginEngineAddrUsable(result)) {
    (void)TakeReqSqn();
    LoginSvr(type);
    entry.emSvrState = mt::emLogging_In;
  } else if (result == kSvrAddrResolve) {
    const uint32_t number = TakeReqSqn();
    entry.dwQueryId = (number & 0xFFFF) | (type << 16);
    PostDomainTranslateReq(entry.dwQueryId, addr.has_domain() ? &addr.domain() : nullptr);
    entry.emSvrState = mt::emDnsQuerying;
  } else {
    entry.emSvrState = mt::emIdle;
    PostSvrLoginResultToSdk(kLoginEngineNoAddr, type, mt::emIdle);
  }
}

void CMtServiceLoginHandler::LoginSvr(uint32_t type) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::LoginSvr] emSvrType=%u, dwReqSqn=%u\n", type, m_dwReqSqn);
  CMtMsg msg;
  msg.SetSeqId(m_dwReqSqn);
  switch (type) {
    case mt::emAPS:
      msg.SetMsgId(ev::Ev_MT_LoginApsSvr_Req);  // to this module: the address selection
      (void)PostTo(msg, emRouteNotify);         // a failure is logged
      break;
    case mt::emXNU: {
      mt::TImUserLogin login;
      (void)mtDscGetData("emMt_Cfg_LoginIMParam", &login);  // kept by the desktop side's IM login
      msg.SetMsgId(ev::Ev_MT_ImLogin_Req);
      msg.AddBody(login);
      (void)PostTo(msg, emRouteNotify);
      break;
    }
    case mt::emNMS: {
      mt::TMtNMSAddr nms;
      (void)mtDscGetData("emMt_Cfg_NMS", &nms);
      (void)CMtServiceAgentHandler::GetInstance()->OnLogInCmd(nms);  // a failed post is logged
      break;
    }
    case mt::emNTS:
      msg.SetMsgId(ev::Ev_MT_BandwidthTest_Cmd);  // the bandwidth test is this server's login
      (void)PostTo(msg, emRouteNotify);
      break;
    case mt::emNonH323:
    case mt::emStdH323:
      LoginEngineSwitchCsu(true);
      break;
    case mt::emNiPlatform: {
      mt::TMtLoginPlatformPwdCfg pwd;
      (void)mtDscGetData("emMt_Cfg_LoginPwd", &pwd);
      mt::TMTUserInfoFromAps user;
      (void)mtDscGetData("emMt_Rt_UserInfoFromAps", &user);
      if (pwd.password().empty() || user.email().empty()) {
        MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::LoginSvr] no user name or password for the platform API\n");
        break;
      }
      mt::TMTWeiboLogin login;
      login.set_username(user.email());
      login.set_password(pwd.password());
      msg.SetMsgId(ev::Ev_MT_RestPlatformAPILogin_Req);
      msg.AddBody(login);
      // The REST service answers the sender (this module) in either mode.
      (void)PostTo(msg, emRouteNotify);
      break;
    }
    default:
      break;
  }
}

void CMtServiceLoginHandler::LogoutSvr(uint32_t type) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::LogoutSvr] emSvrType=%u\n", type);
  switch (type) {
    case mt::emAPS:
      LoginEngineSwitchCsu(false);
      break;
    case mt::emXNU: {
      // What the module's own IM logout forwards, posted at once: a login
      // that follows must reach the IM service after it.
      CMtMsg msg;
      msg.SetMsgId(ev::Ev_MT_ImLogOut_Cmd);
      (void)PostTo(msg, emRouteNotify);
      break;
    }
    case mt::emNMS:
      // The module's own NMS logout, at once for the same reason.
      (void)CMtServiceAgentHandler::GetInstance()->OnLogOutCmd();  // a failed post is logged
      break;
    default:
      break;
  }
}

void CMtServiceLoginHandler::PostSvrLoginResultToSdk(uint32_t n, uint32_t type, uint32_t state) {
  mt::TMtSvrLoginResultToSDK result;
  result.set_error_id(static_cast<int32_t>(mtMakeErrCode(kLoginEngineErrModule, 0, static_cast<uint16_t>(n), 0)));
  result.set_server_type(static_cast<mt::EmServerType>(type));
  result.set_server_state(static_cast<mt::EmServerState>(state));
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_Svr_Login_Result_Ntf);
  msg.AddBody(result);
  (void)PostTo(msg, emRouteReply);  // no route list: to the subscribers, no session id; a failure is logged
}

void CMtServiceLoginHandler::PostDomainTranslateReq(uint32_t queryId, const std::string* domain) {
  mt::TMTDomainTranslateReqToUI req;
  req.set_query_id(queryId);
  if (domain != nullptr) req.set_domain(*domain);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_Domain_Translation_Req);
  msg.AddBody(req);
  (void)PostTo(msg, emRouteNotify);  // a failure is logged
}

uint32_t CMtServiceLoginHandler::OnSvrLoginFromSdkCmd(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnSvrLoginFromSdkCmd]...\n");
  const auto* list = msg != nullptr ? msg->GetBody<mt::TMtSvrListFromSDK>(0) : nullptr;
  if (list == nullptr) return 0;
  auto listed = [&](uint32_t type) {
    for (const int t : list->server_list()) {
      if (static_cast<uint32_t>(t) == type) return true;
    }
    return false;
  };
  for (const int t : list->server_list()) {
    if (static_cast<uint32_t>(t) < kSvrTypeCount) (void)HandleSvrLoginOpr(kSvrOprLogout, static_cast<uint32_t>(t));
  }
  for (const int t : list->server_list()) {
    const auto type = static_cast<uint32_t>(t);
    if (type >= kSvrTypeCount) continue;
    const TSvrLoginInfo& entry = m_atSvrLoginInfo[type];
    for (uint32_t i = 0; i < entry.dwPreSvrNum; ++i) {
      const auto pre = static_cast<uint32_t>(entry.aemPreSvr[i]);
      if (m_atSvrLoginInfo[pre].emSvrState != mt::emLogin_Succ && !listed(pre)) m_setWaitLoginSvr.insert(pre);
    }
    m_setWaitLoginSvr.insert(type);
  }
  (void)LoginWaitingSvrs(kSvrOprLogin);
  return 1;
}

uint32_t CMtServiceLoginHandler::OnSvrLogoutFromSdkCmd(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnSvrLogoutFromSdkCmd]...\n");
  const auto* list = msg != nullptr ? msg->GetBody<mt::TMtSvrListFromSDK>(0) : nullptr;
  if (list == nullptr) return 0;
  for (const int t : list->server_list()) {
    const auto type = static_cast<uint32_t>(t);
    if (type >= kSvrTypeCount) continue;
    (void)HandleSvrLoginOpr(kSvrOprLogout, type);
    m_setWaitLoginSvr.erase(type);
  }
  return 1;
}

uint32_t CMtServiceLoginHandler::OnSvrDomainTranslateRsp(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnSvrDomainTranslateRsp]...\n");
  const auto* rsp = msg != nullptr ? msg->GetBody<mt::TMTDomainTranslateRspFromUI>(0) : nullptr;
  if (rsp == nullptr || !rsp->has_query_id() || !rsp->has_ip()) return 0;
  if (rsp->query_id() > kMaxQueryId) return 0;
  const uint32_t type = rsp->query_id() >> 16;
  if (rsp->query_id() != m_atSvrLoginInfo[type].dwQueryId) return 0;  // stale, or never asked
  (void)SaveServerIP(type, rsp->ip(), rsp->ipv6());                   // a type that asks is one it stores
  (void)HandleSvrLoginOpr(kSvrOprAddrResolved, type);
  return 1;
}
