// The keep-alive of the APS login and its server-change check: the real
// client on the service fixture, logged in at the fake address server over
// HTTPS on loopback; the platform clock drives the keep-alive (60 s after
// the login, the fake's m_dwKeepAliveDuration) and the delayed server
// change (20 s); the fake answers the keep-alives from the test's script.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "aps_env.h"
#include "apstest/fake_aps.h"
#include "login_env_test.h"
#include "mtapscommon.h"
#include "mtapskeepalive.h"
#include "mtapsloginbase.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structdcs.pb.h"

namespace keepalive_test {

using namespace std::chrono_literals;
using apstest::FakeAps;

constexpr auto kKaWait = 15000ms;  // real time for the network's answers
constexpr std::chrono::milliseconds kKaPeriod{60000};
constexpr std::chrono::milliseconds kKaSrvDelay{20000};
// A timer fires within one step (100 ms) of the clock after its time.
constexpr std::chrono::milliseconds kKaLate{100};

// Log lines of the client (byte for byte).
constexpr char kKaCmdLine[] = "[CMtApsKeepAlive::OnApsKeepAliveCmd]  ";
constexpr char kKaOffLine[] = "[CMtApsKeepAlive::SetApsKeepAliveTimer] strToken is empty or dwKeepAliveDuration <= 0 ";
constexpr char kKaAgainLine[] = "[OnApsKeepAliveNtf] Nothing has changed, set aps keep_alive timer again ";
constexpr char kKaFailLine[] = "[OnApsKeepAliveNtf] nError=";
constexpr char kKaGotoLine[] = "[CMtApsLoginBase::GotoLoginAps]... ";
constexpr char kKaBodyLine[] = "[OnApsKeepAliveNtf] info from APSKeepAliveCallBack:";
constexpr char kKaLoginReplyLine[] = "[OnApsLoginNormalNtf] nError=";

std::string KaReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The current APS the login's walk starts from, as it logs it.
std::string KaWalkCurLine() { return "LoginAps] tCurApsAddr:"; }

// A keep-alive answer of a login that ended, dropped on arrival.
std::string KaDroppedLine() {
  return std::string("[CMtApsLoginBase::HandleMsg] ") + ev::Ev_MT_ApsKeepAlive_Ntf + " answers a replaced login, dropped";
}

// The kinds of the servers Ev_MT_BLL_SrvAddrsChanged_Ntf lists, in order.
std::vector<int> KaKinds(const mt::TMTServerAddrs& addrs) {
  std::vector<int> kinds;
  for (const mt::TMTServerAddr& a : addrs.server_addr()) kinds.push_back(static_cast<int>(a.emtype()));
  return kinds;
}

mt::TMtApsLoginParam KaLoginParam() {
  mt::TMtApsLoginParam p;
  p.set_username(apstest::kFakeUser);
  p.set_password(apstest::kFakePassword);
  p.set_software_ver("5.2.0");
  p.set_model_name("Orb");
  return p;
}

void KaSetDataConf(bool inConf) {
  mt::TDCSSrvState dcs;
  dcs.set_in_conf(inConf);
  apstest::Write("emMt_Rt_DCSSrvState", dcs);
}

// One changed server as Ev_MT_BLL_SrvAddrsChanged_Ntf lists it (on 127.0.0.1).
mt::TMTServerAddrs KaChanged(mt::EmServerType type, uint32_t port) {
  mt::TMTServerAddrs addrs;
  mt::TMTServerAddr* a = addrs.add_server_addr();
  a->set_emtype(type);
  a->set_domain("");
  a->set_ipv4(apstest::Ipv4("127.0.0.1"));
  a->set_port(port);
  a->set_ipv6("");
  return addrs;
}

class KeepAliveTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(aps_.Start()); }
  void TearDown() override { End(); }

  std::string LogFile() const { return env_->Fx().Base() + "/log/mtlog.txt"; }

  void End() {
    if (log_ != nullptr && HasFailure()) {
      const std::string text = log_->Text();
      std::cerr << "---- end of the client's log ----\n"
                << (text.size() > 12000 ? text.substr(text.size() - 12000) : text) << "---- end ----\n";
    }
    log_.reset();
    env_.reset();
  }

  // A fresh client, configured for the fake with the scenario, logged in
  // (the login's result taken, the bus idle, the fake terminal service's
  // inbox empty).
  void LoginWith(const std::string& scenario, bool secretsInUrl = false) {
    End();
    ASSERT_TRUE(aps_.Reset());
    ASSERT_TRUE(aps_.SetScenario(scenario));
    apstest::ApsEnvOptions options;
    options.startAps = false;
    env_ = std::make_unique<apstest::ApsEnv>(options);
    log_ = std::make_unique<apstest::ApsLogCapture>(LogFile());
    apstest::WriteApsConfig({"127.0.0.1"}, aps_.HttpPort(), aps_.HttpsPort());
    apstest::Write("emMt_Rt_IsBusiSecSoftMt", mtpbtest::Bool(false));
    logintest::SetCall(false);
    env_->StartAps();
    TApsSettings settings;
    settings.strCaFile = aps_.CaFile();
    settings.bSecretsInUrl = secretsInUrl;
    ApsSetSettingsForTest(settings);
    env_->Svc().Send(ev::Ev_MT_LoginApsSvr_Cmd, KaLoginParam());
    const mtbustest::Expectation result = env_->Svc().Await(ev::Ev_MT_ApsLoginResult_Ntf, kKaWait);
    ASSERT_TRUE(result.Found()) << "no login result";
    const mt::TMtApsLoginErrcode* r = result.Msg().GetBody<mt::TMtApsLoginErrcode>(0);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->is_sucess()) << r->ShortDebugString();
    Bus().RunUntilIdle();
    env_->Svc().Clear();
  }

  mtbustest::BusHarness& Bus() { return env_->Bus(); }
  mtbustest::FakePeer& Svc() { return env_->Svc(); }
  size_t Count(const std::string& what) { return logintest::CountOf(log_->Text(), what); }
  // Keep-alive requests the timer started, and replies handled.
  size_t Commands() { return Count(kKaCmdLine); }
  size_t Replies() { return Count(kKaFailLine) + Count(kKaBodyLine); }

  // Moves the clock by d; a keep-alive reply that is due then is awaited.
  void AdvanceAndAwaitReply(std::chrono::milliseconds d) {
    const size_t replies = Replies();
    Bus().AdvanceBy(d);
    ASSERT_TRUE(Bus().RunUntil([&] { return Replies() > replies; }, kKaWait)) << "no keep-alive reply handled";
    Bus().RunUntilIdle();
  }
  // One period: the keep-alive request, its reply handled.
  void Round() { AdvanceAndAwaitReply(kKaPeriod + kKaLate); }

  // Waits until the fake has seen `count` requests; their road. The replies
  // of its logins are awaited too, so that no answer to this client is still
  // on its way when the next case starts a fresh one.
  std::string RoadAfter(size_t count) {
    const std::string road = apstest::RequestRoad(aps_.WaitRequests(count));
    const size_t logins = static_cast<size_t>(std::count(road.begin(), road.end(), 'L'));
    EXPECT_TRUE(Bus().RunUntil([&] { return Count(kKaLoginReplyLine) >= logins; }, kKaWait))
        << "a login's reply not handled: " << road;
    Bus().RunUntilIdle();
    return road;
  }

  // The current APS as a supplied list entry (is_recover, is_sort_fininsh)
  // at position `index` of the stored list.
  void UseListedAsCurrent(int index) {
    const auto list = apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
    ASSERT_GT(list.srv_list_size(), index);
    apstest::Write("emMt_Rt_CurAPS", list.srv_list(index));
  }

  FakeAps aps_;
  std::unique_ptr<apstest::ApsEnv> env_;  // ends before the fake
  std::unique_ptr<apstest::ApsLogCapture> log_;
};

