// Module 13: the strong authentication of calls with the dynamic password,
// between call control, mtsec, the protocol side and the desktop side.
//
// The module never reads the documents mtsec builds and parses: it moves the
// records between the four parties, keeps the state of the one
// authentication in progress, counts the failed password entries and runs
// the time-outs. The dynamic password passes through in a TBytes body; it is
// never logged, and every copy the module holds is zeroed once it is posted.

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "conf/mtcall.h"
#include "modules/mtservicesechandler.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

// The module's lines carry its main source file's name, wherever the code is.
#define MT_SEC_AUTH_LOG_INFO(...) mtLogInfo("mtservicesechandler.cpp", __LINE__, kMdlMtService, __VA_ARGS__)

namespace {

// SIP connection types (EmSipConnectType) under which the user is asked for
// the dynamic password.
constexpr uint32_t kSecAuthGmTlsConnect = 3;  // emSipGMTlsConnect
constexpr uint32_t kSecAuthQtTlsConnect = 4;  // emSipQTTlsConnect

// A new message `name` with copies of `bodies`, in order (session id empty).
CMtMsg SecAuthMsg(const char* name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies) msg.AddBody(*body);
  return msg;
}

// "post": the base's PostTo in forward mode (the new message's session id
// is empty, so it reaches the subscribers of its name).
void SecAuthPost(const char* name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg = SecAuthMsg(name, bodies);
  (void)CMtServiceAbstractHandler::PostTo(msg, emRouteNotify);
}

mt::TBOOL32 SecAuthBool(bool value) {
  mt::TBOOL32 b;
  b.set_value(value);
  return b;
}

mt::TU32 SecAuthU32(uint32_t value) {
  mt::TU32 u;
  u.set_value(value);
  return u;
}

// The terminal's own number (emMt_Cfg_TerminalName's e164; empty when the
// key cannot be read).
mt::TString SecAuthOwnNumber() {
  mt::TMtTerminalName name;
  (void)mtDscGetData("emMt_Cfg_TerminalName", &name);
  mt::TString e164;
  e164.set_value(name.e164());
  return e164;
}

}  // namespace

// ---------------------------------------------------------------- reset and cancel

void CMtServiceSecHandler::ResetStrongAuth() {
  m_bIsLocalAutSuc = 0;
  m_bIsPeerAutSuc = 0;
  m_dwLocalAutErrCount = 0;
  m_tCallParam.Clear();
  m_bIsAuthForCall = 0;
  m_emSecAutState = emSecAutidle;
  m_tTerAuthMsg.Clear();  // m_tTerAuthCmd keeps its last value
  KillTimer(kStrongAuthTimer);  // 29497 keeps running
  // Call control is asked, never created, from here.
  CMtCall* call = CMtCall::PeekInstance();
  if (call == nullptr) return;
  if (call->IsCallState(mt::emCallRasConfCreating) || call->IsCallState(mt::emCallRasConfJoining)) {
    call->OnStrongAuthEnd();
  }
}

void CMtServiceSecHandler::CancelStrongAuth(uint32_t reason) {
  const mt::TMtTerAuthMsg authMsg = m_tTerAuthMsg;
  const mt::TU32 why = SecAuthU32(reason);
  const mt::TBOOL32 here = SecAuthBool(true);
  SecAuthPost(ev::Ev_MT_GetCancelAuthXml_Req, {&authMsg, &why});
  SecAuthPost(ev::Ev_MT_BLL_CancelAuth_Ntf, {&here, &why});
  ResetStrongAuth();
}

void CMtServiceSecHandler::SendGetPeerAutXmlReq() {
  NotifySubscribers(ev::Ev_MT_GetPeerAutXML_Req, {&m_tTerAuthMsg, &m_tTerAuthCmd});
}

// ---------------------------------------------------------------- own outgoing call

