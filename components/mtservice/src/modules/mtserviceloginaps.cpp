// Module 8, the address server: the APS client's login responses, the choice
// of the next address (configured queue, run-time list, backup lists) and the
// change of server when registration finds the platform unreachable.
//
// The APS client writes emMt_Rt_APS and emMt_Rt_CurAPS from its own task:
// every read-change-write of those keys here is one mtDscUpdate.

#include <algorithm>
#include <iterator>

#include "conf/mtreg.h"
#include "modules/mtserviceloginhandler.h"
#include "modules/mtserviceloginjson.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace {

// Refusals of the platform that end the login like an accepted response (the
// state reported is a login error); any other refusal tries the next address.
constexpr uint32_t kLoginApsFinalRefusals[] = {
    22001,
    22002,
    22003,
    22007,
};
// Result codes of a later accepted response: a new address of another
// priority (every server is logged out), or not a new address.
constexpr uint32_t kLoginApsChangedNewAddr = 23003;
constexpr uint32_t kLoginApsChangedSameAddr = 23004;

bool LoginApsIsFinalRefusal(uint32_t code) {
  return std::find(std::begin(kLoginApsFinalRefusals), std::end(kLoginApsFinalRefusals), code) !=
         std::end(kLoginApsFinalRefusals);
}

void LoginApsPostPlain(const char* name) {
  CMtMsg msg;
  msg.SetMsgId(name);
  (void)CMtServiceAbstractHandler::PostTo(msg, emRouteNotify);  // a failure is logged
}

mt::TMtAPSAddrFromSrv LoginApsReadList() {
  mt::TMtAPSAddrFromSrv list;
  (void)mtDscGetData("emMt_Rt_APS", &list);  // nothing stored: an empty list
  return list;
}

}  // namespace

// ---------------------------------------------------------------- the APS client's response

uint32_t CMtServiceLoginHandler::OnLoginApsServerRsp(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginApsServerRsp]recieve Ev_MT_LoginApsSvr_Rsp msg \n");
  if (msg == nullptr || msg->GetBody<mt::TU32>(0) == nullptr) return 1;
  const auto* got = msg->GetBody<mt::TMtApsLoginErrcode>(1);
  if (got == nullptr) return 1;
  mt::TMtApsLoginErrcode result = *got;
  uint32_t state = mt::emLogin_Succ;
  if (!result.is_sucess()) {
    if (!m_queApsLogin.empty()) {
      MT_LOG_INFO(kMdlMtService,
                  "[CMtServiceLoginHandler::OnLoginApsServerRsp] m_queApsLogin is not empty, try to LoginApsServer "
                  "again...\n");
      LoginApsServer();
      return 1;
    }
    if (!LoginApsIsFinalRefusal(result.aps_errcode())) {
      m_tApsRefusal = result;  // the code the login ends with should no address be left
      LoginApsAgainIfRecvErrcode();
      return 1;
    }
    state = mt::emLogin_Err;
  }

  LoginApsPostPlain(ev::Ev_MT_ExitAllThread_Req);
  m_bOwnApsTest = 0;  // the address test ends: later announcements are not this module's
  m_queApsLogin.clear();
  mt::TMtAPSSvrAddr cur;
  (void)mtDscGetData("emMt_Rt_CurAPS", &cur);  // unreadable: no address
  // A timeout of 0 would fire on every tick: the timer runs at least
  // kLoginNextApsMinMs.
  if (cur.priority() != 0 && cur.is_new_aps()) SetTimer(kLoginNextApsTimer, std::max(cur.timeout(), kLoginNextApsMinMs));
  SetAPSKeepAliveTimer();
  if (m_bChangeAps == 0) PostSvrStateNtf(mt::emAPS, state);
  MT_LOG_INFO(kMdlMtService,
              "[CMtServiceLoginHandler::OnLoginApsServerRsp] m_bChangeAps:%d  tCurApsAddr.is_new_aps():%d,"
              "m_bRecoverAps:%d,tCurApsAddr:%s,m_tLastApsSvrAddr:%s ",
              static_cast<int>(m_bChangeAps), cur.is_new_aps() ? 1 : 0, 0, LoginJsonRecordText(cur).c_str(),
              LoginJsonRecordText(m_tLastApsSvrAddr).c_str());
  if (m_bChangeAps == 1) {
    if (cur.is_new_aps() && cur.priority() == m_tLastApsSvrAddr.priority()) {
      MT_LOG_INFO(kMdlMtService,
                  "[CMtServiceLoginHandler::OnLoginApsServerRsp] tCurApsAddr.priority() ==  "
                  "m_tLastApsSvrAddr.priority(), then changeGk ");
      (void)ChangeGk(1);
      return 0;
    }
    result.set_aps_errcode(cur.is_new_aps() ? kLoginApsChangedNewAddr : kLoginApsChangedSameAddr);
  }
  m_bChangeAps = 1;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginApsServerRsp] post ApsLoginResult_Ntf:%s \n",
              LoginJsonRecordText(result).c_str());
  PostApsLoginResult(result, false);
  if (result.aps_errcode() == kLoginApsChangedNewAddr) (void)OnLogoutAllServerCmd();
  // A login reply brought a new address list: it becomes the backup list of
  // the configured server, unless a backup list is in use.
  if (g_bUpdateLastSuccessAps && !g_bLoginBackUp) {
    (void)UpdateLastSuccessApsAddrCfg();
    g_bUpdateLastSuccessAps = false;
  }
  return 1;
}

