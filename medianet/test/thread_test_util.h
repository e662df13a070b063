// Helpers for the tests that run threads against the library's locks.

#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>

namespace thread_test_util {

// Counts the test's threads that finished their work; the test waits for
// all of them, and when they do not all finish in time they are stuck on
// the library's locks: no clean-up can run, so the test fails and the
// process exits at once.
class Finished {
 public:
  // Called by a thread as the last thing it does.
  void Done() {
    std::lock_guard<std::mutex> hold(mu_);
    ++finished_;
    cv_.notify_all();
  }

  // Waits up to `limit` for `threads` calls of Done(); `progress` says how
  // far the threads came when they are stuck.
  void AwaitOrExit(int threads, std::chrono::seconds limit, const std::function<std::string()>& progress) {
    std::unique_lock<std::mutex> hold(mu_);
    if (!cv_.wait_for(hold, limit, [&] { return finished_ == threads; })) {
      ADD_FAILURE() << "stuck after " << progress();
      std::fflush(nullptr);
      std::_Exit(1);
    }
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int finished_ = 0;
};

}  // namespace thread_test_util
