/*
 * Supplies the current time from the monotonic clock or from a process-wide fake count; an atomic
 * flag read on each call picks the source, and the millisecond and microsecond readings divide
 * that count.
 */
#include "kit/tick_time.h"

#include <time.h>

#include <atomic>

namespace kit_tick_time {

std::atomic<bool> g_use_fake{false};
std::atomic<int64_t> g_fake_ticks{0};

int64_t SystemTicks() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace kit_tick_time

namespace webrtc {

TickTime TickTime::Now() {
  if (kit_tick_time::g_use_fake.load()) return TickTime(kit_tick_time::g_fake_ticks.load());
  return TickTime(kit_tick_time::SystemTicks());
}

int64_t TickTime::MillisecondTimestamp() { return TicksToMilliseconds(Now().Ticks()); }

int64_t TickTime::MicrosecondTimestamp() { return TicksToMicroseconds(Now().Ticks()); }

void TickTime::UseFakeClock(int64_t start_ms) {
  // Stored before the flag is raised, so a thread that sees the flag reads this start value.
  kit_tick_time::g_fake_ticks = MillisecondsToTicks(start_ms);
  kit_tick_time::g_use_fake = true;
}

void TickTime::AdvanceFakeClock(int64_t ms) { kit_tick_time::g_fake_ticks.fetch_add(MillisecondsToTicks(ms)); }

void TickTime::UseRealClock() { kit_tick_time::g_use_fake = false; }

}  // namespace webrtc
