#pragma once
// IMtAgent: the member of a session's base function set for the network-management agent: log packing, performance, capture, server reports.

#include "mtapi/mtapi_imtobject.h"

class IMtAgent : public IMtApiIF {
 public:
#include "mtapi/gen_CMtAgent.inc"
};

class CMtAgent final : public IMtAgent {
 public:
  uint32_t Init(void* context) override;
  uint32_t Exit() override;
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;
};
