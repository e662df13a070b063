#pragma once
// The receive-side frame store of the video coding module.
//
// Packets enter through InsertPacket and are assembled into FrameBuffers
// drawn from a pool the buffer owns (at most 122 frames, never freed while
// the buffer lives). A frame that holds packets sits in exactly one of two
// lists ordered by RTP timestamp (wrap-around order, oldest first):
// decodable_frames_ (complete frames that continue the decoded sequence)
// and incomplete_frames_ (every other frame). The decoder side asks for the
// next timestamp, extracts the frame (it moves to kStateDecoding and leaves
// both lists) and gives it back with ReturnFrame.
//
// One recursive lock serializes the receive path, the decoder side and the
// control side; internal calls re-enter it. frame_ready_event_ is set when
// a frame enters decodable_frames_, packet_event_ when a packet starts or
// completes a frame. NextCompleteTimestamp waits on the first with the lock
// released; Stop sets both.

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "kit/event.h"
#include "modules/video_coding/main/source/jitter_buffer_common.h"

namespace webrtc {

// Timestamp order of the frame lists: a before b when b is newer than a.
struct TimestampLessThan {
  bool operator()(uint32_t a, uint32_t b) const {
    return a != b && static_cast<uint32_t>(b - a) < 0x80000000u;
  }
};

// The newer of two sequence numbers in wrap-around order; b when they are
// equal or exactly half the range apart.
uint16_t rtp_seq_latest(uint16_t a, uint16_t b);

// The low 32 bits, for millisecond times in 32-bit trace fields.
uint32_t LowWord32(int64_t value);

// An ordered map timestamp -> frame (the frames belong to the pool).
class FrameList : public std::map<uint32_t, FrameBuffer*, TimestampLessThan> {
 public:
  FrameList(int32_t trace_module_id, int32_t trace_receiver_id);
  virtual ~FrameList();

  void Add(FrameBuffer* frame);
  FrameBuffer* Lookup(uint32_t timestamp) const;
  FrameBuffer* Take(uint32_t timestamp);
  FrameBuffer* TakeOldest();
  FrameBuffer* Oldest() const { return begin()->second; }
  FrameBuffer* Newest() const { return rbegin()->second; }

  // Drops at least one frame, then every frame up to the next key frame;
  // *key_position is the key frame's position or end().
  int DropUntilKeyFrame(iterator* key_position);
  bool DropBeforeLastKeyFrame();
  void DropAll();
  int CleanUpOldOrEmptyFrames(DecodingState* decoding_state);

  void SetTraceIds(int32_t module_id, int32_t receiver_id) {
    trace_module_id_ = module_id;
    trace_receiver_id_ = receiver_id;
  }

 private:
  int32_t TraceId() const;
  void TraceRecycle(const char* what, const FrameBuffer* frame) const;

  int32_t trace_module_id_;
  int32_t trace_receiver_id_;
};

// Results of JitterBuffer::InsertPacket beyond the frame's own InsertResult.
enum JitterBufferInsertResult : int32_t {
  kInsertNoFrame = -4,  // the value of kInsertFrameFreed
  kInsertFlushed = -3,
  kInsertNewFrame = 2,
};

class JitterBuffer {
 public:
  static constexpr int kMaxFramePool = 122;
  static constexpr int kStartFramePool = 6;
  // The buffer keeps the newest frame it handed out for decoding (its
  // timestamp and SSRC) and the numbers of the frames handed out. Unlike
  // the decoding state this outlives Flush and recycling (Start and
  // ForgetDelivered forget it): a packet of that SSRC with a number handed
  // out, or stamped before the newest frame handed out, never makes a frame
  // (only padding after that frame, its timestamp with new numbers, goes on
  // to the decoding state), so a frame is handed out once and never after a
  // newer one, whatever a peer sends (a resent copy, a copy with another
  // timestamp, a crafted packet with an old timestamp). A new frame more
  // than kDeliveredWindow ahead in its timestamp (plus the time since the
  // newest frame went out) is refused too: it would wait at the end of the
  // lists and, once handed out, hold back the whole stream.
  // A stream of the same SSRC that really jumps (its timestamps back, or
  // far ahead) shows it by kRestartRun such packets in a row that follow
  // each other over more than one frame, with no packet taken in between:
  // the buffer then forgets the frames handed out and starts afresh (a new
  // sender normally comes with a new SSRC, which needs none of this).
  // Copies of numbers handed out never count for that, nor a run within one
  // frame (late resends of a frame given up).
  static constexpr uint32_t kDeliveredWindow = 90 * 30000;  // 30 s at 90 kHz
  static constexpr uint32_t kRestartRun = 61;
  // The largest timestamp step between two packets of such a run.
  static constexpr uint32_t kRestartStep = 90 * 1000;

