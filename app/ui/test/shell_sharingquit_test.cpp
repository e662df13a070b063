// Quitting while this terminal shares its screen: the delegate's question
// goes on the sharing toolbar over the shared screen ("确定要离开会议吗？");
// its "确定" leaves the meeting and then ends the program, "取消" keeps both.

#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "base/orbmacwindowcontroller.h"
#include "gui_fixture.h"
#include "keyboard_controls.h"
#include "login/loginwindowcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "mtmsg/msgnames.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"
#include "panel_sharingbar_fixture.h"
#include "shell/appdelegate.h"
#include "shell_fixture.h"

namespace shell_sharingquit_test {

using orbui::AppDelegate;

// The delegate started over the sharing bar's fixture (its meeting window
// open); the quits below are asked of it.
class ShellQuitFixture : public orbuitest::PanelSharingBarFixture {
 protected:
  void SetUp() override {
    orbuitest::PanelSharingBarFixture::SetUp();
    if (HasFatalFailure()) return;
    AppDelegate::Options options;
    options.host = host_;
    options.readOwnerReport = false;
    options.instancePath = QStringLiteral("-");
    options.watchSleep = false;
    options.forcedExit = false;
    app_ = &AppDelegate::resetForTesting(options);
    app_->applicationDidFinishLaunching();
    drain();
    ASSERT_TRUE(app_->serviceStarted());
  }
  void TearDown() override {
    drain();
    AppDelegate::releaseForTesting();
    orbui::OrbMacWindowController::shareInstance<orbui::LoginWindowController>()->hide();
    orbui::OrbMacWindowController::shareInstance<orbui::LoginWindowController>()->setEnabled(true);
    orbui::OrbMacWindowController::shareInstance<orbui::MasterWindowController>()->hide();
    orb::NDVersionUtil::resetForTesting();
    orbuitest::PanelSharingBarFixture::TearDown();
  }

  // After the meeting is left: the media's end report closes the view, and
  // then the program stops through the delegate.
  void EndReportClosesTheViewThenTheProgramStops() {
    EXPECT_TRUE(rtc->SendStatus(1));
    orb::OrbModel::setIsInMeeting(false);
    drain();
    ASSERT_TRUE(view->isMeetingViewClosed);
    advance(1000);
    EXPECT_EQ(app_->stopCount(), 1);
  }

  std::shared_ptr<shelltest::RecordingHost> host_ = std::make_shared<shelltest::RecordingHost>();
  AppDelegate* app_ = nullptr;
};

class ShellSharingQuitTest : public ShellQuitFixture {
 protected:
  void SetUp() override {
    ShellQuitFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(StartSharingBar());
  }
};

TEST_F(ShellSharingQuitTest, QuittingAsksOnTheToolbarAndConfirmingLeavesTheMeetingThenEndsTheProgram) {
  QSignalSpy exits(app_, &AppDelegate::exitRequested);
  ASSERT_TRUE(model->meetingDetailData()->isSharing());
  EXPECT_FALSE(app_->applicationShouldTerminate());
  ASSERT_FALSE(Bar()->confirmEndMeetingView->isHidden());
  // Over the shared screen, not in the hidden meeting window.
  EXPECT_TRUE(view->confirmEndMeetingAlertView->isHidden());
  EXPECT_EQ(app_->stopCount(), 0);

  ASSERT_TRUE(click(QStringLiteral("confirmEndMeetingButton")));
  EXPECT_TRUE(Bar()->confirmEndMeetingView->isHidden());
  EXPECT_TRUE(view->needTerminate);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 1);
  // The media's end report closes the view; then the program ends.
  ASSERT_NO_FATAL_FAILURE(EndReportClosesTheViewThenTheProgramStops());
  EXPECT_EQ(host_->Count("mtStop"), 1);
  ASSERT_EQ(exits.count(), 1);
  EXPECT_EQ(exits.at(0).at(0).toInt(), 0);
}

TEST_F(ShellSharingQuitTest, TheMenusQuitAsksTooAndCancelKeepsTheShareAndTheProgram) {
  QSignalSpy exits(app_, &AppDelegate::exitRequested);
  app_->terminateApplication();
  ASSERT_FALSE(Bar()->confirmEndMeetingView->isHidden());
  ASSERT_TRUE(click(QStringLiteral("cancelButton")));
  EXPECT_TRUE(Bar()->confirmEndMeetingView->isHidden());
  EXPECT_FALSE(view->needTerminate);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 0);
  advance(1000);
  EXPECT_TRUE(model->meetingDetailData()->isSharing());
  EXPECT_EQ(app_->stopCount(), 0);
  EXPECT_EQ(exits.count(), 0);
}

// In the meeting window without a share: the application's menu is the
// meeting view's context menu, and Ctrl+Q there asks the meeting's own
// question; its "leave" leaves the meeting and then ends the program.
class ShellMeetingQuitTest : public ShellQuitFixture {};

TEST_F(ShellMeetingQuitTest, CtrlQInTheMeetingWindowAsksToLeaveAndLeavingEndsTheProgram) {
  namespace kc = orbuitest::keyboardcontrols;
  QSignalSpy exits(app_, &AppDelegate::exitRequested);
  ASSERT_FALSE(model->meetingDetailData()->isSharing());
  QWidget* meeting = view->window();
  ASSERT_TRUE(meeting->isVisible());
  // The menu's items on the meeting view, its quit with the desktop's shortcut.
  EXPECT_EQ(view->contextMenuPolicy(), Qt::ActionsContextMenu);
  QAction* quit = nullptr;
  for (QAction* a : view->actions()) {
    if (a->objectName() == QStringLiteral("terminateApplication")) quit = a;
  }
  ASSERT_NE(quit, nullptr) << "the meeting window offers no 退出";
  EXPECT_EQ(quit->text(), QStringLiteral("退出"));
  EXPECT_TRUE(quit->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));

  ASSERT_TRUE(kc::ActivateForKeys(meeting));
  QTest::keyClick(meeting->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
  drain();
  const bool chair = model->meetingDetailData()->isManager();
  QWidget* prompt = chair ? static_cast<QWidget*>(view->managerEndMeetingAlertView)
                          : static_cast<QWidget*>(view->confirmEndMeetingAlertView);
  ASSERT_TRUE(prompt->isVisible()) << "Ctrl+Q asked nothing";
  EXPECT_TRUE(view->needTerminate);
  EXPECT_EQ(app_->stopCount(), 0);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 0);

  // Leaving: the meeting is left, then the program ends.
  ASSERT_TRUE(orbuitest::clickWidgetAsUser(chair ? static_cast<QWidget*>(view->managerEndQuitButton)
                                                 : static_cast<QWidget*>(view->confirmExitButton)));
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 1);
  ASSERT_NO_FATAL_FAILURE(EndReportClosesTheViewThenTheProgramStops());
  ASSERT_EQ(exits.count(), 1);
  EXPECT_EQ(exits.at(0).at(0).toInt(), 0);
}

}  // namespace shell_sharingquit_test
