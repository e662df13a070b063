#pragma once
// The sending half of one RTP stream.
//
// RTPSender keeps the stream's identity (SSRC, sequence numbers, timestamp
// base, CSRCs, payload types), writes RTP headers with their one-byte
// extension block, stores every packet in its history and hands it to the
// paced sender or straight to the transport. Frames go to its audio or
// video sender, which cut them into packets and come back through
// RtpSenderInterface. It also answers NACKs from the history within a
// retransmission budget (plain resends or RTX), sends padding towards the
// target bitrate, serves the paced sender's callbacks and keeps the queue
// of RTCP packets that ride inside RTP packets.
//
// Locks: send_critsect_ guards identity, numbering, payload types, counters,
// RTX state and the extension map; rtcp_queue_critsect_ guards the RTCP
// queue. Neither is held while the history, the pacer, the transport or a
// media sender's send or locked configuration path runs. A payload sender's
// lock may be held when it calls in (its lock comes first); the history's
// lock is a leaf.

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "kit/paced_sender.h"
#include "kit/transport.h"
#include "modules/rtp_rtcp/source/rtp_sender_defines.h"

namespace webrtc {

class RTPSenderAudio;
class RTPSenderVideo;

class RTPSender : public RtpSenderInterface, public BitrateMeter {
 public:
  // Retransmission budget per one-second window. With a target bitrate it
  // is a tenth of a second of the target; without one (0: no estimate) a
  // quarter of the media bytes first sent in the last second, never below
  // this floor (256 kbit/s of resends). A peer's NACKs can never make the
  // sender resend more than that.
  static constexpr uint32_t kRtxBudgetFloorBytes = 32000;
  // A packet goes out again at most once per average round trip plus 5 ms,
  // and never sooner than this after its last resend when no round trip is
  // known yet.
  static constexpr uint32_t kMinResendIntervalMs = 10;

  RTPSender(int32_t id, bool audio, Clock* clock, Transport* transport, AudioEventObserver* audio_feedback,
            PacedSender* paced_sender);
  ~RTPSender() override;
  RTPSender(const RTPSender&) = delete;
  RTPSender& operator=(const RTPSender&) = delete;

  // RtpSenderInterface.
  uint32_t SenderSsrc() override;
  uint32_t Timestamp() override;
  int32_t BuildRTPheader(uint8_t* data_buffer, int8_t payload_type, bool marker_bit, uint32_t capture_timestamp,
                         int64_t capture_time_ms, bool timestamp_provided = true) override;
  uint16_t StoredHeaderByTimestamp(uint8_t* buffer, uint32_t timestamp) override;
  uint16_t RTPHeaderLength() override;
  uint16_t IncrementSequenceNumber() override;
  uint16_t SequenceNumber() override;
  uint16_t MaxPayloadLength() override;
  // Room for payload: the maximum less the headers (HeaderReservation),
  // never below 0.
  uint16_t MaxDataPayloadLength() override;
  // What the fixed header, the CSRCs, FEC and the RTX form take of the
  // maximum.
  int32_t HeaderReservation();
  uint16_t PacketOverHead() override;
  uint16_t ActualSendBitrateKbit() override;
  int32_t SetCsumStatus(bool enable) override;
  bool CsumStatus() override;
  int32_t SendToNetwork(uint8_t* data_buffer, int32_t payload_length, int32_t rtp_header_length,
                        int64_t capture_time_ms, PacketStorage storage, int32_t priority) override;
  std::list<RtcpByRtpPacket*>& RtcpQueue() override;
  void PopRtcpQueue() override;
  void LockRtcpQueue() override;
  void UnlockRtcpQueue() override;
  bool RtxStandardForm() override;

  // Payloads.
  int32_t RegisterPayload(const char* payload_name, int8_t payload_type, uint32_t frequency, uint8_t channels,
                          uint32_t rate);
  int32_t DeRegisterSendPayload(int8_t payload_type);
  int8_t SendPayloadType() const;
  int32_t CheckPayloadType(int8_t payload_type, RtpVideoCodecType* video_type);
  RtpVideoCodecType VideoCodecType() const;
  int32_t SetMaxPayloadLength(uint16_t max_payload_length, uint16_t packet_over_head);

  // Frames: 0 or -1. fragmentation may be null; the descriptor, codec
  // information and video header are for video only.
  int32_t SendOutgoingData(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp,
                           int64_t capture_time_ms, const uint8_t* payload_data, uint32_t payload_size,
                           const uint16_t* frame_descriptor, const RTPFragmentationHeader* fragmentation,
                           VideoCodecInformation* codec_info, const Vp8Header* rtp_type_hdr);

