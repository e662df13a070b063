// The platform login handler: login (plain, or the Digest_SM3 answer after
// a challenge), account token, retry login with a capped backoff, logout.

#include "rest_login.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rest_helpers.h"
#include "rest_requests.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "zur/log.h"
#include "zur/shell.h"

const TMtMsgRoute<CMtRestMsgLoginHandler> kRestLoginRoutes[] = {
    {ev::Ev_MT_RestPlatformAPILogin_Req, &CMtRestMsgLoginHandler::OnPlatformLogin},
    {ev::Ev_MT_RestPlatformAPILogOut_Cmd, &CMtRestMsgLoginHandler::OnPlatformLogout},
    {ev::Ev_MT_RestGetPlatformAccountToken_Req, &CMtRestMsgLoginHandler::OnAccountToken},
    {ev::Ev_MT_RestUserSessionExpired_Ntf, &CMtRestMsgLoginHandler::OnSessionExpired},
    {ev::Ev_MT_RestUserSSOCookieExpired_Ntf, &CMtRestMsgLoginHandler::OnSessionExpired},
    {ev::Ev_MT_RestUserTokenExpired_Ntf, &CMtRestMsgLoginHandler::OnTokenExpired},
    {ev::Ev_MT_PushSrvLogin_Req, &CMtRestMsgLoginHandler::OnPushSrvRequest},
    {ev::Ev_MT_PushSrvLogout_Req, &CMtRestMsgLoginHandler::OnPushSrvRequest},
};

const TMtTimerRoute<CMtRestMsgLoginHandler> kRestLoginTimers[] = {
    {kRestRetryLoginEvent, &CMtRestMsgLoginHandler::OnRetryLoginEvent},
    {kRestRetryLoginTimer, &CMtRestMsgLoginHandler::OnRetryLoginTimer},
};

const TMtDumpRoute<CMtRestMsgLoginHandler> kRestLoginDumps[] = {
    {CMtRestMsgLoginHandler::kDumpLoginState, &CMtRestMsgLoginHandler::DumpLoginState},
};

namespace {

constexpr char kLoginDigestPath[] = "/api5/sloginNew";

// The bus names a message the REST instance posted itself (the response
// frame's re-post of the login command) by the instance's key.
bool LoginFromOwnInstance(const std::string& sessionId) {
  const std::string own = std::to_string(kRestInsId) + "*";
  return sessionId.compare(0, own.size(), own) == 0;
}

void LoginAddInFlight() { g_nRestLoginsInFlight.fetch_add(1); }

}  // namespace

CMtRestMsgLoginHandler::CMtRestMsgLoginHandler(CInstance* owner) : CAbstractMsgHandler(owner) {}
CMtRestMsgLoginHandler::~CMtRestMsgLoginHandler() = default;

bool CMtRestMsgLoginHandler::Init() {
  InitDumps(kRestLoginDumps);
  return InitRoutes(kRestLoginRoutes, kRestLoginTimers) == 1;
}

void CMtRestMsgLoginHandler::DumpLoginState(const TMtDumpReq& /*req*/) {
  bool token = false;
  bool session = false;
  {
    CRestLockGuard guard;
    token = g_adwRestLoginState[3] == 1;
    session = g_adwRestLoginState[0] == 1;
  }
  ZurPrintf(1, 0, "platform: account token: %s, http session: %s \n", token ? "valid" : "invalid",
            session ? "valid" : "invalid");
  ZurPrintf(1, 0, "retry login: %s, next wait %u ms, logins running %d\n", m_bRetryArmed ? "armed" : "idle",
            m_dwNextBackoffMs, g_nRestLoginsInFlight.load());
}

int restloginstate() { return MtShellDump("restloginstate", kRestInsId, CMtRestMsgLoginHandler::kDumpLoginState); }

void RestRegisterCommands() {
  static const bool registered = (ZurRegCommand("restloginstate", ZUR_CMD_FN(&restloginstate), ""), true);
  (void)registered;
}

void CMtRestMsgLoginHandler::Exit() {
  ExitRoutes();
  m_bRetryArmed = false;
}

