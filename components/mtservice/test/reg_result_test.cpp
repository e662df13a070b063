// Registration results, unregistration results, the registration queries and
// the small relays of registration control; bad input is taken and dropped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conf/mtreg.h"
#include "mtserviceins.h"
#include "reg_test_env.h"

namespace {

using namespace regtest;

// ---- results per reason, from the "requested" state

struct ResultCase {
  const char* name;
  bool ok;
  uint32_t reason;
  bool shown;        // the desktop side sees the result
  bool reported;     // the NMS agent gets the server report
  bool retried;      // the request goes out again after 3 s
};

TEST(RegResult, ResultsPerReason) {
  const ResultCase cases[] = {
      {"success", true, 0, true, true, false},
      {"RTC registrar unreachable (72): retried, not reported yet", false, mt::emRtcRegistrarUnReachable, true,
       false, true},
      {"unknown RTC reason (71): no retry", false, mt::emRtcUnknownReason, true, true, false},
      {"some other reason (2): no retry", false, 2, true, true, false},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    RegEnv env;
    env.Login();
    env.Result(c.ok, c.reason);
    EXPECT_EQ(RegEnv::RtcRegistedInStore(), c.ok);
    if (c.shown) {
      auto shown = env.ui.Expect(ev::Ev_MT_BLL_Conf_RegResult_Ntf).With(U32(5)).With(Bool(c.ok));
      if (!c.ok) shown.With(U32(c.reason));
    }
    env.ui.Expect(ev::Ev_MT_Svr_State_Ntf).With(U32(mt::emWebRtc)).With(U32(c.ok ? mt::emLogin_Succ : mt::emLogin_Err));
    if (c.reported) env.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd);
    env.agent.Expect(ev::Ev_MT_Agent_NetInfo_Cmd);
    env.ExpectQuiet();
    env.Bus().AdvanceBy(kRetryDue);
    if (c.retried) env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd).WithBodyCount(2);
    env.ExpectQuiet();
  }
}

TEST(RegResult, FirstResultIsShownThenOnlyChanges) {
  RegEnv env;  // no request yet: the first result is shown whatever it says
  env.Result(false, mt::emRtcUnknownReason);
  env.ui.Expect(ev::Ev_MT_BLL_Conf_RegResult_Ntf).With(U32(5)).With(Bool(false)).With(U32(71));
  env.ClearAll();
  env.Result(false, mt::emRtcUnknownReason);  // the same again
  env.ui.ExpectNone(ev::Ev_MT_BLL_Conf_RegResult_Ntf);
  env.ClearAll();
  env.Result(false, 3);  // another reason: shown once
  env.ui.Expect(ev::Ev_MT_BLL_Conf_RegResult_Ntf).With(U32(5)).With(Bool(false)).With(U32(3));
  env.ClearAll();
  env.Result(true);  // registered: shown
  env.ui.Expect(ev::Ev_MT_BLL_Conf_RegResult_Ntf).With(U32(5)).With(Bool(true));
  env.ClearAll();
  env.Result(true);  // a renewal while registered: not shown
  env.ui.ExpectNone(ev::Ev_MT_BLL_Conf_RegResult_Ntf);
  EXPECT_TRUE(RegEnv::RtcRegistedInStore());
}

TEST(RegResult, ResultForAnotherProtocolOnlyUpdatesThatProtocol) {
  RegEnv env;
  env.pa.Send(Msg(ev::Ev_Mtpa_RegResult_Ntf, U32(2), Bool(true)));
  env.ui.Expect(ev::Ev_MT_BLL_Conf_RegResult_Ntf).With(U32(2)).With(Bool(true));
  env.ui.Expect(ev::Ev_MT_Svr_State_Ntf).With(U32(mt::emSIP)).With(U32(mt::emLogin_Succ));
  EXPECT_TRUE(ReadKey<mt::TBOOL32>("emMt_Rt_IsSipRigisted").value());
  env.ClearAll();
  env.pa.Send(Msg(ev::Ev_Mtpa_RegResult_Ntf, U32(7), Bool(true)));  // no such protocol
  env.ExpectQuiet();
}

