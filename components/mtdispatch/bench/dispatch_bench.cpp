// Bus throughput: small notifications from one component through `dispatch`
// to one subscriber (and to two), on the real platform tasks.
//
// The sender keeps at most kWindow messages in flight (mailboxes refuse posts
// when full), encodes each message itself as a component does, and posts it
// to the bus; the subscriber is a component on the bases that decodes every
// delivery and hands it to its route table. items_per_second is bus messages
// delivered per second.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdispatch/mtdispatch.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "zur/app.h"
#include "zur/zur.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr uint16_t kSenderApp = 3201;  // posts as this instance; no task needed
constexpr uint16_t kSinkApp = 3202;
constexpr uint16_t kSink2App = 3203;
constexpr uint32_t kWindow = 256;
constexpr auto& kTick = ev::Ev_MT_BenchTick_Ntf;

std::atomic<uint64_t> g_received{0};

class CSinkHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;
  bool Init() {
    return RegMsgHandler(kTick, &CSinkHandler::OnTick) == 1 && SubscribeMsgMap() == 1;
  }
  uint32_t OnTick(CMtMsg* msg, uint32_t, uint32_t) {
    g_received.fetch_add(1, std::memory_order_release);
    return 1;
  }
};

class CSinkIns : public CAbstractIns {
 public:
  uint32_t InsInit(uint32_t) override { return handler_.Init() ? 1 : 0; }
  uint32_t MessageProc(CMtMsg* m, uint32_t id, uint32_t node) override { return handler_.HandleMsg(m, id, node); }

 private:
  CSinkHandler handler_{this};
};

zTemplate<CSinkIns, 1> g_sinkApp;
zTemplate<CSinkIns, 1> g_sink2App;

void WaitFor(uint64_t n) {
  while (g_received.load(std::memory_order_acquire) < n) std::this_thread::yield();
}

// False when the bus or a sink did not start.
bool BusSetUp(int subscribers) {
  if (!ZurIsInitialized()) {
    TZurInitParam param;
    ZurInitParamDefault(&param);
    ZurInitEx(&param);
    // The log client as the stack starts it (its level filters decide
    // cheaply that DEBUG lines are off), writing into a temporary folder.
    char dir[] = "/tmp/mtbus-bench-XXXXXX";
    if (mkdtemp(dir)) mtLogStartInBase(dir);
  }
  if (MtDispatchStart(nullptr) != 1) return false;
  if (MtStartApp(&g_sinkApp, "benchsink", kSinkApp, 80, 4096, 819200, 0) != 1) return false;
  if (subscribers > 1 && MtStartApp(&g_sink2App, "benchsink2", kSink2App, 80, 4096, 819200, 0) != 1) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // subscriptions in place
  return true;
}

// The bus keeps a subscription until its subscriber takes it back: the
// second sink takes its own back before it quits, so that the one-subscriber
// runs after a two-subscriber run still have one subscriber. Messages to the
// bus are handled in order, so once a tick sent after the withdrawal reached
// the first sink, the withdrawal is done.
void WithdrawSecondSink() {
  mt::TSubsMsgID names;
  names.add_msgid(kTick);
  CMtMsg unsub;
  unsub.SetMsgId(ev::Ev_MT_UnSubscribe_Cmd);
  unsub.AddBody(names);
  const uint64_t before = g_received.load(std::memory_order_acquire);
  mt::TU32 body;
  CMtMsg tick;
  tick.SetMsgId(kTick);
  tick.AddBody(body);
  if (MtPostMsgToDispatch(unsub, ZurMakeIID(kSink2App, 1)) != 1) return;
  if (MtPostMsgToDispatch(tick, ZurMakeIID(kSenderApp, 1)) != 1) return;
  WaitFor(before + 1);
}

void BusTearDown(int subscribers) {
  // Tear-down after the measurement: a stop that times out only leaves the
  // application to the process' end.
  if (subscribers > 1) WithdrawSecondSink();
  (void)QuitApp(&g_sinkApp);
  if (subscribers > 1) (void)QuitApp(&g_sink2App);
  (void)MtDispatchStop();
}

