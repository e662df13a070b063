#pragma once
// The video coding module's implementation. The send side (encoder through
// the codec database, media optimisation, the frame types to ask of the
// encoder per stream) is guarded by the send lock; the receive side (two
// frame receivers with their render timings, the current decoder and its
// dual copy, the request and statistics callbacks) by the receive lock.
// Where both are taken, the receive lock comes first. Packet insertion and
// the delay settings take neither: the receivers and timings guard
// themselves. Decode waits for frames without the receive lock, so packets
// can be inserted meanwhile.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "kit/critical_section.h"
#include "kit/vcm_process_timer.h"
#include "modules/video_coding/main/source/codec_database.h"
#include "modules/video_coding/main/source/frame_buffer.h"
#include "modules/video_coding/main/source/video_coding.h"

namespace webrtc {

class VCMTiming;
class VCMFrameReceiver;

class VideoCodingModuleImpl : public VideoCodingModule {
 public:
  static constexpr int64_t kReceiveStatsPeriodMs = 1000;
  static constexpr int64_t kSendStatsPeriodMs = 1000;
  static constexpr int64_t kRetransmissionPeriodMs = 10;
  static constexpr int64_t kKeyRequestPeriodMs = 500;

  // clock is required; event_factory is deleted with the module when
  // owns_event_factory is set.
  VideoCodingModuleImpl(int32_t id, Clock* clock, EventFactory* event_factory,
                        bool owns_event_factory);
  ~VideoCodingModuleImpl() override;
  VideoCodingModuleImpl(const VideoCodingModuleImpl&) = delete;
  VideoCodingModuleImpl& operator=(const VideoCodingModuleImpl&) = delete;

  int32_t ModuleId() const;

  int32_t SetModuleId(int32_t id) override;
  int32_t TimeUntilNextProcess() override;
  int32_t Process() override;

  // Send side.
  int32_t InitSender() override;
  int32_t SetSendCodec(const VideoCodecRecord* settings, int32_t number_of_cores,
                       int32_t max_payload_size) override;
  int32_t GetSendCodec(VideoCodecRecord* settings) override;
  VideoCodecKind SendCodecType() override;
  int32_t SetExternalEncoder(EncoderInterface* encoder, uint8_t payload_type,
                             bool internal_source) override;
  int32_t GetCodecConfig(uint8_t* buffer, int32_t size) override;
  int32_t SendBitrate(uint32_t* bitrate_bps) override;
  int32_t SendFrameRate(uint32_t* frame_rate) override;
  int32_t UpdateChannelConditions(uint32_t target_bitrate_bps, uint8_t fraction_lost,
                                  uint32_t rtt_ms) override;
  int32_t SetReceiveRtt(uint32_t rtt_ms) override;
  int32_t SetTransportCallback(PacketizationSink* transport) override;
  int32_t SetSendStatisticsCallback(SendStatisticsSink* callback) override;
  int32_t SetQualityModeCallback(QmSettingsSink* callback) override;
  int32_t SetProtectionCallback(ProtectionSink* callback) override;
  int32_t SetProtection(int32_t protection_kind, bool enable) override;
  int32_t EncodeFrame(const I420VideoFrame& frame, const ContentMetrics* content_metrics,
                      const CodecDetail* codec_specific_info) override;
  int32_t ForceKeyFrame(int32_t stream_index) override;
  int32_t SetFrameDropping(bool enable) override;
  int32_t GetSentFrameCounts(SentFrameCounts* counts) override;

  // Receive side.
  int32_t InitReceiver() override;
  int32_t SetReceiveCodec(const VideoCodecRecord* settings, int32_t number_of_cores,
                          bool require_key_frame) override;
  int32_t SetExternalDecoder(DecoderInterface* decoder, uint8_t payload_type,
                             bool internal_render_timing) override;
  int32_t SetReceiveCallback(RenderSink* callback) override;
  int32_t SetReceiveStatisticsCallback(ReceiveStatisticsSink* callback) override;
  int32_t SetFrameTypeRequestCallback(FrameTypeRequestSink* callback) override;
  int32_t SetFrameStorageCallback(FrameStorageSink* callback) override;
  int32_t SetPacketRequestCallback(PacketRequestSink* callback) override;
  int32_t Decode(uint16_t max_wait_ms) override;
  int32_t SetRenderBufferSizeCallback(RenderBufferSizeSink* callback) override;
  int32_t DecodeWithDualDecoder(uint16_t max_wait_ms) override;
  int32_t DecodeStoredFrame(const StoredVideoFrame& frame) override;
  int32_t ResetDecoder() override;
  int32_t GetReceiveCodec(VideoCodecRecord* settings) override;
  VideoCodecKind ReceiveCodecType() override;
  int32_t IncomingPacket(const uint8_t* payload, uint32_t payload_length,
                         const RtpPacketInfo& header) override;
  int32_t SetMinimumPlayoutDelay(uint32_t min_playout_delay_ms) override;
  int32_t SetRenderDelay(uint32_t time_ms) override;
  int32_t TargetDelayMs() const override;
  int32_t ReceivedFrameCount(VCMFrameCount* frame_count) const override;
  uint32_t DiscardedPacketCount() const override;

