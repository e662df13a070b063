// Flow control of the main video from the conference side, and quiet: on
// loopback the published main stream's video encodings go off and on again
// without renegotiation, the audio's section is left alone, and a flow
// control before the negotiation ends only changes what the negotiation
// applies at its end; quiet stops the receive connection's playout.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e_bridge_flows.h"
#include "e2e_peer_channel.h"
#include "mtrtcmp_fixture.h"
#include "rtcframework/rtcframework.h"
#include "structconf.pb.h"
#include "webrtchelper.h"

namespace mtrtcmptest {
namespace {

// The active flags of the main video's encodings, lowest layer first.
std::vector<bool> FlowActive(mtrtcmp::WebRTCHelper& engine) {
  std::vector<bool> active;
  std::shared_ptr<rtcf::RtpTransceiver> transceiver = E2eMainSendTransceiver(engine);
  std::shared_ptr<rtcf::RtpSender> sender = transceiver ? transceiver->sender() : nullptr;
  if (!sender) return active;
  for (const rtcf::RtpEncodingParameters& encoding : sender->parameters().encodings) active.push_back(encoding.active);
  return active;
}

// What the band's plan turns on, lowest layer first.
std::vector<bool> FlowPlanned(mtrtcmp::WebRTCHelper& engine) {
  std::shared_ptr<mtrtcmp::RtcEncodingParametersData> plan = engine.encodingParametersData();
  if (!plan) return {};
  return {plan->minEncodingParametersIsActive, plan->midEncodingParametersIsActive,
          plan->maxEncodingParametersIsActive};
}

class FlowControlTest : public BridgeTest {
 protected:
  void SetUp() override {
    E2eSendCallConnected(bridge_, 2048);
    ASSERT_TRUE(bridge_.WaitCallConnected());
    ASSERT_TRUE(peer_.StartMediaPeer());
    engine_ = bridge_.Engine();
    ASSERT_TRUE(engine_);
  }
  // Runs the bus until the engine's serial queue has run what the flow
  // control put on it.
  void Settle() {
    bridge_.Bus().RunUntilIdle();
    if (auto queue = engine_->serialQueue()) queue->Sync([] {});
  }

