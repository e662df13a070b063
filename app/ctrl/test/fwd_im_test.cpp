// The IM adapter's requests on the real client API, started by the owner as
// the desktop starts it (session 1 logged in at the fake gateway): a row per
// request with the message it posts from session 1 (the caller's IM handle
// as the first body, but for the login; the 64-bit file session whole) and
// the result it returns (the temporary folder's path alone, whatever the
// handle); the login's password on the bus, in no log line and not touched
// in the caller's record; every request once session 1 is gone (1) or the
// package is stopped (the package's code), nothing posted.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ctrltest/ctrl_api_fixture.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_im.h"
#include "mtapitesting/api_records.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"

namespace fwd_im_test {

using mtbustest::Body;

// The handle most calls are made with. The posting test builds the expected first body from this
// constant, "value: 7", while the bodies in the rows leave it out.
constexpr uint32_t kHandle = 7;
// As a decimal this is 4294967296 + 2 = 4294967298, the value the accept and cancel rows expect as
// an mt.TU64. The halves differ so that a mistake shows: cut to 32 bits it would arrive as 2, and
// with the halves swapped as 8589934593.
constexpr uint64_t kFileSession = 0x100000002ull;  // high half 1, low half 2
// Kept as an array, not a pointer, because the login record takes its length from sizeof. The text
// is distinctive, so finding it in a log can only mean that the password was written there.
constexpr char kImPwd[] = "Im-fwd-secret-7373";

using mtapitesting::Put;
using mtapitesting::Zeroed;

// The records the requests take, filled where the bus shows them.
struct Records {
  // The member initialisers have already allocated every record when this body runs, so it can
  // write through the pointers. The values set here are repeated as literal text in the rows of
  // Requests(), so a change on one side needs the same change on the other.
  Records() {
    Put(login->achNo, "alice@localhost");
    Put(login->achUserpwd, kImPwd);
    // sizeof counts the closing NUL of the array, so one is taken off: 19 - 1 = 18 characters of
    // password.
    login->byPwdlen = sizeof kImPwd - 1;
    Put(login->achResource, "pc");
    login->wPort = 5222;
    // This serial and the group's own "g-2" below are different, so a row that posted the wrong
    // record's serial would not match its expected text.
    Put(sn->achSn, "g-17");
    Put(no->achNo, "bob@localhost");
    Put(room->achRoomId, "r1@conference.localhost");
    // The count has to agree with the entries filled in atArray. With 1 and one entry, the rows
    // that take this list expect "array_count: 1 array { no: 'a@localhost' }".
    nos->dwArrayCount = 1;
    Put(nos->atArray[0], "a@localhost");
    Put(group->achGroupsn, "g-2");
    Put(group->achGroupname, "Friends");
    Put(state->achNo, "alice@localhost");
    // The record holds the state as a number and the bus shows it by name: the "own state" row
    // expects 2 to come out as em_state_leave. The refusal test uses 999 in the same field.
    state->emState = 2;
    Put(chat->achDstno, "bob@localhost");
    chat->dwContextid = 31;
    Put(create->achChatname, "Team");
    Put(typing->achPeerno, "bob@localhost");
    Put(file->achDestno, "bob@localhost");
    Put(file->achFilepath, "/tmp/a.bin");
    // 65536 is one more than 16 bits can hold, so a size narrowed to 16 bits on the way would
    // arrive as 0 and fail the "send a file" row.
    file->dwFilesize = 65536;
  }
  // Records owns each record, and the rows hand out raw pointers with get(). Those pointers are
  // good only while the Records object lives, so a test must keep it alive over the calls it
  // makes.
  std::unique_ptr<TImUserLogin_Api> login = Zeroed<TImUserLogin_Api>();
  std::unique_ptr<TImSn_Api> sn = Zeroed<TImSn_Api>();
  std::unique_ptr<TImNO_Api> no = Zeroed<TImNO_Api>();
  std::unique_ptr<TRoomId_Api> room = Zeroed<TRoomId_Api>();
  std::unique_ptr<TImNOList_Api> nos = Zeroed<TImNOList_Api>();
  std::unique_ptr<TImGroupInfo_Api> group = Zeroed<TImGroupInfo_Api>();
  // The constructor sets no field of this record, nor of move, roomMembers, sms, roomInfo,
  // persistent, splash, cfg, screen, the three batch records, info and pic. Their rows name the
  // body's type but none of its fields. To check a field, set it in the constructor and name it in
  // the row.
  std::unique_ptr<TImMemberInfo_Api> member = Zeroed<TImMemberInfo_Api>();
  std::unique_ptr<TImMoveMember_Api> move = Zeroed<TImMoveMember_Api>();
  std::unique_ptr<TImSetUserState_Api> state = Zeroed<TImSetUserState_Api>();
  std::unique_ptr<TImP2PChatMessage_Api> chat = Zeroed<TImP2PChatMessage_Api>();
  std::unique_ptr<TImMultiChatCreateInfo_Api> create = Zeroed<TImMultiChatCreateInfo_Api>();
  std::unique_ptr<TImMultiChatMemberInfo_Api> roomMembers = Zeroed<TImMultiChatMemberInfo_Api>();
  std::unique_ptr<TImMultiChatMessage_Api> sms = Zeroed<TImMultiChatMessage_Api>();
  std::unique_ptr<TImChatRoomInfo_Api> roomInfo = Zeroed<TImChatRoomInfo_Api>();
  std::unique_ptr<TPersistentChatroomList_Api> persistent = Zeroed<TPersistentChatroomList_Api>();
  std::unique_ptr<TImCharState_Api> typing = Zeroed<TImCharState_Api>();
  std::unique_ptr<TImSplash_Api> splash = Zeroed<TImSplash_Api>();
  std::unique_ptr<TImCustomCfg_Api> cfg = Zeroed<TImCustomCfg_Api>();
  std::unique_ptr<TImScreenChatroom_Api> screen = Zeroed<TImScreenChatroom_Api>();
  std::unique_ptr<TBatchAddContacts_Api> batchAdd = Zeroed<TBatchAddContacts_Api>();
  std::unique_ptr<TBatchDelContacts_Api> batchDel = Zeroed<TBatchDelContacts_Api>();
  std::unique_ptr<TBatchMoveContacts_Api> batchMove = Zeroed<TBatchMoveContacts_Api>();
  std::unique_ptr<TImSelfDefInfo_Api> info = Zeroed<TImSelfDefInfo_Api>();
  std::unique_ptr<TImSelfDefPic_Api> pic = Zeroed<TImSelfDefPic_Api>();
  std::unique_ptr<TImFileShareReq_Api> file = Zeroed<TImFileShareReq_Api>();
};

// One request as a model makes it (IM handle 7) and the message it posts:
// its bodies after the handle (the login has no handle) and their number
// with the handle.
struct Req {
  // Goes into SCOPED_TRACE, since all rows fail at the same source lines and only this text tells
  // which request it was.
  const char* what;
  // The adapter and the records come in as arguments and the lambdas capture nothing, so one table
  // serves both the posting test and the refusal tests, each with its own Records.
  std::function<uint32_t(CImCtrl&, Records&)> call;
  const char* posts;
  // A text names the fields of interest, not the whole message: the same group record is expected
  // with its serial and name in "add group" but with its name alone in "modify group". The order
  // is the order of the bodies on the bus.
  std::vector<Body> bodies;
  // Written out by hand in each row, so that a body too many or too few is caught apart from the
  // texts. Accepting a file has four bodies here and the handle before them, so its count is 5.
  int bodyCount;
  // Rows that leave this out get true. The login and the temporary folder set it to false, and
  // their counts then cover the listed bodies alone, 1 for each.
  bool handle = true;
};

// Builds a new table at each call. A row added here is at once covered by the posting test and by
// both refusal tests, but the row count asserted in the posting test must go up with it.
std::vector<Req> Requests() {
  using C = CImCtrl;
  using R = Records;
  // Several requests take the same arguments and differ only in the message name, such as the
  // online states and their extended form, or the users' states and theirs, so a call wired to its
  // neighbour shows up by name. Plain arguments become bodies in the order passed: destroying a
  // room with 9 and a room record posts the handle, then 9, then the room. An int flag of 1 is
  // expected as an mt.TBOOL32 of true.
  return {
      {"log in", [](C& c, R& r) { return c.ImUserLoginReq(r.login.get()); }, ev::Ev_MT_BLL_ImLogin_Req,
       {{"mt.TImUserLogin", "no: 'alice@localhost' resource: 'pc' port: 5222"}}, 1, false},
      {"log out", [](C& c, R&) { return c.ImLogOutCmd(kHandle); }, ev::Ev_MT_BLL_ImLogOut_Cmd, {}, 1},
      {"organisation state", [](C& c, R&) { return c.ImGetOrganizationStateReq(kHandle, "dept-1"); },
       ev::Ev_MT_BLL_ImGetOrganizationState_Req, {{"mt.TString", "value: 'dept-1'"}}, 2},
      {"modify self definition",
       [](C& c, R& r) { return c.ImModifySelfDefInfoReq(kHandle, r.info.get(), r.pic.get()); },
       ev::Ev_MT_BLL_ImModifySelfDefInfo_Req, {{"mt.TImSelfDefInfo", ""}, {"mt.TImSelfDefPic", ""}}, 3},
      {"users' self definition", [](C& c, R& r) { return c.ImQueryUserSelfDefInfoReq(kHandle, r.nos.get()); },
       ev::Ev_MT_BLL_ImQueryUserSelfDefInfo_Req, {{"mt.TImNOList", "array_count: 1 array { no: 'a@localhost' }"}}, 2},
      {"groups", [](C& c, R&) { return c.ImQueryGroupInfoReq(kHandle); }, ev::Ev_MT_BLL_ImQueryGroupInfo_Req, {}, 1},
      {"sub-groups", [](C& c, R& r) { return c.ImQueryGroupInfoByGroupSnReq(kHandle, r.sn.get()); },
       ev::Ev_MT_BLL_ImQueryGroupInfoByGroupSn_Req, {{"mt.TImSn", "sn: 'g-17'"}}, 2},
      {"add group", [](C& c, R& r) { return c.ImAddGroupInfoReq(kHandle, r.group.get()); },
       ev::Ev_MT_BLL_ImAddGroupInfo_Req, {{"mt.TImGroupInfo", "groupsn: 'g-2' groupname: 'Friends'"}}, 2},
      {"delete group", [](C& c, R& r) { return c.ImDelGroupInfoReq(kHandle, r.sn.get(), 1); },
       ev::Ev_MT_BLL_ImDelGroupInfo_Req, {{"mt.TImSn", "sn: 'g-17'"}, {"mt.TBOOL32", "value: true"}}, 3},
      {"modify group", [](C& c, R& r) { return c.ImModifyGroupInfoReq(kHandle, r.group.get()); },
       ev::Ev_MT_BLL_ImModifyGroupInfo_Req, {{"mt.TImGroupInfo", "groupname: 'Friends'"}}, 2},
      {"members of a group", [](C& c, R& r) { return c.ImQueryMemberInfoByGroupSnReq(kHandle, r.sn.get()); },
       ev::Ev_MT_BLL_ImQueryMemberInfoByGroupSn_Req, {{"mt.TImSn", "sn: 'g-17'"}}, 2},
      {"add member", [](C& c, R& r) { return c.ImAddMemberInfoReq(kHandle, r.member.get()); },
       ev::Ev_MT_BLL_ImAddMemberInfo_Req, {{"mt.TImMemberInfo", ""}}, 2},
      {"copy member", [](C& c, R& r) { return c.ImCopyMemberReq(kHandle, r.member.get()); },
       ev::Ev_MT_BLL_ImCopyMember_Req, {{"mt.TImMemberInfo", ""}}, 2},
      {"delete member", [](C& c, R& r) { return c.ImDelMemberInfoReq(kHandle, r.sn.get()); },
       ev::Ev_MT_BLL_ImDelMemberInfo_Req, {{"mt.TImSn", "sn: 'g-17'"}}, 2},
      {"modify member", [](C& c, R& r) { return c.ImModifyMemberInfoReq(kHandle, r.member.get()); },
       ev::Ev_MT_BLL_ImModifyMemberInfo_Req, {{"mt.TImMemberInfo", ""}}, 2},
      {"move member", [](C& c, R& r) { return c.ImMoveMemberInfoReq(kHandle, r.move.get()); },
       ev::Ev_MT_BLL_ImMoveMemberInfo_Req, {{"mt.TImMoveMember", ""}}, 2},
      {"online states", [](C& c, R& r) { return c.ImQueryOnlineStateByGroupSnReq(kHandle, r.sn.get()); },
       ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSn_Req, {{"mt.TImSn", "sn: 'g-17'"}}, 2},
      {"extended online states", [](C& c, R& r) { return c.ImQueryOnlineStateByGroupSnExReq(kHandle, r.sn.get()); },
       ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnEx_Req, {{"mt.TImSn", "sn: 'g-17'"}}, 2},
      {"own state", [](C& c, R& r) { return c.ImModifySelfStateReq(kHandle, r.state.get()); },
       ev::Ev_MT_BLL_ImModifySelfState_Req, {{"mt.TImSetUserState", "no: 'alice@localhost' state: em_state_leave"}}, 2},
      {"one-to-one message", [](C& c, R& r) { return c.ImSendP2PMessageReq(kHandle, r.chat.get()); },
       ev::Ev_MT_BLL_ImSendP2PMessage_Req, {{"mt.TImP2PChatMessage", "dstno: 'bob@localhost' contextid: 31"}}, 2},
      {"create room", [](C& c, R& r) { return c.ImMulitChatCreateReq(kHandle, r.create.get()); },
       ev::Ev_MT_BLL_ImMulitChatCreate_Req, {{"mt.TImMulitChatCreateInfo", "chatname: 'Team'"}}, 2},
      {"destroy room", [](C& c, R& r) { return c.ImMulitChatDestroyReq(kHandle, 9, r.room.get()); },
       ev::Ev_MT_BLL_ImMulitChatDestroy_Req,
       {{"mt.TU32", "value: 9"}, {"mt.TRoomId", "roomid: 'r1@conference.localhost'"}}, 3},
      {"add room members", [](C& c, R& r) { return c.ImMulitChatAddMemberReq(kHandle, r.roomMembers.get()); },
       ev::Ev_MT_BLL_ImMulitChatAddMember_Req, {{"mt.TImMultiChatMemberInfo", ""}}, 2},
      {"remove room members", [](C& c, R& r) { return c.ImMulitChatDelMemberReq(kHandle, r.roomMembers.get()); },
       ev::Ev_MT_BLL_ImMulitChatDelMember_Req, {{"mt.TImMultiChatMemberInfo", ""}}, 2},
      {"quit room", [](C& c, R& r) { return c.ImMulitChatQuitReq(kHandle, 9, r.room.get()); },
       ev::Ev_MT_BLL_ImMulitChatQuit_Req,
       {{"mt.TU32", "value: 9"}, {"mt.TRoomId", "roomid: 'r1@conference.localhost'"}}, 3},
      {"room message", [](C& c, R& r) { return c.ImSendMulitSMSReq(kHandle, r.sms.get()); },
       ev::Ev_MT_BLL_ImSendMulitSMS_Req, {{"mt.TImMultiChatMessage", ""}}, 2},
      {"clear folder", [](C& c, R&) { return c.ImClearDirReq(kHandle); }, ev::Ev_MT_BLL_ImClearDir_Req, {}, 1},
      {"log in again", [](C& c, R&) { return c.ImRetryLoginCmd(kHandle); }, ev::Ev_MT_BLL_ImRetryLogin_Cmd, {}, 1},
      {"read flag", [](C& c, R&) { return c.ImSetChatroomMessagesReadFlagReq(kHandle); },
       ev::Ev_MT_BLL_ImSetChatroomMessagesReadFlag_Req, {}, 1},
      {"users' states", [](C& c, R& r) { return c.ImGetUsersStateReq(kHandle, r.nos.get()); },
       ev::Ev_MT_BLL_ImGetUsersState_Req, {{"mt.TImNOList", "array_count: 1 array { no: 'a@localhost' }"}}, 2},
      {"users' extended states", [](C& c, R& r) { return c.ImGetUsersStateExReq(kHandle, r.nos.get()); },
       ev::Ev_MT_BLL_ImGetUsersStateEx_Req, {{"mt.TImNOList", "array_count: 1 array { no: 'a@localhost' }"}}, 2},
      {"set room", [](C& c, R& r) { return c.ImSetChatroomReq(kHandle, r.roomInfo.get()); },
       ev::Ev_MT_BLL_ImSetChatroom_Req, {{"mt.TImChatRoomInfo", ""}}, 2},
      {"saved rooms",
       [](C& c, R& r) { return c.ImQueryEnterSavedPersistentChatroomsReq(kHandle, r.persistent.get()); },
       ev::Ev_MT_BLL_ImQueryEnterSavedPersistentChatrooms_Req, {{"mt.TPersistentChatroomList", ""}}, 2},
      {"ready", [](C& c, R&) { return c.ImSetReadyReq(kHandle); }, ev::Ev_MT_BLL_ImSetReady_Req, {}, 1},
      {"typing state", [](C& c, R& r) { return c.ImSendCharStateReq(kHandle, r.typing.get()); },
       ev::Ev_MT_BLL_ImSendCharState_Req, {{"mt.TImCharState", "peerno: 'bob@localhost'"}}, 2},
      {"splash", [](C& c, R& r) { return c.ImSendSplashReq(kHandle, r.splash.get()); }, ev::Ev_MT_BLL_ImSendSplash_Req,
       {{"mt.TImSplash", ""}}, 2},
      {"configuration", [](C& c, R& r) { return c.ImConfigReq(kHandle, r.cfg.get()); }, ev::Ev_MT_BLL_ImConfig_Req,
       {{"mt.TImCustomCfg", ""}}, 2},
      {"screen a room", [](C& c, R& r) { return c.ImScreenChatromReq(kHandle, r.screen.get()); },
       ev::Ev_MT_BLL_ImScreenChatrom_Req, {{"mt.TImScreenChatroom", ""}}, 2},
      {"room rosters", [](C& c, R& r) { return c.ImMulitChatGetRostersReq(kHandle, 4, r.room.get()); },
       ev::Ev_MT_BLL_ImMulitChatGetRosters_Req,
       {{"mt.TU32", "value: 4"}, {"mt.TRoomId", "roomid: 'r1@conference.localhost'"}}, 3},
      {"friend's conference", [](C& c, R& r) { return c.ImGetFriendConferenceReq(kHandle, r.no.get()); },
       ev::Ev_MT_BLL_ImGetFriendConference_Req, {{"mt.TImNO", "no: 'bob@localhost'"}}, 2},
      {"subscribe for a while", [](C& c, R& r) { return c.ImTempSubscribeReq(kHandle, r.no.get()); },
       ev::Ev_MT_BLL_ImTempSubscribe_Req, {{"mt.TImNO", "no: 'bob@localhost'"}}, 2},
      {"add contacts", [](C& c, R& r) { return c.ImBatchAddContactsReq(kHandle, r.batchAdd.get()); },
       ev::Ev_MT_BLL_ImBatchAddContacts_Req, {{"mt.TBatchAddContacts", ""}}, 2},
      {"delete contacts", [](C& c, R& r) { return c.ImBatchDelContactsReq(kHandle, r.batchDel.get()); },
       ev::Ev_MT_BLL_ImBatchDelContacts_Req, {{"mt.TBatchDelContacts", ""}}, 2},
      {"move contacts", [](C& c, R& r) { return c.ImBatchMoveContactsReq(kHandle, r.batchMove.get()); },
       ev::Ev_MT_BLL_ImBatchMoveContacts_Req, {{"mt.TBatchMoveContacts", ""}}, 2},
      {"send a file", [](C& c, R& r) { return c.ImSendFileReq(kHandle, r.file.get()); }, ev::Ev_MT_BLL_ImSendFile_Req,
       {{"mt.TImFileShareReq", "destno: 'bob@localhost' filepath: '/tmp/a.bin' filesize: 65536"}}, 2},
      {"accept a file into a path: the file session whole",
       [](C& c, R&) { return c.ImAcceptFileReq(kHandle, kFileSession, 1, 1, "/save"); }, ev::Ev_MT_BLL_ImAcceptFile_Req,
       {{"mt.TU64", "value: 4294967298"}, {"mt.TBOOL32", "value: true"}, {"mt.TBOOL32", "value: true"},
        {"mt.TString", "value: '/save'"}},
       5},
      {"cancel a file: the file session whole", [](C& c, R&) { return c.ImCancelFileReq(kHandle, kFileSession); },
       ev::Ev_MT_BLL_ImCancelFile_Req, {{"mt.TU64", "value: 4294967298"}}, 2},
      {"save folder", [](C& c, R&) { return c.ImSetFileSavePathReq(kHandle, "/home/a/.local/share/orb/pictures"); },
       ev::Ev_MT_BLL_ImSetFileSavePath_Req, {{"mt.TString", "value: '/home/a/.local/share/orb/pictures'"}}, 2},
      {"temporary folder: the path alone, whatever the handle",
       [](C& c, R&) { return c.ImIosSetTempPathCmd(kHandle, "/home/a/.cache/orb/tmp"); },
       ev::Ev_MT_BLL_ImIosSetTempPath_Cmd, {{"mt.TString", "value: '/home/a/.cache/orb/tmp'"}}, 1, false},
  };
}

// Takes the running client, the bus checks and the captured print lines from the shared fixture,
// and adds only what is particular to the IM adapter. GoogleTest makes a new fixture object for
// each test, so a session destroyed in one test does not carry over through it to the next.
class FwdImTest : public ctrltest::CtrlApiTest {
 protected:
  // Looks the adapter up again at each use instead of keeping a reference. Both pointers are
  // followed without a check, so the entity must be up before a test calls this.
  CImCtrl& Im() { return *MtEntityPtr()->GetImCtrl(); }
  // Runs the whole table against one expected result, with records filled as for the posting test.
  // The arguments are therefore ones the requests accept in normal running, and a refusal comes
  // from the state the test has set up, not from a bad record.
  void ExpectEveryRequestRefused(uint32_t result) {
    Records r;
    ExpectEachAnswersAndPostsNothing(Im(), r, Requests(), result);
  }
};

// One Records object goes through every call in turn. A request that changed its record would
// therefore also upset later rows that read it, such as those sharing the serial "g-17".
TEST_F(FwdImTest, EveryRequestPostsFromSessionOneWithTheCallersHandleFirst) {
  const std::vector<Req> reqs = Requests();
  // Guards against a row being lost from the table, which the loop below would not notice. It is
  // an assertion, so a wrong count ends the test before any request is made.
  ASSERT_EQ(reqs.size(), 49u);
  Records r;
  for (const Req& q : reqs) {
    SCOPED_TRACE(q.what);
    EXPECT_EQ(q.call(Im(), r), 0u);
    std::vector<Body> bodies;
    // The handle is put in before the row's own bodies because it is expected as the first body.
    // For "delete group" this gives "value: 7", the serial and the flag, matching its count of 3.
    if (q.handle) bodies.push_back({"mt.TU32", "value: " + std::to_string(kHandle)});
    bodies.insert(bodies.end(), q.bodies.begin(), q.bodies.end());
    EXPECT_TRUE(ExpectPosted(q.posts, bodies, q.bodyCount));
    // Checked inside the loop, so a second message from a request is blamed on its own row and not
    // on the next one.
    ExpectNothingPosted();
  }
}

// Takes a few requests of different shapes: the login without a handle, two that take a record and
// two that take a path. A null argument gives 1, the same value as a missing session, so the
// result alone does not tell the two causes apart.
TEST_F(FwdImTest, TheAPIsRefusalsComeBackAsTheyAre) {
  EXPECT_EQ(Im().ImUserLoginReq(nullptr), 1u);
  EXPECT_EQ(Im().ImAddGroupInfoReq(kHandle, nullptr), 1u);
  EXPECT_EQ(Im().ImSendFileReq(kHandle, nullptr), 1u);
  EXPECT_EQ(Im().ImSetFileSavePathReq(kHandle, nullptr), 1u) << "no folder";
  EXPECT_EQ(Im().ImIosSetTempPathCmd(kHandle, nullptr), 1u) << "no folder";
  // A record of its own, so the good state in Records stays out of it. The pointer is valid here
  // and only the value is wrong, which shows that the refusal covers content as well as null.
  auto bad = Zeroed<TImSetUserState_Api>();
  bad->emState = 999;
  EXPECT_EQ(Im().ImModifySelfStateReq(kHandle, bad.get()), 1u) << "a state outside its enumeration";
  // One check at the end is enough for all the calls above, since none of them may post.
  ExpectNothingPosted();
}

// The login's record is the caller's: the adapter passes it on by pointer,
// keeps no copy of the password and writes it to no log.
TEST_F(FwdImTest, TheLoginsPasswordReachesTheBusAndNoLog) {
  Records r;
  // Set up before the login so that what the request logs falls within the capture. The callback
  // runs the fixture's bus until it is idle; it holds this, which outlives the local capture
  // object.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "fwd_im_login_log.txt", {{"MDL_MTAPI_IM", "mtapi_im"}},
                                 [this] { bus_.RunUntilIdle(); });
  ASSERT_EQ(Im().ImUserLoginReq(r.login.get()), 0u);
  // The capture is ended before its text is read further down, so the search works on a finished
  // log.
  log.Stop();
  // Shows that the password did travel with the request. Without this, the log checks below would
  // also pass if the password had been dropped on the way. The first piece is made a std::string
  // because two character arrays cannot be joined with +.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImLogin_Req,
                           {{"mt.TImUserLogin", std::string("no: 'alice@localhost' userpwd: '") + kImPwd + "'"}}, 1));
  EXPECT_STREQ(r.login->achUserpwd, kImPwd) << "the caller's record as it was";
  const std::string text = log.Text();
  EXPECT_EQ(text.find(kImPwd), std::string::npos) << text;
  // A capture that went wrong could hold no password simply because it holds little text, so its
  // errors must be empty for the search above to count.
  EXPECT_EQ(log.Errors(), "");
  // The printed lines are kept apart from the log file, so they are searched too, one by one, and
  // a failure shows the line concerned.
  for (const std::string& line : print_.Lines()) EXPECT_EQ(line.find(kImPwd), std::string::npos) << line;
}

// The destroy call must succeed, or the test stops, as the requests would still find their
// session. What it posts itself is cleared first, so that the check for nothing posted sees only
// the requests.
TEST_F(FwdImTest, WithoutSessionOneEveryRequestAnswersOneAndPostsNothing) {
  ASSERT_TRUE(CallThenClearPosted([] { return ZrtMt_DestroySession(1); }));
  ExpectEveryRequestRefused(1);
}

// Session 1 is not destroyed here, only the IM package is stopped. The requests must answer
// ERR_MTAPI_IM_NOT_INITED and not the 1 of a missing session, so a caller can tell the two states
// apart.
TEST_F(FwdImTest, WithThePackageStoppedEveryRequestAnswersThePackagesCode) {
  ASSERT_TRUE(CallThenClearPosted([] { return ZrtMt_IMUninit(); }));
  ExpectEveryRequestRefused(ERR_MTAPI_IM_NOT_INITED);
}

}  // namespace fwd_im_test
