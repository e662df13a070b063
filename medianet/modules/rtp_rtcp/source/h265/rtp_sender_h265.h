#pragma once
// Cuts one H.265 access unit into RTP packets (RFC 7798 single NAL unit and
// fragmentation units) with the system's header extension (checksum and
// RTCP elements) and hands them to the video sender. Also sends filler
// packets. Lives for one frame on the sending thread; no lock of its own.

#include <cstdint>

#include "modules/rtp_rtcp/source/H264/rtp_sender_h264.h"
#include "modules/rtp_rtcp/source/h265/h265_information.h"
#include "modules/rtp_rtcp/source/rtp_sender_h26x_interface.h"

namespace webrtc {

class RTPSenderH265 final : public RtpH265FrameSender {
 public:
  RTPSenderH265(RtpSenderInterface* rtp_sender, RTPSenderVideo* video_sender)
      : rtpSender_(rtp_sender), videoSender_(video_sender) {}
  ~RTPSenderH265() override = default;

  int32_t SendH265(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp, int64_t capture_time_ms,
                   const uint8_t* payload_data, uint32_t payload_size, const uint16_t* frame_descriptor,
                   H265Information* info) override;
  int32_t RestoreDefaults() { return 0; }

  int32_t SendH265_SingleMode(const H265Info& info, H26xFrameCursor& cur, int8_t pt, uint32_t ts, int64_t ms,
                              const uint16_t* frame_csum, uint16_t common);
  int32_t SendH265_FU_A(const H265Info& info, H26xFrameCursor& cur, int8_t pt, uint32_t ts, int64_t ms,
                        const uint16_t* frame_csum, uint16_t common);

  int32_t SendFillerForHeader(int64_t capture_time, const RtpHeader& header, uint16_t size) {
    return h26x_filler::SendFillerForHeader(rtpSender_, capture_time, header, size);
  }
  int32_t SendFillerBytes(uint32_t timestamp, int64_t capture_time, int8_t pt, int32_t bytes) {
    return h26x_filler::SendFillerBytes(rtpSender_, timestamp, capture_time, pt, bytes);
  }

 private:
  RtpSenderInterface* rtpSender_;
  RTPSenderVideo* videoSender_;
};

}  // namespace webrtc
