// The window-level upgrade road: check, offer, download, the verified
// install by the real installer, isRelunch and the relaunch; a bad
// signature, a package kept for want of a key, the install watchdog.
// Packages are made and signed at test time (keys by `openssl genpkey`),
// the install root lies in the temporary HOME.

#include <sys/stat.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <filesystem>

#include "upgrade_packages_fixture.h"
#include "mtc/platform/dispatch.h"
#include "upgradewin_fixture.h"

namespace upgradewintest {

// Fixture for installs that reach the real installer. SetUp makes a fresh key set and points the
// installer at an empty root inside the temporary HOME, but trusts no key: a test has to call
// TrustKey() itself, and one that leaves it out takes the road of a package that can't be
// verified.
class UpgradeWinInstallTest : public UpgradeWinTest {
 protected:
  void SetUp() override {
    UpgradeWinTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is asked for here
    // before Home() is used.
    if (HasFatalFailure()) return;
    keysDir_ = Home() + "/keys";
    std::filesystem::create_directories(keysDir_);
    keys_ = std::make_unique<upgradepkgtest::Keys>(keysDir_);
    root_ = Home() + "/app";
    // The installer reads its root from this setting, so it has to be written before a test starts
    // an install.
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("UpgradeInstallRoot", orb::PlistValue(root_));
  }
  void TrustKey() {
    // Only the public half of goodPrivate is trusted; a package signed with otherPrivate therefore
    // fails the check.
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("UpgradePublicKey",
                                                                 orb::PlistValue(keys_->goodPublicPem()));
  }
  // The package of kNewer as the download leaves it, signed by `privatePem`.
  std::string PutSignedPackage(const std::string& privatePem) {
    std::filesystem::create_directories(UpdateFolder());
    const std::string path = UpdateFolder() + "/" + kPackage;
    upgradepkgtest::WritePackage(path, upgradepkgtest::AppTree(kNewer));
    // The signature covers the finished package's bytes, so signing comes last. A later change to
    // the file, such as the flipped byte below, makes the two disagree.
    upgradepkgtest::SignPackage(path, privatePem);
    return path;
  }
  // Offer, "立即升级", the download's end: the install alert.
  void DownloadNewer(bool forced = false) {
    OfferNewer(forced);
    // A failed ASSERT ends this helper only; the calling test goes on to its next line.
    ASSERT_TRUE(click("upgradeButton"));
    ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_StartDownloadUpgradeFile_Cmd));
    ASSERT_TRUE(page->isDownloading());
  }
  std::string CurrentTarget() const {
    std::error_code ec;
    // With the error_code overload a missing link gives an empty string instead of an exception.
    return std::filesystem::read_symlink(root_ + "/current", ec).string();
  }
  bool InstalledTree() const {
    std::error_code ec;
    // The path runs through the `current` link, so true means both that the link was switched and
    // that the tree behind it holds the program.
    return std::filesystem::is_regular_file(root_ + "/current/bin/orb", ec);
  }

  std::string keysDir_;
  std::unique_ptr<upgradepkgtest::Keys> keys_;
  std::string root_;
};

TEST_F(UpgradeWinInstallTest, RoadCheckOfferDownloadVerifiedInstallAndRelaunch) {
  TrustKey();
  DownloadNewer();
  FeedProgress(40);
  // 40 % of 120M is 48M.
  EXPECT_EQ(page->downloadFileSizeLabel->text(), QStringLiteral("48M / 120M"));
  // The package appears only after the download was asked for. Were it in the folder before the
  // click on "立即升级", the window would go straight to the install alert and send no download
  // command.
  PutSignedPackage(keys_->goodPrivate);
  FeedDownloadOk();
  ASSERT_EQ(page->shown(), Shown::kInstallAlert);
  ASSERT_TRUE(click("installButton"));
  // The install ends on a worker and reports back later, so the test waits for the terminate
  // request and does not expect it right after the click.
  ASSERT_TRUE(waitFor([this] { return terminations > 0; }));
  EXPECT_EQ(terminations, 1);
  EXPECT_TRUE(page->isRelunch());
  EXPECT_EQ(page->shown(), Shown::kInstallProgress);
  EXPECT_FALSE(page->isInstallWatchdogRunning());
  // Installed and switched; the package is gone.
  EXPECT_TRUE(InstalledTree());
  EXPECT_NE(CurrentTarget().find(kNewer), std::string::npos) << CurrentTarget();
  EXPECT_FALSE(UpdateFileExists(kPackage));
  EXPECT_FALSE(UpdateFileExists(std::string(kPackage) + ".sig"));
  // Nothing of the package ran.
  EXPECT_TRUE(launched.empty());
  // The application's end starts the new version, once.
  orbui::UpgradeViewController::relaunchIfInstalled();
  // The second call must add nothing: one install gives one launch.
  orbui::UpgradeViewController::relaunchIfInstalled();
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], root_ + "/current/bin/orb");
  EXPECT_EQ(launched[0], orb::UpgradeInstaller::relaunchProgram());
}

