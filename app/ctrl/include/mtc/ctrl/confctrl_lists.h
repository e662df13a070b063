#pragma once
// The records of the conference adapter's list requests
// (CConfCtrl::AdjustH264Res, CConfCtrl::GetConfList).

#include <cstdint>

#include "mtapi/apistruct_structconf.h"
#include "mtc/ctrl/confctrl.h"

// The resolutions the local video may use: 32 slots of EmMtResolution values
// and the number of slots in use.
struct CConfCtrl::TH264ResList {
  uint32_t adwRes[32];
  uint8_t byNum;
};

// A page of a conference list: 500 entries and the number copied into them.
struct CConfCtrl::TConfNameInfoList {
  TMtConfNameInfo_Api atConfNameInfo[500];
  uint32_t dwNum;
};
