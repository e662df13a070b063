// The diagnose module's network diagnosis at the bus, with the real service,
// a fake desktop side and a fake network component that runs the pings: the
// four steps (gateway, internet walk, DNS, address servers with automatic
// selection on and off), the probes' bodies and the addresses they take
// from the network and server settings, the debug toggle and its list,
// stopping between a probe and its result, results nobody waits for, the
// probe lists' settings (read at each start), and each step's time-out on
// the manual clock (nothing in this system answers the pings) with the late
// and lost results around it.

#include <arpa/inet.h>

#include <chrono>
#include <initializer_list>
#include <set>
#include <vector>

#include <log4cplus/logger.h>

#include "diag_env.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice_commands.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structnet.pb.h"
#include "zurtest/scoped_env.h"

namespace diag_net_test {
namespace {

using diagtest::Ip;
using mtbustest::Expectation;
using mtbustest::FakePeer;
using mtpbtest::Bool;
using std::chrono::milliseconds;
using svctest::WriteKey;

const uint32_t kServiceIid = MtAppInsId(kMtServiceApp);
constexpr char kProbes[] = "MTSTACK_DIAG_INTERNET_PROBES";
constexpr char kProbesDebug[] = "MTSTACK_DIAG_INTERNET_PROBES_DEBUG";

// Step numbers of probes and notifications.
enum : uint32_t { kLan = 0, kInternet = 1, kDns = 2, kServer = 3 };

mt::TPingTestParam Param(const std::string& address, uint32_t step) {
  mt::TPingTestParam param;
  param.set_dst_info(address);
  param.set_userid(step);
  param.mutable_ping_option()->set_packagesize(64);
  param.mutable_ping_option()->set_timeout(5);
  param.mutable_ping_option()->set_ttl(128);
  param.mutable_ping_option()->set_count(1);
  return param;
}

// A result as the network component gives it: a reply with its TTL and
// round trip, or a failure of that kind.
mt::TPingResult Result(mt::EmPingErrcode code, uint32_t userid) {
  mt::TPingResult result;
  result.set_ping_errcode(code);
  result.set_userid(userid);
  const bool reply = code == mt::emPingReply;
  result.set_ttl(reply ? 57 : 0);
  result.set_trip_time(reply ? 12 : 0);
  result.set_error_type(reply ? 0 : 1);
  result.set_error_code(reply ? 0 : static_cast<uint32_t>(code));
  return result;
}

mt::TServerTestResult StepResult(uint32_t step, bool ok) {
  mt::TServerTestResult result;
  result.set_userid(step);
  result.set_isok(ok);
  return result;
}

// Both cards with addresses of their own: eth1 on 192.168.1.x, eth2 on
// 10.2.0.x; the static gateway .1, the DHCP one .254, the static DNS
// server .53, the DHCP one .253.
mt::TEthnetCardInfo Card(uint32_t a, uint32_t b, uint32_t c, bool ipDhcp, bool dnsDhcp) {
  mt::TEthnetCardInfo card;
  card.set_enable_ip_dhcp(ipDhcp);
  card.set_static_ip(Ip(a, b, c, 20));
  card.set_static_gateway_ip(Ip(a, b, c, 1));
  card.set_dhcp_ip(Ip(a, b, c, 120));
  card.set_dhcp_gateway(Ip(a, b, c, 254));
  card.set_enable_dns_dhcp(dnsDhcp);
  card.set_static_dns(Ip(a, b, c, 53));
  card.set_dhcp_dns(Ip(a, b, c, 253));
  return card;
}

void StoreEthnet(uint32_t curCard, bool ipDhcp, bool dnsDhcp) {
  mt::TEthnetCfg cfg;
  cfg.set_cur_cardid(curCard);
  *cfg.mutable_eth1() = Card(192, 168, 1, ipDhcp, dnsDhcp);
  *cfg.mutable_eth2() = Card(10, 2, 0, ipDhcp, dnsDhcp);
  WriteKey("emHD_Cfg_EthnetCfg", cfg);
}

// Address servers 203.0.113.1 ... n.
void StoreApsList(bool autoSelect, uint32_t curIndex, uint32_t servers) {
  mt::TMtAPSSvrList list;
  list.set_is_auto_select(autoSelect);
  list.set_cur_index(curIndex);
  for (uint32_t i = 1; i <= servers; ++i) {
    mt::TMtAPSSvr* svr = list.add_srv_addr_list();
    svr->set_domain("aps" + std::to_string(i) + ".example.org");
    svr->set_aps_login_ip(Ip(203, 0, 113, i));
    svr->set_port(60090);
  }
  WriteKey("emMt_Cfg_APSList", list);
}

std::string Server(uint32_t i) { return "203.0.113." + std::to_string(i); }

struct NetOptions {
  std::optional<std::string> probes{};       // MTSTACK_DIAG_INTERNET_PROBES
  std::optional<std::string> probesDebug{};  // MTSTACK_DIAG_INTERNET_PROBES_DEBUG
};

// The service with the desktop side and the network component; the probe
// settings as given (unset otherwise; they are read at each start of a
// diagnosis).
class NetEnv : public diagtest::DiagEnv {
 public:
  explicit NetEnv(const NetOptions& options = {}) {
    if (options.probes) settings_.Set(kProbes, *options.probes);
    if (options.probesDebug) settings_.Set(kProbesDebug, *options.probesDebug);
    net = Bus().Fake("netcomp");
    ui.Subscribe({ev::Ev_MT_BLL_Diagnose_ServerTest_Ntf});
    net.Subscribe({ev::Ev_MT_BLL_NET_PingTest_Req});
    Bus().RunUntilIdle();
  }
  // The switch is the process's: off again for the next test.
  ~NetEnv() { Debug(0); }

