// The video sender: generic packetization, RED with ULPFEC from the kit's
// producer, VP8 in both forms (the system's own one carrying RTCP packets in
// the header extension), the RFC 2032 intra request, and H.264/H.265 frames
// handed to a packetizer behind the packetizer interface.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "kit/rtp_format_vp8.h"
#include "modules/rtp_rtcp/source/rtp_sender.h"
#include "modules/rtp_rtcp/source/rtp_sender_h26x_interface.h"
#include "modules/rtp_rtcp/source/rtp_sender_video.h"
#include "rtpsend_test_util.h"

namespace rtpsend_video_test {

using namespace webrtc;
using rtpsend_util::Bytes;
using rtpsend_util::CaptureTransport;
using rtpsend_util::TraceLines;

// One sender set up for video with four payload types. Tests count on its starting values: the
// first packet has sequence number 500, and sent packets are stored so that a NACK can bring them
// back.
struct Rig {
  Rig() : clock(1000000 * 1000LL), sender(9, false, &clock, &transport, nullptr, nullptr) {
    // EXPECT rather than ASSERT, because the fatal gtest macros cannot be used in a constructor.
    EXPECT_EQ(0, sender.RegisterPayload("I420", 96, 90000, 0, 0));
    EXPECT_EQ(0, sender.RegisterPayload("VP8", 100, 90000, 0, 2000));
    EXPECT_EQ(0, sender.RegisterPayload("H264", 102, 90000, 0, 3000));
    EXPECT_EQ(0, sender.RegisterPayload("H265", 104, 90000, 0, 3000));
    sender.SetSendingMediaStatus(true);
    sender.SetSSRC(0x11223344);
    sender.SetSequenceNumber(500);
    sender.SetStorePacketsStatus(true, 600, 600);
  }
  int32_t Send(FrameType type, int8_t pt, const Bytes& frame, const Vp8Header* vp8 = nullptr) {
    // One step is a frame at 30 per second on the 90 kHz clock. The capture time follows from it
    // by integer division: the first frame has timestamp 3000 and time 33 ms, the second 6000 and
    // 66 ms.
    ts += 3000;
    return sender.SendOutgoingData(type, pt, ts, ts / 90, frame.data(), static_cast<uint32_t>(frame.size()), nullptr,
                                   nullptr, nullptr, vp8);
  }
  RTPSenderVideo* video() { return sender.video_sender(); }
  // Clock and transport stand before the sender because it is built with their addresses. Members
  // are destroyed in reverse order, so both are still there while the sender goes away.
  SimulatedClock clock;
  CaptureTransport transport;
  RTPSender sender;
  uint32_t ts = 0;
};

// The byte in front of the payload carries two bits: 0x01 for a key frame and 0x02 for the first
// packet of a frame. A key frame therefore reads 0x03, 0x01, 0x01 and a delta frame 0x02, 0x00,
// 0x00.
TEST(RtpSendVideoGeneric, KeyAndDeltaFramesInEqualPackets) {
  const struct Case {
    FrameType type;
    bool fec;
    uint8_t first;
    uint8_t later;
  } cases[] = {
      {kVideoFrameKey, false, 0x03, 0x01},
      {kVideoFrameKey, true, 0x03, 0x01},  // room 1240: still three packets of 1000
      {kVideoFrameDelta, false, 0x02, 0x00},
  };
  for (const Case& c : cases) {
    Rig rig;
    if (c.fec) {
      // This only switches on the RED wrapping. No protection rate is set in this test, so the
      // count stays at three packets with no FEC packets behind them.
      ASSERT_EQ(0, rig.sender.SetGenericFECStatus(true, 120, 121));
    }
    const Bytes frame = rtpsend_util::Pattern(3000, 1);
    ASSERT_EQ(0, rig.Send(c.type, 96, frame));
    const std::vector<Bytes> packets = rig.transport.Packets();
    ASSERT_EQ(3u, packets.size());
    for (size_t i = 0; i < 3; ++i) {
      const Bytes& p = packets[i];
      const size_t offset = c.fec ? 13 : 12;  // the RED header byte
      // With RED a packet is 12 bytes of RTP header, 1 of RED, 1 of generic header and 1000 of
      // payload, 1014 in total; without RED it is 1013.
      ASSERT_EQ(offset + 1 + 1000, p.size());
      EXPECT_EQ(i == 2, rtpsend_util::Marker(p)) << i;
      EXPECT_EQ(c.fec ? 120 : 96, rtpsend_util::Pt(p));
      if (c.fec) {
        // The RED byte equals the plain payload type, so its top bit is clear: no further block
        // follows.
        EXPECT_EQ(96, p[12]);
      }
      EXPECT_EQ(i == 0 ? c.first : c.later, p[offset]) << i;
      EXPECT_EQ(Bytes(frame.begin() + 1000 * i, frame.begin() + 1000 * (i + 1)), Bytes(p.begin() + offset + 1, p.end()));
      EXPECT_EQ(500 + i, rtpsend_util::Seq(p));
    }
  }
}

TEST(RtpSendVideoFec, RedPacketsThenFecPacketsWithTheNextNumbers) {
  Rig rig;
  ASSERT_EQ(0, rig.sender.SetGenericFECStatus(true, 120, 121));
  // Turning on FEC takes 19 bytes from the payload room, leaving 1209. The same 19 comes back from
  // FecPacketOverhead() below.
  EXPECT_EQ(1228 - 19, rig.sender.MaxDataPayloadLength());
  FecProtectionParams params;
  // At rate 255 the three media packets get three FEC packets, so the frame takes numbers 500 to
  // 502 for media and 503 to 505 for FEC.
  params.fec_rate = 255;
  params.max_fec_frames = 1;
  ASSERT_EQ(0, rig.sender.SetFecParameters(&params, &params));
  const Bytes frame = rtpsend_util::Pattern(3000, 2);
  rig.sender.ProcessBitrate();  // the meters' interval starts now
  ASSERT_EQ(0, rig.Send(kVideoFrameKey, 96, frame));
  const std::vector<Bytes> packets = rig.transport.Packets();
  ASSERT_EQ(6u, packets.size());
  for (size_t i = 0; i < packets.size(); ++i) {
    EXPECT_EQ(500 + i, rtpsend_util::Seq(packets[i])) << i;
    EXPECT_EQ(120, rtpsend_util::Pt(packets[i]));
    EXPECT_EQ(i < 3 ? 96 : 121, packets[i][12]) << i;  // RED block payload type
  }
  // Media meter: the RED lengths; FEC meter: the FEC packets.
  rig.clock.AdvanceTimeMilliseconds(1000);
  rig.sender.ProcessBitrate();
  // Three packets of 1014 bytes within the one second just advanced make 24336 bits per second.
  // The RTP and RED headers count towards the rate.
  EXPECT_EQ(3u * 1014u * 8u, rig.sender.VideoRateLast());
  uint32_t fec_bytes = 0;
  for (size_t i = 3; i < 6; ++i) fec_bytes += static_cast<uint32_t>(packets[i].size());
  EXPECT_EQ(fec_bytes * 8u, rig.sender.FecRateLast());

  // FEC packets are resent only with flag 1 of the settings.
  rig.transport.Clear();
  // 503 is the first FEC packet and 500 the first media packet. Only the latter comes back, byte
  // for byte as first sent.
  rig.sender.OnReceivedNack({503, 500}, 0);
  ASSERT_EQ(1u, rig.transport.Count());
  EXPECT_EQ(packets[0], rig.transport.Packets()[0]);
  ASSERT_EQ(0, rig.sender.SetSelectiveRetransmissions(RTPSenderVideo::kRetransmitFecPackets |
                                                       RTPSenderVideo::kRetransmitBaseLayer));
  // The second frame goes out under the new setting and takes numbers 506 to 511, so its first FEC
  // packet is 509, the one asked for below.
  ASSERT_EQ(0, rig.Send(kVideoFrameKey, 96, frame));
  rig.transport.Clear();
  rig.clock.AdvanceTimeMilliseconds(2000);
  rig.sender.OnReceivedNack({509}, 0);
  ASSERT_EQ(1u, rig.transport.Count());
  EXPECT_EQ(121, rig.transport.Packets()[0][12]);

  bool enabled = false;
  uint8_t red = 0;
  uint8_t fec = 0;
  ASSERT_EQ(0, rig.sender.GenericFECStatus(&enabled, &red, &fec));
  EXPECT_TRUE(enabled);
  EXPECT_EQ(120, red);
  EXPECT_EQ(121, fec);
  EXPECT_EQ(19, rig.video()->FecPacketOverhead());
  ASSERT_EQ(0, rig.sender.SetGenericFECStatus(false, 0, 0));
  EXPECT_EQ(0, rig.video()->FecPacketOverhead());
}

// Which VP8 packets are stored for resending and which are protected.
TEST(RtpSendVideoVp8, StorageAndProtectionByTemporalLayer) {
  // Resending follows the settings flag of the packet's own layer, while protection depends on the
  // layer alone: layer 0 is protected even with no flag set, layer 1 is not even when it is
  // resent. A frame without a layer (-1) is both resent and protected, although its settings are
  // 0.
  const struct Case {
    int8_t tid;
    uint8_t settings;
    bool resent;
    bool protected_by_fec;
  } cases[] = {
      {0, RTPSenderVideo::kRetransmitBaseLayer, true, true},
      {0, 0, false, true},
      {1, RTPSenderVideo::kRetransmitBaseLayer, false, false},
      {1, RTPSenderVideo::kRetransmitHigherLayers, true, false},
      {-1, 0, true, true},
  };
  for (const Case& c : cases) {
    for (bool standard : {false, true}) {
      Rig rig;
      rig.sender.SetRtxStandardForm(standard);
      ASSERT_EQ(0, rig.sender.SetSelectiveRetransmissions(c.settings));
      ASSERT_EQ(0, rig.sender.SetGenericFECStatus(true, 120, 121));
      FecProtectionParams params;
      params.fec_rate = 255;
      ASSERT_EQ(0, rig.sender.SetFecParameters(&params, &params));
      Vp8Header vp8;
      vp8.pictureId = 5;
      vp8.tid = c.tid;
      // In the VP8 payload descriptor this index goes together with a temporal layer, so the case
      // without a layer leaves it unset.
      if (c.tid >= 0) vp8.layerZeroPicIdx = 1;
      ASSERT_EQ(0, rig.Send(kVideoFrameDelta, 100, rtpsend_util::Pattern(400, 3), &vp8));
      const size_t media = 1;
      // 400 bytes fit in one media packet, so a second packet can only be FEC. The layer is cast
      // to int in the message because an int8_t would print as a character.
      ASSERT_EQ(c.protected_by_fec ? media + 1 : media, rig.transport.Count()) << int(c.tid) << standard;
      rig.transport.Clear();
      // 500 is the media packet, the first number the rig hands out.
      rig.sender.OnReceivedNack({500}, 0);
      EXPECT_EQ(c.resent ? 1u : 0u, rig.transport.Count()) << int(c.tid) << standard;
    }
  }
}

// The system's own VP8 form: queued RTCP packets ride one per RTP packet;
// the payload room of the whole frame is 266 bytes smaller.
TEST(RtpSendVideoVp8, QuorFormCarriesQueuedRtcpPackets) {
  Rig rig;
  const Bytes rtcp52 = rtpsend_util::Pattern(52, 7);
  const Bytes rtcp28 = rtpsend_util::Pattern(28, 8);
  // Both packets have to be queued before the frame is sent. They are taken in order: the 52-byte
  // one rides in the first RTP packet and the 28-byte one in the second.
  ASSERT_EQ(52, rig.sender.SendRTCPByRtpQuor(rtcp52.data(), 52));
  ASSERT_EQ(28, rig.sender.SendRTCPByRtpQuor(rtcp28.data(), 28));
  Vp8Header vp8;
  vp8.pictureId = 300;
  const Bytes frame = rtpsend_util::Pattern(3000, 4);
  ASSERT_EQ(0, rig.Send(kVideoFrameKey, 100, frame, &vp8));
  const int room = 1228 - 266;
  // A second packetizer, given the same frame, header and room of 962 bytes, supplies the expected
  // packet count and descriptor length. 3000 bytes need at least four such packets, so there are
  // packets left over that carry no RTCP.
  RtpFormatVp8 reference(frame.data(), 3000, vp8, room);
  const std::vector<Bytes> packets = rig.transport.Packets();
  ASSERT_EQ(static_cast<size_t>(reference.NumPackets()), packets.size());
  ASSERT_GE(packets.size(), 3u);
  EXPECT_EQ(0, rig.sender.RtcpQueueCount());

  const Bytes& p0 = packets[0];
  // 0x90 is version 2 with the extension bit set; a packet without an extension starts with 0x80.
  EXPECT_EQ(0x90, p0[0]);
  // Profile 0x1000, then the length in 32-bit words, then element id 101 and its data length. The
  // 2 element bytes and 52 data bytes make 54, padded to 56, which is 14 words. In the next packet
  // 2 + 28 = 30 is padded to 32, which is 8 words.
  EXPECT_EQ(Bytes({0x10, 0x00, 0x00, 14, 101, 52}), Bytes(p0.begin() + 12, p0.begin() + 18));
  EXPECT_EQ(rtcp52, Bytes(p0.begin() + 18, p0.begin() + 70));
  // The two padding bytes that fill the last word; the VP8 descriptor starts at offset 72.
  EXPECT_EQ(Bytes({0, 0}), Bytes(p0.begin() + 70, p0.begin() + 72));
  const Bytes& p1 = packets[1];
  EXPECT_EQ(Bytes({0x10, 0x00, 0x00, 8, 101, 28}), Bytes(p1.begin() + 12, p1.begin() + 18));
  EXPECT_EQ(rtcp28, Bytes(p1.begin() + 18, p1.begin() + 46));
  EXPECT_EQ(0x80, packets[2][0]);  // no extension

  // Reassembled payloads equal the frame, each packet within its room.
  Bytes joined;
  RtpExtensionMap map;
  // The parser needs the id in its map to recognise the element as RTCP; 101 is the id the sender
  // wrote above.
  map.Register(kRtpExtensionRtcp, 101);
  for (size_t i = 0; i < packets.size(); ++i) {
    const RtpHeader header = rtpsend_util::Parse(packets[i], &map);
    EXPECT_EQ(i < 2, header.extension.rtcp.present);
    const size_t payload = packets[i].size() - header.headerLength;
    EXPECT_LE(payload, static_cast<size_t>(room));
    EXPECT_LE(packets[i].size(), 1272u);
    const size_t descriptor = reference.DescriptorLength();
    // The parsed header length includes the extension, so skipping it and the VP8 descriptor
    // leaves frame bytes only. A lost, repeated or reordered piece would make the joined bytes
    // differ from the frame.
    joined.insert(joined.end(), packets[i].begin() + header.headerLength + descriptor, packets[i].end());
    EXPECT_EQ(i + 1 == packets.size(), rtpsend_util::Marker(packets[i]));
  }
  EXPECT_EQ(frame, joined);
  EXPECT_EQ(rtcp52, rtpsend_util::Parse(packets[0], &map).extension.rtcp.data);
}

TEST(RtpSendVideoVp8, EmptyQueueLeavesFullRoomAndNoExtension) {
  for (bool standard : {false, true}) {
    Rig rig;
    rig.sender.SetRtxStandardForm(standard);
    Vp8Header vp8;
    const Bytes frame = rtpsend_util::Pattern(3000, 5);
    ASSERT_EQ(0, rig.Send(kVideoFrameDelta, 100, frame, &vp8));
    // With nothing queued the 266 bytes are not held back: the system's own form has its full
    // 1228, and the standard form has 32 more.
    const int room = standard ? 1260 : 1228;
    RtpFormatVp8 reference(frame.data(), 3000, vp8, room);
    const std::vector<Bytes> packets = rig.transport.Packets();
    ASSERT_EQ(static_cast<size_t>(reference.NumPackets()), packets.size());
    for (const Bytes& p : packets) {
      EXPECT_EQ(0x80, p[0]);
      EXPECT_LE(p.size() - 12, static_cast<size_t>(room));
    }
    // A missing VP8 header is refused.
    EXPECT_EQ(-1, rig.Send(kVideoFrameDelta, 100, frame, nullptr));
  }
}

TEST(RtpSendVideo, IntraRequestAndEmptyFrame) {
  Rig rig;
  EXPECT_EQ(0, rig.sender.SendRtpIntraRequest());
  ASSERT_EQ(1u, rig.transport.Count());
  // Version 2, packet type 192, a length of 1 (32-bit words minus one, so 8 bytes in all) and the
  // sender's SSRC. Although this is an RTCP message it leaves through SendPacket, the only call
  // whose packets the transport keeps.
  EXPECT_EQ(Bytes({0x80, 0xC0, 0x00, 0x01, 0x11, 0x22, 0x33, 0x44}), rig.transport.Packets()[0]);
  // A frame without bytes fails; nothing was stored.
  EXPECT_EQ(-1, rig.Send(kVideoFrameKey, 96, Bytes()));
  // The one packet is still the intra request from above.
  EXPECT_EQ(1u, rig.transport.Count());
  // Audio-only operations answer -1 on a video sender.
  EXPECT_EQ(-1, rig.sender.SendTelephoneEventOutband(1, 100, 0));
  EXPECT_EQ(-1, rig.sender.SetAudioPacketSize(160));
  EXPECT_EQ(-1, rig.sender.SetSendREDPayloadType(127));
}

TEST(RtpSendVideo, FailedGenericPacketStopsTheFrame) {
  Rig rig;
  rig.transport.SetFail(true);
  EXPECT_EQ(-1, rig.Send(kVideoFrameKey, 96, rtpsend_util::Pattern(3000, 1)));
  // The number is taken when the header is built and is not given back when the send fails. Trying
  // the other two packets as well would have moved it from 500 to 503.
  EXPECT_EQ(501, rig.sender.SequenceNumber());  // one header built, then stopped
}

// ---- H.264 and H.265 through the packetizer interface ----

// Cuts a frame into packets of at most 1000 bytes, each sent through the
// RTP sender and the video sender as the packetizers do.
class TestFrameSender : public RtpH264FrameSender, public RtpH265FrameSender {
 public:
  // The pointers are borrowed. `modes` points into the factory, because the test never gets hold
  // of the frame sender itself and reads the mode there.
  TestFrameSender(RtpSenderInterface* rtp, RTPSenderVideo* video, int* modes) : rtp_(rtp), video_(video), modes_(modes) {}
  int32_t SetH264PacketizationMode(int32_t mode) override {
    *modes_ = mode;
    return 0;
  }
  // The H.264 and H.265 entry points differ only in their information type, so both pass on just
  // whether one was given and share Send().
  int32_t SendH264(FrameType, int8_t pt, uint32_t ts, int64_t ms, const uint8_t* data, uint32_t size,
                   const uint16_t*, H264Information* info) override {
    return Send(pt, ts, ms, data, size, info != nullptr);
  }
  int32_t SendH265(FrameType, int8_t pt, uint32_t ts, int64_t ms, const uint8_t* data, uint32_t size,
                   const uint16_t*, H265Information* info) override {
    return Send(pt, ts, ms, data, size, info != nullptr);
  }

