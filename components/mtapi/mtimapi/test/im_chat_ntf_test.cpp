// The chat object's events on the real API: every registered name delivered
// to session 1 as the gateway delivers it, with the bodies the IM service
// sends, and the one event (both data, both lengths) the observer gets; the
// choices by name and by error code, the member batch, the pushed states,
// the overflow records, texts and lists cut to their fields, and messages
// that lack a body or bring another record.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "im_fixture.h"
#include "mtapi/mtapi_im.h"
#include "mtapi/mtapi_structs.h"
#include "mtchat.h"
#include "mtchat_rows.h"
#include "mtim_ids.h"
#include "mtimapi.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"

namespace {

using mtbustest::Body;
using objtest::ObjEvent;

// The number is written in text form, so U(7) gives a mt.TU32 body holding "value: 7".
Body U(uint32_t v) { return {"mt.TU32", "value: " + std::to_string(v)}; }
Body B(bool v) { return {"mt.TBOOL32", v ? "value: true" : "value: false"}; }
// With no text the record is present but has no field set. That still counts as a body: the cases
// built this way expect their event, with the full length of the API structure.
Body R(const char* type, std::string text = "") { return {type, std::move(text)}; }
// No escaping is done, so v must be free of quotes and backslashes.
Body Text(const std::string& v) { return {"mt.TString", "value: \"" + v + "\""}; }

// A TImComm_Api first datum with these fields and zeros elsewhere.
void ExpectComm(const ObjEvent& e, uint32_t err, uint32_t handle, uint32_t param = 0, const std::string& text = "") {
  // The size is asserted first because the comparison below reads 280 bytes. A failed assert
  // leaves this helper only; the calling check goes on.
  ASSERT_EQ(e.data1.size(), 280u);
  TImComm_Api want;
  // The comparison is bytewise, so padding and the fields not set here must be zero in the
  // expected record too.
  std::memset(&want, 0, sizeof want);
  want.dwErrID = err;
  want.dwHandle = handle;
  want.dwParam = param;
  // At most 256 characters are copied, which leaves the last byte of the 257-byte text field as
  // its zero terminator.
  std::memcpy(want.achParam, text.data(), std::min<size_t>(text.size(), 256));
  // The whole record is compared, so a value put into a wrong or extra field fails as well. The
  // message prints only the three numbers; if these look right, the difference lies in the text or
  // in a field behind it.
  EXPECT_EQ(std::memcmp(e.data1.data(), &want, sizeof want), 0)
      << "dwErrID " << objtest::U32At(e.data1, 0) << " dwHandle " << objtest::U32At(e.data1, 4) << " dwParam "
      << objtest::U32At(e.data1, 8);
}

// One registered name with what is sent and what must come out. AsRows() turns the cases into
// fixture rows, and the test of missing and mistyped bodies derives its damaged messages from
// them, so a case must carry complete, rightly typed bodies.
struct ChatCase {
  const char* name;
  std::vector<Body> bodies;
  // 0 marks a name that is registered but raises no event.
  uint32_t event;
  uint32_t len1 = 0;
  // 0 means more than an empty datum: AsRows() then also expects that no second datum is given.
  uint32_t len2 = 0;
  // May stay empty, in which case only the lengths and the presence of the second datum are
  // checked.
  std::function<void(const ObjEvent&)> check = {};
  // Handed on to each row made from this case, so that the derived rows keep the same place.
  mtbustest::Where loc = mtbustest::Where::Here();
};

// C: error 7, handle 3; H: handle 3; V: 3.
const std::vector<Body> kC = {U(7), U(3)};
// Puts error 7 and handle 3 before the given bodies. The two numbers differ, so a handler that
// swaps them is noticed. As 7 is an error, cases that need the record sent on success, such as
// 5046 or 5143, write U(0), U(3) themselves.
std::vector<Body> C(std::vector<Body> more) {
  std::vector<Body> b = kC;
  b.insert(b.end(), more.begin(), more.end());
  return b;
}
// For messages that bring a handle but no error code; the event still has the 280-byte record,
// with dwErrID left at 0.
std::vector<Body> H(std::vector<Body> more) {
  std::vector<Body> b = {U(3)};
  b.insert(b.end(), more.begin(), more.end());
  return b;
}
// Matches the bodies of C() when no further number goes into dwParam; where one does, as with the
// 11 of event 5102, the case calls ExpectComm with it.
auto IsC = [](const ObjEvent& e) { ExpectComm(e, 7, 3); };
auto IsH = [](const ObjEvent& e) { ExpectComm(e, 0, 3); };
// For events whose first datum is the bare 4-byte handle and not the 280-byte record.
auto IsV = [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 3u); };
// Checks the group serial at the start of the second datum, a field of 21 bytes. Only the pointer
// is kept, so sn must outlive the check; the cases pass literals.
auto SnIs = [](const char* sn) {
  return [sn](const ObjEvent& e) { EXPECT_EQ(objtest::TextAt(e.data2, 0, 21), sn); };
};
// Joins a check of the first datum with one of the second. Both parts are copied into the result,
// and b runs even if a has failed, so one run reports the faults of both.
template <class A, class Bf>
std::function<void(const ObjEvent&)> Both(A a, Bf b) {
  return [a, b](const ObjEvent& e) {
    a(e);
    b(e);
  };
}

