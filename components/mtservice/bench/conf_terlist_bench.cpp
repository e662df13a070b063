// Cost of conference control's terminal list: a 1,000-terminal conference
// told by a fake protocol side in 20 pieces of Ev_Mtpa_GetTerminalInfo_Rsp
// (whole list, 50 records each, emList_Not_Finished and emList_Finished on
// the last) through the service (the module chain, call control, conference
// control's online list) until the desktop-side peer has the one
// Ev_MT_BLL_Conf_OnLineTerList_Ntf with all 1,000 terminals.
//
// The floor does the same work without the service: a bare relay
// (bench_relay.h) takes the same 20 pieces under a name of its own, gathers
// their records and posts them in one notification to the desktop side once
// the last piece has come: the same two bus passes, each piece decoded once,
// the list encoded once. Beside them, as a figure, the same 20 pieces sent
// from one fake peer to another by its session (one bus pass, under the name
// of the desktop side's list answer, which nobody subscribes): a road with a
// second pass stays below half of that.
//
// Counters: conferences per second on each road; "ratio", conference
// control's rate over the relay's; "of_direct", over the one-pass road's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_relay.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr int kConfTerListTerminals = 1000;
constexpr int kConfTerListPiece = 50;
constexpr int kConfTerListConfs = 20;  // conferences per iteration and road

using ConfTerListClock = std::chrono::steady_clock;

// A terminal as the RTC service fills it.
mt::TMtInfo ConfTerListRecord(int n) {
  mt::TMtInfo info;
  info.mutable_label()->set_mcu_id(1 + n / 250);
  info.mutable_label()->set_ter_id(1 + n % 250);
  info.set_alias("terminal " + std::to_string(n));
  info.set_e164(std::to_string(600000 + n));
  info.set_audssrc(20000 + n);
  info.set_type(mt::EmMt_Type_Mt);
  info.set_is_only_aud(false);
  info.set_ip(0x0A020001u + n);
  info.set_ip_v6("");
  return info;
}

// The conference in pieces, named `name`.
std::vector<CMtMsg> ConfTerListPieces(const char* name) {
  std::vector<CMtMsg> pieces;
  for (int first = 0; first < kConfTerListTerminals; first += kConfTerListPiece) {
    CMtMsg msg;
    msg.SetMsgId(name);
    mt::TBOOL32 whole;
    whole.set_value(true);
    msg.AddBody(whole);
    mt::TU32 state;
    const bool last = first + kConfTerListPiece >= kConfTerListTerminals;
    state.set_value(last ? mt::emList_Finished : mt::emList_Not_Finished);
    msg.AddBody(state);
    mt::TRpMtInfo list;
    for (int n = first; n < first + kConfTerListPiece; ++n) *list.add_mt_info() = ConfTerListRecord(n);
    msg.AddBody(list);
    pieces.push_back(std::move(msg));
  }
  return pieces;
}

// Sends the conferences from `from`, runs the bus after each and checks that
// `to` got `each` messages per conference; the seconds it took (negative on
// a loss).
double ConfTerListRoad(mtbustest::BusHarness& bus, mtbustest::FakePeer& from, mtbustest::FakePeer& to,
                       const std::vector<CMtMsg>& pieces, size_t each) {
  const auto start = ConfTerListClock::now();
  for (int c = 0; c < kConfTerListConfs; ++c) {
    for (const CMtMsg& piece : pieces) from.Send(piece);
    bus.RunUntilIdle();
    if (to.Pending() != each) return -1;
    to.Clear();
  }
  return std::chrono::duration<double>(ConfTerListClock::now() - start).count();
}

// Whether `told` is the whole conference, in label order.
bool ConfTerListWhole(const mtbustest::Expectation& told) {
  const auto* list = told.Found() ? told.Msg().GetBody<mt::TRpMtInfo>(0) : nullptr;
  return list != nullptr && list->mt_info_size() == kConfTerListTerminals &&
         list->mt_info(0).SerializeAsString() == ConfTerListRecord(0).SerializeAsString() &&
         list->mt_info(kConfTerListTerminals - 1).SerializeAsString() ==
             ConfTerListRecord(kConfTerListTerminals - 1).SerializeAsString();
}

// The relay's inbound name: the benchmarks' own notification, subscribed
// by the relay alone.
constexpr auto& kConfTerListRelayName = ev::Ev_MT_BenchTick_Ntf;

