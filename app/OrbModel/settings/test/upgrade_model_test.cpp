// The upgrade model on the real adapters and the real client API over the
// bus harness: what it sends is checked as the messages session 1 posts to
// the gateway, the check record as the model hands it to the adapter, the
// stack's reports fed by number through the owner's callback, the upgrade
// server's configuration written into a real data store.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "loginmodel_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/modeldata.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "orb/settings/upgrademodel.h"
#include "orb/versionutil.h"
#include "orbmodel_fixture.h"
#include "structcfg.pb.h"

namespace upgrade_model_test {

using orb::UpgradeModel;
using orb::VersionInfo;

constexpr char kRunning[] = "V6.1.0.9";

// What the callbacks reported, in order.
struct UpgradeReports {
  std::mutex lock;
  std::vector<std::string> lines;
  std::vector<VersionInfo> infos;
  std::vector<TMTUpgradeClientInfo_Api> records;
  void add(std::string line) {
    std::lock_guard<std::mutex> g(lock);
    lines.push_back(std::move(line));
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> g(lock);
    return std::exchange(lines, {});
  }
};

// A version list with one entry (or none).
std::unique_ptr<TMTUpgradeVersionInfoList_Api> VersionList(const std::string& softVer, uint32_t size, int32_t level,
                                                           const std::string& fileName = "orb-6.1.0.10.orbpkg",
                                                           bool recommended = true, uint8_t count = 1) {
  auto list = std::make_unique<TMTUpgradeVersionInfoList_Api>();
  std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
  TMTUpgradeVersionInfo_Api& e = list->atVerList[0];
  std::snprintf(e.achSoftVer, sizeof e.achSoftVer, "%s", softVer.c_str());
  std::snprintf(e.achVerNotes, sizeof e.achVerNotes, "%s", "修复了若干问题");
  std::snprintf(e.achFileName, sizeof e.achFileName, "%s", fileName.c_str());
  e.dwSize = size;
  e.emVerLevel = level;
  list->bIsGetRecommend = recommended ? 1 : 0;
  list->byVerListCount = count;
  return list;
}

class UpgradeModelTest : public orbtest::ModelTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(store_.Start("upgrademodel_store"));
    ASSERT_NO_FATAL_FAILURE(orbtest::ModelTest::SetUp());
    orb::OrbModel::setMtStarted(true);
    orb::OrbModel::setMtAppVersion(kRunning);
    orb::NDVersionUtil::setGeneralEditionDefaults("Orb");
    orb::ConfigFileController::createSystemSettingConfigFile();
    model_ = UpgradeModel::create();
    model_->setSystemFactsForTesting(orbtest::LoginFacts(Home(), "sus.example", 0));
    UpgradeReports* r = &reports_;
    model_->setCheckRecordHookForTesting([r](const TMTUpgradeClientInfo_Api& record) {
      std::lock_guard<std::mutex> g(r->lock);
      r->records.push_back(record);
    });
    model_->setCheckUpdateResultBlock([r](uint32_t code) { r->add("result " + std::to_string(code)); });
    model_->setGetUpgradeVersionInfoBlock([r](bool newer, const VersionInfo& info) {
      r->add(std::string("version ") + (newer ? "YES" : "NO"));
      std::lock_guard<std::mutex> g(r->lock);
      r->infos.push_back(info);
    });
    model_->setUpdateDownloadInfoBlock([r](uint32_t percent) { r->add("progress " + std::to_string(percent)); });
    model_->setUpgradeFileDownloadOkBlock([r] { r->add("downloaded"); });
    model_->setUpgradeDisconnectServerBlock([r] { r->add("disconnected"); });
    Drain();
    ClearPosted();
  }

  void TearDown() override {
    model_.reset();
    orbtest::ModelTest::TearDown();
    store_.Stop();
    orb::NDVersionUtil::resetForTesting();
  }

  void StoreSus(const std::string& ip, uint32_t port, const std::string& domain = "", const std::string& ipv6 = "") {
    mt::TMtSUSAddr sus;
    sus.set_ip(inet_addr(ip.c_str()));
    sus.set_port(port);
    sus.set_domain(domain);
    sus.set_ipv6(ipv6);
    store_.Store("emMt_Cfg_SUS", sus);
  }

  static void SetLoginE164(const std::string& e164) {
    auto contact = std::make_shared<orb::ContactData>();
    contact->e164 = e164;
    orb::OrbModel::setLoginUserContactData(contact);
  }

  static std::optional<std::string> SavedServer() {
    const auto v = orb::ConfigFileController::getSystemSettingPathValueWithKey("SUSServerAddress");
    if (!v) return std::nullopt;
    return v->stringValue();
  }

  std::vector<TMTUpgradeClientInfo_Api> TakeRecords() {
    std::lock_guard<std::mutex> g(reports_.lock);
    return std::exchange(reports_.records, {});
  }
  std::vector<VersionInfo> TakeInfos() {
    std::lock_guard<std::mutex> g(reports_.lock);
    return std::exchange(reports_.infos, {});
  }

  static void Versions(const TMTUpgradeVersionInfoList_Api& list) {
    CMtEntityCtrl::ApiMsgCallBack(1039, &list, nullptr, sizeof list, 0, 1);
  }

  orbtest::LoginDataStore store_;
  std::shared_ptr<UpgradeModel> model_;
  UpgradeReports reports_;
};

