// The feedback chain of the operations API against the fake web-API server:
// the attachment (a real file) uploaded as a multipart part with the token in
// a header, its 201 answer turned into the feedback request, the feedback's
// outcome to every subscriber; a refused upload; a file that is not regular.
// And the virtual-room list and a conference's terminals on their routes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "mtlog/mtlog.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "rest_common.h"
#include "road_fixture.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

using roadtest::RoadRequestsAt;
using roadtest::RoadTest;

class RoadVconfOps : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    file_ = ::testing::TempDir() + "road_feedback_" + std::to_string(::getpid()) + ".log";
    std::ofstream out(file_, std::ios::binary);
    for (int i = 0; i < 200; ++i) out << "line " << i << " of the terminal log\n";
  }
  void TearDown() override {
    std::remove(file_.c_str());
    RoadTest::TearDown();
  }
  mt::TMTFeedbackParam Feedback(const std::string& path) const {
    mt::TMTFeedbackParam feedback;
    feedback.set_content("the camera froze");
    feedback.set_upload_log(true);
    feedback.set_file_path(path);
    return feedback;
  }
  // Asks the upload of the fixture's file with a feedback; the chain's final
  // answer, which every subscriber gets.
  mtbustest::Expectation UploadAndAwaitFeedback() {
    peer_.Subscribe({ev::Ev_MT_CreateTerminalFeedback_Rsp});
    bus_->RunUntilIdle();
    const mt::TMTFeedbackParam feedback = Feedback(file_);
    Send(ev::Ev_MT_RestUploadFile_Req, &feedback);
    return peer_.Await(ev::Ev_MT_CreateTerminalFeedback_Rsp, std::chrono::milliseconds(15000));
  }
  std::string file_;
};

off_t RoadFileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST_F(RoadVconfOps, UploadThenFeedback) {
  ASSERT_NO_FATAL_FAILURE(StartLoggedIn({"vconf_ops"}));
  const mtbustest::Expectation done = UploadAndAwaitFeedback();
  ASSERT_TRUE(done.Found());
  ASSERT_EQ(done.Msg().GetBodyCount(), 2u);
  EXPECT_TRUE(done.Msg().GetBody<mt::TBOOL32>(0)->value());
  ASSERT_NE(done.Msg().GetBody<mt::TString>(1), nullptr);
  EXPECT_EQ(done.Msg().GetBody<mt::TString>(1)->value(), "fb-77");

  const auto seen = Fake().Requests();
  const auto uploads = RoadRequestsAt(seen, "/api/v1/ops/files/");
  ASSERT_EQ(uploads.size(), 1u);
  const webapitest::FakeRequest& up = uploads[0];
  EXPECT_EQ(up.method, "POST");
  EXPECT_EQ(up.Header("X-Account-Token"), roadtest::kRoadToken);
  EXPECT_EQ(up.query.find(roadtest::kRoadToken), std::string::npos);
  ASSERT_EQ(up.parts.size(), 1u);
  EXPECT_EQ(up.parts[0].name, "file");
  EXPECT_EQ(up.parts[0].filename, file_.substr(file_.rfind('/') + 1));
  EXPECT_EQ(static_cast<off_t>(up.parts[0].size), RoadFileSize(file_));

  const auto feedbacks = RoadRequestsAt(seen, "/api/v1/ops/mt/feedback/");
  ASSERT_EQ(feedbacks.size(), 1u);
  const webapitest::FakeRequest& fb = feedbacks[0];
  EXPECT_EQ(fb.method, "POST");
  EXPECT_EQ(fb.Header("X-Account-Token"), roadtest::kRoadToken);
  EXPECT_NE(fb.body.find("file_id=f-3c1a"), std::string::npos) << fb.body;
  EXPECT_NE(fb.body.find("file_size=5120"), std::string::npos) << fb.body;
  EXPECT_NE(fb.body.find("content=the%20camera%20froze"), std::string::npos) << fb.body;
  EXPECT_EQ(fb.body.find(roadtest::kRoadToken), std::string::npos);
}

TEST_F(RoadVconfOps, RefusedUploadSendsNoFeedback) {
  ASSERT_NO_FATAL_FAILURE(StartLoggedIn({}));
  ASSERT_TRUE(Fake().LoadRoutes("vconf_ops", {"upload_refused", "feedback"}));
  const mtbustest::Expectation done = UploadAndAwaitFeedback();
  ASSERT_TRUE(done.Found());
  EXPECT_FALSE(done.Msg().GetBody<mt::TBOOL32>(0)->value());
  ASSERT_NE(done.Msg().GetBody<mt::TU32>(1), nullptr);
  EXPECT_EQ(done.Msg().GetBody<mt::TU32>(1)->value(), 30001u);
  EXPECT_TRUE(RoadRequestsAt(Fake().Requests(), "/api/v1/ops/mt/feedback/").empty());
}

