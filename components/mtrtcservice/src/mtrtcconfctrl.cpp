// Conference control of the RTC call: the frame (members, reset, message
// map), the small stream and subscription commands of the terminal service,
// the terminal number that starts the conference, the stream list, and the
// debug prints. The negotiation itself lives in mtrtcnegotiate.cpp and
// mtrtcsubqueue.cpp.

#include "mtrtcconfctrl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcadp.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcconvert.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "zur/log.h"

// The conference map, in its order (96 names). Bus names are
// subscribed; the names only the adapter binding posts (RtcIsBindingName)
// are bound after the subscription, so they are never taken from the bus.
const TMtMsgRoute<CMtRtcConfCtrl> CMtRtcConfCtrl::kRoutes[] = {
    {ev::Ev_Rtc_Close_MainVid_Cmd, &CMtRtcConfCtrl::OnClose_MainVid_Cmd},
    {ev::Ev_Mtpa_CloseStream_Cmd, &CMtRtcConfCtrl::OnCloseStream_Cmd},
    {ev::Ev_Mtpa_OpenAssStream_Cmd, &CMtRtcConfCtrl::OnOpenAssStream_Cmd},
    {ev::Ev_MT_RtcPlay_Cmd, &CMtRtcConfCtrl::OnRtcPlay_Cmd},
    {ev::Ev_Mtpa_TerGetAllTerName_Req, &CMtRtcConfCtrl::OnTerGetAllTerName_Req},
    {ev::Ev_Mtpa_TerGetRangeTer_Cmd, &CMtRtcConfCtrl::OnTerGetRangeTer_Cmd},
    {ev::Ev_Mtpa_Confsubscribe_Cmd, &CMtRtcConfCtrl::OnConfsubscribe_Cmd},
    {ev::Ev_Rtc_SetParticipantsCountSubMode_Cmd, &CMtRtcConfCtrl::OnSetParticipantsCountSubMode_Cmd},
    {ev::Ev_MT_GetOffer_Ntf, &CMtRtcConfCtrl::OnPubOffer_Ntf},
    {ev::Ev_MT_GetAnswer_Ntf, &CMtRtcConfCtrl::OnSubAnswer_Ntf},
    {ev::Ev_MT_FingerPrint_Ntf, &CMtRtcConfCtrl::OnFingerPrint_Ntf},
    {ev::Ev_MT_IceRestart_Req, &CMtRtcConfCtrl::OnIceRestart_Req},
    {ev::Ev_MT_Transport_Rsp, &CMtRtcConfCtrl::OnTransport_Rsp},
    {ev::Ev_MT_Pubanswer_Ntf, &CMtRtcConfCtrl::OnPubanswer_Ntf},
    {ev::Ev_MT_Suboffer_Ntf, &CMtRtcConfCtrl::OnSubOffer_Ntf},
    {ev::Ev_MT_Streamlist_Rsp, &CMtRtcConfCtrl::OnStreamlist_Rsp},
    {ev::Ev_MT_Streamlist_Ntf, &CMtRtcConfCtrl::OnStreamlist_Ntf},
    {ev::Ev_MT_Terminallist_Rsp, &CMtRtcConfCtrl::OnTerminallist_Rsp},
    {ev::Ev_MT_Terminallist_Ntf, &CMtRtcConfCtrl::OnTerminallist_Ntf},
    {ev::Ev_MT_TerminalAssign_Ntf, &CMtRtcConfCtrl::OnTerminalAssign_Ntf},
    {ev::Ev_MT_SubscribeError_Ntf, &CMtRtcConfCtrl::OnSubscribeError_Ntf},
    {ev::Ev_Rtc_ConfPassword_Cmd, &CMtRtcConfCtrl::OnMcGetTerPwd_Req},
    {ev::Ev_Mtpa_McGetTerPwd_Rsp, &CMtRtcConfCtrl::OnMcGetTerPwd_Rsp},
    {ev::Ev_Rtc_MixStreamlist_Ntf, &CMtRtcConfCtrl::OnMixStreamlist_Ntf},
    {ev::Ev_Mtpa_MakeMeChair_Req, &CMtRtcConfCtrl::OnMakeMeChair_Req},
    {ev::Ev_Rtc_MakeMeChair_Rsp, &CMtRtcConfCtrl::OnMakeMeChair_Rsp},
    {ev::Ev_Rtc_ChairApply_Ntf, &CMtRtcConfCtrl::OnChairApply_Ntf},
    {ev::Ev_Mtpa_WithdrawChair_Cmd, &CMtRtcConfCtrl::OnWithDrawChair_Cmd},
    {ev::Ev_Rtc_WithdrawChair_Ntf, &CMtRtcConfCtrl::OnWithDrawChair_Ntf},
    {ev::Ev_Mtpa_ChairTransfer_Req, &CMtRtcConfCtrl::OnChairTransfer_Req},
    {ev::Ev_Rtc_Chair_Ntf, &CMtRtcConfCtrl::OnChair_Ntf},
    {ev::Ev_Mtpa_Broadcast_Req, &CMtRtcConfCtrl::OnBroadcastReq},
    {ev::Ev_Rtc_Broadcast_Rsp, &CMtRtcConfCtrl::OnBroadcastRsp},
    {ev::Ev_Mtpa_Broadcast_Cmd, &CMtRtcConfCtrl::OnBroadcastCmd},
    {ev::Ev_Mtpa_CancelBroadcast_Cmd, &CMtRtcConfCtrl::OnCancelBroadcastCmd},
    {ev::Ev_Rtc_CancelSeenByAll_Ntf, &CMtRtcConfCtrl::OnCancelSeenByAllNtf},
    {ev::Ev_Mtpa_ApplyMcSpeak_Req, &CMtRtcConfCtrl::OnApplySpeakCmd},
    {ev::Ev_Rtc_TerApplySpeak_Ntf, &CMtRtcConfCtrl::OnTerApplySpeakNtf},
    {ev::Ev_Rtc_SeenByAll_Ntf, &CMtRtcConfCtrl::OnSeenByAll},
    {ev::Ev_Mtpa_ChairInviteTer_Req, &CMtRtcConfCtrl::OnChairInviteTer_Req},
    {ev::Ev_Rtc_ChairInviteFailed_Ntf, &CMtRtcConfCtrl::OnChairInviteFailed_Ntf},
    {ev::Ev_Mtpa_EndConf_Cmd, &CMtRtcConfCtrl::OnEndConfCmd},
    {ev::Ev_Mtpa_DropTer_Cmd, &CMtRtcConfCtrl::OnDropTerCmd},
    {ev::Ev_Rtc_ConfWillEnd_Ntf, &CMtRtcConfCtrl::OnConfWillEnd_Ntf},
    {ev::Ev_Mtpa_GetConfInfo_Req, &CMtRtcConfCtrl::OnGetConfStatus_Req},
    {ev::Ev_Rtc_ConfInfo_Rsp, &CMtRtcConfCtrl::OnGetConfInfo_Rsp},
    {ev::Ev_Rtc_SimpleConfInfo_Ntf, &CMtRtcConfCtrl::OnSimpleConfInfo_Ntf},
    {ev::Ev_Mtpa_ModifyVmpShowAlias_Req, &CMtRtcConfCtrl::OnModifyVmpShowAlias_Req},
    {ev::Ev_Mtpa_ModifyConfName_Req, &CMtRtcConfCtrl::OnModifyConfName_Req},
    {ev::Ev_Mtpa_ModifyConfOpne_Req, &CMtRtcConfCtrl::OnModifyConfOpen_Req},
    {ev::Ev_Mtpa_ModifyConfPwd_Req, &CMtRtcConfCtrl::OnModifyConfPwd_Req},
    {ev::Ev_Mtpa_ModifyConfDualMode_Req, &CMtRtcConfCtrl::OnModifyConfDualMode_Req},
    {ev::Ev_Mtpa_ModifyDuration_Req, &CMtRtcConfCtrl::OnModifyDuration_Req},
    {ev::Ev_Mtpa_SetConfDumb_Req, &CMtRtcConfCtrl::OnModifyConfDumb_Req},
    {ev::Ev_Mtpa_SetConfNoDisturb_Req, &CMtRtcConfCtrl::OnModifyConfNoDisturb_Req},
    {ev::Ev_Mtpa_SetWaterMark_Req, &CMtRtcConfCtrl::OnModifyConfWaterMark_Req},
    {ev::Ev_Rtc_ModifyConf_Rsp, &CMtRtcConfCtrl::OnModifyConf_Rsp},
    {ev::Ev_Mtpa_ReqProlong_Req, &CMtRtcConfCtrl::OnConfDelay_Req},
    {ev::Ev_Rtc_ReqProlong_Rsp, &CMtRtcConfCtrl::OnConfDelay_Rsp},
    {ev::Ev_Rtc_ConfDelay_Ntf, &CMtRtcConfCtrl::OnConfDelay_Ntf},
    {ev::Ev_Rtc_McGetTerStatus_Req, &CMtRtcConfCtrl::OnMcGetTerStatusReq},
    {ev::Ev_Mtpa_McGetTerStatus_Rsp, &CMtRtcConfCtrl::OnMcGetTerStatusRsp},
    {ev::Ev_Rtc_TerGetTerStatus_Ntf, &CMtRtcConfCtrl::OnTerGetTerStatus_Ntf},
    {ev::Ev_Mtpa_MakeTerMute_Cmd, &CMtRtcConfCtrl::OnMakeTerMute_Cmd},
    {ev::Ev_Mtpa_MakeTerQuiet_Cmd, &CMtRtcConfCtrl::OnMakeTerQuiet_Cmd},
    {ev::Ev_Rtc_MakeTerMute_Cmd, &CMtRtcConfCtrl::OnMakeSelfMute_Ntf},
    {ev::Ev_Rtc_MakeTerQuiet_Cmd, &CMtRtcConfCtrl::OnMakeSelfQuiet_Ntf},
    {ev::Ev_Rtc_McSetAudioVolume_Cmd, &CMtRtcConfCtrl::OnMcSetAudioVolume_Cmd},
    {ev::Ev_Mtpa_CancelTerMute_Cmd, &CMtRtcConfCtrl::OnCancelTerMute_Cmd},
    {ev::Ev_Rtc_CancelMute_Cmd, &CMtRtcConfCtrl::OnCancelTerMute_Ntf},
    {ev::Ev_Mtpa_GetMtListStatus_Req, &CMtRtcConfCtrl::OnGetMtListStatus_Req},
    {ev::Ev_MtRtc_GetConfInfo_Req, &CMtRtcConfCtrl::OnGetConfInfo_Req},
    {ev::Ev_Rtc_ApplyChimeIn_Ntf, &CMtRtcConfCtrl::OnApplyChimeIn_Ntf},
    {ev::Ev_Rtc_ChimeInState_Ntf, &CMtRtcConfCtrl::OnChimeInState_Ntf},
    {ev::Ev_Mtpa_ApplyChiemeIn_Cmd, &CMtRtcConfCtrl::OnApplyChiemeIn_Cmd},
    {ev::Ev_Mtpa_ChiemeIn_Cmd, &CMtRtcConfCtrl::OnChiemeIn_Cmd},
    {ev::Ev_Mtpa_MakeTerChimeIn_Cmd, &CMtRtcConfCtrl::OnMakeTerChimeIn_Cmd},
    {ev::Ev_Mtpa_RemoveTerChimeIn_Cmd, &CMtRtcConfCtrl::OnRemoveTerChimeIn_Cmd},
    {ev::Ev_Rtc_VipList_Ntf, &CMtRtcConfCtrl::OnVipList_Ntf},
    {ev::Ev_Rtc_SimpleMsg_Ntf, &CMtRtcConfCtrl::OnSimpleMsg_Ntf},
    {ev::Ev_Rtc_VmpParam_Ntf, &CMtRtcConfCtrl::OnVmpParam_Ntf},
    {ev::Ev_Rtc_SeeBroadcast_Cmd, &CMtRtcConfCtrl::OnSeeBroadcast_Ntf},
    {ev::Ev_Mtpa_FeccMsg_Cmd, &CMtRtcConfCtrl::OnFeccMsg_Cmd},
    {ev::Ev_Rtc_FeccMsg_Ntf, &CMtRtcConfCtrl::OnFeccMsg_Ntf},
    {ev::Ev_Rtc_FlowCtrl_Cmd, &CMtRtcConfCtrl::OnFlowCtrl_Cmd},
    {ev::Ev_Rtc_ChangeMeeting_Ntf, &CMtRtcConfCtrl::OnChangeMeeting_Cmd},
    {ev::Ev_Rtc_Custommsg_Rsp, &CMtRtcConfCtrl::OnCustommsg_Rsp},
    {ev::Ev_Rtc_WaterMark_Ntf, &CMtRtcConfCtrl::WaterMark_Ntf},
    {ev::Ev_Mtpa_ApplyChangeMeeting_Req, &CMtRtcConfCtrl::OnChangeMeeting_Req},
    {ev::Ev_Rtc_ChangeMeeting_Rsp, &CMtRtcConfCtrl::OnChangeMeeting_Rsp},
    {ev::Ev_MT_RtcGetTerInfo_Cmd, &CMtRtcConfCtrl::OnRtcGetTerInfo_Cmd},
    {ev::Ev_Rtc_TermianlInfo_Rsp, &CMtRtcConfCtrl::OnTerminalInfo_Rsp},
    {ev::Ev_Rtc_VideoAlias_Req, &CMtRtcConfCtrl::OnVideoAlias_Req},
    {ev::Ev_Mtpa_VideoAlias_Rsp, &CMtRtcConfCtrl::OnVideoAlias_Rsp},
    {ev::Ev_Mtpa_TerGetTerAlias_Req, &CMtRtcConfCtrl::OnTerGetTerVideoAlias_Req},
    {ev::Ev_Rtc_TerGetTerAlias_Rsp, &CMtRtcConfCtrl::OnTerGetTerAlias_Rsp},
};
// Both timers serve the subscription queue. They are registered on the instance by BuildMsgMap,
// and Reset stops the step-answer one when it empties the queue.
const TMtTimerRoute<CMtRtcConfCtrl> CMtRtcConfCtrl::kTimers[] = {
    {kTimerRtcRetrySubErr, &CMtRtcConfCtrl::OnRetrySubErrCmd},
    {kTimerRtcSubStepAnswer, &CMtRtcConfCtrl::OnSubStepAnswerTimer},
};

