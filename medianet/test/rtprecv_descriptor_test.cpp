// Video payload headers as the receive path reads them: VP8 descriptors
// (RFC 7741 section 4.2), H.264 single NAL units, STAP-A and FU-A (RFC 6184
// sections 5.6-5.8) and H.265 single NAL units and fragmentation units
// (RFC 7798 section 4.4), all laid out by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "modules/rtp_rtcp/source/rtp_payload_parser.h"
#include "test/rtpbase_trace_capture.h"

namespace rtprecv_descriptor_test {

using Bytes = std::vector<uint8_t>;
using webrtc::RtpPayload;
using webrtc::RtpPayloadParser;

// Gives hand-written payload bytes to RtpPayloadParser and checks the fields it fills in, the
// error lines it traces and the state of the buffer afterwards. Results point into the input
// buffer and hold no copy of the data, so the expected values are offsets from b.data(). The start
// of an H.264 or H.265 fragmented unit is special: the parser overwrites bytes in the buffer to
// rebuild the NAL header, and RestorePayload puts them back. Those tests keep the parser
// themselves, while the others use ParseCopy. Loops over cases clear the trace before each parse,
// so that a line found belongs to that case.
struct Parsed {
  bool ok = false;
  RtpPayload payload;
};

// Parses a copy held in a buffer of its exact length, so that a read past
// the end shows under the address sanitizer.
Parsed ParseCopy(int32_t type, Bytes& bytes) {
  // The bytes are taken by reference and the result points into them, so the caller must keep the
  // vector alive and must not resize it while reading the result. An empty vector is passed as a
  // null pointer with length 0. The parser is gone on return, so a payload that needs
  // RestorePayload cannot go through here.
  Parsed out;
  RtpPayloadParser parser(7, type, bytes.empty() ? nullptr : bytes.data(), static_cast<uint16_t>(bytes.size()));
  out.ok = parser.Parse(out.payload);
  return out;
}

Bytes Filled(size_t n, uint8_t first) {
  // The first byte serves as the NAL header; the filler 0x11 only makes up the length.
  Bytes b(n, 0x11);
  if (n > 0) b[0] = first;
  return b;
}

class RtprecvDescriptorTest : public ::testing::Test {
 protected:
  rtpbase_trace::TraceCapture trace_;
};

TEST_F(RtprecvDescriptorTest, H264SingleNalUnit) {
  // 0x65 has type 5 in its low five bits, an IDR slice, which is reported as frame type 0. The 100
  // bytes include this header, so nalData starts at the first byte.
  Bytes b = Filled(100, 0x65);
  Parsed r = ParseCopy(webrtc::kRtpParseH264, b);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(23, r.payload.packetization);
  EXPECT_TRUE(r.payload.firstPacket);
  EXPECT_TRUE(r.payload.lastPacket);
  EXPECT_EQ(1, r.payload.nalCount);
  EXPECT_EQ(0, r.payload.nalFrameType[0]);
  EXPECT_EQ(100, r.payload.nalLength[0]);
  EXPECT_EQ(b.data(), r.payload.nalData[0]);
  EXPECT_EQ(-1, r.payload.partitionId);
}

TEST_F(RtprecvDescriptorTest, H264StapATwoUnits) {
  // 0x78 has type 24, STAP-A, and 00 0A is the 16-bit size of the first unit. That unit starts at
  // offset 1 + 2 = 3, and the second at 3 + 10 + 2 = 15, as checked below.
  Bytes b = {0x78, 0x00, 0x0A};
  Bytes first = Filled(10, 0x65), second = Filled(20, 0x41);
  b.insert(b.end(), first.begin(), first.end());
  b.push_back(0x00);
  b.push_back(0x14);
  b.insert(b.end(), second.begin(), second.end());
  Parsed r = ParseCopy(webrtc::kRtpParseH264, b);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(24, r.payload.packetization);
  EXPECT_EQ(2, r.payload.nalCount);
  EXPECT_EQ(10, r.payload.nalLength[0]);
  EXPECT_EQ(20, r.payload.nalLength[1]);
  EXPECT_EQ(0, r.payload.nalFrameType[0]);
  // 0x41 is type 1, a slice that is not IDR, so this unit is reported as 1 where the IDR unit
  // gives 0.
  EXPECT_EQ(1, r.payload.nalFrameType[1]);
  EXPECT_EQ(b.data() + 3, r.payload.nalData[0]);
  EXPECT_EQ(b.data() + 15, r.payload.nalData[1]);
}

TEST_F(RtprecvDescriptorTest, H264StapAFailures) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* trace;  // null: no error line at all
  };
  Bytes zero_second = {0x78, 0x00, 0x02, 0x41, 0x42, 0x00, 0x00, 0x41};
  // The second size field says 9 at offsets 5 and 6. Its data would begin at offset 7 of 9 bytes,
  // which leaves 2, the numbers in the expected trace.
  Bytes too_long = {0x78, 0x00, 0x02, 0x41, 0x42, 0x00, 0x09, 0x41, 0x42};
  Bytes over_limit = {0x78};
  // One unit more than the 20 that fit; each has size 1, so only the count can be the reason for
  // the refusal.
  for (int i = 0; i < 21; ++i) {
    over_limit.push_back(0x00);
    over_limit.push_back(0x01);
    over_limit.push_back(0x41);
  }
  const Case cases[] = {
      {"second length zero", zero_second, nullptr},
      {"second unit past the end", too_long,
       "Error parsing H264 payload: STAPA too long sliceIndex:1 sliceLength:9 dataLength:9 offset:7 remainLength:2"},
      {"21 units", over_limit, "Error parsing H264 payload: sliceIndex over limit"},
      {"one byte", {0x78}, nullptr},
      {"half a length field", {0x78, 0x00}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace_.Clear();
    Bytes b = c.bytes;
    const Bytes before = b;
    EXPECT_FALSE(ParseCopy(webrtc::kRtpParseH264, b).ok);
    // A refused packet must leave the buffer as it was, even if a first unit was already read.
    EXPECT_EQ(before, b);
    if (c.trace != nullptr) {
      EXPECT_TRUE(trace_.Has(c.trace));
    } else {
      EXPECT_EQ(0, trace_.CountLevel(webrtc::kTraceError));
    }
  }
}