// The start-up road has no offer and no clicks: with the manual flag off, checkUpgrade() finds the
// package on disk, returns true and lets the install run by itself.
TEST_F(UpgradeWinInstallTest, StartUpInstallsADownloadedPackageAndRelaunches) {
  TrustKey();
  PutSignedPackage(keys_->goodPrivate);
  page->setIsManualUpgrade(false);
  EXPECT_TRUE(page->checkUpgrade());
  ASSERT_TRUE(waitFor([this] { return terminations > 0; }));
  EXPECT_TRUE(page->isRelunch());
  EXPECT_TRUE(InstalledTree());
  orbui::UpgradeViewController::relaunchIfInstalled();
  EXPECT_EQ(launched, std::vector<std::string>{root_ + "/current/bin/orb"});
}

// Two ways to break the same check: a sound signature by a key that isn't trusted, and the trusted
// key's signature over bytes that changed afterwards. Both must end in the same text, with nothing
// installed and the package and its signature removed.
TEST_F(UpgradeWinInstallTest, BadSignatureShowsInstallFailedAndRemovesThePackage) {
  struct Case {
    const char* what;
    bool otherKey;
    bool flipByte;
  };
  for (const Case& c : {Case{"another key", true, false}, Case{"a flipped byte", false, true}}) {
    SCOPED_TRACE(c.what);
    TrustKey();
    // Reports of the previous round are dropped, so the check of the last report below speaks of
    // this round.
    aboutSpy->clear();
    DownloadNewer();
    const std::string path = PutSignedPackage(c.otherKey ? keys_->otherPrivate : keys_->goodPrivate);
    if (c.flipByte) {
      std::string bytes = upgradepkgtest::ReadAll(path);
      // One bit of the middle byte changes and the length stays the same, so the damage can't show
      // in the file's size.
      bytes[bytes.size() / 2] ^= 0x01;
      upgradepkgtest::WriteAll(path, bytes);
    }
    FeedDownloadOk();
    ASSERT_TRUE(click("installButton"));
    ASSERT_TRUE(waitFor([this] { return page->shown() == Shown::kResult; }));
    EXPECT_EQ(ResultText(), QStringLiteral("安装失败，请重新下载安装包"));
    EXPECT_TRUE(Showing(page->cancelButton));
    EXPECT_EQ(page->cancelButton->text(), QStringLiteral("关闭"));
    EXPECT_FALSE(page->isRelunch());
    EXPECT_EQ(terminations, 0);
    EXPECT_FALSE(InstalledTree());
    EXPECT_FALSE(UpdateFileExists(kPackage));
    EXPECT_FALSE(UpdateFileExists(std::string(kPackage) + ".sig"));
    // The About page keeps its new-version mark.
    ASSERT_FALSE(AboutReports().empty());
    EXPECT_EQ(AboutReports().back(), std::make_pair(quint64(0), true));
    // Without a finished install the application's end has nothing to start.
    orbui::UpgradeViewController::relaunchIfInstalled();
    EXPECT_TRUE(launched.empty());
    ASSERT_TRUE(click("cancelButton"));
    EXPECT_FALSE(WindowUp());
    // Commands left over from this round would otherwise still be there when the next round checks
    // what was posted.
    ClearPosted();
  }
}

