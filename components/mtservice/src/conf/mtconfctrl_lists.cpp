// Conference control: queries, relays and the terminal lists.

#include "conf/mtconfctrl.h"

#include "conf/mtcall.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structconf.pb.h"

namespace mtconfctrl_lists {

const TMtMsgRoute<CMtConfCtrl> kListRoutes[] = {
    {ev::Ev_MT_BLL_Conf_PollState_Req, &CMtConfCtrl::OnPollState_Req},
    {ev::Ev_MT_BLL_Conf_MixParam_Req, &CMtConfCtrl::OnMixParam_Req},
    {ev::Ev_MT_BLL_Conf_CustomVmpParam_Req, &CMtConfCtrl::OnCustomVmpParam_Req},
    {ev::Ev_MT_BLL_Conf_ConfInfo_Req, &CMtConfCtrl::OnConfInfoReq},
    {ev::Ev_MT_BLL_Conf_OnLineTerList_Req, &CMtConfCtrl::OnLineTerListReq},
    {ev::Ev_MT_BLL_Conf_GetTerStatusList_Req, &CMtConfCtrl::OnGetTerStatusList_Req},
    {ev::Ev_MT_BLL_Conf_OffLineTerList_Req, &CMtConfCtrl::OffLineTerListReq},
    {ev::Ev_MT_BLL_Conf_TerLabel_Req, &CMtConfCtrl::TerLabelReq},
    {ev::Ev_MT_BLL_Conf_YouAreSeeing_Req, &CMtConfCtrl::YouAreSeeingReq},
    {ev::Ev_MT_BLL_Conf_PeerVideoSrc_Req, &CMtConfCtrl::UIGetPeerVideoSrcReq},
    {ev::Ev_MT_BLL_Conf_PeerVideoAlias_Req, &CMtConfCtrl::PeerVideoAliasReq},
    {ev::Ev_MT_BLL_Conf_IsEnterPassword_Req, &CMtConfCtrl::IsEnterPasswordReq},
    {ev::Ev_MT_BLL_Conf_VipList_Req, &CMtConfCtrl::VipList_Req},
    {ev::Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Req, &CMtConfCtrl::ChairSpecTerSendAssParam_Req},
    {ev::Ev_MT_BLL_Conf_GetSendThisTerParam_Req, &CMtConfCtrl::OnGetSendThisTerParam_Req},
    {ev::Ev_MT_BLL_SetExcludedWindow_Cmd, &CMtConfCtrl::OnSetExcludedWindow_Cmd},
    {ev::Ev_Mtpa_GetTerminalInfo_Rsp, &CMtConfCtrl::OnGetTerminalInfo_Rsp},
    {ev::Ev_Mtpa_TerGetAllTerName_Rsp, &CMtConfCtrl::OnGetAllNameRsp},
    {ev::Ev_Mtpa_TerGetOhterTerName_Rsp, &CMtConfCtrl::OnGetOtherTerNameRsp},
    {ev::Ev_Mtpa_McGetTerName_Req, &CMtConfCtrl::OnMcGetTerNameReq},
    {ev::Ev_MtRtc_MianConfTerminalInfo_Rsp, &CMtConfCtrl::OnMianConfTerminalInfo_Rsp},
    {ev::Ev_Mtpa_AssignTerId_Ntf, &CMtConfCtrl::OnLabelNtf},
    {ev::Ev_Mtpa_TerList_Rsp, &CMtConfCtrl::OnTerListRsp},
    {ev::Ev_Mtpa_TerJoin_Ntf, &CMtConfCtrl::OnTerJoinNtf},
    {ev::Ev_Mtpa_TerLeft_Ntf, &CMtConfCtrl::OnTerLeftNtf},
    {ev::Ev_Mtpa_OffLineTerList_Rsp, &CMtConfCtrl::OnOffLineTerListRsp},
    {ev::Ev_Mtpa_ChangeTerminalInfo_Ntf, &CMtConfCtrl::OnChangeTerminalInfo_Ntf},
    {ev::Ev_Mtpa_GetMtListStatus_Rsp, &CMtConfCtrl::OnGetMtListStatus_Rsp},
    {ev::Ev_Rtc_SetParticipantsCountSubMode_Ntf, &CMtConfCtrl::OnSetParticipantsCountSubMode_Ntf},
    {ev::Ev_Mtpa_PeerVideoSrc_Ntf, &CMtConfCtrl::OnPeerVideoSrcInd},
};

}  // namespace mtconfctrl_lists

void CMtConfCtrl::RegListRoutes() { (void)RegRoutes(mtconfctrl_lists::kListRoutes); }

uint32_t CMtConfCtrl::OnPollState_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnMixParam_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnCustomVmpParam_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnConfInfoReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnLineTerListReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnGetTerStatusList_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OffLineTerListReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::TerLabelReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::YouAreSeeingReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::UIGetPeerVideoSrcReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::PeerVideoAliasReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::IsEnterPasswordReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::VipList_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::ChairSpecTerSendAssParam_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnGetSendThisTerParam_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSetExcludedWindow_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnGetTerminalInfo_Rsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnGetAllNameRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnGetOtherTerNameRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnMcGetTerNameReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnMianConfTerminalInfo_Rsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnLabelNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* label = msg->GetBody<mt::TMtId>(0);
  if (label == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnLabelNtf] mt_id=%d, mcu_id=%d", label->ter_id(), label->mcu_id());
  if (label->ter_id() == 0) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::OnLabelNtf] terid is 0 err");
    return 1;
  }
  m_mapYouAreSeeing[0] = *label;
  m_tLocalId = *label;
  if (m_bIsChair != 0) {
    *m_tConfInfo.mutable_chairman() = m_tLocalId;
    (void)SetConfInfoKey();
  }
  mt::TBOOL32 chair;
  chair.set_value(m_bIsChair != 0);
  SendMsgToUI(ev::Ev_MT_BLL_Conf_TerLabel_Ntf, {&m_tLocalId, &chair});
  if (m_tConfInfo.conf_type() != mt::emRestMeetingType_Sfu) m_mapTerList.clear();

  UpdateLocalStatus();
  mt::TMtEntityStatus local;
  *local.mutable_label() = m_tLocalId;
  *local.mutable_ter_status() = m_tLocalStatus;
  SaveTerStatus(&local);
  if (m_pcMtCall->m_emCallProtocol == mt::emrtc) OnSendStatusToPeer();
  SendMsgToUI(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, {&local});
  SendMsgToPa(ev::Ev_Mtpa_OffLineTerList_Req);
  SendMsgToPa(ev::Ev_Mtpa_TerGetAllTerName_Req);
  return 1;
}

uint32_t CMtConfCtrl::OnTerListRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnTerJoinNtf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnTerLeftNtf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnOffLineTerListRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnChangeTerminalInfo_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnGetMtListStatus_Rsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSetParticipantsCountSubMode_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnPeerVideoSrcInd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
