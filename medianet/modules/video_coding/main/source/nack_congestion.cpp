/*
 * Watches the list of missing packets on each poll and decides when asking for retransmission no
 * longer helps. NackCongestionControl is a state machine: Off passes lists through, Probe follows
 * one packet of a consecutive run to see whether retries bring it in, and On suppresses the list
 * for a number of polls. A very large list leads to On from each of these states. The result is
 * true exactly when the state after the call is not Off. Timers count polls, not milliseconds, so
 * their length depends on how often the caller polls.
 */
#include "modules/video_coding/main/source/nack_congestion.h"

#include "kit/trace.h"

namespace webrtc {

namespace nack_congestion_cc {

constexpr uint32_t kTraceRunAbove = 10;
// A probe entered from On starts with its timer at 3, so a run that outlives suppression needs
// fewer further polls to be declared failed than one whose timer starts at 1.
constexpr uint16_t kProbeTimerFromOn = 3;

}  // namespace nack_congestion_cc

NackCongestion::NackCongestion(int32_t trace_id) : trace_id_(trace_id) {}

void NackCongestion::Reset() {
  state_ = kNackCongestOff;
  probe_seq_num_ = 0;
  probe_timer_ = 0;
  suppress_timer_ = 0;
}

// The limit itself is still accepted; only a longer list counts as very large.
bool NackCongestion::VeryLargeNackList(const NackList& list) const {
  if (list.size() <= kVeryLargeNackList) return false;
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB Congest: Found very large NACK list");
  Trace::Add(kTraceWarning, kTraceVideoCoding, trace_id_, "JB Congest: Found very large NACK list");
  return true;
}

// Walks the entries in list order and stops as soon as a run of kConsecutiveRun adjacent numbers
// is complete; a gap starts the count again at 1. If the required run were 3, the entries 10, 11,
// 20, 21, 22 would give candidate 22.
bool NackCongestion::ConsecutiveNackList(const NackList& list, uint16_t* candidate) const {
  uint32_t run = 0;
  uint16_t last = 0;
  for (const auto& [seq_num, entry] : list.entries()) {
    if (run >= kConsecutiveRun) break;
    if (run == 0) {
      run = 1;
    } else if (static_cast<int32_t>(seq_num) - static_cast<int32_t>(last) == 1) {
      ++run;
    } else {
      run = 1;
    }
    last = seq_num;
  }
  if (run > nack_congestion_cc::kTraceRunAbove) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "ConsecutiveNackList: count=%d", static_cast<int>(run));
  }
  if (run >= kConsecutiveRun) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB Congest: Found consecutive NACK list");
    if (candidate != nullptr) *candidate = last;
    return true;
  }
  // 0 is also a valid sequence number, so callers must go by the return value and not by the
  // candidate.
  if (candidate != nullptr) *candidate = 0;
  return false;
}

// The caller's action replaces the plain clearing: when it is set, the list is not cleared here.
void NackCongestion::Suppress(NackList* list, const NackCongestionActions& actions) {
  if (actions.suppress_nack_list) {
    actions.suppress_nack_list();
  } else {
    list->Clear();
  }
}

