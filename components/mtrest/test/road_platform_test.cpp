// The platform API's organization, template, monitor, notification, meeting,
// room and push requests on the road: "rest" on the bus, logged in at the
// fake web API over HTTPS, which answers from its route files. Each request
// leaves with its resource and method; its answers come back to the asking
// session along its path, in the pages of its list and with the closing
// "_Fin_Rsp"; error documents, HTTP 500 and answers that are no XML give the
// frame's answers; the large organization comes in order.

#include <gtest/gtest.h>

#include <google/protobuf/message.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "mtdsc/mtdsc.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rest_org_task.h"
#include "road_fixture.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace road_platform_test {
namespace {

using mtbustest::Expectation;
using roadtest::RoadErrorId;
using roadtest::RoadListSize;
using roadtest::RoadNames;
using roadtest::RoadTest;

// One answer of a request: its name and its bodies, by the entries of each
// body's list (-1: a body that is no list, or whose size is not checked).
// A TRestErrorInfo in body 0 carries errorId.
struct RoadAnswer {
  // Answers are matched by position, so a name stands here once for each message that is to
  // arrive, as the three "_Rsp" pages of a long list show.
  std::string name;
  // The vector's length is a check of its own: it must equal the message's body count. {-1, 20}
  // asks for two bodies, the second with a list of 20 entries; {} asks for a message without a
  // body, as the closing "_Fin_Rsp" messages are.
  std::vector<int> lists;
  // The default is the code of success, so a row names a number only for a failure, as in {rsp,
  // {-1}, 10000}. An answer whose body 0 is another type, such as a push result or a participants
  // page, is not compared with it.
  uint32_t errorId = 1000;
};

using RoadBody = std::function<std::shared_ptr<google::protobuf::Message>()>;
using RoadCheck = std::function<void(const std::vector<Expectation>& answers)>;

// One request on the road and what comes back.
struct RoadRow {
  std::string label;
  // The name must end in an underscore and three letters, since RoadRsp and RoadFin cut the last
  // four characters off to build the answers' names.
  std::string request;
  std::string method;  // as the request rows send it
  // Two uses hang on this text: RunRow counts the fake's requests for exactly this path, and with
  // atPath set it is also the path the error routes are loaded for.
  std::string path;    // the platform's resource
  // A factory rather than a message: gtest keeps and copies the rows, and RunRow builds a new
  // message for its own run. Null means the request leaves without a body.
  RoadBody body = nullptr;
  std::string file;                // route file
  std::vector<std::string> names;  // its routes (empty: the defaults)
  std::string generate = "";       // members over the routes' generator
  // Needed for a message that is published instead of sent back on the route. Rows for refused
  // changes subscribe too, so that a notice sent by mistake would show up among the answers and
  // fail the comparison of names.
  std::string subscribe = "";      // a notification the peer subscribes to
  // In order of arrival, notices included. It must hold at least one entry when the row runs,
  // because RunRow takes the last one as the sign that the exchange is over; the builders that
  // start with {} fill it before they add the row.
  std::vector<RoadAnswer> answers;
  // Runs after the names have been found equal, so it may count on the number and order of the
  // answers, but not on their bodies: a wrong body count does not stop RunRow, and so the checks
  // test their pointers themselves.
  RoadCheck check = nullptr;
  // A text the ERROR lines of the run hold ("": there is none).
  std::string errorLine = "";
  // The routes are loaded to serve the row's path (an error answer).
  bool atPath = false;
};

// gtest wants parameter names that are unique within the suite and made of letters, digits and
// underscores, so labels hold no spaces. The error rows join two labels: "Group" and "Http500"
// give "GroupHttp500".
std::string RoadLabel(const ::testing::TestParamInfo<RoadRow>& info) { return info.param.label; }

// A row in a failure message: its label.
void PrintTo(const RoadRow& row, std::ostream* os) { *os << row.label; }

// Gives null instead of reading past the vector or into a message that did not come, so a check
// fails with an ASSERT_NE on the pointer and does not crash the test program.
template <class T>
const T* RoadBodyOf(const std::vector<Expectation>& answers, size_t at, uint32_t index) {
  if (at >= answers.size() || !answers[at].Found()) return nullptr;
  return answers[at].Msg().template GetBody<T>(index);
}

// The return type is the base class, so a lambda that calls this fits RoadBody without a cast.
std::shared_ptr<google::protobuf::Message> RoadU32(uint32_t value) {
  auto out = std::make_shared<mt::TU32>();
  out->set_value(value);
  return out;
}

std::shared_ptr<google::protobuf::Message> RoadText(const std::string& value) {
  auto out = std::make_shared<mt::TString>();
  out->set_value(value);
  return out;
}

// The name of a request's answer ("..._Req" to "..._Rsp").
std::string RoadRsp(const std::string& request) { return request.substr(0, request.size() - 4) + "_Rsp"; }

// Base of the three row suites and of the tests of the large downloads at the end, which call the
// fixture's steps themselves because their pages are checked in loops and not by a row.
class RoadPlatform : public RoadTest {
 protected:
  // The row's routes over the main road's, "rest" logged in; every answer
  // of the row in order, along its route (notices without one); the
  // request once at its resource with its method; no ERROR line unless the
  // row names one.
  void RunRow(const RoadRow& row) {
    // Built before the service starts, so an ERROR line from the start or the login counts as
    // well, not just one from the row's own request.
    mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "road_platform.log");
    // The helper returns nothing, and a fatal failure inside it would leave that function alone;
    // the macro ends the row here, before it sends requests to a service that is not logged in.
    // The empty list means just the main road's routes.
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn({}));
    // Loaded after the login, so a row that answers with errors cannot disturb the login itself.
    // An empty path leaves the routes at the paths of their file; the error routes have to be told
    // which resource they stand in for.
    ASSERT_TRUE(Fake().LoadRoutes(row.file, row.names, row.atPath ? row.path : "", row.generate));
    if (!row.subscribe.empty()) {
      // The subscription has to be through the bus before the request goes out, otherwise the
      // notice could be published while nobody is registered for it. Running until idle gives it
      // that time.
      peer_.Subscribe({row.subscribe});
      bus_->RunUntilIdle();
    }
    // Kept in a local so that the raw pointer handed to Send stays valid for the whole call.
    const std::shared_ptr<google::protobuf::Message> body = row.body ? row.body() : nullptr;
    Send(row.request, body.get());
    // The end of the exchange is the last expected name, counted as often as the row lists it. For
    // Cometd257 both answers have the same name, so times is 2; waiting for one alone could end
    // the run before the second notification. For DepartmentAll the closing name stands once, so
    // times is 1, although other "_Fin_Rsp" messages come before it.
    const std::string& last = row.answers.back().name;
    const size_t times = static_cast<size_t>(std::count_if(row.answers.begin(), row.answers.end(),
                                                           [&](const RoadAnswer& a) { return a.name == last; }));
    // The limit is the default written out, because the count comes after it in the parameter
    // list.
    const std::vector<Expectation> answers = AnswersUntil(last, std::chrono::milliseconds(30000), times);
    std::vector<std::string> expected;
    for (const RoadAnswer& a : row.answers) expected.push_back(a.name);
    // Fatal on purpose: equal vectors also mean equal lengths, which the loop below relies on when
    // it reads row.answers[i]. A message too many, a missing one and a swapped pair all end the
    // row here.
    ASSERT_EQ(RoadNames(answers), expected);
    for (size_t i = 0; i < answers.size(); ++i) {
      SCOPED_TRACE(row.answers[i].name + " #" + std::to_string(i));
      const Expectation& got = answers[i];
      const RoadAnswer& want = row.answers[i];
      EXPECT_EQ(got.Msg().GetBodyCount(), want.lists.size());
      for (size_t b = 0; b < want.lists.size(); ++b) {
        // RoadListSize gives -1 for a missing body or one without a list, so a wanted 0 is a real
        // demand: the list must be there and be empty, as for the department without users.
        if (want.lists[b] >= 0) {
          EXPECT_EQ(RoadListSize(got, static_cast<uint32_t>(b)), want.lists[b]) << "body " << b;
        }
      }
      // Bodies of other types are skipped here, so a row whose first body should be an error
      // record gets its proof of that from its own check.
      if (got.Msg().GetBody<mt::TRestErrorInfo>(0) != nullptr) {
        EXPECT_EQ(RoadErrorId(got), want.errorId);
      }
      // A published message belongs to no request and has an empty path, while an answer carries
      // the path of the asking peer. The length test comes first because size() - 4 is unsigned:
      // for a name of three characters it would wrap to a huge position and compare would throw.
      const bool notice = want.name.size() > 4 && want.name.compare(want.name.size() - 4, 4, "_Ntf") == 0;
      EXPECT_EQ(got.Msg().GetReqPath(), notice ? std::vector<std::string>{} : path_);
    }
    // An ASSERT in the check leaves the check alone; the request count and the ERROR lines below
    // are still examined.
    if (row.check) row.check(answers);
    // The fake has also seen the token and login requests, so the list is narrowed to the row's
    // resource first. Exactly one must remain: a request sent twice fails as surely as one not
    // sent.
    const std::vector<webapitest::FakeRequest> at = roadtest::RoadRequestsAt(Fake().Requests(), row.path);
    ASSERT_EQ(at.size(), 1u) << row.path;
    EXPECT_EQ(at[0].method, row.method);
    // Read after AnswersUntil has run the bus to idle, so lines written while the answers were
    // handled are included.
    const std::string errorText = errors.Text();
    if (row.errorLine.empty()) {
      EXPECT_EQ(errorText, "");
    } else {
      // A search, not a comparison: further ERROR lines beside the named one are accepted, while a
      // row without errorLine accepts none.
      EXPECT_NE(errorText.find(row.errorLine), std::string::npos) << errorText;
    }
  }
};

// Three fixture types because gtest runs each TEST_P of a fixture with all the rows instantiated
// for that fixture; with one shared type, every table would run under every test name.
// WithParamInterface is used because the base is already a ::testing::Test and must not bring in a
// second one.
class RoadPlatformRow : public RoadPlatform, public ::testing::WithParamInterface<RoadRow> {};
class RoadPlatformVariant : public RoadPlatformRow {};
class RoadPlatformError : public RoadPlatformRow {};

// ---------------------------------------------------------------- checks

void RoadCheckDepartmentVersion(const std::vector<Expectation>& a) {
  // In this and most checks body 0 is the error record and body 1 the payload. The version has 14
  // digits, far above the 32-bit limit of 4,294,967,295, hence TU64.
  const auto* v = RoadBodyOf<mt::TU64>(a, 0, 1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->value(), 20261220190000u);
}

