// CRmtContactCtrl (see rmtcontactctrl.h).

#include "mtc/ctrl/rmtcontactctrl.h"

#include "ctrlprint.h"

CRmtContactCtrl::CRmtContactCtrl() {
  RegisterTableHandlers();
}

CRmtContactCtrl::~CRmtContactCtrl() = default;

uint32_t CRmtContactCtrl::RestGetAccountInfoReq(const TMTAccountManagerSystem_Api* /*account*/) {
  mtc::ctrl::CtrlInfo("CRmtContactCtrl::RestGetAccountInfoReq: no remote-contact API, not sent");
  return 1;
}
