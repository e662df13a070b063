// The login model's requests whose forwarders the adapters lack so far.
#include "loginmodel_forward.h"

#include <string>

#include "mtapi/apistruct_structdcs.h"
#include "mtapi/mtapi_im_entries.h"
#include "mtapi/mtapi_mg_entries.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/dcsctrl.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/rmtcontactctrl.h"
#include "orb/modelhelpers.h"

namespace orb::loginfwd {

namespace {

constexpr uint32_t kFwdSession = 1;

uint32_t FwdMissing(const char* what) {
  ConsoleLog(std::string("LoginModel: no forwarder for ") + what + ", request not sent");
  return 1;
}

// The adapter's forwarder when it has one (the template keeps the check
// for a member that may not be there yet).
template <class C>
uint32_t FwdToken(C* c, const char* address) {
  if constexpr (requires { c->RestGetPlatformAccountTokenReq(address); }) {
    return c->RestGetPlatformAccountTokenReq(address);
  } else {
    return ZrtMt_RestGetPlatformAccountTokenReq(address, kFwdSession);
  }
}
template <class C>
uint32_t FwdApiVersion(C* c, uint32_t type) {
  if constexpr (requires { c->GetAPIVersionReq(type); }) {
    return c->GetAPIVersionReq(type);
  } else {
    return ZrtMt_GetAPIVersionReq(type, kFwdSession);
  }
}
template <class C>
uint32_t FwdDcsLogout(C* c) {
  if constexpr (requires { c->DCSLogoutReq(); }) {
    return c->DCSLogoutReq();
  } else {
    return FwdMissing("CDcsCtrl::DCSLogoutReq");
  }
}
template <class C, class R>
uint32_t FwdDcsLogin(C* c, const R& reg) {
  if constexpr (requires { c->DCSLoginSrvReq(&reg); }) {
    return c->DCSLoginSrvReq(&reg);
  } else if constexpr (requires { c->DCSLoginSrvReq(reg); }) {
    return c->DCSLoginSrvReq(reg);
  } else {
    return FwdMissing("CDcsCtrl::DCSLoginSrvReq");
  }
}
template <class C>
uint32_t FwdTempPath(C* c, uint32_t handle, const char* path) {
  if constexpr (requires { c->ImIosSetTempPathCmd(handle, path); }) {
    return c->ImIosSetTempPathCmd(handle, path);
  } else {
    return ZrtMt_ImIosSetTempPathCmd(handle, path, kFwdSession);
  }
}
template <class C>
uint32_t FwdSavePath(C* c, uint32_t handle, const char* path) {
  if constexpr (requires { c->ImSetFileSavePathReq(handle, path); }) {
    return c->ImSetFileSavePathReq(handle, path);
  } else {
    return ZrtMt_ImSetFileSavePathReq(handle, path, kFwdSession);
  }
}
template <class C>
uint32_t FwdAccountInfo(C* c, const char* user) {
  if constexpr (requires { c->RestGetAccountInfoReq(user); }) {
    return c->RestGetAccountInfoReq(user);
  } else {
    return FwdMissing("CRmtContactCtrl::RestGetAccountInfoReq");
  }
}
template <class C>
uint32_t FwdAnswerMode(C* c, uint32_t mode) {
  if constexpr (requires { c->SetAnswerModeCfg(mode); }) {
    return c->SetAnswerModeCfg(mode);
  } else {
    return c->SetAnswerModeCfgCmd(mode, kFwdSession);
  }
}

}  // namespace

uint32_t RestGetPlatformAccountTokenReq(const char* address) {
  CMtEntityCtrl* owner = MtEntityPtr();
  return owner ? FwdToken(owner->GetMeetingCtrl(), address) : 1;
}

uint32_t GetAPIVersionReq(uint32_t apiType) {
  CMtEntityCtrl* owner = MtEntityPtr();
  return owner ? FwdApiVersion(owner->GetMeetingCtrl(), apiType) : 1;
}

uint32_t DCSLogoutReq() {
  CMtEntityCtrl* owner = MtEntityPtr();
  return owner ? FwdDcsLogout(owner->GetDcsCtrl()) : 1;
}

uint32_t DCSLoginSrvReq(const TDCSRegInfo_Api& reg) {
  CMtEntityCtrl* owner = MtEntityPtr();
  return owner ? FwdDcsLogin(owner->GetDcsCtrl(), reg) : 1;
}

uint32_t ImIosSetTempPathCmd(uint32_t handle, const char* path) {
  CMtEntityCtrl* owner = MtEntityPtr();
  return owner ? FwdTempPath(owner->GetImCtrl(), handle, path) : 1;
}

uint32_t ImSetFileSavePathReq(uint32_t handle, const char* path) {
  CMtEntityCtrl* owner = MtEntityPtr();
  return owner ? FwdSavePath(owner->GetImCtrl(), handle, path) : 1;
}

uint32_t RestGetAccountInfoReq(const char* userName) {
  CMtEntityCtrl* owner = MtEntityPtr();
  return owner ? FwdAccountInfo(owner->GetRmtContactCtrl(), userName) : 1;
}

uint32_t SetAnswerModeCfg(uint32_t mode) {
  CMtEntityCtrl* owner = MtEntityPtr();
  return owner ? FwdAnswerMode(owner->GetConfigCtrl(), mode) : 1;
}

}  // namespace orb::loginfwd
