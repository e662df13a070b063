// The contact-manager package: its factory, the members of its function
// set, its subscription and its module functions, on the package frame.

#include "mtcmapi.h"

#include "mtapi/mtapi_cm.h"
#include "mtcm_factory.h"
#include "mtcm_objref.h"
#include "mtmsg/msgnames.h"

static_assert(mtpkg::MtGuidSame(kIID_IMtLocalContact, IID_IMtLocalContact), "the public local-contact id");
static_assert(mtpkg::MtGuidSame(kIID_IMtCallRecord, IID_IMtCallRecord), "the public call-record id");

// ---- the package's tables ---------------------------------------------------------

// CreateCmObject's rows, in the order of comparison: each object is handed
// out through its class's interface.
const mtpkg::FactoryRow CmTraits::kFactory[] = {
    {&CLSID_CMtCmApi, &IID_IMtApi, &NewCmApi},
    {&CLSID_CMtCmFSet, &IID_IMtFSet, &NewCmFSet},
    {&CLSID_CMtLocalContact, &IID_IMtLocalContact, &NewCmLocalContact},
    {&CLSID_CMtCallRecord, &IID_IMtCallRecord, &NewCmCallRecord},
    {&CLSID_CMtOrganization, &IID_IMtOrganazation, &NewCmOrganization},
    {&CLSID_CMtOtherContact, &IID_IMtOtherContact, &NewCmOtherContact},
};
const size_t CmTraits::kFactoryCount = std::size(CmTraits::kFactory);

// The members of a session's set, in the order messages reach them.
const mtpkg::MemberRow CmTraits::kMembers[] = {
    {&CLSID_CMtLocalContact, &IID_IMtLocalContact},
    {&CLSID_CMtCallRecord, &IID_IMtCallRecord},
    {&CLSID_CMtOrganization, &IID_IMtOrganazation},
    {&CLSID_CMtOtherContact, &IID_IMtOtherContact},
};
const size_t CmTraits::kMemberCount = std::size(CmTraits::kMembers);

// The names SubscribeMsg asks the terminal for, in order: the answers and
// notifications that do not come back along a request's route.
const char* const CmTraits::kSubscriptions[] = {
    // the platform session's end (other contact)
    ev::Ev_MT_BLL_RestUserTokenExpired_Ntf,
    ev::Ev_MT_BLL_RestUserSessionExpired_Ntf,
    ev::Ev_MT_BLL_RestApiHeartBeatErr_Ntf,
    ev::Ev_MT_BLL_RestUserSSOCookieExpired_Ntf,
    // call records
    ev::Ev_MT_BLL_RecordDelBySn_Ntf,
    ev::Ev_MT_BLL_RecordClearAll_Ntf,
    ev::Ev_MT_BLL_RecordInsert_Ntf,
    ev::Ev_MT_BLL_RecordModify_Ntf,
    // local address book
    ev::Ev_MT_BLL_AddrBookAddGroup_Ntf,
    ev::Ev_MT_BLL_AddrBookDelGroup_Ntf,
    ev::Ev_MT_BLL_AddrBookModifyGroup_Ntf,
    ev::Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Ntf,
    ev::Ev_MT_BLL_AddrBookAddRoster_Ntf,
    ev::Ev_MT_BLL_AddrBookDelRoster_Ntf,
    ev::Ev_MT_BLL_AddrBookModifyRoster_Ntf,
    ev::Ev_MT_BLL_RecordInit_Fin_Ntf,
    // organization
    ev::Ev_MT_BLL_RestGetUserPortrait_Rsp,
    ev::Ev_MT_BLL_RestMotifyUserPortrait_Rsp,
    ev::Ev_MT_BLL_RestSetAuthMode_Rsp,
    // other system's terminals and monitors (other contact)
    ev::Ev_MT_BLL_RestGetThirdPartyTerminalSysVer_Rsp,
    ev::Ev_MT_BLL_RestGetAllThirdPartyGroupsInfo_Rsp,
    ev::Ev_MT_BLL_RestGetAllThirdPartyDeviceInfo_Rsp,
    ev::Ev_MT_BLL_RestGetAllThirdPartyTerminals_Rsp,
    ev::Ev_MT_BLL_RestGetThirdPartyGroupsOnly_Rsp,
    ev::Ev_MT_BLL_RestGetThirdPartyTerminalGroups_Rsp,
    ev::Ev_MT_BLL_RestGetThirdPartyDeviceOnly_Rsp,
    ev::Ev_MT_BLL_RestGetThirdPartyTerminalsInGroup_Rsp,
    ev::Ev_MT_BLL_RestGetMonitorGroupVersion_Rsp,
    ev::Ev_MT_BLL_RestGetAllMonitors_Rsp,
};
const size_t CmTraits::kSubscriptionCount = std::size(CmTraits::kSubscriptions);
static_assert(std::size(CmTraits::kSubscriptions) == 29, "the contact-manager set subscribes 29 names");

IMtApiIF* NewCmApi(void*) { return new CMtCmApi; }
IMtApiIF* NewCmFSet(void*) { return new CMtCmFSet; }

uint32_t CreateCmObject(const TMtApiGuid& clsid, IMtApiIF** out, void* context) {
  return CmModule::CreateObject(clsid, out, context);
}

// ---- the entry functions' way in -------------------------------------------------------

MtCmObjRefBase::MtCmObjRefBase(uint32_t sessionId, const TMtApiGuid& iid)
    : ObjRefBase(sessionId, iid, &CmModule::QuerySessionIF) {}

// ---- module functions -------------------------------------------------------------------

extern "C" {

uint32_t ZrtMt_CMInit() { return CmModule::Start(); }
uint32_t ZrtMt_CMUninit() { return CmModule::Stop(); }
uint32_t ZrtMt_CMIsInited() { return CmModule::IsInited(); }
uint32_t ZrtMt_CMCreateInstance(uint32_t sessionId) { return CmModule::CreateInstance(sessionId); }
uint32_t ZrtMt_CMDestoryInstance(uint32_t sessionId) { return CmModule::DestroyInstance(sessionId); }
uint32_t CheckCmSession(uint32_t sessionId) { return CmModule::CheckSession(sessionId); }
uint32_t ZrtMt_CMSetSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID, uint32_t sessionId,
                                const uint8_t* key, const uint16_t* keyLen, uint32_t keyType) {
  return CmModule::SetSessionInfo(tag, srcIID, dstNode, dstIID, sessionId, key, keyLen, keyType);
}
uint32_t ZrtMt_CMSetNotifyCallback(MtApiNotifyCallback cb) { return CmModule::SetNotifyCallback(cb); }
int CMPackageMsgCallBack(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId) {
  return CmModule::OnPackageMsg(msg, srcId, srcNode, sessionId);
}
int mtcontactmgrapiver() { return CmModule::PrintVersion(); }
void RegCmApiCommand() {
  mtpkg::RegModule(CmTraits::kLogModule, CmTraits::kLogShort, CmTraits::kVersionCmd, &mtcontactmgrapiver);
}

}  // extern "C"

uint32_t CmQuerySessionIF(uint32_t dwSessionId, const TMtApiGuid& iid, void** ppOut) {
  if (ppOut == nullptr) return 1;
  *ppOut = nullptr;
  return CmModule::QuerySessionIF(dwSessionId, iid, ppOut) == 0 && *ppOut != nullptr ? 0 : 1;
}
