#pragma once
// IMtNetwork: the member of a session's base function set for network settings, routes, Wi-Fi, PPPoE, mobile data, ping tests.

#include "mtapi/mtapi_imtobject.h"

class IMtNetwork : public IMtApiIF {
 public:
#include "gen_CMtNetwork.inc"
};

class CMtNetwork final : public IMtNetwork {
 public:
  uint32_t Init(void* context) override;
  uint32_t Exit() override;
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;
};
