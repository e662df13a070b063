// The organization object on the real API: every entry function with the
// request and bodies it posts (the optional user-domain texts, the refusals),
// every answer the REST service sends with the one event the observer gets,
// a failed answer's zero payload, the same answers without the bodies they
// need (no event), the department-all-user pages' event buffer, the group
// text, the cut lists and the portrait's request token carried back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cm_fixture.h"
#include "mtapi/apistruct_structbase.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi_cm.h"
#include "mtapi_baseapi.h"
#include "mtcm_ids.h"
#include "mtcmorganization.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace cm_org {

using mtbustest::Body;
using cmtest::U;
using cmtest::Text;
using objtest::As;
using objtest::ObjEvent;
using objtest::Put;
using objtest::Zeroed;

// The session the rows address when they expect to be served. The refusal tests use 9 and 0
// instead, which must be answered with 1, so neither number may become a live session in the
// fixture.
constexpr uint32_t kSid = 1;

// Adds nothing of its own. RunCmdRows, RunNtfRows, Events, ClearEvents and the bus_ that the log
// test pumps are all inherited; the class only gives these tests their own suite name.
class CmOrgTest : public cmtest::CmApiTest {};

// A Body is a message type name plus its content in protobuf text form. Error id 1000 is the value
// the handlers take as success: with it the payload is passed on, with any other id used here the
// payload is zeroed.
Body Ok() { return {"mt.TRestErrorInfo", "errorid: 1000 errorinfo: \"ok\""}; }
// The extra fields matter. nackeventid 77 is checked in the department page test, to show that the
// error record itself is carried over whole while the payload beside it is zeroed.
Body Failed() {
  return {"mt.TRestErrorInfo", "errorid: 20003 errorinfo: \"no such department\" nackeventid: 77 params: 5 params: 6"};
}

// Count and entries agree. The index goes into both texts, so a swapped or shifted entry shows:
// Users(3) ends with jid "u2@q" and e164 "12", and its first entry has e164 "10".
std::string Users(int n) {
  std::string out = "userNum: " + std::to_string(n);
  for (int i = 0; i < n; ++i) out += " user { jid: \"u" + std::to_string(i) + "@q\" e164: \"1" + std::to_string(i) + "\" }";
  return out;
}
// Ids start at 7, not 0, so an id can't be mistaken for a zeroed field or for the index: entry 1
// has id 8 and entry 19 has id 26, the values the answer rows expect.
std::string Depts(int n) {
  std::string out = "departmentnum: " + std::to_string(n);
  for (int i = 0; i < n; ++i)
    out += " department { departmentid: " + std::to_string(7 + i) + " departmentname: \"dept" + std::to_string(i) +
           "\" parentid: 1 }";
  return out;
}
// n entries of a repeated record field, each with its text field set to
// <prefix><i>.
std::string Entries(const std::string& field, const std::string& text, const std::string& prefix, int n) {
  // Only the repeated entries are written, never a count; a caller whose message has a count puts
  // it in front. Each entry starts with a space so the result can be appended directly to such a
  // prefix: "usernum: 11" followed by ' user { jid: "e0" }' and so on.
  std::string out;
  for (int i = 0; i < n; ++i) out += " " + field + " { " + text + ": \"" + prefix + std::to_string(i) + "\" }";
  return out;
}
// The total is independent of the entries written. A page can therefore claim more than it holds:
// Books(25, 140) carries 25 addresses and says 140.
std::string Books(int n, uint32_t total) {
  std::string out = "addressNum: " + std::to_string(total);
  for (int i = 0; i < n; ++i) out += " address { jid: \"jid" + std::to_string(i) + "\" name: \"n\" }";
  return out;
}

// The error record every answer's first buffer holds.
void ExpectError(const ObjEvent& e, uint32_t errorId) {
  // A failed ASSERT leaves only this helper, not the lambda that called it, so a row's later
  // checks still run. Its task is to keep As from reading a buffer that isn't exactly one error
  // record.
  ASSERT_EQ(e.data1.size(), sizeof(TRestErrorInfo_Api));
  auto err = As<TRestErrorInfo_Api>(e.data1);
  EXPECT_EQ(err->dwErrorid, errorId);
}
// Has the signature of a row's check, so it can stand in a row by itself. Rows that use it that
// way check the error only and say nothing about the second buffer.
void ExpectOk(const ObjEvent& e) { ExpectError(e, 1000); }
// Shared by the "_Fin_" answers. They arrive with no bodies at all and still must give an event,
// with both buffers empty, unlike the other answers, where missing bodies mean no event.
void ExpectFinal(const ObjEvent& e) {
  EXPECT_TRUE(e.data1.empty());
  EXPECT_TRUE(e.data2.empty());
}
// A failed answer: its error and an all-zero payload of `size` bytes.
auto FailedWithZero(size_t size) {
  // The size is captured by value because the returned check runs long after this function's
  // parameter is gone.
  return [size](const ObjEvent& e) {
    ExpectError(e, 20003);
    EXPECT_EQ(e.data2.size(), size);
    EXPECT_TRUE(objtest::AllZero(e.data2));
  };
}

// ---- requests ------------------------------------------------------------------------

