// The contact, organization and call-history adapters' requests on the real
// client API, started by the owner as the desktop starts it (session 1 logged
// in at the fake gateway): a row per request with the message it posts from
// session 1 and the entry's result it returns (the call-record queries too:
// they answer what the entry said, not a fixed value); the optional texts
// left out or sent empty; the password change on the bus, in no log line and
// not touched in the caller's record; every request once session 1 is gone
// or the package is stopped, nothing posted; the owner's start and stop of
// the package.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ctrltest/ctrl_api_fixture.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_cm.h"
#include "mtapitesting/api_records.h"
#include "mtc/ctrl/callhistoryctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/organizationctrl.h"
#include "mtc/ctrl/rmtcontactctrl.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"

namespace contact_fwd_test {

using mtbustest::Body;
using mtapitesting::Put;
using mtapitesting::Zeroed;

// The log checks search for these two texts as substrings, so they must stay strings that no other
// log output holds; a plain word such as the user name would match harmless lines. They also
// differ from each other, so an exchange of the old and the new password on the way to the bus
// would show.
constexpr char kOldPwd[] = "Old-contact-pwd-4411";
constexpr char kNewPwd[] = "New-contact-pwd-8822";

// The records the requests take, filled where the bus shows them.
struct Records {
  // The members below are initialized before this body runs, so each pointer already holds its
  // record here although it is declared further down. Every text and number set here is repeated
  // as an expected value in the request table or in a test, so a change on one side needs the same
  // change on the other.
  Records() {
    Put(query->achEmail, "alice@example.com");
    Put(query->achName, "Alice");
    // The count goes with the list: one number is filled in, at index 0, and the "user query" row
    // expects one userno on the bus.
    users->dwUsernum = 1;
    Put(users->achUserno[0], "0512110001");
    Put(portrait->achPortraitstr, "p-17");
    // The value needs more than 32 bits, so a token cut to its low half would show: the row
    // expects 20015998343868, where the low 32 bits alone would give 1450744508.
    portrait->qwRequestpointer = 0x123456789abcull;  // the caller's token, passed as it is
    Put(modify->achPath, "/tmp/portrait.png");
    modify->dwWidth = 96;
    Put(list->achStr, "ali");
    list->dwPagesize = 20;
    Put(auth->achJid, "alice@orb.example");
    auth->dwAuthmode = 2;
    Put(account->achUsername, "alice");
    Put(pwd->achUsername, "alice");
    // The table's password row names only the user name; both passwords are compared in the test
    // of the password change.
    Put(pwd->achOldpwd, kOldPwd);
    Put(pwd->achNewpwd, kNewPwd);
  }
  // Each record is owned here and lent to a request as a raw pointer, so a Records object has to
  // outlive the calls made with it. One object serves a whole run through the table.
  std::unique_ptr<TMTConditionQuery_Api> query = Zeroed<TMTConditionQuery_Api>();
  std::unique_ptr<TMTQueryUser_Api> users = Zeroed<TMTQueryUser_Api>();
  std::unique_ptr<TMTQueryPortrait_Api> portrait = Zeroed<TMTQueryPortrait_Api>();
  std::unique_ptr<TMTModifyPortrait_Api> modify = Zeroed<TMTModifyPortrait_Api>();
  std::unique_ptr<TMTUserListByStr_Api> list = Zeroed<TMTUserListByStr_Api>();
  std::unique_ptr<TMTSetAuthMode_Api> auth = Zeroed<TMTSetAuthMode_Api>();
  std::unique_ptr<TMTAccountManagerSystem_Api> account = Zeroed<TMTAccountManagerSystem_Api>();
  std::unique_ptr<TModifyPwd_Api> pwd = Zeroed<TModifyPwd_Api>();
};

// One request as a model makes it and the message it posts.
struct Req {
  // The row's label, given to SCOPED_TRACE so that a failure inside a loop names its request.
  const char* what;
  // Takes the owner as an argument and fetches the adapter only when called, so the same row
  // serves with session 1 present, with it destroyed and with the package stopped.
  std::function<uint32_t(CMtEntityCtrl&, Records&)> call;
  // Used only where the request is expected to go out; the refusal loop ignores it together with
  // the bodies.
  const char* posts;
  // Pairs of a message type and the text expected of it, in the order the message carries them.
  // The text may name only some of the record's fields: the password row leaves out both
  // passwords, which the record does hold.
  std::vector<Body> bodies;
  // The number of bodies expected in the message, given apart from the list so that a body too
  // many is noticed: a department number without its text counts 1, with the text 2.
  int bodyCount;
};

// Builds the table anew at each call. The lambdas capture nothing and take their records from the
// argument, so the table depends on no Records object's lifetime. A new row also changes the sum
// asserted in the posting test, and it is run by both refusal tests without further work.
std::vector<Req> Requests() {
  using O = CMtEntityCtrl;
  using R = Records;
  // Rows run in this order against one owner and one set of records, so a request that changed its
  // record would affect the rows after it: the account record, for one, serves three rows.
  return {
      // ---- the remote-contact adapter (session 1 given by the caller)
      {"department version", [](O& o, R&) { return o.GetRmtContactCtrl()->RestGetDepartmentVersionReq(1); },
       ev::Ev_MT_BLL_RestGetDepartmentVersion_Req, {}, 0},
      {"shared directory version", [](O& o, R&) { return o.GetRmtContactCtrl()->RestGetSharedDirectoryVerReq(7, 1); },
       ev::Ev_MT_BLL_RestGetSharedDirectoryVer_Req, {{"mt.TU32", "value: 7"}}, 1},
      {"shared directory", [](O& o, R&) { return o.GetRmtContactCtrl()->RestGetSharedDirectoryReq(1); },
       ev::Ev_MT_BLL_RestGetSharedDirectory_Req, {}, 0},
      {"all departments", [](O& o, R&) { return o.GetRmtContactCtrl()->RestGetDepartmentAllReq(1); },
       ev::Ev_MT_BLL_RestGetDepartmentAll_Req, {}, 0},
      {"company departments", [](O& o, R&) { return o.GetRmtContactCtrl()->RestGetDepartmentCompanyReq(1); },
       ev::Ev_MT_BLL_RestGetDepartmentCompany_Req, {}, 0},
      {"department users", [](O& o, R&) { return o.GetRmtContactCtrl()->RestGetDepartmentUserReq(42, 1); },
       ev::Ev_MT_BLL_RestGetDepartmentUser_Req, {{"mt.TU32", "value: 42"}}, 1},
      {"condition query", [](O& o, R& r) { return o.GetRmtContactCtrl()->RestConditionQueryReq(r.query.get(), 1); },
       ev::Ev_MT_BLL_RestConditionQuery_Req, {{"mt.TMTConditionQuery", "email: 'alice@example.com' name: 'Alice'"}},
       1},
      {"user query", [](O& o, R& r) { return o.GetRmtContactCtrl()->RestQueryUserInfoReq(r.users.get(), 1); },
       ev::Ev_MT_BLL_RestQueryUserInfo_Req, {{"mt.TMTQueryUser", "userno: '0512110001'"}}, 1},
      {"portrait folder", [](O& o, R&) { return o.GetRmtContactCtrl()->RestSetPortraitPathCmd("/tmp/portraits", 1); },
       ev::Ev_MT_BLL_RestSetPortraitPath_Cmd, {{"mt.TString", "value: '/tmp/portraits'"}}, 1},
      {"portrait: the request's token as given",
       [](O& o, R& r) { return o.GetRmtContactCtrl()->RestGetUserPortraitReq(r.portrait.get(), 1); },
       ev::Ev_MT_BLL_RestGetUserPortrait_Req,
       {{"mt.TMTQueryPortrait", "portraitstr: 'p-17' requestpointer: " + std::to_string(0x123456789abcull)}}, 1},
      {"portrait change",
       [](O& o, R& r) { return o.GetRmtContactCtrl()->RestMotifyUserPortraitReq(r.modify.get(), 1); },
       ev::Ev_MT_BLL_RestMotifyUserPortrait_Req, {{"mt.TMTModifyPortrait", "width: 96 path: '/tmp/portrait.png'"}}, 1},
      {"brief", [](O& o, R&) { return o.GetRmtContactCtrl()->RestUpdateBriefReq("On leave", 1); },
       ev::Ev_MT_BLL_RestUpdateBrief_Req, {{"mt.TMTModifyBrief", "brief: 'On leave'"}}, 1},
      {"user list", [](O& o, R& r) { return o.GetRmtContactCtrl()->RestUserListByStrReq(r.list.get(), 1); },
       ev::Ev_MT_BLL_RestUserListByStr_Req, {{"mt.TMTUserListByStr", "str: 'ali' pagesize: 20"}}, 1},
      {"authentication mode", [](O& o, R& r) { return o.GetRmtContactCtrl()->RestSetAuthModeReq(r.auth.get(), 1); },
       ev::Ev_MT_BLL_RestSetAuthMode_Req, {{"mt.TMTSetAuthMode", "jid: 'alice@orb.example' authmode: 2"}}, 1},
      {"employee count", [](O& o, R&) { return o.GetRmtContactCtrl()->RestGetCompanyEmployeeCountReq("corp-1"); },
       ev::Ev_MT_BLL_RestGetCompanyEmployeeCount_Req, {{"mt.TString", "value: 'corp-1'"}}, 1},
      {"account", [](O& o, R& r) { return o.GetRmtContactCtrl()->RestGetAccountInfoReq(r.account.get(), 1); },
       ev::Ev_MT_BLL_RestGetAccountInfo_Req, {{"mt.TMTAccountManagerSystem", "username: 'alice'"}}, 1},
      {"account, session 1 by default",
       [](O& o, R& r) { return o.GetRmtContactCtrl()->RestGetAccountInfoReq(r.account.get()); },
       ev::Ev_MT_BLL_RestGetAccountInfo_Req, {{"mt.TMTAccountManagerSystem", "username: 'alice'"}}, 1},
      {"account change",
       [](O& o, R& r) { return o.GetRmtContactCtrl()->RestUpdateAccountInfoReq(r.account.get(), 1); },
       ev::Ev_MT_BLL_RestUpdateAccountInfo_Req, {{"mt.TMTAccountManagerSystem", "username: 'alice'"}}, 1},
      {"password change", [](O& o, R& r) { return o.GetRmtContactCtrl()->RestUpdatePasswordReq(r.pwd.get(), 1); },
       ev::Ev_MT_BLL_RestUpdatePassword_Req, {{"mt.TModifyPwd", "username: 'alice'"}}, 1},
      {"password by mail",
       [](O& o, R&) { return o.GetRmtContactCtrl()->RestPassWordByMailReq("alice@example.com", 1); },
       ev::Ev_MT_BLL_RestPassWordByMail_Req, {{"mt.TString", "value: 'alice@example.com'"}}, 1},
      // ---- the organization adapter (session 1)
      {"user domains", [](O& o, R&) { return o.GetOrganizationCtrl()->RestGetUserDomainReq(); },
       ev::Ev_MT_BLL_RestGetUserDomain_Req, {}, 0},
      {"domain departments", [](O& o, R&) { return o.GetOrganizationCtrl()->RestGetUserDomainDepartmentsReq("dom-1"); },
       ev::Ev_MT_BLL_RestGetUserDomainDepartments_Req, {{"mt.TString", "value: 'dom-1'"}}, 1},
      {"domain users", [](O& o, R&) { return o.GetOrganizationCtrl()->RestGetAllUserDomainUserReq("dom-2"); },
       ev::Ev_MT_BLL_RestGetAllUserDomainUser_Req, {{"mt.TString", "value: 'dom-2'"}}, 1},
      {"department all users",
       [](O& o, R&) { return o.GetOrganizationCtrl()->RestGetDepartmentAllUserReq(5, "moid-5"); },
       ev::Ev_MT_BLL_RestGetDepartmentAllUser_Req, {{"mt.TU32", "value: 5"}, {"mt.TString", "value: 'moid-5'"}}, 2},
      {"group user count", [](O& o, R&) { return o.GetOrganizationCtrl()->RestGetGroupAllDepartmentUserCountReq(); },
       ev::Ev_MT_BLL_RestGetGroupAllDepartmentUserCount_Req, {}, 0},
      {"group", [](O& o, R&) { return o.GetOrganizationCtrl()->RestGetGroupReq(); }, ev::Ev_MT_BLL_RestGetGroup_Req, {},
       0},
      {"public group version", [](O& o, R&) { return o.GetOrganizationCtrl()->RestGetPublicGroupVersionReq(); },
       ev::Ev_MT_BLL_RestGetPublicGroupVersion_Req, {}, 0},
      {"public groups", [](O& o, R&) { return o.GetOrganizationCtrl()->RestGetPublicGroupReq(); },
       ev::Ev_MT_BLL_RestGetPublicGroup_Req, {}, 0},
      {"public group users", [](O& o, R&) { return o.GetOrganizationCtrl()->RestGetPublicGroupUserReq(); },
       ev::Ev_MT_BLL_RestGetPublicGroupUser_Req, {}, 0},
      // ---- the call-history adapter (session 1 but for the largest number per call)
      {"records by position", [](O& o, R&) { return o.GetCallHistoryCtrl()->RecordGetInfoByIndexReq(0, 30); },
       ev::Ev_MT_BLL_RecordGetInfoByIndex_Req, {{"mt.TU32", "value: 0"}, {"mt.TU32", "value: 30"}}, 2},
      {"records by key word: the description holds it",
       [](O& o, R&) { return o.GetCallHistoryCtrl()->RecordGetInfoByKeyWordReq("Alice", 32); },
       ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Req,
       {{"mt.TMTRecordSearch", "type: emDescribe record { describe: 'Alice' }"}, {"mt.TU32", "value: 32"}}, 2},
      {"records by key word without a key: the incoming calls",
       [](O& o, R&) { return o.GetCallHistoryCtrl()->RecordGetInfoByKeyWordReq(nullptr, 8); },
       ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Req,
       {{"mt.TMTRecordSearch", "type: emCallRecordType record { callrecordtype: emCallIn describe: '' }"},
        {"mt.TU32", "value: 8"}},
       2},
      {"record search", [](O& o, R&) { return o.GetCallHistoryCtrl()->RecordSearchReq("ali", 10); },
       ev::Ev_MT_BLL_RecordSearch_Req, {{"mt.TString", "value: 'ali'"}, {"mt.TU32", "value: 10"}}, 2},
      {"largest number per call", [](O& o, R&) { return o.GetCallHistoryCtrl()->RecordSetMaxOneCallNumCmd(20, 1); },
       ev::Ev_MT_BLL_RecordSetMaxOneCallNum_Cmd, {{"mt.TU32", "value: 20"}}, 1},
  };
}

// Shares the table run for the states in which nothing may go out; the posting test has its own
// loop, since it also compares the messages.
class ContactFwdTest : public ctrltest::CtrlApiTest {
 protected:
  // Dereferences the owner without a check, so it may be used only while the owner exists.
  CMtEntityCtrl& Owner() { return *MtEntityPtr(); }
  // Expects the same result from every row. The caller first brings about the refusing state, lets
  // the bus run idle and clears what that posted, or the first row would be blamed for it.
  void ExpectEveryRequestRefused(uint32_t result) {
    // Filled records, not null ones, so the refusal comes from the missing session or package and
    // not from a missing argument.
    Records r;
    for (const Req& q : Requests()) {
      SCOPED_TRACE(q.what);
      EXPECT_EQ(q.call(Owner(), r), result);
      // Checked after each row, within its trace, so a stray message is laid to the request that
      // sent it.
      ExpectNothingPosted();
    }
  }
};

TEST_F(ContactFwdTest, EveryRequestPostsFromSessionOneAndAnswersTheEntrysResult) {
  const std::vector<Req> reqs = Requests();
  // Remote-contact, organization and call-history rows, 34 in all. The sum catches a row lost from
  // the table, which the loop below could not notice.
  ASSERT_EQ(reqs.size(), 20u + 9u + 5u);
  Records r;
  for (const Req& q : reqs) {
    SCOPED_TRACE(q.what);
    EXPECT_EQ(q.call(Owner(), r), 0u) << "posted: the entry's 0";
    EXPECT_TRUE(ExpectPosted(q.posts, q.bodies, q.bodyCount));
    // Passes only when the expected message was the only one: a request that posted twice fails
    // here.
    ExpectNothingPosted();
  }
}

// The optional texts: no department text sends the number alone; no
// company text an empty one.
TEST_F(ContactFwdTest, OptionalTextsAreLeftOutOrSentEmpty) {
  EXPECT_EQ(Owner().GetOrganizationCtrl()->RestGetDepartmentAllUserReq(9, nullptr), 0u);
  // The count of 1 is what shows the text was left out; with a text the same request carries two
  // bodies, as in the table's "department all users" row.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Req, {{"mt.TU32", "value: 9"}}, 1));
  EXPECT_EQ(Owner().GetRmtContactCtrl()->RestGetCompanyEmployeeCountReq(nullptr), 0u);
  // Here the body stays in the message and is empty, unlike the department text above, which is
  // missing altogether.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetCompanyEmployeeCount_Req, {{"mt.TString", "value: ''"}}, 1));
  ExpectNothingPosted();
}

// The brief goes out as a text in the request record: at most the 64 bytes
// it holds, never cut inside a character; no text is an empty brief.
TEST_F(ContactFwdTest, TheBriefIsCutToItsRecordWithoutSplittingACharacter) {
  // The third case has 63 + 2 = 65 bytes: a plain cut at 64 would leave the first byte of the
  // two-byte character, so the cut falls back to 63. In the fourth, 61 + 3 = 64 bytes fit exactly,
  // and only the "z" is dropped. The pair pins the cut from both sides: no half character, and no
  // whole one lost.
  const struct {
    const char* what;
    std::string brief;
    std::string sent;
  } cases[] = {
      {"64 bytes", std::string(64, 'b'), std::string(64, 'b')},
      {"65 bytes: the first 64", std::string(65, 'b'), std::string(64, 'b')},
      {"a two-byte character across the 64th byte", std::string(63, 'a') + "\xc3\xa9", std::string(63, 'a')},
      {"a three-byte character ending at the 64th byte", std::string(61, 'a') + "\xe7\xbb\x84" + "z",
       std::string(61, 'a') + "\xe7\xbb\x84"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Owner().GetRmtContactCtrl()->RestUpdateBriefReq(c.brief.c_str(), 1), 0u);
    // The closing quote belongs to the expected text, so a brief sent one byte too long does not
    // match.
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdateBrief_Req, {{"mt.TMTModifyBrief", "brief: '" + c.sent + "'"}}, 1));
  }
  // Kept out of the table of cases because a std::string cannot stand for a null pointer.
  EXPECT_EQ(Owner().GetRmtContactCtrl()->RestUpdateBriefReq(nullptr, 1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdateBrief_Req, {{"mt.TMTModifyBrief", "brief: ''"}}, 1));
  ExpectNothingPosted();
}

