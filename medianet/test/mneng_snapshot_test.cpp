// The video engine's receiver snapshot from real RTCP: two sending channels
// whose receivers report with one CNAME get their records numbered into one
// group, receivers with CNAMEs of their own keep group 0, and the snapshot
// comes every 5000 ms of the driven clock.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "mnet_engine/mnet_vie_engine.h"
#include "mneng_test_util.h"
#include "mnvic_test_util.h"

namespace mneng_snapshot_test {

using mneng_test_util::DrivenTime;
using mneng_test_util::TraceRecorder;
using mneng_test_util::Wire;

// Two channel ids and the wires between them: the sender writes to forward, the receiver to back.
// The wires live on the heap because the channels keep their raw addresses while the Link itself
// is moved into links_.
struct Link {
  int32_t sender = -1;
  int32_t receiver = -1;
  std::unique_ptr<Wire> forward;
  std::unique_ptr<Wire> back;
};

// The parameter says whether both receivers report the same CNAME (true) or different ones
// (false).
class SnapshotTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { engine_ = std::make_unique<webrtc::MnetVie>(0, time_.Env()); }
  void TearDown() override {
    // Each channel lets go of its wire while channels and wires both still exist; the engine goes
    // next, and links_ with the wires only when the fixture is destroyed.
    for (Link& link : links_) {
      engine_->ChannelPtr(link.sender)->SetRtpIns(nullptr);
      engine_->ChannelPtr(link.receiver)->SetRtpIns(nullptr);
    }
    time_.Retire();
    engine_.reset();
  }

  void Configure(int32_t id, bool send, webrtc::MnetRtpIns* transport, const char* cname) {
    webrtc::MnetVic* channel = engine_->ChannelPtr(id);
    ASSERT_EQ(0, channel->Init(send));
    ASSERT_EQ(0, channel->SetSendCodec(mnvic_util::H264Codec()));
    ASSERT_EQ(0, channel->SetReceiveCodec(mnvic_util::H264Codec()));
    channel->GetVideoRtpRtcp()->SetRTCPStatus(webrtc::kRtcpMethodCompound);
    channel->GetVideoRtpRtcp()->SetCNAME(cname);
    channel->SetRtpIns(transport);
    // Only senders get bitrate limits and estimation; the test expects a status query on a
    // receiver to return -1.
    if (send) {
      ASSERT_EQ(0, engine_->SetBweSendBitrate(id, 2000000, 100000, 500000));
      ASSERT_EQ(0, engine_->SetBweStatus(id, true));
    }
    // Started last, so that codecs, RTCP mode, CNAME and transport are in place before the channel
    // runs.
    ASSERT_EQ(0, channel->Start());
  }

  // A sending channel and its receiver (with the given CNAME) on wires.
  void AddLink(const char* receiver_cname) {
    Link link;
    ASSERT_EQ(0, engine_->CreateChannel(&link.sender));
    ASSERT_EQ(0, engine_->CreateChannel(&link.receiver));
    webrtc::MnetVic* sender = engine_->ChannelPtr(link.sender);
    webrtc::MnetVic* receiver = engine_->ChannelPtr(link.receiver);
    link.forward = std::make_unique<Wire>(&time_, 10);
    link.back = std::make_unique<Wire>(&time_, 10);
    // Captures the channel pointer by value, not the local link, which is moved from at the end of
    // this method.
    link.forward->Connect([receiver](const std::vector<uint8_t>& b, bool rtcp) {
      if (rtcp) {
        receiver->InsertRTCPPacket(b.data(), static_cast<int32_t>(b.size()), nullptr, 0, 0, 0);
      } else {
        receiver->InsertRTPPacket(b.data(), static_cast<int32_t>(b.size()), nullptr, 0, 0, 0, nullptr);
      }
    });
    // The RTCP flag is ignored: the receiver sends no frames, so what comes back is taken as RTCP.
    link.back->Connect([sender](const std::vector<uint8_t>& b, bool) {
      sender->InsertRTCPPacket(b.data(), static_cast<int32_t>(b.size()), nullptr, 0, 0, 0);
    });
    char sender_cname[32];
    std::snprintf(sender_cname, sizeof sender_cname, "sender-%d", link.sender);
    Configure(link.sender, true, link.forward.get(), sender_cname);
    Configure(link.receiver, false, link.back.get(), receiver_cname);
    links_.push_back(std::move(link));
  }

