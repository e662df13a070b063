#pragma once
// Registration control: keeps the terminal registered with its call servers
// (H.323 gatekeeper, SIP registrar, RTC server) through the protocol side
// ("mtpa*0*0"), follows the results, keeps the registered flags in the data
// store, tells the desktop side and the NMS agent, retries an unreachable
// registrar every 3 s and asks the login module for another address server
// when no registration can succeed any more.
//
// A singleton handler owned by the conference module, which offers it every
// message before call control. Everything runs on the "mtservice" task;
// other modules call the entry points below directly from their handlers.
//
// Protocol numbers (EmConfProtocol, carried in TU32 bodies): 1 H.323 (GK),
// 2 SIP, 5 RTC.

#include <cstdint>
#include <memory>

#include "mtserviceabstracthandler.h"

class CAbstractIns;
struct CMessage;
class CMtMsg;

namespace mt {
class TMtRegistReq;
class TNetUsedInfo;
class TNetAddr;
class TMtAlias;
class TMtTerminalName;
class TMtRtcSvrAddr;
class TMtCSUAddr;
class TMtSipSvrAddr;
class TMTNat;
class TU32;
}  // namespace mt

class CMtReg : public CMtServiceAbstractHandler {
 public:
  // Retry timers of an unreachable registrar (one shot, 3000 ms each).
  static constexpr uint32_t kGkUnreachableTimer = 29479;
  static constexpr uint32_t kSipUnreachableTimer = 29480;
  static constexpr uint32_t kRtcUnreachableTimer = 29536;
  static constexpr uint32_t kUnreachableRetryMs = 3000;

  // Constants of the RTC registration request.
  static constexpr uint32_t kRtcDefaultPort = 7961;   // server port when the settings give 0
  static constexpr uint32_t kRtcLocalPort = 10008;    // local port of the registration
  static constexpr uint32_t kRtcDefaultTimeLive = 30; // seconds, when the settings give 0

  // The singleton, created on first use with ins as its owner; other modules
  // call it with null once the conference module has created it.
  static CMtReg* GetInstance(CAbstractIns* ins);
  // Deletes the singleton (its timers die with it; nothing is unregistered).
  static void DestroyInstance();

  // Builds the message and timer maps and subscribes every mapped name. 1.
  uint32_t Create();
  void BuildMsgMap();

  // ---- entry points of other modules
  // Re-evaluate one protocol's registration after a settings change.
  // bUIReg: 1 when the user changed the registration settings, else 0.
  void OnRtcRegParamChange(uint32_t bUIReg);
  void OnSipRegParamChanged(uint32_t bUIReg);
  void OnGkParamChange(uint32_t bUIReg);
  // After a NAT change: re-register whatever is registered, then RTC.
  void OnNatCfgChanged();
  void OnUnRegAndReg() { OnNatCfgChanged(); }

  // The request last sent for a protocol: GK for 1, SIP for 2, RTC for any
  // other value.
  mt::TMtRegistReq GetRegistReq(uint32_t protocol) const;
  // 1 when the protocol (1, 2 or 5) is registered; 0 otherwise.
  uint32_t IsRegisted(uint32_t protocol) const;
  uint32_t GetRegState(uint32_t protocol) const { return IsRegisted(protocol); }
  // Last failure reason of a protocol (0 after a success or for others).
  uint32_t GetFailReason(uint32_t protocol) const;
  // Consecutive retries after an unreachable result (0 for others).
  uint32_t GetUnreachableNum(uint32_t protocol) const;

  // The network information the RTC registration was last built with; a
  // caller may replace it by a copy.
  const mt::TNetUsedInfo& GetNetUsedInfo() const;
  void SetNetUsedInfo(const mt::TNetUsedInfo& info);

  // Debug print of the three registrations (never a password).
  void PrintRegState();

  // ---- RTC registration
  void RegRtc();
  void UnRegRtc();

  // ---- GK registration (the "CSU" settings, or the H.323 proxy's address)
  // Gatekeeper port when the settings give 0: standard stack, other stack.
  static constexpr uint32_t kGkStdPort = 1719;
  static constexpr uint32_t kGkNonStdPort = 1759;
  static constexpr uint32_t kGkDefaultTimeLive = 20;  // seconds, when the settings give 0
  void RegGK();
  void UnRegGK();

  // ---- SIP registration
  // Registrar port when the chosen settings port is 0: plain and TLS.
  static constexpr uint32_t kSipDefaultPort = 5060;
  static constexpr uint32_t kSipTlsDefaultPort = 5061;
  static constexpr uint32_t kSipLocalPort = 5060;
  static constexpr uint32_t kSipDefaultTimeLive = 20;  // seconds, when Expire is 0
  // The registrar port a request goes to under a transport
  // (EmSipConnectType): the GM TLS or TLS port for those two, the plain port
  // for any other; the default of the transport when that port is 0.
  static uint32_t SipRegPort(const mt::TMtSipSvrAddr& svr, uint32_t transport);
  void RegSipReg();
  void UnRegSipReg();

