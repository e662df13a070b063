// Cost of the media-processing bridge on its busiest road: 10,000
// Ev_MT_CodecAudInPower_Ntf (the microphone's input level), sent by a fake
// media side, through the service (offered to modules 0 to 5, taken by the
// media-processing bridge, which writes its entry line at DEBUG only and
// posts the message again as Ev_MT_BLL_CodecAudInPower_Ntf) to a
// desktop-side peer that subscribed it.
//
// The floor does the same work without the service: a bare relay
// (bench_relay.h) subscribes a name of its own, renames each message and
// posts it again, so the message makes the same two bus passes. The
// messages sent straight from one fake peer to the desktop (one bus pass)
// are shown beside them: a road with a second pass stays below half of
// that.
//
// Counters: bridge, relay and direct messages per second; "ratio", the
// bridge's rate over the relay's; "of_direct", over the direct one.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_relay.h"
#include "mtabstractinstance/mtapps.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr int kMpBenchBatch = 100;    // messages sent before the bus runs (mailboxes hold 80 to 1,024)
constexpr int kMpBenchBatches = 100;  // 10,000 messages per iteration and road

// A level notice as the media side sends it: the codec component and index
// and the level.
CMtMsg MpBenchPowerNtf(const char* name) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(mtpbtest::S32(2));
  msg.AddBody(mtpbtest::S32(0));
  msg.AddBody(mtpbtest::U32(37));
  return msg;
}

// The relay's inbound name: the benchmarks' own notification, subscribed
// by the relay alone.
constexpr auto& kMpBenchRelayName = ev::Ev_MT_BenchTick_Ntf;

void BM_MpAudInPowerBridgeAgainstRelay(benchmark::State& state) {
  mtservicetest::ServiceFixture fx(
      mtservicetest::ServiceOptions{.components = {{"mtservice", &MtServiceStart, &MtServiceStop}}});
  mtbustest::FakePeer media = fx.Bus().Fake("MtRtcMp", kMtRtcMpApp);
  mtbustest::FakePeer desktop = fx.Bus().Fake("desktop");
  mtbustest::FakePeer sender = fx.Bus().Fake("sender");
  mtservicebench::BenchRelay relay(ev::Ev_MT_BLL_CodecAudInPower_Ntf, mtservicebench::RelayRoad::kNotify);
  desktop.Subscribe({ev::Ev_MT_BLL_CodecAudInPower_Ntf});
  if (!relay.Started() || !relay.Subscribe(kMpBenchRelayName)) {
    state.SkipWithError("the relay did not start");
    return;
  }
  fx.Bus().RunUntilIdle();

  const CMtMsg viaBridge = MpBenchPowerNtf(ev::Ev_MT_CodecAudInPower_Ntf);
  const CMtMsg viaRelay = MpBenchPowerNtf(kMpBenchRelayName);
  // The direct road: the message the desktop gets from the bridge, sent to
  // it by another peer (the service does not subscribe that name).
  const CMtMsg direct = MpBenchPowerNtf(ev::Ev_MT_BLL_CodecAudInPower_Ntf);

  double bridgeSeconds = 0;
  double relaySeconds = 0;
  double directSeconds = 0;
  const auto road = [&](mtbustest::FakePeer& from, const CMtMsg& msg) {
    return mtservicebench::RelayBenchRoad(fx.Bus(), from, desktop, msg, kMpBenchBatch, kMpBenchBatches);
  };
  for (auto _ : state) {
    const double b = road(media, viaBridge);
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
  mtservicebench::SetRelayCounters(state, static_cast<double>(state.iterations()) * kMpBenchBatch * kMpBenchBatches,
                                   bridgeSeconds, relaySeconds, directSeconds);
}
// Seven repetitions, each with a bus of its own (its threads land on the
// processors differently); the aim takes their median.
BENCHMARK(BM_MpAudInPowerBridgeAgainstRelay)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(7);

// Aim: the median ratio is at least 0.9: the service's own work (its
// instance, the offer to its modules, the bridge's row) adds at most a
// tenth to what relaying the message costs.
const zurtest::bench::CounterAim kMpBridgeAim("BM_MpAudInPowerBridgeAgainstRelay", "ratio", 0.9);

}  // namespace
