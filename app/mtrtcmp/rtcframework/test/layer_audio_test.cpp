// The factory's audio device operations against a private PulseAudio server
// with null sinks: the device lists follow the server, a chosen device gets
// the audio, volume and mute keep what was set, the device test plays its
// sound (heard on the sink's monitor) and measures the chosen input, the
// test's sound file is refused unless it is a plain file of bounded size,
// the listener hears the server's default devices change, and a refused
// echo canceller's dump leaves no descriptor open.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pulse_server_fixture.h"
#include "rtcframework/rtcframework.h"
#include "zurtest/temp_dir.h"
#include "zurtest/threads.h"

namespace {

using namespace std::chrono_literals;
using pulsetest::PulseServer;
using pulsetest::PulseTestEnv;

constexpr auto kAudioWithin = 20s;
constexpr int kAudioToneAmplitude = 8000;
constexpr int32_t kAudioInput = 0;
constexpr int32_t kAudioOutput = 1;

// 16-bit little-endian mono PCM of a 440 Hz tone, `ms` long, at 48 kHz.
std::string AudioToneBytes(int ms) {
  std::string bytes;
  const int samples = 48 * ms;
  for (int i = 0; i < samples; ++i) {
    const auto v = static_cast<int16_t>(kAudioToneAmplitude * std::sin(2.0 * M_PI * 440.0 * i / 48000.0));
    const auto u = static_cast<uint16_t>(v);
    bytes.push_back(static_cast<char>(u & 0xff));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

void AudioWriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The peak heard on `source` over 300 ms (-1 when nothing could be recorded).
int AudioPeakOn(const std::string& source) {
  int peak = -1;
  const bool ok = pulsetest::RecordSource(source, kAudioWithin, [&peak](const std::vector<int16_t>& s) {
    if (s.size() < 48 * 300) return false;
    peak = pulsetest::Peak(s.data(), s.size());
    return true;
  });
  return ok ? peak : -1;
}

bool AudioToneHeardOn(const std::string& source) {
  return pulsetest::RecordSource(source, kAudioWithin, [](const std::vector<int16_t>& s) {
    return pulsetest::Peak(s.data(), s.size()) > kAudioToneAmplitude / 2;
  });
}

// Polls `done` every 10 ms for at most kAudioWithin: for values the module
// does not announce (the test's level).
template <typename F>
bool AudioEventually(F done) {
  const auto deadline = std::chrono::steady_clock::now() + kAudioWithin;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Runs pactl against the test's server (PULSE_SERVER of the environment).
class LayerAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    kind_before_ = rtcf::GetAudioDeviceKind();
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kPulse);
    ASSERT_TRUE(server_.Start({{"pulsetest", "PulseTest"}, {"pulseother", "PulseOther"}}));
    factory_ = rtcf::PeerConnectionFactory::Create();
    ASSERT_TRUE(factory_);
    sound_ = dir_.path() + "/tone.pcm";
    AudioWriteFile(sound_, AudioToneBytes(500));
  }
  void TearDown() override {
    if (factory_) {
      factory_->audioDevices().audioDeviceTestStop(kAudioOutput);
      factory_->audioDevices().audioDeviceTestStop(kAudioInput);
    }
    factory_.reset();
    rtcf::SetAudioDeviceKind(kind_before_);
  }

  rtcf::AudioDeviceControl& devices() { return factory_->audioDevices(); }

  // The index of the device named `name` (-1 when absent).
  int IndexOf(const std::string& name, int32_t type) {
    for (int16_t i = 0; i < devices().audioDevicesNumber(type); ++i) {
      if (devices().audioDeviceName(i, type) == name) return i;
    }
    return -1;
  }

  rtcf::AudioDeviceKind kind_before_ = rtcf::AudioDeviceKind::kTest;
  PulseTestEnv env_;
  PulseServer server_{env_};
  zurtest::TempDir dir_{"layeraudio"};
  std::string sound_;
  std::shared_ptr<rtcf::PeerConnectionFactory> factory_;
};

TEST_F(LayerAudio, DeviceListsFollowTheServer) {
  // Index 0 is the server's default, then its own sinks and sources.
  ASSERT_EQ(3, devices().audioDevicesNumber(kAudioOutput));
  EXPECT_EQ("default: PulseTest", devices().audioDeviceName(0, kAudioOutput));
  EXPECT_EQ("PulseTest", devices().audioDeviceName(1, kAudioOutput));
  EXPECT_EQ("PulseOther", devices().audioDeviceName(2, kAudioOutput));
  EXPECT_EQ("", devices().audioDeviceName(3, kAudioOutput));
  EXPECT_EQ("", devices().audioDeviceName(-1, kAudioOutput));
  ASSERT_EQ(3, devices().audioDevicesNumber(kAudioInput));
  EXPECT_EQ("default: Monitor of PulseTest", devices().audioDeviceName(0, kAudioInput));
  EXPECT_GT(IndexOf("Monitor of PulseOther", kAudioInput), 0);

  // A sink that comes is listed.
  ASSERT_TRUE(pulsetest::Pactl({"load-module", "module-null-sink", "sink_name=pulsethird", "sink_properties=device.description=Third"}));
  EXPECT_EQ(4, devices().audioDevicesNumber(kAudioOutput));
  EXPECT_EQ(3, IndexOf("Third", kAudioOutput));
}

TEST_F(LayerAudio, SelectAndChangeWhileRunning) {
  const int other = IndexOf("PulseOther", kAudioOutput);
  ASSERT_GT(other, 0);
  // Selected while stopped: stop, set, init (as the engine does), then start.
  EXPECT_EQ(0, devices().stopAudioDevice(kAudioOutput));
  EXPECT_EQ(0, devices().setAudioDevice(static_cast<int16_t>(other), kAudioOutput));
  EXPECT_EQ(0, devices().initAudioDevice(kAudioOutput));
  // The output test plays on the chosen device.
  ASSERT_TRUE(devices().audioDeviceTestStart(kAudioOutput, sound_));
  EXPECT_TRUE(AudioToneHeardOn("pulseother.monitor"));
  EXPECT_EQ(0, AudioPeakOn("pulsetest.monitor"));
  EXPECT_TRUE(devices().audioDeviceTestStop(kAudioOutput));

  // Indices beyond the list are refused and the choice stays.
  EXPECT_EQ(-1, devices().setAudioDevice(3, kAudioOutput));
  EXPECT_EQ(-1, devices().setAudioDevice(-1, kAudioOutput));
  EXPECT_EQ(-1, devices().changeAudioDevice(3, kAudioOutput));
  EXPECT_EQ(-1, devices().changeAudioDevice(-1, kAudioInput));

  // A running output switched to the first sink goes on running there.
  EXPECT_EQ(0, devices().startAudioDevice(kAudioOutput));
  EXPECT_EQ(0, devices().changeAudioDevice(1, kAudioOutput));
  ASSERT_TRUE(devices().audioDeviceTestStart(kAudioOutput, sound_));
  EXPECT_TRUE(AudioToneHeardOn("pulsetest.monitor"));
  EXPECT_EQ(0, AudioPeakOn("pulseother.monitor"));
  EXPECT_TRUE(devices().audioDeviceTestStop(kAudioOutput));
  EXPECT_EQ(0, devices().stopAudioDevice(kAudioOutput));
}

TEST_F(LayerAudio, VolumeAndMuteKeepWhatWasSet) {
  const struct {
    const char* name;
    int32_t type;
    uint32_t volume;
    bool mute;
  } rows[] = {
      {"speaker low, muted", kAudioOutput, 10, true},
      {"speaker full", kAudioOutput, 255, false},
      {"microphone silent", kAudioInput, 0, false},
      {"microphone half, muted", kAudioInput, 128, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(devices().setAudioDeviceVolume(row.volume, row.type));
    EXPECT_TRUE(devices().setAudioDeviceMute(row.mute, row.type));
    uint32_t volume = 999;
    bool mute = !row.mute;
    EXPECT_TRUE(devices().audioDeviceVolume(&volume, row.type));
    EXPECT_TRUE(devices().audioDeviceMute(&mute, row.type));
    EXPECT_EQ(row.volume, volume);
    EXPECT_EQ(row.mute, mute);
  }
  EXPECT_FALSE(devices().setAudioDeviceVolume(256, kAudioOutput));
  EXPECT_FALSE(devices().audioDeviceVolume(nullptr, kAudioOutput));
  EXPECT_FALSE(devices().audioDeviceMute(nullptr, kAudioInput));
}

TEST_F(LayerAudio, OutputTestPlaysTheSoundUntilStopped) {
  EXPECT_EQ(0, devices().audioDeviceTestPower(kAudioOutput));
  ASSERT_TRUE(devices().audioDeviceTestStart(kAudioOutput, sound_));
  // Half a second of sound, in a loop: heard for longer than it lasts.
  EXPECT_TRUE(AudioToneHeardOn("pulsetest.monitor"));
  EXPECT_TRUE(AudioEventually([&] { return devices().audioDeviceTestPower(kAudioOutput) > kAudioToneAmplitude / 2; }));
  EXPECT_GT(AudioPeakOn("pulsetest.monitor"), kAudioToneAmplitude / 2) << "the sound plays in a loop";
  // The speaker's volume applies to the test.
  ASSERT_TRUE(devices().setAudioDeviceMute(true, kAudioOutput));
  EXPECT_TRUE(AudioEventually([&] { return devices().audioDeviceTestPower(kAudioOutput) == 0; }));
  ASSERT_TRUE(devices().setAudioDeviceMute(false, kAudioOutput));

  EXPECT_TRUE(devices().audioDeviceTestStop(kAudioOutput));
  EXPECT_EQ(0, devices().audioDeviceTestPower(kAudioOutput));
  EXPECT_EQ(0, AudioPeakOn("pulsetest.monitor"));
  EXPECT_FALSE(devices().audioDeviceTestStop(kAudioOutput)) << "no test runs any more";
}

TEST_F(LayerAudio, InputTestMeasuresTheChosenSource) {
  // The default source is the first sink's monitor: it hears the output
  // test played on the default sink.
  ASSERT_TRUE(devices().audioDeviceTestStart(kAudioInput, ""));
  ASSERT_TRUE(devices().audioDeviceTestStart(kAudioOutput, sound_));
  EXPECT_TRUE(AudioEventually([&] { return devices().audioDeviceTestPower(kAudioInput) > kAudioToneAmplitude / 2; }));
  EXPECT_TRUE(devices().audioDeviceTestStop(kAudioOutput));

  // The other sink's monitor, chosen, hears the sound played on that sink.
  const int other_source = IndexOf("Monitor of PulseOther", kAudioInput);
  const int other_sink = IndexOf("PulseOther", kAudioOutput);
  ASSERT_GT(other_source, 0);
  ASSERT_GT(other_sink, 0);
  EXPECT_EQ(0, devices().stopAudioDevice(kAudioInput));
  EXPECT_EQ(0, devices().setAudioDevice(static_cast<int16_t>(other_source), kAudioInput));
  EXPECT_EQ(0, devices().stopAudioDevice(kAudioOutput));
  EXPECT_EQ(0, devices().setAudioDevice(static_cast<int16_t>(other_sink), kAudioOutput));
  ASSERT_TRUE(devices().audioDeviceTestStart(kAudioInput, ""));
  EXPECT_EQ(0, devices().audioDeviceTestPower(kAudioInput));
  ASSERT_TRUE(devices().audioDeviceTestStart(kAudioOutput, sound_));
  EXPECT_TRUE(AudioEventually([&] { return devices().audioDeviceTestPower(kAudioInput) > kAudioToneAmplitude / 2; }));

  EXPECT_TRUE(devices().audioDeviceTestStop(kAudioInput));
  EXPECT_EQ(0, devices().audioDeviceTestPower(kAudioInput));
  EXPECT_TRUE(devices().audioDeviceTestStop(kAudioOutput));
  EXPECT_FALSE(devices().audioDeviceTestStop(kAudioInput));
}

TEST_F(LayerAudio, ModuleEndsAndStartsAgain) {
  ASSERT_TRUE(devices().audioDeviceTestStart(kAudioOutput, sound_));
  ASSERT_TRUE(AudioToneHeardOn("pulsetest.monitor"));
  devices().admTerminate();
  EXPECT_EQ(0, devices().audioDeviceTestPower(kAudioOutput));
  EXPECT_FALSE(devices().audioDeviceTestStop(kAudioOutput)) << "the end of the module ends its test";
  EXPECT_EQ(0, AudioPeakOn("pulsetest.monitor"));
  devices().admInit();
  EXPECT_EQ(3, devices().audioDevicesNumber(kAudioOutput));
  ASSERT_TRUE(devices().audioDeviceTestStart(kAudioOutput, sound_));
  EXPECT_TRUE(AudioToneHeardOn("pulsetest.monitor"));
}

TEST_F(LayerAudio, TestSoundMustBeAPlainFileOfBoundedSize) {
  const std::string link = dir_.path() + "/link.pcm";
  ASSERT_EQ(0, ::symlink(sound_.c_str(), link.c_str()));
  const std::string fifo = dir_.path() + "/fifo.pcm";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  const std::string big = dir_.path() + "/big.pcm";
  {
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::ftruncate(fd, rtcf::AudioDeviceControl::kMaxTestSoundBytes + 1));
    ::close(fd);
  }
  const std::string at_cap = dir_.path() + "/cap.pcm";
  {
    const int fd = ::open(at_cap.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::ftruncate(fd, rtcf::AudioDeviceControl::kMaxTestSoundBytes));
    ::close(fd);
  }
  const std::string empty = dir_.path() + "/empty.pcm";
  AudioWriteFile(empty, "");

  const struct {
    const char* name;
    std::string path;
    bool accepted;
  } rows[] = {
      {"a link to the sound", link, false},
      {"a pipe", fifo, false},
      {"a file above the cap", big, false},
      {"an empty file", empty, false},
      {"a directory", dir_.path(), false},
      {"a file that is not there", dir_.path() + "/none.pcm", false},
      {"no path", "", false},
      {"a file at the cap", at_cap, true},
      {"the sound itself", sound_, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.accepted, devices().audioDeviceTestStart(kAudioOutput, row.path));
    EXPECT_EQ(row.accepted, devices().audioDeviceTestStop(kAudioOutput));
  }
}

TEST_F(LayerAudio, ListenerHearsTheDefaultDevicesChange) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int32_t> heard;
  auto listener = rtcf::AudioDeviceListener::Start([&](int32_t type) {
    std::lock_guard<std::mutex> lock(mutex);
    heard.push_back(type);
    changed.notify_all();
  });
  ASSERT_TRUE(listener);
  const auto wait_for = [&](size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, kAudioWithin, [&] { return heard.size() >= n; });
  };
  // The listener may still be connecting: the change is repeated until heard.
  const std::string sources[] = {"pulseother.monitor", "pulsetest.monitor"};
  for (int i = 0;; ++i) {
    ASSERT_TRUE(pulsetest::Pactl({"set-default-source", sources[i % 2]}));
    std::unique_lock<std::mutex> lock(mutex);
    if (changed.wait_for(lock, 200ms, [&] { return !heard.empty(); })) break;
    ASSERT_LT(i, 100) << "no change heard";
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(std::vector<int32_t>(heard.size(), kAudioInput), heard);
    heard.clear();
  }
  ASSERT_TRUE(pulsetest::Pactl({"set-default-sink", "pulseother"}));
  ASSERT_TRUE(wait_for(1));
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(std::vector<int32_t>{kAudioOutput}, heard);
  }
  listener.reset();
}

