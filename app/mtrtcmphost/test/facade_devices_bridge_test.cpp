// The facade's devices against the real bridge program under BridgeProcess,
// on a private PulseAudio server of null sinks: the bridge pushes its
// devices when the facade binds and at every change (a sink loaded, the
// default changed), the reads answer from that mirror at once, the calls
// that change something are answered by the bridge (the index in use follows
// a switch that worked only), a changed default reaches the device delegate
// on the facade's event thread, and a bridge that does not answer makes a
// call give up after 2 s.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge_child_fixture.h"
#include "mtrtcmphost/rtchelper.h"
#include "pulse_server_fixture.h"
#include "zurtest/temp_dir.h"

namespace facadedevicesbridgetest {

using namespace std::chrono_literals;
using mtrtcmphost::RtcDeviceApi;
using mtrtcmphost::RtcHelper;

constexpr auto kDevWait = 20s;

RtcHelper& DevHelper() { return RtcHelper::sharedInstance(); }

template <class Pred>
bool DevEventually(Pred pred) {
  return bridgechildfixture::WaitUntil(kDevWait, 5ms, pred);
}

// The names of one kind as the mirror has them.
std::vector<std::string> DevNames(int32_t type) {
  std::vector<std::string> names;
  const int16_t n = DevHelper().audioDevicesNumber(type);
  for (int16_t i = 0; i < n; ++i) names.push_back(DevHelper().audioDeviceName(i, type));
  return names;
}

// The device delegate: each change with its thread and what the mirror
// said at that moment (the name of device 0 of that kind).
class DevChanges : public mtrtcmphost::RtcAudioDeviceTestDelegate {
 public:
  struct Change {
    int32_t type;
    std::thread::id thread;
    std::string firstName;
  };
  void audioDeviceChangedWithType(RtcDeviceApi& helper, int32_t type) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      changes_.push_back({type, std::this_thread::get_id(), helper.audioDeviceName(0, type)});
    }
    cv_.notify_all();
  }
  bool WaitFor(int32_t type) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, kDevWait, [&] {
      for (const Change& c : changes_) {
        if (c.type == type) return true;
      }
      return false;
    });
  }
  std::vector<Change> Changes() {
    std::lock_guard<std::mutex> lock(mu_);
    return changes_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Change> changes_;
};

// A 2 x 2 red PNG (RGB, 8 bits).
constexpr unsigned char kDevRedPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x10, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x44, 0x0c, 0x10, 0x0a, 0x00, 0x1f, 0xee, 0x03, 0xfd,
    0x8b, 0x5f, 0x14, 0xd4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Whether every thread of the process is stopped (a SIGSTOP took hold).
bool DevAllStopped(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    const char state = stat[close + 2];
    if (state != 'T' && state != 't') return false;
    ++seen;
  }
  return !error && seen > 0;
}

class RtcHelperDevicesBridgeTest : public bridgechildfixture::BridgeChildTest {
 protected:
  RtcHelperDevicesBridgeTest() : BridgeChildTest("facadedevices") {}

  void SetUp() override {
    ASSERT_TRUE(env_.ok());
    ASSERT_TRUE(server_.Start({{"pulsetest", "PulseTest"}}));
    // The real sound server's devices (no --test-audio); the synthetic camera.
    ASSERT_NO_FATAL_FAILURE(StartBridge({"--test-camera", "--loopback-candidates"}));
    DevHelper().setAudioDeviceTestDelegate(&changes_);
    ASSERT_NO_FATAL_FAILURE(BindFacade());
    // The bridge pushes its devices when it hears of the facade.
    ASSERT_TRUE(DevEventually([] { return DevHelper().audioDevicesNumber(1) >= 0; }));
  }

  void TearDown() override {
    if (stopped_) (void)::kill(bridge_->Pid(), SIGCONT);
    BridgeChildTest::TearDown();
  }

  void ReleaseFacade() override { DevHelper().setAudioDeviceTestDelegate(nullptr); }

  // Whether the bridge's log comes to hold `line`: the bridge hands its
  // lines to its log task and answers a call without waiting for the file,
  // so the line of a call already answered may reach the file later.
  bool BridgeLogHas(const std::string& line) {
    return DevEventually([&] { return BridgeLog().find(line) != std::string::npos; });
  }

  pulsetest::PulseTestEnv env_;
  pulsetest::PulseServer server_{env_};
  DevChanges changes_;
  bool stopped_ = false;
};

