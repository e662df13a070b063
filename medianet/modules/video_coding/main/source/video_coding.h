#pragma once
// The video coding module: the whole video coding layer behind one
// interface. The send side takes raw frames, asks the media optimisation
// whether to drop them, encodes them through the registered encoder and
// hands the encoded frames to the transport; the receive side takes RTP
// payloads into its frame receivers, decodes the next frame at its render
// time and sends key-frame, slice-loss and retransmission requests through
// the registered callbacks. As a process-thread module it runs its
// statistics, retransmission and key-request timers.
//
// Callbacks, encoders and decoders given to the module are borrowed and
// must outlive their registration. The library has no built-in codecs:
// every encoder and decoder is registered from outside by payload type.

#include <cstddef>
#include <cstdint>

#include "kit/clock.h"
#include "kit/event.h"
#include "kit/i420_video_frame.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/utility/source/module.h"
#include "modules/video_coding/main/source/content_metrics_processing.h"
#include "modules/video_coding/main/source/encoded_frame.h"
#include "modules/video_coding/main/source/generic_decoder.h"
#include "modules/video_coding/main/source/generic_encoder.h"
#include "modules/video_coding/main/source/media_optimization.h"
#include "modules/video_coding/main/source/video_codec_record.h"
#include "modules/video_coding/main/source/video_coding_defines.h"

namespace webrtc {

class VideoCodingModule : public Module {
 public:
  // A module on the real-time clock with an event factory of its own.
  static VideoCodingModule* Create(int32_t id);
  // A module on the caller's clock and event factory (both required, both
  // stay the caller's).
  static VideoCodingModule* Create(int32_t id, Clock* clock, EventFactory* event_factory);
  // Null is ignored.
  static void Destroy(VideoCodingModule* module);

  // Built-in codecs: there are none. The look-ups answer -4 for a null
  // settings pointer and -1 otherwise.
  static uint8_t CodecCount();
  static int32_t CodecByIndex(uint8_t list_index, VideoCodecRecord* settings);
  static int32_t CodecByType(VideoCodecKind codec_type, VideoCodecRecord* settings);

  ~VideoCodingModule() override = default;

  virtual int32_t SetModuleId(int32_t id) = 0;

  // Send side.
  virtual int32_t InitSender() = 0;
  virtual int32_t SetSendCodec(const VideoCodecRecord* settings, int32_t number_of_cores,
                               int32_t max_payload_size) = 0;
  virtual int32_t GetSendCodec(VideoCodecRecord* settings) = 0;
  virtual VideoCodecKind SendCodecType() = 0;
  virtual int32_t SetExternalEncoder(EncoderInterface* encoder, uint8_t payload_type,
                                     bool internal_source) = 0;
  virtual int32_t GetCodecConfig(uint8_t* buffer, int32_t size) = 0;
  virtual int32_t SendBitrate(uint32_t* bitrate_bps) = 0;
  virtual int32_t SendFrameRate(uint32_t* frame_rate) = 0;
  virtual int32_t UpdateChannelConditions(uint32_t target_bitrate_bps, uint8_t fraction_lost,
                                          uint32_t rtt_ms) = 0;
  virtual int32_t SetReceiveRtt(uint32_t rtt_ms) = 0;
  virtual int32_t SetTransportCallback(PacketizationSink* transport) = 0;
  virtual int32_t SetSendStatisticsCallback(SendStatisticsSink* callback) = 0;
  virtual int32_t SetQualityModeCallback(QmSettingsSink* callback) = 0;
  virtual int32_t SetProtectionCallback(ProtectionSink* callback) = 0;
  virtual int32_t SetProtection(int32_t protection_kind, bool enable) = 0;
  virtual int32_t EncodeFrame(const I420VideoFrame& frame, const ContentMetrics* content_metrics,
                              const CodecDetail* codec_specific_info) = 0;
  virtual int32_t ForceKeyFrame(int32_t stream_index) = 0;
  virtual int32_t SetFrameDropping(bool enable) = 0;
  virtual int32_t GetSentFrameCounts(SentFrameCounts* counts) = 0;

  // Receive side.
  virtual int32_t InitReceiver() = 0;
  virtual int32_t SetReceiveCodec(const VideoCodecRecord* settings, int32_t number_of_cores,
                                  bool require_key_frame) = 0;
  virtual int32_t SetExternalDecoder(DecoderInterface* decoder, uint8_t payload_type,
                                     bool internal_render_timing) = 0;
  virtual int32_t SetReceiveCallback(RenderSink* callback) = 0;
  virtual int32_t SetReceiveStatisticsCallback(ReceiveStatisticsSink* callback) = 0;
  virtual int32_t SetFrameTypeRequestCallback(FrameTypeRequestSink* callback) = 0;
  virtual int32_t SetFrameStorageCallback(FrameStorageSink* callback) = 0;
  virtual int32_t SetPacketRequestCallback(PacketRequestSink* callback) = 0;
  // Waits up to max_wait_ms for a decodable frame and decodes it: 0, 3
  // when none came, -7 before InitReceiver, -8 without a receive codec,
  // or the request result of a failed decode.
  virtual int32_t Decode(uint16_t max_wait_ms) = 0;
  virtual int32_t SetRenderBufferSizeCallback(RenderBufferSizeSink* callback) = 0;
  // Frames the dual decoder decoded (0 or 1), or -6.
  virtual int32_t DecodeWithDualDecoder(uint16_t max_wait_ms) = 0;
  virtual int32_t DecodeStoredFrame(const StoredVideoFrame& frame) = 0;
  virtual int32_t ResetDecoder() = 0;
  virtual int32_t GetReceiveCodec(VideoCodecRecord* settings) = 0;
  virtual VideoCodecKind ReceiveCodecType() = 0;
  virtual int32_t IncomingPacket(const uint8_t* payload, uint32_t payload_length,
                                 const RtpPacketInfo& header) = 0;
  virtual int32_t SetMinimumPlayoutDelay(uint32_t min_playout_delay_ms) = 0;
  virtual int32_t SetRenderDelay(uint32_t time_ms) = 0;
  // The current total video delay of the primary render timing.
  virtual int32_t TargetDelayMs() const = 0;
  virtual int32_t ReceivedFrameCount(VCMFrameCount* frame_count) const = 0;
  virtual uint32_t DiscardedPacketCount() const = 0;

  // Protection and robustness.
  virtual int32_t SetSendNackMode(int32_t mode) = 0;
  virtual int32_t SetSendReferenceSelection(bool enable) = 0;
  virtual int32_t SetSendFec(bool enable) = 0;
  virtual int32_t SetSendKeyFramePeriod(int32_t period_ms) = 0;
  virtual int32_t SetReceiverRobustnessMode(int32_t robustness_mode, int32_t decode_error_mode) = 0;
  virtual void SetNackSettings(size_t max_nack_list_size, int32_t max_packet_age_to_nack,
                               int32_t max_incomplete_time_ms) = 0;
  virtual int32_t SetMinimumReceiveDelay(int32_t desired_delay_ms) = 0;

  virtual int32_t OpenDebugFile(const char* file_name) = 0;
  virtual int32_t CloseDebugFile() = 0;
};

}  // namespace webrtc
