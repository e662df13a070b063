// The facade's audio settings against a private PulseAudio server with null
// sinks: the device test through the engine and the layer reaches the meter's
// delegate on the driven clock with the level of what plays, and a change of
// the server's default source (or sink) reaches the delegate.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "pulse_server_fixture.h"
#include "mtrtcmp_fixture.h"
#include "rtchelper.h"
#include "webrtchelper.h"
#include "zur/clock.h"
#include "zurtest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using mtrtcmp::RtcHelper;

constexpr auto kFacadeDeviceWait = 20s;

class FacadeDeviceDelegate : public mtrtcmp::RtcAudioDeviceTestDelegate {
 public:
  void receiveAudioPower(RtcHelper&, double level, int32_t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    levels_.push_back(level);
    changed_.notify_all();
  }
  void audioDeviceChangedWithType(RtcHelper&, int32_t type) override {
    std::lock_guard<std::mutex> lock(mutex_);
    changes_.push_back(type);
    changed_.notify_all();
  }
  bool WaitLevels(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kFacadeDeviceWait, [&] { return levels_.size() >= n; });
  }
  bool WaitChange(std::chrono::milliseconds within) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, within, [&] { return !changes_.empty(); });
  }
  std::vector<double> Levels() {
    std::lock_guard<std::mutex> lock(mutex_);
    return levels_;
  }
  std::vector<int32_t> TakeChanges() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(changes_, {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<double> levels_;
  std::vector<int32_t> changes_;
};

class FacadeDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start({{"pulsetest", "PulseTest"}, {"pulseother", "PulseOther"}}));
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kPulse);
    mtrtcmp::WebRTCHelper::resetForTesting();
    RtcHelper::resetForTesting();
    helper_ = RtcHelper::sharedInstance();
    ASSERT_TRUE(helper_);
    helper_->setAudioDeviceTestDelegate(&delegate_);
  }
  void TearDown() override {
    if (helper_) {
      helper_->audioDeviceTestStop(0);
      helper_->audioDeviceTestStop(1);
    }
    helper_.reset();
    RtcHelper::resetForTesting();
    mtrtcmp::WebRTCHelper::resetForTesting();
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
  }

  pulsetest::PulseTestEnv env_;
  pulsetest::PulseServer server_{env_};
  FacadeDeviceDelegate delegate_;
  std::shared_ptr<RtcHelper> helper_;
};

TEST_F(FacadeDevice, DefaultDeviceChangeReachesTheDelegate) {
  mtrtcmptest::BridgeLog log;
  // The listener may still be connecting: the change is repeated until heard.
  const char* sources[] = {"pulseother.monitor", "pulsetest.monitor"};
  for (int i = 0;; ++i) {
    ASSERT_TRUE(pulsetest::Pactl({"set-default-source", sources[i % 2]}));
    if (delegate_.WaitChange(200ms)) break;
    ASSERT_LT(i, 100) << "no change heard";
  }
  const std::vector<int32_t> changes = delegate_.TakeChanges();
  EXPECT_EQ(std::vector<int32_t>(changes.size(), 0), changes);
  EXPECT_GE(log.CountLines("audioDeviceChangedWithType isInput:1,isOutput:0"), 1u);

  ASSERT_TRUE(pulsetest::Pactl({"set-default-sink", "pulseother"}));
  ASSERT_TRUE(delegate_.WaitChange(kFacadeDeviceWait));
  EXPECT_EQ(std::vector<int32_t>{1}, delegate_.TakeChanges());

  // Once the facade is gone, nothing more is reported.
  RtcHelper::destroyInstance();
  helper_.reset();
  ASSERT_TRUE(pulsetest::Pactl({"set-default-source", "pulseother.monitor"}));
  ASSERT_TRUE(pulsetest::Pactl({"set-default-source", "pulsetest.monitor"}));
  EXPECT_FALSE(delegate_.WaitChange(300ms));
}

TEST_F(FacadeDevice, InputTestMeterReadsWhatThePlayingOutputTestPlays) {
  // A 440 Hz tone at 8000 played by the output test on the default sink;
  // the input test measures the default source, that sink's monitor.
  zurtest::TempDir dir("facadedevice");
  const std::string sound = dir.path() + "/tone.pcm";
  {
    std::ofstream out(sound, std::ios::binary);
    for (int i = 0; i < 48000 / 2; ++i) {
      const auto v = static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2.0 * M_PI * 440.0 * i / 48000.0)));
      out.put(static_cast<char>(v & 0xff));
      out.put(static_cast<char>(v >> 8));
    }
  }
  ZurManualClock clock;
  ASSERT_TRUE(helper_->audioDeviceTestStart(1, sound));
  ASSERT_TRUE(helper_->audioDeviceTestStart(0, ""));
  EXPECT_EQ(0, helper_->testedAudioDeviceType());
  // Readings until one hears the tone (the streams take a moment to start).
  clock.Advance(1000);
  for (size_t n = 1;; ++n) {
    ASSERT_TRUE(delegate_.WaitLevels(n));
    if (delegate_.Levels().back() > 4000) break;
    ASSERT_LT(n, 200u) << "the meter never heard the tone";
    // Real time for the audio, platform time for the meter.
    ASSERT_TRUE(pulsetest::RecordSource("pulsetest.monitor", kFacadeDeviceWait,
                                        [](const std::vector<int16_t>& s) { return s.size() >= 480; }));
    clock.Advance(300);
  }
  EXPECT_TRUE(helper_->audioDeviceTestStop(0));
  EXPECT_FALSE(helper_->isAudioDeviceTestMetering());
  EXPECT_EQ(0, helper_->audioDeviceTestPower(0));
  EXPECT_TRUE(helper_->audioDeviceTestStop(1));
}

}  // namespace
