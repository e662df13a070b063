#pragma once
// RTCPReceiver: the receiving half of a module's RTCP. It walks one
// received compound packet, keeps what it learns about every remote SSRC
// (report blocks with round-trip times, TMMBR/TMMBN sets, FIR state, REMB,
// the "epid" and "quor" values, CNAMEs), times silent remotes out, and then
// tells the owning module and the channel's observers what came.
//
// Feedback about the local stream counts only while the module is sending;
// sender-report timing and TMMBN count only while it is not.
//
// Locks: the receiver lock guards all state; the feedback lock the observer
// pointers. The receiver lock is never held while the feedback lock, the
// TMMBR helper's lock or the owner (its RTCP sender) is called. The TMMBR
// update lock is taken first, around the whole of UpdateTmmbr (its two
// callers, the receive path and the process thread, meet there).
//
// Every table keyed by a remote's SSRC has a cap (kMaxRemoteRecords), drops
// the entry heard from last longest ago, and costs a bounded amount per
// datagram; a remote's TMMBR tuples have theirs (kMaxTmmbrTuplesPerRemote).

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "modules/rtp_rtcp/source/rtcp_receiver_help.h"
#include "modules/rtp_rtcp/source/rtcp_utility.h"
#include "modules/rtp_rtcp/source/tmmbr_help.h"

namespace webrtc {

class IntraFrameObserver {
 public:
  virtual ~IntraFrameObserver() = default;
  virtual void OnReceivedIntraFrameRequest(uint32_t ssrc) = 0;
  virtual void OnReceivedSLI(uint32_t ssrc, uint8_t picture_id) = 0;
  virtual void OnReceivedRPSI(uint32_t ssrc, uint64_t picture_id) = 0;
  virtual void OnLocalSsrcChanged(uint32_t old_ssrc, uint32_t new_ssrc) = 0;
};

class BandwidthObserver {
 public:
  virtual ~BandwidthObserver() = default;
  virtual void OnReceivedRemb(uint32_t remote_ssrc, uint32_t bitrate) = 0;
  virtual void OnReceivedReportBlock(uint32_t remote_ssrc, uint8_t fraction_lost, uint32_t rtt,
                                     uint32_t last_received_extended_high_seq_num, uint32_t now_ms) = 0;
};

class RtcpFeedbackObserver {
 public:
  virtual ~RtcpFeedbackObserver() = default;
  virtual void OnReceivedApp(int32_t id, uint8_t sub_type, uint32_t name, uint16_t length, const uint8_t* data) = 0;
  virtual void OnReceivedVoipMetric(int32_t id, const VoipMetricRecord* metric) = 0;
  virtual void OnRtcpTimeout(int32_t id) = 0;
  virtual void OnReceivedSenderReport(int32_t id, uint32_t remote_ssrc, uint32_t ntp_secs, uint32_t ntp_frac,
                                      uint32_t rtp_timestamp) = 0;
  virtual void OnReceivedReceiverReport(int32_t id, uint32_t remote_ssrc) = 0;
};

// What the receiver needs of its module.
class RtcpReceiverOwner {
 public:
  virtual ~RtcpReceiverOwner() = default;
  // Local send time (ms) of the SR with these middle NTP bits, 0 unknown.
  virtual uint32_t SendTimeOfSendReport(uint32_t send_report) = 0;
  virtual void OnRequestSendReport() = 0;
  virtual void OnReceivedNACK(const std::set<uint16_t>& nack_sequence_numbers) = 0;
  virtual int32_t SetTMMBN(const TmmbrSet* bounding_set) = 0;
};

// The last SR accepted from the remote.
struct SenderInfo {
  uint32_t NTPseconds = 0;
  uint32_t NTPfraction = 0;
  uint32_t RTPtimeStamp = 0;
  uint32_t sendPacketCount = 0;
  uint32_t sendOctetCount = 0;
};

// One remote as the channels' status reports see it.
struct RemoteRtcpStat {
  bool rembValid = false;
  uint32_t rembBitrate = 0;
  uint8_t rembSsrcCount = 0;
  uint32_t rembSsrcs[kRtcpRembMaxSsrcs] = {};
  bool endpointIdValid = false;
  uint64_t endpointId = 0;
  bool quorValid = false;
  uint64_t quorValue = 0;
  bool cnameValid = false;
  char cname[RTCP_CNAME_SIZE] = {};
  bool lossValid = false;
  uint8_t fractionLost = 0;
  bool rttValid = false;
  uint16_t avgRtt = 0;
};

class RTCPReceiver : public TmmbrHelper {
 public:
  // Most remote SSRCs with a record (and most CNAMEs) kept at once. A module
  // carries one stream and hears from one remote (with a few more SSRCs of
  // its: RTX, simulcast, a relay's); past this the record heard from last
  // longest ago goes first. The remote set with SetRemoteSSRC is never
  // dropped for another.
  static constexpr size_t kMaxRemoteRecords = 32;
  // Trace lines about remote records (added, timed out, removed, BYE) at
  // most this many per second; the rest are counted and told in one line.
  static constexpr int kRemoteTraceLinesPerSecond = 8;

