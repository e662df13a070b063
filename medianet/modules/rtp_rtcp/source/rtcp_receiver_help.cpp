/*
 * Keeps what received RTCP says in two kinds of record: the content of one datagram, and what is
 * remembered about a remote source between datagrams. The Add methods collect values while a
 * datagram is parsed. The TMMBR methods keep a bounded table of rate requests beside a list of
 * refresh times, and the two must change together, index for index. Expired requests are removed
 * when GetTMMBRSet reads them, not by a timer.
 */
#include "modules/rtp_rtcp/source/rtcp_receiver_help.h"

#include <algorithm>
#include <cstring>

namespace webrtc {
namespace RTCPHelp {

RTCPPacketInformation::RTCPPacketInformation() = default;
RTCPPacketInformation::~RTCPPacketInformation() = default;

void RTCPPacketInformation::AddVoIPMetric(const VoipMetricRecord& metric) {
  VoIPMetric = std::make_unique<VoipMetricRecord>(metric);
}

void RTCPPacketInformation::AddApplicationData(const uint8_t* data, uint16_t size) {
  if (data == nullptr) return;
  size_t copy = std::min<size_t>(size, kRtcpAppDataItemSize);
  // The length is 16 bits: data beyond 65535 bytes in all is not taken.
  copy = std::min<size_t>(copy, 0xFFFFu - applicationLength);
  if (copy == 0) return;
  // The buffer is replaced by one of the exact new size, so the bytes stay contiguous over several
  // calls: pieces of 128, 128 and 44 bytes end up as 300.
  auto grown = std::make_unique<uint8_t[]>(applicationLength + copy);
  if (applicationLength != 0) std::memcpy(grown.get(), applicationData.get(), applicationLength);
  std::memcpy(grown.get() + applicationLength, data, copy);
  applicationData = std::move(grown);
  applicationLength = static_cast<uint16_t>(applicationLength + copy);
}

void RTCPPacketInformation::AddNACKPacket(uint16_t packet_id) {
  if (nackSequenceNumbers.size() < kMaxNackSetSize) nackSequenceNumbers.insert(packet_id);
}

void RTCPPacketInformation::ResetNACKPacketIdArray() { nackSequenceNumbers.clear(); }

void RTCPPacketInformation::AddReportInfo(uint8_t fraction_lost, uint16_t rtt, uint32_t extended_max,
                                          uint32_t jitter_value) {
  reportBlock = true;
  fractionLost = fraction_lost;
  roundTripTime = rtt;
  lastReceivedExtendedHighSeqNum = extended_max;
  jitter = jitter_value;
}

uint16_t RTCPReportBlockInformation::AddRttSample(int64_t rtt_ms) {
  const uint16_t rtt = static_cast<uint16_t>(std::clamp<int64_t>(rtt_ms, 1, 0xFFFF));
  RTT = rtt;
  if (rtt > maxRTT) maxRTT = rtt;
  if (minRTT == 0 || rtt < minRTT) minRTT = rtt;
  // The first sample is taken as it is. Averaging it with the initial 0 would pull the result
  // down.
  if (numAverageCalcs == 0) {
    avgRTT = rtt;
  } else {
    const float x = static_cast<float>(std::min<uint32_t>(numAverageCalcs, 29));
    // The weight of the old average grows with the sample count until it stays at 29/30. With an
    // average of 100, one earlier sample and a new one of 200, x is 1 and the sum is 50 + 100 +
    // 0.5 = 150.5, stored as 150. The added 0.5 makes the cast round to nearest.
    const float average = x / (1.0f + x) * avgRTT + 1.0f / (1.0f + x) * rtt + 0.5f;
    avgRTT = static_cast<uint16_t>(average);
  }
  ++numAverageCalcs;
  return rtt;
}

RTCPReceiveInformation::RTCPReceiveInformation() = default;
RTCPReceiveInformation::~RTCPReceiveInformation() = default;

void RTCPReceiveInformation::VerifyAndAllocateTMMBRSet(uint32_t minimum_size) {
  if (tmmbrSet.sizeOfSet() < minimum_size) {
    tmmbrSet.AllocateKeepingData(minimum_size);
    _tmmbrSetTimeouts.reserve(minimum_size);
  }
}

void RTCPReceiveInformation::InsertTMMBRItem(uint32_t sender_ssrc, const RTCPUtility::RTCPPacketRTPFBTMMBItem& item,
                                             int64_t now_ms) {
  // The timeout list follows the set entry for entry.
  _tmmbrSetTimeouts.resize(tmmbrSet.lengthOfSet(), now_ms);
  // One requester holds at most one entry, so a repeated request refreshes its place and its time.
  for (uint32_t i = 0; i < tmmbrSet.lengthOfSet(); ++i) {
    if (tmmbrSet.SsrcAt(i) == sender_ssrc) {
      tmmbrSet.SetEntry(i, item.MaxTotalMediaBitRate, item.MeasuredOverhead, sender_ssrc);
      _tmmbrSetTimeouts[i] = now_ms;
      return;
    }
  }
  if (tmmbrSet.lengthOfSet() >= kMaxTmmbrTuplesPerRemote) {
    // A new requester past the cap takes the place refreshed longest ago.
    uint32_t oldest = 0;
    for (uint32_t i = 1; i < tmmbrSet.lengthOfSet(); ++i) {
      if (_tmmbrSetTimeouts[i] < _tmmbrSetTimeouts[oldest]) oldest = i;
    }
    tmmbrSet.SetEntry(oldest, item.MaxTotalMediaBitRate, item.MeasuredOverhead, sender_ssrc);
    _tmmbrSetTimeouts[oldest] = now_ms;
    return;
  }
  VerifyAndAllocateTMMBRSet(tmmbrSet.lengthOfSet() + 1);
  tmmbrSet.AddEntry(item.MaxTotalMediaBitRate, item.MeasuredOverhead, sender_ssrc);
  _tmmbrSetTimeouts.push_back(now_ms);
}

int32_t RTCPReceiveInformation::GetTMMBRSet(uint32_t source_idx, uint32_t target_idx, TmmbrSet* candidate_set,
                                            int64_t now_ms) {
  if (candidate_set == nullptr || source_idx >= tmmbrSet.lengthOfSet() || target_idx >= candidate_set->sizeOfSet())
    return -1;
  _tmmbrSetTimeouts.resize(tmmbrSet.lengthOfSet(), now_ms);
  // An entry exactly kRtcpReceiveTimeoutMs old still counts. Removing a later one moves the
  // following timeouts down a place, so a caller that walks by index must look at source_idx
  // again.
  if (now_ms - _tmmbrSetTimeouts[source_idx] > kRtcpReceiveTimeoutMs) {
    tmmbrSet.RemoveEntry(source_idx);
    _tmmbrSetTimeouts.erase(_tmmbrSetTimeouts.begin() + source_idx);
    return -1;
  }
  candidate_set->SetEntry(target_idx, tmmbrSet.BitrateAt(source_idx), tmmbrSet.PacketOH(source_idx),
                          tmmbrSet.SsrcAt(source_idx));
  return 0;
}

void RTCPReceiveInformation::VerifyAndAllocateBoundingSet(uint32_t minimum_size) {
  tmmbnBoundingSet.AllocateAndClear(minimum_size);
}

}  // namespace RTCPHelp
}  // namespace webrtc
