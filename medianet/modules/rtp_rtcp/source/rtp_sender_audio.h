#pragma once
// The audio half of the RTP sender: one packet per audio frame in the
// system's own form (a two-byte-form extension block with RTCP packets
// waiting in the sender's queue, the audio level and the packet checksum),
// redundancy packets that repeat a stored packet's header and carry earlier
// frames as RED elements (the RFC 2198 block header plus a sequence-number
// word), telephone events (RFC 4733) that take the place of audio while a
// key is sent, with the end packet sent three times, and the marker-bit
// rule for talk spurts, comfort noise and payload-type changes.
//
// send_audio_lock_ guards the configuration, the event state and the
// building of every packet; it comes before the RTP sender's locks and the
// DTMF queue's lock, and is never held while a packet is sent.

#include <atomic>
#include <cstdint>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "modules/rtp_rtcp/source/rtp_sender_defines.h"

namespace webrtc {

class RtpSenderInterface;

// Telephone events queued by the application, first in first out.
class DtmfQueue {
 public:
  static constexpr int kDtmfOutbandMax = 20;

  DtmfQueue();
  virtual ~DtmfQueue();
  DtmfQueue(const DtmfQueue&) = delete;
  DtmfQueue& operator=(const DtmfQueue&) = delete;

  // -1 when 20 events wait.
  int32_t AddDtmf(uint8_t key, uint16_t len, uint8_t level);
  // -1 when none waits; else the oldest, removed.
  int8_t NextDtmf(uint8_t* key, uint16_t* len, uint8_t* level);
  bool PendingDtmf() const { return next_empty_index_.load() > 0; }

 private:
  CriticalSectionWrapper* dtmf_critsect_;
  std::atomic<uint8_t> next_empty_index_{0};
  uint8_t dtmf_key_[kDtmfOutbandMax] = {};
  uint16_t dtmf_length_[kDtmfOutbandMax] = {};
  uint8_t dtmf_level_[kDtmfOutbandMax] = {};
};

class RTPSenderAudio : public DtmfQueue {
 public:
  // The packet buffer of one call.
  static constexpr int kAudioPacketBufferSize = IP_PACKET_SIZE;
  // Header plus payload may not exceed this.
  static constexpr int kMaxAudioPacketLength = 1272;

  // Fixed element ids of the two-byte form.
  static constexpr uint8_t kRedElementId = 99;
  static constexpr uint8_t kRtcpElementId = 101;
  static constexpr uint8_t kAudioLevelElementId = 104;

  RTPSenderAudio(int32_t id, Clock* clock, RtpSenderInterface* rtp_sender);
  ~RTPSenderAudio() override;

  int32_t RegisterAudioCallback(AudioEventObserver* messages_callback);
  uint32_t AudioFrequency() const;
  int32_t SetAudioPacketSize(uint16_t packet_size_samples);

  // Makes the payload record (handed out, owned by the caller) unless the
  // name is "telephone-event"; -1 for "cn" at an unknown frequency.
  int32_t RegisterAudioPayload(const char* payload_name, int8_t payload_type, uint32_t frequency, uint8_t channels,
                               uint32_t rate, PayloadRecord** payload);

  int32_t SendAudio(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp, int64_t capture_time_ms,
                    const uint8_t* payload_data, uint32_t payload_size, const RTPFragmentationHeader* fragmentation);
  int32_t SendAudioQuor(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp,
                        int64_t capture_time_ms, const uint8_t* payload_data, uint32_t payload_size,
                        const RTPFragmentationHeader* fragmentation);

  // Queues a telephone event; -1 without a "telephone-event" payload, with
  // 20 events waiting or for a volume above 63.
  int32_t SendTelephoneEvent(uint8_t key, uint16_t time_ms, uint8_t level);
  bool SendTelephoneEventActive(int8_t& telephone_event) const;

  int32_t SetAudioLevelIndicationStatus(bool enable, uint8_t id);
  int32_t AudioLevelIndicationStatus(bool& enable, uint8_t& id) const;
  int32_t SetAudioLevel(uint8_t level_dbov);

  int32_t SetRED(int8_t payload_type);
  int32_t RED(int8_t* payload_type) const;

 private:
  bool MarkerBit(FrameType frame_type, int8_t payload_type);
  int32_t SendTelephoneEventPacket(bool ended, uint32_t dtmf_timestamp, uint16_t duration, bool marker_bit);

  const int32_t id_;
  Clock* clock_;
  RtpSenderInterface* rtp_sender_;

  CriticalSectionWrapper* audio_feedback_lock_;
  AudioEventObserver* audio_feedback_ = nullptr;

  CriticalSectionWrapper* send_audio_lock_;
  uint32_t frequency_ = 32000;
  uint16_t packet_size_samples_ = 160;

  std::atomic<bool> dtmf_event_is_on_{false};
  bool dtmf_first_packet_sent_ = false;
  std::atomic<int8_t> dtmf_payload_type_{-1};
  uint32_t dtmf_timestamp_ = 0;
  uint8_t dtmf_key_ = 0;
  uint32_t dtmf_length_samples_ = 0;
  uint8_t dtmf_level_ = 0;
  int64_t dtmf_time_last_sent_ = 0;
  uint32_t dtmf_timestamp_last_sent_ = 0;

  std::atomic<int8_t> red_payload_type_{-1};

  bool inband_vad_active_ = false;
  int8_t cng_nb_payload_type_ = -1;
  int8_t cng_wb_payload_type_ = -1;
  int8_t cng_swb_payload_type_ = -1;
  int8_t cng_fb_payload_type_ = -1;
  int8_t last_payload_type_ = -1;

  bool include_audio_level_indication_ = false;
  uint8_t audio_level_indication_id_ = 0;
  uint8_t audio_level_dbov_ = 0;
};

}  // namespace webrtc
