// Every window the window manager frames carries a title: its own, or the
// product's name; never the program's file name, which a frame shows for a
// window without one.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/ndshowmessagewindowcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "gui_fixture.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "orb/versionutil.h"
#include "whiteboard/window/whiteboardalerts.h"

namespace windowtitles_test {

using orbui::OrbMacWindowController;

class WindowTitlesTest : public orbuitest::PlainGuiTest {};

// Three framed windows are tried under two product names, six rounds in all; in each, the expected
// title must appear after showing and again after the title is cleared.
TEST_F(WindowTitlesTest, FramedWindowsWithoutATitleOfTheirOwnShowTheProductsName) {
  struct Case {
    const char* what;
    // Builds the window, shows it and hands it back; the test loop then owns it and deletes it.
    std::function<QWidget*()> show;
  };
  const Case cases[] = {
      {"the calling window",
       [] {
         auto* w = OrbMacWindowController::newInstance<orbui::MeetingCallingWidonwController>();
         w->show();
         return static_cast<QWidget*>(w);
       }},
      {"the saved-board notice",
       [] {
         auto* w = OrbMacWindowController::newInstance<orbui::SaveWhiteBoardFilePathAlertWindowController>();
         w->show();
         return static_cast<QWidget*>(w);
       }},
      {"the statistics window",
       [] {
         auto* w = OrbMacWindowController::newInstance<orbui::MeetingExtendWindowController>();
         auto* panel = orbui::OrbViewController::newInstance<orbui::QualityMonitorViewController>();
         w->setContentViewController(panel);
         w->show();
         panel->initQualityMonitorViewWithMeetingData(nullptr);
         return static_cast<QWidget*>(w);
       }},
  };
  for (const std::string& edition : {std::string(), std::string("Orb Pro")}) {
    orb::NDVersionUtil::setAppName(edition);
    // With no edition name the general product name is expected; with "Orb Pro" that name itself
    // is.
    const QString product = edition.empty() ? QStringLiteral("QuorvanOrb通用版") : QString::fromStdString(edition);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " / " + edition);
      QWidget* window = c.show();
      // Events are run before the title is read, so a title set in answer to the showing counts as
      // well.
      drain();
      EXPECT_EQ(window->windowTitle(), product);
      window->setWindowTitle(QString());
      drain();
      EXPECT_EQ(window->windowTitle(), product) << "a title taken away while shown";
      // The window goes before the next round builds its own, and the drain runs whatever its
      // deletion left queued.
      window->hide();
      delete window;
      drain();
    }
  }
  // The name is static state and would outlast this test as "Orb Pro", so it is emptied for the
  // tests that follow.
  orb::NDVersionUtil::setAppName(std::string());
  orbui::OrbViewController::releaseInstance<orbui::QualityMonitorViewController>();
}

TEST_F(WindowTitlesTest, AWindowsOwnTitleAndAFramelessWindowAreLeftAsTheyAre) {
  auto* own = OrbMacWindowController::newInstance<orbui::MeetingCallingWidonwController>();
  own->setWindowTitle(QStringLiteral("设置"));
  own->show();
  drain();
  EXPECT_EQ(own->windowTitle(), QStringLiteral("设置"));
  own->hide();
  delete own;
  // The toast: no frame, nothing to title.
  auto* frameless = OrbMacWindowController::newInstance<orbui::NDShowMessageWindowController>();
  frameless->showMessageWithString(QStringLiteral("已复制"));
  // The same drain after which a framed window must have its title, so an empty title here shows
  // that none was given, not that it was read too early.
  drain();
  EXPECT_EQ(frameless->windowTitle(), QString());
  frameless->dismissNow();
  orbui::OrbMacWindowController::releaseInstance<orbui::NDShowMessageWindowController>();
  drain();
}

}  // namespace windowtitles_test
