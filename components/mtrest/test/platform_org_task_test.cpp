// The organization download task: the answers of all users of all user
// domains (XML) and of all departments with all users (JSON) fed through
// ApiCallBack_, queued, parsed on the task and posted in pages of 100.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <iterator>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "enum.pb.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/error_log_capture.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtrest/start.h"
#include "platform_fixture.h"
#include "rest_answer_feed.h"
#include "rest_org_task.h"
#include "road_fixture.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "zur/clock.h"
#include "zur/zur.h"

namespace platform_org_task_test {

using platformtest::PlatformAnswerTest;
using platformtest::PostedMsg;

constexpr const char* kDeptReq = ev::Ev_MT_RestGetDepartmentAllUser_Req;
constexpr const char* kDeptRsp = ev::Ev_MT_RestGetDepartmentAllUser_Rsp;
constexpr const char* kDeptFin = ev::Ev_MT_RestGetDepartmentAllUser_Fin_Rsp;
constexpr const char* kDomainReq = ev::Ev_MT_RestGetAllUserDomainUser_Req;
constexpr const char* kDomainRsp = ev::Ev_MT_RestGetAllUserDomainUser_Rsp;
constexpr const char* kDomainFin = ev::Ev_MT_RestGetAllUserDomainUser_Fin_Rsp;

// ---- answer bodies ----------------------------------------------------------------

std::string DomainUserXml(int n) {
  return "<user><niid>u" + std::to_string(n) + "</niid><name>user " + std::to_string(n) +
         "</name><departmentId>7</departmentId></user>";
}

// Users of all user domains; every other element has a name of its own,
// as the list is walked by siblings of any name.
std::string DomainUsersXml(int count) {
  std::string xml = "<result><users>";
  for (int i = 0; i < count; ++i) {
    std::string user = DomainUserXml(i);
    if (i % 2 == 1) user = "<member" + user.substr(5, user.size() - 12) + "</member>";
    xml += user;
  }
  return xml + "</users></result>";
}

std::string JsonUser(int dept, int n) {
  return R"({"niid": "d)" + std::to_string(dept) + "u" + std::to_string(n) + R"(", "name": "User )" +
         std::to_string(n) + R"(", "call_protocol": 1})";
}

std::string JsonDepartment(int id, int users) {
  std::string json = R"({"department_id": )" + std::to_string(id) + R"(, "department_name": "Dept )" +
                     std::to_string(id) + R"(", "parent_id": 1, "leaf": 1, "users": [)";
  for (int i = 0; i < users; ++i) json += (i == 0 ? "" : ",") + JsonUser(id, i);
  return json + "]}";
}

// Departments 1, 2, ... with these numbers of users.
std::string JsonDepartments(const std::vector<int>& users) {
  std::string json = R"({"success": true, "departments": [)";
  for (size_t i = 0; i < users.size(); ++i) {
    json += (i == 0 ? "" : ",") + JsonDepartment(static_cast<int>(i) + 1, users[i]);
  }
  return json + "]}";
}

std::vector<std::string> Names(const std::vector<PostedMsg>& posted) {
  std::vector<std::string> names;
  for (const PostedMsg& p : posted) names.push_back(p.name);
  return names;
}

// Every log line of the process while it lives (the log client started
// into a file of the test's own).
class InfoLog {
 public:
  InfoLog() : log_(::testing::TempDir() + "platform_org_task.log", {{kRestModule, "rest"}}) {}
  std::string Text() { return log_.Text(); }
  std::string Errors() { return log_.Errors(); }

 private:
  mtlogtest::DebugLogCapture log_;
};

// The ERROR lines while it lives.
class ErrorLog : public mtlogtest::ErrorLogCapture {
 public:
  ErrorLog() : ErrorLogCapture(::testing::TempDir() + "platform_org_task_errors.log") {
    mtLogRegModule(kRestModule, "rest", 0);  // the service's start does it
  }
};

// The task runs for each test; answers are fed as the web-API client's
// network thread hands them over and waited for until the task is idle.
class OrgTaskTest : public PlatformAnswerTest {
 protected:
  void SetUp() override {
    PlatformAnswerTest::SetUp();
    RestOrgTaskStart();
  }
  void TearDown() override {
    RestOrgTaskStop();
    PlatformAnswerTest::TearDown();
  }
  std::vector<PostedMsg> FeedAndWait(const char* event, const std::string& body) {
    Feed(MakeParam(event, 4), 200, body);
    EXPECT_TRUE(RestOrgTaskWaitIdleForTest());
    return Posted();
  }
};

void ExpectUnreadable(const std::vector<PostedMsg>& posted, const char* rsp, const char* fin) {
  ASSERT_EQ(Names(posted), (std::vector<std::string>{rsp, fin}));
  for (const PostedMsg& p : posted) {
    EXPECT_EQ(p.session, "sess7") << p.name;
    EXPECT_EQ(p.path, (std::vector<std::string>{"hopA", "hopB"})) << p.name;
  }
  ASSERT_NE(posted[0].Error(), nullptr);
  EXPECT_EQ(posted[0].Error()->errorid(), 10000u);
  EXPECT_EQ(posted[0].Error()->apitype(), mt::emPlatformAPI);
  EXPECT_EQ(posted[0].BodyCount(), 1u);
  EXPECT_EQ(posted[1].BodyCount(), 0u);
}

// ---- all users of all user domains ------------------------------------------------------

