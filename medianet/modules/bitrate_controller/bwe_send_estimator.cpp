/*
 * Shapes a send bitrate target for a single receiver from two feedback paths that meet in one
 * target value. SetCurrentBitrate has to come first, because reports are turned away until then.
 * UpdateLossReport batches reports, then has ShapeByLoss pick an action and clamp the outcome;
 * UpdateRemb can only pull the target down, and leaves its cap behind for later clamps. The public
 * instance methods share one lock, which ShapeByLoss expects its caller to hold. Action intervals
 * run on the caller's now_ms, while last_update_ms_ comes from the clock.
 */
#include "modules/bitrate_controller/bwe_send_estimator.h"

#include <cmath>

#include "kit/trace.h"

namespace webrtc {

namespace bwe_send_estimator {

constexpr uint32_t kFloorBitrate = 102400;
constexpr uint32_t kIncreaseStep = 102400;
constexpr uint32_t kDefaultMaxBitrate = 1000000000;
constexpr int32_t kPacketsToEvaluate = 20;
constexpr uint8_t kLowLossMax = 5;
constexpr uint8_t kHighLossMin = 14;
constexpr uint64_t kIncreaseIntervalMs = 30000;
constexpr uint64_t kNearMaxIntervalStepMs = 60000;
constexpr uint64_t kMaxIncreaseIntervalMs = 900000;
constexpr uint64_t kDecreaseIntervalMs = 10000;
constexpr uint64_t kHoldIntervalMs = 30000;
constexpr uint32_t kNearMaxBand = 102400;

constexpr int32_t kLevelLow = 1;
constexpr int32_t kLevelNormal = 2;
constexpr int32_t kLevelHigh = 3;
constexpr int32_t kActionIncrease = 1;
constexpr int32_t kActionHold = 2;
constexpr int32_t kActionDecrease = 3;

inline unsigned long Ul(uint64_t v) { return static_cast<unsigned long>(v); }

}  // namespace bwe_send_estimator

BweSendEstimator::BweSendEstimator(int32_t first_id, int32_t second_id, uint32_t remote, Clock* clock)
    : trace_id_(static_cast<int32_t>((static_cast<uint32_t>(first_id) << 16) + static_cast<uint32_t>(second_id))),
      remote_(remote),
      clock_(clock != nullptr ? clock : Clock::GetRealTimeClock()) {}

void BweSendEstimator::SetCurrentBitrate(uint32_t bitrate) {
  using namespace bwe_send_estimator;
  CriticalSectionScoped lock(&lock_);
  usable_ = true;
  // The limits checked below only cause trace lines; they are enforced on targets in ShapeByLoss,
  // and this call leaves target_bitrate_ as it is.
  current_bitrate_ = bitrate < kFloorBitrate ? kFloorBitrate : bitrate;
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "BWE: send estimator(remote=%lu current=%lu set)", Ul(remote_),
             Ul(current_bitrate_));
  if (bitrate > max_bitrate_) Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "BWE: send estimator(current > max)");
  if (bitrate < min_bitrate_) Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "BWE: send estimator(current < min)");
}

void BweSendEstimator::SetBitrateLimits(uint32_t min_bitrate, uint32_t max_bitrate) {
  CriticalSectionScoped lock(&lock_);
  min_bitrate_ = min_bitrate;
  max_bitrate_ = max_bitrate != 0 ? max_bitrate : bwe_send_estimator::kDefaultMaxBitrate;
}

bool BweSendEstimator::UpdateRemb(uint32_t remb, uint32_t* bitrate, uint8_t* loss, uint16_t* rtt) {
  using namespace bwe_send_estimator;
  if (bitrate != nullptr) *bitrate = 0;
  CriticalSectionScoped lock(&lock_);
  remb_ = remb;
  if (!usable_) return false;
  last_update_ms_ = static_cast<uint64_t>(clock_->TimeInMilliseconds());
  Trace::Add(kTraceStream, kTraceRtpRtcp, trace_id_, "BWE: send estimator(remote=%lu target=%lu remb=%lu)", Ul(remote_),
             Ul(target_bitrate_), Ul(remb));
  // A REMB above the target changes nothing here, it merely leaves more room at the next
  // ShapeByLoss. The lowered target skips min_bitrate_ and the floor, which apply again at the
  // next evaluated report.
  if (remb != 0 && target_bitrate_ > remb) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, trace_id_, "BWE: send estimator(remote=%lu target=remb)", Ul(remote_));
    target_bitrate_ = remb;
    if (bitrate != nullptr) *bitrate = target_bitrate_;
    if (loss != nullptr) *loss = last_loss_;
    if (rtt != nullptr) *rtt = last_rtt_;
    return true;
  }
  return false;
}

