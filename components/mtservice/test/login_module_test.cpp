// The login module's frame: its subscription, what its handlers take, the
// forwards between the desktop side and the login components, the
// server-state table and the change of address server that registration asks
// for.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "login_env.h"
#include "structcommon.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

using namespace logintest;

// ---------------------------------------------------------------- the change of address server

class LoginSwitchTest : public testing::Test {
 protected:
  void SetCallState(mt::EmMtCallState state) {
    mt::TMtCallLinkSate call;
    call.set_call_state(state);
    WriteKey("emMt_Rt_CallInfo", call);
  }
  void LoginResult(bool success) {
    mt::TMtApsLoginErrcode result;
    result.set_is_sucess(success);
    env_.aps.Send(ev::Ev_MT_ApsLoginResult_Ntf, result);
    env_.ui.Expect(ev::Ev_MT_BLL_ApsLoginResult_Ntf).From(kServiceIid).With(result);
  }

  LoginEnv env_;
  CMtServiceLoginHandler* login_ = LoginEnv::Login();
};

TEST_F(LoginSwitchTest, OneSwitchUntilTheNextLoginResult) {
  ASSERT_NE(login_, nullptr);
  EXPECT_EQ(login_->LoginApsWhenRegUnreachable(0), 1u);
  EXPECT_EQ(login_->LoginApsWhenRegUnreachable(0), 0u);  // a change is under way
  env_.aps.Expect(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd).From(kServiceIid).With(Bool(false));
  env_.aps.ExpectNothingElse();

  // A failed login ends the change too: registration may ask again.
  LoginResult(false);
  EXPECT_EQ(login_->LoginApsWhenRegUnreachable(1), 1u);
  env_.aps.Expect(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd).With(Bool(true));
  LoginResult(true);
  EXPECT_EQ(login_->LoginApsWhenRegUnreachable(0), 1u);
  env_.aps.Expect(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd).With(Bool(false));
  env_.ExpectQuiet();
}

TEST_F(LoginSwitchTest, TheLogoutEndsAChangeUnderWay) {
  ASSERT_NE(login_, nullptr);
  EXPECT_EQ(login_->LoginApsWhenRegUnreachable(0), 1u);
  env_.aps.Expect(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd);
  env_.ui.Send(ev::Ev_MT_BLL_LogoutApsSvr_Cmd);
  env_.aps.Expect(ev::Ev_MT_LogoutApsSvr_Cmd);
  EXPECT_EQ(login_->LoginApsWhenRegUnreachable(0), 1u);
  env_.aps.Expect(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd);
  env_.ExpectQuiet();
}

// Registration finds the platform unreachable through the service's own
// registration path: the login module asks the APS client each time a result
// came in between.
TEST_F(LoginSwitchTest, NoSwitchDuringACall) {
  ASSERT_NE(login_, nullptr);
  SetCallState(mt::emCallP2P);
  EXPECT_EQ(login_->LoginApsWhenRegUnreachable(0), 0u);
  EXPECT_EQ(login_->m_bChangingApsByUnreachable, 0u);
  env_.ExpectQuiet();

  SetCallState(mt::emCallIdle);
  EXPECT_EQ(login_->LoginApsWhenRegUnreachable(0), 1u);
  env_.aps.Expect(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd);
}

// Timer 29488 (the next address): during a call it starts again with the
// current address's timeout; once the call is over it asks for a change.
TEST_F(LoginSwitchTest, NextAddressTimerWaitsForTheEndOfACall) {
  ASSERT_NE(login_, nullptr);
  WriteKey("emMt_Rt_CurAPS", ApsAddr(0x0A0A0A0A, 1, true, 5000));
  SetCallState(mt::emCallMCC);
  login_->SetTimer(CMtServiceLoginHandler::kLoginNextApsTimer, 1000);
  env_.Bus().AdvanceBy(1100ms);
  env_.ExpectQuiet();
  SetCallState(mt::emCallIdle);
  env_.Bus().AdvanceBy(4800ms);
  env_.ExpectQuiet();  // the timer runs 5000 ms now
  env_.Bus().AdvanceBy(300ms);
  env_.aps.Expect(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd).With(Bool(true));
  env_.ExpectQuiet();
}

