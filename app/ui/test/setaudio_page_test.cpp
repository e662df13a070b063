// The audio settings page over a stand-in of the media bridge's devices (every
// command recorded in order): the lists and their looks, the device applied
// (outside and inside a meeting), the choice in the pop-ups, the volumes, the
// two tests (one at a time), the level bars (level x 257 / 128, readings from
// the bridge's own thread), the device changes, the page's emptying, and the
// speaker test's sound made at build time.

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/ndcontrols.h"
#include "gui_fixture.h"
#include "orb/orbmodel.h"
#include "rtcdevices_double.h"
#include "settings/audiosettingviewcontroller.h"

namespace setaudiopagetest {

using orbui::AudioSettingViewController;

// The texts the page is expected to show: the only entry of a list without devices, then a test
// button's caption while idle and while its test runs.
constexpr const char* kSetAudioNoDevice = "未检测到设备";
constexpr const char* kSetAudioCheck = "检测";
constexpr const char* kSetAudioStop = "停止";

// The devices' stand-in with the calls the page makes outside a meeting and
// the device tests.
class SetAudioDevices : public orbuitest::RtcDevicesDouble {
 public:
  // The flags below choose which bridge calls fail, so a test can refuse one step and leave the
  // others working. Device type 0 is the microphone and 1 the speaker throughout.
  bool setSucceeds = true;      // setAudioDevice (a listed index)
  bool acceptAnyIndex = false;  // setAudioDevice also for an index not listed
  bool testStartSucceeds = true;
  bool volumeReadFails[2] = {false, false};
  // Name reads are counted here and not put into calls. An unchanged count proves that the page
  // did not rebuild its lists.
  int nameReads = 0;

  std::string audioDeviceName(int16_t index, int32_t type) override {
    ++nameReads;
    return RtcDevicesDouble::audioDeviceName(index, type);
  }
  bool setAudioDevice(int16_t index, int32_t type) override {
    // Recorded before the outcome is decided, so a refused attempt still appears in calls.
    calls.push_back("setAudioDevice " + std::to_string(index) + " " + std::to_string(type));
    const size_t n = (type == 0 ? inputs : outputs).size();
    const bool listed = index >= 0 && static_cast<size_t>(index) < n;
    // With two inputs, index 1 is accepted and index 2 refused unless acceptAnyIndex is set. A
    // refusal leaves the stored index as it was, and setSucceeds = false refuses even a listed
    // device.
    if (!setSucceeds || (!listed && !acceptAnyIndex)) return false;
    (type == 0 ? inputIndex : outputIndex) = index;
    return true;
  }
  bool audioDeviceVolume(uint32_t* v, int32_t type) override {
    // The type is checked before it indexes the two-element array. Any other type goes straight to
    // the base class.
    if ((type == 0 || type == 1) && volumeReadFails[type]) return false;
    return RtcDevicesDouble::audioDeviceVolume(v, type);
  }
  bool audioDeviceTestStart(int32_t type, const std::string& soundPath) override {
    // The path comes last, after a space. The microphone's test has none, so its entry ends in
    // that space: "audioDeviceTestStart 0 ".
    calls.push_back("audioDeviceTestStart " + std::to_string(type) + " " + soundPath);
    return testStartSucceeds;
  }
  bool audioDeviceTestStop(int32_t type) override {
    calls.push_back("audioDeviceTestStop " + std::to_string(type));
    return true;
  }
};

// Puts the page alone in a plain host widget, over devices that the test controls. Commands are
// compared as text in the order they were made, and drain() runs the queued events before a result
// is read.
class SetAudioPageTest : public orbuitest::PlainGuiTest {
 protected:
  void SetUp() override {
    orbuitest::PlainGuiTest::SetUp();
    if (HasFatalFailure()) return;
    // The lists differ in length and the volumes in value, so a mix-up of microphone and speaker
    // cannot go unnoticed.
    devices_.inputs = {"Built-in Microphone", "USB Headset Microphone"};
    devices_.outputs = {"Built-in Speaker", "USB Headset", "HDMI Output"};
    devices_.volume[0] = 180;
    devices_.volume[1] = 90;
    host_ = std::make_unique<QWidget>();
    host_->resize(504, 430);
    page_ = orbui::OrbViewController::newInstance<AudioSettingViewController>();
    page_->setParent(host_.get());
    host_->show();
    drain();
  }

