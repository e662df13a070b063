// Call connection, conference start, hang-up and release; the end of a call
// attempt and the protocol choice for a conference.

#include <algorithm>
#include <string>

#include "conf/mtcall.h"
#include "conf/mtdevicehook.h"
#include "conf/mtchanmgr.h"
#include "conf/mtconfctrl.h"
#include "modules/mtserviceagenthandler.h"
#include "modules/mtserviceresthandler.h"
#include "modules/mtservicesechandler.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtenumname.h"
#include "mtservicehandlermgr.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structagent.pb.h"

namespace mtcall_conn {

// Models of the phone soft clients (no black border for them).
bool CallConnIsPhoneModel(uint32_t model) {
  return model == mt::emOrbIPhone || model == mt::emOrbAndroidPhone || model == mt::emNovadeskIphone ||
         model == mt::emNovadeskAndroidPhone;
}

// The text of the last alias of a type in a list ("" when none).
std::string CallConnLastAlias(const mt::TRpMtAlias& aliases, mt::EmMtAliasType type) {
  // The loop runs on after a match, so a later alias of the same type replaces an earlier one.
  std::string text;
  for (const auto& a : aliases.alias()) {
    if (a.type() == type) text = a.alias();
  }
  return text;
}

}  // namespace mtcall_conn

