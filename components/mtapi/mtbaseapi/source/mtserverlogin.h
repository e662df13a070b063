#pragma once
// IMtServerLogin: the member of a session's base function set for the login traffic: address server, platform API, network-management server, password.

#include "mtapi/mtapi_imtobject.h"

class IMtServerLogin : public IMtApiIF {
 public:
#include "mtapi/gen_CMtServerLogin.inc"
};

class CMtServerLogin final : public IMtServerLogin {
 public:
  uint32_t Init(void* context) override;
  uint32_t Exit() override;
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;
};
