// The RTP sender's configuration, headers and send path: header layouts
// with CSRCs and the one-byte extension block, numbering, payload
// registration, the limits of its settings, the RTCP-in-RTP queue and the
// paced path's rewriting of the send-time elements.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "modules/rtp_rtcp/source/rtp_sender.h"
#include "modules/rtp_rtcp/source/rtp_sender_audio.h"
#include "modules/rtp_rtcp/source/rtp_sender_video.h"
#include "rtpsend_test_util.h"

namespace rtpsend_sender_test {

using namespace webrtc;
using rtpsend_util::Bytes;
using rtpsend_util::CaptureTransport;
using rtpsend_util::ScriptedPacer;
using rtpsend_util::TraceLines;

struct Rig {
  explicit Rig(bool audio, PacedSender* pacer = nullptr, int64_t now_ms = 1000000)
      : clock(now_ms * 1000), sender(7, audio, &clock, &transport, nullptr, pacer) {}
  SimulatedClock clock;
  CaptureTransport transport;
  RTPSender sender;
};

TEST(RtpSendHeader, FifteenCsrcsAndBothSendTimeElements) {
  Rig rig(false);
  std::vector<uint32_t> csrcs;
  for (uint32_t i = 0; i < 15; ++i) csrcs.push_back(0x01010101u * (i + 1));
  rig.sender.SetCSRCs(csrcs.data(), 15);
  ASSERT_EQ(0, rig.sender.RegisterRtpHeaderExtension(kRtpExtensionTransmissionTimeOffset, 1));
  ASSERT_EQ(0, rig.sender.RegisterRtpHeaderExtension(kRtpExtensionAbsoluteSendTime, 3));
  ASSERT_EQ(0, rig.sender.SetTransmissionTimeOffset(-2));
  ASSERT_EQ(0, rig.sender.SetAbsoluteSendTime(0xABCDEF));
  rig.sender.SetSSRC(0x11223344);
  rig.sender.SetSequenceNumber(1000);
  rig.sender.SetStartTimestamp(100, true);

  uint8_t buffer[IP_PACKET_SIZE];
  ASSERT_EQ(84, rig.sender.BuildRTPheader(buffer, 96, true, 5000, 1, true));
  EXPECT_EQ(0x9F, buffer[0]);  // version 2, X, CC 15
  EXPECT_EQ(0x80 | 96, buffer[1]);
  EXPECT_EQ(1000, ReadU16BigEndian(buffer + 2));
  EXPECT_EQ(5100u, ReadU32BigEndian(buffer + 4));
  EXPECT_EQ(0x11223344u, ReadU32BigEndian(buffer + 8));
  for (int i = 0; i < 15; ++i) EXPECT_EQ(csrcs[i], ReadU32BigEndian(buffer + 12 + 4 * i));
  const Bytes extension(buffer + 72, buffer + 84);
  EXPECT_EQ(Bytes({0xBE, 0xDE, 0x00, 0x02, 0x12, 0xFF, 0xFF, 0xFE, 0x32, 0xAB, 0xCD, 0xEF}), extension);
  EXPECT_EQ(72, rig.sender.RTPHeaderLength());  // the extension block is not counted

  // The parser reads both elements back.
  RtpExtensionMap map;
  map.Register(kRtpExtensionTransmissionTimeOffset, 1);
  map.Register(kRtpExtensionAbsoluteSendTime, 3);
  RtpHeader header;
  RtpHeaderParser parser(buffer, 84);
  ASSERT_TRUE(parser.Parse(&header, &map));
  EXPECT_EQ(-2, header.extension.transmissionTimeOffset);
  EXPECT_EQ(0xABCDEFu, header.extension.absoluteSendTime);
  EXPECT_EQ(84, header.headerLength);
}

TEST(RtpSendHeader, AudioLevelAloneWritesNoBlockAndCsrcsCanBeLeftOut) {
  Rig rig(true);
  ASSERT_EQ(0, rig.sender.RegisterRtpHeaderExtension(kRtpExtensionAudioLevel, 2));
  const uint32_t csrcs[2] = {5, 6};
  rig.sender.SetCSRCs(csrcs, 2);
  uint8_t buffer[IP_PACKET_SIZE];
  EXPECT_EQ(20, rig.sender.BuildRTPheader(buffer, 0, false, 0, 0, true));
  EXPECT_EQ(0x82, buffer[0]);
  rig.sender.SetCSRCStatus(false);
  EXPECT_EQ(12, rig.sender.BuildRTPheader(buffer, 0, false, 0, 0, true));
  EXPECT_EQ(0x80, buffer[0]);
  // The one-byte form carries ids 1 to 14 and this sender writes three types.
  EXPECT_EQ(-1, rig.sender.RegisterRtpHeaderExtension(kRtpExtensionTransmissionTimeOffset, 15));
  EXPECT_EQ(-1, rig.sender.RegisterRtpHeaderExtension(kRtpExtensionRtx, 5));
}

TEST(RtpSendHeader, SequenceWrapsAndTimestampMovesWhenNotProvided) {
  Rig rig(false);
  rig.sender.SetSequenceNumber(65535);
  rig.sender.SetStartTimestamp(10, true);
  uint8_t buffer[IP_PACKET_SIZE];
  rig.sender.BuildRTPheader(buffer, 96, false, 90, 0, true);
  EXPECT_EQ(65535, ReadU16BigEndian(buffer + 2));
  EXPECT_EQ(100u, ReadU32BigEndian(buffer + 4));
  rig.sender.BuildRTPheader(buffer, 96, false, 0, 0, false);
  EXPECT_EQ(0, ReadU16BigEndian(buffer + 2));
  EXPECT_EQ(101u, ReadU32BigEndian(buffer + 4));
  EXPECT_EQ(101u, rig.sender.Timestamp());
  EXPECT_EQ(1, rig.sender.SequenceNumber());
  EXPECT_EQ(1, rig.sender.IncrementSequenceNumber());
  EXPECT_EQ(2, rig.sender.SequenceNumber());
  EXPECT_EQ(-1, rig.sender.BuildRTPheader(buffer, -1, false, 0, 0, true));
}

TEST(RtpSendConfig, MaxPayloadLengthLimits) {
  TraceLines trace;
  Rig rig(false);
  const struct {
    uint16_t length;
    int32_t result;
  } cases[] = {{99, -1}, {100, 0}, {1300, 0}, {1301, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, rig.sender.SetMaxPayloadLength(c.length, 40)) << c.length;
  }
  EXPECT_EQ(1300, rig.sender.MaxPayloadLength());
  EXPECT_EQ(40, rig.sender.PacketOverHead());
  EXPECT_TRUE(trace.Has("SetMaxPayloadLength invalid argument"));
  EXPECT_TRUE(trace.Has("SetMaxPayloadLength to 1300."));
}

TEST(RtpSendConfig, TargetBitrateIsSetOnceAndCleared) {
  Rig rig(false);
  const struct {
    uint32_t bps;
    uint16_t target;
  } steps[] = {{500000, 500}, {800000, 500}, {0, 0}, {999, 0}, {1000, 1}};
  for (const auto& s : steps) {
    rig.sender.SetTargetSendBitrate(s.bps);
    EXPECT_EQ(s.target, rig.sender.TargetSendBitrateKbit()) << s.bps;
  }
}

TEST(RtpSendConfig, MaxDataPayloadLengthByRtxForm) {
  Rig video(false);
  EXPECT_EQ(1228, video.sender.MaxDataPayloadLength());
  video.sender.SetRtxStandardForm(true);
  EXPECT_EQ(1260, video.sender.MaxDataPayloadLength());
  video.sender.SetRtxStatus(kRtxRetransmitted, true, 0x5555);
  EXPECT_EQ(1258, video.sender.MaxDataPayloadLength());
  video.sender.SetGenericFECStatus(true, 100, 101);
  EXPECT_EQ(1258 - 19, video.sender.MaxDataPayloadLength());

  Rig audio(true);
  const uint32_t csrcs[1] = {9};
  audio.sender.SetCSRCs(csrcs, 1);
  EXPECT_EQ(1272 - 16 - 32, audio.sender.MaxDataPayloadLength());
  audio.sender.SetRtxStandardForm(true);
  audio.sender.SetRtxStatus(kRtxRetransmitted, true, 0x5555);
  EXPECT_EQ(1272 - 16, audio.sender.MaxDataPayloadLength());
}

TEST(RtpSendPath, NothingLeavesBeforeMediaIsOn) {
  Rig rig(false);
  ASSERT_EQ(0, rig.sender.RegisterPayload("I420", 96, 90000, 0, 0));
  rig.sender.SetStorePacketsStatus(true, 100, 100);
  const Bytes frame = rtpsend_util::Pattern(500, 1);
  EXPECT_EQ(0, rig.sender.SendOutgoingData(kVideoFrameKey, 96, 0, 0, frame.data(), 500, nullptr, nullptr, nullptr,
                                           nullptr));
  const uint8_t rtcp[8] = {0x80, 200, 0, 1, 1, 2, 3, 4};
  EXPECT_EQ(0, rig.sender.SendRTCPByRtpQuor(rtcp, 8));
  EXPECT_EQ(0, rig.sender.RtcpQueueCount());
  EXPECT_EQ(0u, rig.transport.Count());
  EXPECT_EQ(0u, rig.sender.PacketCountSent());

  rig.sender.SetSendingMediaStatus(true);
  EXPECT_EQ(0, rig.sender.SendOutgoingData(kVideoFrameKey, 96, 0, 0, frame.data(), 500, nullptr, nullptr, nullptr,
                                           nullptr));
  EXPECT_EQ(1u, rig.transport.Count());
  EXPECT_EQ(1u, rig.sender.PacketCountSent());
  EXPECT_EQ(501u, rig.sender.ByteCountSent());  // the generic header byte counts as payload
  EXPECT_EQ(96, rig.sender.SendPayloadType());
}

TEST(RtpSendPath, UnregisteredPayloadTypeFailsWithBothTraces) {
  TraceLines trace;
  Rig rig(false);
  rig.sender.SetSendingMediaStatus(true);
  const Bytes frame(10, 1);
  EXPECT_EQ(-1, rig.sender.SendOutgoingData(kVideoFrameKey, 98, 0, 0, frame.data(), 10, nullptr, nullptr, nullptr,
                                            nullptr));
  EXPECT_TRUE(trace.Has("\tpayloadType:98 not registered"));
  EXPECT_TRUE(trace.Has("SendOutgoingData invalid argument failed to find payload_type:98"));
  EXPECT_EQ(-1, rig.sender.SendOutgoingData(kVideoFrameKey, -3, 0, 0, frame.data(), 10, nullptr, nullptr, nullptr,
                                            nullptr));
  EXPECT_TRUE(trace.Has("\tinvalid payload_type (-3)"));
  // A frame type of the other medium is refused.
  ASSERT_EQ(0, rig.sender.RegisterPayload("I420", 96, 90000, 0, 0));
  EXPECT_EQ(-1, rig.sender.SendOutgoingData(kAudioFrameSpeech, 96, 0, 0, frame.data(), 10, nullptr, nullptr,
                                            nullptr, nullptr));
  EXPECT_EQ(0u, rig.transport.Count());
}

TEST(RtpSendPayloads, AudioReRegistrationRules) {
  Rig rig(true);
  ASSERT_EQ(0, rig.sender.RegisterPayload("opus", 111, 48000, 2, 0));
  const struct {
    const char* name;
    uint32_t frequency;
    uint32_t rate;
    int32_t result;
  } cases[] = {
      {"OPUS", 48000, 64000, 0},   // stored rate 0: any rate, now 64000
      {"opus", 48000, 64000, 0},   // equal rates
      {"opus", 48000, 32000, -1},  // both set and different
      {"opus", 16000, 64000, -1},  // another frequency
      {"PCMU", 8000, 0, -1},       // the type is taken by another payload
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, rig.sender.RegisterPayload(c.name, 111, c.frequency, 2, c.rate)) << c.name << c.rate;
  }
  EXPECT_EQ(0, rig.sender.RegisterPayload("opus", 111, 48000, 2, 0));  // either rate 0
  EXPECT_EQ(48000u, rig.sender.CurrentSendFrequencyHz());
  EXPECT_EQ(0, rig.sender.DeRegisterSendPayload(111));
  EXPECT_EQ(-1, rig.sender.DeRegisterSendPayload(111));
  // A video sender keeps a video record under the same name.
  Rig video(false);
  EXPECT_EQ(0, video.sender.RegisterPayload("VP8", 100, 90000, 0, 500));
  EXPECT_EQ(0, video.sender.RegisterPayload("vp8", 100, 90000, 0, 900));
  EXPECT_EQ(-1, video.sender.RegisterPayload("H264", 100, 90000, 0, 900));
}

