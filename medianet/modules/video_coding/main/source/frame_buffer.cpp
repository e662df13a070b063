/*
 * Collects the packets of one frame into a single growing buffer and tracks how far the frame has
 * come. InsertPacket checks a packet, makes room, lets the session place the payload, then reports
 * what the session now holds. The session keeps pointers into the buffer, so whatever may move the
 * buffer must be followed by UpdateDataPointers. SetState guards the moves between states, and a
 * frame must leave kStateFree through kStateEmpty before it takes packets. Entering kStateDecoding
 * copies the session's findings into the encoded frame's fields.
 */
#include "modules/video_coding/main/source/frame_buffer.h"

#include <cstring>

#include "kit/trace.h"

namespace webrtc {

FrameBuffer::FrameBuffer(int32_t trace_id) : _traceId(trace_id), _session(trace_id) {}

FrameBuffer::FrameBuffer(const FrameBuffer& rhs)
    : VCMEncodedFrame(rhs),
      _traceId(rhs._traceId),
      _state(rhs._state),
      _counted(rhs._counted),
      _ssrc(rhs._ssrc),
      _session(rhs._traceId),
      _retransmittedPackets(rhs._retransmittedPackets),
      _recoveredPackets(rhs._recoveredPackets),
      _firstArrivalMs(rhs._firstArrivalMs),
      _latestArrivalMs(rhs._latestArrivalMs),
      _latestNonRtxArrivalMs(rhs._latestNonRtxArrivalMs) {
  // The copied session still points into the buffer of rhs, so its pointers are moved over to this
  // frame's own buffer.
  _session = rhs._session;
  _session.UpdateDataPointers(rhs._buffer, _buffer);
}

FrameBuffer::~FrameBuffer() = default;

InsertResult FrameBuffer::InsertPacket(const VideoPacket& packet, int64_t now_ms,
                                       bool decode_with_errors, int32_t rtt_ms,
                                       bool retransmitted) {
  if (_state == kStateDecoding) {
    Trace::Add(kTraceError, kTraceVideoCoding, _traceId, "FB insert packet fail: FB is decoding");
    return kInsertWhileDecoding;
  }
  if (_state == kStateFree) {
    Trace::Add(kTraceError, kTraceVideoCoding, _traceId, "FB insert packet fail: FB is freed");
    return kInsertFrameFreed;
  }
  // A timestamp of 0 counts as not set yet and lets a packet with any timestamp through.
  if (TimeStamp() != 0 && TimeStamp() != packet.timestamp) {
    Trace::Add(kTraceError, kTraceVideoCoding, _traceId, "FB insert packet fail: TS is different");
    return kInsertWrongTimestamp;
  }
  // Once the session is complete, a packet beyond its highest sequence number cannot belong to it,
  // although the timestamp matches. Older or equal numbers still go on to AddPacket.
  if (_session.IsComplete() && GetHighSeqNum() >= 0 &&
      rtp_seq_newer(packet.sn, static_cast<uint16_t>(GetHighSeqNum()))) {
    Trace::Add(kTraceError, kTraceVideoCoding, _traceId,
               "FB insert packet fail: packet from duplicate timestamp frame");
    return kInsertDuplicateTimestamp;
  }
  // Room for the start code is counted along with the payload: the packet's own length if it gives
  // one, otherwise 4 bytes.
  const uint32_t start_code =
      packet.addStartCode ? (packet.hasStartCodeLength ? packet.startCodeLength : 4u) : 0u;
  if (static_cast<uint64_t>(_size) + packet.size + start_code > kFrameBufferMaxBytes) {
    Trace::Add(kTraceError, kTraceVideoCoding, _traceId, "FB insert packet fail: frame is too large");
    return kInsertFailed;
  }
  if (packet.payload == nullptr && packet.size > 0) {
    Trace::Add(kTraceError, kTraceVideoCoding, _traceId,
               "FB insert packet fail: empty frame has data");
    return kInsertFailed;
  }
  if (packet.payload != nullptr) _payloadType = packet.pt;
  // An empty-kind packet fills in these fields but leaves the state at kStateEmpty, so the next
  // packet sets them again. The first arrival time is kept from the earliest one.
  if (_state == kStateEmpty) {
    _timeStamp = packet.timestamp;
    _ssrc = packet.ssrc;
    _codec = packet.codec;
    if (packet.type != kFrameKindEmpty) SetState(kStateIncomplete);
    if (_firstArrivalMs == -1) _firstArrivalMs = now_ms;
  }

  const uint64_t required = static_cast<uint64_t>(_length) + packet.size + start_code;
  // Equality also grows the buffer, so it stays larger than its content. With 19000 bytes held in
  // 20000, a 1000-byte packet without start code needs exactly 20000, and the buffer becomes
  // 40000.
  if (required >= _size) {
    uint64_t new_size = _size == 0 ? kFrameBufferFirstBytes : 2ull * _size;
    while (new_size <= required) new_size *= 2;
    if (new_size > kFrameBufferMaxBytes) {
      Trace::Add(kTraceError, kTraceVideoCoding, _traceId,
                 "FB insert packet fail: frame is too large");
      return kInsertFailed;
    }
    const uint8_t* old_buffer = _buffer;
    if (VerifyAndAllocate(static_cast<uint32_t>(new_size)) == -1) {
      Trace::Add(kTraceError, kTraceVideoCoding, _traceId, "FB insert packet fail: allocate fail");
      return kInsertFailed;
    }
    _session.UpdateDataPointers(old_buffer, _buffer);
  }
  if (packet.width > 0 && packet.height > 0) {
    _encodedWidth = static_cast<uint32_t>(packet.width);
    _encodedHeight = static_cast<uint32_t>(packet.height);
  }
  TakeCodecDetail(&packet.videoHeader);

  const int32_t added = _session.AddPacket(packet, _buffer, decode_with_errors, rtt_ms, _size);
  // Duplicates and failures return before the length, arrival times and packet counters are
  // touched.
  if (added == -2) return kInsertDuplicate;
  if (added < 0) return kInsertFailed;
  _length += static_cast<uint32_t>(added);

  _latestArrivalMs = now_ms;
  // Only a packet that was neither retransmitted nor rebuilt by FEC moves _latestNonRtxArrivalMs.
  // A packet with both marks counts as retransmitted.
  if (retransmitted) {
    ++_retransmittedPackets;
  } else if (packet.fecRecovered) {
    ++_recoveredPackets;
  } else {
    _latestNonRtxArrivalMs = now_ms;
  }
  // The state is not moved to kStateComplete here; that takes a separate SetState call.
  if (_session.IsComplete()) return kInsertCompleted;
  if (_session.IsDecodable()) {
    SetState(kStateDecodable);
    return kInsertDecodable;
  }
  // Written directly because SetState refuses to go from kStateComplete back to kStateIncomplete.
  if (_state == kStateComplete) _state = kStateIncomplete;
  return kInsertPartial;
}

// A move that is not allowed is ignored without a trace or return value, so a caller who needs to
// know must check GetState. Setting the current state again does nothing, which means
// FinalizeForDecode runs once per entry into kStateDecoding.
void FrameBuffer::SetState(FrameBufferState state) {
  if (_state == state) return;
  switch (state) {
    case kStateFree:
      ClearFrame();
      break;
    case kStateEmpty:
      if (_state != kStateFree) return;
      break;
    case kStateIncomplete:
      if (_state != kStateEmpty && _state != kStateDecoding) return;
      break;
    case kStateComplete: {
      if (_state != kStateEmpty && _state != kStateIncomplete && _state != kStateDecodable) return;
      const uint8_t* old_buffer = _buffer;
      // Reallocation may move the payload, hence the pointer update. If it fails, that is only
      // traced and the frame still becomes complete.
      if (VerifyAndReallocate() == -1) {
        Trace::Add(kTraceError, kTraceVideoCoding, _traceId, "reallocate fail: frome=%ld to=%ld",
                   static_cast<long>(_size), static_cast<long>(_length));
      } else if (old_buffer != _buffer) {
        _session.UpdateDataPointers(old_buffer, _buffer);
      }
      break;
    }
    case kStateDecoding:
      if (_state == kStateFree || _state == kStateDecoding) return;
      FinalizeForDecode();
      break;
    case kStateDecodable:
      if (_state != kStateEmpty && _state != kStateIncomplete) return;
      break;
    default:
      return;
  }
  _state = state;
}

// Sets _state itself, so a direct call has the same effect as SetState(kStateFree) on a frame in
// use. The -1 in _firstArrivalMs lets the next frame record its own first arrival.
void FrameBuffer::ClearFrame() {
  _length = 0;
  _timeStamp = 0;
  _session.Clear();
  _counted = false;
  _ssrc = 0;
  _payloadType = 0;
  _retransmittedPackets = 0;
  _recoveredPackets = 0;
  _firstArrivalMs = -1;
  _latestArrivalMs = -1;
  _latestNonRtxArrivalMs = -1;
  _state = kStateFree;
  ClearFields();
}

void FrameBuffer::FinalizeForDecode() {
  _frameType = ConvertFrameType(_session.FrameType());
  _completeFrame = _session.IsComplete();
  _missingFrame = _session.PreviousFrameLost();
}

// Fills the encoded frame's fields straight from storage, without adding packets to the session or
// changing the state. A null payload counts as size 0 whatever payloadSize says. The fields are
// written before the allocation, so they have already changed when -3 is returned.
int32_t FrameBuffer::LoadFromStored(const StoredVideoFrame& stored) {
  _frameType = ConvertFrameType(stored.frameType);
  _timeStamp = stored.timeStamp;
  _payloadType = stored.payloadType;
  _encodedWidth = stored.width;
  _encodedHeight = stored.height;
  _missingFrame = stored.missingFrame;
  _completeFrame = stored.completeFrame;
  _renderTimeMs = stored.renderTimeMs;
  _codec = stored.codec;
  const uint32_t size = stored.payload != nullptr ? stored.payloadSize : 0;
  const uint8_t* old_buffer = _buffer;
  if (VerifyAndAllocate(size) == -1) return -3;
  _session.UpdateDataPointers(old_buffer, _buffer);
  if (size > 0) std::memcpy(_buffer, stored.payload, size);
  _length = size;
  return 0;
}

bool FrameBuffer::HasDecodableStart() const {
  if (_codec == kVideoCodecH264) return _session.H264MayHaveFirstPacket();
  if (_codec == kVideoCodecH265) return _session.H265MayHaveFirstPacket();
  return false;
}

// The result is only ever raised to kInsertCompleted; otherwise the caller's value stays. A null
// result is accepted, and the state is left alone.
void FrameBuffer::MarkFrameEdges(bool first, bool last, InsertResult* result) {
  if (first) _session.MarkFirstPacket();
  if (last) _session.MarkLastPacket();
  if (_session.IsComplete() && result != nullptr) *result = kInsertCompleted;
}

void FrameBuffer::DropUndecodablePackets() {
  const int32_t removed = _session.DropUndecodablePackets();
  // The session reports the bytes it removed, and _length must shrink by the same amount to keep
  // matching the payload.
  if (removed > 0) _length -= static_cast<uint32_t>(removed);
}

void FrameBuffer::SummarizeChecksum() {
  _session.FrameChecksum(&_csumPlacementOk, &_hasFrameCsum, &_frameCsum);
}

}  // namespace webrtc