// Every registered name with the bodies the service sends (the swallowed
// five raise nothing).
std::vector<ChatCase> ChatCases() {
  const Body sn = R("mt.TImSn", "sn: \"g1\"");
  // msglen is given by hand and must fit the text: 2 for "hi".
  const Body p2p = R("mt.TImP2PChatMessage", "dstno: \"1001\" contextid: 42 messagebuf { msglen: 2 mgsbody: \"hi\" }");
  // The order is part of the test: the map test compares these cases with mtchat::Rows() index by
  // index, so a new name goes to the same position in both, and the count of 115 changes with it.
  // Lengths are spelled out as numbers, so a changed API structure shows up here. They can be
  // traced: the room list of 5129 is a count of 4 bytes and 40 items of 258 bytes, the item size
  // seen in 5096, which makes 10324. Where the record depends on error or errorid, the case takes
  // the choice made on success.
  return {
      {ev::Ev_MT_BLL_ImLogin_Rsp, kC, 5029, 280, 0, IsC},
      {ev::Ev_MT_BLL_ImQuerySelfDefInfo_Rsp, C({R("mt.TImSelfDefInfo"), R("mt.TImSelfDefPic")}), 5030, 280, 4240, IsC},
      {ev::Ev_MT_BLL_ImModiySelfDefInfo_Rsp, C({R("mt.TImSelfDefInfo"), R("mt.TImSelfDefPic")}), 5032, 280, 4240, IsC},
      {ev::Ev_MT_BLL_HD_GetImChatroomAvailableRt_Rsp,
       {B(true)},
       5031,
       280,
       0,
       [](const ObjEvent& e) { ExpectComm(e, 1, 0); }},
      {ev::Ev_MT_BLL_ImQueryUserSelfDefInfo_Rsp, {U(0), U(3), R("mt.TImSelfDefInfo")}, 5033, 280, 136},
      {ev::Ev_MT_BLL_ImQueryGroupInfo_Error_Rsp, kC, 5034, 280, 0, IsC},
      {ev::Ev_MT_BLL_ImQueryGroupInfo_Rsp,
       {U(3), R("mt.TImGroupList", "array { groupsn: \"g1\" }")},
       5035,
       4,
       2204,
       Both(IsV, [](const ObjEvent& e) { EXPECT_EQ(objtest::U32At(e.data2, 0), 1u); })},
      {ev::Ev_MT_BLL_ImQueryGroupInfo_Fin_Rsp,
       {U(3)},
       5036,
       280,
       0,
       [](const ObjEvent& e) { EXPECT_TRUE(objtest::AllZero(e.data1)); }},
      {ev::Ev_MT_BLL_ImQueryGroupInfoByGroupSn_Error_Rsp, C({sn}), 5037, 280, 21, Both(IsC, SnIs("g1"))},
      {ev::Ev_MT_BLL_ImQueryGroupInfoByGroupSn_Rsp, {U(3), R("mt.TImGroupList")}, 5038, 4, 2204, IsV},
      {ev::Ev_MT_BLL_ImQueryGroupInfoByGroupSn_Fin_Rsp, H({sn}), 5039, 280, 21, Both(IsH, SnIs("g1"))},
      {ev::Ev_MT_BLL_ImAddGroupInfo_Rsp, C({R("mt.TImGroupInfo", "groupsn: \"g2\"")}), 5040, 280, 110,
       Both(IsC, [](const ObjEvent& e) { EXPECT_EQ(objtest::TextAt(e.data2, 0, 21), "g2"); })},
      {ev::Ev_MT_BLL_ImDelGroupInfo_Rsp, C({sn, B(true)}), 5041, 280, 21,
       Both([](const ObjEvent& e) { ExpectComm(e, 7, 3, 1); }, SnIs("g1"))},
      {ev::Ev_MT_BLL_ImModifyGroupInfo_Rsp, C({R("mt.TImGroupInfo")}), 5042, 280, 110, IsC},
      {ev::Ev_MT_BLL_ImQueryMemberInfoByGroupSn_Error_Rsp, C({sn}), 5043, 280, 21, IsC},
      {ev::Ev_MT_BLL_ImQueryMemberInfoByGroupSn_Rsp, {U(3), R("mt.TImMemberList")}, 5044, 4, 111444, IsV},
      {ev::Ev_MT_BLL_ImQueryMemberInfoByGroupSn_Fin_Rsp, H({sn}), 5045, 280, 21, Both(IsH, SnIs("g1"))},
      {ev::Ev_MT_BLL_ImAddMemberInfo_Rsp, {U(0), U(3), R("mt.TImMemberFullInfo")}, 5046, 280, 11300},
      {ev::Ev_MT_BLL_ImQueryAddMemberInfo_Rsp,
       {R("mt.TRestErrorInfo", "errorid: 5"), R("mt.TMTSearchUserInfo")},
       5047,
       292,
       11152},
      {ev::Ev_MT_BLL_ImCopyMember_Rsp, {U(0), U(3), R("mt.TImMemberFullInfo")}, 5048, 280, 11300},
      {ev::Ev_MT_BLL_ImDelMemberInfo_Rsp, C({sn}), 5049, 280, 21, IsC},
      {ev::Ev_MT_BLL_ImModifyMemberInfo_Rsp, C({R("mt.TImMemberInfo")}), 5050, 280, 11144, IsC},
      {ev::Ev_MT_BLL_ImMoveMemberInfo_Rsp, C({R("mt.TImMoveMember")}), 5051, 280, 63, IsC},
      {ev::Ev_MT_BLL_ImMemberOnlineStateChange_Ntf, {U(3), R("mt.TDeviceOnlineState")}, 5052, 4, 116, IsV},
      {ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSn_Rsp, C({sn}), 5053, 280, 21, IsC},
      {ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSn_Ntf, {U(3), R("mt.TImUserStateList")}, 5054, 4, 1444, IsV},
      {ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSn_Fin_Ntf, {U(3), sn}, 5055, 4, 21, IsV},
      {ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnEx_Rsp, C({sn}), 5056, 280, 21, IsC},
      {ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnEx_Ntf, {U(3), R("mt.TImUserStateListEx")}, 5057, 4, 4484, IsV},
      {ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnEx_Fin_Ntf, {U(3), sn}, 5058, 4, 21, IsV},
      {ev::Ev_MT_BLL_ImModifySelfState_Rsp, C({R("mt.TImSetUserState")}), 5059, 280, 84, IsC},
      {ev::Ev_MT_BLL_ImSendP2PMessage_Rsp, C({p2p}), 5060, 280, 3384,
       Both(IsC,
            [](const ObjEvent& e) {
              const auto m = objtest::As<TImP2PChatMessage_Api>(e.data2);
              EXPECT_STREQ(m->achDstno, "1001");
              EXPECT_EQ(m->dwContextid, 42u);
              // The length comes from msglen in the record.
              EXPECT_EQ(m->tMessagebuf.wMsglen, 2u);
            })},
      {ev::Ev_MT_BLL_ImSendP2PMessage_Ntf, C({p2p}), 5061, 280, 3384, IsC},
      {ev::Ev_MT_BLL_ImSendP2PMessageInstant_Rsp, {U(3), p2p}, 5062, 4, 3384, IsV},
      {ev::Ev_MT_BLL_ImMulitChatCreate_Rsp, C({R("mt.TImMulitChatCreateInfo")}), 5063, 280, 376, IsC},
      {ev::Ev_MT_BLL_ImMulitChatCreate_Ntf, {U(3), R("mt.TImMulitChatCreateInfo")}, 5064, 4, 376, IsV},
      {ev::Ev_MT_BLL_ImMulitChatDestroy_Ntf, H({U(9), R("mt.TRoomId", "roomid: \"r1\"")}), 5066, 280, 129,
       Both([](const ObjEvent& e) { ExpectComm(e, 0, 3, 9); },
            [](const ObjEvent& e) { EXPECT_EQ(objtest::TextAt(e.data2, 0, 129), "r1"); })},
      {ev::Ev_MT_BLL_ImMulitChatAddMember_Rsp, C({R("mt.TImMultiChatMemberInfo")}), 5067, 280, 1440, IsC},
      {ev::Ev_MT_BLL_ImMulitChatAddMember_Ntf, {U(3), R("mt.TImMultiChatMemberInfoEx")}, 5068, 4, 224, IsV},
      {ev::Ev_MT_BLL_ImMulitChatMemberStatusChange_Ntf, {U(3), R("mt.TImMultiChatMemberInfoEx")}, 5069, 4, 224, IsV},
      {ev::Ev_MT_BLL_ImMulitChatDelMember_Rsp, C({R("mt.TImMultiChatMemberInfo")}), 5070, 280, 1440, IsC},
      {ev::Ev_MT_BLL_ImMulitChatDelMember_Ntf, {U(3), R("mt.TImMultiChatMemberInfoEx")}, 5071, 4, 224, IsV},
      {ev::Ev_MT_BLL_ImMulitChatMemberLeave_Ntf, {U(3), R("mt.TImMultiChatMemberInfoEx")}, 5073, 4, 224, IsV},
      {ev::Ev_MT_BLL_ImSendMulitSMS_Rsp, C({R("mt.TImMultiChatMessage")}), 5074, 280, 3452, IsC},
      {ev::Ev_MT_BLL_ImSendMulitSMS_Ntf, C({R("mt.TImMultiChatMessage")}), 5075, 280, 3452, IsC},
      {ev::Ev_MT_BLL_ImSendMulitSMSInstant_Rsp, {U(3), R("mt.TImMultiChatMessage")}, 5076, 4, 3452, IsV},
      {ev::Ev_MT_BLL_ImClearDir_Rsp, kC, 5077, 280, 0, IsC},
      {ev::Ev_MT_BLL_ImGroupAdd_Ntf, {U(3), R("mt.TImGroupInfo")}, 5088, 4, 110, IsV},
      {ev::Ev_MT_BLL_ImGroupDel_Ntf, H({sn, B(true)}), 5089, 280, 21,
       Both([](const ObjEvent& e) { ExpectComm(e, 0, 3, 1); }, SnIs("g1"))},
      {ev::Ev_MT_BLL_ImGroupModify_Ntf, {U(3), R("mt.TImGroupInfo")}, 5090, 4, 110, IsV},
      {ev::Ev_MT_BLL_ImMemberAdd_Ntf, {U(3), R("mt.TImMemberInfo")}, 5091, 4, 11144, IsV},
      {ev::Ev_MT_BLL_ImMemberDel_Ntf, {U(3), sn}, 5092, 4, 21, IsV},
      {ev::Ev_MT_BLL_ImMemberModify_Ntf, {U(3), R("mt.TImMemberInfo")}, 5093, 4, 11144, IsV},
      {ev::Ev_MT_BLL_ImMemberMove_Ntf, {U(3), R("mt.TImMoveMember")}, 5094, 4, 63, IsV},
      {ev::Ev_MT_BLL_ImEnterPersistentRoom_Ntf, {U(3), R("mt.TImMulitChatCreateInfo")}, 5095, 4, 376, IsV},
      {ev::Ev_MT_BLL_ImEnterPersistentRoomFail_Ntf, {U(3), R("mt.TPersistentChatroomItem")}, 5096, 4, 258, IsV},
      {ev::Ev_MT_BLL_ImDisconnected_Ntf,
       {U(3)},
       Ev_MtApi_ImDisconnected_Ntf,
       4,
       0,
       Both(IsV, [](const ObjEvent& e) { EXPECT_FALSE(e.has2); })},
      {ev::Ev_MT_BLL_ImQuerySubscribe_Ntf,
       {U(3), R("mt.TImNO", "no: \"1002\"")},
       5098,
       4,
       65,
       Both(IsV, [](const ObjEvent& e) { EXPECT_EQ(objtest::TextAt(e.data2, 0, 65), "1002"); })},
      {ev::Ev_MT_BLL_ImInnerNotifyCreateChatRoom_Ntf, {U(3)}, 0},
      {ev::Ev_MT_BLL_ImSetChatroomMessagesReadFlag_Rsp, C({U(11)}), 5102, 280, 0,
       [](const ObjEvent& e) { ExpectComm(e, 7, 3, 11); }},
      {ev::Ev_MT_BLL_ImPushMemberStatus_Ntf, {R("mt.TDeviceOnlineStateCacheList")}, 5103, 2524, 0},
      {ev::Ev_MT_BLL_ImMembersDataReady_Ntf, {U(3)}, 5104, 4, 0, IsV},
      {ev::Ev_MT_BLL_ImGetUsersState_Rsp, {U(3), R("mt.TImNOList")}, 5105, 4, 1304, IsV},
      {ev::Ev_MT_BLL_ImGetUsersState_Ntf, {U(3), R("mt.TImUserStateList")}, 5106, 4, 1444, IsV},
      {ev::Ev_MT_BLL_ImGetUsersState_Fin_Ntf, {U(3), R("mt.TImNOList")}, 5107, 4, 1304, IsV},
      {ev::Ev_MT_BLL_ImGetUsersStateEx_Rsp, C({R("mt.TImNOList")}), 5108, 280, 1304, IsC},
      {ev::Ev_MT_BLL_ImGetUsersStateEx_Ntf, {U(3), R("mt.TImUserStateListEx")}, 5109, 4, 4484, IsV},
      {ev::Ev_MT_BLL_ImGetUsersStateEx_Fin_Ntf, {U(3), R("mt.TImNOList")}, 5110, 4, 1304, IsV},
      {ev::Ev_MT_BLL_ImInnerNotifyAcceptInvite_Ntf, {U(3)}, 0},
      {ev::Ev_MT_BLL_ImNotifySecurity_Ntf, {U(3)}, 5113, 4, 0, IsV},
      {ev::Ev_MT_BLL_ImNotifyOfflineMsgOverflow_Ntf,
       {U(3), Text("1001"), U(12)},
       5114,
       280,
       0,
       [](const ObjEvent& e) { ExpectComm(e, 0, 3, 12, "1001"); }},
      {ev::Ev_MT_BLL_ImNotifyOfflineFileMsgOverflow_Ntf,
       {U(3), Text("1001"), Text("/tmp/a.txt"), U(2)},
       5161,
       1100,
       0,
       [](const ObjEvent& e) {
         // Here everything travels in the first datum: the four bodies, handle, number, path and
         // count, become fields of one 1100-byte record, and there is no second datum.
         const auto r = objtest::As<TImOfflineFileMsgOverflow_Api>(e.data1);
         EXPECT_EQ(r->dwHandle, 3u);
         EXPECT_STREQ(r->achDestNO, "1001");
         EXPECT_STREQ(r->achFilePath, "/tmp/a.txt");
         EXPECT_EQ(r->dwParam, 2u);
       }},
      {ev::Ev_MT_BLL_ImSetChatroom_Rsp, C({R("mt.TImChatRoomInfo")}), 5115, 280, 264, IsC},
      {ev::Ev_MT_BLL_ImNotifyRoomConfig_Ntf, {U(3), R("mt.TImChatRoomInfo")}, 5116, 4, 264, IsV},
      {ev::Ev_MT_BLL_ImInnerDebug_Ntf, {U(3)}, 0},
      {ev::Ev_MT_BLL_ImInnerXmppInfo_Ntf, {U(3)}, 0},
      {ev::Ev_MT_BLL_ImDecline_Ntf, {U(3), R("mt.TDeclineInfo")}, 5119, 4, 328, IsV},
      {ev::Ev_MT_BLL_ImChatroomRosterItemsAdd_Ntf, {U(3), R("mt.TImMultiChatRosterItemList")}, 5120, 4, 1660, IsV},
      {ev::Ev_MT_BLL_ImChatroomRosterItemsDel_Ntf, {U(3), R("mt.TImMultiChatRosterItemList")}, 5121, 4, 1660, IsV},
      {ev::Ev_MT_BLL_ImChatroomServiceAvailable_Ntf, H({B(true)}), 5122, 280, 0,
       [](const ObjEvent& e) { ExpectComm(e, 0, 3, 1); }},
      {ev::Ev_MT_BLL_ImChatroomMemberAdd_Ntf, {U(3), R("mt.TImMultiChatAddMembernotify")}, 5127, 4, 200, IsV},
      {ev::Ev_MT_BLL_ImChatroomMemberBatch_Ntf, {R("mt.TChatroomMemberCacheList")}, 5128, 9284, 0},
      {ev::Ev_MT_BLL_ImPersistentChatrooms_Ntf, {U(3), R("mt.TPersistentChatroomList")}, 5129, 4, 10324, IsV},
      {ev::Ev_MT_BLL_ImPersistentChatrooms_Fin_Ntf, {U(3)}, 5130, 4, 0, IsV},
      {ev::Ev_MT_BLL_ImQueryEnterSavedPersistentChatrooms_Rsp, C({R("mt.TPersistentChatroomList")}), 5131, 280, 10324,
       IsC},
      {ev::Ev_MT_BLL_ImSetReady_Rsp, kC, 5132, 280, 0, IsC},
      {ev::Ev_MT_BLL_ImSetReady_Ntf, {U(3)}, 5133, 4, 0, IsV},
      {ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnAndPosition_Rsp, C({sn, U(8)}), 5134, 280, 21,
       [](const ObjEvent& e) { ExpectComm(e, 7, 3, 8); }},
      {ev::Ev_MT_BLL_ImQueryMemberInfoByGroupSnAndPosition_Rsp, C({sn, U(1), U(2), U(3)}), 5135, 280, 21, IsC},
      {ev::Ev_MT_BLL_ImSendCharState_Rsp, C({R("mt.TImCharState")}), 5136, 280, 76, IsC},
      {ev::Ev_MT_BLL_ImCharState_Ntf, {U(3), R("mt.TImCharState")}, 5137, 4, 76, IsV},
      {ev::Ev_MT_BLL_ImSendSplash_Rsp, C({R("mt.TImSplash")}), 5138, 280, 76, IsC},
      {ev::Ev_MT_BLL_ImSendSplash_Ntf, {U(3), R("mt.TImSplash")}, 5139, 4, 76, IsV},
      {ev::Ev_MT_BLL_ImConfig_Rsp, C({R("mt.TImCustomCfg")}), 5140, 280, 8336, IsC},
      {ev::Ev_MT_BLL_ImConfigDataReady_Ntf, {U(3)}, 5141, 4, 0, IsV},
      {ev::Ev_MT_BLL_ImScreenChatrom_Rsp, C({R("mt.TImScreenChatroom")}), 5142, 280, 136, IsC},
      {ev::Ev_MT_BLL_ImGetScreenedChatroms_Rsp,
       {U(0), U(3), R("mt.TImScreenedChatrooms", "roomids: \"r1\"")},
       5143,
       280,
       4129,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::TextAt(e.data2, 0, 129), "r1"); }},
      {ev::Ev_MT_BLL_ImScreenChatromR_Rsp, C({R("mt.TImScreenChatroom")}), 5144, 280, 136, IsC},
      {ev::Ev_MT_BLL_ImGetFriendConference_Rsp, {U(0), U(3), R("mt.TFriendConferenceInfo")}, 5146, 280, 360},
      {ev::Ev_MT_BLL_ImInnerGroupChat_Ntf, {U(3)}, 0},
      {ev::Ev_MT_BLL_ImTempSubscribe_Rsp, C({R("mt.TImNO")}), 5149, 280, 65, IsC},
      {ev::Ev_MT_BLL_ImUnTempSubscribe_Rsp, C({R("mt.TImNO")}), 5150, 280, 65, IsC},
      {ev::Ev_MT_BLL_ImMulitChatGetRosters_Rsp, C({U(9), R("mt.TRoomId", "roomid: \"r9\"")}), 5145, 280, 129,
       Both([](const ObjEvent& e) { ExpectComm(e, 7, 3, 9); },
            [](const ObjEvent& e) { EXPECT_EQ(objtest::TextAt(e.data2, 0, 129), "r9"); })},
      {ev::Ev_MT_BLL_ImMulitChatDestroy_Rsp, C({U(9), R("mt.TRoomId", "roomid: \"r9\"")}), 5065, 280, 129,
       Both([](const ObjEvent& e) { ExpectComm(e, 7, 3, 9); },
            [](const ObjEvent& e) { EXPECT_EQ(objtest::TextAt(e.data2, 0, 129), "r9"); })},
      {ev::Ev_MT_BLL_ImMulitChatQuit_Rsp, C({U(9), R("mt.TRoomId", "roomid: \"r9\"")}), 5072, 280, 129,
       Both([](const ObjEvent& e) { ExpectComm(e, 7, 3, 9); },
            [](const ObjEvent& e) { EXPECT_EQ(objtest::TextAt(e.data2, 0, 129), "r9"); })},
      {ev::Ev_MT_BLL_ImBatchAddContacts_Rsp, C({R("mt.TBatchAddContacts")}), 5151, 280, 13084, IsC},
      {ev::Ev_MT_BLL_ImBatchDelContacts_Rsp, C({R("mt.TBatchDelContacts")}), 5152, 280, 1348, IsC},
      {ev::Ev_MT_BLL_ImBatchMoveContacts_Rsp, C({R("mt.TBatchMoveContacts")}), 5153, 280, 1372, IsC},
      {ev::Ev_MT_BLL_ImGetServerTime_Rsp, C({U(1700000000)}), 5154, 280, 0,
       [](const ObjEvent& e) { ExpectComm(e, 7, 3, 1700000000); }},
      {ev::Ev_MT_BLL_ImQueryAccountInfo_Rsp,
       {R("mt.TRestErrorInfo", "errorid: 1000"), R("mt.TMTWbParse_Quor_EntUser")},
       5155,
       292,
       10960},
      {ev::Ev_MT_BLL_ImUserDisconnect_Ntf, {U(3)}, 5156, 4, 0, IsV},
      {ev::Ev_MT_BLL_ImConfigItemChange_Ntf, {U(3), R("mt.TImCustomCfgItem")}, 5157, 4, 2082, IsV},
      {ev::Ev_MT_BLL_ImGetOrganizationState_Rsp, C({Text("org")}), 5158, 280, 257,
       Both(IsC, [](const ObjEvent& e) { EXPECT_EQ(objtest::TextAt(e.data2, 0, 257), "org"); })},
      {ev::Ev_MT_BLL_ImGetHoldPersistentRoom_Rsp, kC, 5159, 280, 0, IsC},
      {ev::Ev_MT_BLL_ImQuantum_Ntf, {U(4)}, 5160, 280, 0, [](const ObjEvent& e) { ExpectComm(e, 4, 0); }},
  };
}