uint32_t CMtServiceSecHandler::StartStrongAutCall(CMtMsg* msg, uint32_t, uint32_t) {
  MT_SEC_AUTH_LOG_INFO("[CMtServiceSecHandler::StartStrongAutCall]...");
  const auto* param = msg != nullptr ? msg->GetBody<mt::TMtCallParam>(0) : nullptr;
  if (param == nullptr) return 1;
  m_tCallParam = *param;
  m_bIsAuthForCall = 1;

  char achGuid[37] = {};
  (void)mtGenGuidStr(achGuid);
  MT_SEC_AUTH_LOG_INFO("[CMtServiceSecHandler::StartStrongAutCall]achGuid=%s", achGuid);

  mt::TMtTerAuthMsg authMsg;
  authMsg.set_callid(achGuid);
  authMsg.set_is_authforcall(1);
  m_tTerAuthMsg = authMsg;

  // Sent, not kept: m_tTerAuthCmd holds the names of a peer-started one.
  mt::TMtTerAuthCmd authCmd;
  if (m_tCallParam.called_alias().alias_size() > 0) {
    authCmd.set_authee_name(m_tCallParam.called_alias().alias(0).alias());
  }
  authCmd.set_auther_name(SecAuthOwnNumber().value());

  NotifySubscribers(ev::Ev_MT_GetPeerAutXML_Req, {&authMsg, &authCmd});
  NotifySubscribers(ev::Ev_Mtpa_StartSecStrongAuth_Cmd, {&authCmd});
  SetTimer(kStrongAuthTimer, kStrongAuthMs);
  m_emSecAutState = emSecAuting;
  return 1;
}

// ---------------------------------------------------------------- the peer's request

uint32_t CMtServiceSecHandler::PeerNeedDynPwd_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* authMsg = msg != nullptr ? msg->GetBody<mt::TMtTerAuthMsg>(0) : nullptr;
  const auto* authCmd = msg != nullptr ? msg->GetBody<mt::TMtTerAuthCmd>(1) : nullptr;
  if (authMsg == nullptr || authCmd == nullptr) return 0;

  if (m_bIsAuthForCall != 0) {
    // The peer answers the authentication of an own call.
    if (authMsg->callid() != m_tTerAuthMsg.callid()) {
      MT_SEC_AUTH_LOG_INFO("[CMtServiceSecHandler::PeerNeedDynPwd_Cmd]callid error");
      return 1;
    }
  } else {
    // The peer starts one.
    if (m_emSecAutState == emSecAuting) return 0;
    if (CMtCall* call = CMtCall::PeekInstance()) {
      // Call control's wait for its conference gets the authentication's time.
      if (call->IsCallState(mt::emCallRasConfJoining)) {
        KillTimer(CMtCall::kTimerJoinConf);
        SetTimer(CMtCall::kTimerJoinConf, kStrongAuthMs);
      } else if (call->IsCallState(mt::emCallRasConfCreating)) {
        KillTimer(CMtCall::kTimerCreateConf);
        SetTimer(CMtCall::kTimerCreateConf, kStrongAuthMs);
      }
    }
    m_emSecAutState = emSecAuting;
    m_tTerAuthMsg = *authMsg;
    // This terminal now authenticates the peer.
    const std::string auther = authCmd->authee_name();
    const std::string authee = authCmd->auther_name();
    m_tTerAuthCmd.set_auther_name(auther);
    m_tTerAuthCmd.set_authee_name(authee);

    // Only a setting read as off refuses: one that cannot be read counts as on.
    mt::TBOOL32 enabled;
    if (mtDscGetData("emMt_Cfg_TEnableStrongAut", &enabled) == 0 && !enabled.value()) {
      CancelStrongAuth(emSecAut_ErrConnect);
      return 1;
    }
    SetTimer(kStrongAuthTimer, kStrongAuthMs);
    NotifySubscribers(ev::Ev_Mtpa_StartSecStrongAuth_Cmd, {&m_tTerAuthCmd});
    MT_SEC_AUTH_LOG_INFO("[CMtServiceSecHandler::PeerNeedDynPwd_Cmd]SetSecAutState...");
  }

  mt::TBOOL32 busiSec;
  (void)mtDscGetData("emMt_Rt_IsBusiSecMt", &busiSec);  // unreadable: not one
  if (busiSec.value()) {
    // A business-security terminal supplies the password itself.
    const mt::TString own = SecAuthOwnNumber();
    mt::TBytes none;
    none.set_value("");
    NotifySubscribers(ev::Ev_MT_GetDynPwdInfo_Req, {&m_tTerAuthMsg, &own, &none});
    if (m_bIsAuthForCall == 0) SendGetPeerAutXmlReq();
  } else {
    mt::TU32 connect;
    (void)mtDscGetData("emMt_Cfg_SipConnection", &connect);  // unreadable: no type with a prompt
    if (connect.value() != kSecAuthGmTlsConnect && connect.value() != kSecAuthQtTlsConnect) {
      CancelStrongAuth(emSecAut_ErrConnect);
      MT_SEC_AUTH_LOG_INFO("[CMtServiceSecHandler::PeerNeedDynPwd_Cmd] the connect type is not right");
      return 1;
    }
    SecAuthPost(ev::Ev_MT_BLL_PeerNeedDynPwd_Cmd, {});
    if (m_bIsAuthForCall == 0) {
      SendGetPeerAutXmlReq();
      MT_SEC_AUTH_LOG_INFO("[CMtServiceSecHandler::PeerNeedDynPwd_Cmd].Ev_MT_GetPeerAutXML_Req");
    }
  }
  MT_SEC_AUTH_LOG_INFO("[CMtServiceSecHandler::PeerNeedDynPwd_Cmd]...");
  return 1;
}