  JitterBuffer(Clock* clock, EventFactory* event_factory, int32_t trace_module_id,
               int32_t trace_receiver_id, bool primary);
  virtual ~JitterBuffer();
  JitterBuffer(const JitterBuffer&) = delete;
  JitterBuffer& operator=(const JitterBuffer&) = delete;

  // Lifecycle.
  void Start();
  void Stop();
  bool IsStarted() const;
  void Flush();
  // Forgets the newest frame handed out (Flush keeps it): for an owner
  // that starts the stream over.
  void ForgetDelivered();
  void SoftReset();
  void CopyFrom(const JitterBuffer& rhs);
  void SignalFrameEvent();
  bool AwaitingKeyFrameCompletion() const;
  uint16_t SmoothedRtxRttMs() const;
  bool PeerTagsNothing() const { return !peer_tags_rtx_ && !peer_tags_key_frames_; }

  // Owner's setters (one line each, under the lock).
  void SetDecodeWithErrors(bool enable);
  void SetRemoteSsrc(uint32_t ssrc);
  uint32_t RemoteSsrc() const;

  // Packet insertion.
  int32_t InsertPacket(const VideoPacket& packet, bool* retransmitted,
                       int64_t* last_non_rtx_arrival_ms = nullptr);

  // Extraction.
  void Lock() const { lock_->Enter(); }
  void Unlock() const { lock_->Leave(); }
  bool NextCompleteTimestamp(uint32_t max_wait_ms, uint32_t* timestamp);
  bool NextMaybeIncompleteTimestamp(uint32_t* timestamp);
  VCMEncodedFrame* ExtractAndSetDecode(uint32_t timestamp, bool timing_settled = true,
                                       uint32_t render_delay_ms = 0, uint64_t render_time_ms = 0,
                                       uint64_t now_ms = 0);
  VCMEncodedFrame* ExtractAndSetDecodeWithDejitter(uint32_t* timestamp);
  bool IsSequenceIntact();
  bool HasKeyFrame() const;
  bool HasCompleteKeyFrame() const;
  bool HasKeyFrameWithSuccessor() const;
  // Nothing decodable, something incomplete, and the first incomplete
  // frame is a key frame.
  bool IncompleteKeyFrameAtHead() const;
  int BufferedFrameCount() const;

  // Pool.
  void ReturnFrame(VCMEncodedFrame* frame);
  void ReleaseIncompleteFrame(VCMEncodedFrame* frame);
  int64_t LastPacketTime(const VCMEncodedFrame* frame, bool* retransmitted) const;

  // Timestamp fixing.
  void EnableFixTimestamp(bool enable);
  bool IsFixingTimestamps() const;

  // Jitter estimate and render adjustment.
  uint32_t JitterEstimateMs(int32_t trace_level, bool with_adjustment);
  // The estimator's own estimate for the buffer's retransmission settings,
  // without the render adjustment and the buffer's status lines.
  int32_t EstimatedJitter();
  void SetRoundTripMs(uint32_t rtt_ms);
  void SetJitterPeakHold(bool hold);
  uint32_t FilteredRoundTripMs() const;

