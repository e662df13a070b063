// The upgrade on the whole stack: the upgrade model on the adapter owner and
// the real client API, the stack's upgrade module and component against the
// fake upgrade server, which serves the version's module list with its two
// modules (the package and its signature). The check finds the newer
// version, the download puts both modules into <C>/Update, the installer
// verifies and installs the package and the relaunch starts the new
// version's program (through the test's launcher). Everything runs in real
// time; every wait is bounded.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "mtapi/apistruct_structcfg.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/servicecfgctrl.h"
#include "mtdsc/mtdsc.h"
#include "mtstacktest/whole_stack.h"
#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "orb/settings/upgradeinstaller.h"
#include "orb/settings/upgrademodel.h"
#include "orbmodel_fixture.h"
#include "structcfg.pb.h"
#include "sustest/fake_sus.h"
#include "upgrade_packages_fixture.h"
#include "zurtest/temp_dir.h"

namespace upgraderoad_test {

using mtstacktest::WholeStack;
using mtstacktest::WholeStackOptions;
using orb::UpgradeInstaller;
using orb::UpgradeModel;

// The fake server's recommended version and the running one below it.
constexpr char kServerVersion[] = "5.2.1.0";
constexpr char kRunning[] = "5.0.1.2";
constexpr char kPackage[] = "orb-5.2.1.0.orbpkg";

// A module list of the version: (name, version, size) rows, each saved in
// the download folder itself.
std::string ModuleList(const std::vector<std::tuple<std::string, std::string, size_t>>& rows) {
  std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version>\n  <moudlelist>\n";
  for (const auto& [name, version, size] : rows) {
    x += "    <module><name>" + name + "</name><type>1</type><version>" + version + "</version><path>/</path><size>" +
         std::to_string(size) + "</size></module>\n";
  }
  return x + "  </moudlelist>\n</version>\n";
}

// What the model's and the installer's callbacks reported (on their queues).
struct RoadReports {
  std::mutex lock;
  std::vector<uint32_t> results;
  std::vector<std::pair<bool, orb::VersionInfo>> versions;
  std::vector<uint32_t> progress;
  int downloaded = 0;
  std::vector<uint32_t> installProgress;
  std::optional<UpgradeInstaller::Result> installed;

