#include "modules/rtp_rtcp/source/rtp_payload_parser.h"

#include "kit/trace.h"

namespace webrtc {

namespace rtp_payload_parser_cc {

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

}  // namespace rtp_payload_parser_cc

RtpPayloadParser::RtpPayloadParser(int32_t id, int32_t video_type, uint8_t* payload, uint16_t payload_length)
    : id_(id), video_type_(video_type), payload_(payload), payload_length_(payload_length) {}

bool RtpPayloadParser::Parse(RtpPayload& parsed) const {
  parsed.type = video_type_;
  if (video_type_ == kRtpParseVp8) {
    parsed.nonReference = false;
    parsed.beginningOfPartition = false;
    parsed.partitionId = 0;
    parsed.hasPictureId = false;
    parsed.hasLayerZeroPicIdx = false;
    parsed.hasTid = false;
    parsed.hasKeyIdx = false;
    parsed.pictureId = -1;
    parsed.layerZeroPicIdx = -1;
    parsed.tid = -1;
    parsed.layerSync = false;
    parsed.frameWidth = 0;
    parsed.frameHeight = 0;
  } else if (video_type_ == kRtpParseH264 || video_type_ == kRtpParseH265) {
    parsed.firstPacket = false;
    parsed.partitionId = -1;
    parsed.layerZeroPicIdx = 0;
    parsed.tid = 0;
    parsed.nalCount = -1;
    parsed.savedCount = 0;
  }
  switch (video_type_) {
    case kRtpParseNone:
      return false;  // the generic header is read by the video receive path
    case kRtpParseVp8:
      return ParseVp8Descriptor(parsed);
    case kRtpParseH264:
    case kRtpParseH264Alt:
      return ParseH264(parsed);
    case kRtpParseH265:
      return ParseH265(parsed);
    default:
      return false;
  }
}

bool RtpPayloadParser::ParseVp8Descriptor(RtpPayload& parsed) const {
  if (payload_ == nullptr || payload_length_ == 0) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Error parsing VP8 payload descriptor; payload too short");
    return false;
  }
  const uint8_t* p = payload_;
  int remaining = payload_length_;
  const bool extended = (p[0] & 0x80) != 0;
  parsed.nonReference = (p[0] & 0x20) != 0;
  parsed.beginningOfPartition = (p[0] & 0x10) != 0;
  parsed.partitionId = p[0] & 0x0F;
  if (parsed.partitionId > 8) return false;
  ++p;
  --remaining;
  if (extended) {
    const int used = ParseVp8Extension(parsed, p, remaining);
    if (used < 0) return false;
    p += used;
    remaining -= used;
  }
  if (remaining <= 0) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Error parsing VP8 payload descriptor; payload too short");
    return false;
  }
  if (parsed.beginningOfPartition && parsed.partitionId == 0) {
    parsed.frameType = (p[0] & 0x01) == 0 ? 0 : 1;
  } else {
    parsed.frameType = 1;
  }
  if (parsed.frameType == 0) {
    if (remaining < 10) return false;
    parsed.frameWidth = ((p[7] << 8) + p[6]) & 0x3FFF;
    parsed.frameHeight = ((p[9] << 8) + p[8]) & 0x3FFF;
  }
  parsed.data = p;
  parsed.dataLength = static_cast<uint16_t>(remaining);
  return true;
}

// The bytes the extension uses (the X byte included), -1 when it runs past
// the payload.
int RtpPayloadParser::ParseVp8Extension(RtpPayload& parsed, const uint8_t* p, int remaining) const {
  int used = 0;
  if (remaining < 1) return -1;
  const uint8_t flags = p[used++];
  parsed.hasPictureId = (flags & 0x80) != 0;
  parsed.hasLayerZeroPicIdx = (flags & 0x40) != 0;
  parsed.hasTid = (flags & 0x20) != 0;
  parsed.hasKeyIdx = (flags & 0x10) != 0;
  if (parsed.hasPictureId) {
    if (remaining - used < 1) return -1;
    const uint8_t b = p[used++];
    parsed.pictureId = b & 0x7F;
    if ((b & 0x80) != 0) {
      if (remaining - used < 1) return -1;
      parsed.pictureId = (parsed.pictureId << 8) + p[used++];
    }
  }
  if (parsed.hasLayerZeroPicIdx) {
    if (remaining - used < 1) return -1;
    parsed.layerZeroPicIdx = p[used++];
  }
  if (parsed.hasTid || parsed.hasKeyIdx) {
    if (remaining - used < 1) return -1;
    const uint8_t b = p[used++];
    if (parsed.hasTid) {
      parsed.tid = (b >> 6) & 0x03;
      parsed.layerSync = (b & 0x20) != 0;
    }
    if (parsed.hasKeyIdx) parsed.keyIdx = b & 0x1F;
  }
  return used;
}

