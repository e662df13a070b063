// CMtLocDataShare's frame: construction, Init, Exit, QueryInterface and the
// factory's constructor. The getters are in mtlocdateshare_rows.cpp
// (generated) and mtlocdateshare_special.cpp.

#include "mtlocdateshare.h"

#include "mtapi_factory.h"

uint32_t CMtLocDataShare::Init(void* /*context: the application type, not used*/) {
  InitFunctionObject(1, "MDL_MTAPI_BS");
  return RegMsgHandlers();
}

uint32_t CMtLocDataShare::Exit() {
  ClearMsgHandlers();
  return 0;
}

// The IMtDataShare id and the root id only: a local session has no
// IMtRmtDataShare.
uint32_t CMtLocDataShare::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t /*sessionId*/) {
  return QueryOwnInterface(IID_IMtDataShare, iid, out);
}

IMtApiIF* NewMtLocDataShare(void* /*context*/) { return new CMtLocDataShare(); }
