// Parsers of the platform's account and user answers, fed through
// ApiCallBack_ as 200 answers.

#include <google/protobuf/descriptor.h>

#include "mtmsg/msgnames.h"
#include "platform_fixture.h"
#include "rest_platform_account.h"
#include "structbase.pb.h"
#include "structrest.pb.h"
#include "webapi/loweibo.h"

namespace {

using platformtest::PlatformAnswerTest;
using platformtest::PostedMsg;
using platformtest::XmlDoc;

// Adds nothing to the shared fixture, which supplies feeding, posting and route checks; the class
// only groups these tests under their own name.
class PlatformAccountTest : public PlatformAnswerTest {};

// The number makes each user recognisable: 4 gives niid "n4" and name "user 4". The extra text
// goes in as further child elements just before the closing tag.
std::string UserXml(int n, const std::string& extra = {}) {
  return "<user><niid>n" + std::to_string(n) + "</niid><name>user " + std::to_string(n) + "</name>" + extra +
         "</user>";
}

// Users are numbered from 0 in document order, which lets a test check that none is lost or moved.
// A count of 0 gives empty text.
std::string UsersXml(int count) {
  std::string xml;
  for (int i = 0; i < count; ++i) xml += UserXml(i);
  return xml;
}

// The parser's table names its target fields by text, so the compiler cannot catch a misspelt name
// or a wrong type. Looking each one up in the message descriptor does.
TEST_F(PlatformAccountTest, EveryUserRowNamesARealField) {
  const google::protobuf::Descriptor* descriptor = mt::TMTWbParse_Quor_EntUser::descriptor();
  const TRestUserFieldRows rows = RestUserFieldRows();
  EXPECT_EQ(rows.count, 59);  // every field but the departments
  // The loop stops at the first unknown name, because the type check below needs a field to look
  // at.
  for (int i = 0; i < rows.count; ++i) {
    const google::protobuf::FieldDescriptor* field = descriptor->FindFieldByName(rows.rows[i].field);
    ASSERT_NE(field, nullptr) << rows.rows[i].field;
    // Text conversion needs a string field; every other conversion in the table must aim at a
    // bool.
    const auto expected = rows.rows[i].conv == ERestUserFieldConv::kText ? google::protobuf::FieldDescriptor::CPPTYPE_STRING
                                                                        : google::protobuf::FieldDescriptor::CPPTYPE_BOOL;
    EXPECT_EQ(field->cpp_type(), expected) << rows.rows[i].field;
  }
}

TEST_F(PlatformAccountTest, UserConversions) {
  // Presence and value are separate because an unset bool reads as false: "<sex>0</sex>" and
  // "<sex></sex>" both read false, but only the first sets the field.
  struct Case {
    const char* xml;
    const char* field;
    bool has;
    bool value;
  };
  // The two kinds of flag read differently. For sex, 0 is false while 1 and 2 are true. For
  // enable, the exact text "false" is false, so "0" and "FALSE" both come out true. An empty
  // element sets nothing in either case.
  const Case cases[] = {
      {"<sex>0</sex>", "male", true, false},
      {"<sex>2</sex>", "male", true, true},
      {"<sex>1</sex>", "male", true, true},
      {"<sex></sex>", "male", false, false},
      {"<enable>0</enable>", "enable", true, true},
      {"<enable>1</enable>", "enable", true, true},
      {"<enable>false</enable>", "enable", true, false},
      {"<enable>FALSE</enable>", "enable", true, true},
      {"<enable/>", "enable", false, false},
      {"<enableDownload>true</enableDownload>", "enabledownload", true, true},
      {"<Enable>false</Enable>", "enable", false, false},  // names compare exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    XmlDoc doc(std::string("<user>") + c.xml + "</user>");
    ASSERT_NE(doc.root, nullptr);
    mt::TMTWbParse_Quor_EntUser user;
    OnParseXMLEntUser(doc.root, user);
    // Reflection finds the field by its name, so one loop can check different fields.
    const auto* field = user.GetDescriptor()->FindFieldByName(c.field);
    EXPECT_EQ(user.GetReflection()->HasField(user, field), c.has);
    EXPECT_EQ(user.GetReflection()->GetBool(user, field), c.value);
  }
}

TEST_F(PlatformAccountTest, UserTextsAndDepartments) {
  // The department list mixes a full entry, one without an id, a foreign element and one whose id
  // is no number, to show that each is read on its own terms.
  XmlDoc doc(
      "<user><niid>N1</niid><email>a@b.test</email><mobile>138</mobile><name>Alice</name>"
      "<officeLocation>B2</officeLocation><portrait256>p.png</portrait256><jid></jid>"
      "<depts><dept><departmentId>3</departmentId><departmentName>R&amp;D</departmentName>"
      "<fullPath>/a/b</fullPath><deptPosition>lead</deptPosition></dept>"
      "<dept><departmentName>Ops</departmentName></dept><other/><dept><departmentId>x</departmentId></dept></depts>"
      "</user>");
  ASSERT_NE(doc.root, nullptr);
  mt::TMTWbParse_Quor_EntUser user;
  OnParseXMLEntUser(doc.root, user);
  EXPECT_EQ(user.niid(), "N1");
  EXPECT_EQ(user.entmail(), "a@b.test");
  EXPECT_EQ(user.mobilenum(), "138");
  EXPECT_EQ(user.entname(), "Alice");
  EXPECT_EQ(user.officelocation(), "B2");
  EXPECT_EQ(user.portrait256(), "p.png");
  // An empty element and a missing one end alike: jid is present but empty, account is absent, and
  // neither field is set.
  EXPECT_FALSE(user.has_jid());
  EXPECT_FALSE(user.has_account());
  ASSERT_TRUE(user.has_wbparsequordepts());
  const mt::TMTWbParseQuorDepts& depts = user.wbparsequordepts();
  // The foreign element between the departments is not counted, so four children give three
  // departments.
  EXPECT_EQ(depts.deptnum(), 3u);
  ASSERT_EQ(depts.quordept_size(), 3);
  EXPECT_EQ(depts.quordept(0).departmentid(), 3u);
  EXPECT_EQ(depts.quordept(0).departmentname(), "R&D");
  EXPECT_EQ(depts.quordept(0).fullpath(), "/a/b");
  EXPECT_EQ(depts.quordept(0).deptposition(), "lead");
  EXPECT_TRUE(depts.quordept(1).has_departmentid());  // always set, 0 when absent
  EXPECT_EQ(depts.quordept(1).departmentid(), 0u);
  EXPECT_FALSE(depts.quordept(1).has_fullpath());
  // The id "x" is not a number and reads as 0, the same as a missing id, so a 0 does not tell the
  // two apart.
  EXPECT_EQ(depts.quordept(2).departmentid(), 0u);
}

TEST_F(PlatformAccountTest, UserWithoutDepartmentsStillCarriesThem) {
  XmlDoc doc("<user><niid>N1</niid></user>");
  mt::TMTWbParse_Quor_EntUser user;
  OnParseXMLEntUser(doc.root, user);
  // The department message is there with an explicit count of 0, so a receiver can read the count
  // without first asking whether the list exists.
  ASSERT_TRUE(user.has_wbparsequordepts());
  EXPECT_TRUE(user.wbparsequordepts().has_deptnum());
  EXPECT_EQ(user.wbparsequordepts().deptnum(), 0u);
}

// Elements of the wrong kind (nested where text is expected) never break
// the reading: such a field is left out or read as the reader gives it.
TEST_F(PlatformAccountTest, UserWithElementsOfTheWrongKind) {
  // Markup stands where niid and sex expect text, and plain text where depts and dept expect
  // children. The valid name after them must still be read.
  XmlDoc doc(
      "<user><niid><b>x</b></niid><sex><i/></sex><depts>text</depts><name>ok</name>"
      "<depts><dept>plain</dept></depts></user>");
  ASSERT_NE(doc.root, nullptr);
  mt::TMTWbParse_Quor_EntUser user;
  OnParseXMLEntUser(doc.root, user);
  EXPECT_EQ(user.entname(), "ok");
  EXPECT_EQ(user.wbparsequordepts().deptnum(), 0u);  // the first "depts" has no "dept"
}

// A long user list is split over several answers and closed by a separate final message, which
// tells the receiver that no more pages follow.
TEST_F(PlatformAccountTest, BatchUserQueryIsPaged) {
  struct Case {
    int users;
    std::vector<uint32_t> pages;
  };
  // A page holds at most ten users: 25 give 10, 10 and 5. An exact multiple has no empty page at
  // the end, so 20 give two pages, and no users give no page at all.
  const Case cases[] = {{25, {10, 10, 5}}, {20, {10, 10}}, {0, {}}, {1, {1}}, {9, {9}}, {10, {10}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.users);
    // Each case restarts the fixture by hand, because posted messages add up within one fixture
    // and the counts below are for a single case. The calls stay in pairs, since gtest makes the
    // first SetUp and the last TearDown itself.
    TearDown();
    SetUp();
    Feed(MakeParam(ev::Ev_MT_RestQueryUserInfo_Req), 200, "<users>" + UsersXml(c.users) + "</users>");
    const auto posted = Posted();
    // One message per page plus the final one, so an empty list still posts one message.
    ASSERT_EQ(posted.size(), c.pages.size() + 1);
    // Runs on across the pages, so the second page has to begin with n10. This catches users
    // repeated or dropped at a page boundary.
    int next = 0;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      EXPECT_EQ(posted[i].name, ev::Ev_MT_RestQueryUserInfo_Rsp);
      ExpectRouted(posted[i]);
      ASSERT_EQ(posted[i].BodyCount(), 2u);
      EXPECT_EQ(posted[i].Error()->errorid(), 1000u);
      const auto* page = posted[i].msg->GetBody<mt::TMTWbParse_Quor_EntUsers>(1);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->usernum(), c.pages[i]);
      ASSERT_EQ(page->user_size(), static_cast<int>(c.pages[i]));
      for (const auto& user : page->user()) EXPECT_EQ(user.niid(), "n" + std::to_string(next++));
    }
    EXPECT_EQ(posted.back().name, ev::Ev_MT_RestQueryUserInfo_Fin_Rsp);
    ExpectRouted(posted.back());
    // The final message carries no body, not even the error info that each page has as its first
    // one.
    EXPECT_EQ(posted.back().BodyCount(), 0u);
  }
}

