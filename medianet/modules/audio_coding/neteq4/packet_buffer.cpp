/*
 * Holds received packets in playout order and owns them through raw pointers. InsertPacket
 * searches from the back for the place, drops duplicates and empties the whole buffer when it is
 * full; GetNextPacket hands out the front packet and discards others with its timestamp. Each path
 * that adds or removes packets must keep the packet and byte counts in step with the list, since
 * the test for a full buffer reads only those counts. Separate window counters gather arrivals and
 * duplicates until IncomingRateStatistics turns them into rates.
 */
#include "modules/audio_coding/neteq4/packet_buffer.h"

#include <cassert>
#include <iterator>

#include "kit/trace.h"

namespace webrtc {

namespace packet_buffer {

// a is newer than b (or equal) in 16-bit sequence order: the held packet
// after which a new one goes.
bool SequenceAtOrAfter(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a - b) <= 0x7FFF; }

// The held timestamp lies ahead of the new one.
bool TimestampAhead(uint32_t held, uint32_t incoming) {
  // Unsigned subtraction carries the order across the wrap: held 5 against incoming 4294967290
  // gives 11, so the held one is ahead.
  const uint32_t diff = held - incoming;
  return diff >= 1 && diff <= 0x7FFFFFFEu;
}

}  // namespace packet_buffer

PacketBuffer::PacketBuffer(size_t max_number_of_packets, size_t max_memory_bytes, uint32_t trace_id)
    : trace_id_(trace_id), max_number_of_packets_(max_number_of_packets), max_memory_bytes_(max_memory_bytes) {}

PacketBuffer::~PacketBuffer() { Flush(); }

// The rate state goes as well. With the last rates at 0, the next IncomingRateStatistics call
// works out new values instead of repeating old ones.
void PacketBuffer::Flush() {
  for (Packet* packet : buffer_) delete packet;
  buffer_.clear();
  current_number_of_packets_ = 0;
  current_memory_bytes_ = 0;
  window_packets_ = 0;
  last_packet_rate_ = 0;
  window_bytes_ = 0;
  last_byte_rate_ = 0;
  window_red_duplicate_bytes_ = 0;
  last_red_duplicate_rate_ = 0;
  window_duplicate_bytes_ = 0;
  last_duplicate_rate_ = 0;
  window_start_ms_ = 0;
}

// Takes ownership whatever the outcome: the packet is in the list after Ok or Flushed and deleted
// after the other results, so the caller must not touch it after a failure.
int PacketBuffer::InsertPacket(Packet* packet) {
  const int32_t id = static_cast<int32_t>(trace_id_);
  // A negative length would take the byte count below zero: refused like a
  // packet without payload.
  if (packet == nullptr || !packet->payload || packet->payload_length < 0) {
    // Deleting a null pointer does nothing, so one path covers a null packet and one without
    // payload.
    delete packet;
    Trace::Add(kTraceError, kTraceVoice, id, "InsertPacket: Invalid packet");
    return BadPacket;
  }

  // Adding in 64 bits keeps a large payload length from wrapping the sum. It is a lambda because
  // the same test is repeated after the flush.
  auto full = [this, packet] {
    return static_cast<size_t>(current_number_of_packets_) >= max_number_of_packets_ ||
           static_cast<uint64_t>(current_memory_bytes_) + static_cast<uint64_t>(packet->payload_length) >
               max_memory_bytes_;
  };
  int result = Ok;
  if (full()) {
    Trace::Add(kTraceError, kTraceVoice, id, "Packet buffer full");
    Flush();
    result = Flushed;
    // Still full with nothing held means that the payload alone exceeds the memory limit or that
    // the packet limit is 0; no amount of flushing would help.
    if (full()) {
      delete packet;
      return DoesNotFit;
    }
  }

  const RtpHeader& header = packet->header;
  auto it = buffer_.end();  // insert before it: directly after the held packet found
  // Primary packets and those with the redundancy flag are placed by sequence number, other
  // redundant copies by timestamp. What counts as a duplicate follows the same choice.
  if (packet->primary || header.extension.red.present) {
    // Walks from the newest end, so a packet arriving in order is placed after one comparison.
    // Held 65535 and new 1 differ by 2 in 16 bits, so the new one goes behind it.
    while (it != buffer_.begin()) {
      auto held = std::prev(it);
      const uint16_t held_seq = (*held)->header.sequenceNumber;
      if (packet_buffer::SequenceAtOrAfter(header.sequenceNumber, held_seq)) {
        if (held_seq == header.sequenceNumber) {
          Trace::Add(kTraceDebug, kTraceVoice, id, "InsertPacket: Duplicate packet sn=%u",
                     static_cast<unsigned>(header.sequenceNumber));
          // Duplicates count only here: the method returns before the packet and byte counters of
          // the window are raised.
          window_duplicate_bytes_ += static_cast<uint32_t>(packet->payload_length);
          delete packet;
          return Duplicate;
        }
        break;
      }
      it = held;
    }
  } else {
    while (it != buffer_.begin()) {
      auto held = std::prev(it);
      const uint32_t held_ts = (*held)->header.timestamp;
      // Stops at the first held packet that is not ahead, which is either the same timestamp, a
      // duplicate, or the place to insert after.
      if (!packet_buffer::TimestampAhead(held_ts, header.timestamp)) {
        if (held_ts == header.timestamp) {
          Trace::Add(kTraceDebug, kTraceVoice, id, "InsertPacket: Duplicate packet sn=%u",
                     static_cast<unsigned>(header.sequenceNumber));
          window_red_duplicate_bytes_ += static_cast<uint32_t>(packet->payload_length);
          delete packet;
          return Duplicate;
        }
        break;
      }
      it = held;
    }
  }

  Trace::Add(kTraceDebug, kTraceVoice, id, "InsertPacket: sn=%u ts=%lu primary=%u rtxTag=%u",
             static_cast<unsigned>(header.sequenceNumber), static_cast<unsigned long>(header.timestamp),
             static_cast<unsigned>(packet->primary), static_cast<unsigned>(header.extension.rtx.present));
  // The iterator is still the end if the new packet is the newest, and the beginning if the walk
  // passed everything held.
  buffer_.insert(it, packet);
  ++current_number_of_packets_;
  ++window_packets_;
  current_memory_bytes_ += packet->payload_length;
  window_bytes_ += static_cast<uint32_t>(packet->payload_length);
  return result;
}