TEST_F(CmOrgTest, EveryEntryPostsItsRequestWithItsBodiesInOrder) {
  // The records filled here are captured by reference in the rows below, so they must stay alive
  // until RunCmdRows returns at the end of the test. Fields left untouched are zero.
  auto cond = Zeroed<TMTConditionQuery_Api>();
  Put(cond->achName, "li");
  cond->dwStartrow = 3;
  cond->dwPagesize = 20;
  auto users = Zeroed<TMTQueryUser_Api>();
  // The count has to match the texts put below: the expected body has usernum 2 and exactly two
  // userno entries.
  users->dwUsernum = 2;
  Put(users->achUserno[0], "u1");
  Put(users->achUserno[1], "u2");
  auto portrait = Zeroed<TMTQueryPortrait_Api>();
  // The numeric value 2 must come out as the enum name mtportrait64 in the posted body. The answer
  // test covers the other direction, where mtportrait40 arrives as 1.
  portrait->emMtportrait = 2;
  Put(portrait->achPortraitstr, "p64");
  Put(portrait->achFilename, "a.png");
  // Uses all 64 bits, with the top one set, so a token narrowed to 32 bits anywhere on the way
  // would show. In the expected text it is the decimal 18364758544493064720, the same number.
  portrait->qwRequestpointer = 0xFEDCBA9876543210ull;
  auto modify = Zeroed<TMTModifyPortrait_Api>();
  modify->dwX1 = 1;
  modify->dwWidth = 64;
  Put(modify->achPath, "/tmp/p.png");
  auto brief = Zeroed<TMTModifyBrief_Api>();
  Put(brief->achUsername, "alice");
  Put(brief->achBrief, "hello");
  auto byStr = Zeroed<TMTUserListByStr_Api>();
  Put(byStr->achUsername, "alice");
  Put(byStr->achStr, "bo");
  byStr->dwStartrow = 1;
  byStr->dwPagesize = 10;
  auto auth = Zeroed<TMTSetAuthMode_Api>();
  Put(auth->achJid, "a@q");
  auth->dwAuthmode = 2;
  // A row holds its name, the call, the expected return value, the expected message name, the
  // bodies in order and their number. The number separates cases that look alike: for the
  // department users a null domain posts one body, while an empty domain posts two, the second an
  // empty text. The employee count differs: there a null domain still posts one body, an empty
  // text. Keep these two rules apart when changing either function.
  const objtest::CmdRow rows[] = {
      {"department version", [] { return ZrtMt_RestGetDepartmentVersionReq(kSid); }, 0,
       ev::Ev_MT_BLL_RestGetDepartmentVersion_Req, {}, 0},
      {"shared directory version", [] { return ZrtMt_RestGetSharedDirectoryVerReq(5, kSid); }, 0,
       ev::Ev_MT_BLL_RestGetSharedDirectoryVer_Req, {U(5)}, 1},
      {"shared directory", [] { return ZrtMt_RestGetSharedDirectoryReq(kSid); }, 0,
       ev::Ev_MT_BLL_RestGetSharedDirectory_Req, {}, 0},
      {"department all", [] { return ZrtMt_RestGetDepartmentAllReq(kSid); }, 0,
       ev::Ev_MT_BLL_RestGetDepartmentAll_Req, {}, 0},
      {"department company", [] { return ZrtMt_RestGetDepartmentCompanyReq(kSid); }, 0,
       ev::Ev_MT_BLL_RestGetDepartmentCompany_Req, {}, 0},
      {"department user", [] { return ZrtMt_RestGetDepartmentUserReq(9, kSid); }, 0,
       ev::Ev_MT_BLL_RestGetDepartmentUser_Req, {U(9)}, 1},
      {"department all user without a domain", [] { return ZrtMt_RestGetDepartmentAllUserReq(7, nullptr, kSid); }, 0,
       ev::Ev_MT_BLL_RestGetDepartmentAllUser_Req, {U(7)}, 1},
      {"department all user with a domain", [] { return ZrtMt_RestGetDepartmentAllUserReq(7, "dom-1", kSid); }, 0,
       ev::Ev_MT_BLL_RestGetDepartmentAllUser_Req, {U(7), Text("dom-1")}, 2},
      {"department all user with an empty domain", [] { return ZrtMt_RestGetDepartmentAllUserReq(7, "", kSid); }, 0,
       ev::Ev_MT_BLL_RestGetDepartmentAllUser_Req, {U(7), Text("")}, 2},
      {"condition query", [&] { return ZrtMt_RestConditionQueryReq(cond.get(), kSid); }, 0,
       ev::Ev_MT_BLL_RestConditionQuery_Req, {{"mt.TMTConditionQuery", "name: \"li\" startrow: 3 pagesize: 20"}}, 1},
      {"query user info", [&] { return ZrtMt_RestQueryUserInfoReq(users.get(), kSid); }, 0,
       ev::Ev_MT_BLL_RestQueryUserInfo_Req, {{"mt.TMTQueryUser", "usernum: 2 userno: \"u1\" userno: \"u2\""}}, 1},
      {"portrait path", [] { return ZrtMt_RestSetPortraitPathCmd("/var/portraits", kSid); }, 0,
       ev::Ev_MT_BLL_RestSetPortraitPath_Cmd, {Text("/var/portraits")}, 1},
      {"user portrait: the request token as it is",
       [&] { return ZrtMt_RestGetUserPortraitReq(portrait.get(), kSid); }, 0, ev::Ev_MT_BLL_RestGetUserPortrait_Req,
       {{"mt.TMTQueryPortrait",
         "mtportrait: mtportrait64 portraitstr: \"p64\" filename: \"a.png\" requestpointer: 18364758544493064720"}},
       1},
      {"modify portrait", [&] { return ZrtMt_RestMotifyUserPortraitReq(modify.get(), kSid); }, 0,
       ev::Ev_MT_BLL_RestMotifyUserPortrait_Req, {{"mt.TMTModifyPortrait", "x1: 1 width: 64 path: \"/tmp/p.png\""}}, 1},
      {"update brief", [&] { return ZrtMt_RestUpdateBriefReq(brief.get(), kSid); }, 0,
       ev::Ev_MT_BLL_RestUpdateBrief_Req, {{"mt.TMTModifyBrief", "username: \"alice\" brief: \"hello\""}}, 1},
      {"user list by text", [&] { return ZrtMt_RestUserListByStrReq(byStr.get(), kSid); }, 0,
       ev::Ev_MT_BLL_RestUserListByStr_Req,
       {{"mt.TMTUserListByStr", "username: \"alice\" str: \"bo\" startrow: 1 pagesize: 10"}}, 1},
      {"auth mode", [&] { return ZrtMt_RestSetAuthModeReq(auth.get(), kSid); }, 0, ev::Ev_MT_BLL_RestSetAuthMode_Req,
       {{"mt.TMTSetAuthMode", "jid: \"a@q\" authmode: 2"}}, 1},
      {"employee count of a domain", [] { return ZrtMt_RestGetCompanyEmployeeCountReq("dom-2", kSid); }, 0,
       ev::Ev_MT_BLL_RestGetCompanyEmployeeCount_Req, {Text("dom-2")}, 1},
      {"employee count without a domain: an empty text",
       [] { return ZrtMt_RestGetCompanyEmployeeCountReq(nullptr, kSid); }, 0,
       ev::Ev_MT_BLL_RestGetCompanyEmployeeCount_Req, {Text("")}, 1},
      {"address book page", [] { return ZrtMt_RestGetUserDomainAddressBookForPageReq(40, 20, kSid); }, 0,
       ev::Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Req, {U(40), U(20)}, 2},
      {"resume portrait", [] { return ZrtMt_RestResumeUserPortraitReq("alice", kSid); }, 0,
       ev::Ev_MT_BLL_RestResumeUserPortrait_Req, {Text("alice")}, 1},
      {"user domain", [] { return ZrtMt_RestGetUserDomainReq(kSid); }, 0, ev::Ev_MT_BLL_RestGetUserDomain_Req, {}, 0},
      {"domain departments", [] { return ZrtMt_RestGetUserDomainDepartmentsReq("dom-3", kSid); }, 0,
       ev::Ev_MT_BLL_RestGetUserDomainDepartments_Req, {Text("dom-3")}, 1},
      {"domain users", [] { return ZrtMt_RestGetAllUserDomainUserReq("dom-4", kSid); }, 0,
       ev::Ev_MT_BLL_RestGetAllUserDomainUser_Req, {Text("dom-4")}, 1},
      {"group department user count", [] { return ZrtMt_RestGetGroupAllDepartmentUserCountReq(kSid); }, 0,
       ev::Ev_MT_BLL_RestGetGroupAllDepartmentUserCount_Req, {}, 0},
      {"group", [] { return ZrtMt_RestGetGroupReq(kSid); }, 0, ev::Ev_MT_BLL_RestGetGroup_Req, {}, 0},
      {"public group version", [] { return ZrtMt_RestGetPublicGroupVersionReq(kSid); }, 0,
       ev::Ev_MT_BLL_RestGetPublicGroupVersion_Req, {}, 0},
      {"public group", [] { return ZrtMt_RestGetPublicGroupReq(kSid); }, 0, ev::Ev_MT_BLL_RestGetPublicGroup_Req, {},
       0},
      {"public group user", [] { return ZrtMt_RestGetPublicGroupUserReq(kSid); }, 0,
       ev::Ev_MT_BLL_RestGetPublicGroupUser_Req, {}, 0},
  };
  // Must run in this scope, since the rows' lambdas refer to the local records above.
  RunCmdRows(rows);
}

