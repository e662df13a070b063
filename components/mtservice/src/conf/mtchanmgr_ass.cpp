// The channel manager: second-video (content) control, the waiting open and
// the stream stops.

#include "conf/mtchanmgr.h"

#include "conf/mtcall.h"
#include "conf/mtchan.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

namespace mtchanmgr_ass {

const TMtMsgRoute<CMtChanMgr> kAssRoutes[] = {
    {ev::Ev_MT_BLL_Conf_PlayStream_Cmd, &CMtChanMgr::OnPlayStreamCmd},
    {ev::Ev_MT_BLL_Conf_MtRePortPCEncStatis_Cmd, &CMtChanMgr::OnRePortPCEncStatisCmd},
    {ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, &CMtChanMgr::OnPcAssStream},
    {ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, &CMtChanMgr::OnVideoAssStream},
    {ev::Ev_MT_BLL_Conf_GetDualStreamSender_Req, &CMtChanMgr::OnGetDualStreamSender_Req},
    {ev::Ev_MT_BLL_Conf_AssSndSream_Status_Req, &CMtChanMgr::OnAssSndStreamStatus_Req},
    {ev::Ev_MT_BLL_Conf_AssRcvSream_Status_Req, &CMtChanMgr::OnAssRcvStreamStatus_Req},
    {ev::Ev_Mtpa_DualStreamSender_Ntf, &CMtChanMgr::OnDualStreamSender_Ntf},
    {ev::Ev_Mtpa_McReqTerSendAss_Cmd, &CMtChanMgr::McReqTerSendAss_Cmd},
    {ev::Ev_MT_BLL_Conf_ChanActive_Cmd, &CMtChanMgr::OnChanActive_Cmd},
    {ev::Ev_MT_BLL_OsdCtrlPcAssStream_Cmd, &CMtChanMgr::OnOsdCtrlPcAssStreamCmd},
    {ev::Ev_Rtc_SendAssState_Ntf, &CMtChanMgr::OnSendAssState_Ntf},
    {ev::Ev_Rtc_RecvAssState_Ntf, &CMtChanMgr::OnRecvAssState_Ntf},
};

}  // namespace mtchanmgr_ass

void CMtChanMgr::RegAssRoutes() { (void)RegRoutes(mtchanmgr_ass::kAssRoutes); }

uint32_t CMtChanMgr::OnPlayStreamCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnRePortPCEncStatisCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnPcAssStream(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnVideoAssStream(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnGetDualStreamSender_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnAssSndStreamStatus_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnAssRcvStreamStatus_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnDualStreamSender_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::McReqTerSendAss_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnChanActive_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnOsdCtrlPcAssStreamCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnSendAssState_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnRecvAssState_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
bool CMtChanMgr::CheckCanSendAss(mt::TSysHint& /*hint*/) { return true; }
bool CMtChanMgr::IsDualModeAllowed() { return true; }
bool CMtChanMgr::SetPcDateInfoOnOpenAss(const mt::TNetAddr* /*pcRtcp*/, const mt::TMtcBaseInfo& /*pc*/,
                                        const std::vector<std::string>& /*path*/) {
  return false;
}
void CMtChanMgr::SendRtcAssStreamCmd(bool /*open*/) {}
void CMtChanMgr::CloseStream(const mt::TMtConfHandle& /*handle*/) {}
void CMtChanMgr::NotifyDualStreamSender(const mt::TMtId& /*sender*/) {}
void CMtChanMgr::NotifyUISelfAssSender() {}
void CMtChanMgr::ClearAssSender() {}
void CMtChanMgr::NotifyAssStreamStatus(bool /*send*/) {}
void CMtChanMgr::OpenAssStream() {}
void CMtChanMgr::StopPlayAssStream() {}
void CMtChanMgr::NotifyUIPrimVidChanOff() {}
