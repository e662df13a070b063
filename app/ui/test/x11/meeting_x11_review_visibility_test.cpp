// The visibility watcher of a plain top-level window on the program's Xvfb:
// covered by another client's window it is unseen, seen again once the
// cover goes, one report per change.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "meeting_x11_fixture.h"
#include "meeting_x11_input.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/windowvisibilitywatcher.h"
#include "xvfb_display.h"
#include "local_preview_probe.h"

namespace meeting_x11_review_visibility_local {

class ReviewWindowVisibilityX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("ReviewVisibilityWindow"));
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    window->setGeometry(200, 150, 320, 200);
    watcher = new orbui::WindowVisibilityWatcher(window.get(), [this](bool seen) { reports.push_back(seen); });
    window->show();
    ASSERT_TRUE(meetingx11::waitFor([this] { return watcher->isSeen(); }));
  }
  void TearDown() override {
    windows.Stop();
    window.reset();
  }
  // Another client's window over the whole screen, above everything.
  void Cover() {
    ASSERT_TRUE(windows.Start(meetingx11::gDisplay->name(),
                              {{0, 0, meetingx11::kScreenWidth, meetingx11::kScreenHeight, 0x808080}}));
    ASSERT_TRUE(windows.Command("raise " + std::to_string(windows.ids()[0])));
  }

  std::unique_ptr<QWidget> window;
  orbui::WindowVisibilityWatcher* watcher = nullptr;
  std::vector<bool> reports;
  xvfbtest::XWindows windows;
};

TEST_F(ReviewWindowVisibilityX11Test, ACoveredWindowIsReportedUnseenUntilUncovered) {
  Cover();
  EXPECT_TRUE(meetingx11::waitFor([this] { return !watcher->isSeen(); }));
  windows.Stop();
  EXPECT_TRUE(meetingx11::waitFor([this] { return watcher->isSeen(); }));
  EXPECT_EQ(reports, (std::vector<bool>{true, false, true}));
}

// Flags changed on a shown window, shown again at once (the meeting window's
// title-bar buttons do it): Qt makes a new native window and applies its
// event mask anew; covering the new window still makes it unseen, and the
// change itself reports nothing.
struct ReviewVisibilityFlagsCase {
  const char* name;
  std::vector<Qt::WindowFlags> changes;  // added to the window's flags, one after another
};

class ReviewWindowVisibilityFlagsX11Test : public ReviewWindowVisibilityX11Test,
                                           public ::testing::WithParamInterface<ReviewVisibilityFlagsCase> {};

TEST_P(ReviewWindowVisibilityFlagsX11Test, ACoveredWindowIsUnseenAfterItsFlagsChangedWhileShown) {
  const Qt::WindowFlags base = window->windowFlags();
  for (const Qt::WindowFlags added : GetParam().changes) {
    window->setWindowFlags(base | added);
    window->show();
    ASSERT_TRUE(meetingx11::waitFor(
        [this] { return window->windowHandle() != nullptr && window->windowHandle()->isExposed(); }));
  }
  // Whatever Qt still had queued for the new window has been taken in.
  ASSERT_TRUE(meetingx11::waitFor([this] { return watcher->isSeen(); }));
  Cover();
  EXPECT_TRUE(meetingx11::waitFor([this] { return !watcher->isSeen(); }));
  windows.Stop();
  EXPECT_TRUE(meetingx11::waitFor([this] { return watcher->isSeen(); }));
  EXPECT_EQ(reports, (std::vector<bool>{true, false, true}));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReviewWindowVisibilityFlagsX11Test,
    ::testing::Values(ReviewVisibilityFlagsCase{"StaysOnTop", {Qt::WindowStaysOnTopHint}},
                      ReviewVisibilityFlagsCase{"StaysOnTopAndBack", {Qt::WindowStaysOnTopHint, Qt::WindowFlags()}},
                      ReviewVisibilityFlagsCase{"TitleButtons",
                                                {Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint,
                                                 Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint}}),
    [](const ::testing::TestParamInfo<ReviewVisibilityFlagsCase>& info) { return std::string(info.param.name); });

// The meeting window's flags change while it shows (its zoom button hidden
// on joining, staying on top): covered afterwards by another client's window
// it still hands over to the speaker window.
class ReviewMeetingVisibilityX11Test : public meetingx11input::XTestMeetingWindowTest,
                                       public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    XTestMeetingWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(windows.Start(meetingx11::gDisplay->name(),
                              {{0, 0, meetingx11::kScreenWidth, meetingx11::kScreenHeight, 0x808080}}));
    ASSERT_TRUE(windows.Command("hide " + std::to_string(windows.ids()[0])));
    auto detail = model->meetingDetailData();
    detail->setE164(std::string("7000"));
    detail->setName(std::string("Weekly"));
    OpenMeetingAt(QRect(160, 80, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight));
  }
  void TearDown() override {
    windows.Stop();
    XTestMeetingWindowTest::TearDown();
  }
  xvfbtest::XWindows windows;
};

TEST_P(ReviewMeetingVisibilityX11Test, ACoveredMeetingWindowHandsOverAfterItsFlagsChanged) {
  ASSERT_FALSE(orbui::MeetingSpeakerWindowController::shareInstance()->isVisible());
  if (GetParam() == 0) {
    orbui::OrbMacWindowController::setZoomButtonHidden(window, true);
  } else {
    window->setWindowFlags(window->windowFlags() | Qt::WindowStaysOnTopHint);
    window->show();
  }
  ASSERT_TRUE(Until([this] { return window->isVisible() && window->windowHandle()->isExposed(); }));
  model->meetingDetailData()->setSpeakerName(std::string("member 1"));
  // The camera's video sent (no static picture): a preview to hand over.
  model->meetingDetailData()->setIsStaticPicture(false);
  orbuitest::LocalPreviewProbe preview;
  orbui::MeetingSpeakerViewController* speaker = view->meetingSpeakerViewController;
  ASSERT_NE(speaker, nullptr);
  const std::string cover = std::to_string(windows.ids()[0]);
  ASSERT_TRUE(windows.Command("show " + cover));
  ASSERT_TRUE(windows.Command("raise " + cover));
  // The speaker window's view takes the camera's preview.
  EXPECT_TRUE(Until([&] { return preview.takenBy(speaker); }));
  EXPECT_EQ(speaker->speakerName(), QStringLiteral("member 1"));
  EXPECT_TRUE(view->isMeetingWindowMinimize);
  ASSERT_TRUE(windows.Command("hide " + cover));
}

INSTANTIATE_TEST_SUITE_P(FlagChanges, ReviewMeetingVisibilityX11Test, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0 ? "ZoomButtonHidden" : "StaysOnTop");
                         });

}  // namespace meeting_x11_review_visibility_local
