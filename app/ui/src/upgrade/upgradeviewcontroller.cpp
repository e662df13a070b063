// The upgrade window's page.
#include "upgrade/upgradeviewcontroller.h"

#include <unistd.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "chat/chatimages.h"
#include "base/keyboardaccess.h"
#include "base/orbmacwindowcontroller.h"
#include "base/textlabel.h"
#include "base/uitimer.h"
#include "master/masterviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/settings/upgradeinstaller.h"
#include "orb/settings/upgrademodel.h"
#include "orb/versionutil.h"
#include "shell/appdelegate.h"
#include "upgrade/upgradewindowcontroller.h"

namespace orbui {

namespace upgradeview_local {

// ---- sizes
constexpr int kUpgWideWidth = 436;
constexpr int kUpgWideHeight = 321;
constexpr int kUpgAlertWidth = 352;
constexpr int kUpgAlertHeight = 128;
constexpr int kUpgNotesWidth = 308;
constexpr int kUpgNotesMinHeight = 136;
constexpr int kUpgNotesBottomSpace = 64;
constexpr int kUpgTrackWidth = 308;
constexpr int kUpgTrackHeight = 6;
constexpr int kUpgButtonWidth = 120;
constexpr int kUpgButtonHeight = 32;
constexpr int kUpgButtonGap = 8;
// 321 - 24 - 32 = 265, which leaves 24 px below the buttons.
constexpr int kUpgWideButtonY = kUpgWideHeight - 24 - kUpgButtonHeight;
// 128 - 20 - 32 = 76, which leaves 20 px below the buttons of the small alert.
constexpr int kUpgAlertButtonY = kUpgAlertHeight - 20 - kUpgButtonHeight;
// (436 - 308) / 2 = 64 px on either side. The notes area uses the same x, which centres it only as
// long as its width equals the track's.
constexpr int kUpgPanelX = (kUpgWideWidth - kUpgTrackWidth) / 2;
constexpr int kUpgPanelY = 96;
constexpr int kUpgPanelHeight = 140;

// ---- texts
constexpr const char* kUpgUpgradeTitle = "立即升级";
constexpr const char* kUpgInstallTitle = "立即安装";
constexpr const char* kUpgCancelTitle = "取消";
constexpr const char* kUpgCloseTitle = "关闭";
constexpr const char* kUpgDownloadingTitle = "正在下载...";
constexpr const char* kUpgUpdatingTitle = "正在更新...";
constexpr const char* kUpgInMeetingText = "当前正在会议中，请会议结束后再升级";
constexpr const char* kUpgInstallHint = "您的%1正在运行，是否关闭程序后安装？";
constexpr const char* kUpgKeptText = "未配置升级公钥，安装包已保留在：\n%1";

// The result view's text of a code (null: the label keeps its text).
const char* upgradeResultText(uint32_t code) {
  switch (code) {
    case orb::UpgradeModel::kChecking:
      return "正在检查最新版本，请稍候...";
    case orb::UpgradeModel::kServerUnreachable:
      return "无法连接到服务器，请稍后再试。";
    case orb::UpgradeModel::kNewestVersion:
      return "当前软件已经是最新版本！";
    case orb::UpgradeModel::kDownloadFailed:
      return "安装包下载失败，请重试！";
    case orb::UpgradeModel::kInstallFailed:
      return "安装失败，请重新下载安装包";
    // Callers rely on this null: checkUpdateResult() takes it as an unknown code, and
    // showKeptPackageView() uses it to get the result layout without a text.
    default:
      return nullptr;
  }
}

void upgradeLog(const std::string& text) {
  orb::ConsoleLog(text);
  orb::OrbModel::saveLog(text);
}

// A plain child widget paints no background by default, so the palette's Window colour shows only
// with autoFillBackground switched on.
void upgradeFill(QWidget* widget, const QColor& colour) {
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
}

QLabel* upgradePlainLabel(QWidget* parent, const char* name, int pixelSize, const QColor& colour) {
  auto* label = OrbViewController::named(makeTextLabel(parent), name);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

// A label showing its named picture, scaled to the label's place.
QLabel* upgradeImageLabel(QWidget* parent, const char* name, const QString& imageName) {
  auto* label = OrbViewController::named(makeTextLabel(parent), name);
  label->setScaledContents(true);
  setNamedImage(label, imageName);
  label->setAccessibleName(imageName);
  return label;
}

// A base name: no folder part, not "." or "..", not empty.
bool isUpgradeBaseName(const std::string& name) {
  // The name is appended to the download folder, and the result is installed or deleted. A slash
  // or ".." would lead out of that folder, and a NUL would cut the path short in unlink().
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// "/a/b.pkg" gives "b.pkg", and a path without a slash comes back whole. A trailing slash gives an
// empty name, which isUpgradeBaseName() rejects.
std::string upgradeBaseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes a file (never what a link points to); "" or the error's text.
std::string removeUpgradeFile(const std::string& path) {
  // A file that is already gone counts as removed, so a package without a signature file beside it
  // logs no error.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return std::strerror(errno);
}

// One handler for the whole process, created on first use. While it is empty, showInstallResult()
// quits through the application delegate.
std::function<void()>& upgradeTerminateHandler() {
  static std::function<void()> handler;
  return handler;
}

// Uses the window's current size, so it has to run after the view to be shown has set that size.
// Without a screen the window stays where it is.
void centreUpgradeWindow(QWidget* window) {
  QScreen* screen = window->screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

}  // namespace upgradeview_local

using namespace upgradeview_local;

// Creates the model, the timers and the alive_ token only; the widgets come with loadView() and
// the model's blocks with setModelCallback().
UpgradeViewController::UpgradeViewController(QWidget* parent)
    : OrbMacViewController(parent),
      upgradeModel_(orb::UpgradeModel::create()),
      versionInfo_(std::make_unique<orb::VersionInfo>()),
      autoCheckUpgradeTimer_(std::make_unique<UiTimer>()),
      installTimer_(std::make_unique<UiTimer>()),
      manualCheckTimer_(std::make_unique<UiTimer>()),
      alive_(std::make_shared<bool>(true)) {
  setObjectName(QStringLiteral("UpgradeViewController"));
}

UpgradeViewController::~UpgradeViewController() {
  // Dropped first, so closures already waiting on the main queue find the token expired and
  // return. Clearing the blocks afterwards keeps the model from queueing further ones for this
  // page.
  alive_.reset();
  if (upgradeModel_ != nullptr) {
    upgradeModel_->setCheckUpdateResultBlock(nullptr);
    upgradeModel_->setGetUpgradeVersionInfoBlock(nullptr);
    upgradeModel_->setUpdateDownloadInfoBlock(nullptr);
    upgradeModel_->setUpgradeFileDownloadOkBlock(nullptr);
    upgradeModel_->setUpgradeDisconnectServerBlock(nullptr);
  }
}

bool UpgradeViewController::isAutoCheckRunning() const { return autoCheckUpgradeTimer_->isActive(); }
bool UpgradeViewController::isInstallWatchdogRunning() const { return installTimer_->isActive(); }

// An empty function brings back the normal quit, since the handler is tested before it is called.
void UpgradeViewController::setTerminateHandlerForTesting(std::function<void()> handler) {
  upgradeTerminateHandler() = std::move(handler);
}

// ---- the view

void UpgradeViewController::loadView() {
  const QColor grey(115, 115, 115);
  const QColor dark(51, 51, 51);
  upgradeFill(this, Qt::white);

  // The page holds two panels at the same origin, this wide one and installAlertView. The show
  // methods make one visible and hide the other.
  upgradeVersionView = named(new QWidget(this), "upgradeVersionView");
  upgradeVersionView->setGeometry(0, 0, kUpgWideWidth, kUpgWideHeight);

  appLogoImageView = upgradeImageLabel(upgradeVersionView, "appLogoImageView", QStringLiteral("AppIcon"));
  appLogoImageView->setGeometry(24, 24, 48, 48);
  clarivoLogoImageView =
      upgradeImageLabel(upgradeVersionView, "clarivoLogoImageView", QStringLiteral("clarivoUpgradeLogo"));
  clarivoLogoImageView->setGeometry(24, 24, 160, 48);
  // Hidden until viewDidLoad() has chosen the branding.
  clarivoLogoImageView->hide();
  appNameLabel = upgradePlainLabel(upgradeVersionView, "appNameLabel", 16, dark);
  appNameLabel->setGeometry(84, 24, 328, 24);
  versionIdLabel = upgradePlainLabel(upgradeVersionView, "versionIdLabel", 14, grey);
  versionIdLabel->setGeometry(84, 50, 328, 22);

  upgradeVersionInfoScrollView = named(new QScrollArea(upgradeVersionView), "upgradeVersionInfoScrollView");
  // This area, the progress view and the result label overlap, so each show method for the wide
  // panel must hide the two it does not use. It spans y 88 to 240 and ends above the buttons at
  // 265.
  upgradeVersionInfoScrollView->setGeometry(kUpgPanelX, kUpgPanelY - 8, kUpgNotesWidth, kUpgNotesMinHeight + 16);
  upgradeVersionInfoScrollView->setFrameShape(QFrame::NoFrame);
  upgradeVersionInfoScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  upgradeVersionInfoScrollView->setWidgetResizable(false);
  // Made without a parent because setWidget() below hands it to the scroll area, which then owns
  // it. With widgetResizable off, showUpgradeVersionInfoView() has to size it to the text.
  auto* document = new QWidget();
  document->setObjectName(QStringLiteral("upgradeVersionInfoDocumentView"));
  upgradeFill(document, Qt::white);
  versionInfoLabel = upgradePlainLabel(document, "versionInfoLabel", 14, grey);
  versionInfoLabel->setWordWrap(true);
  versionInfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  versionInfoLabel->setGeometry(0, 0, kUpgNotesWidth, kUpgNotesMinHeight);
  document->resize(kUpgNotesWidth, kUpgNotesMinHeight);
  upgradeVersionInfoScrollView->setWidget(document);

  upgradeVersionProgressView = named(new QWidget(upgradeVersionView), "upgradeVersionProgressView");
  upgradeVersionProgressView->setGeometry(kUpgPanelX, kUpgPanelY, kUpgTrackWidth, kUpgPanelHeight);
  progressViewTitleLabel = upgradePlainLabel(upgradeVersionProgressView, "progressViewTitleLabel", 14, dark);
  progressViewVersionIdLabel = upgradePlainLabel(upgradeVersionProgressView, "progressViewVersionIdLabel", 14, grey);
  upgradeProgressBackgroundView = named(new QWidget(upgradeVersionProgressView), "upgradeProgressBackgroundView");
  QColor track(grey);
  track.setAlphaF(0.3);
  upgradeFill(upgradeProgressBackgroundView, track);
  // A child of the track, so its width alone expresses the progress: 0 is nothing and the track's
  // width is 100 percent.
  upgradeProgressForegroundView = named(new QWidget(upgradeProgressBackgroundView), "upgradeProgressForegroundView");
  upgradeFill(upgradeProgressForegroundView, QColor(30, 148, 218));
  upgradeProgressForegroundView->setGeometry(0, 0, 0, kUpgTrackHeight);
  downloadFileSizeLabel = upgradePlainLabel(upgradeVersionProgressView, "downloadFileSizeLabel", 12, grey);
  downloadFileSizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  upgradeVersionProgressView->hide();

  UpgradeResultLabel = upgradePlainLabel(upgradeVersionView, "UpgradeResultLabel", 14, dark);
  UpgradeResultLabel->setGeometry(24, 110, kUpgWideWidth - 48, 64);
  UpgradeResultLabel->setAlignment(Qt::AlignCenter);
  UpgradeResultLabel->setWordWrap(true);
  UpgradeResultLabel->hide();

  installAlertView = named(new QWidget(this), "installAlertView");
  installAlertView->setGeometry(0, 0, kUpgAlertWidth, kUpgAlertHeight);
  installHintLabel = upgradePlainLabel(installAlertView, "installHintLabel", 14, dark);
  installHintLabel->setGeometry(20, 20, kUpgAlertWidth - 40, 44);
  installHintLabel->setWordWrap(true);
  installButton = named(new QPushButton(installAlertView), "installButton");
  installButton->resize(kUpgButtonWidth, kUpgButtonHeight);
  installAlertView->hide();

  // These two are children of the page, not of a panel. cancelButton serves both the wide panel
  // and the install alert, so hiding either panel must not hide it.
  upgradeButton = named(new QPushButton(this), "upgradeButton");
  upgradeButton->resize(kUpgButtonWidth, kUpgButtonHeight);
  cancelButton = named(new QPushButton(this), "cancelButton");
  cancelButton->resize(kUpgButtonWidth, kUpgButtonHeight);
  upgradeButton->raise();
  cancelButton->raise();

  // upgradeButton and installButton share one handler, which tells them apart by shown_.
  connect(upgradeButton, &QPushButton::clicked, this, [this] { upgradeButtonClick(); });
  connect(installButton, &QPushButton::clicked, this, [this] { upgradeButtonClick(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClick(); });
  setContentSize(kUpgWideWidth, kUpgWideHeight);
}

void UpgradeViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  isUpgrading_ = false;
  setButtonState(upgradeButton, QString::fromUtf8(kUpgUpgradeTitle));
  setButtonState(installButton, QString::fromUtf8(kUpgInstallTitle));
  cancelButton->setText(QString::fromUtf8(kUpgCancelTitle));

  const QString appName = QString::fromStdString(orb::NDVersionUtil::getAppName());
  appNameLabel->setText(appName);
  // The first match wins, so the two readNovadeskCustomer() cases count only when the Orb case
  // does not apply. With no match the icon set in loadView() stays.
  if (orb::NDVersionUtil::versionIsOrb() && orb::NDVersionUtil::readOrbCustomer() == 1) {
    appLogoImageView->setScaledContents(true);
    setNamedImage(appLogoImageView, QStringLiteral("关于logo"));
    appLogoImageView->setAccessibleName(QStringLiteral("关于logo"));
  } else if (orb::NDVersionUtil::readNovadeskCustomer() == 3) {
    // The wide logo spans x 24 to 184 and would cover both the icon and the name label that starts
    // at 84, so both give way to it.
    appLogoImageView->hide();
    appNameLabel->hide();
    clarivoLogoImageView->show();
  } else if (orb::NDVersionUtil::readNovadeskCustomer() == 2) {
    appLogoImageView->setScaledContents(true);
    setNamedImage(appLogoImageView, QStringLiteral("Vudederorar"));
    appLogoImageView->setAccessibleName(QStringLiteral("Vudederorar"));
  }
  installHintLabel->setText(QString::fromUtf8(kUpgInstallHint).arg(appName));
}

void UpgradeViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  const std::weak_ptr<bool> alive = alive_;
  const QPointer<UpgradeViewController> page(this);
  // Each block runs on the model's queue: to the main queue, while the page lives.
  auto onMain = [alive, page](std::function<void(UpgradeViewController*)> block) {
    mtc::platform::MainQueue::async([alive, page, block = std::move(block)] {
      // Tested when the closure runs rather than when it is queued, because the page may be
      // destroyed in between.
      if (alive.expired() || page == nullptr) return;
      block(page.data());
    });
  };
  upgradeModel_->setCheckUpdateResultBlock(
      [onMain](uint32_t code) { onMain([code](UpgradeViewController* p) { p->checkUpdateResult(code); }); });
  upgradeModel_->setGetUpgradeVersionInfoBlock([onMain](bool newer, const orb::VersionInfo& info) {
    // info is captured by value: the reference belongs to the model's call, which may be over when
    // the main queue gets to this closure.
    onMain([newer, info](UpgradeViewController* p) { p->getUpgradeVersionInfo(newer, info); });
  });
  upgradeModel_->setUpdateDownloadInfoBlock(
      [onMain](uint32_t percent) { onMain([percent](UpgradeViewController* p) { p->updateDownloadInfo(percent); }); });
  upgradeModel_->setUpgradeFileDownloadOkBlock(
      [onMain] { onMain([](UpgradeViewController* p) { p->upgradeFileDownloadOk(); }); });
  upgradeModel_->setUpgradeDisconnectServerBlock(
      [onMain] { onMain([](UpgradeViewController* p) { p->upgradeDisconnectServer(); }); });
}

void UpgradeViewController::viewWillAppear() {
  // appearViewType_ is stored by orderFrontUpgradeWindowWithAppearType() just before it calls
  // here. An unknown type leaves the view as it was.
  switch (appearViewType_) {
    case kAppearCheck:
      showUpgradeResult(orb::UpgradeModel::kChecking);
      checkUpgrade();
      break;
    case kAppearInstall:
      // From here on a lost server must not count as a failed download, or
      // upgradeDisconnectServer() would put its error over the install view.
      isDownloading_ = false;
      showInstallProgressView();
      installUpgradeFile();
      break;
    case kAppearVersionInfo:
      showUpgradeVersionInfoView();
      break;
    case kAppearNoNetwork:
      showUpgradeResult(orb::UpgradeModel::kServerUnreachable);
      break;
    default:
      break;
  }
}

// ---- presenting

void UpgradeViewController::orderFrontUpgradeWindowWithAppearType(int type) {
  appearViewType_ = type;
  // While the window is in use only the type is stored, and the view on screen stays.
  // cancelButtonClick() and the background download clear isUpgrading_ and so make the window
  // available again.
  if (isUpgrading_) return;
  auto* window = OrbMacWindowController::shareInstance<UpgradeWindowController>();
  window->setContentViewController(this);
  // Qt applies a change of modality only when a window is shown, so a visible one must be hidden
  // before setWindowModality() and shown again below.
  if (window->isVisible()) window->hide();
  // Every type but 1 is application-modal: the other windows take no input
  // until this one closes; the call itself returns at once.
  window->setWindowModality(type == kAppearInstall ? Qt::NonModal : Qt::ApplicationModal);
  // Set before viewWillAppear(), which can lead back into this method through checkUpgrade(); the
  // nested call then returns at the test above.
  isUpgrading_ = true;
  viewWillAppear();
  // Comes after viewWillAppear() because the view chosen there sets the window's size.
  centreUpgradeWindow(window);
  window->show();
  window->raise();
  window->activateWindow();
}

// Hides the window and leaves isUpgrading_ alone. Callers clear that flag first, otherwise the
// next orderFrontUpgradeWindowWithAppearType() would return without showing anything.
void UpgradeViewController::closeWindow() {
  manualCheckTimer_->stop();
  if (auto* window = OrbMacWindowController::registeredInstance<UpgradeWindowController>()) window->hide();
}

bool UpgradeViewController::windowShouldClose() {
  // The install runs to its end (or the watchdog's); its result shows here.
  if (isInstalling_) return false;
  // An allowed close takes the same path as the cancel button, even where a forced version hides
  // that button: a running check or download is cancelled and isUpgrading_ is cleared.
  cancelButtonClick();
  return true;
}

// ---- checking

bool UpgradeViewController::checkUpgrade() {
  // A manual check drops whatever is under way, asks the model afresh and leaves the answer to
  // checkUpdateResult() or getUpgradeVersionInfo(). The automatic one looks for a finished package
  // first and otherwise starts the periodic timer. Only a package found on disk gives true.
  if (isManualUpgrade_) {
    upgradeModel_->cancelDownloadNewVersion();
    // Cleared with the cancel, so that a disconnect report arriving later is not shown as a failed
    // download.
    isDownloading_ = false;
    upgradeModel_->cancelUpdate();
    upgradeModel_->checkUpdate();
    manualCheckTimer_->startOnce(kManualCheckTimeoutMs, this, [this] {
      // kResult covers the "checking" text as well as final results, so this test cannot tell them
      // apart. It works because both result handlers stop the timer on a final answer.
      if (!isManualUpgrade_ || !isUpgrading_ || shown_ != Shown::kResult) return;
      upgradeLog("checkUpgrade: no result in time");
      upgradeModel_->cancelUpdate();
      showUpgradeResult(orb::UpgradeModel::kServerUnreachable);
      tellAboutPage(0, false);
    });
    return false;
  }
  if (const std::optional<std::string> file = checkInstallFileInDownloadDirectory()) {
    *versionInfo_ = orb::VersionInfo{};
    // The folder scan gives only a file name. With the other fields reset, nothing from an earlier
    // announced version gets into this install.
    versionInfo_->versionFileName = *file;
    orderFrontUpgradeWindowWithAppearType(kAppearInstall);
    return true;
  }
  // Stopped before the restart, so repeated automatic checks leave one timer running.
  autoCheckUpgradeTimer_->stop();
  autoCheckUpgradeTimer_->startRepeating(kAutoCheckIntervalMs, this, [this] { autoCheckTick(); });
  return false;
}

// With a limit of 3, the third tick still sends its request and then stops the timer in the same
// call. checkUpgrade() restarts the timer but not the count, so requests made before a restart
// still count.
void UpgradeViewController::autoCheckTick() {
  if (autoCheckTime_ < kAutoCheckLimit) {
    ++autoCheckTime_;
    // Withdraws the previous request, which may still be unanswered, before a new one is sent.
    upgradeModel_->cancelUpdate();
    upgradeModel_->checkUpdate();
  }
  if (autoCheckTime_ >= kAutoCheckLimit) autoCheckUpgradeTimer_->stop();
}

std::string UpgradeViewController::downloadFolder() const { return orb::UpgradeModel::updateFolder(); }

std::optional<std::string> UpgradeViewController::checkInstallFileInDownloadDirectory() {
  const orb::UpgradeInstaller::Scan scan = orb::UpgradeInstaller::scanUpdateFolder(downloadFolder());
  // A side effect that outlives the call: getUpgradeVersionInfo() reads this flag to decide
  // whether an interrupted download goes on without the window.
  isHasCacheFile_ = scan.unfinished;
  // A package counts only when the scan reports nothing unfinished. The folder part is cut off
  // below because packagePath() puts it back.
  if (scan.package.empty() || scan.unfinished) return std::nullopt;
  return upgradeBaseNameOf(scan.package);
}

// ---- the model's results

void UpgradeViewController::checkUpdateResult(uint32_t code) {
  // Any answer, even kChecking, ends the periodic requests.
  autoCheckUpgradeTimer_->stop();
  // kChecking is an interim report, so the manual timeout keeps running and the about page hears
  // nothing yet.
  if (code != orb::UpgradeModel::kChecking) manualCheckTimer_->stop();
  // A code the window has no text for is a check that failed (an error of
  // the stack or the server): it says so rather than "checking" forever.
  if (isManualUpgrade_) showUpgradeResult(upgradeResultText(code) != nullptr ? code : orb::UpgradeModel::kServerUnreachable);
  if (code != orb::UpgradeModel::kChecking) tellAboutPage(0, false);
}

void UpgradeViewController::getUpgradeVersionInfo(bool hasNewVersion, const orb::VersionInfo& info) {
  manualCheckTimer_->stop();
  tellAboutPage(0, hasNewVersion);
  if (hasNewVersion) {
    // isHasCacheFile_ comes from the latest folder scan. A manual check skips this branch, so the
    // user sees the version before anything is downloaded.
    if (!isManualUpgrade_ && isHasCacheFile_) {
      // The interrupted download goes on, without the window.
      upgradeModel_->startDownloadNewVersion();
      return;
    }
    *versionInfo_ = info;
    // versionInfo_ must be filled before this, since the view reads it. Opening the window already
    // draws the version view; the call after it is needed when the window was open before, for
    // example with the "checking" text.
    if (!isUpgrading_) orderFrontUpgradeWindowWithAppearType(kAppearVersionInfo);
    showUpgradeVersionInfoView();
  } else if (isManualUpgrade_) {
    showUpgradeResult(orb::UpgradeModel::kNewestVersion);
  }
}

void UpgradeViewController::updateDownloadInfo(uint32_t percent) {
  // An automatic download has no progress view to update.
  if (isManualUpgrade_) updateUpgradeProgress(percent);
}

void UpgradeViewController::upgradeFileDownloadOk() {
  // Cleared first, so that a disconnect after the last byte is no longer a download failure. After
  // an automatic download nothing is shown; a later automatic check finds the package on disk.
  isDownloading_ = false;
  if (isManualUpgrade_) showInstallAlertView();
}

void UpgradeViewController::upgradeDisconnectServer() {
  // The flag is set only by showDownloadProgressView(). Losing the server during a background
  // download, or when nothing is being loaded, is therefore passed over silently.
  if (!isDownloading_) return;
  showUpgradeResult(orb::UpgradeModel::kDownloadFailed);
  isDownloading_ = false;
}

void UpgradeViewController::tellAboutPage(uint64_t code, bool hasNewVersion) {
  emit checkUpgradeResult(code, hasNewVersion);
}

// ---- actions

void UpgradeViewController::upgradeButtonClick() {
  // From the alert the click means install; from the version view it means download.
  if (shown_ == Shown::kInstallAlert) {
    // A successful install quits the program, which would end the meeting. The alert stays up with
    // shown_ unchanged, so the button can be pressed again afterwards.
    if (orb::OrbModel::getIsInMeeting()) {
      OrbViewController::shareInstance<MasterViewController>()->showMessageWithString(
          QString::fromUtf8(kUpgInMeetingText));
      return;
    }
    showInstallProgressView();
    installUpgradeFile();
    return;
  }
  if (!isManualUpgrade_) {
    // The download runs in the background; the next start installs it.
    upgradeModel_->startDownloadNewVersion();
    // Must precede closeWindow(), which does not reset it.
    isUpgrading_ = false;
    closeWindow();
    return;
  }
  const std::optional<std::string> file = checkInstallFileInDownloadDirectory();
  // When the announced version's package is already complete on disk, the download is skipped. A
  // package under another name does not count.
  if (file.has_value() && *file == versionInfo_->versionFileName) {
    showInstallAlertView();
    return;
  }
  // isDownloading_ is set only by the next call, yet no report can arrive in between: the model's
  // blocks go through the main queue, which waits until this handler returns.
  upgradeModel_->startDownloadNewVersion();
  showDownloadProgressView();
}

void UpgradeViewController::cancelButtonClick() {
  // Under the install alert the download is over, so there is nothing to cancel, and the package
  // stays on disk for a later check.
  if (shown_ != Shown::kInstallAlert) {
    if (isDownloading_) {
      upgradeModel_->cancelDownloadNewVersion();
      isDownloading_ = false;
    } else {
      upgradeModel_->cancelUpdate();
    }
  }
  isUpgrading_ = false;
  closeWindow();
}

// ---- the keys

void UpgradeViewController::keyPressEvent(QKeyEvent* event) {
  // isVisible() also requires every parent to be shown, so installButton counts only while its
  // alert is up.
  const auto shown = [](const QPushButton* b) { return b != nullptr && b->isVisible() && b->isEnabled(); };
  if (keyboardaccess::isReturnKey(event)) {
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    // The button that has the focus goes first, then install, then upgrade. A null focus widget,
    // or one that is no button, fails the shown() test.
    QPushButton* press = shown(focused) && isAncestorOf(focused) ? focused : nullptr;
    if (press == nullptr && shown(installButton)) press = installButton;
    if (press == nullptr && shown(upgradeButton)) press = upgradeButton;
    // Under a result the one button closes; a running download is not
    // cancelled by Return.
    const bool result = shown_ == Shown::kResult || shown_ == Shown::kKeptPackage;
    if (press == nullptr && result && shown(cancelButton)) press = cancelButton;
    if (press != nullptr) {
      press->click();
      return;
    }
  }
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // With cancelButton hidden, as for a forced version or during an install, Escape does nothing,
    // but the key is still consumed here and not passed to the base class.
    if (shown(cancelButton)) cancelButton->click();
    return;
  }
  OrbMacViewController::keyPressEvent(event);
}

// ---- the views

void UpgradeViewController::setContentSize(int width, int height) {
  setFixedSize(width, height);
  // The window follows only while it holds this page. In loadView() that need not be so yet, which
  // is why orderFrontUpgradeWindowWithAppearType() hands the page over before it picks a view.
  if (auto* window = OrbMacWindowController::registeredInstance<UpgradeWindowController>();
      window != nullptr && window->contentViewController() == this) {
    window->setFixedSize(width, height);
  }
}

void UpgradeViewController::placeButtonsSideBySide(QPushButton* left, QPushButton* right, int y) {
  // On the 436 px page the centre is 218, so the buttons start at 218 - 8 - 120 = 90 and 218 + 8 =
  // 226, 16 px apart. width() must already be final, so setContentSize() has to run first.
  const int centre = width() / 2;
  left->move(centre - kUpgButtonGap - left->width(), y);
  right->move(centre + kUpgButtonGap, y);
  left->show();
  right->show();
}

void UpgradeViewController::placeButtonCentred(QPushButton* button, int y) {
  button->move((width() - button->width()) / 2, y);
  button->show();
}

void UpgradeViewController::setButtonState(QPushButton* button, const QString& title) { button->setText(title); }

// The common first step of every wide view. It restores the size after the small alert, and it
// must come before buttons are placed because their x is computed from the page's width.
void UpgradeViewController::showUpgradePanel() {
  installAlertView->hide();
  upgradeVersionView->show();
  setContentSize(kUpgWideWidth, kUpgWideHeight);
  installButton->hide();
}

void UpgradeViewController::showUpgradeVersionInfoView() {
  showUpgradePanel();
  shown_ = Shown::kVersionInfo;
  versionIdLabel->setText(QString::fromStdString(versionInfo_->versionId));
  versionIdLabel->show();
  upgradeVersionProgressView->hide();
  UpgradeResultLabel->hide();

  versionInfoLabel->setText(QString::fromStdString(versionInfo_->versionNotes));
  // The height the wrapped notes need at this width. Qt returns -1 when a widget has no such
  // height, hence the lower bound of 0 in the next step.
  const int height = versionInfoLabel->heightForWidth(kUpgNotesWidth);
  versionInfoLabel->setFixedSize(kUpgNotesWidth, std::max(height, 0));
  // The extra 64 px keep the last line clear of the lower edge when scrolled down. A text of 50 px
  // gives max(136, 114) = 136, and one of 200 px gives 264.
  upgradeVersionInfoScrollView->widget()->setFixedSize(kUpgNotesWidth,
                                                       std::max(kUpgNotesMinHeight, height + kUpgNotesBottomSpace));
  upgradeVersionInfoScrollView->show();
  // Otherwise the position reached in earlier notes would remain.
  upgradeVersionInfoScrollView->verticalScrollBar()->setValue(0);

  setButtonState(upgradeButton, QString::fromUtf8(kUpgUpgradeTitle));
  cancelButton->setText(QString::fromUtf8(kUpgCancelTitle));
  // A forced version offers no way to decline on the page itself.
  if (versionInfo_->isForcedUpgradeLevel) {
    cancelButton->hide();
    placeButtonCentred(upgradeButton, kUpgWideButtonY);
  } else {
    placeButtonsSideBySide(upgradeButton, cancelButton, kUpgWideButtonY);
  }
}

void UpgradeViewController::showDownloadProgressView() {
  showUpgradePanel();
  shown_ = Shown::kDownloadProgress;
  // Marks a download the user is watching; from here a disconnect is reported and cancelling stops
  // the download.
  isDownloading_ = true;
  versionIdLabel->hide();
  upgradeVersionInfoScrollView->hide();
  UpgradeResultLabel->hide();
  upgradeVersionProgressView->show();

  progressViewTitleLabel->setText(QString::fromUtf8(kUpgDownloadingTitle));
  progressViewTitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  progressViewTitleLabel->setGeometry(0, 16, 100, 20);
  progressViewVersionIdLabel->setText(QString::fromStdString(versionInfo_->versionId));
  progressViewVersionIdLabel->setGeometry(104, 16, kUpgTrackWidth - 104, 20);
  progressViewVersionIdLabel->show();
  // The track starts at 16 + 20 + 24 = 60, and the size text below it at 60 + 6 + 8 = 74.
  upgradeProgressBackgroundView->setGeometry(0, 16 + 20 + 24, kUpgTrackWidth, kUpgTrackHeight);
  // Back to zero width, since the same bar may still show an earlier download or install.
  upgradeProgressForegroundView->setGeometry(0, 0, 0, kUpgTrackHeight);
  downloadFileSizeLabel->setGeometry(0, 16 + 20 + 24 + kUpgTrackHeight + 8, kUpgTrackWidth, 18);
  downloadFileSizeLabel->setText(QStringLiteral("%1M / %2M").arg(0).arg(versionInfo_->versionFileSize));
  downloadFileSizeLabel->show();

  upgradeButton->hide();
  cancelButton->setText(QString::fromUtf8(kUpgCancelTitle));
  if (versionInfo_->isForcedUpgradeLevel) {
    cancelButton->hide();
  } else {
    placeButtonCentred(cancelButton, kUpgWideButtonY);
  }
}

void UpgradeViewController::showInstallAlertView() {
  upgradeVersionView->hide();
  installAlertView->show();
  setContentSize(kUpgAlertWidth, kUpgAlertHeight);
  shown_ = Shown::kInstallAlert;
  upgradeButton->hide();
  setButtonState(installButton, QString::fromUtf8(kUpgInstallTitle));
  cancelButton->setText(QString::fromUtf8(kUpgCancelTitle));
  // 176 - 8 - 120 = 48 for install and 176 + 8 = 184 for cancel. The first is relative to the
  // alert and the second to the page; they line up only because the alert sits at the page's
  // origin.
  installButton->move(kUpgAlertWidth / 2 - kUpgButtonGap - installButton->width(), kUpgAlertButtonY);
  installButton->show();
  cancelButton->move(kUpgAlertWidth / 2 + kUpgButtonGap, kUpgAlertButtonY);
  cancelButton->show();
}

void UpgradeViewController::showInstallProgressView() {
  showUpgradePanel();
  shown_ = Shown::kInstallProgress;
  versionIdLabel->hide();
  upgradeVersionInfoScrollView->hide();
  UpgradeResultLabel->hide();
  upgradeVersionProgressView->show();
  progressViewTitleLabel->setText(QString::fromUtf8(kUpgUpdatingTitle));
  progressViewTitleLabel->setAlignment(Qt::AlignCenter);
  progressViewTitleLabel->setGeometry(0, 16, kUpgTrackWidth, 20);
  progressViewVersionIdLabel->hide();
  downloadFileSizeLabel->hide();
  upgradeProgressBackgroundView->setGeometry(0, 16 + 20 + 49, kUpgTrackWidth, kUpgTrackHeight);
  upgradeProgressForegroundView->setGeometry(0, 0, 0, kUpgTrackHeight);
  upgradeButton->hide();
  // No button is left, so neither Return nor Escape can interrupt the install.
  cancelButton->hide();
}

void UpgradeViewController::showUpgradeResult(uint32_t code) {
  showUpgradePanel();
  shown_ = Shown::kResult;
  versionIdLabel->hide();
  upgradeVersionInfoScrollView->hide();
  upgradeVersionProgressView->hide();
  // A code without a text keeps the label's previous one, so a caller passing such a code has to
  // set its own.
  if (const char* text = upgradeResultText(code)) UpgradeResultLabel->setText(QString::fromUtf8(text));
  UpgradeResultLabel->show();
  upgradeButton->hide();
  // The cancel button doubles as the close button and is shown for a forced version too, or the
  // result could not be dismissed from the page.
  cancelButton->setText(QString::fromUtf8(kUpgCloseTitle));
  placeButtonCentred(cancelButton, kUpgWideButtonY);
}

void UpgradeViewController::showKeptPackageView(const QString& where) {
  // UINT32_MAX has no text, so this call supplies only the layout. shown_ and the text must be set
  // after it, because it sets shown_ to kResult itself.
  showUpgradeResult(UINT32_MAX);
  shown_ = Shown::kKeptPackage;
  UpgradeResultLabel->setText(QString::fromUtf8(kUpgKeptText).arg(where));
}

void UpgradeViewController::updateUpgradeProgress(uint32_t percent) {
  const uint32_t p = std::min<uint32_t>(percent, 100);
  const int track = upgradeProgressBackgroundView->width();
  // 45 percent of the 308 px track is 308 * 45 / 100 = 138 px. Percentages above 100 were cut to
  // 100, so the bar cannot outgrow its track.
  upgradeProgressForegroundView->setGeometry(0, 0, track * static_cast<int>(p) / 100, kUpgTrackHeight);
  // isHidden() looks at the label's own state, so the text is kept current even while the window
  // is not visible. The install view hides the label, and then only the bar moves. For a size of
  // 120, 45 percent reads 54M.
  if (!downloadFileSizeLabel->isHidden()) {
    const uint64_t size = versionInfo_->versionFileSize;
    downloadFileSizeLabel->setText(QStringLiteral("%1M / %2M").arg(p * size / 100).arg(size));
  }
}

// ---- installing

std::string UpgradeViewController::packagePath() const {
  // An empty file name would make this the folder itself, so both installing and deleting check
  // the name first.
  return downloadFolder() + "/" + versionInfo_->versionFileName;
}

void UpgradeViewController::restartInstallWatchdog() {
  // The closure keeps the number of the install it was armed for, so a timer that fires after
  // another install has begun does nothing.
  const uint64_t run = installRun_;
  installTimer_->startOnce(kInstallWatchdogMs, this, [this, run] {
    if (run != installRun_ || !isInstalling_) return;
    // No word from the install for 30 s: a failure; a later report is dropped.
    isInstalling_ = false;
    // Changing the number is what drops the late reports: if run 4 times out the number becomes 5,
    // and a queued report that still carries 4 fails its comparison.
    ++installRun_;
    showInstallResult(false);
  });
}

void UpgradeViewController::installUpgradeFile() {
  const std::string path = packagePath();
  // The new number must exist before the watchdog is armed, because restartInstallWatchdog()
  // captures it. It also cuts off reports of any earlier install.
  const uint64_t run = ++installRun_;
  isInstalling_ = true;
  restartInstallWatchdog();
  if (!isUpgradeBaseName(versionInfo_->versionFileName)) {
    upgradeLog("Install " + path + " fail: not a package name");
    // Cleared before the result is shown, so the window can be closed again. showInstallResult()
    // stops the watchdog just armed, and its own name test skips the deletion.
    isInstalling_ = false;
    showInstallResult(false);
    return;
  }
  const std::weak_ptr<bool> alive = alive_;
  const QPointer<UpgradeViewController> page(this);
  orb::UpgradeInstaller::install(
      path, versionInfo_->versionId,
      [alive, page, run](uint32_t percent) {
        mtc::platform::MainQueue::async([alive, page, run, percent] {
          // Progress after the end is dropped here; for the final report installFinished() makes
          // the isInstalling_ test itself.
          if (alive.expired() || page == nullptr || page->installRun_ != run || !page->isInstalling_) return;
          page->getProgressFromService(percent);
        });
      },
      [alive, page, run](const orb::UpgradeInstaller::Result& result) {
        // The outcome and the detail are copied out because result is a reference that may not
        // outlive this callback. installFinished() casts the number back.
        const int outcome = static_cast<int>(result.outcome);
        const std::string detail = result.detail;
        mtc::platform::MainQueue::async([alive, page, run, outcome, detail] {
          if (alive.expired() || page == nullptr || page->installRun_ != run) return;
          page->installFinished(outcome, detail);
        });
      });
}

void UpgradeViewController::getProgressFromService(uint32_t percent) {
  // A long unpack keeps reporting: the watchdog counts from the last report.
  if (isInstalling_) restartInstallWatchdog();
  // Outside an install the watchdog stays untouched, but the bar is still drawn.
  updateUpgradeProgress(percent);
}

void UpgradeViewController::getStrMsgFromService(const QString& text) {
  upgradeLog("InstallService: " + text.toStdString());
}

void UpgradeViewController::installFinished(int outcome, const std::string& detail) {
  // An install ends once: whichever of this report and the watchdog comes first clears the flag.
  if (!isInstalling_) return;
  isInstalling_ = false;
  switch (static_cast<orb::UpgradeInstaller::Outcome>(outcome)) {
    case orb::UpgradeInstaller::Outcome::kInstalled:
      showInstallResult(true);
      break;
    // Does not go through showInstallResult(), which would delete the package, and therefore stops
    // the watchdog itself.
    case orb::UpgradeInstaller::Outcome::kKeptWithoutKey:
      // Nothing was opened: the package stays where it is, the window says
      // where, and "关闭" is always there (a forced version too).
      installTimer_->stop();
      upgradeLog("installKept: " + detail);
      showKeptPackageView(QString::fromStdString(detail));
      // The version is still not installed, so the about page goes on showing it as available.
      tellAboutPage(0, true);
      break;
    case orb::UpgradeInstaller::Outcome::kFailed:
    // The outcome arrives as a plain number, so an unknown value is treated as a failure.
    default:
      upgradeLog("Install " + packagePath() + " fail: " + detail);
      showInstallResult(false);
      break;
  }
}

void UpgradeViewController::showInstallResult(bool ok) {
  installTimer_->stop();
  const std::string path = packagePath();
  // With the files gone, the next folder scan finds neither a package that was already installed
  // nor one that failed, and a failure leads to a fresh download.
  if (isUpgradeBaseName(versionInfo_->versionFileName)) {
    // The package (and its signature) goes in every outcome.
    for (const std::string& file : {path, path + ".sig"}) {
      // A file that cannot be removed is only logged; the result shown does not change.
      const std::string error = removeUpgradeFile(file);
      if (!error.empty()) upgradeLog("removeUpgradeFileError: " + error);
    }
  }
  if (ok) {
    upgradeLog("installSuccess: " + path);
    // Must be set before the quit is queued, because relaunchIfInstalled() reads it to tell this
    // quit from an ordinary one.
    isRelunch_ = true;
    // After the current handler returns: the quit, then the delegate's relaunch.
    mtc::platform::MainQueue::async([] {
      if (upgradeTerminateHandler()) {
        upgradeTerminateHandler()();
      } else {
        AppDelegate::sharedDelegate().terminate(0);
      }
    });
    // The progress view stays on screen until the program ends; no result text follows a success.
    return;
  }
  upgradeLog("installFail: " + path);
  showUpgradeResult(orb::UpgradeModel::kInstallFailed);
  tellAboutPage(0, true);
}

void UpgradeViewController::relaunchIfInstalled() {
  // Without a page, or without an install that succeeded, nothing is started, so an ordinary quit
  // ends the program for good.
  auto* page = OrbViewController::registeredInstance<UpgradeViewController>();
  // Once, however often the stop runs.
  if (page == nullptr || !page->isRelunch_ || page->relaunched_) return;
  // Set before the relaunch, so another call finds it and cannot start a second copy.
  page->relaunched_ = true;
  orb::UpgradeInstaller::relaunch();
}

}  // namespace orbui