  template <class F>
  bool Has(F f) {
    std::lock_guard<std::mutex> g(lock);
    return f(*this);
  }
};

class UpgradeRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(box_.SetUp());
    orb::OrbModel::setMtAppVersion(kRunning);
    orb::ConfigFileController::createSystemSettingConfigFile();
    std::filesystem::create_directories(box_.Home() + "/keys");
    keys_.emplace(box_.Home() + "/keys");
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("UpgradePublicKey",
                                                                 orb::PlistValue(keys_->goodPublicPem()));
    files_ = zurtest::MakeTempDir("upgraderoad_files");
    ASSERT_FALSE(files_.empty());
  }
  void TearDown() override {
    UpgradeInstaller::setLauncherForTesting(nullptr);
    std::filesystem::remove_all(files_);
    box_.TearDown();
  }

  // The server's files: the package of the version signed by `signer`, its
  // signature, the module list naming both.
  void ServeVersion(const std::string& signer) {
    const std::string package = files_ + "/" + kPackage;
    ASSERT_NO_FATAL_FAILURE(upgradepkgtest::WritePackage(package, upgradepkgtest::AppTree(kServerVersion)));
    ASSERT_NO_FATAL_FAILURE(upgradepkgtest::SignPackage(package, signer));
    const size_t size = upgradepkgtest::ReadAll(package).size();
    upgradepkgtest::WriteAll(
        files_ + "/version.xml",
        ModuleList({{kPackage, kServerVersion, size}, {std::string(kPackage) + ".sig", kServerVersion, 64}}));
    upgradepkgtest::WriteAll(files_ + "/version.bin", "the whole version");
  }

  // The download folder holds the list of the running version.
  static void KeepRunningList() {
    const std::string folder = UpgradeModel::updateFolder();
    std::filesystem::create_directories(folder);
    upgradepkgtest::WriteAll(folder + "/version.xml", ModuleList({{"orb-5.0.1.2.orbpkg", kRunning, 10}}));
  }

  // The model on the stack, its callbacks recorded.
  std::shared_ptr<UpgradeModel> MakeModel() {
    auto model = UpgradeModel::create();
    RoadReports* r = &reports_;
    model->setCheckUpdateResultBlock([r](uint32_t code) {
      std::lock_guard<std::mutex> g(r->lock);
      r->results.push_back(code);
    });
    model->setGetUpgradeVersionInfoBlock([r](bool newer, const orb::VersionInfo& info) {
      std::lock_guard<std::mutex> g(r->lock);
      r->versions.emplace_back(newer, info);
    });
    model->setUpdateDownloadInfoBlock([r](uint32_t p) {
      std::lock_guard<std::mutex> g(r->lock);
      r->progress.push_back(p);
    });
    model->setUpgradeFileDownloadOkBlock([r] {
      std::lock_guard<std::mutex> g(r->lock);
      ++r->downloaded;
    });
    return model;
  }

  // The stack with its upgrade module up.
  void StartStack(WholeStack& stack) {
    ASSERT_TRUE(stack.Up());
    ASSERT_EQ(MtEntityPtr()->GetServiceCfgCtrl()->SrvStartCmd("upgrade", mtstacktest::kApiSession), 0u);
    ASSERT_TRUE(stack.AwaitNote("1175", [](const mtstacktest::ApiNote& n) {
      TSrvKeepLiveInfo_Api info{};
      return n.Get("TSrvKeepLiveInfo_Api", &info) && std::string(info.achSysalias) == "upgrade";
    })) << "the upgrade module did not start";
  }

  // The upgrade server in the stack's configuration, as after a login.
  static void ConfigureServer(uint16_t port) {
    mt::TMtSUSAddr sus;
    sus.set_ip(inet_addr("127.0.0.1"));
    sus.set_port(port);
    ASSERT_EQ(mtDscSetData("emMt_Cfg_SUS", &sus), 0);
  }

  // Check, offer and download, up to both modules in the folder.
  void CheckAndDownload(WholeStack& stack, UpgradeModel& model) {
    model.checkUpdate();
    ASSERT_TRUE(stack.PumpUntil([this] { return reports_.Has([](RoadReports& r) { return !r.versions.empty(); }); }))
        << "no version offered";
    {
      std::lock_guard<std::mutex> g(reports_.lock);
      EXPECT_EQ(reports_.results, std::vector<uint32_t>{0});
      ASSERT_EQ(reports_.versions.size(), 1u);
      EXPECT_TRUE(reports_.versions[0].first) << "5.2.1.0 above 5.0.1.2";
      EXPECT_EQ(reports_.versions[0].second.versionId, kServerVersion);
      EXPECT_FALSE(reports_.versions[0].second.isForcedUpgradeLevel);
    }
    model.startDownloadNewVersion();
    ASSERT_TRUE(stack.PumpUntil([this] { return reports_.Has([](RoadReports& r) { return r.downloaded > 0; }); }))
        << "the download did not end";
    {
      std::lock_guard<std::mutex> g(reports_.lock);
      ASSERT_FALSE(reports_.progress.empty());
      EXPECT_EQ(reports_.progress.back(), 100u);
      EXPECT_TRUE(std::is_sorted(reports_.progress.begin(), reports_.progress.end()));
    }
    const std::string folder = UpgradeModel::updateFolder();
    EXPECT_EQ(upgradepkgtest::ReadAll(folder + "/" + kPackage), upgradepkgtest::ReadAll(files_ + "/" + kPackage));
    EXPECT_EQ(upgradepkgtest::ReadAll(folder + "/" + kPackage + ".sig"),
              upgradepkgtest::ReadAll(files_ + "/" + kPackage + ".sig"));
  }

  void Install(WholeStack& stack) {
    const UpgradeInstaller::Scan scan = UpgradeInstaller::scanUpdateFolder(UpgradeModel::updateFolder());
    ASSERT_EQ(scan.package, UpgradeModel::updateFolder() + "/" + kPackage);
    EXPECT_FALSE(scan.unfinished);
    RoadReports* r = &reports_;
    UpgradeInstaller::install(
        scan.package, kServerVersion,
        [r](uint32_t p) {
          std::lock_guard<std::mutex> g(r->lock);
          r->installProgress.push_back(p);
        },
        [r](const UpgradeInstaller::Result& result) {
          std::lock_guard<std::mutex> g(r->lock);
          r->installed = result;
        });
    ASSERT_TRUE(stack.PumpUntil([this] {
      return reports_.Has([](RoadReports& r) { return r.installed.has_value(); });
    })) << "the install did not end";
  }

  orbtest::ModelSandbox box_;
  std::optional<upgradepkgtest::Keys> keys_;
  std::string files_;
  RoadReports reports_;
};

