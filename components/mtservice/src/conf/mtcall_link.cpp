// The call link state (what the desktop side follows a call by), the wait
// for the conference start after a connection, and the smaller call commands
// and notifications that pass through call control.

#include <algorithm>
#include <string>

#include "conf/mtcall.h"
#include "conf/mtdevicehook.h"
#include "conf/mtchanmgr.h"
#include "conf/mtconfctrl.h"
#include "modules/mtservicesechandler.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtenumname.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

namespace mtcalllink {

// Up and down limits at or below which the conference is an audio one.
constexpr uint32_t kLinkAudioRate = 64;

}  // namespace mtcalllink

// ---------------------------------------------------------------- link state

void CMtCall::GetCallLinkState(mt::TMtCallLinkSate& state) const {
  state.Clear();
  state.set_call_state(GetCallState());
  if (mt::EmConfProtocol_IsValid(static_cast<int>(m_emCallProtocol))) {
    state.set_conf_protocol(static_cast<mt::EmConfProtocol>(m_emCallProtocol));
  }
  state.set_is_caller(m_bCaller != 0);
  state.set_call_rate(m_wCallbitrate);
  state.set_call_avial_up_rate(m_wUpBitrate);
  state.set_call_avail_down_rate(m_wDownBitrate);
  if (mt::EmMtCallDisReason_IsValid(static_cast<int>(m_emHangupReason))) {
    state.set_call_dis_reason(static_cast<mt::EmMtCallDisReason>(m_emHangupReason));
  }
  *state.mutable_peer_addr() = m_tPeerAddr;
  const uint32_t peerModel = MtGetModelByProductId(m_strPeerProductId.c_str());
  if (mt::EmMtModel_IsValid(static_cast<int>(peerModel))) {
    state.set_peer_model(static_cast<mt::EmMtModel>(peerModel));
  }
  state.set_peer_productid(m_strPeerProductId);
  *state.mutable_peer_alias() = m_tPeerAlias;
  if (mt::EmEndpointType_IsValid(static_cast<int>(m_emPeerEndpointType))) {
    state.set_peer_endpoint_type(static_cast<mt::EmEndpointType>(m_emPeerEndpointType));
  }
  *state.mutable_conf_established_time() = m_tConfStartTime;
  if (mt::EmMtCallingType_IsValid(static_cast<int>(m_emCallingType))) {
    state.set_calling_type(static_cast<mt::EmMtCallingType>(m_emCallingType));
  }
  state.set_peer_vendor(m_dwPeerVendorId);
  state.set_peer_versionid(m_strPeerVersionId);
  state.set_is_peerstackafter5p0(m_bPeerStackAfter5p0 != 0);
  state.set_is_qt_call(m_bQtCall != 0);
  if (mt::EmSipConnectType_IsValid(static_cast<int>(m_emSipConnectType))) {
    state.set_sipconnect_type(static_cast<mt::EmSipConnectType>(m_emSipConnectType));
  }
  state.set_is_peer_spt_subconflist(m_bPeerSptConfSub != 0);
}

bool CMtCall::IsVodPlaying() {
  mt::TBOOL32 playing;
  return mtDscGetData("emMt_Rt_VodPlaying", &playing) == 0 && playing.value();
}

void CMtCall::CallLinkStateNotify() {
  const bool cloudRecord = m_tCloudRecordState.is_cloud_record();
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::CallLinkStateNotify]: m_emCallState=%s, bCloud_Record=%d", CallStateName(),
              cloudRecord ? 1 : 0);
  mt::TMtCallLinkSate state;
  GetCallLinkState(state);
  (void)mtDscSetData("emMt_Rt_CallInfo", &state);  // stored also when the notice is held back

  if (!cloudRecord && !IsVodPlaying()) {
    CMtMsg ntf;
    ntf.SetMsgId(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
    ntf.AddBody(state);
    NotifySubscribers(ntf);
  }
  if (cloudRecord && state.call_state() == mt::emCallIdle) {
    EndSpareCloudRecord();
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::CallStateNotifyAndSetDs] Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf");
  }
}

