// The visibility watcher of a plain top-level window on the program's Xvfb:
// covered by another client's window it is unseen, seen again once the
// cover goes, one report per change.
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>
#include <memory>
#include <vector>

#include "meeting_x11_fixture.h"
#include "meetingpanels/windowvisibilitywatcher.h"
#include "xvfb_display.h"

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

}  // namespace meeting_x11_review_visibility_local
