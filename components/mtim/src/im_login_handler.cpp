// CMtImMsgLoginHandler: the XMPP login of the IM service.
//
// A login request becomes LibJingleEx::Login; the client's handle is held in
// m_adwXmppHandles[0] until the client reports the end of the connection.
// While an older handle is held a request waits (timer 29505) and is tried
// again; after the tenth deferral it fails with 2003. A started login is
// guarded for 20 s (timer 29407): when the client does not report it done,
// the handle is given up and the login taken again. Retries run inside im
// with the kept request; they never go back onto the bus, whose
// subscribers would read the password. Every request after
// the first waits 1000 ms (timer 29506) before it is handled, so the client
// can settle after the previous one; the im task never sleeps.

#include "im_login_handler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "im_cache.h"
#include "im_common.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structim.pb.h"
#include "xmpp/libjingleex.h"
#include "zur/log.h"
#include "zur/step.h"

namespace {
namespace imlogin {

constexpr char kLoginImParamKey[] = "emMt_Cfg_LoginIMParam";
constexpr char kLoginImHandleKey[] = "emMt_Rt_IMHandle";
constexpr char kLoginXnuKey[] = "emMt_Rt_XNU";
constexpr uint32_t kLoginStateLogging = 1;  // the client's state while a login runs
constexpr uint32_t kLoginStateLogouting = 2;  // STATE_LOGOUTING
constexpr uint32_t kLoginStateService = 3;  // STATE_SERVICE
constexpr uint8_t kLoginMaxRetries = 9;     // above this the deferred request fails
constexpr uint8_t kLoginLogoutAtRetry = 3;  // the older handle is logged out at the fourth deferral

// The client pointer the last successful LibJingleEx::Login gave (im task).
void* g_pvLoginClient = nullptr;

// Copies text into a fixed field, cut to its size (NUL-terminated).
template <size_t N>
void LoginCopy(char (&field)[N], const std::string& text) {
  // One byte is kept for the terminator: a field of 32 takes at most 31 characters, and longer
  // text is cut without notice.
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// Overwrites the request's passwords (and every other text) before it is
// dropped, then frees it.
void LoginWipe(std::unique_ptr<mt::TImUserLogin>& login) {
  // An empty pointer is accepted, so callers wipe without asking first. On return the pointer is
  // null, and a member that is dereferenced elsewhere has to be filled again.
  if (login == nullptr) return;
  MtWipeRecordTexts(*login, false);
  login.reset();
}

// LibJingleEx::Logout waits (bounded) until the client's application has
// ended the session; meanwhile the im task waits for that application
// (which matters to stepped running, where it must be let through).
uint32_t LoginLogout(void* client) {
  ZurStepWaitScope wait([] { return LibJingleEx::GetJingleIfState() != kLoginStateLogouting; });
  return LibJingleEx::Logout(client);
}

// Puts the handle into the configuration store. A failed write is only logged and the login goes
// on, so m_adwXmppHandles[0] remains the value this service goes by.
void LoginWriteHandle(uint32_t handle) {
  mt::TU32 value;
  value.set_value(handle);
  if (mtDscSetData(kLoginImHandleKey, &value) != 0) {
    MT_LOG_WARN(kImModule, "[CMtImMsgLoginHandler] %s not written", kLoginImHandleKey);
  }
}

// The names subscribed on the bus, in this order. The inner notices (login
// done, disconnected, the debug shell's dump request, the end of the retry
// guard) come straight from im itself and are not subscribed.
constexpr std::string_view kLoginSubscribed[] = {
    ev::Ev_MT_ImLogin_Req,
    ev::Ev_MT_ImLogOut_Cmd,
    ev::Ev_MT_ImSetReady_Req,
    ev::Ev_MT_ImIosSetTempPath_Cmd,
    ev::Ev_MT_ImInnerNotifyStanza_Ntf,
    ev::Ev_MT_ImInnerXmppInfo_Ntf,
    ev::Ev_MT_ImGetServerTime_Req,
    ev::Ev_MT_ImModifyTimeZone_Cmd,
    ev::Ev_MT_ImGetFriendConference_Req,
    ev::Ev_MT_ImRetryLogin_Cmd,
    ev::Ev_MT_QtClientCreatSession_Ntf,  // posted by the QT client
};

}  // namespace imlogin
}  // namespace

// Holds a row for every subscribed name plus four inner notices: disconnected, debug, login done
// and end of the retry guard. Those four methods check with ImFromSelf that the sender is im and
// drop the message otherwise; a new inner row needs the same check.
const TMtMsgRoute<CMtImMsgLoginHandler> CMtImMsgLoginHandler::kRoutes[] = {
    {ev::Ev_MT_ImLogin_Req, &CMtImMsgLoginHandler::OnLogin},
    {ev::Ev_MT_ImLogOut_Cmd, &CMtImMsgLoginHandler::OnLogout},
    {ev::Ev_MT_ImSetReady_Req, &CMtImMsgLoginHandler::OnSetReady},
    {ev::Ev_MT_ImInnerDisconnected_Ntf, &CMtImMsgLoginHandler::OnInnerDisconnectedNtf},
    {ev::Ev_MT_ImIosSetTempPath_Cmd, &CMtImMsgLoginHandler::OnSetTempPath},
    {ev::Ev_MT_ImInnerNotifyStanza_Ntf, &CMtImMsgLoginHandler::OnNotifyStanza},
    {ev::Ev_MT_ImInnerDebug_Ntf, &CMtImMsgLoginHandler::OnInnerDebug},
    {ev::Ev_MT_ImInnerXmppInfo_Ntf, &CMtImMsgLoginHandler::OnInnerXmppInfo},
    {ev::Ev_MT_ImGetServerTime_Req, &CMtImMsgLoginHandler::OnGetServerTime},
    {ev::Ev_MT_ImModifyTimeZone_Cmd, &CMtImMsgLoginHandler::OnModifyTimeZone},
    {ev::Ev_MT_ImGetFriendConference_Req, &CMtImMsgLoginHandler::OnGetFriendConference},
    {ev::Ev_MT_ImRetryLogin_Cmd, &CMtImMsgLoginHandler::OnRetryLogin},
    {ev::Ev_MT_QtClientCreatSession_Ntf, &CMtImMsgLoginHandler::OnClientCreatSession},
    {ev::Ev_MT_ImInnerLogin_Ntf, &CMtImMsgLoginHandler::OnInnerLoginNtf},
    {ev::Ev_MT_ImKillRetryTimer_Ntf, &CMtImMsgLoginHandler::OnKillRetryTimerNtf},
};

// The ping, tick and member-status methods set their own timer again on every run. The three login
// timers are set by the login steps and by OnRetryLogin, and OnLogout kills them.
const TMtTimerRoute<CMtImMsgLoginHandler> CMtImMsgLoginHandler::kTimers[] = {
    {kImTimerRetryLoginXmpp, &CMtImMsgLoginHandler::OnRetryLoginXMPPTimer},
    {kImTimerPing, &CMtImMsgLoginHandler::OnPingTimer},
    {kImTimerTick, &CMtImMsgLoginHandler::OnTickTimer},
    {kImTimerPushMemberStatus, &CMtImMsgLoginHandler::OnPushMemberStatusTimer},
    {kImTimerRetryLoginIm, &CMtImMsgLoginHandler::OnRetryLoginIm},
    {kImTimerLoginPause, &CMtImMsgLoginHandler::OnLoginPauseTimer},
};

// The stored login exists from the start, though empty, because OnRetryLoginIm and
// OnRetryLoginXMPPTimer dereference it without a check.
CMtImMsgLoginHandler::CMtImMsgLoginHandler(CInstance* owner)
    : CMtImAbstractHandler(owner), m_ptStoredLogin(std::make_unique<mt::TImUserLogin>()) {
  (void)RegRoutes(kRoutes, kTimers);
}

// The kept requests hold passwords, so their texts are overwritten before the memory is freed. The
// waiting and the paused one are often null here, which LoginWipe accepts.
CMtImMsgLoginHandler::~CMtImMsgLoginHandler() {
  imlogin::LoginWipe(m_ptWaitingLogin);
  imlogin::LoginWipe(m_ptPausedLogin);
  imlogin::LoginWipe(m_ptStoredLogin);
}

void CMtImMsgLoginHandler::SubscribeMsg() {
  SubscribeNames("CMtImMsgLoginHandler", imlogin::kLoginSubscribed, std::size(imlogin::kLoginSubscribed));
}

// A handle cannot be turned back into a pointer where pointers are wider than 32 bits. The pointer
// of the last started login is kept instead and handed out when its handle matches; 0 or the
// handle of another session gives nullptr.
void* CMtImMsgLoginHandler::ClientOf(uint32_t handle) {
  if (handle == 0 || imlogin::g_pvLoginClient == nullptr) return nullptr;
  return HandleOf(imlogin::g_pvLoginClient) == handle ? imlogin::g_pvLoginClient : nullptr;
}

// Keeps the low 32 bits of the pointer: on a 64-bit system 0x7f12a0b04c30 becomes 0xa0b04c30.
// ClientOf repeats this cut to compare, so both must change together.
uint32_t CMtImMsgLoginHandler::HandleOf(const void* client) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(client));
}

