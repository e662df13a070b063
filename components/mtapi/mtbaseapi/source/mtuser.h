#pragma once
// IMtUser: the member of a session's base function set for the terminal's users, the MTC logout, dynamic passwords and login lock states.

#include "mtapi/mtapi_imtobject.h"

class IMtUser : public IMtApiIF {
 public:
#include "gen_CMtUser.inc"
};

class CMtUser final : public IMtUser {
 public:
  uint32_t Init(void* context) override;
  uint32_t Exit() override;
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;
};