namespace {

// Ev_MT_BLL_Conf_CallEncrypt_Ntf: the call is reported encrypted, type 3.
constexpr uint32_t kConfCallEncryptType = 3;

// The EmMtResolution name of each video layer of a capability list.
std::string ConfResolutionNames(const TRtcVideoMediaCap* caps, uint8_t count) {
  std::string text;
  // The count comes out of a received record, so it is cut to the array size before it is used as
  // an index limit. A count of 0 gives an empty text.
  const int n = std::min<int>(count, kRtcMaxVideoCapNum);
  for (int i = 0; i < n; ++i) {
    // Two conversions are needed: the adapter's resolution code becomes an EmMtResolution value,
    // and that value becomes its printable name. A blank follows each name, including the last.
    text += RtcResolutionName(RtcCodeToRes(static_cast<uint32_t>(caps[i].m_tCap.m_emResolution)));
    text += ' ';
  }
  return text;
}

}  // namespace

// The call owns this object through a unique_ptr, so the pointer back is a plain one and must
// never be deleted here. Several methods check it for null before use.
CMtRtcConfCtrl::CMtRtcConfCtrl(CInstance* owner, CMtRtcCall* call) : CAbstractMsgHandler(owner), m_pcRtcCall(call) {}

CMtRtcConfCtrl::~CMtRtcConfCtrl() = default;

