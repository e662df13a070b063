// The hold-to-talk indicator on the real meeting window and model: its
// window (100 x 100, above everything, never the focus) and view (black at
// half opacity), the space bar held while muted, the desktop's repeats, and
// its place while the local user shares.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>

#include "meeting_window_fixture.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/temporarymicrophoneviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "panel_sharingwindows_fixture.h"
#include "shown_counter.h"

namespace orbuitest {
namespace panel_holdtotalk_test_local {

using orbui::MeetingViewController;
using orbui::TemporaryMicrophoneViewController;
using orbui::TemporaryMicrophoneWindow;

// A key event as the desktop sends it to the meeting window.
void PanelHoldToTalkKey(QWidget* target, QEvent::Type type, bool autoRepeat = false) {
  // The event lives on the stack, which is fine because sendEvent delivers it before returning.
  QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
  // Sent to the native window when the widget has one, so the key takes Qt's usual route from
  // window to focus widget; a widget without a handle gets it directly.
  QCoreApplication::sendEvent(
      target->windowHandle() != nullptr ? static_cast<QObject*>(target->windowHandle()) : static_cast<QObject*>(target),
      &event);
}

// Starts each test with the meeting window open and the user muted, the state in which holding
// space has something to lift.
class PanelHoldToTalkTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpOpenMeetingWindow();
    // A fatal failure in the helper only returns from the helper, so without this check the next
    // line would use a model that may not be there.
    if (HasFatalFailure()) return;
    detail = model->meetingDetailData();
    detail->setIsMute(true);
    // Drops whatever was posted up to here, so the counts in a test cover only its own key events.
    ClearPosted();
  }
  void TearDown() override {
    // A failed ASSERT can leave a test with the key still held and the indicator showing. The null
    // checks matter because TearDown also runs after a SetUp that stopped early.
    if (view != nullptr && view->temporaryMicrophoneWindow != nullptr) view->temporaryMicrophoneWindow->hide();
    TearDownMeetingPage();
  }
  void Press(bool autoRepeat = false) {
    PanelHoldToTalkKey(window, QEvent::KeyPress, autoRepeat);
    drain();
  }
  void Release(bool autoRepeat = false) {
    PanelHoldToTalkKey(window, QEvent::KeyRelease, autoRepeat);
    drain();
  }
  // Reads view unchecked: googletest skips the test body when SetUp fails fatally.
  TemporaryMicrophoneWindow* Indicator() const { return view->temporaryMicrophoneWindow; }

  std::shared_ptr<orb::MeetingDetailData> detail;
};

TEST_F(PanelHoldToTalkTest, TheIndicatorIsASmallDimWindowAboveEverything) {
  ASSERT_NE(Indicator(), nullptr);
  auto* content = TemporaryMicrophoneViewController::shareInstance();
  EXPECT_EQ(Indicator()->contentViewController(), content);
  EXPECT_EQ(Indicator()->size(), QSize(100, 100));
  EXPECT_EQ(Indicator()->windowLevel(), orbui::windowlevels::kMaximumWindowLevel);
  EXPECT_TRUE(Indicator()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(Indicator()->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_FALSE(Indicator()->isMovableByWindowBackground());
  EXPECT_TRUE(Indicator()->canBecomeKeyWindow());
  EXPECT_TRUE(Indicator()->canBecomeMainWindow());
  ASSERT_NE(content->findChild<QLineEdit*>(QStringLiteral("temporaryTextField")), nullptr);
  ASSERT_NE(content->findChild<QWidget*>(QStringLiteral("temporaryMicrophoneImageView")), nullptr);
  // Black at half opacity, the microphone drawn over it.
  QImage shot(content->size(), QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels; without the fill the half-opaque black would blend
  // with garbage.
  shot.fill(Qt::transparent);
  content->render(&shot);
  // Half of 255 rounds to an alpha of 128. The corner lies clear of the microphone, while (50, 30)
  // falls on it.
  EXPECT_EQ(shot.pixelColor(4, 4), QColor(0, 0, 0, 128));
  EXPECT_NE(shot.pixelColor(50, 30), QColor(0, 0, 0, 128));
}

// One placement: the label printed on failure, the window's geometry, and whether the
// participants' column is open.
struct PanelHoldToTalkPlaceCase {
  const char* what;
  QRect window;
  bool column;
};

TEST_F(PanelHoldToTalkTest, TheIndicatorSitsOverTheWindowsLowerMiddle) {
  // The order counts: the column is opened for the second case and not closed again, so a case
  // without it has to come first.
  const PanelHoldToTalkPlaceCase cases[] = {
      {"the window alone", QRect(488, 167, 944, 646), false},
      {"with the participants' column", QRect(300, 100, 1244, 700), true},
  };
  for (const PanelHoldToTalkPlaceCase& c : cases) {
    window->setGeometry(c.window);
    drain();
    if (c.column) view->meetingMemberButtonClicked();
    drain();
    ASSERT_EQ(view->meetingMemberViewController != nullptr && view->meetingMemberViewController->isViewInSuperview(),
              c.column)
        << c.what;
    // Centred over the video (the column of 300 left out), its bottom 100
    // above the window's.
    const QRect f = window->geometry();
    // The window alone gives x = 488 + (944 - 100) / 2 = 910 and y = 167 + 646 - 200 = 613. With
    // the column, x = 300 + (1244 - 300 - 100) / 2 = 722 and y = 100 + 700 - 200 = 600.
    const QPoint origin(f.x() + (f.width() - (c.column ? 300 : 0) - 100) / 2, f.y() + f.height() - 100 - 100);
    Press();
    ASSERT_TRUE(Indicator()->isVisible()) << c.what;
    EXPECT_EQ(Indicator()->geometry(), QRect(origin, QSize(100, 100))) << c.what;
    EXPECT_EQ(Indicator()->contentViewController()->focusWidget(),
              TemporaryMicrophoneViewController::shareInstance()->temporaryTextField)
        << c.what;
    Release();
    EXPECT_FALSE(Indicator()->isVisible()) << c.what;
    // The hold lifts the mute only for its duration; the release has to bring it back.
    EXPECT_TRUE(detail->isMute()) << c.what;
  }
}

TEST_F(PanelHoldToTalkTest, HoldingSpaceWhileNotMutedShowsNothing) {
  detail->setIsMute(false);
  ShownCounter shown(Indicator());
  Press();
  // A repeat comes as a release and a press, both flagged autoRepeat, while the key stays down.
  for (int i = 0; i < 3; ++i) {
    Release(true);
    Press(true);
  }
  EXPECT_FALSE(Indicator()->isVisible());
  EXPECT_EQ(shown.shows(), 0);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_CodecMute_Cmd), 0);
  Release();
  EXPECT_FALSE(Indicator()->isVisible());
  EXPECT_FALSE(detail->isMute());
  // The real release must not mute either, or tapping space would silence a user who was never
  // muted.
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_CodecMute_Cmd), 0);
}

