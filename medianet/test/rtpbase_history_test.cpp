// The packet history: counted enables, the ring and its growth, stores,
// look-ups by sequence number and by timestamp, header replacement, resend
// times, and every failure with its trace.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kit/clock.h"
#include "modules/rtp_rtcp/source/rtp_packet_history.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "rtpbase_trace_capture.h"

namespace rtpbase_history_test {

using namespace webrtc;
using Bytes = std::vector<uint8_t>;

// Passed as the maximum packet length in most stores. PacketLengths uses smaller maxima to test
// the limit itself, and ReplaceHeader goes one byte over it to be refused.
constexpr uint16_t kMaxLength = 1272;

// Builds an RTP packet with a 12-byte fixed header. cc lands in the CSRC count bits of byte 0, so
// the header a parser sees is 12 + 4 * cc bytes long. length must be at least 12, because the
// header fields are written unconditionally.
Bytes MakePacket(uint16_t seq, uint32_t ts, size_t length = 100, uint8_t cc = 0) {
  Bytes p(length, 0);
  p[0] = static_cast<uint8_t>(0x80 | cc);
  p[1] = 96;
  WriteU16BigEndian(&p[2], seq);
  WriteU32BigEndian(&p[4], ts);
  WriteU32BigEndian(&p[8], 0x11223344);
  // The payload depends on the sequence number, so comparing whole packets also catches bytes that
  // came from another entry. At length 12 the loop does nothing and the result is a bare header.
  for (size_t i = 12; i < length; ++i) p[i] = static_cast<uint8_t>(seq + i);
  return p;
}

class RtpBaseHistoryTest : public ::testing::Test {
 protected:
  RtpBaseHistoryTest() : clock_(123456789000), history_(5, &clock_) {}

  // time goes to the history as 64 bits but into the packet's timestamp field cut to 32, so the
  // two differ for negative or very large values.
  int32_t Put(uint16_t seq, int64_t time = 0, PacketStorage type = kStorageRetransmit, size_t length = 100) {
    const Bytes p = MakePacket(seq, static_cast<uint32_t>(time), length);
    return history_.PutRTPPacket(p.data(), static_cast<uint16_t>(p.size()), kMaxLength, time, type);
  }
  // length_ carries the capacity in and the packet length out. capacity must not exceed the 1300
  // bytes of buffer_. On a hit the packet, its length, time and type are left in the fixture's
  // members for the test to check.
  bool Get(uint16_t seq, uint32_t min_elapsed = 0, uint16_t capacity = 1300) {
    length_ = capacity;
    return history_.GetRTPPacket(seq, min_elapsed, buffer_, &length_, &time_, &type_);
  }
  int32_t StoreSize() {
    // Starts at -1 so that a call which returns 0 without writing the size can't pass for an empty
    // store.
    int32_t n = -1;
    EXPECT_EQ(0, history_.GetStoreSize(&n));
    return n;
  }

