#pragma once
// IMtNetwork: the member of a session's base function set for network settings, routes, Wi-Fi, PPPoE, mobile data, ping tests.
//
// No entry function reaches it: a client queries the session's base
// function set for IID_IMtNetwork. Its operations post one request or
// command each on the session; its message map turns the answers and
// notifications into observer events. Seven states are kept for the
// synchronous getters: written by the handlers on the API task, copied out
// by the getters on the caller's thread, both under the object lock.

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structnet.h"
#include "mtapi/mtapi_imtobject.h"

class IMtNetwork : public IMtApiIF {
 public:
#include "mtapi/gen_CMtNetwork.inc"

  // The kept states, each a copy taken under the object lock (all zero
  // before the first message that carries it).
  virtual TPPPoEState_Api GetPPPoELinkState() const;
  virtual TWifiScanResultList_Api GetWifiScanResult() const;
  virtual TWifiCurDetailInfo_Api GetWifiLinkState() const;
  virtual TWifiStatisInfo_Api GetWifiStatisInfo() const;
  virtual TMTTime_Api GetSysDataTime() const;
  virtual TMTNTPInfo_Api GetNTPSvrParam() const;
  virtual TWifiWirelessScreenInfo_Api GetWirelessScreenInfo() const;

 protected:
  // Guarded by ObjectLock(); each overwritten whole by its handler.
  TPPPoEState_Api m_tPPPoEState{};
  TMTTime_Api m_tSysDataTime{};
  TMTNTPInfo_Api m_tNTPInfo{};
  TWifiScanResultList_Api m_tWifiScanResult{};
  TWifiCurDetailInfo_Api m_tWifiLinkState{};
  TWifiStatisInfo_Api m_tWifiStatisInfo{};
  TWifiWirelessScreenInfo_Api m_tWirelessScreenInfo{};
};

class CMtNetwork final : public IMtNetwork {
 public:
  uint32_t Init(void* context) override;
  uint32_t Exit() override;
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;
};
