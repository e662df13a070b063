// The delegate and the upgrade window: the start-up check over the real
// page (a downloaded package: no automatic login), and the end after an
// install: the orderly stop, then the new version started.

#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "upgrade_packages_fixture.h"
#include "upgradewin_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orb/settings/upgradeinstaller.h"
#include "orb/settings/upgrademodel.h"
#include "shell_fixture.h"
#include "upgrade/upgradeviewcontroller.h"
#include "upgrade/upgradewindowcontroller.h"

namespace orbui {
std::shared_ptr<ShellPorts> makeDefaultShellPorts();
}  // namespace orbui

namespace upgradewinshelltest {

// The recording screens, but the upgrade check is the real page's.
class UpgradeWinShellPorts : public shelltest::RecordingPorts {
 public:
  bool checkUpgrade() override {
    Note("checkUpgrade");
    return orbui::makeDefaultShellPorts()->checkUpgrade();
  }
};

class UpgradeWinShellTest : public shelltest::ShellTest {
 protected:
  static constexpr const char* kNewer = "V9.0.0.1";

  void SetUp() override {
    ports_ = std::make_shared<UpgradeWinShellPorts>();
    shelltest::ShellTest::SetUp();
    if (HasFatalFailure()) return;
    orb::ConfigFileController::createSystemSettingConfigFile();
    root_ = Home() + "/app";
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("UpgradeInstallRoot", orb::PlistValue(root_));
    orb::UpgradeInstaller::setLauncherForTesting([this](const std::string& program) {
      // What was stopped when the new version starts.
      launched.push_back(program + " after mtStop x" + std::to_string(Host().Count("mtStop")));
    });
    page = orbui::OrbViewController::newInstance<orbui::UpgradeViewController>();
  }
  void TearDown() override {
    orb::OrbModel::setIsInMeeting(false);
    drain();
    if (auto* window = orbui::OrbMacWindowController::registeredInstance<orbui::UpgradeWindowController>()) {
      window->hide();
    }
    delete page.data();
    orb::UpgradeInstaller::setLauncherForTesting(nullptr);
    shelltest::ShellTest::TearDown();
  }
  // A package of kNewer in the download folder, signed by a trusted key.
  void PutTrustedPackage() {
    const std::string keys = Home() + "/keys";
    std::filesystem::create_directories(keys);
    upgradepkgtest::Keys pair(keys);
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("UpgradePublicKey",
                                                                 orb::PlistValue(pair.goodPublicPem()));
    const std::string folder = orb::UpgradeModel::updateFolder();
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/orb-" + std::string(kNewer) + ".orbpkg";
    upgradepkgtest::WritePackage(path, upgradepkgtest::AppTree(kNewer));
    upgradepkgtest::SignPackage(path, pair.goodPrivate);
  }

  // The stack's upgrade events, as the client API delivers them.
  void FeedCheckResult(uint32_t code) {
    upgradewintest::DeliverCheckResult(code);
    drain();
  }
  void FeedVersion(const std::string& version, const std::string& file) {
    upgradewintest::DeliverVersion(version, false, 120u << 20, file, "修复了一些问题");
    drain();
  }

  QPointer<orbui::UpgradeViewController> page;
  std::string root_;
  std::vector<std::string> launched;
};

TEST_F(UpgradeWinShellTest, WithoutAPackageTheChecksRunAndTheAutomaticLoginGoes) {
  Ports().autoLoginSet = true;
  Started();
  EXPECT_EQ(Ports().Count("checkUpgrade"), 1);
  EXPECT_EQ(Ports().Count("autoLogin"), 1);
  EXPECT_FALSE(page->isManualUpgrade());
  EXPECT_TRUE(page->isAutoCheckRunning());
  EXPECT_FALSE(page->isUpgrading());
}

TEST_F(UpgradeWinShellTest, ADownloadedPackageIsInstalledWithoutTheAutomaticLoginThenTheNewVersionStarts) {
  PutTrustedPackage();
  Ports().autoLoginSet = true;
  orbui::AppDelegate& app = Launch();
  // The start's end: the check finds the package, the install runs, the
  // application quits through the delegate.
  ASSERT_TRUE(waitFor([&app] { return app.exitCode() >= 0; }));
  EXPECT_EQ(Ports().Count("checkUpgrade"), 1);
  EXPECT_EQ(Ports().Count("autoLogin"), 0);
  EXPECT_EQ(Ports().Count("isAutoLogin"), 0);
  EXPECT_TRUE(page->isRelunch());
  EXPECT_EQ(app.exitCode(), 0);
  EXPECT_EQ(Host().Count("mtStop"), 1);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], root_ + "/current/bin/orb after mtStop x1");
  // A second stop starts nothing more.
  app.applicationWillTerminate();
  EXPECT_EQ(launched.size(), 1u);
}

