// The upgrade window opened by the About page: the check, the offer, the
// download and its failures, the install alert, the in-meeting refusal.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "toast_fixture.h"
#include "upgradewin_fixture.h"

namespace upgradewintest {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class UpgradeWinManualTest : public UpgradeWinTest {};

TEST_F(UpgradeWinManualTest, CheckOpensModalWithCheckingTextAndSendsTheCheck) {
  OpenManualCheck();
  EXPECT_TRUE(WindowModal());
  // Window modality alone doesn't prove that Qt treats this window as the active modal one, so
  // both are checked.
  EXPECT_EQ(QApplication::activeModalWidget(), window.data());
  EXPECT_TRUE(page->isUpgrading());
  EXPECT_EQ(page->shown(), Shown::kResult);
  EXPECT_EQ(ResultText(), QStringLiteral("正在检查最新版本，请稍候..."));
  EXPECT_EQ(window->size(), QSize(436, 321));
  EXPECT_TRUE(Showing(page->cancelButton));
  EXPECT_EQ(page->cancelButton->text(), QStringLiteral("关闭"));
  EXPECT_FALSE(Showing(page->upgradeButton));
  ExpectNothingPosted();
}

TEST_F(UpgradeWinManualTest, ResultCodesShowTheirTexts) {
  struct Case {
    uint32_t code;
    const char* text;
  };
  const Case cases[] = {
      {4, "无法连接到服务器，请稍后再试。"},
      {16, "当前软件已经是最新版本！"},
      {32, "安装包下载失败，请重试！"},
      {64, "安装失败，请重新下载安装包"},
  };
  OpenManualCheck();
  // The window stays open between codes, so each result also has to replace the text of the one
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    FeedCheckResult(c.code);
    EXPECT_EQ(page->shown(), Shown::kResult);
    EXPECT_EQ(ResultText(), QString::fromUtf8(c.text));
  }
  // Any other code is a check that failed (the stack's error 120000004):
  // the server cannot be reached. Each finished check clears the About mark.
  FeedCheckResult(120000004);
  EXPECT_EQ(ResultText(), QStringLiteral("无法连接到服务器，请稍后再试。"));
  // The four codes of the table and the unknown one make five finished checks, hence five reports.
  EXPECT_EQ(AboutReports().size(), 5u);
  for (const auto& report : AboutReports()) EXPECT_EQ(report, std::make_pair(quint64(0), false));
}

// A check that gets no answer: after its time-out the window says the server
// cannot be reached and the check is cancelled; an answer in time stops it.
TEST_F(UpgradeWinManualTest, ACheckWithoutAnAnswerEndsAfterItsTimeOut) {
  OpenManualCheck();
  // Code 0 doesn't finish the check: the text stays, the time-out keeps running and no report goes
  // to the About page.
  FeedCheckResult(0);  // still checking
  // One millisecond before the limit nothing may have changed; the next one ends the check.
  advance(orbui::UpgradeViewController::kManualCheckTimeoutMs - 1);
  EXPECT_EQ(ResultText(), QStringLiteral("正在检查最新版本，请稍候..."));
  ExpectNothingPosted();
  advance(1);
  EXPECT_EQ(ResultText(), QStringLiteral("无法连接到服务器，请稍后再试。"));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CancelCheckUpgrade_Cmd));
  // The time-out counts as a finished check and reports once; the earlier code 0 added no report.
  ASSERT_EQ(AboutReports().size(), 1u);
  // Checked again, answered in time: nothing more after the time-out.
  ASSERT_TRUE(click("cancelButton"));
  // Closing the window sends a cancel too. It has to be gone before the second round can claim
  // that nothing was posted.
  ClearPosted();
  OpenManualCheck();
  FeedVersion("v8.0.0.3.4", false, 1u << 20, kPackage);
  // The whole time-out passes again, so a timer still running after the answer would change the
  // text and post a cancel.
  advance(orbui::UpgradeViewController::kManualCheckTimeoutMs);
  EXPECT_EQ(ResultText(), QStringLiteral("当前软件已经是最新版本！"));
  ExpectNothingPosted();
}

