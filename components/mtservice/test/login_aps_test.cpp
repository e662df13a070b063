// The login module and the address server: the APS client's responses
// (accepted, refused, later changes of server), the walk over the configured
// queue, the run-time list and the backup lists, the reorder that the ping
// module's choice brings, and the module's timers, on the virtual clock.

#include <gtest/gtest.h>

#include <log4cplus/logger.h>

#include <cerrno>
#include <string>
#include <vector>

#include "login_env.h"
#include "ping/mtservicepinghandler.h"

namespace {

using namespace logintest;

constexpr uint32_t kLoginIpA = 0x0A00000A;  // 10.0.0.10
constexpr uint32_t kLoginIpB = 0x0B00000A;
constexpr uint32_t kLoginIpC = 0x0C00000A;
constexpr uint32_t kLoginIpX = 0x1401A8C0;  // 192.168.1.20, a configured server

mt::TMtPlatformInfo LoginInfo(uint32_t ip, mt::EmApsProtocol protocol = mt::emHTTP) {
  mt::TMtPlatformInfo info;
  info.set_version("");
  info.set_ip(ip);
  info.set_protocol(protocol);
  info.set_resource_type(mt::emResourceType_None);
  return info;
}

mt::TMtApsLoginErrcode LoginErr(bool ok, uint32_t code = 0) {
  mt::TMtApsLoginErrcode err;
  err.set_is_sucess(ok);
  if (code != 0) err.set_aps_errcode(code);
  return err;
}

mt::TMtSvrStateTable LoginApsState(mt::EmServerState state) {
  mt::TMtSvrStateTable table;
  *table.add_state_items() = SvrState(mt::emAPS, state);
  return table;
}

// 23003: every service is logged out (the registration servers are
// unregistered or reported as such, which no peer here follows).
void LoginApsExpectLogoutAll(LoginEnv& env) {
  env.im.Expect(ev::Ev_MT_ImLogOut_Cmd).WithBodyCount(1).With(U32(0));
  env.agent.Expect(ev::Ev_MT_AgentLogOut_Cmd).WithBodyCount(0);
  env.rest.Expect(ev::Ev_MT_RestPlatformAPILogOut_Cmd).WithBodyCount(0);
}

class LoginApsTest : public testing::Test {
 protected:
  CMtServiceLoginHandler* Login() { return LoginEnv::Login(); }
  // One pass of the address selection (timer 29499).
  void Select() { env_.Bus().AdvanceBy(kSelectDue); }
  void Respond(bool ok, uint32_t code = 0) {
    env_.aps.Send(ApsRsp(ok, code));
    env_.Bus().RunUntilIdle();
  }
  // The first accepted response: the state and the result go out.
  void Accepted(uint32_t ip) {
    Respond(true);
    env_.probe.Expect(ev::Ev_MT_ExitAllThread_Req);
    env_.ui.Prepone(ev::Ev_MT_BLL_ApsLoginResult_Ntf).WithBodyCount(2).With(LoginErr(true)).With(LoginInfo(ip));
    env_.ui.Prepone(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).With(LoginApsState(mt::emLogin_Succ));
    env_.ExpectQuiet();
  }

