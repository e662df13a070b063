// The video jitter buffer: timestamp fixing, the jitter estimate with its
// render adjustment, paced extraction and the statistics.

#include <algorithm>
#include <climits>
#include <string>

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "modules/video_coding/main/source/jitter_buffer.h"
#include "modules/video_coding/main/source/jitter_buffer_events.h"
#include "modules/video_coding/main/source/jitter_buffer_packet.h"

namespace webrtc {

// ------------------------------------------------------ timestamp fixing

void JitterBuffer::EnableFixTimestamp(bool enable) {
  // Setting the same value again is ignored, so a repeated enable does not restart a detection in
  // progress. Disabling clears everything learned.
  CriticalSectionScoped cs(lock_);
  if (enable == fix_timestamp_enabled_) return;
  fix_timestamp_enabled_ = enable;
  Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB FixTS: enable %u", enable ? 1u : 0u);
  if (!enable) ResetTimestampFixing();
}

bool JitterBuffer::IsFixingTimestamps() const {
  return fix_timestamp_enabled_ && (small_step_fixing_ || low_rate_fixing_);
}

// Two of these zeros steer what follows: extracted_frame_count_ at 0 makes the next frame the
// reference for the small-step test, and low_rate_window_start_ms_ at 0 makes DetectLowFrameRate
// open a new first window.
void JitterBuffer::ResetTimestampFixing() {
  extracted_frame_count_ = 0;
  small_step_fixing_ = false;
  small_step_first_timestamp_ = 0;
  low_rate_fixing_ = false;
  step_3600_candidate_ = true;
  low_rate_candidate_ = true;
  low_rate_window_start_ms_ = 0;
  low_rate_last_timestamp_ = 0;
  low_rate_window_steps_ = 0;
  low_rate_windows_ = 0;
  low_rate_pace_ = 0;
  low_rate_start_frame_ = 0;
  low_rate_start_timestamp_ = 0;
  low_rate_memo_valid_ = false;
  low_rate_memo_distance_ = 0;
  low_rate_memo_timestamp_ = 0;
}

// Must see a frame before CountExtractedFrame counts it: the small-step test takes its reference
// at count 0 and measures at count 1.
void JitterBuffer::DetectTimestampFixing(FrameBuffer* frame, bool continuous) {
  if (!fix_timestamp_enabled_ || frame == nullptr) return;
  DetectSmallTimestampStep(frame, continuous);
  DetectLowFrameRate(frame, continuous);
}

// Small-step fixing wins if both are active. The result is meaningful only while
// IsFixingTimestamps() is true, since the low-rate path is taken without checking its flag.
uint32_t JitterBuffer::FixHeadFrameTs(bool continuous) {
  return small_step_fixing_ ? SmallStepFixedTimestamp(continuous) : LowRateFixedTimestamp(continuous);
}

// A gap counts as two frames, the missing one and this one, which keeps the count in line with the
// distance the fixed timestamps use. The first frame has no predecessor, so it counts as one
// either way.
void JitterBuffer::CountExtractedFrame(bool continuous) {
  if (!fix_timestamp_enabled_) return;
  extracted_frame_count_ += (extracted_frame_count_ == 0 || continuous) ? 1 : 2;
}

void JitterBuffer::DetectSmallTimestampStep(FrameBuffer* frame, bool continuous) {
  if (extracted_frame_count_ > 1) return;
  if (extracted_frame_count_ == 0) {
    small_step_first_timestamp_ = frame->TimeStamp();
    return;
  }
  // Only the second frame is measured. After a gap the step is taken to span two frames and is
  // halved: 1500 ticks becomes 750, below 1000, and turns fixing on. A backward step wraps to a
  // huge unsigned value and does not.
  uint32_t step = frame->TimeStamp() - small_step_first_timestamp_;
  if (!continuous) step >>= 1;
  if (step < 1000) {
    small_step_fixing_ = true;
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(),
               "JB FixTS: SmallTS: inter-frame TS step is too small %lu. Fix TS as 25fps. First frame TS %lu",
               static_cast<unsigned long>(step), static_cast<unsigned long>(small_step_first_timestamp_));
  }
}

