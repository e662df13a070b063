// The launch's windows over the real screens: the login window is on the
// screen before any other window of the launch exists; the others follow it
// in their order, each made once, before the stack starts; a window asked for
// before its turn is made then; and a join link given at the start reaches
// the calling window and the meeting list made after it.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenuBar>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "chat/chatmessagealertviewcontroller.h"
#include "contacts/selectcontactviewcontroller.h"
#include "login/loginwindowcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "mtc/platform/notification.h"
#include "orb/meeting/meetingcallingmodel.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "screenshot/screencapturewindowcontroller.h"
#include "shell/appdelegate.h"
#include "shell_fixture.h"

namespace shell_windows_test {

using orbui::AppDelegate;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

// The windows of the launch after the login window, in their order.
struct LaterWindow {
  const char* name;
  OrbMacWindowController* (*registered)();
  void (*release)();
};

template <class W>
LaterWindow Later(const char* name) {
  return {name, [] { return static_cast<OrbMacWindowController*>(OrbMacWindowController::registeredInstance<W>()); },
          [] { OrbMacWindowController::releaseInstance<W>(); }};
}

const LaterWindow kLaterWindows[] = {
    Later<orbui::MasterWindowController>("main"),
    Later<orbui::MeetingWindowController>("meeting"),
    Later<orbui::MeetingCallingWidonwController>("outgoing call"),
    Later<orbui::NDShowMessageWindowController>("message"),
    Later<orbui::ChatMessageAlertWindowController>("new-message popup"),
    Later<orbui::SelectContactWindowController>("contact picker"),
    Later<orbui::ScreenCaptureWindowController>("screenshot overlay"),
};

std::vector<std::string> MadeLaterWindows() {
  std::vector<std::string> made;
  for (const LaterWindow& w : kLaterWindows) {
    if (w.registered() != nullptr) made.push_back(w.name);
  }
  return made;
}

std::vector<std::string> AllLaterWindows() {
  std::vector<std::string> all;
  for (const LaterWindow& w : kLaterWindows) all.push_back(w.name);
  return all;
}

// The stack's start as the host sees it: which later windows existed when it
// began.
class WindowsAtStartHost : public shelltest::RecordingHost {
 public:
  void mtStart(const TTerminalInfo_Api& info) override {
    windowsAtStart = MadeLaterWindows();
    shelltest::RecordingHost::mtStart(info);
  }
  std::vector<std::string> windowsAtStart;
};

bool CarriesAppMenu(QWidget* window) { return window->findChild<QMenuBar*>(QStringLiteral("appMenuBar")) != nullptr; }

class ShellWindowsTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    shelltest::ShellTest::SetUp();
    // Every test starts as a fresh program does: no window of the launch but
    // the login window, hidden.
    for (const LaterWindow& w : kLaterWindows) w.release();
    host_ = windowsHost_;
    drain();
    OrbMacWindowController::shareInstance<orbui::LoginWindowController>()->hide();
    ASSERT_TRUE(MadeLaterWindows().empty());
  }
  void TearDown() override {
    drain();
    orbui::AppDelegate::releaseForTesting();
    orb::NetworkStatesUtil::setReachabilityMonitor(nullptr);
    orb::OrbModel::setRegisterMeetingServerSuccess(false);
    OrbViewController::setIsOnMasterView(false);
    OrbMacWindowController::shareInstance<orbui::LoginWindowController>()->hide();
    OrbMacWindowController::shareInstance<orbui::LoginWindowController>()->setEnabled(true);
    if (auto* calling = OrbMacWindowController::registeredInstance<orbui::MeetingCallingWidonwController>()) {
      calling->hide();
    }
    shelltest::ShellTest::TearDown();
  }

  // The launch over the real screens of this build.
  AppDelegate& LaunchOnRealScreens() {
    AppDelegate::Options options = QuietOptions();
    options.ports = nullptr;
    AppDelegate& app = AppDelegate::resetForTesting(options);
    app.applicationDidFinishLaunching();
    return app;
  }

  std::shared_ptr<WindowsAtStartHost> windowsHost_ = std::make_shared<WindowsAtStartHost>();
};

