#pragma once
// Retransmission wait bookkeeping of the video jitter buffer: the retry
// limit per missing packet (rtx_retry_count_, 0..40) and the one-round-trip
// wait before a repeated request. The limit grows by 2 when a frame has to
// be decoded incomplete although every packet it missed was requested as
// often as allowed, and shrinks at most once a minute to two more than the
// worst loss observed for single answered packets, as long as that still
// meets the residual-loss target at the current loss rate. Nothing else
// moves it: the reset, the owner's SetRtxRetryCount, the increase and the
// decrease check.
// Not locked: the jitter buffer calls it under its lock. The NACK-off gating
// of the queries is the caller's (pass nack_on).

#include <cstdint>
#include <vector>

#include "modules/video_coding/main/source/nack_list.h"

namespace webrtc {

// What the bookkeeping reads of a frame handed to the decoder.
struct RtxFrameInfo {
  int32_t high_seq_num = -1;      // the frame's highest sequence number, -1 when none
  bool ends_with_marker = false;  // its last packet carries the marker bit
  uint32_t timestamp = 0;         // its effective timestamp (for traces)
};

class RtxWait {
 public:
  static constexpr uint8_t kMaxRetryCount = 40;
  static constexpr int64_t kCheckIntervalMs = 60000;
  static constexpr int64_t kIncreaseHoldMs = 5000;
  static constexpr double kResidualLossTarget = 1.78e-5;

  RtxWait(int32_t trace_id, int64_t now_ms);

  // Back to the start: limit 2, no answered numbers, no wait, loss 0.
  void ResetRtx(int64_t now_ms);
  // The owner's limit (cut to 40); rtt_ms is the filtered round trip.
  void SetRtxRetryCount(uint8_t count, int64_t now_ms, uint32_t rtt_ms);
  // The owner's packet-loss fraction 0..1.
  void UpdateLossRate(float fraction);

  // A frame handed to the decoder (before the NACK list is trimmed to it).
  void UpdateRtxRetryCount(bool nack_on, bool from_incomplete, const RtxFrameInfo& frame,
                           const NackMap& missing, uint32_t rtt_ms, int64_t now_ms);
  // A requested number arrived (not repaired by FEC).
  void AddAnsweredNack(bool nack_on, uint16_t seq_num, NackEntry entry);
  // A late or duplicate arrival of a number.
  void CountAnsweredDuplicate(bool nack_on, uint16_t seq_num);

  // Steps of the above, public for tests.
  void UpdateRtxWait(uint32_t rtt_ms);
  void ClearAnsweredNacks();
  uint8_t CheckAnsweredNacks(int64_t now_ms);
  // First half: the numbers of the frame that were all requested as often as
  // allowed, ascending; empty when the limit is not to grow.
  std::vector<uint16_t> CollectExhausted(const RtxFrameInfo& frame, const NackMap& missing) const;
  // Second half: the increase.
  void IncreaseRetryCount(const std::vector<uint16_t>& collected, int64_t now_ms);

  // The queries; the jitter buffer answers 0/false for them while NACK is
  // off.
  uint8_t RtxRetryCount(bool nack_on) const { return nack_on ? rtx_retry_count_ : 0; }
  bool RtxWaitRtt(bool nack_on) const { return nack_on && rtx_wait_rtt_; }
  uint8_t RttWaitNackCount(bool nack_on) const { return nack_on ? rtt_wait_nack_count_ : 0; }
  bool RtxWaitReorder() const { return false; }

  // Read access for status and tests.
  uint8_t rtx_retry_count() const { return rtx_retry_count_; }
  int64_t rtx_count_changed_ms() const { return rtx_count_changed_ms_; }
  // How the limit last changed: 0 set (or reset), 1 increased, 2 decreased.
  uint32_t rtx_count_mode() const { return rtx_count_mode_; }
  double loss_rate() const { return loss_rate_; }
  double residual_loss_target() const { return residual_loss_target_; }
  int64_t rtx_count_check_ms() const { return rtx_count_check_ms_; }
  const NackMap& answered_nacks() const { return answered_nacks_; }
  bool rtx_wait_rtt() const { return rtx_wait_rtt_; }
  uint8_t rtt_wait_nack_count() const { return rtt_wait_nack_count_; }

  // CopyFrom: everything except the loss rate and the residual-loss target.
  void CopyFrom(const RtxWait& other);

 private:
  int32_t trace_id_;
  uint8_t rtx_retry_count_ = 2;
  int64_t rtx_count_changed_ms_ = 0;
  uint32_t rtx_count_mode_ = 0;
  double loss_rate_ = 0.0;
  double residual_loss_target_ = kResidualLossTarget;
  int64_t rtx_count_check_ms_ = 0;
  NackMap answered_nacks_;
  bool rtx_wait_rtt_ = false;
  uint8_t rtt_wait_nack_count_ = 0;
};

}  // namespace webrtc
