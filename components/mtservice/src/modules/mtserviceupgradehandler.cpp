// Module 9: the upgrade module (stand-in).

#include "modules/mtserviceupgradehandler.h"

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtservicelog.h"
#include "structbase.pb.h"

CMtServiceUpgradeHandler* CMtServiceUpgradeHandler::s_pInstance = nullptr;

CMtServiceUpgradeHandler* CMtServiceUpgradeHandler::GetInstance() {
  if (s_pInstance == nullptr) s_pInstance = new CMtServiceUpgradeHandler();
  return s_pInstance;
}

void CMtServiceUpgradeHandler::Init() {}

void CMtServiceUpgradeHandler::Exit() {
  ExitRoutes();
  CMtServiceUpgradeHandler* self = s_pInstance;
  s_pInstance = nullptr;
  delete self;
}

uint32_t CMtServiceUpgradeHandler::CheckUpgradeStatusForCall() {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceUpgradeHandler::CheckUpgradeStatusForCall] m_bIsInDownloadFile = %d",
              static_cast<int>(m_bIsInDownloadFile));
  mt::TBOOL32 autoUpgrade;
  const bool upgrading = mtDscGetData("emHD_Rt_AutoUpgrade", &autoUpgrade) == 0 && autoUpgrade.value();
  if (m_bIsInDownloadFile != 0 || upgrading) m_bCallStartedInUpgrade = 1;
  return 1;
}