// A current address with a timeout of 0: the timer, started again during a
// call, still runs a second instead of firing on every tick.
TEST_F(LoginSwitchTest, NextAddressTimerRunsAtLeastOneSecond) {
  ASSERT_NE(login_, nullptr);
  WriteKey("emMt_Rt_CurAPS", ApsAddr(0x0A0A0A0A, 1, true, 0));
  SetCallState(mt::emCallMCC);
  login_->SetTimer(CMtServiceLoginHandler::kLoginNextApsTimer, 1000);
  env_.Bus().AdvanceBy(1100ms);  // fired during the call: started again
  SetCallState(mt::emCallIdle);
  env_.Bus().AdvanceBy(800ms);
  env_.ExpectQuiet();
  env_.Bus().AdvanceBy(300ms);
  env_.aps.Expect(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd).With(Bool(true));
  env_.ExpectQuiet();
}

TEST_F(LoginSwitchTest, KeepAliveTestNeedsATokenAndAPeriod) {
  ASSERT_NE(login_, nullptr);
  EXPECT_EQ(login_->SetPlatformKeepAliveTest(1), 1u);
  EXPECT_FALSE(g_strToken.empty());
  EXPECT_EQ(g_dwKeepAliveDuration, 35000u);
  EXPECT_EQ(login_->SetPlatformKeepAliveTest(0), 1u);
  EXPECT_TRUE(g_strToken.empty());
  EXPECT_EQ(g_dwKeepAliveDuration, 35000u);  // the period stays
  env_.Bus().AdvanceBy(40s);                 // the timer's expiry is taken quietly
  env_.ExpectQuiet();
}

// A switch whose command could not be posted is not under way: the next
// attempt posts again.
TEST(LoginModule, AFailedPostLeavesNoChangeUnderWay) {
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{true, false});  // no bus application yet
  CMtServiceLoginHandler* login = CMtServiceLoginHandler::GetInstance();
  EXPECT_EQ(login->LoginApsWhenRegUnreachable(0), 0u);
  EXPECT_EQ(login->m_bChangingApsByUnreachable, 0u);
  FakePeer dispatch = bus.Fake(kMtDispatchApp);
  EXPECT_EQ(login->LoginApsWhenRegUnreachable(0), 1u);
  EXPECT_EQ(login->m_bChangingApsByUnreachable, 1u);
  bus.RunUntilIdle();
  dispatch.Expect(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd).WithSession("").With(Bool(false));
  login->Exit();
}

// ---------------------------------------------------------------- the frame

