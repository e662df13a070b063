// CRmtContactCtrl (see rmtcontactctrl.h).

#include "mtc/ctrl/rmtcontactctrl.h"

#include "mtapi/mtapi_cm.h"

CRmtContactCtrl::CRmtContactCtrl() {
  RegisterTableHandlers();
}

CRmtContactCtrl::~CRmtContactCtrl() = default;

uint32_t CRmtContactCtrl::RestGetAccountInfoReq(const TMTAccountManagerSystem_Api* account, uint32_t dwSessionId) {
  return ZrtMt_RestGetAccountInfoReq(account, dwSessionId);
}
