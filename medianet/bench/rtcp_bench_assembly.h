#pragma once
// Part of medianet_rtcp_bench: the RTCP sender's report assembly beside a
// plain writer of the same report.
//
// BM_RtcpsndPlainWriter<Kind> / BM_RtcpsndAssembly<Kind>: the assembly
// builds one compound report with RTCPSender::SendRTCP(kSendReport) of a
// sending video module in the compound method (the statistics read from
// the module, the own report block, the SR history, the SDES chunks, REMB)
// and hands it to a transport that only counts it. The floor writes the
// same report from the same inputs, plainly: the module's statistics and
// the clock's NTP time read the same way, the stored report blocks and
// the CNAMEs from plain lists, every field written once into a buffer on
// the stack, handed to the same transport. Both give the same bytes
// (checked before timing, at the same clock time). Both report bytes per
// second.
//   Small: SR with the own block, SDES with the CNAME, REMB for one SSRC.
//   Large: SR with the own block and 30 stored blocks, SDES with the CNAME
//          and 5 mixed CNAMEs, REMB for four SSRCs (1,052 bytes: the whole
//          compound within the sender's 1,300-byte packet).
// Aim: the assembly of each report at least 0.3 of the plain writer's rate
// (the sender's locks, its cleared packet buffer, its trace checks and its
// tables may cost up to twice as much again as writing the bytes).
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   taskset -c 11-14 build/bin/medianet_rtcp_bench --benchmark_filter=Rtcpsnd --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/clock.h"
#include "kit/transport.h"
#include "modules/rtp_rtcp/source/rtcp_receiver_help.h"
#include "modules/rtp_rtcp/source/rtcp_sender.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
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

// What the sender is given, in one place, for both the sender and the floor.
struct ReportInputs {
  static constexpr uint32_t kSsrc = 0x11223344;
  static constexpr uint32_t kRemoteSsrc = 0x55667788;
  static constexpr uint32_t kRembBitrate = 2500000;
  explicit ReportInputs(bool large) {
    const uint32_t ssrcs[4] = {0x55667788, 0x01020304, 0x05060708, 0x090A0B0C};
    remb_ssrcs.assign(ssrcs, ssrcs + (large ? 4 : 1));
    if (!large) return;
    RTCPReportBlock block;
    block.fractionLost = 3;
    block.cumulativeLost = 77;
    block.extendedHighSeqNum = 123456;
    block.jitter = 12;
    block.lastSR = 0x12345678;
    block.delaySinceLastSR = 6553;
    for (uint32_t i = 0; i < 30; ++i) blocks.emplace_back(0x70000000 + i * 977, block);
    for (uint32_t i = 0; i < 5; ++i) {
      mixed_cnames.emplace_back(0x60000000 + i, "mixed-" + std::to_string(i) + "@orb-client.example.org");
    }
  }
  std::string cname = "user-4711@orb-client.example.org";
  std::vector<uint32_t> remb_ssrcs;
  std::vector<std::pair<uint32_t, RTCPReportBlock>> blocks;  // by SSRC, as the sender keeps them
  std::vector<std::pair<uint32_t, std::string>> mixed_cnames;
};

struct Rig {
  explicit Rig(bool large) : inputs(large), clock(1000000000), sender(1, false, &clock, &module) {
    sender.SetSSRC(ReportInputs::kSsrc);
    sender.SetRemoteSSRC(ReportInputs::kRemoteSsrc);
    sender.SetRTCPStatus(kRtcpMethodCompound);
    sender.SetSendingStatus(true);
    sender.SetCNAME(inputs.cname.c_str());
    sender.SetREMBStatus(true);
    sender.SetREMBData(ReportInputs::kRembBitrate, static_cast<uint8_t>(inputs.remb_ssrcs.size()),
                       inputs.remb_ssrcs.data());
    for (auto& [ssrc, block] : inputs.blocks) sender.AddReportBlock(ssrc, &block);
    for (const auto& [ssrc, name] : inputs.mixed_cnames) sender.AddMixedCNAME(ssrc, name.c_str());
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
  ReportInputs inputs;
  SimulatedClock clock;
  Module module;
  SinkTransport sink;
  RTCPSender sender;
};

// The floor: the same compound report written plainly from the inputs, the
// module's statistics and the clock.
class PlainReportWriter {
 public:
  PlainReportWriter(const ReportInputs& inputs, RtcpSenderOwner* module, Clock* clock)
      : in_(inputs), module_(module), clock_(clock) {}

