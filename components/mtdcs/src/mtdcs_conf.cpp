// The conference state machine: create, the conference address (with a
// domain to resolve), the conference session, the join, its end, the
// server's invitations, and the saved conference for new API sessions.

#include <algorithm>
#include <string>

#include "dcsadp.h"
#include "enum.pb.h"
#include "mtdcs_handler.h"
#include "mtdcs_shared.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structdcs.pb.h"

namespace {

// A conference E.164 as the handler keeps it: at most 64 characters.
std::string DcsConfCutE164(const std::string& e164) { return e164.substr(0, 64); }

void DcsConfFillCreate(const mt::TDCSCreateConf& req, TDcsAdpCreateConf* conf) {
  conf->m_dwConfType = req.conftype() == mt::emConfTypeMCC ? 1 : 0;
  DcsAdpCopyText(conf->m_achConfE164, req.confe164());
  DcsAdpCopyText(conf->m_achConfName, req.confname());
  conf->m_dwConfMode = req.confmode() == mt::emConfModeManage ? 0 : 1;
  const uint32_t given = static_cast<uint32_t>(req.userlist_size());
  const uint32_t count = std::min(given, kDcsAdpMaxUsers);
  if (given > count) {
    MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSCreateConfReq] %u members given, the first %u are sent", given,
                count);
  }
  conf->m_dwCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    const mt::TDCSConfUserInfo& user = req.userlist(static_cast<int>(i));
    DcsAdpCopyText(conf->m_atUser[i].m_achE164, user.e164());
    conf->m_atUser[i].m_emMtType = CMtDcsMsgHandler::AdpTerminalType(static_cast<uint32_t>(user.mttype()));
  }
  DcsAdpCopyText(conf->m_tConfAdmin.m_achE164, req.confadmine164());
  conf->m_tConfAdmin.m_emMtType = CMtDcsMsgHandler::AdpTerminalType(static_cast<uint32_t>(req.adminmttype()));
}

// Closes the conference session when there is one (the end of every video
// call comes here, with or without a data conference).
void DcsConfCloseSession() {
  if (DcsAdp::GetConfSSID() != 0) (void)DcsAdp::DcsAdpCloseConfWebSocket();
}

}  // namespace

void CMtDcsMsgHandler::PostCreateConfRsp(const std::string& e164, bool success, uint32_t errorCode,
                                         const mt::TDCSCreateConfResult* conf) {
  mt::TDCSCreateConfResult result;
  result.set_confe164(e164);
  if (conf != nullptr) {
    if (conf->has_confname()) result.set_confname(conf->confname());
    if (conf->has_confmode()) result.set_confmode(conf->confmode());
    if (conf->has_conftype()) result.set_conftype(conf->conftype());
  }
  result.set_success(success);
  result.set_errorcode(errorCode);
  result.set_bcreator(MtDcsIsCreator());
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_DCS_CreateConf_Rsp);
  rsp.AddBody(result);
  (void)PostToDispatch(rsp);
}

void CMtDcsMsgHandler::ConfConnectRefused() {
  PostCreateConfRsp(m_strConfE164, false, kDcsAdpConfFailed);
  ClearConfState();
}

uint32_t CMtDcsMsgHandler::OnDCSCreateConfReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSCreateConfReq]");
  const auto* req = msg->GetBody<mt::TDCSCreateConf>(0);
  if (req == nullptr) return 1;
  if (m_emConfState == emDcsConfIdle) {
    KillTimer(kDcsTimerJoinConf);
    TDcsAdpCreateConf conf;
    DcsConfFillCreate(*req, &conf);
    (void)DcsAdp::OnDcsAdpCreateConfReq(conf);
    m_emConfState = emDcsConfCreating;
    SetTimer(kDcsTimerJoinConf, kDcsJoinConfMs);
    return 1;
  }
  const std::string requested = req->confe164();
  const auto logBusy = [&] {
    MT_LOG_INFO(kMdlMtDcs,
                "[CMtDcsMsgHandler::OnDCSCreateConfReq] The Conf is busy. return. The Last Conf E164 = %s, The New Conf "
                "E164 = %s",
                m_strConfE164.c_str(), requested.c_str());
    MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSCreateConfReq] The Conf is busy. return. The DcsConfState = %u",
                m_emConfState);
  };
  if (m_emConfState == emDcsConfJoined) {
    MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSCreateConfReq]  The Last Conf E164 = %s, The New Conf E164 = %s",
                m_strConfE164.c_str(), requested.c_str());
    // The terminal stays in the conference it joined: the answer names that
    // one, so the bridge keeps the conference it is really in.
    mt::TDCSCreateConfResult joined;
    MtDcsCopySavedConfResult(&joined);
    PostCreateConfRsp(m_strConfE164, true, 0, &joined);
  } else {
    logBusy();
    mt::TDCSCreateConfResult asked;
    if (req->has_confname()) asked.set_confname(req->confname());
    if (req->has_confmode()) asked.set_confmode(req->confmode());
    if (req->has_conftype()) asked.set_conftype(req->conftype());
    PostCreateConfRsp(requested, false, kDcsErrConfBusy, &asked);
  }
  logBusy();
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSCreateConfResultRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* result = msg->GetBody<mt::TDCSCreateConfResult>(0);
  if (result == nullptr) return 1;
  if (!result->success() && result->errorcode() != kDcsSrvErrConfExists) {
    KillTimer(kDcsTimerJoinConf);
    PostCreateConfRsp(result->confe164(), result->success(), result->errorcode(), result);
    ClearConfState();
    return 1;
  }
  m_strConfE164 = DcsConfCutE164(result->confe164());
  char achE164[65];
  DcsAdpCopyText(achE164, m_strConfE164);
  (void)DcsAdp::OnDcsAdpGetConfAddrReq(achE164);
  m_emConfState = emDcsJoinConfGetAddr;
  if (result->errorcode() != kDcsSrvErrConfExists) MtDcsSetCreator(true);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSGetConfAddrReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSGetConfAddrReq]");
  const auto* e164 = msg->GetBody<mt::TString>(0);
  if (e164 == nullptr) return 1;
  KillTimer(kDcsTimerGetConfAddr);
  char achE164[65];
  DcsAdpCopyText(achE164, e164->value());
  (void)DcsAdp::OnDcsAdpGetConfAddrReq(achE164);
  m_strConfE164 = achE164;
  SetTimer(kDcsTimerGetConfAddr, kDcsGetConfAddrMs);
  return 1;
}

