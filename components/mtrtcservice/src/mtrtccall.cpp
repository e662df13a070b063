// The one RTC call of the terminal: make, accept and hang up, the adapter's
// incoming, connected and disconnected events, the call keep-alive in both
// directions, the set-up and hang-up time-outs, the media bridge's
// incoming-media report, a change of the local address and the platform's
// telnet switch. Names and timers it does not handle go to conference
// control, which it owns.

#include "mtrtccall.h"

#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

#include "enum.pb.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcadp.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "mtrtcconvert.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "zur/log.h"
#include "zur/shell.h"

// Names of the terminal service and the media bridge (subscribed), then
// the adapter binding's own names (taken from the service's instance only,
// never subscribed).
const TMtMsgRoute<CMtRtcCall> CMtRtcCall::kBusRoutes[] = {
    {ev::Ev_Mtpa_MakeCall_Cmd, &CMtRtcCall::OnRtcMakeCall},
    {ev::Ev_Mtpa_AcceptCall_Cmd, &CMtRtcCall::OnRtcAcceptCall},
    {ev::Ev_Mtpa_Hangup_Cmd, &CMtRtcCall::OnRtcHangupCall},
    {ev::Ev_MtRtcCodeStreamStatus_Ntf, &CMtRtcCall::OnMtRtcCodeStreamStatus_Ntf},
    {ev::Ev_Mtpa_SetUsePfcTelnet_Cmd, &CMtRtcCall::SetUsePfcTelnet},
    {ev::Ev_MT_UIChangeLocalIP_Ntf, &CMtRtcCall::OnUIChangeLocalIPNtf},
};
const TMtMsgRoute<CMtRtcCall> CMtRtcCall::kSelfRoutes[] = {
    {ev::Ev_MtRtc_CallIncoming_Cmd, &CMtRtcCall::OnRtcCallincoming},
    {ev::Ev_MtRtc_CallConnected_Cmd, &CMtRtcCall::OnRtcCallconnected},
    {ev::Ev_MtRtc_CallDisConnected_Cmd, &CMtRtcCall::OnRtcCallDisConnected},
    {ev::Ev_MtRtc_CallRoundTrip_Ntf, &CMtRtcCall::OnRtcRoundTripNtf},
    {ev::Ev_MtRtc_CallRoundTrip_Rsp, &CMtRtcCall::OnRtcRoundTripRsp},
};
const TMtTimerRoute<CMtRtcCall> CMtRtcCall::kTimers[] = {
    {kTimerRtcCalling, &CMtRtcCall::OnCallingTimeout},
    {kTimerRtcHangup, &CMtRtcCall::OnHangupTimeout},
    {kTimerRtcRoundTrip, &CMtRtcCall::OnRoundTripTimeout},
    {kTimerRtcWaitRoundTrip, &CMtRtcCall::OnWaitRoundTripTimeout},
};

