// The server-login engine of the login module: the desktop side's server
// lists, the login tactics with their waiting set, the logins and logouts it
// issues per server type, the name resolution the desktop side answers, and
// the result notices, on the service fixture with fake peers.

#include <gtest/gtest.h>

#include <log4cplus/logger.h>

#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cfg_reg_fixture.h"
#include "login_env.h"
#include "reg_test_env.h"
#include "structcommon.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace login_engine_test {

using namespace logintest;
using logintest::kServiceIid;
using cfgregtest::CfgRegCount;
using cfgregtest::kCfgRegGkCall;

constexpr uint32_t kEngImIp = 0x1401A8C0;    // 192.168.1.20
constexpr uint32_t kEngNtsIp = 0x1E01A8C0;   // 192.168.1.30
constexpr uint32_t kEngApsIp = 0x0A00000A;   // 10.0.0.10
constexpr uint32_t kEngApiIp = 0x2801A8C0;   // 192.168.1.40
constexpr char kEngImDomain[] = "im.example.org";
constexpr char kEngPlatformPwd[] = "engine-fake-platform-pwd";
constexpr char kEngImPwd[] = "engine-fake-im-pwd";
// Result codes of the engine's notice: no usable address at login, after a
// resolution.
constexpr int32_t kEngNoAddr = 140000004;
constexpr int32_t kEngNoAddrResolved = 140000006;

mt::TMtSvrListFromSDK EngServers(std::initializer_list<mt::EmServerType> types) {
  mt::TMtSvrListFromSDK list;
  for (mt::EmServerType t : types) list.add_server_list(t);
  return list;
}

mt::TMtLoginTactic EngTactic(mt::EmServerType type, std::initializer_list<mt::EmServerType> pre) {
  mt::TMtLoginTactic tactic;
  tactic.set_svr_type(type);
  for (mt::EmServerType p : pre) tactic.add_predecessor_svr_list(p);
  tactic.set_use_or_not(true);
  return tactic;
}

mt::TMtSvrLoginResultToSDK EngResult(int32_t code, mt::EmServerType type) {
  mt::TMtSvrLoginResultToSDK result;
  result.set_error_id(code);
  result.set_server_type(type);
  result.set_server_state(mt::emIdle);
  return result;
}

mt::TImUserLogin EngImLogin() {
  mt::TImUserLogin login;
  login.set_ip(kEngImIp);
  login.set_port(5222);
  login.set_no("1234");
  login.set_userpwd(kEngImPwd);
  return login;
}

mt::TMtXMPPInfo EngImAddr(uint32_t ip, const std::string& domain = {}) {
  mt::TMtXMPPInfo xnu;
  if (!domain.empty()) xnu.set_domain(domain);
  if (ip != 0) xnu.set_ip(ip);
  return xnu;
}

// The service with the login peers, and beside them the desktop side's
// engine requests, the bandwidth test and a watcher of what the engine posts to the module itself.
class EngEnv {
 public:
  EngEnv() {
    desk_ = env_.Bus().Fake("desk");
    misc_ = env_.Bus().Fake("misc");
    self_ = env_.Bus().Fake("selfwatch");
    desk_.Subscribe({ev::Ev_MT_BLL_Svr_Login_Result_Ntf, ev::Ev_MT_BLL_Domain_Translation_Req});
    misc_.Subscribe({ev::Ev_MT_BandwidthTest_Cmd});
    // What the engine posts to the login module itself.
    self_.Subscribe({ev::Ev_MT_LoginApsSvr_Req, ev::Ev_MT_BLL_ImLogOut_Cmd, ev::Ev_MT_BLL_AgentLogOut_Cmd});
    env_.Bus().RunUntilIdle();
    WriteKey("emMt_Cfg_LoginIMParam", EngImLogin());
  }

  static CMtServiceLoginHandler* Login() { return LoginEnv::Login(); }
  static mt::EmServerState State(mt::EmServerType t) { return Login()->m_atSvrLoginInfo[t].emSvrState; }
  static bool Waiting(mt::EmServerType t) { return Login()->m_setWaitLoginSvr.count(t) != 0; }

