// The sounds: the synthetic ring and message tones as WAV, the WAV reader,
// the one player (a second sound stops the first, stop with nothing playing
// does nothing, an unknown sound only logs), and the ring on a real private
// PulseAudio server.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/ndaudioutil.h"
#include "base/orbviewcontroller.h"
#include "pulse_server_fixture.h"
#include "shell/ringplayer.h"
#include "shell/wavfile.h"
#include "shell_fixture.h"

namespace shell_ring_test {

using namespace std::chrono_literals;
using orbui::NDAudioUtil;
using orbui::ShellSoundPlayer;
using orbui::SoundClip;

// The output's calls, in order.
class RecordingOutput : public orbui::SoundOutput {
 public:
  bool start(std::shared_ptr<const SoundClip> clip, bool loop) override {
    calls.push_back("start " + clip->name + (loop ? " loop" : " once"));
    last = std::move(clip);
    return opens;
  }
  void stop() override { calls.push_back("stop"); }
  bool playToEnd(const SoundClip& clip) override {
    calls.push_back("playToEnd " + clip.name);
    return opens;
  }
  std::vector<std::string> calls;
  std::shared_ptr<const SoundClip> last;
  bool opens = true;
};

NDAudioUtil& Player() { return *orbui::OrbViewController::shareInstance<NDAudioUtil>(); }

class ShellRingTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    shelltest::ShellTest::SetUp();
    ShellSoundPlayer::setOutput(output_);
  }
  void TearDown() override {
    Player().stopPlaySound();
    ShellSoundPlayer::setOutput(nullptr);
    NDAudioUtil::setPlayerFactory(nullptr);
    shelltest::ShellTest::TearDown();
  }
  std::shared_ptr<RecordingOutput> output_ = std::make_shared<RecordingOutput>();
};

TEST_F(ShellRingTest, TheRingLoopsASecondSoundStopsItAndStopIsHarmlessWhenQuiet) {
  NDAudioUtil& player = Player();
  player.stopPlaySound();
  EXPECT_TRUE(output_->calls.empty());

  player.playSound(QStringLiteral("Outgoingring"), QStringLiteral("wav"), true);
  EXPECT_TRUE(player.isPlaying());
  ASSERT_NE(output_->last, nullptr);
  // One second of tone and two of quiet at 16 kHz, mono.
  EXPECT_EQ(output_->last->rate, 16000u);
  EXPECT_EQ(output_->last->samples.size(), 48000u);
  EXPECT_GT(orbui::readWav(*orbui::soundResourceWav("Outgoingring", "wav"))->samples[8000], -32768);

  player.playSound(QStringLiteral("Sms"), QStringLiteral("wav"), false);
  player.stopPlaySound();
  player.stopPlaySound();
  EXPECT_EQ(output_->calls,
            (std::vector<std::string>{"start Outgoingring loop", "stop", "start Sms once", "stop"}));
  EXPECT_FALSE(player.isPlaying());
}

TEST_F(ShellRingTest, AnUnknownSoundOrAnOutputThatWillNotOpenOnlyLogs) {
  NDAudioUtil& player = Player();
  // No such resource: no player (the sound player logs it), nothing output.
  player.playSound(QStringLiteral("Outgoingring"), QStringLiteral("mp3"), true);
  EXPECT_FALSE(player.isPlaying());
  player.playSound(QStringLiteral("Nothing"), QStringLiteral("wav"), false);
  EXPECT_FALSE(player.isPlaying());
  EXPECT_TRUE(output_->calls.empty());

  output_->opens = false;
  player.playSound(QStringLiteral("Outgoingring"), QStringLiteral("wav"), true);
  EXPECT_EQ(LogCount("playAudio error"), 1);
  player.stopPlaySound();
  // Nothing played: nothing to stop on the output.
  EXPECT_EQ(output_->calls, (std::vector<std::string>{"start Outgoingring loop"}));
}

TEST(ShellWavTest, ClipsGoThroughTheirWavAndBadFilesAreRefused) {
  SoundClip clip;
  clip.name = "x";
  clip.rate = 22050;
  clip.channels = 2;
  clip.samples = {0, 1, -1, 32767, -32768, 5};
  const std::string wav = orbui::wavBytesOf(clip);
  const std::optional<SoundClip> back = orbui::readWav(wav);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->rate, 22050u);
  EXPECT_EQ(back->channels, 2);
  EXPECT_EQ(back->samples, clip.samples);

  auto patched = [&](size_t at, uint16_t value) {
    std::string b = wav;
    b[at] = static_cast<char>(value & 0xff);
    b[at + 1] = static_cast<char>(value >> 8);
    return b;
  };
  auto withRate = [&](uint32_t rate) {
    std::string b = wav;
    for (int i = 0; i < 4; ++i) b[24 + i] = static_cast<char>((rate >> (8 * i)) & 0xff);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case bad[] = {
      {"empty", ""},
      {"not RIFF", "RIFX" + wav.substr(4)},
      {"float samples", patched(20, 3)},
      {"three channels", patched(22, 3)},
      {"8-bit samples", patched(34, 8)},
      {"a rate of 96 kHz", withRate(96000)},
      {"a rate of 4 kHz", withRate(4000)},
      {"cut inside the data", wav.substr(0, wav.size() - 3)},
      {"data before the format", wav.substr(0, 12) + wav.substr(36)},
  };
  for (const Case& c : bad) EXPECT_FALSE(orbui::readWav(c.bytes).has_value()) << c.what;
}

