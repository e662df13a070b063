// The RTCP benchmarks: the compound parser beside a plain parser of the
// same blocks, and (rtcp_bench_assembly.h) the sender's report assembly
// beside a plain writer of the same report.
//
// The parser:
//
// BM_RtcpParseCompound / BM_RtcpPlainParseFloor: a captured mix of eight
// compound datagrams as a sending peer of the system's own kind writes
// them: every one an SR with one report block and an SDES with the CNAME,
// most with a generic NACK (1 to 4 items) and every other one with a REMB
// for one or two SSRCs. The parser walks each datagram to its end the way
// the RTCP receiver does, reading the fields of every item; the floor is a
// plain parser written for exactly these blocks (SR and its report blocks,
// SDES chunks with their CNAME checked and copied, generic NACK items, the
// REMB application message), reading each header with the same bounds
// checks into the same records, item by item, for the same consumer. Both
// produce the same items (checked before timing). Rates are datagrams per
// second.
// Aim: at least 0.4 of the floor's rate (the parser's state machine, its
// mode checks and its out-of-line readers may cost one and a half times
// the plain walk again).
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   taskset -c 11-14 build/bin/medianet_rtcp_bench --benchmark_repetitions=5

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
  void Take(RTCPPacketType type, const RTCPPacket& p) {
    switch (type) {
      case kRtcpSrCode: sum += p.SR.SenderSSRC + p.SR.NTPMostSignificant + p.SR.SenderOctetCount; break;
      case kRtcpReportBlockItemCode: sum += p.ReportBlockItem.SSRC + p.ReportBlockItem.LastSR; break;
      case kRtcpSdesChunkCode: sum += p.CName.SenderSSRC + static_cast<uint8_t>(p.CName.CName[0]); break;
      case kRtcpNackCode: sum += p.NACK.MediaSSRC; break;
      case kRtcpNackItemCode: sum += p.NACKItem.PacketID + p.NACKItem.BitMask; break;
      case kRtcpPsfbRembItemCode: sum += p.REMBItem.BitRate + p.REMBItem.SSRCs[0]; break;
      default: sum += type; break;
    }
  }
  void Take(const RTCPParser& parser) { Take(parser.PacketType(), parser.Packet()); }
};

// The floor: a plain parser of the blocks the mix holds, into the same
// records, handing each item to `take` as it is read. Blocks of other kinds
// are stepped over; a block that does not hold what its header says ends
// the walk, as it ends the compound parser's.
class PlainParser {
 public:
  template <class Take>
  static void Parse(const uint8_t* p, size_t size, RTCPPacket* record, Take&& take) {
    const uint8_t* end = p + size;
    while (end - p >= 4) {
      if ((p[0] >> 6) != 2) return;
      const uint8_t count = p[0] & 0x1F;
      const size_t length = (static_cast<size_t>(U16(p + 2)) + 1) * 4;
      if (length > static_cast<size_t>(end - p)) return;
      const uint8_t* q = p + 4;
      const uint8_t* block_end = p + length;
      switch (p[1]) {
        case kRtcpPtSr:
          if (!Sr(q, block_end, count, record, take)) return;
          break;
        case kRtcpPtSdes:
          if (!Sdes(q, block_end, count, record, take)) return;
          break;
        case kRtcpPtRtpfb:
          if (count == kRtcpRtpfbFmtNack && !Nack(q, block_end, record, take)) return;
          break;
        case kRtcpPtPsfb:
          if (count == kRtcpPsfbFmtApp && !Remb(q, block_end, record, take)) return;
          break;
        default:
          break;
      }
      p = block_end;
    }
  }

