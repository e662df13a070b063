// The configuration module with the real configuration service and a
// desktop session logged in at the access gateway: a change reaches the
// database and comes back as the desktop-side notification, restores and
// refusals, the automatic call rearmed by its change, import and export
// answered to the asking session only, and a password that stays in the
// data store.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "mtaccess/mtaccess.h"
#include "mtapitest/api_session.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicelog.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace {

using namespace std::chrono_literals;
using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;
using svctest::ReadKey;
using svctest::WriteKey;

constexpr char kCfgSessionInnerPwd[] = "cfg-session-inner-secret";

// The service with the configuration service, the access gateway and one
// (or two) logged-in desktop sessions.
class CfgSessionTest : public ::testing::Test {
 protected:
  CfgSessionTest()
      : pwdSet_(MtAccessSetInnerPwd(kCfgSessionInnerPwd)),
        fx_(mtservicetest::ServiceOptions{
            .cfgsrv = true, .access = true, .components = {{"mtservice", &MtServiceStart, &MtServiceStop}}}) {}

  mtapitest::ApiSession& LoggedIn(uint16_t no) { return svctest::LoggedInSession(fx_, no, kCfgSessionInnerPwd); }

  void SetUp() override {
    ASSERT_TRUE(pwdSet_);
    ui_ = &LoggedIn(1);
  }

  static std::string Ds(const std::string& key) {
    std::string bytes;
    return mtservicetest::ServiceFixture::DsBytes(key, &bytes) ? bytes : "<none>";
  }

  bool pwdSet_;  // before the gateway starts
  mtservicetest::ServiceFixture fx_;
  mtapitest::ApiSession* ui_ = nullptr;
};

TEST_F(CfgSessionTest, MtuChangeReachesTheDatabaseAndComesBackAsTheDesktopNotification) {
  ui_->Subscribe({ev::Ev_MT_BLL_SetMTUCfg_Ntf});
  ui_->Send(ev::Ev_MT_BLL_SetMTUCfg_Cmd, U32(1400));
  ui_->Expect(ev::Ev_MT_BLL_SetMTUCfg_Ntf).With(U32(1400));
  EXPECT_EQ(fx_.DbHex("emMt_Cfg_MTU"), "08F80A");
  EXPECT_EQ(ReadKey<mt::TU32>("emMt_Cfg_MTU").value(), 1400u);

  // Without a body: nothing changes, nothing is announced.
  ui_->Send(ev::Ev_MT_BLL_SetMTUCfg_Cmd);
  ui_->ExpectNone(ev::Ev_MT_BLL_SetMTUCfg_Ntf);
  EXPECT_EQ(fx_.DbHex("emMt_Cfg_MTU"), "08F80A");
  ui_->ExpectNothingElse();
}

// The switch of the terminal's own multipoint unit is a flag everywhere:
// stored as a flag with true as its default (also after a restore), changed
// by the desktop's flag, announced with it and read back as one.
TEST_F(CfgSessionTest, McSwitchIsAFlagStoredAnnouncedAndReadBack) {
  EXPECT_EQ(fx_.DbHex("emMt_Cfg_MC"), "0801");
  EXPECT_EQ(Ds("emMt_Cfg_MC"), std::string("\x08\x01", 2));
  EXPECT_TRUE(ReadKey<mt::TBOOL32>("emMt_Cfg_MC").value());

  ui_->Subscribe({ev::Ev_MT_BLL_SetMCCfg_Ntf});
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    ui_->Send(ev::Ev_MT_BLL_SetMCCfg_Cmd, Bool(on));
    ui_->Expect(ev::Ev_MT_BLL_SetMCCfg_Ntf).With(Bool(on));
    EXPECT_EQ(fx_.DbHex("emMt_Cfg_MC"), on ? "0801" : "0800");
    mt::TBOOL32 stored;
    ASSERT_TRUE(ReadKey("emMt_Cfg_MC", &stored));
    EXPECT_TRUE(stored.has_value());
    EXPECT_EQ(stored.value(), on);
  }

  // Switched off and restored: on again.
  ui_->Send(ev::Ev_MT_BLL_SetMCCfg_Cmd, Bool(false));
  ui_->Expect(ev::Ev_MT_BLL_SetMCCfg_Ntf).With(Bool(false));
  mt::TMTRestoreDefaultCfgInfo keys;
  keys.add_key_list("emMt_Cfg_MC");
  ui_->Send(ev::Ev_MT_BLL_RestoreDefaultCfg_Cmd, keys);
  ui_->Expect(ev::Ev_MT_BLL_SetMCCfg_Ntf).With(Bool(true));
  EXPECT_EQ(fx_.DbHex("emMt_Cfg_MC"), "0801");
  ui_->ExpectNothingElse();
}