  void TearDown() override {
    // The meeting flag is shared by the whole process. Left on, it would make later tests switch
    // devices instead of setting them.
    orb::OrbModel::setIsInMeeting(false);
    // Null when SetUp stopped early or when the test deleted the page itself.
    if (page_ != nullptr) {
      page_->clearViewController();
      // Taken out of the host before the host is destroyed, since Qt would otherwise delete the
      // page with its parent.
      page_->setParent(nullptr);
    }
    host_.reset();
    drain();
    orbuitest::PlainGuiTest::TearDown();
  }

  QComboBox* MicPopUp() { return page_->findChild<QComboBox*>("microphoneDevicePopUpButton"); }
  QComboBox* SpeakerPopUp() { return page_->findChild<QComboBox*>("speakerDevicePopUpButton"); }
  QPushButton* MicCheck() { return page_->findChild<QPushButton*>("microphoneCheckButton"); }
  QPushButton* SpeakerCheck() { return page_->findChild<QPushButton*>("speakerCheckButton"); }
  orbui::MySliderCell* MicSlider() { return page_->findChild<orbui::MySliderCell*>("microphoneSlider"); }
  orbui::MySliderCell* SpeakerSlider() { return page_->findChild<orbui::MySliderCell*>("speakerSlider"); }
  static QStringList Items(QComboBox* popUp) {
    QStringList items;
    for (int i = 0; i < popUp->count(); ++i) items << popUp->itemText(i);
    return items;
  }
  // The calls made since the last look.
  std::vector<std::string> NewCalls() {
    // Copies what was recorded after the last look and then moves the mark to the end, so a call
    // is returned once only. The recorded list must not be shortened in between, or seen_ would
    // point past its end.
    std::vector<std::string> made(devices_.calls.begin() + static_cast<long>(seen_), devices_.calls.end());
    seen_ = devices_.calls.size();
    return made;
  }
  void Fill() {
    // Filling applies both devices. Those calls are thrown away afterwards, so a test sees just
    // what its own steps cause.
    page_->initAudioSettingViewController();
    drain();
    (void)NewCalls();
  }
  void Choose(QComboBox* popUp, int index) {
    popUp->setCurrentIndex(index);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex(), so
    // the signal is sent by hand.
    Q_EMIT popUp->activated(index);
    drain();
  }
  // The user's press of a test button.
  void Press(QPushButton* button) {
    // A failed ASSERT leaves only this helper, not the calling test, which runs on with the
    // failure recorded.
    ASSERT_TRUE(orbuitest::clickWidget(button));
    drain();
  }
  // A level reading as the bridge sends it: from its own event thread.
  void PowerFromBridge(double power, int32_t type) {
    // The join makes sure the reading was delivered before drain() runs. The page has to hand it
    // over to the GUI thread, because widgets may not be touched from this one.
    std::thread bridge([this, power, type] { devices_.delegate->receiveAudioPower(devices_, power, type); });
    bridge.join();
    drain();
  }
  std::string SoundPath() const { return AudioSettingViewController::audioTestSoundPath().toStdString(); }

