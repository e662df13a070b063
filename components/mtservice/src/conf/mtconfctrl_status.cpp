// Conference control: the local status, polling and the time-outs.

#include "conf/mtconfctrl.h"

#include "conf/mtcall.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structconf.pb.h"

namespace mtconfctrl_status {

const TMtMsgRoute<CMtConfCtrl> kStatusRoutes[] = {
    {ev::Ev_MT_BLL_Conf_GetCurPollMt_Req, &CMtConfCtrl::OnGetCurPollMt_Req},
    {ev::Ev_Mtpa_McSetAudioVolume_Cmd, &CMtConfCtrl::OnMcSetAudioVolume_Cmd},
    {ev::Ev_MT_BLL_CodecGetLocalMicMute_Req, &CMtConfCtrl::GetMicMuteReq},
    {ev::Ev_MT_BLL_CodecGetLocalSpkQuite_Req, &CMtConfCtrl::GetSpkQuiteReq},
    {ev::Ev_MT_UIChangeLocalIP_Ntf, &CMtConfCtrl::OnUIChangeLocalIP_Ntf},
};

}  // namespace mtconfctrl_status

void CMtConfCtrl::RegStatusRoutes() { (void)RegRoutes(mtconfctrl_status::kStatusRoutes); }

uint32_t CMtConfCtrl::OnGetCurPollMt_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnMcSetAudioVolume_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::GetMicMuteReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::GetSpkQuiteReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnUIChangeLocalIP_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

// ---------------------------------------------------------------- local status, chair and polling

void CMtConfCtrl::UpdateLocalStatus() {}

void CMtConfCtrl::OnSendStatusToPeer() { MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnSendStatusToPeer]"); }

void CMtConfCtrl::GetAllTerStatus() {}

void CMtConfCtrl::OnChairChanged(bool /*bChair*/) {}

void CMtConfCtrl::PollCmd(const mt::TMtPollInfo* /*info*/) {}

void CMtConfCtrl::OnPollReq() {}

void CMtConfCtrl::OnPolling() {}

int CMtConfCtrl::OnPollTimer(CMessage* /*msg*/) { return 1; }

int CMtConfCtrl::OnApplyChairTimeout(CMessage* /*msg*/) { return 1; }

int CMtConfCtrl::OnApplySpeakTimeout(CMessage* /*msg*/) { return 1; }

int CMtConfCtrl::OnApplyChimeInTimeout(CMessage* /*msg*/) { return 1; }

int CMtConfCtrl::OnCancelMuteTimeout(CMessage* /*msg*/) { return 1; }

void CMtConfCtrl::PrintConfInfo() {}

void CMtConfCtrl::PrintVidSrcInfo() {}
