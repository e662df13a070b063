// Outgoing call: the make-call command and its gates (strong authentication,
// QT), placing the call, the local side of the call parameters, the call's
// bitrates and the automatic call.

#include <arpa/inet.h>

#include <algorithm>
#include <optional>
#include <string>

#include "conf/mtcall.h"
#include "conf/mtdevicehook.h"
#include "conf/mtchanmgr.h"
#include "conf/mtreg.h"
#include "modules/mtservicesechandler.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structnet.pb.h"

namespace mtcallout {

// Route rows of the outgoing call, admission and link-state share.
const TMtMsgRoute<CMtCall> kOutRoutes[] = {
    {ev::Ev_MT_BLL_Conf_MakeCall_Cmd, &CMtCall::OnMakeCallOut},
    {ev::Ev_MT_BLL_Conf_HangupCall_Cmd, &CMtCall::OnHangupCallCmd},
    {ev::Ev_MT_BLL_Conf_RejectCall_Cmd, &CMtCall::OnRejectCall},
    {ev::Ev_MT_BLL_Conf_P2pToMultiCall_Cmd, &CMtCall::OnP2pToMultiCall_Cmd},
    {ev::Ev_Mtpa_NotifyConfType_Ntf, &CMtCall::OnNotifyConfType_Ntf},
    {ev::Ev_Mtpa_UpLoadBitrateLessThan64_Ntf, &CMtCall::OnUpLoadBitrateLessThan64_Ntf},
    {ev::Ev_Mtpa_StackInitFailedReason_Ntf, &CMtCall::OnStackInitFailedReason_Ntf},
    {ev::Ev_Mt_ChangeMeetingComplete_Ntf, &CMtCall::OnChangeMeetingComplete_Ntf},
    {ev::Ev_Mt_StartChangeMeeting_Ntf, &CMtCall::OnStartChangeMeeting_Ntf},
    {ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Cmd, &CMtCall::OnSetRecallDial_Cmd},
    {ev::Ev_MT_BLL_Conf_RecallDial_Cmd, &CMtCall::OnRecallDial_Cmd},
    {ev::Ev_MT_BLL_Conf_CallLinkState_Req, &CMtCall::OnCallLinkStateReq},
    {ev::Ev_MT_BLL_Conf_GetCallId_Req, &CMtCall::OnGetCallIdReq},
    {ev::Ev_MT_CodeStreamStatus_Ntf, &CMtCall::OnCodeStreamStatus_Ntf},
};
const TMtTimerRoute<CMtCall> kOutTimers[] = {
    {CMtCall::kTimerAutoCall, &CMtCall::OnAutoCall},
    {CMtCall::kTimerWaitMccStart, &CMtCall::OnWaitForMccStartTimeout},
};

// Default rate ceiling and the rate an H.323 call of 8192 kbit/s is sent with.
constexpr uint16_t kOutDefaultRate = 8192;
constexpr uint16_t kOutEntryModelRate = 4096;
constexpr uint32_t kOutH323FullRate = 8192;
constexpr uint32_t kOutH323SentRate = 8128;
// Up and down limits at or below which a call is an audio call.
constexpr uint16_t kOutAudioOnlyRate = 64;
// Models whose default call rate level applies (room system, desktop).
constexpr uint32_t kOutRateLvModels[] = {mt::emLumalink, mt::emOrbWindows, mt::emOrbWindows_s};

// Lowers value to limit (the smaller of the two).
void OutLowerTo(uint16_t& value, uint32_t limit) {
  if (limit < value) value = static_cast<uint16_t>(limit);
}

}  // namespace mtcallout

void CMtCall::RegOutRoutes() { (void)RegRoutes(mtcallout::kOutRoutes, mtcallout::kOutTimers); }

// ---------------------------------------------------------------- make call