// Registers the handlers first and then brings the state to its starting values. Reset needs the
// adapter singleton, because it also clears the SDP records kept there.
void CMtRtcConfCtrl::Init() {
  BuildMsgMap();
  Reset();
}

void CMtRtcConfCtrl::BuildMsgMap() {
  // One subscription for the bus names, then the binding names unsubscribed.
  for (const auto& t : kTimers) (void)RegTimerHandler(t.id, t.fn);
  // First pass: just the names that may come from the bus are registered, since SubscribeMsgMap
  // works on what the map holds at that moment.
  for (const auto& r : kRoutes) {
    if (!RtcIsBindingName(r.name)) (void)RegMsgHandler(r.name, r.fn);
  }
  // A failed subscription is logged and the set-up carries on, so the timers and the adapter's
  // names below still work while bus commands may not arrive.
  if (SubscribeMsgMap() != 1) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::BuildMsgMap] subscribe failed");
  }
  // Second pass, which has to stay behind the subscription. Registered earlier, these names would
  // be subscribed as well, and a bus message could then pass for one from the server.
  for (const auto& r : kRoutes) {
    if (RtcIsBindingName(r.name)) (void)RegMsgHandler(r.name, r.fn);
  }
}

// Returns the conference state to that of a call not yet started. The call pointer and the
// registered handlers stay. The join media type is not affected either, because it is stored in
// the call.
void CMtRtcConfCtrl::Reset() {
  // OnTerminalAssign_Ntf takes a terminal number of 0 to mean that the conference has not started.
  // Without this line the next call's first number would look like a mere change, and neither the
  // fingerprint nor the stream list would be requested.
  m_tLocalLabel = TRtcTermNumber{};
  m_bSendDual = false;
  m_bSendMain = false;
  m_bRecvDual = false;
  m_emCurVidLab = 0;
  m_emMeetingType = 0;
  // While this is false, single added and left notices are held back in HandleStreamlist. It turns
  // true again with the last page of the next stream-list answer.
  m_bRcvStreamRspEnd = false;
  m_bRcvTermListRspEnd = false;
  m_bExistMix = false;
  m_bHasNextPlay = false;
  m_wAddStopNum = 0;
  m_tPubInfo = TRtcStreamIdList{};
  m_tAssPubInfo = TRtcStreamIdList{};
  m_mapLabelToStreamList.clear();
  m_mapStreamList.clear();
  m_mapTerminalList.clear();
  m_mapMainConfTerList.clear();
  m_mapMainConfOfflineTerList.clear();
  m_mapReqTerInfo.clear();
  m_lstSubAudio.clear();
  m_mapSubVideo.clear();
  // Emptying the transport table makes TransIdOf return an empty text again, which keeps stream
  // lists from being announced until the new call's receive transport is known.
  m_mapTransport.clear();
  m_mapPubOfferWaitTrans.clear();
  m_lstSubErr.clear();
  m_mapSubMid.clear();
  m_lstAddStop.clear();
  // The step queue has just been emptied, so no answer is awaited any more. Left running, the
  // timer could expire during the next call and act on a step that does not belong to it.
  KillTimer(kTimerRtcSubStepAnswer);
  m_lstSubOffer.clear();
  // Open and close requests start work just when they are the sole entry of this list. An entry
  // left over from the old call would make the next call's first request wait behind it.
  m_lstAssPubOffer.clear();
  m_lstPubOffer.clear();
  m_strPubSdp.clear();
  m_strSubSdp.clear();
  m_tNextPlayParam.Clear();
  m_tCurPlayParam.Clear();
  m_tConfInfo.Clear();
  // SDP records of answers and offers this call will never take.
  CMtRtcAdp::GetInstance()->ClearSdp();
}

