// Incoming call and answer: the protocol side's incoming call is refused,
// shown to the user or answered by itself; the user's answer; missed calls.

#include <algorithm>
#include <string>

#include "conf/mtcall.h"
#include "conf/mtdevicehook.h"
#include "conf/mtchanmgr.h"
#include "modules/mtserviceimhandler.h"
#include "modules/mtservicerecordhandler.h"
#include "modules/mtservicesechandler.h"
#include "mtservicehandlermgr.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

namespace mtcall_in {

const TMtMsgRoute<CMtCall> kCallInRoutes[] = {
    {ev::Ev_MT_BLL_Conf_AcceptCall_Cmd, &CMtCall::OnAcceptCall},
    {ev::Ev_Mtpa_CallIncoming_Ntf, &CMtCall::OnCallincomingInd},
    {ev::Ev_Mtpa_CallConnected_Ntf, &CMtCall::OnCallConnectedInd},
    {ev::Ev_Mtpa_CallDisconnected_Ntf, &CMtCall::OnCallDisConnectedInd},
    {ev::Ev_Mtpa_CallMissed_Ntf, &CMtCall::OnCallMissed},
    {ev::Ev_Mtpa_MccStart_Ntf, &CMtCall::OnMccStart},
};

// The states in which an incoming call may be answered.
bool CallInIsAnswerable(mt::EmMtCallState state) {
  return state == mt::emCallRasConfJoining || state == mt::emCallRasConfCreating || state == mt::emCallIncoming;
}

// The record on one line for a log.
std::string CallInOneLine(const google::protobuf::Message& record) {
  return DescribeRecord(record, {.single_line = true});
}

// The IM bridge as entry 2 of the module table holds it; null while the
// service has not made its modules.
const CMtServiceImHandler* CallInImModule() {
  return dynamic_cast<const CMtServiceImHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleIm));
}

// The address-book bridge as entry 10 of the module table holds it (with the
// local address book's contacts); null while the service has not made its
// modules.
const CMtServiceRecordHandler* CallInRecordModule() {
  return dynamic_cast<const CMtServiceRecordHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleRecord));
}

}  // namespace mtcall_in

void CMtCall::RegInRoutes() {
  RegRoutes(mtcall_in::kCallInRoutes);
  // Timer rows (the handlers are private members: registered here).
  (void)RegTimerHandler(kTimerHangingGuard, &CMtCall::OnHangingGuardTimeout);
  (void)RegTimerHandler(kTimerQtAnswerDelay, &CMtCall::OnQtAnswerDelay);
}

