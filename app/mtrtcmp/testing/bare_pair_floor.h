#pragma once
// The floor of the join benchmarks: two bare peer connections of the media
// library, offer to the first decoded frame on every simulcast layer, or to
// the first decoded frame of any layer, as mtrtcmp_first_frames_bench's
// BM_BarePairOfferToFirstFrames and BM_BarePairOfferToAFirstFrame time
// them. A benchmark of a longer road (the whole stack's make-call, the
// window's join to its first painted frame) runs that program as a child in
// its own run, between its own rounds, so that both figures see the same
// machine; it takes the floor that waits for what its road waits for.
//
//   using mtrtcmp_testing::BarePairWait;
//   const std::optional<double> ms = mtrtcmp_testing::BarePairFirstFramesMs(BarePairWait::kEveryLayer);
//
// The child runs with this process's environment and CPU set (taskset on
// the benchmark covers it too); its output goes to a temporary folder that
// is removed afterwards.

#include <json/json.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "zurtest/run_program.h"

namespace mtrtcmp_testing {

// The program `name` in this program's own folder (the build's bin/).
inline std::string ProgramBesideThisOne(const std::string& name) {
  char self[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  return (std::filesystem::path(std::string(self, static_cast<size_t>(n))).parent_path() / name).string();
}

// What the bare pair's receiver waits for.
enum class BarePairWait {
  kEveryLayer,  // a decoded frame on each simulcast layer
  kFirstFrame,  // a decoded frame of any layer
};

// The bare pair's mean time over its iterations (milliseconds), from one run
// of mtrtcmp_first_frames_bench (MTRTCMP_FIRST_FRAMES_BENCH names another
// program); nothing, with the reason on stderr, when it did not run or a
// case failed.
inline std::optional<double> BarePairFirstFramesMs(BarePairWait wait) {
  const char* named = std::getenv("MTRTCMP_FIRST_FRAMES_BENCH");
  const std::string program =
      named != nullptr && *named != '\0' ? named : ProgramBesideThisOne("mtrtcmp_first_frames_bench");
  char pattern[] = "/tmp/bare-pair-XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  if (dir == nullptr) {
    std::cerr << "bare pair: no temporary folder\n";
    return std::nullopt;
  }
  const std::string folder = dir;
  const std::string out = folder + "/figures.json";
  const zurtest::ProgramRun run = zurtest::RunProgram(
      {program,
       wait == BarePairWait::kEveryLayer ? "--benchmark_filter=^BM_BarePairOfferToFirstFrames/"
                                         : "--benchmark_filter=^BM_BarePairOfferToAFirstFrame/",
       "--benchmark_out=" + out,
       "--benchmark_out_format=json"},
      folder + "/log", false);
  std::optional<double> ms;
  std::ifstream in(out);
  Json::Value figures;
  Json::CharReaderBuilder reader;
  std::string errors;
  if (!run.ok() || !in || !Json::parseFromStream(reader, in, &figures, &errors)) {
    std::ifstream log(folder + "/log");
    std::stringstream text;
    text << log.rdbuf();
    std::cerr << "bare pair: " << program << " did not run to its end (start error " << run.spawnError << ", exit "
              << run.exitCode << ")\n"
              << text.str();
  } else {
    for (const Json::Value& b : figures["benchmarks"]) {
      if (b.get("error_occurred", false).asBool()) break;
      if (b["run_type"].asString() != "iteration") continue;
      const std::string unit = b.get("time_unit", "ns").asString();
      const double scale = unit == "ms" ? 1.0 : unit == "us" ? 1e-3 : unit == "s" ? 1e3 : 1e-6;
      ms = b["real_time"].asDouble() * scale;
    }
    if (!ms) std::cerr << "bare pair: no timed run in " << out << "\n";
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return ms;
}

}  // namespace mtrtcmp_testing
