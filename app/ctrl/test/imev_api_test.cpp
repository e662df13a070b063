// The IM adapter's events on the real client API: the IM service's messages
// delivered to session 1, the real chat and file-transfer objects posting
// their events, the owner handing them to CImCtrl. Every event the adapter
// maps arrives as its notification with the keys of its table and the
// head the API filled (the events whose head is the bare result code as a
// whole TImComm_Api); the silent numbers stay silent, the unmapped ones are
// printed as not processed; the received file's path arrives whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ctrltest/ctrl_api_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtmsg/msgnames.h"

namespace imevapitest {

using mtbustest::Body;

// A wrapped 32-bit number as a message body: the type name plus the value written out as text, so
// U(7) gives "value: 7". The rows below use it for result codes and handles as well as for plain
// counts, so its position in the body list, not its type, tells which one is meant.
Body U(uint32_t v) { return {"mt.TU32", "value: " + std::to_string(v)}; }
Body B(bool v) { return {"mt.TBOOL32", v ? "value: true" : "value: false"}; }
// A record of the given type. Its text can be left out, since most rows check which keys arrive
// and how large their data is, not the fields inside.
Body Rec(const char* type, std::string text = "") { return {type, std::move(text)}; }
// The string goes between single quotes exactly as given, with no escaping, so a value passed here
// must not contain a quote or a backslash.
Body Text(const std::string& v) { return {"mt.TString", "value: '" + v + "'"}; }

// What the head of the notification holds.
enum Head {
  kC,    // TImComm_Api: dwErrID 7, dwHandle 3
  kH,    // TImComm_Api: dwHandle 3
  kE,    // TImComm_Api: dwErrID 3 (the bare code), zero elsewhere
  // Used for 5036 alone: its message carries the number 3, yet the head is expected to be zero in
  // every byte, which sets it apart from the kE rows.
  kZ,    // TImComm_Api: zero
  // These rows (5047, 5103, 5128, 5155 and 5161) have no TImComm_Api key at all, so the test
  // checks their keys, sizes and encodings and then skips the head.
  kRec,  // another head record (first key)
};

// One delivered message and what has to come of it. An event may have several rows when its record
// depends on the result: 5033 brings TImSelfDefInfo_Api with code 0 and TImNOList_Api with code 7.
struct RoadCase {
  // Name the message is delivered under; it also appears in the trace of a failing row.
  const char* name;
  // Bodies in the order the message carries them. Order matters, because several are of the same
  // type: in {U(7), U(3)} only the position separates the code from the handle.
  std::vector<Body> bodies;
  // Number the notification is expected under. The coverage check in the first test uses it too,
  // so a wrong number here can leave another event without a case.
  uint32_t event;
  Head head;
  // Expected keys of the notification, compared as a sequence, so the head key stands first. Each
  // one is also the type name by which the expected size and encoding are looked up.
  std::vector<std::string> keys;
};

// Key of the common head; it fills the first place of most rows and is used again to fetch the
// head from the notification.
const char kComm[] = "TImComm_Api";

// Builds the table that drives the first test. A new event mapped in the range that test scans
// needs a row here, or the scan reports it as having no case.
std::vector<RoadCase> Cases() {
  const Body sn = Rec("mt.TImSn", "sn: 'g1'");
  const Body p2p = Rec("mt.TImP2PChatMessage", "dstno: '1001' contextid: 42 messagebuf { msglen: 2 mgsbody: 'hi' }");
  // The value is 2^32 + 2, so it does not fit in 32 bits; it stands as the 64-bit body of the
  // file-transfer rows, directly after the handle.
  const Body sess = {"mt.TU64", "value: 4294967298"};
  // The handle for rows that write their bodies out in full, mainly those of file transfers and
  // chatroom pictures.
  const Body h3 = U(3);
  const Body pic = Rec("mt.TMultiChatPicId", "no: 'bob@localhost' sid: 's1' sessionid: 4 roomid { roomid: 'r1' }");
  // Bodies that start with result code 7 and handle 3, then whatever the row adds; its rows expect
  // kC. The two numbers differ so that a swap shows up: dwErrID 3 with dwHandle 7 would fail both
  // comparisons.
  auto C = [](std::vector<Body> more) {
    std::vector<Body> b = {U(7), U(3)};
    b.insert(b.end(), more.begin(), more.end());
    return b;
  };
  // A message without a result code: handle 3 comes first, then the row's own bodies. It goes with
  // kH, where the 3 has to turn up in dwHandle and dwErrID stays 0.
  auto H = [](std::vector<Body> more) {
    std::vector<Body> b = {U(3)};
    b.insert(b.end(), more.begin(), more.end());
    return b;
  };
  // Builds the same bodies as H; what differs is the expectation of the rows using it. They are kE
  // rows, where the leading 3 has to arrive in dwErrID and dwHandle stays 0. Choose between the
  // two by the head the event is posted with, not by the message's contents.
  auto V = [](std::vector<Body> more) {
    std::vector<Body> b = {U(3)};
    b.insert(b.end(), more.begin(), more.end());
    return b;
  };
  using K = std::vector<std::string>;
  // Each row gives message, bodies, event number, head and keys. The position of the code varies:
  // the file failure (5085) and the picture failure (5126) carry handle 3 first and code 7 last,
  // yet expect the same kC head as rows that begin with the code. Further bodies do not always add
  // a key: the U(11) of 5102 and the U(1700000000) of 5154 leave the head as the only one.
  return {
      {ev::Ev_MT_BLL_ImLogin_Rsp, C({}), 5029, kC, K{kComm}},
      {ev::Ev_MT_BLL_ImQuerySelfDefInfo_Rsp, C({Rec("mt.TImSelfDefInfo"), Rec("mt.TImSelfDefPic")}), 5030, kC,
       K{kComm, "TImSelfDef_Api"}},
      {ev::Ev_MT_BLL_ImModiySelfDefInfo_Rsp, C({Rec("mt.TImSelfDefInfo"), Rec("mt.TImSelfDefPic")}), 5032, kC,
       K{kComm, "TImSelfDef_Api"}},
      {ev::Ev_MT_BLL_ImQueryUserSelfDefInfo_Rsp, {U(0), U(3), Rec("mt.TImSelfDefInfo")}, 5033, kH,
       K{kComm, "TImSelfDefInfo_Api"}},
      {ev::Ev_MT_BLL_ImQueryUserSelfDefInfo_Rsp, {U(7), U(3), Rec("mt.TImNOList")}, 5033, kC, K{kComm, "TImNOList_Api"}},
      {ev::Ev_MT_BLL_ImQueryGroupInfo_Error_Rsp, C({}), 5034, kC, K{kComm}},
      {ev::Ev_MT_BLL_ImQueryGroupInfo_Rsp, V({Rec("mt.TImGroupList")}), 5035, kE, K{kComm, "TImGroupList_Api"}},
      {ev::Ev_MT_BLL_ImQueryGroupInfo_Fin_Rsp, {U(3)}, 5036, kZ, K{kComm}},
      {ev::Ev_MT_BLL_ImQueryGroupInfoByGroupSn_Error_Rsp, C({sn}), 5037, kC, K{kComm, "TImSn_Api"}},
      {ev::Ev_MT_BLL_ImQueryGroupInfoByGroupSn_Rsp, V({Rec("mt.TImGroupList")}), 5038, kE,
       K{kComm, "TImGroupList_Api"}},
      {ev::Ev_MT_BLL_ImQueryGroupInfoByGroupSn_Fin_Rsp, H({sn}), 5039, kH, K{kComm, "TImSn_Api"}},
      {ev::Ev_MT_BLL_ImAddGroupInfo_Rsp, C({Rec("mt.TImGroupInfo")}), 5040, kC, K{kComm, "TImGroupInfo_Api"}},
      {ev::Ev_MT_BLL_ImDelGroupInfo_Rsp, C({sn, B(true)}), 5041, kC, K{kComm, "TImSn_Api"}},
      {ev::Ev_MT_BLL_ImModifyGroupInfo_Rsp, C({Rec("mt.TImGroupInfo")}), 5042, kC, K{kComm, "TImGroupInfo_Api"}},
      {ev::Ev_MT_BLL_ImQueryMemberInfoByGroupSn_Error_Rsp, C({sn}), 5043, kC, K{kComm, "TImSn_Api"}},
      {ev::Ev_MT_BLL_ImQueryMemberInfoByGroupSn_Rsp, V({Rec("mt.TImMemberList")}), 5044, kE,
       K{kComm, "TImMemberList_Api"}},
      {ev::Ev_MT_BLL_ImQueryMemberInfoByGroupSn_Fin_Rsp, H({sn}), 5045, kH, K{kComm, "TImSn_Api"}},
      {ev::Ev_MT_BLL_ImAddMemberInfo_Rsp, {U(0), U(3), Rec("mt.TImMemberFullInfo")}, 5046, kH,
       K{kComm, "TImMemberFullInfo_Api"}},
      {ev::Ev_MT_BLL_ImAddMemberInfo_Rsp, {U(7), U(3), Rec("mt.TImMemberInfo")}, 5046, kC,
       K{kComm, "TImMemberInfo_Api"}},
      {ev::Ev_MT_BLL_ImQueryAddMemberInfo_Rsp, {Rec("mt.TRestErrorInfo", "errorid: 5"), Rec("mt.TMTSearchUserInfo")},
       5047, kRec, K{"TRestErrorInfo_Api", "TMTSearchUserInfo_Api"}},
      {ev::Ev_MT_BLL_ImCopyMember_Rsp, {U(0), U(3), Rec("mt.TImMemberFullInfo")}, 5048, kH,
       K{kComm, "TImMemberFullInfo_Api"}},
      {ev::Ev_MT_BLL_ImDelMemberInfo_Rsp, C({sn}), 5049, kC, K{kComm, "TImSn_Api"}},
      {ev::Ev_MT_BLL_ImModifyMemberInfo_Rsp, C({Rec("mt.TImMemberInfo")}), 5050, kC, K{kComm, "TImMemberInfo_Api"}},
      {ev::Ev_MT_BLL_ImMoveMemberInfo_Rsp, C({Rec("mt.TImMoveMember")}), 5051, kC, K{kComm, "TImMoveMember_Api"}},
      {ev::Ev_MT_BLL_ImMemberOnlineStateChange_Ntf, V({Rec("mt.TDeviceOnlineState")}), 5052, kE,
       K{kComm, "TDeviceOnlineState_Api"}},
      {ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSn_Rsp, C({sn}), 5053, kC, K{kComm, "TImSn_Api"}},
      {ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSn_Ntf, V({Rec("mt.TImUserStateList")}), 5054, kE,
       K{kComm, "TImUserStateList_Api"}},
      {ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSn_Fin_Ntf, V({sn}), 5055, kE, K{kComm, "TImSn_Api"}},
      {ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnEx_Rsp, C({sn}), 5056, kC, K{kComm, "TImSn_Api"}},
      {ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnEx_Ntf, V({Rec("mt.TImUserStateListEx")}), 5057, kE,
       K{kComm, "TImUserStateListEx_Api"}},
      {ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnEx_Fin_Ntf, V({sn}), 5058, kE, K{kComm, "TImSn_Api"}},
      {ev::Ev_MT_BLL_ImModifySelfState_Rsp, C({Rec("mt.TImSetUserState")}), 5059, kC, K{kComm, "TImSetUserState_Api"}},
      {ev::Ev_MT_BLL_ImSendP2PMessage_Rsp, C({p2p}), 5060, kC, K{kComm, "TImP2PChatMessage_Api"}},
      {ev::Ev_MT_BLL_ImSendP2PMessage_Ntf, C({p2p}), 5061, kC, K{kComm, "TImP2PChatMessage_Api"}},
      {ev::Ev_MT_BLL_ImSendP2PMessageInstant_Rsp, V({p2p}), 5062, kE, K{kComm, "TImP2PChatMessage_Api"}},
      {ev::Ev_MT_BLL_ImMulitChatCreate_Rsp, C({Rec("mt.TImMulitChatCreateInfo")}), 5063, kC,
       K{kComm, "TImMultiChatCreateInfo_Api"}},
      {ev::Ev_MT_BLL_ImMulitChatCreate_Ntf, V({Rec("mt.TImMulitChatCreateInfo")}), 5064, kE,
       K{kComm, "TImMultiChatCreateInfo_Api"}},
      {ev::Ev_MT_BLL_ImMulitChatDestroy_Rsp, C({U(9), Rec("mt.TRoomId", "roomid: 'r9'")}), 5065, kC,
       K{kComm, "TRoomId_Api"}},
      {ev::Ev_MT_BLL_ImMulitChatDestroy_Ntf, H({U(9), Rec("mt.TRoomId", "roomid: 'r1'")}), 5066, kH,
       K{kComm, "TRoomId_Api"}},
      {ev::Ev_MT_BLL_ImMulitChatAddMember_Rsp, C({Rec("mt.TImMultiChatMemberInfo")}), 5067, kC,
       K{kComm, "TImMultiChatMemberInfo_Api"}},
      {ev::Ev_MT_BLL_ImMulitChatAddMember_Ntf, V({Rec("mt.TImMultiChatMemberInfoEx")}), 5068, kE,
       K{kComm, "TImMultiChatMemberInfoEx_Api"}},
      {ev::Ev_MT_BLL_ImMulitChatMemberStatusChange_Ntf, V({Rec("mt.TImMultiChatMemberInfoEx")}), 5069, kE,
       K{kComm, "TImMultiChatMemberInfoEx_Api"}},
      {ev::Ev_MT_BLL_ImMulitChatDelMember_Rsp, C({Rec("mt.TImMultiChatMemberInfo")}), 5070, kC,
       K{kComm, "TImMultiChatMemberInfo_Api"}},
      {ev::Ev_MT_BLL_ImMulitChatDelMember_Ntf, V({Rec("mt.TImMultiChatMemberInfoEx")}), 5071, kE,
       K{kComm, "TImMultiChatMemberInfoEx_Api"}},
      {ev::Ev_MT_BLL_ImMulitChatQuit_Rsp, C({U(9), Rec("mt.TRoomId", "roomid: 'r9'")}), 5072, kC,
       K{kComm, "TRoomId_Api"}},
      {ev::Ev_MT_BLL_ImMulitChatMemberLeave_Ntf, V({Rec("mt.TImMultiChatMemberInfoEx")}), 5073, kE,
       K{kComm, "TImMultiChatMemberInfoEx_Api"}},
      {ev::Ev_MT_BLL_ImSendMulitSMS_Rsp, C({Rec("mt.TImMultiChatMessage")}), 5074, kC,
       K{kComm, "TImMultiChatMessage_Api"}},
      {ev::Ev_MT_BLL_ImSendMulitSMS_Ntf, C({Rec("mt.TImMultiChatMessage")}), 5075, kC,
       K{kComm, "TImMultiChatMessage_Api"}},
      {ev::Ev_MT_BLL_ImSendMulitSMSInstant_Rsp, V({Rec("mt.TImMultiChatMessage")}), 5076, kE,
       K{kComm, "TImMultiChatMessage_Api"}},
      {ev::Ev_MT_BLL_ImClearDir_Rsp, C({}), 5077, kC, K{kComm}},
      {ev::Ev_MT_BLL_ImSendFile_Rsp, {U(0), h3, sess, Rec("mt.TImFileShareReq", "destno: 'bob@localhost'")}, 5078, kH,
       K{kComm, "TImFileShareReq_Api"}},
      {ev::Ev_MT_BLL_ImAcceptFile_Rsp, {U(7), h3, sess, B(true), B(false), Text("/save")}, 5079, kC,
       K{kComm, "TImAcceptFile_Api"}},
      {ev::Ev_MT_BLL_ImCancelFile_Rsp, {U(7), h3, sess}, 5080, kC, K{kComm}},
      {ev::Ev_MT_BLL_ImFileShareOffer_Ntf, {h3, sess, Rec("mt.TImFileShareOfferInfo", "filename: 'a.bin'")}, 5081, kH,
       K{kComm, "TImFileShareOfferInfo_Api"}},
      {ev::Ev_MT_BLL_ImFileShareStart_Ntf, {h3, sess}, 5082, kH, K{kComm}},
      {ev::Ev_MT_BLL_ImFileShareComplete_Ntf, {h3, sess, Text("/tmp/a.bin")}, 5083, kH, K{kComm, "FileShare"}},
      {ev::Ev_MT_BLL_ImFileShareCancel_Ntf, {h3, sess, B(true)}, 5084, kH, K{kComm, "BOOL32"}},
      {ev::Ev_MT_BLL_ImFileShareFailure_Ntf, {h3, sess, U(7)}, 5085, kC, K{kComm}},
      {ev::Ev_MT_BLL_ImFileShareProgress_Ntf, {h3, sess, Rec("mt.TImFileShareProgress", "percent: 40")}, 5086, kH,
       K{kComm, "TImFileShareProgress_Api"}},
      {ev::Ev_MT_BLL_ImSetFileSavePath_Rsp, {U(7), h3, Text("/save")}, 5087, kC, K{kComm}},
      {ev::Ev_MT_BLL_ImGroupAdd_Ntf, V({Rec("mt.TImGroupInfo")}), 5088, kE, K{kComm, "TImGroupInfo_Api"}},
      {ev::Ev_MT_BLL_ImGroupDel_Ntf, H({sn, B(true)}), 5089, kH, K{kComm, "TImSn_Api"}},
      {ev::Ev_MT_BLL_ImGroupModify_Ntf, V({Rec("mt.TImGroupInfo")}), 5090, kE, K{kComm, "TImGroupInfo_Api"}},
      {ev::Ev_MT_BLL_ImMemberAdd_Ntf, V({Rec("mt.TImMemberInfo")}), 5091, kE, K{kComm, "TImMemberInfo_Api"}},
      {ev::Ev_MT_BLL_ImMemberDel_Ntf, V({sn}), 5092, kE, K{kComm, "TImSn_Api"}},
      {ev::Ev_MT_BLL_ImMemberModify_Ntf, V({Rec("mt.TImMemberInfo")}), 5093, kE, K{kComm, "TImMemberInfo_Api"}},
      {ev::Ev_MT_BLL_ImMemberMove_Ntf, V({Rec("mt.TImMoveMember")}), 5094, kE, K{kComm, "TImMoveMember_Api"}},
      {ev::Ev_MT_BLL_ImEnterPersistentRoom_Ntf, V({Rec("mt.TImMulitChatCreateInfo")}), 5095, kE,
       K{kComm, "TImMultiChatCreateInfo_Api"}},
      {ev::Ev_MT_BLL_ImEnterPersistentRoomFail_Ntf, V({Rec("mt.TPersistentChatroomItem")}), 5096, kE,
       K{kComm, "TPersistentChatroomItem_Api"}},
      {ev::Ev_MT_BLL_ImDisconnected_Ntf, {U(3)}, 5097, kE, K{kComm}},
      {ev::Ev_MT_BLL_ImSendGroupChatFile_Rsp, {U(7), h3, Rec("mt.TImGroupChatFileShareReq")}, 5099, kC,
       K{kComm, "TImGroupChatFileShareReq_Api"}},
      {ev::Ev_MT_BLL_ImSetChatroomMessagesReadFlag_Rsp, C({U(11)}), 5102, kC, K{kComm}},
      {ev::Ev_MT_BLL_ImPushMemberStatus_Ntf, {Rec("mt.TDeviceOnlineStateCacheList")}, 5103, kRec,
       K{"TDeviceOnlineStateCacheList_Api"}},
      {ev::Ev_MT_BLL_ImMembersDataReady_Ntf, {U(3)}, 5104, kE, K{kComm}},
      {ev::Ev_MT_BLL_ImGetUsersState_Rsp, V({Rec("mt.TImNOList")}), 5105, kE, K{kComm, "TImNOList_Api"}},
      {ev::Ev_MT_BLL_ImGetUsersState_Ntf, V({Rec("mt.TImUserStateList")}), 5106, kE, K{kComm, "TImUserStateList_Api"}},
      {ev::Ev_MT_BLL_ImGetUsersState_Fin_Ntf, V({Rec("mt.TImNOList")}), 5107, kE, K{kComm, "TImNOList_Api"}},
      {ev::Ev_MT_BLL_ImGetUsersStateEx_Rsp, C({Rec("mt.TImNOList")}), 5108, kC, K{kComm, "TImNOList_Api"}},
      {ev::Ev_MT_BLL_ImGetUsersStateEx_Ntf, V({Rec("mt.TImUserStateListEx")}), 5109, kE,
       K{kComm, "TImUserStateListEx_Api"}},
      {ev::Ev_MT_BLL_ImGetUsersStateEx_Fin_Ntf, V({Rec("mt.TImNOList")}), 5110, kE, K{kComm, "TImNOList_Api"}},
      {ev::Ev_MT_BLL_ImNotifySecurity_Ntf, {U(3)}, 5113, kE, K{kComm}},
      {ev::Ev_MT_BLL_ImNotifyOfflineMsgOverflow_Ntf, {U(3), Text("1001"), U(12)}, 5114, kH, K{kComm}},
      {ev::Ev_MT_BLL_ImSetChatroom_Rsp, C({Rec("mt.TImChatRoomInfo")}), 5115, kC, K{kComm, "TImChatRoomInfo_Api"}},
      {ev::Ev_MT_BLL_ImNotifyRoomConfig_Ntf, V({Rec("mt.TImChatRoomInfo")}), 5116, kE, K{kComm, "TImChatRoomInfo_Api"}},
      {ev::Ev_MT_BLL_ImDecline_Ntf, V({Rec("mt.TDeclineInfo")}), 5119, kE, K{kComm, "TDeclineInfo_Api"}},
      {ev::Ev_MT_BLL_ImChatroomRosterItemsAdd_Ntf, V({Rec("mt.TImMultiChatRosterItemList")}), 5120, kE,
       K{kComm, "TImMultiChatRosterItemList_Api"}},
      {ev::Ev_MT_BLL_ImChatroomRosterItemsDel_Ntf, V({Rec("mt.TImMultiChatRosterItemList")}), 5121, kE,
       K{kComm, "TImMultiChatRosterItemList_Api"}},
      {ev::Ev_MT_BLL_ImChatroomServiceAvailable_Ntf, H({B(true)}), 5122, kH, K{kComm}},
      {ev::Ev_MT_BLL_ImChatroomPictureOpen_Ntf, {h3, pic, U(12), Text("hello")}, 5123, kH,
       K{kComm, "TMultiChatPicId_Api"}},
      {ev::Ev_MT_BLL_ImChatroomPictureData_Ntf, {h3, pic, U(13)}, 5124, kH, K{kComm, "TMultiChatPicId_Api"}},
      {ev::Ev_MT_BLL_ImChatroomPictureClose_Ntf, {h3, pic, Text("bye")}, 5125, kH, K{kComm, "TImChatroomPicture_Api"}},
      {ev::Ev_MT_BLL_ImChatroomPictureFail_Ntf, {h3, pic, U(7)}, 5126, kC, K{kComm, "TMultiChatPicId_Api"}},
      {ev::Ev_MT_BLL_ImChatroomMemberBatch_Ntf, {Rec("mt.TChatroomMemberCacheList")}, 5128, kRec,
       K{"TChatroomMemberCacheList_Api"}},
      {ev::Ev_MT_BLL_ImPersistentChatrooms_Ntf, V({Rec("mt.TPersistentChatroomList")}), 5129, kE,
       K{kComm, "TPersistentChatroomList_Api"}},
      {ev::Ev_MT_BLL_ImPersistentChatrooms_Fin_Ntf, {U(3)}, 5130, kE, K{kComm}},
      {ev::Ev_MT_BLL_ImQueryEnterSavedPersistentChatrooms_Rsp, C({Rec("mt.TPersistentChatroomList")}), 5131, kC,
       K{kComm, "TPersistentChatroomList_Api"}},
      {ev::Ev_MT_BLL_ImSetReady_Rsp, C({}), 5132, kC, K{kComm}},
      {ev::Ev_MT_BLL_ImSetReady_Ntf, {U(3)}, 5133, kE, K{kComm}},
      {ev::Ev_MT_BLL_ImQueryMemberInfoByGroupSnAndPosition_Rsp, C({sn, U(1), U(2), U(3)}), 5135, kC,
       K{kComm, "TImSn_Api"}},
      {ev::Ev_MT_BLL_ImSendCharState_Rsp, C({Rec("mt.TImCharState")}), 5136, kC, K{kComm, "TImCharState_Api"}},
      {ev::Ev_MT_BLL_ImCharState_Ntf, V({Rec("mt.TImCharState")}), 5137, kE, K{kComm, "TImCharState_Api"}},
      {ev::Ev_MT_BLL_ImSendSplash_Rsp, C({Rec("mt.TImSplash")}), 5138, kC, K{kComm, "TImSplash_Api"}},
      {ev::Ev_MT_BLL_ImSendSplash_Ntf, V({Rec("mt.TImSplash")}), 5139, kE, K{kComm, "TImSplash_Api"}},
      {ev::Ev_MT_BLL_ImConfig_Rsp, C({Rec("mt.TImCustomCfg")}), 5140, kC, K{kComm, "TImCustomCfg_Api"}},
      {ev::Ev_MT_BLL_ImConfigDataReady_Ntf, {U(3)}, 5141, kE, K{kComm}},
      {ev::Ev_MT_BLL_ImScreenChatrom_Rsp, C({Rec("mt.TImScreenChatroom")}), 5142, kC, K{kComm, "TImScreenChatroom_Api"}},
      {ev::Ev_MT_BLL_ImGetScreenedChatroms_Rsp, {U(0), U(3), Rec("mt.TImScreenedChatrooms", "roomids: 'r1'")}, 5143, kH,
       K{kComm, "TImScreenedChatrooms_Api"}},
      {ev::Ev_MT_BLL_ImGetScreenedChatroms_Rsp, {U(7), U(3), Rec("mt.TImScreenedChatrooms")}, 5143, kC, K{kComm}},
      {ev::Ev_MT_BLL_ImScreenChatromR_Rsp, C({Rec("mt.TImScreenChatroom")}), 5144, kC, K{kComm, "TImScreenChatroom_Api"}},
      {ev::Ev_MT_BLL_ImMulitChatGetRosters_Rsp, C({U(9), Rec("mt.TRoomId", "roomid: 'r9'")}), 5145, kC,
       K{kComm, "TRoomId_Api"}},
      {ev::Ev_MT_BLL_ImGetFriendConference_Rsp, {U(0), U(3), Rec("mt.TFriendConferenceInfo")}, 5146, kH,
       K{kComm, "TFriendConferenceInfo_Api"}},
      {ev::Ev_MT_BLL_ImGetFriendConference_Rsp, {U(7), U(3), Rec("mt.TImNO")}, 5146, kC, K{kComm, "TImNO_Api"}},
      {ev::Ev_MT_BLL_ImTempSubscribe_Rsp, C({Rec("mt.TImNO")}), 5149, kC, K{kComm, "TImNO_Api"}},
      {ev::Ev_MT_BLL_ImBatchAddContacts_Rsp, C({Rec("mt.TBatchAddContacts")}), 5151, kC, K{kComm, "TBatchAddContacts_Api"}},
      {ev::Ev_MT_BLL_ImBatchDelContacts_Rsp, C({Rec("mt.TBatchDelContacts")}), 5152, kC, K{kComm, "TBatchDelContacts_Api"}},
      {ev::Ev_MT_BLL_ImBatchMoveContacts_Rsp, C({Rec("mt.TBatchMoveContacts")}), 5153, kC,
       K{kComm, "TBatchMoveContacts_Api"}},
      {ev::Ev_MT_BLL_ImGetServerTime_Rsp, C({U(1700000000)}), 5154, kC, K{kComm}},
      {ev::Ev_MT_BLL_ImQueryAccountInfo_Rsp,
       {Rec("mt.TRestErrorInfo", "errorid: 1000"), Rec("mt.TMTWbParse_Quor_EntUser")}, 5155, kRec,
       K{"TRestErrorInfo_Api", "TMTWbParse_Quor_EntUser_Api"}},
      {ev::Ev_MT_BLL_ImQueryAccountInfo_Rsp,
       {Rec("mt.TRestErrorInfo", "errorid: 5"), Rec("mt.TMTAccountManagerSystem")}, 5155, kRec,
       K{"TRestErrorInfo_Api", "TMTAccountManagerSystem_Api"}},
      {ev::Ev_MT_BLL_ImUserDisconnect_Ntf, {U(3)}, 5156, kE, K{kComm}},
      {ev::Ev_MT_BLL_ImConfigItemChange_Ntf, V({Rec("mt.TImCustomCfgItem")}), 5157, kE, K{kComm, "TImCustomCfgItem_Api"}},
      {ev::Ev_MT_BLL_ImNotifyOfflineFileMsgOverflow_Ntf, {U(3), Text("1001"), Text("/tmp/a.txt"), U(2)}, 5161, kRec,
       K{"TImOfflineFileMsgOverflow_Api"}},
  };
}

using ctrltest::NotProcessed;

// Adds nothing to the shared fixture but gives these tests a suite name of their own. Observe,
// Deliver, Drain, NotesOf and print_ are all inherited.
class ImApiRoadTest : public ctrltest::CtrlApiTest {};

// Works in two passes. The first asks the live CImCtrl which numbers it has handlers for and
// demands a row for each, so the table cannot fall behind the mapping unnoticed. The second
// delivers the rows one by one and compares the single resulting notification with its row.
TEST_F(ImApiRoadTest, EveryMappedEventOfTheImApiArrivesWithItsKeysAndHead) {
  const std::vector<RoadCase> cases = Cases();
  std::vector<uint32_t> covered;
  // Events with two rows are entered twice, which does no harm because the list is only searched.
  for (const RoadCase& c : cases) covered.push_back(c.event);
  // The bounds are the lowest and highest event numbers in the table. A handler registered outside
  // them is not noticed here, so the range has to grow along with the mapping.
  for (uint32_t event = 5029; event <= 5161; ++event) {
    const bool mapped = MtEntityPtr()->GetImCtrl()->HasMsgHandler(event);
    // These four numbers have no row because no notification is expected from them; the next test
    // covers them. Without the exception, any of them that has a handler would be reported as
    // lacking a case.
    const bool silent = event == 5098 || event == 5127 || event == 5134 || event == 5158;
    if (mapped && !silent) {
      // EXPECT rather than ASSERT, so one run lists every number that lacks a case and still goes
      // on to the rows.
      EXPECT_NE(std::find(covered.begin(), covered.end(), event), covered.end()) << event << " has no case";
    }
  }
  for (const RoadCase& c : cases) {
    // Puts the row's message and event number into each failure reported within this pass of the
    // loop, which is otherwise hard to place since all rows share the same lines.
    SCOPED_TRACE(std::string(c.name) + " -> " + std::to_string(c.event));
    // The event has to be observed before the message is delivered, and its notes are read only
    // once Drain has returned.
    Observe({c.event});
    // Drops what earlier rows left, so that the count of one below speaks for this delivery alone.
    // It matters most for rows in succession on the same event, such as the two for 5033.
    ClearNotes();
    Deliver(c.name, c.bodies);
    (void)Drain();
    const auto notes = NotesOf(c.event);
    // Must hold before notes[0] is touched. An ASSERT returns from the test function, so a failure
    // here also leaves the remaining rows unchecked.
    ASSERT_EQ(notes.size(), 1u);
    ASSERT_EQ(ctrltest::CtrlTest::Keys(notes[0]), c.keys);
    for (const std::string& key : c.keys) {
      const mtc::platform::Box box = ctrltest::CtrlTest::BoxOf(notes[0], key);
      // Compares the data stored under each key with the size and encoding CImCtrl's side declares
      // for that type name. A key that is right but was filled from another struct, or from the
      // bare code alone, is caught here.
      EXPECT_EQ(box.size(), mtc::ctrl::TypeSize(key.c_str())) << key;
      EXPECT_EQ(box.encoding(), mtc::ctrl::TypeEncoding(key.c_str())) << key;
    }
    // No TImComm_Api in these notifications, so fetching one below would fail the row.
    if (c.head == kRec) continue;
    TImComm_Api comm;
    // comm is uninitialised until get succeeds, hence the ASSERT before any of its fields are
    // read.
    ASSERT_TRUE(ctrltest::CtrlTest::BoxOf(notes[0], kComm).get(&comm));
    // The head kind turned into numbers: kC gives code 7 and handle 3, kH gives 0 and 3, kE gives
    // 3 and 0, kZ gives 0 and 0. For 5038, a kE row, a 3 that landed in dwHandle instead would
    // therefore fail on both fields.
    const uint32_t err = c.head == kC ? 7 : c.head == kE ? 3 : 0;
    const uint32_t handle = c.head == kC || c.head == kH ? 3 : 0;
    EXPECT_EQ(comm.dwErrID, err);
    EXPECT_EQ(comm.dwHandle, handle);
    // Only these two kinds promise that the rest of the head is zero. For kC and kH the two fields
    // above are all that is compared, since the other fields are not fixed by the row.
    if (c.head == kE || c.head == kZ) {
      TImComm_Api zero;
      // memset rather than an initialiser, because memcmp also compares padding bytes, and those
      // have to hold a known value too.
      std::memset(&zero, 0, sizeof zero);
      zero.dwErrID = err;
      EXPECT_EQ(std::memcmp(&comm, &zero, sizeof comm), 0) << "a bare result code leaves the rest zero";
    }
  }
  // Checked after the loop for all rows together, so a failure does not name the row; the trace of
  // each pass has ended by then.
  EXPECT_EQ(print_.CountContaining("payload"), 0u) << "a head or record arrived short";
  EXPECT_EQ(print_.CountContaining("is not processed"), 0u);
}

// Separates two ways of producing no notification. A silent event leaves neither a note nor a line
// in the print log; an unmapped one leaves no note but exactly one "not processed" line.
TEST_F(ImApiRoadTest, SilentEventsStaySilentAndUnmappedOnesArePrintedAsNotProcessed) {
  // All eight numbers are observed up front. Otherwise an empty NotesOf could merely mean that
  // nobody was watching the event.
  Observe({5098, 5127, 5134, 5158, 5031, 5150, 5159, 5160});
  const Body sn = Rec("mt.TImSn", "sn: 'g1'");
  Deliver(ev::Ev_MT_BLL_ImQuerySubscribe_Ntf, {U(3), Rec("mt.TImNO", "no: '1002'")});
  Deliver(ev::Ev_MT_BLL_ImChatroomMemberAdd_Ntf, {U(3), Rec("mt.TImMultiChatAddMembernotify")});
  Deliver(ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnAndPosition_Rsp, {U(7), U(3), sn, U(8)});
  Deliver(ev::Ev_MT_BLL_ImGetOrganizationState_Rsp, {U(7), U(3), Text("org")});
  (void)Drain();
  // Meaningful only after the Drain above: before it, missing notes and prints could simply mean
  // that the messages had not been handled yet.
  for (uint32_t event : {5098u, 5127u, 5134u, 5158u}) {
    EXPECT_TRUE(NotesOf(event).empty()) << event;
    // This is what tells a silent event from an unmapped one; the empty notes alone would fit
    // both.
    EXPECT_EQ(print_.Count(NotProcessed(event)), 0u) << event;
  }
  // The second batch, four messages for the four numbers without a mapping, again followed by a
  // Drain before anything is checked.
  Deliver(ev::Ev_MT_BLL_HD_GetImChatroomAvailableRt_Rsp, {B(true)});
  Deliver(ev::Ev_MT_BLL_ImUnTempSubscribe_Rsp, {U(7), U(3), Rec("mt.TImNO")});
  Deliver(ev::Ev_MT_BLL_ImGetHoldPersistentRoom_Rsp, {U(7), U(3)});
  Deliver(ev::Ev_MT_BLL_ImQuantum_Ntf, {U(4)});
  (void)Drain();
  for (uint32_t event : {5031u, 5150u, 5159u, 5160u}) {
    EXPECT_TRUE(NotesOf(event).empty()) << event;
    // Exactly one line for one delivery: none would mean the event was swallowed or never came,
    // two that it was reported twice.
    EXPECT_EQ(print_.Count(NotProcessed(event)), 1u) << event;
  }
}

// The IM service's path of a received file arrives whole: 300 characters as
// they are, a longer one as the API's buffer holds it (1024).
TEST_F(ImApiRoadTest, TheReceivedFilesPathArrivesWhole) {
  const Body sess = {"mt.TU64", "value: 4294967298"};
  // 21 characters of directory, 275 of filler and 4 of extension make 300, which is past 255 yet
  // well within the 1024 the buffer holds.
  const std::string p300 = "/home/user/Downloads/" + std::string(275, 'x') + ".pdf";
  // Longer than the buffer, so this one has to be cut.
  const std::string p2000(2000, 'p');
  Observe({5083});
  struct Case {
    // Only a reference, so the strings must outlive the loop; p300 and p2000 do, as locals of the
    // test.
    const std::string& path;
    // Held by value, because the expectation for the long path is a temporary returned by substr.
    std::string expected;
  };
  // The short path must come back unchanged, the long one as its first 1024 characters, with the
  // remaining 976 dropped and nothing put in their place.
  for (const Case& c : {Case{p300, p300}, Case{p2000, p2000.substr(0, 1024)}}) {
    // Both passes use event 5083, so the first one's note has to go before the second is counted.
    ClearNotes();
    Deliver(ev::Ev_MT_BLL_ImFileShareComplete_Ntf, {U(3), sess, Text(c.path)});
    (void)Drain();
    const auto notes = NotesOf(5083);
    ASSERT_EQ(notes.size(), 1u);
    const mtc::platform::Box box = ctrltest::CtrlTest::BoxOf(notes[0], "FileShare");
    // 1024 characters plus the terminator, whatever the path's length. An ASSERT, since the lines
    // below read up to byte 1024 of the box.
    ASSERT_EQ(box.size(), 1025u);
    const char* text = reinterpret_cast<const char*>(box.data());
    // strnlen keeps the read inside the box even if the terminator were missing; the text would
    // then be 1025 long and the comparison would fail. As expected it gives 300 for the short path
    // and 1024 for the long one.
    EXPECT_EQ(std::string(text, strnlen(text, 1025)), c.expected);
    // The last byte of the buffer. With the long path it directly follows the 1024th character, so
    // it is the one that ends the string.
    EXPECT_EQ(box.data()[1024], 0);
  }
}

}  // namespace imevapitest