  // Declared before the host, so the devices are destroyed after it.
  SetAudioDevices devices_;
  std::unique_ptr<QWidget> host_;
  AudioSettingViewController* page_ = nullptr;
  // How many entries of devices_.calls NewCalls() has already returned.
  size_t seen_ = 0;
};

// ---- filling

TEST_F(SetAudioPageTest, FillsBothListsAppliesTheBridgesDevicesAndShowsTheirVolumes) {
  devices_.inputIndex = 1;
  devices_.outputIndex = 2;
  // The page's log goes to stderr. It is captured only around the fill, so the log checks below
  // cannot match lines from SetUp.
  testing::internal::CaptureStderr();
  page_->initAudioSettingViewController();
  drain();
  const std::string console = testing::internal::GetCapturedStderr();

  EXPECT_EQ(Items(MicPopUp()), QStringList({"Built-in Microphone", "USB Headset Microphone"}));
  EXPECT_EQ(Items(SpeakerPopUp()), QStringList({"Built-in Speaker", "USB Headset", "HDMI Output"}));
  EXPECT_EQ(MicPopUp()->currentIndex(), 1);
  EXPECT_EQ(SpeakerPopUp()->currentIndex(), 2);
  EXPECT_EQ(page_->audioInputDeviceSelectedItemIndex(), 1);
  EXPECT_EQ(page_->audioOutputDeviceSelectedItemIndex(), 2);
  // Outside a meeting the device is set, not switched; the volumes are only read.
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{"setAudioDevice 1 0", "setAudioDevice 2 1"}));
  EXPECT_EQ(MicSlider()->minimum(), 0);
  EXPECT_EQ(MicSlider()->maximum(), 255);
  EXPECT_EQ(SpeakerSlider()->maximum(), 255);
  EXPECT_EQ(MicSlider()->value(), 180);
  EXPECT_EQ(SpeakerSlider()->value(), 90);
  for (QWidget* w :
       std::vector<QWidget*>{MicPopUp(), MicCheck(), MicSlider(), SpeakerPopUp(), SpeakerCheck(), SpeakerSlider()}) {
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  }
  EXPECT_EQ(MicCheck()->text(), QString::fromUtf8(kSetAudioCheck));
  EXPECT_FALSE(MicSlider()->isMeetingSlider());
  EXPECT_EQ(devices_.delegate, page_);
  EXPECT_TRUE(page_->isInitAudioSetting());
  EXPECT_NE(console.find("initAudioSettingViewController audioInputDeviceNumber = 2"), std::string::npos);
  EXPECT_NE(console.find("initAudioSettingViewController AudioOutputDevice index>=0&&index<audioOutputDeviceNumber"),
            std::string::npos);
  EXPECT_NE(console.find("displayMicrophoneDevice IsInMeeting == NO result = 1"), std::string::npos);
  EXPECT_NE(console.find("displaySpeakerDevice audioOutputDeviceVolume = 90"), std::string::npos);

  // Selected again while filled: only the delegate and the sliders' look.
  devices_.setAudioDeviceTestDelegate(nullptr);
  const int reads = devices_.nameReads;
  page_->initAudioSettingViewController();
  drain();
  EXPECT_TRUE(NewCalls().empty());
  EXPECT_EQ(devices_.nameReads, reads);
  EXPECT_EQ(devices_.delegate, page_);
}

TEST_F(SetAudioPageTest, DuringAMeetingTheDeviceIsSwitchedNotSet) {
  // The flag has to be set before the fill, which is when the page decides between setting and
  // switching a device.
  orb::OrbModel::setIsInMeeting(true);
  page_->initAudioSettingViewController();
  drain();
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{"changeAudioDevice 0 0", "changeAudioDevice 0 1"}));
}

