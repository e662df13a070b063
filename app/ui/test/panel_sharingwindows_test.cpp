// The windows of a screen share on the real meeting window and model: the
// border masked to its green frame (the pointer passes everywhere), the
// toolbar's panel above it, focus mode following the border's visibility
// and the settings page in its own panel while it is on, the screen's width
// followed every 2 seconds, and the settings panel's close.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include "master/masterstandins.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "panel_sharingwindows_fixture.h"
#include "settings/loginsettingwindowcontroller.h"

namespace orbuitest {
namespace panel_sharingwindows_test_local {

using orbui::LoginSettingViewController;
using orbui::MeetingSharingExtendNsPanel;
using orbui::MeetingSharingNSPanel;
using orbui::MeetingSharingWindowController;
namespace levels = orbui::windowlevels;

class PanelSharingWindowsTest : public PanelSharingWindowsFixture {
 protected:
  void TearDown() override {
    if (auto* panel = orbui::OrbMacWindowController::registeredInstance<MeetingSharingExtendNsPanel>()) {
      panel->setContentViewController(nullptr);
      panel->hide();
    }
    if (auto* settings = orbui::OrbViewController::registeredInstance<LoginSettingViewController>()) settings->hide();
    PanelSharingWindowsFixture::TearDown();
  }
  // The settings page asked for, as the device menu's settings entry does.
  void AskForSettings() {
    view->videoSetingMethodWithMenuExtendViewController(nullptr, true);
    drain();
  }
  static MeetingSharingExtendNsPanel* SettingsPanel() { return MeetingSharingExtendNsPanel::shareInstance(); }
  // The settings page as shown (a clear of the page takes the flag down).
  static LoginSettingViewController* Settings() {
    return orbui::OrbViewController::shareInstance<LoginSettingViewController>();
  }
};

TEST_F(PanelSharingWindowsTest, TheBorderIsItsFrameAloneAndTheToolbarsPanelLiesAboveIt) {
  PanelStartSharing();
  if (HasFatalFailure()) return;
  MeetingSharingWindowController* border = PanelBorder();
  ASSERT_TRUE(border->isVisible());
  EXPECT_EQ(border->geometry(), QRect(0, 0, 1920, 1080));
  EXPECT_EQ(border->meetingSharingViewController, orbui::MeetingSharingViewController::shareInstance());
  // Masked to the 4-point frame: inside it the screen shows.
  const QRegion mask = border->mask();
  EXPECT_EQ(mask, MeetingSharingWindowController::borderRegion(QSize(1920, 1080)));
  for (const QPoint& in : {QPoint(0, 0), QPoint(3, 540), QPoint(1916, 540), QPoint(960, 1079), QPoint(1919, 0)}) {
    EXPECT_TRUE(mask.contains(in)) << in.x() << "," << in.y();
  }
  for (const QPoint& out : {QPoint(4, 4), QPoint(10, 10), QPoint(960, 540), QPoint(1915, 1075)}) {
    EXPECT_FALSE(mask.contains(out)) << out.x() << "," << out.y();
  }
  // Never the focus, never the pointer; the maximum level.
  EXPECT_TRUE(border->windowFlags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_TRUE(border->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_FALSE(border->isMovableByWindowBackground());
  EXPECT_EQ(border->windowLevel(), levels::kMaximumWindowLevel);
  // The toolbar's panel: above the border, its own style.
  MeetingSharingNSPanel* panel = view->meetingSharingPanel;
  ASSERT_NE(panel, nullptr);
  EXPECT_GT(panel->windowLevel(), border->windowLevel());
  EXPECT_EQ(panel->styleMask(), 128);
  EXPECT_EQ(panel->collectionBehavior(), 257);
  EXPECT_TRUE(panel->hasShadow());
  EXPECT_FALSE(panel->isMovableByWindowBackground());
  EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
}

TEST_F(PanelSharingWindowsTest, ANewPanelTakesThePointerNowhereUntilTheToolbarShowsSomething) {
  MeetingSharingNSPanel fresh;
  fresh.setGeometry(0, 0, 1920, 1080);
  EXPECT_EQ(fresh.mask(), QRegion(0, 0, 1, 1));
  // Content whose parts are all hidden gives nothing either.
  QWidget content(&fresh);
  content.setGeometry(0, 0, 1920, 1080);
  auto* part = new QWidget(&content);
  part->setGeometry(100, 50, 300, 40);
  part->hide();
  fresh.takePointerOnlyOverContent(&content);
  EXPECT_EQ(fresh.mask(), QRegion(0, 0, 1, 1));
  part->show();
  fresh.takePointerOnlyOverContent(&content);
  EXPECT_EQ(fresh.mask(), QRegion(100, 50, 300, 40));
}

TEST_F(PanelSharingWindowsTest, TheBordersFrameFollowsItsSize) {
  const QSize sizes[] = {QSize(1280, 800), QSize(9, 9), QSize(8, 20)};
  for (const QSize& s : sizes) {
    const QRegion r = MeetingSharingWindowController::borderRegion(s);
    EXPECT_TRUE(r.contains(QPoint(0, 0))) << s.width();
    EXPECT_TRUE(r.contains(QPoint(s.width() - 1, s.height() - 1))) << s.width();
  }
  // A window too small for a frame is all frame; a larger one has its hole.
  EXPECT_EQ(MeetingSharingWindowController::borderRegion(QSize(8, 20)), QRegion(0, 0, 8, 20));
  EXPECT_FALSE(MeetingSharingWindowController::borderRegion(QSize(9, 9)).contains(QPoint(4, 4)));
  EXPECT_EQ(MeetingSharingWindowController::borderRegion(QSize(1280, 800)).boundingRect(), QRect(0, 0, 1280, 800));
}

TEST_F(PanelSharingWindowsTest, AScreenWidthChangeIsFollowedWithinTwoSecondsAHeightChangeIsNot) {
  PanelStartSharing();
  if (HasFatalFailure()) return;
  // The first checks pass over the screen as it is.
  advance(2000);
  advance(2000);
  MeetingSharingWindowController* border = PanelBorder();
  ASSERT_EQ(border->geometry(), QRect(0, 0, 1920, 1080));

  window->setMainScreenFrameForTesting(QRect(0, 0, 1920, 900));
  advance(2000);
  EXPECT_EQ(border->geometry(), QRect(0, 0, 1920, 1080));
  EXPECT_EQ(view->meetingSharingPanel->geometry(), QRect(0, 0, 1920, 1080));

  window->setMainScreenFrameForTesting(QRect(0, 0, 1600, 900));
  advance(2000);
  EXPECT_EQ(border->geometry(), QRect(0, 0, 1600, 900));
  EXPECT_EQ(view->meetingSharingPanel->geometry(), QRect(0, 0, 1600, 900));
  // The frame goes with the size.
  EXPECT_EQ(border->mask(), MeetingSharingWindowController::borderRegion(QSize(1600, 900)));
  EXPECT_TRUE(border->mask().contains(QPoint(1598, 450)));
  EXPECT_FALSE(border->mask().contains(QPoint(1598 - 10, 450)));
}

TEST_F(PanelSharingWindowsTest, ACoveredBorderTurnsFocusModeOnAndSettingsOpenInTheirPanel) {
  PanelStartSharing();
  if (HasFatalFailure()) return;
  ASSERT_FALSE(orb::OrbModel::getIsInFocusMode());
  PanelBorder()->windowDidChangeOcclusionState(false);
  EXPECT_TRUE(orb::OrbModel::getIsInFocusMode());
  // The sharing toolbar's arrows in their open look.
  for (orbui::MeetingTabbarButton* arrow :
       {orbui::MeetingSharingViewController::shareInstance()->microphoneArrowButton,
        orbui::MeetingSharingViewController::shareInstance()->speakerArrowButton,
        orbui::MeetingSharingViewController::shareInstance()->cameraArrowButton}) {
    arrow->setImageName(QStringLiteral("三角箭头-hover"));
  }

  AskForSettings();
  MeetingSharingExtendNsPanel* panel = SettingsPanel();
  auto* settings = orbui::OrbViewController::shareInstance<LoginSettingViewController>();
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->windowTitle(), QStringLiteral("设置"));
  EXPECT_EQ(panel->geometry(), QRect((1920 - 664) / 2, (1080 - 430) / 2, 664, 430));
  EXPECT_EQ(panel->contentViewController(), settings);
  EXPECT_EQ(settings->window(), panel);
  // The sharing toolbar's arrows back to their closed look.
  orbui::MeetingSharingViewController* sharing = orbui::MeetingSharingViewController::shareInstance();
  for (orbui::MeetingTabbarButton* arrow :
       {sharing->microphoneArrowButton, sharing->speakerArrowButton, sharing->cameraArrowButton}) {
    EXPECT_EQ(arrow->imageName(), QStringLiteral("三角箭头-下-normal"));
  }

  // Seen again: focus mode off, the page in its own window.
  PanelBorder()->windowDidChangeOcclusionState(true);
  EXPECT_FALSE(orb::OrbModel::getIsInFocusMode());
  AskForSettings();
  EXPECT_EQ(settings->window(), orbui::OrbMacWindowController::shareInstance<orbui::LoginSettingWindowController>());
  EXPECT_TRUE(settings->isVisible());
  EXPECT_FALSE(panel->isVisible());
}

TEST_F(PanelSharingWindowsTest, WithoutAShareACoveredBorderLeavesFocusModeOff) {
  PanelBorder()->windowDidChangeOcclusionState(false);
  EXPECT_FALSE(orb::OrbModel::getIsInFocusMode());
}

TEST_F(PanelSharingWindowsTest, TheBorderTakenAwayEndsFocusMode) {
  PanelStartSharing();
  if (HasFatalFailure()) return;
  PanelBorder()->windowDidChangeOcclusionState(false);
  ASSERT_TRUE(orb::OrbModel::getIsInFocusMode());
  // The conference stops the share: the border closes.
  PanelSharingReport(false);
  EXPECT_FALSE(PanelBorder()->isVisible());
  EXPECT_FALSE(model->meetingDetailData()->isSharing());
  EXPECT_FALSE(orb::OrbModel::getIsInFocusMode());
}

TEST_F(PanelSharingWindowsTest, TheSettingsPanelIsATitledPanelMovedByItsBackground) {
  MeetingSharingExtendNsPanel* panel = SettingsPanel();
  EXPECT_EQ(panel->styleMask(), 32899);
  EXPECT_EQ(panel->collectionBehavior(), 257);
  EXPECT_EQ(panel->windowLevel(), levels::kModalPanelWindowLevel);
  EXPECT_TRUE(panel->hasShadow());
  EXPECT_TRUE(panel->isMovableByWindowBackground());
  EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(panel->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(panel->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(PanelSharingWindowsTest, OnlyTheSettingsPanelsCloseClearsTheSettingsPage) {
  PanelStartSharing();
  if (HasFatalFailure()) return;
  PanelBorder()->windowDidChangeOcclusionState(false);
  AskForSettings();
  MeetingSharingExtendNsPanel* panel = SettingsPanel();
  ASSERT_TRUE(panel->isVisible());
  Settings()->isShowSettingView = true;

  // Other windows of the application close: the page stays.
  QWidget other;
  other.setWindowTitle(QStringLiteral("other"));
  other.show();
  other.close();
  drain();
  QWidget tool(nullptr, Qt::Tool);
  tool.show();
  tool.close();
  drain();
  EXPECT_TRUE(Settings()->isShowSettingView);
  EXPECT_TRUE(panel->isVisible());

  // The panel's close button.
  panel->close();
  drain();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_FALSE(Settings()->isShowSettingView);

  // Closed by the meeting window, once: cleared once more, not at the
  // second close of the hidden panel.
  AskForSettings();
  ASSERT_TRUE(panel->isVisible());
  Settings()->isShowSettingView = true;
  panel->closeWindow();
  drain();
  EXPECT_FALSE(Settings()->isShowSettingView);
  Settings()->isShowSettingView = true;
  panel->closeWindow();
  drain();
  EXPECT_TRUE(Settings()->isShowSettingView);
  Settings()->isShowSettingView = false;
}

}  // namespace panel_sharingwindows_test_local
}  // namespace orbuitest
