#pragma once
// The sending half of the RTCP of one RTP/RTCP module.
//
// The sender keeps the RTCP configuration (method, CNAMEs, report blocks,
// REMB, TMMBR/TMMBN, IJ, CSRCs, APP data, VoIP metrics), decides when the
// next regular report is due (RFC 3550: 1000..1499 ms for audio, for video
// a base that shrinks with the send bit rate, randomised with the
// process-wide rand()), and assembles one packet per request into a
// 1300-byte buffer in a fixed block order:
//
//   SR (+SDES) | RR (+SDES) | IJ | PLI | FIR | SLI | RPSI | REMB | BYE |
//   APP | TMMBR | TMMBN | XR VoIP | NACK (own form or RFC 4585)
//
// RSQ requests (the system's own retransmission request, a 40-byte SDES
// packet with an item of type 7) asked for alone go out one per packet
// through the transport's send-with-kind entry, kind 2.
//
// Block builders append at a write position and return 0 (written), -2
// (does not fit: nothing written, the packet goes out as built so far) or
// -1 (error: nothing is sent).
//
// Locking: lock_ guards everything but the transport pointer, which is
// atomic (a report reads it once, after lock_ is left). Statistics are read from the owner without
// lock_; the TMMBR builder asks the owner's BoundingSet (the RTCP
// receiver's lock) while lock_ is held, so the receiver must never call
// into the sender while it holds its own lock.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>
#include <string>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "kit/transport.h"
#include "modules/rtp_rtcp/source/rtcp_receiver_help.h"
#include "modules/rtp_rtcp/source/rtcp_utility.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/rtp_rtcp/source/tmmbr_help.h"

namespace webrtc {

// RTCP method of a module.
enum RtcpMethod : int32_t {
  kRtcpMethodOff = 0,
  kRtcpMethodCompound = 1,     // every packet begins with a report
  kRtcpMethodNonCompound = 2,  // reports only when asked for
};

// Send flags of RTCPSender::SendRTCP; the RTCP receiver marks what a
// datagram carried with the same values.
enum RtcpSendFlag : uint32_t {
  kSendReport = 0x1,
  kSendSr = 0x2,
  kSendRr = 0x4,
  kSendBye = 0x8,
  kSendPli = 0x10,
  kSendNack = 0x20,
  kSendFir = 0x40,
  kSendTmmbr = 0x80,
  kSendTmmbn = 0x100,
  kSendXrVoipMetric = 0x400,
  kSendApp = 0x800,
  kSendSli = 0x4000,
  kSendRpsi = 0x8000,
  kSendRemb = 0x10000,
  kSendIj = 0x20000,
  kSendRsq = 0x40000,
};

// What the RTCP sender needs of its module. The module implements it and
// hands itself to the sender's constructor.
class RtcpSenderOwner {
 public:
  virtual ~RtcpSenderOwner() = default;

  // False: the system's own NACK form (RSQ requests, then a generic NACK).
  virtual bool StandardMode() const = 0;
  // Send bit rates in bit/s; the sender reads only the total. Any pointer
  // but total may be null.
  virtual void SendBitrates(uint32_t* total, uint32_t* video, uint32_t* fec, uint32_t* nack) = 0;
  // 0 and the figures when the RTP receiver has reception statistics,
  // non-zero otherwise. reset true starts a new report interval.
  virtual int32_t ReportBlockStatistics(uint8_t* fraction_lost, uint32_t* cum_lost, uint32_t* ext_max_seq,
                                        uint32_t* jitter, uint32_t* jitter_transmission_time_offset,
                                        bool reset) = 0;
  // -1 without a received SR (outputs untouched); else 0, the NTP arrival
  // time of the last SR and its middle 32 NTP bits.
  virtual int32_t LastReceivedNTP(uint32_t* arrival_secs, uint32_t* arrival_frac, uint32_t* remote_sr) = 0;
  // The current send payload type, -1 when none.
  virtual int8_t CurrentSendPayloadType() = 0;
  virtual uint32_t PacketCountSent() = 0;
  virtual uint32_t ByteCountSent() = 0;
  // RTP clock rate of the current send payload (audio).
  virtual int32_t CurrentSendFrequencyHz() = 0;
  // Copies the TMMBN bounding set last received from the remote SSRC into
  // candidate_set (sized for its length + 1); tmmbr_owner tells whether
  // the module's SSRC owns an entry. The number of entries, -1 or 0 when
  // there is none.
  virtual int32_t BoundingSet(bool* tmmbr_owner, TmmbrSet* candidate_set) = 0;
};

class RTCPSender {
 public:
  // Longest CNAME plus its terminator.
  static constexpr int kCnameSize = RTCP_CNAME_SIZE;
  static constexpr int kMaxReportBlocks = 31;
  static constexpr int kMaxMixedCnames = 15;
  static constexpr int kSrHistory = 60;