// Required texts and records refused, an unknown session: 1 and nothing
// posted.
TEST_F(CmOrgTest, AMissingArgumentOrAnUnknownSessionAnswersOneAndPostsNothing) {
  // An empty message name means that nothing may be posted. The session rows pass arguments the
  // functions otherwise accept, a valid domain or, for the employee count, a null one, so the 1
  // they expect can come only from the session number and not from an argument check.
  const objtest::CmdRow rows[] = {
      {"portrait path without a text", [] { return ZrtMt_RestSetPortraitPathCmd(nullptr, kSid); }, 1, ""},
      {"resume portrait without a name", [] { return ZrtMt_RestResumeUserPortraitReq(nullptr, kSid); }, 1, ""},
      {"domain departments without a domain", [] { return ZrtMt_RestGetUserDomainDepartmentsReq(nullptr, kSid); }, 1,
       ""},
      {"domain users without a domain", [] { return ZrtMt_RestGetAllUserDomainUserReq(nullptr, kSid); }, 1, ""},
      {"condition query without a record", [] { return ZrtMt_RestConditionQueryReq(nullptr, kSid); }, 1, ""},
      {"user info without a record", [] { return ZrtMt_RestQueryUserInfoReq(nullptr, kSid); }, 1, ""},
      {"portrait without a record", [] { return ZrtMt_RestGetUserPortraitReq(nullptr, kSid); }, 1, ""},
      {"unknown session", [] { return ZrtMt_RestGetGroupReq(9); }, 1, ""},
      {"unknown session with a domain", [] { return ZrtMt_RestGetDepartmentAllUserReq(7, "d", 9); }, 1, ""},
      {"unknown session, a count", [] { return ZrtMt_RestGetCompanyEmployeeCountReq(nullptr, 0); }, 1, ""},
  };
  RunCmdRows(rows);
}

// A query of 60 user numbers sends the first 50.
TEST_F(CmOrgTest, SixtyUserNumbersSendTheFirstFifty) {
  auto users = Zeroed<TMTQueryUser_Api>();
  // The count claims 60 while the loop below fills only 50 texts, so the entry function has to cut
  // the count as well as the list. Trusting the count would make it read past the filled entries.
  users->dwUsernum = 60;
  for (int i = 0; i < 50; ++i) Put(users->achUserno[i], ("u" + std::to_string(i)).c_str());
  const objtest::CmdRow rows[] = {
      {"60 user numbers", [&] { return ZrtMt_RestQueryUserInfoReq(users.get(), kSid); }, 0,
       ev::Ev_MT_BLL_RestQueryUserInfo_Req, {}, 1,
       [](const CMtMsg& m) {
         // The row above leaves its expected bodies empty and inspects the message here instead.
         // The null check must be an ASSERT, because the lines after it dereference the pointer.
         // The first and last texts, u0 and u49, show that the front of the list was kept and in
         // order.
         const auto* q = m.GetBody<mt::TMTQueryUser>(0);
         ASSERT_NE(q, nullptr);
         EXPECT_EQ(q->usernum(), 50u);
         ASSERT_EQ(q->userno_size(), 50);
         EXPECT_EQ(q->userno(0), "u0");
         EXPECT_EQ(q->userno(49), "u49");
       }},
  };
  RunCmdRows(rows);
}

// ---- answers ------------------------------------------------------------------------

