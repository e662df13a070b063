/*
 * Works out how much extra delay audio or video needs so that the two play in step.
 * ComputeRelativeDelay measures how far video lags audio on the way from capture to arrival;
 * ComputeDelays takes such a value, adds the current playout delays, smooths the result and moves
 * the delay targets by a bounded step. The extra delays, the last targets and the running average
 * carry over from call to call, and SetBaseTargetDelay shifts the floor they are measured from.
 * The methods take no lock of their own.
 */
#include "video_engine/stream_synchronization.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "kit/trace.h"

namespace webrtc {

AvSyncCalculator::AvSyncCalculator(int32_t audio_channel_id, int32_t video_channel_id)
    : delays_(std::make_unique<AvSyncDelays>()),
      audio_channel_id_(audio_channel_id),
      video_channel_id_(video_channel_id) {}

// Positive when video took longer than audio from capture to arrival. If video was captured 50 ms
// after audio but received 80 ms after it, the result is 30. Both capture times must come out of
// the RTCP data before the two streams can be compared.
bool AvSyncCalculator::ComputeRelativeDelay(const SyncMeasurements& audio, const SyncMeasurements& video,
                                            int32_t* relative_delay_ms) {
  assert(relative_delay_ms && "relative_delay_ms");
  if (audio.rtcp.size() < 2 || video.rtcp.size() < 2) return false;
  int64_t audio_capture_ms = 0;
  if (!RtpToNtpMs(audio.last_timestamp, audio.rtcp, &audio_capture_ms, -1)) return false;
  int64_t video_capture_ms = 0;
  if (!RtpToNtpMs(video.last_timestamp, video.rtcp, &video_capture_ms, -1)) return false;

  const int64_t rel =
      (video.last_receive_ms - audio.last_receive_ms) - (video_capture_ms - audio_capture_ms);
  *relative_delay_ms = static_cast<int32_t>(rel);
  Trace::Add(kTraceStateInfo, kTraceVideo, video_channel_id_,
             "AVS: Relative last_receive(v=%llu a=%llu) last_capture(v=%llu a=%llu) rel=%ld",
             static_cast<unsigned long long>(video.last_receive_ms),
             static_cast<unsigned long long>(audio.last_receive_ms),
             static_cast<unsigned long long>(video_capture_ms), static_cast<unsigned long long>(audio_capture_ms),
             static_cast<long>(rel));
  // The output is already written here, so a result out of range is still stored although the call
  // returns false.
  return rel >= -kMaxDelayMs && rel <= kMaxDelayMs;
}

bool AvSyncCalculator::ComputeDelays(int32_t relative_delay_ms, int32_t current_audio_delay_ms,
                                     int32_t* total_audio_delay_target_ms, int32_t* total_video_delay_target_ms) {
  assert(total_audio_delay_target_ms && total_video_delay_target_ms &&
         "total_audio_delay_target_ms && total_video_delay_target_ms");
  // The video argument works both ways: it brings in the current video delay and takes the new
  // target. It must be read before the end of the method overwrites it.
  const int32_t current_video_delay_ms = *total_video_delay_target_ms;
  // Above zero video plays late, below zero audio does. Video at 50, audio at 100 and a relative
  // delay of 30 give -20: audio is 20 ms late.
  const int32_t current_diff_ms = current_video_delay_ms - current_audio_delay_ms + relative_delay_ms;
  Trace::Add(kTraceStateInfo, kTraceVideo, video_channel_id_, "AVS: Delay current(v=%ld a=%ld) rel=%ld",
             static_cast<long>(current_video_delay_ms), static_cast<long>(current_audio_delay_ms),
             static_cast<long>(relative_delay_ms));

  // Integer smoothing that lets one outlier count for only a share. With a filter length of 4, a
  // steady difference of 100 would take the average from 0 to 25, 43 and 57.
  average_diff_ms_ = ((kFilterLength - 1) * average_diff_ms_ + current_diff_ms) / kFilterLength;
  Trace::Add(kTraceStateInfo, kTraceVideo, video_channel_id_, "AVS: Delay total=%d average=%d min=%d",
             current_diff_ms, average_diff_ms_, kMinDeltaMs);
  // Too small to act on: the targets stay unwritten, but the average is kept and goes on building
  // up.
  if (std::abs(average_diff_ms_) < kMinDeltaMs) return false;

  const int32_t diff_ms = std::clamp(average_diff_ms_, -kMaxChangeMs, kMaxChangeMs);
  // The step taken now answers the average so far, so the filter starts over; otherwise the same
  // lag would be corrected again on the next call.
  average_diff_ms_ = 0;
  AvSyncDelays& d = *delays_;
  Trace::Add(kTraceStateInfo, kTraceVideo, video_channel_id_,
             "AVS: Delay max=%d limited=%ld base=%ld extra(v=%ld a=%ld)", kMaxChangeMs, static_cast<long>(diff_ms),
             static_cast<long>(base_target_ms_), static_cast<long>(d.video_extra_ms),
             static_cast<long>(d.audio_extra_ms));

  if (diff_ms > 0) {
    // Video plays late: take back video's extra delay first, else hold
    // audio back.
    Trace::Add(kTraceStateInfo, kTraceVideo, video_channel_id_, "AVS: Video is late");
    // Only one stream holds extra delay above the base at a time, so the other one is put back to
    // the base in either case.
    if (d.video_extra_ms > base_target_ms_) {
      Trace::Add(kTraceStateInfo, kTraceVideo, video_channel_id_, "AVS: Decrease video extra delay");
      d.video_extra_ms -= diff_ms;
      d.audio_extra_ms = base_target_ms_;
    } else {
      Trace::Add(kTraceStateInfo, kTraceVideo, video_channel_id_, "AVS: Increase audio extra delay");
      d.audio_extra_ms += diff_ms;
      d.video_extra_ms = base_target_ms_;
    }
  } else {
    Trace::Add(kTraceStateInfo, kTraceVideo, video_channel_id_, "AVS: Audio is late");
    if (d.audio_extra_ms > base_target_ms_) {
      Trace::Add(kTraceStateInfo, kTraceVideo, video_channel_id_, "AVS: Decrease audio extra delay");
      // diff_ms is negative in this half, so adding it shortens the audio delay, and subtracting
      // it below lengthens the video delay.
      d.audio_extra_ms += diff_ms;
      d.video_extra_ms = base_target_ms_;
    } else {
      Trace::Add(kTraceStateInfo, kTraceVideo, video_channel_id_, "AVS: Increase video extra delay");
      d.video_extra_ms -= diff_ms;
      d.audio_extra_ms = base_target_ms_;
    }
  }

  if (d.audio_extra_ms > kMaxAudioDiffMs) {
    Trace::Add(kTraceStateInfo, kTraceVoice, audio_channel_id_, "AVS: audio extra hit limit(max=%lu extra=%ld)",
               static_cast<unsigned long>(kMaxAudioDiffMs), static_cast<long>(d.audio_extra_ms));
    d.audio_extra_ms = kMaxAudioDiffMs;
  }
  // Taking back more than video had would leave it under the base: 30 above it less a step of 80
  // ends at the base, not 50 below.
  d.video_extra_ms = std::max(d.video_extra_ms, base_target_ms_);

  // The stream not being moved keeps its last target.
  int32_t new_video_ms = d.video_extra_ms > base_target_ms_ ? d.video_extra_ms : d.video_target_ms;
  new_video_ms = std::min(std::max(new_video_ms, d.video_extra_ms), base_target_ms_ + kMaxDelayMs);
  int32_t new_audio_ms = d.audio_extra_ms > base_target_ms_ ? d.audio_extra_ms : d.audio_target_ms;
  new_audio_ms = std::min(std::max(new_audio_ms, d.audio_extra_ms), base_target_ms_ + kMaxDelayMs);

  d.video_target_ms = new_video_ms;
  d.audio_target_ms = new_audio_ms;
  Trace::Add(kTraceStateInfo, kTraceVideo, video_channel_id_, "AVS: Delay target(v=%ld a=%ld)",
             static_cast<long>(new_video_ms), static_cast<long>(new_audio_ms));
  *total_video_delay_target_ms = new_video_ms;
  *total_audio_delay_target_ms = new_audio_ms;
  return true;
}

// The average goes together with the delays, so that differences measured before the reset do not
// drive the next step.
void AvSyncCalculator::ResetDelays() {
  Trace::Add(kTraceStateInfo, kTraceVideo, video_channel_id_, "AVS: Reset delays");
  average_diff_ms_ = 0;
  *delays_ = AvSyncDelays();
}

void AvSyncCalculator::SetBaseTargetDelay(int32_t base_target_delay_ms) {
  // All four delays move by the same amount, which keeps each one's distance from the base. Going
  // from 0 to 100, a video extra of 40 becomes 140 and still counts as 40 above the base.
  const int32_t change = base_target_delay_ms - base_target_ms_;
  delays_->audio_extra_ms += change;
  delays_->audio_target_ms += change;
  delays_->video_target_ms += change;
  delays_->video_extra_ms += change;
  base_target_ms_ = base_target_delay_ms;
}

}  // namespace webrtc
