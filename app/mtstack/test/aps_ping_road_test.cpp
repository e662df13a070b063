// The address-server login over an old-form list, whole stack: the
// configured address server answers with a list of candidates
// (m_tApsSrvIpList), the APS client hands it to the reachability test
// (pingtest), which probes every candidate on the probe port and names the
// fastest; the login goes there. A first candidate without a listener does
// not keep the login from the listening one; with every candidate refusing,
// the login fails once, within a bounded time, and pingtest names each
// candidate once.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zurtest/loopback.h"
#include "zurtest/scoped_env.h"

namespace aps_ping_road_test {
namespace {

using namespace std::chrono_literals;
using mtbustest::Expectation;
using mtbustest::FakePeer;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

// The login's result at the desktop's session (nothing when none came).
std::optional<mt::TMtApsLoginErrcode> PingRoadLoginResult(WholeStack& stack) {
  Expectation ui = stack.Session().Await(ev::Ev_MT_BLL_ApsLoginResult_Ntf, kWait);
  const auto* code = ui.Found() ? ui.Msg().GetBody<mt::TMtApsLoginErrcode>(0) : nullptr;
  if (code == nullptr) return std::nullopt;
  return *code;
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
  const zurtest::HeldPort probe(zurtest::PortUse::kListening, 0, 16, "127.0.0.2");
  ASSERT_NE(probe.port(), 0) << "no listener on 127.0.0.2";
  zurtest::SilentPort silent("127.0.0.5", probe.port());
  ASSERT_TRUE(silent.filled()) << "the queue of 127.0.0.5 never filled";
  zurtest::ScopedEnv env({{"MTSTACK_APS_PROBE_PORT", std::to_string(probe.port())}});
  WholeStack stack({.mediaPeer = false, .bridge = false, .apsCandidates = {"127.0.0.5", "127.0.0.2"}});
  ASSERT_TRUE(stack.Up());
  FakePeer& ping = stack.StandIn("pingwatch", {ev::Ev_MT_CheckPing_Req, ev::Ev_MT_ChangeAps_Ntf,
                                               ev::Ev_MT_GetNextFastIp_Req, ev::Ev_MT_ExitAllThread_Req});

  stack.Session().Send(ev::Ev_MT_BLL_LoginApsSvr_Cmd, WholeStack::LoginParam());
  const std::optional<mt::TMtApsLoginErrcode> code = PingRoadLoginResult(stack);
  ASSERT_TRUE(code.has_value());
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
  // The probe port: held, nobody listens.
  const zurtest::HeldPort held(zurtest::PortUse::kBoundOnly, 0, 0, "127.0.0.5");
  ASSERT_NE(held.port(), 0) << "no socket on 127.0.0.5";
  zurtest::ScopedEnv env({{"MTSTACK_APS_PROBE_PORT", std::to_string(held.port())}});
  WholeStack stack({.mediaPeer = false, .bridge = false, .apsCandidates = {"127.0.0.5", "127.0.0.6"}});
  ASSERT_TRUE(stack.Up());
  FakePeer& ping = stack.StandIn("pingwatch", {ev::Ev_MT_CheckPing_Req, ev::Ev_MT_ChangeAps_Ntf,
                                               ev::Ev_MT_GetNextFastIp_Req, ev::Ev_MT_ExitAllThread_Req});

  const auto begun = std::chrono::steady_clock::now();
  stack.Session().Send(ev::Ev_MT_BLL_LoginApsSvr_Cmd, WholeStack::LoginParam());
  const std::optional<mt::TMtApsLoginErrcode> code = PingRoadLoginResult(stack);
  ASSERT_TRUE(code.has_value());
  EXPECT_FALSE(code->is_sucess());
  const auto failed = std::chrono::steady_clock::now();
  // Two hand-outs of at most 2 s each and two refused logins.
  EXPECT_LT(failed - begun, 10s);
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