uint32_t CMtCall::OnCallincomingInd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallincomingInd]: m_emCallState=%s", CallStateName());
  const auto* param = msg->GetBody<mt::TMtCallParam>(0);
  if (param == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnCallincomingInd] body 0 is not a TMtCallParam, dropped\n");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallincomingInd]CallParam:%s", mtcall_in::CallInOneLine(*param).c_str());
  const uint32_t protocol = param->conf_protocol();

  // Busy: one call at a time.
  if (GetCallState() > mt::emCallRasConfCreating || CMtServiceSecHandler::GetInstance()->m_bQtPreCallWaiting != 0) {
    if (protocol != m_emCallProtocol) {
      MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallincomingInd] hangup new call, call_protocol=%u ", protocol);
      // The refusal belongs to the new call: the current call's reason stays.
      PostHangupToPa(mt::emDisconnect_Busy, protocol);
    }
    return 1;
  }

  m_bSilentRelease = 0;
  m_tCallParam = *param;
  m_emCallProtocol = protocol;
  m_emSipConnectType = param->sipconnect_type();

  if (!CheckCallPermission()) {
    RefuseIncomingCall(mt::emDisconnect_Busy, protocol, true, nullptr);
    EnterCallState(mt::emCallHanging);
    return 1;
  }
  if (mtDscIsReInit() == 1) {
    RefuseIncomingCall(mt::emDisconnect_NotReadyToCallFailed, protocol, true, nullptr);
    EnterCallState(mt::emCallHanging);
    return 1;
  }
  // The wait for the call after a successful strong authentication is over.
  KillTimer(CMtServiceSecHandler::kStrongAuthCallTimer);

  // The caller's number (the last E164 alias); an RTC call carries the
  // conference id in its place.
  const bool rtc = protocol == mt::emrtc;
  const std::string& confId = param->conf_base_info().conf_id();
  std::string callerE164;
  mt::TRpMtAlias peerAlias = param->calling_alias();
  for (auto& alias : *peerAlias.mutable_alias()) {
    if (alias.type() != mt::emE164) continue;
    callerE164 = alias.alias();
    if (rtc) alias.set_alias(confId);
  }

  m_bCaller = 0;
  g_emLastCallProtocol = m_emCallProtocol;
  m_tPeerAddr = param->calling_addr();
  m_tPeerAlias = peerAlias;
  m_strPeerProductId = param->peer_product_id();
  m_strPeerVersionId = param->peer_version_id();
  m_dwPeerVendorId = param->peer_vender_id();
  m_emPeerEndpointType = param->endpoint_type();
  m_bPeerStackAfter5p0 = param->is_peerstack_5p0() ? 1 : 0;
  m_bQtCall = param->is_qt_call() ? 1 : 0;
  m_bPeerSptConfSub = param->is_peer_support_confsub() ? 1 : 0;

  mt::TU32 modeRecord;
  (void)mtDscGetData("emMt_Cfg_AnswerMode", &modeRecord);  // unread: automatic (the record's default)
  const uint32_t answerMode = modeRecord.value();
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallincomingInd], AnswerMode=%s\xEF\xBC\x8C" "conf msg:%s",
              mt::EmAnswerMode_Name(static_cast<mt::EmAnswerMode>(answerMode)).c_str(), mtcall_in::CallInOneLine(m_tPeerAlias).c_str());

  const bool autoAnswer = answerMode == mt::emAnswerModeAuto;
  if (autoAnswer) {
    mt::TRpMtCap caps;
    GetIncomingCallCap(caps);
    if (caps.mt_cap_size() == 0 && !rtc) {
      EnterCallState(mt::emCallHanging);
      SendHangupMsgToMtpa(mt::emDisconnect_Unknown, m_emCallProtocol);
      MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallincomingInd] cap is null, so return");
      return 1;
    }
  }

  // A rate above the 16-bit range saturates; 0 means the connection brings it.
  m_wCallbitrate = SaturateRate(param->call_rate());
  if (m_wCallbitrate == 0) m_bCallRateUnknown = 1;

  switch (GetCallState()) {
    case mt::emCallRasConfJoining:
      // The joined conference calls in.
      KillTimer(kTimerJoinConf);
      MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallincomingInd], join conf is incoming\n");
      return OnAcceptCall(msg, srcId, srcNode);

    case mt::emCallRasConfCreating:
      if (m_tConfE164.value().empty()) {
        MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallincomingInd] ConfCreating, conf e164 is null, and accept call");
        KillTimer(kTimerCreateConf);
        return OnAcceptCall(msg, srcId, srcNode);
      }
      if (callerE164 == m_tConfE164.value() || (rtc && confId == m_tConfE164.value())) {
        KillTimer(kTimerCreateConf);
        MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallincomingInd], create conf is incoming");
        return OnAcceptCall(msg, srcId, srcNode);
      }
      // Not the created conference: refused, the creation goes on waiting.
      RefuseIncomingCall(mt::emDisconnect_PeerInConf, m_emCallProtocol, false, nullptr);
      MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallincomingInd] createconf, peere164=%s is not createconf e164=%s, return",
                  callerE164.c_str(), m_tConfE164.value().c_str());
      return 1;

    case mt::emCallIdle:
      break;

    default:
      return 1;  // not reached: the busy check above took every other state
  }

  // An ordinary call.
  m_emCallingType = mt::emIncomingCall;
  if (m_emPeerEndpointType == mt::emEndpointTypeMCU) m_tConfE164.set_value(callerE164);

  if (answerMode == mt::emAnswerModeNegative) {
    EnterCallState(mt::emCallHanging);
    RefuseIncomingCall(mt::emDisconnect_PeerNoDisturb, m_emCallProtocol, true,
                       "[CMtCall::OnCallincomingInd] Call incoming. But No Disturb. So hangup. ");
    return 1;
  }
  (void)MtServiceCallEventHook(1, nullptr, 0);  // an incoming call

  // Contacts only.
  if (m_emPeerEndpointType == mt::emEndpointTypeMT) {
    mt::TBOOL32 useCallFw;
    if (mtDscGetData("emMt_Cfg_UseCallFW", &useCallFw) == 0 && useCallFw.value()) {
      const bool known = std::any_of(m_tPeerAlias.alias().begin(), m_tPeerAlias.alias().end(),
                                     [this](const mt::TMtAlias& a) { return IsInPeerContact(a.alias()); });
      if (!known) {
        EnterCallState(mt::emCallHanging);
        RefuseIncomingCall(mt::emDisconnect_NotInPeerContact, m_emCallProtocol, true,
                           "[CMtCall::OnCallincomingInd] Call incoming. NotInPeerContact. So hangup. ");
        return 1;
      }
    }
  }

  // The own IM presence.
  const CMtServiceImHandler* im = mtcall_in::CallInImModule();
  const mt::EmMtOnlineState online = im != nullptr ? im->m_emOnlineState : mt::em_state_invalid;
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallincomingInd] emOnlineState=%s", mt::EmMtOnlineState_Name(online).c_str());
  if (online == mt::em_state_no_disturb) {
    EnterCallState(mt::emCallHanging);
    RefuseIncomingCall(mt::emDisconnect_PeerNoDisturb, m_emCallProtocol, true,
                       "[CMtCall::OnCallincomingInd] Call incoming. But im state is no_disturb. So hangup. ");
    return 1;
  }
  EnterCallState(mt::emCallIncoming);
  if (online == mt::em_state_leave) {
    // Away: the call waits for the user, also in automatic mode.
    CallLinkStateNotify();
    return 1;
  }
  if (autoAnswer) return OnAcceptCall(msg, srcId, srcNode);
  CallLinkStateNotify();
  MtServiceHookCallEvent(1, 1);  // waiting for the manual answer
  return 1;
}