  // Statistics and status.
  void FrameStatistics(uint32_t* received_delta_frames, uint32_t* received_key_frames) const;
  void IncomingRateStatistics(uint32_t* framerate, uint32_t* bitrate);
  uint32_t UndecodablePackets() const;
  uint32_t LatePacketCount() const;
  // Packets refused as copies of frames already handed out (counted in
  // LatePacketCount too).
  uint32_t DeliveredCopyCount() const;
  // Packets refused as not the stream's: a number another frame (another
  // timestamp) holds, or a new frame far ahead of the newest handed out.
  uint32_t ForeignPacketCount() const;
  uint32_t DroppedFrameTotal() const;
  uint32_t LastDecodedTimestamp() const;
  void DecodableTimestampRange(uint32_t* first, uint32_t* last);
  uint32_t BufferedTimestampSpan() const;
  int FrameListSize() const;
  int IncompleteListSize() const;
  uint32_t PoolBufferBytes() const;
  // The payload bytes of the frames in the two lists.
  int32_t BufferedBytes() const;
  int FramePoolSize() const;
  void LogPoolStatus() const;
  void SetPeerTagsRtx(bool tagged);

  // NACK list and settings.
  void SetNackMode(int32_t mode, int32_t low_rtt_nack_threshold_ms, int32_t high_rtt_nack_threshold_ms);
  void SetNackSettings(uint64_t max_nack_list_size, int32_t max_packet_age_to_nack,
                       int32_t max_incomplete_time_ms);
  int32_t NackMode() const;
  void GetNackList(std::vector<uint16_t>* nack_list, bool* request_key_frame);
  size_t NackListSize() const;

  // Retransmission bookkeeping (owner side).
  void SetRtxRetryCount(uint8_t count);
  void UpdateLossRate(float fraction);
  uint8_t RtxRetryCount() const;
  bool RtxWaitRtt() const;
  uint8_t RttWaitNackCount() const;
  bool RtxWaitReorder() const { return rtx_wait_.RtxWaitReorder(); }
  // Whether the playout delay holds the retransmission rounds: NACK on and a
  // number requested by the NACK list within the last kRtxAllowanceHoldMs.
  // A stream that has lost nothing is not held back for repairs it never
  // needs (on a clean link the rounds were two thirds of the delay).
  bool RtxAllowanceOn() const;
  static constexpr int64_t kRtxAllowanceHoldMs = 60000;

  // Frame-list invariants: false (and an error trace) on a violation; a
  // build with MT_JB_STRICT_INVARIANTS stops on it.
  bool CheckFrameBufferVerbose(bool relaxed) const;

 private:
  friend class JitterBufferTestPeer;

  int32_t TraceId() const;

  // Pool.
  int32_t GetFrame(const VideoPacket& packet, FrameBuffer** frame);
  FrameBuffer* GetEmptyFrame();
  void CheckEmptyFrame(const FrameBuffer* frame) const;
  bool RecycleFramesUntilKeyFrame();
  void RepairListsAfterRecycle();
  void DropFramesBehindDecodable();

  // Insertion.
  bool IsOldPacket(const VideoPacket& packet) const;
  // The packet is a copy of one handed out (its number), or stamped before
  // the newest frame handed out while the decoding state no longer turns
  // it away as late.
  bool IsDeliveredCopy(const VideoPacket& packet) const;
  bool IsDeliveredTimestamp(uint32_t timestamp, uint32_t ssrc) const;
  // A new frame this far ahead of the newest handed out is not the
  // stream's (kDeliveredWindow).
  bool IsFarAhead(uint32_t timestamp, int64_t now_ms) const;
  // A listed frame, not of the packet's timestamp, holds the number.
  FrameBuffer* FrameHoldingSeqNum(uint16_t seq_num, uint32_t timestamp) const;
  // The numbers of the frames handed out (the newest half of the number
  // space behind the newest of them).
  bool IsDeliveredSeqNum(uint16_t seq_num) const;
  void MarkDeliveredSeqNum(uint16_t seq_num);
  // A refused or late packet continues a run that shows a restart of the
  // stream.
  bool ContinuesRestartRun(const VideoPacket& packet);
  void TraceRestart(const VideoPacket& packet);
  // How far a timestamp lies from the newest handed out, either way.
  uint32_t TimestampDistance(uint32_t timestamp) const;
  void NoteDelivered(const FrameBuffer* frame);
  void DropDeliveredFrames();
  void UpdateFrameState(FrameBuffer* frame);
  bool IsRetransmission(const VideoPacket& packet) const;

