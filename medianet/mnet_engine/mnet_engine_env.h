#pragma once
// What the two media engines share: the size of their channel process-thread
// pool, and where an engine takes its time from. In the library every engine
// runs on the kit's real-time clock and its process threads on their own tick
// clocks; a test hands in clocks it moves by hand, so that the periodic work
// of channels, groups and the engine runs exactly when the test says.

#include <cstdint>
#include <functional>

#include "kit/clock.h"
#include "modules/utility/source/process_thread.h"
#include "modules/utility/source/process_thread_impl.h"

namespace webrtc {

// Channel process threads per engine (1 .. kMaxChannelProcessThreads); a
// channel of id c runs on pool thread c modulo this count.
constexpr int32_t kChannelProcessThreadCount = 1;
constexpr int32_t kMaxChannelProcessThreads = 256;
static_assert(kChannelProcessThreadCount >= 1 && kChannelProcessThreadCount <= kMaxChannelProcessThreads,
              "kChannelProcessThreadCount out of range");

// Index the engine's own thread is announced with to MnetEngineEnv's
// thread_clock (the pool threads get 0 .. kChannelProcessThreadCount - 1).
constexpr int32_t kEngineOwnThreadIndex = -1;

struct MnetEngineEnv {
  // The clock of the engine, its channels and groups; null: the real-time
  // clock. Not owned.
  Clock* clock = nullptr;
  // Time and sleep of the process thread of the given index; empty, or a
  // null result: the thread's own. The clocks are not owned and outlive the
  // engine.
  std::function<ProcessThreadClock*(int32_t thread_index)> thread_clock;

  Clock* ClockOrRealTime() const { return clock != nullptr ? clock : Clock::GetRealTimeClock(); }
  // A new, stopped process thread of the engine, with the clock above.
  ProcessThread* MakeThread(int32_t engine_id, int32_t thread_index) const {
    ProcessThreadClock* own = thread_clock ? thread_clock(thread_index) : nullptr;
    if (own == nullptr) return CreateProcessThread(engine_id);
    return new ProcessThreadImpl(engine_id, own);
  }
};

}  // namespace webrtc
