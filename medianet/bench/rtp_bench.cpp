// The RTP module's benchmarks: the foundations beside their floors, and
// (rtp_bench_intake.h) the receiver's intake beside the header parse.
//
// BM_RtpHeaderWriteReadCrc / BM_MemcpyCrc32Floor: one 1000-byte RTP packet
// as the senders build it and the receive path reads it: the fixed header,
// a two-byte extension block with three elements (an RTCP packet of 28
// bytes, the key-frame mark and the checksum element), the payload copied
// in, the CRC-16/MODBUS packet checksum written over the whole packet;
// then the header read back with the stream's extension map. The floor
// copies the same 1000 bytes with memcpy and runs zlib crc32 over them
// once. (The receive path's check of the CRC is the receiver's own case.)
// Aim: at least 0.3 of the floor's rate.
//
// BM_HistoryStoreLookup / BM_UnorderedMapFloor: 600 packets of 1000 bytes
// with running sequence numbers stored, then each looked up by sequence
// number and copied out. The history is enabled for 600 entries; the floor
// keeps the same packets in a std::unordered_map from sequence number to
// byte vector, dropping the packet 600 behind as it stores a new one (the
// history's ring does the same). Aim: at least 0.7 of the floor's rate.
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   build/bin/medianet_rtp_bench

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "kit/clock.h"
#include "modules/rtp_rtcp/source/csum_extension_writer.h"
#include "modules/rtp_rtcp/source/rtp_header_extension.h"
#include "modules/rtp_rtcp/source/rtp_packet_history.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "zurtest/bench_aim.h"

namespace rtp_bench {

using namespace webrtc;

constexpr size_t kPacketSize = 1000;
constexpr int kHistoryPackets = 600;

std::vector<uint8_t> Payload(size_t n) {
  std::vector<uint8_t> p(n);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(i * 13 + 1);
  return p;
}

// Writes the packet into buffer; its length.
size_t WritePacket(uint8_t* buffer, uint16_t seq, const uint8_t* rtcp, size_t rtcp_length, const uint8_t* payload) {
  buffer[0] = 0x90;
  buffer[1] = 96;
  WriteU16BigEndian(buffer + 2, seq);
  WriteU32BigEndian(buffer + 4, seq * 3000u);
  WriteU32BigEndian(buffer + 8, 0x11223344);
  WriteU16BigEndian(buffer + 12, kRtpTwoByteHeaderExtensionId);
  size_t pos = 16;
  buffer[pos++] = kRtpLegacyIdRtcp;
  buffer[pos++] = static_cast<uint8_t>(rtcp_length);
  std::memcpy(buffer + pos, rtcp, rtcp_length);
  pos += rtcp_length;
  buffer[pos++] = kRtpLegacyIdKeyframe;
  buffer[pos++] = 2;
  WriteU16BigEndian(buffer + pos, seq);
  pos += 2;
  CsumExtensionWriter writer(buffer, static_cast<uint16_t>(pos));
  pos += writer.WriteCsumElement(0, 0, 0);
  while (pos % 4 != 0) buffer[pos++] = 0;
  WriteU16BigEndian(buffer + 14, static_cast<uint16_t>((pos - 16) / 4));
  const size_t payload_length = kPacketSize - pos;
  std::memcpy(buffer + pos, payload, payload_length);
  writer.UpdatePacketCsum(buffer, kPacketSize);
  return kPacketSize;
}

void BM_RtpHeaderWriteReadCrc(benchmark::State& state) {
  RtpExtensionMap map;
  map.Register(kRtpExtensionRtcp, kRtpLegacyIdRtcp);
  map.Register(kRtpExtensionKeyframe, kRtpLegacyIdKeyframe);
  map.Register(kRtpExtensionCsum, kRtpLegacyIdCsum);
  const std::vector<uint8_t> payload = Payload(kPacketSize);
  const std::vector<uint8_t> rtcp = Payload(28);
  uint8_t packet[IP_PACKET_SIZE];
  uint16_t seq = 0;
  for (auto _ : state) {
    const size_t length = WritePacket(packet, seq++, rtcp.data(), rtcp.size(), payload.data());
    RtpHeader header;
    if (!RtpHeaderParser(packet, length).Parse(&header, &map) || !header.extension.csum.pktCsumPresent) {
      state.SkipWithError("packet not read back");
      break;
    }
    benchmark::DoNotOptimize(header.extension.keyframe.sequenceNumber);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPacketSize));
}