// ---------------------------------------------------------------- login

bool CMtImMsgLoginHandler::ImPlainTextAllowed() {
  // Just the exact text "1" allows plain text; unset, "true" or "01" leave TLS required. The
  // variable is read again for each login, so no restart of the handler is needed within a process
  // that changes it.
  const char* allow = std::getenv("MTSTACK_IM_ALLOW_PLAINTEXT");
  return allow != nullptr && std::strcmp(allow, "1") == 0;
}

// Translates the request into the client's fixed-size record. The result holds the login and proxy
// passwords in the clear, so the caller has to overwrite it once the client has been called.
void CMtImMsgLoginHandler::FillLoginSettings(const mt::TImUserLogin& login, uint16_t port,
                                             TLoginSettings* settings) {
  // Zeroing first gives every field not set below a defined value and leaves no remains of earlier
  // stack contents in the text fields.
  std::memset(settings, 0, sizeof *settings);
  TJidRecord jid{};
  (void)LibJingleEx::Str2Jid(login.no().c_str(), &jid);
  // The lengths are bounded by the field sizes, so a node or domain that fills its field without a
  // terminator is not read past its end.
  imlogin::LoginCopy(settings->szUserName, std::string(jid.node, strnlen(jid.node, sizeof jid.node)));
  imlogin::LoginCopy(settings->szDomain, std::string(jid.domain, strnlen(jid.domain, sizeof jid.domain)));
  imlogin::LoginCopy(settings->szPassword, login.userpwd());
  // An IPv6 address wins when the request has both; the IPv4 number is turned into text only when
  // the IPv6 text is empty.
  if (!login.ipv6().empty()) {
    imlogin::LoginCopy(settings->szHost, login.ipv6());
  } else {
    char host[32] = {};
    ImIpToStr(host, login.ip());
    imlogin::LoginCopy(settings->szHost, host);
  }
  imlogin::LoginCopy(settings->szResource, login.resource().empty() ? std::string("npi") : login.resource());
  // TLS is required: a server that offers none ends the login (sub-code 3),
  // unless plain text is allowed by MTSTACK_IM_ALLOW_PLAINTEXT=1.
  settings->bUseTls = ImPlainTextAllowed() ? 0 : 1;
  settings->bUseCompression = 0;  // plain authentication not allowed
  settings->wPort = port;
  imlogin::LoginCopy(settings->szEnterpriseName, login.enterprisename());
  settings->bFileShare = login.fileshareenable() ? 1 : 0;
  imlogin::LoginCopy(settings->szStunHost, login.stunaddr());
  settings->wStunPort = static_cast<uint16_t>(login.stunport());
  imlogin::LoginCopy(settings->szDefaultSavePath, login.defaultsavedir());
  settings->bAudio = login.audiocapability() ? 1 : 0;
  settings->bVideo = login.videocapability() ? 1 : 0;
  settings->bCall = 1;
  settings->dwInitialPresence = 5;
  imlogin::LoginCopy(settings->szGroupChatPicPath, login.picsavedir());
  // The sense is turned round: binstant true gives 0, false gives 1.
  settings->dwSpare = login.binstant() ? 0 : 1;  // the not-instant flag
  settings->bUseSocks5 = login.usesock5() ? 1 : 0;
  imlogin::LoginCopy(settings->szProxyHost, login.sck5addr());
  settings->wProxyPort = static_cast<uint16_t>(login.sock5port());
  imlogin::LoginCopy(settings->szProxyUser, login.sock5username());
  imlogin::LoginCopy(settings->szProxyPassword, login.sock5password());
  imlogin::LoginCopy(settings->szConfigPath, login.configpath());
}

