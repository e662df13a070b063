#pragma once
// Vocabulary of the video coding module's interface: its result codes, the
// protection, robustness and key-request settings and the callbacks
// through which requests and statistics leave it. Callbacks are borrowed
// by the module, never owned; registering null unregisters.

#include <cstdint>

#include "modules/video_coding/main/source/receiver.h"

namespace webrtc {

// Results of the module's operations. kVcmOk, kVcmFlushIndicator and
// kVcmJitterBufferError come with the frame receiver. 2 and -12 are
// decoder answers that the receive path turns into slice-loss requests.
constexpr int32_t kVcmMissingCallback = 1;     // no frame type request callback to send a request to
constexpr int32_t kVcmDecodedRequestSli = 2;   // decoded, a slice-loss indication is wanted
constexpr int32_t kVcmFrameNotReady = 3;       // nothing became decodable within the wait
constexpr int32_t kVcmGeneralError = -1;       // refused by a component, index out of range, no file
constexpr int32_t kVcmMemoryError = -3;        // a NACK list or frame did not fit
constexpr int32_t kVcmParameterError = -4;     // null or inconsistent argument
constexpr int32_t kVcmCodecError = -6;         // encoder not set up, or the dual decoder failed
constexpr int32_t kVcmUninitialized = -7;      // no encoder, or the receiver is not initialised
constexpr int32_t kVcmNoCodecRegistered = -8;  // no decoder registered or none could be made
constexpr int32_t kVcmErrorRequestSli = -12;   // decode failed, a slice-loss indication is wanted
constexpr int32_t kVcmNotImplemented = -20;

// When the receive path asks the sender for a key frame.
enum VCMKeyRequestMode : int32_t {
  kKeyRequestOnError = 0,    // only when decoding fails
  kKeyRequestOnKeyLoss = 1,  // also when a key frame is decoded incomplete or after a gap
  kKeyRequestOnLoss = 2,     // whenever a frame is decoded incomplete or after a gap
};

// Kinds of SetProtection.
enum VCMVideoProtection : int32_t {
  kProtectNack = 0,  // both halves below
  kProtectNackSend = 1,
  kProtectNackReceive = 2,
  kProtectDualDecoder = 3,
  kProtectFec = 4,
  kProtectNackFec = 5,
  kProtectKeyOnLoss = 6,
  kProtectKeyOnKeyLoss = 7,
  kProtectPeriodicKeyFrames = 8,
};

// Modes of SetReceiverRobustnessMode; 2 and 4 are not supported.
enum VCMReceiverRobustness : int32_t {
  kRobustnessNone = 0,
  kRobustnessNack = 1,
  kRobustnessMode2 = 2,
  kRobustnessDualDecoder = 3,
  kRobustnessMode4 = 4,
};

enum VCMDecodeErrorMode : int32_t {
  kDecodeErrorsOff = 0,
  kDecodeErrorsOn = 1,
};

// Send-side NACK modes of SetSendNackMode.
enum VCMSendNackMode : int32_t {
  kSendNackOff = 0,
  kSendNackOn = 1,
  kSendNackSelective = 2,  // not supported
};

// Asked for key frames and slice-loss indications; a negative answer is a
// failure.
class FrameTypeRequestSink {
 public:
  virtual ~FrameTypeRequestSink() = default;
  virtual int32_t RequestKeyFrame() = 0;
  virtual int32_t RequestSliceLossIndication(uint64_t picture_id) = 0;
};

// Given the sequence numbers to retransmit.
class PacketRequestSink {
 public:
  virtual ~PacketRequestSink() = default;
  virtual int32_t ResendPackets(const uint16_t* sequence_numbers, uint16_t length) = 0;
};

// Given the receive side's bitrate (bps) and frame rate once a second.
class ReceiveStatisticsSink {
 public:
  virtual ~ReceiveStatisticsSink() = default;
  virtual int32_t OnReceiveStatistics(uint32_t bitrate, uint32_t frame_rate) = 0;
};

// Given the send side's bitrate (bps) and frame rate once a second.
class SendStatisticsSink {
 public:
  virtual ~SendStatisticsSink() = default;
  virtual int32_t OnSendStatistics(uint32_t bitrate_bps, uint32_t frame_rate) = 0;
};

// Given the span of the frames waiting to be decoded, in ms.
class RenderBufferSizeSink {
 public:
  virtual ~RenderBufferSizeSink() = default;
  virtual void OnRenderBufferSize(int32_t buffer_size_ms) = 0;
};

}  // namespace webrtc
