#pragma once
// Packets for the frame-record tests: H.264, H.265, VP8 and plain packets
// over caller-owned payload bytes.

#include <cstdint>
#include <vector>

#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/video_coding/main/source/packet.h"

namespace vcmframe_test_util {

using webrtc::VCMVideoPacket;

// A received packet with the given header fields and video header codec.
inline VCMVideoPacket Received(const std::vector<uint8_t>& bytes, uint16_t sn, uint32_t ts,
                               bool first, bool marker, webrtc::VideoHeaderCodec codec,
                               webrtc::FrameType type = webrtc::kVideoFrameDelta,
                               const webrtc::H26xHeader& h26x = webrtc::H26xHeader()) {
  webrtc::RtpPacketInfo info;
  info.header.sequenceNumber = sn;
  info.header.timestamp = ts;
  info.header.markerBit = marker;
  info.header.payloadType = 106;
  info.frameType = type;
  info.video.firstPacketOfFrame = first;
  info.video.codec = codec;
  info.video.codecHeader.H26x = h26x;
  return VCMVideoPacket(bytes.empty() ? nullptr : bytes.data(),
                        static_cast<uint32_t>(bytes.size()), info, 0);
}

// An H.264 packet: single unit (start and end), head, body or tail.
enum class Nal { kWhole, kHead, kBody, kTail, kAggFirst, kAggMiddle, kAggLast };

// An aggregation unit's place in its packet: `index`, or by its class
// (first 0, middle 1, last 2) when negative.
inline webrtc::H26xHeader H26x(Nal nal, int index = -1) {
  webrtc::H26xHeader h;
  switch (nal) {
    case Nal::kWhole:
      h.packetization = webrtc::kNaluTypeSingle;
      h.firstPacket = h.lastPacket = true;
      break;
    case Nal::kHead:
      h.packetization = webrtc::kNaluTypeFragment;
      h.firstPacket = true;
      break;
    case Nal::kBody:
      h.packetization = webrtc::kNaluTypeFragment;
      break;
    case Nal::kTail:
      h.packetization = webrtc::kNaluTypeFragment;
      h.lastPacket = true;
      break;
    case Nal::kAggFirst:
    case Nal::kAggMiddle:
    case Nal::kAggLast:
      h.packetization = webrtc::kNaluTypeAggregate;
      h.firstPacket = h.lastPacket = true;
      h.firstInAggregate = nal == Nal::kAggFirst;
      h.lastInAggregate = nal == Nal::kAggLast;
      h.indexInAggregate = static_cast<uint8_t>(index >= 0 ? index : (nal == Nal::kAggFirst ? 0 : nal == Nal::kAggMiddle ? 1 : 2));
      break;
  }
  return h;
}

inline VCMVideoPacket H264(const std::vector<uint8_t>& bytes, uint16_t sn, Nal nal,
                           bool first = false, bool marker = false,
                           webrtc::FrameType type = webrtc::kVideoFrameDelta, uint32_t ts = 3000,
                           int index = -1) {
  return Received(bytes, sn, ts, first, marker, webrtc::kRtpH264Video, type, H26x(nal, index));
}

inline VCMVideoPacket H265(const std::vector<uint8_t>& bytes, uint16_t sn, Nal nal,
                           bool first = false, bool marker = false,
                           webrtc::FrameType type = webrtc::kVideoFrameDelta, uint32_t ts = 3000,
                           int index = -1) {
  webrtc::H26xHeader h = H26x(nal, index);
  // The receive side records H.265 aggregation packets by their own type.
  h.packetization = h.packetization == webrtc::kNaluTypeAggregate ? webrtc::kNaluTypeAggregateH265 : 0;
  return Received(bytes, sn, ts, first, marker, webrtc::kRtpH265Video, type, h);
}

// A plain packet of no known codec, one whole unit.
inline VCMVideoPacket Plain(const std::vector<uint8_t>& bytes, uint16_t sn, bool first = false,
                            bool marker = false, uint32_t ts = 3000) {
  VCMVideoPacket p(bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()), sn,
                   ts, marker);
  p.isFirst = first;
  return p;
}

// An empty (padding) packet.
inline VCMVideoPacket Empty(uint16_t sn, uint32_t ts = 3000) {
  VCMVideoPacket p(nullptr, 0, sn, ts, false);
  p.type = webrtc::kFrameKindEmpty;
  return p;
}

inline std::vector<uint8_t> Bytes(size_t n, uint8_t fill) { return std::vector<uint8_t>(n, fill); }

}  // namespace vcmframe_test_util
