// Lip synchronisation bound through the two engines: the video engine takes
// the voice engine's synchronisation interface, binds a receiving video
// channel to a voice channel by id, and the channel's sync module then runs
// once a second on the video engine's pool thread and reaches that voice
// channel through the voice engine.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "mnet_engine/mnet_vie_engine.h"
#include "mnet_engine/mnet_voe_engine.h"
#include "mneng_test_util.h"
#include "mnvic_test_util.h"

namespace mneng_avsync_test {

using mneng_test_util::DrivenTime;
using mneng_test_util::Gaps;
using mneng_test_util::TraceRecorder;
using mneng_test_util::Wire;

// A video channel set up as the packetizer does: H.264 both ways, compound
// RTCP, a CNAME; started.
void Configure(webrtc::MnetVic* channel, bool send, webrtc::MnetRtpIns* transport) {
  ASSERT_EQ(0, channel->Init(send));
  ASSERT_EQ(0, channel->SetSendCodec(mnvic_util::H264Codec()));
  ASSERT_EQ(0, channel->SetReceiveCodec(mnvic_util::H264Codec()));
  channel->GetVideoRtpRtcp()->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  char cname[32];
  std::snprintf(cname, sizeof cname, "eng-%d", channel->ChannelId());
  channel->GetVideoRtpRtcp()->SetCNAME(cname);
  channel->SetRtpIns(transport);
  ASSERT_EQ(0, channel->Start());
}

class EngineAvSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vie_ = std::make_unique<webrtc::MnetVie>(0, time_.Env());
    voe_ = std::make_unique<webrtc::MnetVoe>(1, time_.Env());
  }
  void TearDown() override {
    for (webrtc::MnetVic* ch : {sender_, receiver_})
      if (ch != nullptr) ch->SetRtpIns(nullptr);
    time_.Retire();
    vie_.reset();
    voe_.reset();
  }

  // A sending and a receiving video channel joined by wires; a key frame
  // and deltas go through until the receiver's start-up key-frame wait is
  // over (binding is refused before).
  void MakeVideoPair() {
    ASSERT_EQ(0, vie_->CreateChannel(&sender_id_));
    ASSERT_EQ(0, vie_->CreateChannel(&receiver_id_));
    sender_ = vie_->ChannelPtr(sender_id_);
    receiver_ = vie_->ChannelPtr(receiver_id_);
    to_receiver_.Connect([this](const std::vector<uint8_t>& b, bool rtcp) {
      if (rtcp) {
        receiver_->InsertRTCPPacket(b.data(), static_cast<int32_t>(b.size()), nullptr, 0, 0, 0);
      } else {
        receiver_->InsertRTPPacket(b.data(), static_cast<int32_t>(b.size()), nullptr, 0, 0, 0, nullptr);
      }
    });
    to_sender_.Connect([this](const std::vector<uint8_t>& b, bool) {
      sender_->InsertRTCPPacket(b.data(), static_cast<int32_t>(b.size()), nullptr, 0, 0, 0);
    });
    Configure(sender_, true, &to_receiver_);
    Configure(receiver_, false, &to_sender_);
    for (int frame = 0; frame < 60 && receiver_->KeyFrameWaitActive(); ++frame) {
      const int64_t now = time_.clock()->TimeInMilliseconds();
      const mnvic_util::Bytes bytes = frame == 0 ? mnvic_util::KeyFrame(frame, 600) : mnvic_util::DeltaFrame(frame, 300);
      sender_->SendFrame(static_cast<uint32_t>(now * 90), now, bytes.data(), static_cast<uint32_t>(bytes.size()),
                         nullptr, frame == 0 ? webrtc::kVideoFrameKey : webrtc::kVideoFrameDelta);
      for (int step = 0; step < 33; ++step) {
        time_.Advance(1);
        to_receiver_.Deliver();
        to_sender_.Deliver();
        int64_t render = 0;
        while (webrtc::VCMEncodedFrame* f = receiver_->ExtractFrame(0, render, false)) receiver_->ReleaseFrame(f);
      }
    }
    ASSERT_FALSE(receiver_->KeyFrameWaitActive());
  }

  TraceRecorder trace_;
  DrivenTime time_;
  std::unique_ptr<webrtc::MnetVie> vie_;
  std::unique_ptr<webrtc::MnetVoe> voe_;
  Wire to_receiver_{&time_, 10};
  Wire to_sender_{&time_, 10};
  int32_t sender_id_ = -1;
  int32_t receiver_id_ = -1;
  webrtc::MnetVic* sender_ = nullptr;
  webrtc::MnetVic* receiver_ = nullptr;
};

