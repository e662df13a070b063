// The remote-access changes with the real configuration service and a
// desktop session logged in at the access gateway: the account reaches the
// data store and the database with its password as a salted hash only, and
// comes back to the desktop side without the password; the password is in
// no log. The HTTP switch comes
// back as the desktop notification.

#include <gtest/gtest.h>

#include <string>

#include "mtaccess/mtaccess.h"
#include "mtapitest/api_session.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structnet.pb.h"

namespace {

using mtpbtest::Bool;
using mtpbtest::Bytes;

constexpr char kCfgRemoteSessionInnerPwd[] = "cfg-remote-inner-secret";
constexpr char kCfgRemoteSessionPwd[] = "Rm-Acct-4409";
constexpr char kCfgRemoteSessionPwdText[] = "Um0tQWNjdC00NDA5";
constexpr char kCfgRemoteSessionUserText[] = "dGYtYWRtaW4=";  // "tf-admin"

class CfgRemoteSessionTest : public ::testing::Test {
 protected:
  CfgRemoteSessionTest()
      : pwdSet_(MtAccessSetInnerPwd(kCfgRemoteSessionInnerPwd)),
        fx_(mtservicetest::ServiceOptions{
            .cfgsrv = true, .access = true, .components = {{"mtservice", &MtServiceStart, &MtServiceStop}}}) {}

  void SetUp() override {
    ASSERT_TRUE(pwdSet_);
    ui_ = &svctest::LoggedInSession(fx_, 1, kCfgRemoteSessionInnerPwd);
  }

  bool pwdSet_;  // before the gateway starts
  mtservicetest::ServiceFixture fx_;
  mtapitest::ApiSession* ui_ = nullptr;
};

TEST_F(CfgRemoteSessionTest, AccountComesBackWithoutItsPasswordAndTheDatabaseHoldsItsHashOnly) {
  svctest::ServiceLogCapture log(fx_.Base() + "/log/mtlog.txt");
  ui_->Subscribe({ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf});
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd);
  cmd.AddBody(Bytes(kCfgRemoteSessionUserText));
  cmd.AddBody(Bytes(kCfgRemoteSessionPwdText));
  ui_->Send(cmd);
  ui_->Expect(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf)
      .WithBodyCount(2)
      .WithBody(0, Bytes(kCfgRemoteSessionUserText))
      .WithBody(1, Bytes(""));
  log.Stop();

  const auto stored = svctest::ReadKey<mt::TMTFtpTelnetAccountInfo>("emMt_Cfg_TelnetFtpUserInfo");
  EXPECT_EQ(stored.username(), "tf-admin");
  EXPECT_EQ(stored.password().rfind("pbkdf2-sha256$", 0), 0u) << stored.password();
  std::string db;
  ASSERT_TRUE(fx_.DbBytes("emMt_Cfg_TelnetFtpUserInfo", &db));
  EXPECT_NE(db.find("tf-admin"), std::string::npos);
  EXPECT_NE(db.find(stored.password()), std::string::npos);  // the hash is what the file keeps
  for (const char* secret : {kCfgRemoteSessionPwd, kCfgRemoteSessionPwdText}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(db.find(secret), std::string::npos);
  }

  const std::string logs = svctest::AllLogText(fx_.Base(), log.Text());
  EXPECT_NE(logs.find("user name->dGYtYWRtaW4=, decoded->tf-admin"), std::string::npos) << logs;
  for (const char* secret : {kCfgRemoteSessionPwd, kCfgRemoteSessionPwdText}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(logs.find(secret), std::string::npos);
  }
  ui_->ExpectNothingElse();
}

TEST_F(CfgRemoteSessionTest, HttpSwitchComesBackAsTheDesktopNotification) {
  ui_->Subscribe({ev::Ev_MT_BLL_SetUseHTTPCfg_Ntf});
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    ui_->Send(ev::Ev_MT_BLL_SetUseHTTPCfg_Cmd, Bool(on));
    ui_->Expect(ev::Ev_MT_BLL_SetUseHTTPCfg_Ntf).With(Bool(on));
    EXPECT_EQ(fx_.DbHex("emMt_Cfg_UseHTTP"), on ? "0801" : "0800");
  }
  ui_->ExpectNothingElse();
}

}  // namespace
