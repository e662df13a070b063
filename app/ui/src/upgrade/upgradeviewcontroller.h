#pragma once
// The upgrade window's page: the check, the offer, the download and the
// signature-checked install.
//
// Two callers: the start-up check (checkUpgrade with isManualUpgrade NO: no
// window until a new version or a downloaded package turns up; up to 20
// checks 3 s apart) and the About page's manual check
// (orderFrontUpgradeWindowWithAppearType 0 or 3: the window reports every
// outcome). Checking and downloading go through orb::UpgradeModel; the
// package in <C>/Update is installed by orb::UpgradeInstaller on its worker
// (nothing of the package runs). After an install the application quits and
// the delegate starts the new version (isRelunch, relaunchIfInstalled).
//
// Presenting is application-modal for every type but 1 (a modal window, no
// nested event loop: the call returns at once). The model's blocks and the
// installer's reports hop to the main queue, holding the page weakly. Main
// thread only.
//
//   auto* upgrade = OrbViewController::shareInstance<UpgradeViewController>();
//   upgrade->setIsManualUpgrade(false);
//   if (upgrade->checkUpgrade()) return;  // a downloaded package is installing

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/orbviewcontroller.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace orb {
class UpgradeModel;
struct VersionInfo;
}  // namespace orb

namespace orbui {

class UiTimer;

class UpgradeViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  // What the window shows when it is presented (appearViewType).
  static constexpr int kAppearCheck = 0;
  static constexpr int kAppearInstall = 1;
  static constexpr int kAppearVersionInfo = 2;
  static constexpr int kAppearNoNetwork = 3;

  // The automatic checks: one every 3 s, at most 20 per run.
  static constexpr int kAutoCheckIntervalMs = 3000;
  static constexpr unsigned kAutoCheckLimit = 20;
  // The install watchdog (restarted at each progress report).
  static constexpr int kInstallWatchdogMs = 30000;
  // A manual check that gets no result within this time has failed: the
  // window says the server cannot be reached.
  static constexpr int kManualCheckTimeoutMs = 30000;

  // The panels of the window.
  enum class Shown { kNone, kVersionInfo, kDownloadProgress, kInstallAlert, kInstallProgress, kResult, kKeptPackage };

  explicit UpgradeViewController(QWidget* parent = nullptr);
  ~UpgradeViewController() override;

  // Starts a check in the mode of isManualUpgrade; true only when the
  // automatic mode found a complete package and started installing it.
  bool checkUpgrade();
  // Presents the window (a window already up only records the type).
  void orderFrontUpgradeWindowWithAppearType(int type);
  bool isUpgrading() const { return isUpgrading_; }
  bool isManualUpgrade() const { return isManualUpgrade_; }
  void setIsManualUpgrade(bool manual) { isManualUpgrade_ = manual; }
  bool isRelunch() const { return isRelunch_; }

  // At the application's end, after its orderly stop: starts the installed
  // version when an install ended well (once, however often it is called).
  static void relaunchIfInstalled();

  // ---- state (read by tests and the About page)
  bool isDownloading() const { return isDownloading_; }
  bool isHasCacheFile() const { return isHasCacheFile_; }
  unsigned autoCheckTime() const { return autoCheckTime_; }
  bool isAutoCheckRunning() const;
  bool isInstallWatchdogRunning() const;
  int appearViewType() const { return appearViewType_; }
  const orb::VersionInfo& versionInfo() const { return *versionInfo_; }
  Shown shown() const { return shown_; }
  orb::UpgradeModel* upgradeModel() const { return upgradeModel_.get(); }

  // ---- the install's reports (the service's InstallClientProtocol)
  // Progress 0-100 from the installer: the bar, and the watchdog restarted.
  void getProgressFromService(uint32_t percent);
  void getStrMsgFromService(const QString& text);

  // ---- the views
  void showUpgradeVersionInfoView();
  void showDownloadProgressView();
  void showInstallAlertView();
  void showInstallProgressView();
  void showUpgradeResult(uint32_t code);
  // The package was kept for want of a key: where it lies, and "关闭".
  void showKeptPackageView(const QString& where);
  // p in 0-100: the bar's width and, while it shows, the size label.
  void updateUpgradeProgress(uint32_t percent);