bool BweSendEstimator::UpdateLossReport(int32_t packets, uint32_t rtt_ms, uint32_t now_ms, uint8_t* loss,
                                        uint32_t* bitrate) {
  using namespace bwe_send_estimator;
  CriticalSectionScoped lock(&lock_);
  // loss is read as input and later overwritten with the average, so a null pointer rejects the
  // report before anything is stored.
  if (!usable_ || loss == nullptr) return false;
  last_update_ms_ = static_cast<uint64_t>(clock_->TimeInMilliseconds());
  last_rtt_ = static_cast<uint16_t>(rtt_ms);
  // Weights each report by its packets: 5 packets at loss 40 and 15 at loss 0 give 200 / 20 = 10.
  // While collecting, *loss keeps the caller's value although time and rtt are already recorded. A
  // packet count of 0 or less bypasses the batch and is evaluated at once.
  if (packets > 0) {
    lost_accumulator_ += static_cast<int32_t>(*loss) * packets;
    packet_accumulator_ += packets;
    if (packet_accumulator_ < kPacketsToEvaluate) return false;
    *loss = static_cast<uint8_t>(lost_accumulator_ / packet_accumulator_);
    lost_accumulator_ = 0;
    packet_accumulator_ = 0;
  }
  last_loss_ = *loss;
  Trace::Add(kTraceStream, kTraceRtpRtcp, trace_id_, "BWE: send estimator(remote=%lu loss=%lu)", Ul(remote_), Ul(*loss));
  const uint32_t target = ShapeByLoss(*loss, now_ms);
  target_bitrate_ = target;
  if (bitrate != nullptr) *bitrate = target;
  return true;
}