// Empties the list in either outcome: packets go to InsertPacket one by one, and a failure deletes
// the rest. The two current payload types are read and updated here; 0xFF stands for none known
// yet.
int PacketBuffer::InsertPacketList(PacketList* packet_list, const DecoderDatabase& decoder_database,
                                   uint8_t* current_rtp_payload_type, uint8_t* current_cng_rtp_payload_type) {
  const int32_t id = static_cast<int32_t>(trace_id_);
  bool flushed = false;
  bool duplicate = false;
  while (!packet_list->empty()) {
    Packet* packet = packet_list->front();
    // Removed before the insertion, because InsertPacket may delete the packet and DeleteAll on
    // the failure path would then delete it a second time.
    packet_list->pop_front();  // ownership has passed
    if (packet != nullptr) {
      const uint8_t type = packet->header.payloadType;
      const int kind = decoder_database.GetDecoderKind(type);  // one lookup for the three tests
      if (kind >= kDecoderKindCngFirst && kind <= kDecoderKindCngLast) {
        // A changed comfort noise type drops what is held before the new packet goes in. The
        // speech type becomes unknown, so the next speech packet sets it without causing another
        // flush.
        if (*current_cng_rtp_payload_type != 0xFF && *current_cng_rtp_payload_type != type) {
          Trace::Add(kTraceError, kTraceVoice, id, "CN PT changed: cur=%d packet=%d",
                     static_cast<int>(*current_cng_rtp_payload_type), static_cast<int>(type));
          *current_rtp_payload_type = 0xFF;
          Flush();
          flushed = true;
        }
        *current_cng_rtp_payload_type = type;
      } else if (kind != kDecoderKindDtmf && kind != kDecoderKindRed) {
        if (*current_rtp_payload_type != 0xFF && *current_rtp_payload_type != type) {
          Trace::Add(kTraceError, kTraceVoice, id, "PT changed: cur=%d packet=%d",
                     static_cast<int>(*current_rtp_payload_type), static_cast<int>(type));
          *current_cng_rtp_payload_type = 0xFF;
          Flush();
          flushed = true;
        }
        *current_rtp_payload_type = type;
      }
    }
    // A null entry is passed on as well; InsertPacket refuses it, which ends the batch with
    // BadPacket.
    const int result = InsertPacket(packet);
    if (result == Flushed) {
      flushed = true;
    } else if (result == Duplicate) {
      duplicate = true;
    } else if (result != Ok) {
      DeleteAll(packet_list);
      return result;
    }
  }
  // A flush outranks a duplicate when both happened in one batch.
  return flushed ? Flushed : duplicate ? Duplicate : Ok;
}

