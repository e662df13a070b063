// The video jitter buffer: its lifecycle, frame lists and frame pool.

#include "modules/video_coding/main/source/jitter_buffer.h"

#include <cstdlib>

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "modules/video_coding/main/source/jitter_buffer_events.h"
#include "modules/video_coding/main/source/jitter_buffer_packet.h"

namespace webrtc {

namespace jitter_buffer_cc {

const char* KindText(const FrameBuffer* frame) {
  return frame->SessionFrameKind() == kFrameKindKey ? "key" : "delta";
}

// A frame leaves a list: back to the pool unless the decoder holds it.
void ReleaseDropped(FrameBuffer* frame) {
  // A frame the decoder still holds keeps its state here and becomes free later, through
  // ReturnFrame.
  if (frame->GetState() != kStateDecoding) frame->SetState(kStateFree);
}

}  // namespace jitter_buffer_cc

using jitter_buffer_cc::KindText;
using jitter_buffer_cc::ReleaseDropped;

uint16_t rtp_seq_latest(uint16_t a, uint16_t b) { return rtp_seq_newer(a, b) ? a : b; }

// Keeps the low 32 bits: 4294967301 gives 5 and -1 gives 4294967295.
uint32_t LowWord32(int64_t value) { return static_cast<uint32_t>(value & 0xFFFFFFFF); }

// ---------------------------------------------------------------- FrameList

FrameList::FrameList(int32_t trace_module_id, int32_t trace_receiver_id)
    : trace_module_id_(trace_module_id), trace_receiver_id_(trace_receiver_id) {}

FrameList::~FrameList() = default;

int32_t FrameList::TraceId() const { return VCMTraceId(trace_module_id_, trace_receiver_id_); }

// The end is just a hint for the usual case of a frame newer than those listed; the key still
// decides the position.
void FrameList::Add(FrameBuffer* frame) { emplace_hint(end(), frame->TimeStamp(), frame); }

FrameBuffer* FrameList::Lookup(uint32_t timestamp) const {
  const_iterator it = find(timestamp);
  return it == end() ? nullptr : it->second;
}

// Unlinks the frame without changing its state. The pool goes on owning it, so the caller must
// list it again, hand it out or release it.
FrameBuffer* FrameList::Take(uint32_t timestamp) {
  iterator it = find(timestamp);
  if (it == end()) return nullptr;
  FrameBuffer* frame = it->second;
  erase(it);
  return frame;
}

FrameBuffer* FrameList::TakeOldest() {
  if (empty()) return nullptr;
  FrameBuffer* frame = begin()->second;
  erase(begin());
  return frame;
}

void FrameList::TraceRecycle(const char* what, const FrameBuffer* frame) const {
  Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(),
             "JB Recycle: %s type=%s, ts=%lu, low seqnum=%u, have first=%u, state=%u, latest=%lld", what,
             KindText(frame), static_cast<unsigned long>(frame->TimeStamp()),
             static_cast<unsigned>(frame->GetLowSeqNum()), frame->StartsWithFirstPacket() ? 1u : 0u,
             static_cast<unsigned>(frame->GetState()), static_cast<long long>(frame->LatestArrivalMs()));
}

// Removes at least one frame from a list that is not empty, because the key frame test comes after
// the removal. A list of key 1, delta 2, key 3, delta 4 loses 1 and 2, returns 2 and leaves
// key_position at 3. Without a later key frame the list ends up empty and key_position is end();
// an empty list gives 0 and end().
int FrameList::DropUntilKeyFrame(iterator* key_position) {
  int dropped = 0;
  *key_position = begin();
  while (!empty()) {
    FrameBuffer* frame = begin()->second;
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(),
               "JB Recycle: type=%s, ts=%lu, low seqnum=%u, state=%u, latest=%lld", KindText(frame),
               static_cast<unsigned long>(frame->TimeStamp()), static_cast<unsigned>(frame->GetLowSeqNum()),
               static_cast<unsigned>(frame->GetState()), static_cast<long long>(frame->LatestArrivalMs()));
    ReleaseDropped(frame);
    erase(begin());
    ++dropped;
    if (!empty() && begin()->second->SessionFrameKind() == kFrameKindKey) {
      *key_position = begin();
      return dropped;
    }
  }
  *key_position = end();
  return dropped;
}

// Searches from the newest frame backwards, so the latest key frame decides. Without any key frame
// the list stays as it is and the result is false.
bool FrameList::DropBeforeLastKeyFrame() {
  bool found = false;
  reverse_iterator key = rbegin();
  for (; key != rend(); ++key) {
    if (key->second->SessionFrameKind() == kFrameKindKey) break;
  }
  if (key == rend()) {
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB Recycle: No key frame found");
  } else {
    found = true;
    FrameBuffer* key_frame = key->second;
    TraceRecycle("Found last key frame", key_frame);
    // The first frame to keep: the key frame itself when it holds its first
    // packet, else the frame before it (which may hold its first packets).
    iterator keep = std::prev(key.base());
    // With delta 100, key 200 and delta 300, a key frame that has its first packet costs only
    // frame 100, while one without it keeps frame 100 too and nothing is dropped. If no frame
    // precedes such a key frame, keep becomes end() and the whole list goes, key frame included.
    if (!key_frame->StartsWithFirstPacket()) {
      keep = (keep == begin()) ? end() : std::prev(keep);
    }
    const bool drop_all = keep == end();
    const uint32_t keep_ts = drop_all ? 0 : keep->first;
    while (!empty() && (drop_all || begin()->first != keep_ts)) {
      FrameBuffer* frame = begin()->second;
      TraceRecycle("Recycle frame", frame);
      ReleaseDropped(frame);
      erase(begin());
    }
  }
  for (const auto& entry : *this) TraceRecycle("After recycle", entry.second);
  return found;
}

