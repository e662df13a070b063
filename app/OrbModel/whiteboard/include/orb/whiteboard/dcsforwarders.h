#pragma once
// The whiteboard adapter's requests as the data-meeting model sends them:
// one virtual per forwarder of CDcsCtrl, with its arguments and its result.
// The program's forwarders (makeCtrlDcsForwarders) pass each call to the
// adapter of the process's adapter owner (CMtEntityCtrl::GetDcsCtrl); a test
// gives its own to keep every request's bytes.

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/dcsctrl_types.h"

namespace orb {

class DcsForwarders {
 public:
  virtual ~DcsForwarders() = default;

  virtual uint32_t DCSLoginSrvReq(const TDCSRegInfo_Api* a0) = 0;
  virtual uint32_t DCSLogoutReq() = 0;
  virtual uint32_t DCSCreateConfReq(const TDCSCreateConf_Api* a0) = 0;
  virtual uint32_t DCSQuitConfReq(const char* a0, uint32_t a1) = 0;
  virtual uint32_t DCSReleaseConfReq(const char* a0) = 0;
  virtual uint32_t DCSAddMemberReq(const TDCSMemberInfo_Api* a0) = 0;
  virtual uint32_t DCSDelMemberReq(const TDCSMemberInfo_Api* a0) = 0;
  virtual uint32_t DCSSetConfInfoReq(const TDCSConfInfo_Api* a0) = 0;
  virtual uint32_t DCSAddOperatorReq(const TDCSOperator_Api* a0) = 0;
  virtual uint32_t DCSDelOperatorReq(const TDCSOperator_Api* a0) = 0;
  virtual uint32_t DCSApplyOperReq(const char* a0) = 0;
  virtual uint32_t DCSCancelOperReq(const char* a0) = 0;
  virtual uint32_t DCSGetUserListReq(const char* a0) = 0;
  virtual uint32_t DCSNewWhiteBoardReq(const TDCSNewWhiteBoard_Api* a0) = 0;
  virtual uint32_t DCSDelWhiteBoardReq(const char* a0, const char* a1) = 0;
  virtual uint32_t DCSDelAllWhiteBoardReq(const char* a0) = 0;
  virtual uint32_t DCSGetAllWhiteBoardReq(const char* a0) = 0;
  virtual uint32_t DCSGetWhiteBoardReq(const char* a0, const char* a1) = 0;
  virtual uint32_t DCSSwitchReq(const TDCSSwitchReq_Api* a0) = 0;
  virtual uint32_t DCSOperLineOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbLineOperInfo_Api* a1) = 0;
  virtual uint32_t DCSOperCircleOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbCircleOperInfo_Api* a1) = 0;
  virtual uint32_t DCSOperRectangleOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbRectangleOperInfo_Api* a1) = 0;
  virtual uint32_t DCSOperPencilOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbPencilOperInfo_Api* a1) = 0;
  virtual uint32_t DCSOperColorPenOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbColorPenOperInfo_Api* a1) = 0;
  virtual uint32_t DCSOperImageOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbImageOperInfo_Api* a1) = 0;
  virtual uint32_t DCSOperAddSubPageInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbAddSubPageInfo_Api* a1) = 0;
  virtual uint32_t DCSOperEraseOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbEraseOperInfo_Api* a1) = 0;
  virtual uint32_t DCSOperZoomInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbZoomInfo_Api* a1) = 0;
  virtual uint32_t DCSOperUndoCmd(const TDCSOperReq_Api* a0, const TDCSWbTabPageIdInfo_Api* a1) = 0;
  virtual uint32_t DCSOperRedoCmd(const TDCSOperReq_Api* a0, const TDCSWbTabPageIdInfo_Api* a1) = 0;
  virtual uint32_t DCSOperRotateLeftCmd(const TDCSOperReq_Api* a0) = 0;
  virtual uint32_t DCSOperRotateRightCmd(const TDCSOperReq_Api* a0) = 0;
  virtual uint32_t DCSOperClearScreenCmd(const TDCSOperReq_Api* a0) = 0;
  virtual uint32_t DCSOperScrollScreenCmd(const TDCSOperReq_Api* a0, const TDCSScrollScreenInfo_Api* a1) = 0;
  virtual uint32_t DCSOperFullScreenCmd(const TDCSOperReq_Api* a0, const TDCSWbDisPlayInfo_Api* a1) = 0;
  virtual uint32_t DCSOper100ProportionScreenCmd(const TDCSOperReq_Api* a0) = 0;
  virtual uint32_t DCSOperReginEraseCmd(const TDCSOperReq_Api* a0, const TDCSWbReginEraseOperInfo_Api* a1) = 0;
  virtual uint32_t DCSOperInsertPicCmd(const TDCSOperReq_Api* a0, const TDCSWbInsertPicOperInfo_Api* a1) = 0;
  virtual uint32_t DCSOperPitchPicZoomCmd(const TDCSOperReq_Api* a0, const TDCSWbPitchPicOperInfo_Api* a1) = 0;
  virtual uint32_t DCSOperPitchPicRotateCmd(const TDCSOperReq_Api* a0, const TDCSWbPitchPicOperInfo_Api* a1) = 0;
  virtual uint32_t DCSOperPitchPicDragCmd(const TDCSOperReq_Api* a0, const TDCSWbPitchPicOperInfo_Api* a1) = 0;
  virtual uint32_t DCSOperPitchPicDelCmd(const TDCSOperReq_Api* a0, const TDCSWbDelPicOperInfo_Api* a1) = 0;
  virtual uint32_t DCSDownloadImageReq(const TDCSImageUrl_Api* a0) = 0;
  virtual uint32_t DCSUploadImageReq(const TDCSImageUrl_Api* a0) = 0;
  virtual uint32_t DCSUploadFileCmd(const char* a0, const TDCSFileInfo_Api* a1) = 0;
  virtual uint32_t DCSDownloadFileReq(const char* a0, const TDCSFileInfo_Api* a1) = 0;
  virtual uint32_t DCSRejectOperatorCmd(const TDCSOperator_Api* a0) = 0;
};

// The forwarders over the process's adapter owner.
[[nodiscard]] std::shared_ptr<DcsForwarders> makeCtrlDcsForwarders();

}  // namespace orb
