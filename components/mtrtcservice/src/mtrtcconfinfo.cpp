// Conference information and settings: status, changes of the
// conference's settings, prolonging, password, meeting-type changes, the
// VIP list, picture-composition parameters and custom messages.

#include "mtrtcconfctrl.h"

#include "mtmsg/mtmsg.h"

uint32_t CMtRtcConfCtrl::OnMcGetTerPwd_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnMcGetTerPwd_Rsp(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnGetConfStatus_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnGetConfInfo_Rsp(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnSimpleConfInfo_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnModifyVmpShowAlias_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnModifyConfName_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnModifyConfOpen_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnModifyConfPwd_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnModifyConfDualMode_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnModifyDuration_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnModifyConfDumb_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnModifyConfNoDisturb_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnModifyConfWaterMark_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnModifyConf_Rsp(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnConfDelay_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnConfDelay_Rsp(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnConfDelay_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnGetMtListStatus_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnGetConfInfo_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnVipList_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnVmpParam_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnChangeMeeting_Cmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnCustommsg_Rsp(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::WaterMark_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnChangeMeeting_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnChangeMeeting_Rsp(CMtMsg*, uint32_t, uint32_t) { return 1; }