  // The report into `out` (IP_PACKET_SIZE bytes); its length.
  int Write(uint8_t* out) {
    RTCPReportBlock own;
    uint32_t jitter_tto = 0;
    module_->ReportBlockStatistics(&own.fractionLost, &own.cumulativeLost, &own.extendedHighSeqNum, &own.jitter,
                                   &jitter_tto, false);
    uint32_t arrival_sec = 0, arrival_frac = 0, remote_sr = 0;
    module_->LastReceivedNTP(&arrival_sec, &arrival_frac, &remote_sr);
    uint32_t ntp_sec = 0, ntp_frac = 0;
    clock_->CurrentNtp(ntp_sec, ntp_frac);
    own.lastSR = remote_sr;
    own.delaySinceLastSR = arrival_sec == 0 && arrival_frac == 0 ? 0 : Mid(ntp_sec, ntp_frac) - Mid(arrival_sec, arrival_frac);
    uint8_t* p = out;
    // SR: the sender's information, the own block, the stored blocks.
    const size_t blocks = 1 + in_.blocks.size();
    p[0] = static_cast<uint8_t>(0x80 | blocks);
    p[1] = 200;
    U16(p + 2, static_cast<uint16_t>(6 + 6 * blocks));
    U32(p + 4, ReportInputs::kSsrc);
    U32(p + 8, ntp_sec);
    U32(p + 12, ntp_frac);
    U32(p + 16, static_cast<uint32_t>(static_cast<uint64_t>(clock_->TimeInMilliseconds() + 1) * 90));
    U32(p + 20, module_->PacketCountSent());
    U32(p + 24, module_->ByteCountSent());
    p += 28;
    p = Block(p, ReportInputs::kRemoteSsrc, own);
    for (const auto& [ssrc, block] : in_.blocks) p = Block(p, ssrc, block);
    // SDES: the own CNAME, then the mixed ones.
    uint8_t* sdes = p;
    p[0] = static_cast<uint8_t>(0x80 | (1 + in_.mixed_cnames.size()));
    p[1] = 202;
    p += 4;
    p = Chunk(p, out, ReportInputs::kSsrc, in_.cname);
    for (const auto& [ssrc, name] : in_.mixed_cnames) p = Chunk(p, out, ssrc, name);
    U16(sdes + 2, static_cast<uint16_t>((p - sdes) / 4 - 1));
    // REMB.
    const size_t ssrcs = in_.remb_ssrcs.size();
    p[0] = 0x80 | 15;
    p[1] = 206;
    U16(p + 2, static_cast<uint16_t>(4 + ssrcs));
    U32(p + 4, ReportInputs::kSsrc);
    U32(p + 8, 0);
    std::memcpy(p + 12, "REMB", 4);
    uint32_t exponent = 0;
    while (ReportInputs::kRembBitrate > (262143u << exponent)) ++exponent;
    const uint32_t mantissa = ReportInputs::kRembBitrate >> exponent;
    p[16] = static_cast<uint8_t>(ssrcs);
    p[17] = static_cast<uint8_t>(exponent << 2 | (mantissa >> 16 & 0x03));
    p[18] = static_cast<uint8_t>(mantissa >> 8);
    p[19] = static_cast<uint8_t>(mantissa);
    p += 20;
    for (uint32_t ssrc : in_.remb_ssrcs) {
      U32(p, ssrc);
      p += 4;
    }
    return static_cast<int>(p - out);
  }

 private:
  static uint32_t Mid(uint32_t sec, uint32_t frac) { return (sec << 16) + (frac >> 16); }
  static void U16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
  }
  static void U32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
  }
  static uint8_t* Block(uint8_t* p, uint32_t ssrc, const RTCPReportBlock& b) {
    U32(p, ssrc);
    U32(p + 4, b.cumulativeLost & 0x00FFFFFFu);
    p[4] = b.fractionLost;
    U32(p + 8, b.extendedHighSeqNum);
    U32(p + 12, b.jitter);
    U32(p + 16, b.lastSR);
    U32(p + 20, b.delaySinceLastSR);
    return p + 24;
  }
  // SSRC, the CNAME item, then 1 to 4 zeros up to the next word.
  static uint8_t* Chunk(uint8_t* p, const uint8_t* start, uint32_t ssrc, const std::string& name) {
    U32(p, ssrc);
    p[4] = 1;
    p[5] = static_cast<uint8_t>(name.size());
    std::memcpy(p + 6, name.data(), name.size());
    p += 6 + name.size();
    const size_t zeros = 4 - static_cast<size_t>(p - start) % 4;
    std::memset(p, 0, zeros);
    return p + zeros;
  }

  const ReportInputs& in_;
  RtcpSenderOwner* module_;
  Clock* clock_;
};

void PlainWriter(benchmark::State& state, bool large) {
  Rig rig(large);
  const std::vector<uint8_t> report = rig.Sample();
  PlainReportWriter writer(rig.inputs, &rig.module, &rig.clock);
  uint8_t buffer[IP_PACKET_SIZE];
  const int length = writer.Write(buffer);
  if (report.empty() || std::vector<uint8_t>(buffer, buffer + length) != report) {
    state.SkipWithError("the plain writer does not write the sender's report");
    return;
  }
  SinkTransport sink;
  for (auto _ : state) {
    sink.SendRTCPPacket(0, buffer, writer.Write(buffer));
    rig.clock.AdvanceTimeMicroseconds(10);
  }
  state.SetBytesProcessed(static_cast<int64_t>(sink.bytes));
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

void BM_RtcpsndPlainWriterSmall(benchmark::State& state) { PlainWriter(state, false); }
void BM_RtcpsndAssemblySmall(benchmark::State& state) { Assembly(state, false); }
void BM_RtcpsndPlainWriterLarge(benchmark::State& state) { PlainWriter(state, true); }
void BM_RtcpsndAssemblyLarge(benchmark::State& state) { Assembly(state, true); }

BENCHMARK(BM_RtcpsndPlainWriterSmall);
BENCHMARK(BM_RtcpsndAssemblySmall);
BENCHMARK(BM_RtcpsndPlainWriterLarge);
BENCHMARK(BM_RtcpsndAssemblyLarge);

const zurtest::bench::RateAim kAssemblySmallAim("BM_RtcpsndAssemblySmall", "BM_RtcpsndPlainWriterSmall", 0.3);
const zurtest::bench::RateAim kAssemblyLargeAim("BM_RtcpsndAssemblyLarge", "BM_RtcpsndPlainWriterLarge", 0.3);

}  // namespace rtcpsnd_bench
