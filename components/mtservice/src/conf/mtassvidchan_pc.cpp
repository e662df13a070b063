// The second-video channel: the relay of a PC assistant's stream through
// the local media data switch, the PC's start notice, and the local display
// of the PC's stream on the receive channel.

#include "conf/mtassvidchan.h"

#include "conf/mtcall.h"
#include "conf/mtchanmgr.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

void CMtAssVidChan::StartSwitchData() {}
void CMtAssVidChan::StopSwitchData() {}
void CMtAssVidChan::NotifyToPcStartEnc() {}
void CMtAssVidChan::StartDisplayToRcv() {}
void CMtAssVidChan::StopDisplayToRcv() {}
void CMtAssVidChan::AddPcSwitchToRecvChan() {}
void CMtAssVidChan::DelPcSwitchToRecvChan() {}
void CMtAssVidChan::PcAssDisplayToRcvChan(const mt::TMtChanAddr& /*addr*/, const mt::TRpVidChanParam& /*param*/) {}
void CMtAssVidChan::StopDecodeToRcvAss() {}
