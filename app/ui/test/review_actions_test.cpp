// The toolbar's data-conference button on the real meeting model: the step a
// click takes by the conference's state and the local role (read as the
// prompt each step shows), and nothing while an end-meeting prompt is open.
#include <gtest/gtest.h>

#include <string>

#include "base/ndalertviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_window_fixture.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "whiteboard/window/whiteboardalerts.h"

namespace orbuitest {
namespace review_actions_local {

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
  // The step one click on tag 113 took, by the prompt it showed: the start
  // prompt, the manager's choice or the leave prompt ("" for none).
  std::string ClickDataMeeting() {
    const int alertsBefore = orbui::NDAlertViewController::shownCount();
    auto* manager = orbui::ManagerExitDataMeetingAlertViewController::shareInstance();
    manager->clearView();
    view->meetingTabBarViewController(view->meetingTabbarViewController, 0, 113);
    drain();
    std::string step;
    if (orbui::NDAlertViewController::shownCount() != alertsBefore) {
      const QString text = orbui::NDAlertViewController::lastShownText();
      if (text == QStringLiteral("是否开启数据协作")) step = "createDataMeeting";
      if (text == QStringLiteral("您确定退出数据协作吗？")) step = "exitDataMeeting";
    }
    if (manager->isShown()) step += "endDataMeeting";
    manager->clearView();
    orbui::OrbViewController::shareInstance<orbui::NDAlertViewController>()->disminssNDAlertViewController();
    return step;
  }
};

TEST_P(ReviewActionsDataMeetingTest, TheClickTakesOneStepByStateAndRole) {
  const ReviewActionsDataCase& c = GetParam();
  model->meetingDetailData()->setIsManager(c.manager);
  OpenMeeting();
  model->meetingDetailData()->setIsDataMeetingJoined(c.joined);
  EXPECT_EQ(ClickDataMeeting(), c.step) << c.what;
}

TEST_P(ReviewActionsDataMeetingTest, AnOpenPromptDropsTheClick) {
  const ReviewActionsDataCase& c = GetParam();
  model->meetingDetailData()->setIsManager(c.manager);
  OpenMeeting();
  model->meetingDetailData()->setIsDataMeetingJoined(c.joined);
  view->endMeetingButtonClicked();
  ASSERT_TRUE(!view->confirmEndMeetingAlertView->isHidden() || !view->managerEndMeetingAlertView->isHidden());
  EXPECT_EQ(ClickDataMeeting(), "") << c.what;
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