  // Every log record and, apart, those of INFO and up, the module's own
  // included, while the object lives (svctest::LevelLogCapture).
  class LevelLog : public svctest::LevelLogCapture {
   public:
    LevelLog(NetEnv& env, const std::string& file) : LevelLogCapture(env.Fixture().Base() + "/" + file) {
      mtLogRegModule("MDL_DIAGNOSE", "mtservice", 0);
    }
  };

  // The debug switch and the message trace through their shell commands
  // (each posts to the service's task).
  void Debug(uint32_t on) {
    (void)mtservicediagnosedebug(on);
    Bus().RunUntilIdle();
  }
  void Trace() {
    (void)mtservicemsgtrace(1);
    Bus().RunUntilIdle();
  }
  // The desktop's start (true) or stop (false) command.
  void Command(bool start) { ui.Send(ev::Ev_MT_BLL_Diagnose_ServerTest_Cmd, Bool(start)); }
  // The next probe: from the service, a request without a path, for that
  // address and step.
  Expectation Probe(const std::string& address, uint32_t step) {
    SCOPED_TRACE(address);
    return net.Expect(ev::Ev_MT_BLL_NET_PingTest_Req)
        .From(kServiceIid)
        .WithPath({})
        .WithBodyCount(1)
        .With(Param(address, step));
  }
  // The next probe whatever its address (checked otherwise as above); its
  // address.
  std::string AnyProbe(uint32_t step, Expectation* out) {
    *out = net.Expect(ev::Ev_MT_BLL_NET_PingTest_Req).From(kServiceIid).WithBodyCount(1);
    const auto* param = out->Found() ? out->Msg().GetBody<mt::TPingTestParam>(0) : nullptr;
    if (param == nullptr) {
      ADD_FAILURE() << "no probe";
      return {};
    }
    EXPECT_EQ(param->userid(), step);
    mt::TPingTestParam want = Param(param->dst_info(), step);
    EXPECT_EQ(param->SerializeAsString(), want.SerializeAsString()) << mtbustest::DescribeWhole(*param);
    return param->dst_info();
  }
  // The network component answers the probe (its userid echoed).
  void Answer(const Expectation& probe, mt::EmPingErrcode code) {
    ASSERT_TRUE(probe.Found());
    const auto* param = probe.Msg().GetBody<mt::TPingTestParam>(0);
    ASSERT_NE(param, nullptr);
    const mt::TPingResult result = Result(code, param->userid());
    net.Reply(probe, ev::Ev_MT_BLL_NET_PingTestResult_Rsp, {result});
    Bus().RunUntilIdle();
  }
  void Answer(const Expectation& probe, bool ok) { Answer(probe, ok ? mt::emPingReply : mt::emPingTimeout); }
  // The step's outcome at the desktop side.
  void ExpectOutcome(uint32_t step, bool ok) {
    SCOPED_TRACE(testing::Message() << "outcome " << step << " " << ok);
    ui.Expect(ev::Ev_MT_BLL_Diagnose_ServerTest_Ntf).From(kServiceIid).WithBodyCount(1).With(StepResult(step, ok));
  }
  void ExpectQuiet() {
    DiagEnv::ExpectQuiet();
    net.ExpectNothingElse();
  }
  // Start, then the gateway answers: the internet walk is next.
  void PastGateway(const std::string& gateway) {
    Command(true);
    Answer(Probe(gateway, kLan), true);
    ExpectOutcome(kLan, true);
  }
  // Start, then the gateway 192.168.1.1 and the first internet address
  // answer: the DNS probe is out.
  Expectation ToDns(const std::string& internet, const std::string& dns) {
    PastGateway("192.168.1.1");
    Answer(Probe(internet, kInternet), true);
    ExpectOutcome(kInternet, true);
    return Probe(dns, kDns);
  }