uint32_t CMtCall::OnMakeCallOut(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const auto* param = msg->GetBody<mt::TMtCallParam>(0);
  if (param == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnMakeCallOut] no TMtCallParam body, dropped\n");
    return 1;
  }
  // One call at a time: a make-call while a call exists is dropped here,
  // before a refusal could reset the call that stands.
  if (!IsCallState(mt::emCallIdle)) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnMakeCallOut] call state is %s, make call dropped", CallStateName());
    return 1;
  }
  // Only a setting read as off lets the call through unauthenticated: one
  // that cannot be read counts as on.
  mt::TBOOL32 strongAuth;
  if (mtDscGetData("emMt_Cfg_TEnableStrongAut", &strongAuth) == 0 && !strongAuth.value()) return JudgeQtCall(msg);

  if (!PreJudgeStrongAuth(*param)) {
    ReleaseWhenMakeCall(m_emHangupReason);
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnMakeCallOut]can not support strong auth...");
    return 1;
  }
  // The call waits for the authentication: on success the security module
  // hands its parameters back (JudgeQtCall); a cancel, a hang-up or the
  // module's time-out ends it there.
  if (CMtServiceSecHandler::GetInstance()->StartStrongAutCall(msg, srcId, srcNode) != 1) {
    // Strong authentication could not start: the call cannot go on.
    MT_LOG_ERROR(kMdlMtConf, "[CMtCall::OnMakeCallOut] strong authentication did not start\n");
    ReleaseWhenMakeCall(mt::emDisconnect_Local);
  }
  return 1;
}

bool CMtCall::PreJudgeStrongAuth(const mt::TMtCallParam& param) {
  m_emHangupReason = mt::emDisconnect_Local;
  if (param.conf_protocol() == mt::emsip) {
    mt::TBOOL32 sipReg;
    if (mtDscGetData("emMt_Rt_IsSipRigisted", &sipReg) != 0 || !sipReg.value()) {
      MT_LOG_INFO(kMdlMtConf, "[CMtCall::PreJudgeStrongAuth] Sip Rigist Failed, return");
      return false;
    }
  }
  if (param.conf_protocol() == mt::em323) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::PreJudgeStrongAuth] H323 is not support strong auth, return");
    return false;
  }
  if (param.call_addr_type() == mt::emAddrE164) {
    if (CMtServiceSecHandler::GetInstance()->m_emSecAutState == CMtServiceSecHandler::emSecAuting) {
      MT_LOG_INFO(kMdlMtConf, "[CMtCall::PreJudgeStrongAuth]MT is strongAuthing, return");
      return false;
    }
    return true;
  }
  m_emHangupReason = mt::emDisConnect_StrongAuthButIpCallErr;
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::PreJudgeStrongAuth] Not E164 is not support strong auth, return");
  return false;
}

uint32_t CMtCall::JudgeQtCall(CMtMsg* msg) {
  const auto* param = msg->GetBody<mt::TMtCallParam>(0);
  if (param == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::JudgeQtCall] no TMtCallParam body, dropped\n");
    return 1;
  }
  CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();
  if (sec->m_bIsQtMode == 0 || param->conf_protocol() != mt::emsip) return MakeCall(msg);

  if (!IsCallState(mt::emCallIdle)) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::JudgeQtCall] call state is %s, QT call dropped", CallStateName());
    return 1;
  }
  for (const auto& alias : param->called_alias().alias()) {
    if (alias.type() != mt::emE164 || alias.alias().empty()) continue;
    mt::TString peer;
    peer.set_value(alias.alias());
    (void)mtDscSetData("emMt_Cfg_TSetQtPeerUser", &peer);
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::JudgeQtCall] tPeerE164=%s\n", alias.alias().c_str());
    break;
  }
  m_tCallParam = *param;
  m_tCallParam.set_is_qt_call(true);

  CMtMsg start;
  start.SetMsgId(ev::Ev_MT_QtClientCreatSession_Start_Ntf);
  (void)PostMsgToDispatch(start, emRouteNotify, 0);
  if (sec->SendQtPreCallMsg() != 1) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtCall::JudgeQtCall] QT pre-call could not be sent\n");
    ReleaseWhenMakeCall(mt::emDisconnect_Local);
  }
  return 1;
}

