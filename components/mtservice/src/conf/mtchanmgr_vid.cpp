// The channel manager: key frames, remote loop, the MC's encoder
// adjustments, channel and multicast addresses, main video off, the peer's
// primary video off and the local video aliases.

#include "conf/mtchanmgr.h"

#include "conf/mtcall.h"
#include "conf/mtchan.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

namespace mtchanmgr_vid {

const TMtMsgRoute<CMtChanMgr> kVidRoutes[] = {
    {ev::Ev_MT_CodecNeedKeyFrame_Ntf, &CMtChanMgr::OnCodecFastUpdate},
    {ev::Ev_MT_BLL_CodecIFramRequest_Cmd, &CMtChanMgr::OnUIRequestIFrame},
    {ev::Ev_MT_BLL_Conf_GetCloseMainVid_Req, &CMtChanMgr::OnGetCloseMainVid_Req},
    {ev::Ev_MT_BLL_Conf_RemoteLoop_Cmd, &CMtChanMgr::OnRemoteLoop_Cmd},
    {ev::Ev_MT_BLL_GetRemoteLoopState_Req, &CMtChanMgr::OnRemoteLoop_Req},
    {ev::Ev_Mtpa_McAdjustRes_Ntf, &CMtChanMgr::OnMcuAdjustRes_Ntf},
    {ev::Ev_Mtpa_McAdjustFps_Ntf, &CMtChanMgr::OnMcuAdjustFps_Ntf},
    {ev::Ev_Mtpa_ConfSetChanRcvAddr_Cmd, &CMtChanMgr::ConfSetChanAddr_Cmd},
    {ev::Ev_Mtpa_ConfSetChanSndAddr_Cmd, &CMtChanMgr::ConfSetChanAddr_Cmd},
    {ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd, &CMtChanMgr::MainVideoOff_Cmd},
    {ev::Ev_Mtpa_PrimoVideoOff_Ntf, &CMtChanMgr::OnPrimoVideoOffInd},
    {ev::Ev_Mtpa_ChanMultiCastAddr_Ntf, &CMtChanMgr::OnMultiCastAddrNtf},
    {ev::Ev_Mtpa_ChanConnectedEnd_Ntf, &CMtChanMgr::OnChanConnectedEnd_Ntf},
    {ev::Ev_MT_BLL_GetAudRmtLoopState_Req, &CMtChanMgr::OnGetAudRmtLoopStateReq},
};

}  // namespace mtchanmgr_vid

void CMtChanMgr::RegVidRoutes() { (void)RegRoutes(mtchanmgr_vid::kVidRoutes); }

uint32_t CMtChanMgr::OnCodecFastUpdate(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnUIRequestIFrame(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnGetCloseMainVid_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnRemoteLoop_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnRemoteLoop_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnMcuAdjustRes_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnMcuAdjustFps_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::ConfSetChanAddr_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::MainVideoOff_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnPrimoVideoOffInd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnMultiCastAddrNtf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnChanConnectedEnd_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::OnGetAudRmtLoopStateReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
int CMtChanMgr::OnPrimoVideoOff_Timer(CMessage* /*msg*/) { return 1; }
void CMtChanMgr::NotifyMcLocAlias() {}