 private:
  zurtest::ScopedEnv settings_{{}, {kProbes, kProbesDebug}};

 public:
  FakePeer net;
};

// A short internet list for the walks.
const NetOptions kShortList{.probes = "192.0.2.10,198.51.100.20"};

// ---------------------------------------------------------------- the gateway and DNS steps

// The probed gateway and DNS server: eth2 when cur_cardid is 1, else eth1;
// DHCP's address when its flag is on, else the static one.
TEST(DiagNet, GatewayAndDnsComeFromTheCardInUse) {
  struct Row {
    uint32_t card;
    bool ipDhcp, dnsDhcp;
    const char* gateway;
    const char* dns;
  };
  const Row rows[] = {
      {0, false, false, "192.168.1.1", "192.168.1.53"},
      {2, true, true, "192.168.1.254", "192.168.1.253"},
      {1, false, false, "10.2.0.1", "10.2.0.53"},
      {1, true, false, "10.2.0.254", "10.2.0.53"},
      {1, false, true, "10.2.0.1", "10.2.0.253"},
  };
  NetEnv env(kShortList);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.card << r.ipDhcp << r.dnsDhcp);
    StoreEthnet(r.card, r.ipDhcp, r.dnsDhcp);
    env.PastGateway(r.gateway);
    env.Answer(env.Probe("192.0.2.10", kInternet), true);
    env.ExpectOutcome(kInternet, true);
    // A DNS failure ends the diagnosis.
    env.Answer(env.Probe(r.dns, kDns), mt::emPingNetUnreach);
    env.ExpectOutcome(kDns, false);
    env.ExpectQuiet();
  }
}

// Nothing stored: the all-zero address is probed.
TEST(DiagNet, WithoutNetworkSettingsTheZeroAddressIsProbed) {
  NetEnv env(kShortList);
  env.PastGateway("0.0.0.0");
  env.Answer(env.Probe("192.0.2.10", kInternet), true);
  env.ExpectOutcome(kInternet, true);
  env.Answer(env.Probe("0.0.0.0", kDns), true);
  env.ExpectOutcome(kDns, true);
  env.ExpectQuiet();  // no address-server list: none selected
}

// Every failure code of the gateway ends the diagnosis with one {0, false}
// and no internet probe.
TEST(DiagNet, GatewayFailureEndsWithoutAnInternetProbe) {
  NetEnv env(kShortList);
  StoreEthnet(0, false, false);
  for (const mt::EmPingErrcode code : {mt::emPingTimeout, mt::emPingError, mt::emPingNetUnreach}) {
    SCOPED_TRACE(code);
    env.Command(true);
    env.Answer(env.Probe("192.168.1.1", kLan), code);
    env.ExpectOutcome(kLan, false);
    env.ExpectQuiet();
    EXPECT_EQ(NetEnv::Module()->m_bStartServerTest, 0u);
    EXPECT_EQ(NetEnv::Module()->m_emPingType, 0u);
  }
}

// ---------------------------------------------------------------- the internet walk

// The walk goes through the list in order without notifying, and ends with
// {1, false} after the last; the next start walks from the beginning again.
TEST(DiagNet, InternetWalkTriesEveryAddressOfTheSetting) {
  NetEnv env({.probes = "192.0.2.10, not-an-ip,198.51.100.20,1.2.3.4.5,203.0.113.200,,300.1.1.1,"});
  StoreEthnet(0, false, false);
  for (int run = 0; run < 2; ++run) {
    env.PastGateway("192.168.1.1");
    for (const char* address : {"192.0.2.10", "198.51.100.20", "203.0.113.200"}) {
      env.Answer(env.Probe(address, kInternet), false);
    }
    env.ExpectOutcome(kInternet, false);
    env.ExpectQuiet();
  }
}

// The second address answers: success ends the walk, the DNS step follows.
TEST(DiagNet, InternetSuccessAfterAFailureGoesOnToDns) {
  NetEnv env(kShortList);
  StoreEthnet(0, false, false);
  NetEnv::LevelLog log(env, "diag_walk.log");
  env.PastGateway("192.168.1.1");
  env.Answer(env.Probe("192.0.2.10", kInternet), false);
  env.Answer(env.Probe("198.51.100.20", kInternet), true);
  env.ExpectOutcome(kInternet, true);
  env.Probe("192.168.1.53", kDns);
  env.ExpectQuiet();
  log.Stop();
  const std::string info = log.InfoUp();
  for (const char* line : {
           "[CMtServiceDiagnoseHandler::OnDiagnoseServerTestCmd] pcMtMsg(0x",
           "[CMtServiceDiagnoseHandler::OnDiagnoseLANCmd]",
           "[CMtServiceDiagnoseHandler::OnNetPingTestReq] achAddress(192.168.1.1), m_bStartServerTest(1)",
           "[CMtServiceDiagnoseHandler::OnNetPingTestRsp] Beg, m_emPingType(1)",
           "[CMtServiceDiagnoseHandler::OnNetPingTestRsp] End",
           "[CMtServiceDiagnoseHandler::OnDiagnoseInternetCmd] s_nInternetIpNumber(2), m_nInternetIpIndex(0)\n",
           "[CMtServiceDiagnoseHandler::OnDiagnoseInternetCmd] s_nInternetIpNumber(2), m_nInternetIpIndex(1)\n",
           "[CMtServiceDiagnoseHandler::OnNetPingTestReq ] achAddress(198.51.100.20), m_bStartServerTest(1)",
           "[CMtServiceDiagnoseHandler::OnNetPingTestRsp] Beg, m_emPingType(2)",
           "[CMtServiceDiagnoseHandler::OnDiagnoseDNSCmd]",
           "[CMtServiceDiagnoseHandler::OnNetPingTestReq] achAddress(192.168.1.53), m_bStartServerTest(1)",
       }) {
    EXPECT_NE(info.find(line), std::string::npos) << line;
  }
}

