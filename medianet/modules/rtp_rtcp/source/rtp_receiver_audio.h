#pragma once
// The audio half of the RTP receiver. It learns from payload registration
// which payload types carry telephone events (RFC 4733) and comfort noise
// (RFC 3389, one type per clock rate), follows the telephone events under
// way, marks speech or comfort noise in the packet info, strips a RED
// (RFC 2198) wrapper that holds only its primary block, and hands the
// payload to the voice channel. It gives the RTP clock rate of the current
// payload (G.722 runs its RTP clock at 8000 Hz) and keeps payload-type
// changes to telephone events and comfort noise from counting as codec
// changes.

#include <atomic>
#include <cstdint>
#include <set>

#include "kit/critical_section.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"

namespace webrtc {

class RTPReceiverAudio : public RtpMediaReceiver {
 public:
  RTPReceiverAudio(int32_t id, RtpData* incoming_payload_callback);
  ~RTPReceiverAudio() override;

  int32_t ParsePacket(RtpPacketInfo* info, const PayloadSpecifics& media, bool is_red, uint8_t* packet,
                      uint16_t packet_length, int64_t arrival_time_ms, bool is_first_packet) override;
  int32_t PayloadFrequency() const override;
  RtpAliveState AliveState(uint16_t last_payload_length) const override;
  bool ReportsCsrcChanges(uint8_t payload_type) const override;
  int32_t OnNewPayloadTypeCreated(const char payload_name[kRtpPayloadNameSize], int8_t payload_type,
                                  uint32_t frequency) override;
  int32_t InvokeCreateDecoder(RtpReceiveObserver* observer, int32_t id, int8_t payload_type,
                              const char payload_name[kRtpPayloadNameSize], const PayloadSpecifics& media) const override;
  // The caller's media record gets the clock rate of a comfort-noise type.
  void EvaluatePayloadChange(int8_t payload_type, PayloadSpecifics& specifics, bool* reset_statistics,
                             bool* discard_change) override;

  int32_t SetTelephoneEventForwardToDecoder(bool forward);
  bool TelephoneEventForwardToDecoder() const;
  // Event codes started and not yet ended.
  std::set<uint8_t> TelephoneEventsUnderWay() const;

  // Most events one telephone-event packet is read for.
  static constexpr int kMaxEventsPerPacket = 10;

 private:
  bool TelephoneEventPayloadType(int8_t payload_type) const;
  bool CNGPayloadType(int8_t payload_type, uint32_t* frequency, bool* changed);
  // The same with lock_ held by the caller (the packet parse takes it once).
  bool TelephoneEventPayloadTypeHeld(int8_t payload_type) const;
  bool CNGPayloadTypeHeld(int8_t payload_type, uint32_t* frequency, bool* changed);

  int32_t id_;
  CriticalSectionWrapper* lock_;
  std::atomic<uint32_t> last_received_frequency_{8000};
  bool telephone_event_forward_to_decoder_ = false;
  int8_t telephone_event_payload_type_ = -1;
  std::set<uint8_t> telephone_event_reported_;
  int8_t cng_nb_payload_type_ = -1;
  int8_t cng_wb_payload_type_ = -1;
  int8_t cng_swb_payload_type_ = -1;
  int8_t cng_fb_payload_type_ = -1;
  int8_t cng_payload_type_ = -1;
  int8_t g722_payload_type_ = 9;
  std::atomic<bool> last_received_g722_{false};
};

}  // namespace webrtc
