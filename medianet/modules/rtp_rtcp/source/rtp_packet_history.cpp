#include "modules/rtp_rtcp/source/rtp_packet_history.h"

#include <cassert>
#include <cstring>

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "modules/rtp_rtcp/source/scoped_lock.h"

namespace webrtc {

RTPPacketHistory::RTPPacketHistory(int32_t id, Clock* clock)
    : id_(id), clock_(clock), critsect_(CriticalSectionWrapper::CreateCriticalSection()) {}

RTPPacketHistory::~RTPPacketHistory() { Free(); }

void RTPPacketHistory::SetStorePacketsStatus(bool enable, uint16_t number_to_store, uint16_t max_number_to_store) {
  ScopedLock lock(critsect_.get());
  if (enable) {
    if (max_number_to_store > max_store_size_) max_store_size_ = max_number_to_store;
    const uint8_t old_count = store_count_;
    // The callers pair every enable with a disable; the count stops at its
    // width rather than wrap to "off".
    if (store_count_ < 255) ++store_count_;
    if (old_count != 0 && store_size_ >= number_to_store) {
      Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "SetStorePacketsStatus already set, number: %d max number: %d",
                 number_to_store, max_number_to_store);
      return;
    }
    if (number_to_store == 0) return;  // nothing to size the ring with
    Allocate(number_to_store);
  } else {
    if (store_count_ == 0) return;
    --store_count_;
    if (store_count_ == 0) {
      max_store_size_ = 0;
      Free();
    }
  }
}

bool RTPPacketHistory::StorePackets() const {
  ScopedLock lock(critsect_.get());
  return store_count_ != 0;
}

int32_t RTPPacketHistory::GetStoreSize(int32_t* number) const {
  ScopedLock lock(critsect_.get());
  *number = store_size_;
  return 0;
}

void RTPPacketHistory::Allocate(uint16_t number_to_store) {
  assert(number_to_store > 0);
  assert(store_size_ == 0 || store_size_ < number_to_store);
  if (store_size_ != 0) Free();
  stored_packets_.assign(number_to_store, std::vector<uint8_t>());
  stored_seq_nums_.assign(number_to_store, 0);
  stored_lengths_.assign(number_to_store, 0);
  stored_times_.assign(number_to_store, 0);
  stored_resend_times_.assign(number_to_store, 0);
  stored_types_.assign(number_to_store, kStorageNone);
  store_size_ = number_to_store;
}

void RTPPacketHistory::Free() {
  stored_packets_.clear();
  stored_seq_nums_.clear();
  stored_lengths_.clear();
  stored_times_.clear();
  stored_resend_times_.clear();
  stored_types_.clear();
  store_size_ = 0;
  next_index_ = 0;
  max_packet_length_ = 0;
  wrapped_ = false;
}

void RTPPacketHistory::VerifyAndAllocatePacketLength(uint16_t packet_length) {
  assert(packet_length > 0);
  if (store_count_ == 0 || packet_length <= max_packet_length_) return;
  for (auto& buffer : stored_packets_) buffer.resize(packet_length, 0);
  max_packet_length_ = packet_length;
}

int32_t RTPPacketHistory::NewestIndex() const {
  return next_index_ == 0 ? static_cast<int32_t>(store_size_) - 1 : static_cast<int32_t>(next_index_) - 1;
}

int32_t RTPPacketHistory::PutRTPPacket(const uint8_t* packet, uint16_t packet_length, uint16_t max_packet_length,
                                       int64_t time, PacketStorage type) {
  if (type == kStorageNone) return 0;
  assert(packet != nullptr);
  assert(packet_length > 3);
  ScopedLock lock(critsect_.get());
  if (store_count_ == 0 || store_size_ == 0) return 0;
  VerifyAndAllocatePacketLength(max_packet_length);
  const uint16_t seq = ReadU16BigEndian(packet + 2);
  if (packet_length > max_packet_length_) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Failed to store RTP packet, length: %d. SN %u", packet_length, seq);
    return -1;
  }
  const uint32_t i = next_index_;
  std::memcpy(stored_packets_[i].data(), packet, packet_length);
  stored_seq_nums_[i] = seq;
  stored_lengths_[i] = packet_length;
  stored_times_[i] = time;
  stored_resend_times_[i] = 0;
  stored_types_[i] = type;
  ++next_index_;
  if (next_index_ >= store_size_) {
    next_index_ = 0;
    wrapped_ = true;
  }
  return 0;
}

bool RTPPacketHistory::FindSequenceNumber(uint16_t sequence_number, int32_t* index) const {
  if (store_size_ == 0) return false;
  const int32_t newest = NewestIndex();
  int32_t idx = newest;
  uint16_t candidate = stored_seq_nums_[idx];
  // Packets are stored in sequence order, so the distance back from the
  // newest entry, taken around the ring, is where the packet lies.
  const uint16_t back = static_cast<uint16_t>(candidate - sequence_number);
  if (back < store_size_) {
    int32_t guess = newest - static_cast<int32_t>(back);
    if (guess < 0) guess += store_size_;
    idx = guess;
    candidate = stored_seq_nums_[idx];
  }
  if (candidate != sequence_number) {
    for (int32_t i = 0; i < static_cast<int32_t>(store_size_); ++i) {
      if (stored_seq_nums_[i] == sequence_number) {
        idx = i;
        candidate = sequence_number;
        break;
      }
    }
  }
  *index = idx;
  return candidate == sequence_number;
}