TEST(RtpSendPayloads, CheckPayloadTypeTakesCodecAndMaxBitrate) {
  Rig rig(false);
  ASSERT_EQ(0, rig.sender.RegisterPayload("VP8", 100, 90000, 0, 1500));
  ASSERT_EQ(0, rig.sender.RegisterPayload("H264", 102, 90000, 0, 2500));
  RtpVideoCodecType type = kVideoGeneric;
  EXPECT_EQ(0, rig.sender.CheckPayloadType(102, &type));
  EXPECT_EQ(kVideoH264, type);
  EXPECT_EQ(2500u, rig.sender.VideoMaxBitrate());
  EXPECT_EQ(0, rig.sender.CheckPayloadType(100, &type));
  EXPECT_EQ(kVideoVp8, type);
  type = kVideoGeneric;
  EXPECT_EQ(0, rig.sender.CheckPayloadType(100, &type));  // the current type
  EXPECT_EQ(kVideoVp8, type);
  EXPECT_EQ(kVideoVp8, rig.sender.VideoCodecType());
}

TEST(RtpSendRtcpQueue, TwentyFirstEntryDropsTheBacklog) {
  TraceLines trace;
  Rig rig(false);
  rig.sender.SetSendingMediaStatus(true);
  uint8_t rtcp[12] = {0x80, 200, 0, 2};
  for (int i = 0; i < 20; ++i) {
    rtcp[11] = static_cast<uint8_t>(i);
    ASSERT_EQ(12, rig.sender.SendRTCPByRtpQuor(rtcp, 12));
  }
  EXPECT_EQ(20, rig.sender.RtcpQueueCount());
  rtcp[11] = 99;
  ASSERT_EQ(12, rig.sender.SendRTCPByRtpQuor(rtcp, 12));
  ASSERT_EQ(1, rig.sender.RtcpQueueCount());
  rig.sender.LockRtcpQueue();
  ASSERT_EQ(1u, rig.sender.RtcpQueue().size());
  EXPECT_EQ(99, rig.sender.RtcpQueue().front()->data[11]);
  EXPECT_EQ(12, rig.sender.RtcpQueue().front()->len);
  rig.sender.UnlockRtcpQueue();
  // A packet one element cannot carry is refused, not queued.
  const Bytes big(256, 0x80);
  EXPECT_EQ(-1, rig.sender.SendRTCPByRtpQuor(big.data(), 256));
  EXPECT_EQ(1, rig.sender.RtcpQueueCount());
  EXPECT_EQ(-1, rig.sender.SendRTCPByRtpQuor(nullptr, 12));
}

