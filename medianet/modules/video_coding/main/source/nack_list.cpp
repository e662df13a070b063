/*
 * Keeps the ordered map of missing sequence numbers in step with arriving packets and decides
 * which of them to request again. A newer packet inserts the gap in front of it, after which the
 * list may be cut back through the caller's recycle callback; any other packet erases its own
 * number and may teach the reorder delay. BuildNackList walks the same map on each poll and raises
 * the request counts that the removal paths read later to tell an answered request from a merely
 * reordered packet. The map's ordering only holds while its numbers lie within half the 16-bit
 * range, so gap insertions are capped.
 */
#include "modules/video_coding/main/source/nack_list.h"

#include <string>

#include "kit/trace.h"
#include "kit/trace_event.h"
#include "modules/video_coding/main/source/rtx_wait.h"

namespace webrtc {

namespace nack_list_cc {

constexpr int64_t kOutOfOrderDecayAfterMs = 60000;
constexpr int64_t kOutOfOrderWindowMs = 300;
// Applied once per packet rather than per unit of time: 10,000 packets bring a delay down to about
// 37 percent of its value.
constexpr double kOutOfOrderDecay = 0.9999;
constexpr int kNumbersPerTraceLine = 20;

const TraceEventCategory* Category() {
  static const TraceEventCategory* const category = TraceEventGetCategory("webrtc");
  return category;
}

void Event(const char* name, const char* arg, int64_t value) {
  const TraceEventCategory* category = Category();
  if (category->enabled()) TraceEventInstant(category, name, {{arg, value}});
}

}  // namespace nack_list_cc

NackList::NackList(int32_t trace_id) : trace_id_(trace_id) {}

int32_t NackList::SetNackMode(int32_t mode, int32_t low_rtt_nack_threshold_ms, int32_t high_rtt_nack_threshold_ms) {
  // -1 stands for an unset threshold. Accepted are both unset, only the low one set, or both set
  // with high at least low; a high one alone, such as (-1, 100), is refused.
  const bool thresholds_ok = low_rtt_nack_threshold_ms >= -1 && high_rtt_nack_threshold_ms >= -1 &&
                             (high_rtt_nack_threshold_ms == -1 ||
                              high_rtt_nack_threshold_ms >= low_rtt_nack_threshold_ms) &&
                             (low_rtt_nack_threshold_ms > -1 || high_rtt_nack_threshold_ms == -1);
  if (!thresholds_ok) {
    Trace::Add(kTraceWarning, kTraceVideoCoding, trace_id_, "JB RTX: SetNackMode refused (low=%d high=%d)",
               low_rtt_nack_threshold_ms, high_rtt_nack_threshold_ms);
    return -1;
  }
  int32_t result = 0;
  // Repeating the current mode returns 0, while a switch between two different modes that are both
  // not off returns 1 as well. The thresholds below are stored in either case.
  if (mode != nack_mode_) {
    nack_mode_ = mode;
    if (mode != kNackModeOff) result = 1;
  }
  low_rtt_nack_threshold_ms_ = low_rtt_nack_threshold_ms;
  high_rtt_nack_threshold_ms_ = high_rtt_nack_threshold_ms;
  return result;
}

int32_t NackList::SetNackSettings(size_t max_nack_list_size, int32_t max_packet_age_to_nack,
                                  int32_t max_incomplete_time_ms) {
  if (max_packet_age_to_nack < 0 || max_incomplete_time_ms < 0) {
    Trace::Add(kTraceWarning, kTraceVideoCoding, trace_id_, "JB RTX: SetNackSettings refused (age=%d time=%d)",
               max_packet_age_to_nack, max_incomplete_time_ms);
    return -1;
  }
  max_nack_list_size_ = max_nack_list_size;
  max_packet_age_to_nack_ = max_packet_age_to_nack;
  max_incomplete_time_ms_ = max_incomplete_time_ms;
  return 0;
}

void NackList::UpdateFirstSequenceNumber(uint16_t seq_num, int64_t now_ms) {
  if (seq_num == first_seq_num_ || IsNewerSequenceNumber(seq_num, first_seq_num_)) return;
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: First SN (Update. old=%u new=%u)",
             static_cast<unsigned>(first_seq_num_), static_cast<unsigned>(seq_num));
  // Bounded as a gap ahead is (the numbers nearest the old first one).
  uint16_t from = seq_num;
  // With a list limit of 250 at most 251 numbers are added: going from a first number of 1000 back
  // to 400 lists 749 to 999, yet the first number still becomes 400.
  if (static_cast<uint16_t>(first_seq_num_ - seq_num) > GapInsertLimit()) {
    from = static_cast<uint16_t>(first_seq_num_ - GapInsertLimit());
  }
  // Without the cap the loop starts at seq_num itself, so the arriving number is listed too until
  // a later call removes it. emplace leaves an entry that already exists as it is, with its
  // creation time and request count.
  for (uint16_t n = from; IsNewerSequenceNumber(first_seq_num_, n); ++n) {
    missing_.emplace(n, NackEntry(now_ms));
  }
  first_seq_num_ = seq_num;
}

