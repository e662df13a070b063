// IMtChat: the requests written by hand, those that take a struct or a text
// (the ones with scalar bodies only are rows of tables/im/commands_chat.tsv).
//
// Every request builds its records from the caller's struct, posts one
// message and answers the post's result (0 posted, 1 no session binding,
// 10500010 the platform refused it). A null struct or text answers 1 and
// posts nothing; so does a struct a converter refuses (an enumeration field
// outside its enumeration). Records that are logged go through
// DescribeRecord, which masks what is secret. The login carries the IM
// password: its line names the request only, and its record and the
// message's copy are wiped after the post.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "mtapi/apistruct_structim.h"
#include "mtchat.h"
#include "mtim_post.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpackage_bodies.h"
#include "structbase.pb.h"
#include "structim.pb.h"

namespace {

constexpr char kChatMdl[] = "MDL_MTAPI_IM";

// A text field of a caller's struct, up to its zero (or its end).
template <size_t N>
std::string ChatText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// The records of one text each.
int ChatSn(const TImSn_Api* src, mt::TImSn* dst) {
  dst->set_sn(ChatText(src->achSn));
  return 1;
}
int ChatNo(const TImNO_Api* src, mt::TImNO* dst) {
  dst->set_no(ChatText(src->achNo));
  return 1;
}

std::string Described(const google::protobuf::Message& rec) { return DescribeRecord(rec, {.single_line = true}); }

// A request without its struct or text: a WARN line, nothing posted, 1.
uint32_t ChatRefused(const char* method) {
  MT_LOG_WARN(kChatMdl, "[CMtChat::%s] no argument, not sent", method);
  return 1;
}

// The struct converted into *rec: false (a WARN line, nothing to post)
// without a struct or when the converter refuses a field.
template <class Api, class Rec>
bool ChatConvert(const char* method, const Api* arg, int (*conv)(const Api*, Rec*), Rec* rec) {
  if (arg == nullptr) {
    (void)ChatRefused(method);
    return false;
  }
  if (conv(arg, rec) != 1) {
    MT_LOG_WARN(kChatMdl, "[CMtChat::%s] a field is outside its enumeration, not sent", method);
    return false;
  }
  return true;
}


// The handle and the record converted from the caller's struct, under the
// name; 1 when nothing could be converted.
template <class Api, class Rec>
uint32_t ChatHandleAnd(const IMtObject& obj, const char* method, const char* name, uint32_t handle, const Api* arg,
                       int (*conv)(const Api*, Rec*)) {
  Rec rec;
  if (!ChatConvert(method, arg, conv, &rec)) return 1;
  const mt::TU32 h = mtpkg::U32Body(handle);
  return obj.PostBodies(name, &h, &rec);
}

}  // namespace

uint32_t ImPostRecords(const IMtObject& obj, const char* name,
                       std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const auto* b : bodies) msg.AddBody(*b);
  return obj.PostMsgToDispatch(msg);
}

uint32_t ImPostWiped(const IMtObject& obj, CMtMsg& msg, std::initializer_list<google::protobuf::Message*> bodies) {
  for (auto* b : bodies) msg.AddBody(*b);
  const uint32_t ret = obj.PostMsgToDispatch(msg);
  for (auto* b : bodies) MtWipeRecordTexts(*b, /*secret_only=*/false);
  for (uint32_t i = 0; i < msg.GetBodyCount(); ++i) MtWipeRecordTexts(*msg.GetBody(i), /*secret_only=*/false);
  return ret;
}

// ---- login ---------------------------------------------------------------------

uint32_t IMtChat::ImUserLoginReq(const TImUserLogin_Api* a0) {
  mt::TImUserLogin rec;
  if (!ChatConvert("ImUserLoginReq", a0, &Api2Pb_TImUserLogin, &rec)) {
    MtWipeRecordTexts(rec, /*secret_only=*/false);
    return 1;
  }
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_ImLogin_Req);
  const uint32_t ret = ImPostWiped(*this, msg, {&rec});
  MT_LOG_INFO(kChatMdl, "[CMtChat::ImUserLoginReq]");
  return ret;
}

// ---- self-definition -------------------------------------------------------------