bool IsPublicUnicast(const std::string& text) {
  in_addr addr{};
  if (text.size() > 15 || inet_pton(AF_INET, text.c_str(), &addr) != 1) return false;
  const uint32_t h = ntohl(addr.s_addr);
  struct Net {
    uint32_t base, bits;
  };
  const Net reserved[] = {{0x00000000, 8},  {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8},
                          {0xA9FE0000, 16}, {0xAC100000, 12}, {0xC0000000, 24}, {0xC0000200, 24},
                          {0xC0A80000, 16}, {0xC6120000, 15}, {0xC6336400, 24}, {0xCB007100, 24},
                          {0xE0000000, 3}};
  for (const Net& n : reserved) {
    if ((h >> (32 - n.bits)) == (n.base >> (32 - n.bits))) return false;
  }
  return true;
}

// Without the setting every address of the built-in list fails in turn:
// 135 distinct public addresses, a public DNS server first, then {1, false}.
TEST(DiagNet, TheBuiltInListIs135PublicAddressesLedByAPublicResolver) {
  NetEnv env;
  StoreEthnet(0, false, false);
  env.PastGateway("192.168.1.1");
  std::vector<std::string> probed;
  for (int i = 0; i < 135; ++i) {
    Expectation probe;
    probed.push_back(env.AnyProbe(kInternet, &probe));
    env.Answer(probe, false);
  }
  env.ExpectOutcome(kInternet, false);
  env.ExpectQuiet();
  ASSERT_EQ(probed.size(), 135u);
  EXPECT_EQ(std::set<std::string>(probed.begin(), probed.end()).size(), 135u);
  for (const std::string& address : probed) EXPECT_TRUE(IsPublicUnicast(address)) << address;
  const std::set<std::string> resolvers = {"8.8.8.8", "8.8.4.4", "1.1.1.1", "1.0.0.1", "9.9.9.9", "208.67.222.222"};
  EXPECT_EQ(resolvers.count(probed.front()), 1u) << probed.front();
}

// The lists are read at each start of a diagnosis: a changed setting counts
// from the next start on, not within a running walk.
TEST(DiagNet, TheListsAreReadAtEachStart) {
  NetEnv env(kShortList);
  StoreEthnet(0, false, false);
  auto walk = [&env](std::initializer_list<const char*> addresses) {
    env.PastGateway("192.168.1.1");
    for (const char* address : addresses) env.Answer(env.Probe(address, kInternet), false);
    env.ExpectOutcome(kInternet, false);
    env.ExpectQuiet();
  };
  walk({"192.0.2.10", "198.51.100.20"});
  {
    zurtest::ScopedEnv later({{kProbes, "203.0.113.77"}});
    walk({"203.0.113.77"});
    // Changed during a walk: the walk keeps its list.
    env.PastGateway("192.168.1.1");
    zurtest::ScopedEnv during({{kProbes, "192.0.2.99,192.0.2.98"}});
    env.Answer(env.Probe("203.0.113.77", kInternet), false);
    env.ExpectOutcome(kInternet, false);
    env.ExpectQuiet();
  }
  walk({"192.0.2.10", "198.51.100.20"});  // unset again: the test's own setting
}

