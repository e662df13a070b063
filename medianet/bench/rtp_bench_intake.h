#pragma once
// Part of medianet_rtp_bench: the RTP receiver's intake beside the header
// parse it follows.
//
// BM_RtprecvHeaderParse / BM_RtprecvIncomingQuor: a ring of 65536 audio
// packets (fixed header, a two-byte extension block with the checksum
// element and its CRC, 160 bytes of payload), one for every sequence
// number, walked in order. The floor parses each packet's header with the
// stream's extension map as the module's header reader does (a cleared
// record, the reader's lock, RtpHeaderParser::Parse); the intake runs
// IncomingRTPPacketQuor on the parsed header with a real payload registry
// and audio receive strategy delivering to an empty sink (SSRC and payload
// checks, the media receiver, the statistics update), the CRC check off as
// the receiver starts. Aim: the intake at least 0.5 of the floor's rate.
//
// BM_RtprecvIncomingQuorCrc: the same with the packet CRC check on (a
// CRC-16 over every byte of the packet); reported, no aim.
//
// The intake is handed the arrival time the receive task took with the
// datagram (once a batch), as the module hands it; it reads no clock.
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   build/bin/medianet_rtp_bench --benchmark_filter=Rtprecv

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/clock.h"
#include "modules/rtp_rtcp/source/csum_extension_writer.h"
#include "modules/rtp_rtcp/source/rtp_header_extension.h"
#include "modules/rtp_rtcp/source/rtp_payload_registry.h"
#include "modules/rtp_rtcp/source/rtp_receiver.h"
#include "modules/rtp_rtcp/source/rtp_receiver_audio.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "modules/rtp_rtcp/source/scoped_lock.h"
#include "kit/critical_section.h"
#include "zurtest/bench_aim.h"

namespace rtprecv_bench {

constexpr size_t kRing = 65536;
constexpr size_t kPayload = 160;

class Owner : public webrtc::RtpReceiverOwner {
 public:
  bool StandardMode() const override { return false; }
  void SetRemoteSSRC(uint32_t) override {}
};

class Observer : public webrtc::RtpReceiveObserver {
 public:
  int32_t CreateDecoder(int32_t, int8_t, const char*, uint32_t, uint8_t, uint32_t) override { return 0; }
  void PacketTimedOut(int32_t) override {}
  void FirstPacketReceived(int32_t, int32_t) override {}
  void AliveStateReport(int32_t, webrtc::RtpAliveState) override {}
  void RemoteSsrcChanged(int32_t, uint32_t) override {}
  void RemoteCsrcChanged(int32_t, uint32_t, bool) override {}
};

class Sink : public webrtc::RtpData {
 public:
  int32_t OnReceivedPayloadData(const uint8_t* payload, uint16_t length, const webrtc::RtpPacketInfo*,
                                int64_t) override {
    bytes += length;
    benchmark::DoNotOptimize(payload);
    return 0;
  }
  uint64_t bytes = 0;
};

void RegisterMap(webrtc::RtpExtensionMap& map) {
  map.Register(webrtc::kRtpExtensionRed, webrtc::kRtpLegacyIdRed);
  map.Register(webrtc::kRtpExtensionRtx, webrtc::kRtpLegacyIdRtx);
  map.Register(webrtc::kRtpExtensionRtcp, webrtc::kRtpLegacyIdRtcp);
  map.Register(webrtc::kRtpExtensionCsum, webrtc::kRtpLegacyIdCsum);
}

// Header 12, block header 4, checksum element 7 padded to 8, payload.
std::vector<uint8_t> MakePacket(uint16_t seq) {
  std::vector<uint8_t> p(12 + 4 + 8 + kPayload, 0);
  p[0] = 0x90;
  p[1] = 0;
  webrtc::WriteU16BigEndian(&p[2], seq);
  webrtc::WriteU32BigEndian(&p[4], 160u * seq);
  webrtc::WriteU32BigEndian(&p[8], 0x11223344);
  webrtc::WriteU16BigEndian(&p[12], webrtc::kRtpTwoByteHeaderExtensionId);
  webrtc::WriteU16BigEndian(&p[14], 2);
  webrtc::CsumExtensionWriter writer(p.data(), 16);
  writer.WriteCsumElement(0, 0, 0);
  for (size_t i = 0; i < kPayload; ++i) p[24 + i] = static_cast<uint8_t>(seq + i);
  writer.UpdatePacketCsum(p.data(), p.size());
  return p;
}

struct Ring {
  Ring() : packets(kRing), headers(kRing) {
    webrtc::RtpExtensionMap map;
    RegisterMap(map);
    for (size_t i = 0; i < kRing; ++i) {
      packets[i] = MakePacket(static_cast<uint16_t>(i));
      ok = ok && webrtc::RtpHeaderParser(packets[i].data(), packets[i].size()).Parse(&headers[i], &map);
    }
  }
  std::vector<std::vector<uint8_t>> packets;
  std::vector<webrtc::RtpHeader> headers;
  bool ok = true;
};

Ring& TheRing() {
  static Ring ring;
  return ring;
}

void BM_RtprecvHeaderParse(benchmark::State& state) {
  Ring& ring = TheRing();
  webrtc::RtpExtensionMap map;
  RegisterMap(map);
  std::unique_ptr<webrtc::CriticalSectionWrapper> reader_lock(webrtc::CriticalSectionWrapper::CreateCriticalSection());
  size_t i = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& p = ring.packets[i];
    webrtc::RtpHeader header;
    bool parsed = false;
    {
      webrtc::ScopedLock lock(reader_lock.get());
      parsed = webrtc::RtpHeaderParser(p.data(), p.size()).Parse(&header, &map);
    }
    if (!parsed) {
      state.SkipWithError("parse failed");
      break;
    }
    benchmark::DoNotOptimize(header.sequenceNumber);
    i = (i + 1) % kRing;
  }
  state.SetItemsProcessed(state.iterations());
}