  void LoginList(std::initializer_list<mt::EmServerType> types) {
    desk_.Send(ev::Ev_MT_BLL_Login_Cmd, EngServers(types));
    Settle();
  }
  void Report(mt::EmServerType type, mt::EmServerState state) {
    env_.aps.Send(Msg(ev::Ev_MT_Svr_State_Ntf, U32(type), U32(state)));
    Settle();
  }
  void SetTactics(std::initializer_list<mt::TMtLoginTactic> tactics) {
    mt::TMtLoginTacticsTable table;
    for (const auto& t : tactics) *table.add_tactic_items() = t;
    WriteKey("emMt_Cfg_SvrLoginTactics", table);
    // The configuration service's notice of the key: the configuration
    // module, first in the chain, takes it and has the tactics reloaded.
    desk_.Send(ev::Ev_MT_SetSvrLoginTacticsCfg_Ntf, table);
    Settle();
  }
  // Runs the bus; the state notices for the desktop side's data share are
  // checked where a test needs them.
  void Settle() {
    env_.Bus().RunUntilIdle();
    env_.ui.Clear();
  }
  void ExpectQuiet() {
    Settle();
    env_.ExpectQuiet();
    for (FakePeer* p : {&desk_, &misc_, &self_}) p->ExpectNothingElse();
  }
  // The IM server logged in through the desktop side's own IM login.
  void ImLoggedIn() {
    WriteKey("emMt_Rt_XNU", EngImAddr(kEngImIp));
    env_.im.Send(Msg(ev::Ev_MT_ImLogin_Rsp, U32(0), U32(7)));
    Settle();
    env_.agent.Clear();
    env_.im.Clear();
    ASSERT_EQ(State(mt::emXNU), mt::emLogin_Succ);
  }

  LoginEnv env_;
  FakePeer desk_;
  FakePeer misc_;
  FakePeer self_;
};

class LoginEngineTest : public testing::Test, protected EngEnv {};

// The NTS login is the bandwidth test: posted without a body, the message
// numbered with the request counter; the server logs in until its report.
TEST_F(LoginEngineTest, NtsLoginIsTheBandwidthTest) {
  mt::TMtNTSAddr nts;
  nts.set_ip(kEngNtsIp);
  WriteKey("emMt_Cfg_NTS", nts);
  LoginList({mt::emNTS});
  auto test = misc_.Expect(ev::Ev_MT_BandwidthTest_Cmd);
  test.From(kServiceIid).WithBodyCount(0);
  ASSERT_TRUE(test.Found());
  EXPECT_EQ(test.Msg().GetSeqId(), 1u);  // request number 0 taken, the counter stands at 1
  EXPECT_EQ(State(mt::emNTS), mt::emLogging_In);
  EXPECT_TRUE(Waiting(mt::emNTS));
  EXPECT_TRUE(LoginEnv::StoredStates().state_items().empty());  // the engine's own states stay inside
  ExpectQuiet();

  Report(mt::emNTS, mt::emLogin_Succ);
  EXPECT_EQ(State(mt::emNTS), mt::emLogin_Succ);
  EXPECT_FALSE(Waiting(mt::emNTS));
  mt::TMtSvrStateTable stored;
  *stored.add_state_items() = SvrState(mt::emNTS, mt::emLogin_Succ);
  EXPECT_EQ(LoginEnv::StoredStates().DebugString(), stored.DebugString());
  ExpectQuiet();
}

// A server logged in already is logged out first; the IM service sees the
// logout before the new login.
TEST_F(LoginEngineTest, ImServerLoggedInAgainIsLoggedOutFirst) {
  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/login_engine.log");
  ImLoggedIn();
  LoginList({mt::emXNU});
  env_.im.Expect(ev::Ev_MT_ImLogOut_Cmd).From(kServiceIid).WithBodyCount(0);
  env_.im.Expect(ev::Ev_MT_ImLogin_Req).From(kServiceIid).WithBodyCount(1).With(EngImLogin());
  EXPECT_EQ(State(mt::emXNU), mt::emLogging_In);
  EXPECT_EQ(Login()->m_dwReqSqn, 2u);  // the logout's number, then the login's
  ExpectQuiet();
  log.Stop();
  EXPECT_NE(log.Text().find("[CMtServiceLoginHandler::LoginSvr] emSvrType=1"), std::string::npos);
  EXPECT_EQ(log.Text().find(kEngImPwd), std::string::npos);  // the IM login record is never logged in the clear
}

