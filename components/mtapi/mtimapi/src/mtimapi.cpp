// The IM package: its factory, the members of its function set, its
// subscription and its module functions, on the package frame.

#include "mtimapi.h"

#include "mtapi/mtapi_im.h"
#include "mtim_factory.h"
#include "mtim_objref.h"
#include "mtmsg/msgnames.h"

// ---- the package's tables ---------------------------------------------------------

// CreateImObject's rows, in the order of comparison. The two function
// objects are handed out through the root interface; their owners query
// them for IMtChat / IMtFileTransfer.
const mtpkg::FactoryRow ImTraits::kFactory[] = {
    {&CLSID_CMtImApi, &IID_IMtApi, &NewImApi},
    {&CLSID_CMtImFSet, &IID_IMtFSet, &NewImFSet},
    {&CLSID_CMtChat, &IID_IMtApiIF, &NewImChat},
    {&CLSID_CMtFileTransfer, &IID_IMtApiIF, &NewImFileTransfer},
};
const size_t ImTraits::kFactoryCount = std::size(ImTraits::kFactory);

// The members of a session's set, in the order messages reach them.
const mtpkg::MemberRow ImTraits::kMembers[] = {
    {&CLSID_CMtChat, &IID_IMtChat},
    {&CLSID_CMtFileTransfer, &IID_IMtFileTransfer},
};
const size_t ImTraits::kMemberCount = std::size(ImTraits::kMembers);

// The names SubscribeMsg asks the terminal for, in order: the notifications
// of the chat and file-transfer objects' maps and the responses the IM
// service broadcasts.
const char* const ImTraits::kSubscriptions[] = {
    ev::Ev_MT_BLL_ImLogin_Rsp,
    ev::Ev_MT_BLL_ImQuerySelfDefInfo_Rsp,
    ev::Ev_MT_BLL_ImQueryUserSelfDefInfo_Rsp,
    ev::Ev_MT_BLL_ImMemberOnlineStateChange_Ntf,
    ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSn_Ntf,
    ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSn_Fin_Ntf,
    ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnEx_Ntf,
    ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnEx_Fin_Ntf,
    ev::Ev_MT_BLL_ImSendP2PMessage_Ntf,
    ev::Ev_MT_BLL_ImMulitChatCreate_Ntf,
    ev::Ev_MT_BLL_ImMulitChatDestroy_Ntf,
    ev::Ev_MT_BLL_ImMulitChatAddMember_Ntf,
    ev::Ev_MT_BLL_ImMulitChatMemberStatusChange_Ntf,
    ev::Ev_MT_BLL_ImMulitChatDelMember_Ntf,
    ev::Ev_MT_BLL_ImMulitChatMemberLeave_Ntf,
    ev::Ev_MT_BLL_ImSendMulitSMS_Ntf,
    ev::Ev_MT_BLL_ImClearDir_Rsp,
    ev::Ev_MT_BLL_ImGroupAdd_Ntf,
    ev::Ev_MT_BLL_ImGroupDel_Ntf,
    ev::Ev_MT_BLL_ImGroupModify_Ntf,
    ev::Ev_MT_BLL_ImMemberAdd_Ntf,
    ev::Ev_MT_BLL_ImMemberDel_Ntf,
    ev::Ev_MT_BLL_ImMemberModify_Ntf,
    ev::Ev_MT_BLL_ImMemberMove_Ntf,
    ev::Ev_MT_BLL_ImEnterPersistentRoom_Ntf,
    ev::Ev_MT_BLL_ImEnterPersistentRoomFail_Ntf,
    ev::Ev_MT_BLL_ImDisconnected_Ntf,
    ev::Ev_MT_BLL_ImQuerySubscribe_Ntf,
    ev::Ev_MT_BLL_ImInnerNotifyCreateChatRoom_Ntf,
    ev::Ev_MT_BLL_ImSetChatroomMessagesReadFlag_Rsp,
    ev::Ev_MT_BLL_ImPushMemberStatus_Ntf,
    ev::Ev_MT_BLL_ImMembersDataReady_Ntf,
    ev::Ev_MT_BLL_ImGetUsersState_Rsp,
    ev::Ev_MT_BLL_ImGetUsersState_Ntf,
    ev::Ev_MT_BLL_ImGetUsersState_Fin_Ntf,
    ev::Ev_MT_BLL_ImGetUsersStateEx_Ntf,
    ev::Ev_MT_BLL_ImGetUsersStateEx_Fin_Ntf,
    ev::Ev_MT_BLL_ImInnerNotifyAcceptInvite_Ntf,
    ev::Ev_MT_BLL_ImNotifySecurity_Ntf,
    ev::Ev_MT_BLL_ImNotifyOfflineMsgOverflow_Ntf,
    ev::Ev_MT_BLL_ImNotifyRoomConfig_Ntf,
    ev::Ev_MT_BLL_ImInnerDebug_Ntf,
    ev::Ev_MT_BLL_ImInnerXmppInfo_Ntf,
    ev::Ev_MT_BLL_ImDecline_Ntf,
    ev::Ev_MT_BLL_ImChatroomRosterItemsAdd_Ntf,
    ev::Ev_MT_BLL_ImChatroomRosterItemsDel_Ntf,
    ev::Ev_MT_BLL_ImChatroomServiceAvailable_Ntf,
    ev::Ev_MT_BLL_ImChatroomMemberAdd_Ntf,
    ev::Ev_MT_BLL_ImChatroomMemberBatch_Ntf,
    ev::Ev_MT_BLL_ImPersistentChatrooms_Ntf,
    ev::Ev_MT_BLL_ImPersistentChatrooms_Fin_Ntf,
    ev::Ev_MT_BLL_ImSetReady_Ntf,
    ev::Ev_MT_BLL_ImCharState_Ntf,
    ev::Ev_MT_BLL_ImSendSplash_Ntf,
    ev::Ev_MT_BLL_ImConfigDataReady_Ntf,
    ev::Ev_MT_BLL_ImGetFriendConference_Rsp,
    ev::Ev_MT_BLL_ImInnerGroupChat_Ntf,
    ev::Ev_MT_BLL_ImUnTempSubscribe_Rsp,
    ev::Ev_MT_BLL_ImUserDisconnect_Ntf,
    ev::Ev_MT_BLL_ImConfigItemChange_Ntf,
    ev::Ev_MT_BLL_ImFileShareOffer_Ntf,
    ev::Ev_MT_BLL_ImFileShareStart_Ntf,
    ev::Ev_MT_BLL_ImFileShareComplete_Ntf,
    ev::Ev_MT_BLL_ImFileShareCancel_Ntf,
    ev::Ev_MT_BLL_ImFileShareFailure_Ntf,
    ev::Ev_MT_BLL_ImFileShareProgress_Ntf,
    ev::Ev_MT_BLL_ImChatroomPictureOpen_Ntf,
    ev::Ev_MT_BLL_ImChatroomPictureData_Ntf,
    ev::Ev_MT_BLL_ImChatroomPictureClose_Ntf,
    ev::Ev_MT_BLL_ImChatroomPictureFail_Ntf,
    ev::Ev_MT_BLL_ImQuantum_Ntf,
    ev::Ev_MT_BLL_ImNotifyOfflineFileMsgOverflow_Ntf,
};
const size_t ImTraits::kSubscriptionCount = std::size(ImTraits::kSubscriptions);
static_assert(std::size(ImTraits::kSubscriptions) == 72, "the IM set subscribes 72 names");

