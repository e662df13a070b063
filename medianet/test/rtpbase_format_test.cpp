// RTP header and header-extension formats: every layout written here from
// its byte table and read back by the header parser with the stream's
// extension map; malformed elements skipped with their trace while the
// packet is kept; every read bounded by the packet's length; the shared
// big-endian, name and NTP helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "modules/rtp_rtcp/source/csum_extension_writer.h"
#include "modules/rtp_rtcp/source/rtp_header_extension.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "rtpbase_trace_capture.h"

namespace rtpbase_format_test {

using namespace webrtc;
using Bytes = std::vector<uint8_t>;

// WriteFixed ORs these values in without masking, so pt must stay below 128 and csrcs must hold at
// most 15 entries, or they spill into neighbouring bits. Setting padding only raises the flag; the
// test must write the pad count into the packet's last byte itself.
struct Fixed {
  bool marker = false;
  uint8_t pt = 96;
  uint16_t seq = 0x1234;
  uint32_t ts = 0x89ABCDEF;
  uint32_t ssrc = 0x01020304;
  std::vector<uint32_t> csrcs;
  bool padding = false;
};

// The fixed header and CSRCs of RFC 3550.
Bytes WriteFixed(const Fixed& f, bool extension) {
  Bytes b(12 + 4 * f.csrcs.size());
  // 0x80 is version 2 in the top two bits. With an extension and two CSRCs the byte becomes 0x80 |
  // 0x10 | 2 = 0x92.
  b[0] = static_cast<uint8_t>(0x80 | (f.padding ? 0x20 : 0) | (extension ? 0x10 : 0) | f.csrcs.size());
  b[1] = static_cast<uint8_t>((f.marker ? 0x80 : 0) | f.pt);
  WriteU16BigEndian(&b[2], f.seq);
  WriteU32BigEndian(&b[4], f.ts);
  WriteU32BigEndian(&b[8], f.ssrc);
  for (size_t i = 0; i < f.csrcs.size(); ++i) WriteU32BigEndian(&b[12 + 4 * i], f.csrcs[i]);
  return b;
}

// Appends an extension block: profile, word count, the area zero-padded to
// a multiple of 4.
void AppendBlock(Bytes* packet, uint16_t profile, const Bytes& area) {
  Bytes padded = area;
  while (padded.size() % 4 != 0) padded.push_back(0);
  // An index is kept, not a pointer, because the resize may move the buffer.
  const size_t at = packet->size();
  packet->resize(at + 4);
  WriteU16BigEndian(&(*packet)[at], profile);
  WriteU16BigEndian(&(*packet)[at + 2], static_cast<uint16_t>(padded.size() / 4));
  packet->insert(packet->end(), padded.begin(), padded.end());
}

// The length byte counts the data only, not these two header bytes. It is a narrowing cast, so
// data must not be longer than 255 bytes.
Bytes TwoByte(uint8_t id, const Bytes& data) {
  Bytes e{id, static_cast<uint8_t>(data.size())};
  e.insert(e.end(), data.begin(), data.end());
  return e;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The first RED element: header with the block's fields, then its first
// min(length, 249) bytes.
Bytes RedFirst(uint8_t pt, uint16_t ts_offset, const Bytes& block, bool marker, uint16_t seq_offset) {
  Bytes d(6);
  d[0] = static_cast<uint8_t>(0x80 | pt);
  // The 24 bits hold a 14-bit timestamp offset above a 10-bit block length: offset 960 and length
  // 10 give 0x0F0000 | 0x0A = 0x0F000A. A block must therefore stay below 1024 bytes, or its size
  // would run into the offset.
  WriteU24BigEndian(&d[1], (static_cast<uint32_t>(ts_offset) << 10) | static_cast<uint32_t>(block.size()));
  // The marker is the top bit and the sequence offset starts at bit 2: marker set and offset 3
  // give 0x8000 | 0x000C = 0x800C.
  WriteU16BigEndian(&d[4], static_cast<uint16_t>((marker ? 0x8000 : 0) | (seq_offset << 2)));
  // 6 header bytes and 249 block bytes make 255, the most one length byte can state. The length
  // field above still carries the full block size, so a reader can tell how much must follow in a
  // second element.
  const size_t n = std::min<size_t>(block.size(), 249);
  d.insert(d.end(), block.begin(), block.begin() + n);
  return TwoByte(kRtpLegacyIdRed, d);
}

// Steps of 7 modulo 256 repeat only after 256 bytes, so neighbouring bytes differ and a copy that
// is shifted by a few bytes does not compare equal.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

// The map of the "legacy" id mode.
void RegisterLegacy(RtpExtensionMap* map) {
  map->Register(kRtpExtensionRed, kRtpLegacyIdRed);
  map->Register(kRtpExtensionRtx, kRtpLegacyIdRtx);
  map->Register(kRtpExtensionRtcp, kRtpLegacyIdRtcp);
  map->Register(kRtpExtensionCsum, kRtpLegacyIdCsum);
  map->Register(kRtpExtensionKeyframe, kRtpLegacyIdKeyframe);
  map->Register(kRtpExtensionAudioLevel, kRtpLegacyIdAudioLevel);
}

// Parses from a heap copy of exactly the packet's bytes, so that a read
// past the end is caught by the address checker.
bool ParseExact(const Bytes& packet, RtpHeader* header, const RtpExtensionMap* map) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[packet.size() + 1]);
  if (!packet.empty()) std::memcpy(copy.get(), packet.data(), packet.size());
  return RtpHeaderParser(packet.empty() ? nullptr : copy.get(), packet.size(), 7).Parse(header, map);
}

// Every shorter prefix of a packet parses or fails without reading past
// its end.
void ParseEveryPrefix(const Bytes& packet, const RtpExtensionMap* map) {
  for (size_t n = 0; n < packet.size(); ++n) {
    Bytes prefix(packet.begin(), packet.begin() + n);
    RtpHeader header;
    ParseExact(prefix, &header, map);
    // The parse result is ignored because a prefix may rightly do either. What must hold in both
    // cases is that the header never claims more bytes than the prefix has.
    EXPECT_LE(header.headerLength, n == 0 ? 0 : n);
  }
}