TEST_F(CmOrgTest, EveryAnswerGivesItsEventWithTheErrorAndThePayload) {
  // A row holds the message name, its bodies (the error first, then any payload), the expected
  // event number and a check of that event. The numbers are written as literals, so renumbering
  // the events makes a row fail instead of moving along with it. Two answers are left to later
  // tests because their buffers are laid out differently: the department-all-user page, 6080, and
  // a successful address book page, 6112.
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestGetDepartmentVersion_Rsp, {Ok(), {"mt.TU64", "value: 4294967301"}}, 6070,
       [](const ObjEvent& e) {
         ExpectOk(e);
         // The size is asserted first because the copy below reads eight bytes from the buffer.
         // The value sent is 2^32 + 5, so a version cut to 32 bits would arrive as 5.
         ASSERT_EQ(e.data2.size(), 8u);
         uint64_t v = 0;
         std::memcpy(&v, e.data2.data(), 8);
         EXPECT_EQ(v, 4294967301ull) << "above 2^32, whole";
       }},
      {ev::Ev_MT_BLL_RestGetSharedDirectoryVer_Rsp, {Ok(), Text("v1.2")}, 6071,
       [](const ObjEvent& e) {
         ExpectOk(e);
         // The platform sends the version as a plain text body, but the observer gets it inside a
         // fixed record, not as a bare text like the group answer.
         EXPECT_EQ(As<TMTVersion_Api>(e.data2)->achVersion, std::string("v1.2"));
       }},
      {ev::Ev_MT_BLL_RestGetSharedDirectory_Rsp, {Ok(), {"mt.TMTAddressBooks", Books(2, 2)}}, 6072,
       [](const ObjEvent& e) {
         ExpectOk(e);
         auto b = As<TMTAddressBooks_Api>(e.data2);
         EXPECT_EQ(b->dwAddressNum, 2u);
         // The second entry is checked, not the first, so a handler that copies only one entry, or
         // repeats the first, fails.
         EXPECT_EQ(b->atAddress[1].achJid, std::string("jid1"));
       }},
      {ev::Ev_MT_BLL_RestGetSharedDirectory_Fin_Rsp, {}, 6073, ExpectFinal},
      {ev::Ev_MT_BLL_RestGetDepartmentCompany_Rsp, {Ok(), {"mt.TMTWbParse_Quor_Departments", Depts(2)}}, 6074,
       [](const ObjEvent& e) {
         ExpectOk(e);
         auto d = As<TMTWbParse_Quor_Departments_Api>(e.data2);
         EXPECT_EQ(d->dwDepartmentnum, 2u);
         // Entry 1 carries id 7 + 1 = 8.
         EXPECT_EQ(d->atDepartment[1].dwDepartmentid, 8u);
       }},
      {ev::Ev_MT_BLL_RestGetDepartmentCompany_Fin_Rsp, {}, 6075, ExpectFinal},
      {ev::Ev_MT_BLL_RestGetDepartmentAll_Rsp, {Ok(), {"mt.TMTWbParse_Quor_departmentUsers", Users(3)}}, 6076,
       [](const ObjEvent& e) {
         ExpectOk(e);
         auto u = As<TMTWbParse_Quor_departmentUsers_Api>(e.data2);
         EXPECT_EQ(u->dwUserNum, 3u);
         EXPECT_EQ(u->atUser[2].achJid, std::string("u2@q"));
       }},
      {ev::Ev_MT_BLL_RestGetDepartmentAll_Fin_Rsp, {}, 6077, ExpectFinal},
      {ev::Ev_MT_BLL_RestGetDepartmentUser_Rsp, {Ok(), {"mt.TMTWbParse_Quor_departmentUsers", Users(1)}}, 6078,
       [](const ObjEvent& e) {
         ExpectOk(e);
         EXPECT_EQ(As<TMTWbParse_Quor_departmentUsers_Api>(e.data2)->dwUserNum, 1u);
       }},
      {ev::Ev_MT_BLL_RestGetDepartmentUser_Fin_Rsp, {}, 6079, ExpectFinal},
      {ev::Ev_MT_BLL_RestGetDepartmentAllUser_Fin_Rsp, {}, 6081, ExpectFinal},
      {ev::Ev_MT_BLL_RestConditionQuery_Rsp,
       {Ok(), {"mt.TMTWBParse_Quor_QueryUsers", ""}}, 6082,
       [](const ObjEvent& e) {
         ExpectOk(e);
         // A present but empty body is enough for an event with a full-size record. Only the size
         // is checked here; the contents of this record are checked with the cut lists below.
         EXPECT_EQ(e.data2.size(), sizeof(TMTWBParse_Quor_QueryUsers_Api));
       }},
      {ev::Ev_MT_BLL_RestQueryUserInfo_Rsp, {Ok(), {"mt.TMTWbParse_Quor_EntUsers", ""}}, 6083,
       [](const ObjEvent& e) {
         ExpectOk(e);
         EXPECT_EQ(e.data2.size(), sizeof(TMTWbParse_Quor_EntUsers_Api));
       }},
      {ev::Ev_MT_BLL_RestQueryUserInfo_Fin_Rsp, {}, 6084, ExpectFinal},
      {ev::Ev_MT_BLL_RestGetUserPortrait_Rsp,
       {Ok(),
        {"mt.TMTQueryPortrait",
         "mtportrait: mtportrait40 portraitstr: \"p\" filename: \"f.png\" requestpointer: 18364758544493064720"}},
       6085,
       [](const ObjEvent& e) {
         ExpectOk(e);
         auto p = As<TMTQueryPortrait_Api>(e.data2);
         // The caller matches an answer to its request by this token, so it has to come back bit
         // for bit, the same value the request test sends.
         EXPECT_EQ(p->qwRequestpointer, 0xFEDCBA9876543210ull) << "the request's token carried back unchanged";
         EXPECT_EQ(p->achFilename, std::string("f.png"));
         EXPECT_EQ(p->emMtportrait, 1);
       }},
      {ev::Ev_MT_BLL_RestMotifyUserPortrait_Rsp, {Ok()}, 6086,
       [](const ObjEvent& e) {
         ExpectOk(e);
         // This answer carries only an error, so the second buffer stays empty. That differs from
         // a failed answer that has a payload, where the buffer keeps its full size and is zeroed.
         EXPECT_TRUE(e.data2.empty());
       }},
      {ev::Ev_MT_BLL_RestUpdateBrief_Rsp, {Failed()}, 6087,
       [](const ObjEvent& e) {
         ExpectError(e, 20003);
         // Even on failure there is nothing to zero here, since this answer has no payload in
         // either case.
         EXPECT_TRUE(e.data2.empty());
       }},
      {ev::Ev_MT_BLL_RestUserListByStr_Rsp, {Ok(), {"mt.TMTWbParse_Quor_SearchUsers", ""}}, 6088,
       [](const ObjEvent& e) {
         ExpectOk(e);
         EXPECT_EQ(e.data2.size(), sizeof(TMTWbParse_Quor_SearchUsers_Api));
       }},
      {ev::Ev_MT_BLL_RestSetAuthMode_Rsp, {Ok()}, 6089, ExpectOk},
      {ev::Ev_MT_BLL_RestGetCompanyEmployeeCount_Rsp, {Ok(), U(321)}, 6090,
       [](const ObjEvent& e) {
         ExpectOk(e);
         // This answer and the group count below share one handler and the same body types; only
         // the event number, 6090 or 6120, tells the observer which count it got. The separate
         // handler test further down pins that choice.
         EXPECT_EQ(objtest::U32Of(e.data2), 321u);
       }},
      {ev::Ev_MT_BLL_RestGetGroupAllDepartmentUserCount_Rsp, {Ok(), U(654)}, 6120,
       [](const ObjEvent& e) {
         ExpectOk(e);
         EXPECT_EQ(objtest::U32Of(e.data2), 654u);
       }},
      {ev::Ev_MT_BLL_RestResumeUserPortrait_Rsp, {Ok()}, 6113, ExpectOk},
      {ev::Ev_MT_BLL_RestGetUserDomain_Rsp,
       {Ok(), {"mt.TMTUserDomains", "count: 1 user_domain_info { }"}}, 6114,
       [](const ObjEvent& e) {
         ExpectOk(e);
         // The one domain sent is empty on purpose: the record has a fixed size whatever the
         // number or content of its entries.
         EXPECT_EQ(e.data2.size(), sizeof(TMTUserDomains_Api));
       }},
      {ev::Ev_MT_BLL_RestGetUserDomain_Fin_Rsp, {}, 6115, ExpectFinal},
      {ev::Ev_MT_BLL_RestGetUserDomainDepartments_Rsp, {Ok(), {"mt.TMTUserDomainDepartments", ""}}, 6116,
       [](const ObjEvent& e) {
         ExpectOk(e);
         EXPECT_EQ(e.data2.size(), sizeof(TMTUserDomainDepartments_Api));
       }},
      {ev::Ev_MT_BLL_RestGetUserDomainDepartments_Fin_Rsp, {}, 6117, ExpectFinal},
      {ev::Ev_MT_BLL_RestGetAllUserDomainUser_Rsp, {Ok(), {"mt.TMTWbParse_Quor_departmentUsers", Users(2)}}, 6118,
       [](const ObjEvent& e) {
         ExpectOk(e);
         EXPECT_EQ(As<TMTWbParse_Quor_departmentUsers_Api>(e.data2)->dwUserNum, 2u);
       }},
      {ev::Ev_MT_BLL_RestGetAllUserDomainUser_Fin_Rsp, {}, 6119, ExpectFinal},
      {ev::Ev_MT_BLL_RestGetGroup_Rsp, {Ok(), Text("g1,g2")}, 6121,
       [](const ObjEvent& e) {
         ExpectOk(e);
         // The text arrives as bare bytes with its terminating zero counted in the length: "g1,g2"
         // is five characters and gives six bytes.
         EXPECT_EQ(e.data2, (std::vector<uint8_t>{'g', '1', ',', 'g', '2', 0}));
       }},
      {ev::Ev_MT_BLL_RestGetPublicGroupVersion_Rsp, {Ok(), U(12)}, 6122,
       [](const ObjEvent& e) {
         ExpectOk(e);
         EXPECT_EQ(objtest::U32Of(e.data2), 12u);
       }},
      {ev::Ev_MT_BLL_RestGetPublicGroup_Rsp, {Ok(), {"mt.TMTPublicGroups", ""}}, 6123,
       [](const ObjEvent& e) {
         ExpectOk(e);
         EXPECT_EQ(e.data2.size(), sizeof(TMTPublicGroups_Api));
       }},
      {ev::Ev_MT_BLL_RestGetPublicGroup_Fin_Rsp, {}, 6124, ExpectFinal},
      {ev::Ev_MT_BLL_RestGetPublicGroupUser_Rsp, {Ok(), {"mt.TMTPublicGroupUsers", ""}}, 6125,
       [](const ObjEvent& e) {
         ExpectOk(e);
         EXPECT_EQ(e.data2.size(), sizeof(TMTPublicGroupUsers_Api));
       }},
      {ev::Ev_MT_BLL_RestGetPublicGroupUser_Fin_Rsp, {}, 6126, ExpectFinal},
  };
  RunNtfRows(rows);
}

