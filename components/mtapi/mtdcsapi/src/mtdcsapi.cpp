// The data-conference package: its factory, the member of its function
// set, its subscription and its module functions, on the package frame.

#include "mtdcsapi.h"

#include <cstdlib>

#include "httpstack/httpstack.h"
#include "mtapi/mtapi_dcs.h"
#include "mtdcs_factory.h"
#include "mtdcs_objref.h"
#include "mtdcsctrl.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"

// ---- the package's tables ---------------------------------------------------------

// CreateDcsObject's rows, in the order of comparison.
const mtpkg::FactoryRow DcsTraits::kFactory[] = {
    {&CLSID_CMtDcsApi, &IID_IMtApi, &NewDcsApi},
    {&CLSID_CMtDcsFSet, &IID_IMtFSet, &NewDcsFSet},
    {&CLSID_CMtDcsCtrl, &IID_IMtDcsCtrl, &NewDcsCtrl},
};
const size_t DcsTraits::kFactoryCount = std::size(DcsTraits::kFactory);

// The one member of a session's set.
const mtpkg::MemberRow DcsTraits::kMembers[] = {
    {&CLSID_CMtDcsCtrl, &IID_IMtDcsCtrl},
};
const size_t DcsTraits::kMemberCount = std::size(DcsTraits::kMembers);

// The names SubscribeMsg asks the terminal for, in order: the service's
// answers and notifications, the domain request the control object answers
// (DCSJoinConfDomainRsp) and the two file names no service sends.
const char* const DcsTraits::kSubscriptions[] = {
    ev::Ev_MT_BLL_DCS_LoginSrv_Rsp,
    ev::Ev_MT_BLL_DCS_Logout_Rsp,
    ev::Ev_MT_BLL_DCS_CreateConf_Rsp,
    ev::Ev_MT_BLL_DCS_GetConfInfo_Ntf,
    ev::Ev_MT_BLL_DCS_GetConfAddr_Rsp,
    ev::Ev_MT_BLL_DCS_QuitConf_Rsp,
    ev::Ev_MT_BLL_DCS_ReleaseConf_Rsp,
    ev::Ev_MT_BLL_DCS_AddMember_Rsp,
    ev::Ev_MT_BLL_DCS_DelMember_Rsp,
    ev::Ev_MT_BLL_DCS_SetConfInfo_Rsp,
    ev::Ev_MT_BLL_DCS_AddOperator_Rsp,
    ev::Ev_MT_BLL_DCS_DelOperator_Rsp,
    ev::Ev_MT_BLL_DCS_ApplyOper_Rsp,
    ev::Ev_MT_BLL_DCS_CancelOper_Rsp,
    ev::Ev_MT_BLL_DCS_GetUserList_Rsp,
    ev::Ev_MT_BLL_DCS_NewWhiteBoard_Rsp,
    ev::Ev_MT_BLL_DCS_DelWhiteBoard_Rsp,
    ev::Ev_MT_BLL_DCS_DelAllWhiteBoard_Rsp,
    ev::Ev_MT_BLL_DCS_GetAllWhiteBoard_Rsp,
    ev::Ev_MT_BLL_DCS_GetWhiteBoard_Rsp,
    ev::Ev_MT_BLL_DCS_GetCurWhiteBoard_Rsp,
    ev::Ev_MT_BLL_DCS_Switch_Rsp,
    ev::Ev_MT_BLL_DCS_UserJoinConf_Ntf,
    ev::Ev_MT_BLL_DCS_UserQuitConf_Ntf,
    ev::Ev_MT_BLL_DCS_ReleaseConf_Ntf,
    ev::Ev_MT_BLL_DCS_AddUserFail_Ntf,
    ev::Ev_MT_BLL_DCS_DelUserFail_Ntf,
    ev::Ev_MT_BLL_DCS_UpdateConfInfo_Ntf,
    ev::Ev_MT_BLL_DCS_UserApplyOper_Ntf,
    ev::Ev_MT_BLL_DCS_NewWhiteBoard_Ntf,
    ev::Ev_MT_BLL_DCS_DelWhiteBoard_Ntf,
    ev::Ev_MT_BLL_DCS_DelAllWhiteBoard_Ntf,
    ev::Ev_MT_BLL_DCS_Switch_Ntf,
    ev::Ev_MT_BLL_DCS_AddOperator_Ntf,
    ev::Ev_MT_BLL_DCS_DelOperator_Ntf,
    ev::Ev_MT_BLL_DCS_CurrentWhiteBoard_Ntf,
    ev::Ev_MT_BLL_DCS_LoginResult_Ntf,
    ev::Ev_MT_BLL_DCS_ConfResult_Ntf,
    ev::Ev_MT_BLL_DCS_Oper_Ntf,
    ev::Ev_MT_BLL_DCS_Oper_Rsp,
    ev::Ev_MT_BLL_DCS_DownloadImage_Rsp,
    ev::Ev_MT_BLL_DCS_DownloadImage_Ntf,
    ev::Ev_MT_BLL_DCS_UploadImage_Rsp,
    ev::Ev_MT_BLL_DCS_UploadImage_Ntf,
    ev::Ev_MT_BLL_DCS_UploadFile_Ntf,
    ev::Ev_MT_BLL_DCS_DownloadFile_Rsp,
    ev::Ev_MT_BLL_DCS_RejectOper_Ntf,
    ev::Ev_MT_BLL_DCS_JoinConf_Domain_Req,
    ev::Ev_MT_BLL_DCS_JoinCascadeConf_Ntf,
    ev::Ev_MT_BLL_DCS_Cascade_DelAllWhiteBoard_Ntf,
    ev::Ev_MT_BLL_DCS_DataSync_Ntf,
};
const size_t DcsTraits::kSubscriptionCount = std::size(DcsTraits::kSubscriptions);
static_assert(std::size(DcsTraits::kSubscriptions) == 51, "the subscription's 51 names");

