#include "mtagent.h"

#include "mtapi_factory.h"

uint32_t CMtAgent::Init(void*) {
  InitFunctionObject();
  RegMsgHandlers();
  return 0;
}

uint32_t CMtAgent::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtAgent::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) {
  return QueryOwnInterface(IID_IMtAgent, iid, out);
}

IMtApiIF* NewMtAgent(void*) { return new CMtAgent; }