 private:
  static uint16_t U16(const uint8_t* b) { return static_cast<uint16_t>(b[0] << 8 | b[1]); }
  static uint32_t U32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 |
           b[3];
  }

  template <class Take>
  static bool Sr(const uint8_t* q, const uint8_t* end, uint8_t blocks, RTCPPacket* r, Take& take) {
    if (end - q < 24) return false;
    r->SR.SenderSSRC = U32(q);
    r->SR.NumberOfReportBlocks = blocks;
    r->SR.NTPMostSignificant = U32(q + 4);
    r->SR.NTPLeastSignificant = U32(q + 8);
    r->SR.RTPTimestamp = U32(q + 12);
    r->SR.SenderPacketCount = U32(q + 16);
    r->SR.SenderOctetCount = U32(q + 20);
    take(kRtcpSrCode, *r);
    q += 24;
    for (uint8_t i = 0; i < blocks && end - q >= 24; ++i, q += 24) {
      RTCPPacketReportBlockItem& b = r->ReportBlockItem;
      b.SSRC = U32(q);
      b.FractionLost = q[4];
      b.CumulativeNumOfPacketsLost = U32(q + 4) & 0x00FFFFFFu;
      b.ExtendedHighestSequenceNumber = U32(q + 8);
      b.Jitter = U32(q + 12);
      b.LastSR = U32(q + 16);
      b.DelayLastSR = U32(q + 20);
      take(kRtcpReportBlockItemCode, *r);
    }
    return true;
  }

  // Each chunk: its SSRC and items up to the end item, padded to 4 bytes;
  // a chunk with a CNAME is an item (the name checked and copied).
  template <class Take>
  static bool Sdes(const uint8_t* q, const uint8_t* end, uint8_t chunks, RTCPPacket* r, Take& take) {
    take(kRtcpSdesCode, *r);
    const uint8_t* chunk = q;
    for (uint8_t c = 0; c < chunks && end - chunk >= 4; ++c) {
      r->CName.SenderSSRC = U32(chunk);
      const uint8_t* i = chunk + 4;
      bool cname = false;
      for (;;) {
        if (i >= end) return false;
        const uint8_t type = *i++;
        if (type == kRtcpSdesItemEnd) {
          while ((i - chunk) % 4 != 0 && i < end) ++i;
          break;
        }
        if (i >= end) return false;
        const uint8_t length = *i++;
        if (length >= end - i) return false;
        if (type == kRtcpSdesItemCname) {
          for (uint8_t k = 0; k < length; ++k) {
            const uint8_t ch = i[k];
            if (ch < 0x20 || ch > 0x7B || ch == '%' || ch == '\\') return false;
            r->CName.CName[k] = static_cast<char>(ch);
          }
          r->CName.CName[length] = 0;
          cname = true;
        }
        i += length;
      }
      if (cname) take(kRtcpSdesChunkCode, *r);
      chunk = i;
    }
    return true;
  }

  template <class Take>
  static bool Nack(const uint8_t* q, const uint8_t* end, RTCPPacket* r, Take& take) {
    if (end - q < 8) return false;
    r->NACK.SenderSSRC = U32(q);
    r->NACK.MediaSSRC = U32(q + 4);
    r->NACK.FromRSQ = false;
    take(kRtcpNackCode, *r);
    for (q += 8; end - q >= 4; q += 4) {
      r->NACKItem.PacketID = U16(q);
      r->NACKItem.BitMask = U16(q + 2);
      take(kRtcpNackItemCode, *r);
    }
    return true;
  }

  template <class Take>
  static bool Remb(const uint8_t* q, const uint8_t* end, RTCPPacket* r, Take& take) {
    if (end - q < 8) return false;
    r->PSFBAPP.SenderSSRC = U32(q);
    take(kRtcpPsfbAppCode, *r);
    q += 8;
    if (end - q < 8 || q[0] != 'R' || q[1] != 'E' || q[2] != 'M' || q[3] != 'B') return true;
    take(kRtcpPsfbRembCode, *r);
    const uint8_t ssrcs = q[4];
    const uint8_t exponent = q[5] >> 2;
    const uint32_t mantissa = static_cast<uint32_t>(q[5] & 0x03) << 16 | static_cast<uint32_t>(q[6]) << 8 | q[7];
    q += 8;
    if (end - q < 4 * static_cast<ptrdiff_t>(ssrcs) || ssrcs > kRtcpRembMaxSsrcs) return true;
    RTCPPacketPSFBREMBItem& item = r->REMBItem;
    item.SenderSSRC = r->PSFBAPP.SenderSSRC;
    const uint64_t rate = mantissa == 0 ? 0 : exponent >= 32 ? 0xFFFFFFFFu : static_cast<uint64_t>(mantissa) << exponent;
    item.BitRate = rate > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(rate);
    item.NumberOfSSRCs = ssrcs;
    for (uint8_t i = 0; i < ssrcs; ++i) item.SSRCs[i] = U32(q + 4 * i);
    take(kRtcpPsfbRembItemCode, *r);
    return true;
  }
};

// The items of one datagram, as the compound parser and as the floor give
// them: the floor must read what the parser reads.
std::vector<int> ParserItems(std::vector<uint8_t>& d) {
  std::vector<int> items;
  RTCPParser parser(d.data(), d.size(), true, false);
  for (RTCPPacketType t = parser.Begin(); t != kRtcpNotValidCode; t = parser.Iterate()) items.push_back(t);
  return items;
}

std::vector<int> FloorItems(const std::vector<uint8_t>& d) {
  std::vector<int> items;
  RTCPPacket record{};
  PlainParser::Parse(d.data(), d.size(), &record, [&](RTCPPacketType t, const RTCPPacket&) { items.push_back(t); });
  return items;
}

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

void BM_RtcpPlainParseFloor(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> mix = Mix();
  size_t expected_items = 0;
  for (auto& d : mix) {
    const std::vector<int> parsed = ParserItems(d);
    if (FloorItems(d) != parsed) {
      state.SkipWithError("the floor does not read the items the parser reads");
      return;
    }
    expected_items += parsed.size();
  }
  Sink sink;
  RTCPPacket record{};
  for (auto _ : state) {
    size_t items = 0;
    for (auto& d : mix) {
      PlainParser::Parse(d.data(), d.size(), &record, [&](RTCPPacketType t, const RTCPPacket& r) {
        sink.Take(t, r);
        ++items;
      });
    }
    if (items != expected_items) {
      state.SkipWithError("walk lost items");
      break;
    }
    benchmark::DoNotOptimize(sink.sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mix.size()));
}

BENCHMARK(BM_RtcpParseCompound);
BENCHMARK(BM_RtcpPlainParseFloor);
const zurtest::bench::RateAim kParseAim("BM_RtcpParseCompound", "BM_RtcpPlainParseFloor", 0.4);

}  // namespace rtcp_bench

// The sender's report assembly cases.
#include "rtcp_bench_assembly.h"
