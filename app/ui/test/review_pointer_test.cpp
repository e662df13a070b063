// The space bar during a share when the press went to another window of the
// application: the release leaves the microphone as it was.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include "master/masterstandins.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/temporarymicrophoneviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"

namespace orbuitest {
namespace review_pointer_test_local {

using orbui::MeetingViewController;

// Both halves of the test make the same two key calls on the view and differ in which window holds
// the focus.
class ReviewPointerTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpOpenMeetingWindow();
    // A fatal assertion in the helper ends only the helper, so without this check the lines below
    // would run on a half-built page.
    if (HasFatalFailure()) return;
    detail = model->meetingDetailData();
    // Drops what opening the meeting posted, so that MuteCommands() counts only what the test
    // itself causes.
    ClearPosted();
  }
  void TearDown() override {
    // SetUp may have returned early, leaving view or detail null, and TearDown still runs then.
    if (view != nullptr && view->temporaryMicrophoneWindow != nullptr) view->temporaryMicrophoneWindow->hide();
    if (detail != nullptr) detail->setIsSharing(false);
    TearDownMeetingPage();
  }
  int MuteCommands() { return PostedCount(ev::Ev_MT_BLL_CodecMute_Cmd); }

  std::shared_ptr<orb::MeetingDetailData> detail;
};

TEST_F(ReviewPointerTest, WhileSharingASpaceTypedInTheSettingsWindowKeepsTheMicrophoneOpen) {
  detail->setIsSharing(true);
  detail->setIsMute(false);
  auto* settings = orbui::OrbViewController::shareInstance<orbui::LoginSettingViewController>();
  ASSERT_NE(settings, nullptr);
  // Without a parent the widget is a top-level window with its own windowHandle(), which the focus
  // check below compares against.
  settings->setParent(nullptr);
  settings->resize(400, 300);
  settings->show();
  settings->activateWindow();
  // Activation arrives later through the event loop, and a key sent before it would still find the
  // old focus window.
  ASSERT_TRUE(waitFor([settings] { return QGuiApplication::focusWindow() == settings->windowHandle(); }));
  view->keyDownWithKeyCode(MeetingViewController::kSpaceKeyCode);
  view->keyUpWithKeyCode(MeetingViewController::kSpaceKeyCode);
  drain();
  EXPECT_FALSE(detail->isMute());
  // The flag alone would miss a mute followed by an unmute; the count shows that neither was sent.
  EXPECT_EQ(MuteCommands(), 0);
  EXPECT_FALSE(view->temporaryMicrophoneWindow->isVisible());
  settings->hide();
  orbui::OrbViewController::releaseInstance<orbui::LoginSettingViewController>();

  // A press the meeting took: its release mutes as ever during a share.
  window->activateWindow();
  ASSERT_TRUE(waitFor([this] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
  view->keyDownWithKeyCode(MeetingViewController::kSpaceKeyCode);
  view->keyUpWithKeyCode(MeetingViewController::kSpaceKeyCode);
  drain();
  EXPECT_TRUE(detail->isMute());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: true"}}));
}

}  // namespace review_pointer_test_local
}  // namespace orbuitest