int32_t RTPPacketHistory::ReplaceRTPHeader(const uint8_t* header, uint16_t sequence_number,
                                           uint16_t rtp_header_length) {
  assert(header != nullptr);
  assert(rtp_header_length > 3);
  ScopedLock lock(critsect_.get());
  if (store_count_ == 0) return 0;
  if (rtp_header_length > max_packet_length_) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Failed to replace RTP packet, length: %d. SN %u",
               rtp_header_length, sequence_number);
    return -1;
  }
  int32_t index = 0;
  if (!FindSequenceNumber(sequence_number, &index)) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "No match for getting SN %u", sequence_number);
    return -1;
  }
  const uint16_t length = stored_lengths_[index];
  if (length == 0 || length > max_packet_length_) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "No match for getting SN %u, len %d", sequence_number, length);
    return -1;
  }
  std::memcpy(stored_packets_[index].data(), header, rtp_header_length);
  return 0;
}

bool RTPPacketHistory::GetRTPPacket(uint16_t sequence_number, uint32_t min_elapsed_time_ms, uint8_t* packet,
                                    uint16_t* packet_length, int64_t* stored_time_ms, PacketStorage* type) {
  ScopedLock lock(critsect_.get());
  if (store_count_ == 0) return false;
  int32_t index = 0;
  if (!FindSequenceNumber(sequence_number, &index)) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "No match for getting SN %u", sequence_number);
    if (store_size_ < max_store_size_ && store_size_ > 0) {
      const uint16_t newest = stored_seq_nums_[NewestIndex()];
      if (IsNewerSequenceNumber(newest, sequence_number)) Allocate(max_store_size_);
    }
    return false;
  }
  const uint16_t length = stored_lengths_[index];
  if (length == 0 || length > max_packet_length_) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "No match for getting SN %u, len %d", sequence_number, length);
    return false;
  }
  if (length > *packet_length) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Input buffer too short for packet. SN %u", sequence_number);
    return false;
  }
  // A packet resent less than the interval ago is not handed out again:
  // a flood of NACKs must not resend it once per NACK.
  if (min_elapsed_time_ms > 0 &&
      clock_->TimeInMilliseconds() - stored_resend_times_[index] < static_cast<int64_t>(min_elapsed_time_ms)) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Getting packet too fast, packet recently resent. SN %u",
               sequence_number);
    return false;
  }
  std::memcpy(packet, stored_packets_[index].data(), length);
  *packet_length = length;
  *stored_time_ms = stored_times_[index];
  *type = stored_types_[index];
  return true;
}

void RTPPacketHistory::UpdateResendTime(uint16_t sequence_number) {
  ScopedLock lock(critsect_.get());
  if (store_count_ == 0) return;
  int32_t index = 0;
  if (!FindSequenceNumber(sequence_number, &index)) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Failed to update resend time. SN %u.", sequence_number);
    return;
  }
  stored_resend_times_[index] = clock_->TimeInMilliseconds();
}

bool RTPPacketHistory::HasRTPPacket(uint16_t sequence_number) const {
  ScopedLock lock(critsect_.get());
  if (store_count_ == 0) return false;
  int32_t index = 0;
  if (!FindSequenceNumber(sequence_number, &index)) return false;
  const uint16_t length = stored_lengths_[index];
  return length != 0 && length <= max_packet_length_;
}

bool RTPPacketHistory::FindTimestamp(uint32_t timestamp, int32_t* index) const {
  const int32_t n = wrapped_ ? static_cast<int32_t>(store_size_) : static_cast<int32_t>(next_index_);
  if (n == 0) return false;
  const int32_t newest = next_index_ == 0 ? n - 1 : static_cast<int32_t>(next_index_) - 1;
  if (IsNewerTimestamp(timestamp, static_cast<uint32_t>(stored_times_[newest]))) return false;
  auto at_distance = [&](int32_t k) { return newest < k ? n - k + newest : newest - k; };
  for (int32_t k : {3, 6}) {
    if (k > n - 1) continue;
    const int32_t i = at_distance(k);
    if (stored_times_[i] == static_cast<int64_t>(timestamp)) {
      *index = i;
      return true;
    }
  }
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = at_distance(k);
    if (stored_times_[i] == static_cast<int64_t>(timestamp)) {
      *index = i;
      return true;
    }
  }
  return false;
}

bool RTPPacketHistory::GetRTPHeaderByTimestamp(uint32_t timestamp, uint8_t* packet, uint8_t* length) const {
  ScopedLock lock(critsect_.get());
  if (store_count_ == 0) return false;
  int32_t index = 0;
  if (!FindTimestamp(timestamp, &index)) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "No match for getting TS %u", timestamp);
    return false;
  }
  const std::vector<uint8_t>& stored = stored_packets_[index];
  if (stored_lengths_[index] == 0 || stored.empty()) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "No match for getting TS %u", timestamp);
    return false;
  }
  const uint16_t header_length = static_cast<uint16_t>(12 + 4 * (stored[0] & 0x0F));
  // A stored packet shorter than its own header is not handed out.
  if (header_length > *length || header_length > stored_lengths_[index]) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Input buffer too short for packet. TS %u", timestamp);
    return false;
  }
  std::memcpy(packet, stored.data(), header_length);
  *length = static_cast<uint8_t>(header_length);
  return true;
}

}  // namespace webrtc