 private:
  int32_t Send(int8_t pt, uint32_t ts, int64_t ms, const uint8_t* data, uint32_t size, bool have_info) {
    // A missing information object fails the frame before a header is built, so no sequence number
    // is used up.
    if (!have_info) return -1;
    int32_t result = 0;
    // 2500 bytes go out as 1000, 1000 and 500. A size of zero skips the loop and returns 0.
    for (uint32_t done = 0; done < size;) {
      const uint32_t n = size - done < 1000 ? size - done : 1000;
      uint8_t buffer[IP_PACKET_SIZE];
      // The marker is worked out before `done` moves on, so it is set on the packet whose bytes
      // reach the end of the frame. The returned header length is also the offset at which the
      // payload is copied in.
      const int32_t header = rtp_->BuildRTPheader(buffer, pt, done + n == size, ts, ms, true);
      memcpy(buffer + header, data + done, n);
      if (video_->SendPacket(buffer, static_cast<uint16_t>(n), static_cast<uint16_t>(header), ts, ms,
                             kStorageRetransmit, true) != 0) {
        // The failure is remembered but the loop goes on, so the remaining packets are still
        // tried. The generic path differs: it stops at its first failed packet.
        result = -1;
      }
      done += n;
    }
    return result;
  }
  RtpSenderInterface* rtp_;
  RTPSenderVideo* video_;
  int* modes_;
};

// One class serves both codecs, since its single Reset() overrides the one in each base. It counts
// into the factory, where the test can read the number after handing the object over.
class TestInfo : public H264Information, public H265Information {
 public:
  explicit TestInfo(int* resets) : resets_(resets) {}
  void Reset() override { ++*resets_; }

