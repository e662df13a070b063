#pragma once
// Clocks: milliseconds and microseconds of a monotonic time base, and the
// current NTP time (RFC 5905: seconds since 1900-01-01 00:00 UTC and a
// 32-bit fraction of a second).
//
// The real-time clock reads its milliseconds from the tick count
// (kit/tick_time.h) and its NTP time from the system's wall clock. The
// simulated clock of the tests holds one time that moves only when it is
// advanced; its NTP time is that time read as microseconds since the Unix
// epoch.

#include <cstdint>
#include <mutex>

namespace webrtc {

// Seconds from the NTP epoch (1900-01-01) to the Unix epoch (1970-01-01).
constexpr uint32_t kNtpJan1970 = 2208988800u;
// One second in NTP fraction units (2^32).
constexpr double kNtpFractionsPerSecond = 4294967296.0;

// NTP time to milliseconds: seconds x 1000 + fraction / 4294967.296,
// rounded half up.
int64_t NtpToMs(uint32_t seconds, uint32_t fractions);
// Milliseconds (0 or more) to NTP time; NtpToMs gives the milliseconds back.
void MsToNtp(int64_t ms, uint32_t* seconds, uint32_t* fractions);

class Clock {
 public:
  virtual ~Clock() = default;

  virtual int64_t TimeInMilliseconds() const = 0;
  virtual int64_t TimeInMicroseconds() const = 0;
  // The current NTP time.
  virtual void CurrentNtp(uint32_t& seconds, uint32_t& fractions) const = 0;
  // The current NTP time in milliseconds (NtpToMs of CurrentNtp).
  virtual int64_t CurrentNtpInMilliseconds() const = 0;

  // The process-wide real-time clock; never deleted.
  static Clock* GetRealTimeClock();
};

class RealTimeClock : public Clock {
 public:
  int64_t TimeInMilliseconds() const override;
  int64_t TimeInMicroseconds() const override;
  void CurrentNtp(uint32_t& seconds, uint32_t& fractions) const override;
  int64_t CurrentNtpInMilliseconds() const override;
};

class SimulatedClock : public Clock {
 public:
  explicit SimulatedClock(int64_t initial_time_us) : time_us_(initial_time_us) {}

  int64_t TimeInMilliseconds() const override;
  int64_t TimeInMicroseconds() const override;
  void CurrentNtp(uint32_t& seconds, uint32_t& fractions) const override;
  int64_t CurrentNtpInMilliseconds() const override;

  void AdvanceTimeMilliseconds(int64_t ms);
  void AdvanceTimeMicroseconds(int64_t us);

 private:
  mutable std::mutex mutex_;
  int64_t time_us_;
};

}  // namespace webrtc