// The adding flag chooses the answers: with 0 both the account answer and the ImQuery answer go
// out, with 1 only the second. Each carries the same parsed user.
TEST_F(PlatformAccountTest, AccountInfoAnswers) {
  for (uint32_t adding : {0u, 1u}) {
    SCOPED_TRACE(adding);
    TearDown();
    SetUp();
    TRestCallbackParam* param = MakeParam(ev::Ev_MT_RestGetAccountInfo_Req);
    auto* account = new TRestAccountUserData{};
    account->isadding = adding;
    param->pUserData = account;
    // The user data pointer does not carry its own type, so the kind must be set along with it and
    // must match what was allocated. The test hands the block over with the param and does not
    // free it.
    param->emUserDataKind = ERestUserDataKind::kAccount;
    Feed(param, 200, UserXml(4, "<enableHD>true</enableHD>"));
    const auto posted = Posted();
    std::vector<std::string> expected;
    if (adding == 0) expected.push_back(ev::Ev_MT_RestGetAccountInfo_Rsp);
    expected.push_back(ev::Ev_MT_ImQueryAccountInfo_Rsp);
    // Compares the whole list, so the order of the two answers counts as well as their presence.
    EXPECT_EQ(PostedNames(), expected);
    for (const PostedMsg& msg : posted) {
      ExpectRouted(msg);
      EXPECT_EQ(msg.Error()->errorid(), 1000u);
      const auto* user = msg.msg->GetBody<mt::TMTWbParse_Quor_EntUser>(1);
      ASSERT_NE(user, nullptr);
      EXPECT_EQ(user->niid(), "n4");
      EXPECT_TRUE(user->enablehd());
    }
  }
}

