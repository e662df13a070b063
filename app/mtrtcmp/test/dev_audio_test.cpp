// The engine's audio devices on the PulseAudio module, against a private
// PulseAudio server with two null sinks: switching the speaker while the
// speaker is muted leaves playout off (no playback stream on the server),
// switching it while it plays keeps it playing, and the microphone list is
// the server's inputs.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmp_fixture.h"
#include "pulse_server_fixture.h"
#include "structagent.pb.h"
#include "webrtchelper.h"

namespace mtrtcmp {
namespace {

using namespace std::chrono_literals;

// The server's two sinks: the speaker (the default) and the headset.
const std::vector<pulsetest::NullSink> kDevAudioSinks{{"devspeaker", "devspeaker"}, {"devheadset", "devheadset"}};
constexpr std::chrono::milliseconds kDevAudioStreamsWait = 10s;

class DevAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start(kDevAudioSinks));
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kPulse);
    WebRTCHelper::resetForTesting();
    engine_ = WebRTCHelper::sharedInstance();
    ASSERT_TRUE(engine_);
    engine_->initPeerConnectionFactory();
    ASSERT_TRUE(engine_->peerConnectionFactory);
  }
  void TearDown() override {
    engine_.reset();
    WebRTCHelper::resetForTesting();
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
  }
  void StartPlayout() {
    rtcf::AudioDeviceControl& control = engine_->peerConnectionFactory->audioDevices();
    ASSERT_EQ(control.initAudioDevice(1), 0);
    ASSERT_EQ(control.startAudioDevice(1), 0);
    ASSERT_TRUE(pulsetest::WaitPlaybackStreams(1, kDevAudioStreamsWait)) << "playout did not start";
  }

  mtrtcmptest::BridgeLog log_;
  pulsetest::PulseTestEnv env_;
  pulsetest::PulseServer server_{env_};
  std::shared_ptr<WebRTCHelper> engine_;
};

TEST_F(DevAudioTest, SwitchingTheSpeakerWhileMutedLeavesPlayoutOff) {
  StartPlayout();
  engine_->isQuiet = true;
  const int16_t headset = static_cast<int16_t>(engine_->audioDevicesNumber(1) - 1);
  ASSERT_GT(headset, 0);
  EXPECT_TRUE(engine_->changeAudioDevice(headset, 1));
  EXPECT_EQ(engine_->audioDeviceIndexWithType(1), headset);
  EXPECT_TRUE(log_.Has("WebRTCHelper _isQuiet changeAudioDevice :" + std::to_string(headset) + " type:1,result:0"));
  EXPECT_TRUE(pulsetest::WaitPlaybackStreams(0, kDevAudioStreamsWait)) << "playout runs after the switch";
}

TEST_F(DevAudioTest, SwitchingTheSpeakerWhileItPlaysKeepsItPlaying) {
  StartPlayout();
  const int16_t headset = static_cast<int16_t>(engine_->audioDevicesNumber(1) - 1);
  ASSERT_GT(headset, 0);
  EXPECT_TRUE(engine_->changeAudioDevice(headset, 1));
  EXPECT_TRUE(log_.HasLine("WebRTCHelper changeAudioDevice:" + std::to_string(headset) + " type:1,result:0"));
  EXPECT_EQ(engine_->audioDeviceIndexWithType(1), headset);
  EXPECT_TRUE(pulsetest::WaitPlaybackStreams(1, kDevAudioStreamsWait));
  // A refused switch keeps the stored index.
  EXPECT_FALSE(engine_->changeAudioDevice(-1, 1));
  EXPECT_EQ(engine_->audioDeviceIndexWithType(1), headset);
}

// The device agent's microphone list through the bridge on the bus.
class DevAudioListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start(kDevAudioSinks));
    bridge_ = std::make_unique<mtrtcmptest::BridgeFixture>();
    // Before the engine makes its factory (at the first audio request).
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kPulse);
  }
  void TearDown() override {
    bridge_.reset();
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
  }

  pulsetest::PulseTestEnv env_;
  pulsetest::PulseServer server_{env_};
  std::unique_ptr<mtrtcmptest::BridgeFixture> bridge_;
};

TEST_F(DevAudioListTest, TheMicrophoneListNamesTheServersInputs) {
  CMtMsg ask;
  ask.SetMsgId(ev::Ev_MT_Agent_GetMicphoneList_Cmd);
  bridge_->Send(ask);
  mtbustest::Expectation e = bridge_->Service().Await(ev::Ev_MT_Agent_GetMicphoneList_Ntf, mtrtcmptest::kBridgeWait);
  ASSERT_TRUE(e.Found());
  const auto* list = e.Msg().GetBody<mt::TMTAgentMicrophoneList>(0);
  ASSERT_NE(list, nullptr);
  std::string all;
  for (const mt::TMTAgentMicrophoneInfo& mic : list->micinfo()) {
    EXPECT_EQ(mic.id(), mic.name());
    EXPECT_TRUE(mic.status());
    all += mic.name() + "\n";
  }
  EXPECT_NE(all.find("devspeaker"), std::string::npos) << all;
  EXPECT_NE(all.find("devheadset"), std::string::npos) << all;
}

}  // namespace
}  // namespace mtrtcmp
