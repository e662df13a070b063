// Module 13: the security module's frame (map, timers, subscription), the
// relays to and from mtsec, the QT device test and the QT hooks. The strong
// authentication is in mtservicesecauth.cpp.

#include "modules/mtservicesechandler.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgfamilies.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "zur/log.h"

namespace {

constexpr std::string_view kMtSecBusPrefix = ev::family::kMt;
constexpr std::string_view kMtSecBllPrefix = ev::family::kMtBll;

bool MtSecEndsWith(std::string_view name, std::string_view tail) {
  return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
}

// Desktop-side names relayed to mtsec (Ev_MT_BLL_X -> Ev_MT_X).
constexpr const char* kSecToComponentNames[] = {
    ev::Ev_MT_BLL_ImportCACert_Cmd,
    ev::Ev_MT_BLL_ExportAllCACert_Req,
    ev::Ev_MT_BLL_ImportDeviceCert_Cmd,
    ev::Ev_MT_BLL_ExportDeviceCert_Req,
    ev::Ev_MT_BLL_CreateDeviceCert_Req,
    ev::Ev_MT_BLL_QueryCACertInfo_Req,
    ev::Ev_MT_BLL_QueryDeviceCertInfo_Req,
    ev::Ev_MT_BLL_GetCACertIDList_Req,
    ev::Ev_MT_BLL_ExportCACertByID_Req,
    ev::Ev_MT_BLL_DeleteCACertByID_Req,
    ev::Ev_MT_BLL_ImportSignCert_Cmd,
    ev::Ev_MT_BLL_ImportEncPEMCert_Cmd,
    ev::Ev_MT_BLL_ImportEncCertWithKey_Cmd,
    ev::Ev_MT_BLL_ExportSignCert_Req,
    ev::Ev_MT_BLL_ExportEncCert_Req,
    ev::Ev_MT_BLL_CreateSignCert_Req,
    ev::Ev_MT_BLL_ResumeQuorCaCert_Cmd,
    ev::Ev_MT_BLL_SecbizTest_Req,
    ev::Ev_MT_BLL_ImportEncCert_Cmd,
    ev::Ev_MT_BLL_ImportKeyPair_Cmd,
    ev::Ev_MT_BLL_GmAndRandomNumSelfTest_Cmd,
    ev::Ev_MT_BLL_GetGmAndRandomNumSelfTest_Req,
    ev::Ev_MT_BLL_KeyPairConsistencySelfTest_Cmd,
    ev::Ev_MT_BLL_GetKeyPairConsistencySelfTest_Req,
};

// mtsec's answers and notifications relayed to the desktop side
// (Ev_MT_X -> Ev_MT_BLL_X).
constexpr const char* kSecToUiNames[] = {
    ev::Ev_MT_ExportAllCACert_Rsp,
    ev::Ev_MT_ExportDeviceCert_Rsp,
    ev::Ev_MT_CreateDeviceCert_Rsp,
    ev::Ev_MT_QueryCACertInfo_Rsp,
    ev::Ev_MT_QueryDeviceCertInfo_Rsp,
    ev::Ev_MT_GetCACertIDList_Rsp,
    ev::Ev_MT_ExportCACertByID_Rsp,
    ev::Ev_MT_DeleteCACertByID_Rsp,
    ev::Ev_MT_ExportSignCert_Rsp,
    ev::Ev_MT_ExportEncCert_Rsp,
    ev::Ev_MT_CreateSignCert_Rsp,
    ev::Ev_MT_ImportSecCert_Ntf,
    ev::Ev_MT_SecbizTestResult_Rsp,
    ev::Ev_MT_GmAndRandomNumSelfTest_Ntf,
    ev::Ev_MT_GetGmAndRandomNumSelfTest_Rsp,
    ev::Ev_MT_KeyPairConsistencySelfTest_Ntf,
    ev::Ev_MT_GetKeyPairConsistencySelfTest_Rsp,
};

// The names with a handler of their own.
const TMtMsgRoute<CMtServiceSecHandler> kSecOwnRoutes[] = {
    {ev::Ev_MT_GetPeerAutXML_Rsp, &CMtServiceSecHandler::OnGetPeerAutXML_Rsp},
    {ev::Ev_Mtpa_SecInfo_Ntf, &CMtServiceSecHandler::OnSecInfo_Ntf},
    {ev::Ev_MT_PeerNeedAuth_Cmd, &CMtServiceSecHandler::PeerNeedDynPwd_Cmd},
    {ev::Ev_MT_BLL_CancelStrongAut_Cmd, &CMtServiceSecHandler::OnCancelStrongAut_Cmd},
    {ev::Ev_MT_BLL_EnterDynamicPassword_Cmd, &CMtServiceSecHandler::OnEnterDynamicPassword_Cmd},
    {ev::Ev_MT_GetDynPwdInfo_Rsp, &CMtServiceSecHandler::OnGetDynPwdInfo_Rsp},
    {ev::Ev_MT_ParseSecInfoResult_Ntf, &CMtServiceSecHandler::OnParseSecInfo_Ntf},
    {ev::Ev_MT_GetCancelAuthXml_Rsp, &CMtServiceSecHandler::OnGetCancelAuthXml_Rsp},
    {ev::Ev_MT_PeerCancelAuth_Ntf, &CMtServiceSecHandler::OnPeerCancalAuth_Ntf},
    {ev::Ev_MT_BLL_SecTestQTDevice_Req, &CMtServiceSecHandler::OnSecTestQTDevice_Req},
};

const TMtTimerRoute<CMtServiceSecHandler> kSecTimers[] = {
    {CMtServiceSecHandler::kStrongAuthTimer, &CMtServiceSecHandler::OnSecAuthTimeout},
    {CMtServiceSecHandler::kStrongAuthCallTimer, &CMtServiceSecHandler::OnSecAuthTimeout},
    {CMtServiceSecHandler::kQtPreCallTimer, &CMtServiceSecHandler::OnQtPreCallTimeout},
};

// The subscription, in this order. It is not the map: the twelve relayed
// answers of mtsec reach the module by their session only, and
// Ev_MT_ParseSecInfoResult_Ntf stands twice.
constexpr const char* kSecSubscription[] = {
    ev::Ev_MT_BLL_ImportCACert_Cmd,
    ev::Ev_MT_BLL_ExportAllCACert_Req,
    ev::Ev_MT_BLL_ImportDeviceCert_Cmd,
    ev::Ev_MT_BLL_ExportDeviceCert_Req,
    ev::Ev_MT_BLL_CreateDeviceCert_Req,
    ev::Ev_MT_BLL_QueryCACertInfo_Req,
    ev::Ev_MT_BLL_QueryDeviceCertInfo_Req,
    ev::Ev_Mtpa_SecInfo_Ntf,
    ev::Ev_MT_ParseSecInfoResult_Ntf,
    ev::Ev_MT_BLL_GetCACertIDList_Req,
    ev::Ev_MT_BLL_ExportCACertByID_Req,
    ev::Ev_MT_BLL_DeleteCACertByID_Req,
    ev::Ev_MT_BLL_SecbizTest_Req,
    ev::Ev_MT_BLL_ImportSignCert_Cmd,
    ev::Ev_MT_BLL_ImportEncPEMCert_Cmd,
    ev::Ev_MT_BLL_ImportEncCertWithKey_Cmd,
    ev::Ev_MT_BLL_ExportSignCert_Req,
    ev::Ev_MT_BLL_ExportEncCert_Req,
    ev::Ev_MT_BLL_CreateSignCert_Req,
    ev::Ev_MT_BLL_ResumeQuorCaCert_Cmd,
    ev::Ev_MT_GetPeerAutXML_Rsp,
    ev::Ev_MT_PeerNeedAuth_Cmd,
    ev::Ev_MT_BLL_CancelStrongAut_Cmd,
    ev::Ev_MT_BLL_EnterDynamicPassword_Cmd,
    ev::Ev_MT_GetDynPwdInfo_Rsp,
    ev::Ev_MT_ParseSecInfoResult_Ntf,
    ev::Ev_MT_GetCancelAuthXml_Rsp,
    ev::Ev_MT_PeerCancelAuth_Ntf,
    ev::Ev_MT_ImportSecCert_Ntf,
    ev::Ev_MT_BLL_ImportEncCert_Cmd,
    ev::Ev_MT_BLL_ImportKeyPair_Cmd,
    ev::Ev_MT_BLL_GmAndRandomNumSelfTest_Cmd,
    ev::Ev_MT_BLL_GetGmAndRandomNumSelfTest_Req,
    ev::Ev_MT_BLL_KeyPairConsistencySelfTest_Cmd,
    ev::Ev_MT_BLL_GetKeyPairConsistencySelfTest_Req,
    ev::Ev_MT_GmAndRandomNumSelfTest_Ntf,
    ev::Ev_MT_GetGmAndRandomNumSelfTest_Rsp,
    ev::Ev_MT_KeyPairConsistencySelfTest_Ntf,
    ev::Ev_MT_GetKeyPairConsistencySelfTest_Rsp,
    ev::Ev_MT_BLL_SecTestQTDevice_Req,
};

// The QT setting (mt.TMtQtAddr).
constexpr char kSecQtSettingKey[] = "emMt_Cfg_QtSetting";
// Log module of the QT setting line.
constexpr char kSecHandlerMdlMisc[] = "MDL_MISC";

// The start-up read of the QT setting (below).
void SecReadQtSettingAtStart(CMtServiceSecHandler& sec);

}  // namespace