// The gate that SendConfMsg and SendConfMsgAs both pass. It returns the adapter only while a call
// can carry messages, and null otherwise, so callers need no state checks of their own. The handle
// is tested before the state, and a call that was never bound (handle -1) is refused without a log
// line.
CMtRtcAdp* CMtRtcConfCtrl::ConfSendAdp(uint16_t wType) const {
  CMtRtcAdp* adp = RtcCurAdp();
  // Without a binding, or before a call exists (the play request and the
  // audio-only switch pass without one), there is nobody to send to.
  if (adp == nullptr || m_pcRtcCall == nullptr || m_pcRtcCall->CallHandle() < 0) return nullptr;
  // After the call ended the handle is the adapter's released one: what the
  // terminal service still asks for (a play request of the closing window)
  // has no call to go out on until the next call is bound.
  if (m_pcRtcCall->CallState() == emRtcCallIdle) {
    // Logged as information, not as a warning, because late requests are expected once a call has
    // ended.
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::SendConfMsg] no call, %s(%d) not sent",
                RtcMsgNameOrUnknown(emRtcMsgClassConf, wType), wType);
    return nullptr;
  }
  // The adapter releases the call with our bye; what was still on its way
  // to the server (a step of the queue, an answer of the bridge) has no
  // call to go out on until the disconnect arrives.
  if (m_pcRtcCall->CallState() == emRtcCallHanguping) {
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::SendConfMsg] the call is hanging up, %s(%d) not sent",
                RtcMsgNameOrUnknown(emRtcMsgClassConf, wType), wType);
    return nullptr;
  }
  return adp;
}

// True just when the gate is open and the adapter returns 0. A refusal by the adapter is not
// logged here, so use SendConfMsgAs where the log should name the handler.
bool CMtRtcConfCtrl::SendConfMsg(uint16_t wType, const void* pRecord, uint32_t dwLen) {
  CMtRtcAdp* adp = ConfSendAdp(wType);
  return adp != nullptr && adp->RtcSendConfCtrlMsg(m_pcRtcCall->CallHandle(), wType, pRecord, dwLen) == 0;
}

bool CMtRtcConfCtrl::SendConfMsgAs(const char* handler, uint16_t wType, const void* pRecord, uint32_t dwLen) {
  CMtRtcAdp* adp = ConfSendAdp(wType);
  // The gate has already logged the case if it is worth a line, so a closed gate returns false
  // without the warning below.
  if (adp == nullptr) return false;
  if (adp->RtcSendConfCtrlMsg(m_pcRtcCall->CallHandle(), wType, pRecord, dwLen) == 0) return true;
  // Reached just when the adapter itself refused the message. The handler name is passed in as
  // text because this line would otherwise name the same function for every sender.
  MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::%s] send %s(%d) failed", handler,
              RtcMsgNameOrUnknown(emRtcMsgClassConf, wType), wType);
  return false;
}

// Fetches the raw record that the adapter binding put into body 1. The result points into the
// message's body and is not a copy, so it must be used before the message goes away. Null means
// the body has the wrong type, while an empty record gives a valid pointer to an empty string.
const std::string* CMtRtcConfCtrl::ServerRecordBytes(const CMtMsg& msg, const char* handler) {
  const auto* bytes = msg.GetBody<mt::TBytes>(1);
  if (bytes == nullptr) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::%s] body 1 is not a record (TBytes), dropped", handler);
    return nullptr;
  }
  return &bytes->value();
}

// Unlike RtcCopyRecord this does not reset the target: a body of 10 bytes for a record of 24
// changes the first 10 and leaves the other 14 as they were. The caller must supply size writable
// bytes and set the defaults beforehand.
void CMtRtcConfCtrl::CopyServerRecord(const std::string& bytes, void* rec, size_t size) {
  (void)SAFE_MEMCPY(rec, size, bytes.data(), std::min(bytes.size(), size));
}

// Both numbers have to match. Before the server assigns a number the comparison runs against the
// label's reset value, so the answer means something just after OnTerminalAssign_Ntf.
bool CMtRtcConfCtrl::IsLocalMtId(const mt::TMtId& id) const {
  return id.mcu_id() == m_tLocalLabel.m_wMcu && id.ter_id() == m_tLocalLabel.m_wMt;
}

// The same test for the adapter's label type. SetSubVid uses it to keep the terminal from
// subscribing to its own video.
bool CMtRtcConfCtrl::IsLocalLabel(const TRtcLabel& label) const {
  return label.m_wMcuNo == m_tLocalLabel.m_wMcu && label.m_wMtNo == m_tLocalLabel.m_wMt;
}

// Reports the secondary stream as idle in each direction that is still marked open. It reads the
// two flags but does not clear them, so it has to run before Reset or any other step that sets
// them to false, or nothing is reported.
void CMtRtcConfCtrl::NotifyAssStateOff() {
  mt::TU32 label;
  label.set_value(kRtcPcStreamVidLab);
  mt::TU32 state;
  state.set_value(kRtcChanIdle);
  if (m_bSendDual) (void)RtcPostNotify(ev::Ev_Rtc_SendAssState_Ntf, {&label, &state});
  if (m_bRecvDual) (void)RtcPostNotify(ev::Ev_Rtc_RecvAssState_Ntf, {&label, &state});
}

// Announces the meeting type as stored at this moment, so m_emMeetingType must be set before the
// call.
void CMtRtcConfCtrl::NotifyMeetingType() {
  mt::TU32 type;
  type.set_value(m_emMeetingType);
  (void)RtcPostNotify(ev::Ev_MT_MeetingType_Ntf, {&type});
}

// ---------------------------------------------------------------------------
// Commands of the terminal service

uint32_t CMtRtcConfCtrl::OnClose_MainVid_Cmd(CMtMsg*, uint32_t, uint32_t) {
  // Passes without a bound call: the next main publish asks for audio only.
  if (m_pcRtcCall != nullptr) m_pcRtcCall->SetJoinConfType(kRtcMediaAudio);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnClose_MainVid_Cmd] media type set to audio only");
  return 1;
}

// Queues a request to open the secondary stream and starts it when nothing is ahead of it. Open
// and close requests share m_lstAssPubOffer, which keeps them in the order they arrived.
uint32_t CMtRtcConfCtrl::OnOpenAssStream_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* label = msg->GetBody<mt::TU32>(0);
  if (label == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnOpenAssStream_Cmd] body 0 is not TU32, dropped");
    return 1;
  }
  const auto* ice = msg->GetBody<mt::TBOOL32>(1);
  // A missing second body counts as false, so a sender that gives just the label gets an ordinary
  // open without an ICE restart.
  const bool bIceRestart = ice != nullptr && ice->value();
  MT_LOG_INFO(kMdlMtRtcSer,
              "[CMtRtcConfCtrl::OnOpenAssStream_Cmd] current bSendDual: %d, bIceRestart=%d, VidLab=%d, list_size=%d",
              m_bSendDual, bIceRestart, label->value(), static_cast<int>(m_lstAssPubOffer.size()));
  // The list holds the encoded message, not the pointer, because a waiting request has to outlive
  // this handler. A message that cannot be encoded is dropped before it touches the list.
  std::string encoded;
  if (!msg->Encode(encoded)) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnOpenAssStream_Cmd] encode failed, dropped");
    return 1;
  }
  m_lstAssPubOffer.push_back(std::move(encoded));
  // The test follows the push, so size 1 means that the list was empty. If an open is still under
  // way when a close arrives, the size becomes 2 and the close just waits in the list.
  if (m_lstAssPubOffer.size() == 1) OpenAssStream(label->value(), bIceRestart);
  return 1;
}

