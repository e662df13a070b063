#pragma once
// The audio settings page: the microphone and the speaker the media bridge
// lists, their volumes (0 to 255) and their tests: the microphone test shows
// the live input level, the speaker test plays "AudioTest_32.pcm" (made at
// build time) and shows the output level. The bridge keeps one microphone and
// one speaker for the whole application: a choice made here is also the
// running or the next meeting's device.
//
// At most one test runs: starting one stops the other; choosing a device,
// the in-meeting device menu (stopAudioInputDeviceTest /
// stopAudioOutputDeviceTest) and emptying the page stop them too. A level
// bar is level x 257 / 128 points wide while its test runs, 0 otherwise.
//
// The page is the bridge's test delegate from its first filling on: the
// levels and the device changes come on the bridge's event thread and hop to
// the main queue, holding the page weakly. Main thread for everything else.
//
//   auto* audio = OrbViewController::shareInstance<AudioSettingViewController>();
//   audio->initAudioSettingViewController();   // each time the page is selected
//   audio->clearViewController();              // the settings window closes

#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "base/orbviewcontroller.h"
#include "mtrtcmphost/rtcdevices_api.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace orbui {

class MySliderCell;

class AudioSettingViewController : public OrbMacViewController, public mtrtcmphost::RtcAudioDeviceTestDelegate {
  Q_OBJECT

 public:
  // Device types of the bridge's calls.
  static constexpr int32_t kInput = 0;
  static constexpr int32_t kOutput = 1;
  static constexpr int kVolumeMax = 255;

  explicit AudioSettingViewController(QWidget* parent = nullptr);
  ~AudioSettingViewController() override;

  // ---- the page's life
  // Makes the page the bridge's test delegate and fills it (the lists only
  // once until it is emptied).
  void initAudioSettingViewController();
  // Empties the lists and stops the running test. The page stays the
  // bridge's test delegate.
  void clearViewController() override;
  void freshUIByLanguage() override;

  // Stops one test (nothing when it does not run).
  void stopAudioInputDeviceTest();
  void stopAudioOutputDeviceTest();

  // Shows device `index` in its pop-up and, when isChange, makes it the
  // bridge's device; done(false) when the bridge refused it (slider at 0).
  // The bridge's calls run off the main thread; `done` runs on the main
  // thread with their answer.
  void displayMicrophoneDevice(int index, bool isChange, std::function<void(bool)> done = {});
  void displaySpeakerDevice(int index, bool isChange, std::function<void(bool)> done = {});

  // The two looks of each device row.
  void existAudioInputDevice();
  void noAudioInputDevice();
  void existAudioOutputDevice();
  void noAudioOutputDevice();

  void setMicrophoneCheckButtonWithTitle(const QString& title);
  void setSpeakerCheckButtonWithTitle(const QString& title);

  // ---- actions (each as the control's own signal calls it)
  void microphoneDevicePopUpButtonClicked(int index);
  void speakerDevicePopUpButtonClicked(int index);
  void microphoneCheckButtonClicked();
  void loudspeakerCheckButtonClicked();
  void microphoneSliderAction();
  void speakerSliderAction();

  // ---- the bridge's test delegate (any thread)
  void receiveAudioPower(mtrtcmphost::RtcDeviceApi& helper, double power, int32_t type) override;
  void audioDeviceChangedWithType(mtrtcmphost::RtcDeviceApi& helper, int32_t type) override;

  // ---- state (read by the tests)
  const QStringList& audioInputDevicesArray() const { return audioInputDevicesArray_; }
  const QStringList& audioOutputDevicesArray() const { return audioOutputDevicesArray_; }
  int audioInputDeviceSelectedItemIndex() const { return audioInputDeviceSelectedItemIndex_; }
  int audioOutputDeviceSelectedItemIndex() const { return audioOutputDeviceSelectedItemIndex_; }
  bool isInitAudioSetting() const { return isInitAudioSetting_; }
  bool isAudioInputDeviceTest() const { return isAudioInputDeviceTest_; }
  bool isAudioOutputDeviceTest() const { return isAudioOutputDeviceTest_; }
  // The level bars' widths, in points.
  double microphoneImageWidthConstraint() const { return microphoneImageWidthConstraint_; }
  double speakerImageWidthConstraint() const { return speakerImageWidthConstraint_; }

  // The full path of the speaker test's sound, the application's resource
  // "AudioTest_32" of type "pcm" (raw 16-bit little-endian PCM, 32 kHz mono):
  // <program folder>/../share/orb/AudioTest_32.pcm.
  static QString audioTestSoundPath();

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void initBaseView();
  // Fills the row of one type (steps a to f of the filling).
  void fillDeviceRow(int32_t type);
  void displayDevice(int32_t type, int index, bool isChange, std::function<void(bool)> done);
  // The slider's volume to the bridge (the latest step wins).
  void sendVolume(int32_t type, int value);
  void setDeviceRowPresent(int32_t type, bool present);
  void setLevelWidth(int32_t type, double width);
  void setCheckButtonOff(int32_t type);
  void showAudioPower(double power, int32_t type);
  void audioDeviceChanged();
  void setPopUpItems(QComboBox* popUp, const QStringList& items, int selected);
  void setSliderValue(MySliderCell* slider, int value);

  // ---- outlets
  QComboBox* microphoneDevicePopUpButton = nullptr;
  QComboBox* speakerDevicePopUpButton = nullptr;
  QWidget* microphoneDeviceBottomView = nullptr;
  QWidget* speakerDeviceBottomView = nullptr;
  QLabel* microphoneDeviceArrowView = nullptr;
  QLabel* speakerDeviceArrowView = nullptr;
  QPushButton* microphoneCheckButton = nullptr;
  QPushButton* speakerCheckButton = nullptr;
  MySliderCell* microphoneSlider = nullptr;
  MySliderCell* speakerSlider = nullptr;
  MySliderCell* microphoneSliderCell = nullptr;
  MySliderCell* speakerSliderCell = nullptr;
  // The level bars (their widths are the two width constraints).
  QWidget* microphoneLevelView = nullptr;
  QWidget* speakerLevelView = nullptr;
  QLabel* microphoneTitleLabel = nullptr;
  QLabel* speakerTitleLabel = nullptr;
  QLabel* microphoneVolumeLabel = nullptr;
  QLabel* speakerVolumeLabel = nullptr;

  QStringList audioInputDevicesArray_;
  QStringList audioOutputDevicesArray_;
  int audioInputDeviceSelectedItemIndex_ = -1;
  int audioOutputDeviceSelectedItemIndex_ = -1;
  bool isInitAudioSetting_ = false;
  bool isAudioInputDeviceTest_ = false;
  bool isAudioOutputDeviceTest_ = false;
  // Counts the volumes sent per type: a volume read answered after a
  // slider step does not move the slider back.
  uint64_t volumeGeneration_[2] = {0, 0};
  // Counts the emptyings: a device answer asked before one is dropped.
  uint64_t clearings_ = 0;
  double microphoneImageWidthConstraint_ = 0;
  double speakerImageWidthConstraint_ = 0;
  // The page as the bridge's threads hold it (made on the main thread).
  QPointer<AudioSettingViewController> weakSelf_;
  // The devices the page made itself the delegate of (compared, never used).
  const mtrtcmphost::RtcDeviceApi* delegateOf_ = nullptr;
};

}  // namespace orbui