void CMtServiceSecHandler::Init() {
  ResetStrongAuth();
  BuildMsgMap();
  (void)SubscribeNames(*this, kSecSubscription);  // a failed post is logged there
  // The QT setting's line goes under MDL_MISC; the misc component, which
  // registers it too, starts after the service.
  (void)mtLogRegModule(kSecHandlerMdlMisc, "mtservice", 0);
  SecReadQtSettingAtStart(*this);
}

void CMtServiceSecHandler::BuildMsgMap() {
  RegMsgHandlers(kSecToComponentNames, &CMtServiceSecHandler::OnForwardToComponent);
  RegMsgHandlers(kSecToUiNames, &CMtServiceSecHandler::OnForwardToUi);
  RegRoutes(kSecOwnRoutes, kSecTimers);
}

// ---------------------------------------------------------------- relays

namespace {

// A relayed name is at most 64 characters.
constexpr size_t kSecMaxRelayName = 64;

// The relay of a name with `drop` in front: `add` in its place, posted in
// `matchMode` when the name ends in `tail`, in forward mode otherwise.
// A name without the prefix (or with `exclude` in front, which would be
// renamed into the wrong family) is logged and not posted.
void SecRelayByPrefix(CMtMsg& msg, std::string_view drop, std::string_view exclude, std::string_view add,
                      std::string_view tail, uint32_t matchMode, const char* method) {
  const std::string name = msg.GetMsgId();
  const bool bPrefixOk = name.starts_with(drop) && (exclude.empty() || !name.starts_with(exclude));
  const size_t newSize = add.size() + (name.size() - std::min(name.size(), drop.size()));
  if (!bPrefixOk || name.size() == drop.size() || newSize > kSecMaxRelayName) {
    MT_LOG_WARN(kMdlMtService, "[CMtServiceSecHandler::%s] %s is no name to relay: not posted\n", method,
                name.c_str());
    return;
  }
  const uint32_t mode = MtSecEndsWith(name, tail) ? matchMode : static_cast<uint32_t>(emRouteNotify);
  std::string to(add);
  to.append(name, drop.size());
  msg.SetMsgId(to);
  (void)PostMsgToDispatch(msg, mode, 0);  // a failed post is logged there
}

}  // namespace

