#pragma once
// Render timing of one received video stream: when a frame is to be
// rendered and how long the receiver may still wait before decoding it.
//
// A frame's render time is its extrapolated completion time (from the
// VCMTsExtrapolator) plus the current delay. The current delay follows the
// total delay
//   total = max(min delay, target delay + decode time + render delay),
//           at most the hard limit (and the soft limit when asked for),
// where the target delay is the jitter buffer's wanted delay and the decode
// time the decode-time filter's recent maximum. The current delay starts at
// the first total (0 means not started), then steps towards the total by at
// most 100 ms per second of media time, or jumps (by at most 2000 ms) when
// it has to rise by more than 300 ms. A soft limit (at most 2000 ms) caps
// the delay of complete frames and flags frames played later than their
// completion time plus the soft limit.
//
// A master timing (built without a master) owns its extrapolator and writes
// the master-only trace lines; a timing built with a master shares the
// master's extrapolator, so the master must outlive it.
//
// Every public operation holds the timing's own lock; the extrapolator's
// lock is taken inside it (lock order: timing, then extrapolator).

#include <cstdint>
#include <memory>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "kit/vcm_process_timer.h"
#include "modules/video_coding/main/source/codec_timer.h"
#include "modules/video_coding/main/source/generic_decoder.h"
#include "modules/video_coding/main/source/timestamp_extrapolator.h"

namespace webrtc {

class VCMTiming : public DecodeTimerSink {
 public:
  static constexpr uint32_t kDefaultRenderDelayMs = 10;
  static constexpr uint32_t kDelayMaxMs = 2000;
  // The current delay jumps when it has to rise by more than this.
  static constexpr int64_t kJumpThresholdMs = 300;
  // At most this many ms of delay change per second of media time.
  static constexpr int64_t kDelayStepMsPerSecond = 100;
  // IsCurrentDelayAtTarget's tolerance.
  static constexpr int32_t kAtTargetToleranceMs = 20;

  // The clock is borrowed. master: null for a master timing; else the
  // master whose extrapolator this timing shares.
  VCMTiming(Clock* clock, int32_t vcm_id, int32_t timing_id, VCMTiming* master = nullptr);
  ~VCMTiming() override;
  VCMTiming(const VCMTiming&) = delete;
  VCMTiming& operator=(const VCMTiming&) = delete;

  // Extrapolator and decode-time filter reset, render delay 10, min delay,
  // target and current delay 0; the hard and soft limits go back to 2000
  // only when reset_limits is set.
  void Reset(bool reset_limits);
  void ResetDecodeTime();
  void ResetExtrapolator();

  void SetRenderDelay(uint32_t render_delay_ms);
  // Stored as at most the hard and the soft limit.
  void SetMinDelayBound(uint32_t min_delay_ms);
  // Hard limit; at most 2000.
  void SetMaxDelay(uint32_t max_delay_ms);
  // Soft limit; at most 2000.
  void SetSoftLimit(uint32_t soft_limit_ms);
  // The jitter buffer's wanted delay; a timing not yet started takes it as
  // its current delay too.
  void SetTargetDelay(uint32_t target_delay_ms);
  // Forces target and current delay to one value.
  void ResetDelay(uint32_t delay_ms);

  // Moves the current delay towards the total delay for the frame.
  void StepCurrentDelay(uint32_t frame_timestamp);
  // A frame decoded later than planned: the lateness joins the current
  // delay, which stays at most the total delay.
  void AddLateDecodeDelay(int64_t render_time_ms, int64_t actual_decode_time_ms);
  // One decode from start to now; always 0.
  int32_t StopDecodeTimer(uint32_t timestamp, int64_t decode_start_ms, int64_t now_ms) override;
  // A completed frame's timestamp and arrival time, for the extrapolator.
  void AddFrameTimestamp(uint32_t timestamp, int64_t arrival_ms);

  // The frame's render time. soft_limit caps the delay by the soft limit;
  // overlimit (may be null) is set, never cleared, when the frame is played
  // later than its completion time plus the soft limit.
  int64_t FrameRenderTime(uint32_t frame_timestamp, int64_t now_ms, bool soft_limit,
                          bool* overlimit = nullptr);
  // How long the caller may still wait before decoding a frame due at
  // render_time_ms: max(0, render - now - decode time - render delay).
  uint32_t WaitBudgetMs(int64_t render_time_ms, int64_t now_ms);
  // The total delay, traced at the level given.
  uint32_t TargetDelayMs(int32_t trace_level, bool soft_limit);
  // Whether the current delay is within 20 ms of the total delay.
  bool IsCurrentDelayAtTarget();

  bool IsMaster() const { return master_; }
  VCMTsExtrapolator* Extrapolator() const { return ts_extrapolator_; }

  // Stored values, for status and tests.
  uint32_t CurrentDelayMs() const;
  uint32_t TargetDelayValueMs() const;
  uint32_t MinDelayMs() const;
  uint32_t MaxDelayMs() const;
  uint32_t SoftLimitMs() const;
  uint32_t RenderDelayMs() const;
  uint32_t PrevFrameTimestamp() const;
  // The decode time the delays count with (-1 for a negative filter value).
  int32_t DecodeTimeValueMs() const;

 private:
  uint32_t ComputeTotalDelay(int32_t trace_level, bool soft_limit) const;
  int64_t ComputeRenderTime(uint32_t frame_timestamp, int64_t now_ms, bool soft_limit,
                            bool* overlimit) const;
  int32_t DecodeTimeMs() const;
  int32_t TraceId() const;

  std::unique_ptr<CriticalSectionWrapper> lock_;
  const int32_t vcm_id_;
  Clock* const clock_;
  const int32_t timing_id_;
  const bool master_;
  VCMTsExtrapolator* ts_extrapolator_;
  DecodeTimeMaxFilter codec_timer_;
  uint32_t render_delay_ms_ = kDefaultRenderDelayMs;
  uint32_t min_total_delay_ms_ = 0;
  uint32_t max_total_delay_ms_ = kDelayMaxMs;
  uint32_t soft_limit_ms_ = kDelayMaxMs;
  uint32_t target_delay_ms_ = 0;
  uint32_t current_delay_ms_ = 0;
  uint32_t prev_frame_timestamp_ = 0;
};

// Paces a periodic task: TimeUntilProcess is what is left of the period
// since the last Processed (0 when it is over).
using PeriodicProcessTimer = VCMProcessTimer;

}  // namespace webrtc
