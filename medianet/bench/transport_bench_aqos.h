#pragma once
// Part of medianet_transport_bench: the adapter layer's send queue beside its floor.
//
// BM_AqosPacing/<Mbit/s> against BM_BareBucketPacing/<Mbit/s>: one second
// of real time at 1, 10 and 50 Mbit/s. A send loop keeps the queue
// backlogged with 1200-byte packets (1242 bytes as the queue counts them)
// and drains what may leave about every millisecond, as the core's send
// task does; the rate is the bytes released over the time from the first
// packet to the end. The floor is a bare token bucket in the same loop (a
// budget of rate x 10 ms granted every 10 ms, an overdraft paid from the
// next grant), run on the same clock. "error_pct" is the distance of the
// measured rate from the set one, in percent. Aim: the queue's pacing error
// below 5 % at each rate (checked as 1 - error >= 0.95); the floor's error is
// printed beside it for comparison.
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   build/bin/medianet_transport_bench --benchmark_filter=Pacing

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "common/mnet_pool.h"
#include "common/timer/mnet_timer.h"
#include "source/adapter/aqos_impl_v1.h"
#include "source/adapter/mnet_aqos.h"
#include "zurtest/bench_aim.h"

namespace adapter_bench {

const u32 kPayload = 1200;
const u32 kQueued = 300;
const u64 kRunUs = 1000000;

void SleepAboutAMillisecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

double ErrorOf(u64 bytes, u64 span_us, u32 bw) {
  if (span_us == 0) return 1.0;
  double rate = static_cast<double>(bytes) * 8.0 * 1e6 / static_cast<double>(span_us);
  return std::fabs(rate - bw) / bw;
}

// The queue on the real clock: the error of its release rate.
double RunAqos(u32 bw) {
  mnet_mem_pool_t pool{};
  if (mnet_init_pkt_pool(&pool, 64) != MNET_OK || mnet_init_aqos() != MNET_OK) return 1.0;
  mnet_aqos_create_cfg_t cc{1, &pool};
  mnet_aqos_t* q = aqos_create_instance(aqos_registered_impl(), &cc);
  if (!q) return 1.0;
  mnet_aqos_cfg_t cfg{bw, bw, bw};
  aqos_set_bw(q, &cfg);
  aqos_enable(q);
  u64 bytes = 0;
  u64 start = 0;
  u64 now = 0;
  for (;;) {
    now = mnet_clock_us();
    if (start && now >= start + kRunUs) break;
    u32 queued = 0;
    aqos_get_capacity(q, &queued);
    for (; queued < kQueued; queued++) {
      mnet_pkt_t* p = mnet_alloc_pkt(&pool, kPayload);
      if (!p) break;
      p->ref = 1;
      p->nadp.data = p->data;
      p->nadp.datalen = kPayload;
      p->nadp.layer_ts = mnet_clock_us();
      mnet_pkt_set_kind(p, 2);
      if (!start) start = p->nadp.layer_ts;
      if (aqos_enqueue(q, p) != MNET_OK) {
        mnet_adp_pkt_drop(p);
        break;
      }
    }
    mnet_pkt_t* out = nullptr;
    while (aqos_dequeue(q, &out) == MNET_OK) {
      bytes += kPayload + MNET_AQOS_PKT_OVERHEAD;
      mnet_adp_pkt_drop(out);
    }
    SleepAboutAMillisecond();
  }
  double err = ErrorOf(bytes, now - start, bw);
  aqos_destroy_instance(q);
  mnet_destroy_pkt_pool(&pool);
  return err;
}

// A bare token bucket paced the same way.
double RunBareBucket(u32 bw) {
  const u64 quota = static_cast<u64>(bw) * 10 / 8000;
  const u32 bytes_per_pkt = kPayload + MNET_AQOS_PKT_OVERHEAD;
  u64 bytes = 0, budget = 0, debt = 0;
  const u64 start = mnet_clock_us();
  u64 base = start, now = start;
  for (;;) {
    now = mnet_clock_us();
    if (now >= start + kRunUs) break;
    u64 n = (now - base) / 10000;
    if (n > 0) {
      base += n * 10000;
      if (n > 3) n = 3;
      budget = quota * n;
      if (debt > budget) {
        debt -= budget;
        budget = 0;
      } else {
        budget -= debt;
        debt = 0;
      }
    }
    while (budget > 0) {
      bytes += bytes_per_pkt;
      if (bytes_per_pkt <= budget) {
        budget -= bytes_per_pkt;
      } else {
        debt = bytes_per_pkt - budget;
        budget = 0;
      }
    }
    SleepAboutAMillisecond();
  }
  return ErrorOf(bytes, now - start, bw);
}

void BM_AqosPacing(benchmark::State& state) {
  const u32 bw = static_cast<u32>(state.range(0)) * 1000000u;
  double err = 1.0;
  for (auto _ : state) err = RunAqos(bw);
  state.counters["error_pct"] = err * 100.0;
  zurtest::bench::CheckRatio("AQOS pacing at " + std::to_string(state.range(0)) + " Mbit/s: 1 - error", 1.0 - err,
                             0.95);
}

void BM_BareBucketPacing(benchmark::State& state) {
  const u32 bw = static_cast<u32>(state.range(0)) * 1000000u;
  double err = 1.0;
  for (auto _ : state) err = RunBareBucket(bw);
  state.counters["error_pct"] = err * 100.0;
}

BENCHMARK(BM_BareBucketPacing)->Arg(1)->Arg(10)->Arg(50)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AqosPacing)->Arg(1)->Arg(10)->Arg(50)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace adapter_bench
