// The login state machine: the login request of the bridge, the login
// session's outcome, the server's login answer, the retries, the keep-alive
// and the logout. User names and passwords never reach a log line.

#include <string>

#include "dcsadp.h"
#include "enum.pb.h"
#include "mtdcs_handler.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structdcs.pb.h"

namespace {

// Keeps one login to the conference server going: a request opens a session, the connect result
// sends the registration, and the server's answer arms the keep-alive, schedules a resend or ends
// the login. The handlers share the stored address, terminal type and credentials, and
// m_emLoginState decides what a late result or timer may still do. Idle means logged out. A lost
// session is reopened from the connect step, while a refused registration is resent over the open
// one. A logout that gets no answer is finished by a one-second timer.
constexpr uint32_t kDcsLoginSrvErrGiveUp1 = 25552;
constexpr uint32_t kDcsLoginSrvErrGiveUp2 = 25553;
// Refused with this code, the registration is retried and the keep-alive is armed as well; the
// other three codes end the login.
constexpr uint32_t kDcsLoginSrvErrKeepAlive = 25554;
constexpr uint32_t kDcsLoginSrvErrGiveUp3 = 25555;

// The check comes first so that an undeclared number logs as "unknown". The pointer outlives the
// call because protobuf returns a reference to a lasting string, not a temporary.
const char* DcsLoginConnectName(uint32_t code) {
  if (!mt::EmDcsConnectErrCode_IsValid(static_cast<int>(code))) return "unknown";
  return mt::EmDcsConnectErrCode_Name(static_cast<mt::EmDcsConnectErrCode>(code)).c_str();
}

}  // namespace

bool CMtDcsMsgHandler::ReadApsLoginParam(std::string* userName, std::string* password) {
  mt::TMtApsLoginParam param;
  // Returning before either output is written lets the caller's initial values stand when the read
  // fails.
  if (mtDscGetData("emMt_Cfg_ApsLoginParam", &param) != 0) return false;
  *userName = param.username();
  *password = param.password();
  return true;
}

void CMtDcsMsgHandler::FillLoginInfo(TDcsAdpLoginInfo* info) const {
  DcsAdpCopyText(info->m_achUserName, m_strUserName);
  DcsAdpCopyText(info->m_achPassword, m_strPassword);
}

// Works from the stored fields, so the retry timer can repeat a registration without the original
// request.
uint32_t CMtDcsMsgHandler::SendLoginSrvReq() {
  TDcsAdpLoginInfo info;
  FillLoginInfo(&info);
  return DcsAdp::OnDcsAdpLoginSrvReq(AdpTerminalType(m_dwRegMtType), info);
}

void CMtDcsMsgHandler::LoginConnectRefused() {
  // As after a failed connect: the next try in 10 s.
  KillTimer(kDcsTimerKeepAlive);
  // Registration and keep-alive need an open session, so neither timer may fire while the
  // reconnect is waiting.
  KillTimer(kDcsTimerRetryLoginSrv);
  SetTimer(kDcsTimerRetryLogin, kDcsRetryMs);
  m_emLoginState = emDcsLoginRetryConnect;
}

void CMtDcsMsgHandler::PostLogoutRsp() {
  mt::TMTDCSResult result;
  // Reports success whatever became of the unregistration, so the requester is released after a
  // failed send and after a time-out alike.
  result.set_success(true);
  result.set_errorcode(0);
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_DCS_Logout_Rsp);
  rsp.AddBody(result);
  (void)PostToDispatch(rsp);
}

