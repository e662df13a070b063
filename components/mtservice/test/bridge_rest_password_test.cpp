// The password change through the REST bridge: the request's body is kept
// until its answer; a successful answer stores the new password in the
// address-server login parameter (data store), has the configuration
// service take it, then answers the asker. Neither password reaches the
// configuration database or the log. The faults: a parameter that cannot be
// read, no request pending, an answer without a result, a failure result,
// two requests before one answer, requests without their record.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bridge_env.h"
#include "modules/mtserviceresthandler.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/logclient.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservicehandlermgr.h"
#include "structcfg.pb.h"
#include "structim.pb.h"

namespace {

using bridgetest::BridgeEnv;
using bridgetest::BridgeOptions;
using bridgetest::kServiceIid;
using mtbustest::FakePeer;

constexpr char kBridgeRestPwdKey[] = "emMt_Cfg_ApsLoginParam";
constexpr char kBridgeRestOldPwd[] = "Old-Aps-Secret-1";
constexpr char kBridgeRestNewPwd[] = "New-Aps-Secret-2";
constexpr char kBridgeRestNewerPwd[] = "Newer-Aps-Secret-3";

mt::TMtApsLoginParam BridgeRestStoredParam() {
  mt::TMtApsLoginParam param;
  param.set_username("desk@example.org");
  param.set_password(kBridgeRestOldPwd);
  param.set_software_ver("5.2.0");
  param.set_model_name("Orb Windows");
  param.set_oem_info("oem");
  param.set_md5password("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
  param.set_isanonymous(false);
  return param;
}

mt::TModifyPwd BridgeRestModifyPwd(const std::string& newpwd) {
  mt::TModifyPwd pwd;
  pwd.set_username("desk@example.org");
  pwd.set_oldpwd(kBridgeRestOldPwd);
  pwd.set_newpwd(newpwd);
  return pwd;
}

mt::TRestErrorInfo BridgeRestErr(uint32_t errorid) {
  mt::TRestErrorInfo info;
  info.set_errorid(errorid);
  return info;
}

// The route of session A's request: A, then the gateway that posted it.
std::vector<std::string> BridgeRestPwdRoute(const mtapitest::ApiSession& session) {
  return {std::to_string(session.InsId()) + "*0", std::to_string(mtapitest::kGatewayIid) + "*0"};
}

CMtServiceRestHandler& BridgeRestModule() {
  auto* rest = dynamic_cast<CMtServiceRestHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleRest));
  EXPECT_NE(rest, nullptr);
  return *rest;
}

std::string BridgeRestFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(BridgeRestPassword, ChangeStoresTheNewPasswordTellsCfgsrvThenAnswers) {
  BridgeEnv env(BridgeOptions{.cfgsrv = true});
  FakePeer watch = env.Bus().Fake("watch");
  watch.Subscribe({ev::Ev_MT_SetApsLoginParamCfg_Cmd, ev::Ev_MT_BLL_RestUpdatePassword_Rsp});
  env.rest.Subscribe({ev::Ev_MT_RestUpdatePassword_Req});
  env.Bus().RunUntilIdle();
  const mt::TMtApsLoginParam before = BridgeRestStoredParam();
  svctest::WriteKey(kBridgeRestPwdKey, before);

  const std::string logFile = env.Fixture().Base() + "/bridge_rest_password.log";
  svctest::ServiceLogCapture log(logFile);
  (void)lcdbgon(0);  // the DEBUG line of the stored parameter too

  const mt::TModifyPwd pwd = BridgeRestModifyPwd(kBridgeRestNewPwd);
  env.A().Send(ev::Ev_MT_BLL_RestUpdatePassword_Req, pwd);
  auto req = env.rest.Expect(ev::Ev_MT_RestUpdatePassword_Req);
  req.From(kServiceIid).WithBodyCount(1).With(pwd).WithPath(BridgeRestPwdRoute(env.A()));
  ASSERT_TRUE(req.Found());
  EXPECT_EQ(BridgeRestModule().m_tModifyPwd.newpwd(), kBridgeRestNewPwd);

  const mt::TRestErrorInfo ok = BridgeRestErr(1000);
  env.rest.Reply(req, ev::Ev_MT_RestUpdatePassword_Rsp, {ok});
  env.Bus().RunUntilIdle();

  mt::TMtApsLoginParam after = before;
  after.set_password(kBridgeRestNewPwd);
  // The configuration command first, then the answer.
  watch.Expect(ev::Ev_MT_SetApsLoginParamCfg_Cmd).From(kServiceIid).WithPath({}).WithBodyCount(1).With(after);
  watch.Expect(ev::Ev_MT_BLL_RestUpdatePassword_Rsp).From(kServiceIid).WithBodyCount(1).With(ok);
  env.A().Expect(ev::Ev_MT_BLL_RestUpdatePassword_Rsp).WithBodyCount(1).With(ok);
  watch.ExpectNothingElse();
  env.A().ExpectNothingElse();

  EXPECT_EQ(svctest::ReadKey<mt::TMtApsLoginParam>(kBridgeRestPwdKey).DebugString(), after.DebugString());
  EXPECT_FALSE(BridgeRestModule().m_tModifyPwd.has_newpwd());
  EXPECT_FALSE(BridgeRestModule().m_tModifyPwd.has_oldpwd());

  (void)lcdbgoff(0);
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtServiceRestHandler::OnRestUpdatePasswordRsp] apsLoginParam: "), std::string::npos) << text;
  EXPECT_NE(text.find("desk@example.org"), std::string::npos) << text;  // the record is in the line
  // cfgsrv took the change: the user name is in its database row, neither
  // password is, nor in any log.
  std::string row;
  ASSERT_TRUE(env.Fixture().DbBytes(kBridgeRestPwdKey, &row));
  EXPECT_NE(row.find("desk@example.org"), std::string::npos);
  const std::string db = BridgeRestFileText(env.Fixture().DbPath());
  const std::string logText = BridgeRestFileText(logFile);
  for (const char* secret : {kBridgeRestOldPwd, kBridgeRestNewPwd}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(row.find(secret), std::string::npos);
    EXPECT_EQ(db.find(secret), std::string::npos);
    EXPECT_EQ(text.find(secret), std::string::npos);
    EXPECT_EQ(logText.find(secret), std::string::npos);
  }
}