void BM_MemcpyCrc32Floor(benchmark::State& state) {
  const std::vector<uint8_t> payload = Payload(kPacketSize);
  uint8_t packet[IP_PACKET_SIZE];
  for (auto _ : state) {
    std::memcpy(packet, payload.data(), kPacketSize);
    benchmark::ClobberMemory();
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, packet, static_cast<uInt>(kPacketSize));
    benchmark::DoNotOptimize(crc);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPacketSize));
}

BENCHMARK(BM_RtpHeaderWriteReadCrc);
BENCHMARK(BM_MemcpyCrc32Floor);
// Aim: at least 0.3 of memcpy plus zlib crc32 over the same bytes.
const zurtest::bench::RateAim kHeaderAim("BM_RtpHeaderWriteReadCrc", "BM_MemcpyCrc32Floor", 0.3);

std::vector<std::vector<uint8_t>> MakePackets() {
  std::vector<std::vector<uint8_t>> packets(kHistoryPackets, Payload(kPacketSize));
  for (auto& p : packets) {
    p[0] = 0x80;
    p[1] = 96;
  }
  return packets;
}

void BM_HistoryStoreLookup(benchmark::State& state) {
  SimulatedClock clock(1000000);
  RTPPacketHistory history(0, &clock);
  history.SetStorePacketsStatus(true, kHistoryPackets, kHistoryPackets);
  std::vector<std::vector<uint8_t>> packets = MakePackets();
  uint8_t out[IP_PACKET_SIZE];
  uint16_t seq = 0;
  for (auto _ : state) {
    const uint16_t first = seq;
    for (auto& p : packets) {
      WriteU16BigEndian(&p[2], seq++);
      history.PutRTPPacket(p.data(), kPacketSize, kRtpDefaultMaxPacketLength, 0, kStorageRetransmit);
    }
    for (int i = 0; i < kHistoryPackets; ++i) {
      uint16_t length = sizeof(out);
      int64_t time = 0;
      PacketStorage type;
      if (!history.GetRTPPacket(static_cast<uint16_t>(first + i), 0, out, &length, &time, &type)) {
        state.SkipWithError("packet not found");
        break;
      }
      benchmark::DoNotOptimize(out[length - 1]);
    }
  }
  state.SetItemsProcessed(state.iterations() * kHistoryPackets);
}

void BM_UnorderedMapFloor(benchmark::State& state) {
  std::unordered_map<uint16_t, std::vector<uint8_t>> store;
  std::vector<std::vector<uint8_t>> packets = MakePackets();
  uint8_t out[IP_PACKET_SIZE];
  uint16_t seq = 0;
  for (auto _ : state) {
    const uint16_t first = seq;
    for (auto& p : packets) {
      WriteU16BigEndian(&p[2], seq);
      store.erase(static_cast<uint16_t>(seq - kHistoryPackets));
      store[seq].assign(p.begin(), p.end());
      ++seq;
    }
    for (int i = 0; i < kHistoryPackets; ++i) {
      auto it = store.find(static_cast<uint16_t>(first + i));
      if (it == store.end()) {
        state.SkipWithError("packet not found");
        break;
      }
      std::memcpy(out, it->second.data(), it->second.size());
      benchmark::DoNotOptimize(out[it->second.size() - 1]);
    }
  }
  state.SetItemsProcessed(state.iterations() * kHistoryPackets);
}

BENCHMARK(BM_HistoryStoreLookup);
BENCHMARK(BM_UnorderedMapFloor);
// Aim: at least 0.7 of std::unordered_map keeping the same packets.
const zurtest::bench::RateAim kHistoryAim("BM_HistoryStoreLookup", "BM_UnorderedMapFloor", 0.7);

}  // namespace rtp_bench

// The receiver's intake cases.
#include "rtp_bench_intake.h"
