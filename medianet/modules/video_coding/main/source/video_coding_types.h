#pragma once
// Vocabulary shared by the video coding module's frame records, jitter
// buffer and codec side: frame kinds and picture types, the codec kind of
// frames, packets and codec settings, the trace id of a video-coding
// object and the wrap-around comparisons of RTP sequence numbers and
// timestamps.

#include <cstdint>

#include "modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

// Frame type of packets, packet sessions and the encoder interface. The
// values match the RTP module's FrameType for the video kinds.
enum FrameKind : int32_t {
  kFrameKindEmpty = 0,   // no media (padding or an empty packet)
  kFrameKindKey = 3,     // key frame
  kFrameKindDelta = 4,   // delta frame
  kFrameKindGolden = 5,  // golden frame
  kFrameKindAltRef = 6,  // alt-ref frame
};

// Picture type stored in an encoded picture and used by the decoder and
// encoder interfaces.
enum PictureType : int32_t {
  kPictureKey = 0,
  kPictureDelta = 1,
  kPictureGolden = 2,
  kPictureAltRef = 3,
  kPictureSkip = 4,
};

// Codec kind of frames, packets and codec settings. 2 and 3 are further
// kinds that the module does not treat apart.
enum VideoCodecKind : int32_t {
  kVideoCodecVP8 = 0,
  kVideoCodecI420 = 1,
  kVideoCodecKind2 = 2,
  kVideoCodecKind3 = 3,
  kVideoCodecOneByte = 4,  // codec-specific settings of one byte
  kVideoCodecH264 = 5,
  kVideoCodecH265 = 6,
  kVideoCodecNone = 7,   // no codec; the value objects start with
  kVideoCodecOther = 7,  // a packet of no known codec
};

// Trace id of a video-coding object: (module id << 16) + receiver id.
inline int32_t VCMTraceId(int32_t module_id, int32_t receiver_id) {
  return static_cast<int32_t>((static_cast<uint32_t>(module_id) << 16) +
                              static_cast<uint32_t>(receiver_id));
}

// 16-bit sequence-number order across the wrap: a is newer than b.
inline bool rtp_seq_newer(uint16_t a, uint16_t b) { return IsNewerSequenceNumber(a, b); }
// 32-bit RTP timestamp order across the wrap: a is newer than b.
inline bool rtp_timestamp_newer(uint32_t a, uint32_t b) { return IsNewerTimestamp(a, b); }

}  // namespace webrtc
