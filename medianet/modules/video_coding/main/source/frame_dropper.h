#pragma once
// Leaky bucket between the encoder's output and the target bit rate. Every
// encoded frame fills the bucket by its size (a key frame only by what it
// exceeds the average key frame, the rest is paid back over the following
// frames); every input frame leaks one frame's share of the target. The
// time the bucket spends above its limit becomes a smoothed drop ratio,
// from which the dropper decides frame by frame whether the next input
// frame is skipped. Sizes are kbit, rates kbit/s, frame rates fps.
//
// Calling order: SetBudget when the channel rate changes; for each input
// frame LeakFrameBudget directly followed by ShouldDrop; AddFrame for each
// encoded frame. No lock: the owner serialises the calls.

#include <cstdint>

#include "modules/video_coding/main/source/exp_filter.h"

namespace webrtc {

class EncoderFrameDropper {
 public:
  EncoderFrameDropper();
  virtual ~EncoderFrameDropper() = default;

  // Back to the defaults (empty bucket, 300 kbps target, 30 fps, no drop
  // ratio); the enabled flag stays.
  virtual void Reset();
  // While disabled every operation is neutral.
  virtual void Enable(bool enable);
  // True when the next input frame is to be skipped.
  virtual bool ShouldDrop();
  // Charges one encoded frame of frame_bytes to the bucket.
  virtual void AddFrame(uint32_t frame_bytes, bool is_delta_frame);
  // Removes one frame's budget at input_frame_rate, then updates the drop
  // ratio. Nothing happens for a frame rate of 0.
  virtual void LeakFrameBudget(uint32_t input_frame_rate);
  // New target rate (kbps) and incoming frame rate; the limit becomes
  // target x window.
  virtual void SetBudget(float target_kbps, float incoming_frame_rate);
  // The input frame rate less the share that is being dropped.
  virtual float EffectiveFrameRate(uint32_t input_frame_rate);

  // Read-only views of the state.
  bool Enabled() const { return enabled_; }
  float BucketLevelKbit() const { return level_; }
  float BucketLimitKbit() const { return limit_; }
  float TargetKbps() const { return target_kbps_; }
  float DropRatio() const { return drop_ratio_.Value(); }
  float KeyFrameRatio() const { return key_frame_ratio_.Value(); }
  float KeyFrameSizeAverage() const { return key_frame_size_avg_.Value(); }
  int32_t KeyFrameCompensationCount() const { return key_frame_count_; }

 private:
  void UpdateDropRatio();
  void CapLevel();

  ExpAvgFilter key_frame_size_avg_;
  ExpAvgFilter key_frame_ratio_;
  float key_frame_spread_ = 0.0f;
  int32_t key_frame_count_ = 0;
  float level_ = 0.0f;
  float limit_ = 0.0f;
  float target_kbps_ = 0.0f;
  bool drop_next_ = false;
  ExpAvgFilter drop_ratio_;
  int32_t drop_count_ = 0;
  float window_s_ = 0.5f;
  float incoming_frame_rate_ = 0.0f;
  bool was_below_limit_ = true;
  bool enabled_ = true;
  float level_cap_s_ = 3.0f;
  float max_drop_time_s_ = 4.0f;
};

}  // namespace webrtc
