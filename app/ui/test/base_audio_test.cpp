// The sound player over its port: one sound at a time, a failed open logged.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ndaudioutil.h"
#include "gui_fixture.h"

namespace {

using orbui::NDAudioPlayer;
using orbui::NDAudioUtil;

// All probe players write to one list, so the order of events between two players can be checked,
// not just the order within one.
struct BaseAudioLog {
  std::vector<std::string> events;
};

// Borrows the log, which must outlive the player because stop() writes to it.
class BaseAudioProbePlayer : public NDAudioPlayer {
 public:
  BaseAudioProbePlayer(BaseAudioLog* log, std::string name) : log_(log), name_(std::move(name)) {}
  void play() override { log_->events.push_back("play " + name_); }
  void stop() override { log_->events.push_back("stop " + name_); }

 private:
  BaseAudioLog* log_;
  std::string name_;
};

class BaseAudioTest : public orbuitest::PlainGuiTest {
 protected:
  // The factory captures the fixture, so it may stay installed only while the fixture lives. It
  // names a sound like "Outgoingring.wav loop" and returns null for "Missing", which plays the
  // part of a failed open.
  void SetUp() override {
    orbuitest::PlainGuiTest::SetUp();
    NDAudioUtil::setPlayerFactory([this](const QString& name, const QString& type, bool loop)
                                      -> std::unique_ptr<NDAudioPlayer> {
      if (name == QLatin1String("Missing")) return nullptr;
      return std::make_unique<BaseAudioProbePlayer>(
          &log, (name + QLatin1Char('.') + type + (loop ? QStringLiteral(" loop") : QString())).toStdString());
    });
    audio = orbui::OrbViewController::shareInstance<NDAudioUtil>();
  }
  // Stopping comes first, while the log can still take the event; then the factory that points at
  // this fixture is removed.
  void TearDown() override {
    audio->stopPlaySound();
    NDAudioUtil::setPlayerFactory(nullptr);
    orbuitest::PlainGuiTest::TearDown();
  }
  BaseAudioLog log;
  NDAudioUtil* audio = nullptr;
};

// The old sound's stop must come before the new one's play, so the two never overlap.
TEST_F(BaseAudioTest, ASecondSoundStopsTheLoopingOne) {
  audio->playSound(QStringLiteral("Outgoingring"), QStringLiteral("wav"), true);
  audio->playSound(QStringLiteral("Sms"), QStringLiteral("wav"), false);
  EXPECT_EQ(log.events, (std::vector<std::string>{"play Outgoingring.wav loop", "stop Outgoingring.wav loop",
                                                   "play Sms.wav"}));
  EXPECT_TRUE(audio->isPlaying());
  audio->stopPlaySound();
  EXPECT_FALSE(audio->isPlaying());
}

// The looping sound is started so that the failed open has something to replace: it is stopped all
// the same, and nothing plays afterwards.
TEST_F(BaseAudioTest, StopWithNothingPlayingAndAFailedOpen) {
  audio->stopPlaySound();
  EXPECT_TRUE(log.events.empty());
  audio->playSound(QStringLiteral("Outgoingring"), QStringLiteral("wav"), true);
  testing::internal::CaptureStderr();
  audio->playSound(QStringLiteral("Missing"), QStringLiteral("wav"), false);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("playAudio error"), std::string::npos) << err;
  EXPECT_FALSE(audio->isPlaying());
  EXPECT_EQ(log.events.back(), "stop Outgoingring.wav loop");
}

}  // namespace
