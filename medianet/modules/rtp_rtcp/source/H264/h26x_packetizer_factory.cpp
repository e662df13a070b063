/*
 * Hands the video sender its H.264 and H.265 frame senders and parsers. Each create method returns
 * a new object that the caller owns.
 */
#include "modules/rtp_rtcp/source/H264/h26x_packetizer_factory.h"

#include "modules/rtp_rtcp/source/H264/h264_information.h"
#include "modules/rtp_rtcp/source/H264/rtp_sender_h264.h"
#include "modules/rtp_rtcp/source/h265/h265_information.h"
#include "modules/rtp_rtcp/source/h265/rtp_sender_h265.h"

namespace webrtc {

std::unique_ptr<RtpH264FrameSender> H26xPacketizerFactory::CreateH264FrameSender(RtpSenderInterface* rtp_sender,
                                                                                 RTPSenderVideo* video_sender) {
  // The sender stores both pointers and calls through them later without checking, so a null is
  // refused here.
  if (rtp_sender == nullptr || video_sender == nullptr) return nullptr;
  return std::make_unique<RTPSenderH264>(rtp_sender, video_sender);
}

std::unique_ptr<H264Information> H26xPacketizerFactory::CreateH264Information(bool flag) {
  // RTPSenderH264::SendH264 casts back to this concrete parser and fails with another one.
  return std::make_unique<H264InformationParser>(flag);
}

std::unique_ptr<RtpH265FrameSender> H26xPacketizerFactory::CreateH265FrameSender(RtpSenderInterface* rtp_sender,
                                                                                 RTPSenderVideo* video_sender) {
  if (rtp_sender == nullptr || video_sender == nullptr) return nullptr;
  return std::make_unique<RTPSenderH265>(rtp_sender, video_sender);
}

std::unique_ptr<H265Information> H26xPacketizerFactory::CreateH265Information(bool flag) {
  return std::make_unique<H265InformationParser>(flag);
}

RtpH26xPacketizerFactory* DefaultH26xPacketizerFactory() {
  // Built on the first call, which C++ makes thread-safe; callers must not delete the pointer.
  static H26xPacketizerFactory factory;
  return &factory;
}

}  // namespace webrtc
