#pragma once
// A period and the time it last ran: TimeUntilProcess is
// max(0, last + period - now), Processed sets last = now. The clock is
// borrowed; the last run time starts at the clock's time of creation.

#include <cstdint>

#include "kit/clock.h"

namespace webrtc {

class VCMProcessTimer {
 public:
  VCMProcessTimer(int64_t period_ms, Clock* clock)
      : period_ms_(period_ms), clock_(clock), latest_ms_(clock->TimeInMilliseconds()) {}

  int64_t Period() const { return period_ms_; }
  int64_t TimeUntilProcess() const {
    const int64_t left = latest_ms_ + period_ms_ - clock_->TimeInMilliseconds();
    return left > 0 ? left : 0;
  }
  void Processed() { latest_ms_ = clock_->TimeInMilliseconds(); }

 private:
  int64_t period_ms_;
  Clock* clock_;
  int64_t latest_ms_;
};

}  // namespace webrtc
