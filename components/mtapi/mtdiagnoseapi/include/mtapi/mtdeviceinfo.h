#pragma once
// IMtDeviceInfo: the terminal's devices: audio and camera tests, microphones, ISP, OSD, AI camera.
//
// No entry function reaches it: a client queries the session's diagnose
// function set for IID_IMtDeviceInfo (mtapi/mtapi_diagnose_ids.h). Its table-driven
// operations and handlers are declared by gen_CMtDeviceInfo.inc (tables/dgns/).

#include <cstdint>

#include "mtapi/mtapi_diagnose_ids.h"
#include "mtapi/mtapi_imtobject.h"

class IMtDeviceInfo : public IMtApiIF {
 public:
#include "mtapi/gen_CMtDeviceInfo.inc"
};
