#include "mtentity.h"

#include "mtapi_factory.h"

uint32_t CMtEntity::Init(void*) {
  InitFunctionObject();
  RegMsgHandlers();
  return 0;
}

uint32_t CMtEntity::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtEntity::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) {
  return QueryOwnInterface(IID_IMtEntity, iid, out);
}

IMtApiIF* NewMtEntity(void*) { return new CMtEntity; }