// The search key is cut to what the record's description holds.
TEST_F(ContactFwdTest, AKeyWordLongerThanTheDescriptionIsCutToIt) {
  // 200 characters against the 128 expected below, so 72 are dropped. All are one byte wide, so
  // this case covers the length and not where a longer character would be cut.
  const std::string key(200, 'k');
  EXPECT_EQ(Owner().GetCallHistoryCtrl()->RecordGetInfoByKeyWordReq(key.c_str(), 32), 0u);
  // The quote straight after the 128th character makes the length exact: 127 or 129 would both
  // fail to match.
  const std::string search = "type: emDescribe record { describe: '" + key.substr(0, 128) + "' }";
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Req,
                           {{"mt.TMTRecordSearch", search}, {"mt.TU32", "value: 32"}}, 2));
}

// The password change: the record is the caller's, passed on by pointer; the
// passwords reach the bus and no log line.
TEST_F(ContactFwdTest, ThePasswordChangeReachesTheBusAndNoLog) {
  Records r;
  // Set up before the request, so that lines written while it is made and while the bus delivers
  // it can be captured. The function handed over runs the bus until it is idle.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "contact_fwd_pwd_log.txt", {{"MDL_MTAPI_CM", "mtapi_cm"}},
                                 [this] { bus_.RunUntilIdle(); });
  // An assertion that ends the test: had the request been refused, the searches for the passwords
  // would find nothing and prove nothing.
  ASSERT_EQ(Owner().GetRmtContactCtrl()->RestUpdatePasswordReq(r.pwd.get(), 1), 0u);
  // The capture ends before its text is read further down.
  log.Stop();
  // Also gives the searches below their meaning: both passwords did travel, so their absence from
  // the log is not owed to an empty record.
  EXPECT_TRUE(ExpectPosted(
      ev::Ev_MT_BLL_RestUpdatePassword_Req,
      {{"mt.TModifyPwd", std::string("username: 'alice' oldpwd: '") + kOldPwd + "' newpwd: '" + kNewPwd + "'"}}, 1));
  // Compared after the message has gone out, so blanking the passwords in the record the caller
  // passed in, to keep them from a log, would fail here.
  EXPECT_STREQ(r.pwd->achOldpwd, kOldPwd) << "the caller's record as it was";
  EXPECT_STREQ(r.pwd->achNewpwd, kNewPwd) << "the caller's record as it was";
  const std::string text = log.Text();
  EXPECT_EQ(text.find(kOldPwd), std::string::npos) << text;
  EXPECT_EQ(text.find(kNewPwd), std::string::npos) << text;
  // A capture that ran into trouble could hold too little text, and the two searches above would
  // then pass for the wrong reason.
  EXPECT_EQ(log.Errors(), "");
  // The printed lines are kept apart from the captured log, so they are searched on their own.
  for (const std::string& line : print_.Lines()) {
    EXPECT_EQ(line.find(kOldPwd), std::string::npos) << line;
    EXPECT_EQ(line.find(kNewPwd), std::string::npos) << line;
  }
}

