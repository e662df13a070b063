// CLoginCtrl (see loginctrl.h).

#include "mtc/ctrl/loginctrl.h"

CLoginCtrl::CLoginCtrl() {
  RegisterTableHandlers();
}

CLoginCtrl::~CLoginCtrl() = default;