class ShellPulseTest : public shelltest::ShellTest {
 protected:
  void TearDown() override {
    Player().stopPlaySound();
    ShellSoundPlayer::setOutput(nullptr);
    NDAudioUtil::setPlayerFactory(nullptr);
    shelltest::ShellTest::TearDown();
  }
  pulsetest::PulseTestEnv env_;
};

TEST_F(ShellPulseTest, TheRingPlaysOnTheSoundServerUntilItIsStopped) {
  ASSERT_TRUE(env_.ok());
  pulsetest::PulseServer server(env_);
  ASSERT_TRUE(server.Start({{"orbring", "OrbRing"}}));
  ShellSoundPlayer::setOutput(std::make_shared<orbui::PulseSoundOutput>());

  Player().playSound(QStringLiteral("Outgoingring"), QStringLiteral("wav"), true);
  EXPECT_TRUE(Player().isPlaying());
  EXPECT_TRUE(pulsetest::WaitPlaybackStreams(1, 10s));
  // The ring's tone reaches the sink.
  EXPECT_TRUE(pulsetest::RecordSource("orbring.monitor", 10s, [](const std::vector<int16_t>& s) {
    return pulsetest::Peak(s.data(), s.size()) > 4000;
  }));

  Player().stopPlaySound();
  EXPECT_TRUE(pulsetest::WaitPlaybackStreams(0, 10s));
  EXPECT_EQ(LogCount("playAudio error"), 0);
}

TEST_F(ShellPulseTest, WithoutASoundServerTheRingOnlyLogs) {
  ASSERT_TRUE(env_.ok());
  env_.UseServer("unix:" + env_.dir() + "/nobody_here");
  auto output = std::make_shared<orbui::PulseSoundOutput>();
  ShellSoundPlayer::setOutput(output);
  Player().playSound(QStringLiteral("Outgoingring"), QStringLiteral("wav"), true);
  // The stream is opened on the sound's own thread.
  EXPECT_TRUE(waitFor([&] { return !output->streaming(); }, 10'000));
  EXPECT_EQ(LogCount("playAudio error"), 1);
}

// The ring is stopped (and replaced) the moment the window asks, at its
// start too, when the sound server has just taken the first second of it
// ahead; the server's stream goes a moment later, on the sound's thread.
TEST_F(ShellPulseTest, TheRingStopsWithoutTheWindowWaitingForTheSoundServer) {
  ASSERT_TRUE(env_.ok());
  pulsetest::PulseServer server(env_);
  ASSERT_TRUE(server.Start({{"orbring", "OrbRing"}}));
  auto output = std::make_shared<orbui::PulseSoundOutput>();
  ShellSoundPlayer::setOutput(output);
  using Clock = std::chrono::steady_clock;
  auto msSince = [](Clock::time_point from) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
  };

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Player().playSound(QStringLiteral("Outgoingring"), QStringLiteral("wav"), true);
    ASSERT_TRUE(pulsetest::WaitPlaybackStreams(1, 10s));
    // A second ring in place of the first, then the stop, as the calling
    // window does them.
    Clock::time_point asked = Clock::now();
    Player().playSound(QStringLiteral("Outgoingring"), QStringLiteral("wav"), true);
    const int64_t replaceMs = msSince(asked);
    asked = Clock::now();
    Player().stopPlaySound();
    const int64_t stopMs = msSince(asked);
    std::printf("ring replaced in %lld ms, stopped in %lld ms\n", static_cast<long long>(replaceMs),
                static_cast<long long>(stopMs));
    EXPECT_LT(replaceMs, 50);
    EXPECT_LT(stopMs, 50);
    EXPECT_FALSE(Player().isPlaying());
    // The output lets go of both streams, and the server has none left.
    ASSERT_TRUE(waitFor([&] { return !output->streaming(); }, 10'000));
    EXPECT_TRUE(pulsetest::WaitPlaybackStreams(0, 10s));
  }
  EXPECT_EQ(LogCount("playAudio error"), 0);
}

}  // namespace shell_ring_test
