// The main of every Google Benchmark program (mt_add_benchmarks links it in
// place of benchmark_main) and the checks of the aims the programs declare
// (zurtest/bench_aim.h).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "zurtest/bench_aim.h"

namespace zurtest::bench {
namespace {

struct Declared {
  std::string first;   // numerator, or the benchmark of a counter
  std::string second;  // denominator, or the counter's name
  double aim;
  bool counter;
};

std::vector<Declared>& Aims() {
  static std::vector<Declared> aims;
  return aims;
}

struct Figures {
  double rate = 0;
  std::map<std::string, double> counters;
};

// The display reporter of the chosen format, which also keeps every run's
// figures and counts the runs that ended in an error.
class VerdictReporter : public benchmark::BenchmarkReporter {
 public:
  explicit VerdictReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner) : inner_(std::move(inner)) {}

  bool ReportContext(const Context& context) override { return inner_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        CaseFailed(run.benchmark_name() + ": " + run.error_message);
        continue;
      }
      // Repetitions reported as their aggregates alone still give their
      // median (the figure the aims compare).
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      Figures figures;
      for (const auto& [name, counter] : run.counters) figures.counters[name] = counter.value;
      if (figures.counters.count("items_per_second")) {
        figures.rate = figures.counters["items_per_second"];
      } else if (figures.counters.count("bytes_per_second")) {
        figures.rate = figures.counters["bytes_per_second"];
      } else {
        const double perIteration = run.GetAdjustedRealTime();
        figures.rate = perIteration > 0 ? 1.0 / perIteration : 0;
      }
      if (median) {
        medians_[run.run_name.str()] = std::move(figures);
      } else {
        runs_[run.benchmark_name()].push_back(std::move(figures));
      }
    }
    inner_->ReportRuns(runs);
  }
  void Finalize() override { inner_->Finalize(); }

  // The figures of the benchmark named `name`, or of the one whose name
  // begins with `name/`: with repetitions, the median of each (the median
  // aggregate when only the aggregates were reported).
  std::optional<Figures> Find(const std::string& name) const {
    const auto found = Named(runs_, name);
    if (found == runs_.end()) {
      const auto median = Named(medians_, name);
      if (median == medians_.end()) return std::nullopt;
      return median->second;
    }
    const std::vector<Figures>& all = found->second;
    Figures median;
    std::vector<double> values;
    for (const Figures& f : all) values.push_back(f.rate);
    median.rate = Median(values);
    for (const auto& [counter, unused] : all.front().counters) {
      values.clear();
      for (const Figures& f : all) {
        const auto it = f.counters.find(counter);
        if (it != f.counters.end()) values.push_back(it->second);
      }
      median.counters[counter] = Median(values);
    }
    return median;
  }

 private:
  // The entry named `name`, or the one whose name begins with `name/`
  // (none when several do).
  template <class Map>
  static typename Map::const_iterator Named(const Map& map, const std::string& name) {
    auto found = map.find(name);
    if (found != map.end()) return found;
    for (auto it = map.begin(); it != map.end(); ++it) {
      if (it->first.compare(0, name.size() + 1, name + "/") != 0) continue;
      if (found != map.end()) return map.end();  // ambiguous
      found = it;
    }
    return found;
  }

  static double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
  }

  std::unique_ptr<benchmark::BenchmarkReporter> inner_;
  std::map<std::string, std::vector<Figures>> runs_;
  std::map<std::string, Figures> medians_;
};

std::unique_ptr<benchmark::BenchmarkReporter> DisplayReporter(int argc, char** argv) {
  std::string format = "console";
  for (int i = 1; i < argc; ++i) {
    constexpr const char* kFlag = "--benchmark_format=";
    if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) == 0) format = argv[i] + std::strlen(kFlag);
  }
  if (format == "json") return std::make_unique<benchmark::JSONReporter>();
  if (format == "csv") return std::make_unique<benchmark::CSVReporter>();
  return std::make_unique<benchmark::ConsoleReporter>(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                                            : benchmark::ConsoleReporter::OO_None);
}