TEST_F(CfgSessionTest, ARecordOfAnotherTypeIsRefusedByBothVariants) {
  struct Case {
    const char* name;
    const char* cmd;
    const char* ntf;
    const char* key;
  };
  const Case cases[] = {
      {"untyped", ev::Ev_MT_BLL_SetMTUCfg_Cmd, ev::Ev_MT_BLL_SetMTUCfg_Ntf, "emMt_Cfg_MTU"},
      {"typed", ev::Ev_MT_BLL_SetShowMtTimeCfg_Cmd, ev::Ev_MT_BLL_SetShowMtTimeCfg_Ntf, "emMt_Cfg_ShowMtTime"},
  };
  ui_->Subscribe({ev::Ev_MT_BLL_SetMTUCfg_Ntf, ev::Ev_MT_BLL_SetShowMtTimeCfg_Ntf});
  fx_.Bus().RunUntilIdle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ds = Ds(c.key);
    const std::string db = fx_.DbHex(c.key);
    ui_->Send(c.cmd, Str("1400"));
    ui_->ExpectNone(c.ntf);
    EXPECT_EQ(Ds(c.key), ds);
    EXPECT_EQ(fx_.DbHex(c.key), db);
  }
  ui_->ExpectNothingElse();
}

TEST_F(CfgSessionTest, RestoreBringsEachRestoredKeysNotification) {
  ui_->Subscribe({ev::Ev_MT_BLL_SetMTUCfg_Ntf, ev::Ev_MT_BLL_SetIsUseIpcCfg_Ntf});
  ui_->Send(ev::Ev_MT_BLL_SetMTUCfg_Cmd, U32(1400));
  ui_->Expect(ev::Ev_MT_BLL_SetMTUCfg_Ntf).With(U32(1400));
  ui_->Send(ev::Ev_MT_BLL_SetIsUseIpcCfg_Cmd, Bool(true));
  ui_->Expect(ev::Ev_MT_BLL_SetIsUseIpcCfg_Ntf).With(Bool(true));

  mt::TMTRestoreDefaultCfgInfo keys;
  keys.add_key_list("emMt_Cfg_MTU");
  keys.add_key_list("emMt_Cfg_IsUseIpc");
  ui_->Send(ev::Ev_MT_BLL_RestoreDefaultCfg_Cmd, keys);
  ui_->Expect(ev::Ev_MT_BLL_SetMTUCfg_Ntf).With(U32(1468));
  ui_->Expect(ev::Ev_MT_BLL_SetIsUseIpcCfg_Ntf).With(Bool(false));
  EXPECT_EQ(fx_.DbHex("emMt_Cfg_MTU"), "08BC0B");
  EXPECT_EQ(ReadKey<mt::TU32>("emMt_Cfg_MTU").value(), 1468u);  // the data store follows the restore
  EXPECT_FALSE(ReadKey<mt::TBOOL32>("emMt_Cfg_IsUseIpc").value());
  ui_->ExpectNothingElse();
}

TEST_F(CfgSessionTest, AutoCallChangeRearmsTheAutomaticCallInTenSeconds) {
  mtbustest::FakePeer pa = fx_.Bus().Fake("rtcservice");
  pa.Subscribe({ev::Ev_Mtpa_MakeCall_Cmd});
  mt::TMTCallerProtocol protocol;
  protocol.set_protocol(mt::emsip);
  WriteKey("emMt_Cfg_CallProtocol", protocol);
  WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
  fx_.Bus().RunUntilIdle();

  mt::TMTAutoCall autoCall;
  autoCall.set_enable(true);
  autoCall.set_called_ter_name("10.1.2.3");
  autoCall.set_callrate(1024);
  ui_->Send(ev::Ev_MT_BLL_SetAutoCallCfg_Cmd, autoCall);
  fx_.Bus().RunUntilIdle();
  EXPECT_EQ(ReadKey<mt::TMTAutoCall>("emMt_Cfg_AutoCall").called_ter_name(), "10.1.2.3");
  fx_.Bus().AdvanceBy(9900ms);
  pa.ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
  fx_.Bus().AdvanceBy(200ms);
  auto call = pa.Expect(ev::Ev_Mtpa_MakeCall_Cmd);
  ASSERT_TRUE(call.Found());
  ASSERT_NE(call.Msg().GetBody<mt::TMtCallParam>(0), nullptr);
  EXPECT_EQ(call.Msg().GetBody<mt::TMtCallParam>(0)->call_addr_type(), mt::emAddrIP);
}

