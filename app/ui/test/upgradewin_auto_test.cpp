// The start-up check (automatic mode): the download folder's scan, the 20
// checks 3 s apart, the silent resume, the background download.

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "chat/chatimages.h"
#include "orb/versionutil.h"
#include "upgradewin_fixture.h"

namespace upgradewintest {

// Tests the upgrade page in automatic mode, from the scan of the download folder to the background
// download. A test may first put files in the folder, then calls StartUp, which either opens the
// install view or leaves a timer to send the checks. advance moves that timer on, the Feed helpers
// deliver the answers, and ExpectCheck and ExpectPosted take the requests the page has sent.
// ExpectNothingPosted then shows that no other request went out, so it belongs after those.
class UpgradeWinAutoTest : public UpgradeWinTest {
 protected:
  // The mode is set first because checkUpgrade acts on it. The result is true when a finished
  // package was found and the install view opens, and false when the page has to ask the server.
  bool StartUp() {
    page->setIsManualUpgrade(false);
    const bool installing = page->checkUpgrade();
    drain();
    return installing;
  }
};

TEST_F(UpgradeWinAutoTest, PackageAloneOpensTheInstallViewNotModalWithoutACheck) {
  PutUpdateFile(kPackage);
  EXPECT_TRUE(StartUp());
  EXPECT_TRUE(WindowUp());
  EXPECT_EQ(window->windowModality(), Qt::NonModal);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(page->appearViewType(), orbui::UpgradeViewController::kAppearInstall);
  EXPECT_EQ(page->versionInfo().versionFileName, kPackage);
  // The file name comes from the folder; no server answer has filled in a version.
  EXPECT_TRUE(page->versionInfo().versionId.empty());
  // No check is sent, now or later.
  advance(orbui::UpgradeViewController::kAutoCheckIntervalMs * 3);
  ExpectNothingPosted();
}

TEST_F(UpgradeWinAutoTest, InstallProgressViewHasTheBarAndNoButtons) {
  page->showInstallProgressView();
  EXPECT_EQ(page->shown(), Shown::kInstallProgress);
  EXPECT_EQ(page->progressViewTitleLabel->text(), QStringLiteral("正在更新..."));
  EXPECT_EQ(page->progressViewTitleLabel->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  EXPECT_FALSE(Showing(page->progressViewVersionIdLabel));
  EXPECT_FALSE(Showing(page->downloadFileSizeLabel));
  EXPECT_FALSE(Showing(page->UpgradeResultLabel));
  EXPECT_FALSE(Showing(page->upgradeButton));
  EXPECT_FALSE(Showing(page->cancelButton));
  EXPECT_FALSE(Showing(page->installButton));
  EXPECT_EQ(page->upgradeProgressForegroundView->width(), 0);
  // QRect::bottom() is the last row inside the label, so the extra 1 makes this the count of free
  // rows. A label on rows 10 to 29 and a bar starting at 79 give 79 - 29 - 1 = 49.
  EXPECT_EQ(page->upgradeProgressBackgroundView->y() - page->progressViewTitleLabel->geometry().bottom() - 1, 49);
  page->updateUpgradeProgress(25);
  EXPECT_EQ(page->upgradeProgressForegroundView->width(), page->upgradeProgressBackgroundView->width() / 4);
}

TEST_F(UpgradeWinAutoTest, UnfinishedDownloadBesideIsNotInstalledAndResumesSilently) {
  PutUpdateFile(kPackage);
  // The same name with _CACHE added marks the package as unfinished, so the package file beside it
  // must not be installed.
  PutUpdateFile(std::string(kPackage) + "_CACHE");
  EXPECT_FALSE(StartUp());
  EXPECT_TRUE(page->isHasCacheFile());
  EXPECT_FALSE(WindowUp());
  ExpectNothingPosted();
  advance(orbui::UpgradeViewController::kAutoCheckIntervalMs);
  EXPECT_TRUE(ExpectCheck());
  FeedCheckResult(0);
  // The version arrives unforced at 120 MB (120 << 20 bytes). With the cache file there, the page
  // requests the download at once instead of opening the offer.
  FeedVersion(kNewer, false, 120u << 20, kPackage);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_StartDownloadUpgradeFile_Cmd));
  ExpectNothingPosted();
  EXPECT_FALSE(WindowUp());
  EXPECT_FALSE(page->isUpgrading());
  // The About page still learns of the new version.
  ASSERT_FALSE(AboutReports().empty());
  EXPECT_EQ(AboutReports().back(), std::make_pair(quint64(0), true));
}

