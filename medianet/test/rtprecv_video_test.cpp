// The video receive path behind a real RTP receiver: the generic header,
// VP8 descriptors, H.264 and H.265 packets delivered NAL unit by NAL unit,
// the key-frame mark, and RED packets through the ULPFEC receiver (RFC
// 5109), including a packet rebuilt from FEC.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "kit/clock.h"
#include "kit/forward_error_correction.h"
#include "kit/producer_fec.h"
#include "modules/rtp_rtcp/source/rtp_payload_registry.h"
#include "modules/rtp_rtcp/source/rtp_receiver.h"
#include "modules/rtp_rtcp/source/rtp_receiver_video.h"
#include "test/rtprecv_test_support.h"
#include "test/rtpbase_trace_capture.h"

namespace rtprecv_video_test {

using rtprecv_testing::Bytes;
using rtprecv_testing::PacketSpec;

constexpr uint8_t kGeneric = 96;
constexpr uint8_t kVp8 = 100;
constexpr uint8_t kH264 = 102;
constexpr uint8_t kH265 = 104;
constexpr uint8_t kRed = 116;
constexpr uint8_t kFec = 117;

class RtprecvVideoTest : public ::testing::Test {
 protected:
  RtprecvVideoTest()
      : clock_(1700000000LL * 1000000),
        registry_(4, webrtc::CreatePayloadPolicy(false)),
        video_(new webrtc::RTPReceiverVideo(4, &registry_, &sink_)),
        receiver_(4, &clock_, &owner_, nullptr, &sink_, &observer_, video_, &registry_) {
    EXPECT_EQ(0, receiver_.RegisterReceivePayload("I420", kGeneric, 90000, 1, 0));
    EXPECT_EQ(0, receiver_.RegisterReceivePayload("VP8", kVp8, 90000, 1, 0));
    EXPECT_EQ(0, receiver_.RegisterReceivePayload("H264", kH264, 90000, 1, 0));
    EXPECT_EQ(0, receiver_.RegisterReceivePayload("H265", kH265, 90000, 1, 0));
    EXPECT_EQ(0, receiver_.RegisterReceivePayload("red", kRed, 90000, 1, 0));
  }

  int32_t Receive(PacketSpec spec) {
    Bytes packet = rtprecv_testing::BuildPacket(spec);
    return ReceiveBytes(packet);
  }
  int32_t ReceiveBytes(Bytes packet, int64_t arrival = 5000) {
    webrtc::RtpHeader header;
    EXPECT_TRUE(rtprecv_testing::ParseHeader(packet, &header));
    return receiver_.IncomingRTPPacket(&header, packet.data(), static_cast<uint16_t>(packet.size()), arrival, 0);
  }
  PacketSpec Spec(uint8_t payload_type, Bytes payload) {
    PacketSpec spec;
    spec.seq = ++seq_;
    spec.timestamp = 3000;
    spec.payload_type = payload_type;
    spec.payload = std::move(payload);
    return spec;
  }

