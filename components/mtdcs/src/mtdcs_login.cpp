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

// Shown in place of a user name.
constexpr char kDcsLoginMasked[] = "******";

constexpr uint32_t kDcsLoginSrvErrGiveUp1 = 25552;
constexpr uint32_t kDcsLoginSrvErrGiveUp2 = 25553;
constexpr uint32_t kDcsLoginSrvErrKeepAlive = 25554;
constexpr uint32_t kDcsLoginSrvErrGiveUp3 = 25555;

EmDcsAdpType DcsLoginAdpType(uint32_t mtType) { return mtType <= 8 ? mtType : kDcsAdpTypeUnknown; }

const char* DcsLoginConnectName(uint32_t code) {
  if (!mt::EmDcsConnectErrCode_IsValid(static_cast<int>(code))) return "unknown";
  return mt::EmDcsConnectErrCode_Name(static_cast<mt::EmDcsConnectErrCode>(code)).c_str();
}

}  // namespace

bool CMtDcsMsgHandler::ReadApsLoginParam(std::string* userName, std::string* password) {
  mt::TMtApsLoginParam param;
  if (mtDscGetData("emMt_Cfg_ApsLoginParam", &param) != 0) return false;
  *userName = param.username();
  *password = param.password();
  return true;
}

uint32_t CMtDcsMsgHandler::SendLoginSrvReq() {
  TDcsAdpLoginInfo info;
  DcsAdpCopyText(info.m_achUserName, m_strUserName);
  DcsAdpCopyText(info.m_achPassword, m_strPassword);
  return DcsAdp::OnDcsAdpLoginSrvReq(DcsLoginAdpType(m_dwRegMtType), info);
}

void CMtDcsMsgHandler::PostLogoutRsp() {
  mt::TMTDCSResult result;
  result.set_success(true);
  result.set_errorcode(0);
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_DCS_Logout_Rsp);
  rsp.AddBody(result);
  (void)PostToDispatch(rsp);
}

