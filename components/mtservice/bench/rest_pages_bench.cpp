// Cost of the REST bridge's answer road: pages of a paged answer
// (Ev_MT_RestGetDepartmentAllUser_Rsp, 4 KB each) that a fake REST service
// sends along the route of a desktop peer's request, through the service
// (reached by the session the REST service kept, offered to the modules,
// renamed by the REST bridge and posted in reply mode) to the asker; against
// the same messages sent directly from one fake peer to the asker by its
// session. The bridge costs a second bus pass, so the ratio of the two rates
// is at most about 0.5.
//
// Counters: bridge and direct pages per second, and their ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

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

void BM_RestPagesBridgeAgainstDirect(benchmark::State& state) {
  mtservicetest::ServiceFixture fx(
      mtservicetest::ServiceOptions{.components = {{"mtservice", &MtServiceStart, &MtServiceStop}}});
  mtbustest::FakePeer rest = fx.Bus().Fake("rest", kMtRestApp);
  mtbustest::FakePeer asker = fx.Bus().Fake("asker");
  mtbustest::FakePeer sender = fx.Bus().Fake("sender");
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

  // Both roads deliver the desktop side's name to the asker alone.
  rest.Send(viaBridge);
  sender.Send(direct);
  fx.Bus().RunUntilIdle();
  const bool bridged = asker.Allow(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp);
  const bool sent = asker.Allow(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp);
  if (!bridged || !sent || asker.Pending() != 0 || rest.Pending() != 0 || sender.Pending() != 0) {
    state.SkipWithError("a page took another road");
    return;
  }

  double bridgeSeconds = 0;
  double directSeconds = 0;
  // The two roads take turns batch by batch: every handler step waits for a
  // task's wake-up, whose cost follows the machine's load from one moment
  // to the next, and roads timed seconds apart would differ by that too.
  bool lost = false;
  for (auto _ : state) {
    for (int b = 0; b < kRestPagesBatches && !lost; ++b) {
      const double viaBridgeSeconds = RestPagesBatch(fx.Bus(), rest, asker, viaBridge);
      const double directBatchSeconds = RestPagesBatch(fx.Bus(), sender, asker, direct);
      lost = viaBridgeSeconds < 0 || directBatchSeconds < 0;
      bridgeSeconds += viaBridgeSeconds;
      directSeconds += directBatchSeconds;
    }
    if (lost) {
      state.SkipWithError("a page was lost");
      break;
    }
  }
  const double perRoad = static_cast<double>(state.iterations()) * kRestPagesBatch * kRestPagesBatches;
  if (bridgeSeconds > 0 && directSeconds > 0) {
    const double bridgeRate = perRoad / bridgeSeconds;
    const double directRate = perRoad / directSeconds;
    state.counters["bridge_pages_per_s"] = bridgeRate;
    state.counters["direct_pages_per_s"] = directRate;
    state.counters["ratio"] = bridgeRate / directRate;
  }
  state.SetItemsProcessed(static_cast<int64_t>(perRoad) * 2);
}
BENCHMARK(BM_RestPagesBridgeAgainstDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Aim: the ratio of the two rates is at least 0.45 (a second bus pass).
const zurtest::bench::CounterAim kPagesAim("BM_RestPagesBridgeAgainstDirect", "ratio", 0.45);

}  // namespace