void FrameList::DropAll() {
  while (!empty()) {
    FrameBuffer* frame = begin()->second;
    TraceRecycle("Recycle frame", frame);
    ReleaseDropped(frame);
    erase(begin());
  }
}

// Works from the oldest frame and stops at the first one worth keeping, so newer frames behind it
// are not examined. Returns the number removed.
int FrameList::CleanUpOldOrEmptyFrames(DecodingState* decoding_state) {
  int dropped = 0;
  while (!empty()) {
    FrameBuffer* frame = begin()->second;
    bool as_empty = false;
    // An empty frame is skipped over only while another frame is listed. When it is the sole frame
    // left, it has to count as old to be dropped, since its packets may still be arriving.
    if (frame->GetState() == kStateEmpty && size() > 1) {
      if (!decoding_state->UpdateEmptyFrame(frame)) break;
      as_empty = true;
    } else if (!decoding_state->IsOldFrame(frame)) {
      break;
    }
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(),
               "JB Recycle: OldOrEmptyFrameDropped ts=%lu, state=%d, isempty=%d, decoding=%lu",
               static_cast<unsigned long>(frame->TimeStamp()), static_cast<int>(frame->GetState()),
               as_empty ? 1 : 0, static_cast<unsigned long>(decoding_state->time_stamp()));
    jbevent::Instant("JB::OldOrEmptyFrameDropped", {{"timestamp", frame->TimeStamp()}});
    ReleaseDropped(frame);
    erase(begin());
    ++dropped;
  }
  if (empty()) jbevent::Instant("JB::FrameListEmptied", {{"type", "CleanUpOldOrEmptyFrames"}});
  return dropped;
}

// ------------------------------------------------------------ lifecycle

JitterBuffer::JitterBuffer(Clock* clock, EventFactory* event_factory, int32_t trace_module_id,
                           int32_t trace_receiver_id, bool primary)
    : trace_module_id_(trace_module_id),
      trace_receiver_id_(trace_receiver_id),
      time_source_(clock),
      lock_(CriticalSectionWrapper::CreateCriticalSection()),
      primary_(primary),
      frame_ready_event_(event_factory->CreateEvent()),
      packet_event_(event_factory->CreateEvent()),
      decodable_frames_(trace_module_id, trace_receiver_id),
      incomplete_frames_(trace_module_id, trace_receiver_id),
      jitter_estimator_(trace_module_id, trace_receiver_id, clock),
      frame_delay_(trace_module_id, trace_receiver_id),
      nack_list_(VCMTraceId(trace_module_id, trace_receiver_id)),
      nack_congestion_(VCMTraceId(trace_module_id, trace_receiver_id)),
      rtx_wait_(VCMTraceId(trace_module_id, trace_receiver_id), clock->TimeInMilliseconds()),
      rtx_rtt_(VCMTraceId(trace_module_id, trace_receiver_id)) {
  ResetRtx();
  ResetRenderAdjustment();
  // Only the starting part of the pool is allocated here; GetEmptyFrame adds frames one at a time
  // up to kMaxFramePool.
  for (int i = 0; i < kStartFramePool; ++i) frame_pool_[i] = new FrameBuffer(TraceId());
}

JitterBuffer::~JitterBuffer() {
  // Stop empties the lists before the frames they point to are deleted. It also uses the lock and
  // both events, which is why those are deleted last.
  Stop();
  for (FrameBuffer*& frame : frame_pool_) {
    delete frame;
    frame = nullptr;
  }
  delete lock_;
  delete frame_ready_event_;
  delete packet_event_;
}

int32_t JitterBuffer::TraceId() const { return VCMTraceId(trace_module_id_, trace_receiver_id_); }