TEST_F(CfgSessionTest, ImportAndExportAnswersReturnToTheAskingSessionOnly) {
  mtapitest::ApiSession& other = LoggedIn(2);
  const std::string file = fx_.Base() + "/cfg_session_export.db";
  ui_->Send(ev::Ev_MT_BLL_ExportMtcfg_Req, Str(file));
  auto exported = ui_->Expect(ev::Ev_MT_BLL_ExportMtcfg_Rsp);
  ASSERT_TRUE(exported.Found());
  ASSERT_NE(exported.Msg().GetBody<mt::TS32>(0), nullptr);
  EXPECT_TRUE(std::filesystem::exists(file));

  CMtMsg import;
  import.SetMsgId(ev::Ev_MT_BLL_ImportMtcfg_Req);
  import.AddBody(Str(fx_.Base() + "/no_such_file.db"));
  import.AddBody(U32(7));  // echoed by the configuration service
  ui_->Send(import);
  auto imported = ui_->Expect(ev::Ev_MT_BLL_ImportMtcfg_Rsp);
  ASSERT_TRUE(imported.Found());
  EXPECT_EQ(imported.Msg().GetBodyCount(), 4u);
  ASSERT_NE(imported.Msg().GetBody<mt::TU32>(1), nullptr);
  EXPECT_EQ(imported.Msg().GetBody<mt::TU32>(1)->value(), 7u);

  other.ExpectNothingElse();
  ui_->ExpectNothingElse();
}

TEST_F(CfgSessionTest, ApsLoginPasswordStaysInTheDataStoreOnly) {
  svctest::ServiceLogCapture log(fx_.Base() + "/cfg_session.log");

  constexpr char kPassword[] = "Aps-Pw-5517";
  constexpr char kMd5[] = "c0ffee5517deadbeef";
  mt::TMtApsLoginParam param;
  param.set_username("alice");
  param.set_password(kPassword);
  param.set_md5password(kMd5);
  param.set_software_ver("5.1");
  param.set_model_name("Desk");
  ui_->Subscribe({ev::Ev_MT_BLL_SetApsLoginParamCfg_Ntf});
  ui_->Send(ev::Ev_MT_BLL_SetApsLoginParamCfg_Cmd, param);
  ui_->Expect(ev::Ev_MT_BLL_SetApsLoginParamCfg_Ntf);
  const std::string file = fx_.Base() + "/cfg_session_secret_export.db";
  ui_->Send(ev::Ev_MT_BLL_ExportMtcfg_Req, Str(file));
  ui_->Expect(ev::Ev_MT_BLL_ExportMtcfg_Rsp);

  log.Stop();

  const auto stored = ReadKey<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam");
  EXPECT_EQ(stored.password(), kPassword);
  EXPECT_EQ(stored.md5password(), kMd5);
  std::string db;
  ASSERT_TRUE(fx_.DbBytes("emMt_Cfg_ApsLoginParam", &db));
  EXPECT_NE(db.find("alice"), std::string::npos);
  std::ifstream in(file, std::ios::binary);
  const std::string exported{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_FALSE(exported.empty());
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtServiceCfgHandler::SetApsLoginParamCfgCmd]username:alice software_ver:5.1 model_name:Desk"),
            std::string::npos);
  const std::string logs = svctest::AllLogText(fx_.Base(), text);
  for (const char* secret : {kPassword, kMd5}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(db.find(secret), std::string::npos);
    EXPECT_EQ(exported.find(secret), std::string::npos);
    EXPECT_EQ(logs.find(secret), std::string::npos);
  }
}

}  // namespace
