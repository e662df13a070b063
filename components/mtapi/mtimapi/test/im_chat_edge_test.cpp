// The chat object's events at their edges: the choices by error code and by
// errorid, pages and their closing event, the member batch and the pushed
// states beyond their capacity, lists and texts cut to their fields, the
// member list built off the handler's stack, and the log lines.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "im_fixture.h"
#include "mtapi/mtapi_structs.h"
#include "mtapitesting/api_events.h"
#include "mtchat.h"
#include "mtim_ids.h"
#include "mtimapi.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "zurtest/task_stack.h"

namespace {

using mtbustest::Body;
using objtest::NtfRow;
using objtest::ObjEvent;

// A body is a pair of record type name and text form, so EU(3) is a mt.TU32 holding "value: 3".
// The same helper serves for error code, handle and count; only the position in a row tells them
// apart.
Body EU(uint32_t v) { return {"mt.TU32", "value: " + std::to_string(v)}; }
// The text goes between the quotes unescaped, so v must hold no quote or backslash.
Body EText(const std::string& v) { return {"mt.TString", "value: \"" + v + "\""}; }

// Returns a check on the two lengths alone. That is enough where the length tells which record was
// chosen, as with 136 against 1304 for event 5033.
auto Lens(uint32_t l1, uint32_t l2) {
  return [l1, l2](const ObjEvent& e) {
    EXPECT_EQ(e.len1, l1);
    EXPECT_EQ(e.len2, l2);
  };
}

class ImChatEdgeTest : public imtest::ImApiTest {};

// Each row gives the name, the bodies in order, the expected event and a check; event 0 means that
// nothing may be raised. In the rows by error code, body 0 is the error and body 1 the handle, so
// {EU(9), EU(3), none} is error 9 on handle 3 and must bring the number list as second datum,
// where error 0 brings the self-defined info.
TEST_F(ImChatEdgeTest, TheErrorCodeChoosesTheSecondDatum) {
  const Body none{"mt.TImNOList", "array { no: \"1001\" } array { no: \"1002\" }"};
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_ImQueryUserSelfDefInfo_Rsp, {EU(0), EU(3), {"mt.TImSelfDefInfo", ""}}, 5033, Lens(280, 136)},
      {ev::Ev_MT_BLL_ImQueryUserSelfDefInfo_Rsp,
       {EU(9), EU(3), none},
       5033,
       [](const ObjEvent& e) {
         // 1304 is a count of 4 bytes and 20 numbers of 65 bytes each.
         EXPECT_EQ(e.len2, 1304u);
         const auto l = objtest::As<TImNOList_Api>(e.data2);
         EXPECT_EQ(l->dwArrayCount, 2u);
         EXPECT_STREQ(l->atArray[1], "1002");
       }},
      // The record of the other choice is not taken.
      {ev::Ev_MT_BLL_ImQueryUserSelfDefInfo_Rsp, {EU(9), EU(3), {"mt.TImSelfDefInfo", ""}}, 0},
      {ev::Ev_MT_BLL_ImAddMemberInfo_Rsp, {EU(0), EU(3), {"mt.TImMemberFullInfo", ""}}, 5046, Lens(280, 11300)},
      {ev::Ev_MT_BLL_ImAddMemberInfo_Rsp, {EU(2), EU(3), {"mt.TImMemberInfo", ""}}, 5046, Lens(280, 11144)},
      {ev::Ev_MT_BLL_ImCopyMember_Rsp, {EU(2), EU(3), {"mt.TImMemberInfo", ""}}, 5048, Lens(280, 11144)},
      {ev::Ev_MT_BLL_ImGetFriendConference_Rsp, {EU(0), EU(3), {"mt.TFriendConferenceInfo", ""}}, 5146, Lens(280, 360)},
      {ev::Ev_MT_BLL_ImGetFriendConference_Rsp,
       {EU(4), EU(3), {"mt.TImNO", "no: \"1003\""}},
       5146,
       [](const ObjEvent& e) {
         EXPECT_EQ(e.len2, 65u);
         EXPECT_EQ(objtest::TextAt(e.data2, 0, 65), "1003");
       }},
      // 136 zero bytes on error; body 2 is needed all the same.
      {ev::Ev_MT_BLL_ImGetScreenedChatroms_Rsp,
       {EU(5), EU(3), {"mt.TImScreenedChatrooms", "roomids: \"r1\""}},
       5143,
       [](const ObjEvent& e) {
         // The length on error is 136, while the room id list sent on success has 4129, so an
         // observer must look at the error before it reads the second datum.
         EXPECT_EQ(e.len2, 136u);
         // The body carries "r1", so zeros here prove that none of it is copied on error.
         EXPECT_TRUE(objtest::AllZero(e.data2));
       }},
      {ev::Ev_MT_BLL_ImGetScreenedChatroms_Rsp, {EU(5), EU(3)}, 0},
      // Raised only on error.
      {ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnAndPosition_Rsp, {EU(0), EU(3), {"mt.TImSn", ""}, EU(8)}, 0},
      {ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnAndPosition_Rsp,
       {EU(6), EU(3), {"mt.TImSn", "sn: \"g\""}, EU(8)},
       5134,
       [](const ObjEvent& e) {
         EXPECT_EQ(objtest::U32At(e.data1, 0), 6u);
         // Offset 8 is dwParam, after error and handle: the position from body 3 travels in the
         // first datum, and the group from body 2 fills the second.
         EXPECT_EQ(objtest::U32At(e.data1, 8), 8u);
         EXPECT_EQ(objtest::TextAt(e.data2, 0, 21), "g");
       }},
      // By errorid: 1000 the enterprise user, else the account system.
      {ev::Ev_MT_BLL_ImQueryAccountInfo_Rsp,
       {{"mt.TRestErrorInfo", "errorid: 1000"}, {"mt.TMTWbParse_Quor_EntUser", ""}},
       5155,
       Lens(292, 10960)},
      {ev::Ev_MT_BLL_ImQueryAccountInfo_Rsp,
       {{"mt.TRestErrorInfo", "errorid: 1001 errorinfo: \"no\""}, {"mt.TMTAccountManagerSystem", "username: \"u\""}},
       5155,
       [](const ObjEvent& e) {
         EXPECT_EQ(e.len1, 292u);
         // 856 bytes mark the account system record; the enterprise user of errorid 1000 has
         // 10960.
         EXPECT_EQ(e.len2, 856u);
         const auto rest = objtest::As<TRestErrorInfo_Api>(e.data1);
         EXPECT_EQ(rest->dwErrorid, 1001u);
         EXPECT_STREQ(rest->achErrorinfo, "no");
         EXPECT_EQ(objtest::TextAt(e.data2, 0, 65), "u");
       }},
      {ev::Ev_MT_BLL_ImQueryAccountInfo_Rsp,
       {{"mt.TRestErrorInfo", "errorid: 1000"}, {"mt.TMTAccountManagerSystem", ""}},
       0},
  };
  RunNtfRows(rows);
}