TEST(LoginModule, SubscribesItsNamesInTheirOwnOrder) {
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{true, false});
  FakePeer dispatch = bus.Fake(kMtDispatchApp);
  CMtServiceLoginHandler* login = CMtServiceLoginHandler::GetInstance();
  login->Init();
  const std::vector<std::string> names = {
      ev::Ev_MT_BLL_Login_Cmd,           ev::Ev_MT_BLL_Logout_Cmd,
      ev::Ev_MT_BLL_Domain_Translation_Rsp, ev::Ev_MT_Svr_State_Ntf,
      ev::Ev_MT_Svr_Login_Cmd,           ev::Ev_MT_Svr_Logout_Cmd,
      ev::Ev_MT_LoginApsSvr_Req,         ev::Ev_MT_LoginApsSvr_Rsp,
      ev::Ev_MT_ChangeAps_Ntf,           ev::Ev_MT_BLL_AgentLogOut_Cmd,
      ev::Ev_MT_AgentLogOutResult_Ntf,   ev::Ev_MT_BLL_RestPlatformAPILogin_Req,
      ev::Ev_MT_BLL_RestPlatformAPILogOut_Cmd, ev::Ev_MT_BLL_ImLogin_Req,
      ev::Ev_MT_BLL_ImLogOut_Cmd,        ev::Ev_MT_BLL_AgentLogIn_Cmd,
      ev::Ev_MT_AgentLogInResult_Ntf,    ev::Ev_MT_ImLogin_Rsp,
      ev::Ev_MT_SetSvrLoginTacticsCfg_Ntf, ev::Ev_MT_BLL_LoginApsSvr_Cmd,
      ev::Ev_MT_BLL_LogoutApsSvr_Cmd,    ev::Ev_MT_BLL_BandwidthTest_Cmd,
      ev::Ev_MT_GetCsuSipSvrReg_Cmd,     ev::Ev_MT_ServerState_Ntf,
      ev::Ev_MT_LoginBackUp,             ev::Ev_MT_GotoLoginAps,
      ev::Ev_MT_BLL_GetAPSPlatformInfo_Req, ev::Ev_MT_BLL_SrvAddrsChanged_Ntf,
      ev::Ev_MT_ApsKeepAliveCB_Cmd,      ev::Ev_MT_ApsLoginResult_Ntf,
      ev::Ev_MT_ApsLoginCB_Cmd,          ev::Ev_MT_ApsPlatInfoCB_Cmd,    ev::Ev_MT_ApsRegisterCB_Cmd,
  };
  mt::TSubsMsgID ids;
  for (const std::string& n : names) ids.add_msgid(n);
  bus.RunUntilIdle();
  dispatch.Expect(ev::Ev_MT_Subscribe_Cmd).With(ids);
  dispatch.ExpectNothingElse();
  // The map holds the same names but one, and the reply it receives.
  EXPECT_FALSE(login->IsMsgRegistered(ev::Ev_MT_GetCsuSipSvrReg_Cmd));
  EXPECT_TRUE(login->IsMsgRegistered(ev::Ev_MT_RestPlatformAPILogin_Rsp));
  EXPECT_EQ(login->GetMsgNames().size(), names.size());
  for (uint32_t t = 0; t < CMtServiceLoginHandler::kSvrTypeCount; ++t) {
    EXPECT_EQ(login->m_atSvrLoginInfo[t].emSvrType, static_cast<mt::EmServerType>(t));
    EXPECT_EQ(login->m_atSvrLoginInfo[t].emSvrState, mt::emIdle);
    EXPECT_EQ(login->m_atSvrLoginInfo[t].dwQueryId, CMtServiceLoginHandler::kNoQueryId);
  }
  login->Exit();
}

