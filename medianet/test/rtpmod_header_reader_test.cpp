// The RTP header reader: the RTCP test, parsing with its own extension
// table, and the registration rules of that table.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "modules/rtp_rtcp/source/rtp_header_reader.h"
#include "test/rtpbase_trace_capture.h"

namespace rtpmod_header_reader_test {

using webrtc::RtpHeader;
using webrtc::RtpHeaderReader;

struct RtcpCase {
  std::vector<uint8_t> bytes;
  bool rtcp;
};

TEST(RtpmodHeaderReader, IsRtcpLooksAtVersionAndPacketTypeOnly) {
  const RtcpCase cases[] = {
      {{0x80, 0xC8, 0x00, 0x06}, true},   // SR header
      {{0x81, 0xC9, 0xFF, 0xFF}, true},   // RR, length not looked at
      {{0x80, 0xC0, 0x00, 0x00}, true},   // 192 (FIR of RFC 2032)
      {{0x80, 0xC3, 0x00, 0x00}, true},   // 195
      {{0x80, 0xCF, 0x00, 0x00}, true},   // 207
      {{0x80, 0xD0, 0x00, 0x00}, false},  // 208
      {{0x80, 0xC7, 0x00, 0x00}, false},  // 199
      {{0x80, 0x60, 0x00, 0x01}, false},  // RTP, payload type 96
      {{0x80, 0xC9, 0x00}, false},        // three bytes
      {{0x40, 0xC8, 0x00, 0x06}, false},  // version 1
      {{0xC0, 0xC8, 0x00, 0x06}, false},  // version 3
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.rtcp, RtpHeaderReader::IsRtcp(c.bytes.data(), static_cast<int32_t>(c.bytes.size())))
        << std::hex << int(c.bytes[0]) << " " << int(c.bytes[1]) << " len " << c.bytes.size();
  }
  EXPECT_FALSE(RtpHeaderReader::IsRtcp(nullptr, 4));
}

TEST(RtpmodHeaderReader, RegistrationRules) {
  std::unique_ptr<RtpHeaderReader> reader(RtpHeaderReader::Create(7));
  EXPECT_FALSE(reader->RegisterRtpHeaderExtension(webrtc::kRtpExtensionTransmissionTimeOffset, 0));
  EXPECT_TRUE(reader->RegisterRtpHeaderExtension(webrtc::kRtpExtensionTransmissionTimeOffset, 3));
  EXPECT_TRUE(reader->RegisterRtpHeaderExtension(webrtc::kRtpExtensionTransmissionTimeOffset, 3));
  EXPECT_FALSE(reader->RegisterRtpHeaderExtension(webrtc::kRtpExtensionAbsoluteSendTime, 3));
  EXPECT_TRUE(reader->DeregisterRtpHeaderExtension(webrtc::kRtpExtensionAudioLevel));  // never registered
  EXPECT_TRUE(reader->DeregisterRtpHeaderExtension(webrtc::kRtpExtensionTransmissionTimeOffset));
  EXPECT_TRUE(reader->RegisterRtpHeaderExtension(webrtc::kRtpExtensionAbsoluteSendTime, 3));
  reader->DeregisterAllRtpHeaderExtensions();
  EXPECT_TRUE(reader->RegisterRtpHeaderExtension(webrtc::kRtpExtensionAudioLevel, 3));
}

// Version 2, marker, payload type 100, sequence 0x1234, timestamp
// 0x01020304, SSRC 0x11223344, a one-byte extension block with the
// transmission time offset under id 3 (value 0x000102).
std::vector<uint8_t> PacketWithOffset() {
  return {0x90, 0xE4, 0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0x11, 0x22, 0x33, 0x44,
          0xBE, 0xDE, 0x00, 0x01, 0x32, 0x00, 0x01, 0x02, 0xAA, 0xBB};
}

TEST(RtpmodHeaderReader, ParsesWithItsOwnTable) {
  std::unique_ptr<RtpHeaderReader> reader(RtpHeaderReader::Create(7));
  const std::vector<uint8_t> packet = PacketWithOffset();
  RtpHeader header;
  header.sequenceNumber = 99;  // cleared by the parse
  ASSERT_TRUE(reader->Parse(packet.data(), static_cast<int32_t>(packet.size()), &header));
  EXPECT_TRUE(header.markerBit);
  EXPECT_EQ(100, header.payloadType);
  EXPECT_EQ(0x1234, header.sequenceNumber);
  EXPECT_EQ(0x01020304u, header.timestamp);
  EXPECT_EQ(0x11223344u, header.ssrc);
  EXPECT_EQ(20, header.headerLength);
  EXPECT_EQ(0, header.extension.transmissionTimeOffset);  // no table entry yet

  ASSERT_TRUE(reader->RegisterRtpHeaderExtension(webrtc::kRtpExtensionTransmissionTimeOffset, 3));
  ASSERT_TRUE(reader->Parse(packet.data(), static_cast<int32_t>(packet.size()), &header));
  EXPECT_EQ(0x000102, header.extension.transmissionTimeOffset);
}

TEST(RtpmodHeaderReader, ShortPacketFailsWithTheTraceOfItsId) {
  rtpbase_trace::TraceCapture trace;
  const int32_t id = (1 << 16) + 5;
  std::unique_ptr<RtpHeaderReader> reader(RtpHeaderReader::Create(id));
  const std::vector<uint8_t> packet = PacketWithOffset();
  RtpHeader header;
  EXPECT_FALSE(reader->Parse(packet.data(), 10, &header));
  EXPECT_EQ(1, trace.Count("IncomingPacket invalid RTP header", webrtc::kTraceError));
  EXPECT_EQ(1, trace.Count(" 1:5 "));  // the id in the line header
  EXPECT_FALSE(reader->Parse(nullptr, 0, &header));
  EXPECT_FALSE(reader->Parse(packet.data(), -1, &header));
}

}  // namespace rtpmod_header_reader_test