TEST(LayerAudioListener, WithoutAServerItWaitsQuietlyAndStops) {
  PulseTestEnv env;
  ASSERT_TRUE(env.ok());
  const size_t threads = zurtest::ThreadCount();
  bool called = false;
  auto listener = rtcf::AudioDeviceListener::Start([&called](int32_t) { called = true; });
  ASSERT_TRUE(listener);
  EXPECT_TRUE(zurtest::WaitThreadCount(threads + 1));
  listener.reset();
  EXPECT_FALSE(called);
  EXPECT_TRUE(zurtest::WaitThreadCount(threads)) << zurtest::ThreadCount() << " threads, " << threads << " before";
}

// The library of this system is built with its null dump factory (no
// protobuf): it refuses every dump. The layer reports that, and the
// descriptor it was given is closed all the same (here: the pipe's reader
// sees its end).
TEST_F(LayerAudio, AecDumpRefusedByTheLibraryClosesTheDescriptor) {
  int fds[2];
  ASSERT_EQ(0, ::pipe2(fds, O_CLOEXEC | O_NONBLOCK));
  EXPECT_FALSE(factory_->startAecDump(fds[1], -1));
  char byte = 0;
  EXPECT_EQ(0, ::read(fds[0], &byte, 1)) << "the writer's end is still open";
  ::close(fds[0]);
  factory_->stopAecDump();
  EXPECT_FALSE(factory_->startAecDump(-1, -1));
}

}  // namespace
