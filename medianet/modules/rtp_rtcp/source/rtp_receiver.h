#pragma once
// The receive half of an RTP/RTCP module: takes each received RTP packet
// (its header already parsed with the stream's extension map), decides
// whether it is taken, follows the remote stream (SSRC, CSRCs, payload
// type), hands the packet to the media receiver (audio or video) and keeps
// the receive statistics of RFC 3550: loss per report interval, the
// extended highest sequence number and the interarrival jitter.
//
// Intake of the system's own form (IncomingRTPPacketQuor, the default):
// the packet CRC of the checksum element is checked when the check is on
// (packets carrying an Rtx or a RED element are taken unchecked: the
// resending peer adds its Rtx element after the CRC was computed; they are
// counted, see PacketsTakenWithoutCsum), retransmissions are known by their
// Rtx element, and the caller gives the arrival time and an FEC-recovered
// mark. The standard intake (the owner's StandardMode) takes
// retransmissions on a separate RTX SSRC carrying the original sequence
// number in the first two payload bytes.
//
// Locking: one re-entrant lock guards the stream state and the statistics.
// No observer, owner or media-receiver parse is called while it is held;
// the media receiver's payload questions (frequency, CSRC rule, payload
// change, last payload media) are asked under it.

#include <atomic>
#include <cstdint>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "modules/rtp_rtcp/source/bitrate_meter.h"
#include "modules/rtp_rtcp/source/rtp_payload_registry.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"

namespace webrtc {

// What the receiver needs of its module.
class RtpReceiverOwner {
 public:
  virtual ~RtpReceiverOwner() = default;
  virtual bool StandardMode() const = 0;
  // Called after a change of the remote SSRC, with no receiver lock held.
  virtual void SetRemoteSSRC(uint32_t ssrc) = 0;
};

// NACK methods.
constexpr uint32_t kRtpNackOff = 0;
constexpr uint32_t kRtpNackRtcp = 2;
constexpr uint32_t kRtpNackQuor = 4;

class RTPReceiver {
 public:
  // The payload sink and the event sink must not be null. The media
  // receiver is owned from here on; the registry is only used.
  RTPReceiver(int32_t id, Clock* clock, RtpReceiverOwner* owner,
              AudioEventObserver* incoming_audio_messages_callback, RtpData* incoming_payload_callback,
              RtpReceiveObserver* incoming_messages_callback, RtpMediaReceiver* media_receiver,
              RtpPayloadRegistry* payload_registry);
  virtual ~RTPReceiver();
  RTPReceiver(const RTPReceiver&) = delete;
  RTPReceiver& operator=(const RTPReceiver&) = delete;

  virtual uint32_t LastTimestamp() const;
  virtual uint16_t LastSequenceNumber() const;
  virtual int8_t RedPayloadType() const;
  // Out of order, with the timestamp of the newest accepted packet.
  virtual bool IsRetransmission(uint16_t sequence_number, uint32_t timestamp) const;

  // header may be changed in place (standard intake), packet too (the CRC
  // check writes the CRC it computed into the CRC field). arrival_time_ms
  // 0 takes the clock's time; recovered 1 marks a packet rebuilt by FEC.
  // The media receiver's result, 0 for a keepalive, -1 when dropped.
  int32_t IncomingRTPPacket(RtpHeader* header, uint8_t* packet, uint16_t packet_length, int64_t arrival_time_ms,
                            int32_t recovered);
  int32_t IncomingRTPPacketQuor(RtpHeader* header, uint8_t* packet, uint16_t packet_length,
                                int64_t arrival_time_ms, int32_t recovered);

  int32_t RegisterReceivePayload(const char* payload_name, int8_t payload_type, uint32_t frequency,
                                 uint8_t channels, uint32_t rate);
  int32_t DeRegisterReceivePayload(int8_t payload_type);
  int32_t ReceivePayloadType(const char* payload_name, uint32_t frequency, uint8_t channels, uint32_t rate,
                             int8_t* payload_type) const;

  int32_t SetPacketTimeout(uint32_t timeout_ms);
  void CheckPacketTimeout();
  void ReportDeadOrAlive(bool rtcp_alive, int64_t now_ms);

  int32_t SetNACKStatus(uint32_t method, int32_t reordering_threshold);
  uint32_t NackMethod() const;
  int32_t ReorderingThreshold() const;
  void SetRtxStatus(bool enable, uint32_t ssrc);
  void RtxStatus(bool* enable, uint32_t* ssrc, int32_t* payload_type) const;
  void SetRtxPayloadType(int32_t payload_type);
  void SetCsumStatus(bool enable) { csum_check_on_.store(enable, std::memory_order_relaxed); }
  bool CsumStatus() const { return csum_check_on_.load(std::memory_order_relaxed); }

  int32_t SetSSRCFilter(bool enable, uint32_t allowed_ssrc);
  int32_t SSRCFilter(uint32_t* allowed_ssrc) const;

  uint32_t RemoteSsrc() const;
  int32_t CSRCs(uint32_t array_of_csrc[kRtpCsrcSize]) const;
  int32_t EstimatedRemoteTimeStamp(uint32_t* timestamp) const;
  int64_t LastFrameTimeMs() const;
  // Time of the last packet taken (ms): 0 before the first and again after
  // a packet time-out.
  int64_t LastReceiveTimeMs() const { return last_packet_time_ms_.load(std::memory_order_relaxed); }
  // The first 32-bit field of the last received payload's media record (the
  // clock rate of an audio payload, the codec type of a video one).
  uint32_t ReceivedPayloadInfo() const;
  RtpVideoCodecType LastVideoCodecType() const;
  uint32_t LastVideoMaxRate() const;