  rtpbase_trace::TraceCapture trace_;
  // history_ keeps using this clock through the pointer given in the constructor, so it has to be
  // declared first: members are built in this order and destroyed in reverse.
  SimulatedClock clock_;
  RTPPacketHistory history_;
  uint8_t buffer_[1300];
  uint16_t length_ = 0;
  int64_t time_ = 0;
  PacketStorage type_ = kStorageNone;
};

TEST_F(RtpBaseHistoryTest, OffStoresNothing) {
  EXPECT_FALSE(history_.StorePackets());
  EXPECT_EQ(0, StoreSize());
  EXPECT_EQ(0, Put(1));
  // While storing is off, a store or a header replacement still reports success, and no call here
  // leaves a trace. Callers therefore need not check StorePackets() first.
  EXPECT_EQ(0, Put(2, 0, kStorageNone));
  EXPECT_FALSE(Get(1));
  EXPECT_FALSE(history_.HasRTPPacket(1));
  const Bytes p = MakePacket(1, 0);
  EXPECT_EQ(0, history_.ReplaceRTPHeader(p.data(), 1, 12));
  history_.UpdateResendTime(1);
  uint8_t header[72];
  uint8_t header_length = sizeof(header);
  EXPECT_FALSE(history_.GetRTPHeaderByTimestamp(0, header, &header_length));
  EXPECT_EQ(0u, trace_.Size()) << trace_.All();
}

TEST_F(RtpBaseHistoryTest, StoresAndReturnsPackets) {
  history_.SetStorePacketsStatus(true, 10, 10);
  EXPECT_TRUE(history_.StorePackets());
  EXPECT_EQ(10, StoreSize());
  EXPECT_EQ(0, Put(1000, 77, kStorageRetransmit, 200));
  EXPECT_EQ(0, Put(1001, 78, kStorageNoRetransmit, 300));
  // A packet marked kStorageNone is accepted with 0 but not kept, which the failed look-ups of
  // 1002 below confirm.
  EXPECT_EQ(0, Put(1002, 79, kStorageNone));
  ASSERT_TRUE(Get(1000));
  EXPECT_EQ(200, length_);
  EXPECT_EQ(MakePacket(1000, 77, 200), Bytes(buffer_, buffer_ + length_));
  EXPECT_EQ(77, time_);
  EXPECT_EQ(kStorageRetransmit, type_);
  ASSERT_TRUE(Get(1001));
  EXPECT_EQ(kStorageNoRetransmit, type_);
  EXPECT_EQ(300, length_);
  EXPECT_TRUE(history_.HasRTPPacket(1001));
  EXPECT_FALSE(history_.HasRTPPacket(1002));
  EXPECT_FALSE(Get(1002));
}

TEST_F(RtpBaseHistoryTest, CountedEnables) {
  history_.SetStorePacketsStatus(true, 5, 5);
  EXPECT_EQ(0, Put(1));
  // The second enable asks for no more than the ring already has, so packet 1 survives it. It
  // still counts: the first disable below leaves storing on, and the second one turns it off and
  // empties the store.
  history_.SetStorePacketsStatus(true, 5, 5);
  EXPECT_EQ(1, trace_.Count("SetStorePacketsStatus already set, number: 5 max number: 5", kTraceWarning));
  history_.SetStorePacketsStatus(false, 0, 0);
  EXPECT_TRUE(history_.StorePackets());
  EXPECT_TRUE(Get(1));
  history_.SetStorePacketsStatus(false, 0, 0);
  EXPECT_FALSE(history_.StorePackets());
  EXPECT_EQ(0, StoreSize());
  history_.SetStorePacketsStatus(false, 0, 0);  // a disable too many changes nothing
  EXPECT_FALSE(history_.StorePackets());

  // A larger second enable rebuilds the ring and drops its packets.
  history_.SetStorePacketsStatus(true, 3, 3);
  EXPECT_EQ(0, Put(7));
  EXPECT_EQ(0, Put(8));
  history_.SetStorePacketsStatus(true, 6, 6);
  EXPECT_EQ(6, StoreSize());
  EXPECT_FALSE(Get(7));
  EXPECT_EQ(0, Put(9));
  ASSERT_TRUE(Get(9));
}

TEST_F(RtpBaseHistoryTest, RingWraps) {
  history_.SetStorePacketsStatus(true, 3, 3);
  // Four stores into three entries: 10, 11 and 12 fill entries 0 to 2, then 13 overwrites 10.
  for (uint16_t seq = 10; seq <= 13; ++seq) ASSERT_EQ(0, Put(seq));
  trace_.Clear();
  EXPECT_FALSE(Get(10));
  EXPECT_EQ(1, trace_.Count("No match for getting SN 10"));
  EXPECT_EQ(3, StoreSize());
  for (uint16_t seq = 11; seq <= 13; ++seq) EXPECT_TRUE(Get(seq)) << seq;
  // 13 went into entry 0: replacing entry 0's header reaches it.
  const Bytes header = MakePacket(13, 0xFFFFFFFF, 12);
  EXPECT_EQ(0, history_.ReplaceRTPHeader(header.data(), 13, 12));
  ASSERT_TRUE(Get(13));
  EXPECT_EQ(0xFFFFFFFFu, ReadU32BigEndian(buffer_ + 4));
}

TEST_F(RtpBaseHistoryTest, SequenceNumbersAcrossTheWrap) {
  history_.SetStorePacketsStatus(true, 600, 600);
  // The cast wraps at i = 536, where 65000 + 536 becomes sequence number 0. Of the 1000 packets
  // the last 600 remain, i = 400 to 999, so the look-ups below cross the wrap and i = 399 is the
  // newest one lost.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(0, Put(static_cast<uint16_t>(65000 + i), i));
  for (int i = 400; i < 1000; ++i) {
    ASSERT_TRUE(Get(static_cast<uint16_t>(65000 + i))) << i;
    EXPECT_EQ(i, time_);
  }
  EXPECT_FALSE(Get(static_cast<uint16_t>(65000 + 399)));
}

TEST_F(RtpBaseHistoryTest, FreshRingHasOnlyEmptyEntries) {
  history_.SetStorePacketsStatus(true, 5, 5);
  EXPECT_FALSE(Get(0));
  // Sequence number 0 matches the zeroed number of an empty entry, so the length has to be checked
  // as well. The trace for 17 comes from finding no entry at all.
  EXPECT_EQ(1, trace_.Count("No match for getting SN 0, len 0"));
  EXPECT_FALSE(Get(17));
  EXPECT_EQ(1, trace_.Count("No match for getting SN 17"));
}

TEST_F(RtpBaseHistoryTest, GrowsOnAMissForAnOlderPacket) {
  history_.SetStorePacketsStatus(true, 3, 3);
  // The ring already has more than the 2 entries asked for, so it keeps its size and its contents;
  // what changes is the maximum, now 6, which allows the later growth.
  history_.SetStorePacketsStatus(true, 2, 6);
  EXPECT_EQ(1, trace_.Count("SetStorePacketsStatus already set, number: 2 max number: 6"));
  EXPECT_EQ(3, StoreSize());
  for (uint16_t seq = 100; seq <= 103; ++seq) ASSERT_EQ(0, Put(seq));
  EXPECT_FALSE(Get(104));  // newer than the newest: the ring stays
  EXPECT_EQ(3, StoreSize());
  EXPECT_TRUE(Get(103));
  // 100 was overwritten by 103 and is older than the newest, so the miss suggests a ring that is
  // too small and enlarges it to 6. The growth starts from empty entries, so one late request
  // costs every stored packet.
  EXPECT_FALSE(Get(100));
  EXPECT_EQ(6, StoreSize());
  EXPECT_FALSE(Get(103));  // every packet dropped
  EXPECT_EQ(0, Put(104));
  EXPECT_TRUE(Get(104));
}

TEST_F(RtpBaseHistoryTest, PacketLengths) {
  history_.SetStorePacketsStatus(true, 4, 4);
  const Bytes big = MakePacket(5, 0, 1000);
  EXPECT_EQ(-1, history_.PutRTPPacket(big.data(), 1000, 500, 0, kStorageRetransmit));
  EXPECT_EQ(1, trace_.Count("Failed to store RTP packet, length: 1000. SN 5"));
  // Same buffer, but only its first 500 bytes are offered; a length equal to the maximum is
  // accepted.
  EXPECT_EQ(0, history_.PutRTPPacket(big.data(), 500, 500, 0, kStorageRetransmit));
  ASSERT_TRUE(Get(5));
  EXPECT_EQ(500, length_);
  // The next store still goes to entry 1: the refused one took no entry.
  EXPECT_EQ(0, Put(6, 0, kStorageRetransmit, 100));
  // A larger maximum resizes every buffer and keeps the packets; a smaller
  // one changes nothing.
  EXPECT_EQ(0, history_.PutRTPPacket(big.data() , 1000, 1000, 0, kStorageRetransmit));
  const Bytes small = MakePacket(7, 0, 900);
  // Accepted although 900 is above the 100 passed here, because the limit never shrinks: Put(6)
  // had already raised it to kMaxLength.
  EXPECT_EQ(0, history_.PutRTPPacket(small.data(), 900, 100, 0, kStorageRetransmit));
  ASSERT_TRUE(Get(6));
  EXPECT_EQ(MakePacket(6, 0, 100), Bytes(buffer_, buffer_ + length_));
  ASSERT_TRUE(Get(7));
  EXPECT_EQ(900, length_);

  // Capacity below the stored length.
  trace_.Clear();
  length_ = 0;
  EXPECT_FALSE(Get(7, 0, 899));
  // A refused call leaves the length as it was passed in, so this is the capacity and not the
  // stored 900.
  EXPECT_EQ(899, length_);
  EXPECT_EQ(1, trace_.Count("Input buffer too short for packet. SN 7"));
}

TEST_F(RtpBaseHistoryTest, ReplaceHeader) {
  history_.SetStorePacketsStatus(true, 4, 4);
  ASSERT_EQ(0, Put(20, 5, kStorageRetransmit, 100));
  Bytes header(20, 0xAB);
  WriteU16BigEndian(&header[2], 20);
  EXPECT_EQ(0, history_.ReplaceRTPHeader(header.data(), 20, 20));
  ASSERT_TRUE(Get(20));
  EXPECT_EQ(100, length_);
  EXPECT_EQ(5, time_);
  EXPECT_EQ(header, Bytes(buffer_, buffer_ + 20));
  // Byte 20 is the first one past the new header and keeps its old payload value, 20 + 20 = 40.
  // Replacement overwrites the front of the packet and leaves its length and time alone.
  EXPECT_EQ(MakePacket(20, 5)[20], buffer_[20]);

  Bytes too_long(kMaxLength + 1, 0);
  EXPECT_EQ(-1, history_.ReplaceRTPHeader(too_long.data(), 20, kMaxLength + 1));
  EXPECT_EQ(1, trace_.Count("Failed to replace RTP packet, length: 1273. SN 20"));
  EXPECT_EQ(-1, history_.ReplaceRTPHeader(header.data(), 21, 20));
  EXPECT_EQ(1, trace_.Count("No match for getting SN 21"));
  EXPECT_EQ(-1, history_.ReplaceRTPHeader(header.data(), 0, 20));
  EXPECT_EQ(1, trace_.Count("No match for getting SN 0, len 0"));
}

TEST_F(RtpBaseHistoryTest, ResendTimes) {
  history_.SetStorePacketsStatus(true, 4, 4);
  ASSERT_EQ(0, Put(30));
  history_.UpdateResendTime(30);
  clock_.AdvanceTimeMilliseconds(50);
  EXPECT_FALSE(Get(30, 100));  // resent 50 ms ago: not yet again
  EXPECT_EQ(1, trace_.Count("Getting packet too fast, packet recently resent. SN 30"));
  EXPECT_TRUE(Get(30, 0));
  clock_.AdvanceTimeMilliseconds(50);
  // Exactly 100 ms after the resend is enough. It also shows that the Get 50 ms earlier did not
  // restart the interval: only UpdateResendTime does that, so a caller has to call it after
  // resending.
  EXPECT_TRUE(Get(30, 100));
  EXPECT_EQ(1, trace_.Count("too fast"));
  history_.UpdateResendTime(31);
  EXPECT_EQ(1, trace_.Count("Failed to update resend time. SN 31."));
}

TEST_F(RtpBaseHistoryTest, HeaderByTimestamp) {
  history_.SetStorePacketsStatus(true, 8, 8);
  uint8_t header[72];
  uint8_t length = sizeof(header);
  EXPECT_FALSE(history_.GetRTPHeaderByTimestamp(1000, header, &length));
  for (int i = 0; i < 12; ++i) {
    // Packet 9 carries two CSRCs, giving a header of 12 + 2 * 4 = 20 bytes. Twelve stores into
    // eight entries leave packets 4 to 11.
    const Bytes p = MakePacket(static_cast<uint16_t>(i), 1000 + 160 * i, 100, i == 9 ? 2 : 0);
    ASSERT_EQ(0, history_.PutRTPPacket(p.data(), 100, kMaxLength, 1000 + 160 * i, kStorageRetransmit));
  }
  trace_.Clear();
  // Newer than the newest: refused without a scan.
  EXPECT_FALSE(history_.GetRTPHeaderByTimestamp(1000 + 160 * 12, header, &length));
  EXPECT_EQ(1, trace_.Count("No match for getting TS 2920"));
  // Every stored timestamp, at every distance from the newest.
  for (int i = 4; i < 12; ++i) {
    // The call overwrites length with the header size, so it must be reset each round; a leftover
    // 12 would be too short for packet 9.
    length = sizeof(header);
    ASSERT_TRUE(history_.GetRTPHeaderByTimestamp(1000 + 160 * i, header, &length)) << i;
    EXPECT_EQ(i == 9 ? 20 : 12, length);
    EXPECT_EQ(i, ReadU16BigEndian(header + 2));
  }
  EXPECT_FALSE(history_.GetRTPHeaderByTimestamp(1000 + 160 * 3, header, &length));
  // One byte less than the 20 that packet 9's header needs.
  length = 19;
  EXPECT_FALSE(history_.GetRTPHeaderByTimestamp(1000 + 160 * 9, header, &length));
  EXPECT_EQ(1, trace_.Count("Input buffer too short for packet. TS 2440"));
}

TEST_F(RtpBaseHistoryTest, TimeValuesOutsideTimestampsNeverMatch) {
  history_.SetStorePacketsStatus(true, 4, 4);
  // The packet's own timestamp field holds 5 here, and 0xFFFFFFFF for the next one. Neither is
  // found below, since the search compares the 64-bit time given at the store.
  ASSERT_EQ(0, Put(1, (int64_t{1} << 32) + 5));
  ASSERT_EQ(0, Put(2, -1));
  ASSERT_EQ(0, Put(3, 4));
  uint8_t header[72];
  uint8_t length = sizeof(header);
  EXPECT_FALSE(history_.GetRTPHeaderByTimestamp(5, header, &length));
  EXPECT_FALSE(history_.GetRTPHeaderByTimestamp(0xFFFFFFFFu, header, &length));
  EXPECT_TRUE(history_.GetRTPHeaderByTimestamp(4, header, &length));
}

// The sender's send, paced-send and resend paths and configuration calls
// come from different threads.
TEST_F(RtpBaseHistoryTest, ThreadsShareTheHistory) {
  // The maximum of 200 lets the reader's misses enlarge the ring, and so drop packets, while the
  // other thread is storing. Which look-ups succeed depends on timing, so the test counts none.
  history_.SetStorePacketsStatus(true, 100, 200);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    // The reader uses its own buffer and results; the fixture's Get would write to shared members.
    uint8_t buffer[1300];
    while (!stop.load()) {
      for (uint16_t seq = 0; seq < 300; seq += 7) {
        uint16_t length = sizeof(buffer);
        int64_t time = 0;
        PacketStorage type;
        // The simulated clock stands still here, so a packet marked as resent stays inside its 10
        // ms interval and is refused from then on.
        if (history_.GetRTPPacket(seq, 10, buffer, &length, &time, &type)) history_.UpdateResendTime(seq);
      }
    }
  });
  for (uint16_t seq = 0; seq < 2000; ++seq) {
    const Bytes p = MakePacket(seq, seq);
    ASSERT_EQ(0, history_.PutRTPPacket(p.data(), 100, kMaxLength, seq, kStorageRetransmit));
  }
  // Must come before join, because the reader loops until it sees the flag.
  stop.store(true);
  reader.join();
  EXPECT_TRUE(history_.StorePackets());
}

}  // namespace rtpbase_history_test