// Users of a department page come before the department page that lists them.
void RoadCheckDepartmentAll(const std::vector<Expectation>& a) {
  // Positions follow the row's answers: 0 is the first department's only user page, 1 its end, 2
  // and 3 the second department's 12 users as 10 and 2, 4 its end, 5 the page of departments.
  // Adding a page to the route data moves all the later positions.
  const auto* first = RoadBodyOf<mt::TMTWbParse_Quor_departmentUsers>(a, 0, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->usernum(), 3u);
  ASSERT_EQ(first->user_size(), 3);
  EXPECT_EQ(first->user(0).departmentid(), 101u);
  EXPECT_EQ(first->user(0).niid(), "u-niid-1-1");
  EXPECT_EQ(first->user(0).devicetype(), "desktop");
  EXPECT_EQ(first->user(0).portrait128(), "/p/128/1-1.png");
  const auto* second = RoadBodyOf<mt::TMTWbParse_Quor_departmentUsers>(a, 2, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->usernum(), 10u);
  EXPECT_EQ(second->user(0).departmentid(), 102u);
  // Position 5, after both departments' users. Entry 1 is department 102, the same id the user
  // page at position 2 carried, which ties the two lists together.
  const auto* departments = RoadBodyOf<mt::TMTWbParse_Quor_Departments>(a, 5, 1);
  ASSERT_NE(departments, nullptr);
  EXPECT_EQ(departments->departmentnum(), 2u);
  ASSERT_EQ(departments->department_size(), 2);
  EXPECT_EQ(departments->department(1).niid(), "dept-niid-2");
  EXPECT_EQ(departments->department(1).departmentid(), 102u);
  EXPECT_EQ(departments->department(1).departmentname(), "Department 2");
  EXPECT_EQ(departments->department(1).parentid(), 100u);
  EXPECT_EQ(departments->department(1).leaf(), "1");
}

void RoadCheckDepartmentCompany(const std::vector<Expectation>& a) {
  // 45 departments in pages of 20: 20 + 20 + 5. The count field must agree with the list sizes the
  // row already gives.
  const uint32_t counts[] = {20, 20, 5};
  for (size_t i = 0; i < 3; ++i) {
    const auto* page = RoadBodyOf<mt::TMTWbParse_Quor_Departments>(a, i, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->departmentnum(), counts[i]);
  }
  // The plain -> rests on the loop above, whose ASSERT has covered page 2. Entry 4 of the third
  // page is number 20 + 20 + 4 + 1 = 45.
  const auto& d = RoadBodyOf<mt::TMTWbParse_Quor_Departments>(a, 2, 1)->department(4);
  EXPECT_EQ(d.departmentid(), 45u);
  EXPECT_EQ(d.seqnumber(), 45u);  // "leftNode"
  // For this request the platform's "leftNode" lands in seqnumber and leftnode stays unset,
  // whereas the download of departments with their users does fill leftnode, as
  // RoadCheckDepartmentAllUser shows. Code that reads one field for both sources would lose the
  // value of one.
  EXPECT_FALSE(d.has_leftnode());
  EXPECT_EQ(d.departmentname(), "Company department 45");
}

void RoadCheckDepartmentUser(const std::vector<Expectation>& a) {
  // 25 users in pages of 10. Each user must carry 101, the department id the row sends as its
  // body.
  const uint32_t counts[] = {10, 10, 5};
  for (size_t i = 0; i < 3; ++i) {
    const auto* page = RoadBodyOf<mt::TMTWbParse_Quor_departmentUsers>(a, i, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->usernum(), counts[i]);
    for (const auto& u : page->user()) EXPECT_EQ(u.departmentid(), 101u);
  }
}

void RoadCheckSharedDirectoryVersion(const std::vector<Expectation>& a) {
  const auto* v = RoadBodyOf<mt::TString>(a, 0, 1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->value(), "v-2026.12.20");
}

// The data store keeps the first 21 addresses of the answer.
void RoadCheckSharedDirectory(const std::vector<Expectation>& a) {
  // Position 1 is the second page. 30 addresses come as 20 and 10, so entry 9 here is the
  // thirtieth, and its numbers end in 30.
  const auto* page = RoadBodyOf<mt::TMTAddressBooks>(a, 1, 1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->addressnum(), 10u);
  EXPECT_EQ(page->address(9).mobilenum(), "137000030");
  EXPECT_EQ(page->address(9).extnum(), "730");
  // Stored once the list is answered.
  mt::TMTAddressBooks stored;
  // The store may be filled a little after the last answer, so the bus runs until the read
  // succeeds; the call that returns 0 is also the one that fills `stored`. The harness is reached
  // through Current() because a check is a free function without the fixture's members.
  ASSERT_TRUE(mtbustest::BusHarness::Current()->RunUntil(
      [&] { return mtDscGetData("emMt_Rt_ShareContactInfo", &stored) == 0; }));
  // 21 of the 30 addresses sent to the peer. Both the count field and the list must show the cut,
  // and entry 20 proves that the first ones are kept, in order.
  EXPECT_EQ(stored.addressnum(), 21u);
  ASSERT_EQ(stored.address_size(), 21);
  EXPECT_EQ(stored.address(20).niid(), "a-niid-21");
}

void RoadCheckEmployeeCount(const std::vector<Expectation>& a) {
  const auto* v = RoadBodyOf<mt::TU32>(a, 0, 1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->value(), 20000u);
}

void RoadCheckAddressBookPage(const std::vector<Expectation>& a) {
  const auto* book = RoadBodyOf<mt::TMTAddressBooks>(a, 0, 1);
  ASSERT_NE(book, nullptr);
  // 57 although the row expects a list of 3: for this request the number is not the size of the
  // page, so it must not be used as a bound for the entries.
  EXPECT_EQ(book->addressnum(), 57u);  // the whole book's total
  EXPECT_EQ(book->address(2).email(), "addr3@org.example");
}

void RoadCheckUserDomain(const std::vector<Expectation>& a) {
  const auto* first = RoadBodyOf<mt::TMTUserDomains>(a, 0, 1);
  const auto* second = RoadBodyOf<mt::TMTUserDomains>(a, 1, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // 17 domains in pages of 16 leave one for the second page. Its fields are built from 17, and the
  // parent is 16, so a page that began again at the first entry would be noticed.
  EXPECT_EQ(first->count(), 16u);
  EXPECT_EQ(second->count(), 1u);
  EXPECT_EQ(second->user_domain_info(0).niid(), "ud-niid-17");
  EXPECT_EQ(second->user_domain_info(0).group_name(), "Group 17");
  EXPECT_EQ(second->user_domain_info(0).parent_id(), "ud-parent-16");
  EXPECT_EQ(second->user_domain_info(0).version(), 17u);
}

void RoadCheckUserDomainDepartments(const std::vector<Expectation>& a) {
  const auto* first = RoadBodyOf<mt::TMTUserDomainDepartments>(a, 0, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->count(), 16u);
  EXPECT_FALSE(first->user_domain_dept_info(0).leaf());  // "0"
  // The text becomes a flag by being zero or not: "0" gives false and "2" gives true, so a
  // comparison with "1" would break this.
  EXPECT_TRUE(first->user_domain_dept_info(2).leaf());   // "2"
  EXPECT_EQ(first->user_domain_dept_info(2).department_id(), 303u);
}

void RoadCheckGroupCount(const std::vector<Expectation>& a) {
  const auto* v = RoadBodyOf<mt::TU32>(a, 0, 1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->value(), 321u);
}

void RoadCheckGroup(const std::vector<Expectation>& a) {
  const auto* v = RoadBodyOf<mt::TString>(a, 0, 1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->value(), "Group of Alice");
}

void RoadCheckPublicGroupVersion(const std::vector<Expectation>& a) {
  const auto* v = RoadBodyOf<mt::TU32>(a, 0, 1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->value(), 42u);
}

void RoadCheckPublicGroupUser(const std::vector<Expectation>& a) {
  const auto* page = RoadBodyOf<mt::TMTPublicGroupUsers>(a, 0, 1);
  ASSERT_NE(page, nullptr);
  // The 16 users fill one page exactly, and the row expects the end right after it, not an empty
  // second page. Entry 15 is the last, and the group id is the one the request named.
  EXPECT_EQ(page->user_info(15).group_niid(), "pg-niid-1");
  EXPECT_EQ(page->user_info(15).portrait64(), "/pg/64/16.png");
}

// Departments of 0, 150 and 100 users.
void RoadCheckDepartmentAllUser(const std::vector<Expectation>& a) {
  // One entry per page: department 101 has no users and still gets a page, 102 has 150 and takes
  // two, 103 has 100 and fills one. The department record travels as body 2 with each of its
  // pages, so 102 appears twice.
  const uint32_t departments[] = {101, 102, 102, 103};
  for (size_t i = 0; i < 4; ++i) {
    const auto* d = RoadBodyOf<mt::TMTWbParse_Quor_Departments>(a, i, 2);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->departmentnum(), 1u);
    EXPECT_EQ(d->department(0).departmentid(), departments[i]);
  }
  // A department without users is announced by a page with a count of 0 and its record beside it;
  // without that page the peer would not learn that the department exists.
  const auto* empty = RoadBodyOf<mt::TMTWbParse_Quor_departmentUsers>(a, 0, 1);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->usernum(), 0u);
  // The second page of department 102 holds users 101 to 150, so entry 49 is user 150; the
  // extension keeps its leading zero as text, "0150".
  const auto* half = RoadBodyOf<mt::TMTWbParse_Quor_departmentUsers>(a, 2, 1);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->usernum(), 50u);
  EXPECT_EQ(half->user(49).niid(), "u-niid-150");
  EXPECT_EQ(half->user(49).departmentid(), 102u);
  EXPECT_EQ(half->user(49).extnum(), "0150");
  EXPECT_EQ(half->user(49).callprotocol(), 1u);
  // Read without a test of its own because the loop above has already asserted body 2 of page 3.
  const auto* dept = RoadBodyOf<mt::TMTWbParse_Quor_Departments>(a, 3, 2);
  EXPECT_EQ(dept->department(0).fullpath(), "/Company/Department 3");
  EXPECT_EQ(dept->department(0).leftnode(), 6u);
  EXPECT_EQ(dept->department(0).leaf(), "1");
}

void RoadCheckAllUserDomainUser(const std::vector<Expectation>& a) {
  // 250 users as 100 + 100 + 50, so entry 49 of the third page is user 250.
  const auto* last = RoadBodyOf<mt::TMTWbParse_Quor_departmentUsers>(a, 2, 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->usernum(), 50u);
  EXPECT_EQ(last->user(49).niid(), "ud-niid-250");
  // The route data spread the users over seven departments by number: 250 % 7 is 5, so user 250
  // belongs to 205. Writing the formula out shows where the number comes from.
  EXPECT_EQ(last->user(49).departmentid(), 200u + 250u % 7u);
}

void RoadCheckPersonalTemplate(const std::vector<Expectation>& a) {
  const auto* t = RoadBodyOf<mt::TMTPerTemplateInfo>(a, 0, 1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->templateid(), 77u);
  EXPECT_EQ(t->name(), "Weekly review");
  EXPECT_EQ(t->members_size(), 4);
  EXPECT_TRUE(t->has_satellite());
  EXPECT_EQ(t->videoformatlist_size(), 2);
  EXPECT_EQ(t->audioformatlist_size(), 2);
}

