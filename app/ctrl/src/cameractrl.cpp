// CCameraCtrl (see cameractrl.h).

#include "mtc/ctrl/cameractrl.h"

CCameraCtrl::CCameraCtrl() {
  RegisterTableHandlers();
}

CCameraCtrl::~CCameraCtrl() = default;
