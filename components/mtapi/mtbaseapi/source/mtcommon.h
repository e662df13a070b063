#pragma once
// IMtCommon: the member of a session's base function set for system notifications, AI functions, configuration files, certificates and self tests.

#include "mtapi/mtapi_imtobject.h"

class IMtCommon : public IMtApiIF {
 public:
#include "gen_CMtCommon.inc"
};

class CMtCommon final : public IMtCommon {
 public:
  uint32_t Init(void* context) override;
  uint32_t Exit() override;
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;
};
