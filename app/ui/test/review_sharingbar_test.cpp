// The sharing toolbar, read again: the application's pointer events reach
// the toolbar only while it shows, a press on a control of its own never
// starts a drag, the collapse touches only a list the toolbar holds, and
// the last voice-activity push wins over a deferred one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "panel_sharingbar_fixture.h"

namespace orbuitest {
namespace review_sharingbar_local {

class ReviewSharingBarTest : public PanelSharingBarFixture {
 protected:
  void SetUp() override {
    PanelSharingBarFixture::SetUp();
    if (HasFatalFailure()) return;
    StartSharingBar();
  }
  // A left press at a point of a widget, as the window system delivers it.
  static void ReviewPress(QWidget* target, const QPoint& local) {
    const QPointF global(target->mapToGlobal(local));
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(local), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
  }
  static void ReviewRelease(QWidget* target, const QPoint& local) {
    const QPointF global(target->mapToGlobal(local));
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(local), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &up);
  }
};

TEST_F(ReviewSharingBarTest, APressOnTheBarDragsTheListAndOnItsExpandButtonNothing) {
  Bar()->hideVideoListTableView();
  PointAt(Bar()->showVideoListView);
  QPushButton* expand = Bar()->showListViewButton;
  ASSERT_FALSE(expand->isHidden());
  auto* label = Bar()->showVideoListView->findChild<QLabel*>(QStringLiteral("showVideoListLabel"));
  ASSERT_NE(label, nullptr);

  ReviewPress(expand, expand->rect().center());
  EXPECT_FALSE(Bar()->isDraged) << "the button's press is the button's";
  ReviewRelease(expand, expand->rect().center());
  drain();
  EXPECT_FALSE(List()->isHidden()) << "the button's click expanded the list";

  Bar()->hideVideoListTableView();
  ReviewPress(label, QPoint(4, 4));
  EXPECT_TRUE(Bar()->isDraged);
  EXPECT_TRUE(Bar()->isDragVideoList);
  ReviewRelease(label, QPoint(4, 4));
  EXPECT_FALSE(Bar()->isDraged);
}

TEST_F(ReviewSharingBarTest, AfterTheStopTheToolbarTakesNoPointerEvents) {
  Bar()->originalX = -1;
  ReviewPress(Bar(), QPoint(3, 7));
  ReviewRelease(Bar(), QPoint(3, 7));
  EXPECT_EQ(Bar()->originalX, 3) << "while it shows, a press reaches it";
  Bar()->stopSharingAction();
  drain();
  ASSERT_FALSE(Bar()->isVisible());
  Bar()->originalX = -1;
  ReviewPress(Bar(), QPoint(5, 9));
  ReviewRelease(Bar(), QPoint(5, 9));
  EXPECT_EQ(Bar()->originalX, -1) << "no application filter left behind";
}

TEST_F(ReviewSharingBarTest, TheCollapseLeavesAListTheToolbarDoesNotHold) {
  // The list back in the meeting window's view.
  List()->removeFromSuperview();
  List()->addToView(view);
  ASSERT_FALSE(List()->isHidden());
  Bar()->hideVideoListTableView();
  EXPECT_FALSE(List()->isHidden());
  EXPECT_TRUE(Bar()->showVideoListView->isHidden());
  // The toolbar's own again: it collapses.
  Bar()->initVideoListTableView();
  drain();
  Bar()->hideVideoListTableView();
  EXPECT_TRUE(List()->isHidden());
  EXPECT_FALSE(Bar()->showVideoListView->isHidden());
}

TEST_F(ReviewSharingBarTest, TheLastVoiceActivityPushWins) {
  Bar()->initTabbarWithIsMute(true, false, false);
  ASSERT_TRUE(Bar()->microphoneGifImageView->isHidden());
  // Heard, then not heard before the deferred show runs: it stays hidden.
  Bar()->setSharingViewLoaclStreamCanBeHeard(true);
  Bar()->setSharingViewLoaclStreamCanBeHeard(false);
  drain();
  EXPECT_TRUE(Bar()->microphoneGifImageView->isHidden());
  // Heard, then the meeting's mute pushed: the mute's look stays.
  Bar()->setSharingViewLoaclStreamCanBeHeard(true);
  Bar()->initTabbarWithIsMute(true, false, false);
  drain();
  EXPECT_TRUE(Bar()->microphoneGifImageView->isHidden());
  EXPECT_FALSE(Bar()->isMicrophoneAnimating());
  // Heard alone: shown on the next turn.
  Bar()->setSharingViewLoaclStreamCanBeHeard(true);
  EXPECT_TRUE(Bar()->microphoneGifImageView->isHidden());
  drain();
  EXPECT_FALSE(Bar()->microphoneGifImageView->isHidden());
  EXPECT_TRUE(Bar()->isMicrophoneAnimating());
}

}  // namespace review_sharingbar_local
}  // namespace orbuitest