// The counterpart of OnOpenAssStream_Cmd on the same list. No body is checked, as closing needs no
// argument here, but the message is still stored whole so that a waiting entry keeps its name.
uint32_t CMtRtcConfCtrl::OnCloseStream_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnCloseStream_Cmd] current bSendDual: %d, list_size=%d", m_bSendDual,
              static_cast<int>(m_lstAssPubOffer.size()));
  std::string encoded;
  if (!msg->Encode(encoded)) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnCloseStream_Cmd] encode failed, dropped");
    return 1;
  }
  m_lstAssPubOffer.push_back(std::move(encoded));
  // Starts at once just when no earlier open or close is pending. Closing in the middle of an
  // unfinished open would mix two negotiations of the same stream.
  if (m_lstAssPubOffer.size() == 1) CloseAssStream();
  return 1;
}

uint32_t CMtRtcConfCtrl::OnTerGetAllTerName_Req(CMtMsg*, uint32_t, uint32_t) {
  TRtcListReq req{};
  // One request asks for at most one page, 16 entries unless rtcgetnum changed it. The other
  // fields keep their zero-initialised or default values.
  req.m_wListNum = RtcListPageSize();
  (void)SendConfMsg(emRtcConfTerminalListReq, &req, sizeof(req));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTerGetAllTerName_Req] list_num=%d", req.m_wListNum);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnTerGetRangeTer_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* status = msg->GetBody<mt::TU32>(0);
  const auto* start = msg->GetBody<mt::TU32>(1);
  const auto* end = msg->GetBody<mt::TU32>(2);
  // All three bodies are required, since no default is assumed for the status or for either end of
  // the range.
  if (status == nullptr || start == nullptr || end == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTerGetRangeTer_Cmd] needs three TU32 bodies, dropped");
    return 1;
  }
  // The argument 1 selects the main conference's number. Without a call the text is empty. That
  // does not stop the request here, as the send gate refuses it later.
  const std::string e164 = m_pcRtcCall != nullptr ? m_pcRtcCall->GetConfE164(1) : std::string();
  auto rec = std::make_unique<TRtcTypeValue>();
  // The builder returns false when the request does not fit the fixed record. In that case nothing
  // is sent, so the server never gets a truncated request.
  if (!RtcBuildRangeReq(*rec, kRtcCustomTransparent, kRtcReqGetRangeTer, e164, status->value(), start->value(),
                        end->value())) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTerGetRangeTer_Cmd] request does not fit its record, not sent");
    return 1;
  }
  (void)SendConfMsg(emRtcConfCustomMsg, rec.get(), sizeof(*rec));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTerGetRangeTer_Cmd] %d,%d,%d ", status->value(), start->value(),
              end->value());
  return 1;
}

uint32_t CMtRtcConfCtrl::OnConfsubscribe_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* flag = msg->GetBody<mt::TBOOL32>(0);
  if (flag == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnConfsubscribe_Cmd] body 0 is not TBOOL32, dropped");
    return 1;
  }
  TRtcConfSubscribe rec;
  // The record carries a number, so the flag is turned into exactly 1 or 0. Both subscribing and
  // unsubscribing use this one message.
  rec.m_nConfSubStatus = flag->value() ? 1 : 0;
  rec.m_nConfSubMsgType = 1;
  (void)SendConfMsg(emRtcConfConfSubscribeCmd, &rec, sizeof(rec));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnConfsubscribe_Cmd] %d", flag->value());
  return 1;
}

uint32_t CMtRtcConfCtrl::OnSetParticipantsCountSubMode_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* mode = msg->GetBody<mt::TU32>(0);
  const auto* dataType = msg->GetBody<mt::TU32>(1);
  if (mode == nullptr || dataType == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSetParticipantsCountSubMode_Cmd] needs two TU32 bodies, dropped");
    return 1;
  }
  auto rec = std::make_unique<TRtcTypeValue>();
  // Uses the same custom-message record as the range request, but with its own builder and type.
  // The rule is the same too: what does not fit is not sent.
  if (!RtcBuildSubscription(*rec, kRtcCustomConfInfoSub, mode->value(), dataType->value())) {
    MT_LOG_ERROR(kMdlMtRtcSer,
                 "[CMtRtcConfCtrl::OnSetParticipantsCountSubMode_Cmd] request does not fit its record, not sent");
    return 1;
  }
  (void)SendConfMsg(emRtcConfCustomMsg, rec.get(), sizeof(*rec));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSetParticipantsCountSubMode_Cmd] %d,%d ", mode->value(),
              dataType->value());
  return 1;
}

// ---------------------------------------------------------------------------
// Server messages (posted by the adapter binding)

uint32_t CMtRtcConfCtrl::OnStreamlist_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  // One page of the answer to our own stream-list request. The first argument, true, lets the page
  // that carries the end mark complete the list, which later unlocks the single notices.
  auto list = std::make_unique<TRtcStreamDescList>();
  if (!ReadServerRecord(*msg, "OnStreamlist_Rsp", *list)) return 1;
  HandleStreamlist(true, static_cast<uint32_t>(list->m_emStatus), list->m_bEnd != 0, *list);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnStreamlist_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  auto list = std::make_unique<TRtcStreamDescList>();
  if (!ReadServerRecord(*msg, "OnStreamlist_Ntf", *list)) return 1;
  // A change the server reports unasked. It has the same record as the answer, but false keeps its
  // end flag from being taken for the end of the requested list.
  HandleStreamlist(false, static_cast<uint32_t>(list->m_emStatus), list->m_bEnd != 0, *list);
  return 1;
}

