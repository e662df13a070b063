// The checks of a benchmark program's verdict (zurtest/bench_aim.h) without
// Google Benchmark: programs that time by hand link this alone.
#include <cstdio>
#include <mutex>

#include "zurtest/bench_aim.h"

namespace zurtest::bench {
namespace {

std::mutex g_lock;
bool g_failed = false;

}  // namespace

bool CheckRatio(const std::string& what, double ratio, double aim) {
  const bool met = ratio >= aim;
  std::printf("aim: %s %.3f (at least %.3f) %s\n", what.c_str(), ratio, aim, met ? "ok" : "MISSED");
  std::fflush(stdout);
  if (!met) {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_failed = true;
  }
  return met;
}

void CaseFailed(const std::string& what) {
  std::printf("failed: %s\n", what.c_str());
  std::fflush(stdout);
  const std::lock_guard<std::mutex> hold(g_lock);
  g_failed = true;
}

int ExitCode() {
  const std::lock_guard<std::mutex> hold(g_lock);
  return g_failed ? 1 : 0;
}

}  // namespace zurtest::bench
