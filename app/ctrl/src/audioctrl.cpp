// CAudioCtrl (see audioctrl.h).

#include "mtc/ctrl/audioctrl.h"

CAudioCtrl::CAudioCtrl() {
  RegisterTableHandlers();
}

CAudioCtrl::~CAudioCtrl() = default;
