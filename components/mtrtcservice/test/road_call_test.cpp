// A meeting on the loopback road: the service with the real signalling
// adapter registers at the fake RTC server, makes the call, publishes its
// main stream through the real media bridge to the second media peer,
// subscribes the other terminal's audio and hangs up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "road_loop.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace roadtest {
namespace {

std::string RoadUpper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Stream ids of a media list by mid.
std::map<std::string, std::string> RoadStreamsByMid(const mt::TRtcMedialist& list) {
  std::map<std::string, std::string> out;
  for (const mt::TRtcMedia& media : list.media()) out[media.mid()] = media.streamid();
  return out;
}

const mt::TRtcMedialist* RoadList(const mtbustest::Expectation& got) {
  return got.Found() ? got.Msg().GetBody<mt::TRtcMedialist>(2) : nullptr;
}

TEST(RoadCallTest, MeetingOverLoopbackPublishesSubscribesAndHangsUp) {
#if defined(__SANITIZE_THREAD__)
  // The media library comes from the distribution, built without the
  // thread sanitizer: its atomics look like races from here.
  GTEST_SKIP() << "the media library is not instrumented for the thread sanitizer";
#endif
  RoadLoop loop;
  ASSERT_TRUE(loop.Up());
  auto& svc = loop.Svc();
  auto& watch = loop.Watch();

  // Registration with the digest the fake checks.
  loop.Register();
  mtbustest::Expectation reg = svc.Await(ev::Ev_Mtpa_RegResult_Ntf, kRoadWait);
  ASSERT_TRUE(reg.Found()) << loop.Server().Log();
  reg.WithBody(1, mtpbtest::Bool(true));
  EXPECT_EQ(loop.Server().Count("register_req"), 2u) << "challenged once, then accepted";

  // The call: connected, then the server assigns the terminal its number.
  loop.MakeCall();
  mtbustest::Expectation connected = svc.Await(ev::Ev_Mtpa_CallConnected_Ntf, kRoadWait);
  ASSERT_TRUE(connected.Found()) << loop.Server().Log();
  const auto* param = connected.Msg().GetBody<mt::TMtCallParam>(0);
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(param->conf_protocol(), mt::emrtc);
  mtbustest::Expectation assigned = svc.Await(ev::Ev_Mtpa_AssignTerId_Ntf, kRoadWait);
  ASSERT_TRUE(assigned.Found());
  mt::TMtId own;
  own.set_mcu_id(kRoadMcu);
  own.set_ter_id(kRoadOwnMt);
  assigned.WithBody(0, own);

  // The main stream is published in two rounds (video, then audio added);
  // the bridge takes each answer with the server's stream ids.
  mtbustest::Expectation first = watch.Await(ev::Ev_MT_SetAnswer_Cmd, kRoadWait);
  ASSERT_TRUE(first.Found()) << loop.Server().Log();
  mtbustest::Expectation second = watch.Await(ev::Ev_MT_SetAnswer_Cmd, kRoadWait);
  ASSERT_TRUE(second.Found()) << loop.Server().Log();

  const std::vector<Json::Value> offers = loop.Server().Frames("sdp_puboffer");
  ASSERT_EQ(offers.size(), 2u);
  // A transport is asked for each direction; the publishing one carries the
  // fingerprint of the bridge's offer.
  const std::string offered = RoadUpper(RoadSdpFingerprint(offers[0]["data"]["sdp"].asString()));
  ASSERT_FALSE(offered.empty()) << offers[0];
  ASSERT_TRUE(loop.WaitFrames("transport_req", 2));
  const std::vector<Json::Value> transports = loop.Server().Frames("transport_req");
  ASSERT_EQ(transports.size(), 2u);
  size_t matching = 0;
  for (const Json::Value& transport : transports) {
    const Json::Value& fingerprint = transport["data"]["fingerprint"];
    if (RoadUpper(fingerprint["alg"].asString() + " " + fingerprint["hash"].asString()) == offered) ++matching;
  }
  EXPECT_EQ(matching, 1u) << "offer: " << offered << "\n" << transports[0] << transports[1];

  // Every published mid came back with the server's stream id.
  std::map<std::string, std::string> published;
  for (const Json::Value& offer : offers) {
    for (const auto& [mid, kind] : RoadSdpMids(offer["data"]["sdp"].asString()))
      published[mid] = "server-" + kind + "-" + mid;
  }
  ASSERT_EQ(published.size(), 2u) << "one video and one audio section";
  const mt::TRtcMedialist* firstList = RoadList(first);
  const mt::TRtcMedialist* lastList = RoadList(second);
  ASSERT_NE(firstList, nullptr);
  ASSERT_NE(lastList, nullptr);
  std::set<std::string> kinds;
  for (const auto& [mid, id] : RoadStreamsByMid(*lastList)) {
    ASSERT_TRUE(published.count(mid)) << "mid " << mid;
    EXPECT_EQ(id, published[mid]);
    kinds.insert(id.substr(0, id.rfind('-')));
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"server-audio", "server-video"}));
  for (const auto& [mid, id] : RoadStreamsByMid(*firstList)) EXPECT_EQ(id, published[mid]) << "mid " << mid;

  // The stream list holds the other terminal's audio and video: only the
  // audio is subscribed, the bridge answers the server's offer, and the
  // answer reaches the server.
  mtbustest::Expectation subOffer = watch.Await(ev::Ev_MT_SetOffer_Cmd, kRoadWait);
  ASSERT_TRUE(subOffer.Found()) << loop.Server().Log();
  const mt::TRtcMedialist* subList = RoadList(subOffer);
  ASSERT_NE(subList, nullptr);
  bool audioOffered = false;
  for (const mt::TRtcMedia& media : subList->media()) audioOffered = audioOffered || media.streamid() == kRoadRemoteAudio;
  EXPECT_TRUE(audioOffered) << subOffer.Msg().GetMsgId();
  const std::vector<Json::Value> subscribes = loop.Server().Frames("subscribe");
  ASSERT_EQ(subscribes.size(), 1u);
  ASSERT_EQ(subscribes[0]["data"]["streaminfo"].size(), 1u) << subscribes[0];
  EXPECT_EQ(subscribes[0]["data"]["streaminfo"][0]["streamid"].asString(), kRoadRemoteAudio);
  mtbustest::Expectation subAnswer = watch.Await(ev::Ev_MT_GetAnswer_Ntf, kRoadWait);
  ASSERT_TRUE(subAnswer.Found());
  ASSERT_TRUE(loop.WaitFrames("sdp_subanswer", 1)) << loop.Server().Log();
  const std::vector<Json::Value> subAnswers = loop.Server().Frames("sdp_subanswer");
  ASSERT_EQ(subAnswers.size(), 1u);
  EXPECT_EQ(subAnswers[0]["branch"], subscribes[0]["branch"]) << "the subscription's transaction";
  ASSERT_EQ(subAnswers[0]["data"]["streaminfo"].size(), 1u) << subAnswers[0];
  EXPECT_EQ(subAnswers[0]["data"]["streaminfo"][0]["streamid"].asString(), kRoadRemoteAudio);
  const auto answered = RoadSdpMids(subAnswers[0]["data"]["sdp"].asString());
  ASSERT_EQ(answered.size(), 1u) << subAnswers[0];
  EXPECT_EQ(answered[0].second, "audio");

  // Media flows both ways: the peer decodes the bridge's video and hears its
  // audio; the bridge receives the other terminal's audio.
  EXPECT_TRUE(loop.PumpUntil([&] { return loop.PeerDecodedFrames() >= 10; }, kRoadWait, 250ms))
      << "frames decoded by the peer: " << loop.PeerDecodedFrames() << "\n" << loop.Server().Log();
  EXPECT_TRUE(loop.PumpUntil([&] { return loop.PeerAudioPackets() >= 20; }, kRoadWait, 250ms));
  EXPECT_TRUE(loop.PumpUntil([&] { return loop.BridgeAudioPackets() >= 20; }, kRoadWait, 250ms))
      << "audio packets the bridge received: " << loop.BridgeAudioPackets();

  // Hang-up: bye to the server, the call ends for the terminal service.
  loop.Hangup();
  mtbustest::Expectation ended = svc.Await(ev::Ev_Mtpa_CallDisconnected_Ntf, kRoadWait);
  ASSERT_TRUE(ended.Found());
  ended.WithBody(0, mtpbtest::U32(1));  // the reason the terminal gave: emDisconnect_Normal
  ended.WithBody(1, mtpbtest::U32(mt::emrtc));
  EXPECT_TRUE(loop.WaitFrames("bye", 1)) << loop.Server().Log();
  EXPECT_EQ(loop.Server().Count("subscribe"), 1u) << "the video stream was never subscribed";
}

TEST(RoadCallTest, WrongPasswordIsRefusedByTheServer) {
  RoadLoop loop({.mediaPeer = false, .bridge = false, .extra = {}});
  ASSERT_TRUE(loop.Up());
  loop.Register("not-the-password");
  mtbustest::Expectation reg = loop.Svc().Await(ev::Ev_Mtpa_RegResult_Ntf, kRoadWait);
  ASSERT_TRUE(reg.Found()) << loop.Server().Log();
  reg.WithBody(1, mtpbtest::Bool(false));
  reg.WithBody(2, mtpbtest::U32(76));  // emRtcAuthFailed
  EXPECT_EQ(loop.Server().Count("register_req"), 2u) << "challenged once, the answer refused";
}

}  // namespace
}  // namespace roadtest
