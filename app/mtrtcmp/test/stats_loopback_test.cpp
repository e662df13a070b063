// The statistics on loopback: the bridge publishes its main stream to the
// second media peer and receives a mixed tone from the aiortc peer whose
// packets name a contributing source. The tests drive the statistics ticks
// themselves (the bridge's timer is taken away): the records, audio levels
// and layers reach the delegate, the contributing source becomes a terminal
// lookup, the stream status turns off and on as the peer pauses and resumes
// its sending, and quiet silences the playout on a private sound server.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "pulse_server_fixture.h"
#include "e2e_bridge_flows.h"
#include "e2e_peer_channel.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmp_fixture.h"
#include "stats_support.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "webrtchelper.h"

namespace mtrtcmptest {
namespace {

constexpr const char* kStatsLoopMixStream = "mix-audio-1";
constexpr uint32_t kStatsLoopCsrc = 7;
// What one tick's reports may take to come back before the next one.
constexpr std::chrono::milliseconds kStatsLoopTickWait{300};

using StatsLoopDelegate = statstest::StatsRecorderOf<TestDelegate>;

class StatsLoopbackTest : public BridgeTest {
 protected:
  void SetUp() override {
    bridge_.Service().Subscribe({ev::Ev_MtRtcCodeStreamStatus_Ntf, ev::Ev_MT_RtcGetTerInfo_Cmd});
    bridge_.Bus().RunUntilIdle();
    E2eSendCallConnected(bridge_, 2048);
    ASSERT_TRUE(bridge_.WaitCallConnected());
    engine_ = bridge_.Engine();
    ASSERT_TRUE(engine_);
    // The test ticks; the engine's own timer would tick beside it.
    engine_->destroyStatisticTimer();
    engine_->setDelegate(&delegate_);
  }
  // The engine goes (with its queues) before the delegate does.
  void TearDown() override {
    engine_.reset();
    bridge_.StopBridge();
  }

  // The tone from the aiortc peer on the receive connection, its packets
  // naming the contributing source.
  void SubscribeMixedTone(E2ePeerChannel& peer) {
    Json::Value tracks(Json::arrayValue);
    Json::Value tone;
    tone["kind"] = "audio";
    tone["stream"] = kStatsLoopMixStream;
    tone["csrcs"].append(kStatsLoopCsrc);
    tracks.append(tone);
    const Json::Value offer = peer.CallOk(E2eCommand("offer_subscribe", {{"tracks", tracks}}));
    std::vector<std::pair<std::string, std::string>> media;
    for (const Json::Value& m : offer["media"]) media.emplace_back(m["mid"].asString(), m["stream"].asString());
    ASSERT_EQ(media.size(), 1u) << E2eLine(offer);
    const mt::TRtcMedialist list = MakeMediaList(media);
    bridge_.SendSetOffer(mtrtcmp::EmSub, offer["sdp"].asString(), &list);
    auto answer = bridge_.AwaitGetAnswer();
    ASSERT_TRUE(answer);
    peer.CallOk(E2eCommand("answer_subscribe", {{"sdp", answer->sdp}}));
    ASSERT_TRUE(delegate_.WaitAudioTrack(kStatsLoopMixStream));
  }

  void Tick() {
    if (auto queue = engine_->serialQueue()) queue->Async([engine = engine_] { engine->statistic(); });
  }

