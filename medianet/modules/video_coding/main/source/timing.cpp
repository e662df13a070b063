/*
 * Turns arrival times, decode times and the jitter buffer's target into one render time per frame.
 * AddFrameTimestamp and StopDecodeTimer feed the extrapolator and the decode-time filter;
 * StepCurrentDelay and AddLateDecodeDelay then move the current delay, and FrameRenderTime adds
 * that delay to the extrapolated completion time. Public entry points that touch changing state
 * take the lock first, while ComputeTotalDelay, ComputeRenderTime and DecodeTimeMs take none and
 * rely on the caller holding it. Limits are applied both when stored and again when a delay is
 * computed, so a later change of the hard limit acts on the next frame.
 */
#include "modules/video_coding/main/source/timing.h"

#include <algorithm>

#include "kit/trace.h"
#include "modules/video_coding/main/source/video_coding_types.h"

namespace webrtc {

namespace timing_cc {

// Keeps the low 32 bits of a millisecond time and widens them to the type that %lu expects,
// whatever the platform's size of long.
unsigned long Low32(int64_t value) { return static_cast<unsigned long>(static_cast<uint32_t>(value)); }

}  // namespace timing_cc

VCMTiming::VCMTiming(Clock* clock, int32_t vcm_id, int32_t timing_id, VCMTiming* master)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()),
      vcm_id_(vcm_id),
      clock_(clock),
      timing_id_(timing_id),
      master_(master == nullptr),
      ts_extrapolator_(master == nullptr ? new VCMTsExtrapolator(clock, vcm_id, timing_id)
                                         : master->Extrapolator()) {}

VCMTiming::~VCMTiming() {
  // A timing that shares its master's extrapolator must leave it alone, since the master deletes
  // it.
  if (master_) delete ts_extrapolator_;
}

int32_t VCMTiming::TraceId() const { return VCMTraceId(vcm_id_, timing_id_); }

void VCMTiming::Reset(bool reset_limits) {
  CriticalSectionScoped cs(lock_.get());
  // On a shared extrapolator this also restarts the fit for the other timings that use it.
  ts_extrapolator_->Reset();
  codec_timer_.Clear();
  render_delay_ms_ = kDefaultRenderDelayMs;
  min_total_delay_ms_ = 0;
  target_delay_ms_ = 0;
  // Zero marks the delay as not started, so the next StepCurrentDelay takes the whole total at
  // once instead of stepping.
  current_delay_ms_ = 0;
  prev_frame_timestamp_ = 0;
  if (reset_limits) {
    max_total_delay_ms_ = kDelayMaxMs;
    soft_limit_ms_ = kDelayMaxMs;
  }
}

void VCMTiming::ResetDecodeTime() {
  CriticalSectionScoped cs(lock_.get());
  codec_timer_.Clear();
}

void VCMTiming::ResetExtrapolator() {
  CriticalSectionScoped cs(lock_.get());
  ts_extrapolator_->Reset();
}

void VCMTiming::SetRenderDelay(uint32_t render_delay_ms) {
  CriticalSectionScoped cs(lock_.get());
  render_delay_ms_ = render_delay_ms;
}

void VCMTiming::SetMinDelayBound(uint32_t min_delay_ms) {
  CriticalSectionScoped cs(lock_.get());
  // The clamp uses the limits as they stand at this call; lowering a limit later leaves the stored
  // minimum unchanged.
  min_total_delay_ms_ = std::min({min_delay_ms, max_total_delay_ms_, soft_limit_ms_});
}

void VCMTiming::SetMaxDelay(uint32_t max_delay_ms) {
  CriticalSectionScoped cs(lock_.get());
  max_total_delay_ms_ = std::min(max_delay_ms, kDelayMaxMs);
}

void VCMTiming::SetSoftLimit(uint32_t soft_limit_ms) {
  CriticalSectionScoped cs(lock_.get());
  soft_limit_ms_ = std::min(soft_limit_ms, kDelayMaxMs);
}

void VCMTiming::SetTargetDelay(uint32_t target_delay_ms) {
  CriticalSectionScoped cs(lock_.get());
  // An unchanged target returns before the start-up assignment below, so repeating a value never
  // touches the current delay.
  if (target_delay_ms == target_delay_ms_) return;
  if (master_) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "VCMTiming: Set (target=%lu)",
               static_cast<unsigned long>(target_delay_ms));
  }
  target_delay_ms_ = target_delay_ms;
  if (current_delay_ms_ == 0) current_delay_ms_ = target_delay_ms;
}

