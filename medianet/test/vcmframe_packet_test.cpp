// The video packet record: the NAL completeness class and start-code need
// taken from each codec's video header, the codec kinds, the extension
// tags, and the defaults of the bare and default constructors.

#include <gtest/gtest.h>

#include <vector>

#include "modules/video_coding/main/source/packet.h"
#include "vcmframe_test_util.h"

namespace vcmframe_packet_test {

using namespace webrtc;
using vcmframe_test_util::H26x;
using vcmframe_test_util::Nal;

struct CodecCase {
  const char* name;
  VideoHeaderCodec codec;
  bool first;
  bool marker;
  Nal nal;
  int32_t completeness;
  bool start_code;
  VideoCodecKind kind;
};

TEST(VcmFramePacket, CodecSpecificsTable) {
  const CodecCase cases[] = {
      {"vp8 first+last", kRtpVp8Video, true, true, Nal::kBody, kNaluWhole, false, kVideoCodecVP8},
      {"vp8 first", kRtpVp8Video, true, false, Nal::kBody, kNaluHead, false, kVideoCodecVP8},
      {"vp8 last", kRtpVp8Video, false, true, Nal::kBody, kNaluTail, false, kVideoCodecVP8},
      {"vp8 middle", kRtpVp8Video, false, false, Nal::kBody, kNaluBody, false, kVideoCodecVP8},
      {"h264 single", kRtpH264Video, false, false, Nal::kWhole, kNaluWhole, true, kVideoCodecH264},
      {"h264 alt single", kRtpH264AltVideo, false, false, Nal::kWhole, kNaluWhole, true,
       kVideoCodecH264},
      {"h264 stap first", kRtpH264Video, false, false, Nal::kAggFirst, kNaluAggregateFirst, true,
       kVideoCodecH264},
      {"h264 stap middle", kRtpH264Video, false, false, Nal::kAggMiddle, kNaluAggregateMiddle, true,
       kVideoCodecH264},
      {"h264 stap last", kRtpH264Video, false, false, Nal::kAggLast, kNaluAggregateLast, true,
       kVideoCodecH264},
      {"h264 fu head", kRtpH264Video, false, false, Nal::kHead, kNaluHead, true, kVideoCodecH264},
      {"h264 fu body", kRtpH264Video, false, false, Nal::kBody, kNaluBody, false, kVideoCodecH264},
      {"h264 fu tail", kRtpH264Video, false, true, Nal::kTail, kNaluTail, false, kVideoCodecH264},
      {"h265 single", kRtpH265Video, false, false, Nal::kWhole, kNaluWhole, true, kVideoCodecH265},
      {"h265 head", kRtpH265Video, false, false, Nal::kHead, kNaluHead, true, kVideoCodecH265},
      {"h265 body", kRtpH265Video, false, false, Nal::kBody, kNaluBody, false, kVideoCodecH265},
      {"h265 tail", kRtpH265Video, false, false, Nal::kTail, kNaluTail, false, kVideoCodecH265},
      {"raw i420", static_cast<VideoHeaderCodec>(12), true, true, Nal::kBody, kNaluWhole, false,
       kVideoCodecI420},
      {"generic", kRtpGenericVideo, true, true, Nal::kBody, kNaluWhole, false, kVideoCodecOther},
      {"fec", kRtpFecVideo, false, false, Nal::kWhole, kNaluWhole, false, kVideoCodecOther},
  };
  const std::vector<uint8_t> bytes(10, 0x55);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RtpPacketInfo info;
    info.header.markerBit = c.marker;
    info.video.firstPacketOfFrame = c.first;
    info.video.codec = c.codec;
    info.video.codecHeader.H26x = H26x(c.nal);
    VCMVideoPacket p(bytes.data(), 10, info, 0);
    EXPECT_EQ(c.completeness, p.naluCompleteness);
    EXPECT_EQ(c.start_code, p.addStartCode);
    EXPECT_EQ(c.kind, p.codec);
  }
}