// Looks for streams stamped in steps of 3600 ticks (40 ms at 90 kHz) that really deliver few
// frames. Three windows in a row, each lasting at least a second and holding at most 6 steps, turn
// low-rate fixing on.
void JitterBuffer::DetectLowFrameRate(FrameBuffer* frame, bool continuous) {
  const uint32_t ts = frame->TimeStamp();
  const int64_t now = time_source_->TimeInMilliseconds();
  if (low_rate_window_start_ms_ == 0) {
    step_3600_candidate_ = true;
    low_rate_candidate_ = true;
    low_rate_window_start_ms_ = now;
    low_rate_last_timestamp_ = ts;
    // The first window starts at 1 to include this frame. Later windows start at 0, because the
    // frame that closes a window has been counted in it.
    low_rate_window_steps_ = 1;
    low_rate_windows_ = 0;
    low_rate_fixing_ = false;
    low_rate_pace_ = 0;
    low_rate_start_frame_ = 0;
    low_rate_start_timestamp_ = 0;
    low_rate_memo_valid_ = false;
    return;
  }
  // Once a verdict is reached, for or against, it stands until ResetTimestampFixing.
  if (low_rate_windows_ >= 3 || !step_3600_candidate_ || !low_rate_candidate_) return;
  if (ts == low_rate_last_timestamp_) return;
  const uint32_t step = ts - low_rate_last_timestamp_;
  // Consecutive frames must be exactly 3600 apart. After a gap any multiple will do, and it adds
  // that many steps: 7200 adds 2. One misfit ends the detection.
  if ((continuous && step != 3600) || (!continuous && step % 3600 != 0)) {
    step_3600_candidate_ = false;
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB FixTS: LowFPS: Not 3600 TS endpoint. TS step %lu",
               static_cast<unsigned long>(step));
    return;
  }
  low_rate_window_steps_ = static_cast<uint16_t>(low_rate_window_steps_ + step / 3600);
  low_rate_last_timestamp_ = ts;
  if (now - low_rate_window_start_ms_ < 1000) return;
  ++low_rate_windows_;
  if (low_rate_window_steps_ > 6) {
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB FixTS: LowFPS: High FPS %u",
               static_cast<unsigned>(low_rate_window_steps_));
    low_rate_candidate_ = false;
  } else if (low_rate_windows_ < 3) {
    low_rate_window_start_ms_ = now;
    low_rate_window_steps_ = 0;
  } else {
    low_rate_fixing_ = true;
    low_rate_start_timestamp_ = ts;
    // The count does not yet include this frame, so adding one makes LowRateFixedTimestamp compute
    // distance 0 for it. Detected at count 20, the start frame is 21: this frame gets 20 - 21 + 1
    // = 0 and keeps its timestamp, and the next gets 1.
    low_rate_start_frame_ = static_cast<uint32_t>(extracted_frame_count_ + 1);
    // 15000 ticks are about 167 ms, or six frames a second, matching the limit of 6 steps per
    // window.
    low_rate_pace_ = 15000;
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(),
               "JB FixTS: LowFPS: Low FPS with 3600 TS. FPS %u startFrame %lu startTS %lu TSpace %lu",
               static_cast<unsigned>(low_rate_window_steps_), static_cast<unsigned long>(low_rate_start_frame_),
               static_cast<unsigned long>(low_rate_start_timestamp_), static_cast<unsigned long>(low_rate_pace_));
  }
}

// Rebuilds the timestamp from the frame count alone, 3600 ticks per frame. With a first timestamp
// of 1000 and two frames extracted, the next gets 1000 + 7200 = 8200, or 11800 after a gap.
uint32_t JitterBuffer::SmallStepFixedTimestamp(bool continuous) {
  uint64_t distance = extracted_frame_count_;
  if (distance != 0 && !continuous) ++distance;
  const uint32_t fixed = small_step_first_timestamp_ + static_cast<uint32_t>(distance * 3600);
  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
             "JB Extract: FixTS: SmallTS: extractframe %llu distance %llu startts %lu fixtedts %lu",
             static_cast<unsigned long long>(extracted_frame_count_), static_cast<unsigned long long>(distance),
             static_cast<unsigned long>(small_step_first_timestamp_), static_cast<unsigned long>(fixed));
  return fixed;
}

uint32_t JitterBuffer::LowRateFixedTimestamp(bool continuous) {
  uint64_t distance = extracted_frame_count_ - low_rate_start_frame_ + 1;
  if (distance != 0 && !continuous) ++distance;
  // Asking again about the same head frame returns the stored value without tracing it again. The
  // memo is keyed by distance only, so it must be invalidated whenever the start point changes, as
  // both reset paths do.
  if (low_rate_memo_valid_ && low_rate_memo_distance_ == distance) return low_rate_memo_timestamp_;
  const uint32_t fixed = low_rate_start_timestamp_ + static_cast<uint32_t>(distance * low_rate_pace_);
  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
             "JB Extract: FixTS: LowFPS: extractframe %llu startframe %lu distance %llu pace %lu startts %lu "
             "fixtedts %lu",
             static_cast<unsigned long long>(extracted_frame_count_), static_cast<unsigned long>(low_rate_start_frame_),
             static_cast<unsigned long long>(distance), static_cast<unsigned long>(low_rate_pace_),
             static_cast<unsigned long>(low_rate_start_timestamp_), static_cast<unsigned long>(fixed));
  low_rate_memo_valid_ = true;
  low_rate_memo_distance_ = distance;
  low_rate_memo_timestamp_ = fixed;
  return fixed;
}

