// The data-conference control object's 50 handlers on the real API: a row
// per bus name (the event, its payloads), the bodies they need, the handlers
// shared by several names (each name's event), the answers whose second
// payload comes on success only or always, the operations by message and
// oper, the handlers that post without a body, and the current conference.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dcs_fixture.h"
#include "mtapi/mtapi_dcs.h"
#include "mtdcs_objref.h"
#include "mtdcsctrl.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"
#include "zurtest/telnet_capture.h"

namespace dcs_rslt_test {

using objtest::As;
using objtest::NtfRow;
using objtest::ObjEvent;

// Fixture for the result and notification cases. It adds a way to read the object's stored
// conference back through the public request, so a test can check the state a message leaves
// behind as well as the events it posts.
class DcsRsltTest : public dcstest::DcsApiTest {
 protected:
  // Each capture passes its own file name, so the logs of different tests don't mix in the shared
  // temporary directory.
  std::string LogFile(const char* name) { return ::testing::TempDir() + "/" + name; }
  // The current conference as DCSGetConfInfoReq posts it.
  TDCSCreateConfResult_Api CurrentConf() {
    // Earlier events are dropped so that the count below sees the answer to this request alone. A
    // test must therefore look at the events of its last delivery before it calls CurrentConf.
    ClearEvents();
    EXPECT_EQ(ZrtMt_DCSGetConfInfoReq(1), 0u);
    const auto events = EventsOf(kDcsEvGetConfInfo);
    TDCSCreateConfResult_Api conf{};
    // The record starts zeroed, so a count other than one hands back an all-zero conference, the
    // same value as when none is held.
    if (events.size() == 1) {
      EXPECT_TRUE(events[0].First(&conf));
    }
    // The answer is dropped too, so reading the state leaves no event that a later count in the
    // test could pick up.
    ClearEvents();
    return conf;
  }
};

// The bodies are written in protobuf text format. ExpectResult checks this conference number on
// success and on failure, so both result texts have to carry it.
constexpr char kResultOk[] = "success: true errorcode: 0 confe164: \"0512110001\"";
constexpr char kResultFailed[] = "success: false errorcode: 31 confe164: \"0512110001\"";
// ExpectBoard repeats these values literally; a change here needs the same change there.
constexpr char kBoard[] =
    "wbname: \"board one\" wbmode: emWBModeDOC wbpagenum: 3 tabid: \"tab-1\" wbcreator: \"0512110002\" "
    "wbwidth: 1920 wbheight: 1080 elementurl: \"https://127.0.0.1:8443/el/tab-1\" pageid: 2";
constexpr char kUser[] = "confe164: \"0512110001\" confname: \"weekly\" userinfo { e164: \"0512110002\" name: \"bob\" }";
// The second user differs from the first in number and operator flag, so a check of entry 1 shows
// that the list keeps its order and that the fields are copied per entry.
constexpr char kUsers[] =
    "confe164: \"0512110001\" userinfo { e164: \"0512110002\" } userinfo { e164: \"0512110003\" isoper: true }";

// A text of 70 characters: the char[65] payloads keep its first 64.
const std::string kLongText(70, '7');
// Built from kLongText, so it has to stay below it: dynamic initialisation within one source file
// runs in the order of definition.
const std::string kLongTextBody = "value: \"" + kLongText + "\"";

// A result event: its first payload as TDCSResult_Api.
void ExpectResult(const ObjEvent& e, bool success, uint32_t code) {
  // The payload bytes are read as the API struct. The flag is compared as zero or non-zero,
  // because the struct field isn't required to be a C++ bool.
  auto r = As<TDCSResult_Api>(e.data1);
  EXPECT_EQ(r->bSuccess != 0, success);
  EXPECT_EQ(r->dwErrorcode, code);
  EXPECT_STREQ(r->achConfe164, "0512110001");
}

// For answers that hand on the result alone. The login row uses it with a token text behind the
// result, so it also shows that the token doesn't reach the event as a second payload.
void ExpectResultOnly(const ObjEvent& e) {
  ExpectResult(e, true, 0);
  EXPECT_FALSE(e.has2);
  EXPECT_EQ(e.len2, 0u);
}

// The board id is checked whatever the outcome, so a failing body used with this check must name
// tab-1 as well.
void ExpectBoardResult(const ObjEvent& e, bool success) {
  auto r = As<TDCSBoardResult_Api>(e.data1);
  EXPECT_EQ(r->bSuccess != 0, success);
  EXPECT_STREQ(r->achTabid, "tab-1");
}

// Takes bytes instead of an event because a board comes as the first payload in the notifications
// and as the second in the answers.
void ExpectBoard(const std::vector<uint8_t>& bytes) {
  auto b = As<TDCSBoardInfo_Api>(bytes);
  EXPECT_STREQ(b->achWbname, "board one");
  // The enum travels by number: emWBModeDOC in the body is 1 in the struct.
  EXPECT_EQ(b->emWbmode, 1);
  EXPECT_STREQ(b->achTabid, "tab-1");
  EXPECT_EQ(b->dwWbwidth, 1920u);
  EXPECT_STREQ(b->achElementurl, "https://127.0.0.1:8443/el/tab-1");
  EXPECT_EQ(b->dwPageid, 2u);
}

// Checks the conference name beside the nested user record, so a payload filled only at its outer
// level fails.
void ExpectUser(const ObjEvent& e) {
  auto u = As<TDCSUserInfo_Api>(e.data1);
  EXPECT_STREQ(u->achConfname, "weekly");
  EXPECT_STREQ(u->tUserinfo.achE164, "0512110002");
  EXPECT_STREQ(u->tUserinfo.achName, "bob");
  EXPECT_FALSE(e.has2);
}

void ExpectUsers(const ObjEvent& e) {
  auto u = As<TDCSUserInfos_Api>(e.data1);
  EXPECT_STREQ(u->achConfe164, "0512110001");
  // A fatal check, since entry 1 is read next and means something only when two users were
  // counted. ASSERT macros need a function returning void, which this helper has to remain.
  ASSERT_EQ(u->dwUserinfoNum, 2u);
  EXPECT_STREQ(u->atUserinfo[1].achE164, "0512110003");
  EXPECT_EQ(u->atUserinfo[1].bIsoper, 1);
}

void ExpectText(const ObjEvent& e, const char* text) {
  // The text payload is a fixed field of 64 characters and a terminator, whatever the length of
  // the text: "0512110001" also arrives as 65 bytes, and 70 sevens arrive as 64 sevens and the
  // zero.
  ASSERT_EQ(e.len1, 65u);
  EXPECT_EQ(objtest::TextAt(e.data1, 0, 65), text);
  EXPECT_FALSE(e.has2);
}

// ---- a row per bus name ------------------------------------------------------------------

TEST_F(DcsRsltTest, EveryTableDrivenAnswerAndNotificationPostsItsEvent) {
  // A row holds the bus message, its bodies in order as record type and text, the expected event
  // number and, where there is something to compare, a check of the payloads. Event number 0
  // stands for a message that must post nothing. A bus name may appear in several rows, with a
  // good body, a long one or a wrong one.
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_DCS_AddMember_Rsp, {{"mt.TMTDCSResult", kResultOk}}, 8040, ExpectResultOnly},
      {ev::Ev_MT_BLL_DCS_DelMember_Rsp, {{"mt.TMTDCSResult", kResultOk}}, 8041, ExpectResultOnly},
      {ev::Ev_MT_BLL_DCS_AddOperator_Rsp, {{"mt.TMTDCSResult", kResultOk}}, 8043, ExpectResultOnly},
      {ev::Ev_MT_BLL_DCS_DelOperator_Rsp, {{"mt.TMTDCSResult", kResultOk}}, 8044, ExpectResultOnly},
      {ev::Ev_MT_BLL_DCS_ApplyOper_Rsp, {{"mt.TMTDCSResult", kResultOk}}, 8045, ExpectResultOnly},
      {ev::Ev_MT_BLL_DCS_CancelOper_Rsp, {{"mt.TMTDCSResult", kResultFailed}}, 8046,
       [](const ObjEvent& e) { ExpectResult(e, false, 31); }},
      {ev::Ev_MT_BLL_DCS_DelWhiteBoard_Rsp,
       {{"mt.TDCSBoardResult", "success: true confe164: \"0512110001\" tabid: \"tab-1\" pageid: 2"}}, 8049,
       [](const ObjEvent& e) {
         // The page number is compared here and not in ExpectBoardResult, because other bodies
         // used with that helper leave it out.
         ExpectBoardResult(e, true);
         EXPECT_EQ(As<TDCSBoardResult_Api>(e.data1)->dwPageid, 2u);
       }},
      {ev::Ev_MT_BLL_DCS_DelAllWhiteBoard_Rsp, {{"mt.TDCSBoardResult", "success: false tabid: \"tab-1\""}}, 8050,
       [](const ObjEvent& e) { ExpectBoardResult(e, false); }},
      {ev::Ev_MT_BLL_DCS_UserJoinConf_Ntf, {{"mt.TDCSUserInfo", kUser}}, 8055, ExpectUser},
      {ev::Ev_MT_BLL_DCS_UserQuitConf_Ntf, {{"mt.TDCSUserInfo", kUser}}, 8056, ExpectUser},
      {ev::Ev_MT_BLL_DCS_AddUserFail_Ntf, {{"mt.TDCSUserInfos", kUsers}}, 8058, ExpectUsers},
      {ev::Ev_MT_BLL_DCS_DelUserFail_Ntf, {{"mt.TDCSUserInfos", kUsers}}, 8059, ExpectUsers},
      {ev::Ev_MT_BLL_DCS_UserApplyOper_Ntf, {{"mt.TDCSUserInfo", kUser}}, 8061, ExpectUser},
      {ev::Ev_MT_BLL_DCS_NewWhiteBoard_Ntf, {{"mt.TDCSBoardInfo", kBoard}}, 8062,
       [](const ObjEvent& e) { ExpectBoard(e.data1); }},
      {ev::Ev_MT_BLL_DCS_Switch_Ntf, {{"mt.TDCSBoardInfo", kBoard}}, 8111,
       [](const ObjEvent& e) { ExpectBoard(e.data1); }},
      {ev::Ev_MT_BLL_DCS_AddOperator_Ntf, {{"mt.TDCSUserInfos", kUsers}}, 8112, ExpectUsers},
      {ev::Ev_MT_BLL_DCS_DelOperator_Ntf, {{"mt.TDCSUserInfos", kUsers}}, 8113, ExpectUsers},
      {ev::Ev_MT_BLL_DCS_CurrentWhiteBoard_Ntf, {{"mt.TDCSBoardInfo", kBoard}}, 8114,
       [](const ObjEvent& e) { ExpectBoard(e.data1); }},
      {ev::Ev_MT_BLL_DCS_DownloadImage_Ntf,
       {{"mt.TDCSImageUrl", "tabid: \"tab-1\" picurl: \"https://127.0.0.1/p.png\" wbpicentityid: \"pic-1\""}}, 8118,
       [](const ObjEvent& e) { EXPECT_STREQ(As<TDCSImageUrl_Api>(e.data1)->achWbpicentityid, "pic-1"); }},
      {ev::Ev_MT_BLL_DCS_UploadImage_Ntf, {{"mt.TDCSImageUrl", "picurl: \"https://127.0.0.1/q.png\""}}, 8119,
       [](const ObjEvent& e) { EXPECT_STREQ(As<TDCSImageUrl_Api>(e.data1)->achPicurl, "https://127.0.0.1/q.png"); }},
      {ev::Ev_MT_BLL_DCS_RejectOper_Ntf, {{"mt.TDCSUserInfo", kUser}}, 8125, ExpectUser},
      {ev::Ev_MT_BLL_DCS_DropConfCall_Ntf, {{"mt.TString", "value: \"0512110001\""}}, 8126,
       [](const ObjEvent& e) { ExpectText(e, "0512110001"); }},
      {ev::Ev_MT_BLL_DCS_JoinConf_Domain_Req,
       {{"mt.TDCSConfAddr", "ip: \"10.0.0.9\" domain: \"dcs.example\" port: 8443"}}, 8130,
       [](const ObjEvent& e) {
         auto a = As<TDCSConfAddr_Api>(e.data1);
         EXPECT_STREQ(a->achIp, "10.0.0.9");
         EXPECT_STREQ(a->achDomain, "dcs.example");
         EXPECT_EQ(a->dwPort, 8443u);
       }},
      {ev::Ev_MT_BLL_DCS_JoinCascadeConf_Ntf, {{"mt.TString", "value: \"0512110007\""}}, 8127,
       [](const ObjEvent& e) { ExpectText(e, "0512110007"); }},
      {ev::Ev_MT_BLL_DCS_Cascade_DelAllWhiteBoard_Ntf, {{"mt.TString", "value: \"0512110008\""}}, 8128,
       [](const ObjEvent& e) { ExpectText(e, "0512110008"); }},
      {ev::Ev_MT_BLL_DCS_DataSync_Ntf,
       {{"mt.TDCSGetAllBoard", std::string("confe164: \"0512110001\" boardinfo { ") + kBoard + " } boardinfo { }"}},
       8129,
       [](const ObjEvent& e) {
         // The second boardinfo in the body is empty and still counts, so the number follows the
         // entries sent, not the ones with content.
         auto all = As<TDCSGetAllBoard_Api>(e.data1);
         ASSERT_EQ(all->dwBoardinfoNum, 2u);
         EXPECT_STREQ(all->atBoardinfo[0].achTabid, "tab-1");
       }},
      // The texts are cut to 64 characters.
      {ev::Ev_MT_BLL_DCS_DropConfCall_Ntf, {{"mt.TString", kLongTextBody}}, 8126,
       [](const ObjEvent& e) { ExpectText(e, kLongText.substr(0, 64).c_str()); }},
      {ev::Ev_MT_BLL_DCS_JoinCascadeConf_Ntf, {{"mt.TString", kLongTextBody}}, 8127,
       [](const ObjEvent& e) { ExpectText(e, kLongText.substr(0, 64).c_str()); }},
      {ev::Ev_MT_BLL_DCS_Cascade_DelAllWhiteBoard_Ntf, {{"mt.TString", kLongTextBody}}, 8128,
       [](const ObjEvent& e) { ExpectText(e, kLongText.substr(0, 64).c_str()); }},
      // A body of another record or none: nothing.
      {ev::Ev_MT_BLL_DCS_AddMember_Rsp, {{"mt.TDCSBoardResult", "success: true"}}, 0},
      {ev::Ev_MT_BLL_DCS_NewWhiteBoard_Ntf, {}, 0},
      {ev::Ev_MT_BLL_DCS_DropConfCall_Ntf, {}, 0},
      {ev::Ev_MT_BLL_DCS_DataSync_Ntf, {{"mt.TString", "value: \"x\""}}, 0},
  };
  RunNtfRows(rows);
}

