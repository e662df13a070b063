/*
 * Keeps one frame's packets in sequence-number order and their payload bytes back to back in the
 * caller's buffer. AddPacket checks a packet, inserts it, lets PlaceInBuffer open a gap and copy
 * the bytes, and has RefreshComplete judge the result. DropUndecodablePackets later empties broken
 * units and closes the holes, and BuildVP8FragmentationHeader turns the payload pointers into
 * partition offsets. Those pointers lead into the caller's buffer, so UpdateDataPointers has to be
 * called when that buffer moves.
 */
#include "modules/video_coding/main/source/session_info.h"

#include <cstring>
#include <iterator>

#include "kit/trace.h"

namespace webrtc {

namespace session_info_cc {

// The newer of two sequence numbers; of two exactly half the range apart,
// the first.
int32_t NewerOfSeqNums(uint16_t a, uint16_t b) { return rtp_seq_newer(b, a) ? b : a; }

// a directly follows prev (or is prev itself).
bool IsNextInSequence(const VCMVideoPacket& a, const VCMVideoPacket& prev) {
  // The cast wraps to 16 bits, so 0 follows 65535. The identity test lets DropUndecodablePackets
  // begin with prev on the same packet without seeing a gap.
  return &a == &prev || a.sn == static_cast<uint16_t>(prev.sn + 1);
}

bool StartsUnit(int32_t c) { return c == kNaluHead || c == kNaluWhole || IsAggregateNalu(c); }

// The capacity check in AddPacket and the copy in PlaceInBuffer both ask here, so the room tested
// and the bytes written agree.
uint32_t StartCodeLength(const VCMVideoPacket& p) {
  return p.hasStartCodeLength ? p.startCodeLength : 4u;
}

// PlaceInBuffer copies the end of this array: for a length of 3 it starts at index 1 and writes 0,
// 0, 1.
constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};
constexpr int kMaxVp8Partitions = 9;

}  // namespace session_info_cc


VCMFrameSession::VCMFrameSession(int32_t trace_id) : trace_id_(trace_id) {}

void VCMFrameSession::Clear() {
  complete_ = false;
  decodable_ = false;
  frame_type_ = kFrameKindDelta;
  previous_frame_lost_ = false;
  packets_.clear();
  total_length_ = 0;
  empty_seq_low_ = -1;
  empty_seq_high_ = -1;
  dropped_packets_ = 0;
  refusal_traced_ = false;
}

void VCMFrameSession::NoteEmptyPacket(uint16_t sn) {
  if (empty_seq_high_ == -1) {
    empty_seq_high_ = sn;
  } else {
    empty_seq_high_ = session_info_cc::NewerOfSeqNums(sn, static_cast<uint16_t>(empty_seq_high_));
  }
  if (empty_seq_low_ == -1 || rtp_seq_newer(static_cast<uint16_t>(empty_seq_low_), sn)) {
    empty_seq_low_ = sn;
  }
}

// Works out how wide the frame's range would become with sn; a number inside the range leaves span
// at 0. With 100 to 110 held, 2147 gives 2047 and passes, 2148 gives 2048 and does not. The 16-bit
// subtraction holds across the wrap: 5 with a first number of 65530 is a span of 11.
bool VCMFrameSession::OutsideSpan(uint16_t sn) const {
  const int32_t first = FirstSeqNum();
  if (first < 0) return false;
  const uint16_t lo = static_cast<uint16_t>(first);
  const uint16_t hi = static_cast<uint16_t>(LastSeqNum());
  uint16_t span = 0;
  if (rtp_seq_newer(sn, hi)) {
    span = static_cast<uint16_t>(sn - lo);
  } else if (rtp_seq_newer(lo, sn)) {
    span = static_cast<uint16_t>(hi - sn);
  }
  return span >= kMaxPacketsPerFrame;
}

bool VCMFrameSession::IsCopyOf(const VCMVideoPacket& held, const VCMVideoPacket& p) {
  // The units of one aggregation packet share its number; each has its own
  // place in it.
  if (IsAggregateNalu(held.naluCompleteness) && IsAggregateNalu(p.naluCompleteness)) {
    return held.aggregateIndex == p.aggregateIndex;
  }
  // A payload-less packet with the number of one held is a copy too; only
  // a packet with payload may follow a payload-less one of its number.
  return held.size > 0 || p.size == 0;
}