TEST_F(RtcHelperDevicesBridgeTest, TheMirrorHoldsTheBridgesDevicesAtOnce) {
  // Device 0 of each kind is the server's default, then every sink or
  // source (the null sink's monitor is the only source).
  EXPECT_EQ(DevNames(1), (std::vector<std::string>{"default: PulseTest", "PulseTest"}));
  EXPECT_EQ(DevNames(0), (std::vector<std::string>{"default: Monitor of PulseTest", "Monitor of PulseTest"}));
  EXPECT_EQ(DevHelper().audioDeviceIndexWithType(0), 0);
  EXPECT_EQ(DevHelper().audioDeviceIndexWithType(1), 0);
  const std::vector<mtrtcmphost::RtcCameraDevice> cameras = DevHelper().cameraCapturerDevices();
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0].localizedName, "Test Camera");
  EXPECT_EQ(cameras[0].uniqueId, "synthetic-camera");
  EXPECT_EQ(DevHelper().cameraCapturerDeviceIndex(), 0);

  // Out of range: nothing, and no call goes out.
  EXPECT_EQ(DevHelper().audioDeviceName(2, 1), "");
  EXPECT_EQ(DevHelper().audioDeviceName(-1, 1), "");
  EXPECT_EQ(DevHelper().audioDevicesNumber(2), -1);
  EXPECT_FALSE(DevHelper().changeAudioDevice(0, 2));
  EXPECT_FALSE(DevHelper().changeAudioDevice(-1, 1));
  EXPECT_FALSE(DevHelper().setAudioDeviceVolume(256, 1));

  // Let go of: the mirror is empty.
  DevHelper().unbind();
  EXPECT_EQ(DevHelper().audioDevicesNumber(1), -1);
  EXPECT_TRUE(DevHelper().cameraCapturerDevices().empty());
  EXPECT_FALSE(DevHelper().changeAudioDevice(1, 1)) << "no bridge: not done";
}

TEST_F(RtcHelperDevicesBridgeTest, APluggedDeviceAndAChangedDefaultReachTheMirrorAndTheDelegate) {
  ASSERT_TRUE(pulsetest::Pactl(
      {"load-module", "module-null-sink", "sink_name=second", "sink_properties=device.description=Second"}));
  ASSERT_TRUE(DevEventually([] { return DevHelper().audioDevicesNumber(1) == 3; })) << "the new sink in the mirror";
  EXPECT_EQ(DevNames(1), (std::vector<std::string>{"default: PulseTest", "PulseTest", "Second"}));
  EXPECT_EQ(DevHelper().audioDevicesNumber(0), 3) << "and its monitor";
  EXPECT_TRUE(changes_.Changes().empty()) << "a device plugged in is no change of the default";

  ASSERT_TRUE(pulsetest::Pactl({"set-default-sink", "second"}));
  ASSERT_TRUE(changes_.WaitFor(1));
  const std::vector<DevChanges::Change> seen = changes_.Changes();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, 1);
  EXPECT_NE(seen[0].thread, std::this_thread::get_id()) << "on the facade's event thread";
  EXPECT_EQ(seen[0].firstName, "default: Second") << "the mirror is new when the delegate hears";

  ASSERT_TRUE(pulsetest::Pactl({"set-default-source", "second.monitor"}));
  ASSERT_TRUE(changes_.WaitFor(0));
  EXPECT_EQ(changes_.Changes().size(), 2u);
  EXPECT_EQ(changes_.Changes().back().firstName, "default: Monitor of Second");
}