TEST_F(DcsRsltTest, TheHandWrittenAnswersPostTheirPayloads) {
  // These answers differ in what a second payload needs. For an address, a user list, a new board
  // or all boards, success without the second body posts nothing, and failure posts the result
  // alone. For one board, the current board and the switch, failure posts a zeroed board behind
  // the result, while a switch that succeeds without its board posts nothing.
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_DCS_LoginSrv_Rsp, {{"mt.TMTDCSResult", kResultOk}, {"mt.TString", "value: \"tok\""}}, 8032,
       ExpectResultOnly},
      {ev::Ev_MT_BLL_DCS_LoginSrv_Rsp, {{"mt.TMTDCSResult", kResultFailed}}, 8032,
       [](const ObjEvent& e) { ExpectResult(e, false, 31); }},
      {ev::Ev_MT_BLL_DCS_LoginSrv_Rsp, {}, 0},
      {ev::Ev_MT_BLL_DCS_Logout_Rsp, {{"mt.TMTDCSResult", kResultOk}}, 8033, ExpectResultOnly},
      {ev::Ev_MT_BLL_DCS_SetConfInfo_Rsp,
       {{"mt.TDCSSetConfInfoResult", "success: true errorcode: 4 confe164: \"0512110001\" confname: \"renamed\" "
                                     "confmode: emConfModeAuto conftype: emConfTypeMCC"}},
       8042,
       [](const ObjEvent& e) {
         // The body pairs success with error code 4, which shows that the two are copied
         // independently. The enums arrive as numbers: emConfModeAuto as 2, emConfTypeMCC as 1.
         auto r = As<TDCSSetConfInfoResult_Api>(e.data1);
         EXPECT_EQ(r->bSuccess, 1);
         EXPECT_EQ(r->dwErrorcode, 4u);
         EXPECT_STREQ(r->achConfname, "renamed");
         EXPECT_EQ(r->emConfmode, 2);
         EXPECT_EQ(r->emConftype, 1);
       }},
      {ev::Ev_MT_BLL_DCS_UpdateConfInfo_Ntf,
       {{"mt.TDCSConfInfo", "confe164: \"0512110001\" confname: \"renamed\" confmode: emConfModeManage"}}, 8060,
       [](const ObjEvent& e) {
         // emConfModeManage is 1 in the struct; the test of the current conference relies on the
         // same numbers for its mode changes.
         auto r = As<TDCSConfInfo_Api>(e.data1);
         EXPECT_STREQ(r->achConfname, "renamed");
         EXPECT_EQ(r->emConfmode, 1);
       }},
      {ev::Ev_MT_BLL_DCS_UpdateConfInfo_Ntf, {}, 0},
      {ev::Ev_MT_BLL_DCS_CreateConf_Rsp, {{"mt.TMTDCSResult", kResultOk}}, 0},
      {ev::Ev_MT_BLL_DCS_GetConfInfo_Ntf,
       {{"mt.TDCSCreateConfResult", "confe164: \"0512110001\" confname: \"weekly\" success: true"},
        {"mt.TString", "value: \"0512110002\""}},
       8036,
       [](const ObjEvent& e) {
         EXPECT_STREQ(As<TDCSCreateConfResult_Api>(e.data1)->achConfname, "weekly");
         // The second payload is a fixed 65-byte text here, not a struct, so its length is checked
         // before the text is taken from it.
         ASSERT_EQ(e.len2, 65u);
         EXPECT_EQ(objtest::TextAt(e.data2, 0, 65), "0512110002");
       }},
      {ev::Ev_MT_BLL_DCS_GetConfInfo_Ntf, {{"mt.TDCSCreateConfResult", "confe164: \"0512110001\""}}, 0},
      {ev::Ev_MT_BLL_DCS_GetConfAddr_Rsp,
       {{"mt.TMTDCSResult", kResultOk}, {"mt.TDCSConfAddr", "ip: \"10.0.0.9\" port: 443"}}, 8037,
       [](const ObjEvent& e) {
         // With success, both records have to arrive; the port from the second body shows that the
         // address was filled and not just attached.
         ExpectResult(e, true, 0);
         EXPECT_EQ(As<TDCSConfAddr_Api>(e.data2)->dwPort, 443u);
       }},
      // A failed address answer: the result only, whatever follows.
      {ev::Ev_MT_BLL_DCS_GetConfAddr_Rsp,
       {{"mt.TMTDCSResult", kResultFailed}, {"mt.TDCSConfAddr", "ip: \"10.0.0.9\""}}, 8037,
       [](const ObjEvent& e) {
         ExpectResult(e, false, 31);
         EXPECT_FALSE(e.has2);
         EXPECT_EQ(e.len2, 0u);
       }},
      {ev::Ev_MT_BLL_DCS_GetConfAddr_Rsp, {{"mt.TMTDCSResult", kResultOk}}, 0},
      {ev::Ev_MT_BLL_DCS_GetUserList_Rsp,
       {{"mt.TMTDCSResult", kResultOk}, {"mt.TDCSGetUserList", "userlist { e164: \"a\" } userlist { e164: \"b\" }"}},
       8047,
       [](const ObjEvent& e) {
         auto list = As<TDCSGetUserList_Api>(e.data2);
         // The count is fatal for the same reason as in ExpectUsers: entry 1 is read only when two
         // were reported.
         ASSERT_EQ(list->dwUserlistNum, 2u);
         EXPECT_STREQ(list->atUserlist[1].achE164, "b");
       }},
      {ev::Ev_MT_BLL_DCS_GetUserList_Rsp, {{"mt.TMTDCSResult", kResultFailed}}, 8047,
       [](const ObjEvent& e) { EXPECT_FALSE(e.has2); }},
      {ev::Ev_MT_BLL_DCS_NewWhiteBoard_Rsp,
       {{"mt.TDCSBoardResult", "success: true tabid: \"tab-1\""}, {"mt.TDCSBoardInfo", kBoard}}, 8048,
       [](const ObjEvent& e) {
         // Creating a board returns the result and the board as separate payloads, and both carry
         // the id tab-1.
         ExpectBoardResult(e, true);
         ExpectBoard(e.data2);
       }},
      {ev::Ev_MT_BLL_DCS_NewWhiteBoard_Rsp, {{"mt.TDCSBoardResult", "success: false tabid: \"tab-1\""}}, 8048,
       [](const ObjEvent& e) { EXPECT_FALSE(e.has2); }},
      {ev::Ev_MT_BLL_DCS_NewWhiteBoard_Rsp, {{"mt.TDCSBoardResult", "success: true tabid: \"tab-1\""}}, 0},
      {ev::Ev_MT_BLL_DCS_GetAllWhiteBoard_Rsp,
       {{"mt.TMTDCSResult", kResultOk}, {"mt.TDCSGetAllBoard", std::string("boardinfo { ") + kBoard + " }"}}, 8051,
       [](const ObjEvent& e) { EXPECT_EQ(As<TDCSGetAllBoard_Api>(e.data2)->dwBoardinfoNum, 1u); }},
      {ev::Ev_MT_BLL_DCS_GetAllWhiteBoard_Rsp, {{"mt.TMTDCSResult", kResultFailed}}, 8051,
       [](const ObjEvent& e) { EXPECT_FALSE(e.has2); }},
      // One board's three answers: always both payloads, the board zero
      // unless the answer succeeded.
      {ev::Ev_MT_BLL_DCS_GetWhiteBoard_Rsp,
       {{"mt.TDCSBoardResult", "success: true tabid: \"tab-1\""}, {"mt.TDCSBoardInfo", kBoard}}, 8052,
       [](const ObjEvent& e) { ExpectBoard(e.data2); }},
      {ev::Ev_MT_BLL_DCS_GetWhiteBoard_Rsp,
       {{"mt.TDCSBoardResult", "success: false tabid: \"tab-1\""}, {"mt.TDCSBoardInfo", kBoard}}, 8052,
       [](const ObjEvent& e) {
         // The message does bring a complete kBoard, so the zero bytes prove that the handler
         // withholds the board on failure, not that none came. The length shows that the payload
         // is still a full struct.
         ExpectBoardResult(e, false);
         ASSERT_EQ(e.len2, sizeof(TDCSBoardInfo_Api));
         EXPECT_TRUE(objtest::AllZero(e.data2));
       }},
      {ev::Ev_MT_BLL_DCS_GetCurWhiteBoard_Rsp,
       {{"mt.TDCSBoardResult", "success: true tabid: \"tab-1\""}, {"mt.TDCSBoardInfo", kBoard}}, 8053,
       [](const ObjEvent& e) { ExpectBoard(e.data2); }},
      {ev::Ev_MT_BLL_DCS_Switch_Rsp, {{"mt.TDCSBoardResult", "success: false tabid: \"tab-1\""}}, 8054,
       [](const ObjEvent& e) { EXPECT_TRUE(objtest::AllZero(e.data2)); }},
      {ev::Ev_MT_BLL_DCS_Switch_Rsp, {{"mt.TDCSBoardResult", "success: true tabid: \"tab-1\""}}, 0},
      {ev::Ev_MT_BLL_DCS_ReleaseConf_Ntf, {{"mt.TString", "value: \"0512110001\""}}, 8057,
       [](const ObjEvent& e) { ExpectText(e, "0512110001"); }},
      // A missing text or another record is ignored: an empty one.
      {ev::Ev_MT_BLL_DCS_ReleaseConf_Ntf, {}, 8057, [](const ObjEvent& e) { ExpectText(e, ""); }},
      {ev::Ev_MT_BLL_DCS_ReleaseConf_Ntf, {{"mt.TString", kLongTextBody}}, 8057,
       [](const ObjEvent& e) { ExpectText(e, kLongText.substr(0, 64).c_str()); }},
      {ev::Ev_MT_BLL_DCS_ReleaseConf_Ntf, {{"mt.TU32", "value: 3"}}, 8057, [](const ObjEvent& e) { ExpectText(e, ""); }},
      {ev::Ev_MT_BLL_DCS_DelWhiteBoard_Ntf,
       {{"mt.TString", "value: \"0512110001\""}, {"mt.TString", "value: \"tab-1\""}, {"mt.TString", "value: \"0512110002\""}},
       8063,
       [](const ObjEvent& e) {
         // The three bodies have the same record type, so position alone decides their meaning:
         // conference, board, sender. Two texts are too few, as the next row shows.
         auto d = As<TDCSDelWhiteBoardInfo_Api>(e.data1);
         EXPECT_STREQ(d->achConfe164, "0512110001");
         EXPECT_STREQ(d->achTabid, "tab-1");
         EXPECT_STREQ(d->achFrome164, "0512110002");
       }},
      {ev::Ev_MT_BLL_DCS_DelWhiteBoard_Ntf, {{"mt.TString", "value: \"0512110001\""}, {"mt.TString", "value: \"t\""}}, 0},
      {ev::Ev_MT_BLL_DCS_DelAllWhiteBoard_Ntf,
       {{"mt.TString", "value: \"0512110001\""}, {"mt.TString", "value: \"0512110002\""}}, 8064,
       [](const ObjEvent& e) {
         // The struct is the one used for deleting a single board, but only two texts come in: the
         // second one skips the board field and lands in the sender field.
         auto d = As<TDCSDelWhiteBoardInfo_Api>(e.data1);
         EXPECT_STREQ(d->achConfe164, "0512110001");
         EXPECT_STREQ(d->achTabid, "") << "no board: every board";
         EXPECT_STREQ(d->achFrome164, "0512110002") << "the sender in the third field";
         EXPECT_FALSE(e.has2);
       }},
      {ev::Ev_MT_BLL_DCS_DelAllWhiteBoard_Ntf, {{"mt.TString", "value: \"0512110001\""}}, 0},
      {ev::Ev_MT_BLL_DCS_LoginResult_Ntf, {{"mt.TDCSConnectResult", "success: true errorcode: emConfFailed"}}, 8115,
       [](const ObjEvent& e) {
         // Success and error code are again copied separately: emConfFailed arrives as 2 although
         // the flag says success.
         auto r = As<TDCSConnectResult_Api>(e.data1);
         EXPECT_EQ(r->bSuccess, 1);
         EXPECT_EQ(r->emErrorcode, 2);
       }},
      // Without a body: posted all zero.
      {ev::Ev_MT_BLL_DCS_LoginResult_Ntf, {}, 8115, [](const ObjEvent& e) { EXPECT_TRUE(objtest::AllZero(e.data1)); }},
      {ev::Ev_MT_BLL_DCS_ConfResult_Ntf, {}, 8116,
       [](const ObjEvent& e) {
         // The size comes first, so that an empty payload can't pass for a zeroed struct.
         ASSERT_EQ(e.len1, sizeof(TDCSConnectResult_Api));
         EXPECT_TRUE(objtest::AllZero(e.data1));
       }},
      {ev::Ev_MT_BLL_DCS_DownloadImage_Rsp,
       {{"mt.TMTDCSResult", kResultOk}, {"mt.TDCSImageUrl", "wbpicentityid: \"pic-1\""}}, 8117,
       [](const ObjEvent& e) { EXPECT_STREQ(As<TDCSImageUrl_Api>(e.data2)->achWbpicentityid, "pic-1"); }},
      {ev::Ev_MT_BLL_DCS_UploadImage_Rsp,
       {{"mt.TMTDCSResult", kResultOk}, {"mt.TDCSImageUrl", "wbpicentityid: \"pic-2\""}}, 8120,
       [](const ObjEvent& e) { EXPECT_STREQ(As<TDCSImageUrl_Api>(e.data2)->achWbpicentityid, "pic-2"); }},
      {ev::Ev_MT_BLL_DCS_UploadImage_Rsp, {{"mt.TMTDCSResult", kResultOk}}, 0},
      {ev::Ev_MT_BLL_DCS_Logout_Rsp, {}, 0},
      {ev::Ev_MT_BLL_DCS_QuitConf_Rsp, {}, 0},
      {ev::Ev_MT_BLL_DCS_SetConfInfo_Rsp, {{"mt.TMTDCSResult", kResultOk}}, 0},
  };
  RunNtfRows(rows);
}

