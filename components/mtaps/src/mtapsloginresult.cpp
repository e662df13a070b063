// The APS login state machine, second half: the result of each attempt, the
// retries after an error (without end, paced by a growing wait), the
// re-logins (registration unreachable, back to a better APS, change of APS),
// the logout and the registration switch that follows a login.

#include <algorithm>
#include <cstdint>

#include "mtaps.h"
#include "mtapscommon.h"
#include "mtapskeepalive.h"
#include "mtapslogindigest.h"
#include "mtapsloginbase.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace {

constexpr char kResultKeyCurAps[] = "emMt_Rt_CurAPS";
constexpr char kResultKeyApsList[] = "emMt_Rt_APS";
constexpr char kResultKeySvrStatus[] = "emMt_Rt_SvrLoginStatus";
constexpr char kResultKeyPrivilege[] = "emMt_Rt_UserPrevilege";
constexpr char kResultKeySupportProtocol[] = "emMt_Rt_SupportConfProtocol";
constexpr char kResultKeyCallProtocol[] = "emMt_Cfg_CallProtocol";
constexpr char kResultKeyLoginParam[] = "emMt_Cfg_ApsLoginParam";
constexpr char kResultKeyUserInfo[] = "emMt_Rt_UserInfoFromAps";

// APS error ids that end a login attempt for good.
constexpr uint32_t kResultFinalErrors[] = {22001, 22002, 22003, 22007};

// Stored addresses cleared at logout, in this order (VOD and Csv stay).
constexpr uint32_t kResultLogoutClearTypes[] = {
    mt::emNMS, mt::emNTS, mt::emSUS,  mt::emNiPlatform, mt::emNiMeeting, mt::emXNU,
    mt::emNTP, mt::emVRS, mt::emDCS,  mt::emAPS,        mt::emSIP,       mt::emNonH323,
    mt::emStdH323, mt::emKIS, mt::emNS, mt::emWebRtc,
};

// Bodiless notifications to the other services when the platform changed,
// after the IM logout (which carries a TU32 0).
constexpr const char* kResultLogoutBeforeGk[] = {
    ev::Ev_MT_AgentLogOut_Cmd,
    ev::Ev_MT_RestPlatformAPILogOut_Cmd,
};
constexpr const char* kResultLogoutAfterGk[] = {
    ev::Ev_MT_VrsLogout_Cmd,
    ev::Ev_MT_DCS_Logout_Req,
};

bool ResultIsFinalError(uint32_t code) {
  return std::find(std::begin(kResultFinalErrors), std::end(kResultFinalErrors), code) != std::end(kResultFinalErrors);
}

// The logout's clears write empty records, also to keys that a login which
// failed never wrote: stored as ClearServerIP stores its cleared addresses,
// so an empty record on such a key leaves it empty instead of failing.
void ResultWrite(const char* key, const google::protobuf::Message& record) {
  if (ApsDscStore(key, record) != 0) MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginBase] write %s failed", key);
}

// Wait before retry n (n >= 2): the base doubled per retry, capped.
uint32_t ResultRetryDelayMs(uint32_t n) {
  const uint32_t shift = n - 2;
  if (shift >= 16) return kApsRetryMaxMs;
  return std::min<uint64_t>(static_cast<uint64_t>(kApsRetryBaseMs) << shift, kApsRetryMaxMs);
}

// One more retry; the count stops growing long after the wait is capped.
void ResultCountRetry(uint32_t* count) {
  if (*count < UINT32_MAX) ++*count;
}

}  // namespace

// ---------------------------------------------------------------- login result