TEST_F(OrgTaskTest, UserDomainUsersInPagesOfHundred) {
  InfoLog log;
  const std::vector<PostedMsg> posted = FeedAndWait(kDomainReq, DomainUsersXml(250));
  ASSERT_EQ(Names(posted), (std::vector<std::string>{kDomainRsp, kDomainRsp, kDomainRsp, kDomainFin}));
  const uint32_t sizes[] = {100, 100, 50};
  int next = 0;
  for (int page = 0; page < 3; ++page) {
    const PostedMsg& p = posted[page];
    ExpectRouted(p);
    ASSERT_EQ(p.BodyCount(), 2u);
    EXPECT_EQ(p.Error()->errorid(), 1000u);
    const auto* users = p.Body<mt::TMTWbParse_Quor_departmentUsers>(1);
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->usernum(), sizes[page]);
    ASSERT_EQ(users->user_size(), static_cast<int>(sizes[page]));
    for (const mt::TMTWbParse_Quor_User& user : users->user()) {
      EXPECT_EQ(user.niid(), "u" + std::to_string(next++));
      EXPECT_EQ(user.departmentid(), 7u);
    }
  }
  ExpectRouted(posted[3]);
  EXPECT_EQ(posted[3].BodyCount(), 0u);
  const std::string text = log.Text();
  EXPECT_NE(text.find("[ParseAllUserDomainUser] in the end, user_size: 50 "), std::string::npos) << text;
  EXPECT_NE(text.find("[ParseAllUserDomainUser] post AllUserDomainUser_Fin_Rsp to UI, dwTotalUser: 250"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[MicroblogDataProcThread] msgId:Ev_MT_RestGetAllUserDomainUser_Req "), std::string::npos);
}

TEST_F(OrgTaskTest, UserDomainUsersAtPageBoundaries) {
  struct Case {
    int users;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {0, {kDomainFin}},
      {100, {kDomainRsp, kDomainFin}},
      {101, {kDomainRsp, kDomainRsp, kDomainFin}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.users);
    Feed(MakeParam(kDomainReq, 4), 200, DomainUsersXml(c.users));
    ASSERT_TRUE(RestOrgTaskWaitIdleForTest());
    EXPECT_EQ(PostedNames(), c.names);
    TearDown();
    SetUp();
  }
}

TEST_F(OrgTaskTest, UserDomainUserMap) {
  const std::string full =
      "<result><users><user><niid>n1</niid><jid>j1@x</jid><account>acc</account><email>a@x</email>"
      "<e164>1001</e164><mobile>139</mobile><deviceType>tt</deviceType><name>Ann</name><extNum>88</extNum>"
      "<seat>S1</seat><brief>hi</brief><portrait40>p40</portrait40><portrait64>p64</portrait64>"
      "<portrait128>p128</portrait128><departmentId> 42abc</departmentId></user><user/></users></result>";
  const std::vector<PostedMsg> posted = FeedAndWait(kDomainReq, full);
  ASSERT_EQ(Names(posted), (std::vector<std::string>{kDomainRsp, kDomainFin}));
  const auto* users = posted[0].Body<mt::TMTWbParse_Quor_departmentUsers>(1);
  ASSERT_NE(users, nullptr);
  ASSERT_EQ(users->user_size(), 2);
  const mt::TMTWbParse_Quor_User& u = users->user(0);
  EXPECT_EQ(u.niid(), "n1");
  EXPECT_EQ(u.jid(), "j1@x");
  EXPECT_EQ(u.account(), "acc");
  EXPECT_EQ(u.email(), "a@x");
  EXPECT_EQ(u.e164(), "1001");
  EXPECT_EQ(u.mobile(), "139");
  EXPECT_EQ(u.devicetype(), "tt");
  EXPECT_EQ(u.name(), "Ann");
  EXPECT_EQ(u.extnum(), "88");
  EXPECT_EQ(u.seat(), "S1");
  EXPECT_EQ(u.brief(), "hi");
  EXPECT_EQ(u.portrait40(), "p40");
  EXPECT_EQ(u.portrait64(), "p64");
  EXPECT_EQ(u.portrait128(), "p128");
  EXPECT_EQ(u.departmentid(), 42u);
  EXPECT_FALSE(u.has_callprotocol());
  // An empty user: every text set to "", the department id to 0.
  const mt::TMTWbParse_Quor_User& e = users->user(1);
  for (const std::string* field : {&e.niid(), &e.jid(), &e.account(), &e.email(), &e.e164(), &e.mobile(),
                                   &e.devicetype(), &e.name(), &e.extnum(), &e.seat(), &e.brief(), &e.portrait40(),
                                   &e.portrait64(), &e.portrait128()}) {
    EXPECT_EQ(*field, "");
  }
  EXPECT_TRUE(e.has_niid());
  EXPECT_TRUE(e.has_portrait128());
  EXPECT_TRUE(e.has_departmentid());
  EXPECT_EQ(e.departmentid(), 0u);
}

// A body that is no XML (the frame hands the task only XML, but the task
// reads its own copy) is answered, not dropped.
TEST_F(OrgTaskTest, UserDomainBodyThatIsNoXmlIsAnswered) {
  ErrorLog errors;
  TRestCallbackParam* param = MakeParam(kDomainReq);
  const std::string body = "no xml <";
  OnRestGetAllUserDomainUserRsp(body.data(), static_cast<uint32_t>(body.size()), param->ptRoute, param->wRouteNum);
  RestFreeCallbackParam(param);
  ASSERT_TRUE(RestOrgTaskWaitIdleForTest());
  ExpectUnreadable(Posted(), kDomainRsp, kDomainFin);
  EXPECT_EQ(errors.NewLines(kRestModule), "MDL_REST [ParseAllUserDomainUser] Parse_data_XML error \n");
}

// A body the frame cannot read as XML never reaches the task: the frame
// answers it the same way, closing the list.
TEST_F(OrgTaskTest, UserDomainAnswerThatIsNoXmlIsClosedByTheFrame) {
  Feed(MakeParam(kDomainReq, 4), 200, "no xml <");
  ASSERT_TRUE(RestOrgTaskWaitIdleForTest());
  ExpectUnreadable(Posted(), kDomainRsp, kDomainFin);
}

// ---- all departments with all users ---------------------------------------------------

struct DeptPage {
  uint32_t users;
  std::vector<uint32_t> departments;
};

TEST_F(OrgTaskTest, DepartmentPages) {
  struct Case {
    std::vector<int> users;
    std::vector<DeptPage> pages;
  };
  const Case cases[] = {
      // An empty department still gets its page; 150 users go as 100 and
      // 50; the third's full page carries the third department only.
      {{0, 150, 100}, {{0, {1}}, {100, {2}}, {50, {2}}, {100, {3}}}},
      // After a department of whole pages, the next one's pages carry the
      // next department alone (also when it has no users).
      {{100, 3}, {{100, {1}}, {3, {2}}}},
      {{200, 0, 100, 5}, {{100, {1}}, {100, {1}}, {0, {2}}, {100, {3}}, {5, {4}}}},
      {{3}, {{3, {1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.users));
    InfoLog log;
    const std::vector<PostedMsg> posted = FeedAndWait(kDeptReq, JsonDepartments(c.users));
    ASSERT_EQ(posted.size(), c.pages.size() + 1);
    std::vector<int> seen(c.users.size(), 0);
    for (size_t i = 0; i < c.pages.size(); ++i) {
      const PostedMsg& p = posted[i];
      EXPECT_EQ(p.name, kDeptRsp);
      ExpectRouted(p);
      ASSERT_EQ(p.BodyCount(), 3u);
      EXPECT_EQ(p.Error()->errorid(), 1000u);
      const auto* users = p.Body<mt::TMTWbParse_Quor_departmentUsers>(1);
      const auto* depts = p.Body<mt::TMTWbParse_Quor_Departments>(2);
      ASSERT_NE(users, nullptr);
      ASSERT_NE(depts, nullptr);
      EXPECT_EQ(users->usernum(), c.pages[i].users);
      EXPECT_EQ(users->user_size(), static_cast<int>(c.pages[i].users));
      EXPECT_TRUE(users->has_usernum());
      EXPECT_EQ(depts->departmentnum(), c.pages[i].departments.size());
      std::vector<uint32_t> ids;
      for (const auto& d : depts->department()) ids.push_back(d.departmentid());
      EXPECT_EQ(ids, c.pages[i].departments) << "page " << i;
      for (const auto& u : users->user()) {
        const uint32_t dept = u.departmentid();
        ASSERT_GE(dept, 1u);
        ASSERT_LE(dept, c.users.size());
        EXPECT_EQ(u.niid(), "d" + std::to_string(dept) + "u" + std::to_string(seen[dept - 1]++));
      }
    }
    EXPECT_EQ(posted.back().name, kDeptFin);
    ExpectRouted(posted.back());
    EXPECT_EQ(posted.back().BodyCount(), 0u);
    int total = 0;
    for (int n : c.users) total += n;
    const std::string fin = "[ParseDepartmentAllUser] post fin_rsp dwDeptNum=" + std::to_string(c.users.size()) +
                            ", dwUserNum=" + std::to_string(total) + " ";
    EXPECT_NE(log.Text().find(fin), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("[OnRestGetDepartmentAllUserRsp] parse end "), std::string::npos);
    TearDown();
    SetUp();
  }
}

TEST_F(OrgTaskTest, DepartmentAndUserMaps) {
  const std::string body = R"({"success": true, "departments": [
      {"department_id": 12, "department_name": "Sales", "parent_id": 3, "leaf": 0, "full_path": "/Co/Sales",
       "left_node": 9, "users": [
         {"niid": "n1", "jid": "j1@x", "account": "acc", "email": "a@x", "e164": "1001", "mobile": "139",
          "device_type": "tt", "name": "Ann", "seat": "S1", "ext_num": "88", "brief": "hi",
          "portrait_40": "p40", "portrait_64": "p64", "portrait_128": "p128", "call_protocol": 2},
         {}]},
      {"department_id": 13, "leaf": 1, "users": []}]} // a comment)";
  const std::vector<PostedMsg> posted = FeedAndWait(kDeptReq, body);
  ASSERT_EQ(Names(posted), (std::vector<std::string>{kDeptRsp, kDeptRsp, kDeptFin}));
  const auto* depts = posted[0].Body<mt::TMTWbParse_Quor_Departments>(2);
  ASSERT_NE(depts, nullptr);
  ASSERT_EQ(depts->department_size(), 1);
  const mt::TMTWbParse_Quor_Department& d = depts->department(0);
  EXPECT_EQ(d.departmentid(), 12u);
  EXPECT_EQ(d.departmentname(), "Sales");
  EXPECT_EQ(d.parentid(), 3u);
  EXPECT_EQ(d.leaf(), "0");
  EXPECT_EQ(d.fullpath(), "/Co/Sales");
  EXPECT_EQ(d.leftnode(), 9u);
  EXPECT_FALSE(d.has_niid());
  EXPECT_FALSE(d.has_seqnumber());

  const auto* users = posted[0].Body<mt::TMTWbParse_Quor_departmentUsers>(1);
  ASSERT_NE(users, nullptr);
  ASSERT_EQ(users->user_size(), 2);
  const mt::TMTWbParse_Quor_User& u = users->user(0);
  EXPECT_EQ(u.departmentid(), 12u);
  EXPECT_EQ(u.niid(), "n1");
  EXPECT_EQ(u.jid(), "j1@x");
  EXPECT_EQ(u.account(), "acc");
  EXPECT_EQ(u.email(), "a@x");
  EXPECT_EQ(u.e164(), "1001");
  EXPECT_EQ(u.mobile(), "139");
  EXPECT_EQ(u.devicetype(), "tt");
  EXPECT_EQ(u.name(), "Ann");
  EXPECT_EQ(u.seat(), "S1");
  EXPECT_EQ(u.extnum(), "88");
  EXPECT_EQ(u.brief(), "hi");
  EXPECT_EQ(u.portrait40(), "p40");
  EXPECT_EQ(u.portrait64(), "p64");
  EXPECT_EQ(u.portrait128(), "p128");
  EXPECT_EQ(u.callprotocol(), 2u);
  // Missing keys read as "" and 0, and every field is still set.
  const mt::TMTWbParse_Quor_User& e = users->user(1);
  EXPECT_EQ(e.departmentid(), 12u);
  EXPECT_TRUE(e.has_niid());
  EXPECT_EQ(e.niid(), "");
  EXPECT_TRUE(e.has_portrait128());
  EXPECT_TRUE(e.has_callprotocol());
  EXPECT_EQ(e.callprotocol(), 0u);

  const auto* second = posted[1].Body<mt::TMTWbParse_Quor_Departments>(2);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->department_size(), 1);
  EXPECT_EQ(second->department(0).leaf(), "1");
  EXPECT_EQ(second->department(0).departmentname(), "");
  EXPECT_TRUE(second->department(0).has_departmentname());
}