// ---- arming

// No period or no token at the login: no keep-alive request, ever.
TEST_F(KeepAliveTest, PeriodZeroOrNoTokenSendsNothing) {
  const struct {
    const char* name;
    const char* scenario;
  } rows[] = {
      {"period 0", R"({"reply": {"mt_info": {"m_dwKeepAliveDuration": 0}}})"},
      {"no token", R"({"reply": {"mt_info": {"m_szToken": null}}})"},
      {"period a text", R"({"reply": {"mt_info": {"m_dwKeepAliveDuration": "60"}}})"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LoginWith(row.scenario);
    EXPECT_EQ(Count(kKaOffLine), 1u);
    Bus().AdvanceBy(std::chrono::minutes(10));
    Bus().RunUntilIdle();
    EXPECT_EQ(Commands(), 0u);
    EXPECT_EQ(apstest::RequestRoad(aps_.Requests()), "P1 L1");
    EXPECT_EQ(log_->Errors(), "");
  }
}

// The server's period, its seconds times 1000 without a bound: the
// request leaves when the period is over, not before.
TEST_F(KeepAliveTest, PeriodIsTheServersSecondsWithoutABound) {
  const struct {
    const char* scenario;
    std::chrono::milliseconds period;
  } rows[] = {
      {R"({"reply": {"mt_info": {"m_dwKeepAliveDuration": 1}}})", 1000ms},
      {R"({"reply": {"mt_info": {"m_dwKeepAliveDuration": 4}}})", 4000ms},
      {R"({"reply": {"mt_info": {"m_dwKeepAliveDuration": 7}}})", 7000ms},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.scenario);
    LoginWith(row.scenario);
    Bus().AdvanceBy(row.period - 100ms);
    Bus().RunUntilIdle();
    EXPECT_EQ(Commands(), 0u) << "a request before the period is over";
    AdvanceAndAwaitReply(2 * kKaLate);
    EXPECT_EQ(Commands(), 1u);
    // The reply arms the same period again, from the moment it was handled
    // (somewhere in the awaited stretch): short of the period after the request.
    Bus().AdvanceBy(row.period - 100ms - 2 * kKaLate);
    Bus().RunUntilIdle();
    EXPECT_EQ(Commands(), 1u);
    AdvanceAndAwaitReply(4 * kKaLate);
    EXPECT_EQ(apstest::RequestRoad(aps_.Requests()), "P1 L1 K1 K1");
  }
}

// ---- the request

// Every keep-alive goes over HTTPS with the token alone in the form body of
// a POST, nothing in its URL; the old servers' switch makes it a GET with
// the token alone in its query ("token"). The token is in no log line.
TEST_F(KeepAliveTest, TokenTravelsInAPostBodyOverHttpsAndIsNeverLogged) {
  const struct {
    const char* name;
    bool inUrl;
  } rows[] = {{"form body", false}, {"old servers' switch on: a GET with the token in its query", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LoginWith("{}", row.inUrl);
    Bus().AdvanceBy(kKaPeriod - 100ms);
    Bus().RunUntilIdle();
    EXPECT_EQ(Commands(), 0u);
    AdvanceAndAwaitReply(2 * kKaLate);
    Round();
    EXPECT_EQ(Count("[OnApsKeepAliveNtf] nothing change, set keep_alive timer again"), 2u);
    EXPECT_EQ(Count(kKaAgainLine), 2u);
    EXPECT_EQ(Count("[CMtApsKeepAlive::OnApsKeepAliveCmd] request: https://127.0.0.1:" +
                    std::to_string(aps_.HttpsPort()) + "/v5/aps/keepalive\n"),
              2u);
    Svc().ExpectNothingElse();

    const std::vector<apstest::ApsRequest> seen = aps_.Requests();
    ASSERT_EQ(apstest::RequestRoad(seen), "P1 L1 K1 K1");
    const std::string form = std::string("token=") + apstest::kFakeToken;
    for (const apstest::ApsRequest& r : seen) {
      if (r.path != apstest::kFakeKeepAlivePath) {
        EXPECT_EQ(r.query.find(apstest::kFakeToken), std::string::npos) << "the token in the URL of " << r.path;
        continue;
      }
      EXPECT_EQ(r.scheme, "https");
      EXPECT_EQ(r.verdict, "ok");
      if (row.inUrl) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.query, form);
        EXPECT_EQ(r.body, "");
      } else {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.query, "");
        EXPECT_EQ(r.body, form);
        EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
      }
    }
    const std::string logFile = LogFile();
    log_->Stop();
    EXPECT_EQ(log_->Text().find(apstest::kFakeToken), std::string::npos) << "the token in the log";
    EXPECT_EQ(KaReadFile(logFile).find(apstest::kFakeToken), std::string::npos) << "the token in mtlog.txt";
    EXPECT_NE(log_->Text().find(kKaBodyLine), std::string::npos) << "the log was captured";
    EXPECT_EQ(log_->Errors(), "");
  }
}

