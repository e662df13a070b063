// Module 14: the data-conference bridge (stand-in).

#include "modules/mtservicedcshandler.h"

CMtServiceDcsHandler* CMtServiceDcsHandler::s_pInstance = nullptr;

CMtServiceDcsHandler* CMtServiceDcsHandler::GetInstance() {
  if (s_pInstance == nullptr) s_pInstance = new CMtServiceDcsHandler();
  return s_pInstance;
}

void CMtServiceDcsHandler::Init() {}

void CMtServiceDcsHandler::Exit() {
  ExitRoutes();
  CMtServiceDcsHandler* self = s_pInstance;
  s_pInstance = nullptr;
  delete self;
}