uint32_t CMtRestMsgLoginHandler::OnPlatformLogin(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (LoginFromOwnInstance(msg->GetSessionId())) {
    // The challenge of the login command in flight was stored: answer it
    // with the digest, along the command's route.
    MT_LOG_INFO(kRestModule, "[CMtRestMsgLoginHandler::OnPlatformLogin] digest round");
    StartPlatformLogin(m_atRoute, m_wRouteNum);
    return 1;
  }
  uint16_t routeNum = 0;
  TRestRouteEntry* route = SaveMsgRoute(*msg, routeNum);
  std::memcpy(m_atRoute, route, sizeof m_atRoute);
  m_wRouteNum = routeNum;
  delete[] route;

  const auto* login = msg->GetBody<mt::TMTWeiboLogin>(0);
  if (login == nullptr || login->username().empty()) {
    MT_LOG_ERROR(kRestModule, "[CMtRestMsgLoginHandler::OnPlatformLogin] no user name");
    mt::TRestErrorInfo error;
    error.set_errorid(kRestErrUnreadable);
    error.set_apitype(mt::emPlatformAPI);
    error.set_errorinfo("no user name");
    RestPostAnswer(ev::Ev_MT_RestPlatformAPILogin_Rsp, m_atRoute, m_wRouteNum, {&error});
    return 1;
  }
  MT_LOG_INFO(kRestModule, "[CMtRestMsgLoginHandler::OnPlatformLogin] user[%s]", login->username().c_str());
  {
    CRestLockGuard guard;
    g_tRestLoginMsg.Clear();
    g_tRestLoginMsg.SetMsgId(ev::Ev_MT_RestPlatformAPILogin_Req);
    g_tRestLoginMsg.AddBody(*login);
  }
  // The retry of the login this command replaces ends here; a failure of
  // the new one arms it afresh from the first wait.
  CancelRetryLogin();
  g_bRestDigestSent.store(0);
  RestLoadHosts();
  LoginAddInFlight();
  StartPlatformLogin(m_atRoute, m_wRouteNum);
  return 1;
}

void CMtRestMsgLoginHandler::StartPlatformLogin(const TRestRouteEntry* route, uint16_t routeNum) {
  const TRestRequestRow* row = RestFindRequestRow(ev::Ev_MT_RestPlatformAPILogin_Req);
  mt::TMTWeiboLogin login;
  t_wbDigestAuth digest{};
  bool digestRound = false;
  {
    CRestLockGuard guard;
    if (const auto* kept = g_tRestLoginMsg.GetBody<mt::TMTWeiboLogin>(0)) login = *kept;
    digestRound = g_bRestHasCheckApsServerAuth != 0 && g_bRestBussPlatform != 0;
    if (digestRound) digest = g_tRestDigest;
  }
  if (row == nullptr || login.username().empty()) {
    RestOnLoginFinished(false);
    return;
  }
  TRestRequestParts parts;
  parts.vecFields.emplace_back("username", login.username());
  ERestStart started = ERestStart::kRefused;
  if (digestRound) {
    // The password travels only inside the digest answer.
    std::strncpy(digest.username, login.username().c_str(), sizeof digest.username - 1);
    std::strncpy(digest.uri, kLoginDigestPath, sizeof digest.uri - 1);
    loWeibo_digest_make_response(&digest, login.password().c_str(), "POST", 1);
    g_bRestDigestSent.store(1);
    started = RestSendRowRequest(*row, parts, route, routeNum, &digest, kLoginDigestPath);
  } else {
    parts.vecFields.emplace_back("password", login.password());
    started = RestSendRowRequest(*row, parts, route, routeNum);
  }
  std::memset(&digest, 0, sizeof digest);
  if (started != ERestStart::kStarted) RestOnLoginFinished(false);
}

uint32_t CMtRestMsgLoginHandler::OnAccountToken(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const TRestRequestRow* row = RestFindRequestRow(ev::Ev_MT_RestGetPlatformAccountToken_Req);
  if (row == nullptr) return 0;
  RestLoadHosts();
  (void)RestStartRowRequest(*row, *msg);
  return 1;
}

