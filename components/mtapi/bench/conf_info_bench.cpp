// Cost of converting a meeting's details (Ev_MT_BLL_RestGetMeetingInfo_Rsp)
// into TMTConfInfoById_Api, 8,900,024 bytes, beside writing that many bytes
// by hand:
//
// - BM_ConfInfoPb2Api: Pb2Api_TMTConfInfoById of a full record (every text
//   longer than its member, every list at its capacity: 10 rooms, 16 video
//   and audio formats, 8 dual formats, 64 mix members, 128 mix entries each
//   with a poll of 128 members, a poll of 128, 128 VIPs and 128 members to
//   chase) into a struct on the heap, converted in place.
// - BM_ConfInfoMemsetMemcpy: the baseline, memset of the struct's bytes plus
//   memcpy of as many bytes from another buffer.
// - BM_ConfInfoRatio: both in turn, with the baseline's time over the
//   converter's as the counter "ratio" (the converter's speed as a share of
//   the baseline's). Target: at least 0.25.
//
// Not part of CI. Run on a quiet core: taskset -c 12 build/bin/mtapi_conf_info_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "mtapi/mtapi_structs.h"
#include "conf_info_record.h"
#include "structrest.pb.h"
#include "zurtest/bench_aim.h"

namespace {

void ConfBenchConvert(const mt::TMTConfInfoById& rec, TMTConfInfoById_Api* dst) {
  benchmark::DoNotOptimize(Pb2Api_TMTConfInfoById(&rec, dst));
  benchmark::ClobberMemory();
}

void ConfBenchBaseline(TMTConfInfoById_Api* dst, const unsigned char* other) {
  std::memset(static_cast<void*>(dst), 0, sizeof(*dst));
  std::memcpy(static_cast<void*>(dst), other, sizeof(*dst));
  benchmark::ClobberMemory();
}

void BM_ConfInfoPb2Api(benchmark::State& state) {
  const mt::TMTConfInfoById& rec = mtapibench::FullConfInfoRecord();
  auto dst = std::make_unique<TMTConfInfoById_Api>();
  for (auto _ : state) {
    ConfBenchConvert(rec, dst.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof(*dst)));
}
BENCHMARK(BM_ConfInfoPb2Api)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);

void BM_ConfInfoMemsetMemcpy(benchmark::State& state) {
  auto dst = std::make_unique<TMTConfInfoById_Api>();
  auto other = std::make_unique<unsigned char[]>(sizeof(TMTConfInfoById_Api));
  std::memset(other.get(), 0x5A, sizeof(TMTConfInfoById_Api));
  for (auto _ : state) {
    ConfBenchBaseline(dst.get(), other.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof(*dst)));
}
BENCHMARK(BM_ConfInfoMemsetMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);

void BM_ConfInfoRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const mt::TMTConfInfoById& rec = mtapibench::FullConfInfoRecord();
  auto dst = std::make_unique<TMTConfInfoById_Api>();
  auto other = std::make_unique<unsigned char[]>(sizeof(TMTConfInfoById_Api));
  std::memset(other.get(), 0x5A, sizeof(TMTConfInfoById_Api));
  Clock::duration convert{};
  Clock::duration baseline{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ConfBenchConvert(rec, dst.get());
    const auto t1 = Clock::now();
    ConfBenchBaseline(dst.get(), other.get());
    const auto t2 = Clock::now();
    convert += t1 - t0;
    baseline += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  const double convertMs = std::chrono::duration<double, std::milli>(convert).count() / n;
  const double baselineMs = std::chrono::duration<double, std::milli>(baseline).count() / n;
  state.counters["convert_ms"] = convertMs;
  state.counters["memset_memcpy_ms"] = baselineMs;
  state.counters["ratio"] = convertMs > 0 ? baselineMs / convertMs : 0;
}
BENCHMARK(BM_ConfInfoRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(3);
const zurtest::bench::CounterAim kConfInfoAim("BM_ConfInfoRatio", "ratio", 0.25);

}  // namespace