  LoginEnv env_;
};

// ---------------------------------------------------------------- the configured queue

TEST_F(LoginApsTest, QueueFromTheConfiguredList) {
  struct Case {
    const char* what;
    bool autoSelect;
    uint32_t curIndex;
    std::vector<uint32_t> queued;
  };
  const Case cases[] = {
      {"automatic: the default servers in list order", true, 3, {kLoginIpA, kLoginIpC}},
      {"manual: the chosen one, custom or not", false, 1, {kLoginIpB}},
      {"manual: an index beyond the list", false, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mt::TMtAPSSvrList list;
    list.set_is_auto_select(c.autoSelect);
    list.set_cur_index(c.curIndex);
    *list.add_srv_addr_list() = ConfiguredAps(kLoginIpA);
    *list.add_srv_addr_list() = ConfiguredAps(kLoginIpB, mt::emSrvAddrTypeCustom);
    *list.add_srv_addr_list() = ConfiguredAps(kLoginIpC);
    WriteKey("emMt_Cfg_APSList", list);
    env_.aps.Send(ev::Ev_MT_LoginApsSvr_Req);
    env_.Bus().RunUntilIdle();
    std::vector<uint32_t> got;
    for (const auto& svr : Login()->m_queApsLogin) got.push_back(svr.aps_login_ip());
    EXPECT_EQ(got, c.queued);
    ASSERT_EQ(Login()->m_vecApsLoginSvr.size(), c.queued.size());
    EXPECT_EQ(Login()->m_bChangeAps, 0u);
    Login()->m_queApsLogin.clear();  // the next row starts afresh
    Select();
    env_.ClearAll();
  }
}

// Three queued servers, every response refused: each is stored as current
// twice (when first visited and when it leaves the queue), six selections in
// all. Then, with no run-time list and no backup for the last one, the login
// ends with a result of three bodies and no key changes.
TEST_F(LoginApsTest, QueueWalkThenNoBackupEndsTheLogin) {
  mt::TMtAPSSvrList list;
  list.set_is_auto_select(true);
  for (uint32_t ip : {kLoginIpA, kLoginIpB, kLoginIpC}) *list.add_srv_addr_list() = ConfiguredAps(ip);
  WriteKey("emMt_Cfg_APSList", list);
  mt::TServerLoginPort port;
  port.set_http_port(8080);
  WriteKey("emMt_Cfg_ServerLoginPort", port);

  env_.aps.Send(ev::Ev_MT_LoginApsSvr_Req);
  const uint32_t expected[] = {kLoginIpA, kLoginIpA, kLoginIpB, kLoginIpB, kLoginIpC, kLoginIpC};
  for (size_t k = 0; k < std::size(expected); ++k) {
    SCOPED_TRACE(k);
    if (k > 0) Respond(false, 22005);
    Select();
    const mt::TMtAPSSvrAddr cur = LoginEnv::CurAps();
    EXPECT_EQ(cur.aps_login_ip(), expected[k]);
    EXPECT_EQ(cur.aps_login_port(), 8080u);
    EXPECT_EQ(Login()->m_queApsLogin.size(), 3 - (k + 1) / 2);
  }
  EXPECT_EQ(Login()->m_tCurApsSvr.aps_login_ip(), kLoginIpC);
  env_.ExpectQuiet();

  Respond(false, 22005);  // nothing queued, no run-time list: the backups
  Select();
  mt::TMtAPSAddrFromSrv none;
  EXPECT_FALSE(svctest::ReadKey("emMt_Rt_APS", &none) && none.srv_list_size() > 0);
  EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpC);
  env_.ui.Expect(ev::Ev_MT_BLL_ApsLoginResult_Ntf)
      .From(kServiceIid)
      .WithBodyCount(3)
      .With(mt::TMtApsLoginErrcode())
      .With(U32(kLoginIpC))
      .With(LoginInfo(kLoginIpC));
  env_.ExpectQuiet();
}

// ---------------------------------------------------------------- refusals

// With nothing queued: 22001, 22002, 22003 and 22007 end the login like an
// accepted response (state 6, the result with the code); 22004 to 22006 ask
// the ping module for the next address, and the desktop side hears nothing.
TEST(LoginApsRefusal, CodesThatEndTheLoginAndCodesThatTryTheNext) {
  const struct {
    uint32_t code;
    bool ends;
  } cases[] = {{22001, true}, {22002, true}, {22003, true}, {22007, true},
               {22004, false}, {22005, false}, {22006, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    LoginEnv env;
    WriteKey("emMt_Rt_APS", ApsList({ApsAddr(kLoginIpA, 0), ApsAddr(kLoginIpB, 1)}));
    WriteKey("emMt_Rt_CurAPS", ApsAddr(kLoginIpA, 0));
    env.aps.Send(ApsRsp(false, c.code));
    env.Bus().RunUntilIdle();
    if (c.ends) {
      env.probe.Expect(ev::Ev_MT_ExitAllThread_Req).WithBodyCount(0);
      env.ui.Prepone(ev::Ev_MT_BLL_ApsLoginResult_Ntf).WithBodyCount(2).With(LoginErr(false, c.code)).With(LoginInfo(kLoginIpA));
      env.ui.Prepone(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).With(LoginApsState(mt::emLogin_Err));
      EXPECT_EQ(LoginEnv::Login()->m_bChangeAps, 1u);
    } else {
      env.probe.Expect(ev::Ev_MT_GetNextFastIp_Req).WithBodyCount(0);
      EXPECT_EQ(LoginEnv::Login()->m_bChangeAps, 0u);
    }
    env.Bus().AdvanceBy(kSelectDue);
    EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpA);  // no selection ran
    env.ExpectQuiet();
  }
}

// A refusal after an accepted response marks the address as not recovering
// and tries again after 3 s (timer 29492).
TEST_F(LoginApsTest, RefusalAfterAnAcceptedResponseRetriesAfterThreeSeconds) {
  WriteKey("emMt_Rt_APS", ApsList({ApsAddr(kLoginIpA, 0), ApsAddr(kLoginIpB, 1)}));
  mt::TMtAPSSvrAddr cur = ApsAddr(kLoginIpA, 0);
  cur.set_is_recover(true);
  WriteKey("emMt_Rt_CurAPS", cur);
  Accepted(kLoginIpA);

  Respond(false, 22005);
  EXPECT_FALSE(LoginEnv::CurAps().is_recover());
  env_.Bus().AdvanceBy(2900ms);
  EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpA);
  env_.Bus().AdvanceBy(300ms);
  Select();
  EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpB);  // the next priority
  env_.ExpectQuiet();
}

