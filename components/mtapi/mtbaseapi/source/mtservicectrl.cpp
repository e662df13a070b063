#include "mtservicectrl.h"

#include "mtapi_factory.h"

uint32_t CMtserviceCtrl::Init(void*) {
  InitFunctionObject();
  RegMsgHandlers();
  return 0;
}

uint32_t CMtserviceCtrl::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtserviceCtrl::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) {
  return QueryOwnInterface(IID_IMtserviceCtrl, iid, out);
}

IMtApiIF* NewMtServiceCtrl(void*) { return new CMtserviceCtrl; }