TEST_F(UpgradeWinManualTest, NoNewerVersionShowsNewest) {
  OpenManualCheck();
  FeedCheckResult(0);
  // The version answer, not the code 0 before it, finishes the check, which is why exactly one
  // report is expected below.
  FeedVersion("v8.0.0.3.4", false, 1u << 20, kPackage);
  EXPECT_EQ(ResultText(), QStringLiteral("当前软件已经是最新版本！"));
  ASSERT_EQ(AboutReports().size(), 1u);
  EXPECT_EQ(AboutReports()[0], std::make_pair(quint64(0), false));
}

// With the no-network type the window shows the failure at once and starts no check.
TEST_F(UpgradeWinManualTest, NoNetworkShowsCannotConnectAndSendsNothing) {
  page->setIsManualUpgrade(true);
  page->orderFrontUpgradeWindowWithAppearType(orbui::UpgradeViewController::kAppearNoNetwork);
  drain();
  EXPECT_TRUE(WindowModal());
  EXPECT_EQ(ResultText(), QStringLiteral("无法连接到服务器，请稍后再试。"));
  ExpectNothingPosted();
  // "关闭" closes, after a cancel of any check.
  ASSERT_TRUE(click("cancelButton"));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CancelCheckUpgrade_Cmd));
  EXPECT_FALSE(WindowUp());
  EXPECT_FALSE(page->isUpgrading());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A second presentation while the window is up stores the new type but doesn't redraw. If it did,
// the text would turn into the one for a missing connection although the check still runs.
TEST_F(UpgradeWinManualTest, PresentingWhileUpOnlyRecordsTheType) {
  OpenManualCheck();
  page->orderFrontUpgradeWindowWithAppearType(orbui::UpgradeViewController::kAppearNoNetwork);
  drain();
  EXPECT_EQ(page->appearViewType(), orbui::UpgradeViewController::kAppearNoNetwork);
  EXPECT_EQ(ResultText(), QStringLiteral("正在检查最新版本，请稍候..."));
  ExpectNothingPosted();
}

TEST_F(UpgradeWinManualTest, OfferShowsVersionAndNotesWithBothButtons) {
  OfferNewer();
  EXPECT_EQ(page->shown(), Shown::kVersionInfo);
  EXPECT_EQ(page->versionIdLabel->text(), QString::fromUtf8(kNewer));
  EXPECT_EQ(page->versionInfoLabel->text(), QStringLiteral("修复了一些问题"));
  EXPECT_EQ(page->versionInfoLabel->textFormat(), Qt::PlainText);
  // Short notes still get a content height of at least 136; longer ones grow past it, as the next
  // test shows.
  EXPECT_GE(page->upgradeVersionInfoScrollView->widget()->height(), 136);
  EXPECT_EQ(page->upgradeVersionInfoScrollView->widget()->width(), 308);
  EXPECT_TRUE(Showing(page->upgradeButton));
  EXPECT_TRUE(Showing(page->cancelButton));
  EXPECT_EQ(page->upgradeButton->text(), QStringLiteral("立即升级"));
  EXPECT_EQ(page->cancelButton->text(), QStringLiteral("取消"));
  // Side by side, 8 points each way from the middle.
  EXPECT_EQ(page->upgradeButton->geometry().right() + 1, 436 / 2 - 8);
  // The middle is 218, so "立即升级" ends at 210 and "取消" starts at 226. QRect::right() is the last
  // pixel inside the rectangle, hence the + 1 in the line above.
  EXPECT_EQ(page->cancelButton->x(), 436 / 2 + 8);
  ASSERT_FALSE(AboutReports().empty());
  // A newer version sets the mark with true; the checks that found none reported false.
  EXPECT_EQ(AboutReports().back(), std::make_pair(quint64(0), true));
  // "取消" closes after a cancel of the check.
  ASSERT_TRUE(click("cancelButton"));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CancelCheckUpgrade_Cmd));
  EXPECT_FALSE(WindowUp());
}

TEST_F(UpgradeWinManualTest, LongNotesScrollFromTheTop) {
  OpenManualCheck();
  std::string notes;
  // Forty lines are enough to push the label past the minimum of 136, so the scroll area has
  // something to scroll.
  for (int i = 0; i < 40; ++i) notes += "第" + std::to_string(i) + "项：改进了会议中的体验。\n";
  FeedVersion(kNewer, false, 1u << 20, kPackage, notes);
  const int labelHeight = page->versionInfoLabel->height();
  EXPECT_GT(labelHeight, 136);
  // The content is the label's height plus 64, so a label of 800 would give 864.
  EXPECT_EQ(page->upgradeVersionInfoScrollView->widget()->height(), labelHeight + 64);
  EXPECT_EQ(page->upgradeVersionInfoScrollView->verticalScrollBar()->value(), 0);
}