// Turns the protocol side's connect message into a running call: it settles rates and peer data
// first, then enters the state that fits the peer, and then tells the other modules. The state
// change comes after the peer data because it depends on m_emPeerEndpointType, which an outgoing
// call learns from this message.
uint32_t CMtCall::OnCallConnectedInd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallConnectedInd] bCaller=%u, callstate=%s\n", m_bCaller, CallStateName());
  // emCallMCC is accepted as well because the conference start can overtake the connection:
  // OnMccStart then has already moved the call on.
  if (!IsCallState(mt::emCallOuting) && !IsCallState(mt::emCallAccepted) && !IsCallState(mt::emCallMCC)) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallConnectedInd]  callstate is wrong ...... \n");
    return 1;
  }
  const auto* param = msg->GetBody<mt::TMtCallParam>(0);
  if (param == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnCallConnectedInd] body 0 is not a TMtCallParam, dropped\n");
    return 1;
  }
  MT_LOG_DEBUG(kMdlMtConf, "[CMtCall::OnCallConnectedInd]CallParam:%s",
               DescribeRecord(*param, {.single_line = true}).c_str());

  // A terminal that requires QT calls hangs up its own call to a peer
  // without QT.
  const bool qtOn = CMtServiceSecHandler::GetInstance()->m_bIsQtMode != 0;
  if (qtOn && !param->is_qt_call() && m_bCaller != 0) {
    // The state must be emCallHanging for the guard that SendHangupMsgToMtpa starts, since
    // OnHangingGuardTimeout ignores every other state. Nothing from the message has been stored
    // yet at this point.
    EnterCallState(mt::emCallHanging);
    SendHangupMsgToMtpa(mt::emDisconnect_Rejected, m_emCallProtocol);
    CallLinkStateNotify();
    CMtMsg ntf;
    ntf.SetMsgId(ev::Ev_MT_BLL_Conf_PeerNotQt_Ntf);
    (void)PostMsgToDispatch(ntf, emRouteNotify, 0);
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallConnectedInd] hangup because local is qt, but peer is not qt");
    return 1;
  }

  m_bEncrypt = param->bencrypt() ? 1 : 0;
  m_dwPeerVendorId = param->peer_vender_id();
  m_emSipConnectType = param->sipconnect_type();
  m_bQtCall = param->is_qt_call() ? 1 : 0;  // with QT required, a peer without it went on as non-QT

  // Rates: the connection may lower them, or bring the one the incoming call lacked.
  const uint16_t rate = SaturateRate(param->call_rate());
  // Zero means the message names no rate, and the present rates stay. With a known call rate just
  // the send side is lowered: up 4096, down 4096 and rate 2048 give up 2048, down 4096. When the
  // incoming call brought no rate, both directions are capped and the call rate is set too.
  if (rate != 0) {
    if (m_bCallRateUnknown != 0) {
      m_wCallbitrate = rate;
      m_wUpBitrate = std::min(m_wUpBitrate, rate);
      m_wDownBitrate = std::min(m_wDownBitrate, rate);
    } else {
      m_wUpBitrate = std::min(m_wUpBitrate, rate);
    }
  }
  // This follows the rate changes above so that the channel manager is called with the new send
  // rate already in place.
  if (m_pcChanMgr != nullptr) m_pcChanMgr->SetSndTotalMaxBitrate();

  // An outgoing call learns here who answered. For an incoming call the block is skipped, and the
  // peer members keep what they already hold.
  if (m_bCaller != 0) {
    if (m_emCallProtocol == mt::emrtc) {
      m_wCallbitrate = rate;
      m_wDownBitrate = std::min(m_wDownBitrate, rate);
    }
    m_tPeerAddr = param->called_addr();
    m_strPeerProductId = param->peer_product_id();
    m_strPeerVersionId = param->peer_version_id();
    m_emPeerEndpointType = param->endpoint_type();
    m_bPeerStackAfter5p0 = param->is_peerstack_5p0() ? 1 : 0;
    m_bPeerSptConfSub = param->is_peer_support_confsub() ? 1 : 0;

    mt::TRpMtAlias called = param->called_alias();
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallConnectedInd]  ptRpAlias = %s",
                DescribeRecord(called, {.single_line = true}).c_str());
    // Keep the dialled alias when the peer's list lacks it.
    if (m_tPeerAlias.alias_size() > 0) {
      // This is a reference into m_tPeerAlias, so it has to be used before the assignment below
      // replaces that list. The alias is added at the end, which also makes it the one
      // CallConnLastAlias finds for its type.
      const mt::TMtAlias& dialled = m_tPeerAlias.alias(0);
      const bool present = std::any_of(called.alias().begin(), called.alias().end(),
                                       [&](const mt::TMtAlias& a) { return a.alias() == dialled.alias(); });
      if (!present) *called.add_alias() = dialled;
    }
    m_tPeerAlias = called;
    ModifyCallRecordWithUpdatePeerInfo();
    MtServiceHookCallEvent(1, 0);
    MtServiceHookCallEvent(0, 0);
  }

  SetNow(m_tConfStartTime);
  const mt::TMTTime& t = m_tConfStartTime;
  MT_LOG_INFO(kMdlMtConf,
              "[CMtCall::OnCallConnectedInd] year=%d, day=%d, month=%d, hour=%d, minute=%d, second=%d, micrsec=%d",
              t.year(), t.day(), t.month(), t.hour(), t.minute(), t.second(), t.microsecond());

  // A call already in the conference keeps its state and is just announced. A call to a conference
  // server enters emCallConnected and waits for the start, and a call to any other peer is
  // point-to-point at once.
  if (IsCallState(mt::emCallMCC)) {
    CallLinkStateNotify();
  } else if (m_emPeerEndpointType == mt::emEndpointTypeMCU) {
    EnterCallState(mt::emCallConnected);
    if (m_emCallProtocol == mt::em323 || m_emCallProtocol == mt::emsip) {
      // The conference starts with Ev_Mtpa_MccStart_Ntf, or is point-to-point after the wait.
      SetTimer(kTimerWaitMccStart, 6000);
      CallLinkStateNotify();
    } else {
      // Outside H.323 and SIP there is no wait for a start message, so the start is run directly.
      // Listeners still see emCallConnected first and emCallMCC right after it.
      CallLinkStateNotify();
      (void)OnMccStart(msg, srcId, srcNode);
    }
  } else {
    EnterCallState(mt::emCallP2P);
    CallLinkStateNotify();
  }

  if (m_emCallProtocol == mt::em323 && m_pcConfCtrl != nullptr) m_pcConfCtrl->OnSendStatusToPeer();

  // The id is kept in m_tCallId as well as published, so it stays available after this message is
  // gone.
  m_tCallId.set_value(param->callid());
  CMtMsg callId;
  callId.SetMsgId(ev::Ev_MT_BLL_Conf_Callid_Ntf);
  callId.AddBody(m_tCallId);
  (void)PostMsgToDispatch(callId, emRouteNotify, 0);

  if (m_emCallProtocol != mt::emrtc) PostCodeMsgBaseOnCall(true);

  ReportAgentConfStatus(true);
  if (MtServiceHasEventHook()) {
    (void)MtServiceCallEventHook(2, nullptr, 0);
    (void)MtServiceCallEventHook(3, nullptr, 0);
    uint32_t connected = 1;
    (void)MtServiceCallEventHook(6, &connected, sizeof connected);
  }

  // A black border around the sent video, except for the phone clients.
  const uint32_t peerModel = MtGetModelByProductId(m_strPeerProductId.c_str());
  // The product id text counts just when the model lookup gives 0. The search is case-sensitive:
  // an unknown "xphone" is treated as a phone, an unknown "xPhone" is not, and a known model
  // outside the phone list gets the border whatever its text.
  const bool phone = mtcall_conn::CallConnIsPhoneModel(peerModel) ||
                     (peerModel == 0 && m_strPeerProductId.find("phone") != std::string::npos);
  if (!phone) {
    mt::TBOOL32 on;
    on.set_value(true);
    CMtMsg border;
    border.SetMsgId(ev::Ev_MT_CodecVidEncAddBlackBorder_Cmd);
    border.AddBody(on);
    (void)PostMsgToDispatch(border, emRouteNotify, 0);
    MT_LOG_DEBUG(kMdlMtConf, "[CMtCall::OnCallConnectedInd] post Ev_MT_CodecVidEncAddBlackBorder_Cmd ...");
  }

  // Bandwidth status is polled just when the peer is a terminal; the timer's id and period belong
  // to the channel manager.
  if (m_emPeerEndpointType == mt::emEndpointTypeMT) {
    SetTimer(CMtChanMgr::kTimerGetBweStatus, CMtChanMgr::kGetBweStatusMs);
  }
  return 1;
}