// ------------------------------------ jitter estimate, render adjustment

uint32_t JitterBuffer::EstimatorJitterMs(int32_t trace_level) {
  // The multiplier falls to 0 once the round trip reaches the low threshold; a negative threshold
  // disables this and leaves it at 1.
  double rtt_mult = 1.0;
  if (nack_list_.low_rtt_nack_threshold_ms() >= 0 &&
      static_cast<int64_t>(round_trip_ms_) >= nack_list_.low_rtt_nack_threshold_ms()) {
    rtt_mult = 0.0;
  }
  // The retry rounds enter only while retransmission is in use (the reorder
  // allowance, learned from late deliveries, stays either way).
  const float retries = RtxAllowanceOn() ? static_cast<float>(RtxRetryCount()) : 0.0f;
  // Reordering delay is turned into rounds of 20 ms and the larger of the two counts is used, with
  // the fraction cut off. A 70 ms delay gives 3.5, which beats 2 retries and yields an allowance
  // of 3.
  const float reorder = nack_list_.out_of_order_jitter_delay_ms() / 20.0f;
  const uint8_t allowance = static_cast<uint8_t>(static_cast<uint32_t>(retries > reorder ? retries : reorder) & 0xFF);
  return jitter_estimator_.EstimateMs(allowance, RtxWaitRtt(), RtxWaitReorder(), trace_level, rtt_mult);
}

// The adjustment can only raise the estimate: first to render_adjust_ms_, then to the floor
// render_adjust_min_ms_. An estimate of 80 with an adjustment of 120 and a floor of 100 returns
// 120. UpdateRenderAdjustment passes false, so that it compares against the plain estimate.
uint32_t JitterBuffer::JitterEstimateMs(int32_t trace_level, bool with_adjustment) {
  CriticalSectionScoped cs(lock_);
  uint32_t jitter = EstimatorJitterMs(trace_level);
  Trace::Add(static_cast<uint32_t>(trace_level), kTraceVideoCoding, TraceId(), "Video JB status: adjust=%u adjust_min=%u",
             render_adjust_ms_, render_adjust_min_ms_);
  bool adjusted = false;
  if (with_adjustment) {
    if (render_adjust_ms_ > jitter) {
      jitter = render_adjust_ms_;
      adjusted = true;
    }
    if (jitter < render_adjust_min_ms_) {
      jitter = render_adjust_min_ms_;
      adjusted = true;
    }
  }
  Trace::Add(static_cast<uint32_t>(trace_level), kTraceVideoCoding, TraceId(),
             "Video JB status: target jitter=%u adjusted=%u", jitter, adjusted ? 1u : 0u);
  return jitter;
}

int32_t JitterBuffer::EstimatedJitter() {
  CriticalSectionScoped cs(lock_);
  return static_cast<int32_t>(EstimatorJitterMs(kTraceDebug));
}

// Both copies are set together: the estimator uses its own, while round_trip_ms_ is compared with
// the NACK thresholds here and in SetNackMode.
void JitterBuffer::SetRoundTripMs(uint32_t rtt_ms) {
  CriticalSectionScoped cs(lock_);
  round_trip_ms_ = rtt_ms;
  jitter_estimator_.SetRoundTripMs(rtt_ms);
}

void JitterBuffer::SetJitterPeakHold(bool hold) {
  CriticalSectionScoped cs(lock_);
  jitter_estimator_.SetPeakHold(hold);
}

uint32_t JitterBuffer::FilteredRoundTripMs() const {
  CriticalSectionScoped cs(lock_);
  return jitter_estimator_.FilteredRoundTripMs();
}

// adjust_sample_render_ms_ at 0 is the mark for no open sample; UpdateRenderAdjustment and
// UpdateAdjustSample both test it.
void JitterBuffer::ClearAdjustSample() {
  adjust_sample_timestamp_ = 0;
  adjust_sample_render_delay_ms_ = 0;
  adjust_sample_render_ms_ = 0;
  adjust_sample_latest_ms_ = 0;
  adjust_sample_seq_nums_.clear();
}

// Leaves render_adjust_min_ms_ alone, so the floor outlives a reset of the learned value.
void JitterBuffer::ResetRenderAdjustment() {
  render_adjust_ms_ = 0;
  render_adjust_refresh_ms_ = 0;
  ClearAdjustSample();
}