// ---- the check

TEST_F(UpgradeModelTest, AfterAWebApiLoginTheConfiguredServerIsCheckedAndSaved) {
  StoreSus("10.1.2.3", 80, "sus.example", "fd00::5");
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  SetLoginE164("0512110001");
  model_->checkUpdate();
  Drain();
  EXPECT_TRUE(ExpectPosted(
      ev::Ev_MT_BLL_CheckUpgrade_Cmd,
      {{"mt.TMTUpgradeClientInfo", "server_info { server_ip: " + std::to_string(inet_addr("10.1.2.3")) +
                                       " is_proxy_used: false domain: \"sus.example\" ipv6: \"fd00::5\" } "
                                       "dev_info { dev_type: \"ORB-RTC for MacOS\" oem_mark: \"\" e164: \"0512110001\" "
                                       "cur_soft_ver: \"V6.1.0.9\" dev_ip: " +
                                       std::to_string(inet_addr("10.0.0.7")) + " }"}}));
  ExpectNothingPosted();
  const auto records = TakeRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].tServerInfo.dwServerIp, inet_addr("10.1.2.3"));
  EXPECT_EQ(records[0].tServerInfo.dwReserved1, 80u);
  EXPECT_EQ(records[0].tServerInfo.bIsProxyUsed, 0);
  EXPECT_STREQ(records[0].tDevInfo.achIpv6, "");
  EXPECT_EQ(SavedServer(), "10.1.2.3::80");
  EXPECT_TRUE(reports_.take().empty());
}

TEST_F(UpgradeModelTest, WithoutAWebApiLoginTheSavedServerIsChecked) {
  StoreSus("10.9.9.9", 8080, "other.example");
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("SUSServerAddress", orb::PlistValue("10.1.2.3::80"));
  SetLoginE164("0512110001");
  model_->checkUpdate();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CheckUpgrade_Cmd));
  ExpectNothingPosted();
  const auto records = TakeRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].tServerInfo.dwServerIp, inet_addr("10.1.2.3"));
  EXPECT_EQ(records[0].tServerInfo.dwReserved1, 80u);
  EXPECT_STREQ(records[0].tServerInfo.achDomain, "");
  EXPECT_STREQ(records[0].tDevInfo.achE164, "");
  EXPECT_EQ(SavedServer(), "10.1.2.3::80");
}

