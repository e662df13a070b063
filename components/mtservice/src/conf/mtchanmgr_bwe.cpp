// The channel manager: the media side's bandwidth estimates (the 5 s poll)
// and the peer's physical bandwidth.

#include "conf/mtchanmgr.h"

#include "conf/mtcall.h"
#include "conf/mtchan.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

namespace mtchanmgr_bwe {

const TMtMsgRoute<CMtChanMgr> kBweRoutes[] = {
    {ev::Ev_MT_CodecBweStatus_Ntf, &CMtChanMgr::OnCodecBweStatus_Ntf},
    {ev::Ev_Mtpa_PeerBandWidth_Ntf, &CMtChanMgr::PeerBandWidth_Ntf},
};

}  // namespace mtchanmgr_bwe

void CMtChanMgr::RegBweRoutes() { (void)RegRoutes(mtchanmgr_bwe::kBweRoutes); }

uint32_t CMtChanMgr::OnCodecBweStatus_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::PeerBandWidth_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
int CMtChanMgr::OnGetBweStatus_Timer(CMessage* /*msg*/) {
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_MT_CodecGetBweStatus_Cmd);
  (void)PostTo(cmd, emRouteNotify);  // a failed post is logged by PostTo
  MT_LOG_DEBUG(kMdlMtConf, "[CMtChanMgr::OnGetBweStatus_Timer] ...");
  return 1;
}