// The setting's entries: every ASCII white space around an entry trimmed;
// a bad entry skipped and named in a WARN line, its unprintable bytes
// escaped and cut; at most 1024 entries read (one WARN line for the rest).
// A setting without a usable entry, and an empty one, leave the built-in
// list. The list's count is in the step's log line.
TEST(DiagNet, SettingEntriesAreTrimmedSkippedEscapedAndCapped) {
  std::string many;
  for (uint32_t i = 0; i < 1030; ++i) {
    many += "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) + ",";
  }
  struct Row {
    const char* what;
    std::string value;
    std::string first;                // the first address probed ("": any, of the built-in list)
    uint32_t count;                   // the list's count in the step's line
    std::vector<std::string> warned;  // parts of WARN lines (none: no entry skipped)
    std::vector<std::string> unseen;  // not in any line
  };
  const Row rows[] = {
      {"empty", "", "", 135, {}, {}},
      {"nothing usable", "example.org,1.2.3,0x01020304", "", 135,
       {": entry \"example.org\" skipped", ": entry \"1.2.3\" skipped", ": entry \"0x01020304\" skipped"}, {}},
      {"one digit too many", "255.255.255.2555", "", 135, {": entry \"255.255.255.2555\" skipped"}, {}},
      {"trimmed, escaped", "\t\n 192.0.2.10\r\v\f, bad\x01\x7f\\x\n,198.51.100.20 \n", "192.0.2.10", 2,
       {": entry \"bad\\x01\\x7f\\x5cx\" skipped"}, {}},
      {"cut", std::string(100, 'a') + "\x02" + ",192.0.2.10", "192.0.2.10", 1,
       {": entry \"" + std::string(64, 'a') + "...\" skipped"}, {std::string(65, 'a'), "\x02"}},
      {"capped", many, "10.1.0.1", 1024, {": more than 1024 entries, the rest is ignored"}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    NetEnv env({.probes = r.value});
    NetEnv::LevelLog log(env, "diag_entries.log");
    env.PastGateway("0.0.0.0");
    if (r.first.empty()) {
      Expectation probe;
      (void)env.AnyProbe(kInternet, &probe);
    } else {
      env.Probe(r.first, kInternet);
    }
    env.ExpectQuiet();
    log.Stop();
    const std::string info = log.InfoUp();
    EXPECT_NE(info.find("s_nInternetIpNumber(" + std::to_string(r.count) + "), m_nInternetIpIndex(0)"),
              std::string::npos);
    for (const std::string& part : r.warned) {
      EXPECT_NE(info.find(std::string(kProbes) + part), std::string::npos) << part << "\n" << info;
    }
    if (r.warned.empty()) {
      EXPECT_EQ(info.find("skipped"), std::string::npos);
    }
    for (const std::string& part : r.unseen) EXPECT_EQ(info.find(part), std::string::npos) << part;
    size_t capLines = 0;
    for (size_t at = info.find("more than"); at != std::string::npos; at = info.find("more than", at + 1)) ++capLines;
    EXPECT_EQ(capLines, r.count == 1024 ? 1u : 0u);
  }
}

// ---------------------------------------------------------------- the address servers

// After DNS: automatic selection walks the servers (failures without a
// notification) up to the first success or the last server; without it
// only the server at cur_index is probed and its result ends.
TEST(DiagNet, AddressServersWithAndWithoutAutomaticSelection) {
  struct Row {
    bool autoSelect;
    uint32_t curIndex;
    std::vector<bool> answers;  // the servers probed, in order, and their results
    std::vector<uint32_t> probed;
    bool ok;
  };
  const Row rows[] = {
      {true, 0, {false, false, true}, {1, 2, 3}, true},
      {true, 2, {false, false, false}, {1, 2, 3}, false},
      {true, 0, {true}, {1}, true},
      {false, 1, {false}, {2}, false},
      {false, 2, {true}, {3}, true},
      {false, 0, {true}, {1}, true},
  };
  NetEnv env(kShortList);
  StoreEthnet(0, false, false);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.autoSelect << " " << r.curIndex << " " << r.answers.size());
    StoreApsList(r.autoSelect, r.curIndex, 3);
    env.Answer(env.ToDns("192.0.2.10", "192.168.1.53"), true);
    env.ExpectOutcome(kDns, true);
    for (size_t i = 0; i < r.probed.size(); ++i) {
      env.Answer(env.Probe(Server(r.probed[i]), kServer), r.answers[i]);
      if (i + 1 < r.probed.size()) {
        env.Bus().RunUntilIdle();
        env.ui.ExpectNone(ev::Ev_MT_BLL_Diagnose_ServerTest_Ntf);
      }
    }
    env.ExpectOutcome(kServer, r.ok);
    env.ExpectQuiet();
    EXPECT_EQ(NetEnv::Module()->m_bStartServerTest, 0u);
  }
}