// ---------------------------------------------------------------- the run-time list

TEST_F(LoginApsTest, RunTimeListIsWalkedByPriority) {
  WriteKey("emMt_Rt_APS", ApsList({ApsAddr(kLoginIpA, 0), ApsAddr(kLoginIpB, 1), ApsAddr(kLoginIpC, 2)}));
  WriteKey("emMt_Rt_CurAPS", ApsAddr(kLoginIpA, 0));
  for (uint32_t next : {kLoginIpB, kLoginIpC, kLoginIpA, kLoginIpB}) {  // at the end of the list: the first again
    env_.aps.Send(ev::Ev_MT_GotoLoginAps);
    Select();
    EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), next);
  }
  // An address not yet sorted begins a new pass at the first entry.
  mt::TMtAPSSvrAddr unsorted = ApsAddr(kLoginIpX, 7, false);
  WriteKey("emMt_Rt_CurAPS", unsorted);
  env_.aps.Send(ev::Ev_MT_LoginBackUp);
  Select();
  EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpA);
  EXPECT_EQ(Login()->m_tLastApsSvrAddr.aps_login_ip(), kLoginIpX);
  EXPECT_EQ(g_bApsExit, 0u);
  env_.ExpectQuiet();
}

// While the address server is logged in and no response was accepted yet,
// the selection leaves the current address alone.
TEST_F(LoginApsTest, LoggedInAddressServerKeepsTheCurrentAddress) {
  WriteKey("emMt_Rt_APS", ApsList({ApsAddr(kLoginIpA, 0), ApsAddr(kLoginIpB, 1)}));
  WriteKey("emMt_Rt_CurAPS", ApsAddr(kLoginIpA, 0));
  env_.aps.Send(Msg(ev::Ev_MT_Svr_State_Ntf, U32(mt::emAPS), U32(mt::emLogin_Succ)));
  env_.aps.Send(ev::Ev_MT_GotoLoginAps);
  Select();
  EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpA);
  env_.aps.Send(Msg(ev::Ev_MT_Svr_State_Ntf, U32(mt::emAPS), U32(mt::emDisconnected)));
  env_.aps.Send(ev::Ev_MT_GotoLoginAps);
  Select();
  EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpB);
}

// ---------------------------------------------------------------- backup lists

