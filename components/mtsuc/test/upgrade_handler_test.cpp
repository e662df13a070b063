// The upgrade component's shell on the bus: start result, subscription and
// keep-alive, the commands' edge cases, the product-test upload and the
// name-to-address result.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include <arpa/inet.h>

#include "mtmsg/msgnames.h"
#include "mtservicetest/service_fixture.h"
#include "upgrade/upgrade_app.h"
#include "upgrade/upgrade_ctrl.h"
#include "upgrade_fixture.h"
#include "zur/shell.h"

namespace {

using namespace std::chrono_literals;
using upgradetest::Bool;
using upgradetest::Str;
using upgradetest::U32;
using upgradetest::UpgradeFixture;

uint32_t HandlerCtrlState() { return CMtUpgradeCtrl::GetInstance()->GetState(); }

// Takes every keep-alive the manager fake holds and returns the bodies of
// those the component sent (the bus sends its own).
std::vector<uint32_t> UpgradeKeepAlives(UpgradeFixture& fx) {
  fx.Bus().RunUntilIdle();
  const std::string key = std::to_string(kUpgradeIid) + "*0";
  std::vector<uint32_t> out;
  for (const std::string& name : fx.Mgr().PendingNames()) {
    if (name != ev::Ev_MT_SrvKeepAlive_Ntf) continue;
    mtbustest::Expectation ka = fx.Mgr().Prepone(ev::Ev_MT_SrvKeepAlive_Ntf);
    const auto* id = ka.Msg().GetBody<mt::TU32>(0);
    if (ka.Found() && ka.Msg().GetSessionId() == key) out.push_back(id != nullptr ? id->value() : 0);
  }
  return out;
}

TEST(UpgradeHandler, ReportsItsStartAndKeepsAliveEvery15Seconds) {
  UpgradeFixture fx;
  mt::TSrvKeepLiveInfo info;
  info.set_sysalias("upgrade");
  info.set_mtaid(125);
  info.set_time(15000);
  fx.Mgr().Prepone(ev::Ev_MT_SrvStartResult_Ntf).With(Bool(true)).With(info).With(Str("1.0")).From(kUpgradeIid);
  fx.Bus().AdvanceBy(14900ms);
  EXPECT_TRUE(UpgradeKeepAlives(fx).empty());
  for (int i = 0; i < 3; ++i) {
    // One period and the platform's timer tick: exactly one keep-alive each.
    fx.Bus().AdvanceBy(i == 0 ? 200ms : 15100ms);
    EXPECT_EQ(UpgradeKeepAlives(fx), std::vector<uint32_t>{125}) << i;
  }
  fx.Mgr().ExpectNothingElse();
}

TEST(UpgradeHandler, ReportsItsEndWhenTheApplicationQuits) {
  UpgradeFixture fx;
  fx.Mgr().Prepone(ev::Ev_MT_SrvStartResult_Ntf);
  ASSERT_EQ(fx.Bus().Call([] { return UpgradeStopApp(); }), 1);
  fx.Mgr().Expect(ev::Ev_MT_SrvEndtResult_Ntf).With(Bool(false)).With(U32(125));
  ASSERT_EQ(fx.Bus().Call([] { return UpgradeStartApp(); }), 1);  // the fixture's end quits it again
}

TEST(UpgradeHandler, StartDownloadNeedsBothBodies) {
  UpgradeFixture fx;
  fx.CheckUntilRecommended();
  CMtMsg onlyPath;
  onlyPath.SetMsgId(ev::Ev_MT_StartDownloadUpgradeFile_Cmd);
  onlyPath.AddBody(Str(fx.DownloadDir()));
  fx.Svc().Send(onlyPath);
  CMtMsg wrongType;
  wrongType.SetMsgId(ev::Ev_MT_StartDownloadUpgradeFile_Cmd);
  wrongType.AddBody(Str(fx.DownloadDir()));
  wrongType.AddBody(Str("7"));
  fx.Svc().Send(wrongType);
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(HandlerCtrlState(), emUpgradeRecommendOk);
  EXPECT_TRUE(fx.Sus().Calls("ver").empty());
  fx.Svc().ExpectNothingElse();
}

TEST(UpgradeHandler, AcceptedCommandsThatChangeNothing) {
  UpgradeFixture fx;
  fx.CheckUntilRecommended();
  fx.Svc().Send(ev::Ev_MT_StartUpgrade_Cmd);
  fx.Bus().RunUntilIdle();
  fx.ToUpgrade(ev::Ev_MT_StartProductTestUpgrade_Cmd, mt::TU32{});
  mt::TS32 otherReason;
  otherReason.set_value(2);
  fx.Svc().Send(ev::Ev_MT_ResumeUpgrade_Cmd, otherReason);
  fx.Bus().RunUntilIdle();
  mt::TS32 one;
  one.set_value(1);
  fx.Svc().Send(ev::Ev_MT_ResumeUpgrade_Cmd, one);  // no pause pending
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(fx.LogCount("Need Not Resume."), 1u);
  EXPECT_EQ(HandlerCtrlState(), emUpgradeRecommendOk);
  EXPECT_EQ(fx.Sus().Calls("init").size(), 1u);
  fx.Svc().ExpectNothingElse();
}

TEST(UpgradeHandler, TheCheckCommandIsLoggedWithThePasswordMasked) {
  UpgradeFixture fx;
  mt::TMTUpgradeClientInfo info = fx.ClientInfo(5000);
  info.mutable_server_info()->set_is_proxy_used(true);
  mt::TMTZurSock5Proxy* proxy = info.mutable_server_info()->mutable_proxy_info();
  proxy->set_proxy_ip(0x0200007f);
  proxy->set_proxy_port(0x11080);  // the low 16 bits count
  proxy->set_authen_num(2);
  proxy->set_authen_method(std::string("\x00\x02\x01\x01\x01\x01\x01\x09", 8));
  proxy->set_user_name("alice");
  proxy->set_password("s3cr3t-pw");
  fx.Svc().Send(ev::Ev_MT_CheckUpgrade_Cmd, info);
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(fx.LogCount("s3cr3t-pw"), 0u);
  EXPECT_EQ(fx.LogCount("TMTUpgradeClientInfo["), 1u);
  EXPECT_GE(fx.LogCount("******"), 2u) << "the handler's and the controller's lines";
  const TSusSock5Proxy& p = fx.Sus().conn.tProxy;
  EXPECT_EQ(fx.Sus().conn.bUseProxy, 1u);
  EXPECT_EQ(p.wProxyPort, 0x1080);
  EXPECT_EQ(p.byAuthNum, 2);
  EXPECT_EQ(std::memcmp(p.abyAuthMethod, "\x00\x02\x01\x01\x01\x01\x01\x00", 8), 0) << "seven methods at most";
  EXPECT_STREQ(p.achUserName, "alice");
  EXPECT_STREQ(p.achPassword, "s3cr3t-pw");
}

TEST(UpgradeHandler, AFailedNameLookupReportsError18AndStartsNothing) {
  UpgradeFixture fx;
  fx.ExpectError("OnGetIpByDNSInfoRsp].error");
  fx.ToUpgrade(ev::Ev_MT_Ethernet_GetIpByDNSInfo_Rsp, U32(255));
  fx.Svc().Expect(ev::Ev_MT_CheckUpgradeResult_Ntf).With(U32(120000018));
  EXPECT_TRUE(fx.Sus().Calls("init").empty());
  EXPECT_EQ(HandlerCtrlState(), emUpgradeIdle);
  // A resolved address starts a check with it and the stored port.
  mt::TMtSUSAddr sus;
  sus.set_port(64000);
  mtservicetest::WriteRecord("emMt_Cfg_SUS", sus);
  fx.ToUpgrade(ev::Ev_MT_Ethernet_GetIpByDNSInfo_Rsp, U32(0x0300007f));
  ASSERT_EQ(fx.Sus().Calls("init").size(), 1u);
  EXPECT_EQ(fx.Sus().conn.dwSusIp, 0x0300007fu);
  EXPECT_EQ(fx.LogCount("ptInfo->mutable_server_info()->port() = 64000 "), 1u);
  EXPECT_EQ(HandlerCtrlState(), emUpgradeConnecting);
}

TEST(UpgradeHandler, DebugCommandsPostAsAnySender) {
  UpgradeFixture fx;
  UpgradeRegCommands();  // the platform of an earlier test may have cleared the table
  int rc = -1;
  ASSERT_EQ(ZurShellRunLine("checksuc \"10.0.0.1\" \"127.0.0.1\" 5000 \"0512110000001\" \"SKY X500\" \"5.0.1\"", &rc), 0);
  fx.Bus().RunUntilIdle();
  ASSERT_EQ(fx.Sus().Calls("init").size(), 1u);
  EXPECT_EQ(fx.Sus().conn.dwSusIp, inet_addr("127.0.0.1"));
  EXPECT_EQ(fx.LogCount("ptInfo->mutable_server_info()->port() = 5000 "), 1u);
  EXPECT_EQ(fx.Sus().dev.dwDevIp, __builtin_bswap32(inet_addr("10.0.0.1")));
  EXPECT_STREQ(fx.Sus().dev.achDevType, "SKY X500");
  EXPECT_STREQ(fx.Sus().dev.achCurSoftVer, "5.0.1");
  EXPECT_EQ(fx.ServerStates(), std::vector<uint32_t>{2});
  ASSERT_EQ(ZurShellRunLine("cancelcheck", &rc), 0);
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(HandlerCtrlState(), emUpgradeIdle);
  EXPECT_EQ(fx.Sus().Calls("close").size(), 1u);
  EXPECT_EQ(fx.ServerStates(), std::vector<uint32_t>{5});
}

TEST(UpgradeProductTest, EveryUploadIsPermittedAndAFailedOneRemovesTheFile) {
  UpgradeFixture fx;
  const std::string first = fx.Base() + "/first.bin";
  const std::string second = fx.Base() + "/second.bin";
  upgradetest::WriteFile(first, "old");
  upgradetest::WriteFile(second, "old");
  fx.ToUpgrade(ev::Ev_MT_UploadUpgradeFileResult_Ntf, Bool(false));  // before any request: ignored
  EXPECT_TRUE(upgradetest::Exists(first));
  fx.ToUpgrade(ev::Ev_MT_UploadUpgradeFile_Req, Str(first));
  fx.Svc().Expect(ev::Ev_MT_UploadUpgradeFile_Rsp).With(Bool(true));
  EXPECT_FALSE(upgradetest::Exists(first)) << "the upload starts fresh";
  fx.ToUpgrade(ev::Ev_MT_UploadUpgradeFile_Req, Str(second));
  fx.Svc().Expect(ev::Ev_MT_UploadUpgradeFile_Rsp).With(Bool(true));
  upgradetest::WriteFile(first, "uploaded elsewhere");
  upgradetest::WriteFile(second, "partly uploaded");
  fx.ToUpgrade(ev::Ev_MT_UploadUpgradeFileResult_Ntf, Bool(true));  // success: kept
  EXPECT_TRUE(upgradetest::Exists(second));
  fx.ToUpgrade(ev::Ev_MT_UploadUpgradeFileResult_Ntf, Bool(false));
  EXPECT_FALSE(upgradetest::Exists(second)) << "the second path replaced the first";
  EXPECT_TRUE(upgradetest::Exists(first));
  upgradetest::WriteFile(second, "again");
  fx.ToUpgrade(ev::Ev_MT_UploadUpgradeFileResult_Ntf, Bool(false));  // not busy any more
  EXPECT_TRUE(upgradetest::Exists(second));
  fx.Svc().ExpectNothingElse();
}

TEST(UpgradeProductTest, RemovesOnlyARegularFileAtAnAbsolutePath) {
  UpgradeFixture fx;
  const std::string dir = fx.DownloadDir("keep");
  upgradetest::WriteFile(dir + "/inner", "kept");
  const std::string paths[] = {dir, dir + "/../keep/inner", "keep/inner", ""};
  for (const std::string& path : paths) {
    fx.ToUpgrade(ev::Ev_MT_UploadUpgradeFile_Req, Str(path));
    fx.Svc().Expect(ev::Ev_MT_UploadUpgradeFile_Rsp).With(Bool(true));
    fx.ToUpgrade(ev::Ev_MT_UploadUpgradeFileResult_Ntf, Bool(false));
    EXPECT_TRUE(upgradetest::Exists(dir + "/inner")) << path;
    EXPECT_TRUE(upgradetest::Exists(dir)) << path;
  }
  EXPECT_GE(fx.LogCount("not removed"), 4u);
}

}  // namespace
