#pragma once
// CMtUpgradeHandler: turns the upgrade commands of the bus into calls of the
// upgrade controller (upgrade_ctrl.h), reports the component's start and
// keep-alive, and holds the product-test upload controller.

#include <cstdint>

#include "mtabstractinstance/mtabstractinstance.h"
#include "structcfg.pb.h"

inline constexpr uint32_t UPGRADE_TIMER_KEEPALIVE = 29412;
inline constexpr uint32_t kUpgradeKeepAliveMs = 15000;

class CMtUpgradeHandler;

// Grants the product test's upload of an upgrade file to a path.
class CProductTestUpgradeCtrl {
 public:
  uint32_t OnUploadUpgradeFileReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUploadUpgradeFileResultNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStartProductTestUpgradeCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  uint32_t m_bBusy = 0;
  char m_achPath[257] = {};
};

class CMtUpgradeHandler : public CAbstractMsgHandler {
 public:
  explicit CMtUpgradeHandler(CInstance* owner);
  ~CMtUpgradeHandler() override;

  // The name map first, then the product-test controller's.
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  using CAbstractMsgHandler::HandleMsg;

  // Start-up: the start result, the keep-alive timer (the instance then subscribes).
  void NotifyStart();
  // Exit: the end result, the timer stopped.
  void NotifyEnd();

  uint32_t OnCheckUpgradeCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCancelCheckUpgradeCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStartDownloadUpgradeFileCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCancelDownloadUpgradeFileCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStartUpgradeCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDownloadStateChangedNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnResumeUpgradeCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetIpByDNSInfoRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnKeepAliveTimer(CMessage* msg);

  void DoCheckUpgrade(mt::TMTUpgradeClientInfo info);

 private:
  mt::TMTUpgradeClientInfo m_tClientInfo;
  CProductTestUpgradeCtrl* m_pcProductTest;

  static const TMtMsgRoute<CMtUpgradeHandler> kRoutes[];
  static const TMtTimerRoute<CMtUpgradeHandler> kTimers[];
};
