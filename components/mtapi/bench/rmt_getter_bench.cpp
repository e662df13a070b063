// Cost of a large getter of the remote data share beside a plain copy of
// the same size: GetHDVideoMatrixSchemeCfg returns the cached video-matrix
// scheme (TMTAllVideoMatrixScheme_Api, 217,096 bytes) by value under the
// object lock; the baseline copies 217,096 bytes with memcpy. Target: the
// getter at least 0.5 of the baseline's rate (the lock and the call cost
// little beside the copy).
//
// The share comes from the factory's constructor, initialised and asked for
// IMtRmtDataShare as a session's base function set does; no bus is needed
// (a getter sends nothing).

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "imtrmtdatashare.h"
#include "mtapi_factory.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr size_t kRmtBenchMatrixBytes = 217096;
static_assert(sizeof(TMTAllVideoMatrixScheme_Api) == kRmtBenchMatrixBytes);

struct RmtBenchShare {
  IMtApiIF* object = nullptr;
  IMtRmtDataShare* share = nullptr;
  RmtBenchShare() {
    int appType = 1;
    object = NewMtRmtDataShare(&appType);
    if (!object || object->Init(&appType) != 0) return;
    void* p = nullptr;
    if (object->QueryInterface(IID_IMtRmtDataShare, &p, 0) != 0 || !p) return;
    share = static_cast<IMtRmtDataShare*>(static_cast<IMtApiIF*>(p));
  }
  ~RmtBenchShare() {
    if (share) {
      share->Exit();
      share->Release();
    }
  }
};

void BM_RmtVideoMatrixGetter(benchmark::State& state) {
  RmtBenchShare s;
  if (!s.share) {
    state.SkipWithError("no remote data share");
    return;
  }
  for (auto _ : state) {
    TMTAllVideoMatrixScheme_Api v = s.share->GetHDVideoMatrixSchemeCfg();
    benchmark::DoNotOptimize(&v);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRmtBenchMatrixBytes));
}
BENCHMARK(BM_RmtVideoMatrixGetter);

// As the getter: from a buffer on the heap (the cache) into a record on the
// stack (the caller's result).
void BM_RmtVideoMatrixMemcpy(benchmark::State& state) {
  auto from = std::make_unique<TMTAllVideoMatrixScheme_Api>();
  std::memset(static_cast<void*>(from.get()), 0x5A, kRmtBenchMatrixBytes);
  for (auto _ : state) {
    TMTAllVideoMatrixScheme_Api to;
    std::memcpy(static_cast<void*>(&to), from.get(), kRmtBenchMatrixBytes);
    benchmark::DoNotOptimize(&to);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRmtBenchMatrixBytes));
}
BENCHMARK(BM_RmtVideoMatrixMemcpy);
const zurtest::bench::RateAim kRmtGetterAim("BM_RmtVideoMatrixGetter", "BM_RmtVideoMatrixMemcpy", 0.5);

}  // namespace