uint32_t IMtChat::ImModifySelfDefInfoReq(uint32_t a0, const TImSelfDefInfo_Api* a1, const TImSelfDefPic_Api* a2) {
  mt::TImSelfDefInfo info;
  mt::TImSelfDefPic pic;
  if (!ChatConvert("ImModifySelfDefInfoReq", a1, &Api2Pb_TImSelfDefInfo, &info) ||
      !ChatConvert("ImModifySelfDefInfoReq", a2, &Api2Pb_TImSelfDefPic, &pic))
    return 1;
  const mt::TU32 h = mtpkg::U32Body(a0);
  return ImPostRecords(*this, ev::Ev_MT_BLL_ImModifySelfDefInfo_Req, {&h, &info, &pic});
}

uint32_t IMtChat::ImQueryUserSelfDefInfoReq(uint32_t a0, const TImNOList_Api* a1) {
  return ChatHandleAnd(*this, "ImQueryUserSelfDefInfoReq", ev::Ev_MT_BLL_ImQueryUserSelfDefInfo_Req, a0, a1,
                       &Api2Pb_TImNOList);
}

// ---- groups ------------------------------------------------------------------------

uint32_t IMtChat::ImQueryGroupInfoByGroupSnReq(uint32_t a0, const TImSn_Api* a1) {
  mt::TImSn sn;
  if (!ChatConvert("ImQueryGroupInfoByGroupSnReq", a1, &ChatSn, &sn)) return 1;
  const mt::TU32 h = mtpkg::U32Body(a0);
  const uint32_t ret = PostBodies(ev::Ev_MT_BLL_ImQueryGroupInfoByGroupSn_Req, &h, &sn);
  MT_LOG_INFO(kChatMdl, "[CMtChat::ImQueryGroupInfoByGroupSnReq]%s", Described(sn).c_str());
  return ret;
}

uint32_t IMtChat::ImAddGroupInfoReq(uint32_t a0, const TImGroupInfo_Api* a1) {
  return ChatHandleAnd(*this, "ImAddGroupInfoReq", ev::Ev_MT_BLL_ImAddGroupInfo_Req, a0, a1, &Api2Pb_TImGroupInfo);
}

uint32_t IMtChat::ImDelGroupInfoReq(uint32_t a0, const TImSn_Api* a1, BOOL32 a2) {
  mt::TImSn sn;
  if (!ChatConvert("ImDelGroupInfoReq", a1, &ChatSn, &sn)) return 1;
  const mt::TU32 h = mtpkg::U32Body(a0);
  mt::TBOOL32 flag;
  flag.set_value(a2 != 0);
  return ImPostRecords(*this, ev::Ev_MT_BLL_ImDelGroupInfo_Req, {&h, &sn, &flag});
}

uint32_t IMtChat::ImModifyGroupInfoReq(uint32_t a0, const TImGroupInfo_Api* a1) {
  return ChatHandleAnd(*this, "ImModifyGroupInfoReq", ev::Ev_MT_BLL_ImModifyGroupInfo_Req, a0, a1,
                       &Api2Pb_TImGroupInfo);
}

// ---- members -----------------------------------------------------------------------

uint32_t IMtChat::ImQueryMemberInfoByGroupSnReq(uint32_t a0, const TImSn_Api* a1) {
  if (a1 == nullptr) return ChatRefused("ImQueryMemberInfoByGroupSnReq");
  mt::TImSn sn;
  (void)ChatSn(a1, &sn);
  MT_LOG_INFO(kChatMdl, "[CMtChat::ImQueryMemberInfoByGroupSnReq] %s", Described(sn).c_str());
  const mt::TU32 h = mtpkg::U32Body(a0);
  return PostBodies(ev::Ev_MT_BLL_ImQueryMemberInfoByGroupSn_Req, &h, &sn);
}

uint32_t IMtChat::ImAddMemberInfoReq(uint32_t a0, const TImMemberInfo_Api* a1) {
  return ChatHandleAnd(*this, "ImAddMemberInfoReq", ev::Ev_MT_BLL_ImAddMemberInfo_Req, a0, a1,
                       &Api2Pb_TImMemberInfo);
}

uint32_t IMtChat::ImCopyMemberReq(uint32_t a0, const TImMemberInfo_Api* a1) {
  return ChatHandleAnd(*this, "ImCopyMemberReq", ev::Ev_MT_BLL_ImCopyMember_Req, a0, a1, &Api2Pb_TImMemberInfo);
}