// The bound is tested before the frame kind and the empty marks change, and the copy and capacity
// tests come before the insert, so a refused packet does not enter the list. The stored copy's
// payload pointer is redirected into the buffer, so the caller's payload is needed only during the
// call.
int32_t VCMFrameSession::AddPacket(const VCMVideoPacket& packet, uint8_t* buffer_start,
                                   bool update_decodable, int32_t rtt_ms,
                                   uint32_t buffer_capacity) {
  (void)update_decodable;  // the decodable update changes nothing
  (void)rtt_ms;
  if (packet.size > 0 && (packet.payload == nullptr || buffer_start == nullptr)) return -1;
  if (packets_.size() >= kMaxPacketsPerFrame || OutsideSpan(packet.sn)) {
    if (!refusal_traced_) {
      refusal_traced_ = true;
      Trace::Add(kTraceWarning, kTraceVideoCoding, trace_id_,
                 "FB insert packet fail: frame holds too many packets (%u). SN %u",
                 static_cast<unsigned>(packets_.size()), packet.sn);
    }
    return -3;
  }

  if (packet.isFirst || (frame_type_ == kFrameKindEmpty && packet.type != kFrameKindEmpty)) {
    frame_type_ = packet.type;
  }
  // Without the first flag a packet can still raise the kind to key, but a delta packet arriving
  // after a key packet does not lower it.
  if (frame_type_ != kFrameKindKey && packet.type == kFrameKindKey) frame_type_ = kFrameKindKey;
  if (packet.type == kFrameKindEmpty) NoteEmptyPacket(packet.sn);

  // Walk back from the end to the last packet that the new one does not
  // precede; the packets with the new one's number end there.
  auto rit = packets_.rbegin();
  // With 5, 6 and 8 held, 7 passes over 8 and stops at 6. For an equal number the walk stops at
  // the last packet holding it, so the units of an aggregation packet stay in arrival order.
  for (; rit != packets_.rend(); ++rit) {
    if (!rtp_seq_newer(rit->sn, packet.sn)) break;
  }
  for (auto same = rit; same != packets_.rend() && same->sn == packet.sn; ++same) {
    if (IsCopyOf(*same, packet)) {
      Trace::Add(kTraceStream, kTraceVideoCoding, trace_id_,
                 "FB insert packet fail: duplicate packet. SN %u", packet.sn);
      return -2;
    }
  }

  if (packet.size > 0) {
    // Summed in 64 bits so that the total cannot wrap around and slip under the capacity.
    const uint64_t needed = static_cast<uint64_t>(total_length_) + packet.size +
                            (packet.addStartCode ? session_info_cc::StartCodeLength(packet) : 0);
    if (needed > buffer_capacity) return -1;
  }

  // rit.base() is the position after the packet found (the front when
  // none was found).
  PacketIterator it = packets_.insert(rit.base(), packet);
  const int32_t added = PlaceInBuffer(buffer_start, it);
  RefreshComplete();
  return added;
}

// Expects the packet to be in the list but not yet in total_length_, so that the total minus the
// bytes behind it is its offset: 300 bytes held, 100 of them behind, give offset 200.
int32_t VCMFrameSession::PlaceInBuffer(uint8_t* buffer_start, PacketIterator it) {
  const uint32_t start_code = it->addStartCode ? session_info_cc::StartCodeLength(*it) : 0;
  const uint32_t new_length = it->size + start_code;
  // Counted from the end: packets mostly arrive in order, so few follow.
  uint64_t following = 0;
  for (auto p = std::next(it); p != packets_.end(); ++p) following += p->size;
  const uint64_t offset = total_length_ - following;
  const uint8_t* source = it->payload;
  uint8_t* dest = buffer_start != nullptr ? buffer_start + offset : nullptr;
  // This overwrites the pointer to the incoming bytes, which is why source was saved above.
  it->payload = dest;
  if (it->size == 0) return 0;
  // The bytes behind have to move up before the copy, which would otherwise overwrite them.
  MoveFollowingPackets(it, new_length);
  if (start_code > 0) std::memcpy(dest, session_info_cc::kStartCode + (4 - start_code), start_code);
  std::memmove(dest + start_code, source, it->size);
  // From here on the size includes the start code, so sums of packet sizes keep matching the bytes
  // in the buffer.
  it->size = new_length;
  total_length_ += new_length;
  return static_cast<int32_t>(new_length);
}