// What the login parameter holds before the answer.
enum class EmBridgeRestStored { kStoredParam, kStoredUnparsable, kStoredEmpty };
// What a request carries as body 0.
enum class EmBridgeRestReqBody { kReqModifyPwd, kReqNone, kReqOtherRecord };
// What the answer carries as body 0.
enum class EmBridgeRestRspBody { kRspErr1000, kRspErr1001, kRspNone, kRspOtherRecord };

struct BridgeRestReq {
  EmBridgeRestReqBody body;
  const char* newpwd = "";
};

struct BridgeRestPwdCase {
  const char* name;
  EmBridgeRestStored stored;
  std::vector<BridgeRestReq> requests;
  EmBridgeRestRspBody answer;
  const char* storedPwd;  // the password stored after the answer; null: the value left as it was
  const char* keptPwd;    // the module's kept new password after the answer
};

TEST(BridgeRestPassword, FaultsStoreNothingWrongAndStillAnswer) {
  using enum EmBridgeRestStored;
  using enum EmBridgeRestReqBody;
  using enum EmBridgeRestRspBody;
  const BridgeRestPwdCase cases[] = {
      {"success", kStoredParam, {{kReqModifyPwd, kBridgeRestNewPwd}}, kRspErr1000, kBridgeRestNewPwd, ""},
      {"parameter unreadable", kStoredUnparsable, {{kReqModifyPwd, kBridgeRestNewPwd}}, kRspErr1000, nullptr, ""},
      {"parameter holds nothing", kStoredEmpty, {{kReqModifyPwd, kBridgeRestNewPwd}}, kRspErr1000, nullptr, ""},
      {"no request pending", kStoredParam, {}, kRspErr1000, nullptr, ""},
      {"failure result", kStoredParam, {{kReqModifyPwd, kBridgeRestNewPwd}}, kRspErr1001, nullptr, ""},
      {"answer without a result", kStoredParam, {{kReqModifyPwd, kBridgeRestNewPwd}}, kRspNone, nullptr, kBridgeRestNewPwd},
      {"answer with another record", kStoredParam, {{kReqModifyPwd, kBridgeRestNewPwd}}, kRspOtherRecord, nullptr,
       kBridgeRestNewPwd},
      {"two requests, one answer", kStoredParam, {{kReqModifyPwd, kBridgeRestNewPwd}, {kReqModifyPwd, kBridgeRestNewerPwd}},
       kRspErr1000, kBridgeRestNewerPwd, ""},
      {"request without body keeps the earlier one", kStoredParam, {{kReqModifyPwd, kBridgeRestNewPwd}, {kReqNone}}, kRspErr1000,
       kBridgeRestNewPwd, ""},
      {"request with another record keeps the earlier one", kStoredParam,
       {{kReqModifyPwd, kBridgeRestNewPwd}, {kReqOtherRecord}}, kRspErr1000, kBridgeRestNewPwd, ""},
  };

  BridgeEnv env;
  FakePeer watch = env.Bus().Fake("watch");
  watch.Subscribe({ev::Ev_MT_SetApsLoginParamCfg_Cmd});
  env.rest.Subscribe({ev::Ev_MT_RestUpdatePassword_Req});
  env.Bus().RunUntilIdle();
  const std::vector<std::string> routeA = BridgeRestPwdRoute(env.A());
  CMtServiceRestHandler& module = BridgeRestModule();

  for (const BridgeRestPwdCase& c : cases) {
    SCOPED_TRACE(c.name);
    module.m_tModifyPwd.Clear();
    const std::string unparsable("\x0a\x05" "ab", 4);  // a text field cut short
    switch (c.stored) {
      case kStoredParam:
        svctest::WriteKey(kBridgeRestPwdKey, BridgeRestStoredParam());
        break;
      case kStoredUnparsable:
        ASSERT_EQ(mtDscSet(kBridgeRestPwdKey, reinterpret_cast<const uint8_t*>(unparsable.data()),
                           static_cast<int>(unparsable.size())),
                  0);
        break;
      case kStoredEmpty:
        ASSERT_EQ(mtDscSet(kBridgeRestPwdKey, reinterpret_cast<const uint8_t*>(""), 0), 0);
        break;
    }
    std::string storedBefore;
    (void)mtservicetest::ServiceFixture::DsBytes(kBridgeRestPwdKey, &storedBefore);

    for (const BridgeRestReq& r : c.requests) {
      CMtMsg msg;
      msg.SetMsgId(ev::Ev_MT_BLL_RestUpdatePassword_Req);
      if (r.body == kReqModifyPwd) msg.AddBody(BridgeRestModifyPwd(r.newpwd));
      if (r.body == kReqOtherRecord) msg.AddBody(mtpbtest::Str(kBridgeRestNewerPwd));
      env.A().Send(msg);
      env.Bus().RunUntilIdle();
      if (r.body == kReqModifyPwd) {
        env.rest.Expect(ev::Ev_MT_RestUpdatePassword_Req).WithPath(routeA).With(BridgeRestModifyPwd(r.newpwd));
      }
      env.rest.ExpectNothingElse();  // a request without its record is dropped
    }

    CMtMsg rsp;
    rsp.SetMsgId(ev::Ev_MT_RestUpdatePassword_Rsp);
    rsp.SetSessionId(std::to_string(kServiceIid) + "*0");  // as the REST service answers: by the request's session
    rsp.SetReqPath(routeA);
    if (c.answer == kRspErr1000) rsp.AddBody(BridgeRestErr(1000));
    if (c.answer == kRspErr1001) rsp.AddBody(BridgeRestErr(1001));
    if (c.answer == kRspOtherRecord) rsp.AddBody(mtpbtest::U32(1000));
    env.rest.Send(rsp);
    env.Bus().RunUntilIdle();

    // The asker always gets the answer as it came.
    auto got = env.A().Expect(ev::Ev_MT_BLL_RestUpdatePassword_Rsp).WithPath({});
    if (got.Found()) {
      EXPECT_EQ(got.Msg().GetBodyCount(), rsp.GetBodyCount());
      if (rsp.GetBodyCount() == 1) got.With(*rsp.GetBody(0));
    }
    env.A().ExpectNothingElse();

    if (c.storedPwd != nullptr) {
      mt::TMtApsLoginParam want = BridgeRestStoredParam();
      want.set_password(c.storedPwd);
      EXPECT_EQ(svctest::ReadKey<mt::TMtApsLoginParam>(kBridgeRestPwdKey).DebugString(), want.DebugString());
      watch.Expect(ev::Ev_MT_SetApsLoginParamCfg_Cmd).With(want);
    } else {
      std::string storedAfter;
      (void)mtservicetest::ServiceFixture::DsBytes(kBridgeRestPwdKey, &storedAfter);
      EXPECT_EQ(storedAfter, storedBefore);
    }
    watch.ExpectNothingElse();
    EXPECT_EQ(module.m_tModifyPwd.newpwd(), c.keptPwd);
  }
}

}  // namespace
