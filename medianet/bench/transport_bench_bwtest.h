#pragma once
// Part of medianet_transport_bench: the bandwidth-test client's measured
// rate against the throttle of our test server on loopback (a token bucket
// on its receive and send paths).
//
// BM_BwTest2Mbps / BM_BwTest10Mbps / BM_BwTest50Mbps: one whole test (the
// client's uplink rounds from 768 kbps up, the server's downlink rounds on
// the client's reports, the finish messages) behind a throttle of 2048,
// 10240 and 51200 kbps. The floor is the throttle's own rate, the figure a
// perfect measurement gives. Counters: "up_kbps", "down_kbps" (the figures
// of the server's FINISH_TEST as the client delivers them) and
// "aim_up_within_15pct", "aim_down_within_15pct": 1 + 0.15 - |measured /
// expected - 1|, so at least 1 when the figure lies within 15% of the
// expected rate. Aim: every one of them at least 1. No uplink round runs at
// 10500 kbps or more (the rounds' duration curve ends there): the server
// gives the client 10499 kbps as its highest rate, so that a round that
// would go beyond is lowered to it rather than not run, and at 50 Mbps the
// uplink's expected rate is that highest rate, the downlink's the throttle.
//
// Not run by CI: run build/bin/medianet_transport_bench --benchmark_filter=BwTest
// on a quiet machine.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "bwtest/mnet_bwtest.h"
#include "testing/bwt_server.h"
#include "zurtest/bench_aim.h"

namespace bwtest_bench {

constexpr u32 kClientTopRate = 10499;

std::mutex g_mutex;
std::condition_variable g_cond;
bool g_done = false;
u32 g_err = 0;
NttTestResult g_result{};

void OnResult(u32 /*ip*/, u32 /*port*/, NttTestResult* result, u32 err) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_done = true;
  g_err = err;
  g_result = *result;
  g_cond.notify_all();
}

double Within15(double measured, double expected) { return 1.0 + 0.15 - std::fabs(measured / expected - 1.0); }

void RunThrottled(benchmark::State& state, u32 throttleKbps) {
  for (auto _ : state) {
    bwt::Options options;
    options.throttleKbps = throttleKbps;
    options.maxRate = kClientTopRate;
    options.testSeconds = 2;
    bwt::Server server(options);
    if (!server.Start()) {
      state.SkipWithError("the test server does not start");
      return;
    }
    for (int i = 0; i < 4000 && NttIsTestRunning() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_done = false;
    }
    if (NttStartBandwidthTest(htonl(INADDR_LOOPBACK), server.CtrlPort(), &OnResult) != NTT_START_OK) {
      state.SkipWithError("the client does not start");
      return;
    }
    std::unique_lock<std::mutex> lock(g_mutex);
    if (!g_cond.wait_for(lock, std::chrono::seconds(60), [] { return g_done; }) || g_err != NTT_ERR_OK) {
      state.SkipWithError("no result");
      return;
    }
    const double up = g_result.upBandwidth;
    const double down = g_result.downBandwidth;
    state.counters["up_kbps"] = up;
    state.counters["down_kbps"] = down;
    state.counters["aim_up_within_15pct"] = Within15(up, std::min(throttleKbps, kClientTopRate));
    state.counters["aim_down_within_15pct"] = Within15(down, throttleKbps);
  }
}

void BM_BwTest2Mbps(benchmark::State& state) { RunThrottled(state, 2048); }
void BM_BwTest10Mbps(benchmark::State& state) { RunThrottled(state, 10240); }
void BM_BwTest50Mbps(benchmark::State& state) { RunThrottled(state, 51200); }

BENCHMARK(BM_BwTest2Mbps)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BwTest10Mbps)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BwTest50Mbps)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

const zurtest::bench::CounterAim kUp2("BM_BwTest2Mbps", "aim_up_within_15pct", 1.0);
const zurtest::bench::CounterAim kDown2("BM_BwTest2Mbps", "aim_down_within_15pct", 1.0);
const zurtest::bench::CounterAim kUp10("BM_BwTest10Mbps", "aim_up_within_15pct", 1.0);
const zurtest::bench::CounterAim kDown10("BM_BwTest10Mbps", "aim_down_within_15pct", 1.0);
const zurtest::bench::CounterAim kUp50("BM_BwTest50Mbps", "aim_up_within_15pct", 1.0);
const zurtest::bench::CounterAim kDown50("BM_BwTest50Mbps", "aim_down_within_15pct", 1.0);

}  // namespace bwtest_bench
