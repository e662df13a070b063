// Chair, speaker and membership control: the terminal service's requests
// to the server and the server's notices back.

#include "mtrtcconfctrl.h"

#include "mtmsg/mtmsg.h"

uint32_t CMtRtcConfCtrl::OnMakeMeChair_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnMakeMeChair_Rsp(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnChairApply_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnWithDrawChair_Cmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnWithDrawChair_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnChairTransfer_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnChair_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnBroadcastReq(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnBroadcastRsp(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnBroadcastCmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnCancelBroadcastCmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnCancelSeenByAllNtf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnApplySpeakCmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnTerApplySpeakNtf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnSeenByAll(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnChairInviteTer_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnChairInviteFailed_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnEndConfCmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnDropTerCmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnConfWillEnd_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
