// Cost of the media-processing bridge on its busiest road: 10,000
// Ev_MT_CodecAudInPower_Ntf (the microphone's input level), sent by a fake
// media side, through the service (offered to modules 0 to 5, taken by the
// media-processing bridge, which writes its entry line at DEBUG only and
// posts the message again as Ev_MT_BLL_CodecAudInPower_Ntf) to a
// desktop-side peer that subscribed it; against the same messages sent
// directly from one fake peer to another. The bridge costs a second bus
// pass, so the ratio of the two rates is at most about 0.5; it should not
// fall below 0.35.
//
// Counters: bridge and direct messages per second, and their ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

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

using MpBenchClock = std::chrono::steady_clock;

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

// Sends the batches from `from`, runs the bus after each and checks that
// `to` got every message; the seconds it took (negative on a loss).
double MpBenchRoad(mtbustest::BusHarness& bus, mtbustest::FakePeer& from, mtbustest::FakePeer& to,
                   const CMtMsg& msg) {
  const auto start = MpBenchClock::now();
  for (int b = 0; b < kMpBenchBatches; ++b) {
    for (int i = 0; i < kMpBenchBatch; ++i) from.Send(msg);
    bus.RunUntilIdle();
    if (to.Pending() != static_cast<size_t>(kMpBenchBatch)) return -1;
    to.Clear();
  }
  return std::chrono::duration<double>(MpBenchClock::now() - start).count();
}

void BM_MpAudInPowerBridgeAgainstDirect(benchmark::State& state) {
  mtservicetest::ServiceFixture fx(
      mtservicetest::ServiceOptions{.components = {{"mtservice", &MtServiceStart, &MtServiceStop}}});
  mtbustest::FakePeer media = fx.Bus().Fake("MtRtcMp", kMtRtcMpApp);
  mtbustest::FakePeer desktop = fx.Bus().Fake("desktop");
  mtbustest::FakePeer sender = fx.Bus().Fake("sender");
  desktop.Subscribe({ev::Ev_MT_BLL_CodecAudInPower_Ntf});
  fx.Bus().RunUntilIdle();

  const CMtMsg viaBridge = MpBenchPowerNtf(ev::Ev_MT_CodecAudInPower_Ntf);
  // The direct road: the message the desktop gets from the bridge, sent to
  // it by another peer (the service does not subscribe that name).
  const CMtMsg direct = MpBenchPowerNtf(ev::Ev_MT_BLL_CodecAudInPower_Ntf);

  double bridgeSeconds = 0;
  double directSeconds = 0;
  for (auto _ : state) {
    const double b = MpBenchRoad(fx.Bus(), media, desktop, viaBridge);
    const double d = MpBenchRoad(fx.Bus(), sender, desktop, direct);
    if (b < 0 || d < 0) {
      state.SkipWithError("a message was lost");
      break;
    }
    bridgeSeconds += b;
    directSeconds += d;
  }
  const double perRoad = static_cast<double>(state.iterations()) * kMpBenchBatch * kMpBenchBatches;
  if (bridgeSeconds > 0 && directSeconds > 0) {
    const double bridgeRate = perRoad / bridgeSeconds;
    const double directRate = perRoad / directSeconds;
    state.counters["bridge_msg_per_s"] = bridgeRate;
    state.counters["direct_msg_per_s"] = directRate;
    state.counters["ratio"] = bridgeRate / directRate;
  }
  state.SetItemsProcessed(static_cast<int64_t>(perRoad) * 2);
}
BENCHMARK(BM_MpAudInPowerBridgeAgainstDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
const zurtest::bench::CounterAim kMpBridgeAim("BM_MpAudInPowerBridgeAgainstDirect", "ratio", 0.35);

}  // namespace
