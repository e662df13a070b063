// The toolbar's data-conference button on the real meeting model: the step a
// click takes by the conference's state and the local role (read as the
// steps' log lines), and nothing while an end-meeting prompt is open.
#include <gtest/gtest.h>

#include <string>

#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_window_fixture.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace orbuitest {
namespace review_actions_local {

int ReviewActionsCountIn(const std::string& out, const std::string& text) {
  int n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++n;
  return n;
}

struct ReviewActionsDataCase {
  const char* what;
  bool joined;
  bool manager;
  const char* step;  // the one step the click takes
};

class ReviewActionsDataMeetingTest : public MeetingWithListFixture,
                                     public ::testing::WithParamInterface<ReviewActionsDataCase> {
 protected:
  void SetUp() override {
    SetUpMeetingWindow();
    if (HasFatalFailure()) return;
    window->setMainScreenFrameForTesting(QRect(0, 0, 1920, 1080));
    drain();
  }
  void TearDown() override {
    TearDownMeetingPage();
  }
  // The log of one click on tag 113.
  std::string ClickDataMeeting() {
    testing::internal::CaptureStderr();
    view->meetingTabBarViewController(view->meetingTabbarViewController, 0, 113);
    drain();
    return testing::internal::GetCapturedStderr();
  }
  static int Steps(const std::string& out, const char* step) {
    return ReviewActionsCountIn(out, std::string("MeetingViewController ") + step + "\n");
  }
};

TEST_P(ReviewActionsDataMeetingTest, TheClickTakesOneStepByStateAndRole) {
  const ReviewActionsDataCase& c = GetParam();
  model->meetingDetailData()->setIsManager(c.manager);
  OpenMeeting();
  model->meetingDetailData()->setIsDataMeetingJoined(c.joined);
  const std::string out = ClickDataMeeting();
  for (const char* step : {"createDataMeeting", "endDataMeeting", "exitDataMeeting"}) {
    EXPECT_EQ(Steps(out, step), std::string(step) == c.step ? 1 : 0) << c.what << ": " << step;
  }
}

TEST_P(ReviewActionsDataMeetingTest, AnOpenPromptDropsTheClick) {
  const ReviewActionsDataCase& c = GetParam();
  model->meetingDetailData()->setIsManager(c.manager);
  OpenMeeting();
  model->meetingDetailData()->setIsDataMeetingJoined(c.joined);
  view->endMeetingButtonClicked();
  ASSERT_TRUE(!view->confirmEndMeetingAlertView->isHidden() || !view->managerEndMeetingAlertView->isHidden());
  const std::string out = ClickDataMeeting();
  for (const char* step : {"createDataMeeting", "endDataMeeting", "exitDataMeeting"}) {
    EXPECT_EQ(Steps(out, step), 0) << c.what << ": " << step;
  }
}

INSTANTIATE_TEST_SUITE_P(
    ReviewActionsDataMeeting, ReviewActionsDataMeetingTest,
    ::testing::Values(ReviewActionsDataCase{"none joined, participant", false, false, "createDataMeeting"},
                      ReviewActionsDataCase{"none joined, chair", false, true, "createDataMeeting"},
                      ReviewActionsDataCase{"joined, chair", true, true, "endDataMeeting"},
                      ReviewActionsDataCase{"joined, participant", true, false, "exitDataMeeting"}),
    [](const ::testing::TestParamInfo<ReviewActionsDataCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace review_actions_local
}  // namespace orbuitest
