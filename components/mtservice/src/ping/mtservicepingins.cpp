// The instance of "pingtest".

#include "ping/mtservicepingins.h"

#include "mtlog/mtlog.h"
#include "mtservicelog.h"
#include "ping/mtservicepinghandler.h"

uint32_t CMtServicePingIns::InsInit(uint32_t /*initParam*/) {
  CMtServicePingHandler* handler = CMtServicePingHandler::GetInstance();
  (void)handler->Init();  // a failure is logged
  if (handler->InitRoutes(ZurMakeIID(GetAppID(), GetInsID())) != 1) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServicePingIns]subscribe failed\n");
  }
  return 1;
}

void CMtServicePingIns::InsExit() { CMtServicePingHandler::Release(); }

uint32_t CMtServicePingIns::MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  MT_LOG_INFO(kMdlMtService, "[CMtServicePingIns]MessageProc.....\n");
  (void)CMtServicePingHandler::GetInstance()->HandleMsg(msg, srcId, srcNode);
  return 1;
}