// Works on a copy, so the request keeps its passwords for the login that follows. Both passwords
// are removed before the text is made, and the copy's other texts are wiped after it.
std::string CMtImMsgLoginHandler::LoginLogText(const mt::TImUserLogin& login) {
  mt::TImUserLogin shown = login;
  shown.clear_userpwd();
  shown.clear_sock5password();
  std::string text = DescribeRecord(shown, {.single_line = true});
  MtWipeRecordTexts(shown, false);
  return text;
}

// Returns 1 in every case, also for a message without a usable body, which gets no answer.
uint32_t CMtImMsgLoginHandler::OnLogin(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnLogin] begin... ");
  const mt::TImUserLogin* login = msg->GetBody<mt::TImUserLogin>(0);
  if (login == nullptr) {
    MT_LOG_WARN(kImModule, "[CMtImMsgLoginHandler::OnLogin] no TImUserLogin body, dropped");
    return 1;
  }
  // login points into the message, so the request must be taken before the body is wiped below.
  // TakeLogin and the methods behind it copy what they keep.
  TakeLogin(*login);
  if (auto* body = msg->GetMutableBody<mt::TImUserLogin>(0)) MtWipeRecordTexts(*body, false);
  return 1;
}

// Common entry for bus requests and for both retry timers. The count is never set back, so just
// the first request this handler takes goes straight to DoLogin; a retry counts as a later one and
// waits its 1000 ms as well. login must not be the record held in m_ptPausedLogin, which is wiped
// before the copy is made.
void CMtImMsgLoginHandler::TakeLogin(const mt::TImUserLogin& login) {
  const bool pause = m_dwLoginCnt != 0;
  ++m_dwLoginCnt;
  MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnLogin] s_dwLoginCnt: %luth ",
              static_cast<unsigned long>(m_dwLoginCnt));
  if (!pause) {
    DoLogin(login);
  } else {
    // Every later request waits 1000 ms; a newer one takes the place of
    // one that still waits (which is wiped).
    imlogin::LoginWipe(m_ptPausedLogin);
    m_ptPausedLogin = std::make_unique<mt::TImUserLogin>(login);
    // Killing first starts the pause anew: a request 600 ms after the previous one is handled 1000
    // ms after its own arrival, 1600 ms after the earlier one, which is dropped.
    KillTimer(kImTimerLoginPause);
    SetTimer(kImTimerLoginPause, kImLoginPauseMs);
  }
}

int CMtImMsgLoginHandler::OnLoginPauseTimer(CMessage*) {
  KillTimer(kImTimerLoginPause);
  // A logout may have wiped the paused request in the meantime; then there is nothing to log in
  // with.
  if (m_ptPausedLogin == nullptr) return 1;
  // Moved out so that the member is empty while DoLogin runs and the local copy can be wiped
  // whatever DoLogin decides.
  std::unique_ptr<mt::TImUserLogin> login = std::move(m_ptPausedLogin);
  DoLogin(*login);
  imlogin::LoginWipe(login);
  return 1;
}

