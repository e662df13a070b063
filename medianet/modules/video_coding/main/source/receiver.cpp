#include "modules/video_coding/main/source/receiver.h"

#include <cassert>
#include <vector>

#include "kit/trace.h"
#include "kit/trace_event.h"
#include "modules/video_coding/main/source/jitter_buffer_events.h"
#include "modules/video_coding/main/source/video_coding_types.h"

namespace webrtc {

namespace receiver_cc {

// The jitter buffer did not take the packet (nothing to report).
constexpr int32_t kInsertNotTaken = -5;

}  // namespace receiver_cc

VCMFrameReceiver::VCMFrameReceiver(VCMTiming* timing, Clock* clock, EventFactory* event_factory, int32_t vcm_id,
                                   int32_t receiver_id, bool master)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()),
      vcm_id_(vcm_id),
      clock_(clock),
      receiver_id_(receiver_id),
      master_(master),
      jitter_buffer_(clock, event_factory, vcm_id, receiver_id, master),
      timing_(timing),
      render_wait_event_(event_factory->CreateEvent()) {}

VCMFrameReceiver::~VCMFrameReceiver() {
  // Wakes a decode thread still waiting for a frame to become due.
  render_wait_event_->Set();
}

int32_t VCMFrameReceiver::TraceId() const { return VCMTraceId(vcm_id_, receiver_id_); }

void VCMFrameReceiver::Reset() {
  CriticalSectionScoped cs(lock_.get());
  if (!jitter_buffer_.IsStarted()) {
    jitter_buffer_.Start();
  } else {
    jitter_buffer_.Flush();
    jitter_buffer_.ForgetDelivered();
  }
  render_wait_event_->Reset();
  state_ = master_ ? kActive : kPassive;
}

int32_t VCMFrameReceiver::Init() {
  CriticalSectionScoped cs(lock_.get());
  Reset();
  if (!master_) SetNackMode(kNackModeOff, -1, -1);
  return 0;
}

void VCMFrameReceiver::SetNackMode(int32_t mode, int32_t low_rtt_nack_threshold_ms,
                                   int32_t high_rtt_nack_threshold_ms) {
  CriticalSectionScoped cs(lock_.get());
  jitter_buffer_.SetNackMode(mode, low_rtt_nack_threshold_ms, high_rtt_nack_threshold_ms);
  if (!master_) state_ = kPassive;
}

void VCMFrameReceiver::SetNackSettings(uint64_t max_nack_list_size, int32_t max_packet_age_to_nack,
                                       int32_t max_incomplete_time_ms) {
  jitter_buffer_.SetNackSettings(max_nack_list_size, max_packet_age_to_nack, max_incomplete_time_ms);
}

void VCMFrameReceiver::SetRtt(uint32_t rtt_ms) { jitter_buffer_.SetRoundTripMs(rtt_ms); }

int32_t VCMFrameReceiver::InsertPacket(const VCMVideoPacket& packet, uint16_t frame_width, uint16_t frame_height) {
  (void)frame_width;
  (void)frame_height;
  if (packet.type == kFrameKindKey) {
    Trace::Add(kTraceDebugInfo, kTraceVideoCoding, TraceId(), "Inserting key frame packet seqnum=%u, timestamp=%u",
               static_cast<unsigned>(packet.sn), packet.timestamp);
  }
  bool retransmitted = false;
  const int32_t result = jitter_buffer_.InsertPacket(packet, &retransmitted);
  if (result == receiver_cc::kInsertNotTaken) return kVcmOk;
  if (result == kInsertFlushed) return kVcmFlushIndicator;
  if (result < 0) {
    Trace::Add(kTraceError, kTraceVideoCoding, TraceId(), "Error inserting packet seqnum=%u, timestamp=%u",
               static_cast<unsigned>(packet.sn), packet.timestamp);
    return kVcmJitterBufferError;
  }
  if (result == kInsertCompleted && !retransmitted) {
    // The frame's completion time feeds the timestamp extrapolation;
    // retransmitted frames complete late and would skew it.
    timing_->AddFrameTimestamp(packet.timestamp, clock_->TimeInMilliseconds());
  }
  if (master_) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "Packet seqnum=%u timestamp=%u inserted at %u",
               static_cast<unsigned>(packet.sn), packet.timestamp,
               static_cast<uint32_t>(clock_->TimeInMilliseconds()));
  }
  return kVcmOk;
}