// A failed answer posts its error with an all-zero payload, even where the
// platform sent one.
TEST_F(CmOrgTest, AFailedAnswerPostsTheErrorWithAnAllZeroPayload) {
  // The first two rows differ only in whether a payload was sent, and both must give the same
  // event. So a failed answer doesn't need its payload body, while a successful one without it
  // gives no event at all; a handler has to look at the error before it insists on the payload.
  // The zero payload keeps the size a success would have: 8 bytes for the version, 4 for a count,
  // 4 plus the record for an address book page. The group text is the exception, since its length
  // varies: it shrinks to a single zero byte.
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestGetDepartmentVersion_Rsp, {Failed(), {"mt.TU64", "value: 9"}}, 6070, FailedWithZero(8)},
      {ev::Ev_MT_BLL_RestGetDepartmentVersion_Rsp, {Failed()}, 6070, FailedWithZero(8)},
      {ev::Ev_MT_BLL_RestGetSharedDirectoryVer_Rsp, {Failed()}, 6071, FailedWithZero(sizeof(TMTVersion_Api))},
      {ev::Ev_MT_BLL_RestGetSharedDirectory_Rsp, {Failed(), {"mt.TMTAddressBooks", Books(2, 2)}}, 6072,
       FailedWithZero(sizeof(TMTAddressBooks_Api))},
      {ev::Ev_MT_BLL_RestGetDepartmentAll_Rsp, {Failed()}, 6076,
       FailedWithZero(sizeof(TMTWbParse_Quor_departmentUsers_Api))},
      {ev::Ev_MT_BLL_RestGetUserPortrait_Rsp, {Failed()}, 6085, FailedWithZero(sizeof(TMTQueryPortrait_Api))},
      {ev::Ev_MT_BLL_RestGetCompanyEmployeeCount_Rsp, {Failed(), U(5)}, 6090, FailedWithZero(4)},
      {ev::Ev_MT_BLL_RestGetGroupAllDepartmentUserCount_Rsp, {Failed()}, 6120, FailedWithZero(4)},
      {ev::Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Rsp, {Failed()}, 6112,
       FailedWithZero(4 + sizeof(TMTAddressBooks_Api))},
      {ev::Ev_MT_BLL_RestGetGroup_Rsp, {Failed(), Text("ignored")}, 6121, FailedWithZero(1)},
      {ev::Ev_MT_BLL_RestGetPublicGroupVersion_Rsp, {Failed()}, 6122, FailedWithZero(4)},
  };
  RunNtfRows(rows);
}

