// The settings pages' calls of the facade against the real bridge program
// under BridgeProcess (the synthetic camera, a private PulseAudio server of
// null sinks): the settings camera starts beside the meeting camera (which
// stays off), its preview's handle brings the camera's frames over the
// frame channel and goes when it stops (a camera slow to open, as a real
// one is, too: its start is answered once it runs, its preview follows each
// restart; the meeting camera opening slower than the bridge's own watch is
// reported once it runs); the device chosen outside a meeting becomes the one in use only
// when the bridge took it; the device test's meter readings reach the device
// delegate on the facade's event thread until the test stops; with no bridge
// every call answers "not done" at once.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bridge_child_fixture.h"
#include "framering/framering.h"
#include "mtrtcmphost/rtchelper.h"
#include "pulse_server_fixture.h"
#include "zurtest/temp_dir.h"

namespace rtchelpersettingsbridgetest {

using namespace std::chrono_literals;
using mtrtcmphost::RtcDeviceApi;
using mtrtcmphost::RtcHelper;

constexpr auto kSetWait = 20s;

RtcHelper& SetHelper() { return RtcHelper::sharedInstance(); }

template <class Pred>
bool SetEventually(Pred pred) {
  return bridgechildfixture::WaitUntil(kSetWait, 5ms, pred);
}

// The device delegate: the meter's readings with their thread.
class SetMeter : public mtrtcmphost::RtcAudioDeviceTestDelegate {
 public:
  struct Reading {
    double power;
    int32_t type;
    std::thread::id thread;
  };
  void receiveAudioPower(RtcDeviceApi& /*helper*/, double power, int32_t type) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      readings_.push_back({power, type, std::this_thread::get_id()});
    }
    cv_.notify_all();
  }
  void audioDeviceChangedWithType(RtcDeviceApi& /*helper*/, int32_t /*type*/) override {}
  // Waits for n readings in all.
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, kSetWait, [&] { return readings_.size() >= n; });
  }
  std::vector<Reading> Readings() {
    std::lock_guard<std::mutex> lock(mu_);
    return readings_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Reading> readings_;
};

class RtcHelperSettingsBridgeTest : public bridgechildfixture::BridgeChildTest {
 protected:
  RtcHelperSettingsBridgeTest() : BridgeChildTest("facadesettings") {}

  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartWith({"--test-camera", "--loopback-candidates"})); }

  // The sound server, then the bridge with these options (its test camera).
  void StartWith(std::initializer_list<std::string> args) {
    ASSERT_TRUE(env_.ok());
    ASSERT_TRUE(server_.Start({{"pulsetest", "PulseTest"}, {"pulseother", "PulseOther"}}));
    ASSERT_NO_FATAL_FAILURE(StartBridge(args));
    SetHelper().setAudioDeviceTestDelegate(&meter_);
    ASSERT_NO_FATAL_FAILURE(BindFacade());
    ASSERT_TRUE(SetEventually([] { return SetHelper().audioDevicesNumber(1) >= 2; }));
  }

  void ReleaseFacade() override { SetHelper().setAudioDeviceTestDelegate(nullptr); }

  // Waits (pumping the frame client's doorbell) for n frames of different
  // counters in the reader.
  static bool FramesCome(framering::FrameChannelClient& client, framering::FrameRingReader& reader, size_t n) {
    std::set<uint64_t> counters;
    return SetEventually([&] {
      (void)client.waitDoorbell(0);
      std::optional<framering::FrameView> view = reader.acquire();
      if (view && view->width > 0 && view->height > 0) counters.insert(view->counter);
      (void)reader.release();
      return counters.size() >= n;
    });
  }

  pulsetest::PulseTestEnv env_;
  pulsetest::PulseServer server_{env_};
  SetMeter meter_;
};