namespace {

constexpr uint32_t kCallAudioRate = 64;         // kbit/s: at most this is an audio-only call
constexpr uint32_t kCallAdpReasonLocal = 5;     // adapter reason of a local end
constexpr uint32_t kCallAdpReasonMoved = 23;    // adapter reason: the platform moves the terminal
constexpr uint32_t kCallDisUnreachable = 3;     // emDisconnect_Unreachable
constexpr uint32_t kCallDisLocal = 4;           // emDisconnect_Local
constexpr uint32_t kCallDisP2Ptimeout = 26;     // emDisconnect_P2Ptimeout
constexpr uint32_t kCallDisNone = 100;          // emDisconnect_End: no reason given
constexpr uint32_t kCallResNone = 100;          // emMtVResEnd
constexpr uint32_t kCallSetupResCode = 15;      // the adapter's code for 1280x720
constexpr uint32_t kCallSetupMs = 32000;
constexpr uint32_t kCallNumberMs = 320000;      // connected, until the terminal number arrives
constexpr uint32_t kCallHangupMs = 20000;
constexpr uint32_t kCallRetrySubMs = 3000;
constexpr uint32_t kCallDefaultRoundTrip = 10;  // seconds
constexpr uint32_t kCallKeepAliveSplit = 31;    // from this configured interval on, a third of it
constexpr uint16_t kCallMaxRoundTripMisses = 3;

constexpr char kCallKeyRtcSvr[] = "emMt_Cfg_RtcSvr";
constexpr char kCallKeyTerminalName[] = "emMt_Cfg_TerminalName";
constexpr char kCallKeyKeepAlive[] = "emMt_Cfg_SipKeepAliveItrvl";

// Names the service's routing passes without a bound call.
constexpr std::string_view kCallFreeNames[] = {
    ev::Ev_MT_RtcPlay_Cmd,
    ev::Ev_Mtpa_MakeCall_Cmd,
    ev::Ev_MtRtc_CallIncoming_Cmd,
    ev::Ev_Rtc_Close_MainVid_Cmd,
    ev::Ev_Mtpa_SetUsePfcTelnet_Cmd,
    // The terminal service announces a new local address with or without a
    // call: without one there is nothing to renew.
    ev::Ev_MT_UIChangeLocalIP_Ntf,
};

constexpr const char* kCallStateNames[] = {
    "emRtcCallIdle",      "emRtcCallCreating",  "emRtcCallOuting",    "emRtcCallincoming",
    "emRtcCallAccepted",  "emRtcCallHanguping", "emRtcCallConnected",
};

const char* CallDisReasonName(uint32_t reason) {
  if (!mt::EmMtCallDisReason_IsValid(static_cast<int>(reason))) return "";
  return mt::EmMtCallDisReason_Name(static_cast<mt::EmMtCallDisReason>(reason)).c_str();
}

void CallSetResolution(mt::TMtCallParam& param, uint32_t res) {
  if (mt::EmMtResolution_IsValid(static_cast<int>(res)))
    param.mutable_conf_base_info()->set_resolution(static_cast<mt::EmMtResolution>(res));
}

// The media type of a call: audio only at a call rate of 64 kbit/s or less.
uint32_t CallJoinType(uint32_t current, uint32_t callRate) {
  if (current == kRtcMediaAV && callRate <= kCallAudioRate) return kRtcMediaAudio;
  return current;
}

}  // namespace

const char* RtcCallStateName(uint32_t state) {
  return state < std::size(kCallStateNames) ? kCallStateNames[state] : "";
}

CMtRtcCall::CMtRtcCall(CInstance* owner) : CAbstractMsgHandler(owner) { Reset(); }

CMtRtcCall::~CMtRtcCall() = default;

void CMtRtcCall::BuildMsgMap() {
  if (InitRoutes(kBusRoutes, kTimers) != 1) MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcCall::BuildMsgMap] subscribe failed");
  (void)RegRoutes(kSelfRoutes);
}

void CMtRtcCall::InitConfCtrl() {
  if (!m_pcConfCtrl) m_pcConfCtrl = std::make_unique<CMtRtcConfCtrl>(GetOwner(), this);
  m_pcConfCtrl->Init();
}

uint32_t CMtRtcCall::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr) return 0;
  if (IsMsgRegistered(msg->GetMsgId())) return CAbstractMsgHandler::HandleMsg(msg, srcId, srcNode);
  return m_pcConfCtrl ? m_pcConfCtrl->HandleMsg(msg, srcId, srcNode) : 0;
}

int CMtRtcCall::HandleMsg(CMessage* msg) {
  if (msg == nullptr) return 0;
  if (IsTimerRegistered(msg->event)) return CAbstractMsgHandler::HandleMsg(msg);
  return m_pcConfCtrl ? m_pcConfCtrl->HandleMsg(msg) : 0;
}

bool CMtRtcCall::IsCallFreeMsg(std::string_view name) {
  for (std::string_view free : kCallFreeNames)
    if (free == name) return true;
  return false;
}

void CMtRtcCall::BindCall(int hCall, int hAppCall) {
  m_bCallidUsed = true;
  m_nAppCallHandle = hAppCall;
  m_nCallHandle = hCall;
}