void DcsTraits::OnApiInit() {
  if (HttpStack_Start() < 0) mtLogError(kLogModule, "[CMtDcsApi::Init] the HTTP stack did not start");
  // The boards' files come from the data-conference server's own web server:
  // the CA its WebSocket connection trusts is the one their HTTPS is checked
  // against (unset: the system's store).
  const char* caFile = std::getenv("MTSTACK_DCS_CA_FILE");
  if (caFile != nullptr && *caFile != '\0') HttpStack_SetCaFile(caFile);
}

IMtApiIF* NewDcsApi(void*) { return new CMtDcsApi; }
IMtApiIF* NewDcsFSet(void*) { return new CMtDcsFSet; }

uint32_t CreateDcsObject(const TMtApiGuid& clsid, IMtApiIF** out, void* context) {
  return DcsModule::CreateObject(clsid, out, context);
}

namespace {

// The session check's line while the package is down.
void LogDcsNotUp() {
  mtLogError(DcsTraits::kLogModule, "[CheckDcsSession] g_bIsDcsApiInited: %d", int(DcsModule::IsInited()));
}

}  // namespace

// ---- the entry functions' way in -------------------------------------------------------

MtDcsObjRefBase::MtDcsObjRefBase(uint32_t sessionId, const TMtApiGuid& iid)
    : ObjRefBase(sessionId, iid, &DcsModule::QuerySessionIF) {
  if (Code() == DcsTraits::kNotUp) LogDcsNotUp();
}

// ---- module functions ------------------------------------------------------------------

extern "C" {

uint32_t ZrtMt_DCSInit() { return DcsModule::Start(); }
uint32_t ZrtMt_DCSUninit() { return DcsModule::Stop(); }
uint32_t ZrtMt_DCSIsInited() { return DcsModule::IsInited(); }
uint32_t ZrtMt_DCSCreateInstance(uint32_t sessionId) { return DcsModule::CreateInstance(sessionId); }
uint32_t ZrtMt_DCSDestoryInstance(uint32_t sessionId) { return DcsModule::DestroyInstance(sessionId); }
uint32_t CheckDcsSession(uint32_t sessionId) {
  const uint32_t ret = DcsModule::CheckSession(sessionId);
  if (ret == DcsTraits::kNotUp) LogDcsNotUp();
  return ret;
}
int DcsApiMsgCallBack(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId) {
  return DcsModule::OnPackageMsg(msg, srcId, srcNode, sessionId);
}
uint32_t DcsApiSetNotifyCallBack(MtApiNotifyCallback cb) { return DcsModule::SetNotifyCallback(cb); }
uint32_t DcsApiSetSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID, uint32_t sessionId,
                              const uint8_t* key, const uint16_t* keyLen, uint32_t keyType) {
  return DcsModule::SetSessionInfo(tag, srcIID, dstNode, dstIID, sessionId, key, keyLen, keyType);
}
uint32_t GetDcsErrCode(uint32_t code) { return 11000000u + code; }
int mtdcsapiver() { return DcsModule::PrintVersion(); }
void RegDcsApiCommand() {
  mtpkg::RegModule(DcsTraits::kLogModule, DcsTraits::kLogShort, DcsTraits::kVersionCmd, &mtdcsapiver);
}

}  // extern "C"