// Moves the call into the conference. It is reached by message and also directly from
// OnCallConnectedInd, and a repeated start ends at the first test, so the chair request and the
// conference information are not sent twice.
uint32_t CMtCall::OnMccStart(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (IsCallState(mt::emCallMCC)) {
    MT_LOG_INFO(kMdlMtConf, "[ CMtCall::OnMccStart ] 2 ...");
    return 1;
  }
  if (IsCallState(mt::emCallIdle)) {
    // No call: a conference start cannot belong to anything here (entering
    // emCallMCC would hold the terminal in a call that never ends).
    MT_LOG_ERROR(kMdlMtConf, "[ CMtCall::OnMccStart ] state is wrong, state=%s, ignored", CallStateName());
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[ CMtCall::OnMccStart ] ...");
  // A start that arrives before the connection still enters emCallMCC, but without a link state
  // notice. OnCallConnectedInd accepts that state and sends the notice once the connection data is
  // there.
  if (IsCallState(mt::emCallConnected) || IsCallState(mt::emCallP2P)) {
    EnterCallState(mt::emCallMCC);
    CallLinkStateNotify();
  } else {
    MT_LOG_ERROR(kMdlMtConf, "[ CMtCall::OnMccStart ] state is wrong, state=%s", CallStateName());
    EnterCallState(mt::emCallMCC);
  }
  // The start has come, so the wait must end here; otherwise its timer would still fire during the
  // conference.
  KillTimer(kTimerWaitMccStart);

  if (m_bCreateConf != 0) {
    CMtMsg chair;
    chair.SetMsgId(ev::Ev_Mtpa_MakeMeChair_Req);
    PostMsgToPa(chair);
    MT_LOG_INFO(kMdlMtConf, "[ CMtCall::OnMccStart ] Ev_Mtpa_MakeMeChair_Req ...");
  }
  // A peer of another make (and any RTC conference) sends no conference
  // information: build it from the peer's aliases.
  if (m_dwPeerVendorId != kOwnVendorId || m_emCallProtocol == mt::emrtc) {
    mt::TMtConfInfo info;
    // A peer without an alias of the wanted type gives an empty name or number.
    info.set_conf_name(mtcall_conn::CallConnLastAlias(m_tPeerAlias, mt::emAlias));
    info.set_conf_e164(mtcall_conn::CallConnLastAlias(m_tPeerAlias, mt::emE164));
    info.set_dual_mode(mt::MT_DUAL_MODE_EVERYONE);
    info.set_bitrate(m_wCallbitrate);
    if (m_pcConfCtrl != nullptr) m_pcConfCtrl->SetConfInfo(info);
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnMccStart] send confinfo to UI ...");
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnMccStart] record=%s ...",
              DescribeRecord(m_tCallRecord, {.single_line = true}).c_str());
  return 1;
}