  // State.
  void SetSendingStatus(bool sending);
  void SetSendingMediaStatus(bool enabled);
  bool SendingMedia() const;
  void SetStartTimestamp(uint32_t timestamp, bool force);
  uint32_t StartTimestamp() const;
  void SetSSRC(uint32_t ssrc);
  uint32_t GenerateNewSsrc();
  void SetSequenceNumber(uint16_t seq);
  void SetCSRCStatus(bool include);
  void SetCSRCs(const uint32_t* csrcs, uint8_t count);
  int32_t CSRCs(uint32_t* csrcs) const;
  void SetTargetSendBitrate(uint32_t bits_per_second);
  void SetBitrateCalculator(SendSideBitrateCalc* calculator);

  // RTX.
  void SetRtxStatus(int32_t mode, bool set_ssrc, uint32_t ssrc);
  void RtxStatus(int32_t* mode, uint32_t* ssrc, int32_t* payload_type) const;
  void SetRtxPayloadType(int32_t payload_type);
  void SetRtxStandardForm(bool standard);

  // Header extensions.
  int32_t SetTransmissionTimeOffset(int32_t transmission_time_offset);
  int32_t SetAbsoluteSendTime(uint32_t absolute_send_time);
  int32_t RegisterRtpHeaderExtension(RtpExtensionType type, uint8_t id);
  int32_t DeregisterRtpHeaderExtension(RtpExtensionType type);
  void DeregisterAllRtpHeaderExtensions();
  uint16_t RtpHeaderExtensionTotalLength() const;

  // History.
  void SetStorePacketsStatus(bool enable, uint16_t number_to_store, uint16_t max_number_to_store);
  bool StorePackets() const;
  int32_t GetStoreSize(int32_t* number) const;

  // Counters and rates.
  uint32_t PacketCountSent() const;
  uint32_t ByteCountSent() const;
  void ResetDataCounters();
  void ProcessBitrate();
  uint32_t VideoRate() const;
  uint32_t VideoRateLast() const;
  uint32_t FecRate() const;
  uint32_t FecRateLast() const;
  uint32_t NackRate() const;
  uint32_t NackRateLast() const;
  // The sender's own meter (every byte sent).
  uint32_t TotalRate() const;
  uint32_t TotalRateLast() const;

  // RTCP inside RTP: the length queued, 0 when not sending, -1 on failure.
  int32_t SendRTCPByRtpQuor(const uint8_t* packet, int32_t length);
  int32_t RtcpQueueCount() const;

  // Retransmission, padding and pacing.
  void OnReceivedNack(const std::vector<uint16_t>& nack_sequence_numbers, uint16_t avg_rtt);
  int32_t ReSendPacket(uint16_t packet_id, uint32_t min_resend_time);
  void TimeToSendPacket(uint16_t sequence_number, int64_t capture_time_ms);
  int32_t TimeToSendPadding(int32_t bytes);
  bool SendPaddingForTargetBitrate(int8_t payload_type, uint32_t capture_timestamp, int64_t capture_time_ms);
  uint16_t TargetSendBitrateKbit() const { return target_send_bitrate_.load(); }

  // Audio forwards (-1, false or 0 on a video sender).
  int32_t SendTelephoneEventOutband(uint8_t key, uint16_t time_ms, uint8_t level);
  bool SendTelephoneEventActive(int8_t* telephone_event) const;
  int32_t SetAudioPacketSize(uint16_t packet_size_samples);
  int32_t SetAudioLevelIndicationStatus(bool enable, uint8_t id);
  int32_t AudioLevelIndicationStatus(bool* enable, uint8_t* id) const;
  int32_t SetAudioLevel(uint8_t level_dbov);
  int32_t SetSendREDPayloadType(int8_t payload_type);
  int32_t SendREDPayloadType(int8_t* payload_type) const;
  uint32_t CurrentSendFrequencyHz() const;

  // Video forwards (-1 or 0 on an audio sender).
  int32_t SetGenericFECStatus(bool enable, uint8_t payload_type_red, uint8_t payload_type_fec);
  int32_t GenericFECStatus(bool* enable, uint8_t* payload_type_red, uint8_t* payload_type_fec) const;
  int32_t SetFecParameters(const FecProtectionParams* delta_params, const FecProtectionParams* key_params);
  int32_t SendRtpIntraRequest();
  // The send video codec's maximum bitrate in kbit/s (0 for voice).
  uint32_t VideoMaxBitrate() const;
  int32_t SelectiveRetransmissions() const;
  int32_t SetSelectiveRetransmissions(uint8_t settings);

  // The media senders (the one of the other medium is null).
  RTPSenderAudio* audio_sender() const { return audio_; }
  RTPSenderVideo* video_sender() const { return video_; }

