// The delegate over the real screens of this build: the windows in their
// order with the menu on the login and main windows, the quit question of a
// running meeting answered in the meeting window (its "确定" ends the
// meeting, then the program), the signal's stop leaving a meeting, the sleep
// and the wake through the login page and the meeting view, and a link that
// opens the calling window before anything joins.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>

#include <memory>
#include <string>
#include <vector>

#include "base/orbmacwindowcontroller.h"
#include "base/ndcustomtextfield.h"
#include "base/orbviewcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "gui_fixture.h"
#include "login/loginviewcontroller.h"
#include "login/loginwindowcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_window_fixture.h"
#include "mtmsg/msgnames.h"
#include "orb/loginmodel.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"
#include "shell/appdelegate.h"
#include "shell/shelllog.h"
#include "shell/sleepwatch.h"
#include "shell_fixture.h"

namespace shell_screens_test {

using orbui::AppDelegate;
using orbui::MeetingViewController;
using orbui::MeetingWindowController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

class ShellScreensTest : public orbuitest::MeetingWindowFixture {
 protected:
  using Base = orbuitest::MeetingWindowFixture;

  void SetUp() override {
    Base::SetUp();
    if (HasFatalFailure()) return;
    // The meeting window and view over this test's meeting model.
    NewMeetingWindow();
    if (HasFatalFailure()) return;
    window->setMainScreenFrameForTesting(QRect(0, 0, 1920, 1080));
    orbui::setShellLogObserver([this](const std::string& line) { log_.push_back(line); });

    AppDelegate::Options options;
    options.host = host_;
    options.readOwnerReport = false;
    options.instancePath = QStringLiteral("-");
    options.watchSleep = true;
    // No such connection: the watch is there, the test calls its handler.
    options.sleepBusName = QStringLiteral("orbtest-no-system-bus");
    options.forcedExit = false;
    app_ = &AppDelegate::resetForTesting(options);
    app_->applicationDidFinishLaunching();
    drain();
    ASSERT_TRUE(app_->serviceStarted());
    ClearPosted();
  }
  void TearDown() override {
    drain();
    AppDelegate::releaseForTesting();
    orbui::setShellLogObserver(nullptr);
    // The home windows as the other tests find them: hidden, no menu.
    OrbMacWindowController::shareInstance<orbui::LoginWindowController>()->hide();
    OrbMacWindowController::shareInstance<orbui::LoginWindowController>()->setEnabled(true);
    OrbMacWindowController::shareInstance<orbui::MasterWindowController>()->hide();
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::setRegisterMeetingServerSuccess(false);
    OrbViewController::setIsOnMasterView(false);
    OrbMacWindowController::shareInstance<MeetingWindowController>()->hide();
    OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>()->hide();
    ReleaseWindow();
    orb::NDVersionUtil::resetForTesting();
    Base::TearDown();
  }

  std::shared_ptr<shelltest::RecordingHost> host_ = std::make_shared<shelltest::RecordingHost>();
  AppDelegate* app_ = nullptr;
  std::vector<std::string> log_;
};

TEST_F(ShellScreensTest, TheLoginWindowComesFirstTitledAfterTheEditionAndBothHomeWindowsCarryTheMenu) {
  auto* login = OrbMacWindowController::registeredInstance<orbui::LoginWindowController>();
  auto* master = OrbMacWindowController::registeredInstance<orbui::MasterWindowController>();
  ASSERT_NE(login, nullptr);
  ASSERT_NE(master, nullptr);
  EXPECT_NE(OrbMacWindowController::registeredInstance<orbui::MeetingCallingWidonwController>(), nullptr);
  EXPECT_TRUE(login->isVisible());
  // The stack runs (the fixture's start ended): the login window takes input.
  EXPECT_TRUE(login->isEnabled());
  EXPECT_FALSE(master->isVisible());
  EXPECT_EQ(login->windowTitle(), QStringLiteral("QuorvanOrb通用版"));
  for (QWidget* home : {static_cast<QWidget*>(login), static_cast<QWidget*>(master)}) {
    auto* quit = home->findChild<QAction*>(QStringLiteral("terminateApplication"));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text(), QStringLiteral("退出"));
    EXPECT_NE(home->findChild<QMenuBar*>(QStringLiteral("appMenuBar")), nullptr);
  }
  // The meeting window has no menu bar: its view carries the menu as its
  // context menu, the quit's shortcut with it.
  EXPECT_EQ(window->findChild<QMenuBar*>(QStringLiteral("appMenuBar")), nullptr);
  const auto viewQuits = [this] {
    int n = 0;
    for (QAction* a : view->actions()) n += a->objectName() == QStringLiteral("terminateApplication") ? 1 : 0;
    return n;
  };
  EXPECT_EQ(viewQuits(), 1);
  EXPECT_EQ(view->contextMenuPolicy(), Qt::ActionsContextMenu);