uint32_t CMtCall::OnAcceptCall(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnAcceptCall]:m_emCallState =%s, peerverid=%u", CallStateName(), m_dwPeerVendorId);
  if (!mtcall_in::CallInIsAnswerable(GetCallState())) return 1;

  if (m_bQtCall == 0 || CMtServiceSecHandler::GetInstance()->m_bIsQtMode == 0) {
    m_bQtCall = 0;
    HandleAcceptCall();
    return 1;
  }
  // A QT call: the key component opens its session first; the key request
  // follows after a short wait (a timer: the service task never sleeps).
  CMtMsg start;
  start.SetMsgId(ev::Ev_MT_QtClientCreatSession_Start_Ntf);
  (void)PostMsgToDispatch(start, emRouteNotify, 0);
  SetTimer(kTimerQtAnswerDelay, kQtAnswerDelayMs);
  return 1;
}

int CMtCall::OnQtAnswerDelay(CMessage* /*msg*/) {
  if (!mtcall_in::CallInIsAnswerable(GetCallState())) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnQtAnswerDelay] call gone (state=%s), no key request", CallStateName());
    return 1;
  }
  mt::TString devId;
  devId.set_value(m_tCallParam.qt_nstd_param().dev_id());
  CMtMsg req;
  req.AddBody(devId);
  if (m_tCallParam.keyid_and_key().chankey_size() == 0) {
    req.SetMsgId(ev::Ev_MT_GetLocalKey_Cmd);
  } else {
    req.SetMsgId(ev::Ev_MT_SetPeerKeyAndGetLocalKey_Cmd);
    req.AddBody(m_tCallParam.keyid_and_key());
  }
  (void)PostMsgToDispatch(req, emRouteNotify, 0);
  m_bQtAnswerWaitsKeys = 1;  // the keys that come back answer the call
  return 1;
}

