#pragma once
// The receive-side front of the video coding module: owns one jitter
// buffer, shares a VCMTiming with its module, inserts received packets and
// hands out the next frame to decode at the right moment. When playout has
// fallen more than the maximum video delay behind it flushes the jitter
// buffer and resets the timing.
//
// A dual (non-master) receiver stays passive while the master decodes
// cleanly, takes a copy of the master's jitter buffer when the master is
// about to decode a frame that may corrupt its decoder state, and returns
// to passive once the master has caught up.
//
// The lock is recursive and guards the state, the maximum video delay and
// the calls it wraps; FrameForDecoding, InsertPacket and the statistics
// rely on the jitter buffer's and the timing's own locks. Lock order: the
// receiver, then the jitter buffer or the timing. FrameForDecoding blocks
// the calling decode thread in the jitter buffer and on the render wait
// event; the destructor sets the event so that a waiter returns.

#include <cstdint>
#include <memory>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "kit/event.h"
#include "modules/video_coding/main/source/jitter_buffer.h"
#include "modules/video_coding/main/source/timing.h"

namespace webrtc {

// Results of the video coding module's receive operations.
constexpr int32_t kVcmOk = 0;
constexpr int32_t kVcmFlushIndicator = 4;
constexpr int32_t kVcmJitterBufferError = -9;

// CopyNackList's answers.
enum VCMNackStatus : int32_t {
  kNackOk = 0,
  kNackNeedMoreMemory = 1,   // the list is longer than the caller's array
  kNackKeyFrameRequest = 2,  // list copied, and a key frame should be asked for
};

// Counts of received frames.
struct VCMFrameCount {
  uint32_t numKeyFrames = 0;
  uint32_t numDeltaFrames = 0;
};

enum VCMReceiverState : int32_t {
  kActive = 0,                // decodes on its own
  kPassive = 1,               // dual receiver idle
  kWaitForPrimaryDecode = 2,  // dual receiver caught up, waits for the master's next clean frame
};

// NACK modes of the jitter buffer.
constexpr int32_t kNackModeUnlimited = 0;
constexpr int32_t kNackModeOff = 1;

class VCMFrameReceiver {
 public:
  static constexpr int32_t kMaxVideoDelayMs = 2000;
  static constexpr int32_t kMaxMinimumDelayMs = 10000;

  // timing, clock and event factory are borrowed; timing and clock must
  // outlive the receiver.
  VCMFrameReceiver(VCMTiming* timing, Clock* clock, EventFactory* event_factory, int32_t vcm_id,
                   int32_t receiver_id, bool master);
  ~VCMFrameReceiver();
  VCMFrameReceiver(const VCMFrameReceiver&) = delete;
  VCMFrameReceiver& operator=(const VCMFrameReceiver&) = delete;

  // Starts the jitter buffer (flushes it when it runs); the master becomes
  // kActive, the dual receiver kPassive.
  void Reset();
  // Reset; the dual receiver also switches NACK off. Always 0.
  int32_t Init();
  // The dual receiver also returns to kPassive.
  void SetNackMode(int32_t mode, int32_t low_rtt_nack_threshold_ms, int32_t high_rtt_nack_threshold_ms);
  void SetNackSettings(uint64_t max_nack_list_size, int32_t max_packet_age_to_nack,
                       int32_t max_incomplete_time_ms);
  void SetRtt(uint32_t rtt_ms);

  // kVcmOk (inserted or not taken), kVcmFlushIndicator (the jitter buffer
  // flushed itself) or kVcmJitterBufferError. The frame sizes have no
  // effect.
  int32_t InsertPacket(const VCMVideoPacket& packet, uint16_t frame_width, uint16_t frame_height);

  // The next frame to decode, or null. Waits up to max_wait_ms for a
  // complete frame, else takes a frame that may be decoded incomplete.
  // render_timing clear: the receiver paces decoding itself and waits until
  // the frame is due (when the wait fits in the time left; else it waits
  // max_wait_ms and answers null). dual: the dual receiver (or null), kept
  // in step with this master.
  VCMEncodedFrame* FrameForDecoding(uint16_t max_wait_ms, int64_t& next_render_time_ms,
                                    bool render_timing, VCMFrameReceiver* dual);
  void ReturnFrame(VCMEncodedFrame* frame);

  // Both outputs are required.
  void ReceiveStatistics(uint32_t* bitrate, uint32_t* framerate);
  void ReceivedFrameCount(VCMFrameCount* frame_count) const;
  uint32_t DiscardedPacketCount() const;

  // Copies the NACK list into nack_list (room for size entries).
  VCMNackStatus CopyNackList(uint16_t* nack_list, int32_t size, int32_t* length);

  VCMReceiverState CurrentState() const;
  void UpdateState(VCMReceiverState new_state);
  int32_t CurrentNackMode() const;
  void CopyJitterBufferFrom(const VCMFrameReceiver& other);
  // Run on the dual receiver with the frame the master just extracted.
  void FollowPrimaryFrame(const VCMEncodedFrame* frame);
  // Whether the dual receiver's frame reaches this master's decoded
  // position; then the dual receiver waits for the master's next clean
  // frame.
  bool IsDualCaughtUp(const VCMEncodedFrame* dual_frame, VCMFrameReceiver& dual) const;
  void SetDecodeErrors(bool enable);
  // 0, or -1 (nothing changed) outside 0..10000 ms.
  int32_t SetMinimumDelay(int32_t desired_delay_ms);
  // The render-time span of the complete frames waiting in the buffer.
  int32_t BufferedDurationMs();

  int32_t MaxVideoDelayMs() const;
  bool IsMaster() const { return master_; }

 private:
  int32_t TraceId() const;

  std::unique_ptr<CriticalSectionWrapper> lock_;
  const int32_t vcm_id_;
  Clock* const clock_;
  const int32_t receiver_id_;
  const bool master_;
  JitterBuffer jitter_buffer_;
  VCMTiming* const timing_;
  std::unique_ptr<EventWrapper> render_wait_event_;
  VCMReceiverState state_ = kPassive;
  int32_t max_video_delay_ms_ = kMaxVideoDelayMs;
};

}  // namespace webrtc