// TrustKey() is left out on purpose. Unlike after a bad signature, the package stays on disk and
// the text tells the user where it lies.
TEST_F(UpgradeWinInstallTest, WithoutAKeyThePackageIsKeptAndAForcedVersionCanClose) {
  DownloadNewer(/*forced=*/true);
  const std::string path = PutSignedPackage(keys_->goodPrivate);
  FeedDownloadOk();
  ASSERT_TRUE(click("installButton"));
  ASSERT_TRUE(waitFor([this] { return page->shown() == Shown::kKeptPackage; }));
  EXPECT_TRUE(ResultText().contains(QString::fromStdString(path))) << ResultText().toStdString();
  // Plain text keeps a path with markup characters from being drawn as rich text.
  EXPECT_EQ(page->UpgradeResultLabel->textFormat(), Qt::PlainText);
  // A forced version hides this button in the offer; here it has to come back, or the user could
  // not leave the modal window.
  EXPECT_TRUE(Showing(page->cancelButton));
  EXPECT_EQ(page->cancelButton->text(), QStringLiteral("关闭"));
  EXPECT_TRUE(UpdateFileExists(kPackage));
  EXPECT_FALSE(InstalledTree());
  EXPECT_FALSE(page->isRelunch());
  EXPECT_FALSE(page->isInstallWatchdogRunning());
  ASSERT_TRUE(click("cancelButton"));
  EXPECT_FALSE(WindowUp());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(UpgradeWinInstallTest, WatchdogFailsASilentInstallAfterThirtySeconds) {
  TrustKey();
  DownloadNewer();
  PutSignedPackage(keys_->goodPrivate);
  FeedDownloadOk();
  // The install waits on its worker (not drained): only the clock moves.
  page->upgradeButtonClick();
  ASSERT_TRUE(page->isInstallWatchdogRunning());
  // One millisecond short of the limit must still show progress; the single millisecond added
  // below reaches it exactly.
  clock().advance(orbui::UpgradeViewController::kInstallWatchdogMs - 1);
  // Only the main queue is run here. The fixture's own drain() would also let the install finish,
  // and the watchdog would have nothing to catch.
  mtc::platform::MainQueue::drain();
  EXPECT_EQ(page->shown(), Shown::kInstallProgress);
  clock().advance(1);
  mtc::platform::MainQueue::drain();
  EXPECT_EQ(page->shown(), Shown::kResult);
  EXPECT_EQ(ResultText(), QStringLiteral("安装失败，请重新下载安装包"));
  // The late end of the install changes nothing.
  drain();
  EXPECT_EQ(page->shown(), Shown::kResult);
  EXPECT_FALSE(page->isRelunch());
  EXPECT_EQ(terminations, 0);
}

TEST_F(UpgradeWinInstallTest, WatchdogRestartsAtEachProgressReport) {
  TrustKey();
  DownloadNewer();
  PutSignedPackage(keys_->goodPrivate);
  FeedDownloadOk();
  page->upgradeButtonClick();
  // Two steps of 20 s make 40 s, past the 30 s limit if it were counted from the start. The report
  // between them restarts the count, so only 20 s have gone by at the check.
  clock().advance(20'000);
  mtc::platform::MainQueue::drain();
  page->getProgressFromService(40);
  // The product is taken before the integer division; 40 / 100 alone would be 0.
  EXPECT_EQ(page->upgradeProgressForegroundView->width(), page->upgradeProgressBackgroundView->width() * 40 / 100);
  clock().advance(20'000);
  mtc::platform::MainQueue::drain();
  // 40 s since the start, 20 s since the report: still installing.
  EXPECT_EQ(page->shown(), Shown::kInstallProgress);
  EXPECT_TRUE(page->isInstallWatchdogRunning());
  // The install ends well.
  ASSERT_TRUE(waitFor([this] { return terminations > 0; }));
  EXPECT_TRUE(page->isRelunch());
}

}  // namespace upgradewintest
