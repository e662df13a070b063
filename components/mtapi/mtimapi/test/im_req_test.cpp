// The chat object's requests and the file-transfer object through the IM
// entry functions, on the real API with session 1 logged in at the fake
// access application: a row per request (what it posts, its bodies in
// order), a row per refused null argument, a row per file-transfer handler
// and the login's safe form (no password in the log, its copies wiped).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "im_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/mtapi_im.h"
#include "mtchat.h"
#include "mtim_objref.h"
#include "mtim_post.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"

namespace im_req_test {

using objtest::CmdRow;
using objtest::Put;
using objtest::Zeroed;
using objtest::NtfRow;
using objtest::ObjEvent;

constexpr uint32_t kSid = 1;

// The first datum of the IM events: error, handle, value, text, and the
// 64-bit value at byte 272.
constexpr size_t kCommLen = 280;
uint64_t QwParam(const std::vector<uint8_t>& d) {
  uint64_t v = 0;
  EXPECT_EQ(d.size(), kCommLen);
  if (d.size() == kCommLen) std::memcpy(&v, d.data() + 272, sizeof v);
  return v;
}

class ImReqTest : public imtest::ImApiTest {};

// ---- the chat object's requests ---------------------------------------------------

TEST_F(ImReqTest, EveryChatRequestPostsItsMessageWithItsBodiesInOrder) {
  auto sn = Zeroed<TImSn_Api>();
  Put(sn->achSn, "g-17");
  auto no = Zeroed<TImNO_Api>();
  Put(no->achNo, "bob@localhost");
  auto room = Zeroed<TRoomId_Api>();
  Put(room->achRoomId, "r1@conference.localhost");
  auto nos = Zeroed<TImNOList_Api>();
  nos->dwArrayCount = 2;
  Put(nos->atArray[0], "a@localhost");
  Put(nos->atArray[1], "b@localhost");
  auto group = Zeroed<TImGroupInfo_Api>();
  Put(group->achGroupsn, "g-2");
  Put(group->achGroupname, "Friends");
  auto member = Zeroed<TImMemberInfo_Api>();
  auto move = Zeroed<TImMoveMember_Api>();
  auto state = Zeroed<TImSetUserState_Api>();
  Put(state->achNo, "alice@localhost");
  state->emState = 2;
  auto chat = Zeroed<TImP2PChatMessage_Api>();
  Put(chat->achDstno, "bob@localhost");
  chat->dwContextid = 31;
  chat->tMessagebuf.wMsglen = 3;
  std::memcpy(chat->tMessagebuf.achMgsbody, "h\0i", 3);
  auto create = Zeroed<TImMultiChatCreateInfo_Api>();
  Put(create->achChatname, "Team");
  auto roomMembers = Zeroed<TImMultiChatMemberInfo_Api>();
  Put(roomMembers->tRoomid, "r2");
  auto sms = Zeroed<TImMultiChatMessage_Api>();
  auto roomInfo = Zeroed<TImChatRoomInfo_Api>();
  auto persistent = Zeroed<TPersistentChatroomList_Api>();
  auto typing = Zeroed<TImCharState_Api>();
  Put(typing->achPeerno, "bob@localhost");
  auto splash = Zeroed<TImSplash_Api>();
  auto cfg = Zeroed<TImCustomCfg_Api>();
  auto screen = Zeroed<TImScreenChatroom_Api>();
  auto batchAdd = Zeroed<TBatchAddContacts_Api>();
  auto batchDel = Zeroed<TBatchDelContacts_Api>();
  auto batchMove = Zeroed<TBatchMoveContacts_Api>();
  auto info = Zeroed<TImSelfDefInfo_Api>();
  auto pic = Zeroed<TImSelfDefPic_Api>();
  auto screenR = Zeroed<TImScreenChatroomR_Api>();
  screenR->dwCount = 2;
  Put(screenR->achRoomids[0], "x1");
  Put(screenR->achRoomids[1], "x2");

  const std::vector<mtbustest::Body> h2 = {{"mt.TU32", "value: 2"}};
  auto with = [&](mtbustest::Body b) {
    std::vector<mtbustest::Body> v = h2;
    v.push_back(std::move(b));
    return v;
  };
  const CmdRow rows[] = {
      {"time zone: no body", [] { return ZrtMt_ImModifyTimeZoneCmd(kSid); }, 0, ev::Ev_MT_BLL_ImModifyTimeZone_Cmd, {}, 0},
      {"chat rooms available: no body", [] { return ZrtMt_ImGetChatroomAvailableRtReq(kSid); }, 0,
       ev::Ev_MT_BLL_HD_GetImChatroomAvailableRt_Req, {}, 0},
      {"logout", [] { return ZrtMt_ImLogOutCmd(2, kSid); }, 0, ev::Ev_MT_BLL_ImLogOut_Cmd, h2, 1},
      {"self definition", [] { return ZrtMt_ImQuerySelfDefInfoReq(2, kSid); }, 0, ev::Ev_MT_BLL_ImQuerySelfDefInfo_Req,
       h2, 1},
      {"modify self definition", [&] { return ZrtMt_ImModifySelfDefInfoReq(2, info.get(), pic.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImModifySelfDefInfo_Req, {h2[0], {"mt.TImSelfDefInfo", ""}, {"mt.TImSelfDefPic", ""}}, 3},
      {"users' self definition", [&] { return ZrtMt_ImQueryUserSelfDefInfoReq(2, nos.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImQueryUserSelfDefInfo_Req, with({"mt.TImNOList", "array_count: 2 array { no: 'a@localhost' } array { no: 'b@localhost' }"}), 2},
      {"groups", [] { return ZrtMt_ImQueryGroupInfoReq(2, kSid); }, 0, ev::Ev_MT_BLL_ImQueryGroupInfo_Req, h2, 1},
      {"sub-groups", [&] { return ZrtMt_ImQueryGroupInfoByGroupSnReq(2, sn.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImQueryGroupInfoByGroupSn_Req, with({"mt.TImSn", "sn: 'g-17'"}), 2},
      {"add group", [&] { return ZrtMt_ImAddGroupInfoReq(2, group.get(), kSid); }, 0, ev::Ev_MT_BLL_ImAddGroupInfo_Req,
       with({"mt.TImGroupInfo", "groupsn: 'g-2' groupname: 'Friends'"}), 2},
      {"delete group, flag 5 is true", [&] { return ZrtMt_ImDelGroupInfoReq(2, sn.get(), 5, kSid); }, 0,
       ev::Ev_MT_BLL_ImDelGroupInfo_Req, {h2[0], {"mt.TImSn", "sn: 'g-17'"}, {"mt.TBOOL32", "value: true"}}, 3},
      {"modify group", [&] { return ZrtMt_ImModifyGroupInfoReq(2, group.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImModifyGroupInfo_Req, with({"mt.TImGroupInfo", "groupname: 'Friends'"}), 2},
      {"members of a group", [&] { return ZrtMt_ImQueryMemberInfoByGroupSnReq(2, sn.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImQueryMemberInfoByGroupSn_Req, with({"mt.TImSn", "sn: 'g-17'"}), 2},
      {"add member", [&] { return ZrtMt_ImAddMemberInfoReq(2, member.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImAddMemberInfo_Req, with({"mt.TImMemberInfo", ""}), 2},
      {"copy member", [&] { return ZrtMt_ImCopyMemberReq(2, member.get(), kSid); }, 0, ev::Ev_MT_BLL_ImCopyMember_Req,
       with({"mt.TImMemberInfo", ""}), 2},
      {"delete member", [&] { return ZrtMt_ImDelMemberInfoReq(2, sn.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImDelMemberInfo_Req, with({"mt.TImSn", "sn: 'g-17'"}), 2},
      {"modify member", [&] { return ZrtMt_ImModifyMemberInfoReq(2, member.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImModifyMemberInfo_Req, with({"mt.TImMemberInfo", ""}), 2},
      {"move member", [&] { return ZrtMt_ImMoveMemberInfoReq(2, move.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImMoveMemberInfo_Req, with({"mt.TImMoveMember", ""}), 2},
      {"online states", [&] { return ZrtMt_ImQueryOnlineStateByGroupSnReq(2, sn.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSn_Req, with({"mt.TImSn", "sn: 'g-17'"}), 2},
      {"extended online states", [&] { return ZrtMt_ImQueryOnlineStateByGroupSnExReq(2, sn.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnEx_Req, with({"mt.TImSn", "sn: 'g-17'"}), 2},
      {"own state", [&] { return ZrtMt_ImModifySelfStateReq(2, state.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImModifySelfState_Req, with({"mt.TImSetUserState", "no: 'alice@localhost' state: em_state_leave"}), 2},
      {"one-to-one message, its bytes whole", [&] { return ZrtMt_ImSendP2PMessageReq(2, chat.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImSendP2PMessage_Req,
       with({"mt.TImP2PChatMessage", "dstno: 'bob@localhost' contextid: 31 messagebuf { msglen: 3 mgsbody: 'h\\000i' }"}), 2},
      {"create room", [&] { return ZrtMt_ImMulitChatCreateReq(2, create.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImMulitChatCreate_Req, with({"mt.TImMulitChatCreateInfo", "chatname: 'Team'"}), 2},
      {"destroy room", [&] { return ZrtMt_ImMulitChatDestroyReq(2, 9, room.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImMulitChatDestroy_Req,
       {h2[0], {"mt.TU32", "value: 9"}, {"mt.TRoomId", "roomid: 'r1@conference.localhost'"}}, 3},
      {"add room members", [&] { return ZrtMt_ImMulitChatAddMemberReq(2, roomMembers.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImMulitChatAddMember_Req, with({"mt.TImMultiChatMemberInfo", ""}), 2},
      {"remove room members", [&] { return ZrtMt_ImMulitChatDelMemberReq(2, roomMembers.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImMulitChatDelMember_Req, with({"mt.TImMultiChatMemberInfo", ""}), 2},
      {"quit room: handle, value, room in order", [&] { return ZrtMt_ImMulitChatQuitReq(2, 9, room.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImMulitChatQuit_Req,
       {h2[0], {"mt.TU32", "value: 9"}, {"mt.TRoomId", "roomid: 'r1@conference.localhost'"}}, 3},
      {"room message", [&] { return ZrtMt_ImSendMulitSMSReq(2, sms.get(), kSid); }, 0, ev::Ev_MT_BLL_ImSendMulitSMS_Req,
       with({"mt.TImMultiChatMessage", ""}), 2},
      {"clear folder", [] { return ZrtMt_ImClearDirReq(2, kSid); }, 0, ev::Ev_MT_BLL_ImClearDir_Req, h2, 1},
      {"log in again", [] { return ZrtMt_ImRetryLoginCmd(2, kSid); }, 0, ev::Ev_MT_BLL_ImRetryLogin_Cmd, h2, 1},
      {"read flag", [] { return ZrtMt_ImSetChatroomMessagesReadFlagReq(2, kSid); }, 0,
       ev::Ev_MT_BLL_ImSetChatroomMessagesReadFlag_Req, h2, 1},
      {"users' states", [&] { return ZrtMt_ImGetUsersStateReq(2, nos.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImGetUsersState_Req, with({"mt.TImNOList", "array_count: 2 array { no: 'a@localhost' } array { no: 'b@localhost' }"}), 2},
      {"users' extended states", [&] { return ZrtMt_ImGetUsersStateExReq(2, nos.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImGetUsersStateEx_Req, with({"mt.TImNOList", "array_count: 2 array { no: 'a@localhost' } array { no: 'b@localhost' }"}), 2},
      {"set room", [&] { return ZrtMt_ImSetChatroomReq(2, roomInfo.get(), kSid); }, 0, ev::Ev_MT_BLL_ImSetChatroom_Req,
       with({"mt.TImChatRoomInfo", ""}), 2},
      {"saved rooms", [&] { return ZrtMt_ImQueryEnterSavedPersistentChatroomsReq(2, persistent.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImQueryEnterSavedPersistentChatrooms_Req, with({"mt.TPersistentChatroomList", ""}), 2},
      {"ready", [] { return ZrtMt_ImSetReadyReq(2, kSid); }, 0, ev::Ev_MT_BLL_ImSetReady_Req, h2, 1},
      {"typing state", [&] { return ZrtMt_ImSendCharStateReq(2, typing.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImSendCharState_Req, with({"mt.TImCharState", "peerno: 'bob@localhost'"}), 2},
      {"splash", [&] { return ZrtMt_ImSendSplashReq(2, splash.get(), kSid); }, 0, ev::Ev_MT_BLL_ImSendSplash_Req,
       with({"mt.TImSplash", ""}), 2},
      {"configuration", [&] { return ZrtMt_ImConfigReq(2, cfg.get(), kSid); }, 0, ev::Ev_MT_BLL_ImConfig_Req,
       with({"mt.TImCustomCfg", ""}), 2},
      {"screen a room", [&] { return ZrtMt_ImScreenChatromReq(2, screen.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImScreenChatrom_Req, with({"mt.TImScreenChatroom", ""}), 2},
      {"screened rooms", [] { return ZrtMt_ImGetScreenedChatromsReq(2, kSid); }, 0,
       ev::Ev_MT_BLL_ImGetScreenedChatroms_Req, h2, 1},
      {"server time", [] { return ZrtMt_ImGetServerTimeReq(2, kSid); }, 0, ev::Ev_MT_BLL_ImGetServerTime_Req, h2, 1},
      {"room rosters", [&] { return ZrtMt_ImMulitChatGetRostersReq(2, 4, room.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImMulitChatGetRosters_Req,
       {h2[0], {"mt.TU32", "value: 4"}, {"mt.TRoomId", "roomid: 'r1@conference.localhost'"}}, 3},
      {"friend's conference", [&] { return ZrtMt_ImGetFriendConferenceReq(2, no.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImGetFriendConference_Req, with({"mt.TImNO", "no: 'bob@localhost'"}), 2},
      {"subscribe for a while", [&] { return ZrtMt_ImTempSubscribeReq(2, no.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImTempSubscribe_Req, with({"mt.TImNO", "no: 'bob@localhost'"}), 2},
      {"end it", [&] { return ZrtMt_ImUnTempSubscribeReq(2, no.get(), kSid); }, 0, ev::Ev_MT_BLL_ImUnTempSubscribe_Req,
       with({"mt.TImNO", "no: 'bob@localhost'"}), 2},
      {"add contacts", [&] { return ZrtMt_ImBatchAddContactsReq(2, batchAdd.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImBatchAddContacts_Req, with({"mt.TBatchAddContacts", ""}), 2},
      {"delete contacts", [&] { return ZrtMt_ImBatchDelContactsReq(2, batchDel.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImBatchDelContacts_Req, with({"mt.TBatchDelContacts", ""}), 2},
      {"move contacts", [&] { return ZrtMt_ImBatchMoveContactsReq(2, batchMove.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImBatchMoveContacts_Req, with({"mt.TBatchMoveContacts", ""}), 2},
      {"organisation state", [] { return ZrtMt_ImGetOrganizationStateReq(2, "dept-1", kSid); }, 0,
       ev::Ev_MT_BLL_ImGetOrganizationState_Req, with({"mt.TString", "value: 'dept-1'"}), 2},
      {"screen several rooms", [&] { return ZrtMt_ImScreenChatromRReq(2, screenR.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImScreenChatromR_Req, with({"mt.TImScreenChatroomR", "roomids: 'x1' roomids: 'x2' count: 2"}), 2},
      {"held rooms", [] { return ZrtMt_ImGetHoldPersistentRoomReq(2, kSid); }, 0,
       ev::Ev_MT_BLL_ImGetHoldPersistentRoom_Req, h2, 1},
      {"a session without an IM set", [] { return ZrtMt_ImGetServerTimeReq(2, 9); }, 1, ""},
  };
  RunCmdRows(rows);
}

// Lists reach the bus clipped to the struct's capacity, whatever count the
// caller gives: 21 numbers give 20, 20 room ids to screen give 16.
TEST_F(ImReqTest, CountsAboveTheCapacityAreClippedToTheRecords) {
  auto nos = Zeroed<TImNOList_Api>();
  nos->dwArrayCount = 21;
  for (int i = 0; i < 20; ++i) Put(nos->atArray[i], "u" + std::to_string(i) + "@localhost");
  auto screenR = Zeroed<TImScreenChatroomR_Api>();
  screenR->bScreen = 1;
  screenR->dwCount = 20;
  for (int i = 0; i < 16; ++i) Put(screenR->achRoomids[i], "room" + std::to_string(i));
  auto batchDel = Zeroed<TBatchDelContacts_Api>();
  batchDel->dwBatchcontactsNum = 65;
  const CmdRow rows[] = {
      {"21 numbers", [&] { return ZrtMt_ImGetUsersStateReq(2, nos.get(), kSid); }, 0, ev::Ev_MT_BLL_ImGetUsersState_Req,
       {}, 2,
       [](const CMtMsg& m) {
         const auto* list = m.GetBody<mt::TImNOList>(1);
         ASSERT_NE(list, nullptr);
         EXPECT_EQ(list->array_size(), 20);
         EXPECT_EQ(list->array(19).no(), "u19@localhost");
       }},
      {"20 rooms to screen", [&] { return ZrtMt_ImScreenChatromRReq(2, screenR.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImScreenChatromR_Req, {}, 2,
       [](const CMtMsg& m) {
         const auto* r = m.GetBody<mt::TImScreenChatroomR>(1);
         ASSERT_NE(r, nullptr);
         EXPECT_EQ(r->roomids_size(), 16);
         EXPECT_EQ(r->count(), 16u);
         EXPECT_EQ(r->roomids(15), "room15");
       }},
      {"65 contacts to delete", [&] { return ZrtMt_ImBatchDelContactsReq(2, batchDel.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImBatchDelContacts_Req, {}, 2,
       [](const CMtMsg& m) {
         const auto* r = m.GetBody<mt::TBatchDelContacts>(1);
         ASSERT_NE(r, nullptr);
         EXPECT_EQ(r->batchcontacts_size(), 64);
       }},
  };
  RunCmdRows(rows);
}

// A null struct or text answers 1 and posts nothing; so does a struct whose
// enumeration field the record cannot hold.
TEST_F(ImReqTest, ANullOrRefusedArgumentAnswersOneAndPostsNothing) {
  auto info = Zeroed<TImSelfDefInfo_Api>();
  auto badState = Zeroed<TImSetUserState_Api>();
  badState->emState = 999;
  const CmdRow rows[] = {
      {"login", [] { return ZrtMt_ImUserLoginReq(nullptr, kSid); }, 1, ""},
      {"self definition without a picture", [&] { return ZrtMt_ImModifySelfDefInfoReq(2, info.get(), nullptr, kSid); },
       1, ""},
      {"self definition without info", [] { return ZrtMt_ImModifySelfDefInfoReq(2, nullptr, nullptr, kSid); }, 1, ""},
      {"users' self definition", [] { return ZrtMt_ImQueryUserSelfDefInfoReq(2, nullptr, kSid); }, 1, ""},
      {"sub-groups", [] { return ZrtMt_ImQueryGroupInfoByGroupSnReq(2, nullptr, kSid); }, 1, ""},
      {"add group", [] { return ZrtMt_ImAddGroupInfoReq(2, nullptr, kSid); }, 1, ""},
      {"delete group", [] { return ZrtMt_ImDelGroupInfoReq(2, nullptr, 1, kSid); }, 1, ""},
      {"modify group", [] { return ZrtMt_ImModifyGroupInfoReq(2, nullptr, kSid); }, 1, ""},
      {"members of a group", [] { return ZrtMt_ImQueryMemberInfoByGroupSnReq(2, nullptr, kSid); }, 1, ""},
      {"add member", [] { return ZrtMt_ImAddMemberInfoReq(2, nullptr, kSid); }, 1, ""},
      {"copy member", [] { return ZrtMt_ImCopyMemberReq(2, nullptr, kSid); }, 1, ""},
      {"delete member", [] { return ZrtMt_ImDelMemberInfoReq(2, nullptr, kSid); }, 1, ""},
      {"modify member", [] { return ZrtMt_ImModifyMemberInfoReq(2, nullptr, kSid); }, 1, ""},
      {"move member", [] { return ZrtMt_ImMoveMemberInfoReq(2, nullptr, kSid); }, 1, ""},
      {"online states", [] { return ZrtMt_ImQueryOnlineStateByGroupSnReq(2, nullptr, kSid); }, 1, ""},
      {"extended online states", [] { return ZrtMt_ImQueryOnlineStateByGroupSnExReq(2, nullptr, kSid); }, 1, ""},
      {"own state", [] { return ZrtMt_ImModifySelfStateReq(2, nullptr, kSid); }, 1, ""},
      {"own state outside its enumeration", [&] { return ZrtMt_ImModifySelfStateReq(2, badState.get(), kSid); }, 1, ""},
      {"message", [] { return ZrtMt_ImSendP2PMessageReq(2, nullptr, kSid); }, 1, ""},
      {"create room", [] { return ZrtMt_ImMulitChatCreateReq(2, nullptr, kSid); }, 1, ""},
      {"destroy room", [] { return ZrtMt_ImMulitChatDestroyReq(2, 1, nullptr, kSid); }, 1, ""},
      {"add room members", [] { return ZrtMt_ImMulitChatAddMemberReq(2, nullptr, kSid); }, 1, ""},
      {"remove room members", [] { return ZrtMt_ImMulitChatDelMemberReq(2, nullptr, kSid); }, 1, ""},
      {"quit room", [] { return ZrtMt_ImMulitChatQuitReq(2, 1, nullptr, kSid); }, 1, ""},
      {"room message", [] { return ZrtMt_ImSendMulitSMSReq(2, nullptr, kSid); }, 1, ""},
      {"users' states", [] { return ZrtMt_ImGetUsersStateReq(2, nullptr, kSid); }, 1, ""},
      {"users' extended states", [] { return ZrtMt_ImGetUsersStateExReq(2, nullptr, kSid); }, 1, ""},
      {"set room", [] { return ZrtMt_ImSetChatroomReq(2, nullptr, kSid); }, 1, ""},
      {"saved rooms", [] { return ZrtMt_ImQueryEnterSavedPersistentChatroomsReq(2, nullptr, kSid); }, 1, ""},
      {"typing state", [] { return ZrtMt_ImSendCharStateReq(2, nullptr, kSid); }, 1, ""},
      {"splash", [] { return ZrtMt_ImSendSplashReq(2, nullptr, kSid); }, 1, ""},
      {"configuration", [] { return ZrtMt_ImConfigReq(2, nullptr, kSid); }, 1, ""},
      {"screen a room", [] { return ZrtMt_ImScreenChatromReq(2, nullptr, kSid); }, 1, ""},
      {"room rosters", [] { return ZrtMt_ImMulitChatGetRostersReq(2, 1, nullptr, kSid); }, 1, ""},
      {"friend's conference", [] { return ZrtMt_ImGetFriendConferenceReq(2, nullptr, kSid); }, 1, ""},
      {"subscribe for a while", [] { return ZrtMt_ImTempSubscribeReq(2, nullptr, kSid); }, 1, ""},
      {"end it", [] { return ZrtMt_ImUnTempSubscribeReq(2, nullptr, kSid); }, 1, ""},
      {"add contacts", [] { return ZrtMt_ImBatchAddContactsReq(2, nullptr, kSid); }, 1, ""},
      {"delete contacts", [] { return ZrtMt_ImBatchDelContactsReq(2, nullptr, kSid); }, 1, ""},
      {"move contacts", [] { return ZrtMt_ImBatchMoveContactsReq(2, nullptr, kSid); }, 1, ""},
      {"organisation state", [] { return ZrtMt_ImGetOrganizationStateReq(2, nullptr, kSid); }, 1, ""},
      {"screen several rooms", [] { return ZrtMt_ImScreenChatromRReq(2, nullptr, kSid); }, 1, ""},
      {"send a file", [] { return ZrtMt_ImSendFileReq(2, nullptr, kSid); }, 1, ""},
      {"save path", [] { return ZrtMt_ImSetFileSavePathReq(2, nullptr, kSid); }, 1, ""},
      {"send a file into a room", [] { return ZrtMt_ImSendGroupChatFileReq(2, nullptr, kSid); }, 1, ""},
      {"temporary path", [] { return ZrtMt_ImIosSetTempPathCmd(2, nullptr, kSid); }, 1, ""},
  };
  RunCmdRows(rows);
}

// The login carries the IM password: it reaches the bus, its line names the
// request only, and no line of the log carries the password.
TEST_F(ImReqTest, TheLoginPostsThePasswordButLogsItsNameOnly) {
  constexpr char kPwd[] = "Im-login-secret-5151";
  auto login = Zeroed<TImUserLogin_Api>();
  Put(login->achNo, "alice@localhost");
  Put(login->achUserpwd, kPwd);
  login->byPwdlen = sizeof kPwd - 1;
  Put(login->achResource, "pc");
  login->wPort = 5222;
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "im_login_log.txt", {{"MDL_MTAPI_IM", "mtapi_im"}},
                                 [this] { bus_.RunUntilIdle(); });
  ASSERT_EQ(ZrtMt_ImUserLoginReq(login.get(), kSid), 0u);
  log.Stop();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImLogin_Req,
                           {{"mt.TImUserLogin", std::string("no: 'alice@localhost' resource: 'pc' port: 5222 userpwd: '") +
                                                    kPwd + "'"}},
                           1));
  const std::string text = log.Text();
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtChat::ImUserLoginReq]")) << text;
  EXPECT_EQ(text.find(kPwd), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
}

// The login's post leaves no copy of the password: the record it converted
// and the message's copy of it are wiped once the message is posted.
TEST_F(ImReqTest, TheLoginsRecordAndTheMessagesCopyAreWipedAfterThePost) {
  constexpr char kPwd[] = "Im-wiped-secret-6262";
  MtImObjRef<IMtChat> chat(kSid, IID_IMtChat);
  ASSERT_TRUE(chat);
  mt::TImUserLogin rec;
  rec.set_no("alice@localhost");
  rec.set_userpwd(kPwd);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_ImLogin_Req);
  ASSERT_EQ(ImPostWiped(*chat.get(), msg, {&rec}), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImLogin_Req, {{"mt.TImUserLogin", std::string("userpwd: '") + kPwd + "'"}}, 1))
      << "the password went out";
  EXPECT_EQ(rec.userpwd(), std::string(sizeof kPwd - 1, '\0'));
  EXPECT_EQ(rec.no(), std::string(15, '\0'));
  const auto* copy = msg.GetBody<mt::TImUserLogin>(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->userpwd(), std::string(sizeof kPwd - 1, '\0'));
}

// Records in text form go through the record printer, and the lines the
// requests write stand where their readers look for them.
TEST_F(ImReqTest, TheRequestsWriteTheirLinesWithTheRecordsInTextForm) {
  auto sn = Zeroed<TImSn_Api>();
  Put(sn->achSn, "g-17");
  auto nos = Zeroed<TImNOList_Api>();
  nos->dwArrayCount = 1;
  Put(nos->atArray[0], "a@localhost");
  auto chat = Zeroed<TImP2PChatMessage_Api>();
  chat->dwContextid = 31;
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "im_req_log.txt", {{"MDL_MTAPI_IM", "mtapi_im"}},
                                 [this] { bus_.RunUntilIdle(); });
  ASSERT_EQ(ZrtMt_ImQueryGroupInfoReq(2, kSid), 0u);
  ASSERT_EQ(ZrtMt_ImQueryMemberInfoByGroupSnReq(2, sn.get(), kSid), 0u);
  ASSERT_EQ(ZrtMt_ImGetUsersStateExReq(3, nos.get(), kSid), 0u);
  ASSERT_EQ(ZrtMt_ImSendP2PMessageReq(2, chat.get(), kSid), 0u);
  ASSERT_EQ(ZrtMt_ImGetOrganizationStateReq(2, "dept-1", kSid), 0u);
  ASSERT_EQ(ZrtMt_ImAcceptFileReq(2, 0x100000002ull, 1, 0, nullptr, kSid), 0u);
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {"[CMtChat::ImQueryGroupInfoReq]", "[CMtChat::ImQueryMemberInfoByGroupSnReq] sn: \"g-17\" ",
                           "[CMtChat::ImGetUsersStateExReq] handle:3, array_count: 1 array { no: \"a@localhost\" } ",
                           "[CMtChat::ImSendP2PMessageReq]31", "[CMtChat::ImGetOrganizationStateReq]value: \"dept-1\" ",
                           "[CMtFileTransfer::ImAcceptFileReq] hSession:4294967298, bRecv:1, bSetSavePath:0 "})
    EXPECT_TRUE(objtest::HasLogRecord(text, line)) << line << "\n" << text;
  EXPECT_EQ(log.Errors(), "");
}

// ---- the file-transfer object ---------------------------------------------------

TEST_F(ImReqTest, FileTransferRequestsPostTheirBodies) {
  auto req = Zeroed<TImFileShareReq_Api>();
  Put(req->achDestno, "bob@localhost");
  Put(req->achFilepath, "/tmp/a.bin");
  req->dwFilesize = 65536;
  req->dwContextid = 7;
  auto group = Zeroed<TImGroupChatFileShareReq_Api>();
  Put(group->achFilepath, "/tmp/b.png");
  Put(group->tRoomid, "r1");
  const CmdRow rows[] = {
      {"send a file", [&] { return ZrtMt_ImSendFileReq(2, req.get(), kSid); }, 0, ev::Ev_MT_BLL_ImSendFile_Req,
       {{"mt.TU32", "value: 2"},
        {"mt.TImFileShareReq", "destno: 'bob@localhost' filepath: '/tmp/a.bin' filesize: 65536 contextid: 7"}},
       2},
      {"accept into a path", [] { return ZrtMt_ImAcceptFileReq(2, 0x100000002ull, 5, 1, "/save", kSid); }, 0,
       ev::Ev_MT_BLL_ImAcceptFile_Req,
       {{"mt.TU32", "value: 2"}, {"mt.TU64", "value: 4294967298"}, {"mt.TBOOL32", "value: true"},
        {"mt.TBOOL32", "value: true"}, {"mt.TString", "value: '/save'"}},
       5},
      {"accept without a path: five bodies, the last an unset text",
       [] { return ZrtMt_ImAcceptFileReq(2, 3, 0, 0, nullptr, kSid); }, 0, ev::Ev_MT_BLL_ImAcceptFile_Req,
       {{"mt.TU32", "value: 2"}, {"mt.TU64", "value: 3"}, {"mt.TBOOL32", "value: false"}, {"mt.TBOOL32", "value: false"}},
       5,
       [](const CMtMsg& m) {
         const auto* path = m.GetBody<mt::TString>(4);
         ASSERT_NE(path, nullptr);
         EXPECT_FALSE(path->has_value());
       }},
      {"cancel", [] { return ZrtMt_ImCancelFileReq(2, 0x100000002ull, kSid); }, 0, ev::Ev_MT_BLL_ImCancelFile_Req,
       {{"mt.TU32", "value: 2"}, {"mt.TU64", "value: 4294967298"}}, 2},
      {"save path", [] { return ZrtMt_ImSetFileSavePathReq(2, "/save", kSid); }, 0,
       ev::Ev_MT_BLL_ImSetFileSavePath_Req, {{"mt.TU32", "value: 2"}, {"mt.TString", "value: '/save'"}}, 2},
      {"send a file into a room", [&] { return ZrtMt_ImSendGroupChatFileReq(2, group.get(), kSid); }, 0,
       ev::Ev_MT_BLL_ImSendGroupChatFile_Req,
       {{"mt.TU32", "value: 2"}, {"mt.TImGroupChatFileShareReq", "filepath: '/tmp/b.png' roomid { roomid: 'r1' }"}}, 2},
      {"temporary path: the path only, whatever the first argument",
       [] { return ZrtMt_ImIosSetTempPathCmd(77, "/tmp/x", kSid); }, 0, ev::Ev_MT_BLL_ImIosSetTempPath_Cmd,
       {{"mt.TString", "value: '/tmp/x'"}}, 1},
      {"bit rate", [] { return ZrtMt_ImSetFileTransferBitRateReq(512, kSid); }, 0,
       ev::Ev_MT_BLL_ImSetFileTransferBitRate_Req, {{"mt.TU32", "value: 512"}}, 1},
      {"a session without an IM set", [] { return ZrtMt_ImCancelFileReq(2, 1, 9); }, 1, ""},
  };
  RunCmdRows(rows);
}

TEST_F(ImReqTest, FileTransferHandlersMakeTheirEvents) {
  const std::string path2000(2000, 'p');
  const std::string text300(300, 't');
  const mtbustest::Body sess = {"mt.TU64", "value: 4294967298"};  // high half 1, low half 2
  const mtbustest::Body h3 = {"mt.TU32", "value: 3"};
  const mtbustest::Body e9 = {"mt.TU32", "value: 9"};
  const mtbustest::Body pic = {"mt.TMultiChatPicId", "no: 'bob@localhost' sid: 's1' sessionid: 4 roomid { roomid: 'r1' }"};
  auto comm = [](const ObjEvent& e, uint32_t err, uint32_t handle, uint32_t param, uint64_t qw) {
    EXPECT_EQ(e.len1, kCommLen);
    EXPECT_EQ(objtest::U32At(e.data1, 0), err);
    EXPECT_EQ(objtest::U32At(e.data1, 4), handle);
    EXPECT_EQ(objtest::U32At(e.data1, 8), param);
    EXPECT_EQ(QwParam(e.data1), qw);
  };
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_ImFileShareFailure_Ntf, {h3, sess, e9}, 5085,
       [&](const ObjEvent& e) {
         comm(e, 9, 3, 2, 0x100000002ull);
         EXPECT_EQ(e.len2, 0u);
         EXPECT_TRUE(e.data2.empty());
       }},
      {ev::Ev_MT_BLL_ImFileShareComplete_Ntf, {h3, sess, {"mt.TString", "value: '" + path2000 + "'"}}, 5083,
       [&](const ObjEvent& e) {
         comm(e, 0, 3, 2, 0x100000002ull);
         ASSERT_EQ(e.len2, 1025u);
         EXPECT_EQ(objtest::TextAt(e.data2, 0, 1025), path2000.substr(0, 1024));
       }},
      {ev::Ev_MT_BLL_ImFileShareStart_Ntf, {h3, sess}, 5082,
       [&](const ObjEvent& e) {
         comm(e, 0, 3, 2, 0x100000002ull);
         EXPECT_EQ(e.len2, 0u);
         EXPECT_TRUE(e.data2.empty());
       }},
      {ev::Ev_MT_BLL_ImSendFile_Rsp, {{"mt.TU32", "value: 0"}, h3, sess, {"mt.TImFileShareReq", "destno: 'bob@localhost' filesize: 65536"}},
       5078,
       [&](const ObjEvent& e) {
         comm(e, 0, 3, 2, 0x100000002ull);
         auto r = objtest::As<TImFileShareReq_Api>(e.data2);
         EXPECT_STREQ(r->achDestno, "bob@localhost");
         EXPECT_EQ(r->dwFilesize, 65536u);
       }},
      {ev::Ev_MT_BLL_ImAcceptFile_Rsp,
       {e9, h3, sess, {"mt.TBOOL32", "value: true"}, {"mt.TBOOL32", "value: false"}, {"mt.TString", "value: '/save'"}},
       5079,
       [&](const ObjEvent& e) {
         comm(e, 9, 3, 2, 0x100000002ull);
         auto a = objtest::As<TImAcceptFile_Api>(e.data2);
         EXPECT_EQ(a->bRecv, 1);
         EXPECT_EQ(a->bSetSavePath, 0);
         EXPECT_STREQ(a->achSavePath, "/save");
       }},
      // Without its sixth body: nothing.
      {ev::Ev_MT_BLL_ImAcceptFile_Rsp, {e9, h3, sess, {"mt.TBOOL32", "value: true"}, {"mt.TBOOL32", "value: false"}}, 0},
      {ev::Ev_MT_BLL_ImCancelFile_Rsp, {e9, h3, sess}, 5080,
       [&](const ObjEvent& e) {
         comm(e, 9, 3, 2, 0x100000002ull);
         EXPECT_EQ(e.len2, 0u);
       }},
      {ev::Ev_MT_BLL_ImFileShareOffer_Ntf, {h3, sess, {"mt.TImFileShareOfferInfo", "peerno: 'bob@localhost' filename: 'a.bin' sender: true"}},
       5081,
       [&](const ObjEvent& e) {
         comm(e, 0, 3, 2, 0x100000002ull);
         auto o = objtest::As<TImFileShareOfferInfo_Api>(e.data2);
         EXPECT_STREQ(o->achFilename, "a.bin");
       }},
      {ev::Ev_MT_BLL_ImFileShareCancel_Ntf, {h3, sess, {"mt.TBOOL32", "value: true"}}, 5084,
       [&](const ObjEvent& e) {
         comm(e, 0, 3, 2, 0x100000002ull);
         EXPECT_EQ(objtest::U32Of(e.data2), 1u);
       }},
      {ev::Ev_MT_BLL_ImFileShareProgress_Ntf, {h3, sess, {"mt.TImFileShareProgress", "curfilename: 'a.bin' percent: 40"}},
       5086,
       [&](const ObjEvent& e) {
         comm(e, 0, 3, 2, 0x100000002ull);
         auto p = objtest::As<TImFileShareProgress_Api>(e.data2);
         EXPECT_EQ(p->dwPercent, 40u);
       }},
      {ev::Ev_MT_BLL_ImSetFileSavePath_Rsp, {{"mt.TU32", "value: 0"}, h3, {"mt.TString", "value: '" + path2000 + "'"}},
       5087,
       [&](const ObjEvent& e) {
         comm(e, 0, 3, 0, 0);
         ASSERT_EQ(e.len2, 513u);
         EXPECT_EQ(objtest::TextAt(e.data2, 0, 513), path2000.substr(0, 512));
       }},
      {ev::Ev_MT_BLL_ImSendGroupChatFile_Rsp, {e9, h3, {"mt.TImGroupChatFileShareReq", "filepath: '/b.png' roomid { roomid: 'r1' }"}},
       5099,
       [&](const ObjEvent& e) {
         comm(e, 9, 3, 0, 0);
         auto g = objtest::As<TImGroupChatFileShareReq_Api>(e.data2);
         EXPECT_STREQ(g->tRoomid, "r1");
       }},
      {ev::Ev_MT_BLL_ImChatroomPictureOpen_Ntf, {h3, pic, {"mt.TU32", "value: 12"}, {"mt.TString", "value: '" + text300 + "'"}},
       5123,
       [&](const ObjEvent& e) {
         comm(e, 0, 3, 12, 0);
         EXPECT_EQ(objtest::TextAt(e.data1, 12, 257), text300.substr(0, 256));
         auto p = objtest::As<TMultiChatPicId_Api>(e.data2);
         EXPECT_STREQ(p->achNo, "bob@localhost");
         EXPECT_STREQ(p->tRoomid, "r1");
       }},
      {ev::Ev_MT_BLL_ImChatroomPictureData_Ntf, {h3, pic, {"mt.TU32", "value: 13"}}, 5124,
       [&](const ObjEvent& e) {
         comm(e, 0, 3, 13, 0);
         EXPECT_EQ(e.len2, 240u);
       }},
      {ev::Ev_MT_BLL_ImChatroomPictureClose_Ntf, {h3, pic, {"mt.TString", "value: '" + text300 + "'"}}, 5125,
       [&](const ObjEvent& e) {
         comm(e, 0, 3, 0, 0);
         auto c = objtest::As<TImChatroomPicture_Api>(e.data2);
         EXPECT_STREQ(c->tPicId.achSid, "s1");
         EXPECT_EQ(std::string(c->achText), text300.substr(0, 256));
       }},
      {ev::Ev_MT_BLL_ImChatroomPictureFail_Ntf, {h3, pic, e9}, 5126,
       [&](const ObjEvent& e) {
         comm(e, 9, 3, 0, 0);
         EXPECT_EQ(e.len2, 240u);
       }},
      // A body of another record, or a missing one: nothing, for every handler.
      {ev::Ev_MT_BLL_ImFileShareFailure_Ntf, {h3, {"mt.TU32", "value: 2"}, e9}, 0},
      {ev::Ev_MT_BLL_ImFileShareComplete_Ntf, {h3, sess}, 0},
      {ev::Ev_MT_BLL_ImFileShareStart_Ntf, {h3}, 0},
      {ev::Ev_MT_BLL_ImSendFile_Rsp, {e9, h3, sess}, 0},
      {ev::Ev_MT_BLL_ImCancelFile_Rsp, {e9, h3}, 0},
      {ev::Ev_MT_BLL_ImFileShareOffer_Ntf, {h3, sess}, 0},
      {ev::Ev_MT_BLL_ImFileShareCancel_Ntf, {h3, sess, {"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_ImFileShareProgress_Ntf, {h3, sess}, 0},
      {ev::Ev_MT_BLL_ImSetFileSavePath_Rsp, {e9, h3}, 0},
      {ev::Ev_MT_BLL_ImSendGroupChatFile_Rsp, {e9, h3}, 0},
      {ev::Ev_MT_BLL_ImChatroomPictureOpen_Ntf, {h3, pic, {"mt.TU32", "value: 12"}}, 0},
      {ev::Ev_MT_BLL_ImChatroomPictureData_Ntf, {h3, pic}, 0},
      {ev::Ev_MT_BLL_ImChatroomPictureClose_Ntf, {h3, pic}, 0},
      {ev::Ev_MT_BLL_ImChatroomPictureFail_Ntf, {h3, pic}, 0},
  };
  RunNtfRows(rows);
}

// The completion's line shows the whole path, the event its first 1024
// characters.
TEST_F(ImReqTest, TheCompletionLogsTheWholePath) {
  const std::string path2000(2000, 'q');
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "im_ft_log.txt", {{"MDL_MTAPI_IM", "mtapi_im"}},
                                 [this] { bus_.RunUntilIdle(); });
  Deliver(ev::Ev_MT_BLL_ImFileShareComplete_Ntf,
          {{"mt.TU32", "value: 3"}, {"mt.TU64", "value: 7"}, {"mt.TString", "value: '" + path2000 + "'"}});
  log.Stop();
  EXPECT_TRUE(objtest::HasLogRecord(log.Text(),
                                    "[CMtFileTransfer::OnImFileShareComplete_Ntf]: ptachPath_Mt->value().c_str() = " +
                                        path2000))
      << log.Text().substr(0, 400);
  ASSERT_EQ(EventsOf(5083).size(), 1u);
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace im_req_test