uint32_t CMtDcsMsgHandler::OnDCSLoginSrvReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* reg = msg->GetBody<mt::TDCSRegInfo>(0);
  if (reg == nullptr) return 1;
  KillTimer(kDcsTimerRetryLoginSrv);
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLoginSrvReq] GetMtDcsLoginState = %u.", m_emLoginState);
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLoginSrvReq] Old Ip = %s, Port = %u, MtType = %u.",
              m_strRegIp.c_str(), m_dwRegPort, m_dwRegMtType);
  const uint32_t mtType = static_cast<uint32_t>(reg->mttype());
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLoginSrvReq] New Ip = %s, Port = %u, MtType = %u.",
              reg->ip().c_str(), reg->port(), mtType);

  if (m_emLoginState != emDcsLoginIdle && reg->ip() == m_strRegIp && reg->port() == m_dwRegPort &&
      mtType == m_dwRegMtType) {
    std::string userName;
    std::string password;
    (void)ReadApsLoginParam(&userName, &password);  // unread: empty, so not the same
    MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLoginSrvReq] Old UserName = %s, New UserName = %s",
                kDcsLoginMasked, kDcsLoginMasked);
    if (userName == m_strUserName && password == m_strPassword) {
      mt::TMTDCSResult result;
      result.set_success(true);
      CMtMsg rsp;
      rsp.SetMsgId(ev::Ev_MT_DCS_LoginSrv_Rsp);
      rsp.AddBody(result);
      rsp.AddBody(mt::TString());
      (void)PostToDispatch(rsp);
      MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLoginSrvReq] The LoginParam is the same, ErrorCode = %u. So Return",
                  kDcsErrSameLogin);
      return 1;
    }
    m_emLoginState = emDcsLoginIdle;
    (void)DcsAdp::OnDcsAdpLogoutReq();
    MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLoginSrvReq] The LoginParam is not the same, So Logout,then Login");
  }

  ConnectDcsWebSocket(reg->ip(), reg->port(), emConnectLogin);
  m_strRegIp = reg->ip();
  m_dwRegPort = reg->port();
  m_dwRegMtType = mtType;
  m_emLoginState = emDcsLoginConnecting;
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSLoginResultNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* result = msg->GetBody<mt::TDCSConnectResult>(0);
  if (result == nullptr) return 1;
  const uint32_t code = static_cast<uint32_t>(result->errorcode());
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLoginResultNtf] [%s]", DcsLoginConnectName(code));
  if (code != kDcsAdpLoginFailed && code != kDcsAdpLoginDisconnect) {
    KillTimer(kDcsTimerRetryLogin);
    // An unreadable login keeps the parameters held so far.
    std::string userName = m_strUserName;
    std::string password = m_strPassword;
    if (ReadApsLoginParam(&userName, &password)) {
      m_strUserName = userName;
      m_strPassword = password;
    }
    (void)SendLoginSrvReq();
    m_emLoginState = emDcsLoginRegistering;
    SetTimer(kDcsTimerRetryLoginSrv, kDcsRetryMs);
    return 1;
  }
  KillTimer(kDcsTimerKeepAlive);
  KillTimer(kDcsTimerRetryLoginSrv);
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
  if (code == kDcsLoginSrvErrGiveUp1 || code == kDcsLoginSrvErrGiveUp2 || code == kDcsLoginSrvErrGiveUp3) {
    KillTimer(kDcsTimerKeepAlive);
    KillTimer(kDcsTimerRetryLogin);
    m_emLoginState = emDcsLoginIdle;
    return 1;
  }
  if (code == kDcsLoginSrvErrKeepAlive) SetTimer(kDcsTimerKeepAlive, kDcsKeepAliveMs);
  SetTimer(kDcsTimerRetryLoginSrv, kDcsRetryMs);
  m_emLoginState = emDcsLoginRetryRegister;
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSRetryLoginCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  SetTimer(kDcsTimerRetryLogin, kDcsRetryMs);
  m_emLoginState = emDcsLoginRetryConnect;
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSLogoutReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLogoutReq]");
  m_emLoginState = emDcsLoginIdle;
  KillTimer(kDcsTimerRetryLogin);
  KillTimer(kDcsTimerRetryLoginSrv);
  const uint32_t res = DcsAdp::OnDcsAdpLogoutReq();
  if (res != 0) {
    MT_LOG_ERROR(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLogoutReq] dwRes[%u]", res);
    PostLogoutRsp();
    m_strUserName.clear();
    m_strPassword.clear();
  } else {
    SetTimer(kDcsTimerLogout, kDcsLogoutMs);
  }
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSLogoutReq] Over");
  return 1;
}

int CMtDcsMsgHandler::OnRetryLogin(CMessage* /*msg*/) {
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnRetryLogin] Ip = %s, Port = %u", m_strRegIp.c_str(), m_dwRegPort);
  KillTimer(kDcsTimerRetryLogin);
  ConnectDcsWebSocket(m_strRegIp, m_dwRegPort, emConnectLogin);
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
  TDcsAdpLoginInfo info;
  DcsAdpCopyText(info.m_achUserName, m_strUserName);
  DcsAdpCopyText(info.m_achPassword, m_strPassword);
  (void)DcsAdp::OnDcsAdpKeepAlive(info);
  SetTimer(kDcsTimerKeepAlive, kDcsKeepAliveMs);
  return 1;
}

int CMtDcsMsgHandler::OnLogoutTime(CMessage* /*msg*/) {
  KillTimer(kDcsTimerLogout);
  const uint32_t res = DcsAdp::DcsAdpCloseLoginWebSocket();
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnLogoutTime] dwRes[%u] ", res);
  PostLogoutRsp();
  m_strUserName.clear();
  m_strPassword.clear();
  return 1;
}