// The notice (the template id) before the answer, which carries it too.
void RoadCheckPersonalChange(const std::vector<Expectation>& a) {
  // A notice has no error record, so its id is body 0; in the answer the record comes first and
  // the id is body 1. The add, update and delete rows share this check because 77 is expected for
  // all three.
  const auto* notice = RoadBodyOf<mt::TU32>(a, 0, 0);
  const auto* id = RoadBodyOf<mt::TU32>(a, 1, 1);
  ASSERT_NE(notice, nullptr);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(notice->value(), 77u);
  EXPECT_EQ(id->value(), 77u);
}

void RoadCheckPublicTemplate(const std::vector<Expectation>& a) {
  const auto* t = RoadBodyOf<mt::TMTPubTemplateInfo>(a, 0, 1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->templatekey(), "pub-key-5");
  EXPECT_EQ(t->duration(), 120u);
}

void RoadCheckPublicChange(const std::vector<Expectation>& a) {
  // The same order and places as for personal templates, but a public template is known by a text
  // key, so TString takes the place of TU32.
  const auto* notice = RoadBodyOf<mt::TString>(a, 0, 0);
  const auto* key = RoadBodyOf<mt::TString>(a, 1, 1);
  ASSERT_NE(notice, nullptr);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(notice->value(), "pub-key-5");
  EXPECT_EQ(key->value(), "pub-key-5");
}

// Two groups of 6 devices: 10 and 2, each with its own group's id.
void RoadCheckMonitors(const std::vector<Expectation>& a) {
  // Position 3 is the second device page. The 12 devices are paged across the groups, 10 and 2, so
  // this page begins with the fifth device of the second group and ends with its sixth. The group
  // id is checked per device because one page may hold devices of several groups.
  const auto* devices = RoadBodyOf<mt::TMTMonitorDevices>(a, 3, 1);
  ASSERT_NE(devices, nullptr);
  EXPECT_EQ(devices->m_atmonitordevice(0).groupid(), "12");
  EXPECT_EQ(devices->m_atmonitordevice(1).id(), "dev-niid-2-6");
  EXPECT_EQ(devices->m_atmonitordevice(1).note(), "Note 6");
  const auto* groups = RoadBodyOf<mt::TMTMonitorGroups>(a, 0, 1);
  ASSERT_NE(groups, nullptr);
  // The third group is in the group list even though the 12 devices come from two groups alone.
  EXPECT_EQ(groups->monitorgroup(2).groupname(), "No id");
}

void RoadCheckAllNotify(const std::vector<Expectation>& a) {
  const auto* list = RoadBodyOf<mt::TAppGetAllNotifysAckList>(a, 0, 1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->notify_list_size(), 9);
  EXPECT_EQ(list->notify_list(0).notify_type(), mt::emNewFan);
  EXPECT_EQ(list->notify_list(0).notify_cnt(), 1u);
  EXPECT_EQ(list->notify_list(6).notify_type(), mt::emNewPrivateMsg);
  // The type is matched by its exact letters, so the lower-case text is unknown. Such an entry
  // stays in the list, which is why the size above is still 9.
  EXPECT_EQ(list->notify_list(7).notify_type(), mt::emUnknownType);  // "new_fan"
  EXPECT_EQ(list->notify_list(8).notify_type(), mt::emUnknownType);
}

void RoadCheckRegularFeed(const std::vector<Expectation>& a) {
  const auto* ack = RoadBodyOf<mt::TRegularFeedAck>(a, 0, 1);
  ASSERT_NE(ack, nullptr);
  EXPECT_EQ(ack->regularid(), 31u);
  // The flag comes from a text and "2" counts as true, as with a department's leaf mark.
  EXPECT_TRUE(ack->accept());  // "2"
  EXPECT_EQ(ack->jointype(), 1u);
}

// The expected id is a template argument, so RoadCheckMeetingId<123> is a plain function that goes
// into a row like the other checks. Adding, modifying and starting a meeting use 123, 124 and 125,
// so an answer mixed up between these requests does not pass.
template <uint32_t Id>
void RoadCheckMeetingId(const std::vector<Expectation>& a) {
  const auto* v = RoadBodyOf<mt::TU32>(a, 0, 1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->value(), Id);
}

void RoadCheckFreeRooms(const std::vector<Expectation>& a) {
  const uint32_t counts[] = {20, 20, 5};
  for (size_t i = 0; i < 3; ++i) {
    const auto* page = RoadBodyOf<mt::TMTRooms>(a, i, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->count(), counts[i]);
    // Device n sets bit n - 1: 1 gives 1 and 3 gives 4, together 5. Number 40 has no bit in a
    // 32-bit mask and must leave no trace, in particular not wrap round to a low bit.
    for (const auto& room : page->items()) EXPECT_EQ(room.devicemask(), 5u);  // "1,3,40"
  }
}

// The company id travels with every page of regions.
void RoadCheckRegions(const std::vector<Expectation>& a) {
  // 21 regions as 20 and 1; both pages are read because the id has to be copied to the second page
  // as well.
  for (size_t i = 0; i < 2; ++i) {
    const auto* page = RoadBodyOf<mt::TMTRegions>(a, i, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->companyid(), "company-niid-1");
  }
}

void RoadCheckLockRooms(const std::vector<Expectation>& a) {
  // Success and form key belong to the whole lock request, yet both pages must carry them, so that
  // a receiver can handle a page without the one before it.
  for (size_t i = 0; i < 2; ++i) {
    const auto* page = RoadBodyOf<mt::TMTRoomLockResultItems>(a, i, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->success(), 1u);  // "TRUE"
    EXPECT_EQ(page->meetingformkey(), "form-key-9");
    for (const auto& item : page->items()) EXPECT_EQ(item.result(), 1u);
  }
}

// A room cancelled: the not-started meeting with its two rooms.
void RoadCheckNotifyById(const std::vector<Expectation>& a) {
  // Three bodies: the error record, the part common to all notifications, and the content record
  // whose type depends on messagetype. 4110 is the id the row asks for, and type 110 is the one
  // RoadContentOf pairs with TMTContentNotStartMeeting.
  const auto* common = RoadBodyOf<mt::TMTCommonConfInfo>(a, 0, 1);
  ASSERT_NE(common, nullptr);
  EXPECT_EQ(common->id(), 4110u);
  EXPECT_EQ(common->messagetype(), 110u);
  EXPECT_EQ(common->receiverniid(), "alice-niid");
  const auto* content = RoadBodyOf<mt::TMTContentNotStartMeeting>(a, 0, 2);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->id(), 9001u);
  ASSERT_EQ(content->room().roominfo_size(), 2);
  EXPECT_EQ(content->room().roominfo(1).regionname(), "South");
}

// Pages of participants carry the meeting's number and id.
void RoadCheckMeetingInfo(const std::vector<Expectation>& a) {
  // The meeting itself comes first, on the request's own answer name; its participants follow
  // under another name.
  const auto* meeting = RoadBodyOf<mt::TMTConfInfoById>(a, 0, 1);
  ASSERT_NE(meeting, nullptr);
  EXPECT_EQ(meeting->id(), 1234u);
  EXPECT_EQ(meeting->videoconfinfo().e164(), "0512119990077");
  EXPECT_EQ(meeting->confinforooms().roominfo_size(), 2);
  const uint32_t counts[] = {10, 10, 5};
  for (size_t i = 0; i < 3; ++i) {
    // Participants pages have no error record, so the list is body 0, and they start one position
    // after the meeting, hence i + 1. 25 participants give 10, 10 and 5. Number and id are
    // repeated on each page, so a page can be matched to its meeting by itself.
    const auto* page = RoadBodyOf<mt::TMTConfInfoParticipants>(a, i + 1, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->participantcount(), counts[i]);
    EXPECT_EQ(page->confe164(), "0512119990077");
    EXPECT_EQ(page->id(), 1234u);
  }
}

void RoadCheckPushOk(const std::vector<Expectation>& a) {
  // Push answers hold just the result, as body 0. There is no TRestErrorInfo, so RunRow compares
  // no error id and this check alone tells success from failure.
  const auto* r = RoadBodyOf<mt::TMTPushSrvResult>(a, 0, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->success());
  EXPECT_FALSE(r->has_errorcode());
}

void RoadCheckCometd(const std::vector<Expectation>& a) {
  // A command without an answer of its own: what comes is the notification the row subscribes to,
  // with the list as body 0.
  const auto* list = RoadBodyOf<mt::TMTCometdMessageList>(a, 0, 0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->cometdmessagelist_size(), 1);
  EXPECT_EQ(list->cometdmessagelist(0).messagetype(), mt::emCancelRoom);
  EXPECT_EQ(list->cometdmessagelist(0).notifyid(), 7u);
  EXPECT_EQ(list->cometdmessagelist(0).num(), 1u);
}

// ---------------------------------------------------------------- bodies

std::shared_ptr<google::protobuf::Message> RoadPersonalTemplateBody() {
  auto t = std::make_shared<mt::TMTPerTemplate>();
  // The same 77 that RoadCheckPersonalChange looks for in the notice and in the answer; change
  // them together with the route data.
  t->set_templateid(77);
  t->set_name("Weekly review");
  t->set_duration(90);
  return t;
}

std::shared_ptr<google::protobuf::Message> RoadPublicTemplateBody() {
  auto t = std::make_shared<mt::TMTPubTemplate>();
  t->set_name("All hands");
  t->set_duration(120);
  return t;
}

std::shared_ptr<google::protobuf::Message> RoadClearNotifyBody() {
  auto c = std::make_shared<mt::TAppClearNotify>();
  c->set_notifytype("NEW_FAN");
  return c;
}

std::shared_ptr<google::protobuf::Message> RoadRegularFeedBody() {
  auto f = std::make_shared<mt::TRegularFeed>();
  f->set_regularid(31);
  f->set_accept(true);
  f->set_jointype(1);
  return f;
}

std::shared_ptr<google::protobuf::Message> RoadAddMeetingBody() {
  auto m = std::make_shared<mt::TMTAddMeeting>();
  m->set_subject("Planning");
  m->set_day("2026-12-21");
  return m;
}

std::shared_ptr<google::protobuf::Message> RoadModifyMeetingBody() {
  auto m = std::make_shared<mt::TMTModifyMeeting>();
  m->set_meetingid(124);
  m->set_subject("Planning II");
  return m;
}

std::shared_ptr<google::protobuf::Message> RoadFreeRoomsBody() {
  auto q = std::make_shared<mt::TMTQueryFreeRooms>();
  q->set_starttime("2026-12-21 09:00:00");
  q->set_endtime("2026-12-21 10:00:00");
  // Equal to the 20 + 20 + 5 rooms the row expects back.
  q->set_count(45);
  return q;
}

