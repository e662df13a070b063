#pragma once
// The encoded video frame of the video coding module: the base record an
// encoder hands out (EncodedPicture), and the frame the jitter buffer
// assembles and the decoder reads (VCMEncodedFrame), with its codec detail
// and fragmentation, the conversions between frame kinds and picture types
// and the self-contained copy handed to a frame-storage sink.
//
// The payload buffer is owned by the frame: it only grows while packets
// arrive, is trimmed to the length once the frame is complete when it
// wastes more than 40000 bytes, and is freed on reuse when its capacity is
// above 40000 bytes.

#include <cstdint>
#include <vector>

#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/video_coding/main/source/video_coding_types.h"

namespace webrtc {

// A buffer above this survives no reuse, and slack above it is trimmed.
constexpr uint32_t kEncodedFrameKeepBytes = 40000;

struct CodecDetailVP8 {
  uint32_t reserved = 0;  // not read or written by the module
  int16_t pictureId = -1;
  bool nonReference = false;
  uint8_t simulcastIdx = 0;
  uint8_t temporalIdx = 0;
  bool layerSync = false;
  int32_t tl0PicIdx = -1;  // base-layer picture index
  int8_t keyIdx = -1;
};

// Codec-specific information of a frame, copied as one block.
struct CodecDetail {
  VideoCodecKind kind = kVideoCodecNone;  // kVideoCodecVP8: the block holds
  CodecDetailVP8 VP8;
};

// Fragments of a payload. An array that is empty is absent.
struct FragmentationInfo {
  uint16_t fragmentationCount = 0;
  std::vector<uint32_t> fragmentationOffset;
  std::vector<uint32_t> fragmentationLength;
  std::vector<uint16_t> fragmentationDelay;
  std::vector<uint8_t> fragmentationPayloadType;

  // Deep copy of other.
  void AssignFrom(const FragmentationInfo& other);
};

class EncodedPicture {
 public:
  uint32_t _encodedWidth = 0;
  uint32_t _encodedHeight = 0;
  uint32_t _timeStamp = 0;  // RTP timestamp, 90 kHz
  bool _hasFixedTimestamp = false;
  uint32_t _fixedTimestamp = 0;
  int64_t _ntpCaptureMs = 0;
  PictureType _frameType = kPictureDelta;
  uint8_t* _buffer = nullptr;  // owned by the derived frame when there is one
  uint32_t _length = 0;
  uint32_t _size = 0;  // capacity of _buffer
  bool _completeFrame = false;
  bool _csumPlacementOk = true;
  bool _hasFrameCsum = false;
  uint16_t _frameCsum = 0;
};

// A copy of a received frame for a frame-storage sink; owns its payload.
class StoredVideoFrame {
 public:
  StoredVideoFrame() = default;
  explicit StoredVideoFrame(VideoCodecKind codec) : codec(codec) {}
  ~StoredVideoFrame();
  StoredVideoFrame(const StoredVideoFrame&) = delete;
  StoredVideoFrame& operator=(const StoredVideoFrame&) = delete;

  // Grows the payload buffer to at least size, keeping the bytes in use.
  // false when the memory cannot be had.
  bool EnsureCapacity(uint32_t size);

  uint8_t payloadType = 0;
  uint32_t timeStamp = 0;
  int64_t renderTimeMs = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool completeFrame = false;
  bool missingFrame = false;
  uint8_t* payload = nullptr;
  uint32_t payloadSize = 0;
  uint32_t bufferSize = 0;
  FragmentationInfo fragmentation;
  FrameKind frameType = kFrameKindDelta;
  VideoCodecKind codec = kVideoCodecNone;
};

class FrameStorageSink {
 public:
  virtual int32_t TakeStoredFrame(const StoredVideoFrame& stored) = 0;
  virtual ~FrameStorageSink() = default;
};

class VCMEncodedFrame : protected EncodedPicture {
 public:
  VCMEncodedFrame();
  VCMEncodedFrame(const VCMEncodedFrame& rhs);
  VCMEncodedFrame& operator=(const VCMEncodedFrame&) = delete;
  virtual ~VCMEncodedFrame();

