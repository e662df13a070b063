// The verdict of a benchmark program, checked by ctest (zurtest/bench_aim.h):
// benchmarks with fixed manual times, so that every ratio is exact.
//
//   BM_Floor 1 ms, BM_Same 1 ms, BM_Half 2 ms an iteration; BM_Counter sets
//   the counter "ratio" to 0.75; BM_Failing ends in an error.
//
// The tests select some of them with --benchmark_filter: the aims of the
// selected ones decide the exit status (an aim whose benchmarks did not run
// is not checked), and a run that ended in an error is a failed case.
// --probe_aim=<kind> declares one more aim before the run, one that names
// no benchmark of the program (a renamed or mistyped case), which fails the
// run whatever the filter: rate_numerator, rate_denominator or counter.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zurtest/bench_aim.h"

namespace {

void RunFor(benchmark::State& state, double seconds) {
  for (auto _ : state) state.SetIterationTime(seconds);
}

void BM_Floor(benchmark::State& state) { RunFor(state, 0.001); }
void BM_Same(benchmark::State& state) { RunFor(state, 0.001); }
void BM_Half(benchmark::State& state) { RunFor(state, 0.002); }
void BM_Counter(benchmark::State& state) {
  RunFor(state, 0.001);
  state.counters["ratio"] = 0.75;
}
void BM_Failing(benchmark::State& state) {
  for (auto _ : state) {
    state.SkipWithError("no answer");
    break;
  }
}

BENCHMARK(BM_Floor)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Same)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Half)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Counter)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Failing)->Iterations(1);

const zurtest::bench::RateAim kSameAim("BM_Same", "BM_Floor", 0.9);
const zurtest::bench::RateAim kHalfAim("BM_Half", "BM_Floor", 0.9);
const zurtest::bench::CounterAim kCounterAim("BM_Counter", "ratio", 0.5);

// The aim --probe_aim names, kept for the run.
std::unique_ptr<zurtest::bench::RateAim> g_rateAim;
std::unique_ptr<zurtest::bench::CounterAim> g_counterAim;

bool DeclareProbeAim(const std::string& kind) {
  // Each names a case the program does not have, beside one it has.
  if (kind == "rate_numerator") {
    g_rateAim = std::make_unique<zurtest::bench::RateAim>("BM_Sme", "BM_Floor", 0.5);
  } else if (kind == "rate_denominator") {
    g_rateAim = std::make_unique<zurtest::bench::RateAim>("BM_Same", "BM_Flor", 0.5);
  } else if (kind == "counter") {
    g_counterAim = std::make_unique<zurtest::bench::CounterAim>("BM_Countr", "ratio", 0.5);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kFlag = "--probe_aim=";
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) != 0) {
      args.push_back(argv[i]);
    } else if (!DeclareProbeAim(argv[i] + std::strlen(kFlag))) {
      return 2;
    }
  }
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  return zurtest::bench::RunBenchmarks(count, args.data());
}
