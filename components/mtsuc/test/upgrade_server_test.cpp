// The upgrade component against the fake upgrade server through the real
// connection library: a check, a first and a second download into the same
// directory, and the server's refusals as the service gets them.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "sustest/fake_sus.h"
#include "mtmsg/msgnames.h"
#include "mtservicetest/service_fixture.h"
#include "upgrade/upgrade_ctrl.h"
#include "upgrade_fixture.h"
#include "zurtest/loopback.h"
#include "zurtest/temp_dir.h"

namespace {

using upgradetest::ModuleListXml;
using upgradetest::U32;
using upgradetest::UpgradeFixture;

class UpgradeServer : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile("version.bin", std::string(3000, 'v'));
    fake_ = std::make_unique<sustest::FakeSus>(files_.path());
    ASSERT_TRUE(fake_->Start());
    ConnectSusSetPortForTest(fake_->Port());  // the server's own port, here the fake's
  }
  void TearDown() override { ConnectSusSetPortForTest(0); }
  void WriteFile(const std::string& name, const std::string& content) {
    upgradetest::WriteFile(files_.path() + "/" + name, content);
  }
  // Ev_MT_CheckUpgrade_Cmd at the fake, up to the recommendation.
  void CheckUntilRecommended(UpgradeFixture& fx) {
    mt::TMTUpgradeClientInfo info = fx.ClientInfo(fake_->Port());
    info.mutable_server_info()->set_server_ip(inet_addr("127.0.0.1"));
    fx.Svc().Send(ev::Ev_MT_CheckUpgrade_Cmd, info);
    fx.AwaitSvc(ev::Ev_MT_CheckUpgradeResult_Ntf).With(U32(0));
    mtbustest::Expectation ver = fx.Svc().Prepone(ev::Ev_MT_UpgradeVersionInfo_Ntf);
    ASSERT_TRUE(ver.Found());
    const auto* list = ver.Msg().GetBody<mt::TMTUpgradeVersionInfoList>(0);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->is_get_recommend()) << "5.2.1.0 against 5.0.1.2";
    ASSERT_EQ(list->ver_list_size(), 1);
    EXPECT_EQ(list->ver_list(0).ver_id(), 20260101u);
    EXPECT_EQ(list->ver_list(0).file_name(), "version.bin");
    EXPECT_EQ(fx.ServerStates(), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(CMtUpgradeCtrl::GetInstance()->GetState(), emUpgradeRecommendOk);
  }
  void ExpectEnded(UpgradeFixture& fx, const std::vector<uint32_t>& states = {5}) {
    fx.AwaitSvc(ev::Ev_MT_UpgradeDisconnectServer_Ntf);
    EXPECT_EQ(fx.ServerStates(), states);
    EXPECT_EQ(CMtUpgradeCtrl::GetInstance()->GetState(), emUpgradeIdle);
  }

  zurtest::TempDir files_;
  std::unique_ptr<sustest::FakeSus> fake_;
};

