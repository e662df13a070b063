#pragma once
// NACK congestion control of the video jitter buffer: a small state machine
// stepped on every poll of the NACK list. A very large list, or a long run
// of consecutive missing numbers whose retransmission does not get through,
// counts as congestion; while congested the incomplete frames are dropped
// and the list emptied on every poll, so nothing is requested. Its timers
// count polls, not milliseconds.
// The frame work comes in as callbacks. Not locked: the jitter buffer calls
// it under its lock.

#include <cstdint>
#include <functional>

#include "modules/video_coding/main/source/nack_list.h"

namespace webrtc {

// One state of the NACK congestion state machine.
enum NackCongestionState : int32_t {
  kNackCongestProbe = 0,
  kNackCongestOff = 1,
  kNackCongestOn = 2,
};

// What the machine asks of the jitter buffer's frames.
struct NackCongestionActions {
  // Drops every incomplete frame and empties the NACK list.
  std::function<void()> suppress_nack_list;
  // Gives up on the frames before the last key frame (and trims the list).
  std::function<void()> drop_to_last_key_frame;
};

class NackCongestion {
 public:
  static constexpr size_t kVeryLargeNackList = 300;
  static constexpr uint32_t kConsecutiveRun = 100;
  static constexpr uint16_t kProbeTimerLimit = 6;
  static constexpr uint16_t kSuppressPolls = 150;
  static constexpr uint8_t kMinProbeRetryCount = 5;

  explicit NackCongestion(int32_t trace_id);

  // Start and Flush: state Off, timers and probe number 0.
  void Reset();

  // One step; true while the path counts as congested or is being probed.
  // A state outside the three is put back to Off (traced as an error).
  bool NackCongestionControl(NackList* list, uint8_t rtx_retry_count,
                             uint8_t rtt_wait_nack_count, const NackCongestionActions& actions);

  // More than 300 listed numbers.
  bool VeryLargeNackList(const NackList& list) const;
  // A run of 100 consecutive numbers (plain numeric order) from the oldest;
  // *candidate is its 100th number, else 0.
  bool ConsecutiveNackList(const NackList& list, uint16_t* candidate) const;

  NackCongestionState state() const { return state_; }
  uint16_t probe_seq_num() const { return probe_seq_num_; }
  uint16_t probe_timer() const { return probe_timer_; }
  uint16_t suppress_timer() const { return suppress_timer_; }
  // For tests and CopyFrom.
  void set_state_for_test(NackCongestionState state) { state_ = state; }

 private:
  void Suppress(NackList* list, const NackCongestionActions& actions);

  int32_t trace_id_;
  NackCongestionState state_ = kNackCongestOff;
  uint16_t probe_seq_num_ = 0;
  uint16_t probe_timer_ = 0;
  uint16_t suppress_timer_ = 0;
};

}  // namespace webrtc