TEST_F(ImChatEdgeTest, PagesAreForwardedOneByOneAndTheEndByItsOwnEvent) {
  // Each page names another group, g0 to g2, so that a lost, doubled or reordered page shows.
  for (int i = 0; i < 3; ++i)
    Deliver(ev::Ev_MT_BLL_ImQueryGroupInfo_Rsp,
            {EU(3), {"mt.TImGroupList", "array { groupsn: \"g" + std::to_string(i) + "\" }"}});
  Deliver(ev::Ev_MT_BLL_ImQueryGroupInfo_Fin_Rsp, {EU(3)});
  const auto events = Events();
  // Three pages and one end make four events: pages are neither merged nor held back until the
  // end.
  ASSERT_EQ(events.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i].id, 5035u);
    EXPECT_EQ(events[i].len1, 4u);
    // A page has room for 20 groups of 110 bytes after its 4-byte count: 4 + 20 * 110 = 2204.
    EXPECT_EQ(events[i].len2, 2204u);
    // Offset 4 skips the count and lands on the serial of the first group.
    EXPECT_EQ(objtest::TextAt(events[i].data2, 4, 21), "g" + std::to_string(i));
  }
  EXPECT_EQ(events[3].id, 5036u);
  EXPECT_EQ(events[3].len1, 280u);
  // The closing event does not carry the handle: although body 0 brings 3, the whole 280-byte
  // record is zero. A page, in contrast, has the handle as its 4-byte first datum.
  EXPECT_TRUE(objtest::AllZero(events[3].data1));
}