std::string CMtRtcCall::GetConfE164(int main) const { return main == 1 ? m_strMainConfE164 : m_strConfE164; }

void CMtRtcCall::StopCallingTimer() { KillTimer(kTimerRtcCalling); }

void CMtRtcCall::Reset() {
  m_bCallidUsed = false;
  m_bCaller = false;
  m_emCallState = emRtcCallIdle;
  m_emDisReason = kCallDisNone;
  m_emMtResolution = kCallResNone;
  m_dwIncomingCallRate = 0;
  RtcDefaultCallRecord(m_tCallRecord);
  m_strCallId.clear();
  m_strConfE164.clear();
  m_strMainConfE164.clear();
  m_emJoinConfType = kRtcMediaAV;
  m_bStreamRecv = true;
  m_bRcvRoundtrip = true;
  m_nRoundTripDelay = kCallDefaultRoundTrip;
  m_dwRoundTripTimeoutTimes = 0;
  m_wMaxRoundTripTimeouts = kCallMaxRoundTripMisses;
  KillTimer(kTimerRtcRetrySubErr);
  KillTimer(kTimerRtcCalling);
  KillTimer(kTimerRtcHangup);
  KillTimer(kTimerRtcRoundTrip);
  KillTimer(kTimerRtcWaitRoundTrip);
  m_tPendingCallParam.Clear();
}

void CMtRtcCall::HangupCallByReason(int hCall, const std::string& callId, uint32_t reason) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::HangupCallByReason] reason: %s, hsCall: %d", CallDisReasonName(reason),
              hCall);
  TRtcDisconnect bye{};
  RtcSetField(bye.m_achCallId, callId);
  const uint32_t adpReason = RtcDisReasonToAdpReason(reason);
  bye.m_emReason = static_cast<int32_t>(adpReason);
  bye.m_byExtension = 0;
  CMtRtcAdp* adp = RtcCurAdp();
  const int ret = adp != nullptr ? adp->RtcSendCallCtrlMsg(hCall, emRtcCallBye, &bye, sizeof(bye)) : -1;
  if (hCall != m_nCallHandle) return;  // a refused second call

  m_emDisReason = reason;
  if (ret != 0) {
    LocalDisconnect(hCall, adpReason);
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcCall::HangupCallByReason] hangup failed: %d ", ret);
    return;
  }
  SetTimer(kTimerRtcHangup, kCallHangupMs);
  m_emCallState = emRtcCallHanguping;
}

void CMtRtcCall::LocalDisconnect(int hCall, uint32_t adapterReason) {
  mt::TStackHandle handle;
  handle.set_call(hCall);
  handle.set_app_call(m_nAppCallHandle);
  TRtcDisconnect rec{};
  rec.m_emReason = static_cast<int32_t>(adapterReason);
  mt::TBytes bytes;
  bytes.set_value(std::string(reinterpret_cast<const char*>(&rec), sizeof(rec)));
  CMtMsg msg = MtMakeMsg(ev::Ev_MtRtc_CallDisConnected_Cmd, {&handle, &bytes});
  (void)OnRtcCallDisConnected(&msg, kMtRtcServiceInsId, 0);
}

void CMtRtcCall::PrepareMakeCallParam(mt::TMtCallParam& param) {
  m_emJoinConfType = CallJoinType(m_emJoinConfType, param.call_rate());
  if (!param.has_called_addr()) {
    mt::TMtRtcSvrAddr svr;
    if (mtDscGetData(kCallKeyRtcSvr, &svr) != 0) {
      MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcCall::PrepareMakeCallParam] get emMt_Cfg_RtcSvr error");
    } else {
      mt::TNetAddr* called = param.mutable_called_addr();
      if (svr.has_ip() && svr.ip() != 0) {
        called->set_ip_type(mt::emIpV4);
        called->set_ip(svr.ip());
      } else {
        called->set_ip_type(mt::emIpV6);
        called->set_ip_v6(svr.ipv6());
      }
      called->set_port(svr.port());
    }
  }
  if (m_emJoinConfType == kRtcMediaAudio) param.set_call_rate(kCallAudioRate);
  m_tCallParam = param;
}