// The board deletion prints its two lines on the console.
TEST_F(DcsRsltTest, TheBoardDeletionPrintsItsTwoConsoleLines) {
  // The capture has to exist before the delivery, because the lines are printed while the message
  // is handled.
  zurtest::TelnetCapture screen;
  Deliver(ev::Ev_MT_BLL_DCS_DelWhiteBoard_Ntf,
          {{"mt.TString", "value: \"c\""}, {"mt.TString", "value: \"t\""}, {"mt.TString", "value: \"f\""}});
  const std::string text = screen.Take();  // the session's own lines besides
  // The line break is part of the search text. Without it the entry pattern would also match the
  // start of the return line, and a missing entry line would go unnoticed.
  const size_t entry = text.find("[CMtDcsCtrl::OnDcsDelWhiteBoardNtf]...\n");
  const size_t done = text.find("[CMtDcsCtrl::OnDcsDelWhiteBoardNtf]...return\n");
  ASSERT_NE(entry, std::string::npos) << text;
  ASSERT_NE(done, std::string::npos) << text;
  EXPECT_LT(entry, done);
  EXPECT_EQ(EventsOf(8063).size(), 1u) << "posted between them";
}

// ---- the current conference ------------------------------------------------------------------

TEST_F(DcsRsltTest, TheCurrentConferenceFollowsCreationModeChangesQuitAndRelease) {
  // One continuous sequence: each step starts from the conference the previous one left, so steps
  // can't be reordered or removed on their own.
  EXPECT_TRUE(objtest::AllZero(CurrentConf())) << "none at first";
  // A failed creation still replaces it.
  Deliver(ev::Ev_MT_BLL_DCS_CreateConf_Rsp,
          {{"mt.TDCSCreateConfResult", "confe164: \"0512110001\" confname: \"weekly\" success: false errorcode: 9 "
                                       "confmode: emConfModeManage confaddr { ip: \"10.0.0.9\" port: 443 }"}});
  // Fetched before CurrentConf is called, which would clear it.
  auto created = EventsOf(8034);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_STREQ(As<TDCSCreateConfResult_Api>(created[0].data1)->achConfname, "weekly");
  // The stored record is the answer as it came, with success 0 and error code 9, so holding a
  // conference doesn't mean that its creation succeeded.
  TDCSCreateConfResult_Api conf = CurrentConf();
  EXPECT_STREQ(conf.achConfe164, "0512110001");
  EXPECT_EQ(conf.bSuccess, 0);
  EXPECT_EQ(conf.dwErrorcode, 9u);
  EXPECT_EQ(conf.emConfmode, 1);
  EXPECT_EQ(conf.tConfaddr.dwPort, 443u);
  // The mode changes with the answer and the notification, with their lines.
  mtlogtest::DebugLogCapture log(LogFile("dcs_rslt_mode.log"), {{"MDL_MTAPI_DCS", "mtapi"}});
  Deliver(ev::Ev_MT_BLL_DCS_SetConfInfo_Rsp, {{"mt.TDCSSetConfInfoResult", "success: true confmode: emConfModeAuto"}});
  // Counted first, because CurrentConf in the next line clears the events.
  EXPECT_EQ(EventsOf(8042).size(), 1u);
  EXPECT_EQ(CurrentConf().emConfmode, 2);
  // The body sets the mode alone. Its conference name is empty, and the check on "weekly" below
  // shows that the empty name doesn't overwrite the stored one.
  Deliver(ev::Ev_MT_BLL_DCS_UpdateConfInfo_Ntf, {{"mt.TDCSConfInfo", "confmode: emConfModeManage"}});
  EXPECT_EQ(EventsOf(8060).size(), 1u);
  conf = CurrentConf();
  EXPECT_EQ(conf.emConfmode, 1);
  EXPECT_STREQ(conf.achConfname, "weekly") << "only the mode changed";
  // The capture also covers the CurrentConf calls above. The request's own line with mode 1 comes
  // from the second of them, made after the notification had changed the mode from 2 back to 1.
  log.Stop();
  EXPECT_TRUE(objtest::HasLogRecord(log.Text(), "[CMtDcsCtrl::OnDcsSetConfInfoRsp]emConfMode[2]")) << log.Text();
  EXPECT_TRUE(objtest::HasLogRecord(log.Text(), "[CMtDcsCtrl::OnDcsUpdateConfInfoNtf]emConfMode[1]")) << log.Text();
  EXPECT_TRUE(objtest::HasLogRecord(log.Text(), "[CMtDcsCtrl::DCSGetConfInfoReq] start emConfMode[1]")) << log.Text();
  // Neither the conference information nor the release notification touch it.
  Deliver(ev::Ev_MT_BLL_DCS_GetConfInfo_Ntf,
          {{"mt.TDCSCreateConfResult", "confe164: \"0512110099\""}, {"mt.TString", "value: \"me\""}});
  // The number is that of the conference held, and it's kept all the same: the release answer
  // further down empties it, the notification doesn't.
  Deliver(ev::Ev_MT_BLL_DCS_ReleaseConf_Ntf, {{"mt.TString", "value: \"0512110001\""}});
  EXPECT_STREQ(CurrentConf().achConfe164, "0512110001");
  // A quit answer without its body leaves it; with it, it empties it (8038).
  Deliver(ev::Ev_MT_BLL_DCS_QuitConf_Rsp, {});
  EXPECT_STREQ(CurrentConf().achConfe164, "0512110001");
  Deliver(ev::Ev_MT_BLL_DCS_QuitConf_Rsp, {{"mt.TMTDCSResult", kResultOk}});
  // Fatal, since the next line takes the first element.
  ASSERT_EQ(EventsOf(8038).size(), 1u);
  ExpectResultOnly(EventsOf(8038)[0]);
  EXPECT_TRUE(objtest::AllZero(CurrentConf()));
  // The release answer (8039) empties it too.
  Deliver(ev::Ev_MT_BLL_DCS_CreateConf_Rsp, {{"mt.TDCSCreateConfResult", "confe164: \"0512110001\" success: true"}});
  // Makes sure a conference is held again; otherwise the empty record expected after the release
  // would prove nothing.
  EXPECT_FALSE(objtest::AllZero(CurrentConf()));
  Deliver(ev::Ev_MT_BLL_DCS_ReleaseConf_Rsp, {{"mt.TMTDCSResult", kResultOk}});
  EXPECT_EQ(EventsOf(8039).size(), 1u);
  // The quit answer's 8038 from above can't disturb this count, because CurrentConf has cleared
  // the events since. Release and quit empty the same state but post different events.
  EXPECT_TRUE(EventsOf(8038).empty());
  EXPECT_TRUE(objtest::AllZero(CurrentConf()));
}