// Begins a new session by clearing the statistics and the stream history. The frame lists are not
// touched here; Stop and Flush empty them.
void JitterBuffer::Start() {
  CriticalSectionScoped cs(lock_);
  started_ = true;
  incoming_frame_count_ = 0;
  incoming_frame_rate_ = 0;
  incoming_rate_time_ms_ = time_source_->TimeInMilliseconds();
  incoming_bits_ = incoming_bit_rate_ = 0;
  incoming_rtx_bits_ = incoming_rtx_bit_rate_ = 0;
  incoming_dup_bits_ = incoming_dup_bit_rate_ = 0;
  incoming_late_bits_ = incoming_late_bit_rate_ = 0;
  for (uint32_t& count : frame_type_counts_) count = 0;
  late_packet_run_ = 0;
  late_media_packet_total_ = 0;
  // Forgets what was handed out in the session before. Flush leaves this knowledge in place, so
  // that DropDeliveredFrames can still recognise frames that come in again after a flush.
  delivered_known_ = false;
  delivered_copy_total_ = 0;
  foreign_packet_total_ = 0;
  restart_run_ = 0;
  // Clears signals left by Stop, which would otherwise wake the next waiter although no frame has
  // come.
  frame_ready_event_->Reset();
  packet_event_->Reset();
  awaiting_first_packet_ = true;
  before_first_decode_ = true;
  nack_list_.ResetFirstSequenceNumber();
  round_trip_ms_ = 200;
  undecodable_packet_count_ = 0;
  last_decoded_state_.Clear();
  ResetRenderAdjustment();
  ResetTimestampFixing();
  nack_congestion_.Reset();
  ResetRtx();
  rtx_rtt_.Reset();
  ResetDejitter();
  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "JB: start");
}

void JitterBuffer::Stop() {
  lock_->Enter();
  CheckFrameBufferVerbose(false);
  started_ = false;
  last_decoded_state_.Clear();
  // The lists are emptied before the frames are set free, because a free frame must not be listed:
  // GetEmptyFrame could give it out a second time.
  decodable_frames_.clear();
  incomplete_frames_.clear();
  jbevent::Instant("JB::FrameListEmptied", {{"type", "Stop"}});
  for (FrameBuffer* frame : frame_pool_) {
    // Unlike Flush, this also frees frames in the decoding state.
    if (frame != nullptr) frame->SetState(kStateFree);
  }
  CheckFrameBufferVerbose(false);
  lock_->Leave();
  // Wakes threads waiting for a frame or packet so that they can notice the stop. The lock has
  // been left by then, so a woken thread can take it at once.
  frame_ready_event_->Set();
  packet_event_->Set();
  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "JB: stop");
}

bool JitterBuffer::IsStarted() const {
  CriticalSectionScoped cs(lock_);
  return started_;
}

// Returns the buffer to waiting for a first frame while it stays started. Besides the lists it
// resets the jitter, delay, NACK and retransmission state, because values measured across the gap
// would not fit the frames that follow.
void JitterBuffer::Flush() {
  CriticalSectionScoped cs(lock_);
  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "JB: Flush");
  CheckFrameBufferVerbose(false);
  decodable_frames_.clear();
  incomplete_frames_.clear();
  jbevent::Instant("JB::FrameListEmptied", {{"type", "Flush"}, {"frames", frame_pool_size_}});
  for (int i = 0; i < frame_pool_size_; ++i) {
    FrameBuffer* frame = frame_pool_[i];
    // A frame the decoder is still reading must not be reused, so it keeps its state until it is
    // returned.
    if (frame != nullptr && frame->GetState() != kStateDecoding) frame->SetState(kStateFree);
  }
  // Once the decoding state is cleared and the lists are empty, IsContinuous accepts the next
  // oldest frame without a predecessor.
  last_decoded_state_.Clear();
  undecodable_packet_count_ = 0;
  frame_ready_event_->Reset();
  packet_event_->Reset();
  late_packet_run_ = 0;
  jitter_estimator_.ResetState();
  frame_delay_.Reset();
  awaiting_first_packet_ = true;
  nack_list_.Clear();
  before_first_decode_ = true;
  nack_list_.ResetFirstSequenceNumber();
  ResetTimestampFixing();
  nack_congestion_.Reset();
  ResetRtx();
  ResetRenderAdjustment();
  rtx_rtt_.Reset();
  ResetDejitter();
  round_trip_ms_ = 200;
  CheckFrameBufferVerbose(false);
}

void JitterBuffer::ForgetDelivered() {
  CriticalSectionScoped cs(lock_);
  delivered_known_ = false;
}

// Resets the retransmission and render adjustment state only; frames, lists and the decoding state
// survive.
void JitterBuffer::SoftReset() {
  CriticalSectionScoped cs(lock_);
  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "JB: SoftReset");
  nack_list_.ResetOutOfOrderJitter();
  ResetRtx();
  ResetRenderAdjustment();
}

