// End to end, a subscription: the second media peer offers synthetic
// tracks under stream ids as the conference server does, the bridge answers
// on its receive connection, and the tracks reach the engine's delegate
// under those stream ids; a stream taken away is reported.

#include <gtest/gtest.h>

#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e_bridge_flows.h"
#include "e2e_peer_channel.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmp_fixture.h"
#include "structconf.pb.h"
#include "webrtchelper.h"

namespace mtrtcmptest {
namespace {

constexpr const char* kE2eSubVideo = "sub-video-7";
constexpr const char* kE2eSubAudio = "sub-audio-7";

// Frames a received track renders, counted on the library's thread.
class E2eSubFrameCount {
 public:
  void Add() {
    std::lock_guard<std::mutex> lock(mu_);
    ++frames_;
    cv_.notify_all();
  }
  bool WaitAtLeast(uint64_t frames, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return frames_ >= frames; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  uint64_t frames_ = 0;
};

// The (mid, stream id) pairs of the peer's offer reply, active ones only.
std::vector<std::pair<std::string, std::string>> E2eSubMedia(const Json::Value& reply) {
  std::vector<std::pair<std::string, std::string>> media;
  for (const Json::Value& m : reply["media"]) {
    if (m.get("active", false).asBool()) media.emplace_back(m["mid"].asString(), m["stream"].asString());
  }
  return media;
}

// The peer's track list: each (kind, stream id) in order.
Json::Value E2eSubTracks(std::initializer_list<std::pair<const char*, const char*>> kinds) {
  Json::Value tracks(Json::arrayValue);
  for (const auto& [kind, stream] : kinds) {
    Json::Value track;
    track["kind"] = kind;
    track["stream"] = stream;
    tracks.append(track);
  }
  return tracks;
}

std::vector<std::pair<std::string, std::string>> E2eSubPairs(const mt::TRtcMedialist& list) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& media : list.media()) pairs.emplace_back(media.mid(), media.streamid());
  return pairs;
}

class E2eSubscribeTest : public BridgeTest {
 protected:
  void SetUp() override {
    E2eSendCallConnected(bridge_, 2048);
    ASSERT_TRUE(bridge_.WaitCallConnected());
  }
  // The server's offer of `media` handed to the bridge's receive
  // connection; the bridge's answer.
  auto AnswerOf(const Json::Value& offer, const std::vector<std::pair<std::string, std::string>>& media) {
    const mt::TRtcMedialist list = MakeMediaList(media);
    bridge_.SendSetOffer(mtrtcmp::EmSub, offer["sdp"].asString(), &list);
    return bridge_.AwaitGetAnswer();
  }
};

TEST_F(E2eSubscribeTest, ServerOfferIsAnsweredAndBothTracksPlayUnderTheirStreamIdsUntilOneIsTakenAway) {
  // The service first reads the receive connection's fingerprint: the bare
  // hex pairs, as the answer will carry them.
  bridge_.SendGetFingerPrint(mtrtcmp::EmSub);
  auto fp = bridge_.AwaitFingerPrint();
  ASSERT_TRUE(fp);
  EXPECT_EQ(fp->type, static_cast<uint32_t>(mtrtcmp::EmSub));
  EXPECT_TRUE(std::regex_match(fp->fingerPrint, std::regex("([0-9A-F]{2}:){31}[0-9A-F]{2}"))) << fp->fingerPrint;

  E2ePeerChannel peer;
  ASSERT_TRUE(peer.StartMediaPeer());
  const Json::Value tracks = E2eSubTracks({{"video", kE2eSubVideo}, {"audio", kE2eSubAudio}});
  const Json::Value offer = peer.CallOk(E2eCommand("offer_subscribe", {{"tracks", tracks}}));
  const auto media = E2eSubMedia(offer);
  ASSERT_EQ(media.size(), 2u) << E2eLine(offer);

  auto answer = AnswerOf(offer, media);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->type, static_cast<uint32_t>(mtrtcmp::EmSub));
  EXPECT_EQ(answer->bodies, 4u);
  EXPECT_FALSE(answer->iceRestart);
  EXPECT_EQ(E2eSubPairs(answer->list), media);
  EXPECT_NE(answer->sdp.find("a=fingerprint:sha-256 " + fp->fingerPrint), std::string::npos) << answer->sdp;
  peer.CallOk(E2eCommand("answer_subscribe", {{"sdp", answer->sdp}}));

  // Both tracks reach the delegate under their stream ids, and the video
  // is decoded.
  ASSERT_TRUE(bridge_.Delegate().WaitVideoTrack(kE2eSubVideo));
  ASSERT_TRUE(bridge_.Delegate().WaitAudioTrack(kE2eSubAudio));
  auto track = bridge_.Delegate().VideoTrack(kE2eSubVideo);
  ASSERT_TRUE(track);
  auto count = std::make_shared<E2eSubFrameCount>();
  const int sink = track->AddFrameSink([count](const rtcf::VideoFrameInfo&) { count->Add(); });
  const bool decoded = count->WaitAtLeast(10, kBridgeWait);
  track->RemoveFrameSink(sink);
  ASSERT_TRUE(decoded);

