// Module 6: the diagnose module, its map and the information requests.

#include "modules/mtservicediagnosehandler.h"

#include "mtlog/mtlog.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"

uint32_t g_bServiceDiagnoseDebug = 0;
uint16_t g_wDiagUdpBasePort = 0;

void SetServiceDiagnoseDebug(uint32_t bDebug) {
  g_bServiceDiagnoseDebug = bDebug;
  MT_LOG_INFO(kMdlMtService, "[mtservicediagnosedebug] g_bServiceDiagnoseDebug(%s)\n", bDebug != 0 ? "TRUE" : "FALSE");
}

CMtServiceDiagnoseHandler::CMtServiceDiagnoseHandler(CAbstractIns* ins) : CMtServiceModule(ins) {}

void CMtServiceDiagnoseHandler::Init() { BuildMsgMap(); }

void CMtServiceDiagnoseHandler::BuildMsgMap() {
  (void)RegTimerHandler(kDiagStepTimer, &CMtServiceDiagnoseHandler::OnDiagStepTimeout);
}

uint32_t CMtServiceDiagnoseHandler::OnGetMTRunTimeReq(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceDiagnoseHandler::OnGetTerInfoReq(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceDiagnoseHandler::GetCodecStatisReq(CMtMsg*, uint32_t, uint32_t) { return 0; }
uint32_t CMtServiceDiagnoseHandler::GetMTSrvInfoReq(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceDiagnoseHandler::OnGetLocalLoopStateReq(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceDiagnoseHandler::OnCodecRibbonTestCmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceDiagnoseHandler::OnGetIsDbgCfgExistReq(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceDiagnoseHandler::GetSvrState(const mt::TMtSvrStateTable&, uint32_t) { return 0; }
