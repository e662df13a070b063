#pragma once
// Module 13: the security module. Relays the certificate, key-pair and
// self-test messages between the desktop side and the security application
// mtsec (renamed by prefix), runs the strong authentication of calls with the
// dynamic password, keeps the QT secure-call state call control reads and
// sends the QT device-id messages, and answers the desktop side's QT device
// test.
//
// Unlike the other modules it is built with the service's instance (its
// timers run), keeps state between messages and is never deleted: Exit does
// nothing. Call control reads and writes its public members on the service
// task, without locks.

#include <cstdint>

#include "modules/mtservicemodule.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

class CMtServiceSecHandler : public CMtServiceModule<CMtServiceSecHandler> {
 public:
  // EmSecAutState.
  enum : uint32_t { emSecAutidle = 0, emSecAuting = 1, emSecAutsuc = 2 };
  // EmAuthCancelReason (carried as a TU32).
  enum : uint32_t {
    emSecAuth_Cancel = 1,        // by the user or by hanging up
    emSecAuth_ErrOverTime = 2,   // three wrong passwords
    emSecAut_TimeOut = 3,        // no result in time
    emSecAut_ErrConnect = 4,     // switched off here, or a connection type without a prompt
  };

  static constexpr uint32_t kStrongAuthTimer = 29496;      // an authentication, 120000 ms
  static constexpr uint32_t kStrongAuthCallTimer = 29497;  // the peer's call after success, 300000 ms
  static constexpr uint32_t kQtPreCallTimer = 29498;       // the QT device-id request, 20000 ms
  static constexpr uint32_t kStrongAuthMs = 120000;
  static constexpr uint32_t kStrongAuthCallMs = 300000;
  static constexpr uint32_t kQtPreCallMs = 20000;
  // Failed local verifications that end an authentication.
  static constexpr uint32_t kMaxLocalAutErrors = 3;

  // The module, made on the first call with the given instance (the
  // service's, so that its timers run); later calls ignore the argument.
  static CMtServiceSecHandler* GetInstance(CAbstractIns* ins = nullptr) { return CreateInstance(ins); }

  // ResetStrongAuth, the name map and timers, the 40-entry subscription,
  // then the QT setting read at start.
  void Init() override;
  // Nothing: the module lives until the process ends.
  void Exit() override {}
  void BuildMsgMap();

  // ---- relays (both also serve the configuration module's import and
  // export messages)
  // Ev_MT_BLL_X goes out as Ev_MT_X: request mode when the incoming name
  // ends in "Req", forward mode otherwise (PostMsgToDispatch, flag 0).
  static void ForwardToComponent(CMtMsg& msg);
  // Ev_MT_X goes out as Ev_MT_BLL_X: reply mode when the incoming name ends
  // in "Rsp", forward mode otherwise.
  static void ForwardToUi(CMtMsg& msg);
  uint32_t OnForwardToComponent(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnForwardToUi(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_BLL_SecTestQTDevice_Req: answered with result 0 and the request's
  // TBOOL32, to the requesting session.
  uint32_t OnSecTestQTDevice_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- strong authentication
  // Starts the authentication of the own outgoing call in msg (body 0 its
  // TMtCallParam). 1.
  uint32_t StartStrongAutCall(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Back to idle: flags, counters, call parameters and the authentication
  // record cleared, timer 29496 stopped; a conference creation or joining
  // call control runs ends (CMtCall::OnStrongAuthEnd).
  void ResetStrongAuth();
  uint32_t OnGetPeerAutXML_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSecInfo_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t PeerNeedDynPwd_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCancelStrongAut_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnEnterDynamicPassword_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetDynPwdInfo_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnParseSecInfo_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetCancelAuthXml_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnPeerCancalAuth_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Timers 29496 and 29497: cancel with reason 3.
  int OnSecAuthTimeout(CMessage* msg);

  // ---- QT secure calls
  // Logs the setting; nothing else (the QT mode stays off).
  void HandlerQtSetting(const mt::TMtQtAddr& setting);
  // The device-id request of a QT call (Ev_Mtpa_SendTerQtMsg_Cmd), timer
  // 29498 started. 1.
  uint32_t SendQtPreCallMsg();
  // Timer 29498: the request cancelled toward the protocol side, the call id
  // emptied. 1.
  int OnQtPreCallTimeout(CMessage* msg);
  // The debug commands "mtqtlogon" / "mtqtlogoff": nothing.
  static void SetQtLogLevel(uint32_t level);

  // ---- state (public to call control)
  uint32_t m_bIsLocalAutSuc = 0;
  uint32_t m_bIsPeerAutSuc = 0;
  uint32_t m_dwLocalAutErrCount = 0;
  mt::TMtCallParam m_tCallParam;  // the own call waiting for the authentication
  uint32_t m_bIsAuthForCall = 0;
  uint32_t m_emSecAutState = emSecAutidle;
  mt::TMtTerAuthMsg m_tTerAuthMsg;  // the current authentication (its callid)
  mt::TMtTerAuthCmd m_tTerAuthCmd;  // the names of a peer-started authentication
  uint32_t m_bIsQtMode = 0;
  uint32_t m_bQtPreCallWaiting = 0;
  char m_achQtCallGuid[37] = {};

 private:
  friend class CMtServiceModule<CMtServiceSecHandler>;
  explicit CMtServiceSecHandler(CAbstractIns* ins) : CMtServiceModule(ins) {}

  // Ev_MT_GetCancelAuthXml_Req and Ev_MT_BLL_CancelAuth_Ntf (true, reason),
  // then ResetStrongAuth.
  void CancelStrongAuth(uint32_t reason);
  // Ev_MT_GetPeerAutXML_Req with m_tTerAuthMsg and m_tTerAuthCmd.
  void SendGetPeerAutXmlReq();
};