// ---- failed exchanges

// A failed exchange while no call runs: the last result is the failure,
// is_recover of the current APS false, and a new login starts (so the walk
// goes on after the current address); the timer is not armed by it.
TEST_F(KeepAliveTest, FailureWhileIdleStartsANewLoginWithoutRecover) {
  const struct {
    const char* name;
    const char* keepalive;
    uint32_t code;
  } rows[] = {
      {"HTTP 500", R"({"status": 500})", 500},
      {"no body", R"({"body": ""})", 200},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LoginWith(std::string(R"({"reply": {"backup_list": [{"ip": "127.0.0.1"}, {"ip": "127.0.0.2"}]}, "keepalive": )") +
              row.keepalive + "}");
    UseListedAsCurrent(0);
    ASSERT_TRUE(apstest::Read<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").is_recover());
    ASSERT_NE(ApsMainLogin(), nullptr);
    ApsMainLogin()->m_bRecoverAps = 1;
    const size_t gotos = Count(kKaGotoLine);
    Round();
    EXPECT_EQ(CMtApsLoginBase::g_tApsLoginErrcode.is_sucess(), false);
    EXPECT_EQ(CMtApsLoginBase::g_tApsLoginErrcode.http_errcode(), row.code);
    EXPECT_EQ(ApsMainLogin()->m_bRecoverAps, 0u);
    EXPECT_EQ(Count(kKaGotoLine), gotos + 1);
    EXPECT_EQ(Count(kKaAgainLine), 0u) << "the new login's result arms the keep-alive";
    // Without recover the walk takes the address after the current one.
    EXPECT_EQ(RoadAfter(4), "P1 L1 K1 L2");
    // The walk rewrites emMt_Rt_CurAPS with the next address when it sends
    // the login; the record it started from (logged by it) is the one the
    // failure wrote back: is_recover false.
    const std::string text = log_->Text();
    const size_t walk = text.rfind(KaWalkCurLine());
    ASSERT_NE(walk, std::string::npos) << "the walk's current APS is not logged";
    const std::string record = text.substr(walk, text.find('\n', walk) - walk);
    EXPECT_NE(record.find("is_sort_fininsh: true"), std::string::npos) << record;
    EXPECT_NE(record.find("is_recover: false"), std::string::npos) << record;
    EXPECT_NE(log_->Errors().find("[OnApsKeepAliveNtf] nError=0, dwCode=" + std::to_string(row.code) +
                                  ", try another ip "),
              std::string::npos)
        << log_->Errors();
    EXPECT_EQ(logintest::CountOf(log_->Errors(), "\n"), 1u) << log_->Errors();
  }
}

// The same during a call: no new login; the next request after one period.
TEST_F(KeepAliveTest, FailureDuringACallTriesAgainAfterOnePeriod) {
  LoginWith(R"({"keepalive": {"status": 500}})");
  UseListedAsCurrent(0);
  logintest::SetCall(true);
  const size_t gotos = Count(kKaGotoLine);
  Round();
  EXPECT_EQ(CMtApsLoginBase::g_tApsLoginErrcode.http_errcode(), 500u);
  EXPECT_FALSE(apstest::Read<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").is_recover());
  EXPECT_EQ(Count(kKaGotoLine), gotos);
  EXPECT_EQ(Count(kKaAgainLine), 1u);
  Round();
  EXPECT_EQ(apstest::RequestRoad(aps_.Requests()), "P1 L1 K1 K1");
  EXPECT_EQ(logintest::CountOf(log_->Errors(), "[OnApsKeepAliveNtf] nError=0, dwCode=500, try another ip "), 2u);
  EXPECT_EQ(logintest::CountOf(log_->Errors(), "\n"), 2u) << log_->Errors();
}

// An error id ends the login: the result carries the mapped id, a new
// login starts, the timer is not armed by the reply.
// A number that names no 32-bit id (too big, fractional) is an unknown id
// (logged as 4294967295, reported as 1), never a valid login.
TEST_F(KeepAliveTest, ErrorIdStartsANewLogin) {
  const struct {
    const char* keepalive;
    uint32_t id;
    uint32_t reported;
  } rows[] = {
      {R"({"m_dwErrorId": 23003})", 23003, 10000},
      {R"({"m_dwErrorId": 23004})", 23004, 23005},
      {R"({"m_dwErrorId": 22005})", 22005, 22005},
      {R"({"body": "{\"m_dwErrorId\": 4294967296, \"m_bServerChange\": false}"})", 4294967295u, 1},
      {R"({"body": "{\"m_dwErrorId\": 1.5, \"m_bServerChange\": false}"})", 4294967295u, 1},
      {R"({"body": "{\"m_dwErrorId\": 0.25, \"m_bServerChange\": false}"})", 4294967295u, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.keepalive);
    LoginWith(std::string(R"({"keepalive": )") + row.keepalive + "}");
    Round();
    EXPECT_FALSE(CMtApsLoginBase::g_tApsLoginErrcode.is_sucess());
    EXPECT_EQ(CMtApsLoginBase::g_tApsLoginErrcode.http_errcode(), 200u);
    EXPECT_EQ(CMtApsLoginBase::g_tApsLoginErrcode.aps_errcode(), row.reported);
    EXPECT_EQ(Count("[OnApsKeepAliveNtf] dwError = " + std::to_string(row.id) + ", return"), 1u);
    EXPECT_EQ(Count(kKaAgainLine), 0u);
    EXPECT_EQ(RoadAfter(4), "P1 L1 K1 L1");
    EXPECT_EQ(log_->Errors(), "");
  }
}

// Replies that keep the login and change nothing: an error id that is a
// text, missing or exactly 0; a server change given as 1 or "true" (only
// the boolean true brings new servers).
TEST_F(KeepAliveTest, RepliesThatKeepTheLoginAndChangeNothing) {
  const char* const servers = R"(\"m_tSrvInfo\": {\"m_tNmsAddrInfo\": {\"m_szIpAddr\": \"127.0.0.1\", \"m_wPort\": 2001}})";
  const struct {
    const char* name;
    std::string body;
  } rows[] = {
      {"id a text", R"({\"m_dwErrorId\": \"23003\", \"m_bServerChange\": false})"},
      {"id missing", R"({\"m_bServerChange\": false})"},
      {"id 0.0", R"({\"m_dwErrorId\": 0.0, \"m_bServerChange\": false})"},
      {"change 1", std::string(R"({\"m_dwErrorId\": 0, \"m_bServerChange\": 1, )") + servers + "}"},
      {"change \"true\"", std::string(R"({\"m_dwErrorId\": 0, \"m_bServerChange\": \"true\", )") + servers + "}"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LoginWith(R"({"keepalive": {"body": ")" + row.body + R"("}})");
    const size_t gotos = Count(kKaGotoLine);
    Round();
    EXPECT_EQ(Count("[OnApsKeepAliveNtf] nothing change, set keep_alive timer again"), 1u);
    EXPECT_EQ(Count(kKaAgainLine), 1u);
    EXPECT_EQ(Count(kKaGotoLine), gotos);
    EXPECT_EQ(apstest::Read<mt::TMtNMSAddr>("emMt_Cfg_NMS").port(), 1001u);
    Round();
    EXPECT_EQ(apstest::RequestRoad(aps_.Requests()), "P1 L1 K1 K1");
    Svc().ExpectNone(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf);
    EXPECT_EQ(log_->Errors(), "");
  }
}

// A body that is not one JSON object, or new servers without a server
// object: the next request after one period, nothing changed.
TEST_F(KeepAliveTest, UnusableRepliesTryAgainAfterOnePeriod) {
  const struct {
    const char* keepalive;
    const char* error;
  } rows[] = {
      {R"({"body": "not json"})", "[OnApsKeepAliveNtf] json parse error[not json] set keep_alive timer again"},
      {R"({"body": "[1, 2]"})", "[OnApsKeepAliveNtf] json parse error[[1, 2]] set keep_alive timer again"},
      {R"({"server_change": true, "srv_info": "servers"})",
       "[OnApsKeepAliveNtf] m_tSrvInfo is error, set keep_alive timer again "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.keepalive);
    LoginWith(std::string(R"({"keepalive": )") + row.keepalive + "}");
    const auto nms = apstest::Read<mt::TMtNMSAddr>("emMt_Cfg_NMS");
    Round();
    EXPECT_NE(log_->Errors().find(row.error), std::string::npos) << log_->Errors();
    EXPECT_EQ(logintest::CountOf(log_->Errors(), "\n"), 1u) << log_->Errors();
    EXPECT_EQ(Count(kKaAgainLine), 1u);
    Round();
    EXPECT_EQ(apstest::RequestRoad(aps_.Requests()), "P1 L1 K1 K1");
    apstest::ExpectSame(nms, apstest::Read<mt::TMtNMSAddr>("emMt_Cfg_NMS"), "emMt_Cfg_NMS");
    Svc().ExpectNothingElse();
  }
}

// ---- changed servers

// A changed NMS port is stored and reported once; the same servers again
// report nothing; the timer is armed after each.
TEST_F(KeepAliveTest, ChangedNmsPortIsStoredAndReportedOnce) {
  LoginWith(R"({"keepalive": {"server_change": true, "servers": {"m_tNmsAddrInfo": {"port": 2001}}}})");
  EXPECT_EQ(apstest::Read<mt::TMtNMSAddr>("emMt_Cfg_NMS").port(), 1001u);
  Round();
  Svc().Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf).With(KaChanged(mt::emNMS, 2001));
  const auto nms = apstest::Read<mt::TMtNMSAddr>("emMt_Cfg_NMS");
  EXPECT_EQ(nms.port(), 2001u);
  EXPECT_EQ(nms.ip(), apstest::Ipv4("127.0.0.1"));
  EXPECT_EQ(Count("[IsCurApsInNewApsList] find the same aps_addr CurAPS.recover[0]"), 1u);
  EXPECT_EQ(Count("[CheckTMTSrvInfoFromApsChanges] nms is changed"), 1u);
  EXPECT_EQ(Count(kKaAgainLine), 1u);
  Round();
  Svc().ExpectNone(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf);
  EXPECT_EQ(Count("[CheckTMTSrvInfoFromApsChanges] nms is changed"), 1u);
  EXPECT_EQ(apstest::Read<mt::TMtNMSAddr>("emMt_Cfg_NMS").port(), 2001u);
  Round();
  EXPECT_EQ(apstest::RequestRoad(aps_.Requests()), "P1 L1 K1 K1 K1");
  EXPECT_EQ(apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size(), 1);
  Svc().ExpectNothingElse();
  EXPECT_EQ(log_->Errors(), "");
}

// Only the IPv6 address of the NMS changes: not compared, nothing reported,
// the key keeps the old one.
TEST_F(KeepAliveTest, ChangedIpv6AloneIsNotAChange) {
  LoginWith(R"({"reply": {"servers": {"m_tNmsAddrInfo": {"ip": "fd00::1", "port": 1001}}},
                "keepalive": {"server_change": true,
                              "servers": {"m_tNmsAddrInfo": {"ip": "fd00::2", "port": 1001}}}})");
  ASSERT_EQ(apstest::Read<mt::TMtNMSAddr>("emMt_Cfg_NMS").ipv6(), "fd00::1");
  Round();
  Svc().ExpectNone(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf);
  EXPECT_EQ(apstest::Read<mt::TMtNMSAddr>("emMt_Cfg_NMS").ipv6(), "fd00::1");
  EXPECT_EQ(Count(kKaAgainLine), 1u);
  EXPECT_EQ(log_->Errors(), "");
}

// A SIP change during a call waits: nothing stored or reported for it, the
// NMS change of the same reply applied; timer 29526 applies it once the
// call has ended, and not before.
TEST_F(KeepAliveTest, SipChangeDuringACallIsHeldBackUntilTheCallEnds) {
  LoginWith(R"({"keepalive": {"server_change": true, "servers": {"m_tSipAddrInfo": {"port": 5070, "tls_port": 5061},
                                                                  "m_tNmsAddrInfo": {"port": 2001}}}})");
  const auto sipBefore = apstest::Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr");
  ASSERT_EQ(sipBefore.port(), 5060u);
  logintest::SetCall(true);
  Round();
  Svc().Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf).With(KaChanged(mt::emNMS, 2001));
  Svc().ExpectNothingElse();
  apstest::ExpectSame(sipBefore, apstest::Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr"), "emMt_Cfg_SipSvr");
  ASSERT_EQ(CMtApsLoginBase::m_mapDelayedSrvs.size(), 1u);
  EXPECT_EQ(CMtApsLoginBase::m_mapDelayedSrvs.count(mt::emSIP), 1u);
  EXPECT_EQ(CMtApsLoginBase::m_mapDelayedSrvs[mt::emSIP].port(), 5070u);
  EXPECT_EQ(Count("[AddChangedSrvToList] delay EmServerType_Name[emSIP] 2 "), 1u);
  EXPECT_EQ(Count("[CheckTMTSrvInfoFromApsChanges] Can't changeGK, callstate[" +
                  std::to_string(static_cast<int>(mt::emCallConnected)) + "]"),
            1u);

  // 20 s later the call still runs: held back again. The reply armed the
  // timer in one of the round's last steps: the one that sent the request
  // (a quick answer), a later one, or after the round (the usual case).
  Bus().AdvanceBy(kKaSrvDelay - 3 * kKaLate);
  Bus().RunUntilIdle();
  EXPECT_EQ(Count("[CMtApsLoginBase::OnSrvChangeDelayTimeOut] call or dcs_conf running"), 0u);
  Bus().AdvanceBy(4 * kKaLate);
  Bus().RunUntilIdle();
  EXPECT_EQ(Count("[CMtApsLoginBase::OnSrvChangeDelayTimeOut] call or dcs_conf running"), 1u);
  Svc().ExpectNone(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf);
  EXPECT_EQ(apstest::Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").port(), 5060u);

  // The call ends: the next expiry applies it, once.
  logintest::SetCall(false);
  Bus().AdvanceBy(kKaSrvDelay + kKaLate);
  Bus().RunUntilIdle();
  Svc().Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf).With(KaChanged(mt::emSIP, 5070));
  const auto sip = apstest::Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr");
  EXPECT_EQ(sip.port(), 5070u);
  EXPECT_EQ(sip.ip(), apstest::Ipv4("127.0.0.1"));
  EXPECT_TRUE(CMtApsLoginBase::m_mapDelayedSrvs.empty());
  Bus().AdvanceBy(kKaSrvDelay - 1000ms);
  Bus().RunUntilIdle();
  Svc().ExpectNothingElse();
  EXPECT_EQ(log_->Errors(), "");
}