// Bypasses the stepping, so the current delay can move any distance in one call. A delay of 0 puts
// the timing back in the not-started state.
void VCMTiming::ResetDelay(uint32_t delay_ms) {
  CriticalSectionScoped cs(lock_.get());
  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "VCMTiming: Reset (target=%lu cur=%lu)",
             static_cast<unsigned long>(delay_ms), static_cast<unsigned long>(delay_ms));
  target_delay_ms_ = delay_ms;
  current_delay_ms_ = delay_ms;
}

int32_t VCMTiming::DecodeTimeMs() const {
  const int32_t decode_ms = codec_timer_.MaxDecodeTimeMs();
  if (decode_ms < 0) {
    Trace::Add(kTraceError, kTraceVideoCoding, TraceId(), "VCMTiming: Negative maximum decode time %d", decode_ms);
    return -1;
  }
  return decode_ms;
}

// Example: min 0, target 50, decode 12 and render delay 10 give a total of 72. With a decode time
// of -1 the unsigned sum wraps round to 59.
uint32_t VCMTiming::ComputeTotalDelay(int32_t trace_level, bool soft_limit) const {
  const int32_t decode_ms = DecodeTimeMs();
  // Unsigned sums: a decode time of -1 takes one ms off.
  uint32_t total = std::max(min_total_delay_ms_,
                            target_delay_ms_ + static_cast<uint32_t>(decode_ms) + render_delay_ms_);
  // Applied after the minimum, so the hard limit wins when the two conflict.
  total = std::min(total, max_total_delay_ms_);
  // Used only in the trace line: -1 at the minimum, 1 at the hard limit, and 1 when both are
  // equal. It is settled before the soft limit, which therefore doesn't affect it.
  int32_t overlimit = 0;
  if (total == min_total_delay_ms_) overlimit = -1;
  if (total == max_total_delay_ms_) overlimit = 1;
  if (soft_limit && soft_limit_ms_ < total) total = soft_limit_ms_;
  Trace::Add(static_cast<uint32_t>(trace_level), kTraceVideoCoding, TraceId(),
             "Video JB status: decode=%u render_delay=%u min=%u max=%u softlimit=%u target=%u(overlimit=%d) "
             "render=%u cur=%u",
             static_cast<unsigned>(decode_ms), render_delay_ms_, min_total_delay_ms_, max_total_delay_ms_,
             soft_limit_ms_, target_delay_ms_, overlimit, total, current_delay_ms_);
  return total;
}

void VCMTiming::StepCurrentDelay(uint32_t frame_timestamp) {
  CriticalSectionScoped cs(lock_.get());
  // The goal leaves out the soft limit, which is applied per frame in ComputeRenderTime.
  const uint32_t total = ComputeTotalDelay(kTraceDebug, false);
  if (current_delay_ms_ == 0) {
    current_delay_ms_ = total;
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "VCMTiming: Update (render=%lu cur=%lu)",
               static_cast<unsigned long>(total), static_cast<unsigned long>(current_delay_ms_));
  } else if (total != current_delay_ms_) {
    // Signed 64-bit, so that a total below the current delay gives a negative difference rather
    // than a huge one.
    int64_t diff = static_cast<int64_t>(total) - current_delay_ms_;
    // Only a rise can jump: from 100 to 500 happens in one call, while a fall of the same size
    // goes through the stepping below.
    if (diff > kJumpThresholdMs) {
      diff = std::min<int64_t>(diff, kDelayMaxMs);
      Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "VCMTiming: Jump (render=%lu cur=%lu diff=%lld)",
                 static_cast<unsigned long>(total), static_cast<unsigned long>(current_delay_ms_),
                 static_cast<long long>(diff));
      current_delay_ms_ = static_cast<uint32_t>(current_delay_ms_ + diff);
    } else {
      // The delay may change by 100 ms per second of media time since the
      // previous frame.
      int64_t max_change = 0;
      // The timestamp passed the 32-bit wrap between the two frames. From 4294966296 to 8000 is
      // 9000 ticks, which allows 100 * 9000 / 90000 = 10 ms.
      if (frame_timestamp < 0xFFFF && prev_frame_timestamp_ > 0xFFFF0000u) {
        max_change = kDelayStepMsPerSecond *
                     (static_cast<int64_t>(frame_timestamp) + (int64_t{1} << 32) - prev_frame_timestamp_) / 90000;
      } else {
        // 32-bit unsigned throughout, as the stepping has always counted:
        // an older timestamp wraps to a large step.
        const uint32_t elapsed = frame_timestamp - prev_frame_timestamp_;
        // Frames 3000 ticks apart allow 3 ms; fewer than 900 ticks round down to 0.
        max_change = static_cast<uint32_t>(static_cast<uint32_t>(kDelayStepMsPerSecond) * elapsed) / 90000u;
      }
      if (max_change <= 0) {
        Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "VCMTiming: Ignore (TS=%lu prevTS=%lu)",
                   static_cast<unsigned long>(frame_timestamp), static_cast<unsigned long>(prev_frame_timestamp_));
        // Leaves the previous timestamp as it was, so short advances add up: two frames of 450
        // ticks each allow nothing at the first and 1 ms at the second.
        return;
      }
      // The bound holds in both directions: with current 200, total 150 and a 3 ms allowance, the
      // delay becomes 197.
      diff = std::min(std::max(diff, -max_change), max_change);
      Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
                 "VCMTiming: Step (render=%lu cur=%lu TS=%lu prevTS=%lu max=%lld diff=%lld)",
                 static_cast<unsigned long>(total), static_cast<unsigned long>(current_delay_ms_),
                 static_cast<unsigned long>(frame_timestamp), static_cast<unsigned long>(prev_frame_timestamp_),
                 static_cast<long long>(max_change), static_cast<long long>(diff));
      current_delay_ms_ = static_cast<uint32_t>(current_delay_ms_ + diff);
    }
  }
  // Also stored when the delay was already at the total, so time spent there can't build up into a
  // larger step later.
  prev_frame_timestamp_ = frame_timestamp;
}

