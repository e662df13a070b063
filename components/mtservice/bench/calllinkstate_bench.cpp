// Cost of the terminal service's dispatch chain: Ev_MT_BLL_Conf_CallLinkState_Req
// answered by the whole chain (instance -> module table -> conference module
// -> registration control -> call control's map) against a bare echo
// component that answers the same request (under a name of its own, while
// the service is up too) itself. A requester posts one
// request at a time through the bus and waits for the answer. Compare the
// two lines' items per second; the chain should keep at least 0.9 of the
// echo's rate (the program exits 1 below it).
//
// The machine's speed changes from second to second (a shared machine: the
// same round trip took 40 or 60 us of the process's own CPU time), so roads
// timed one after the other compared different moments: single runs gave
// 0.6 to 1.3. Both answerers now stay up side by side (the echo under a
// request name of its own), each road runs eleven short times, the runs of
// the two in a random order of turns (Google Benchmark's random
// interleaving), each after a warm-up, and the aim compares the medians.
// The caller's own --benchmark_repetitions, --benchmark_min_time or
// --benchmark_enable_random_interleaving win. The requester's thread sleeps
// until its answer comes: spinning (yielding) on the one pinned core took
// turns from the very tasks it waited for.
//
// Run without the data store: the service's reads of it fail at once, so
// the numbers measure the chain, not the store's round trip. Run without the
// component log too: its debug check then reports the missing log on the
// screen only while the screen has a reader, so neither road pays for it.
// Pinned to one core (taskset -c N), the figures of one run spread by about
// 0.15 on a busy machine: take three runs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// The answers that came back, and the wake-up of the thread that waits for
// the next one. The waiter sleeps until its answer comes: a thread that
// spun (yielding) on the one core the run is pinned to took turns from the
// very tasks it waited for, and how many it took changed from run to run.
std::mutex g_answerLock;
std::condition_variable g_answerCame;
uint64_t g_answers = 0;

uint64_t AnswersSoFar() {
  std::lock_guard<std::mutex> lock(g_answerLock);
  return g_answers;
}

// The requester: counts the answers that come back to it.
class CRequesterHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;
  uint32_t OnRsp(CMtMsg*, uint32_t, uint32_t) {
    {
      std::lock_guard<std::mutex> lock(g_answerLock);
      ++g_answers;
    }
    g_answerCame.notify_one();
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

// The echo's own request: the link-state request under another package's
// name of the same length, one that the service does not take, so that both
// answerers stay up side by side and the two roads can be timed in turns.
// Its answer is the service's answer.
constexpr const char* kEchoRequest = ev::Ev_MT_BLL_AssVideoPortStatus_Req;
static_assert(sizeof ev::Ev_MT_BLL_AssVideoPortStatus_Req == sizeof ev::Ev_MT_BLL_Conf_CallLinkState_Req);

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
    (void)handler_.RegMsgHandler(kEchoRequest, &CEchoHandler::OnReq);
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

// The bus, the requester, the echo and the service, started once for every
// run of both roads; null, or why not.
const char* BringUp() {
  static const char* const failure = []() -> const char* {
    TZurInitParam param;
    ZurInitParamDefault(&param);
    ZurInitEx(&param);
    if (MtDispatchStart(nullptr) != 1) return "the bus did not start";
    if (MtStartApp(&g_requesterApp, "benchreq", kRequesterApp, 80, 4096, 819200, 0) != 1)
      return "the requester did not start";
    if (MtStartApp(&g_echoApp, "benchecho", kEchoApp, 80, 4096, 819200, 0) != 1) return "the echo did not start";
    if (MtServiceStart(nullptr) != 1) return "the service did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // subscriptions in place
    return nullptr;
  }();
  return failure;
}

// n round trips of request `name`, one at a time; false (and the run ended
// with why) when a request was not posted or not answered within 5 s.
bool RunRequests(benchmark::State& state, const char* name, int n = kRequests) {
  const uint32_t requester = ZurMakeIID(kRequesterApp, 1);
  for (int i = 0; i < n; ++i) {
    CMtMsg req;
    req.SetMsgId(name);
    req.SetSessionId(std::to_string(requester) + "*0");  // the answer comes back here
    const uint64_t want = AnswersSoFar() + 1;
    if (MtPostMsgToDispatch(req, requester) != 1) {
      state.SkipWithError("a request was not posted");
      return false;
    }
    std::unique_lock<std::mutex> lock(g_answerLock);
    if (!g_answerCame.wait_for(lock, std::chrono::seconds(5), [want] { return g_answers >= want; })) {
      state.SkipWithError("no answer");
      return false;
    }
  }
  return true;
}

// Round trips before the timed ones of every run, alike for both roads: the
// road run before has left its own data in the caches.
constexpr int kWarmUpRequests = 200;

void RunRoad(benchmark::State& state, const char* name) {
  if (const char* why = BringUp()) {
    state.SkipWithError(why);
    return;
  }
  if (RunRequests(state, name, kWarmUpRequests)) {
    for (auto _ : state) {
      if (!RunRequests(state, name)) break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRequests);
}

void BM_CallLinkStateBareEcho(benchmark::State& state) { RunRoad(state, kEchoRequest); }
BENCHMARK(BM_CallLinkStateBareEcho)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CallLinkStateThroughTheServiceChain(benchmark::State& state) {
  RunRoad(state, ev::Ev_MT_BLL_Conf_CallLinkState_Req);
}
BENCHMARK(BM_CallLinkStateThroughTheServiceChain)->Unit(benchmark::kMillisecond)->UseRealTime();
const zurtest::bench::RateAim kChainAim("BM_CallLinkStateThroughTheServiceChain", "BM_CallLinkStateBareEcho", 0.9);

}  // namespace

int main(int argc, char** argv) {
  // Short runs, many of them, the two roads' in a random order of turns.
  static char repetitions[] = "--benchmark_repetitions=11";
  static char minTime[] = "--benchmark_min_time=0.25";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args(argv, argv + argc);
  // Before the caller's flags: a later flag overrides an earlier one.
  args.insert(args.begin() + (argc > 0 ? 1 : 0), {repetitions, minTime, interleave});
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  const int status = zurtest::bench::RunBenchmarks(count, args.data());
  (void)MtServiceStop();
  (void)QuitApp(&g_echoApp);
  return status;
}