void RunIntake(benchmark::State& state, bool crc_check) {
  Ring& ring = TheRing();
  if (!ring.ok) {
    state.SkipWithError("ring not parsed");
    return;
  }
  Owner owner;
  Observer observer;
  Sink sink;
  webrtc::RtpPayloadRegistry registry(0, webrtc::CreatePayloadPolicy(true));
  webrtc::RTPReceiver receiver(0, webrtc::Clock::GetRealTimeClock(), &owner, nullptr, &sink, &observer,
                               new webrtc::RTPReceiverAudio(0, &sink), &registry);
  receiver.RegisterReceivePayload("PCMU", 0, 8000, 1, 0);
  receiver.SetCsumStatus(crc_check);
  size_t i = 0;
  int64_t arrival_ms = 1;  // the module passes the arrival time it took with the datagram
  for (auto _ : state) {
    std::vector<uint8_t>& p = ring.packets[i];
    arrival_ms += 20;
    if (receiver.IncomingRTPPacketQuor(&ring.headers[i], p.data(), static_cast<uint16_t>(p.size()), arrival_ms,
                                       0) != 0) {
      state.SkipWithError("packet refused");
      break;
    }
    i = (i + 1) % kRing;
  }
  state.SetItemsProcessed(state.iterations());
  if (sink.bytes == 0) state.SkipWithError("nothing delivered");
}

void BM_RtprecvIncomingQuor(benchmark::State& state) { RunIntake(state, false); }
void BM_RtprecvIncomingQuorCrc(benchmark::State& state) { RunIntake(state, true); }

BENCHMARK(BM_RtprecvHeaderParse);
BENCHMARK(BM_RtprecvIncomingQuor);
BENCHMARK(BM_RtprecvIncomingQuorCrc);

const zurtest::bench::RateAim kIntakeAim("BM_RtprecvIncomingQuor", "BM_RtprecvHeaderParse", 0.5);

}  // namespace rtprecv_bench
