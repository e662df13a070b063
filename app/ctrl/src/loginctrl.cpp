// CLoginCtrl (see loginctrl.h): the requests written by hand.

#include "mtc/ctrl/loginctrl.h"

#include <atomic>
#include <cstring>

#include "mtapi/mtapi_features.h"

namespace {

std::atomic<void (*)(const char*, const void*, size_t)> g_wipedCopyHook{nullptr};

// Wipes the adapter's copy of a record with a password (a wipe the compiler
// keeps although the copy is not read again).
template <class T>
void WipeCopy(const char* operation, T& copy) {
  explicit_bzero(&copy, sizeof copy);
  if (auto* hook = g_wipedCopyHook.load()) hook(operation, &copy, sizeof copy);
}

}  // namespace

CLoginCtrl::CLoginCtrl() {
  RegisterTableHandlers();
}

CLoginCtrl::~CLoginCtrl() = default;

void CLoginCtrl::SetWipedCopyHookForTest(void (*hook)(const char*, const void*, size_t)) {
  g_wipedCopyHook.store(hook);
}

uint32_t CLoginCtrl::LoginApsSvrCmd(TMtApsLoginParam_Api tParam) {
  const uint32_t result = ZrtMt_LoginApsSvrCmd(1, tParam);
  WipeCopy("LoginApsSvrCmd", tParam);
  return result;
}

uint32_t CLoginCtrl::SetNMSCfgCmd(TMtNMSAddr_Api tAddr) { return ZrtMt_SetNMSCfgCmd(1, tAddr); }

uint32_t CLoginCtrl::UpdatePasswordReq(TModifyPwd_Api tPwd) {
  const uint32_t result = ZrtMt_UpdatePasswordReq(1, tPwd);
  WipeCopy("UpdatePasswordReq", tPwd);
  return result;
}

uint32_t CLoginCtrl::LoginPlatformAPIReq(const TMTWeiboLogin_Api* a0) {
  if (a0 == nullptr) return ZrtMt_LoginPlatformAPIReq(nullptr, 1);  // the entry function answers the missing record
  TMTWeiboLogin_Api copy;
  std::memcpy(&copy, a0, sizeof copy);
  const uint32_t result = ZrtMt_LoginPlatformAPIReq(&copy, 1);
  WipeCopy("LoginPlatformAPIReq", copy);
  return result;
}