TEST_F(RtprecvDescriptorTest, H264FuAStartRebuildsTheHeaderAndRestores) {
  // 0x7C is type 28, FU-A, with NRI bits 0x60; 0x85 is the start bit with type 5. The rebuilt
  // header is 0x60 | 5 = 0x65, written over the FU header at offset 1, so the unit starts there
  // and has 6 - 1 = 5 bytes.
  Bytes b = {0x7C, 0x85, 1, 2, 3, 4};
  RtpPayloadParser parser(7, webrtc::kRtpParseH264, b.data(), static_cast<uint16_t>(b.size()));
  RtpPayload r;
  ASSERT_TRUE(parser.Parse(r));
  EXPECT_TRUE(r.firstPacket);
  EXPECT_EQ(28, r.packetization);
  EXPECT_EQ(0x65, b[1]);
  EXPECT_EQ(b.data() + 1, r.nalData[0]);
  EXPECT_EQ(5, r.nalLength[0]);
  EXPECT_EQ(0, r.nalFrameType[0]);
  EXPECT_EQ(2, r.savedCount);
  // Restoring needs both the parser and the result with its saved bytes. It turns 0x65 back into
  // 0x85.
  webrtc::RestorePayload(parser, r);
  EXPECT_EQ((Bytes{0x7C, 0x85, 1, 2, 3, 4}), b);
}

TEST_F(RtprecvDescriptorTest, H264FuAMiddleAndEnd) {
  struct Case {
    uint8_t fu_header;
    bool first, last;
  };
  // 0x45 is the end bit with type 5, and 0x05 has neither start nor end bit. Such fragments have
  // no NAL header to rebuild: the data starts after the two header bytes and nothing is saved or
  // rewritten.
  for (const Case& c : {Case{0x45, false, true}, Case{0x05, false, false}}) {
    Bytes b = {0x7C, c.fu_header, 9, 9, 9};
    Parsed r = ParseCopy(webrtc::kRtpParseH264, b);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(c.first, r.payload.firstPacket);
    EXPECT_EQ(c.last, r.payload.lastPacket);
    EXPECT_EQ(b.data() + 2, r.payload.nalData[0]);
    EXPECT_EQ(3, r.payload.nalLength[0]);
    EXPECT_EQ(0, r.payload.savedCount);
    EXPECT_EQ(0x7C, b[0]);
  }
}

