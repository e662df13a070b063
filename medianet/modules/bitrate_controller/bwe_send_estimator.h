#pragma once
// A self-contained send-side estimator for one remote receiver: REMB values
// cap the target, and the loss of receiver reports drives increase, hold and
// decrease actions at fixed intervals. After a decrease that follows an
// increase or a hold it remembers the bitrate at which the loss began (the
// near-max rate); the more often decreases recur near it, the longer it
// waits before increasing into it again (30 s, growing to 15 min).
//
// Every action is computed from the current bitrate that the sender last
// set, never from the previous target. Bitrates in bits per second, loss in
// RTCP units (0..255 = 0..255/256).

#include <cstdint>

#include "kit/clock.h"
#include "kit/critical_section.h"

namespace webrtc {

class BweSendEstimator {
 public:
  // Without a clock the kit's real-time clock is used.
  BweSendEstimator(int32_t first_id, int32_t second_id, uint32_t remote, Clock* clock = nullptr);
  virtual ~BweSendEstimator() = default;
  BweSendEstimator(const BweSendEstimator&) = delete;
  BweSendEstimator& operator=(const BweSendEstimator&) = delete;

  // Makes the estimator usable; the current bitrate is at least 102400.
  void SetCurrentBitrate(uint32_t bitrate);
  // A max of 0 means 1000000000.
  void SetBitrateLimits(uint32_t min_bitrate, uint32_t max_bitrate);
  // True when the REMB lowered the target (then the outputs are set).
  bool UpdateRemb(uint32_t remb, uint32_t* bitrate, uint8_t* loss, uint16_t* rtt);
  // True when the report was evaluated: loss is the (packet-weighted) loss
  // that was used and bitrate the new target. Reports are collected until
  // 20 packets are reached.
  bool UpdateLossReport(int32_t packets, uint32_t rtt_ms, uint32_t now_ms, uint8_t* loss, uint32_t* bitrate);
  bool GetTarget(uint32_t* bitrate) const;
  uint64_t LastUpdateTime() const;
  // The TCP-friendly rate of RFC 5348 (1000-byte segments, b = 1,
  // t_RTO = 4 R) in bits per second; 0 for an rtt or a loss of 0.
  static uint32_t CalcTfrcRate(uint16_t rtt_ms, uint8_t loss);

  uint32_t NearMaxRate() const;
  uint32_t NearMaxCount() const;

 private:
  uint32_t ShapeByLoss(uint8_t loss, uint32_t now_ms);

  const int32_t trace_id_;
  const uint32_t remote_;
  Clock* const clock_;
  mutable CriticalSectionWrapper lock_;
  int32_t lost_accumulator_ = 0;
  int32_t packet_accumulator_ = 0;
  bool usable_ = false;
  uint32_t current_bitrate_ = 0;
  uint32_t min_bitrate_ = 0;
  uint32_t max_bitrate_ = 0;
  uint32_t target_bitrate_ = 0;
  uint8_t last_loss_ = 0;
  uint16_t last_rtt_ = 0;
  uint32_t remb_ = 0;
  int32_t state_ = 1;
  uint64_t last_action_ms_ = 0;
  uint8_t max_loss_ = 0;
  int32_t last_action_ = 1;
  uint32_t near_max_rate_ = 0;
  uint32_t near_max_count_ = 0;
  uint64_t last_update_ms_ = 0;
};

}  // namespace webrtc
