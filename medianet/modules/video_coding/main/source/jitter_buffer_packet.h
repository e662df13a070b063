/*
 * Gives the jitter buffer read access to a VideoPacket through small inline functions, each
 * returning one field by value. They keep no state and check nothing, so a caller has to know
 * whether a field is meaningful for its packet. UpdateAdjustSample, for one, reads the timestamp,
 * sequence number and arrival time this way.
 */
#pragma once
// The fields of a video packet the jitter buffer reads, in one place.

#include <cstdint>

#include "modules/video_coding/main/source/jitter_buffer_common.h"

namespace webrtc {
namespace jbpkt {

inline uint32_t Timestamp(const VideoPacket& p) { return p.timestamp; }
inline uint16_t SeqNum(const VideoPacket& p) { return p.sn; }
inline uint32_t Ssrc(const VideoPacket& p) { return p.ssrc; }
inline uint32_t SizeBytes(const VideoPacket& p) { return p.size; }
inline bool Marker(const VideoPacket& p) { return p.marker; }
inline bool FirstPacket(const VideoPacket& p) { return p.isFirst; }
inline int32_t CompleteNalu(const VideoPacket& p) { return p.naluCompleteness; }
inline int64_t ArrivalMs(const VideoPacket& p) { return p.arrivalMs; }
inline bool PeerRtxMark(const VideoPacket& p) { return p.rtxTag; }
inline bool FecRecovered(const VideoPacket& p) { return p.fecRecovered; }
inline bool KeyFrameTagged(const VideoPacket& p) { return p.keyframeTag; }
inline uint16_t KeyFrameTagSeqNum(const VideoPacket& p) { return p.keyframeSn; }

}  // namespace jbpkt
}  // namespace webrtc
