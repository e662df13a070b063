// Module 0: the configuration module (stand-in).

#include "modules/mtservicecfghandler.h"

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtservicelog.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

void CMtServiceCfgHandler::Init() { ++initCount_; }

uint32_t CMtServiceCfgHandler::Set323Stack(uint32_t bStandard) {
  mt::TMtH323PxyCfg pxy;
  if (mtDscGetData("emMt_Cfg_H323Pxy", &pxy) == 0 && pxy.is_enable()) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::Set323Stack] h323 proxy is enabled, the stack stays");
    return 0;
  }
  mt::TBOOL32 stand;
  stand.set_value(bStandard != 0);
  if (mtDscSetData("emMt_Rt_IsH323StackStand", &stand) != 0) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceCfgHandler::Set323Stack] set emMt_Rt_IsH323StackStand failed\n");
    return 0;
  }
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::Set323Stack] bStandard=%u", bStandard);
  return 1;
}
