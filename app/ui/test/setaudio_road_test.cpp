// The audio settings page over the real media bridge: the bridge program as
// the desktop's child (BridgeProcess), the desktop's facade bound to it, a
// private PulseAudio server of null sinks. The page lists the server's
// devices, chooses one, and runs the two tests: the speaker test plays the
// sound made at build time ("AudioTest_32.pcm", which the bridge must
// accept) and its meter readings, sent from the facade's event thread, move
// the speaker's bar; the microphone's start stops it.

#include <QComboBox>
#include <QPushButton>

#include <chrono>

#include "bridge_road_fixture.h"
#include "settings/audiosettingviewcontroller.h"

namespace setaudioroadtest {

using namespace std::chrono_literals;
using orbui::AudioSettingViewController;

class SetAudioRoadTest : public bridgeroadfixture::BridgeRoadTest {
 protected:
  SetAudioRoadTest() : BridgeRoadTest("setaudioroad") {}

  void SetUp() override {
    orbuitest::PlainGuiTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(StartBridge({{"setaudioone", "SetAudioOne"}, {"setaudiotwo", "SetAudioTwo"}}));
    // The bridge pushes its device lists after its start.
    ASSERT_TRUE(waitFor([] { return Facade().audioDevicesNumber(1) >= 2; }, 20'000));
    ShowAudioPage();
    drain();
  }

  void TearDown() override {
    ReleaseAudioPage();
    StopBridge();
    drain();
    orbuitest::PlainGuiTest::TearDown();
  }

  QComboBox* Speakers() { return page_->findChild<QComboBox*>("speakerDevicePopUpButton"); }
  QPushButton* SpeakerCheck() { return page_->findChild<QPushButton*>("speakerCheckButton"); }
  QPushButton* MicCheck() { return page_->findChild<QPushButton*>("microphoneCheckButton"); }

};

TEST_F(SetAudioRoadTest, TheSpeakerTestPlaysTheBuiltSoundOnTheChosenDeviceAndItsLevelMovesTheBar) {
  page_->initAudioSettingViewController();
  drain();
  const int outputs = Facade().audioDevicesNumber(1);
  ASSERT_GE(outputs, 2);
  ASSERT_EQ(Speakers()->count(), outputs);
  EXPECT_TRUE(Speakers()->isEnabled());
  EXPECT_TRUE(SpeakerCheck()->isEnabled());
  EXPECT_GE(page_->audioOutputDeviceSelectedItemIndex(), 0);

  // Another speaker chosen: the bridge's device in use follows.
  const int other = page_->audioOutputDeviceSelectedItemIndex() == 0 ? 1 : 0;
  Speakers()->setCurrentIndex(other);
  Q_EMIT Speakers()->activated(other);
  drain();
  EXPECT_EQ(page_->audioOutputDeviceSelectedItemIndex(), other);
  EXPECT_EQ(Facade().audioDeviceIndexWithType(1), other);

  // The speaker test: the bridge takes the sound file, its readings move the bar.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(orbuitest::clickWidget(SpeakerCheck()));
  drain();
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(console.find("扬声器检测失败"), std::string::npos);
  EXPECT_TRUE(page_->isAudioOutputDeviceTest());
  EXPECT_EQ(SpeakerCheck()->text(), QStringLiteral("停止"));
  EXPECT_TRUE(waitFor([&] { return page_->speakerImageWidthConstraint() > 0; }, 20'000));

  // The microphone's start stops it: its bar goes to 0 and stays there.
  ASSERT_TRUE(orbuitest::clickWidget(MicCheck()));
  drain();
  EXPECT_FALSE(page_->isAudioOutputDeviceTest());
  EXPECT_TRUE(page_->isAudioInputDeviceTest());
  EXPECT_EQ(page_->speakerImageWidthConstraint(), 0);
  EXPECT_EQ(SpeakerCheck()->text(), QStringLiteral("检测"));
  ASSERT_TRUE(orbuitest::clickWidget(MicCheck()));
  drain();
  EXPECT_FALSE(page_->isAudioInputDeviceTest());
  EXPECT_EQ(page_->microphoneImageWidthConstraint(), 0);
}

}  // namespace setaudioroadtest