// Turns the cases into fixture rows, adding the checks common to them before the case's own.
std::vector<objtest::NtfRow> AsRows(const std::vector<ChatCase>& cases) {
  std::vector<objtest::NtfRow> rows;
  for (const ChatCase& c : cases) {
    // The case is captured by copy, since the rows are returned and must not depend on the list
    // they were made from.
    auto check = [c](const ObjEvent& e) {
      EXPECT_EQ(e.len1, c.len1);
      EXPECT_EQ(e.len2, c.len2);
      // The length told to the observer and the number of bytes recorded are compared separately,
      // so that neither can be wrong unnoticed.
      EXPECT_EQ(e.data1.size(), c.len1);
      EXPECT_EQ(e.data2.size(), c.len2);
      // The second datum must be present exactly when the case gives it a length; a pointer passed
      // along with length 0 would fail.
      EXPECT_EQ(e.has2, c.len2 != 0) << "no second datum without a length";
      // Calling an empty std::function throws, so cases without a check of their own are skipped
      // here.
      if (c.check) c.check(e);
    };
    rows.push_back({c.name, c.bodies, c.event, check, c.loc});
  }
  return rows;
}

class ImChatNtfTest : public imtest::ImApiTest {};

TEST_F(ImChatNtfTest, EveryRegisteredNameRaisesItsEventWithItsLengths) {
  const std::vector<ChatCase> cases = ChatCases();
  // The fixed number makes a case that was dropped or added by mistake fail before any message is
  // delivered.
  ASSERT_EQ(cases.size(), 115u);
  // A set keeps a repeated name once. With 115 cases, a size below 115 means that some name is
  // listed twice and another may be untested.
  std::set<std::string> names;
  for (const ChatCase& c : cases) names.insert(c.name);
  ASSERT_EQ(names.size(), 115u);
  const auto rows = AsRows(cases);
  RunNtfRows(rows);
}

