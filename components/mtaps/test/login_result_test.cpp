// The login results, the retries without end, the re-logins and the logout.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "login_env_test.h"
#include "mtapscommon.h"

namespace {

using logintest::LoginResult;
using logintest::LoginRsp;
using logintest::SuppliedAddr;
using mtpbtest::U32;
using namespace std::chrono_literals;

class LoginResultTest : public ::testing::Test {
 protected:
  LoginResultTest() : log_(env_.Fx().Base() + "/aps.log") {
    logintest::WriteLoginConfig(server_.Port(), 0);
  }

  // A login command with an empty configured list: the login runs, nothing
  // is asked yet.
  void StartLogin() {
    env_.Svc().Send(ev::Ev_MT_LoginApsSvr_Cmd, logintest::LoginParam());
    env_.Bus().RunUntilIdle();
  }
  // The supplied list, every address at the silent server's port.
  void WriteSupplied(const std::vector<mt::TMtAPSSvrAddr>& addrs) {
    mt::TMtAPSAddrFromSrv list;
    for (const auto& a : addrs) {
      *list.add_srv_list() = a;
      list.mutable_srv_list(list.srv_list_size() - 1)->set_aps_login_port(server_.Port());
    }
    apstest::Write("emMt_Rt_APS", list);
  }
  static void WritePlatformVer(const std::string& ver) {
    mt::TMTUserPrevilege privilege;
    privilege.set_platform_ver(ver);
    apstest::Write("emMt_Rt_UserPrevilege", privilege);
  }
  static CMtApsLoginBase& Main() { return *ApsMainLogin(); }
  // The registration changes posted, in order.
  std::vector<uint32_t> TakeChangeGk() {
    std::vector<uint32_t> protocols;
    env_.Bus().RunUntilIdle();
    for (;;) {
      const std::vector<std::string> names = env_.Svc().PendingNames();
      if (std::find(names.begin(), names.end(), ev::Ev_MT_ChangeGk_Ntf) == names.end()) break;
      auto got = env_.Svc().Prepone(ev::Ev_MT_ChangeGk_Ntf);
      const auto* body = got.Msg().GetBody<mt::TU32>(0);
      protocols.push_back(body != nullptr ? body->value() : 0xFFFFFFFFu);
    }
    return protocols;
  }
  // The client logged in once (m_bChangeAps 1) on `cur`.
  void LoggedInOn(const mt::TMtAPSSvrAddr& cur) {
    StartLogin();
    apstest::Write("emMt_Rt_CurAPS", cur);
    env_.PostToAps(LoginRsp(LoginResult(true, 200, 0)));
    env_.Svc().Clear();
    ASSERT_EQ(CMtApsLoginBase::m_bChangeAps, 1u);
  }

  // Timer 29492 fires `wait` ms from now, not 100 ms before.
  void ExpectTimeoutAfter(uint32_t wait) {
    const size_t timeouts = logintest::CountOf(log_.Text(), kTimeout);
    env_.Bus().AdvanceBy(std::chrono::milliseconds(wait - 100));
    EXPECT_EQ(logintest::CountOf(log_.Text(), kTimeout), timeouts);
    env_.Bus().AdvanceBy(200ms);
    EXPECT_EQ(logintest::CountOf(log_.Text(), kTimeout), timeouts + 1);
  }

  const std::string kTimeout = "[CMtApsLoginBase::OnLoginApsTimeOut] ";
  const std::string kNextTimeout = "[CMtApsLoginBase::OnLoginNextApsTimeOut] ";
  const std::string kGoto = "[CMtApsLoginBase::GotoLoginAps]";

