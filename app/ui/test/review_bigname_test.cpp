// The big video's name when the member is known only after its picture: the
// conference's stream list and the bridge's track come first, the member's
// notification later. The big tile takes the member's name then, on its
// caption, its accessible name and the big video's logo.
#include <gtest/gtest.h>

#include <QLabel>
#include <QString>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "gallery_frame_steps.h"
#include "gui_fixture.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_fixture.h"
#include "meeting_window_fixture.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "orb/orbmodel.h"
#include "video/videotile.h"
#include "video_ring_fixture.h"

namespace orbuitest {
namespace review_bigname_local {

using galleryframes::TileOf;

constexpr uint32_t kReviewBigNameRoomMcu = 192;
constexpr uint32_t kReviewBigNameTer = 3;

// The program's ring bridge for these tests (kept open, as the panels' own).
videotest::RingBridge& ReviewBigNameBridge() {
  static videotest::RingBridge* bridge = new videotest::RingBridge();
  return *bridge;
}

struct ReviewBigNameCase {
  const char* what;
  // The own terminal is known only after the online list (2051 then 2049):
  // the list waits for it.
  bool onlineListFirst;
};

void PrintTo(const ReviewBigNameCase& c, std::ostream* os) { *os << c.what; }

class ReviewBigNameTest : public MeetingWindowFixture, public ::testing::WithParamInterface<ReviewBigNameCase> {
 protected:
  void SetUp() override {
    SetUpMeetingWindow();
    if (HasFatalFailure()) return;
    window->setMainScreenFrameForTesting(QRect(0, 0, 1920, 1080));
    orb::OrbModel::setIsInMeeting(true);
    window->setGeometry(488, 167, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight);
    window->showWindow();
    view->initMeetingViewWithType(0);
    advance(3'000);
  }
  void TearDown() override {
    {
      std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
      model->playedRtcStreamsArray_.clear();
      model->playedRtcStreamsUIArray_.clear();
    }
    TearDownMeetingPage();
  }

  // The conference's stream list holds terminal 3's video "v3"; its view is
  // a tile over the test's ring, then the bridge gives its track.
  orb::RtcStreamDataPtr PlayTerminal3() {
    FeedStreams(2273, {orbmeetingtest::Stream("v3", kReviewBigNameRoomMcu, kReviewBigNameTer, false)});
    drain();
    const orb::RtcStreamDataPtr entry = model->getRtcStreamDataByMcuId(kReviewBigNameRoomMcu, kReviewBigNameTer);
    if (!entry || !entry->videoData()) return nullptr;
    entry->videoData()->setRtcGLVideoView(factory_.makeVideoView(orb::VideoViewFactory::Renderer::kMetal));
    EXPECT_TRUE(rtc->Bridge()->didReceiveRemoteVideoTrack(*rtc, videotest::RingBridge::videoTrack("vt3"), "v3"));
    drain();
    return entry;
  }
  static TMTEntityInfo_Api Terminal3() {
    return orbmeetingtest::Entity(kReviewBigNameRoomMcu, kReviewBigNameTer, "3003", "terminal 3");
  }

  videotest::RingBridge& bridge_ = ReviewBigNameBridge();
  orbui::QtVideoViewFactory factory_{bridge_.source()};
};

TEST_P(ReviewBigNameTest, TheBigTileTakesTheNameOfAMemberKnownAfterItsPicture) {
  const ReviewBigNameCase& c = GetParam();
  const TMtId_Api me{1, 1};
  if (!c.onlineListFirst) model->setMyMeetingMemberId(me);

  const orb::RtcStreamDataPtr entry = PlayTerminal3();
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(view->bigVideoViewData, entry);
  orbui::VideoTile* tile = TileOf(entry);
  ASSERT_NE(tile, nullptr);
  ASSERT_EQ(tile->parentWidget(), view->bigVideoView);
  EXPECT_EQ(tile->track()->trackId, "vt3");
  EXPECT_EQ(tile->memberName(), QString());
  EXPECT_EQ(tile->accessibleName(), QString());

  ClearPosted();
  FeedEntities(2051, {Terminal3()});
  drain();
  if (c.onlineListFirst) {
    // Waiting until the own terminal is known, which takes it.
    EXPECT_EQ(tile->memberName(), QString());
    Feed(2049, me);
    drain();
    EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_GetRangeTer_Req), 0);
  }

  EXPECT_EQ(view->bigVideoViewData, entry);
  EXPECT_EQ(tile->parentWidget(), view->bigVideoView);
  EXPECT_EQ(entry->nameText(), "terminal 3");
  EXPECT_EQ(tile->memberName(), QStringLiteral("terminal 3"));
  EXPECT_EQ(tile->accessibleName(), QStringLiteral("terminal 3"));
  EXPECT_EQ(view->bigVideoLogoNameLabel->text(), QStringLiteral("terminal 3"));
}

INSTANTIATE_TEST_SUITE_P(Orders, ReviewBigNameTest,
                         ::testing::Values(ReviewBigNameCase{"online list after the track", false},
                                           ReviewBigNameCase{"online list before the own terminal", true}));

}  // namespace review_bigname_local
}  // namespace orbuitest