// A data-conference server change: applied during a call, held back during
// a data conference.
TEST_F(KeepAliveTest, DataConferenceServerHeldBackOnlyDuringADataConference) {
  const struct {
    const char* name;
    bool call;
    bool dataConf;
    bool applied;
  } rows[] = {
      {"call", true, false, true},
      {"data conference", false, true, false},
      {"both", true, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LoginWith(R"({"keepalive": {"server_change": true, "servers": {"m_tDcsAddrInfo": {"port": 1107}}}})");
    ASSERT_EQ(apstest::Read<mt::TMtDCSSvrAddr>("emMt_Cfg_DCS").port(), 1007u);
    logintest::SetCall(row.call);
    KaSetDataConf(row.dataConf);
    Round();
    if (row.applied) {
      Svc().Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf).With(KaChanged(mt::emDCS, 1107));
      EXPECT_EQ(apstest::Read<mt::TMtDCSSvrAddr>("emMt_Cfg_DCS").port(), 1107u);
      EXPECT_TRUE(CMtApsLoginBase::m_mapDelayedSrvs.empty());
    } else {
      Svc().ExpectNone(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf);
      EXPECT_EQ(apstest::Read<mt::TMtDCSSvrAddr>("emMt_Cfg_DCS").port(), 1007u);
      EXPECT_EQ(CMtApsLoginBase::m_mapDelayedSrvs.count(mt::emDCS), 1u);
      EXPECT_EQ(Count("[CheckTMTSrvInfoFromApsChanges] there is a dcs_conf now!"), 1u);
      EXPECT_EQ(Count("[AddChangedSrvToList] delay EmServerType_Name[emDCS]\n"), 1u);
      // Both end: applied by the next expiry.
      logintest::SetCall(false);
      KaSetDataConf(false);
      Bus().AdvanceBy(kKaSrvDelay + kKaLate);
      Bus().RunUntilIdle();
      Svc().Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf).With(KaChanged(mt::emDCS, 1107));
      EXPECT_EQ(apstest::Read<mt::TMtDCSSvrAddr>("emMt_Cfg_DCS").port(), 1107u);
    }
    Svc().ExpectNothingElse();
    EXPECT_EQ(log_->Errors(), "");
  }
}