int PacketBuffer::FrontTimestamp(uint32_t* next_timestamp) const {
  // Checked before the pointer, so an empty buffer reports Empty even when the output is null.
  if (buffer_.empty()) return Empty;
  if (next_timestamp == nullptr) return NullOutput;
  *next_timestamp = buffer_.front()->header.timestamp;
  return Ok;
}

int PacketBuffer::FirstTimestampAtOrAbove(uint32_t timestamp, uint32_t* next_timestamp) const {
  if (buffer_.empty()) return Empty;
  if (next_timestamp == nullptr) return NullOutput;
  for (const Packet* packet : buffer_) {
    if (packet->header.timestamp >= timestamp) {
      *next_timestamp = packet->header.timestamp;
      return Ok;
    }
  }
  return NoMatch;
}

// The pointer refers into the held packet and is valid only as long as that packet exists.
const RtpHeader* PacketBuffer::FrontHeader() const {
  if (buffer_.empty()) return nullptr;
  return &buffer_.front()->header;
}

// Ownership passes to the caller. On an empty buffer the discard count is left unwritten, so the
// caller has to check for null before reading it.
Packet* PacketBuffer::GetNextPacket(int* discard_count) {
  if (buffer_.empty()) return nullptr;
  Packet* packet = buffer_.front();
  buffer_.pop_front();
  --current_number_of_packets_;
  current_memory_bytes_ -= packet->payload_length;
  assert(current_number_of_packets_ >= 0 && current_memory_bytes_ >= 0);
  if (discard_count != nullptr) *discard_count = 0;
  // Packets with the same timestamp can sit side by side when their sequence numbers differ; only
  // the first is handed out and the rest are deleted and counted.
  while (!buffer_.empty() && buffer_.front()->header.timestamp == packet->header.timestamp) {
    DiscardNextPacket();
    if (discard_count != nullptr) ++*discard_count;
  }
  return packet;
}

// Needs a non-empty buffer. The payload length is read before the packet is deleted.
void PacketBuffer::DeleteFirstHeld() {
  current_memory_bytes_ -= buffer_.front()->payload_length;
  --current_number_of_packets_;
  assert(current_number_of_packets_ >= 0 && current_memory_bytes_ >= 0);
  delete buffer_.front();
  buffer_.pop_front();
}

int PacketBuffer::DiscardNextPacket() {
  if (buffer_.empty()) return Empty;
  DeleteFirstHeld();
  return Ok;
}

int PacketBuffer::DiscardOldPackets(uint32_t timestamp_limit) {
  int discarded = 0;
  while (!buffer_.empty()) {
    const uint32_t timestamp = buffer_.front()->header.timestamp;
    // For a limit of 1000, a front at 840 is 160 behind and goes; one at 1160 wraps to a huge
    // difference and stops the loop, as does one at exactly 1000. Only the front is examined.
    if (timestamp == timestamp_limit || static_cast<uint32_t>(timestamp_limit - timestamp) >= 0x7FFFFFFFu) break;
    Trace::Add(kTraceDebug, kTraceVoice, static_cast<int32_t>(trace_id_), "DiscardOldPackets: ts=%lu decode=%lu",
               static_cast<unsigned long>(timestamp), static_cast<unsigned long>(timestamp_limit));
    DiscardNextPacket();
    ++discarded;
  }
  return discarded;
}

int32_t PacketBuffer::TimestampSpan() const {
  if (buffer_.empty()) return 0;
  // Measures from start to start, so the last packet's own duration is not included and a single
  // packet gives 0.
  return static_cast<int32_t>(buffer_.back()->header.timestamp - buffer_.front()->header.timestamp);
}

int PacketBuffer::SampleCount(const DecoderDatabase& decoder_database, int last_decoded_length) const {
  int samples = 0;
  for (const Packet* packet : buffer_) {
    const AudioDecoder* decoder = decoder_database.GetDecoder(packet->header.payloadType);
    int duration = -1;
    if (decoder != nullptr) {
      duration = decoder->PacketDuration(packet->payload.get(), static_cast<size_t>(packet->payload_length));
    }
    // Without a decoder, or when it reports a negative duration, the last decoded length stands in
    // for the packet.
    samples += duration >= 0 ? duration : last_decoded_length;
  }
  return samples;
}

