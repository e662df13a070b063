#pragma once
// Registration of the terminal with the RTC platform: the register and
// unregister commands of the terminal service, the adapter's answers,
// disconnect and redirect notices, and the keep-alive that re-registers at
// the interval the server grants.

#include <cstdint>
#include <string>

#include "mtabstractinstance/mtabstractinstance.h"
#include "rtcadapter/rtcbodies.h"

class CMtRtcReg : public CAbstractMsgHandler {
 public:
  // Registration states.
  enum : uint32_t {
    emRegIdle = 0,
    emRegRegistering = 1,
    emRegFailed = 2,
    emRegRegistered = 3,
    emRegUnRegistering = 4,
  };

  explicit CMtRtcReg(CInstance* owner);
  ~CMtRtcReg() override;

  // Builds the message and timer maps and subscribes the six names.
  void BuildMsgMap();
  // mtrtcshowreg.
  void Dump() const;

  uint32_t RegState() const { return m_emRegState; }
  int RegHandle() const { return m_nRegHandle; }
  const TRtcRegReq& RegInfo() const { return m_tRegInfo; }
  uint32_t TimeToLive() const { return m_nTimetoLive; }
  uint32_t KeepaliveTimeouts() const { return m_dwKeepaliveTimeouts; }

 private:
  // Route tables (mtrtcreg.cpp): bus names (subscribed by InitRoutes), then the
  // binding's names (bound after the subscription), then the timers.
  static const TMtMsgRoute<CMtRtcReg> kBusRoutes[];
  static const TMtMsgRoute<CMtRtcReg> kSelfRoutes[];
  static const TMtTimerRoute<CMtRtcReg> kTimers[];

  uint32_t OnRtcRegistCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcUnRegistCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcRegistNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcUnRegistNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcDisconnectNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcRedirectNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnRtcKeepaliveTimer(CMessage* msg);
  int OnWaitRtcRegRspTimer(CMessage* msg);
  int OnWaitRtcKeepaliveRegRspTimer(CMessage* msg);

  // Ev_Mtpa_RegResult_Ntf (bRtcReg) or Ev_Mtpa_UnRegResult_Ntf with the
  // adapter reason converted.
  void NotifyRtcRegResult(bool bRtcReg, bool bSuccess, uint32_t nReason);
  // Sends m_tRegInfo as register_req on the current handle; the adapter's result.
  int SendRegRequest();
  void ResetRegInfo();
  // The record bytes of an adapter event on the registration's own handle
  // (body 1); null, logged, for a missing handle or record or another handle.
  const std::string* OwnRegRecord(const CMtMsg& msg, const char* caller) const;

  uint32_t m_emRegState = emRegIdle;
  uint32_t m_dwAppHandle = 0;
  int m_nRegHandle = -1;
  TRtcRegReq m_tRegInfo{};
  uint32_t m_nTimetoLive = 0;
  uint32_t m_dwKeepaliveTimeouts = 0;
  uint32_t m_dwLastIp = 0;  // IPv4 address (emMt_Rt_NetUsedInfo) at the last request
  std::string m_strSentReq;  // the TMtRegistReq (encoded) of the registration last sent
};
