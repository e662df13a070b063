#pragma once
// CMtImMsgLoginHandler: the XMPP login: login with deferral and retries,
// logout, the client's disconnection reports, pings, the member-status
// flush and the login's small commands. Runs timers on its owner instance
// (the working instance of "im"; its reporting base sends the keep-alive,
// timer 29412, which never reaches the handlers).
//
// The login request (with the IM password) is kept only as long as a retry
// needs it: the last accepted login, and at most one request that waits
// (the newest; an older waiting one is wiped). A logout wipes both and the
// passwords of the stored IM login parameters in the data store.

#include <cstdint>
#include <memory>
#include <string>

#include "im_handler.h"

namespace mt {
class TImUserLogin;
}
struct TLoginSettings;

// Timers of the login handler (ids of the owner instance).
inline constexpr uint32_t kImTimerRetryLoginXmpp = 29407;    // ev_ReTryLoginXMPPTimer, 20 s guard
inline constexpr uint32_t kImTimerPing = 29408;              // Ev_Im_Timer_Ping, 60 s
inline constexpr uint32_t kImTimerTick = 29409;              // Ev_Im_Timer_Tick, 1 s
inline constexpr uint32_t kImTimerPushMemberStatus = 29410;  // Ev_Im_Timer_PushMemberStatus, 6 s then 2 s
inline constexpr uint32_t kImTimerRetryLoginIm = 29505;      // Ev_Im_Timer_RetryLoginIm, 2 s
// The pause before every login request after the first one (the client
// settles after the previous login); the request waits here instead of
// blocking the im task.
inline constexpr uint32_t kImTimerLoginPause = 29506;

inline constexpr uint32_t kImRetryLoginXmppMs = 20000;
inline constexpr uint32_t kImPingMs = 60000;
inline constexpr uint32_t kImTickMs = 1000;
inline constexpr uint32_t kImPushMemberStatusFirstMs = 6000;
inline constexpr uint32_t kImPushMemberStatusMs = 2000;
inline constexpr uint32_t kImRetryLoginImMs = 2000;
inline constexpr uint32_t kImLoginPauseMs = 1000;

class CMtImMsgLoginHandler : public CMtImAbstractHandler {
 public:
  explicit CMtImMsgLoginHandler(CInstance* owner);
  ~CMtImMsgLoginHandler() override;
  void SubscribeMsg() override;

  // The client pointer behind a bus handle: the one the current (or last)
  // LibJingleEx::Login gave when the handle is its, else null (the client
  // then answers 3).
  static void* ClientOf(uint32_t handle);
  // The bus form of a client pointer (its low 32 bits, as the relay posts it).
  static uint32_t HandleOf(const void* client);

  // The login settings built from a request (cleared first); the server
  // port comes from the data-store key emMt_Rt_XNU.
  // TLS is required (bUseTls 1) unless MTSTACK_IM_ALLOW_PLAINTEXT=1.
  static void FillLoginSettings(const mt::TImUserLogin& login, uint16_t port, TLoginSettings* settings);
  // MTSTACK_IM_ALLOW_PLAINTEXT=1: a server that offers no TLS gets a
  // plain-text session (read at each login).
  static bool ImPlainTextAllowed();
  // The request's text form for the log, without its two passwords.
  static std::string LoginLogText(const mt::TImUserLogin& login);

  // Overwrites and clears userpwd and sock5password of the stored IM login
  // parameters (emMt_Cfg_LoginIMParam); the rest stays (logout and ImStop).
  static void WipeStoredPasswords();

  // What the handler holds (for the tests and the debug shell).
  uint32_t LoginCount() const { return m_dwLoginCnt; }
  uint8_t RetryCount() const { return m_byRetryCnt; }
  const mt::TImUserLogin& StoredLogin() const { return *m_ptStoredLogin; }
  bool HasWaitingLogin() const { return m_ptWaitingLogin != nullptr; }
  bool HasPausedLogin() const { return m_ptPausedLogin != nullptr; }

 private:
  uint32_t OnLogin(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLogout(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetReady(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnInnerDisconnectedNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetTempPath(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnNotifyStanza(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnInnerDebug(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnInnerXmppInfo(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetServerTime(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnModifyTimeZone(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetFriendConference(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRetryLogin(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnClientCreatSession(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnInnerLoginNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnKillRetryTimerNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  int OnRetryLoginXMPPTimer(CMessage* msg);
  int OnPingTimer(CMessage* msg);
  int OnTickTimer(CMessage* msg);
  int OnPushMemberStatusTimer(CMessage* msg);
  int OnRetryLoginIm(CMessage* msg);
  int OnLoginPauseTimer(CMessage* msg);

  // A login request, from the bus or a retry of the kept one (the retries
  // never go back onto the bus, where every subscriber would read the
  // password): counted, then handled at once (the first) or after its pause.
  void TakeLogin(const mt::TImUserLogin& login);
  // Steps 3-5 of a login request (after the pause).
  void DoLogin(const mt::TImUserLogin& login);
  void DeferLogin(const mt::TImUserLogin& login);
  void OnDisconnectSubCode(uint32_t handle, uint32_t subCode);
  // Forgets the stored, waiting and paused logins (their passwords
  // overwritten) and the passwords of emMt_Cfg_LoginIMParam.
  void WipeLogins();

  uint32_t m_dwLoginCnt = 0;  // login requests handled
  uint8_t m_byRetryCnt = 0;   // deferrals while an older handle was held
  // The last accepted login (m_tImUserLogin of the frame is not used: the
  // handler keeps its own so that it can wipe it).
  std::unique_ptr<mt::TImUserLogin> m_ptStoredLogin;
  std::unique_ptr<mt::TImUserLogin> m_ptWaitingLogin;  // the newest deferred request
  std::unique_ptr<mt::TImUserLogin> m_ptPausedLogin;   // the newest request in its pause

  static const TMtMsgRoute<CMtImMsgLoginHandler> kRoutes[];
  static const TMtTimerRoute<CMtImMsgLoginHandler> kTimers[];
};
