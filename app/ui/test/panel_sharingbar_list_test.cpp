// The small-video list on the sharing toolbar: its placement at the start
// of a share, the collapsed bar pinned to its corner, collapse and expand,
// the pointer in the list told to the window, and the drags of the list and
// of the open participant list.
#include <gtest/gtest.h>

#include <QCursor>
#include <QPushButton>

#include "meeting/meetingmessageviewcontroller.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "panel_sharingbar_fixture.h"

namespace orbuitest {
namespace {

class PanelSharingBarListTest : public PanelSharingBarFixture {
 protected:
  void SetUp() override {
    PanelSharingBarFixture::SetUp();
    if (HasFatalFailure()) return;
    StartSharingBar();
    if (HasFatalFailure()) return;
    // A list of a known size (the list sizes itself to its rows).
    if (List()->height() < 100 || List()->width() < 100) {
      List()->resize(191, 300);
      Bar()->initVideoListTableView();
      drain();
    }
  }
  QPoint ListExpected() const {
    const int w = List()->width();
    const int h = List()->height();
    // Right, 16 from the edge; 100 above the middle (a bottom-left y of
    // (height - list) / 2 + 100).
    return QPoint(Bar()->width() - 16 - w, Bar()->height() - ((Bar()->height() - h) / 2 + 100) - h);
  }
};

TEST_F(PanelSharingBarListTest, TheListStandsAtTheRightWithTheCollapsedBarOnItsCorner) {
  ASSERT_EQ(List()->parentWidget(), Bar());
  EXPECT_FALSE(List()->isHidden());
  EXPECT_EQ(List()->pos(), ListExpected());
  EXPECT_FALSE(List()->topView->isHidden());
  EXPECT_FALSE(List()->speakerView->isHidden());
  EXPECT_TRUE(MaskHas(List()));
  EXPECT_EQ(Bar()->showVideoListViewTopConstraint.constant, List()->y());
  EXPECT_EQ(Bar()->showVideoListViewTrailingConstraint.constant, 16);
  EXPECT_EQ(Bar()->showVideoViewOriginalTopValue, List()->y());
  EXPECT_EQ(Bar()->showVideoViewOriginalTrailingValue, 16);
  EXPECT_TRUE(Bar()->showVideoListView->isHidden());
  // The bar, when it shows, takes the list's top right corner.
  Bar()->hideVideoListTableView();
  EXPECT_FALSE(Bar()->showVideoListView->isHidden());
  EXPECT_TRUE(List()->isHidden());
  EXPECT_EQ(Bar()->showVideoListView->geometry().topRight(), List()->geometry().topRight());
  EXPECT_TRUE(MaskHas(Bar()->showVideoListView));
  EXPECT_FALSE(Mask().contains(List()->geometry().center() + QPoint(0, 60)));
}

TEST_F(PanelSharingBarListTest, ACollapsedListStaysCollapsedWhenTheScreenChanges) {
  Bar()->hideVideoListTableView();
  Bar()->initVideoListTableView();
  drain();
  EXPECT_TRUE(List()->isHidden());
  EXPECT_FALSE(Bar()->showVideoListView->isHidden());
}

TEST_F(PanelSharingBarListTest, TheExpandButtonOpensTheListAtTheBarsCorner) {
  Bar()->hideVideoListTableView();
  // The bar moved (a drag) before the list opens again.
  Bar()->showVideoListViewTopConstraint.constant = 120;
  Bar()->showVideoListViewTrailingConstraint.constant = 40;
  PointAt(Bar()->showVideoListView);
  ASSERT_FALSE(Bar()->showListViewButton->isHidden());
  Bar()->showListViewButton->click();
  drain();
  EXPECT_TRUE(Bar()->showVideoListView->isHidden());
  EXPECT_FALSE(List()->isHidden());
  EXPECT_EQ(List()->pos(), QPoint(Bar()->width() - 40 - List()->width(), 120));
  EXPECT_TRUE(MaskHas(List()));
  // A new height from the window: the list keeps the bar's corner.
  List()->resize(List()->width(), List()->height() + 50);
  Bar()->reloadSharingViewVideoListTableView();
  EXPECT_EQ(List()->pos(), QPoint(Bar()->width() - 40 - List()->width(), 120));
  EXPECT_TRUE(Bar()->showVideoListView->isHidden()) << "no visibility changes";
}

TEST_F(PanelSharingBarListTest, ThePointerInTheListShowsThePageArrowsAndLeavingHidesThem) {
  view->speakerViewTotalPage = 2;
  view->speakerViewCurrentPage = 0;
  List()->topPageControlView->hide();
  PointAt(List());
  EXPECT_TRUE(Bar()->isMouseInSmallListView);
  EXPECT_FALSE(List()->topPageControlView->isHidden());
  PointAtNothing();
  EXPECT_FALSE(Bar()->isMouseInSmallListView);
  EXPECT_TRUE(List()->topPageControlView->isHidden());
  // A list that left the pointer without a leave: the tick finds it out.
  PointAt(List());
  ASSERT_TRUE(Bar()->isMouseInSmallListView);
  QCursor::setPos(List()->geometry().topLeft() - QPoint(40, 40));
  advance(1000);
  EXPECT_FALSE(Bar()->isMouseInSmallListView);
  EXPECT_TRUE(List()->topPageControlView->isHidden());
}

TEST_F(PanelSharingBarListTest, DraggingTheListMovesItAndTheBarEvenOffTheScreen) {
  const QPoint start = List()->pos();
  const QPointF press = QPointF(List()->geometry().center());
  Bar()->mouseDownAt(press);
  EXPECT_TRUE(Bar()->isDraged);
  EXPECT_TRUE(Bar()->isDragVideoList);
  EXPECT_EQ(Bar()->videoListOriginalPoint, start);
  const double top = Bar()->showVideoListViewTopConstraint.constant;
  const double trailing = Bar()->showVideoListViewTrailingConstraint.constant;
  Bar()->mouseDraggedAt(press + QPointF(300, -start.y() - 100));
  EXPECT_EQ(List()->pos(), start + QPoint(300, -start.y() - 100));
  EXPECT_LT(List()->y(), 0) << "not held on the screen";
  EXPECT_EQ(Bar()->showVideoListViewTopConstraint.constant, top - start.y() - 100);
  EXPECT_EQ(Bar()->showVideoListViewTrailingConstraint.constant, trailing - 300);
  EXPECT_EQ(Bar()->showVideoListView->geometry().topRight(), List()->geometry().topRight());
  EXPECT_TRUE(Mask().contains(List()->geometry().bottomLeft() + QPoint(2, -2)));
  Bar()->mouseUpAt(press);
  EXPECT_FALSE(Bar()->isDraged);
  EXPECT_FALSE(Bar()->isDragVideoList);
  // Moves after the release drag nothing.
  const QPoint after = List()->pos();
  Bar()->mouseDraggedAt(press + QPointF(-50, 50));
  EXPECT_EQ(List()->pos(), after);
}

TEST_F(PanelSharingBarListTest, APressOutsideEverythingDragsNothing) {
  const QPoint start = List()->pos();
  Bar()->mouseDownAt(QPointF(5, Bar()->height() - 5));
  EXPECT_FALSE(Bar()->isDraged);
  Bar()->mouseDraggedAt(QPointF(100, 100));
  EXPECT_EQ(List()->pos(), start);
  Bar()->mouseUpAt(QPointF(100, 100));
}

TEST_F(PanelSharingBarListTest, APressInTheOpenParticipantListDragsOnlyThePanel) {
  // The participant list from the pop-up: it floats in the extension panel.
  Bar()->meetingMemberButton->click();
  Bar()->meetingMemberListButton->click();
  drain();
  auto* members = orbui::MeetingMemberViewController::shareInstance();
  ASSERT_TRUE(members->isViewInSuperview());
  ASSERT_TRUE(members->isVisible());
  QWidget* holder = members->window();
  ASSERT_NE(holder, Bar()->window());
  const QPoint holderAt = holder->pos();
  const QRect frame = Bar()->panelFrameInView(members);
  EXPECT_EQ(frame.topLeft(), Bar()->mapFromGlobal(holderAt));
  const QPoint listAt = List()->pos();
  // A point of the panel away from the list.
  QPointF press(frame.left() + 10, frame.top() + 10);
  ASSERT_FALSE(List()->geometry().contains(press.toPoint()));
  Bar()->mouseDownAt(press);
  EXPECT_TRUE(Bar()->isDraged);
  EXPECT_FALSE(Bar()->isDragVideoList);
  EXPECT_EQ(Bar()->originalFrameX, frame.x());
  EXPECT_EQ(Bar()->originalFrameY, frame.y());
  Bar()->mouseDraggedAt(press + QPointF(-(frame.left() + 150), 40));
  EXPECT_EQ(holder->pos(), holderAt + QPoint(-(frame.left() + 150), 40)) << "partly off the screen";
  EXPECT_EQ(List()->pos(), listAt) << "never the list";
  Bar()->mouseUpAt(press);
  // The real pointer's events over the panel drag it the same way (read
  // before the window system settles the frame).
  drain();
  const QPoint at = holder->pos();
  const QPoint grab = members->mapToGlobal(QPoint(5, 5));
  QMouseEvent down(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(grab), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(members, &down);
  QMouseEvent move(QEvent::MouseMove, QPointF(25, 35), QPointF(grab + QPoint(20, 30)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(members, &move);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(25, 35), QPointF(grab + QPoint(20, 30)), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(members, &up);
  EXPECT_EQ(holder->pos(), at + QPoint(20, 30));
  drain();
  EXPECT_FALSE(Bar()->isDraged);
}

TEST_F(PanelSharingBarListTest, TheMaskFollowsAPartThatAnotherHidesOrMoves) {
  const QPoint inside = List()->geometry().center();
  ASSERT_TRUE(Mask().contains(inside));
  // The window hides the list behind the toolbar's back.
  List()->hide();
  drain();
  EXPECT_FALSE(Mask().contains(inside));
  List()->show();
  List()->move(List()->pos() - QPoint(400, 0));
  drain();
  EXPECT_FALSE(Mask().contains(inside));
  EXPECT_TRUE(Mask().contains(List()->geometry().center()));
}

}  // namespace
}  // namespace orbuitest
