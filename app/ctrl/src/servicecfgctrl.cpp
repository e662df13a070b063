// CServiceCfgCtrl (see servicecfgctrl.h).

#include "mtc/ctrl/servicecfgctrl.h"

#include <cstdio>

#include "mtapi/mtapi_features.h"

CServiceCfgCtrl::CServiceCfgCtrl() {
  RegisterTableHandlers();
}

CServiceCfgCtrl::~CServiceCfgCtrl() = default;

uint32_t CServiceCfgCtrl::SrvStartCmd(const char* a0, uint32_t dwSessionId) {
  // The alias travels in a 64-byte buffer.
  char alias[64] = {};
  if (a0 != nullptr) std::snprintf(alias, sizeof alias, "%s", a0);
  return ZrtMt_SrvStartCmd(alias, dwSessionId);
}