TEST(RtpSendIdentity, StoppingRenewsWhatWasNotForced) {
  {
    Rig rig(false);
    rig.sender.SetSSRC(0xAABBCCDD);
    const uint16_t seq = rig.sender.SequenceNumber();
    rig.sender.SetSendingStatus(false);
    EXPECT_EQ(0xAABBCCDDu, rig.sender.SenderSsrc());
    EXPECT_EQ(seq, rig.sender.SequenceNumber());
    EXPECT_EQ(0u, rig.sender.GenerateNewSsrc());  // forced: kept
  }
  {
    Rig rig(false);
    rig.sender.SetSequenceNumber(4242);
    const uint32_t ssrc = rig.sender.SenderSsrc();
    rig.sender.SetSendingStatus(false);
    EXPECT_NE(ssrc, rig.sender.SenderSsrc());
    EXPECT_EQ(4242, rig.sender.SequenceNumber());
    const uint32_t fresh = rig.sender.GenerateNewSsrc();
    EXPECT_NE(0u, fresh);
    EXPECT_EQ(fresh, rig.sender.SenderSsrc());
  }
  {
    // Starting takes the start timestamp from the clock unless it was forced.
    Rig rig(false);
    rig.sender.SetSendingStatus(true);
    uint32_t seconds = 0;
    uint32_t fractions = 0;
    rig.clock.CurrentNtp(seconds, fractions);
    EXPECT_EQ(ConvertNtpTimeToRtp(seconds, fractions, 90000), rig.sender.StartTimestamp());
    rig.sender.SetStartTimestamp(77, true);
    rig.sender.SetSendingStatus(true);
    EXPECT_EQ(77u, rig.sender.StartTimestamp());
  }
}

