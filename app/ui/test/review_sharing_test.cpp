// The sharing panel over the shared screen: where the toolbar shows nothing
// the pointer reaches the screen, also after the recording badge left it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRegion>
#include <cstring>

#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_sharing_fixture.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/recstatusviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "mtapi/apistruct_structconf.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace orbuitest {
namespace review_sharing_test_local {

using orbui::MeetingSharingViewController;
using orbui::MeetingSharingWindowController;
using orbui::RecStatusViewController;

class ReviewSharingTest : public MeetingSharingFixture {
 protected:
  void SetUp() override {
    MeetingSharingFixture::SetUp();
    if (HasFatalFailure()) return;
    ClearPosted();
  }
  // The share button, the prompt's confirm and the conference's report
  // that the content stream goes out (2040).
  void StartSharing() {
    view->meetingTabBarViewController(view->meetingTabbarViewController, 0, 105);
    drain();
    ASSERT_FALSE(view->confirmShareScreenAlertView->isHidden());
    view->confirmShareScreenButton->click();
    drain();
    TMtAssVidStatusList_Api list;
    std::memset(&list, 0, sizeof list);
    list.byAssVidStatusNum = 1;
    list.atAssVidStatus[0].emChanState = 1;
    Feed(2040, list);
    drain();
    ASSERT_TRUE(model->meetingDetailData()->isSharing());
    ASSERT_NE(view->meetingSharingPanel, nullptr);
  }
};

TEST_F(ReviewSharingTest, TheBadgeLeavingTheToolbarGivesItsPlaceBackToTheScreen) {
  StartSharing();
  if (HasFatalFailure()) return;
  auto* badge = RecStatusViewController::shareInstance();
  view->startToRecord();
  drain();
  ASSERT_EQ(badge->parentWidget(), MeetingSharingViewController::shareInstance());
  const QPoint badgeCentre = badge->geometry().center();
  EXPECT_TRUE(view->meetingSharingPanel->mask().contains(badgeCentre));

  // The recording ends (here: its start failed): the badge goes.
  badge->hideRecStatusView();
  drain();
  ASSERT_EQ(badge->parentWidget(), nullptr);
  EXPECT_FALSE(view->meetingSharingPanel->mask().isEmpty());
  EXPECT_FALSE(view->meetingSharingPanel->mask().contains(badgeCentre));
  EXPECT_TRUE(view->meetingSharingPanel->mask().contains(
      MeetingSharingViewController::shareInstance()->speakerLabel->geometry().center()));
}

}  // namespace review_sharing_test_local
}  // namespace orbuitest