// ---------------------------------------------------------------- password and results

uint32_t CMtServiceSecHandler::OnEnterDynamicPassword_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  mt::TBytes* pwd = msg != nullptr ? msg->GetMutableBody<mt::TBytes>(0) : nullptr;
  if (pwd == nullptr) return 1;
  const mt::TString own = SecAuthOwnNumber();
  CMtMsg req = SecAuthMsg(ev::Ev_MT_GetDynPwdInfo_Req, {&m_tTerAuthMsg, &own, pwd});
  NotifySubscribers(req);
  // Posted: neither the request's copy nor the received one stays behind.
  if (mt::TBytes* sent = req.GetMutableBody<mt::TBytes>(2)) mtWipeString(sent->mutable_value());
  mtWipeString(pwd->mutable_value());
  MT_SEC_AUTH_LOG_INFO("[CMtServiceSecHandler::OnEnterDynamicPassword_Cmd]...");
  return 1;
}

uint32_t CMtServiceSecHandler::OnParseSecInfo_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* local = msg != nullptr ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  const auto* result = msg != nullptr ? msg->GetBody<mt::TBOOL32>(1) : nullptr;
  if (local == nullptr || result == nullptr) return 1;
  if (m_emSecAutState == emSecAutidle) {
    // No authentication runs: a stray result neither counts nor succeeds.
    MT_SEC_AUTH_LOG_INFO("[CMtServiceSecHandler::OnParseSecInfo_Ntf]emSecAutidle return!");
    return 1;
  }
  const bool isLocal = local->value();
  const bool passed = result->value();
  MT_SEC_AUTH_LOG_INFO("[CMtServiceSecHandler::OnParseSecInfo_Ntf]ptLocal->%d,ptResult->%d", isLocal ? 1 : 0,
                       passed ? 1 : 0);
  NotifySubscribers(ev::Ev_MT_BLL_VerifyDynamicPwdRes_Ntf, {local, result});

  if (isLocal) {
    if (passed) {
      m_bIsLocalAutSuc = 1;
    } else {
      ++m_dwLocalAutErrCount;
      if (m_dwLocalAutErrCount >= kMaxLocalAutErrors) {
        CancelStrongAuth(emSecAuth_ErrOverTime);
        return 1;
      }
      SecAuthPost(ev::Ev_MT_BLL_PeerNeedDynPwd_Cmd, {});  // the user is asked again
      m_bIsLocalAutSuc = 0;
    }
  } else {
    const auto* answer = msg->GetBody<mt::TString>(2);
    if (answer == nullptr) return 1;
    NotifySubscribers(ev::Ev_Mtpa_PeerAutResult_Ntf, {answer});
    m_bIsPeerAutSuc = passed ? 1 : 0;
  }
  MT_SEC_AUTH_LOG_INFO("[CMtServiceSecHandler::OnParseSecInfo_Ntf]m_bIsLocalAutSuc->%d,m_bIsPeerAutSuc->%d",
                       m_bIsLocalAutSuc, m_bIsPeerAutSuc);

  if (m_bIsLocalAutSuc != 0 && m_bIsPeerAutSuc != 0) {
    KillTimer(kStrongAuthTimer);
    m_emSecAutState = emSecAutsuc;
    if (m_bIsAuthForCall != 0) {
      m_tCallParam.set_callid(m_tTerAuthMsg.callid());
      std::memset(m_achQtCallGuid, 0, sizeof(m_achQtCallGuid));
      const std::string& callid = m_tTerAuthMsg.callid();
      std::memcpy(m_achQtCallGuid, callid.data(), std::min(callid.size(), sizeof(m_achQtCallGuid) - 1));
      CMtMsg call = SecAuthMsg(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, {&m_tCallParam});
      if (CMtCall* control = CMtCall::PeekInstance()) (void)control->JudgeQtCall(&call);
    } else {
      SetTimer(kStrongAuthCallTimer, kStrongAuthCallMs);  // the peer's call is due
    }
  }
  return 1;
}