void JitterBuffer::CopyFrom(const JitterBuffer& rhs) {
  // Copying onto itself would delete the frames that are about to be copied.
  if (this == &rhs) return;
  CriticalSectionScoped cs(lock_);
  CriticalSectionScoped cs_rhs(rhs.lock_);
  trace_module_id_ = rhs.trace_module_id_;
  trace_receiver_id_ = rhs.trace_receiver_id_;
  decodable_frames_.SetTraceIds(trace_module_id_, trace_receiver_id_);
  incomplete_frames_.SetTraceIds(trace_module_id_, trace_receiver_id_);
  started_ = rhs.started_;
  incoming_frame_count_ = rhs.incoming_frame_count_;
  incoming_frame_rate_ = rhs.incoming_frame_rate_;
  incoming_rate_time_ms_ = rhs.incoming_rate_time_ms_;
  incoming_bits_ = rhs.incoming_bits_;
  incoming_bit_rate_ = rhs.incoming_bit_rate_;
  incoming_rtx_bits_ = rhs.incoming_rtx_bits_;
  incoming_rtx_bit_rate_ = rhs.incoming_rtx_bit_rate_;
  incoming_dup_bits_ = rhs.incoming_dup_bits_;
  incoming_dup_bit_rate_ = rhs.incoming_dup_bit_rate_;
  incoming_late_bits_ = rhs.incoming_late_bits_;
  incoming_late_bit_rate_ = rhs.incoming_late_bit_rate_;
  dropped_frame_total_ = rhs.dropped_frame_total_;
  late_packet_run_ = rhs.late_packet_run_;
  late_media_packet_total_ = rhs.late_media_packet_total_;
  delivered_known_ = rhs.delivered_known_;
  delivered_ts_ = rhs.delivered_ts_;
  delivered_ms_ = rhs.delivered_ms_;
  delivered_sn_ = rhs.delivered_sn_;
  delivered_seq_bits_ = rhs.delivered_seq_bits_;
  delivered_ssrc_ = rhs.delivered_ssrc_;
  delivered_copy_total_ = rhs.delivered_copy_total_;
  foreign_packet_total_ = rhs.foreign_packet_total_;
  restart_run_ = rhs.restart_run_;
  restart_last_sn_ = rhs.restart_last_sn_;
  restart_first_ts_ = rhs.restart_first_ts_;
  restart_last_ts_ = rhs.restart_last_ts_;
  jitter_estimator_ = rhs.jitter_estimator_;
  frame_delay_ = rhs.frame_delay_;
  round_trip_ms_ = rhs.round_trip_ms_;
  render_adjust_refresh_ms_ = rhs.render_adjust_refresh_ms_;
  adjust_sample_timestamp_ = rhs.adjust_sample_timestamp_;
  adjust_sample_render_ms_ = rhs.adjust_sample_render_ms_;
  adjust_sample_latest_ms_ = rhs.adjust_sample_latest_ms_;
  adjust_sample_seq_nums_ = rhs.adjust_sample_seq_nums_;
  awaiting_first_packet_ = rhs.awaiting_first_packet_;
  last_decoded_state_.Assign(rhs.last_decoded_state_);
  undecodable_packet_count_ = rhs.undecodable_packet_count_;
  accept_decodable_frames_ = rhs.accept_decodable_frames_;
  fix_timestamp_enabled_ = rhs.fix_timestamp_enabled_;
  extracted_frame_count_ = rhs.extracted_frame_count_;
  small_step_fixing_ = rhs.small_step_fixing_;
  small_step_first_timestamp_ = rhs.small_step_first_timestamp_;
  low_rate_fixing_ = rhs.low_rate_fixing_;
  step_3600_candidate_ = rhs.step_3600_candidate_;
  low_rate_candidate_ = rhs.low_rate_candidate_;
  low_rate_window_start_ms_ = rhs.low_rate_window_start_ms_;
  low_rate_last_timestamp_ = rhs.low_rate_last_timestamp_;
  low_rate_window_steps_ = rhs.low_rate_window_steps_;
  low_rate_pace_ = rhs.low_rate_pace_;
  low_rate_start_frame_ = rhs.low_rate_start_frame_;
  low_rate_start_timestamp_ = rhs.low_rate_start_timestamp_;
  low_rate_memo_valid_ = rhs.low_rate_memo_valid_;
  low_rate_memo_distance_ = rhs.low_rate_memo_distance_;
  low_rate_memo_timestamp_ = rhs.low_rate_memo_timestamp_;
  nack_congestion_ = rhs.nack_congestion_;
  rtx_wait_.CopyFrom(rhs.rtx_wait_);
  rtx_rtt_ = rhs.rtx_rtt_;
  dejitter_buffering_ = rhs.dejitter_buffering_;
  ratecontrol_first_timestamp_ = rhs.ratecontrol_first_timestamp_;
  ratecontrol_first_ms_ = rhs.ratecontrol_first_ms_;
  ratecontrol_wrap_count_ = rhs.ratecontrol_wrap_count_;
  ratecontrol_last_ts_ = rhs.ratecontrol_last_ts_;
  ratecontrol_last_ms_ = rhs.ratecontrol_last_ms_;
  peer_tags_rtx_ = rhs.peer_tags_rtx_;
  before_first_decode_ = rhs.before_first_decode_;
  peer_tags_key_frames_ = rhs.peer_tags_key_frames_;
  for (int i = 0; i < 5; ++i) frame_type_counts_[i] = rhs.frame_type_counts_[i];
  nack_list_.CopyListFrom(rhs.nack_list_);
  newest_seq_num_ = rhs.newest_seq_num_;
  // The copy takes the opposite role: copying from a primary buffer makes this one secondary, and
  // the other way round.
  primary_ = !rhs.primary_;

  // The old frames are deleted, not set free, so pointers to them held outside become invalid
  // here. The lists still refer to them until they are cleared just below, and the lock keeps
  // others from looking in between.
  for (FrameBuffer*& frame : frame_pool_) {
    delete frame;
    frame = nullptr;
  }
  decodable_frames_.clear();
  incomplete_frames_.clear();
  int slot = 0;
  // Listed frames are copied in depth, so the two buffers share no frame and each pool deletes its
  // own. Frames of rhs that are in neither list, such as free ones, are not copied.
  for (const auto& entry : rhs.decodable_frames_) {
    FrameBuffer* copy = new FrameBuffer(*entry.second);
    frame_pool_[slot++] = copy;
    decodable_frames_.Add(copy);
  }
  for (const auto& entry : rhs.incomplete_frames_) {
    FrameBuffer* copy = new FrameBuffer(*entry.second);
    frame_pool_[slot++] = copy;
    incomplete_frames_.Add(copy);
  }
  // Every slot below the pool size holds a frame: the rest are new free ones.
  frame_pool_size_ = rhs.frame_pool_size_ > slot ? rhs.frame_pool_size_ : slot;
  // If rhs has a pool of 8 with 3 frames listed, slots 0 to 2 hold the copies and slots 3 to 7 are
  // filled here. GetEmptyFrame reads each slot below the pool size without a null check.
  for (int i = slot; i < frame_pool_size_; ++i) frame_pool_[i] = new FrameBuffer(TraceId());
}