// Learns how much extra delay would have let late packets arrive in time. An incomplete frame
// opens a sample, UpdateAdjustSample records its late packets, and a later call here turns the
// last arrival into render_adjust_ms_. Checks on the current adjustment come first, then the open
// sample, then a possible new one.
void JitterBuffer::UpdateRenderAdjustment(FrameBuffer* frame, bool incomplete, bool timing_settled,
                                          uint32_t render_delay_ms, uint64_t render_time_ms, uint64_t now_ms) {
  const int32_t id = TraceId();
  const uint32_t base = JitterEstimateMs(kTraceDebug, false);
  // Once the plain estimate exceeds the adjustment, the learned value no longer adds anything and
  // is dropped.
  if (render_adjust_ms_ != 0 && base > render_adjust_ms_) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, id, "JB Adjust: Reset (Base change. base=%lu adjust=%lu)",
               static_cast<unsigned long>(base), static_cast<unsigned long>(render_adjust_ms_));
    ResetRenderAdjustment();
  }
  if (render_adjust_ms_ != 0) {
    // Each incomplete frame renews the adjustment. After more than ten minutes without one it
    // expires.
    if (incomplete) {
      render_adjust_refresh_ms_ = now_ms;
    } else if (now_ms - render_adjust_refresh_ms_ > 600000) {
      Trace::Add(kTraceWarning, kTraceVideoCoding, id, "JB Adjust: Reset (State timeout)");
      ResetRenderAdjustment();
    }
  }
  bool new_adjustment = false;
  if (adjust_sample_render_ms_ != 0) {
    // An arrival before the render time cannot be used: the unsigned difference below would wrap
    // to a huge delay. The sample is discarded.
    if (adjust_sample_latest_ms_ != 0 && adjust_sample_latest_ms_ < adjust_sample_render_ms_) {
      Trace::Add(kTraceError, kTraceVideoCoding, id, "JB Adjust: Error (Check. adjust=%lu sample=%llu latest=%llu)",
                 static_cast<unsigned long>(render_adjust_ms_), static_cast<unsigned long long>(adjust_sample_render_ms_),
                 static_cast<unsigned long long>(adjust_sample_latest_ms_));
      ClearAdjustSample();
    } else if (adjust_sample_latest_ms_ != 0) {
      // The lateness is added to the delay the frame was given. With a render delay of 100 ms, a
      // render time of 5000 and the last packet at 5060, the new adjustment is 160 ms.
      const uint32_t diff = static_cast<uint32_t>(adjust_sample_latest_ms_ - adjust_sample_render_ms_);
      const uint32_t value = adjust_sample_render_delay_ms_ + diff;
      Trace::Add(kTraceDebug, kTraceVideoCoding, id,
                 "JB Adjust: Sample (Check. adjust=%lu sample=%llu latest=%llu diff=%lu render=%lu new=%lu)",
                 static_cast<unsigned long>(render_adjust_ms_), static_cast<unsigned long long>(adjust_sample_render_ms_),
                 static_cast<unsigned long long>(adjust_sample_latest_ms_), static_cast<unsigned long>(diff),
                 static_cast<unsigned long>(adjust_sample_render_delay_ms_), static_cast<unsigned long>(value));
      // Above 1500 the sample is traced as a warning, but the value is still applied.
      if (value > 1500) {
        Trace::Add(kTraceWarning, kTraceVideoCoding, id,
                   "JB Adjust: Sample (Check. adjust=%u sample=%llu latest=%llu diff=%u render=%u new=%u)",
                   render_adjust_ms_, static_cast<unsigned long long>(adjust_sample_render_ms_),
                   static_cast<unsigned long long>(adjust_sample_latest_ms_), diff, adjust_sample_render_delay_ms_,
                   value);
      }
      render_adjust_ms_ = value;
      render_adjust_refresh_ms_ = now_ms;
      new_adjustment = true;
      ClearAdjustSample();
    } else if (now_ms - adjust_sample_render_ms_ >= 5000) {
      Trace::Add(kTraceDebug, kTraceVideoCoding, id, "JB Adjust: Sample (Check. No sample received)");
      ClearAdjustSample();
    }
  }
  // One sample is open at a time; further incomplete frames are passed over until it is settled.
  if (!incomplete || adjust_sample_render_ms_ != 0) return;
  if (render_time_ms == 0) render_time_ms = now_ms;
  Trace::Add(kTraceDebug, kTraceVideoCoding, id,
             "JB Adjust: Sample (Add. Info TS=%lu render=%lu base=%lu adjust=%lu new=%u close=%u render_ms=%llu "
             "now=%llu)",
             static_cast<unsigned long>(frame->TimeStamp()), static_cast<unsigned long>(render_delay_ms),
             static_cast<unsigned long>(base), static_cast<unsigned long>(render_adjust_ms_), new_adjustment ? 1u : 0u,
             timing_settled ? 1u : 0u, static_cast<unsigned long long>(render_time_ms),
             static_cast<unsigned long long>(now_ms));
  // No sample is taken in the call that set a new adjustment, while timing is unsettled, or when
  // the frame is due more than 20 ms from now.
  if (new_adjustment || !timing_settled || now_ms + 20 < render_time_ms) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, id, "JB Adjust: Sample (Add. Ignore,suppress)");
  } else if (render_delay_ms < base) {
    if (render_adjust_ms_ != 0) ResetRenderAdjustment();
    Trace::Add(kTraceDebug, kTraceVideoCoding, id, "JB Adjust: Sample (Add. Ignore,disable)");
  } else if (render_delay_ms < render_adjust_ms_) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, id, "JB Adjust: Sample (Add. Ignore,stop)");
  } else {
    adjust_sample_timestamp_ = frame->TimeStamp();
    adjust_sample_render_delay_ms_ = render_delay_ms;
    adjust_sample_render_ms_ = render_time_ms;
    adjust_sample_latest_ms_ = 0;
    // The set is filled with the packets the frame already has, so that UpdateAdjustSample reacts
    // only to those still missing.
    frame->CollectSeqNums(&adjust_sample_seq_nums_);
    Trace::Add(kTraceDebug, kTraceVideoCoding, id, "JB Adjust: Sample (Add. New)");
  }
}

