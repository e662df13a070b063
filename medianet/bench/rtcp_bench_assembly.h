#pragma once
// Part of medianet_rtcp_bench: the RTCP sender's report assembly beside a
// copy of the same bytes.
//
// BM_RtcpsndMemcpy<Kind> / BM_RtcpsndAssembly<Kind>: a copy of the bytes
// of one finished compound report (captured once from the sender) into a
// 1300-byte buffer; the assembly builds that report with
// RTCPSender::SendRTCP(kSendReport) of a sending video module in the
// compound method (the statistics read from the module, the own report
// block, the SR history, the SDES chunks, REMB) and hands it to a
// transport that only counts it. Both report bytes per second.
//   Small: SR with the own block, SDES with the CNAME, REMB for one SSRC.
//   Large: SR with the own block and 30 stored blocks, SDES with the CNAME
//          and 15 mixed CNAMEs, REMB for four SSRCs.
// BM_RtcpsndFloorLarge: the floor, the least any sender does for a fresh
// large report (one lock, one clock read, the fields that change written,
// the rest copied, the transport called through its interface). The bare
// copy is reported beside it; it leaves out the lock, the clock and the
// call, which alone cost several times the copy of 772 bytes.
// Aim: the assembly of the large report at least 0.3 of the floor's rate;
// the small one is reported (its fixed costs, the clock reads and the
// module queries, weigh more than its 100-odd bytes).
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   build/bin/medianet_rtcp_bench --benchmark_filter=Rtcpsnd

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/clock.h"
#include "kit/transport.h"
#include "modules/rtp_rtcp/source/rtcp_receiver_help.h"
#include "modules/rtp_rtcp/source/rtcp_sender.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "zurtest/bench_aim.h"

namespace rtcpsnd_bench {

using namespace webrtc;

class Module : public RtcpSenderOwner {
 public:
  bool StandardMode() const override { return false; }
  void SendBitrates(uint32_t* total, uint32_t*, uint32_t*, uint32_t*) override { *total = 1500000; }
  int32_t ReportBlockStatistics(uint8_t* fraction_lost, uint32_t* cum_lost, uint32_t* ext_max_seq,
                                uint32_t* jitter, uint32_t* jitter_tto, bool) override {
    *fraction_lost = 12;
    *cum_lost = 345;
    *ext_max_seq = 70000;
    *jitter = 90;
    *jitter_tto = 40;
    return 0;
  }
  int32_t LastReceivedNTP(uint32_t* secs, uint32_t* frac, uint32_t* remote_sr) override {
    *secs = 3900000000u;
    *frac = 0x40000000u;
    *remote_sr = (*secs << 16) + (*frac >> 16);
    return 0;
  }
  int8_t CurrentSendPayloadType() override { return 96; }
  uint32_t PacketCountSent() override { return 123456; }
  uint32_t ByteCountSent() override { return 98765432; }
  int32_t CurrentSendFrequencyHz() override { return 90000; }
  int32_t BoundingSet(bool*, TmmbrSet*) override { return -1; }
};

class CountingTransport : public Transport {
 public:
  int SendPacket(int, const void*, int len) override { return len; }
  int SendRTCPPacket(int, const void* data, int len) override {
    last.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + len);
    bytes += static_cast<uint64_t>(len);
    return len;
  }
  int SendRTCPPacketEx(int channel, const void* data, int len, int) override {
    return SendRTCPPacket(channel, data, len);
  }
  std::vector<uint8_t> last;
  uint64_t bytes = 0;
};

// Only counts: the assembly is measured, not a copy of its result.
class SinkTransport : public Transport {
 public:
  int SendPacket(int, const void*, int len) override { return len; }
  int SendRTCPPacket(int, const void* data, int len) override {
    benchmark::DoNotOptimize(data);
    bytes += static_cast<uint64_t>(len);
    return len;
  }
  int SendRTCPPacketEx(int channel, const void* data, int len, int) override {
    return SendRTCPPacket(channel, data, len);
  }
  uint64_t bytes = 0;
};

