#pragma once
// Smoothing of the fraction lost of RTCP receiver reports (0..255 stands for
// 0..255/256 of the packets lost). For 8000 ms after its start or restart
// the filter follows new reports quickly (weight 0.6 on the new value),
// afterwards slowly (weight 0.17); it remembers the highest filtered value
// since its last reset. No lock: its owner serialises every call.

#include <cstdint>

#include "kit/clock.h"

namespace webrtc {

// Loss types of GetLoss.
constexpr int32_t kLossTypeFiltered = 1;
constexpr int32_t kLossTypeMax = 2;

// Reset levels of the calculators.
constexpr int32_t kBweResetRestart = 2;  // restart the fast window
constexpr int32_t kBweResetFull = 3;     // forget everything

class LossRateCalc {
 public:
  virtual ~LossRateCalc() = default;
  virtual void UpdateLoss(uint8_t fraction_lost, uint64_t now_ms) = 0;
  // kLossTypeMax: the highest filtered loss since the last reset; any other
  // type: the filtered loss. Truncated toward zero.
  virtual uint8_t GetLoss(int32_t type) const = 0;
  virtual void Reset(int32_t level) = 0;
};

class LossRateCalcImpl : public LossRateCalc {
 public:
  // Without a clock the kit's real-time clock is used (for the restart).
  explicit LossRateCalcImpl(int32_t trace_id, Clock* clock = nullptr);
  ~LossRateCalcImpl() override = default;

  void UpdateLoss(uint8_t fraction_lost, uint64_t now_ms) override;
  uint8_t GetLoss(int32_t type) const override;
  // kBweResetFull: the next sample starts the filter afresh.
  // kBweResetRestart: the fast window starts again at the clock's time and
  // the maximum is forgotten; the filtered value stays.
  void Reset(int32_t level) override;

  double FilteredLoss() const { return filtered_loss_; }
  double MaxLoss() const { return max_loss_; }
  uint32_t LastRawLoss() const { return last_raw_loss_; }

 private:
  const int32_t trace_id_;
  Clock* const clock_;
  uint32_t last_raw_loss_ = 0;
  double filtered_loss_ = 0.0;
  double max_loss_ = 0.0;
  uint64_t window_start_ms_ = 0;  // 0: no sample yet
};

}  // namespace webrtc