  // Receive statistics (RFC 3550 report-block figures). reset true judges
  // the next report interval; false repeats the last report's figures.
  // 0 with figures, -1 without (missing null, nothing received, the call
  // that takes the first snapshot, no report yet).
  int32_t Statistics(uint8_t* fraction_lost, uint32_t* cum_lost, uint32_t* ext_max, uint32_t* jitter,
                     uint32_t* max_jitter, uint32_t* jitter_transmission_time_offset, bool reset);
  int32_t Statistics(uint8_t* fraction_lost, uint32_t* cum_lost, uint32_t* ext_max, uint32_t* jitter,
                     uint32_t* max_jitter, uint32_t* jitter_transmission_time_offset, int32_t* missing,
                     bool reset);
  int32_t DataCounters(uint32_t* bytes_received, uint32_t* packets_received) const;
  int32_t ResetStatistics();
  int32_t ResetDataCounters();
  void ProcessBitrate();
  uint16_t PacketOverheadReceived() const;
  uint32_t PacketCountReceived() const;
  uint32_t ByteCountReceived() const;
  uint32_t BitrateLast() const;
  // All packets taken, averaged over the meter's intervals (bit/s).
  uint32_t AverageBitrate() const;
  uint32_t LastRetransmitBitrate() const;
  // Packets taken while the CRC check was on but left unchecked because
  // they carried an Rtx or a RED element.
  uint32_t PacketsTakenWithoutCsum() const;

 private:
  bool IncomingStandard(RtpHeader* header, uint8_t* packet, uint16_t packet_length, int32_t* result);
  void CheckSSRCChanged(const RtpHeader& header);
  int32_t CheckPayloadChanged(const RtpHeader& header, uint8_t first_payload_byte, bool* is_red,
                              PayloadSpecifics* media, const char* caller);
  void CheckCsrcs(const RtpPacketInfo& info);
  // The rest of both intakes from the SSRC filter on.
  int32_t Deliver(RtpHeader* header, uint8_t* packet, uint16_t packet_length, int64_t arrival_time_ms,
                  int32_t recovered, bool standard, bool csum_skipped, const char* caller);

  void UpdateReceiveStatistics(const RtpHeader& header, uint16_t bytes, bool retransmitted, bool red,
                               bool recovered, int64_t now_us);
  bool IsInOrder(uint16_t sequence_number) const;
  uint32_t RtpNow(uint32_t frequency) const;
  static uint32_t RtpTime(int64_t time_us, uint32_t frequency);
  CriticalSectionWrapper* RegistryWriteLock() const;

  Clock* clock_;
  BitrateMeter received_bitrate_;
  RtpPayloadRegistry* payload_registry_;
  RtpMediaReceiver* media_receiver_;
  const int32_t id_;
  RtpReceiverOwner* owner_;
  RtpReceiveObserver* observer_;
  CriticalSectionWrapper* lock_;

  std::atomic<int64_t> last_packet_time_ms_{0};
  std::atomic<uint16_t> last_payload_length_{0};
  uint32_t timeout_ms_ = 0;
  uint32_t remote_ssrc_ = 0;
  uint8_t num_csrcs_ = 0;
  uint32_t remote_csrcs_[kRtpCsrcSize] = {};
  std::atomic<bool> ssrc_filter_on_{false};
  std::atomic<uint32_t> allowed_ssrc_{0};

  // Statistics.
  uint32_t jitter_scaled_ = 0;
  uint32_t max_jitter_scaled_ = 0;
  uint32_t cumLost = 0;
  uint32_t offset_jitter_scaled_ = 0;
  uint32_t arrival_rtp_time_ = 0;
  std::atomic<int64_t> last_frame_time_ms_{0};
  std::atomic<uint32_t> last_timestamp_{0};
  std::atomic<uint16_t> last_sequence_number_{0};
  int32_t last_time_offset_ = 0;
  uint16_t first_seq_ = 0;
  uint16_t maxSN = 0;
  uint16_t seq_wraps_ = 0;
  uint16_t maxSNLast = 0;
  uint16_t nonRtxLast = 0;
  uint16_t header_overhead_ = 12;
  uint32_t bytes_received_ = 0;
  uint32_t retransmitted_count_ = 0;
  uint32_t nonRtx = 0;
  uint32_t nonRtxLastReport = 0;
  uint32_t retransmitted_at_report_ = 0;
  uint16_t maxSNLastReport = 0;
  uint8_t report_fraction_lost_ = 0;
  uint32_t report_cumulative_lost_ = 0;
  uint32_t report_extended_max_ = 0;
  uint32_t report_jitter_ = 0;
  uint32_t report_offset_jitter_ = 0;
  uint32_t csum_unchecked_count_ = 0;

  uint32_t nack_method_ = kRtpNackOff;
  int32_t reordering_threshold_ = 50;
  std::atomic<bool> rtx_on_{false};
  std::atomic<bool> rtx_tag_seen_{false};
  std::atomic<uint32_t> rtx_ssrc_{0};
  std::atomic<int32_t> rtx_payload_type_{-1};
  BitrateMeter retransmit_bitrate_;
  std::atomic<bool> csum_check_on_{false};
};

}  // namespace webrtc
