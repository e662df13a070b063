// The RTP receiver's intake as the module runs it: each packet's header is
// read with the stream's extension map, then IncomingRTPPacket takes it
// (packet CRC, Rtx tag, SSRC filter, SSRC, payload-type and CSRC changes,
// the media receiver, the receive statistics). Between packets the figures
// of a report are read and the clock moves on.
//
// Input: byte 0: bit 0 audio (else video, with ULPFEC registered), bit 1
// the CRC check on, bit 2 the standard intake, bit 3 the SSRC filter (on
// SSRC 0x11223344), bit 4 RTX on SSRC 0x55667788; then packets, each a
// 2-byte big-endian length and that many bytes (cut short at the input's
// end), each in a buffer of its own exact length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kit/clock.h"
#include "modules/rtp_rtcp/source/rtp_header_extension.h"
#include "modules/rtp_rtcp/source/rtp_payload_registry.h"
#include "modules/rtp_rtcp/source/rtp_receiver.h"
#include "modules/rtp_rtcp/source/rtp_receiver_audio.h"
#include "modules/rtp_rtcp/source/rtp_receiver_video.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "zurtest/task_stack.h"

// The receive task that runs the RTP receive path.
MT_FUZZ_TASK_STACK(0x80000);

namespace rtprecv_incoming_fuzz {

class Owner : public webrtc::RtpReceiverOwner {
 public:
  bool StandardMode() const override { return standard; }
  void SetRemoteSSRC(uint32_t) override {}
  bool standard = false;
};

class Observer : public webrtc::RtpReceiveObserver {
 public:
  int32_t CreateDecoder(int32_t, int8_t payload_type, const char*, uint32_t, uint8_t, uint32_t) override {
    return payload_type == 120 ? -1 : 0;
  }
  void PacketTimedOut(int32_t) override {}
  void FirstPacketReceived(int32_t, int32_t) override {}
  void AliveStateReport(int32_t, webrtc::RtpAliveState) override {}
  void RemoteSsrcChanged(int32_t, uint32_t) override {}
  void RemoteCsrcChanged(int32_t, uint32_t, bool) override {}
};

class Sink : public webrtc::RtpData {
 public:
  int32_t OnReceivedPayloadData(const uint8_t* payload, uint16_t payload_length, const webrtc::RtpPacketInfo*,
                                int64_t) override {
    if (payload != nullptr) {
      for (uint16_t i = 0; i < payload_length; ++i) sum += payload[i];
    }
    return (sum & 7) == 7 ? -1 : 0;  // the channel refuses some
  }
  unsigned sum = 0;
};

}  // namespace rtprecv_incoming_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  const uint8_t flags = data[0];
  const bool audio = (flags & 1) != 0;
  webrtc::SimulatedClock clock(1700000000LL * 1000000);
  rtprecv_incoming_fuzz::Owner owner;
  owner.standard = (flags & 4) != 0;
  rtprecv_incoming_fuzz::Observer observer;
  rtprecv_incoming_fuzz::Sink sink;
  webrtc::RtpPayloadRegistry registry(0, webrtc::CreatePayloadPolicy(audio));
  webrtc::RtpMediaReceiver* media = nullptr;
  if (audio) {
    media = new webrtc::RTPReceiverAudio(0, &sink);
  } else {
    media = new webrtc::RTPReceiverVideo(0, &registry, &sink);
  }
  webrtc::RTPReceiver receiver(0, &clock, &owner, nullptr, &sink, &observer, media, &registry);
  if (audio) {
    receiver.RegisterReceivePayload("PCMU", 0, 8000, 1, 0);
    receiver.RegisterReceivePayload("G722", 9, 16000, 1, 0);
    receiver.RegisterReceivePayload("CN", 13, 8000, 1, 0);
    receiver.RegisterReceivePayload("opus", 111, 48000, 2, 0);
    receiver.RegisterReceivePayload("telephone-event", 101, 8000, 1, 0);
    receiver.RegisterReceivePayload("fail", 120, 8000, 1, 0);
  } else {
    receiver.RegisterReceivePayload("I420", 96, 90000, 1, 0);
    receiver.RegisterReceivePayload("VP8", 100, 90000, 1, 0);
    receiver.RegisterReceivePayload("H264", 102, 90000, 1, 0);
    receiver.RegisterReceivePayload("H265", 104, 90000, 1, 0);
    receiver.RegisterReceivePayload("ulpfec", 117, 90000, 1, 0);
    receiver.RegisterReceivePayload("fail", 120, 90000, 1, 0);
  }
  receiver.RegisterReceivePayload("red", 127, 8000, 1, 0);
  receiver.SetCsumStatus((flags & 2) != 0);
  if ((flags & 8) != 0) receiver.SetSSRCFilter(true, 0x11223344);
  if ((flags & 16) != 0) {
    receiver.SetRtxStatus(true, 0x55667788);
    receiver.SetRtxPayloadType((flags & 32) != 0 ? 98 : -1);
  }
  receiver.SetPacketTimeout(1000);

  webrtc::RtpExtensionMap map;
  map.Register(webrtc::kRtpExtensionTransmissionTimeOffset, 1);
  map.Register(webrtc::kRtpExtensionRed, webrtc::kRtpLegacyIdRed);
  map.Register(webrtc::kRtpExtensionRtx, webrtc::kRtpLegacyIdRtx);
  map.Register(webrtc::kRtpExtensionRtcp, webrtc::kRtpLegacyIdRtcp);
  map.Register(webrtc::kRtpExtensionCsum, webrtc::kRtpLegacyIdCsum);
  map.Register(webrtc::kRtpExtensionKeyframe, webrtc::kRtpLegacyIdKeyframe);
  map.Register(webrtc::kRtpExtensionAudioLevel, webrtc::kRtpLegacyIdAudioLevel);

  size_t pos = 1;
  unsigned step = 0;
  while (size - pos >= 2) {
    size_t length = static_cast<size_t>((data[pos] << 8) | data[pos + 1]);
    pos += 2;
    if (length > size - pos) length = size - pos;
    if (length > UINT16_MAX) length = UINT16_MAX;
    auto packet = std::make_unique<uint8_t[]>(length == 0 ? 1 : length);
    std::memcpy(packet.get(), data + pos, length);
    pos += length;
    webrtc::RtpHeader header;
    if (!webrtc::RtpHeaderParser(packet.get(), length).Parse(&header, &map)) continue;
    (void)receiver.IncomingRTPPacket(&header, packet.get(), static_cast<uint16_t>(length),
                                     (step & 1) != 0 ? clock.TimeInMilliseconds() : 0, (step % 5 == 4) ? 1 : 0);
    clock.AdvanceTimeMilliseconds(7 + (step % 3) * 300);
    ++step;
    if (step % 4 == 0) {
      uint8_t fraction = 0;
      uint32_t cum = 0, ext = 0, jitter = 0, max_jitter = 0, offset_jitter = 0;
      int32_t missing = 0;
      (void)receiver.Statistics(&fraction, &cum, &ext, &jitter, &max_jitter, &offset_jitter, &missing,
                                (step & 8) != 0);
      receiver.ProcessBitrate();
      receiver.CheckPacketTimeout();
      uint32_t estimated = 0;
      (void)receiver.EstimatedRemoteTimeStamp(&estimated);
    }
    uint32_t csrcs[webrtc::kRtpCsrcSize];
    if (receiver.CSRCs(csrcs) > webrtc::kRtpCsrcSize) abort();
  }
  return static_cast<int>(sink.sum & 0);
}