  RTCPReceiver(int32_t id, Clock* clock, RtcpReceiverOwner* owner);
  ~RTCPReceiver() override;
  RTCPReceiver(const RTCPReceiver&) = delete;
  RTCPReceiver& operator=(const RTCPReceiver&) = delete;

  void RegisterRtcpObservers(IntraFrameObserver* intra_frame_callback, BandwidthObserver* bandwidth_callback,
                             RtcpFeedbackObserver* feedback_callback);

  void SetSSRC(uint32_t ssrc);
  void SetRemoteSSRC(uint32_t ssrc);
  int32_t SetRTCPStatus(int32_t method);
  int32_t Status() const;
  int32_t SetSendingStatus(bool sending);
  bool Sending() const;

  // Walks the datagram; always 0.
  int32_t IncomingRtcpPacket(RTCPHelp::RTCPPacketInformation& info, RTCPUtility::RTCPParser* parser);
  void TriggerCallbacks(RTCPHelp::RTCPPacketInformation& info);

  // ---- state and statistics ----
  bool UpdateRemoteTimers();
  bool RrTimeout(int64_t interval_ms);
  bool RrSequenceNumberTimeout(int64_t interval_ms);
  int32_t SetPacketTimeout(uint32_t timeout_ms);
  void PacketTimeout();
  int64_t LastReceivedTime() const;
  int64_t LastRemoteReportTime() const;

  int32_t RTT(uint32_t remote_ssrc, uint16_t* rtt, uint16_t* avg_rtt, uint16_t* min_rtt, uint16_t* max_rtt) const;
  int32_t ResetRTT(uint32_t remote_ssrc);
  int32_t SetRtt(uint16_t rtt);
  uint16_t RTT() const;

  int32_t NTP(uint32_t* received_ntp_secs, uint32_t* received_ntp_frac, uint32_t* rtcp_arrival_time_secs,
              uint32_t* rtcp_arrival_time_frac, uint32_t* rtcp_timestamp) const;
  int32_t SenderInfoReceived(SenderInfo* sender_info) const;
  int32_t StatisticsReceived(std::list<RTCPReportBlock>* receive_blocks) const;
  int32_t CNAME(uint32_t remote_ssrc, char c_name[RTCP_CNAME_SIZE]) const;
  int32_t RemoteReceived(std::map<uint32_t, RemoteRtcpStat>* remotes) const;

  int32_t BoundingSet(bool* tmmbr_owner, TmmbrSet* bounding_set_rec);
  int32_t TMMBRReceived(uint32_t size, uint32_t accumulated_size, TmmbrSet* candidate_set);
  int32_t UpdateTmmbr();

