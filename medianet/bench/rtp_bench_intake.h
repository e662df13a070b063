#pragma once
// Part of medianet_rtp_bench: the RTP receiver's intake beside a plain
// intake of the same packets.
//
// BM_RtprecvPlainIntake / BM_RtprecvIncomingQuor: a ring of 65536 audio
// packets (fixed header, a two-byte extension block with the checksum
// element and its CRC, 160 bytes of payload), one for every sequence
// number, walked in order, each handed over with its parsed header and the
// arrival time the receive task took with the datagram (once a batch, as
// the module hands it; neither reads a clock). The intake runs
// IncomingRTPPacketQuor with a real payload registry and audio receive
// strategy delivering to an empty sink, the CRC check off as the receiver
// starts. The floor is a plain intake of the same contract: the length
// check, the stream's SSRC and payload type compared with the last ones
// under its lock, the payload and a packet record handed to the same sink
// outside the lock, then under the lock the RFC 3550 statistics (bytes and
// packets, the highest sequence number and its wraps, the interarrival
// jitter in timestamp units) and the last sequence number, timestamp and
// arrival. (It was the header parse alone, which the intake does not do:
// the intake at 0.485 of it measured nothing the intake decides.)
// Aim: the intake at least 0.33 of the plain intake's rate, what the
// module's form must cost on top: three lock sections to the plain two (the
// audio strategy keeps its own lock), the trace events' checks, the payload
// registry and the media strategy behind virtual calls, the bitrate
// counters (2.6x the plain intake here, 39 against 15 ns; before the packet
// parse took the strategy's lock once instead of three times, 44 ns).
//
// BM_RtprecvHeaderParse: the header parse that comes before (a cleared
// record, the reader's lock, RtpHeaderParser::Parse); reported, no aim.
// BM_RtprecvIncomingQuorCrc: the intake with the packet CRC check on (a
// CRC-16 over every byte of the packet); reported, no aim.
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   build/bin/medianet_rtp_bench --benchmark_filter=Rtprecv

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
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

// The plain intake of the floor.
class PlainIntake {
 public:
  PlainIntake(webrtc::RtpData* sink, int8_t payload_type, uint32_t frequency)
      : sink_(sink), allowed_payload_type_(payload_type), frequency_(frequency) {}

  int32_t Incoming(webrtc::RtpHeader* header, const uint8_t* packet, uint16_t length, int64_t arrival_ms) {
    const int32_t media_length = static_cast<int32_t>(length) - header->paddingLength;
    if (media_length - header->headerLength < 0) return -1;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (header->ssrc != ssrc_) {
        ssrc_ = header->ssrc;
        ResetStatistics();
      }
      if (static_cast<int8_t>(header->payloadType) != payload_type_) {
        if (static_cast<int8_t>(header->payloadType) != allowed_payload_type_) return -1;
        payload_type_ = static_cast<int8_t>(header->payloadType);
      }
    }
    const uint16_t payload_length = static_cast<uint16_t>(media_length - header->headerLength);
    webrtc::RtpPacketInfo info{*header, webrtc::kAudioFrameSpeech, webrtc::RtpAudioInfo(), webrtc::RtpVideoInfo()};
    const int32_t rc = sink_->OnReceivedPayloadData(packet + header->headerLength, payload_length, &info, arrival_ms);
    std::lock_guard<std::mutex> hold(lock_);
    bytes_ += payload_length;
    ++packets_;
    const uint32_t arrival = static_cast<uint32_t>(arrival_ms * (frequency_ / 1000));
    const uint16_t seq = header->sequenceNumber;
    if (packets_ == 1) {
      max_seq_ = seq;
    } else if (static_cast<uint16_t>(seq - max_seq_) < 0x8000) {
      if (seq < max_seq_) ++cycles_;
      max_seq_ = seq;
      if (header->timestamp != last_timestamp_) {
        const int64_t d = std::abs(static_cast<int64_t>(static_cast<int32_t>(
            (arrival - last_arrival_) - (header->timestamp - last_timestamp_))));
        jitter_q4_ += static_cast<uint32_t>(((d * 16) - static_cast<int64_t>(jitter_q4_) + 8) >> 4);
      }
    }
    last_arrival_ = arrival;
    last_timestamp_ = header->timestamp;
    last_sequence_ = seq;
    last_arrival_ms_ = arrival_ms;
    return rc;
  }

 private:
  void ResetStatistics() {
    bytes_ = packets_ = 0;
    cycles_ = jitter_q4_ = 0;
  }

  webrtc::RtpData* sink_;
  const int8_t allowed_payload_type_;
  const uint32_t frequency_;
  std::mutex lock_;
  uint32_t ssrc_ = 0;
  int8_t payload_type_ = -1;
  uint64_t bytes_ = 0, packets_ = 0;
  uint32_t cycles_ = 0, jitter_q4_ = 0;
  uint16_t max_seq_ = 0, last_sequence_ = 0;
  uint32_t last_timestamp_ = 0, last_arrival_ = 0;
  int64_t last_arrival_ms_ = 0;
};

void BM_RtprecvPlainIntake(benchmark::State& state) {
  Ring& ring = TheRing();
  if (!ring.ok) {
    state.SkipWithError("ring not parsed");
    return;
  }
  Sink sink;
  PlainIntake intake(&sink, 0, 8000);
  size_t i = 0;
  int64_t arrival_ms = 1;
  for (auto _ : state) {
    std::vector<uint8_t>& p = ring.packets[i];
    arrival_ms += 20;
    if (intake.Incoming(&ring.headers[i], p.data(), static_cast<uint16_t>(p.size()), arrival_ms) != 0) {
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
BENCHMARK(BM_RtprecvPlainIntake);
BENCHMARK(BM_RtprecvIncomingQuor);
BENCHMARK(BM_RtprecvIncomingQuorCrc);

const zurtest::bench::RateAim kIntakeAim("BM_RtprecvIncomingQuor", "BM_RtprecvPlainIntake", 0.33);

}  // namespace rtprecv_bench