// No run-time list: the backup list of the configured server comes into use
// (platform type with it); when it is used up the login fails (state 6, a
// result of three bodies) and the run-time list is emptied.
TEST_F(LoginApsTest, BackupListTakenAndUsedUp) {
  mt::TMtAPSAddrCfgs cfgs;
  mt::TMtAPSAddrCfg* backup = cfgs.add_cfg_svr_list();
  backup->set_aps_cfg_ip(kLoginIpX);
  backup->set_platform(mt::emCOMM_PLATFORM);
  *backup->mutable_addrs_from_srv() = ApsList({ApsAddr(kLoginIpA, 0), ApsAddr(kLoginIpB, 1)});
  mt::TMtAPSAddrCfg* other = cfgs.add_cfg_svr_list();
  other->set_aps_cfg_ip(kLoginIpC);
  WriteKey("emMt_Cfg_BackUpAPSList", cfgs);
  Login()->m_mapLastSuccessAps.clear();
  (void)Login()->LoadLastSuccessApsAddrCfg();
  WriteKey("emMt_Rt_CurAPS", ApsAddr(kLoginIpX, 0, false));

  env_.aps.Send(ev::Ev_MT_GotoLoginAps);
  Select();  // the backup list replaces the empty run-time list
  Select();  // and a new pass begins at its first entry
  EXPECT_TRUE(g_bLoginBackUp);
  EXPECT_EQ(ReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").DebugString(), backup->addrs_from_srv().DebugString());
  mt::TPlatformType platform;
  platform.set_em_platform(mt::emCOMM_PLATFORM);
  platform.set_https(true);
  EXPECT_EQ(ReadKey<mt::TPlatformType>("emMt_Rt_PlatformType").DebugString(), platform.DebugString());
  EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpA);
  env_.ExpectQuiet();

  Respond(false, 22005);  // the next backup address, no probing
  Select();
  EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpB);
  Respond(false, 22005);
  Select();  // used up
  EXPECT_FALSE(g_bLoginBackUp);
  env_.ui.Prepone(ev::Ev_MT_BLL_ApsLoginResult_Ntf)
      .WithBodyCount(3)
      .With(mt::TMtApsLoginErrcode())
      .With(U32(kLoginIpB))
      .With(LoginInfo(kLoginIpB, mt::emHTTPS));
  env_.ui.Prepone(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).With(LoginApsState(mt::emLogin_Err));
  EXPECT_EQ(ReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size(), 0);
  env_.ExpectQuiet();
}

// ---------------------------------------------------------------- later accepted responses