  // clock and owner are not owned and must outlive the sender.
  RTCPSender(int32_t id, bool audio, Clock* clock, RtcpSenderOwner* owner);
  virtual ~RTCPSender();
  RTCPSender(const RTCPSender&) = delete;
  RTCPSender& operator=(const RTCPSender&) = delete;

  // ---- configuration ----
  int32_t SetTransport(Transport* transport);
  int32_t Init();
  void ChangeUniqueId(int32_t id);

  RtcpMethod Status() const;
  int32_t SetRTCPStatus(RtcpMethod method);

  bool Sending() const;
  // A fall from sending to not sending sends a BYE (its result returned).
  int32_t SetSendingStatus(bool sending);

  bool REMB() const;
  int32_t SetREMBStatus(bool enable);
  int32_t SetREMBData(uint32_t bitrate, uint8_t number_of_ssrc, const uint32_t* ssrc);

  bool TMMBR() const;
  int32_t SetTMMBRStatus(bool enable);

  bool IJ() const;
  int32_t SetIJStatus(bool enable);

  void SetStartTimestamp(uint32_t start_timestamp);
  void SetLastRtpTime(uint32_t rtp_timestamp, int64_t capture_time_ms);
  void SetSSRC(uint32_t ssrc);
  int32_t SetRemoteSSRC(uint32_t ssrc);
  int32_t SetCameraDelay(int32_t delay_ms);

  int32_t SetCNAME(const char* c_name);
  // c_name: kCnameSize bytes.
  int32_t CNAME(char* c_name) const;
  int32_t AddMixedCNAME(uint32_t ssrc, const char* c_name);
  int32_t RemoveMixedCNAME(uint32_t ssrc);

  int32_t AddReportBlock(uint32_t ssrc, const RTCPReportBlock* report_block);
  int32_t RemoveReportBlock(uint32_t ssrc);

  int32_t SetCSRCStatus(bool include);
  int32_t SetCSRCs(const uint32_t* csrcs, uint8_t csrc_count);

  // subtype 0..31; length a multiple of 4.
  int32_t SetApplicationSpecificData(uint8_t sub_type, uint32_t name, const uint8_t* data, uint16_t length);
  int32_t SetRTCPVoIPMetrics(const VoipMetricRecord* voip_metric);

  void SetTmmbrBitrate(uint32_t bitrate_bps);
  int32_t SetTMMBN(const TmmbrSet* bounding_set, uint32_t max_bitrate_kbit);

  void SetRSQExtra(uint32_t extra_word, uint16_t extra_half_word);

  // ---- schedule and history ----
  // A regular report is due; key_frame_ahead (video only) looks 100 ms
  // ahead.
  bool IsReportDue(bool key_frame_ahead = false) const;
  // The newest SR's middle NTP bits; time_ms gets its NTP milliseconds.
  uint32_t LastSentReport(uint32_t* time_ms) const;
  // NTP milliseconds of the remembered SR with these middle NTP bits, 0
  // when unknown.
  uint32_t SendTimeOfReport(uint32_t send_report) const;

  // ---- sending ----
  // nack_list: nack_size ascending sequence numbers. method_override 0
  // keeps the configured method.
  int32_t SendRTCP(uint32_t packet_type_flags, int32_t nack_size = 0, const uint16_t* nack_list = nullptr,
                   bool repeat = false, uint64_t picture_id = 0, int32_t method_override = 0);

  // ---- block builders (lock_ held; pos advances by what is written) ----
  int32_t BuildSR(uint8_t* rtcpbuffer, int& pos, uint32_t ntp_sec, uint32_t ntp_frac,
                  const RTCPReportBlock* received);
  int32_t BuildRR(uint8_t* rtcpbuffer, int& pos, uint32_t ntp_sec, uint32_t ntp_frac,
                  const RTCPReportBlock* received);
  // The new position, or -1 when the blocks do not fit.
  int32_t AddReportBlocks(uint8_t* rtcpbuffer, int& pos, uint8_t& number_of_report_blocks,
                          const RTCPReportBlock* received, uint32_t ntp_sec, uint32_t ntp_frac);
  int32_t BuildSDEC(uint8_t* rtcpbuffer, int& pos);
  int32_t BuildBYE(uint8_t* rtcpbuffer, int& pos);
  int32_t BuildVoIPMetric(uint8_t* rtcpbuffer, int& pos);