// Moves what lies behind the given packet, up for an insert and down for a cut. Because those
// bytes are contiguous, one memmove from the first pointer found covers them, even where old and
// new ranges overlap.
void VCMFrameSession::MoveFollowingPackets(PacketIterator it, int64_t shift) {
  auto next = std::next(it);
  if (next == packets_.end()) return;
  uint8_t* first = nullptr;
  uint64_t total = 0;
  for (auto p = next; p != packets_.end(); ++p) {
    total += p->size;
    if (p->payload != nullptr) {
      if (first == nullptr) first = const_cast<uint8_t*>(p->payload);
      p->payload += shift;
    }
  }
  if (first != nullptr && total > 0) std::memmove(first + shift, first, total);
}

// Adjusts the pointers only; copying the bytes is the caller's part. A packet 200 bytes into the
// old buffer ends up 200 bytes into the new one.
void VCMFrameSession::UpdateDataPointers(const uint8_t* old_base, const uint8_t* new_base) {
  if (old_base == nullptr || new_base == nullptr) return;
  for (auto& p : packets_) {
    if (p.payload != nullptr) p.payload = new_base + (p.payload - old_base);
  }
}

void VCMFrameSession::RefreshComplete() {
  if (!FirstPacketPresent() || !LastPacketPresent()) return;
  auto prev = packets_.begin();
  for (auto it = std::next(prev); it != packets_.end(); prev = it, ++it) {
    // The units of one aggregation packet repeat its number, which must not count as a gap.
    const bool same_aggregate = it->sn == prev->sn && IsAggregateNalu(it->naluCompleteness) &&
                                IsAggregateNalu(prev->naluCompleteness);
    if (!session_info_cc::IsNextInSequence(*it, *prev) && !same_aggregate) {
      complete_ = false;
      return;
    }
  }
  complete_ = true;
}

bool VCMFrameSession::FirstPacketPresent() const {
  return !packets_.empty() && packets_.front().isFirst;
}

bool VCMFrameSession::LastPacketPresent() const {
  return !packets_.empty() && packets_.back().marker;
}

void VCMFrameSession::MarkFirstPacket() {
  if (packets_.empty()) return;
  packets_.front().isFirst = true;
  RefreshComplete();
}

void VCMFrameSession::MarkLastPacket() {
  if (packets_.empty()) return;
  packets_.back().marker = true;
  RefreshComplete();
}

// Without a first flag, a key frame is taken to start here when two packets with complete units
// are followed by one that holds or begins a unit, as with two parameter sets ahead of a slice.
// Whole, whole, head gives true; whole, head, body gives false.
bool VCMFrameSession::H264MayHaveFirstPacket() const {
  if (packets_.empty()) return false;
  if (packets_.front().isFirst) return true;
  if (frame_type_ != kFrameKindKey || packets_.size() < 3) return false;
  auto it = packets_.begin();
  auto whole_or_aggregate = [](int32_t c) { return c == kNaluWhole || IsAggregateNalu(c); };
  const int32_t c0 = it->naluCompleteness;
  const int32_t c1 = (++it)->naluCompleteness;
  const int32_t c2 = (++it)->naluCompleteness;
  return whole_or_aggregate(c0) && whole_or_aggregate(c1) &&
         (whole_or_aggregate(c2) || c2 == kNaluHead);
}