// The API's refusals come back as they are: a missing record or text is
// 1 with nothing posted; the call-record queries too (they answer the
// entry's result, not a fixed one).
TEST_F(ContactFwdTest, TheAPIsRefusalsComeBackAsTheyAre) {
  EXPECT_EQ(Owner().GetRmtContactCtrl()->RestConditionQueryReq(nullptr, 1), 1u);
  EXPECT_EQ(Owner().GetRmtContactCtrl()->RestUpdatePasswordReq(nullptr, 1), 1u);
  // Passes no session, so the refusal is also seen through the default argument.
  EXPECT_EQ(Owner().GetRmtContactCtrl()->RestGetAccountInfoReq(nullptr), 1u);
  // The accepted counterpart: this query answers 0 here, while the same call has to answer 1 in
  // the two tests below, so a constant result would fail one or the other.
  EXPECT_EQ(Owner().GetCallHistoryCtrl()->RecordGetInfoByIndexReq(0, 30), 0u);
  ClearPosted();
  ExpectNothingPosted();
}

TEST_F(ContactFwdTest, WithoutSessionOneEveryRequestAnswersOneAndPostsNothing) {
  bus_.Call([] { return ZrtMt_DestroySession(1); });
  ASSERT_TRUE(bus_.RunUntilIdle());
  // Ending the session may itself post messages; they are dropped so that the check after the
  // first request sees only what that request sent.
  ClearPosted();
  ExpectEveryRequestRefused(1);
}

