// The call keep-alive with the real media bridge in the loop: the bridge's
// statistics tell the service whether media arrives. The second media peer
// sends audio to the bridge's receive connection; the fake adapter answers
// no keep-alive. While the audio arrives the missed keep-alives do not end
// the call; once the peer stops sending, the bridge's stream status turns
// off and the call ends after the third miss. The service runs on the
// virtual clock; the test ticks the bridge's statistics itself.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcmp/mtrtcmp.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "e2e_peer_channel.h"
#include "engine_kit.h"

namespace {

using namespace std::chrono_literals;
using rtcsvctest::kCall;
using rtcsvctest::RtcEnv;

constexpr std::chrono::milliseconds kCallKaRoadWait = 20s;
// A timer fires at most this long after its time on the virtual clock.
constexpr uint32_t kCallKaRoadLate = 300;
constexpr uint32_t kCallKaRoadInterval = 10000;
// What one tick's reports may take to come back before the next one.
constexpr std::chrono::milliseconds kCallKaRoadTick = 300ms;

// The bridge's answers to the test's offers, taken before they reach the
// bus (the service, in no conference, has no use for them).
class CallKaRoadAnswers {
 public:
  CallKaRoadAnswers() : state_(std::make_shared<State>()) {
    std::shared_ptr<State> state = state_;
    mtrtcmptest::SetEnginePostHook([state](const std::string& envelope) {
      CMtMsg msg;
      if (envelope.size() > kMtMsgMaxLen || !msg.Decode(envelope.data(), static_cast<uint16_t>(envelope.size()))) {
        return;
      }
      if (msg.GetMsgId() != ev::Ev_MT_GetAnswer_Ntf) return;
      const auto* sdp = msg.GetBody<mt::TString>(1);
      std::lock_guard<std::mutex> lock(state->mu);
      state->answers.push_back(sdp ? sdp->value() : std::string());
      state->cv.notify_all();
    });
  }
  ~CallKaRoadAnswers() { mtrtcmptest::SetEnginePostHook(nullptr); }
  CallKaRoadAnswers(const CallKaRoadAnswers&) = delete;
  CallKaRoadAnswers& operator=(const CallKaRoadAnswers&) = delete;

  std::string Await() {
    std::unique_lock<std::mutex> lock(state_->mu);
    state_->cv.wait_for(lock, kCallKaRoadWait, [&] { return !state_->answers.empty(); });
    return state_->answers.empty() ? std::string() : state_->answers.front();
  }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::string> answers;
  };
  std::shared_ptr<State> state_;
};

class CallKaRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One engine per bridge start: the last test's bridge destroyed its own.
    mtrtcmptest::ResetEngine();
    env_ = std::make_unique<RtcEnv>(rtcsvctest::RtcEnvOptions{.fakeBridge = false});
    watch_ = Env().Bus().Fake("kawatch");
    watch_.Subscribe({ev::Ev_MtRtcCodeStreamStatus_Ntf});
    Env().Run();
    Env().Connect();
    ASSERT_EQ(Env().Call()->CallState(), emRtcCallConnected);
    ASSERT_TRUE(Env().Bus().RunUntil([&] { return mtrtcmptest::EngineCallConnected(); }, kCallKaRoadWait))
        << "the bridge did not take the call";
    mtrtcmptest::StopEngineStatisticTimer();  // the test ticks
    Env().Adp().ClearCalls();

    // The peer's audio on the bridge's receive connection.
    ASSERT_TRUE(peer_.StartMediaPeer());
    Json::Value tracks(Json::arrayValue);
    Json::Value audio;
    audio["kind"] = "audio";
    audio["stream"] = "ka-audio";
    tracks.append(audio);
    const Json::Value offer = peer_.CallOk(mtrtcmptest::E2eCommand("offer_subscribe", {{"tracks", tracks}}));
    ASSERT_EQ(offer["media"].size(), 1u) << mtrtcmptest::E2eLine(offer);
    mt::TRtcMedialist list;
    mt::TRtcMedia* media = list.add_media();
    media->set_mid(offer["media"][0]["mid"].asString());
    media->set_streamid("ka-audio");
    {
      CallKaRoadAnswers answers;
      mtrtcmptest::EngineApplySubscribeOffer(offer["sdp"].asString(), list);
      const std::string answer = answers.Await();
      ASSERT_FALSE(answer.empty()) << "the bridge did not answer";
      peer_.CallOk(mtrtcmptest::E2eCommand("answer_subscribe", {{"sdp", answer}}));
    }
    ASSERT_TRUE(Env().Bus().RunUntil([&] { return BridgeAudioPackets() >= 20; }, kCallKaRoadWait))
        << "no audio reached the bridge";
  }

  uint64_t BridgeAudioPackets() {
    TMtRtcMpRecvTotals totals;
    return MtRtcMpRecvTotals(1 /* the main receive connection */, &totals, 2000) ? totals.audioPacketsReceived : 0;
  }
  RtcEnv& Env() { return *env_; }
  void Tick() { mtrtcmptest::EngineTick(); }
  // Ticks until the bridge posts its stream status; its value.
  std::optional<bool> TickUntilStreamStatus() {
    const auto deadline = std::chrono::steady_clock::now() + kCallKaRoadWait;
    while (std::chrono::steady_clock::now() < deadline) {
      Tick();
      const bool got = Env().Bus().RunUntil(
          [&] {
            for (const std::string& name : watch_.PendingNames()) {
              if (name == ev::Ev_MtRtcCodeStreamStatus_Ntf) return true;
            }
            return false;
          },
          kCallKaRoadTick);
      if (got) {
        auto status = watch_.Prepone(ev::Ev_MtRtcCodeStreamStatus_Ntf);
        const auto* body = status.Msg().GetBody<mt::TBOOL32>(0);
        if (!body) return std::nullopt;
        return body->value();
      }
    }
    ADD_FAILURE() << "the bridge posted no stream status";
    return std::nullopt;
  }
  void Interval() { Env().Advance(kCallKaRoadInterval + kCallKaRoadLate); }
  size_t Sent() { return Env().Adp().Sends(kCall, emRtcCallKeepAlive).size(); }
  size_t Byes() { return Env().Adp().Sends(kCall, emRtcCallBye).size(); }

  void TearDown() override {
    peer_.Stop();
    env_.reset();  // the service, then the bridge with its engine
    mtrtcmptest::ResetEngine();
  }

  std::unique_ptr<RtcEnv> env_;
  mtbustest::FakePeer watch_;
  mtrtcmptest::E2ePeerChannel peer_;
};

TEST_F(CallKaRoadTest, WhileMediaArrivesMissedKeepAlivesDoNotEndTheCall) {
  // Ticks with audio arriving between them: more than enough ticks for a
  // stream status, were the bytes not moving.
  for (int i = 0; i < 8; ++i) {
    const uint64_t before = BridgeAudioPackets();
    Tick();
    ASSERT_TRUE(Env().Bus().RunUntil([&] { return BridgeAudioPackets() > before; }, kCallKaRoadWait));
  }
  EXPECT_FALSE(watch_.Allow(ev::Ev_MtRtcCodeStreamStatus_Ntf)) << "media arrives";
  for (int i = 0; i < 6; ++i) Interval();  // keep-alive, three misses and more
  EXPECT_GT(Sent(), 4u);
  EXPECT_EQ(Byes(), 0u);
  EXPECT_EQ(Env().Call()->CallState(), emRtcCallConnected);
}

TEST_F(CallKaRoadTest, OnceThePeerStopsSendingTheThirdMissEndsTheCall) {
  peer_.CallOk(mtrtcmptest::E2eCommand("close", {{"pc", "subscribe"}}));
  EXPECT_EQ(TickUntilStreamStatus(), false);
  Env().Run();
  Interval();  // keep-alive
  Interval();  // miss 1
  Interval();  // miss 2
  EXPECT_EQ(Sent(), 3u);
  EXPECT_EQ(Byes(), 0u);
  Interval();  // miss 3
  ASSERT_EQ(Byes(), 1u);
  const auto bye = Env().Adp().Sends(kCall, emRtcCallBye)[0].As<TRtcDisconnect>();
  EXPECT_EQ(bye.m_emReason, 4);  // emDisconnect_Unreachable on the wire
  TRtcDisconnect confirm{};
  confirm.m_emReason = 2;
  Env().UpCall(emRtcCallDisconnect, confirm);
  auto ended = Env().Svc().Prepone(ev::Ev_Mtpa_CallDisconnected_Ntf);
  ended.WithBody(0, mtpbtest::U32(3));
}

}  // namespace
