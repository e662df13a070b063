// CCameraCtrl (see cameractrl.h): the constructor's map and the kept control
// site (the other requests are table rows, tables/forward_devices.tsv).

#include "mtc/ctrl/cameractrl.h"

#include "mtapi/mtapi_vc.h"

CCameraCtrl::CCameraCtrl() { CCameraCtrl::RegisterHandlers(); }

CCameraCtrl::~CCameraCtrl() = default;

void CCameraCtrl::RegisterHandlers() { RegisterTableHandlers(); }

uint32_t CCameraCtrl::GetCameraCtrlSite(uint32_t* pdwSite, uint32_t dwSessionId) {
  if (pdwSite != nullptr) *pdwSite = 0;
  return ZrtMt_GetCameraSite(pdwSite, dwSessionId);
}