bool NackList::UpdateMissingSequenceNumbers(uint16_t seq_num, int64_t now_ms, int32_t fec_recovered,
                                            uint16_t* newest_seq_num, bool has_decoded,
                                            uint16_t last_decoded_seq_num, RtxWait* rtx,
                                            const RecycleUntilKeyFrame& recycle) {
  // With a null newest_seq_num the packet is compared with itself or with a newer decoded number,
  // so it takes the removal path. The call does not store seq_num as the newest number; the caller
  // has to advance it, or the next newer packet lists the same gap again.
  uint16_t local_newest = newest_seq_num != nullptr ? *newest_seq_num : seq_num;
  uint16_t& newest = newest_seq_num != nullptr ? *newest_seq_num : local_newest;
  // Numbers the decoder has already passed are not worth requesting: with newest 10, last decoded
  // 20 and packet 23, only 21 and 22 are listed.
  if (has_decoded && IsNewerSequenceNumber(last_decoded_seq_num, newest)) newest = last_decoded_seq_num;

  if (IsNewerSequenceNumber(seq_num, newest)) {
    // A gap wider than the list's limit (and than 64) puts the list over
    // it either way: its newest numbers are enough for that (a peer's jump
    // of 30,000 numbers cost as many insertions before the list was
    // trimmed).
    uint16_t from = static_cast<uint16_t>(newest + 1);
    if (static_cast<uint16_t>(seq_num - from) > GapInsertLimit()) {
      from = static_cast<uint16_t>(seq_num - GapInsertLimit());
    }
    for (uint16_t n = from; IsNewerSequenceNumber(seq_num, n); ++n) {
      missing_.emplace_hint(missing_.end(), n, NackEntry(now_ms));
      nack_list_cc::Event("AddNack", "seqnum", n);
    }
    // Runs for every newer packet once 60 seconds have gone by without a late arrival that
    // counted. The update time is left alone, so the decay continues until the next such arrival.
    if (now_ms - out_of_order_jitter_update_ms_ > nack_list_cc::kOutOfOrderDecayAfterMs) {
      const double decayed = static_cast<double>(out_of_order_jitter_delay_ms_) * nack_list_cc::kOutOfOrderDecay;
      out_of_order_jitter_delay_ms_ = decayed > 0.0 ? static_cast<float>(decayed) : 0.0f;
    }
    // Size comes before age, since recycling for size may already remove the old numbers. A
    // failure here returns at once and skips the age check.
    if (NackListTooLarge() && !HandleTooLargeNackList(recycle)) return false;
    if (NackListTooOld(seq_num) && !HandleTooOldPackets(seq_num, recycle)) return false;
    return true;
  }

  auto it = missing_.find(seq_num);
  if (it != missing_.end()) {
    if (it->second.nack_count != 0) {
      if (fec_recovered == 1) {
        Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTX: Complete (Ignore. sn=%u retry=%u fec recovered)",
                   static_cast<unsigned>(seq_num), static_cast<unsigned>(it->second.nack_count));
      } else if (rtx != nullptr) {
        rtx->AddAnsweredNack(nack_on(), seq_num, it->second);
      }
    }
    // The delay learns how late the network delivers a missing number (a
    // reordered packet or an answered request). A packet rebuilt by the FEC
    // decoder comes when its repair block is complete, up to the block's
    // longest wait later: taken as a late delivery it would raise the
    // reorder allowance of the jitter estimate by several rounds, held by
    // the slow decay for the rest of the stream.
    const int64_t waited = now_ms - it->second.created_ms;
    // The delay jumps up to a larger wait at once but sinks slowly: from 40 ms, a wait of 80 gives
    // 80, while a wait of 25 gives 39.996. Waits over 300 ms change neither the delay nor its
    // update time.
    if (fec_recovered != 1 && waited <= nack_list_cc::kOutOfOrderWindowMs) {
      const double d = static_cast<double>(waited);
      const double decayed = static_cast<double>(out_of_order_jitter_delay_ms_) * nack_list_cc::kOutOfOrderDecay;
      out_of_order_jitter_delay_ms_ = static_cast<float>(decayed > d ? decayed : d);
      out_of_order_jitter_update_ms_ = now_ms;
    }
    missing_.erase(it);
  }
  nack_list_cc::Event("RemoveNack", "seqnum", seq_num);
  return true;
}