// The stack's upgrade application lives as long as the process, so one
// road takes both turns: first a package signed by another key, which is
// downloaded but never unpacked (64, both modules removed, nothing
// installed); then the good one, installed, and the relaunch.
TEST_F(UpgradeRoadTest, CheckOfferDownloadVerifiedInstallAndRelaunch) {
  ASSERT_NO_FATAL_FAILURE(ServeVersion(keys_->otherPrivate));
  sustest::FakeSus sus(files_);
  ASSERT_TRUE(sus.Start());
  WholeStack stack(WholeStackOptions::Owner(false));
  ASSERT_NO_FATAL_FAILURE(StartStack(stack));
  KeepRunningList();
  std::shared_ptr<UpgradeModel> model = MakeModel();
  const std::string root = UpgradeInstaller::installRoot();
  const std::string folder = UpgradeModel::updateFolder();

  // ---- another key's signature, the server saved from an earlier run: its
  // port reaches the upgrade component only in the check record (the stack
  // has no upgrade server configured)
  const std::string saved = "127.0.0.1::" + std::to_string(sus.Port());
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("SUSServerAddress", orb::PlistValue(saved));
  ASSERT_NO_FATAL_FAILURE(CheckAndDownload(stack, *model));
  const std::optional<sustest::SusLine> reg = sus.WaitLine("REQ", "reg");
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->Field("dev"), "ORB-RTC for MacOS") << reg->text;
  EXPECT_EQ(reg->Field("ver"), kRunning) << reg->text;
  EXPECT_EQ(sus.WaitLine("REQ", "module")->Field("name"), "version.xml");
  std::vector<std::string> modules = {sus.WaitLine("REQ", "module")->Field("name"),
                                      sus.WaitLine("REQ", "module")->Field("name")};
  std::sort(modules.begin(), modules.end());
  EXPECT_EQ(modules, (std::vector<std::string>{kPackage, std::string(kPackage) + ".sig"}));
  ASSERT_NO_FATAL_FAILURE(Install(stack));
  {
    std::lock_guard<std::mutex> g(reports_.lock);
    EXPECT_EQ(reports_.installed->outcome, UpgradeInstaller::Outcome::kFailed);
    EXPECT_EQ(reports_.installed->code, 64u);
    EXPECT_TRUE(reports_.installProgress.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(root + "/current"));
  EXPECT_FALSE(std::filesystem::exists(root + "/versions/" + std::string(kServerVersion) + ".partial"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/" + kPackage));
  EXPECT_FALSE(std::filesystem::exists(folder + "/" + kPackage + ".sig"));

  // ---- the good package after a web-API login: the configured server; the
  // failed install put the folder's list back, so both modules come again
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("SUSServerAddress", orb::PlistValue("10.9.9.9::1"));
  ASSERT_NO_FATAL_FAILURE(ConfigureServer(sus.Port()));
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  ASSERT_NO_FATAL_FAILURE(ServeVersion(keys_->goodPrivate));
  {
    std::lock_guard<std::mutex> g(reports_.lock);
    reports_.results.clear();
    reports_.versions.clear();
    reports_.progress.clear();
    reports_.downloaded = 0;
    reports_.installed.reset();
  }
  ASSERT_NO_FATAL_FAILURE(CheckAndDownload(stack, *model));
  EXPECT_EQ(orb::ConfigFileController::getSystemSettingPathValueWithKey("SUSServerAddress")->stringValue(), saved);
  ASSERT_NO_FATAL_FAILURE(Install(stack));
  {
    std::lock_guard<std::mutex> g(reports_.lock);
    EXPECT_EQ(reports_.installed->outcome, UpgradeInstaller::Outcome::kInstalled) << reports_.installed->detail;
    ASSERT_FALSE(reports_.installProgress.empty());
    EXPECT_EQ(reports_.installProgress.back(), 100u);
  }
  std::error_code ec;
  EXPECT_EQ(std::filesystem::read_symlink(root + "/current", ec).string(), std::string("versions/") + kServerVersion);
  EXPECT_EQ(upgradepkgtest::ReadAll(root + "/current/VERSION"), std::string(kServerVersion) + "\n");
  EXPECT_FALSE(std::filesystem::exists(folder + "/" + kPackage));

  // The relaunch after the orderly stop starts the new version's program.
  std::vector<std::string> launched;
  UpgradeInstaller::setLauncherForTesting([&launched](const std::string& program) { launched.push_back(program); });
  model.reset();
  EXPECT_EQ(stack.StopAll(), 0);
  UpgradeInstaller::relaunch();
  ASSERT_EQ(launched, std::vector<std::string>{root + "/current/bin/orb"});
  EXPECT_EQ(::access(launched[0].c_str(), X_OK), 0);
  EXPECT_EQ(upgradepkgtest::ReadAll(launched[0]), std::string("#!/bin/sh\necho orb ") + kServerVersion + "\n");
  stack.ExpectNoErrorLines();
}

}  // namespace upgraderoad_test
