// CRmtContactCtrl (see rmtcontactctrl.h).

#include "mtc/ctrl/rmtcontactctrl.h"

CRmtContactCtrl::CRmtContactCtrl() {
  RegisterTableHandlers();
}

CRmtContactCtrl::~CRmtContactCtrl() = default;
