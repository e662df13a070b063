#pragma once
// The video jitter buffer's NACK list: the RTP sequence numbers missing from
// the one stream it receives, a small record each, kept oldest first across
// the 16-bit wrap, with the NACK settings and the out-of-order jitter delay
// learnt from late arrivals. Packet insertion adds the gap in front of every
// newer packet and removes numbers as they arrive; decoding progress trims
// the list from below; the owner's poll picks the numbers to request again.
//
// What needs the jitter buffer's frames (recycling up to a key frame) comes
// in as a callback. Not locked: the jitter buffer calls it under its lock.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

class RtxWait;

// Orders sequence numbers oldest first across the wrap; numbers exactly half
// the range apart compare equal.
struct SequenceNumberLessThan {
  bool operator()(uint16_t a, uint16_t b) const { return IsNewerSequenceNumber(b, a); }
};

// The record kept per missing (or answered) sequence number.
struct NackEntry {
  explicit NackEntry(int64_t created = 0) : created_ms(created) {}
  int64_t created_ms;
  int64_t rtt_wait_start_ms = 0;
  uint8_t nack_count = 0;
  uint8_t receive_count = 0;
};

using NackMap = std::map<uint16_t, NackEntry, SequenceNumberLessThan>;

class NackList {
 public:
  // Recycles frames up to the next key frame; true when it stopped at one.
  using RecycleUntilKeyFrame = std::function<bool()>;

  static constexpr int32_t kNackModeOff = 1;

  explicit NackList(int32_t trace_id);

  // Settings. SetNackMode: -1 when the thresholds are inconsistent (nothing
  // stored), 1 when the call turned NACK on (the owner resets its
  // retransmission bookkeeping), else 0. SetNackSettings: -1 for a negative
  // age or time (nothing stored), else 0.
  int32_t SetNackMode(int32_t mode, int32_t low_rtt_nack_threshold_ms,
                      int32_t high_rtt_nack_threshold_ms);
  int32_t SetNackSettings(size_t max_nack_list_size, int32_t max_packet_age_to_nack,
                          int32_t max_incomplete_time_ms);
  int32_t nack_mode() const { return nack_mode_; }
  bool nack_on() const { return nack_mode_ != kNackModeOff; }
  int32_t low_rtt_nack_threshold_ms() const { return low_rtt_nack_threshold_ms_; }
  int32_t high_rtt_nack_threshold_ms() const { return high_rtt_nack_threshold_ms_; }
  size_t max_nack_list_size() const { return max_nack_list_size_; }
  int32_t max_packet_age_to_nack() const { return max_packet_age_to_nack_; }
  int32_t max_incomplete_time_ms() const { return max_incomplete_time_ms_; }

  // Earliest number seen before the first decode.
  uint16_t first_seq_num() const { return first_seq_num_; }
  void set_first_seq_num(uint16_t seq_num) { first_seq_num_ = seq_num; }
  // A packet seen before the first decode: one older than every packet so far
  // lists the numbers between it and the earliest seen one.
  void UpdateFirstSequenceNumber(uint16_t seq_num, int64_t now_ms);

  // One stored packet (not the first after a reset). newest_seq_num is the
  // jitter buffer's newest received number (read and possibly raised to the
  // last decoded number when has_decoded). rtx receives answered requests;
  // may be null. False when the list had to be cut back and the last
  // recycling found no key frame (the flush indication).
  bool UpdateMissingSequenceNumbers(uint16_t seq_num, int64_t now_ms, int32_t fec_recovered,
                                    uint16_t* newest_seq_num, bool has_decoded,
                                    uint16_t last_decoded_seq_num, RtxWait* rtx,
                                    const RecycleUntilKeyFrame& recycle);

  // Erases every number that is last_seq_num or older; returns how many of
  // them had been requested.
  size_t DropPacketsFromNackList(uint16_t last_seq_num);

  bool NackListTooLarge() const;
  bool HandleTooLargeNackList(const RecycleUntilKeyFrame& recycle);
  bool NackListTooOld(uint16_t seq_num) const;
  bool HandleTooOldPackets(uint16_t seq_num, const RecycleUntilKeyFrame& recycle);

  // Traces the listed numbers ("GetNackList: count ...") when debug tracing
  // is on for the trace id.
  void TraceNackList() const;

  // The numbers to request now, appended to nack_list; their count.
  uint16_t BuildNackList(std::vector<uint16_t>* nack_list, uint8_t max_retries, bool wait_rtt,
                         uint8_t wait_count, uint32_t rtt_ms, int64_t now_ms);

  float out_of_order_jitter_delay_ms() const { return out_of_order_jitter_delay_ms_; }
  int64_t out_of_order_jitter_update_ms() const { return out_of_order_jitter_update_ms_; }
  // Soft reset: forgets the out-of-order jitter delay.
  void ResetOutOfOrderJitter();

  // The list itself.
  const NackMap& entries() const { return missing_; }
  NackMap& entries() { return missing_; }
  size_t size() const { return missing_.size(); }
  bool empty() const { return missing_.empty(); }
  void Clear() { missing_.clear(); }

  // Start and Flush: the first number back to 0 (Flush also clears).
  void ResetFirstSequenceNumber() { first_seq_num_ = 0; }
  // CopyFrom: the list and the first number; the mode, thresholds and the
  // out-of-order jitter delay stay.
  void CopyListFrom(const NackList& other);

 private:
  int32_t trace_id_;
  int32_t nack_mode_ = kNackModeOff;
  int32_t low_rtt_nack_threshold_ms_ = -1;
  int32_t high_rtt_nack_threshold_ms_ = -1;
  NackMap missing_;
  size_t max_nack_list_size_ = 0;
  // The most numbers one packet adds: one more than the list's limit, and
  // at least 64.
  uint16_t GapInsertLimit() const {
    return static_cast<uint16_t>(std::clamp<size_t>(max_nack_list_size_ + 1, 64, 32767));
  }
  int32_t max_packet_age_to_nack_ = 0;
  int32_t max_incomplete_time_ms_ = 0;
  float out_of_order_jitter_delay_ms_ = 0.0f;
  int64_t out_of_order_jitter_update_ms_ = 0;
  uint16_t first_seq_num_ = 0;
};

}  // namespace webrtc
