#pragma once
// Packets, decoder tables and a drained order for the audio jitter-control
// tests.

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "kit/decoder_database.h"
#include "modules/audio_coding/neteq4/packet.h"
#include "modules/audio_coding/neteq4/packet_buffer.h"

namespace neteq_test_util {

// Payload types of the tests' decoder table.
constexpr uint8_t kPtPcmu = 0;
constexpr uint8_t kPtPcma = 8;
constexpr uint8_t kPtCn = 13;
constexpr uint8_t kPtCnWide = 98;
constexpr uint8_t kPtRed = 96;
constexpr uint8_t kPtDtmf = 101;

inline void RegisterTestDecoders(webrtc::DecoderDatabase* db) {
  db->RegisterPayload(kPtPcmu, webrtc::kDecoderKindPcmu);
  db->RegisterPayload(kPtPcma, 1);
  db->RegisterPayload(kPtCn, webrtc::kDecoderKindCngFirst);
  db->RegisterPayload(kPtCnWide, webrtc::kDecoderKindCngFirst + 1);
  db->RegisterPayload(kPtRed, webrtc::kDecoderKindRed);
  db->RegisterPayload(kPtDtmf, webrtc::kDecoderKindDtmf);
}

struct PacketSpec {
  uint16_t seq;
  uint32_t ts;
  uint8_t pt = kPtPcmu;
  int32_t length = 160;
  bool primary = true;
  bool red_flag = false;  // came with the redundant-audio extension
};

inline webrtc::Packet* MakePacket(const PacketSpec& spec) {
  auto* packet = new webrtc::Packet;
  packet->header.sequenceNumber = spec.seq;
  packet->header.timestamp = spec.ts;
  packet->header.payloadType = spec.pt;
  packet->header.extension.red.present = spec.red_flag;
  packet->primary = spec.primary;
  packet->payload_length = spec.length;
  packet->payload = std::make_unique<uint8_t[]>(spec.length > 0 ? static_cast<size_t>(spec.length) : 1);
  std::memset(packet->payload.get(), static_cast<int>(spec.seq & 0xFF),
              spec.length > 0 ? static_cast<size_t>(spec.length) : 1);
  return packet;
}

struct Held {
  uint16_t seq;
  uint32_t ts;
  bool operator==(const Held& o) const { return seq == o.seq && ts == o.ts; }
  friend std::ostream& operator<<(std::ostream& os, const Held& h) {
    return os << "{sn " << h.seq << ", ts " << h.ts << "}";
  }
};

// Takes every packet out (duplicates of a timestamp are discarded by the
// buffer itself) and lists what came out, in order.
inline std::vector<Held> Drain(webrtc::PacketBuffer* buffer) {
  std::vector<Held> out;
  while (webrtc::Packet* packet = buffer->GetNextPacket(nullptr)) {
    out.push_back({packet->header.sequenceNumber, packet->header.timestamp});
    delete packet;
  }
  return out;
}

}  // namespace neteq_test_util