// A value of the wrong kind reads as "" or 0; the rest of the record and
// the list still go out, and the answer's wrong values are counted in one
// warning with the first of them.
TEST_F(OrgTaskTest, ValuesOfTheWrongKind) {
  InfoLog log;
  const std::string body = R"({"success": true, "departments": [
      {"department_id": "12", "department_name": 5, "users": [{"niid": ["x"], "name": "Bo", "call_protocol": "2"}]}]})";
  const std::vector<PostedMsg> posted = FeedAndWait(kDeptReq, body);
  ASSERT_EQ(Names(posted), (std::vector<std::string>{kDeptRsp, kDeptFin}));
  const auto* depts = posted[0].Body<mt::TMTWbParse_Quor_Departments>(2);
  const auto* users = posted[0].Body<mt::TMTWbParse_Quor_departmentUsers>(1);
  ASSERT_NE(depts, nullptr);
  ASSERT_NE(users, nullptr);
  EXPECT_EQ(depts->department(0).departmentid(), 0u);
  EXPECT_EQ(depts->department(0).departmentname(), "5");
  EXPECT_EQ(users->user(0).niid(), "");
  EXPECT_EQ(users->user(0).name(), "Bo");
  EXPECT_EQ(users->user(0).callprotocol(), 0u);
  EXPECT_EQ(log.Errors(), "");
  EXPECT_NE(log.Text().find("[ParseDepartmentAllUser] 3 values of the wrong kind read as \"\" or 0, the first: "
                            "TMTWbParse_Quor_Department department_id "),
            std::string::npos)
      << log.Text();
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) ++n;
  return n;
}