TEST_F(UpgradeWinManualTest, ForcedVersionOffersNoCancel) {
  OfferNewer(/*forced=*/true);
  EXPECT_EQ(page->shown(), Shown::kVersionInfo);
  EXPECT_FALSE(Showing(page->cancelButton));
  EXPECT_TRUE(Showing(page->upgradeButton));
  // Without "取消" the remaining button moves from the left half to the middle, at 218.
  EXPECT_EQ(page->upgradeButton->x() + page->upgradeButton->width() / 2, 436 / 2);
  ASSERT_TRUE(click("upgradeButton"));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_StartDownloadUpgradeFile_Cmd));
  EXPECT_EQ(page->shown(), Shown::kDownloadProgress);
  // A forced download can't be cancelled either: both buttons are hidden while it runs.
  EXPECT_FALSE(Showing(page->cancelButton));
  EXPECT_FALSE(Showing(page->upgradeButton));
}

TEST_F(UpgradeWinManualTest, DownloadProgressWritesMegabytesOfThePackage) {
  // 120u << 20 is 120 x 1048576 bytes, which the label writes as 120M.
  OfferNewer(false, 120u << 20);
  ASSERT_TRUE(click("upgradeButton"));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_StartDownloadUpgradeFile_Cmd));
  EXPECT_EQ(page->shown(), Shown::kDownloadProgress);
  EXPECT_TRUE(page->isDownloading());
  EXPECT_EQ(page->progressViewTitleLabel->text(), QStringLiteral("正在下载..."));
  EXPECT_EQ(page->progressViewVersionIdLabel->text(), QString::fromUtf8(kNewer));
  EXPECT_EQ(page->downloadFileSizeLabel->text(), QStringLiteral("0M / 120M"));
  EXPECT_EQ(page->upgradeProgressForegroundView->width(), 0);
  EXPECT_TRUE(Showing(page->cancelButton));
  EXPECT_EQ(page->cancelButton->x() + page->cancelButton->width() / 2, 436 / 2);

  // The track's width is read from the window, so the expected bar widths don't rest on a fixed
  // layout number.
  const int track = page->upgradeProgressBackgroundView->width();
  struct Step {
    uint32_t percent;
    const char* text;
  };
  // The megabytes are cut, not rounded: 99 % of 120 is 118.8 and shows as 118M.
  for (const Step& s : {Step{50, "60M / 120M"}, Step{99, "118M / 120M"}, Step{100, "120M / 120M"}}) {
    SCOPED_TRACE(s.percent);
    FeedProgress(s.percent);
    EXPECT_EQ(page->downloadFileSizeLabel->text(), QString::fromUtf8(s.text));
    EXPECT_EQ(page->upgradeProgressForegroundView->width(), track * static_cast<int>(s.percent) / 100);
  }
  // A lower report after 100 % moves the bar back, so the width follows the last value and doesn't
  // only grow.
  FeedProgress(50);
  EXPECT_EQ(page->upgradeProgressForegroundView->width() * 2, track);
}

// During a download "取消" has to stop the download and not the check, which is over by then. No
// other command may follow it.
TEST_F(UpgradeWinManualTest, CancelDuringDownloadCancelsIt) {
  OfferNewer();
  ASSERT_TRUE(click("upgradeButton"));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_StartDownloadUpgradeFile_Cmd));
  ASSERT_TRUE(click("cancelButton"));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CancelDownloadUpgradeFile_Cmd));
  ExpectNothingPosted();
  EXPECT_FALSE(page->isDownloading());
  EXPECT_FALSE(page->isUpgrading());
  EXPECT_FALSE(WindowUp());
}