uint32_t IMtChat::ImDelMemberInfoReq(uint32_t a0, const TImSn_Api* a1) {
  return ChatHandleAnd(*this, "ImDelMemberInfoReq", ev::Ev_MT_BLL_ImDelMemberInfo_Req, a0, a1, &ChatSn);
}

uint32_t IMtChat::ImModifyMemberInfoReq(uint32_t a0, const TImMemberInfo_Api* a1) {
  return ChatHandleAnd(*this, "ImModifyMemberInfoReq", ev::Ev_MT_BLL_ImModifyMemberInfo_Req, a0, a1,
                       &Api2Pb_TImMemberInfo);
}

uint32_t IMtChat::ImMoveMemberInfoReq(uint32_t a0, const TImMoveMember_Api* a1) {
  return ChatHandleAnd(*this, "ImMoveMemberInfoReq", ev::Ev_MT_BLL_ImMoveMemberInfo_Req, a0, a1,
                       &Api2Pb_TImMoveMember);
}

// ---- presence ----------------------------------------------------------------------

uint32_t IMtChat::ImQueryOnlineStateByGroupSnReq(uint32_t a0, const TImSn_Api* a1) {
  mt::TImSn sn;
  if (!ChatConvert("ImQueryOnlineStateByGroupSnReq", a1, &ChatSn, &sn)) return 1;
  const mt::TU32 h = mtpkg::U32Body(a0);
  const uint32_t ret = PostBodies(ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSn_Req, &h, &sn);
  MT_LOG_INFO(kChatMdl, "[CMtChat::ImQueryOnlineStateByGroupSnReq] %s", Described(sn).c_str());
  return ret;
}

uint32_t IMtChat::ImQueryOnlineStateByGroupSnExReq(uint32_t a0, const TImSn_Api* a1) {
  mt::TImSn sn;
  if (!ChatConvert("ImQueryOnlineStateByGroupSnExReq", a1, &ChatSn, &sn)) return 1;
  const mt::TU32 h = mtpkg::U32Body(a0);
  const uint32_t ret = PostBodies(ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnEx_Req, &h, &sn);
  MT_LOG_INFO(kChatMdl, "[CMtChat::ImQueryOnlineStateByGroupSnExReq] %s", Described(sn).c_str());
  return ret;
}

uint32_t IMtChat::ImModifySelfStateReq(uint32_t a0, const TImSetUserState_Api* a1) {
  mt::TImSetUserState state;
  if (!ChatConvert("ImModifySelfStateReq", a1, &Api2Pb_TImSetUserState, &state)) return 1;
  const mt::TU32 h = mtpkg::U32Body(a0);
  const uint32_t ret = PostBodies(ev::Ev_MT_BLL_ImModifySelfState_Req, &h, &state);
  MT_LOG_INFO(kChatMdl, "[CMtChat::ImModifySelfStateReq] %s", Described(state).c_str());
  return ret;
}

uint32_t IMtChat::ImGetUsersStateReq(uint32_t a0, const TImNOList_Api* a1) {
  mt::TImNOList list;
  if (!ChatConvert("ImGetUsersStateReq", a1, &Api2Pb_TImNOList, &list)) return 1;
  const mt::TU32 h = mtpkg::U32Body(a0);
  const uint32_t ret = PostBodies(ev::Ev_MT_BLL_ImGetUsersState_Req, &h, &list);
  MT_LOG_INFO(kChatMdl, "[CMtChat::ImGetUsersStateReq]%s", Described(list).c_str());
  return ret;
}

uint32_t IMtChat::ImGetUsersStateExReq(uint32_t a0, const TImNOList_Api* a1) {
  mt::TImNOList list;
  if (!ChatConvert("ImGetUsersStateExReq", a1, &Api2Pb_TImNOList, &list)) return 1;
  const mt::TU32 h = mtpkg::U32Body(a0);
  const uint32_t ret = PostBodies(ev::Ev_MT_BLL_ImGetUsersStateEx_Req, &h, &list);
  MT_LOG_INFO(kChatMdl, "[CMtChat::ImGetUsersStateExReq] handle:%d, %s", int(a0), Described(list).c_str());
  return ret;
}

uint32_t IMtChat::ImTempSubscribeReq(uint32_t a0, const TImNO_Api* a1) {
  return ChatHandleAnd(*this, "ImTempSubscribeReq", ev::Ev_MT_BLL_ImTempSubscribe_Req, a0, a1, &ChatNo);
}

