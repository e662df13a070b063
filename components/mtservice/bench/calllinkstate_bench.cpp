// Cost of the terminal service's dispatch chain: Ev_MT_BLL_Conf_CallLinkState_Req
// answered by the whole chain (instance -> module table -> conference module
// -> registration control -> call control's map) against a bare echo
// component that answers the same request itself. A requester posts one
// request at a time through the bus and waits for the answer. Compare the
// two lines' items per second; the chain should keep at least 0.9 of the
// echo's rate (the program exits 1 below it).
//
// Run without the data store: the service's reads of it fail at once, so
// the numbers measure the chain, not the store's round trip. Run without the
// component log too: its debug check then reports the missing log on the
// screen only while the screen has a reader, so neither road pays for it.
// Pinned to one core (taskset -c N), the figures of one run spread by about
// 0.15 on a busy machine: take three runs.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdispatch/mtdispatch.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservice/start.h"
#include "structconf.pb.h"
#include "zur/app.h"
#include "zur/zur.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr uint16_t kRequesterApp = 3221;
constexpr uint16_t kEchoApp = 3222;
constexpr int kRequests = 1000;

std::atomic<uint64_t> g_answers{0};

// The requester: counts the answers that come back to it.
class CRequesterHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;
  uint32_t OnRsp(CMtMsg*, uint32_t, uint32_t) {
    g_answers.fetch_add(1, std::memory_order_release);
    return 1;
  }
};
class CRequesterIns : public CAbstractIns {
 public:
  uint32_t InsInit(uint32_t) override {
    return handler_.RegMsgHandler(ev::Ev_MT_BLL_Conf_CallLinkState_Rsp, &CRequesterHandler::OnRsp);
  }
  uint32_t MessageProc(CMtMsg* m, uint32_t id, uint32_t node) override { return handler_.HandleMsg(m, id, node); }

 private:
  CRequesterHandler handler_{this};
};

// The bare echo: answers the request with an idle link state.
class CEchoHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;
  uint32_t OnReq(CMtMsg* req, uint32_t, uint32_t) {
    mt::TMtCallLinkSate state;
    state.set_call_state(mt::emCallIdle);
    CMtMsg rsp;
    rsp.SetMsgId(ev::Ev_MT_BLL_Conf_CallLinkState_Rsp);
    rsp.AddBody(state);
    (void)Reply(*req, rsp);
    return 1;
  }
};
class CEchoIns : public CAbstractIns {
 public:
  uint32_t InsInit(uint32_t) override {
    (void)handler_.RegMsgHandler(ev::Ev_MT_BLL_Conf_CallLinkState_Req, &CEchoHandler::OnReq);
    return handler_.SubscribeMsgMap();
  }
  void InsExit() override {
    const std::vector<std::string> names = handler_.GetMsgNames();
    (void)handler_.UnSubscribeMsgs(names);
  }
  uint32_t MessageProc(CMtMsg* m, uint32_t id, uint32_t node) override { return handler_.HandleMsg(m, id, node); }

 private:
  CEchoHandler handler_{this};
};

zTemplate<CRequesterIns, 1> g_requesterApp;
zTemplate<CEchoIns, 1> g_echoApp;

bool BringUp() {
  static const bool up = [] {
    TZurInitParam param;
    ZurInitParamDefault(&param);
    ZurInitEx(&param);
    return MtDispatchStart(nullptr) == 1 &&
           MtStartApp(&g_requesterApp, "benchreq", kRequesterApp, 80, 4096, 819200, 0) == 1;
  }();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // subscriptions in place
  return up;
}

// kRequests round trips, one at a time.
bool RunRequests(benchmark::State& state) {
  const uint32_t requester = ZurMakeIID(kRequesterApp, 1);
  for (int i = 0; i < kRequests; ++i) {
    CMtMsg req;
    req.SetMsgId(ev::Ev_MT_BLL_Conf_CallLinkState_Req);
    req.SetSessionId(std::to_string(requester) + "*0");  // the answer comes back here
    const uint64_t want = g_answers.load(std::memory_order_acquire) + 1;
    if (MtPostMsgToDispatch(req, requester) != 1) {
      state.SkipWithError("a request was not posted");
      return false;
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (g_answers.load(std::memory_order_acquire) < want) {
      if (std::chrono::steady_clock::now() > limit) {
        state.SkipWithError("no answer");
        return false;
      }
      std::this_thread::yield();
    }
  }
  return true;
}

void BM_CallLinkStateBareEcho(benchmark::State& state) {
  if (!BringUp() || MtStartApp(&g_echoApp, "benchecho", kEchoApp, 80, 4096, 819200, 0) != 1) {
    state.SkipWithError("the bus or the echo did not start");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (auto _ : state) {
    if (!RunRequests(state)) break;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRequests);
  (void)QuitApp(&g_echoApp);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its unsubscription in place
}
BENCHMARK(BM_CallLinkStateBareEcho)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CallLinkStateThroughTheServiceChain(benchmark::State& state) {
  if (!BringUp() || MtServiceStart(nullptr) != 1) {
    state.SkipWithError("the bus or the service did not start");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (auto _ : state) {
    if (!RunRequests(state)) break;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRequests);
  (void)MtServiceStop();
}
BENCHMARK(BM_CallLinkStateThroughTheServiceChain)->Unit(benchmark::kMillisecond)->UseRealTime();
const zurtest::bench::RateAim kChainAim("BM_CallLinkStateThroughTheServiceChain", "BM_CallLinkStateBareEcho", 0.9);

}  // namespace