TEST_F(RtprecvDescriptorTest, H264Refusals) {
  struct Case {
    Bytes bytes;
    const char* trace;
    bool ok;
  };
  // The type is in the low five bits: 0x98 is a start bit with type 24, which may not be
  // fragmented, and 0x59 is type 25. 0x81 has the F bit set and type 1; it is traced but still
  // parsed as a single unit, unlike in H.265, where that bit refuses the packet.
  const Case cases[] = {
      {{0x7C, 0x98, 1}, "Error parsing H264 payload: FU wrong NALU type 24", false},
      {{0x7C}, "Error parsing H264 payload: FU too short 1", false},
      {{0x59, 1, 2}, "Error parsing H264 payload: Single wrong NALU type 25", false},
      {{0x81, 1, 2}, "Error parsing H264 payload: FZB is set", true},
      {{}, "Error parsing H264 payload: payload too short 0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    trace_.Clear();
    Bytes b = c.bytes;
    Parsed r = ParseCopy(webrtc::kRtpParseH264, b);
    EXPECT_EQ(c.ok, r.ok);
    EXPECT_TRUE(trace_.Has(c.trace));
    if (c.ok) {
      EXPECT_EQ(23, r.payload.packetization);
    }
  }
  trace_.Clear();
  Bytes fzb = {0x81, 1};
  ParseCopy(webrtc::kRtpParseH264, fzb);
  // The line for the F bit is traced at stream level.
  EXPECT_TRUE(trace_.Has("FZB is set", webrtc::kTraceStream));
}

TEST_F(RtprecvDescriptorTest, H265FragmentationUnitStart) {
  // 0x62 >> 1 is 49, a fragmentation unit, and 0x93 is the start bit with type 19, an IDR picture.
  // The two-byte header is rebuilt at offset 1: 19 << 1 = 0x26, then 0x01 from the second byte.
  // The unit therefore has 6 - 1 = 5 bytes, and three bytes are saved for the restore.
  Bytes b = {0x62, 0x01, 0x93, 7, 7, 7};
  RtpPayloadParser parser(7, webrtc::kRtpParseH265, b.data(), static_cast<uint16_t>(b.size()));
  RtpPayload r;
  ASSERT_TRUE(parser.Parse(r));
  EXPECT_TRUE(r.firstPacket);
  EXPECT_EQ(28, r.packetization);
  EXPECT_EQ(0x26, b[1]);
  EXPECT_EQ(0x01, b[2]);
  EXPECT_EQ(0, r.nalFrameType[0]);
  EXPECT_EQ(3, r.savedCount);
  EXPECT_EQ(b.data() + 1, r.nalData[0]);
  EXPECT_EQ(5, r.nalLength[0]);
  webrtc::RestorePayload(parser, r);
  EXPECT_EQ((Bytes{0x62, 0x01, 0x93, 7, 7, 7}), b);
}

TEST_F(RtprecvDescriptorTest, H265Cases) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
    const char* trace;
    int32_t packetization;
    uint16_t nal_offset;
  };
  // The type is bits 1 to 6 of the first byte: 0x60 gives 48, 0x62 gives 49, 0x66 gives 51 and
  // 0x26 gives 19. The last two fields are read only for accepted cases, hence the zeros in the
  // refused ones. In the first case the size 9 is followed by data at offset 4 of 6 bytes, which
  // leaves 2.
  const Case cases[] = {
      {"aggregation unit past the end", {0x60, 0x01, 0x00, 0x09, 0x26, 0x01}, false,
       "Error parsing H265 payload: AP too long unitIndex:0 unitLength:9 dataLength:6 offset:4 remainLength:2", 0, 0},
      {"FU type 41", {0x62, 0x01, 0x80 | 41, 1}, false, "Error parsing H265 payload: FU wrong NALU type 41", 0, 0},
      {"F bit", {0x80, 0x01, 1}, false, "Error parsing H265 payload: FZB is set", 0, 0},
      {"FU too short", {0x62, 0x01}, false, "Error parsing H265 payload: FU too short 2", 0, 0},
      {"type 51", {0x66, 0x01, 1}, false, "Error parsing H265 payload: Single wrong NALU type 51", 0, 0},
      {"empty", {}, false, "Error parsing H265 payload: payload too short 0", 0, 0},
      {"IDR single", {0x26, 0x01, 5, 5}, true, nullptr, 47, 0},
      {"FU end", {0x62, 0x01, 0x41, 5, 5}, true, nullptr, 28, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace_.Clear();
    Bytes b = c.bytes;
    const Bytes before = b;
    Parsed r = ParseCopy(webrtc::kRtpParseH265, b);
    EXPECT_EQ(c.ok, r.ok);
    if (c.trace != nullptr) {
      EXPECT_TRUE(trace_.Has(c.trace));
    }
    // This holds for the accepted cases too: an end fragment is not rewritten, so only a start
    // fragment needs restoring.
    EXPECT_EQ(before, b);
    if (c.ok) {
      EXPECT_EQ(c.packetization, r.payload.packetization);
      EXPECT_EQ(b.data() + c.nal_offset, r.payload.nalData[0]);
      EXPECT_EQ(b.size() - c.nal_offset, r.payload.nalLength[0]);
    }
  }
}