VCMEncodedFrame* VCMFrameReceiver::FrameForDecoding(uint16_t max_wait_ms, int64_t& next_render_time_ms,
                                                    bool render_timing, VCMFrameReceiver* dual) {
  ScopedTraceEvent scope(jbevent::Category(), "Recv::FrameForDecoding");
  const int64_t start_ms = clock_->TimeInMilliseconds();
  uint32_t timestamp = 0;
  if (!jitter_buffer_.NextCompleteTimestamp(max_wait_ms, &timestamp)) {
    if (dual != nullptr && dual->CurrentState() == kPassive && dual->CurrentNackMode() == kNackModeUnlimited &&
        !jitter_buffer_.IsSequenceIntact()) {
      // The next frame breaks the sequence: the dual receiver keeps a copy
      // from which the stream can be decoded cleanly once the gap is filled.
      dual->CopyJitterBufferFrom(*this);
    }
    if (!jitter_buffer_.NextMaybeIncompleteTimestamp(&timestamp)) return nullptr;
  }

  timing_->SetTargetDelay(jitter_buffer_.JitterEstimateMs(kTraceDebug, true));
  const int64_t now_ms = clock_->TimeInMilliseconds();
  timing_->StepCurrentDelay(timestamp);
  const int64_t render_ms = timing_->FrameRenderTime(timestamp, now_ms, true, nullptr);
  next_render_time_ms = render_ms;

  const int32_t max_video_delay_ms = MaxVideoDelayMs();
  const bool far_behind = render_ms < now_ms - max_video_delay_ms;
  if (render_ms < 0 || far_behind) {
    if (far_behind) {
      Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(),
                 "This frame should have been rendered more than %u ms ago.Flushing jitter buffer and resetting "
                 "timing.",
                 static_cast<unsigned>(max_video_delay_ms));
    }
    jitter_buffer_.Flush();
    timing_->Reset(false);
    return nullptr;
  }

  if (!render_timing) {
    // No render scheduling downstream: hold the frame until it is due.
    ScopedTraceEvent rendering(jbevent::Category(), "FrameForRendering");
    const int64_t left_ms = static_cast<int64_t>(max_wait_ms) - (clock_->TimeInMilliseconds() - start_ms);
    const uint16_t allowed_ms = static_cast<uint16_t>(left_ms > 0 ? left_ms : 0);
    const uint32_t wait_ms = timing_->WaitBudgetMs(render_ms, clock_->TimeInMilliseconds());
    if (allowed_ms < wait_ms) {
      // Not due within this call: the next call may hand it out.
      render_wait_event_->Wait(max_wait_ms);
      return nullptr;
    }
    render_wait_event_->Wait(wait_ms);
  }

  VCMEncodedFrame* frame = jitter_buffer_.ExtractAndSetDecode(timestamp, true, 0, 0, 0);
  if (frame == nullptr) return nullptr;
  frame->SetRenderTime(render_ms);
  if (dual != nullptr) dual->FollowPrimaryFrame(frame);
  if (!frame->AllPacketsReceived()) {
    // An incomplete frame never fed the extrapolator on insertion: its last
    // packet's arrival stands for its completion.
    bool retransmitted = false;
    const int64_t last_packet_ms = jitter_buffer_.LastPacketTime(frame, &retransmitted);
    if (last_packet_ms >= 0 && !retransmitted) timing_->AddFrameTimestamp(timestamp, last_packet_ms);
  }
  return frame;
}

void VCMFrameReceiver::ReturnFrame(VCMEncodedFrame* frame) { jitter_buffer_.ReturnFrame(frame); }

void VCMFrameReceiver::ReceiveStatistics(uint32_t* bitrate, uint32_t* framerate) {
  assert(bitrate);
  assert(framerate);
  jitter_buffer_.IncomingRateStatistics(framerate, bitrate);
}

void VCMFrameReceiver::ReceivedFrameCount(VCMFrameCount* frame_count) const {
  assert(frame_count);
  jitter_buffer_.FrameStatistics(&frame_count->numDeltaFrames, &frame_count->numKeyFrames);
}

