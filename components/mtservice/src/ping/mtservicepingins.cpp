// The instance of "pingtest".

#include "ping/mtservicepingins.h"

#include "mtlog/mtlog.h"
#include "mtservicelog.h"
#include "ping/mtservicepinghandler.h"

uint32_t CMtServicePingIns::InsInit(uint32_t /*initParam*/) {
  (void)CMtServicePingHandler::GetInstance()->Init();  // a failure is logged
  return 1;
}

void CMtServicePingIns::InsExit() { CMtServicePingHandler::DestroyInstance(); }

uint32_t CMtServicePingIns::MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  MT_LOG_INFO(kMdlMtService, "[CMtServicePingIns]MessageProc.....\n");
  (void)CMtServicePingHandler::GetInstance()->HandleMsg(msg, srcId, srcNode);
  return 1;
}