// Whether `name` is the name of a registered benchmark, or the leading part
// of exactly one such name up to a "/" (the rule Find applies to the runs).
bool NamesOneBenchmark(const std::vector<std::string>& registered, const std::string& name) {
  size_t matches = 0;
  for (const std::string& one : registered) {
    if (one == name) return true;
    if (one.compare(0, name.size() + 1, name + "/") == 0) ++matches;
  }
  return matches == 1;
}

// The names of every benchmark the program registered, whatever the filter:
// the library's own listing (--benchmark_list_tests) of all of them, made
// before the caller's flags are parsed (so that no output file is opened).
std::vector<std::string> RegisteredBenchmarks(const char* program) {
  std::string self = program != nullptr ? program : "benchmark";
  std::string listFlag = "--benchmark_list_tests=true";
  std::string runFlag = "--benchmark_list_tests=false";
  char* listArgs[] = {self.data(), listFlag.data(), nullptr};
  int count = 2;
  benchmark::Initialize(&count, listArgs);
  std::ostringstream listing;
  benchmark::ConsoleReporter lister(benchmark::ConsoleReporter::OO_None);
  lister.SetOutputStream(&listing);
  lister.SetErrorStream(&listing);
  benchmark::RunSpecifiedBenchmarks(&lister, ".");
  char* runArgs[] = {self.data(), runFlag.data(), nullptr};
  count = 2;
  benchmark::Initialize(&count, runArgs);
  std::vector<std::string> names;
  std::istringstream lines(listing.str());
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

void CheckAims(const VerdictReporter& reporter, const std::vector<std::string>& registered) {
  for (const Declared& aim : Aims()) {
    // A name that stands for no case (renamed, mistyped, or one of several)
    // would leave its aim unchecked whatever ran: a failure of its own.
    bool named = true;
    for (const std::string* name : {&aim.first, aim.counter ? nullptr : &aim.second}) {
      if (name == nullptr || NamesOneBenchmark(registered, *name)) continue;
      CaseFailed("aim " + aim.first + (aim.counter ? " " : " / ") + aim.second + ": no benchmark named " + *name);
      named = false;
    }
    if (!named) continue;
    const std::optional<Figures> first = reporter.Find(aim.first);
    if (aim.counter) {
      if (!first) continue;
      const auto value = first->counters.find(aim.second);
      if (value == first->counters.end()) {
        CaseFailed(aim.first + ": no counter " + aim.second);
        continue;
      }
      CheckRatio(aim.first + " " + aim.second, value->second, aim.aim);
      continue;
    }
    const std::optional<Figures> second = reporter.Find(aim.second);
    if (!first || !second) continue;
    CheckRatio(aim.first + " / " + aim.second, second->rate > 0 ? first->rate / second->rate : 0, aim.aim);
  }
}

}  // namespace

RateAim::RateAim(const char* numerator, const char* denominator, double aim) {
  Aims().push_back({numerator, denominator, aim, false});
}

CounterAim::CounterAim(const char* name, const char* counter, double aim) {
  Aims().push_back({name, counter, aim, true});
}

int RunBenchmarks(int argc, char** argv) {
  const std::vector<std::string> registered = RegisteredBenchmarks(argc > 0 ? argv[0] : nullptr);
  bool listing = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--benchmark_list_tests" || arg == "--benchmark_list_tests=true") listing = true;
  }
  VerdictReporter reporter(DisplayReporter(argc, argv));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (!listing) CheckAims(reporter, registered);
  return ExitCode();
}

int RunBenchmarksInterleaved(int argc, char** argv) {
  // Before the caller's flags, so that a later flag of the caller's wins.
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + (argc > 0 ? 1 : 0), interleave);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  return RunBenchmarks(count, args.data());
}

}  // namespace zurtest::bench

// Programs with a main of their own define it; the linker takes this one
// only where none is.
__attribute__((weak)) int main(int argc, char** argv) { return zurtest::bench::RunBenchmarks(argc, argv); }