int CMtDcsMsgHandler::OnGetConfAddrOverTime(CMessage* /*msg*/) {
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnGetConfAddrOverTime] ");
  KillTimer(kDcsTimerGetConfAddr);
  mt::TMTDCSResult result;
  result.set_success(false);
  result.set_errorcode(kDcsErrGetConfAddrTimeout);
  result.set_confe164(m_strConfE164);
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_DCS_GetConfAddr_Rsp);
  rsp.AddBody(result);
  m_bOwnAddrTimeoutPending = PostToDispatch(rsp) == 1;
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSGetConfRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* result = msg->GetBody<mt::TMTDCSResult>(0);
  if (result == nullptr) return 1;
  // Any answer ends the wait of an address request.
  KillTimer(kDcsTimerGetConfAddr);
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSGetConfRsp] DcsConfState = %u ", m_emConfState);
  if (m_bOwnAddrTimeoutPending && !result->success() && result->errorcode() == kDcsErrGetConfAddrTimeout) {
    // The time-out answer of the bridge's address request, posted by this
    // handler: it is the bridge's, never the end of a create.
    m_bOwnAddrTimeoutPending = false;
    MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSGetConfRsp] the address time-out's own answer, So Return");
    return 1;
  }
  if (m_emConfState != emDcsJoinConfGetAddr) {
    MT_LOG_INFO(kMdlMtDcs,
                "[CMtDcsMsgHandler::OnDCSGetConfRsp]: The DcsConfType = %u , not %u (JoinConf_GetAddr), So Return",
                m_emConfState, static_cast<uint32_t>(emDcsJoinConfGetAddr));
    return 1;
  }
  if (!result->success()) {
    PostCreateConfRsp(result->confe164(), result->success(), result->errorcode());
    ClearConfState();
    return 1;
  }
  const auto* addr = msg->GetBody<mt::TDCSConfAddr>(1);
  if (addr == nullptr) return 1;  // the create time-out ends the attempt
  m_dwConfPort = addr->port();
  if (!addr->ip().empty()) {
    if (!ConnectDcsWebSocket(addr->ip(), addr->port(), emConnectConf)) {
      ConfConnectRefused();
      return 1;
    }
    m_emConfState = emDcsConfConnecting;
  } else if (!addr->domain().empty()) {
    mt::TDCSConfAddr query;
    query.set_domain(addr->domain());
    CMtMsg req;
    req.SetMsgId(ev::Ev_MT_DCS_JoinConf_Domain_Req);
    req.AddBody(query);
    (void)PostToDispatch(req);
    m_emConfState = emDcsConfDomainQuery;
  } else {
    PostCreateConfRsp(result->confe164(), false, kDcsErrNoAddress);
    ClearConfState();
  }
  return 1;
}