TEST_F(ContactFwdTest, WithThePackageStoppedEveryRequestAnswersOneAndPostsNothing) {
  // Session 1 is not destroyed here, so the refusal has to come from the stopped package alone,
  // though the answer is the same 1 as without the session.
  bus_.Call([] { return ZrtMt_CMUninit(); });
  ASSERT_TRUE(bus_.RunUntilIdle());
  ClearPosted();
  ExpectEveryRequestRefused(1);
}

// The owner started the package after the meeting manager and before IM,
// once; its stop leaves it stopped.
TEST_F(ContactFwdTest, TheOwnerStartsThePackageOnceAndStopsIt) {
  std::vector<std::string> names;
  // The order of the report's entries is taken as the order of the starts, which the comparisons
  // of positions below rest on.
  for (const auto& s : Owner().StartReport()) names.push_back(s.name);
  // The position of a name in the report. A name that is absent gives the number of entries, which
  // is past every real position: 3 in a report of three.
  const auto at = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  // Comes first because the two comparisons mean something only if the package's start is in the
  // report; exactly one entry also makes its position unambiguous.
  EXPECT_EQ(std::count(names.begin(), names.end(), "ZrtMt_CMInit"), 1);
  EXPECT_LT(at("ZrtMt_MGInit"), at("ZrtMt_CMInit"));
  EXPECT_LT(at("ZrtMt_CMInit"), at("ZrtMt_IMInit"));
  EXPECT_EQ(ZrtMt_CMIsInited(), 1u);
  EXPECT_EQ(CheckCmSession(1), 0u) << "session 1 has the package's function set";
  // Runs through the bus helper like the other stops in this file. The helper is given a function
  // with a result, and since the stop's own is not used, the lambda returns a plain 0.
  bus_.Call([] {
    MtEntityPtr()->DestroyApiInstances();
    return 0u;
  });
  ASSERT_TRUE(bus_.RunUntilIdle());
  // Read only after the bus has gone idle, and paired with the 1 seen before the stop: the change
  // from 1 to 0 is the owner's doing, as the test itself does not call the package's stop.
  EXPECT_EQ(ZrtMt_CMIsInited(), 0u);
}

}  // namespace contact_fwd_test