bool VCMFrameSession::H265MayHaveFirstPacket() const {
  if (packets_.empty()) return false;
  if (packets_.front().isFirst) return true;
  // H.265 has three parameter sets, hence one packet more than for H.264. The size test also keeps
  // the iterator valid, as the loop below leaves it on the fourth packet.
  if (frame_type_ != kFrameKindKey || packets_.size() < 4) return false;
  // The parameter sets, alone or in an aggregation packet, then a unit's
  // start.
  auto whole_or_aggregate = [](int32_t c) { return c == kNaluWhole || IsAggregateNalu(c); };
  auto it = packets_.begin();
  for (int i = 0; i < 3; ++i, ++it) {
    if (!whole_or_aggregate(it->naluCompleteness)) return false;
  }
  return whole_or_aggregate(it->naluCompleteness) || it->naluCompleteness == kNaluHead;
}

// Once packets are held the front one decides alone, while LastSeqNum also weighs the high mark of
// the empty packets.
int32_t VCMFrameSession::FirstSeqNum() const {
  return packets_.empty() ? empty_seq_low_ : packets_.front().sn;
}

int32_t VCMFrameSession::LastSeqNum() const {
  if (packets_.empty()) return empty_seq_high_;
  if (empty_seq_high_ == -1) return packets_.back().sn;
  return session_info_cc::NewerOfSeqNums(packets_.back().sn, static_cast<uint16_t>(empty_seq_high_));
}

bool VCMFrameSession::HoldsSeqNum(uint16_t sn) const {
  if (packets_.empty()) return false;
  const uint16_t first = packets_.front().sn;
  const uint16_t last = packets_.back().sn;
  // The list is in number order: only a number within its range is looked
  // for.
  if (rtp_seq_newer(first, sn) || rtp_seq_newer(sn, last)) return false;
  for (const auto& p : packets_) {
    if (p.sn == sn) return true;
  }
  return false;
}

void VCMFrameSession::CollectSeqNums(std::set<uint16_t>* seq_nums) const {
  if (seq_nums == nullptr) return;
  seq_nums->clear();
  for (const auto& p : packets_) seq_nums->insert(p.sn);
}

int32_t VCMFrameSession::VP8PictureId() const {
  if (packets_.empty() || packets_.front().videoHeader.codec != kRtpVp8Video) return -1;
  return packets_.front().videoHeader.codecHeader.VP8.pictureId;
}

int32_t VCMFrameSession::VP8Tl0PicIndex() const {
  if (packets_.empty() || packets_.front().videoHeader.codec != kRtpVp8Video) return -1;
  return packets_.front().videoHeader.codecHeader.VP8.layerZeroPicIdx;
}

int32_t VCMFrameSession::VP8TemporalIndex() const {
  if (packets_.empty() || packets_.front().videoHeader.codec != kRtpVp8Video) return -1;
  return packets_.front().videoHeader.codecHeader.VP8.tid;
}

bool VCMFrameSession::VP8LayerSync() const {
  if (packets_.empty() || packets_.front().videoHeader.codec != kRtpVp8Video) return false;
  return packets_.front().videoHeader.codecHeader.VP8.layerSync;
}

bool VCMFrameSession::VP8NonReference() const {
  if (packets_.empty() || packets_.front().videoHeader.codec != kRtpVp8Video) return false;
  return packets_.front().videoHeader.codecHeader.VP8.nonReference;
}

// A tail ends the unit and belongs to it; a head, an aggregate or a whole unit with payload ends
// it one packet earlier. A payload-less packet marked whole is passed over. Gaps in the numbers
// are ignored, so the result covers whatever is left of the unit.
VCMFrameSession::PacketIterator VCMFrameSession::FindNalUnitEnd(PacketIterator it) {
  const int32_t c = it->naluCompleteness;
  if (c == kNaluTail || c == kNaluWhole || IsAggregateNalu(c)) return it;
  PacketIterator prev = it;
  for (auto p = std::next(it); p != packets_.end(); prev = p, ++p) {
    const int32_t pc = p->naluCompleteness;
    if ((pc == kNaluWhole && p->size > 0) || pc == kNaluHead || IsAggregateNalu(pc)) return prev;
    if (pc == kNaluTail) return p;
  }
  return prev;
}

