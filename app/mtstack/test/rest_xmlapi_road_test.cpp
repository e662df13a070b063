// The older XML family over the whole stack, after the sign-in: the desktop
// session's meeting list comes back as the short notices closed by the list's
// "_Fin_Ntf", and its portrait download lands in the directory it set, as a
// file of mode 0600. The answers of this family go out without route, so the
// session subscribes to them. The run logs no ERROR line.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "mtmsg/msgnames.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace rest_xmlapi_road_test {
namespace {

using mtbustest::Expectation;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

TEST(RestXmlApiRoad, MeetingListAndPortraitReachTheSession) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  ASSERT_TRUE(stack.Web().LoadRoutes("xmlapi_account"));
  mtapitest::ApiSession& session = stack.Session();
  stack.SignedIn();
  if (HasFatalFailure()) return;
  session.Subscribe({ev::Ev_MT_BLL_RestGetShortMeeting_Ntf, ev::Ev_MT_BLL_RestGetMeetingList_Fin_Ntf,
                     ev::Ev_MT_BLL_RestGetUserPortrait_Rsp});

  mt::TMTMeetingList list;
  list.set_startday("2026-12-21");
  list.set_endday("2026-12-28");
  list.set_count(20);
  session.Send(ev::Ev_MT_BLL_RestGetMeetingList_Req, list);
  Expectation meetings = session.Await(ev::Ev_MT_BLL_RestGetShortMeeting_Ntf, kWait);
  ASSERT_TRUE(meetings.Found()) << "no short meetings";
  const auto* page = meetings.Msg().GetBody<mt::TMTShortMeetings>(0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->items_size(), 1);
  EXPECT_EQ(page->items(0).id(), 301u);
  ASSERT_TRUE(session.Await(ev::Ev_MT_BLL_RestGetMeetingList_Fin_Ntf, kWait).Found()) << "no closing notice";

  const std::string dir =
      ::testing::TempDir() + "rest_xmlapi_road_" + std::to_string(getpid()) + "/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  mt::TString where;
  where.set_value(dir);
  session.Send(ev::Ev_MT_BLL_RestSetPortraitPath_Cmd, where);
  stack.Bus().RunUntilIdle();
  mt::TMTQueryPortrait query;
  query.set_mtportrait(mt::mtportrait64);
  query.set_portraitstr(stack.Web().BaseUrl() + "/portraits/alice64.jpg");
  query.set_filename("alice");
  session.Send(ev::Ev_MT_BLL_RestGetUserPortrait_Req, query);
  Expectation portrait = session.Await(ev::Ev_MT_BLL_RestGetUserPortrait_Rsp, kWait);
  ASSERT_TRUE(portrait.Found()) << "no portrait answer";
  EXPECT_EQ(WholeStack::RestErrorId(portrait), 1000u);
  struct stat st = {};
  ASSERT_EQ(::lstat((dir + "alice.jpg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 28);
  stack.ExpectNoErrorLines();
  EXPECT_EQ(stack.StopAll(), 0);
}

}  // namespace
}  // namespace rest_xmlapi_road_test
