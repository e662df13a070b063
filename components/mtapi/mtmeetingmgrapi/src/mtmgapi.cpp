// The meeting-manager package: its factory, the member of its function set,
// its subscription and its module functions, on the package frame.

#include "mtmgapi.h"

#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi_mg.h"
#include "mtlog/mtlog.h"
#include "mtmeetingctrl.h"
#include "mtmg_factory.h"
#include "mtmg_objref.h"
#include "mtmsg/msgnames.h"
#include "mtutils/mtutils.h"

// ---- the package's tables ---------------------------------------------------------

// CreateMgObject's rows, in the order of comparison.
const mtpkg::FactoryRow MgTraits::kFactory[] = {
    {&CLSID_CMtMgApi, &IID_IMtApi, &NewMgApi},
    {&CLSID_CMtMgFSet, &IID_IMtFSet, &NewMgFSet},
    {&CLSID_CMtMeetingCtrl, &IID_IMtMeetingCtrl, &NewMgMeetingCtrl},
};
const size_t MgTraits::kFactoryCount = std::size(MgTraits::kFactory);

// The one member of a session's set.
const mtpkg::MemberRow MgTraits::kMembers[] = {
    {&CLSID_CMtMeetingCtrl, &IID_IMtMeetingCtrl},
};
const size_t MgTraits::kMemberCount = std::size(MgTraits::kMembers);

// The names SubscribeMsg asks the terminal for, in order: the control
// object's notifications and the results that are not only answers to the
// session's own requests (those reach it addressed to it).
const char* const MgTraits::kSubscriptions[] = {
    ev::Ev_MT_BLL_RestGetMeetingList_Rsp,
    ev::Ev_MT_BLL_RestGetBookingInfo_Rsp,
    ev::Ev_MT_BLL_RestGetMeetingListOfPerson_Rsp,
    ev::Ev_MT_BLL_DeleteMeeting_Rsp,
    ev::Ev_MT_BLL_RestStartMeeting_Rsp,
    ev::Ev_MT_BLL_RestEndMeeting_Rsp,
    ev::Ev_MT_BLL_RestMeetingFeed_Rsp,
    ev::Ev_MT_BLL_RestGetRecommendedVirtualRoom_Rsp,
    ev::Ev_MT_BLL_RestGetNormalRooms_Rsp,
    ev::Ev_MT_BLL_RestGetNormalRoomsIndex_Ntf,
    ev::Ev_MT_BLL_RestGetNormalRooms_Fin_Ntf,
    ev::Ev_MT_BLL_RestGetRoomInfo_Rsp,
    ev::Ev_MT_BLL_RestGetRoomListByName_Rsp,
    ev::Ev_MT_BLL_RestGetRoomListByName_Fin_Ntf,
    ev::Ev_MT_BLL_RestQueryRooms_Rsp,
    ev::Ev_MT_BLL_RestGetTemplateList_Rsp,
    ev::Ev_MT_BLL_RestGetTemplateInfo_Rsp,
    ev::Ev_MT_BLL_RestGetTemplateInfo_Fin_Ntf,
    ev::Ev_MT_BLL_RestCreateMeetingNotify_Rsp,
    ev::Ev_MT_BLL_RestGetMeetingDeadLine_Rsp,
    ev::Ev_MT_BLL_RestLockRoom_Rsp,
    ev::Ev_MT_BLL_RestListNotifysByMax_Rsp,
    ev::Ev_MT_BLL_IfExistLockByFormkey_Rsp,
    ev::Ev_MT_BLL_DeleteBookedRoom_Rsp,
    ev::Ev_MT_BLL_RestGetRegular_Rsp,
    ev::Ev_MT_BLL_RestMeeting_Ntf,
    ev::Ev_MT_BLL_RestGetMeetingShortRoom_Ntf,
    ev::Ev_MT_BLL_RestGetBookingShortRoom_Ntf,
    ev::Ev_MT_BLL_RestGetPersonShortRoom_Ntf,
    ev::Ev_MT_BLL_RestGetMeetingRoomId_Ntf,
    ev::Ev_MT_BLL_RestGetBookingRoomId_Ntf,
    ev::Ev_MT_BLL_RestGetPersonRoomId_Ntf,
    ev::Ev_MT_BLL_RestGetShortMeeting_Ntf,
    ev::Ev_MT_BLL_RestGetBookingShortMeeting_Ntf,
    ev::Ev_MT_BLL_RestGetPersonShortMeeting_Ntf,
    ev::Ev_MT_BLL_RestGetMeetingList_Fin_Ntf,
    ev::Ev_MT_BLL_RestGetBookingInfo_Fin_Ntf,
    ev::Ev_MT_BLL_RestGetMeetingListOfPerson_Fin_Ntf,
    ev::Ev_MT_BLL_RestAddPersonalTemplate_Ntf,
    ev::Ev_MT_BLL_RestUpdatePersonalTemplate_Ntf,
    ev::Ev_MT_BLL_RestDelPersonalTemplate_Ntf,
    ev::Ev_MT_BLL_RestAddPublicTemplate_Ntf,
    ev::Ev_MT_BLL_RestUpdatePublicTemplate_Ntf,
    ev::Ev_MT_BLL_RestDelPublicTemplate_Ntf,
    ev::Ev_MT_BLL_RestGetCometdMessage_Ntf,
    ev::Ev_MT_BLL_RestCreatePersonalTemplate_Ntf,
    ev::Ev_MT_BLL_RestModifyPersonalTemplate_Ntf,
    ev::Ev_MT_BLL_RestCreateCommonTemplate_Ntf,
    ev::Ev_MT_BLL_RestModifyCommonTemplate_Ntf,
    ev::Ev_MT_BLL_RestCreateConference_Ntf,
    ev::Ev_MT_BLL_RestDeletePersonalTemplate_Ntf,
    ev::Ev_MT_BLL_RestDeleteCommonTemplate_Ntf,
    ev::Ev_MT_BLL_RestStartRecord_Ntf,
    ev::Ev_MT_BLL_RestStopRecord_Ntf,
    ev::Ev_MT_BLL_RestCreateAliConfRst_Ntf,
    ev::Ev_MT_BLL_RestEndAliConfRst_Ntf,
    ev::Ev_MT_BLL_CreateTerminalFeedback_Rsp,
};
const size_t MgTraits::kSubscriptionCount = std::size(MgTraits::kSubscriptions);
static_assert(std::size(MgTraits::kSubscriptions) == 57, "the subscription's 57 names");

