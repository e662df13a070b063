// Stream, view and camera-control messages: subscription errors, mixed-
// stream labels, flow control, view orders, far-end camera control, video
// aliases and short messages.

#include "mtrtcconfctrl.h"

#include "mtmsg/mtmsg.h"

uint32_t CMtRtcConfCtrl::OnSubscribeError_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnMixStreamlist_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnSimpleMsg_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnSeeBroadcast_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnFeccMsg_Cmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnFeccMsg_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnFlowCtrl_Cmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnRtcGetTerInfo_Cmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnTerminalInfo_Rsp(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnVideoAlias_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnVideoAlias_Rsp(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnTerGetTerVideoAlias_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnTerGetTerAlias_Rsp(CMtMsg*, uint32_t, uint32_t) { return 1; }