  // Grows the payload buffer to at least size bytes: 0, or -1 (traced)
  // when the memory cannot be had, the frame unchanged.
  int32_t VerifyAndAllocate(uint32_t size);
  // Trims a buffer whose slack exceeds 40000 bytes to the length: 0, or -1
  // with nothing changed.
  int32_t VerifyAndReallocate();
  // Resets the per-frame fields for reuse; frees a buffer above 40000
  // bytes.
  void ClearFields();
  // ClearFields, then frees the payload buffer.
  void ReleaseBuffer();
  // Merges the VP8 part of a packet's video header (null: nothing).
  void TakeCodecDetail(const RtpVideoInfo* rtp_video_header);

  const FragmentationInfo& Fragmentation() const { return _fragmentation; }
  FragmentationInfo& Fragmentation() { return _fragmentation; }
  const CodecDetail& CodecDetails() const { return _codecDetail; }

  // Hands a stored copy of the frame to sink; always 0.
  int32_t SaveToSink(FrameStorageSink* sink) const;

  // The fixed timestamp while one is set, else the RTP timestamp.
  uint32_t TimeStamp() const { return _hasFixedTimestamp ? _fixedTimestamp : _timeStamp; }
  uint32_t RtpTimestamp() const { return _timeStamp; }
  uint32_t SizeBytes() const { return _length; }
  const uint8_t* PayloadData() const { return _buffer; }
  uint8_t PayloadNumber() const { return _payloadType; }
  uint32_t ExtractStamp() const { return _extractStamp; }
  int64_t NtpCaptureMs() const { return _ntpCaptureMs; }
  bool ChecksumPlacementOk() const { return _csumPlacementOk; }
  bool HasFrameChecksum() const { return _hasFrameCsum; }
  uint16_t FrameChecksum() const { return _frameCsum; }
  webrtc::FrameKind FrameKind() const { return FrameKindOf(_frameType); }
  PictureType FramePictureType() const { return _frameType; }
  const EncodedPicture& Picture() const { return *this; }
  bool RenderOverLimit() const { return _renderOverLimit; }
  bool PrevFrameMissing() const { return _missingFrame; }
  bool AllPacketsReceived() const { return _completeFrame; }
  int64_t RenderAtMs() const { return _renderTimeMs; }
  uint32_t CapacityBytes() const { return _size; }
  VideoCodecKind Codec() const { return _codec; }
  uint32_t EncodedWidth() const { return _encodedWidth; }
  uint32_t EncodedHeight() const { return _encodedHeight; }

  void SetFixedTimestamp(uint32_t value) {
    _hasFixedTimestamp = true;
    _fixedTimestamp = value;
  }
  void SetExtractStamp(uint32_t value) { _extractStamp = value; }
  void SetRenderTime(int64_t render_time_ms) { _renderTimeMs = render_time_ms; }
  void SetNtpCaptureMs(int64_t ntp_ms) { _ntpCaptureMs = ntp_ms; }
  void SetRenderOverLimit(bool over) { _renderOverLimit = over; }

  static PictureType ConvertFrameType(webrtc::FrameKind kind);
  static webrtc::FrameKind FrameKindOf(PictureType type);
  // video_frame_types receives one converted entry per kind.
  static void ConvertFrameTypes(const std::vector<webrtc::FrameKind>& kinds,
                                std::vector<PictureType>* video_frame_types);

 protected:
  int64_t _renderTimeMs = -1;
  uint8_t _payloadType = 0;
  uint32_t _extractStamp = 0;
  bool _renderOverLimit = false;
  bool _missingFrame = false;
  CodecDetail _codecDetail;
  VideoCodecKind _codec = kVideoCodecNone;
  FragmentationInfo _fragmentation;
};

}  // namespace webrtc
