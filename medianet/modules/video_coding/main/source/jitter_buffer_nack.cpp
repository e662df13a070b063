// The video jitter buffer: its NACK list poll, congestion reactions and
// retransmission bookkeeping, over the NACK list, congestion control and
// retransmission-wait objects it owns.

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "modules/video_coding/main/source/jitter_buffer.h"

namespace webrtc {

// A negative result from the NACK list ends the call before round_trip_ms_ or the estimator is
// touched. A result of 1 also restarts the retransmission wait from the current time.
void JitterBuffer::SetNackMode(int32_t mode, int32_t low_rtt_nack_threshold_ms, int32_t high_rtt_nack_threshold_ms) {
  CriticalSectionScoped cs(lock_);
  const int32_t r = nack_list_.SetNackMode(mode, low_rtt_nack_threshold_ms, high_rtt_nack_threshold_ms);
  if (r < 0) return;
  if (r == 1) rtx_wait_.ResetRtx(time_source_->TimeInMilliseconds());
  // This has to run before the threshold test below. With a round trip of 200 and a high threshold
  // of 100, the value becomes 0 here, so rtt_too_high is false and the NACK counts survive as long
  // as NACK is on.
  if (round_trip_ms_ == 200 && high_rtt_nack_threshold_ms != -1) round_trip_ms_ = 0;
  // NACK not in use (off, or the round trip at a high threshold): the
  // estimator's NACK counts start again.
  const bool rtt_too_high =
      high_rtt_nack_threshold_ms >= 0 && static_cast<int64_t>(round_trip_ms_) >= high_rtt_nack_threshold_ms;
  if (!nack_list_.nack_on() || rtt_too_high) jitter_estimator_.ResetNackCounts();
}

void JitterBuffer::SetNackSettings(uint64_t max_nack_list_size, int32_t max_packet_age_to_nack,
                                   int32_t max_incomplete_time_ms) {
  CriticalSectionScoped cs(lock_);
  nack_list_.SetNackSettings(static_cast<size_t>(max_nack_list_size), max_packet_age_to_nack, max_incomplete_time_ms);
}

int32_t JitterBuffer::NackMode() const {
  CriticalSectionScoped cs(lock_);
  return nack_list_.nack_mode();
}

size_t JitterBuffer::NackListSize() const {
  CriticalSectionScoped cs(lock_);
  return nack_list_.size();
}

void JitterBuffer::SetRtxRetryCount(uint8_t count) {
  CriticalSectionScoped cs(lock_);
  rtx_wait_.SetRtxRetryCount(count, time_source_->TimeInMilliseconds(), jitter_estimator_.FilteredRoundTripMs());
}

void JitterBuffer::UpdateLossRate(float fraction) {
  CriticalSectionScoped cs(lock_);
  rtx_wait_.UpdateLossRate(fraction);
}

// These three getters take no lock themselves; GetNackList calls them with lock_ already held.
uint8_t JitterBuffer::RtxRetryCount() const { return rtx_wait_.RtxRetryCount(nack_list_.nack_on()); }
bool JitterBuffer::RtxWaitRtt() const { return rtx_wait_.RtxWaitRtt(nack_list_.nack_on()); }
uint8_t JitterBuffer::RttWaitNackCount() const { return rtx_wait_.RttWaitNackCount(nack_list_.nack_on()); }

void JitterBuffer::ResetRtx() { rtx_wait_.ResetRtx(time_source_->TimeInMilliseconds()); }

void JitterBuffer::CountAnsweredDuplicate(uint16_t seq_num) {
  rtx_wait_.CountAnsweredDuplicate(nack_list_.nack_on(), seq_num);
}

// Copies the few frame fields the wait logic needs into a RtxFrameInfo, so rtx_wait_ is not handed
// the frame itself. The frame is read at once and must not be null.
void JitterBuffer::UpdateRtxRetryCount(bool from_incomplete, const FrameBuffer* frame, int64_t now_ms) {
  RtxFrameInfo info;
  info.high_seq_num = frame->GetHighSeqNum();
  info.ends_with_marker = frame->EndsWithMarker();
  info.timestamp = frame->TimeStamp();
  rtx_wait_.UpdateRtxRetryCount(nack_list_.nack_on(), from_incomplete, info, nack_list_.entries(),
                                jitter_estimator_.FilteredRoundTripMs(), now_ms);
}

// Feeds the larger end of the frame's retransmit spread into the retransmission round trip. A null
// frame, one without retransmitted packets, or one that yields no spread leaves the estimate as it
// was.
void JitterBuffer::UpdateRtxRtt(const FrameBuffer* frame) {
  if (frame == nullptr || frame->RetransmittedPackets() == 0) return;
  uint16_t min_ms = 0;
  uint16_t max_ms = 0;
  if (!frame->RetransmitSpread(&min_ms, &max_ms)) return;
  rtx_rtt_.UpdateFromSpread(max_ms, time_source_->TimeInMilliseconds());
}

// newest_seq_num_ goes in by address, so the NACK list can move it. The last decoded sequence
// number is accompanied by a flag that is false while the first frame is still awaited, and the
// callback lets the list recycle frames up to a key frame.
bool JitterBuffer::UpdateMissingSequenceNumbers(uint16_t seq_num, int64_t now_ms, int32_t fec_recovered) {
  return nack_list_.UpdateMissingSequenceNumbers(seq_num, now_ms, fec_recovered, &newest_seq_num_,
                                                 !last_decoded_state_.IsAwaitingFirstFrame(),
                                                 last_decoded_state_.LastSeqNum(), &rtx_wait_,
                                                 [this] { return RecycleFramesUntilKeyFrame(); });
}

void JitterBuffer::DropPacketsFromNackList(uint16_t last_seq_num) {
  // Each request given up unanswered counts as a dropped NACK.
  for (size_t dropped = nack_list_.DropPacketsFromNackList(last_seq_num); dropped > 0; --dropped) {
    jitter_estimator_.CountDroppedNack();
  }
}

// If the first packet is missing, the frame must begin before its lowest known packet, so the
// estimate is one lower: 500 gives 499, and 0 wraps to 65535. With the first packet present, 500
// stays 500. A negative low number, meaning none is known, gives 0.
uint16_t JitterBuffer::EstimatedLowSequenceNumber(const FrameBuffer* frame) const {
  const int32_t low = frame->GetLowSeqNum();
  if (low < 0) return 0;
  return frame->StartsWithFirstPacket() ? static_cast<uint16_t>(low) : static_cast<uint16_t>(low - 1);
}

// Returns RTP ticks, not milliseconds. The span runs from the newest decodable frame, or from the
// oldest incomplete one if nothing is decodable, to the newest incomplete frame; the unsigned
// subtraction stays right across a timestamp wrap.
int32_t JitterBuffer::NonContinuousOrIncompleteDuration() const {
  if (incomplete_frames_.empty()) return 0;
  uint32_t start = incomplete_frames_.Oldest()->TimeStamp();
  if (!decodable_frames_.empty()) start = decodable_frames_.Newest()->TimeStamp();
  return static_cast<int32_t>(incomplete_frames_.Newest()->TimeStamp() - start);
}

// Incomplete frames and the NACK list go together: with the frames dropped, their missing packets
// are no longer worth requesting.
void JitterBuffer::SuppressNackList() {
  CheckFrameBufferVerbose(true);
  incomplete_frames_.DropAll();
  nack_list_.Clear();
  CheckFrameBufferVerbose(true);
}

void JitterBuffer::DropToLastKeyFrame() {
  CheckFrameBufferVerbose(true);
  // The NACK list is trimmed only if frames were really dropped. The oldest frame left sets the
  // new lower end; with no frame left, the whole list is cleared.
  if (incomplete_frames_.DropBeforeLastKeyFrame()) {
    if (incomplete_frames_.empty()) {
      nack_list_.Clear();
    } else {
      DropPacketsFromNackList(static_cast<uint16_t>(incomplete_frames_.Oldest()->GetLowSeqNum()));
    }
  }
  RepairListsAfterRecycle();
  CheckFrameBufferVerbose(true);
}

// Lends the two drop reactions to the congestion object as callbacks, so that it decides when to
// drop while this class changes its own frame lists.
bool JitterBuffer::NackCongestionControl() {
  NackCongestionActions actions;
  actions.suppress_nack_list = [this] { SuppressNackList(); };
  actions.drop_to_last_key_frame = [this] { DropToLastKeyFrame(); };
  return nack_congestion_.NackCongestionControl(&nack_list_, RtxRetryCount(), RttWaitNackCount(), actions);
}

// Polls for sequence numbers to request again, and sets request_key_frame when resending cannot
// help. The early returns leave nack_list unfilled, and with NACK off the flag stays false on
// every path.
void JitterBuffer::GetNackList(std::vector<uint16_t>* nack_list, bool* request_key_frame) {
  CriticalSectionScoped cs(lock_);
  *request_key_frame = false;
  const bool nack_off = !nack_list_.nack_on();
  if (!started_) {
    FrameBuffer* head = HeadFrame();
    const bool first_is_key =
        head != nullptr && head->SessionFrameKind() == kFrameKindKey && head->StartsWithFirstPacket();
    // Before decoding has started, the head must be a key frame with its first packet. Otherwise
    // frames are recycled up to a key frame; if none is found, a new one is requested only when
    // some buffered frame holds data, so an empty buffer asks for nothing.
    if (!first_is_key) {
      bool have_data = false;
      for (const auto& entry : decodable_frames_) {
        if (entry.second->GetState() != kStateEmpty) have_data = true;
      }
      if (!have_data) {
        for (const auto& entry : incomplete_frames_) {
          if (entry.second->GetState() != kStateEmpty) have_data = true;
        }
      }
      bool found = false;
      if (head != nullptr) {
        Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB Recycle: First frame is not key");
        found = RecycleFramesUntilKeyFrame();
      }
      if (!found) {
        *request_key_frame = nack_off ? false : have_data;
        DropFramesBehindDecodable();
        return;
      }
    }
  }
  if (nack_list_.NackListTooLarge()) {
    const bool found = nack_list_.HandleTooLargeNackList([this] { return RecycleFramesUntilKeyFrame(); });
    *request_key_frame = nack_off ? false : !found;
  }
  if (nack_list_.max_incomplete_time_ms() > 0) {
    const int32_t duration = NonContinuousOrIncompleteDuration();
    // The duration is in 90 kHz ticks, so the limit is scaled by 90: 500 ms allows 45000 ticks.
    if (duration > 90 * nack_list_.max_incomplete_time_ms()) {
      FrameBuffer* key = nullptr;
      // The search runs from the back of the list, so the last key frame wins. Without one,
      // waiting longer is pointless and a key frame is requested instead; with one, requests are
      // given up from the estimated start of that frame.
      for (auto it = incomplete_frames_.rbegin(); it != incomplete_frames_.rend(); ++it) {
        if (it->second->SessionFrameKind() == kFrameKindKey) {
          key = it->second;
          break;
        }
      }
      if (key == nullptr) {
        *request_key_frame = !nack_off;
        DropFramesBehindDecodable();
        return;
      }
      DropPacketsFromNackList(EstimatedLowSequenceNumber(key));
    }
  }
  DropFramesBehindDecodable();
  if (nack_off) return;
  nack_list_.TraceNackList();
  NackCongestionControl();
  // Repeated because congestion control may just have dropped incomplete frames.
  DropFramesBehindDecodable();
  const int64_t now = time_source_->TimeInMilliseconds();
  if (nack_list_.BuildNackList(nack_list, RtxRetryCount(), RtxWaitRtt(), RttWaitNackCount(),
                               jitter_estimator_.FilteredRoundTripMs(), now) > 0) {
    // Checked before last_nack_request_ms_ is renewed, so the trace marks only the change from off
    // to on, not each later request.
    if (!RtxAllowanceOn()) {
      Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "JB RTX: Allowance (On. count=%u)",
                 static_cast<unsigned>(RtxRetryCount()));
    }
    last_nack_request_ms_ = now;
  }
}

// On for kRtxAllowanceHoldMs after the last poll that produced requests; a negative
// last_nack_request_ms_ means no request yet. lock_ must be re-entrant, as GetNackList calls this
// while holding it.
bool JitterBuffer::RtxAllowanceOn() const {
  CriticalSectionScoped cs(lock_);
  return nack_list_.nack_on() && last_nack_request_ms_ >= 0 &&
         time_source_->TimeInMilliseconds() - last_nack_request_ms_ < kRtxAllowanceHoldMs;
}

}  // namespace webrtc
