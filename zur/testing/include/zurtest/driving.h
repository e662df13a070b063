#pragma once
// Blocking calls that wait in platform time, run while the test moves the
// virtual clock.

#include <chrono>
#include <future>
#include <utility>

#include "zur/clock.h"

namespace zurtest {

// Runs a blocking call that waits in platform time (QuitApp, ZurDelay) on a
// thread of its own, moving the virtual clock 100 ms a step until it returns.
template <class F>
auto Driving(F&& call) {
  auto done = std::async(std::launch::async, std::forward<F>(call));
  while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    if (ZurClockIsManual()) ZurClockAdvance(100);
  }
  return done.get();
}

}  // namespace zurtest