TEST_F(EngineAvSyncTest, BindingNeedsTheVoiceEngine) {
  int32_t video = -1;
  ASSERT_EQ(0, vie_->CreateChannel(&video));
  EXPECT_EQ(-1, vie_->ConnectAudioChannel(video, 0));
  EXPECT_EQ(1u, trace_.Lines("No VoE set").size());
  ASSERT_EQ(0, vie_->SetVoiceEngine(voe_.get()));
  EXPECT_EQ(voe_.get(), vie_->GetVoiceEngine());
  EXPECT_EQ(-1, vie_->ConnectAudioChannel(42, 0));
  EXPECT_EQ(1u, trace_.Lines("channel 42 not exist!").size());
  EXPECT_EQ(-1, vie_->DisconnectAudioChannel(42));
  // Never bound: unbinding is fine.
  EXPECT_EQ(0, vie_->DisconnectAudioChannel(video));
}

TEST_F(EngineAvSyncTest, SyncModuleReachesTheVoiceChannelByIdOnceASecond) {
  ASSERT_EQ(0, vie_->SetVoiceEngine(voe_.get()));
  int32_t audio = -1;
  ASSERT_EQ(0, voe_->CreateChannel(&audio));
  ASSERT_EQ(0, voe_->ChannelPtr(audio)->Init(false));
  MakeVideoPair();
  webrtc::Module* sync_module = receiver_->SyncModule();

  // Bound to an id the voice engine does not have: the module's look-ups
  // by that id fail.
  trace_.Clear();
  ASSERT_EQ(0, vie_->ConnectAudioChannel(receiver_id_, 77));
  time_.Advance(1000, 5);
  EXPECT_FALSE(trace_.Lines("ChannelPtr Channel doesn't exist: 77").empty());

  // Bound to the voice channel: every second, and the voice engine finds it.
  ASSERT_EQ(0, vie_->ConnectAudioChannel(receiver_id_, audio));
  EXPECT_EQ(audio, receiver_->BoundAudioChannel());
  EXPECT_EQ(-1, vie_->PoolThread(0)->RegisterModule(sync_module));
  trace_.Clear();
  time_.Advance(3000, 5);
  const std::vector<int64_t> runs = trace_.Runs(sync_module);
  ASSERT_GE(runs.size(), 2u);
  for (int64_t gap : Gaps(runs)) EXPECT_EQ(1000, gap);
  EXPECT_TRUE(trace_.Lines("Channel doesn't exist").empty());

  // Unbound: the module leaves the thread.
  ASSERT_EQ(0, vie_->DisconnectAudioChannel(receiver_id_));
  EXPECT_EQ(-1, receiver_->BoundAudioChannel());
  trace_.Clear();
  time_.Advance(2000, 10);
  EXPECT_TRUE(trace_.Runs(sync_module).empty());

  // Taking the voice engine away unbinds every channel.
  ASSERT_EQ(0, vie_->ConnectAudioChannel(receiver_id_, audio));
  ASSERT_EQ(0, vie_->SetVoiceEngine(nullptr));
  EXPECT_EQ(nullptr, vie_->GetVoiceEngine());
  EXPECT_EQ(-1, receiver_->BoundAudioChannel());
  EXPECT_EQ(-1, vie_->ConnectAudioChannel(receiver_id_, audio));
}

}  // namespace mneng_avsync_test