TEST(RtpSendExtensions, SendTimeValueLimits) {
  Rig rig(false);
  EXPECT_EQ(0, rig.sender.SetTransmissionTimeOffset(8388607));
  EXPECT_EQ(0, rig.sender.SetTransmissionTimeOffset(-8388607));
  EXPECT_EQ(-1, rig.sender.SetTransmissionTimeOffset(8388608));
  EXPECT_EQ(-1, rig.sender.SetTransmissionTimeOffset(-8388608));
  EXPECT_EQ(0, rig.sender.SetAbsoluteSendTime(0xFFFFFF));
  EXPECT_EQ(-1, rig.sender.SetAbsoluteSendTime(0x1000000));
}

// The paced path: the stored packet goes out when the pacer asks, with its
// send-time elements rewritten, and the history copy follows.
TEST(RtpSendPaced, SendTimeElementsRewrittenAtRelease) {
  ScriptedPacer pacer;
  Rig rig(true, &pacer, 1500);
  ASSERT_EQ(0, rig.sender.RegisterPayload("PCMU", 0, 8000, 1, 0));
  ASSERT_EQ(0, rig.sender.RegisterRtpHeaderExtension(kRtpExtensionTransmissionTimeOffset, 1));
  ASSERT_EQ(0, rig.sender.RegisterRtpHeaderExtension(kRtpExtensionAbsoluteSendTime, 2));
  rig.sender.SetStorePacketsStatus(true, 50, 50);
  rig.sender.SetSendingMediaStatus(true);
  const Bytes payload = rtpsend_util::Pattern(160, 3);
  ASSERT_EQ(0, rig.sender.SendOutgoingData(kAudioFrameSpeech, 0, 160, 1460, payload.data(), 160, nullptr, nullptr,
                                           nullptr, nullptr));
  ASSERT_EQ(1u, pacer.calls.size());
  EXPECT_EQ(0u, rig.transport.Count());  // queued by the pacer
  EXPECT_EQ(PacedSender::kHighPriority, pacer.calls[0].priority);
  EXPECT_EQ(160, pacer.calls[0].bytes);

  rig.sender.TimeToSendPacket(pacer.calls[0].sequence_number, 1460);
  ASSERT_EQ(1u, rig.transport.Count());
  const Bytes sent = rig.transport.Packets()[0];
  RtpExtensionMap map;
  map.Register(kRtpExtensionTransmissionTimeOffset, 1);
  map.Register(kRtpExtensionAbsoluteSendTime, 2);
  const RtpHeader header = rtpsend_util::Parse(sent, &map);
  EXPECT_EQ(3600, header.extension.transmissionTimeOffset);  // 40 ms at 90 kHz
  EXPECT_EQ(393216u, header.extension.absoluteSendTime);     // 1500 ms << 18 / 1000
  EXPECT_EQ(payload, Bytes(sent.begin() + header.headerLength, sent.end()));

  // A resend carries the rewritten values from the history.
  pacer.pass = true;
  rig.sender.OnReceivedNack({pacer.calls[0].sequence_number}, 10);
  ASSERT_EQ(2u, rig.transport.Count());
  EXPECT_EQ(sent, rig.transport.Packets()[1]);
}

