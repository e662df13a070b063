#pragma once
// What the model benches' accounts share: a temporary HOME with its XDG
// folders, bounded waits on the main queue, and the path of the open
// store's file.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "mtc/platform/dispatch.h"
#include "orb/store/storehub.h"
#include "zurtest/bench_aim.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace orbbench {

// A temporary HOME, with XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME and
// XDG_CACHE_HOME below it, for as long as it lives.
class BenchHome {
 public:
  explicit BenchHome(const char* name) : root_(name) {
    env_.Set("HOME", root_.path());
    env_.Set("XDG_CONFIG_HOME", root_.path() + "/.config");
    env_.Set("XDG_DATA_HOME", root_.path() + "/.local/share");
    env_.Set("XDG_STATE_HOME", root_.path() + "/.local/state");
    env_.Set("XDG_CACHE_HOME", root_.path() + "/.cache");
  }
  std::string path() const { return root_.path(); }

 private:
  zurtest::TempDir root_;
  zurtest::ScopedEnv env_;
};

// Runs the main queue until done() holds; a wait of more than two minutes
// fails the bench (the line led by its name).
inline void DrainMainUntil(const std::function<bool()>& done, const char* bench) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!done()) {
    if (mtc::platform::MainQueue::drain() == 0) std::this_thread::yield();
    if (std::chrono::steady_clock::now() > limit) {
      char line[128];
      std::snprintf(line, sizeof line, "%s: a wait timed out", bench);
      zurtest::bench::CaseFailed(line);
      std::exit(1);
    }
  }
}

// The path of the open store's file ("" when none is open).
inline std::string StorePath(const char* bench) {
  std::string path;
  std::atomic<bool> done{false};
  orb::store::StoreHub::shared().readAsync<std::string>(
      [](orb::store::Context* ctx) { return ctx ? ctx->path() : std::string(); },
      [&](std::string p) {
        path = std::move(p);
        done = true;
      });
  DrainMainUntil([&] { return done.load(); }, bench);
  return path;
}

}  // namespace orbbench