TEST_F(PlatformAccountTest, AccountToken) {
  // Longer than the 128 characters that are kept: both the answer and the stored token must be the
  // first 128 of these 200.
  const std::string token(200, 't');
  Feed(MakeParam(ev::Ev_MT_RestGetPlatformAccountToken_Req), 200,
       "<result><accountToken>" + token + "</accountToken></result>");
  auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetPlatformAccountToken_Rsp);
  ExpectRouted(posted[0]);
  EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
  ASSERT_NE(posted[0].msg->GetBody<mt::TString>(1), nullptr);
  EXPECT_EQ(posted[0].msg->GetBody<mt::TString>(1)->value(), std::string(128, 't'));
  {
    // The token and the login flag are shared state and are read under the lock. The braces
    // release it before the next answer is fed in.
    CRestLockGuard lock;
    EXPECT_EQ(std::string(g_szAccountToken), std::string(128, 't'));
    EXPECT_EQ(g_adwRestLoginState[3], 1u);
  }
  // A missing token is an error answer; the stored token and flag stay.
  Feed(MakeParam(ev::Ev_MT_RestGetPlatformAccountToken_Req), 200, "<result><other>1</other></result>");
  posted = Posted();
  // Posted messages add up within a test, so the second answer is found at index 1.
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[1].name, ev::Ev_MT_RestGetPlatformAccountToken_Rsp);
  // The error info is the only body: a failed answer carries no token text, not even an empty one.
  EXPECT_EQ(posted[1].BodyCount(), 1u);
  EXPECT_EQ(posted[1].Error()->errorid(), 10000u);
  EXPECT_EQ(posted[1].Error()->apitype(), mt::emPlatformAPI);
  CRestLockGuard lock;
  EXPECT_EQ(std::string(g_szAccountToken), std::string(128, 't'));
  EXPECT_EQ(g_adwRestLoginState[3], 1u);
}

