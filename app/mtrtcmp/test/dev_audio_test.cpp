// The engine's audio devices on the PulseAudio module, against a private
// PulseAudio server with two null sinks: switching the speaker while the
// speaker is muted leaves playout off (no playback stream on the server),
// switching it while it plays keeps it playing, and the microphone list is
// the server's inputs.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmp_fixture.h"
#include "structagent.pb.h"
#include "webrtchelper.h"
#include "zurtest/peer_process.h"
#include "zurtest/run_program.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace mtrtcmp {
namespace {

using namespace std::chrono_literals;

bool DevAudioWrite(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// A PulseAudio server of the test's own (nothing from the system's
// configuration, a unix socket in a temporary directory) and this process
// as its client.
class DevPulseServer {
 public:
  bool Start(const std::vector<std::string>& sinks) {
    const std::string& dir = dir_.path();
    if (dir.empty()) return false;
    std::error_code ec;
    for (const char* sub : {"/run", "/state", "/config"}) std::filesystem::create_directories(dir + sub, ec);
    std::string script = "load-module module-native-protocol-unix socket=" + dir + "/native auth-anonymous=1\n";
    for (const std::string& sink : sinks) {
      script += "load-module module-null-sink sink_name=" + sink + " sink_properties=device.description=" + sink +
                " rate=48000\n";
    }
    script += "set-default-sink " + sinks.front() + "\nset-default-source " + sinks.front() + ".monitor\n";
    if (!DevAudioWrite(dir + "/daemon.conf", "") || !DevAudioWrite(dir + "/server.pa", script) ||
        !DevAudioWrite(dir + "/client.conf", "autospawn = no\n")) {
      return false;
    }
    env_.Set("PULSE_SERVER", "unix:" + dir + "/native");
    env_.Set("PULSE_COOKIE", dir + "/cookie");
    env_.Set("PULSE_CLIENTCONFIG", dir + "/client.conf");
    server_.set_environment({"PATH=/usr/bin:/bin", "LANG=C", "HOME=" + dir, "XDG_RUNTIME_DIR=" + dir + "/run",
                             "XDG_CONFIG_HOME=" + dir + "/config", "PULSE_RUNTIME_PATH=" + dir + "/run",
                             "PULSE_STATE_PATH=" + dir + "/state", "PULSE_CONFIG=" + dir + "/daemon.conf",
                             "PULSE_COOKIE=" + dir + "/cookie"});
    const std::string log = dir + "/pactl.log";
    return server_.StartWhen({"/usr/bin/pulseaudio", "-n", "--daemonize=no", "--system=no", "--exit-idle-time=-1",
                              "--use-pid-file=no", "--high-priority=no", "--realtime=no", "--log-target=stderr",
                              "-F", dir + "/server.pa"},
                             [log] { return zurtest::RunProgram({"pactl", "info"}, log, false).ok(); });
  }
  // The server's playback streams now.
  int PlaybackStreams() {
    const std::string out = dir_.path() + "/sink-inputs.txt";
    if (!zurtest::RunProgram({"pactl", "list", "short", "sink-inputs"}, out, false).ok()) return -1;
    std::ifstream in(out);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.empty() ? 0 : 1;
    return n;
  }
  // Waits (bounded) until the server has that many playback streams.
  bool WaitPlaybackStreams(int count, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (PlaybackStreams() != count) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

 private:
  zurtest::TempDir dir_{"devpulse"};
  zurtest::ScopedEnv env_;
  zurtest::PeerProcess server_;
};

class DevAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pulse_.Start({"devspeaker", "devheadset"}));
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
    ASSERT_TRUE(pulse_.WaitPlaybackStreams(1)) << "playout did not start";
  }

  mtrtcmptest::BridgeLog log_;
  DevPulseServer pulse_;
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
  EXPECT_TRUE(pulse_.WaitPlaybackStreams(0)) << "playout runs after the switch";
}

TEST_F(DevAudioTest, SwitchingTheSpeakerWhileItPlaysKeepsItPlaying) {
  StartPlayout();
  const int16_t headset = static_cast<int16_t>(engine_->audioDevicesNumber(1) - 1);
  ASSERT_GT(headset, 0);
  EXPECT_TRUE(engine_->changeAudioDevice(headset, 1));
  EXPECT_TRUE(log_.HasLine("WebRTCHelper changeAudioDevice:" + std::to_string(headset) + " type:1,result:0"));
  EXPECT_EQ(engine_->audioDeviceIndexWithType(1), headset);
  EXPECT_TRUE(pulse_.WaitPlaybackStreams(1));
  // A refused switch keeps the stored index.
  EXPECT_FALSE(engine_->changeAudioDevice(-1, 1));
  EXPECT_EQ(engine_->audioDeviceIndexWithType(1), headset);
}

// The device agent's microphone list through the bridge on the bus.
class DevAudioListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pulse_.Start({"devspeaker", "devheadset"}));
    bridge_ = std::make_unique<mtrtcmptest::BridgeFixture>();
    // Before the engine makes its factory (at the first audio request).
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kPulse);
  }
  void TearDown() override {
    bridge_.reset();
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
  }

  DevPulseServer pulse_;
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
