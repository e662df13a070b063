// The older XML family's portrait download and confirmation, authentication
// mode and meeting list on the road: "rest" on the bus, logged in at the fake
// web API over HTTPS. Their answers go out without route, to the peer that
// subscribes them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "road_fixture.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace road_xmlapi_account_test {
namespace {

using roadtest::RoadErrorId;
using roadtest::RoadNames;
using roadtest::RoadRequestsAt;

// Each test calls Start, sends its request through the inherited Send, and gathers what peer_
// receives with AnswersUntil. It then compares the answer names in order and looks at the requests
// the fake server recorded, or at the file left on disk.
class RoadXmlApiAccount : public roadtest::RoadTest {
 protected:
  // A fatal assertion here leaves only this helper, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well. The answer names must be given before the
  // request goes out, and running the bus until idle lets the subscription take effect first.
  void Start(std::initializer_list<std::string_view> answers) {
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn({}));
    ASSERT_TRUE(Fake().LoadRoutes("xmlapi_account", {}, "", ""));
    peer_.Subscribe(answers);
    bus_->RunUntilIdle();
  }
  // The process id keeps test processes running side by side apart, and remove_all clears what an
  // earlier run with the same id left. The returned path ends in a slash, so callers append a file
  // name directly.
  static std::string Dir(const char* name) {
    const std::string dir = ::testing::TempDir() + "road_xmlapi_" + name + "_" + std::to_string(getpid()) + "/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }
};

TEST_F(RoadXmlApiAccount, MeetingListComesAsShortNotices) {
  // Created ahead of Start, so the check for empty text at the end covers the login too.
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "road_xmlapi_list.log");
  ASSERT_NO_FATAL_FAILURE(Start({ev::Ev_MT_RestGetMeetingShortRoom_Ntf, ev::Ev_MT_RestGetMeetingRoomId_Ntf,
                                 ev::Ev_MT_RestGetShortMeeting_Ntf, ev::Ev_MT_RestGetMeetingList_Fin_Ntf}));
  mt::TMTMeetingList list;
  list.set_startday("2026-12-21");
  list.set_endday("2026-12-28");
  list.set_count(20);
  Send(ev::Ev_MT_RestGetMeetingList_Req, &list);
  const auto answers = AnswersUntil(ev::Ev_MT_RestGetMeetingList_Fin_Ntf);
  const std::vector<std::string> expected = {ev::Ev_MT_RestGetMeetingShortRoom_Ntf, ev::Ev_MT_RestGetMeetingRoomId_Ntf,
                                             ev::Ev_MT_RestGetShortMeeting_Ntf, ev::Ev_MT_RestGetMeetingList_Fin_Ntf};
  // Comparing the whole vector checks order and count together: a missing, repeated or early
  // notice fails, and the Fin notice must come last.
  EXPECT_EQ(RoadNames(answers), expected);
  const auto seen = RoadRequestsAt(Fake().Requests(), "/meetingapi/meeting/list");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].query.find("startDay=2026-12-21"), std::string::npos);
  EXPECT_NE(seen[0].query.find("count=20"), std::string::npos);
  EXPECT_EQ(errors.Text(), "");
}

TEST_F(RoadXmlApiAccount, PortraitIsStoredWithModeSixHundred) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "road_xmlapi_portrait.log");
  ASSERT_NO_FATAL_FAILURE(Start({ev::Ev_MT_RestGetUserPortrait_Rsp}));
  const std::string dir = Dir("portrait");
  mt::TString where;
  where.set_value(dir);
  Send(ev::Ev_MT_RestSetPortraitPath_Cmd, &where);
  // No answer is awaited for the path command, so the bus is run until idle to have it handled
  // before the download is requested.
  bus_->RunUntilIdle();
  mt::TMTQueryPortrait query;
  query.set_mtportrait(mt::mtportrait64);
  query.set_portraitstr(Fake().BaseUrl() + "/portraits/alice64.jpg");
  // The name is given without an extension; the stored file is looked up below as alice.jpg.
  query.set_filename("alice");
  Send(ev::Ev_MT_RestGetUserPortrait_Req, &query);
  const auto answers = AnswersUntil(ev::Ev_MT_RestGetUserPortrait_Rsp);
  ASSERT_EQ(RoadNames(answers), std::vector<std::string>{ev::Ev_MT_RestGetUserPortrait_Rsp});
  EXPECT_EQ(RoadErrorId(answers[0]), 1000u);
  struct stat st = {};
  // lstat does not follow a symbolic link, so the mode and size checked are those of the entry
  // itself.
  ASSERT_EQ(::lstat((dir + "alice.jpg").c_str(), &st), 0);
  // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 28);
  EXPECT_EQ(errors.Text(), "");
}

TEST_F(RoadXmlApiAccount, ConfirmPortraitUploadsTheFileAndAuthModeAnswers) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "road_xmlapi_upload.log");
  ASSERT_NO_FATAL_FAILURE(Start({ev::Ev_MT_RestMotifyUserPortrait_Rsp, ev::Ev_MT_RestSetAuthMode_Rsp}));
  const std::string dir = Dir("upload");
  { std::ofstream(dir + "me.jpg", std::ios::binary) << "jpeg-bytes"; }
  mt::TMTModifyPortrait modify;
  modify.set_x1(1);
  modify.set_y1(2);
  modify.set_width(64);
  modify.set_heith(64);
  modify.set_path(dir + "me.jpg");
  Send(ev::Ev_MT_RestMotifyUserPortrait_Req, &modify);
  auto answers = AnswersUntil(ev::Ev_MT_RestMotifyUserPortrait_Rsp);
  ASSERT_EQ(RoadNames(answers), std::vector<std::string>{ev::Ev_MT_RestMotifyUserPortrait_Rsp});
  EXPECT_EQ(RoadErrorId(answers[0]), 1000u);
  const auto uploads = RoadRequestsAt(Fake().Requests(), "/api5/users/confirmPortrait");
  ASSERT_EQ(uploads.size(), 1u);
  // The file part is recognised by having a file name and a size of 10, the length of
  // "jpeg-bytes", whatever its position among the parts.
  bool file = false;
  for (const webapitest::FakePart& part : uploads[0].parts) {
    if (part.size == 10 && !part.filename.empty()) file = true;
  }
  EXPECT_TRUE(file);

  mt::TMTSetAuthMode mode;
  mode.set_jid("alice@org.example");
  mode.set_authmode(2);
  // This second request reuses the same login and subscriptions, and is told apart by its own
  // answer name.
  Send(ev::Ev_MT_RestSetAuthMode_Req, &mode);
  answers = AnswersUntil(ev::Ev_MT_RestSetAuthMode_Rsp);
  ASSERT_EQ(RoadNames(answers), std::vector<std::string>{ev::Ev_MT_RestSetAuthMode_Rsp});
  EXPECT_EQ(RoadErrorId(answers[0]), 1000u);
  const auto auth = RoadRequestsAt(Fake().Requests(), "/api/ams/setAuthMode");
  ASSERT_EQ(auth.size(), 1u);
  EXPECT_NE(auth[0].query.find("authMode=2"), std::string::npos);
  EXPECT_EQ(errors.Text(), "");
}

}  // namespace
}  // namespace road_xmlapi_account_test