// A server whose every user has a value of the wrong kind floods no log:
// 1,000 of them are one warning line.
TEST_F(OrgTaskTest, ThousandWrongValuesAreOneWarning) {
  InfoLog log;
  std::string body = R"({"success": true, "departments": [{"department_id": 4, "users": [)";
  for (int i = 0; i < 1000; ++i) body += std::string(i == 0 ? "" : ",") + R"({"niid": ["x"], "name": "u"})";
  body += "]}]}";
  const std::vector<PostedMsg> posted = FeedAndWait(kDeptReq, body);
  ASSERT_EQ(posted.size(), 11u);
  EXPECT_EQ(posted.back().name, kDeptFin);
  EXPECT_EQ(log.Errors(), "");
  EXPECT_EQ(Occurrences(log.Text(), "values of the wrong kind"), 1u) << log.Text();
  EXPECT_NE(log.Text().find("[ParseDepartmentAllUser] 1000 values of the wrong kind read as \"\" or 0, the first: "
                            "TMTWbParse_Quor_User niid "),
            std::string::npos);
  // The next answer counts its own.
  EXPECT_EQ(FeedAndWait(kDeptReq, JsonDepartments({1})).back().name, kDeptFin);
  EXPECT_EQ(Occurrences(log.Text(), "values of the wrong kind"), 1u);
}

