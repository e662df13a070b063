// The receive-side RTCP records: the NACK set, APP data, VoIP metrics and
// report info of one datagram, the round-trip statistics of a report-block
// record, and the TMMBR bookkeeping of a remote's receive record.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "modules/rtp_rtcp/source/rtcp_receiver_help.h"

namespace rtcpfmt_records_test {

using namespace webrtc;
using namespace webrtc::RTCPHelp;

// Exercises the receive-side records directly: a test makes an empty record, feeds it through its
// add methods and reads the public fields back, without parsing a datagram. The packet information
// record collects what one datagram carried, the report block record keeps running round-trip
// figures, and the receive record keeps TMMBR requests with their arrival times. Times are passed
// in as millisecond arguments, so expiry is checked without waiting. Within a test the order of
// the calls matters, since later results build on earlier ones.
TEST(RtcpFmtRecordsTest, PacketInformationStartsEmpty) {
  RTCPPacketInformation info;
  EXPECT_EQ(info.rtcpPacketTypeFlags, 0u);
  EXPECT_TRUE(info.nackSequenceNumbers.empty());
  EXPECT_EQ(info.applicationData, nullptr);
  EXPECT_EQ(info.applicationLength, 0);
  EXPECT_FALSE(info.reportBlock);
  EXPECT_EQ(info.VoIPMetric, nullptr);
  EXPECT_EQ(info.rembSsrcs[254], 0u);
}

TEST(RtcpFmtRecordsTest, NackSetOrderedWithoutDuplicates) {
  RTCPPacketInformation info;
  for (uint16_t s : {7, 3, 7, 65535, 0}) info.AddNACKPacket(s);
  // The order is plain numeric: 0 comes first and 65535 last, although 0 follows 65535 in the
  // 16-bit sequence. A reader must not take the set's order as sending order.
  EXPECT_EQ(std::vector<uint16_t>(info.nackSequenceNumbers.begin(), info.nackSequenceNumbers.end()),
            std::vector<uint16_t>({0, 3, 7, 65535}));
  info.ResetNACKPacketIdArray();
  EXPECT_TRUE(info.nackSequenceNumbers.empty());
}

TEST(RtcpFmtRecordsTest, NackSetStopsAt20000) {
  RTCPPacketInformation info;
  // The largest value is 19999 x 3 = 59997, so the cast folds nothing and 20000 different numbers
  // go in. Multiples of 3 leave 1 absent and 3 present for the two calls below.
  for (uint32_t s = 0; s < 20000; ++s) info.AddNACKPacket(static_cast<uint16_t>(s * 3));
  ASSERT_EQ(info.nackSequenceNumbers.size(), 20000u);
  info.AddNACKPacket(1);  // new: dropped
  info.AddNACKPacket(3);  // present: stays once
  EXPECT_EQ(info.nackSequenceNumbers.size(), 20000u);
  EXPECT_EQ(info.nackSequenceNumbers.count(1), 0u);
  EXPECT_EQ(info.nackSequenceNumbers.count(3), 1u);
}

TEST(RtcpFmtRecordsTest, ApplicationDataAppendsAtMost128PerCall) {
  RTCPPacketInformation info;
  std::vector<uint8_t> first(300), second(40);
  for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<uint8_t>(0xF0 ^ i);
  // The first 128 of the 300 bytes are taken and the other 172 are lost, not held back for the
  // next call. The next 40 bytes therefore start at offset 128 and the length becomes 168.
  info.AddApplicationData(first.data(), 300);
  EXPECT_EQ(info.applicationLength, 128);
  info.AddApplicationData(second.data(), 40);
  ASSERT_EQ(info.applicationLength, 168);
  EXPECT_EQ(std::memcmp(info.applicationData.get(), first.data(), 128), 0);
  EXPECT_EQ(std::memcmp(info.applicationData.get() + 128, second.data(), 40), 0);
  info.AddApplicationData(nullptr, 10);
  info.AddApplicationData(second.data(), 0);
  EXPECT_EQ(info.applicationLength, 168);
}

// The length is 16 bits: data past 65535 bytes is not taken, and what is
// kept stays in order.
TEST(RtcpFmtRecordsTest, ApplicationDataStopsAt16BitLength) {
  RTCPPacketInformation info;
  std::vector<uint8_t> chunk(128);
  // 520 x 128 = 66560 bytes are offered. 511 whole chunks make 65408, so the chunk with i = 511
  // still gets 127 bytes in, up to index 0xFFFE, and the eight chunks after it add nothing.
  for (int i = 0; i < 520; ++i) {
    std::memset(chunk.data(), i & 0xFF, chunk.size());
    info.AddApplicationData(chunk.data(), 128);
  }
  ASSERT_EQ(info.applicationLength, 0xFFFF);
  EXPECT_EQ(info.applicationData[0], 0);
  EXPECT_EQ(info.applicationData[128 * 511], 511 & 0xFF);
  EXPECT_EQ(info.applicationData[0xFFFE], 511 & 0xFF);
}

TEST(RtcpFmtRecordsTest, VoipMetricReplacedAndReportInfo) {
  RTCPPacketInformation info;
  VoipMetricRecord first;
  first.lossRate = 1;
  first.JBabsMax = 300;
  info.AddVoIPMetric(first);
  VoipMetricRecord second;
  second.lossRate = 2;
  // Replaces the whole record instead of merging: JBabsMax, left at its default in the second one,
  // must read 0 and not the earlier 300.
  info.AddVoIPMetric(second);
  ASSERT_NE(info.VoIPMetric, nullptr);
  EXPECT_EQ(info.VoIPMetric->lossRate, 2);
  EXPECT_EQ(info.VoIPMetric->JBabsMax, 0);

  info.AddReportInfo(25, 140, 70000, 33);
  EXPECT_TRUE(info.reportBlock);
  EXPECT_EQ(info.fractionLost, 25);
  EXPECT_EQ(info.roundTripTime, 140);
  EXPECT_EQ(info.lastReceivedExtendedHighSeqNum, 70000u);
  EXPECT_EQ(info.jitter, 33u);
}

TEST(RtcpFmtRecordsTest, RttStatistics) {
  RTCPReportBlockInformation info;
  EXPECT_EQ(info.AddRttSample(0), 1);  // 0 or less counts as 1 ms
  EXPECT_EQ(info.minRTT, 1);
  EXPECT_EQ(info.avgRTT, 1);
  info = RTCPReportBlockInformation();
  EXPECT_EQ(info.AddRttSample(-20), 1);

  info = RTCPReportBlockInformation();
  info.AddRttSample(100);
  EXPECT_EQ(info.avgRTT, 100);
  info.AddRttSample(50);  // second sample weighs 1/2: 75
  EXPECT_EQ(info.avgRTT, 75);
  EXPECT_EQ(info.minRTT, 50);
  EXPECT_EQ(info.maxRTT, 100);
  EXPECT_EQ(info.RTT, 50);
  EXPECT_EQ(info.numAverageCalcs, 2u);

  // From the 30th sample on each weighs 1/30.
  info = RTCPReportBlockInformation();
  // Equal samples raise the count to 29 while the average stays at 100, so the next two results
  // depend on the weight alone.
  for (int i = 0; i < 29; ++i) info.AddRttSample(100);
  EXPECT_EQ(info.numAverageCalcs, 29u);
  info.AddRttSample(400);  // x = 29: 29/30 x 100 + 1/30 x 400 = 110
  EXPECT_EQ(info.avgRTT, 110);
  info.AddRttSample(410);  // x stays 29: 29/30 x 110 + 1/30 x 410 = 120
  EXPECT_EQ(info.avgRTT, 120);
  EXPECT_EQ(info.maxRTT, 410);
  EXPECT_EQ(info.minRTT, 100);
  EXPECT_EQ(info.AddRttSample(100000), 0xFFFF);
}

// The item's own SSRC is the same 0x1234 for every request, so a stored 0xA or 0xB must come from
// the requester argument of InsertTMMBRItem.
RTCPUtility::RTCPPacketRTPFBTMMBItem Item(uint32_t kbps, uint32_t overhead) {
  RTCPUtility::RTCPPacketRTPFBTMMBItem item;
  item.SSRC = 0x1234;
  item.MaxTotalMediaBitRate = kbps;
  item.MeasuredOverhead = overhead;
  return item;
}

TEST(RtcpFmtRecordsTest, ReceiveInformationStartsEmpty) {
  RTCPReceiveInformation info;
  // -1 lies outside the 8-bit range of a FIR sequence number, so it cannot be mistaken for a
  // received one.
  EXPECT_EQ(info.lastFIRSequenceNumber, -1);
  EXPECT_EQ(info.lastTimeReceived, 0);
  EXPECT_EQ(info.tmmbrSet.lengthOfSet(), 0u);
  EXPECT_EQ(info.tmmbnBoundingSet.lengthOfSet(), 0u);
  EXPECT_FALSE(info.readyForDelete);
  EXPECT_FALSE(info.endpointIdReceived);
  EXPECT_FALSE(info.quorValueReceived);
}

TEST(RtcpFmtRecordsTest, TmmbrEntryPerRequester) {
  RTCPReceiveInformation info;
  info.VerifyAndAllocateTMMBRSet(2);
  EXPECT_EQ(info.tmmbrSet.sizeOfSet(), 2u);
  info.InsertTMMBRItem(0xA, Item(500, 40), 1000);
  info.InsertTMMBRItem(0xB, Item(300, 20), 1500);
  // Entry 0 is overwritten in place and its time moves from 1000 to 2000 at the same index. The
  // times vector runs parallel to the set, so both must change together.
  info.InsertTMMBRItem(0xA, Item(800, 44), 2000);  // same requester: replaced
  ASSERT_EQ(info.tmmbrSet.lengthOfSet(), 2u);
  EXPECT_EQ(info.tmmbrSet.SsrcAt(0), 0xAu);
  EXPECT_EQ(info.tmmbrSet.BitrateAt(0), 800u);
  EXPECT_EQ(info.tmmbrSet.PacketOH(0), 44u);
  EXPECT_EQ(info._tmmbrSetTimeouts, std::vector<int64_t>({2000, 1500}));
  // A third requester grows the set past its capacity.
  info.InsertTMMBRItem(0xC, Item(100, 10), 2500);
  EXPECT_EQ(info.tmmbrSet.lengthOfSet(), 3u);
  EXPECT_GE(info.tmmbrSet.sizeOfSet(), 3u);
  EXPECT_EQ(info._tmmbrSetTimeouts.size(), 3u);
}

TEST(RtcpFmtRecordsTest, TmmbrEntriesExpireAfter25000Ms) {
  RTCPReceiveInformation info;
  info.InsertTMMBRItem(0xA, Item(500, 40), 1000);
  info.InsertTMMBRItem(0xB, Item(300, 20), 2000);
  TmmbrSet candidates;
  candidates.AllocateAndClear(2);

  EXPECT_EQ(info.GetTMMBRSet(0, 0, &candidates, 26000), 0);  // 25000 ms: kept
  EXPECT_EQ(candidates.BitrateAt(0), 500u);
  EXPECT_EQ(candidates.SsrcAt(0), 0xAu);
  EXPECT_EQ(info.GetTMMBRSet(0, 0, &candidates, 26001), -1);  // 25001 ms: removed
  ASSERT_EQ(info.tmmbrSet.lengthOfSet(), 1u);
  EXPECT_EQ(info._tmmbrSetTimeouts, std::vector<int64_t>({2000}));
  // Index 0 now names the entry of 0xB, aged 26001 - 2000 = 24001 ms. A caller that stepped on to
  // index 1 after the -1 would pass it by.
  EXPECT_EQ(info.GetTMMBRSet(0, 1, &candidates, 26001), 0);  // the next entry moved down
  EXPECT_EQ(candidates.SsrcAt(1), 0xBu);
  EXPECT_EQ(candidates.PacketOH(1), 20u);

  EXPECT_EQ(info.GetTMMBRSet(1, 0, &candidates, 26001), -1);  // source index out of range
  EXPECT_EQ(info.GetTMMBRSet(0, 2, &candidates, 26001), -1);  // target index out of range
  EXPECT_EQ(info.GetTMMBRSet(0, 0, nullptr, 26001), -1);
}

TEST(RtcpFmtRecordsTest, BoundingSetPreparedCleared) {
  RTCPReceiveInformation info;
  info.VerifyAndAllocateBoundingSet(3);
  info.tmmbnBoundingSet.AddEntry(100, 40, 0xA);
  info.tmmbnBoundingSet.AddEntry(200, 40, 0xB);
  // Asking for 2 where 3 are already held keeps the larger storage and clears it: length 0,
  // capacity 3, and slot 0 reads zero again.
  info.VerifyAndAllocateBoundingSet(2);
  EXPECT_EQ(info.tmmbnBoundingSet.lengthOfSet(), 0u);
  EXPECT_EQ(info.tmmbnBoundingSet.sizeOfSet(), 3u);
  EXPECT_EQ(info.tmmbnBoundingSet.BitrateAt(0), 0u);
}

}  // namespace rtcpfmt_records_test
