#pragma once
// The video half of the RTP sender: cuts each frame into RTP packets by its
// codec (a generic packetization with a one-byte header, VP8 through the
// kit's packetizer in the standard form or in the system's own form with
// RTCP packets riding in the header extension, H.264 and H.265 through the
// packetizers behind rtp_sender_h26x_interface.h), optionally wraps packets
// in RED with ULPFEC packets from the kit's producer, and hands every packet
// to the RTP sender. Also the RFC 2032 full intra request, the video send
// payload records, the FEC settings and the media and FEC bitrate meters.
//
// No lock of this class is held while the RTP sender is called.

#include <atomic>
#include <cstdint>
#include <memory>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "kit/forward_error_correction.h"
#include "kit/producer_fec.h"
#include "kit/rtp_format_vp8.h"
#include "modules/rtp_rtcp/source/rtp_sender_defines.h"
#include "modules/rtp_rtcp/source/rtp_sender_h26x_interface.h"

namespace webrtc {

class RtpSenderInterface;

class RTPSenderVideo {
 public:
  // Retransmission settings (bits).
  static constexpr int32_t kRetransmitFecPackets = 1;
  static constexpr int32_t kRetransmitBaseLayer = 2;
  static constexpr int32_t kRetransmitHigherLayers = 4;

  // Packet buffers: the generic and standard VP8 paths, and SendVP8Quor.
  static constexpr int kPacketBufferSize = IP_PACKET_SIZE;
  static constexpr int kQuorPacketBufferSize = 1272;
  // Payload room kept free for an RTCP element on SendVP8Quor.
  static constexpr int kRtcpInRtpReserve = 266;
  static constexpr uint8_t kRtcpElementId = 101;

  RTPSenderVideo(int32_t id, Clock* clock, RtpSenderInterface* rtp_sender);
  virtual ~RTPSenderVideo();
  RTPSenderVideo(const RTPSenderVideo&) = delete;
  RTPSenderVideo& operator=(const RTPSenderVideo&) = delete;

  void SetVideoCodecType(RtpVideoCodecType type);
  virtual RtpVideoCodecType VideoCodecType() const;

  int32_t CreateVideoPayload(const char* payload_name, int8_t payload_type, uint32_t max_bitrate,
                             PayloadRecord** payload);

  int32_t SendVideo(RtpVideoCodecType video_type, FrameType frame_type, int8_t payload_type,
                    uint32_t capture_timestamp, int64_t capture_time_ms, const uint8_t* payload_data,
                    uint32_t payload_size, const uint16_t* frame_descriptor,
                    const RTPFragmentationHeader* fragmentation, VideoCodecInformation* codec_info,
                    const Vp8Header* rtp_type_hdr);

  // One packet (header, then payload) of a frame: plain, or RED with the
  // FEC packets the producer completes. 0 or -1.
  virtual int32_t SendPacket(uint8_t* data_buffer, uint16_t payload_length, uint16_t rtp_header_length,
                             uint32_t capture_timestamp, int64_t capture_time_ms, PacketStorage storage,
                             bool protect);

  int32_t SendRtpIntraRequest();

  int32_t SetGenericFECStatus(bool enable, uint8_t payload_type_red, uint8_t payload_type_fec);
  int32_t GenericFECStatus(bool& enable, uint8_t& payload_type_red, uint8_t& payload_type_fec) const;
  uint16_t FecPacketOverhead() const;
  int32_t SetFecParameters(const FecProtectionParams* delta_params, const FecProtectionParams* key_params);

  void ProcessBitrate();
  uint32_t VideoRate() const;
  uint32_t VideoRateLast() const;
  uint32_t FecRate() const;
  uint32_t FecRateLast() const;

  VideoCodecInformation* CodecInformation() const { return codec_information_; }
  void SetMaxBitrate(uint32_t max_bitrate) { max_bitrate_ = max_bitrate; }
  uint32_t MaxBitrate() const { return max_bitrate_.load(); }
  int32_t SelectiveRetransmissions() const { return retransmission_settings_.load(); }
  int32_t SetSelectiveRetransmissions(uint8_t settings) {
    retransmission_settings_ = settings;
    return 0;
  }

  // The packetizers of H.264 and H.265 frames (not owned; without one such
  // frames fail).
  void SetH26xPacketizerFactory(RtpH26xPacketizerFactory* factory) { h26x_factory_ = factory; }

 private:
  int32_t SendGeneric(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp,
                      int64_t capture_time_ms, const uint8_t* payload, uint32_t size);
  int32_t SendVP8(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp, int64_t capture_time_ms,
                  const uint8_t* payload, uint32_t size, const RTPFragmentationHeader* fragmentation,
                  const Vp8Header* rtp_type_hdr);
  int32_t SendVP8Quor(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp,
                      int64_t capture_time_ms, const uint8_t* payload, uint32_t size,
                      const RTPFragmentationHeader* fragmentation, const Vp8Header* rtp_type_hdr);
  int32_t SendH264Frame(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp,
                        int64_t capture_time_ms, const uint8_t* payload, uint32_t size,
                        const uint16_t* frame_descriptor);
  int32_t SendH265Frame(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp,
                        int64_t capture_time_ms, const uint8_t* payload, uint32_t size,
                        const uint16_t* frame_descriptor);
  PacketStorage Vp8Storage(const Vp8Header& hdr) const;

  const int32_t id_;
  RtpSenderInterface* rtp_sender_;
  CriticalSectionWrapper* send_video_lock_;
  std::atomic<RtpVideoCodecType> video_codec_type_{kVideoGeneric};
  VideoCodecInformation* codec_information_ = nullptr;
  std::atomic<uint32_t> max_bitrate_{0};
  std::atomic<int32_t> retransmission_settings_{kRetransmitBaseLayer};

  // FEC settings, guarded by fec_lock_ (a leaf).
  CriticalSectionWrapper* fec_lock_;
  ForwardErrorCorrection* fec_;
  bool fec_enabled_ = false;
  int8_t red_payload_type_ = -1;
  int8_t fec_payload_type_ = -1;
  uint32_t number_first_partition_ = 0;
  FecProtectionParams delta_fec_params_;
  FecProtectionParams key_fec_params_;
  ProducerFec* producer_fec_;

  // The meters, guarded by bitrate_lock_ (a leaf).
  CriticalSectionWrapper* bitrate_lock_;
  BitrateMeter fec_overhead_rate_;
  BitrateMeter video_bitrate_;

  std::atomic<RtpH26xPacketizerFactory*> h26x_factory_{nullptr};
  std::unique_ptr<H264Information> h264_info_;
  std::unique_ptr<H265Information> h265_info_;
};

}  // namespace webrtc