  int32_t BuildPLI(uint8_t* rtcpbuffer, int& pos);
  int32_t BuildFIR(uint8_t* rtcpbuffer, int& pos, bool repeat);
  int32_t BuildSLI(uint8_t* rtcpbuffer, int& pos, uint8_t picture_id);
  int32_t BuildRPSI(uint8_t* rtcpbuffer, int& pos, uint64_t picture_id, uint8_t payload_type);
  int32_t BuildREMB(uint8_t* rtcpbuffer, int& pos);
  int32_t BuildTMMBR(uint8_t* rtcpbuffer, int& pos);
  int32_t BuildTMMBN(uint8_t* rtcpbuffer, int& pos);
  int32_t BuildAPP(uint8_t* rtcpbuffer, int& pos);
  // report_blocks: the number of report blocks of the SR or RR this IJ
  // follows (RFC 5450: one jitter value per block).
  int32_t BuildIJ(uint8_t* rtcpbuffer, int& pos, uint32_t jitter_transmission_offset, uint8_t report_blocks);
  int32_t BuildNACK(uint8_t* rtcpbuffer, int& pos, int32_t nack_size, const uint16_t* nack_list,
                    std::string* nack_string);
  int32_t BuildNACKQuor(uint8_t* rtcpbuffer, int& pos, int32_t nack_size, const uint16_t* nack_list,
                        std::string* nack_string);
  int32_t BuildRSQQuestQuor(uint8_t* rtcpbuffer, int& pos, int32_t nack_size, const uint16_t* nack_list,
                            int32_t* index);

 private:
  int32_t BuildGenericNACK(uint8_t* rtcpbuffer, int& pos, int32_t nack_size, const uint16_t* nack_list,
                           std::string* nack_string, const char* caller);
  void ScheduleNextReport();
  // IsReportDue with the time read (lock_ need not be held).
  bool ReportDueLocked(int64_t now_ms) const;
  int SrIndex(int age) const { return (sr_newest_ + age) % kSrHistory; }
  int32_t SendToNetwork(const uint8_t* data, int length);
  int32_t SendToNetworkWithKind(const uint8_t* data, int length, int kind);

  int32_t id_;
  const bool audio_;
  Clock* const clock_;
  // The method and the next report time are written under lock_ and are
  // atomic, so that a report reads them before it takes lock_.
  std::atomic<RtcpMethod> method_;
  RtcpSenderOwner* const owner_;

  std::atomic<Transport*> transport_;

  std::unique_ptr<CriticalSectionWrapper> lock_;
  bool sending_;
  bool send_tmmbn_;
  bool remb_enabled_;
  bool remb_data_set_;
  bool tmmbr_enabled_;
  bool ij_enabled_;

  std::atomic<int64_t> next_report_ms_;
  uint32_t start_timestamp_;
  uint32_t last_rtp_timestamp_;
  int64_t last_capture_ms_;
  uint32_t ssrc_;
  uint32_t remote_ssrc_;
  char cname_[kCnameSize];

  // The stored report blocks as a report carries them (source SSRC first,
  // 24 bytes each), in ascending SSRC order, and their SSRCs: a report
  // copies them in one piece.
  static constexpr int kReportBlockSize = 24;
  uint8_t stored_blocks_[kMaxReportBlocks * kReportBlockSize];
  uint32_t stored_ssrcs_[kMaxReportBlocks];
  int stored_count_;
  std::map<uint32_t, std::string> mixed_cnames_;  // at most 255 characters each
  // The mixed CNAMEs' SDES chunks in SSRC order, made again at each change.
  std::vector<uint8_t> mixed_chunks_;
  void RebuildMixedChunks();

  int32_t camera_delay_ms_;
  // The SR history as a ring: the newest entry at sr_newest_, older ones
  // after it.
  uint32_t last_sr_ntp_[kSrHistory];
  uint32_t last_sr_ms_[kSrHistory];
  int sr_newest_;

  uint8_t csrc_count_;
  uint32_t csrcs_[kRtpCsrcSize];
  bool include_csrcs_;

  uint8_t fir_sequence_number_;

  uint8_t remb_ssrc_count_;
  uint8_t remb_ssrc_capacity_;
  std::unique_ptr<uint32_t[]> remb_ssrcs_;
  uint32_t remb_bitrate_;

  TmmbrHelper tmmbr_help_;
  uint32_t tmmbr_send_kbps_;
  uint32_t tmmbr_overhead_;

  bool app_pending_;
  uint8_t app_subtype_;
  uint32_t app_name_;
  std::unique_ptr<uint8_t[]> app_data_;
  uint16_t app_length_;

  bool xr_voip_pending_;
  VoipMetricRecord xr_voip_metric_;

  uint32_t nack_count_;
  uint32_t pli_count_;
  uint32_t fir_count_;

  uint32_t rsq_extra_word_;
  uint16_t rsq_extra_half_word_;
};

}  // namespace webrtc