// After the first accepted response, another one is a change of address
// server: 23003 for a new address of another priority (every server is
// logged out), 23004 when the address is not new, nothing at all for a new
// address of the same priority (the registration servers are refreshed).
TEST(LoginApsChange, LaterAcceptedResponses) {
  const struct {
    const char* what;
    bool isNew;
    uint32_t priority;
    uint32_t code;  // 0: nothing announced
  } cases[] = {
      {"new address of another priority", true, 2, 23003},
      {"not a new address", false, 2, 23004},
      {"new address of the same priority", true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoginEnv env;
    WriteKey("emMt_Rt_CurAPS", ApsAddr(kLoginIpA, 0));
    env.aps.Send(ApsRsp(true));
    env.Bus().RunUntilIdle();
    env.ClearAll();

    mt::TMtAPSSvrAddr cur = ApsAddr(kLoginIpB, c.priority, true, 60000);  // timer 29488 stays far off
    cur.set_is_new_aps(c.isNew);
    WriteKey("emMt_Rt_CurAPS", cur);
    env.aps.Send(ApsRsp(true));
    env.Bus().RunUntilIdle();
    env.probe.Expect(ev::Ev_MT_ExitAllThread_Req);
    if (c.code != 0) {
      env.ui.Expect(ev::Ev_MT_BLL_ApsLoginResult_Ntf).WithBodyCount(2).With(LoginErr(true, c.code)).With(LoginInfo(kLoginIpB));
    }
    if (c.code == 23003) LoginApsExpectLogoutAll(env);
    env.ExpectQuiet();  // no second state report
  }
}

// Timer 29488: a new address of another priority is left again after its
// timeout (a timeout of 0 after a second, not on the next tick); with no
// call the module asks the APS client for a change.
TEST(LoginApsTimeout, NewAddressIsLeftAfterItsTimeout) {
  const struct {
    uint32_t timeoutMs;
    std::chrono::milliseconds due;
  } cases[] = {{4000, 4000ms}, {0, 1000ms}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeoutMs);
    LoginEnv env;  // a fresh service per case
    const auto respond = [&env] {
      env.aps.Send(ApsRsp(true));
      env.Bus().RunUntilIdle();
    };
    WriteKey("emMt_Rt_CurAPS", ApsAddr(kLoginIpA, 0));
    respond();  // the first accepted response
    env.probe.Expect(ev::Ev_MT_ExitAllThread_Req);
    env.ui.Prepone(ev::Ev_MT_BLL_ApsLoginResult_Ntf).WithBodyCount(2).With(LoginErr(true)).With(LoginInfo(kLoginIpA));
    env.ui.Prepone(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).With(LoginApsState(mt::emLogin_Succ));
    env.ExpectQuiet();
    mt::TMtAPSSvrAddr cur = ApsAddr(kLoginIpB, 1, true, c.timeoutMs);
    cur.set_is_new_aps(true);
    WriteKey("emMt_Rt_CurAPS", cur);
    respond();
    env.probe.Expect(ev::Ev_MT_ExitAllThread_Req);
    env.ui.Expect(ev::Ev_MT_BLL_ApsLoginResult_Ntf).With(LoginErr(true, 23003));
    LoginApsExpectLogoutAll(env);
    env.Bus().AdvanceBy(c.due - 100ms);
    env.ExpectQuiet();
    env.Bus().AdvanceBy(200ms);
    env.aps.Expect(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd).With(Bool(true));
    env.ExpectQuiet();
  }
}

// ---------------------------------------------------------------- the ping module's choice

TEST_F(LoginApsTest, AnnouncedAddressMovesToTheFirstUnsortedPosition) {
  const mt::TMtAPSAddrFromSrv start =
      ApsList({ApsAddr(kLoginIpA, 0, true), ApsAddr(kLoginIpB, 1, false), ApsAddr(kLoginIpC, 2, false)});
  mt::TMtAPSAddrFromSrv moved = start;
  moved.mutable_srv_list(1)->Swap(moved.mutable_srv_list(2));
  moved.mutable_srv_list(1)->set_priority(1);
  moved.mutable_srv_list(1)->set_is_sort_fininsh(true);
  moved.mutable_srv_list(2)->set_priority(2);
  const mt::TMtAPSAddrFromSrv sorted = ApsList({ApsAddr(kLoginIpA, 0), ApsAddr(kLoginIpB, 1), ApsAddr(kLoginIpC, 2)});
  struct Case {
    const char* what;
    mt::TMtAPSAddrFromSrv list;
    uint32_t ip;
    bool isNew;
    mt::TMtAPSAddrFromSrv after;
  };
  const Case cases[] = {
      {"moved forward", start, kLoginIpC, false, moved},
      {"a new address server leaves the list alone", start, kLoginIpC, true, start},
      {"every entry sorted already", sorted, kLoginIpC, false, sorted},
      {"an address not in the list", start, kLoginIpX, false, start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteKey("emMt_Rt_APS", c.list);
    WriteKey("emMt_Rt_CurAPS", ApsAddr(kLoginIpA, 0, false));
    Login()->m_queApsLogin.push_back(ConfiguredAps(kLoginIpX));
    Login()->m_bOwnApsTest = 1;  // an answer to the module's own address test
    mt::TMTServerAddress addr;
    addr.set_ip(c.ip);
    addr.set_is_new_aps(c.isNew);
    env_.aps.Send(ev::Ev_MT_ChangeAps_Ntf, addr);
    env_.Bus().RunUntilIdle();
    EXPECT_TRUE(Login()->m_queApsLogin.empty());
    EXPECT_EQ(ReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").DebugString(), c.after.DebugString());
    Select();  // then the selection runs: a new pass at the first entry
    EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), c.after.srv_list(0).aps_login_ip());
    env_.ExpectQuiet();
  }
}