// Missing bodies: no event, a row per handler.
TEST_F(CmOrgTest, AnAnswerWithoutTheBodiesItNeedsGivesNoEvent) {
  const Body dept = {"mt.TMTWbParse_Quor_Departments", Depts(1)};
  const Body users = {"mt.TMTWbParse_Quor_departmentUsers", Users(1)};
  // Event 0 means that no event may arrive. Some rows lack the error, some have an error of 1000
  // but no payload, and one department page has its users but not its departments. The address
  // book rows go further: with a text in place of the books, or a number in place of the error,
  // the number of bodies is right and only a type is wrong, so counting bodies isn't enough for a
  // handler.
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestGetDepartmentVersion_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestGetDepartmentVersion_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetSharedDirectoryVer_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetSharedDirectory_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestGetSharedDirectory_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetDepartmentCompany_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetDepartmentAll_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetDepartmentUser_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp, {Ok(), users}, 0},
      {ev::Ev_MT_BLL_RestConditionQuery_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestQueryUserInfo_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetUserPortrait_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestMotifyUserPortrait_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestUpdateBrief_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestUserListByStr_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestSetAuthMode_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestGetCompanyEmployeeCount_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetGroupAllDepartmentUserCount_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Rsp, {Ok(), Text("not books")}, 0},
      {ev::Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Rsp, {U(1), {"mt.TMTAddressBooks", Books(1, 1)}}, 0},
      {ev::Ev_MT_BLL_RestResumeUserPortrait_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestResumeUserPortrait_Rsp, {U(1)}, 0},
      {ev::Ev_MT_BLL_RestGetUserDomain_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetUserDomainDepartments_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetAllUserDomainUser_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetGroup_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestGetGroup_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetPublicGroupVersion_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetPublicGroup_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetPublicGroupUser_Rsp, {Ok()}, 0},
  };
  RunNtfRows(rows);
}

// Lists reach the observer cut to their arrays; the REST error's parameters
// to four.
TEST_F(CmOrgTest, ListsAndErrorParametersArriveCutToTheirArrays) {
  // Many lists are one entry over their limit (11 for 10, 17 for 16, 101 for 100), where an
  // off-by-one would show. The checks look at both the count and the last kept entry, because a
  // count left uncut would send an observer past the end of the array, and a count cut too far
  // would lose an entry.
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestGetSharedDirectory_Rsp, {Ok(), {"mt.TMTAddressBooks", Books(25, 25)}}, 6072,
       [](const ObjEvent& e) {
         auto b = As<TMTAddressBooks_Api>(e.data2);
         EXPECT_EQ(b->dwAddressNum, 20u) << "25 address books give 20";
         // Index 19 is the last slot; jid19 in it shows that the first 20 entries are kept in
         // order.
         EXPECT_EQ(b->atAddress[19].achJid, std::string("jid19"));
       }},
      {ev::Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Rsp, {Ok(), {"mt.TMTAddressBooks", Books(25, 140)}}, 6112,
       [](const ObjEvent& e) {
         ExpectOk(e);
         // The layout of this buffer is a 4-byte total followed by the address book record. The
         // assertion comes first because the reads below use fixed offsets into it.
         ASSERT_EQ(e.data2.size(), 4 + sizeof(TMTAddressBooks_Api));
         EXPECT_EQ(objtest::U32At(e.data2, 0), 140u) << "the platform's total, not cut";
         // Offset 4 is where the record begins, and its first field is the entry count. So the
         // observer sees 140 as the total and 20 as the entries on this page, and must not loop up
         // to the total.
         EXPECT_EQ(objtest::U32At(e.data2, 4), 20u) << "the page cut to 20";
         // The record starts 4 bytes into the buffer, so it is copied into a record of its own
         // before its fields are read.
         auto books = Zeroed<TMTAddressBooks_Api>();
         std::memcpy(books.get(), e.data2.data() + 4, sizeof *books);
         EXPECT_EQ(books->atAddress[19].achJid, std::string("jid19"));
       }},
      {ev::Ev_MT_BLL_RestGetDepartmentCompany_Rsp, {Ok(), {"mt.TMTWbParse_Quor_Departments", Depts(25)}}, 6074,
       [](const ObjEvent& e) {
         auto d = As<TMTWbParse_Quor_Departments_Api>(e.data2);
         EXPECT_EQ(d->dwDepartmentnum, 20u);
         // The last kept department has id 7 + 19 = 26.
         EXPECT_EQ(d->atDepartment[19].dwDepartmentid, 26u);
       }},
      {ev::Ev_MT_BLL_RestGetDepartmentAll_Rsp, {Ok(), {"mt.TMTWbParse_Quor_departmentUsers", Users(101)}}, 6076,
       [](const ObjEvent& e) {
         auto u = As<TMTWbParse_Quor_departmentUsers_Api>(e.data2);
         EXPECT_EQ(u->dwUserNum, 100u);
         // Of users 0 to 100, the last one kept is number 99; u100 is dropped.
         EXPECT_EQ(u->atUser[99].achJid, std::string("u99@q"));
       }},
      {ev::Ev_MT_BLL_RestGetSharedDirectoryVer_Rsp, {Ok(), Text(std::string(40, 'v'))}, 6071,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.data2.size(), sizeof(TMTVersion_Api));
         // The comparison reads the array up to its zero, so it also shows that a terminator
         // follows the 32nd character.
         EXPECT_EQ(As<TMTVersion_Api>(e.data2)->achVersion, std::string(32, 'v')) << "a 40-character version gives 32";
       }},
      {ev::Ev_MT_BLL_RestQueryUserInfo_Rsp,
       {Ok(), {"mt.TMTWbParse_Quor_EntUsers", "usernum: 11" + Entries("user", "jid", "e", 11)}}, 6083,
       [](const ObjEvent& e) {
         auto u = As<TMTWbParse_Quor_EntUsers_Api>(e.data2);
         EXPECT_EQ(u->dwUsernum, 10u) << "11 enterprise users give 10";
         EXPECT_EQ(u->atUser[9].achJid, std::string("e9"));
       }},
      {ev::Ev_MT_BLL_RestConditionQuery_Rsp,
       {Ok(), {"mt.TMTWBParse_Quor_QueryUsers",
               "totalcount: 300 users { usernum: 11" + Entries("user", "jid", "q", 11) + " }"}},
       6082,
       [](const ObjEvent& e) {
         auto q = As<TMTWBParse_Quor_QueryUsers_Api>(e.data2);
         // The total of 300 lies outside the nested user list and is passed on as it is; only the
         // list inside is cut from 11 to 10.
         EXPECT_EQ(q->dwTotalcount, 300u);
         EXPECT_EQ(q->tUsers.dwUsernum, 10u);
         EXPECT_EQ(q->tUsers.atUser[9].achJid, std::string("q9"));
       }},
      {ev::Ev_MT_BLL_RestGetUserDomain_Rsp,
       {Ok(), {"mt.TMTUserDomains", "count: 17" + Entries("user_domain_info", "name", "d", 17)}}, 6114,
       [](const ObjEvent& e) {
         auto d = As<TMTUserDomains_Api>(e.data2);
         EXPECT_EQ(d->dwCount, 16u) << "17 user domains give 16";
         EXPECT_EQ(d->atUserDomainInfo[15].achName, std::string("d15"));
       }},
      {ev::Ev_MT_BLL_RestGetUserDomainDepartments_Rsp,
       {Ok(), {"mt.TMTUserDomainDepartments",
               "count: 17" + Entries("user_domain_dept_info", "department_name", "p", 17)}},
       6116,
       [](const ObjEvent& e) {
         auto d = As<TMTUserDomainDepartments_Api>(e.data2);
         EXPECT_EQ(d->dwCount, 16u);
         EXPECT_EQ(d->atUserDomainDeptInfo[15].achDepartmentName, std::string("p15"));
       }},
      {ev::Ev_MT_BLL_RestGetPublicGroup_Rsp, {Ok(), {"mt.TMTPublicGroups", Entries("group_info", "name", "g", 17)}},
       6123,
       [](const ObjEvent& e) {
         // The message text holds no count, only 17 entries. The count of 16 must therefore come
         // from the number of entries copied, not from a field the platform sent.
         auto g = As<TMTPublicGroups_Api>(e.data2);
         EXPECT_EQ(g->dwGroupInfoNum, 16u) << "17 public groups give 16";
         EXPECT_EQ(g->atGroupInfo[15].achName, std::string("g15"));
       }},
      {ev::Ev_MT_BLL_RestGetPublicGroupUser_Rsp,
       {Ok(), {"mt.TMTPublicGroupUsers", Entries("user_info", "jid", "m", 17)}}, 6125,
       [](const ObjEvent& e) {
         // As with the groups, no count is sent, so the record's count has to be taken from the
         // entries.
         auto u = As<TMTPublicGroupUsers_Api>(e.data2);
         EXPECT_EQ(u->dwUserInfoNum, 16u) << "17 public-group users give 16";
         EXPECT_EQ(u->atUserInfo[15].achJid, std::string("m15"));
       }},
      {ev::Ev_MT_BLL_RestSetAuthMode_Rsp,
       {{"mt.TRestErrorInfo", "errorid: 1000 params: 1 params: 2 params: 3 params: 4 params: 5 params: 6"}}, 6089,
       [](const ObjEvent& e) {
         auto err = As<TRestErrorInfo_Api>(e.data1);
         EXPECT_EQ(err->dwParamsNum, 4u) << "six error parameters give four";
         // The first four parameters are kept, so the last slot holds 4 and the values 5 and 6 are
         // dropped.
         EXPECT_EQ(err->Params[3], 4u);
       }},
  };
  RunNtfRows(rows);
}