// No server to probe (automatic selection over an empty list, cur_index
// beyond the list): no probe goes out, and the step fails when its time is
// up.
TEST(DiagNet, NoServerToProbeFailsTheStepAfterItsTime) {
  struct Row {
    bool autoSelect;
    uint32_t curIndex, servers;
  };
  const Row rows[] = {{true, 0, 0}, {false, 3, 3}, {false, 0, 0}};
  NetEnv env(kShortList);
  StoreEthnet(0, false, false);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.autoSelect << " " << r.curIndex << " " << r.servers);
    StoreApsList(r.autoSelect, r.curIndex, r.servers);
    env.Answer(env.ToDns("192.0.2.10", "192.168.1.53"), true);
    env.ExpectOutcome(kDns, true);
    env.Bus().AdvanceBy(milliseconds(9900));
    env.ExpectQuiet();
    env.Bus().AdvanceBy(milliseconds(200));
    env.ExpectOutcome(kServer, false);
    env.ExpectQuiet();
  }
}

// ---------------------------------------------------------------- debug mode

// With the debug switch on each command toggles the run flag whatever its
// body says, and the internet step walks the two internal addresses.
TEST(DiagNet, DebugModeTogglesAndWalksTheInternalList) {
  NetEnv env;
  StoreEthnet(0, false, false);
  env.Debug(1);
  env.Command(false);  // on
  env.Answer(env.Probe("192.168.1.1", kLan), true);
  env.ExpectOutcome(kLan, true);
  env.Answer(env.Probe("10.67.16.10", kInternet), false);
  env.Answer(env.Probe("10.67.16.11", kInternet), false);
  env.ExpectOutcome(kInternet, false);  // at most two
  env.ExpectQuiet();

  env.Command(false);  // on again (the end cleared the flag)
  const Expectation lan = env.Probe("192.168.1.1", kLan);
  env.Command(true);  // off
  env.ExpectQuiet();
  env.Answer(lan, true);  // still notified, nothing further
  env.ExpectOutcome(kLan, true);
  env.ExpectQuiet();
  EXPECT_EQ(NetEnv::Module()->m_bStartServerTest, 0u);
}

// The debug list from its setting.
TEST(DiagNet, DebugListFromItsSetting) {
  NetEnv env({.probes = "192.0.2.10", .probesDebug = "172.16.5.5,bad"});
  StoreEthnet(0, false, false);
  env.Debug(1);
  env.PastGateway("192.168.1.1");
  env.Answer(env.Probe("172.16.5.5", kInternet), false);
  env.ExpectOutcome(kInternet, false);
  env.ExpectQuiet();
}

// ---------------------------------------------------------------- stop, and results nobody waits for

// A stop between a probe and its result: the result is still notified and
// no further probe goes out, whether it succeeded or not; no time-out
// follows.
TEST(DiagNet, StopBetweenProbeAndResult) {
  NetEnv env(kShortList);
  StoreEthnet(0, false, false);
  StoreApsList(true, 0, 2);
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    env.Command(true);
    const Expectation lan = env.Probe("192.168.1.1", kLan);
    env.Command(false);
    env.Bus().RunUntilIdle();
    env.Answer(lan, ok);
    env.ExpectOutcome(kLan, ok);
    env.Bus().AdvanceBy(milliseconds(20000));
    env.ExpectQuiet();
  }
  // In a later step: the DNS result, then nothing.
  const Expectation dns = env.ToDns("192.0.2.10", "192.168.1.53");
  env.Command(false);
  env.Answer(dns, true);
  env.ExpectOutcome(kDns, true);
  env.Bus().AdvanceBy(milliseconds(20000));
  env.ExpectQuiet();
}

// Results once the diagnosis has ended (replies to its gateway probe), and
// results without a usable body, are not processed: the handler returns 0
// (the trace shows no "Leaving" line) and nothing is posted; a result
// carries the "not process" line.
TEST(DiagNet, ResultsNobodyWaitsForReturnZero) {
  NetEnv env(kShortList);
  StoreEthnet(0, false, false);
  env.Trace();
  env.Command(true);
  const Expectation lan = env.Probe("192.168.1.1", kLan);
  env.Answer(lan, mt::emPingError);
  env.ExpectOutcome(kLan, false);  // ended
  struct Row {
    const char* what;
    std::optional<mt::TPingResult> ping;
    std::optional<mt::TU32> other;
    bool notProcess;
  };
  const Row rows[] = {
      {"ended, a reply", Result(mt::emPingReply, kLan), std::nullopt, true},
      {"ended, a failure of another step", Result(mt::emPingTimeout, kServer), std::nullopt, true},
      {"no body", std::nullopt, std::nullopt, false},
      {"another body type", std::nullopt, mtpbtest::U32(0), false},
  };
  const std::string name = ev::Ev_MT_BLL_NET_PingTestResult_Rsp;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    NetEnv::LevelLog log(env, "diag_nobody.log");
    if (r.ping) {
      env.net.Reply(lan, name, {*r.ping});
    } else if (r.other) {
      env.net.Reply(lan, name, {*r.other});
    } else {
      env.net.Reply(lan, name);
    }
    env.ExpectQuiet();
    log.Stop();
    const std::string info = log.InfoUp();
    EXPECT_NE(info.find("********** " + name + " Coming **********"), std::string::npos) << info;
    EXPECT_EQ(info.find("********** " + name + " Leaving **********"), std::string::npos) << info;
    EXPECT_NE(info.find("[CMtServiceDiagnoseHandler::OnNetPingTestRsp] Beg, m_emPingType(0)"), std::string::npos);
    EXPECT_EQ(info.find("[CMtServiceDiagnoseHandler::OnNetPingTestRsp] not process") != std::string::npos,
              r.notProcess);
  }
  // The body-less start command stops.
  env.ui.Send(ev::Ev_MT_BLL_Diagnose_ServerTest_Cmd);
  env.ExpectQuiet();
  EXPECT_EQ(NetEnv::Module()->m_bStartServerTest, 0u);
}