// The address check's verdicts as the engine takes them: a domain that is an
// address literal is stored as the address and logged in at once; a server
// with nothing stored gets the no-address result and no resolution request.
TEST(LoginEngine, LiteralDomainLogsInAndNothingStoredAsksNothing) {
  {
    EngEnv e;
    WriteKey("emMt_Rt_XNU", EngImAddr(0, "192.168.1.20"));
    e.LoginList({mt::emXNU});
    e.env_.im.Expect(ev::Ev_MT_ImLogin_Req).WithBodyCount(1).With(EngImLogin());
    EXPECT_EQ(EngEnv::State(mt::emXNU), mt::emLogging_In);
    mt::TMtXMPPInfo stored;
    ASSERT_TRUE(ReadKey("emMt_Rt_XNU", &stored));
    EXPECT_EQ(stored.ip(), kEngImIp);
    e.ExpectQuiet();
  }
  {
    EngEnv e;
    e.LoginList({mt::emNTS});
    e.desk_.Expect(ev::Ev_MT_BLL_Svr_Login_Result_Ntf).With(EngResult(kEngNoAddr, mt::emNTS));
    EXPECT_EQ(EngEnv::State(mt::emNTS), mt::emIdle);
    e.ExpectQuiet();  // no Ev_MT_BLL_Domain_Translation_Req for an empty name
  }
}