// Takes over the number the server gives this terminal. The first number of a call also starts the
// conference: it stops the set-up timer, asks for the fingerprint and the stream list, and reports
// encryption. Later numbers just replace the label and are announced.
uint32_t CMtRtcConfCtrl::OnTerminalAssign_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  // Must be read before the copy below overwrites the label. Read afterwards it would hold the new
  // number, and the first assignment could not be told from a later one.
  const uint16_t wOldMt = m_tLocalLabel.m_wMt;
  const auto* bytes = msg->GetBody<mt::TBytes>(1);
  if (bytes == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTerminalAssign_Ntf] body 1 is not a record (TBytes), dropped");
    return 1;
  }
  // Over the label and the SSRC as they are: a shorter record changes only
  // what it holds, an empty one prints the bounded-copy line and nothing.
  const std::string& value = bytes->value();
  (void)SAFE_MEMCPY(static_cast<void*>(&m_tLocalLabel), sizeof(m_tLocalLabel), value.data(),
                    std::min(value.size(), sizeof(m_tLocalLabel)));

  // Built from the member and not from the received bytes, so after a short record the announced
  // id still includes the parts that were kept.
  const mt::TMtId id = RtcMtIdOf(TRtcLabel{m_tLocalLabel.m_wMcu, m_tLocalLabel.m_wMt});
  (void)RtcPostNotify(ev::Ev_Mtpa_AssignTerId_Ntf, {&id});

  // Going from 0 to 5 starts the conference, while going from 5 to 7 during the same call skips
  // this block. Reset sets the number back, so the next call starts again.
  if (wOldMt == 0) {
    // The first number of the call: the conference starts.
    if (m_pcRtcCall != nullptr) m_pcRtcCall->StopCallingTimer();
    mt::TU32 sub;
    sub.set_value(kRtcConnSub);
    (void)RtcPostNotify(ev::Ev_MT_GetFingerPrint_Cmd, {&sub});
    if (m_emMeetingType == mt::emSpeakingMeeting) PubMainCmd(false);
    TRtcListReq req{};
    // The pages come back through OnStreamlist_Rsp. The request goes out after the fingerprint
    // command, but the answer may arrive before the transport is known, and HandleStreamlist copes
    // with that.
    req.m_wListNum = RtcListPageSize();
    (void)SendConfMsgAs("OnTerminalAssign_Ntf", emRtcConfStreamListReq, &req, sizeof(req));
    mt::TBOOL32 encrypted;
    // Flag and type are fixed values and are not derived from the received record.
    encrypted.set_value(true);
    mt::TU32 type;
    type.set_value(kConfCallEncryptType);
    (void)RtcPostNotify(ev::Ev_MT_BLL_Conf_CallEncrypt_Ntf, {&encrypted, &type});
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTerminalAssign_Ntf] mtid[%d,%d]", m_tLocalLabel.m_wMcu,
              m_tLocalLabel.m_wMt);
  return 1;
}

// ---------------------------------------------------------------------------
// Stream list

void CMtRtcConfCtrl::HandleStreamlist(bool bRsp, uint32_t emStatus, bool bEnd, const TRtcStreamDescList& list) {
  // The received count is limited to the array's size, as both loops below index the array with
  // it.
  const int count = std::min<int>(list.m_wStreamNum, kRtcMaxStreamDescNum);
  // Collects what really changed in the tables, plus the placeholders for terminals without a
  // stream. Repeated or unknown entries do not get in, so they cause no notice.
  mt::TRtcStreamList changes;

  // The status applies to the whole list. Any value other than connected takes the removal branch.
  if (emStatus == emRtcMemberConnected) {
    for (int i = 0; i < count; ++i) {
      const TRtcStreamDesc& entry = list.m_atStream[i];
      const std::string id = RtcFieldText(entry.m_achStreamId);
      const int32_t kind = entry.m_emMediaType;
      if (id.empty()) {
        if ((kind == emRtcMediaVideo || kind == emRtcMediaDualVideo) &&
            m_mapReqTerInfo.count(RtcKeyOf(entry.m_tLabel)) != 0) {
          // The terminal asked for has no such stream: tell the client so.
          mt::TRtcStream* holder = changes.add_stream();
          // The empty stream id is the mark by which the client recognises the placeholder. The
          // terminal's entry in m_mapReqTerInfo is not erased on this path, so a later real stream
          // still finds and settles it.
          holder->set_streamid("");
          *holder->mutable_mtid() = RtcMtIdOf(entry.m_tLabel);
          holder->set_is_audio(false);
          holder->set_is_ass(false);
          holder->set_is_mix(false);
          holder->set_is_confvmp(false);
        }
        MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleStreamlist]... stream id is empty!MediaType:%d,mtid:%d:%d",
                    kind, entry.m_tLabel.m_wMcuNo, entry.m_tLabel.m_wMtNo);
        continue;
      }
      if (m_mapStreamList.count(id) != 0) continue;  // a known stream is not updated
      MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleStreamlist]..type:%d m_bExistMix:%d", kind, m_bExistMix);
      // Conference audio is refused in any case. With m_bExistMix set, mixed audio is taken and
      // single audio refused; without it, the reverse. Video kinds always pass. The flag is read
      // per entry, and streams already stored are not checked again when it changes.
      const bool refused = kind == emRtcMediaConfAudio || (kind == emRtcMediaMixAudio && !m_bExistMix) ||
                           (kind == emRtcMediaAudio && m_bExistMix);
      if (refused) {
        MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleStreamlist].. stream:%s", id.c_str());
        continue;
      }
      RtcStreamDescToStream(entry, *changes.add_stream());
      m_mapStreamList[id] = entry;
      // Mixed audio is left out of the index by terminal, so a stream in m_mapStreamList need not
      // have an entry here. The removal branch allows for that.
      if (kind != emRtcMediaMixAudio) m_mapLabelToStreamList[RtcKeyOf(entry.m_tLabel)].push_back(id);
      // A stored stream of whatever accepted kind settles the request for its terminal, audio
      // included.
      m_mapReqTerInfo.erase(RtcKeyOf(entry.m_tLabel));
    }
  } else {
    for (int i = 0; i < count; ++i) {
      const TRtcStreamDesc& entry = list.m_atStream[i];
      const std::string id = RtcFieldText(entry.m_achStreamId);
      // Removal goes by stream id alone. An id that was never stored, for example a refused audio
      // stream, is skipped.
      const auto stored = m_mapStreamList.find(id);
      if (stored == m_mapStreamList.end()) continue;
      // The notice is built from the stored description, so the server's record needs no more than
      // the id. This has to come before the erase, which ends the life of the stored entry.
      RtcStreamDescToStream(stored->second, *changes.add_stream());
      const auto labelIt = m_mapLabelToStreamList.find(RtcKeyOf(stored->second.m_tLabel));
      if (labelIt != m_mapLabelToStreamList.end()) {
        labelIt->second.remove(id);
        // Dropping the empty list keeps the rule that a label present in the index has at least
        // one stream.
        if (labelIt->second.empty()) m_mapLabelToStreamList.erase(labelIt);
      }
      m_mapStreamList.erase(stored);
    }
  }

  // Set before the transport check, because the function may return there. Set later, the end of
  // the list would be forgotten when the last page arrives ahead of the transport. Of three pages
  // just the third, with the end mark, sets it.
  if (bRsp && bEnd) m_bRcvStreamRspEnd = true;

  // Nothing is announced before the receive connection has its transport;
  // the transport answer publishes the list then. (Looked up without adding
  // an empty entry to the transport table.)
  if (TransIdOf(kRtcConnSub).empty()) {
    // The collected changes are dropped here, but the tables already hold them, so the full list
    // built from m_mapStreamList later covers them.
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleStreamlist]  tranid is null, wait for trans_rsp ");
    return;
  }

  MT_LOG_INFO(kMdlMtRtcSer,
              "[CMtRtcConfCtrl::HandleStreamlist] m_bRcvStreamRspEnd:%d, bRsp:%d, emStatus:%d,bEnd:%d, "
              "m_wListCount:%d, m_mapStreamList:%d, tAddOrLeftStreamList=%d",
              m_bRcvStreamRspEnd, bRsp, emStatus, bEnd, count, static_cast<int>(m_mapStreamList.size()),
              changes.stream_size());

  if (bRsp) {
    // Earlier pages just fill the tables, and the last one announces everything in a single list.
    // If the conference has no streams yet, nothing is posted.
    if (bEnd && !m_mapStreamList.empty()) PostFullStreamList("CMtRtcConfCtrl::HandleStreamlist");
    return;
  }

  // A change that arrives before the list is complete is already in the tables and goes out with
  // the full list. Announcing it here as well would report the same stream twice.
  if (changes.stream_size() == 0 || !m_bRcvStreamRspEnd) return;
  if (emStatus == emRtcMemberConnected) {
    (void)RtcPostNotify(ev::Ev_MT_RtcStreamAdded_Ntf, {&changes});
    // The notice is posted before the subscriptions are adjusted. The second argument tells added
    // streams (true) from those that left (false), and the first is false because this is a change
    // and not the full list.
    SubOrStopStream(false, true, changes);
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleStreamlist] add stream_list: %s ", RtcDescribe(changes).c_str());
  } else if (emStatus == emRtcMemberDisconnected) {
    (void)RtcPostNotify(ev::Ev_MT_RtcStreamLeft_Ntf, {&changes});
    SubOrStopStream(false, false, changes);
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleStreamlist] left stream_list: %s ",
                RtcDescribe(changes).c_str());
  }
}