// Whether a handler takes its message (1) or lets the next module try (0).
TEST(LoginModule, TakesWhatItsHandlersTake) {
  LoginEnv env;
  CMtServiceLoginHandler* login = LoginEnv::Login();
  ASSERT_NE(login, nullptr);
  auto svr = [](mt::EmServerType type) {
    mt::TMtSvrType s;
    s.set_server_type(type);
    return s;
  };
  auto translated = [](uint32_t queryId, bool withIp) {
    mt::TMTDomainTranslateRspFromUI a;
    a.set_query_id(queryId);
    if (withIp) a.set_ip(0x0100000A);
    return a;
  };
  mt::TMtSvrListFromSDK list;
  list.add_server_list(mt::emNTS);
  struct Case {
    const char* what;
    std::function<CMtMsg()> make;
    uint32_t taken;
  };
  const Case cases[] = {
      {"IM server is not for this module", [&] { return Msg(ev::Ev_MT_Svr_Login_Cmd, svr(mt::emXNU)); }, 0},
      {"logout of the IM server", [&] { return Msg(ev::Ev_MT_Svr_Logout_Cmd, svr(mt::emXNU)); }, 0},
      {"logout of the APS", [&] { return Msg(ev::Ev_MT_Svr_Logout_Cmd, svr(mt::emAPS)); }, 1},
      {"server list without a body", [&] { return Msg(ev::Ev_MT_BLL_Login_Cmd); }, 0},
      {"server list", [&] { return Msg(ev::Ev_MT_BLL_Login_Cmd, list); }, 1},
      {"logout list of another record", [&] { return Msg(ev::Ev_MT_BLL_Logout_Cmd, U32(1)); }, 0},
      {"logout list", [&] { return Msg(ev::Ev_MT_BLL_Logout_Cmd, list); }, 1},
      {"resolution never asked for", [&] { return Msg(ev::Ev_MT_BLL_Domain_Translation_Rsp, translated(0x00010005, true)); }, 0},
      {"resolution id out of range", [&] { return Msg(ev::Ev_MT_BLL_Domain_Translation_Rsp, translated(0x00120000, true)); }, 0},
      {"resolution without an address", [&] { return Msg(ev::Ev_MT_BLL_Domain_Translation_Rsp, translated(0x00010005, false)); }, 0},
      {"subscribed name without a handler", [&] { return Msg(ev::Ev_MT_GetCsuSipSvrReg_Cmd); }, 0},
      {"changed servers without the list", [&] { return Msg(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf); }, 0},
      {"changed servers", [&] { return Msg(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf, mt::TMTServerAddrs()); }, 1},
      {"keep-alive reply", [&] { return Msg(ev::Ev_MT_ApsKeepAliveCB_Cmd); }, 1},
      {"tactics changed", [&] { return Msg(ev::Ev_MT_SetSvrLoginTacticsCfg_Ntf, mt::TMtLoginTacticsTable()); }, 1},
      {"APS login without parameters", [&] { return Msg(ev::Ev_MT_BLL_LoginApsSvr_Cmd); }, 1},
      {"server state without bodies", [&] { return Msg(ev::Ev_MT_Svr_State_Ntf); }, 1},
      {"APS response without bodies", [&] { return Msg(ev::Ev_MT_LoginApsSvr_Rsp); }, 1},
      {"unknown name", [&] { return Msg(ev::Ev_MT_1_Ntf); }, 0},
  };
  for (const Case& c : cases) {
    CMtMsg msg = c.make();
    EXPECT_EQ(login->HandleMsg(&msg, 0, 0), c.taken) << c.what;
  }
  env.ExpectQuiet();  // none of them posts anything
}

// ---------------------------------------------------------------- forwards

