// The H.264 and H.265 NAL unit parsers: start codes of 3 and 4 bytes and
// leading bytes, zero runs, emulation bytes, the table wrap with its
// re-scan and traces, SVC header fields, truncated and broken input; and
// the checksum writer's bound.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "modules/rtp_rtcp/source/H264/h264_information.h"
#include "modules/rtp_rtcp/source/csum_extension_writer.h"
#include "modules/rtp_rtcp/source/h265/h265_information.h"
#include "rtpsend_test_util.h"

namespace h26x_nal_test {

using namespace webrtc;
using rtpsend_util::Bytes;

struct Unit {
  uint8_t sc;
  uint32_t size;
  uint8_t type;
};

TEST(H26xNalH264, UnitTables) {
  const struct Case {
    const char* name;
    Bytes frame;
    int32_t result;
    std::vector<Unit> units;  // start-code length, size, type
  } cases[] = {
      {"smallest", {0, 0, 1, 0x65}, 0, {{3, 1, 5}}},
      {"sps pps idr",
       {0, 0, 0, 1, 0x67, 0x42, 0x11, 0, 0, 0, 1, 0x68, 0xCE, 0, 0, 0, 1, 0x65, 0x88, 0x84},
       0,
       {{4, 3, 7}, {4, 2, 8}, {4, 3, 5}}},
      {"mixed 3 and 4 byte codes", {0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x41, 0x9A, 0, 0, 1, 0x01, 0x02},
       0, {{3, 2, 7}, {4, 2, 1}, {3, 2, 1}}},
      {"zero run before a start code", {0, 0, 1, 0x41, 0x10, 0, 0, 0, 0, 1, 0x41, 0x20}, 0, {{3, 2, 1}, {5, 2, 1}}},
      {"leading bytes", {0xAB, 0, 0, 1, 0x41, 0x55, 0x66}, 0, {{4, 3, 1}}},
      {"trailing zeros stay", {0, 0, 1, 0x41, 0x55, 0, 0}, 0, {{3, 4, 1}}},
      {"emulation bytes are payload", {0, 0, 1, 0x41, 0, 0, 3, 1, 0, 0, 3, 0, 0x80}, 0, {{3, 10, 1}}},
      {"zero byte then 01 inside a unit", {0, 0, 1, 0x41, 0x10, 0, 1, 0x22}, 0, {{3, 5, 1}}},
      {"nothing but a start code", {0, 0, 0, 1}, -1, {}},
      {"type 0", {0, 0, 1, 0x60, 0x11}, -1, {}},
      {"type 0 after a good unit", {0, 0, 1, 0x41, 0x11, 0, 0, 1, 0x00, 0x22}, -1, {}},
      {"no start code", {1, 2, 3, 4, 5, 6, 7, 8}, -1, {}},
      {"start code at the end", {0, 0, 1, 0x41, 0x22, 0x33, 0, 0, 1}, 0, {{3, 6, 1}}},
  };
  H264InformationParser parser(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parser.Clear();
    const H264Info* info = nullptr;
    ASSERT_EQ(c.result, parser.ParseFrame(c.frame.data(), static_cast<uint32_t>(c.frame.size()), &info));
    if (c.result != 0) {
      EXPECT_EQ(0, parser.info().numNALUs);
      continue;
    }
    ASSERT_EQ(&parser.info(), info);
    ASSERT_EQ(c.units.size(), info->numNALUs);
    for (size_t k = 0; k < c.units.size(); ++k) {
      EXPECT_EQ(c.units[k].sc, info->startCodeLength[k]) << k;
      EXPECT_EQ(c.units[k].size, info->payloadSize[k]) << k;
      EXPECT_EQ(c.units[k].type, info->naluType[k]) << k;
    }
  }
  // The smallest frame's NRI.
  const Bytes idr = {0, 0, 1, 0x65};
  const H264Info* info = nullptr;
  ASSERT_EQ(0, parser.ParseFrame(idr.data(), 4, &info));
  EXPECT_EQ(0x60, info->nriBits[0]);
  EXPECT_EQ(12, H264InformationParser(true).CodecType());
  EXPECT_EQ(13, parser.CodecType());
}

// Short or null input fails without touching the tables.
TEST(H26xNalH264, TruncatedInputLeavesTheTables) {
  H264InformationParser parser(false);
  const Bytes frame = {0, 0, 1, 0x41, 0x22};
  const H264Info* info = nullptr;
  ASSERT_EQ(0, parser.ParseFrame(frame.data(), 5, &info));
  EXPECT_EQ(-1, parser.ParseFrame(frame.data(), 3, &info));
  EXPECT_EQ(-1, parser.ParseFrame(nullptr, 100, &info));
  EXPECT_EQ(1, parser.info().numNALUs);
  EXPECT_TRUE(parser.HoldsFrameOfLength(5));
  EXPECT_FALSE(parser.HoldsFrameOfLength(4));
  EXPECT_EQ(0, parser.info().numNALUs);  // cleared
  EXPECT_FALSE(parser.HoldsFrameOfLength(5));
  // Every shorter cut of a frame parses or fails cleanly.
  Bytes big;
  for (int k = 0; k < 6; ++k) big.insert(big.end(), {0, 0, 0, 1, 0x41, 0x11, 0, 0, 3, 0x22});
  for (size_t n = 4; n <= big.size(); ++n) {
    const int32_t r = parser.ParseFrame(big.data(), static_cast<uint32_t>(n), &info);
    if (r == 0) {
      uint32_t sum = 0;
      for (uint16_t k = 0; k < info->numNALUs; ++k) sum += info->startCodeLength[k] + info->payloadSize[k];
      EXPECT_EQ(n, sum) << n;
    }
  }
  // More than 252 bytes in front of a start code do not fit the table.
  Bytes junk(300, 0x55);
  junk.insert(junk.end(), {0, 0, 1, 0x41});
  EXPECT_EQ(-1, parser.ParseFrame(junk.data(), static_cast<uint32_t>(junk.size()), &info));
}

// A frame with more units than the tables hold: the first pass wraps, the
// tables grow to the real count and the frame is scanned again; the peak
// is shared by all parsers.
TEST(H26xNalH264, TableWrapAndRescan) {
  rtpsend_util::TraceLines trace;
  auto frame_of = [](int units) {
    Bytes f;
    for (int k = 0; k < units; ++k) f.insert(f.end(), {0, 0, 0, 1, 0x41, static_cast<uint8_t>(k + 1)});
    return f;
  };
  const uint32_t peak = H264NaluPeak();
  const int n = static_cast<int>(peak) + 20;  // above any earlier peak, and above 16
  const Bytes frame = frame_of(n);
  H264InformationParser parser(false);
  const H264Info* info = nullptr;
  ASSERT_EQ(0, parser.ParseFrame(frame.data(), static_cast<uint32_t>(frame.size()), &info));
  EXPECT_EQ(n, info->numNALUs);
  EXPECT_GE(info->capacity, n);
  for (int k = 0; k < n; ++k) ASSERT_EQ(2u, info->payloadSize[k]) << k;
  char line[96];
  snprintf(line, sizeof(line), "NALU overflow - numNALUs:%d len:%zu", n, frame.size());
  EXPECT_TRUE(trace.Has(line)) << trace.Text();
  snprintf(line, sizeof(line), "NALU peak - %d", n);
  EXPECT_TRUE(trace.Has(line, webrtc::kTraceError));
  EXPECT_EQ(static_cast<uint32_t>(n), H264NaluPeak());
  // No second re-scan on this parser, no repeated peak on another.
  trace.Clear();
  ASSERT_EQ(0, parser.ParseFrame(frame.data(), static_cast<uint32_t>(frame.size()), &info));
  H264InformationParser other(false);
  const Bytes smaller = frame_of(10);
  ASSERT_EQ(0, other.ParseFrame(smaller.data(), static_cast<uint32_t>(smaller.size()), &info));
  EXPECT_FALSE(trace.Has("NALU overflow"));
  EXPECT_FALSE(trace.Has("NALU peak"));
}

TEST(H26xNalH264, SvcHeaderFields) {
  H264InformationParser parser(false);
  const Bytes frame = {0, 0, 0, 1, 0x74, 0xC5, 0x93, 0xEC, 0x11};  // type 20
  const H264Info* info = nullptr;
  ASSERT_EQ(0, parser.ParseFrame(frame.data(), static_cast<uint32_t>(frame.size()), &info));
  // The cursor still stands at the (only) unit; its index is numNALUs - 1.
  const_cast<H264Info*>(info)->numNALUs = 0;
  ASSERT_EQ(0, parser.ParseSVCNALUHeader());
  const SvcNaluHeader& s = info->svcHeader[0];
  EXPECT_EQ(1, s.idr_flag);
  EXPECT_EQ(5, s.priority_id);
  EXPECT_EQ(1, s.no_inter_layer_pred_flag);
  EXPECT_EQ(1, s.dependency_id);
  EXPECT_EQ(3, s.quality_id);
  EXPECT_EQ(7, s.temporal_id);
  EXPECT_EQ(0, s.use_ref_base_pic_flag);
  EXPECT_EQ(1, s.discardable_flag);
  EXPECT_EQ(1, s.output_flag);
  parser.MarkLayerBoundaries(true);
  EXPECT_EQ(1, info->pacsiInfo[0].S);
  EXPECT_EQ(1, info->pacsiInfo[0].E);
  const_cast<H264Info*>(info)->numNALUs = 1;
  EXPECT_EQ(0, parser.ComputeLayerEndOffsets());
  EXPECT_EQ(1, info->layerCount);
  EXPECT_EQ(frame.size(), info->layerEndOffset[0]);
  // A truncated extension is refused.
  const Bytes short_ext = {0, 0, 0, 1, 0x74, 0xC5, 0x93};
  ASSERT_EQ(0, parser.ParseFrame(short_ext.data(), static_cast<uint32_t>(short_ext.size()), &info));
  const_cast<H264Info*>(info)->numNALUs = 0;
  EXPECT_EQ(-1, parser.ParseSVCNALUHeader());
  // An SEI message running past its unit is refused; a scalability SEI
  // lands in the first PACSI record.
  const Bytes bad_sei = {0, 0, 0, 1, 0x06, 24, 40, 1, 2};
  ASSERT_EQ(0, parser.ParseFrame(bad_sei.data(), static_cast<uint32_t>(bad_sei.size()), &info));
  const_cast<H264Info*>(info)->numNALUs = 0;
  EXPECT_EQ(-1, parser.ParseSVCNALUHeader());
  const Bytes sei = {0, 0, 0, 1, 0x06, 24, 2, 0xAA, 0xBB, 0x80};
  ASSERT_EQ(0, parser.ParseFrame(sei.data(), static_cast<uint32_t>(sei.size()), &info));
  const_cast<H264Info*>(info)->numNALUs = 0;
  EXPECT_EQ(0, parser.ParseSVCNALUHeader());
  EXPECT_EQ(1u, info->pacsiInfo[0].seiCount);
  EXPECT_EQ(2u, info->pacsiInfo[0].seiLength[0]);
  EXPECT_EQ(9u, info->pacsiInfo[0].size);
}

TEST(H26xNalH265, UnitTables) {
  const struct Case {
    const char* name;
    Bytes frame;
    int32_t result;
    std::vector<Unit> units;
  } cases[] = {
      {"vps", {0, 0, 0, 1, 0x40, 0x01, 0x0C}, 0, {{4, 3, 32}}},
      {"type 0 accepted", {0, 0, 1, 0x00, 0x01, 0x22}, 0, {{3, 3, 0}}},
      {"type 40 accepted", {0, 0, 1, 0x50, 0x01, 0x22}, 0, {{3, 3, 40}}},
      {"type 41 refused", {0, 0, 1, 0x52, 0x01, 0x22}, -1, {}},
      {"vps sps pps idr",
       {0, 0, 0, 1, 0x40, 1, 0x0C, 0, 0, 0, 1, 0x42, 1, 1, 0, 0, 0, 1, 0x44, 1, 0xC1, 0, 0, 1, 0x26, 1, 0xAF, 0x11},
       0,
       {{4, 3, 32}, {4, 3, 33}, {4, 3, 34}, {3, 4, 19}}},
      {"nothing but a start code", {0, 0, 0, 1}, -1, {}},
      {"no start code", {9, 9, 9, 9, 9}, -1, {}},
  };
  H265InformationParser parser(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parser.Clear();
    const H265Info* info = nullptr;
    ASSERT_EQ(c.result, parser.ParseFrame(c.frame.data(), static_cast<uint32_t>(c.frame.size()), &info));
    if (c.result != 0) continue;
    ASSERT_EQ(c.units.size(), info->numNALUs);
    for (size_t k = 0; k < c.units.size(); ++k) {
      EXPECT_EQ(c.units[k].sc, info->startCodeLength[k]) << k;
      EXPECT_EQ(c.units[k].size, info->payloadSize[k]) << k;
      EXPECT_EQ(c.units[k].type, info->naluType[k]) << k;
    }
  }
  EXPECT_EQ(14, parser.CodecType());
  const H265Info* info = nullptr;
  EXPECT_EQ(-1, parser.ParseFrame(nullptr, 10, &info));
}

TEST(H26xNalH265, TableWrapHasItsOwnPeak) {
  rtpsend_util::TraceLines trace;
  const uint32_t h264_peak = H264NaluPeak();
  const int n = static_cast<int>(H265NaluPeak()) + 18;
  Bytes frame;
  for (int k = 0; k < n; ++k) frame.insert(frame.end(), {0, 0, 1, 0x02, 0x01, static_cast<uint8_t>(k + 1)});
  H265InformationParser parser(false);
  const H265Info* info = nullptr;
  ASSERT_EQ(0, parser.ParseFrame(frame.data(), static_cast<uint32_t>(frame.size()), &info));
  EXPECT_EQ(n, info->numNALUs);
  char line[96];
  snprintf(line, sizeof(line), "H265 NALU overflow - numNALUs:%d len:%zu", n, frame.size());
  EXPECT_TRUE(trace.Has(line, webrtc::kTraceError));
  snprintf(line, sizeof(line), "H265 NALU peak - %d", n);
  EXPECT_TRUE(trace.Has(line, webrtc::kTraceError));
  EXPECT_EQ(static_cast<uint32_t>(n), H265NaluPeak());
  EXPECT_EQ(h264_peak, H264NaluPeak());
}

// Given the buffer's length the checksum writer writes only inside it.
// The end of a unit is where the walk over every other byte from the start
// code's end first meets a zero of a 00 00 01 with two bytes after it, moved
// back over the zeros in front (never before the unit). The scan must find
// the same end in payload dense with zeros, ones and start codes of 3 and 4
// bytes, at every parity and at the buffer's last bytes.
uint32_t UnitEndByWalk(const uint8_t* data, uint32_t length, uint32_t sc, bool* last) {
  for (uint64_t q = sc; q + 2 < length; q += 2) {
    if (data[q] != 0) continue;
    if ((data[q + 1] == 1 && data[q - 1] == 0) || (data[q + 1] == 0 && data[q + 2] == 1)) {
      while (q > sc && data[q - 1] == 0) --q;
      *last = false;
      return static_cast<uint32_t>(q - sc);
    }
  }
  *last = true;
  return length - sc;
}

TEST(H26xNalScan, UnitEndsMatchAWalkOverEveryOtherByte) {
  std::mt19937 rng(4242);
  const uint8_t alphabet[] = {0, 0, 0, 1, 1, 3, 0x65, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    const uint32_t length = 4 + rng() % 60;
    Bytes data(length);
    for (uint8_t& b : data) b = round % 3 == 0 ? static_cast<uint8_t>(rng()) : alphabet[rng() % sizeof(alphabet)];
    const uint32_t sc = 1 + rng() % 4;
    bool last_scan = false, last_walk = true;
    const uint32_t by_scan = h26x_scan::FindNaluEnd(data.data(), length, sc, &last_scan);
    const uint32_t by_walk = UnitEndByWalk(data.data(), length, sc, &last_walk);
    ASSERT_EQ(by_walk, by_scan) << "round " << round << " length " << length << " sc " << sc;
    ASSERT_EQ(last_walk, last_scan) << "round " << round;
  }
  // The wide search against the byte-at-a-time one: one start code at every
  // place of a buffer longer than two of the wide steps (straddling a step's
  // end too), a start code cut off by the end, runs of zeros before it, and
  // no start code at all.
  {
    const struct {
      uint8_t before;  // the byte in front of the 00 00 01
      bool cut;        // the buffer ends inside it
    } kinds[] = {{0x5A, false}, {0x00, false}, {0x5A, true}};
    for (const auto& kind : kinds) {
      for (uint64_t at = 0; at + 3 <= 100; ++at) {
        for (uint64_t from : {uint64_t{0}, at / 2, at}) {
          const uint64_t length = kind.cut ? at + 2 : 100;
          Bytes data(std::max<uint64_t>(length, 3), 0x5A);
          if (at > 0) data[at - 1] = kind.before;
          data[at] = 0;
          if (at + 1 < data.size()) data[at + 1] = 0;
          if (at + 2 < data.size()) data[at + 2] = 1;
          const uint64_t want = h26x_scan::FirstStartCode(data.data(), from, length, false);
          EXPECT_EQ(want, h26x_scan::FirstStartCode(data.data(), from, length))
              << "at " << at << " from " << from << " length " << length;
          EXPECT_EQ(want, kind.cut ? length : at) << "at " << at;
        }
      }
    }
    const Bytes none(300, 0x5A);
    EXPECT_EQ(300u, h26x_scan::FirstStartCode(none.data(), 0, 300));
  }
  // Long random buffers: both searches from every third place.
  for (int round = 0; round < 200; ++round) {
    Bytes data(64 + rng() % 400);
    for (uint8_t& b : data) b = alphabet[rng() % sizeof(alphabet)] & (round % 2 == 0 ? 0xFF : 0x5B);
    for (uint64_t from = 0; from < data.size(); from += 3) {
      ASSERT_EQ(h26x_scan::FirstStartCode(data.data(), from, data.size(), false),
                h26x_scan::FirstStartCode(data.data(), from, data.size()))
          << "round " << round << " from " << from;
    }
  }
  // A frame's worth of payload with a start code on each parity near the end.
  for (uint32_t tail = 3; tail <= 6; ++tail) {
    Bytes data(2000, 0x5A);
    data[0] = 0, data[1] = 0, data[2] = 1;
    for (size_t i = 100; i < 1900; i += 97) data[i] = 0;
    const uint32_t at = 2000 - tail;
    data[at] = 0, data[at + 1] = 0, data[at + 2] = 1;
    bool last_scan = false, last_walk = true;
    EXPECT_EQ(UnitEndByWalk(data.data(), 2000, 3, &last_walk), h26x_scan::FindNaluEnd(data.data(), 2000, 3, &last_scan))
        << "tail " << tail;
    EXPECT_EQ(last_walk, last_scan) << "tail " << tail;
  }
}

TEST(H26xCsumWriter, WritesOnlyInsideTheBuffer) {
  uint8_t packet[40] = {};
  CsumExtensionWriter writer(packet, 30);
  writer.SetBufferLength(sizeof(packet));
  EXPECT_EQ(0, writer.WriteCsumElement(0x1234, 4, 0));  // 15 bytes at 30 do not fit
  EXPECT_EQ(0, packet[30]);
  EXPECT_EQ(7, writer.WriteCsumElement(0, 0, 0));       // 7 do
  EXPECT_EQ(35, writer.PacketCsumOffset());
  EXPECT_NE(0, writer.UpdatePacketCsum(packet, sizeof(packet)) | 1);
  EXPECT_EQ(0, writer.UpdatePacketCsum(packet, sizeof(packet) + 1));  // past the end: untouched
  writer.SetPacketCsumOffset(39);
  packet[39] = 0x77;
  EXPECT_EQ(0, writer.UpdatePacketCsum(packet, sizeof(packet)));
  EXPECT_EQ(0x77, packet[39]);
  // Without a length it writes as before.
  CsumExtensionWriter plain(packet, 0);
  EXPECT_EQ(15, plain.WriteCsumElement(0x1234, 4, 0));
  EXPECT_EQ(Bytes({0x66, 0x0D, 0x01, 0x01, 0x02, 0x12, 0x34, 0x02, 0x01, 0x04, 0x00, 0x03, 0x02, 0x00, 0x00}),
            Bytes(packet, packet + 15));
}

}  // namespace h26x_nal_test