// The address answer's two lines: on entry and with the address's text.
TEST_F(DcsRsltTest, TheAddressAnswerWritesItsLines) {
  // Started before the delivery and stopped before the text is searched, so both lines fall within
  // the capture.
  mtlogtest::DebugLogCapture log(LogFile("dcs_rslt_addr.log"), {{"MDL_MTAPI_DCS", "mtapi"}});
  Deliver(ev::Ev_MT_BLL_DCS_GetConfAddr_Rsp,
          {{"mt.TMTDCSResult", kResultOk}, {"mt.TDCSConfAddr", "ip: \"10.0.0.9\" port: 443"}});
  log.Stop();
  EXPECT_TRUE(objtest::HasLogRecord(log.Text(), "[CMtDcsCtrl::OnDcsGetConfAddrRsp]")) << log.Text();
  // Searched as a piece of text up to the address, not as a whole record, so the rest of the
  // printed message, such as the port, is left open.
  EXPECT_NE(log.Text().find("[CMtDcsCtrl::OnDcsGetConfAddrRsp]mt::TDCSConfAddr[ip: \"10.0.0.9\""), std::string::npos)
      << log.Text();
}

// ---- the account token -------------------------------------------------------------------

class DcsTokenTest : public DcsRsltTest {
 protected:
  // Asks the object directly, since the login event carries the result but not the token. A
  // missing object gives "?", which can't be mistaken for the empty string that means no token.
  std::string Token() {
    MtDcsObjRef<IMtDcsCtrl> ctrl(1, IID_IMtDcsCtrl);
    EXPECT_TRUE(ctrl);
    return ctrl ? ctrl->AccountToken() : "?";
  }
  // The login answer to the handler itself: its answer.
  uint32_t LoginAnswer(const std::vector<mtbustest::Body>& bodies) {
    // The handler runs twice per call: once through the bus, where the posted event can be
    // counted, and once directly, where its return value can be seen. Bodies passed here must
    // therefore leave the same token when handled a second time.
    ClearEvents();
    Deliver(ev::Ev_MT_BLL_DCS_LoginSrv_Rsp, bodies);
    // An event is expected as soon as there is a body, even when the token is missing and the
    // handler answers 0. That holds because the callers put the result first whenever they send
    // anything.
    EXPECT_EQ(EventsOf(8032).size(), bodies.empty() ? 0u : 1u);
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_BLL_DCS_LoginSrv_Rsp);
    for (const auto& b : bodies) {
      if (b.type == "mt.TMTDCSResult") {
        mt::TMTDCSResult r;
        // Only the flag is carried over, by looking for this exact spelling; an error code in the
        // text would be lost in the direct call.
        r.set_success(b.text.find("success: true") != std::string::npos);
        msg.AddBody(r);
      } else if (b.type == "mt.TString") {
        mt::TString t;
        // Strips the 8 characters of value: " in front and the closing quote behind, 9 in all. For
        // value: "tok-second" the size is 19, so 10 characters are taken from position 8. The body
        // must have exactly this form, without escapes.
        t.set_value(b.text.substr(8, b.text.size() - 9));
        msg.AddBody(t);
      } else {
        // Any other type becomes an empty number record. Its value doesn't matter, because it only
        // has to be something other than a text.
        msg.AddBody(mt::TU32());
      }
    }
    MtDcsObjRef<IMtDcsCtrl> ctrl(1, IID_IMtDcsCtrl);
    // The tests expect 0 or 1, so 99 makes a missing object fail the comparison.
    return ctrl ? ctrl->OnDcsLoginSrvRsp(&msg, 0, 0) : 99;
  }
};

