// The conference module: registration control and call control see a message
// only when its user data is empty or a conference key ("mtconf", one
// separator, "a*b"); registration control is asked first.

#include <gtest/gtest.h>

#include <string>

#include "conf/mtcall.h"
#include "conf/mtreg.h"
#include "conf/mtserviceconfhandler.h"
#include "mtbustest/scenario.h"
#include "mtservicehandlermgr.h"
#include "mtserviceins.h"
#include "reg_test_env.h"

namespace {

using namespace regtest;
using namespace mtbustest::rows;

TEST(ConfHandlerFilter, UserDataDecidesWhetherTheConferenceSideSeesTheMessage) {
  RegEnv env;
  env.Registered();
  const mtbustest::Body kRtc{"mt.TU32", "value: 5"};
  const mtbustest::Body kAnswer{"mt.TBOOL32", "value: true"};
  const mtbustest::Row table[] = {
      // Ours: answered by registration control.
      Send("ui", ev::Ev_MT_BLL_Conf_RegResult_Req, {kRtc}),
      Expect("ui", ev::Ev_MT_BLL_Conf_RegResult_Rsp, {kRtc, kAnswer}),
      Send("ui", ev::Ev_MT_BLL_Conf_RegResult_Req, {kRtc}).UserData("mtconf*0*0"),
      Expect("ui", ev::Ev_MT_BLL_Conf_RegResult_Rsp, {kRtc, kAnswer}),
      Send("ui", ev::Ev_MT_BLL_Conf_RegResult_Req, {kRtc}).UserData("mtconf#12*7"),
      Expect("ui", ev::Ev_MT_BLL_Conf_RegResult_Rsp, {kRtc, kAnswer}),
      Send("ui", ev::Ev_MT_BLL_Conf_RegResult_Req, {kRtc}).UserData("mtconf*INVALID_U32*0"),
      Expect("ui", ev::Ev_MT_BLL_Conf_RegResult_Rsp, {kRtc, kAnswer}),
      // Not ours: left for the later modules, none of which answers.
      Send("ui", ev::Ev_MT_BLL_Conf_RegResult_Req, {kRtc}).UserData("mtpa*0*0"),
      Send("ui", ev::Ev_MT_BLL_Conf_RegResult_Req, {kRtc}).UserData("mtconf"),
      Send("ui", ev::Ev_MT_BLL_Conf_RegResult_Req, {kRtc}).UserData("mtconf*5"),
      Send("ui", ev::Ev_MT_BLL_Conf_RegResult_Req, {kRtc}).UserData("mtconf**5"),
      Send("ui", ev::Ev_MT_BLL_Conf_RegResult_Req, {kRtc}).UserData("mtconf*5*"),
      Send("ui", ev::Ev_MT_BLL_Conf_RegResult_Req, {kRtc}).UserData("mtmc*1*0"),
      // Then ours again: only this one is answered.
      Send("ui", ev::Ev_MT_BLL_Conf_RegResult_Req, {kRtc}).UserData("mtconf*1*2"),
      Expect("ui", ev::Ev_MT_BLL_Conf_RegResult_Rsp, {kRtc, kAnswer}),
  };
  mtbustest::Scenario scenario(env.Bus());
  scenario.Add(env.ui);
  EXPECT_TRUE(scenario.Run(table));
  env.ExpectQuiet();
}

TEST(ConfHandlerFilter, UserDataRule) {
  struct {
    const char* userData;
    bool ours;
  } const cases[] = {
      {"", true},
      {"mtconf*0*0", true},
      {"mtconf_1*2", true},
      {"mtconf*INVALID_U32*INVALID_U32", true},
      {"mtpa*0*0", false},
      {"mtmc*1*0", false},
      {"mtconf", false},
      {"mtconf*", false},
      {"mtconf*7", false},
      {"mtconf**7", false},
      {"mtconf*7*", false},
      {"xmtconf*0*0", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CMtServiceConfHandler::IsConfUserData(c.userData), c.ours) << '"' << c.userData << '"';
  }
}

TEST(ConfHandlerFilter, ModuleOwnsRegistrationAndCallControlWhileTheServiceRuns) {
  {
    RegEnv env;
    auto* module = dynamic_cast<CMtServiceConfHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleConf));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetReg(), CMtReg::GetInstance(nullptr));
    EXPECT_EQ(module->GetCall(), CMtCall::PeekInstance());
    EXPECT_NE(module->GetCall(), nullptr);
    // Registration control's names are subscribed: the login notice reaches it.
    env.Login();
    // The retry timer goes through the module to registration control.
    env.Result(false, mt::emRtcRegistrarUnReachable);
    env.ClearAll();
    env.Bus().AdvanceBy(kRetryDue);
    env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd).WithBodyCount(2);
    env.Result(false, mt::emRtcRegistrarUnReachable);  // the timer runs again
    env.ClearAll();
  }
  // The stop released both with the module, the pending timer included.
  EXPECT_EQ(CMtCall::PeekInstance(), nullptr);
}

TEST(ConfHandlerFilter, RegistrationControlTakesItsNamesBeforeCallControl) {
  RegEnv env;
  env.Registered();
  // Each name of registration control's map is taken once, by it: the query
  // is answered exactly once even though call control sees every message
  // registration control leaves.
  env.ui.Send(ev::Ev_MT_BLL_Conf_RegResult_Req, U32(5));
  env.ui.Expect(ev::Ev_MT_BLL_Conf_RegResult_Rsp).With(U32(5)).With(Bool(true));
  env.ExpectQuiet();
  const CMtServiceIns* ins = CMtServiceIns::Running();
  ASSERT_NE(ins, nullptr);
  EXPECT_EQ(ins->GetHistory().back(), ev::Ev_MT_BLL_Conf_RegResult_Req);
}

}  // namespace
