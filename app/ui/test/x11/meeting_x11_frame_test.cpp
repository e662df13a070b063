// Full screen of the real meeting window under the program's Xvfb (no window
// manager: the window takes the screen itself): a double click by XTest
// enters it with the participants column open, Escape by XTest leaves it,
// and the window comes back 300 narrower with the column closed.
#include <gtest/gtest.h>

#include <QLabel>

#include "meeting_x11_input.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"

namespace meeting_x11_frame_local {

class MeetingX11FrameTest : public meetingx11input::XTestMeetingWindowTest {};

TEST_F(MeetingX11FrameTest, FullScreenWithTheColumnLeavesTheWindow300Narrower) {
  // The participants column in the window: the window 300 wider.
  OpenMeetingAt(QRect(40, 40, orbui::kMeetingWindowWidth + orbui::kParticipantsColumnWidth,
                      orbui::kMeetingWindowHeight));
  view->meetingMemberViewController->addToView(view);
  view->isMeetingMemberViewShow = true;
  Pump();
  ASSERT_EQ(window->geometry(), QRect(40, 40, 1244, 646));

  // A double click in the video area.
  const QPoint inVideo = view->videoView->mapToGlobal(QPoint(200, 200));
  ASSERT_TRUE(input.MoveTo(inVideo.x(), inVideo.y()));
  ASSERT_TRUE(input.Do("dclick"));
  ASSERT_TRUE(Until([this] { return view->isFullScreen && !window->getFullScreenStateChange(); }));
  EXPECT_EQ(window->geometry(), QRect(0, 0, meetingx11::kScreenWidth, meetingx11::kScreenHeight));
  EXPECT_FALSE(view->meetingMemberViewController->isViewInSuperview());
  EXPECT_TRUE(view->isNeedRecoverWindowSize);
  EXPECT_EQ(view->videoView->geometry(), QRect(0, 0, meetingx11::kScreenWidth, meetingx11::kScreenHeight));
  EXPECT_EQ(view->meetingTabbarViewController->geometry(),
            QRect(0, meetingx11::kScreenHeight - 77, meetingx11::kScreenWidth, 77));

  // Escape, with the pointer over the window (the keys go where it is).
  ASSERT_TRUE(input.MoveTo(400, 300));
  ASSERT_TRUE(meetingx11::waitFor([this] {
    Pump();
    window->activateWindow();
    return QGuiApplication::focusWindow() == window->windowHandle();
  }));
  ASSERT_TRUE(input.Do("key Escape"));
  ASSERT_TRUE(Until([this] {
    return !view->isFullScreen && !window->getFullScreenStateChange() && window->width() == 944;
  }));
  // 300 narrower than before full screen, at the same place.
  EXPECT_EQ(window->geometry(), QRect(40, 40, 944, 646));
  EXPECT_FALSE(view->meetingMemberViewController->isViewInSuperview());
  EXPECT_FALSE(view->isMeetingMemberViewShow);
  EXPECT_EQ(view->meetingTabbarViewController->geometry(), QRect(0, 646 - 77, 944, 77));
}

TEST_F(MeetingX11FrameTest, TheBarsHideInFullScreenAndComeBackWithThePointer) {
  OpenMeetingAt(QRect(60, 60, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight));
  window->toggleFullScreen();
  ASSERT_TRUE(Until([this] { return view->isFullScreen && !window->getFullScreenStateChange(); }));
  // The move has reached the window before the clock arms the timer: a
  // move taken later would bring the bars back at once.
  ASSERT_TRUE(PointerTo(500, 400));
  view->tabbarStatusTimer.reset();
  view->updateTime();  // the clock arms the 5 s timer
  ASSERT_NE(view->tabbarStatusTimer, nullptr);
  Advance(5'000);
  ASSERT_TRUE(meetingx11::waitFor([this] {
    Pump();
    return !view->meetingTabbarViewController->isVisible() && !view->meetingTopView->isVisible();
  }));
  // The pointer moves by XTest: the bars are back.
  ASSERT_TRUE(input.MoveTo(520, 420));
  EXPECT_TRUE(meetingx11::waitFor([this] {
    Pump();
    return view->meetingTabbarViewController->isVisible() && view->meetingTopView->isVisible();
  }));
  EXPECT_EQ(view->tabbarStatusTimer, nullptr);
}

}  // namespace meeting_x11_frame_local
