// CServiceCfgCtrl (see servicecfgctrl.h): the requests written by hand.

#include "mtc/ctrl/servicecfgctrl.h"

#include <cstring>

#include "ctrlprint.h"
#include "mtapi/mtapi_features.h"

namespace {

constexpr size_t kAliasBuffer = 64;  // 63 characters and the terminating zero

// The caller's alias in buf, passed on as *pass (null stays null: the entry
// function answers a missing text). False, with one warning, for an alias
// longer than 63 characters.
bool TakeAlias(const char* operation, const char* alias, char (&buf)[kAliasBuffer], const char** pass) {
  std::memset(buf, 0, sizeof buf);
  *pass = nullptr;
  if (alias == nullptr) return true;
  const size_t n = strnlen(alias, kAliasBuffer);
  if (n == kAliasBuffer) {
    mtc::ctrl::CtrlWarn("[CServiceCfgCtrl::%s] module alias longer than %zu characters refused", operation,
                        kAliasBuffer - 1);
    return false;
  }
  std::memcpy(buf, alias, n);
  *pass = buf;
  return true;
}

// The entry function with the caller's alias as TakeAlias passes it on; 1
// (nothing sent) for an alias it refuses.
uint32_t ForwardAlias(const char* operation, const char* alias, uint32_t dwSessionId,
                      uint32_t (*entry)(const char*, uint32_t)) {
  char buf[kAliasBuffer];
  const char* pass = nullptr;
  if (!TakeAlias(operation, alias, buf, &pass)) return 1;
  return entry(pass, dwSessionId);
}

}  // namespace

CServiceCfgCtrl::CServiceCfgCtrl() { CServiceCfgCtrl::RegisterHandlers(); }

CServiceCfgCtrl::~CServiceCfgCtrl() = default;

void CServiceCfgCtrl::RegisterHandlers() { RegisterTableHandlers(); }

uint32_t CServiceCfgCtrl::SrvStartCmd(const char* a0, uint32_t dwSessionId) {
  return ForwardAlias("SrvStartCmd", a0, dwSessionId, ZrtMt_SrvStartCmd);
}

uint32_t CServiceCfgCtrl::SrvEndCmd(const char* a0, uint32_t dwSessionId) {
  return ForwardAlias("SrvEndCmd", a0, dwSessionId, ZrtMt_SrvEndCmd);
}

uint32_t CServiceCfgCtrl::SrvDelSrvDefListCmd(const char* a0, uint32_t dwSessionId) {
  return ForwardAlias("SrvDelSrvDefListCmd", a0, dwSessionId, ZrtMt_SrvDelSrvDefListCmd);
}
