// Hold-to-talk on the real meeting window under the program's Xvfb: the
// space bar pressed and released by XTest (held long enough for the X
// server's auto-repeat to run), the meeting model's mute requests read on
// the bus.
#include <gtest/gtest.h>

#include "meeting_x11_input.h"
#include "meeting/meetingmessageviewcontroller.h"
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

// The meeting's end offer over the meeting window (a window the desktop's
// manager never sees, which refuses the focus): it leaves the keyboard in
// the meeting window when it comes; F6 there hands it over, Tab and Return
// prolong the meeting by the keys the X server sends, the keyboard back in
// the meeting window after.
TEST_F(MeetingX11KeysTest, F6HandsTheKeyboardToTheMeetingsEndOffer) {
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  detail->setIsManager(true);
  detail->setMeetingEndTime("10:00");
  Feed(2060, uint32_t(5));
  orbui::MeetingMessageViewController* offer = orbui::MeetingMessageViewController::shareInstance();
  ASSERT_TRUE(Until([&] {
    return offer->meetingMessageWindowController != nullptr && offer->meetingMessageWindowController->isVisible() &&
           offer->meetingMessageWindowController->windowHandle()->isExposed();
  }));
  Advance(100);
  EXPECT_EQ(QGuiApplication::focusWindow(), window->windowHandle()) << "the offer took the keyboard by itself";
  ASSERT_TRUE(input.Do("key F6"));
  ASSERT_TRUE(Until([&] {
    return QGuiApplication::focusWindow() == offer->meetingMessageWindowController->windowHandle() &&
           QApplication::focusWidget() == offer->timePopUpButton;
  })) << "F6 never hands the keyboard to the offer";
  ASSERT_TRUE(input.Do("key Tab"));
  ASSERT_TRUE(input.Do("key Tab"));
  ASSERT_TRUE(Until([&] { return QApplication::focusWidget() == offer->delayButton; }));
  ClearPosted();
  ASSERT_TRUE(input.Do("key Return"));
  ASSERT_TRUE(Until([&] { return !offer->meetingMessageWindowController->isVisible(); }));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ReqProlong_Cmd, {{"mt.TU16", "value: 30"}}));
  EXPECT_TRUE(Until([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }))
      << "the keyboard stays with the hidden offer";
}

}  // namespace meeting_x11_keys_local