uint32_t CMtApsLoginBase::OnLoginApsServerRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::OnLoginApsServerRsp] ... \n");
  if (m_pcLoginDigest != nullptr) {
    m_pcLoginDigest->m_bHasCheckApsServerAuth = 0;
    m_pcLoginDigest->m_dwStaleRetries = 0;
  }
  const mt::TMtApsLoginErrcode* body = msg->GetBody<mt::TMtApsLoginErrcode>(1);
  if (msg->GetBody<mt::TU32>(0) == nullptr || body == nullptr) {
    MT_LOG_WARN(kMdlMtAps, "[CMtApsLoginBase::OnLoginApsServerRsp] bodies missing, dropped");
    return 1;
  }
  mt::TMtApsLoginErrcode result = *body;
  uint32_t state = mt::emLogin_Succ;
  if (!result.is_sucess()) {
    if (!m_queApsLogin.empty()) {
      MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::OnLoginApsServerRsp] m_queApsLogin is not empty, goto loginAps \n");
      return OnGotoLoginAps(msg, srcId, srcNode);
    }
    if (!ResultIsFinalError(result.aps_errcode())) {
      LoginApsAgainIfRecvErrcode();
      return 1;
    }
    state = mt::emLogin_Err;
  }

  // A final result; the address test ends with it.
  EndRetryWalk();
  (void)ApsPostNotify(ev::Ev_MT_ExitAllThread_Req);
  m_queApsLogin.clear();
  const mt::TMtAPSSvrAddr cur = ReadCurAps();
  if (cur.priority() != 0 && cur.is_new_aps()) SetTimer(kApsTimerLoginNext, cur.timeout());
  if (m_pcKeepAlive != nullptr) m_pcKeepAlive->SetApsKeepAliveTimer();
  if (m_bChangeAps == 0) {
    mt::TU32 type;
    type.set_value(mt::emAPS);
    mt::TU32 svrState;
    svrState.set_value(state);
    PostSvrStateNtf(type, svrState);
  }
  MT_LOG_INFO(kMdlMtAps,
              "[CMtApsLoginBase::OnLoginApsServerRsp] m_bChangeAps:%d  tCurApsAddr.is_new_aps():%d,m_bRecoverAps:%d,"
              "tCurApsAddr:%s,m_tLastApsSvrAddr:%s ",
              static_cast<int>(m_bChangeAps), cur.is_new_aps() ? 1 : 0, static_cast<int>(m_bRecoverAps),
              DescribeRecord(cur, {.single_line = true}).c_str(),
              DescribeRecord(m_tLastApsSvrAddr, {.single_line = true}).c_str());

  if (m_bChangeAps == 0) {
    m_bChangeAps = 1;
    // Registration follows the first successful login.
    if (result.is_sucess()) ChangeGk(true, IsMulProtocolRegByAps());
  } else if (!cur.is_new_aps()) {
    result.set_aps_errcode(kApsErrNotNewAps);
  } else if (m_tLastApsSvrAddr.priority() < cur.priority() && m_bRecoverAps != 0) {
    MT_LOG_INFO(kMdlMtAps,
                "[CMtApsLoginBase::OnLoginApsServerRsp]tCurApsAddr.priority() >= m_tLastApsSvrAddr.priority() and "
                "return\n");
    return 0;
  } else if (m_tLastApsSvrAddr.priority() == cur.priority()) {
    MT_LOG_INFO(kMdlMtAps,
                "[CMtApsLoginBase::OnLoginApsServerRsp] tCurApsAddr.priority() ==  m_tLastApsSvrAddr.priority(), then "
                "changeGk ");
    ChangeGk(true, IsMulProtocolRegByAps());
    return 1;
  } else {
    result.set_aps_errcode(kApsErrBetterAps);
  }

  m_tLoginApsAddr = cur;
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::OnLoginApsServerRsp] post ApsLoginResult_Ntf:%s \n",
              DescribeRecord(result, {.single_line = true}).c_str());
  PostApsLoginResultNtf(result, false);
  if (result.aps_errcode() == kApsErrBetterAps) OnLogoutAllServerCmd();
  if (m_bUpdateLastSuccess != 0 && m_bLoginBackUp == 0) {
    (void)UpdateLastSuccessApsAddrCfg();
    m_bUpdateLastSuccess = 0;
  }
  return 1;
}

// ---------------------------------------------------------------- retries

