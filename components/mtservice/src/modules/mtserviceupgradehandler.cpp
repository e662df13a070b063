// Module 9: the upgrade module (stand-in).

#include "modules/mtserviceupgradehandler.h"

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtservicelog.h"
#include "structbase.pb.h"

uint32_t CMtServiceUpgradeHandler::CheckUpgradeStatusForCall() {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceUpgradeHandler::CheckUpgradeStatusForCall] m_bIsInDownloadFile = %d",
              static_cast<int>(m_bIsInDownloadFile));
  mt::TBOOL32 autoUpgrade;
  const bool upgrading = mtDscGetData("emHD_Rt_AutoUpgrade", &autoUpgrade) == 0 && autoUpgrade.value();
  if (m_bIsInDownloadFile != 0 || upgrading) m_bCallStartedInUpgrade = 1;
  return 1;
}