// Starts the login if no handle is held, else passes it to DeferLogin. A started login is not
// answered here: its end comes later as an inner login or disconnected notice, or by the guard
// timer. Only a refusal by LibJingleEx::Login is answered at once.
void CMtImMsgLoginHandler::DoLogin(const mt::TImUserLogin& login) {
  // Without an address the request ends here with a log line and no answer. An empty login, as
  // left by a logout, stops at this point too, so the retry timers may pass one on.
  if (login.ip() == 0 && login.ipv6().empty()) {
    MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnLogin] Login XMPP ipv4 and ipv6 null, return ");
    return;
  }
  uint32_t index = 0;
  if (!GetFreeHandleIndex(&index)) {
    DeferLogin(login);
    return;
  }
  // No older handle is in the way any more, so the next run of deferrals counts from 0 again.
  m_byRetryCnt = 0;
  // The held handle is 0 at this point. Writing it now keeps the previous session's handle from
  // standing in the store while the new login is being started.
  imlogin::LoginWriteHandle(m_adwXmppHandles[0]);
  // When login is the stored record itself, wiping it would destroy the request before it is used.
  if (m_ptStoredLogin.get() != &login) {
    imlogin::LoginWipe(m_ptStoredLogin);
    m_ptStoredLogin = std::make_unique<mt::TImUserLogin>(login);
  }
  // A request that waited for the older handle is answered by this one.
  imlogin::LoginWipe(m_ptWaitingLogin);
  // Left running, this timer would find no waiting request and take the stored login a second time
  // while this one is under way.
  KillTimer(kImTimerRetryLoginIm);

  // The server port of the address server's XMPP entry; without one the
  // port the request names, and with neither the client's default.
  mt::TMtXMPPInfo xnu;
  (void)mtDscGetData(imlogin::kLoginXnuKey, &xnu);  // unreadable: no port
  // The configured entry wins: with 5223 there and 5222 in the request the result is 5223; with 0
  // there it is 5222. If both are 0, 0 goes to the client.
  const uint32_t port = xnu.port() != 0 ? xnu.port() : login.port();
  TLoginSettings settings;
  FillLoginSettings(login, static_cast<uint16_t>(port), &settings);
  if (settings.bUseTls == 0) {
    MT_LOG_WARN(kImModule,
                "[CMtImMsgLoginHandler::OnLogin] MTSTACK_IM_ALLOW_PLAINTEXT=1: a server without TLS gets the IM "
                "session in plain text");
  }

  char ip[32] = {};
  ImIpToStrN(ip, sizeof ip, login.ip());
  MT_LOG_INFO(kImModule, "[OnLogin] server ipv4:  %s ", ip);
  MT_LOG_INFO(kImModule, "[OnLogin] server all:   %s ", LoginLogText(login).c_str());

  void* client = nullptr;
  uint32_t result = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::Login()");
    result = LibJingleEx::Login(&client, &settings, 0);
  }
  std::memset(&settings, 0, sizeof settings);  // the password copy
  // The answer carries the client's error and handle 0. No timer is set on this path, so the
  // refused login is not repeated from here, though its request stays in m_ptStoredLogin.
  if (result != 0) {
    PostResult(ev::Ev_MT_ImLogin_Rsp, result, 0);
    m_adwXmppHandles[0] = 0;
    MT_LOG_INFO(kImModule, "[OnLogin] %luth  failed, eRet:%d ", static_cast<unsigned long>(m_dwLoginCnt),
                static_cast<int>(result));
    return;
  }
  // The guard is set only for a login the client has accepted, and counts from now.
  // OnInnerLoginNtf or OnKillRetryTimerNtf ends it; if neither comes in time,
  // OnRetryLoginXMPPTimer gives the handle up.
  KillTimer(kImTimerRetryLoginXmpp);
  SetTimer(kImTimerRetryLoginXmpp, kImRetryLoginXmppMs);
  // Pointer and handle are set together, since ClientOf returns the pointer only if its low 32
  // bits equal the handle it is asked for.
  imlogin::g_pvLoginClient = client;
  m_adwXmppHandles[0] = HandleOf(client);
  imlogin::LoginWriteHandle(m_adwXmppHandles[0]);
  MT_LOG_INFO(kImModule, "[OnLogin] after LibJingleEx::Login, hApp:%p, m_adwXmppHandles[0]:%u ", client,
              m_adwXmppHandles[0]);
}

// Keeps the request until the older handle is free. A retry goes through OnRetryLoginIm,
// TakeLogin, the 1000 ms pause and DoLogin, so two tries lie kImRetryLoginImMs plus that pause
// apart. If the handle is still held then, DoLogin comes back here.
void CMtImMsgLoginHandler::DeferLogin(const mt::TImUserLogin& login) {
  MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnLogin] g_byRetryCnt[%d] \n", m_byRetryCnt);
  // The count is 0 at the first deferral and 9 at the tenth, which raises it to 10; the next call
  // finds 10 > 9 and fails the request. The count stays there until a login finds the handle free
  // or OnDisconnectSubCode clears it.
  if (m_byRetryCnt > imlogin::kLoginMaxRetries) {
    PostResult(ev::Ev_MT_ImLogin_Rsp, kImErrNoFreeHandle, 0);
    MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnLogin] %luth, no hand resource ",
                static_cast<unsigned long>(m_dwLoginCnt));
    return;
  }
  MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnLogin] set Ev_Im_Timer_RetryLoginIm \n");
  // The newest request is the one retried; an older waiting one is wiped.
  if (m_ptWaitingLogin.get() != &login) {
    imlogin::LoginWipe(m_ptWaitingLogin);
    m_ptWaitingLogin = std::make_unique<mt::TImUserLogin>(login);
  }
  // Restarting the timer leaves a single retry pending, however many requests were deferred
  // meanwhile.
  KillTimer(kImTimerRetryLoginIm);
  SetTimer(kImTimerRetryLoginIm, kImRetryLoginImMs);
  // The test is for equality, so one run of deferrals logs the older session out once. The handle
  // is not cleared here: that is left to OnInnerDisconnectedNtf, and until then retries go on
  // being deferred.
  if (m_byRetryCnt == imlogin::kLoginLogoutAtRetry) {
    {
      CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::OnLogin()-logout");
      (void)imlogin::LoginLogout(ClientOf(m_adwXmppHandles[0]));
    }
    MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnLogin] LibJingleEx::Logout m_adwXmppHandles[0]:%d.",
                static_cast<int>(m_adwXmppHandles[0]));
  }
  // Raised after the logout, so a disconnected notice handled later sees 4 and OnDisconnectSubCode
  // knows that a request is waiting.
  ++m_byRetryCnt;
}