TEST_F(ShellWindowsTest, TheLoginWindowIsShownFirstAndTheOthersFollowBeforeTheStackStarts) {
  AppDelegate& app = LaunchOnRealScreens();
  auto* login = OrbMacWindowController::registeredInstance<orbui::LoginWindowController>();
  ASSERT_NE(login, nullptr);
  // The launch returned: the login window shows (greyed, with its menu) and
  // no other window of the launch exists yet; the stack waits for them.
  EXPECT_TRUE(login->isVisible());
  EXPECT_FALSE(login->isEnabled());
  EXPECT_TRUE(CarriesAppMenu(login));
  EXPECT_TRUE(MadeLaterWindows().empty());
  EXPECT_TRUE(Host().calls.empty());

  drain();

  // Every window made once, none shown; the main window took its menu; the
  // stack started only once they were all there, and the login window takes
  // input.
  EXPECT_EQ(MadeLaterWindows(), AllLaterWindows());
  for (const LaterWindow& w : kLaterWindows) {
    SCOPED_TRACE(w.name);
    EXPECT_FALSE(w.registered()->isVisible());
  }
  auto* master = OrbMacWindowController::registeredInstance<orbui::MasterWindowController>();
  EXPECT_TRUE(CarriesAppMenu(master));
  EXPECT_EQ(master->findChildren<QMenuBar*>(QStringLiteral("appMenuBar")).size(), 1);
  EXPECT_EQ(login->findChildren<QMenuBar*>(QStringLiteral("appMenuBar")).size(), 1);
  EXPECT_EQ(windowsHost_->windowsAtStart, AllLaterWindows());
  EXPECT_TRUE(app.serviceStarted());
  EXPECT_TRUE(login->isEnabled());
}

TEST_F(ShellWindowsTest, AWindowAskedForBeforeItsTurnIsMadeThenAndKept) {
  AppDelegate& app = LaunchOnRealScreens();
  ASSERT_TRUE(MadeLaterWindows().empty());

  // The reopen's road to the main window, before the main window's turn.
  app.ports().showMainWindow();
  auto* master = OrbMacWindowController::registeredInstance<orbui::MasterWindowController>();
  ASSERT_NE(master, nullptr);
  EXPECT_TRUE(master->isVisible());
  // (Its pages make what they use, the message window among them; the rest
  // wait for their turn.)
  EXPECT_EQ(OrbMacWindowController::registeredInstance<orbui::MeetingWindowController>(), nullptr);
  EXPECT_EQ(OrbMacWindowController::registeredInstance<orbui::ScreenCaptureWindowController>(), nullptr);

  drain();

  // The same window stays, now with its menu, and the others followed.
  EXPECT_EQ(OrbMacWindowController::registeredInstance<orbui::MasterWindowController>(), master);
  EXPECT_EQ(master->findChildren<QMenuBar*>(QStringLiteral("appMenuBar")).size(), 1);
  EXPECT_EQ(MadeLaterWindows(), AllLaterWindows());
  EXPECT_TRUE(app.serviceStarted());
  master->hide();
}

TEST_F(ShellWindowsTest, AJoinLinkAtTheStartReachesTheCallingWindowAndTheMeetingListMadeAfterIt) {
  AppDelegate& app = LaunchOnRealScreens();
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
  // The link of the command line, handed over right after the launch.
  app.applicationOpenURLs(
      {QStringLiteral("QuorvanOrbMac://join?isJoinMeeting=1&meetingId=7654321&meetingName=later%20room&isAnonymous=0")});
  EXPECT_EQ(OrbMacWindowController::registeredInstance<orbui::MeetingCallingWidonwController>(), nullptr);
  EXPECT_EQ(OrbMacWindowController::registeredInstance<orbui::MasterWindowController>(), nullptr);

  drain();

  // The calling window, made later, holds the page that took the link.
  auto* callingWindow = OrbMacWindowController::registeredInstance<orbui::MeetingCallingWidonwController>();
  ASSERT_NE(callingWindow, nullptr);
  auto* calling = OrbViewController::shareInstance<orbui::MeetingCallingViewController>();
  EXPECT_EQ(callingWindow->contentViewController(), calling);
  ASSERT_NE(calling->meetingCallingModel, nullptr);
  EXPECT_TRUE(calling->meetingCallingModel->isMeetingJoinByURL());
  EXPECT_FALSE(callingWindow->isVisible());

  // The login ends on the main view and the registration succeeds: the
  // login model's notice reaches the meeting list (made with the main
  // window after the launch), which joins through the calling window.
  OrbViewController::setIsOnMasterView(true);
  orb::OrbModel::setRegisterMeetingServerSuccess(true);
  std::thread([] { mtc::platform::NotificationCenter::defaultCenter().post("RegisterMeetingServerResult"); }).join();
  drain();

  EXPECT_TRUE(callingWindow->isVisible());
  bool named = false;
  for (QLabel* label : callingWindow->findChildren<QLabel*>()) named = named || label->text().contains("later room");
  EXPECT_TRUE(named);
}

}  // namespace shell_windows_test