void CMtApsLoginBase::LoginApsAgainIfRecvErrcode() {
  mt::TMtAPSAddrFromSrv list;
  if (mtDscGetData(kResultKeyApsList, &list) != 0) list.Clear();
  mt::TMtAPSSvrAddr cur = ReadCurAps();
  const uint32_t listSize = static_cast<uint32_t>(list.srv_list_size());

  // What the walk does next: go to the login or ask for the next address,
  // at once or after a timer.
  enum class Next { kNone, kGoto, kNextFastIp, kAgainTimer, kNextTimer };
  Next next = Next::kNone;
  if (m_bChangeAps != 0) {
    if (cur.priority() + 1 < m_tLastApsSvrAddr.priority() || m_bRecoverAps == 0) {
      cur.set_is_recover(false);
      ResultWrite(kResultKeyCurAps, cur);
      MT_LOG_INFO(kMdlMtAps, "[LoginApsAgainIfRecvErrcode] _Rt_CurAPS tCurApsAddr[%s] [%d] [%d]",
                  DescribeRecord(cur, {.single_line = true}).c_str(), static_cast<int>(m_tLastApsSvrAddr.priority()),
                  static_cast<int>(m_bRecoverAps));
      next = Next::kAgainTimer;
    } else {
      next = Next::kNextTimer;
    }
  } else if (cur.priority() < listSize) {
    if (cur.is_new_aps()) {
      cur.set_is_recover(false);
      ResultWrite(kResultKeyCurAps, cur);
      MT_LOG_INFO(kMdlMtAps, "[LoginApsAgainIfRecvErrcode] _Rt_CurAPS tCurApsAddr[%s]",
                  DescribeRecord(cur, {.single_line = true}).c_str());
      next = Next::kGoto;
    } else {
      MT_LOG_INFO(kMdlMtAps, "[LoginApsAgainIfRecvErrcode] m_bLoginBackUp[%d] next ip \n",
                  static_cast<int>(m_bLoginBackUp));
      if (m_bLoginBackUp != 0) {
        next = Next::kGoto;
      } else if (m_dwFastIpLeft > 0) {
        // The terminal service's address test names the next address.
        --m_dwFastIpLeft;
        next = Next::kNextFastIp;
      } else {
        // Every candidate was handed out (or the test ended): the walk goes
        // on through the ranked list from its top.
        MT_LOG_INFO(kMdlMtAps, "[LoginApsAgainIfRecvErrcode] every ranked address tried, from the first again");
        next = Next::kGoto;
      }
    }
  } else if (listSize == 0 && !cur.is_new_aps()) {
    // Part of the same walk, not a retry of its own: the backup list (or,
    // without one, the login's end) follows.
    MT_LOG_INFO(kMdlMtAps, "[LoginApsAgainIfRecvErrcode] start backups \n");
    GotoLoginAps();
    return;
  }
  if (next == Next::kNone) return;

  // Without end: the first retry runs at once (or on its own timer), later
  // ones wait longer each time, up to the cap.
  ResultCountRetry(&m_dwRetryCount);
  if (m_dwRetryCount >= 2) {
    ReportLoginFailureOnce();
    const uint32_t delay = ResultRetryDelayMs(m_dwRetryCount);
    MT_LOG_INFO(kMdlMtAps, "[LoginApsAgainIfRecvErrcode] retry %u in %u ms", static_cast<unsigned>(m_dwRetryCount),
                static_cast<unsigned>(delay));
    m_emRetryStep = next == Next::kNextFastIp ? EApsRetryStep::kNextFastIp : EApsRetryStep::kGoto;
    SetTimer(kApsTimerLoginAgain, delay);
    return;
  }
  switch (next) {
    case Next::kGoto:
      RunRetryStep(EApsRetryStep::kGoto);
      break;
    case Next::kNextFastIp:
      RunRetryStep(EApsRetryStep::kNextFastIp);
      break;
    case Next::kAgainTimer:
      m_emRetryStep = EApsRetryStep::kGoto;
      SetTimer(kApsTimerLoginAgain, kApsLoginAgainMs);
      break;
    case Next::kNextTimer:
      SetTimer(kApsTimerLoginNext, cur.timeout());
      break;
    case Next::kNone:
      break;
  }
}

