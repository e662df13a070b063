// CConfCtrl (see confctrl.h).

#include "mtc/ctrl/confctrl.h"

CConfCtrl::CConfCtrl() {
  RegisterTableHandlers();
}

CConfCtrl::~CConfCtrl() = default;