uint32_t CMtCall::MakeCall(CMtMsg* msg) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnMakeCall]: m_emCallState=%s", CallStateName());
  if (!IsCallState(mt::emCallIdle)) return 1;
  const auto* body = msg->GetBody<mt::TMtCallParam>(0);
  if (body == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::MakeCall] no TMtCallParam body, dropped\n");
    return 1;
  }
  mt::TMtCallParam param = *body;
  if (param.conf_protocol() == mt::em323 && param.call_rate() == mtcallout::kOutH323FullRate) {
    param.set_call_rate(mtcallout::kOutH323SentRate);
  }
  m_bCaller = 1;
  m_bCreateConf = param.bcreate_conf() ? 1 : 0;
  if (m_bCreateConf != 0) {
    m_tConfBaseInfo = param.conf_base_info();
    m_tMtList = param.mt_list();
    InsertCreateConfCallRecord(param);
    m_emCallingType = mt::emCreateConf;
  } else {
    InsertOutCallRecord(param);
    m_emCallingType = mt::emOutCall;
  }

  uint32_t reason = kHangupReasonNone;
  if (!PreJudgeMakeCall(param, reason)) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::MakeCall] PreJudgeMakeCall is FALSE, emReason=%d ", reason);
    ReleaseWhenMakeCall(reason);
    return 1;
  }

  m_emCallProtocol = param.conf_protocol();
  g_emLastCallProtocol = m_emCallProtocol;
  AdjustCallParam(&param, true);
  m_tCallParam = param;
  m_tPeerAddr = param.called_addr();
  m_tPeerAlias = param.called_alias();
  if (m_bCreateConf != 0) {
    const bool hasAlias = std::any_of(m_tPeerAlias.alias().begin(), m_tPeerAlias.alias().end(),
                                      [](const mt::TMtAlias& a) { return a.type() == mt::emAlias; });
    if (!hasAlias) {
      mt::TMtAlias* confName = m_tPeerAlias.add_alias();
      confName->set_type(mt::emAlias);
      confName->set_alias(m_tConfBaseInfo.conf_name());
      MT_LOG_INFO(kMdlMtConf, "[CMtCall::MakeCall] conf_name: %s ", m_tConfBaseInfo.conf_name().c_str());
    }
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::MakeCall]  m_tPeerAlias = %s",
              DescribeRecord(m_tPeerAlias, {.single_line = true}).c_str());

  m_wCallbitrate = SaturateRate(param.call_rate());
  AdjustCallBitrate();
  if (MtServiceHasEventHook()) {
    MtServiceHookCallEvent(0, 1);
    if (MtServiceHasEventHook()) {
      uint16_t e1 = 0;
      GetCurE1Bandwidth(e1);
      if (e1 != 0) {
        m_wUpBitrate = std::min(m_wUpBitrate, e1);
        m_wDownBitrate = std::min(m_wDownBitrate, e1);
      }
    }
  }
  param.set_call_rate(m_wDownBitrate);

  mt::TRpMtCap caps;
  GetCallCap(caps);
  if (caps.mt_cap_size() == 0 && m_emCallProtocol != mt::emrtc) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::MakeCall] cap is null, so return");
    ReleaseWhenMakeCall(mt::emDisconnect_Local);
    return 1;
  }
  CMtMsg out;
  out.SetMsgId(ev::Ev_Mtpa_MakeCall_Cmd);
  out.AddBody(param);
  out.AddBody(caps);
  PostMsgToPa(out);
  EnterCallState(mt::emCallOuting);
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::MakeCall] CallParam:%s", DescribeRecord(param, {.single_line = true}).c_str());
  CallLinkStateNotify();
  if (m_pcChanMgr != nullptr) m_pcChanMgr->StopPlayAssStream();
  return 1;
}

void CMtCall::ReleaseWhenMakeCall(uint32_t reason) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::ReleaseWhenMakeCall]");
  mt::TMtCallLinkSate state;
  state.set_call_state(mt::emCallIdle);
  if (mt::EmMtCallDisReason_IsValid(static_cast<int>(reason))) {
    state.set_call_dis_reason(static_cast<mt::EmMtCallDisReason>(reason));
  } else {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::ReleaseWhenMakeCall] unknown reason %u left out\n", reason);
  }
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  ntf.AddBody(state);
  (void)PostMsgToDispatch(ntf, emRouteNotify, 0);

  InitCallParam();
  RearmAutoCall();
}

// ---------------------------------------------------------------- call parameters