uint32_t IMtChat::ImUnTempSubscribeReq(uint32_t a0, const TImNO_Api* a1) {
  return ChatHandleAnd(*this, "ImUnTempSubscribeReq", ev::Ev_MT_BLL_ImUnTempSubscribe_Req, a0, a1, &ChatNo);
}

uint32_t IMtChat::ImGetFriendConferenceReq(uint32_t a0, const TImNO_Api* a1) {
  return ChatHandleAnd(*this, "ImGetFriendConferenceReq", ev::Ev_MT_BLL_ImGetFriendConference_Req, a0, a1, &ChatNo);
}

uint32_t IMtChat::ImGetOrganizationStateReq(uint32_t a0, const char* a1) {
  if (a1 == nullptr) return ChatRefused("ImGetOrganizationStateReq");
  mt::TString text;
  text.set_value(a1);
  MT_LOG_INFO(kChatMdl, "[CMtChat::ImGetOrganizationStateReq]%s", Described(text).c_str());
  const mt::TU32 h = mtpkg::U32Body(a0);
  return PostBodies(ev::Ev_MT_BLL_ImGetOrganizationState_Req, &h, &text);
}

// ---- messages and typing -----------------------------------------------------------

uint32_t IMtChat::ImSendP2PMessageReq(uint32_t a0, const TImP2PChatMessage_Api* a1) {
  mt::TImP2PChatMessage chat;
  if (!ChatConvert("ImSendP2PMessageReq", a1, &Api2Pb_TImP2PChatMessage, &chat)) return 1;
  const mt::TU32 h = mtpkg::U32Body(a0);
  const uint32_t ret = PostBodies(ev::Ev_MT_BLL_ImSendP2PMessage_Req, &h, &chat);
  MT_LOG_INFO(kChatMdl, "[CMtChat::ImSendP2PMessageReq]%d", int(a1->dwContextid));
  return ret;
}

uint32_t IMtChat::ImSendCharStateReq(uint32_t a0, const TImCharState_Api* a1) {
  mt::TImCharState state;
  if (!ChatConvert("ImSendCharStateReq", a1, &Api2Pb_TImCharState, &state)) return 1;
  const mt::TU32 h = mtpkg::U32Body(a0);
  const uint32_t ret = PostBodies(ev::Ev_MT_BLL_ImSendCharState_Req, &h, &state);
  MT_LOG_DEBUG(kChatMdl, "[CMtChat::ImSendCharStateReq]%s", Described(state).c_str());
  return ret;
}

uint32_t IMtChat::ImSendSplashReq(uint32_t a0, const TImSplash_Api* a1) {
  return ChatHandleAnd(*this, "ImSendSplashReq", ev::Ev_MT_BLL_ImSendSplash_Req, a0, a1, &Api2Pb_TImSplash);
}

// ---- chat rooms --------------------------------------------------------------------

uint32_t IMtChat::SendRoomReq(uint32_t handle, uint32_t value, const char* roomId, const char* name) {
  const mt::TU32 h = mtpkg::U32Body(handle);
  const mt::TU32 v = mtpkg::U32Body(value);
  mt::TRoomId room;
  room.set_roomid(roomId);
  return ImPostRecords(*this, name, {&h, &v, &room});
}

uint32_t IMtChat::ImMulitChatCreateReq(uint32_t a0, const TImMultiChatCreateInfo_Api* a1) {
  return ChatHandleAnd(*this, "ImMulitChatCreateReq", ev::Ev_MT_BLL_ImMulitChatCreate_Req, a0, a1,
                       &Api2Pb_TImMulitChatCreateInfo);
}

uint32_t IMtChat::ImMulitChatDestroyReq(uint32_t a0, uint32_t a1, const TRoomId_Api* a2) {
  if (a2 == nullptr) return ChatRefused("ImMulitChatDestroyReq");
  return SendRoomReq(a0, a1, ChatText(a2->achRoomId).c_str(), ev::Ev_MT_BLL_ImMulitChatDestroy_Req);
}

uint32_t IMtChat::ImMulitChatAddMemberReq(uint32_t a0, const TImMultiChatMemberInfo_Api* a1) {
  return ChatHandleAnd(*this, "ImMulitChatAddMemberReq", ev::Ev_MT_BLL_ImMulitChatAddMember_Req, a0, a1,
                       &Api2Pb_MulitChatAddMember);
}