struct Rig {
  explicit Rig(bool large) : clock(1000000000), sender(1, false, &clock, &module) {
    sender.SetSSRC(0x11223344);
    sender.SetRemoteSSRC(0x55667788);
    sender.SetRTCPStatus(kRtcpMethodCompound);
    sender.SetSendingStatus(true);
    sender.SetCNAME("user-4711@orb-client.example.org");
    const uint32_t ssrcs[4] = {0x55667788, 0x01020304, 0x05060708, 0x090A0B0C};
    sender.SetREMBStatus(true);
    sender.SetREMBData(2500000, large ? 4 : 1, ssrcs);
    if (large) {
      RTCPReportBlock block;
      block.fractionLost = 3;
      block.cumulativeLost = 77;
      block.extendedHighSeqNum = 123456;
      block.jitter = 12;
      block.lastSR = 0x12345678;
      block.delaySinceLastSR = 6553;
      for (uint32_t i = 0; i < 30; ++i) sender.AddReportBlock(0x70000000 + i * 977, &block);
      for (uint32_t i = 0; i < 15; ++i) {
        sender.AddMixedCNAME(0x60000000 + i, ("mixed-" + std::to_string(i) + "@orb-client.example.org").c_str());
      }
    }
    sender.SetTransport(&sink);
  }
  // One report, as the assembly sends it.
  std::vector<uint8_t> Sample() {
    CountingTransport capture;
    sender.SetTransport(&capture);
    sender.SendRTCP(kSendReport);
    sender.SetTransport(&sink);
    return capture.last;
  }
  SimulatedClock clock;
  Module module;
  SinkTransport sink;
  RTCPSender sender;
};

void Memcpy(benchmark::State& state, bool large) {
  Rig rig(large);
  const std::vector<uint8_t> report = rig.Sample();
  if (report.empty()) {
    state.SkipWithError("no report");
    return;
  }
  uint8_t buffer[IP_PACKET_SIZE];
  for (auto _ : state) {
    std::memcpy(buffer, report.data(), report.size());
    benchmark::DoNotOptimize(buffer);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(report.size()));
  state.counters["bytes"] = static_cast<double>(report.size());
}

// The least a sender must do for one fresh report when every other part is
// ready as bytes: take its lock, read the clock, write the sender info and
// the own report block field by field, copy the rest of the report (the
// stored blocks, the SDES chunks, REMB) and hand it to the transport
// through its interface.
void Floor(benchmark::State& state, bool large) {
  Rig rig(large);
  const std::vector<uint8_t> report = rig.Sample();
  constexpr size_t kHead = 8 + 20 + 24;  // header, sender info, own block
  if (report.size() < kHead) {
    state.SkipWithError("no report");
    return;
  }
  std::mutex lock;
  Transport* transport = &rig.sink;
  Clock* clock = &rig.clock;
  uint8_t buffer[IP_PACKET_SIZE];
  uint32_t packets = 123456;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> hold(lock);
      uint32_t secs = 0;
      uint32_t frac = 0;
      clock->CurrentNtp(secs, frac);
      const uint32_t words[12] = {0x11223344u, secs, frac, secs * 90000u, ++packets, 98765432u,
                                  0x55667788u, 12u << 24 | 345u, 70000u, 90u, secs << 16 | frac >> 16, 6553u};
      std::memcpy(buffer, report.data(), 4);
      for (int i = 0; i < 12; ++i) WriteU32BigEndian(buffer + 4 + 4 * i, words[i]);
      std::memcpy(buffer + kHead, report.data() + kHead, report.size() - kHead);
    }
    transport->SendRTCPPacket(1, buffer, static_cast<int>(report.size()));
    rig.clock.AdvanceTimeMicroseconds(10);
  }
  state.SetBytesProcessed(static_cast<int64_t>(rig.sink.bytes));
  state.counters["bytes"] = static_cast<double>(report.size());
}

void Assembly(benchmark::State& state, bool large) {
  Rig rig(large);
  const size_t size = rig.Sample().size();
  for (auto _ : state) {
    if (rig.sender.SendRTCP(kSendReport) != 0) {
      state.SkipWithError("SendRTCP failed");
      break;
    }
    rig.clock.AdvanceTimeMicroseconds(10);
  }
  state.SetBytesProcessed(static_cast<int64_t>(rig.sink.bytes));
  state.counters["bytes"] = static_cast<double>(size);
}

void BM_RtcpsndMemcpySmall(benchmark::State& state) { Memcpy(state, false); }
void BM_RtcpsndAssemblySmall(benchmark::State& state) { Assembly(state, false); }
void BM_RtcpsndMemcpyLarge(benchmark::State& state) { Memcpy(state, true); }
void BM_RtcpsndFloorLarge(benchmark::State& state) { Floor(state, true); }
void BM_RtcpsndAssemblyLarge(benchmark::State& state) { Assembly(state, true); }

BENCHMARK(BM_RtcpsndMemcpySmall);
BENCHMARK(BM_RtcpsndAssemblySmall);
BENCHMARK(BM_RtcpsndMemcpyLarge);
BENCHMARK(BM_RtcpsndFloorLarge);
BENCHMARK(BM_RtcpsndAssemblyLarge);

const zurtest::bench::RateAim kAssemblyAim("BM_RtcpsndAssemblyLarge", "BM_RtcpsndFloorLarge", 0.3);

}  // namespace rtcpsnd_bench