void BM_BusNotifyToSubscribers(benchmark::State& state) {
  const int subscribers = static_cast<int>(state.range(0));
  if (!BusSetUp(subscribers)) {
    BusTearDown(subscribers);
    state.SkipWithError("the bus did not start");
    return;
  }
  mt::TU32 body;
  body.set_value(12345);
  CMtMsg msg;
  msg.SetMsgId(kTick);
  msg.AddBody(body);
  const uint32_t sender = ZurMakeIID(kSenderApp, 1);

  g_received.store(0);
  uint64_t sent = 0;
  uint64_t refused = 0;
  for (auto _ : state) {
    while ((sent * subscribers) - g_received.load(std::memory_order_acquire) >= kWindow * subscribers)
      std::this_thread::yield();
    msg.SetSeqId(static_cast<uint32_t>(sent));
    if (MtPostMsgToDispatch(msg, sender) == 1) {
      ++sent;
    } else {
      ++refused;
    }
  }
  WaitFor(sent * subscribers);
  state.SetItemsProcessed(static_cast<int64_t>(sent * subscribers));
  state.counters["refused"] = static_cast<double>(refused);
  BusTearDown(subscribers);
}
// The bus's cases and the baseline: the same repetitions, in turns with each
// other's, so that they measure the same moments of a shared machine.
void BusRuns(benchmark::internal::Benchmark* b) { b->UseRealTime()->MinWarmUpTime(0.1)->MinTime(0.3)->Repetitions(9); }
BENCHMARK(BM_BusNotifyToSubscribers)->Arg(1)->Arg(2)->Apply(BusRuns);

// Baseline: the same messages posted straight to the subscriber's instance
// (one platform hop instead of two): the platform's ceiling for one hop.
void BM_PlatformPostBaseline(benchmark::State& state) {
  if (!BusSetUp(1)) {
    BusTearDown(1);
    state.SkipWithError("the bus did not start");
    return;
  }
  mt::TU32 body;
  body.set_value(12345);
  CMtMsg msg;
  msg.SetMsgId(kTick);
  msg.AddBody(body);
  const uint32_t sender = ZurMakeIID(kSenderApp, 1);
  g_received.store(0);
  uint64_t sent = 0;
  for (auto _ : state) {
    while (sent - g_received.load(std::memory_order_acquire) >= kWindow) std::this_thread::yield();
    if (MtPostMsgToIns(msg, ZurMakeIID(kSinkApp, 1), 0, sender) == 1) ++sent;
  }
  WaitFor(sent);
  state.SetItemsProcessed(static_cast<int64_t>(sent));
  BusTearDown(1);
}
BENCHMARK(BM_PlatformPostBaseline)->Apply(BusRuns);

// The cost the bus adds per message on its own task: decode, re-encode with
// the sender's key, post (measured without the platform).
void BM_EnvelopeDecodeEncode(benchmark::State& state) {
  mt::TU32 body;
  body.set_value(12345);
  CMtMsg msg;
  msg.SetMsgId(kTick);
  msg.AddBody(body);
  char wire[512];
  uint16_t len = sizeof(wire);
  msg.Encode(wire, len);
  char out[kMtMsgMaxLen];
  for (auto _ : state) {
    CMtMsg in;
    in.Decode(wire, len);
    in.SetSessionId("13762561*0");
    uint16_t outLen = sizeof(out);
    benchmark::DoNotOptimize(in.Encode(out, outLen));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnvelopeDecodeEncode);

// Aim: a delivery through the bus is two platform posts (the sender's to
// `dispatch`, dispatch's to the subscriber) where the baseline makes one, so
// its floor is half the baseline's rate: at least 0.45 of it to one
// subscriber, medians compared.
const zurtest::bench::RateAim kBusAim("BM_BusNotifyToSubscribers/1", "BM_PlatformPostBaseline", 0.45);

}  // namespace

int main(int argc, char** argv) { return zurtest::bench::RunBenchmarksInterleaved(argc, argv); }
