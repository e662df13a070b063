#pragma once
// Cuts one H.264 access unit into RTP packets (RFC 6184 single NAL unit,
// FU-A and STAP-A; PACSI of RFC 6190 on the SVC path) and hands them to the
// video sender. The standard writers send plain RFC 6184 packets; the
// extended writers (the RTP sender's default) add the system's header
// extension with the checksum, key-frame and RTCP elements. Also relays
// received packets under new sequence numbers and sends filler packets.
//
// Lives for one frame on the sending thread; no lock of its own.

#include <cstdint>

#include "modules/rtp_rtcp/source/H264/h264_information.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/rtp_rtcp/source/rtp_sender_h26x_interface.h"

namespace webrtc {

class RTPSenderVideo;

// Where a frame's writers stand: the next unit, the frame bytes not yet
// consumed and the read position.
struct H26xFrameCursor {
  uint16_t idxNALU = 0;
  int32_t remaining = 0;
  const uint8_t* pos = nullptr;
};

class RTPSenderH264 final : public RtpH264FrameSender {
 public:
  RTPSenderH264(RtpSenderInterface* rtp_sender, RTPSenderVideo* video_sender);
  ~RTPSenderH264() override = default;

  int32_t SetH264PacketizationMode(int32_t mode) override { return SetSendMode(static_cast<uint32_t>(mode)); }
  int32_t SendH264(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp, int64_t capture_time_ms,
                   const uint8_t* payload_data, uint32_t payload_size, const uint16_t* frame_descriptor,
                   H264Information* info) override;

  int32_t SetSendMode(uint32_t mode) {
    mode_ = mode;
    return 0;
  }
  int32_t SetSkipParameterSets(bool skip) {
    sendParameterSets_ = !skip;
    return 0;
  }
  int32_t RestoreDefaults() {
    sendParameterSets_ = true;
    mode_ = 3;
    return 0;
  }

  // The frame writers; each consumes one unit (aggregation: one or more)
  // unless it fails. -3: the unit is larger than the payload room.
  int32_t SendH264_SingleNALU(int32_t frame_type, const H264Info& info, H26xFrameCursor& cur, int8_t pt,
                              uint32_t ts, int64_t ms, const uint16_t* frame_csum, const uint16_t* first_seq,
                              uint16_t common, bool svc);
  int32_t SendH264_SingleModeQuor(int32_t frame_type, const H264Info& info, H26xFrameCursor& cur, int8_t pt,
                                  uint32_t ts, int64_t ms, const uint16_t* frame_csum, const uint16_t* first_seq,
                                  uint16_t common, bool svc);
  int32_t SendH264_FU_A(int32_t frame_type, const H264Info& info, H26xFrameCursor& cur, int8_t pt, uint32_t ts,
                        int64_t ms, const uint16_t* frame_csum, const uint16_t* first_seq, uint16_t common, bool svc);
  int32_t SendH264_FU_AQuor(int32_t frame_type, const H264Info& info, H26xFrameCursor& cur, int8_t pt, uint32_t ts,
                            int64_t ms, const uint16_t* frame_csum, const uint16_t* first_seq, uint16_t common,
                            bool svc);
  int32_t SendH264_Aggregated(int32_t frame_type, const H264Info& info, H26xFrameCursor& cur, int8_t pt,
                              uint32_t ts, int64_t ms, bool& fragment, uint16_t common);

  // SVC: the frame as STAP-A packets per layer, each led by a PACSI unit,
  // and FU-A fragments with PACSI packets; the layer filter drops what it
  // does not pass.
  int32_t SendH264Layered(FrameType frame_type, int8_t pt, uint32_t ts, int64_t ms, const uint8_t* frame,
                          uint32_t size, H264InformationParser* parser);
  int32_t SendH264_AggregatedWithPACSI(int32_t frame_type, const H264Info& info, H26xFrameCursor& cur, int8_t pt,
                                       uint32_t ts, int64_t ms, bool& fragment, uint16_t common);

  // SVC, relay and filler.
  int32_t SendH264_PACSIPacket(int32_t frame_type, const H264Info& info, uint16_t idx, int8_t pt, uint32_t ts,
                               int64_t ms, bool first, bool last);
  // The PACSI NAL unit of unit idx at out (room bytes); its length, 0 when
  // it has none or it does not fit.
  static uint32_t WritePACSI(const H264Info& info, uint16_t idx, bool first, bool last, uint8_t* out,
                             uint32_t room);
  int32_t SetLayerFilter(uint8_t layer, uint8_t max_temporal_id);
  int32_t GetLayerFilter(uint8_t* layer, uint8_t* max_temporal_id) const;
  bool PassesLayerFilter(int32_t frame_type, uint8_t temporal_id, uint8_t layer);
  int32_t SetRelaySequence(uint16_t sequence) {
    lastRelaySequence_ = sequence;
    return 0;
  }
  int32_t SetRelayFrameMarked(bool marked) {
    relayFrameMarked_ = marked;
    return 0;
  }
  void SetRelayPayloadType(int8_t pt) { relayPayloadType_ = pt; }
  int32_t RelayPacket(int64_t capture_time, const RtpPacketInfo& header, const uint8_t* packet, uint16_t length,
                      bool mark_complete);
  int32_t SendFillerForHeader(int64_t capture_time, const RtpHeader& header, uint16_t size);
  int32_t SendFillerBytes(uint32_t timestamp, int64_t capture_time, int8_t pt, int32_t bytes);

 private:
  int32_t SendFragment(uint8_t* buffer, uint16_t payload_length, uint16_t header_length, uint32_t ts, int64_t ms,
                       bool protect, const char* writer);

  RtpSenderInterface* rtpSender_;
  RTPSenderVideo* videoSender_;
  uint32_t mode_ = 3;
  bool sendParameterSets_ = true;
  int8_t relayPayloadType_ = -1;
  uint16_t lastRelaySequence_ = 0;
  uint32_t lastRelayTimestamp_ = 0;
  bool relayFrameMarked_ = false;
  bool layerFilterOn_ = false;
  uint8_t currentDependencyId_ = 7;
  uint8_t currentLayer_ = 127;
  uint8_t targetDependencyId_ = 0;
  uint8_t targetLayer_ = 0;
  uint8_t maxTemporalId_ = 0;
};

// Filler packets shared with the H.265 packetizer.
namespace h26x_filler {
int32_t SendFillerForHeader(RtpSenderInterface* rtp, int64_t capture_time, const RtpHeader& header, uint16_t size);
int32_t SendFillerBytes(RtpSenderInterface* rtp, uint32_t timestamp, int64_t capture_time, int8_t pt,
                        int32_t bytes);
}  // namespace h26x_filler

}  // namespace webrtc