TEST(LoginModule, ForwardsRenameAndKeepTheBodies) {
  LoginEnv env;
  FakePeer misc = env.Bus().Fake("misc");
  misc.Subscribe({ev::Ev_MT_BandwidthTest_Cmd});
  env.Bus().RunUntilIdle();
  mt::TMtApsLoginParam param;
  param.set_username("desk");
  param.set_password("aps-secret");
  struct Case {
    const char* in;
    std::function<CMtMsg()> make;
    FakePeer* to;
    const char* out;
  };
  const Case cases[] = {
      {"APS login", [&] { return Msg(ev::Ev_MT_BLL_LoginApsSvr_Cmd, param); }, &env.aps, ev::Ev_MT_LoginApsSvr_Cmd},
      {"APS logout", [&] { return Msg(ev::Ev_MT_BLL_LogoutApsSvr_Cmd); }, &env.aps, ev::Ev_MT_LogoutApsSvr_Cmd},
      {"platform API logout", [&] { return Msg(ev::Ev_MT_BLL_RestPlatformAPILogOut_Cmd); }, &env.rest,
       ev::Ev_MT_RestPlatformAPILogOut_Cmd},
      {"IM logout", [&] { return Msg(ev::Ev_MT_BLL_ImLogOut_Cmd); }, &env.im, ev::Ev_MT_ImLogOut_Cmd},
      {"bandwidth test", [&] { return Msg(ev::Ev_MT_BLL_BandwidthTest_Cmd, U32(3)); }, &misc, ev::Ev_MT_BandwidthTest_Cmd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const CMtMsg msg = c.make();
    env.ui.Send(msg);
    auto got = c.to->Expect(c.out);
    got.From(kServiceIid).WithBodyCount(msg.GetBodyCount());
    for (uint32_t i = 0; i < msg.GetBodyCount(); ++i) got.WithBody(i, *msg.GetBody(i));
    env.ExpectQuiet();
    misc.ExpectNothingElse();
  }
}

// The logout flag that registration control reads.
TEST(LoginModule, LogoutFlagFollowsTheDesktopSide) {
  LoginEnv env;
  mt::TMtApsLoginParam param;
  param.set_username("desk");
  env.ui.Send(ev::Ev_MT_BLL_LogoutApsSvr_Cmd);
  env.aps.Expect(ev::Ev_MT_LogoutApsSvr_Cmd);
  env.Bus().RunUntilIdle();
  EXPECT_EQ(g_bApsExit, 1u);
  env.ui.Send(ev::Ev_MT_BLL_LoginApsSvr_Cmd);  // no parameters: taken, nothing else
  env.ExpectQuiet();
  EXPECT_EQ(g_bApsExit, 1u);
  env.ui.Send(ev::Ev_MT_BLL_LoginApsSvr_Cmd, param);
  env.aps.Expect(ev::Ev_MT_LoginApsSvr_Cmd).With(param);
  env.Bus().RunUntilIdle();
  EXPECT_EQ(g_bApsExit, 0u);
}

// ---------------------------------------------------------------- server states

TEST(LoginModule, ServerStatesGoToTheStoreAndTheDesktopSide) {
  LoginEnv env;
  CMtServiceLoginHandler* login = LoginEnv::Login();
  ASSERT_NE(login, nullptr);
  mt::TMtSvrStateTable table;
  struct Step {
    uint32_t type;
    uint32_t state;
    bool stored;
  };
  const Step steps[] = {
      {mt::emXNU, mt::emLogging_In, true},
      {mt::emAPS, mt::emLogin_Succ, true},
      {mt::emXNU, mt::emLogin_Succ, true},  // replaces the IM server's state
      {mt::emCsv, mt::emDisconnected, true},
      {mt::emServerTypeEnd, mt::emLogin_Succ, false},  // no entry in the table
      {19, mt::emIdle, false},                          // no such server type
      {mt::emNMS, 7, false},                            // no such state
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.type << "/" << s.state);
    env.agent.Send(Msg(ev::Ev_MT_Svr_State_Ntf, U32(s.type), U32(s.state)));
    env.Bus().RunUntilIdle();
    if (s.stored) {
      bool replaced = false;
      for (auto& item : *table.mutable_state_items()) {
        if (static_cast<uint32_t>(item.svr_type()) == s.type) {
          item.set_svr_state(static_cast<mt::EmServerState>(s.state));
          replaced = true;
        }
      }
      if (!replaced) {
        *table.add_state_items() =
            SvrState(static_cast<mt::EmServerType>(s.type), static_cast<mt::EmServerState>(s.state));
      }
      env.ui.Expect(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).From(kServiceIid).With(table);
      EXPECT_EQ(login->m_atSvrLoginInfo[s.type].emSvrState, static_cast<mt::EmServerState>(s.state));
    }
    EXPECT_EQ(LoginEnv::StoredStates().DebugString(), table.DebugString());
    env.ExpectQuiet();
  }
}