  // The statistics of the receive connection count them too.
  auto engine = bridge_.Engine();
  ASSERT_TRUE(engine);
  uint64_t videoFrames = 0;
  uint64_t audioPackets = 0;
  for (const auto& s : E2eBridgeStats(*engine, mtrtcmp::EmSub)) {
    if (!s.inbound) continue;
    if (s.kind == "video") {
      videoFrames += s.frames;
      EXPECT_EQ(s.codec, "video/VP8");
    } else if (s.kind == "audio") {
      audioPackets += s.packets;
      EXPECT_EQ(s.codec, "audio/opus");
    }
  }
  EXPECT_GE(videoFrames, 10u);
  EXPECT_GT(audioPackets, 0u);
  EXPECT_TRUE(bridge_.Delegate().RemovedVideo().empty());

  // The server takes the video away: a new offer without it.
  const Json::Value reoffer = peer.CallOk(E2eCommand("remove_subscribe", {{"stream", kE2eSubVideo}}));
  const auto left = E2eSubMedia(reoffer);
  ASSERT_EQ(left.size(), 1u) << E2eLine(reoffer);
  EXPECT_EQ(left[0].second, kE2eSubAudio);
  auto reanswer = AnswerOf(reoffer, left);
  ASSERT_TRUE(reanswer);
  EXPECT_EQ(E2eSubPairs(reanswer->list), left);
  peer.CallOk(E2eCommand("answer_subscribe", {{"sdp", reanswer->sdp}}));

  ASSERT_TRUE(bridge_.Delegate().WaitRemoved(kE2eSubVideo));
  EXPECT_EQ(bridge_.Delegate().RemovedVideo(), std::vector<std::string>{kE2eSubVideo});
  EXPECT_TRUE(bridge_.Delegate().RemovedAudio().empty());
  bridge_.Service().ExpectNone(ev::Ev_MT_IceRestart_Req);
}

// The sizes of the first frames a received track renders.
class E2eSubFirstSizes {
 public:
  void Add(int width, int height) {
    std::lock_guard<std::mutex> lock(mu_);
    if (sizes_.size() < kKept) sizes_.emplace_back(width, height);
    cv_.notify_all();
  }
  std::vector<std::pair<int, int>> WaitFor(size_t frames, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait_for(lock, limit, [&] { return sizes_.size() >= frames; });
    return sizes_;
  }

 private:
  static constexpr size_t kKept = 8;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::pair<int, int>> sizes_;
};

// As a meeting's join subscribes: the audio first, on a connection that is
// running by the time the video is added in a second negotiation. The
// server's sender then starts its video on a path it already knows: its
// very first pictures reach the bridge at their full size, not dropped and
// scaled down for a start rate meant for an unknown path.
TEST_F(E2eSubscribeTest, VideoAddedToARunningSubscriptionStartsAtItsFullSize) {
  E2ePeerChannel peer;
  ASSERT_TRUE(peer.StartMediaPeer());
  peer.CallOk(E2eCommand("pattern", {{"pattern", "quadrants"}}));
  const Json::Value first =
      peer.CallOk(E2eCommand("offer_subscribe", {{"tracks", E2eSubTracks({{"audio", kE2eSubAudio}})}}));
  auto firstAnswer = AnswerOf(first, E2eSubMedia(first));
  ASSERT_TRUE(firstAnswer);
  peer.CallOk(E2eCommand("answer_subscribe", {{"sdp", firstAnswer->sdp}}));
  ASSERT_TRUE(bridge_.Delegate().WaitAudioTrack(kE2eSubAudio));

  const Json::Value second =
      peer.CallOk(E2eCommand("offer_subscribe", {{"tracks", E2eSubTracks({{"video", kE2eSubVideo}})}}));
  const auto media = E2eSubMedia(second);
  ASSERT_EQ(media.size(), 2u) << E2eLine(second);
  auto answer = AnswerOf(second, media);
  ASSERT_TRUE(answer);
  ASSERT_TRUE(bridge_.Delegate().WaitVideoTrack(kE2eSubVideo));
  auto track = bridge_.Delegate().VideoTrack(kE2eSubVideo);
  ASSERT_TRUE(track);
  // The sink is on before the sender has its answer: the first frame is seen.
  auto sizes = std::make_shared<E2eSubFirstSizes>();
  const int sink =
      track->AddFrameSink([sizes](const rtcf::VideoFrameInfo& info) { sizes->Add(info.width, info.height); });
  peer.CallOk(E2eCommand("answer_subscribe", {{"sdp", answer->sdp}}));
  const std::vector<std::pair<int, int>> seen = sizes->WaitFor(3, kBridgeWait);
  track->RemoveFrameSink(sink);
  ASSERT_EQ(seen.size(), 3u) << "three frames of the added video";
  for (const auto& [width, height] : seen) {
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
  }
}

}  // namespace
}  // namespace mtrtcmptest
