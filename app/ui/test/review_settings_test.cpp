// The settings window reached from the in-meeting device menu: the audio
// entry opens on the audio page, the video entry on the video page.

#include <gtest/gtest.h>

#include <QPushButton>

#include <string>

#include "meeting/meetingviewcontroller.h"
#include "meeting_window_fixture.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "settings/loginsettingviewcontroller.h"
#include "settings/loginsettingwindowcontroller.h"

namespace orbuitest {
namespace review_settings_test_local {

using orbui::LoginSettingViewController;
using orbui::LoginSettingWindowController;

// The parameter is the entry chosen in the device menu: true for audio, false for video.
class ReviewSettingsDeviceMenuTest : public MeetingWithListFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    SetUpMeetingPage();
    if (HasFatalFailure()) return;
    drain();
    orb::OrbModel::setIsInFocusMode(false);
    settings = orbui::OrbViewController::shareInstance<LoginSettingViewController>();
  }
  void TearDown() override {
    // The window exists only once something has opened it, so the pointer may be null after an
    // early failure. It is closed and the queue drained before the meeting page beneath it is
    // taken down.
    if (auto* window = orbui::OrbMacWindowController::registeredInstance<LoginSettingWindowController>()) {
      window->close();
    }
    drain();
    TearDownMeetingPage();
  }

  LoginSettingViewController* settings = nullptr;
};

TEST_P(ReviewSettingsDeviceMenuTest, TheEntryOpensTheSettingsOnItsOwnPage) {
  const bool showAudio = GetParam();
  const int asked = showAudio ? LoginSettingViewController::kAudio : LoginSettingViewController::kVideo;
  MeetingWindowFixture::OpenMeeting();
  drain();
  // The settings controller is shared and outlives a single run, so the page left by the previous
  // parameter has to be cleared first; otherwise the call would count as a repeat, which keeps the
  // page already showing.
  settings->clearViewController();  // not on screen yet
  ASSERT_FALSE(settings->getSettingViewIsDisplayed());

  view->videoSetingMethodWithMenuExtendViewController(view->menuExtendViewController, showAudio);
  drain();
  EXPECT_TRUE(settings->getSettingViewIsDisplayed());
  EXPECT_EQ(settings->window(), orbui::OrbMacWindowController::shareInstance<LoginSettingWindowController>());
  ASSERT_NE(settings->shownPage(), nullptr);
  // Both the page and its button are compared, because the content and the highlight in the side
  // could change apart from each other.
  EXPECT_EQ(settings->shownPage(), settings->settingPage(asked));
  EXPECT_TRUE(settings->settingButton(asked)->property("highlighted").toBool());
  EXPECT_FALSE(settings->settingButton(LoginSettingViewController::kGeneral)->property("highlighted").toBool());

  // Asked again while on screen: the page that shows keeps its content.
  settings->settingButtonClicked(settings->settingButton(LoginSettingViewController::kSafety));
  // Safety is neither entry's page and the opposite entry is asked for, so a call that switched
  // pages would show up whichever parameter runs.
  view->videoSetingMethodWithMenuExtendViewController(view->menuExtendViewController, !showAudio);
  drain();
  EXPECT_EQ(settings->shownPage(), settings->settingPage(LoginSettingViewController::kSafety));
}

INSTANTIATE_TEST_SUITE_P(ReviewSettingsEntries, ReviewSettingsDeviceMenuTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Names the two runs "Audio" and "Video" in place of an index; gtest
                           // needs these names unique and made of letters, digits or underscores.
                           return info.param ? std::string("Audio") : std::string("Video");
                         });

}  // namespace review_settings_test_local
}  // namespace orbuitest
