#pragma once
// What the video sender needs of the H.264 and H.265 packetizers.
//
// For every H.264 frame the video sender makes a frame sender over the RTP
// sender and itself, sets packetization mode 3 on it, hands it the frame
// with the stream information object (made once with the flag false, reset
// before every later frame) and discards it. The packetizers cut the frame
// into packets with the system's checksum and RTCP elements and send them
// through RtpSenderInterface and RTPSenderVideo::SendPacket. H.265 is the
// same without a packetization mode.
//
// The packetizers come in through a factory that the owner of the video
// sender attaches (RTPSenderVideo::SetH26xPacketizerFactory).

#include <cstdint>
#include <memory>

#include "modules/rtp_rtcp/source/rtp_sender_defines.h"

namespace webrtc {

class RtpSenderInterface;
class RTPSenderVideo;

// The per-stream information object of an H.264 or H.265 stream.
class H264Information {
 public:
  virtual ~H264Information() = default;
  // Forgets the per-frame state (counters and the per-NAL-unit arrays).
  virtual void Reset() = 0;
};

class H265Information {
 public:
  virtual ~H265Information() = default;
  virtual void Reset() = 0;
};

// One frame's H.264 sender (RTPSenderH264).
class RtpH264FrameSender {
 public:
  virtual ~RtpH264FrameSender() = default;
  virtual int32_t SetH264PacketizationMode(int32_t mode) = 0;
  // 0 when every packet of the frame went out, -1 otherwise.
  virtual int32_t SendH264(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp,
                           int64_t capture_time_ms, const uint8_t* payload_data, uint32_t payload_size,
                           const uint16_t* frame_descriptor, H264Information* info) = 0;
};

// One frame's H.265 sender (RTPSenderH265).
class RtpH265FrameSender {
 public:
  virtual ~RtpH265FrameSender() = default;
  virtual int32_t SendH265(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp,
                           int64_t capture_time_ms, const uint8_t* payload_data, uint32_t payload_size,
                           const uint16_t* frame_descriptor, H265Information* info) = 0;
};

class RtpH26xPacketizerFactory {
 public:
  virtual ~RtpH26xPacketizerFactory() = default;
  virtual std::unique_ptr<RtpH264FrameSender> CreateH264FrameSender(RtpSenderInterface* rtp_sender,
                                                                    RTPSenderVideo* video_sender) = 0;
  virtual std::unique_ptr<H264Information> CreateH264Information(bool flag) = 0;
  virtual std::unique_ptr<RtpH265FrameSender> CreateH265FrameSender(RtpSenderInterface* rtp_sender,
                                                                    RTPSenderVideo* video_sender) = 0;
  virtual std::unique_ptr<H265Information> CreateH265Information(bool flag) = 0;
};

}  // namespace webrtc