// Compares the product's own table with the cases above, then asks the live object of session 1
// whether it knows each name. A name in the table but not in the object's map fails at the second
// step.
TEST_F(ImChatNtfTest, TheMapRegistersTheRowsNamesInOrderOnce) {
  const auto rows = mtchat::Rows();
  ASSERT_EQ(rows.size(), 115u);
  const std::vector<ChatCase> cases = ChatCases();
  void* p = nullptr;
  ASSERT_EQ(ImModule::QuerySessionIF(1, IID_IMtChat, &p), 0u);
  // The pointer comes back as void*, so it is first cast to IMtApiIF*, the type it is taken to
  // hold, and only then down to IMtChat*. A direct cast from void* to IMtChat* could give a wrong
  // address if the two types do not start at the same place.
  auto* chat = static_cast<IMtChat*>(static_cast<IMtApiIF*>(p));
  for (size_t i = 0; i < rows.size(); ++i) {
    // One index serves both lists, so this checks order as well as names: a swapped pair fails at
    // both of its places, and the printed index tells where.
    EXPECT_EQ(std::string(rows[i].name), cases[i].name) << i;
    EXPECT_TRUE(chat->IsMsgRegistered(rows[i].name)) << rows[i].name;
  }
  // Event 0 in the table means taken but not passed on. The five are the two inner invite and room
  // notices, the debug and Xmpp notices and the inner group chat, which are the cases with event 0
  // above.
  size_t swallowed = 0;
  for (const auto& r : rows) swallowed += r.event == 0 ? 1 : 0;
  EXPECT_EQ(swallowed, 5u);
  // The counter-check: a lookup that answered yes to any name would pass the loop above but fail
  // here.
  EXPECT_FALSE(chat->IsMsgRegistered(ev::Ev_MT_BLL_ImFileShareOffer_Ntf)) << "the file-transfer object's";
  // Gives back the reference obtained from QuerySessionIF.
  chat->Release();
}

