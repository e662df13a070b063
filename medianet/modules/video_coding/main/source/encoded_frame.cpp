#include "modules/video_coding/main/source/encoded_frame.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kit/trace.h"

namespace webrtc {

namespace encoded_frame_cc {

// After a failed allocation: whether 10 bytes, and then size bytes, can
// still be had, for the trace.
void TraceAllocationProbe(const char* format, uint32_t size) {
  uint8_t* small = new (std::nothrow) uint8_t[10];
  uint8_t* again = new (std::nothrow) uint8_t[size];
  Trace::Add(kTraceError, kTraceVideoCoding, -1, format, small != nullptr ? "success" : "fail",
             static_cast<unsigned long>(size), again != nullptr ? "success" : "fail");
  delete[] small;
  delete[] again;
}

template <typename T>
void CopyArray(std::vector<T>* to, const std::vector<T>& from, uint16_t count) {
  if (from.empty()) return;
  to->assign(from.begin(), from.begin() + std::min<size_t>(count, from.size()));
  to->resize(count, 0);
}

}  // namespace encoded_frame_cc

void FragmentationInfo::AssignFrom(const FragmentationInfo& other) {
  if (this == &other) return;
  if (fragmentationCount != other.fragmentationCount) {
    fragmentationOffset.clear();
    fragmentationLength.clear();
    fragmentationDelay.clear();
    fragmentationPayloadType.clear();
    fragmentationCount = other.fragmentationCount;
  }
  if (fragmentationCount == 0) return;
  encoded_frame_cc::CopyArray(&fragmentationOffset, other.fragmentationOffset, fragmentationCount);
  encoded_frame_cc::CopyArray(&fragmentationLength, other.fragmentationLength, fragmentationCount);
  encoded_frame_cc::CopyArray(&fragmentationDelay, other.fragmentationDelay, fragmentationCount);
  encoded_frame_cc::CopyArray(&fragmentationPayloadType, other.fragmentationPayloadType,
                              fragmentationCount);
}

StoredVideoFrame::~StoredVideoFrame() { delete[] payload; }

bool StoredVideoFrame::EnsureCapacity(uint32_t size) {
  if (bufferSize >= size) return true;
  uint8_t* grown = new (std::nothrow) uint8_t[size];
  if (grown == nullptr) return false;
  if (payload != nullptr && payloadSize > 0) std::memcpy(grown, payload, payloadSize);
  delete[] payload;
  payload = grown;
  bufferSize = size;
  return true;
}

VCMEncodedFrame::VCMEncodedFrame() = default;

VCMEncodedFrame::VCMEncodedFrame(const VCMEncodedFrame& rhs)
    : EncodedPicture(rhs),
      _renderTimeMs(rhs._renderTimeMs),
      _payloadType(rhs._payloadType),
      _extractStamp(rhs._extractStamp),
      _renderOverLimit(rhs._renderOverLimit),
      _missingFrame(rhs._missingFrame),
      _codecDetail(rhs._codecDetail),
      _codec(rhs._codec) {
  _buffer = nullptr;
  _size = 0;
  _length = 0;
  if (rhs._buffer != nullptr && VerifyAndAllocate(rhs._length) == 0) {
    if (rhs._length > 0) std::memcpy(_buffer, rhs._buffer, rhs._length);
    _length = rhs._length;
  }
  _fragmentation.AssignFrom(rhs._fragmentation);
}

VCMEncodedFrame::~VCMEncodedFrame() { ReleaseBuffer(); }

int32_t VCMEncodedFrame::VerifyAndAllocate(uint32_t size) {
  if (_size >= size) return 0;
  uint8_t* grown = new (std::nothrow) uint8_t[size];
  if (grown == nullptr) {
    encoded_frame_cc::TraceAllocationProbe("retry allocate 10 bytes:%s %lu bytes:%s", size);
    return -1;
  }
  if (_buffer != nullptr && _size > 0) std::memcpy(grown, _buffer, _size);
  delete[] _buffer;
  _buffer = grown;
  _size = size;
  return 0;
}

int32_t VCMEncodedFrame::VerifyAndReallocate() {
  if (_size == 0 || _length == 0 || _size - _length <= kEncodedFrameKeepBytes) return 0;
  uint8_t* trimmed = new (std::nothrow) uint8_t[_length];
  if (trimmed == nullptr) {
    encoded_frame_cc::TraceAllocationProbe("retry reallocate 10 bytes:%s %lu bytes:%s", _length);
    return -1;
  }
  std::memcpy(trimmed, _buffer, _length);
  delete[] _buffer;
  _buffer = trimmed;
  _size = _length;
  return 0;
}

void VCMEncodedFrame::ClearFields() {
  _renderTimeMs = -1;
  _timeStamp = 0;
  _hasFixedTimestamp = false;
  _fixedTimestamp = 0;
  _payloadType = 0;
  _extractStamp = 0;
  _renderOverLimit = false;
  _encodedWidth = 0;
  _encodedHeight = 0;
  _completeFrame = false;
  _missingFrame = false;
  _length = 0;
  _frameType = kPictureDelta;
  _codecDetail.kind = kVideoCodecNone;
  _codec = kVideoCodecNone;
  if (_size > kEncodedFrameKeepBytes) {
    delete[] _buffer;
    _buffer = nullptr;
    _size = 0;
  }
}

void VCMEncodedFrame::ReleaseBuffer() {
  ClearFields();
  delete[] _buffer;
  _buffer = nullptr;
  _size = 0;
}

void VCMEncodedFrame::TakeCodecDetail(const RtpVideoInfo* rtp_video_header) {
  if (rtp_video_header == nullptr) return;
  if (rtp_video_header->codec != kRtpVp8Video) {
    _codecDetail.kind = kVideoCodecNone;
    return;
  }
  const Vp8Header& vp8 = rtp_video_header->codecHeader.VP8;
  if (_codecDetail.kind != kVideoCodecVP8) {
    _codecDetail.VP8.pictureId = -1;
    _codecDetail.VP8.temporalIdx = 0;
    _codecDetail.VP8.layerSync = false;
    _codecDetail.VP8.keyIdx = -1;
    _codecDetail.kind = kVideoCodecVP8;
  }
  _codecDetail.VP8.nonReference = vp8.nonReference;
  if (vp8.pictureId != -1) _codecDetail.VP8.pictureId = vp8.pictureId;
  if (static_cast<uint8_t>(vp8.tid) != 255) {
    _codecDetail.VP8.temporalIdx = static_cast<uint8_t>(vp8.tid);
    _codecDetail.VP8.layerSync = vp8.layerSync;
  }
  if (vp8.keyIdx != -1) _codecDetail.VP8.keyIdx = static_cast<int8_t>(vp8.keyIdx);
}

int32_t VCMEncodedFrame::SaveToSink(FrameStorageSink* sink) const {
  if (sink == nullptr) return 0;
  StoredVideoFrame stored(_codec);
  if (_buffer != nullptr && stored.EnsureCapacity(_length)) {
    if (_length > 0) std::memcpy(stored.payload, _buffer, _length);
    stored.payloadSize = _length;
  }
  stored.completeFrame = _completeFrame;
  stored.width = _encodedWidth;
  stored.height = _encodedHeight;
  stored.frameType = FrameKindOf(_frameType);
  stored.missingFrame = _missingFrame;
  stored.payloadType = _payloadType;
  stored.renderTimeMs = _renderTimeMs;
  stored.timeStamp = _timeStamp;
  sink->TakeStoredFrame(stored);
  return 0;
}

PictureType VCMEncodedFrame::ConvertFrameType(webrtc::FrameKind kind) {
  switch (kind) {
    case kFrameKindEmpty:
      return kPictureSkip;
    case kFrameKindKey:
      return kPictureKey;
    case kFrameKindGolden:
      return kPictureGolden;
    case kFrameKindAltRef:
      return kPictureAltRef;
    case kFrameKindDelta:
    default:  // the module passes only the five kinds
      return kPictureDelta;
  }
}

webrtc::FrameKind VCMEncodedFrame::FrameKindOf(PictureType type) {
  switch (type) {
    case kPictureKey:
      return kFrameKindKey;
    case kPictureGolden:
      return kFrameKindGolden;
    case kPictureAltRef:
      return kFrameKindAltRef;
    case kPictureSkip:
      return kFrameKindEmpty;
    case kPictureDelta:
    default:
      return kFrameKindDelta;
  }
}

void VCMEncodedFrame::ConvertFrameTypes(const std::vector<webrtc::FrameKind>& kinds,
                                        std::vector<PictureType>* video_frame_types) {
  if (video_frame_types == nullptr) return;
  video_frame_types->resize(kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) (*video_frame_types)[i] = ConvertFrameType(kinds[i]);
}

}  // namespace webrtc
