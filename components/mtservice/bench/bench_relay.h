#pragma once
// The floor of the bridge benchmarks: a bare relay, a platform application
// of a few lines that takes each message from the bus, renames it and posts
// it again, as a bridge of the service does, without the service (its
// instance, the offer to its modules, the bridge's rows). A road through it
// makes the same two bus passes as a road through a bridge, and each
// message is decoded and encoded as often. For a list told in pieces (a
// conference's terminals) the relay gathers the pieces' records and posts
// them whole, in one message, once the last piece has come, as conference
// control does.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "zur/app.h"
#include "zur/zur.h"

namespace mtservicebench {

// The relay's application id: above the ids the bus harness gives its fakes.
inline constexpr uint16_t kBenchRelayApp = 3900;

// How the relay posts what it renamed: to the subscribers of the new name
// (a notification), back along the message's path (a reply: the last hop
// of the path becomes its session), or, for the pieces of a terminal list
// (a flag, a list state and the records, mt::TRpMtInfo), to the subscribers
// of the new name as one notification of all the records once the piece
// that finishes the list has come.
enum class RelayRoad { kNotify, kReply, kGatherList };

struct RelayPlan {
  std::string renameTo;
  RelayRoad road = RelayRoad::kNotify;
  uint32_t insId = 0;
  std::atomic<int> lost{0};  // posts the bus refused
  mt::TRpMtInfo gathered;    // the list's records so far (the relay's task alone)
};

class CBenchRelayIns : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override {
    RelayPlan* plan = this->plan.load(std::memory_order_acquire);
    if (plan == nullptr || msg == nullptr || msg->event != EV_MTMSG) return;
    CMtMsg relayed;
    (void)relayed.Decode(msg->content, msg->length);
    if (plan->road == RelayRoad::kGatherList) {
      Gather(*plan, relayed);
      return;
    }
    relayed.SetMsgId(plan->renameTo);
    relayed.SetSessionId(plan->road == RelayRoad::kReply ? relayed.PopReqPath() : std::string());
    if (MtPostMsgToDispatch(relayed, plan->insId) != 1) plan->lost.fetch_add(1);
  }
  std::atomic<RelayPlan*> plan{nullptr};

 private:
  static void Gather(RelayPlan& plan, const CMtMsg& piece) {
    const auto* state = piece.GetBody<mt::TU32>(1);
    const auto* list = piece.GetBody<mt::TRpMtInfo>(2);
    if (state == nullptr || list == nullptr) {
      plan.lost.fetch_add(1);
      return;
    }
    for (const mt::TMtInfo& info : list->mt_info()) *plan.gathered.add_mt_info() = info;
    if (state->value() != mt::emList_Finished) return;
    CMtMsg whole;
    whole.SetMsgId(plan.renameTo);
    whole.AddBody(plan.gathered);
    plan.gathered.Clear();
    if (MtPostMsgToDispatch(whole, plan.insId) != 1) plan.lost.fetch_add(1);
  }
};

// The relay application; it ends (its task joined) when the object goes,
// which must be before the bus stops.
class BenchRelay {
 public:
  BenchRelay(std::string renameTo, RelayRoad road, uint16_t appId = kBenchRelayApp) {
    plan_.renameTo = std::move(renameTo);
    plan_.road = road;
    plan_.insId = ZurMakeIID(appId, 1);
    app_.daemIns.plan.store(&plan_);
    app_.insarray[0].plan.store(&plan_);
    started_ = app_.CreateApp("benchrelay", appId, 80, 4096, ZUR_APP_MIN_STACK) == 0;
  }
  BenchRelay(const BenchRelay&) = delete;
  BenchRelay& operator=(const BenchRelay&) = delete;

  bool Started() const { return started_; }
  int Lost() const { return plan_.lost.load(); }
  // The relay's key as the bus names it (a session that reaches it).
  std::string Key() const { return std::to_string(plan_.insId) + "*0"; }
  // Its subscription of a name, posted as the relay.
  bool Subscribe(std::string_view name) const {
    mt::TSubsMsgID ids;
    ids.add_msgid(std::string(name));
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
    msg.AddBody(ids);
    return MtPostMsgToDispatch(msg, plan_.insId) == 1;
  }

 private:
  RelayPlan plan_;
  zTemplate<CBenchRelayIns, 1> app_;
  bool started_ = false;
};

// Sends `batches` batches of `batch` copies of msg from `from`, runs the
// bus after each and checks that `to` got every message; the seconds it
// took (negative on a loss).
inline double RelayBenchRoad(mtbustest::BusHarness& bus, mtbustest::FakePeer& from, mtbustest::FakePeer& to,
                             const CMtMsg& msg, int batch, int batches) {
  const auto start = std::chrono::steady_clock::now();
  for (int b = 0; b < batches; ++b) {
    for (int i = 0; i < batch; ++i) from.Send(msg);
    bus.RunUntilIdle();
    if (to.Pending() != static_cast<size_t>(batch)) return -1;
    to.Clear();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The figures of a bridge's road against the relay's and the one-pass road,
// `perRoad` messages each: "bridge_msg_per_s", "relay_msg_per_s",
// "direct_msg_per_s", "ratio" (the bridge's rate over the relay's) and
// "of_direct" (over the one-pass road's).
inline void SetRelayCounters(benchmark::State& state, double perRoad, double bridgeSeconds, double relaySeconds,
                             double directSeconds) {
  if (bridgeSeconds > 0 && relaySeconds > 0 && directSeconds > 0) {
    state.counters["bridge_msg_per_s"] = perRoad / bridgeSeconds;
    state.counters["relay_msg_per_s"] = perRoad / relaySeconds;
    state.counters["direct_msg_per_s"] = perRoad / directSeconds;
    state.counters["ratio"] = relaySeconds / bridgeSeconds;
    state.counters["of_direct"] = directSeconds / bridgeSeconds;
  }
  state.SetItemsProcessed(static_cast<int64_t>(perRoad) * 3);
}

}  // namespace mtservicebench