// A new address-server list: the client moves to its first address when the
// current APS (address, port and its priority, the position in the list) is
// not in it and no call runs; otherwise the check runs and the timer is armed.
TEST_F(KeepAliveTest, NewListWithoutTheCurrentApsMovesOnlyWhenIdle) {
  const struct {
    const char* name;
    const char* list;
    const char* first;  // stored first
    bool call;
    bool moves;
  } rows[] = {
      {"not listed", R"([{"ip": "127.0.0.2"}])", "127.0.0.2", false, true},
      {"listed at another position", R"([{"ip": "127.0.0.2", "priority": 0}, {"ip": "127.0.0.1", "priority": 1}])",
       "127.0.0.2", false, true},
      {"not listed, in a call", R"([{"ip": "127.0.0.2"}])", "127.0.0.2", true, false},
      {"listed at its position", R"([{"ip": "127.0.0.1", "priority": 0}, {"ip": "127.0.0.2", "priority": 1}])",
       "127.0.0.1", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LoginWith(std::string(R"({"keepalive": {"server_change": true, "servers": {"m_tNmsAddrInfo": {"port": 2001}},
                                           "backup_list": )") +
              row.list + "}}");
    logintest::SetCall(row.call);
    Round();
    const auto list = apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
    ASSERT_GE(list.srv_list_size(), 1);
    EXPECT_EQ(list.srv_list(0).aps_login_ip(), apstest::Ipv4(row.first));
    if (row.moves) {
      EXPECT_EQ(Count("[IsCurApsInNewApsList] something has changed CurAPS["), 1u);
      EXPECT_EQ(Count(kKaAgainLine), 0u);
      Svc().ExpectNone(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf);
      EXPECT_EQ(RoadAfter(4), "P1 L1 K1 L2");
    } else {
      Svc().Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf).With(KaChanged(mt::emNMS, 2001));
      EXPECT_EQ(Count(kKaAgainLine), 1u);
      Round();
      EXPECT_EQ(apstest::RequestRoad(aps_.Requests()), "P1 L1 K1 K1");
    }
    EXPECT_EQ(log_->Errors(), "");
  }
}