// Empties the packets from first to last inclusive but leaves them in the list, so their numbers
// stay known. last must be reachable from first, or the loop would run past the end.
int32_t VCMFrameSession::ErasePacketData(PacketIterator first, PacketIterator last) {
  int64_t count = 0;
  for (auto it = first;; ++it) {
    count += it->size;
    it->size = 0;
    it->payload = nullptr;
    ++dropped_packets_;
    if (it == last) break;
  }
  if (count > 0) MoveFollowingPackets(last, -count);
  total_length_ -= static_cast<uint32_t>(count);
  return static_cast<int32_t>(count);
}

// First removes the rest of a unit whose beginning lies before the front packet, then cuts at each
// gap that is not followed by a unit start. With head 10, body 11, body 13, tail 14 and whole 15,
// packets 13 and 14 are emptied while 10, 11 and 15 stay.
int32_t VCMFrameSession::DropUndecodablePackets() {
  if (packets_.empty()) return 0;
  int32_t removed = 0;
  PacketIterator it = packets_.begin();
  PacketIterator prev = it;
  if (it->naluCompleteness == kNaluBody || it->naluCompleteness == kNaluTail) {
    PacketIterator end = FindNalUnitEnd(it);
    removed += ErasePacketData(it, end);
    prev = end;
    it = std::next(end);
  }
  while (it != packets_.end()) {
    if (!session_info_cc::StartsUnit(it->naluCompleteness) && !session_info_cc::IsNextInSequence(*it, *prev)) {
      PacketIterator end = FindNalUnitEnd(it);
      removed += ErasePacketData(it, end);
      prev = end;
      it = std::next(end);
      continue;
    }
    prev = it;
    ++it;
  }
  return removed;
}

// The packets passed over count as dropped; their bytes stay in the buffer, but no partition entry
// covers them.
VCMFrameSession::PacketIterator VCMFrameSession::SkipToPartitionStart(PacketIterator it) {
  for (; it != packets_.end(); ++it) {
    if (it->videoHeader.codecHeader.VP8.beginningOfPartition) break;
    ++dropped_packets_;
  }
  return it;
}

// The run ends before a gap or before the start of another partition id. A packet that begins the
// same id again does not end it.
VCMFrameSession::PacketIterator VCMFrameSession::FindPartitionEnd(PacketIterator it) const {
  const int32_t id = it->videoHeader.codecHeader.VP8.partitionId;
  PacketIterator prev = it;
  for (auto p = std::next(it); p != packets_.end(); prev = p, ++p) {
    const bool begins = p->videoHeader.codecHeader.VP8.beginningOfPartition;
    if ((!begins && !session_info_cc::IsNextInSequence(*p, *prev)) ||
        (begins && p->videoHeader.codecHeader.VP8.partitionId != id)) {
      return prev;
    }
  }
  return prev;
}