IMtApiIF* NewMgApi(void*) { return new CMtMgApi; }
IMtApiIF* NewMgFSet(void*) { return new CMtMgFSet; }

uint32_t CreateMgObject(const TMtApiGuid& clsid, IMtApiIF** out, void* context) {
  return MgModule::CreateObject(clsid, out, context);
}

namespace {

// The session check's line while the package is down.
void LogMgNotUp() { mtLogError(MgTraits::kLogModule, "[CheckMgSession] g_bIsMgApiInited: %d", int(MgModule::IsInited())); }

}  // namespace

// ---- the entry functions' way in -------------------------------------------------------

MtMgObjRefBase::MtMgObjRefBase(uint32_t sessionId, const TMtApiGuid& iid)
    : ObjRefBase(sessionId, iid, &MgModule::QuerySessionIF) {
  if (Code() == MgTraits::kNotUp) LogMgNotUp();
}

// ---- module functions ------------------------------------------------------------------

extern "C" {

uint32_t ZrtMt_MGInit() { return MgModule::Start(); }
uint32_t ZrtMt_MGUninit() { return MgModule::Stop(); }
uint32_t ZrtMt_MGIsInited() { return MgModule::IsInited(); }
uint32_t ZrtMt_MGCreateInstance(uint32_t sessionId) { return MgModule::CreateInstance(sessionId); }
uint32_t ZrtMt_MGDestoryInstance(uint32_t sessionId) { return MgModule::DestroyInstance(sessionId); }
uint32_t CheckMgSession(uint32_t sessionId) {
  const uint32_t ret = MgModule::CheckSession(sessionId);
  if (ret == MgTraits::kNotUp) LogMgNotUp();
  return ret;
}
int MgApiMsgCallBack(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId) {
  return MgModule::OnPackageMsg(msg, srcId, srcNode, sessionId);
}
uint32_t MgApiSetNotifyCallBack(MtApiNotifyCallback cb) { return MgModule::SetNotifyCallback(cb); }
uint32_t MgApiSetSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID, uint32_t sessionId,
                             const uint8_t* key, const uint16_t* keyLen, uint32_t keyType) {
  return MgModule::SetSessionInfo(tag, srcIID, dstNode, dstIID, sessionId, key, keyLen, keyType);
}
uint32_t GetMgErrCode(uint32_t code) { return 10400000u + code; }
int mtmeetingmgrapiver() { return MgModule::PrintVersion(); }
void RegMgApiCommand() {
  mtpkg::RegModule(MgTraits::kLogModule, MgTraits::kLogShort, MgTraits::kVersionCmd, &mtmeetingmgrapiver);
}

}  // extern "C"

// ---- entry functions written by hand ------------------------------------------------------

extern "C" {

// The control object reads the entry's own copy.
uint32_t ZrtMt_RestGetConferenceListReq(TMTGetIntanceConfList_Api a0, uint32_t dwSessionId) {
  MtMgObjRef<IMtMeetingCtrl> o(dwSessionId, IID_IMtMeetingCtrl);
  const uint32_t ret = o ? o->RestGetConferenceListReq(&a0) : 1;
  mtWipeBytes(&a0, sizeof a0);
  return ret;
}

uint32_t ZrtMt_GetAPIVersionReq(uint32_t a0, uint32_t dwSessionId) {
  MtMgObjRef<IMtMeetingCtrl> o(dwSessionId, IID_IMtMeetingCtrl);
  return o ? o->GetAPIVersionReq(&a0) : 1;
}

}  // extern "C"