// New servers without an address-server list: the stored list is left
// empty, the servers are still checked.
TEST_F(KeepAliveTest, NullApsListLeavesTheStoredListEmpty) {
  LoginWith(R"({"keepalive": {"server_change": true, "servers": {"m_tNmsAddrInfo": {"port": 2001}},
                              "backup_list": null}})");
  ASSERT_EQ(apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size(), 1);
  Round();
  EXPECT_EQ(apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size(), 0);
  Svc().Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf).With(KaChanged(mt::emNMS, 2001));
  EXPECT_EQ(Count(kKaAgainLine), 1u);
  EXPECT_NE(log_->Errors().find("[OnApsKeepAliveNtf] m_tApsBackupList is null"), std::string::npos)
      << log_->Errors();
  EXPECT_EQ(logintest::CountOf(log_->Errors(), "\n"), 1u) << log_->Errors();
}

// ---- the keep-alive goes on

// A request that cannot start (here a URL too long for the binding): the
// keep-alive is armed again and asks after one period.
TEST_F(KeepAliveTest, RequestThatCannotStartIsTriedAgainAfterOnePeriod) {
  LoginWith("{}");
  const auto cur = apstest::Read<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS");
  mt::TMtAPSSvrAddr unusable = cur;
  unusable.set_aps_login_ip(0);
  unusable.set_ipv6(std::string(250, 'a'));
  apstest::Write("emMt_Rt_CurAPS", unusable);
  Bus().AdvanceBy(kKaPeriod + kKaLate);
  Bus().RunUntilIdle();
  EXPECT_EQ(Commands(), 1u);
  EXPECT_EQ(Count("[CMtApsKeepAlive::OnApsKeepAliveCmd] request not started, set keep_alive timer again"), 1u);
  EXPECT_NE(log_->Errors().find("[CMtApsLoginBase::SendRequest] url:https://["), std::string::npos)
      << log_->Errors();
  EXPECT_EQ(log_->Errors().find(apstest::kFakeToken), std::string::npos);

  apstest::Write("emMt_Rt_CurAPS", cur);
  Round();
  EXPECT_EQ(Commands(), 2u);
  EXPECT_EQ(apstest::RequestRoad(aps_.Requests()), "P1 L1 K1");
  EXPECT_EQ(Count(kKaAgainLine), 1u);
}

// A reply without its THttpCBParam while the request is out: the keep-alive
// is armed again and asks after one period.
TEST_F(KeepAliveTest, ReplyWithoutParamIsTriedAgainAfterOnePeriod) {
  LoginWith(R"({"hold": ["/v5/aps/keepalive"]})");
  Bus().AdvanceBy(kKaPeriod + kKaLate);
  EXPECT_EQ(RoadAfter(3), "P1 L1 K1");
  env_->PostToAps(apstest::Notify(ev::Ev_MT_ApsKeepAlive_Ntf));
  EXPECT_EQ(Count("[OnApsKeepAliveNtf] no THttpCBParam, set keep_alive timer again"), 1u);
  Bus().AdvanceBy(kKaPeriod + kKaLate);
  EXPECT_EQ(RoadAfter(4), "P1 L1 K1 K1");
  EXPECT_EQ(Commands(), 2u);
  ASSERT_EQ(aps_.Release(), 2);
  ASSERT_TRUE(Bus().RunUntil([&] { return Replies() >= 2; }, kKaWait));
  Bus().RunUntilIdle();
  EXPECT_EQ(log_->Errors(), "");
}

// A reply that arrives after the logout takes nothing in (it answers the
// ended login): the servers the logout cleared stay cleared, nothing is
// reported.
TEST_F(KeepAliveTest, ReplyAfterLogoutIsDropped) {
  LoginWith(R"({"hold": ["/v5/aps/keepalive"],
                "keepalive": {"server_change": true, "servers": {"m_tNmsAddrInfo": {"port": 2001}}}})");
  Bus().AdvanceBy(kKaPeriod + kKaLate);
  EXPECT_EQ(RoadAfter(3), "P1 L1 K1");
  Svc().Send(ev::Ev_MT_LogoutApsSvr_Cmd);
  Bus().RunUntilIdle();
  Svc().Clear();
  ASSERT_EQ(apstest::Read<mt::TMtNMSAddr>("emMt_Cfg_NMS").port(), 0u);
  ASSERT_EQ(aps_.Release(), 1);
  ASSERT_TRUE(Bus().RunUntil([&] { return Count(KaDroppedLine()) == 1; }, kKaWait));
  Bus().RunUntilIdle();
  EXPECT_EQ(apstest::Read<mt::TMtNMSAddr>("emMt_Cfg_NMS").port(), 0u);
  EXPECT_EQ(apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size(), 0);
  Svc().ExpectNone(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf);
  Bus().AdvanceBy(kKaPeriod * 2);
  Bus().RunUntilIdle();
  EXPECT_EQ(apstest::RequestRoad(aps_.Requests()), "P1 L1 K1");
  EXPECT_EQ(log_->Errors(), "");
}