  // ---- the steps
  // The base name of a complete package in the download folder with no
  // unfinished one beside it; sets isHasCacheFile.
  std::optional<std::string> checkInstallFileInDownloadDirectory();
  void installUpgradeFile();
  void showInstallResult(bool ok);

  // ---- actions
  void upgradeButtonClick();
  void cancelButtonClick();
  // The window is closing (its close button): ends the presentation.
  // false: not now (an install runs).
  bool windowShouldClose();

  // Tests: the application's quit after an install (null: the delegate's).
  static void setTerminateHandlerForTesting(std::function<void()> handler);

  // ---- outlets
  QWidget* upgradeVersionView = nullptr;
  QWidget* installAlertView = nullptr;
  QScrollArea* upgradeVersionInfoScrollView = nullptr;
  QWidget* upgradeVersionProgressView = nullptr;
  QLabel* versionIdLabel = nullptr;
  QLabel* versionInfoLabel = nullptr;
  QLabel* progressViewTitleLabel = nullptr;
  QLabel* progressViewVersionIdLabel = nullptr;
  QWidget* upgradeProgressBackgroundView = nullptr;
  QWidget* upgradeProgressForegroundView = nullptr;
  QLabel* downloadFileSizeLabel = nullptr;
  QPushButton* upgradeButton = nullptr;
  QPushButton* installButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QLabel* UpgradeResultLabel = nullptr;
  QLabel* appLogoImageView = nullptr;
  QLabel* appNameLabel = nullptr;
  QLabel* installHintLabel = nullptr;
  QLabel* clarivoLogoImageView = nullptr;

 signals:
  // The About page's new-version mark (showCheckUpgradeResult:andIsHasNewVersion:).
  void checkUpgradeResult(quint64 code, bool hasNewVersion);

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void setModelCallback() override;
  // Return presses the focused button, else the view's own one ("立即升级",
  // "安装", or "关闭" under a result); Escape is "取消" / "关闭" where the
  // view offers it.
  void keyPressEvent(QKeyEvent* event) override;
  void freshUIByLanguage() override {}
  void clearViewController() override {}

 private:
  // The page's part of the window's appearing: the view of appearViewType.
  void viewWillAppear();
  void closeWindow();
  void autoCheckTick();
  void restartInstallWatchdog();
  void installFinished(int outcome, const std::string& detail);
  void tellAboutPage(uint64_t code, bool hasNewVersion);
  std::string downloadFolder() const;
  std::string packagePath() const;
  // The model's results, on the main queue.
  void checkUpdateResult(uint32_t code);
  void getUpgradeVersionInfo(bool hasNewVersion, const orb::VersionInfo& info);
  void updateDownloadInfo(uint32_t percent);
  void upgradeFileDownloadOk();
  void upgradeDisconnectServer();
  // Layout helpers: the content size, the two buttons side by side or one
  // centred.
  void setContentSize(int width, int height);
  void placeButtonsSideBySide(QPushButton* left, QPushButton* right, int y);
  void placeButtonCentred(QPushButton* button, int y);
  void setButtonState(QPushButton* button, const QString& title);
  void showUpgradePanel();

  std::shared_ptr<orb::UpgradeModel> upgradeModel_;
  std::unique_ptr<orb::VersionInfo> versionInfo_;
  std::unique_ptr<UiTimer> autoCheckUpgradeTimer_;
  std::unique_ptr<UiTimer> installTimer_;
  std::unique_ptr<UiTimer> manualCheckTimer_;
  std::shared_ptr<bool> alive_;
  bool isManualUpgrade_ = false;
  bool isUpgrading_ = false;
  bool isDownloading_ = false;
  bool isHasCacheFile_ = false;
  bool isRelunch_ = false;
  bool isInstalling_ = false;
  bool relaunched_ = false;
  unsigned autoCheckTime_ = 0;
  int appearViewType_ = kAppearCheck;
  // Counts the installs, so a late report of an earlier one is dropped.
  uint64_t installRun_ = 0;
  Shown shown_ = Shown::kNone;
};

}  // namespace orbui