TEST_F(RtcHelperDevicesBridgeTest, TheCallsAreAnsweredAndTheIndexFollowsOnlyASwitchThatWorked) {
  struct Row {
    int16_t index;
    int32_t type;
    bool done;
    int16_t inUse;  // after the call
  };
  const Row rows[] = {
      {1, 1, true, 1},   // the null sink
      {5, 1, false, 1},  // there is no sixth output: the one in use stays
      {1, 0, true, 1},   // its monitor
      {0, 0, true, 0},   // the default again
      {9, 0, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("device " + std::to_string(row.index) + " of type " + std::to_string(row.type));
    EXPECT_EQ(DevHelper().changeAudioDevice(row.index, row.type), row.done);
    EXPECT_EQ(DevHelper().audioDeviceIndexWithType(row.type), row.inUse);
  }
  EXPECT_TRUE(BridgeLogHas("WebRTCHelper changeAudioDevice:1 type:1,result:0"));

  // Volumes: set and read back through the bridge.
  ASSERT_TRUE(DevHelper().setAudioDeviceVolume(128, 1));
  uint32_t volume = 0;
  ASSERT_TRUE(DevHelper().audioDeviceVolume(&volume, 1));
  EXPECT_EQ(volume, 128u);
  EXPECT_FALSE(DevHelper().audioDeviceVolume(nullptr, 1));

  // Cameras: the one there is, none beyond.
  EXPECT_TRUE(DevHelper().setCameraCapturerDevice(0));
  EXPECT_FALSE(DevHelper().setCameraCapturerDevice(1));
  EXPECT_EQ(DevHelper().cameraCapturerDeviceIndex(), 0);

  // The still image: a picture that reads, none, and a file that is none.
  zurtest::TempDir images{"facadeimages"};
  const std::string red = images.path() + "/red.png";
  {
    std::ofstream out(red, std::ios::binary);
    out.write(reinterpret_cast<const char*>(kDevRedPng), sizeof kDevRedPng);
  }
  EXPECT_TRUE(DevHelper().setStaticImage(red));
  EXPECT_FALSE(DevHelper().setStaticImage(images.path() + "/missing.png"));
  EXPECT_TRUE(DevHelper().setStaticImage(""));
  EXPECT_TRUE(BridgeLogHas("RtcRelay setStaticImage the image does not read"));
}

TEST_F(RtcHelperDevicesBridgeTest, TheScreenCaptureStartsWithTheWindowLeftOutAndStops) {
  ASSERT_TRUE(DevHelper().startDesktopCapturerWithExcludedWindowId(0x600001));
  ASSERT_TRUE(DevEventually(
      [this] { return BridgeLog().find("startDesktopCapturerWithExcludedWindowId cpunumber:") != std::string::npos; }));
  // A capture that runs takes the new window and keeps running.
  EXPECT_TRUE(DevHelper().startDesktopCapturerWithExcludedWindowId(0x600002));
  DevHelper().stopDesktopCapturer();
  // Calls go in order: the answer to the next call comes after the stop,
  // and the bridge's log has the stop before that call.
  EXPECT_TRUE(DevHelper().setCameraCapturerDevice(0));
  ASSERT_TRUE(BridgeLogHas("RtcRelay Ev_MtRtcUi_SetCameraCapturerDevice_Req"));
  const std::string log = BridgeLog();
  const size_t stop = log.find("RtcRelay Ev_MtRtcUi_StopDesktopCapturer_Cmd");
  ASSERT_NE(stop, std::string::npos);
  EXPECT_LT(stop, log.rfind("RtcRelay Ev_MtRtcUi_SetCameraCapturerDevice_Req"));
}

TEST_F(RtcHelperDevicesBridgeTest, ACallTheBridgeDoesNotAnswerGivesUpAfterTwoSeconds) {
  ASSERT_EQ(::kill(bridge_->Pid(), SIGSTOP), 0);
  stopped_ = true;
  ASSERT_TRUE(DevEventually([this] { return DevAllStopped(bridge_->Pid()); }));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DevHelper().changeAudioDevice(1, 1));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 1900ms);
  EXPECT_LT(took, 4s);
  EXPECT_EQ(DevHelper().audioDeviceIndexWithType(1), 0) << "no answer: the one in use stays";

  // Going on, the bridge answers the old call (dropped) and the next ones.
  ASSERT_EQ(::kill(bridge_->Pid(), SIGCONT), 0);
  stopped_ = false;
  EXPECT_TRUE(DevHelper().changeAudioDevice(1, 1));
  EXPECT_EQ(DevHelper().audioDeviceIndexWithType(1), 1);
}

TEST_F(RtcHelperDevicesBridgeTest, ABridgeThatEndsAnswersTheWaitingCallAtOnceAndTheMirrorGoes) {
  ASSERT_EQ(::kill(bridge_->Pid(), SIGSTOP), 0);
  stopped_ = true;
  ASSERT_TRUE(DevEventually([this] { return DevAllStopped(bridge_->Pid()); }));
  // The bridge ends while (or before) the call waits: either way it is not
  // done, at once.
  const pid_t pid = bridge_->Pid();
  std::thread ender([pid] { (void)::kill(pid, SIGKILL); });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DevHelper().setCameraCapturerDevice(0));
  ender.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1900ms) << "the end of the bridge ends the wait";
  stopped_ = false;
  EXPECT_EQ(DevHelper().audioDevicesNumber(1), -1);
  // The supervisor starts it again; the new bridge pushes its own devices.
  ASSERT_TRUE(DevEventually([] { return DevHelper().audioDevicesNumber(1) == 2; }));
}

}  // namespace facadedevicesbridgetest