std::shared_ptr<google::protobuf::Message> RoadLockRoomsBody() {
  auto q = std::make_shared<mt::TMTLockRooms>();
  // One room is asked for, while the row expects 21 results in two pages: they come from the
  // fake's route, not from this list, so that paging can be seen.
  q->add_roomids(61);
  q->set_roomidscnt(1);
  q->set_starttime("2026-12-21 09:00:00");
  return q;
}

std::shared_ptr<google::protobuf::Message> RoadUnlockBody() {
  auto u = std::make_shared<mt::TMeetingUnlock>();
  // The key that the answer to locking rooms carries in RoadCheckLockRooms.
  u->set_meetingformkey("form-key-9");
  return u;
}

std::shared_ptr<google::protobuf::Message> RoadPushLoginBody() {
  auto p = std::make_shared<mt::TMTPushSrvReq>();
  p->set_username(roadtest::kRoadUser);
  p->set_password(roadtest::kRoadPassword);
  p->set_e164("0512110000001");
  return p;
}

// ---------------------------------------------------------------- the rows

// "..._Req" → "..._Fin_Rsp".
std::string RoadFin(const std::string& request) { return request.substr(0, request.size() - 4) + "_Fin_Rsp"; }

// Used twice: as the table of the first suite, and by RoadErrorRows, which makes three failure
// rows from nearly all of these. A request added here gets its failure tests with it, so its label
// must also stay unique with a variant's label behind it.
std::vector<RoadRow> RoadMainRows() {
  namespace e = ev;
  // These names serve several rows: the whole organization is answered with the user and company
  // messages of the single requests, and its own name appears in the final "_Fin_Rsp" alone.
  const std::string userRsp = e::Ev_MT_RestGetDepartmentUser_Rsp;
  const std::string userFin = e::Ev_MT_RestGetDepartmentUser_Fin_Rsp;
  const std::string companyRsp = e::Ev_MT_RestGetDepartmentCompany_Rsp;
  return {
      // Organization.
      {"DepartmentVersion", e::Ev_MT_RestGetDepartmentVersion_Req, "GET", "/api5/department/getDepartmentVersion",
       nullptr, "organization", {}, "", "", {{e::Ev_MT_RestGetDepartmentVersion_Rsp, {-1, -1}}},
       &RoadCheckDepartmentVersion},
      {"DepartmentAll", e::Ev_MT_RestGetDepartmentAll_Req, "GET", "/api5/department/all", nullptr, "organization",
       {}, "", "",
       {{userRsp, {-1, 3}}, {userFin, {}}, {userRsp, {-1, 10}}, {userRsp, {-1, 2}}, {userFin, {}},
        {companyRsp, {-1, 2}}, {userFin, {}}, {e::Ev_MT_RestGetDepartmentCompany_Fin_Rsp, {}},
        {e::Ev_MT_RestGetDepartmentAll_Fin_Rsp, {}}},
       &RoadCheckDepartmentAll},
      {"DepartmentCompany", e::Ev_MT_RestGetDepartmentCompany_Req, "GET", "/api5/department/userDomain", nullptr,
       "organization", {}, "", "",
       {{companyRsp, {-1, 20}}, {companyRsp, {-1, 20}}, {companyRsp, {-1, 5}},
        {e::Ev_MT_RestGetDepartmentCompany_Fin_Rsp, {}}},
       &RoadCheckDepartmentCompany},
      {"DepartmentUser", e::Ev_MT_RestGetDepartmentUser_Req, "GET", "/api5/department/user",
       [] { return RoadU32(101); }, "organization", {}, "", "",
       {{userRsp, {-1, 10}}, {userRsp, {-1, 10}}, {userRsp, {-1, 5}}, {userFin, {}}}, &RoadCheckDepartmentUser},
      {"SharedDirectoryVersion", e::Ev_MT_RestGetSharedDirectoryVer_Req, "GET", "/api5/ams/getAddressBookVersion",
       nullptr, "organization", {}, "", "", {{e::Ev_MT_RestGetSharedDirectoryVer_Rsp, {-1, -1}}},
       &RoadCheckSharedDirectoryVersion},
      {"SharedDirectory", e::Ev_MT_RestGetSharedDirectory_Req, "GET", "/api5/ams/getUserDomainAddressBook", nullptr,
       "organization", {}, "", "",
       {{e::Ev_MT_RestGetSharedDirectory_Rsp, {-1, 20}}, {e::Ev_MT_RestGetSharedDirectory_Rsp, {-1, 10}},
        {e::Ev_MT_RestGetSharedDirectory_Fin_Rsp, {}}},
       &RoadCheckSharedDirectory},
      {"CompanyEmployeeCount", e::Ev_MT_RestGetCompanyEmployeeCount_Req, "GET", "/api5/department/allCount",
       nullptr, "organization", {}, "", "", {{e::Ev_MT_RestGetCompanyEmployeeCount_Rsp, {-1, -1}}},
       &RoadCheckEmployeeCount},
      {"AddressBookForPage", e::Ev_MT_RestGetUserDomainAddressBookForPage_Req, "GET",
       "/api5/ams/getUserDomainAddressBookForPage", nullptr, "organization", {}, "", "",
       {{e::Ev_MT_RestGetUserDomainAddressBookForPage_Rsp, {-1, 3}}}, &RoadCheckAddressBookPage},
      {"UserDomain", e::Ev_MT_RestGetUserDomain_Req, "GET", "/api5/department/getUserDomain", nullptr,
       "organization", {}, "", "",
       {{e::Ev_MT_RestGetUserDomain_Rsp, {-1, 16}}, {e::Ev_MT_RestGetUserDomain_Rsp, {-1, 1}},
        {e::Ev_MT_RestGetUserDomain_Fin_Rsp, {}}},
       &RoadCheckUserDomain},
      {"UserDomainDepartments", e::Ev_MT_RestGetUserDomainDepartments_Req, "GET",
       "/api5/department/getUserDomainDepartments", [] { return RoadText("ud-niid-1"); }, "organization", {}, "", "",
       {{e::Ev_MT_RestGetUserDomainDepartments_Rsp, {-1, 16}}, {e::Ev_MT_RestGetUserDomainDepartments_Rsp, {-1, 1}},
        {e::Ev_MT_RestGetUserDomainDepartments_Fin_Rsp, {}}},
       &RoadCheckUserDomainDepartments},
      {"GroupAllDepartmentUserCount", e::Ev_MT_RestGetGroupAllDepartmentUserCount_Req, "GET",
       "/api5/department/groupAllCount", nullptr, "organization", {}, "", "",
       {{e::Ev_MT_RestGetGroupAllDepartmentUserCount_Rsp, {-1, -1}}}, &RoadCheckGroupCount},
      {"Group", e::Ev_MT_RestGetGroup_Req, "GET", "/api5/department/getGroup", nullptr, "organization", {}, "", "",
       {{e::Ev_MT_RestGetGroup_Rsp, {-1, -1}}}, &RoadCheckGroup},
      {"PublicGroupVersion", e::Ev_MT_RestGetPublicGroupVersion_Req, "GET", "/api5/department/getPublicGroupVersion",
       nullptr, "organization", {}, "", "", {{e::Ev_MT_RestGetPublicGroupVersion_Rsp, {-1, -1}}},
       &RoadCheckPublicGroupVersion},
      {"PublicGroup", e::Ev_MT_RestGetPublicGroup_Req, "GET", "/api5/department/getPublicGroup", nullptr,
       "organization", {}, "", "",
       {{e::Ev_MT_RestGetPublicGroup_Rsp, {-1, 16}}, {e::Ev_MT_RestGetPublicGroup_Rsp, {-1, 1}},
        {e::Ev_MT_RestGetPublicGroup_Fin_Rsp, {}}}},
      {"PublicGroupUser", e::Ev_MT_RestGetPublicGroupUser_Req, "GET", "/api5/department/getPublicGroupUser",
       [] { return RoadText("pg-niid-1"); }, "organization", {}, "", "",
       {{e::Ev_MT_RestGetPublicGroupUser_Rsp, {-1, 16}}, {e::Ev_MT_RestGetPublicGroupUser_Fin_Rsp, {}}},
       &RoadCheckPublicGroupUser},
      // The organization task.
      {"DepartmentAllUser", e::Ev_MT_RestGetDepartmentAllUser_Req, "GET", "/api5/department/allDepartmentsAndUsers",
       nullptr, "organization", {}, "", "",
       {{e::Ev_MT_RestGetDepartmentAllUser_Rsp, {-1, 0, 1}}, {e::Ev_MT_RestGetDepartmentAllUser_Rsp, {-1, 100, 1}},
        {e::Ev_MT_RestGetDepartmentAllUser_Rsp, {-1, 50, 1}}, {e::Ev_MT_RestGetDepartmentAllUser_Rsp, {-1, 100, 1}},
        {e::Ev_MT_RestGetDepartmentAllUser_Fin_Rsp, {}}},
       &RoadCheckDepartmentAllUser},
      {"AllUserDomainUser", e::Ev_MT_RestGetAllUserDomainUser_Req, "GET", "/api5/department/getAllUserDomainUser",
       nullptr, "organization", {}, "", "",
       {{e::Ev_MT_RestGetAllUserDomainUser_Rsp, {-1, 100}}, {e::Ev_MT_RestGetAllUserDomainUser_Rsp, {-1, 100}},
        {e::Ev_MT_RestGetAllUserDomainUser_Rsp, {-1, 50}}, {e::Ev_MT_RestGetAllUserDomainUser_Fin_Rsp, {}}},
       &RoadCheckAllUserDomainUser},
      // Templates.
      {"PersonalTemplateList", e::Ev_MT_RestGetPersonalTemplateList_Req, "GET", "/meetingapi/personalTemplate/list",
       nullptr, "templates", {}, "", "",
       {{e::Ev_MT_RestGetPersonalTemplateList_Rsp, {-1, 4}}, {e::Ev_MT_RestGetPersonalTemplateList_Rsp, {-1, 4}},
        {e::Ev_MT_RestGetPersonalTemplateList_Rsp, {-1, 1}}, {e::Ev_MT_RestGetPersonalTemplateList_Fin_Rsp, {}}}},
      {"PersonalTemplateByID", e::Ev_MT_RestGetPersonalTemplateByID_Req, "GET",
       "/meetingapi/personalTemplate/getById", [] { return RoadU32(77); }, "templates", {}, "", "",
       {{e::Ev_MT_RestGetPersonalTemplateByID_Rsp, {-1, -1}}}, &RoadCheckPersonalTemplate},
      {"AddPersonalTemplate", e::Ev_MT_RestAddPersonalTemplate_Req, "POST", "/meetingapi/personalTemplate/add",
       &RoadPersonalTemplateBody, "templates", {}, "", e::Ev_MT_RestAddPersonalTemplate_Ntf,
       {{e::Ev_MT_RestAddPersonalTemplate_Ntf, {-1}}, {e::Ev_MT_RestAddPersonalTemplate_Rsp, {-1, -1}}},
       &RoadCheckPersonalChange},
      {"UpdatePersonalTemplate", e::Ev_MT_RestUpdatePersonalTemplate_Req, "POST",
       "/meetingapi/personalTemplate/update", &RoadPersonalTemplateBody, "templates", {}, "",
       e::Ev_MT_RestUpdatePersonalTemplate_Ntf,
       {{e::Ev_MT_RestUpdatePersonalTemplate_Ntf, {-1}}, {e::Ev_MT_RestUpdatePersonalTemplate_Rsp, {-1, -1}}},
       &RoadCheckPersonalChange},
      {"DelPersonalTemplate", e::Ev_MT_RestDelPersonalTemplate_Req, "POST", "/meetingapi/personalTemplate/delete",
       [] { return RoadU32(77); }, "templates", {}, "", e::Ev_MT_RestDelPersonalTemplate_Ntf,
       {{e::Ev_MT_RestDelPersonalTemplate_Ntf, {-1}}, {e::Ev_MT_RestDelPersonalTemplate_Rsp, {-1, -1}}},
       &RoadCheckPersonalChange},
      {"PublicTemplateList", e::Ev_MT_RestGetPublicTemplateList_Req, "GET", "/meetingapi/publicTemplate/list",
       nullptr, "templates", {}, "", "",
       {{e::Ev_MT_RestGetPublicTemplateList_Rsp, {-1, 10}}, {e::Ev_MT_RestGetPublicTemplateList_Rsp, {-1, 1}},
        {e::Ev_MT_RestGetPublicTemplateList_Fin_Rsp, {}}}},
      {"PublicTemplateByID", e::Ev_MT_RestGetPublicTemplateByID_Req, "GET", "/meetingapi/publicTemplate/getById",
       [] { return RoadText("pub-key-5"); }, "templates", {}, "", "",
       {{e::Ev_MT_RestGetPublicTemplateByID_Rsp, {-1, -1}}}, &RoadCheckPublicTemplate},
      {"AddPublicTemplate", e::Ev_MT_RestAddPublicTemplate_Req, "POST", "/meetingapi/publicTemplate/add",
       &RoadPublicTemplateBody, "templates", {}, "", e::Ev_MT_RestAddPublicTemplate_Ntf,
       {{e::Ev_MT_RestAddPublicTemplate_Ntf, {-1}}, {e::Ev_MT_RestAddPublicTemplate_Rsp, {-1, -1}}},
       &RoadCheckPublicChange},
      {"UpdatePublicTemplate", e::Ev_MT_RestUpdatePublicTemplate_Req, "POST", "/meetingapi/publicTemplate/update",
       &RoadPublicTemplateBody, "templates", {}, "", e::Ev_MT_RestUpdatePublicTemplate_Ntf,
       {{e::Ev_MT_RestUpdatePublicTemplate_Ntf, {-1}}, {e::Ev_MT_RestUpdatePublicTemplate_Rsp, {-1, -1}}},
       &RoadCheckPublicChange},
      {"DelPublicTemplate", e::Ev_MT_RestDelPublicTemplate_Req, "POST", "/meetingapi/publicTemplate/delete",
       [] { return RoadText("pub-key-5"); }, "templates", {}, "", e::Ev_MT_RestDelPublicTemplate_Ntf,
       {{e::Ev_MT_RestDelPublicTemplate_Ntf, {-1}}, {e::Ev_MT_RestDelPublicTemplate_Rsp, {-1, -1}}},
       &RoadCheckPublicChange},
      // Monitors, notifications, meetings, rooms.
      {"AllMonitors", e::Ev_MT_RestGetAllMonitors_Req, "GET", "/api5/monitor/all", nullptr, "meetings", {}, "", "",
       {{e::Ev_MT_RestGetMonitorGroups_Rsp, {-1, 3}}, {e::Ev_MT_RestGetMonitorGroups_Fin_Rsp, {}},
        {e::Ev_MT_RestGetMonitorInGroup_Rsp, {-1, 10}}, {e::Ev_MT_RestGetMonitorInGroup_Rsp, {-1, 2}},
        {e::Ev_MT_RestGetMonitorInGroup_Fin_Rsp, {}}},
       &RoadCheckMonitors},
      {"AppGetAllNotify", e::Ev_MT_RestAppGetAllNotify_Req, "GET", "/service/notify/getAllNotify", nullptr,
       "meetings", {}, "", "", {{e::Ev_MT_RestAppGetAllNotify_Rsp, {-1, 9}}}, &RoadCheckAllNotify},
      {"AppClearNotify", e::Ev_MT_RestAppClearNotify_Req, "POST", "/service/notify/clearNotify", &RoadClearNotifyBody,
       "meetings",
       {}, "", "", {{e::Ev_MT_RestAppClearNotify_Rsp, {-1}}}},
      {"AppClearAllMeetingNotify", e::Ev_MT_RestAppClearAllMeetingNotify_Req, "POST",
       "/appapi/notify/clearMeetingNotify", nullptr, "meetings", {}, "", "",
       {{e::Ev_MT_RestAppClearAllMeetingNotify_Rsp, {-1}}}},
      {"MeetingUnlock", e::Ev_MT_RestMeetingUnlock_Req, "POST", "/meetingapi/room/unlockByFormKey", &RoadUnlockBody,
       "meetings", {}, "", "", {{e::Ev_MT_RestMeetingUnlock_Rsp, {-1}}}},
      {"MeetingRegularFeed", e::Ev_MT_RestMeetingRegularFeed_Req, "POST", "/meetingapi/regularMeeting/feedback",
       &RoadRegularFeedBody, "meetings", {}, "", "", {{e::Ev_MT_RestMeetingRegularFeed_Rsp, {-1, -1}}},
       &RoadCheckRegularFeed},
      {"AddMeeting", e::Ev_MT_RestAddMeeting_Req, "POST", "/meetingapi/meeting/add", &RoadAddMeetingBody,
       "meetings", {}, "", "", {{e::Ev_MT_RestAddMeeting_Rsp, {-1, -1}}}, &RoadCheckMeetingId<123>},
      {"ModifyMeeting", e::Ev_MT_RestModifyMeeting_Req, "POST", "/meetingapi/meeting/update", &RoadModifyMeetingBody,
       "meetings", {}, "", "", {{e::Ev_MT_RestModifyMeeting_Rsp, {-1, -1}}}, &RoadCheckMeetingId<124>},
      {"StartMeetingNow", e::Ev_MT_RestStartMeetingNow_Req, "POST", "/meetingapi/meeting/startMeetingNow",
       [] { return RoadU32(125); }, "meetings", {}, "", "", {{e::Ev_MT_RestStartMeetingNow_Rsp, {-1, -1}}},
       &RoadCheckMeetingId<125>},
      {"QueryFreeRooms", e::Ev_MT_RestQueryFreeRooms_Req, "GET", "/meetingapi/room/listFreeByCondition",
       &RoadFreeRoomsBody, "meetings", {}, "", "",
       {{e::Ev_MT_RestQueryFreeRooms_Rsp, {-1, 20}}, {e::Ev_MT_RestQueryFreeRooms_Rsp, {-1, 20}},
        {e::Ev_MT_RestQueryFreeRooms_Rsp, {-1, 5}}, {e::Ev_MT_RestQueryFreeRooms_Fin_Rsp, {}}},
       &RoadCheckFreeRooms},
      {"QueryMeetingRegions", e::Ev_MT_RestQueryMeetingRegions_Req, "GET", "/meetingapi/room/listAllRegion", nullptr,
       "meetings", {}, "", "",
       {{e::Ev_MT_RestQueryMeetingRegions_Rsp, {-1, 20}}, {e::Ev_MT_RestQueryMeetingRegions_Rsp, {-1, 1}},
        {e::Ev_MT_RestQueryMeetingRegions_Fin_Rsp, {}}},
       &RoadCheckRegions},
      {"LockMeetingRooms", e::Ev_MT_RestLockMeetingRooms_Req, "POST", "/meetingapi/room/lockForMore",
       &RoadLockRoomsBody, "meetings", {}, "", "",
       {{e::Ev_MT_RestLockMeetingRooms_Rsp, {-1, 20}}, {e::Ev_MT_RestLockMeetingRooms_Rsp, {-1, 1}},
        {e::Ev_MT_RestLockMeetingRooms_Fin_Rsp, {}}},
       &RoadCheckLockRooms},
      {"NotifyById", e::Ev_MT_RestGetNotifyById_Req, "GET", "/meetingapi/notify/getById",
       [] { return RoadU32(4110); }, "meetings", {}, "", "", {{e::Ev_MT_RestGetNotifyById_Rsp, {-1, -1, -1}}},
       &RoadCheckNotifyById},
      {"MeetingInfo", e::Ev_MT_RestGetMeetingInfo_Req, "GET", "/meetingapi/meeting/getById",
       [] { return RoadU32(1234); }, "meetings", {}, "", "",
       {{e::Ev_MT_RestGetMeetingInfo_Rsp, {-1, -1}}, {e::Ev_MT_RestGetParticipants_Rsp, {10}},
        {e::Ev_MT_RestGetParticipants_Rsp, {10}}, {e::Ev_MT_RestGetParticipants_Rsp, {5}},
        {e::Ev_MT_RestGetParticipants_Fin_Rsp, {}}},
       &RoadCheckMeetingInfo},
      // The push server and the push messages.
      {"PushSrvLogin", e::Ev_MT_PushSrvLogin_Req, "POST", "/ns/mt/login", &RoadPushLoginBody, "push", {}, "", "",
       {{e::Ev_MT_PushSrvLogin_Rsp, {-1}}}, &RoadCheckPushOk},
      {"PushSrvLogout", e::Ev_MT_PushSrvLogout_Req, "POST", "/ns/mt/logout", nullptr, "push", {}, "", "",
       {{e::Ev_MT_PushSrvLogout_Rsp, {-1}}}, &RoadCheckPushOk},
      {"CometdMessage", e::Ev_MT_RestGetCometdMessage_Cmd, "GET", "/service/cometdservice/getCometdMessage", nullptr,
       "push", {}, "", e::Ev_MT_RestGetCometdMessage_Ntf, {{e::Ev_MT_RestGetCometdMessage_Ntf, {1}}},
       &RoadCheckCometd},
  };
}