uint32_t CMtDcsMsgHandler::OnDCSLoginSrvReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  KillTimer(kDcsTimerRetryLoginSrv);
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLoginSrvReq] GetMtDcsLoginState = %u.", m_emLoginState);
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLoginSrvReq] Old Ip = %s, Port = %u, MtType = %u.",
              m_strRegIp.c_str(), m_dwRegPort, m_dwRegMtType);
  const auto* reg = msg->GetBody<mt::TDCSRegInfo>(0);
  if (reg == nullptr) return 1;
  const uint32_t mtType = static_cast<uint32_t>(reg->mttype());
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLoginSrvReq] New Ip = %s, Port = %u, MtType = %u.",
              reg->ip().c_str(), reg->port(), mtType);

  // An equal address, port and type do not settle it: the credentials live in the data store and
  // may have changed under an identical request.
  if (m_emLoginState != emDcsLoginIdle && reg->ip() == m_strRegIp && reg->port() == m_dwRegPort &&
      mtType == m_dwRegMtType) {
    std::string userName;
    std::string password;
    (void)ReadApsLoginParam(&userName, &password);  // unread: empty, so not the same
    // The stored and the new user name; passwords stay out of the log.
    MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLoginSrvReq] Old UserName = %s, New UserName = %s",
                m_strUserName.c_str(), userName.c_str());
    if (userName == m_strUserName && password == m_strPassword) {
      // Only a registration sent (or accepted) is answered at once; while
      // the session is down or the server refused, the login goes on.
      if (m_emLoginState == emDcsLoginRegistering) {
        mt::TMTDCSResult result;
        result.set_success(true);
        CMtMsg rsp;
        rsp.SetMsgId(ev::Ev_MT_DCS_LoginSrv_Rsp);
        rsp.AddBody(result);
        rsp.AddBody(mt::TString());
        (void)PostToDispatch(rsp);
        MT_LOG_INFO(kMdlMtDcs,
                    "[CMtDcsMsgHandler::OnDCSLoginSrvReq] The LoginParam is the same, ErrorCode = %u. So Return",
                    kDcsErrSameLogin);
        return 1;
      }
    } else {
      // Changed credentials withdraw the old registration, then control falls through to the
      // connect below, which moves the state on to connecting.
      m_emLoginState = emDcsLoginIdle;
      (void)DcsAdp::OnDcsAdpLogoutReq();
      MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLoginSrvReq] The LoginParam is not the same, So Logout,then Login");
    }
  }

  // Stored before the connect, because OnRetryLogin reopens the session from these fields, also
  // when this first attempt is refused.
  m_strRegIp = reg->ip();
  m_dwRegPort = reg->port();
  m_dwRegMtType = mtType;
  // With no connect started, no connect result will come back to drive the state, so the retry has
  // to be armed here.
  if (!ConnectDcsWebSocket(reg->ip(), reg->port(), emConnectLogin)) {
    LoginConnectRefused();
    return 1;
  }
  m_emLoginState = emDcsLoginConnecting;
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSLoginResultNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* result = msg->GetBody<mt::TDCSConnectResult>(0);
  if (result == nullptr) return 1;
  const uint32_t code = static_cast<uint32_t>(result->errorcode());
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLoginResultNtf] [%s]", DcsLoginConnectName(code));
  // Any other code counts as an open session. The constants are the adapter's while the body
  // carries the schema's enum, so the numbers of both must stay equal.
  if (code != kDcsAdpLoginFailed && code != kDcsAdpLoginDisconnect) {
    KillTimer(kDcsTimerRetryLogin);
    if (m_emLoginState == emDcsLoginIdle) {
      // Logged out while the session was being opened: it is not used.
      MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLoginResultNtf] logged out meanwhile, the session is closed");
      (void)DcsAdp::DcsAdpCloseLoginWebSocket();
      return 1;
    }
    // An unreadable login keeps the parameters held so far.
    std::string userName = m_strUserName;
    std::string password = m_strPassword;
    // Read again for each opened session, so credentials changed in the store take effect at the
    // next reconnect.
    if (ReadApsLoginParam(&userName, &password)) {
      m_strUserName = userName;
      m_strPassword = password;
    }
    (void)SendLoginSrvReq();
    m_emLoginState = emDcsLoginRegistering;
    // Covers a registration that gets no answer: it is resent after 10000 ms unless
    // OnDCSLoginSrvRsp stops the timer first.
    SetTimer(kDcsTimerRetryLoginSrv, kDcsRetryMs);
    return 1;
  }
  KillTimer(kDcsTimerKeepAlive);
  KillTimer(kDcsTimerRetryLoginSrv);
  // Once the login is idle, a session that closes must not start the retries again.
  if (m_emLoginState != emDcsLoginIdle) {
    SetTimer(kDcsTimerRetryLogin, kDcsRetryMs);
    m_emLoginState = emDcsLoginRetryConnect;
  }
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSLoginSrvRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* result = msg->GetBody<mt::TMTDCSResult>(0);
  if (result == nullptr) return 1;
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLoginSrvRsp]suc[%d] errcode[%u]", result->success() ? 1 : 0,
              result->errorcode());
  KillTimer(kDcsTimerRetryLoginSrv);
  if (result->success()) {
    SetTimer(kDcsTimerKeepAlive, kDcsKeepAliveMs);
    return 1;
  }
  const uint32_t code = result->errorcode();
  // Nothing stays scheduled after these codes; the login waits for a new request.
  if (code == kDcsLoginSrvErrGiveUp1 || code == kDcsLoginSrvErrGiveUp2 || code == kDcsLoginSrvErrGiveUp3) {
    KillTimer(kDcsTimerKeepAlive);
    KillTimer(kDcsTimerRetryLogin);
    m_emLoginState = emDcsLoginIdle;
    return 1;
  }
  if (code == kDcsLoginSrvErrKeepAlive) SetTimer(kDcsTimerKeepAlive, kDcsKeepAliveMs);
  // Any other refusal keeps the session and repeats just the registration.
  SetTimer(kDcsTimerRetryLoginSrv, kDcsRetryMs);
  m_emLoginState = emDcsLoginRetryRegister;
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSRetryLoginCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (m_emLoginState == emDcsLoginIdle) return 1;  // logged out: stays so
  // Posted when a registration update fails; it goes back to opening the session instead of
  // resending over the present one.
  SetTimer(kDcsTimerRetryLogin, kDcsRetryMs);
  m_emLoginState = emDcsLoginRetryConnect;
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSLogoutReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLogoutReq]");
  // Idle is set first, so a connect result already queued on the bus closes its session instead of
  // registering.
  m_emLoginState = emDcsLoginIdle;
  KillTimer(kDcsTimerRetryLogin);
  KillTimer(kDcsTimerRetryLoginSrv);
  // Logged out, the keep-alive (with credentials about to be cleared) ends.
  KillTimer(kDcsTimerKeepAlive);
  // Started before the unregistration goes out: the server's answer may
  // stop it before the call below returns.
  SetTimer(kDcsTimerLogout, kDcsLogoutMs);
  const uint32_t res = DcsAdp::OnDcsAdpLogoutReq();
  // A request that could not be sent will get no server answer, so the logout is completed here
  // without waiting for the timer.
  if (res != 0) {
    KillTimer(kDcsTimerLogout);
    MT_LOG_ERROR(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLogoutReq] dwRes[%u]", res);
    PostLogoutRsp();
    m_strUserName.clear();
    m_strPassword.clear();
  }
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLogoutReq] Over");
  return 1;
}