// A SIP change held back in a call, then a newer one applied once the call
// has ended: the held-back one is gone, timer 29526 never writes it over
// the newer one.
TEST_F(KeepAliveTest, AnOlderHeldBackServerNeverOverwritesANewerOne) {
  LoginWith(R"({"reply": {"mt_info": {"m_dwKeepAliveDuration": 5}},
                "keepalive_script": [
                  {"server_change": true, "servers": {"m_tSipAddrInfo": {"port": 5070, "tls_port": 5061}}},
                  {"server_change": true, "servers": {"m_tSipAddrInfo": {"port": 5080, "tls_port": 5061}}}]})");
  const std::chrono::milliseconds period{5000};
  logintest::SetCall(true);
  AdvanceAndAwaitReply(period + kKaLate);
  Svc().ExpectNone(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf);
  ASSERT_EQ(CMtApsLoginBase::m_mapDelayedSrvs.count(mt::emSIP), 1u);
  logintest::SetCall(false);
  AdvanceAndAwaitReply(period + kKaLate);
  Svc().Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf).With(KaChanged(mt::emSIP, 5080));
  EXPECT_EQ(apstest::Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").port(), 5080u);
  EXPECT_TRUE(CMtApsLoginBase::m_mapDelayedSrvs.empty());
  // Past the 20 s of the timer armed by the first reply.
  for (int i = 0; i < 3; ++i) AdvanceAndAwaitReply(period + kKaLate);
  EXPECT_EQ(apstest::Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").port(), 5080u);
  EXPECT_EQ(Count("[CMtApsLoginBase::OnSrvChangeDelayTimeOut] post _SrvAddrsChanged_Ntf"), 0u);
  Svc().ExpectNothingElse();
  EXPECT_EQ(log_->Errors(), "");
}

// A new login result replaces the servers the held-back ones were compared
// with: they are dropped, timer 29526 applies nothing.
TEST_F(KeepAliveTest, ANewLoginResultDropsTheHeldBackServers) {
  LoginWith(R"({"keepalive_script": [
                  {"server_change": true, "servers": {"m_tSipAddrInfo": {"port": 5070, "tls_port": 5061}}},
                  {"m_dwErrorId": 23003}]})");
  logintest::SetCall(true);
  Round();
  ASSERT_EQ(CMtApsLoginBase::m_mapDelayedSrvs.count(mt::emSIP), 1u);
  Round();  // the error id: a new login
  EXPECT_EQ(RoadAfter(5), "P1 L1 K1 K1 L1");
  ASSERT_TRUE(Bus().RunUntil(
      [&] { return Count("[CMtApsLoginBase::SetSrvInfoFromLogin] a new login result, 1 held-back servers dropped") == 1; },
      kKaWait));
  Bus().RunUntilIdle();
  EXPECT_TRUE(CMtApsLoginBase::m_mapDelayedSrvs.empty());
  logintest::SetCall(false);
  Bus().AdvanceBy(2 * kKaSrvDelay + kKaLate);
  Bus().RunUntilIdle();
  Svc().ExpectNone(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf);
  EXPECT_EQ(apstest::Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").port(), 5060u);
  EXPECT_EQ(Count("[CMtApsLoginBase::OnSrvChangeDelayTimeOut] post _SrvAddrsChanged_Ntf"), 0u);
  EXPECT_EQ(log_->Errors(), "");
}

// A keep-alive answer still on its way when the re-login for an unreachable
// registration starts belongs to the ended login: dropped, nothing of it
// compared or reported.
TEST_F(KeepAliveTest, ReplyInFlightAtAReloginForAnUnreachableRegistrationIsDropped) {
  LoginWith(R"({"hold": ["/v5/aps/keepalive"],
                "keepalive": {"server_change": true, "servers": {"m_tNmsAddrInfo": {"port": 2001}}}})");
  Bus().AdvanceBy(kKaPeriod + kKaLate);
  EXPECT_EQ(RoadAfter(3), "P1 L1 K1");
  Svc().Send(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd, mtpbtest::Bool(true));
  Bus().RunUntilIdle();
  EXPECT_EQ(RoadAfter(4), "P1 L1 K1 L1");
  ASSERT_EQ(aps_.Release(), 1);
  ASSERT_TRUE(Bus().RunUntil([&] { return Count(KaDroppedLine()) == 1 || Replies() > 0; }, kKaWait));
  Bus().RunUntilIdle();
  EXPECT_EQ(Count(KaDroppedLine()), 1u);
  EXPECT_EQ(Replies(), 0u);
  EXPECT_EQ(apstest::Read<mt::TMtNMSAddr>("emMt_Cfg_NMS").port(), 1001u);
  Svc().ExpectNone(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf);
  EXPECT_EQ(log_->Errors(), "");
}

// Timer 29526 judges each held-back server by the busy state of its expiry:
// a data-conference server held in a data conference is applied while a
// plain call runs; the SIP server waits until the call ends.
TEST_F(KeepAliveTest, DelayTimerAppliesWhatTheBusyStateNoLongerHoldsBack) {
  LoginWith(R"({"keepalive": {"server_change": true, "servers": {"m_tSipAddrInfo": {"port": 5070, "tls_port": 5061},
                                                                  "m_tDcsAddrInfo": {"port": 1107}}}})");
  logintest::SetCall(true);
  KaSetDataConf(true);
  Round();
  Svc().ExpectNone(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf);
  ASSERT_EQ(CMtApsLoginBase::m_mapDelayedSrvs.size(), 2u);
  KaSetDataConf(false);
  Bus().AdvanceBy(kKaSrvDelay + kKaLate);
  Bus().RunUntilIdle();
  Svc().Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf).With(KaChanged(mt::emDCS, 1107));
  EXPECT_EQ(apstest::Read<mt::TMtDCSSvrAddr>("emMt_Cfg_DCS").port(), 1107u);
  EXPECT_EQ(apstest::Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").port(), 5060u);
  ASSERT_EQ(CMtApsLoginBase::m_mapDelayedSrvs.size(), 1u);
  EXPECT_EQ(CMtApsLoginBase::m_mapDelayedSrvs.count(mt::emSIP), 1u);
  logintest::SetCall(false);
  Bus().AdvanceBy(kKaSrvDelay + kKaLate);
  Bus().RunUntilIdle();
  Svc().Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf).With(KaChanged(mt::emSIP, 5070));
  EXPECT_EQ(apstest::Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").port(), 5070u);
  EXPECT_TRUE(CMtApsLoginBase::m_mapDelayedSrvs.empty());
  Svc().ExpectNothingElse();
  EXPECT_EQ(log_->Errors(), "");
}

