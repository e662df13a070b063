// Module 4: the video-on-demand bridge (stand-in).

#include "modules/mtservicevodhandler.h"

CMtServiceVodHandler* CMtServiceVodHandler::s_pInstance = nullptr;

CMtServiceVodHandler* CMtServiceVodHandler::GetInstance() {
  if (s_pInstance == nullptr) s_pInstance = new CMtServiceVodHandler();
  return s_pInstance;
}

void CMtServiceVodHandler::Init() {}

void CMtServiceVodHandler::Exit() {
  ExitRoutes();
  CMtServiceVodHandler* self = s_pInstance;
  s_pInstance = nullptr;
  delete self;
}