// The refusal carries the server's code as it is: a missing one reads as
// 0, which is no success code (1000) either.
TEST_F(OrgTaskTest, ServerRefusalIsOneErrorAnswer) {
  struct Case {
    const char* body;
    uint32_t errorId;
  };
  const Case cases[] = {
      {R"({"success": false, "error_code": 20417, "description": "no rights"})", 20417},
      {R"({"success": false, "description": "no rights"})", 0},
      {R"({"success": false, "error_code": 0, "description": "no rights"})", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ErrorLog errors;
    const std::vector<PostedMsg> posted = FeedAndWait(kDeptReq, c.body);
    ASSERT_EQ(Names(posted), (std::vector<std::string>{kDeptRsp}));  // no _Fin_Rsp
    ExpectRouted(posted[0]);
    ASSERT_EQ(posted[0].BodyCount(), 1u);
    EXPECT_EQ(posted[0].Error()->errorid(), c.errorId);
    EXPECT_EQ(posted[0].Error()->errorinfo(), "no rights");
    EXPECT_EQ(posted[0].Error()->apitype(), mt::emPlatformAPI);
    EXPECT_EQ(errors.NewLines(kRestModule), "MDL_REST [OnRestGetDepartmentAllUserRsp] success is 0, err_code: " +
                                                std::to_string(c.errorId) + ", description: no rights  \n");
    errors.Stop();
    TearDown();
    SetUp();
  }
}

// Bodies that cannot be read, and a list without departments, get the
// 10000 answer and the closing answer instead of nothing.
TEST_F(OrgTaskTest, UnreadableDepartmentListsAreAnswered) {
  struct Case {
    const char* body;
    const char* error;
  };
  const Case cases[] = {
      {"{\"success\": true, \"departments\": [", "MDL_REST [ParseDepartmentAllUser] parse json error \n"},
      {"<result/>", "MDL_REST [ParseDepartmentAllUser] parse json error \n"},
      {"[1, 2]", "MDL_REST [ParseDepartmentAllUser] parse json error \n"},
      {R"({"success": "yes"})", "MDL_REST [ParseDepartmentAllUser] parse json error \n"},
      {R"({"success": true, "departments": []})", "MDL_REST [ParseDepartmentAllUser] dwDeptNum is 0 \n"},
      {R"({"success": true})", "MDL_REST [ParseDepartmentAllUser] dwDeptNum is 0 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ErrorLog errors;
    ExpectUnreadable(FeedAndWait(kDeptReq, c.body), kDeptRsp, kDeptFin);
    EXPECT_EQ(errors.NewLines(kRestModule), c.error);
    TearDown();
    SetUp();
  }
}

// Every answer encodes to at most 65535 bytes: a page of long users goes
// in parts (halves until each fits), in order, each with the page's
// departments; only a single user too large comes back as the 10000
// answer on the route, and the list goes on and closes.
TEST_F(OrgTaskTest, PageTooLargeForTheBusIsTheErrorAnswer) {
  struct Case {
    const char* what;
    std::vector<size_t> briefs;        // the users' brief lengths
    std::vector<uint32_t> pages;       // users per "_Rsp", 0: the 10000 answer
    const char* error;                 // the ERROR line, "" for none
  };
  const std::vector<size_t> hundredLong(100, 1000);
  std::vector<size_t> hundredOneLong = hundredLong;
  hundredOneLong.push_back(1000);
  const Case cases[] = {
      {"100 long users, then one", hundredOneLong, {50, 50, 1}, ""},
      {"one user alone over the limit", {70000}, {0},
       "MDL_REST [PostToDispatch] msg encode failed, msg=Ev_MT_RestGetDepartmentAllUser_Rsp \n"},
      {"one too large between two", {10, 70000, 20}, {1, 0, 1},
       "MDL_REST [PostToDispatch] msg encode failed, msg=Ev_MT_RestGetDepartmentAllUser_Rsp \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ErrorLog errors;
    std::string body = R"({"success": true, "departments": [{"department_id": 5, "users": [)";
    for (size_t i = 0; i < c.briefs.size(); ++i) {
      body += std::string(i == 0 ? "" : ",") + R"({"niid": "n)" + std::to_string(i) + R"(", "brief": ")" +
              std::string(c.briefs[i], 'b') + "\"}";
    }
    body += "]}]}";
    const std::vector<PostedMsg> posted = FeedAndWait(kDeptReq, body);
    ASSERT_EQ(posted.size(), c.pages.size() + 1);
    size_t next = 0;  // the next user expected
    for (size_t i = 0; i < c.pages.size(); ++i) {
      const PostedMsg& p = posted[i];
      EXPECT_EQ(p.name, kDeptRsp);
      ExpectRouted(p);
      if (c.pages[i] == 0) {
        ASSERT_EQ(p.BodyCount(), 1u);
        EXPECT_EQ(p.Error()->errorid(), 10000u);
        ++next;
        continue;
      }
      ASSERT_EQ(p.BodyCount(), 3u);
      EXPECT_EQ(p.Error()->errorid(), 1000u);
      const auto* users = p.Body<mt::TMTWbParse_Quor_departmentUsers>(1);
      const auto* depts = p.Body<mt::TMTWbParse_Quor_Departments>(2);
      ASSERT_NE(users, nullptr);
      ASSERT_NE(depts, nullptr);
      EXPECT_EQ(users->usernum(), c.pages[i]);
      ASSERT_EQ(users->user_size(), static_cast<int>(c.pages[i]));
      for (const auto& u : users->user()) {
        EXPECT_EQ(u.niid(), "n" + std::to_string(next));
        EXPECT_EQ(u.brief(), std::string(c.briefs[next], 'b'));
        ++next;
      }
      ASSERT_EQ(depts->department_size(), 1);
      EXPECT_EQ(depts->departmentnum(), 1u);
      EXPECT_EQ(depts->department(0).departmentid(), 5u);
    }
    EXPECT_EQ(next, c.briefs.size());
    EXPECT_EQ(posted.back().name, kDeptFin);
    EXPECT_EQ(errors.NewLines(kRestModule), c.error);
    errors.Stop();
    TearDown();
    SetUp();
  }
}

// The users of all user domains go in parts the same way (no departments).
TEST_F(OrgTaskTest, UserDomainPageTooLargeGoesInParts) {
  std::string xml = "<result><users>";
  for (int i = 0; i < 100; ++i) {
    xml += "<user><niid>u" + std::to_string(i) + "</niid><brief>" + std::string(1000, 'b') + "</brief></user>";
  }
  xml += "</users></result>";
  const std::vector<PostedMsg> posted = FeedAndWait(kDomainReq, xml);
  ASSERT_EQ(Names(posted), (std::vector<std::string>{kDomainRsp, kDomainRsp, kDomainFin}));
  int next = 0;
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(posted[i].BodyCount(), 2u);
    const auto* users = posted[i].Body<mt::TMTWbParse_Quor_departmentUsers>(1);
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->usernum(), 50u);
    for (const auto& u : users->user()) EXPECT_EQ(u.niid(), "u" + std::to_string(next++));
  }
  EXPECT_EQ(next, 100);
}

// ---- queue ------------------------------------------------------------------------------

