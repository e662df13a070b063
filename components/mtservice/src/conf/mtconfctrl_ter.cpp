// Conference control: terminal controls and queries.

#include "conf/mtconfctrl.h"

#include "conf/mtcall.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structconf.pb.h"

namespace mtconfctrl_ter {

const TMtMsgRoute<CMtConfCtrl> kTerRoutes[] = {
    {ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd, &CMtConfCtrl::OnUIMakeTerMute_Cmd},
    {ev::Ev_MT_BLL_Conf_MakeTerQuiet_Cmd, &CMtConfCtrl::OnUIMakeTerQuiet_Cmd},
    {ev::Ev_MT_BLL_Conf_CancelTerMute_Cmd, &CMtConfCtrl::OnUICancelTerMute_Cmd},
    {ev::Ev_Mtpa_MakeTerMute_Ntf, &CMtConfCtrl::OnMakeSelfMute_Ntf},
    {ev::Ev_Mtpa_MakeTerQuiet_Ntf, &CMtConfCtrl::OnMakeSelfQuiet_Ntf},
    {ev::Ev_Mtpa_CancelTerMute_Ntf, &CMtConfCtrl::OnCancelTerMute_Ntf},
    {ev::Ev_Mtpa_McInfoTer_Ntf, &CMtConfCtrl::OnMcuInfoTer_Ntf},
    {ev::Ev_MT_BLL_Conf_SMS_Cmd, &CMtConfCtrl::OnSmsCmd},
    {ev::Ev_Mtpa_SMS_Ntf, &CMtConfCtrl::OnSmsNtf},
    {ev::Ev_Mtpa_VideoAlias_Req, &CMtConfCtrl::OnVideoAlias_Req},
    {ev::Ev_Mtpa_PeerVideoAlias_Ntf, &CMtConfCtrl::OnPeerVideoAliasNtf},
    {ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Cmd, &CMtConfCtrl::TerGetTerVideoAlias_Cmd},
    {ev::Ev_Mtpa_TerGetTerAlias_Rsp, &CMtConfCtrl::OnTerGetTerAlias_Rsp},
    {ev::Ev_MT_BLL_Conf_PasswordDtmf_Cmd, &CMtConfCtrl::PasswordDtmf_Cmd},
    {ev::Ev_Mtpa_McReqCamoroPos_Cmd, &CMtConfCtrl::McReqCamoroPos_Cmd},
    {ev::Ev_Mtpa_TerCameroPos_Ntf, &CMtConfCtrl::TerCameroPos_Ntf},
    {ev::Ev_MT_BLL_Conf_TerGetTerCameroPos_Cmd, &CMtConfCtrl::TerGetTerCameroPos_Cmd},
    {ev::Ev_Mtpa_TerGetTerCameroPos_Ntf, &CMtConfCtrl::TerGetTerCameroPos_Ntf},
    {ev::Ev_Mtpa_McReqLossRate_Cmd, &CMtConfCtrl::McReqLossRate_Cmd},
    {ev::Ev_Mtpa_PeerIsSupportFec_Ntf, &CMtConfCtrl::PeerIsSupportFec_Ntf},
    {ev::Ev_MT_BLL_Conf_StackOnOff_Cmd, &CMtConfCtrl::OnStackOnOff_Cmd},
    {ev::Ev_MT_BLL_Conf_SetStack_Cmd, &CMtConfCtrl::OnSetStack_Cmd},
    {ev::Ev_Mtpa_Hint_Ntf, &CMtConfCtrl::OnHintNtf},
    {ev::Ev_MT_BLL_Conf_SubMtList_Cmd, &CMtConfCtrl::OnSubMtListCmd},
    {ev::Ev_MT_BLL_Conf_GetMtListStatus_Req, &CMtConfCtrl::OnGetMtListStatusReq},
    {ev::Ev_MT_BLL_Conf_GetRangeTer_Req, &CMtConfCtrl::OnGetRangeTerReq},
    {ev::Ev_MT_BLL_Conf_SetParticipantsCountSubMode_Cmd, &CMtConfCtrl::SetParticipantsCountSubMode_Cmd},
};

}  // namespace mtconfctrl_ter

void CMtConfCtrl::RegTerRoutes() { (void)RegRoutes(mtconfctrl_ter::kTerRoutes); }

uint32_t CMtConfCtrl::OnUIMakeTerMute_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIMakeTerQuiet_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUICancelTerMute_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnMakeSelfMute_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnMakeSelfQuiet_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnCancelTerMute_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnMcuInfoTer_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSmsCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSmsNtf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnVideoAlias_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnPeerVideoAliasNtf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::TerGetTerVideoAlias_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnTerGetTerAlias_Rsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::PasswordDtmf_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::McReqCamoroPos_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::TerCameroPos_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::TerGetTerCameroPos_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::TerGetTerCameroPos_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::McReqLossRate_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::PeerIsSupportFec_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnStackOnOff_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSetStack_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnHintNtf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSubMtListCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnGetMtListStatusReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnGetRangeTerReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::SetParticipantsCountSubMode_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

void CMtConfCtrl::OnSendVideoAliasToMc() {}

void CMtConfCtrl::SendDtmfPwd(const char* /*password*/) {}
