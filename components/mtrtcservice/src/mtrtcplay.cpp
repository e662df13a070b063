// Play planning: the play request of the terminal service becomes queued
// subscribe, change and stop steps for the streams the user sees.

#include "mtrtcconfctrl.h"

#include "mtmsg/mtmsg.h"

void CMtRtcConfCtrl::OnRtcPlay_Cmd() {}
void CMtRtcConfCtrl::HandleIdParam() {}

uint32_t CMtRtcConfCtrl::OnRtcPlay_Cmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
