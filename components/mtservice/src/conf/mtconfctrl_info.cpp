// Conference control: conference information and its changes.

#include "conf/mtconfctrl.h"

#include "conf/mtcall.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structconf.pb.h"

namespace mtconfctrl_info {

const TMtMsgRoute<CMtConfCtrl> kInfoRoutes[] = {
    {ev::Ev_Mtpa_ChairInviteFailed_Ntf, &CMtConfCtrl::OnChairInviteFailed_Ntf},
    {ev::Ev_MT_BLL_Conf_CallOfflineTer_Cmd, &CMtConfCtrl::OnUICallOfflineTer_Cmd},
    {ev::Ev_MT_BLL_Conf_ChairSpecVip_Cmd, &CMtConfCtrl::OnUIChairSpecVip_Cmd},
    {ev::Ev_Mtpa_McRspChairVip_Rsp, &CMtConfCtrl::OnMcRspChairVip_Rsp},
    {ev::Ev_Mtpa_McInfoTerVip_Ntf, &CMtConfCtrl::OnMcInfoTerVip_Ntf},
    {ev::Ev_MT_BLL_Conf_ChairSpecTerSendAss_Cmd, &CMtConfCtrl::OnUIChairSpecTerSendAss_Cmd},
    {ev::Ev_MT_BLL_Conf_GetConfInfo_Cmd, &CMtConfCtrl::OnUIGetConfInfo_Cmd},
    {ev::Ev_Mtpa_GetConfInfo_Rsp, &CMtConfCtrl::OnGetConfInfo_Rsp},
    {ev::Ev_MT_BLL_Conf_ReqProlong_Cmd, &CMtConfCtrl::OnUIReqProlong_Cmd},
    {ev::Ev_Mtpa_ReqProlong_Rsp, &CMtConfCtrl::OnReqProlong_Rsp},
    {ev::Ev_Mtpa_SimpleConfInfo_Ntf, &CMtConfCtrl::OnSimpleConfInfo_Ntf},
    {ev::Ev_Mtpa_ConfWillEnd_Ntf, &CMtConfCtrl::OnConfWillEnd_Ntf},
    {ev::Ev_Mtpa_ConfFailed_Ntf, &CMtConfCtrl::OnConfFailed_Ntf},
    {ev::Ev_Mtpa_ConfDelay_Ntf, &CMtConfCtrl::OnConfDelay_Ntf},
    {ev::Ev_MT_BLL_Conf_ModifyVmpShowAlias_Cmd, &CMtConfCtrl::OnUIModifyVmpShowAlias_Cmd},
    {ev::Ev_MT_BLL_Conf_ModifyConfName_Cmd, &CMtConfCtrl::OnUIModifyConfName_Cmd},
    {ev::Ev_MT_BLL_Conf_ModifyConfOpenMode_Cmd, &CMtConfCtrl::OnUIModifyConfOpenMode_Cmd},
    {ev::Ev_MT_BLL_Conf_ModifyConfPwd_Cmd, &CMtConfCtrl::OnUIModifyConfPwd_Cmd},
    {ev::Ev_MT_BLL_Conf_ModifyDualMode_Cmd, &CMtConfCtrl::OnUIModifyDualMode_Cmd},
    {ev::Ev_MT_BLL_Conf_ModifyConfDuration_Cmd, &CMtConfCtrl::OnUIModifyConfDuration_Cmd},
    {ev::Ev_MT_BLL_Conf_SetConfDumb_Cmd, &CMtConfCtrl::OnUISetConfDumb_Cmd},
    {ev::Ev_MT_BLL_Conf_SetConfNoDisturb_Cmd, &CMtConfCtrl::OnUISetConfNoDisturb_Cmd},
    {ev::Ev_MT_BLL_Conf_SetWaterMark_Cmd, &CMtConfCtrl::OnUISetWaterMark_Cmd},
    {ev::Ev_Mtpa_ModifyConf_Rsp, &CMtConfCtrl::OnModifyConf_Rsp},
    {ev::Ev_Mtpa_ConfRestTime_Ntf, &CMtConfCtrl::OnConfRestTime_Ntf},
    {ev::Ev_MT_ConfStatus_Rsp, &CMtConfCtrl::OnConfStatus_Rsp},
    {ev::Ev_MT_ConfWaterMark_Ntf, &CMtConfCtrl::OnConfWaterMark_Ntf},
};

}  // namespace mtconfctrl_info

void CMtConfCtrl::RegInfoRoutes() { (void)RegRoutes(mtconfctrl_info::kInfoRoutes); }

uint32_t CMtConfCtrl::OnChairInviteFailed_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUICallOfflineTer_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIChairSpecVip_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnMcRspChairVip_Rsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnMcInfoTerVip_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIChairSpecTerSendAss_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIGetConfInfo_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnGetConfInfo_Rsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIReqProlong_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnReqProlong_Rsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSimpleConfInfo_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnConfWillEnd_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnConfFailed_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnConfDelay_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIModifyVmpShowAlias_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIModifyConfName_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIModifyConfOpenMode_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIModifyConfPwd_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIModifyDualMode_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIModifyConfDuration_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUISetConfDumb_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUISetConfNoDisturb_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUISetWaterMark_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnModifyConf_Rsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnConfRestTime_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnConfStatus_Rsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnConfWaterMark_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

void CMtConfCtrl::FillRtcConfInfo(mt::TMtConfInfo& /*info*/) const {}