uint32_t CMtCall::OnHangupCall(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnHangupCall]: callsate=%s", CallStateName());
  // A local hang-up ends automatic redialling.
  m_bAutoRetry = 0;
  // Redialling is stopped before the state tests, so a hang-up given while the terminal is idle
  // between two attempts works too.
  KillTimer(kTimerAutoCall);
  // A second hang-up must not replace the reason of the first or start the guard again.
  if (IsCallState(mt::emCallIdle) || IsCallState(mt::emCallHanging)) return 1;
  const auto* reason = msg != nullptr ? msg->GetBody<mt::TU32>(0) : nullptr;
  if (reason == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnHangupCall] body 0 is not a TU32 reason, dropped\n");
    return 1;
  }
  // The reason is stored before anything is sent, because OnCallDisConnectedInd keeps a reason
  // that is already set and the link state notice goes out before the release.
  m_emHangupReason = reason->value();
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnHangupCall] hangup_reason=%s",
              MtEnumName(mt::EmMtCallDisReason_descriptor(), m_emHangupReason));

  if (IsCallState(mt::emCallRasConfJoining) || IsCallState(mt::emCallRasConfCreating)) {
    // Nothing is connected yet: clear the request and release at once.
    CMtMsg clear;
    // The clear command depends on the state, so it is chosen and sent before the state becomes
    // idle below.
    clear.SetMsgId(IsCallState(mt::emCallRasConfJoining) ? ev::Ev_Mtpa_RasClearJoinConf_Cmd
                                                          : ev::Ev_Mtpa_RasClearCreateConf_Cmd);
    PostMsgToPa(clear);
    // A creation through the REST service waits no more for its result.
    if (IsCallState(mt::emCallRasConfCreating)) {
      // The cast gives null when the module is absent or of another type, and then there is no
      // wait to end.
      if (auto* rest = dynamic_cast<CMtServiceRestHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleRest))) {
        rest->EndCreationWait();
      }
    }
    // The notice goes out between the state change and the release, so it shows idle while the
    // data of the attempt is still there.
    EnterCallState(mt::emCallIdle);
    CallLinkStateNotify();
    ReleaseCall();
    return 1;
  }
  EnterCallState(mt::emCallHanging);
  SendHangupMsgToMtpa(m_emHangupReason, m_emCallProtocol);
  // EndCallSetup skips its notice for a silent release. Clearing the flag makes the end of a
  // hang-up by the user visible to the desktop side.
  m_bSilentRelease = 0;
  CallLinkStateNotify();
  // The release follows the protocol side's disconnect (or the hanging guard).
  return 1;
}