// A service's report of its server (REST, data conference, upgrade, the IM
// bridge) reaches the store and the desktop side; the engine's table keeps
// its state.
TEST(LoginModule, ServiceReportsAreStoredOnly) {
  LoginEnv env;
  CMtServiceLoginHandler* login = LoginEnv::Login();
  ASSERT_NE(login, nullptr);
  env.rest.Send(Msg(ev::Ev_MT_ServerState_Ntf, U32(mt::emNMS), U32(mt::emDisconnected)));
  mt::TMtSvrStateTable table;
  *table.add_state_items() = SvrState(mt::emNMS, mt::emDisconnected);
  env.ui.Expect(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).With(table);
  EXPECT_EQ(login->m_atSvrLoginInfo[mt::emNMS].emSvrState, mt::emIdle);
  mt::TServerInfos report;
  auto* nms = report.add_svr_infos();
  nms->set_svr_type(mt::emNMS);
  nms->set_svr_ip("0.0.0.0");  // no NMS address configured
  nms->set_is_svr_con(false);
  env.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).With(report);

  EXPECT_EQ(login->OnServerDisConnectNtf(mt::emXNU, mt::emLogin_Err), 1u);
  *table.add_state_items() = SvrState(mt::emXNU, mt::emLogin_Err);
  env.ui.Expect(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).With(table);
  EXPECT_EQ(LoginEnv::StoredStates().DebugString(), table.DebugString());
  env.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd);
  EXPECT_EQ(login->OnServerDisConnectNtf(40, mt::emLogin_Err), 1u);  // logged, nothing stored
  env.ExpectQuiet();
}

// ---------------------------------------------------------------- results of the login components

TEST(LoginModule, NmsLoginResultsAndLogout) {
  LoginEnv env;
  mt::TNMSLogInResult ok;
  ok.set_login_ok(true);
  env.agent.Send(ev::Ev_MT_AgentLogInResult_Ntf, ok);
  env.agent.Expect(ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd).With(mt::TServerTypes());
  // Then the connected servers: the agent module's own report of the
  // stored states and the engine's report of every server not idle in its
  // table, both the NMS itself.
  mt::TServerInfos connected;
  auto* nms = connected.add_svr_infos();
  nms->set_svr_type(mt::emNMS);
  nms->set_svr_ip("0.0.0.0");  // no NMS address configured
  nms->set_is_svr_con(true);
  env.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).With(connected);
  env.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).With(connected);
  mt::TMtSvrStateTable table;
  *table.add_state_items() = SvrState(mt::emNMS, mt::emLogin_Succ);
  env.ui.Expect(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).With(table);
  env.ui.Expect(ev::Ev_MT_BLL_AgentLogInResult_Ntf).With(ok);

  env.agent.Send(ev::Ev_MT_AgentLogInResult_Ntf, mt::TNMSLogInResult());
  table.mutable_state_items(0)->set_svr_state(mt::emLogin_Err);
  env.ui.Expect(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).With(table);
  env.ui.Expect(ev::Ev_MT_BLL_AgentLogInResult_Ntf).With(mt::TNMSLogInResult());

  env.ui.Send(ev::Ev_MT_BLL_AgentLogOut_Cmd);
  env.agent.Expect(ev::Ev_MT_AgentLogOut_Cmd).WithBodyCount(0);
  env.agent.Send(ev::Ev_MT_AgentLogOutResult_Ntf);
  table.mutable_state_items(0)->set_svr_state(mt::emDisconnected);
  env.ui.Expect(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).With(table);
  env.ui.Expect(ev::Ev_MT_BLL_AgentLogOutResult_Ntf);
  env.ExpectQuiet();
}

