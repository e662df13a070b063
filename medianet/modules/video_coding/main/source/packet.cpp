/*
 * Fills the record for one received payload and works out how much of a NAL unit or VP8 frame it
 * carries. The constructor taking the RTP info copies the header fields first and then lets
 * CopyCodecSpecifics derive the codec, the completeness class and the start code flag from the
 * stored video header. That step also reads isFirst and marker, so both must be set before it
 * runs.
 */
#include "modules/video_coding/main/source/packet.h"

#include <cassert>

namespace webrtc {

VCMVideoPacket::VCMVideoPacket() = default;

// The frame type is converted by its number alone, so the values of FrameKind must match those of
// the RTP side. A null payload forces the size to 0.
VCMVideoPacket::VCMVideoPacket(const uint8_t* payload_ptr, uint32_t payload_size,
                               const RtpPacketInfo& info, int64_t arrival_ms,
                               bool fec_recovered)
    : pt(info.header.payloadType),
      timestamp(info.header.timestamp),
      ssrc(info.header.ssrc),
      sn(info.header.sequenceNumber),
      payload(payload_ptr),
      size(payload_ptr != nullptr ? payload_size : 0),
      marker(info.header.markerBit),
      type(static_cast<FrameKind>(info.frameType)),
      codec(kVideoCodecOther),
      isFirst(info.video.firstPacketOfFrame),
      naluCompleteness(kNaluWhole),
      addStartCode(false),
      width(info.video.width),
      height(info.video.height),
      videoHeader(info.video),
      arrivalMs(arrival_ms),
      hasFrameCsum(info.header.extension.csum.frameCsumPresent),
      frameCsum(info.header.extension.csum.frameCsum),
      rtxTag(info.header.extension.rtx.present),
      fecRecovered(fec_recovered),
      keyframeTag(info.header.extension.keyframe.present),
      keyframeSn(info.header.extension.keyframe.sequenceNumber),
      hasStartCodeLength(info.header.extension.csum.startCodeLengthPresent),
      startCodeLength(info.header.extension.csum.startCodeLength) {
  CopyCodecSpecifics(videoHeader);
}

// isFirst stays false here although the packet counts as a whole unit, and the arrival time stays
// 0.
VCMVideoPacket::VCMVideoPacket(const uint8_t* payload_ptr, uint32_t payload_size, uint16_t seq,
                               uint32_t ts, bool marker_bit)
    : timestamp(ts),
      sn(seq),
      payload(payload_ptr),
      size(payload_ptr != nullptr ? payload_size : 0),
      marker(marker_bit),
      type(kFrameKindDelta),
      codec(kVideoCodecOther),
      naluCompleteness(kNaluWhole) {}

void VCMVideoPacket::ResetToDefaults() { *this = VCMVideoPacket(); }

// Only the fields a case names are written. VP8, raw and unknown codecs leave addStartCode and
// aggregateIndex alone, and the latter two also keep naluCompleteness, so the whole-unit value set
// by the constructors stands.
void VCMVideoPacket::CopyCodecSpecifics(const RtpVideoInfo& video_header) {
  const H26xHeader& h = video_header.codecHeader.H26x;
  switch (static_cast<int32_t>(video_header.codec)) {
    case kRtpVp8Video:
      if (isFirst && marker) {
        naluCompleteness = kNaluWhole;
      } else if (isFirst) {
        naluCompleteness = kNaluHead;
      } else if (marker) {
        naluCompleteness = kNaluTail;
      } else {
        naluCompleteness = kNaluBody;
      }
      codec = kVideoCodecVP8;
      break;
    case 12:  // raw 4:2:0
      codec = kVideoCodecI420;
      break;
    case kRtpH264Video:
    case kRtpH264AltVideo:
      if (h.firstPacket && h.lastPacket) {
        if (h.packetization == kNaluTypeAggregate) {
          // First is tested before last, so the only unit of an aggregation packet, carrying both
          // flags, is classed as first.
          naluCompleteness = h.firstInAggregate  ? kNaluAggregateFirst
                             : h.lastInAggregate ? kNaluAggregateLast
                                                 : kNaluAggregateMiddle;
          aggregateIndex = h.indexInAggregate;
        } else {
          // The receive side sets both flags only for single-unit and
          // aggregation packets.
          assert(kNaluTypeSingle == h.packetization);
          naluCompleteness = kNaluWhole;
        }
        // A start code belongs in front of each unit, so it is asked for where a unit begins;
        // later fragments continue one already started.
        addStartCode = true;
      } else if (h.firstPacket) {
        naluCompleteness = kNaluHead;
        addStartCode = true;
      } else {
        naluCompleteness = h.lastPacket ? kNaluTail : kNaluBody;
      }
      codec = kVideoCodecH264;
      break;
    case kRtpH265Video:
      // Tested ahead of the first and last flags, so an aggregated unit is recognised whatever
      // those flags say, unlike in the H.264 case.
      if (h.packetization == kNaluTypeAggregateH265) {
        naluCompleteness = h.firstInAggregate  ? kNaluAggregateFirst
                           : h.lastInAggregate ? kNaluAggregateLast
                                               : kNaluAggregateMiddle;
        aggregateIndex = h.indexInAggregate;
      } else if (h.firstPacket && h.lastPacket) {
        naluCompleteness = kNaluWhole;
      } else if (h.firstPacket) {
        naluCompleteness = kNaluHead;
      } else if (h.lastPacket) {
        naluCompleteness = kNaluTail;
      } else {
        naluCompleteness = kNaluBody;
      }
      addStartCode = h.firstPacket;
      codec = kVideoCodecH265;
      break;
    default:
      codec = kVideoCodecOther;
      break;
  }
}

}  // namespace webrtc
