#pragma once
// The video half of the RTP receiver. Per packet it reads the codec
// payload header (the one-byte generic header, or VP8, H.264 and H.265
// through the payload parser), fills the video part of the packet info and
// hands the payload to the sink: one call per NAL unit for H.264 and
// H.265, each a pointer into the received packet. RED packets go to the
// ULPFEC receiver (made when a payload named "ULPFEC" is registered), which
// hands back the media packet inside and every packet it rebuilds.

#include <cstdint>
#include <memory>

#include "kit/critical_section.h"
#include "kit/receiver_fec.h"
#include "modules/rtp_rtcp/source/rtp_payload_registry.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/rtp_rtcp/source/scoped_lock.h"

namespace webrtc {

class RTPReceiverVideo : public RtpMediaReceiver, public FecRecoveredPacketSink {
 public:
  RTPReceiverVideo(int32_t id, RtpPayloadRegistry* payload_registry, RtpData* incoming_payload_callback);
  ~RTPReceiverVideo() override;

  int32_t ParsePacket(RtpPacketInfo* info, const PayloadSpecifics& media, bool is_red, uint8_t* packet,
                      uint16_t packet_length, int64_t arrival_time_ms, bool is_first_packet) override;
  int32_t PayloadFrequency() const override { return 90000; }
  RtpAliveState AliveState(uint16_t /*last_payload_length*/) const override { return kRtpDead; }
  bool ReportsCsrcChanges(uint8_t /*payload_type*/) const override { return true; }
  int32_t OnNewPayloadTypeCreated(const char payload_name[kRtpPayloadNameSize], int8_t payload_type,
                                  uint32_t frequency) override;
  int32_t InvokeCreateDecoder(RtpReceiveObserver* observer, int32_t id, int8_t payload_type,
                              const char payload_name[kRtpPayloadNameSize], const PayloadSpecifics& media) const override;

  // A media packet from inside a RED packet, or one rebuilt from FEC.
  int32_t OnFecRecoveredPacket(const FecRtpHeader& header, const uint8_t* payload,
                               uint16_t payload_length) override;

  bool HasReceiverFec() const;

  // The lock under which the FEC path reads the payload registry. The RTP
  // receiver holds it while it changes the registry, so that a payload
  // (de)registration never overlaps that read (order: the receiver's lock,
  // then this one).
  CriticalSectionWrapper* RegistryReadLock() const { return receive_video_lock_; }

 private:
  // Entered with `lock` held; lets it go before the sink is called.
  int32_t ParseCodec(ScopedLock& lock, RtpPacketInfo* info, uint8_t* payload, uint16_t payload_length,
                     RtpVideoCodecType codec_type, int64_t arrival_time_ms);
  int32_t ParseGeneric(ScopedLock& lock, RtpPacketInfo* info, uint8_t* payload, uint16_t payload_length,
                       int64_t arrival_time_ms);
  int32_t ParseVp8(ScopedLock& lock, RtpPacketInfo* info, uint8_t* payload, uint16_t payload_length,
                   int64_t arrival_time_ms);
  int32_t ParseH26x(ScopedLock& lock, RtpPacketInfo* info, uint8_t* payload, uint16_t payload_length,
                    int64_t arrival_time_ms, bool h265);

  const int32_t id_;
  RtpPayloadRegistry* payload_registry_;
  CriticalSectionWrapper* receive_video_lock_;
  std::unique_ptr<ReceiverFEC> receiver_fec_;
};

}  // namespace webrtc
