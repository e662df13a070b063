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
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// A listener on host:port whose queue is full: a new connection's SYN goes
// unanswered, so a probe of it runs to its bound while others end at once.
struct PingRoadSilent {
  int fd = -1;
  std::vector<int> fillers;
  PingRoadSilent(const char* host, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    (void)::inet_pton(AF_INET, host, &sa.sin_addr);
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 0) != 0) {
      ADD_FAILURE() << "no listener on " << host;
      return;
    }
    while (fillers.size() < 8 && Connects(sa, 500)) {
    }
    if (fillers.size() >= 8 || Connects(sa, 300)) ADD_FAILURE() << "the queue of " << host << " never filled";
  }
  // Ends the listener (a probe still waiting is refused or ends at its bound).
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    for (int f : fillers) ::close(f);
    fillers.clear();
  }
  ~PingRoadSilent() { Close(); }
  PingRoadSilent(const PingRoadSilent&) = delete;
  PingRoadSilent& operator=(const PingRoadSilent&) = delete;

 private:
  bool Connects(const sockaddr_in& sa, int waitMs) {
    const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (c < 0) return false;
    fillers.push_back(c);
    if (::connect(c, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return true;
    if (errno != EINPROGRESS) return false;
    pollfd p{c, POLLOUT, 0};
    if (::poll(&p, 1, waitMs) != 1) return false;
    int err = 0;
    socklen_t len = sizeof err;
    (void)::getsockopt(c, SOL_SOCKET, SO_ERROR, &err, &len);
    return err == 0;
  }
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

// The first candidate does not answer the probe (its probe port's queue is
// full) and has no login port; the second listens on both: pingtest names
// the listening one first and the client's first login at a candidate goes
// there (no login at the silent one, no retry detour).
TEST(ApsPingRoad, OldFormListLogsInAtAListeningCandidate) {
  PingRoadSocket probe("127.0.0.2", true);
  PingRoadSilent silent("127.0.0.5", probe.port);
  zurtest::ScopedEnv env({{"MTSTACK_APS_PROBE_PORT", std::to_string(probe.port)}});
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  ASSERT_TRUE(stack.Aps().SetScenario(PingRoadScenario(stack, {"127.0.0.5", "127.0.0.2"})));
  FakePeer& ping = stack.StandIn("pingwatch", {ev::Ev_MT_CheckPing_Req, ev::Ev_MT_ChangeAps_Ntf,
                                               ev::Ev_MT_GetNextFastIp_Req, ev::Ev_MT_ExitAllThread_Req});
  PingRoadConfigureByName(stack);

  stack.Session().Send(ev::Ev_MT_BLL_LoginApsSvr_Cmd, WholeStack::LoginParam());
  Expectation ui = stack.Session().Await(ev::Ev_MT_BLL_ApsLoginResult_Ntf, kWait);
  const auto* code = ui.Found() ? ui.Msg().GetBody<mt::TMtApsLoginErrcode>(0) : nullptr;
  ASSERT_NE(code, nullptr);
  EXPECT_TRUE(code->is_sucess()) << apstest::RequestRoad(stack.Aps().Requests());  // the first result
  stack.Bus().RunUntilIdle();

  // The list went to the test; its first answer named the listening one.
  Expectation check = ping.Expect(ev::Ev_MT_CheckPing_Req);
  const auto* list = check.Found() ? check.Msg().GetBody<mt::TMtAPSAddrFromSrv>(0) : nullptr;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->srv_list_size(), 2);
  EXPECT_EQ(list->srv_list(0).aps_login_ip(), apstest::Ipv4("127.0.0.5"));
  EXPECT_EQ(list->srv_list(1).aps_login_ip(), apstest::Ipv4("127.0.0.2"));
  const std::vector<std::string> names = ping.PendingNames();
  EXPECT_EQ(PingRoadCount(names, ev::Ev_MT_GetNextFastIp_Req), 0u);
  const std::vector<uint32_t> announced = PingRoadAnnounced(ping);
  EXPECT_EQ(announced, std::vector<uint32_t>{apstest::Ipv4("127.0.0.2")});
  EXPECT_GE(PingRoadCount(names, ev::Ev_MT_ExitAllThread_Req), 1u);

  // The logins: the configured server, then at once the listening candidate.
  std::vector<std::string> loginHosts;
  for (const apstest::ApsRequest& r : stack.Aps().Requests()) {
    if (r.path == apstest::kFakeLoginPath && r.host != "127.0.0.1") loginHosts.push_back(r.host + " " + r.verdict);
  }
  EXPECT_EQ(loginHosts, std::vector<std::string>{"127.0.0.2 ok"}) << apstest::RequestRoad(stack.Aps().Requests());

  // The silent probe ends (refused or at its bound) before the stack stops.
  silent.Close();
  EXPECT_TRUE(stack.PumpUntil(
      [&] {
        for (const std::string& line : stack.ErrorLines()) {
          if (line.find("[Ping]connect error...dwErr:") != std::string::npos &&
              line.find("127.0.0.5") != std::string::npos) {
            return true;
          }
        }
        return false;
      },
      5s));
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
  const auto failed = std::chrono::steady_clock::now();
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
  (void)ping.Prepone(ev::Ev_MT_CheckPing_Req);
  (void)ping.Prepone(ev::Ev_MT_GetNextFastIp_Req);
  // The client walks the list again only after its paced wait (3 s from the
  // failure); the failure is reported once, also when that walk runs.
  const bool again = stack.PumpUntil(
      [&] { return PingRoadCount(ping.PendingNames(), ev::Ev_MT_CheckPing_Req) >= 1; }, 4s);
  if (again) {
    EXPECT_GE(std::chrono::steady_clock::now() - failed, 2900ms);
    (void)ping.Prepone(ev::Ev_MT_CheckPing_Req);
  }
  EXPECT_EQ(PingRoadCount(stack.Session().PendingNames(), ev::Ev_MT_BLL_ApsLoginResult_Ntf), 0u);
  // Only the configured server was reached.
  for (const apstest::ApsRequest& r : stack.Aps().Requests()) EXPECT_EQ(r.host, "127.0.0.1") << r.path;
  PingRoadExpectOnlyRefusals(stack);
  EXPECT_EQ(stack.StopAll(), 0);
}

}  // namespace
}  // namespace aps_ping_road_test
