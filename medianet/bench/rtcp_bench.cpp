// The RTCP compound parser beside its floor.
//
// BM_RtcpParseCompound / BM_RtcpHeaderWalkFloor: a captured mix of eight
// compound datagrams as a sending peer of the system's own kind writes
// them: every one an SR with one report block and an SDES with the CNAME,
// most with a generic NACK (1 to 4 items) and every other one with a REMB
// for one or two SSRCs. The parser walks each datagram to its end the way
// the RTCP receiver does, reading the fields of every item; the floor is a
// bare loop over the same bytes that only reads each packet's common header
// and steps over the packet. Rates are datagrams per second.
// Aim: at least 0.4 of the floor's rate.
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   build/bin/medianet_rtcp_bench

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "modules/rtp_rtcp/source/rtcp_utility.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "zurtest/bench_aim.h"

namespace rtcp_bench {

using namespace webrtc;
using namespace webrtc::RTCPUtility;

class Writer {
 public:
  void U8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v >> 8);
    U8(v);
  }
  void U32(uint32_t v) {
    U16(v >> 16);
    U16(v);
  }
  void Begin(uint8_t count, uint8_t pt) {
    start = b.size();
    U8(0x80 | count);
    U8(pt);
    U16(0);
  }
  void End() { WriteU16BigEndian(&b[start + 2], static_cast<uint16_t>((b.size() - start) / 4 - 1)); }
  std::vector<uint8_t> b;
  size_t start = 0;
};

std::vector<uint8_t> Compound(int n) {
  Writer w;
  const uint32_t own = 0x5EC0DE00u + n;
  const uint32_t remote = 0x0BADF00Du;
  w.Begin(1, kRtcpPtSr);
  w.U32(own);
  w.U32(0xE1000000u + n);
  w.U32(0x80000000u);
  w.U32(90000u * n);
  w.U32(1000u + n);
  w.U32(1200000u + n);
  w.U32(remote);
  w.U8(n * 3);
  w.U8(0);
  w.U16(20 + n);
  w.U32(70000 + n);
  w.U32(40 + n);
  w.U32(0xABCD0000u + n);
  w.U32(6553 * n);
  w.End();
  const std::string cname = "peer" + std::to_string(n) + "@client.example";
  w.Begin(1, kRtcpPtSdes);
  w.U32(own);
  w.U8(kRtcpSdesItemCname);
  w.U8(static_cast<uint32_t>(cname.size()));
  for (char c : cname) w.U8(static_cast<uint8_t>(c));
  do w.U8(0);
  while (w.b.size() % 4 != 0);
  w.End();
  if (n % 4 != 3) {
    w.Begin(kRtcpRtpfbFmtNack, kRtcpPtRtpfb);
    w.U32(own);
    w.U32(remote);
    for (int i = 0; i <= n % 4; ++i) {
      w.U16(1000 + 40 * i + n);
      w.U16(0x0005u << i);
    }
    w.End();
  }
  if (n % 2 == 0) {
    const int ssrcs = 1 + n % 3 % 2;
    w.Begin(kRtcpPsfbFmtApp, kRtcpPtPsfb);
    w.U32(own);
    w.U32(0);
    w.U32(kRtcpRembIdentifier);
    uint8_t exponent = 0;
    uint32_t mantissa = 0;
    RtcpBitrateToExpMantissa(800000 + 10000 * n, 262143, &exponent, &mantissa);
    w.U8(ssrcs);
    w.U8(static_cast<uint32_t>(exponent) << 2 | mantissa >> 16);
    w.U16(mantissa);
    for (int i = 0; i < ssrcs; ++i) w.U32(remote + i);
    w.End();
  }
  return w.b;
}

std::vector<std::vector<uint8_t>> Mix() {
  std::vector<std::vector<uint8_t>> mix;
  for (int n = 0; n < 8; ++n) mix.push_back(Compound(n));
  return mix;
}

// What a receiver keeps of the items, so that no read is optimised away.
struct Sink {
  uint64_t sum = 0;
  void Take(const RTCPParser& parser) {
    const RTCPPacket& p = parser.Packet();
    switch (parser.PacketType()) {
      case kRtcpSrCode: sum += p.SR.SenderSSRC + p.SR.NTPMostSignificant + p.SR.SenderOctetCount; break;
      case kRtcpReportBlockItemCode: sum += p.ReportBlockItem.SSRC + p.ReportBlockItem.LastSR; break;
      case kRtcpSdesChunkCode: sum += p.CName.SenderSSRC + static_cast<uint8_t>(p.CName.CName[0]); break;
      case kRtcpNackCode: sum += p.NACK.MediaSSRC; break;
      case kRtcpNackItemCode: sum += p.NACKItem.PacketID + p.NACKItem.BitMask; break;
      case kRtcpPsfbRembItemCode: sum += p.REMBItem.BitRate + p.REMBItem.SSRCs[0]; break;
      default: sum += parser.PacketType(); break;
    }
  }
};

void BM_RtcpParseCompound(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> mix = Mix();
  Sink sink;
  size_t expected_items = 0;
  for (auto& d : mix) {
    RTCPParser parser(d.data(), d.size(), true, false);
    for (RTCPPacketType t = parser.Begin(); t != kRtcpNotValidCode; t = parser.Iterate()) ++expected_items;
  }
  for (auto _ : state) {
    size_t items = 0;
    for (auto& d : mix) {
      RTCPParser parser(d.data(), d.size(), true, false);
      for (RTCPPacketType t = parser.Begin(); t != kRtcpNotValidCode; t = parser.Iterate()) {
        sink.Take(parser);
        ++items;
      }
    }
    if (items != expected_items) {
      state.SkipWithError("walk lost items");
      break;
    }
    benchmark::DoNotOptimize(sink.sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mix.size()));
  state.counters["items_per_datagram"] = static_cast<double>(expected_items) / static_cast<double>(mix.size());
}

void BM_RtcpHeaderWalkFloor(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> mix = Mix();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (auto& d : mix) {
      const uint8_t* p = d.data();
      const uint8_t* end = p + d.size();
      while (end - p >= 4) {
        if ((p[0] >> 6) != 2) break;
        const size_t length = (static_cast<size_t>(p[2] << 8 | p[3]) + 1) * 4;
        if (length > static_cast<size_t>(end - p)) break;
        sum += p[1] + (p[0] & 0x1F);
        p += length;
      }
      benchmark::DoNotOptimize(p);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mix.size()));
}

BENCHMARK(BM_RtcpParseCompound);
BENCHMARK(BM_RtcpHeaderWalkFloor);
// Aim: at least 0.4 of a bare walk over the block headers of the same bytes.
const zurtest::bench::RateAim kParseAim("BM_RtcpParseCompound", "BM_RtcpHeaderWalkFloor", 0.4);

}  // namespace rtcp_bench