  rtpbase_trace::TraceCapture trace_;
  webrtc::SimulatedClock clock_;
  rtprecv_testing::FakeOwner owner_;
  rtprecv_testing::FakeObserver observer_;
  rtprecv_testing::FakeSink sink_;
  webrtc::RtpPayloadRegistry registry_;
  webrtc::RTPReceiverVideo* video_;
  webrtc::RTPReceiver receiver_;
  uint16_t seq_ = 10;
};

TEST_F(RtprecvVideoTest, GenericHeader) {
  ASSERT_EQ(0, Receive(Spec(kGeneric, {0x03, 7, 8, 9})));
  ASSERT_EQ(1u, sink_.deliveries.size());
  const auto& d = sink_.deliveries[0];
  EXPECT_EQ((Bytes{7, 8, 9}), d.payload);
  EXPECT_EQ(webrtc::kVideoFrameKey, d.info.frameType);
  EXPECT_TRUE(d.info.video.firstPacketOfFrame);
  EXPECT_EQ(webrtc::kRtpGenericVideo, d.info.video.codec);
  EXPECT_EQ(5000, d.arrival);
  ASSERT_EQ(0, Receive(Spec(kGeneric, {0x00, 1})));
  EXPECT_EQ(webrtc::kVideoFrameDelta, sink_.deliveries[1].info.frameType);
  EXPECT_FALSE(sink_.deliveries[1].info.video.firstPacketOfFrame);
  EXPECT_EQ(-1, Receive(Spec(kGeneric, {})));  // no header byte: refused
  EXPECT_EQ(2u, sink_.deliveries.size());
}

TEST_F(RtprecvVideoTest, Vp8Packets) {
  EXPECT_EQ(-1, Receive(Spec(kVp8, {0x10})));  // a descriptor without payload
  EXPECT_TRUE(trace_.Has("Error parsing VP8 payload descriptor; payload too short"));
  ASSERT_EQ(0, Receive(Spec(kVp8, {})));  // empty payload
  ASSERT_EQ(1u, sink_.deliveries.size());
  EXPECT_TRUE(sink_.deliveries[0].null_payload);
  EXPECT_EQ(0, sink_.deliveries[0].length);
  EXPECT_EQ(webrtc::kFrameEmpty, sink_.deliveries[0].info.frameType);

  ASSERT_EQ(0, Receive(Spec(kVp8, {0x10, 0x01, 0x55})));  // S, partition 0, delta frame
  const auto& d = sink_.deliveries[1];
  EXPECT_TRUE(d.info.video.firstPacketOfFrame);
  EXPECT_EQ(webrtc::kRtpVp8Video, d.info.video.codec);
  EXPECT_EQ(webrtc::kVideoFrameDelta, d.info.frameType);
  EXPECT_EQ(-1, d.info.video.codecHeader.VP8.pictureId);
  EXPECT_EQ(-1, d.info.video.codecHeader.VP8.tid);
  EXPECT_FALSE(d.info.video.codecHeader.VP8.layerSync);
  EXPECT_EQ(-1, d.info.video.codecHeader.VP8.keyIdx);
  EXPECT_EQ((Bytes{0x01, 0x55}), d.payload);

  // Key frame 0x0140 x 0x00F0 with picture id 291.
  ASSERT_EQ(0, Receive(Spec(kVp8, {0x90, 0x80, 0x81, 0x23, 0x00, 0x02, 0x00, 0x9D, 0x01, 0x2A, 0x40, 0x01, 0xF0,
                                   0x00})));
  const auto& key = sink_.deliveries[2];
  EXPECT_EQ(webrtc::kVideoFrameKey, key.info.frameType);
  EXPECT_EQ(291, key.info.video.codecHeader.VP8.pictureId);
  EXPECT_EQ(320, key.info.video.width);
  EXPECT_EQ(240, key.info.video.height);

  EXPECT_EQ(-1, Receive(Spec(kVp8, {0x09, 0x00})));  // partition 9
  EXPECT_EQ(3u, sink_.deliveries.size());
}

TEST_F(RtprecvVideoTest, H264StapADeliversEachUnit) {
  PacketSpec spec = Spec(kH264, {0x78, 0x00, 0x02, 0x67, 0x01, 0x00, 0x02, 0x68, 0x02, 0x00, 0x03, 0x65, 0x03, 0x04});
  spec.marker = true;
  ASSERT_EQ(0, Receive(spec));
  ASSERT_EQ(3u, sink_.deliveries.size());
  const Bytes units[] = {{0x67, 0x01}, {0x68, 0x02}, {0x65, 0x03, 0x04}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& d = sink_.deliveries[i];
    EXPECT_EQ(units[i], d.payload);
    EXPECT_EQ(i == 2, d.info.header.markerBit);
    EXPECT_EQ(i == 0, d.info.video.codecHeader.H26x.firstInAggregate);
    EXPECT_EQ(i == 2, d.info.video.codecHeader.H26x.lastInAggregate);
    EXPECT_EQ(24, d.info.video.codecHeader.H26x.packetization);
    EXPECT_EQ(webrtc::kRtpH264Video, d.info.video.codec);
    EXPECT_FALSE(d.info.video.firstPacketOfFrame);
  }
  EXPECT_EQ(webrtc::kVideoFrameKey, sink_.deliveries[2].info.frameType);
  EXPECT_EQ(webrtc::kVideoFrameDelta, sink_.deliveries[0].info.frameType);
}

TEST_F(RtprecvVideoTest, H264KeyFrameMark) {
  PacketSpec spec = Spec(kH264, {0x41, 1, 2});
  spec.elements.push_back({webrtc::kRtpLegacyIdKeyframe, {static_cast<uint8_t>(spec.seq >> 8),
                                                          static_cast<uint8_t>(spec.seq)}});
  ASSERT_EQ(0, Receive(spec));
  ASSERT_EQ(1u, sink_.deliveries.size());
  EXPECT_TRUE(sink_.deliveries[0].info.video.firstPacketOfFrame);
  EXPECT_EQ(webrtc::kVideoFrameKey, sink_.deliveries[0].info.frameType);
}

TEST_F(RtprecvVideoTest, H264FuAIsRestoredAfterDelivery) {
  PacketSpec spec = Spec(kH264, {0x7C, 0x85, 1, 2, 3});
  Bytes packet = rtprecv_testing::BuildPacket(spec);
  const Bytes before = packet;
  webrtc::RtpHeader header;
  ASSERT_TRUE(rtprecv_testing::ParseHeader(packet, &header));
  ASSERT_EQ(0, receiver_.IncomingRTPPacket(&header, packet.data(), static_cast<uint16_t>(packet.size()), 0, 0));
  ASSERT_EQ(1u, sink_.deliveries.size());
  EXPECT_EQ((Bytes{0x65, 1, 2, 3}), sink_.deliveries[0].payload);
  EXPECT_EQ(before, packet);
}

TEST_F(RtprecvVideoTest, H264AndH265FailuresAndEmptyPayloads) {
  EXPECT_EQ(-1, Receive(Spec(kH264, {0x59, 1})));
  EXPECT_TRUE(trace_.Has("rtpPayloadParser.Parse failed ~~ \n", webrtc::kTraceStream));
  EXPECT_EQ(-1, Receive(Spec(kH265, {0x60, 1, 2})));
  EXPECT_TRUE(sink_.deliveries.empty());
  // Empty payloads: one delivery without bytes.
  ASSERT_EQ(0, Receive(Spec(kH264, {})));
  ASSERT_EQ(0, Receive(Spec(kH265, {})));
  ASSERT_EQ(2u, sink_.deliveries.size());
  for (const auto& d : sink_.deliveries) {
    EXPECT_TRUE(d.null_payload);
    EXPECT_EQ(webrtc::kFrameEmpty, d.info.frameType);
  }
}

TEST_F(RtprecvVideoTest, H265IsNeverTheFirstPacketOfAFrame) {
  PacketSpec spec = Spec(kH265, {0x26, 0x01, 9, 9});  // IDR
  spec.elements.push_back({webrtc::kRtpLegacyIdKeyframe, {static_cast<uint8_t>(spec.seq >> 8),
                                                          static_cast<uint8_t>(spec.seq)}});
  ASSERT_EQ(0, Receive(spec));
  ASSERT_EQ(0, Receive(Spec(kH265, {0x02, 0x01, 9})));  // non-key single unit
  ASSERT_EQ(2u, sink_.deliveries.size());
  EXPECT_FALSE(sink_.deliveries[0].info.video.firstPacketOfFrame);
  EXPECT_EQ(webrtc::kVideoFrameKey, sink_.deliveries[0].info.frameType);
  EXPECT_EQ(webrtc::kVideoFrameDelta, sink_.deliveries[1].info.frameType);
  EXPECT_EQ(webrtc::kRtpH265Video, sink_.deliveries[1].info.video.codec);
}

TEST_F(RtprecvVideoTest, SinkRefusalStopsTheUnits) {
  sink_.result = -1;
  EXPECT_EQ(-1, Receive(Spec(kH264, {0x78, 0x00, 0x01, 0x41, 0x00, 0x01, 0x41})));
  EXPECT_EQ(1u, sink_.deliveries.size());
}

TEST_F(RtprecvVideoTest, RedBeforeAnyUlpfecRegistration) {
  EXPECT_FALSE(video_->HasReceiverFec());
  EXPECT_EQ(-1, Receive(Spec(kRed, {kGeneric, 0x01, 1})));
}

TEST_F(RtprecvVideoTest, FixedAnswers) {
  EXPECT_EQ(90000, video_->PayloadFrequency());
  EXPECT_EQ(webrtc::kRtpDead, video_->AliveState(0));
  EXPECT_EQ(webrtc::kRtpDead, video_->AliveState(5000));
  EXPECT_TRUE(video_->ReportsCsrcChanges(kH264));
}

// Two generic media packets in RED, one ULPFEC packet over both; the
// second media packet is lost and rebuilt.
TEST_F(RtprecvVideoTest, UlpfecRecoversALostPacket) {
  ASSERT_EQ(0, receiver_.RegisterReceivePayload("ulpfec", kFec, 90000, 1, 0));
  EXPECT_TRUE(video_->HasReceiverFec());
  webrtc::ForwardErrorCorrection fec(4);
  webrtc::ProducerFec producer(&fec);
  webrtc::FecProtectionParams params;
  params.fec_rate = 255;
  producer.SetFecParameters(&params, 0);
  std::vector<Bytes> media;
  for (uint16_t i = 0; i < 2; ++i) {
    PacketSpec spec;
    spec.seq = static_cast<uint16_t>(200 + i);
    spec.timestamp = 9000;
    spec.payload_type = kGeneric;
    spec.marker = i == 1;
    spec.payload = {static_cast<uint8_t>(i == 0 ? 0x03 : 0x00), static_cast<uint8_t>(0xA0 + i), 0x5A};
    media.push_back(rtprecv_testing::BuildPacket(spec));
    ASSERT_EQ(0, producer.AddRtpPacketAndGenerateFec(media.back().data(), 3, 12));
  }
  ASSERT_TRUE(producer.FecAvailable());
  auto red0 = webrtc::ProducerFec::BuildRedPacket(media[0].data(), 3, 12, kRed);
  ASSERT_NE(nullptr, red0);
  ASSERT_EQ(0, ReceiveBytes(Bytes(red0->data(), red0->data() + red0->length())));
  ASSERT_EQ(1u, sink_.deliveries.size());
  EXPECT_EQ((Bytes{0xA0, 0x5A}), sink_.deliveries[0].payload);
  EXPECT_EQ(kGeneric, sink_.deliveries[0].info.header.payloadType);
  // Packet 201 is lost; the FEC packets follow.
  size_t fec_packets = 0;
  uint16_t fec_seq = 202;
  while (producer.FecAvailable()) {
    auto fec_packet = producer.GetFecPacket(kRed, kFec, fec_seq++, 12);
    ASSERT_NE(nullptr, fec_packet);
    ASSERT_EQ(0, ReceiveBytes(Bytes(fec_packet->data(), fec_packet->data() + fec_packet->length())));
    ++fec_packets;
    const auto& counted = sink_.deliveries.back();  // each FEC packet is counted downstream
    EXPECT_TRUE(counted.null_payload);
    EXPECT_EQ(fec_packet->length() - 12, counted.length);
    EXPECT_EQ(webrtc::kFrameEmpty, counted.info.frameType);
    EXPECT_EQ(webrtc::kRtpFecVideo, counted.info.video.codec);
  }
  ASSERT_EQ(1 + fec_packets + 1, sink_.deliveries.size());
  int rebuilt = 0;
  for (const auto& d : sink_.deliveries) {
    if (d.info.header.sequenceNumber != 201) continue;
    ++rebuilt;
    EXPECT_EQ((Bytes{0xA1, 0x5A}), d.payload);
    EXPECT_EQ(0, d.arrival);  // rebuilt packets come without an arrival time
    EXPECT_EQ(webrtc::kVideoFrameDelta, d.info.frameType);
  }
  EXPECT_EQ(1, rebuilt);
}

// Registrations on one thread while RED packets go through the FEC path
// (which looks payload types up in the registry) on another.
TEST_F(RtprecvVideoTest, RegistrationWhileTheFecPathReadsTheRegistry) {
  ASSERT_EQ(0, receiver_.RegisterReceivePayload("ulpfec", kFec, 90000, 1, 0));
  std::atomic<bool> done{false};
  std::thread registrar([&] {
    while (!done.load()) {
      receiver_.RegisterReceivePayload("VP8", 110, 90000, 1, 0);
      receiver_.RegisterReceivePayload("H264", 111, 90000, 1, 0);
      receiver_.DeRegisterReceivePayload(110);
      receiver_.DeRegisterReceivePayload(111);
    }
  });
  int taken = 0;
  for (uint16_t i = 0; i < 2000; ++i) {
    PacketSpec spec;
    spec.seq = static_cast<uint16_t>(1000 + i);
    spec.timestamp = 90u * i;
    spec.payload_type = kGeneric;
    spec.payload = {0x01, static_cast<uint8_t>(i)};
    const Bytes media = rtprecv_testing::BuildPacket(spec);
    auto red = webrtc::ProducerFec::BuildRedPacket(media.data(), 2, 12, kRed);
    ASSERT_NE(nullptr, red);
    if (ReceiveBytes(Bytes(red->data(), red->data() + red->length())) == 0) ++taken;
  }
  done.store(true);
  registrar.join();
  EXPECT_GT(taken, 0);
  EXPECT_EQ(static_cast<size_t>(taken), sink_.deliveries.size());
}

TEST_F(RtprecvVideoTest, DecoderCreation) {
  observer_.decoder_result = -1;
  EXPECT_EQ(-1, Receive(Spec(kGeneric, {0x01, 1})));
  EXPECT_TRUE(trace_.Has("Failed to create video decoder for payload type:96", webrtc::kTraceError));
  observer_.decoder_result = 0;
  ASSERT_EQ(0, Receive(Spec(kVp8, {0x10, 0x01})));
  EXPECT_EQ("decoder 100 VP8 90000/1", observer_.Take().back());
}

}  // namespace rtprecv_video_test