  // The delegate's end takes its menus off the windows that stay.
  AppDelegate::releaseForTesting();
  EXPECT_EQ(login->findChild<QMenuBar*>(QStringLiteral("appMenuBar")), nullptr);
  EXPECT_EQ(login->layout()->menuBar(), nullptr);
  EXPECT_EQ(master->findChild<QAction*>(QStringLiteral("terminateApplication")), nullptr);
  EXPECT_EQ(viewQuits(), 0);
  EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("terminateApplication")), nullptr);
}

TEST_F(ShellScreensTest, QuittingInAMeetingAsksInTheMeetingWindowAndConfirmingEndsMeetingThenProgram) {
  OpenMeeting();
  QSignalSpy exits(app_, &AppDelegate::exitRequested);

  EXPECT_FALSE(app_->applicationShouldTerminate());
  ASSERT_FALSE(view->confirmEndMeetingAlertView->isHidden());
  EXPECT_TRUE(view->needTerminate);
  EXPECT_EQ(app_->stopCount(), 0);

  ASSERT_TRUE(click(QStringLiteral("confirmExitButton")));
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 1);
  // The media's end report closes the view; half a second later the
  // program ends through the delegate.
  EXPECT_TRUE(rtc->SendStatus(1));
  orb::OrbModel::setIsInMeeting(false);
  drain();
  ASSERT_TRUE(view->isMeetingViewClosed);
  advance(1000);
  EXPECT_EQ(app_->stopCount(), 1);
  EXPECT_EQ(host_->Count("mtStop"), 1);
  ASSERT_EQ(exits.count(), 1);
  EXPECT_EQ(exits.at(0).at(0).toInt(), 0);
}

TEST_F(ShellScreensTest, TheSignalsStopLeavesTheRunningMeetingThenStopsWithZero) {
  OpenMeeting();
  app_->stop(0);
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 1);
  EXPECT_TRUE(view->isMeetingViewClosed);
  // The end report of the leave, then the stop.
  EXPECT_TRUE(rtc->SendStatus(1));
  orb::OrbModel::setIsInMeeting(false);
  advance(AppDelegate::kQuitMeetingPollMs);
  EXPECT_EQ(host_->Count("mtStop"), 1);
  EXPECT_EQ(app_->exitCode(), 0);
}

TEST_F(ShellScreensTest, SleepLogsOutAndLeavesTheMeetingWakeClearsTheFlag) {
  OpenMeeting();
  auto* login = OrbViewController::shareInstance<orbui::LoginViewController>();
  ASSERT_NE(app_->sleepWatch(), nullptr);

  app_->sleepWatch()->prepareForSleep(true);
  drain();
  EXPECT_TRUE(login->loginModel()->isWillSleep());
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 1);

  app_->sleepWatch()->prepareForSleep(false);
  drain();
  EXPECT_FALSE(login->loginModel()->isWillSleep());
}

TEST_F(ShellScreensTest, TheDemoAccountFillsTheLoginFieldsAfterThePagesOwnFilling) {
  auto* login = OrbViewController::shareInstance<orbui::LoginViewController>();
  // The page fills itself from the saved accounts (through its model's
  // queue) while the demo's account is given.
  login->changeLoginView();
  app_->ports().fillLoginFields("alice", "demo-secret");
  drain();
  EXPECT_EQ(login->usernameTextField->text(), QStringLiteral("alice"));
  EXPECT_EQ(login->passwordTextField->text(), QStringLiteral("demo-secret"));
  login->usernameTextField->clear();
  login->passwordTextField->clear();
}

TEST_F(ShellScreensTest, ALinkAfterLoginOpensTheCallingWindowWithTheMeetingsName) {
  orb::OrbModel::setRegisterMeetingServerSuccess(true);
  OrbViewController::setIsOnMasterView(true);
  auto* callingWindow = OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>();
  ASSERT_FALSE(callingWindow->isVisible());

  app_->applicationOpenURLs(
      {QStringLiteral("QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1234567&meetingName=a%20b&isAnonymous=0")});
  drain();

  EXPECT_TRUE(callingWindow->isVisible());
  auto* calling = OrbViewController::shareInstance<orbui::MeetingCallingViewController>();
  ASSERT_NE(calling->meetingCallingModel, nullptr);
  EXPECT_TRUE(calling->meetingCallingModel->isMeetingJoinByURL());
  bool named = false;
  for (QLabel* label : callingWindow->findChildren<QLabel*>()) named = named || label->text().contains("a b");
  EXPECT_TRUE(named);
}

}  // namespace shell_screens_test