void BM_ConfTerListThroughConfCtrlAgainstRelay(benchmark::State& state) {
  mtservicetest::ServiceFixture fx(
      mtservicetest::ServiceOptions{.components = {{"mtservice", &MtServiceStart, &MtServiceStop}}});
  mtbustest::FakePeer pa = fx.Bus().Fake("mtpa");
  mtbustest::FakePeer desktop = fx.Bus().Fake("desktop");
  mtbustest::FakePeer sender = fx.Bus().Fake("sender");
  mtbustest::FakePeer receiver = fx.Bus().Fake("receiver");
  mtservicebench::BenchRelay relay(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf, mtservicebench::RelayRoad::kGatherList);
  desktop.Subscribe({ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf});
  if (!relay.Started() || !relay.Subscribe(kConfTerListRelayName)) {
    state.SkipWithError("the relay did not start");
    return;
  }
  fx.Bus().RunUntilIdle();

  const std::vector<CMtMsg> viaConfCtrl = ConfTerListPieces(ev::Ev_Mtpa_GetTerminalInfo_Rsp);
  const std::vector<CMtMsg> viaRelay = ConfTerListPieces(kConfTerListRelayName);
  std::vector<CMtMsg> direct = ConfTerListPieces(ev::Ev_MT_BLL_Conf_OnLineTerList_Rsp);
  for (CMtMsg& piece : direct) piece.SetSessionId(receiver.Key());

  // Once: the list comes whole, in label order, to the desktop side alone,
  // from conference control and from the relay; the direct pieces reach the
  // receiver alone.
  for (const CMtMsg& piece : viaConfCtrl) pa.Send(piece);
  fx.Bus().RunUntilIdle();
  const bool fromConfCtrl = ConfTerListWhole(desktop.Expect(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf));
  for (const CMtMsg& piece : viaRelay) sender.Send(piece);
  fx.Bus().RunUntilIdle();
  const bool fromRelay = ConfTerListWhole(desktop.Expect(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf));
  for (const CMtMsg& piece : direct) sender.Send(piece);
  fx.Bus().RunUntilIdle();
  if (!fromConfCtrl || !fromRelay || desktop.Pending() != 0 || receiver.Pending() != direct.size() ||
      pa.Pending() != 0 || sender.Pending() != 0 || relay.Lost() != 0) {
    state.SkipWithError("the list did not arrive whole, or a piece took another road");
    return;
  }
  receiver.Clear();

  double confSeconds = 0;
  double relaySeconds = 0;
  double directSeconds = 0;
  for (auto _ : state) {
    const double c = ConfTerListRoad(fx.Bus(), pa, desktop, viaConfCtrl, 1);
    const double r = ConfTerListRoad(fx.Bus(), sender, desktop, viaRelay, 1);
    const double d = ConfTerListRoad(fx.Bus(), sender, receiver, direct, direct.size());
    if (c < 0 || r < 0 || d < 0 || relay.Lost() != 0) {
      state.SkipWithError("a list was lost");
      break;
    }
    confSeconds += c;
    relaySeconds += r;
    directSeconds += d;
  }
  const double perRoad = static_cast<double>(state.iterations()) * kConfTerListConfs;
  if (confSeconds > 0 && relaySeconds > 0 && directSeconds > 0) {
    state.counters["confctrl_confs_per_s"] = perRoad / confSeconds;
    state.counters["relay_confs_per_s"] = perRoad / relaySeconds;
    state.counters["direct_confs_per_s"] = perRoad / directSeconds;
    state.counters["ratio"] = relaySeconds / confSeconds;
    state.counters["of_direct"] = directSeconds / confSeconds;
  }
  state.SetItemsProcessed(static_cast<int64_t>(perRoad) * 3);
}
// Seven repetitions, each with a bus of its own (its threads land on the
// processors differently); the aim takes their median.
BENCHMARK(BM_ConfTerListThroughConfCtrlAgainstRelay)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(7);

// Aim: the median ratio is at least 0.75: the service's own work (the
// module chain, call control, conference control's online table of every
// terminal) adds at most a third to gathering and relaying the list.
const zurtest::bench::CounterAim kConfTerListAim("BM_ConfTerListThroughConfCtrlAgainstRelay", "ratio", 0.75);

}  // namespace