// An H.265 aggregation packet (what GStreamer's rtph265pay sends in its
// aggregate modes): each unit behind its 16-bit size, up to 20 units.
TEST_F(RtprecvDescriptorTest, H265AggregationPacket) {
  // VPS (3 bytes), then an IDR slice header of 4 bytes, a stray byte after.
  Bytes b = {0x60, 0x01, 0x00, 0x03, 0x40, 0x01, 0x0C, 0x00, 0x04, 0x26, 0x01, 0xAA, 0xBB, 0x77};
  const Bytes before = b;
  Parsed r = ParseCopy(webrtc::kRtpParseH265, b);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(before, b);
  EXPECT_EQ(webrtc::kRtpPacketizationH265Aggregate, r.payload.packetization);
  EXPECT_TRUE(r.payload.firstPacket);
  EXPECT_TRUE(r.payload.lastPacket);
  ASSERT_EQ(2, r.payload.nalCount);
  EXPECT_EQ(b.data() + 4, r.payload.nalData[0]);
  EXPECT_EQ(3, r.payload.nalLength[0]);
  // 0x40 >> 1 is 32, a parameter set, so it does not count as a key-frame slice; the IDR unit
  // after it does and gives 0.
  EXPECT_EQ(1, r.payload.nalFrameType[0]);
  EXPECT_EQ(b.data() + 9, r.payload.nalData[1]);
  EXPECT_EQ(4, r.payload.nalLength[1]);
  EXPECT_EQ(0, r.payload.nalFrameType[1]);

  struct Case {
    const char* name;
    Bytes bytes;
    const char* trace;
  };
  Bytes many = {0x60, 0x01};
  for (int i = 0; i < 21; ++i) many.insert(many.end(), {0x00, 0x02, 0x02, 0x01});
  // An H.265 unit needs at least its two header bytes, so a size of 1 is refused. In the third
  // case the second unit would start at offset 8 of 10 bytes and claims 5 where 2 are left. A null
  // trace here means only that the trace is not checked.
  const Case refused[] = {
      {"a unit shorter than its header", {0x60, 0x01, 0x00, 0x01, 0x02, 0x00, 0x00}, nullptr},
      {"no room for a unit", {0x60, 0x01, 0x00, 0x02, 0x02}, nullptr},
      {"the second unit past the end", {0x60, 0x01, 0x00, 0x02, 0x02, 0x01, 0x00, 0x05, 0x02, 0x01},
       "Error parsing H265 payload: AP too long unitIndex:1 unitLength:5 dataLength:10 offset:8 remainLength:2"},
      {"21 units", many, "Error parsing H265 payload: unitIndex over limit"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    trace_.Clear();
    Bytes copy = c.bytes;
    EXPECT_FALSE(ParseCopy(webrtc::kRtpParseH265, copy).ok);
    EXPECT_EQ(c.bytes, copy);
    if (c.trace != nullptr) EXPECT_TRUE(trace_.Has(c.trace));
  }
}

TEST_F(RtprecvDescriptorTest, Vp8KeyFrameWithLongPictureId) {
  // X S, I, M + picture id 0x0123, then a key-frame header: size 0x1234 x 0x0567
  // with the scaling bits set (they are masked off).
  Bytes b = {0x90, 0x80, 0x81, 0x23, 0x10, 0x02, 0x00, 0x9D, 0x01, 0x2A, 0x34, 0xD2, 0x67, 0x45, 0xAA};
  Parsed r = ParseCopy(webrtc::kRtpParseVp8, b);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.payload.hasPictureId);
  EXPECT_EQ(291, r.payload.pictureId);
  EXPECT_EQ(0, r.payload.frameType);
  EXPECT_EQ(0x1234, r.payload.frameWidth);
  EXPECT_EQ(0x0567, r.payload.frameHeight);
  EXPECT_EQ(b.data() + 4, r.payload.data);
  EXPECT_EQ(11, r.payload.dataLength);
  // Fields that the descriptor does not carry are reported as -1, so they differ from a real value
  // of 0.
  EXPECT_EQ(-1, r.payload.layerZeroPicIdx);
  EXPECT_EQ(-1, r.payload.tid);
}

