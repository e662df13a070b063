#pragma once
// The packetizers the video sender uses for H.264 and H.265 frames: attach
// DefaultH26xPacketizerFactory() with RTPSenderVideo::SetH26xPacketizerFactory.

#include "modules/rtp_rtcp/source/rtp_sender_h26x_interface.h"

namespace webrtc {

class H26xPacketizerFactory final : public RtpH26xPacketizerFactory {
 public:
  std::unique_ptr<RtpH264FrameSender> CreateH264FrameSender(RtpSenderInterface* rtp_sender,
                                                            RTPSenderVideo* video_sender) override;
  std::unique_ptr<H264Information> CreateH264Information(bool flag) override;
  std::unique_ptr<RtpH265FrameSender> CreateH265FrameSender(RtpSenderInterface* rtp_sender,
                                                            RTPSenderVideo* video_sender) override;
  std::unique_ptr<H265Information> CreateH265Information(bool flag) override;
};

// One process-wide factory; it holds no state.
RtpH26xPacketizerFactory* DefaultH26xPacketizerFactory();

}  // namespace webrtc