TEST_P(RoadPlatformRow, AnswersOnItsRoute) { RunRow(GetParam()); }

// The labels become the last part of the test's name, so a single row can be run with a filter
// such as Rows/RoadPlatformRow.AnswersOnItsRoute/DepartmentAll.
INSTANTIATE_TEST_SUITE_P(Rows, RoadPlatformRow, ::testing::ValuesIn(RoadMainRows()), RoadLabel);

// ---------------------------------------------------------------- other answers of the platform

// The content record of a notification type.
const char* RoadContentOf(uint32_t code) {
  // Several types share a record, so this is written out and not computed from the code. The empty
  // string stands for a type without a content record, and RoadVariantRows takes it as the sign to
  // expect a failure; of the codes it asks for, that holds for 101 and 121.
  switch (code) {
    case 102: return "TMTContentCreateMeeting";
    case 103: return "TMTContentUpdateMeeting";
    case 104: case 108: case 116: return "TMTContentOutMeeting";
    case 105: return "TMTContentRegularMeeting";
    case 106: case 107: return "TMTContentRegularId";
    case 109: return "TMTContentMeetingId";
    case 110: return "TMTContentNotStartMeeting";
    case 111: return "TMTContentDeadlineChanged";
    case 112: return "TMTContentFeedback";
    case 113: case 114: return "TMTContentRoomId";
    case 115: case 117: case 118: case 119: return "TMTContentStartMeeting";
    case 120: return "TMTContentLiveURL";
    default: return "";
  }
}