size_t NackList::DropPacketsFromNackList(uint16_t last_seq_num) {
  nack_list_cc::Event("JB::DropPacketsFromNackList", "seqnum", last_seq_num);
  // The map's order handles the wrap: with 65534, 65535 and 2 listed, dropping up to 0 erases the
  // first two and keeps 2.
  const auto end = missing_.upper_bound(last_seq_num);
  size_t requested = 0;
  for (auto it = missing_.begin(); it != end; ++it) requested += it->second.nack_count > 0 ? 1 : 0;
  missing_.erase(missing_.begin(), end);
  return requested;
}

bool NackList::NackListTooLarge() const { return missing_.size() > max_nack_list_size_; }

// Returns the answer of the last recycling only. It is also false when the list was not too large
// or the callback is empty, so test NackListTooLarge first.
bool NackList::HandleTooLargeNackList(const RecycleUntilKeyFrame& recycle) {
  bool found = false;
  while (NackListTooLarge()) {
    Trace::Add(kTraceWarning, kTraceVideoCoding, trace_id_, "JB Recycle: NACK list has grown too large");
    // A recycling that cannot shorten the list would spin here for ever.
    const size_t before = missing_.size();
    if (!recycle) break;
    found = recycle();
    if (missing_.size() >= before) break;
  }
  return found;
}

bool NackList::NackListTooOld(uint16_t seq_num) const {
  if (missing_.empty()) return false;
  // The subtraction is modulo 65536, so an oldest number of 65530 and a packet 10 give age 16. A
  // seq_num older than the oldest entry would wrap to a very large age.
  const uint16_t age = static_cast<uint16_t>(seq_num - missing_.begin()->first);
  return static_cast<int32_t>(age) > max_packet_age_to_nack_;
}

bool NackList::HandleTooOldPackets(uint16_t seq_num, const RecycleUntilKeyFrame& recycle) {
  bool found = false;
  while (NackListTooOld(seq_num)) {
    Trace::Add(kTraceWarning, kTraceVideoCoding, trace_id_, "JB Recycle: NACK list contains too old sequence numbers");
    const size_t before = missing_.size();
    const uint16_t oldest = missing_.begin()->first;
    if (!recycle) break;
    found = recycle();
    // Either a shorter list or a different oldest number counts as progress; with neither, another
    // round would repeat the same state.
    if (missing_.size() >= before && !missing_.empty() && missing_.begin()->first == oldest) break;
  }
  return found;
}

void NackList::TraceNackList() const {
  if (missing_.empty() || !Trace::ShouldAdd(kTraceDebug, kTraceRtpRtcp, trace_id_)) return;
  std::string text = "GetNackList: count " + std::to_string(missing_.size()) + ", list ";
  int added = 0;
  for (const auto& [seq_num, entry] : missing_) {
    text += std::to_string(seq_num);
    text += ' ';
    // 45 numbers give lines of 20, 20 and 5, and only the first carries the count.
    if (++added % nack_list_cc::kNumbersPerTraceLine == 0) {
      Trace::Add(kTraceDebug, kTraceRtpRtcp, trace_id_, "%s", text.c_str());
      text.clear();
    }
  }
  if (!text.empty()) Trace::Add(kTraceDebug, kTraceRtpRtcp, trace_id_, "%s", text.c_str());
}

uint16_t NackList::BuildNackList(std::vector<uint16_t>* nack_list, uint8_t max_retries, bool wait_rtt,
                                 uint8_t wait_count, uint32_t rtt_ms, int64_t now_ms) {
  uint16_t count = 0;
  for (auto& [seq_num, entry] : missing_) {
    if (entry.nack_count >= max_retries) continue;
    // With wait_count 2 and an RTT of 100 ms, two polls request the number, the second stamps the
    // time, and the third request waits until 100 ms have passed. After that the count is past
    // wait_count and only max_retries limits it.
    if (entry.nack_count == wait_count && wait_rtt && now_ms - entry.rtt_wait_start_ms < static_cast<int64_t>(rtt_ms)) {
      continue;
    }
    // Counted even when nack_list is null, so such a call uses up a retry. The check against
    // max_retries keeps the 8-bit count from wrapping.
    ++entry.nack_count;
    if (entry.nack_count == wait_count) entry.rtt_wait_start_ms = now_ms;
    if (nack_list != nullptr) nack_list->push_back(seq_num);
    ++count;
  }
  return count;
}

void NackList::ResetOutOfOrderJitter() {
  out_of_order_jitter_delay_ms_ = 0.0f;
  out_of_order_jitter_update_ms_ = 0;
}

void NackList::CopyListFrom(const NackList& other) {
  if (this == &other) return;
  // Request counts and wait times come along with the entries, so retries continue where the other
  // list stood.
  missing_ = other.missing_;
  first_seq_num_ = other.first_seq_num_;
}

}  // namespace webrtc
