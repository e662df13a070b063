#pragma once
// What the RTP sender and its audio and video senders share beyond the
// module's common definitions: RTX modes, frame-type texts, the longest
// RTCP packet an element carries, the send-side bitrate source of the
// retransmission budget and the codec information of a video frame.

#include <cstdint>

#include "kit/producer_fec.h"
#include "kit/rtp_format_vp8.h"
#include "modules/rtp_rtcp/source/bitrate_meter.h"
#include "modules/rtp_rtcp/source/csum_extension_writer.h"
#include "modules/rtp_rtcp/source/rtp_header_extension.h"
#include "modules/rtp_rtcp/source/rtp_packet_history.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "modules/rtp_rtcp/source/scoped_lock.h"
#include "modules/rtp_rtcp/source/ssrc_database.h"

namespace webrtc {

// RTX modes.
constexpr int32_t kRtxOff = 0;
constexpr int32_t kRtxRetransmitted = 1;  // resends go out as RTX packets
constexpr int32_t kRtxAll = 2;            // and every stored packet is sent once more as RTX

// The text of a frame type in trace events ("" for unknown values).
const char* FrameTypeToString(int32_t frame_type);

// Longest RTCP packet one two-byte-form element can carry.
constexpr uint16_t kRtcpExtMaxLength = 255;

// The send-side bitrate calculator of a video channel, as the RTP sender
// reads it when a retransmission window opens: its current bitrate in bit/s.
class SendSideBitrateCalc {
 public:
  virtual ~SendSideBitrateCalc() = default;
  virtual uint32_t CurrentBitrate() = 0;
};

// Codec information of a video frame; nothing in the send path sets it.
class VideoCodecInformation {
 public:
  virtual ~VideoCodecInformation() = default;
};

}  // namespace webrtc