RoadCheck RoadCheckU32(uint32_t want, bool set = true) {
  // The values are captured by copy because the check runs long after this function has returned.
  // The last answer is read; for an empty vector size() - 1 wraps to the largest index, which
  // RoadBodyOf turns into null.
  return [want, set](const std::vector<Expectation>& a) {
    const auto* v = RoadBodyOf<mt::TU32>(a, a.size() - 1, 1);
    ASSERT_NE(v, nullptr);
    // Reading an unset field gives 0, so the value alone could not tell a number read as 0 from
    // one that was not written. The row for a count without digits depends on this difference.
    EXPECT_EQ(v->has_value(), set);
    EXPECT_EQ(v->value(), want);
  };
}

RoadCheck RoadCheckPush(bool success, uint32_t code) {
  // Used with the push server's own code (5) and with 4000, which stands in the result when the
  // answer has no members, is a bad gateway or does not parse.
  return [success, code](const std::vector<Expectation>& a) {
    const auto* r = RoadBodyOf<mt::TMTPushSrvResult>(a, 0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->success(), success);
    EXPECT_EQ(r->errorcode(), code);
  };
}

std::vector<RoadRow> RoadVariantRows() {
  namespace e = ev;
  const std::string tplNtf = e::Ev_MT_RestAddPersonalTemplate_Ntf;
  const std::string pubNtf = e::Ev_MT_RestAddPublicTemplate_Ntf;
  const std::string download = e::Ev_MT_RestGetDepartmentAllUser_Req;
  const std::string downloadPath = "/api5/department/allDepartmentsAndUsers";
  const std::string cometd = e::Ev_MT_RestGetCometdMessage_Cmd;
  const std::string cometdPath = "/service/cometdservice/getCometdMessage";
  const std::string cometdNtf = e::Ev_MT_RestGetCometdMessage_Ntf;
  // Captured by copy in the checks below, since the rows outlive this function's locals.
  auto cometdList = [](const std::vector<Expectation>& a) {
    return RoadBodyOf<mt::TMTCometdMessageList>(a, 0, 0);
  };
  // A named vector instead of a direct return because the loop at the end adds the notification
  // types to it.
  std::vector<RoadRow> rows = {
      {"DepartmentCompanyOfTwenty", e::Ev_MT_RestGetDepartmentCompany_Req, "GET", "/api5/department/userDomain",
       nullptr, "organization", {"dept_company"}, R"({"count": 20})", "",
       {{e::Ev_MT_RestGetDepartmentCompany_Rsp, {-1, 20}}, {e::Ev_MT_RestGetDepartmentCompany_Fin_Rsp, {}}}},
      {"DepartmentWithoutUsers", e::Ev_MT_RestGetDepartmentUser_Req, "GET", "/api5/department/user",
       [] { return RoadU32(101); }, "organization", {"dept_user_none"}, "", "",
       {{e::Ev_MT_RestGetDepartmentUser_Fin_Rsp, {}}}},
      {"SharedDirectoryWithoutVersion", e::Ev_MT_RestGetSharedDirectoryVer_Req, "GET",
       "/api5/ams/getAddressBookVersion", nullptr, "organization", {"shared_dir_version_missing"}, "", "",
       {{e::Ev_MT_RestGetSharedDirectoryVer_Rsp, {-1}, 10000}}},
      {"EmployeeCountWithLetters", e::Ev_MT_RestGetCompanyEmployeeCount_Req, "GET", "/api5/department/allCount",
       nullptr, "organization", {"employee_count_12abc"}, "", "",
       {{e::Ev_MT_RestGetCompanyEmployeeCount_Rsp, {-1, -1}}}, RoadCheckU32(12)},
      {"EmployeeCountWithoutDigits", e::Ev_MT_RestGetCompanyEmployeeCount_Req, "GET", "/api5/department/allCount",
       nullptr, "organization", {"employee_count_abc"}, "", "",
       {{e::Ev_MT_RestGetCompanyEmployeeCount_Rsp, {-1, -1}}}, RoadCheckU32(0)},
      {"EmployeeCountMissing", e::Ev_MT_RestGetCompanyEmployeeCount_Req, "GET", "/api5/department/allCount", nullptr,
       "organization", {"employee_count_missing"}, "", "", {{e::Ev_MT_RestGetCompanyEmployeeCount_Rsp, {-1}, 10000}}},
      // The second department's page carries it alone, after a first one of whole pages.
      {"DepartmentsOfHundredAndThree", download, "GET", downloadPath, nullptr, "organization",
       {"dept_all_users_100_3"}, "", "",
       {{e::Ev_MT_RestGetDepartmentAllUser_Rsp, {-1, 100, 1}}, {e::Ev_MT_RestGetDepartmentAllUser_Rsp, {-1, 3, 1}},
        {e::Ev_MT_RestGetDepartmentAllUser_Fin_Rsp, {}}},
       [](const std::vector<Expectation>& a) {
         // The first department has exactly 100 users, one whole page. Page 0 must carry 101 alone
         // and page 1 must carry 102 alone: a department record left over from the filled page
         // would make the list size 2.
         for (size_t page = 0; page < 2; ++page) {
           const auto* departments = RoadBodyOf<mt::TMTWbParse_Quor_Departments>(a, page, 2);
           ASSERT_NE(departments, nullptr);
           ASSERT_EQ(departments->department_size(), 1);
           EXPECT_EQ(departments->department(0).departmentid(), 101u + page);
         }
       }},
      {"DepartmentDownloadRefused", download, "GET", downloadPath, nullptr, "organization", {"dept_all_users_failed"},
       "", "", {{e::Ev_MT_RestGetDepartmentAllUser_Rsp, {-1}, 20010}},
       [](const std::vector<Expectation>& a) {
         // A refusal by the platform gives one answer and no "_Fin_Rsp", and the platform's own
         // text goes through to the peer unchanged.
         const auto* error = RoadBodyOf<mt::TRestErrorInfo>(a, 0, 0);
         ASSERT_NE(error, nullptr);
         EXPECT_EQ(error->errorinfo(), "department service unavailable");
         EXPECT_EQ(error->apitype(), mt::emPlatformAPI);
       },
       "[OnRestGetDepartmentAllUserRsp] success is 0, err_code: 20010"},
      {"DepartmentDownloadWithoutDepartments", download, "GET", downloadPath, nullptr, "organization",
       {"dept_all_users_none"}, "", "",
       {{e::Ev_MT_RestGetDepartmentAllUser_Rsp, {-1}, 10000}, {e::Ev_MT_RestGetDepartmentAllUser_Fin_Rsp, {}}},
       nullptr, "[ParseDepartmentAllUser] dwDeptNum is 0"},
      {"UserDomainWithoutUsers", e::Ev_MT_RestGetAllUserDomainUser_Req, "GET",
       "/api5/department/getAllUserDomainUser", nullptr, "organization", {"all_user_domain_users_none"}, "", "",
       {{e::Ev_MT_RestGetAllUserDomainUser_Fin_Rsp, {}}}},
      // A change the platform did not confirm: no notice.
      {"PersonalAddNotConfirmed", e::Ev_MT_RestAddPersonalTemplate_Req, "POST", "/meetingapi/personalTemplate/add",
       &RoadPersonalTemplateBody, "templates", {"personal_add_refused"}, "", tplNtf,
       {{e::Ev_MT_RestAddPersonalTemplate_Rsp, {-1, -1}, 10000}}, RoadCheckU32(78)},
      {"PublicAddNotConfirmed", e::Ev_MT_RestAddPublicTemplate_Req, "POST", "/meetingapi/publicTemplate/add",
       &RoadPublicTemplateBody, "templates", {"public_add_refused"}, "", pubNtf,
       {{e::Ev_MT_RestAddPublicTemplate_Rsp, {-1, -1}, 10000}},
       [](const std::vector<Expectation>& a) {
         // The answer still carries the key although the error id is 10000. The row subscribes to
         // the notice but does not list it, so RunRow's comparison of names proves that none was
         // published.
         const auto* key = RoadBodyOf<mt::TString>(a, 0, 1);
         ASSERT_NE(key, nullptr);
         EXPECT_EQ(key->value(), "pub-key-6");
       }},
      {"MonitorsWithoutGroups", e::Ev_MT_RestGetAllMonitors_Req, "GET", "/api5/monitor/all", nullptr, "meetings",
       {"monitors_none"}, "", "",
       {{e::Ev_MT_RestGetMonitorGroups_Fin_Rsp, {}}, {e::Ev_MT_RestGetMonitorInGroup_Rsp, {-1, 0}},
        {e::Ev_MT_RestGetMonitorInGroup_Fin_Rsp, {}}}},
      {"RegularFeedWithoutJoinType", e::Ev_MT_RestMeetingRegularFeed_Req, "POST",
       "/meetingapi/regularMeeting/feedback", &RoadRegularFeedBody, "meetings", {"regular_feed_no_join_type"}, "", "",
       {{e::Ev_MT_RestMeetingRegularFeed_Rsp, {-1, -1}}},
       [](const std::vector<Expectation>& a) {
         const auto* ack = RoadBodyOf<mt::TRegularFeedAck>(a, 0, 1);
         ASSERT_NE(ack, nullptr);
         EXPECT_FALSE(ack->accept());
         // A member missing from the platform's answer stays unset, so the receiver can tell "not
         // given" from a join type of 0.
         EXPECT_FALSE(ack->has_jointype());
       }},
      {"AddMeetingWithoutId", e::Ev_MT_RestAddMeeting_Req, "POST", "/meetingapi/meeting/add", &RoadAddMeetingBody,
       "meetings", {"add_meeting_no_id"}, "", "", {{e::Ev_MT_RestAddMeeting_Rsp, {-1}, 65535}}},
      {"RegionsNone", e::Ev_MT_RestQueryMeetingRegions_Req, "GET", "/meetingapi/room/listAllRegion", nullptr,
       "meetings", {"regions_none"}, "", "", {{e::Ev_MT_RestQueryMeetingRegions_Fin_Rsp, {}}}},
      {"LockRoomsNone", e::Ev_MT_RestLockMeetingRooms_Req, "POST", "/meetingapi/room/lockForMore",
       &RoadLockRoomsBody, "meetings", {"lock_rooms_none"}, "", "", {{e::Ev_MT_RestLockMeetingRooms_Fin_Rsp, {}}}},
      {"PushLoginRefused", e::Ev_MT_PushSrvLogin_Req, "POST", "/ns/mt/login", &RoadPushLoginBody, "push",
       {"push_login_refused"}, "", "", {{e::Ev_MT_PushSrvLogin_Rsp, {-1}}}, RoadCheckPush(false, 5)},
      {"PushLoginWithoutMembers", e::Ev_MT_PushSrvLogin_Req, "POST", "/ns/mt/login", &RoadPushLoginBody, "push",
       {"push_login_empty"}, "", "", {{e::Ev_MT_PushSrvLogin_Rsp, {-1}}}, RoadCheckPush(false, 4000)},
      {"PushLogoutBadGateway", e::Ev_MT_PushSrvLogout_Req, "POST", "/ns/mt/logout", nullptr, "push",
       {"push_logout_502"}, "", "", {{e::Ev_MT_PushSrvLogout_Rsp, {-1}}}, RoadCheckPush(false, 4000)},
      // Types by their exact text only.
      {"CometdTypes", cometd, "GET", cometdPath, nullptr, "push", {"cometd_types"}, "", cometdNtf,
       {{cometdNtf, {4}}},
       [cometdList](const std::vector<Expectation>& a) {
         // Four messages come and all four stay in the list: one with a known type, three marked
         // unknown. The last still has its num of 4, so an unknown type does not stop the other
         // members from being read.
         const auto* list = cometdList(a);
         ASSERT_NE(list, nullptr);
         EXPECT_EQ(list->cometdmessagelist(0).messagetype(), mt::emCreateMeeting);
         EXPECT_EQ(list->cometdmessagelist(1).messagetype(), mt::emRestMeetingNotifyTypeUnknown);
         EXPECT_EQ(list->cometdmessagelist(2).messagetype(), mt::emRestMeetingNotifyTypeUnknown);
         EXPECT_EQ(list->cometdmessagelist(3).messagetype(), mt::emRestMeetingNotifyTypeUnknown);
         EXPECT_EQ(list->cometdmessagelist(3).num(), 4u);
       }},
      {"CometdNegativeId", cometd, "GET", cometdPath, nullptr, "push", {"cometd_bad_id"}, "", cometdNtf,
       {{cometdNtf, {1}}},
       [cometdList](const std::vector<Expectation>& a) {
         // The entry is kept but empty: neither the id nor the type nor the number is set, so a
         // receiver has to test for presence before it uses any of them.
         const auto* list = cometdList(a);
         ASSERT_NE(list, nullptr);
         EXPECT_FALSE(list->cometdmessagelist(0).has_notifyid());
         EXPECT_FALSE(list->cometdmessagelist(0).has_messagetype());
         EXPECT_FALSE(list->cometdmessagelist(0).has_num());
       }},
      {"CometdElementNotObject", cometd, "GET", cometdPath, nullptr, "push", {"cometd_not_object"}, "", cometdNtf,
       {{cometdNtf, {1}}},
       [cometdList](const std::vector<Expectation>& a) {
         // The list has a single entry, the message with num 3; the element that is no object adds
         // no entry of its own.
         const auto* list = cometdList(a);
         ASSERT_NE(list, nullptr);
         EXPECT_EQ(list->cometdmessagelist(0).num(), 3u);
       }},
      // The whole array, past 255 elements.
      {"Cometd256", cometd, "GET", cometdPath, nullptr, "push", {"cometd_256"}, "", cometdNtf, {{cometdNtf, {256}}}},
      // Notifications hold 256 messages at most: the 257th comes in a second one.
      {"Cometd257", cometd, "GET", cometdPath, nullptr, "push", {"cometd_257"}, "", cometdNtf,
       {{cometdNtf, {256}}, {cometdNtf, {1}}},
       [](const std::vector<Expectation>& a) {
         // Position 1 is the second notification. Its first entry has id 257, so the split goes on
         // where the first one ended and neither repeats nor skips a message.
         const auto* list = RoadBodyOf<mt::TMTCometdMessageList>(a, 1, 0);
         ASSERT_NE(list, nullptr);
         EXPECT_EQ(list->cometdmessagelist(0).notifyid(), 257u);
       }},
  };
  // Every notification type, and one on each side of them.
  for (uint32_t code = 101; code <= 121; ++code) {
    // The id asked for is 4000 plus the type, so type 110 is fetched as 4110 from the route
    // "notify_110". The lambda captures code by value because it runs long after the loop has
    // moved on.
    RoadRow row{"NotifyType" + std::to_string(code), e::Ev_MT_RestGetNotifyById_Req, "GET",
                "/meetingapi/notify/getById", [code] { return RoadU32(4000 + code); }, "meetings",
                {"notify_" + std::to_string(code)}, "", "", {}};
    const std::string content = RoadContentOf(code);
    if (content.empty()) {
      // Types 101 and 121 lie just outside the known range: the answer shrinks to the error record
      // with 10000, without a common part that might suggest a usable notification.
      row.answers = {{e::Ev_MT_RestGetNotifyById_Rsp, {-1}, 10000}};
    } else {
      row.answers = {{e::Ev_MT_RestGetNotifyById_Rsp, {-1, -1, -1}}};
      // Both captures are copies for the same reason as above: each row needs the code and record
      // name of its own pass.
      row.check = [code, content](const std::vector<Expectation>& a) {
        const auto* common = RoadBodyOf<mt::TMTCommonConfInfo>(a, 0, 1);
        ASSERT_NE(common, nullptr);
        EXPECT_EQ(common->messagetype(), code);
        // The untyped access is used because the record's class differs from type to type. The
        // descriptor's name() is the short message name without its package, which is the form
        // RoadContentOf returns.
        const google::protobuf::Message* body = a[0].Msg().GetBody(2);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetDescriptor()->name(), content);
      };
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

TEST_P(RoadPlatformVariant, AnswersOnItsRoute) { RunRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Variants, RoadPlatformVariant, ::testing::ValuesIn(RoadVariantRows()), RoadLabel);

// ---------------------------------------------------------------- the frame's answers

// An error document, HTTP 500 and an answer that is no XML, for every
// request: the frame's answer (the organization task's for the download;
// the push server's failure result for its login and logout, also for an
// answer that is not JSON).
std::vector<RoadRow> RoadErrorRows() {
  std::vector<RoadRow> rows;
  struct Variant {
    // Names the route in the "errors" file and is also the key the branches below compare with, so
    // a renamed route has to be changed in both places.
    const char* name;
    const char* label;
    // The code for an ordinary request; the branches for the push server, the downloads and the
    // two requests with an id put their own in its place.
    uint32_t errorId;
  };
  const Variant variants[] = {{"error_document", "ErrorDocument", 20001}, {"http_500", "Http500", 500},
                              {"not_xml", "NotXml", 10000}};
  // The table is a temporary that lives as long as the loop. Each row that is not skipped gives
  // three, such as GroupErrorDocument, GroupHttp500 and GroupNotXml.
  for (const RoadRow& main : RoadMainRows()) {
    if (main.request == ev::Ev_MT_RestGetCometdMessage_Cmd) continue;  // a command: no answer of the frame
    const bool push = main.request == ev::Ev_MT_PushSrvLogin_Req || main.request == ev::Ev_MT_PushSrvLogout_Req;
    // This download is the one whose body the organization task reads as JSON, so an XML error
    // document is unreadable to it.
    const bool download = main.request == ev::Ev_MT_RestGetDepartmentAllUser_Req;
    // The user-domain download's unreadable answer is closed as the task closes one.
    const bool domainDownload = main.request == ev::Ev_MT_RestGetAllUserDomainUser_Req;
    // These keep their request's id for the answer of a failure.
    const bool withId = main.request == ev::Ev_MT_RestMeetingRegularFeed_Req ||
                        main.request == ev::Ev_MT_RestGetMeetingInfo_Req;
    for (const Variant& v : variants) {
      // A std::string so that == compares the text and not two pointers.
      const std::string variant = v.name;
      // The main row's subscription is kept, so a template change that fails must also stay
      // without a notice. Its check is left out, since it would look for the payload of a success.
      RoadRow row{main.label + v.label, main.request, main.method, main.path, main.body, "errors", {variant}, "",
                  main.subscribe, {}};
      // The error routes have no resource of their own; RunRow hands them this row's path.
      row.atPath = true;
      const std::string rsp = RoadRsp(main.request);
      if (push) {
        // The push server answers JSON: whatever fails, or does not parse, is its failure result.
        row.answers = {{rsp, {-1}}};
        row.check = RoadCheckPush(false, 4000);
        // With HTTP 500 no such line is expected, and RunRow then asks for an ERROR log without
        // any entry. For the other two the body is parsed and fails.
        if (variant != "http_500") row.errorLine = "[PushApiCallBack_] : json parse error! return!";
      } else if (download && variant != "http_500") {
        // The task reads the body as JSON: unreadable, then the list's end.
        row.answers = {{rsp, {-1}, 10000}, {RoadFin(main.request), {}}};
        row.errorLine = "[ParseDepartmentAllUser] parse json error";
      } else if (domainDownload && variant == "not_xml") {
        // Just the unreadable answer is special here. The error document of the same request goes
        // to the branch below and gives 20001 without an end. No ERROR line is named, so none may
        // appear.
        row.answers = {{rsp, {-1}, 10000}, {RoadFin(main.request), {}}};
      } else {
        uint32_t id = v.errorId;
        // For these two requests HTTP 500 is reported as 10000 instead of 500. The error document
        // keeps its 20001, because there the platform's own code is known.
        if (withId && variant != "error_document") id = 10000;
        // One answer with one body, also for requests that normally send pages: a failure of this
        // kind is not followed by a "_Fin_Rsp".
        row.answers = {{rsp, {-1}, id}};
        if (variant == "error_document") {
          // The logged code is 200 because the document arrives with a successful HTTP status and
          // the failure is in its content. The variant that is no XML sets no line in either
          // branch, so its run must log no ERROR.
          row.errorLine = "[ApiCallBack_] xml error code[200] strEventId[" + main.request + "]";
        } else if (variant == "http_500") {
          row.errorLine = "[ApiCallBack_] error code[500] strEventId[" + main.request + "]";
        }
        if (withId && variant != "error_document") {
          // These repeat the ids in the main rows' bodies: 1234 for the meeting's details and the
          // regularid 31 of RoadRegularFeedBody. Changing a body without this line breaks the
          // failure rows.
          const uint32_t param = main.request == ev::Ev_MT_RestGetMeetingInfo_Req ? 1234 : 31;
          row.check = [param](const std::vector<Expectation>& a) {
            const auto* error = RoadBodyOf<mt::TRestErrorInfo>(a, 0, 0);
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->apitype(), mt::emPlatformAPI);
            // The id sent with the request returns as the single parameter of the error record, so
            // the asker can tell which meeting failed.
            ASSERT_EQ(error->params_size(), 1);
            EXPECT_EQ(error->params(0), param);
          };
        }
      }
      rows.push_back(std::move(row));
    }
  }
  // An empty JSON object is no XML either; an empty 200 answer is a
  // failure with its code; an expired session is said first.
  const std::string group = ev::Ev_MT_RestGetGroup_Req;
  const std::string groupPath = "/api5/department/getGroup";
  const std::string groupRsp = ev::Ev_MT_RestGetGroup_Rsp;
  const std::string expired = ev::Ev_MT_RestUserSessionExpired_Ntf;
  rows.push_back({"GroupEmptyJson", group, "GET", groupPath, nullptr, "errors", {"empty_json"}, "", "",
                  {{groupRsp, {-1}, 10000}}});
  // An empty body under HTTP 200 is a failure whose error id is the HTTP status itself, so 200
  // here does not mean success; success is 1000.
  rows.push_back({"GroupEmptyBody", group, "GET", groupPath, nullptr, "errors", {"empty_body"}, "", "",
                  {{groupRsp, {-1}, 200}}, nullptr, "[ApiCallBack_] error code[200] strEventId[" + group + "]"});
  // Two messages from one failure: first the published notice without a path, then the answer on
  // the request's route, both with 10102.
  rows.push_back({"GroupSessionExpired", group, "GET", groupPath, nullptr, "errors", {"session_expired"}, "",
                  expired, {{expired, {-1}, 10102}, {groupRsp, {-1}, 10102}},
                  [](const std::vector<Expectation>& a) {
                    // The platform's text must be in both messages, so a listener that gets just
                    // the notice also learns the reason.
                    for (size_t i = 0; i < 2; ++i) {
                      const auto* error = RoadBodyOf<mt::TRestErrorInfo>(a, i, 0);
                      ASSERT_NE(error, nullptr);
                      EXPECT_EQ(error->errorinfo(), "session expired");
                    }
                  },
                  "[ApiCallBack_] xml error code[200] strEventId[" + group + "]"});
  // Covers exactly the three rows added last. A further row appended after the loop needs this
  // number changed too, or its route is loaded without the path it has to serve.
  for (size_t i = rows.size() - 3; i < rows.size(); ++i) rows[i].atPath = true;
  return rows;
}

TEST_P(RoadPlatformError, FrameAnswersTheFailure) { RunRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Errors, RoadPlatformError, ::testing::ValuesIn(RoadErrorRows()), RoadLabel);

// ---------------------------------------------------------------- the large organization

// 20,000 users of 40 departments (500 each: whole pages): 200 pages in
// order, then one "_Fin_Rsp". Each page carries its own department alone,
// though the department before it filled whole pages.
TEST_F(RoadPlatform, DepartmentDownloadOf20000UsersComesInOrder) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "road_platform_org.log");
  ASSERT_NO_FATAL_FAILURE(StartLoggedIn({}));
  // A route that is not among the defaults, so it is named here; it is loaded after the login,
  // over the main road's routes.
  ASSERT_TRUE(Fake().LoadRoutes("organization", {"dept_all_users_20000"}));
  Send(ev::Ev_MT_RestGetDepartmentAllUser_Req);
  // Four times the default limit, as 200 pages have to pass.
  const std::vector<Expectation> answers =
      AnswersUntil(ev::Ev_MT_RestGetDepartmentAllUser_Fin_Rsp, std::chrono::milliseconds(120000));
  // 20,000 users in pages of 100 make 200 pages, and the closing message is the one extra. Fatal,
  // because the loop and the last lines index up to 200.
  ASSERT_EQ(answers.size(), 201u);
  // Counts on through all the pages and is not reset, so a user lost, doubled or out of place
  // shows up at the first wrong id.
  size_t user = 0;
  for (size_t p = 0; p < 200; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    const Expectation& page = answers[p];
    ASSERT_EQ(page.Msg().GetMsgId(), ev::Ev_MT_RestGetDepartmentAllUser_Rsp);
    EXPECT_EQ(page.Msg().GetReqPath(), path_);
    EXPECT_EQ(RoadErrorId(page), 1000u);
    const auto* users = page.Msg().GetBody<mt::TMTWbParse_Quor_departmentUsers>(1);
    const auto* departments = page.Msg().GetBody<mt::TMTWbParse_Quor_Departments>(2);
    ASSERT_NE(users, nullptr);
    ASSERT_NE(departments, nullptr);
    // Fatal checks in these loops stop at the first wrong page; otherwise one shift in the order
    // would print thousands of failures.
    ASSERT_EQ(users->usernum(), 100u);
    ASSERT_EQ(users->user_size(), 100);
    // 500 users at 100 a page are 5 pages per department: pages 0 to 4 belong to 101, page 5
    // starts 102, and page 199 gives 101 + 39 = 140, the fortieth.
    const uint32_t department = 101 + static_cast<uint32_t>(p / 5);
    for (const auto& u : users->user()) {
      ++user;
      ASSERT_EQ(u.niid(), "u-niid-" + std::to_string(user));
      ASSERT_EQ(u.departmentid(), department);
    }
    ASSERT_EQ(departments->departmentnum(), 1u);
    // The list is measured as well as the count field, since a record left over from the previous
    // department could sit in the list while the count says 1.
    ASSERT_EQ(departments->department_size(), 1);
    EXPECT_EQ(departments->department(0).departmentid(), department);
  }
  EXPECT_EQ(user, 20000u);
  EXPECT_EQ(answers[200].Msg().GetMsgId(), ev::Ev_MT_RestGetDepartmentAllUser_Fin_Rsp);
  // The end carries no error record, so the peer recognizes it by name alone; it still needs the
  // route, or it would not reach the asking session.
  EXPECT_EQ(answers[200].Msg().GetBodyCount(), 0u);
  EXPECT_EQ(answers[200].Msg().GetReqPath(), path_);
  EXPECT_EQ(errors.Text(), "");
}