uint32_t CMtCall::OnCallLinkStateReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // The state is filled in the answer itself (a large record: no copy of
  // it); empty while a spare cloud record runs or a video on demand plays.
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_BLL_Conf_CallLinkState_Rsp);
  rsp.AddBody(mt::TMtCallLinkSate::default_instance());
  if (!m_tCloudRecordState.is_cloud_record() && !IsVodPlaying())
    GetCallLinkState(*rsp.GetMutableBody<mt::TMtCallLinkSate>(0));
  AnswerRequestWith(*msg, rsp);
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallLinkStateReq] ..\n");
  return 1;
}

uint32_t CMtCall::OnGetCallIdReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_GetCallId_Rsp, {&m_tCallId});
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnGetCallIdReq] callid=%s", m_tCallId.value().c_str());
  return 1;
}

// ---------------------------------------------------------------- conference start

int CMtCall::OnWaitForMccStartTimeout(CMessage* /*msg*/) {
  if (IsCallState(mt::emCallMCC)) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnWaitForMccStartTimeout] state is mcc, return !");
    return 1;
  }
  // Only a connected call waits for the conference start; a call hung up
  // meanwhile stays as it is until its release.
  if (!IsCallState(mt::emCallConnected)) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnWaitForMccStartTimeout] state is %s, return", CallStateName());
    return 1;
  }
  EnterCallState(mt::emCallP2P);
  CallLinkStateNotify();
  if (m_pcChanMgr != nullptr && m_pcChanMgr->m_bPrimoVideoOff != 0) {
    CMtMsg ntf;
    ntf.SetMsgId(ev::Ev_MT_BLL_Conf_PrimoVideoOff_Ntf);
    NotifySubscribers(ntf);
  }
  ModifyCallRecordToP2P();
  return 1;
}

// ---------------------------------------------------------------- call commands

uint32_t CMtCall::OnHangupCallCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();
  if (sec->m_emSecAutState == CMtServiceSecHandler::emSecAuting) {
    CMtMsg cancel;
    cancel.SetMsgId(ev::Ev_MT_BLL_CancelStrongAut_Cmd);
    mt::TU32 one;
    one.set_value(1);
    cancel.AddBody(one);
    NotifySubscribers(cancel);
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnHangupCall]: SecAuting...");
    return 1;
  }
  sec->m_bQtPreCallWaiting = 0;
  (void)OnHangupCall(msg, srcId, srcNode);
  MtServiceHookCallEvent(0, 0);
  MtServiceHookCallEvent(1, 0);
  return 1;
}

uint32_t CMtCall::OnRejectCall(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnRejectCall]: call state is %s", CallStateName());
  if (!IsCallState(mt::emCallIncoming)) return 1;
  EnterCallState(mt::emCallHanging);
  SendHangupMsgToMtpa(mt::emDisconnect_Rejected, m_emCallProtocol);
  CallLinkStateNotify();
  InsertIncomingCallRecord(m_tCallParam, true);
  MtServiceHookCallEvent(1, 0);
  return 1;
}

uint32_t CMtCall::OnP2pToMultiCall_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* body = msg->GetBody<mt::TMtCallParam>(0);
  if (body == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnP2pToMultiCall_Cmd] no TMtCallParam body, dropped\n");
    return 1;
  }
  mt::TMtCallParam param = *body;
  AdjustCallParam(&param, true);
  m_tCallParam = param;
  if (IsCallState(mt::emCallIdle)) return 1;
  SendHangupMsgToMtpa(mt::emDisconnect_Local, m_emCallProtocol);
  m_bP2pToMulti = 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnP2pToMultiCall_Cmd] ...");
  return 1;
}

// ---------------------------------------------------------------- call notifications

