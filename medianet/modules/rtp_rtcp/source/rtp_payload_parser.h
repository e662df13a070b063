#pragma once
// Reading the codec payload header of one received video packet: the VP8
// payload descriptor (RFC 7741), H.264 single NAL unit, STAP-A and FU-A
// (RFC 6184) and H.265 single NAL unit, aggregation packet and
// fragmentation unit (RFC 7798, without decoding-order numbers).
//
// The start of a fragmented NAL unit is made contiguous in place: the
// rebuilt NAL unit header is written over the fragmentation header inside
// the packet buffer, and the overwritten bytes are kept so that
// RestorePayload can put them back once the NAL unit has been handed on.
// Every read is bounded by the payload length given to the parser.

#include <cstdint>

namespace webrtc {

// Video types as the video receive path passes them.
enum RtpPayloadParserType : int32_t {
  kRtpParseNone = 0,
  kRtpParseVp8 = 11,
  kRtpParseH264 = 12,
  kRtpParseH264Alt = 13,
  kRtpParseH265 = 14,
};

// Packetization values of the H.264 and H.265 parses.
constexpr int32_t kRtpPacketizationH264Single = 23;
constexpr int32_t kRtpPacketizationH264StapA = 24;
constexpr int32_t kRtpPacketizationFu = 28;
constexpr int32_t kRtpPacketizationH265Single = 47;
constexpr int32_t kRtpPacketizationH265Aggregate = 48;

// Most NAL units one STAP-A or H.265 aggregation packet is taken with.
constexpr int kRtpPayloadMaxNalUnits = 20;

struct RtpPayload {
  int32_t type = 0;
  int32_t frameType = 0;  // 0 key frame, 1 delta frame (VP8 only)

  // VP8 descriptor.
  bool nonReference = false;
  bool beginningOfPartition = false;
  int32_t partitionId = 0;
  bool hasPictureId = false;
  bool hasLayerZeroPicIdx = false;
  bool hasTid = false;
  bool hasKeyIdx = false;
  int32_t pictureId = 0;
  int32_t layerZeroPicIdx = 0;
  int32_t tid = 0;
  bool layerSync = false;
  int32_t keyIdx = 0;
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  const uint8_t* data = nullptr;
  uint16_t dataLength = 0;

  // H.264 and H.265.
  bool firstPacket = false;
  bool lastPacket = false;
  int32_t packetization = 0;
  int32_t nalCount = 0;
  int32_t nalFrameType[kRtpPayloadMaxNalUnits] = {};
  const uint8_t* nalData[kRtpPayloadMaxNalUnits] = {};
  uint16_t nalLength[kRtpPayloadMaxNalUnits] = {};
  uint8_t savedBytes[3] = {};
  uint8_t savedCount = 0;
};

class RtpPayloadParser {
 public:
  // payload may be rewritten by the H.264 and H.265 parses (see above).
  RtpPayloadParser(int32_t id, int32_t video_type, uint8_t* payload, uint16_t payload_length);

  // True when the payload header was understood; on false the fields set so
  // far stay and the buffer is unchanged.
  bool Parse(RtpPayload& parsed) const;

  int32_t video_type() const { return video_type_; }
  uint8_t* payload() const { return payload_; }

 private:
  bool ParseVp8Descriptor(RtpPayload& parsed) const;
  int ParseVp8Extension(RtpPayload& parsed, const uint8_t* p, int remaining) const;
  bool ParseH264(RtpPayload& parsed) const;
  bool ParseH265(RtpPayload& parsed) const;
  bool ParseAggregate(RtpPayload& parsed, bool h265) const;

  int32_t id_;
  int32_t video_type_;
  uint8_t* payload_;
  uint16_t payload_length_;
};

// Puts back the bytes a fragmentation-unit start overwrote (H.264 and
// H.265 types only).
void RestorePayload(const RtpPayloadParser& parser, const RtpPayload& parsed);

}  // namespace webrtc
