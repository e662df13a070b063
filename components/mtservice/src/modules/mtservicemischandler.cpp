// Module 12: the miscellaneous module (stand-in).

#include "modules/mtservicemischandler.h"

CMtServiceMiscHandler* CMtServiceMiscHandler::s_pInstance = nullptr;

CMtServiceMiscHandler* CMtServiceMiscHandler::GetInstance() {
  if (s_pInstance == nullptr) s_pInstance = new CMtServiceMiscHandler();
  return s_pInstance;
}

void CMtServiceMiscHandler::Init() {}

void CMtServiceMiscHandler::Exit() {
  ExitRoutes();
  CMtServiceMiscHandler* self = s_pInstance;
  s_pInstance = nullptr;
  delete self;
}
