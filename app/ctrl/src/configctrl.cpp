// CConfigCtrl (see configctrl.h): the members that do more than forward.

#include "mtc/ctrl/configctrl.h"

#include <cstring>

#include "ctrlprint.h"
#include "mtstackctrl/mtstackctrl.h"

namespace {
// The stack keeps a base directory in 128 bytes with its zero.
constexpr size_t kBasePathMax = 127;
}  // namespace

CConfigCtrl::CConfigCtrl() {
  RegisterTableHandlers();
}

CConfigCtrl::~CConfigCtrl() = default;

uint32_t CConfigCtrl::SetMtBasePath(const char* pchPath, uint32_t dwKind) {
  if (pchPath != nullptr) {
    const size_t len = strnlen(pchPath, kBasePathMax + 1);
    if (len > kBasePathMax) {
      mtc::ctrl::CtrlWarn("[CConfigCtrl::SetMtBasePath] kind %u: a path of more than %zu characters is refused",
                          dwKind, kBasePathMax);
      return 1;
    }
  }
  return static_cast<uint32_t>(MtStackSetBaseDir(pchPath, dwKind != 0 ? 1 : 0));
}

uint32_t CConfigCtrl::GetMtSysDirPath(uint32_t dwType, char* pchBuf, uint32_t dwLen, uint32_t dwLogFlag) {
  return static_cast<uint32_t>(MtStackGetSysDirPath(dwType, pchBuf, dwLen, dwLogFlag != 0 ? 1 : 0));
}