void CMtCall::HandleAcceptCall() {
  mt::TMtCallParam answer;
  AdjustCallParam(&answer, false);
  uint16_t e1 = 0;  // no hook: no E1 bandwidth limits the rates
  if (MtServiceHasEventHook()) {
    MtServiceHookCallEvent(1, 0);
    GetCurE1Bandwidth(e1);
  }

  if (m_emPeerEndpointType != mt::emEndpointTypeMCU || m_bPeerStackAfter5p0 != 0) {
    AdjustCallBitrate();
    if (e1 != 0) {
      m_wUpBitrate = std::min(m_wUpBitrate, e1);
      m_wDownBitrate = std::min(m_wDownBitrate, e1);
    }
  } else {
    // An MCU with an older stack takes the call rate as it is.
    m_wUpBitrate = m_wCallbitrate;
    m_wDownBitrate = m_wCallbitrate;
  }
  answer.set_call_rate(m_wDownBitrate);
  answer.set_is_qt_call(m_bQtCall != 0);
  if (m_tCallParam.has_keyid_and_key()) *answer.mutable_keyid_and_key() = m_tCallParam.keyid_and_key();

  mt::TRpMtCap caps;
  GetCallCap(caps);
  // Calls answered while joining or creating a conference have their record.
  if (IsCallState(mt::emCallIncoming)) InsertIncomingCallRecord(m_tCallParam, false);

  if (caps.mt_cap_size() == 0 && m_emCallProtocol != mt::emrtc) {
    EnterCallState(mt::emCallHanging);
    SendHangupMsgToMtpa(mt::emDisconnect_Unknown, m_emCallProtocol);
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::HandleAcceptCall] cap is null, so return, pro=%u", m_emCallProtocol);
    return;
  }

  CMtMsg accept;
  accept.SetMsgId(ev::Ev_Mtpa_AcceptCall_Cmd);
  accept.AddBody(answer);
  accept.AddBody(caps);
  PostMsgToPa(accept);
  EnterCallState(mt::emCallAccepted);
  CallLinkStateNotify();
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnAcceptCall] peerverid=%u,CallParam:%s", m_dwPeerVendorId,
              mtcall_in::CallInOneLine(answer).c_str());
  if (m_pcChanMgr != nullptr) m_pcChanMgr->StopPlayAssStream();
}

uint32_t CMtCall::OnCallMissed(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* param = msg->GetBody<mt::TMtCallParam>(0);
  if (param == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnCallMissed] body 0 is not a TMtCallParam, dropped\n");
    return 1;
  }
  RecordMissedCall(*param);
  return 1;
}

void CMtCall::RecordMissedCall(const mt::TMtCallParam& param) {
  InsertIncomingCallRecord(param, true);
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_Conf_CallMissed_Ntf);
  ntf.AddBody(param);
  (void)PostMsgToDispatch(ntf, emRouteNotify, 0);
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallMissed] ...\n");
}

void CMtCall::RefuseIncomingCall(uint32_t reason, uint32_t protocol, bool silent, const char* warning) {
  if (silent) m_bSilentRelease = 1;
  SendHangupMsgToMtpa(reason, protocol);
  if (warning != nullptr) MT_LOG_WARN(kMdlMtConf, "%s\n", warning);
  RecordMissedCall(m_tCallParam);
}

bool CMtCall::IsInPeerContact(const std::string& text) const {
  if (text.empty()) return false;
  const CMtServiceImHandler* im = mtcall_in::CallInImModule();
  if (im != nullptr && im->IsFriendByE164(text) == 1) return true;
  const CMtServiceRecordHandler* book = mtcall_in::CallInRecordModule();
  return book != nullptr && book->IsLocalContact(text) == 1;
}