TEST_F(UpgradeWinAutoTest, WithoutAResultTwentyChecksThreeSecondsApartThenNone) {
  EXPECT_FALSE(StartUp());
  // One millisecond short of the interval: the first check waits a full interval and is not sent
  // at start-up. The loop's first round adds the missing millisecond, later rounds a whole
  // interval.
  advance(orbui::UpgradeViewController::kAutoCheckIntervalMs - 1);
  ExpectNothingPosted();
  for (unsigned i = 1; i <= orbui::UpgradeViewController::kAutoCheckLimit; ++i) {
    SCOPED_TRACE(i);
    advance(i == 1 ? 1 : orbui::UpgradeViewController::kAutoCheckIntervalMs);
    EXPECT_TRUE(ExpectCheck());
    ExpectNothingPosted();
    EXPECT_EQ(page->autoCheckTime(), i);
  }
  EXPECT_FALSE(page->isAutoCheckRunning());
  advance(orbui::UpgradeViewController::kAutoCheckIntervalMs * 10);
  ExpectNothingPosted();
  // A second start-up check of the same run sends none either.
  EXPECT_FALSE(StartUp());
  advance(orbui::UpgradeViewController::kAutoCheckIntervalMs * 3);
  ExpectNothingPosted();
}

TEST_F(UpgradeWinAutoTest, AResultStopsTheChecksWithoutAWindow) {
  EXPECT_FALSE(StartUp());
  advance(orbui::UpgradeViewController::kAutoCheckIntervalMs);
  EXPECT_TRUE(ExpectCheck());
  // No version follows this result; the result alone has to stop the timer.
  FeedCheckResult(4);
  EXPECT_FALSE(page->isAutoCheckRunning());
  advance(orbui::UpgradeViewController::kAutoCheckIntervalMs * 5);
  ExpectNothingPosted();
  EXPECT_FALSE(WindowUp());
}

TEST_F(UpgradeWinAutoTest, NewVersionOpensTheOfferModalAndUpgradeDownloadsInTheBackground) {
  EXPECT_FALSE(StartUp());
  advance(orbui::UpgradeViewController::kAutoCheckIntervalMs);
  EXPECT_TRUE(ExpectCheck());
  FeedCheckResult(0);
  // Result 0 opens nothing by itself; the offer waits for the version, which comes as a separate
  // event.
  EXPECT_FALSE(WindowUp());
  FeedVersion(kNewer, false, 3u << 20, kPackage);
  EXPECT_TRUE(WindowModal());
  EXPECT_EQ(page->appearViewType(), orbui::UpgradeViewController::kAppearVersionInfo);
  EXPECT_EQ(page->shown(), Shown::kVersionInfo);
  EXPECT_EQ(page->versionIdLabel->text(), QString::fromUtf8(kNewer));
  ASSERT_TRUE(click("upgradeButton"));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_StartDownloadUpgradeFile_Cmd));
  ExpectNothingPosted();
  EXPECT_FALSE(WindowUp());
  // The window is hidden and the page does not count as upgrading, so the progress and the
  // finished download fed below must not bring the window back.
  EXPECT_FALSE(page->isUpgrading());
  // Progress is not shown in the background.
  FeedProgress(50);
  FeedDownloadOk();
  EXPECT_FALSE(WindowUp());
}

