// End to end, the rest of a session's life against a real media peer: an
// audio-only meeting, a publish the server refuses, a server that falls
// silent, and the bridge's stop.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sdp_text.h"
#include "e2e_bridge_flows.h"
#include "e2e_peer_channel.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmp_fixture.h"
#include "structconf.pb.h"
#include "webrtchelper.h"
#include "zurtest/threads.h"

namespace mtrtcmptest {
namespace {

using namespace std::chrono_literals;

TEST(E2eSessionTest, AudioOnlyMeetingOffersAudioAndListsTheTopLayerAtTheBand) {
  BridgeFixture bridge;
  E2ePeerChannel peer;
  SdpNtf offer;
  Json::Value got;
  // The answer completes the stream: no second round, and Opus flows.
  ASSERT_TRUE(E2eAudioOnlyMeeting(bridge, peer, &offer, &got));
  EXPECT_EQ(got["audio"]["codec"].asString(), "audio/opus");
  bridge.Service().ExpectNone(ev::Ev_MT_GetOffer_Ntf);

  EXPECT_EQ(E2eCount(offer.sdp, "m=audio"), 1u) << offer.sdp;
  EXPECT_EQ(E2eCount(offer.sdp, "m=video"), 0u) << offer.sdp;
  ASSERT_EQ(offer.list.media_size(), 1);
  const mt::TRtcMedia& media = offer.list.media(0);
  EXPECT_EQ(media.mid(), "0");
  ASSERT_EQ(media.ridlist_size(), 3);
  EXPECT_EQ(media.ridlist(0).emres(), mt::emMt320x180);
  EXPECT_EQ(media.ridlist(1).emres(), mt::emMt640x360);
  EXPECT_EQ(media.ridlist(2).emres(), mt::emMtHD720p1280x720);
  EXPECT_EQ(media.ridlist(2).bitrate(), 384000u);
}

TEST(E2eSessionTest, AnswerWhoseLastEntryLacksAStreamIdClosesTheMainSendConnection) {
  BridgeFixture bridge;
  E2eSendCallConnected(bridge, 2048);
  ASSERT_TRUE(bridge.WaitCallConnected());
  E2ePeerChannel peer;
  ASSERT_TRUE(peer.StartMediaPeer());
  auto engine = bridge.Engine();
  ASSERT_TRUE(engine);

  bridge.SendGetOffer(mtrtcmp::EmPub, 1);
  auto offer = bridge.AwaitGetOffer();
  ASSERT_TRUE(offer);
  ASSERT_TRUE(engine->selectPeerConnection(mtrtcmp::EmPub));
  const std::string answer = E2eMediaPeerAnswer(peer)(offer->sdp);
  ASSERT_FALSE(answer.empty());

  // The server refuses: its list ends with an entry without a stream id.
  const mt::TRtcMedialist refused = MakeMediaList({{"0", ""}});
  bridge.SendSetAnswer(mtrtcmp::EmPub, answer, &refused);
  ASSERT_TRUE(bridge.Bus().RunUntil([&] { return engine->selectPeerConnection(mtrtcmp::EmPub) == nullptr; },
                                    kBridgeWait));
  std::shared_ptr<rtcf::VideoTrack> video;
  std::shared_ptr<rtcf::RtpTransceiver> transceiver;
  if (auto queue = engine->serialQueue()) {
    queue->Sync([&] {
      video = engine->mainSendVideoTrack;
      transceiver = engine->mainSendRtpTransceiver;
    });
  }
  EXPECT_FALSE(video);
  EXPECT_FALSE(transceiver);
  bridge.Service().ExpectNone(ev::Ev_MT_GetOffer_Ntf);

  // The next request publishes afresh on a new connection.
  bridge.SendGetOffer(mtrtcmp::EmPub, 1);
  auto again = bridge.AwaitGetOffer();
  ASSERT_TRUE(again);
  ASSERT_EQ(again->list.media_size(), 1);
  EXPECT_EQ(again->list.media(0).ridlist_size(), 3);
  EXPECT_EQ(E2eCount(again->sdp, "m=video"), 1u);
  EXPECT_TRUE(engine->selectPeerConnection(mtrtcmp::EmPub));
}

TEST(E2eSessionTest, SilentServerBringsAnIceRestartRequestAndTheRestartOfferHasNewCredentials) {
  BridgeFixture bridge;
  E2eSendCallConnected(bridge, 2048);
  ASSERT_TRUE(bridge.WaitCallConnected());
  E2ePeerChannel peer;
  ASSERT_TRUE(peer.StartMediaPeer());
  E2ePublished pub;
  ASSERT_TRUE(E2ePublishMain(bridge, E2eMediaPeerAnswer(peer), &pub));
  ASSERT_TRUE(E2eOk(E2eWaitFrames(peer, {{"0", 5}})));
  bridge.Service().ExpectNone(ev::Ev_MT_IceRestart_Req);

  // The server falls silent; the bridge's checks time out and ICE fails.
  peer.CallOk(E2eCommand("close", {{"pc", "publish"}}));
  auto restart = bridge.AwaitIceRestart(60s);
  ASSERT_TRUE(restart);
  EXPECT_EQ(*restart, static_cast<uint32_t>(mtrtcmp::EmPub));

  // The service asks for the restart offer: new ICE credentials, same media.
  bridge.SendGetOffer(mtrtcmp::EmPub, 1, true);
  auto offer = bridge.AwaitGetOffer();
  ASSERT_TRUE(offer);
  EXPECT_TRUE(offer->iceRestart);
  const auto before = mtrtcmp_testing::SdpIceCredentials(pub.fullOffer.sdp);
  const auto after = mtrtcmp_testing::SdpIceCredentials(offer->sdp);
  ASSERT_FALSE(after.ufrag.empty());
  ASSERT_FALSE(after.pwd.empty());
  EXPECT_NE(after.ufrag, before.ufrag);
  EXPECT_NE(after.pwd, before.pwd);
  EXPECT_EQ(E2eCount(offer->sdp, "m=video"), 1u);
  EXPECT_EQ(E2eCount(offer->sdp, "m=audio"), 1u);
}

// The threads that appeared since `before` and are still there, by name.
std::multiset<std::string> E2eSessionThreadsLeft(const std::multiset<std::string>& before) {
  std::multiset<std::string> left = zurtest::ThreadNames();
  for (const std::string& name : before) {
    auto it = left.find(name);
    if (it != left.end()) left.erase(it);
  }
  return left;
}

TEST(E2eSessionTest, StopLeavesNoThreadOfTheBridgeOrItsEngine) {
  BridgeFixture bridge({.startBridge = false});
  E2ePeerChannel peer;
  ASSERT_TRUE(peer.StartMediaPeer());
  const std::multiset<std::string> before = zurtest::ThreadNames();

  bridge.StartBridge();
  E2eSendCallConnected(bridge, 2048);
  ASSERT_TRUE(bridge.WaitCallConnected());
  E2ePublished pub;
  ASSERT_TRUE(E2ePublishMain(bridge, E2eMediaPeerAnswer(peer), &pub));
  ASSERT_TRUE(E2eOk(E2eWaitFrames(peer, {{"0", 5}}, 10)));
  EXPECT_FALSE(E2eSessionThreadsLeft(before).empty());

  EXPECT_EQ(bridge.StopBridge(), 1);
  // What the test itself still holds of the engine's tracks goes too.
  bridge.Delegate().Clear();
  std::multiset<std::string> left;
  EXPECT_TRUE(bridge.Bus().RunUntil(
      [&] {
        left = E2eSessionThreadsLeft(before);
        return left.empty();
      },
      kBridgeWait))
      << "left: " << [&] {
           std::string text;
           for (const std::string& name : left) text += " " + name;
           return text;
         }();
}

}  // namespace
}  // namespace mtrtcmptest