TEST(RegResult, UnregistrationResultAlwaysShowsReason90) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    RegEnv env;
    env.Registered();
    env.pa.Send(Msg(ev::Ev_Mtpa_UnRegResult_Ntf, U32(5), Bool(ok)));
    env.ui.Expect(ev::Ev_MT_BLL_Conf_RegResult_Ntf).WithBodyCount(3).With(U32(5)).With(Bool(false)).With(U32(90));
    env.ui.Expect(ev::Ev_MT_Svr_State_Ntf).With(U32(mt::emWebRtc)).With(U32(mt::emLogin_Err));
    env.ExpectQuiet();
    EXPECT_FALSE(RegEnv::RtcRegistedInStore());
    // Unregistered: the next query says so.
    env.ui.Send(ev::Ev_MT_BLL_Conf_RegResult_Req, U32(5));
    env.ui.Expect(ev::Ev_MT_BLL_Conf_RegResult_Rsp).With(U32(5)).With(Bool(false));
  }
}

TEST(RegResult, KeepAliveLossIsShownAndFallsBack) {
  RegEnv env;
  env.Registered();
  env.pa.Send(Msg(ev::Ev_Mtpa_KeepaliveRegResult_Ntf, U32(5), Bool(false), U32(72)));
  env.ui.Expect(ev::Ev_MT_BLL_Conf_RegResult_Ntf).With(U32(5)).With(Bool(false)).With(U32(72));
  env.aps.Expect(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd).With(Bool(false));
  env.ExpectQuiet();
}

// ---- queries and relays

TEST(RegResult, RegistrationQueryAnswersTheRequesterForKnownProtocols) {
  RegEnv env;
  env.Registered();
  struct {
    uint32_t pro;
    bool answered;
    bool registered;
  } const cases[] = {{5, true, true}, {1, true, false}, {2, true, false}, {3, false, false}, {4, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pro);
    env.ui.Send(ev::Ev_MT_BLL_Conf_RegResult_Req, U32(c.pro));
    if (c.answered) {
      env.ui.Expect(ev::Ev_MT_BLL_Conf_RegResult_Rsp).WithBodyCount(2).With(U32(c.pro)).With(Bool(c.registered));
    }
    env.ExpectQuiet();
  }
}

TEST(RegResult, QueriesOfOtherModules) {
  RegEnv env;
  env.Registered();
  CMtReg* reg = CMtReg::GetInstance(nullptr);  // the bus is idle: the service task does not run
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->IsRegisted(5), 1u);
  EXPECT_EQ(reg->GetRegState(5), 1u);
  EXPECT_EQ(reg->IsRegisted(1), 0u);
  EXPECT_EQ(reg->IsRegisted(4), 0u);
  // Any protocol but 1 and 2 gives the RTC request.
  EXPECT_EQ(reg->GetRegistReq(4).SerializeAsString(), reg->GetRegistReq(5).SerializeAsString());
  EXPECT_EQ(reg->GetRegistReq(5).rtc_addr().port(), 7961u);
  EXPECT_FALSE(reg->GetRegistReq(1).has_rtc_addr());
}

TEST(RegResult, AuthResultIsShownUnlessTheTerminalLogsInThroughThePlatform) {
  RegEnv env;
  env.pa.Send(ev::Ev_Mtpa_AuthResult_Ntf, Bool(false));
  env.ui.Expect(ev::Ev_MT_BLL_Conf_AuthResult_Ntf).With(Bool(false));
  // With the GK USB key in use a failure shows as success.
  env.ui.Send(ev::Ev_MT_BLL_Conf_UseGKUSB_Cmd, Bool(true));
  env.pa.Send(ev::Ev_Mtpa_AuthResult_Ntf, Bool(false));
  env.ui.Expect(ev::Ev_MT_BLL_Conf_AuthResult_Ntf).With(Bool(true));
  env.ExpectQuiet();
  WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(true));
  env.pa.Send(ev::Ev_Mtpa_AuthResult_Ntf, Bool(true));
  env.ExpectQuiet();
}

