#pragma once
// Module 13: the security module (strong authentication of calls, quantum-key
// calls, configuration import and export forwarding). Stand-in: the state
// call control reads and writes directly, and the operations it calls.
// Strong authentication and QT calls are not available here: the state stays
// 0 and the QT setting off unless code sets them.

#include <cstdint>
#include <string>

#include "modules/mtservicemodule.h"

class CMtServiceSecHandler : public CMtServiceModule<CMtServiceSecHandler> {
 public:
  // Strong-authentication states.
  enum : uint32_t { emStrongAuthNone = 0, emStrongAuthing = 1, emStrongAuthed = 2 };

  static constexpr uint32_t kStrongAuthTimer = 29496;      // authentication of a call, 120000 ms
  static constexpr uint32_t kStrongAuthCallTimer = 29497;  // the authenticated call, 300000 ms
  static constexpr uint32_t kQtPreCallTimer = 29498;       // QT pre-call guard, 20000 ms

  // The module owns the service instance (it runs timers); a later call
  // with a null instance returns the existing module.
  static CMtServiceSecHandler* GetInstance(CAbstractIns* ins = nullptr) { return CreateInstance(ins); }
  void Init() override;

  // Clears the state and the stored call parameters, stops timer 29496, and
  // lets call control end a conference creation or joining that waited for
  // the authentication.
  void ResetStrongAuth();
  // Starts strong authentication of the outgoing call in msg. 1 started; 0
  // when strong authentication is not available (logged; the state stays).
  uint32_t StartStrongAutCall(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Asks the peer of the call in CMtCall's m_tCallParam for its device id
  // before a QT call. 1 asked; 0 when QT calls are not available (logged).
  uint32_t SendQtPreCallMsg();

  // Relabels Ev_MT_BLL_X as Ev_MT_X and posts it (PostMsgToDispatch): mode 0
  // when the new name ends in "Req", else 2. 1 posted / 0.
  static uint32_t ForwardToSrv(CMtMsg& msg);
  // Relabels Ev_MT_X as Ev_MT_BLL_X and posts it: mode 1 when the new name
  // ends in "Rsp", else 2. 1 posted / 0.
  static uint32_t ForwardToUi(CMtMsg& msg);

  // Strong authentication: the state and, in state 2, the callid of the
  // authenticated call's TMtTerAuthMsg.
  uint32_t m_dwStrongAuthState = emStrongAuthNone;
  std::string m_strAuthCallId;
  // QT: the setting (quantum-key calls required) and the pre-call flag.
  uint32_t m_bQtSetting = 0;
  uint32_t m_bQtPreCall = 0;
  // The call id of the prepared QT call, given to the call its keys place.
  std::string m_strQtCallId;

 private:
  friend class CMtServiceModule<CMtServiceSecHandler>;
  explicit CMtServiceSecHandler(CAbstractIns* ins) : CMtServiceModule(ins) {}
  int OnStrongAuthTimeout(CMessage* msg);
  int OnStrongAuthCallTimeout(CMessage* msg);
  int OnQtPreCallTimeout(CMessage* msg);
  static const TMtTimerRoute<CMtServiceSecHandler> kTimers[];
};
