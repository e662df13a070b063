// The address-server login over an old-form list, whole stack: the
// configured address server answers with a list of candidates
// (m_tApsSrvIpList), the APS client hands it to the reachability test
// (pingtest), which probes every candidate on the probe port and names the
// fastest; the login goes there. A first candidate without a listener does
// not keep the login from the listening one; with every candidate refusing,
// the login fails once, within a bounded time, and pingtest names each
// candidate once.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <json/json.h>

#include "apstest/fake_aps.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zurtest/scoped_env.h"

namespace aps_ping_road_test {
namespace {

using namespace std::chrono_literals;
using mtbustest::Expectation;
using mtbustest::FakePeer;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

// A TCP socket on host and a free port, listening or only holding the port.
struct PingRoadSocket {
  int fd = -1;
  uint16_t port = 0;
  PingRoadSocket(const char* host, bool listen) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    (void)::inet_pton(AF_INET, host, &sa.sin_addr);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || (listen && ::listen(fd, 16) != 0)) {
      ADD_FAILURE() << "no socket on " << host;
      return;
    }
    socklen_t len = sizeof sa;
    (void)::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
  }
  ~PingRoadSocket() {
    if (fd >= 0) ::close(fd);
  }
  PingRoadSocket(const PingRoadSocket&) = delete;
  PingRoadSocket& operator=(const PingRoadSocket&) = delete;
};

std::string PingRoadCompact(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

// The stack's address-server scenario (the web API and the RTC server at
// the fakes) with the old-form list of candidates.
std::string PingRoadScenario(WholeStack& stack, const std::vector<std::string>& candidates) {
  Json::Value scenario;
  Json::Value& servers = scenario["reply"]["servers"];
  for (const char* name : {"m_tPlatApiAddrInfo", "m_tMeetingAddrInfo"}) {
    servers[name]["port"] = stack.Web().Port();
    servers[name]["tls_port"] = stack.Web().Port();
  }
  servers["m_tWebrtcAddrInfo"]["port"] = stack.Rtc().port();
  servers["m_tWebrtcAddrInfo"]["tls_port"] = stack.Rtc().port();
  scenario["reply"]["mt_info"]["m_szPrivilegeList"] = "enableCall;enableHD;enableMeeting;";
  Json::Value& old = scenario["reply"]["old_list"];
  old = Json::Value(Json::arrayValue);
  for (const std::string& ip : candidates) {
    Json::Value item;
    item["ip"] = ip;
    old.append(item);
  }
  return PingRoadCompact(scenario);
}

// The configured address server 127.0.0.1, as an address given by name
// (not flagged as an IP server): an old-form list in its answer goes to the
// reachability test.
void PingRoadConfigureByName(WholeStack& stack) {
  mt::TMtAPSSvrList list;
  list.set_is_auto_select(true);
  mt::TMtAPSSvr* entry = list.add_srv_addr_list();
  entry->set_addr_type(mt::emSrvAddrTypeDefault);
  entry->set_aps_login_ip(apstest::Ipv4("127.0.0.1"));
  entry->set_is_ip_svr(false);
  stack.Session().Send(ev::Ev_MT_BLL_SetAPSListCfg_Cmd, list);
  EXPECT_TRUE(stack.Session().Await(ev::Ev_MT_BLL_SetAPSListCfg_Ntf, kWait).Found());
}

size_t PingRoadCount(const std::vector<std::string>& names, const char* name) {
  return static_cast<size_t>(std::count(names.begin(), names.end(), std::string(name)));
}

// The announcements pingtest made, in order.
std::vector<uint32_t> PingRoadAnnounced(FakePeer& peer) {
  std::vector<uint32_t> out;
  const size_t n = PingRoadCount(peer.PendingNames(), ev::Ev_MT_ChangeAps_Ntf);
  for (size_t i = 0; i < n; ++i) {
    Expectation got = peer.Prepone(ev::Ev_MT_ChangeAps_Ntf);
    const auto* addr = got.Found() ? got.Msg().GetBody<mt::TMTServerAddress>(0) : nullptr;
    out.push_back(addr != nullptr ? addr->ip() : 0);
  }
  return out;
}

// Error lines a test provokes on purpose: the refused probes and the logins
// at candidates where nothing listens.
void PingRoadExpectOnlyRefusals(WholeStack& stack) {
  for (const std::string& line : stack.ErrorLines()) {
    const bool probe = line.find("[Ping]connect error...dwErr:") != std::string::npos;
    const bool login = line.find("127.0.0.5") != std::string::npos || line.find("127.0.0.6") != std::string::npos;
    EXPECT_TRUE(probe || login) << "error line: " << line;
  }
}

// The first candidate has no listener (neither probe port nor login port);
// the second listens on both: the login ends there.
TEST(ApsPingRoad, OldFormListLogsInAtAListeningCandidate) {
  PingRoadSocket probe("127.0.0.2", true);
  zurtest::ScopedEnv env({{"MTSTACK_APS_PROBE_PORT", std::to_string(probe.port)}});
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  ASSERT_TRUE(stack.Aps().SetScenario(PingRoadScenario(stack, {"127.0.0.5", "127.0.0.2"})));
  FakePeer& ping = stack.StandIn("pingwatch", {ev::Ev_MT_CheckPing_Req, ev::Ev_MT_ChangeAps_Ntf,
                                               ev::Ev_MT_GetNextFastIp_Req, ev::Ev_MT_ExitAllThread_Req});
  PingRoadConfigureByName(stack);

  stack.Session().Send(ev::Ev_MT_BLL_LoginApsSvr_Cmd, WholeStack::LoginParam());
  // The login's result: a success (a failure report may come first while
  // the client walks on).
  bool success = false;
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!success && std::chrono::steady_clock::now() < deadline) {
    Expectation ui = stack.Session().Await(ev::Ev_MT_BLL_ApsLoginResult_Ntf, kWait);
    const auto* code = ui.Found() ? ui.Msg().GetBody<mt::TMtApsLoginErrcode>(0) : nullptr;
    if (code == nullptr) break;
    success = code->is_sucess();
  }
  ASSERT_TRUE(success) << apstest::RequestRoad(stack.Aps().Requests());
  stack.Bus().RunUntilIdle();

  // The list went to the test; its answer named the listening candidate
  // (the one without a listener, when named at all, came first and failed).
  Expectation check = ping.Expect(ev::Ev_MT_CheckPing_Req);
  const auto* list = check.Found() ? check.Msg().GetBody<mt::TMtAPSAddrFromSrv>(0) : nullptr;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->srv_list_size(), 2);
  EXPECT_EQ(list->srv_list(0).aps_login_ip(), apstest::Ipv4("127.0.0.5"));
  EXPECT_EQ(list->srv_list(1).aps_login_ip(), apstest::Ipv4("127.0.0.2"));
  const std::vector<std::string> names = ping.PendingNames();
  const std::vector<uint32_t> announced = PingRoadAnnounced(ping);
  ASSERT_FALSE(announced.empty());
  // The listening one was named (first, unless the refused probe ended
  // before the other had connected: then right after it).
  EXPECT_NE(std::find(announced.begin(), announced.end(), apstest::Ipv4("127.0.0.2")), announced.end());
  EXPECT_GE(PingRoadCount(names, ev::Ev_MT_ExitAllThread_Req), 1u);

  // The logins: the configured server, then the candidate.
  bool loggedInThere = false;
  for (const apstest::ApsRequest& r : stack.Aps().Requests()) {
    if (r.path == apstest::kFakeLoginPath && r.host == "127.0.0.2" && r.verdict == "ok") loggedInThere = true;
  }
  EXPECT_TRUE(loggedInThere) << apstest::RequestRoad(stack.Aps().Requests());
  PingRoadExpectOnlyRefusals(stack);
  EXPECT_EQ(stack.StopAll(), 0);
}

