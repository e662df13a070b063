// Wire checks of the RTP send side with a real dissector: packets written by
// the sender are saved as UDP datagrams in a pcap file and read back by
// tshark, whose decoding of the RTP header, the one-byte and two-byte
// extension elements, RFC 2198 RED blocks, RFC 4733 events and padding must
// match what the sender meant to write.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "modules/rtp_rtcp/source/rtp_sender.h"
#include "modules/rtp_rtcp/source/rtp_sender_video.h"
#include "rtpsend_pcap.h"
#include "rtpsend_test_util.h"

namespace rtpsend_wire_test {

using namespace webrtc;
using rtpsend_util::Bytes;
using rtpsend_util::CaptureTransport;

// The port is written into the datagrams and also named in the decode rule for tshark. The two
// must agree, or the packets are not decoded as RTP.
constexpr uint16_t kPort = 5004;

// The text after "<label>: " on the first line that has it, from `from` on.
std::string Field(const std::string& text, const std::string& label, size_t from = 0) {
  // The colon keeps "Payload" from matching "Payload type: ". A label that ends a longer one would
  // still match, and the first hit wins, so repeated labels need a suitable `from`.
  const std::string key = label + ": ";
  const size_t pos = text.find(key, from);
  if (pos == std::string::npos) return "<none>";
  const size_t end = text.find('\n', pos);
  // If the text ends without a newline, `end` is npos and the count becomes very large; substr
  // cuts it at the end of the text, so the last line is still returned whole.
  return text.substr(pos + key.size(), end - pos - key.size());
}

size_t CountOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  // The search moves on by one character, so overlapping matches count as well: "aa" occurs twice
  // in "aaa".
  for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) ++n;
  return n;
}

// Returns one decoded text per packet, in the order given. The checks inside do not stop the
// caller, so tests assert the number of frames before they index into them.
std::vector<std::string> Dissect(const std::vector<Bytes>& packets, const std::vector<std::string>& extra) {
  rtpsend_pcap::PcapWriter pcap;
  for (const Bytes& p : packets) pcap.Add(p.data(), p.size(), kPort);
  std::vector<std::string> args = {"-d", "udp.port==" + std::to_string(kPort) + ",rtp"};
  // Further decode rules come after the RTP one; the tests use them to map a payload type to its
  // own dissector.
  args.insert(args.end(), extra.begin(), extra.end());
  const rtpsend_pcap::TsharkRun run = rtpsend_pcap::RunTshark(pcap, args);
  EXPECT_EQ(0, run.spawn_error) << "tshark could not be started (tools/install-deps.sh installs it)";
  EXPECT_EQ(0, run.exit_code) << run.stderr_text;
  // Even a warning on the error stream fails the test, whatever the exit code says.
  EXPECT_EQ("", run.stderr_text);
  const std::vector<std::string> frames = run.Packets();
  EXPECT_EQ(packets.size(), frames.size());
  return frames;
}

std::string HexOf(const uint8_t* data, size_t n) {
  return rtpsend_util::Hex(Bytes(data, data + n));
}

