#pragma once
// IMtserviceCtrl: the member of a session's base function set for the terminal's service components: start, end, bind, definitions, the data store's re-initialisation.

#include "mtapi/mtapi_imtobject.h"

class IMtserviceCtrl : public IMtApiIF {
 public:
#include "mtapi/gen_CMtserviceCtrl.inc"
};

class CMtserviceCtrl final : public IMtserviceCtrl {
 public:
  uint32_t Init(void* context) override;
  uint32_t Exit() override;
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;
};