// Every candidate refuses (no listener on either port): the login fails
// once, within a bounded time; pingtest named each candidate once and was
// asked for the next one only while one was left.
TEST(ApsPingRoad, EveryCandidateRefusingFailsTheLoginOnce) {
  PingRoadSocket held("127.0.0.5", false);  // the probe port: held, nobody listens
  zurtest::ScopedEnv env({{"MTSTACK_APS_PROBE_PORT", std::to_string(held.port)}});
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  ASSERT_TRUE(stack.Aps().SetScenario(PingRoadScenario(stack, {"127.0.0.5", "127.0.0.6"})));
  FakePeer& ping = stack.StandIn("pingwatch", {ev::Ev_MT_CheckPing_Req, ev::Ev_MT_ChangeAps_Ntf,
                                               ev::Ev_MT_GetNextFastIp_Req, ev::Ev_MT_ExitAllThread_Req});
  PingRoadConfigureByName(stack);

  const auto begun = std::chrono::steady_clock::now();
  stack.Session().Send(ev::Ev_MT_BLL_LoginApsSvr_Cmd, WholeStack::LoginParam());
  Expectation ui = stack.Session().Await(ev::Ev_MT_BLL_ApsLoginResult_Ntf, kWait);
  const auto* code = ui.Found() ? ui.Msg().GetBody<mt::TMtApsLoginErrcode>(0) : nullptr;
  ASSERT_NE(code, nullptr);
  EXPECT_FALSE(code->is_sucess());
  // Two hand-outs of at most 2 s each and two refused logins.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 10s);
  stack.Bus().RunUntilIdle();

  const std::vector<std::string> names = ping.PendingNames();
  EXPECT_EQ(PingRoadCount(names, ev::Ev_MT_CheckPing_Req), 1u);
  EXPECT_EQ(PingRoadCount(names, ev::Ev_MT_GetNextFastIp_Req), 1u);
  std::vector<uint32_t> announced = PingRoadAnnounced(ping);
  std::sort(announced.begin(), announced.end());
  std::vector<uint32_t> both = {apstest::Ipv4("127.0.0.5"), apstest::Ipv4("127.0.0.6")};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(announced, both);  // each once
  // No second failure report follows.
  (void)stack.PumpUntil([] { return false; }, 1s);
  EXPECT_EQ(PingRoadCount(stack.Session().PendingNames(), ev::Ev_MT_BLL_ApsLoginResult_Ntf), 0u);
  // Only the configured server was reached.
  for (const apstest::ApsRequest& r : stack.Aps().Requests()) EXPECT_EQ(r.host, "127.0.0.1") << r.path;
  PingRoadExpectOnlyRefusals(stack);
  EXPECT_EQ(stack.StopAll(), 0);
}

}  // namespace
}  // namespace aps_ping_road_test
