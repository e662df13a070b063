#pragma once
// Maps the 90 kHz RTP timestamps of received video frames to local clock
// milliseconds. A two-parameter recursive least-squares filter fits
//   timestamp = w[0] * t + w[1]      (t in ms since the last reset)
// to the (arrival time, timestamp) pairs of completed frames; a two-sided
// CUSUM test on the fit's residual detects a sudden change of the network
// delay and re-opens the offset's variance. Timestamps are unwrapped across
// 32-bit wrap-arounds, counted in both directions.
//
// Before the first update an extrapolation answers the time given to the
// first extrapolation; after one update it interpolates from that update at
// 90 ticks per ms; from the second update on the fitted line is used. A gap
// of more than 10 s between updates resets the filter.
//
// Every operation holds the reader-writer lock exclusively (the wrap
// tracking of Extrapolate changes state too); Update releases it around its
// own Reset. Owners that hold a lock of their own take it before this one.

#include <cstdint>
#include <memory>

#include "kit/clock.h"
#include "kit/rw_lock.h"

namespace webrtc {

class VCMTsExtrapolator {
 public:
  static constexpr double kLambda = 1.0;
  static constexpr uint32_t kStartUpFilterDelay = 2;
  static constexpr double kAlarmThreshold = 60000.0;
  static constexpr double kAccDrift = 6600.0;
  static constexpr double kAccMaxError = 7000.0;
  static constexpr double kP11 = 1e10;
  // A gap between updates longer than this resets the filter.
  static constexpr int64_t kMaxUpdateGapMs = 10000;

  // The clock is borrowed and must outlive the extrapolator.
  VCMTsExtrapolator(Clock* clock, int32_t vcm_id, int32_t receiver_id);
  ~VCMTsExtrapolator();
  VCMTsExtrapolator(const VCMTsExtrapolator&) = delete;
  VCMTsExtrapolator& operator=(const VCMTsExtrapolator&) = delete;

  // Back to the start state, the time origin at the clock's present time.
  void Reset();
  // One frame timestamp and its arrival (completion) time. trace writes the
  // update and delay-test lines.
  void Update(int64_t now_ms, uint32_t timestamp, bool trace);
  // The local time of the timestamp.
  int64_t Extrapolate(uint32_t timestamp, int64_t now_ms);

  // The delay-change test on one residual (ticks): true on an alarm, which
  // also clears both accumulators. Called by Update under the lock; public
  // so the test's figures can be checked directly.
  bool DetectDelayChange(double error, bool trace);

  // Snapshot of the filter, for status and tests.
  struct State {
    double w0 = 0.0;
    double w1 = 0.0;
    double p[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
    int64_t start_ms = 0;
    int64_t prev_ms = 0;
    uint32_t first_timestamp = 0;
    int32_t wrap_count = 0;
    int64_t prev_unwrapped_timestamp = -1;
    int64_t prev_timestamp = -1;
    uint32_t packet_count = 0;
    double g1 = 0.0;
    double g2 = 0.0;
  };
  State Snapshot() const;

 private:
  void ResetLocked();
  void TrackWrapArounds(uint32_t timestamp);
  bool DetectDelayChangeLocked(double error, bool trace);
  int32_t TraceId() const;

  // Guards every field below; mutable so that Snapshot can hold it.
  mutable RWLockWrapper lock_;
  const int32_t vcm_id_;
  const int32_t receiver_id_;
  Clock* const clock_;
  double w_[2] = {90.0, 0.0};
  double p_[2][2] = {{1.0, 0.0}, {0.0, kP11}};
  int64_t start_ms_ = 0;
  int64_t prev_ms_ = 0;
  uint32_t first_timestamp_ = 0;
  int32_t wrap_arounds_ = 0;
  int64_t prev_unwrapped_timestamp_ = -1;
  int64_t prev_timestamp_ = -1;
  bool first_after_reset_ = true;
  uint32_t packet_count_ = 0;
  bool first_extrapolation_ = true;
  int64_t first_extrapolation_ms_ = 0;
  double detector_accumulator_pos_ = 0.0;
  double detector_accumulator_neg_ = 0.0;
};

}  // namespace webrtc