// Handles the end of a call as the protocol side reports it. Body 0, the reason, is required. Body
// 1, the protocol, and body 2, the conference type, are optional. A result of 0 passes the message
// on, and 1 keeps it here.
uint32_t CMtCall::OnCallDisConnectedInd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* reasonBody = msg->GetBody<mt::TU32>(0);
  if (reasonBody == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnCallDisConnectedInd] body 0 is not a TU32 reason, dropped\n");
    return 1;
  }
  const uint32_t reason = reasonBody->value();
  const auto* protocol = msg->GetBody<mt::TU32>(1);
  // Without a protocol body the disconnect is taken as belonging to this call.
  if (protocol != nullptr && protocol->value() != m_emCallProtocol) {
    MT_LOG_INFO(kMdlMtConf,
                "[CMtCall::OnCallDisConnectedInd] m_emCallState=%s, m_emCallProtocol=%u, pdwProtocol=%u, return",
                CallStateName(), m_emCallProtocol, protocol->value());
    return 0;  // another protocol's call: for the modules after this one
  }

  if (reason == mt::emDisconnect_CallProNotMatchConf) {
    // The conference wants another protocol: one second attempt per call.
    const auto* confType = msg->GetBody<mt::TU32>(2);
    uint32_t best = 0;
    if (confType != nullptr && !IsCallState(mt::emCallIdle) && m_bSecondCallTried == 0 &&
        GetBestCallProtocol(confType->value(), best)) {
      MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallDisConnectedInd] start second make call ");
      // The flag is set before the new call goes out, so a second mismatch falls through to the
      // release instead of looping. The call parameters and m_emCallProtocol change together; from
      // then on a disconnect naming the old protocol is passed on by the test above.
      m_bSecondCallTried = 1;
      m_tCallParam.set_conf_protocol(static_cast<mt::EmConfProtocol>(best));
      m_emCallProtocol = best;
      mt::TRpMtCap caps;
      // The second attempt reuses the sets that were built for the first one. For RTC, caps stays
      // empty but is still added, so the message keeps its two bodies.
      if (best == mt::em323 || best == mt::emsat) {
        caps = m_tCurH323Cap;
      } else if (best == mt::emsip) {
        caps = m_tCurSipCap;
      }
      CMtMsg again;
      again.SetMsgId(ev::Ev_Mtpa_MakeCall_Cmd);
      again.AddBody(m_tCallParam);
      again.AddBody(caps);
      PostMsgToPa(again);
      return 1;
    }
    if (m_bSecondCallTried != 0) {
      MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallDisConnectedInd] second make call already tried, release");
    }
  }
  // A role change does not end the call: state, reason and timers all stay as they are.
  if (reason == mt::emDisconnect_RoleChange) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallDisConnectedInd] m_emCallState=%s,DisReason is RoleChange, return",
                CallStateName());
    return 1;
  }

  // A local hang-up's reason stays.
  if (m_emHangupReason == kHangupReasonNone) m_emHangupReason = reason;
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallDisConnectedInd]: m_emCallState=%s, emReason=%s", CallStateName(),
              MtEnumName(mt::EmMtCallDisReason_descriptor(), reason));
  // A creation or join still waits for its own result or time-out, so this disconnect must not
  // release it.
  if (IsCallState(mt::emCallRasConfJoining) || IsCallState(mt::emCallRasConfCreating)) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallDisConnectedInd]: the not waiting call is hangup");
    return 1;
  }
  if (IsCallState(mt::emCallIdle)) return 1;
  ReleaseEndedCall();
  return 1;
}

// The timer is not stopped when the disconnect arrives in time. The state test covers that case,
// as the call is then no longer hanging.
int CMtCall::OnHangingGuardTimeout(CMessage* /*msg*/) {
  if (!IsCallState(mt::emCallHanging)) return 1;
  MT_LOG_WARN(kMdlMtConf,
              "[CMtCall::OnHangingGuardTimeout] no disconnect from the protocol side, call released (reason=%s)\n",
              MtEnumName(mt::EmMtCallDisReason_descriptor(), m_emHangupReason));
  ReleaseEndedCall();
  return 1;
}

// Common end for a reported disconnect and for the hanging guard. The missed call record needs the
// incoming state and the agent report needs the peer and role of the call, so both come before the
// state change and the release.
void CMtCall::ReleaseEndedCall() {
  // A call that was never answered is a missed call.
  if (IsCallState(mt::emCallIncoming)) InsertIncomingCallRecord(m_tCallParam, true);
  ReportAgentConfStatus(false);
  EnterCallState(mt::emCallIdle);
  RearmAutoCall();
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallDisConnectedInd] ReleaseCallProcess");
  EndCallSetup();

  // The release has reset the encryption type: no encryption after a call.
  mt::TU32 encrypt;
  // The value is read after EndCallSetup on purpose: read earlier, it would still be the
  // encryption type of the ended call.
  encrypt.set_value(m_emEncryptType);
  if (mtDscSetData("emMt_Rt_EncryptType", &encrypt) != 0) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtCall::OnCallDisConnectedInd] write emMt_Rt_EncryptType failed\n");
  }
}