void CMtCall::GetCurrentMtE164(std::string& e164, uint32_t protocol) {
  // Only the keys the choice needs are read; a key that cannot be read keeps
  // its record's defaults (off, empty).
  const auto terminalE164 = [] {
    mt::TMtTerminalName name;
    (void)mtDscGetData("emMt_Cfg_TerminalName", &name);
    return name.e164();
  };
  // The number of the server the call goes through; none when the protocol
  // has no server in use.
  const auto serverNumber = [protocol]() -> std::optional<std::string> {
    if (protocol == mt::emrtc) {
      mt::TMtRtcSvrAddr rtcSvr;
      (void)mtDscGetData("emMt_Cfg_RtcSvr", &rtcSvr);
      return rtcSvr.number();
    }
    if (protocol == mt::emsip) {
      mt::TMtSipSvrAddr sipSvr;
      (void)mtDscGetData("emMt_Cfg_SipSvr", &sipSvr);
      if (!sipSvr.is_enable()) return std::nullopt;
      mt::TMtSipSvrAddr sipManu;
      (void)mtDscGetData("emMt_Cfg_SipSvrManu", &sipManu);
      return sipManu.validate_name();
    }
    if (protocol == mt::em323) {
      mt::TMtH323PxyCfg h323Pxy;
      (void)mtDscGetData("emMt_Cfg_H323Pxy", &h323Pxy);
      if (h323Pxy.is_enable()) return h323Pxy.number();
      mt::TMtCSUAddr csu;
      (void)mtDscGetData("emMt_Cfg_CSU", &csu);
      if (!csu.is_enable()) return std::nullopt;
      mt::TMtCSUAddr gk;
      (void)mtDscGetData("emMt_Cfg_GK", &gk);
      return gk.number();
    }
    return std::nullopt;
  };

  mt::TBOOL32 platformLogin;
  (void)mtDscGetData("emMt_Cfg_LoginPlatformSrv", &platformLogin);
  if (platformLogin.value()) {
    e164 = terminalE164();
  } else if (const std::optional<std::string> number = serverNumber()) {
    e164 = number->empty() ? terminalE164() : *number;
  }
  MT_LOG_INFO(kMdlMtConf, "[GetCurrentMtE164] current E164=%s, protocol=%d", e164.c_str(), protocol);
}

void CMtCall::AdjustCallParam(mt::TMtCallParam* param, bool caller) {
  if (param == nullptr) return;
  std::string e164;
  GetCurrentMtE164(e164, m_emCallProtocol);
  mt::TMtTerminalName name;
  (void)mtDscGetData("emMt_Cfg_TerminalName", &name);

  mt::TRpMtAlias* localAlias = caller ? param->mutable_calling_alias() : param->mutable_called_alias();
  localAlias->Clear();
  if (!name.alias().empty()) {
    mt::TMtAlias* a = localAlias->add_alias();
    a->set_type(mt::emAlias);
    a->set_alias(name.alias());
  }
  if (!e164.empty()) {
    mt::TMtAlias* a = localAlias->add_alias();
    a->set_type(mt::emE164);
    a->set_alias(e164);
  }

  mt::EmIpAddrType ipType = mt::emIpV4;
  if (!caller) {
    ipType = m_tCallParam.calling_addr().ip_type();
  } else if (param->call_addr_type() != mt::emAddrIP) {
    ipType = CMtReg::GetInstance(nullptr)->GetRegistReq(param->conf_protocol()).local_addr().ip_type();
  } else {
    ipType = param->called_addr().ip_type();
  }

  mt::TNetAddr* local = caller ? param->mutable_calling_addr() : param->mutable_called_addr();
  mt::TMTNat nat;
  const bool natOn = mtDscGetData("emMt_Cfg_NAT", &nat) == 0 && nat.enable();
  local->set_ip_type(ipType);
  if (natOn) {
    if (ipType == mt::emIpV6) {
      local->set_ip_v6(nat.ipv6());
      local->set_scopid(nat.scopid());
    } else {
      local->set_ip(nat.ip());
    }
  } else {
    mt::TNetUsedInfo used;
    (void)mtDscGetData("emMt_Rt_NetUsedInfo", &used);
    if (ipType == mt::emIpV6) {
      local->set_ip_v6(used.ipv6());
      local->set_scopid(used.scopid());
    } else {
      local->set_ip(used.ip());
    }
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::AdjustCallParam]nat:%s", DescribeRecord(nat, {.single_line = true}).c_str());

  if (caller) {
    mt::TMTEncryptType encrypt;
    if (mtDscGetData("emMt_Cfg_EncryptType", &encrypt) == 0) {
      const bool wish = encrypt.type() == mt::emAES || encrypt.type() == mt::emAuto;
      m_bLocalEncrypt = wish ? 1 : 0;
      param->set_bencrypt(wish);
    }
  } else {
    *param->mutable_calling_addr() = m_tPeerAddr;
    if (m_emCallProtocol == mt::emrtc) *param->mutable_calling_alias() = m_tPeerAlias;
    m_bLocalEncrypt = m_tCallParam.bencrypt() ? 1 : 0;
    param->set_bencrypt(m_tCallParam.bencrypt());
  }
  param->set_is_vidchanoff(m_pcChanMgr != nullptr && m_pcChanMgr->m_bUIVidOffCmd != 0);
  if (mt::EmSipConnectType_IsValid(static_cast<int>(m_emSipConnectType))) {
    param->set_sipconnect_type(static_cast<mt::EmSipConnectType>(m_emSipConnectType));
  }
}