// An announcement reaches every client that listens: the module takes only
// the answers to its own address test or next-address request and its own
// announcements; any other (the APS client's own check, whose answers the
// APS client acts on) leaves the run-time list, the queue and the current
// address alone and starts no login.
TEST_F(LoginApsTest, AnnouncementOfAnotherClientsTestIsIgnored) {
  const mt::TMtAPSAddrFromSrv start =
      ApsList({ApsAddr(kLoginIpA, 0, false), ApsAddr(kLoginIpB, 1, false), ApsAddr(kLoginIpC, 2, false)});
  struct Case {
    const char* what;
    bool ownTest;
    bool fromItself;
    bool acted;
  };
  const Case cases[] = {
      {"another client's test", false, false, false},
      {"the module's own test", true, false, true},
      {"the module's own announcement", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteKey("emMt_Rt_APS", start);
    WriteKey("emMt_Rt_CurAPS", ApsAddr(kLoginIpX, 0, false));
    Login()->m_queApsLogin.assign(1, ConfiguredAps(kLoginIpX));
    Login()->m_bOwnApsTest = c.ownTest ? 1 : 0;
    mt::TMTServerAddress addr;
    addr.set_ip(kLoginIpC);
    if (c.fromItself) {
      CMtServiceLoginHandler::PostChangeApsNtf(addr);
    } else {
      env_.aps.Send(ev::Ev_MT_ChangeAps_Ntf, addr);
    }
    env_.Bus().RunUntilIdle();
    Select();
    const mt::TMtAPSAddrFromSrv after = ReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
    ASSERT_EQ(after.srv_list_size(), 3);
    if (c.acted) {
      EXPECT_EQ(after.srv_list(0).aps_login_ip(), kLoginIpC);
      EXPECT_TRUE(after.srv_list(0).is_sort_fininsh());
      EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpC);  // the login goes there
    } else {
      EXPECT_EQ(after.DebugString(), start.DebugString());
      EXPECT_EQ(Login()->m_queApsLogin.size(), 1u);
      EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpX);  // no selection ran
    }
    env_.ExpectQuiet();
  }
}

// A refusal that asks the ping module for the next address (outside an
// address test of the module's own): the answer is the module's, sorted
// into the list, and the login goes to the address it names.
TEST_F(LoginApsTest, TheAnswerToTheModulesNextAddressRequestMovesTheLogin) {
  WriteKey("emMt_Rt_APS",
           ApsList({ApsAddr(kLoginIpA, 0, false), ApsAddr(kLoginIpB, 1, false), ApsAddr(kLoginIpC, 2, false)}));
  WriteKey("emMt_Rt_CurAPS", ApsAddr(kLoginIpA, 0, false));
  ASSERT_EQ(Login()->m_bOwnApsTest, 0u);
  Respond(false, 22005);
  env_.probe.Expect(ev::Ev_MT_GetNextFastIp_Req);
  EXPECT_EQ(Login()->m_bOwnApsTest, 1u);
  mt::TMTServerAddress next;
  next.set_ip(kLoginIpC);
  env_.probe.Send(ev::Ev_MT_ChangeAps_Ntf, next);
  env_.Bus().RunUntilIdle();
  Select();
  const mt::TMtAPSAddrFromSrv after = ReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  ASSERT_EQ(after.srv_list_size(), 3);
  EXPECT_EQ(after.srv_list(0).aps_login_ip(), kLoginIpC);
  EXPECT_TRUE(after.srv_list(0).is_sort_fininsh());
  EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpC);
  env_.ExpectQuiet();
}