// Captures the posts with the thread that made them; while the gate is
// shut, a post of the task waits at the gate.
class GatedCapture {
 public:
  struct Post {
    std::string name;
    std::string session;
    std::thread::id thread;
    uint32_t errorId;
  };
  GatedCapture() {
    RestSetPostHookForTest([this](const CMtMsg& msg) {
      std::unique_lock<std::mutex> lock(mu_);
      const auto* info = msg.GetBody<mt::TRestErrorInfo>(0);
      posts_.push_back({msg.GetMsgId(), msg.GetSessionId(), std::this_thread::get_id(),
                        info != nullptr ? info->errorid() : 0u});
      changed_.notify_all();
      if (std::this_thread::get_id() != test_) changed_.wait(lock, [this] { return open_; });
      return true;
    });
  }
  ~GatedCapture() {
    Open();
    RestSetPostHookForTest({});
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mu_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits (bounded) until the task waits at the gate with its first post.
  bool AwaitFirstPost() {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return !posts_.empty(); });
  }
  std::vector<Post> Posts() {
    std::lock_guard<std::mutex> lock(mu_);
    return posts_;
  }
  std::thread::id TestThread() const { return test_; }

 private:
  const std::thread::id test_ = std::this_thread::get_id();
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<Post> posts_;
  bool open_ = false;
};

TEST_F(OrgTaskTest, TwoQueuedAnswersInQueuingOrderEachOnItsRoute) {
  TRestCallbackParam* first = MakeParam(kDeptReq, 4);
  TRestCallbackParam* second = MakeParam(kDomainReq, 4);
  std::strcpy(second->ptRoute[0], "sess8");
  std::strcpy(second->ptRoute[1], "hopC");
  second->wRouteNum = 2;
  Feed(first, 200, JsonDepartments({150}));
  Feed(second, 200, DomainUsersXml(120));
  ASSERT_TRUE(RestOrgTaskWaitIdleForTest());
  const std::vector<PostedMsg> posted = Posted();
  ASSERT_EQ(Names(posted),
            (std::vector<std::string>{kDeptRsp, kDeptRsp, kDeptFin, kDomainRsp, kDomainRsp, kDomainFin}));
  for (size_t i = 0; i < 3; ++i) ExpectRouted(posted[i]);
  for (size_t i = 3; i < posted.size(); ++i) {
    EXPECT_EQ(posted[i].session, "sess8");
    EXPECT_EQ(posted[i].path, (std::vector<std::string>{"hopC"}));
  }
}

// The list holds every answer that comes while the task works: none is
// answered on the network thread, each waits its turn.
TEST_F(OrgTaskTest, EveryPendingAnswerWaitsItsTurn) {
  InfoLog log;
  GatedCapture gate;
  auto feed = [this](const char* session) {
    TRestCallbackParam* param = MakeParam(kDeptReq, 4);
    std::strcpy(param->ptRoute[0], session);
    Feed(param, 200, JsonDepartments({2}));
  };
  constexpr int kAnswers = 12;
  feed("s1");
  ASSERT_TRUE(gate.AwaitFirstPost());  // the task holds entry 1 at its first page
  for (int i = 2; i <= kAnswers; ++i) feed(("s" + std::to_string(i)).c_str());
  EXPECT_EQ(gate.Posts().size(), 1u) << "nothing answered at once";

  gate.Open();
  ASSERT_TRUE(RestOrgTaskWaitIdleForTest());
  const std::vector<GatedCapture::Post> posts = gate.Posts();
  ASSERT_EQ(posts.size(), kAnswers * 2u);
  std::vector<std::string> order;
  std::vector<std::string> want;
  for (const GatedCapture::Post& post : posts) {
    EXPECT_NE(post.thread, gate.TestThread());
    EXPECT_NE(post.errorId, 10000u) << post.session;
    if (post.name == kDeptFin) order.push_back(post.session);
  }
  for (int i = 1; i <= kAnswers; ++i) want.push_back("s" + std::to_string(i));
  EXPECT_EQ(order, want);
  EXPECT_EQ(log.Text().find("answers pending"), std::string::npos);
}

// After every message of the department list the task pauses 1 ms of
// platform time: with the clock standing still, it waits after each page.
TEST_F(OrgTaskTest, EachDepartmentPageIsFollowedByAPauseOfOneMillisecond) {
  ZurManualClock clock;
  const size_t others = ZurClockWaiterCount();
  Feed(MakeParam(kDeptReq, 4), 200, JsonDepartments({3, 0, 150}));
  const std::vector<uint32_t> users = {3, 0, 100, 50};
  for (size_t page = 1; page <= users.size(); ++page) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(WaitPosted(page));
    ASSERT_TRUE(ZurClockWaitForWaiters(others + 1, 10000)) << "the task pauses";
    const std::vector<PostedMsg> posted = Posted();
    ASSERT_EQ(posted.size(), page) << "nothing more during the pause";
    const auto* got = posted.back().Body<mt::TMTWbParse_Quor_departmentUsers>(1);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->usernum(), users[page - 1]);
    clock.Advance(1);
  }
  ASSERT_TRUE(RestOrgTaskWaitIdleForTest());
  EXPECT_EQ(PostedNames(), (std::vector<std::string>{kDeptRsp, kDeptRsp, kDeptRsp, kDeptRsp, kDeptFin}));
}

// The stop ends a pause at once (the clock standing still).
TEST_F(OrgTaskTest, TheStopEndsAPause) {
  ZurManualClock clock;
  const size_t others = ZurClockWaiterCount();
  Feed(MakeParam(kDeptReq, 4), 200, JsonDepartments({3, 3}));
  ASSERT_TRUE(ZurClockWaitForWaiters(others + 1, 10000));
  RestOrgTaskStop();  // returns: the task left its pause
  const std::vector<PostedMsg> posted = Posted();
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.back().name, kDeptFin);
}