int CMtImMsgLoginHandler::OnRetryLoginIm(CMessage*) {
  KillTimer(kImTimerRetryLoginIm);
  MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnRetryLoginIm] \n");
  // The newest deferred request; without one (a logout wiped it) the last
  // accepted login, which a logout leaves empty as well.
  std::unique_ptr<mt::TImUserLogin> login = std::move(m_ptWaitingLogin);
  if (login != nullptr) {
    TakeLogin(*login);
  } else {
    mt::TImUserLogin stored = *m_ptStoredLogin;  // DoLogin may replace the stored one
    TakeLogin(stored);
    MtWipeRecordTexts(stored, false);
  }
  imlogin::LoginWipe(login);
  return 1;
}

// Runs when a started login was not reported done in time, or after OnRetryLogin set the timer. It
// posts a disconnected notice for the held handle and takes the kept login again; the pause in
// TakeLogin gives that notice time to be handled before DoLogin looks for a free handle.
int CMtImMsgLoginHandler::OnRetryLoginXMPPTimer(CMessage*) {
  MT_LOG_INFO(kImModule, "[CXmppService::OnRetryLoginXMPPTimer] m_tImUserLogin.m_achNO = %s",
              m_ptStoredLogin->no().c_str());
  MT_LOG_INFO(kImModule, "[CXmppService::OnRetryLoginXMPPTimer] post ev_ImLoginCmd \n");
  if (m_adwXmppHandles[0] != 0) {
    mt::TU32 handle;
    handle.set_value(m_adwXmppHandles[0]);
    mt::TU32 subCode;
    // Sub-code 3 makes OnInnerDisconnectedNtf log the client out, and OnDisconnectSubCode then
    // tell the application and post the retry command.
    subCode.set_value(3);
    CMtMsg ntf;
    ntf.SetMsgId(ev::Ev_MT_ImInnerDisconnected_Ntf);
    ntf.AddBody(handle);
    ntf.AddBody(subCode);
    (void)ImPostToSelf(ntf);
  }
  // The kept request is taken again here, inside im: its password never
  // goes back onto the bus.
  mt::TImUserLogin kept;
  // An empty number means that no login is kept in memory; the configured login parameters are
  // used in its place.
  if (!m_ptStoredLogin->no().empty()) {
    kept = *m_ptStoredLogin;  // DoLogin may replace the stored one
  } else {
    (void)mtDscGetData(imlogin::kLoginImParamKey, &kept);  // unreadable: an empty login, dropped
  }
  TakeLogin(kept);
  MtWipeRecordTexts(kept, false);
  return 1;
}

// Does not log in at once but sets the guard timer, whose method takes the kept login again after
// kImRetryLoginXmppMs. Repeated commands restart the wait and do not add logins.
uint32_t CMtImMsgLoginHandler::OnRetryLogin(CMtMsg*, uint32_t, uint32_t) {
  MT_LOG_INFO(kImModule, "[CXmppService::OnRetryLogin]: ev_ReTryLoginXMPPTimer");
  KillTimer(kImTimerRetryLoginXmpp);
  SetTimer(kImTimerRetryLoginXmpp, kImRetryLoginXmppMs);
  return 1;
}

// Ends the guard without touching the handle or the kept logins, so a login in progress goes on
// unguarded.
uint32_t CMtImMsgLoginHandler::OnKillRetryTimerNtf(CMtMsg*, uint32_t srcId, uint32_t srcNode) {
  if (!ImFromSelf(srcId, srcNode)) {
    MT_LOG_WARN(kImModule, "[CMtImMsgLoginHandler::OnKillRetryTimerNtf] not from im (0x%x), dropped", srcId);
    return 1;
  }
  MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnKillRetryTimerNtf]");
  KillTimer(kImTimerRetryLoginXmpp);
  return 1;
}

// Completes a login: marks the client as in service, ends the guard and starts the periodic
// timers. Ev_MT_ImLogin_Rsp is not posted here.
uint32_t CMtImMsgLoginHandler::OnInnerLoginNtf(CMtMsg*, uint32_t srcId, uint32_t srcNode) {
  if (!ImFromSelf(srcId, srcNode)) {
    MT_LOG_WARN(kImModule, "[CMtImMsgLoginHandler::OnInnerLoginNtf] not from im (0x%x), dropped", srcId);
    return 1;
  }
  // The login's notice comes on the client's notification thread: a logout
  // handled before it ended that session, which it must not bring back.
  const uint32_t state = LibJingleEx::GetJingleIfState();
  // Both the logging and the service state pass, so a state already set to service does no harm.
  // In state 2, a logout in progress, the notice is dropped and no timer is started.
  if (state != imlogin::kLoginStateLogging && state != imlogin::kLoginStateService) {
    MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnInnerLoginNtf] the session ended before this notice (state %u)",
                state);
    return 1;
  }
  MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnInnerLoginNtf]: Login Success. So Set Timer \n");
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SetJingleIfState()");
    (void)LibJingleEx::SetJingleIfState(imlogin::kLoginStateService);
  }
  // If the guard kept running, OnRetryLoginXMPPTimer would give up the handle of a working
  // session.
  KillTimer(kImTimerRetryLoginXmpp);
  SetTimer(kImTimerPing, kImPingMs);
  SetTimer(kImTimerTick, kImTickMs);
  // The first push has a delay of its own; OnPushMemberStatusTimer sets the regular interval
  // afterwards.
  SetTimer(kImTimerPushMemberStatus, kImPushMemberStatusFirstMs);
  return 1;
}