// No server known (nothing saved, a login with an address of 0, or a saved
// text that is no address): 16 and nothing sent.
TEST_F(UpgradeModelTest, WithoutAnyServerTheResultIs16AndNothingIsSent) {
  struct Case {
    const char* what;
    bool login;
    const char* saved;
  };
  const Case cases[] = {
      {"neither", false, nullptr}, {"login, address 0", true, nullptr}, {"no address", false, "x::80"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orb::OrbModel::setLoginPlatformApiSuccess(c.login);
    if (c.saved) {
      orb::ConfigFileController::modifySystemSettingPathValueOnKey("SUSServerAddress", orb::PlistValue(c.saved));
    }
    model_->checkUpdate();
    Drain();
    ExpectNothingPosted();
    EXPECT_TRUE(TakeRecords().empty());
    EXPECT_EQ(reports_.take(), std::vector<std::string>{"result 16"});
  }
}

TEST_F(UpgradeModelTest, TheTerminalTypeAndMarkFollowTheEdition) {
  struct Case {
    bool orb;
    int32_t customer;
    const char* devType;
    const char* oem;
  };
  const Case cases[] = {{true, 3, "ORB-RTC for MacOS", ""},
                        {false, 3, "Clarivo-RTC for MacOS", "wqlm"},
                        {false, 2, "Lumalink-RTC for MacOS", ""},
                        {false, 7, "ORB-RTC for MacOS", ""}};
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("SUSServerAddress", orb::PlistValue("10.1.2.3::80"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.orb) + "/" + std::to_string(c.customer));
    orb::NDVersionUtil::setVersionIsORb(c.orb);
    orb::NDVersionUtil::setNovadeskCustomer(c.customer);
    model_->checkUpdate();
    Drain();
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CheckUpgrade_Cmd));
    const auto records = TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].tDevInfo.achDevType, c.devType);
    EXPECT_STREQ(records[0].tDevInfo.achOemMark, c.oem);
  }
}

// The terminal's own IPv6 address takes the server block's IPv6 field.
TEST_F(UpgradeModelTest, AnIpv6TerminalSendsItsAddressInTheServerBlock) {
  orb::SystemFacts facts = orbtest::LoginFacts(Home(), "sus.example", 0);
  facts.interfaces = [] {
    return std::optional<orb::InterfaceList>(orb::InterfaceList{orb::InterfaceAddress::ip("eth0", true, "fd00::7")});
  };
  model_->setSystemFactsForTesting(facts);
  StoreSus("10.1.2.3", 80, "", "fd00::5");
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  model_->checkUpdate();
  Drain();
  EXPECT_TRUE(
      ExpectPosted(ev::Ev_MT_BLL_CheckUpgrade_Cmd, {{"mt.TMTUpgradeClientInfo", "server_info { ipv6: \"fd00::7\" }"}}));
  const auto records = TakeRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_STREQ(records[0].tServerInfo.achIpv6, "fd00::7");
  EXPECT_STREQ(records[0].tDevInfo.achIpv6, "");
  EXPECT_EQ(records[0].tDevInfo.dwDevIp, 0u);
}

// ---- the offered version

TEST_F(UpgradeModelTest, TheOfferedVersionBecomesTheRecord) {
  struct Case {
    const char* softVer;
    uint32_t size;
    int32_t level;
    const char* fileName;
    bool newer;
    uint64_t megabytes;
    bool forced;
    const char* keptName;
  };
  const Case cases[] = {
      {"V6.1.0.10", 52'428'799, 1, "orb-6.1.0.10.orbpkg", true, 49, false, "orb-6.1.0.10.orbpkg"},
      {"V6.1.0.10", 52'428'800, 2, "orb-6.1.0.10.orbpkg", true, 50, false, "orb-6.1.0.10.orbpkg"},
      {"V6.1.0.10", 1 << 20, 0, "orb.orbpkg", true, 1, true, "orb.orbpkg"},
      {"v6.1.0.9", 100, 1, "orb.orbpkg", false, 0, false, "orb.orbpkg"},
      {"V6.1.0.8", 100, 1, "orb.orbpkg", false, 0, false, "orb.orbpkg"},
      {"V6.2", 100, 1, "../orb.orbpkg", true, 0, false, ""},
      {"V6.2", 100, 1, "/tmp/orb.orbpkg", true, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.softVer) + " " + std::to_string(c.size) + " " + c.fileName);
    Versions(*VersionList(c.softVer, c.size, c.level, c.fileName));
    Drain();
    EXPECT_EQ(reports_.take(), std::vector<std::string>{std::string("version ") + (c.newer ? "YES" : "NO")});
    const auto infos = TakeInfos();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].versionId, c.softVer);
    EXPECT_EQ(infos[0].versionNotes, "修复了若干问题");
    EXPECT_EQ(infos[0].versionFileSize, c.megabytes);
    EXPECT_EQ(infos[0].isForcedUpgradeLevel, c.forced);
    EXPECT_EQ(infos[0].versionFileName, c.keptName);
  }
  ExpectNothingPosted();
}