TEST(RtpSendPaced, TwoByteFormBlockIsLeftAsStored) {
  TraceLines trace;
  ScriptedPacer pacer;
  Rig rig(false, &pacer);
  ASSERT_EQ(0, rig.sender.RegisterRtpHeaderExtension(kRtpExtensionTransmissionTimeOffset, 1));
  ASSERT_EQ(0, rig.sender.RegisterRtpHeaderExtension(kRtpExtensionAbsoluteSendTime, 3));
  rig.sender.SetStorePacketsStatus(true, 50, 50);
  // A stored packet with a two-byte-form block of 12 bytes.
  Bytes packet = {0x90, 96, 0x01, 0x00, 0, 0, 0, 1, 0, 0, 0, 2, 0x10, 0x00, 0x00, 0x03,
                  100,  2,  0,    7,    0, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB};
  ASSERT_EQ(0, rig.sender.SendToNetwork(packet.data(), 2, 28, 5, kStorageRetransmit, PacedSender::kNormalPriority));
  rig.sender.TimeToSendPacket(0x0100, 5);
  ASSERT_EQ(1u, rig.transport.Count());
  EXPECT_EQ(packet, rig.transport.Packets()[0]);
  EXPECT_TRUE(trace.Has("Failed to update transmission time offset, hdr extension not found."));
  EXPECT_TRUE(trace.Has("Failed to update absolute send time, hdr extension not found."));
}