TEST_F(RtcHelperSettingsBridgeTest, TheSettingsCameraRunsBesideTheMeetingCameraAndItsPreviewBringsFrames) {
  EXPECT_FALSE(SetHelper().isSettingCameraCapturerRunning());
  EXPECT_EQ(SetHelper().settingCameraCapturerPreviewTrack(), nullptr);

  ASSERT_TRUE(SetHelper().startSettingCameraCapturerDevice());
  EXPECT_TRUE(SetHelper().isSettingCameraCapturerRunning());
  const mtrtcmphost::RtcTrackPtr track = SetHelper().settingCameraCapturerPreviewTrack();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->trackId, "setting-camera-preview");
  EXPECT_EQ(track->kind, mtrtcmphost::RtcTrack::Kind::kVideo);
  // A second start keeps the same handle.
  ASSERT_TRUE(SetHelper().startSettingCameraCapturerDevice());
  EXPECT_EQ(SetHelper().settingCameraCapturerPreviewTrack(), track);
  // The meeting camera stays off.
  EXPECT_FALSE(SetHelper().isCameraCapturerRunning());
  EXPECT_EQ(SetHelper().cameraCapturerPreviewTrack(), nullptr);

  std::shared_ptr<framering::FrameChannelClient> client = SetHelper().frameClient();
  ASSERT_TRUE(client);
  std::shared_ptr<framering::FrameRingReader> reader = SetHelper().attachRenderer(track, 320, 180);
  ASSERT_TRUE(reader);
  EXPECT_TRUE(FramesCome(*client, *reader, 3)) << BridgeLog();

  // The camera chosen again (the one there is) restarts the settings camera:
  // the preview's frames go on, well past the restart.
  ASSERT_TRUE(SetHelper().setCameraCapturerDevice(0));
  SetHelper().restartCameraCapturerDevice();
  EXPECT_TRUE(FramesCome(*client, *reader, 12)) << BridgeLog();
  EXPECT_TRUE(client->detach(*reader));

  SetHelper().stopSettingCameraCapturerDevice();
  EXPECT_FALSE(SetHelper().isSettingCameraCapturerRunning());
  EXPECT_EQ(SetHelper().settingCameraCapturerPreviewTrack(), nullptr);
  // The old handle is no track of the bridge any more.
  EXPECT_EQ(SetHelper().attachRenderer(track, 320, 180), nullptr);
  EXPECT_FALSE(SetHelper().isCameraCapturerRunning());
}

// A camera that takes its time to open, as a real one does: the camera's
// session changes run well after the calls that asked for them.
class RtcHelperSlowCameraBridgeTest : public RtcHelperSettingsBridgeTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWith({"--test-camera-open-ms", "300", "--loopback-candidates"}));
  }
};

TEST_F(RtcHelperSlowCameraBridgeTest, ThePreviewOfACameraSlowToOpenAttachesAtOnceAndFollowsEveryRestart) {
  // The start is answered once the camera runs: its preview attaches at once.
  ASSERT_TRUE(SetHelper().startSettingCameraCapturerDevice());
  const mtrtcmphost::RtcTrackPtr track = SetHelper().settingCameraCapturerPreviewTrack();
  ASSERT_NE(track, nullptr);
  std::shared_ptr<framering::FrameChannelClient> client = SetHelper().frameClient();
  ASSERT_TRUE(client);
  std::shared_ptr<framering::FrameRingReader> reader = SetHelper().attachRenderer(track, 320, 180);
  ASSERT_TRUE(reader) << BridgeLog();
  EXPECT_TRUE(FramesCome(*client, *reader, 3)) << BridgeLog();

  // Each restart is a stop then a slow open: the preview's frames go on.
  for (int restart = 1; restart <= 3; ++restart) {
    SetHelper().restartCameraCapturerDevice();
    EXPECT_TRUE(FramesCome(*client, *reader, 3)) << "restart " << restart << "\n" << BridgeLog();
  }
  EXPECT_FALSE(SetHelper().isCameraCapturerRunning());
  EXPECT_TRUE(client->detach(*reader));
  SetHelper().stopSettingCameraCapturerDevice();
  EXPECT_FALSE(SetHelper().isSettingCameraCapturerRunning());
}

// A camera that takes longer to open (10 s, the longest the bridge program
// takes) than the bridge looks at the meeting camera on its own after a
// start: the facade still learns that it runs once it does, and that it
// stopped.
class RtcHelperSlowerCameraBridgeTest : public RtcHelperSettingsBridgeTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWith({"--test-camera-open-ms", "10000", "--loopback-candidates"}));
  }
};