void CMtRtcCall::PrepareAcceptParam(mt::TMtCallParam& param) {
  m_emJoinConfType = CallJoinType(m_emJoinConfType, param.call_rate());
  if (param.callid().empty()) param.set_callid(m_strCallId);
  if (m_emJoinConfType == kRtcMediaAudio) param.set_call_rate(kCallAudioRate);
  m_tCallParam = param;
}

uint32_t CMtRtcCall::OnRtcMakeCall(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnRtcMakeCall] state:%s ", RtcCallStateName(m_emCallState));
  const auto* body = msg->GetBody<mt::TMtCallParam>(0);
  if (body == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcCall::OnRtcMakeCall] no TMtCallParam, msg dropped");
    return 1;
  }
  mt::TMtCallParam param = *body;
  const bool rtc = param.conf_protocol() == static_cast<int>(kRtcProtocol);

  if (rtc && m_emCallState == emRtcCallIdle) {
    PrepareMakeCallParam(param);
    m_nAppCallHandle = 0;
    CMtRtcAdp* adp = RtcCurAdp();
    int hCall = -1;
    int ret = adp != nullptr ? adp->zrtCreateNewCall(m_nAppCallHandle, &hCall) : -1;
    if (ret == 0 && hCall >= 0) {
      RtcDefaultCallRecord(m_tCallRecord);
      RtcCallParamToRecord(param, m_tCallRecord);
      RtcSetCallRecordResCode(m_tCallRecord, kCallSetupResCode);
      m_nCallHandle = hCall;
      m_strCallId = RtcFieldText(m_tCallRecord.m_achCallId);
      MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnRtcMakeCall] haCall:%d, hsCall:%d, callid=%s", m_nAppCallHandle,
                  m_nCallHandle, m_strCallId.c_str());
      ret = adp->RtcSendCallCtrlMsg(hCall, emRtcCallSetup, &m_tCallRecord, sizeof(m_tCallRecord));
      if (ret == 0) {
        m_bCallidUsed = true;
        SetTimer(kTimerRtcCalling, kCallSetupMs);
        m_bCaller = true;
        m_emCallState = emRtcCallCreating;
      } else {
        MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcCall::OnRtcMakeCall] send out call_make failed: %d ", ret);
      }
    } else if (ret == 0) {
      ret = -1;  // no handle handed out
    }
    if (ret != 0) {
      // The terminal service learns of the failure as a disconnect.
      LocalDisconnect(hCall, kCallAdpReasonLocal);
      MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcCall::OnRtcMakeCall] makecall failed: %d ", ret);
    }
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnRtcMakeCall] callparam:%s", RtcDescribe(param).c_str());
    return 1;
  }

  if (m_emCallState == emRtcCallincoming) {
    // A call rings while the user places one: refuse the ringing call and
    // make the new one when it has ended. The request waits before the bye
    // goes out, so that a bye that cannot be sent (which ends the ringing
    // call at once) makes the new call too.
    m_tPendingCallParam = param;
    m_emCallState = emRtcCallOuting;
    HangupCallByReason(m_nCallHandle, m_strCallId, kRtcDisBusy);
    // A bye that went out waits for its confirmation with the request kept.
    if (m_emCallState == emRtcCallHanguping) m_emCallState = emRtcCallOuting;
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcCall::OnRtcMakeCall]  hangup call ...  ");
    return 1;
  }

  MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcCall::OnRtcMakeCall]  not rtccall or not callstateidle  ");
  return 1;
}

