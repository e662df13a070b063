#pragma once
// The monotonic tick count: 1,000,000 ticks per millisecond (nanoseconds),
// read from the system's monotonic clock. Tests may replace the source by a
// fake tick count that only moves when they advance it.

#include <cstdint>

namespace webrtc {

class TickTime {
 public:
  static constexpr int64_t kTicksPerMillisecond = 1000000;
  static constexpr int64_t kTicksPerMicrosecond = 1000;

  TickTime() = default;
  explicit TickTime(int64_t ticks) : ticks_(ticks) {}

  // The current tick count.
  static TickTime Now();
  // The current tick count in milliseconds and microseconds.
  static int64_t MillisecondTimestamp();
  static int64_t MicrosecondTimestamp();

  int64_t Ticks() const { return ticks_; }

  static int64_t TicksToMilliseconds(int64_t ticks) { return ticks / kTicksPerMillisecond; }
  static int64_t TicksToMicroseconds(int64_t ticks) { return ticks / kTicksPerMicrosecond; }
  static int64_t MillisecondsToTicks(int64_t ms) { return ms * kTicksPerMillisecond; }
  static int64_t MicrosecondsToTicks(int64_t us) { return us * kTicksPerMicrosecond; }

  // Test hooks: from UseFakeClock on, Now() reads a process-wide fake tick
  // count that starts at start_ms and moves only by AdvanceFakeClock;
  // UseRealClock goes back to the system clock.
  static void UseFakeClock(int64_t start_ms);
  static void AdvanceFakeClock(int64_t ms);
  static void UseRealClock();

 private:
  int64_t ticks_ = 0;
};

}  // namespace webrtc
