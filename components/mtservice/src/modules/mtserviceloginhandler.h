#pragma once
// Module 8: the login module (address-server login). Stand-in: what
// registration control and the debug commands use of it.

#include <cstdint>
#include <string>

#include "modules/mtservicemodule.h"

// Set while the user has logged out of the address server; read by
// registration control.
extern uint32_t g_bApsExit;
// Token of the address-server login (empty at start; never logged) and the
// keep-alive period in milliseconds (0 at start).
extern std::string g_strToken;
extern uint32_t g_dwKeepAliveDuration;

class CMtServiceLoginHandler : public CMtServiceModule<CMtServiceLoginHandler> {
 public:
  // The module owns the service instance (it runs timers); a later call
  // with a null instance returns the existing module.
  static CMtServiceLoginHandler* GetInstance(CAbstractIns* ins = nullptr) { return CreateInstance(ins); }
  void Init() override;

  // Asks the address-server client to move to another server
  // (Ev_MT_LoginApsWhenRegUnreachable_Cmd, TBOOL32 bRecover, PostTo mode 2).
  // 1 asked; 0 refused: during a call (the switch is noted as pending) or
  // while a change is already under way (until a successful login).
  uint32_t LoginApsWhenRegUnreachable(uint32_t bRecover);

  // The platform keep-alive test: 1 sets the address-server token to a
  // placeholder and the keep-alive period to 35000 ms and starts the
  // keep-alive timer (SetAPSKeepAliveTimer); any other value empties the
  // token. 1.
  uint32_t SetPlatformKeepAliveTest(uint32_t bTest);
  // Restarts timer 29525 with the keep-alive period; without a token or a
  // period logs an error and leaves it stopped.
  void SetAPSKeepAliveTimer();
  void KillAPSKeepAliveTimer();

  static constexpr uint32_t kApsKeepAliveTimer = 29525;

  uint32_t m_bChangingApsByUnreachable = 0;
  uint32_t m_bChangeApsPending = 0;  // a switch asked for during a call

 private:
  friend class CMtServiceModule<CMtServiceLoginHandler>;
  explicit CMtServiceLoginHandler(CAbstractIns* ins) : CMtServiceModule(ins) {}
  // A successful login ends the change of address server under way; the
  // result goes on as Ev_MT_BLL_ApsLoginResult_Ntf.
  uint32_t OnApsLoginResultNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Expiry of the keep-alive timer: taken, nothing else.
  int OnApsKeepAliveTimer(CMessage* msg);
  static const TMtMsgRoute<CMtServiceLoginHandler> kRoutes[];
  static const TMtTimerRoute<CMtServiceLoginHandler> kTimers[];
};
