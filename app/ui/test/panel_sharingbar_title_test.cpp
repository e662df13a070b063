// The sharing toolbar's title with its 1 s tick, the 5 s auto-hide and what
// brings the bar back, and the collapsed list bar's expand button (4 s), on
// the real meeting window during a share, on the manual clock.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "orb/timeutil.h"
#include "panel_sharingbar_fixture.h"

namespace orbuitest {
namespace {

QString SharingBarTime(int64_t seconds) {
  return QString::fromStdString(orb::TimeUtil::getTimeStringWithDurationSeconds(seconds));
}

class PanelSharingBarTitleTest : public PanelSharingBarFixture {
 protected:
  void SetUp() override {
    PanelSharingBarFixture::SetUp();
    if (HasFatalFailure()) return;
    StartSharingBar();
  }
  bool Hidden() { return Bar()->tabbarView->isHidden(); }
};

TEST_F(PanelSharingBarTitleTest, TheFirstTitleHasTwoSpacesAndEveryTickOneMoreSecondWithOne) {
  const QString name = view->meetingTitleLabel->text();
  const int start = Bar()->meetingTimeCount;
  EXPECT_EQ(Bar()->meetingTitleLabel->text(), QStringLiteral("%1  %2").arg(SharingBarTime(start), name));
  EXPECT_GT(Bar()->meetingTitleLabelWidthConstraint.constant, 0);
  EXPECT_TRUE(Bar()->isTitleTimerRunning());
  advance(999);
  EXPECT_EQ(Bar()->meetingTimeCount, start);
  advance(1);
  EXPECT_EQ(Bar()->meetingTimeCount, start + 1);
  EXPECT_EQ(Bar()->meetingTitleLabel->text(), QStringLiteral("%1 %2").arg(SharingBarTime(start + 1), name));
  // A new name shows at the next tick, not before.
  Bar()->changeMeetingName(QStringLiteral("Renamed"));
  EXPECT_EQ(Bar()->meetingTitleLabel->text(), QStringLiteral("%1 %2").arg(SharingBarTime(start + 1), name));
  advance(1000);
  EXPECT_EQ(Bar()->meetingTitleLabel->text(), QStringLiteral("%1 Renamed").arg(SharingBarTime(start + 2)));
}

struct SharingBarTickCase {
  int64_t before;
  const char* shown;
};

TEST_F(PanelSharingBarTitleTest, TheTickCountsHoursPastADay) {
  const SharingBarTickCase cases[] = {{0, "00:00:01"}, {3724, "01:02:05"}, {89999, "25:00:00"}};
  for (const SharingBarTickCase& c : cases) {
    Bar()->showMeetingName(QStringLiteral("会议"), c.before);
    EXPECT_EQ(Bar()->meetingTitleLabel->text(), QStringLiteral("%1  会议").arg(SharingBarTime(c.before)));
    advance(1000);
    EXPECT_EQ(Bar()->meetingTitleLabel->text(), QStringLiteral("%1 会议").arg(QString::fromLatin1(c.shown)));
  }
  // One title timer, however often the name is shown.
  const int before = Bar()->meetingTimeCount;
  advance(1000);
  EXPECT_EQ(Bar()->meetingTimeCount, before + 1);
}

TEST_F(PanelSharingBarTitleTest, TheBarHidesFiveSecondsAfterTheFirstTickLeavingTheSharingImage) {
  EXPECT_FALSE(Hidden());
  EXPECT_TRUE(MaskHas(Bar()->tabbarView));
  EXPECT_TRUE(MaskHas(Bar()->meetingTitleView));
  EXPECT_FALSE(Bar()->hasAutoHideTimer());
  advance(1000);
  EXPECT_TRUE(Bar()->hasAutoHideTimer()) << "the first tick starts it";
  advance(4999);
  EXPECT_FALSE(Hidden());
  advance(1);
  EXPECT_TRUE(Hidden());
  EXPECT_TRUE(Bar()->meetingTitleView->isHidden());
  EXPECT_FALSE(Bar()->sharingImageView->isHidden());
  EXPECT_TRUE(Bar()->hasAutoHideTimer()) << "the fired timer's reference stays";
  // The pointer reaches only the sharing image now.
  EXPECT_TRUE(MaskHas(Bar()->sharingImageView));
  EXPECT_FALSE(Mask().contains(Bar()->tabbarView->geometry().center()));
  // Ticks do not start another.
  Seconds(10);
  EXPECT_TRUE(Hidden());

  // The pointer over the sharing image brings both back; 5 to 6 s later
  // they go again.
  PointAt(Bar()->sharingImageView);
  EXPECT_FALSE(Hidden());
  EXPECT_TRUE(Bar()->sharingImageView->isHidden());
  EXPECT_FALSE(Bar()->hasAutoHideTimer());
  EXPECT_TRUE(MaskHas(Bar()->tabbarView));
  advance(1000);
  advance(4999);
  EXPECT_FALSE(Hidden());
  advance(1);
  EXPECT_TRUE(Hidden());
}

TEST_F(PanelSharingBarTitleTest, WithTheDeviceMenuOpenTheBarStaysUntilThePointerMovesAfterItCloses) {
  Bar()->microphoneArrowButton->click();
  drain();
  ASSERT_TRUE(Menu()->isViewInSuperview());
  Seconds(20);
  EXPECT_FALSE(Hidden()) << "never while the menu is open";
  EXPECT_TRUE(Bar()->hasAutoHideTimer());
  Bar()->microphoneArrowButton->click();
  drain();
  ASSERT_FALSE(Menu()->isViewInSuperview());
  Seconds(20);
  EXPECT_FALSE(Hidden()) << "the fired timer's reference is kept: no new one";
  // A move over a tracked part drops it; the next tick starts a new one.
  PointAt(Bar()->inviteButtonView);
  EXPECT_FALSE(Bar()->hasAutoHideTimer());
  advance(1000);
  advance(4999);
  EXPECT_FALSE(Hidden());
  advance(1);
  EXPECT_TRUE(Hidden());
}

TEST_F(PanelSharingBarTitleTest, ThePointerInTheListOrTheCollapsedBarDoesNotBringTheBarBack) {
  Seconds(6);
  ASSERT_TRUE(Hidden());
  ASSERT_EQ(List()->parentWidget(), Bar());
  PointAt(List());
  EXPECT_TRUE(Hidden()) << "inside the small-video list";
  EXPECT_TRUE(Bar()->isMouseInSmallListView);
  PointAtNothing();
  EXPECT_FALSE(Bar()->isMouseInSmallListView);
  Bar()->hideVideoListTableView();
  drain();
  PointAt(Bar()->showVideoListView);
  EXPECT_TRUE(Hidden()) << "inside the collapsed bar";
  EXPECT_TRUE(Bar()->isMoveInVideoListView);
  PointAt(Bar()->sharingImageView);
  EXPECT_FALSE(Hidden());
}

TEST_F(PanelSharingBarTitleTest, GoingBackToTheMeetingShowsTheBarOnlyWhenAHideIsPending) {
  Bar()->showTopTitleView();
  EXPECT_FALSE(Hidden());
  EXPECT_FALSE(Bar()->hasAutoHideTimer()) << "no timer: nothing";
  Seconds(6);
  ASSERT_TRUE(Hidden());
  Bar()->showTopTitleView();
  EXPECT_FALSE(Hidden());
  EXPECT_FALSE(Bar()->hasAutoHideTimer());
  EXPECT_TRUE(Bar()->sharingImageView->isHidden());
}

TEST_F(PanelSharingBarTitleTest, TheExpandButtonStaysWhileThePointerComesBackWithinFourSeconds) {
  // After the start's own steps (the window lays out its video a moment
  // after the share starts).
  Seconds(2);
  Bar()->hideVideoListTableView();
  drain();
  ASSERT_TRUE(List()->isHidden());
  ASSERT_FALSE(Bar()->showVideoListView->isHidden());
  EXPECT_TRUE(Bar()->showListViewButton->isHidden());
  EXPECT_EQ(Bar()->showVideoListViewHeightConstraint.constant, 32);
  PointAt(Bar()->showVideoListView);
  EXPECT_FALSE(Bar()->showListViewButton->isHidden());
  EXPECT_EQ(Bar()->showVideoListViewHeightConstraint.constant, 56);
  EXPECT_EQ(Bar()->showVideoListView->height(), 56);
  // Out, and back in within 4 s: when the timer fires the pointer is in.
  PointAtNothing();
  EXPECT_TRUE(Bar()->hasExpandButtonTimer());
  advance(2000);
  PointAt(Bar()->showVideoListView);
  advance(2000);
  EXPECT_FALSE(Bar()->hasExpandButtonTimer());
  EXPECT_FALSE(Bar()->showListViewButton->isHidden());
  // Out for good: 4 s later the button goes.
  PointAtNothing();
  advance(3999);
  EXPECT_FALSE(Bar()->showListViewButton->isHidden());
  advance(1);
  EXPECT_TRUE(Bar()->showListViewButton->isHidden());
  EXPECT_EQ(Bar()->showVideoListViewHeightConstraint.constant, 32);
}

TEST_F(PanelSharingBarTitleTest, TheStopDropsTheTimers) {
  advance(1000);
  Bar()->hideVideoListTableView();
  PointAt(Bar()->showVideoListView);
  PointAtNothing();
  ASSERT_TRUE(Bar()->hasAutoHideTimer());
  ASSERT_TRUE(Bar()->hasExpandButtonTimer());
  Bar()->shareButton->click();
  drain();
  EXPECT_FALSE(Bar()->isTitleTimerRunning());
  EXPECT_FALSE(Bar()->hasAutoHideTimer());
  EXPECT_FALSE(Bar()->hasExpandButtonTimer());
  EXPECT_TRUE(Bar()->showVideoListView->isHidden()) << "the next share starts with the list open";
  const int count = Bar()->meetingTimeCount;
  advance(10000);
  EXPECT_EQ(Bar()->meetingTimeCount, count);
}

}  // namespace
}  // namespace orbuitest