void VCMTiming::AddLateDecodeDelay(int64_t render_time_ms, int64_t actual_decode_time_ms) {
  CriticalSectionScoped cs(lock_.get());
  const uint32_t total = ComputeTotalDelay(kTraceDebug, false);
  // The latest decode start that still meets the render time. Render 1000, decode 12 and render
  // delay 10 give 978; a decode at 990 is 12 ms late and raises a current delay of 50 to 62 if the
  // total allows it.
  const int64_t planned_decode_ms = render_time_ms - DecodeTimeMs() - render_delay_ms_;
  const int64_t late_ms = actual_decode_time_ms - planned_decode_ms;
  // An early frame changes nothing. Lateness of exactly 0 goes on, and there a current delay above
  // the total drops to the total at once.
  if (late_ms < 0) return;
  const int64_t raised = static_cast<int64_t>(current_delay_ms_) + late_ms;
  current_delay_ms_ = raised <= static_cast<int64_t>(total) ? static_cast<uint32_t>(raised) : total;
}

int32_t VCMTiming::StopDecodeTimer(uint32_t timestamp, int64_t decode_start_ms, int64_t now_ms) {
  CriticalSectionScoped cs(lock_.get());
  // Read before the new sample is added, so the trace shows the maximum that applied while this
  // frame was being decoded.
  const int32_t max_decode_ms = DecodeTimeMs();
  const int32_t decode_ms = codec_timer_.AddDecodeTime(decode_start_ms, now_ms);
  // A negative result is only traced; the caller still gets 0.
  if (decode_ms < 0) {
    Trace::Add(kTraceError, kTraceVideoCoding, TraceId(), "VCMTiming: Codec timer error %d", decode_ms);
  }
  if (master_) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
               "VCMTiming: Frame decoded time_stamp=%u dec_time=%d max_dec_time=%u, at %u", timestamp, decode_ms,
               static_cast<uint32_t>(max_decode_ms), static_cast<uint32_t>(now_ms));
  }
  return 0;
}

void VCMTiming::AddFrameTimestamp(uint32_t timestamp, int64_t arrival_ms) {
  CriticalSectionScoped cs(lock_.get());
  // The samples go into the extrapolator shared with the master, so they shape the render times of
  // each timing that uses it. The last argument limits the update traces to the master.
  ts_extrapolator_->Update(arrival_ms, timestamp, master_);
}

int64_t VCMTiming::FrameRenderTime(uint32_t frame_timestamp, int64_t now_ms, bool soft_limit, bool* overlimit) {
  using timing_cc::Low32;
  CriticalSectionScoped cs(lock_.get());
  const int64_t render_ms = ComputeRenderTime(frame_timestamp, now_ms, soft_limit, overlimit);
  if (master_) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
               "VCMTiming: Render (TS=%u playout=%u now=%u render_delay=%u decode=%u target=%u cur=%lu min=%lu "
               "max=%lu softlimit=%lu)",
               frame_timestamp, static_cast<uint32_t>(render_ms), static_cast<uint32_t>(now_ms), render_delay_ms_,
               static_cast<uint32_t>(DecodeTimeMs()), target_delay_ms_, static_cast<unsigned long>(current_delay_ms_),
               static_cast<unsigned long>(min_total_delay_ms_), static_cast<unsigned long>(max_total_delay_ms_),
               static_cast<unsigned long>(soft_limit_ms_));
  }
  return render_ms;
}