void CMtServiceSecHandler::ForwardToComponent(CMtMsg& msg) {
  SecRelayByPrefix(msg, kMtSecBllPrefix, {}, kMtSecBusPrefix, "Req", emRouteRequest, "ForwardToComponent");
}

void CMtServiceSecHandler::ForwardToUi(CMtMsg& msg) {
  SecRelayByPrefix(msg, kMtSecBusPrefix, kMtSecBllPrefix, kMtSecBllPrefix, "Rsp", emRouteReply, "ForwardToUi");
}

uint32_t CMtServiceSecHandler::OnForwardToComponent(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg != nullptr) ForwardToComponent(*msg);
  return 1;
}

uint32_t CMtServiceSecHandler::OnForwardToUi(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg != nullptr) ForwardToUi(*msg);
  return 1;
}

// ---------------------------------------------------------------- QT device test

uint32_t CMtServiceSecHandler::OnSecTestQTDevice_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TBOOL32* pull = msg != nullptr ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (pull == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::OnSecTestQTDevice_Req] ptPull = %d", pull->value() ? 1 : 0);
  // No device test runs here: the result is always 0. The desktop side
  // reads the result as a TU32.
  mt::TU32 result;
  result.set_value(0);
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_BLL_SecTestQTDevice_Rsp);
  rsp.SetSessionId(msg->GetSessionId());
  rsp.AddBody(result);
  rsp.AddBody(*pull);
  (void)PostTo(rsp, emRouteNotify);  // keeps the session: the requester gets it; a failure is logged
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::OnSecTestQTDevice_Req] test result: %d", static_cast<int>(result.value()));
  return 1;
}