uint32_t CMtCall::OnNotifyConfType_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* type = msg->GetBody<mt::TU32>(0);
  const auto* rate = msg->GetBody<mt::TU16>(1);
  if (type == nullptr || rate == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnNotifyConfType_Ntf] bodies TU32, TU16 missing, dropped\n");
    return 1;
  }
  mt::TU32 confType = *type;
  mt::TU16 peerRate = *rate;
  if (peerRate.value() != 0) {
    m_wPeerVideoBitrate = SaturateRate(peerRate.value());
    m_wUpBitrate = std::min(m_wUpBitrate, m_wPeerVideoBitrate);
    CallLinkStateNotify();
    if (m_pcChanMgr != nullptr) m_pcChanMgr->SetSndTotalMaxBitrate();
  }
  if (m_wUpBitrate <= mtcalllink::kLinkAudioRate && m_wDownBitrate <= mtcalllink::kLinkAudioRate) {
    confType.set_value(mt::emConfType_Audio);
    peerRate.set_value(mtcalllink::kLinkAudioRate);
  }
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_Conf_NotifyConfType_Ntf);
  ntf.AddBody(confType);
  ntf.AddBody(peerRate);
  NotifySubscribers(ntf);
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnNotifyConfType_Ntf] emConferenceType:%s, wPeerVideoBitrate:%d",
              MtEnumName(mt::EmMtConfType_descriptor(), confType.value()), peerRate.value());
  return 1;
}

void CMtCall::NotifyUpLoadBitrateLessThan64() {
  mt::TSysHint hint;
  hint.set_hint_code(mt::emH323UpLoadBitrateLessThan64Ind);
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_SysHint_Ntf);
  ntf.AddBody(hint);
  NotifySubscribers(ntf);
}

uint32_t CMtCall::OnUpLoadBitrateLessThan64_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  NotifyUpLoadBitrateLessThan64();
  return 1;
}

uint32_t CMtCall::OnStackInitFailedReason_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg->GetBody<mt::TU32>(0) == nullptr || msg->GetBody<mt::TU32>(1) == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnStackInitFailedReason_Ntf] bodies TU32, TU32 missing, dropped\n");
    return 1;
  }
  RelayAs(*msg, ev::Ev_MT_BLL_Conf_StackInitFailedReason_Ntf);
  return 1;
}

uint32_t CMtCall::OnCodeStreamStatus_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtService, "[CMtCall::OnCodeStreamStatus_Ntf] call state %s\n", CallStateName());
  if (!IsCallState(mt::emCallP2P) && !IsCallState(mt::emCallMCC)) return 1;
  RelayToPa(*msg, ev::Ev_Mtpa_CodeStreamStatus_Ntf);  // to the protocol side, not back to the media side
  MT_LOG_INFO(kMdlMtService, "[send  Ev_Mtpa_CodeStreamStatus_Ntf ] bodies=%u\n", msg->GetBodyCount());
  return 1;
}

uint32_t CMtCall::OnStartChangeMeeting_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_BLL_StartChangeMeeting_Ntf);
  return 1;
}

uint32_t CMtCall::OnChangeMeetingComplete_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_BLL_ChangeMeetingComplete_Ntf);
  return 1;
}

uint32_t CMtCall::OnSetRecallDial_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* recall = msg->GetBody<mt::TBOOL32>(0);
  if (recall == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnSetRecallDial_Cmd] no TBOOL32 body, dropped\n");
    return 1;
  }
  if (m_pcConfCtrl == nullptr || !m_pcConfCtrl->IsChairman()) return 1;
  m_bRecallDial = recall->value() ? 1 : 0;
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnSetRecallDial_Cmd] set recall dial value: %d", m_bRecallDial);
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Ntf);
  ntf.AddBody(*recall);
  NotifySubscribers(ntf);
  return 1;
}

uint32_t CMtCall::OnRecallDial_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* recall = msg->GetBody<mt::TBOOL32>(0);
  const auto* number = msg->GetBody<mt::TString>(1);
  if (recall == nullptr || number == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnRecallDial_Cmd] bodies TBOOL32, TString missing, dropped\n");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnRecallDial_Cmd] chair determines to recall %s, bRecall = %d",
              number->value().c_str(), recall->value() ? 1 : 0);
  if (!recall->value()) return 1;
  mt::TMtAddr addr;
  addr.set_type(mt::emDialNum);
  addr.set_alias(number->value());
  CMtMsg invite;
  invite.SetMsgId(ev::Ev_Mtpa_ChairInviteTer_Req);
  invite.AddBody(addr);
  PostMsgToPa(invite);
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_Conf_IsRecallDialResult_Ntf);
  ntf.AddBody(*recall);
  ntf.AddBody(*number);
  NotifySubscribers(ntf);
  return 1;
}