uint32_t CMtRtcCall::OnRtcCallincoming(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnRtcCallincoming] current call_state: %s ",
              RtcCallStateName(m_emCallState));
  const auto* handle = msg->GetBody<mt::TStackHandle>(0);
  const auto* bytes = msg->GetBody<mt::TBytes>(1);
  if (handle == nullptr || bytes == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcCall::OnRtcCallincoming] bodies missing or of another type, msg dropped");
    return 1;
  }
  const int hCall = static_cast<int>(handle->call());
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnRtcCallincoming] hascall: %d", hCall);

  TRtcCallParam rec;
  RtcCopyRecord(bytes->value(), rec);
  mt::TMtCallParam param;
  RtcRecordToCallParam(rec, param);
  const bool mix = RtcCallRecordMix(rec);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnRtcCallincoming]mix=%d, tCallParam: %s ", mix,
              RtcDescribe(param).c_str());
  const std::string callId = RtcFieldText(rec.m_achCallId);

  if (m_emCallState != emRtcCallIdle) {
    // The current call's state stays as it is.
    HangupCallByReason(hCall, callId, kCallDisLocal);
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnRtcCallincoming] current call_state not idel, so hang up ");
    return 1;
  }

  m_emMtResolution = RtcCodeToRes(RtcCallRecordResCode(rec));
  m_dwIncomingCallRate = param.call_rate();
  m_strConfE164 = RtcCallRecordCallingE164(rec);
  m_strMainConfE164 = RtcCallRecordMainConfE164(rec);
  if (m_pcConfCtrl) {
    m_pcConfCtrl->SetExistMix(mix);
    m_pcConfCtrl->SetMeetingType(RtcCallRecordMeetingType(rec));
  }

  SetTimer(kTimerRtcCalling, kCallSetupMs);
  m_emCallState = emRtcCallincoming;
  m_tCallRecord = rec;
  m_strCallId = callId;

  if (m_bMeetingChange) {
    // The platform moved the terminal: take the next call by itself, at the
    // call rate of the previous one.
    mt::TMtCallParam accept = param;
    accept.set_call_rate(m_tCallParam.call_rate());
    mt::TMtTerminalName name;
    if (mtDscGetData(kCallKeyTerminalName, &name) == 0 && !name.alias().empty()) {
      mt::TMtAlias* alias = accept.mutable_called_alias()->add_alias();
      alias->set_type(mt::emAlias);
      alias->set_alias(name.alias());
    }
    HandleAcceptCall(accept);
    return 1;
  }
  (void)RtcPostNotify(ev::Ev_Mtpa_CallIncoming_Ntf, {&param});
  return 1;
}

uint32_t CMtRtcCall::OnRtcAcceptCall(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnRtcAcceptCall] current call_state: %s ", RtcCallStateName(m_emCallState));
  if (m_emCallState != emRtcCallincoming) return 1;
  const auto* param = msg->GetBody<mt::TMtCallParam>(0);
  if (param == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcCall::OnRtcAcceptCall] no TMtCallParam, msg dropped");
    return 1;
  }
  HandleAcceptCall(*param);
  return 1;
}

void CMtRtcCall::HandleAcceptCall(mt::TMtCallParam param) {
  PrepareAcceptParam(param);
  CallSetResolution(param, m_emMtResolution);
  TRtcCallParam rec;
  RtcDefaultCallRecord(rec);
  RtcCallParamToRecord(param, rec);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::HandleAcceptCall] callparam:%s", RtcDescribe(param).c_str());
  CMtRtcAdp* adp = RtcCurAdp();
  const int ret = adp != nullptr ? adp->RtcSendCallCtrlMsg(m_nCallHandle, emRtcCallAnswer, &rec, sizeof(rec)) : -1;
  if (ret != 0) {
    LocalDisconnect(m_nCallHandle, kCallAdpReasonLocal);
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcCall::HandleAcceptCall] accept call failed: %d ", ret);
  } else {
    m_emCallState = emRtcCallAccepted;
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::HandleAcceptCall] nRet:%d", ret);
}

