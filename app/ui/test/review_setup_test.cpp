// A second look at the set-up's delayed steps: the sharing bubble's hide
// belongs to the meeting that showed it.
#include <gtest/gtest.h>

#include <memory>

#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/meetingpanel.h"
#include "orb/orbmodel.h"

namespace orbuitest {
namespace review_setup_test_local {

class ReviewSetupTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpMeetingWindow();
    if (HasFatalFailure()) return;
    drain();
  }
  void TearDown() override {
    TearDownMeetingPage();
  }
};

TEST_F(ReviewSetupTest, AnEarlierMeetingsBubbleHideLeavesTheNextMeetingsBubble) {
  OpenMeeting();
  view->showSharingBubbleView();
  advance(1'000);
  view->closeMeetingView();
  drain();
  EXPECT_TRUE(view->sharingBubbleView->isHidden()) << "closed with its meeting";
  OpenMeeting();
  advance(2'000);  // 3 s after the first bubble
  view->showSharingBubbleView();
  advance(2'500);  // the first meeting's 5 s are over
  EXPECT_FALSE(view->sharingBubbleView->isHidden());
  advance(2'500);  // the second's
  EXPECT_TRUE(view->sharingBubbleView->isHidden());
}

}  // namespace review_setup_test_local
}  // namespace orbuitest
