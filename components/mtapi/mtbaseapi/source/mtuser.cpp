#include "mtuser.h"

#include "mtapi_factory.h"

uint32_t CMtUser::Init(void*) {
  InitFunctionObject();
  RegMsgHandlers();
  return 0;
}

uint32_t CMtUser::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtUser::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) {
  return QueryOwnInterface(IID_IMtUser, iid, out);
}

IMtApiIF* NewMtUser(void*) { return new CMtUser; }