void JitterBuffer::UpdateAdjustSample(const VideoPacket& packet) {
  if (adjust_sample_render_ms_ == 0 || jbpkt::Timestamp(packet) != adjust_sample_timestamp_) return;
  const uint16_t sn = jbpkt::SeqNum(packet);
  // Insertion fails for a packet the frame already had or one seen since, so duplicates do not
  // move the arrival time. The last new packet before the next evaluation decides the value.
  if (!adjust_sample_seq_nums_.insert(sn).second) return;
  adjust_sample_latest_ms_ = static_cast<uint64_t>(jbpkt::ArrivalMs(packet));
  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "JB Adjust: Sample (Update. sn=%u latest=%llu)", sn,
             static_cast<unsigned long long>(adjust_sample_latest_ms_));
}

// ------------------------------------------------------ paced extraction

void JitterBuffer::ResetDejitter() {
  dejitter_buffering_ = false;
  ratecontrol_first_timestamp_ = 0;
  ratecontrol_first_ms_ = 0;
  ratecontrol_wrap_count_ = 0;
  ratecontrol_last_ts_ = 0;
  ratecontrol_last_ms_ = 0;
}

// Drops only the pacing anchor; unlike ResetDejitter it leaves dejitter_buffering_ as it is. A
// first timestamp of 0 means no anchor is set.
void JitterBuffer::ResetRateControl() {
  if (ratecontrol_first_timestamp_ == 0) return;
  ratecontrol_first_timestamp_ = 0;
  ratecontrol_first_ms_ = 0;
  ratecontrol_wrap_count_ = 0;
  ratecontrol_last_ts_ = 0;
  ratecontrol_last_ms_ = 0;
}

// Holds frames back until enough are buffered to ride out a retransmission, then releases them at
// the pace of their timestamps. Returns null while buffering or when the frame is not yet due, and
// writes timestamp only along with a frame.
VCMEncodedFrame* JitterBuffer::ExtractAndSetDecodeWithDejitter(uint32_t* timestamp) {
  CriticalSectionScoped cs(lock_);
  if (timestamp == nullptr || !started_) return nullptr;
  FrameBuffer* head = HeadFrame();
  if (head == nullptr) return nullptr;
  const bool complete = head->IsComplete();
  const unsigned long current = static_cast<unsigned long>(BufferedFrameCount());
  const uint32_t rtt = rtx_rtt_.rtx_rtt_ms();
  // Frames that fit in one retransmission round trip at 25 a second, plus one. A round trip of 200
  // ms gives 200 * 25 / 1000 + 1 = 6, and with size2 the upper mark is 11.
  const unsigned long size1 = rtt * 25 / 1000 + 1;
  const unsigned long size2 = 5;
  const int32_t id = TraceId();
  Trace::Add(kTraceDebug, kTraceVideoCoding, id,
             "JB Extract: Dejitter: current size %lu, dejitter size1 %lu, dejitter size2 %lu, rtt %u", current, size1,
             size2, rtt);
  bool fast = false;
  if (current <= size1) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, id, "JB Extract: Dejitter: Buffering1");
    dejitter_buffering_ = true;
    // Buffering pauses the output, so the old anchor would make every frame afterwards look
    // overdue. The next extracted frame sets a new one.
    ResetRateControl();
    return nullptr;
  }
  if (current <= size1 + size2) {
    // Between the two marks the previous state holds, which avoids flipping at a single limit.
    // With marks 6 and 11, buffering that began at 6 lasts through 10 and ends at 11, while a
    // buffer draining from 11 keeps extracting down to 7.
    if (dejitter_buffering_ && current == size1 + size2) dejitter_buffering_ = false;
    if (dejitter_buffering_) {
      Trace::Add(kTraceDebug, kTraceVideoCoding, id, "JB Extract: Dejitter: Buffering2");
      return nullptr;
    }
    Trace::Add(kTraceDebug, kTraceVideoCoding, id,
               complete ? "JB Extract: Dejitter: Normal extract" : "JB Extract: Dejitter: Normal force extract");
  } else {
    dejitter_buffering_ = false;
    Trace::Add(kTraceDebug, kTraceVideoCoding, id,
               complete ? "JB Extract: Dejitter: Fast extract" : "JB Extract: Dejitter: Fast force extract");
    // Above the upper mark, frames leave at up to twice their timestamp rate to drain the backlog.
    fast = true;
  }
  VCMEncodedFrame* frame = ExtractAndSetDecodeWithRateControl(head, fast);
  if (frame == nullptr) return nullptr;
  *timestamp = frame->TimeStamp();
  return frame;
}

