// CCallHistoryCtrl (see callhistoryctrl.h).

#include "mtc/ctrl/callhistoryctrl.h"

CCallHistoryCtrl::CCallHistoryCtrl() {
  RegisterTableHandlers();
}

CCallHistoryCtrl::~CCallHistoryCtrl() = default;