// The group text: cut to 128 bytes and its zero; an empty one is one zero
// byte.
TEST_F(CmOrgTest, TheGroupTextArrivesWithItsZeroAndAtMost128Bytes) {
  // Longer than the limit of 128, so the expected buffer is 128 characters plus the zero, 129
  // bytes.
  const std::string longText(200, 'g');
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestGetGroup_Rsp, {Ok(), Text("")}, 6121,
       [](const ObjEvent& e) { EXPECT_EQ(e.data2, std::vector<uint8_t>{0}) << "one zero byte"; }},
      {ev::Ev_MT_BLL_RestGetGroup_Rsp, {Ok(), Text(longText)}, 6121,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.data2.size(), 129u);
         // The end is moved back by one to leave the terminating zero out of the comparison; the
         // next line checks that byte by itself.
         EXPECT_EQ(std::string(e.data2.begin(), e.data2.end() - 1), std::string(128, 'g'));
         EXPECT_EQ(e.data2.back(), 0);
       }},
  };
  RunNtfRows(rows);
}

// The user-count handler tells its answers apart by name: the group count's
// gives 6120, any other name it is handed 6090.
TEST_F(CmOrgTest, TheUserCountHandlerGives6120ForTheGroupCountAnd6090Otherwise) {
  void* p = nullptr;
  // Nothing has been acquired if this fails, so leaving the test here is fine. From here on the
  // interface is held and must be released once, at the end.
  ASSERT_EQ(CmQuerySessionIF(kSid, IID_IMtOrganazation, &p), 0u);
  // The pointer comes back untyped, so the cast has to name the same interface as the id in the
  // query.
  auto* org = static_cast<IMtOrganazation*>(p);
  const struct {
    const char* name;
    uint32_t event;
  } cases[] = {
      {ev::Ev_MT_BLL_RestGetGroupAllDepartmentUserCount_Rsp, 6120},
      {ev::Ev_MT_BLL_RestGetCompanyEmployeeCount_Rsp, 6090},
      {ev::Ev_MT_BLL_RestGetUserDomain_Rsp, 6090},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the events of the case before, so the count of one below covers this case alone.
    ClearEvents();
    CMtMsg msg;
    msg.SetMsgId(c.name);
    mt::TRestErrorInfo err;
    err.set_errorid(1000);
    mt::TU32 count;
    count.set_value(42);
    msg.AddBody(err);
    msg.AddBody(count);
    {
      // The handler is called directly and not by way of a posted message, so the test takes the
      // API lock itself. The inner block gives it back before the recorded events are read.
      CMtApiLockScope lock(nullptr);
      EXPECT_EQ(org->OnRestGetUserCount_Rsp(&msg, 0, 0), 1u);
    }
    const auto events = Events();
    EXPECT_EQ(events.size(), 1u);
    // An EXPECT with continue is used instead of an ASSERT, which would leave the test without
    // reaching the Release below.
    if (events.size() != 1u) continue;
    EXPECT_EQ(events[0].id, c.event);
    EXPECT_EQ(objtest::U32Of(events[0].data2), 42u);
  }
  org->Release();
}

// ---- the department-all-user pages --------------------------------------------------------