  // Frame edges.
  bool FindPrecedingSeqNum(const VideoPacket& packet, uint16_t* seq_num) const;
  void InferFirstPacket(const VideoPacket& packet, FrameBuffer* frame, int32_t* result);
  void InferNextFrameStart(const VideoPacket& packet, bool new_frame);
  void InferFrameEdges(const VideoPacket& packet, FrameBuffer* frame, int32_t* result);
  void CheckFirstIncompleteKeyFrame(const VideoPacket& packet, FrameBuffer* frame, int32_t* result);
  void MoveToDecodable(FrameBuffer* frame, bool promote);

  // Extraction.
  FrameBuffer* HeadFrame() const;
  void DropLateFrames();
  void VerifyAndSetPreviousFrameLost(FrameBuffer* frame);
  void ReportFrameToEstimator(FrameBuffer* frame, bool incomplete);
  void FeedFrameDelay(int64_t wall_clock_ms, uint32_t timestamp, uint32_t size, bool incomplete);
  uint32_t ReportedTimestamp(FrameBuffer* head);
  VCMEncodedFrame* ExtractAndSetDecodeWithRateControl(FrameBuffer* frame, bool fast);
  void ResetRateControl();

  // Continuity.
  bool IsContinuous(const FrameBuffer* frame) const;
  bool FitsDecodingState(const FrameBuffer* frame, const DecodingState& state) const;
  void PromoteContinuousFrames(FrameBuffer* frame);

  // Timestamp fixing.
  void ResetTimestampFixing();
  void DetectTimestampFixing(FrameBuffer* frame, bool continuous);
  uint32_t FixHeadFrameTs(bool continuous);
  void CountExtractedFrame(bool continuous);
  void DetectSmallTimestampStep(FrameBuffer* frame, bool continuous);
  void DetectLowFrameRate(FrameBuffer* frame, bool continuous);
  uint32_t SmallStepFixedTimestamp(bool continuous);
  uint32_t LowRateFixedTimestamp(bool continuous);

  // The estimator's answer for the buffer's retransmission settings (lock
  // held).
  uint32_t EstimatorJitterMs(int32_t trace_level);

  // Render adjustment.
  void UpdateRenderAdjustment(FrameBuffer* frame, bool incomplete, bool timing_settled,
                              uint32_t render_delay_ms, uint64_t render_time_ms, uint64_t now_ms);
  void UpdateAdjustSample(const VideoPacket& packet);
  void ClearAdjustSample();
  void ResetRenderAdjustment();

  // NACK list, congestion and retransmission bookkeeping.
  bool UpdateMissingSequenceNumbers(uint16_t seq_num, int64_t now_ms, int32_t fec_recovered);
  void DropPacketsFromNackList(uint16_t last_seq_num);
  uint16_t EstimatedLowSequenceNumber(const FrameBuffer* frame) const;
  int32_t NonContinuousOrIncompleteDuration() const;
  bool NackCongestionControl();
  void SuppressNackList();
  void DropToLastKeyFrame();
  void ResetRtx();
  void UpdateRtxRetryCount(bool from_incomplete, const FrameBuffer* frame, int64_t now_ms);
  void CountAnsweredDuplicate(uint16_t seq_num);
  void UpdateRtxRtt(const FrameBuffer* frame);

  // Dejitter state.
  void ResetDejitter();

  int32_t trace_module_id_;
  int32_t trace_receiver_id_;
  Clock* time_source_;
  bool started_ = false;
  CriticalSectionWrapper* lock_;
  bool primary_;
  EventWrapper* frame_ready_event_;
  EventWrapper* packet_event_;
  int32_t frame_pool_size_ = kStartFramePool;
  FrameBuffer* frame_pool_[kMaxFramePool] = {};
  FrameList decodable_frames_;
  FrameList incomplete_frames_;
  DecodingState last_decoded_state_;
  bool awaiting_first_packet_ = true;
  uint32_t undecodable_packet_count_ = 0;
  // key (3), delta (4), kind 5, kind 6, empty (0).
  uint32_t frame_type_counts_[5] = {};
  uint32_t incoming_frame_count_ = 0;
  uint32_t incoming_frame_rate_ = 0;
  int64_t incoming_rate_time_ms_ = 0;
  uint32_t incoming_bits_ = 0;
  uint32_t incoming_bit_rate_ = 0;
  uint32_t incoming_rtx_bits_ = 0;
  uint32_t incoming_rtx_bit_rate_ = 0;
  uint32_t incoming_dup_bits_ = 0;
  uint32_t incoming_dup_bit_rate_ = 0;
  uint32_t incoming_late_bits_ = 0;
  uint32_t incoming_late_bit_rate_ = 0;
  uint32_t dropped_frame_total_ = 0;
  uint32_t late_packet_run_ = 0;
  uint32_t late_media_packet_total_ = 0;