// 20,000 users of all user domains: 200 pages of 100 in order, one "_Fin_Rsp".
TEST_F(RoadPlatform, UserDomainUsersOf20000ComeInOrder) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "road_platform_org.log");
  ASSERT_NO_FATAL_FAILURE(StartLoggedIn({}));
  ASSERT_TRUE(Fake().LoadRoutes("organization", {"all_user_domain_users_20000"}));
  Send(ev::Ev_MT_RestGetAllUserDomainUser_Req);
  const std::vector<Expectation> answers =
      AnswersUntil(ev::Ev_MT_RestGetAllUserDomainUser_Fin_Rsp, std::chrono::milliseconds(120000));
  ASSERT_EQ(answers.size(), 201u);
  size_t user = 0;
  for (size_t p = 0; p < 200; ++p) {
    // These pages have two bodies: unlike the department download they bring no department record,
    // so the order of the users is all there is to follow.
    const auto* users = answers[p].Msg().GetBody<mt::TMTWbParse_Quor_departmentUsers>(1);
    ASSERT_NE(users, nullptr) << "page " << p;
    ASSERT_EQ(users->usernum(), 100u) << "page " << p;
    // The increment inside the macro is sound because gtest evaluates an assertion's arguments
    // once. On a mismatch the test ends at that user.
    for (const auto& u : users->user()) ASSERT_EQ(u.niid(), "ud-niid-" + std::to_string(++user));
  }
  EXPECT_EQ(answers[200].Msg().GetMsgId(), ev::Ev_MT_RestGetAllUserDomainUser_Fin_Rsp);
  EXPECT_EQ(errors.Text(), "");
}