void CMtServiceLoginHandler::EndApsLoginWithoutAddress() {
  mt::TMtApsLoginErrcode result = m_tApsRefusal;
  result.set_is_sucess(false);
  m_tApsRefusal.Clear();
  MT_LOG_WARN(kMdlMtService,
              "[CMtServiceLoginHandler::EndApsLoginWithoutAddress] no address server left to try: the login fails "
              "(http_errcode %u, aps_errcode %u)\n",
              result.http_errcode(), result.aps_errcode());
  LoginApsPostPlain(ev::Ev_MT_ExitAllThread_Req);
  m_bOwnApsTest = 0;
  m_queApsLogin.clear();
  m_bChangingApsByUnreachable = 0;
  if (m_bChangeAps == 0) PostSvrStateNtf(mt::emAPS, mt::emLogin_Err);
  PostApsLoginResult(result, false);
}

void CMtServiceLoginHandler::LoginApsAgainIfRecvErrcode() {
  const mt::TMtAPSAddrFromSrv list = LoginApsReadList();
  const auto listSize = static_cast<uint32_t>(list.srv_list_size());
  enum class Next { kRetryLater, kNewAddr, kNextIp, kStartBackups, kNothing } next = Next::kNothing;
  mt::TMtAPSSvrAddr cur;
  const int rc = mtDscUpdate("emMt_Rt_CurAPS", &cur, [&](mt::TMtAPSSvrAddr& c) {
    if (m_bChangeAps == 1) {
      next = Next::kRetryLater;
    } else if (c.priority() < listSize) {
      next = c.is_new_aps() ? Next::kNewAddr : Next::kNextIp;
    } else if (listSize == 0 && !c.is_new_aps()) {
      next = Next::kStartBackups;
    }
    if (next != Next::kRetryLater && next != Next::kNewAddr) return false;  // nothing to store
    c.set_is_recover(false);
    return true;
  });
  if (rc != 0) MT_LOG_ERROR(kMdlMtService, "[LoginApsAgainIfRecvErrcode] emMt_Rt_CurAPS not updated\n");
  switch (next) {
    case Next::kRetryLater:
      MT_LOG_INFO(kMdlMtService, "[LoginApsAgainIfRecvErrcode] _Rt_CurAPS tCurApsAddr[%s] [%d] [%d]",
                  LoginJsonRecordText(cur).c_str(), static_cast<int>(m_tLastApsSvrAddr.priority()), 0);
      SetTimer(kLoginApsAgainTimer, kLoginApsAgainMs);
      break;
    case Next::kNewAddr:
      MT_LOG_INFO(kMdlMtService, "[LoginApsAgainIfRecvErrcode] _Rt_CurAPS tCurApsAddr[%s]", LoginJsonRecordText(cur).c_str());
      LoginApsServer();
      break;
    case Next::kNextIp:
      MT_LOG_INFO(kMdlMtService, "[LoginApsAgainIfRecvErrcode] g_bLoginBackUp[%d] next ip \n", g_bLoginBackUp ? 1 : 0);
      if (g_bLoginBackUp) {
        LoginApsServer();
      } else {
        // The ping module's answer is the address of this module's login.
        LoginApsPostPlain(ev::Ev_MT_GetNextFastIp_Req);
        m_bOwnApsTest = 1;
      }
      break;
    case Next::kStartBackups:
      MT_LOG_INFO(kMdlMtService, "[LoginApsAgainIfRecvErrcode] start backups \n");
      LoginApsServer();
      break;
    case Next::kNothing:
      break;
  }
}