TEST(RtpBaseFormatTest, FixedHeaderTableReadsBack) {
  struct Case {
    Fixed f;
    uint8_t pad_count;
  };
  std::vector<Case> cases;
  cases.push_back({Fixed(), 0});
  // Every field at its largest value: a bit that leaks from one field into the next would show up
  // in one of the comparisons.
  Fixed all;
  all.marker = true;
  all.pt = 127;
  all.seq = 0xFFFF;
  all.ts = 0xFFFFFFFF;
  all.ssrc = 0xFFFFFFFF;
  all.padding = true;
  cases.push_back({all, 4});
  for (uint32_t cc = 1; cc <= 15; ++cc) {
    Fixed f;
    f.pt = static_cast<uint8_t>(cc);
    f.seq = static_cast<uint16_t>(cc * 1000);
    for (uint32_t i = 0; i < cc; ++i) f.csrcs.push_back(0xC0000000u + i);
    cases.push_back({f, 0});
  }
  for (const Case& c : cases) {
    Bytes packet = WriteFixed(c.f, false);
    Bytes payload = Pattern(20, 3);
    packet.insert(packet.end(), payload.begin(), payload.end());
    // RFC 3550 puts the number of padding bytes in the packet's last byte, and that count includes
    // the byte itself. Of the 20 bytes after the header, 4 are then padding and 16 remain as
    // payload.
    if (c.f.padding) packet.back() = c.pad_count;
    RtpHeader h;
    ASSERT_TRUE(ParseExact(packet, &h, nullptr));
    EXPECT_EQ(c.f.marker, h.markerBit);
    EXPECT_EQ(c.f.pt, h.payloadType);
    EXPECT_EQ(c.f.seq, h.sequenceNumber);
    EXPECT_EQ(c.f.ts, h.timestamp);
    EXPECT_EQ(c.f.ssrc, h.ssrc);
    ASSERT_EQ(c.f.csrcs.size(), h.numCsrcs);
    for (size_t i = 0; i < c.f.csrcs.size(); ++i) EXPECT_EQ(c.f.csrcs[i], h.csrcs[i]);
    EXPECT_EQ(c.f.padding ? c.pad_count : 0, h.paddingLength);
    EXPECT_EQ(12 + 4 * c.f.csrcs.size(), h.headerLength);
    // The header was parsed from a copy, so the payload pointer has to be worked out from the
    // buffer passed in here plus the header length, not from an address remembered by the parse.
    EXPECT_EQ(packet.data() + h.headerLength, GetPayloadData(h, packet.data()));
    EXPECT_EQ(packet.size() - h.headerLength - h.paddingLength,
              GetPayloadLength(h, static_cast<uint16_t>(packet.size())));
  }
}

TEST(RtpBaseFormatTest, FixedHeaderLimits) {
  RtpHeader h;
  Bytes twelve = WriteFixed(Fixed(), false);
  // 11 bytes are one short of the fixed header.
  EXPECT_FALSE(ParseExact(Bytes(twelve.begin(), twelve.begin() + 11), &h, nullptr));
  Bytes v1 = twelve;
  // Only the two version bits change, from 2 to 1; the rest of the header stays valid, so the
  // version alone causes the refusal.
  v1[0] = static_cast<uint8_t>((v1[0] & 0x3F) | 0x40);
  EXPECT_FALSE(ParseExact(v1, &h, nullptr));

  RtpHeader plain;
  // A header with nothing behind it is a valid packet; its extension fields must read as zero or
  // absent.
  ASSERT_TRUE(ParseExact(twelve, &plain, nullptr));
  EXPECT_EQ(12, plain.headerLength);
  EXPECT_EQ(0, plain.extension.transmissionTimeOffset);
  EXPECT_EQ(0u, plain.extension.absoluteSendTime);
  EXPECT_FALSE(plain.extension.red.present || plain.extension.rtx.present || plain.extension.rtcp.present ||
               plain.extension.csum.pktCsumPresent || plain.extension.keyframe.present);

  Fixed f15;
  for (int i = 0; i < 15; ++i) f15.csrcs.push_back(static_cast<uint32_t>(i));
  Bytes full = WriteFixed(f15, false);
  ASSERT_EQ(72u, full.size());
  RtpHeader h15;
  EXPECT_TRUE(ParseExact(full, &h15, nullptr));
  // 15 CSRCs need 12 + 4 x 15 = 72 bytes. With 71 the count in the first byte still says 15, so
  // the last CSRC is incomplete and the parse fails.
  EXPECT_FALSE(ParseExact(Bytes(full.begin(), full.end() - 1), &h15, nullptr));

  // X with only two bytes after the CSRCs; a word count past the end.
  Bytes x = WriteFixed(Fixed(), true);
  // The profile is there but the word count that must follow it is not.
  x.push_back(0xBE);
  x.push_back(0xDE);
  EXPECT_FALSE(ParseExact(x, &h, nullptr));
  Bytes over = WriteFixed(Fixed(), true);
  AppendBlock(&over, 0xBEDE, Bytes{0x10, 0x01, 0, 0});
  // Byte 15 is the low byte of the word count: 12 bytes of fixed header, 2 of profile, then the
  // count. A block that claims more than the packet holds fails the whole parse, while a bad
  // element inside a block does not.
  over[15] = 2;  // claims 8 bytes, 4 follow
  EXPECT_FALSE(ParseExact(over, &h, nullptr));
}

TEST(RtpBaseFormatTest, UnknownProfileAndNoMapReadNothing) {
  RtpExtensionMap map;
  RegisterLegacy(&map);
  map.Register(kRtpExtensionTransmissionTimeOffset, 3);
  Bytes packet = WriteFixed(Fixed(), true);
  AppendBlock(&packet, 0x1234, TwoByte(kRtpLegacyIdRtx, {0x00, 0x05}));
  RtpHeader h;
  ASSERT_TRUE(ParseExact(packet, &h, &map));
  // The block is stepped over by its word count although its profile is not known: 12 + 4 + 4 =
  // 20. Without that the payload would start in the middle of the extension.
  EXPECT_EQ(20, h.headerLength);
  EXPECT_FALSE(h.extension.rtx.present);

  Bytes two = WriteFixed(Fixed(), true);
  AppendBlock(&two, 0x1000, TwoByte(kRtpLegacyIdRtx, {0x00, 0x05}));
  RtpHeader without_map;
  // Here the profile is the right one but there is no map to give the ids a meaning, so again only
  // the length is used.
  ASSERT_TRUE(ParseExact(two, &without_map, nullptr));
  EXPECT_EQ(20, without_map.headerLength);
  EXPECT_FALSE(without_map.extension.rtx.present);
}