  // The newest frame handed out for decoding: its timestamp, the newest
  // sequence number handed out and its SSRC (kDeliveredWindow above), and
  // one bit for each number handed out within the half of the number space
  // behind that newest one (older bits are cleared as it moves on).
  bool delivered_known_ = false;
  uint32_t delivered_ts_ = 0;
  int64_t delivered_ms_ = 0;  // the clock when it went out
  uint16_t delivered_sn_ = 0;
  uint32_t delivered_ssrc_ = 0;
  std::vector<uint64_t> delivered_seq_bits_ = std::vector<uint64_t>(65536 / 64, 0);
  uint32_t delivered_copy_total_ = 0;
  uint32_t foreign_packet_total_ = 0;
  // The run of refused or late packets that may show a restart: its
  // length, its first timestamp and its last packet's number and timestamp.
  uint32_t restart_run_ = 0;
  uint16_t restart_last_sn_ = 0;
  uint32_t restart_first_ts_ = 0;
  uint32_t restart_last_ts_ = 0;
  JitterEstimator jitter_estimator_;
  InterFrameDelay frame_delay_;
  uint32_t round_trip_ms_ = 200;
  // Clock time of the last poll that requested numbers; -1: none yet.
  int64_t last_nack_request_ms_ = -1;

  // Render adjustment.
  uint32_t render_adjust_ms_ = 0;
  uint64_t render_adjust_refresh_ms_ = 0;
  uint32_t render_adjust_min_ms_ = 0;
  uint32_t adjust_sample_timestamp_ = 0;
  uint32_t adjust_sample_render_delay_ms_ = 0;
  uint64_t adjust_sample_render_ms_ = 0;
  uint64_t adjust_sample_latest_ms_ = 0;
  std::set<uint16_t> adjust_sample_seq_nums_;

  NackList nack_list_;
  uint16_t newest_seq_num_ = 0;
  bool peer_tags_rtx_ = false;
  bool before_first_decode_ = true;
  bool peer_tags_key_frames_ = false;
  bool accept_decodable_frames_ = false;

  // Timestamp fixing.
  bool fix_timestamp_enabled_ = false;
  uint64_t extracted_frame_count_ = 0;
  bool small_step_fixing_ = false;
  uint32_t small_step_first_timestamp_ = 0;
  bool low_rate_fixing_ = false;
  bool step_3600_candidate_ = true;
  bool low_rate_candidate_ = true;
  int64_t low_rate_window_start_ms_ = 0;
  uint32_t low_rate_last_timestamp_ = 0;
  uint16_t low_rate_window_steps_ = 0;
  uint16_t low_rate_windows_ = 0;
  uint32_t low_rate_pace_ = 0;
  uint32_t low_rate_start_frame_ = 0;
  uint32_t low_rate_start_timestamp_ = 0;
  bool low_rate_memo_valid_ = false;
  uint64_t low_rate_memo_distance_ = 0;
  uint32_t low_rate_memo_timestamp_ = 0;

  NackCongestion nack_congestion_;
  RtxWait rtx_wait_;

  uint32_t remote_ssrc_ = 0;

  RtxRttSmoother rtx_rtt_;

  // Dejitter and rate control.
  bool dejitter_buffering_ = false;
  uint32_t ratecontrol_first_timestamp_ = 0;
  uint64_t ratecontrol_first_ms_ = 0;
  uint64_t ratecontrol_wrap_count_ = 0;
  uint32_t ratecontrol_last_ts_ = 0;
  uint64_t ratecontrol_last_ms_ = 0;
};

}  // namespace webrtc
