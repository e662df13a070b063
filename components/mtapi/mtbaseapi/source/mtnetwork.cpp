#include "mtnetwork.h"

#include "mtapi_factory.h"

uint32_t CMtNetwork::Init(void*) {
  InitFunctionObject();
  RegMsgHandlers();
  return 0;
}

uint32_t CMtNetwork::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtNetwork::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) {
  return QueryOwnInterface(IID_IMtNetwork, iid, out);
}

IMtApiIF* NewMtNetwork(void*) { return new CMtNetwork; }
