// The main-video channel: the peer's requests for the local camera, and
// the timers that end a movement when the peer's repeats stop.

#include "conf/mtvidchan.h"

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

void CMtVidChan::RegFeccTimers() {}
uint32_t CMtVidChan::RecvFeccMsgNtf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
int CMtVidChan::OnFeccTimerInd(CMessage* /*msg*/) { return 1; }
void CMtVidChan::FeccHandleRequest(uint32_t /*request*/, bool /*start*/) {}
void CMtVidChan::StartFeccTimer() {}
void CMtVidChan::StopFeccTimer() {}
