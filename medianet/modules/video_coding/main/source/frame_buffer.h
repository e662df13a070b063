#pragma once
// One video frame being assembled by the jitter buffer from its RTP
// packets: an encoded frame whose payload buffer receives the packets'
// payloads, the frame's packet session, a state and the arrival-time
// bookkeeping of the jitter buffer's retransmission and jitter logic.
//
// Touched only under the jitter buffer's lock, except a frame in
// kStateDecoding, which the decode path reads outside it; packets are
// refused in that state.

#include <cstdint>
#include <set>

#include "modules/video_coding/main/source/encoded_frame.h"
#include "modules/video_coding/main/source/packet.h"
#include "modules/video_coding/main/source/session_info.h"

namespace webrtc {

enum FrameBufferState : int32_t {
  kStateFree = 0,        // in the pool, no frame
  kStateEmpty = 1,       // taken for a timestamp, no media packet yet
  kStateIncomplete = 2,  // at least one media packet, not complete
  kStateComplete = 3,    // all packets present
  kStateDecoding = 4,    // handed out for decoding
  kStateDecodable = 5,   // incomplete but decodable
};

// Result of FrameBuffer::InsertPacket. 2 is the jitter buffer's own
// first-packet result.
enum InsertResult : int32_t {
  kInsertFrameFreed = -4,
  kInsertWrongTimestamp = -2,
  kInsertFailed = -1,
  kInsertWhileDecoding = 0,
  kInsertPartial = 1,
  kInsertCompleted = 3,
  kInsertDecodable = 4,
  kInsertDuplicate = 5,
  kInsertDuplicateTimestamp = 6,
};

// Largest payload buffer of a frame, and the first growth of an empty one.
constexpr uint32_t kFrameBufferMaxBytes = 4000000;
constexpr uint32_t kFrameBufferFirstBytes = 20000;

class FrameBuffer : public VCMEncodedFrame {
 public:
  explicit FrameBuffer(int32_t trace_id = -1);
  FrameBuffer(const FrameBuffer& rhs);
  FrameBuffer& operator=(const FrameBuffer&) = delete;
  ~FrameBuffer() override;

  InsertResult InsertPacket(const VideoPacket& packet, int64_t now_ms, bool decode_with_errors,
                            int32_t rtt_ms, bool retransmitted);
  void SetState(FrameBufferState state);
  FrameBufferState GetState() const { return _state; }
  // Back to kStateFree with every per-frame value cleared.
  virtual void ClearFrame();
  // Picture type, completeness and previous-frame loss into the encoded
  // frame; run by SetState(kStateDecoding).
  void FinalizeForDecode();
  // 0, or -3 when the payload buffer cannot be had.
  int32_t LoadFromStored(const StoredVideoFrame& stored);

  // The SSRC of the frame's first packet.
  uint32_t Ssrc() const { return _ssrc; }
  int32_t GetHighSeqNum() const { return _session.LastSeqNum(); }
  int32_t GetLowSeqNum() const { return _session.FirstSeqNum(); }
  uint16_t PacketCount() const { return static_cast<uint16_t>(_session.PacketCount()); }
  void CollectSeqNums(std::set<uint16_t>* seq_nums) const { _session.CollectSeqNums(seq_nums); }
  int32_t PictureIdentifier() const { return _session.VP8PictureId(); }
  int32_t TemporalLayer() const { return _session.VP8TemporalIndex(); }
  bool IsLayerSync() const { return _session.VP8LayerSync(); }
  int32_t BaseLayerIndex() const { return _session.VP8Tl0PicIndex(); }
  bool IsComplete() const { return _session.IsComplete(); }
  webrtc::FrameKind SessionFrameKind() const { return _session.FrameType(); }
  void MarkPreviousFrameLost() { _session.SetPreviousFrameLost(); }
  bool StartsWithFirstPacket() const { return _session.FirstPacketPresent(); }
  bool EndsWithMarker() const { return _session.LastPacketPresent(); }
  // The session's H.264 or H.265 start test by the frame's codec kind;
  // false for other codecs.
  bool HasDecodableStart() const;
  // Flags the first and/or last held packet as the frame's edges; result
  // becomes kInsertCompleted when the session is then complete.
  void MarkFrameEdges(bool first, bool last, InsertResult* result);
  void DropUndecodablePackets();
  int32_t UndecodablePacketCount() const { return _session.DroppedPacketCount(); }
  bool RetransmitSpread(uint16_t* min_ms, uint16_t* max_ms) const {
    return _session.RetransmitArrivalSpread(min_ms, max_ms);
  }
  void SummarizeChecksum();

  int64_t FirstArrivalMs() const { return _firstArrivalMs; }
  int64_t LatestArrivalMs() const { return _latestArrivalMs; }
  int64_t LatestNonRtxArrivalMs() const { return _latestNonRtxArrivalMs; }
  uint16_t RetransmittedPackets() const { return _retransmittedPackets; }
  // Packets the receiver rebuilt with its FEC: their arrival time is when the
  // repair block completed, not when the network delivered them.
  uint16_t RecoveredPackets() const { return _recoveredPackets; }
  void SetCounted() { _counted = true; }
  bool IsCounted() const { return _counted; }
  int32_t TraceId() const { return _traceId; }
  const SessionInfo& Session() const { return _session; }

 private:
  int32_t _traceId;
  FrameBufferState _state = kStateFree;
  bool _counted = false;
  uint32_t _ssrc = 0;
  SessionInfo _session;
  uint16_t _retransmittedPackets = 0;
  uint16_t _recoveredPackets = 0;
  int64_t _firstArrivalMs = -1;
  int64_t _latestArrivalMs = -1;
  int64_t _latestNonRtxArrivalMs = -1;
};

using VCMFrameBuffer = FrameBuffer;

}  // namespace webrtc
