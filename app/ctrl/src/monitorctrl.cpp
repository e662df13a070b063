// CMonitorCtrl (see monitorctrl.h).

#include "mtc/ctrl/monitorctrl.h"

CMonitorCtrl::CMonitorCtrl() {
  RegisterTableHandlers();
}

CMonitorCtrl::~CMonitorCtrl() = default;