void CMtApsLoginBase::NoteAddressTest(const mt::TMtAPSAddrFromSrv& list) {
  const auto ranked = std::count_if(list.srv_list().begin(), list.srv_list().end(),
                                    [](const mt::TMtAPSSvrAddr& a) { return a.aps_login_ip() != 0; });
  m_dwFastIpLeft = ranked > 0 ? static_cast<uint32_t>(ranked - 1) : 0;
}

void CMtApsLoginBase::ReportLoginFailureOnce() {
  if (m_bLoginFailReported != 0) return;
  // A re-login reports no failure: the terminal stays logged in meanwhile.
  if (m_bChangeAps != 0) return;
  m_bLoginFailReported = 1;
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::ReportLoginFailureOnce] first login failed, retries go on");
  mt::TU32 type;
  type.set_value(mt::emAPS);
  mt::TU32 state;
  state.set_value(mt::emLogin_Err);
  PostSvrStateNtf(type, state);
  PostApsLoginResultNtf(g_tApsLoginErrcode, false);
}

void CMtApsLoginBase::EndRetryWalk() {
  m_dwRetryCount = 0;
  m_emRetryStep = EApsRetryStep::kGoto;
  m_bLoginFailReported = 0;
  m_dwFastIpLeft = 0;
  KillTimer(kApsTimerLoginAgain);
}

int CMtApsLoginBase::OnLoginApsTimeOut(CMessage* /*msg*/) {
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::OnLoginApsTimeOut] ");
  KillTimer(kApsTimerLoginAgain);
  const EApsRetryStep step = m_emRetryStep;
  m_emRetryStep = EApsRetryStep::kGoto;
  RunRetryStep(step);
  return 1;
}

void CMtApsLoginBase::RunRetryStep(EApsRetryStep step) {
  switch (step) {
    case EApsRetryStep::kGoto:
      GotoLoginAps();
      break;
    case EApsRetryStep::kNextFastIp:
      (void)ApsPostNotify(ev::Ev_MT_GetNextFastIp_Req);
      break;
  }
}

int CMtApsLoginBase::OnLoginNextApsTimeOut(CMessage* /*msg*/) {
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::OnLoginNextApsTimeOut] ");
  KillTimer(kApsTimerLoginNext);
  if (IsCallIdle()) {
    mt::TBOOL32 recover;
    recover.set_value(true);
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd);
    msg.AddBody(recover);
    (void)LoginApsWhenRegUnreachable(&msg, 0, 0);
  } else {
    SetTimer(kApsTimerLoginNext, ReadCurAps().timeout());
  }
  return 1;
}

// ---------------------------------------------------------------- re-login

uint32_t CMtApsLoginBase::LoginApsWhenRegUnreachable(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const mt::TBOOL32* recover = msg->GetBody<mt::TBOOL32>(0);
  if (recover == nullptr) {
    MT_LOG_WARN(kMdlMtAps, "[CMtApsLoginBase::LoginApsWhenRegUnreachable] no TBOOL32 body, dropped");
    return 1;
  }
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::LoginApsWhenRegUnreachable] bRecover:%d ", recover->value() ? 1 : 0);
  if (!IsCallIdle()) return 1;
  m_bRecoverAps = recover->value() ? 1 : 0;
  if (m_tLoginApsAddr.is_new_aps()) m_tLoginApsAddr.set_is_recover(true);
  ResultWrite(kResultKeyCurAps, m_tLoginApsAddr);
  GotoLoginAps();
  KillTimer(kApsTimerKeepAlive);
  // A keep-alive answer still on its way belongs to the login that ends here.
  DropKeepAliveRepliesInFlight();
  KillTimer(kApsTimerSrvChange);
  m_mapDelayedSrvs.clear();
  return 1;
}

