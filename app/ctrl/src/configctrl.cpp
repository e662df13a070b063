// CConfigCtrl (see configctrl.h): the members that do more than forward.

#include "mtc/ctrl/configctrl.h"

#include <cstring>

#include "ctrlprint.h"
#include "mtapi/mtapi_cfgget.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtstackctrl/mtstackctrl.h"

namespace {
// The stack keeps a base directory in 128 bytes with its zero.
constexpr size_t kBasePathMax = CConfigCtrl::kBasePathMostChars;
// The e-mail buffer the entry function fills.
constexpr uint32_t kEmailBuffer = 50;
}  // namespace

CConfigCtrl::CConfigCtrl() {
  RegisterTableHandlers();
}

CConfigCtrl::~CConfigCtrl() = default;

// A null path skips the length check and goes to the stack as it is. A refused path returns 1
// before the stack is called, so the directory set earlier stays.
uint32_t CConfigCtrl::SetMtBasePath(const char* pchPath, uint32_t dwKind) {
  if (pchPath != nullptr) {
    // Looking one character past the limit is enough to tell a path that just fits from one too
    // long, and the scan stops there however long the text is.
    const size_t len = strnlen(pchPath, kBasePathMax + 1);
    if (len > kBasePathMax) {
      mtc::ctrl::CtrlWarn("[CConfigCtrl::SetMtBasePath] kind %u: a path of more than %zu characters is refused",
                          dwKind, kBasePathMax);
      return 1;
    }
  }
  // The stack gets the kind as 0 or 1: a dwKind of 2 arrives as 1.
  return static_cast<uint32_t>(MtStackSetBaseDir(pchPath, dwKind != 0 ? 1 : 0));
}

uint32_t CConfigCtrl::GetMtSysDirPath(uint32_t dwType, char* pchBuf, uint32_t dwLen, uint32_t dwLogFlag) {
  return static_cast<uint32_t>(MtStackGetSysDirPath(dwType, pchBuf, dwLen, dwLogFlag != 0 ? 1 : 0));
}

uint32_t CConfigCtrl::SetAnswerModeCfgCmd(uint32_t dwMode, uint32_t dwSessionId) {
  const uint32_t mode = dwMode;
  return ZrtMt_CFGSetAnswerModeCfg(&mode, dwSessionId);
}

uint32_t CConfigCtrl::SetSmoothSendCfgCmd(uint32_t dwValue, uint32_t dwSessionId) {
  const uint32_t value = dwValue;
  return ZrtMt_CFGSetSmoothSendCfg(&value, dwSessionId);
}

// The switch goes by address, the type by value, and the session is fixed at 1.
uint32_t CConfigCtrl::SetCommEnableCmd(uint32_t dwType, BOOL32 bEnable) {
  const BOOL32 enable = bEnable;
  return ZrtMt_CFGSetCommEnableCfg(dwType, &enable, 1);
}

uint32_t CConfigCtrl::SetTRtpSamePortCfgCmd(BOOL32 bSamePort) {
  const BOOL32 same = bSamePort;
  return ZrtMt_CFGSetTRtpSamePortCfg(&same, 1);
}

uint32_t CConfigCtrl::SetLogCfgCmd(BOOL32 bLog) { return ZrtMt_CFGSetLogCfg(bLog, 1); }

uint32_t CConfigCtrl::GetEnableZurTelnetRt(bool* pbEnable, uint32_t dwSessionId) {
  BOOL32 value = 0;
  const uint32_t ret = ZrtMt_CFGGetUseZurTelnetCfg(&value, dwSessionId);
  // The low byte alone decides: 1 gives true, 256 gives false. A query that fails without writing
  // leaves the 0 set above, hence false; the returned code tells the two apart.
  if (pbEnable != nullptr) *pbEnable = static_cast<uint8_t>(value) != 0;
  return ret;
}

BOOL32 CConfigCtrl::GetUseHTTPCfg(uint32_t dwSessionId) {
  // With the status dropped, this 0 is the answer when the query fails without writing.
  BOOL32 value = 0;
  (void)ZrtMt_CFGGetUseHTTPCfg(&value, dwSessionId);
  return value;
}

uint32_t CConfigCtrl::GetEmailCfg(std::string* pEmail, uint32_t dwSessionId) {
  char buffer[kEmailBuffer] = {};
  const uint32_t ret = ZrtMt_CFGGetEmailCfg(buffer, kEmailBuffer, dwSessionId);
  // On failure the caller's string keeps its old text. The bounded length also covers a buffer
  // filled to its last byte without a zero: 50 characters are then taken.
  if (ret == 0 && pEmail != nullptr) pEmail->assign(buffer, strnlen(buffer, kEmailBuffer));
  return ret;
}
