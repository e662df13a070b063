#pragma once
// The records the RTCP receiver fills from received RTCP:
// - RTCPPacketInformation: what one datagram carried (flags with the bit
//   values of the RTCP send flags, the NACK set, APP data, report, REMB, SR
//   and XR values); lives for one datagram;
// - RTCPReportBlockInformation: the last report block a remote sent about a
//   local source, with round-trip-time statistics;
// - RTCPReceiveInformation: what is kept about one remote SSRC across
//   datagrams (receive time, FIR state, TMMBR and TMMBN sets, REMB, the
//   "epid" and "quor" values, loss and RTT summaries, deletion mark).
// No lock of their own: the receiver uses them under its lock.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "modules/rtp_rtcp/source/rtcp_utility.h"
#include "modules/rtp_rtcp/source/tmmbr_help.h"

namespace webrtc {

// One report block, received or to be sent.
struct RTCPReportBlock {
  uint32_t remoteSSRC = 0;  // the reporter
  uint32_t sourceSSRC = 0;  // the source reported on
  uint8_t fractionLost = 0;
  uint32_t cumulativeLost = 0;  // 24 bits on the wire
  uint32_t extendedHighSeqNum = 0;
  uint32_t jitter = 0;
  uint32_t lastSR = 0;            // middle 32 bits of the NTP time of the last SR
  uint32_t delaySinceLastSR = 0;  // 1/65536 s
};

namespace RTCPHelp {

// Most sequence numbers one datagram's NACK set takes.
constexpr size_t kMaxNackSetSize = 20000;
// A TMMBR entry or a silent remote is dropped after this long.
constexpr int64_t kRtcpReceiveTimeoutMs = 25000;
// Most TMMBR tuples kept for one remote (one per requester SSRC it names);
// a new requester past this replaces the one refreshed longest ago. With
// RTCPReceiver::kMaxRemoteRecords this bounds the bounding-set search that
// every TMMBR runs (quadratic in the tuples) to 256 tuples.
constexpr uint32_t kMaxTmmbrTuplesPerRemote = 8;

class RTCPPacketInformation {
 public:
  RTCPPacketInformation();
  ~RTCPPacketInformation();
  RTCPPacketInformation(const RTCPPacketInformation&) = delete;
  RTCPPacketInformation& operator=(const RTCPPacketInformation&) = delete;

  // Keeps a copy, replacing one added before.
  void AddVoIPMetric(const VoipMetricRecord& metric);
  // Appends at most 128 of the bytes.
  void AddApplicationData(const uint8_t* data, uint16_t size);
  // Inserts the number unless the set already holds 20000.
  void AddNACKPacket(uint16_t packet_id);
  void ResetNACKPacketIdArray();
  void AddReportInfo(uint8_t fraction_lost, uint16_t rtt, uint32_t extended_max, uint32_t jitter);

  uint32_t rtcpPacketTypeFlags = 0;  // RTCP send-flag values of what came
  uint32_t remoteSSRC = 0;

  // Ascending plain unsigned order (the mark of each entry is always 0 and
  // nothing reads it, so a set of numbers stands for the map).
  std::set<uint16_t> nackSequenceNumbers;

  uint8_t applicationSubType = 0;
  uint32_t applicationName = 0;
  std::unique_ptr<uint8_t[]> applicationData;
  uint16_t applicationLength = 0;

  bool reportBlock = false;
  uint8_t fractionLost = 0;
  uint16_t roundTripTime = 0;
  uint32_t lastReceivedExtendedHighSeqNum = 0;
  uint32_t jitter = 0;

  uint32_t interArrivalJitter = 0;

  uint8_t sliPictureId = 0;
  uint64_t rpsiPictureId = 0;
  uint32_t receiverEstimatedMaxBitrate = 0;
  uint8_t rembSsrcCount = 0;
  uint32_t rembSsrcs[kRtcpRembMaxSsrcs] = {};

  uint32_t ntp_secs = 0;
  uint32_t ntp_frac = 0;
  uint32_t rtp_timestamp = 0;

  std::unique_ptr<VoipMetricRecord> VoIPMetric;
};

class RTCPReportBlockInformation {
 public:
  RTCPReportBlockInformation() = default;
  ~RTCPReportBlockInformation() = default;

  RTCPReportBlock remoteReceiveBlock;
  uint32_t remoteMaxJitter = 0;

  uint16_t RTT = 0;
  uint16_t minRTT = 0;  // 0: none yet
  uint16_t maxRTT = 0;
  uint16_t avgRTT = 0;
  uint32_t numAverageCalcs = 0;

  // One RTT sample in ms (below 1 counts as 1): last, minimum, maximum and
  // the average weighted min(n, 29) / (min(n, 29) + 1) on the old value.
  // Returns the RTT recorded.
  uint16_t AddRttSample(int64_t rtt_ms);
};

class RTCPReceiveInformation {
 public:
  RTCPReceiveInformation();
  ~RTCPReceiveInformation();
  RTCPReceiveInformation(const RTCPReceiveInformation&) = delete;
  RTCPReceiveInformation& operator=(const RTCPReceiveInformation&) = delete;

  // Grows the TMMBR set to minimum_size keeping its entries.
  void VerifyAndAllocateTMMBRSet(uint32_t minimum_size);
  // Replaces the entry of sender_ssrc or appends one (past
  // kMaxTmmbrTuplesPerRemote: replaces the one refreshed longest ago); its
  // timeout is now.
  void InsertTMMBRItem(uint32_t sender_ssrc, const RTCPUtility::RTCPPacketRTPFBTMMBItem& item, int64_t now_ms);
  // Copies entry source_idx into candidate_set[target_idx]: 0. -1 for an
  // index out of range, and for an entry older than 25000 ms, which is
  // removed with its timeout.
  int32_t GetTMMBRSet(uint32_t source_idx, uint32_t target_idx, TmmbrSet* candidate_set, int64_t now_ms);
  // The TMMBN bounding set ready for minimum_size entries, all cleared.
  void VerifyAndAllocateBoundingSet(uint32_t minimum_size);

  int64_t lastTimeReceived = 0;

  int32_t lastFIRSequenceNumber = -1;
  int64_t lastFIRRequest = 0;

  webrtc::TmmbrSet tmmbnBoundingSet;
  webrtc::TmmbrSet tmmbrSet;

  bool rembReceived = false;
  uint32_t rembBitrate = 0;
  uint8_t rembSsrcCount = 0;
  uint32_t rembSsrcs[kRtcpRembMaxSsrcs] = {};

  bool endpointIdReceived = false;
  uint64_t endpointId = 0;
  bool quorValueReceived = false;
  uint64_t quorValue = 0;

  bool fractionLostKnown = false;
  uint8_t fractionLost = 0;
  bool rttKnown = false;
  uint16_t avgRTT = 0;

  bool readyForDelete = false;

  std::vector<int64_t> _tmmbrSetTimeouts;
};

}  // namespace RTCPHelp
}  // namespace webrtc
