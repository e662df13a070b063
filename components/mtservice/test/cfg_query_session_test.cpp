// The configuration queries with the real configuration service and desktop
// sessions logged in at the access gateway: the service's defaults answered,
// a change read back, answers to the asking session only, and the telnet/FTP
// account and a server password that never reach the log.

#include <gtest/gtest.h>

#include <string>

#include "mtaccess/mtaccess.h"
#include "mtapitest/api_session.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structnet.pb.h"

namespace {

using mtpbtest::Bool;
using mtpbtest::U32;
using svctest::ReadKey;
using svctest::WriteKey;

constexpr char kCfgQuerySessionInnerPwd[] = "cfg-query-inner-secret";

class CfgQuerySessionTest : public ::testing::Test {
 protected:
  CfgQuerySessionTest()
      : pwdSet_(MtAccessSetInnerPwd(kCfgQuerySessionInnerPwd)),
        fx_(mtservicetest::ServiceOptions{
            .cfgsrv = true, .access = true, .components = {{"mtservice", &MtServiceStart, &MtServiceStop}}}) {}

  void SetUp() override {
    ASSERT_TRUE(pwdSet_);
    ui_ = &svctest::LoggedInSession(fx_, 1, kCfgQuerySessionInnerPwd);
    other_ = &svctest::LoggedInSession(fx_, 2, kCfgQuerySessionInnerPwd);
  }

  bool pwdSet_;  // before the gateway starts
  mtservicetest::ServiceFixture fx_;
  mtapitest::ApiSession* ui_ = nullptr;
  mtapitest::ApiSession* other_ = nullptr;
};

TEST_F(CfgQuerySessionTest, DefaultsOfTheConfigurationServiceAreAnswered) {
  ui_->Send(ev::Ev_MT_BLL_GetMTUCfg_Req);
  ui_->Expect(ev::Ev_MT_BLL_GetMTUCfg_Rsp).With(U32(1468)).WithBodyCount(1);
  ui_->Send(ev::Ev_MT_BLL_GetMCCfg_Req);
  ui_->Expect(ev::Ev_MT_BLL_GetMCCfg_Rsp).With(Bool(true));
  ui_->Send(ev::Ev_MT_BLL_GetIsUseIpcCfg_Req);
  ui_->Expect(ev::Ev_MT_BLL_GetIsUseIpcCfg_Rsp).With(Bool(false));
  // The same values the data store holds.
  const auto aec = ReadKey<mt::TAdjustAecParamCfg>("emMt_Cfg_Aec");
  ui_->Send(ev::Ev_MT_BLL_GetAecCfg_Req);
  ui_->Expect(ev::Ev_MT_BLL_GetAecCfg_Rsp).With(aec);
  other_->ExpectNothingElse();
  ui_->ExpectNothingElse();
}

TEST_F(CfgQuerySessionTest, AChangeIsReadBackByTheAskingSessionOnly) {
  ui_->Subscribe({ev::Ev_MT_BLL_SetMTUCfg_Ntf});
  ui_->Send(ev::Ev_MT_BLL_SetMTUCfg_Cmd, U32(1400));
  ui_->Expect(ev::Ev_MT_BLL_SetMTUCfg_Ntf).With(U32(1400));
  ui_->Send(ev::Ev_MT_BLL_GetMTUCfg_Req);
  ui_->Expect(ev::Ev_MT_BLL_GetMTUCfg_Rsp).With(U32(1400));
  other_->Send(ev::Ev_MT_BLL_GetMTUCfg_Req);
  other_->Expect(ev::Ev_MT_BLL_GetMTUCfg_Rsp).With(U32(1400));
  other_->ExpectNothingElse();
  ui_->ExpectNothingElse();
}

TEST_F(CfgQuerySessionTest, AccountUserAndServerPasswordReachTheAskerTheAccountPasswordNotAndNoneTheLog) {
  constexpr char kTelnetPwd[] = "Tel-Pw-83311";
  constexpr char kGkPwd[] = "Gk-Pw-55120";
  svctest::ServiceLogCapture log(fx_.Base() + "/cfg_query_session.log");
  mt::TMTFtpTelnetAccountInfo account;
  account.set_username("maint");
  account.set_password(kTelnetPwd);
  WriteKey("emMt_Cfg_TelnetFtpUserInfo", account);
  mt::TMtCSUAddr gk = ReadKey<mt::TMtCSUAddr>("emMt_Cfg_GK");
  gk.set_password(kGkPwd);
  WriteKey("emMt_Cfg_GK", gk);

  ui_->Send(ev::Ev_MT_BLL_GetTelnetFtpUserInfoCfg_Req);
  auto got = ui_->Expect(ev::Ev_MT_BLL_GetTelnetFtpUserInfoCfg_Rsp);
  ASSERT_TRUE(got.Found());
  ASSERT_NE(got.Msg().GetBody<mt::TBytes>(0), nullptr);
  ASSERT_NE(got.Msg().GetBody<mt::TBytes>(1), nullptr);
  EXPECT_EQ(got.Msg().GetBody<mt::TBytes>(0)->value(), "bWFpbnQ=");              // "maint"
  EXPECT_EQ(got.Msg().GetBody<mt::TBytes>(1)->value(), "");  // the password is not handed out
  ui_->Send(ev::Ev_MT_BLL_GetGKCfg_Req);
  ui_->Expect(ev::Ev_MT_BLL_GetGKCfg_Rsp).With(gk);
  other_->ExpectNothingElse();
  ui_->ExpectNothingElse();

  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtServiceCfgHandler::OnGetTelnetFtpUserInfoCfgReq] user maint"), std::string::npos);
  const std::string logs = svctest::AllLogText(fx_.Base(), text);
  for (const char* secret : {kTelnetPwd, kGkPwd, "VGVsLVB3LTgzMzEx"}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(logs.find(secret), std::string::npos);
  }
}

}  // namespace