TEST_F(UpgradeWinManualTest, DisconnectDuringDownloadShowsDownloadFailed) {
  OfferNewer();
  ASSERT_TRUE(click("upgradeButton"));
  // The lost connection alone ends the download; no failure event from the download itself is fed.
  FeedDisconnect();
  EXPECT_EQ(page->shown(), Shown::kResult);
  EXPECT_EQ(ResultText(), QStringLiteral("安装包下载失败，请重试！"));
  EXPECT_FALSE(page->isDownloading());
  // Not downloading: a later disconnect changes nothing.
  ASSERT_TRUE(click("cancelButton"));
  // The window is closed now, so this disconnect must not bring it back with a failure text.
  FeedDisconnect();
  EXPECT_FALSE(WindowUp());
}

TEST_F(UpgradeWinManualTest, DownloadEndShowsTheInstallAlert) {
  OfferNewer();
  ASSERT_TRUE(click("upgradeButton"));
  FeedDownloadOk();
  EXPECT_FALSE(page->isDownloading());
  EXPECT_EQ(page->shown(), Shown::kInstallAlert);
  EXPECT_TRUE(Showing(page->installAlertView));
  EXPECT_FALSE(Showing(page->upgradeVersionView));
  // The alert is a small window of its own size; the check and the offer used 436 x 321.
  EXPECT_EQ(window->size(), QSize(352, 128));
  EXPECT_EQ(page->installHintLabel->text(), QStringLiteral("您的%1正在运行，是否关闭程序后安装？")
                                                .arg(QString::fromStdString(orb::NDVersionUtil::getAppName())));
  EXPECT_TRUE(Showing(page->installButton));
  EXPECT_EQ(page->installButton->text(), QStringLiteral("立即安装"));
  EXPECT_TRUE(Showing(page->cancelButton));
  EXPECT_EQ(page->cancelButton->text(), QStringLiteral("取消"));
  // "取消" on the alert closes without a cancel.
  ClearPosted();
  ASSERT_TRUE(click("cancelButton"));
  // Neither a check nor a download is running at this point, so there is nothing to cancel.
  ExpectNothingPosted();
  EXPECT_FALSE(WindowUp());
}

TEST_F(UpgradeWinManualTest, InstallDuringAMeetingIsRefused) {
  OfferNewer();
  ASSERT_TRUE(click("upgradeButton"));
  FeedDownloadOk();
  // The meeting begins after the alert is up, so the refusal must come from the install click and
  // not from an earlier step.
  orb::OrbModel::setIsInMeeting(true);
  ASSERT_TRUE(click("installButton"));
  EXPECT_EQ(orbuitest::ToastText(), QStringLiteral("当前正在会议中，请会议结束后再升级"));
  // The alert stays open after the refusal, so the user can try again once the meeting is over.
  EXPECT_EQ(page->shown(), Shown::kInstallAlert);
  EXPECT_FALSE(page->isInstallWatchdogRunning());
  EXPECT_TRUE(WindowUp());
}

TEST_F(UpgradeWinManualTest, PackageAlreadyDownloadedGoesStraightToTheAlert) {
  // The file is there before the offer and has the offered package's name, so the download is
  // skipped. The content isn't checked at this step; that is left to the install.
  PutUpdateFile(kPackage);
  OfferNewer();
  ASSERT_TRUE(click("upgradeButton"));
  EXPECT_EQ(page->shown(), Shown::kInstallAlert);
  ExpectNothingPosted();
}

TEST_F(UpgradeWinManualTest, AnotherPackageOnDiskIsDownloadedAgain) {
  // A package of another name doesn't count as the offered one, so the download starts as usual.
  PutUpdateFile("orb-V8.9.orbpkg");
  OfferNewer();
  ASSERT_TRUE(click("upgradeButton"));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_StartDownloadUpgradeFile_Cmd));
  EXPECT_EQ(page->shown(), Shown::kDownloadProgress);
}

TEST_F(UpgradeWinManualTest, ClosingTheWindowEndsThePresentation) {
  OfferNewer();
  // This is the window's own close and not "取消"; it has to do the same clean-up, including the
  // cancel command and the end of the modal state.
  ASSERT_TRUE(window->close());
  drain();
  EXPECT_FALSE(WindowUp());
  EXPECT_FALSE(page->isUpgrading());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CancelCheckUpgrade_Cmd));
  // The About page can open it again.
  OpenManualCheck();
  EXPECT_TRUE(WindowModal());
}

}  // namespace upgradewintest
