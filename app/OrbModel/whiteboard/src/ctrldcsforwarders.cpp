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

class CtrlDcsForwarders final : public DcsForwarders {
 public:
  uint32_t DCSLoginSrvReq(const TDCSRegInfo_Api* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSLoginSrvReq(a0) : kNoAdapter;
  }
  uint32_t DCSLogoutReq() override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSLogoutReq() : kNoAdapter;
  }
  uint32_t DCSCreateConfReq(const TDCSCreateConf_Api* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSCreateConfReq(a0) : kNoAdapter;
  }
  uint32_t DCSQuitConfReq(const char* a0, uint32_t a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSQuitConfReq(a0, a1) : kNoAdapter;
  }
  uint32_t DCSReleaseConfReq(const char* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSReleaseConfReq(a0) : kNoAdapter;
  }
  uint32_t DCSAddMemberReq(const TDCSMemberInfo_Api* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSAddMemberReq(a0) : kNoAdapter;
  }
  uint32_t DCSDelMemberReq(const TDCSMemberInfo_Api* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSDelMemberReq(a0) : kNoAdapter;
  }
  uint32_t DCSSetConfInfoReq(const TDCSConfInfo_Api* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSSetConfInfoReq(a0) : kNoAdapter;
  }
  uint32_t DCSAddOperatorReq(const TDCSOperator_Api* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSAddOperatorReq(a0) : kNoAdapter;
  }
  uint32_t DCSDelOperatorReq(const TDCSOperator_Api* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSDelOperatorReq(a0) : kNoAdapter;
  }
  uint32_t DCSApplyOperReq(const char* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSApplyOperReq(a0) : kNoAdapter;
  }
  uint32_t DCSCancelOperReq(const char* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSCancelOperReq(a0) : kNoAdapter;
  }
  uint32_t DCSGetUserListReq(const char* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSGetUserListReq(a0) : kNoAdapter;
  }
  uint32_t DCSNewWhiteBoardReq(const TDCSNewWhiteBoard_Api* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSNewWhiteBoardReq(a0) : kNoAdapter;
  }
  uint32_t DCSDelWhiteBoardReq(const char* a0, const char* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSDelWhiteBoardReq(a0, a1) : kNoAdapter;
  }
  uint32_t DCSDelAllWhiteBoardReq(const char* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSDelAllWhiteBoardReq(a0) : kNoAdapter;
  }
  uint32_t DCSGetAllWhiteBoardReq(const char* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSGetAllWhiteBoardReq(a0) : kNoAdapter;
  }
  uint32_t DCSGetWhiteBoardReq(const char* a0, const char* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSGetWhiteBoardReq(a0, a1) : kNoAdapter;
  }
  uint32_t DCSSwitchReq(const TDCSSwitchReq_Api* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSSwitchReq(a0) : kNoAdapter;
  }
  uint32_t DCSOperLineOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbLineOperInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperLineOperInfoCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperCircleOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbCircleOperInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperCircleOperInfoCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperRectangleOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbRectangleOperInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperRectangleOperInfoCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperPencilOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbPencilOperInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperPencilOperInfoCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperColorPenOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbColorPenOperInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperColorPenOperInfoCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperImageOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbImageOperInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperImageOperInfoCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperAddSubPageInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbAddSubPageInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperAddSubPageInfoCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperEraseOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbEraseOperInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperEraseOperInfoCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperZoomInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbZoomInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperZoomInfoCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperUndoCmd(const TDCSOperReq_Api* a0, const TDCSWbTabPageIdInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperUndoCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperRedoCmd(const TDCSOperReq_Api* a0, const TDCSWbTabPageIdInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperRedoCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperRotateLeftCmd(const TDCSOperReq_Api* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperRotateLeftCmd(a0) : kNoAdapter;
  }
  uint32_t DCSOperRotateRightCmd(const TDCSOperReq_Api* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperRotateRightCmd(a0) : kNoAdapter;
  }
  uint32_t DCSOperClearScreenCmd(const TDCSOperReq_Api* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperClearScreenCmd(a0) : kNoAdapter;
  }
  uint32_t DCSOperScrollScreenCmd(const TDCSOperReq_Api* a0, const TDCSScrollScreenInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperScrollScreenCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperFullScreenCmd(const TDCSOperReq_Api* a0, const TDCSWbDisPlayInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperFullScreenCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOper100ProportionScreenCmd(const TDCSOperReq_Api* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOper100ProportionScreenCmd(a0) : kNoAdapter;
  }
  uint32_t DCSOperReginEraseCmd(const TDCSOperReq_Api* a0, const TDCSWbReginEraseOperInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperReginEraseCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperInsertPicCmd(const TDCSOperReq_Api* a0, const TDCSWbInsertPicOperInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperInsertPicCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperPitchPicZoomCmd(const TDCSOperReq_Api* a0, const TDCSWbPitchPicOperInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperPitchPicZoomCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperPitchPicRotateCmd(const TDCSOperReq_Api* a0, const TDCSWbPitchPicOperInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperPitchPicRotateCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperPitchPicDragCmd(const TDCSOperReq_Api* a0, const TDCSWbPitchPicOperInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperPitchPicDragCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSOperPitchPicDelCmd(const TDCSOperReq_Api* a0, const TDCSWbDelPicOperInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSOperPitchPicDelCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSDownloadImageReq(const TDCSImageUrl_Api* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSDownloadImageReq(a0) : kNoAdapter;
  }
  uint32_t DCSUploadImageReq(const TDCSImageUrl_Api* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSUploadImageReq(a0) : kNoAdapter;
  }
  uint32_t DCSUploadFileCmd(const char* a0, const TDCSFileInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSUploadFileCmd(a0, a1) : kNoAdapter;
  }
  uint32_t DCSDownloadFileReq(const char* a0, const TDCSFileInfo_Api* a1) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSDownloadFileReq(a0, a1) : kNoAdapter;
  }
  uint32_t DCSRejectOperatorCmd(const TDCSOperator_Api* a0) override {
    CDcsCtrl* dcs = DcsAdapter();
    return dcs != nullptr ? dcs->DCSRejectOperatorCmd(a0) : kNoAdapter;
  }
};

}  // namespace ctrldcs_local

std::shared_ptr<DcsForwarders> makeCtrlDcsForwarders() { return std::make_shared<ctrldcs_local::CtrlDcsForwarders>(); }

}  // namespace orb