TEST_F(RtprecvDescriptorTest, Vp8DescriptorFields) {
  // X N S partition 0; I L T K; 7-bit picture id 5; TL0PICIDX 9; TID 2 Y, key index 17; delta payload.
  Bytes b = {0xB0, 0xF0, 0x05, 0x09, 0xB1, 0x01, 0x55};
  Parsed r = ParseCopy(webrtc::kRtpParseVp8, b);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.payload.nonReference);
  EXPECT_TRUE(r.payload.beginningOfPartition);
  EXPECT_EQ(5, r.payload.pictureId);
  EXPECT_EQ(9, r.payload.layerZeroPicIdx);
  EXPECT_EQ(2, r.payload.tid);
  EXPECT_TRUE(r.payload.layerSync);
  EXPECT_EQ(17, r.payload.keyIdx);
  EXPECT_EQ(1, r.payload.frameType);
  EXPECT_EQ(2, r.payload.dataLength);
}

TEST_F(RtprecvDescriptorTest, Vp8Refusals) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool too_short_trace;
  };
  // In the 9-byte case the descriptor is 0x10 and the payload byte 0x00 marks a key frame, whose
  // header takes 3 + 3 + 4 = 10 bytes. In the cut picture id, 0x81 announces a second byte that
  // never comes. Only a payload with nothing after its first byte, or none at all, gives the trace
  // line.
  const Case cases[] = {
      {"partition 9", {0x09, 0x00}, false},
      {"descriptor only", {0x10}, true},
      {"key frame of 9 bytes", {0x10, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}, false},
      {"extension byte missing", {0x80}, false},
      {"long picture id cut", {0x80, 0x80, 0x81}, false},
      {"TL0PICIDX missing", {0x80, 0x40}, false},
      {"TID byte missing", {0x80, 0x20}, false},
      {"empty", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace_.Clear();
    Bytes b = c.bytes;
    EXPECT_FALSE(ParseCopy(webrtc::kRtpParseVp8, b).ok);
    // The count is exact, so the line must not appear twice, nor at all in the other cases.
    EXPECT_EQ(c.too_short_trace ? 1 : 0,
              trace_.Count("Error parsing VP8 payload descriptor; payload too short"));
  }
}

TEST_F(RtprecvDescriptorTest, UnknownTypesFail) {
  // ParseCopy passes the number on as it is, so the parser itself has to refuse the types it does
  // not know, negative ones included.
  for (int32_t type : {0, 10, 15, -1}) {
    Bytes b = {0x10, 0x00};
    EXPECT_FALSE(ParseCopy(type, b).ok) << type;
  }
}

}  // namespace rtprecv_descriptor_test
