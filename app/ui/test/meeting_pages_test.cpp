// The speaker layout's pages on the whole road of the view: the members come
// from the conference's online list into the real meeting model, the model's
// played-streams block hops to the main queue and the view lays the video
// area out again: one member is the big video alone (no list pages), six
// fill one page of five beside the big video, seven need two.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_window_fixture.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace orbuitest {
namespace {

using orbui::MeetingViewController;
using orbui::MeetingWindowController;

struct MeetwinPagesCase {
  int members;
  int pages;
};

class MeetingPagesTest : public MeetingWindowFixture, public ::testing::WithParamInterface<MeetwinPagesCase> {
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

TEST_P(MeetingPagesTest, SpeakerPagesFollowTheMembers) {
  const MeetwinPagesCase& c = GetParam();
  orb::OrbModel::setIsInMeeting(true);
  window->showWindow();
  view->initMeetingViewWithType(0);
  advance(1'000);  // the first layout, 1 s after the start
  Feed(2049, TMtId_Api{1, 1});
  drain();
  std::vector<TMTEntityInfo_Api> entries;
  for (int i = 0; i < c.members; ++i) {
    const uint32_t ter = static_cast<uint32_t>(2 + i);
    entries.push_back(orbmeetingtest::Entity(1, ter, std::to_string(2000 + ter), "member " + std::to_string(ter)));
  }
  FeedEntities(2051, entries);
  drain();
  ASSERT_EQ(model->meetingMemberArray().size(), static_cast<size_t>(c.members));
  model->playedRtcStreamsUpdateBlock_.raise();
  drain();
  EXPECT_EQ(view->speakerViewTotalPage, c.pages);
  EXPECT_LE(view->speakerViewCurrentPage, c.pages == 0 ? 0 : c.pages - 1);
}

INSTANTIATE_TEST_SUITE_P(Members, MeetingPagesTest,
                         ::testing::Values(MeetwinPagesCase{1, 0}, MeetwinPagesCase{6, 1}, MeetwinPagesCase{7, 2}));

}  // namespace
}  // namespace orbuitest
