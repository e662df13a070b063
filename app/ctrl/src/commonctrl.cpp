// CCommonCtrl (see commonctrl.h).

#include "mtc/ctrl/commonctrl.h"

CCommonCtrl::CCommonCtrl() { CCommonCtrl::RegisterHandlers(); }

CCommonCtrl::~CCommonCtrl() = default;

void CCommonCtrl::RegisterHandlers() { RegisterTableHandlers(); }
