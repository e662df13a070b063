// Terminal status, audio control and chime-in: mute, quiet, volume and the
// mix, between the terminal service and the server.

#include "mtrtcconfctrl.h"

#include "mtmsg/mtmsg.h"

uint32_t CMtRtcConfCtrl::OnMcGetTerStatusReq(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnMcGetTerStatusRsp(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnTerGetTerStatus_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnMakeTerMute_Cmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnMakeTerQuiet_Cmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnMakeSelfMute_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnMakeSelfQuiet_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnMcSetAudioVolume_Cmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnCancelTerMute_Cmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnCancelTerMute_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnApplyChimeIn_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnChimeInState_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnApplyChiemeIn_Cmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnChiemeIn_Cmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnMakeTerChimeIn_Cmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnRemoveTerChimeIn_Cmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
