// Steps the end-to-end tests share: the main stream published in its two
// rounds against a media peer, and readings of the peers' replies and of
// the bridge's descriptions.

#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sdp_text.h"
#include "e2e_peer_channel.h"
#include "mtrtcmp_fixture.h"
#include "rtcframework/rtcframework.h"
#include "webrtchelper.h"

namespace mtrtcmptest {

// The stream ids the fake server gives the published main stream.
inline constexpr const char* kE2eMainVideoStream = "main-video-1";
inline constexpr const char* kE2eMainAudioStream = "main-audio-1";

// Answers an offer of the bridge's send connection; "" when it failed.
using E2eAnswerFn = std::function<std::string(const std::string& offer)>;

// The second media peer, selective-forwarding style ("sfu") or plain.
inline E2eAnswerFn E2eMediaPeerAnswer(E2ePeerChannel& peer, const std::string& mode = "sfu") {
  return [&peer, mode](const std::string& offer) {
    return peer.CallOk(E2eCommand("answer_publish", {{"sdp", offer}, {"mode", mode}})).get("sdp", "").asString();
  };
}

// The aiortc answerer.
inline E2eAnswerFn E2eAiortcAnswer(E2ePeerChannel& peer) {
  return [&peer](const std::string& offer) {
    return peer.CallOk(E2eCommand("answer", {{"sdp", offer}})).get("sdp", "").asString();
  };
}

struct E2ePublished {
  SdpNtf videoOffer;  // first round: video only
  std::string videoAnswer;
  SdpNtf fullOffer;   // second round, unasked: audio added
  std::string fullAnswer;
};

// The capture rate of the end-to-end tests. Three simulcast layers of a
// 1280 x 720 capture at 30 frames a second, with the peer decoding them beside
// the bridge, take both cores of a small machine, and the encoder then drops
// its upper layers; a third of the rate keeps every layer flowing there.
inline constexpr uint32_t kE2eCaptureFps = 10;

// Connects the call (band in kbit/s) with the engine capturing at the tests'
// rate (1280 x 720, the size of the band's plan).
inline void E2eSendCallConnected(BridgeFixture& bridge, uint32_t band) {
  auto capture = std::make_shared<mtrtcmp::RtcEncodeConfigData>();
  capture->maxFrameRate = kE2eCaptureFps;
  if (auto engine = bridge.Engine()) engine->initWithEncodeConfig(capture);
  bridge.SendCallConnected(band);
}

// The library's CPU-overuse adaptation set aside for the connections made
// while it lives. On cores shared with the peer's decoders and other tests
// encoding may take most of a frame interval; the library then lowers the
// picture step by step, and a 1280 x 720 simulcast sender at 640 x 360 has
// no high layer left. Tests about layers set it aside (the adaptation itself
// has a test of its own).
class E2eCpuAdaptationAside {
 public:
  E2eCpuAdaptationAside() : was_(rtcf::CpuAdaptationEnabled()) { rtcf::SetCpuAdaptationEnabled(false); }
  ~E2eCpuAdaptationAside() { rtcf::SetCpuAdaptationEnabled(was_); }
  E2eCpuAdaptationAside(const E2eCpuAdaptationAside&) = delete;
  E2eCpuAdaptationAside& operator=(const E2eCpuAdaptationAside&) = delete;

 private:
  bool was_;
};

// One of the library's field trials set while it lives, taken out again at
// the end.
class E2eScopedFieldTrial {
 public:
  E2eScopedFieldTrial(std::string name, const std::string& value) : name_(std::move(name)) {
    rtcf::SetFieldTrial(name_, value);
  }
  ~E2eScopedFieldTrial() { rtcf::SetFieldTrial(name_, ""); }
  E2eScopedFieldTrial(const E2eScopedFieldTrial&) = delete;
  E2eScopedFieldTrial& operator=(const E2eScopedFieldTrial&) = delete;