// Wakes a waiter without a new frame having become decodable, so the waiter must check the lists
// itself.
void JitterBuffer::SignalFrameEvent() {
  CriticalSectionScoped cs(lock_);
  frame_ready_event_->Set();
}

// True when nothing can be decoded yet and the newest incomplete frame is a key frame. Once a
// delta frame newer than that key frame is listed, the answer is false.
bool JitterBuffer::AwaitingKeyFrameCompletion() const {
  CriticalSectionScoped cs(lock_);
  return decodable_frames_.empty() && !incomplete_frames_.empty() &&
         incomplete_frames_.Newest()->SessionFrameKind() == kFrameKindKey;
}

uint16_t JitterBuffer::SmoothedRtxRttMs() const {
  CriticalSectionScoped cs(lock_);
  return rtx_rtt_.rtx_rtt_ms();
}

// When enabled, frames in kStateDecodable count as ready alongside complete ones;
// FitsDecodingState applies the setting.
void JitterBuffer::SetDecodeWithErrors(bool enable) {
  CriticalSectionScoped cs(lock_);
  accept_decodable_frames_ = enable;
}

void JitterBuffer::SetRemoteSsrc(uint32_t ssrc) {
  CriticalSectionScoped cs(lock_);
  remote_ssrc_ = ssrc;
}

uint32_t JitterBuffer::RemoteSsrc() const {
  CriticalSectionScoped cs(lock_);
  return remote_ssrc_;
}

// ------------------------------------------------------------------ pool

int32_t JitterBuffer::GetFrame(const VideoPacket& packet, FrameBuffer** frame) {
  // Packets of one frame share a timestamp, so a frame already listed under it is reused,
  // whichever list holds it. Otherwise the result is an unlisted frame in the empty state, which
  // the caller has to put into a list.
  const uint32_t ts = jbpkt::Timestamp(packet);
  *frame = incomplete_frames_.Lookup(ts);
  if (*frame == nullptr) *frame = decodable_frames_.Lookup(ts);
  if (*frame != nullptr) return 0;
  *frame = GetEmptyFrame();
  if (*frame != nullptr) return 0;
  Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB Recycle: Unable to get empty frame");
  // Makes room by giving up frames up to the next key frame. Frames held by the decoder are not
  // freed by this, so the second attempt can fail as well.
  RecycleFramesUntilKeyFrame();
  *frame = GetEmptyFrame();
  if (*frame != nullptr) return 0;
  Trace::Add(kTraceError, kTraceVideoCoding, TraceId(), "JB get frame failed: no empty frame");
  // Last resort: the buffer starts over, and the packet finds no frame even though the flush may
  // have freed some.
  Flush();
  return kInsertNoFrame;
}

// Prefers a free frame and grows the pool only when there is none, so the pool settles at the
// largest number of frames needed at once. Returns null when the limit is reached and every frame
// is in use.
FrameBuffer* JitterBuffer::GetEmptyFrame() {
  for (int i = 0; i < frame_pool_size_; ++i) {
    if (frame_pool_[i]->GetState() == kStateFree) {
      // Leaving the free state is what reserves the frame; otherwise the next call would return it
      // again.
      frame_pool_[i]->SetState(kStateEmpty);
      CheckEmptyFrame(frame_pool_[i]);
      return frame_pool_[i];
    }
  }
  if (frame_pool_size_ >= kMaxFramePool) {
    Trace::Add(kTraceError, kTraceVideoCoding, TraceId(), "JB: Reached max size %ld, cannot increase",
               static_cast<long>(frame_pool_size_));
    return nullptr;
  }
  FrameBuffer* frame = new FrameBuffer(TraceId());
  frame->SetState(kStateEmpty);
  frame_pool_[frame_pool_size_++] = frame;
  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "JB: Increased to %d frames", frame_pool_size_);
  jbevent::Counter("JBMaxFrames", frame_pool_size_);
  CheckEmptyFrame(frame);
  return frame;
}