TEST_F(UpgradeModelTest, AListWithoutRecommendationCancelsAndReportsNothingNewer) {
  Versions(*VersionList("V9.0", 100, 0, "orb.orbpkg", false));
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CancelCheckUpgrade_Cmd));
  EXPECT_EQ(reports_.take(), std::vector<std::string>{"version NO"});
  const auto infos = TakeInfos();
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].versionId, "");
  EXPECT_EQ(infos[0].versionFileName, "");
  EXPECT_FALSE(infos[0].isForcedUpgradeLevel);
  EXPECT_EQ(infos[0].versionFileSize, 0u);
}

TEST_F(UpgradeModelTest, ARecommendationWithoutEntriesReportsNothing) {
  Versions(*VersionList("V9.0", 100, 0, "orb.orbpkg", true, 0));
  Drain();
  ExpectNothingPosted();
  EXPECT_TRUE(reports_.take().empty());
}

// ---- results, progress, the download

TEST_F(UpgradeModelTest, TheStacksReportsReachTheCallbacks) {
  uint32_t code = 4;
  CMtEntityCtrl::ApiMsgCallBack(1038, &code, nullptr, sizeof code, 0, 1);
  TMTUpgradeDownloadInfo_Api info{};
  info.dwTotalPercent = 42;
  info.dwCurPercent = 7;
  CMtEntityCtrl::ApiMsgCallBack(1041, &info, nullptr, sizeof info, 0, 1);
  CMtEntityCtrl::ApiMsgCallBack(1042, nullptr, nullptr, 0, 0, 1);
  CMtEntityCtrl::ApiMsgCallBack(1043, nullptr, nullptr, 0, 0, 1);
  Drain();
  EXPECT_EQ(reports_.take(), (std::vector<std::string>{"result 4", "progress 42", "downloaded", "disconnected"}));
}

TEST_F(UpgradeModelTest, UnsetCallbacksAreSkipped) {
  model_->setCheckUpdateResultBlock(nullptr);
  model_->setGetUpgradeVersionInfoBlock(nullptr);
  model_->setUpgradeFileDownloadOkBlock(nullptr);
  uint32_t code = 0;
  CMtEntityCtrl::ApiMsgCallBack(1038, &code, nullptr, sizeof code, 0, 1);
  Versions(*VersionList("V9.0", 100, 0));
  CMtEntityCtrl::ApiMsgCallBack(1042, nullptr, nullptr, 0, 0, 1);
  model_->checkUpdate();
  Drain();
  EXPECT_TRUE(reports_.take().empty());
}

TEST_F(UpgradeModelTest, TheDownloadGoesIntoTheUpdateFolder) {
  const std::string folder = UpgradeModel::updateFolder();
  EXPECT_EQ(folder, orb::ConfigFileController::configFilePathInApplicationSupport() + "/Update");
  model_->startDownloadNewVersion();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_StartDownloadUpgradeFile_Cmd,
                           {{"mt.TString", "value: \"" + folder + "\""}, {"mt.TU32", "value: 0"}}, 2));
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  model_->cancelDownloadNewVersion();
  model_->cancelUpdate();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CancelDownloadUpgradeFile_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CancelCheckUpgrade_Cmd));
  ExpectNothingPosted();
}

