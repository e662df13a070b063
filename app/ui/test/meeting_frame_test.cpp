// The meeting window's frame: full screen and back (with the participants
// column), the bars that hide in full screen and come back with the
// pointer, the standard size, and a frame change after the view closed, on
// the real meeting model and the offscreen window.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <mutex>

#include "golden.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/meeting/rtcstreamrecords.h"

namespace orbuitest {
namespace meeting_frame_test_local {

class MeetingFrameTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpMeetingWindow();
    if (HasFatalFailure()) return;
    screen = QGuiApplication::primaryScreen()->geometry();
  }
  void TearDown() override {
    if (window != nullptr && window->isInFullScreenState()) {
      window->toggleFullScreen();
      Settle();
    }
    if (view != nullptr && view->meetingMemberViewController != nullptr) {
      view->meetingMemberViewController->removeFromSuperview();
    }
    TearDownMeetingPage();
  }

  // The participants column in the window (the window 300 wider), as the
  // participants button puts it.
  void ShowColumn() {
    const QRect g = window->geometry();
    window->setGeometry(g.x(), g.y(), g.width() + orbui::kParticipantsColumnWidth, g.height());
    view->meetingMemberViewController->addToView(view);
    view->isMeetingMemberViewShow = true;
    drain();
  }
  bool ColumnShown() const { return view->meetingMemberViewController->isViewInSuperview(); }
  // The transition and its notices done.
  bool Settle() {
    for (int round = 0; round < 50; ++round) {
      waitForQtEvents(10);
      drain();
      if (!window->getFullScreenStateChange() && view->isFullScreen == window->isInFullScreenState()) return true;
      // Leaving ends 50 ms after the desktop's last resize.
      if (window->isWillExistFullScreen) advance(50);
    }
    return false;
  }
  bool EnterFullScreen() {
    window->toggleFullScreen();
    return Settle() && view->isFullScreen && window->size() == screen.size();
  }
  bool LeaveFullScreen() {
    window->toggleFullScreen();
    return Settle() && !view->isFullScreen;
  }
  static double BarAlpha(QWidget* bar) { return bar->property("backgroundAlpha").toDouble(); }
  bool BarsShown() const { return view->meetingTabbarViewController->isVisible() && view->meetingTopView->isVisible(); }

  QRect screen;
};

// ---- full screen and back