// Two similar answers with different rules: the search returns its search text along with the
// users, the condition query does not. The three answers are fed first and then checked in the
// order fed.
TEST_F(PlatformAccountTest, UserSearchAndConditionQuery) {
  TRestCallbackParam* param = MakeParam(ev::Ev_MT_RestUserListByStr_Req);
  // The XML below does not contain "ali", so finding it in the answer shows that it came from the
  // request's user data.
  SetArrayUserData(param, "ali", 1024);
  // The total is taken from the XML and not counted: 42 matches are reported although three users
  // are listed.
  Feed(param, 200, "<result><totalCount>42</totalCount><users>" + UsersXml(3) + "</users></result>");
  // Without a total the field is still set, to 0, although twelve users follow.
  Feed(MakeParam(ev::Ev_MT_RestConditionQuery_Req), 200, "<result><users>" + UsersXml(12) + "</users></result>");
  // The reverse case: a total without a users element still gives a users message, with a count of
  // 0.
  Feed(MakeParam(ev::Ev_MT_RestConditionQuery_Req), 200, "<result><totalCount>5</totalCount></result>");
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestUserListByStr_Rsp);
  const auto* search = posted[0].msg->GetBody<mt::TMTWbParse_Quor_SearchUsers>(1);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->totalcount(), 42u);
  EXPECT_EQ(search->str(), "ali");
  EXPECT_EQ(search->users().usernum(), 3u);
  EXPECT_EQ(search->users().user_size(), 3);
  const auto* query = posted[1].msg->GetBody<mt::TMTWBParse_Quor_QueryUsers>(1);
  ASSERT_NE(query, nullptr);
  EXPECT_TRUE(query->has_totalcount());
  EXPECT_EQ(query->totalcount(), 0u);
  EXPECT_EQ(query->users().usernum(), 12u);  // no paging
  const auto* empty = posted[2].msg->GetBody<mt::TMTWBParse_Quor_QueryUsers>(1);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->totalcount(), 5u);
  EXPECT_TRUE(empty->has_users());
  EXPECT_EQ(empty->users().usernum(), 0u);
  for (const PostedMsg& msg : posted) {
    ExpectRouted(msg);
    EXPECT_EQ(msg.Error()->errorid(), 1000u);
  }
}