// ---------------------------------------------------------------- cancels and time-outs

uint32_t CMtServiceSecHandler::OnCancelStrongAut_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* reason = msg != nullptr ? msg->GetBody<mt::TU32>(0) : nullptr;
  if (reason == nullptr) return 1;
  if (m_emSecAutState == emSecAutidle) {
    MT_SEC_AUTH_LOG_INFO("[CMtServiceSecHandler::OnCancelStrongAut_Cmd]emSecAutidle return!");
    return 1;
  }
  CancelStrongAuth(reason->value());
  MT_SEC_AUTH_LOG_INFO("[CMtServiceSecHandler::OnCancelStrongAut_Cmd]...");
  return 1;
}

uint32_t CMtServiceSecHandler::OnPeerCancalAuth_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* reason = msg != nullptr ? msg->GetBody<mt::TU32>(0) : nullptr;
  if (reason == nullptr) return 1;
  const mt::TU32 why = *reason;
  ResetStrongAuth();
  const mt::TBOOL32 byPeer = SecAuthBool(false);
  NotifySubscribers(ev::Ev_MT_BLL_CancelAuth_Ntf, {&byPeer, &why});
  MT_SEC_AUTH_LOG_INFO("[CMtServiceSecHandler::OnPeerCancalAuth_Ntf]...");
  return 1;
}

int CMtServiceSecHandler::OnSecAuthTimeout(CMessage*) {
  CancelStrongAuth(emSecAut_TimeOut);
  MT_SEC_AUTH_LOG_INFO("[CMtServiceSecHandler::OnSecAuthTimeout]...");
  return 1;
}

// ---------------------------------------------------------------- relays

namespace {

// A received message renamed and posted on (forward mode), then the
// handler's line.
uint32_t SecAuthRelay(CMtMsg* msg, const char* to, const char* line) {
  if (msg == nullptr) return 1;
  msg->SetMsgId(to);
  NotifySubscribers(*msg);
  MT_SEC_AUTH_LOG_INFO("%s", line);
  return 1;
}

}  // namespace

uint32_t CMtServiceSecHandler::OnGetPeerAutXML_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return SecAuthRelay(msg, ev::Ev_Mtpa_PeerStrongAut_Cmd, "[CMtServiceSecHandler::OnGetPeerAutXML_Rsp]...");
}

uint32_t CMtServiceSecHandler::OnSecInfo_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return SecAuthRelay(msg, ev::Ev_MT_ParseSecInfo_Cmd, "[CMtServiceSecHandler::OnSecInfo_Ntf]...");
}

uint32_t CMtServiceSecHandler::OnGetDynPwdInfo_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return SecAuthRelay(msg, ev::Ev_Mtpa_VerifyDynPwd_Cmd, "[CMtServiceSecHandler::OnGetDynPwdInfo_Rsp]...");
}

uint32_t CMtServiceSecHandler::OnGetCancelAuthXml_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg != nullptr) ResetStrongAuth();
  return SecAuthRelay(msg, ev::Ev_Mtpa_CancelAuthXML_Cmd, "[CMtServiceSecHandler::OnGetCancelAuthXml_Rsp]...");
}

#undef MT_SEC_AUTH_LOG_INFO
