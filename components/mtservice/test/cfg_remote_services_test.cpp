// The HTTP and FTP switches (the change, then the device service's command)
// and the telnet/FTP account change (bounded Base64 decoding, the user
// name's text announced, the password stored as a salted hash and never
// logged or announced), against fake peers.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "cfg_remote_fixture.h"
#include "mtmsg/mtmsg.h"
#include "structnet.pb.h"

namespace cfgremotetest {
namespace {

using mtpbtest::Bool;
using mtpbtest::Bytes;

constexpr char kCfgRemoteAccountKey[] = "emMt_Cfg_TelnetFtpUserInfo";

using CfgRemoteServicesTest = CfgRemoteFixture;

struct CfgRemoteServiceCase {
  const char* cmd;
  const char* handler;
  const char* key;
  const char* announce;
  const char* service;
};
constexpr CfgRemoteServiceCase kCfgRemoteServiceCases[] = {
    {ev::Ev_MT_BLL_SetUseHTTPCfg_Cmd, "OnSetUseHTTPCfgCmd", "emMt_Cfg_UseHTTP", ev::Ev_MT_SetUseHTTPCfg_Cmd,
     ev::Ev_MT_Net_HttpService_Cmd},
    {ev::Ev_MT_BLL_SetUseFtpCfg_Cmd, "OnSetUseFtpCfgCmd", "emMt_Cfg_UseFtp", ev::Ev_MT_SetUseFtpCfg_Cmd,
     ev::Ev_MT_Net_FtpService_Cmd},
};

// Written, announced, then the same flag to the device's network service.
TEST_F(CfgRemoteServicesTest, SwitchIsAnnouncedThenSentToTheDeviceService) {
  mtbustest::FakePeer watch = Bus().Fake("watch");
  for (const CfgRemoteServiceCase& c : kCfgRemoteServiceCases) {
    SCOPED_TRACE(c.cmd);
    watch.Subscribe({c.announce, c.service});
    Bus().RunUntilIdle();
    for (const bool on : {true, false, true}) {
      SCOPED_TRACE(on);
      svctest::ServiceLogCapture log(fx_.Base() + "/cfg_remote_services.log");
      ui_.Send(c.cmd, Bool(on));
      Bus().RunUntilIdle();
      log.Stop();
      watch.Expect(c.announce).With(Bool(on)).WithBodyCount(1);
      watch.Expect(c.service).With(Bool(on)).WithBodyCount(1);
      cfgsrv_.Expect(c.announce).With(Bool(on));
      net_.Expect(c.service).With(Bool(on));
      EXPECT_EQ(svctest::ReadKey<mt::TBOOL32>(c.key).value(), on);
      EXPECT_NE(log.Text().find("[CMtServiceCfgHandler::" + std::string(c.handler) + "]bUse->" + (on ? "1" : "0")),
                std::string::npos)
          << log.Text();
    }
    watch.Unsubscribe({c.announce, c.service});
    Bus().RunUntilIdle();
  }
  watch.ExpectNothingElse();
  cfgsrv_.ExpectNothingElse();
  net_.ExpectNothingElse();
}

// Without its flag nothing is written, announced or sent; a record of
// another type is logged.
TEST_F(CfgRemoteServicesTest, SwitchWithoutItsFlagDoesNothing) {
  svctest::ServiceLogCapture log(fx_.Base() + "/cfg_remote_services_bad.log");
  for (const CfgRemoteServiceCase& c : kCfgRemoteServiceCases) {
    SCOPED_TRACE(c.cmd);
    svctest::WriteKey(c.key, Bool(true));
    ui_.Send(c.cmd);
    ui_.Send(c.cmd, mtpbtest::U32(0));
    Bus().RunUntilIdle();
    EXPECT_TRUE(svctest::ReadKey<mt::TBOOL32>(c.key).value());
  }
  log.Stop();
  const std::string text = log.Text();
  for (const CfgRemoteServiceCase& c : kCfgRemoteServiceCases) {
    EXPECT_NE(text.find("[CMtServiceCfgHandler::" + std::string(c.handler) + "] " + c.cmd + " carries mt.TU32, " +
                        c.key + " takes mt.TBOOL32: nothing written"),
              std::string::npos)
        << text;
  }
  EXPECT_EQ(text.find("bUse->"), std::string::npos);
  cfgsrv_.ExpectNothingElse();
  net_.ExpectNothingElse();
}

// 768 'u' bytes: 1024 Base64 characters.
std::string CfgRemoteLongUserText() {
  std::string text;
  for (int i = 0; i < 256; ++i) text += "dXV1";
  return text;
}

// What is stored and announced for each pair of texts: the user name as
// decoded, the password as its salted hash (none for an empty one), the user
// name's text announced and the password's not.
TEST_F(CfgRemoteServicesTest, AccountIsDecodedWithinItsBoundsAndAnnouncedWithoutThePassword) {
  struct Case {
    const char* name;
    std::string userText;
    std::string pwdText;
    std::string user;
    std::string pwd;
  };
  const Case cases[] = {
      {"padded", "YWRtaW4=", "VGYtUHctNjYyMA==", "admin", "Tf-Pw-6620"},
      {"the same without padding", "YWRtaW4", "VGYtUHctNjYyMA", "admin", "Tf-Pw-6620"},
      {"cut at the first =", "YWRt=aW4=", "c2Vj=cmV0", "adm", "sec"},
      {"characters outside the alphabet skipped", "YW Rt\r\naW4*", "VGYt#UHct-NjYy.MA", "admin", "Tf-Pw-6620"},
      {"empty texts", "", "", "", ""},
      {"nothing before the =", "==", "=YWRtaW4=", "", ""},
      {"the first 1024 characters", CfgRemoteLongUserText() + "YWJj", "YWRtaW4=", std::string(768, 'u'), "admin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    svctest::WriteKey(kCfgRemoteAccountKey, svctest::FromText<mt::TMTFtpTelnetAccountInfo>(
                                                R"pb(username: "before" password: "before")pb"));
    ui_.Send(svctest::Msg(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd, Bytes(c.userText), Bytes(c.pwdText)));
    Bus().RunUntilIdle();
    // The configuration service gets the user name's text as it came.
    cfgsrv_.Expect(ev::Ev_MT_SetTelnetFtpUserInfoCfg_Cmd)
        .WithBodyCount(2)
        .WithBody(0, Bytes(c.userText))
        .WithBody(1, Bytes(""));
    const auto stored = svctest::ReadKey<mt::TMTFtpTelnetAccountInfo>(kCfgRemoteAccountKey);
    EXPECT_EQ(stored.username(), c.user);
    EXPECT_TRUE(stored.has_username());
    EXPECT_TRUE(stored.has_password());
    if (c.pwd.empty()) {
      EXPECT_EQ(stored.password(), "");
    } else {
      EXPECT_EQ(stored.password().rfind("pbkdf2-sha256$", 0), 0u) << stored.password();
      EXPECT_EQ(stored.password().find(c.pwd), std::string::npos);
      // The shell's check takes the decoded password.
      const ZurTelnetLoginCheck check = ZurGetTelnetLoginCheck();
      ASSERT_NE(check, nullptr);
      EXPECT_EQ(check(c.user.data(), c.user.size(), c.pwd.data(), c.pwd.size()), 1);
    }
  }
  cfgsrv_.ExpectNothingElse();
}

// The user name is logged as received and decoded; the password in
// neither form.
TEST_F(CfgRemoteServicesTest, AccountLogNamesTheUserButNeverThePassword) {
  svctest::ServiceLogCapture log(fx_.Base() + "/log/mtlog.txt");
  ui_.Send(svctest::Msg(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd, Bytes("YWRtaW4="), Bytes("VGYtUHctNjYyMA==")));
  Bus().RunUntilIdle();
  log.Stop();
  cfgsrv_.Expect(ev::Ev_MT_SetTelnetFtpUserInfoCfg_Cmd);
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtServiceCfgHandler::OnSetTelnetFtpUserInfoCfgCmd]user name->YWRtaW4=, decoded->admin"),
            std::string::npos)
      << text;
  std::ifstream in(fx_.Base() + "/log/mtlog.txt", std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(file.find("user name->YWRtaW4=, decoded->admin"), std::string::npos) << file;
  for (const char* secret : {"Tf-Pw-6620", "VGYtUHctNjYyMA"}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(text.find(secret), std::string::npos);
    EXPECT_EQ(file.find(secret), std::string::npos);
  }
}