// Announces the whole stream table and subscribes from it. The caller's name appears just in the
// log. The list is rebuilt from m_mapStreamList on each call, so it includes changes that were
// held back earlier.
void CMtRtcConfCtrl::PostFullStreamList(const char* caller) {
  mt::TRtcStreamList all;
  for (const auto& [id, entry] : m_mapStreamList) {
    RtcStreamDescToStream(entry, *all.add_stream());
    // Asks the server about owners of video streams that are missing from the terminal table. This
    // happens while the list is being built, so those requests leave before the list is posted.
    JudgeHaveTerInfo(entry.m_tLabel.m_wMcuNo, entry.m_tLabel.m_wMtNo, static_cast<uint32_t>(entry.m_emMediaType));
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[%s] post stream_list: %s ", caller, RtcDescribe(all).c_str());
  (void)RtcPostNotify(ev::Ev_MT_RtcStreamList_Ntf, {&all});
  SubOrStopStream(true, true, all);
}

// A connection without an entry and one whose transport id is blank give the same empty text.
// Callers treat both as having no transport yet.
std::string CMtRtcConfCtrl::TransIdOf(uint32_t emCon) const {
  const auto it = m_mapTransport.find(emCon);
  return it != m_mapTransport.end() ? RtcFieldText(it->second.m_achTransportId) : std::string();
}

// Requests the details of one terminal when a video stream names it but the terminal table does
// not know it. Audio kinds and labels with a zero number are passed over.
void CMtRtcConfCtrl::JudgeHaveTerInfo(uint32_t mcu, uint32_t ter, uint32_t kind) {
  if (mcu == 0 || ter == 0) return;
  if (kind != emRtcMediaVideo && kind != emRtcMediaDualVideo && kind != emRtcMediaConfVideo) return;
  const TRtcLabel label{static_cast<uint16_t>(mcu), static_cast<uint16_t>(ter)};
  // The table is the sole check, and no note is kept that a request is under way. Until the
  // terminal is entered, each further call for its video streams sends another request.
  if (m_mapTerminalList.count(RtcKeyOf(label)) != 0) return;
  auto req = std::make_unique<TRtcTermInfoCmdList>();
  req->m_wNum = 1;
  // Marks that the terminal is identified by its label, which is the one identification filled in.
  req->m_atCmd[0].m_bUseLabel = 1;
  req->m_atCmd[0].m_tLabel = label;
  (void)SendConfMsgAs("JudgeHaveTerInfo", emRtcConfTerminalInfoCmd, req.get(), sizeof(*req));
}

// ---------------------------------------------------------------------------
// Debug (dumps, on the service's task)

void CMtRtcConfCtrl::PrintConfCtrlState() const {
  // Prints sizes, flags and tables without changing them, so it can be run during a conference. A
  // queue size that stays above zero over several prints points to a step that is still waiting.
  ZurPrintf(1, 0,
            "LocalLabel:[%d,%d],  m_lstSubOffer.size=%d, m_lstAddStop.size =%d, m_lstAssPubOffer.size=%d,"
            "m_lstPubOffer.size=%d, m_wAddStopNum=%d,\n nextplaylistsize=%d, ",
            m_tLocalLabel.m_wMcu, m_tLocalLabel.m_wMt, static_cast<int>(m_lstSubOffer.size()),
            static_cast<int>(m_lstAddStop.size()), static_cast<int>(m_lstAssPubOffer.size()),
            static_cast<int>(m_lstPubOffer.size()), m_wAddStopNum, m_tNextPlayParam.playlist_size());
  ZurPrintf(1, 0, "senddual=%d, recvdual=%d, m_bSendMain=%d, m_bExistMix=%d, m_emMeetingType=%d\n", m_bSendDual,
            m_bRecvDual, m_bSendMain, m_bExistMix, m_emMeetingType);
  for (const auto& [con, transport] : m_mapTransport) {
    ZurPrintf(1, 0, "emCon=%d, transId=%s, finger=%s \n", con, transport.m_achTransportId,
              transport.m_tFingerprint.m_achHash);
  }
  ZurPrintf(1, 0, "\n");
  for (const auto& id : m_tPubInfo.m_vStreamIds) ZurPrintf(1, 0, "pub streamid %s \n", id.m_achStreamId);
  for (const auto& id : m_tAssPubInfo.m_vStreamIds) ZurPrintf(1, 0, "asspub streamid %s \n", id.m_achStreamId);
  ZurPrintf(1, 0, "\n");

  ZurPrintf(1, 0, "current subscribe list: \n");
  for (const auto& id : m_lstSubAudio) ZurPrintf(1, 0, "sub audio_stremId: %s \n", id.c_str());
  for (const auto& [id, res] : m_mapSubVideo) {
    ZurPrintf(1, 0, "sub vid_streamId: %s, res=%s \n", id.c_str(), RtcResolutionName(res));
  }

  ZurPrintf(1, 0, "\ncurrent stream_list: \n");
  for (const auto& [id, s] : m_mapStreamList) {
    const int mcu = s.m_tLabel.m_wMcuNo;
    const int ter = s.m_tLabel.m_wMtNo;
    // Terminal texts of the terminal table (empty when it is not known).
    std::string e164;
    std::string alias;
    // Looked up with find, as the method is const and a print must not add terminals. Video, mixed
    // audio and dual video show these texts, whereas the other kinds print the number carried by
    // the stream itself.
    const auto term = m_mapTerminalList.find(RtcKeyOf(s.m_tLabel));
    if (term != m_mapTerminalList.end()) {
      e164 = term->second.m_achE164;
      alias = term->second.m_achAlias;
    }
    switch (s.m_emMediaType) {
      case emRtcMediaAudio:
        ZurPrintf(1, 0, "terE164:%s, terId:[%d,%d], audio streamId:%s \n", s.m_achE164, mcu, ter, id.c_str());
        break;
      case emRtcMediaVideo:
        ZurPrintf(1, 0, "video streamId:%s,\n     terE164:%s,   Alias:%s  terId:[%d,%d]      video_res: ", id.c_str(),
                  e164.c_str(), alias.c_str(), mcu, ter);
        // The resolutions are a separate print that completes the line begun above.
        // ConfResolutionNames limits the count, so a wrong number in the stored record cannot run
        // past the array.
        ZurPrintf(1, 0, "%s", ConfResolutionNames(s.m_tMediaCap.m_atVideo, s.m_tMediaCap.m_byVideoNum).c_str());
        break;
      case emRtcMediaMixAudio:
        ZurPrintf(1, 0, "mixaudio streamId:%s\n     terE164:%s    Alias:%s    terId:[%d,%d]\n", id.c_str(),
                  e164.c_str(), alias.c_str(), mcu, ter);
        break;
      case emRtcMediaDualVideo:
        ZurPrintf(1, 0, "dualVideo streamId:%s,\n     terE164:%s,      Alias:%s    terId:[%d,%d]    dual_video_res: ",
                  id.c_str(), e164.c_str(), alias.c_str(), mcu, ter);
        ZurPrintf(1, 0, "%s", ConfResolutionNames(s.m_tMediaCap.m_atDualVideo, s.m_tMediaCap.m_byDualVideoNum).c_str());
        break;
      case emRtcMediaConfAudio:
        ZurPrintf(1, 0, "terE164:%s, terId:[%d,%d], confaudio streamId:%s \n", s.m_achE164, mcu, ter, id.c_str());
        break;
      case emRtcMediaConfVideo:
        ZurPrintf(1, 0, "terE164:%s, terId:[%d,%d], confvideo streamId:%s, video_res: ", s.m_achE164, mcu, ter,
                  id.c_str());
        ZurPrintf(1, 0, "%s", ConfResolutionNames(s.m_tMediaCap.m_atVideo, s.m_tMediaCap.m_byVideoNum).c_str());
        break;
      default:
        break;
    }
    ZurPrintf(1, 0, "\n");
  }

  ZurPrintf(1, 0, "m_mapLabelToStreamList:\n");
  for (const auto& [key, ids] : m_mapLabelToStreamList) {
    // The map is keyed by a packed label, and RtcLabelOf turns the key back into the two numbers
    // that RtcKeyOf packed.
    const TRtcLabel label = RtcLabelOf(key);
    ZurPrintf(1, 0, "mcu:%d, terid:%d,", label.m_wMcuNo, label.m_wMtNo);
    for (const auto& id : ids) ZurPrintf(1, 0, "streamid:%s,", id.c_str());
    ZurPrintf(1, 0, "\n");
  }
  ZurPrintf(1, 0, "\n");
}

// Prints both SDPs in pieces of up to 4096 characters. A masked text of 10000 characters comes out
// as 4096, 4096 and 1808, and an empty one as just the line end.
void CMtRtcConfCtrl::PrintSdp() const {
  constexpr size_t kChunk = 4096;
  const auto print = [](const std::string& sdp) {
    // Masking comes before cutting. Done per piece, a password line split between two pieces would
    // not be recognised in the second and part of it would be printed.
    const std::string masked = RtcMaskSdp(sdp);
    for (size_t at = 0; at < masked.size(); at += kChunk) {
      const std::string chunk = masked.substr(at, kChunk);
      ZurPrintf(1, 0, "%s", chunk.c_str());
    }
    ZurPrintf(1, 0, "\n");
  };
  // The length shown is that of the stored SDP, so it can differ from the number of characters
  // printed after masking.
  ZurPrintf(1, 0, "PubOfferSdp:sdpLen=%d=======================================================\n",
            static_cast<int>(m_strPubSdp.size()));
  print(m_strPubSdp);
  ZurPrintf(1, 0, "SubOfferSdp:sdpLen=%d====================================================\n",
            static_cast<int>(m_strSubSdp.size()));
  print(m_strSubSdp);
}

// Debug command that subscribes to the video of the other terminals in the stream table. It fills
// one subscription step and hands it to the step queue, where it takes its place among the
// ordinary steps.
void CMtRtcConfCtrl::SetSubVid() {
  TRtcAddStopItem item;
  // The step type tells the queue that the m_tSub part of the item is the one in use.
  item.m_emType = kRtcStepSub;
  TRtcSubscribe& sub = item.m_tSub;
  sub.m_emSubType = 0;
  for (const auto& [id, s] : m_mapStreamList) {
    // Takes plain video only, so dual and conference video are left out, and so is the terminal's
    // own stream.
    if (s.m_emMediaType != emRtcMediaVideo || IsLocalLabel(s.m_tLabel)) continue;
    // Stops before the fixed array is full to overflowing. Streams beyond the limit are left out,
    // and which ones depends on the map's order of ids.
    if (sub.m_wStreamNum >= kRtcMaxSubStreamNum) break;
    TRtcSubStream& entry = sub.m_atStream[sub.m_wStreamNum++];
    RtcSetField(entry.m_achStreamId, id);
    entry.m_byLayerNum = 1;
    // One layer is requested for each stream, with the first capability the stream offers. Further
    // layers in its list are ignored.
    entry.m_atLayer[0] = s.m_tMediaCap.m_atVideo[0].m_tCap;
    MT_LOG_INFO(kMdlMtRtcSer, "[SetSubVid] sub_video streamId: %s ", id.c_str());
  }
  // Without a matching stream no step is queued, so the queue never has to wait for the answer to
  // an empty subscription.
  if (sub.m_wStreamNum == 0) return;
  // The transport id is read when the step is built and travels inside it, not looked up again
  // from this item's side when its turn comes.
  RtcSetField(sub.m_achTransportId, TransIdOf(kRtcConnSub));
  MT_LOG_INFO(kMdlMtRtcSer, "[SetSubVid] send sub_video ");
  PushCheckAddStop(item);
}