// The road with the ping module (pingtest): an old-form list in the login
// reply of a server configured by name goes to the ping module, whose
// probes are all refused here (no connection leaves the test); the ping
// module names the candidates in list order, the first at once and one more
// per refusal that asks for the next address; each announced address is
// sorted into the list and becomes the current one. An accepted response
// ends the module's test: a later announcement is not its own.
TEST_F(LoginApsTest, PingModuleChoosesTheNextAddress) {
  CMtServicePingHandler* ping = CMtServicePingHandler::GetInstance();
  ping->SetConnectStepForTest([](uint32_t, uint16_t, TPingConnectTimes*) { return ECONNREFUSED; });
  mtservicetest::WriteRecord("emMt_Rt_APS", mt::TMtAPSAddrFromSrv());
  const std::string body =
      R"({"m_dwErrorId":0,"m_tSrvInfo":{"m_tApsSrvIpList":{"m_dwCurSize":3,"m_atArray":[)"
      R"({"m_szIpAddr":"10.0.0.10","m_wPort":80},{"m_szIpAddr":"10.0.0.11","m_wPort":80},)"
      R"({"m_szIpAddr":"10.0.0.12","m_wPort":80}]}}})";
  TApsRequestContext ctx{.value = 3, .is_ip_svr = 0};
  CMtServiceLoginHandler::HttpsCallBack(0, 200, body.c_str(), static_cast<int32_t>(body.size()), nullptr, 0, &ctx);
  ASSERT_TRUE(env_.Bus().RunUntil([&] { return ping->Snapshot().m_nFinishedCount == 3; }));
  ASSERT_TRUE(env_.Bus().RunUntil([&] { return ping->Snapshot().nLiveTasks == 0; }));
  EXPECT_EQ(Login()->m_bOwnApsTest, 1u);
  env_.Bus().AdvanceBy(100ms);  // the hand-out's next look: the first candidate
  Select();
  EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpA);
  for (uint32_t next : {kLoginIpB, kLoginIpC}) {
    SCOPED_TRACE(next);
    Respond(false, 22005);
    env_.probe.Expect(ev::Ev_MT_GetNextFastIp_Req);
    Select();
    const mt::TMtAPSSvrAddr cur = LoginEnv::CurAps();
    EXPECT_EQ(cur.aps_login_ip(), next);
    EXPECT_TRUE(cur.is_sort_fininsh());
  }
  const mt::TMtAPSAddrFromSrv list = ReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  ASSERT_EQ(list.srv_list_size(), 3);
  const uint32_t order[] = {kLoginIpA, kLoginIpB, kLoginIpC};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(list.srv_list(k).aps_login_ip(), order[k]) << k;
    EXPECT_TRUE(list.srv_list(k).is_sort_fininsh()) << k;
  }

  Accepted(kLoginIpC);  // the module's test is over
  EXPECT_EQ(Login()->m_bOwnApsTest, 0u);
  mt::TMTServerAddress late;
  late.set_ip(kLoginIpA);
  env_.aps.Send(ev::Ev_MT_ChangeAps_Ntf, late);
  env_.Bus().RunUntilIdle();
  Select();
  EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpC);  // no new login
  EXPECT_EQ(ReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").DebugString(), list.DebugString());
  env_.ExpectQuiet();
}