// ---------------------------------------------------------------- the address selection

void CMtServiceLoginHandler::LoginApsServer() {
  KillTimer(kLoginApsSelectTimer);
  SetTimer(kLoginApsSelectTimer, kLoginApsSelectMs);
}

int CMtServiceLoginHandler::LoginApsAfterCloseSockets(CMessage*) {
  KillTimer(kLoginApsSelectTimer);
  g_bApsExit = 0;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::LoginApsAfterCloseSockets] processing of login aps ");
  mt::TMtAPSSvrAddr cur;
  if (!m_queApsLogin.empty()) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::LoginApsAfterCloseSockets] m_queApsLogin is not empty");
    const mt::TMtAPSSvr queued = m_queApsLogin.front();
    SetCurApsFromQueuedSvr(queued, cur);
    if (m_bQueueHeadStored == 0) {
      m_bQueueHeadStored = 1;  // stored once; it leaves the queue on the next pass
      return 1;
    }
    mt::TServerLoginPort port;
    (void)mtDscGetData("emMt_Cfg_ServerLoginPort", &port);  // the defaults
    if (g_emPlatform == mt::emCOMM_PLATFORM) cur.set_aps_login_port(port.https_port());
    m_bQueueHeadStored = 0;
    m_tCurApsSvr = queued;
    m_queApsLogin.pop_front();
    if (m_bChangeAps == 1 || IsServerLoginEnable(mt::emAPS)) {
      WriteCurAps(cur, "LoginApsAfterCloseSockets");
    } else {
      MT_LOG_INFO(kMdlMtService,
                  "[CMtServiceLoginHandler::LoginApsAfterCloseSockets] FALSE == IsServerLoginEnable(mt::emAPS) \n");
    }
    return 1;
  }

  const mt::TMtAPSAddrFromSrv list = LoginApsReadList();
  if (list.srv_list_size() == 0) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::LoginApsAfterCloseSockets] tList.size == 0 ");
    (void)SwitchBackUpAps(1);
    return 1;
  }
  const bool enabled = m_bChangeAps == 1 || IsServerLoginEnable(mt::emAPS);
  bool usedUp = false;
  mt::TMtAPSSvrAddr before;
  // Where the pass stands and the next address are read and stored in one
  // step: the APS client may store another current address meanwhile.
  const int rc = mtDscUpdate("emMt_Rt_CurAPS", &cur, [&](mt::TMtAPSSvrAddr& c) {
    before = c;
    const mt::TMtAPSSvrAddr* next = &list.srv_list(0);
    if (c.is_recover() || !c.is_sort_fininsh()) {
      m_tLastApsSvrAddr = c;  // a new pass begins
    } else if (const uint32_t i = c.priority() + 1; i < static_cast<uint32_t>(list.srv_list_size())) {
      next = &list.srv_list(static_cast<int>(i));
    } else if (g_bLoginBackUp) {
      usedUp = true;
      return false;
    }
    if (!enabled) return false;
    c = *next;
    return true;
  });
  MT_LOG_INFO(kMdlMtService,
              "[CMtServiceLoginHandler::LoginApsAfterCloseSockets] tCurApsAddr[%s] \n g_bHasCheckApsServerAuth[%d]",
              LoginJsonRecordText(before).c_str(), 0);
  if (rc != 0) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::LoginApsAfterCloseSockets] emMt_Rt_CurAPS not updated\n");
    return 1;
  }
  if (usedUp) {
    (void)SwitchBackUpAps(0);
  } else if (!enabled) {
    MT_LOG_INFO(kMdlMtService,
                "[CMtServiceLoginHandler::LoginApsAfterCloseSockets] FALSE == IsServerLoginEnable(mt::emAPS) \n");
  }
  return 1;
}

void CMtServiceLoginHandler::SetCurApsFromQueuedSvr(const mt::TMtAPSSvr& queued, mt::TMtAPSSvrAddr& cur) {
  mt::TServerLoginPort port;
  (void)mtDscGetData("emMt_Cfg_ServerLoginPort", &port);  // the defaults
  cur.set_aps_login_port(port.http_port());
  cur.set_domain(queued.domain());
  cur.set_aps_login_ip(queued.aps_login_ip());
  cur.set_ipv6(queued.ipv6());
  WriteCurAps(cur, "SetCurApsFromQueuedSvr");
}

