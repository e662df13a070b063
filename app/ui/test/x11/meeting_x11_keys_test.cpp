// Hold-to-talk on the real meeting window under the program's Xvfb: the
// space bar pressed and released by XTest (held long enough for the X
// server's auto-repeat to run), the meeting model's mute requests read on
// the bus.
#include <gtest/gtest.h>

#include "meeting_x11_input.h"
#include "meetingpanels/temporarymicrophoneviewcontroller.h"
#include "mtmsg/msgnames.h"

namespace meeting_x11_keys_local {

class MeetingX11KeysTest : public meetingx11input::XTestMeetingWindowTest {
 protected:
  void SetUp() override {
    XTestMeetingWindowTest::SetUp();
    if (HasFatalFailure()) return;
    OpenMeetingAt(QRect(80, 60, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight));
    if (HasFatalFailure()) return;
    // The keys go to the meeting window: the pointer over it, the focus in it.
    const QPoint centre = window->geometry().center();
    ASSERT_TRUE(input.MoveTo(centre.x(), centre.y()));
    ASSERT_TRUE(meetingx11::waitFor([this] {
      Pump();
      window->activateWindow();
      return QGuiApplication::focusWindow() == window->windowHandle();
    }));
    model->meetingDetailData()->setIsMute(true);
    ClearPosted();
  }
};

TEST_F(MeetingX11KeysTest, HoldingTheSpaceBarTalksAndReleasingItMutesAgain) {
  ASSERT_TRUE(input.Do("keydown space"));
  ASSERT_TRUE(meetingx11::waitFor([this] {
    Pump();
    return view->getIsKeyDownState() && view->isTemporaryMicrophoneViewShow;
  }));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: false"}}));
  EXPECT_FALSE(model->meetingDetailData()->isMute());
  EXPECT_TRUE(meetingx11::waitFor([this] {
    Pump();
    return view->temporaryMicrophoneWindow->isVisible();
  }));
  // The indicator floats over the window's lower middle, never the focus.
  EXPECT_EQ(QGuiApplication::focusWindow(), window->windowHandle());
  // More presses while held (the desktop's repeat): nothing more is asked.
  ASSERT_TRUE(input.Do("keydown space"));
  ASSERT_TRUE(input.Do("keydown space"));
  Pump();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_CodecMute_Cmd), 0);

  ASSERT_TRUE(input.Do("keyup space"));
  ASSERT_TRUE(meetingx11::waitFor([this] {
    Pump();
    return !view->getIsKeyDownState() && !view->isTemporaryMicrophoneViewShow;
  }));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: true"}}));
  EXPECT_TRUE(model->meetingDetailData()->isMute());
  EXPECT_FALSE(view->temporaryMicrophoneWindow->isVisible());
}

TEST_F(MeetingX11KeysTest, EscapeInAWindowDoesNothing) {
  ASSERT_TRUE(input.Do("key Escape"));
  Advance(100);
  EXPECT_FALSE(window->isInFullScreenState());
  EXPECT_FALSE(view->isFullScreen);
  EXPECT_EQ(window->geometry(), QRect(80, 60, 944, 646));
}

}  // namespace meeting_x11_keys_local
