// Conference control: relayed conference messages.

#include "conf/mtconfctrl.h"

#include "conf/mtcall.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structconf.pb.h"

namespace mtconfctrl_relay {

const TMtMsgRoute<CMtConfCtrl> kRelayRoutes[] = {
    {ev::Ev_MT_RtcPlay_Ntf, &CMtConfCtrl::OnRtcPlay_Ntf},
    {ev::Ev_MT_BLL_Conf_DataConfCreatedNtf_Cmd, &CMtConfCtrl::OnDataConfCreatedNtf_Cmd},
    {ev::Ev_MT_BLL_Conf_JoinDataConf_Cmd, &CMtConfCtrl::JoinDataConf_Cmd},
    {ev::Ev_Mtpa_JoinDataConf_Ntf, &CMtConfCtrl::JoinDataConf_Ntf},
    {ev::Ev_MT_BLL_RtcPlay_Cmd, &CMtConfCtrl::OnRtcPlay_Cmd},
    {ev::Ev_MT_RtcStreamList_Ntf, &CMtConfCtrl::OnRtcStreamList_Ntf},
    {ev::Ev_MT_RtcStreamAdded_Ntf, &CMtConfCtrl::OnRtcStreamAdded_Ntf},
    {ev::Ev_MT_RtcStreamLeft_Ntf, &CMtConfCtrl::OnRtcStreamLeft_Ntf},
    {ev::Ev_MT_RtcSpeakerInfo_Ntf, &CMtConfCtrl::OnRtcSpeakerInfo_Ntf},
    {ev::Ev_MT_MixStreamLabelChange_Ntf, &CMtConfCtrl::OnMixStreamLabelChange_Ntf},
    {ev::Ev_MT_MeetingType_Ntf, &CMtConfCtrl::OnMeetingType_Ntf},
    {ev::Ev_Mtpa_MeetingType_Ntf, &CMtConfCtrl::OnMeetingType_Ntf},
    {ev::Ev_MT_ChangeMeetingTypeRjk_Ntf, &CMtConfCtrl::OnChangeMeetingRjk_Ntf},
    {ev::Ev_Mtpa_ChangeMeeting_Rsp, &CMtConfCtrl::OnChangeMeetingRjk_Ntf},
    {ev::Ev_MT_BLL_ApplyChangeMeeting_Req, &CMtConfCtrl::OnApplyChangeMeeting_Req},
    {ev::Ev_MT_BLL_Conf_GetAliTerDetail_Cmd, &CMtConfCtrl::OnGetAliTerDetail_Cmd},
    {ev::Ev_MT_BLL_Conf_NotifyCsvConfState_Cmd, &CMtConfCtrl::OnNotifyCsvConfState_Cmd},
    {ev::Ev_MT_BLL_Conf_NotifyCsvVoiceState_Cmd, &CMtConfCtrl::OnNotifyCsvVoiceState_Cmd},
    {ev::Ev_MT_BLL_Conf_NotifyCsvShareState_Cmd, &CMtConfCtrl::OnNotifyCsvShareState_Cmd},
    {ev::Ev_MT_BLL_Conf_NotifyCsvAddUsers_Cmd, &CMtConfCtrl::OnNotifyCsvAddUsers_Cmd},
    {ev::Ev_MT_BLL_SetFontFilePath_Cmd, &CMtConfCtrl::OnSetFontFilePath_Cmd},
    {ev::Ev_MT_BLL_SetStatusImage_Cmd, &CMtConfCtrl::OnSetStatusImage_Cmd},
};

}  // namespace mtconfctrl_relay

void CMtConfCtrl::RegRelayRoutes() { (void)RegRoutes(mtconfctrl_relay::kRelayRoutes); }

uint32_t CMtConfCtrl::OnRtcPlay_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnDataConfCreatedNtf_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::JoinDataConf_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::JoinDataConf_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnRtcPlay_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnRtcStreamList_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnRtcStreamAdded_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnRtcStreamLeft_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnRtcSpeakerInfo_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnMixStreamLabelChange_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnMeetingType_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnChangeMeetingRjk_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnApplyChangeMeeting_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnGetAliTerDetail_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnNotifyCsvConfState_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnNotifyCsvVoiceState_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnNotifyCsvShareState_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnNotifyCsvAddUsers_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSetFontFilePath_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnSetStatusImage_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