// The stop ends the task while it works and frees what is still queued,
// answering the list cut off and each queued one with 10000 and its
// closing answer; later answers are answered at once, and a new start
// parses again.
TEST_F(OrgTaskTest, StopFreesQueuedAnswersAndStartsAgain) {
  {
    GatedCapture gate;
    Feed(MakeParam(kDeptReq, 4), 200, JsonDepartments({250}));
    ASSERT_TRUE(gate.AwaitFirstPost());  // the task waits at its first page
    Feed(MakeParam(kDomainReq, 4), 200, DomainUsersXml(3));
    Feed(MakeParam(kDomainReq, 4), 200, DomainUsersXml(3));
    std::thread stopper([] { RestOrgTaskStop(); });
    ASSERT_TRUE(RestOrgTaskWaitIdleForTest());  // returns once the stop has begun
    gate.Open();
    stopper.join();
    // The task ended after the page it was posting and closed that list;
    // the two queued answers were answered unparsed.
    const std::vector<GatedCapture::Post> posts = gate.Posts();
    std::vector<std::pair<std::string, uint32_t>> got;
    for (const GatedCapture::Post& p : posts) {
      got.emplace_back(p.name, p.errorId);
      EXPECT_EQ(p.session, "sess7") << p.name;
    }
    EXPECT_EQ(got, (std::vector<std::pair<std::string, uint32_t>>{{kDeptRsp, 1000},
                                                                   {kDeptRsp, 10000},
                                                                   {kDeptFin, 0},
                                                                   {kDomainRsp, 10000},
                                                                   {kDomainFin, 0},
                                                                   {kDomainRsp, 10000},
                                                                   {kDomainFin, 0}}));
  }
  // A fresh capture, the task still stopped: an answer is answered at once.
  PlatformAnswerTest::TearDown();
  PlatformAnswerTest::SetUp();
  Feed(MakeParam(kDomainReq, 4), 200, DomainUsersXml(3));
  ExpectUnreadable(Posted(), kDomainRsp, kDomainFin);

  RestOrgTaskStart();
  RestOrgTaskStart();  // started once
  const std::vector<PostedMsg> posted = FeedAndWait(kDomainReq, DomainUsersXml(3));
  ASSERT_EQ(Names(posted), (std::vector<std::string>{kDomainRsp, kDomainFin, kDomainRsp, kDomainFin}));
  EXPECT_EQ(posted[2].Error()->errorid(), 1000u);
}

// An exception while an entry is parsed does not end the task, and the
// request is still answered: 10000 and the closing answer.
TEST_F(OrgTaskTest, ExceptionOnTheTaskIsAnswered) {
  ErrorLog errors;
  struct Thrown {
    std::mutex mu;
    std::vector<std::string> names;
    bool thrown = false;
  } thrown;
  RestSetPostHookForTest([&thrown](const CMtMsg& msg) -> bool {
    std::lock_guard<std::mutex> lock(thrown.mu);
    if (!thrown.thrown) {
      thrown.thrown = true;
      throw std::runtime_error("bus gone");
    }
    const auto* info = msg.GetBody<mt::TRestErrorInfo>(0);
    thrown.names.push_back(msg.GetMsgId() + " " + std::to_string(info != nullptr ? info->errorid() : 0u));
    return true;
  });
  Feed(MakeParam(kDeptReq, 4), 200, JsonDepartments({150}));
  const bool idle = RestOrgTaskWaitIdleForTest();
  RestSetPostHookForTest({});
  ASSERT_TRUE(idle);
  EXPECT_EQ(thrown.names, (std::vector<std::string>{std::string(kDeptRsp) + " 10000", std::string(kDeptFin) + " 0"}));
  EXPECT_EQ(errors.NewLines(kRestModule),
            "MDL_REST [MicroblogDataProcThread] msgId:Ev_MT_RestGetDepartmentAllUser_Req parse failed: bus gone\n");
  errors.Stop();
  // The task still parses.
  TearDown();
  SetUp();
  EXPECT_EQ(Names(FeedAndWait(kDomainReq, DomainUsersXml(1))), (std::vector<std::string>{kDomainRsp, kDomainFin}));
}