  logintest::LoginSilentServer server_;
  apstest::ApsEnv env_;
  apstest::ApsLogCapture log_;
};

TEST_F(LoginResultTest, FinalErrorOnFirstLoginReportsStateSix) {
  StartLogin();
  const mt::TMtApsLoginErrcode result = LoginResult(false, 200, 22002);
  env_.PostToAps(LoginRsp(result));
  env_.Svc().Expect(ev::Ev_MT_ExitAllThread_Req);
  env_.Svc().Expect(ev::Ev_MT_Svr_State_Ntf).With(U32(mt::emAPS)).With(U32(mt::emLogin_Err));
  env_.Svc().Expect(ev::Ev_MT_ApsLoginResult_Ntf).WithBody(0, result);
  env_.Svc().ExpectNothingElse();
  EXPECT_EQ(CMtApsLoginBase::m_bChangeAps, 1u);
}

// The first success switches the registration, for every protocol the
// platform supports when it registers several.
struct LoginFirstSuccessRow {
  const char* platformVer;
  std::vector<uint32_t> changeGk;
};

TEST_F(LoginResultTest, FirstSuccessSwitchesRegistrationBeforeTheResult) {
  const LoginFirstSuccessRow rows[] = {
      {"7.0", {mt::emsip, mt::em323, mt::emrtc}},
      {"6.10", {mt::emsip, mt::em323, mt::emrtc}},
      {"6.0.1", {mt::emsip}},
      {"5.9", {mt::emsip}},
      {"6", {mt::emsip}},
  };
  for (const LoginFirstSuccessRow& row : rows) {
    SCOPED_TRACE(row.platformVer);
    env_.StopAps();
    env_.StartAps();
    env_.Svc().Clear();
    StartLogin();
    WritePlatformVer(row.platformVer);
    mt::TMTCallerProtocol callProtocol;
    callProtocol.set_protocol(mt::em323);  // taken as SIP
    apstest::Write("emMt_Cfg_CallProtocol", callProtocol);
    const mt::TMtApsLoginErrcode result = LoginResult(true, 200, 0);
    env_.PostToAps(LoginRsp(result));
    env_.Svc().Expect(ev::Ev_MT_ExitAllThread_Req);
    env_.Svc().Expect(ev::Ev_MT_Svr_State_Ntf).With(U32(mt::emAPS)).With(U32(mt::emLogin_Succ));
    EXPECT_EQ(TakeChangeGk(), row.changeGk);
    env_.Svc().Expect(ev::Ev_MT_ApsLoginResult_Ntf).WithBody(0, result);
    env_.Svc().ExpectNothingElse();
  }
}

// Re-login results (the client logged in before).
struct LoginReloginRow {
  const char* name;
  mt::TMtAPSSvrAddr cur;
  uint32_t lastPriority;
  uint32_t recover;
  mt::TMtApsLoginErrcode result;
  bool posted;           // a login result leaves
  uint32_t apsErrcode;   // ... with this code
  bool changeGkOnly;     // registration renewed, no result
};

TEST_F(LoginResultTest, ReloginResultsByAddress) {
  const LoginReloginRow rows[] = {
      {"old_format_success_23004", SuppliedAddr(1, 0, false), 0, 1, LoginResult(true, 200, 0), true, 23004, false},
      {"old_format_failure_23004", SuppliedAddr(1, 0, false), 0, 1, LoginResult(false, 200, 22002), true, 23004,
       false},
      {"recovering_to_worse_nothing", SuppliedAddr(3, 2), 1, 1, LoginResult(true, 200, 0), false, 0, false},
      {"same_priority_change_gk", SuppliedAddr(2, 1), 1, 1, LoginResult(true, 200, 0), false, 0, true},
      {"not_recovering_other_23003", SuppliedAddr(3, 2), 1, 0, LoginResult(true, 200, 0), true, 23003, false},
      {"better_23003", SuppliedAddr(1, 0), 2, 1, LoginResult(true, 200, 0), true, 23003, false},
  };
  for (const LoginReloginRow& row : rows) {
    SCOPED_TRACE(row.name);
    env_.StopAps();
    env_.StartAps();
    LoggedInOn(SuppliedAddr(1, 0));
    WritePlatformVer("7.0");
    apstest::Write("emMt_Rt_CurAPS", row.cur);
    mt::TMtAPSSvrAddr last = SuppliedAddr(9, row.lastPriority);
    CMtApsLoginBase::SetLastApsSvrAddr(last);
    Main().m_bRecoverAps = row.recover;
    env_.PostToAps(LoginRsp(row.result));
    env_.Svc().Expect(ev::Ev_MT_ExitAllThread_Req);
    if (row.changeGkOnly) {
      EXPECT_EQ(TakeChangeGk(), (std::vector<uint32_t>{mt::emsip, mt::em323, mt::emrtc}));
    }
    if (row.posted) {
      mt::TMtApsLoginErrcode expected = row.result;
      expected.set_aps_errcode(row.apsErrcode);
      env_.Svc().Expect(ev::Ev_MT_ApsLoginResult_Ntf).WithBody(0, expected);
      EXPECT_EQ(Main().m_tLoginApsAddr.aps_login_ip(), row.cur.aps_login_ip());
    }
    if (row.apsErrcode == 23003) {
      env_.Svc().Expect(ev::Ev_MT_ImLogOut_Cmd).With(U32(0));
      env_.Svc().Expect(ev::Ev_MT_AgentLogOut_Cmd);
      env_.Svc().Expect(ev::Ev_MT_RestPlatformAPILogOut_Cmd);
      EXPECT_EQ(TakeChangeGk(), (std::vector<uint32_t>{mt::em323, mt::emsip, mt::emrtc}));
      env_.Svc().Expect(ev::Ev_MT_VrsLogout_Cmd);
      env_.Svc().Expect(ev::Ev_MT_DCS_Logout_Req);
    }
    env_.Svc().ExpectNothingElse();
  }
}

TEST_F(LoginResultTest, BetterApsTimerStartsARecoveringRelogin) {
  LoggedInOn(SuppliedAddr(3, 2, true, 60000));
  env_.Bus().AdvanceBy(59900ms);
  EXPECT_EQ(Main().m_bRecoverAps, 0u);
  // While a call runs the timer only starts again.
  logintest::SetCall(true);
  env_.Bus().AdvanceBy(200ms);
  EXPECT_EQ(logintest::CountOf(log_.Text(), "[CMtApsLoginBase::OnLoginNextApsTimeOut] "), 1u);
  EXPECT_EQ(Main().m_bRecoverAps, 0u);
  logintest::SetCall(false);
  env_.Bus().AdvanceBy(61000ms);
  EXPECT_EQ(logintest::CountOf(log_.Text(), "[CMtApsLoginBase::OnLoginNextApsTimeOut] "), 2u);
  EXPECT_EQ(Main().m_bRecoverAps, 1u);
  EXPECT_NE(log_.Text().find("[CMtApsLoginBase::LoginApsWhenRegUnreachable] bRecover:1"), std::string::npos);
  // The address of the login, marked to start again from the top.
  EXPECT_TRUE(Main().m_tLoginApsAddr.is_recover());
}

TEST_F(LoginResultTest, UnreachableDuringCallChangesNothing) {
  LoggedInOn(SuppliedAddr(1, 0));
  const auto before = apstest::Read<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS");
  logintest::SetCall(true);
  env_.Svc().Send(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd, mtpbtest::Bool(true));
  env_.Bus().RunUntilIdle();
  EXPECT_EQ(Main().m_bRecoverAps, 0u);
  EXPECT_EQ(apstest::Read<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").SerializeAsString(), before.SerializeAsString());
  EXPECT_EQ(logintest::CountOf(log_.Text(), "[CMtApsLoginBase::GotoLoginAps]"), 0u);
}

// Retries go on without end: the first as before, then on timer 29492 with
// a wait that doubles up to 60 s. A first login reports its failure once,
// when the first wait begins; a re-login reports nothing meanwhile.
TEST_F(LoginResultTest, RetriesGoOnWithAWaitCappedAtOneMinute) {
  for (const uint32_t changeAps : {0u, 1u}) {
    SCOPED_TRACE(changeAps != 0 ? "re-login" : "first login");
    env_.StopAps();
    env_.StartAps();
    env_.Svc().Clear();
    StartLogin();
    WriteSupplied({SuppliedAddr(1, 0), SuppliedAddr(2, 1)});
    apstest::Write("emMt_Rt_CurAPS", SuppliedAddr(1, 0));
    CMtApsLoginBase::m_bChangeAps = changeAps;
    const mt::TMtApsLoginErrcode kept = LoginResult(false, 502, 0);
    CMtApsLoginBase::SetApsLoginErrcode(kept);

    // Retry 1: at once on the first login, after 3000 ms on a re-login.
    size_t gotos = logintest::CountOf(log_.Text(), kGoto);
    env_.PostToAps(LoginRsp(LoginResult(false, 0, 0)));
    if (changeAps == 0) {
      EXPECT_EQ(logintest::CountOf(log_.Text(), kGoto), gotos + 1);
    } else {
      ExpectTimeoutAfter(3000);
    }
    env_.Svc().ExpectNothingElse();
    // Then 3, 6, 12, 24, 48 s and from there 60 s each time.
    const uint32_t waits[] = {3000, 6000, 12000, 24000, 48000, 60000, 60000, 60000, 60000};
    for (const uint32_t wait : waits) {
      SCOPED_TRACE(wait);
      gotos = logintest::CountOf(log_.Text(), kGoto);
      env_.PostToAps(LoginRsp(LoginResult(false, 0, 0)));
      if (changeAps == 0 && wait == waits[0]) {
        env_.Svc().Expect(ev::Ev_MT_Svr_State_Ntf).With(U32(mt::emAPS)).With(U32(mt::emLogin_Err));
        env_.Svc().Expect(ev::Ev_MT_ApsLoginResult_Ntf).WithBody(0, kept);
      }
      env_.Svc().ExpectNothingElse();
      ExpectTimeoutAfter(wait);
      EXPECT_EQ(logintest::CountOf(log_.Text(), kGoto), gotos + 1);
    }
    EXPECT_EQ(Main().m_dwRetryCount, 1u + std::size(waits));
  }
}

// A final result ends the walk: the failures of the re-login that follows
// start at the first wait again.
TEST_F(LoginResultTest, AFinalResultResetsTheWait) {
  StartLogin();
  WriteSupplied({SuppliedAddr(1, 0), SuppliedAddr(2, 1)});
  apstest::Write("emMt_Rt_CurAPS", SuppliedAddr(1, 0));
  // Eight retries: the wait has reached its cap.
  for (int i = 0; i < 7; ++i) {
    env_.PostToAps(LoginRsp(LoginResult(false, 0, 0)));
    env_.Bus().AdvanceBy(60s);
  }
  env_.PostToAps(LoginRsp(LoginResult(false, 0, 0)));
  ExpectTimeoutAfter(60000);
  ASSERT_EQ(Main().m_dwRetryCount, 8u);
  env_.Svc().Clear();
  apstest::Write("emMt_Rt_CurAPS", SuppliedAddr(1, 0));
  env_.PostToAps(LoginRsp(LoginResult(true, 200, 0)));
  EXPECT_EQ(Main().m_dwRetryCount, 0u);
  ASSERT_EQ(CMtApsLoginBase::m_bChangeAps, 1u);
  // The re-login that follows: 3000 ms, then 3 s and 6 s again.
  env_.Svc().Clear();
  Main().m_bRecoverAps = 0;
  for (const uint32_t wait : {3000u, 3000u, 6000u}) {
    SCOPED_TRACE(wait);
    env_.PostToAps(LoginRsp(LoginResult(false, 0, 0)));
    ExpectTimeoutAfter(wait);
  }
  env_.Svc().ExpectNone(ev::Ev_MT_ApsLoginResult_Ntf);
}

// A logout or a new login command ends the walk and its timed steps: the
// paced retry on timer 29492 and the re-login's wait on timer 29488.
TEST_F(LoginResultTest, LogoutAndANewLoginCommandStopTheRetries) {
  struct Row {
    const char* name;
    bool relogin;  // waiting on 29488 (a recovering re-login) rather than 29492
    bool logout;   // else a new login command
  };
  const Row rows[] = {
      {"paced retry, logout", false, true},
      {"paced retry, login command", false, false},
      {"re-login wait, logout", true, true},
      {"re-login wait, login command", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    env_.StopAps();
    env_.StartAps();
    StartLogin();
    WriteSupplied({SuppliedAddr(1, 0), SuppliedAddr(2, 1)});
    apstest::Write("emMt_Rt_CurAPS", SuppliedAddr(2, 1, true, 20000));
    if (row.relogin) {
      CMtApsLoginBase::m_bChangeAps = 1;
      Main().m_bRecoverAps = 1;
      CMtApsLoginBase::SetLastApsSvrAddr(SuppliedAddr(1, 0));
      env_.PostToAps(LoginRsp(LoginResult(false, 0, 0)));
    } else {
      env_.PostToAps(LoginRsp(LoginResult(false, 0, 0)));
      apstest::Write("emMt_Rt_CurAPS", SuppliedAddr(2, 1, true, 20000));
      env_.PostToAps(LoginRsp(LoginResult(false, 0, 0)));  // retry 2: waits 3 s
      ASSERT_EQ(Main().m_dwRetryCount, 2u);
    }
    if (row.logout) {
      env_.Svc().Send(ev::Ev_MT_LogoutApsSvr_Cmd);
    } else {
      env_.Svc().Send(ev::Ev_MT_LoginApsSvr_Cmd, logintest::LoginParam());
    }
    env_.Bus().RunUntilIdle();
    const std::string before = log_.Text();
    env_.Bus().AdvanceBy(180s);
    const std::string after = log_.Text();
    for (const std::string& line : {kTimeout, kNextTimeout, kGoto}) {
      EXPECT_EQ(logintest::CountOf(after, line), logintest::CountOf(before, line)) << line;
    }
    EXPECT_EQ(Main().m_dwRetryCount, 0u);
  }
}

// The old-format list that the address test ranks: each failed address asks
// it for the next one, counted and paced like every retry; once every
// candidate was handed out, nothing more is asked of it and the walk goes
// on through the ranked list from the top, still paced.
TEST_F(LoginResultTest, RankedAddressesAreWalkedWithTheWaitCounted) {
  StartLogin();
  mt::TMtAPSSvrAddr configured;
  configured.set_aps_login_ip(logintest::LoopbackIp(9));
  apstest::Write("emMt_Rt_CurAPS", configured);
  // The configured address, given by name, answers with an old-form list of
  // three: it goes to the address test.
  const std::string port = std::to_string(server_.Port());
  const std::string reply = R"({"m_dwErrorId": 0, "m_tSrvInfo": {"m_tApsSrvIpList": {"m_dwCurSize": 3, "m_atArray": [
      {"m_szIpAddr": "127.0.0.1", "m_wPort": )" + port + R"(}, {"m_szIpAddr": "127.0.0.2", "m_wPort": )" + port +
                            R"(}, {"m_szIpAddr": "127.0.0.3", "m_wPort": )" + port + R"(}]}}})";
  TApsReqContext context;
  context.is_ip_svr = 0;
  env_.PostToAps(apstest::Notify(ev::Ev_MT_ApsLogin_Normal_Ntf, apstest::HttpParam(200, reply, "", &context)));
  env_.Svc().Expect(ev::Ev_MT_CheckPing_Req);
  env_.Svc().ExpectNothingElse();
  const mt::TMtApsLoginErrcode kept = LoginResult(false, 0, 0);
  CMtApsLoginBase::SetApsLoginErrcode(kept);
  auto announce = [this](uint8_t n) {
    mt::TMTServerAddress addr;
    addr.set_ip(logintest::LoopbackIp(n));
    env_.PostToAps(apstest::Notify(ev::Ev_MT_ChangeAps_Ntf, addr));
  };
  auto curIp = [] { return logintest::ReadOrEmpty<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").aps_login_ip(); };
  auto fail = [this] { env_.PostToAps(LoginRsp(LoginResult(false, 0, 0))); };

  // The test's first answer: the fastest is .1.
  announce(1);
  EXPECT_EQ(curIp(), logintest::LoopbackIp(1));
  // Retry 1 asks for the next address at once.
  fail();
  env_.Svc().Expect(ev::Ev_MT_GetNextFastIp_Req);
  env_.Svc().ExpectNothingElse();
  announce(2);
  EXPECT_EQ(curIp(), logintest::LoopbackIp(2));
  // Retry 2 asks after 3 s; the first login's failure is reported as the
  // wait begins.
  fail();
  env_.Svc().Expect(ev::Ev_MT_Svr_State_Ntf).With(U32(mt::emAPS)).With(U32(mt::emLogin_Err));
  env_.Svc().Expect(ev::Ev_MT_ApsLoginResult_Ntf).WithBody(0, kept);
  env_.Svc().ExpectNothingElse();
  env_.Bus().AdvanceBy(2900ms);
  env_.Svc().ExpectNone(ev::Ev_MT_GetNextFastIp_Req);
  env_.Bus().AdvanceBy(200ms);
  env_.Svc().Expect(ev::Ev_MT_GetNextFastIp_Req);
  announce(3);
  EXPECT_EQ(curIp(), logintest::LoopbackIp(3));
  // The test has handed out every candidate: nothing more is asked of it,
  // the ranked list is walked again from its top, 6, 12 and 24 s apart.
  const struct {
    uint32_t wait;
    uint8_t next;
  } steps[] = {{6000, 1}, {12000, 2}, {24000, 3}, {48000, 1}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.wait);
    fail();
    ExpectTimeoutAfter(step.wait);
    EXPECT_EQ(curIp(), logintest::LoopbackIp(step.next));
  }
  env_.Svc().ExpectNone(ev::Ev_MT_GetNextFastIp_Req);
  env_.Svc().ExpectNone(ev::Ev_MT_ApsLoginResult_Ntf);
  EXPECT_EQ(Main().m_dwRetryCount, 6u);
}

// No backup for the configured address: the login ends with the backup
// switch's result (the platform address too), and nothing asks again until
// the next login command.
TEST_F(LoginResultTest, WithoutABackupTheLoginEndsWithTheSwitchsResult) {
  logintest::WriteLoginConfig(server_.Port(), 1);
  StartLogin();
  ASSERT_TRUE(server_.WaitConnections(1));
  const std::string kAsked = "[GetApsPlatInfoCmd] request: ";
  ASSERT_EQ(logintest::CountOf(log_.Text(), kAsked), 1u);
  env_.PostToAps(logintest::PlatInfo(500, ""));
  mt::TMtApsLoginErrcode failed;
  failed.set_is_sucess(false);
  failed.set_http_errcode(500);
  env_.Svc().Expect(ev::Ev_MT_ApsLoginResult_Ntf).WithBodyCount(3).WithBody(0, failed);
  env_.Svc().ExpectNothingElse();
  EXPECT_EQ(logintest::CountOf(log_.Text(), "[CMtApsLoginBase::SwitchBackUpAps] cfg_aps_ip is Unavailable!"), 1u);
  env_.Bus().AdvanceBy(180s);
  EXPECT_EQ(logintest::CountOf(log_.Text(), kAsked), 1u) << "no retry";
  env_.Svc().ExpectNone(ev::Ev_MT_ApsLoginResult_Ntf);
  EXPECT_EQ(Main().m_dwRetryCount, 0u);
  // The next login command starts a new walk.
  StartLogin();
  ASSERT_TRUE(server_.WaitConnections(2));
  EXPECT_EQ(logintest::CountOf(log_.Text(), kAsked), 2u);
}

// Change of APS: the address moves to the first unsorted place.
TEST_F(LoginResultTest, ChangeApsReordersTheSuppliedList) {
  StartLogin();
  std::vector<mt::TMtAPSSvrAddr> list = {SuppliedAddr(1, 0, false), SuppliedAddr(2, 1, false),
                                         SuppliedAddr(3, 2, false)};
  list[0].set_is_sort_fininsh(true);
  WriteSupplied(list);
  mt::TMTServerAddress moved;
  moved.set_ip(logintest::LoopbackIp(3));
  env_.PostToAps(apstest::Notify(ev::Ev_MT_ChangeAps_Ntf, moved));
  const auto stored = apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  ASSERT_EQ(stored.srv_list_size(), 3);
  const uint32_t order[] = {1, 3, 2};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(stored.srv_list(i).aps_login_ip(), logintest::LoopbackIp(static_cast<uint8_t>(order[i])));
    EXPECT_EQ(stored.srv_list(i).priority(), static_cast<uint32_t>(i));
  }
  EXPECT_TRUE(stored.srv_list(1).is_sort_fininsh());
  EXPECT_FALSE(stored.srv_list(2).is_sort_fininsh());
  EXPECT_TRUE(CMtApsLoginBase::m_queApsLogin.empty());

  // An address outside the list leaves it as it is.
  moved.set_ip(logintest::LoopbackIp(7));
  env_.PostToAps(apstest::Notify(ev::Ev_MT_ChangeAps_Ntf, moved));
  EXPECT_EQ(apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").SerializeAsString(), stored.SerializeAsString());

  // The address that already stands first among the unsorted stays and is
  // sorted from now on.
  moved.set_ip(logintest::LoopbackIp(2));
  env_.PostToAps(apstest::Notify(ev::Ev_MT_ChangeAps_Ntf, moved));
  const auto last = apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  ASSERT_EQ(last.srv_list_size(), 3);
  EXPECT_EQ(last.srv_list(2).aps_login_ip(), logintest::LoopbackIp(2));
  EXPECT_EQ(last.srv_list(2).priority(), 2u);
  EXPECT_TRUE(last.srv_list(2).is_sort_fininsh());
}

TEST_F(LoginResultTest, LogoutClearsServersStatesAndSecrets) {
  LoggedInOn(SuppliedAddr(2, 1, true, 60000));
  mt::TMtSvrStateTable table;
  for (const auto type : {mt::emAPS, mt::emVOD, mt::emSIP}) {
    mt::TMtSvrState* item = table.add_state_items();
    item->set_svr_type(type);
    item->set_svr_state(mt::emLogin_Succ);
  }
  apstest::Write("emMt_Rt_SvrLoginStatus", table);
  mt::TMtVODSvrCfg vod;
  vod.set_ip(logintest::LoopbackIp(9));
  apstest::Write(ApsServerKey(mt::emVOD), vod);
  mt::TMtCsvAddr csv;
  csv.set_ip(logintest::LoopbackIp(8));
  apstest::Write(ApsServerKey(mt::emCsv), csv);
  mt::TMtNTPAddr ntp;
  ntp.set_ip(logintest::LoopbackIp(7));
  apstest::Write(ApsServerKey(mt::emNTP), ntp);
  mt::TMTUserInfoFromAps user;
  user.set_e164("1234");
  user.set_xmpp_pwd("xmpp-secret");
  user.set_original_pwd("orig-secret");
  apstest::Write("emMt_Rt_UserInfoFromAps", user);
  CMtApsLoginBase::m_strToken = "token-secret";
  WritePlatformVer("7.0");

  env_.Svc().Send(ev::Ev_MT_LogoutApsSvr_Cmd);
  env_.Bus().RunUntilIdle();

  mt::TMtSvrStateTable idle = table;
  idle.mutable_state_items(0)->set_svr_state(mt::emIdle);
  idle.mutable_state_items(2)->set_svr_state(mt::emIdle);
  env_.Svc().Prepone(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).With(idle);
  env_.Svc().Prepone(ev::Ev_MT_BLL_SetUserPrevilegeRt_Ntf).With(mt::TMTUserPrevilege());
  EXPECT_EQ(apstest::Read<mt::TMtSvrStateTable>("emMt_Rt_SvrLoginStatus").SerializeAsString(),
            idle.SerializeAsString());
  EXPECT_EQ(apstest::Read<mt::TMtVODSvrCfg>(ApsServerKey(mt::emVOD)).ip(), logintest::LoopbackIp(9));
  EXPECT_EQ(apstest::Read<mt::TMtCsvAddr>(ApsServerKey(mt::emCsv)).ip(), logintest::LoopbackIp(8));
  EXPECT_EQ(logintest::ReadOrEmpty<mt::TMtNTPAddr>(ApsServerKey(mt::emNTP)).ip(), 0u);
  EXPECT_EQ(logintest::ReadOrEmpty<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").ByteSizeLong(), 0u);
  EXPECT_EQ(logintest::ReadOrEmpty<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size(), 0);
  EXPECT_EQ(logintest::ReadOrEmpty<mt::TMTUserPrevilege>("emMt_Rt_UserPrevilege").platform_ver(), "");
  EXPECT_EQ(apstest::Read<mt::TU32>("emMt_Rt_SupportConfProtocol").value(), kApsSupportAll);
  // Secrets: gone from the store and the memory, the rest kept.
  const auto param = apstest::Read<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam");
  EXPECT_EQ(param.username(), logintest::LoginParam().username());
  EXPECT_EQ(param.password(), "");
  EXPECT_EQ(param.md5password(), "");
  const auto storedUser = apstest::Read<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps");
  EXPECT_EQ(storedUser.e164(), "1234");
  EXPECT_EQ(storedUser.xmpp_pwd(), "");
  EXPECT_EQ(storedUser.original_pwd(), "");
  EXPECT_TRUE(CMtApsLoginBase::m_strToken.empty());
  EXPECT_EQ(CMtApsLoginBase::m_bApsExit, 1u);
  EXPECT_EQ(Main().m_bStartLogin, 0u);
  EXPECT_NE(log_.Text().find("[OnLogoutApsServer] end "), std::string::npos);
  // The better-APS timer of the login is stopped too.
  const size_t fired = logintest::CountOf(log_.Text(), "[CMtApsLoginBase::OnLoginNextApsTimeOut] ");
  env_.Bus().AdvanceBy(70s);
  EXPECT_EQ(logintest::CountOf(log_.Text(), "[CMtApsLoginBase::OnLoginNextApsTimeOut] "), fired);
}

// A logout after a first login that failed finds keys the login never
// wrote: clearing them is no error, and the cleared records are announced
// as after any login.
TEST_F(LoginResultTest, LogoutAfterAFailedFirstLoginLogsNoError) {
  StartLogin();
  env_.PostToAps(LoginRsp(LoginResult(false, 500, 0)));
  env_.Svc().Clear();
  const std::string before = log_.Errors();

  env_.Svc().Send(ev::Ev_MT_LogoutApsSvr_Cmd);
  env_.Bus().RunUntilIdle();
  env_.Svc().Prepone(ev::Ev_MT_BLL_SetUserPrevilegeRt_Ntf).With(mt::TMTUserPrevilege());
  EXPECT_NE(log_.Text().find("[OnLogoutApsServer] end "), std::string::npos);
  EXPECT_EQ(log_.Errors().substr(before.size()), "");
  EXPECT_EQ(logintest::ReadOrEmpty<mt::TMTUserPrevilege>("emMt_Rt_UserPrevilege").ByteSizeLong(), 0u);
  EXPECT_EQ(logintest::ReadOrEmpty<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").ByteSizeLong(), 0u);
  EXPECT_EQ(logintest::ReadOrEmpty<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").ByteSizeLong(), 0u);
  EXPECT_EQ(apstest::Read<mt::TU32>("emMt_Rt_SupportConfProtocol").value(), kApsSupportAll);
}

// A stop while a request is out logs no error: the closed request's answer
// still finds the client there.
TEST_F(LoginResultTest, StopWithARequestInFlightLogsNoError) {
  logintest::WriteLoginConfig(server_.Port(), 1);
  StartLogin();
  ASSERT_TRUE(server_.WaitConnections(1)) << "the platform information was not asked";
  env_.StopAps();
  log_.Stop();
  EXPECT_NE(log_.Text().find("[MtApsStop]..."), std::string::npos);
  EXPECT_EQ(log_.Errors(), "");
}

TEST_F(LoginResultTest, MissingBodiesAreDropped) {
  StartLogin();
  env_.Svc().Clear();
  CMtMsg onlyFirst = apstest::Notify(ev::Ev_MT_LoginApsSvr_Rsp, U32(0));
  env_.PostToAps(onlyFirst);
  env_.PostToAps(apstest::Notify(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd));
  env_.PostToAps(apstest::Notify(ev::Ev_MT_ChangeAps_Ntf));
  env_.PostToAps(apstest::Notify(ev::Ev_MT_ApsPlatInfo_Ntf));
  env_.Svc().ExpectNothingElse();
  EXPECT_EQ(CMtApsLoginBase::m_bChangeAps, 0u);
  EXPECT_EQ(logintest::CountOf(log_.Text(), "[CMtApsLoginBase::GotoLoginAps]"), 0u);
}

}  // namespace