// A repeated field is written in text form by repeating its entry, so n copies of an item give a
// list of n, which may exceed what the API array holds.
std::string ERepeat(const std::string& item, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += item;
  return out;
}

TEST_F(ImChatEdgeTest, ListsAndTextsAreCutToTheirFields) {
  std::string batch;
  // 45 items are five more than the batch holds. The app numbers run from 100, so the last one
  // kept must be 139.
  for (int i = 0; i < 45; ++i) {
    const char* id = i == 0   ? ev::Ev_MT_ImChatroomMemberAdd_Ntf
                     : i == 1 ? ev::Ev_MT_ImMulitChatMemberLeave_Ntf
                              : ev::Ev_MT_Other_Ntf;
    batch += "array { eventid: \"" + std::string(id) + "\" app: " + std::to_string(100 + i) + " } ";
  }
  std::string pushed;
  // The app numbers start at 1, so that a filled slot differs from an empty one, whose app is 0.
  for (int i = 0; i < 25; ++i) pushed += "array { app: " + std::to_string(i + 1) + " status { no: \"n" + std::to_string(i) + "\" } } ";
  // The three texts are each longer than their fields, which keep 256, 64 and 1024 characters.
  const std::string longText(300, 't');
  const std::string longDest(100, 'd');
  const std::string longPath(2000, 'p');
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_ImChatroomMemberBatch_Ntf,
       {{"mt.TChatroomMemberCacheList", batch}},
       5128,
       [](const ObjEvent& e) {
         EXPECT_EQ(e.len1, 9284u);
         EXPECT_FALSE(e.has2);
         const auto l = objtest::As<TChatroomMemberCacheList_Api>(e.data1);
         EXPECT_EQ(l->dwArrayNum, 40u);
         // dwReserved carries a code chosen by the eventid text of the item; a name with no code
         // gives 0 and the item is still kept.
         EXPECT_EQ(l->atArray[0].dwReserved, 6) << "a room member added";
         EXPECT_EQ(l->atArray[1].dwReserved, 2) << "a member left";
         EXPECT_EQ(l->atArray[2].dwReserved, 0) << "an unknown name";
         EXPECT_EQ(l->atArray[39].dwApp, 139u);
       }},
      {ev::Ev_MT_BLL_ImPushMemberStatus_Ntf,
       {{"mt.TDeviceOnlineStateCacheList", pushed}},
       5103,
       [](const ObjEvent& e) {
         // 2524 is a count of 4 bytes and 21 slots of 120 bytes, though at most 20 slots are
         // filled. That is why index 20 can be read below.
         EXPECT_EQ(e.len1, 2524u);
         const auto l = objtest::As<TDeviceOnlineStateCacheList_Api>(e.data1);
         EXPECT_EQ(l->dwArrayNum, 20u);
         EXPECT_EQ(l->atArray[19].dwApp, 20u);
         EXPECT_STREQ(l->atArray[19].tStatus.achNo, "n19");
         EXPECT_EQ(l->atArray[20].dwApp, 0u) << "the 21st item stays empty";
         // The unused slot is not plain zeros: its two states must read 1, so clearing the record
         // with zeros alone would fail here.
         EXPECT_EQ(l->atArray[20].tStatus.emState, 1) << "offline";
         EXPECT_EQ(l->atArray[20].tStatus.emMaxstate, 1);
       }},
      {ev::Ev_MT_BLL_ImQueryGroupInfo_Rsp,
       {EU(3), {"mt.TImGroupList", ERepeat("array { groupsn: \"g\" } ", 25)}},
       5035,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::As<TImGroupList_Api>(e.data2)->dwArrayNum, 20u); }},
      {ev::Ev_MT_BLL_ImQueryMemberInfoByGroupSn_Rsp,
       {EU(3), {"mt.TImMemberList", ERepeat("array { membersn: \"m\" } ", 11)}},
       5044,
       [](const ObjEvent& e) {
         // The count and 10 members of 11144 bytes: 4 + 10 * 11144 = 111444. The eleventh member
         // is dropped.
         EXPECT_EQ(e.len2, 111444u);
         EXPECT_EQ(objtest::As<TImMemberList_Api>(e.data2)->dwArrayNum, 10u);
       }},
      {ev::Ev_MT_BLL_ImNotifyOfflineMsgOverflow_Ntf,
       {EU(3), EText(longText), EU(1)},
       5114,
       [longText](const ObjEvent& e) { EXPECT_EQ(objtest::TextAt(e.data1, 12, 257), longText.substr(0, 256)); }},
      {ev::Ev_MT_BLL_ImNotifyOfflineFileMsgOverflow_Ntf,
       {EU(3), EText(longDest), EText(longPath), EU(1)},
       5161,
       [longDest, longPath](const ObjEvent& e) {
         const auto r = objtest::As<TImOfflineFileMsgOverflow_Api>(e.data1);
         // The string is read up to its terminator, so this also fails if the cut leaves no zero
         // after the 64 characters.
         EXPECT_EQ(std::string(r->achDestNO), longDest.substr(0, 64));
         EXPECT_EQ(std::string(r->achFilePath), longPath.substr(0, 1024));
       }},
      {ev::Ev_MT_BLL_ImGetOrganizationState_Rsp,
       {EU(0), EU(3), EText(longText)},
       5158,
       [longText](const ObjEvent& e) { EXPECT_EQ(objtest::TextAt(e.data2, 0, 257), longText.substr(0, 256)); }},
      {ev::Ev_MT_BLL_ImGetScreenedChatroms_Rsp,
       {EU(0), EU(3), {"mt.TImScreenedChatrooms", ERepeat("roomids: \"r\" ", 40) + "count: 40"}},
       5143,
       [](const ObjEvent& e) {
         const auto r = objtest::As<TImScreenedChatrooms_Api>(e.data2);
         // The record brings its own count of 40 beside the ids. Passed on unclipped, it would
         // send a reader past the 32 entries; 32 * 129 bytes and the count byte make the 4129 of
         // this datum.
         EXPECT_EQ(r->byRoomidsNum, 32u) << "the record's count clipped to the 32 room ids it holds";
         EXPECT_STREQ(r->achRoomids[31], "r");
       }},
      {ev::Ev_MT_BLL_ImGetUsersState_Fin_Ntf,
       {EU(3), {"mt.TImNOList", ERepeat("array { no: \"n\" } ", 25) + "array_count: 25"}},
       5107,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::As<TImNOList_Api>(e.data2)->dwArrayCount, 20u); }},
      {ev::Ev_MT_BLL_ImPersistentChatrooms_Ntf,
       {EU(3), {"mt.TPersistentChatroomList", ERepeat("array { roomid: \"r\" } ", 45)}},
       5129,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32At(e.data2, 0), 40u) << "40 rooms"; }},
      // The overflow texts come as records of one text field; a number is no text.
      {ev::Ev_MT_BLL_ImNotifyOfflineMsgOverflow_Ntf, {EU(3), EU(4), EU(1)}, 0},
  };
  RunNtfRows(rows);
}

