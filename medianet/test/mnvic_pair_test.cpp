// Two video channels on the driven clock, joined by in-process wires: a
// key frame and deltas from SendFrame come out of ExtractFrame byte-equal,
// a lost packet is asked for again and recovered, and the sending channel's
// receiver reports fill its status records.

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <set>

#include "test/mnvic_test_util.h"

namespace mnvic_pair_test {

using namespace mnvic_util;

TEST(MnvicPair, KeyFrameAndDeltasComeOutByteEqual) {
  SimPair pair;
  std::vector<Bytes> sent;
  sent.push_back(KeyFrame(1, 6000));
  for (int i = 0; i < 5; ++i) sent.push_back(DeltaFrame(10 + i, 300 + 900 * i));
  for (size_t i = 0; i < sent.size(); ++i) {
    ASSERT_EQ(0, pair.Send(sent[i], i == 0)) << i;
    pair.Pump(33);
  }
  const std::vector<Bytes> got = pair.Extract(sent.size(), 3000);
  ASSERT_EQ(sent.size(), got.size());
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i], got[i]) << "frame " << i;
}

}  // namespace mnvic_pair_test

namespace mnvic_pair_test {

// The receiver asks with generic NACK (mode 2) or with the system's resend
// requests (mode 1); the sender keeps its packets. The first copy of one
// packet of the key frame and of one of a delta is lost on the wire.
class MnvicPairNack : public ::testing::TestWithParam<int> {};

TEST_P(MnvicPairNack, LostPacketsAreAskedForAndRecovered) {
  SimPair pair;
  ASSERT_EQ(0, pair.sender->EnableNack(true, 0));
  ASSERT_EQ(0, pair.receiver->EnableNack(true, GetParam()));
  std::map<uint16_t, int> copies;
  std::set<uint16_t> lost;
  bool first = true;
  uint16_t first_seq = 0;
  pair.to_receiver().SetDrop([&](const Bytes& p, bool rtcp) {
    if (rtcp || p.size() < 12) return false;
    const uint16_t seq = SeqOf(p);
    if (first) first_seq = seq;
    first = false;
    ++copies[seq];
    // The third packet (inside the key frame) and the tenth (a delta),
    // first copies.
    const uint16_t n = static_cast<uint16_t>(seq - first_seq);
    if ((n == 2 || n == 9) && copies[seq] == 1) {
      lost.insert(seq);
      return true;
    }
    return false;
  });
  std::vector<Bytes> sent;
  sent.push_back(KeyFrame(2, 5000));
  for (int i = 0; i < 6; ++i) sent.push_back(DeltaFrame(20 + i, 1500));
  for (size_t i = 0; i < sent.size(); ++i) {
    ASSERT_EQ(0, pair.Send(sent[i], i == 0));
    pair.Pump(33);
  }
  const std::vector<Bytes> got = pair.Extract(sent.size(), 8000);
  ASSERT_EQ(2u, lost.size());
  for (uint16_t seq : lost) EXPECT_GE(copies[seq], 2) << "sequence number " << seq << " was not sent again";
  ASSERT_EQ(sent.size(), got.size());
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i], got[i]) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Mnvic, MnvicPairNack, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return std::string(p.param == 1 ? "ResendRequests" : "GenericNack");
                         });

// After a few seconds of media and reports the sending channel knows its
// receiver: SSRC, loss, round trip, CNAME and the available bandwidth.
TEST(MnvicPair, ReceiverRecordsAreFilledFromTheReports) {
  SimPair pair;
  ASSERT_EQ(0, pair.sender->SetBweSendBitrate(2000000, 100000, 500000));
  ASSERT_EQ(0, pair.sender->SetBweStatus(true));
  ASSERT_EQ(0, pair.Send(KeyFrame(3, 3000), true));
  for (int i = 0; i < 150; ++i) {
    pair.Pump(33);
    ASSERT_EQ(0, pair.Send(DeltaFrame(i, 800), false));
  }
  const uint32_t receiver_ssrc = pair.receiver->GetVideoRtpRtcp()->SSRC();

  std::list<webrtc::SendReceiverInfo> infos;
  infos.push_back({});  // the list is appended to
  ASSERT_EQ(0, pair.sender->GetSendRcvInfo(&infos));
  ASSERT_EQ(2u, infos.size());
  const webrtc::SendReceiverInfo& info = infos.back();
  EXPECT_EQ(receiver_ssrc, info.ssrc);
  EXPECT_EQ(0u, info.quor);
  EXPECT_EQ(0, info.fraction_lost);
  ASSERT_TRUE(info.rtt_valid);
  // Two 10 ms hops, plus the wait of the sender report for the next RTP
  // packet it rides on (frames every 33 ms).
  EXPECT_GE(info.avg_rtt_ms, 20);
  EXPECT_LE(info.avg_rtt_ms, 60);

  std::list<webrtc::ReceiverBweStatus> statuses;
  ASSERT_EQ(0, pair.sender->GetBweSendStatus(&statuses));
  ASSERT_EQ(1u, statuses.size());
  const webrtc::ReceiverBweStatus& s = statuses.front();
  EXPECT_EQ(receiver_ssrc, s.ssrc);
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(0u, s.id);
  EXPECT_EQ(0u, s.group);
  EXPECT_STREQ("vic-2", s.cname);
  std::map<uint32_t, uint32_t> available;
  ASSERT_TRUE(pair.send_group().controller->AvailableBandwidth(&available));
  ASSERT_EQ(1u, available.count(receiver_ssrc));
  EXPECT_EQ(available[receiver_ssrc], s.bitrate);
  EXPECT_GT(s.bitrate, 0u);

  // A receiving channel has no such records.
  EXPECT_EQ(-1, pair.receiver->GetSendRcvInfo(&infos));
  EXPECT_EQ(-1, pair.receiver->GetBweSendStatus(&statuses));
}

}  // namespace mnvic_pair_test