// Reports the start or end of a call to the agent with one number that identifies it. Conference
// calls use m_tConfE164, and point-to-point calls use the number of the calling side.
void CMtCall::ReportAgentConfStatus(bool connected) {
  mt::TMtTerminalName name;
  (void)mtDscGetData("emMt_Cfg_TerminalName", &name);  // unread: empty number
  mt::TAgentConfStatus report;
  report.set_mt_e164(name.e164());
  report.set_bitrate(m_wUpBitrate);

  // The peer's E164 aliases in turn, the last one staying (the connection
  // logs every alias, the end each E164 one).
  auto peerE164 = [&](bool atConnection) {
    std::string text;
    if (atConnection) MT_LOG_INFO(kMdlMtConf, "m_tPeerAlias.alias_size() = %d", m_tPeerAlias.alias_size());
    for (int i = 0; i < m_tPeerAlias.alias_size(); ++i) {
      const mt::TMtAlias& a = m_tPeerAlias.alias(i);
      if (atConnection) {
        MT_LOG_INFO(kMdlMtConf, "tAlias.type() = %d, tAlias.alias() = %s, nIdx = %d", a.type(), a.alias().c_str(), i);
      }
      // Aliases of other types never reach text, so a peer without an E164 alias is reported with
      // an empty number.
      if (a.type() != mt::emE164) continue;
      text = a.alias();
      if (!atConnection) MT_LOG_INFO(kMdlMtConf, "m_tPeerAlias.alias E164 = %s ", text.c_str());
    }
    return text;
  };

  if (connected) {
    if (m_emPeerEndpointType == mt::emEndpointTypeMT) {
      // Both ends of a point-to-point call report the caller's number.
      report.set_conf_status(mt::emCallP2P);
      // If 1001 calls 1002, terminal 1001 takes its own number, and 1002, with m_bCaller 0, takes
      // 1001 from the peer's aliases. The two reports then match.
      if (m_bCaller != 0) {
        report.set_conf_e164(name.e164());
        MT_LOG_INFO(kMdlMtConf, "tName.e164() = %s", name.e164().c_str());
      } else {
        report.set_conf_e164(peerE164(true));
      }
    } else {
      if (m_emCallProtocol == mt::emrtc) {
        // The first E164 alias is used here, not the last as in peerE164. It is stored in
        // m_tConfE164 so that the report at the end of the call names the same conference. Without
        // such an alias the number already held stays.
        for (const auto& a : m_tPeerAlias.alias()) {
          if (a.type() != mt::emE164) continue;
          m_tConfE164.set_value(a.alias());
          break;
        }
      }
      report.set_conf_status(mt::emCallMCC);
      report.set_conf_e164(m_tConfE164.value());
      MT_LOG_INFO(kMdlMtConf, "m_tConfE164.value() = %s", m_tConfE164.value().c_str());
    }
  } else {
    // The number is chosen by the same tests as at the connection, so the end report can be
    // matched to the start report.
    report.set_conf_status(mt::emCallIdle);
    if (m_emPeerEndpointType != mt::emEndpointTypeMT) {
      report.set_conf_e164(m_tConfE164.value());
      MT_LOG_INFO(kMdlMtConf, "m_tConfE164.value() = %s", m_tConfE164.value().c_str());
    } else if (m_bCaller != 0) {
      report.set_conf_e164(name.e164());
      MT_LOG_INFO(kMdlMtConf, "tName.e164() = %s", name.e164().c_str());
    } else {
      report.set_conf_e164(peerE164(false));
    }
  }
  (void)CMtServiceAgentHandler::GetInstance()->OnConfStatusCmd(report, 1);
}

// Records the reason, sends the hang-up and starts the guard. Callers enter emCallHanging before
// this, because the guard acts in no other state.
void CMtCall::SendHangupMsgToMtpa(uint32_t reason, uint32_t protocol) {
  m_emHangupReason = reason;
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::SendHangupMsgToMtpa] hangup reason =%s, emProtocolType=%u",
              MtEnumName(mt::EmMtCallDisReason_descriptor(), reason), protocol);
  PostHangupToPa(reason, protocol);
  // The protocol side's disconnect releases the call; should it never come,
  // the guard does (a call left hanging would refuse every new call).
  mt::TU32 guard;
  // A guard time that cannot be read or is 0 falls back to the default, since the wait needs a
  // real length.
  const uint32_t guardMs =
      mtDscGetData(kHangingGuardKey, &guard) == 0 && guard.value() != 0 ? guard.value() : kHangingGuardDefaultMs;
  SetTimer(kTimerHangingGuard, guardMs);
}

