// Conference control: audio mixing and picture composition.

#include "conf/mtconfctrl.h"

#include "conf/mtcall.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structconf.pb.h"

namespace mtconfctrl_mix {

const TMtMsgRoute<CMtConfCtrl> kMixRoutes[] = {
    {ev::Ev_MT_BLL_Conf_StartVAC_Cmd, &CMtConfCtrl::OnUIStartVAC_Cmd},
    {ev::Ev_MT_BLL_Conf_StopVAC_Cmd, &CMtConfCtrl::OnUIStopVAC_Cmd},
    {ev::Ev_MT_BLL_Conf_StartDiscuss_Cmd, &CMtConfCtrl::OnUIStartDiscuss_Cmd},
    {ev::Ev_MT_BLL_Conf_StopDiscuss_Cmd, &CMtConfCtrl::OnUIStopDiscuss_Cmd},
    {ev::Ev_MT_BLL_Conf_StartCustomMix_Cmd, &CMtConfCtrl::OnUIStartCustomMix_Cmd},
    {ev::Ev_MT_BLL_Conf_StopCustomMix_Cmd, &CMtConfCtrl::OnUIStopCustomMix_Cmd},
    {ev::Ev_MT_BLL_Conf_StartVMP_Cmd, &CMtConfCtrl::OnUIStartVMP_Cmd},
    {ev::Ev_MT_BLL_Conf_StartCustomVMP_Cmd, &CMtConfCtrl::OnUIStartVMP_Cmd},
    {ev::Ev_MT_BLL_Conf_StopVMP_Cmd, &CMtConfCtrl::OnUIStopVMP_Cmd},
    {ev::Ev_MT_BLL_Conf_StopCustomVMP_Cmd, &CMtConfCtrl::OnUIStopVMP_Cmd},
    {ev::Ev_MT_BLL_Conf_SetVMPParam_Cmd, &CMtConfCtrl::OnUISetVMPParam_Cmd},
    {ev::Ev_MT_BLL_Conf_SetCustomVMPParam_Cmd, &CMtConfCtrl::OnUISetVMPParam_Cmd},
    {ev::Ev_MT_BLL_Conf_GetVMPParam_Cmd, &CMtConfCtrl::OnUIGetVMPParam_Cmd},
    {ev::Ev_MT_BLL_Conf_MakeTerChimeIn_Cmd, &CMtConfCtrl::OnUIMakeTerChimeIn_Cmd},
    {ev::Ev_MT_BLL_Conf_RemoveTerChimeIn_Cmd, &CMtConfCtrl::OnUIRemoveTerChimeIn_Cmd},
    {ev::Ev_Mtpa_StartVACResult_Ntf, &CMtConfCtrl::OnStartVACResult_Ntf},
    {ev::Ev_Mtpa_StopVACResult_Ntf, &CMtConfCtrl::OnStopVACResult_Ntf},
    {ev::Ev_Mtpa_StartMixResult_Ntf, &CMtConfCtrl::OnStartMixResult_Ntf},
    {ev::Ev_Mtpa_StopMixResult_Ntf, &CMtConfCtrl::OnStopMixResult_Ntf},
    {ev::Ev_Mtpa_StartVMPResult_Rsp, &CMtConfCtrl::OnStartVMPResult_Rsp},
    {ev::Ev_Mtpa_StopVMPResult_Rsp, &CMtConfCtrl::OnStopVMPResult_Rsp},
    {ev::Ev_Mtpa_SetVMPParamResult_Rsp, &CMtConfCtrl::OnSetVMPParamResult_Ntf},
    {ev::Ev_Mtpa_StartCustomVMPResult_Rsp, &CMtConfCtrl::OnStartVMPResult_Rsp},
    {ev::Ev_Mtpa_StopCustomVMPResult_Rsp, &CMtConfCtrl::OnStopVMPResult_Rsp},
    {ev::Ev_Mtpa_SetCustomVMPParamResult_Rsp, &CMtConfCtrl::OnSetVMPParamResult_Ntf},
    {ev::Ev_Mtpa_GetVMPParamResult_Ntf, &CMtConfCtrl::OnGetVMPParamResult_Ntf},
    {ev::Ev_Mtpa_GetCustomVMPParamResult_Ntf, &CMtConfCtrl::OnGetCustomVMPParamResult_Ntf},
    {ev::Ev_Mtpa_DiscussParam_Ntf, &CMtConfCtrl::OnDiscussParam_Ntf},
    {ev::Ev_MT_BLL_Conf_SwitchBroadCastStyle_Cmd, &CMtConfCtrl::OnSwitchBroadCastStyle_Cmd},
    {ev::Ev_MT_BLL_Conf_mtSelectVmp_Cmd, &CMtConfCtrl::OnSelectVmp_Cmd},
    {ev::Ev_Mtpa_SelectVmp_Rsp, &CMtConfCtrl::OnSelectVmp_Rsp},
    {ev::Ev_MT_BLL_Conf_StartForceBroadcast_Cmd, &CMtConfCtrl::OnStartForceBroadcast_Cmd},
    {ev::Ev_MT_BLL_Conf_StopForceBroadcast_Cmd, &CMtConfCtrl::OnStopForceBroadcast_Cmd},
};

}  // namespace mtconfctrl_mix

void CMtConfCtrl::RegMixRoutes() { (void)RegRoutes(mtconfctrl_mix::kMixRoutes); }

uint32_t CMtConfCtrl::OnUIStartVAC_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIStopVAC_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIStartDiscuss_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIStopDiscuss_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIStartCustomMix_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIStopCustomMix_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIStartVMP_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIStopVMP_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUISetVMPParam_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIGetVMPParam_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIMakeTerChimeIn_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIRemoveTerChimeIn_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnStartVACResult_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnStopVACResult_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnStartMixResult_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnStopMixResult_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnStartVMPResult_Rsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnStopVMPResult_Rsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSetVMPParamResult_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnGetVMPParamResult_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnGetCustomVMPParamResult_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnDiscussParam_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSwitchBroadCastStyle_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSelectVmp_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSelectVmp_Rsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnStartForceBroadcast_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnStopForceBroadcast_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