uint32_t CMtRestMsgLoginHandler::OnTokenExpired(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const TRestRequestRow* row = RestFindRequestRow(ev::Ev_MT_RestGetPlatformAccountToken_Req);
  if (row == nullptr) return 0;
  MT_LOG_INFO(kRestModule, "[CMtRestMsgLoginHandler::OnTokenExpired] fetching a new account token");
  CMtMsg none;
  TRestRequestParts parts;
  if (row->params(none, parts)) (void)RestSendRowRequest(*row, parts, nullptr, 0);
  return 1;
}

uint32_t CMtRestMsgLoginHandler::OnPushSrvRequest(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const TRestRequestRow* row = RestFindRequestRow(msg->GetMsgId());
  if (row == nullptr) return 0;
  (void)RestStartRowRequest(*row, *msg);
  return 1;
}

uint32_t CMtRestMsgLoginHandler::OnSessionExpired(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* error = msg->GetBody<mt::TRestErrorInfo>(0);
  MT_LOG_INFO(kRestModule, "[CMtRestMsgLoginHandler::OnSessionExpired] %s errorid[%u]", msg->GetMsgId().c_str(),
              error != nullptr ? error->errorid() : 0U);
  ArmRetryLogin();
  return 1;
}

int CMtRestMsgLoginHandler::OnRetryLoginEvent(CMessage* /*msg*/) {
  ArmRetryLogin();
  return 1;
}

void CMtRestMsgLoginHandler::ArmRetryLogin() {
  if (g_bRestLoginSucceeded.exchange(false)) m_dwNextBackoffMs = kRestRetryLoginFirstMs;
  if (m_bRetryArmed) return;
  MT_LOG_INFO(kRestModule, "[CMtRestMsgLoginHandler::ArmRetryLogin] retry login in %u ms", m_dwNextBackoffMs);
  SetTimer(kRestRetryLoginTimer, m_dwNextBackoffMs);
  m_bRetryArmed = true;
}

void CMtRestMsgLoginHandler::CancelRetryLogin() {
  KillTimer(kRestRetryLoginTimer);
  m_bRetryArmed = false;
  m_dwNextBackoffMs = kRestRetryLoginFirstMs;
}

int CMtRestMsgLoginHandler::OnRetryLoginTimer(CMessage* /*msg*/) {
  m_bRetryArmed = false;
  KillTimer(kRestRetryLoginTimer);
  bool haveLogin = false;
  {
    CRestLockGuard guard;
    haveLogin = g_tRestLoginMsg.GetBody<mt::TMTWeiboLogin>(0) != nullptr;
  }
  if (!haveLogin) return 1;  // never logged in, or logged out since
  if (g_nRestLoginsInFlight.load() > 0) {
    // One login at a time: look again after the same wait.
    ArmRetryLogin();
    return 1;
  }
  if (g_bRestLoginSucceeded.exchange(false)) m_dwNextBackoffMs = kRestRetryLoginFirstMs;
  m_dwNextBackoffMs = std::min(m_dwNextBackoffMs * 2, kRestRetryLoginMaxMs);
  MT_LOG_INFO(kRestModule, "[CMtRestMsgLoginHandler::OnRetryLoginTimer] retry login");
  // A retry has no requester: its answer goes to the subscribers.
  m_wRouteNum = 0;
  std::memset(m_atRoute, 0, sizeof m_atRoute);
  g_bRestDigestSent.store(0);
  RestLoadHosts();
  LoginAddInFlight();
  StartPlatformLogin(nullptr, 0);
  return 1;
}

uint32_t CMtRestMsgLoginHandler::OnPlatformLogout(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kRestModule, "[CMtRestMsgLoginHandler::OnPlatformLogout]");
  // Our design: tell the platform, without waiting for its answer.
  if (const TRestRequestRow* row = RestFindRequestRow(ev::Ev_MT_RestPlatformAPILogOut_Cmd)) {
    TRestRequestParts parts;
    (void)RestSendRowRequest(*row, parts, nullptr, 0);
  }
  RestForgetSession();
  CancelRetryLogin();

  CMtMsg state;
  state.SetMsgId(ev::Ev_MT_ServerState_Ntf);
  mt::TU32 type;
  type.set_value(mt::emNiPlatform);
  mt::TU32 value;
  value.set_value(mt::emIdle);
  state.AddBody(type);
  state.AddBody(value);
  (void)PostToDispatchStatic(state);
  return 1;
}