int64_t VCMTiming::ComputeRenderTime(uint32_t frame_timestamp, int64_t now_ms, bool soft_limit,
                                     bool* overlimit) const {
  using timing_cc::Low32;
  const int64_t complete_ms = ts_extrapolator_->Extrapolate(frame_timestamp, now_ms);
  if (master_) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "VCMTiming: Render (TS=%lu complete=%lu now=%lu)",
               static_cast<unsigned long>(frame_timestamp), Low32(complete_ms), Low32(now_ms));
  }
  // The current delay may lie outside the bounds, so it is clamped here without changing the
  // stored value; the hard limit is applied last and wins.
  uint32_t delay = std::min(std::max(current_delay_ms_, min_total_delay_ms_), max_total_delay_ms_);
  const uint32_t total =
      std::min(std::max(min_total_delay_ms_, target_delay_ms_ + static_cast<uint32_t>(DecodeTimeMs()) + render_delay_ms_),
               max_total_delay_ms_);
  // Both the total and the delay must exceed the soft limit. With a limit of 100 and a delay of
  // 120, a total of 150 cuts the delay to 100, but a total of 80 leaves it at 120 to step down by
  // itself.
  if (soft_limit_ms_ < total && soft_limit_ms_ < delay && soft_limit) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "VCMTiming: Render (TS=%lu enforce softlimit)",
               static_cast<unsigned long>(frame_timestamp));
    delay = soft_limit_ms_;
  }
  // Independent of the soft_limit argument; a soft limit of 0 turns the flagging off.
  if (overlimit != nullptr && soft_limit_ms_ != 0) {
    // Completion at 5000 with a soft limit of 100 gives 5110: a call at 5110 is still in time, one
    // at 5111 is flagged.
    const int64_t limit_ms = complete_ms + soft_limit_ms_ + 10;
    if (now_ms > limit_ms) {
      Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "VCMTiming: Render TS=%u overlimit delay_ms=%lu",
                 frame_timestamp, Low32(now_ms - limit_ms));
      *overlimit = true;
    }
  }
  return complete_ms + delay;
}

uint32_t VCMTiming::WaitBudgetMs(int64_t render_time_ms, int64_t now_ms) {
  CriticalSectionScoped cs(lock_.get());
  // Render 1000, now 950, decode 12 and render delay 10 leave 28 ms. The signed 64-bit result lets
  // an overdue frame go negative and be returned as 0.
  const int64_t budget = render_time_ms - now_ms - DecodeTimeMs() - render_delay_ms_;
  return budget < 0 ? 0u : static_cast<uint32_t>(budget);
}

uint32_t VCMTiming::TargetDelayMs(int32_t trace_level, bool soft_limit) {
  CriticalSectionScoped cs(lock_.get());
  return ComputeTotalDelay(trace_level, soft_limit);
}

bool VCMTiming::IsCurrentDelayAtTarget() {
  CriticalSectionScoped cs(lock_.get());
  const uint32_t total = ComputeTotalDelay(kTraceDebug, false);
  // The unsigned difference is read back as signed: 80 against 100 gives -20, which still counts
  // as at target.
  const int32_t diff = static_cast<int32_t>(current_delay_ms_ - total);
  return diff <= kAtTargetToleranceMs && diff >= -kAtTargetToleranceMs;
}

uint32_t VCMTiming::CurrentDelayMs() const {
  CriticalSectionScoped cs(lock_.get());
  return current_delay_ms_;
}

// The stored target alone, unlike TargetDelayMs, which adds decode time and render delay and
// applies the limits.
uint32_t VCMTiming::TargetDelayValueMs() const {
  CriticalSectionScoped cs(lock_.get());
  return target_delay_ms_;
}

uint32_t VCMTiming::MinDelayMs() const {
  CriticalSectionScoped cs(lock_.get());
  return min_total_delay_ms_;
}

uint32_t VCMTiming::MaxDelayMs() const {
  CriticalSectionScoped cs(lock_.get());
  return max_total_delay_ms_;
}

uint32_t VCMTiming::SoftLimitMs() const {
  CriticalSectionScoped cs(lock_.get());
  return soft_limit_ms_;
}

uint32_t VCMTiming::RenderDelayMs() const {
  CriticalSectionScoped cs(lock_.get());
  return render_delay_ms_;
}

uint32_t VCMTiming::PrevFrameTimestamp() const {
  CriticalSectionScoped cs(lock_.get());
  return prev_frame_timestamp_;
}

// Locking form of DecodeTimeMs for outside callers; members that already hold the lock call
// DecodeTimeMs directly.
int32_t VCMTiming::DecodeTimeValueMs() const {
  CriticalSectionScoped cs(lock_.get());
  return DecodeTimeMs();
}

}  // namespace webrtc