uint32_t CMtRtcCall::OnRtcCallconnected(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnRtcCallconnected] current call_state: %s ",
              RtcCallStateName(m_emCallState));
  const auto* handle = msg->GetBody<mt::TStackHandle>(0);
  const auto* bytes = msg->GetBody<mt::TBytes>(1);
  if (handle == nullptr || bytes == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcCall::OnRtcCallconnected] bodies missing or of another type, msg dropped");
    return 1;
  }

  KillTimer(kTimerRtcCalling);
  KillTimer(kTimerRtcHangup);
  SetTimer(kTimerRtcRoundTrip, m_nRoundTripDelay * 1000);
  SetTimer(kTimerRtcCalling, kCallNumberMs);
  mt::TU32 interval;
  if (mtDscGetData(kCallKeyKeepAlive, &interval) == 0 && interval.value() >= kCallKeepAliveSplit) {
    m_nRoundTripDelay = interval.value() / 3;  // from the next interval on
  }
  SetTimer(kTimerRtcRetrySubErr, kCallRetrySubMs);

  TRtcCallParam rec;
  RtcCopyRecord(bytes->value(), rec);
  mt::TMtCallParam param;
  RtcRecordToCallParam(rec, param);
  if (param.call_rate() <= kCallAudioRate) m_emJoinConfType = kRtcMediaAudio;
  const bool mix = RtcCallRecordMix(rec);
  if (m_bCaller) {
    m_emMtResolution = RtcCodeToRes(RtcCallRecordResCode(rec));
    if (m_pcConfCtrl) {
      m_pcConfCtrl->SetExistMix(mix);
      m_pcConfCtrl->SetMeetingType(RtcCallRecordMeetingType(rec));
    }
    m_strConfE164 = RtcCallRecordCalledE164(m_tCallRecord);
    m_strMainConfE164 = RtcCallRecordMainConfE164(rec);
  } else {
    param.set_call_rate(m_dwIncomingCallRate);
  }
  CallSetResolution(param, m_emMtResolution);
  if (m_strMainConfE164.empty()) m_strMainConfE164 = m_strConfE164;  // conference control reads it

  MT_LOG_INFO(kMdlMtRtcSer,
              "[CMtRtcCall::OnRtcCallconnected] mix=%d, m_emMtResolution:%s, m_nRoundTripDelay=%d, tCallParam: %s ",
              mix, RtcResolutionName(m_emMtResolution), m_nRoundTripDelay, RtcDescribe(param).c_str());
  m_emCallState = emRtcCallConnected;
  (void)RtcPostNotify(ev::Ev_Mtpa_CallConnected_Ntf, {&param});
  if (m_pcConfCtrl) m_pcConfCtrl->NotifyMeetingType();
  if (m_bMeetingChange) {
    (void)RtcPostNotify(ev::Ev_Mt_ChangeMeetingComplete_Ntf);
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnRtcCallconnected] Change Meeting Complete...");
  }
  return 1;
}

uint32_t CMtRtcCall::OnRtcCallDisConnected(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnRtcCallDisConnected] current call_state: %s ",
              RtcCallStateName(m_emCallState));
  const auto* bytes = msg->GetBody<mt::TBytes>(1);
  if (bytes == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcCall::OnRtcCallDisConnected] no TBytes record, msg dropped");
    return 1;
  }
  TRtcDisconnect rec;
  RtcCopyRecord(bytes->value(), rec);
  const uint32_t adpReason = static_cast<uint32_t>(rec.m_emReason);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnRtcCallDisConnected] reason: %d, extend:%d ", rec.m_emReason,
              rec.m_byExtension);
  if (m_pcConfCtrl) m_pcConfCtrl->NotifyAssStateOff();
  if (m_emDisReason == kCallDisNone) m_emDisReason = RtcAdpReasonToDisReason(adpReason);

  const bool makeCallWaits = m_emCallState == emRtcCallOuting;
  const mt::TMtCallParam pending = m_tPendingCallParam;
  if (!makeCallWaits) {
    const mt::TU32 reason = RtcU32(m_emDisReason);
    const mt::TU32 protocol = RtcU32(kRtcProtocol);
    const mt::TU32 extension = RtcU32(rec.m_byExtension);
    (void)RtcPostNotify(ev::Ev_Mtpa_CallDisconnected_Ntf, {&reason, &protocol, &extension});
  }
  Reset();
  if (adpReason == kCallAdpReasonMoved) {
    // The platform moves the terminal to another meeting: the next incoming
    // call is taken by itself with the parameters kept.
    m_bMeetingChange = true;
    (void)RtcPostNotify(ev::Ev_Mt_StartChangeMeeting_Ntf);
  } else {
    m_bMeetingChange = false;
    m_tCallParam.Clear();
  }
  if (m_pcConfCtrl) m_pcConfCtrl->Reset();

  if (makeCallWaits) {
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnRtcCallDisConnected] makecall again...");
    CMtMsg makeCall = MtMakeMsg(ev::Ev_Mtpa_MakeCall_Cmd, {&pending});
    (void)OnRtcMakeCall(&makeCall, kMtRtcServiceInsId, 0);
  }
  return 1;
}

