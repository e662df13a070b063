// End to end, the main stream's publish: the bridge on the bus, the fake RTC
// service relaying its offers, and a real media peer in another process
// answering them (the second media peer selective-forwarding style, or the
// aiortc answerer plainly), with ICE, DTLS and media over 127.0.0.1.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e_bridge_flows.h"
#include "e2e_peer_channel.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmp_fixture.h"
#include "rtcframework/rtcframework.h"
#include "structconf.pb.h"
#include "webrtchelper.h"

namespace mtrtcmptest {
namespace {

class E2ePublishTest : public BridgeTest {
 protected:
  void SetUp() override {
    E2eSendCallConnected(bridge_, 2048);
    ASSERT_TRUE(bridge_.WaitCallConnected());
  }
};

struct E2ePubLayer {
  const char* rid;
  mt::EmMtResolution res;
  uint32_t bitrate;
};

// The three layers the bridge announces at a band of 2048 kbit/s.
constexpr E2ePubLayer kE2ePubLayers2048[] = {
    {"0", mt::emMt320x180, 204800},
    {"1", mt::emMt640x360, 512000},
    {"2", mt::emMtHD720p1280x720, 1228800},
};

void E2ePubExpectMainLayers(const mt::TRtcMedia& media) {
  EXPECT_EQ(media.mid(), "0");
  ASSERT_EQ(media.ridlist_size(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kE2ePubLayers2048[i].rid);
    EXPECT_EQ(media.ridlist(i).rid(), kE2ePubLayers2048[i].rid);
    EXPECT_EQ(media.ridlist(i).emres(), kE2ePubLayers2048[i].res);
    EXPECT_EQ(media.ridlist(i).bitrate(), kE2ePubLayers2048[i].bitrate);
  }
}

TEST_F(E2ePublishTest, SfuPeerDecodesAllThreeLayersAndOpusOverLoopback) {
  E2ePeerChannel peer;
  ASSERT_TRUE(peer.StartMediaPeer());
  E2ePublished pub;
  ASSERT_TRUE(E2ePublishMain(bridge_, E2eMediaPeerAnswer(peer), &pub));

  // First round: video alone, three layers announced in the list and the SDP.
  EXPECT_EQ(pub.videoOffer.type, 0u);
  EXPECT_FALSE(pub.videoOffer.iceRestart);
  ASSERT_EQ(pub.videoOffer.list.media_size(), 1);
  E2ePubExpectMainLayers(pub.videoOffer.list.media(0));
  EXPECT_EQ(E2eCount(pub.videoOffer.sdp, "m=video"), 1u);
  EXPECT_EQ(E2eCount(pub.videoOffer.sdp, "m=audio"), 0u);
  EXPECT_EQ(E2eCount(pub.videoOffer.sdp, "a=simulcast:send 0;1;2"), 1u) << pub.videoOffer.sdp;
  // The answer keeps every layer.
  EXPECT_EQ(E2eCount(pub.videoAnswer, "a=simulcast:recv 0;1;2"), 1u) << pub.videoAnswer;

  // Second round, unasked: audio added under mid "1".
  ASSERT_EQ(pub.fullOffer.list.media_size(), 2);
  E2ePubExpectMainLayers(pub.fullOffer.list.media(0));
  EXPECT_EQ(pub.fullOffer.list.media(1).mid(), "1");
  EXPECT_EQ(pub.fullOffer.list.media(1).ridlist_size(), 0);
  EXPECT_EQ(E2eCount(pub.fullOffer.sdp, "m=audio"), 1u);

  // ICE runs over 127.0.0.1: the peer's every candidate is there.
  const auto candidates = E2eCandidates(pub.videoAnswer);
  ASSERT_FALSE(candidates.empty()) << pub.videoAnswer;
  for (const std::string& c : candidates) EXPECT_NE(c.find(" 127.0.0.1 "), std::string::npos) << c;

  // Every layer is decoded, and the microphone's Opus arrives.
  const Json::Value got = E2eWaitFrames(peer, {{"0", 10}, {"1", 10}, {"2", 10}}, 50);
  ASSERT_TRUE(E2eOk(got)) << E2eLine(got);
  EXPECT_EQ(got["audio"]["codec"].asString(), "audio/opus");
  // The layers differ in size: the lowest is narrower than the highest.
  EXPECT_LT(got["frames"]["0"]["width"].asInt(), got["frames"]["2"]["width"].asInt()) << E2eLine(got);
  const Json::Value ice = peer.CallOk(E2eCommand("ice_state", {{"pc", "publish"}}));
  EXPECT_TRUE(ice["state"].asInt() == static_cast<int>(rtcf::IceConnectionState::kConnected) ||
              ice["state"].asInt() == static_cast<int>(rtcf::IceConnectionState::kCompleted))
      << E2eLine(ice);
}

TEST_F(E2ePublishTest, HighLayerTurnsOffAndOnWithoutRenegotiation) {
  const E2eCpuAdaptationAside aside;
  E2ePeerChannel peer;
  ASSERT_TRUE(peer.StartMediaPeer());
  E2ePublished pub;
  ASSERT_TRUE(E2ePublishMain(bridge_, E2eMediaPeerAnswer(peer), &pub));
  ASSERT_TRUE(E2eOk(E2eWaitFrames(peer, {{"0", 10}, {"1", 10}, {"2", 10}})));

  auto engine = bridge_.Engine();
  ASSERT_TRUE(engine);
  auto transceiver = E2eMainSendTransceiver(*engine);
  ASSERT_TRUE(transceiver);
  auto sender = transceiver->sender();
  rtcf::RtpParameters parameters = sender->parameters();
  ASSERT_EQ(parameters.encodings.size(), 3u);
  parameters.encodings[2].active = false;
  ASSERT_EQ(sender->setParameters(parameters), "");

  // Once the frames on their way are in, the high layer stands still while
  // the others go on.
  std::map<std::string, uint64_t> before = E2eFrames(peer.CallOk(E2eCommand("frames")));
  ASSERT_TRUE(E2eOk(E2eWaitFrames(peer, {{"0", before["0"] + 30}})));
  const uint64_t high = E2eFrames(peer.CallOk(E2eCommand("frames")))["2"];
  before = E2eFrames(peer.CallOk(E2eCommand("frames")));
  const Json::Value on = E2eWaitFrames(peer, {{"0", before["0"] + 60}, {"1", before["1"] + 1}});
  ASSERT_TRUE(E2eOk(on)) << E2eLine(on);
  EXPECT_EQ(E2eFrames(on)["2"], high) << E2eLine(on);

  // The other way round: the high layer alone. Its frames come again while
  // the low layer stands still. (The two lower layers go off so that the
  // bandwidth estimate of a quiet loopback, which may lie below what all
  // three need, cannot keep the high layer from coming back.)
  parameters = sender->parameters();
  ASSERT_EQ(parameters.encodings.size(), 3u);
  EXPECT_FALSE(parameters.encodings[2].active);
  parameters.encodings[0].active = false;
  parameters.encodings[1].active = false;
  parameters.encodings[2].active = true;
  ASSERT_EQ(sender->setParameters(parameters), "");
  const Json::Value back = E2eWaitFrames(peer, {{"2", high + 30}});
  ASSERT_TRUE(E2eOk(back)) << E2eLine(back);
  const uint64_t low = E2eFrames(back)["0"];
  const Json::Value alone = E2eWaitFrames(peer, {{"2", high + 90}});
  ASSERT_TRUE(E2eOk(alone)) << E2eLine(alone);
  EXPECT_EQ(E2eFrames(alone)["0"], low) << E2eLine(alone);

  // No new offer went out, and the connection stayed stable.
  bridge_.Service().ExpectNone(ev::Ev_MT_GetOffer_Ntf);
  auto pc = engine->selectPeerConnection(mtrtcmp::EmPub);
  ASSERT_TRUE(pc);
  EXPECT_EQ(pc->signalingState(), rtcf::SignalingState::kStable);
}

TEST_F(E2ePublishTest, IceRestartOfferIsAnsweredAndEveryLayerGoesOn) {
  const E2eCpuAdaptationAside aside;
  E2ePeerChannel peer;
  ASSERT_TRUE(peer.StartMediaPeer());
  E2ePublished pub;
  ASSERT_TRUE(E2ePublishMain(bridge_, E2eMediaPeerAnswer(peer), &pub));
  ASSERT_TRUE(E2eOk(E2eWaitFrames(peer, {{"0", 10}, {"1", 10}, {"2", 10}})));

  bridge_.SendGetOffer(mtrtcmp::EmPub, 1, true);
  auto restart = bridge_.AwaitGetOffer();
  ASSERT_TRUE(restart);
  EXPECT_TRUE(restart->iceRestart);
  const auto oldIce = mtrtcmp_testing::SdpIceCredentials(pub.fullOffer.sdp);
  const auto newIce = mtrtcmp_testing::SdpIceCredentials(restart->sdp);
  EXPECT_NE(newIce.ufrag, oldIce.ufrag);
  EXPECT_NE(newIce.pwd, oldIce.pwd);

  const std::string answer = E2eMediaPeerAnswer(peer)(restart->sdp);
  ASSERT_FALSE(answer.empty());
  const mt::TRtcMedialist list = MakeMediaList({{"0", kE2eMainVideoStream}, {"1", kE2eMainAudioStream}});
  bridge_.SendSetAnswer(mtrtcmp::EmPub, answer, &list);
  ASSERT_TRUE(bridge_.Bus().RunUntilIdle());

  const auto before = E2eFrames(peer.CallOk(E2eCommand("frames")));
  const Json::Value after =
      E2eWaitFrames(peer, {{"0", before.at("0") + 30}, {"1", before.at("1") + 30}, {"2", before.at("2") + 30}});
  EXPECT_TRUE(E2eOk(after)) << E2eLine(after);
}

// The library's CPU adaptation, on as in a call: a CPU that cannot keep up
// with 1280 x 720 makes the sender lower its picture step by step, and at
// 640 x 360 the simulcast sender has no high layer left while the low one goes
// on, without a new offer. The library's pixel-limit resource plays that CPU:
// it reports overuse under the CPU's reason every 5 s while the picture is
// larger than 640 x 360. (The overuse detector itself gives its first verdict
// only after 20 s of encoding and steps every 10 s.)
TEST_F(E2ePublishTest, CpuOveruseTurnsTheHighLayerOffWhileTheLowLayerGoesOn) {
  ASSERT_TRUE(rtcf::CpuAdaptationEnabled());
  const E2eScopedFieldTrial overuse("WebRTC-PixelLimitResource", "Enabled-230400");
  BridgeLog log;
  auto engine = bridge_.Engine();
  ASSERT_TRUE(engine);
  // The library's lines copied into the component log, where the test reads them.
  engine->isSaveRtcLogToMtLog = true;
  E2ePeerChannel peer;
  ASSERT_TRUE(peer.StartMediaPeer());
  E2ePublished pub;
  ASSERT_TRUE(E2ePublishMain(bridge_, E2eMediaPeerAnswer(peer), &pub));
  ASSERT_TRUE(E2eOk(E2eWaitFrames(peer, {{"0", 10}})));

  ASSERT_TRUE(log.WaitFor("Reducing simulcast layer count from 3 to 2", 60s)) << "the picture was not lowered";
  bool cpu = false;
  for (const auto& s : E2eBridgeStats(*engine, mtrtcmp::EmPub)) {
    if (!s.inbound && s.kind == "video" && s.qualityLimitationReason == "cpu") cpu = true;
  }
  EXPECT_TRUE(cpu) << "the sender names another limit";

  // Once the frames on their way are in, the high layer stands still while
  // the low one goes on.
  std::map<std::string, uint64_t> before = E2eFrames(peer.CallOk(E2eCommand("frames")));
  ASSERT_TRUE(E2eOk(E2eWaitFrames(peer, {{"0", before["0"] + 20}})));
  const uint64_t high = E2eFrames(peer.CallOk(E2eCommand("frames")))["2"];
  before = E2eFrames(peer.CallOk(E2eCommand("frames")));
  const Json::Value low = E2eWaitFrames(peer, {{"0", before["0"] + 30}});
  ASSERT_TRUE(E2eOk(low)) << E2eLine(low);
  EXPECT_EQ(E2eFrames(low)["2"], high) << E2eLine(low);
  bridge_.Service().ExpectNone(ev::Ev_MT_GetOffer_Ntf);
}

TEST_F(E2ePublishTest, PlainAiortcAnswererGetsOneLayerAndDecodesIt) {
  E2ePeerChannel peer;
  ASSERT_TRUE(peer.StartAiortcPeer());
  const E2eAnswerFn answer = E2eAiortcAnswer(peer);

  bridge_.SendGetOffer(mtrtcmp::EmPub, 1);
  auto offer = bridge_.AwaitGetOffer();
  ASSERT_TRUE(offer);
  EXPECT_EQ(E2eCount(offer->sdp, "a=simulcast:send 0;1;2"), 1u);
  const std::string videoAnswer = answer(offer->sdp);
  ASSERT_FALSE(videoAnswer.empty());
  EXPECT_EQ(E2eCount(videoAnswer, "a=simulcast"), 0u) << videoAnswer;
  const mt::TRtcMedialist videoList = MakeMediaList({{"0", kE2eMainVideoStream}});
  bridge_.SendSetAnswer(mtrtcmp::EmPub, videoAnswer, &videoList);
  ASSERT_TRUE(bridge_.Bus().RunUntilIdle());

  // The video is decoded there, on one track. (It is read before the
  // second round: applying the second answer makes the library send an
  // RTCP BYE for the video's SSRC while it goes on sending on it, and
  // aiortc stops decoding a source for good at its BYE.)
  const Json::Value got = peer.Call(E2eCommand("wait", {{"video_frames", 30}, {"timeout_ms", 30000}}),
                                    std::chrono::milliseconds(45000));
  ASSERT_TRUE(E2eOk(got)) << E2eLine(got);
  int videoTracks = 0;
  for (const Json::Value& track : got["tracks"]) videoTracks += track["kind"].asString() == "video" ? 1 : 0;
  EXPECT_EQ(videoTracks, 1) << E2eLine(got);

  // The bridge sends that one layer only.
  auto engine = bridge_.Engine();
  ASSERT_TRUE(engine);
  int sending = 0;
  for (const auto& s : E2eBridgeStats(*engine, mtrtcmp::EmPub)) {
    if (!s.inbound && s.kind == "video" && s.packets > 0) ++sending;
  }
  EXPECT_EQ(sending, 1);

  // The second round, audio added, is answered there too; Opus is decoded.
  auto full = bridge_.AwaitGetOffer();
  ASSERT_TRUE(full);
  ASSERT_EQ(full->list.media_size(), 2);
  const std::string fullAnswer = answer(full->sdp);
  ASSERT_FALSE(fullAnswer.empty());
  const mt::TRtcMedialist fullList = MakeMediaList({{"0", kE2eMainVideoStream}, {"1", kE2eMainAudioStream}});
  bridge_.SendSetAnswer(mtrtcmp::EmPub, fullAnswer, &fullList);
  ASSERT_TRUE(bridge_.Bus().RunUntilIdle());
  const Json::Value heard = peer.Call(E2eCommand("wait", {{"audio_frames", 50}, {"timeout_ms", 30000}}),
                                      std::chrono::milliseconds(45000));
  EXPECT_TRUE(E2eOk(heard)) << E2eLine(heard);
}

}  // namespace
}  // namespace mtrtcmptest