// This just sends: it leaves the state, m_emHangupReason and the guard alone, which
// SendHangupMsgToMtpa looks after.
void CMtCall::PostHangupToPa(uint32_t reason, uint32_t protocol) {
  mt::TU32 reasonBody;
  reasonBody.set_value(reason);
  mt::TU32 protocolBody;
  protocolBody.set_value(protocol);
  CMtMsg hangup;
  hangup.SetMsgId(ev::Ev_Mtpa_Hangup_Cmd);
  // The receiver tells the two TU32 bodies apart by position alone: the reason is first and the
  // protocol second, the same order that OnCallDisConnectedInd reads.
  hangup.AddBody(reasonBody);
  hangup.AddBody(protocolBody);
  if (protocol == mt::emrtc) {
    (void)PostTo(hangup, emRouteNotify);  // the RTC service takes it without the protocol-side address
  } else {
    PostMsgToPa(hangup);
  }
}

// Ends a call or an attempt in any state. Callers set m_emHangupReason first, because the notice
// goes out before ReleaseCall. m_bSilentRelease is likewise tested before the release.
void CMtCall::EndCallSetup() {
  MtServiceHookCallEvent(1, 0);
  MtServiceHookCallEvent(0, 0);
  // This is the counterpart of the message with true at the connection, and RTC is left out in
  // both places. It is also sent for attempts that never connected.
  if (m_emCallProtocol != mt::emrtc) PostCodeMsgBaseOnCall(false);
  EnterCallState(mt::emCallIdle);
  if (m_bSilentRelease == 0) CallLinkStateNotify();
  ReleaseCall();
}

// Chooses the protocol from the conference type, the configured preference and the current
// registrations. On false, protocol still holds the preference, so callers must test the result
// before using it.
bool CMtCall::GetBestCallProtocol(uint32_t confType, uint32_t& protocol) {
  mt::TMTCallerProtocol preferred;
  (void)mtDscGetData("emMt_Cfg_CallProtocol", &preferred);
  mt::TBOOL32 gk;
  mt::TBOOL32 sip;
  mt::TBOOL32 rtc;
  (void)mtDscGetData("emMt_Rt_IsGkRigisted", &gk);  // an unread flag is false
  (void)mtDscGetData("emMt_Rt_IsSipRigisted", &sip);
  (void)mtDscGetData("emMt_Rt_IsRtcRigisted", &rtc);
  const uint32_t pref = preferred.protocol();
  const bool gkReg = gk.value();
  const bool sipReg = sip.value();
  const bool rtcReg = rtc.value();

  protocol = pref;
  bool found = true;
  // The order is registered H.323 if preferred, then SIP, then H.323. With H.323 preferred and
  // just SIP registered the result is SIP; with RTC preferred and just the gatekeeper registered
  // it is H.323.
  if (confType == mt::emRestMeetingType_Public || confType == mt::emRestMeetingType_Port) {
    // Never RTC for these.
    if (pref == mt::em323 && gkReg) {
      protocol = mt::em323;
    } else if (sipReg) {
      protocol = mt::emsip;
    } else if (gkReg) {
      protocol = mt::em323;
    } else {
      found = false;
    }
  } else if (confType == mt::emRestMeetingType_Sfu) {
    // This type has one possible protocol, so it succeeds without looking at the RTC registration.
    protocol = mt::emrtc;
  } else if ((pref == mt::em323 && gkReg) || (pref == mt::emsip && sipReg) || (pref == mt::emrtc && rtcReg)) {
    // A registered preference wins; otherwise the order is RTC, SIP, H.323. If SIP is preferred
    // but not registered while RTC and the gatekeeper are, the result is RTC.
    protocol = pref;
  } else if (rtcReg) {
    protocol = mt::emrtc;
  } else if (sipReg) {
    protocol = mt::emsip;
  } else if (gkReg) {
    protocol = mt::em323;
  } else {
    found = false;
  }
  MT_LOG_INFO(kMdlMtConf,
              "[CMtCall::GetBestCallProtocol] bResult=%d, emBestPro=%u, gkReg=%d, sipReg=%d,rtcReg=%d, PriPro=%u,"
              "confType=%s",
              found ? 1 : 0, protocol, gkReg ? 1 : 0, sipReg ? 1 : 0, rtcReg ? 1 : 0, pref,
              MtEnumName(mt::EmRestMeetingSafeType_descriptor(), confType));
  return found;
}
