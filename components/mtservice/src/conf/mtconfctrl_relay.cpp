// Conference control: relayed conference messages. Each handler passes the
// received message on under its new name with its bodies unchecked and
// unchanged and its session id emptied: to the protocol side (RelayToPa) or
// to whoever subscribes the new name (RelayAs).

#include "conf/mtconfctrl.h"

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

namespace mtconfctrl_relay {

// Connects a fixed set of message names to one-step forwarding handlers, for traffic between the
// desktop side, the protocol side and the RTC and Ev_MtIsv names. RegRelayRoutes hands the table
// to RegRoutes, and from then on an incoming name leads to its handler, which picks the outgoing
// name and the direction. The handlers read no body and touch no conference state, so they work
// with or without a call and in any order. They return 1 even though they check nothing about the
// message.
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

// The whole table is passed, so a new relay takes a row above and a handler below, and no change
// here.
void CMtConfCtrl::RegRelayRoutes() { (void)RegRoutes(mtconfctrl_relay::kRelayRoutes); }

// Counterpart of OnRtcPlay_Cmd: the notice goes from the MT name to the BLL name, the command from
// the BLL name to the MT name.
uint32_t CMtConfCtrl::OnRtcPlay_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_BLL_RtcPlay_Ntf);
  return 1;
}

// Uses RelayToPa because the receiver is the protocol side; RelayAs would offer the message to
// subscribers of the name instead.
uint32_t CMtConfCtrl::OnDataConfCreatedNtf_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnDataConfCreatedNtf_Cmd] ...");
  RelayToPa(*msg, ev::Ev_Mtpa_DataConfCreatedNtf_Cmd);
  return 1;
}

// Nothing is remembered about the join. Ev_Mtpa_JoinDataConf_Ntf comes in later as a message of
// its own and takes the opposite way through JoinDataConf_Ntf.
uint32_t CMtConfCtrl::JoinDataConf_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::JoinDataConf_Cmd] ...");
  RelayToPa(*msg, ev::Ev_Mtpa_JoinDataConf_Cmd);
  return 1;
}

uint32_t CMtConfCtrl::JoinDataConf_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::JoinDataConf_Ntf] ...");
  RelayAs(*msg, ev::Ev_MT_BLL_Conf_JoinDataConf_Ntf);
  return 1;
}

uint32_t CMtConfCtrl::OnRtcPlay_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_RtcPlay_Cmd);
  return 1;
}

// The outgoing name lacks the word List, unlike the added and left notices below, which keep their
// wording. Search for both names when following a stream list.
uint32_t CMtConfCtrl::OnRtcStreamList_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_BLL_RtcStream_Ntf);
  return 1;
}

uint32_t CMtConfCtrl::OnRtcStreamAdded_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_BLL_RtcStreamAdded_Ntf);
  return 1;
}

uint32_t CMtConfCtrl::OnRtcStreamLeft_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_BLL_RtcStreamLeft_Ntf);
  return 1;
}

uint32_t CMtConfCtrl::OnRtcSpeakerInfo_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_BLL_RtcSpeakerInfo_Ntf);
  return 1;
}

// The outgoing name gains Rtc in front of MixStream, so the two names differ by more than their
// prefix.
uint32_t CMtConfCtrl::OnMixStreamLabelChange_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_BLL_RtcMixStreamLabelChange_Ntf);
  return 1;
}

// Ev_MT_MeetingType_Ntf and Ev_Mtpa_MeetingType_Ntf.
uint32_t CMtConfCtrl::OnMeetingType_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // Two incoming names become one, so a subscriber can't tell from the name which of them the
  // notice arrived under.
  RelayAs(*msg, ev::Ev_MT_BLL_MeetingType_Ntf);
  return 1;
}

// Ev_MT_ChangeMeetingTypeRjk_Ntf and Ev_Mtpa_ChangeMeeting_Rsp.
uint32_t CMtConfCtrl::OnChangeMeetingRjk_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // A response and a notice leave under the same name with no conversion, so the receiver has to
  // cope with the bodies of both.
  RelayAs(*msg, ev::Ev_MT_BLL_MeetingTypeRjk_Ntf);
  return 1;
}

// Does not wait: Ev_Mtpa_ChangeMeeting_Rsp is routed separately, to OnChangeMeetingRjk_Ntf.
uint32_t CMtConfCtrl::OnApplyChangeMeeting_Req(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayToPa(*msg, ev::Ev_Mtpa_ApplyChangeMeeting_Req);
  return 1;
}

// This handler and the next four publish under Ev_MtIsv names through RelayAs, not through
// RelayToPa.
uint32_t CMtConfCtrl::OnGetAliTerDetail_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MtIsv_GetUserDetail_Cmd);
  return 1;
}

// The incoming command leaves as a notice, as do the voice and share states below.
uint32_t CMtConfCtrl::OnNotifyCsvConfState_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MtIsv_NotifyCsvConfState_Ntf);
  return 1;
}

uint32_t CMtConfCtrl::OnNotifyCsvVoiceState_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MtIsv_NotifyCsvAudState_Ntf);
  return 1;
}

uint32_t CMtConfCtrl::OnNotifyCsvShareState_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MtIsv_NotifyCsvSharedState_Ntf);
  return 1;
}

// Stays a command, but the wording changes from adding users to inviting a user; the body is still
// the one received.
uint32_t CMtConfCtrl::OnNotifyCsvAddUsers_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MtIsv_InviteUser_Cmd);
  return 1;
}

uint32_t CMtConfCtrl::OnSetFontFilePath_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_SetFontFilePath_Cmd);
  return 1;
}

uint32_t CMtConfCtrl::OnSetStatusImage_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_SetStatusImage_Cmd);
  return 1;
}