uint32_t CMtDcsMsgHandler::OnJoinConfDomainRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* addr = msg->GetBody<mt::TDCSConfAddr>(0);
  if (addr == nullptr) return 1;
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnJoinConfDomainRsp]: JoinConf Ip = %s , Domain = %s, Port = %u",
              addr->ip().c_str(), addr->domain().c_str(), m_dwConfPort);
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnJoinConfDomainRsp]: The DcsConfType = %u ", m_emConfState);
  // An answer nobody waits for (it came late) is refused, but a conference
  // set up or joined meanwhile stays as it is.
  const bool awaited = m_emConfState == emDcsConfDomainQuery || m_emConfState == emDcsConfIdle;
  if (addr->ip().empty()) {
    PostCreateConfRsp(m_strConfE164, false, kDcsErrNoAddress);
    if (awaited) ClearConfState();
    return 1;
  }
  if (m_emConfState != emDcsConfDomainQuery) {
    PostCreateConfRsp(m_strConfE164, false, kDcsErrUnexpectedDomain);
    if (awaited) ClearConfState();
    return 1;
  }
  if (!ConnectDcsWebSocket(addr->ip(), m_dwConfPort, emConnectConf)) {
    ConfConnectRefused();
    return 1;
  }
  m_emConfState = emDcsConfConnecting;
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSConfResultNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* result = msg->GetBody<mt::TDCSConnectResult>(0);
  if (result == nullptr) return 1;
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSConfResultNtf]");
  const uint32_t code = static_cast<uint32_t>(result->errorcode());
  if (code == kDcsAdpConfSuccess) {
    if (m_emConfState == emDcsConfIdle) {
      // The conference ended (or was given up) while its session was being
      // opened: nothing to join.
      MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSConfResultNtf] no conference any more, the session is closed");
      DcsConfCloseSession();
      return 1;
    }
    char achE164[65];
    DcsAdpCopyText(achE164, m_strConfE164);
    (void)DcsAdp::OnDcsAdpJoinConfReq(achE164);
    m_emConfState = emDcsConfJoining;
    return 1;
  }
  if (code == kDcsAdpConfDisconnect) {
    MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSConfResultNtf] Conf Disconnect. So Return. ");
    ClearConfState();
    return 1;
  }
  PostCreateConfRsp(m_strConfE164, result->success(), code);
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSConfResultNtf] Conf Create Error = %u. So Return. ", code);
  ClearConfState();
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSJoinConfResultRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* joined = msg->GetBody<mt::TBOOL32>(0);
  if (joined == nullptr) return 1;
  KillTimer(kDcsTimerJoinConf);
  if (joined->value()) {
    m_emConfState = emDcsConfJoined;
    return 1;
  }
  DcsConfCloseSession();
  ClearConfState();
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSConfEnd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  DcsConfCloseSession();
  ClearConfState();
  return 1;
}

int CMtDcsMsgHandler::OnJoinConfOverTime(CMessage* /*msg*/) {
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnJoinConfOverTime] ");
  KillTimer(kDcsTimerJoinConf);
  PostCreateConfRsp(m_strConfE164, false, kDcsErrJoinTimeout);
  ClearConfState();
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSInviteUserCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSInviteUserCmd]");
  const auto* invite = msg->GetBody<mt::TDCSInviteUsr>(0);
  if (invite == nullptr) return 1;
  mt::TMtCallLinkSate call;
  (void)mtDscGetData("emMt_Rt_CallInfo", &call);  // unread: no call
  const mt::EmMtCallState callState = call.call_state();
  std::string videoConfE164;
  if (callState == mt::emCallMCC) {
    mt::TMtConfInfo conf;
    (void)mtDscGetData("emMt_Rt_TConfinfo", &conf);
    videoConfE164 = conf.conf_e164();
    MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSInviteUserCmd] conf_e164:%s ", videoConfE164.c_str());
  }
  if (m_emConfState != emDcsConfIdle) {
    MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSInviteUserCmd] The Conf is Busy.");
    return 1;
  }
  if (callState == mt::emCallIdle || callState == mt::emCallHanging ||
      (callState == mt::emCallMCC && invite->confe164() != videoConfE164)) {
    PostCreateConfRsp(invite->confe164(), false, kDcsErrCallState);
    MT_LOG_INFO(kMdlMtDcs,
                "[CMtDcsMsgHandler::OnDCSInviteUserCmd] The Conf is Busy. GetMtDcsConfState = %u, tCall.call_state() = "
                "%d, So Return.",
                m_emConfState, static_cast<int>(callState));
    return 1;
  }
  m_strConfE164 = DcsConfCutE164(invite->confe164());
  if (!ConnectDcsWebSocket(invite->confaddr().ip(), invite->confaddr().port(), emConnectConf)) {
    ConfConnectRefused();
    return 1;
  }
  m_emConfState = emDcsConfConnecting;
  SetTimer(kDcsTimerJoinConf, kDcsJoinConfMs);
  MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::OnDCSInviteUserCmd]  ConnectWebSocket");
  return 1;
}

uint32_t CMtDcsMsgHandler::OnMtcLoginRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mt::TMTUserInfoFromAps user;
  (void)mtDscGetData("emMt_Rt_UserInfoFromAps", &user);
  mt::TDCSCreateConfResult saved;
  MtDcsCopySavedConfResult(&saved);
  mt::TString e164;
  e164.set_value(user.e164());
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_DCS_GetConfInfo_Ntf);
  ntf.AddBody(saved);
  ntf.AddBody(e164);
  (void)PostToDispatch(ntf);
  return 1;
}