TEST_F(RtcHelperSlowerCameraBridgeTest, TheMeetingCameraIsReportedRunningOnceItOpens) {
  ASSERT_FALSE(SetHelper().isCameraCapturerRunning());
  SetHelper().startCameraCapturerDevice();
  EXPECT_TRUE(SetEventually([] { return SetHelper().isCameraCapturerRunning(); })) << BridgeLog();
  SetHelper().stopCameraCapturerDevice();
  EXPECT_TRUE(SetEventually([] { return !SetHelper().isCameraCapturerRunning(); })) << BridgeLog();
}

TEST_F(RtcHelperSettingsBridgeTest, TheDeviceChosenOutsideAMeetingIsInUseOnlyWhenTheBridgeTookIt) {
  const int16_t outputs = SetHelper().audioDevicesNumber(1);
  ASSERT_GE(outputs, 2);
  struct Case {
    int16_t index;
    int32_t type;
    bool taken;
  };
  const Case cases[] = {{1, 1, true}, {0, 1, true}, {outputs, 1, false}, {-1, 1, false}, {0, 2, false},
                        {0, -1, false}};
  for (const Case& c : cases) {
    const int16_t before = SetHelper().audioDeviceIndexWithType(1);
    EXPECT_EQ(SetHelper().setAudioDevice(c.index, c.type), c.taken) << c.index << " " << c.type;
    EXPECT_EQ(SetHelper().audioDeviceIndexWithType(1), c.taken ? c.index : before) << c.index << " " << c.type;
  }
}

TEST_F(RtcHelperSettingsBridgeTest, TheMeterReadingsOfATestReachTheDelegateUntilItStops) {
  // The microphone's test: readings of type 0 on the facade's event thread.
  ASSERT_TRUE(SetHelper().audioDeviceTestStart(0, ""));
  ASSERT_TRUE(meter_.WaitFor(2)) << BridgeLog();
  EXPECT_TRUE(SetHelper().audioDeviceTestStop(0));
  std::vector<SetMeter::Reading> readings = meter_.Readings();
  for (const SetMeter::Reading& r : readings) {
    EXPECT_EQ(r.type, 0);
    EXPECT_GE(r.power, 0.0);
    EXPECT_NE(r.thread, std::this_thread::get_id());
  }

  // The speaker's test plays the sound file (raw 16-bit samples).
  zurtest::TempDir dir{"setsound"};
  const std::string sound = dir.path() + "/AudioTest_32.pcm";
  {
    std::ofstream out(sound, std::ios::binary);
    for (int i = 0; i < 32000; ++i) {
      const int16_t sample = static_cast<int16_t>((i / 40) % 2 == 0 ? 8000 : -8000);
      out.write(reinterpret_cast<const char*>(&sample), sizeof sample);
    }
  }
  const size_t seen = meter_.Readings().size();
  ASSERT_TRUE(SetHelper().audioDeviceTestStart(1, sound));
  ASSERT_TRUE(meter_.WaitFor(seen + 2)) << BridgeLog();
  EXPECT_TRUE(SetHelper().audioDeviceTestStop(1));
  readings = meter_.Readings();
  for (size_t i = seen; i < readings.size(); ++i) EXPECT_EQ(readings[i].type, 1);

  // A sound file the bridge cannot read, a type of neither kind: not started.
  EXPECT_FALSE(SetHelper().audioDeviceTestStart(1, dir.path() + "/none.pcm"));
  EXPECT_FALSE(SetHelper().audioDeviceTestStart(2, ""));
  EXPECT_FALSE(SetHelper().audioDeviceTestStop(-1));
}

// ---- without a bridge

TEST(RtcHelperSettingsUnbound, EveryCallAnswersNotDoneAtOnce) {
  RtcHelper& helper = SetHelper();
  helper.unbind();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(helper.startSettingCameraCapturerDevice());
  EXPECT_FALSE(helper.isSettingCameraCapturerRunning());
  EXPECT_EQ(helper.settingCameraCapturerPreviewTrack(), nullptr);
  helper.stopSettingCameraCapturerDevice();
  EXPECT_FALSE(helper.setAudioDevice(0, 0));
  EXPECT_FALSE(helper.audioDeviceTestStart(0, ""));
  EXPECT_FALSE(helper.audioDeviceTestStop(0));
  EXPECT_EQ(helper.cameraCapturerPreviewTrack(), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

}  // namespace rtchelpersettingsbridgetest