  // ---- address and alias helpers (shared by the registrations)
  // (emE164, e164) when the name has an E164, else (emAlias, alias).
  static void GetAliasFromName(const mt::TMtTerminalName& name, mt::TMtAlias& out);
  static void RtcSvrToNetAddr(mt::TNetAddr& out, const mt::TMtRtcSvrAddr& svr, uint32_t bIpv4);
  static void GkSvrToNetAddr(mt::TNetAddr& out, const mt::TMtCSUAddr& svr, uint32_t bIpv4);
  static void SipSvrToNetAddr(mt::TNetAddr& out, const mt::TMtSipSvrAddr& svr, uint32_t bIpv4);
  static void NatToLocalAddr(mt::TNetAddr& out, const mt::TMTNat& nat, uint32_t bIpv4);
  static void NetInfoToLocalAddr(mt::TNetAddr& out, const mt::TNetUsedInfo& info, uint32_t bIpv4);

  ~CMtReg() override;

 private:
  explicit CMtReg(CAbstractIns* ins);

  // ---- message map (every handler returns 1)
  uint32_t OnGetGkRegMtList_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetGKRegMtList_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRegistResult(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUnRegistResult(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRegResult_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnAuthResult(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUseGKUSB_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetDeviceMac_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnKeepaliveRegResult_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLoginCsv_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLogoutCsv_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLoginRstNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChangeGk_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- timers
  int OnGKUnReachbleInd(CMessage* msg);
  int OnSipUnReachbleInd(CMessage* msg);
  int OnRtcUnReachbleInd(CMessage* msg);

  // Sends the stored request of a protocol again (a retry after an
  // unreachable result) and counts it.
  void RetryUnreachable(uint32_t protocol);
  // Agent report, fall-back decision and network report after a result.
  void AfterRegistResult(uint32_t protocol);
  // The decision after a settings change of the GK or SIP registration:
  // disabled: unregister; enabled and not registered: register; registered
  // with the same server and account: register again when the name (or
  // expiry) changed, else log noChange; otherwise unregister, then register.
  void ReEvaluate(bool enabled, uint32_t registered, bool same, bool changed, void (CMtReg::*reg)(),
                  void (CMtReg::*unreg)(), const char* noChange);
  // The end of every registration: posts the protocol's request just built
  // (with the user flag) to the protocol side, marks the protocol not
  // registered until its result, stops its retry and restarts the retry
  // count when the request differs from `old`, the one sent before.
  void SendRegistReq(uint32_t protocol, const mt::TMtRegistReq& old);
  // The unregistration of a protocol: the post, the state cleared, `log`
  // (an INFO line), the registered flag false, the retries ended.
  void UnRegister(uint32_t protocol, const char* log);

  static const TMtMsgRoute<CMtReg> kRoutes[];
  static const TMtTimerRoute<CMtReg> kTimers[];

  // One row per protocol (1, 2, 5): its state members, unreachable reason,
  // retry timer, data-store key, settings key and log texts.
  struct TProtoRow;
  static const TProtoRow kProtoRows[3];
  static const TProtoRow* FindProtoRow(uint32_t protocol);

  // The schema records of the object (settings last applied, names, the
  // requests last sent, the network information), kept out of this header.
  struct TRecords;
  std::unique_ptr<TRecords> m_ptRec;

  uint32_t m_bGKRegisted = 0;
  uint32_t m_bSipRegisted = 0;
  uint32_t m_bRtcRegisted = 0;
  uint32_t m_emGkFailReason = 0;
  uint32_t m_emSipFailReason = 0;
  uint32_t m_emRtcFailReason = 0;
  uint32_t m_bUIReg = 1;  // the first result after start is always shown
  uint32_t m_dwSipUnreachableNum = 0;
  uint32_t m_dwGkUnreachableNum = 0;
  uint32_t m_dwRtcUnreachableNum = 0;
  uint32_t m_bUseGkUsb = 0;
};

// Ev_MT_BLL_Conf_RegResult_Ntf with TU32 protocol, TBOOL32 success and
// TU32 reason, mode 2 (the login module uses it too).
void PostRegResultNtf(uint32_t protocol, bool success, uint32_t reason);
// Ev_MT_Svr_State_Ntf with the server type (EmServerType) and the state
// (EmServerState), mode 2 (the login module uses it too).
void PostSvrStateNtf(const mt::TU32& svrType, const mt::TU32& svrState);
void PostSvrStateNtf(uint32_t svrType, uint32_t svrState);
// The received message renamed to Ev_MT_BLL_Conf_RegResult_Ntf, session id
// emptied, bodies as received, mode 2.
void ForwardRegResultNtf(CMtMsg& msg);
