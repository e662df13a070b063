// The media setting changes with the real configuration service and desktop
// sessions logged in at the access gateway: the output volume's two bodies
// reach the database and come back as the desktop notification of the key
// chosen, and the common-enable switch reaches each subscribed session once.

#include <gtest/gtest.h>

#include <string>

#include "cfg_media_fixture.h"
#include "mtaccess/mtaccess.h"
#include "mtapitest/api_session.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structbase.pb.h"

namespace {

using cfgmediatest::CfgMediaLog;
using mtpbtest::Bool;
using mtpbtest::U32;
using svctest::ReadKey;

constexpr char kCfgMediaInnerPwd[] = "cfg-media-inner-secret";

class CfgMediaSessionTest : public ::testing::Test {
 protected:
  CfgMediaSessionTest()
      : pwdSet_(MtAccessSetInnerPwd(kCfgMediaInnerPwd)),
        fx_(mtservicetest::ServiceOptions{
            .cfgsrv = true, .access = true, .components = {{"mtservice", &MtServiceStart, &MtServiceStop}}}) {}

  void SetUp() override {
    ASSERT_TRUE(pwdSet_);
    ui_ = &svctest::LoggedInSession(fx_, 1, kCfgMediaInnerPwd);
  }

  bool pwdSet_;  // before the gateway starts
  mtservicetest::ServiceFixture fx_;
  mtapitest::ApiSession* ui_ = nullptr;
};

TEST_F(CfgMediaSessionTest, OutputVolumeComesBackWithBothBodiesUnderTheKeyChosen) {
  const std::string plainDb = fx_.DbHex("emMt_Cfg_AudVolOut");
  ASSERT_FALSE(plainDb.empty());
  ui_->Subscribe({ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf, ev::Ev_MT_BLL_SetAudVolOutSoftCfg_Ntf});

  CMtMsg soft;
  soft.SetMsgId(ev::Ev_MT_BLL_SetAudVolOutCfg_Cmd);
  soft.AddBody(U32(80));
  soft.AddBody(Bool(true));
  ui_->Send(soft);
  ui_->Expect(ev::Ev_MT_BLL_SetAudVolOutSoftCfg_Ntf).With(U32(80)).With(Bool(true)).WithBodyCount(2);
  EXPECT_EQ(fx_.DbHex("emMt_Cfg_AudVolOutSoft"), "0850");
  EXPECT_EQ(ReadKey<mt::TU32>("emMt_Cfg_AudVolOutSoft").value(), 80u);
  EXPECT_EQ(fx_.DbHex("emMt_Cfg_AudVolOut"), plainDb);

  CMtMsg plain;
  plain.SetMsgId(ev::Ev_MT_BLL_SetAudVolOutCfg_Cmd);
  plain.AddBody(U32(30));
  plain.AddBody(Bool(false));
  ui_->Send(plain);
  ui_->Expect(ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf).With(U32(30)).With(Bool(false)).WithBodyCount(2);
  EXPECT_EQ(fx_.DbHex("emMt_Cfg_AudVolOut"), "081E");
  EXPECT_EQ(fx_.DbHex("emMt_Cfg_AudVolOutSoft"), "0850");
  ui_->ExpectNothingElse();
}

TEST_F(CfgMediaSessionTest, CommonEnableSwitchReachesEachSubscribedSessionOnce) {
  mtapitest::ApiSession& other = svctest::LoggedInSession(fx_, 2, kCfgMediaInnerPwd);
  ui_->Subscribe({ev::Ev_MT_BLL_SetCommEnableCfg_Ntf});
  other.Subscribe({ev::Ev_MT_BLL_SetCommEnableCfg_Ntf});
  // The configuration service's default: one switch per function, all off.
  EXPECT_EQ(ReadKey<mt::TMultiBOOL32>("emMt_Cfg_CommEnableList").values_size(), 5);

  CfgMediaLog log(fx_.Base() + "/cfg_media_session.log");
  CMtMsg on;
  on.SetMsgId(ev::Ev_MT_BLL_SetCommEnableCfg_Cmd);
  on.AddBody(U32(1));
  on.AddBody(Bool(true));
  ui_->Send(on);
  ui_->Expect(ev::Ev_MT_BLL_SetCommEnableCfg_Ntf).With(U32(1)).With(Bool(true)).WithBodyCount(2);
  other.Expect(ev::Ev_MT_BLL_SetCommEnableCfg_Ntf).With(U32(1)).With(Bool(true)).WithBodyCount(2);
  fx_.Bus().RunUntilIdle();
  log.Stop();

  mt::TMultiBOOL32 want;
  for (const bool v : {false, true, false, false, false}) want.add_values(v);
  EXPECT_EQ(ReadKey<mt::TMultiBOOL32>("emMt_Cfg_CommEnableList").SerializeAsString(), want.SerializeAsString());
  std::string db;
  ASSERT_TRUE(fx_.DbBytes("emMt_Cfg_CommEnableList", &db));
  EXPECT_EQ(db, want.SerializeAsString());
  EXPECT_EQ(log.All().find("No Default Configure"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
  ui_->ExpectNothingElse();
  other.ExpectNothingElse();
}

}  // namespace