TEST_F(DcsTokenTest, TheTokenComesWithASuccessfulLoginAndGoesWithTheLogoutOrAFailedLogin) {
  EXPECT_EQ(Token(), "");
  mtlogtest::DebugLogCapture log(LogFile("dcs_token.log"), {{"MDL_MTAPI_DCS", "mtapi"}});
  // The answer is 1 when the message was complete and 0 when something was missing. It says
  // nothing about whether the login succeeded.
  EXPECT_EQ(LoginAnswer({{"mt.TMTDCSResult", "success: true"}, {"mt.TString", "value: \"tok-7788-secret\""}}), 1u);
  EXPECT_EQ(Token(), "tok-7788-secret");
  // Success without the text (missing, or another record): kept, answer 0.
  EXPECT_EQ(LoginAnswer({{"mt.TMTDCSResult", "success: true"}}), 0u);
  EXPECT_EQ(Token(), "tok-7788-secret");
  // A record of the wrong type in the token's place counts as a missing token: the old one stays,
  // although the result is still posted.
  EXPECT_EQ(LoginAnswer({{"mt.TMTDCSResult", "success: true"}, {"mt.TU32", "value: 1"}}), 0u);
  EXPECT_EQ(Token(), "tok-7788-secret");
  // No result at all: nothing posted, nothing changed.
  EXPECT_EQ(LoginAnswer({}), 0u);
  EXPECT_EQ(Token(), "tok-7788-secret");
  // The logout's answer clears it.
  Deliver(ev::Ev_MT_BLL_DCS_Logout_Rsp, {{"mt.TMTDCSResult", kResultOk}});
  EXPECT_EQ(Token(), "");
  // A failed login clears it too, whatever text it carries.
  EXPECT_EQ(LoginAnswer({{"mt.TMTDCSResult", "success: true"}, {"mt.TString", "value: \"tok-second\""}}), 1u);
  EXPECT_EQ(Token(), "tok-second");
  // A failed login is a complete message, so the answer is 1 while the token is emptied. tok-third
  // must not be stored even for a moment that a later read could see.
  EXPECT_EQ(LoginAnswer({{"mt.TMTDCSResult", "success: false"}, {"mt.TString", "value: \"tok-third\""}}), 1u);
  EXPECT_EQ(Token(), "");
  log.Stop();
  // The refused tok-third is searched for as well: a text that was never kept must not show up in
  // the log either.
  for (const char* secret : {"tok-7788-secret", "tok-second", "tok-third"})
    EXPECT_EQ(log.Text().find(secret), std::string::npos) << "the token is never logged: " << secret;
  EXPECT_EQ(log.Errors(), "");
}