// Releases the head frame when it is due. The first frame sets the anchor and leaves at once;
// later ones are timed against the anchor, or against the previous frame in fast mode.
VCMEncodedFrame* JitterBuffer::ExtractAndSetDecodeWithRateControl(FrameBuffer* frame, bool fast) {
  if (frame == nullptr) return nullptr;
  const uint32_t stamp = frame->TimeStamp();
  const uint64_t now = static_cast<uint64_t>(time_source_->TimeInMilliseconds());
  // Counted in a local copy and stored only on release. The same head may be polled many times
  // before it is due, and each poll would otherwise count the same wrap again.
  uint64_t wraps = ratecontrol_wrap_count_;
  const int32_t id = TraceId();
  if (ratecontrol_first_timestamp_ == 0) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, id, "JB Extract: Rate: First frame");
    ratecontrol_first_timestamp_ = stamp;
    ratecontrol_first_ms_ = now;
    ratecontrol_wrap_count_ = 0;
    wraps = 0;
  } else {
    if (stamp < ratecontrol_last_ts_) {
      ++wraps;
      Trace::Add(kTraceDebug, kTraceVideoCoding, id, "JB Extract: Rate: TS wrapped %llu",
                 static_cast<unsigned long long>(wraps));
    }
    if (fast) {
      if (ratecontrol_last_ms_ != 0) {
        // Half the timestamp gap after the last release: 3600 ticks are 40 ms, so the frame is due
        // after 20. The 32-bit subtraction also holds across a wrap.
        const uint64_t due = ratecontrol_last_ms_ + static_cast<uint32_t>(stamp - ratecontrol_last_ts_) / 90 / 2;
        if (now < due) return nullptr;
      }
    } else {
      // Measuring from the anchor keeps rounding and late polls from adding up. With the anchor at
      // 4294966296, a stamp of 2600 and one wrap, the distance is 3600 ticks, so the frame is due
      // 40 ms after the anchor's release.
      const uint64_t distance = (wraps << 32) + stamp - ratecontrol_first_timestamp_;
      if (now < ratecontrol_first_ms_ + distance / 90) return nullptr;
    }
  }
  Trace::Add(kTraceDebug, kTraceVideoCoding, id,
             "JB Extract: Rate: Fast %u, TS %lu, Time %llu, lastTS %lu, lastTime %llu, firstTS %lu, firstTime %llu, "
             "TSwrapCnt %llu",
             fast ? 1u : 0u, static_cast<unsigned long>(stamp), static_cast<unsigned long long>(now),
             static_cast<unsigned long>(ratecontrol_last_ts_), static_cast<unsigned long long>(ratecontrol_last_ms_),
             static_cast<unsigned long>(ratecontrol_first_timestamp_),
             static_cast<unsigned long long>(ratecontrol_first_ms_), static_cast<unsigned long long>(wraps));
  ratecontrol_wrap_count_ = wraps;
  // A fast release moves the anchor to this frame. Otherwise, back at normal pace, the next frame
  // would be held until the time the old anchor set for it, undoing the catch-up.
  if (fast) {
    ratecontrol_first_timestamp_ = stamp;
    ratecontrol_first_ms_ = now;
    ratecontrol_wrap_count_ = 0;
  }
  ratecontrol_last_ts_ = stamp;
  ratecontrol_last_ms_ = now;
  return ExtractAndSetDecode(0, true, 0, 0, 0);
}

// ------------------------------------------------------------ statistics

void JitterBuffer::FrameStatistics(uint32_t* received_delta_frames, uint32_t* received_key_frames) const {
  if (received_delta_frames == nullptr || received_key_frames == nullptr) return;
  CriticalSectionScoped cs(lock_);
  *received_delta_frames = frame_type_counts_[1] + frame_type_counts_[3];
  *received_key_frames = frame_type_counts_[0] + frame_type_counts_[2];
}

