// The main-video and second-video receive channels: playing a PC
// assistant's stream on the channel's decoder while no call is up.

#include "conf/mtvidchan.h"

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

uint32_t CMtVidChan::OnPlayStreamCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtVidChan::StartPlayStream(const mt::TNetAddr* pcRtcp) { return pcRtcp != nullptr ? 1 : 0; }
uint32_t CMtVidChan::StopPlayStream() { return 1; }