// The NMS address of a configuration change reaches the agent as its login
// record.
TEST(LoginModule, NmsLoginGoesToTheAgent) {
  LoginEnv env;
  mt::TNetUsedInfo net;
  net.set_ip(0x0500000A);
  net.set_gateway_ip(0x0100000A);
  net.set_dns(0x08080808);
  WriteKey("emMt_Rt_NetUsedInfo", net);
  mt::TMtNMSAddr nms;
  nms.set_ip(0x1401A8C0);
  nms.set_port(8080);
  env.ui.Send(ev::Ev_MT_BLL_AgentLogIn_Cmd, nms);
  // The rest of the login record is the agent module's.
  auto login = env.agent.Expect(ev::Ev_MT_AgentLogIn_Cmd);
  login.From(kServiceIid).WithBodyCount(1);
  ASSERT_TRUE(login.Found());
  const auto* cfg = login.Msg().GetBody<mt::TNMSLogInCfg>(0);
  ASSERT_NE(cfg, nullptr);
  EXPECT_EQ(cfg->server_addr().ip(), 0x1401A8C0u);
  EXPECT_EQ(cfg->net_info().ip(), "10.0.0.5");
  EXPECT_EQ(cfg->net_info().dns(), "8.8.8.8");
  EXPECT_EQ(cfg->net_info().gateway(), "10.0.0.1");
  env.ExpectQuiet();
}

// The IM login result: the number part of the code decides; the agent learns
// the IM server's address.
TEST(LoginModule, ImLoginResultsByTheirNumberPart) {
  struct Case {
    uint32_t code;
    bool ok;
  };
  const Case cases[] = {{0, true}, {140000000, true}, {5, false}, {140000003, false}};
  LoginEnv env;
  mt::TMtXMPPInfo xnu;
  xnu.set_ip(0x1401A8C0);
  WriteKey("emMt_Rt_XNU", xnu);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    env.im.Send(Msg(ev::Ev_MT_ImLogin_Rsp, U32(c.code), U32(7)));
    mt::TMtSvrStateTable table;
    *table.add_state_items() = SvrState(mt::emXNU, c.ok ? mt::emLogin_Succ : mt::emLogin_Err);
    env.ui.Expect(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).With(table);
    env.ui.Expect(ev::Ev_MT_BLL_ImLogin_Rsp).With(U32(c.code)).With(U32(7));
    mt::TServerInfos infos;
    auto* info = infos.add_svr_infos();
    info->set_svr_type(mt::emXNU);
    info->set_svr_ip("192.168.1.20");
    info->set_is_svr_con(c.ok);
    env.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).With(infos);
    env.ExpectQuiet();
  }
}

TEST(LoginModule, PlatformInformationIsEmptyUntilThePlatformAnswers) {
  LoginEnv env;
  env.ui.Send(ev::Ev_MT_BLL_GetAPSPlatformInfo_Req);  // the answer returns to the asker
  env.ui.Expect(ev::Ev_MT_BLL_GetAPSPlatformInfo_Rsp).WithBodyCount(1).With(mt::TMtPlatformInfo());
  env.ExpectQuiet();
}

// ---------------------------------------------------------------- backup lists

// Every stored backup list is read; the first one per configured address wins.
TEST(LoginModule, EveryBackupListIsRead) {
  LoginEnv env;
  CMtServiceLoginHandler* login = LoginEnv::Login();
  ASSERT_NE(login, nullptr);
  constexpr uint32_t kAddrs = 600;
  mt::TMtAPSAddrCfgs cfgs;
  for (uint32_t round = 0; round < 2; ++round) {
    for (uint32_t a = 1; a <= kAddrs; ++a) {
      mt::TMtAPSAddrCfg* cfg = cfgs.add_cfg_svr_list();
      cfg->set_aps_cfg_ip(a);
      cfg->set_platform(round == 0 ? mt::emBUSS_PLATFORM : mt::emCOMM_PLATFORM);
    }
  }
  WriteKey("emMt_Cfg_BackUpAPSList", cfgs);
  login->m_mapLastSuccessAps.clear();
  EXPECT_EQ(login->LoadLastSuccessApsAddrCfg(), 1u);
  ASSERT_EQ(login->m_mapLastSuccessAps.size(), kAddrs);
  for (const auto& [ip, cfg] : login->m_mapLastSuccessAps) {
    EXPECT_EQ(cfg.aps_cfg_ip(), ip);
    EXPECT_EQ(cfg.platform(), mt::emBUSS_PLATFORM) << ip;
  }
}

}  // namespace