TEST_F(UpgradeWinAutoTest, NoNewerVersionShowsNothing) {
  EXPECT_FALSE(StartUp());
  advance(orbui::UpgradeViewController::kAutoCheckIntervalMs);
  EXPECT_TRUE(ExpectCheck());
  FeedCheckResult(0);
  // The version offered equals the running one, so even a successful check leads to no offer.
  FeedVersion(kRunning, false, 3u << 20, kPackage);
  EXPECT_FALSE(WindowUp());
  ExpectNothingPosted();
}

TEST_F(UpgradeWinAutoTest, ForcedOfferHasNoCancel) {
  EXPECT_FALSE(StartUp());
  // Fed without a check before it: the page opens the offer on the version event alone.
  FeedVersion(kNewer, true, 3u << 20, kPackage);
  EXPECT_TRUE(WindowModal());
  EXPECT_FALSE(Showing(page->cancelButton));
  EXPECT_TRUE(Showing(page->upgradeButton));
}

TEST_F(UpgradeWinAutoTest, TheLogoFollowsTheEdition) {
  // The three values go to the NDVersionUtil setters; logo is the imageName the page's logo label
  // must then carry.
  struct Case {
    const char* what;
    bool orb;
    int orbCustomer;
    int novadeskCustomer;
    const char* logo;  // null: the Clarivo logo in place of the app's logo and name
  };
  const Case cases[] = {
      {"the general edition", true, 1, -1, "关于logo"},
      {"Clarivo", false, -1, 3, nullptr},
      {"Nimbara", false, -1, 2, "Vudederorar"},
      {"any other edition", false, -1, -1, "AppIcon"},
  };
  // A logo label shows the picture it names, from the named images' table.
  const auto showsItsPicture = [](const QLabel* label) {
    const QString name = label->property("imageName").toString();
    const QPixmap picture = orbui::namedPicture(name);
    // Checked before the comparison, since two null pictures would compare equal and hide a
    // missing image.
    EXPECT_FALSE(picture.isNull()) << name.toStdString();
    EXPECT_FALSE(label->pixmap().isNull()) << name.toStdString();
    EXPECT_EQ(label->pixmap().toImage(), picture.toImage()) << name.toStdString();
    EXPECT_TRUE(label->hasScaledContents()) << name.toStdString();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All three are set in each round, so nothing is left over from the case before. The page is
    // made anew after them, so that it is built for this edition. The QPointer then holds the new
    // page, which TearDown deletes; aboutSpy stays with the first one and records nothing from
    // here on.
    orb::NDVersionUtil::setVersionIsORb(c.orb);
    orb::NDVersionUtil::setOrbCustomer(c.orbCustomer);
    orb::NDVersionUtil::setNovadeskCustomer(c.novadeskCustomer);
    delete page.data();
    page = orbui::OrbViewController::newInstance<orbui::UpgradeViewController>();
    if (c.logo != nullptr) {
      EXPECT_TRUE(Showing(page->appLogoImageView));
      EXPECT_EQ(page->appLogoImageView->property("imageName").toString(), QString::fromUtf8(c.logo));
      showsItsPicture(page->appLogoImageView);
      EXPECT_FALSE(Showing(page->clarivoLogoImageView));
    } else {
      EXPECT_FALSE(Showing(page->appLogoImageView));
      EXPECT_FALSE(Showing(page->appNameLabel));
      EXPECT_TRUE(Showing(page->clarivoLogoImageView));
      EXPECT_FALSE(page->clarivoLogoImageView->accessibleName().isEmpty());
      EXPECT_EQ(page->clarivoLogoImageView->property("imageName").toString(), QStringLiteral("clarivoUpgradeLogo"));
      showsItsPicture(page->clarivoLogoImageView);
    }
  }
  // The edition is static state that later tests would inherit. The loop uses EXPECT, not ASSERT,
  // so a failed case still reaches this line.
  orb::NDVersionUtil::resetForTesting();
}

}  // namespace upgradewintest
