/*
 * Converts between Unix time, NTP time and milliseconds in integer arithmetic and backs two clocks
 * with it. Both clocks get their NTP time from microseconds through UnixMicrosToNtp and their NTP
 * milliseconds through NtpToMs; they differ in the source, the system for one and a mutex-guarded
 * counter for the other.
 */
#include "kit/clock.h"

#include <sys/time.h>

#include "kit/tick_time.h"

namespace kit_clock {

// Microseconds since the Unix epoch (0 or more) to NTP time. The fraction
// is rounded to the nearest unit; below one second it stays below 2^32.
void UnixMicrosToNtp(int64_t unix_us, uint32_t* seconds, uint32_t* fractions) {
  if (unix_us < 0) unix_us = 0;
  const int64_t secs = unix_us / 1000000;
  // 500000 us becomes the fraction 2^31, half of the 2^32 units in a second.
  const uint64_t micros = static_cast<uint64_t>(unix_us % 1000000);
  *seconds = static_cast<uint32_t>(secs + webrtc::kNtpJan1970);
  *fractions = static_cast<uint32_t>(((micros << 32) + 500000) / 1000000);
}

}  // namespace kit_clock

namespace webrtc {

int64_t NtpToMs(uint32_t seconds, uint32_t fractions) {
  // fraction x 1000 / 2^32, rounded half up, in exact integer arithmetic.
  const uint64_t frac_ms = (static_cast<uint64_t>(fractions) * 1000 + (1ull << 31)) >> 32;
  // A fraction just below 2^32 rounds to 1000 ms, and the sum carries it into the next second.
  return static_cast<int64_t>(seconds) * 1000 + static_cast<int64_t>(frac_ms);
}

// Counts from the same epoch as NtpToMs, so kNtpJan1970 is not added: 1500 ms is 1 s and the
// fraction 2^31.
void MsToNtp(int64_t ms, uint32_t* seconds, uint32_t* fractions) {
  if (ms < 0) ms = 0;
  const uint64_t rest = static_cast<uint64_t>(ms % 1000);
  *seconds = static_cast<uint32_t>(ms / 1000);
  *fractions = static_cast<uint32_t>(((rest << 32) + 500) / 1000);
}

// The static is initialised once even when threads race for the first call.
Clock* Clock::GetRealTimeClock() {
  static RealTimeClock* const clock = new RealTimeClock();
  return clock;
}

int64_t RealTimeClock::TimeInMilliseconds() const { return TickTime::MillisecondTimestamp(); }

int64_t RealTimeClock::TimeInMicroseconds() const { return TickTime::MicrosecondTimestamp(); }

void RealTimeClock::CurrentNtp(uint32_t& seconds, uint32_t& fractions) const {
  timeval tv;
  gettimeofday(&tv, nullptr);
  kit_clock::UnixMicrosToNtp(static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec, &seconds, &fractions);
}

int64_t RealTimeClock::CurrentNtpInMilliseconds() const {
  uint32_t seconds = 0, fractions = 0;
  CurrentNtp(seconds, fractions);
  return NtpToMs(seconds, fractions);
}

int64_t SimulatedClock::TimeInMilliseconds() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return time_us_ / 1000;
}

int64_t SimulatedClock::TimeInMicroseconds() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return time_us_;
}

void SimulatedClock::CurrentNtp(uint32_t& seconds, uint32_t& fractions) const {
  // TimeInMicroseconds takes the mutex itself, so it must not be held here: std::mutex is not
  // recursive.
  kit_clock::UnixMicrosToNtp(TimeInMicroseconds(), &seconds, &fractions);
}

int64_t SimulatedClock::CurrentNtpInMilliseconds() const {
  uint32_t seconds = 0, fractions = 0;
  CurrentNtp(seconds, fractions);
  return NtpToMs(seconds, fractions);
}

void SimulatedClock::AdvanceTimeMilliseconds(int64_t ms) { AdvanceTimeMicroseconds(ms * 1000); }

void SimulatedClock::AdvanceTimeMicroseconds(int64_t us) {
  std::lock_guard<std::mutex> hold(mutex_);
  time_us_ += us;
}

}  // namespace webrtc
