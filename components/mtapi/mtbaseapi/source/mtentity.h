#pragma once
// IMtEntity: the member of a session's base function set for upgrade checks and downloads, system reset and sleep control.
//
// The operations post one bus message each (tables/commands.tsv); the message
// map turns the terminal's notifications into observer events 1035-1047,
// 1503, 1532 and 1601-1604 (tables/handlers.tsv). The object keeps the last
// codec sleep state and sleep count-down for its two getters, and the last
// upgrade-check result and version list, all under ObjectLock().

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtapi/mtapi_structs.h"

class IMtEntity : public IMtApiIF {
 public:
#include "mtapi/gen_CMtEntity.inc"

  // The last sleep count-down reported (10 before the first).
  virtual uint16_t GetSleepCountDown();

  // Copies of the last upgrade-check result and version list (for tests and
  // diagnostics; no entry function reads them).
  uint32_t GetCheckUpgradeResult();
  void GetUpgradeVersionList(TMTUpgradeVersionInfoList_Api* out);

 protected:
  void ResetEntityState();

  // Kept state, written and read under ObjectLock() only.
  uint32_t m_dwCodecSleepState = 0;
  uint16_t m_wSleepCountDown = 10;
  uint32_t m_dwCheckUpgradeResult = 0;
  TMTUpgradeVersionInfoList_Api m_tUpgradeVersionList{};
};

class CMtEntity final : public IMtEntity {
 public:
  uint32_t Init(void* context) override;
  uint32_t Exit() override;
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;
};