// Each run of packets becomes the entry at its partition id. Partition 0 at offset 0 with 500
// bytes and partition 2 at offset 500 with 300 give a vector size of 3, an empty partition 1 at
// offset 500 and a result of 800. Skipped packets add to the drop count on each call.
int32_t VCMFrameSession::BuildVP8FragmentationHeader(const uint8_t* buffer_start,
                                                     int32_t frame_buffer_length,
                                                     RTPFragmentationHeader* fragmentation) {
  if (fragmentation == nullptr || frame_buffer_length < 0) return -1;
  const size_t n = session_info_cc::kMaxVp8Partitions;
  if (fragmentation->fragmentationOffset.size() < n) fragmentation->fragmentationOffset.resize(n, 0);
  if (fragmentation->fragmentationLength.size() < n) fragmentation->fragmentationLength.resize(n, 0);
  if (fragmentation->fragmentationTimeDiff.size() < n) {
    fragmentation->fragmentationTimeDiff.resize(n, 0);
  }
  if (fragmentation->fragmentationPlType.size() < n) fragmentation->fragmentationPlType.resize(n, 0);
  fragmentation->fragmentationVectorSize = 0;
  // A length of 0 stands for a partition not seen, which the loop filling in the offsets relies
  // on.
  for (size_t i = 0; i < n; ++i) fragmentation->fragmentationLength[i] = 0;
  if (packets_.empty()) return 0;

  const uint32_t limit = static_cast<uint32_t>(frame_buffer_length);
  uint64_t new_length = 0;
  uint16_t count = 0;
  PacketIterator it = SkipToPartitionStart(packets_.begin());
  while (it != packets_.end()) {
    if (it->codec != kVideoCodecVP8 || buffer_start == nullptr || it->payload == nullptr) return -1;
    const int32_t id = it->videoHeader.codecHeader.VP8.partitionId;
    if (id < 0 || id >= session_info_cc::kMaxVp8Partitions) return -1;
    PacketIterator end = FindPartitionEnd(it);
    const int64_t offset = it->payload - buffer_start;
    const uint8_t* end_data = end->payload != nullptr ? end->payload + end->size : it->payload;
    const int64_t length = end_data - it->payload;
    if (offset < 0 || offset >= frame_buffer_length || length < 0 || length > limit) return -1;
    fragmentation->fragmentationOffset[id] = static_cast<uint32_t>(offset);
    fragmentation->fragmentationLength[id] = static_cast<uint32_t>(length);
    new_length += static_cast<uint64_t>(length);
    it = SkipToPartitionStart(std::next(end));
    if (id + 1 > count) count = static_cast<uint16_t>(id + 1);
  }
  fragmentation->fragmentationVectorSize = count;
  if (fragmentation->fragmentationLength[0] == 0) fragmentation->fragmentationOffset[0] = 0;
  // A partition not seen is placed at the end of the one before it. Offsets that step backwards
  // make the whole table invalid.
  for (uint16_t i = 1; i < count; ++i) {
    if (fragmentation->fragmentationLength[i] == 0) {
      fragmentation->fragmentationOffset[i] =
          fragmentation->fragmentationOffset[i - 1] + fragmentation->fragmentationLength[i - 1];
    }
    if (fragmentation->fragmentationOffset[i] < fragmentation->fragmentationOffset[i - 1]) return -1;
  }
  if (new_length > limit) return -1;
  return static_cast<int32_t>(new_length);
}

// Takes a packet that came more than 10 ms after the earliest one as retransmitted. Arrivals at
// 1000, 1004, 1030 and 1085 give a minimum of 30 and a maximum of 85; when none is that late, both
// are 10 and the result is still true.
bool VCMFrameSession::RetransmitArrivalSpread(uint16_t* min_ms, uint16_t* max_ms) const {
  if (packets_.size() < 2 || min_ms == nullptr || max_ms == nullptr) return false;
  int64_t earliest = packets_.front().arrivalMs;
  for (const auto& p : packets_) {
    if (p.arrivalMs < earliest) earliest = p.arrivalMs;
  }
  uint16_t lo = 65535;
  uint16_t hi = 0;
  for (const auto& p : packets_) {
    const uint16_t d = static_cast<uint16_t>(p.arrivalMs - earliest);
    if (d > 10) {
      if (d < lo) lo = d;
      if (d > hi) hi = d;
    }
  }
  if (lo == 65535) lo = 10;
  if (hi == 0) hi = 10;
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "Current RTX RTT: min %u max %u", lo, hi);
  *min_ms = lo;
  *max_ms = hi;
  return true;
}

// Reads the packets in list order and stops at the first contradiction, reporting the checksum
// found there if it has one. A first packet with 7 and a later, unflagged one with 9 give valid
// false, present true and 9. An empty list gives valid true, present false and 0.
void VCMFrameSession::FrameChecksum(bool* valid, bool* present, uint16_t* checksum) const {
  bool ok = true;
  bool has = false;
  uint16_t value = 0;
  bool first_entry = true;
  for (const auto& p : packets_) {
    if (p.isFirst) {
      if (!p.hasFrameCsum) {
        ok = false;
        break;
      }
      has = true;
      value = p.frameCsum;
    } else if (first_entry) {
      if (p.hasFrameCsum) {
        has = true;
        value = p.frameCsum;
      }
    } else if (p.hasFrameCsum) {
      ok = false;
      has = true;
      value = p.frameCsum;
      break;
    }
    first_entry = false;
  }
  if (valid != nullptr) *valid = ok;
  if (present != nullptr) *present = has;
  if (checksum != nullptr) *checksum = value;
}

}  // namespace webrtc