IMtApiIF* NewImApi(void*) { return new CMtImApi; }
IMtApiIF* NewImFSet(void*) { return new CMtImFSet; }

uint32_t CreateImObject(const TMtApiGuid& clsid, IMtApiIF** out, void* context) {
  return ImModule::CreateObject(clsid, out, context);
}

// ---- the entry functions' way in -------------------------------------------------------

MtImObjRefBase::MtImObjRefBase(uint32_t sessionId, const TMtApiGuid& iid)
    : ObjRefBase(sessionId, iid, &ImModule::QuerySessionIF) {}

// ---- module functions -------------------------------------------------------------------

extern "C" {

uint32_t ZrtMt_IMInit() { return ImModule::Start(); }
uint32_t ZrtMt_IMUninit() { return ImModule::Stop(); }
uint32_t ZrtMt_IMIsInited() { return ImModule::IsInited(); }
uint32_t IsImApiInited() { return ImModule::IsInited(); }
uint32_t ZrtMt_IMCreateInstance(uint32_t sessionId) { return ImModule::CreateInstance(sessionId); }
uint32_t ZrtMt_IMDestoryInstance(uint32_t sessionId) { return ImModule::DestroyInstance(sessionId); }
uint32_t CheckImSession(uint32_t sessionId) { return ImModule::CheckSession(sessionId); }
uint32_t SetImSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID, uint32_t sessionId,
                          const uint8_t* key, const uint16_t* keyLen, uint32_t keyType) {
  return ImModule::SetSessionInfo(tag, srcIID, dstNode, dstIID, sessionId, key, keyLen, keyType);
}
uint32_t SetImNotifyCallback(MtApiNotifyCallback cb) { return ImModule::SetNotifyCallback(cb); }
int mtimapiver() { return ImModule::PrintVersion(); }
void RegImApiCommand() {
  mtpkg::RegModule(ImTraits::kLogModule, ImTraits::kLogShort, ImTraits::kVersionCmd, &mtimapiver);
}

}  // extern "C"