uint32_t CMtRtcCall::OnRtcHangupCall(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* reason = msg->GetBody<mt::TU32>(0);
  if (reason == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcCall::OnRtcHangupCall] no TU32 reason, msg dropped");
    return 1;
  }
  if (msg->GetBodyCount() > 1) {
    const auto* protocol = msg->GetBody<mt::TU32>(1);
    if (protocol == nullptr) {
      MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcCall::OnRtcHangupCall] protocol body of another type, msg dropped");
      return 1;
    }
    if (protocol->value() != kRtcProtocol) {
      MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnRtcHangupCall] not rtc, return ");
      return 1;
    }
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnRtcHangupCall] current call_state: %s, reason: %d ",
              RtcCallStateName(m_emCallState), reason->value());
  if (m_emCallState != emRtcCallIdle && m_emCallState != emRtcCallHanguping) {
    HangupCallByReason(m_nCallHandle, m_strCallId, reason->value());
    return 1;
  }
  if (m_emCallState == emRtcCallIdle && m_bMeetingChange) {
    // The terminal gives up the meeting change.
    m_emDisReason = reason->value();
    LocalDisconnect(m_nCallHandle, kCallAdpReasonLocal);
    return 1;
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnRtcHangupCall] call_state is idle or hanguping, return ");
  return 1;
}

int CMtRtcCall::OnCallingTimeout(CMessage*) {
  KillTimer(kTimerRtcCalling);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnCallingTimeout] huang up hacall:%d, callid:%s, state=%d",
              m_nAppCallHandle, m_strCallId.c_str(), m_emCallState);
  HangupCallByReason(m_nCallHandle, m_strCallId, kCallDisP2Ptimeout);
  return 1;
}

int CMtRtcCall::OnHangupTimeout(CMessage*) {
  KillTimer(kTimerRtcHangup);
  LocalDisconnect(m_nCallHandle, kCallAdpReasonLocal);
  return 1;
}

namespace {

// keepalive / keepalive_rsp: the adapter takes the 64-character call id.
int CallSendKeepAlive(int hCall, uint16_t type, const std::string& callId) {
  char record[64] = {};
  RtcSetField(record, callId);
  CMtRtcAdp* adp = RtcCurAdp();
  return adp != nullptr ? adp->RtcSendCallCtrlMsg(hCall, type, record, sizeof(record)) : -1;
}

}  // namespace

int CMtRtcCall::OnRoundTripTimeout(CMessage*) {
  KillTimer(kTimerRtcRoundTrip);
  const int ret = CallSendKeepAlive(m_nCallHandle, emRtcCallKeepAlive, m_strCallId);
  SetTimer(kTimerRtcWaitRoundTrip, m_nRoundTripDelay * 1000);
  MT_LOG_DEBUG(kMdlMtRtcSer, "[CMtRtcCall::OnRoundTripTimeout] send round_trip, nRet: %d ", ret);
  return 1;
}

uint32_t CMtRtcCall::OnRtcRoundTripRsp(CMtMsg*, uint32_t, uint32_t) {
  KillTimer(kTimerRtcWaitRoundTrip);
  m_dwRoundTripTimeoutTimes = 0;
  m_bRcvRoundtrip = true;
  SetTimer(kTimerRtcRoundTrip, m_nRoundTripDelay * 1000);
  return 1;
}