TEST_F(SetAudioPageTest, AStoredIndexOutsideTheListOrNegativeAppliesDeviceZero) {
  struct Row {
    int16_t stored;
    const char* log;
  };
  // -1 is negative, 2 is the first index past the two inputs, and 7 lies well beyond them. All
  // three end at device 0.
  for (const Row& row : {Row{-1, "initAudioSettingViewController AudioInputDevice others"},
                         Row{2, "initAudioSettingViewController AudioInputDevice others"},
                         Row{7, "initAudioSettingViewController AudioInputDevice others result = 1"}}) {
    SCOPED_TRACE(row.stored);
    // The page has to be emptied first. While it is filled, the next call only renews the delegate
    // and the sliders' look and would not read the new index.
    page_->clearViewController();
    devices_.inputIndex = row.stored;
    (void)NewCalls();
    testing::internal::CaptureStderr();
    page_->initAudioSettingViewController();
    drain();
    const std::string console = testing::internal::GetCapturedStderr();
    const std::vector<std::string> calls = NewCalls();
    // The first entry is read next, and that is only allowed if there is one.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "setAudioDevice 0 0");
    EXPECT_EQ(page_->audioInputDeviceSelectedItemIndex(), 0);
    EXPECT_EQ(MicPopUp()->currentIndex(), 0);
    EXPECT_NE(console.find(row.log), std::string::npos);
  }
}

TEST_F(SetAudioPageTest, NoMicrophoneListsThePlaceholderWithTheRowDisabledButItsTestButtonEnabled) {
  devices_.inputs.clear();
  // A bridge that takes device 0 even without one: the test button stays enabled.
  devices_.acceptAnyIndex = true;
  page_->initAudioSettingViewController();
  drain();
  EXPECT_EQ(Items(MicPopUp()), QStringList({QString::fromUtf8(kSetAudioNoDevice)}));
  EXPECT_EQ(page_->audioInputDevicesArray(), QStringList({QString::fromUtf8(kSetAudioNoDevice)}));
  EXPECT_FALSE(MicPopUp()->isEnabled());
  EXPECT_FALSE(MicSlider()->isEnabled());
  // The button follows the result of applying device 0, not the length of the list. The pop-up and
  // the slider do follow the list.
  EXPECT_TRUE(MicCheck()->isEnabled());
  EXPECT_EQ(page_->findChild<QWidget*>("microphoneDeviceArrowView")->property("imageName").toString(),
            QStringLiteral("下拉小三角白底-disabled"));
  EXPECT_EQ(page_->findChild<QWidget*>("speakerDeviceArrowView")->property("imageName").toString(),
            QStringLiteral("下拉小三角-normal"));

  // Applying device 0 fails: only then is the test button disabled.
  page_->clearViewController();
  devices_.acceptAnyIndex = false;
  testing::internal::CaptureStderr();
  page_->initAudioSettingViewController();
  drain();
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(MicCheck()->isEnabled());
  EXPECT_EQ(MicSlider()->value(), 0);
  // With no device applied, the selection stays at -1, the value of an emptied page, although the
  // pop-up shows the placeholder.
  EXPECT_EQ(page_->audioInputDeviceSelectedItemIndex(), -1);
  EXPECT_NE(console.find("initAudioSettingViewController displayMicrophoneDevice 0 failed"), std::string::npos);
  EXPECT_TRUE(SpeakerCheck()->isEnabled());
}

TEST_F(SetAudioPageTest, AListTheBridgeCannotCountLeavesTheRowsUnchanged) {
  // A failed count is not the same as a count of zero: the lists stay empty without the
  // placeholder, no device is applied, and the page still counts as filled.
  devices_.countFails = true;
  page_->initAudioSettingViewController();
  drain();
  EXPECT_TRUE(NewCalls().empty());
  EXPECT_EQ(MicPopUp()->count(), 0);
  EXPECT_EQ(page_->audioInputDeviceSelectedItemIndex(), -1);
  EXPECT_TRUE(page_->isInitAudioSetting());
}

// ---- choosing a device

TEST_F(SetAudioPageTest, ChoosingTheDeviceInUseOnlyStopsItsTestAndEnablesItsButton) {
  Fill();
  Press(MicCheck());
  ASSERT_TRUE(page_->isAudioInputDeviceTest());
  (void)NewCalls();
  // Disabled by hand so that the check below shows the choice enabling it again.
  MicCheck()->setEnabled(false);
  Choose(MicPopUp(), 0);
  // The stop is the only command: the device already in use is not applied a second time.
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{"audioDeviceTestStop 0"}));
  EXPECT_FALSE(page_->isAudioInputDeviceTest());
  EXPECT_TRUE(MicCheck()->isEnabled());
  EXPECT_FALSE(MicCheck()->isChecked());
  EXPECT_EQ(MicCheck()->text(), QString::fromUtf8(kSetAudioCheck));
}