// Two downloads queued back to back: each list whole on its own route, one
// after the other.
TEST_F(RoadPlatform, TwoDownloadsComeEachOnItsRouteOneAfterTheOther) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "road_platform_org.log");
  // The file's default routes are enough: they give the four pages with departments 101, 102 twice
  // and 103 that RoadCheckDepartmentAllUser describes, for both downloads.
  ASSERT_NO_FATAL_FAILURE(StartLoggedIn({"organization"}));
  // Differs from the fixture's path in the first hop alone, which is what tells the two lists
  // apart further down.
  const std::vector<std::string> second{"ui-8", "mtservice-1"};
  Send(ev::Ev_MT_RestGetDepartmentAllUser_Req);
  // Built by hand because the fixture's Send puts in its own session and path. The bus is not run
  // between the two requests, so the second is sent without waiting for an answer to the first.
  CMtMsg other;
  other.SetMsgId(ev::Ev_MT_RestGetDepartmentAllUser_Req);
  other.SetSessionId("ui-8");
  other.SetReqPath(second);
  peer_.Send(other);
  // Looks at the names of the waiting messages without taking them, so they are all still there,
  // in order, for the loop below. Two ends must be in: stopping at the first would leave the
  // second list unfinished.
  auto fins = [&] {
    const std::vector<std::string> names = peer_.PendingNames();
    return std::count(names.begin(), names.end(), ev::Ev_MT_RestGetDepartmentAllUser_Fin_Rsp) == 2;
  };
  // The task pauses on the virtual clock after a department page, so the clock has to be moved on
  // while waiting for the pages that follow.
  ASSERT_TRUE(roadtest::RoadRunPastOrgPauses(*bus_, fins, std::chrono::milliseconds(30000)));
  // First the task, then the bus: a message the task still posts while it finishes needs a further
  // run to reach the peer. With both done, a stray extra page would make the count below differ
  // from 10.
  RestOrgTaskWaitIdleForTest();
  bus_->RunUntilIdle();
  std::vector<std::vector<std::string>> routes;
  std::vector<std::string> names;
  // Names and routes grow together, so entry i of both describes the same message, in order of
  // arrival.
  for (const std::string& name : peer_.PendingNames()) {
    const Expectation got = peer_.Expect(name);
    routes.push_back(got.Msg().GetReqPath());
    names.push_back(name);
  }
  // 4 pages and the end of one list, then the same of the other.
  ASSERT_EQ(names.size(), 10u);
  for (size_t list = 0; list < 2; ++list) {
    for (size_t i = 0; i < 5; ++i) {
      // List 0 takes places 0 to 4 and list 1 places 5 to 9, with the ends at 4 and 9. Each place
      // is compared with the route at the start of its list, so a page of the other download in
      // between fails, even if the totals are right.
      const size_t at = list * 5 + i;
      EXPECT_EQ(names[at], i < 4 ? std::string(ev::Ev_MT_RestGetDepartmentAllUser_Rsp)
                                 : std::string(ev::Ev_MT_RestGetDepartmentAllUser_Fin_Rsp));
      EXPECT_EQ(routes[at], routes[list * 5]) << at;
    }
  }
  EXPECT_NE(routes[0], routes[5]);
  // Either download may go first; the test asks that one whole list has the fixture's path and the
  // other the second path, not which of them comes earlier.
  EXPECT_TRUE((routes[0] == path_ && routes[5] == second) || (routes[0] == second && routes[5] == path_));
  EXPECT_EQ(errors.Text(), "");
}

}  // namespace
}  // namespace road_platform_test
