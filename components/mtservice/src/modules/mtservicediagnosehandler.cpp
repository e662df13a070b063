// Module 6: the diagnose module (stand-in) and its debug switch.

#include "modules/mtservicediagnosehandler.h"

#include "mtlog/mtlog.h"
#include "mtservicelog.h"

uint32_t g_bServiceDiagnoseDebug = 0;

void SetServiceDiagnoseDebug(uint32_t bDebug) {
  g_bServiceDiagnoseDebug = bDebug;
  MT_LOG_INFO(kMdlMtService, "[mtservicediagnosedebug] g_bServiceDiagnoseDebug(%s)\n", bDebug != 0 ? "TRUE" : "FALSE");
}