// ---------------------------------------------------------------- logout and disconnection

void CMtImMsgLoginHandler::WipeLogins() {
  // Removes every copy of the login from which a retry could start, so that nothing logs the user
  // in again after a logout, and then the passwords in the configuration.
  imlogin::LoginWipe(m_ptWaitingLogin);
  imlogin::LoginWipe(m_ptPausedLogin);
  imlogin::LoginWipe(m_ptStoredLogin);
  // The retry timers read the stored login without a null check, so an empty record takes its
  // place.
  m_ptStoredLogin = std::make_unique<mt::TImUserLogin>();
  WipeStoredPasswords();
}

void CMtImMsgLoginHandler::WipeStoredPasswords() {
  // The stored IM login parameters keep everything but the passwords.
  mt::TImUserLogin kept;
  const int rc = mtDscUpdate(imlogin::kLoginImParamKey, &kept, [](mt::TImUserLogin& r) {
    // With neither password present there is nothing to change, and false is returned before the
    // record is touched.
    if (!r.has_userpwd() && !r.has_sock5password()) return false;
    // Overwritten before being cleared, because clearing a protobuf string may leave its
    // characters in the buffer.
    MtWipeRecordTexts(r, true);
    r.clear_userpwd();
    r.clear_sock5password();
    return true;
  });
  if (rc != 0) MT_LOG_WARN(kImModule, "[CMtImMsgLoginHandler::WipeStoredPasswords] %s not updated", imlogin::kLoginImParamKey);
  MtWipeRecordTexts(kept, false);
}

// Given handle and held handle decide. Both set and equal: the session is logged out. Both set but
// different: only a log line. Only one given: the sender is told it is disconnected. Only one
// held, the request naming 0: the held session is logged out. Neither: a disconnected notice with
// 0. The held handle is not cleared here; OnInnerDisconnectedNtf does that.
uint32_t CMtImMsgLoginHandler::OnLogout(CMtMsg* msg, uint32_t, uint32_t) {
  // Timers and kept logins go before the body is looked at, so even a message without a handle
  // cancels pending retries.
  KillTimer(kImTimerRetryLoginXmpp);
  KillTimer(kImTimerRetryLoginIm);
  KillTimer(kImTimerLoginPause);
  WipeLogins();
  MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnLogout] ");
  const mt::TU32* body = msg->GetBody<mt::TU32>(0);
  if (body == nullptr) return 1;
  const uint32_t given = body->value();
  const uint32_t held = m_adwXmppHandles[0];
  MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnLogout] hApp:%d., m_adwXmppHandles[0]:%d.",
              static_cast<int>(given), static_cast<int>(held));
  if (given != 0 && held != 0) {
    if (given == held) {
      {
        CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::Logout()");
        (void)imlogin::LoginLogout(ClientOf(held));
      }
      (void)ImEndSessionSentMsgs(held);
      MT_LOG_INFO(kImModule,
                  "[CMtImMsgLoginHandler::OnLogout] after LibJingleEx::Logout place 2, hApp:%d., "
                  "m_adwXmppHandles[0]:%d.",
                  static_cast<int>(given), static_cast<int>(m_adwXmppHandles[0]));
    } else {
      MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnLogout] hApp is invalid, hApp[%d], g_byCurState[%d] ",
                  static_cast<int>(given), static_cast<int>(g_byCurState.load()));
    }
  } else if (given != 0) {
    MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnLogout] post disconnected message to UI 2 ");
    // The request is renamed and sent back as it is, so the notice keeps the route and the handle
    // the sender gave.
    msg->SetMsgId(ev::Ev_MT_ImDisconnected_Ntf);
    (void)ImPostToDispatch(*msg);
  } else if (held != 0) {
    {
      CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::Logout()");
      (void)imlogin::LoginLogout(ClientOf(held));
    }
    (void)ImEndSessionSentMsgs(held);
    MT_LOG_INFO(kImModule,
                "[CMtImMsgLoginHandler::OnLogout] after LibJingleEx::Logout place 1, hApp:%d., "
                "m_adwXmppHandles[0]:%d.",
                static_cast<int>(given), static_cast<int>(m_adwXmppHandles[0]));
  } else {
    MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnLogout] post disconnected message to UI ");
    ImPostWithU32(ev::Ev_MT_ImDisconnected_Ntf, 0);
  }
  return 1;
}