// A feedback without a log upload is its record alone: the platform gets
// its text and the outcome reaches every subscriber. The body-less request
// that ends a pending feedback (the terminal service sends one after every
// feedback answer) sends nothing and is answered by nothing, so the two
// cannot keep each other going.
TEST_F(RoadVconfOps, PlainFeedbackIsSentAndItsEndMarkIsQuiet) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "road_vconf_plain.log");
  ASSERT_NO_FATAL_FAILURE(StartLoggedIn({"vconf_ops"}));
  peer_.Subscribe({ev::Ev_MT_CreateTerminalFeedback_Rsp});
  bus_->RunUntilIdle();
  mt::TMTFeedbackParam feedback;
  feedback.set_content("the picture froze");
  feedback.set_upload_log(false);
  Send(ev::Ev_MT_CreateTerminalFeedback_Req, &feedback);
  const mtbustest::Expectation done =
      peer_.Await(ev::Ev_MT_CreateTerminalFeedback_Rsp, std::chrono::milliseconds(15000));
  ASSERT_TRUE(done.Found());
  ASSERT_EQ(done.Msg().GetBodyCount(), 2u);
  EXPECT_TRUE(done.Msg().GetBody<mt::TBOOL32>(0)->value());
  ASSERT_NE(done.Msg().GetBody<mt::TString>(1), nullptr);
  EXPECT_EQ(done.Msg().GetBody<mt::TString>(1)->value(), "fb-77");
  const auto feedbacks = RoadRequestsAt(Fake().Requests(), "/api/v1/ops/mt/feedback/");
  ASSERT_EQ(feedbacks.size(), 1u);
  EXPECT_EQ(feedbacks[0].method, "POST");
  EXPECT_EQ(feedbacks[0].Header("X-Account-Token"), roadtest::kRoadToken);
  EXPECT_NE(feedbacks[0].body.find("content=the%20picture%20froze"), std::string::npos) << feedbacks[0].body;
  EXPECT_EQ(feedbacks[0].body.find("file_id"), std::string::npos) << feedbacks[0].body;
  EXPECT_TRUE(RoadRequestsAt(Fake().Requests(), "/api/v1/ops/files/").empty());

  Send(ev::Ev_MT_CreateTerminalFeedback_Req);
  bus_->RunUntilIdle();
  peer_.ExpectNone(ev::Ev_MT_CreateTerminalFeedback_Rsp);
  EXPECT_EQ(RoadRequestsAt(Fake().Requests(), "/api/v1/ops/mt/feedback/").size(), 1u);
  EXPECT_EQ(errors.NewLines(kRestModule), "");
}

// Only a regular file is uploaded: a folder, a link and a missing file are
// answered at once on the request's route, and nothing is sent.
TEST_F(RoadVconfOps, UploadOfNoRegularFileIsRefused) {
  const std::string link = file_ + ".lnk";
  ASSERT_EQ(::symlink(file_.c_str(), link.c_str()), 0);
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "road_vconf_refused.log");
  ASSERT_NO_FATAL_FAILURE(StartLoggedIn({"vconf_ops"}));
  for (const std::string& path : {::testing::TempDir(), link, file_ + ".missing"}) {
    SCOPED_TRACE(path);
    const mt::TMTFeedbackParam feedback = Feedback(path);
    Send(ev::Ev_MT_RestUploadFile_Req, &feedback);
    EXPECT_EQ(roadtest::RoadErrorId(AwaitAnswer(ev::Ev_MT_RestUploadFile_Rsp)), 10000u);
  }
  ::unlink(link.c_str());
  EXPECT_TRUE(RoadRequestsAt(Fake().Requests(), "/api/v1/ops/files/").empty());
  const std::string lines = errors.NewLines(kRestModule);
  EXPECT_NE(lines.find("Ev_MT_RestUploadFile_Req not sent: not a regular file"), std::string::npos) << lines;
}

TEST_F(RoadVconfOps, RoomListAndTerminalsOnTheirRoutes) {
  ASSERT_NO_FATAL_FAILURE(StartLoggedIn({"vconf_ops"}));
  mt::TMTVConfListReq list;
  list.set_count(10);
  Send(ev::Ev_MT_RestGetVConfList_Req, &list);
  const auto rooms = AnswersUntil(ev::Ev_MT_RestGetVConfList_Fin_Rsp);
  EXPECT_EQ(roadtest::RoadNames(rooms), (std::vector<std::string>{ev::Ev_MT_RestGetVConfList_Rsp,
                                                                   ev::Ev_MT_RestGetVConfList_Rsp,
                                                                   ev::Ev_MT_RestGetVConfList_Fin_Rsp}));
  ASSERT_EQ(rooms.size(), 3u);
  EXPECT_EQ(roadtest::RoadListSize(rooms[0], 1), 4);
  EXPECT_EQ(roadtest::RoadListSize(rooms[1], 1), 1);

  mt::TString conf;
  conf.set_value("c-100");
  Send(ev::Ev_MT_RestGetConfTerminalList_Req, &conf);
  const auto mts = AnswersUntil(ev::Ev_MT_RestGetConfTerminalList_Fin_Rsp);
  ASSERT_EQ(roadtest::RoadNames(mts), (std::vector<std::string>{ev::Ev_MT_RestGetConfTerminalList_Rsp,
                                                                 ev::Ev_MT_RestGetConfTerminalList_Fin_Rsp}));
  EXPECT_EQ(roadtest::RoadErrorId(mts[0]), 1000u);
  EXPECT_EQ(roadtest::RoadListSize(mts[0], 1), 1);

  const auto seen = Fake().Requests();
  const auto listed = RoadRequestsAt(seen, "/api/v1/mc/virtual_meeting_rooms");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_NE(listed[0].query.find("count=10"), std::string::npos);
  const auto asked = RoadRequestsAt(seen, "/api/v1/vc/mts");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].query, "conf_id=c-100");
  EXPECT_EQ(asked[0].Header("X-Account-Token"), roadtest::kRoadToken);
}

}  // namespace