// The size test comes first in each state because it needs no probing.
bool NackCongestion::NackCongestionControl(NackList* list, uint8_t rtx_retry_count, uint8_t rtt_wait_nack_count,
                                           const NackCongestionActions& actions) {
  uint16_t candidate = 0;
  switch (state_) {
    case kNackCongestOff:
      if (VeryLargeNackList(*list)) {
        Suppress(list, actions);
        state_ = kNackCongestOn;
        Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB Congest: kNackCongestOff -> kNackCongestOn");
        return true;
      }
      if (ConsecutiveNackList(*list, &candidate)) {
        probe_seq_num_ = candidate;
        state_ = kNackCongestProbe;
        Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_,
                   "JB Congest: kNackCongestOff -> kNackCongestProbe. Probe SN %u", static_cast<unsigned>(probe_seq_num_));
        return true;
      }
      return false;

    case kNackCongestProbe: {
      if (VeryLargeNackList(*list)) {
        probe_seq_num_ = 0;
        probe_timer_ = 0;
        Suppress(list, actions);
        state_ = kNackCongestOn;
        Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB Congest: kNackCongestProbe -> kNackCongestOn");
        return true;
      }
      if (!ConsecutiveNackList(*list, &candidate)) {
        probe_seq_num_ = 0;
        probe_timer_ = 0;
        state_ = kNackCongestOff;
        Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB Congest: kNackCongestProbe -> kNackCongestOff");
        return false;
      }
      // A different end of the run means the list has moved on since the last poll, so the new
      // packet is followed with a fresh timer.
      if (candidate != probe_seq_num_) {
        probe_seq_num_ = candidate;
        probe_timer_ = 0;
        Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB Congest: kNackCongestProbe. Probe SN %u",
                   static_cast<unsigned>(probe_seq_num_));
        return true;
      }
      // With too few retransmission retries so far, a missing packet proves nothing yet, and the
      // probe is given up.
      if (rtx_retry_count < kMinProbeRetryCount) {
        probe_seq_num_ = 0;
        probe_timer_ = 0;
        state_ = kNackCongestOff;
        Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_,
                   "JB Congest: kNackCongestProbe -> kNackCongestOff. RtxRetryCount %u",
                   static_cast<unsigned>(rtx_retry_count));
        return false;
      }
      const auto probe = list->entries().find(probe_seq_num_);
      const uint8_t probe_nacks = probe != list->entries().end() ? probe->second.nack_count : 0;
      // The probed packet has not been requested often enough for an answer to be due. Setting the
      // timer to 1 on each such poll, even over a higher start value, makes the countdown begin
      // only after this wait.
      if (probe_nacks <= rtt_wait_nack_count) {
        probe_timer_ = 1;
        Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB Congest: kNackCongestProbe. Wait for one Jitter+RTT");
        return true;
      }
      // With the timer at 1, kProbeTimerLimit - 2 polls pass here and the next one falls through
      // to the failure below.
      if (probe_timer_ + 1 < kProbeTimerLimit) {
        ++probe_timer_;
        Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB Congest: kNackCongestProbe. Probe timer %u",
                   static_cast<unsigned>(probe_timer_));
        return true;
      }
      probe_seq_num_ = 0;
      probe_timer_ = 0;
      // Retransmission has failed, so the caller is asked to go back to the last key frame. The
      // move to On happens even when no action is set.
      if (actions.drop_to_last_key_frame) actions.drop_to_last_key_frame();
      state_ = kNackCongestOn;
      Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB Congest: kNackCongestProbe -> kNackCongestOn");
      Trace::Add(kTraceWarning, kTraceVideoCoding, trace_id_, "JB Congest: Consecutive NACK list retransmit fail");
      return true;
    }

    case kNackCongestOn:
      // Counted before the tests, so after entry with the timer at 0 the first kSuppressPolls - 1
      // polls suppress and the next one examines the list again. A very large list restarts the
      // count.
      ++suppress_timer_;
      if (VeryLargeNackList(*list)) {
        suppress_timer_ = 0;
        Suppress(list, actions);
        Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB Congest: kNackCongestOn. Very large NACK list");
        return true;
      }
      if (suppress_timer_ < kSuppressPolls) {
        Suppress(list, actions);
        Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB Congest: kNackCongestOn. Suppress timer %u",
                   static_cast<unsigned>(suppress_timer_));
        return true;
      }
      // The suppression time is over: a run that is still there goes back to probing, otherwise
      // normal requests resume.
      if (ConsecutiveNackList(*list, &candidate)) {
        suppress_timer_ = 0;
        probe_seq_num_ = candidate;
        probe_timer_ = nack_congestion_cc::kProbeTimerFromOn;
        state_ = kNackCongestProbe;
        Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_,
                   "JB Congest: kNackCongestOn -> kNackCongestProbe. Probe SN %u", static_cast<unsigned>(probe_seq_num_));
        return true;
      }
      suppress_timer_ = 0;
      state_ = kNackCongestOff;
      Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB Congest: kNackCongestOn -> kNackCongestOff");
      return false;
  }

  // A state outside the three: start over from Off.
  Trace::Add(kTraceError, kTraceVideoCoding, trace_id_, "JB Congest: invalid state %d", static_cast<int>(state_));
  Reset();
  return false;
}

}  // namespace webrtc