// A tactic {IM after APS}: both wait, only the APS login goes out; the APS
// result decides whether the IM server follows.
TEST(LoginEngine, PredecessorFirst) {
  const struct {
    const char* what;
    mt::EmServerState apsState;
    bool imFollows;
  } cases[] = {
      {"APS logged in: the IM server follows", mt::emLogin_Succ, true},
      {"APS failed: the IM server leaves the waiting set", mt::emLogin_Err, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EngEnv e;  // a fresh service per case
    WriteKey("emMt_Rt_CurAPS", ApsAddr(kEngApsIp, 0));
    WriteKey("emMt_Rt_XNU", EngImAddr(kEngImIp));
    e.SetTactics({EngTactic(mt::emXNU, {mt::emAPS})});
    ASSERT_EQ(EngEnv::Login()->m_atSvrLoginInfo[mt::emXNU].dwPreSvrNum, 1u);

    e.LoginList({mt::emXNU});
    // The address selection it starts runs on the module's timer, which
    // this test does not reach.
    e.self_.Expect(ev::Ev_MT_LoginApsSvr_Req).From(kServiceIid).WithBodyCount(0);
    EXPECT_EQ(EngEnv::Login()->m_setWaitLoginSvr, (std::set<uint32_t>{mt::emAPS, mt::emXNU}));
    EXPECT_EQ(EngEnv::State(mt::emAPS), mt::emLogging_In);
    EXPECT_EQ(EngEnv::State(mt::emXNU), mt::emIdle);
    e.ExpectQuiet();

    e.Report(mt::emAPS, c.apsState);
    if (c.imFollows) {
      e.env_.im.Expect(ev::Ev_MT_ImLogin_Req).With(EngImLogin());
      EXPECT_EQ(EngEnv::State(mt::emXNU), mt::emLogging_In);
      EXPECT_EQ(EngEnv::Login()->m_setWaitLoginSvr, (std::set<uint32_t>{mt::emXNU}));
    } else {
      EXPECT_EQ(EngEnv::State(mt::emXNU), mt::emIdle);
      EXPECT_TRUE(EngEnv::Login()->m_setWaitLoginSvr.empty());
    }
    e.ExpectQuiet();  // no result notice for the IM server either way
  }
}

// Every state report runs the login again on the waiting servers: one still
// logging in is logged out and in again with new numbers.
TEST_F(LoginEngineTest, StateReportRelogsAWaitingServer) {
  WriteKey("emMt_Rt_XNU", EngImAddr(kEngImIp));
  LoginList({mt::emXNU});
  env_.im.Expect(ev::Ev_MT_ImLogin_Req);
  EXPECT_EQ(Login()->m_dwReqSqn, 1u);

  Report(mt::emNTS, mt::emLogin_Err);  // another server's report
  env_.im.Expect(ev::Ev_MT_ImLogOut_Cmd);
  env_.im.Expect(ev::Ev_MT_ImLogin_Req).With(EngImLogin());
  EXPECT_EQ(Login()->m_dwReqSqn, 3u);
  EXPECT_EQ(State(mt::emXNU), mt::emLogging_In);
  ExpectQuiet();

  env_.im.Send(Msg(ev::Ev_MT_ImLogin_Rsp, U32(0), U32(7)));  // its own result ends the waiting
  Settle();
  env_.agent.Clear();
  EXPECT_FALSE(Waiting(mt::emXNU));
  Report(mt::emNTS, mt::emLogin_Err);
  ExpectQuiet();
  EXPECT_EQ(State(mt::emXNU), mt::emLogin_Succ);
}

// An empty list logs nothing out, but still runs the login on the waiting
// set: a server still logging in is logged out and in again.
TEST_F(LoginEngineTest, EmptyListStillWalksTheWaitingSet) {
  WriteKey("emMt_Rt_XNU", EngImAddr(kEngImIp));
  LoginList({mt::emXNU});
  env_.im.Expect(ev::Ev_MT_ImLogin_Req);
  ExpectQuiet();

  LoginList({});
  env_.im.Expect(ev::Ev_MT_ImLogOut_Cmd);
  env_.im.Expect(ev::Ev_MT_ImLogin_Req).With(EngImLogin());
  EXPECT_EQ(Login()->m_dwReqSqn, 3u);
  EXPECT_EQ(State(mt::emXNU), mt::emLogging_In);
  EXPECT_EQ(Login()->m_setWaitLoginSvr, (std::set<uint32_t>{mt::emXNU}));
  ExpectQuiet();
}

// A state report reaching a server that still resolves asks again under a
// new id; an answer to the old id is not taken.
TEST_F(LoginEngineTest, StateReportRenewsTheQueryOfAResolvingServer) {
  WriteKey("emMt_Rt_XNU", EngImAddr(0, kEngImDomain));
  LoginList({mt::emXNU});
  mt::TMTDomainTranslateReqToUI asked;
  asked.set_query_id(0x00010000);  // request number 0 | type 1 << 16
  asked.set_domain(kEngImDomain);
  desk_.Expect(ev::Ev_MT_BLL_Domain_Translation_Req).With(asked);
  ExpectQuiet();

  Report(mt::emNTS, mt::emLogin_Err);  // another server's report
  asked.set_query_id(0x00010001);
  desk_.Expect(ev::Ev_MT_BLL_Domain_Translation_Req).WithBodyCount(1).With(asked);
  EXPECT_EQ(State(mt::emXNU), mt::emDnsQuerying);
  EXPECT_EQ(Login()->m_atSvrLoginInfo[mt::emXNU].dwQueryId, 0x00010001u);
  ExpectQuiet();

  mt::TMTDomainTranslateRspFromUI old;
  old.set_query_id(0x00010000);
  old.set_ip(0x3201A8C0);
  CMtMsg stale = Msg(ev::Ev_MT_BLL_Domain_Translation_Rsp, old);
  EXPECT_EQ(Login()->HandleMsg(&stale, 0, 0), 0u);
  EXPECT_EQ(State(mt::emXNU), mt::emDnsQuerying);
  EXPECT_EQ(Login()->m_atSvrLoginInfo[mt::emXNU].dwQueryId, 0x00010001u);
  EXPECT_FALSE(ReadKey<mt::TMtXMPPInfo>("emMt_Rt_XNU").has_ip());
  ExpectQuiet();

  mt::TMTDomainTranslateRspFromUI fresh = old;
  fresh.set_query_id(0x00010001);
  desk_.Send(ev::Ev_MT_BLL_Domain_Translation_Rsp, fresh);
  Settle();
  env_.im.Expect(ev::Ev_MT_ImLogin_Req).With(EngImLogin());
  EXPECT_EQ(State(mt::emXNU), mt::emLogging_In);
  ExpectQuiet();
}

// The tactics: a tactic for type 18 is ignored, predecessor values of 18 are
// skipped and not counted, only the first 18 values are read; types no
// tactic names keep theirs, a later tactic for a type replaces an earlier.
TEST_F(LoginEngineTest, TacticsAsRead) {
  std::vector<mt::EmServerType> many(17, mt::emServerTypeEnd);
  many.push_back(mt::emNMS);  // the 18th value: read
  many.push_back(mt::emSUS);  // the 19th: not read
  mt::TMtLoginTactic longList = EngTactic(mt::emNTS, {});
  for (mt::EmServerType t : many) longList.add_predecessor_svr_list(t);
  SetTactics({EngTactic(mt::emServerTypeEnd, {mt::emAPS}),
              EngTactic(mt::emXNU, {mt::emServerTypeEnd, mt::emAPS, mt::emServerTypeEnd, mt::emSUS}), longList,
              EngTactic(mt::emSIP, {mt::emAPS}), EngTactic(mt::emSIP, {mt::emXNU})});
  auto pre = [](mt::EmServerType t) {
    const auto& e = Login()->m_atSvrLoginInfo[t];
    return std::vector<mt::EmServerType>(e.aemPreSvr.begin(), e.aemPreSvr.begin() + e.dwPreSvrNum);
  };
  EXPECT_EQ(pre(mt::emXNU), (std::vector<mt::EmServerType>{mt::emAPS, mt::emSUS}));
  EXPECT_EQ(pre(mt::emNTS), (std::vector<mt::EmServerType>{mt::emNMS}));
  EXPECT_EQ(pre(mt::emSIP), (std::vector<mt::EmServerType>{mt::emXNU}));
  for (uint32_t t = 0; t < CMtServiceLoginHandler::kSvrTypeCount; ++t) {
    if (t != mt::emXNU && t != mt::emNTS && t != mt::emSIP) {
      EXPECT_EQ(Login()->m_atSvrLoginInfo[t].dwPreSvrNum, 0u) << t;
    }
  }

  SetTactics({EngTactic(mt::emNTS, {})});  // the IM server's tactic stays
  EXPECT_EQ(pre(mt::emXNU), (std::vector<mt::EmServerType>{mt::emAPS, mt::emSUS}));
  EXPECT_TRUE(pre(mt::emNTS).empty());
  ExpectQuiet();
}

// The name resolution: the desktop side answers the request; an answer for
// another id, out of range or without an address is not taken; the matching
// answer is stored and the login follows, or, with no usable address, the
// desktop side learns it (140000006).
TEST_F(LoginEngineTest, DomainResolution) {
  const struct {
    const char* what;
    uint32_t ip;
    std::string ipv6;
    bool loggedIn;
  } cases[] = {
      {"an IPv4 address", 0x3201A8C0, "", true},
      {"an IPv6 address", 0, "fd00::32", true},
      {"nothing usable", 0, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteKey("emMt_Rt_XNU", EngImAddr(0, kEngImDomain));
    Login()->m_dwReqSqn = 6;
    LoginList({mt::emXNU});
    mt::TMTDomainTranslateReqToUI asked;
    asked.set_query_id(0x00010006);  // request number 6 | type 1 << 16
    asked.set_domain(kEngImDomain);
    auto req = desk_.Expect(ev::Ev_MT_BLL_Domain_Translation_Req);
    req.From(kServiceIid).WithBodyCount(1).With(asked);
    EXPECT_EQ(State(mt::emXNU), mt::emDnsQuerying);
    ExpectQuiet();

    auto answer = [](uint32_t id, std::optional<uint32_t> ip, const std::string& ipv6) {
      mt::TMTDomainTranslateRspFromUI a;
      a.set_query_id(id);
      if (ip) a.set_ip(*ip);
      if (!ipv6.empty()) a.set_ipv6(ipv6);
      return Msg(ev::Ev_MT_BLL_Domain_Translation_Rsp, a);
    };
    // Not taken: the module answers 0, stores nothing, keeps asking.
    for (uint32_t id : {0x00010005u, 0x00120006u, 0x00020006u}) {
      CMtMsg stale = answer(id, 0x3201A8C0, "");
      EXPECT_EQ(Login()->HandleMsg(&stale, 0, 0), 0u) << std::hex << id;
    }
    CMtMsg noIp = answer(0x00010006, std::nullopt, "fd00::32");
    EXPECT_EQ(Login()->HandleMsg(&noIp, 0, 0), 0u);
    EXPECT_EQ(State(mt::emXNU), mt::emDnsQuerying);
    EXPECT_EQ(Login()->m_atSvrLoginInfo[mt::emXNU].dwQueryId, 0x00010006u);
    EXPECT_FALSE(ReadKey<mt::TMtXMPPInfo>("emMt_Rt_XNU").has_ip());

    desk_.Send(answer(0x00010006, c.ip, c.ipv6));
    Settle();
    EXPECT_EQ(Login()->m_atSvrLoginInfo[mt::emXNU].dwQueryId, CMtServiceLoginHandler::kNoQueryId);
    const auto stored = ReadKey<mt::TMtXMPPInfo>("emMt_Rt_XNU");
    EXPECT_EQ(stored.ip(), c.ip);
    EXPECT_EQ(stored.ipv6(), c.ipv6);
    EXPECT_EQ(stored.domain(), kEngImDomain);
    if (c.loggedIn) {
      env_.im.Expect(ev::Ev_MT_ImLogin_Req).With(EngImLogin());
      EXPECT_EQ(State(mt::emXNU), mt::emLogging_In);
    } else {
      desk_.Expect(ev::Ev_MT_BLL_Svr_Login_Result_Ntf).WithBodyCount(1).With(EngResult(kEngNoAddrResolved, mt::emXNU));
      EXPECT_EQ(State(mt::emXNU), mt::emIdle);
    }
    ExpectQuiet();
    // The desktop side's logout ends the case.
    desk_.Send(ev::Ev_MT_BLL_Logout_Cmd, EngServers({mt::emXNU}));
    Settle();
    env_.im.Clear();
    EXPECT_EQ(State(mt::emXNU), mt::emIdle);
  }
}

// An answer that comes after the predecessor failed is stored, but the
// server is not logged in: it stays resolving, with no id outstanding.
TEST_F(LoginEngineTest, ResolutionAnsweredAfterThePredecessorFailed) {
  SetTactics({EngTactic(mt::emXNU, {mt::emNTS})});
  Report(mt::emNTS, mt::emLogin_Succ);
  WriteKey("emMt_Rt_XNU", EngImAddr(0, kEngImDomain));
  LoginList({mt::emXNU});
  auto req = desk_.Expect(ev::Ev_MT_BLL_Domain_Translation_Req);
  ASSERT_TRUE(req.Found());
  const auto* asked = req.Msg().GetBody<mt::TMTDomainTranslateReqToUI>(0);
  ASSERT_NE(asked, nullptr);
  Report(mt::emNTS, mt::emLogin_Err);
  EXPECT_FALSE(Waiting(mt::emXNU));

  mt::TMTDomainTranslateRspFromUI answer;
  answer.set_query_id(asked->query_id());
  answer.set_ip(0x3201A8C0);
  desk_.Send(ev::Ev_MT_BLL_Domain_Translation_Rsp, answer);
  Settle();
  EXPECT_EQ(ReadKey<mt::TMtXMPPInfo>("emMt_Rt_XNU").ip(), 0x3201A8C0u);
  EXPECT_EQ(State(mt::emXNU), mt::emDnsQuerying);
  EXPECT_EQ(Login()->m_atSvrLoginInfo[mt::emXNU].dwQueryId, CMtServiceLoginHandler::kNoQueryId);
  ExpectQuiet();
}

// The logout list: the server is logged out and leaves the waiting set, so
// a later state report does not log it in again.
TEST_F(LoginEngineTest, LogoutList) {
  WriteKey("emMt_Rt_XNU", EngImAddr(kEngImIp));
  LoginList({mt::emXNU});
  env_.im.Expect(ev::Ev_MT_ImLogin_Req);
  desk_.Send(ev::Ev_MT_BLL_Logout_Cmd, EngServers({mt::emXNU}));
  Settle();
  env_.im.Expect(ev::Ev_MT_ImLogOut_Cmd).WithBodyCount(0);
  EXPECT_EQ(State(mt::emXNU), mt::emIdle);
  EXPECT_FALSE(Waiting(mt::emXNU));
  Report(mt::emNTS, mt::emLogin_Succ);
  ExpectQuiet();
}

// SetSvrState with type 18, or with a state outside the seven, changes
// nothing: no state, no waiting set, no relogin, nothing stored.
TEST_F(LoginEngineTest, StateOfTypeEighteenOrOfNoKnownStateIsRefused) {
  WriteKey("emMt_Rt_XNU", EngImAddr(kEngImIp));
  LoginList({mt::emXNU});
  env_.im.Expect(ev::Ev_MT_ImLogin_Req);
  const struct {
    uint32_t type;
    uint32_t state;
  } cases[] = {
      {mt::emServerTypeEnd, mt::emLogin_Succ},
      {mt::emXNU, 7},
      {mt::emNTS, 0xFFFFFFFFu},
  };
  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/login_engine.log", log4cplus::ERROR_LOG_LEVEL);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.state);
    EXPECT_EQ(Login()->SetSvrState(c.type, c.state), 0u);
    EXPECT_EQ(State(mt::emXNU), mt::emLogging_In);
    EXPECT_EQ(State(mt::emNTS), mt::emIdle);
    EXPECT_TRUE(Waiting(mt::emXNU));
    EXPECT_EQ(Login()->m_dwReqSqn, 1u);  // no relogin
    EXPECT_TRUE(LoginEnv::StoredStates().state_items().empty());
    ExpectQuiet();
  }
  Report(mt::emXNU, static_cast<mt::EmServerState>(7));  // the same from a state report
  EXPECT_EQ(State(mt::emXNU), mt::emLogging_In);
  EXPECT_EQ(Login()->m_dwReqSqn, 1u);
  ExpectQuiet();
  log.Stop();
  // The refused states are the only errors: 7 twice, 0xFFFFFFFF once.
  std::string rest = log.Text();
  for (const char* line : {"[CMtServiceLoginHandler::SetSvrState] type 1: no such state 7\n",
                           "[CMtServiceLoginHandler::SetSvrState] type 4: no such state 4294967295\n",
                           "[CMtServiceLoginHandler::SetSvrState] type 1: no such state 7\n"}) {
    const size_t at = rest.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    rest.erase(at, std::string(line).size());
  }
  EXPECT_EQ(CfgRegCount(log.Text(), "MDL_"), 3u) << log.Text();  // one module tag per captured line
}

// The login of each server type: no usable address, or a type without a
// login of its own, is reported to the desktop side (140000004); the
// network-management and H.323 servers are checked with their own keys.
TEST_F(LoginEngineTest, LoginByServerType) {
  for (mt::EmServerType none : {mt::emNiMeeting, mt::emNS, mt::emKIS, mt::emWebRtc, mt::emCsv}) {
    SCOPED_TRACE(none);
    LoginList({none});
    desk_.Expect(ev::Ev_MT_BLL_Svr_Login_Result_Ntf).From(kServiceIid).With(EngResult(kEngNoAddr, none));
    EXPECT_EQ(State(none), mt::emIdle);
    EXPECT_TRUE(Waiting(none));  // until a report or a logout
    desk_.Send(ev::Ev_MT_BLL_Logout_Cmd, EngServers({none}));
    Settle();
    EXPECT_FALSE(Waiting(none));
  }
  ExpectQuiet();

  mt::TMtNMSAddr nms;
  nms.set_ip(0x0501A8C0);
  WriteKey("emMt_Cfg_NMS", nms);
  LoginList({mt::emNMS});
  env_.agent.Expect(ev::Ev_MT_AgentLogIn_Cmd).From(kServiceIid);
  EXPECT_EQ(State(mt::emNMS), mt::emLogging_In);
  ExpectQuiet();
  LoginList({mt::emNMS});  // again: the agent sees the logout before the login
  env_.agent.Expect(ev::Ev_MT_AgentLogOut_Cmd).WithBodyCount(0);
  env_.agent.Expect(ev::Ev_MT_AgentLogIn_Cmd);
  ExpectQuiet();
  desk_.Send(ev::Ev_MT_BLL_Logout_Cmd, EngServers({mt::emNMS}));
  Settle();
  env_.agent.Expect(ev::Ev_MT_AgentLogOut_Cmd).WithBodyCount(0);
  ExpectQuiet();

  regtest::RegEnv::WriteSettings();  // what registration control reads when the call server is switched
  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/login_engine.log");
  for (mt::EmServerType h323 : {mt::emNonH323, mt::emStdH323}) {
    SCOPED_TRACE(h323);
    mt::TMtCSUAddr csu;
    csu.set_is_enable(false);
    csu.set_ip(0x0601A8C0);
    WriteKey("emMt_Cfg_CSU", csu);
    const size_t judged = CfgRegCount(log.Text(), kCfgRegGkCall);
    LoginList({h323});
    EXPECT_TRUE(ReadKey<mt::TMtCSUAddr>("emMt_Cfg_CSU").is_enable());
    EXPECT_EQ(CfgRegCount(log.Text(), kCfgRegGkCall), judged + 1);  // registration control judges the change
    EXPECT_EQ(State(h323), mt::emLogging_In);
    desk_.Send(ev::Ev_MT_BLL_Logout_Cmd, EngServers({h323}));
    Settle();
  }
  ExpectQuiet();
}

// The address server's logout switches the H.323 call server off; the
// logout of the H.323 types themselves leaves it alone.
TEST_F(LoginEngineTest, AddressServerLogoutSwitchesTheCallServerOff) {
  regtest::RegEnv::WriteSettings();
  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/login_engine.log");
  mt::TMtCSUAddr csu;
  csu.set_is_enable(true);
  csu.set_ip(0x0601A8C0);
  WriteKey("emMt_Cfg_CSU", csu);
  WriteKey("emMt_Rt_CurAPS", ApsAddr(kEngApsIp, 0));

  LoginList({mt::emAPS});
  self_.Expect(ev::Ev_MT_LoginApsSvr_Req);
  EXPECT_TRUE(ReadKey<mt::TMtCSUAddr>("emMt_Cfg_CSU").is_enable());
  EXPECT_EQ(CfgRegCount(log.Text(), kCfgRegGkCall), 0u);
  ExpectQuiet();
  LoginList({mt::emAPS});  // logging in already: logged out, then in again
  self_.Expect(ev::Ev_MT_LoginApsSvr_Req);
  EXPECT_FALSE(ReadKey<mt::TMtCSUAddr>("emMt_Cfg_CSU").is_enable());
  EXPECT_EQ(CfgRegCount(log.Text(), kCfgRegGkCall), 1u);
  EXPECT_EQ(State(mt::emAPS), mt::emLogging_In);
  ExpectQuiet();
  WriteKey("emMt_Cfg_CSU", csu);  // on again
  desk_.Send(ev::Ev_MT_BLL_Logout_Cmd, EngServers({mt::emAPS}));  // the desktop side's logout: the same
  Settle();
  EXPECT_FALSE(ReadKey<mt::TMtCSUAddr>("emMt_Cfg_CSU").is_enable());
  EXPECT_EQ(CfgRegCount(log.Text(), kCfgRegGkCall), 2u);
  EXPECT_EQ(State(mt::emAPS), mt::emIdle);
  EXPECT_FALSE(Waiting(mt::emAPS));
  ExpectQuiet();

  csu.set_is_enable(false);
  WriteKey("emMt_Cfg_CSU", csu);
  LoginList({mt::emNonH323});
  EXPECT_TRUE(ReadKey<mt::TMtCSUAddr>("emMt_Cfg_CSU").is_enable());
  EXPECT_EQ(CfgRegCount(log.Text(), kCfgRegGkCall), 3u);
  desk_.Send(ev::Ev_MT_BLL_Logout_Cmd, EngServers({mt::emNonH323}));
  Settle();
  EXPECT_EQ(State(mt::emNonH323), mt::emIdle);
  EXPECT_TRUE(ReadKey<mt::TMtCSUAddr>("emMt_Cfg_CSU").is_enable());  // stays on
  EXPECT_EQ(CfgRegCount(log.Text(), kCfgRegGkCall), 3u);             // registration control not asked
  ExpectQuiet();
}

// The platform API login needs the platform password and the user's e-mail;
// the REST service's answer comes back to the module and sets the state.
TEST_F(LoginEngineTest, PlatformApiLoginNeedsEmailAndPassword) {
  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/login_engine.log");
  const struct {
    const char* what;
    bool password;
    bool email;
  } cases[] = {
      {"both", true, true},
      {"no e-mail", true, false},
      {"no password", false, true},
  };
  mt::TMtPlatformApiAddr api;
  api.set_ip(kEngApiIp);
  WriteKey("emMt_Rt_PlatformApi", api);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mt::TMtLoginPlatformPwdCfg pwd;
    if (c.password) pwd.set_password(kEngPlatformPwd);
    WriteKey("emMt_Cfg_LoginPwd", pwd);
    mt::TMTUserInfoFromAps user;
    if (c.email) user.set_email("desk@example.org");
    user.set_e164("1234");
    WriteKey("emMt_Rt_UserInfoFromAps", user);
    LoginList({mt::emNiPlatform});
    EXPECT_EQ(State(mt::emNiPlatform), mt::emLogging_In);
    if (c.password && c.email) {
      mt::TMTWeiboLogin login;
      login.set_username("desk@example.org");
      login.set_password(kEngPlatformPwd);
      auto req = env_.rest.Expect(ev::Ev_MT_RestPlatformAPILogin_Req);
      req.From(kServiceIid).WithBodyCount(1).With(login);
      mt::TRestErrorInfo ok;
      ok.set_errorid(1000);
      env_.rest.Reply(req, ev::Ev_MT_RestPlatformAPILogin_Rsp, {ok});
      env_.Bus().RunUntilIdle();
      EXPECT_EQ(State(mt::emNiPlatform), mt::emLogin_Succ);
      mt::TMtSvrStateTable stored;
      *stored.add_state_items() = SvrState(mt::emNiPlatform, mt::emLogin_Succ);
      EXPECT_EQ(LoginEnv::StoredStates().DebugString(), stored.DebugString());
      env_.agent.Clear();
    }
    ExpectQuiet();
    desk_.Send(ev::Ev_MT_BLL_Logout_Cmd, EngServers({mt::emNiPlatform}));
    Settle();
  }
  log.Stop();
  EXPECT_NE(log.Text().find("[CMtServiceLoginHandler::OnSvrLoginFromSdkCmd]"), std::string::npos);
  EXPECT_EQ(log.Text().find(kEngPlatformPwd), std::string::npos);
}

}  // namespace login_engine_test