  // Frames every 33 ms on every link until the time reaches until_ms after
  // the start.
  void Run(int64_t until_ms) {
    int frame = 0;
    // The time is checked once per frame, so a run ends on a multiple of 33 ms: Run(5100) sends
    // 155 frames on each link and stops at 5115 ms.
    while (time_.NowMs() - DrivenTime::kStartMs < until_ms) {
      const int64_t now = time_.clock()->TimeInMilliseconds();
      for (Link& link : links_) {
        const mnvic_util::Bytes bytes =
            frame == 0 ? mnvic_util::KeyFrame(frame, 600) : mnvic_util::DeltaFrame(frame, 300);
        // RTP video timestamps tick at 90 kHz, so frames 33 ms apart differ by 2970; the cast lets
        // the value wrap at 32 bits.
        engine_->ChannelPtr(link.sender)
            ->SendFrame(static_cast<uint32_t>(now * 90), now, bytes.data(), static_cast<uint32_t>(bytes.size()),
                        nullptr, frame == 0 ? webrtc::kVideoFrameKey : webrtc::kVideoFrameDelta);
      }
      ++frame;
      // Millisecond steps let media and reports cross in both directions between two frames.
      for (int step = 0; step < 33; ++step) {
        time_.Advance(1);
        for (Link& link : links_) {
          link.forward->Deliver();
          link.back->Deliver();
          // Frames are pulled until none is ready and released at once, so the receiver doesn't
          // pile them up.
          int64_t render = 0;
          webrtc::MnetVic* receiver = engine_->ChannelPtr(link.receiver);
          while (webrtc::VCMEncodedFrame* f = receiver->ExtractFrame(0, render, false)) receiver->ReleaseFrame(f);
        }
      }
    }
  }

  std::list<webrtc::ReceiverBweStatus> Status(int32_t channel, int32_t* revision) {
    std::list<webrtc::ReceiverBweStatus> list;
    EXPECT_EQ(0, engine_->GetBweSendStatus(channel, &list, revision));
    return list;
  }

  TraceRecorder trace_;
  DrivenTime time_;
  std::unique_ptr<webrtc::MnetVie> engine_;
  std::vector<Link> links_;
};

TEST_P(SnapshotTest, ReceiversOfOneCnameShareAGroup) {
  const bool shared = GetParam();
  AddLink("peer");
  AddLink(shared ? "peer" : "other");
  // Just past the first snapshot at 5000 ms and well short of the second at 10000 ms, hence
  // revision 1 below.
  Run(5100);
  int32_t revision = 0;
  const auto first = Status(links_[0].sender, &revision);
  const auto second = Status(links_[1].sender, &revision);
  EXPECT_EQ(1, revision);
  ASSERT_EQ(1u, first.size());
  ASSERT_EQ(1u, second.size());
  EXPECT_STREQ("peer", first.front().cname);
  EXPECT_STREQ(shared ? "peer" : "other", second.front().cname);
  // The SSRC ties the record to its own receiver, which the CNAME can't do when both are "peer".
  EXPECT_EQ(engine_->ChannelPtr(links_[0].receiver)->GetVideoRtpRtcp()->SSRC(), first.front().ssrc);
  // Two records with one CNAME form group 1; a CNAME found once stays at 0.
  EXPECT_EQ(shared ? 1u : 0u, first.front().group);
  EXPECT_EQ(shared ? 1u : 0u, second.front().group);
  // The receivers have no part; the dump names both senders.
  std::list<webrtc::ReceiverBweStatus> none;
  EXPECT_EQ(-1, engine_->GetBweSendStatus(links_[0].receiver, &none, &revision));
  char line[64];
  std::snprintf(line, sizeof line, "Vic %d", links_[1].sender);
  EXPECT_EQ(1u, trace_.Lines(line).size());
  // Each sender has a single record, at index 0, so two lines mean one dump covering both senders.
  EXPECT_EQ(2u, trace_.Lines("R[0] ssrc=").size());
}

INSTANTIATE_TEST_SUITE_P(Cnames, SnapshotTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Names the cases in the test output, as in
                           // ReceiversOfOneCnameShareAGroup/shared.
                           return std::string(info.param ? "shared" : "distinct");
                         });

}  // namespace mneng_snapshot_test