TEST_F(UpgradeServer, FirstAndSecondDownloadIntoTheSameDirectory) {
  UpgradeFixture fx({.realConnection = true});
  const std::string dir = fx.DownloadDir();
  // First: no list in the directory, the whole version file.
  CheckUntilRecommended(fx);
  EXPECT_EQ(fake_->WaitLine("REQ", "reg")->Field("ver"), "5.0.1.2");
  fx.StartDownload(dir);
  fx.AwaitSvc(ev::Ev_MT_UpgradeFileDownloadOk_Ntf);
  EXPECT_EQ(fake_->WaitLine("REQ", "download")->Field("sn"), "20260101");
  EXPECT_EQ(upgradetest::ReadFile(dir + "/version.bin"), std::string(3000, 'v'));
  ExpectEnded(fx);
  (void)fx.DownloadInfos();

  // Second: the previous list is there; the new one and the changed and
  // added modules are fetched.
  upgradetest::WriteFile(dir + "/version.xml", ModuleListXml({{"same", "1"}, {"app", "1"}, {"old", "1"}}));
  WriteFile("version.xml", ModuleListXml({{"same", "1"}, {"app", "2", "bin", 5}, {"lib.so", "1", "/opt/lib", 7, "1"}}));
  WriteFile("app", "app-2");
  WriteFile("lib.so", "lib-1.0");
  CheckUntilRecommended(fx);
  fx.StartDownload(dir);
  fx.AwaitSvc(ev::Ev_MT_UpgradeFileDownloadOk_Ntf);
  EXPECT_EQ(fake_->WaitLine("REQ", "module")->Field("name"), "version.xml");
  EXPECT_EQ(fake_->WaitLine("REQ", "module")->Field("name"), "app");
  EXPECT_EQ(fake_->WaitLine("REQ", "module")->Field("name"), "lib.so");
  EXPECT_FALSE(fake_->WaitLine("REQ", "module", std::chrono::milliseconds(0))) << "the unchanged module stays";
  EXPECT_EQ(upgradetest::ReadFile(dir + "/bin/app"), "app-2");
  EXPECT_EQ(upgradetest::ReadFile(dir + "/opt/lib/lib.so"), "lib-1.0") << "an absolute path below the directory";
  EXPECT_TRUE(upgradetest::Exists(dir + "/version.bak.xml"));
  ExpectEnded(fx);
  const auto infos = fx.DownloadInfos();
  ASSERT_FALSE(infos.empty());
  EXPECT_EQ(infos.back().errcode(), 0u);
  EXPECT_EQ(infos.back().total_percent(), 100u);
  TUpgradeState state;
  ASSERT_EQ(ReadUpgradeStateFile(fx.StatePath(), state), EmStateFileResult::kRead);
  EXPECT_EQ(state.tHead.bInProgress, 0u);
}

TEST_F(UpgradeServer, RefusalsAsTheServiceGetsThem) {
  UpgradeFixture fx({.realConnection = true});
  // A refused recommendation: the full code.
  ASSERT_TRUE(fake_->Command("ver nack 22006"));
  mt::TMTUpgradeClientInfo info = fx.ClientInfo(fake_->Port());
  info.mutable_server_info()->set_server_ip(inet_addr("127.0.0.1"));
  fx.Svc().Send(ev::Ev_MT_CheckUpgrade_Cmd, info);
  fx.AwaitSvc(ev::Ev_MT_CheckUpgradeResult_Ntf).With(U32(120000016));
  ExpectEnded(fx, {2, 3, 5});
  // A refused fetch: the upgrade error number.
  ASSERT_TRUE(fake_->Command("ver ack"));
  ASSERT_TRUE(fake_->Command("download nack 22006"));
  CheckUntilRecommended(fx);
  fx.StartDownload(fx.DownloadDir());
  mtbustest::Expectation err = fx.AwaitSvc(ev::Ev_MT_UpgradeFileDownloadInfo_Ntf);
  ASSERT_TRUE(err.Found());
  EXPECT_EQ(err.Msg().GetBody<mt::TMTUpgradeDownloadInfo>(0)->errcode(), 16u);
  ExpectEnded(fx);
}

// A download the server accepts but whose file does not come yet.
void PendingDownload(UpgradeFixture& fx, sustest::FakeSus& fake, const std::string& dir) {
  ASSERT_TRUE(fake.Command("download nofile"));
  fx.StartDownload(dir);
  ASSERT_TRUE(fake.WaitLine("REQ", "download"));
  EXPECT_EQ(CMtUpgradeCtrl::GetInstance()->GetState(), emUpgradeDownloading);
  ASSERT_TRUE(fake.Command("download ack"));
}

TEST_F(UpgradeServer, ALostConnectionContinuesAtTheNextCheck) {
  UpgradeFixture fx({.realConnection = true});
  const std::string dir = fx.DownloadDir();
  CheckUntilRecommended(fx);
  PendingDownload(fx, *fake_, dir);
  ASSERT_TRUE(fake_->Command("drop"));
  fx.AwaitSvc(ev::Ev_MT_UpgradeDisconnectServer_Ntf);
  EXPECT_EQ(CMtUpgradeCtrl::GetInstance()->GetState(), emUpgradeIdle);
  TUpgradeState saved;
  ASSERT_EQ(ReadUpgradeStateFile(fx.StatePath(), saved), EmStateFileResult::kRead);
  EXPECT_EQ(saved.tHead.bInProgress, 1u);
  EXPECT_EQ(saved.tHead.bDownloadFullVer, 1u);
  EXPECT_EQ(saved.tHead.dwSn, 20260101u);

  CheckUntilRecommended(fx);
  fx.StartDownload(dir);
  fx.AwaitSvc(ev::Ev_MT_UpgradeFileDownloadOk_Ntf);
  EXPECT_EQ(fake_->WaitLine("REQ", "download")->Field("sn"), "20260101");
  EXPECT_EQ(upgradetest::ReadFile(dir + "/version.bin"), std::string(3000, 'v'));
  ExpectEnded(fx);
  (void)fx.DownloadInfos();
}