TEST_F(SetAudioPageTest, ChoosingAnotherDeviceAppliesItAndARefusalDisablesTheTestUntilAnotherIsChosen) {
  Fill();
  // Changed before the choice, so a slider at 40 proves that the volume was read again for the new
  // device and not kept from the fill.
  devices_.volume[1] = 40;
  Choose(SpeakerPopUp(), 1);
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{"setAudioDevice 1 1"}));
  EXPECT_EQ(page_->audioOutputDeviceSelectedItemIndex(), 1);
  EXPECT_EQ(SpeakerSlider()->value(), 40);

  devices_.setSucceeds = false;
  testing::internal::CaptureStderr();
  Choose(SpeakerPopUp(), 2);
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{"setAudioDevice 2 1"}));
  // After the refusal the page still names device 1 as the one in use, while the slider drops to
  // zero and the test button is disabled.
  EXPECT_EQ(page_->audioOutputDeviceSelectedItemIndex(), 1);
  EXPECT_EQ(SpeakerSlider()->value(), 0);
  EXPECT_FALSE(SpeakerCheck()->isEnabled());
  EXPECT_NE(console.find("speakerDevicePopUpButtonClicked displaySpeakerDevice index:2 failed"), std::string::npos);
  EXPECT_NE(console.find("microphoneDevicePopUpButtonClicked 扬声器设备 = HDMI Output"), std::string::npos);

  devices_.setSucceeds = true;
  Choose(SpeakerPopUp(), 0);
  // The refusal does not stick: the next device that can be applied brings the button back.
  EXPECT_TRUE(SpeakerCheck()->isEnabled());
  EXPECT_EQ(page_->audioOutputDeviceSelectedItemIndex(), 0);
}

// ---- volumes

TEST_F(SetAudioPageTest, MovingASliderSetsTheVolumeOfItsTypeAndAFailureKeepsTheSlider) {
  Fill();
  MicSlider()->setValue(200);
  drain();
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{"setAudioDeviceVolume 200 0"}));
  EXPECT_EQ(devices_.volume[0], 200u);

  // The command is still sent but reports failure. The slider stays where the user put it and the
  // failure goes to the log only.
  devices_.commandSucceeds = false;
  testing::internal::CaptureStderr();
  SpeakerSlider()->setValue(255);
  drain();
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{"setAudioDeviceVolume 255 1"}));
  EXPECT_EQ(SpeakerSlider()->value(), 255);
  EXPECT_NE(console.find("扬声器音量 = 255"), std::string::npos);
  EXPECT_NE(console.find("扬声器音量设置失败"), std::string::npos);
}

TEST_F(SetAudioPageTest, AVolumeThatCannotBeReadShowsZeroAndDisablesOnlyTheSpeakersSlider) {
  devices_.volumeReadFails[0] = true;
  devices_.volumeReadFails[1] = true;
  Fill();
  EXPECT_EQ(MicSlider()->value(), 0);
  // The two rows differ on purpose here: a failed read leaves the microphone's slider usable and
  // disables the speaker's.
  EXPECT_TRUE(MicSlider()->isEnabled());
  EXPECT_EQ(SpeakerSlider()->value(), 0);
  EXPECT_FALSE(SpeakerSlider()->isEnabled());
  // Filling the sliders is no volume action.
  EXPECT_EQ(devices_.countOf("setAudioDeviceVolume 0 0"), 0);
}

// ---- the tests

