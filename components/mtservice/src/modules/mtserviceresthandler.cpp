// Module 3: the REST bridge (stand-in).

#include "modules/mtserviceresthandler.h"

CMtServiceRestHandler* CMtServiceRestHandler::s_pInstance = nullptr;

CMtServiceRestHandler* CMtServiceRestHandler::GetInstance(CAbstractIns* ins) {
  if (s_pInstance == nullptr) s_pInstance = new CMtServiceRestHandler(ins);
  return s_pInstance;
}

void CMtServiceRestHandler::Init() {}

void CMtServiceRestHandler::Exit() {
  ExitRoutes();
  CMtServiceRestHandler* self = s_pInstance;
  s_pInstance = nullptr;
  delete self;
}