 private:
  using Parser = RTCPUtility::RTCPParser;
  using PacketInfo = RTCPHelp::RTCPPacketInformation;
  using ReceiveInfo = RTCPHelp::RTCPReceiveInformation;
  using ReportBlockInfo = RTCPHelp::RTCPReportBlockInformation;
  struct CnameInformation {
    char name[RTCP_CNAME_SIZE] = {};
    int64_t lastUpdated = 0;  // ms: expires with its remote, or after the time-out without one
  };

  // All below with the receiver lock held (once).
  ReceiveInfo* CreateReceiveInformation(uint32_t ssrc);
  ReceiveInfo* GetReceiveInformation(uint32_t ssrc);
  void UpdateReceiveInformation(ReceiveInfo* info);
  ReportBlockInfo* CreateReportBlockInformation(uint32_t ssrc);
  ReportBlockInfo* GetReportBlockInformation(uint32_t ssrc) const;
  CnameInformation* CreateCnameInformation(uint32_t ssrc);
  // Makes room for one more record: the one heard from last longest ago
  // that is not the configured remote goes, with its report block and CNAME.
  void DropOldestReceiveInformation();
  // A line about a remote record at CRITICAL, within the per-second cap.
  void TraceRemote(const char* what, uint32_t ssrc);

  void HandleSenderReceiverReport(Parser& parser, PacketInfo& info);
  void UpdateReportBlock(const RTCPUtility::RTCPPacketReportBlockItem& item, PacketInfo& info,
                         uint32_t remote_ssrc);
  void HandleSDES(Parser& parser);
  void HandleXRVOIPMetric(Parser& parser, PacketInfo& info);
  void HandleBYE(Parser& parser);
  void HandleNACK(Parser& parser, PacketInfo& info);
  void HandleTMMBR(Parser& parser, PacketInfo& info);
  void HandleTMMBN(Parser& parser, PacketInfo& info);
  void HandleSRReq(Parser& parser, PacketInfo& info);
  void HandlePLI(Parser& parser, PacketInfo& info);
  void HandleSLI(Parser& parser, PacketInfo& info);
  void HandleRPSI(Parser& parser, PacketInfo& info);
  void HandleIJ(Parser& parser, PacketInfo& info);
  void HandleFIR(Parser& parser, PacketInfo& info);
  void HandlePsfbApp(Parser& parser, PacketInfo& info);
  void HandleAPP(Parser& parser, PacketInfo& info);
  void HandleAPPItem(Parser& parser, PacketInfo& info);

  const int32_t id_;
  Clock* const clock_;
  int32_t method_;
  int64_t last_received_ms_;
  RtcpReceiverOwner* const owner_;

  std::unique_ptr<CriticalSectionWrapper> feedback_lock_;
  RtcpFeedbackObserver* feedback_callback_;
  BandwidthObserver* bandwidth_callback_;
  IntraFrameObserver* intra_frame_callback_;

  std::unique_ptr<CriticalSectionWrapper> tmmbr_update_lock_;
  std::unique_ptr<CriticalSectionWrapper> receiver_lock_;
  uint32_t ssrc_;
  uint32_t remote_ssrc_;
  bool sending_;
  SenderInfo remote_sender_info_;
  uint32_t last_received_sr_ntp_secs_;
  uint32_t last_received_sr_ntp_frac_;
  std::map<uint32_t, std::unique_ptr<ReportBlockInfo>> report_blocks_;
  std::map<uint32_t, std::unique_ptr<ReceiveInfo>> receive_infos_;
  std::map<uint32_t, std::unique_ptr<CnameInformation>> cnames_;
  uint32_t packet_timeout_ms_;
  int64_t remote_trace_window_ms_ = 0;
  int remote_trace_lines_ = 0;
  uint32_t remote_trace_suppressed_ = 0;
  int64_t last_rr_ms_;
  int64_t last_increased_sequence_number_ms_;
  uint16_t rtt_ms_;
};

}  // namespace webrtc