TEST_F(SetAudioPageTest, TheTwoTestsAreExclusiveEitherWayRound) {
  Fill();
  Press(MicCheck());
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{"audioDeviceTestStart 0 "}));
  EXPECT_EQ(MicCheck()->text(), QString::fromUtf8(kSetAudioStop));
  EXPECT_TRUE(page_->isAudioInputDeviceTest());
  // Level 64 gives a bar of 128.5, so the zero expected after the switch is a real reset and not
  // the starting value.
  PowerFromBridge(64, 0);
  EXPECT_GT(page_->microphoneImageWidthConstraint(), 0);

  // The speaker's start stops the microphone's test first.
  Press(SpeakerCheck());
  // The order is part of the check: the running test is stopped before the other one starts, so
  // the two never overlap.
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{"audioDeviceTestStop 0", "audioDeviceTestStart 1 " + SoundPath()}));
  EXPECT_FALSE(page_->isAudioInputDeviceTest());
  EXPECT_TRUE(page_->isAudioOutputDeviceTest());
  EXPECT_FALSE(MicCheck()->isChecked());
  EXPECT_EQ(MicCheck()->text(), QString::fromUtf8(kSetAudioCheck));
  EXPECT_EQ(page_->microphoneImageWidthConstraint(), 0);
  EXPECT_EQ(SpeakerCheck()->text(), QString::fromUtf8(kSetAudioStop));

  // And the reverse.
  Press(MicCheck());
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{"audioDeviceTestStop 1", "audioDeviceTestStart 0 "}));
  EXPECT_FALSE(page_->isAudioOutputDeviceTest());
  EXPECT_FALSE(SpeakerCheck()->isChecked());
  EXPECT_EQ(SpeakerCheck()->text(), QString::fromUtf8(kSetAudioCheck));
  EXPECT_TRUE(page_->isAudioInputDeviceTest());

  // Its own button stops it.
  Press(MicCheck());
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{"audioDeviceTestStop 0"}));
  EXPECT_FALSE(page_->isAudioInputDeviceTest());
  EXPECT_EQ(MicCheck()->text(), QString::fromUtf8(kSetAudioCheck));
}

TEST_F(SetAudioPageTest, AFailedSpeakerStartStillCountsAsRunningSoTheNextPressStopsIt) {
  Fill();
  // The start command is still recorded but reports failure, and the page takes on its running
  // state all the same.
  devices_.testStartSucceeds = false;
  testing::internal::CaptureStderr();
  Press(SpeakerCheck());
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_NE(console.find("扬声器检测失败"), std::string::npos);
  EXPECT_TRUE(page_->isAudioOutputDeviceTest());
  EXPECT_EQ(SpeakerCheck()->text(), QString::fromUtf8(kSetAudioStop));
  (void)NewCalls();
  Press(SpeakerCheck());
  // A stop and not a second start: the press acts on the page's own state, which the failed start
  // had switched to running.
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{"audioDeviceTestStop 1"}));
  EXPECT_FALSE(page_->isAudioOutputDeviceTest());
  EXPECT_EQ(SpeakerCheck()->text(), QString::fromUtf8(kSetAudioCheck));
}

// Readings pass through the bridge's thread as in real use, and both the computed width and the
// widget's width are checked.
TEST_F(SetAudioPageTest, TheLevelBarIsLevelTimes257Over128WhileItsTestRuns) {
  Fill();
  Press(MicCheck());
  struct Row {
    double level;
    double width;
  };
  // Level 128 gives 128 x 257 / 128 = 257, and 256 gives 514, so the bar is not capped at 257.
  // Negative, NaN and infinite levels give 0. A finite level is limited to 65535, so 1e9 gives
  // about 131582 instead of a width that no longer fits an int.
  for (const Row& row : {Row{128, 257}, Row{0, 0}, Row{-5, 0}, Row{64, 128.5}, Row{256, 514}, Row{std::nan(""), 0},
                         Row{HUGE_VAL, 0}, Row{1e9, 65535.0 * 257 / 128}}) {
    SCOPED_TRACE(row.level);
    PowerFromBridge(row.level, 0);
    EXPECT_DOUBLE_EQ(page_->microphoneImageWidthConstraint(), row.width);
    // The widget's width is a whole number, rounded half up: 128.5 becomes 129.
    EXPECT_EQ(page_->findChild<QWidget*>("microphoneLevelView")->width(), static_cast<int>(row.width + 0.5));
  }
  // Another type's level goes to the speaker's bar: dropped, as its test is off.
  PowerFromBridge(128, 1);
  EXPECT_EQ(page_->speakerImageWidthConstraint(), 0);

  // Starting the speaker's test ends the microphone's, so the same speaker level is now accepted
  // and the late microphone level below is dropped.
  Press(SpeakerCheck());
  PowerFromBridge(128, 1);
  EXPECT_DOUBLE_EQ(page_->speakerImageWidthConstraint(), 257);
  // A microphone level arriving after its test stopped is ignored.
  PowerFromBridge(128, 0);
  EXPECT_EQ(page_->microphoneImageWidthConstraint(), 0);
}

