#pragma once
// The platform login handler CMtRestMsgLoginHandler: the platform login
// (with its Digest_SM3 round), the account token, the expiry notifications
// with the retry-login backoff, and the platform logout.

#include <atomic>
#include <cstdint>

#include "mtabstractinstance/mtabstractinstance.h"
#include "rest_common.h"

// Platform login requests started and not yet ended (RestOnLoginFinished
// ends one). The retry-login timer never starts a login while one runs.
extern std::atomic<int32_t> g_nRestLoginsInFlight;
// Set by RestOnLoginFinished(true); the login handler then starts its next
// backoff from the first step again.
extern std::atomic<bool> g_bRestLoginSucceeded;

// Backoff of the retry login: the first wait, doubled after each retry up to the cap.
inline constexpr uint32_t kRestRetryLoginFirstMs = 2000;
inline constexpr uint32_t kRestRetryLoginMaxMs = 60000;
// Timer of the retry login itself (event 29475 only arms it).
inline constexpr uint32_t kRestRetryLoginTimer = 29476;

// Shell command: prints the login flags (never the token itself). 0.
int restloginstate();
// Registers the service's shell commands (once per process).
void RestRegisterCommands();

class CMtRestMsgLoginHandler : public CAbstractMsgHandler {
 public:
  explicit CMtRestMsgLoginHandler(CInstance* owner);
  ~CMtRestMsgLoginHandler() override;

  bool Init();
  void Exit();

  uint32_t OnPlatformLogin(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnPlatformLogout(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnAccountToken(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSessionExpired(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTokenExpired(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The push server's login and logout: their rows of the request table.
  uint32_t OnPushSrvRequest(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Event 29475 (the response frame after a transport failure, or anyone
  // asking for a new login): arms the retry login after the backoff.
  int OnRetryLoginEvent(CMessage* msg);
  // The backoff ran out: one login, unless one is still running.
  int OnRetryLoginTimer(CMessage* msg);

  // Dump of the shell command restloginstate: the login flags, on the REST task.
  static constexpr uint32_t kDumpLoginState = 1;
  void DumpLoginState(const TMtDumpReq& req);

  // The wait the next arming uses (tests and the debug dump).
  uint32_t NextBackoffMs() const { return m_dwNextBackoffMs; }
  bool RetryArmed() const { return m_bRetryArmed; }

 private:
  // Starts the platform login of g_tRestLoginMsg; route: where its answer
  // goes (a copy is made), none for a retry of the handler's own.
  void StartPlatformLogin(const TRestRouteEntry* route, uint16_t routeNum);
  void ArmRetryLogin();
  // Ends the retry login: the timer stops and the next arming waits the
  // first step again.
  void CancelRetryLogin();

  TRestRouteEntry m_atRoute[kRestRouteEntries] = {};
  uint16_t m_wRouteNum = 0;
  uint32_t m_dwNextBackoffMs = kRestRetryLoginFirstMs;
  bool m_bRetryArmed = false;
};