int CMtDcsMsgHandler::OnRetryLogin(CMessage* /*msg*/) {
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnRetryLogin] Ip = %s, Port = %u", m_strRegIp.c_str(), m_dwRegPort);
  KillTimer(kDcsTimerRetryLogin);
  // The state is left alone while the attempt runs. A refusal arms the next try at once, a failed
  // connect does so through OnDCSLoginResultNtf.
  if (!ConnectDcsWebSocket(m_strRegIp, m_dwRegPort, emConnectLogin)) LoginConnectRefused();
  return 1;
}

int CMtDcsMsgHandler::OnRetryLoginSrv(CMessage* /*msg*/) {
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnRetryLoginSrv] m_tType = %u ", m_dwRegMtType);
  KillTimer(kDcsTimerRetryLoginSrv);
  (void)SendLoginSrvReq();
  return 1;
}

int CMtDcsMsgHandler::OnKeepAliveTime(CMessage* /*msg*/) {
  KillTimer(kDcsTimerKeepAlive);
  if (m_emLoginState == emDcsLoginIdle) return 1;  // logged out: no keep-alive
  TDcsAdpLoginInfo info;
  FillLoginInfo(&info);
  (void)DcsAdp::OnDcsAdpKeepAlive(info);
  // Armed again whatever the send returned, so one failed send does not end the series.
  SetTimer(kDcsTimerKeepAlive, kDcsKeepAliveMs);
  return 1;
}

int CMtDcsMsgHandler::OnLogoutTime(CMessage* /*msg*/) {
  KillTimer(kDcsTimerLogout);
  // No answer stopped the timer within 1000 ms, so the session is closed from this side before the
  // requester is answered.
  const uint32_t res = DcsAdp::DcsAdpCloseLoginWebSocket();
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnLogoutTime] dwRes[%u] ", res);
  PostLogoutRsp();
  m_strUserName.clear();
  m_strPassword.clear();
  return 1;
}
