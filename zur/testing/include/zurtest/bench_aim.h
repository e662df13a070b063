#pragma once
// The verdict of a benchmark program: every benchmark states an aim in its
// comment (a ratio against its floor) and exits 1 when a case fails or a
// ratio misses its aim, so that a check running it sees the miss.
//
// - A Google Benchmark program links mt_bench_main (mt_add_benchmarks does):
//   its main runs the benchmarks, counts every run that ended in an error
//   (SkipWithError) as a failed case, checks the aims declared with
//   RateAim / CounterAim against the runs' figures, and exits with
//   ExitCode(). A program with a main of its own calls RunBenchmarks.
// - Any program (Google Benchmark or not) reports a ratio it measured itself
//   with CheckRatio and a failed case with CaseFailed, and returns ExitCode().
//
// Each check prints one line: "aim: <what> <ratio> (at least <aim>) ok" or
// "... MISSED", "failed: <what>".

#include <algorithm>
#include <string>
#include <vector>

namespace zurtest::bench {

// Records ratio against aim (met when ratio >= aim); returns whether it is met.
bool CheckRatio(const std::string& what, double ratio, double aim);
// Records a case that failed (no result, a wrong result, a lost message).
void CaseFailed(const std::string& what);
// 0 when every check was met and no case failed, otherwise 1.
int ExitCode();

// The rate of benchmark `numerator` over that of `denominator` is at least
// `aim`. A name is the benchmark's name as reported, or its leading part up to
// a "/" (BM_AdapterKeepalive/1 stands for BM_AdapterKeepalive/1/iterations:10
// /real_time). A rate is items_per_second, else bytes_per_second, else the
// inverse of the real time per iteration; with repetitions, the median of
// the repetitions (the median aggregate when only the aggregates are
// reported). An aim whose benchmarks were not
// run (a --benchmark_filter left them out) is not checked; an aim with a
// name that stands for no registered benchmark, or for several, is a failed
// case whatever the filter (a renamed case would otherwise leave its aim
// unchecked without a word).
struct RateAim {
  RateAim(const char* numerator, const char* denominator, double aim);
};
// The counter `counter` of benchmark `name` is at least `aim` (`name` as
// above).
struct CounterAim {
  CounterAim(const char* name, const char* counter, double aim);
};

// Initializes Google Benchmark with the arguments, runs the benchmarks they
// select and checks the declared aims; returns ExitCode() (1 as well on an
// unrecognized argument).
int RunBenchmarks(int argc, char** argv);
// RunBenchmarks with the repetitions of every case in a random order of turns
// (Google Benchmark's random interleaving), so that a case and its floor
// measure the same moments of a shared machine; the aims compare medians. A
// --benchmark_enable_random_interleaving of the caller's wins.
int RunBenchmarksInterleaved(int argc, char** argv);

// The median of the figures (0 for none).
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t mid = v.size() / 2;
  return v.size() % 2 == 1 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

}  // namespace zurtest::bench