  E2ePeerChannel peer_;
  std::shared_ptr<mtrtcmp::WebRTCHelper> engine_;
  BridgeLog log_;
};

TEST_F(FlowControlTest, MainVideoGoesOffAndOnAgainAndTheAudioSectionIsLeftAlone) {
  E2ePublished pub;
  ASSERT_TRUE(E2ePublishMain(bridge_, E2eMediaPeerAnswer(peer_), &pub));
  const std::vector<bool> planned = FlowPlanned(*engine_);
  ASSERT_EQ(planned.size(), 3u);
  ASSERT_EQ(FlowActive(*engine_), planned);

  // The audio's stream: nothing changes, not even the flag.
  bridge_.SendFlowCtrl(kE2eMainAudioStream, false);
  Settle();
  EXPECT_TRUE(engine_->isMainSendStreamEncodingEnable);
  EXPECT_EQ(FlowActive(*engine_), planned);
  EXPECT_FALSE(log_.Has("flowControlStream video is"));

  bridge_.SendFlowCtrl(kE2eMainVideoStream, false);
  Settle();
  EXPECT_FALSE(engine_->isMainSendStreamEncodingEnable);
  EXPECT_EQ(FlowActive(*engine_), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(log_.HasLine("flowControlStream video is disable"));
  const size_t bitratePlans = log_.CountLines("changeMainSendStreamBitrateBps mainPeerConnection");

  bridge_.SendFlowCtrl(kE2eMainVideoStream, true);
  Settle();
  EXPECT_TRUE(engine_->isMainSendStreamEncodingEnable);
  EXPECT_EQ(FlowActive(*engine_), planned);
  EXPECT_TRUE(log_.HasLine("flowControlStream video is enable"));
  // The bandwidth limits are set again.
  EXPECT_EQ(log_.CountLines("changeMainSendStreamBitrateBps mainPeerConnection"), bitratePlans + 1);

  // A stream the main connection does not send.
  bridge_.SendFlowCtrl("no-such-stream", false);
  Settle();
  EXPECT_TRUE(log_.HasLine("flowControlStream findMid==nil"));
  EXPECT_TRUE(engine_->isMainSendStreamEncodingEnable);
}

TEST_F(FlowControlTest, BeforeTheNegotiationEndsOnlyTheFlagChangesAndTheEndAppliesIt) {
  // The first round (video alone) is answered: the video's mid is known,
  // the negotiation is not complete until the audio's round.
  bridge_.SendGetOffer(mtrtcmp::EmPub, 1);
  auto first = bridge_.AwaitGetOffer();
  ASSERT_TRUE(first);
  const std::string videoAnswer = E2eMediaPeerAnswer(peer_)(first->sdp);
  ASSERT_FALSE(videoAnswer.empty());
  const mt::TRtcMedialist videoList = MakeMediaList({{"0", kE2eMainVideoStream}});
  bridge_.SendSetAnswer(mtrtcmp::EmPub, videoAnswer, &videoList);
  auto second = bridge_.AwaitGetOffer();
  ASSERT_TRUE(second);
  ASSERT_FALSE(engine_->isMainSendStreamVideoAudioSdpFinished);

  bridge_.SendFlowCtrl(kE2eMainVideoStream, false);
  Settle();
  EXPECT_FALSE(engine_->isMainSendStreamEncodingEnable);
  EXPECT_TRUE(log_.HasLine("flowControlStream video is disable\uFF0Csdp not finish"));
  EXPECT_FALSE(log_.HasLine("flowControlStream video is disable"));

  const std::string fullAnswer = E2eMediaPeerAnswer(peer_)(second->sdp);
  ASSERT_FALSE(fullAnswer.empty());
  const mt::TRtcMedialist fullList = MakeMediaList({{"0", kE2eMainVideoStream}, {"1", kE2eMainAudioStream}});
  bridge_.SendSetAnswer(mtrtcmp::EmPub, fullAnswer, &fullList);
  ASSERT_TRUE(bridge_.Bus().RunUntil([&] { return engine_->isMainSendStreamVideoAudioSdpFinished.load(); },
                                     kBridgeWait));
  Settle();
  EXPECT_EQ(FlowActive(*engine_), (std::vector<bool>{false, false, false}));

  bridge_.SendFlowCtrl(kE2eMainVideoStream, true);
  Settle();
  EXPECT_EQ(FlowActive(*engine_), FlowPlanned(*engine_));
  EXPECT_TRUE(log_.HasLine("flowControlStream video is enable"));
}

class FlowQuietTest : public EngineTestBase<mtrtcmp::WebRTCHelperDelegate> {
 protected:
  mtrtcmptest::BridgeLog log_;
};

TEST_F(FlowQuietTest, QuietStopsThePlayoutOfTheReceiveConnection) {
  engine_->callConnected(2048);
  std::shared_ptr<rtcf::PeerConnection> pc;
  engine_->serialQueue()->Sync([&] { pc = engine_->selectOrCreatePeerConnection(mtrtcmp::EmSub); });
  ASSERT_TRUE(pc);
  ASSERT_TRUE(pc->audioPlayout());

  engine_->setQuiet(true);
  EXPECT_FALSE(pc->audioPlayout());
  EXPECT_TRUE(log_.HasLine("mtrtcmp setQuiet:1 succeed"));
  engine_->setQuiet(true);  // no change: the second only begins and ends
  EXPECT_EQ(log_.CountLines("mtrtcmp setQuiet:1 begin"), 2u);
  EXPECT_EQ(log_.CountLines("mtrtcmp setQuiet:1 succeed"), 1u);
  EXPECT_FALSE(pc->audioPlayout());

  engine_->setQuiet(false);
  EXPECT_TRUE(pc->audioPlayout());
  engine_->setQuiet(true);
  EXPECT_FALSE(pc->audioPlayout());
  engine_->callDisconnected(false);  // the tear-down plays again first
  EXPECT_TRUE(pc->audioPlayout());
  EXPECT_EQ(log_.CountLines("mtrtcmp setQuiet:0 succeed"), 2u);
}

}  // namespace
}  // namespace mtrtcmptest
