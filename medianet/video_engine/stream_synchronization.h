#pragma once
// AvSyncCalculator: decides how much extra playout delay audio or video get
// so that both play a capture instant at the same time. Fed once per
// synchronisation cycle with both streams' sender-report measurements and
// the current playout delays, it moves one stream at a time, by at most
// 80 ms a cycle, acts on a filtered skew of 30 ms or more, gives audio at
// most 150 ms extra and keeps every target within 10 000 ms of the base
// target delay. It has no lock: its owner serialises the calls.

#include <cstdint>
#include <memory>

#include "modules/remote_bitrate_estimator/rtp_to_ntp.h"

namespace webrtc {

struct AvSyncDelays {
  int32_t video_extra_ms = 0;
  int32_t video_target_ms = 0;
  int32_t audio_extra_ms = 0;
  int32_t audio_target_ms = 0;
};

class AvSyncCalculator {
 public:
  static constexpr int32_t kFilterLength = 4;
  static constexpr int32_t kMinDeltaMs = 30;
  static constexpr int32_t kMaxChangeMs = 80;
  static constexpr int32_t kMaxAudioDiffMs = 150;
  static constexpr int32_t kMaxDelayMs = 10000;

  AvSyncCalculator(int32_t audio_channel_id, int32_t video_channel_id);
  AvSyncCalculator(const AvSyncCalculator&) = delete;
  AvSyncCalculator& operator=(const AvSyncCalculator&) = delete;

  // How much later (ms) video arrives than the audio of the same capture
  // instant. False with fewer than two reports on a side, a failed
  // conversion, or a delay beyond +-10 000 ms (the delay is written then).
  bool ComputeRelativeDelay(const SyncMeasurements& audio, const SyncMeasurements& video,
                                   int32_t* relative_delay_ms);

  // New total delay targets; *total_video_delay_target_ms holds the
  // current video delay on entry. True when both targets were written.
  bool ComputeDelays(int32_t relative_delay_ms, int32_t current_audio_delay_ms,
                     int32_t* total_audio_delay_target_ms, int32_t* total_video_delay_target_ms);

  void ResetDelays();
  void SetBaseTargetDelay(int32_t base_target_delay_ms);

  const AvSyncDelays& delays() const { return *delays_; }
  int32_t average_diff_ms() const { return average_diff_ms_; }

 private:
  std::unique_ptr<AvSyncDelays> delays_;
  const int32_t audio_channel_id_;
  const int32_t video_channel_id_;
  int32_t base_target_ms_ = 0;
  int32_t average_diff_ms_ = 0;
};

}  // namespace webrtc