bool RtpPayloadParser::ParseH264(RtpPayload& parsed) const {
  using rtp_payload_parser_cc::ReadU16;
  parsed.savedCount = 0;
  const int n = payload_length_;
  uint8_t* p = payload_;
  if (n == 0) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Error parsing H264 payload: payload too short %d", n);
    return false;
  }
  if (p == nullptr) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Error parsing H264 payload: payload is null");
    return false;
  }
  if ((p[0] & 0x80) != 0) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Error parsing H264 payload: FZB is set");
  }
  const int t = p[0] & 0x1F;
  if (t == 24) {
    parsed.packetization = kRtpPacketizationH264StapA;
    return ParseAggregate(parsed, false);
  }
  if (t == 28) {
    if (n < 2) {
      Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Error parsing H264 payload: FU too short %d", n);
      return false;
    }
    const int f = p[1] & 0x1F;
    if (f > 23) {
      Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Error parsing H264 payload: FU wrong NALU type %d", f);
      return false;
    }
    parsed.packetization = kRtpPacketizationFu;
    parsed.nalCount = 1;
    if ((p[1] & 0x80) != 0) {
      parsed.firstPacket = true;
    } else if ((p[1] & 0x40) != 0) {
      parsed.lastPacket = true;
    } else {
      parsed.firstPacket = false;
      parsed.lastPacket = false;
    }
    parsed.nalFrameType[0] = f == 5 ? 0 : 1;
    if (parsed.firstPacket) {
      parsed.savedBytes[0] = p[0];
      parsed.savedBytes[1] = p[1];
      parsed.savedCount = 2;
      p[1] = static_cast<uint8_t>((p[0] & 0xE0) | f);
      parsed.nalData[0] = p + 1;
      parsed.nalLength[0] = static_cast<uint16_t>(n - 1);
    } else {
      parsed.nalData[0] = p + 2;
      parsed.nalLength[0] = static_cast<uint16_t>(n - 2);
    }
    return true;
  }
  if (t <= 23 || t == 30) {
    parsed.packetization = kRtpPacketizationH264Single;
    parsed.nalCount = 1;
    parsed.firstPacket = true;
    parsed.lastPacket = true;
    parsed.nalFrameType[0] = t == 5 ? 0 : 1;
    parsed.nalData[0] = p;
    parsed.nalLength[0] = static_cast<uint16_t>(n);
    return true;
  }
  Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Error parsing H264 payload: Single wrong NALU type %d", t);
  return false;
}

