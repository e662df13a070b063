// The H.264 and H.265 packetizers behind the video sender: single NAL unit,
// FU-A and STAP-A packets (RFC 6184), H.265 single and FU packets
// (RFC 7798), the system's header extension (checksum, key-frame and RTCP
// elements), PACSI units (RFC 6190), relay and filler packets, and a failed
// packet inside its frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "modules/rtp_rtcp/source/H264/h26x_packetizer_factory.h"
#include "modules/rtp_rtcp/source/H264/rtp_sender_h264.h"
#include "modules/rtp_rtcp/source/csum_extension_writer.h"
#include "modules/rtp_rtcp/source/h265/rtp_sender_h265.h"
#include "modules/rtp_rtcp/source/rtp_sender.h"
#include "modules/rtp_rtcp/source/rtp_sender_video.h"
#include "rtpsend_test_util.h"

namespace h26x_packetizer_test {

using namespace webrtc;
using rtpsend_util::Bytes;
using rtpsend_util::CaptureTransport;

// A transport that fails one chosen packet (counted from 1).
class FailNthTransport : public CaptureTransport {
 public:
  int SendPacket(int channel, const void* data, int len) override {
    if (++count_ == fail_at) return -1;
    return CaptureTransport::SendPacket(channel, data, len);
  }
  int fail_at = 0;

