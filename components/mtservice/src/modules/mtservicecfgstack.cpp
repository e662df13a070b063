// Module 0 and the call-protocol stack: the stack form and its calling port,
// the stack restart, and the changes that bear on the call protocol.

#include "modules/mtservicecfghandler.h"

#include "config/mtcfgtables.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtservicelog.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

uint32_t CMtServiceCfgHandler::OnForceSetH323StackCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetH323PxyCfg_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetLoginPlatformSrvCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetCallProtocolCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetEnableSecureCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

void CMtServiceCfgHandler::Set323Stack(uint32_t bStandard) {
  mt::TMtH323PxyCfg pxy;
  if (mtDscGetData("emMt_Cfg_H323Pxy", &pxy) == 0 && pxy.is_enable()) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::Set323Stack] h323 proxy is enabled, the stack stays");
    return;
  }
  mt::TBOOL32 stand;
  stand.set_value(bStandard != 0);
  if (mtDscSetData("emMt_Rt_IsH323StackStand", &stand) != 0) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceCfgHandler::Set323Stack] set emMt_Rt_IsH323StackStand failed\n");
    return;
  }
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::Set323Stack] bStandard=%u", bStandard);
}

void CMtServiceCfgHandler::RebootStackinApp() {}

void CMtServiceCfgHandler::DisableCsuAndRebootStack() {}

int CMtServiceCfgHandler::OnStackOnTimer(CMessage* /*msg*/) { return 1; }

int CMtServiceCfgHandler::OnCsuRebootTimer(CMessage* /*msg*/) { return 1; }
