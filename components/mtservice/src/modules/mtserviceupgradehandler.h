#pragma once
// Module 9: the upgrade module. Stand-in: the call admission question.

#include <cstdint>

#include "modules/mtservicemodule.h"

class CMtServiceUpgradeHandler : public CMtServiceModule<CMtServiceUpgradeHandler> {
 public:
  // Always 1 (the call may go on). Logs "[CMtServiceUpgradeHandler::
  // CheckUpgradeStatusForCall] m_bIsInDownloadFile = %d" and notes that a
  // call started when a download runs or emHD_Rt_AutoUpgrade reads true.
  uint32_t CheckUpgradeStatusForCall();

  uint32_t m_bIsInDownloadFile = 0;
  uint32_t m_bCallStartedInUpgrade = 0;  // a call started during a download or an automatic upgrade

 private:
  friend class CMtServiceModule<CMtServiceUpgradeHandler>;
  CMtServiceUpgradeHandler() : CMtServiceModule(nullptr) {}
};
