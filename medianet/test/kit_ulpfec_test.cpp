// ULPFEC (RFC 5109) with RED (RFC 2198): FEC payloads against vectors worked
// out by hand, recovery of lost packets through the receiver, the 48-bit
// mask, RED wrapping both ways, and malformed peer input.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <span>
#include <vector>

#include "kit/forward_error_correction.h"
#include "kit/producer_fec.h"
#include "kit/receiver_fec.h"
#include "testing/lossy_relay.h"
#include "udp_test_util.h"

namespace kit_ulpfec_test {

using webrtc::FecProtectionParams;
using webrtc::FecRtpHeader;
using webrtc::ForwardErrorCorrection;
using webrtc::ProducerFec;
using webrtc::ReceiverFEC;
using webrtc::RedPacket;
using Bytes = std::vector<uint8_t>;

constexpr int kRedPt = 116;
constexpr int kFecPt = 117;

// A plain RTP packet: version 2, no CSRC unless given.
Bytes MediaPacket(uint16_t seq, uint32_t ts, bool marker, const Bytes& payload, uint8_t pt = 96) {
  Bytes p = {0x80,
             static_cast<uint8_t>((marker ? 0x80 : 0) | pt),
             static_cast<uint8_t>(seq >> 8),
             static_cast<uint8_t>(seq),
             static_cast<uint8_t>(ts >> 24),
             static_cast<uint8_t>(ts >> 16),
             static_cast<uint8_t>(ts >> 8),
             static_cast<uint8_t>(ts),
             0x12,
             0x34,
             0x56,
             0x78};
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

std::vector<std::span<const uint8_t>> Spans(const std::vector<Bytes>& packets) {
  std::vector<std::span<const uint8_t>> s;
  for (const auto& p : packets) s.emplace_back(p.data(), p.size());
  return s;
}

// The three packets of the hand-made vector: PT 96, SSRC 0x12345678.
//   A  seq 100, ts 3000, payload 01 02 03
//   B  seq 101, ts 3000, marker, payload 10 20
//   C  seq 102, ts 4000, one CSRC AA BB CC DD, payload FF
std::vector<Bytes> HandPackets() {
  Bytes c = MediaPacket(102, 4000, false, {0xAA, 0xBB, 0xCC, 0xDD, 0xFF});
  c[0] = 0x81;  // CC = 1: the first four payload bytes above are the CSRC
  return {MediaPacket(100, 3000, false, {0x01, 0x02, 0x03}),
          MediaPacket(101, 3000, true, {0x10, 0x20}), c};
}

// Their FEC payload, field by field (RFC 5109 sections 7.3 and 7.4):
//   byte 0   E 0, L 0, P X CC recovery = (80 ^ 80 ^ 81) & 3F = 01
//   byte 1   M PT recovery = 60 ^ E0 ^ 60 = E0
//   SN base  0064
//   TS rec.  00000BB8 ^ 00000BB8 ^ 00000FA0 = 00000FA0
//   length   3 ^ 2 ^ 5 = 0004
//   level 0  protection length 5 (the longest, C), mask E000 (100..102)
//   payload  01 02 03 00 00 ^ 10 20 00 00 00 ^ AA BB CC DD FF
//            = BB 99 CF DD FF
const Bytes kHandFec = {0x01, 0xE0, 0x00, 0x64, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0x04,
                        0x00, 0x05, 0xE0, 0x00, 0xBB, 0x99, 0xCF, 0xDD, 0xFF};

// Protection factor giving one FEC packet for three media packets.
constexpr int kOneOfThree = 85;

struct Delivered {
  FecRtpHeader header;
  Bytes payload;
};

class Sink : public webrtc::FecRecoveredPacketSink {
 public:
  int32_t OnFecRecoveredPacket(const FecRtpHeader& header, const uint8_t* payload,
                               uint16_t payload_length) override {
    got.push_back({header, Bytes(payload, payload + payload_length)});
    return result;
  }
  const Delivered* Find(uint16_t seq) const {
    for (const auto& d : got) {
      if (d.header.sequenceNumber == seq) return &d;
    }
    return nullptr;
  }
  std::vector<Delivered> got;
  int32_t result = 0;
};

// A RED packet with one block: the packet's header (12 bytes here), the RED
// header byte, the block.
Bytes RedWrap(const Bytes& header12, uint8_t block_pt, const Bytes& block) {
  Bytes r(header12.begin(), header12.begin() + 12);
  r[1] = static_cast<uint8_t>((r[1] & 0x80) | kRedPt);
  r.push_back(block_pt);
  r.insert(r.end(), block.begin(), block.end());
  return r;
}

// Feeds one RED packet (parsed as the RTP receiver would) and processes it.
int32_t Feed(ReceiverFEC& rx, const Bytes& red, bool* is_fec = nullptr) {
  FecRtpHeader h;
  if (!webrtc::ParseFecRtpHeader(red.data(), red.size(), &h)) return -2;
  bool fec = false;
  const auto payload_length = static_cast<uint16_t>(red.size() - h.headerLength - h.paddingLength);
  int32_t r = rx.AddReceivedFECPacket(h, red.data(), payload_length, fec);
  if (is_fec != nullptr) *is_fec = fec;
  if (r != 0) return r;
  return rx.ProcessReceivedFEC();
}

// The RED form of a media packet as the producer builds it.
Bytes RedOf(const Bytes& media, size_t header_length = 12) {
  auto red = ProducerFec::BuildRedPacket(media.data(), media.size() - header_length, header_length,
                                         kRedPt);
  return Bytes(red->data(), red->data() + red->length());
}

Bytes RedFec(const Bytes& last_media, uint16_t seq, const Bytes& fec_payload) {
  Bytes header(last_media.begin(), last_media.begin() + 12);
  header[0] &= 0xF0;  // FEC packet: no CSRC in these tests
  header[1] &= 0x7F;
  header[2] = static_cast<uint8_t>(seq >> 8);
  header[3] = static_cast<uint8_t>(seq);
  return RedWrap(header, kFecPt, fec_payload);
}

std::vector<Bytes> Generate(const std::vector<Bytes>& media, int factor) {
  ForwardErrorCorrection fec(1);
  std::vector<Bytes> out;
  EXPECT_EQ(0, fec.GenerateFEC(Spans(media), factor, webrtc::kFecMaskRandom, &out));
  return out;
}

TEST(KitUlpfec, HandMadeFecPayloadOfThreePackets) {
  const std::vector<Bytes> out = Generate(HandPackets(), kOneOfThree);
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(kHandFec, out[0]);
  EXPECT_EQ(18u, ForwardErrorCorrection::PacketOverhead());
}

TEST(KitUlpfec, NumberOfFecPacketsFollowsTheProtectionFactor) {
  struct Case {
    int media, factor, fec;
  } cases[] = {{3, 0, 0},    {3, 85, 1},  {3, 255, 3}, {10, 26, 1},
               {10, 128, 5}, {1, 127, 0}, {1, 128, 1}, {48, 255, 48}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.fec, ForwardErrorCorrection::NumFecPackets(c.media, c.factor))
        << c.media << " packets at " << c.factor;
  }
}

TEST(KitUlpfec, EachSingleLossOfTheGroupIsRecovered) {
  const std::vector<Bytes> media = HandPackets();
  for (size_t lost = 0; lost < media.size(); ++lost) {
    for (bool fec_first : {false, true}) {
      SCOPED_TRACE(testing::Message() << "lost " << lost << (fec_first ? ", FEC first" : ""));
      Sink sink;
      ReceiverFEC rx(7, &sink);
      rx.SetPayloadTypeFEC(kFecPt);
      const Bytes fec = RedFec(media.back(), 103, kHandFec);
      bool is_fec = false;
      if (fec_first) {
        ASSERT_EQ(0, Feed(rx, fec, &is_fec));
        EXPECT_TRUE(is_fec);
      }
      for (size_t i = 0; i < media.size(); ++i) {
        if (i == lost) continue;
        ASSERT_EQ(0, Feed(rx, RedOf(media[i], i == 2 ? 16 : 12), &is_fec));
        EXPECT_FALSE(is_fec);
      }
      if (!fec_first) {
        ASSERT_EQ(0, Feed(rx, fec));
      }
      ASSERT_EQ(3u, sink.got.size());
      const Bytes& want = media[lost];
      const Delivered* d = sink.Find(static_cast<uint16_t>(100 + lost));
      ASSERT_NE(nullptr, d);
      FecRtpHeader wh;
      ASSERT_TRUE(webrtc::ParseFecRtpHeader(want.data(), want.size(), &wh));
      EXPECT_EQ(wh.markerBit, d->header.markerBit);
      EXPECT_EQ(96, d->header.payloadType);
      EXPECT_EQ(wh.timestamp, d->header.timestamp);
      EXPECT_EQ(0x12345678u, d->header.ssrc);
      EXPECT_EQ(wh.numCsrcs, d->header.numCsrcs);
      EXPECT_EQ(wh.headerLength, d->header.headerLength);
      if (wh.numCsrcs == 1) {
        EXPECT_EQ(0xAABBCCDDu, d->header.csrcs[0]);
      }
      EXPECT_EQ(Bytes(want.begin() + wh.headerLength, want.end()), d->payload);
    }
  }
}

TEST(KitUlpfec, TwoFecPacketsInterleaveAndRecoverABurstOfTwo) {
  std::vector<Bytes> media;
  for (uint16_t i = 0; i < 4; ++i) {
    media.push_back(MediaPacket(static_cast<uint16_t>(65534 + i), 9000, i == 3,
                                Bytes(static_cast<size_t>(5 + i), static_cast<uint8_t>(i * 17))));
  }
  const std::vector<Bytes> out = Generate(media, 128);  // 4 * 128 / 255 -> 2
  ASSERT_EQ(2u, out.size());
  // FEC 0 protects 65534 and 0 (base 65534, mask bits 0 and 2); FEC 1 65535
  // and 1: the sequence wraps inside the group.
  EXPECT_EQ(Bytes({0xFF, 0xFE}), Bytes(out[0].begin() + 2, out[0].begin() + 4));
  EXPECT_EQ(Bytes({0xA0, 0x00}), Bytes(out[0].begin() + 12, out[0].begin() + 14));
  EXPECT_EQ(Bytes({0xFF, 0xFF}), Bytes(out[1].begin() + 2, out[1].begin() + 4));
  EXPECT_EQ(Bytes({0xA0, 0x00}), Bytes(out[1].begin() + 12, out[1].begin() + 14));

  Sink sink;
  ReceiverFEC rx(7, &sink);
  rx.SetPayloadTypeFEC(kFecPt);
  ASSERT_EQ(0, Feed(rx, RedOf(media[0])));
  ASSERT_EQ(0, Feed(rx, RedOf(media[3])));  // 65535 and 0 lost
  ASSERT_EQ(0, Feed(rx, RedFec(media[3], 2, out[0])));
  ASSERT_EQ(0, Feed(rx, RedFec(media[3], 3, out[1])));
  ASSERT_EQ(4u, sink.got.size());
  for (uint16_t seq : {uint16_t{65535}, uint16_t{0}}) {
    const Delivered* d = sink.Find(seq);
    ASSERT_NE(nullptr, d) << seq;
    const Bytes& want = media[static_cast<uint16_t>(seq - 65534)];
    EXPECT_EQ(Bytes(want.begin() + 12, want.end()), d->payload);
  }
  EXPECT_EQ(0u, rx.NumStoredFecPackets());
}

TEST(KitUlpfec, GroupOverSixteenPacketsUsesTheLongMask) {
  std::vector<Bytes> media;
  for (uint16_t i = 0; i < 20; ++i) {
    media.push_back(MediaPacket(static_cast<uint16_t>(500 + i), 100, i == 19,
                                Bytes(10, static_cast<uint8_t>(0x30 + i))));
  }
  const std::vector<Bytes> out = Generate(media, 13);  // 20 * 13 / 255 -> 1
  ASSERT_EQ(1u, out.size());
  const Bytes& f = out[0];
  ASSERT_EQ(18u + 10u, f.size());
  EXPECT_EQ(0x40, f[0] & 0xC0);  // E 0, L 1
  EXPECT_EQ(Bytes({0x00, 0x0A, 0xFF, 0xFF, 0xF0, 0x00, 0x00, 0x00}),
            Bytes(f.begin() + 10, f.begin() + 18));  // length 10, 20 mask bits

  // A short group (16 packets, span 16) keeps the 16-bit mask.
  const std::vector<Bytes> short_out =
      Generate(std::vector<Bytes>(media.begin(), media.begin() + 16), 16);
  ASSERT_EQ(1u, short_out.size());
  EXPECT_EQ(0x00, short_out[0][0] & 0xC0);
  EXPECT_EQ(14u + 10u, short_out[0].size());

  Sink sink;
  ReceiverFEC rx(7, &sink);
  rx.SetPayloadTypeFEC(kFecPt);
  for (size_t i = 0; i < media.size(); ++i) {
    if (i != 18) {
      ASSERT_EQ(0, Feed(rx, RedOf(media[i])));
    }
  }
  ASSERT_EQ(0, Feed(rx, RedFec(media.back(), 520, f)));
  const Delivered* d = sink.Find(518);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(Bytes(media[18].begin() + 12, media[18].end()), d->payload);
}

TEST(KitUlpfec, GroupsTheEncoderRefuses) {
  ForwardErrorCorrection fec(1);
  std::vector<Bytes> out;
  const Bytes a = MediaPacket(10, 0, false, {1});
  const Bytes far = MediaPacket(58, 0, false, {1});  // span 49
  const Bytes shortp(11, 0x80);
  struct Case {
    const char* what;
    std::vector<Bytes> media;
    int factor;
  } cases[] = {
      {"empty group", {}, 128},
      {"packet under 12 bytes", {a, shortp}, 128},
      {"same sequence twice", {a, a}, 128},
      {"sequence going back", {MediaPacket(11, 0, false, {1}), a}, 128},
      {"span of 49", {a, far}, 128},
      {"factor above 255", {a}, 256},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(-1, fec.GenerateFEC(Spans(c.media), c.factor, webrtc::kFecMaskRandom, &out))
        << c.what;
  }
  EXPECT_EQ(-1, fec.GenerateFEC(Spans({a}), 128, static_cast<webrtc::FecMaskType>(1), &out));
  EXPECT_TRUE(out.empty());
}

TEST(KitUlpfec, RedPacketOfTheProducerRoundTripsThroughTheReceiver) {
  Bytes media = MediaPacket(0x1234, 0xCAFEBABE, true, {0xDE, 0xAD, 0xBE, 0xEF}, 100);
  auto red = ProducerFec::BuildRedPacket(media.data(), 4, 12, kRedPt);
  ASSERT_NE(nullptr, red);
  Bytes expected = media;
  expected[1] = 0x80 | kRedPt;                  // marker kept, RED payload type
  expected.insert(expected.begin() + 12, 100);  // RFC 2198 header: F 0, PT 100
  EXPECT_EQ(expected, Bytes(red->data(), red->data() + red->length()));

  Sink sink;
  ReceiverFEC rx(7, &sink);
  rx.SetPayloadTypeFEC(kFecPt);
  bool is_fec = true;
  ASSERT_EQ(0, Feed(rx, Bytes(red->data(), red->data() + red->length()), &is_fec));
  EXPECT_FALSE(is_fec);
  ASSERT_EQ(1u, sink.got.size());
  EXPECT_EQ(100, sink.got[0].header.payloadType);
  EXPECT_TRUE(sink.got[0].header.markerBit);
  EXPECT_EQ(0x1234, sink.got[0].header.sequenceNumber);
  EXPECT_EQ(0xCAFEBABEu, sink.got[0].header.timestamp);
  EXPECT_EQ(Bytes({0xDE, 0xAD, 0xBE, 0xEF}), sink.got[0].payload);

  // The same packet again is not handed on twice.
  ASSERT_EQ(0, Feed(rx, Bytes(red->data(), red->data() + red->length())));
  EXPECT_EQ(1u, sink.got.size());

  EXPECT_EQ(nullptr, ProducerFec::BuildRedPacket(media.data(), 4, 11, kRedPt));
  EXPECT_EQ(nullptr, ProducerFec::BuildRedPacket(media.data(), 4, 12, 128));
}

TEST(KitUlpfec, ReceiverPassesOverRedundantBlocks) {
  // RFC 2198 with one redundant block of 2 bytes (F 1, PT 99, offset 160,
  // length 2), then the primary block header (F 0, PT 96).
  Bytes red = MediaPacket(40, 1000, false, {});
  red[1] = kRedPt;
  const Bytes body = {0x80 | 99, 0x02, 0x80, 0x02, 96, 0x11, 0x22, 0x33, 0x44, 0x55};
  red.insert(red.end(), body.begin(), body.end());
  Sink sink;
  ReceiverFEC rx(7, &sink);
  rx.SetPayloadTypeFEC(kFecPt);
  ASSERT_EQ(0, Feed(rx, red));
  ASSERT_EQ(1u, sink.got.size());
  EXPECT_EQ(96, sink.got[0].header.payloadType);
  EXPECT_EQ(Bytes({0x33, 0x44, 0x55}), sink.got[0].payload);
}

TEST(KitUlpfec, ProducerMakesFecAtTheEndOfEachGroup) {
  ForwardErrorCorrection fec(1);
  ProducerFec producer(&fec);
  FecProtectionParams params;
  params.fec_rate = 255;
  params.max_fec_frames = 2;
  producer.SetFecParameters(&params, 0);
  const std::vector<Bytes> media = HandPackets();
  // Frame 1: A, B (marker); frame 2: C (given a marker here).
  Bytes c = media[2];
  c[1] |= 0x80;
  ASSERT_EQ(0, producer.AddRtpPacketAndGenerateFec(media[0].data(), 3, 12));
  ASSERT_EQ(0, producer.AddRtpPacketAndGenerateFec(media[1].data(), 2, 12));
  EXPECT_FALSE(producer.FecAvailable());  // one frame of two
  ASSERT_EQ(0, producer.AddRtpPacketAndGenerateFec(c.data(), 1, 16));
  ASSERT_EQ(3u, producer.NumPendingFecPackets());  // factor 255: one per packet

  // The FEC packet's RED form: C's header (16 bytes: CSRC kept) with the RED
  // payload type, marker clear and the sequence number given; then the RED
  // header byte with the FEC payload type and the FEC payload.
  auto first = producer.GetFecPacket(kRedPt, kFecPt, 103, 16);
  ASSERT_NE(nullptr, first);
  Bytes want(c.begin(), c.begin() + 16);
  want[1] = kRedPt;
  want[2] = 0x00;
  want[3] = 103;
  want.push_back(kFecPt);
  // FEC 0 of 3 protects A alone: P X CC 00, M PT 60, base 100, ts 3000,
  // length 3, protection length 3, mask 8000, payload 01 02 03.
  const Bytes fec_a = {0x00, 0x60, 0x00, 0x64, 0x00, 0x00, 0x0B, 0xB8, 0x00,
                       0x03, 0x00, 0x03, 0x80, 0x00, 0x01, 0x02, 0x03};
  want.insert(want.end(), fec_a.begin(), fec_a.end());
  EXPECT_EQ(want, Bytes(first->data(), first->data() + first->length()));
  EXPECT_EQ(nullptr, producer.GetFecPacket(kRedPt, kFecPt, 104, 12));  // cuts the CSRC
  EXPECT_NE(nullptr, producer.GetFecPacket(kRedPt, kFecPt, 104, 16));
  EXPECT_NE(nullptr, producer.GetFecPacket(kRedPt, kFecPt, 105, 16));
  EXPECT_FALSE(producer.FecAvailable());
  EXPECT_EQ(nullptr, producer.GetFecPacket(kRedPt, kFecPt, 106, 16));
}

TEST(KitUlpfec, FecPacketHeaderKeepsOnlyTheHeaderAskedFor) {
  // A media packet whose header ends in an extension block of one word
  // (header 20 bytes): an FEC packet with a 12-byte header drops the X bit;
  // one with the whole 20 bytes keeps the block.
  Bytes media = MediaPacket(7, 90, true, {0xBE, 0xDE, 0x00, 0x01, 0x10, 0xAA, 0x00, 0x00, 5, 6});
  media[0] = 0x90;
  ForwardErrorCorrection fec(1);
  ProducerFec producer(&fec);
  FecProtectionParams params;
  params.fec_rate = 255;
  producer.SetFecParameters(&params, 0);
  ASSERT_EQ(0, producer.AddRtpPacketAndGenerateFec(media.data(), 2, 20));
  ASSERT_EQ(1u, producer.NumPendingFecPackets());
  EXPECT_EQ(nullptr, producer.GetFecPacket(kRedPt, kFecPt, 8, 21));  // longer than the header
  auto whole = producer.GetFecPacket(kRedPt, kFecPt, 8, 20);
  ASSERT_NE(nullptr, whole);
  EXPECT_EQ(0x90, whole->data()[0]);
  EXPECT_EQ(Bytes(media.begin() + 12, media.begin() + 20),
            Bytes(whole->data() + 12, whole->data() + 20));
  EXPECT_EQ(kFecPt, whole->data()[20]);

  ASSERT_EQ(0, producer.AddRtpPacketAndGenerateFec(media.data(), 2, 20));  // seq 7 again
  ASSERT_EQ(1u, producer.NumPendingFecPackets());
  auto fixed_only = producer.GetFecPacket(kRedPt, kFecPt, 9, 12);
  ASSERT_NE(nullptr, fixed_only);
  EXPECT_EQ(0x80, fixed_only->data()[0]);
  EXPECT_EQ(kRedPt, fixed_only->data()[1]);
  EXPECT_EQ(kFecPt, fixed_only->data()[12]);
  // FEC payload: 14 header bytes and the 10 bytes after the fixed header.
  EXPECT_EQ(12u + 1u + 14u + 10u, fixed_only->length());
}

TEST(KitUlpfec, ProducerGroupLimits) {
  ForwardErrorCorrection fec(1);
  struct Case {
    const char* what;
    int rate;
    std::vector<uint16_t> seqs;  // last one carries the marker
    size_t fec_packets;
  } cases[] = {
      {"rate 0 makes none", 0, {1, 2, 3}, 0},
      {"one frame at 255", 255, {1, 2}, 2},
      // 60 is 50 past 10: the group 10, 11 ends before it; 60 starts one of its own.
      {"span over 48 ends the group", 255, {10, 11, 60}, 3},
      // 5 after 9: the group 8, 9 is dropped; 5 alone is protected.
      {"sequence going back drops the group", 255, {8, 9, 5}, 1},
  };
  for (const auto& c : cases) {
    ProducerFec producer(&fec);
    FecProtectionParams params;
    params.fec_rate = c.rate;
    producer.SetFecParameters(&params, 0);
    for (size_t i = 0; i < c.seqs.size(); ++i) {
      const Bytes p = MediaPacket(c.seqs[i], 0, i + 1 == c.seqs.size(), {1, 2});
      ASSERT_EQ(0, producer.AddRtpPacketAndGenerateFec(p.data(), 2, 12)) << c.what;
    }
    EXPECT_EQ(c.fec_packets, producer.NumPendingFecPackets()) << c.what;
  }
  ProducerFec producer(&fec);
  const Bytes p = MediaPacket(1, 0, true, {1});
  EXPECT_EQ(-1, producer.AddRtpPacketAndGenerateFec(p.data(), 1, 11));
  EXPECT_EQ(-1, producer.AddRtpPacketAndGenerateFec(nullptr, 1, 12));
  EXPECT_EQ(-1, producer.AddRtpPacketAndGenerateFec(p.data(), 1500, 12));
}

TEST(KitUlpfec, ProducerAndReceiverOverALossyRun) {
  // 30 frames of 3 packets, one FEC group per frame at factor 85 (one FEC
  // packet), every frame losing one packet: every loss comes back.
  ForwardErrorCorrection fec(1);
  ProducerFec producer(&fec);
  FecProtectionParams params;
  params.fec_rate = kOneOfThree;
  producer.SetFecParameters(&params, 0);
  Sink sink;
  ReceiverFEC rx(7, &sink);
  rx.SetPayloadTypeFEC(kFecPt);
  uint16_t seq = 65500;
  std::vector<Bytes> sent;
  for (int frame = 0; frame < 30; ++frame) {
    for (int i = 0; i < 3; ++i) {
      const Bytes media = MediaPacket(
          seq++, static_cast<uint32_t>(frame * 3000), i == 2,
          Bytes(static_cast<size_t>(20 + frame + i * 7), static_cast<uint8_t>(frame * 3 + i)));
      sent.push_back(media);
      if (i != frame % 3) {
        ASSERT_EQ(0, Feed(rx, RedOf(media)));
      }
      ASSERT_EQ(0, producer.AddRtpPacketAndGenerateFec(media.data(), media.size() - 12, 12));
    }
    ASSERT_TRUE(producer.FecAvailable());
    auto red = producer.GetFecPacket(kRedPt, kFecPt, seq++, 12);
    ASSERT_NE(nullptr, red);
    ASSERT_EQ(0, Feed(rx, Bytes(red->data(), red->data() + red->length())));
  }
  ASSERT_EQ(sent.size(), sink.got.size());
  for (const Bytes& m : sent) {
    const uint16_t s = static_cast<uint16_t>((m[2] << 8) | m[3]);
    const Delivered* d = sink.Find(s);
    ASSERT_NE(nullptr, d) << s;
    EXPECT_EQ(Bytes(m.begin() + 12, m.end()), d->payload) << s;
  }
  EXPECT_LE(rx.NumStoredMediaPackets(), ReceiverFEC::kStoreWindow);
  EXPECT_EQ(0u, rx.NumStoredFecPackets());
}

// Malformed RED payloads and FEC blocks: each buffer is exactly as long as
// the packet, so that a read past the end would leave it.
TEST(KitUlpfec, MalformedRedAndFecAreRefused) {
  const Bytes fec_ok = kHandFec;
  Bytes e_bit = fec_ok;
  e_bit[0] |= 0x80;
  Bytes zero_mask = fec_ok;
  zero_mask[12] = zero_mask[13] = 0;
  Bytes long_protection = fec_ok;
  long_protection[11] = 6;  // one byte more than follows
  Bytes l_bit_short(fec_ok.begin(), fec_ok.begin() + 16);
  l_bit_short[0] |= 0x40;  // needs 18 header bytes
  l_bit_short[11] = 0;
  struct Case {
    const char* what;
    Bytes red_payload;  // after the 12-byte header
  } cases[] = {
      {"empty RED payload", {}},
      {"redundant block header cut", {0x80 | 99, 0x00, 0x01}},
      {"redundant block header with no primary header", {0x80 | 99, 0x00, 0x00, 0x00}},
      {"redundant block longer than the packet", {0x80 | 99, 0x00, 0x00, 0x05, 96, 1, 2}},
      {"FEC block under 14 bytes", {kFecPt, 0x01, 0xE0, 0x00, 0x64, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"FEC block with the E bit", {}},
      {"FEC block with a zero mask", {}},
      {"FEC protection length past the end", {}},
      {"FEC long mask cut", {}},
  };
  const Bytes* fec_blocks[] = {&e_bit, &zero_mask, &long_protection, &l_bit_short};
  for (size_t i = 0; i < 4; ++i) {
    Bytes& body = cases[5 + i].red_payload;
    body.push_back(kFecPt);
    body.insert(body.end(), fec_blocks[i]->begin(), fec_blocks[i]->end());
  }
  for (const auto& c : cases) {
    Sink sink;
    ReceiverFEC rx(7, &sink);
    rx.SetPayloadTypeFEC(kFecPt);
    Bytes packet = MediaPacket(9, 0, false, {});
    packet[1] = kRedPt;
    packet.insert(packet.end(), c.red_payload.begin(), c.red_payload.end());
    FecRtpHeader h;
    ASSERT_TRUE(webrtc::ParseFecRtpHeader(packet.data(), packet.size(), &h));
    auto exact = std::make_unique<uint8_t[]>(packet.size());
    std::copy(packet.begin(), packet.end(), exact.get());
    bool is_fec = false;
    EXPECT_EQ(-1, rx.AddReceivedFECPacket(h, exact.get(), static_cast<uint16_t>(packet.size() - 12),
                                          is_fec))
        << c.what;
    EXPECT_EQ(0, rx.ProcessReceivedFEC()) << c.what;
    EXPECT_TRUE(sink.got.empty()) << c.what;
  }
  Sink sink;
  ReceiverFEC rx(7, &sink);
  FecRtpHeader h;
  h.headerLength = 11;
  bool is_fec = false;
  const Bytes packet = MediaPacket(1, 0, false, {96, 1});
  EXPECT_EQ(-1, rx.AddReceivedFECPacket(h, packet.data(), 2, is_fec));
  h.headerLength = 12;
  EXPECT_EQ(-1, rx.AddReceivedFECPacket(h, nullptr, 2, is_fec));
}

TEST(KitUlpfec, RtpHeaderReaderStaysInsideThePacket) {
  const Bytes base = MediaPacket(1, 2, false, {9, 9, 9, 9});
  Bytes csrc_cut = base;
  csrc_cut[0] = 0x82;  // two CSRCs, four bytes follow the fixed header
  Bytes ext_cut = base;
  ext_cut[0] = 0x90;
  ext_cut[14] = 0x00;
  ext_cut[15] = 0x01;  // one word of elements: 4 more bytes than there are
  Bytes ext_ok = base;
  ext_ok[0] = 0x90;
  ext_ok[12] = 0xBE;
  ext_ok[13] = 0xDE;
  ext_ok[14] = 0x00;
  ext_ok[15] = 0x00;
  Bytes pad_long = base;
  pad_long[0] = 0xA0;
  pad_long.back() = 5;  // more padding than payload
  Bytes pad_ok = base;
  pad_ok[0] = 0xA0;
  pad_ok.back() = 2;
  Bytes version1 = base;
  version1[0] = 0x40;
  struct Case {
    const char* what;
    Bytes packet;
    bool ok;
    uint16_t header_length;
    uint8_t padding;
  } cases[] = {
      {"plain", base, true, 12, 0},
      {"11 bytes", Bytes(base.begin(), base.begin() + 11), false, 0, 0},
      {"version 1", version1, false, 0, 0},
      {"CSRC list cut", csrc_cut, false, 0, 0},
      {"extension cut", ext_cut, false, 0, 0},
      {"empty extension", ext_ok, true, 16, 0},
      {"padding longer than the payload", pad_long, false, 0, 0},
      {"padding", pad_ok, true, 12, 2},
  };
  for (const auto& c : cases) {
    FecRtpHeader h;
    ASSERT_EQ(c.ok, webrtc::ParseFecRtpHeader(c.packet.data(), c.packet.size(), &h)) << c.what;
    if (c.ok) {
      EXPECT_EQ(c.header_length, h.headerLength) << c.what;
      EXPECT_EQ(c.padding, h.paddingLength) << c.what;
    }
  }
}

TEST(KitUlpfec, RecoveryRefusesBytesThatDoNotAddUp) {
  const std::vector<Bytes> media = HandPackets();
  ForwardErrorCorrection::FecHeader h;
  ASSERT_TRUE(ForwardErrorCorrection::ParseFecHeader(kHandFec.data(), kHandFec.size(), &h));
  EXPECT_EQ((std::vector<uint16_t>{100, 101, 102}),
            ForwardErrorCorrection::ProtectedSequenceNumbers(h));
  Bytes out;
  // A present packet longer than the protection length.
  const Bytes too_long = MediaPacket(100, 3000, false, {1, 2, 3, 4, 5, 6});
  EXPECT_FALSE(ForwardErrorCorrection::RecoverPacket(h, kHandFec.data(), kHandFec.size(),
                                                     Spans({too_long, media[1]}), 102, 1, &out));
  // A rebuilt length beyond the protection length (wrong packet given).
  const Bytes other = MediaPacket(100, 3000, false, {});
  EXPECT_FALSE(ForwardErrorCorrection::RecoverPacket(h, kHandFec.data(), kHandFec.size(),
                                                     Spans({other, media[1]}), 102, 1, &out));
  // The right ones rebuild C exactly.
  ASSERT_TRUE(ForwardErrorCorrection::RecoverPacket(
      h, kHandFec.data(), kHandFec.size(), Spans({media[0], media[1]}), 102, 0x12345678, &out));
  EXPECT_EQ(media[2], out);
}

TEST(KitUlpfec, ReceiverStartsAfreshOnANewSsrcAndDropsOldFec) {
  Sink sink;
  ReceiverFEC rx(7, &sink);
  rx.SetPayloadTypeFEC(kFecPt);
  const std::vector<Bytes> media = HandPackets();
  ASSERT_EQ(0, Feed(rx, RedOf(media[0])));
  ASSERT_EQ(0, Feed(rx, RedFec(media.back(), 103, kHandFec)));  // waits: B and C missing
  EXPECT_EQ(1u, rx.NumStoredFecPackets());
  // A packet of another SSRC: the stored FEC packet and media are gone.
  Bytes other = MediaPacket(104, 5000, false, {7});
  other[8] = 0x99;
  ASSERT_EQ(0, Feed(rx, RedOf(other)));
  EXPECT_EQ(0u, rx.NumStoredFecPackets());
  EXPECT_EQ(1u, rx.NumStoredMediaPackets());

  // Far newer packets of the same SSRC age the FEC packet out.
  ASSERT_EQ(0, Feed(rx, RedFec(other, 105, kHandFec)));
  EXPECT_EQ(1u, rx.NumStoredFecPackets());
  Bytes later = MediaPacket(104 + ReceiverFEC::kStoreWindow, 5000, false, {7});
  later[8] = 0x99;
  ASSERT_EQ(0, Feed(rx, RedOf(later)));
  EXPECT_EQ(0u, rx.NumStoredFecPackets());
  EXPECT_EQ(1u, rx.NumStoredMediaPackets());
}

// Producer to receiver across the seeded relay (reordering and copies of
// its own), one packet of every group lost, and a stream change that
// arrives reordered: a late packet of the first stream after the second
// began, then a copy of a packet of the second that had gone on before it.
// Every media packet is handed on once, equal to the one sent.
TEST(KitUlpfec, EveryPacketIsHandedOnOnceAcrossARelayAndAStreamChange) {
  udp_test_util::RelayedPair path(20270204);
  ASSERT_TRUE(path.relay.ok());
  testing_lossy_relay::Impairment imp;
  imp.reorder = 0.1;
  imp.duplicate = 0.15;
  ASSERT_TRUE(path.Start(imp));
  Sink sink;
  ReceiverFEC rx(7, &sink);
  rx.SetPayloadTypeFEC(kFecPt);
  size_t received = 0, sent = 0;
  auto take = [&](int timeout_ms) {
    for (Bytes d = path.b.Receive(timeout_ms); !d.empty(); d = path.b.Receive(0)) {
      ++received;
      EXPECT_EQ(0, Feed(rx, d));
    }
  };
  auto send = [&](const Bytes& red) {
    path.a.SendTo(path.relay.port_a(), red);
    ++sent;
  };
  std::map<std::pair<uint32_t, uint16_t>, Bytes> sent_media;  // (SSRC, number) -> payload
  Bytes late;                  // the first stream's last packet, held back
  Bytes copy_of_second;        // the second stream's first packet
  for (int stream = 0; stream < 2; ++stream) {
    const uint32_t ssrc = stream == 0 ? 0x12345678u : 0x99AABBCCu;
    ForwardErrorCorrection fec(1);
    ProducerFec producer(&fec);
    FecProtectionParams params;
    params.fec_rate = kOneOfThree;
    producer.SetFecParameters(&params, 0);
    uint16_t seq = stream == 0 ? 65480 : 300;
    for (int frame = 0; frame < 20; ++frame) {
      for (int i = 0; i < 3; ++i) {
        Bytes media = MediaPacket(seq++, static_cast<uint32_t>(frame * 3000), i == 2,
                                  Bytes(static_cast<size_t>(20 + frame + i * 7),
                                        static_cast<uint8_t>(stream * 100 + frame * 3 + i)));
        for (int k = 0; k < 4; ++k) media[8 + k] = static_cast<uint8_t>(ssrc >> (24 - 8 * k));
        sent_media[{ssrc, static_cast<uint16_t>(seq - 1)}] = Bytes(media.begin() + 12, media.end());
        ASSERT_EQ(0, producer.AddRtpPacketAndGenerateFec(media.data(), media.size() - 12, 12));
        if (stream == 0 && frame == 19 && i == 2) {
          late = RedOf(media);
        } else if (i != (frame + stream) % 3) {
          send(RedOf(media));
        }
        if (stream == 1 && frame == 0 && i == 0) copy_of_second = RedOf(media);
      }
      auto red = producer.GetFecPacket(kRedPt, kFecPt, seq++, 12);
      ASSERT_NE(nullptr, red);
      send(Bytes(red->data(), red->data() + red->length()));
      if (stream == 1 && frame == 1) {
        send(late);
        send(copy_of_second);
      }
      path.TakeIn(sent, take);
    }
  }
  path.Finish(sent, received, take);
  const testing_lossy_relay::Counters c = path.relay.counters(testing_lossy_relay::kAtoB);
  EXPECT_GT(c.duplicated, 3u);
  EXPECT_GT(c.reordered, 3u);
  std::map<std::pair<uint32_t, uint16_t>, int> handed;
  for (const Delivered& d : sink.got) {
    const std::pair<uint32_t, uint16_t> key{d.header.ssrc, d.header.sequenceNumber};
    ++handed[key];
    auto it = sent_media.find(key);
    ASSERT_NE(sent_media.end(), it) << "handed on but never sent: " << key.second;
    EXPECT_EQ(it->second, d.payload) << key.second;
  }
  for (const auto& [key, payload] : sent_media) {
    EXPECT_EQ(1, handed[key]) << "SSRC " << key.first << " number " << key.second;
  }
}

TEST(KitUlpfec, OwnersRefusalOfAReceivedPacketIsReported) {
  Sink sink;
  sink.result = -1;
  ReceiverFEC rx(7, &sink);
  rx.SetPayloadTypeFEC(kFecPt);
  const std::vector<Bytes> media = HandPackets();
  EXPECT_EQ(-1, Feed(rx, RedOf(media[0])));
  EXPECT_EQ(-1, Feed(rx, RedOf(media[1])));
  // The FEC packet rebuilds C; its refusal is not the FEC packet's failure.
  EXPECT_EQ(0, Feed(rx, RedFec(media.back(), 103, kHandFec)));
  EXPECT_EQ(3u, sink.got.size());
}

}  // namespace kit_ulpfec_test