// The expected lines are compared as text, so a changed wording, space or bracket in the handlers'
// log calls fails here.
TEST_F(ImChatEdgeTest, TheLogLinesNameTheirValuesAndRecords) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "im_chat_log.txt", {{"MDL_MTAPI_IM", "mtapi_im"}},
                                 [this] { bus_.RunUntilIdle(); });
  Deliver(ev::Ev_MT_BLL_ImLogin_Rsp, {EU(7), EU(3)});
  // The line shows error 0 and the contextid 42, not the handle.
  Deliver(ev::Ev_MT_BLL_ImSendP2PMessage_Ntf, {EU(0), EU(3), {"mt.TImP2PChatMessage", "contextid: 42"}});
  Deliver(ev::Ev_MT_BLL_ImMemberOnlineStateChange_Ntf, {EU(3), {"mt.TDeviceOnlineState", "no: \"1001\""}});
  Deliver(ev::Ev_MT_BLL_ImDisconnected_Ntf, {EU(3)});
  Deliver(ev::Ev_MT_BLL_ImNotifyOfflineFileMsgOverflow_Ntf, {EU(3), EText("1001"), EText("/a"), EU(1)});
  log.Stop();
  const std::string text = log.Text();
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtChat::OnImLogin_Rsp] errid: 7, dwHandle: 3")) << text;
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtChat::OnImSendP2PMessage_Ntf]error=0, 42")) << text;
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtChat::OnImMemberOnlineStateChange_Ntf]no: \"1001\"")) << text;
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtChat::OnImDisconnectedNtf]: Post Ev_MtApi_ImDisconnected_Ntf")) << text;
  EXPECT_TRUE(objtest::HasLogRecord(text, " OfflineFileMsgOverflow achDestNO[1001]path[/a]")) << text;
  EXPECT_EQ(log.Errors(), "");
}