uint32_t VCMFrameReceiver::DiscardedPacketCount() const { return jitter_buffer_.LatePacketCount(); }

VCMNackStatus VCMFrameReceiver::CopyNackList(uint16_t* nack_list, int32_t size, int32_t* length) {
  assert(length);
  std::vector<uint16_t> list;
  bool request_key_frame = false;
  jitter_buffer_.GetNackList(&list, &request_key_frame);
  const int64_t count = static_cast<int64_t>(list.size());
  if (count > size) {
    *length = 0;
    return kNackNeedMoreMemory;
  }
  *length = static_cast<int32_t>(count);
  if (count > 0) {
    assert(nack_list);
    for (int64_t i = 0; i < count; ++i) nack_list[i] = list[static_cast<size_t>(i)];
  }
  return request_key_frame ? kNackKeyFrameRequest : kNackOk;
}

VCMReceiverState VCMFrameReceiver::CurrentState() const {
  CriticalSectionScoped cs(lock_.get());
  return state_;
}

void VCMFrameReceiver::UpdateState(VCMReceiverState new_state) {
  CriticalSectionScoped cs(lock_.get());
  assert(!(state_ == kPassive && new_state == kWaitForPrimaryDecode));
  state_ = new_state;
}

int32_t VCMFrameReceiver::CurrentNackMode() const {
  CriticalSectionScoped cs(lock_.get());
  return jitter_buffer_.NackMode();
}

void VCMFrameReceiver::CopyJitterBufferFrom(const VCMFrameReceiver& other) {
  jitter_buffer_.CopyFrom(other.jitter_buffer_);
}

void VCMFrameReceiver::FollowPrimaryFrame(const VCMEncodedFrame* frame) {
  if (frame == nullptr || CurrentNackMode() == kNackModeOff) return;
  const bool all_packets = frame->AllPacketsReceived();
  if (all_packets && frame->FrameKind() == kFrameKindKey) UpdateState(kPassive);
  if (CurrentState() == kWaitForPrimaryDecode && all_packets && !frame->PrevFrameMissing()) {
    UpdateState(kPassive);
  }
  if (frame->PrevFrameMissing() || !all_packets) {
    // The master's decoder state may now be corrupt: the dual takes over.
    UpdateState(kActive);
  }
}

bool VCMFrameReceiver::IsDualCaughtUp(const VCMEncodedFrame* dual_frame, VCMFrameReceiver& dual) const {
  if (dual_frame == nullptr) return false;
  if (jitter_buffer_.LastDecodedTimestamp() != dual_frame->TimeStamp()) return false;
  dual.UpdateState(kWaitForPrimaryDecode);
  return true;
}

void VCMFrameReceiver::SetDecodeErrors(bool enable) {
  CriticalSectionScoped cs(lock_.get());
  jitter_buffer_.SetDecodeWithErrors(enable);
}

int32_t VCMFrameReceiver::SetMinimumDelay(int32_t desired_delay_ms) {
  CriticalSectionScoped cs(lock_.get());
  if (desired_delay_ms < 0 || desired_delay_ms > kMaxMinimumDelayMs) return -1;
  // A receiver with a minimum delay holds its largest jitter estimate.
  jitter_buffer_.SetJitterPeakHold(desired_delay_ms > 0);
  max_video_delay_ms_ = desired_delay_ms + kMaxVideoDelayMs;
  timing_->SetMinDelayBound(static_cast<uint32_t>(desired_delay_ms));
  return 0;
}

int32_t VCMFrameReceiver::BufferedDurationMs() {
  uint32_t first = 0;
  uint32_t last = 0;
  jitter_buffer_.DecodableTimestampRange(&first, &last);
  if (first == last) return 0;
  timing_->SetTargetDelay(jitter_buffer_.JitterEstimateMs(kTraceDebug, true));
  const int64_t now_ms = clock_->TimeInMilliseconds();
  return static_cast<int32_t>(timing_->FrameRenderTime(last, now_ms, true) -
                              timing_->FrameRenderTime(first, now_ms, true));
}

int32_t VCMFrameReceiver::MaxVideoDelayMs() const {
  CriticalSectionScoped cs(lock_.get());
  return max_video_delay_ms_;
}

}  // namespace webrtc