// A token longer than the 256 characters the object keeps is cut there.
TEST_F(DcsTokenTest, ALongTokenKeepsItsFirst256Characters) {
  const std::string longToken(300, 'k');
  // Cutting isn't an error: the answer is still 1, and of the 300 characters the first 256 remain.
  EXPECT_EQ(LoginAnswer({{"mt.TMTDCSResult", "success: true"}, {"mt.TString", "value: \"" + longToken + "\""}}), 1u);
  EXPECT_EQ(Token(), std::string(256, 'k'));
}

// The token, the host and the current conference are read on callers'
// threads (and on the HTTP task) while the API task writes them: each read
// is one whole value, never a torn one.
TEST_F(DcsTokenTest, ReadersOnOtherThreadsSeeWholeValues) {
  MtDcsObjRef<IMtDcsCtrl> ctrl(1, IID_IMtDcsCtrl);
  // Fatal while no thread is running yet. After the reader has started, the test must not return
  // before the join, since destroying a joinable std::thread ends the program; the later checks
  // are non-fatal for that reason.
  ASSERT_TRUE(ctrl);
  // The reader uses the plain pointer. The reference above is held until the test ends, which is
  // after the join, so the object outlives its use in the thread.
  IMtDcsCtrl* object = ctrl.get();
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop.load()) {
      const std::string token = object->AccountToken();
      // Legal values are empty, before the first login, and forty equal letters of either kind. A
      // mixture or another length means that a read met a half-finished write.
      if (!token.empty() && token != std::string(40, 'a') && token != std::string(40, 'b')) ++torn;
      const TDCSCreateConfResult_Api conf = object->CurrentConf();
      // The writer puts the same text into both fields, so a difference between them reveals a
      // record taken from two writes. An empty number means that no conference is stored yet.
      if (conf.achConfe164[0] != '\0' && std::strcmp(conf.achConfe164, conf.achConfname) != 0) ++torn;
      (void)object->LoginHost();
    }
  });
  for (int i = 0; i < 20; ++i) {
    // Even rounds write b and odd rounds a, so the value changes each round and a torn read has
    // two different letters to mix.
    const std::string v(40, i % 2 ? 'a' : 'b');
    Deliver(ev::Ev_MT_BLL_DCS_LoginSrv_Rsp, {{"mt.TMTDCSResult", "success: true"}, {"mt.TString", "value: \"" + v + "\""}});
    Deliver(ev::Ev_MT_BLL_DCS_CreateConf_Rsp,
            {{"mt.TDCSCreateConfResult", "confe164: \"" + v + "\" confname: \"" + v + "\" success: true"}});
  }
  // The flag has to be set before the join, as the reader loops until it sees it. The counter is
  // read after the join, when no more reads can add to it.
  stop = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  // The last round is 19, an odd one, so the token left behind is forty times a.
  EXPECT_EQ(Token(), std::string(40, 'a'));
}

}  // namespace dcs_rslt_test