// A program that ends without the REST stop does not wait for a task held
// inside a post: it lets the task go and exits.
TEST_F(OrgTaskTest, ProgramExitDoesNotWaitForTheTask) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto* gate = new GatedCapture;  // shut for good: the task's post never returns
        Feed(MakeParam(kDeptReq, 4), 200, JsonDepartments({3}));
        if (!gate->AwaitFirstPost()) std::_Exit(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The fuzz seeds of the two downloads (byte 0: the kind among the platform
// frame's, byte 1: the status, then the body) reach the task and are
// answered; each list closes, but for the server's refusal and what the
// frame answers itself (HTTP 500, the error document).
TEST_F(OrgTaskTest, FuzzSeedsOfTheDownloadsAreAnswered) {
  const std::pair<const char*, const char*> kSeedErrors[] = {
      {"dept_not_json", "MDL_REST [ParseDepartmentAllUser] parse json error \n"},
      {"dept_refused",
       "MDL_REST [OnRestGetDepartmentAllUserRsp] success is 0, err_code: 20417, description: no rights  \n"},
      {"dept_no_departments", "MDL_REST [ParseDepartmentAllUser] dwDeptNum is 0 \n"},
      {"dept_http500", "MDL_REST [ApiCallBack_] error code[500] strEventId[Ev_MT_RestGetDepartmentAllUser_Req]\n"},
      {"domain_error_doc",
       "MDL_REST [ApiCallBack_] xml error code[200] strEventId[Ev_MT_RestGetAllUserDomainUser_Req]\n"
       "MDL_REST [ApiCallBack_]: error_eventId: Ev_MT_RestGetAllUserDomainUser_Req \n"},
  };
  std::vector<const TRestAnswerKind*> platform;
  for (const TRestAnswerKind& kind : RestAnswerKinds()) {
    if (kind.family == ERestAnswerFamily::kPlatform) platform.push_back(&kind);
  }
  const std::filesystem::path corpus =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz" / "corpus" / "platform_answer";
  int seeds = 0;
  for (const auto& file : std::filesystem::directory_iterator(corpus)) {
    const std::string name = file.path().filename().string();
    if (name.rfind("task_", 0) != 0) continue;
    SCOPED_TRACE(name);
    ++seeds;
    ErrorLog errors;
    std::ifstream in(file.path(), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(data.size(), 2u);
    const TRestAnswerKind& kind = *platform[static_cast<uint8_t>(data[0]) % platform.size()];
    const std::string event = kind.event;
    ASSERT_TRUE(event == kDeptReq || event == kDomainReq) << event;
    const uint8_t status = static_cast<uint8_t>(data[1]);
    ASSERT_TRUE(status == 0 || status == 3) << int{status};  // 200 or 500 of the fuzz target's statuses
    RestFeedAnswer(kind, status == 0 ? 200 : 500, std::string_view(data).substr(2), {});
    ASSERT_TRUE(RestOrgTaskWaitIdleForTest());
    const std::vector<std::string> names = PostedNames();
    ASSERT_FALSE(names.empty());
    const bool dept = event == kDeptReq;
    if (status != 0 || name.find("refused") != std::string::npos) {
      EXPECT_EQ(names, (std::vector<std::string>{dept ? kDeptRsp : kDomainRsp}));
    } else if (name.find("error_doc") != std::string::npos) {
      // The frame answers the error document (code 10102: the session's end first).
      EXPECT_EQ(names, (std::vector<std::string>{ev::Ev_MT_RestUserSessionExpired_Ntf, kDomainRsp}));
    } else {
      EXPECT_EQ(names.back(), dept ? kDeptFin : kDomainFin);
    }
    // The ERROR lines each seed provokes, and nothing else.
    std::string error;
    for (const auto& [part, line] : kSeedErrors) {
      if (name.find(part) != std::string::npos) error = line;
    }
    EXPECT_EQ(errors.NewLines(kRestModule), error);
    errors.Stop();
    TearDown();
    SetUp();
  }
  EXPECT_GE(seeds, 10);
}

// The platform lists the task by its name while it runs, and no more once
// it has stopped.
bool TaskListed() {
  for (int i = 0; i < ZurTaskInfoCount(); ++i) {
    ZurTaskInfo info{};
    if (ZurTaskInfoAt(i, &info) && std::strcmp(info.name, "MicroblogDataProc") == 0) return true;
  }
  return false;
}

TEST_F(OrgTaskTest, TaskIsListedByThePlatformWhileItRuns) {
  // The task lists itself when it begins: one answer parsed shows it has.
  FeedAndWait(kDomainReq, DomainUsersXml(1));
  EXPECT_TRUE(TaskListed());
  RestOrgTaskStop();
  EXPECT_FALSE(TaskListed());
}

// ---- the REST application -------------------------------------------------------------

// "rest" on the bus: its handler manager starts the task at Init and stops
// it at Exit, so the service stops and starts again in one process.
class OrgTaskRestAppTest : public PlatformAnswerTest {
 protected:
  void SetUp() override {
    PlatformAnswerTest::SetUp();
    bus_ = std::make_unique<mtbustest::BusHarness>();
    uint16_t port = 0;
    ASSERT_EQ(InitDSS(&port, nullptr), 1);
    InitMtDsc(port);
    dataStoreUp_ = true;
  }
  void TearDown() override {
    bus_.reset();
    if (dataStoreUp_) {
      mtDscQuit();
      QuitDSS();
    }
    PlatformAnswerTest::TearDown();
  }
  std::unique_ptr<mtbustest::BusHarness> bus_;
  bool dataStoreUp_ = false;
};

// The answers of the department download among everything posted.
std::vector<PostedMsg> DeptPosts(const std::vector<PostedMsg>& posted) {
  std::vector<PostedMsg> out;
  for (const PostedMsg& p : posted) {
    if (p.name == kDeptRsp || p.name == kDeptFin) out.push_back(p);
  }
  return out;
}

TEST_F(OrgTaskRestAppTest, RestStopsAndStartsAgainWithItsTask) {
  size_t seen = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    bus_->Start("rest", &RestStart, &RestStop);
    Feed(MakeParam(kDeptReq, 4), 200, JsonDepartments({120}));
    // The virtual clock moves past the task's pauses after each page.
    ASSERT_TRUE(roadtest::RoadRunPastOrgPauses(
        *bus_, [&] { return DeptPosts(Posted()).size() >= seen + 3; }, std::chrono::seconds(30)));
    ASSERT_TRUE(RestOrgTaskWaitIdleForTest());
    std::vector<PostedMsg> posted = DeptPosts(Posted());
    ASSERT_EQ(posted.size(), seen + 3);
    EXPECT_EQ(Names({posted.begin() + seen, posted.end()}), (std::vector<std::string>{kDeptRsp, kDeptRsp, kDeptFin}));
    for (size_t i = seen; i < posted.size(); ++i) ExpectRouted(posted[i]);
    EXPECT_EQ(posted[seen].Error()->errorid(), 1000u);
    EXPECT_EQ(posted[seen].Body<mt::TMTWbParse_Quor_departmentUsers>(1)->usernum(), 100u);
    EXPECT_EQ(bus_->Stop("rest"), 1);
    // Stopped: the task has ended, an answer is not kept.
    Feed(MakeParam(kDeptReq, 4), 200, JsonDepartments({1}));
    posted = DeptPosts(Posted());
    ASSERT_EQ(posted.size(), seen + 5);
    EXPECT_EQ(posted[seen + 3].Error()->errorid(), 10000u);
    EXPECT_EQ(posted[seen + 4].name, kDeptFin);
    seen = posted.size();
  }
}

}  // namespace platform_org_task_test