// Units of H.264 STAP-A and H.265 aggregation packets: their class and
// their place in the packet (what tells a repeated unit from the next).
TEST(VcmFramePacket, AggregationUnitsKeepTheirPlace) {
  struct Case {
    const char* name;
    VideoHeaderCodec codec;
    int32_t packetization;
    bool first, last;
    uint8_t index;
    int32_t completeness;
  };
  const Case cases[] = {
      {"h264 first", kRtpH264Video, kNaluTypeAggregate, true, false, 0, kNaluAggregateFirst},
      {"h264 third", kRtpH264Video, kNaluTypeAggregate, false, false, 2, kNaluAggregateMiddle},
      {"h264 last", kRtpH264Video, kNaluTypeAggregate, false, true, 5, kNaluAggregateLast},
      {"h265 first", kRtpH265Video, kNaluTypeAggregateH265, true, false, 0, kNaluAggregateFirst},
      {"h265 second", kRtpH265Video, kNaluTypeAggregateH265, false, false, 1, kNaluAggregateMiddle},
      {"h265 last", kRtpH265Video, kNaluTypeAggregateH265, false, true, 19, kNaluAggregateLast},
  };
  const std::vector<uint8_t> bytes(10, 0x55);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RtpPacketInfo info;
    info.video.codec = c.codec;
    H26xHeader& h = info.video.codecHeader.H26x;
    h.packetization = c.packetization;
    h.firstPacket = h.lastPacket = true;
    h.firstInAggregate = c.first;
    h.lastInAggregate = c.last;
    h.indexInAggregate = c.index;
    VCMVideoPacket p(bytes.data(), 10, info, 0);
    EXPECT_EQ(c.completeness, p.naluCompleteness);
    EXPECT_EQ(c.index, p.aggregateIndex);
    EXPECT_TRUE(p.addStartCode);
  }
}

TEST(VcmFramePacket, ReceivedFieldsAndTags) {
  const std::vector<uint8_t> bytes(7, 1);
  RtpPacketInfo info;
  info.header.payloadType = 106;
  info.header.timestamp = 0xDEADBEEF;
  info.header.ssrc = 0x1234;
  info.header.sequenceNumber = 65535;
  info.header.markerBit = true;
  info.header.extension.rtx.present = true;
  info.header.extension.csum.frameCsumPresent = true;
  info.header.extension.csum.frameCsum = 0xABCD;
  info.header.extension.csum.startCodeLengthPresent = true;
  info.header.extension.csum.startCodeLength = 3;
  info.header.extension.keyframe.present = true;
  info.header.extension.keyframe.sequenceNumber = 65530;
  info.frameType = kVideoFrameKey;
  info.video.width = 1280;
  info.video.height = 720;
  VCMVideoPacket p(bytes.data(), 7, info, 4321, true);
  EXPECT_EQ(106, p.pt);
  EXPECT_EQ(0xDEADBEEFu, p.timestamp);
  EXPECT_EQ(0x1234u, p.ssrc);
  EXPECT_EQ(65535, p.sn);
  EXPECT_EQ(bytes.data(), p.payload);
  EXPECT_EQ(7u, p.size);
  EXPECT_TRUE(p.marker);
  EXPECT_EQ(kFrameKindKey, p.type);
  EXPECT_EQ(1280, p.width);
  EXPECT_EQ(720, p.height);
  EXPECT_EQ(4321, p.arrivalMs);
  EXPECT_TRUE(p.rtxTag);
  EXPECT_TRUE(p.fecRecovered);
  EXPECT_TRUE(p.hasFrameCsum);
  EXPECT_EQ(0xABCD, p.frameCsum);
  EXPECT_TRUE(p.keyframeTag);
  EXPECT_EQ(65530, p.keyframeSn);
  EXPECT_TRUE(p.hasStartCodeLength);
  EXPECT_EQ(3, p.startCodeLength);
}

TEST(VcmFramePacket, PaddingAndZeroSizes) {
  RtpPacketInfo info;
  info.frameType = kFrameEmpty;
  // A null payload always comes with size 0, whatever length is passed.
  VCMVideoPacket padding(nullptr, 100, info, 0);
  EXPECT_EQ(nullptr, padding.payload);
  EXPECT_EQ(0u, padding.size);
  EXPECT_EQ(kFrameKindEmpty, padding.type);
  EXPECT_EQ(0, padding.width);
  EXPECT_EQ(0, padding.height);
}

TEST(VcmFramePacket, BareAndDefaultConstruction) {
  const uint8_t data[3] = {1, 2, 3};
  VCMVideoPacket bare(data, 3, 77, 9000, true);
  EXPECT_EQ(0, bare.pt);
  EXPECT_EQ(77, bare.sn);
  EXPECT_EQ(9000u, bare.timestamp);
  EXPECT_TRUE(bare.marker);
  EXPECT_EQ(kFrameKindDelta, bare.type);
  EXPECT_EQ(kVideoCodecOther, bare.codec);
  EXPECT_EQ(kNaluWhole, bare.naluCompleteness);
  EXPECT_FALSE(bare.isFirst);
  EXPECT_FALSE(bare.addStartCode);

  bare.ResetToDefaults();
  EXPECT_EQ(kFrameKindEmpty, bare.type);
  EXPECT_EQ(kNaluNone, bare.naluCompleteness);
  EXPECT_EQ(kVideoCodecOther, bare.codec);
  EXPECT_EQ(nullptr, bare.payload);
  EXPECT_EQ(0u, bare.size);
  EXPECT_EQ(0, bare.sn);
  EXPECT_FALSE(bare.marker);
}

}  // namespace vcmframe_packet_test