// In debug builds, stops the program when a frame just taken from the pool is still in a list,
// since two timestamps would then share one buffer. Release builds do nothing here.
void JitterBuffer::CheckEmptyFrame(const FrameBuffer* frame) const {
#ifndef NDEBUG
  for (const auto& entry : incomplete_frames_) {
    if (entry.second == frame) abort();
  }
  for (const auto& entry : decodable_frames_) {
    if (entry.second == frame) abort();
  }
#else
  (void)frame;
#endif
}

void JitterBuffer::ReturnFrame(VCMEncodedFrame* frame) {
  CriticalSectionScoped cs(lock_);
  if (frame == nullptr) return;
  // The cast is unchecked, so the frame must be a FrameBuffer of this buffer's pool. Setting it
  // free makes it available to the next GetEmptyFrame, so the caller must not use it afterwards.
  static_cast<FrameBuffer*>(frame)->SetState(kStateFree);
}

// Takes back a frame after decoding and, if packets were missing from it, also gives up the
// waiting frames that may depend on it.
void JitterBuffer::ReleaseIncompleteFrame(VCMEncodedFrame* frame) {
  CriticalSectionScoped cs(lock_);
  if (frame == nullptr) return;
  // Asked before the return, because a free frame no longer belongs to the caller.
  const bool all_packets = frame->AllPacketsReceived();
  // ReturnFrame enters lock_ again on the same thread, which relies on the lock being reentrant.
  ReturnFrame(frame);
  if (all_packets) return;
  FrameBuffer* oldest = nullptr;
  if (!decodable_frames_.empty()) {
    oldest = decodable_frames_.Oldest();
  } else if (!incomplete_frames_.empty()) {
    oldest = incomplete_frames_.Oldest();
  }
  // If a key frame is next, decoding can restart from it and nothing needs to be dropped.
  // Decodable frames are older than incomplete ones, so the decodable list is asked first.
  if (oldest == nullptr || oldest->SessionFrameKind() == kFrameKindKey) return;
  Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB Recycle: Release incomplete frame");
  RecycleFramesUntilKeyFrame();
}

int64_t JitterBuffer::LastPacketTime(const VCMEncodedFrame* frame, bool* retransmitted) const {
  CriticalSectionScoped cs(lock_);
  const FrameBuffer* buffer = static_cast<const FrameBuffer*>(frame);
  *retransmitted = buffer->RetransmittedPackets() > 0;
  return buffer->LatestArrivalMs();
}

// Gives up frames to free the pool and resume at a key frame. With incomplete frames delta 1,
// delta 2 and key 3, the first two go, the drop total grows by 2 and the result is true. False
// means that no key frame was found in the list that was cut.
bool JitterBuffer::RecycleFramesUntilKeyFrame() {
  CheckFrameBufferVerbose(true);
  FrameList::iterator key_position;
  int dropped = incomplete_frames_.DropUntilKeyFrame(&key_position);
  bool key_found = key_position != incomplete_frames_.end();
  // Zero means the incomplete list was empty, since otherwise at least one frame goes. Only then
  // are decodable frames, which are ready for use, sacrificed.
  if (dropped == 0) {
    dropped += decodable_frames_.DropUntilKeyFrame(&key_position);
    // key_position now points into the decodable list, so it has to be compared with that list's
    // end.
    key_found = key_position != decodable_frames_.end();
    if (!key_found) jbevent::Instant("JB::FrameListEmptied", {{"type", "RecycleFramesUntilKeyFrame"}});
  }
  dropped_frame_total_ += dropped;
  Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "Jitter buffer drop count: cur=%ld total=%ld kf_found=%d",
             static_cast<long>(dropped), static_cast<long>(dropped_frame_total_), key_found ? 1 : 0);
  jbevent::Instant("JB::RecycleFramesUntilKeyFrame");
  if (key_found) {
    // Packets older than the key frame are no longer needed, so they are not requested again.
    // Without a key frame the requests are all cancelled, but only if no decodable frame remains.
    DropPacketsFromNackList(EstimatedLowSequenceNumber(key_position->second));
  } else if (decodable_frames_.empty()) {
    nack_list_.Clear();
  }
  ResetRateControl();
  RepairListsAfterRecycle();
  CheckFrameBufferVerbose(true);
  return key_found;
}

void JitterBuffer::RepairListsAfterRecycle() {
  if (!decodable_frames_.empty() && !IsContinuous(decodable_frames_.Oldest()) &&
      !last_decoded_state_.IsAwaitingFirstFrame()) {
    last_decoded_state_.Clear();
  }
  if (!incomplete_frames_.empty()) {
    FrameBuffer* oldest = incomplete_frames_.Oldest();
    // Dropping frames can turn a complete frame that was held back into the next one to decode. It
    // moves to the decodable list first, and PromoteContinuousFrames then lets its successors
    // follow.
    if (oldest->GetState() == kStateComplete && IsContinuous(oldest)) {
      incomplete_frames_.Take(oldest->TimeStamp());
      decodable_frames_.Add(oldest);
      PromoteContinuousFrames(oldest);
    }
  }
}