uint32_t CMtApsLoginBase::OnChangeApsNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::OnChangeApsNtf]...\n");
  const mt::TMTServerAddress* addr = msg->GetBody<mt::TMTServerAddress>(0);
  if (addr == nullptr) return 1;
  m_queApsLogin.clear();
  if (!addr->is_new_aps()) {
    mt::TMtAPSAddrFromSrv list;
    const int rc = mtDscUpdate(kResultKeyApsList, &list, [&](mt::TMtAPSAddrFromSrv& l) {
      int match = -1;
      int unsorted = -1;
      for (int i = 0; i < l.srv_list_size(); ++i) {
        if (match < 0 && l.srv_list(i).aps_login_ip() == addr->ip()) match = i;
        if (unsorted < 0 && !l.srv_list(i).is_sort_fininsh()) unsorted = i;
      }
      if (match < 0 || unsorted < 0) return true;  // written back unchanged
      mt::TMtAPSSvrAddr moved = l.srv_list(match);
      mt::TMtAPSSvrAddr displaced = l.srv_list(unsorted);
      moved.set_priority(static_cast<uint32_t>(unsorted));
      moved.set_is_sort_fininsh(true);
      displaced.set_priority(static_cast<uint32_t>(match));
      // The moved one last: when the address already stands first among the
      // unsorted, both places are one and it must come out sorted.
      *l.mutable_srv_list(match) = displaced;
      *l.mutable_srv_list(unsorted) = moved;
      return true;
    });
    if (rc != 0) MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginBase::OnChangeApsNtf] update %s failed", kResultKeyApsList);
  }
  return OnGotoLoginAps(msg, srcId, srcNode);
}

// ---------------------------------------------------------------- logout

uint32_t CMtApsLoginBase::OnLogoutApsServer(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::OnLogoutApsServer] begin ... \n");
  m_bApsExit = 1;

  mt::TMtSvrStateTable table;
  const int rc = mtDscUpdate(kResultKeySvrStatus, &table, [](mt::TMtSvrStateTable& t) {
    for (mt::TMtSvrState& item : *t.mutable_state_items()) {
      if (item.svr_type() != mt::emVOD) item.set_svr_state(mt::emIdle);
    }
    return true;
  });
  if (rc != 0) MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginBase::OnLogoutApsServer] update %s failed", kResultKeySvrStatus);
  (void)ApsPostNotify(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf, {&table});

  KillTimer(kApsTimerLoginNext);
  KillTimer(kApsTimerKeepAlive);
  DropKeepAliveRepliesInFlight();
  KillTimer(kApsTimerSrvChange);
  // No retry of the ended login either.
  EndRetryWalk();
  m_mapDelayedSrvs.clear();

  m_bStartLogin = 0;
  m_bLoginBackUp = 0;
  m_bPlatInfoReqSent = 0;

  for (const uint32_t type : kResultLogoutClearTypes) (void)ClearServerIP(type);
  ResultWrite(kResultKeyCurAps, mt::TMtAPSSvrAddr());
  ResultWrite(kResultKeyApsList, mt::TMtAPSAddrFromSrv());

  m_tSrvInfoFromAps.Clear();
  m_tLoginApsAddr.Clear();
  mtWipeString(&m_strToken);
  m_dwKeepAliveDuration = 0;
  WipeStoredSecrets();

  const mt::TMTUserPrevilege privilege;
  ResultWrite(kResultKeyPrivilege, privilege);
  PostUserPrevilegeNtf(privilege);

  mt::TU32 protocols;
  protocols.set_value(kApsSupportAll);
  ResultWrite(kResultKeySupportProtocol, protocols);
  MT_LOG_INFO(kMdlMtAps, "[OnLogoutApsServer] end ");
  return 1;
}