  // Ticks until the delegate's calls satisfy `done`; false at the deadline.
  bool TickUntil(const std::function<bool(const StatsLoopDelegate&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kBridgeWait;
    while (std::chrono::steady_clock::now() < deadline) {
      Tick();
      if (delegate_.WaitFor(done, kStatsLoopTickWait)) return true;
    }
    return false;
  }

  // Runs the bus until the service has a stream status (at most `limit`).
  bool StreamStatusArrives(std::chrono::milliseconds limit) {
    return bridge_.Bus().RunUntil(
        [&] {
          for (const std::string& name : bridge_.Service().PendingNames()) {
            if (name == ev::Ev_MtRtcCodeStreamStatus_Ntf) return true;
          }
          return false;
        },
        limit);
  }

  // Ticks until the service gets the stream status; its value.
  std::optional<bool> TickUntilStreamStatus() {
    const auto deadline = std::chrono::steady_clock::now() + kBridgeWait;
    while (std::chrono::steady_clock::now() < deadline) {
      Tick();
      if (StreamStatusArrives(kStatsLoopTickWait)) {
        auto got = bridge_.Service().Prepone(ev::Ev_MtRtcCodeStreamStatus_Ntf);
        const auto* body = got.Got().msg.GetBody<mt::TBOOL32>(0);
        if (!body) return std::nullopt;
        return body->value();
      }
    }
    ADD_FAILURE() << "no stream status within " << kBridgeWait.count() << " ms";
    return std::nullopt;
  }

  StatsLoopDelegate delegate_;
  std::shared_ptr<mtrtcmp::WebRTCHelper> engine_;
};

// The last records of a data type (arrays of the legacy statistics when
// `rtp` is false, the sending layers' otherwise).
const statstest::StatsArrayCall* StatsLoopLast(const StatsLoopDelegate& d, int32_t type, bool rtp) {
  const statstest::StatsArrayCall* last = nullptr;
  for (const auto& call : d.arraysLocked()) {
    if (call.dataType != type || call.null) continue;
    if (call.records.empty() || call.records.front().isRtpStats != rtp) continue;
    last = &call;
  }
  return last;
}

const mtrtcmp::RtcStatsData* StatsLoopRecord(const statstest::StatsArrayCall* call, int32_t mediaType) {
  if (!call) return nullptr;
  for (const auto& r : call->records) {
    if (r.mediaType == mediaType && r.bitrate > 0) return &r;
  }
  return nullptr;
}

TEST_F(StatsLoopbackTest, RecordsLevelsLayersAndTheMixedSourceReachTheDelegateAndTheService) {
  E2ePeerChannel mediaPeer;
  ASSERT_TRUE(mediaPeer.StartMediaPeer());
  E2ePublished pub;
  ASSERT_TRUE(E2ePublishMain(bridge_, E2eMediaPeerAnswer(mediaPeer), &pub));
  E2ePeerChannel mixer;
  ASSERT_TRUE(mixer.StartAiortcPeer());
  SubscribeMixedTone(mixer);
  delegate_.SetMixAnswer(std::vector<uint32_t>{kStatsLoopCsrc});
  engine_->isStatisticRepeatStart = true;  // the display is on

  const bool reached = TickUntil([](const StatsLoopDelegate& d) {
    const auto* sent = StatsLoopLast(d, mtrtcmp::EmPub, false);
    const auto* received = StatsLoopLast(d, mtrtcmp::EmSub, false);
    const auto* layers = StatsLoopLast(d, 3, true);
    bool heard = false;
    for (const auto& call : d.heardLocked()) {
      if (!call.isLocal && call.heardArray && call.heardArray->size() == 1) heard = true;
    }
    return StatsLoopRecord(sent, 1) && StatsLoopRecord(sent, 0) && StatsLoopRecord(received, 0) && layers &&
           layers->records.size() == 3 && layers->records[0].bitrate > 0 && heard && !d.mixesLocked().empty();
  });
  ASSERT_TRUE(reached) << "the statistics did not reach the delegate";

  const auto arrays = delegate_.Arrays();
  // The sent video: the capture's format and a codec.
  const statstest::StatsArrayCall* sent = nullptr;
  const statstest::StatsArrayCall* layers = nullptr;
  for (const auto& call : arrays) {
    if (call.dataType == 0 && !call.null) sent = &call;
    if (call.dataType == 3 && !call.null && call.records.front().isRtpStats) layers = &call;
  }
  ASSERT_TRUE(sent && layers);
  const mtrtcmp::RtcStatsData* video = nullptr;
  for (const auto& r : sent->records) {
    if (r.mediaType == 1) video = &r;
  }
  ASSERT_TRUE(video);
  EXPECT_FALSE(video->trackId.empty());
  EXPECT_FALSE(video->protocol.empty());
  EXPECT_GT(video->frameCount, 0);
  // The layers by rid, highest first, each with its size.
  std::vector<int32_t> rids;
  for (const auto& r : layers->records) rids.push_back(r.rid);
  EXPECT_EQ(rids, (std::vector<int32_t>{2, 1, 0}));
  EXPECT_GT(layers->records[0].frameWidth, layers->records[2].frameWidth);
  // No second stream: its connections give nothing.
  bool secondNull = false;
  for (const auto& call : arrays) {
    if (call.dataType == mtrtcmp::EmAssPub && call.null) secondNull = true;
  }
  EXPECT_TRUE(secondNull);

  // The mixed tone's track with its contributing source, and the lookup of
  // its terminal.
  const auto mixes = delegate_.Mixes();
  ASSERT_FALSE(mixes.empty());
  ASSERT_EQ(mixes[0].trackIdCsrc.size(), 1u);
  EXPECT_EQ(mixes[0].trackIdCsrc.begin()->second, kStatsLoopCsrc);
  EXPECT_FALSE(mixes[0].needRtcPlay);
  auto lookup = bridge_.Service().Await(ev::Ev_MT_RtcGetTerInfo_Cmd, kBridgeWait);
  mt::TMultiU32 csrcs;
  csrcs.add_values(kStatsLoopCsrc);
  lookup.WithBodyCount(2).WithBody(0, csrcs).WithBody(1, mt::TRpMtId());
}

TEST_F(StatsLoopbackTest, StreamStatusTurnsOffWhileThePeerPausesAndOnWhenItResumes) {
  E2ePeerChannel mixer;
  ASSERT_TRUE(mixer.StartAiortcPeer());
  SubscribeMixedTone(mixer);
  // Received bytes move: nothing is told while they do.
  ASSERT_TRUE(TickUntil([](const StatsLoopDelegate& d) { return !d.heardLocked().empty(); }));
  for (int i = 0; i < 8; ++i) {
    Tick();
    EXPECT_FALSE(StreamStatusArrives(kStatsLoopTickWait)) << "tick " << i;
  }

  mixer.CallOk(E2eCommand("pause_sending"));
  EXPECT_EQ(TickUntilStreamStatus(), false);
  mixer.CallOk(E2eCommand("resume_sending"));
  EXPECT_EQ(TickUntilStreamStatus(), true);
  mixer.CallOk(E2eCommand("pause_sending"));
  EXPECT_EQ(TickUntilStreamStatus(), false);
}

// The bridge's audio device plays to a null sink of a private sound server.
class StatsQuietTest : public BridgeTest {
 protected:
  static constexpr size_t kStatsQuiet300Ms = 48000 * 3 / 10;