// Every address of the module's test was refused and the ping module has
// none left: the login ends as a final refusal does, the APS state a login
// error and the result carrying the last refusal's code, instead of
// waiting for an address that never comes. The hand-out's line is an error,
// the login's a warning.
TEST_F(LoginApsTest, NoAddressLeftEndsTheLoginWithTheLastRefusalsCode) {
  CMtServicePingHandler* ping = CMtServicePingHandler::GetInstance();
  ping->SetConnectStepForTest([](uint32_t, uint16_t, TPingConnectTimes*) { return ECONNREFUSED; });
  mtservicetest::WriteRecord("emMt_Rt_APS", mt::TMtAPSAddrFromSrv());
  const std::string body =
      R"({"m_dwErrorId":0,"m_tSrvInfo":{"m_tApsSrvIpList":{"m_dwCurSize":2,"m_atArray":[)"
      R"({"m_szIpAddr":"10.0.0.10","m_wPort":80},{"m_szIpAddr":"10.0.0.11","m_wPort":80}]}}})";
  TApsRequestContext ctx{.value = 3, .is_ip_svr = 0};
  CMtServiceLoginHandler::HttpsCallBack(0, 200, body.c_str(), static_cast<int32_t>(body.size()), nullptr, 0, &ctx);
  ASSERT_TRUE(env_.Bus().RunUntil([&] { return ping->Snapshot().m_nFinishedCount == 2; }));
  ASSERT_TRUE(env_.Bus().RunUntil([&] { return ping->Snapshot().nLiveTasks == 0; }));
  env_.Bus().AdvanceBy(100ms);
  Select();
  ASSERT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpA);
  Respond(false, 22005);
  env_.probe.Expect(ev::Ev_MT_GetNextFastIp_Req);
  Select();
  ASSERT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpB);

  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/login_aps_no_address.log", log4cplus::WARN_LOG_LEVEL);
  svctest::ServiceLogCapture errors(env_.Fixture().Base() + "/login_aps_no_address.log", log4cplus::ERROR_LOG_LEVEL);
  Respond(false, 22006);
  env_.probe.Expect(ev::Ev_MT_GetNextFastIp_Req);
  env_.Bus().AdvanceBy(2000ms);  // the hand-out waits for a result that no probe brings
  env_.Bus().RunUntilIdle();
  env_.probe.Expect(ev::Ev_MT_ExitAllThread_Req).WithBodyCount(0);
  env_.ui.Prepone(ev::Ev_MT_BLL_ApsLoginResult_Ntf).WithBodyCount(2).With(LoginErr(false, 22006)).With(LoginInfo(kLoginIpB));
  env_.ui.Prepone(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).With(LoginApsState(mt::emLogin_Err));
  EXPECT_EQ(Login()->m_bOwnApsTest, 0u);
  Select();
  EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), kLoginIpB);  // no new login
  env_.ExpectQuiet();
  log.Stop();
  errors.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[Ping]nCurIpCount is too big..."), std::string::npos) << text;
  EXPECT_NE(text.find("no address server left to try: the login fails (http_errcode 0, aps_errcode 22006)"),
            std::string::npos)
      << text;
  // The ping module's line is the one error.
  const std::string errorText = errors.Text();
  EXPECT_NE(errorText.find("[Ping]nCurIpCount is too big..."), std::string::npos) << errorText;
  EXPECT_EQ(errorText.find("MDL_", errorText.find("MDL_") + 1), std::string::npos) << "one ERROR line: " << errorText;
}

// ---------------------------------------------------------------- keep-alive (timer 29525)

TEST_F(LoginApsTest, KeepAliveRunsOnlyWithATokenAndAPeriod) {
  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/login_aps.log", log4cplus::ERROR_LOG_LEVEL);
  const std::string noToken = "[CMtServiceLoginHandler::SetAPSKeepAliveTimer] g_strToken is empty";

  WriteKey("emMt_Rt_CurAPS", ApsAddr(kLoginIpA, 0));
  Accepted(kLoginIpA);  // no token yet: the timer stays stopped
  EXPECT_NE(log.Text().find(noToken), std::string::npos);

  const size_t before = log.Text().size();
  EXPECT_EQ(Login()->SetPlatformKeepAliveTest(1), 1u);  // as "mtSetPlatform 1"
  Respond(true);
  env_.probe.Expect(ev::Ev_MT_ExitAllThread_Req);
  env_.ui.Expect(ev::Ev_MT_BLL_ApsLoginResult_Ntf).With(LoginErr(true, 23004));
  env_.Bus().AdvanceBy(36s);  // the expiry is taken quietly
  EXPECT_EQ(log.Text().find(noToken, before), std::string::npos);
  env_.ExpectQuiet();

  EXPECT_EQ(Login()->SetPlatformKeepAliveTest(0), 1u);
  Login()->SetAPSKeepAliveTimer();
  EXPECT_NE(log.Text().find(noToken, before), std::string::npos);  // the period alone is not enough
}

}  // namespace
