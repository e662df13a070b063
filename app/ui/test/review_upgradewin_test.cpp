// The upgrade window while an install runs: the window cannot be closed
// until the install has ended (or the watchdog gave up), the watchdog still
// fires after a progress report when the install then falls silent, and a
// package found at start-up without a key is kept with "关闭" in a window
// that is not modal.

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "mtc/platform/dispatch.h"
#include "upgradewin_fixture.h"

namespace reviewupgradewintest {

using upgradewintest::Shown;

class ReviewUpgradeWinTest : public upgradewintest::UpgradeWinTest {
 protected:
  // Offer, "立即升级", the download's end: the install alert, the package on disk.
  void ReviewReachInstallAlert() {
    OfferNewer();
    ASSERT_TRUE(click("upgradeButton"));
    ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_StartDownloadUpgradeFile_Cmd));
    PutUpdateFile(kPackage);
    FeedDownloadOk();
    ASSERT_EQ(page->shown(), Shown::kInstallAlert);
  }
  // Moves the clock and runs what falls due on the main queue only: the
  // installer's worker is left waiting.
  void ReviewAdvanceMainOnly(int ms) {
    clock().advance(ms);
    mtc::platform::MainQueue::drain();
  }
};

TEST_F(ReviewUpgradeWinTest, TheWindowStaysWhileTheInstallRunsAndClosesAfterIt) {
  ReviewReachInstallAlert();
  page->upgradeButtonClick();
  ASSERT_EQ(page->shown(), Shown::kInstallProgress);
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(WindowUp());
  EXPECT_TRUE(page->isUpgrading());
  EXPECT_EQ(page->shown(), Shown::kInstallProgress);

  ReviewAdvanceMainOnly(orbui::UpgradeViewController::kInstallWatchdogMs);
  ASSERT_EQ(page->shown(), Shown::kResult);
  EXPECT_EQ(page->UpgradeResultLabel->text(), QStringLiteral("安装失败，请重新下载安装包"));
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(WindowUp());
  EXPECT_FALSE(page->isUpgrading());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // The install's late end opens nothing again.
  drain();
  EXPECT_FALSE(WindowUp());
  EXPECT_FALSE(page->isRelunch());
}

TEST_F(ReviewUpgradeWinTest, AfterAProgressReportTheWatchdogStillFiresWhenTheInstallFallsSilent) {
  ReviewReachInstallAlert();
  page->upgradeButtonClick();
  ReviewAdvanceMainOnly(20'000);
  page->getProgressFromService(40);
  ReviewAdvanceMainOnly(orbui::UpgradeViewController::kInstallWatchdogMs - 1);
  EXPECT_EQ(page->shown(), Shown::kInstallProgress);
  EXPECT_TRUE(page->isInstallWatchdogRunning());
  ReviewAdvanceMainOnly(1);
  EXPECT_EQ(page->shown(), Shown::kResult);
  EXPECT_EQ(page->UpgradeResultLabel->text(), QStringLiteral("安装失败，请重新下载安装包"));
  EXPECT_FALSE(page->isInstallWatchdogRunning());
  ASSERT_FALSE(AboutReports().empty());
  EXPECT_EQ(AboutReports().back(), std::make_pair(quint64(0), true));
}

TEST_F(ReviewUpgradeWinTest, StartUpWithoutAKeyKeepsThePackageInAWindowThatCloses) {
  PutUpdateFile(kPackage);
  page->setIsManualUpgrade(false);
  EXPECT_TRUE(page->checkUpgrade());
  ASSERT_TRUE(waitFor([this] { return page->shown() == Shown::kKeptPackage; }));
  EXPECT_TRUE(WindowUp());
  EXPECT_EQ(window->windowModality(), Qt::NonModal);
  EXPECT_TRUE(page->UpgradeResultLabel->text().contains(QString::fromStdString(UpdateFolder())))
      << page->UpgradeResultLabel->text().toStdString();
  EXPECT_TRUE(Showing(page->cancelButton));
  EXPECT_EQ(page->cancelButton->text(), QStringLiteral("关闭"));
  EXPECT_FALSE(Showing(page->upgradeButton));
  EXPECT_TRUE(UpdateFileExists(kPackage));
  EXPECT_FALSE(page->isInstallWatchdogRunning());
  ASSERT_TRUE(click("cancelButton"));
  EXPECT_FALSE(WindowUp());
  EXPECT_FALSE(page->isUpgrading());
  EXPECT_FALSE(page->isRelunch());
  EXPECT_TRUE(UpdateFileExists(kPackage));
}

}  // namespace reviewupgradewintest