TEST_F(UpgradeWinShellTest, WhileTheEventLoopRunsTheRelaunchWaitsForTheRunsLastStop) {
  PutTrustedPackage();
  int quits = 0;
  orbui::UpgradeViewController::setTerminateHandlerForTesting([&quits] { ++quits; });
  orbui::AppDelegate& app = Launch();
  ASSERT_TRUE(waitFor([&quits] { return quits > 0; }));
  orbui::UpgradeViewController::setTerminateHandlerForTesting(nullptr);
  ASSERT_TRUE(page->isRelunch());
  // The stop asked for inside the event loop (the quit's own stop).
  QEventLoop loop;
  bool launchedInLoop = true;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        app.applicationWillTerminate();
        launchedInLoop = !launched.empty();
        loop.quit();
      },
      Qt::QueuedConnection);
  loop.exec();
  EXPECT_FALSE(launchedInLoop);
  // The run's stop after the loop.
  app.applicationWillTerminate();
  EXPECT_EQ(launched.size(), 1u);
}

// A manual upgrade that installed while a meeting began: its quit is
// refused without a word (no end-meeting question); the quit after the
// meeting ends the program and starts the new version.
TEST_F(UpgradeWinShellTest, AManualInstallEndingDuringAMeetingQuitsNothingAndAsksNothing) {
  orbui::AppDelegate& app = Started();
  orb::OrbModel::setMtAppVersion("V8.0.0.3.4");
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("SUSServerAddress",
                                                               orb::PlistValue(std::string("10.1.2.3::80")));
  PutTrustedPackage();
  page->setIsManualUpgrade(true);
  page->orderFrontUpgradeWindowWithAppearType(orbui::UpgradeViewController::kAppearCheck);
  drain();
  FeedCheckResult(0);
  FeedVersion(kNewer, "orb-" + std::string(kNewer) + ".orbpkg");
  ASSERT_EQ(page->shown(), orbui::UpgradeViewController::Shown::kVersionInfo);
  // The package is there already: "立即升级" offers the install.
  ASSERT_TRUE(click("upgradeButton"));
  ASSERT_EQ(page->shown(), orbui::UpgradeViewController::Shown::kInstallAlert);
  // "立即安装", and a call is taken while the install runs (its end comes
  // through the main queue).
  page->upgradeButtonClick();
  ASSERT_EQ(page->shown(), orbui::UpgradeViewController::Shown::kInstallProgress);
  orb::OrbModel::setIsInMeeting(true);
  Ports().calls.clear();
  ASSERT_TRUE(waitFor([this] { return page->isRelunch(); }));
  drain();
  EXPECT_TRUE(page->isUpgrading());
  EXPECT_TRUE(Logged("applicationShouldTerminate"));
  EXPECT_EQ(Ports().calls, std::vector<std::string>{}) << "no end-meeting question";
  EXPECT_EQ(app.exitCode(), -1);
  EXPECT_EQ(app.stopCount(), 0);
  EXPECT_TRUE(launched.empty());
  // The meeting over, the quit ends the program; its end starts the new version.
  orb::OrbModel::setIsInMeeting(false);
  app.terminate(0);
  EXPECT_EQ(app.exitCode(), 0);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], root_ + "/current/bin/orb after mtStop x1");
}

TEST_F(UpgradeWinShellTest, TheStopWithoutAnInstallStartsNothing) {
  orbui::AppDelegate& app = Started();
  app.applicationWillTerminate();
  EXPECT_TRUE(launched.empty());
}

}  // namespace upgradewinshelltest
