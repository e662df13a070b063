#include "modules/video_coding/main/source/decoding_state.h"

namespace webrtc {

void DecodingState::Clear() { *this = DecodingState(); }

bool DecodingState::IsOldFrame(const FrameBuffer* frame) const {
  if (awaiting_first_frame_ || frame == nullptr) return false;
  return !rtp_timestamp_newer(frame->TimeStamp(), last_timestamp_);
}

bool DecodingState::IsOldPacket(const VideoPacket* packet) const {
  if (awaiting_first_frame_ || packet == nullptr) return false;
  return !rtp_timestamp_newer(packet->timestamp, last_timestamp_);
}

void DecodingState::SetState(const FrameBuffer* frame) {
  if (frame == nullptr || frame->GetHighSeqNum() < 0) return;
  RefreshLayerSync(frame);
  last_seq_num_ = static_cast<uint16_t>(frame->GetHighSeqNum());
  last_timestamp_ = frame->TimeStamp();
  last_picture_id_ = frame->PictureIdentifier();
  last_temporal_idx_ = frame->TemporalLayer();
  last_base_layer_index_ = frame->BaseLayerIndex();
  awaiting_first_frame_ = false;
}

void DecodingState::RefreshLayerSync(const FrameBuffer* frame) {
  if (awaiting_first_frame_) return;
  if (frame->TemporalLayer() == -1 || frame->BaseLayerIndex() == -1) {
    layers_in_sync_ = true;
  } else if (frame->SessionFrameKind() == kFrameKindKey || frame->IsLayerSync()) {
    layers_in_sync_ = true;
  } else if (layers_in_sync_) {
    if (HasPictureIds(frame)) {
      layers_in_sync_ = FollowsLastPictureId(frame->PictureIdentifier());
    } else {
      layers_in_sync_ = FollowsLastSeqNum(static_cast<uint16_t>(frame->GetLowSeqNum()));
    }
  }
}

bool DecodingState::FollowsLastSeqNum(uint16_t seq) const {
  return seq == static_cast<uint16_t>(last_seq_num_ + 1);
}

bool DecodingState::FollowsLastPictureId(int32_t id) const {
  const int32_t next = last_picture_id_ + 1;
  if (id >= last_picture_id_) return id == next;
  if (last_picture_id_ >= 128) return (next & 0x7FFF) == id;
  return (next & 0x7F) == id;
}

bool DecodingState::HasPictureIds(const FrameBuffer* frame) const {
  return frame->PictureIdentifier() != -1 && last_picture_id_ != -1;
}

bool DecodingState::ContinuousFrame(const FrameBuffer* frame) const {
  if (awaiting_first_frame_ || frame == nullptr || frame->GetLowSeqNum() < 0) return false;
  return FollowsLastSeqNum(static_cast<uint16_t>(frame->GetLowSeqNum()));
}

bool DecodingState::UpdateEmptyFrame(const FrameBuffer* frame) {
  if (frame == nullptr) return false;
  const bool empty_packet = frame->GetHighSeqNum() == frame->GetLowSeqNum();
  if (awaiting_first_frame_ && empty_packet) return true;
  if ((empty_packet && frame->GetHighSeqNum() >= 0 &&
       FollowsLastSeqNum(static_cast<uint16_t>(frame->GetHighSeqNum()))) ||
      ContinuousFrame(frame)) {
    last_seq_num_ = static_cast<uint16_t>(frame->GetHighSeqNum());
    last_timestamp_ = frame->TimeStamp();
    return true;
  }
  return false;
}

void DecodingState::UpdateOldPacket(const VideoPacket* packet) {
  if (packet == nullptr || packet->timestamp != last_timestamp_) return;
  if (rtp_seq_newer(packet->sn, last_seq_num_)) last_seq_num_ = packet->sn;
}

}  // namespace webrtc
