// The conference status in a meeting room on the loopback road (no media):
// asked for on the transparent channel, answered with the room's state and
// head count.

#include <gtest/gtest.h>

#include <string>

#include "frame_log.h"
#include "mtmsg/msgnames.h"
#include "room_fixture.h"
#include "rtcsvc_env.h"
#include "structconf.pb.h"

namespace roomtest {
namespace roomstatustest_local {

class RoomStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(room_.Up());
    log_ = std::make_unique<rtcsvctest::FrameLogCapture>(::testing::TempDir() + "room_status.log");
    room_.Svc().Subscribe({ev::Ev_MT_ConfStatus_Rsp});
    ASSERT_TRUE(room_.EnterMeeting());
  }
  void TearDown() override {
    if (log_ == nullptr) return;
    (void)log_->Finish();
    EXPECT_EQ(log_->Errors(), "");
  }

  RoomLoop room_{RoomOptions{.media = false}};
  std::unique_ptr<rtcsvctest::FrameLogCapture> log_;
};

TEST_F(RoomStatusTest, ConferenceStatusCarriesTheHeadCount) {
  room_.Svc().Send(ev::Ev_Mtpa_GetConfInfo_Req);
  mtbustest::Expectation status = room_.Svc().Await(ev::Ev_MT_ConfStatus_Rsp, roadtest::kRoadWait);
  ASSERT_TRUE(status.Found()) << room_.Server().Log();
  size_t asked = 0;
  for (const Json::Value& m : room_.Frames("custom_msg", 1)) {
    if (m["data"]["value"].asString().find("\"ConfStatusReq\"") != std::string::npos) ++asked;
  }
  EXPECT_EQ(asked, 1u);
  const auto* info = status.Msg().GetBody<mt::TMtConfInfo>(0);
  ASSERT_NE(info, nullptr);
  // C is in the meeting from the start, and this terminal: two.
  EXPECT_TRUE(info->has_audience_num());
  EXPECT_EQ(info->audience_num(), 2u);
  EXPECT_FALSE(info->is_all_init_dumb());
  EXPECT_FALSE(info->is_watermark());
  EXPECT_FALSE(info->is_banmtcancelmute());
}

}  // namespace roomstatustest_local
}  // namespace roomtest
