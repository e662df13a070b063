// CCallInfoCtrl (see callinfoctrl.h).

#include "mtc/ctrl/callinfoctrl.h"

CCallInfoCtrl::CCallInfoCtrl() {
  RegisterTableHandlers();
}

CCallInfoCtrl::~CCallInfoCtrl() = default;