// Ends a session in a fixed order: log the client out where needed, free the handle, drop what
// waited on the session, then report. Body 0 is the handle and body 1 the sub-code; with either
// missing nothing is done.
uint32_t CMtImMsgLoginHandler::OnInnerDisconnectedNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (!ImFromSelf(srcId, srcNode)) {
    MT_LOG_WARN(kImModule, "[CMtImMsgLoginHandler::OnInnerDisconnectedNtf] not from im (0x%x), dropped", srcId);
    return 1;
  }
  const mt::TU32* handleBody = msg->GetBody<mt::TU32>(0);
  const mt::TU32* subBody = msg->GetBody<mt::TU32>(1);
  if (handleBody == nullptr || subBody == nullptr) {
    MT_LOG_WARN(kImModule, "[CMtImMsgLoginHandler::OnInnerDisconnectedNtf] bodies missing, dropped");
    return 1;
  }
  const uint32_t handle = handleBody->value();
  const uint32_t subCode = subBody->value();
  MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnInnerDisconnectedNtf] hXmpp:%d., m_ahXmppHandles[0]:%d.",
              static_cast<int>(handle), static_cast<int>(m_adwXmppHandles[0]));
  uint32_t state = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "OnInnerDisconnectedNtf::LibJingleEx::GetJingleIfState()");
    state = LibJingleEx::GetJingleIfState();
  }
  MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnInnerDisconnectedNtf] dwState[%d] ", static_cast<int>(state));
  // Sub-code 0 leaves the client alone unless its login is still running. ClientOf finds the
  // client by the handle in the notice, so a notice about another session does not pick the
  // current one.
  if (subCode != 0 || state == imlogin::kLoginStateLogging) {
    MT_LOG_WARN(kImModule, "[CMtImMsgLoginHandler::OnInnerDisconnectedNtf] ios will Logout");
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::Logout()");
    (void)imlogin::LoginLogout(ClientOf(handle));
  }
  // A late notice about an earlier session must not take the handle from a newer login.
  if (handle == m_adwXmppHandles[0]) {
    {
      CImBlockScope watch(this, __FILE__, __LINE__, "OnInnerDisconnectedNtf::LibJingleEx::GetJingleIfState()");
      // Read again, because the logout above may have changed the state.
      state = LibJingleEx::GetJingleIfState();
    }
    // While the client still reports a running login the handle is kept, and new requests go on
    // being deferred.
    if (state != imlogin::kLoginStateLogging) {
      m_adwXmppHandles[0] = 0;
      MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnInnerDisconnectedNtf] ios m_ahXmppHandles[0] = %d",
                  static_cast<int>(m_adwXmppHandles[0]));
    }
  }
  mt::TDelayChatRoomInfo* rooms = ImDelayChatRooms();
  // The places are freed whatever handle the notice names, so room creations and invitations still
  // waiting are given up.
  for (uint32_t i = 0; i < kImDelayRooms; ++i) rooms[i].set_used(false);
  // The session's messages still waiting for a receipt get none now.
  (void)ImEndSessionSentMsgs(handle);
  // Comes last so that the handle has already been dealt with when the application hears of the
  // end and sends its next login.
  OnDisconnectSubCode(handle, subCode);
  return 1;
}

// Turns the sub-code into what the application is told, and decides whether the login is repeated.
// Only 3 posts the retry command; 1 (refused credentials) and 2 (replaced by another login) would
// meet the same end again.
void CMtImMsgLoginHandler::OnDisconnectSubCode(uint32_t handle, uint32_t subCode) {
  g_byCurState = 0;
  switch (subCode) {
    case 1:
      MT_LOG_INFO(kImModule, "[failed to login (unauthorized)] ");
      // Refused credentials are reported as the answer to the login request, not as a
      // disconnection.
      PostResult(ev::Ev_MT_ImLogin_Rsp, kImErrUnauthorized, handle);
      break;
    case 2:
      MT_LOG_INFO(kImModule, "[replaced by another user] \r");
      ImPostWithU32(ev::Ev_MT_ImUserDisconnect_Ntf, handle);
      break;
    case 3:
      MT_LOG_INFO(kImModule, "[disconnected] \r");
      ImPostWithU32(ev::Ev_MT_ImDisconnected_Ntf, handle);
      ImPostWithU32(ev::Ev_MT_ImRetryLogin_Cmd, handle);
      break;
    default:
      MT_LOG_INFO(kImModule, "other subcode : %d , g_byRetryCnt[%d]", static_cast<int>(subCode), m_byRetryCnt);
      // With a count of 1 to 9 a deferred request is about to replace the session, so the
      // application is not told of the end. With 4, for example, the notice is held back; with 0
      // or 10 it goes out.
      if (m_byRetryCnt >= 1 && m_byRetryCnt <= imlogin::kLoginMaxRetries) {
        MT_LOG_INFO(kImModule, "don't send Ev_MT_ImDisconnected_Ntf");
        // Returns past the reset below, since the waiting request still needs its count to reach
        // the limit.
        return;
      }
      ImPostWithU32(ev::Ev_MT_ImDisconnected_Ntf, handle);
      break;
  }
  // The run of deferrals is over, so the next request that finds a handle held gets its full ten.
  m_byRetryCnt = 0;
}

// ---------------------------------------------------------------- timers

int CMtImMsgLoginHandler::OnPingTimer(CMessage*) {
  // The timer keeps running after a session has ended; without a handle the ping is left out and
  // resumes with the next login.
  if (m_adwXmppHandles[0] != 0) {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SendPing()");
    (void)LibJingleEx::SendPing(ClientOf(m_adwXmppHandles[0]));
  }
  SetTimer(kImTimerPing, kImPingMs);
  return 1;
}

int CMtImMsgLoginHandler::OnTickTimer(CMessage*) {
  // Does no work beyond setting itself again, which keeps the tick going once the first login has
  // started it.
  SetTimer(kImTimerTick, kImTickMs);
  return 1;
}