TEST_F(UpgradeModelTest, AnUpdateFolderThatCannotBeMadeStartsNoDownload) {
  const std::string base = orb::ConfigFileController::configFilePathInApplicationSupport();
  std::filesystem::create_directories(base);
  std::filesystem::remove_all(base + "/Update");
  {
    std::FILE* f = std::fopen((base + "/Update").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  model_->startDownloadNewVersion();
  Drain();
  ExpectNothingPosted();
  EXPECT_TRUE(reports_.take().empty());
}

// One round from the check to the download, each step through the stack:
// the requests that leave, the callbacks in their order, the update folder.
TEST_F(UpgradeModelTest, ARoundFromTheCheckToTheDownload) {
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("SUSServerAddress", orb::PlistValue("10.1.2.3::80"));
  model_->checkUpdate();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CheckUpgrade_Cmd));
  const auto records = TakeRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].tServerInfo.dwServerIp, inet_addr("10.1.2.3"));
  EXPECT_EQ(records[0].tServerInfo.dwReserved1, 80u);
  uint32_t code = 4;
  CMtEntityCtrl::ApiMsgCallBack(1038, &code, nullptr, sizeof code, 0, 1);
  Versions(*VersionList("V6.1.0.10", 100, 1));
  Versions(*VersionList("V6.1.0.10", 100, 1, "orb.orbpkg", true, 0));
  TMTUpgradeDownloadInfo_Api info{};
  info.dwTotalPercent = 100;
  CMtEntityCtrl::ApiMsgCallBack(1041, &info, nullptr, sizeof info, 0, 1);
  CMtEntityCtrl::ApiMsgCallBack(1042, nullptr, nullptr, 0, 0, 1);
  CMtEntityCtrl::ApiMsgCallBack(1043, nullptr, nullptr, 0, 0, 1);
  Drain();
  EXPECT_EQ(reports_.take(),
            (std::vector<std::string>{"result 4", "version YES", "progress 100", "downloaded", "disconnected"}));
  const auto infos = TakeInfos();
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].versionId, "V6.1.0.10");
  ExpectNothingPosted();
  model_->startDownloadNewVersion();
  Drain();
  const std::string folder = UpgradeModel::updateFolder();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_StartDownloadUpgradeFile_Cmd,
                           {{"mt.TString", "value: \"" + folder + "\""}, {"mt.TU32", "value: 0"}}, 2));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  ExpectNothingPosted();
}

// ---- the version comparison

TEST(UpgradeVersionCompareTest, NumbersCompareAsNumbersAndTextIgnoresCase) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {{"V6.1.0.10", "V6.1.0.9", 1},
                        {"V6.1.0.9", "V6.1.0.10", -1},
                        {"v8.0", "V8.0", 0},
                        {"V8.0.0.3.4", "V8.0.0.3.4", 0},
                        {"V8.0.1", "V8.0", 1},
                        {"V10", "V9", 1},
                        {"V6.01", "V6.1", 0},
                        {"", "V1", -1},
                        {"V6.1-beta", "V6.1-BETA", 0},
                        {"V6.1.b", "V6.1.a", 1},
                        {"99999999999999999999999", "99999999999999999999998", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const int got = orb::compareVersionTexts(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign);
  }
}

TEST(UpgradeVersionListTest, OnlyAWholeListIsRead) {
  auto list = VersionList("V9.0", 100, 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(list.get());
  EXPECT_TRUE(orb::readUpgradeVersionList({bytes, sizeof *list}, kRunning).has_value());
  EXPECT_FALSE(orb::readUpgradeVersionList({bytes, sizeof *list - 1}, kRunning).has_value());
  EXPECT_FALSE(orb::readUpgradeVersionList({}, kRunning).has_value());
  // Unterminated fields stay within their bounds.
  std::memset(list->atVerList[0].achSoftVer, 'A', sizeof list->atVerList[0].achSoftVer);
  std::memset(list->atVerList[0].achFileName, 'b', sizeof list->atVerList[0].achFileName);
  const auto offer = orb::readUpgradeVersionList({bytes, sizeof *list}, kRunning);
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(offer->info.versionId, std::string(65, 'A'));
  EXPECT_EQ(offer->info.versionFileName, std::string(257, 'b'));
}

}  // namespace upgrade_model_test