// The member list of 5044 (111,444 bytes) is built on the heap: the
// handler runs on a stack much smaller than the list (the API task has
// 409,600 bytes; a datum of that size on it would leave little for the rest).
TEST(ImChatStack, TheMemberListIsBuiltOffTheHandlersStack) {
  IMtApiIF* chat = nullptr;
  // The object is made directly, not through the fixture, so that the test can call HandleMsg on a
  // stack of its own choice.
  ASSERT_EQ(CreateImObject(CLSID_CMtChat, &chat, nullptr), 0u);
  chat->SetSessionInfo(0, 0x6E0001, 0, 0x6A0001, nullptr, nullptr, 0);
  chat->SetNotifyCallback(&mtapitesting::RecordApiEvent);
  // The event record is shared between tests; clearing it first makes the count of one below
  // belong to this message.
  mtapitesting::ClearApiEvents();
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_ImQueryMemberInfoByGroupSn_Rsp);
  mt::TU32 handle;
  handle.set_value(3);
  mt::TImMemberList list;
  // Ten members fill the array to its capacity.
  for (int i = 0; i < 10; ++i) list.add_array()->set_membersn("m" + std::to_string(i));
  // The order matters: the handler takes the handle as body 0 and the list as body 1.
  msg.AddBody(handle);
  msg.AddBody(list);
  // 96 * 1024 is 98304 bytes, less than the 111444 of the list, so a local variable of that type
  // in the handler would overrun this stack.
  zurtest::RunOnTaskStack(96 * 1024, [&] { (void)chat->HandleMsg(&msg, 0, 0); });
  // No bus is run in between, so the event must have been raised inside HandleMsg itself.
  const auto events = mtapitesting::ApiEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, 5044u);
  EXPECT_EQ(events[0].len2, 111444u);
  EXPECT_EQ(objtest::As<TImMemberList_Api>(events[0].data2)->dwArrayNum, 10u);
  mtapitesting::ClearApiEvents();
  // A result of 0 means that the handling left no further reference on the object.
  EXPECT_EQ(chat->Release(), 0);
}

}  // namespace