 private:
  int count_ = 0;
};

struct Rig {
  explicit Rig(bool standard = false, uint16_t max_packet = 1272)
      : clock(1000000 * 1000LL), sender(9, false, &clock, &transport, nullptr, nullptr) {
    EXPECT_EQ(0, sender.RegisterPayload("H264", 106, 90000, 0, 3000));
    EXPECT_EQ(0, sender.RegisterPayload("H265", 108, 90000, 0, 3000));
    sender.SetSendingMediaStatus(true);
    sender.SetSSRC(0x11223344);
    sender.SetSequenceNumber(1000);
    sender.SetRtxStandardForm(standard);
    EXPECT_EQ(0, sender.SetMaxPayloadLength(max_packet, 28));
    sender.video_sender()->SetH26xPacketizerFactory(DefaultH26xPacketizerFactory());
  }
  int32_t Send(FrameType type, int8_t pt, const Bytes& frame, const uint16_t* frame_csum = nullptr) {
    ts += 3000;
    return sender.SendOutgoingData(type, pt, ts, ts / 90, frame.data(), static_cast<uint32_t>(frame.size()),
                                   frame_csum, nullptr, nullptr, nullptr);
  }
  SimulatedClock clock;
  FailNthTransport transport;
  RTPSender sender;
  uint32_t ts = 0;
};

// A NAL unit of `size` bytes (header included) behind a 4-byte start code;
// its body holds no zero byte.
void AppendNal(Bytes& frame, uint8_t header, size_t size, uint8_t seed, bool four = true) {
  if (four) frame.push_back(0);
  frame.insert(frame.end(), {0, 0, 1, header});
  for (size_t i = 1; i < size; ++i) frame.push_back(static_cast<uint8_t>(1 + (seed + i * 7) % 255));
}

size_t PayloadOffset(const Bytes& p) { return rtpsend_util::Parse(p).headerLength; }

// The units carried by a stream of H.264 packets (single, STAP-A, FU-A).
std::vector<Bytes> H264Units(const std::vector<Bytes>& packets) {
  std::vector<Bytes> units;
  Bytes fu;
  for (const Bytes& p : packets) {
    const size_t off = PayloadOffset(p);
    const uint8_t* d = p.data() + off;
    const size_t n = p.size() - off;
    const uint8_t type = d[0] & 0x1F;
    if (type == 28) {
      if (d[1] & 0x80) fu.assign(1, static_cast<uint8_t>((d[0] & 0xE0) | (d[1] & 0x1F)));
      fu.insert(fu.end(), d + 2, d + n);
      if (d[1] & 0x40) units.push_back(fu);
    } else if (type == 24) {
      for (size_t k = 1; k + 2 <= n;) {
        const size_t len = static_cast<size_t>(d[k] << 8 | d[k + 1]);
        units.emplace_back(d + k + 2, d + k + 2 + len);
        k += 2 + len;
      }
    } else {
      units.emplace_back(d, d + n);
    }
  }
  return units;
}

std::vector<Bytes> H265Units(const std::vector<Bytes>& packets) {
  std::vector<Bytes> units;
  Bytes fu;
  for (const Bytes& p : packets) {
    const size_t off = PayloadOffset(p);
    const uint8_t* d = p.data() + off;
    const size_t n = p.size() - off;
    if (((d[0] >> 1) & 0x3F) == 49) {
      if (d[2] & 0x80) fu = {static_cast<uint8_t>((d[0] & 0x81) | ((d[2] & 0x3F) << 1)), d[1]};
      fu.insert(fu.end(), d + 3, d + n);
      if (d[2] & 0x40) units.push_back(fu);
    } else {
      units.emplace_back(d, d + n);
    }
  }
  return units;
}

// The elements of a packet's two-byte-form extension: id -> data.
std::vector<std::pair<uint8_t, Bytes>> Elements(const Bytes& p) {
  std::vector<std::pair<uint8_t, Bytes>> out;
  if ((p[0] & 0x10) == 0) return out;
  const size_t base = 12 + 4 * (p[0] & 0x0F);
  EXPECT_EQ(0x10, p[base]);
  EXPECT_EQ(0x00, p[base + 1]);
  const size_t end = base + 4 + 4 * static_cast<size_t>(p[base + 2] << 8 | p[base + 3]);
  for (size_t k = base + 4; k < end;) {
    if (p[k] == 0) {
      ++k;
      continue;
    }
    out.push_back({p[k], Bytes(p.begin() + k + 2, p.begin() + k + 2 + p[k + 1])});
    k += 2 + p[k + 1];
  }
  return out;
}

// The packet CRC of a packet that carries the checksum element holds.
bool CrcHolds(const Bytes& p) {
  const size_t base = 12;
  for (size_t k = base + 4; k + 1 < p.size(); ++k) {
    if (p[k] == 102) {
      const size_t field = k + 2 + p[k + 1] - 2;
      Bytes copy = p;
      const uint16_t got = static_cast<uint16_t>(p[field] << 8 | p[field + 1]);
      copy[field] = copy[field + 1] = 0;
      return Crc16(0xFFFF, copy.data(), copy.size()) == got;
    }
  }
  return false;
}

TEST(H26xPacketizerH264, FuABoundariesAtMtu1272) {
  // The standard form leaves 1260 payload bytes behind the 12-byte header.
  const struct Case {
    size_t size;
    size_t packets;
  } cases[] = {
      {1259, 1}, {1260, 1}, {1261, 2}, {1271, 2}, {1272, 2}, {1273, 2}, {100000, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Rig rig(true);
    Bytes frame;
    AppendNal(frame, 0x65, c.size, 3);
    ASSERT_EQ(0, rig.Send(kVideoFrameDelta, 106, frame));
    const std::vector<Bytes> packets = rig.transport.Packets();
    ASSERT_EQ(c.packets, packets.size());
    for (size_t k = 0; k < packets.size(); ++k) {
      EXPECT_LE(packets[k].size(), 1272u);
      EXPECT_EQ(k + 1 == packets.size(), rtpsend_util::Marker(packets[k]));
      EXPECT_EQ(static_cast<uint16_t>(1000 + k), rtpsend_util::Seq(packets[k]));
      EXPECT_EQ(0, packets[k][0] & 0x10);  // no extension
      if (packets.size() > 1) {
        EXPECT_EQ(0x60 + 28, packets[k][12]);
        const uint8_t fu = packets[k][13];
        EXPECT_EQ(k == 0 ? 0x85 : (k + 1 == packets.size() ? 0x45 : 0x05), fu);
        if (k + 1 < packets.size()) {
        EXPECT_EQ(1272u, packets[k].size());
      }
      }
    }
    const std::vector<Bytes> units = H264Units(packets);
    ASSERT_EQ(1u, units.size());
    EXPECT_EQ(Bytes(frame.begin() + 4, frame.end()), units[0]);
  }
}

TEST(H26xPacketizerH264, FragmentsOfTheRoom1200Example) {
  Rig rig(true, 1212);  // room 1212 - 12 = 1200
  Bytes frame;
  AppendNal(frame, 0x41, 3000, 9);
  ASSERT_EQ(0, rig.Send(kVideoFrameDelta, 106, frame));
  const std::vector<Bytes> packets = rig.transport.Packets();
  ASSERT_EQ(3u, packets.size());
  EXPECT_EQ(12u + 2 + 1198, packets[0].size());
  EXPECT_EQ(12u + 2 + 1198, packets[1].size());
  EXPECT_EQ(12u + 2 + 603, packets[2].size());
  EXPECT_EQ(Bytes(frame.begin() + 4, frame.end()), H264Units(packets)[0]);
}

// The default (extended) form on a key frame with checksums: every packet
// carries the key-frame element with the frame's first sequence number and
// a valid packet CRC; the first packet also the frame checksum and the
// start-code length.
TEST(H26xPacketizerH264, ExtendedFormKeyFrameElements) {
  Rig rig(false);
  rig.sender.SetCsumStatus(true);
  Bytes frame;
  AppendNal(frame, 0x67, 20, 1);
  AppendNal(frame, 0x68, 6, 2, false);
  AppendNal(frame, 0x65, 5000, 3);
  const uint16_t frame_csum = 0xBEEF;
  ASSERT_EQ(0, rig.Send(kVideoFrameKey, 106, frame, &frame_csum));
  const std::vector<Bytes> packets = rig.transport.Packets();
  ASSERT_GE(packets.size(), 7u);
  for (size_t k = 0; k < packets.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_LE(packets[k].size(), 1272u);
    EXPECT_TRUE(CrcHolds(packets[k]));
    bool key = false, csum = false;
    for (const auto& [id, data] : Elements(packets[k])) {
      if (id == 103) {
        key = true;
        EXPECT_EQ(Bytes({0x03, 0xE8}), data);  // 1000
      }
      if (id == 102) {
        csum = true;
        if (k == 0) {
          EXPECT_EQ(Bytes({0x01, 0x01, 0x02, 0xBE, 0xEF, 0x02, 0x01, 0x04, 0x00, 0x03, 0x02}),
                    Bytes(data.begin(), data.end() - 2));
        } else {
          EXPECT_EQ(5u, data.size());
        }
      }
    }
    EXPECT_TRUE(key);
    EXPECT_TRUE(csum);
  }
  const std::vector<Bytes> units = H264Units(packets);
  ASSERT_EQ(3u, units.size());
  EXPECT_EQ(Bytes(frame.begin() + 4, frame.begin() + 24), units[0]);
  EXPECT_EQ(Bytes(frame.end() - 5000, frame.end()), units[2]);
}

// A unit of exactly room - reservation goes out whole; one byte more is
// fragmented (extended form, checksum on, delta frame: reservation 12).
TEST(H26xPacketizerH264, ReservationBoundary) {
  for (size_t size : {1228u - 12u, 1228u - 11u}) {
    Rig rig(false);
    rig.sender.SetCsumStatus(true);
    Bytes frame;
    AppendNal(frame, 0x41, size, 5);
    ASSERT_EQ(0, rig.Send(kVideoFrameDelta, 106, frame));
    EXPECT_EQ(size == 1216u ? 1u : 2u, rig.transport.Count());
    EXPECT_EQ(Bytes(frame.begin() + 4, frame.end()), H264Units(rig.transport.Packets())[0]);
  }
}

// A packet that cannot be sent fails the frame, but the rest of the frame
// still goes: the remaining fragments of its unit and the units after it.
// The failed packet keeps its sequence number (it is in the history), so
// the receiver sees one gap it can ask for. Only fragments are traced.
TEST(H26xPacketizerH264, FailedPacketLeavesTheRestOfTheFrameGoing) {
  struct Case {
    int8_t pt;
    bool standard;
    int fail_at;  // 0: the last packet
    const char* fragment_trace;
  };
  const Case cases[] = {
      {106, false, 1, nullptr},                    // the first unit, whole
      {106, false, 3, "SendH264_FU_AQuor failed"},  // a middle fragment
      {106, false, 0, nullptr},                    // the last unit, with the marker
      {106, true, 2, "SendH264_FU_A failed"},       // standard form, first fragment
      {106, true, 4, "SendH264_FU_A failed"},
      {108, false, 1, nullptr},
      {108, false, 2, "SendH265_FU_AQuor failed"},
      {108, false, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.pt) << " standard " << c.standard << " fail " << c.fail_at);
    Bytes frame;
    const uint8_t header = c.pt == 106 ? 0x41 : 0x02;
    AppendNal(frame, header, 100, 4);
    AppendNal(frame, header, 6000, 5);
    AppendNal(frame, header, 100, 6);
    Rig whole(c.standard);
    ASSERT_EQ(0, whole.Send(kVideoFrameDelta, c.pt, frame));
    const std::vector<Bytes> all = whole.transport.Packets();
    ASSERT_GE(all.size(), 6u);
    const size_t failed = c.fail_at == 0 ? all.size() : static_cast<size_t>(c.fail_at);

    rtpsend_util::TraceLines trace;
    Rig rig(c.standard);
    rig.transport.fail_at = static_cast<int>(failed);
    EXPECT_EQ(-1, rig.Send(kVideoFrameDelta, c.pt, frame));
    const std::vector<Bytes> sent = rig.transport.Packets();
    ASSERT_EQ(all.size() - 1, sent.size());
    for (size_t k = 0, j = 0; k < all.size(); ++k) {
      if (k + 1 == failed) continue;
      EXPECT_EQ(all[k], sent[j++]) << "packet " << k;
    }
    if (c.fail_at != 0) EXPECT_TRUE(rtpsend_util::Marker(sent.back()));
    if (c.fragment_trace != nullptr) {
      EXPECT_EQ(1, trace.Count(c.fragment_trace, webrtc::kTraceWarning)) << trace.Text();
    } else {
      EXPECT_EQ(0, trace.Count("FU_AQuor failed") + trace.Count("FU_A failed")) << trace.Text();
    }
    // The next frame goes on from the next sequence number.
    ASSERT_EQ(0, rig.Send(kVideoFrameDelta, c.pt, frame));
    EXPECT_EQ(static_cast<uint16_t>(1000 + all.size()), rtpsend_util::Seq(rig.transport.Packets()[sent.size()]));
  }
}

TEST(H26xPacketizerH264, BadFramesSendNothing) {
  Rig rig;
  EXPECT_EQ(-1, rig.Send(kVideoFrameDelta, 106, Bytes{0, 0, 1}));
  EXPECT_EQ(-1, rig.Send(kVideoFrameDelta, 106, Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(-1, rig.Send(kVideoFrameDelta, 108, Bytes{0, 0, 0, 1, 0x52, 1, 2}));
  EXPECT_EQ(0u, rig.transport.Count());
}

// Mode 1: units that fit together ride in one STAP-A packet; what does not
// fit opens the next one, a unit alone at the end goes out single.
TEST(H26xPacketizerH264, StapAAggregationLimits) {
  const struct Case {
    std::vector<size_t> sizes;
    std::vector<size_t> per_packet;  // units per packet
  } cases[] = {
      {{20, 6, 300}, {3}},
      {{600, 600, 100}, {2, 1}},             // 600 + 2 + 600 + 2 + 100 + 2 > 1257
      {{1257, 10}, {1, 1}},                  // fills one packet alone, the last goes single
      {{1258, 10}, {1, 1}},                  // too big for STAP-A, fits a single packet
      {{400, 400, 400, 400}, {3, 1}},
  };
  for (const Case& c : cases) {
    Rig rig(true);
    Bytes frame;
    for (size_t k = 0; k < c.sizes.size(); ++k)
      AppendNal(frame, static_cast<uint8_t>(k == 0 ? 0x61 : 0x21), c.sizes[k], static_cast<uint8_t>(k));
    auto* rtp = &rig.sender;
    RTPSenderH264 h264(rtp, rig.sender.video_sender());
    h264.SetSendMode(1);
    H264InformationParser parser(false);
    ASSERT_EQ(0, h264.SendH264(kVideoFrameDelta, 106, 9000, 100, frame.data(), static_cast<uint32_t>(frame.size()),
                               nullptr, &parser));
    const std::vector<Bytes> packets = rig.transport.Packets();
    ASSERT_EQ(c.per_packet.size(), packets.size());
    for (size_t k = 0; k < packets.size(); ++k) {
      EXPECT_LE(packets[k].size(), 1272u);
      if (c.per_packet[k] > 1 && packets[k][12] != (0x60 + 28)) {
        EXPECT_EQ(0x60 + 24, packets[k][12]);
      }
    }
    const std::vector<Bytes> units = H264Units(packets);
    ASSERT_EQ(c.sizes.size(), units.size());
    for (size_t k = 0; k < units.size(); ++k) EXPECT_EQ(c.sizes[k], units[k].size());
    EXPECT_TRUE(rtpsend_util::Marker(packets.back()));
  }
}

// The PACSI NAL unit layout (RFC 6190): header, SVC extension, flags,
// Y fields, SEI units on the first unit of a layer.
TEST(H26xPacketizerH264, PacsiLayout) {
  H264Info info;
  info.capacity = 1;
  info.numNALUs = 1;
  info.startCodeLength = {4};
  info.payloadSize = {10};
  info.nriBits = {0x60};
  info.naluType = {20};
  info.svcHeader.resize(1);
  info.pacsiInfo.resize(1);
  info.layerEndOffset = {0};
  SvcNaluHeader& s = info.svcHeader[0];
  s.idr_flag = 1;
  s.priority_id = 5;
  s.no_inter_layer_pred_flag = 1;
  s.dependency_id = 1;
  s.quality_id = 3;
  s.temporal_id = 7;
  s.discardable_flag = 1;
  s.output_flag = 1;
  PacsiInfo& p = info.pacsiInfo[0];
  p.A = 1;
  p.Y = 1;
  p.temporalBasePicIndex = 9;
  p.idrPicId = 0x1234;
  p.seiCount = 1;
  p.seiLength[0] = 3;
  p.seiData[0] = std::make_unique<uint8_t[]>(3);
  p.seiData[0][0] = 24;
  p.seiData[0][1] = 1;
  p.seiData[0][2] = 0xAA;
  uint8_t out[64] = {};
  ASSERT_EQ(13u, RTPSenderH264::WritePACSI(info, 0, true, true, out, sizeof(out)));
  EXPECT_EQ(Bytes({30, 0xC5, 0x93, 0xEF, 0x53, 9, 0x12, 0x34, 0, 3, 24, 1, 0xAA}), Bytes(out, out + 13));
  // Neither first nor last: no S, no E, no SEI.
  ASSERT_EQ(8u, RTPSenderH264::WritePACSI(info, 0, false, false, out, sizeof(out)));
  EXPECT_EQ(0x50, out[4]);
  // Too little room, or no extension: nothing.
  EXPECT_EQ(0u, RTPSenderH264::WritePACSI(info, 0, true, true, out, 12));
  info.svcHeader[0].extensionLength = 0;
  EXPECT_EQ(0u, RTPSenderH264::WritePACSI(info, 0, true, true, out, sizeof(out)));

  // As a packet of its own, with the unit's NRI.
  info.svcHeader[0].extensionLength = 3;
  Rig rig(true);
  RTPSenderH264 h264(&rig.sender, rig.sender.video_sender());
  ASSERT_EQ(0, h264.SendH264_PACSIPacket(kVideoFrameDelta, info, 0, 106, 9000, 100, true, false));
  const std::vector<Bytes> packets = rig.transport.Packets();
  ASSERT_EQ(1u, packets.size());
  EXPECT_EQ(30 | 0x60, packets[0][12]);
  EXPECT_EQ(0x52, packets[0][16]);
  EXPECT_FALSE(rtpsend_util::Marker(packets[0]));
}

TEST(H26xPacketizerH264, LayerFilter) {
  Rig rig;
  RTPSenderH264 h264(&rig.sender, rig.sender.video_sender());
  uint8_t layer = 0, tid = 0;
  EXPECT_EQ(-1, h264.GetLayerFilter(&layer, &tid));
  EXPECT_EQ(0, h264.SetLayerFilter(0x10, 2));
  EXPECT_EQ(0, h264.GetLayerFilter(&layer, &tid));
  EXPECT_EQ(0x10, layer);
  EXPECT_EQ(2, tid);
  // Switching down from dependency 7: delta units pass only at temporal 0.
  EXPECT_FALSE(h264.PassesLayerFilter(kVideoFrameDelta, 1, 0x00));
  EXPECT_TRUE(h264.PassesLayerFilter(kVideoFrameDelta, 0, 0x00));
  // A key unit completes the switch; then the steady rule applies.
  EXPECT_TRUE(h264.PassesLayerFilter(kVideoFrameKey, 0, 0x10));
  EXPECT_TRUE(h264.PassesLayerFilter(kVideoFrameDelta, 2, 0x10));
  EXPECT_FALSE(h264.PassesLayerFilter(kVideoFrameDelta, 3, 0x10));
  EXPECT_FALSE(h264.PassesLayerFilter(kVideoFrameDelta, 0, 0x20));
}

TEST(H26xPacketizerH264, FillerPackets) {
  Rig rig(true);
  RTPSenderH264 h264(&rig.sender, rig.sender.video_sender());
  RtpHeader h;
  h.payloadType = 106;
  h.timestamp = 0xABCDEF01;
  h.ssrc = 0x55667788;
  EXPECT_EQ(0, h264.SendFillerForHeader(100, h, 13));
  EXPECT_EQ(0, h264.SendFillerForHeader(100, h, 1273));
  std::vector<Bytes> packets = rig.transport.Packets();
  ASSERT_EQ(1u, packets.size());
  EXPECT_EQ(Bytes({0x80, 106, 0x03, 0xE8, 0xAB, 0xCD, 0xEF, 0x01, 0x55, 0x66, 0x77, 0x88, 12, 0xFF}), packets[0]);

  // The extended form's room leaves the filler byte's header room.
  Rig extended(false);
  const uint16_t room = extended.sender.MaxDataPayloadLength();
  RTPSenderH265 h265(&extended.sender, extended.sender.video_sender());
  EXPECT_EQ(0, h265.SendFillerBytes(9000, 100, 108, 2 * room));
  packets = extended.transport.Packets();
  ASSERT_EQ(2u, packets.size());
  for (const Bytes& p : packets) {
    ASSERT_EQ(12u + room, p.size());
    EXPECT_EQ(108, rtpsend_util::Pt(p));
    EXPECT_EQ(12, p[12]);
    for (size_t k = 13; k < p.size(); ++k) ASSERT_EQ(0xFF, p[k]);
  }
}

// Fifteen CSRCs and the system's element form under a maximum packet of
// 100 bytes leave no room for payload: the frame fails and nothing is
// written or sent (the room must not wrap round to 64 KiB), and that
// maximum is refused while the CSRCs stand. With room again the same
// units go out whole, every packet within the maximum.
TEST(H26xPacketizerH264, HeadersThatLeaveNoRoomFailTheFrame) {
  Rig rig(false, 100);
  uint32_t csrcs[15];
  for (uint32_t i = 0; i < 15; ++i) csrcs[i] = 0x100 + i;
  rig.sender.SetCSRCs(csrcs, 15);
  rig.sender.SetCSRCStatus(true);
  EXPECT_EQ(0, rig.sender.MaxDataPayloadLength());
  Bytes h264, h265;
  AppendNal(h264, 0x65, 70000, 3);
  AppendNal(h265, 0x26, 70000, 5);
  h265[5] = 0x01;  // the second header byte the FU form carries (layer 0, TID 1)
  for (bool csum : {false, true}) {
    rig.sender.SetCsumStatus(csum);
    EXPECT_EQ(-1, rig.Send(kVideoFrameKey, 106, h264)) << csum;
    EXPECT_EQ(-1, rig.Send(kVideoFrameKey, 108, h265)) << csum;
  }
  EXPECT_EQ(0u, rig.transport.Count());
  EXPECT_EQ(-1, rig.sender.SetMaxPayloadLength(100, 28));
  EXPECT_EQ(100, rig.sender.MaxPayloadLength());

  rig.sender.SetCsumStatus(false);
  EXPECT_EQ(0, rig.sender.SetMaxPayloadLength(400, 28));
  ASSERT_EQ(0, rig.Send(kVideoFrameKey, 106, h264));
  ASSERT_EQ(0, rig.Send(kVideoFrameKey, 108, h265));
  const std::vector<Bytes> packets = rig.transport.Packets();
  for (const Bytes& p : packets) ASSERT_LE(p.size(), 400u);
  std::vector<Bytes> first, second;
  for (const Bytes& p : packets) (rtpsend_util::Pt(p) == 106 ? first : second).push_back(p);
  ASSERT_EQ(1u, H264Units(first).size());
  EXPECT_EQ(Bytes(h264.begin() + 4, h264.end()), H264Units(first)[0]);
  ASSERT_EQ(1u, H265Units(second).size());
  EXPECT_EQ(Bytes(h265.begin() + 4, h265.end()), H265Units(second)[0]);
}

TEST(H26xPacketizerH264, RelayRenumbersAndDropsMarkedFrames) {
  Rig rig(true);
  RTPSenderH264 h264(&rig.sender, rig.sender.video_sender());
  auto relay = [&](uint16_t seq, uint32_t ts, bool end) {
    Bytes p = {0x80, 96, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), 0, 0, 0, 0, 1, 2, 3, 4, 0x41,
               0x11, 0x22};
    WriteU32BigEndian(p.data() + 4, ts);
    RtpPacketInfo info;
    info.header.sequenceNumber = seq;
    info.header.timestamp = ts;
    info.header.headerLength = 12;
    info.video.codecHeader.H26x.lastPacket = end;
    return h264.RelayPacket(100, info, p.data(), static_cast<uint16_t>(p.size()), true);
  };
  h264.SetRelayPayloadType(106);
  h264.SetRelaySequence(10);
  EXPECT_LE(0, relay(11, 500, false));
  EXPECT_LE(0, relay(13, 500, true));   // one lost: the outgoing numbers skip one too
  EXPECT_EQ(0, relay(14, 500, false));  // its frame was closed already
  EXPECT_LE(0, relay(15, 800, false));
  const std::vector<Bytes> packets = rig.transport.Packets();
  ASSERT_EQ(3u, packets.size());
  EXPECT_EQ(1000, rtpsend_util::Seq(packets[0]));
  EXPECT_EQ(1002, rtpsend_util::Seq(packets[1]));
  EXPECT_TRUE(rtpsend_util::Marker(packets[1]));
  EXPECT_EQ(106, rtpsend_util::Pt(packets[1]));
  EXPECT_EQ(1003, rtpsend_util::Seq(packets[2]));
}

// H.265 fragmentation units: payload header 0x62 0x01, FU header with the
// unit's type and S/E, the unit's two header bytes not sent.
TEST(H26xPacketizerH265, FuHeaderFieldsAndBoundaries) {
  const struct Case {
    bool standard;
    bool csum;
    size_t size;
    size_t packets;
  } cases[] = {
      {false, false, 1228, 1}, {false, false, 1229, 2}, {false, true, 1216, 1},
      {false, true, 1217, 2},  {true, false, 100000, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Rig rig(c.standard);
    rig.sender.SetCsumStatus(c.csum);
    Bytes frame;
    AppendNal(frame, 0x26, c.size, 4);  // IDR_W_RADL (19)
    frame[5] = 0x01;
    ASSERT_EQ(0, rig.Send(kVideoFrameKey, 108, frame));
    const std::vector<Bytes> packets = rig.transport.Packets();
    ASSERT_EQ(c.packets, packets.size());
    for (size_t k = 0; k < packets.size(); ++k) {
      EXPECT_LE(packets[k].size(), 1272u);
      EXPECT_EQ(k + 1 == packets.size(), rtpsend_util::Marker(packets[k]));
      if (c.csum) {
        EXPECT_TRUE(CrcHolds(packets[k]));
      }
      for (const auto& el : Elements(packets[k])) EXPECT_NE(103, el.first);
      if (packets.size() > 1) {
        const size_t off = PayloadOffset(packets[k]);
        EXPECT_EQ(0x62, packets[k][off]);
        EXPECT_EQ(0x01, packets[k][off + 1]);
        EXPECT_EQ(k == 0 ? 0x93 : (k + 1 == packets.size() ? 0x53 : 0x13), packets[k][off + 2]);
      }
    }
    const std::vector<Bytes> units = H265Units(packets);
    ASSERT_EQ(1u, units.size());
    EXPECT_EQ(Bytes(frame.begin() + 4, frame.end()), units[0]);
  }
}

// Queued RTCP packets ride in the extension when the room allows and wait
// otherwise.
TEST(H26xPacketizerH264, RtcpRidesWhenThereIsRoom) {
  // 100 bytes need 109 with the block header and the worst padding.
  for (size_t size : {1228u - 109u, 1228u - 108u}) {
    Rig rig(false);
    const Bytes rtcp(100, 0x81);
    ASSERT_EQ(100, rig.sender.SendRTCPByRtpQuor(rtcp.data(), 100));
    Bytes frame;
    AppendNal(frame, 0x41, size, 5);
    ASSERT_EQ(0, rig.Send(kVideoFrameDelta, 106, frame));
    const std::vector<Bytes> packets = rig.transport.Packets();
    ASSERT_EQ(1u, packets.size());
    const auto elements = Elements(packets[0]);
    if (size == 1228u - 109u) {
      ASSERT_EQ(1u, elements.size());
      EXPECT_EQ(101, elements[0].first);
      EXPECT_EQ(100u, elements[0].second.size());
      EXPECT_EQ(0, rig.sender.RtcpQueueCount());
    } else {
      EXPECT_TRUE(elements.empty());
      EXPECT_EQ(1, rig.sender.RtcpQueueCount());
    }
    EXPECT_EQ(Bytes(frame.begin() + 4, frame.end()), H264Units(packets)[0]);
  }
}

}  // namespace h26x_packetizer_test

namespace h26x_packetizer_test {

// The SVC path: units of one layer in a STAP-A packet led by a PACSI unit
// (S set, NRI raised to the highest, the IDR bit for an IDR slice); a unit
// too big for it goes as FU-A fragments, each behind a PACSI packet.
TEST(H26xPacketizerH264, LayeredFrameWithPacsi) {
  Rig rig(true);
  RTPSenderH264 h264(&rig.sender, rig.sender.video_sender());
  H264InformationParser parser(false);
  Bytes frame;
  AppendNal(frame, 0x06, 8, 1);   // SEI: not sent
  AppendNal(frame, 0x41, 30, 2);
  AppendNal(frame, 0x61, 40, 3);
  ASSERT_EQ(0, h264.SendH264Layered(kVideoFrameDelta, 106, 9000, 100, frame.data(),
                                    static_cast<uint32_t>(frame.size()), &parser));
  std::vector<Bytes> packets = rig.transport.Packets();
  ASSERT_EQ(1u, packets.size());
  const Bytes& p = packets[0];
  ASSERT_EQ(12u + 1 + 2 + 5 + 2 + 30 + 2 + 40, p.size());
  EXPECT_EQ(Bytes({0x60 + 24, 0x00, 0x05, 0x60 | 30, 0x80, 0x00, 0x03, 0x02, 0x00, 30}),
            Bytes(p.begin() + 12, p.begin() + 22));
  EXPECT_TRUE(rtpsend_util::Marker(p));

  rig.transport.Clear();
  Bytes big;
  AppendNal(big, 0x65, 3000, 4);
  ASSERT_EQ(0, h264.SendH264Layered(kVideoFrameKey, 106, 12000, 140, big.data(), static_cast<uint32_t>(big.size()),
                                    &parser));
  packets = rig.transport.Packets();
  // PACSI, fragment, PACSI, fragment, PACSI, fragment.
  ASSERT_EQ(6u, packets.size());
  for (size_t k = 0; k < packets.size(); k += 2) {
    EXPECT_EQ(0x60 | 30, packets[k][12]);
    EXPECT_EQ(k == 0 ? 0x02 : (k == 4 ? 0x01 : 0x00), packets[k][16]);
    EXPECT_EQ(0x60 + 28, packets[k + 1][12]);
  }
  std::vector<Bytes> media = {packets[1], packets[3], packets[5]};
  EXPECT_EQ(Bytes(big.begin() + 4, big.end()), H264Units(media)[0]);
  EXPECT_TRUE(rtpsend_util::Marker(packets[5]));
}

}  // namespace h26x_packetizer_test
