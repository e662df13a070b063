/*
 * Adapts the number of times a missing packet is requested to the loss seen. UpdateRtxRetryCount
 * drives it: an incomplete frame can raise the count through CollectExhausted and
 * IncreaseRetryCount, while other calls may lower it at intervals, using CheckAnsweredNacks and
 * the smoothed loss rate. AddAnsweredNack and CountAnsweredDuplicate fill the table of answered
 * requests that this check consumes. A change of the count stamps its time and mode and pushes the
 * next check back.
 */
#include "modules/video_coding/main/source/rtx_wait.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/trace.h"

namespace webrtc {

namespace rtx_wait_cc {

constexpr uint8_t kStartRetryCount = 2;
constexpr uint8_t kRetryStep = 2;
constexpr int64_t kAnsweredEvaluateMs = 10000;
constexpr int64_t kAnsweredDropMs = 120000;
constexpr uint32_t kLowRttMs = 30;
constexpr uint8_t kHighLossRetryCount = 3;
constexpr int kNumbersPerTraceLine = 20;

}  // namespace rtx_wait_cc

RtxWait::RtxWait(int32_t trace_id, int64_t now_ms) : trace_id_(trace_id) { ResetRtx(now_ms); }

void RtxWait::ResetRtx(int64_t now_ms) {
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Reset");
  rtx_retry_count_ = rtx_wait_cc::kStartRetryCount;
  rtx_count_changed_ms_ = now_ms;
  rtx_count_mode_ = 0;
  rtx_count_check_ms_ = rtx_count_changed_ms_ + kCheckIntervalMs;
  answered_nacks_.clear();
  rtx_wait_rtt_ = false;
  rtt_wait_nack_count_ = 0;
  loss_rate_ = 0.0;
}

// Mode 0 lifts the hold that follows a raise, so an incomplete frame may raise the new count at
// once. The answered requests are dropped because they were gathered under the old count.
void RtxWait::SetRtxRetryCount(uint8_t count, int64_t now_ms, uint32_t rtt_ms) {
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Count (Set. count=%u)", static_cast<unsigned>(count));
  rtx_retry_count_ = std::min(count, kMaxRetryCount);
  rtx_count_changed_ms_ = now_ms;
  rtx_count_mode_ = 0;
  rtx_count_check_ms_ = now_ms + kCheckIntervalMs;
  answered_nacks_.clear();
  UpdateRtxWait(rtt_ms);
}

void RtxWait::UpdateLossRate(float fraction) {
  // 0.0 stands for no estimate yet, so the first non-zero fraction is taken whole: 0.1 and then
  // 0.2 give 0.9 * 0.1 + 0.1 * 0.2 = 0.11.
  if (loss_rate_ == 0.0) {
    loss_rate_ = fraction;
  } else {
    loss_rate_ = 0.9 * loss_rate_ + 0.1 * static_cast<double>(fraction);
  }
}

void RtxWait::UpdateRtxRetryCount(bool nack_on, bool from_incomplete, const RtxFrameInfo& frame,
                                  const NackMap& missing, uint32_t rtt_ms, int64_t now_ms) {
  if (!nack_on) return;
  if (from_incomplete) {
    std::vector<uint16_t> collected;
    // Within kIncreaseHoldMs of a raise no further raise is considered. The answered requests are
    // cleared either way, so the next check uses only those added later.
    const bool recently_increased =
        rtx_count_mode_ == 1 && static_cast<uint64_t>(now_ms - rtx_count_changed_ms_) < static_cast<uint64_t>(kIncreaseHoldMs);
    if (!recently_increased) collected = CollectExhausted(frame, missing);
    ClearAnsweredNacks();
    if (!collected.empty()) IncreaseRetryCount(collected, now_ms);
  } else if (now_ms >= rtx_count_check_ms_) {
    const uint8_t actual = CheckAnsweredNacks(now_ms);
    // (1 - loss)^2 is the chance that a request and its answer both get through if losses are
    // independent and equal both ways; need is the number of tries that brings the remaining loss
    // down to the target. With loss 0.1 and a target of, say, 0.01 it is log 0.01 / log 0.19,
    // about 2.8.
    const double need = std::log10(residual_loss_target_) / std::log10(1.0 - std::pow(1.0 - loss_rate_, 2));
    const unsigned target = static_cast<unsigned>(actual) + 2;
    // Actual 1 gives target 3, which replaces a count of 5 if need is at most 3. A target above
    // the current count is not taken, as raising is left to the incomplete path.
    if (target <= rtx_retry_count_ && static_cast<double>(target) >= need) {
      Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Count (Decrease. count=%u mode=%u actual=%u)",
                 static_cast<unsigned>(rtx_retry_count_), static_cast<unsigned>(rtx_count_mode_),
                 static_cast<unsigned>(actual));
      rtx_retry_count_ = static_cast<uint8_t>(target);
      rtx_count_changed_ms_ = now_ms;
      rtx_count_mode_ = 2;
    } else {
      Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Count (Check. count=%u mode=%u actual=%u)",
                 static_cast<unsigned>(rtx_retry_count_), static_cast<unsigned>(rtx_count_mode_),
                 static_cast<unsigned>(actual));
    }
    rtx_count_check_ms_ = now_ms + kCheckIntervalMs;
  }
  UpdateRtxWait(rtt_ms);
}

