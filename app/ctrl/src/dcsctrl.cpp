// CDcsCtrl (see dcsctrl.h).

#include "mtc/ctrl/dcsctrl.h"

#include "ctrlprint.h"

CDcsCtrl::CDcsCtrl() {
  RegisterTableHandlers();
  m_serialQueue = mtc::platform::DispatchQueue::serial("com.quorvan.mtc.DcsSerialQueue");
}

CDcsCtrl::~CDcsCtrl() = default;

uint32_t CDcsCtrl::DCSLoginSrvReq(const TDCSRegInfo_Api* /*reg*/) {
  mtc::ctrl::CtrlInfo("CDcsCtrl::DCSLoginSrvReq: no data-conference API, not sent");
  return 1;
}

uint32_t CDcsCtrl::DCSLogoutReq() {
  mtc::ctrl::CtrlInfo("CDcsCtrl::DCSLogoutReq: no data-conference API, not sent");
  return 1;
}