 private:
  int* resets_;
};

// Hands out the test objects and counts them. The objects keep pointers to `mode` and `resets`, so
// the factory has to stay in place while they are in use.
class TestFactory : public RtpH26xPacketizerFactory {
 public:
  std::unique_ptr<RtpH264FrameSender> CreateH264FrameSender(RtpSenderInterface* rtp, RTPSenderVideo* video) override {
    ++senders;
    return std::make_unique<TestFrameSender>(rtp, video, &mode);
  }
  std::unique_ptr<H264Information> CreateH264Information(bool flag) override {
    EXPECT_FALSE(flag);
    ++infos;
    return std::make_unique<TestInfo>(&resets);
  }
  std::unique_ptr<RtpH265FrameSender> CreateH265FrameSender(RtpSenderInterface* rtp, RTPSenderVideo* video) override {
    ++senders;
    return std::make_unique<TestFrameSender>(rtp, video, &mode);
  }
  std::unique_ptr<H265Information> CreateH265Information(bool flag) override {
    EXPECT_FALSE(flag);
    ++infos;
    return std::make_unique<TestInfo>(&resets);
  }
  int senders = 0;
  int infos = 0;
  int resets = 0;
  int mode = 0;
};

TEST(RtpSendVideoH26x, FramesGoThroughThePacketizer) {
  for (int8_t pt : {102, 104}) {
    Rig rig;
    TestFactory factory;
    rig.video()->SetH26xPacketizerFactory(&factory);
    const Bytes frame = rtpsend_util::Pattern(2500, 6);
    ASSERT_EQ(0, rig.Send(kVideoFrameKey, pt, frame));
    ASSERT_EQ(0, rig.Send(kVideoFrameDelta, pt, frame));
    // Two frames of 2500 bytes at three packets each.
    EXPECT_EQ(6u, rig.transport.Count());
    EXPECT_EQ(2, factory.senders);  // one per frame
    EXPECT_EQ(1, factory.infos);    // made once, reset after
    EXPECT_EQ(1, factory.resets);
    // Only SetH264PacketizationMode writes the mode, so it stays at its initial 0 for H.265.
    EXPECT_EQ(pt == 102 ? 3 : 0, factory.mode);
  }
}

// A frame whose packets could not all be sent reports the failure.
TEST(RtpSendVideoH26x, UnsentPacketsFailTheFrame) {
  for (int8_t pt : {102, 104}) {
    Rig rig;
    TestFactory factory;
    rig.video()->SetH26xPacketizerFactory(&factory);
    rig.transport.SetFail(true);
    EXPECT_EQ(-1, rig.Send(kVideoFrameKey, pt, rtpsend_util::Pattern(2500, 6)));
    // Once the transport works again the same sender succeeds, so a failed frame leaves nothing
    // behind that blocks the next one.
    rig.transport.SetFail(false);
    EXPECT_EQ(0, rig.Send(kVideoFrameKey, pt, rtpsend_util::Pattern(2500, 6)));
  }
  // Without a packetizer such frames cannot be sent.
  Rig rig;
  EXPECT_EQ(-1, rig.Send(kVideoFrameKey, 102, rtpsend_util::Pattern(100, 6)));
  EXPECT_EQ(0u, rig.transport.Count());
}

}  // namespace rtpsend_video_test