 private:
  std::string name_;
};

// Ev_MT_GetOffer_Cmd (0, video), the answer with its list, then the unasked
// second offer and its answer, as the RTC service relays them. False (with
// a test failure) when a step is missing. Returns once the engine has
// applied the second answer.
inline bool E2ePublishMain(BridgeFixture& bridge, const E2eAnswerFn& answer, E2ePublished* out) {
  bridge.SendGetOffer(mtrtcmp::EmPub, 1);
  auto first = bridge.AwaitGetOffer();
  if (!first) return false;
  out->videoOffer = *first;
  out->videoAnswer = answer(first->sdp);
  if (out->videoAnswer.empty()) return false;
  const mt::TRtcMedialist videoList = MakeMediaList({{"0", kE2eMainVideoStream}});
  bridge.SendSetAnswer(mtrtcmp::EmPub, out->videoAnswer, &videoList);

  auto second = bridge.AwaitGetOffer();
  if (!second) return false;
  out->fullOffer = *second;
  out->fullAnswer = answer(second->sdp);
  if (out->fullAnswer.empty()) return false;
  const mt::TRtcMedialist fullList = MakeMediaList({{"0", kE2eMainVideoStream}, {"1", kE2eMainAudioStream}});
  bridge.SendSetAnswer(mtrtcmp::EmPub, out->fullAnswer, &fullList);
  // The engine has applied the answer (it sets the layers' states too) before
  // the test goes on.
  auto engine = bridge.Engine();
  const bool finished =
      engine && bridge.Bus().RunUntil([&] { return engine->isMainSendStreamVideoAudioSdpFinished.load(); }, kBridgeWait);
  EXPECT_TRUE(finished) << "the engine did not finish the main stream's negotiation";
  return finished;
}

// Frames per layer (or mid) of the second media peer's reply.
inline std::map<std::string, uint64_t> E2eFrames(const Json::Value& reply) {
  std::map<std::string, uint64_t> frames;
  const Json::Value& all = reply["frames"];
  if (!all.isObject()) return frames;
  for (const std::string& key : all.getMemberNames()) frames[key] = all[key].get("frames", 0).asUInt64();
  return frames;
}

inline Json::Value E2eWaitFrames(E2ePeerChannel& peer, const std::map<std::string, uint64_t>& atLeast,
                                 uint64_t audioPackets = 0, int timeoutMs = 30000) {
  Json::Value frames(Json::objectValue);
  for (const auto& [key, count] : atLeast) frames[key] = static_cast<Json::UInt64>(count);
  return peer.Call(E2eCommand("wait", {{"frames", frames},
                                       {"audio_packets", static_cast<Json::UInt64>(audioPackets)},
                                       {"timeout_ms", timeoutMs}}),
                   std::chrono::milliseconds(timeoutMs + 15000));
}

// An audio-only meeting (the call at 384 kbit/s) with the second media
// peer: Ev_MT_GetOffer_Cmd, the peer's answer with its list, until the peer
// hears the audio. False (with a test failure) when a step is missing;
// `offer` is the engine's offer, `heard` the peer's reply.
inline bool E2eAudioOnlyMeeting(BridgeFixture& bridge, E2ePeerChannel& peer, SdpNtf* offer, Json::Value* heard) {
  E2eSendCallConnected(bridge, 384);
  const bool started = bridge.WaitCallConnected() && peer.StartMediaPeer();
  EXPECT_TRUE(started) << "the call or the media peer did not start";
  if (!started) return false;
  bridge.SendGetOffer(mtrtcmp::EmPub, 1);
  auto got = bridge.AwaitGetOffer();
  EXPECT_TRUE(got) << "no offer";
  if (!got) return false;
  *offer = *got;
  const std::string answer = E2eMediaPeerAnswer(peer)(offer->sdp);
  EXPECT_FALSE(answer.empty());
  if (answer.empty()) return false;
  const mt::TRtcMedialist list = MakeMediaList({{"0", kE2eMainAudioStream}});
  bridge.SendSetAnswer(mtrtcmp::EmPub, answer, &list);
  const bool idle = bridge.Bus().RunUntilIdle();
  EXPECT_TRUE(idle);
  if (!idle) return false;
  *heard = E2eWaitFrames(peer, {}, 50);
  EXPECT_TRUE(E2eOk(*heard)) << E2eLine(*heard);
  return E2eOk(*heard);
}

// The "a=candidate:" lines of a description.
inline std::vector<std::string> E2eCandidates(const std::string& sdp) {
  std::vector<std::string> candidates;
  std::istringstream in(sdp);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("a=candidate:", 0) == 0) candidates.push_back(line);
  }
  return candidates;
}

// How often `part` occurs in `text`.
inline size_t E2eCount(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The bridge's main send transceiver, read on the engine's serial queue
// (where the engine writes it).
inline std::shared_ptr<rtcf::RtpTransceiver> E2eMainSendTransceiver(mtrtcmp::WebRTCHelper& engine) {
  std::shared_ptr<rtcf::RtpTransceiver> transceiver;
  if (auto queue = engine.serialQueue()) queue->Sync([&] { transceiver = engine.mainSendRtpTransceiver; });
  return transceiver;
}

// The standard statistics of one of the bridge's connections (empty
// without the connection or when none came in time).
inline std::vector<rtcf::RtpStreamStats> E2eBridgeStats(mtrtcmp::WebRTCHelper& engine, int64_t type) {
  auto pc = engine.selectPeerConnection(type);
  if (!pc) return {};
  auto stats = mtrtcmp::WaitPeerStatistics(pc, kBridgeWait);
  if (!stats) {
    ADD_FAILURE() << "no statistics of connection " << type << " within " << kBridgeWait.count() << " ms";
    return {};
  }
  return std::move(*stats);
}

// The second stream (the shared screen) published to the second media peer
// in one round, video only.
inline bool E2ePublishShareStream(BridgeFixture& bridge, E2ePeerChannel& peer) {
  bridge.SendGetOffer(mtrtcmp::EmAssPub, 1);
  auto offer = bridge.AwaitGetOffer();
  if (!offer) return false;
  const std::string answer = E2eMediaPeerAnswer(peer, "plain")(offer->sdp);
  if (answer.empty()) return false;
  const mt::TRtcMedialist list = MakeMediaList({{"0", "share-1"}});
  bridge.SendSetAnswer(mtrtcmp::EmAssPub, answer, &list);
  return true;
}

// The peer's report of the shared stream's last frame once `done` holds for
// it (null, with the last report in *last, when not within the wait).
template <class Done>
std::optional<Json::Value> E2eShareFramesUntil(E2ePeerChannel& peer, Done done, Json::Value* last) {
  const auto deadline = std::chrono::steady_clock::now() + kBridgeWait;
  uint64_t seen = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    // a few more frames each time: the peer's wait paces the loop
    const Json::Value reply = E2eWaitFrames(peer, {{"0", seen + 3}}, 0, 10000);
    *last = reply;
    const Json::Value& frame = reply["frames"]["0"];
    seen = frame.get("frames", 0).asUInt64();
    if (frame["quadrants"].size() == 4 && done(frame)) return frame;
  }
  return std::nullopt;
}

}  // namespace mtrtcmptest