// Returns the missing packets up to the frame's highest one, but only if each has used up its
// retries: with a count of 2, one packet requested once empties the result. An empty result means
// no raise.
std::vector<uint16_t> RtxWait::CollectExhausted(const RtxFrameInfo& frame, const NackMap& missing) const {
  std::vector<uint16_t> collected;
  if (frame.high_seq_num < 0) return collected;
  const uint16_t high = static_cast<uint16_t>(frame.high_seq_num);
  for (const auto& [seq_num, entry] : missing) {
    // Stopping here relies on the map running from older to newer sequence numbers.
    if (IsNewerSequenceNumber(seq_num, high)) break;
    if (entry.nack_count < rtx_retry_count_) {
      Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Incomplete (Add. Ignore sn=%u nack=%u retry=%u)",
                 static_cast<unsigned>(seq_num), static_cast<unsigned>(entry.nack_count),
                 static_cast<unsigned>(rtx_retry_count_));
      return {};
    }
    collected.push_back(seq_num);
  }
  // Without its last packet the frame gives no ground for a raise, even if the packets collected
  // so far are exhausted.
  if (!frame.ends_with_marker) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Incomplete (Add. Skip,don't have last packet)");
    return {};
  }
  if (collected.empty()) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Incomplete (Add. Skip,nack list is empty)");
    return collected;
  }
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Incomplete (Add. New TS=%lu)",
             static_cast<unsigned long>(frame.timestamp));
  // Plain numeric order, so 65535 sorts after 0 across a wrap; the caller uses the list only for
  // trace text and to see whether it is empty.
  std::sort(collected.begin(), collected.end());
  return collected;
}

void RtxWait::IncreaseRetryCount(const std::vector<uint16_t>& collected, int64_t now_ms) {
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Incomplete (Check. Incomplete)");
  if (Trace::ShouldAdd(kTraceDebug, kTraceRtpRtcp, trace_id_)) {
    std::string text = "JB RTX: Incomplete (Check. Missing) count=" + std::to_string(collected.size()) + ", list ";
    int added = 0;
    for (uint16_t seq_num : collected) {
      text += std::to_string(seq_num);
      text += ' ';
      if (++added % rtx_wait_cc::kNumbersPerTraceLine == 0) {
        Trace::Add(kTraceDebug, kTraceRtpRtcp, trace_id_, "%s", text.c_str());
        text.clear();
      }
    }
    if (!text.empty()) Trace::Add(kTraceDebug, kTraceRtpRtcp, trace_id_, "%s", text.c_str());
  }
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Count (Increase. count=%u mode=%u)",
             static_cast<unsigned>(rtx_retry_count_), static_cast<unsigned>(rtx_count_mode_));
  if (rtx_retry_count_ == 0) {
    rtx_retry_count_ = rtx_wait_cc::kRetryStep;
  } else {
    // Capped before the narrowing cast, so the 8-bit count can't wrap.
    const unsigned raised = static_cast<unsigned>(rtx_retry_count_) + rtx_wait_cc::kRetryStep;
    rtx_retry_count_ = raised >= kMaxRetryCount ? kMaxRetryCount : static_cast<uint8_t>(raised);
  }
  rtx_count_changed_ms_ = now_ms;
  rtx_count_mode_ = 1;
  rtx_count_check_ms_ = now_ms + kCheckIntervalMs;
}

void RtxWait::ClearAnsweredNacks() {
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Complete (Clear)");
  answered_nacks_.clear();
}