// ---------------------------------------------------------------- QT secure calls

namespace {

// The QT call message of the current call id.
void SecPostTerQtMsg(const char* callId, mt::EmQtMsgType type) {
  mt::TMtTerQtMsg qt;
  qt.set_is_for_call(true);
  qt.set_call_id(callId);
  qt.set_msg_type(type);
  NotifySubscribers(ev::Ev_Mtpa_SendTerQtMsg_Cmd, {&qt});
}

}  // namespace

void CMtServiceSecHandler::HandlerQtSetting(const mt::TMtQtAddr& setting) {
  (void)setting;  // only logged: the QT mode stays as it is
  MT_LOG_INFO(kSecHandlerMdlMisc, "[CMtServiceSecHandler::HandlerQtSetting] ...");
}

uint32_t CMtServiceSecHandler::SendQtPreCallMsg() {
  if (m_achQtCallGuid[0] == '\0') (void)mtGenGuidStr(m_achQtCallGuid);  // 32 digits and a zero
  m_achQtCallGuid[sizeof(m_achQtCallGuid) - 1] = '\0';
  SecPostTerQtMsg(m_achQtCallGuid, mt::emDevIdReq);
  m_bQtPreCallWaiting = 1;
  SetTimer(kQtPreCallTimer, kQtPreCallMs);
  return 1;
}

int CMtServiceSecHandler::OnQtPreCallTimeout(CMessage*) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceSecHandler::OnQtPreCallTimeout]... \n");
  m_bQtPreCallWaiting = 0;
  m_achQtCallGuid[sizeof(m_achQtCallGuid) - 1] = '\0';
  SecPostTerQtMsg(m_achQtCallGuid, mt::emDevIdCancel);
  KillTimer(kQtPreCallTimer);
  std::memset(m_achQtCallGuid, 0, sizeof(m_achQtCallGuid));
  return 1;
}

void CMtServiceSecHandler::SetQtLogLevel(uint32_t) {}

namespace {

void SecReadQtSettingAtStart(CMtServiceSecHandler& sec) {
  mt::TMtQtAddr setting;
  if (mtDscGetData(kSecQtSettingKey, &setting) != 0) {
    ZurPrintf(1, 0, "init get emMt_Cfg_QtSetting cfg error");
    return;
  }
  if (!setting.is_enable()) return;
  ZurPrintf(1, 0, "init get emMt_Cfg_QtSetting success.....");
  mtPrintfLn(" init get emMt_Cfg_QtSetting success  ..... \n ");
  sec.HandlerQtSetting(setting);
}

}  // namespace