  // Protection and robustness.
  int32_t SetSendNackMode(int32_t mode) override;
  int32_t SetSendReferenceSelection(bool enable) override;
  int32_t SetSendFec(bool enable) override;
  int32_t SetSendKeyFramePeriod(int32_t period_ms) override;
  int32_t SetReceiverRobustnessMode(int32_t robustness_mode, int32_t decode_error_mode) override;
  void SetNackSettings(size_t max_nack_list_size, int32_t max_packet_age_to_nack,
                       int32_t max_incomplete_time_ms) override;
  int32_t SetMinimumReceiveDelay(int32_t desired_delay_ms) override;

  int32_t OpenDebugFile(const char* file_name) override;
  int32_t CloseDebugFile() override;

 private:
  int32_t TraceId() const { return VCMTraceId(id_, 0); }
  // Decodes one frame with the current decoder and turns a failure or an
  // incomplete frame into a request; run under the receive lock.
  int32_t DecodeFrame(const VCMEncodedFrame& frame);
  int32_t RequestKeyFrame();
  int32_t RequestSliceLossIndication(uint64_t picture_id);
  // Fills list (capacity *length) with the sequence numbers to resend;
  // *length becomes the count.
  int32_t RetrieveNackList(uint16_t* list, uint16_t* length);

  int32_t id_;
  Clock* clock_;
  std::unique_ptr<CriticalSectionWrapper> receive_crit_;
  bool receiver_initialized_ = false;
  std::unique_ptr<VCMTiming> timing_;
  std::unique_ptr<VCMTiming> dual_timing_;
  std::unique_ptr<VCMFrameReceiver> receiver_;
  std::unique_ptr<VCMFrameReceiver> dual_receiver_;
  std::unique_ptr<DecodedPictureRouter> decoded_frame_callback_;
  std::unique_ptr<DecodedPictureRouter> dual_decoded_frame_callback_;
  FrameTypeRequestSink* frame_type_callback_ = nullptr;
  FrameStorageSink* frame_storage_callback_ = nullptr;
  ReceiveStatisticsSink* receive_stats_callback_ = nullptr;
  PacketRequestSink* packet_request_callback_ = nullptr;
  RenderBufferSizeSink* render_buffer_callback_ = nullptr;
  DecoderWrapper* decoder_ = nullptr;       // owned by the codec database
  DecoderWrapper* dual_decoder_ = nullptr;  // ours; released through the codec database
  VCMFrameBuffer frame_from_file_;
  VCMKeyRequestMode key_request_mode_ = kKeyRequestOnError;
  bool scheduled_key_request_ = false;
  size_t max_nack_list_size_ = 0;

  std::unique_ptr<CriticalSectionWrapper> send_crit_;
  EncoderWrapper* encoder_ = nullptr;  // owned by the codec database
  EncodeCompletion encoded_frame_callback_;
  std::vector<FrameKind> next_frame_types_;
  VCMSendOptimizer media_opt_;
  VideoCodecKind send_codec_type_ = kVideoCodecNone;
  SendStatisticsSink* send_stats_callback_ = nullptr;
  FILE* debug_file_ = nullptr;
  CodecDatabase codec_database_;
  VCMProcessTimer receive_stats_timer_;
  VCMProcessTimer send_stats_timer_;
  VCMProcessTimer retransmission_timer_;
  VCMProcessTimer key_request_timer_;
  EventFactory* event_factory_;
  bool owns_event_factory_;
  bool frame_dropper_enabled_ = true;
};

}  // namespace webrtc
