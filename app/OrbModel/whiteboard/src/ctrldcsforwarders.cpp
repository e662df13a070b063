// The program's forwarders: each request goes to the whiteboard adapter of
// the process's adapter owner (CMtEntityCtrl::GetDcsCtrl), its result back.
#include "mtc/ctrl/dcsctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/whiteboard/dcsforwarders.h"

namespace orb {

namespace ctrldcs_local {

// The adapter's answer when the owner or its adapter is gone.
constexpr uint32_t kNoAdapter = 1;

CDcsCtrl* DcsAdapter() {
  CMtEntityCtrl* owner = MtEntityPtr();
  return owner != nullptr ? owner->GetDcsCtrl() : nullptr;
}

// The request on the process's adapter, its answer (kNoAdapter without one).
template <class... Params, class... Args>
uint32_t Forward(uint32_t (CDcsCtrl::*request)(Params...), Args... args) {
  CDcsCtrl* dcs = DcsAdapter();
  return dcs != nullptr ? (dcs->*request)(args...) : kNoAdapter;
}

class CtrlDcsForwarders final : public DcsForwarders {
 public:
  uint32_t DCSLoginSrvReq(const TDCSRegInfo_Api* a0) override { return Forward(&CDcsCtrl::DCSLoginSrvReq, a0); }
  uint32_t DCSLogoutReq() override { return Forward(&CDcsCtrl::DCSLogoutReq); }
  uint32_t DCSCreateConfReq(const TDCSCreateConf_Api* a0) override { return Forward(&CDcsCtrl::DCSCreateConfReq, a0); }
  uint32_t DCSQuitConfReq(const char* a0, uint32_t a1) override { return Forward(&CDcsCtrl::DCSQuitConfReq, a0, a1); }
  uint32_t DCSReleaseConfReq(const char* a0) override { return Forward(&CDcsCtrl::DCSReleaseConfReq, a0); }
  uint32_t DCSAddMemberReq(const TDCSMemberInfo_Api* a0) override { return Forward(&CDcsCtrl::DCSAddMemberReq, a0); }
  uint32_t DCSDelMemberReq(const TDCSMemberInfo_Api* a0) override { return Forward(&CDcsCtrl::DCSDelMemberReq, a0); }
  uint32_t DCSSetConfInfoReq(const TDCSConfInfo_Api* a0) override { return Forward(&CDcsCtrl::DCSSetConfInfoReq, a0); }
  uint32_t DCSAddOperatorReq(const TDCSOperator_Api* a0) override { return Forward(&CDcsCtrl::DCSAddOperatorReq, a0); }
  uint32_t DCSDelOperatorReq(const TDCSOperator_Api* a0) override { return Forward(&CDcsCtrl::DCSDelOperatorReq, a0); }
  uint32_t DCSApplyOperReq(const char* a0) override { return Forward(&CDcsCtrl::DCSApplyOperReq, a0); }
  uint32_t DCSCancelOperReq(const char* a0) override { return Forward(&CDcsCtrl::DCSCancelOperReq, a0); }
  uint32_t DCSGetUserListReq(const char* a0) override { return Forward(&CDcsCtrl::DCSGetUserListReq, a0); }
  uint32_t DCSNewWhiteBoardReq(const TDCSNewWhiteBoard_Api* a0) override {
    return Forward(&CDcsCtrl::DCSNewWhiteBoardReq, a0);
  }
  uint32_t DCSDelWhiteBoardReq(const char* a0, const char* a1) override {
    return Forward(&CDcsCtrl::DCSDelWhiteBoardReq, a0, a1);
  }
  uint32_t DCSDelAllWhiteBoardReq(const char* a0) override { return Forward(&CDcsCtrl::DCSDelAllWhiteBoardReq, a0); }
  uint32_t DCSGetAllWhiteBoardReq(const char* a0) override { return Forward(&CDcsCtrl::DCSGetAllWhiteBoardReq, a0); }
  uint32_t DCSGetWhiteBoardReq(const char* a0, const char* a1) override {
    return Forward(&CDcsCtrl::DCSGetWhiteBoardReq, a0, a1);
  }
  uint32_t DCSSwitchReq(const TDCSSwitchReq_Api* a0) override { return Forward(&CDcsCtrl::DCSSwitchReq, a0); }
  uint32_t DCSOperLineOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbLineOperInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperLineOperInfoCmd, a0, a1);
  }
  uint32_t DCSOperCircleOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbCircleOperInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperCircleOperInfoCmd, a0, a1);
  }
  uint32_t DCSOperRectangleOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbRectangleOperInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperRectangleOperInfoCmd, a0, a1);
  }
  uint32_t DCSOperPencilOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbPencilOperInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperPencilOperInfoCmd, a0, a1);
  }
  uint32_t DCSOperColorPenOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbColorPenOperInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperColorPenOperInfoCmd, a0, a1);
  }
  uint32_t DCSOperImageOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbImageOperInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperImageOperInfoCmd, a0, a1);
  }
  uint32_t DCSOperAddSubPageInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbAddSubPageInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperAddSubPageInfoCmd, a0, a1);
  }
  uint32_t DCSOperEraseOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbEraseOperInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperEraseOperInfoCmd, a0, a1);
  }
  uint32_t DCSOperZoomInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbZoomInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperZoomInfoCmd, a0, a1);
  }
  uint32_t DCSOperUndoCmd(const TDCSOperReq_Api* a0, const TDCSWbTabPageIdInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperUndoCmd, a0, a1);
  }
  uint32_t DCSOperRedoCmd(const TDCSOperReq_Api* a0, const TDCSWbTabPageIdInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperRedoCmd, a0, a1);
  }
  uint32_t DCSOperRotateLeftCmd(const TDCSOperReq_Api* a0) override {
    return Forward(&CDcsCtrl::DCSOperRotateLeftCmd, a0);
  }
  uint32_t DCSOperRotateRightCmd(const TDCSOperReq_Api* a0) override {
    return Forward(&CDcsCtrl::DCSOperRotateRightCmd, a0);
  }
  uint32_t DCSOperClearScreenCmd(const TDCSOperReq_Api* a0) override {
    return Forward(&CDcsCtrl::DCSOperClearScreenCmd, a0);
  }
  uint32_t DCSOperScrollScreenCmd(const TDCSOperReq_Api* a0, const TDCSScrollScreenInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperScrollScreenCmd, a0, a1);
  }
  uint32_t DCSOperFullScreenCmd(const TDCSOperReq_Api* a0, const TDCSWbDisPlayInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperFullScreenCmd, a0, a1);
  }
  uint32_t DCSOper100ProportionScreenCmd(const TDCSOperReq_Api* a0) override {
    return Forward(&CDcsCtrl::DCSOper100ProportionScreenCmd, a0);
  }
  uint32_t DCSOperReginEraseCmd(const TDCSOperReq_Api* a0, const TDCSWbReginEraseOperInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperReginEraseCmd, a0, a1);
  }
  uint32_t DCSOperInsertPicCmd(const TDCSOperReq_Api* a0, const TDCSWbInsertPicOperInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperInsertPicCmd, a0, a1);
  }
  uint32_t DCSOperPitchPicZoomCmd(const TDCSOperReq_Api* a0, const TDCSWbPitchPicOperInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperPitchPicZoomCmd, a0, a1);
  }
  uint32_t DCSOperPitchPicRotateCmd(const TDCSOperReq_Api* a0, const TDCSWbPitchPicOperInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperPitchPicRotateCmd, a0, a1);
  }
  uint32_t DCSOperPitchPicDragCmd(const TDCSOperReq_Api* a0, const TDCSWbPitchPicOperInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperPitchPicDragCmd, a0, a1);
  }
  uint32_t DCSOperPitchPicDelCmd(const TDCSOperReq_Api* a0, const TDCSWbDelPicOperInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSOperPitchPicDelCmd, a0, a1);
  }
  uint32_t DCSDownloadImageReq(const TDCSImageUrl_Api* a0) override {
    return Forward(&CDcsCtrl::DCSDownloadImageReq, a0);
  }
  uint32_t DCSUploadImageReq(const TDCSImageUrl_Api* a0) override { return Forward(&CDcsCtrl::DCSUploadImageReq, a0); }
  uint32_t DCSUploadFileCmd(const char* a0, const TDCSFileInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSUploadFileCmd, a0, a1);
  }
  uint32_t DCSDownloadFileReq(const char* a0, const TDCSFileInfo_Api* a1) override {
    return Forward(&CDcsCtrl::DCSDownloadFileReq, a0, a1);
  }
  uint32_t DCSRejectOperatorCmd(const TDCSOperator_Api* a0) override {
    return Forward(&CDcsCtrl::DCSRejectOperatorCmd, a0);
  }
};

}  // namespace ctrldcs_local

std::shared_ptr<DcsForwarders> makeCtrlDcsForwarders() { return std::make_shared<ctrldcs_local::CtrlDcsForwarders>(); }

}  // namespace orb
