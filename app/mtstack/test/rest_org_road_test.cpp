// The platform's organization and templates over the whole stack, after the
// login at the address server and the platform login: the desktop session's
// download of all departments with all their users (20,000 users) comes
// back through the terminal service's bridge in pages, in order, closed by
// one final answer, to that session alone; a personal template the session
// adds is announced to a second session that subscribed to the notice. The
// run logs no ERROR line.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace rest_org_road_test {
namespace {

using mtbustest::Expectation;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

// The download of 20,000 users: its parse and 200 pages through the bridge
// and the gateway.
constexpr std::chrono::milliseconds kOrgDownloadWait = std::chrono::seconds(120);

// 20,000 users in 40 departments of 500: 200 pages of 100 users, the users
// in the platform's order, each page with its own department; then
// one final answer. The other session gets none of it.
TEST(RestOrgRoad, DepartmentDownloadOf20000UsersReachesTheSessionInOrder) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  ASSERT_TRUE(stack.Web().LoadRoutes("organization", {"dept_all_users_20000"}));
  mtapitest::ApiSession& session = stack.Session();
  mtapitest::ApiSession& other = stack.Other();
  stack.SignedIn();
  if (HasFatalFailure()) return;

  session.Send(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Req);
  ASSERT_TRUE(session.WaitFor(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Fin_Rsp, kOrgDownloadWait).has_value())
      << "no final answer of the download";
  size_t pages = 0;
  size_t user = 0;
  while (true) {
    const std::vector<std::string> pending = session.PendingNames();
    if (std::find(pending.begin(), pending.end(), ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp) == pending.end()) break;
    Expectation page = session.Prepone(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp);
    ASSERT_TRUE(page.Found());
    SCOPED_TRACE("page " + std::to_string(pages));
    EXPECT_EQ(WholeStack::RestErrorId(page), 1000u);
    const auto* users = page.Msg().GetBody<mt::TMTWbParse_Quor_departmentUsers>(1);
    const auto* departments = page.Msg().GetBody<mt::TMTWbParse_Quor_Departments>(2);
    ASSERT_NE(users, nullptr);
    ASSERT_NE(departments, nullptr);
    ASSERT_EQ(users->usernum(), 100u);
    ASSERT_EQ(users->user_size(), 100);
    const uint32_t department = 101 + static_cast<uint32_t>(pages / 5);
    for (const mt::TMTWbParse_Quor_User& u : users->user()) {
      ++user;
      ASSERT_EQ(u.niid(), "u-niid-" + std::to_string(user));
      ASSERT_EQ(u.departmentid(), department);
    }
    ASSERT_GE(departments->department_size(), 1);
    EXPECT_EQ(departments->department(departments->department_size() - 1).departmentid(), department);
    ++pages;
  }
  EXPECT_EQ(pages, 200u);
  EXPECT_EQ(user, 20000u);
  stack.Bus().RunUntilIdle();
  session.ExpectNone(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Fin_Rsp);  // one final answer
  other.ExpectNone(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp);
  other.ExpectNone(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Fin_Rsp);
  size_t downloads = 0;
  for (const webapitest::FakeRequest& r : stack.Web().Requests()) {
    if (r.path == "/api5/department/allDepartmentsAndUsers") ++downloads;
  }
  EXPECT_EQ(downloads, 1u);
  stack.ExpectNoErrorLines();
  EXPECT_EQ(stack.StopAll(), 0);
}

// The session adds a personal template: its answer (the template's id)
// comes to it, and the platform's notice of the new template to the second
// session, which subscribed to it.
TEST(RestOrgRoad, PersonalTemplateAddIsAnnouncedToASecondSubscriber) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  ASSERT_TRUE(stack.Web().LoadRoutes("templates"));
  mtapitest::ApiSession& session = stack.Session();
  mtapitest::ApiSession& other = stack.Other();
  stack.SignedIn();
  if (HasFatalFailure()) return;

  other.Subscribe({ev::Ev_MT_BLL_RestAddPersonalTemplate_Ntf});
  mt::TMTPerTemplate added;
  added.set_name("Weekly review");
  added.set_duration(90);
  added.set_bitrate(2048);
  session.Send(ev::Ev_MT_BLL_RestAddPersonalTemplate_Req, added);

  Expectation answer = session.Await(ev::Ev_MT_BLL_RestAddPersonalTemplate_Rsp, kWait);
  ASSERT_TRUE(answer.Found()) << "no answer of the addition";
  EXPECT_EQ(WholeStack::RestErrorId(answer), 1000u);
  const auto* id = answer.Msg().GetBody<mt::TU32>(1);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->value(), 77u);
  Expectation notice = other.Await(ev::Ev_MT_BLL_RestAddPersonalTemplate_Ntf, kWait);
  ASSERT_TRUE(notice.Found()) << "the second session got no notice";
  const auto* noticed = notice.Msg().GetBody<mt::TU32>(0);
  ASSERT_NE(noticed, nullptr);
  EXPECT_EQ(noticed->value(), 77u);
  stack.Bus().RunUntilIdle();
  session.ExpectNone(ev::Ev_MT_BLL_RestAddPersonalTemplate_Ntf);  // it did not subscribe
  other.ExpectNone(ev::Ev_MT_BLL_RestAddPersonalTemplate_Rsp);
  size_t adds = 0;
  for (const webapitest::FakeRequest& r : stack.Web().Requests()) {
    if (r.path == "/meetingapi/personalTemplate/add") {
      ++adds;
      EXPECT_EQ(r.method, "POST");
      EXPECT_NE(r.body.find("Weekly"), std::string::npos) << r.body;
    }
  }
  EXPECT_EQ(adds, 1u);
  stack.ExpectNoErrorLines();
  EXPECT_EQ(stack.StopAll(), 0);
}

}  // namespace
}  // namespace rest_org_road_test