TEST(RtpSendPath, TransportFailureAndRefusedHistory) {
  TraceLines trace;
  Rig rig(false);
  rig.sender.SetStorePacketsStatus(true, 10, 10);
  uint8_t buffer[IP_PACKET_SIZE] = {};
  const int32_t header = rig.sender.BuildRTPheader(buffer, 96, true, 0, 0, true);
  rig.transport.SetFail(true);
  EXPECT_EQ(-1, rig.sender.SendToNetwork(buffer, 100, header, 0, kStorageRetransmit, 2));
  EXPECT_TRUE(trace.Has("Transport failed to send packet"));
  rig.transport.SetFail(false);
  // Longer than the maximum packet length: the history refuses, nothing is sent.
  rig.sender.BuildRTPheader(buffer, 96, true, 0, 0, true);
  EXPECT_EQ(-1, rig.sender.SendToNetwork(buffer, 1272 - 12 + 1, header, 0, kStorageRetransmit, 2));
  EXPECT_EQ(0u, rig.transport.Count());
  // Without a transport every send fails.
  SimulatedClock clock(1000);
  RTPSender alone(1, false, &clock, nullptr, nullptr, nullptr);
  alone.BuildRTPheader(buffer, 96, true, 0, 0, true);
  EXPECT_EQ(-1, alone.SendToNetwork(buffer, 10, 12, 0, kStorageNone, 2));
}

}  // namespace rtpsend_sender_test