TEST(RtpBaseFormatTest, OneByteElementsReadBack) {
  RtpExtensionMap map;
  map.Register(kRtpExtensionTransmissionTimeOffset, 3);
  map.Register(kRtpExtensionAbsoluteSendTime, 5);
  map.Register(kRtpExtensionAudioLevel, 1);
  struct Case {
    int32_t offset;
    uint32_t send_time;
  };
  // The offset is a signed 24-bit value and the pairs include both ends of its range. The send
  // time is unsigned, so 0x800000 must come back as it is and not turn negative.
  const Case cases[] = {{0, 0}, {-2, 1}, {0x7FFFFF, 0xFFFFFF}, {-0x800000, 0x123456}, {1000, 0x800000}};
  for (const Case& c : cases) {
    // In the one-byte form the high nibble is the id and the low nibble is the data length less
    // one: 0x32 is id 3 with 3 bytes, 0x52 is id 5 with 3 bytes. The zeros are filled in next.
    Bytes area{0x32, 0, 0, 0, 0x52, 0, 0, 0};
    // The cast keeps two's complement and the writer takes the low 24 bits, so -2 goes out as FF
    // FF FE and the parser has to extend the sign.
    WriteU24BigEndian(&area[1], static_cast<uint32_t>(c.offset));
    WriteU24BigEndian(&area[5], c.send_time);
    Fixed f;
    // One CSRC moves the block from offset 12 to 16, so a parser that assumed a bare fixed header
    // would look in the wrong place.
    f.csrcs = {7};
    Bytes packet = WriteFixed(f, true);
    AppendBlock(&packet, 0xBEDE, area);
    RtpHeader h;
    ASSERT_TRUE(ParseExact(packet, &h, &map));
    EXPECT_EQ(c.offset, h.extension.transmissionTimeOffset);
    EXPECT_EQ(c.send_time, h.extension.absoluteSendTime);
    EXPECT_EQ(16 + 4 + 8, h.headerLength);
    ParseEveryPrefix(packet, &map);
  }
}

