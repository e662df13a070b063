#include "kit/receiver_fec.h"

#include <algorithm>
#include <span>

namespace webrtc {

namespace receiver_fec {

constexpr size_t kRtpFixedHeader = ForwardErrorCorrection::kRtpHeaderSize;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

uint32_t Read32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace receiver_fec

bool ParseFecRtpHeader(const uint8_t* packet, size_t length, FecRtpHeader* header) {
  using receiver_fec::Read16;
  using receiver_fec::Read32;
  if (packet == nullptr || header == nullptr) return false;
  if (length < receiver_fec::kRtpFixedHeader || (packet[0] >> 6) != 2) return false;
  FecRtpHeader h;
  h.markerBit = (packet[1] & 0x80) != 0;
  h.payloadType = packet[1] & 0x7F;
  h.sequenceNumber = Read16(packet + 2);
  h.timestamp = Read32(packet + 4);
  h.ssrc = Read32(packet + 8);
  h.numCsrcs = packet[0] & 0x0F;
  size_t header_length = receiver_fec::kRtpFixedHeader + 4u * h.numCsrcs;
  if (header_length > length) return false;
  for (size_t i = 0; i < h.numCsrcs; ++i) h.csrcs[i] = Read32(packet + 12 + 4 * i);
  if ((packet[0] & 0x10) != 0) {
    if (length - header_length < 4) return false;
    const size_t words = Read16(packet + header_length + 2);
    if (length - header_length - 4 < 4 * words) return false;
    header_length += 4 + 4 * words;
  }
  if (header_length > UINT16_MAX) return false;
  if ((packet[0] & 0x20) != 0) {
    const uint8_t padding = packet[length - 1];
    if (padding == 0 || padding > length - header_length) return false;
    h.paddingLength = padding;
  }
  h.headerLength = static_cast<uint16_t>(header_length);
  *header = h;
  return true;
}

ReceiverFEC::ReceiverFEC(int32_t id, FecRecoveredPacketSink* owner) : id_(id), owner_(owner) {}

int32_t ReceiverFEC::AddReceivedFECPacket(const FecRtpHeader& header, const uint8_t* packet,
                                          uint16_t payload_length, bool& is_fec) {
  is_fec = false;
  if (packet == nullptr || header.headerLength < receiver_fec::kRtpFixedHeader) {
    return -1;
  }
  // RFC 2198: redundant blocks (F = 1, four-byte headers) are passed over;
  // the primary block (one-byte header) is what the packet carries.
  const uint8_t* red = packet + header.headerLength;
  const size_t red_length = payload_length;
  size_t pos = 0;
  size_t redundant_bytes = 0;
  uint8_t primary_pt = 0;
  for (;;) {
    if (pos >= red_length) return -1;
    if ((red[pos] & 0x80) == 0) {
      primary_pt = red[pos] & 0x7F;
      ++pos;
      break;
    }
    if (red_length - pos < 4) return -1;
    redundant_bytes += static_cast<size_t>(((red[pos + 2] & 0x03) << 8) | red[pos + 3]);
    pos += 4;
  }
  if (redundant_bytes > red_length - pos) return -1;
  const uint8_t* block = red + pos + redundant_bytes;
  const size_t block_length = red_length - pos - redundant_bytes;

  Pending item;
  item.seq = receiver_fec::Read16(packet + 2);
  item.ssrc = receiver_fec::Read32(packet + 8);
  if (payload_type_fec_ >= 0 && primary_pt == static_cast<uint8_t>(payload_type_fec_)) {
    ForwardErrorCorrection::FecHeader fec_header;
    if (!ForwardErrorCorrection::ParseFecHeader(block, block_length, &fec_header)) {
      return -1;
    }
    item.is_fec = true;
    item.bytes.assign(block, block + block_length);
  } else {
    const size_t total = header.headerLength + block_length + header.paddingLength;
    if (total > ForwardErrorCorrection::kMaxPacketLength) return -1;
    item.bytes.reserve(total);
    item.bytes.assign(packet, packet + header.headerLength);
    item.bytes[1] = static_cast<uint8_t>((item.bytes[1] & 0x80) | primary_pt);
    item.bytes.insert(item.bytes.end(), block, block + block_length);
    const uint8_t* padding = red + red_length;
    item.bytes.insert(item.bytes.end(), padding, padding + header.paddingLength);
  }
  is_fec = item.is_fec;
  if (pending_.size() == kMaxPendingPackets) pending_.pop_front();
  pending_.push_back(std::move(item));
  return 0;
}

int32_t ReceiverFEC::ProcessReceivedFEC() {
  int32_t result = 0;
  while (!pending_.empty()) {
    Pending item = std::move(pending_.front());
    pending_.pop_front();
    Stream* stream = NoteSequence(item.seq, item.ssrc);
    if (!item.is_fec) {
      if (FindMedia(*stream, item.seq) != nullptr) continue;  // already received or rebuilt
      if (Deliver(item.bytes) != 0) result = -1;
      StoreMedia(stream, item.seq, std::move(item.bytes));
    } else {
      StoredFec fec;
      ForwardErrorCorrection::ParseFecHeader(item.bytes.data(), item.bytes.size(), &fec.header);
      fec.protected_seqs = ForwardErrorCorrection::ProtectedSequenceNumbers(fec.header);
      fec.ssrc = item.ssrc;
      fec.payload = std::move(item.bytes);
      if (IsOld(*stream, fec.protected_seqs.front())) continue;
      if (fec_.size() == kMaxFecPackets) fec_.erase(fec_.begin());
      fec_.push_back(std::move(fec));
    }
    Prune(stream);
    PruneFec();
    TryRecovery();
  }
  return result;
}

bool ReceiverFEC::IsOld(const Stream& stream, uint16_t seq) {
  const uint16_t age = static_cast<uint16_t>(stream.newest - seq);
  return age >= kStoreWindow && age < 0x8000;
}

const std::vector<uint8_t>* ReceiverFEC::FindMedia(const Stream& stream, uint16_t seq) {
  const StoredMedia& slot = stream.media[seq % kMediaSlots];
  if (!slot.used || slot.seq != seq || IsOld(stream, seq)) return nullptr;
  return &slot.bytes;
}

void ReceiverFEC::StoreMedia(Stream* stream, uint16_t seq, std::vector<uint8_t> bytes) {
  if (IsOld(*stream, seq)) return;
  StoredMedia& slot = stream->media[seq % kMediaSlots];
  slot.used = true;
  slot.seq = seq;
  slot.bytes = std::move(bytes);
}

ReceiverFEC::Stream* ReceiverFEC::NoteSequence(uint16_t seq, uint32_t ssrc) {
  const auto newer = [](uint16_t a, uint16_t b) { return static_cast<uint16_t>(a - b) < 0x8000 && a != b; };
  if (current_.have_newest && ssrc != current_.ssrc) {
    if (replaced_.have_newest && ssrc == replaced_.ssrc) {
      // A late packet of the replaced stream stays with its own media.
      if (!newer(seq, replaced_.newest)) return &replaced_;
      std::swap(current_, replaced_);
    } else {
      replaced_ = std::move(current_);
      current_ = Stream{};
      const uint32_t kept = replaced_.ssrc;
      std::erase_if(fec_, [kept](const StoredFec& f) { return f.ssrc != kept; });
    }
  }
  current_.ssrc = ssrc;
  if (!current_.have_newest || newer(seq, current_.newest) || seq == current_.newest) {
    current_.newest = seq;
    current_.have_newest = true;
  }
  return &current_;
}

void ReceiverFEC::Prune(Stream* stream) {
  for (auto& slot : stream->media) {
    if (slot.used && IsOld(*stream, slot.seq)) slot = StoredMedia{};
  }
}

ReceiverFEC::Stream* ReceiverFEC::StreamOf(uint32_t ssrc) {
  if (current_.have_newest && current_.ssrc == ssrc) return &current_;
  if (replaced_.have_newest && replaced_.ssrc == ssrc) return &replaced_;
  return nullptr;
}

void ReceiverFEC::PruneFec() {
  std::erase_if(fec_, [this](const StoredFec& f) {
    const Stream* stream = StreamOf(f.ssrc);
    return stream == nullptr || IsOld(*stream, f.protected_seqs.front());
  });
}

int32_t ReceiverFEC::Deliver(const std::vector<uint8_t>& packet) {
  FecRtpHeader header;
  if (!ParseFecRtpHeader(packet.data(), packet.size(), &header)) return -1;
  const size_t payload_length = packet.size() - header.headerLength - header.paddingLength;
  if (payload_length > UINT16_MAX) return -1;
  if (owner_ == nullptr) return 0;
  return owner_->OnFecRecoveredPacket(header, packet.data() + header.headerLength,
                                      static_cast<uint16_t>(payload_length));
}

void ReceiverFEC::TryRecovery() {
  bool progress = true;
  while (progress) {
    progress = false;
    for (size_t i = 0; i < fec_.size(); ++i) {
      const StoredFec& fec = fec_[i];
      Stream* stream = StreamOf(fec.ssrc);
      if (stream == nullptr) continue;
      size_t missing = 0;
      uint16_t missing_seq = 0;
      std::vector<std::span<const uint8_t>> present;
      for (uint16_t seq : fec.protected_seqs) {
        const std::vector<uint8_t>* p = FindMedia(*stream, seq);
        if (p == nullptr) {
          ++missing;
          missing_seq = seq;
        } else {
          present.emplace_back(p->data(), p->size());
        }
      }
      if (missing > 1) continue;
      std::vector<uint8_t> rebuilt;
      const bool ok =
          missing == 1 && !IsOld(*stream, missing_seq) &&
          ForwardErrorCorrection::RecoverPacket(fec.header, fec.payload.data(), fec.payload.size(),
                                                present, missing_seq, fec.ssrc, &rebuilt);
      fec_.erase(fec_.begin() + static_cast<std::ptrdiff_t>(i));
      FecRtpHeader check;
      if (ok && ParseFecRtpHeader(rebuilt.data(), rebuilt.size(), &check)) {
        (void)Deliver(rebuilt);
        StoreMedia(stream, missing_seq, std::move(rebuilt));
      }
      progress = true;
      break;
    }
  }
}

size_t ReceiverFEC::NumStoredFecPackets() const {
  size_t n = 0;
  for (const StoredFec& f : fec_) n += f.ssrc == current_.ssrc ? 1 : 0;
  return n;
}

size_t ReceiverFEC::NumStoredMediaPackets() const {
  size_t n = 0;
  for (const auto& slot : current_.media) n += (slot.used && !IsOld(current_, slot.seq)) ? 1 : 0;
  return n;
}

}  // namespace webrtc