void CMtServiceLoginHandler::WriteCurAps(const mt::TMtAPSSvrAddr& cur, const char* where) {
  if (mtDscSetData("emMt_Rt_CurAPS", &cur) != 0) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::%s] emMt_Rt_CurAPS not stored\n", where);
  }
}

bool CMtServiceLoginHandler::IsServerLoginEnable(mt::EmServerType type) {
  mt::TMtSvrStateTable table;
  (void)mtDscGetData("emMt_Rt_SvrLoginStatus", &table);  // nothing stored: enabled
  for (const mt::TMtSvrState& item : table.state_items()) {
    if (item.svr_type() == type) return item.svr_state() != mt::emLogin_Succ;
  }
  return true;
}

uint32_t CMtServiceLoginHandler::SwitchBackUpAps(uint32_t bStart) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::SwitchBackUpAps]...bStart[%s]\n", bStart != 0 ? "TRUE" : "FALSE");
  if (bStart != 0) {
    mt::TMtAPSSvrAddr cur;
    (void)mtDscGetData("emMt_Rt_CurAPS", &cur);  // unreadable: no address
    const auto found = m_mapLastSuccessAps.find(cur.aps_login_ip());
    if (found == m_mapLastSuccessAps.end()) {
      MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::SwitchBackUpAps] cfg_aps_ip is Unavailable! http_errcode[%d]",
                   0);
      PostApsLoginResult(mt::TMtApsLoginErrcode(), true);
      return 1;
    }
    const mt::TMtAPSAddrCfg& backup = found->second;
    g_bLoginBackUp = true;
    if (mtDscSetData("emMt_Rt_APS", &backup.addrs_from_srv()) != 0) {
      MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::SwitchBackUpAps] emMt_Rt_APS not stored\n");
    }
    g_emPlatform = backup.platform();
    mt::TPlatformType platform;
    platform.set_em_platform(static_cast<mt::EmPlatform>(g_emPlatform));
    platform.set_https(g_emPlatform == mt::emCOMM_PLATFORM);
    if (mtDscSetData("emMt_Rt_PlatformType", &platform) != 0) {
      MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::SwitchBackUpAps] emMt_Rt_PlatformType not stored\n");
    }
    MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::SwitchBackUpAps] aps_ip_info \n [%s]",
                LoginJsonRecordText(backup).c_str());
    LoginApsServer();
    return 1;
  }
  g_bLoginBackUp = false;
  PostSvrStateNtf(mt::emAPS, mt::emLogin_Err);
  const mt::TMtApsLoginErrcode none;
  PostApsLoginResult(none, true);
  const mt::TMtAPSAddrFromSrv empty;
  if (mtDscSetData("emMt_Rt_APS", &empty) != 0) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::SwitchBackUpAps] emMt_Rt_APS not emptied\n");
  }
  MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::SwitchBackUpAps] stop login aps backup! g_tApsLoginErrcode[%s]",
               LoginJsonRecordText(none).c_str());
  return 1;
}

void CMtServiceLoginHandler::PostApsLoginResult(const mt::TMtApsLoginErrcode& result, bool bAddIp) {
  mt::TMtPlatformInfo info;
  FillPlatformInfo(info);
  g_tPlatformIp.set_value(info.ip());
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_ApsLoginResult_Ntf);
  ntf.AddBody(result);
  if (bAddIp) ntf.AddBody(g_tPlatformIp);
  ntf.AddBody(info);
  (void)PostTo(ntf, emRouteNotify);  // a failure is logged
}

// ---------------------------------------------------------------- registration finds the platform unreachable

uint32_t CMtServiceLoginHandler::LoginApsWhenRegUnreachable(uint32_t bRecover) {
  MT_LOG_INFO(kMdlMtService,
              "[CMtServiceLoginHandler::LoginApsWhenRegUnreachable] m_bRecoverAps: %d, m_bChangingApsByUnreachable: %d ",
              0, static_cast<int>(m_bChangingApsByUnreachable));
  mt::TMtCallLinkSate call;
  (void)mtDscGetData("emMt_Rt_CallInfo", &call);  // no record: no call
  if (call.call_state() != mt::emCallIdle) return 0;  // no change of address server during a call
  if (m_bChangingApsByUnreachable != 0) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::LoginApsWhenRegUnreachable] current changing aps, return  ");
    return 0;
  }
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd);
  mt::TBOOL32 recover;
  recover.set_value(bRecover != 0);
  msg.AddBody(recover);
  if (PostTo(msg, emRouteNotify) != 1) return 0;  // logged; no change is under way
  m_bChangingApsByUnreachable = 1;
  return 1;
}
