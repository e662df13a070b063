#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/nack.h"

namespace kit_nack_test {

using List = std::vector<uint16_t>;

enum Op { kReceive, kDecode, kAsk };

struct Step {
  const char* name;
  Op op;
  uint16_t sequence_number;  // kReceive, kDecode
  uint32_t timestamp;        // kReceive, kDecode
  int rtt_ms;                // kAsk
  int64_t now_ms;            // kAsk
  List asked;                // kAsk: the list returned
  List missing;              // after the step
};

void RunSteps(webrtc::Nack& nack, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    switch (s.op) {
      case kReceive: nack.UpdateLastReceivedPacket(s.sequence_number, s.timestamp); break;
      case kDecode: nack.UpdateLastDecodedPacket(s.sequence_number, s.timestamp); break;
      case kAsk: EXPECT_EQ(s.asked, nack.GetNackList(s.rtt_ms, s.now_ms)); break;
    }
    EXPECT_EQ(s.missing, nack.MissingList());
  }
}

// 8 kHz, 160 samples (20 ms) per packet, threshold 2, across the wrap.
TEST(KitNackTest, SequenceNumbersAcrossTheWrap) {
  webrtc::Nack nack(2, (1 << 16) | 1);
  nack.UpdateSampleRate(8000);
  ASSERT_EQ(0, nack.SetMaxNackListSize(250));
  RunSteps(nack, {
      {"first packet", kReceive, 65532, 1000, 0, 0, {}, {}},
      {"in order", kReceive, 65533, 1160, 0, 0, {}, {}},
      {"65534 skipped", kReceive, 65535, 1480, 0, 0, {}, {65534}},
      {"one newer packet is below the threshold", kAsk, 0, 0, 40, 0, {}, {65534}},
      {"0 skipped across the wrap", kReceive, 1, 1800, 0, 0, {}, {65534, 0}},
      {"65534 is three behind: asked", kAsk, 0, 0, 40, 0, {65534}, {65534, 0}},
      {"not again within a round trip", kAsk, 0, 0, 40, 10, {}, {65534, 0}},
      {"duplicate changes nothing", kReceive, 1, 1800, 0, 0, {}, {65534, 0}},
      {"0 is two behind now", kReceive, 2, 1960, 0, 0, {}, {65534, 0}},
      {"0 asked, 65534 waits for its round trip", kAsk, 0, 0, 40, 20, {0}, {65534, 0}},
      {"65534 again a round trip later", kAsk, 0, 0, 40, 40, {65534}, {65534, 0}},
      {"65534 arrives late", kReceive, 65534, 1320, 0, 0, {}, {0}},
      {"playout reaches 65535", kDecode, 65535, 1480, 0, 0, {}, {0}},
      {"0 plays in 20 ms: a 40 ms round trip is too long", kAsk, 0, 0, 40, 100, {}, {0}},
      {"a 10 ms round trip is short enough", kAsk, 0, 0, 10, 100, {0}, {0}},
      {"playout passes 0", kDecode, 1, 1800, 0, 0, {}, {}},
      {"nothing left to ask", kAsk, 0, 0, 10, 200, {}, {}},
  });
}

TEST(KitNackTest, TimestampsOfMissingPacketsFollowThePacketSize) {
  webrtc::Nack nack(0, -1);
  nack.UpdateSampleRate(16000);
  nack.UpdateLastReceivedPacket(100, 0);
  nack.UpdateLastReceivedPacket(101, 320);
  nack.UpdateLastReceivedPacket(105, 1600);  // 102..104 missing, due at once with threshold 0
  nack.UpdateLastDecodedPacket(101, 320);
  // 102 plays 20 ms after 101, 103 after 40 ms, 104 after 60 ms.
  EXPECT_EQ((List{103, 104}), nack.GetNackList(40, 0));
  EXPECT_EQ((List{102}), nack.GetNackList(20, 0));
}

TEST(KitNackTest, ListSizeBoundsHowFarBackNumbersAreKept) {
  webrtc::Nack nack(2, -1);
  EXPECT_EQ(-1, nack.SetMaxNackListSize(0));
  EXPECT_EQ(-1, nack.SetMaxNackListSize(501));
  EXPECT_EQ(0, nack.SetMaxNackListSize(500));
  EXPECT_EQ(0, nack.SetMaxNackListSize(5));
  EXPECT_EQ(5u, nack.max_nack_list_size());
  nack.UpdateLastReceivedPacket(65530, 0);
  nack.UpdateLastReceivedPacket(14, 160 * 20);  // 20 numbers skipped across the wrap
  EXPECT_EQ((List{9, 10, 11, 12, 13}), nack.MissingList());
  nack.UpdateLastReceivedPacket(17, 160 * 23);  // 15 and 16 join, the oldest fall out
  EXPECT_EQ((List{12, 13, 15, 16}), nack.MissingList());
}

TEST(KitNackTest, ResetForgetsThePackets) {
  webrtc::Nack nack(3, -1);
  EXPECT_EQ(3, nack.nack_threshold_packets());
  nack.UpdateLastReceivedPacket(10, 0);
  nack.UpdateLastReceivedPacket(20, 1600);
  EXPECT_EQ(9u, nack.MissingList().size());
  nack.Reset();
  EXPECT_TRUE(nack.MissingList().empty());
  nack.UpdateLastReceivedPacket(40000, 0);  // a new first packet, no gap against the old stream
  EXPECT_TRUE(nack.MissingList().empty());
  EXPECT_TRUE(nack.GetNackList(0, 0).empty());
}

}  // namespace kit_nack_test