  void SetUp() override {
    env_ = std::make_unique<pulsetest::PulseTestEnv>();
    server_ = std::make_unique<pulsetest::PulseServer>(*env_);
    ASSERT_TRUE(server_->Start({{"statsquiet", "StatsQuiet"}}));
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kPulse);  // the factory of the call
    E2eSendCallConnected(bridge_, 2048);
    ASSERT_TRUE(bridge_.WaitCallConnected());
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
  }
  // The audio device stops before its server does.
  void TearDown() override {
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
    bridge_.StopBridge();
    server_.reset();
    env_.reset();
  }

  // True when the tail of what the sink's monitor records is loud (or
  // silent) for 300 ms.
  static bool MonitorTail(bool loud) {
    return pulsetest::RecordSource("statsquiet.monitor", kBridgeWait, [loud](const std::vector<int16_t>& s) {
      if (s.size() < kStatsQuiet300Ms) return false;
      const int peak = pulsetest::Peak(s.data() + s.size() - kStatsQuiet300Ms, kStatsQuiet300Ms);
      return loud ? peak > 1000 : peak < 16;
    });
  }

  void SendQuiet(bool quiet) {
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_CodecQuiet_Cmd);
    mt::TBOOL32 body;
    body.set_value(quiet);
    msg.AddBody(body);
    bridge_.Send(msg);
  }

  std::unique_ptr<pulsetest::PulseTestEnv> env_;
  std::unique_ptr<pulsetest::PulseServer> server_;
  BridgeLog log_;
};

TEST_F(StatsQuietTest, QuietSilencesTheReceivedAudioAndPlaysItAgainAfter) {
  E2ePeerChannel mixer;
  ASSERT_TRUE(mixer.StartAiortcPeer());
  Json::Value tracks(Json::arrayValue);
  Json::Value tone;
  tone["kind"] = "audio";
  tone["stream"] = kStatsLoopMixStream;
  tracks.append(tone);
  const Json::Value offer = mixer.CallOk(E2eCommand("offer_subscribe", {{"tracks", tracks}}));
  ASSERT_EQ(offer["media"].size(), 1u);
  const mt::TRtcMedialist list = MakeMediaList({{offer["media"][0]["mid"].asString(), kStatsLoopMixStream}});
  bridge_.SendSetOffer(mtrtcmp::EmSub, offer["sdp"].asString(), &list);
  auto answer = bridge_.AwaitGetAnswer();
  ASSERT_TRUE(answer);
  mixer.CallOk(E2eCommand("answer_subscribe", {{"sdp", answer->sdp}}));
  ASSERT_TRUE(MonitorTail(true)) << "the received tone never reached the sink";

  SendQuiet(true);
  ASSERT_TRUE(log_.WaitFor("mtrtcmp setQuiet:1 succeed"));
  EXPECT_TRUE(MonitorTail(false)) << "quiet, and the tone plays on";

  SendQuiet(false);
  ASSERT_TRUE(log_.WaitFor("mtrtcmp setQuiet:0 succeed"));
  EXPECT_TRUE(MonitorTail(true)) << "the tone did not come back";
}

}  // namespace
}  // namespace mtrtcmptest