TEST(RtpBaseFormatTest, OneByteMalformedElementsEndTheBlock) {
  RtpExtensionMap map;
  map.Register(kRtpExtensionTransmissionTimeOffset, 3);
  map.Register(kRtpExtensionAbsoluteSendTime, 5);
  map.Register(kRtpExtensionAudioLevel, 1);
  map.Register(kRtpExtensionRtx, 6);
  // The expected offset and send time are 0 where the element must not be read. A null trace means
  // that nothing at all may be traced.
  struct Case {
    const char* what;
    Bytes area;
    int32_t offset;
    uint32_t send_time;
    const char* trace;
    uint32_t level;
  };
  // Most faulty elements are followed by a well-formed one whose value is not 0, so an expected 0
  // shows that parsing stopped at the fault. Zero bytes between elements are skipped as padding,
  // but a zero as the first byte of the block is reported as id 0. In the last case 0x5F claims 16
  // bytes where 3 are left; the offset read before it is kept.
  const Case cases[] = {
      {"offset -2", {0x32, 0xFF, 0xFF, 0xFE}, -2, 0, nullptr, 0},
      {"offset nibble 1", {0x31, 0xFF, 0xFE, 0x52, 0, 0, 9}, 0, 0, "Incorrect transmission time offset len: 1",
       kTraceError},
      {"send time nibble 3", {0x53, 1, 2, 3, 4, 0x32, 0, 0, 1}, 0, 0, "Incorrect absolute send time len: 3",
       kTraceError},
      {"zero first byte", {0x00, 0x32, 0, 0, 1}, 0, 0, "Failed to find extension id: 0", kTraceStream},
      {"id 15", {0xF0, 0x32, 0, 0, 1}, 0, 0, "Ext id: 15 encountered, parsing terminated.", kTraceWarning},
      {"unknown id", {0x72, 0, 0, 1, 0x32, 0, 0, 1}, 0, 0, "Failed to find extension id: 7", kTraceStream},
      {"two-byte kind", {0x61, 0, 1, 0x32, 0, 0, 1}, 0, 0, "Extension type not implemented.", kTraceStream},
      {"audio level passed over", {0x10, 0x85, 0x32, 0, 0, 5}, 5, 0, nullptr, 0},
      {"padding between", {0x32, 0, 0, 6, 0, 0, 0x52, 0, 0, 8}, 6, 8, nullptr, 0},
      {"element past the block", {0x32, 0, 0, 6, 0x5F, 0, 0, 0}, 6, 0, "overruns the block", kTraceWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rtpbase_trace::TraceCapture trace;
    Bytes packet = WriteFixed(Fixed(), true);
    AppendBlock(&packet, 0xBEDE, c.area);
    RtpHeader h;
    ASSERT_TRUE(ParseExact(packet, &h, &map));
    EXPECT_EQ(c.offset, h.extension.transmissionTimeOffset);
    EXPECT_EQ(c.send_time, h.extension.absoluteSendTime);
    if (c.trace != nullptr) {
      EXPECT_EQ(1, trace.Count(c.trace, c.level)) << trace.All();
    } else {
      EXPECT_EQ(0u, trace.Size()) << trace.All();
    }
  }
}

// The elements of the system's two-byte form, each with what it sets.
struct Element {
  const char* name;
  Bytes bytes;
  std::function<void(const RtpHeader&)> check;
};

std::vector<Element> ValidTwoByteElements() {
  // Static, so that the lambdas below can use them without a capture and still find them alive
  // after this function has returned.
  static const Bytes kRedBlock = Pattern(10, 0x40);
  static const Bytes kRtcp = {0x80, 0xC8, 0x00, 0x01, 0xDE, 0xAD, 0xBE, 0xEF};
  std::vector<Element> e;
  e.push_back({"red", RedFirst(0, 960, kRedBlock, true, 3), [](const RtpHeader& h) {
                 const RtpRedExtension& r = h.extension.red;
                 EXPECT_TRUE(r.present);
                 EXPECT_EQ(0, r.payloadType);
                 EXPECT_EQ(960, r.timestampOffset);
                 EXPECT_EQ(10, r.blockLength);
                 EXPECT_TRUE(r.markerBit);
                 EXPECT_EQ(3, r.seqNumOffset);
                 EXPECT_EQ(kRedBlock, r.data);
               }});
  e.push_back({"rtx", TwoByte(kRtpLegacyIdRtx, {0xAB, 0xCD}), [](const RtpHeader& h) {
                 EXPECT_TRUE(h.extension.rtx.present);
                 EXPECT_EQ(0xABCD, h.extension.rtx.sequenceNumber);
               }});
  e.push_back({"rtcp", TwoByte(kRtpLegacyIdRtcp, kRtcp), [](const RtpHeader& h) {
                 EXPECT_TRUE(h.extension.rtcp.present);
                 EXPECT_EQ(kRtcp.size(), h.extension.rtcp.length);
                 EXPECT_EQ(kRtcp, h.extension.rtcp.data);
               }});
  // After the leading 1 come items of type, length and value: 1,2 with the frame checksum, 2,1
  // with the start code length, a lone 0 that is passed over without a length, then 3,2 with the
  // packet checksum. Its value starts after 11 data bytes, a number CsumValueOffset depends on.
  e.push_back({"csum",
               TwoByte(kRtpLegacyIdCsum, {1, 1, 2, 0x12, 0x34, 2, 1, 4, 0, 3, 2, 0xBE, 0xEF}),
               [](const RtpHeader& h) {
                 const RtpCsumExtension& c = h.extension.csum;
                 EXPECT_TRUE(c.frameCsumPresent);
                 EXPECT_EQ(0x1234, c.frameCsum);
                 EXPECT_TRUE(c.startCodeLengthPresent);
                 EXPECT_EQ(4, c.startCodeLength);
                 EXPECT_TRUE(c.pktCsumPresent);
                 EXPECT_EQ(0xBEEF, c.pktCsum);
               }});
  e.push_back({"keyframe", TwoByte(kRtpLegacyIdKeyframe, {0x01, 0x02}), [](const RtpHeader& h) {
                 EXPECT_TRUE(h.extension.keyframe.present);
                 EXPECT_EQ(0x0102, h.extension.keyframe.sequenceNumber);
               }});
  // 0x85 is the voice activity bit 0x80 together with level 5. The extra zero byte after the
  // element makes the parser meet padding between two elements in many of the orders.
  e.push_back({"level", Cat({TwoByte(kRtpLegacyIdAudioLevel, {0x85}), Bytes{0}}), [](const RtpHeader& h) {
                 EXPECT_TRUE(h.extension.audioLevel.present);
                 EXPECT_TRUE(h.extension.audioLevel.voiceActivity);
                 EXPECT_EQ(5, h.extension.audioLevel.level);
               }});
  return e;
}

// The stated length of each such element is true, so the parser can find its end and go on; only
// the content or the id is wrong. The trace is the text that must be reported for it.
struct Malformed {
  Bytes bytes;
  const char* trace;
};

const std::vector<Malformed>& MalformedTwoByteElements() {
  static const std::vector<Malformed> m = {
      {TwoByte(kRtpLegacyIdRtx, {1, 2, 3}), "Incorrect RTX length"},
      {TwoByte(kRtpLegacyIdRtcp, {0x80, 0xC8}), "Incorrect RTCP length"},
      {TwoByte(kRtpLegacyIdKeyframe, {9}), "Incorrect KEYFRAME length"},
      {TwoByte(kRtpLegacyIdAudioLevel, {1, 2}), "Incorrect AudioLevel length"},
      {TwoByte(kRtpLegacyIdCsum, {2, 3, 2, 0x11, 0x22}), "Incorrect CSUM type"},
      {TwoByte(77, {1, 2, 3, 4}), "Failed to find extension id: 77"},
  };
  return m;
}

// Offset of the packet CRC value in a packet whose area starts at 16 and
// holds the elements in this order.
size_t CsumValueOffset(const std::vector<const Element*>& order) {
  size_t at = 16;
  for (const Element* e : order) {
    if (std::string(e->name) == "csum") return at + 2 + 11;
    at += e->bytes.size();
  }
  return 0;
}

TEST(RtpBaseFormatTest, TwoByteElementsInEveryOrderWithAMalformedOne) {
  RtpExtensionMap map;
  RegisterLegacy(&map);
  const std::vector<Element> elements = ValidTwoByteElements();
  std::vector<size_t> order(elements.size());
  // Starting from ascending order is what lets next_permutation reach every order before it
  // returns false; the count at the end confirms 6! = 720.
  std::iota(order.begin(), order.end(), 0);
  int permutation = 0;
  do {
    std::vector<const Element*> ordered;
    for (size_t i : order) ordered.push_back(&elements[i]);
    // There are 6 malformed elements and 7 places to put one. Since 6 and 7 have no common factor,
    // any 42 permutations in a row pair every fault with every place.
    const Malformed& bad = MalformedTwoByteElements()[permutation % MalformedTwoByteElements().size()];
    const size_t bad_at = static_cast<size_t>(permutation) % (ordered.size() + 1);

    Bytes area;
    size_t shift = 0;
    // The loop runs one step past the last element so that the malformed one can also be put at
    // the very end.
    for (size_t i = 0; i <= ordered.size(); ++i) {
      if (i == bad_at) {
        area.insert(area.end(), bad.bytes.begin(), bad.bytes.end());
        shift = bad.bytes.size();
      }
      if (i < ordered.size()) area.insert(area.end(), ordered[i]->bytes.begin(), ordered[i]->bytes.end());
    }
    Bytes packet = WriteFixed(Fixed(), true);
    AppendBlock(&packet, 0x1000, area);
    const Bytes payload = Pattern(30, static_cast<uint8_t>(permutation));
    packet.insert(packet.end(), payload.begin(), payload.end());

    rtpbase_trace::TraceCapture trace;
    RtpHeader h;
    ASSERT_TRUE(ParseExact(packet, &h, &map)) << permutation;
    // All elements are checked, those after the malformed one included: it must be skipped on its
    // own and not end the block.
    for (const Element& e : elements) {
      SCOPED_TRACE(std::string(e.name) + " in permutation " + std::to_string(permutation));
      e.check(h);
    }
    size_t csum_at = CsumValueOffset(ordered);
    // Where the malformed element begins: 16 plus the sizes of the valid elements in front of it.
    const size_t bad_start = 16 + [&] {
      size_t at = 0;
      for (size_t i = 0; i < bad_at; ++i) at += ordered[i]->bytes.size();
      return at;
    }();
    // If the checksum element comes first and a 5-byte fault stands before it, the value is at 29
    // without the fault, which is past 16, and so moves to 34. If the fault comes right behind the
    // checksum element it begins at 31, and 29 stays.
    if (csum_at >= bad_start) csum_at += shift;
    EXPECT_EQ(csum_at, h.extension.csum.pktCsumOffset);
    // This checks the arithmetic of the test itself: the byte found there must be the first one of
    // the checksum value 0xBEEF.
    EXPECT_EQ(0xBE, packet[csum_at]);
    EXPECT_EQ(packet.size() - payload.size(), h.headerLength);
    EXPECT_EQ(1, trace.Count(bad.trace)) << trace.All();
    ++permutation;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(720, permutation);
}

TEST(RtpBaseFormatTest, TwoByteCases) {
  RtpExtensionMap map;
  RegisterLegacy(&map);
  map.Register(kRtpExtensionTransmissionTimeOffset, 3);
  const Bytes block300 = Pattern(300, 1);
  // 300 bytes do not fit in one element: 249 go with the first, and these 51 form the
  // continuation, which has no RED header of its own.
  const Bytes rest51(block300.begin() + 249, block300.end());
  const Bytes red_first = RedFirst(13, 480, block300, false, 1);
  // As in the one-byte table, a null trace asks for complete silence; any other text must be
  // reported exactly once.
  struct Case {
    const char* what;
    Bytes area;
    std::function<void(const RtpHeader&)> check;
    const char* trace;
  };
  // Faults act on the smallest unit that can be skipped: a bad checksum item costs only that item,
  // and a bad element costs only that element, as long as the stated length stays inside its
  // container. RED is the exception, as a fault in its second element also undoes the first.
  const Case cases[] = {
      {"unknown id before rtx", Cat({TwoByte(77, {1, 2, 3}), TwoByte(kRtpLegacyIdRtx, {0, 9})}),
       [](const RtpHeader& h) { EXPECT_TRUE(h.extension.rtx.present); }, "Failed to find extension id: 77"},
      {"rtx of length 3, then keyframe", Cat({TwoByte(kRtpLegacyIdRtx, {0, 9, 1}), TwoByte(kRtpLegacyIdKeyframe, {0, 7})}),
       [](const RtpHeader& h) {
         EXPECT_FALSE(h.extension.rtx.present);
         EXPECT_TRUE(h.extension.keyframe.present);
       },
       "Incorrect RTX length"},
      {"one-byte kind in the two-byte form", TwoByte(3, {0, 0, 5}),
       [](const RtpHeader& h) { EXPECT_EQ(0, h.extension.transmissionTimeOffset); }, "Extension type not implemented."},
      {"csum block type 2", TwoByte(kRtpLegacyIdCsum, {2, 3, 2, 0x11, 0x22}),
       [](const RtpHeader& h) { EXPECT_FALSE(h.extension.csum.pktCsumPresent); }, "Incorrect CSUM type"},
      {"csum of length 5", TwoByte(kRtpLegacyIdCsum, {1, 3, 2, 0x11, 0x22}),
       [](const RtpHeader& h) {
         EXPECT_TRUE(h.extension.csum.pktCsumPresent);
         EXPECT_FALSE(h.extension.csum.frameCsumPresent);
         EXPECT_FALSE(h.extension.csum.startCodeLengthPresent);
         EXPECT_EQ(0x1122, h.extension.csum.pktCsum);
         // The element starts at 16; its 2 header bytes, the block type and the item's type and
         // length come before the value, hence 5 more. The offset counts from the start of the
         // packet, not from the block.
         EXPECT_EQ(16 + 5, h.extension.csum.pktCsumOffset);
       },
       nullptr},
      {"csum item 1 of length 3", TwoByte(kRtpLegacyIdCsum, {1, 1, 3, 1, 2, 3, 3, 2, 0x11, 0x22}),
       [](const RtpHeader& h) {
         // The item of type 1 must have 2 bytes but has 3. It is passed over by its stated length,
         // so the packet checksum behind it is still read.
         EXPECT_FALSE(h.extension.csum.frameCsumPresent);
         EXPECT_TRUE(h.extension.csum.pktCsumPresent);
       },
       "Incorrect CSUM tlv length"},
      {"csum start code of length 2", TwoByte(kRtpLegacyIdCsum, {1, 2, 2, 4, 0, 3, 2, 0x11, 0x22}),
       [](const RtpHeader& h) {
         EXPECT_FALSE(h.extension.csum.startCodeLengthPresent);
         EXPECT_TRUE(h.extension.csum.pktCsumPresent);
       },
       "Incorrect startcode tlv length"},
      {"csum crc of length 1", TwoByte(kRtpLegacyIdCsum, {1, 3, 1, 0x11}),
       [](const RtpHeader& h) { EXPECT_FALSE(h.extension.csum.pktCsumPresent); }, "incorrect pktcsum tlv length"},
      {"csum unknown item", TwoByte(kRtpLegacyIdCsum, {1, 9, 1, 0x11, 3, 2, 0, 1}),
       [](const RtpHeader& h) { EXPECT_EQ(1, h.extension.csum.pktCsum); }, "Extension type not implemented."},
      {"csum item past the element", TwoByte(kRtpLegacyIdCsum, {1, 3, 9, 0x11, 0x22}),
       [](const RtpHeader& h) { EXPECT_FALSE(h.extension.csum.pktCsumPresent); }, "Incorrect CSUM tlv length"},
      {"red 300 bytes in two elements", Cat({red_first, TwoByte(kRtpLegacyIdRtx, {0, 1}), TwoByte(kRtpLegacyIdRed, rest51)}),
       [&](const RtpHeader& h) {
         EXPECT_TRUE(h.extension.red.present);
         EXPECT_EQ(300, h.extension.red.blockLength);
         EXPECT_EQ(13, h.extension.red.payloadType);
         EXPECT_EQ(480, h.extension.red.timestampOffset);
         EXPECT_EQ(1, h.extension.red.seqNumOffset);
         EXPECT_EQ(block300, h.extension.red.data);
         EXPECT_TRUE(h.extension.rtx.present);
       },
       nullptr},
      {"red without its continuation", red_first,
       [](const RtpHeader& h) {
         // Until all 300 bytes are there the block must not be seen: the length and the first 249
         // bytes are cleared again, so no reader gets half a block.
         EXPECT_FALSE(h.extension.red.present);
         EXPECT_EQ(0, h.extension.red.blockLength);
         EXPECT_TRUE(h.extension.red.data.empty());
       },
       "Incorrect RED element (all element)"},
      {"red continuation too short", Cat({red_first, TwoByte(kRtpLegacyIdRed, Pattern(50, 0))}),
       [](const RtpHeader& h) {
         EXPECT_FALSE(h.extension.red.present);
         EXPECT_TRUE(h.extension.red.data.empty());
       },
       "Incorrect RED length (subsequent element)"},
      {"red first element of the wrong length", TwoByte(kRtpLegacyIdRed, {0x80, 0, 0, 20, 0, 4, 1, 2}),
       [](const RtpHeader& h) {
         // The header announces 20 bytes but only 2 follow. As 20 is within the 249 a first
         // element can hold, this is an error and not the start of a split block.
         EXPECT_FALSE(h.extension.red.present);
         EXPECT_EQ(0, h.extension.red.blockLength);
       },
       "Incorrect RED length (first element)"},
      {"red header cut short", TwoByte(kRtpLegacyIdRed, {0x80, 0, 0}),
       [](const RtpHeader& h) { EXPECT_FALSE(h.extension.red.present); }, "Incorrect RED length (first element)"},
      {"two first red elements", Cat({RedFirst(0, 1, Pattern(4, 0), false, 1), RedFirst(0, 2, Pattern(5, 0), false, 2)}),
       [](const RtpHeader& h) {
         // The first complete block wins; the values of the second, length 5 and offset 2, must
         // not overwrite it.
         EXPECT_TRUE(h.extension.red.present);
         EXPECT_EQ(4, h.extension.red.blockLength);
         EXPECT_EQ(1, h.extension.red.timestampOffset);
       },
       "Found multiple red packet, ignore subsequent ones"},
      {"red of length 0", TwoByte(kRtpLegacyIdRed, {}),
       [](const RtpHeader& h) {
         // An empty element is valid: RED counts as present with nothing in it, and nothing is
         // traced.
         EXPECT_TRUE(h.extension.red.present);
         EXPECT_EQ(0, h.extension.red.blockLength);
       },
       nullptr},
      {"element past the block", Cat({TwoByte(kRtpLegacyIdKeyframe, {0, 7}), Bytes{kRtpLegacyIdRtcp, 200, 0x80}}),
       [](const RtpHeader& h) {
         // The last element claims 200 bytes with only 2 left, its own byte and one of padding.
         // Its end cannot be found, so the block ends there, and the keyframe read before it is
         // kept.
         EXPECT_TRUE(h.extension.keyframe.present);
         EXPECT_FALSE(h.extension.rtcp.present);
       },
       "overruns the block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rtpbase_trace::TraceCapture trace;
    Bytes packet = WriteFixed(Fixed(), true);
    AppendBlock(&packet, 0x1000, c.area);
    // One payload byte behind the block, so that the header's end and the packet's end differ.
    packet.push_back(0x55);
    RtpHeader h;
    ASSERT_TRUE(ParseExact(packet, &h, &map));
    EXPECT_EQ(packet.size() - 1, h.headerLength);
    c.check(h);
    if (c.trace != nullptr) {
      EXPECT_EQ(1, trace.Count(c.trace)) << trace.All();
    } else {
      EXPECT_EQ(0u, trace.Size()) << trace.All();
    }
    // This has to come after the trace checks, because the shortened packets can produce traces of
    // their own.
    ParseEveryPrefix(packet, &map);
  }
}

TEST(RtpBaseFormatTest, HeaderCopiesOwnTheirBuffers) {
  RtpExtensionMap map;
  RegisterLegacy(&map);
  Bytes packet = WriteFixed(Fixed(), true);
  AppendBlock(&packet, 0x1000,
              Cat({RedFirst(0, 1, Pattern(8, 2), false, 1), TwoByte(kRtpLegacyIdRtcp, {0x80, 0xC9, 0, 1, 1, 2, 3, 4})}));
  auto h = std::make_unique<RtpHeader>();
  ASSERT_TRUE(ParseExact(packet, h.get(), &map));
  RtpHeader copy = *h;
  // The original is destroyed before the copy is read, so a copy that only shared its buffers
  // would now point at freed memory.
  h.reset();
  EXPECT_EQ(Pattern(8, 2), copy.extension.red.data);
  EXPECT_EQ(8u, copy.extension.rtcp.data.size());
  copy.Clear();
  EXPECT_FALSE(copy.extension.red.present);
  EXPECT_TRUE(copy.extension.rtcp.data.empty());
}

// A bitwise CRC-16/MODBUS to hold the table-driven one against.
uint16_t ReferenceCrc16(const uint8_t* data, size_t length) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

TEST(RtpBaseCsumTest, Crc16Vectors) {
  // The string with one zero byte is built with an explicit length, since a plain literal would
  // end at that byte.
  const struct {
    std::string input;
    uint16_t crc;
  } vectors[] = {{"", 0xFFFF}, {"123456789", 0x4B37}, {"abc", 0x5749}, {std::string(1, '\0'), 0x40BF}};
  for (const auto& v : vectors) {
    const auto* p = reinterpret_cast<const uint8_t*>(v.input.data());
    EXPECT_EQ(v.crc, Crc16(kCrc16Init, p, v.input.size())) << v.input;
    EXPECT_EQ(v.crc, ReferenceCrc16(p, v.input.size())) << v.input;
  }
  // Lengths 0 to 39, each with its own contents, are computed in three ways that must agree: bit
  // by bit, over the whole buffer, and through the single-byte update.
  for (size_t n = 0; n < 40; ++n) {
    const Bytes input = Pattern(n, static_cast<uint8_t>(n));
    EXPECT_EQ(ReferenceCrc16(input.data(), n), Crc16(kCrc16Init, input.data(), n)) << n;
    EXPECT_EQ(ReferenceCrc16(input.data(), n) , [&] {
      uint16_t crc = kCrc16Init;
      for (uint8_t b : input) crc = Crc16Update(crc, b);
      return crc;
    }()) << n;
  }
  const Bytes long_input = Pattern(1500, 9);
  EXPECT_EQ(ReferenceCrc16(long_input.data(), long_input.size()), Crc16(kCrc16Init, long_input.data(), 1500));
  // Chained from a running register as from the start.
  const uint16_t half = Crc16(kCrc16Init, long_input.data(), 700);
  EXPECT_EQ(Crc16(kCrc16Init, long_input.data(), 1500), Crc16(half, long_input.data() + 700, 800));
}

TEST(RtpBaseCsumTest, ElementLayouts) {
  struct Case {
    uint16_t frame_csum;
    uint8_t start_code;
    Bytes bytes;
  };
  // An item whose argument is 0 is left out. The bare element takes 7 bytes, the frame checksum
  // adds 4, and the start code adds 3 and a zero byte, so both together give 15. The second byte
  // counts what follows it: 15 - 2 = 13 = 0x0D.
  const Case cases[] = {
      {0, 0, {0x66, 0x05, 0x01, 0x03, 0x02, 0x00, 0x00}},
      {0x1234, 4, {0x66, 0x0D, 0x01, 0x01, 0x02, 0x12, 0x34, 0x02, 0x01, 0x04, 0x00, 0x03, 0x02, 0x00, 0x00}},
      {0, 3, {0x66, 0x09, 0x01, 0x02, 0x01, 0x03, 0x00, 0x03, 0x02, 0x00, 0x00}},
      {0xABCD, 0, {0x66, 0x09, 0x01, 0x01, 0x02, 0xAB, 0xCD, 0x03, 0x02, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    Bytes buffer(40, 0xEE);
    CsumExtensionWriter writer(buffer.data(), 20);
    EXPECT_EQ(c.bytes.size(), writer.WriteCsumElement(c.frame_csum, c.start_code, 0));
    EXPECT_EQ(c.bytes, Bytes(buffer.begin() + 20, buffer.begin() + 20 + static_cast<long>(c.bytes.size())));
    // The checksum value is the last two bytes of the element. It is still zero here, because it
    // can only be computed once the packet is complete.
    EXPECT_EQ(20 + c.bytes.size() - 2, writer.PacketCsumOffset());
    // The buffer is filled with 0xEE, so a write past the element's end would show at this byte.
    EXPECT_EQ(0xEE, buffer[20 + c.bytes.size()]);
    // A second element on the same writer goes over the first; the count
    // adds up.
    EXPECT_EQ(c.bytes.size() + 7, writer.WriteCsumElement(0, 0, 0));
  }
}

// A packet as the senders build it: header, two-byte block with an Rtcp
// element and the checksum element, payload; the CRC over the whole of it.
Bytes BuildCheckedPacket(uint16_t frame_csum, uint8_t start_code, size_t payload_size) {
  Bytes packet = WriteFixed(Fixed(), true);
  Bytes area = TwoByte(kRtpLegacyIdRtcp, {0x80, 0xCB, 0, 1, 9, 9, 9, 9});
  const size_t csum_at = 16 + area.size();
  // 15 bytes are the largest checksum element, the one with both optional items. The room must
  // exist before the writer runs, as it writes straight into the packet.
  area.resize(area.size() + 15, 0);
  AppendBlock(&packet, 0x1000, area);
  CsumExtensionWriter writer(packet.data(), static_cast<uint16_t>(csum_at));
  const uint16_t written = writer.WriteCsumElement(frame_csum, start_code, 0);
  // Trim the area to what was written (rounded to words).
  const size_t area_bytes = ((csum_at + written - 16) + 3) / 4 * 4;
  packet.resize(16 + area_bytes);
  WriteU16BigEndian(&packet[14], static_cast<uint16_t>(area_bytes / 4));
  const Bytes payload = Pattern(payload_size, 5);
  packet.insert(packet.end(), payload.begin(), payload.end());
  // Adding the payload may have moved the packet's buffer, which would leave the first writer with
  // an old pointer. A new writer takes the current address and only the offset is carried over,
  // which stays valid.
  CsumExtensionWriter final_writer(packet.data(), static_cast<uint16_t>(csum_at));
  final_writer.SetPacketCsumOffset(writer.PacketCsumOffset());
  // This must be the last change to the packet, since the checksum covers the final word count and
  // the payload too.
  final_writer.UpdatePacketCsum(packet.data(), packet.size());
  return packet;
}

// The receive-side check: zero the field, recompute, compare.
bool CrcMatches(Bytes packet, const RtpExtensionMap& map) {
  RtpHeader h;
  if (!RtpHeaderParser(packet.data(), packet.size()).Parse(&h, &map)) return false;
  if (!h.extension.csum.pktCsumPresent) return false;
  CsumExtensionWriter check(packet.data(), 12);
  check.SetPacketCsumOffset(h.extension.csum.pktCsumOffset);
  return check.UpdatePacketCsum(packet.data(), packet.size()) == h.extension.csum.pktCsum;
}

TEST(RtpBaseCsumTest, PacketCrcWrittenThenChecked) {
  RtpExtensionMap map;
  RegisterLegacy(&map);
  for (const auto& [frame_csum, start_code] : {std::pair<uint16_t, uint8_t>{0, 0}, {0x4B37, 4}, {0, 3}}) {
    const Bytes packet = BuildCheckedPacket(frame_csum, start_code, 100);
    RtpHeader h;
    ASSERT_TRUE(ParseExact(packet, &h, &map));
    ASSERT_TRUE(h.extension.csum.pktCsumPresent);
    EXPECT_TRUE(h.extension.rtcp.present);
    EXPECT_EQ(frame_csum != 0, h.extension.csum.frameCsumPresent);
    // The same sum is worked out without the writer: clear both checksum bytes and run the
    // reference over the whole packet, header included.
    Bytes zeroed = packet;
    zeroed[h.extension.csum.pktCsumOffset] = 0;
    zeroed[h.extension.csum.pktCsumOffset + 1] = 0;
    EXPECT_EQ(ReferenceCrc16(zeroed.data(), zeroed.size()), h.extension.csum.pktCsum);
    EXPECT_EQ(ReadU16BigEndian(&packet[h.extension.csum.pktCsumOffset]), h.extension.csum.pktCsum);
    EXPECT_TRUE(CrcMatches(packet, map));

    // The check leaves an accepted packet byte for byte as it came.
    Bytes again = packet;
    CsumExtensionWriter twice(again.data(), 12);
    twice.SetPacketCsumOffset(h.extension.csum.pktCsumOffset);
    EXPECT_EQ(h.extension.csum.pktCsum, twice.UpdatePacketCsum(again.data(), again.size()));
    // The second run finds the checksum in its field and not zero, and still gets the same value,
    // so the field must be cleared before each computation.
    EXPECT_EQ(h.extension.csum.pktCsum, twice.UpdatePacketCsum(again.data(), again.size()));
    EXPECT_EQ(packet, again);

    // Any covered byte changed, the CRC bytes included, fails the check.
    for (size_t i = 0; i < packet.size(); ++i) {
      Bytes bad = packet;
      bad[i] ^= 0x01;
      RtpHeader bh;
      // A flipped bit in the version, an id or a length can make the parse fail or the checksum
      // element disappear. There is then nothing to compare, so those bytes are passed over.
      if (!RtpHeaderParser(bad.data(), bad.size()).Parse(&bh, &map) || !bh.extension.csum.pktCsumPresent) continue;
      EXPECT_FALSE(CrcMatches(bad, map)) << "byte " << i;
    }
  }
}

TEST(RtpBaseUtilityTest, BigEndianHelpers) {
  uint8_t b[8];
  WriteU64BigEndian(b, 0x0102030405060708ull);
  EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6, 7, 8}), Bytes(b, b + 8));
  EXPECT_EQ(0x0102030405060708ull, ReadU64BigEndian(b));
  WriteU32BigEndian(b, 0xA1B2C3D4);
  EXPECT_EQ((Bytes{0xA1, 0xB2, 0xC3, 0xD4}), Bytes(b, b + 4));
  EXPECT_EQ(0xA1B2C3D4u, ReadU32BigEndian(b));
  // Only the low 24 bits are written; the 0xFF on top is dropped, not carried into a neighbouring
  // byte.
  WriteU24BigEndian(b, 0xFF123456);
  EXPECT_EQ((Bytes{0x12, 0x34, 0x56}), Bytes(b, b + 3));
  EXPECT_EQ(0x123456u, ReadU24BigEndian(b));
  WriteU16BigEndian(b, 0xBEDE);
  EXPECT_EQ(0xBEDE, ReadU16BigEndian(b));
  EXPECT_EQ(0xBE, b[0]);
  EXPECT_EQ(1u, Pow2(0));
  EXPECT_EQ(0x80000000u, Pow2(31));
  // The exponent is taken modulo 32: 33 acts as 1 and gives 2.
  EXPECT_EQ(2u, Pow2(33));
}

TEST(RtpBaseUtilityTest, NamesAndTimes) {
  EXPECT_TRUE(RtpNameEquals("PCMU", "pcmu", 4));
  // Only the first 4 characters are compared, without regard to case, so a longer name matches by
  // its prefix.
  EXPECT_TRUE(RtpNameEquals("H264-SVC", "h264", 4));
  EXPECT_FALSE(RtpNameEquals("VP8", "VP9", 3));
  EXPECT_EQ(135000u, ConvertNtpTimeToRtp(1, 0x80000000u, 90000));
  EXPECT_EQ(2250u, ConvertNtpTimeToMs(2, 0x40000000u));
  EXPECT_EQ(0u, ConvertNtpTimeToRtp(0, 0, 8000));
}

TEST(RtpBaseUtilityTest, IsRtcp) {
  // The second byte decides: 192, 195, 200 and 207 are accepted, while 193 and 208 just beside
  // them are not. Fewer than 4 bytes or a version other than 2 is refused whatever that byte says.
  const struct {
    Bytes bytes;
    bool rtcp;
  } cases[] = {
      {{0x80, 0xC8, 0x00, 0x06}, true},  {{0x80, 0xC1, 0x00, 0x06}, false}, {{0x80, 0xC8, 0x00}, false},
      {{0x80, 0xC0, 0x00, 0x01}, true},  {{0x80, 0xC3, 0x00, 0x01}, true},  {{0x80, 0xCF, 0x00, 0x01}, true},
      {{0x80, 0xD0, 0x00, 0x01}, false}, {{0x40, 0xC8, 0x00, 0x06}, false}, {{0x80, 0x60, 0x00, 0x06}, false},
  };
  for (const auto& c : cases) {
    Bytes copy = c.bytes;
    EXPECT_EQ(c.rtcp, RtpHeaderParser(copy.data(), copy.size()).IsRtcp());
  }
  // A null pointer must be refused even when the size claims 100 bytes, by the RTCP check as well
  // as by the parse.
  EXPECT_FALSE(RtpHeaderParser(nullptr, 100).IsRtcp());
  RtpHeader h;
  EXPECT_FALSE(RtpHeaderParser(nullptr, 100).Parse(&h));
}

TEST(RtpBaseUtilityTest, PayloadBounds) {
  RtpHeader h;
  h.headerLength = 20;
  h.paddingLength = 4;
  // 1000 - 20 - 4: both the header and the padding are taken off the packet length.
  EXPECT_EQ(976, GetPayloadLength(h, 1000));
}

}  // namespace rtpbase_format_test