// tshark cuts long byte fields and ends them with an ellipsis: the shown
// part must begin the expected hex (and be long enough to mean something).
::testing::AssertionResult HexShown(const std::string& expected, const std::string& shown) {
  // The ellipsis character in UTF-8, three bytes long.
  static const std::string kEllipsis = "\xE2\x80\xA6";
  if (shown == expected) return ::testing::AssertionSuccess();
  // The size is compared first so that the subtraction cannot wrap below zero on a short text.
  if (shown.size() > kEllipsis.size() && shown.compare(shown.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) == 0) {
    const std::string head = shown.substr(0, shown.size() - kEllipsis.size());
    // At least 32 hex digits, which is 16 bytes, must be shown before a cut field counts as a
    // match.
    if (head.size() >= 32 && expected.compare(0, head.size(), head) == 0) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "shown " << shown << " expected " << expected;
}

TEST(RtpSendWire, HeaderFieldsAndOneByteElements) {
  SimulatedClock clock(1500 * 1000LL);
  CaptureTransport transport;
  RTPSender sender(1, true, &clock, &transport, nullptr, nullptr);
  ASSERT_EQ(0, sender.RegisterPayload("PCMU", 0, 8000, 1, 0));
  ASSERT_EQ(0, sender.RegisterRtpHeaderExtension(kRtpExtensionTransmissionTimeOffset, 1));
  ASSERT_EQ(0, sender.RegisterRtpHeaderExtension(kRtpExtensionAbsoluteSendTime, 3));
  ASSERT_EQ(0, sender.SetTransmissionTimeOffset(3600));
  // Absolute send time is in seconds with 18 fractional bits, so 393216 is 1.5 seconds (1.5 *
  // 262144). On the wire it is 0x060000.
  ASSERT_EQ(0, sender.SetAbsoluteSendTime(393216));
  const uint32_t csrcs[2] = {0xCAFE0001, 0xCAFE0002};
  sender.SetCSRCs(csrcs, 2);
  sender.SetSendingMediaStatus(true);
  sender.SetSSRC(0x11223344);
  // The highest 16-bit number, so that the second packet has to wrap to 0.
  sender.SetSequenceNumber(65535);
  // The start value is added to the timestamps passed in: 0 and 160 go out as 1000 and 1160.
  sender.SetStartTimestamp(1000, true);
  const Bytes payload(160, 0xD5);
  for (uint32_t i = 0; i < 2; ++i) {
    ASSERT_EQ(0, sender.SendOutgoingData(kAudioFrameSpeech, 0, 160 * i, 2000 + 20 * i, payload.data(), 160, nullptr,
                                         nullptr, nullptr, nullptr));
  }
  const std::vector<Bytes> packets = transport.Packets();
  const std::vector<std::string> frames = Dissect(packets, {});
  ASSERT_EQ(2u, frames.size());
  for (size_t i = 0; i < 2; ++i) {
    const std::string& f = frames[i];
    // The search starts at the RTP section because the IP header, decoded earlier in the text, has
    // a Version field of its own.
    EXPECT_EQ("RFC 1889 Version (2)", Field(f, "Version", f.find("Real-Time Transport Protocol")));
    EXPECT_EQ("True", Field(f, "Extension"));
    EXPECT_EQ("2", Field(f, "Contributing source identifiers count"));
    // Only the first packet of the speech carries the marker.
    EXPECT_EQ(i == 0 ? "True" : "False", Field(f, "Marker"));
    EXPECT_EQ("ITU-T G.711 PCMU (0)", Field(f, "Payload type"));
    EXPECT_EQ(i == 0 ? "65535" : "0", Field(f, "Sequence number"));
    EXPECT_EQ(std::to_string(1000 + 160 * i), Field(f, "Timestamp"));
    EXPECT_EQ("0x11223344 (287454020)", Field(f, "Synchronization Source identifier"));
    EXPECT_EQ("0xCAFE0001", Field(f, "CSRC item 0"));
    EXPECT_EQ("0xCAFE0002", Field(f, "CSRC item 1"));
    EXPECT_EQ("Unknown (0xbede)", Field(f, "Defined by profile"));
    // Two elements, each one header byte and three data bytes, make 8 bytes, which is two 32-bit
    // words with no padding.
    EXPECT_EQ("2", Field(f, "Extension length"));
    const size_t first = f.find("RFC 5285 Header Extension (One-Byte Header)");
    ASSERT_NE(std::string::npos, first);
    EXPECT_EQ("1", Field(f, "Identifier", first));
    EXPECT_EQ("3", Field(f, "Length", first));
    EXPECT_EQ("000e10", Field(f, "Extension Data", first));  // 3600
    // Starting one character further on skips the heading already found and reaches the second
    // element.
    const size_t second = f.find("RFC 5285 Header Extension (One-Byte Header)", first + 1);
    ASSERT_NE(std::string::npos, second);
    EXPECT_EQ("3", Field(f, "Identifier", second));
    EXPECT_EQ("060000", Field(f, "Extension Data", second));  // 393216
    EXPECT_TRUE(HexShown(HexOf(payload.data(), 160), Field(f, "Payload")));
  }
}

// The system's two-byte elements as tshark reads them: a redundancy packet
// with two RED elements and the checksum element of a plain packet.
TEST(RtpSendWire, TwoByteRedAndChecksumElements) {
  SimulatedClock clock(1500 * 1000LL);
  CaptureTransport transport;
  RTPSender sender(1, true, &clock, &transport, nullptr, nullptr);
  ASSERT_EQ(0, sender.RegisterPayload("PCMU", 0, 8000, 1, 0));
  ASSERT_EQ(0, sender.RegisterPayload("red", 127, 8000, 1, 0));
  ASSERT_EQ(0, sender.SetSendREDPayloadType(127));
  // The redundancy packet below goes out under the number of the stored packet with its timestamp,
  // so the primaries have to be kept.
  sender.SetStorePacketsStatus(true, 24, 24);
  sender.SetSendingMediaStatus(true);
  sender.SetSSRC(0x0BADF00D);
  sender.SetSequenceNumber(10);
  sender.SetStartTimestamp(0, true);
  const Bytes f0(20, 0xA0);
  const Bytes f1(20, 0xA1);
  const Bytes f2(20, 0xA2);
  // Three plain packets with numbers 10 to 12 and timestamps 0, 160 and 320.
  for (uint32_t i = 0; i < 3; ++i) {
    const Bytes& f = i == 0 ? f0 : i == 1 ? f1 : f2;
    ASSERT_EQ(0, sender.SendOutgoingData(kAudioFrameSpeech, 0, 160 * i, 2000 + 20 * i, f.data(), 20, nullptr,
                                         nullptr, nullptr, nullptr));
  }
  // Newest first: the primary block, then the frames 160 and 320 ticks older. The offsets, lengths
  // and time differences below describe the buffer in this order.
  Bytes buffer = f2;
  buffer.insert(buffer.end(), f1.begin(), f1.end());
  buffer.insert(buffer.end(), f0.begin(), f0.end());
  RTPFragmentationHeader fragmentation;
  fragmentation.VerifyAndAllocateFragmentationHeader(3);
  fragmentation.fragmentationOffset = {0, 20, 40};
  fragmentation.fragmentationLength = {20, 20, 20};
  fragmentation.fragmentationTimeDiff = {0, 160, 320};
  ASSERT_EQ(0, sender.SendOutgoingData(kAudioFrameSpeech, 127, 320, 2040, buffer.data(), 60, nullptr,
                                       &fragmentation, nullptr, nullptr));
  sender.SetCsumStatus(true);
  ASSERT_EQ(0, sender.SendOutgoingData(kAudioFrameSpeech, 0, 480, 2060, f0.data(), 20, nullptr, nullptr, nullptr,
                                       nullptr));
  const std::vector<Bytes> packets = transport.Packets();
  // Three primaries, one redundancy packet and one with the checksum element; the last two are the
  // ones dissected.
  ASSERT_EQ(5u, packets.size());
  const std::vector<std::string> frames = Dissect({packets[3], packets[4]}, {});
  ASSERT_EQ(2u, frames.size());

  const std::string& red = frames[0];
  EXPECT_EQ("12", Field(red, "Sequence number"));  // the stored primary's
  EXPECT_EQ("320", Field(red, "Timestamp"));
  EXPECT_EQ("Unknown (0x1000)", Field(red, "Defined by profile"));
  const size_t e1 = red.find("RFC 5285 Header Extension (Two-Byte Header)");
  ASSERT_NE(std::string::npos, e1);
  EXPECT_EQ("99", Field(red, "Identifier", e1));
  // Six bytes describing the block and then its 20 bytes of audio.
  EXPECT_EQ("26", Field(red, "Length", e1));
  // F|PT 0, offset 160, length 20; marker 0, sequence offset 1; the block.
  EXPECT_EQ("800280140004" + rtpsend_util::Hex(f1), Field(red, "Extension Data", e1));
  const size_t e2 = red.find("RFC 5285 Header Extension (Two-Byte Header)", e1 + 1);
  ASSERT_NE(std::string::npos, e2);
  EXPECT_EQ("99", Field(red, "Identifier", e2));
  // The top bit is clear, as this is the last redundant block. Offset 320 and length 20 pack into
  // 0x050014 (320 * 1024 + 20), and 0008 holds sequence offset 2 where the first block had 0004
  // for 1.
  EXPECT_EQ("000500140008" + rtpsend_util::Hex(f0), Field(red, "Extension Data", e2));
  EXPECT_EQ(rtpsend_util::Hex(f2), Field(red, "Payload"));

  const std::string& csum = frames[1];
  const size_t e3 = csum.find("RFC 5285 Header Extension (Two-Byte Header)");
  ASSERT_NE(std::string::npos, e3);
  EXPECT_EQ("102", Field(csum, "Identifier", e3));
  EXPECT_EQ("5", Field(csum, "Length", e3));
  // The element data starts at offset 18: 12 bytes of RTP header, 4 of extension header and 2 of
  // element header. Three fixed bytes precede the checksum at 21. The expected checksum is read
  // from the packet itself, so this checks where it stands, not how it is computed.
  EXPECT_EQ("010302" + HexOf(packets[4].data() + 21, 2), Field(csum, "Extension Data", e3));
}

// Video RED (RFC 2198) around the media packet and the ULPFEC packet.
TEST(RtpSendWire, RedBlocksOfTheFecPath) {
  SimulatedClock clock(1500 * 1000LL);
  CaptureTransport transport;
  RTPSender sender(2, false, &clock, &transport, nullptr, nullptr);
  ASSERT_EQ(0, sender.RegisterPayload("I420", 96, 90000, 0, 0));
  ASSERT_EQ(0, sender.SetGenericFECStatus(true, 120, 121));
  FecProtectionParams params;
  params.fec_rate = 255;
  ASSERT_EQ(0, sender.SetFecParameters(&params, &params));
  sender.SetSendingMediaStatus(true);
  sender.SetSSRC(0x01020304);
  sender.SetSequenceNumber(300);
  sender.SetStartTimestamp(0, true);
  const Bytes frame = rtpsend_util::Pattern(200, 1);
  ASSERT_EQ(0, sender.SendOutgoingData(kVideoFrameKey, 96, 9000, 100, frame.data(), 200, nullptr, nullptr, nullptr,
                                       nullptr));
  const std::vector<Bytes> packets = transport.Packets();
  // The 200-byte frame fits in one media packet, and rate 255 adds one FEC packet for it.
  ASSERT_EQ(2u, packets.size());
  // Payload type 120 is dynamic, so tshark has to be told to open it as RFC 2198.
  const std::vector<std::string> frames = Dissect(packets, {"-d", "rtp.pt==120,rtp_rfc2198"});
  ASSERT_EQ(2u, frames.size());
  for (size_t i = 0; i < 2; ++i) {
    const std::string& f = frames[i];
    EXPECT_EQ("DynamicRTP-Type-120 (120)", Field(f, "Payload type"));
    EXPECT_EQ(std::to_string(300 + i), Field(f, "Sequence number"));
    EXPECT_EQ("9000", Field(f, "Timestamp"));
    // The FEC packet repeats the timestamp but not the marker, which stays on the media packet
    // that ends the frame.
    EXPECT_EQ(i == 0 ? "True" : "False", Field(f, "Marker"));
    const size_t red = f.find("RFC 2198: Redundant Audio Data");
    ASSERT_NE(std::string::npos, red) << f;
    EXPECT_EQ(1u, CountOf(f, "    Header 1: "));  // a single block
    EXPECT_EQ(0u, CountOf(f, "    Header 2: "));
    // A clear follow bit says that the block is the last one. This lookup and the next start at
    // the RED section, because the RTP header above it has a payload type field too.
    EXPECT_EQ("Not set", Field(f, "Follow", red));
    EXPECT_EQ(i == 0 ? "DynamicRTP-Type-96 (96)" : "DynamicRTP-Type-121 (121)", Field(f, "Payload type", red));
  }
  // The primary block: the generic header byte, then the frame.
  EXPECT_TRUE(HexShown("03" + rtpsend_util::Hex(frame), Field(frames[0], "Payload", frames[0].find("RFC 2198"))));
}

// RFC 4733 events and a padding packet as tshark reads them.
TEST(RtpSendWire, TelephoneEventsAndPadding) {
  SimulatedClock clock(1500 * 1000LL);
  CaptureTransport transport;
  RTPSender sender(1, true, &clock, &transport, nullptr, nullptr);
  ASSERT_EQ(0, sender.RegisterPayload("L16", 96, 32000, 1, 0));
  ASSERT_EQ(0, sender.RegisterPayload("telephone-event", 101, 32000, 1, 0));
  sender.SetSendingMediaStatus(true);
  sender.SetSSRC(0x0A0B0C0D);
  sender.SetSequenceNumber(2000);
  sender.SetStartTimestamp(0, true);
  // Event 5 for 100 ms at level 10. At 32 kHz that is 3200 ticks, or five frames of 640.
  ASSERT_EQ(0, sender.SendTelephoneEventOutband(5, 100, 10));
  const Bytes audio(640, 0);
  // The event is driven by the audio frames: each call moves the timestamp on by 640, and event
  // packets go out in place of the audio.
  for (uint32_t i = 0; i <= 5; ++i) {
    ASSERT_EQ(0, sender.SendOutgoingData(kAudioFrameSpeech, 96, 64000 + 640 * i, 3000 + 20 * i, audio.data(), 640,
                                         nullptr, nullptr, nullptr, nullptr));
  }
  ASSERT_EQ(0, sender.SendOutgoingData(kAudioFrameSpeech, 96, 64000 + 640 * 6, 3120, audio.data(), 640, nullptr,
                                       nullptr, nullptr, nullptr));
  std::vector<Bytes> packets = transport.Packets();
  // Seven event packets and a single audio packet, the one after the event.
  ASSERT_EQ(8u, packets.size());
  // A padding packet as the sender writes it after a frame's end.
  SimulatedClock vclock(1500 * 1000LL);
  CaptureTransport vtransport;
  RTPSender video(2, false, &vclock, &vtransport, nullptr, nullptr);
  ASSERT_EQ(0, video.RegisterPayload("I420", 96, 90000, 0, 0));
  video.SetSendingMediaStatus(true);
  video.SetSequenceNumber(7);
  const Bytes frame(50, 1);
  ASSERT_EQ(0, video.SendOutgoingData(kVideoFrameKey, 96, 9000, 100, frame.data(), 50, nullptr, nullptr, nullptr,
                                      nullptr));
  // A request for 100 bytes is answered with one packet of 224 padding bytes.
  ASSERT_EQ(224, video.TimeToSendPadding(100));
  // Index 0 is the video frame itself, index 1 the padding packet.
  packets.push_back(vtransport.Packets()[1]);

  const std::vector<std::string> frames = Dissect(packets, {"-d", "rtp.pt==101,rtpevent"});
  ASSERT_EQ(9u, frames.size());
  // The duration grows by 640 up to the full 3200. The last value comes three times because the
  // end packet is repeated in case one gets lost.
  const char* durations[] = {"640", "1280", "1920", "2560", "3200", "3200", "3200"};
  for (size_t i = 0; i < 7; ++i) {
    const std::string& f = frames[i];
    EXPECT_EQ("DynamicRTP-Type-101 (101)", Field(f, "Payload type")) << i;
    EXPECT_EQ(std::to_string(2000 + i), Field(f, "Sequence number"));
    // The timestamp stays at the start of the event while sequence number and duration move on, so
    // a receiver can tell that the packets belong to one event.
    EXPECT_EQ("64000", Field(f, "Timestamp"));
    EXPECT_EQ(i == 0 ? "True" : "False", Field(f, "Marker"));
    EXPECT_EQ("DTMF Five 5 (5)", Field(f, "Event ID"));
    EXPECT_EQ(i >= 4 ? "True" : "False", Field(f, "End of Event")) << i;
    EXPECT_EQ("10", Field(f, "Volume"));
    EXPECT_EQ(durations[i], Field(f, "Event Duration")) << i;
  }
  EXPECT_EQ("DynamicRTP-Type-96 (96)", Field(frames[7], "Payload type"));
  const std::string& pad = frames[8];
  EXPECT_EQ("True", Field(pad, "Padding"));
  EXPECT_EQ("False", Field(pad, "Marker"));
  // Padding takes the number after the video packet's 7.
  EXPECT_EQ("8", Field(pad, "Sequence number"));
  EXPECT_EQ("224", Field(pad, "Padding count"));
}

}  // namespace rtpsend_wire_test