// Measures on demand: the counters cover the time since the last measurement, and calls within a
// second of it get the stored rates, provided both are above zero. A null pointer leaves the
// outputs and the window untouched.
void JitterBuffer::IncomingRateStatistics(uint32_t* framerate, uint32_t* bitrate) {
  if (framerate == nullptr || bitrate == nullptr) return;
  CriticalSectionScoped cs(lock_);
  const int64_t now = time_source_->TimeInMilliseconds();
  int64_t diff = now - incoming_rate_time_ms_;
  if (diff < 1000 && incoming_frame_rate_ > 0 && incoming_bit_rate_ > 0) {
    *framerate = incoming_frame_rate_;
    *bitrate = incoming_bit_rate_;
    return;
  }
  if (incoming_frame_count_ != 0) {
    // Keeps the divisions below from dividing by zero when two calls fall in the same millisecond.
    if (diff < 1) diff = 1;
    // Adding 0.5 rounds to nearest, and the floor of 1 keeps a slow stream from reading as
    // stopped: one frame in 5000 ms gives 0.7, reported as a new rate of 1.
    float rate = 0.5f + static_cast<float>(incoming_frame_count_) * 1000.0f / static_cast<float>(diff);
    if (rate < 1.0f) rate = 1.0f;
    const uint32_t new_rate = static_cast<uint32_t>(rate);
    *framerate = (incoming_frame_rate_ + new_rate) / 2;
    // The caller gets the mean of the previous and new rates, but only the new one is stored.
    // After 30, a measured 20 returns 25, and a repeat within the second returns 20.
    incoming_frame_rate_ = new_rate;
    const uint32_t d = static_cast<uint32_t>(diff);
    // Multiplying by 100 first and by 10 last keeps the 32-bit intermediate smaller than a factor
    // of 1000 would; the result is a multiple of ten. 500000 bits in 1200 ms give 41666, then
    // 416660.
    auto bit_rate = [d](uint32_t bits) -> uint32_t { return bits == 0 ? 0 : bits * 100 / d * 10; };
    incoming_bit_rate_ = bit_rate(incoming_bits_);
    incoming_rtx_bit_rate_ = bit_rate(incoming_rtx_bits_);
    incoming_dup_bit_rate_ = bit_rate(incoming_dup_bits_);
    incoming_late_bit_rate_ = bit_rate(incoming_late_bits_);
    *bitrate = incoming_bit_rate_;
    Trace::Add(kTraceStateInfo, kTraceVideoCoding, TraceId(),
               "Video incoming status: fps=%lu(%lu) bps=%lu(%lu) bps_rtx=%lu(%lu) bps_dup=%lu(%lu) bps_old=%lu(%lu)",
               static_cast<unsigned long>(new_rate), static_cast<unsigned long>(incoming_frame_count_),
               static_cast<unsigned long>(incoming_bit_rate_), static_cast<unsigned long>(incoming_bits_),
               static_cast<unsigned long>(incoming_rtx_bit_rate_), static_cast<unsigned long>(incoming_rtx_bits_),
               static_cast<unsigned long>(incoming_dup_bit_rate_), static_cast<unsigned long>(incoming_dup_bits_),
               static_cast<unsigned long>(incoming_late_bit_rate_), static_cast<unsigned long>(incoming_late_bits_));
    incoming_frame_count_ = 0;
    incoming_bits_ = incoming_rtx_bits_ = incoming_dup_bits_ = incoming_late_bits_ = 0;
    incoming_rate_time_ms_ = now;
  } else {
    Trace::Add(kTraceStateInfo, kTraceVideoCoding, TraceId(), "Video incoming status: fps=0");
    // Restarting the window here keeps a silent stretch from diluting the next measured rate.
    incoming_rate_time_ms_ = now;
    *framerate = 0;
    *bitrate = 0;
    incoming_frame_rate_ = 0;
    incoming_bit_rate_ = incoming_rtx_bit_rate_ = incoming_dup_bit_rate_ = incoming_late_bit_rate_ = 0;
  }
  jbevent::Counter("JBIncomingFramerate", incoming_frame_rate_);
  jbevent::Counter("JBIncomingBitrate", incoming_bit_rate_);
}

uint32_t JitterBuffer::UndecodablePackets() const {
  CriticalSectionScoped cs(lock_);
  return undecodable_packet_count_;
}

uint32_t JitterBuffer::LatePacketCount() const {
  CriticalSectionScoped cs(lock_);
  return late_media_packet_total_;
}

uint32_t JitterBuffer::DeliveredCopyCount() const {
  CriticalSectionScoped cs(lock_);
  return delivered_copy_total_;
}

uint32_t JitterBuffer::ForeignPacketCount() const {
  CriticalSectionScoped cs(lock_);
  return foreign_packet_total_;
}

uint32_t JitterBuffer::DroppedFrameTotal() const {
  CriticalSectionScoped cs(lock_);
  return dropped_frame_total_;
}

uint32_t JitterBuffer::LastDecodedTimestamp() const {
  CriticalSectionScoped cs(lock_);
  return last_decoded_state_.time_stamp();
}

