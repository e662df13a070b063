#include "mtcommon.h"

#include "mtapi_factory.h"

uint32_t CMtCommon::Init(void*) {
  InitFunctionObject();
  RegMsgHandlers();
  return 0;
}

uint32_t CMtCommon::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtCommon::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) {
  return QueryOwnInterface(IID_IMtCommon, iid, out);
}

IMtApiIF* NewMtCommon(void*) { return new CMtCommon; }