uint16_t CMtCall::GetMaxCallRate() {
  return MtIsEntryModel() != 0 ? mtcallout::kOutEntryModelRate : mtcallout::kOutDefaultRate;
}

void CMtCall::AdjustCallBitrate() {
  using mtcallout::OutLowerTo;
  if (m_wCallbitrate == 0) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::AdjustCallBitrate] call rate is 0, set default bitrate");
    m_wCallbitrate = mtcallout::kOutDefaultRate;
  }
  if (m_wUpBitrate == 0) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::AdjustCallBitrate] up rate is 0, set default bitrate");
    m_wUpBitrate = mtcallout::kOutDefaultRate;
  }
  if (m_wDownBitrate == 0) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::AdjustCallBitrate] down rate is 0, set default bitrate");
    m_wDownBitrate = mtcallout::kOutDefaultRate;
  }
  OutLowerTo(m_wUpBitrate, m_wCallbitrate);
  OutLowerTo(m_wDownBitrate, m_wCallbitrate);
  const uint16_t modelMax = GetMaxCallRate();
  OutLowerTo(m_wUpBitrate, modelMax);
  OutLowerTo(m_wDownBitrate, modelMax);

  mt::TMtAsymmetricNetInfo asym;
  if (mtDscGetData("emMt_Cfg_AsymmetricNet", &asym) == 0 && asym.is_enable()) {
    if (asym.up_link_rate() != 0) OutLowerTo(m_wUpBitrate, asym.up_link_rate());
    if (asym.down_link_rate() != 0) OutLowerTo(m_wDownBitrate, asym.down_link_rate());
  }

  bool measured = false;
  mt::TBOOL32 bandTest;
  if (mtDscGetData("emMt_Cfg_BandWidthTest", &bandTest) == 0 && bandTest.value()) {
    mt::TMTNetStatus band;
    if (mtDscGetData("emMt_Rt_BandWidth", &band) == 0) {
      const uint32_t up = band.up_bandwidth_info().band_width();
      const uint32_t down = band.down_bandwidth_info().band_width();
      if (up != 0) OutLowerTo(m_wUpBitrate, up);
      if (down != 0) OutLowerTo(m_wDownBitrate, down);
      measured = up != 0 || down != 0;
    }
  }
  if (!measured) {
    mt::TU32 rateLv;
    const uint32_t model = MtGetCurModel();
    const bool rateLvModel = std::find(std::begin(mtcallout::kOutRateLvModels), std::end(mtcallout::kOutRateLvModels),
                                       model) != std::end(mtcallout::kOutRateLvModels);
    if (mtDscGetData("emMt_Cfg_CallRateLv", &rateLv) == 0 && rateLvModel && rateLv.value() != 0) {
      OutLowerTo(m_wDownBitrate, rateLv.value());
      OutLowerTo(m_wUpBitrate, rateLv.value());
    }
  }

  if (m_wUpBitrate <= mtcallout::kOutAudioOnlyRate) {
    if (m_wDownBitrate <= mtcallout::kOutAudioOnlyRate) {
      m_bAudioOnly = 1;
      m_wUpBitrate = mtcallout::kOutAudioOnlyRate;
      m_wDownBitrate = mtcallout::kOutAudioOnlyRate;
    }
    NotifyUpLoadBitrateLessThan64();
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::AdjustCallBitrate] m_wDownBitrate=%d, m_wUpBitrate=%d, m_wCallbitrate=%d",
              m_wDownBitrate, m_wUpBitrate, m_wCallbitrate);
}

