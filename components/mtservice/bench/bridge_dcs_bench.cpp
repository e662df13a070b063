// Cost of the data-conference bridge: Ev_MT_DCS_Oper_Ntf with a 4 KB body,
// sent by a fake MtDcs, through the service (offered to all fifteen modules,
// taken by the last, renamed and posted again) to a desktop-side peer that
// subscribed Ev_MT_BLL_DCS_Oper_Ntf; against the same messages sent directly
// from one fake peer to another. The bridge costs a second bus pass, so the
// ratio of the two rates is at most about 0.5.
//
// Counters: bridge and direct messages per second, and their ratio.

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
#include "zurtest/bench_aim.h"

namespace {

constexpr int kDcsBenchBatch = 100;    // messages sent before the bus runs (mailboxes hold 1,024)
constexpr int kDcsBenchBatches = 20;   // per iteration and road
constexpr size_t kDcsBenchBody = 4096;

using DcsBenchClock = std::chrono::steady_clock;

CMtMsg DcsBenchOperNtf() {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_DCS_Oper_Ntf);
  msg.AddBody(mtpbtest::Str(std::string(kDcsBenchBody, 'w')));
  return msg;
}

// Sends the batches from `from`, runs the bus after each and checks that
// `to` got every message; the seconds it took (negative on a loss).
double DcsBenchRoad(mtbustest::BusHarness& bus, mtbustest::FakePeer& from, mtbustest::FakePeer& to,
                    const CMtMsg& msg) {
  const auto start = DcsBenchClock::now();
  for (int b = 0; b < kDcsBenchBatches; ++b) {
    for (int i = 0; i < kDcsBenchBatch; ++i) from.Send(msg);
    bus.RunUntilIdle();
    if (to.Pending() != static_cast<size_t>(kDcsBenchBatch)) return -1;
    to.Clear();
  }
  return std::chrono::duration<double>(DcsBenchClock::now() - start).count();
}

void BM_DcsOperNtfBridgeAgainstDirect(benchmark::State& state) {
  mtservicetest::ServiceFixture fx(
      mtservicetest::ServiceOptions{.components = {{"mtservice", &MtServiceStart, &MtServiceStop}}});
  mtbustest::FakePeer dcs = fx.Bus().Fake("MtDcs", kMtDcsApp);
  mtbustest::FakePeer desktop = fx.Bus().Fake("desktop");
  mtbustest::FakePeer sender = fx.Bus().Fake("sender");
  desktop.Subscribe({ev::Ev_MT_BLL_DCS_Oper_Ntf});
  fx.Bus().RunUntilIdle();

  const CMtMsg viaBridge = DcsBenchOperNtf();
  // The direct road: the message the desktop gets from the bridge, sent to
  // it by another peer (the service does not subscribe that name).
  CMtMsg direct = DcsBenchOperNtf();
  direct.SetMsgId(ev::Ev_MT_BLL_DCS_Oper_Ntf);

  double bridgeSeconds = 0;
  double directSeconds = 0;
  for (auto _ : state) {
    const double b = DcsBenchRoad(fx.Bus(), dcs, desktop, viaBridge);
    const double d = DcsBenchRoad(fx.Bus(), sender, desktop, direct);
    if (b < 0 || d < 0) {
      state.SkipWithError("a message was lost");
      break;
    }
    bridgeSeconds += b;
    directSeconds += d;
  }
  const double perRoad = static_cast<double>(state.iterations()) * kDcsBenchBatch * kDcsBenchBatches;
  if (bridgeSeconds > 0 && directSeconds > 0) {
    const double bridgeRate = perRoad / bridgeSeconds;
    const double directRate = perRoad / directSeconds;
    state.counters["bridge_msg_per_s"] = bridgeRate;
    state.counters["direct_msg_per_s"] = directRate;
    state.counters["ratio"] = bridgeRate / directRate;
  }
  state.SetItemsProcessed(static_cast<int64_t>(perRoad) * 2);
}
// Seven repetitions, each with a bus of its own: the threads of a new bus
// land on the processors differently, which moves one run's ratio by several
// hundredths either way.
BENCHMARK(BM_DcsOperNtfBridgeAgainstDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(7);

// Aim: the median ratio of the repetitions is at least 0.5 (a second bus
// pass).
const zurtest::bench::CounterAim kBridgeAim("BM_DcsOperNtfBridgeAgainstDirect", "ratio", 0.5);

}  // namespace