// Probing while the diagnosis does not run sends nothing: 0, and the
// address text in the log (the text form cut to 16 characters).
TEST(DiagNet, ProbesWhileNotRunningSendNothing) {
  NetEnv env;
  NetEnv::LevelLog log(env, "diag_probe.log");
  // No message asks for a single probe: the calls run while the service
  // is idle, the test thread pumping.
  CMtServiceDiagnoseHandler* diag = NetEnv::Module();
  const std::vector<uint32_t> sent = env.Bus().Call([&] {
    return std::vector<uint32_t>{diag->OnNetPingTestReq(Ip(172, 20, 3, 254), kLan),
                                 diag->OnNetPingTestReq("123.123.123.123.45678", kInternet),
                                 diag->OnNetPingTestReq(Ip(0, 0, 0, 0), kDns)};
  });
  EXPECT_EQ(sent, (std::vector<uint32_t>{0, 0, 0}));
  env.ExpectQuiet();
  log.Stop();
  const std::string info = log.InfoUp();
  EXPECT_NE(info.find("[CMtServiceDiagnoseHandler::OnNetPingTestReq] achAddress(172.20.3.254), m_bStartServerTest(0)"),
            std::string::npos);
  EXPECT_NE(
      info.find("[CMtServiceDiagnoseHandler::OnNetPingTestReq ] achAddress(123.123.123.123.), m_bStartServerTest(0)"),
      std::string::npos);
  EXPECT_NE(info.find("achAddress(0.0.0.0), m_bStartServerTest(0)"), std::string::npos);
}

// ---------------------------------------------------------------- the step time-out

// 10 s without a result count as a failure of the step; the diagnosis goes
// on as for one. A late result afterwards changes nothing.
TEST(DiagNet, AStepWithoutAResultFailsAfterTenSeconds) {
  NetEnv env(kShortList);
  StoreEthnet(0, false, false);
  StoreApsList(true, 0, 2);

  // The gateway: the diagnosis ends; the late reply is not processed.
  env.Command(true);
  const Expectation lan = env.Probe("192.168.1.1", kLan);
  env.Bus().AdvanceBy(milliseconds(9900));
  env.ExpectQuiet();
  env.Bus().AdvanceBy(milliseconds(200));
  env.ExpectOutcome(kLan, false);
  env.ExpectQuiet();
  env.Answer(lan, true);
  env.ExpectQuiet();

  // The internet walk: the next address after the time-out; the first's
  // late reply stands for the second's (the same question: is the internet
  // reached).
  env.PastGateway("192.168.1.1");
  const Expectation first = env.Probe("192.0.2.10", kInternet);
  env.Bus().AdvanceBy(milliseconds(10100));
  const Expectation second = env.Probe("198.51.100.20", kInternet);
  env.ExpectQuiet();
  env.Answer(first, true);
  env.ExpectOutcome(kInternet, true);

  // DNS awaited: the internet step's other result is not its result.
  const Expectation dns = env.Probe("192.168.1.53", kDns);
  env.Answer(second, false);
  env.ExpectQuiet();
  env.Answer(dns, true);
  env.ExpectOutcome(kDns, true);

  // The servers: the first times out (no notification), the second's
  // time-out ends the diagnosis.
  env.Probe(Server(1), kServer);
  env.Bus().AdvanceBy(milliseconds(10100));
  const Expectation last = env.Probe(Server(2), kServer);
  env.ExpectQuiet();
  env.Bus().AdvanceBy(milliseconds(10100));
  env.ExpectOutcome(kServer, false);
  env.Answer(last, true);
  env.Bus().AdvanceBy(milliseconds(20000));
  env.ExpectQuiet();
}