TEST_F(UpgradeServer, AConferencePauseContinuesWithoutANewResult) {
  UpgradeFixture fx({.realConnection = true});
  const std::string dir = fx.DownloadDir();
  CheckUntilRecommended(fx);
  ASSERT_TRUE(fake_->WaitLine("REQ", "recommend"));
  PendingDownload(fx, *fake_, dir);
  fx.Svc().Send(ev::Ev_MT_IsPausedDownload_Ntf, upgradetest::Bool(true));
  fx.AwaitSvc(ev::Ev_MT_UpgradeDisconnectServer_Ntf);
  EXPECT_EQ(fx.ServerStates(), std::vector<uint32_t>{5});
  fx.Svc().Send(ev::Ev_MT_IsPausedDownload_Ntf, upgradetest::Bool(false));
  fx.AwaitSvc(ev::Ev_MT_UpgradeFileDownloadOk_Ntf);
  EXPECT_TRUE(fake_->WaitLine("REQ", "recommend")) << "the server is asked again";
  EXPECT_TRUE(fake_->WaitLine("REQ", "download"));
  EXPECT_EQ(upgradetest::ReadFile(dir + "/version.bin"), std::string(3000, 'v'));
  ExpectEnded(fx, {2, 3, 5});
  (void)fx.DownloadInfos();
  fx.Svc().ExpectNothingElse();  // no second result, no second version information
}

// Neither the command's port nor the stored one is connected to: the
// connection goes to the server's own port.
TEST_F(UpgradeServer, TheConnectionGoesToTheServersPortWhateverTheCommandSays) {
  const zurtest::HeldPort refusing(zurtest::PortUse::kBoundOnly);
  ASSERT_NE(refusing.port(), 0);
  mt::TMtSUSAddr stored;
  stored.set_port(refusing.port());
  for (const uint32_t cmdPort : {uint32_t{refusing.port()}, uint32_t{0}}) {
    SCOPED_TRACE(cmdPort);
    UpgradeFixture fx({.realConnection = true});
    mtservicetest::WriteRecord("emMt_Cfg_SUS", stored);
    mt::TMTUpgradeClientInfo info = fx.ClientInfo(cmdPort);
    info.mutable_server_info()->set_server_ip(inet_addr("127.0.0.1"));
    fx.Svc().Send(ev::Ev_MT_CheckUpgrade_Cmd, info);
    fx.AwaitSvc(ev::Ev_MT_CheckUpgradeResult_Ntf).With(U32(0));
    EXPECT_TRUE(fake_->WaitLine("REQ", "reg"));
    EXPECT_EQ(fx.LogCount("ptInfo->mutable_server_info()->port() = " + std::to_string(refusing.port()) + " "), 1u);
    (void)fx.Svc().Prepone(ev::Ev_MT_UpgradeVersionInfo_Ntf);
  }
}

TEST_F(UpgradeServer, AFailedConnectionReportsError4) {
  UpgradeFixture fx({.realConnection = true});
  fx.ExpectError("connect server failed");
  fake_->Stop();
  mt::TMTUpgradeClientInfo info = fx.ClientInfo(fake_->Port());
  info.mutable_server_info()->set_server_ip(inet_addr("127.0.0.1"));
  fx.Svc().Send(ev::Ev_MT_CheckUpgrade_Cmd, info);
  fx.AwaitSvc(ev::Ev_MT_CheckUpgradeResult_Ntf).With(U32(120000004));
  EXPECT_EQ(CMtUpgradeCtrl::GetInstance()->GetState(), emUpgradeIdle);
}

}  // namespace
