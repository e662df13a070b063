// CConfigCtrl (see configctrl.h).

#include "mtc/ctrl/configctrl.h"

CConfigCtrl::CConfigCtrl() {
  RegisterTableHandlers();
}

CConfigCtrl::~CConfigCtrl() = default;
