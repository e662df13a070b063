// A second look at the small-video list's side of the meeting view: a row
// taken to full screen first puts the window back to its standard size (the
// frame it comes back to) and goes through the window's own change.
#include <gtest/gtest.h>

#include <vector>

#include "meeting_paging_fixture.h"

namespace orbuitest {
namespace review_paging_test_local {

class ReviewPagingTest : public MeetingPagingFixture {
 protected:
  void TearDown() override {
    if (window != nullptr && window->isInFullScreenState()) {
      window->toggleFullScreen();
      Settle(false);
    }
    MeetingPagingFixture::TearDown();
  }
  // The transition and its notices done (leaving ends 50 ms after the
  // desktop's last resize).
  bool Settle(bool full) {
    for (int round = 0; round < 50; ++round) {
      waitForQtEvents(10);
      drain();
      if (!window->getFullScreenStateChange() && view->isFullScreen == full && window->isInFullScreenState() == full) {
        return true;
      }
      if (window->isWillExistFullScreen) advance(50);
    }
    return false;
  }
};

TEST_F(ReviewPagingTest, FullScreenByRowEntersTheWindowsFullScreen) {
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(4);
  Reload();
  ASSERT_FALSE(window->isInFullScreenState());
  const QRect before = window->geometry();
  window->setGeometry(before.x(), before.y(), 1200, 800);
  drain();
  view->changeVideoToFullScreenWithRow(2);
  EXPECT_TRUE(window->isInFullScreenState());
  EXPECT_TRUE(Settle(true));
  EXPECT_TRUE(view->isFullScreen);
  EXPECT_EQ(view->bigVideoViewData, played[2]);
  // Once in full screen a second row does nothing.
  view->changeVideoToFullScreenWithRow(1);
  drain();
  EXPECT_TRUE(window->isInFullScreenState());
  EXPECT_EQ(view->bigVideoViewData, played[2]);
  // Back at the standard size, not at the 1200 x 800 of before.
  window->toggleFullScreen();
  ASSERT_TRUE(Settle(false));
  EXPECT_EQ(window->size(), QSize(orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight));
}

}  // namespace review_paging_test_local
}  // namespace orbuitest
