// Module 13: the strong authentication of calls with the dynamic password,
// between call control, mtsec, the protocol side and the desktop side.

#include "modules/mtservicesechandler.h"

#include "conf/mtcall.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

void CMtServiceSecHandler::ResetStrongAuth() {
  m_bIsLocalAutSuc = 0;
  m_bIsPeerAutSuc = 0;
  m_dwLocalAutErrCount = 0;
  m_tCallParam.Clear();
  m_bIsAuthForCall = 0;
  m_emSecAutState = emSecAutidle;
  m_tTerAuthMsg.Clear();
  KillTimer(kStrongAuthTimer);
  CMtCall* call = CMtCall::PeekInstance();
  if (call == nullptr) return;
  if (call->IsCallState(mt::emCallRasConfJoining) || call->IsCallState(mt::emCallRasConfCreating)) {
    call->OnStrongAuthEnd();
  }
}

uint32_t CMtServiceSecHandler::StartStrongAutCall(CMtMsg*, uint32_t, uint32_t) { return 0; }
uint32_t CMtServiceSecHandler::OnGetPeerAutXML_Rsp(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceSecHandler::OnSecInfo_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceSecHandler::PeerNeedDynPwd_Cmd(CMtMsg*, uint32_t, uint32_t) { return 0; }
uint32_t CMtServiceSecHandler::OnCancelStrongAut_Cmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceSecHandler::OnEnterDynamicPassword_Cmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceSecHandler::OnGetDynPwdInfo_Rsp(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceSecHandler::OnParseSecInfo_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceSecHandler::OnGetCancelAuthXml_Rsp(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceSecHandler::OnPeerCancalAuth_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }

int CMtServiceSecHandler::OnSecAuthTimeout(CMessage*) {
  ResetStrongAuth();
  return 1;
}

void CMtServiceSecHandler::CancelStrongAuth(uint32_t) { ResetStrongAuth(); }
void CMtServiceSecHandler::SendGetPeerAutXmlReq() {}