void PacketBuffer::AddWaitingTime(int increment) {
  for (Packet* packet : buffer_) packet->waiting_time += increment;
}

void PacketBuffer::IncomingRateStatistics(int* packet_rate, int* byte_rate, int64_t now_ms) {
  assert(packet_rate != nullptr && byte_rate != nullptr);
  const int32_t id = static_cast<int32_t>(trace_id_);
  int64_t elapsed_ms = now_ms - window_start_ms_;
  // Within a second of the window's start the last rates are repeated and the counters keep
  // gathering; a rate of 0 forces a new calculation.
  if (elapsed_ms < 1000 && last_packet_rate_ != 0 && last_byte_rate_ != 0) {
    *packet_rate = static_cast<int>(last_packet_rate_);
    *byte_rate = static_cast<int>(last_byte_rate_);
    return;
  }
  if (window_packets_ == 0) {
    Trace::Add(kTraceStateInfo, kTraceVoice, id, "Audio incoming status: fps=0");
    window_start_ms_ = now_ms;
    *packet_rate = 0;
    *byte_rate = 0;
    last_packet_rate_ = 0;
    last_byte_rate_ = 0;
    last_red_duplicate_rate_ = 0;
    last_duplicate_rate_ = 0;
    return;
  }
  // Avoids a division by zero when two calls share a millisecond, and covers a clock that stepped
  // back.
  if (elapsed_ms < 1) elapsed_ms = 1;

  // Adding 0.5 rounds to nearest: 50 packets in 1000 ms give 50.5, stored as 50. The floor of 1
  // keeps a slow stream apart from 0, which means no rate.
  float rate = 0.5f + static_cast<float>(window_packets_) * 1000.0f / static_cast<float>(elapsed_ms);
  if (rate < 1.0f) rate = 1.0f;
  const uint32_t new_packet_rate = static_cast<uint32_t>(rate);
  // The caller gets the mean of the previous and new rates, 45 for 40 and then 50, while the
  // unsmoothed 50 is kept for next time.
  const uint32_t reported_packet_rate = (last_packet_rate_ + new_packet_rate) >> 1;
  last_packet_rate_ = new_packet_rate;

  // Bytes per second: ((bytes x 100) / elapsed) x 10, the product modulo 2^32.
  auto byte_rate_of = [elapsed_ms](uint32_t bytes) -> uint32_t {
    if (bytes == 0) return 0;
    // 8000 bytes in 1000 ms give 800000 / 1000 = 800, times 10 is 8000. Dividing before the last
    // factor makes the result a multiple of 10.
    return static_cast<uint32_t>(static_cast<uint64_t>(bytes * 100u) / static_cast<uint64_t>(elapsed_ms)) * 10u;
  };
  last_byte_rate_ = byte_rate_of(window_bytes_);
  last_red_duplicate_rate_ = byte_rate_of(window_red_duplicate_bytes_);
  last_duplicate_rate_ = byte_rate_of(window_duplicate_bytes_);
  *packet_rate = static_cast<int>(reported_packet_rate);
  *byte_rate = static_cast<int>(last_byte_rate_);

  Trace::Add(kTraceStateInfo, kTraceVoice, id,
             "Audio incoming status: fps=%lu(%lu) bps=%lu(%lu) bps_red=%lu(%lu) bps_dup=%lu(%lu)",
             static_cast<unsigned long>(new_packet_rate), static_cast<unsigned long>(window_packets_),
             static_cast<unsigned long>(last_byte_rate_), static_cast<unsigned long>(window_bytes_),
             static_cast<unsigned long>(last_red_duplicate_rate_),
             static_cast<unsigned long>(window_red_duplicate_bytes_), static_cast<unsigned long>(last_duplicate_rate_),
             static_cast<unsigned long>(window_duplicate_bytes_));
  window_packets_ = 0;
  window_bytes_ = 0;
  window_red_duplicate_bytes_ = 0;
  window_duplicate_bytes_ = 0;
  window_start_ms_ = now_ms;
}

bool PacketBuffer::DeleteFront(PacketList* packet_list) {
  if (packet_list->empty()) return false;
  delete packet_list->front();
  packet_list->pop_front();
  return true;
}

// Frees the packets and leaves the list itself empty and usable.
void PacketBuffer::DeleteAll(PacketList* packet_list) {
  while (DeleteFront(packet_list)) {
  }
}

}  // namespace webrtc
