#pragma once
// The requests of the login model whose forwarders the adapters do not carry
// yet. Each one calls the adapter's forwarder once the adapter has it; until
// then it calls the client-API entry on session 1 itself when the API has
// one, and otherwise answers 1 with a log line (the login goes on as for a
// failed request).

#include <cstdint>

struct TDCSRegInfo_Api;

namespace orb::loginfwd {

uint32_t RestGetPlatformAccountTokenReq(const char* address);
uint32_t GetAPIVersionReq(uint32_t apiType);
uint32_t DCSLogoutReq();
uint32_t DCSLoginSrvReq(const TDCSRegInfo_Api& reg);
uint32_t ImIosSetTempPathCmd(uint32_t handle, const char* path);
uint32_t ImSetFileSavePathReq(uint32_t handle, const char* path);
// The account query: the user name in its first field.
uint32_t RestGetAccountInfoReq(const char* userName);
// CConfigCtrl::SetAnswerModeCfg on session 1.
uint32_t SetAnswerModeCfg(uint32_t mode);

}  // namespace orb::loginfwd