// Late frames are dropped before reading, so the call changes the buffer and cannot be const. Both
// outputs are 0 when nothing is decodable.
void JitterBuffer::DecodableTimestampRange(uint32_t* first, uint32_t* last) {
  CriticalSectionScoped cs(lock_);
  CheckFrameBufferVerbose(false);
  DropLateFrames();
  *first = decodable_frames_.empty() ? 0 : decodable_frames_.Oldest()->TimeStamp();
  *last = decodable_frames_.empty() ? 0 : decodable_frames_.Newest()->TimeStamp();
}

// Spans both lists: the start prefers the decodable list, the end the incomplete one, and each
// falls back to the other when empty. The wrap-aware comparison picks the order, so the result is
// the distance whichever end is newer.
uint32_t JitterBuffer::BufferedTimestampSpan() const {
  CriticalSectionScoped cs(lock_);
  if (decodable_frames_.empty() && incomplete_frames_.empty()) return 0;
  const uint32_t a = (decodable_frames_.empty() ? incomplete_frames_ : decodable_frames_).Oldest()->TimeStamp();
  const uint32_t b = (incomplete_frames_.empty() ? decodable_frames_ : incomplete_frames_).Newest()->TimeStamp();
  return IsNewerTimestamp(b, a) ? b - a : a - b;
}

int JitterBuffer::FrameListSize() const {
  CriticalSectionScoped cs(lock_);
  return static_cast<int>(decodable_frames_.size());
}

int JitterBuffer::IncompleteListSize() const {
  CriticalSectionScoped cs(lock_);
  return static_cast<int>(incomplete_frames_.size());
}

int JitterBuffer::FramePoolSize() const {
  CriticalSectionScoped cs(lock_);
  return frame_pool_size_;
}

// Sums the capacity of the whole pool, whether or not a frame is in use; BufferedBytes counts only
// the data in the two frame lists.
uint32_t JitterBuffer::PoolBufferBytes() const {
  CriticalSectionScoped cs(lock_);
  uint32_t total = 0;
  for (int i = 0; i < frame_pool_size_; ++i) total += frame_pool_[i]->CapacityBytes();
  return total;
}

int32_t JitterBuffer::BufferedBytes() const {
  CriticalSectionScoped cs(lock_);
  uint64_t total = 0;
  for (const FrameList* list : {&decodable_frames_, &incomplete_frames_}) {
    for (const auto& entry : *list) total += entry.second->SizeBytes();
  }
  // Summed in 64 bits and capped, so a large total cannot turn negative in the signed result.
  return static_cast<int32_t>(std::min<uint64_t>(total, INT32_MAX));
}

void JitterBuffer::LogPoolStatus() const {
  const int32_t id = TraceId();
  // Tested before taking lock_, so a disabled trace level costs neither the lock nor the string
  // building.
  if (!Trace::ShouldAdd(kTraceMemory, kTraceVideoCoding, id)) return;
  Trace::Add(kTraceMemory, kTraceVideoCoding, id, "%s", "list(type, state, length, size)");
  CriticalSectionScoped cs(lock_);
  std::string line;
  uint64_t total = 0;
  int in_line = 0;
  int countdown = frame_pool_size_;
  for (int i = 0; i < frame_pool_size_; ++i) {
    const FrameBuffer* frame = frame_pool_[i];
    if (frame == nullptr) continue;
    line += "(" + std::to_string(static_cast<int>(frame->SessionFrameKind())) + ", " +
            std::to_string(static_cast<int>(frame->GetState())) + ", " + std::to_string(frame->SizeBytes()) + ", " +
            std::to_string(frame->CapacityBytes()) + ") ";
    total += frame->CapacityBytes();
    // Eight frames go on one trace line; text still held after the loop is put out in front of the
    // totals.
    if (++in_line == 8) {
      Trace::Add(kTraceMemory, kTraceVideoCoding, id, "%s", line.c_str());
      line.clear();
      in_line = 0;
    } else if (--countdown == 0) {
      Trace::Add(kTraceMemory, kTraceVideoCoding, id, "%s", line.c_str());
      line.clear();
      in_line = 0;
    }
  }
  line += "jb: size_in_bye " + std::to_string(total) + " frame count " + std::to_string(frame_pool_size_);
  Trace::Add(kTraceMemory, kTraceVideoCoding, id, "%s", line.c_str());
}

// A one-way latch: passing false never clears it.
void JitterBuffer::SetPeerTagsRtx(bool tagged) {
  if (tagged && !peer_tags_rtx_) {
    // Once per buffer: from now on retransmissions are told by the tag.
    Trace::Add(kTraceError, kTraceVideoCoding, TraceId(), "JB Peer: RTX packet is tagged");
    peer_tags_rtx_ = true;
  }
}

}  // namespace webrtc
