#pragma once
// Where decoding stands: timestamp and highest sequence number of the last
// frame handed to the decoder, its VP8 picture id and layer indices, and
// whether the temporal layers are in sync. Continuity is judged by RTP
// sequence numbers alone. No lock: used under the jitter buffer's lock.

#include <cstdint>

#include "modules/video_coding/main/source/frame_buffer.h"
#include "modules/video_coding/main/source/packet.h"

namespace webrtc {

class DecodingState {
 public:
  DecodingState() = default;

  void Clear();
  void Assign(const DecodingState& other) { *this = other; }

  uint32_t time_stamp() const { return last_timestamp_; }
  uint16_t LastSeqNum() const { return last_seq_num_; }
  bool IsAwaitingFirstFrame() const { return awaiting_first_frame_; }
  bool LayersInSync() const { return layers_in_sync_; }
  int32_t LastPictureId() const { return last_picture_id_; }

  // The frame (or packet) is not newer than the last decoded frame.
  bool IsOldFrame(const FrameBuffer* frame) const;
  bool IsOldPacket(const VideoPacket* packet) const;
  // Records a frame that goes to the decoder; it holds a packet.
  void SetState(const FrameBuffer* frame);
  // The frame continues the decoded sequence without a gap.
  bool ContinuousFrame(const FrameBuffer* frame) const;
  // Steps over a frame without media when it may be; true when it did
  // (or the frame may simply be dropped).
  bool UpdateEmptyFrame(const FrameBuffer* frame);
  // A late packet of the last decoded frame raises the last sequence
  // number.
  void UpdateOldPacket(const VideoPacket* packet);

 private:
  void RefreshLayerSync(const FrameBuffer* frame);
  bool FollowsLastSeqNum(uint16_t seq) const;
  bool FollowsLastPictureId(int32_t id) const;
  bool HasPictureIds(const FrameBuffer* frame) const;

  uint16_t last_seq_num_ = 0;
  uint32_t last_timestamp_ = 0;
  int32_t last_picture_id_ = -1;
  int32_t last_temporal_idx_ = -1;
  int32_t last_base_layer_index_ = -1;
  bool layers_in_sync_ = true;
  bool awaiting_first_frame_ = true;
};

}  // namespace webrtc