// The check on the logged-in client's servers: the compared fields (address,
// port, Domain, TLS port), the order of the servers in the report, the
// servers skipped without their protocol and those held back in a call.
TEST_F(KeepAliveTest, ServerCheckComparesItsFieldsAndReportsInItsOrder) {
  LoginWith("{}");
  CMtApsLoginBase* main = ApsMainLogin();
  ASSERT_NE(main, nullptr);
  const mt::TMTSrvInfoFromAps old = CMtApsLoginBase::m_tSrvInfoFromAps;
  using Field = mt::TMTServerAddress* (mt::TMTSrvInfoFromAps::*)();
  const Field all[] = {
      &mt::TMTSrvInfoFromAps::mutable_nms,     &mt::TMTSrvInfoFromAps::mutable_nts,
      &mt::TMTSrvInfoFromAps::mutable_sus,     &mt::TMTSrvInfoFromAps::mutable_plat_api,
      &mt::TMTSrvInfoFromAps::mutable_meeting, &mt::TMTSrvInfoFromAps::mutable_xmpp,
      &mt::TMTSrvInfoFromAps::mutable_ntp,     &mt::TMTSrvInfoFromAps::mutable_vrs,
      &mt::TMTSrvInfoFromAps::mutable_dcs,     &mt::TMTSrvInfoFromAps::mutable_sip,
      &mt::TMTSrvInfoFromAps::mutable_nonh323, &mt::TMTSrvInfoFromAps::mutable_stdh323,
      &mt::TMTSrvInfoFromAps::mutable_ns,      &mt::TMTSrvInfoFromAps::mutable_kis,
      &mt::TMTSrvInfoFromAps::mutable_webrtc,  &mt::TMTSrvInfoFromAps::mutable_csv,
      &mt::TMTSrvInfoFromAps::mutable_weibo,
  };
  const auto changeAll = [&](mt::TMTSrvInfoFromAps* n) {
    for (const Field f : all) (n->*f)()->set_port((n->*f)()->port() + 100);
  };
  const std::vector<int> inOrder = {mt::emNMS,     mt::emNTS,  mt::emSUS,     mt::emNiPlatform, mt::emNiMeeting,
                                    mt::emXNU,     mt::emNTP,  mt::emVRS,     mt::emDCS,        mt::emSIP,
                                    mt::emNonH323, mt::emStdH323, mt::emNS,   mt::emKIS,        mt::emWebRtc};
  const struct {
    const char* name;
    std::function<void(mt::TMTSrvInfoFromAps*)> change;
    uint32_t support;  // emMt_Rt_SupportConfProtocol: 1 RTC, 2 SIP, 4 H.323
    bool call;
    std::vector<int> reported;
    std::vector<int> held;
  } rows[] = {
      {"tls_port only", [](mt::TMTSrvInfoFromAps* n) { n->mutable_sus()->set_tls_port(1203); }, 7, false,
       {mt::emSUS}, {}},
      {"Domain only", [](mt::TMTSrvInfoFromAps* n) { n->mutable_nms()->set_domain("nms.fake"); }, 7, false,
       {mt::emNMS}, {}},
      {"sino_tls_port only", [](mt::TMTSrvInfoFromAps* n) { n->mutable_sip()->set_sino_tls_port(5062); }, 7, false,
       {}, {}},
      {"priority only", [](mt::TMTSrvInfoFromAps* n) { n->mutable_nms()->set_priority(3); }, 7, false, {}, {}},
      {"every server", changeAll, 7, false, inOrder, {}},
      {"SIP not supported", changeAll, 5, false,
       {mt::emNMS, mt::emNTS, mt::emSUS, mt::emNiPlatform, mt::emNiMeeting, mt::emXNU, mt::emNTP, mt::emVRS,
        mt::emDCS, mt::emNonH323, mt::emStdH323, mt::emNS, mt::emKIS, mt::emWebRtc},
       {}},
      {"in a call", changeAll, 7, true,
       {mt::emNMS, mt::emNTS, mt::emSUS, mt::emNiPlatform, mt::emNiMeeting, mt::emXNU, mt::emNTP, mt::emVRS,
        mt::emDCS, mt::emNS, mt::emKIS, mt::emWebRtc},
       {mt::emSIP, mt::emNonH323, mt::emStdH323}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CMtApsLoginBase::m_tSrvInfoFromAps = old;
    CMtApsLoginBase::m_mapDelayedSrvs.clear();
    apstest::Write("emMt_Rt_SupportConfProtocol", mtpbtest::U32(row.support));
    logintest::SetCall(row.call);
    mt::TMTSrvInfoFromAps now = old;
    row.change(&now);
    EXPECT_EQ(main->CheckTMTSrvInfoFromApsChanges(now), !row.reported.empty());
    EXPECT_EQ(KaKinds(main->m_tChangedSrvs), row.reported);
    std::vector<int> held;
    for (const auto& [kind, addr] : CMtApsLoginBase::m_mapDelayedSrvs) held.push_back(static_cast<int>(kind));
    EXPECT_EQ(held, row.held);
    EXPECT_EQ(main->m_wBusyState, 0u);
  }
  CMtApsLoginBase::m_mapDelayedSrvs.clear();
  logintest::SetCall(false);
  EXPECT_EQ(log_->Errors(), "");
}

}  // namespace keepalive_test
