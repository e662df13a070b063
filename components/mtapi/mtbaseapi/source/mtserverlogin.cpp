#include "mtserverlogin.h"

#include "mtapi_factory.h"

uint32_t CMtServerLogin::Init(void*) {
  InitFunctionObject();
  RegMsgHandlers();
  return 0;
}

uint32_t CMtServerLogin::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtServerLogin::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) {
  return QueryOwnInterface(IID_IMtServerLogin, iid, out);
}

IMtApiIF* NewMtServerLogin(void*) { return new CMtServerLogin; }