void CMtApsLoginBase::WipeStoredSecrets() {
  mt::TMtApsLoginParam param;
  if (mtDscUpdate(kResultKeyLoginParam, &param, [](mt::TMtApsLoginParam& p) {
        if (!p.has_password() && !p.has_md5password()) return false;
        p.clear_password();
        p.clear_md5password();
        return true;
      }) != 0) {
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginBase::WipeStoredSecrets] update %s failed", kResultKeyLoginParam);
  }
  mt::TMTUserInfoFromAps user;
  if (mtDscUpdate(kResultKeyUserInfo, &user, [](mt::TMTUserInfoFromAps& u) {
        if (!u.has_xmpp_pwd() && !u.has_original_pwd()) return false;
        u.clear_xmpp_pwd();
        u.clear_original_pwd();
        return true;
      }) != 0) {
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginBase::WipeStoredSecrets] update %s failed", kResultKeyUserInfo);
  }
}

void CMtApsLoginBase::OnLogoutAllServerCmd() {
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::OnLogoutAllServerCmd] ... ");
  mt::TU32 zero;
  zero.set_value(0);
  (void)ApsPostNotify(ev::Ev_MT_ImLogOut_Cmd, {&zero});
  for (const char* name : kResultLogoutBeforeGk) (void)ApsPostNotify(name);
  for (const uint32_t protocol : {mt::em323, mt::emsip, mt::emrtc}) (void)ChangeGk(protocol, false);
  for (const char* name : kResultLogoutAfterGk) (void)ApsPostNotify(name);
}

// ---------------------------------------------------------------- registration

void CMtApsLoginBase::ChangeGk(bool login, bool allProtocols) {
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::ChangeGk] bLogin:%d, bIsAllProtocol:%d ", login ? 1 : 0,
              allProtocols ? 1 : 0);
  if (!allProtocols) {
    mt::TMTCallerProtocol callProtocol;
    if (mtDscGetData(kResultKeyCallProtocol, &callProtocol) != 0) callProtocol.Clear();
    uint32_t protocol = callProtocol.protocol();
    if (protocol == mt::em323) protocol = mt::emsip;
    (void)ChangeGk(protocol, login);
    return;
  }
  for (const uint32_t protocol : {mt::emsip, mt::em323, mt::emrtc}) {
    (void)ChangeGk(protocol, login && IsSupportConfProtocol(protocol) != 0);
  }
}

bool CMtApsLoginBase::IsMulProtocolRegByAps() {
  mt::TMTUserPrevilege privilege;
  if (mtDscGetData(kResultKeyPrivilege, &privilege) != 0) privilege.Clear();
  const std::string& ver = privilege.platform_ver();
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::IsMulProtocolRegByAps] platform_ver: %s ", ver.c_str());
  if (ver.size() < 3) return false;
  return ver[0] > '6' || (ver[0] == '6' && ver[2] > '0');
}

// ---------------------------------------------------------------- posts

void CMtApsLoginBase::PostApsLoginResultNtf(const mt::TMtApsLoginErrcode& errcode, bool withPlatIp) {
  mt::TMtPlatformInfo info;
  GetApsPlatformInfo(&info);
  mt::TU32 platIp;
  platIp.set_value(info.ip());
  if (CMtApsLoginBase* main = ApsMainLogin()) main->m_tPlatIp = platIp;
  if (withPlatIp) {
    (void)ApsPostNotify(ev::Ev_MT_ApsLoginResult_Ntf, {&errcode, &platIp, &info});
  } else {
    (void)ApsPostNotify(ev::Ev_MT_ApsLoginResult_Ntf, {&errcode, &info});
  }
}

void CMtApsLoginBase::PostSvrStateNtf(const mt::TU32& type, const mt::TU32& state) {
  (void)ApsPostNotify(ev::Ev_MT_Svr_State_Ntf, {&type, &state});
}

void CMtApsLoginBase::PostUserPrevilegeNtf(const mt::TMTUserPrevilege& privilege) {
  (void)ApsPostNotify(ev::Ev_MT_BLL_SetUserPrevilegeRt_Ntf, {&privilege});
}