void CMtCall::SetH264CapRes(const mt::TMtRpRes& resList, mt::TVidFormatCap& cap) {
  if (cap.format() != mt::emVH264) return;
  cap.clear_item();
  for (const int res : resList.res()) {
    mt::TVidDes* item = cap.add_item();
    item->set_res(static_cast<mt::EmMtResolution>(res));
    item->set_mpi(30);
    item->set_max_bitrate(mtcallout::kOutDefaultRate);
  }
}

// ---------------------------------------------------------------- automatic call

void CMtCall::RearmAutoCall() {
  KillTimer(kTimerAutoCall);
  mt::TMTAutoCall autoCall;
  if (mtDscGetData("emMt_Cfg_AutoCall", &autoCall) == 0 && autoCall.enable() && m_bAutoRetry == 1) {
    SetTimer(kTimerAutoCall, m_dwAutoCallInterval);
  }
}

void CMtCall::AutoCallParamChanged() {
  KillTimer(kTimerAutoCall);
  mt::TMTAutoCall autoCall;
  (void)mtDscGetData("emMt_Cfg_AutoCall", &autoCall);  // unread: disabled
  if (autoCall.enable()) {
    m_bAutoRetry = 1;
    SetTimer(kTimerAutoCall, m_dwAutoCallInterval);
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::AutoCallParamChanged] bEnable=%d, calledName=%s, callRate=%d",
              autoCall.enable() ? 1 : 0, autoCall.called_ter_name().c_str(), autoCall.callrate());
}

int CMtCall::OnAutoCall(CMessage* /*msg*/) {
  mt::TMTAutoCall autoCall;
  (void)mtDscGetData("emMt_Cfg_AutoCall", &autoCall);  // unread: disabled
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnAutoCall] callState=%s, bEnable=%d, bAutoRetry=%d", CallStateName(),
              autoCall.enable() ? 1 : 0, m_bAutoRetry);
  if (!IsCallState(mt::emCallIdle) || !autoCall.enable() || m_bAutoRetry != 1) return 1;

  mt::TMTCallerProtocol protocol;
  (void)mtDscGetData("emMt_Cfg_CallProtocol", &protocol);
  const std::string& name = autoCall.called_ter_name();
  const uint32_t addrType = MtGetAddrType(name.c_str(), static_cast<uint32_t>(name.size()));

  mt::TMtCallParam param;
  param.set_conf_protocol(protocol.protocol());
  if (addrType == mt::emAddrIP) {
    in_addr addr{};
    if (inet_pton(AF_INET, name.c_str(), &addr) != 1) {
      MT_LOG_ERROR(kMdlMtConf, "[CMtCall::OnAutoCall] called address %s is not an IPv4 address, no call\n",
                   name.c_str());
      return 1;
    }
    param.set_call_addr_type(mt::emAddrIP);
    mt::TNetAddr* called = param.mutable_called_addr();
    called->set_ip(addr.s_addr);  // network byte order
    if (protocol.protocol() == mt::emsip) called->set_port(kAutoCallSipPort);
    if (protocol.protocol() == mt::em323) called->set_port(kAutoCallH323Port);
  } else {
    param.set_call_addr_type(addrType == mt::emAddrE164 ? mt::emAddrE164 : mt::emAddrAlias);
    mt::TMtAlias* alias = param.mutable_called_alias()->add_alias();
    alias->set_type(addrType == mt::emAddrE164 ? mt::emE164 : mt::emAlias);
    alias->set_alias(name);
  }
  param.set_call_rate(autoCall.callrate());
  param.set_call_type(mt::emCreate);

  CMtMsg call;
  call.SetMsgId(ev::Ev_MT_BLL_Conf_MakeCall_Cmd);
  call.AddBody(param);
  return static_cast<int>(MakeCall(&call));
}