// A stream whose timestamps do not follow its sequence numbers can leave
// incomplete frames behind a frame that is already decodable or decoded:
// they can never be decoded (the newer frame goes first and makes them
// old), so they leave at once, and a complete frame they held back moves
// on. Streams in timestamp order never get here.
void JitterBuffer::DropFramesBehindDecodable() {
  // Decodable frames that no longer continue the decoded sequence, or that
  // packets of a broken stream made incomplete again, go back to the
  // incomplete list (they are older than every frame there).
  DecodingState state;
  // Replays the decodable list on a copy of the decoding state, so last_decoded_state_ itself does
  // not change.
  state.Assign(last_decoded_state_);
  for (auto it = decodable_frames_.begin(); it != decodable_frames_.end(); ++it) {
    // A frame is ready when it continues the one before it. The first frame has no predecessor
    // while no frame has been decoded, so its own state is enough.
    const bool ready = FitsDecodingState(it->second, state) ||
                       (state.IsAwaitingFirstFrame() && it == decodable_frames_.begin() &&
                        (it->second->GetState() == kStateComplete ||
                         (it->second->GetState() == kStateDecodable && accept_decodable_frames_)));
    if (!ready) {
      Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB Recycle: Decodable frame ts=%lu no longer continues",
                 static_cast<unsigned long>(it->first));
      // All later frames go back too, because their continuity was built on the one that failed:
      // of 10, 20 and 30 with 20 failing, only 10 stays. The inner loop runs to the end of the
      // list, so the outer loop must be left rather than advanced.
      while (it != decodable_frames_.end()) {
        incomplete_frames_.emplace_hint(incomplete_frames_.begin(), it->first, it->second);
        it = decodable_frames_.erase(it);
      }
      break;
    }
    state.SetState(it->second);
  }
  // Each pass either takes the oldest frame out of the incomplete list or returns, so the loop
  // ends.
  for (;;) {
    if (incomplete_frames_.empty()) return;
    bool have_bound = false;
    uint32_t bound = 0;
    // The bound is the newest timestamp that is already decodable or, failing that, decoded.
    // Before the first frame there is none, and nothing counts as behind.
    if (!decodable_frames_.empty()) {
      bound = decodable_frames_.Newest()->TimeStamp();
      have_bound = true;
    } else if (!last_decoded_state_.IsAwaitingFirstFrame()) {
      bound = last_decoded_state_.time_stamp();
      have_bound = true;
    }
    FrameBuffer* oldest = incomplete_frames_.Oldest();
    // An equal timestamp is dropped as well. With a bound of 3000 and incomplete frames 1000 and
    // 4000, frame 1000 is released and 4000 is looked at next.
    if (have_bound && !IsNewerTimestamp(oldest->TimeStamp(), bound)) {
      Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB Recycle: Behind decodable frame ts=%lu, bound=%lu",
                 static_cast<unsigned long>(oldest->TimeStamp()), static_cast<unsigned long>(bound));
      incomplete_frames_.TakeOldest();
      ReleaseDropped(oldest);
      ++dropped_frame_total_;
      continue;
    }
    if (oldest->GetState() == kStateComplete && IsContinuous(oldest)) {
      incomplete_frames_.TakeOldest();
      decodable_frames_.Add(oldest);
      PromoteContinuousFrames(oldest);
      // A waiter may be blocked because nothing was decodable, so it has to be told of the moved
      // frame.
      frame_ready_event_->Set();
      continue;
    }
    return;
  }
}

// Frames not newer than the newest frame handed out (let in after a flush
// or a recycle forgot the decoding state), or holding a number handed out
// since (a frame taken for numbers the stream went on to use), leave
// unseen.
void JitterBuffer::DropDeliveredFrames() {
  for (FrameList* list : {&decodable_frames_, &incomplete_frames_}) {
    for (auto it = list->begin(); it != list->end();) {
      FrameBuffer* frame = it->second;
      bool handed_out_number = false;
      // Kept signed, since a negative value means there is no number to compare; cast to 16 bits
      // first, -1 would turn into 65535.
      const int32_t low = frame->GetLowSeqNum();
      // A quick test before the packet scan: if even the lowest number is newer than the last one
      // handed out, no packet of the frame can have been delivered. Numbers are compared only
      // within the same SSRC.
      if (frame->Ssrc() == delivered_ssrc_ && low >= 0 &&
          !IsNewerSequenceNumber(static_cast<uint16_t>(low), delivered_sn_)) {
        for (const auto& p : frame->Session().Packets()) {
          if (IsDeliveredSeqNum(p.sn)) {
            handed_out_number = true;
            break;
          }
        }
      }
      // Either reason is enough to drop the frame: a delivered packet number or a delivered
      // timestamp.
      if (!handed_out_number && !IsDeliveredTimestamp(frame->TimeStamp(), frame->Ssrc())) {
        ++it;
        continue;
      }
      Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB Recycle: Frame ts=%lu is not newer than one handed out",
                 static_cast<unsigned long>(frame->TimeStamp()));
      ReleaseDropped(frame);
      // erase gives the next position; advancing the old iterator after the removal would be
      // invalid.
      it = list->erase(it);
      ++dropped_frame_total_;
    }
  }
}

// ------------------------------------------------------------ continuity