// A body missing, or of another record: no event, whatever the row.
TEST_F(ImChatNtfTest, AMissingOrMistypedBodyRaisesNothing) {
  std::vector<objtest::NtfRow> rows;
  for (const ChatCase& c : ChatCases()) {
    // Names that raise nothing even with good bodies would prove nothing here.
    if (c.event == 0 || c.bodies.empty()) continue;
    std::vector<Body> fewer = c.bodies;
    // Dropping the last body keeps the positions of the others, so only the missing one can stop
    // the event. A case with a single body is left with none.
    fewer.pop_back();
    rows.push_back({c.name, fewer, 0, {}, c.loc});
    if (c.event == 5036) continue;  // its body 0 is required, not read
    std::vector<Body> other = c.bodies;
    // The value is still 3 and only the record type differs, so a handler that took the number
    // without looking at the type would raise its event and fail.
    other[0] = R("mt.TU64", "value: 3");
    rows.push_back({c.name, other, 0, {}, c.loc});
    // In a case with one body this is the same message as the one before.
    std::vector<Body> lastOther = c.bodies;
    lastOther.back() = R("mt.TU64", "value: 3");
    // For 5135 the last bodies must be present, as the shortened message above raises nothing, but
    // their type is not looked at, so replacing the last one would still bring the event.
    if (c.event != 5135) rows.push_back({c.name, lastOther, 0, {}, c.loc});  // 5135's last bodies are not read
  }
  rows.push_back({ev::Ev_MT_BLL_ImSendP2PMessage_Rsp, kC, 0});
  RunNtfRows(rows);
}

}  // namespace
