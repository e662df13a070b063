// Cost of the data-conference bridge: Ev_MT_DCS_Oper_Ntf with a 4 KB body,
// sent by a fake MtDcs, through the service (offered to its modules, taken
// by the data-conference bridge, renamed and posted again) to a
// desktop-side peer that subscribed Ev_MT_BLL_DCS_Oper_Ntf.
//
// The floor does the same work without the service: a bare relay
// (bench_relay.h) subscribes a name of its own, renames each message and
// posts it again, so the message makes the same two bus passes. The
// ratio of the two rates is the share of the bridge's time that is the
// relaying itself. The messages sent straight from one fake peer to the
// desktop (one bus pass) are shown beside them: a road with a second pass
// stays below half of that.
//
// Counters: bridge, relay and direct messages per second; the bridge's rate
// over the relay's and over the direct one.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_relay.h"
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
// The relay's inbound name: the benchmarks' own notification, subscribed
// by the relay alone.
constexpr auto& kDcsBenchRelayName = ev::Ev_MT_BenchTick_Ntf;

CMtMsg DcsBenchNtf(const char* name) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(mtpbtest::Str(std::string(kDcsBenchBody, 'w')));
  return msg;
}

void BM_DcsOperNtfBridgeAgainstRelay(benchmark::State& state) {
  mtservicetest::ServiceFixture fx(
      mtservicetest::ServiceOptions{.components = {{"mtservice", &MtServiceStart, &MtServiceStop}}});
  mtbustest::FakePeer dcs = fx.Bus().Fake("MtDcs", kMtDcsApp);
  mtbustest::FakePeer desktop = fx.Bus().Fake("desktop");
  mtbustest::FakePeer sender = fx.Bus().Fake("sender");
  mtservicebench::BenchRelay relay(ev::Ev_MT_BLL_DCS_Oper_Ntf, mtservicebench::RelayRoad::kNotify);
  desktop.Subscribe({ev::Ev_MT_BLL_DCS_Oper_Ntf});
  if (!relay.Started() || !relay.Subscribe(kDcsBenchRelayName)) {
    state.SkipWithError("the relay did not start");
    return;
  }
  fx.Bus().RunUntilIdle();

  const CMtMsg viaBridge = DcsBenchNtf(ev::Ev_MT_DCS_Oper_Ntf);
  const CMtMsg viaRelay = DcsBenchNtf(kDcsBenchRelayName);
  // The direct road: the message the desktop gets from the bridge, sent to
  // it by another peer (the service does not subscribe that name).
  const CMtMsg direct = DcsBenchNtf(ev::Ev_MT_BLL_DCS_Oper_Ntf);

  double bridgeSeconds = 0;
  double relaySeconds = 0;
  double directSeconds = 0;
  const auto road = [&](mtbustest::FakePeer& from, const CMtMsg& msg) {
    return mtservicebench::RelayBenchRoad(fx.Bus(), from, desktop, msg, kDcsBenchBatch, kDcsBenchBatches);
  };
  for (auto _ : state) {
    const double b = road(dcs, viaBridge);
    const double r = road(sender, viaRelay);
    const double d = road(sender, direct);
    if (b < 0 || r < 0 || d < 0 || relay.Lost() != 0) {
      state.SkipWithError("a message was lost");
      break;
    }
    bridgeSeconds += b;
    relaySeconds += r;
    directSeconds += d;
  }
  mtservicebench::SetRelayCounters(state, static_cast<double>(state.iterations()) * kDcsBenchBatch * kDcsBenchBatches,
                                   bridgeSeconds, relaySeconds, directSeconds);
}
// Seven repetitions, each with a bus of its own: the threads of a new bus
// land on the processors differently, which moves one run's ratio by several
// hundredths either way.
BENCHMARK(BM_DcsOperNtfBridgeAgainstRelay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(7);

// Aim: the median ratio of the repetitions is at least 0.9: the service's
// own work (its instance, the offer to its modules, the bridge's row) adds
// at most a tenth to what relaying the message costs.
const zurtest::bench::CounterAim kBridgeAim("BM_DcsOperNtfBridgeAgainstRelay", "ratio", 0.9);

}  // namespace