uint32_t CMtRtcCall::OnRtcRoundTripNtf(CMtMsg*, uint32_t, uint32_t) {
  const int ret = CallSendKeepAlive(m_nCallHandle, emRtcCallKeepAliveRsp, m_strCallId);
  MT_LOG_DEBUG(kMdlMtRtcSer, "[CMtRtcCall::OnRtcRoundTripNtf] received round trip ntf from adapter ,send rsp nRet = %d",
               ret);
  return 1;
}

int CMtRtcCall::OnWaitRoundTripTimeout(CMessage*) {
  KillTimer(kTimerRtcWaitRoundTrip);
  ++m_dwRoundTripTimeoutTimes;
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::OnWaitRoundTripTimeout] m_dwRoundTripTimeoutTimes is %d",
              m_dwRoundTripTimeoutTimes);
  if (m_dwRoundTripTimeoutTimes >= m_wMaxRoundTripTimeouts) {
    m_bRcvRoundtrip = false;
    if (!m_bStreamRecv) {
      HangupCallByReason(m_nCallHandle, m_strCallId, kCallDisUnreachable);
      return 1;
    }
  }
  // Below the maximum, or media still arrives: ask again.
  (void)CallSendKeepAlive(m_nCallHandle, emRtcCallKeepAlive, m_strCallId);
  SetTimer(kTimerRtcWaitRoundTrip, m_nRoundTripDelay * 1000);
  return 1;
}

uint32_t CMtRtcCall::OnMtRtcCodeStreamStatus_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* status = msg->GetBody<mt::TBOOL32>(0);
  if (status == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[OnMtRtcCodeStreamStatus_Ntf] no TBOOL32, msg dropped");
    return 1;
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[OnMtRtcCodeStreamStatus_Ntf]status=%d, m_bRcvRoundtrip=%d", status->value(),
              m_bRcvRoundtrip);
  m_bStreamRecv = status->value();
  if (!m_bStreamRecv && !m_bRcvRoundtrip) HangupCallByReason(m_nCallHandle, m_strCallId, kCallDisUnreachable);
  return 1;
}

uint32_t CMtRtcCall::SetUsePfcTelnet(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* use = msg->GetBody<mt::TBOOL32>(0);
  if (use == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcCall::SetUsePfcTelnet] no TBOOL32, msg dropped");
    return 1;
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcCall::SetUsePfcTelnet] SetUsePfcTelnet, ptUse = %d", use->value());
  // The platform keeps its own rules (loopback only, configured credentials);
  // the shell is opened only on the fixed port the launcher gave, never on
  // the automatic range.
  if (use->value()) {
    if (ZurTelSvrFixedPort() == 0) {
      MT_LOG_INFO(kMdlMtRtcSer,
                  "[CMtRtcCall::SetUsePfcTelnet] no debug-shell port was given: the platform's telnet shell stays off");
    } else {
      (void)ZurTelSvrStart();
    }
  } else {
    (void)ZurTelSvrStop();
  }
  return 1;
}

uint32_t CMtRtcCall::OnUIChangeLocalIPNtf(CMtMsg*, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::OnUIChangeLocalIPNtf]...m_tLowHandler.dwCall:%d, call state:%d",
              m_nCallHandle, m_emCallState);
  if (m_emCallState != emRtcCallConnected) return 1;
  // The adapter connects again from the new address with the next message.
  if (CMtRtcAdp* adp = RtcCurAdp(); adp != nullptr) (void)adp->RtcCallUpdateTransport(m_nCallHandle);
  return 1;
}

void CMtRtcCall::Dump() const {
  ZurPrintf(1, 0,
            "bCallidUsed: %d, m_emJoinConfType=%d, m_bCaller=%d, m_emMtResolution:%s, call_state: %s, "
            "m_bRcvRoundtrip=%d, m_bStreamRecv=%d,",
            m_bCallidUsed, m_emJoinConfType, m_bCaller, RtcResolutionName(m_emMtResolution),
            RtcCallStateName(m_emCallState), m_bRcvRoundtrip, m_bStreamRecv);
  ZurPrintf(1, 0, "confE164: %s,mainconfE164: %s\n ", m_strConfE164.c_str(), m_strMainConfE164.c_str());
}