int CMtImMsgLoginHandler::OnPushMemberStatusTimer(CMessage*) {
  // Set here with the regular interval, which replaces the first delay chosen in OnInnerLoginNtf.
  SetTimer(kImTimerPushMemberStatus, kImPushMemberStatusMs);
  ImFlushPresenceCache(1);
  return 1;
}

// ---------------------------------------------------------------- small requests

uint32_t CMtImMsgLoginHandler::OnSetReady(CMtMsg* msg, uint32_t, uint32_t) {
  // RequestHandle gives 0 both for a missing body and for a handle of 0. This check separates
  // them: a message without the body is dropped, a handle of 0 is answered with
  // kImErrInvalidHandle.
  if (msg->GetBody<mt::TU32>(0) == nullptr) return 1;
  const uint32_t handle = RequestHandle(*msg);
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImSetReady_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  uint32_t result = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SetReady()");
    result = LibJingleEx::SetReady(ClientOf(handle));
  }
  ReplyResult(ev::Ev_MT_ImSetReady_Rsp, result, *msg);
  return 1;
}

// Needs no handle, so the path can be set before a login.
uint32_t CMtImMsgLoginHandler::OnSetTempPath(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TString* path = msg->GetBody<mt::TString>(0);
  if (path == nullptr) return 1;
  CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SetTempPath()");
  LibJingleEx::SetTempPath(path->value().c_str());
  return 1;
}

uint32_t CMtImMsgLoginHandler::OnNotifyStanza(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TBytes* text = msg->GetBody<mt::TBytes>(0);
  if (text == nullptr) return 1;
  // Bit 0 of the switch word turns the output on: 5 prints, 4 does not. The text is passed as an
  // argument to "%s", so percent signs in a stanza are not taken as formats.
  if ((ImSwitches().dwWord & 1u) != 0) ZurPrintf(1, 0, "%s", text->value().c_str());
  return 1;
}

uint32_t CMtImMsgLoginHandler::OnInnerDebug(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (!ImFromSelf(srcId, srcNode)) {
    MT_LOG_WARN(kImModule, "[CMtImMsgLoginHandler::OnInnerDebug] not from im (0x%x), dropped", srcId);
    return 1;
  }
  const mt::TU32* mask = msg->GetBody<mt::TU32>(0);
  // The dump is made on the client of the current session, so without a held handle the request
  // has no effect.
  if (mask == nullptr || m_adwXmppHandles[0] == 0) return 1;
  CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::PrintDebugInfo()");
  LibJingleEx::PrintDebugInfo(ClientOf(m_adwXmppHandles[0]), mask->value());
  return 1;
}

uint32_t CMtImMsgLoginHandler::OnInnerXmppInfo(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TBytes* text = msg->GetBody<mt::TBytes>(0);
  if (text == nullptr) return 1;
  MT_LOG_INFO(kImModule, "%s", text->value().c_str());
  return 1;
}

uint32_t CMtImMsgLoginHandler::OnGetServerTime(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg->GetBody<mt::TU32>(0) == nullptr) return 1;
  const uint32_t handle = RequestHandle(*msg);
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImGetServerTime_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  uint32_t time = 0;
  uint32_t result = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::GetServerTime()");
    result = LibJingleEx::GetServerTime(ClientOf(handle), &time);
  }
  if (result == 0) {
    mt::TU32 value;
    value.set_value(time);
    // The time goes behind the handle, and ReplyResult then puts the result in front: a request
    // [handle] is answered with [0, handle, time]. On failure the time is left out and the answer
    // is [result, handle].
    msg->AddBody(value);
  }
  ReplyResult(ev::Ev_MT_ImGetServerTime_Rsp, result, *msg);
  return 1;
}

// The message's bodies are not read; the client is called with 0 whatever the sender put in.
uint32_t CMtImMsgLoginHandler::OnModifyTimeZone(CMtMsg*, uint32_t, uint32_t) {
  CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::ModifyTimeZone()");
  LibJingleEx::ModifyTimeZone(0);
  return 1;
}

// Takes [handle, number of the peer]. A message lacking either is dropped, and a wrong handle has
// its own error code here, kImErrFriendConfHandle.
uint32_t CMtImMsgLoginHandler::OnGetFriendConference(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TImNO* peer = msg->GetBody<mt::TImNO>(1);
  if (msg->GetBody<mt::TU32>(0) == nullptr || peer == nullptr) return 1;
  const uint32_t handle = RequestHandle(*msg);
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImGetFriendConference_Rsp, kImErrFriendConfHandle, *msg);
    return 1;
  }
  TJidRecord jid{};
  uint32_t result = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::Str2Jid()");
    result = LibJingleEx::Str2Jid(peer->no().c_str(), &jid);
  }
  // The query is made only with a converted address; if the conversion fails, its error goes into
  // the answer below.
  if (result == 0) {
    // The request's route goes along (80 bytes of hops and their count); the
    // client does not carry it to its answer.
    TImRoute route{};
    (void)ImSaveRoute(*msg, &route);
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::QueryConferenceRoom()");
    result = LibJingleEx::QueryConferenceRoom(ClientOf(handle), &jid, &route, kImRouteSlotBytes, route.wCount);
  }
  // Only failures are answered here. A query that was started posts nothing from this method.
  if (result != 0) ReplyResult(ev::Ev_MT_ImGetFriendConference_Rsp, result, *msg);
  return 1;
}

uint32_t CMtImMsgLoginHandler::OnClientCreatSession(CMtMsg*, uint32_t, uint32_t) {
  MT_LOG_INFO(kImModule, "[CMtImMsgLoginHandler::OnClientCreatSession] ");
  return 1;
}