// Judges and removes requests from 10 up to 120 seconds old; younger ones stay so that late copies
// can still be counted, and older ones are removed unjudged. Returns the largest number of copies
// lost for a single packet.
uint8_t RtxWait::CheckAnsweredNacks(int64_t now_ms) {
  uint8_t actual = 0;
  unsigned long count = 0;
  for (auto it = answered_nacks_.begin(); it != answered_nacks_.end();) {
    const uint64_t age = static_cast<uint64_t>(now_ms - it->second.created_ms);
    if (age >= static_cast<uint64_t>(rtx_wait_cc::kAnsweredDropMs)) {
      it = answered_nacks_.erase(it);
    } else if (age >= static_cast<uint64_t>(rtx_wait_cc::kAnsweredEvaluateMs)) {
      ++count;
      const NackEntry& entry = it->second;
      // Counts the original plus one copy per request as sent: 3 requests and 2 arrivals mean 4 -
      // 2 = 2 lost. A surplus of arrivals gives 0 instead of wrapping around.
      const unsigned sent = static_cast<unsigned>(entry.nack_count) + 1;
      const uint8_t lost = sent >= entry.receive_count ? static_cast<uint8_t>(sent - entry.receive_count) : 0;
      if (lost > actual) {
        Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_,
                   "JB RTX: Complete (Check. sn=%u drop=%u retry=%lu receive=%u ms=%lld now=%lld)",
                   static_cast<unsigned>(it->first), static_cast<unsigned>(lost),
                   static_cast<unsigned long>(entry.nack_count), static_cast<unsigned>(entry.receive_count),
                   static_cast<long long>(entry.created_ms), static_cast<long long>(now_ms));
        actual = lost;
      }
      it = answered_nacks_.erase(it);
    } else {
      ++it;
    }
  }
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Complete (Check. count=%lu drop=%u)", count,
             static_cast<unsigned>(actual));
  return actual;
}

void RtxWait::AddAnsweredNack(bool nack_on, uint16_t seq_num, NackEntry entry) {
  if (!nack_on) return;
  // The arrival that answered the request is the first one counted; CountAnsweredDuplicate adds
  // later copies.
  entry.receive_count = 1;
  answered_nacks_.emplace(seq_num, entry);
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Complete (Add. sn=%u retry=%u receive=%u)",
             static_cast<unsigned>(seq_num), static_cast<unsigned>(entry.nack_count),
             static_cast<unsigned>(entry.receive_count));
}

void RtxWait::CountAnsweredDuplicate(bool nack_on, uint16_t seq_num) {
  if (!nack_on) return;
  auto it = answered_nacks_.find(seq_num);
  if (it == answered_nacks_.end()) return;
  ++it->second.receive_count;
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Complete (Inc. sn=%u retry=%u receive=%u)",
             static_cast<unsigned>(seq_num), static_cast<unsigned>(it->second.nack_count),
             static_cast<unsigned>(it->second.receive_count));
}

// An RTT of 30 ms or less turns the wait on with a count of 1. Above that only the flag is
// cleared: rtt_wait_nack_count_ keeps its value, and the retry count merely picks the trace text.
void RtxWait::UpdateRtxWait(uint32_t rtt_ms) {
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Wait (Update. rtt=%lu count=%u)",
             static_cast<unsigned long>(rtt_ms), static_cast<unsigned>(rtx_retry_count_));
  if (rtt_ms <= rtx_wait_cc::kLowRttMs) {
    rtx_wait_rtt_ = true;
    rtt_wait_nack_count_ = 1;
    Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Wait (Update. Low RTT, waitRTT=1)");
    return;
  }
  rtx_wait_rtt_ = false;
  if (rtx_retry_count_ <= rtx_wait_cc::kHighLossRetryCount) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Wait (Update. Low loss, high RTT, waitRTT=0)");
  } else {
    Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Wait (Update. High loss, waitRTT=0)");
  }
}

// Takes over the trace id as well, but not loss_rate_, so later checks weigh the copied count
// against this object's own loss estimate.
void RtxWait::CopyFrom(const RtxWait& other) {
  if (this == &other) return;
  trace_id_ = other.trace_id_;
  rtx_retry_count_ = other.rtx_retry_count_;
  rtx_count_changed_ms_ = other.rtx_count_changed_ms_;
  rtx_count_mode_ = other.rtx_count_mode_;
  rtx_count_check_ms_ = other.rtx_count_check_ms_;
  answered_nacks_ = other.answered_nacks_;
  rtx_wait_rtt_ = other.rtx_wait_rtt_;
  rtt_wait_nack_count_ = other.rtt_wait_nack_count_;
}

}  // namespace webrtc