TEST_F(SetAudioPageTest, TheInMeetingMenuStopsEitherTest) {
  Fill();
  // With no test running, neither function may send a stop to the bridge.
  page_->stopAudioOutputDeviceTest();
  page_->stopAudioInputDeviceTest();
  EXPECT_TRUE(NewCalls().empty());

  Press(SpeakerCheck());
  // A bar of about 200 is on screen before the stop, so the zero widths below show that it was
  // cleared.
  PowerFromBridge(100, 1);
  (void)NewCalls();
  page_->stopAudioOutputDeviceTest();
  drain();
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{"audioDeviceTestStop 1"}));
  EXPECT_FALSE(SpeakerCheck()->isChecked());
  EXPECT_EQ(SpeakerCheck()->text(), QString::fromUtf8(kSetAudioCheck));
  EXPECT_EQ(page_->speakerImageWidthConstraint(), 0);
  EXPECT_EQ(page_->findChild<QWidget*>("speakerLevelView")->width(), 0);
}

// ---- device changes

TEST_F(SetAudioPageTest, ADeviceChangeWhileMicrophonesRemainDoesNotRebuildTheLists) {
  Fill();
  const int reads = devices_.nameReads;
  // One of two microphones goes away. As one remains, the page reads nothing again and its pop-up
  // goes on listing both.
  devices_.inputs.pop_back();
  devices_.defaultDeviceChanged(0);
  drain();
  EXPECT_EQ(devices_.nameReads, reads);
  EXPECT_TRUE(NewCalls().empty());
  EXPECT_EQ(Items(MicPopUp()).size(), 2);
  EXPECT_TRUE(page_->isInitAudioSetting());
}

TEST_F(SetAudioPageTest, TheLastMicrophoneGoneShowsThePlaceholderAndTheNextOneRefillsThePage) {
  Fill();
  devices_.inputs.clear();
  // The bridge tells the change from its event thread.
  std::thread bridge([this] { devices_.defaultDeviceChanged(0); });
  bridge.join();
  drain();
  EXPECT_EQ(Items(MicPopUp()), QStringList({QString::fromUtf8(kSetAudioNoDevice)}));
  EXPECT_FALSE(MicPopUp()->isEnabled());
  // Here the last microphone vanished while the page was open, and the test button goes off
  // together with the rest of the row.
  EXPECT_FALSE(MicCheck()->isEnabled());
  EXPECT_FALSE(MicSlider()->isEnabled());
  // The page no longer counts as filled, which is what lets the next device change fill it again
  // from the start.
  EXPECT_FALSE(page_->isInitAudioSetting());

  devices_.inputs = {"Bluetooth Headset"};
  devices_.defaultDeviceChanged(0);
  drain();
  EXPECT_EQ(Items(MicPopUp()), QStringList({"Bluetooth Headset"}));
  EXPECT_TRUE(MicPopUp()->isEnabled());
  EXPECT_TRUE(MicCheck()->isEnabled());
  EXPECT_TRUE(page_->isInitAudioSetting());
  // The first command since the fill, so losing the microphone sent nothing to the bridge by
  // itself.
  EXPECT_EQ(NewCalls().front(), "setAudioDevice 0 0");
}