uint32_t BweSendEstimator::ShapeByLoss(uint8_t loss, uint32_t now_ms) {
  using namespace bwe_send_estimator;
  // Without a due action the previous target carries through to the clamps; it is 0 before the
  // first evaluation, and the lower clamps raise that to at least 102400.
  uint32_t target = target_bitrate_;
  int32_t level;
  if (loss <= kLowLossMax) {
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "BWE: send estimator(remote=%lu loss=low)", Ul(remote_));
    level = kLevelLow;
  } else if (loss >= kHighLossMin) {
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "BWE: send estimator(remote=%lu loss=high)", Ul(remote_));
    level = kLevelHigh;
    if (loss > max_loss_) max_loss_ = loss;
  } else {
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "BWE: send estimator(remote=%lu loss=normal)", Ul(remote_));
    level = kLevelNormal;
  }
  // Keeps the worst level since the last action, because each action sets state_ back to low. One
  // high report followed by low ones therefore still ends in a decrease once 10 s have passed
  // since that action.
  if (level > state_) state_ = level;
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
             "BWE: send estimator(remote=%lu state=%u current=%lu target=%lu curLossRaw=%lu maxLossRaw=%lu "
             "lastState=%u nearMaxRate=%lu nearMaxDec=%lu)",
             Ul(remote_), static_cast<unsigned>(state_), Ul(current_bitrate_), Ul(target_bitrate_),
             Ul(loss * 100u / 256u), Ul(max_loss_ * 100u / 256u), static_cast<unsigned>(last_action_),
             Ul(near_max_rate_), Ul(near_max_count_));
  const uint64_t elapsed = static_cast<uint64_t>(now_ms) - last_action_ms_;
  if (state_ == kLevelLow) {
    uint64_t interval = kIncreaseIntervalMs;
    // From 204800 below the near-max rate upward, the wait grows with the square of the count: 1
    // gives 90 s, 2 gives 270 s, 3 gives 570 s, and 4 would give 990 s but is capped at 900 s.
    if (near_max_rate_ != 0 && static_cast<uint64_t>(current_bitrate_) + kNearMaxBand + kNearMaxBand >=
                                   static_cast<uint64_t>(near_max_rate_)) {
      interval = kIncreaseIntervalMs + kNearMaxIntervalStepMs * near_max_count_ * near_max_count_;
      if (interval > kMaxIncreaseIntervalMs) interval = kMaxIncreaseIntervalMs;
    }
    if (elapsed >= interval) {
      const uint64_t sum = static_cast<uint64_t>(current_bitrate_) + kIncreaseStep;
      target = sum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sum);
      state_ = kLevelLow;
      last_action_ms_ = now_ms;
      max_loss_ = 0;
      last_action_ = kActionIncrease;
      // The sender already runs at or above the remembered rate with only low loss since the last
      // action, so the mark is dropped and later increases return to the 30 s wait.
      if (near_max_rate_ != 0 && current_bitrate_ >= near_max_rate_) {
        near_max_rate_ = 0;
        near_max_count_ = 0;
        Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "BWE: send estimator(remote=%lu reset nearmax)",
                   Ul(remote_));
      }
      Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
                 "BWE: send estimator(remote=%lu action=increase current=%lu target=%lu)", Ul(remote_),
                 Ul(current_bitrate_), Ul(target));
    }
  } else if (state_ == kLevelHigh) {
    if (elapsed >= kDecreaseIntervalMs) {
      // Cuts by half of the peak loss fraction: 1000000 with a peak of 128 becomes 1000000 * 384 /
      // 512 = 750000. max_loss_ has to be read before it is cleared below.
      target = static_cast<uint32_t>(static_cast<double>(current_bitrate_) * (512.0 - max_loss_) / 512.0);
      state_ = kLevelLow;
      last_action_ms_ = now_ms;
      max_loss_ = 0;
      // Decreases in a row count as one loss episode, so only the first of them touches the
      // near-max mark. last_action_ starts as increase, which lets the very first decrease set it.
      if (last_action_ == kActionIncrease || last_action_ == kActionHold) {
        if (near_max_rate_ == 0) {
          near_max_rate_ = current_bitrate_;
          near_max_count_ = 1;
          Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "BWE: send estimator(remote=%lu init nearmax)",
                     Ul(remote_));
        } else if (static_cast<uint64_t>(current_bitrate_) + kNearMaxBand < near_max_rate_) {
          // Loss began more than 102400 below the mark, so the mark moves down and counting
          // restarts. With a mark of 1000000, loss at 850000 moves it, while loss at 900000 only
          // raises the count.
          near_max_rate_ = current_bitrate_;
          near_max_count_ = 1;
          Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "BWE: send estimator(remote=%lu update nearmax)",
                     Ul(remote_));
        } else {
          ++near_max_count_;
          Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "BWE: send estimator(remote=%lu inc nearmax)",
                     Ul(remote_));
        }
      }
      last_action_ = kActionDecrease;
      Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
                 "BWE: send estimator(remote=%lu action=decrease current=%lu target=%lu)", Ul(remote_),
                 Ul(current_bitrate_), Ul(target));
    }
  } else if (state_ == kLevelNormal) {
    if (elapsed >= kHoldIntervalMs) {
      target = current_bitrate_;
      state_ = kLevelLow;
      last_action_ms_ = now_ms;
      max_loss_ = 0;
      last_action_ = kActionHold;
      Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
                 "BWE: send estimator(remote=%lu action=hold current=%lu target=current)", Ul(remote_),
                 Ul(current_bitrate_));
    }
  }
  // The order sets the priority: the lower bounds come last, so min_bitrate_ wins over the REMB
  // and the maximum, and the floor wins over all. A REMB of 50000 still yields at least 102400.
  if (remb_ != 0 && target > remb_) target = remb_;
  const uint32_t max = max_bitrate_ != 0 ? max_bitrate_ : kDefaultMaxBitrate;
  if (target > max) target = max;
  if (target < min_bitrate_) target = min_bitrate_;
  if (target < kFloorBitrate) target = kFloorBitrate;
  Trace::Add(kTraceStream, kTraceRtpRtcp, trace_id_,
             "BWE: send estimator(remote=%lu tfrc=%lu remb=%lu min=%lu max=%lu target=%lu)", Ul(remote_), Ul(0),
             Ul(remb_), Ul(min_bitrate_), Ul(max), Ul(target));
  return target;
}

bool BweSendEstimator::GetTarget(uint32_t* bitrate) const {
  CriticalSectionScoped lock(&lock_);
  // After SetCurrentBitrate but before the first evaluated report this succeeds with a target of
  // 0.
  if (!usable_ || bitrate == nullptr) return false;
  *bitrate = target_bitrate_;
  return true;
}

uint64_t BweSendEstimator::LastUpdateTime() const {
  CriticalSectionScoped lock(&lock_);
  return last_update_ms_;
}

uint32_t BweSendEstimator::CalcTfrcRate(uint16_t rtt_ms, uint8_t loss) {
  if (rtt_ms == 0 || loss == 0) return 0;
  const double r = rtt_ms / 1000.0;
  // Loss 255 maps to p = 1. With an rtt of 100 ms the divisor is then about 24.33, x about 41.1
  // bytes per second, and the result 328.
  const double p = loss / 255.0;
  const double x = 1000.0 / (r * std::sqrt(2.0 * p / 3.0) + 4.0 * r * (3.0 * std::sqrt(3.0 * p / 8.0)) * p *
                                                                  (1.0 + 32.0 * p * p));
  return static_cast<uint32_t>(x * 8.0);
}

uint32_t BweSendEstimator::NearMaxRate() const {
  CriticalSectionScoped lock(&lock_);
  return near_max_rate_;
}

uint32_t BweSendEstimator::NearMaxCount() const {
  CriticalSectionScoped lock(&lock_);
  return near_max_count_;
}

}  // namespace webrtc