TEST(RegResult, RelaysRenameAndGoToTheSubscribersOnly) {
  RegEnv env;
  env.ui.Send(ev::Ev_MT_BLL_Conf_GetGkRegMtList_Cmd);
  env.pa.Expect(ev::Ev_Mtpa_GetGkRegMtList_Req).WithUserData("mtpa*0*0");
  env.pa.Send(ev::Ev_Mtpa_GetGkRegMtList_Rsp, U32(3));
  env.ui.Expect(ev::Ev_MT_BLL_Conf_GetGkRegMtList_Ntf).With(U32(3));
  env.ui.Send(ev::Ev_MT_BLL_Conf_LoginCsv_Cmd, U32(1));
  env.ui.Expect(ev::Ev_MtIsv_Login_Cmd).With(U32(1));  // once: not back to the sender as well
  env.ui.Send(ev::Ev_MT_BLL_Conf_LogoutCsv_Cmd);
  env.ui.Expect(ev::Ev_MtIsv_Logout_Cmd);
  env.pa.Send(ev::Ev_MtIsv_LoginRst_Ntf, U32(1));  // consumed
  env.ui.Send(ev::Ev_MT_BLL_SetDeviceMac_Cmd, mtpbtest::Str("00:11:22:33:44:55"));
  env.ExpectQuiet();
  EXPECT_EQ(ReadKey<mt::TString>("emMt_Rt_DeviceMacInfo").value(), "00:11:22:33:44:55");
}

// ---- bad input: taken (the service's history shows it), nothing posted

struct BadCase {
  const char* name;
  const char* msg;
  std::vector<const google::protobuf::Message*> bodies;
};

TEST(RegResult, MissingOrWronglyTypedBodiesAreTakenAndDropped) {
  const mt::TU32 u5 = U32(5);
  const mt::TBOOL32 yes = Bool(true);
  const mt::TBOOL32 no = Bool(false);
  const mt::TString text = mtpbtest::Str("x");
  const BadCase cases[] = {
      {"result without bodies", ev::Ev_Mtpa_RegResult_Ntf, {}},
      {"result with the protocol as text", ev::Ev_Mtpa_RegResult_Ntf, {&text, &yes}},
      {"result with the flag as a number", ev::Ev_Mtpa_RegResult_Ntf, {&u5, &u5}},
      {"failure without its reason", ev::Ev_Mtpa_RegResult_Ntf, {&u5, &no}},
      {"failure with the reason as a flag", ev::Ev_Mtpa_RegResult_Ntf, {&u5, &no, &yes}},
      {"unregistration without the flag", ev::Ev_Mtpa_UnRegResult_Ntf, {&u5}},
      {"unregistration with the protocol as a flag", ev::Ev_Mtpa_UnRegResult_Ntf, {&yes, &yes}},
      {"login notice with a flag", ev::Ev_MT_ChangeGk_Ntf, {&yes}},
      {"login notice without body", ev::Ev_MT_ChangeGk_Ntf, {}},
      {"query without body", ev::Ev_MT_BLL_Conf_RegResult_Req, {}},
      {"query with text", ev::Ev_MT_BLL_Conf_RegResult_Req, {&text}},
      {"authentication without body", ev::Ev_Mtpa_AuthResult_Ntf, {}},
      {"USB key with a number", ev::Ev_MT_BLL_Conf_UseGKUSB_Cmd, {&u5}},
      {"device MAC with a number", ev::Ev_MT_BLL_SetDeviceMac_Cmd, {&u5}},
  };
  RegEnv env;
  env.Login();  // a result is no longer shown for being the first
  env.ClearAll();
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMtMsg msg;
    msg.SetMsgId(c.msg);
    for (const auto* b : c.bodies) msg.AddBody(*b);
    env.pa.Send(msg);
    env.ExpectQuiet();
    const CMtServiceIns* ins = CMtServiceIns::Running();
    ASSERT_NE(ins, nullptr);
    ASSERT_FALSE(ins->GetHistory().empty());
    EXPECT_EQ(ins->GetHistory().back(), c.msg);  // a module took it
  }
  // Nothing of it changed the state: the failure without reason wrote the flag only.
  EXPECT_FALSE(RegEnv::RtcRegistedInStore());
}

}  // namespace