uint32_t IMtChat::ImMulitChatDelMemberReq(uint32_t a0, const TImMultiChatMemberInfo_Api* a1) {
  return ChatHandleAnd(*this, "ImMulitChatDelMemberReq", ev::Ev_MT_BLL_ImMulitChatDelMember_Req, a0, a1,
                       &Api2Pb_MulitChatAddMember);
}

uint32_t IMtChat::ImMulitChatQuitReq(uint32_t a0, uint32_t a1, const TRoomId_Api* a2) {
  if (a2 == nullptr) return ChatRefused("ImMulitChatQuitReq");
  return SendRoomReq(a0, a1, ChatText(a2->achRoomId).c_str(), ev::Ev_MT_BLL_ImMulitChatQuit_Req);
}

uint32_t IMtChat::ImMulitChatGetRostersReq(uint32_t a0, uint32_t a1, const TRoomId_Api* a2) {
  if (a2 == nullptr) return ChatRefused("ImMulitChatGetRostersReq");
  return SendRoomReq(a0, a1, ChatText(a2->achRoomId).c_str(), ev::Ev_MT_BLL_ImMulitChatGetRosters_Req);
}

uint32_t IMtChat::ImSendMulitSMSReq(uint32_t a0, const TImMultiChatMessage_Api* a1) {
  return ChatHandleAnd(*this, "ImSendMulitSMSReq", ev::Ev_MT_BLL_ImSendMulitSMS_Req, a0, a1,
                       &Api2Pb_TImMultiChatMessage);
}

uint32_t IMtChat::ImSetChatroomReq(uint32_t a0, const TImChatRoomInfo_Api* a1) {
  return ChatHandleAnd(*this, "ImSetChatroomReq", ev::Ev_MT_BLL_ImSetChatroom_Req, a0, a1, &Api2Pb_TImChatRoomInfo);
}

uint32_t IMtChat::ImQueryEnterSavedPersistentChatroomsReq(uint32_t a0, const TPersistentChatroomList_Api* a1) {
  return ChatHandleAnd(*this, "ImQueryEnterSavedPersistentChatroomsReq",
                       ev::Ev_MT_BLL_ImQueryEnterSavedPersistentChatrooms_Req, a0, a1,
                       &Api2Pb_TPersistentChatroomList);
}

uint32_t IMtChat::ImScreenChatromReq(uint32_t a0, const TImScreenChatroom_Api* a1) {
  return ChatHandleAnd(*this, "ImScreenChatromReq", ev::Ev_MT_BLL_ImScreenChatrom_Req, a0, a1,
                       &Api2Pb_TImScreenChatroom);
}

uint32_t IMtChat::ImScreenChatromRReq(uint32_t a0, const TImScreenChatroomR_Api* a1) {
  return ChatHandleAnd(*this, "ImScreenChatromRReq", ev::Ev_MT_BLL_ImScreenChatromR_Req, a0, a1,
                       &Api2Pb_TImScreenChatroomR);
}

// ---- configuration and contacts ----------------------------------------------------

uint32_t IMtChat::ImConfigReq(uint32_t a0, const TImCustomCfg_Api* a1) {
  return ChatHandleAnd(*this, "ImConfigReq", ev::Ev_MT_BLL_ImConfig_Req, a0, a1, &Api2Pb_TImCustomCfg);
}

uint32_t IMtChat::ImBatchAddContactsReq(uint32_t a0, const TBatchAddContacts_Api* a1) {
  return ChatHandleAnd(*this, "ImBatchAddContactsReq", ev::Ev_MT_BLL_ImBatchAddContacts_Req, a0, a1,
                       &Api2Pb_TBatchAddContacts);
}

uint32_t IMtChat::ImBatchDelContactsReq(uint32_t a0, const TBatchDelContacts_Api* a1) {
  return ChatHandleAnd(*this, "ImBatchDelContactsReq", ev::Ev_MT_BLL_ImBatchDelContacts_Req, a0, a1,
                       &Api2Pb_TBatchDelContacts);
}

uint32_t IMtChat::ImBatchMoveContactsReq(uint32_t a0, const TBatchMoveContacts_Api* a1) {
  return ChatHandleAnd(*this, "ImBatchMoveContactsReq", ev::Ev_MT_BLL_ImBatchMoveContacts_Req, a0, a1,
                       &Api2Pb_TBatchMoveContacts);
}