TEST_F(MeetingFrameTest, FullScreenWithTheColumnGivesTheColumnsWidthBack) {
  OpenMeeting();
  window->setGeometry(100, 50, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight);
  ShowColumn();
  ASSERT_EQ(window->width(), 1244);

  ASSERT_TRUE(EnterFullScreen());
  // The transition took the column away and kept the size to give back.
  EXPECT_FALSE(ColumnShown());
  EXPECT_FALSE(view->isMeetingMemberViewShow);
  EXPECT_TRUE(view->isNeedRecoverWindowSize);
  EXPECT_EQ(view->beforeScreenSize, QSize(1244, 646));
  EXPECT_EQ(window->geometry(), screen);
  // The full-screen layout: bars at 0.9 over a video area as big as the view.
  EXPECT_DOUBLE_EQ(BarAlpha(view->meetingTabbarViewController), 0.9);
  EXPECT_DOUBLE_EQ(BarAlpha(view->meetingTopView), 0.9);
  EXPECT_EQ(view->videoViewTopConstraint.constant, 0);
  EXPECT_EQ(view->videoViewBottomConstraint.constant, 0);
  EXPECT_EQ(view->videoView->geometry(), QRect(QPoint(0, 0), screen.size()));
  EXPECT_EQ(view->meetingTabbarViewController->geometry(),
            QRect(0, screen.height() - 77, screen.width(), 77));
  EXPECT_NE(view->tabbarStatusTimer, nullptr);
  EXPECT_TRUE(view->fullScreenAlertView->isVisible());
  advance(2'000);
  EXPECT_FALSE(view->fullScreenAlertView->isVisible());

  ASSERT_TRUE(LeaveFullScreen());
  EXPECT_TRUE(waitFor([this] {
    drain();
    return window->width() == 944;
  }));
  // 300 narrower than before, at the same place.
  EXPECT_EQ(window->geometry(), QRect(100, 50, 944, 646));
  EXPECT_FALSE(ColumnShown());
  EXPECT_FALSE(view->isNeedRecoverWindowSize);
  EXPECT_DOUBLE_EQ(BarAlpha(view->meetingTabbarViewController), 1.0);
  EXPECT_EQ(view->videoViewTopConstraint.constant, 26);
  EXPECT_EQ(view->videoViewBottomConstraint.constant, 77);
  EXPECT_EQ(view->tabbarStatusTimer, nullptr);
  EXPECT_FALSE(view->fullScreenAlertView->isVisible());
  EXPECT_TRUE(BarsShown());
}

TEST_F(MeetingFrameTest, FullScreenWithoutTheColumnComesBackToTheSameFrame) {
  OpenMeeting();
  window->setGeometry(120, 60, 1000, 700);
  drain();
  ASSERT_TRUE(EnterFullScreen());
  EXPECT_FALSE(view->isNeedRecoverWindowSize);
  ASSERT_TRUE(LeaveFullScreen());
  advance(100);
  EXPECT_EQ(window->geometry(), QRect(120, 60, 1000, 700));
}

TEST_F(MeetingFrameTest, LeavingFullScreenAfterTheViewClosedGivesTheMinimum) {
  OpenMeeting();
  window->setGeometry(100, 50, 1100, 700);
  drain();
  ASSERT_TRUE(EnterFullScreen());
  // The meeting ends in full screen: the close takes the window out of it.
  view->closeMeetingView();
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(waitFor([this] {
    drain();
    return !window->isInFullScreenState() && window->width() == 944;
  }));
  // Not 942 x 646: never below the minimum.
  EXPECT_EQ(window->geometry(), QRect(100, 50, 944, 646));
}

TEST_F(MeetingFrameTest, AFrameChangeAfterTheCloseOnlyClosesMenusAndPanels) {
  OpenMeeting();
  ShowColumn();
  view->closeMeetingView();
  drain();
  view->meetingMemberViewController->addToView(view);
  view->meetingManageView->show();
  view->assistantScaleView->show();
  // During a transition the column goes as well.
  window->windowWillEnterFullScreen();
  view->windowFrameChanged(true);
  window->windowDidEnterFullScreen();
  EXPECT_TRUE(view->meetingManageView->isHidden());
  EXPECT_TRUE(view->assistantScaleView->isHidden());
  EXPECT_FALSE(ColumnShown());
  EXPECT_FALSE(view->isMeetingMemberViewShow);
  // No layout ran.
  EXPECT_FALSE(view->isFullScreen);
  EXPECT_EQ(view->tabbarStatusTimer, nullptr);
  EXPECT_DOUBLE_EQ(BarAlpha(view->meetingTopView), 1.0);
  // Without a transition the column stays.
  view->meetingMemberViewController->addToView(view);
  view->windowFrameChanged(false);
  EXPECT_TRUE(ColumnShown());
}

// ---- the standard size

TEST_F(MeetingFrameTest, TheStandardSize) {
  OpenMeeting();
  struct Case {
    QRect frame;
    bool fullScreen;
    QRect expected;
  };
  const Case cases[] = {
      {{10, 20, 1300, 800}, false, {10, 20, 944, 646}},
      {{10, 20, 945, 700}, false, {10, 20, 944, 646}},
      {{10, 20, 944, 800}, false, {10, 20, 944, 800}},  // not wider: unchanged
      {{10, 20, 1300, 800}, true, {10, 20, 1300, 800}},  // full screen: unchanged
  };
  for (const Case& c : cases) {
    window->setGeometry(c.frame);
    drain();
    view->isFullScreen = c.fullScreen;
    view->setWindowToOriginalSize();
    EXPECT_EQ(window->geometry(), c.expected) << c.frame.width() << " " << c.fullScreen;
    view->isFullScreen = false;
  }
}

// ---- the bars in full screen

TEST_F(MeetingFrameTest, TheBarsHideAfterFiveSecondsAndComeBackWithThePointer) {
  OpenMeeting();
  ASSERT_TRUE(EnterFullScreen());
  advance(4'900);
  EXPECT_TRUE(BarsShown());
  advance(100);
  EXPECT_FALSE(BarsShown());
  // The pointer moves: the bars come back, the timer is cleared ...
  view->mouseMoved(QPointF(400, 300));
  EXPECT_TRUE(BarsShown());
  EXPECT_EQ(view->tabbarStatusTimer, nullptr);
  EXPECT_EQ(view->focusViewTopConstraint.constant, 26);
  // ... and the meeting clock arms a new one within a second.
  advance(1'000);
  ASSERT_NE(view->tabbarStatusTimer, nullptr);
  advance(5'000);
  EXPECT_FALSE(BarsShown());
  EXPECT_EQ(view->focusViewTopConstraint.constant, 0);
  EXPECT_EQ(view->systemMessageViewTopConstraint.constant, 0);
}

TEST_F(MeetingFrameTest, AnOpenMenuKeepsTheBars) {
  OpenMeeting();
  ASSERT_TRUE(EnterFullScreen());
  struct Case {
    const char* name;
    QWidget* menu;
  };
  const Case cases[] = {
      {"manage menu", view->meetingManageView},
      {"zoom list", view->assistantScaleView},
      {"layout chooser", view->selectViewStyleView},
      {"device menu", view->menuExtendViewController.data()},
  };
  for (const Case& c : cases) {
    if (c.menu == view->menuExtendViewController.data()) {
      view->menuExtendViewController->addToView(view);
    } else {
      c.menu->show();
    }
    advance(6'000);
    EXPECT_TRUE(BarsShown()) << c.name;
    // The fired timer stays in its field: no second one meanwhile.
    ASSERT_NE(view->tabbarStatusTimer, nullptr) << c.name;
    EXPECT_FALSE(view->tabbarStatusTimer->active()) << c.name;
    if (c.menu == view->menuExtendViewController.data()) {
      view->menuExtendViewController->removeFromSuperview();
    } else {
      c.menu->hide();
    }
    // The next move clears it and the clock arms a new one.
    view->mouseMoved(QPointF(400, 300));
    EXPECT_EQ(view->tabbarStatusTimer, nullptr) << c.name;
    advance(1'000);
    ASSERT_NE(view->tabbarStatusTimer, nullptr) << c.name;
    EXPECT_TRUE(view->tabbarStatusTimer->active()) << c.name;
  }
}

TEST_F(MeetingFrameTest, TheColumnInFullScreenMovesTheToolbar) {
  OpenMeeting();
  ASSERT_TRUE(EnterFullScreen());
  view->meetingMemberViewController->addToView(view);
  view->meetingTopViewTrailingConstraint.constant = 300;
  view->layoutFrameViews();
  EXPECT_EQ(view->meetingTabbarViewController->geometry(),
            QRect(0, screen.height() - 77, screen.width() - 300, 77));
  EXPECT_EQ(view->meetingTopView->width(), screen.width() - 300);
  // The window stays the screen's size: the views move, not the window.
  EXPECT_EQ(window->size(), screen.size());
}

TEST_F(MeetingFrameTest, TheWindowLayoutWithTheColumn) {
  OpenMeeting();
  ShowColumn();
  view->windowFrameChanged(false);
  drain();
  EXPECT_EQ(view->superLargeStaticViewTrailingConstraint.constant, -300);
  EXPECT_EQ(view->meetingTabbarViewController->geometry(), QRect(0, 646 - 77, 1244 - 300, 77));
  // The banner stays over the video area the column leaves.
  EXPECT_EQ(view->systemMessageCenterXConstraint.constant, -150);
  view->meetingMemberViewController->removeFromSuperview();
  view->windowFrameChanged(false);
  drain();
  EXPECT_EQ(view->systemMessageCenterXConstraint.constant, 0);
  EXPECT_EQ(view->superLargeStaticViewTrailingConstraint.constant, 0);
}

TEST_F(MeetingFrameTest, TheBigVideoTakesTheAreaTheColumnsLeave) {
  OpenMeeting();
  // Three members; the big video shows a remote stream with video.
  std::vector<orb::MeetingMemberDataPtr> members;
  for (uint32_t ter = 1; ter <= 3; ++ter) {
    auto m = std::make_shared<orb::MeetingMemberData>();
    m->setMcuId(192);
    m->setTerminalId(ter);
    members.push_back(m);
  }
  {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_ = members;
  }
  auto stream = std::make_shared<orb::RtcStreamData>();
  stream->setMcuId(192);
  stream->setTerminalId(2);
  stream->setVideoData(std::make_shared<orb::RtcStreamVideoData>());
  view->bigVideoViewData = stream;
  struct Case {
    bool column;
    int width;
  };
  const Case cases[] = {{false, 944 - 191}, {true, 1244 - 300 - 191}};
  for (const Case& c : cases) {
    if (c.column) ShowColumn();
    view->windowFrameChanged(false);
    drain();
    EXPECT_EQ(view->bigVideoView->width(), c.width) << c.column;
    EXPECT_EQ(view->bigVideoViewWidthConstraint.constant, c.width) << c.column;
    EXPECT_EQ(view->bigVideoView->height(), 646 - 26 - 77) << c.column;
  }
  view->bigVideoViewData.reset();
}

TEST_F(MeetingFrameTest, TheFullScreenBarsPicture) {
  OpenMeeting();
  view->meetingTitleLabel->setText(QStringLiteral("项目周会"));
  ASSERT_TRUE(EnterFullScreen());
  advance(2'000);  // the hint gone
  drain();
  ASSERT_TRUE(BarsShown());
  // The bars themselves: their place, size and colour over the video area
  // (the buttons and texts on them are the toolbar's and the title's).
  std::vector<QWidget*> hidden;
  for (QWidget* bar : {static_cast<QWidget*>(view->meetingTabbarViewController.data()), view->meetingTopView}) {
    for (QWidget* child : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (child->isVisible()) {
        child->hide();
        hidden.push_back(child);
      }
    }
  }
  expectMatchesGolden(view, "meeting_fullscreen_bars");
  for (QWidget* child : hidden) child->show();
}

}  // namespace meeting_frame_test_local
}  // namespace orbuitest
