#pragma once
// One received video RTP payload on its way from the receive side into the
// packet list of its frame. The record does not own the payload: it points
// into the caller's receive buffer until a frame's packet session copies
// the bytes into the frame buffer and repoints it there.

#include <cstdint>

#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/video_coding/main/source/video_coding_types.h"

namespace webrtc {

// How much of a NAL unit (for VP8: of the frame) a packet carries.
enum NaluCompleteness : int32_t {
  kNaluNone = 0,             // not set
  kNaluWhole = 1,            // a whole unit (VP8: a frame in one packet)
  kNaluAggregateFirst = 2,   // first unit taken out of an aggregation packet
  kNaluAggregateMiddle = 3,  // neither first nor last unit of an aggregation
  kNaluAggregateLast = 4,    // last unit taken out of an aggregation packet
  kNaluHead = 5,             // first fragment (VP8: first packet of several)
  kNaluBody = 6,             // neither first nor last fragment
  kNaluTail = 7,             // last fragment (VP8: last packet of a frame)
};

// H.264 packetization modes (and the H.265 aggregation packet) as the
// receive side records them.
constexpr int32_t kNaluTypeSingle = 23;
constexpr int32_t kNaluTypeAggregate = 24;
constexpr int32_t kNaluTypeFragment = 28;
// An H.265 aggregation packet, as the receive side records it.
constexpr int32_t kNaluTypeAggregateH265 = 48;

// True for the three aggregation classes.
inline bool IsAggregateNalu(int32_t completeness) {
  return completeness == kNaluAggregateFirst || completeness == kNaluAggregateMiddle ||
         completeness == kNaluAggregateLast;
}

class VCMVideoPacket {
 public:
  // Every field 0, false or null; codec kVideoCodecOther.
  VCMVideoPacket();
  // From a received packet: header fields, extension tags and the codec
  // classes of the video header. payload may be null only with size 0.
  // fec_recovered marks a packet rebuilt by forward error correction.
  VCMVideoPacket(const uint8_t* payload, uint32_t size, const RtpPacketInfo& info,
                 int64_t arrival_ms, bool fec_recovered = false);
  // From bare values: a delta packet of no known codec, one whole unit.
  VCMVideoPacket(const uint8_t* payload, uint32_t size, uint16_t seq, uint32_t ts, bool marker);

  // Back to the default-made record.
  void ResetToDefaults();
  // codec, naluCompleteness and addStartCode from the video header.
  void CopyCodecSpecifics(const RtpVideoInfo& video_header);

  uint8_t pt = 0;
  uint32_t timestamp = 0;
  uint32_t ssrc = 0;
  uint16_t sn = 0;
  const uint8_t* payload = nullptr;
  uint32_t size = 0;  // after insertion it includes a written start code
  bool marker = false;
  FrameKind type = kFrameKindEmpty;
  VideoCodecKind codec = kVideoCodecOther;
  bool isFirst = false;
  int32_t naluCompleteness = kNaluNone;
  // For a unit of an aggregation packet: its place in that packet.
  uint8_t aggregateIndex = 0;
  bool addStartCode = false;
  int32_t width = 0;
  int32_t height = 0;
  RtpVideoInfo videoHeader;
  int64_t arrivalMs = 0;
  bool hasFrameCsum = false;
  uint16_t frameCsum = 0;
  bool rtxTag = false;
  bool fecRecovered = false;
  bool keyframeTag = false;
  uint16_t keyframeSn = 0;
  bool hasStartCodeLength = false;
  uint8_t startCodeLength = 0;
};

using VideoPacket = VCMVideoPacket;

}  // namespace webrtc
