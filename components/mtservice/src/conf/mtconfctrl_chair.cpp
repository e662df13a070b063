// Conference control: chair, speaker, chime-in and terminal status.

#include "conf/mtconfctrl.h"

#include "conf/mtcall.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structconf.pb.h"

namespace mtconfctrl_chair {

const TMtMsgRoute<CMtConfCtrl> kChairRoutes[] = {
    {ev::Ev_MT_BLL_Conf_ApplySpeak_Cmd, &CMtConfCtrl::OnUIApplySpeakCmd},
    {ev::Ev_MT_BLL_Conf_ChairAgreeSpeak_Cmd, &CMtConfCtrl::OnUIBroadcastCmd},
    {ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd, &CMtConfCtrl::OnUIReqBroadcastCmd},
    {ev::Ev_MT_BLL_Conf_CancelBroadcast_Cmd, &CMtConfCtrl::OnUICancelBroadcastCmd},
    {ev::Ev_Mtpa_TerApplySpeak_Ntf, &CMtConfCtrl::OnApplyChairSpeakNtf},
    {ev::Ev_Mtpa_Broadcast_Rsp, &CMtConfCtrl::OnBroadcastRsp},
    {ev::Ev_Mtpa_SeenByAll_Ntf, &CMtConfCtrl::OnSeenByAll_Ntf},
    {ev::Ev_Mtpa_CancelSeenByAll_Ntf, &CMtConfCtrl::OnCancelSeenByAll_Ntf},
    {ev::Ev_Mtpa_Speaker_Ntf, &CMtConfCtrl::OnSpeaker_Ntf},
    {ev::Ev_Mtpa_YouAreSeeing_Ntf, &CMtConfCtrl::OnYouAreSeeing_Ntf},
    {ev::Ev_MT_BLL_Conf_ApplyChair_Cmd, &CMtConfCtrl::OnUIApplyChairCmd},
    {ev::Ev_MT_BLL_Conf_WithdrawChair_Cmd, &CMtConfCtrl::OnUIWithdrawChair_Cmd},
    {ev::Ev_MT_BLL_Conf_WhoIsChair_Cmd, &CMtConfCtrl::OnUIWhoIsChair_Cmd},
    {ev::Ev_MT_BLL_Conf_ChairTransfer_Cmd, &CMtConfCtrl::OnUIChairTransfer_Cmd},
    {ev::Ev_Mtpa_ChairPos_Rsp, &CMtConfCtrl::OnChairRsp},
    {ev::Ev_Mtpa_MakeMeChair_Rsp, &CMtConfCtrl::OnMakeMeChair_Rsp},
    {ev::Ev_Mtpa_WithdrawChair_Ntf, &CMtConfCtrl::OnWithdrawChair_Ntf},
    {ev::Ev_Mtpa_ChairApply_Ntf, &CMtConfCtrl::OnChairApply_Ntf},
    {ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd, &CMtConfCtrl::OnSyncApplyerList_Cmd},
    {ev::Ev_MT_BLL_Conf_ApplyChiemeIn_Cmd, &CMtConfCtrl::OnUIApplyChiemeIn_Cmd},
    {ev::Ev_MT_BLL_Conf_ChiemeIn_Cmd, &CMtConfCtrl::OnUIChiemeIn_Cmd},
    {ev::Ev_Mtpa_ApplyChimeIn_Ntf, &CMtConfCtrl::OnApplyChimeIn_Ntf},
    {ev::Ev_Mtpa_ChimeInState_Ntf, &CMtConfCtrl::OnChimeInState_Ntf},
    {ev::Ev_Mtpa_ChimeFailed_Ntf, &CMtConfCtrl::OnChimeFailed_Ntf},
    {ev::Ev_MT_BLL_Conf_Poll_Cmd, &CMtConfCtrl::OnUIPoll_Cmd},
    {ev::Ev_MT_BLL_Conf_TerGetTerStatus_Cmd, &CMtConfCtrl::OnUITerGetTerStatus_Cmd},
    {ev::Ev_Mtpa_McGetTerStatus_Req, &CMtConfCtrl::OnMcGetTerStatus_Req},
    {ev::Ev_Mtpa_TerGetTerStatus_Rsp, &CMtConfCtrl::OnTerGetTerStatus_Rsp},
};

}  // namespace mtconfctrl_chair

void CMtConfCtrl::RegChairRoutes() { (void)RegRoutes(mtconfctrl_chair::kChairRoutes); }

uint32_t CMtConfCtrl::OnUIApplySpeakCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIBroadcastCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIReqBroadcastCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUICancelBroadcastCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnApplyChairSpeakNtf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnBroadcastRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSeenByAll_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnCancelSeenByAll_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSpeaker_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnYouAreSeeing_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIApplyChairCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIWithdrawChair_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIWhoIsChair_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIChairTransfer_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnChairRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* chair = msg->GetBody<mt::TMtId>(0);
  if (chair == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnChairRsp] chaird <%d,%d>", chair->mcu_id(), chair->ter_id());
  *m_tConfInfo.mutable_chairman() = *chair;
  (void)SetConfInfoKey();
  SendMsgToUI(ev::Ev_MT_BLL_Conf_Chair_Ntf, {chair});
  return 1;
}

uint32_t CMtConfCtrl::OnMakeMeChair_Rsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnWithdrawChair_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnChairApply_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSyncApplyerList_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIApplyChiemeIn_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIChiemeIn_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnApplyChimeIn_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnChimeInState_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnChimeFailed_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIPoll_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUITerGetTerStatus_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnMcGetTerStatus_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnTerGetTerStatus_Rsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