// These answers share one rule: the success element alone decides between 1000 and 10000, and
// nothing but the error info goes back.
TEST_F(PlatformAccountTest, AccountChanges) {
  struct Case {
    const char* event;
    const char* answer;
    const char* body;
    uint32_t errorId;
  };
  // Only the exact text "true" means success. "TRUE", "yes", "false" and a missing element all
  // give 10000, so a malformed answer counts as a failure.
  const Case cases[] = {
      {ev::Ev_MT_RestUpdatePassword_Req, ev::Ev_MT_RestUpdatePassword_Rsp, "<r><success>true</success></r>", 1000},
      {ev::Ev_MT_RestUpdatePassword_Req, ev::Ev_MT_RestUpdatePassword_Rsp, "<r><success>TRUE</success></r>", 10000},
      {ev::Ev_MT_RestUpdateBrief_Req, ev::Ev_MT_RestUpdateBrief_Rsp, "<r><success>false</success></r>", 10000},
      {ev::Ev_MT_RestUpdateBrief_Req, ev::Ev_MT_RestUpdateBrief_Rsp, "<r/>", 10000},
      {ev::Ev_MT_RestPassWordByMail_Req, ev::Ev_MT_RestPassWordByMail_Rsp, "<r><success>true</success></r>", 1000},
      {ev::Ev_MT_RestPassWordByMail_Req, ev::Ev_MT_RestPassWordByMail_Rsp, "<r><success>yes</success></r>", 10000},
      {ev::Ev_MT_RestResumeUserPortrait_Req, ev::Ev_MT_RestResumeUserPortrait_Rsp, "<r><success>true</success></r>",
       1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + c.body);
    TearDown();
    SetUp();
    Feed(MakeParam(c.event, 4), 200, c.body);
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, c.answer);
    ExpectRouted(posted[0]);
    ASSERT_EQ(posted[0].BodyCount(), 1u);
    const mt::TRestErrorInfo* info = posted[0].Error();
    EXPECT_EQ(info->errorid(), c.errorId);
    // The error text stays unset even for the failed cases, so a receiver has only the error id to
    // go by.
    EXPECT_FALSE(info->has_errorinfo());
    // Only the portrait answer names its API family (always the platform's).
    const bool portrait = std::string(c.event) == ev::Ev_MT_RestResumeUserPortrait_Req;
    EXPECT_EQ(info->has_apitype(), portrait);
    if (portrait) {
      EXPECT_EQ(info->apitype(), mt::emPlatformAPI);
    }
  }
}

// The context id lets the sender match an answer to its own request, so it has to come back
// unchanged as the second body.
TEST_F(PlatformAccountTest, AccountUpdateCarriesItsContextId) {
  for (bool withContext : {true, false}) {
    SCOPED_TRACE(withContext);
    TearDown();
    SetUp();
    TRestCallbackParam* param = MakeParam(ev::Ev_MT_RestUpdateAccountInfo_Req);
    if (withContext) {
      // The kind is set only together with the pointer. In the round without context both stay as
      // MakeParam left them.
      param->pUserData = new uint32_t(31337);
      param->emUserDataKind = ERestUserDataKind::kContextId;
    }
    Feed(param, 200, "<r><success>true</success></r>");
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, ev::Ev_MT_RestUpdateAccountInfo_Rsp);
    EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
    // The body is there even without a context and then holds 0, so its position in the message
    // does not depend on the request.
    ASSERT_NE(posted[0].msg->GetBody<mt::TU32>(1), nullptr);
    EXPECT_EQ(posted[0].msg->GetBody<mt::TU32>(1)->value(), withContext ? 31337u : 0u);
  }
}

TEST_F(PlatformAccountTest, PortraitChangeGoesOutWithoutRoute) {
  // The answer holds no success element and still gives 1000, so for this event a 200 is enough
  // and the content does not matter.
  Feed(MakeParam(ev::Ev_MT_RestMotifyUserPortrait_Req), 200, "<anything/>");
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestMotifyUserPortrait_Rsp);
  // The other answers in these tests are checked as routed; this one must carry no route at all.
  ExpectUnrouted(posted[0]);
  EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
}

}  // namespace
