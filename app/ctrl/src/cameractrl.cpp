// CCameraCtrl (see cameractrl.h): the constructor's map, the kept control
// site and the far-end requests whose arguments come in another order than
// their entries' (the other requests are table rows,
// tables/forward_devices.tsv).

#include "mtc/ctrl/cameractrl.h"

#include "mtapi/mtapi_vc.h"

CCameraCtrl::CCameraCtrl() { CCameraCtrl::RegisterHandlers(); }

CCameraCtrl::~CCameraCtrl() = default;

void CCameraCtrl::RegisterHandlers() { RegisterTableHandlers(); }

uint32_t CCameraCtrl::GetCameraCtrlSite(uint32_t* pdwSite, uint32_t dwSessionId) {
  if (pdwSite != nullptr) *pdwSite = 0;
  return ZrtMt_GetCameraSite(pdwSite, dwSessionId);
}

uint32_t CCameraCtrl::FeccCameraFocusCmd(int32_t emComIndex, BOOL32 bNearFocus, uint32_t emAction,
                                         const TMtId_Api* ptMtId, uint32_t dwSessionId) {
  return ZrtMt_FeccCameraFocusCmd(emComIndex, ptMtId, bNearFocus, emAction, dwSessionId);
}

uint32_t CCameraCtrl::FeccCameraZoomCmd(int32_t emComIndex, BOOL32 bZoomIn, uint32_t emAction, const TMtId_Api* ptMtId,
                                        uint32_t dwSessionId) {
  return ZrtMt_FeccCameraZoomCmd(emComIndex, ptMtId, bZoomIn, emAction, dwSessionId);
}

uint32_t CCameraCtrl::FeccCameraBrightCmd(int32_t emComIndex, BOOL32 bLight, uint32_t emAction,
                                          const TMtId_Api* ptMtId, uint32_t dwSessionId) {
  return ZrtMt_FeccCameraBrightCmd(emComIndex, ptMtId, bLight, emAction, dwSessionId);
}

uint32_t CCameraCtrl::FeccCameraPresetCmd(BOOL32 bSave, uint8_t byIndex, const TMtId_Api* ptMtId,
                                          uint32_t dwSessionId) {
  return ZrtMt_FeccCameraPresetCmd(ptMtId, bSave, byIndex, dwSessionId);
}

uint32_t CCameraCtrl::FeccCameraPantiltCmd(int32_t emComIndex, uint32_t emDirection, uint32_t emAction,
                                           const TMtId_Api* ptMtId, uint32_t dwSessionId) {
  return ZrtMt_FeccCameraPantiltCmd(emComIndex, ptMtId, emDirection, emAction, dwSessionId);
}

uint32_t CCameraCtrl::FeccVideoSourceSelCmd(int32_t emComIndex, uint8_t byVideoIndex, const TMtId_Api* ptMtId,
                                            uint32_t dwSessionId) {
  return ZrtMt_FeccVideoSourceSelCmd(emComIndex, ptMtId, byVideoIndex, dwSessionId);
}
