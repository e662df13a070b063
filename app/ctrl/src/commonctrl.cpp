// CCommonCtrl (see commonctrl.h).

#include "mtc/ctrl/commonctrl.h"

CCommonCtrl::CCommonCtrl() {
  RegisterTableHandlers();
}

CCommonCtrl::~CCommonCtrl() = default;