bool JitterBuffer::IsContinuous(const FrameBuffer* frame) const {
  // With nothing decoded and nothing decodable, the oldest frame may start the sequence. This
  // branch does not look at the frame's state, so callers test for kStateComplete beforehand.
  if (last_decoded_state_.IsAwaitingFirstFrame() && decodable_frames_.empty()) {
    if (incomplete_frames_.empty()) return true;
    return !IsNewerTimestamp(frame->TimeStamp(), incomplete_frames_.begin()->first);
  }
  if (decodable_frames_.empty()) return FitsDecodingState(frame, last_decoded_state_);
  const FrameBuffer* last = decodable_frames_.Newest();
  // A frame can only be appended behind the newest decodable one; an older or equal timestamp does
  // not continue the sequence.
  if (!IsNewerTimestamp(frame->TimeStamp(), last->TimeStamp())) return false;
  // The decodable frames will be decoded first, so continuity is judged against the newest of them
  // and not against the last decoded frame.
  DecodingState state;
  state.SetState(last);
  return FitsDecodingState(frame, state);
}

bool JitterBuffer::FitsDecodingState(const FrameBuffer* frame, const DecodingState& state) const {
  const FrameBufferState s = frame->GetState();
  const bool ready = s == kStateComplete || (s == kStateDecodable && accept_decodable_frames_);
  return ready && state.ContinuousFrame(frame);
}

// Expects the given frame to be in the decodable list already and moves the incomplete frames that
// follow on from it. With 10 just added and 20 and 30 complete and continuous, both move in one
// call, because the state advances after each promotion.
void JitterBuffer::PromoteContinuousFrames(FrameBuffer* frame) {
  DecodingState state;
  state.Assign(last_decoded_state_);
  // The relaxed check is used because a complete frame may rightly still be waiting here to be
  // promoted.
  CheckFrameBufferVerbose(true);
  state.SetState(frame);
  FrameList::iterator it = incomplete_frames_.begin();
  while (it != incomplete_frames_.end()) {
    FrameBuffer* candidate = it->second;
    if (IsNewerTimestamp(frame->TimeStamp(), candidate->TimeStamp())) {
      ++it;
      continue;
    }
    if (FitsDecodingState(candidate, state)) {
      decodable_frames_.Add(candidate);
      it = incomplete_frames_.erase(it);
      state.SetState(candidate);
      continue;
    }
    // A gap in the base layer ends the search, since later frames build on it. A frame of a higher
    // temporal layer can be passed over, as frames of lower layers do not refer to it.
    if (candidate->TemporalLayer() <= 0) break;
    ++it;
  }
  CheckFrameBufferVerbose(false);
}

// Checks the rules both lists keep: each key equals its frame's timestamp, timestamps rise,
// decodable frames continue one another, and incomplete frames are newer than decodable ones. It
// changes nothing and, when several rules are broken, reports the one found last. Pass relaxed as
// true in the middle of an operation, when a promotion may still be due.
bool JitterBuffer::CheckFrameBufferVerbose(bool relaxed) const {
  const char* broken = nullptr;
  DecodingState state;
  state.Assign(last_decoded_state_);
  bool have_prev = false;
  uint32_t prev = 0;
  for (const auto& entry : decodable_frames_) {
    const FrameBuffer* frame = entry.second;
    if (entry.first != frame->TimeStamp()) broken = "decodable key";
    if (have_prev && !IsNewerTimestamp(entry.first, prev)) broken = "decodable order";
    if (!state.IsAwaitingFirstFrame() && !state.ContinuousFrame(frame)) broken = "decodable continuity";
    state.SetState(frame);
    prev = entry.first;
    have_prev = true;
  }
  have_prev = false;
  for (const auto& entry : incomplete_frames_) {
    if (entry.first != entry.second->TimeStamp()) broken = "incomplete key";
    if (have_prev && !IsNewerTimestamp(entry.first, prev)) broken = "incomplete order";
    prev = entry.first;
    have_prev = true;
  }
  // A complete frame waits in the incomplete list only while it does not
  // continue the sequence.
  if (!relaxed && !incomplete_frames_.empty() && incomplete_frames_.Oldest()->GetState() == kStateComplete &&
      IsContinuous(incomplete_frames_.Oldest())) {
    broken = "continuous complete frame not promoted";
  }
  // Both lists are in timestamp order, so comparing the oldest incomplete with the newest
  // decodable frame covers every pair.
  if (!decodable_frames_.empty() && !incomplete_frames_.empty() &&
      !IsNewerTimestamp(incomplete_frames_.begin()->first, decodable_frames_.rbegin()->first)) {
    broken = "lists overlap";
  }
  if (!last_decoded_state_.IsAwaitingFirstFrame()) {
    // The list whose frames are decoded next supplies the oldest waiting frame, which must be
    // newer than the one last decoded.
    const FrameList& front = decodable_frames_.empty() ? incomplete_frames_ : decodable_frames_;
    if (!front.empty() && !IsNewerTimestamp(front.begin()->first, last_decoded_state_.time_stamp())) {
      broken = "frame not newer than the decoded one";
    }
  }
  if (broken == nullptr) return true;
  Trace::Add(kTraceError, kTraceVideoCoding, TraceId(), "JB: frame list check failed: %s", broken);
#ifdef MT_JB_STRICT_INVARIANTS
  abort();
#endif
  return false;
}

}  // namespace webrtc