// Every probe gets its own 10 s: results in time restart the count.
TEST(DiagNet, EachProbeGetsItsOwnTime) {
  NetEnv env(kShortList);
  StoreEthnet(0, false, false);
  env.Command(true);
  const Expectation lan = env.Probe("192.168.1.1", kLan);
  env.Bus().AdvanceBy(milliseconds(9000));
  env.Answer(lan, true);
  env.ExpectOutcome(kLan, true);
  env.Probe("192.0.2.10", kInternet);
  env.Bus().AdvanceBy(milliseconds(9000));
  env.ExpectQuiet();  // 18 s since the start: the second probe's own time runs
  env.Bus().AdvanceBy(milliseconds(1100));
  env.Probe("198.51.100.20", kInternet);
  env.Bus().AdvanceBy(milliseconds(10100));
  env.ExpectOutcome(kInternet, false);
  env.ExpectQuiet();
}

// A new start while the gateway's probe is out: the old probe's result
// stands for the new one's (the same gateway); the new one's result, coming
// when the internet is awaited, is passed over.
TEST(DiagNet, ANewStartTakesTheOldProbesResultForItsOwn) {
  NetEnv env(kShortList);
  StoreEthnet(0, false, false);
  env.Command(true);
  const Expectation old = env.Probe("192.168.1.1", kLan);
  env.Command(true);
  const Expectation fresh = env.Probe("192.168.1.1", kLan);
  env.Answer(old, true);
  env.ExpectOutcome(kLan, true);
  const Expectation internet = env.Probe("192.0.2.10", kInternet);
  env.Answer(fresh, false);
  env.ExpectQuiet();
  env.Answer(internet, true);
  env.ExpectOutcome(kInternet, true);
  env.Probe("192.168.1.53", kDns);
  env.ExpectQuiet();
}

// A result that never comes (lost after a time-out, or after a stop) does
// not hold up what follows: the next start's result and the next probe's
// result in time are taken.
TEST(DiagNet, ALostResultDoesNotHoldUpTheNextProbes) {
  NetEnv env(kShortList);
  StoreEthnet(0, false, false);
  StoreApsList(false, 0, 1);
  env.Command(true);
  env.Probe("192.168.1.1", kLan);  // lost
  env.Bus().AdvanceBy(milliseconds(10100));
  env.ExpectOutcome(kLan, false);
  env.Command(true);
  env.Probe("192.168.1.1", kLan);  // lost too, the diagnosis stopped meanwhile
  env.Command(false);
  env.Bus().AdvanceBy(milliseconds(20000));
  env.ExpectQuiet();

  env.PastGateway("192.168.1.1");
  env.Probe("192.0.2.10", kInternet);  // lost
  env.Bus().AdvanceBy(milliseconds(10100));
  env.Answer(env.Probe("198.51.100.20", kInternet), true);
  env.ExpectOutcome(kInternet, true);
  env.Answer(env.Probe("192.168.1.53", kDns), true);
  env.ExpectOutcome(kDns, true);
  env.Answer(env.Probe(Server(1), kServer), true);
  env.ExpectOutcome(kServer, true);
  env.ExpectQuiet();
}

// Each step's time-out, as a table: the gateway's and the DNS server's end
// the diagnosis ({0, false}, {2, false}, no further probe, the run flag 0);
// the line is an INFO one (the normal way here) naming the step by its
// notification number.
TEST(DiagNet, EachStepsTimeOutIsAnInfoLineAndAFailure) {
  struct Row {
    const char* what;
    uint32_t step;
    bool toDns;
  };
  const Row rows[] = {{"gateway", kLan, false}, {"DNS server", kDns, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    NetEnv env(kShortList);
    StoreEthnet(0, false, false);
    StoreApsList(true, 0, 2);
    NetEnv::LevelLog log(env, "diag_timeout.log");
    auto* warn = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
    const log4cplus::SharedAppenderPtr warnRef(warn);
    log4cplus::Logger::getRoot().addAppender(warnRef);
    if (r.toDns) {
      env.ToDns("192.0.2.10", "192.168.1.53");
    } else {
      env.Command(true);
      env.Probe("192.168.1.1", kLan);
    }
    env.Bus().AdvanceBy(milliseconds(9900));
    env.ExpectQuiet();
    env.Bus().AdvanceBy(milliseconds(200));
    env.ExpectOutcome(r.step, false);
    env.Bus().AdvanceBy(milliseconds(20000));
    env.ExpectQuiet();  // no further probe, no server probe
    EXPECT_EQ(NetEnv::Module()->m_bStartServerTest, 0u);
    EXPECT_EQ(NetEnv::Module()->m_emPingType, 0u);
    log4cplus::Logger::getRoot().removeAppender(warnRef);
    log.Stop();
    const std::string line = "[CMtServiceDiagnoseHandler::OnDiagStepTimeout] no result of step " +
                             std::to_string(r.step) + " within 10000 ms, counted as failed";
    EXPECT_NE(log.InfoUp().find(line), std::string::npos) << log.InfoUp();
    EXPECT_EQ(warn->Text().find("OnDiagStepTimeout"), std::string::npos) << warn->Text();
  }
}

}  // namespace
}  // namespace diag_net_test
