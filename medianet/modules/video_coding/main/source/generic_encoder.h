#pragma once
// The encoder wrapper between the video coding module's send side and one
// encoder implementation supplied from outside, and the encode completion
// the encoder hands its pictures to: it turns the picture type back into a
// frame kind, builds the VP8 video header from the codec detail, passes
// the picture to the packetization sink and reports its size to the
// send-rate optimizer.

#include <cstdint>
#include <vector>

#include "kit/i420_video_frame.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/video_coding/main/source/encoded_frame.h"
#include "modules/video_coding/main/source/video_codec_record.h"

namespace webrtc {

// No packetization sink is registered: the picture is lost.
constexpr int32_t kEncodeNoSendSink = -7;

class EncodedPictureSink {
 public:
  virtual ~EncodedPictureSink() = default;
  virtual int32_t OnEncoded(const EncodedPicture& picture, const CodecDetail* codec_detail,
                            const FragmentationInfo* fragmentation) = 0;
};

// An encoder implementation; stays owned by whoever supplied it.
class EncoderInterface {
 public:
  virtual ~EncoderInterface() = default;
  virtual int32_t InitializeEncoder(const VideoCodecRecord& settings, int32_t core_count,
                                    uint32_t max_payload_size) = 0;
  virtual int32_t EncodePicture(const I420VideoFrame& raw, const CodecDetail* codec_detail,
                                const std::vector<PictureType>& picture_types) = 0;
  virtual int32_t SetEncodeSink(EncodedPictureSink* sink) = 0;
  virtual int32_t Shutdown() = 0;
  virtual int32_t SetChannelState(int32_t packet_loss, int32_t rtt_ms) = 0;
  virtual int32_t SetTargetRates(uint32_t kbps, uint32_t frame_rate) = 0;
  virtual int32_t SetPeriodicKeys(bool enable) = 0;
  virtual int32_t ReadConfig(uint8_t* buffer, int32_t size) = 0;
};

// The RTP video header handed with an encoded picture: the receive-side
// video info record plus the simulcast index it has no room for.
struct SendVideoHeader {
  RtpVideoInfo video;
  uint8_t simulcastIdx = 0;
};

// The module's packetizing sender of encoded pictures.
class PacketizationSink {
 public:
  virtual ~PacketizationSink() = default;
  virtual int32_t SendEncoded(FrameKind kind, uint8_t payload_type, uint32_t rtp_timestamp,
                              int64_t capture_time_ms, const uint8_t* payload, uint32_t length,
                              const FragmentationInfo* fragmentation,
                              const SendVideoHeader* video_header) = 0;
};

// What the completion needs of the send-rate optimisation.
class SendRateOptimizer {
 public:
  virtual ~SendRateOptimizer() = default;
  virtual int32_t RecordEncoded(uint32_t encoded_bytes, uint32_t rtp_timestamp, FrameKind kind) = 0;
  virtual bool DropNextPicture() = 0;
};

class EncodeCompletion : public EncodedPictureSink {
 public:
  EncodeCompletion() = default;

  int32_t SetSendSink(PacketizationSink* sink) {
    send_sink_ = sink;
    return 0;
  }
  void SetOptimizer(SendRateOptimizer* optimizer) { optimizer_ = optimizer; }
  void SetCodecKind(VideoCodecKind kind) { codec_kind_ = kind; }
  void SetSourceInternal(bool internal) { internal_source_ = internal; }
  void SetPayloadType(uint8_t payload_type) { payload_type_ = payload_type; }
  // -7 without a send sink; the sink's negative result; with an internal
  // source and an optimizer, 1 when the next picture is to be dropped.
  int32_t OnEncoded(const EncodedPicture& picture, const CodecDetail* codec_detail,
                    const FragmentationInfo* fragmentation) override;

  uint32_t EncodedBytes() const { return encoded_bytes_; }
  uint8_t PayloadType() const { return payload_type_; }
  VideoCodecKind CodecKind() const { return codec_kind_; }
  bool SourceInternal() const { return internal_source_; }

 private:
  PacketizationSink* send_sink_ = nullptr;
  SendRateOptimizer* optimizer_ = nullptr;
  uint32_t encoded_bytes_ = 0;
  uint8_t payload_type_ = 0;
  VideoCodecKind codec_kind_ = kVideoCodecNone;
  bool internal_source_ = false;
};

class EncoderWrapper {
 public:
  EncoderWrapper(EncoderInterface& encoder, bool internal_source);
  ~EncoderWrapper();
  EncoderWrapper(const EncoderWrapper&) = delete;
  EncoderWrapper& operator=(const EncoderWrapper&) = delete;

  int32_t Initialize(const VideoCodecRecord& settings, int32_t core_count,
                     uint32_t max_payload_size);
  int32_t EncodeRaw(const I420VideoFrame& raw, const CodecDetail* codec_detail,
                    const std::vector<FrameKind>& frame_kinds);
  // An encode request with an empty raw picture: makes an encoder with an
  // internal source emit the requested kinds.
  int32_t RequestPictures(const std::vector<FrameKind>& frame_kinds);
  // Passes the rate rounded to kbit/s; the rates are kept only on success.
  int32_t UpdateRates(uint32_t bit_rate_bps, uint32_t frame_rate);
  int32_t SetChannelState(int32_t packet_loss, int32_t rtt_ms);
  int32_t ReadConfig(uint8_t* buffer, int32_t size);
  int32_t SetPeriodicKeys(bool enable);
  int32_t SetCompletion(EncodeCompletion* completion);
  int32_t Shutdown();

  uint32_t BitRateBps() const { return bit_rate_bps_; }
  uint32_t FrameRateFps() const { return frame_rate_; }
  bool HasInternalSource() const { return internal_source_; }
  VideoCodecKind CodecKind() const { return codec_kind_; }
  EncoderInterface& Encoder() { return encoder_; }

 private:
  EncoderInterface& encoder_;
  VideoCodecKind codec_kind_ = kVideoCodecNone;
  EncodeCompletion* completion_ = nullptr;
  uint32_t bit_rate_bps_ = 0;
  uint32_t frame_rate_ = 0;
  bool internal_source_;
};

}  // namespace webrtc