// Without both texts nothing is written or announced; texts of another
// record type are logged.
TEST_F(CfgRemoteServicesTest, AccountWithoutBothTextsChangesNothing) {
  const auto before =
      svctest::FromText<mt::TMTFtpTelnetAccountInfo>(R"pb(username: "kept" password: "kept-pw")pb");
  svctest::WriteKey(kCfgRemoteAccountKey, before);
  svctest::ServiceLogCapture log(fx_.Base() + "/cfg_remote_account_bad.log");
  ui_.Send(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd);
  ui_.Send(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd, Bytes("YWRtaW4="));
  ui_.Send(svctest::Msg(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd, mtpbtest::Str("YWRtaW4="),
                        mtpbtest::Str("VGYtUHctNjYyMA==")));
  Bus().RunUntilIdle();
  log.Stop();
  const auto stored = svctest::ReadKey<mt::TMTFtpTelnetAccountInfo>(kCfgRemoteAccountKey);
  EXPECT_EQ(stored.username(), "kept");
  EXPECT_EQ(stored.password(), "kept-pw");
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtServiceCfgHandler::OnSetTelnetFtpUserInfoCfgCmd] Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd "
                      "carries mt.TString and mt.TString, not two mt.TBytes: nothing written"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("user name->"), std::string::npos);
  cfgsrv_.ExpectNothingElse();
}

}  // namespace
}  // namespace cfgremotetest
