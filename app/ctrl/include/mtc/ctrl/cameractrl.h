#pragma once
// The camera adapter: the local camera (presets, pan and tilt, focus, zoom,
// brightness, back light, upgrade, version, preset pictures, type
// capabilities), the far-end camera and the camera control site, through
// the video-conference API's camera object. Its seven events (2179, 2180,
// 2198, 2204, 2212, 2205, 2197) are taken and dropped.
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).
//
// Every request addresses the caller's session and answers the entry
// function's result (1 when the session or its camera object is missing).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/cameractrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CCameraCtrl : public CMtApiMsgHandler {
 public:
  CCameraCtrl();
  ~CCameraCtrl() override;

  // The camera object's kept control site into *pdwSite (cleared first; the
  // last one event 2212 brought); the entry's result.
  uint32_t GetCameraCtrlSite(uint32_t* pdwSite, uint32_t dwSessionId);

  // The far-end camera: the far-end terminal comes after the request's own
  // values (the entry functions take it second); the entry's result.
  uint32_t FeccCameraFocusCmd(int32_t emComIndex, BOOL32 bNearFocus, uint32_t emAction, const TMtId_Api* ptMtId,
                              uint32_t dwSessionId);
  uint32_t FeccCameraZoomCmd(int32_t emComIndex, BOOL32 bZoomIn, uint32_t emAction, const TMtId_Api* ptMtId,
                             uint32_t dwSessionId);
  uint32_t FeccCameraBrightCmd(int32_t emComIndex, BOOL32 bLight, uint32_t emAction, const TMtId_Api* ptMtId,
                               uint32_t dwSessionId);
  // Video index 0.
  uint32_t FeccCameraPresetCmd(BOOL32 bSave, uint8_t byIndex, const TMtId_Api* ptMtId, uint32_t dwSessionId);
  uint32_t FeccCameraPantiltCmd(int32_t emComIndex, uint32_t emDirection, uint32_t emAction, const TMtId_Api* ptMtId,
                                uint32_t dwSessionId);
  uint32_t FeccVideoSourceSelCmd(int32_t emComIndex, uint8_t byVideoIndex, const TMtId_Api* ptMtId,
                                 uint32_t dwSessionId);

 protected:
  // Installs the event map (the constructor calls it).
  virtual void RegisterHandlers();

#include "mtc/ctrl/gen/cameractrl.inc"

};