 private:
  int32_t CreateRTPHeader(uint8_t* header, int8_t payload_type, uint32_t ssrc, bool marker_bit, uint32_t timestamp,
                          uint16_t sequence_number, const uint32_t* csrcs, uint8_t num_csrcs) const;
  uint16_t BuildRTPHeaderExtension(uint8_t* data_buffer) const;
  uint8_t BuildTransmissionTimeOffsetExtension(uint8_t* data_buffer) const;
  uint8_t BuildAbsoluteSendTimeExtension(uint8_t* data_buffer) const;
  bool SendPacketToNetwork(const uint8_t* packet, uint32_t size);
  bool CheckRtxBudget(uint32_t now);
  // Bytes this window may resend (see kRtxBudgetFloorBytes).
  uint32_t RtxBudgetBytes() const;
  void AddRtxBytes(uint32_t bytes);
  int32_t SendPaddingPackets(int8_t payload_type, uint32_t capture_timestamp, int64_t capture_time_ms,
                             int32_t bytes, PacketStorage storage, bool full_size);
  int32_t WritePaddingPayload(uint8_t* packet, int32_t header_length, int32_t bytes) const;
  // false when the stored packet cannot be read or the copy would not fit.
  bool MakeRtxPacket(const uint8_t* buffer, uint16_t* length, uint8_t* buffer_rtx);
  bool MakeRtxElementPacket(const uint8_t* buffer, uint16_t* length, uint8_t* buffer_rtx);
  bool RewriteTransmissionTimeOffset(uint8_t* packet, uint16_t length, const RtpHeader& header,
                                     int64_t time_diff_ms) const;
  bool RewriteAbsoluteSendTime(uint8_t* packet, uint16_t length, const RtpHeader& header, int64_t now_ms) const;
  uint32_t CurrentRtpTime(uint32_t frequency) const;
  void FreeRtcpQueue();

  const int32_t id_;
  const bool audio_configured_;
  Clock* clock_;
  RTPSenderAudio* audio_ = nullptr;
  RTPSenderVideo* video_ = nullptr;
  PacedSender* paced_sender_;
  CriticalSectionWrapper* send_critsect_;
  CriticalSectionWrapper* rtcp_queue_critsect_;
  Transport* transport_;

  bool sending_media_ = false;
  uint16_t max_payload_length_ = kRtpDefaultMaxPacketLength;
  std::atomic<uint16_t> target_send_bitrate_{0};
  uint16_t packet_over_head_ = 28;
  int8_t payload_type_ = -1;
  std::map<int8_t, PayloadRecord*> payload_type_map_;
  RtpExtensionMap rtp_header_extension_map_;
  int32_t transmission_time_offset_ = 0;
  uint32_t absolute_send_time_ = 0;
  BitrateMeter nack_bitrate_;
  std::atomic<uint32_t> rtx_bytes_{0};
  int64_t rtx_window_start_ms_ = 0;
  // Media bytes first sent, in ten 100 ms slots (each with its start time):
  // the last second's sending rate for the budget without a target.
  static constexpr int kMediaSlots = 10;
  int64_t media_slot_start_ms_[kMediaSlots] = {};
  uint32_t media_slot_bytes_[kMediaSlots] = {};
  void AddMediaBytes(int64_t now_ms, uint32_t bytes);
  uint32_t MediaBytesLastSecond(int64_t now_ms) const;
  RTPPacketHistory* packet_history_;
  std::atomic<uint32_t> packets_sent_{0};
  std::atomic<uint32_t> payload_bytes_sent_{0};
  bool start_timestamp_forced_ = false;
  uint32_t start_timestamp_ = 0;
  SSRCDatabase* ssrc_db_;
  bool sequence_number_forced_ = false;
  uint16_t sequence_number_ = 0;
  uint16_t sequence_number_rtx_ = 0;
  bool ssrc_forced_ = false;
  uint32_t ssrc_ = 0;
  uint32_t timestamp_ = 0;
  int64_t capture_time_ms_ = 0;
  bool last_packet_marker_bit_ = false;
  uint8_t num_csrcs_ = 0;
  uint32_t csrcs_[kRtpCsrcSize] = {};
  std::atomic<bool> include_csrcs_{true};
  int32_t rtx_mode_ = kRtxOff;
  uint32_t ssrc_rtx_ = 0;
  int32_t payload_type_rtx_ = -1;
  bool rtx_standard_form_ = false;
  std::list<RtcpByRtpPacket*> rtcp_queue_;
  int32_t rtcp_queue_count_ = 0;
  std::atomic<bool> csum_enabled_{false};
  std::atomic<SendSideBitrateCalc*> bitrate_calculator_{nullptr};
};

}  // namespace webrtc
