// Cost of the REST bridge's answer road: pages of a paged answer
// (Ev_MT_RestGetDepartmentAllUser_Rsp, 4 KB each) that a fake REST service
// sends along the route of a desktop peer's request, through the service
// (reached by the session the REST service kept, offered to the modules,
// renamed by the REST bridge and posted in reply mode) to the asker; against
// the same pages through a bare relay (bench_relay.h): sent to the relay by
// its session with the asker as their path's last hop, renamed and posted
// back along the path, the same two bus passes without the service. The
// pages sent directly from one fake peer to the asker by its session (one
// bus pass) are shown beside them: a road with a second pass stays below
// half of that.
//
// Counters: bridge, relay and direct pages per second; the bridge's rate
// over the relay's (ratio) and over the direct one.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench_relay.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "structim.pb.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr int kRestPagesBatch = 100;    // pages sent before the bus runs (mailboxes hold 1,024)
constexpr int kRestPagesBatches = 100;  // per iteration and road: 10,000 pages
constexpr size_t kRestPagesBody = 4096;

using RestPagesClock = std::chrono::steady_clock;

// One page: the result and 4 KB of users.
CMtMsg RestPagesPage(std::string_view name) {
  CMtMsg msg;
  msg.SetMsgId(name);
  mt::TRestErrorInfo ok;
  ok.set_errorid(1000);
  msg.AddBody(ok);
  msg.AddBody(mtpbtest::Str(std::string(kRestPagesBody, 'u')));
  return msg;
}

// Sends one batch from `from`, runs the bus and checks that `to` got every
// page; the seconds it took (negative on a loss).
double RestPagesBatch(mtbustest::BusHarness& bus, mtbustest::FakePeer& from, mtbustest::FakePeer& to,
                      const CMtMsg& page) {
  const auto start = RestPagesClock::now();
  for (int i = 0; i < kRestPagesBatch; ++i) from.Send(page);
  bus.RunUntilIdle();
  const double seconds = std::chrono::duration<double>(RestPagesClock::now() - start).count();
  if (to.Pending() != static_cast<size_t>(kRestPagesBatch)) return -1;
  to.Clear();
  return seconds;
}

void BM_RestPagesBridgeAgainstRelay(benchmark::State& state) {
  mtservicetest::ServiceFixture fx(
      mtservicetest::ServiceOptions{.components = {{"mtservice", &MtServiceStart, &MtServiceStop}}});
  mtbustest::FakePeer rest = fx.Bus().Fake("rest", kMtRestApp);
  mtbustest::FakePeer asker = fx.Bus().Fake("asker");
  mtbustest::FakePeer sender = fx.Bus().Fake("sender");
  mtservicebench::BenchRelay relay(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp, mtservicebench::RelayRoad::kReply);
  if (!relay.Started()) {
    state.SkipWithError("the relay did not start");
    return;
  }
  rest.Subscribe({ev::Ev_MT_RestGetDepartmentAllUser_Req});
  fx.Bus().RunUntilIdle();

  // The request goes out with the asker as the last hop of its path; the
  // REST service answers every page with the request's session and path.
  asker.Send(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Req, mtpbtest::Str("dept-1"));
  auto req = rest.Expect(ev::Ev_MT_RestGetDepartmentAllUser_Req);
  if (!req.Found()) {
    state.SkipWithError("the request did not reach the REST service");
    return;
  }
  CMtMsg viaBridge = RestPagesPage(ev::Ev_MT_RestGetDepartmentAllUser_Rsp);
  viaBridge.SetSessionId(req.Msg().GetSessionId());
  viaBridge.SetReqPath(req.Msg().GetReqPath());
  // The direct road: the page as the asker gets it from the bridge, sent to
  // it by its session from another peer.
  CMtMsg direct = RestPagesPage(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp);
  direct.SetSessionId(asker.Key());
  // The relay's road: the page the REST service sends, by the relay's
  // session, with the asker as the path's last hop.
  CMtMsg viaRelay = RestPagesPage(ev::Ev_MT_RestGetDepartmentAllUser_Rsp);
  viaRelay.SetSessionId(relay.Key());
  viaRelay.SetReqPath({asker.Key()});

  // The three roads deliver the desktop side's name to the asker alone.
  rest.Send(viaBridge);
  sender.Send(direct);
  sender.Send(viaRelay);
  fx.Bus().RunUntilIdle();
  const bool bridged = asker.Allow(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp);
  const bool sent = asker.Allow(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp);
  const bool relayed = asker.Allow(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp);
  if (!bridged || !sent || !relayed || asker.Pending() != 0 || rest.Pending() != 0 || sender.Pending() != 0 ||
      relay.Lost() != 0) {
    state.SkipWithError("a page took another road");
    return;
  }

  double bridgeSeconds = 0;
  double relaySeconds = 0;
  double directSeconds = 0;
  // The roads take turns batch by batch: every handler step waits for a
  // task's wake-up, whose cost follows the machine's load from one moment
  // to the next, and roads timed seconds apart would differ by that too.
  bool lost = false;
  for (auto _ : state) {
    for (int b = 0; b < kRestPagesBatches && !lost; ++b) {
      const double viaBridgeSeconds = RestPagesBatch(fx.Bus(), rest, asker, viaBridge);
      const double viaRelaySeconds = RestPagesBatch(fx.Bus(), sender, asker, viaRelay);
      const double directBatchSeconds = RestPagesBatch(fx.Bus(), sender, asker, direct);
      lost = viaBridgeSeconds < 0 || viaRelaySeconds < 0 || directBatchSeconds < 0 || relay.Lost() != 0;
      bridgeSeconds += viaBridgeSeconds;
      relaySeconds += viaRelaySeconds;
      directSeconds += directBatchSeconds;
    }
    if (lost) {
      state.SkipWithError("a page was lost");
      break;
    }
  }
  const double perRoad = static_cast<double>(state.iterations()) * kRestPagesBatch * kRestPagesBatches;
  if (bridgeSeconds > 0 && relaySeconds > 0 && directSeconds > 0) {
    state.counters["bridge_pages_per_s"] = perRoad / bridgeSeconds;
    state.counters["relay_pages_per_s"] = perRoad / relaySeconds;
    state.counters["direct_pages_per_s"] = perRoad / directSeconds;
    state.counters["ratio"] = relaySeconds / bridgeSeconds;
    state.counters["of_direct"] = directSeconds / bridgeSeconds;
  }
  state.SetItemsProcessed(static_cast<int64_t>(perRoad) * 3);
}
BENCHMARK(BM_RestPagesBridgeAgainstRelay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Aim: the bridge's rate is at least 0.9 of the bare relay's: the service's
// own work adds at most a tenth to what relaying the pages costs.
const zurtest::bench::CounterAim kPagesAim("BM_RestPagesBridgeAgainstRelay", "ratio", 0.9);

}  // namespace