bool RtpPayloadParser::ParseH265(RtpPayload& parsed) const {
  parsed.savedCount = 0;
  const int n = payload_length_;
  uint8_t* p = payload_;
  if (n == 0) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Error parsing H265 payload: payload too short %d", n);
    return false;
  }
  if (p == nullptr) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Error parsing H265 payload: payload is null");
    return false;
  }
  if ((p[0] & 0x80) != 0) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Error parsing H265 payload: FZB is set");
    return false;
  }
  const int t = (p[0] >> 1) & 0x3F;
  if (t == 48) {
    parsed.packetization = kRtpPacketizationH265Aggregate;
    return ParseAggregate(parsed, true);
  }
  if (t == 49) {
    if (n < 3) {
      Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Error parsing H265 payload: FU too short %d", n);
      return false;
    }
    const int f = p[2] & 0x3F;
    if (f > 40) {
      Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Error parsing H265 payload: FU wrong NALU type %d", f);
      return false;
    }
    parsed.packetization = kRtpPacketizationFu;
    parsed.nalCount = 1;
    if ((p[2] & 0x80) != 0) {
      parsed.firstPacket = true;
    } else if ((p[2] & 0x40) != 0) {
      parsed.lastPacket = true;
    } else {
      parsed.firstPacket = false;
      parsed.lastPacket = false;
    }
    parsed.nalFrameType[0] = (f == 19 || f == 20) ? 0 : 1;
    if (parsed.firstPacket) {
      parsed.savedBytes[0] = p[0];
      parsed.savedBytes[1] = p[1];
      parsed.savedBytes[2] = p[2];
      parsed.savedCount = 3;
      p[2] = p[1];
      p[1] = static_cast<uint8_t>((p[0] & 0x01) | (f << 1));
      parsed.nalData[0] = p + 1;
      parsed.nalLength[0] = static_cast<uint16_t>(n - 1);
    } else {
      parsed.nalData[0] = p + 3;
      parsed.nalLength[0] = static_cast<uint16_t>(n - 3);
    }
    return true;
  }
  if (t <= 47 || t == 50) {
    parsed.packetization = kRtpPacketizationH265Single;
    parsed.nalCount = 1;
    parsed.firstPacket = true;
    parsed.lastPacket = true;
    parsed.nalFrameType[0] = (t == 19 || t == 20) ? 0 : 1;
    parsed.nalData[0] = p;
    parsed.nalLength[0] = static_cast<uint16_t>(n);
    return true;
  }
  Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Error parsing H265 payload: Single wrong NALU type %d", t);
  return false;
}

// STAP-A (RFC 6184 5.7.1) and the H.265 aggregation packet (RFC 7798
// 4.4.2, without decoding-order numbers): the payload header, then each unit
// behind its 16-bit size. A single byte left over after a STAP-A unit, and
// fewer than a size and a unit header after an H.265 one, are ignored.
bool RtpPayloadParser::ParseAggregate(RtpPayload& parsed, bool h265) const {
  const int n = payload_length_;
  const uint8_t* p = payload_;
  parsed.firstPacket = true;
  parsed.lastPacket = true;
  parsed.nalCount = 0;
  const int header = h265 ? 2 : 1;
  const int smallest_unit = h265 ? 2 : 1;
  // A payload too short for its first size field (and unit) holds no unit.
  if (n < header + 2 + (h265 ? smallest_unit : 0)) return false;
  int offset = header;
  int index = 0;
  do {
    const int length = rtp_payload_parser_cc::ReadU16(p + offset);
    if (length < smallest_unit) return false;
    offset += 2;
    if (length > n - offset) {
      Trace::Add(kTraceError, kTraceRtpRtcp, id_,
                 h265 ? "Error parsing H265 payload: AP too long unitIndex:%d unitLength:%d dataLength:%d "
                        "offset:%d remainLength:%d"
                      : "Error parsing H264 payload: STAPA too long sliceIndex:%d sliceLength:%d dataLength:%d "
                        "offset:%d remainLength:%d",
                 index, length, n, offset, n - offset);
      return false;
    }
    if (index >= kRtpPayloadMaxNalUnits) {
      Trace::Add(kTraceStream, kTraceRtpRtcp, id_,
                 h265 ? "Error parsing H265 payload: unitIndex over limit"
                      : "Error parsing H264 payload: sliceIndex over limit");
      return false;
    }
    const int unit_type = h265 ? (p[offset] >> 1) & 0x3F : p[offset] & 0x1F;
    const bool idr = h265 ? (unit_type == 19 || unit_type == 20) : unit_type == 5;
    parsed.nalData[index] = p + offset;
    parsed.nalLength[index] = static_cast<uint16_t>(length);
    parsed.nalFrameType[index] = idr ? 0 : 1;
    ++parsed.nalCount;
    offset += length;
    ++index;
  } while (n - offset > (h265 ? 3 : 1));
  return true;
}

void RestorePayload(const RtpPayloadParser& parser, const RtpPayload& parsed) {
  const int32_t type = parser.video_type();
  if (type != kRtpParseH264 && type != kRtpParseH264Alt && type != kRtpParseH265) return;
  if (parsed.savedCount == 0 || parser.payload() == nullptr) return;
  for (uint8_t i = 0; i < parsed.savedCount && i < 3; ++i) parser.payload()[i] = parsed.savedBytes[i];
}

}  // namespace webrtc
