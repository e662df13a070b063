// The delegate: the launch's order, the start off the main thread and what
// follows it, the failed start, the stop, the quit question, the stop asked
// by a signal in and out of a meeting, reopen, the menu and the store name.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "base/orbviewcontroller.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/configfile.h"
#include "orb/netutil.h"
#include "orb/store/storehub.h"
#include "shell/servicestart.h"
#include "shell_fixture.h"
#include "zurtest/scoped_env.h"

namespace shell_delegate_test {

using orbui::AppDelegate;

// Runs the delegate against recording ports and a recording host, so the tests compare ordered
// lists of calls. Launch() returns with the start still queued, while Started() is used where the
// stack must be running already. The model's flags are static and are put back before the base
// teardown.
class ShellDelegateTest : public shelltest::ShellTest {
 protected:
  void TearDown() override {
    orbui::OrbViewController::setIsOnMasterView(false);
    orb::OrbModel::setIsMeetingInComing(false);
    orb::OrbModel::setCallingViewClosed(false);
    shelltest::ShellTest::TearDown();
  }
};

TEST_F(ShellDelegateTest, LaunchBuildsTheWindowsThenStartsTheStackOffTheMainThreadThenLogsIn) {
  // Set before the launch, as the saved login is asked about once the stack runs.
  Ports().autoLoginSet = true;
  AppDelegate& app = Launch();

  // The launch returned with the windows built and the start still queued.
  EXPECT_EQ(Ports().calls, (std::vector<std::string>{"initWindow", "setLoginWindowEnabled 0"}));
  // No step of the stack has run, because the event loop has not turned since the launch.
  EXPECT_TRUE(Host().calls.empty());
  EXPECT_NE(app.appDelegateModel(), nullptr);
  EXPECT_TRUE(orb::NDVersionUtil::versionIsOrb());
  EXPECT_EQ(orb::NDVersionUtil::readOrbCustomer(), 1);
  EXPECT_EQ(orb::NDVersionUtil::readNovadeskCustomer(), -1);
  EXPECT_FALSE(orb::NDVersionUtil::versionIsAppstore());
  EXPECT_EQ(orb::NDVersionUtil::getAppName(), "QuorvanOrb通用版");
  EXPECT_TRUE(Logged("AppDelegate:setModelCallback"));
  // This platform asks for no camera or microphone permission.
  EXPECT_TRUE(orb::PrivacyUtil::cameraPermissionCheck());
  EXPECT_TRUE(orb::PrivacyUtil::microphonePermissionCheck());

  // Attached between the launch and the drain: the signal comes while the queue is worked off, so
  // a later spy would miss it.
  QSignalSpy finished(&app, &AppDelegate::serviceStartFinished);
  drain();

  // The order matters: the stack first, then the API instances, then the media bridge.
  EXPECT_EQ(Host().calls, (std::vector<std::string>{"mtStart", "createApiInstances", "startMediaBridge"}));
  EXPECT_TRUE(app.serviceStarted());
  ASSERT_EQ(finished.count(), 1);
  // The first argument of the first emission tells whether the start succeeded.
  EXPECT_TRUE(finished.at(0).at(0).toBool());
  // The login window takes input once the stack runs, then the automatic login.
  EXPECT_EQ(Ports().calls, (std::vector<std::string>{"initWindow", "setLoginWindowEnabled 0", "setLoginWindowEnabled 1",
                                                     "checkUpgrade", "isAutoLogin", "autoLogin"}));
  // -1 stands for "no exit asked for"; 0 and 1 are real results.
  EXPECT_EQ(app.exitCode(), -1);
}

TEST_F(ShellDelegateTest, AnOfferedUpgradeOrNoSavedLoginMeansNoAutomaticLogin) {
  Ports().autoLoginSet = true;
  // The questions form a chain. An offered upgrade ends it before the saved login is asked about;
  // in the second half the missing saved login ends it before autoLogin.
  Ports().upgradeOffered = true;
  (void)Started();
  EXPECT_EQ(Ports().Count("checkUpgrade"), 1);
  EXPECT_EQ(Ports().Count("isAutoLogin"), 0);

  // Cleared so that the counts below belong to the second launch alone.
  Ports().calls.clear();
  Ports().upgradeOffered = false;
  Ports().autoLoginSet = false;
  (void)Started();
  EXPECT_EQ(Ports().Count("isAutoLogin"), 1);
  EXPECT_EQ(Ports().Count("autoLogin"), 0);
}

// One way for the start to fail. throwAt names the host call that throws, and an empty name lets
// them all pass; bridgeStarts is the bridge's answer; step is the text expected behind the log's
// common prefix.
struct FailedStartCase {
  const char* what;
  const char* throwAt;
  bool bridgeStarts;
  const char* step;
};

const FailedStartCase kFailedStarts[] = {
    {"the stack's start throws", "mtStart", true, "MtStart failed: the fake's mtStart broke"},
    {"the API's start throws", "createApiInstances", true,
     "CreateApiInstances failed: the fake's createApiInstances broke"},
    {"the media bridge does not start", "", false, "MtRtcMpStart failed"},
};

TEST_F(ShellDelegateTest, AFailedStartNamesTheStepAndEndsWithStatusOne) {
  for (const FailedStartCase& c : kFailedStarts) {
    SCOPED_TRACE(c.what);
    // A new host for each case, so neither the counts nor the previous throwAt carry over. The
    // ports stay the same object and just have their calls cleared.
    host_ = std::make_shared<shelltest::RecordingHost>();
    Host().throwAt = c.throwAt;
    Host().bridgeStarts = c.bridgeStarts;
    Ports().calls.clear();
    ClearLog();
    AppDelegate& app = Launch();
    QSignalSpy exits(&app, &AppDelegate::exitRequested);
    drain();

    EXPECT_EQ(app.exitCode(), 1);
    // Exactly one request to exit, carrying the same status as exitCode(). A second one would mean
    // that both the failure and the stop had asked.
    ASSERT_EQ(exits.count(), 1);
    EXPECT_EQ(exits.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(Logged(std::string("orb: the stack did not start: ") + c.step));
    EXPECT_FALSE(app.serviceStarted());
    // The stop ran; no login page waits for a stack that is not there.
    EXPECT_EQ(app.stopCount(), 1);
    // The bridge is stopped even in the case where mtStart threw and the bridge was never reached,
    // so the stop must cope with a start that got only part of the way.
    EXPECT_EQ(Host().Count("stopMediaBridge"), 1);
    EXPECT_EQ(Ports().Count("isAutoLogin"), 0);
    EXPECT_EQ(Ports().Count("autoLogin"), 0);
    EXPECT_EQ(Ports().Count("setLoginWindowEnabled 1"), 0);
  }
}

// A data folder so deep that the configuration folder passes 127
// characters: the stack is not started, the report's first step is the
// refusal, the window names the folder, and the end waits for it (a stop
// signal meanwhile still ends with 1).
TEST_F(ShellDelegateTest, AConfigurationFolderOverTheLimitStopsTheStartAndSaysWhy) {
  // Grown in steps of 14 characters until it has at least 140. From 30 characters, eight steps
  // give 142.
  std::string data = Home() + "/data";
  while (data.size() < 140) data += "/deeper-folder";
  // Must be set before the folder is asked for and before the launch, and it stays in force until
  // the test returns.
  zurtest::ScopedEnv env({{"XDG_DATA_HOME", data}});
  const std::string folder = orb::ConfigFileController::configFilePathInApplicationSupport();
  // Guards the test's own premise: the limit applies to the configuration folder's full path, not
  // to the data folder.
  ASSERT_GT(folder.size(), 127u);
  for (const bool signalFirst : {false, true}) {
    SCOPED_TRACE(signalFirst ? "a stop signal while the window is up" : "the window closed");
    host_ = std::make_shared<shelltest::RecordingHost>();
    Ports().calls.clear();
    // Keeps the fake's failure window open, so the test chooses what ends the wait. It is set back
    // to true after the loop.
    Ports().closeStartFailure = false;
    ClearLog();
    AppDelegate& app = Launch();
    QSignalSpy exits(&app, &AppDelegate::exitRequested);
    drain();

    for (const char* step : {"mtStart", "createApiInstances", "startMediaBridge"}) {
      EXPECT_EQ(Host().Count(step), 0) << "no step of the stack ran: " << step;
    }
    const std::vector<mtc::ctrl::StartStep> report = MtEntityPtr()->StartReport();
    // Fatal when empty, because back() on an empty vector is undefined.
    ASSERT_FALSE(report.empty());
    // The last step: the refusal (nothing came after it).
    EXPECT_EQ(report.back().name, "SetMtBasePath");
    EXPECT_FALSE(report.back().ok);
    EXPECT_EQ(report.back().code, 1u);
    EXPECT_TRUE(Logged("orb: the stack did not start: startService failed: SetMtBasePath failed (code 1): the "
                       "configuration folder's path has more than 127 characters"));
    ASSERT_EQ(Ports().Count("showStartFailure"), 1);
    EXPECT_NE(Ports().startFailure.find("配置文件夹的路径超过127个字符"), std::string::npos) << Ports().startFailure;
    EXPECT_NE(Ports().startFailure.find(folder), std::string::npos) << Ports().startFailure;
    // The drain has run the whole failed start, yet no exit is asked for until the user has had
    // the chance to read the reason.
    EXPECT_EQ(exits.count(), 0) << "the window is up";
    EXPECT_FALSE(app.serviceStarted());
    EXPECT_EQ(Ports().Count("setLoginWindowEnabled 1"), 0);

    if (signalFirst) {
      // The signal asks for status 0, but the failed start has already settled on 1 and that is
      // what must come out.
      app.stop(0);
    } else {
      ASSERT_TRUE(Ports().startFailureClosed);
      Ports().startFailureClosed();
    }
    drain();
    ASSERT_EQ(exits.count(), 1);
    EXPECT_EQ(exits.at(0).at(0).toInt(), 1);
    EXPECT_EQ(app.exitCode(), 1);
    // Both ways out go through one stop, not one for the failure and another for the window or the
    // signal.
    EXPECT_EQ(app.stopCount(), 1);
  }
  Ports().closeStartFailure = true;
}

// The report is read in order and the first step that is not ok is the answer. With no failed
// step, a login entry for session 1 must still be there. The code is no criterion: the accepted
// login carries 1 and passes because ok is true.
TEST(ShellStartReportTest, TheFirstFailedStepOrTheMissingSessionLoginIsTheFailure) {
  using Step = mtc::ctrl::StartStep;
  struct Case {
    const char* what;
    std::vector<Step> report;
    std::optional<std::string> failure;
  };
  const Case cases[] = {
      {"a clean start", {{"MtStackStart", true, 0}, {"ZrtMt_VCInit", true, 0}, {"session 1 login", true, 1}},
       std::nullopt},
      {"no login result (the session timed out)", {{"MtStackStart", true, 0}, {"ZrtMt_VCInit", true, 0}},
       "session 1 login: no result"},
      {"the login refused", {{"MtStackStart", true, 0}, {"session 1 login", false, 2}},
       "session 1 login failed (code 2)"},
      {"a failed step first", {{"MtStackStart", true, 0}, {"ZrtMt_VCInit", false, 5}, {"session 1 login", true, 1}},
       "ZrtMt_VCInit failed (code 5)"},
      {"a session's loss is no failure", {{"session 1 login", true, 1}, {"session 1 loss", true, 1}}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Compares optionals, so an empty result matches nullopt and differs from an empty text.
    EXPECT_EQ(orbui::startReportFailure(c.report), c.failure) << c.what;
  }
}

// The second call is not skipped as a whole: the bridge is stopped and the stop counted again. The
// stack's own stop is held to once, and the started flag is false afterwards.
TEST_F(ShellDelegateTest, TheStopRunsTwiceAndStopsTheStackOnce) {
  AppDelegate& app = Started();
  ASSERT_TRUE(orb::OrbModel::getMtStarted());

  app.applicationWillTerminate();
  app.applicationWillTerminate();

  EXPECT_EQ(Host().Count("mtStop"), 1);
  EXPECT_EQ(Host().Count("stopMediaBridge"), 2);
  EXPECT_FALSE(orb::OrbModel::getMtStarted());
  EXPECT_EQ(LogCount("applicationWillTerminate"), 2);
  EXPECT_EQ(app.stopCount(), 2);
}

TEST_F(ShellDelegateTest, QuittingInAMeetingAsksToEndItFirst) {
  AppDelegate& app = Started();
  // True lets the quit go ahead. In a meeting the answer is false and the question is put up
  // instead.
  EXPECT_TRUE(app.applicationShouldTerminate());

  orb::OrbModel::setIsInMeeting(true);
  Ports().calls.clear();
  EXPECT_FALSE(app.applicationShouldTerminate());
  EXPECT_EQ(Ports().calls, (std::vector<std::string>{"makeMeetingWindowToFront", "showEndMeetingAlert"}));

  // While sharing, the sharing toolbar's confirmation.
  Ports().calls.clear();
  // Sharing takes the place of the other two calls, so the meeting window is not brought to the
  // front over what is being shared.
  Ports().sharing = true;
  EXPECT_FALSE(app.applicationShouldTerminate());
  EXPECT_EQ(Ports().calls, (std::vector<std::string>{"showSharingConfirmEndMeeting"}));

  // The menu's quit: the same question, the meeting window left where it is.
  Ports().calls.clear();
  Ports().sharing = false;
  app.terminateApplication();
  EXPECT_EQ(Ports().calls, (std::vector<std::string>{"showEndMeetingAlert"}));
  // Asking alone commits to nothing: no stop has run and no exit status is set.
  EXPECT_EQ(app.stopCount(), 0);
  EXPECT_EQ(app.exitCode(), -1);
}

TEST_F(ShellDelegateTest, TheMenusQuitOutsideAMeetingStopsAndEndsWithZero) {
  AppDelegate& app = Started();
  QSignalSpy exits(&app, &AppDelegate::exitRequested);
  // No drain follows: outside a meeting the stop and the request to exit are complete when the
  // call returns.
  app.terminateApplication();
  EXPECT_EQ(app.stopCount(), 1);
  EXPECT_EQ(Host().Count("mtStop"), 1);
  ASSERT_EQ(exits.count(), 1);
  EXPECT_EQ(exits.at(0).at(0).toInt(), 0);
}

TEST_F(ShellDelegateTest, TheSignalsStopLeavesTheMeetingThenStopsAndEndsWithZero) {
  AppDelegate& app = Started();
  orb::OrbModel::setIsInMeeting(true);
  QSignalSpy exits(&app, &AppDelegate::exitRequested);

  app.stop(0);
  // The drain works off the queue without moving the clock forward, so the first poll is still to
  // come and the stack must be running.
  drain();
  EXPECT_EQ(Ports().Count("quitMeetingForTermination"), 1);
  // The leave reaches the meeting before the stack stops.
  EXPECT_EQ(Host().Count("mtStop"), 0);

  // One poll interval later the meeting is seen to have ended, and the stop follows without
  // waiting for the full limit.
  advance(AppDelegate::kQuitMeetingPollMs);
  EXPECT_EQ(Host().Count("mtStop"), 1);
  ASSERT_EQ(exits.count(), 1);
  EXPECT_EQ(exits.at(0).at(0).toInt(), 0);

  // A second signal changes nothing.
  app.stop(0);
  drain();
  EXPECT_EQ(Ports().Count("quitMeetingForTermination"), 1);
  EXPECT_EQ(Host().Count("mtStop"), 1);
}

TEST_F(ShellDelegateTest, AMeetingThatDoesNotEndHoldsTheSignalsStopTwoSecondsAtMost) {
  AppDelegate& app = Started();
  orb::OrbModel::setIsInMeeting(true);
  Ports().quitEndsMeeting = false;
  app.stop(0);
  // Stops one poll short of the limit, so the wait must still hold. The next interval reaches the
  // limit, and the stack is stopped although the meeting still runs.
  advance(AppDelegate::kQuitMeetingWaitMs - AppDelegate::kQuitMeetingPollMs);
  EXPECT_EQ(Host().Count("mtStop"), 0);
  advance(AppDelegate::kQuitMeetingPollMs);
  EXPECT_EQ(Host().Count("mtStop"), 1);
  // Running out of time is no failure: the status stays the one passed to stop().
  EXPECT_EQ(app.exitCode(), 0);
}

TEST_F(ShellDelegateTest, TheSignalsStopOutsideAMeetingIsImmediate) {
  AppDelegate& app = Started();
  app.stop(0);
  // There is no meeting to leave, so no leave is sent and no poll is waited for.
  EXPECT_EQ(Ports().Count("quitMeetingForTermination"), 0);
  EXPECT_EQ(Host().Count("mtStop"), 1);
  EXPECT_EQ(app.exitCode(), 0);
}

TEST_F(ShellDelegateTest, ASignalDuringTheStartStopsOnceTheStartHasEnded) {
  AppDelegate& app = Launch();
  // The start is queued but not finished. The stop is remembered and carried out after it, so
  // mtStart still comes first and mtStop follows.
  app.stop(0);
  // The start still waits on its worker: nothing is stopped under it.
  EXPECT_EQ(Host().Count("mtStop"), 0);
  EXPECT_EQ(app.exitCode(), -1);
  drain();
  EXPECT_EQ(Host().calls.front(), "mtStart");
  EXPECT_EQ(Host().Count("mtStop"), 1);
  EXPECT_EQ(app.exitCode(), 0);
  // The remembered stop also ends the way to login, which a finished start would otherwise take.
  EXPECT_EQ(Ports().Count("autoLogin"), 0);
}

TEST_F(ShellDelegateTest, ReopenBringsBackTheRightWindow) {
  struct Case {
    const char* what;
    // The state the reopen looks at. A meeting counts as running when the calling view is closed
    // and none is coming in; until then the main window is the one brought back. The password
    // prompt goes before the meeting window.
    bool onMaster, inMeeting, callingClosed, incoming, passwordPrompt;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"login window in use", false, false, false, false, false, {"showLoginWindow"}},
      {"main window in use", true, false, false, false, false, {"closeChatMessageAlertView", "showMainWindow"}},
      {"meeting, calling window still up", true, true, false, false, false,
       {"closeChatMessageAlertView", "showMainWindow"}},
      {"meeting, an incoming meeting pending", true, true, true, true, false,
       {"closeChatMessageAlertView", "showMainWindow"}},
      {"meeting running", true, true, true, false, false, {"makeMeetingWindowToFront"}},
      {"meeting password prompt up", true, true, true, false, true, {"orderMainWindowFront"}},
  };
  AppDelegate& app = Started();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The comparison is with the exact list, so the calls of the previous row must go first.
    Ports().calls.clear();
    orbui::OrbViewController::setIsOnMasterView(c.onMaster);
    orb::OrbModel::setIsInMeeting(c.inMeeting);
    orb::OrbModel::setCallingViewClosed(c.callingClosed);
    orb::OrbModel::setIsMeetingInComing(c.incoming);
    // Every field is written for every row, so the order of the rows does not matter.
    Ports().passwordPrompt = c.passwordPrompt;
    EXPECT_TRUE(app.applicationShouldHandleReopen());
    EXPECT_EQ(Ports().calls, c.calls);
  }
  EXPECT_FALSE(app.applicationShouldTerminateAfterLastWindowClosed());
}

// The windows outlive the delegate: its menus go with it, and the windows'
// content takes the whole window again (the next test's golden pictures and
// sizes see the window as it was made).
TEST_F(ShellDelegateTest, TheMenusGoWithTheDelegateAndTheContentFillsTheWindowAgain) {
  // Borrowed pointers for the checks; the windows belong to the ports and the contents to their
  // windows.
  std::vector<QWidget*> contents;
  for (int i = 0; i < 2; ++i) {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    // Without margins the content starts at y = 0, so any offset seen later comes from the menu
    // bar.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(window.get());
    layout->addWidget(content);
    contents.push_back(content);
    window->resize(400, 300);
    window->show();
    Ports().windows.push_back(std::move(window));
  }
  (void)Started();
  for (QWidget* content : contents) {
    ASSERT_NE(content->window()->layout()->menuBar(), nullptr);
    EXPECT_GT(content->y(), 0) << "the bar above the content";
  }
  // The drain after the release lets pending deletions and layout work finish before the windows
  // are looked at.
  orbui::AppDelegate::releaseForTesting();
  drain();
  for (QWidget* content : contents) {
    EXPECT_EQ(content->window()->layout()->menuBar(), nullptr);
    EXPECT_EQ(content->window()->findChild<QMenuBar*>(QStringLiteral("appMenuBar")), nullptr);
    // The full 400 by 300 again: a bar that was removed but still kept its height would leave the
    // content lower and shorter.
    EXPECT_EQ(content->geometry(), QRect(0, 0, 400, 300));
  }
}

TEST_F(ShellDelegateTest, TheLoginAndMainWindowsCarryTheMenu) {
  // Two windows with a layout each, in place before the start so that both receive a menu. The
  // first serves as the login window below.
  for (int i = 0; i < 2; ++i) {
    auto window = std::make_unique<QWidget>();
    new QVBoxLayout(window.get());
    Ports().windows.push_back(std::move(window));
  }
  AppDelegate& app = Started();
  struct Item {
    const char* name;
    const char* title;
    bool enabled;
  };
  const Item items[] = {{"showMainWindow", "显示主窗口", true},
                        {"frontSettingWindow", "偏好设置…", true},
                        {"frontAboutWindow", "关于", true},
                        {"terminateApplication", "退出", true}};
  for (const auto& window : Ports().windows) {
    auto* bar = window->findChild<QMenuBar*>(QStringLiteral("appMenuBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(window->layout()->menuBar(), bar);
    for (const Item& item : items) {
      // Looked up inside each window, so each must own a set of actions; one set shared between
      // the two would fail for one of them.
      auto* action = window->findChild<QAction*>(QString::fromLatin1(item.name));
      ASSERT_NE(action, nullptr) << item.name;
      EXPECT_EQ(action->text(), QString::fromUtf8(item.title));
      EXPECT_EQ(action->isEnabled(), item.enabled) << item.name;
    }
  }
  QWidget* login = Ports().windows.front().get();
  Ports().calls.clear();
  // The same entry is triggered twice with the flag changed in between. It reads the flag when
  // triggered, so it gives the login window first and the main window second.
  login->findChild<QAction*>(QStringLiteral("showMainWindow"))->trigger();
  orbui::OrbViewController::setIsOnMasterView(true);
  login->findChild<QAction*>(QStringLiteral("showMainWindow"))->trigger();
  EXPECT_EQ(Ports().calls, (std::vector<std::string>{"showLoginWindow", "showMainWindow"}));

  // "退出" is the quit path: in a meeting it asks.
  orb::OrbModel::setIsInMeeting(true);
  login->findChild<QAction*>(QStringLiteral("terminateApplication"))->trigger();
  EXPECT_EQ(Ports().Count("showEndMeetingAlert"), 1);
  EXPECT_EQ(app.stopCount(), 0);
  orb::OrbModel::setIsInMeeting(false);
  // With the meeting over, the same entry stops at once. The count of 0 before and 1 after shows
  // that the question itself did not stop anything.
  login->findChild<QAction*>(QStringLiteral("terminateApplication"))->trigger();
  EXPECT_EQ(app.stopCount(), 1);
  EXPECT_EQ(app.exitCode(), 0);
}

TEST_F(ShellDelegateTest, TheStoreNameIsKeptAndChangesOnlyWithAnotherAccount) {
  AppDelegate& app = Started();
  EXPECT_FALSE(app.sqliteName().has_value());
  // The hub is shared by the whole process, so it is closed first and the next check cannot be met
  // by a store left open earlier.
  orb::store::StoreHub::shared().closeForTest();
  app.setCoreDataContext(std::nullopt);  // no name: no store file
  EXPECT_FALSE(orb::store::StoreHub::shared().isOpen());
  app.setCoreDataContext("alice_store");
  EXPECT_EQ(app.sqliteName(), std::optional<std::string>("alice_store"));
  EXPECT_EQ(orb::store::StoreHub::shared().name(), "alice_store");
  EXPECT_TRUE(orb::store::StoreHub::shared().isOpen());
  // The log line marks an actual opening. The same name again must leave the count at 1, which
  // shows that the open store is kept and not reopened.
  EXPECT_EQ(LogCount("setCoreDataContext: alice_store.sqlite"), 1);
  app.setCoreDataContext("alice_store");
  EXPECT_EQ(LogCount("setCoreDataContext: alice_store.sqlite"), 1);
  // Another name replaces both the delegate's name and the hub's store.
  app.setCoreDataContext("bob_store");
  EXPECT_EQ(app.sqliteName(), std::optional<std::string>("bob_store"));
  EXPECT_EQ(orb::store::StoreHub::shared().name(), "bob_store");
  app.clearCoreDataContext();  // the store stays open after a logout
  EXPECT_EQ(app.sqliteName(), std::optional<std::string>("bob_store"));
  EXPECT_EQ(orb::store::StoreHub::shared().name(), "bob_store");
  // Closes the shared hub so that bob_store does not stay open for a later test.
  orb::store::StoreHub::shared().closeForTest();
}

}  // namespace shell_delegate_test
