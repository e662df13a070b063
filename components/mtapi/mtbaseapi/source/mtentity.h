#pragma once
// IMtEntity: the member of a session's base function set for upgrade checks and downloads, system reset and sleep control.

#include "mtapi/mtapi_imtobject.h"

class IMtEntity : public IMtApiIF {
 public:
#include "gen_CMtEntity.inc"
};

class CMtEntity final : public IMtEntity {
 public:
  uint32_t Init(void* context) override;
  uint32_t Exit() override;
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;
};
