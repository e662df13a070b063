// Conference control: send this terminal and the chair's commands.

#include "conf/mtconfctrl.h"

#include "conf/mtcall.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structconf.pb.h"

namespace mtconfctrl_view {

const TMtMsgRoute<CMtConfCtrl> kViewRoutes[] = {
    {ev::Ev_MT_BLL_Conf_SendThisTer_Cmd, &CMtConfCtrl::OnUISendThisTer_Cmd},
    {ev::Ev_MT_BLL_Conf_CancelSendThisTer_Cmd, &CMtConfCtrl::OnUICancelSendThisTer_Cmd},
    {ev::Ev_Mtpa_SeenByOther_Ntf, &CMtConfCtrl::OnSeenByOther_Ntf},
    {ev::Ev_Mtpa_CancelSeenByOther_Ntf, &CMtConfCtrl::OnCancelSeenByOther_Ntf},
    {ev::Ev_Mtpa_SendThisTer_Rsp, &CMtConfCtrl::OnSendThisTer_Rsp},
    {ev::Ev_Mtpa_SendThisTer_Ntf, &CMtConfCtrl::OnSendThisTer_Ntf},
    {ev::Ev_Mtpa_DropTerRej_Ntf, &CMtConfCtrl::OnDropTerRejNtf},
    {ev::Ev_MT_BLL_Conf_DropTer_Cmd, &CMtConfCtrl::OnUIDropTerCmd},
    {ev::Ev_MT_BLL_Conf_EndConf_Cmd, &CMtConfCtrl::OnUIEndConfCmd},
    {ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, &CMtConfCtrl::OnUIChairInviteTer_Cmd},
};

}  // namespace mtconfctrl_view

void CMtConfCtrl::RegViewRoutes() { (void)RegRoutes(mtconfctrl_view::kViewRoutes); }

uint32_t CMtConfCtrl::OnUISendThisTer_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUICancelSendThisTer_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSeenByOther_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnCancelSeenByOther_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSendThisTer_Rsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSendThisTer_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnDropTerRejNtf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIDropTerCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIEndConfCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIChairInviteTer_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