TEST_F(PanelHoldToTalkTest, RepeatsNeitherMoveNorShowTheIndicatorAgain) {
  ShownCounter shown(Indicator());
  Press();
  ASSERT_TRUE(Indicator()->isVisible());
  const QRect placed = Indicator()->geometry();
  ASSERT_EQ(shown.shows(), 1);
  // The window moves while the key is held; the desktop repeats the key.
  window->move(window->x() + 120, window->y() + 40);
  drain();
  for (int i = 0; i < 5; ++i) {
    Release(true);
    Press(true);
  }
  // Shown all along, never hidden and shown again.
  EXPECT_EQ(shown.shows(), 1);
  EXPECT_EQ(shown.hides(), 0);
  // Placing it afresh on a repeat would shift it by the window's move of (120, 40).
  EXPECT_EQ(Indicator()->geometry(), placed);
  EXPECT_TRUE(Indicator()->isVisible());
  Release();
  EXPECT_FALSE(Indicator()->isVisible());
}

class PanelHoldToTalkSharingTest : public PanelSharingWindowsFixture {
 protected:
  void TearDown() override {
    if (view != nullptr && view->temporaryMicrophoneWindow != nullptr) view->temporaryMicrophoneWindow->hide();
    PanelSharingWindowsFixture::TearDown();
  }
};

TEST_F(PanelHoldToTalkSharingTest, WhileSharingTheIndicatorSitsAboveTheScreensBottomMiddle) {
  // The meeting window stands anywhere; the indicator follows the screen.
  window->setGeometry(100, 50, 1000, 700);
  PanelStartSharing();
  if (HasFatalFailure()) return;
  auto detail = model->meetingDetailData();
  detail->setIsMute(true);
  auto* content = TemporaryMicrophoneViewController::shareInstance();
  // The handlers are called directly below, so no key event types into the field; the spaces put
  // there by hand give the release something to empty.
  content->temporaryTextField->setText(QStringLiteral("   "));
  ClearPosted();
  view->keyDownWithKeyCode(MeetingViewController::kSpaceKeyCode);
  drain();
  TemporaryMicrophoneWindow* indicator = view->temporaryMicrophoneWindow;
  ASSERT_TRUE(indicator->isVisible());
  // Worked from a 1920 x 1080 screen: (910, 880). Placed by the meeting window it would be at
  // (550, 550), so the two rules can't be confused.
  EXPECT_EQ(indicator->geometry(), QRect((1920 - 100) / 2, 1080 - 100 - 100, 100, 100));
  EXPECT_FALSE(detail->isMute());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: false"}}));
  // The release empties the field, mutes and takes the indicator away.
  view->keyUpWithKeyCode(MeetingViewController::kSpaceKeyCode);
  drain();
  EXPECT_TRUE(content->temporaryTextField->text().isEmpty());
  EXPECT_TRUE(detail->isMute());
  EXPECT_FALSE(indicator->isVisible());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: true"}}));
}

}  // namespace panel_holdtotalk_test_local
}  // namespace orbuitest
