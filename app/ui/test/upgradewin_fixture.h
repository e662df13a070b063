#pragma once
// The upgrade window's tests: a fresh upgrade page over the real
// UpgradeModel (the real adapters and client API on the bus harness), its
// events fed by number as the client API delivers them (1038, 1039, 1041,
// 1042, 1043), its requests read as the bus messages session 1 posts; an
// upgrade server saved in the system settings ("SUSServerAddress"); the
// application's quit and the relaunch recorded.
//
//   class UpgradeWinThingTest : public upgradewintest::UpgradeWinTest {};
//   TEST_F(UpgradeWinThingTest, ...) {
//     page->setIsManualUpgrade(true);
//     page->orderFrontUpgradeWindowWithAppearType(0);
//     drain();
//     EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CheckUpgrade_Cmd));
//     FeedVersion("V9.0.0.1", false, 120u << 20, "orb-V9.0.0.1.orbpkg");
//   }

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "gui_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orb/settings/upgradeinstaller.h"
#include "orb/settings/upgrademodel.h"
#include "upgrade/upgradeviewcontroller.h"
#include "upgrade/upgradewindowcontroller.h"

namespace upgradewintest {

using Shown = orbui::UpgradeViewController::Shown;

// The check's result (1038) and the version found (1039) as the client API
// delivers them; the caller drains.
inline void DeliverCheckResult(uint32_t code) {
  (void)CMtEntityCtrl::ApiMsgCallBack(1038, &code, nullptr, sizeof code, 0, 1);
}
inline void PutText(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}
inline void DeliverVersion(const std::string& version, bool forced, uint32_t bytes, const std::string& file,
                           const std::string& notes) {
  auto list = std::make_unique<TMTUpgradeVersionInfoList_Api>();
  std::memset(list.get(), 0, sizeof *list);
  TMTUpgradeVersionInfo_Api& v = list->atVerList[0];
  v.emVerLevel = forced ? 0 : 2;
  PutText(v.achSoftVer, sizeof v.achSoftVer, version);
  PutText(v.achVerNotes, sizeof v.achVerNotes, notes);
  v.dwSize = bytes;
  PutText(v.achFileName, sizeof v.achFileName, file);
  list->bIsGetRecommend = 1;
  list->byVerListCount = 1;
  (void)CMtEntityCtrl::ApiMsgCallBack(1039, list.get(), nullptr, sizeof *list, 0, 1);
}

class UpgradeWinTest : public orbuitest::GuiTest {
 protected:
  // The running version and one newer.
  static constexpr const char* kRunning = "V8.0.0.3.4";
  static constexpr const char* kNewer = "V9.0.0.1";
  static constexpr const char* kPackage = "orb-V9.0.0.1.orbpkg";

  void SetUp() override {
    orbuitest::GuiTest::SetUp();
    if (HasFatalFailure()) return;
    orb::OrbModel::setMtAppVersion(kRunning);
    orb::ConfigFileController::createSystemSettingConfigFile();
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("SUSServerAddress",
                                                                 orb::PlistValue(std::string("10.1.2.3::80")));
    orbui::UpgradeViewController::setTerminateHandlerForTesting([this] { ++terminations; });
    orb::UpgradeInstaller::setLauncherForTesting([this](const std::string& program) { launched.push_back(program); });
    page = orbui::OrbViewController::newInstance<orbui::UpgradeViewController>();
    window = orbui::OrbMacWindowController::shareInstance<orbui::UpgradeWindowController>();
    aboutSpy = std::make_unique<QSignalSpy>(page.data(), &orbui::UpgradeViewController::checkUpgradeResult);
    drain();
    ClearPosted();
  }
  void TearDown() override {
    drain();
    aboutSpy.reset();
    if (window != nullptr) window->hide();
    // The page goes with its model (the next test makes its own).
    delete page.data();
    drain();
    orbui::UpgradeViewController::setTerminateHandlerForTesting(nullptr);
    orb::UpgradeInstaller::setLauncherForTesting(nullptr);
    orb::OrbModel::setIsInMeeting(false);
    orbuitest::GuiTest::TearDown();
  }

  // ---- the stack's events, as the client API delivers them
  void FeedCheckResult(uint32_t code) {
    DeliverCheckResult(code);
    drain();
  }
  void FeedVersion(const std::string& version, bool forced, uint32_t bytes, const std::string& file,
                   const std::string& notes = "修复了一些问题") {
    DeliverVersion(version, forced, bytes, file, notes);
    drain();
  }
  void FeedProgress(uint32_t totalPercent) {
    TMTUpgradeDownloadInfo_Api info;
    std::memset(&info, 0, sizeof info);
    info.dwTotalPercent = totalPercent;
    info.dwCurPercent = totalPercent;
    (void)CMtEntityCtrl::ApiMsgCallBack(1041, &info, nullptr, sizeof info, 0, 1);
    drain();
  }
  void FeedDownloadOk() {
    (void)CMtEntityCtrl::ApiMsgCallBack(1042, nullptr, nullptr, 0, 0, 1);
    drain();
  }
  void FeedDisconnect() {
    (void)CMtEntityCtrl::ApiMsgCallBack(1043, nullptr, nullptr, 0, 0, 1);
    drain();
  }

  // ---- the requests
  // A check as the page sends it: the cancel of the last one, then the check.
  bool ExpectCheck() {
    return ExpectPosted(ev::Ev_MT_BLL_CancelCheckUpgrade_Cmd) && ExpectPosted(ev::Ev_MT_BLL_CheckUpgrade_Cmd);
  }

  // ---- the download folder
  std::string UpdateFolder() const { return orb::UpgradeModel::updateFolder(); }
  void PutUpdateFile(const std::string& name, const std::string& bytes = "package bytes") {
    std::filesystem::create_directories(UpdateFolder());
    std::ofstream out(UpdateFolder() + "/" + name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  bool UpdateFileExists(const std::string& name) const {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(UpdateFolder() + "/" + name, ec));
  }

  // ---- the window
  bool WindowUp() const { return window != nullptr && window->isVisible(); }
  bool WindowModal() const { return WindowUp() && window->windowModality() == Qt::ApplicationModal; }
  bool Showing(const QWidget* w) const { return w != nullptr && !w->isHidden(); }
  QString ResultText() const { return page->UpgradeResultLabel->text(); }
  // The About page's reports: (code, new version) each.
  std::vector<std::pair<quint64, bool>> AboutReports() const {
    std::vector<std::pair<quint64, bool>> out;
    for (const QList<QVariant>& args : *aboutSpy) out.emplace_back(args.at(0).toULongLong(), args.at(1).toBool());
    return out;
  }
  // A manual check shown, its requests taken.
  void OpenManualCheck() {
    page->setIsManualUpgrade(true);
    page->orderFrontUpgradeWindowWithAppearType(orbui::UpgradeViewController::kAppearCheck);
    drain();
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CancelDownloadUpgradeFile_Cmd));
    EXPECT_TRUE(ExpectCheck());
  }
  // A manual check that offers kNewer (120 MB).
  void OfferNewer(bool forced = false, uint32_t bytes = 120u << 20) {
    OpenManualCheck();
    FeedCheckResult(0);
    FeedVersion(kNewer, forced, bytes, kPackage);
  }

  QPointer<orbui::UpgradeViewController> page;
  QPointer<orbui::UpgradeWindowController> window;
  std::unique_ptr<QSignalSpy> aboutSpy;
  int terminations = 0;
  std::vector<std::string> launched;
};

}  // namespace upgradewintest
