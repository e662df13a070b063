/*
 * Decides which input frames to skip so that the encoder's output fits the target rate. AddFrame
 * raises the bucket level, LeakFrameBudget lowers it and feeds the drop ratio, and ShouldDrop
 * turns that ratio into a regular pattern of drops and keeps. SetBudget rescales the bucket when
 * the target falls.
 */
#include "modules/video_coding/main/source/frame_dropper.h"

#include <algorithm>

namespace webrtc {

namespace frame_dropper {
// Each alpha is the weight of the old value, so 0.9 lets a new sample count for a tenth. The cap
// of 0.96 allows at most 24 drops per kept frame.
constexpr float kKeySizeAlpha = 0.9f;
constexpr float kKeyRatioAlpha = 0.99f;
constexpr float kDropRatioAlpha = 0.9f;
constexpr float kDropRatioFastAlpha = 0.8f;
constexpr float kDropRatioCap = 0.96f;
}  // namespace frame_dropper

EncoderFrameDropper::EncoderFrameDropper()
    : key_frame_size_avg_(frame_dropper::kKeySizeAlpha),
      key_frame_ratio_(frame_dropper::kKeyRatioAlpha),
      drop_ratio_(frame_dropper::kDropRatioAlpha, frame_dropper::kDropRatioCap),
      enabled_(true),
      max_drop_time_s_(4.0f) {
  Reset();
}

void EncoderFrameDropper::Reset() {
  key_frame_ratio_.Reset(frame_dropper::kKeyRatioAlpha);
  // The first sample after a reset becomes the value itself, so this sets the ratio outright. The
  // drop ratio below is set to 0 the same way, which replaces the -1 mark.
  key_frame_ratio_.Apply(1.0f, 1.0f / 300.0f);  // one key frame in 300
  key_frame_size_avg_.Reset(frame_dropper::kKeySizeAlpha);
  key_frame_count_ = 0;
  level_ = 0.0f;
  limit_ = 150.0f;
  target_kbps_ = 300.0f;
  incoming_frame_rate_ = 30.0f;
  key_frame_spread_ = 0.5f * 30.0f;
  drop_next_ = false;
  drop_ratio_.Reset(frame_dropper::kDropRatioAlpha);
  drop_ratio_.Apply(0.0f, 0.0f);
  drop_count_ = 0;
  window_s_ = 0.5f;
  was_below_limit_ = true;
  level_cap_s_ = 3.0f;
  max_drop_time_s_ = 4.0f;
}

void EncoderFrameDropper::Enable(bool enable) { enabled_ = enable; }

void EncoderFrameDropper::AddFrame(uint32_t frame_bytes, bool is_delta_frame) {
  if (!enabled_) return;
  float size_kbit = 8.0f * static_cast<float>(frame_bytes) / 1000.0f;
  if (!is_delta_frame) {
    key_frame_size_avg_.Apply(1.0f, size_kbit);
    key_frame_ratio_.Apply(1.0f, 1.0f);
    // Only what lies above the average key frame is charged now; the
    // average itself is paid back over the following frames.
    if (size_kbit > key_frame_size_avg_.Value()) {
      // With an average of 40 kbit, an 80 kbit key frame moves the average to 44 and is charged
      // 36. The very first key frame equals its average and is charged nothing.
      size_kbit -= key_frame_size_avg_.Value();
    } else {
      size_kbit = 0.0f;
    }
    const float ratio = key_frame_ratio_.Value();
    // The average is paid back over the key frame interval or key_frame_spread_ frames, whichever
    // is shorter.
    if (ratio > 1e-5f && 1.0f / ratio < key_frame_spread_) {
      key_frame_count_ = static_cast<int32_t>(1.0f / ratio + 0.5f);
    } else {
      key_frame_count_ = static_cast<int32_t>(key_frame_spread_ + 0.5f);
    }
  } else {
    key_frame_ratio_.Apply(1.0f, 0.0f);
  }
  level_ += size_kbit;
  CapLevel();
}

void EncoderFrameDropper::LeakFrameBudget(uint32_t input_frame_rate) {
  if (!enabled_ || input_frame_rate == 0 || target_kbps_ < 0.0f) return;
  const float fps = static_cast<float>(input_frame_rate);
  key_frame_spread_ = 0.5f * fps;
  // At 300 kbit/s and 30 fps a frame leaks 10 kbit. While a 44 kbit key frame is paid back over 15
  // frames, about 2.9 of that goes to the instalment and 7.1 to the bucket.
  float budget = target_kbps_ / fps;
  if (key_frame_count_ > 0) {
    const float ratio = key_frame_ratio_.Value();
    if (ratio > 0.0f && 1.0f / ratio < key_frame_spread_) {
      budget -= key_frame_size_avg_.Value() * ratio;
    } else {
      budget -= key_frame_size_avg_.Value() / key_frame_spread_;
    }
    --key_frame_count_;
  }
  level_ -= budget;
  if (level_ < 0.0f) level_ = 0.0f;
  UpdateDropRatio();
}

void EncoderFrameDropper::UpdateDropRatio() {
  drop_ratio_.SetAlpha(level_ > 1.3f * limit_ ? frame_dropper::kDropRatioFastAlpha
                                             : frame_dropper::kDropRatioAlpha);
  if (level_ > limit_) {
    // Only the step from below the limit to above it restarts the drop pattern, so that dropping
    // begins at once.
    if (was_below_limit_) drop_next_ = true;
    drop_ratio_.Apply(1.0f, 1.0f);
    drop_ratio_.SetAlpha(frame_dropper::kDropRatioAlpha);
  } else {
    drop_ratio_.Apply(1.0f, 0.0f);
  }
  was_below_limit_ = level_ < limit_;
}

// Each call advances the pattern, so call it once per input frame. drop_count_ is positive while
// counting drops and negative while counting keeps.
bool EncoderFrameDropper::ShouldDrop() {
  if (!enabled_) return false;
  if (drop_next_) {
    drop_next_ = false;
    drop_count_ = 0;
  }
  const float r = drop_ratio_.Value();
  if (r >= 0.5f) {
    // Drops per kept frame.
    const float d = std::max(1.0f - r, 1e-5f);
    // A ratio of 0.75 gives a limit of 3: three drops, then one keep.
    int32_t limit = static_cast<int32_t>(1.0f / d - 1.0f + 0.5f);
    const int32_t max_in_row = static_cast<int32_t>(incoming_frame_rate_ * max_drop_time_s_);
    if (max_in_row < limit) limit = max_in_row;
    // Flipping the sign keeps the progress made when the ratio crosses 0.5.
    if (drop_count_ < 0) drop_count_ = -drop_count_;
    if (drop_count_ < limit) {
      ++drop_count_;
      return true;
    }
    drop_count_ = 0;
    return false;
  }
  if (r > 0.0f) {
    // Kept frames per drop, counted negative.
    const float d = std::max(r, 1e-5f);
    // A ratio of 0.1 gives -9: one drop, then nine keeps.
    const int32_t limit = -static_cast<int32_t>(1.0f / d - 1.0f + 0.5f);
    if (drop_count_ > 0) drop_count_ = -drop_count_;
    if (drop_count_ > limit) {
      const bool drop = drop_count_ == 0;
      --drop_count_;
      return drop;
    }
    drop_count_ = 0;
    return false;
  }
  drop_count_ = 0;
  return false;
}

void EncoderFrameDropper::SetBudget(float target_kbps, float incoming_frame_rate) {
  limit_ = target_kbps * window_s_;
  // Scaling keeps the time needed to drain the bucket: going from 300 to 150 kbit/s turns 200 kbit
  // into 100. This needs the old target, so it comes before the assignment.
  if (target_kbps_ > 0.0f && target_kbps < target_kbps_ && level_ > limit_) {
    level_ = target_kbps / target_kbps_ * level_;
  }
  target_kbps_ = target_kbps;
  CapLevel();
  incoming_frame_rate_ = incoming_frame_rate;
}

float EncoderFrameDropper::EffectiveFrameRate(uint32_t input_frame_rate) {
  if (!enabled_) return static_cast<float>(input_frame_rate);
  return static_cast<float>(input_frame_rate) * (1.0f - drop_ratio_.Value());
}

void EncoderFrameDropper::CapLevel() {
  // The level never exceeds level_cap_s_ seconds of target rate, 900 kbit at 300 kbit/s, which
  // bounds the recovery after a burst.
  const float cap = target_kbps_ * level_cap_s_;
  if (level_ > cap) level_ = cap;
}

}  // namespace webrtc