// ---- emptying

TEST_F(SetAudioPageTest, EmptyingStopsTheRunningTestAndClearsTheListsButKeepsTheDelegate) {
  Fill();
  Press(SpeakerCheck());
  PowerFromBridge(50, 1);
  (void)NewCalls();
  page_->clearViewController();
  drain();
  // Emptying stops the test that was running and sends nothing for the microphone, whose test was
  // off.
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{"audioDeviceTestStop 1"}));
  EXPECT_EQ(MicPopUp()->count(), 0);
  EXPECT_EQ(SpeakerPopUp()->count(), 0);
  EXPECT_TRUE(page_->audioInputDevicesArray().isEmpty());
  EXPECT_EQ(page_->audioInputDeviceSelectedItemIndex(), -1);
  EXPECT_EQ(page_->audioOutputDeviceSelectedItemIndex(), -1);
  EXPECT_FALSE(page_->isInitAudioSetting());
  EXPECT_FALSE(page_->isAudioOutputDeviceTest());
  EXPECT_FALSE(SpeakerCheck()->isChecked());
  EXPECT_EQ(SpeakerCheck()->text(), QString::fromUtf8(kSetAudioCheck));
  EXPECT_EQ(page_->speakerImageWidthConstraint(), 0);
  // The page stays registered while empty, so it still hears of device changes.
  EXPECT_EQ(devices_.delegate, page_);
  // Nothing left to stop the second time.
  page_->clearViewController();
  EXPECT_TRUE(NewCalls().empty());
  // Selected again: filled anew.
  page_->initAudioSettingViewController();
  drain();
  // Emptying reset the filled state. Without that, this call would take the short way of a filled
  // page and leave the lists empty.
  EXPECT_EQ(Items(SpeakerPopUp()).size(), 3);
}

TEST_F(SetAudioPageTest, APageGoneIsNoLongerTheBridgesDelegate) {
  Fill();
  ASSERT_EQ(devices_.delegate, page_);
  page_->setParent(nullptr);
  delete page_;
  // Set to null so that TearDown does not touch the deleted page.
  page_ = nullptr;
  // The page takes itself out when it is destroyed. Otherwise the bridge would send its next
  // reading or device change to freed memory.
  EXPECT_EQ(devices_.delegate, nullptr);
}

// ---- the speaker test's sound

TEST_F(SetAudioPageTest, TheSpeakerTestsSoundIsMadeAtBuildTimeAsRawPcm) {
  const QFileInfo info(AudioSettingViewController::audioTestSoundPath());
  // Stops here if the file is missing, since the size and sample checks would only repeat that
  // failure.
  ASSERT_TRUE(info.isFile()) << info.filePath().toStdString();
  EXPECT_EQ(info.fileName(), QStringLiteral("AudioTest_32.pcm"));
  std::ifstream in(info.filePath().toStdString(), std::ios::binary);
  // The extra parentheses around the first argument keep C++ from reading this line as the
  // declaration of a function.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 1.8 s of 16-bit mono samples at 32 kHz.
  EXPECT_EQ(bytes.size(), 2u * 32000u * 18u / 10u);
  int16_t loudest = 0;
  // Testing i + 1 keeps the second byte of a pair inside the data, even if the length were odd.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // The low byte comes first: 0x34 0x12 becomes 0x1234. Going through unsigned char keeps a byte
    // such as 0xFF from being sign-extended to -1 and spoiling the other half.
    const auto sample = static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    loudest = std::max<int16_t>(loudest, sample);
  }
  // The highest positive sample has to lie strictly between 8000 and 32767: loud enough to be
  // heard as a test, and below the 16-bit maximum, where a clipped wave would sit.
  EXPECT_GT(loudest, 8000);
  EXPECT_LT(loudest, 32767);
}

}  // namespace setaudiopagetest