// The first buffer: the error record and the first department, packed, 1532
// bytes in use; the second the users.
TEST_F(CmOrgTest, ADepartmentAllUserPageIsTheErrorAndTheFirstDepartmentThenTheUsers) {
  // The message and the event order their parts differently. The message brings error, users,
  // departments; the event puts the error and the first department in the first buffer and the
  // users in the second. Two departments are sent to show that only the first, id 7, is taken.
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp,
       {Ok(), {"mt.TMTWbParse_Quor_departmentUsers", Users(3)}, {"mt.TMTWbParse_Quor_Departments", Depts(2)}}, 6080,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.data1.size(), 1532u) << "the used length: the two records";
         TRestErrorInfo_Api err;
         std::memcpy(&err, e.data1.data(), sizeof err);
         EXPECT_EQ(err.dwErrorid, 1000u);
         auto dept = Zeroed<TMTWbParse_Quor_Department_Api>();
         // The department follows directly after the error record with no gap, so its offset is
         // the size of that record. Copying it out avoids reading it at an address that may not be
         // aligned for its type.
         std::memcpy(dept.get(), e.data1.data() + sizeof err, sizeof *dept);
         EXPECT_EQ(dept->dwDepartmentid, 7u) << "the first department";
         EXPECT_EQ(dept->achDepartmentname, std::string("dept0"));
         auto users = As<TMTWbParse_Quor_departmentUsers_Api>(e.data2);
         EXPECT_EQ(users->dwUserNum, 3u);
         // User 0 has the number "1" followed by its index 0, hence "10".
         EXPECT_EQ(users->atUser[0].achE164, std::string("10"));
       }},
      // A failed answer: the error, a zero department and zero users.
      {ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp,
       {Failed(), {"mt.TMTWbParse_Quor_departmentUsers", Users(3)}, {"mt.TMTWbParse_Quor_Departments", Depts(2)}},
       6080,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.data1.size(), 1532u);
         TRestErrorInfo_Api err;
         std::memcpy(&err, e.data1.data(), sizeof err);
         EXPECT_EQ(err.dwErrorid, 20003u);
         // The error keeps its details on failure; only what comes after it in this buffer, and
         // the whole second buffer, is zeroed, although the platform sent three users and two
         // departments.
         EXPECT_EQ(err.dwNackeventid, 77u);
         EXPECT_TRUE(objtest::AllZero(e.data1.data() + sizeof err, e.data1.size() - sizeof err)) << "zero department";
         EXPECT_EQ(e.data2.size(), sizeof(TMTWbParse_Quor_departmentUsers_Api));
         EXPECT_TRUE(objtest::AllZero(e.data2)) << "zero users";
       }},
      {ev::Ev_MT_BLL_RestGetDepartmentAllUser_Fin_Rsp, {}, 6081, ExpectFinal},
  };
  RunNtfRows(rows);
}

// The first pointer is an event buffer: its used length the two records, its
// read position 0; the debug log carries both bodies' texts.
struct BufSeen {
  uint32_t event = 0;
  uint16_t used = 0;
  // Starts at 1 because the expected read position is 0: if the callback never ran or got a null
  // pointer, the check would fail and not pass on a default.
  uint16_t pos = 1;
  uint32_t len1 = 0;
};
// A global, because the observer is a plain function whose parameters include no user pointer
// through which a test could pass its own object.
BufSeen g_bufSeen;
uint32_t BufCallback(uint32_t event, const void* p1, const void*, uint32_t len1, uint32_t, uint16_t) {
  g_bufSeen.event = event;
  g_bufSeen.len1 = len1;
  // The fields are copied out during the call, so the test doesn't depend on how long the buffer
  // lives afterwards. With a null pointer the starting values stay and the test's checks fail.
  if (p1 != nullptr) {
    const auto* buf = static_cast<const TMtApiMsgBuf*>(p1);
    g_bufSeen.used = buf->wLen;
    g_bufSeen.pos = buf->wPos;
  }
  return 0;
}

// Swaps the observer for one that looks at the raw first pointer, because the recorded events used
// elsewhere show only the bytes and not the buffer header around them.
TEST_F(CmOrgTest, TheDepartmentPageIsAnEventBufferAndItsBodiesAreLoggedAsText) {
  void* p = nullptr;
  ASSERT_EQ(CmQuerySessionIF(kSid, IID_IMtOrganazation, &p), 0u);
  auto* org = static_cast<IMtOrganazation*>(p);
  // From here until the recorder is set back, events go to BufCallback, so Events() would not show
  // them.
  org->SetNotifyCallback(&BufCallback);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp);
  mt::TRestErrorInfo err;
  err.set_errorid(1000);
  mt::TMTWbParse_Quor_departmentUsers users;
  users.set_usernum(1);
  // The two texts, logged-user@q here and logged-dept below, appear nowhere else in this test's
  // input, so finding them in the log shows that both bodies were written out.
  users.add_user()->set_jid("logged-user@q");
  mt::TMTWbParse_Quor_Departments depts;
  depts.add_department()->set_departmentname("logged-dept");
  msg.AddBody(err);
  msg.AddBody(users);
  msg.AddBody(depts);
  // The capture is started before the message is handled, or the lines would be missed. The lambda
  // lets it run the bus until idle, so work still queued there gets done.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "cm_org_log.txt", {{"MDL_MTAPI_CM", "mtapi_cm"}},
                                 [this] { bus_.RunUntilIdle(); });
  {
    CMtApiLockScope lock(nullptr);
    // Goes through the object's dispatch by message name, unlike the count test, which calls its
    // handler directly. A return of 1 means the message was handled.
    EXPECT_EQ(org->HandleMsg(&msg, 0, 0), 1u);
  }
  log.Stop();
  // Puts the fixture's recorder back before the interface is released and before the checks, so a
  // failing check can't leave BufCallback installed.
  org->SetNotifyCallback(&mtapitesting::RecordApiEvent);
  org->Release();
  EXPECT_EQ(g_bufSeen.event, 6080u);
  EXPECT_EQ(g_bufSeen.used, 1532u);
  EXPECT_EQ(g_bufSeen.pos, 0u);
  // The length handed to the observer equals the used length in the buffer's header; the two must
  // be kept in step.
  EXPECT_EQ(g_bufSeen.len1, 1532u);
  const std::string text = log.Text();
  // The log text is attached to the failure message, since a missing line can't be explained
  // without seeing what was written.
  EXPECT_NE(text.find("[GetDepartmentAllUserRsp] ptUsers="), std::string::npos) << text;
  EXPECT_NE(text.find("logged-user@q"), std::string::npos) << text;
  EXPECT_NE(text.find("[GetDepartmentAllUserRsp] ptDepts="), std::string::npos) << text;
  EXPECT_NE(text.find("logged-dept"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
}

// Answers of another session's request reach the set only through the
// subscription; the others arrive at the requesting session only. A name
// the object does not know changes nothing.
TEST_F(CmOrgTest, TheSessionsSetHandsOnlyItsNamesToTheObject) {
  // Both names arrive with a well-formed error body, so the silence can't be put down to a missing
  // body. The first is a request's name, not its answer's, and the second is a notification that
  // this object doesn't turn into an event.
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestGetDepartmentAllUser_Req, {Ok()}, 0},
      {ev::Ev_MT_BLL_ImQuantum_Ntf, {Ok()}, 0},
  };
  RunNtfRows(rows);
}

}  // namespace cm_org
